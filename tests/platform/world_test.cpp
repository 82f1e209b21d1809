#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/core/assert.hpp"
#include "platform/core/single_instance.hpp"
#include "platform/system/log.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::Log;
using testing_support::Recorder;
using testing_support::WorldFixture;

namespace {

// Notes every phase that a component can observe, once per frame.
class PhaseProbe : public Component {
    DW_COMPONENT(PhaseProbe)
public:
    explicit PhaseProbe(Log* log) : log_(log) {}

protected:
    void onStart() override {
        invokeRepeating("tick", 0.0f, 0.02f, [this] { log_->push_back("delayed"); });
        startRoutine(Loop());
    }
    void onFixedUpdate() override { log_->push_back("fixed"); }
    void onUpdate() override { log_->push_back("update"); }
    void onLateUpdate() override { log_->push_back("late"); }

private:
    Routine Loop() {
        for (;;) {
            co_await nextFrame();
            log_->push_back("routine");
        }
    }
    Log* log_;
};

class ProbeSystem : public WorldSystem {
public:
    explicit ProbeSystem(Log* log) : log_(log) {}
    void stepBodies(float) override { log_->push_back("bodies"); }
    void reportTriggers() override { log_->push_back("triggers"); }
    void endOfFrame() override { log_->push_back("end"); }
    Log* log_;
};

}  // namespace

TEST(FrameLoop, PhasesRunInTheirFixedOrder) {
    Log log;  // outlives the world, whose teardown still logs hooks
    WorldFixture f;
    ProbeSystem system(&log);
    f.world->addSystem(&system);
    f.world->createObject("probe").addComponent<PhaseProbe>(&log);
    f.frames(1);
    log.clear();
    f.world->post([&] { log.push_back("queued"); });
    f.frames(1);
    EXPECT_EQ(log, (Log{"queued", "fixed", "bodies", "triggers", "update", "delayed", "routine", "late", "end"}));
    f.world->removeSystem(&system);
}

TEST(FrameLoop, PhysicsStepsFollowAccumulatedGameTime) {
    Log log;  // outlives the world, whose teardown still logs hooks
    WorldFixture f;
    ProbeSystem system(&log);
    f.world->addSystem(&system);
    f.frames(1, 0.05f);  // 0.05 s: two steps of 0.02, 0.01 carried
    EXPECT_EQ(std::count(log.begin(), log.end(), "bodies"), 2);
    f.frames(1, 0.01f);  // carried 0.01 + 0.01: one more
    EXPECT_EQ(std::count(log.begin(), log.end(), "bodies"), 3);
    f.world->time().setTimeScale(0);
    f.frames(5, 0.05f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "bodies"), 3);
    f.world->removeSystem(&system);
}

TEST(FirstFrame, RunsInExecutionOrderThenCreationOrder) {
    Log log;  // outlives the world, whose teardown still logs hooks
    WorldFixture f;
    f.world->registerScene("S", [&](World& w) {
        w.createObject("a").addComponent<Recorder>(&log, "a", 0).recordEveryFrame = false;
        w.createObject("b").addComponent<Recorder>(&log, "b", 0).recordEveryFrame = false;
        w.createObject("coordinator").addComponent<Recorder>(&log, "first", -100).recordEveryFrame = false;
    });
    f.world->loadSceneNow("S");
    // Creation and enable hooks ran in creation order once the whole scene existed.
    EXPECT_EQ(log, (Log{"a:create", "a:enable", "b:create", "b:enable", "first:create", "first:enable"}));
    log.clear();
    f.frames(1);
    EXPECT_EQ(log, (Log{"first:start", "a:start", "b:start"}));
}

namespace {
// On its first frame, shows another object; on its first update, shows a third.
class Revealer : public Component {
    DW_COMPONENT(Revealer)
public:
    Ref<Object> onStartShow, onUpdateShow;
    bool updated = false;

protected:
    void onStart() override {
        if (onStartShow) onStartShow->setActive(true);
    }
    void onUpdate() override {
        if (!updated && onUpdateShow) onUpdateShow->setActive(true);
        updated = true;
    }
};
}  // namespace

