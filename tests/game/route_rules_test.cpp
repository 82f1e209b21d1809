/*
 * Feeds small made-up scenes to the content check and compares its floor-plan refusals word for
 * word. A helper builds a temporary content folder from the game's real templates and models plus
 * one scene, runs the check on it and keeps the problems reported for the field "pos". One test
 * packs four traps into a scene, one spaces the stations so that nothing is refused, and one has a
 * trap that exists only between two purchases. Since the real templates supply the sizes of
 * stations and pads, changing a template can move the distances these tests rely on.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/content/content.hpp"
#include "support/game_world.hpp"
#include "support/recorder.hpp"

using testing_support::writeFile;

namespace {

// The floor-plan refusals of the content check for one scene, in the order they are reported.
std::vector<std::string> floorPlanProblems(const std::string& objects) {
    // Has to be built before checkContent runs and stay alive until it is done, though nothing
    // here calls it.
    testing_support::GameFixture game;  // the game's component types and content rules
    testing_support::TempDir root;
    std::string content = DESKWORK_SOURCE_DIR "/content";
    std::filesystem::create_directories(root.file("scenes"));
    // Without the recursive option this copies only the files directly inside templates, not any
    // subfolders.
    std::filesystem::copy(content + "/templates", root.file("templates"));
    // Linked instead of copied, so the check reads the game's own model files.
    std::filesystem::create_directory_symlink(content + "/models", root.file("models"));
    // The objects are spliced in straight after a comma and before the closing bracket, so the
    // text must hold at least one object and neither start nor end with a comma.
    writeFile(root.file("scenes/Level_9.json"),
              R"({"format": 1, "scene": "Level_9", "objects": [
      {"id": "floor", "components": {"NavSurface": {"size": [40, 24]}}},
      {"id": "player", "template": "@Player", "pos": [0, 0, -8]},)" +
                  objects + "]}");
    std::vector<std::string> out;
    // Problems with other fields are dropped here, so an empty result means only that nothing was
    // reported for "pos".
    for (auto& e : dw::checkContent(root.path()))
        if (e.field == "pos") out.push_back(e.text());
    return out;
}

}  // namespace

TEST(FloorPlanContent, EachTrapOfTheLayoutIsRefusedOnceNamingTheObjects) {
    // A desk between the pile and the far desk it feeds; coins touching a pad; a receiver whose table stands
    // between it and its pad; coins shut inside a crate.
    auto problems = floorPlanProblems(R"(
      {"id": "pile", "template": "@DocsPile", "pos": [-10, 0, 6]},
      {"id": "deskA", "template": "@Desk", "pos": [0, 0, 6], "set": {"PlaceToUse": {"placeUse": "#coinsA"}}},
      {"id": "deskB", "template": "@Desk", "pos": [10, 0, 6], "set": {"PlaceToUse": {"placeUse": "#coinsB"}}},
      {"id": "coinsA", "template": "@CoinSpot", "pos": [0, 0, -2]},
      {"id": "coinsB", "template": "@CoinSpot", "pos": [10, 0, -2]},
      {"id": "padA", "template": "@UnlockPad", "pos": [1.6, 0, -2],
       "set": {"ObjectsToCreate": {"levelPrices": [5], "targetObject": "#deskA"}}},
      {"id": "receiver", "template": "@Receiver", "pos": [-10, 0, -6], "set": {"PlaceToUse": {"placeUse": "#coinsR"}}},
      {"id": "coinsR", "template": "@CoinSpot", "pos": [-16, 0, -6]},
      {"id": "padR", "template": "@UnlockPad", "pos": [-10, 0, -2],
       "set": {"ObjectsToCreate": {"levelPrices": [5], "targetObject": "#receiver"}}},
      {"id": "crate", "pos": [15, 0, -8], "components": {"BoxCollider": {"size": [4, 2, 4], "center": [0, 1, 0]}}},
      {"id": "lostCoins", "template": "@CoinSpot", "pos": [15, 0, -8]})");
    // The order counts in this comparison, and it is not the order of the scene: coinsA comes
    // before deskA here although deskA is listed first there. A change in the order of the rules
    // shows up as a failure.
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  "scenes/Level_9.json: object coinsA, field pos: its volume is 0.00 units from the pad of 'padA' "
                  "(at least 1.0 needed): a body walking off the coins steps onto the pad and pays the balance into "
                  "it; move one of them",
                  "scenes/Level_9.json: object lostCoins, field pos: its standing spot cannot be reached from the "
                  "character's start: the walk ends 2.6 units off, outside its volume; clear the floor around it",
                  "scenes/Level_9.json: object deskA, field pos: stands in the way from 'pile' to 'deskB': the "
                  "walking route between them crosses its volume, where a body carrying items drops them; move it "
                  "or one of the two",
                  "scenes/Level_9.json: object receiver, field pos: its standing spot is behind its own 'table' seen "
                  "from 'padR': a body coming from there walks into it; turn the station or move it so that the spot "
                  "faces that way"}));
}

// The pile now lies between the desks, at x 0 against -8 and 8, so the way to one does not cross
// the other. PadA is 3.5 units from coinsA along Z, and the receiver is turned by 180 degrees so
// that its spot faces padR. The crate and its coins are left out.
TEST(FloorPlanContent, TheSameStationsSpacedApartPass) {
    auto problems = floorPlanProblems(R"(
      {"id": "pile", "template": "@DocsPile", "pos": [0, 0, 6]},
      {"id": "deskA", "template": "@Desk", "pos": [-8, 0, 6], "set": {"PlaceToUse": {"placeUse": "#coinsA"}}},
      {"id": "deskB", "template": "@Desk", "pos": [8, 0, 6], "set": {"PlaceToUse": {"placeUse": "#coinsB"}}},
      {"id": "coinsA", "template": "@CoinSpot", "pos": [-6, 0, 0]},
      {"id": "coinsB", "template": "@CoinSpot", "pos": [8, 0, 0]},
      {"id": "padA", "template": "@UnlockPad", "pos": [-8, 0, -3.5],
       "set": {"ObjectsToCreate": {"levelPrices": [5], "targetObject": "#deskA"}}},
      {"id": "receiver", "template": "@Receiver", "pos": [-10, 0, -6], "rot": [0, 180, 0],
       "set": {"PlaceToUse": {"placeUse": "#coinsR"}}},
      {"id": "coinsR", "template": "@CoinSpot", "pos": [-16, 0, -6]},
      {"id": "padR", "template": "@UnlockPad", "pos": [-10, 0, -2],
       "set": {"ObjectsToCreate": {"levelPrices": [5], "targetObject": "#receiver"}}})");
    // Comparing with an empty list, not just its size, prints the text of any unexpected refusal.
    EXPECT_EQ(problems, std::vector<std::string>{});
}

// The rail spans z 3 to 12, half the floor's depth of 24, so the way from the pile at x -6 to
// deskA at x 6 has to go round its z 3 end, close to deskB at x 1, z 1. Buying padFirst brings
// deskB and makes padRail available; buying padRail hides the rail and opens the straight line at
// z 6. The trap therefore lasts only from the first purchase to the second.
TEST(FloorPlanContent, ATrapThatOnlyStandsUntilALaterPurchaseIsNamedWithThePurchase) {
    // Until padRail is bought its rail bends the way from the pile to deskA round the rail's end, through deskB.
    auto problems = floorPlanProblems(R"(
      {"id": "pile", "template": "@DocsPile", "pos": [-6, 0, 6]},
      {"id": "deskA", "template": "@Desk", "pos": [6, 0, 6], "set": {"PlaceToUse": {"placeUse": "#coinsA"}}},
      {"id": "deskB", "template": "@Desk", "pos": [1, 0, 1], "set": {"PlaceToUse": {"placeUse": "#coinsB"}}},
      {"id": "coinsA", "template": "@CoinSpot", "pos": [6, 0, -3]},
      {"id": "coinsB", "template": "@CoinSpot", "pos": [-4, 0, -3]},
      {"id": "rail", "pos": [0, 0, 7.5], "components": {"BoxCollider": {"size": [1, 2, 9], "center": [0, 1, 0]}}},
      {"id": "plant", "active": false},
      {"id": "padFirst", "template": "@UnlockPad", "pos": [10, 0, -8],
       "set": {"ObjectsToCreate": {"levelPrices": [5], "targetObject": "#deskB", "objectsToCreateNext": ["#padRail"]}}},
      {"id": "padRail", "template": "@UnlockPad", "pos": [-10, 0, -8], "active": false,
       "set": {"ObjectsToCreate": {"levelPrices": [5], "targetObject": "#plant", "wallsToHide": ["#rail"]}}})");
    // Exactly one entry: the layouts before deskB is bought and after the rail is hidden must add
    // nothing, and the closing words name the purchase that brings the trap about.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "scenes/Level_9.json: object deskB, field pos: stands in the way from 'pile' to 'deskA': "
                            "the walking route between them crosses its volume, where a body carrying items drops "
                            "them; move it or one of the two (once 'padFirst' is bought)"}));
}
