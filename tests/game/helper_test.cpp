/*
 * Checks the hired helpers, the spawner that creates them, the doors they pass and the content
 * rules that keep their stations usable. Most tests build stations in a ChainFixture world, hire a
 * helper from the game's template and step simulated time, then read its behaviour and the item
 * counts. Stations need a short run to register before a helper can find work there, and hire()
 * already runs the helper's first frame, so levels that this frame should see are set beforehand.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/content/content.hpp"
#include "platform/navigation/navigation.hpp"
#include "support/chain_world.hpp"
#include "world/door.hpp"
#include "world/staff_spawner.hpp"

using namespace game;
using testing_support::ChainFixture;
using testing_support::writeFile;
using Behaviour = NPCController::Behaviour;

namespace {

// A walkable floor under the small level: 30 × 30 round the origin.
void floor(ChainFixture& f) {
    dw::World::BuildScope scope(*f.world);
    f.world->createObject("floor").addComponent<dw::NavSurface>().size = {30, 30};
}

// A helper from the game's own template; its first frame has run.
NPCController& hire(ChainFixture& f, dw::Vec3 at) {
    dw::TemplateRef t = f.world->service<dw::Content>().findTemplate("Helper");
    EXPECT_TRUE(t) << "no Helper template";
    NPCController* h = nullptr;
    {
        // The scope closes before the frame below is run, so the helper is completely built when
        // its first frame comes.
        dw::World::BuildScope scope(*f.world);
        h = f.world->instantiate(*t, at, dw::Quat::identity()).getComponent<NPCController>();
    }
    f.frames(1);
    return *h;
}

// Counts what exists in the world itself, independently of the list that the level manager keeps.
std::vector<NPCController*> helpers(ChainFixture& f) { return f.world->findObjectsOfType<NPCController>(); }

}  // namespace

TEST(Helper, CapacityAndSpeedFollowTheUpgradeLevels) {
    struct Case {
        int startCarry, capacityLevel;
        float multiplier;
        int speedLevel;
        int capacity;
        float speed;
    };
    // Capacity is the start amount plus 2 per level, speed the multiplier plus 0.4 per level. The
    // first case gives 2 + 2 x 3 = 8 items and 2.0 + 0.4 x 5 = 4.0; level 0 leaves the start
    // values as they are.
    for (Case c : {Case{2, 3, 2.0f, 5, 8, 4.0f}, {2, 0, 2.5f, 0, 2, 2.5f}, {3, 5, 1.0f, 1, 13, 1.4f}}) {
        ChainFixture f;
        f.gc->npcCapacityLevel = c.capacityLevel;
        f.gc->npcSpeedLevel = c.speedLevel;
        NPCController& h = hire(f, {0, 0, 0});
        h.startCarryAmount = c.startCarry;
        h.helperSpeedMultipler = c.multiplier;
        // The helper's first frame ran with the template's start values, so both results must be
        // worked out again after the change.
        h.SetHelperCapacity();
        h.SetHelperSpeed();
        EXPECT_EQ(h.botAmountToCarry, c.capacity) << c.startCarry << " + 2 x " << c.capacityLevel;
        EXPECT_FLOAT_EQ(h.npcSpeed, c.speed) << c.multiplier << " + 0.4 x " << c.speedLevel;
        // The navigation agent keeps a speed of its own, which has to follow npcSpeed.
        EXPECT_FLOAT_EQ(h.agent->speed, c.speed);
    }
}

TEST(Helper, TheFirstFrameRegistersAndTheFirstHelperOnTheDeviceIsShownOnce) {
    ChainFixture f;
    f.run(1.0);  // camera visits are allowed from 2 s
    // Set before hiring, so the first frame alone must bring the capacity to the start amount plus
    // 2.
    f.gc->npcCapacityLevel = 1;
    NPCController& first = hire(f, {4, 0, 4});
    NPCController& second = hire(f, {-4, 0, 4});
    EXPECT_EQ(f.lm->helpers.size(), 2u);
    EXPECT_EQ(first.botAmountToCarry, first.startCarryAmount + 2);
    for (NPCController* h : {&first, &second}) {
        EXPECT_GE(h->agent->avoidancePriority, 1);
        EXPECT_LE(h->agent->avoidancePriority, 89);
        EXPECT_EQ(h->behaviour, Behaviour::sleep);  // no stations yet
    }
    EXPECT_TRUE(f.world->prefs().hasKey("helper"));
    f.run(0.12);
    ASSERT_EQ(f.rig->cameraTargets.size(), 1u);
    EXPECT_EQ(f.rig->cameraTargets[0].get(), &first.Root());  // the first only
    // By now the visit is over and the camera has gone back to the player, with no second visit
    // for the other helper.
    f.run(2.5);
    ASSERT_EQ(f.rig->cameraTargets.size(), 1u);
    EXPECT_EQ(f.rig->cameraTargets[0].get(), &f.player->Root());

    // The key is stored: later helpers are not shown.
    f.run(1.0);
    hire(f, {0, 0, 4});
    f.run(0.2);
    EXPECT_EQ(f.rig->cameraTargets[0].get(), &f.player->Root());
}

// Calls RandomJob with a chosen order and checks the job and its pick-up target. When the job
// tried first is impossible, the helper must fall through to the other one.
TEST(Helper, EachJobIsTriedFirstWithEqualChanceAndOnlyPossibleJobsAreTaken) {
    // The shuffle's first draw decides the order: 0 keeps folders (1) first, 1 puts documents (2) first.
    struct Case {
        const char* what;
        bool folderPile;
        int firstDraw;
        Behaviour job;
    };
    for (Case c : {Case{"folders first, possible", true, 0, Behaviour::pickFolder},
                   {"documents first", true, 1, Behaviour::pickDocs},
                   {"folders first, but no folder pile", false, 0, Behaviour::pickDocs},
                   {"documents first, no folder pile", false, 1, Behaviour::pickDocs}}) {
        ChainFixture f;
        PlaceToUse& pile = f.station(UseType::pickingDocuments, {-6, 0, 6});
        f.station(UseType::placingDocuments, {6, 0, 6});
        f.station(UseType::placingFolders, {6, 0, -6});  // a receiver alone does not make the folder job
        PlaceToUse* folders = c.folderPile ? &f.station(UseType::pickingFolders, {-6, 0, -6}) : nullptr;
        // Gives the stations time to register; without it no job would be possible.
        f.run(0.2);
        NPCController& h = hire(f, {0, 0, 0});
        // Forced only after hire() has run the first frame, so that the call below is the one to
        // use these draws.
        f.world->random().forceInt(c.firstDraw);
        f.world->random().forceInt(0);
        h.RandomJob();
        EXPECT_EQ(h.behaviour, c.job) << c.what;
        // The folders pointer is null in the cases without a folder pile, but those all expect
        // documents, so the other branch never follows it.
        if (c.job == Behaviour::pickDocs) EXPECT_EQ(h.targetDocsPickSpot.get(), &pile.transform()) << c.what;
        else EXPECT_EQ(h.targetFolderPickSpot.get(), &folders->transform()) << c.what;
    }
}

// Adds stations one at a time to show that a job needs both a pile and a matching receiver, and
// that a sleeping helper notices by itself when the pair is complete.
TEST(Helper, AHelperWithNoPossibleJobSleepsUntilAStationRegisters) {
    ChainFixture f;
    floor(f);
    PlaceToUse& pile = f.station(UseType::pickingDocuments, {-6, 0, 6});
    f.run(0.2);
    NPCController& h = hire(f, {0, 0, 0});
    EXPECT_EQ(h.behaviour, Behaviour::sleep);  // a producer but no desk
    f.run(5);
    EXPECT_EQ(h.behaviour, Behaviour::sleep);
    EXPECT_LT(h.agent->velocity().length(), 1e-3f);
    // A folder pile alone still gives no job: the helper chooses again and sleeps on.
    f.station(UseType::pickingFolders, {-6, 0, -6});
    f.run(0.2);
    EXPECT_EQ(h.behaviour, Behaviour::sleep);
    // A desk makes the documents job possible as soon as it registers.
    f.station(UseType::placingDocuments, {6, 0, 6});
    // The two short runs bracket the waking: still asleep 0.05 s after the desk is placed, at work
    // by 0.11 s.
    f.run(0.05);
    EXPECT_EQ(h.behaviour, Behaviour::sleep);
    f.run(0.06);
    EXPECT_EQ(h.behaviour, Behaviour::pickDocs);
    EXPECT_EQ(h.targetDocsPickSpot.get(), &pile.transform());
    f.run(0.5);
    EXPECT_GT(h.agent->velocity().length(), 0.5f);  // on its way
    EXPECT_FLOAT_EQ(h.myAnim->getFloat("Speed"), h.agent->velocity().length());
    // Half a second may not be enough to finish turning, so facing within 45 degrees of the pile
    // will do.
    EXPECT_NEAR(dw::angle(h.Root().forward(), pile.transform().position() - h.Root().position()), 0, 45);
}

TEST(Helper, CarriesItemsFromAPileToWhereTheyGoRoundAWall) {
    struct Case {
        UseType pileType, dropType;
    };
    for (Case c : {Case{UseType::pickingDocuments, UseType::placingDocuments},
                   {UseType::pickingFolders, UseType::placingFolders}}) {
        const char* what = dw::enumName(c.pileType).data();
        ChainFixture f;
        floor(f);
        PlaceToUse& pile = f.station(c.pileType, {-6, 0, 0});
        PlaceToUse& drop = f.station(c.dropType, {6, 0, 0});
        PlaceToUse& spot = f.station(UseType::pickingCoin, {6, 0, -4});
        // Links the receiver to the coin spot, whose 40 coins must still be there at the end.
        drop.placeUse = &spot;
        drop.maxItemAmount = 20;
        pile.startItemAmount = 10;
        pile.SetItemMaxAmount();
        pile.itemAmount = 5;
        spot.maxItemAmount = 100;
        spot.itemAmount = 40;  // lying there: helpers never collect
        dw::Object* wall = nullptr;
        {
            dw::World::BuildScope scope(*f.world);
            wall = &f.world->createObject("wall");
            auto& box = wall->addComponent<dw::BoxCollider>();
            // Centred on the origin, the wall covers x from -0.5 to 0.5 and z from -6 to 6. The
            // floor reaches 15 units each way, so there is a way round both ends.
            box.size = {1, 3, 12};
            box.center = {0, 1.5f, 0};
        }
        f.run(0.2);
        NPCController& h = hire(f, {-6, 0, -4});
        h.startCarryAmount = 3;
        // Applies the start amount of 3 set above, which makes the 5 items take more than one
        // trip.
        h.SetHelperCapacity();
        dw::Aabb blocked = wall->getComponent<dw::BoxCollider>()->bounds();
        bool crossedWall = false;
        // A cap of 40 simulated seconds: a stuck helper fails the checks below instead of looping
        // for ever.
        double end = f.world->time().time() + 40;
        while (drop.itemAmount < 5 && f.world->time().time() < end) {
            f.frames(1);
            dw::Vec3 p = h.Root().position();
            // Checked every frame by the helper's centre in x and z only, since height does not
            // matter for walking through a wall.
            if (p.x > blocked.min.x && p.x < blocked.max.x && p.z > blocked.min.z && p.z < blocked.max.z)
                crossedWall = true;
        }
        EXPECT_EQ(drop.itemAmount, 5) << what;  // two trips: 3, then 2
        EXPECT_EQ(pile.itemAmount, 0) << what;
        EXPECT_FALSE(crossedWall) << what;
        EXPECT_EQ(h.botDocsAmount + h.botFolderAmount, 0) << what;
        EXPECT_EQ(spot.itemAmount, 40) << what;
        EXPECT_EQ(f.gc->coins, 0) << what;
    }
}

// Tests the last short move onto a station's point on its own: busy starts it, and the helper
// clears busy when it has arrived and turned.
TEST(Helper, TheSettlingMoveEndsCloseToItsPoint) {
    ChainFixture f;
    NPCController& h = hire(f, {0, 0, 0});
    h.agent->setEnabled(false);  // nothing else moves it
    dw::Object& to = f.world->createObject("settle");
    to.transform().setPosition({2, 0, 0});
    dw::Object& face = f.world->createObject("face");
    face.transform().setPosition({2, 0, 5});
    h.targetPosition = &to.transform();
    h.facingTargetPoint = &face.transform();
    // Set last, once both the point to reach and the point to face are known.
    h.busy = true;
    f.run(1);
    EXPECT_TRUE(h.busy);
    f.run(2);
    EXPECT_FALSE(h.busy);
    EXPECT_LT(dw::distance(h.Root().position(), to.transform().position()), 0.15f);
    dw::Vec3 fwd = h.Root().forward();
    EXPECT_NEAR(fwd.z, 1, 0.02f);  // facing the point
    // The position must stay exactly equal from here, so even a small remaining pull would fail.
    dw::Vec3 stopped = h.Root().position();
    f.run(0.5);
    EXPECT_EQ(h.Root().position(), stopped);  // no longer pulled
}

TEST(StaffSpawner, HelpersAppearOnePerSecondFromOneAndAHalfSecondsAndAHireHalfASecondLater) {
    ChainFixture f;
    floor(f);
    f.gc->helpersAmount = 3;
    StaffSpawner* spawner = nullptr;
    {
        dw::World::BuildScope scope(*f.world);
        dw::Object& o = f.world->createObject("spawner");
        o.transform().setPosition({3, 0, -3});
        spawner = &o.addComponent<StaffSpawner>();
        spawner->helperTemplates.push_back(f.world->service<dw::Content>().findTemplate("Helper"));
        spawner->myTransform = &o.transform();
    }
    double start = f.world->time().time();
    f.frames(1);  // the spawner's first frame
    std::vector<double> seen;
    // Steps of 0.01 s time each arrival finely. Arrivals are due at 1.5, 2.5 and 3.5 s, and
    // watching until 5 s would also catch an unwanted fourth at 4.5 s. Two helpers in one frame
    // would add a single entry and so fail the count.
    while (f.world->time().time() < start + 5) {
        size_t before = helpers(f).size();
        f.frames(1, 0.01f);
        if (helpers(f).size() > before) seen.push_back(f.world->time().time() - start);
    }
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(seen[i], 1.5 + static_cast<double>(i), 0.025) << i;
    for (NPCController* h : helpers(f)) {
        EXPECT_EQ(h->botDocsAmount, 0);
        EXPECT_EQ(h->Root().rotation(), dw::Quat::identity());
    }
    // A hire.
    f.gc->helpersAmount = 4;
    // Spawn(0) waits half a second: nothing at 0.49 s, the new helper by 0.51 s.
    spawner->startRoutine(spawner->Spawn(0));
    f.run(0.49, 0.01f);
    EXPECT_EQ(helpers(f).size(), 3u);
    f.run(0.02, 0.01f);
    EXPECT_EQ(helpers(f).size(), 4u);
    EXPECT_EQ(f.lm->helpers.size(), 4u);

    // Without templates a spawn creates nothing and stops quietly.
    spawner->helperTemplates.clear();
    spawner->startRoutine(spawner->Spawn(0));
    f.run(1);
    EXPECT_EQ(helpers(f).size(), 4u);
}

// Moves a player, a helper and a crate in and out of one trigger volume. Only the first two count
// as bodies, and the play count shows whether an animation was started again needlessly.
TEST(Door, OpensForTheFirstBodyAndClosesOnlyWhenTheLastHasLeft) {
    ChainFixture f;
    Door* door = nullptr;
    {
        dw::World::BuildScope scope(*f.world);
        dw::Object& o = f.world->createObject("door");
        o.transform().setPosition({0, 0, 4});
        auto& volume = o.addComponent<dw::BoxCollider>();
        volume.isTrigger = true;
        // With the centre 1 up and the door at z = 4, the volume spans x from -1.5 to 1.5, y from
        // 0 to 2 and z from 2.5 to 5.5. The places at z = -8 are well outside.
        volume.size = {3, 2, 3};
        volume.center = {0, 1, 0};
        door = &o.addComponent<Door>();
        door->myAnim = &o.addComponent<dw::Animator>();
    }
    NPCController& h = f.helper({0, 0, -8}, 2);
    dw::Object& crate = f.world->createObject("crate");  // neither character nor helper
    crate.addComponent<dw::Rigidbody>().isKinematic = true;
    crate.addComponent<dw::SphereCollider>().radius = 0.3f;
    crate.transform().setPosition({0, 0, -8});
    dw::Animator& anim = *door->myAnim;
    f.place(crate, {0, 0.5f, 4});
    EXPECT_EQ(anim.playCount(), 0u);
    f.place(*f.player, {0, 0, 4});
    EXPECT_TRUE(anim.isInState("door"));
    f.place(h.object(), {0.5f, 0, 4});
    EXPECT_EQ(anim.playCount(), 1u);  // already open
    f.place(*f.player, {0, 0, -8});
    EXPECT_TRUE(anim.isInState("door"));  // the helper is still in the doorway
    f.place(h.object(), {0, 0, -8});
    // The crate is still in the doorway here, so the door closing shows that it was not counted.
    EXPECT_TRUE(anim.isInState("door_close"));
    f.place(crate, {0, 0, -8});
    EXPECT_TRUE(anim.isInState("door_close"));
    // A body removed while inside counts as gone.
    f.place(h.object(), {0, 0, 4});
    EXPECT_TRUE(anim.isInState("door"));
    // Destroying the helper skips the usual walk out, yet the door must still notice that nobody
    // is left.
    f.world->destroy(h.object());
    f.frames(2);
    EXPECT_TRUE(anim.isInState("door_close"));
}

// Writes a small content directory with good and bad stations and doors, then compares the
// complete list of problems, so a missing report, an extra one or a changed order fails.
TEST(HelperContent, StationVolumesMustReachBeyondTheHelpersStopAndDoorsMustNotBeSolid) {
    testing_support::GameFixture game;  // the game's component types and content rules
    testing_support::TempDir root;
    std::string content = DESKWORK_SOURCE_DIR "/content";
    std::filesystem::create_directories(root.file("scenes"));
    std::filesystem::create_directories(root.file("templates"));
    for (const char* t : {"document.json", "coin.json", "docs_pile.json", "desk.json", "coin_spot.json"})
        std::filesystem::copy_file(content + "/templates/" + t, root.file(std::string("templates/") + t));
    std::filesystem::create_directory_symlink(content + "/models", root.file("models"));
    // Reach is measured from the station to the nearest side of its volume. narrowDesk is 2 wide,
    // so it reaches 1 unit, short of 1.1; shiftedPile has its volume moved 0.5 along x, which
    // takes that much from the opposite side. pile, coins and openDoor are correct and must not be
    // reported.
    writeFile(root.file("scenes/Level_9.json"), R"({"format": 1, "scene": "Level_9", "objects": [
      {"id": "pile", "template": "@DocsPile"},
      {"id": "narrowDesk", "template": "@Desk", "set": {"PlaceToUse": {"placeUse": "#coins"},
                                                        "BoxCollider": {"size": [2, 2, 2]}}},
      {"id": "shiftedPile", "template": "@DocsPile", "pos": [5, 0, 0], "set": {"BoxCollider": {"center": [0.5, 1, 0]}}},
      {"id": "coins", "template": "@CoinSpot", "pos": [0, 0, -4]},
      {"id": "openDoor", "components": {"Door": {}, "BoxCollider": {"isTrigger": true, "size": [2, 2, 2]}}},
      {"id": "solidDoor", "components": {"Door": {}, "BoxCollider": {"size": [2, 2, 2]}}}
    ]})");
    std::vector<std::string> problems;
    for (auto& e : dw::checkContent(root.path())) problems.push_back(e.text());
    const std::string reach =
        "field PlaceToUse.myCollider: the trigger volume does not reach 1.1 units around the station in every "
        "direction (helpers stop 1 units short of it); enlarge the volume";
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "scenes/Level_9.json: object narrowDesk, " + reach,
                            "scenes/Level_9.json: object shiftedPile, " + reach,
                            "scenes/Level_9.json: object solidDoor, field Door: has a solid collider; a door's "
                            "volume must be a trigger (isTrigger true)"}));
}
