/*
 * Loads one text table per language on demand and looks keys up in the table of the current
 * language. A lookup goes through `find` to `table`, which returns the cached table or has
 * `readTextTable` parse the file, and the result is cached whether or not reading succeeded. The
 * constructor chooses the starting language from the stored preference and the device;
 * `setLanguage` changes it later, and listeners hear of it only after the new choice is stored.
 */
#include "platform/text/localization.hpp"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/content/content.hpp"
#include "platform/system/log.hpp"

namespace dw {

bool hasTextTable(Language language) {
    return std::find(kTextLanguages.begin(), kTextLanguages.end(), language) != kTextLanguages.end();
}

// Single pass with no escape for the marker itself: a backslash, a backslash and "n" come out as
// one backslash and a line break. A backslash at the very end is copied as it is.
std::string expandLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

// Builds the table straight from the parser's events: no exceptions (the web build may have none), and the byte
// where a malformed file goes wrong ends up in the message.
class TableReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    TableReader(TextTable& table, const std::string& path) : table_(table), path_(path) {}
    std::string error;

    bool null() override { return value("null"); }
    bool boolean(bool) override { return value("a true/false value"); }
    bool number_integer(number_integer_t) override { return value("a number"); }
    bool number_unsigned(number_unsigned_t) override { return value("a number"); }
    bool number_float(number_float_t, const string_t&) override { return value("a number"); }
    bool binary(binary_t&) override { return value("binary data"); }
    bool string(string_t& s) override {
        if (depth_ == 0) return topLevel("a text");
        if (depth_ == 1) {
            if (!table_.emplace(key_, s).second) {
                log::warn("text table {}: key '{}' appears twice; the later text is used", path_, key_);
                table_[key_] = s;
            }
        }
        return true;
    }
    bool start_object(std::size_t) override {
        if (depth_ == 1) skipped("an object");
        ++depth_;
        return true;
    }
    bool key(string_t& k) override {
        // Keys inside nested values are ignored, so `key_` keeps naming the entry whose value is
        // being read.
        if (depth_ == 1) key_ = k;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) return topLevel("a list");
        if (depth_ == 1) skipped("a list");
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& ex) override {
        error = fmt::format("is not valid JSON near byte {} ('{}'): {}", position, lastToken, ex.what());
        return false;
    }

private:
    bool value(const char* what) {
        if (depth_ == 0) return topLevel(what);
        if (depth_ == 1) skipped(what);
        return true;
    }
    bool topLevel(const char* what) {
        error = fmt::format("holds {}, not an object of key to text", what);
        return false;
    }
    void skipped(const char* what) {
        log::warn("text table {}: key '{}' holds {}, not a text; it is left out", path_, key_, what);
    }

    TextTable& table_;
    const std::string& path_;
    std::string key_;
    // Number of objects and arrays open: 0 before the root, 1 directly inside it, 2 or more inside
    // a value being left out. For {"a": {"b": "x"}, "c": "y"} the "x" arrives at depth 2 and is
    // dropped, and the "y" at depth 1 is stored under "c".
    int depth_ = 0;
};

}  // namespace

// `error` is assigned only on failure, so pass it in empty: `table` takes a non-empty one as a
// failed read.
TextTable readTextTable(const std::string& path, std::string& error) {
    TextTable table;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "does not exist or cannot be read";
        return table;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    TableReader reader(table, path);
    bool ok = nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true);
    if (!ok || !reader.error.empty()) {
        error = reader.error.empty() ? std::string("is not valid JSON") : reader.error;
        // Entries read before the fault are dropped too, so a malformed file never yields part of
        // a table.
        table.clear();
    }
    return table;
}

Localization::Localization(World& world) : world_(world), folder_(world.service<Content>().path("text")) {
    Prefs& prefs = world_.prefs();
    Language device = world_.device().language();
    Language fallback = hasTextTable(device) ? device : Language::english;
    language_ = fallback;
    if (prefs.hasKey(kLocaleKey)) {
        int stored = prefs.getInt(kLocaleKey, -1);
        auto l = static_cast<Language>(stored);
        if (stored >= 0 && hasTextTable(l)) language_ = l;
        else
            log::warn("preference '{}' holds {}, which is not a language with a text table; using {} (the "
                      "stored value is kept until a language is chosen)",
                      kLocaleKey, prefs.getString(kLocaleKey, std::to_string(stored)), languageName(fallback));
    }
}

void Localization::setFolder(std::string folder) {
    folder_ = std::move(folder);
    reload();
}

// Emits nothing, so labels keep their present texts until something refreshes them; pointers from
// `find` dangle from here on.
void Localization::reload() { tables_.clear(); }

bool Localization::setLanguage(Language language) {
    if (!hasTextTable(language)) {
        log::warn("language {} has no text table in the game; the language stays {}", languageName(language),
                  languageName(language_));
        return false;
    }
    // Set before `changed` is emitted, because listeners look their keys up through `language_`.
    // Choosing the language already in force stores and emits again.
    language_ = language;
    world_.prefs().setInt(kLocaleKey, static_cast<int>(language));
    world_.prefs().flush();
    changed.emit(language);
    return true;
}

std::string Localization::fileOf(Language language) const {
    return folder_ + "/" + std::string(languageName(language)) + ".json";
}

const TextTable& Localization::table(Language language) {
    auto it = tables_.find(language);
    if (it != tables_.end()) return it->second;
    std::string path = fileOf(language);
    std::string error;
    TextTable t = readTextTable(path, error);
    if (!error.empty()) {
        // The start of the message tells a missing file from a malformed one, so it must match the
        // wording `readTextTable` uses.
        if (t.empty() && error.rfind("does not exist", 0) == 0)
            log::warn("text table {} {}; labels in {} keep the texts they have", path, error, languageName(language));
        else log::error("text table {} {}; no texts in {} until it is fixed", path, error, languageName(language));
    }
    // An empty table is cached as well, so a missing file is looked for and logged once, until
    // `reload` or `setFolder`. Adding to the map leaves tables handed out earlier in place.
    return tables_.emplace(language, std::move(t)).first->second;
}

const std::string* Localization::find(std::string_view key) {
    const TextTable& t = table(language_);
    auto it = t.find(key);
    return it == t.end() ? nullptr : &it->second;
}

bool Localization::apply(std::string_view key, std::string& target) {
    const std::string* text = find(key);
    if (!text) return false;
    target = expandLineBreaks(*text);
    return true;
}

}  // namespace dw
