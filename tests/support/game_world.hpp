// A world running the game's own content, as the executable does.
#pragma once

#include "platform/content/content.hpp"
#include "support/recorder.hpp"

namespace testing_support {

struct GameFixture : WorldFixture {
    GameFixture();
    // Opens the game's content folder (or another one) in the current world.
    void openContent(const std::string& root = DESKWORK_SOURCE_DIR "/content");
    // Runs frames until the scene is `scene` or `seconds` of game time have passed; true when it got there.
    bool runUntilScene(const std::string& scene, double seconds = 10, float dt = 0.02f);
    // A fresh world on the same data directory (an app restart).
    void restart();
};

}  // namespace testing_support
