/*
 * Checks the physics step of a small world: trigger reports, the motion of bodies, pushing bodies
 * out of solids, and ray casts. The step tests place objects, advance the world with frames(), and
 * compare a text log, positions or velocities with expected values. One frame carries one step of
 * 0.02 s, so frame counts are also times: 50 frames are one second. Probes on the volumes write to
 * one log shared through the fixture, so the order of its entries is the order in which reports
 * arrived. Small components drive the bodies from the per-step hook, ahead of the push out of
 * solids. The crowd tests compare what the service holds after a step with a direct test of the
 * pairs.
 */
#include "platform/physics/physics.hpp"

#include "platform/physics/collision.hpp"
#include "platform/render/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "support/recorder.hpp"

using namespace dw;
using testing_support::Log;
using testing_support::WorldFixture;

namespace {

// Notes every trigger report its object receives, with the other collider's object name.
class TriggerProbe : public Component {
    DW_COMPONENT(TriggerProbe)
public:
    // The label is separate from the object's name, so several probes on one object can be told
    // apart in the log.
    TriggerProbe(Log* log, std::string label) : log_(log), label_(std::move(label)) {}
    // Runs after each note (to hide or destroy things from inside a report).
    std::function<void(Collider&)> then;

protected:
    void onTriggerEnter(Collider& other) override { note("enter", other); }
    void onTriggerExit(Collider& other) override { note("exit", other); }

private:
    // Builds entries such as "desk:enter:player". The name is read from the other collider's
    // object during the report, so that object must still be readable when an exit is told, even
    // if it is being destroyed.
    void note(const char* what, Collider& other) {
        log_->push_back(label_ + ":" + what + ":" + other.object().name());
        // Runs after the entry is written, so a callback that destroys or disables the volume
        // cannot lose the report that caused it.
        if (then) then(other);
    }
    // Borrowed, not owned: in these tests it points at the fixture's log.
    Log* log_;
    std::string label_;
};

// Translates its root every physics step, the way the character walks.
class Walker : public Component {
    DW_COMPONENT(Walker)
public:
    // Units per second, in world axes. At 3 the object moves 0.06 a step.
    Vec3 velocity;

protected:
    // Moves the transform directly and leaves the Rigidbody's velocity alone, so a wall can stop
    // this object only by pushing it back out after the move.
    void onFixedUpdate() override { transform().translate(velocity * world().time().deltaTime(), Space::world); }
};

// Applies a continuous force every physics step, the way a flying item is steered.
class Pusher : public Component {
    DW_COMPONENT(Pusher)
public:
    Vec3 force;

protected:
    // The force is given again in each step because a force lasts one step. The object must have a
    // Rigidbody, as the pointer is used unchecked.
    void onFixedUpdate() override { getComponent<Rigidbody>()->addForce(force); }
};

// Runs a call in one named phase of one frame.
class PhaseCall : public Component {
    DW_COMPONENT(PhaseCall)
public:
    // Each slot holds one pending call for its phase; an empty slot does nothing.
    std::function<void()> fixed, late;

protected:
    void onFixedUpdate() override {
        // The slot is emptied before the call runs, so the call happens once and may itself fill
        // the slot again. The function lives in a temporary meanwhile, apart from the component.
        if (fixed) std::exchange(fixed, nullptr)();
    }
    void onLateUpdate() override {
        if (late) std::exchange(late, nullptr)();
    }
};

// A fresh world with a shared log and makers for the three kinds of object the tests need: volumes
// that report, bodies that are free to move, and solids without a body. What a maker returns can
// still be changed before the first step.
struct PhysicsFixture : WorldFixture {
    Log log;
    // Bound after the base has been built, so the world already exists here.
    World& w = *world;

    // A trigger box with a probe labelled like its object, and no Rigidbody. Size is the full
    // extent: the default of 2 reaches 1 to each side of the position.
    Object& volume(const std::string& name, Vec3 pos, Vec3 size = {2, 2, 2}) {
        Object& o = w.createObject(name);
        o.transform().setPosition(pos);
        auto& box = o.addComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = true;
        o.addComponent<TriggerProbe>(&log, name);
        return o;
    }
    // A free body without gravity: a sphere that only moves when told to.
    Object& body(const std::string& name, Vec3 pos, float radius = 0.25f) {
        Object& o = w.createObject(name);
        o.transform().setPosition(pos);
        o.addComponent<Rigidbody>().useGravity = false;
        o.addComponent<SphereCollider>().radius = radius;
        return o;
    }
    // A solid box without a Rigidbody, so a body that runs into it takes the whole push.
    Object& wall(const std::string& name, Vec3 pos, Vec3 size) {
        Object& o = w.createObject(name);
        o.transform().setPosition(pos);
        o.addComponent<BoxCollider>().size = size;
        return o;
    }
};

}  // namespace

// --- trigger reports ---

TEST(Triggers, ABodyPassingThroughAVolumeEntersOnceAndExitsOnce) {
    PhysicsFixture f;
    f.volume("desk", {0, 0, 0});
    Object& b = f.body("player", {-3, 0, 0});
    // At 0.1 a step the body overlaps the desk from x = -1.25 to 1.25 (half the box plus the
    // radius), which is about 25 steps. Two log entries show that the steps between are silent.
    b.getComponent<Rigidbody>()->velocity = {5, 0, 0};
    f.frames(100);  // two seconds: from x = -3 to x = 7
    EXPECT_EQ(f.log, (Log{"desk:enter:player", "desk:exit:player"}));
}

TEST(Triggers, ReEnablingAVolumeReportsTheBodyInsideAsEnteringAtTheNextStep) {
    PhysicsFixture f;
    Object& v = f.volume("coins", {0, 0, 0});
    f.body("player", {0, 0, 0});
    f.frames(1);
    ASSERT_EQ(f.log, (Log{"coins:enter:player"}));
    auto* box = v.getComponent<BoxCollider>();
    box->setEnabled(false);
    EXPECT_EQ(f.log.back(), "coins:exit:player") << "disabling reports the exit at once";
    // Enabled again before a step has run. The exit has already been told, so the pair counts as
    // new at the next step and the enter is repeated rather than cancelled out.
    box->setEnabled(true);
    EXPECT_EQ(f.log.size(), 2u) << "the enter waits for the next step";
    f.frames(1);
    EXPECT_EQ(f.log, (Log{"coins:enter:player", "coins:exit:player", "coins:enter:player"}));
    f.frames(5);
    EXPECT_EQ(f.log.size(), 3u) << "a body standing still is not reported again";
}

