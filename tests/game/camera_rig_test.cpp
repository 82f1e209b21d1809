/*
 * Tests how the camera rig's target list changes around a visit, and how labels, the trailing
 * camera and the eased rotator settle. An object carrying a Visitor is put into a ChainFixture
 * world and asks the rig for a visit on its first frame. The test then advances the clock between
 * the two deadlines of that visit and reads the list back through framing(). Fixtures built with
 * false start at the level's first frame, so those tests first run 2.1 s when they need the rig to
 * accept visits. The label tests change one input, step a frame and compare the result with the
 * camera's own projection or rotation.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/layout_rect.hpp"
#include "support/chain_world.hpp"
#include "world/follow_camera.hpp"
#include "world/npc_ui.hpp"
#include "world/rotate_controller.hpp"
#include "world/ui_look_at_camera.hpp"

using namespace game;
using testing_support::ChainFixture;

namespace {

// An object that asks for a camera visit on its first frame, as unlockables, helpers and bonuses do.
class Visitor : public dw::Component {
    DW_COMPONENT(Visitor)
public:
    // The two times run one after the other: with 0.5 and 1.0 the object is framed 0.5 s after its
    // start and the camera is handed back at 1.5 s. An empty condition puts no extra demand on the
    // visit.
    Visitor(float firstDelay, float framingTime, std::function<bool()> condition = {})
        : firstDelay_(firstDelay), framingTime_(framingTime), condition_(std::move(condition)) {}

protected:
    // The rig is looked up here, not passed in, so a world without a CameraControl simply gets no
    // visit.
    void onStart() override {
        if (CameraControl* rig = world().findObjectOfType<CameraControl>())
            rig->Visit(&transform(), firstDelay_, framingTime_, condition_);
    }

private:
    float firstDelay_, framingTime_;
    std::function<bool()> condition_;
};

// Flattens the rig's target handles to raw pointers, so that one comparison checks length, order
// and identity together.
std::vector<dw::Transform*> framing(const ChainFixture& f) {
    std::vector<dw::Transform*> out;
    for (auto& t : f.rig->cameraTargets) out.push_back(t.get());
    return out;
}

}  // namespace

TEST(CameraVisit, InsideTheFirstTwoSecondsItDoesNotTakeTheCameraButStillHandsItBack) {
    ChainFixture f(false);  // the level's first frame has just run
    dw::Object& o = f.world->createObject("visited", nullptr);
    o.transform().setPosition({8, 0, 8});
    o.addComponent<Visitor>(1.5f, 1.0f);  // frames at 1.5 s (held), hands back at 2.5 s (allowed)
    f.run(1.6);
    EXPECT_EQ(framing(f), (std::vector<dw::Transform*>{&f.player->Root()}));  // the character, from 1 s
    // Emptied so that the character found at 2.5 s can only come from the end of the visit, not
    // from the set-up at 1 s.
    f.rig->cameraTargets.clear();
    f.run(1.0);
    EXPECT_EQ(framing(f), (std::vector<dw::Transform*>{&f.player->Root()}));  // set anew at 2.5 s
}

TEST(CameraVisit, AfterTheFirstTwoSecondsItFramesTheObjectForItsTime) {
    ChainFixture f(false);
    f.run(2.1);
    dw::Object& o = f.world->createObject("visited");
    o.transform().setPosition({8, 0, 8});
    o.addComponent<Visitor>(0.5f, 1.0f);
    f.run(0.6);
    EXPECT_EQ(framing(f), (std::vector<dw::Transform*>{&o.transform()}));
    // 1.4 s after the object was created: 0.9 s into its framing and 0.1 s short of the hand-back
    // at 1.5 s.
    f.run(0.8);
    EXPECT_NEAR(f.rig->myTransform->position().x, 8, 0.05f);  // the rig went to it
    EXPECT_NEAR(f.rig->myTransform->position().z, 8, 0.05f);
    f.run(0.2);
    EXPECT_EQ(framing(f), (std::vector<dw::Transform*>{&f.player->Root()}));
}

TEST(CameraVisit, AConditionThatFailsLeavesTheCameraButTheListIsResetAnyway) {
    ChainFixture f(false);
    f.run(2.1);
    dw::Object& o = f.world->createObject("visited");
    o.addComponent<Visitor>(0.5f, 1.0f, [] { return false; });  // say, too close to the character
    f.rig->cameraTargets.push_back(&o.transform());             // something else framed meanwhile
    f.run(0.6);
    // The character and the entry pushed above: at 0.5 s the failed condition neither replaced the
    // list nor added to it.
    EXPECT_EQ(framing(f).size(), 2u);
    f.run(1.0);
    // The hand-back at 1.5 s puts the character in place of the whole list, so the pushed entry
    // goes too.
    EXPECT_EQ(framing(f), (std::vector<dw::Transform*>{&f.player->Root()}));
}

TEST(CameraVisit, AVisitedObjectDestroyedDuringItsVisitLeavesTheRigStillUntilTheListIsHandedBack) {
    ChainFixture f(false);
    f.run(2.1);
    dw::Object& o = f.world->createObject("visited");
    o.transform().setPosition({8, 0, 8});
    o.addComponent<Visitor>(0.1f, 2.0f);
    f.run(0.5);
    EXPECT_EQ(framing(f), (std::vector<dw::Transform*>{&o.transform()}));
    f.world->destroy(o);
    // One frame lets the destruction take effect before the resting position is sampled.
    f.frames(1);
    dw::Vec3 at = f.rig->myTransform->position();
    f.run(1.0);
    // Compared exactly, since a rig still gliding toward any target would drift by at least a
    // little.
    EXPECT_EQ(f.rig->myTransform->position(), at);
    // About 2.2 s after creation, past the end at 0.1 + 2.0 s. The hand-back comes even though the
    // object that asked for it is gone.
    f.run(0.7);
    EXPECT_EQ(framing(f), (std::vector<dw::Transform*>{&f.player->Root()}));
}

TEST(Labels, AScreenLabelFollowsItsTargetAndStaysWithoutOne) {
    ChainFixture f;
    dw::Object& canvas = f.world->createObject("canvas");
    canvas.addComponent<dw::Canvas>();
    dw::Object& label = f.world->createObject("label", &canvas.transform());
    auto& rect = label.addComponent<dw::LayoutRect>();
    auto& ui = label.addComponent<NPC_UI>();
    ui.myTransform = &label.transform();
    ui.offset = {0, 1, 0};
    // The first frame runs before the position is set, so the check below covers ordinary updates
    // and not just the start.
    f.frames(1);
    rect.anchoredPosition = {12, 34};
    f.frames(2);
    EXPECT_EQ(rect.anchoredPosition, (dw::Vec2{12, 34}));  // no target: stays
    dw::Object& thing = f.world->createObject("thing");
    thing.transform().setPosition({2, 0, 1});
    ui.target = &thing.transform();
    f.frames(1);
    // The target at (2, 0, 1) plus the offset (0, 1, 0) gives the world point that is projected.
    dw::Vec3 expected = f.camera->worldToScreenPoint({2, 1, 1});
    EXPECT_NEAR(rect.anchoredPosition.x, expected.x, 1e-3f);
    EXPECT_NEAR(rect.anchoredPosition.y, expected.y, 1e-3f);
}

TEST(Labels, AWorldLabelLiesParallelToTheScreenWhateverMoves) {
    ChainFixture f;
    dw::Object& holder = f.world->createObject("holder");
    holder.transform().setPosition({3, 2, 4});
    dw::Object& label = f.world->createObject("label", &holder.transform());  // at the holder: turns with it in place
    label.addComponent<UILookAtCamera>();
    auto facesTheCamera = [&] {
        // Matching the camera's forward axis, not the direction from label to camera, is what
        // makes the label parallel to the screen. The up axis is checked as well because forward
        // alone would allow a roll.
        EXPECT_NEAR(dw::angle(label.transform().forward(), f.camera->rotation() * dw::Vec3::forward()), 0, 0.01f);
        EXPECT_NEAR(dw::angle(label.transform().up(), f.camera->rotation() * dw::Vec3::up()), 0, 0.01f);
    };
    f.frames(1);
    facesTheCamera();
    // A label that faced the camera once must not keep a stale turn when any input of it changes.
    struct Move {
        const char* what;
        std::function<void()> apply;
    };
    // The moves build on each other without a reset, so each one starts from a label that has just
    // been turned correctly.
    const Move moves[] = {
        {"nothing", [] {}},
        {"the camera turns",
         [&] {
             f.camera->transform().rotate({0, 40, 0});
         }},
        {"its holder turns",
         [&] {
             holder.transform().rotate({0, 0, 25});
         }},
        {"other code turns the label", [&] { label.transform().setRotation(dw::Quat::euler(10, 20, 30)); }},
        {"the label moves",
         [&] {
             label.transform().setPosition({-2, 1, 7});
         }},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        m.apply();
        f.frames(1);
        facesTheCamera();
    }
}

TEST(Labels, TheFollowCameraTrailsAndTheRotatorEases) {
    ChainFixture f;
    dw::Object& target = f.world->createObject("target");
    target.transform().setPosition({0, 0, 10});
    dw::Object& cam = f.world->createObject("follow");
    cam.addComponent<FollowCamera>().target = &target.transform();
    dw::Object& turner = f.world->createObject("turner");
    auto& r = turner.addComponent<RotateController>();
    r.canRotate = true;
    r.targetYRotation = 90;
    r.targetXRotation = 30;
    r.speed = 10;
    f.run(3);
    // Three seconds are enough to settle 2 above and 5 behind the target at z = 10, hence (0, 2,
    // 5), looking down the line (0, -2, 5) back to it.
    EXPECT_NEAR(distance(cam.transform().position(), dw::Vec3{0, 2, 5}), 0, 0.01f);
    EXPECT_NEAR(dw::angle(cam.transform().forward(), (dw::Vec3{0, -2, 5}).normalized()), 0, 0.1f);
    EXPECT_NEAR(dw::angle(turner.transform().rotation(), dw::Quat::euler(30, 90, 0)), 0, 0.01f);
}
