#include "services/text_keys.hpp"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "interface/tutorial_object.hpp"
#include "platform/core/world.hpp"
#include "platform/system/log.hpp"
#include "platform/text/localization.hpp"
#include "platform/text/localized_text.hpp"

namespace fs = std::filesystem;

namespace game {

namespace {

// A throwaway data directory for the worlds the check builds content into.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        std::string templ = (fs::temp_directory_path() / "deskwork-keys-XXXXXX").string();
        if (char* made = mkdtemp(templ.data())) path = made;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    dw::WorldConfig config() const {
        dw::WorldConfig c;
        c.dataDir = path.empty() ? (fs::temp_directory_path() / "deskwork-keys").string() : path;
        return c;
    }
};

// The loaders log what the check reports as errors (a broken template, an entry that is not a text): silence
// them while the check runs, so each problem is told once.
struct QuietLog {
    dw::log::Sink previous = dw::log::setSink([](dw::log::Level, std::string_view) {});
    ~QuietLog() { dw::log::setSink(std::move(previous)); }
};

std::string ObjectName(const dw::Object& o) {
    if (!o.id().empty()) return o.id();
    std::string path = o.name();
    for (const dw::Object* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// Key -> the first place that uses it.
using KeyUses = std::map<std::string, std::string, std::less<>>;

void CollectKeys(const dw::World& world, const std::string& source, KeyUses& uses) {
    auto add = [&](const std::string& key, const dw::Object& o, const char* field) {
        // An empty key shows nothing, so it needs no text.
        if (key.empty()) return;
        uses.emplace(key, source + ", object " + ObjectName(o) + ", field " + field);
    };
    for (dw::Object* o : world.objects())
        for (auto& c : o->components()) {
            if (auto* text = dynamic_cast<const dw::LocalizedText*>(c.get())) add(text->key, *o, "LocalizedText.key");
            else if (auto* point = dynamic_cast<const TutorialObject*>(c.get()))
                add(point->localizationKey, *o, "TutorialObject.localizationKey");
        }
}

KeyUses ContentKeys(const std::string& root) {
    KeyUses uses;
    std::vector<dw::ContentError> ignored;  // the content check proper reports these
    auto lib = dw::ContentLibrary::open(root, ignored);
    for (const std::string& scene : lib->sceneNames()) {
        ScratchDir dir;
        dw::World world(dir.config());
        world.service<dw::Content>().setRoot(lib->root());
        {
            dw::World::BuildScope scope(world, false);
            lib->buildScene(world, scene, ignored);
        }
        CollectKeys(world, lib->scenePath(scene), uses);
    }
    // Templates too: some are only instantiated while the game runs.
    for (const std::string& name : lib->templateNames()) {
        dw::TemplateRef t = lib->findTemplate(name);
        if (!t) continue;
        ScratchDir dir;
        dw::World world(dir.config());
        world.service<dw::Content>().setRoot(lib->root());
        {
            dw::World::BuildScope scope(world, false);
            t->build(world, nullptr);
        }
        CollectKeys(world, "template " + name, uses);
    }
    return uses;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Table {
    std::string file;  // relative to the root
    bool valid = false;
    dw::TextTable texts;
    std::set<std::string, std::less<>> notTexts;  // keys whose value is not a text (already reported)
};

Table ReadTable(const std::string& root, dw::Language language, std::vector<dw::ContentError>& errors) {
    Table t;
    t.file = "text/" + std::string(dw::languageName(language)) + ".json";
    std::string path = root + "/" + t.file;
    std::string error;
    t.texts = dw::readTextTable(path, error);
    if (!error.empty()) {
        errors.push_back({t.file, "", "", "the text table " + error});
        return t;
    }
    t.valid = true;
    // The reader keeps the later of two entries with one key, and leaves entries that are not texts out; name both
    // here, rather than as missing keys.
    std::set<std::string, std::less<>> seen;
    auto onEvent = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        if (depth == 1 && event == nlohmann::json::parse_event_t::key && !seen.insert(parsed.get<std::string>()).second)
            errors.push_back({t.file, "", "", "key '" + parsed.get<std::string>() + "' appears twice"});
        return true;
    };
    nlohmann::json j = nlohmann::json::parse(ReadAll(path), onEvent, false);
    if (j.is_object())
        for (auto& [key, value] : j.items())
            if (!value.is_string() && t.notTexts.insert(key).second)
                errors.push_back(
                    {t.file, "", "", "key '" + key + "' holds " + std::string(value.type_name()) + ", not a text"});
    return t;
}

}  // namespace

std::vector<dw::ContentError> CheckTextKeys(const std::string& root) {
    QuietLog quiet;
    std::vector<dw::ContentError> errors;
    KeyUses contentKeys = ContentKeys(root);
    // A root with no text folder that shows no key is content without texts (a tool's or a test's), not the game's.
    std::error_code ec;
    if (contentKeys.empty() && !fs::is_directory(root + "/text", ec)) return errors;
    std::vector<Table> tables;
    for (dw::Language l : dw::kTextLanguages) tables.push_back(ReadTable(root, l, errors));

    // Every key needed, with why: content first (it names the object), then code, then English.
    std::map<std::string, std::string, std::less<>> needed;
    for (auto& [key, where] : contentKeys) needed.emplace(key, "used by " + where);
    for (std::string_view key : kCodeTextKeys) needed.emplace(std::string(key), "shown by the game's code");
    const Table& english = tables.front();
    if (english.valid)
        for (auto& [key, text] : english.texts) needed.emplace(key, "which " + english.file + " has");

    for (const Table& t : tables) {
        if (!t.valid) continue;  // its one error says enough
        for (auto& [key, why] : needed)
            if (!t.texts.count(key) && !t.notTexts.count(key))
                errors.push_back({t.file, "", "", "no text for key '" + key + "', " + why});
    }
    return errors;
}

void RegisterTextKeyCheck() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    dw::contentFileChecks().push_back([](const std::string& root, std::vector<dw::ContentError>& errors) {
        for (auto& e : CheckTextKeys(root)) errors.push_back(std::move(e));
    });
}

}  // namespace game