TEST(Triggers, ShowingAVolumeReportsTheBodyInsideAsEntering) {
    PhysicsFixture f;
    Object& v = f.volume("pile", {0, 0, 0});
    f.body("helper", {0.5f, 0, 0});
    f.frames(1);
    v.setActive(false);
    EXPECT_EQ(f.log, (Log{"pile:enter:helper"})) << "a hidden object is told nothing";
    f.frames(3);
    v.setActive(true);
    f.frames(1);
    // Two enters in a row: the exit fell while the volume's own object was hidden, so its probe
    // did not hear it. Code that pairs enters with exits must allow for this on the hidden side.
    EXPECT_EQ(f.log, (Log{"pile:enter:helper", "pile:enter:helper"}));
}

// Takes the body away in five ways and expects the same two entries. The exit must come once,
// whether the collider is switched off, removed alone or goes with its object, and at whatever
// point of the frame that happens.
TEST(Triggers, TheOtherSideLeavingReportsExitExactlyOnceWhileItIsStillReadable) {
    enum class How { hide, disableCollider, destroyBetweenFrames, destroyAfterTheLastStep, destroyComponent };
    for (How how : {How::hide, How::disableCollider, How::destroyBetweenFrames, How::destroyAfterTheLastStep,
                    How::destroyComponent}) {
        SCOPED_TRACE(static_cast<int>(how));
        PhysicsFixture f;
        Object& v = f.volume("desk", {0, 0, 0});
        Object& b = f.body("player", {0, 0, 0});
        // Turns false once the object is gone, which tells the destroyed cases from those where
        // the object outlives its collider.
        Ref<Object> ref(b);
        f.frames(1);
        switch (how) {
            case How::hide: b.setActive(false); break;
            case How::disableCollider: b.getComponent<SphereCollider>()->setEnabled(false); break;
            case How::destroyBetweenFrames: f.w.destroy(b); break;
            // The call waits for the late phase of the next frame, after that frame's step has
            // run, so no later step of the same frame can notice the loss.
            case How::destroyAfterTheLastStep: v.addComponent<PhaseCall>().late = [&] { f.w.destroy(b); }; break;
            // Destroys the collider alone. The object stays, so the handle stays valid and the
            // check below can still ask about it.
            case How::destroyComponent: f.w.destroy(*b.getComponent<SphereCollider>()); break;
        }
        f.frames(3);
        EXPECT_EQ(f.log, (Log{"desk:enter:player", "desk:exit:player"}));
        bool destroyed = how == How::destroyBetweenFrames || how == How::destroyAfterTheLastStep;
        EXPECT_EQ(!ref, destroyed) << "a destroyed body is gone by now";
        // For a body that still exists, the log is not enough: the service must also have dropped
        // it from what the volume holds.
        if (ref) {
            EXPECT_FALSE(f.w.service<Physics>().isInside(*v.getComponent<BoxCollider>(), *ref));
        }
    }
}

TEST(Triggers, ADestroyedVolumeIsToldNothingAndAVolumeItTouchedSeesItLeave) {
    PhysicsFixture f;
    Object& a = f.volume("item", {0, 0, 0});
    // The hand reaches from -0.5 to 1.5, so it overlaps both the item and the player. After the
    // item goes it still holds the player, hence a single exit and none for the player.
    f.volume("hand", {0.5f, 0, 0});
    f.body("player", {0, 0, 0});
    f.frames(1);
    // Drops the enters, so the check below covers just what the destruction causes.
    f.log.clear();
    f.w.destroy(a);
    f.frames(2);
    EXPECT_EQ(f.log, (Log{"hand:exit:item"}));
}

TEST(Triggers, ReportsComeInVolumeCreationOrderThenOtherColliderCreationOrderAndVolumesTellEachOther) {
    PhysicsFixture f;
    f.volume("v1", {0, 0, 0});
    f.volume("v2", {0, 0, 0});
    // Created before amy although the name sorts after it, so an order by name would fail the
    // check. The positions below, 10 and -10, likewise rule out an order by x.
    Object& zed = f.body("zed", {0, 0, 0});
    Object& amy = f.body("amy", {0, 0, 0});
    f.frames(1);
    EXPECT_EQ(f.log,
              (Log{"v1:enter:v2", "v1:enter:zed", "v1:enter:amy", "v2:enter:v1", "v2:enter:zed", "v2:enter:amy"}));
    f.log.clear();
    zed.transform().setPosition({10, 0, 0});
    amy.transform().setPosition({-10, 0, 0});
    f.frames(1);
    EXPECT_EQ(f.log, (Log{"v1:exit:zed", "v1:exit:amy", "v2:exit:zed", "v2:exit:amy"}));
}

TEST(Triggers, AnObjectWithTwoCollidersLeavesOnlyWhenItsLastColliderIsOut) {
    PhysicsFixture f;
    f.volume("desk", {0, 0, 0});
    Object& b = f.body("player", {0, 0, 0});
    // Both colliders lie within the desk, and reports are per object, not per collider: one enter
    // is expected for the two.
    auto& second = b.addComponent<SphereCollider>();
    second.center = {0.5f, 0, 0};
    f.frames(1);
    EXPECT_EQ(f.log, (Log{"desk:enter:player"}));
    b.getComponent<SphereCollider>()->setEnabled(false);
    f.frames(1);
    EXPECT_EQ(f.log.size(), 1u) << "its other collider is still inside";
    // No step runs before the check: the exit is told as soon as the last collider is switched
    // off.
    second.setEnabled(false);
    EXPECT_EQ(f.log, (Log{"desk:enter:player", "desk:exit:player"}));
}