TEST(FirstFrame, ShownObjectsStartInTheSameOrNextFramePass) {
    Log log;  // outlives the world, whose teardown still logs hooks
    WorldFixture f;
    Object& r = f.world->createObject("revealer");
    auto& rev = r.addComponent<Revealer>();
    Object& early = f.world->createObject("early");
    early.setActive(false);
    early.addComponent<Recorder>(&log, "early").recordEveryFrame = false;
    Object& late = f.world->createObject("late");
    late.setActive(false);
    late.addComponent<Recorder>(&log, "late").recordEveryFrame = false;
    rev.onStartShow = early;
    rev.onUpdateShow = late;
    EXPECT_TRUE(log.empty());  // inactive objects get no hooks, not even creation

    f.frames(1);
    // "early" was shown by a first-frame hook: created and started in the same frame. "late" was shown during the
    // update phase: its creation and enable ran at once, its first frame waits for the next pass.
    EXPECT_EQ(log, (Log{"early:create", "early:enable", "early:start", "late:create", "late:enable"}));
    log.clear();
    f.frames(1);
    EXPECT_EQ(log, (Log{"late:start"}));
}

namespace {
// Notes its update and runs a call from it, once.
class UpdateCall : public Component {
    DW_COMPONENT(UpdateCall)
public:
    explicit UpdateCall(Log* log) : log_(log) {}
    std::function<void()> call;

protected:
    void onUpdate() override {
        log_->push_back("caller:update");
        if (call) std::exchange(call, nullptr)();
    }

private:
    Log* log_;
};
}  // namespace

TEST(Activation, APassCallsWhatIsEnabledAheadOfItOnceAndNothingDisabledOrBehind) {
    Log log;
    WorldFixture f;
    World& w = *f.world;
    auto recorder = [&](const char* name, int order) -> Recorder& {
        return w.createObject(name).addComponent<Recorder>(&log, name, order);
    };
    Recorder& behind = recorder("behind", -20);
    auto& caller = w.createObject("caller").addComponent<UpdateCall>(&log);
    Recorder& ahead = recorder("ahead", 20);
    Recorder& twice = recorder("twice", 25);
    Recorder& gone = recorder("gone", 30);
    f.frames(1);
    behind.setEnabled(false);
    ahead.setEnabled(false);
    f.frames(2);  // long enough disabled to have left whatever the passes walk
    caller.call = [&] {
        behind.setEnabled(true);
        ahead.setEnabled(true);
        twice.setEnabled(false);
        twice.setEnabled(true);
        gone.setEnabled(false);
    };
    auto updates = [&] {
        log.clear();
        f.frames(1);
        Log out;
        for (const std::string& e : log)
            if (e.size() > 7 && e.compare(e.size() - 7, 7, ":update") == 0) out.push_back(e);
        return out;
    };
    EXPECT_EQ(updates(), (Log{"caller:update", "ahead:update", "twice:update"}));
    EXPECT_EQ(updates(), (Log{"behind:update", "caller:update", "ahead:update", "twice:update"}));
}

TEST(Activation, HidingRunsDisableAndShowingAgainDoesNotCreateTwice) {
    Log log;  // outlives the world, whose teardown still logs hooks
    WorldFixture f;
    Object& o = f.world->createObject("o");
    o.addComponent<Recorder>(&log, "o").recordEveryFrame = false;
    Object& child = f.world->createObject("child", &o.transform());
    child.addComponent<Recorder>(&log, "c").recordEveryFrame = false;
    f.frames(1);
    log.clear();
    o.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    o.setActive(true);
    EXPECT_EQ(log, (Log{"o:disable", "c:disable", "o:enable", "c:enable"}));

    log.clear();
    auto* rec = o.getComponent<Recorder>();
    rec->setEnabled(false);
    rec->setEnabled(true);
    EXPECT_EQ(log, (Log{"o:disable", "o:enable"}));
}

