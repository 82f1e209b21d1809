// A steady frame of the first level allocates nothing: fresh, and with everything the character can pay for built
// and the stations running.
#include <gtest/gtest.h>

#include "alloc/counting_allocator.hpp"
#include "progress/global_control.hpp"
#include "support/game_world.hpp"
#include "world/objects_to_create.hpp"

namespace {

struct LevelRun : testing_support::GameFixture {
    LevelRun() {
        world->loadSceneNow("Level_0");
        EXPECT_TRUE(runUntilScene("Level_1"));
        frames(100);  // past the interface's and the character's delayed starts
    }
    dw::Object& player() { return *world->findById("player"); }
    // The character steps onto every unlockable in view, with coins enough, until nothing more gets paid.
    void buildEverything() {
        auto* gc = game::GlobalControl::instance.get();
        for (int round = 0; round < 60; ++round) {
            bool paid = false;
            for (game::ObjectsToCreate* pad : world->findObjectsOfType<game::ObjectsToCreate>()) {
                if (pad->locked) continue;
                gc->coins = 1'000'000'000;
                dw::Vec3 at = pad->transform().position();
                player().transform().setPosition(at);
                frames(25);
                player().transform().setPosition({at.x, at.y, at.z - 40});
                frames(25);
                paid |= gc->coins != 1'000'000'000;
            }
            if (!paid) break;
        }
    }
    size_t allocationsOver(int n) {
        size_t before = alloc_testing::allocationsSoFar();
        frames(n);
        return alloc_testing::allocationsSoFar() - before;
    }
};

}  // namespace

TEST(GameFrameAllocations, ASteadyFrameOfTheFirstLevelAllocatesNothingFreshOrFullyBuilt) {
    LevelRun run;
    run.frames(300);
    EXPECT_EQ(run.allocationsOver(300), 0u) << "fresh";

    run.buildEverything();
    int built = 0;
    for (auto* pad : run.world->findObjectsOfType<game::ObjectsToCreate>()) built += pad->alreadyPaid > 0 ? 1 : 0;
    ASSERT_GE(built, 8) << "the build-out paid into most unlockables";
    run.frames(500);
    EXPECT_EQ(run.allocationsOver(300), 0u) << "fully built";
}