TEST(Triggers, AVolumeThatDestroysItselfOnEnterHearsNothingMore) {
    PhysicsFixture f;
    Object& coin = f.volume("coin", {0, 0, 0});
    // Destroys the volume while the step is still handing out its reports. The enter of b, due in
    // the same step, must be dropped, and so must the exits of both.
    coin.getComponent<TriggerProbe>()->then = [&](Collider&) { f.w.destroy(coin); };
    f.body("a", {0, 0, 0});
    f.body("b", {0, 0, 0});
    f.frames(3);
    EXPECT_EQ(f.log, (Log{"coin:enter:a"}));
    EXPECT_EQ(f.w.findObject("coin"), nullptr);
}

TEST(Triggers, DisablingTheVolumeFromItsOwnEnterReportIsBalanced) {
    PhysicsFixture f;
    Object& v = f.volume("spot", {0, 0, 0});
    v.getComponent<TriggerProbe>()->then = [&](Collider&) { v.getComponent<BoxCollider>()->setEnabled(false); };
    f.body("a", {0, 0, 0});
    f.body("b", {0, 0, 0});
    f.frames(1);
    // The first enter disables the volume: a leaves at once; b's enter was never told, so neither is its exit.
    EXPECT_EQ(f.log, (Log{"spot:enter:a", "spot:exit:a"}));
}

TEST(Triggers, OnlyEnabledComponentsOfTheVolumesObjectAreTold) {
    PhysicsFixture f;
    Object& v = f.volume("desk", {0, 0, 0});
    // Three probes now share the object. The log must skip the disabled one and list the other two
    // in the order they were added.
    v.addComponent<TriggerProbe>(&f.log, "off").setEnabled(false);
    v.addComponent<TriggerProbe>(&f.log, "on");
    f.body("player", {0, 0, 0});
    f.frames(1);
    EXPECT_EQ(f.log, (Log{"desk:enter:player", "on:enter:player"}));
}

TEST(Triggers, PartsOfOneBodyDoNotEnterEachOther) {
    PhysicsFixture f;
    Object& b = f.body("player", {0, 0, 0});
    // The hand has no Rigidbody of its own, so its collider belongs to the player's body. The two
    // spheres overlap at the origin, yet nothing may be reported.
    Object& hand = f.w.createObject("hand", &b.transform());
    auto& hv = hand.addComponent<SphereCollider>();
    hv.isTrigger = true;
    hand.addComponent<TriggerProbe>(&f.log, "hand");
    f.frames(2);
    EXPECT_TRUE(f.log.empty());
}

TEST(Triggers, ACrowdOfSmallVolumesPairsExactlyAsEveryPairTestedOnItsOwnWould) {
    // Many small moving volumes crowded round cell borders, a large one over them and a wall through them: what the
    // volumes hold after a step must be what testing every pair directly says.
    PhysicsFixture f;
    Random& r = f.w.random();
    std::vector<Collider*> all;
    for (int i = 0; i < 150; ++i) {
        Object& o = f.w.createObject("item" + std::to_string(i));
        o.transform().setPosition({r.range(-1.5f, 1.5f), r.range(0.0f, 0.6f), r.range(-1.5f, 1.5f)});
        o.addComponent<Rigidbody>().useGravity = false;
        auto& s = o.addComponent<SphereCollider>();
        s.isTrigger = true;
        s.radius = r.range(0.05f, 0.25f);
        all.push_back(&s);
    }
    // Covers x and z from -0.6 to 1.6, so it spans much of the crowd, where the small volumes are
    // at most 0.25 in radius.
    all.push_back(f.volume("big", {0.5f, 0, 0}, {2.2f, 1, 2.2f}).getComponent<Collider>());
    all.push_back(f.wall("wall", {0, 0.3f, 0}, {0.1f, 1, 3}).getComponent<Collider>());
    f.frames(1);
    int inside = 0;
    for (Collider* v : all) {
        // Only triggers hold others. The wall is therefore checked as something held, but not as a
        // holder.
        if (!v->isTrigger) continue;
        for (Collider* o : all) {
            if (o == v) continue;
            // The direct geometric test serves as the reference, with no search structure
            // involved.
            bool expected = Physics::overlaps(*v, *o);
            inside += expected ? 1 : 0;
            // The service answers for an object, the reference for a collider. The two can be
            // compared because each object here has a single collider.
            ASSERT_EQ(f.w.service<Physics>().isInside(*v, o->object()), expected)
                << v->object().name() << " holding " << o->object().name();
        }
    }
    // Counts ordered pairs: two volumes that overlap add two, a volume over the wall adds one. The
    // lower bound keeps the test from passing on a scene where little touches.
    EXPECT_GT(inside, 300) << "the crowd is dense enough to show a fault";
}

// Repeats the comparison with groups: a pair of one group must not be held even where it overlaps,
// while other overlaps must be held as usual.
TEST(Triggers, CollidersOfOneGroupIgnoreEachOtherAndMeetEverythingElse) {
    // Flying items share a group; whether the bodies hold one group or several, and whether solids are among them,
    // changes how the broad phase finds them, never what the volumes hold.
    struct Case {
        const char* name;
        int groups;       // items take groups 1..groups, or none every third one
        bool solidItems;  // every fourth item is a solid body
    };
    for (Case c : {Case{"one group of volumes", 1, false}, Case{"several groups", 3, false},
                   Case{"one group with solids", 1, true}}) {
        PhysicsFixture f;
        Random& r = f.w.random();
        std::vector<Collider*> all;
        for (int i = 0; i < 120; ++i) {
            Object& o = f.w.createObject("item" + std::to_string(i));
            o.transform().setPosition({r.range(-1.5f, 1.5f), r.range(0.0f, 0.6f), r.range(-1.5f, 1.5f)});
            o.addComponent<Rigidbody>().useGravity = false;
            auto& s = o.addComponent<SphereCollider>();
            // With solids wanted, items 0, 4, 8 and so on are solid. Solids push each other during
            // the step, so the comparison below uses positions as they stand after it.
            s.isTrigger = !(c.solidItems && i % 4 == 0);
            s.radius = r.range(0.05f, 0.25f);
            // Group 0 means no group. With one group, item 4 gets 1 + 4 % 1 = 1; with three, item
            // 4 gets 2 and item 5 gets 3. Items 0, 3, 6 and so on stay without a group in each
            // case.
            s.collisionGroup = i % 3 == 0 ? 0 : 1 + i % c.groups;
            all.push_back(&s);
        }
        all.push_back(f.volume("big", {0.5f, 0, 0}, {2.2f, 1, 2.2f}).getComponent<Collider>());
        all.push_back(f.wall("wall", {0, 0.3f, 0}, {0.1f, 1, 3}).getComponent<Collider>());
        // A solid body without a group, large enough to reach many items, so grouped volumes also
        // have something outside their group to hold.
        all.push_back(f.body("walker", {-0.5f, 0.3f, 0}, 0.6f).getComponent<Collider>());
        f.frames(1);
        int inside = 0, apart = 0;
        for (Collider* v : all) {
            if (!v->isTrigger) continue;
            for (Collider* o : all) {
                if (o == v) continue;
                // Two colliders with group 0 are not of one group, so the zero must be ruled out
                // before the numbers are compared.
                bool grouped = v->collisionGroup != 0 && v->collisionGroup == o->collisionGroup;
                // Tests geometry alone and ignores groups, which is why the groups have to be
                // applied separately here.
                bool meet = Physics::overlaps(*v, *o);
                inside += meet && !grouped ? 1 : 0;
                // Overlaps that must not be held. Without enough of them the test would pass even
                // if groups were ignored.
                apart += meet && grouped ? 1 : 0;
                ASSERT_EQ(f.w.service<Physics>().isInside(*v, o->object()), meet && !grouped)
                    << c.name << ": " << v->object().name() << " holding " << o->object().name();
            }
        }
        EXPECT_GT(inside, 100) << c.name;
        EXPECT_GT(apart, 30) << c.name << ": the group has overlaps to ignore";
    }
}

