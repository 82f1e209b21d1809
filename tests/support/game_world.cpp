/*
 * Registers the component types, loads the content into the fixture's world and steps that world
 * until a wanted scene appears.
 */
#include "support/game_world.hpp"

#include <gtest/gtest.h>

#include "game_components.hpp"
#include "platform/content/reflect.hpp"

namespace testing_support {

GameFixture::GameFixture() {
    game::registerGameComponents(dw::ComponentRegistry::instance());
    openContent();
}

void GameFixture::openContent(const std::string& root) {
    auto errors = world->service<dw::Content>().open(root);
    // Non-fatal, so each load error is reported and the test carries on.
    for (auto& e : errors) ADD_FAILURE() << e.text();
}

bool GameFixture::runUntilScene(const std::string& scene, double seconds, float dt) {
    double end = world->time().time() + seconds;
    while (world->sceneName() != scene && world->time().time() < end) world->frame(dt);
    return world->sceneName() == scene;
}

void GameFixture::restart() {
    // The new world is built before the assignment destroys the old one; both use the same `dir`.
    world = make();
    openContent();
}

}  // namespace testing_support
