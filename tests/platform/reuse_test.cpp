// Reusable copies of templates: released into a pool at the end of the frame, taken back as a fresh build.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/core/world.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::Log;
using testing_support::Recorder;
using testing_support::WorldFixture;

namespace {

// Keeps a routine and a delayed call going and counts what it is asked to put back.
class Flier : public Recorder {
    DW_COMPONENT(Flier)
public:
    using Recorder::Recorder;
    int reused = 0;
    int ticks = 0;

protected:
    // Runs again after each reuse, because a copy taken back is started like a new one; that is
    // what restarts the routine. The 10 second call is still pending when the first test releases
    // the copy after three frames, so the release has something to cancel.
    void onStart() override {
        Recorder::onStart();
        invoke("land", 10, [this] { note("land"); });
        startRoutine(Tick());
    }
    // Puts back only this class's own counter. Name, tag, transforms and enabled flags are
    // restored without its help, and the routine is restarted later by onStart.
    void onReuse() override {
        reused += 1;
        ticks = 0;
    }

private:
    // Never ends by itself, so a routine count of zero after a release shows that it was stopped
    // from outside. Starting it adds nothing; the first tick comes when it resumes on a later
    // frame.
    Routine Tick() {
        for (;;) {
            co_await nextFrame();
            ++ticks;
        }
    }
};

// A world with a template for a two-object copy: a tagged root with a Flier and a child with a
// switched-off Recorder. The template's function captures this to reach the log, so the fixture
// has to stay where it was built.
struct Pooled : WorldFixture {
    Log log;  // the world goes first (destructor below): its teardown still logs hooks
    std::shared_ptr<FunctionTemplate> item =
        std::make_shared<FunctionTemplate>("Item", [this](World& w, Transform* p) -> Object& {
            Object& root = w.createObject("item", p);
            root.setTag("Item");
            root.addComponent<Flier>(&log, "item").recordEveryFrame = false;
            Object& model = w.createObject("model", &root.transform());
            // Neither this offset nor the disabled recorder below is what a plain new object has,
            // so the reuse test can tell a return to the built state from a return to defaults.
            model.transform().setLocalPosition({0, 1, 0});
            auto& spare = model.addComponent<Recorder>(&log, "model");
            spare.recordEveryFrame = false;
            // Switched off while being built, which is why the log shows model:create but no
            // enable or start for it.
            spare.setEnabled(false);
            return root;
        });
    ~Pooled() { world.reset(); }
    // Gives a copy from the pool if one is waiting, otherwise builds one; reusableCopiesBuilt()
    // tells the two apart.
    Object& take(Vec3 at = {}) { return world->instantiateReusable(item, at, Quat::identity()); }
};

}  // namespace

TEST(ReusableCopies, AReleasedCopyComesBackAsAFreshBuildWouldLeaveIt) {
    Pooled f;
    Object& a = f.take({1, 0, 0});
    f.frames(3);
    EXPECT_EQ(f.log, (Log{"item:create", "item:enable", "model:create", "item:start"}));
    // A life that changes what a build sets.
    Object& other = f.world->createObject("other");
    // This reference is used again after the copy has been pooled and taken back, which works
    // because reuse returns the same objects and not equal ones.
    Object& model = *a.findChild("model");
    a.setName("renamed");
    a.setTag("Untagged");
    a.transform().setParent(&other.transform());
    a.transform().setLocalScale({2, 2, 2});
    model.transform().setLocalPosition({5, 5, 5});
    model.transform().setLocalRotation(Quat::euler(0, 45, 0));
    model.setActive(false);
    model.getComponent<Recorder>()->setEnabled(true);
    EXPECT_GT(a.getComponent<Flier>()->ticks, 0);

    f.log.clear();
    f.world->release(a);
    EXPECT_TRUE(a.isDestroyed());  // at once gone for the rest of the frame, as destroyed objects are
    // The copy enters the pool when the frame ends, not inside release(), so the counts below need
    // this step.
    f.frames(1);
    EXPECT_EQ(f.log, (Log{"item:disable"})) << "no destroy hook";
    EXPECT_EQ(f.world->pooledCopies(), 1u);
    EXPECT_TRUE(f.world->findObjectsOfType<Flier>(true).empty());
    // A pooled copy still exists in memory but must not be found by type, listed among the objects
    // or left under its last parent.
    auto all = f.world->objects();
    EXPECT_EQ(std::count(all.begin(), all.end(), &a), 0);
    EXPECT_EQ(other.transform().childCount(), 0u);
    EXPECT_EQ(f.world->routineCount(), 0u);
    EXPECT_EQ(f.world->delayedCallCount(), 0u);

    f.log.clear();
    // Created before the copy is taken back, so that the serials below can show the reused copy
    // ordering after it, although its memory is older.
    Object& newer = f.world->createObject("newer");
    Object& b = f.take({2, 0, 3});
    EXPECT_EQ(&b, &a);
    EXPECT_EQ(f.world->reusableCopiesBuilt(), 1u);
    EXPECT_EQ(f.world->pooledCopies(), 0u);
    EXPECT_FALSE(b.isDestroyed());
    EXPECT_EQ(b.name(), "item");
    EXPECT_EQ(b.tag(), "Item");
    EXPECT_EQ(b.parent(), nullptr);
    // The root takes the position passed to take(), while the child returns to the place the
    // template gave it.
    EXPECT_EQ(b.transform().position(), Vec3(2, 0, 3));
    EXPECT_EQ(b.transform().localScale(), Vec3::one());
    EXPECT_EQ(model.transform().localPosition(), Vec3(0, 1, 0));
    EXPECT_EQ(model.transform().localRotation(), Quat::identity());
    EXPECT_TRUE(model.activeInHierarchy());
    EXPECT_FALSE(model.getComponent<Recorder>()->enabled());
    Flier& flier = *b.getComponent<Flier>();
    EXPECT_EQ(flier.reused, 1);
    EXPECT_GT(flier.serial(), newer.serial()) << "orders as a new copy";
    EXPECT_GT(b.serial(), newer.serial());
    auto found = f.world->findObjectsOfType<Flier>();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], &flier);
    EXPECT_EQ(f.log, (Log{"item:enable"})) << "no second create";
    f.frames(1);
    EXPECT_EQ(f.log, (Log{"item:enable", "item:start"}));
    f.frames(2);
    EXPECT_GT(flier.ticks, 0) << "its routines run again";
}