TEST(Triggers, WhatTheVolumesHoldStaysExactStepAfterStepWhileEverythingMoves) {
    // The step keeps its list of colliders between steps, skips re-reading still walls and volumes, and finds a
    // group of volumes from the others' side: after every step of a busy scene, what each volume holds must be
    // what testing every pair directly says, whether the items form one group of volumes or several groups.
    for (int groups : {1, 2}) {
        SCOPED_TRACE(groups == 1 ? "one group of volumes" : "two groups");
        PhysicsFixture f;
        Random& r = f.w.random();
        std::vector<Rigidbody*> items;
        // Adds one flying volume at a random place. Used at the start and again whenever an item
        // is replaced during the run.
        auto spawn = [&](int i) {
            Object& o = f.w.createObject("item" + std::to_string(i));
            o.transform().setPosition({r.range(-4.0f, 4.0f), r.range(0.0f, 1.0f), r.range(-4.0f, 4.0f)});
            auto& rb = o.addComponent<Rigidbody>();
            rb.useGravity = false;
            rb.velocity = {r.range(-6.0f, 6.0f), 0, r.range(-6.0f, 6.0f)};
            auto& s = o.addComponent<SphereCollider>();
            s.isTrigger = true;
            s.radius = i == 0 ? 3.0f : r.range(0.05f, 0.3f);  // the first reaches past a cell of its grid
            s.collisionGroup = 1 + i % groups;
            items.push_back(&rb);
        };
        for (int i = 0; i < 120; ++i) spawn(i);
        // Six still volumes from x = -3 to 3, each 1 wide with gaps of 0.2, so items keep crossing
        // from one to the next.
        for (int i = 0; i < 6; ++i) f.volume("station" + std::to_string(i), {-3.0f + 1.2f * i, 0.5f, 0}, {1, 1, 1});
        Object& turning = f.volume("turning", {0, 0.5f, 2}, {3, 1, 0.5f});
        Object& growing = f.volume("growing", {0, 0.5f, -2.5f}, {1, 1, 1});
        Object& carrier = f.w.createObject("carrier");  // a wall under a moving parent
        // The wall's own local placement is not touched after this. It moves through its parent
        // alone, so a check of its local values would wrongly take it for still.
        f.w.createObject("wall", &carrier.transform()).addComponent<BoxCollider>().size = {0.2f, 1, 6};
        Object& walker = f.body("walker", {-2, 0.5f, -2}, 0.4f);
        walker.addComponent<Walker>().velocity = {2, 0, 1};

        int inside = 0;
        for (int frame = 0; frame < 40; ++frame) {
            // These three changes cover rotation, scale and a parent's move, and reach colliders
            // without a Rigidbody. The scale climbs from 1 to 1.9 and falls back to 1 every ten
            // frames, so the volume must both gain and lose items.
            turning.transform().setEulerAngles({0, 9.0f * frame, 0});
            growing.transform().setLocalScale(Vec3::one() * (1 + 0.1f * (frame % 10)));
            carrier.transform().setPosition({-4.0f + 0.25f * frame, 0, 0});
            // True in frames 3, 10, 17, 24, 31 and 38.
            if (frame % 7 == 3) {  // items come and go, as flying items do
                // The oldest item goes first, so the one of radius 3 leaves at frame 3. Its
                // pointer is taken off the list at once, before a later frame could use it.
                f.w.destroy(items.front()->object());
                items.erase(items.begin());
                spawn(1000 + frame);
            }
            // An item past 4.5 is turned round. It moves at most 0.12 a step, so the next step
            // takes it back inside before its sign could be flipped again.
            for (Rigidbody* rb : items)  // kept within the scene
                if (std::fabs(rb->transform().position().x) > 4.5f) rb->velocity.x = -rb->velocity.x;
            f.frames(1);
            // Read anew each frame, since items have come and gone; a list kept from the start
            // would hold destroyed colliders.
            std::vector<Collider*> all(f.w.service<Physics>().colliders());
            for (Collider* v : all) {
                if (!v->isTrigger) continue;
                for (Collider* o : all) {
                    if (o == v || &o->object() == &v->object()) continue;
                    bool grouped = v->collisionGroup != 0 && v->collisionGroup == o->collisionGroup;
                    bool expected = Physics::overlaps(*v, *o) && !grouped;
                    inside += expected ? 1 : 0;
                    ASSERT_EQ(f.w.service<Physics>().isInside(*v, o->object()), expected)
                        << "frame " << frame << ": " << v->object().name() << " holding " << o->object().name();
                }
            }
        }
        // Added up over the 40 frames, so a busy run matters here rather than a single crowded
        // step.
        EXPECT_GT(inside, 2000) << "the scene is busy enough to show a fault";
    }
}

