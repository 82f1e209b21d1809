/*
 * Reads the game's texts and links from game.json over built-in defaults, reports bad members, and
 * builds mail links from the result. One loader serves two callers: the world's service keeps the
 * settings for gameSettings and sends problems to the log, while the content check passes a list
 * that collects them and drops the settings.
 */
#include "interface/game_settings.hpp"

#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/content/content.hpp"
#include "platform/core/world.hpp"
#include "platform/system/device.hpp"
#include "platform/system/log.hpp"

namespace game {

namespace {

void problem(std::vector<dw::ContentError>* errors, const std::string& field, const std::string& message) {
    if (errors) errors->push_back({"game.json", "", field, message});
    else dw::log::warn("game.json, {}: {}; the default is used", field, message);
}

// The world's settings live as long as the world does.
struct SettingsService : dw::WorldService {
    explicit SettingsService(dw::World& world) : settings(GameSettings::load(world.service<dw::Content>().root())) {}
    GameSettings settings;
};

}  // namespace

GameSettings GameSettings::load(const std::string& root, std::vector<dw::ContentError>* errors) {
    GameSettings s;
    std::ifstream in(root + "/game.json", std::ios::binary);
    if (!in) return s;  // no file: the defaults
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error yields a discarded value, which is no object, so
    // broken JSON and a top-level array end in the same branch.
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (!j.is_object()) {
        problem(errors, "", "not a JSON object");
        return s;
    }
    auto read = [&](const char* key, std::string& into) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_string()) return problem(errors, key, "expected a text");
        into = it->get<std::string>();
    };
    read("title", s.title);
    read("storePage", s.storePage);
    read("feedbackAddress", s.feedbackAddress);
    read("mailSubject", s.mailSubject);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    if (s.storePage.rfind("https:", 0) != 0 || !dw::Device::isAllowedUrl(s.storePage))
        problem(errors, "storePage", "'" + s.storePage + "' is not an https: link");
    // feedbackLink inserts the address unencoded, where a '?' or '&' would begin or split the
    // query that follows it.
    if (s.feedbackAddress.empty() || s.feedbackAddress.find_first_of(":?&/ ") != std::string::npos)
        problem(errors, "feedbackAddress", "'" + s.feedbackAddress + "' is not a plain e-mail address");
    return s;
}

const GameSettings& gameSettings(dw::World& world) { return world.service<SettingsService>().settings; }

std::string percentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would index outside hex. A space, 0x20, splits into 2 and
    // 0 and becomes %20; a two-byte UTF-8 letter C3 A9 becomes %C3%A9.
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string feedbackLink(const GameSettings& settings, const std::string& body) {
    return "mailto:" + settings.feedbackAddress + "?subject=" + percentEncode(settings.mailSubject) +
           "&body=" + percentEncode(body);
}

void registerGameSettingsCheck() {
    // Without the guard a second call would make the check report each problem twice.
    static bool done = false;
    if (done) return;
    done = true;
    dw::contentFileChecks().push_back(
        [](const std::string& root, std::vector<dw::ContentError>& errors) { GameSettings::load(root, &errors); });
}

}  // namespace game