// Each case spoils a copy in a different way and expects the same outcome: the release ends in
// real destruction, the pool stays empty and the next take has to build anew.
TEST(ReusableCopies, WhatIsNotAnIntactCopyIsDestroyedInstead) {
    struct Case {
        const char* what;
        std::function<void(Pooled&, Object&)> release;
    };
    Case cases[] = {
        {"destroyed after its release in the same frame",
         [](Pooled& f, Object& o) {
             f.world->release(o);
             // The later destroy wins over the release that is still waiting for the end of the
             // frame.
             f.world->destroy(o);
         }},
        {"given a component",
         [](Pooled& f, Object& o) {
             o.addComponent<Recorder>(&f.log, "extra").recordEveryFrame = false;
             f.world->release(o);
         }},
        {"robbed of a child",
         [](Pooled& f, Object& o) {
             // The copy now has fewer objects than the template built, so reusing it would hand
             // out an item without its model.
             o.findChild("model")->transform().setParent(nullptr);
             f.world->release(o);
         }},
        {"a part released alone, then the rest",
         [](Pooled& f, Object& o) {
             f.world->release(*o.findChild("model"));
             // The step lets the child's release finish first, so that the root is released when
             // its model is already gone.
             f.frames(1);
             f.world->release(o);
         }},
    };
    for (const Case& c : cases) {
        // A new world per case starts the build count at zero. The take below is the first build
        // and the one after the release the second, hence the expected 2.
        Pooled f;
        Object& a = f.take();
        f.frames(1);
        f.log.clear();
        c.release(f, a);
        f.frames(1);
        EXPECT_EQ(f.world->pooledCopies(), 0u) << c.what;
        EXPECT_NE(std::find(f.log.begin(), f.log.end(), "item:destroy"), f.log.end()) << c.what;
        f.take();
        EXPECT_EQ(f.world->reusableCopiesBuilt(), 2u) << c.what;
    }
    // Something that never was a reusable copy is simply destroyed.
    Pooled f;
    // Built from the same template but through plain instantiate, so the template alone does not
    // make a copy reusable.
    Object& plain = f.world->instantiate(*f.item, {}, Quat::identity());
    f.world->release(plain);
    f.frames(1);
    EXPECT_EQ(f.world->pooledCopies(), 0u);
    EXPECT_TRUE(f.world->objects().empty());
}

TEST(ReusableCopies, AnEarlierLifesTimedReleaseDoesNotReachTheReusedCopy) {
    Pooled f;
    Object& a = f.take();
    // Leaves a timed release pending. The immediate release two frames later ends this life early,
    // and the timer must not carry over to the next user of the same object.
    f.world->release(a, 1.0f);  // its lifetime
    f.frames(2);
    f.world->release(a);  // landed first
    f.frames(1);
    Object& b = f.take();
    f.frames(100);  // well past the first lifetime
    EXPECT_FALSE(b.isDestroyed());
    EXPECT_EQ(f.world->pooledCopies(), 0u);
    // Its own timed release works.
    f.world->release(b, 0.5f);
    // The first life's timer was dropped, yet timed releases as such still work: the copy is back
    // in the pool once its half second is over.
    f.frames(30);
    EXPECT_EQ(f.world->pooledCopies(), 1u);
}

TEST(ReusableCopies, ASceneLoadFreesThePoolsWithTheirDestroyHooks) {
    Pooled f;
    f.world->registerScene("Next", [](World& w) { w.createObject("next"); });
    Object& a = f.take();
    f.frames(1);
    f.world->release(a);
    f.frames(1);
    ASSERT_EQ(f.world->pooledCopies(), 1u);
    f.log.clear();
    // Loads at once, without a frame step. The pooled copy was already disabled when it was
    // released, so the log holds destroy hooks alone, root before child.
    f.world->loadSceneNow("Next");
    EXPECT_EQ(f.world->pooledCopies(), 0u);
    EXPECT_EQ(f.log, (Log{"item:destroy", "model:destroy"}));
    f.take();
    EXPECT_EQ(f.world->reusableCopiesBuilt(), 2u);
}