TEST(Triggers, CollidersWithoutABodyAreFoundWhereTheyAreNowAfterAMoveOrResize) {
    PhysicsFixture f;
    Object& item = f.body("item", {0, 0, 0});
    Object& v = f.volume("volume", {10, 0, 0});
    f.frames(2);
    EXPECT_TRUE(f.log.empty());
    // Neither object has moved by velocity: the volume is placed over the resting item from
    // outside, and the next step must notice.
    v.transform().setPosition({0.5f, 0, 0});
    f.frames(1);
    EXPECT_EQ(f.log, (Log{"volume:enter:item"})) << "moved over the item";
    // Only the collider's size changes, not the transform. The box now starts at x = 0.45, while
    // the item at the origin reaches 0.25.
    v.getComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
    f.frames(1);
    EXPECT_EQ(f.log, (Log{"volume:enter:item", "volume:exit:item"})) << "shrunk off it";

    // Among colliders without a body too: a volume moved over a wall holds it, moved off, no longer.
    Object& wall = f.wall("wall", {0, 1, 30}, {0.4f, 2, 8});
    f.log.clear();
    v.getComponent<BoxCollider>()->size = {2, 2, 2};
    // The wall runs from z = 26 to 34, so the volume is now over it. Neither has a Rigidbody, so
    // the pair must be looked for again because one of them moved.
    v.transform().setPosition({0, 1, 29});
    f.frames(1);
    EXPECT_EQ(f.log, (Log{"volume:enter:wall"}));
    v.transform().setPosition({10, 0, 0});
    f.frames(1);
    EXPECT_EQ(f.log, (Log{"volume:enter:wall", "volume:exit:wall"}));

    // A wall moved across a body's way blocks it.
    item.addComponent<Walker>().velocity = {3, 0, 0};
    f.frames(5);
    // The wall's near face is at x = 1.8. The item's radius of 0.25 puts its resting place at
    // 1.55.
    wall.transform().setPosition({2, 0, 0});
    f.frames(100);
    EXPECT_NEAR(item.transform().position().x, 1.55f, 0.01f);
}

// Between two steps an item disappears and a still collider may change. The log must show exactly
// the change of the still ones, and the volume's contents must match a direct test.
TEST(Triggers, StillCollidersStayExactWhileFlyingItemsComeAndGo) {
    // An item's collider leaving or rejoining keeps the still colliders' remembered shapes and pairs; each case
    // changes the still ones in the same frame as an item goes, so a stale memory would miss it.
    struct Case {
        const char* name;
        std::function<void(PhysicsFixture&, Object& volume, Object& wall)> change;
        Log expected;
    };
    const std::vector<Case> cases = {
        {"nothing still changes", [](PhysicsFixture&, Object&, Object&) {}, {}},
        {"the volume moves off the wall",
         [](PhysicsFixture&, Object& v, Object&) {
             v.transform().setPosition({0, 0, 10});
         },
         {"volume:exit:wall"}},
        {"the wall is replaced in place",
         [](PhysicsFixture& f, Object&, Object& wall) {
             // The new wall has the same place and size, so a comparison by shape would see no
             // change. The log must still tell one leaving and the other entering.
             f.w.destroy(wall);
             f.wall("wall2", {0, 0, 0}, {0.4f, 2, 2});
         },
         {"volume:exit:wall", "volume:enter:wall2"}},
        {"the wall is disabled and enabled again",
         [](PhysicsFixture&, Object&, Object& wall) {
             // Off and on again with no step between leaves the shape unchanged, yet the exit and
             // the new enter are both due.
             wall.getComponent<BoxCollider>()->setEnabled(false);
             wall.getComponent<BoxCollider>()->setEnabled(true);
         },
         {"volume:exit:wall", "volume:enter:wall"}},
        {"the wall becomes part of a body",
         [](PhysicsFixture&, Object&, Object& wall) { wall.addComponent<Rigidbody>().isKinematic = true; },
         {}},  // still inside: nothing to tell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        Object& v = f.volume("volume", {0, 0, 0});
        Object& wall = f.wall("wall", {0, 0, 0}, {0.4f, 2, 2});
        f.wall("far", {20, 0, 0}, {1, 1, 1});
        // A pointer, because it is set to the next item below. Both items stay 5 away from the
        // volume, so they add nothing to the log.
        Object* item = &f.body("item", {5, 0, 0});
        item->getComponent<SphereCollider>()->isTrigger = true;
        // Lets the still colliders pass through more than one step before they are changed, so
        // there is something remembered to go stale.
        f.frames(2);
        ASSERT_EQ(f.log, (Log{"volume:enter:wall"}));
        f.log.clear();
        f.w.destroy(*item);  // an item lands: its collider goes at the end of the frame
        f.frames(1);
        c.change(f, v, wall);
        item = &f.body("item2", {-5, 0, 0});  // and the next one is thrown
        // The extra steps show that the reports are not repeated.
        f.frames(3);
        EXPECT_EQ(f.log, c.expected);
        const Collider& box = *v.getComponent<BoxCollider>();
        for (Collider* o : f.w.service<Physics>().colliders()) {
            if (o == &box) continue;
            // An exact log could still hide a wrong set, for instance a far collider held without
            // a report, so the contents are checked as well.
            EXPECT_EQ(f.w.service<Physics>().isInside(box, o->object()), Physics::overlaps(box, *o))
                << o->object().name();
        }
    }
}

