// A steady frame of the first level allocates nothing: fresh, and with everything the character can pay for built
// and the stations running.
#include <gtest/gtest.h>

#include "alloc/counting_allocator.hpp"
#include "progress/global_control.hpp"
#include "support/game_world.hpp"
#include "world/npc_controller.hpp"
#include "world/objects_to_create.hpp"
#include "world/projectile.hpp"
#include "world/staff_spawner.hpp"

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
    int helpers() { return static_cast<int>(world->findObjectsOfType<game::NPCController>().size()); }
    // Hires until `n` helpers walk, as the hiring table would, and lets them get into the chain.
    void hireUpTo(int n) {
        auto* gc = game::GlobalControl::instance.get();
        auto spawners = world->findObjectsOfType<game::StaffSpawner>();
        ASSERT_FALSE(spawners.empty());
        int more = n - helpers();
        if (more <= 0) return;
        int had = gc->helpersAmount + more;
        gc->helpersAmount = more;  // DelayStart makes helpersAmount of them, one a second
        spawners[0]->DelayStart();
        gc->helpersAmount = had;
        frames(static_cast<int>((static_cast<float>(more) + 1) / 0.02f));
        ASSERT_EQ(helpers(), n);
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

// Items land and fly again from their template's pool, routines reuse their frames: with the chain running, a frame
// allocates only when a pool meets a new peak (a copy built, a routine frame taken from the heap), which is creation.
TEST(GameFrameAllocations, WithHelpersWalkingTheChainOnlyAPoolMeetingANewPeakAllocates) {
    LevelRun run;
    run.buildEverything();
    run.hireUpTo(5);
    run.frames(1500);  // the pools grow to the chain's usual peak
    dw::World& w = *run.world;
    uint64_t copiesBefore = w.reusableCopiesBuilt();
    size_t routineFramesBefore = dw::Routine::promise_type::framesBuilt();
    int growing = 0;
    size_t otherwise = 0;
    for (int i = 0; i < 500; ++i) {
        uint64_t copies = w.reusableCopiesBuilt();
        size_t routineFrames = dw::Routine::promise_type::framesBuilt();
        size_t n = run.allocationsOver(1);
        if (w.reusableCopiesBuilt() != copies || dw::Routine::promise_type::framesBuilt() != routineFrames) ++growing;
        else otherwise += n;
    }
    EXPECT_EQ(otherwise, 0u) << "allocations in frames where no pool grew";
    // Sanitizer builds take every routine frame from the heap (so that a use after free shows), which is growth in
    // every frame that starts a routine: only the pools of items are bounded there.
    if (dw::Routine::promise_type::framesPooled()) {
        EXPECT_LE(growing, 10) << "frames in which a pool grew";
    }
    // The chain was running: items flew, and all but a few were reused ones.
    EXPECT_GT(w.pooledCopies() + run.world->findObjectsOfType<game::Projectile>().size(), 10u);
    EXPECT_LE(w.reusableCopiesBuilt() - copiesBefore, 10u);
    if (dw::Routine::promise_type::framesPooled()) {
        EXPECT_LE(dw::Routine::promise_type::framesBuilt() - routineFramesBefore, 10u);
    }
}
