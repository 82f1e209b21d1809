/*
 * Checks the stations of the production chain: prices, stock, tick periods, the picture of the
 * stock, and how stations find one another through the level manager's lists. Most tests build a
 * few stations in a bare world, set their fields directly and then call the method that derives
 * the dependent value, since assigning a field refreshes nothing by itself. Running the world for
 * some seconds lets registration, ticks and delayed redraws happen. The last two tests write a
 * small scene to a temporary content directory and compare the content check's messages.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "interface/tutorial_object.hpp"
#include "platform/content/content.hpp"
#include "support/chain_world.hpp"
#include "world/npc_ui.hpp"

using namespace game;
using testing_support::ChainFixture;
using testing_support::writeFile;

// The price is start + 2.5 × profits level + boost, rounded. The cases ending in .5 tell the
// rounding apart: 6.5 becomes 6 and 12.5 becomes 12, where rounding halves up would give 7 and 13,
// while 11.5 and 7.5 become 12 and 8 either way.
TEST(Station, ItemPriceIsRoundedHalfToEvenInSinglePrecision) {
    ChainFixture f;
    PlaceToUse& s = f.station(UseType::placingDocuments, {3, 0, 3});
    struct Case {
        int start, profitsLevel, boost, price;
    };
    for (Case c : {Case{4, 3, 0, 12}, {4, 1, 0, 6}, {4, 0, 0, 4}, {4, 1, 5, 12}, {5, 1, 0, 8}, {0, 5, 0, 12}}) {
        s.itemStartPrice = c.start;
        f.gc->playerProfitsLevel = c.profitsLevel;
        f.lm->profitsAddValue = c.boost;
        // The inputs live in three places: the start price on the station, the profits level in
        // the global control and the boost in the level manager. The price is worked out from them
        // here, so all three must be set first.
        s.SetItemPrice();
        EXPECT_EQ(s.itemPrice, c.price) << c.start << " + 2.5 × " << c.profitsLevel << " + " << c.boost;
    }
}

TEST(Station, APileGrowsWithItsStepAndTicksFasterUntilItIsFull) {
    ChainFixture f;
    PlaceToUse& desk = f.station(UseType::placingDocuments, {3, 0, 3});
    PlaceToUse& pile = f.station(UseType::pickingDocuments, {-3, 0, 3}, 12);
    dw::Animator& clerk = f.world->createObject("clerk").addComponent<dw::Animator>();
    pile.npcAnim = &clerk;
    pile.startItemAmount = 5;
    pile.periodBewteenSpawns = 6;
    pile.placeLevel = 2;
    // A start amount of 5 at step 2 gives a maximum of 11. Both derived values depend on
    // placeLevel, so they are set after it.
    pile.SetItemMaxAmount();
    pile.SetSpawnTime();
    EXPECT_EQ(pile.maxItemAmount, 11);
    f.run(0.2);  // the desk has registered: the producer may produce
    ASSERT_EQ(f.lm->placingDocsSpots.size(), 1u);
    EXPECT_EQ(f.lm->placingDocsSpots[0].get(), &desk);
    // Switched on after the desk has registered, so the timings below count from here: nothing
    // after 1.9 s, one item after 2.1 s.
    pile.readyToSpawn = true;
    f.run(1.9);
    EXPECT_EQ(pile.itemAmount, 0);
    f.run(0.2);  // every 6 − 2 × 2 = 2 s
    EXPECT_EQ(pile.itemAmount, 1);
    EXPECT_TRUE(clerk.getBool("busy"));
    // This reaches 24.1 s. At one item every 2 s the eleventh arrives at 22 s, and a twelfth would
    // be due at 24 s if the maximum did not hold it back.
    f.run(22);
    EXPECT_EQ(pile.itemAmount, 11);  // full: the clock has stopped
    EXPECT_FALSE(clerk.getBool("busy"));
    EXPECT_EQ(f.shownSlots(pile), 11);
    // The 3 s that follow are longer than the 2 s period, so a clock still running would change
    // this value. Exact comparison of the floats works because a stopped clock leaves the number
    // untouched.
    float frozen = pile.spawnTime;
    f.run(3);
    EXPECT_EQ(pile.spawnTime, frozen);
}

// The pile is given no link to the desk; it depends on the level manager's list of placing desks.
// Once a desk exists, 1.2 s cover its 0.1 s registration and a full 1 s period, so one item must
// have arrived.
TEST(Station, AProducerWithoutADeskDoesNotProduceButKeepsRetrying) {
    ChainFixture f;
    PlaceToUse& pile = f.station(UseType::pickingDocuments, {-3, 0, 3});
    pile.startItemAmount = 5;
    pile.periodBewteenSpawns = 1;
    pile.SetItemMaxAmount();
    pile.readyToSpawn = true;
    f.run(3.5);
    EXPECT_EQ(pile.itemAmount, 0);
    EXPECT_TRUE(f.flights().empty());
    f.station(UseType::placingDocuments, {3, 0, 3});
    f.run(1.2);
    EXPECT_EQ(pile.itemAmount, 1);
}

// The period comes to 4 − 2 × 2 = 0, shorter than a frame. The desk then uses up one document a
// frame rather than several at once or none: 20 become 15 in five frames.
TEST(Station, APeriodNoLongerThanTheStepsTicksEveryFrame) {
    ChainFixture f;
    PlaceToUse& desk = f.station(UseType::placingDocuments, {3, 0, 3});
    PlaceToUse& coins = f.station(UseType::pickingCoin, {6, 0, 3});
    desk.placeUse = &coins;
    desk.maxItemAmount = 50;
    coins.maxItemAmount = 1000;
    desk.itemStartPrice = 1;
    desk.SetItemPrice();
    desk.itemAmount = 20;
    desk.periodBewteenSpawns = 4;
    desk.placeLevel = 2;
    desk.readyToSpawn = true;
    f.frames(5);
    EXPECT_EQ(desk.itemAmount, 15);
}

// The routine runs up to its first wait as soon as it is started, so the stock changes at once and
// the redraw alone waits for the delay. 9 + 4 = 13 is cut to 11, and taking 20 from 11 stops at 0
// instead of going negative.
TEST(Station, ChangingTheStockHoldsItWithinZeroAndTheMaximum) {
    ChainFixture f;
    PlaceToUse& pile = f.station(UseType::pickingDocuments, {-3, 0, 3}, 12);
    pile.startItemAmount = 5;
    pile.placeLevel = 2;
    pile.SetItemMaxAmount();
    pile.itemAmount = 9;
    pile.startRoutine(pile.ChangeItemNumber(4, 0.25f));
    EXPECT_EQ(pile.itemAmount, 11);  // the 2 extra are lost
    EXPECT_EQ(f.shownSlots(pile), 0);
    f.run(0.26);
    EXPECT_EQ(f.shownSlots(pile), 11);  // redrawn after the delay
    pile.startRoutine(pile.ChangeItemNumber(-20, 0));
    EXPECT_EQ(pile.itemAmount, 0);
}

// The number of slots shown is the stock divided by itemAmountDivider in whole numbers, but a coin
// stock above zero shows at least one: 7 / 10 would be 0 and shows 1, while 25 / 10 shows 2.
TEST(Station, PilesAndLabelsFollowTheStock) {
    ChainFixture f;
    PlaceToUse& coins = f.station(UseType::pickingCoin, {6, 0, 3});
    coins.itemAmountDivider = 10;
    coins.maxItemAmount = 100;
    struct Case {
        int stock, shown;
    };
    for (Case c : {Case{0, 0}, {7, 1}, {25, 2}, {100, 10}}) {
        coins.itemAmount = c.stock;
        coins.UpdateItemCount();
        EXPECT_EQ(f.shownSlots(coins), c.shown) << c.stock;
    }
    coins.itemAmount = 500;  // more than the slots can show: the picture stays
    coins.UpdateItemCount();
    EXPECT_EQ(f.shownSlots(coins), 10);

    PlaceToUse& desk = f.station(UseType::placingDocuments, {3, 0, 3});
    desk.noMoney = true;
    dw::Object& holder = f.world->createObject("withText");
    desk.itemGOText = &holder;
    desk.itemGONoText = &f.world->createObject("noText");
    // The label is a child of the withText object, so hiding that object hides the number with it.
    // The two objects take turns: a stock of 1 shows the number, a stock of 5 shows noText
    // instead.
    desk.folderCountText = &f.world->createObject("count", &holder.transform()).addComponent<dw::Label>();
    desk.maxItemAmount = 10;
    desk.itemAmount = 1;
    desk.UpdateItemCount();
    EXPECT_EQ(desk.folderCountText->text, "2");
    EXPECT_TRUE(desk.itemGOText->activeSelf());
    EXPECT_FALSE(desk.itemGONoText->activeSelf());
    desk.itemAmount = 5;
    desk.UpdateItemCount();
    EXPECT_FALSE(desk.itemGOText->activeSelf());
    EXPECT_TRUE(desk.itemGONoText->activeSelf());
}

TEST(Station, ThePileFullLabelComparesTheStockNotTheShownSlots) {
    // Two folders a slot: a full pile of 6 shows 3 slots. Comparing the 3 slots with the maximum of 6 would never
    // show the label; the stock itself is what is full.
    ChainFixture f;
    PlaceToUse& pile = f.station(UseType::pickingFolders, {-3, 0, 3}, 5);
    dw::Object& label = f.world->createObject("fullLabel");
    pile.uiHolder = &label.addComponent<NPC_UI>();
    pile.itemAmountDivider = 2;
    pile.startItemAmount = 6;
    pile.SetItemMaxAmount();
    struct Case {
        int stock;
        bool full;
        int top;
    };
    // The label hangs on the last slot shown, whose index is the number of slots less one: 6 / 2 =
    // 3 slots, so index 2. A stock of 7 is above the maximum and still counts as full, with the
    // same top slot.
    for (Case c : {Case{6, true, 2}, {5, false, 0}, {1, false, 0}, {7, true, 2}}) {
        pile.itemAmount = c.stock;
        pile.UpdateItemCount();
        EXPECT_EQ(label.activeSelf(), c.full) << c.stock;
        // The target matters just while the label is visible, so the cases that hide it leave the
        // target unchecked.
        if (c.full) {
            EXPECT_EQ(pile.uiHolder->target.get(), &pile.itemPacks[static_cast<size_t>(c.top)]->transform());
        }
    }
    pile.startItemAmount = 1;  // a full pile of one item shows no slot, and so no label
    pile.SetItemMaxAmount();
    pile.itemAmount = 1;
    pile.UpdateItemCount();
    EXPECT_FALSE(label.activeSelf());
}

// A pointer to a member names the list each type belongs in, so one loop covers the four lists. A
// list must be empty right after its station is created and hold that station 0.1 s later.
TEST(Station, StationsRegisterForTheHelpersATenthOfASecondAfterTheirFirstFrame) {
    ChainFixture f;
    struct Case {
        UseType type;
        std::vector<dw::Ref<PlaceToUse>> LevelManager::*list;
    };
    std::vector<PlaceToUse*> made;
    for (Case c : {Case{UseType::pickingDocuments, &LevelManager::pickingDocsSpots},
                   {UseType::placingDocuments, &LevelManager::placingDocsSpots},
                   {UseType::pickingFolders, &LevelManager::pickingFolderSpots},
                   {UseType::placingFolders, &LevelManager::placingFolderSpots}}) {
        PlaceToUse& s = f.station(c.type, {0, 0, 5});
        EXPECT_TRUE((f.lm->*c.list).empty());
        f.run(0.1);
        ASSERT_EQ((f.lm->*c.list).size(), 1u);
        EXPECT_EQ((f.lm->*c.list)[0].get(), &s);
    }
    // Coin spots and hiring spots belong in none of the four lists. After more than the
    // registration delay, each list still holds the one station from the loop.
    f.station(UseType::pickingCoin, {0, 0, 5});
    f.station(UseType::hireTableSpot, {0, 0, 5});
    f.run(0.2);
    for (auto* list :
         {&f.lm->pickingDocsSpots, &f.lm->placingDocsSpots, &f.lm->pickingFolderSpots, &f.lm->placingFolderSpots})
        EXPECT_EQ(list->size(), 1u);
}

// SpawnItems is called directly, so no clock is involved. The first call finds two documents on
// the desk but no placing station for folders, and leaves the tutorial key unset. The second comes
// after 0.15 s, past the new station's registration delay, and both records the key and shows the
// point.
TEST(Station, AFolderPileTicksOnlyWithAReceiverAndShowsItsTutorialOnce) {
    ChainFixture f;
    PlaceToUse& desk = f.station(UseType::placingDocuments, {3, 0, 3});
    PlaceToUse& pile = f.station(UseType::pickingFolders, {-3, 0, 3});
    pile.placeUse = &desk;
    dw::Object& point = f.world->createObject("tutorialPoint");
    point.setActive(false);
    pile.tutorialObject = &point.addComponent<TutorialObject>();
    desk.itemAmount = 2;
    pile.SpawnItems();
    EXPECT_FALSE(f.world->prefs().hasKey("fold"));  // no receiver yet
    f.station(UseType::placingFolders, {6, 0, 3});
    f.run(0.15);
    pile.SpawnItems();
    EXPECT_TRUE(f.world->prefs().hasKey("fold"));
    EXPECT_TRUE(point.activeSelf());
    EXPECT_EQ(pile.itemAmount, 0);  // the tick adds no folder
}

// The scene mixes faulty objects with correct ones, and the whole list of messages is compared, so
// goodDesk and coins must raise nothing and the order counts too. The pile starting at 20 can grow
// to 35 items and has 24 slots. The player starting at 8 can carry 38 and has 32 objects, which is
// reported once for documents and once for folders.
TEST(StationContent, PileSlotsMustCoverTheLargestStockAndDesksMustBeLinked) {
    testing_support::GameFixture game;  // the game's component types and content rules
    testing_support::TempDir root;
    std::string content = DESKWORK_SOURCE_DIR "/content";
    std::filesystem::create_directories(root.file("scenes"));
    std::filesystem::create_directories(root.file("templates"));
    for (const char* t : {"document.json", "coin.json", "docs_pile.json", "desk.json", "coin_spot.json", "player.json"})
        std::filesystem::copy_file(content + "/templates/" + t, root.file(std::string("templates/") + t));
    // Models are linked rather than copied; the scenes directory is real because the test writes
    // its own level into it.
    std::filesystem::create_directory_symlink(content + "/models", root.file("models"));
    writeFile(root.file("scenes/Level_9.json"), R"({"format": 1, "scene": "Level_9", "objects": [
      {"id": "smallPile", "template": "@DocsPile", "set": {"PlaceToUse": {"startItemAmount": 20}}},
      {"id": "freeDesk", "template": "@Desk"},
      {"id": "wrongDesk", "template": "@Desk", "set": {"PlaceToUse": {"placeUse": "#smallPile"}}},
      {"id": "goodDesk", "template": "@Desk", "set": {"PlaceToUse": {"placeUse": "#coins"}}},
      {"id": "coins", "template": "@CoinSpot"},
      {"id": "weakling", "template": "@Player", "set": {"Controller": {"startCarryAmount": 8}}}
    ]})");
    std::vector<std::string> problems;
    for (auto& e : dw::checkContent(root.path())) problems.push_back(e.text());
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  "scenes/Level_9.json: object smallPile, field PlaceToUse.itemPacks: 24 pile slots cannot show the "
                  "largest stock (35 items at 1 a slot, 35 slots); add slots or raise itemAmountDivider",
                  "scenes/Level_9.json: object freeDesk, field PlaceToUse.placeUse: a placingDocuments needs the "
                  "pickingCoin its output goes to",
                  "scenes/Level_9.json: object wrongDesk, field PlaceToUse.placeUse: links a pickingDocuments, "
                  "expected a pickingCoin",
                  "scenes/Level_9.json: object weakling, field Controller.documentsPacks: 32 objects cannot show the "
                  "largest load of 38; add objects",
                  "scenes/Level_9.json: object weakling, field Controller.folderPacks: 32 objects cannot show the "
                  "largest load of 38; add objects"}));
}

// The station's unlockable has three prices, but its saved state starts at step 1, which leaves
// two to sell. The plain room pad adds one, so 2 + 1 = 3 is expected against the declared 4.
TEST(StationContent, AStationBuiltFromTheStartIsNotCountedForTheStepsItWasNeverSold) {
    testing_support::GameFixture game;
    testing_support::TempDir root;
    std::string content = DESKWORK_SOURCE_DIR "/content";
    std::filesystem::create_directories(root.file("scenes"));
    std::filesystem::create_directories(root.file("templates"));
    for (const char* t : {"document.json", "coin.json", "docs_pile.json", "unlock_pad.json"})
        std::filesystem::copy_file(content + "/templates/" + t, root.file(std::string("templates/") + t));
    std::filesystem::create_directory_symlink(content + "/models", root.file("models"));
    // Three prices with the first already paid, and one plain unlockable: three steps are left to sell.
    writeFile(root.file("scenes/Level_9.json"), R"({"format": 1, "scene": "Level_9", "objects": [
      {"id": "lm", "components": {"LevelManager": {"maxObjectToUnlock": 4}}},
      {"id": "pile", "template": "@DocsPile"},
      {"id": "room"},
      {"id": "builtPad", "template": "@UnlockPad", "set": {
        "ObjectsToCreate": {"creationType": "documentsProducer", "levelPrices": [5, 60, 200], "targetObject": "#pile",
                            "placeToUse": "#pile:PlaceToUse"},
        "DataToSave": {"apeared": 1, "activated": 1, "placeLevel": 1}}},
      {"id": "roomPad", "template": "@UnlockPad", "set": {"ObjectsToCreate": {"levelPrices": [300], "targetObject": "#room"}}}
    ]})");
    std::vector<std::string> steps;
    // Messages about other fields of this minimal scene are dropped, so the comparison rests on
    // the step count alone.
    for (auto& e : dw::checkContent(root.path()))
        if (e.text().find("maxObjectToUnlock") != std::string::npos) steps.push_back(e.text());
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "scenes/Level_9.json: object lm, field LevelManager.maxObjectToUnlock: is 4, but the level "
                         "has 3 price steps (one per price of a station's unlockable, one per plain unlockable, less "
                         "those already built)"}));
}