TEST(Triggers, AVolumeUnderParentsFollowsEveryChangeAboveIt) {
    // A still volume under a station under a room is not read again while nothing above it changes: each case
    // changes one link of the chain (or the collider itself) and must move the volume off the item.
    struct Case {
        const char* name;
        std::function<void(PhysicsFixture&, Object& room, Object& station, Object& volume)> change;
    };
    const std::vector<Case> cases = {
        {"the room moves",
         [](PhysicsFixture&, Object& room, Object&, Object&) {
             room.transform().setPosition({0, 0, 9});
         }},
        {"the room turns",
         [](PhysicsFixture&, Object& room, Object&, Object&) {
             // The station hangs 2 from the room's centre, so a quarter turn swings it from x = 2
             // to x = 4 and 2 off along z. The volume's nearest side is then at x = 3, clear of
             // the item.
             room.transform().setEulerAngles({0, 90, 0});
         }},
        {"the room shrinks",
         [](PhysicsFixture&, Object& room, Object&, Object&) { room.transform().setLocalScale(Vec3::one() * 0.1f); }},
        {"the station is moved to another room",
         [](PhysicsFixture& f, Object&, Object& station, Object&) {
             Object& other = f.w.createObject("other");
             other.transform().setPosition({-9, 0, 0});
             // With false the station keeps its local offset, so the volume lands at -9 - 2 = -11.
             // If it kept its world position, it would stay over the item and no exit would come.
             station.transform().setParent(&other.transform(), false);
         }},
        {"the station steps aside",
         [](PhysicsFixture&, Object&, Object& station, Object&) {
             station.transform().translate({0, 0, 6});
         }},
        {"the volume's own object moves",
         [](PhysicsFixture&, Object&, Object&, Object& v) {
             v.transform().setLocalPosition({0, 0, -7});
         }},
        {"the collider's centre moves",
         [](PhysicsFixture&, Object&, Object&, Object& v) {
             // No transform changes in this case, only the collider: the box moves up to y from 4
             // to 6.
             v.getComponent<BoxCollider>()->center = {0, 5, 0};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        Object& room = f.w.createObject("room");
        room.transform().setPosition({4, 0, 0});
        Object& station = f.w.createObject("station", &room.transform());
        // The room at 4 and the offset of -2 put the volume at x = 2, right over the item.
        station.transform().setLocalPosition({-2, 0, 0});
        Object& v = f.w.createObject("volume", &station.transform());
        auto& box = v.addComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {2, 2, 2};
        v.addComponent<TriggerProbe>(&f.log, "volume");
        f.body("item", {2, 0, 0});
        f.frames(3);
        ASSERT_EQ(f.log, (Log{"volume:enter:item"}));
        c.change(f, room, station, v);
        f.frames(2);
        EXPECT_EQ(f.log, (Log{"volume:enter:item", "volume:exit:item"}));
    }
}

TEST(Triggers, ABodyPushedOutOfAWallIsReportedWhereThePushLeftIt) {
    // The body's volume child would be inside the probe volume where the walk took it, but the wall pushes the body
    // back out of it within the same step: no enter.
    PhysicsFixture f;
    f.wall("wall", {2, 1, 0}, {0.4f, 2, 8});             // x from 1.8 to 2.2
    f.volume("inWall", {1.975f, 1, 0}, {0.25f, 2, 8});   // x from 1.85 to 2.1
    Object& player = f.body("player", {0, 1, 0}, 0.5f);  // stops at 1.3, reaching 1.8
    Object& hand = f.w.createObject("hand", &player.transform());
    auto& s = hand.addComponent<SphereCollider>();
    s.isTrigger = true;
    s.radius = 0.1f;
    // From its resting place at 1.3 the walk takes the body to 1.9, where the hand spans 1.8 to
    // 2.0 and lies in the probe. The push returns it to 1.3, with the hand ending at 1.4. Reports
    // taken before the push would log the hand.
    player.addComponent<Walker>().velocity = {30, 0, 0};  // 0.6 a step: the hand reaches the probe before each push
    f.frames(20);
    EXPECT_NEAR(player.transform().position().x, 1.3f, 1e-3f);
    EXPECT_EQ(f.log, (Log{"inWall:enter:wall"})) << "the probe holds the wall, never the hand";
}

TEST(Triggers, ABodyAddedOrRemovedAboveACollidersObjectChangesWhatItIsPartOf) {
    PhysicsFixture f;
    Object& parent = f.w.createObject("parent");
    Object& child = f.w.createObject("child", &parent.transform());
    Object& other = f.w.createObject("other");
    auto& c = child.addComponent<SphereCollider>();
    auto& o = other.addComponent<SphereCollider>();
    f.frames(1);
    EXPECT_EQ(c.attachedRigidbody(), nullptr);
    // The answers below are asked for without a step between, so a newly added, enabled or
    // disabled body must count at once.
    auto& rb = parent.addComponent<Rigidbody>();
    EXPECT_EQ(c.attachedRigidbody(), &rb);
    EXPECT_EQ(o.attachedRigidbody(), nullptr);
    auto& own = child.addComponent<Rigidbody>();
    EXPECT_EQ(c.attachedRigidbody(), &own) << "the nearest body";
    // A disabled body is passed over, and the search goes on to the next one above it.
    own.setEnabled(false);
    EXPECT_EQ(c.attachedRigidbody(), &rb);
    rb.setEnabled(false);
    EXPECT_EQ(c.attachedRigidbody(), nullptr);
}

// --- rigid bodies ---

TEST(Bodies, ForcesGravityAndDragChangeTheVelocityEveryStep) {
    struct Case {
        const char* name;
        float mass, drag;
        bool gravity, kinematic;
        Vec3 force, startVelocity;
        int steps;
        Vec3 velocity;  // expected after `steps` steps of 0.02 s
    };
    // Worked per step: force 10 x 0.02 / 2 adds 0.1, so ten steps give 1. Drag 5 leaves 1 - 5 x
    // 0.02 = 0.9 of the speed. Drag 100 would leave 1 - 2 = -1, which must be held at 0, or the
    // body would turn back.
    const Case cases[] = {
        {"force x step / mass", 2, 0, false, false, {0, 0, 10}, {}, 10, {0, 0, 1}},
        {"gravity for one second", 1, 0, true, false, {}, {}, 50, {0, -9.81f, 0}},
        {"drag damps by 1 - drag x step", 1, 5, false, false, {}, {10, 0, 0}, 10, {10 * std::pow(0.9f, 10.0f), 0, 0}},
        {"drag beyond one step stops", 1, 100, false, false, {}, {10, 0, 0}, 1, {0, 0, 0}},
        {"kinematic ignores all", 1, 0, true, true, {0, 0, 10}, {1, 0, 0}, 10, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        Object& o = f.w.createObject("item");
        auto& rb = o.addComponent<Rigidbody>();
        rb.mass = c.mass;
        rb.drag = c.drag;
        rb.useGravity = c.gravity;
        rb.isKinematic = c.kinematic;
        rb.velocity = c.startVelocity;
        o.addComponent<Pusher>().force = c.force;
        f.frames(c.steps);
        EXPECT_NEAR(rb.velocity.x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(rb.velocity.y, c.velocity.y, 1e-3f);
        EXPECT_NEAR(rb.velocity.z, c.velocity.z, 1e-4f);
    }
}

// Fixes the order within a step: velocity first, then position. Moving first would use velocities
// 0 to 0.9 and give 0.09 rather than 0.11.
TEST(Bodies, PositionFollowsTheVelocityOfEachStep) {
    PhysicsFixture f;
    Object& o = f.w.createObject("item");
    auto& rb = o.addComponent<Rigidbody>();
    rb.mass = 2;
    rb.useGravity = false;
    o.addComponent<Pusher>().force = {0, 0, 10};
    f.frames(10);
    // Velocities 0.1, 0.2, ... 1.0, each held for 0.02 s.
    EXPECT_NEAR(o.transform().position().z, 0.02f * 0.1f * 55, 1e-5f);
}

TEST(Bodies, AnImpulseActsOnceAndForcesLastOneStep) {
    PhysicsFixture f;
    Object& o = f.w.createObject("item");
    auto& rb = o.addComponent<Rigidbody>();
    rb.useGravity = false;
    rb.mass = 4;
    // Changes the velocity by 8 / 4 = 2, whatever the length of the step.
    rb.addForce({8, 0, 0}, ForceMode::impulse);
    rb.addForce({0, 0, 100});
    // Three steps, so that a force wrongly kept would show: it would give 1.5 along z instead of
    // 0.5.
    f.frames(3);
    EXPECT_NEAR(rb.velocity.x, 2, 1e-5f);
    EXPECT_NEAR(rb.velocity.z, 100 * 0.02f / 4, 1e-5f);
}

// --- solids ---

TEST(Solids, ABodyWalkedIntoAnObstacleStaysOutside) {
    struct Case {
        const char* name;
        ColliderShape body;
        float wallYaw;  // degrees
        bool pillar;    // a capsule pillar instead of a box wall
        float contact;  // distance from the wall's middle at which the body touches it
    };
    // The contact distance is half the wall's thickness plus the body's reach, 0.2 + 0.5 = 0.7, or
    // the two radii for the pillar, 0.5 + 0.5 = 1.
    const Case cases[] = {
        {"sphere into a wall", ColliderShape::sphere, 0, false, 0.7f},
        {"capsule into a wall", ColliderShape::capsule, 0, false, 0.7f},
        {"box into a wall", ColliderShape::box, 0, false, 0.7f},
        {"capsule into a turned wall", ColliderShape::capsule, 30, false, 0.7f},
        {"capsule into a pillar", ColliderShape::capsule, 0, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        Object& wall = f.w.createObject("wall");
        wall.transform().setPosition({2, 1, 0});
        wall.transform().setEulerAngles({0, c.wallYaw, 0});
        if (c.pillar) {
            auto& cap = wall.addComponent<CapsuleCollider>();
            cap.radius = 0.5f;
            cap.height = 2;
        } else {
            wall.addComponent<BoxCollider>().size = {0.4f, 2, 8};
        }
        Object& player = f.w.createObject("player");
        player.transform().setPosition({0, 1, 0});
        player.addComponent<Rigidbody>().useGravity = false;
        switch (c.body) {
            case ColliderShape::sphere: player.addComponent<SphereCollider>().radius = 0.5f; break;
            case ColliderShape::capsule: player.addComponent<CapsuleCollider>().radius = 0.5f; break;
            case ColliderShape::box: player.addComponent<BoxCollider>().size = {1, 2, 1}; break;
        }
        // Walks about 6 units in 100 frames, far more than the gap. Against the wall turned by 30
        // degrees half of that goes along the wall, about 3 units, so the body does not slip round
        // the end.
        player.addComponent<Walker>().velocity = {3, 0, 0};
        float closest = 10;
        for (int i = 0; i < 100; ++i) {
            f.frames(1);
            // In the wall's own axes the body stays on the side it came from (it may slide along a turned wall).
            float side = wall.transform().inverseTransformPoint(player.transform().position()).x;
            // The near face is at -0.2 in the wall's axes. A centre past it would mean the body
            // was in the wall or had gone through.
            ASSERT_LT(side, -0.2f) << "step " << i;
            closest = std::min(closest, -side);
            // A copy, so shrinking it by one percent leaves the real collider as it is. The shrink
            // absorbs the rounding of two shapes that just touch.
            WorldShape a = player.getComponent<Collider>()->worldShape();
            a.radius *= 0.99f;  // touching is fine, overlapping is not
            a.half = a.half * 0.99f;
            ASSERT_FALSE(collision::overlap(a, wall.getComponent<Collider>()->worldShape())) << "step " << i;
        }
        EXPECT_NEAR(closest, c.contact, 0.01f) << "it walked up to the wall and stopped there";
    }
}

TEST(Solids, AWallOfTheBodysOwnGroupLetsItThroughAndAnotherStopsIt) {
    // The body is in group 1: the wall has no group, the same group, or another one. Only the same
    // group lets it through.
    for (int wallGroup : {0, 1, 2}) {
        SCOPED_TRACE(wallGroup);
        PhysicsFixture f;
        f.wall("wall", {2, 0, 0}, {0.4f, 2, 8}).getComponent<Collider>()->collisionGroup = wallGroup;
        Object& b = f.body("body", {0, 0, 0}, 0.5f);
        b.getComponent<Collider>()->collisionGroup = 1;
        b.addComponent<Walker>().velocity = {3, 0, 0};
        f.frames(100);
        float x = b.transform().position().x;
        if (wallGroup == 1) EXPECT_GT(x, 4) << "walked through";
        else EXPECT_NEAR(x, 1.3f, 0.01f) << "stopped at the wall";
    }
}

TEST(Solids, AWallHiddenOrDestroyedStopsBlockingInTheSameStep) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "hidden");
        PhysicsFixture f;
        Object& wall = f.wall("wall", {2, 1, 0}, {0.4f, 2, 8});
        Object& player = f.body("player", {0, 1, 0}, 0.5f);
        player.addComponent<Walker>().velocity = {3, 0, 0};
        // A free walk would cover about 3 units in this time, so the body has reached the wall and
        // is pressing against it.
        f.frames(50);
        float blocked = player.transform().position().x;
        ASSERT_NEAR(blocked, 1.3f, 1e-3f);
        // Removed during the step's own per-step hooks: the move of that very step goes through.
        auto& call = player.addComponent<PhaseCall>();
        f.frames(1);  // the new component starts
        call.fixed = [&] { destroy ? f.w.destroy(wall) : wall.setActive(false); };
        f.frames(1);
        // A full step of 0.06 past the contact. Had the wall still counted in this step, the body
        // would have been pushed back to where it was.
        EXPECT_NEAR(player.transform().position().x, blocked + 3 * 0.02f, 1e-4f);
    }
}

TEST(Solids, AFallingBodyComesToRestOnTheFloor) {
    PhysicsFixture f;
    f.wall("floor", {0, -0.5f, 0}, {20, 1, 20});
    Object& item = f.w.createObject("item");
    item.transform().setPosition({0, 3, 0});
    auto& rb = item.addComponent<Rigidbody>();
    item.addComponent<SphereCollider>().radius = 0.25f;
    // The fall of 2.75 units takes about 0.75 s, so the body has more than two seconds left to
    // settle.
    f.frames(150);
    EXPECT_NEAR(item.transform().position().y, 0.25f, 0.05f);
    // Gravity adds 9.81 x 0.02, about 0.2, in a step, so a resting body may still show that much
    // speed.
    EXPECT_NEAR(rb.velocity.y, 0, 0.25f);
}

TEST(Solids, FreeBodiesPushEachOtherApartByTheirMasses) {
    PhysicsFixture f;
    Object& light = f.body("light", {0, 0, 0}, 0.5f);
    Object& heavy = f.body("heavy", {0.6f, 0, 0}, 0.5f);
    // The spheres overlap by 1 - 0.6 = 0.4. Shares go by the other's mass: the light one moves 0.4
    // x 3/4 = 0.3 and the heavy one 0.1, all within a single step.
    heavy.getComponent<Rigidbody>()->mass = 3;
    f.frames(1);
    float gap = heavy.transform().position().x - light.transform().position().x;
    EXPECT_NEAR(gap, 1.0f, 1e-4f);
    EXPECT_NEAR(light.transform().position().x, -0.3f, 1e-4f) << "the light one moves three quarters of the way";
}

// --- ray cast ---

TEST(Raycast, ReportsTheFirstColliderEnteredAndThePoint) {
    struct Case {
        const char* name;
        ColliderShape shape;
        float expectedDistance;
    };
    const Case cases[] = {
        {"sphere", ColliderShape::sphere, 4.5f},
        {"box", ColliderShape::box, 4.5f},
        {"capsule side", ColliderShape::capsule, 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        auto make = [&](const char* name, float z) -> Collider& {
            Object& o = f.w.createObject(name);
            o.transform().setPosition({0, 0, z});
            switch (c.shape) {
                case ColliderShape::sphere: return o.addComponent<SphereCollider>();
                case ColliderShape::box: return o.addComponent<BoxCollider>();
                case ColliderShape::capsule: return o.addComponent<CapsuleCollider>();
            }
            // Not reached for the three shapes above; it gives the function a result after the
            // switch.
            return o.addComponent<SphereCollider>();
        };
        // The far one is created first, so returning the first collider found instead of the
        // nearest would fail.
        make("far", 9);
        Collider& near = make("near", 5);
        RaycastHit hit;
        // The direction has length 2, but distances are expected in world units: 5 - 0.5 = 4.5. No
        // step has run, so a ray must find colliders that were only just created.
        ASSERT_TRUE(f.w.service<Physics>().raycast({0, 0, 0}, {0, 0, 2}, hit));
        EXPECT_EQ(hit.collider, &near);
        EXPECT_NEAR(hit.distance, c.expectedDistance, 1e-4f);
        EXPECT_NEAR(hit.point.z, c.expectedDistance, 1e-4f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
    }
}

TEST(Raycast, SkipsWhatItCannotSeeOrStartsIn) {
    PhysicsFixture f;
    Physics& physics = f.w.service<Physics>();
    Object& volume = f.volume("volume", {0, 0, 3});
    Object& wall = f.wall("wall", {0, 0, 6}, {2, 2, 1});
    f.wall("around", {0, 0, 0}, {1, 1, 1});  // contains the origin
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(&hit.collider->object(), &volume) << "volumes are hit by default";
    // The fourth argument limits the distance and the last one leaves volumes out, so the ray
    // passes through the volume to the wall's face at 5.5. The box around the origin is not hit,
    // because the ray starts inside it.
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 100, false));
    EXPECT_EQ(&hit.collider->object(), &wall);
    EXPECT_NEAR(hit.distance, 5.5f, 1e-4f);
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 5, false)) << "beyond the maximum distance";
    wall.setActive(false);
    // With the wall hidden and volumes left out, just the box holding the start is on the ray, and
    // that does not count as a hit.
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 100, false));
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 0}, hit)) << "a zero direction";
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 1, 0}, hit)) << "nothing above";
}

TEST(Raycast, FromTheCameraThroughAScreenPointHitsWhatIsDrawnThere) {
    testing_support::WorldFixture f;
    auto& camObj = f.world->createObject("camera");
    camObj.transform().setPosition({0, 10, -10});
    camObj.transform().lookAt({0, 0, 0});
    auto& cam = camObj.addComponent<Camera>();
    auto& box = f.world->createObject("desk");
    box.addComponent<BoxCollider>().size = {2, 2, 2};
    // Goes from world to screen and back through the ray, so the two conversions must agree with
    // each other for the desk to be hit.
    Vec3 screen = cam.worldToScreenPoint({0, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(f.world->service<Physics>().raycastFromScreen(cam, {screen.x, screen.y}, hit));
    EXPECT_EQ(&hit.collider->object(), &box);
    // A point by the corner of the screen looks well past the desk, so a ray that ignored the
    // screen point would be caught here.
    EXPECT_FALSE(f.world->service<Physics>().raycastFromScreen(cam, {1, 1}, hit));
}
