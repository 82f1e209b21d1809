// Settings of the game that content carries in `game.json` at the content root: the title, the store page and the
// feedback address with its mail subject. A missing file or member keeps its default; a link the device would refuse
// is reported by the content check.
#pragma once

#include <string>
#include <vector>

namespace dw {
class World;
struct ContentError;
}  // namespace dw

namespace game {

struct GameSettings {
    std::string title = "Deskwork";
    std::string storePage = "https://example.com/deskwork";  // the game's page in the app store
    std::string feedbackAddress = "feedback@example.com";
    std::string mailSubject = "Deskwork: my suggestions";

    // Reads `root`/game.json; problems (unreadable, wrong member types, refused links) go to `errors` when given,
    // else to the log, and the member keeps its default.
    static GameSettings load(const std::string& root, std::vector<dw::ContentError>* errors = nullptr);
};

// The settings of the world's content, read once per world.
const GameSettings& gameSettings(dw::World& world);

// Percent-encoding of a URL component: unreserved characters stay, every other byte becomes %XX.
std::string percentEncode(const std::string& text);

// A "mailto:" link to `address` with the subject and body encoded.
std::string feedbackLink(const GameSettings& settings, const std::string& body);

// Adds the settings file's check to the content check (once).
void registerGameSettingsCheck();

}  // namespace game