TEST(Destroy, RemovesAtEndOfFrameAndClearsReferences) {
    Log log;  // outlives the world, whose teardown still logs hooks
    WorldFixture f;
    Object& o = f.world->createObject("doomed");
    auto& rec = o.addComponent<Recorder>(&log, "d");
    Object& child = f.world->createObject("child", &o.transform());
    Ref<Object> ref(o);
    Ref<Recorder> compRef(rec);
    Ref<Object> childRef(child);
    Ref<Transform> transformRef(o.transform());
    f.frames(1);

    log.clear();
    f.world->destroy(o);
    EXPECT_TRUE(o.isDestroyed());
    EXPECT_TRUE(child.isDestroyed());
    EXPECT_TRUE(ref);  // still there until the end of the frame
    EXPECT_EQ(f.world->findObject("doomed"), nullptr);
    f.frames(1);
    // No update hooks after the mark; disable and destroy at the removal.
    EXPECT_EQ(log, (Log{"d:disable", "d:destroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(transformRef);
}

TEST(Destroy, AfterADelayInGameTime) {
    WorldFixture f;
    Object& o = f.world->createObject("later");
    Ref<Object> ref(o);
    f.world->destroy(o, 0.1f);
    f.frames(4, 0.02f);  // t = 0.08
    EXPECT_TRUE(ref);
    EXPECT_FALSE(ref->isDestroyed());
    f.frames(1, 0.02f);  // t = 0.10: marked and removed at the end of this frame
    EXPECT_FALSE(ref);
}

TEST(Destroy, DestroyingAComponentLeavesItsObject) {
    Log log;  // outlives the world, whose teardown still logs hooks
    WorldFixture f;
    Object& o = f.world->createObject("o");
    auto& rec = o.addComponent<Recorder>(&log, "r");
    Ref<Recorder> ref(rec);
    f.frames(1);
    f.world->destroy(rec);
    EXPECT_EQ(o.getComponent<Recorder>(), nullptr);
    f.frames(1);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(o.components().empty());
}

// A few removals are done one by one and many in one sweep; both must give the hooks in creation order, keep
// everything else running in its order, and unlink what went from the objects that stay.
TEST(Destroy, SomeAmongManyGoInCreationOrderAndTheRestKeepRunning) {
    for (int doomed : {1, 3, 25}) {
        SCOPED_TRACE(doomed);
        Log log;  // outlives the world, whose teardown still logs hooks
        WorldFixture f;
        World& w = *f.world;
        Object& parent = w.createObject("parent");
        std::vector<Object*> children;
        std::vector<Recorder*> extras;  // a second component on each child, destroyed alone
        for (int i = 0; i < 60; ++i) {
            Object& c = w.createObject("c" + std::to_string(i), &parent.transform());
            // Execution order against creation order, so the removal cannot lean on either list's order.
            c.addComponent<Recorder>(&log, "c" + std::to_string(i), (i * 7) % 5).recordEveryFrame = false;
            extras.push_back(&c.addComponent<Recorder>(&log, "x" + std::to_string(i), -(i % 3)));
            children.push_back(&c);
        }
        f.frames(1);
        log.clear();
        // Marked out of creation order: the objects from the back, the lone components from the front.
        for (int k = 0; k < doomed; ++k) w.destroy(*children[59 - k]);
        for (int k = 0; k < doomed; ++k) w.destroy(*extras[k]);
        f.frames(1);
        Log hooks, expected;
        for (const std::string& e : log)
            if (e.find(":disable") != std::string::npos || e.find(":destroy") != std::string::npos) hooks.push_back(e);
        for (const char* hook : {"disable", "destroy"})
            for (int i = 0; i < 60; ++i) {
                bool objectGoes = i >= 60 - doomed;
                if (objectGoes) expected.push_back("c" + std::to_string(i) + ":" + hook);
                if (objectGoes || i < doomed) expected.push_back("x" + std::to_string(i) + ":" + hook);
            }
        EXPECT_EQ(hooks, expected);

        EXPECT_EQ(parent.transform().childCount(), static_cast<size_t>(60 - doomed));
        EXPECT_EQ(w.objects().size(), static_cast<size_t>(61 - doomed));
        for (int i = 0; i < doomed; ++i) EXPECT_EQ(children[i]->components().size(), 1u);
        // The survivors' extra components still update, in execution order, then creation.
        log.clear();
        f.frames(1);
        Log updates, want;
        for (const std::string& e : log)
            if (e.find(":update") != std::string::npos) updates.push_back(e);
        for (int order : {-2, -1, 0})
            for (int i = doomed; i < 60 - doomed; ++i)
                if (-(i % 3) == order) want.push_back("x" + std::to_string(i) + ":update");
        EXPECT_EQ(updates, want);
    }
}

namespace {
// Overrides no per-frame hook, so the passes soon stop calling it; its subclass overrides one and must keep it.
class Quiet : public Component {
    DW_COMPONENT(Quiet)
};
class LateOnly : public Quiet {
    DW_COMPONENT(LateOnly)
public:
    LateOnly(Log* log, std::string label) : log_(log), label_(std::move(label)) {}

protected:
    void onLateUpdate() override { log_->push_back(label_ + ":late"); }

private:
    Log* log_;
    std::string label_;
};
}  // namespace

TEST(Activation, HooksAComponentDoesNotOverrideAreDroppedAndTheOthersKeepTheirOrder) {
    Log log;
    WorldFixture f;
    World& w = *f.world;
    auto& caller = w.createObject("caller").addComponent<UpdateCall>(&log);
    Object& quiet = w.createObject("quiet");
    quiet.addComponent<Quiet>();
    auto& late = w.createObject("late").addComponent<LateOnly>(&log, "a");
    w.createObject("rec").addComponent<Recorder>(&log, "r");
    w.createObject("late2").addComponent<LateOnly>(&log, "b");
    f.frames(3);
    // Shown again, hidden and re-enabled mid-pass: whatever overrides a hook still gets it, once, in its place.
    quiet.setActive(false);
    caller.call = [&] {
        quiet.setActive(true);
        late.setEnabled(false);
        late.setEnabled(true);
    };
    for (int frame = 0; frame < 3; ++frame) {
        log.clear();
        f.frames(1);
        EXPECT_EQ(log, (Log{"r:fixed", "caller:update", "r:update", "a:late", "r:late", "b:late"})) << frame;
    }
}

TEST(Scenes, LoadIsDeferredAndKeepsPersistentObjects) {
    Log log;  // outlives the world, whose teardown still logs hooks
    WorldFixture f;
    f.world->registerScene("A", [&](World& w) {
        Object& keeper = w.createObject("keeper");
        keeper.setPersistent(true);
        keeper.addComponent<Recorder>(&log, "keeper").recordEveryFrame = false;
        w.createObject("local").addComponent<Recorder>(&log, "local").recordEveryFrame = false;
    });
    f.world->registerScene("B", [&](World& w) { w.createObject("fromB"); });
    f.world->loadSceneNow("A");
    f.frames(1);
    Ref<Object> keeper(f.world->findObject("keeper"));
    Ref<Object> local(f.world->findObject("local"));
    log.clear();

    f.world->loadScene("B");
    EXPECT_EQ(f.world->sceneName(), "A");
    EXPECT_TRUE(local);  // nothing changes before the end of the frame
    f.frames(1);
    EXPECT_EQ(f.world->sceneName(), "B");
    EXPECT_TRUE(keeper);
    EXPECT_FALSE(local);
    EXPECT_NE(f.world->findObject("fromB"), nullptr);
    EXPECT_EQ(log, (Log{"local:disable", "local:destroy"}));
}

// Scene names come from code, so an unknown one asserts (assert_test.cpp); where asserts only log, the scene stays.
TEST(Scenes, UnknownSceneIsLoggedAndTheCurrentOneStaysWhereAssertsLog) {
    AssertFailure previous = setAssertFailure(AssertFailure::log);
    {
        WorldFixture f;
        f.world->registerScene("A", [](World& w) { w.createObject("a"); });
        f.world->loadSceneNow("A");
        log::Capture capture;
        f.world->loadScene("Level_99");
        f.frames(1);
        EXPECT_EQ(f.world->sceneName(), "A");
        EXPECT_NE(f.world->findObject("a"), nullptr);
        EXPECT_TRUE(capture.contains("scene 'Level_99' is not registered; staying in scene 'A'"));
    }
    setAssertFailure(previous);
}

namespace {
class Singleton : public Component {
    DW_COMPONENT(Singleton)
public:
    static Ref<Singleton>& instance() {
        static Ref<Singleton> r;
        return r;
    }

protected:
    void onCreate() override { keepSingleInstance(*this, instance()); }
};
}  // namespace

TEST(Scenes, StaticInstanceReferencesAcrossLoads) {
    WorldFixture f;
    f.world->registerScene("A", [](World& w) { w.createObject("single").addComponent<Singleton>(); });
    f.world->loadSceneNow("A");
    Singleton* first = Singleton::instance().get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->object().persistent());
    // Reloading the scene makes a second copy, which removes itself.
    f.world->loadScene("A");
    f.frames(2);
    EXPECT_EQ(Singleton::instance().get(), first);
    int copies = 0;
    for (Object* o : f.world->objects()) copies += o->name() == "single" ? 1 : 0;
    EXPECT_EQ(copies, 1);
    f.world.reset();
    EXPECT_FALSE(Singleton::instance());  // a new world starts with no live instance
}

TEST(Templates, InstantiateBuildsACopyWithInnerReferencesAndPlacesIt) {
    Log log;  // outlives the world, whose teardown still logs hooks
    WorldFixture f;
    FunctionTemplate item("Item", [&](World& w, Transform* parent) -> Object& {
        Object& root = w.createObject("item", parent);
        Object& pivot = w.createObject("pivot", &root.transform());
        pivot.transform().setLocalPosition({0, 1, 0});
        root.addComponent<Recorder>(&log, "item").recordEveryFrame = false;
        return root;
    });
    Object& a = f.world->instantiate(item, {5, 0, 0}, Quat::euler(0, 90, 0));
    EXPECT_EQ(log, (Log{"item:create", "item:enable"}));
    Object* pivot = a.findChild("pivot");
    ASSERT_NE(pivot, nullptr);
    Vec3 p = pivot->transform().position();
    EXPECT_NEAR(p.x, 5, 1e-5f);
    EXPECT_NEAR(p.y, 1, 1e-5f);
    Object& b = f.world->instantiate(item, {}, Quat::identity());
    EXPECT_NE(a.findChild("pivot"), b.findChild("pivot"));
}

TEST(Finding, LiveComponentsOfATypeInCreationOrder) {
    Log log;  // outlives the world, whose teardown still logs hooks
    WorldFixture f;
    Object& a = f.world->createObject("a");
    a.addComponent<Recorder>(&log, "a");
    Object& b = f.world->createObject("b");
    b.addComponent<Recorder>(&log, "b", -5);
    Object& hidden = f.world->createObject("hidden");
    hidden.addComponent<Recorder>(&log, "h");
    hidden.setActive(false);
    auto found = f.world->findObjectsOfType<Recorder>();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(&found[0]->object(), &a);
    EXPECT_EQ(&found[1]->object(), &b);
    EXPECT_EQ(f.world->findObjectsOfType<Recorder>(true).size(), 3u);
}

TEST(Lifecycle, PauseAndQuitReachActiveComponents) {
    Log log;  // outlives the world, whose teardown still logs hooks
    WorldFixture f;
    f.world->createObject("a").addComponent<Recorder>(&log, "a").recordEveryFrame = false;
    Object& off = f.world->createObject("off");
    off.addComponent<Recorder>(&log, "off").recordEveryFrame = false;
    off.setActive(false);
    f.frames(1);
    log.clear();
    f.world->setPaused(true);
    f.world->setPaused(false);
    f.world->quit();
    EXPECT_EQ(log, (Log{"a:pause", "a:resume", "a:quit"}));
    EXPECT_TRUE(f.world->quitRequested());
}

TEST(Transforms, ParentingAndLocalAxes) {
    WorldFixture f;
    Object& parent = f.world->createObject("p");
    parent.transform().setPosition({1, 0, 0});
    parent.transform().setRotation(Quat::euler(0, 90, 0));
    Object& child = f.world->createObject("c", &parent.transform());
    child.transform().setLocalPosition({0, 0, 2});  // two units along the parent's forward, which is world +X
    Vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 3, 1e-5f);
    EXPECT_NEAR(p.z, 0, 1e-5f);
    child.transform().translate({0, 0, 1});  // own forward, also world +X
    EXPECT_NEAR(child.transform().position().x, 4, 1e-5f);
    // Reparenting to the root keeps the world position.
    child.transform().setParent(nullptr);
    EXPECT_NEAR(child.transform().position().x, 4, 1e-5f);
    EXPECT_NEAR(child.transform().eulerAngles().y, 90, 1e-3f);
}

namespace {
struct CountingService : WorldService {
    explicit CountingService(World&) { ++made; }
    ~CountingService() override { ++gone; }
    static inline int made = 0, gone = 0;
};
}  // namespace

TEST(Services, MadeOnceOnFirstUseAndFreedWithTheWorld) {
    {
        WorldFixture f;
        EXPECT_EQ(f.world->findService<CountingService>(), nullptr);
        CountingService& a = f.world->service<CountingService>();
        EXPECT_EQ(&f.world->service<CountingService>(), &a);
        EXPECT_EQ(CountingService::made, 1);
    }
    EXPECT_EQ(CountingService::gone, 1);
}
