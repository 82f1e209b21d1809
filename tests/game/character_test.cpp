/*
 * Tests the player character: upgrade formulas, walking, turning of body and head, the carried
 * stack, the overhead money label and the camera rig that glides after it. Most tests take a
 * ChainFixture whose one-second set-up is already over, change levels or stick axes, advance
 * frames and read the controller's public state. A default frame lasts 0.02 s, which is what turns
 * the speeds in degrees per second into the exact angles expected here. Changed upgrade levels
 * take effect only once a setter, or the end of a boost, recomputes the values. Routines run up to
 * their first wait as soon as they are started, so some effects show before any frame passes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/chain_world.hpp"

using namespace game;
using testing_support::ChainFixture;

namespace {

// Yaw in degrees, measured from +Z toward +X: 0 when facing +Z, 90 when facing +X.
float yawOf(const dw::Transform& t) {
    dw::Vec3 f = t.forward();
    return std::atan2(f.x, f.z) * dw::kRadToDeg;
}

// The axes hold their values until set again, so one call keeps the character walking through
// every following frame.
void stick(ChainFixture& f, float h, float v) {
    f.world->input().setAxis("Horizontal", h);
    f.world->input().setAxis("Vertical", v);
}

}  // namespace

TEST(Character, CapacityAndSpeedFollowTheUpgradeLevels) {
    struct Case {
        int startCarry, capacityLevel, capacity;
        float speedBase;
        int speedLevel;
        float speed;
    };
    // Capacity is (start + 2 × level) × 2, so 3 at level 2 gives 14 and 1 at level 5 gives 22.
    // Speed is base + 0.6 × level, so 3 at level 5 gives 6.
    for (Case c : {Case{3, 0, 6, 3.5f, 0, 3.5f}, Case{3, 2, 14, 3, 5, 6}, Case{1, 5, 22, 2, 1, 2.6f}}) {
        ChainFixture f;
        f.player->startCarryAmount = c.startCarry;
        f.player->playerSpeedMultipler = c.speedBase;
        f.gc->playerCapacityLevel = c.capacityLevel;
        f.gc->playerSpeedLevel = c.speedLevel;
        f.player->SetPlayerCapacity();
        f.player->SetPlayerSpeed();
        EXPECT_EQ(f.player->playerAmountToCarry, c.capacity) << c.startCarry << " at level " << c.capacityLevel;
        EXPECT_FLOAT_EQ(f.player->moveSpeed, c.speed) << c.speedBase << " at level " << c.speedLevel;
    }
}

TEST(Character, SetUpFinishesOneSecondIntoTheLevel) {
    ChainFixture f(false);
    f.run(0.9);
    // The speed stays 0 until the set-up finishes, so a test that walks must not begin earlier.
    EXPECT_EQ(f.player->moveSpeed, 0);
    EXPECT_TRUE(f.rig->cameraTargets.empty());
    f.run(0.2);
    EXPECT_FLOAT_EQ(f.player->moveSpeed, 3.5f);
    EXPECT_EQ(f.player->playerAmountToCarry, 6);
    ASSERT_EQ(f.rig->cameraTargets.size(), 1u);
    EXPECT_EQ(f.rig->cameraTargets[0].get(), &f.player->Root());
}

TEST(Character, TheMonowheelReplacesTheSpeedAndTheFormulaComesBack) {
    ChainFixture f;
    f.player->playerSpeedMultipler = 3;
    f.gc->playerSpeedLevel = 5;
    f.player->SetPlayerSpeed();
    f.player->ActivateMonoWheel();
    // The formula gives 3 + 0.6 × 5 = 6 here, so 5 shows that the wheel sets its own speed and
    // does not take the larger of the two.
    EXPECT_FLOAT_EQ(f.player->moveSpeed, 5);
    EXPECT_TRUE(f.player->monowheelGO->activeSelf());
    // The carried items are raised by 0.45 while the wheel is on, and the pivot returns to zero
    // afterwards.
    EXPECT_EQ(f.player->itemPivot->transform().localPosition(), (dw::Vec3{0, 0.45f, 0}));
    EXPECT_TRUE(f.player->myAnim->getBool("monowheel"));
    f.gc->playerSpeedLevel = 4;  // a level changed meanwhile counts when it ends
    f.player->DeactivateMonoWheel();
    EXPECT_FLOAT_EQ(f.player->moveSpeed, 3 + 0.6f * 4);
    EXPECT_FALSE(f.player->monowheelGO->activeSelf());
    EXPECT_EQ(f.player->itemPivot->transform().localPosition(), dw::Vec3::zero());
    EXPECT_FALSE(f.player->myAnim->getBool("monowheel"));
}

TEST(Character, WalksRelativeToTheCameraAtTheStickTilt) {
    ChainFixture f;
    // The rig's camera looks along +Z tilted down: the stick's up is +Z on the floor, its right +X.
    dw::Vec3 start = f.player->Root().position();
    stick(f, 0, 1);
    f.run(1);
    dw::Vec3 moved = f.player->Root().position() - start;
    EXPECT_NEAR(moved.z, 3.5f, 0.01f);
    EXPECT_NEAR(moved.x, 0, 1e-4f);
    EXPECT_NEAR(f.player->velocity.length(), 3.5f, 1e-3f);
    EXPECT_NEAR(f.player->myAnim->getFloat("Speed"), 3.5f, 1e-3f);
    EXPECT_TRUE(f.player->dust->activeSelf());
    // Half tilt to the right: half the speed, along +X.
    start = f.player->Root().position();
    stick(f, 0.5f, 0);
    f.run(1);
    moved = f.player->Root().position() - start;
    EXPECT_NEAR(moved.x, 1.75f, 0.01f);
    EXPECT_NEAR(moved.z, 0, 1e-4f);
    stick(f, 0, 0);
    f.run(0.1);
    EXPECT_FALSE(f.player->dust->activeSelf());
}

TEST(Character, WallsStopIt) {
    ChainFixture f;
    dw::Object& wall = f.world->createObject("wall");
    wall.transform().setPosition({0, 0, -3});
    auto& box = wall.addComponent<dw::BoxCollider>();
    box.size = {10, 3, 0.5f};
    box.center = {0, 1.5f, 0};
    // Unhindered, 3 s at 3.5 would carry it 10.5 forward, well past the wall. It has to stop 0.4
    // short of the face, at about z = -3.65.
    stick(f, 0, 1);  // from z = -6 toward the wall's face at z = -3.25
    f.run(3);
    EXPECT_LE(f.player->Root().position().z, -3.25f - 0.4f + 0.02f);
    EXPECT_GT(f.player->Root().position().z, -3.25f - 0.4f - 0.1f);
}

TEST(Character, ReleasingTheStickKeepsTheFacingAndTheHeadReturnsToRest) {
    ChainFixture f;
    dw::Transform& body = f.player->body->transform();
    dw::Transform& head = *f.player->headTransform;
    stick(f, 1, 0);  // turn toward +X (90°)
    f.run(0.06);     // three steps at 720°/s: 43.2°, the head leading at 1400°/s
    float bodyYaw = yawOf(body);
    EXPECT_NEAR(bodyYaw, 43.2f, 0.01f);
    float headOff = dw::angle(body.forward(), head.forward());
    // The lead must exceed 5° because the next frame takes a full 250 × 0.02 = 5° step off it.
    EXPECT_GT(headOff, 5.0f);
    stick(f, 0, 0);
    f.frames(1);
    EXPECT_NEAR(yawOf(body), bodyYaw, 1e-4f);  // the body keeps its facing
    // The carried items turn with the body, so they keep the same facing.
    EXPECT_NEAR(yawOf(f.player->itemPivot->transform()), bodyYaw, 1e-4f);
    EXPECT_NEAR(dw::angle(body.forward(), head.forward()), headOff - 5.0f, 0.01f);  // 250°/s
    f.run(1);
    EXPECT_NEAR(dw::angle(body.forward(), head.forward()), 0, 0.01f);
    EXPECT_NEAR(yawOf(body), bodyYaw, 1e-4f);
}

TEST(Character, AHeadTurnedFiftyDegreesOrMoreReturnsFirstThenFollows) {
    ChainFixture f;
    dw::Transform& body = f.player->body->transform();
    dw::Transform& head = *f.player->headTransform;
    // Starts the head beyond the 50° limit while the body already faces the way it will walk, so
    // only the head's own turning changes the angle.
    head.setLocalRotation(dw::Quat::euler(0, 60, 0));
    stick(f, 0, 1);  // along the body's own facing
    std::vector<float> angles;
    for (int i = 0; i < 5; ++i) {
        f.frames(1);
        angles.push_back(dw::angle(body.forward(), head.forward()));
    }
    // 60 → 55 → 50 at 250°/s; still 50 (not under it) → 45; under 50 it follows the move at 1400°/s.
    EXPECT_NEAR(angles[0], 55, 0.01f);
    EXPECT_NEAR(angles[1], 50, 0.01f);
    EXPECT_NEAR(angles[2], 45, 0.01f);
    // One step at 1400°/s is 28°, so 45 falls to 17. The next step would overshoot and stops at 0.
    EXPECT_NEAR(angles[3], 17, 0.01f);
    EXPECT_NEAR(angles[4], 0, 0.01f);
    // One step behind the angle just measured: it holds the value from before this frame's turn.
    EXPECT_NEAR(f.player->headAngle, 17, 0.01f);
}

TEST(Character, ShowItemsSetsTheCountAtOnceAndDrawsWhenItResumes) {
    ChainFixture f;
    // The first two arguments are the count before and the change, and the last is the delay
    // before the stack is drawn.
    f.player->startRoutine(f.player->ShowItems(0, 4, PlayerItemType::documents, 0.25f));
    EXPECT_EQ(f.player->playerDocsAmount, 4);
    EXPECT_EQ(f.shownDocs(), 0);
    f.run(0.26);
    EXPECT_EQ(f.shownDocs(), 4);
    EXPECT_TRUE(f.player->myAnim->getBool("carry"));
    // A drop: the count is 0 at once, the stack and the flag follow on the next frame.
    f.player->startRoutine(f.player->ShowItems(4, -4, PlayerItemType::documents, 0));
    EXPECT_EQ(f.player->playerDocsAmount, 0);
    // Even with a delay of 0 the drawing waits for the next frame, so the old stack is still
    // visible here.
    EXPECT_EQ(f.shownDocs(), 4);
    f.frames(1);
    EXPECT_EQ(f.shownDocs(), 0);
    EXPECT_FALSE(f.player->myAnim->getBool("carry"));
    // A count beyond the stack is not drawn: the old picture stays.
    f.player->startRoutine(f.player->ShowItems(0, 3, PlayerItemType::documents, 0));
    f.frames(1);
    f.player->startRoutine(f.player->ShowItems(3, 100, PlayerItemType::documents, 0));
    f.frames(1);
    // The count is 3 + 100 even though the stack cannot show it, so the picture must not be used
    // to read the amount.
    EXPECT_EQ(f.player->playerDocsAmount, 103);
    EXPECT_EQ(f.shownDocs(), 3);
}

TEST(Character, OverheadLabelFormat) {
    ChainFixture f;
    struct Case {
        int amount;
        const char* text;
    };
    // From 1000 on, the amount is given in thousands to one decimal, and a zero decimal is
    // dropped: 1049 becomes 1.0 and reads "$1K", 1990 rounds to 2.0 and reads "$2K". Smaller
    // amounts, negative ones included, are written whole.
    for (Case c : {Case{950, "$950"},
                   {999, "$999"},
                   {1000, "$1K"},
                   {1049, "$1K"},
                   {1234, "$1.2K"},
                   {1990, "$2K"},
                   {12345, "$12.3K"},
                   {-5, "$-5"}}) {
        f.player->FormatAndDisplayPrice(c.amount);
        EXPECT_EQ(f.player->playerMoneyText->text, c.text) << c.amount;
    }
}

TEST(Character, OverheadLabelCountsOneFramePerPhysicsStep) {
    ChainFixture f;
    f.world->time().setFixedDeltaTime(0.02f);  // a tenth of the 0.2 s count
    std::vector<std::string> shown;
    // Cleared so that the "$0" recorded first can only have been written by the routine, which
    // draws once before its first wait.
    f.player->playerMoneyText->text.clear();
    f.player->startRoutine(f.player->LerpPlayerCoins(100, 0.2f));
    EXPECT_TRUE(f.player->canvasHolder->activeSelf());
    shown.push_back(f.player->playerMoneyText->text);
    for (int i = 0; i < 15; ++i) {
        f.frames(1, 0.05f);  // frames longer than a step: the clock still moves one step a frame
        // Only changes are recorded, so the frames after the count has ended add nothing.
        if (shown.back() != f.player->playerMoneyText->text) shown.push_back(f.player->playerMoneyText->text);
    }
    // Each frame advances 0.02 of 0.2 s, or $10. Counting by the 0.05 s frame time would give
    // steps of $25. The count ends on reaching 0.2 s, so "$90" is the last text drawn.
    EXPECT_EQ(shown, (std::vector<std::string>{"$0", "$10", "$20", "$30", "$40", "$50", "$60", "$70", "$80", "$90"}));
    // Hidden 1.5 s after its last frame.
    EXPECT_TRUE(f.player->canvasHolder->activeSelf());
    f.run(1.5, 0.05f);
    EXPECT_FALSE(f.player->canvasHolder->activeSelf());
}

TEST(Character, TheCameraRigGlidesAfterItOnTheFloor) {
    ChainFixture f;
    f.player->Root().setPosition({4, 0.5f, 3});
    f.run(2);
    dw::Vec3 rig = f.rig->myTransform->position();
    EXPECT_NEAR(rig.x, 4, 0.01f);
    EXPECT_NEAR(rig.z, 3, 0.01f);
    // The character stands at height 0.5, but the rig follows only its x and z and stays on the
    // floor.
    EXPECT_EQ(rig.y, 0);
}
