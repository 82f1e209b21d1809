// The world: every object of the running game, its services and the frame loop.
//
// One frame, in this order (World::frame):
//   1. queued service callbacks and button clicks (posted since the last frame)
//   2. the clock advances (game time in integer microseconds, scaled by the time scale)
//   3. the first-frame pass (onStart), repeated until no component is pending
//   4. zero or more physics steps: onFixedUpdate, then the systems move bodies and agents, then report triggers
//   5. onUpdate
//   6. due delayed calls, by due time, then by scheduling
//   7. due timed routines, each resumed at most once
//   8. onLateUpdate
//   9. end of frame: due timed destructions are marked, marked objects are removed (disable and destroy hooks,
//      their routines and delayed calls dropped, references cleared), then a pending scene load runs.
// Structural changes asked for during a frame (destroy, scene load) wait for step 9, so no pass sees an object
// vanish under it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/object.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/time.hpp"
#include "platform/math/random.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/device.hpp"
#include "platform/system/input.hpp"
#include "platform/system/prefs.hpp"
#include "platform/system/storage.hpp"

namespace dw {

class World;

// A subsystem that one world owns (physics, navigation, audio...), made on first use by World::service<T>().
// T is constructed as T(World&); services are destroyed after every object has been removed.
class WorldService {
public:
    virtual ~WorldService() = default;
};

// An engine system that takes part in the physics phase (physics, navigation).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    // Systems run in ascending order within each step (navigation moves agents before physics reports triggers).
    virtual int systemOrder() const { return 0; }
    // Moves bodies and agents by one physics step (seconds of game time).
    virtual void stepBodies(float /*dt*/) {}
    // Reports trigger exits and enters of the step just taken.
    virtual void reportTriggers() {}
    // Called once at the end of every frame, after removals.
    virtual void endOfFrame() {}
};

// An object template: builds a copy of its objects. References inside the copy point into the copy because the
// builder makes them so.
class Template {
public:
    virtual ~Template() = default;
    virtual const std::string& name() const = 0;
    // Makes the copy's objects under `parent` (or as a root); hooks run when the world's build scope closes.
    virtual Object& build(World& world, Transform* parent) const = 0;
};

// A template built by a function (tests and code-made content).
class FunctionTemplate final : public Template {
public:
    using Builder = std::function<Object&(World&, Transform*)>;
    FunctionTemplate(std::string name, Builder builder) : name_(std::move(name)), builder_(std::move(builder)) {}
    const std::string& name() const override { return name_; }
    Object& build(World& world, Transform* parent) const override { return builder_(world, parent); }

private:
    std::string name_;
    Builder builder_;
};

namespace detail {
// What a reusable copy was when built, and its objects while it waits in its pool.
struct ReuseRecord {
    struct Part {
        Object* object;
        int parent;  // index in parts, -1 for the root
        std::string name, tag, id;
        bool activeSelf;
        Vec3 position, scale;
        Quat rotation;
        std::vector<Transform*> children;
        std::vector<Component*> components;
        std::vector<bool> enabled;
    };
    std::shared_ptr<const Template> of;
    Object* root = nullptr;
    std::vector<Part> parts;                               // creation order
    std::vector<std::pair<Object*, Component*>> bySerial;  // its objects and components in creation order
    std::vector<std::unique_ptr<Object>> parked;           // its objects while pooled, in creation order
    bool releasing = false;
    bool broken = false;  // a part was freed on its own
};
}  // namespace detail

struct WorldConfig {
    std::string dataDir;                 // empty: the default data directory
    uint64_t seed = 1;                   // random generator seed
    std::unique_ptr<DeviceClock> clock;  // null: a ManualClock at its default start
};

class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- services ---
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    Device& device() { return device_; }
    Storage& storage() { return *storage_; }
    Prefs& prefs() { return *prefs_; }
    DeviceClock& clock() { return *clock_; }
    // The clock when it is a manual one (headless runs, tests), else null.
    ManualClock* manualClock() { return dynamic_cast<ManualClock*>(clock_.get()); }

    // --- objects ---
    Object& createObject(std::string name = "Object", Transform* parent = nullptr);
    // Marks the object and its subtree for removal at the end of the frame.
    void destroy(Object& object);
    // Marks it once `delaySeconds` of game time have passed (at the end of that frame).
    void destroy(Object& object, float delaySeconds);
    void destroy(Component& component);
    // Every object not yet removed, in creation order (including ones marked for destruction).
    std::vector<Object*> objects() const;
    // The first object with this name that is active in the hierarchy and not destroyed.
    Object* findObject(std::string_view name) const;
    // The object with this content id (active or not), or null.
    Object* findById(std::string_view id) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const;
    // Components of type T on objects active in the hierarchy (or all, with includeInactive), in creation order.
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const;

    // --- templates ---
    Object& instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent = nullptr);

    // --- reusable copies (items made and dropped over and over, such as flying items) ---
    // A root copy of `t` like instantiate's, except that release() returns it to the template's pool instead of
    // freeing it, and that the next call takes a pooled copy back as a fresh build would leave it: new creation
    // serials (it orders as a new copy does), every object's name, tag, id, active flag, parent, children and local
    // transform, every component's enabled flag as built, then onReuse on each component and the first-frame hooks
    // again (onEnable, then onStart; onCreate ran once). A component whose fields change while it lives puts them
    // back in onReuse. References to a released copy are not cleared: it reads as destroyed while pooled and as a
    // new copy once reused, so nothing should keep one past its release.
    Object& instantiateReusable(const std::shared_ptr<const Template>& t, Vec3 position, Quat rotation);
    // Like destroy: at the end of the frame the copy leaves the world (disable hooks, routines, delayed calls and
    // timed destructions dropped, out of every list) but goes to its pool, without destroy hooks. Anything that is
    // not an intact root copy of instantiateReusable (a part of one, a copy given or robbed of objects or
    // components) is destroyed instead. A destroy of the copy in the same frame wins.
    void release(Object& root);
    void release(Object& root, float delaySeconds);
    // Copies that instantiateReusable had to build (the pools' growth), and copies waiting in the pools now.
    uint64_t reusableCopiesBuilt() const { return reusableBuilt_; }
    size_t pooledCopies() const;
    // Hooks of objects created inside a scope run, in creation order, when the outermost scope closes.
    // A scope that discards hooks builds objects only to look at them (content checks): nothing made inside it is
    // ever created, enabled or started.
    class BuildScope {
    public:
        explicit BuildScope(World& w, bool runHooks = true) : w_(w) {
            w_.beginBuild();
            if (!runHooks) w_.discardHooks_ = true;
        }
        ~BuildScope() { w_.endBuild(); }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        World& w_;
    };

    // --- scenes ---
    using SceneBuilder = std::function<void(World&)>;
    void registerScene(std::string name, SceneBuilder builder);
    bool hasScene(std::string_view name) const;
    // Deferred to the end of the frame. An unknown name is logged and the current scene stays.
    void loadScene(std::string_view name);
    // Loads at once; for hosts before the first frame.
    void loadSceneNow(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }
    bool sceneLoadPending() const { return !pendingScene_.empty(); }
    // Called after each scene has been built (hosts and tools).
    std::function<void(const std::string&)> onSceneLoaded;

    // --- app lifecycle ---
    // Pausing or resuming the app; pausing also flushes the preference store.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // The app quits: quit hooks, then a flush of the preference store.
    void quit();
    bool quitRequested() const { return quit_; }

    // --- the main thread's queue (service callbacks, clicks) ---
    void post(std::function<void()> call);

    // --- services and systems ---
    template <class T>
    T& service();
    template <class T>
    T* findService() const;
    void addSystem(WorldSystem* system);
    void removeSystem(WorldSystem* system);

    // --- the frame ---
    // Runs one frame of `dtSeconds` of real time.
    void frame(float dtSeconds);

    // Routines and delayed calls currently scheduled (tests).
    size_t routineCount() const;
    size_t delayedCallCount() const;

private:
    friend class Object;
    friend class Transform;
    friend class Component;
    friend class Routine;
    friend struct WaitSeconds;
    friend struct WaitRealtime;
    friend struct WaitNextFrame;
    friend struct WaitUntil;

    struct DelayedCall {
        Component* owner;
        std::string name;
        int64_t dueMicros;
        int64_t periodMicros;  // < 0: runs once
        uint64_t seq;
        std::function<void()> call;
        bool done = false;
    };

    struct TimedDestroy {
        Ref<Object> object;
        int64_t dueMicros;
        bool release;  // to its pool, when it is a reusable copy
    };
    struct Pool {
        std::shared_ptr<const Template> of;
        std::vector<Object*> copies;  // roots, each owned by its own record's parked list
        size_t built = 0;
    };

    void beginBuild() { ++buildDepth_; }
    bool intactCopy(const detail::ReuseRecord& r) const;
    void forgetPart(detail::ReuseRecord& r, Object& o);
    void recordCopy(Object& root, const std::shared_ptr<const Template>& t);
    Object& reuseCopy(Object& root, Vec3 position, Quat rotation);
    Pool& poolOf(const std::shared_ptr<const Template>& t);
    void parkReleased();
    void freePools();
    void endBuild();
    void registerComponent(Component& c);
    void activateComponent(Component& c);
    void queueStart(Component& c);
    void propagateActive(Object& o, bool active);
    void setComponentEnabled(Component& c, bool enabled);
    void markDestroyed(Object& o);
    void markDestroyed(Component& c);
    void removeMarked();
    void runQueue();
    void advanceClock(float dt);
    void runStartPass();
    void runFixedSteps();
    void runPass(int pass, void (Component::*hook)());
    void runDelayedCalls();
    void runRoutines();
    void endOfFrame();
    void loadPendingScene();
    static bool orderLess(const Component* a, const Component* b);
    void insertOrdered(Component& c);
    void mergePendingOrder();
    template <class F>
    void forEachOrdered(F&& visit);
    void noteLive(Component& c);
    void dropStaleLive();

    RoutineHandle startRoutine(Component& owner, Routine routine, detail::RoutineTask* parent);
    void dropFinishedTasks();
    bool startChildRoutine(detail::RoutineTask& parent, Routine child);
    void resume(detail::RoutineTask& t);
    void finishTask(detail::RoutineTask& t);
    void killTask(detail::RoutineTask& t);
    void stopRoutine(Component& owner, RoutineHandle h);
    void stopRoutinesOf(Component& owner);
    void addDelayedCall(Component& owner, std::string_view name, float delay, float period, std::function<void()> f);
    void cancelDelayedCalls(Component& owner, std::string_view name, bool all);
    bool hasDelayedCall(const Component& owner, std::string_view name, bool any) const;

    Time time_;
    Input input_;
    Random random_;
    Device device_;
    std::unique_ptr<DeviceClock> clock_;
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<Prefs> prefs_;

    std::vector<std::unique_ptr<Object>> objects_;  // creation order
    std::vector<Component*> components_;            // creation order
    // Execution order, then creation; kept in order as components come and go. While a pass walks it, new
    // components wait in orderPending_ (a pass never calls what was added during it) and join when it ends.
    std::vector<Component*> ordered_;
    std::vector<Component*> orderPending_;
    int passDepth_ = 0;
    // The started, enabled components in the same order: what the per-step and per-frame passes walk, so that the
    // many components of hidden objects cost nothing. One enabled during a pass goes to its place at once (called in
    // that pass if its place is still ahead, as in ordered_); disabled ones are dropped at the end of the frame.
    // One list per pass (fixed step, update, late update); a component leaves a pass's list once it is seen not to
    // override that hook.
    static constexpr int kPasses = 3;
    std::vector<Component*> live_[kPasses];
    std::vector<size_t*> liveWalks_[kPasses];  // the index of every walk of each list now
    bool liveStale_ = false;                   // some listed component was disabled since the last clean-up
    std::vector<Component*> pendingStart_;
    std::vector<Component*> startBuffer_;
    std::vector<Component*> pendingCreate_;
    int buildDepth_ = 0;
    bool discardHooks_ = false;
    uint64_t nextSerial_ = 1;
    bool anyMarked_ = false;
    // What was marked since the last removal, so that removing a few objects costs only those, not the world.
    std::vector<Object*> markedObjects_;
    std::vector<Component*> markedComponents_;
    std::vector<Component*> dying_;
    std::vector<std::unique_ptr<Object>> freeing_;

    std::vector<std::unique_ptr<detail::RoutineTask>> tasks_;
    std::vector<std::unique_ptr<detail::RoutineTask>> spareTasks_;  // finished entries, for the next routines
    uint64_t nextRoutineId_ = 1;
    std::vector<std::unique_ptr<DelayedCall>> calls_;
    std::vector<std::unique_ptr<DelayedCall>> spareCalls_;  // finished entries, for the next calls
    std::vector<DelayedCall*> dueCalls_;
    uint64_t nextCallSeq_ = 1;
    std::vector<TimedDestroy> timedDestroys_;
    std::vector<Pool> pools_;
    std::vector<detail::ReuseRecord*> releasing_;  // copies marked for their pool since the last removal
    uint64_t reusableBuilt_ = 0;

    std::map<std::string, SceneBuilder, std::less<>> scenes_;
    std::string sceneName_;
    std::string pendingScene_;
    std::deque<std::function<void()>> queue_, queueNow_;
    std::vector<WorldSystem*> systems_;
    std::vector<std::pair<const void*, std::unique_ptr<WorldService>>> services_;  // key: a per-type tag
    bool paused_ = false;
    bool quit_ = false;
};

namespace detail {
template <class T>
const void* serviceKey() {
    static const char key = 0;
    return &key;
}
}  // namespace detail

template <class T>
T& World::service() {
    static_assert(std::is_base_of_v<WorldService, T>, "services derive from dw::WorldService");
    if (T* s = findService<T>()) return *s;
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    services_.emplace_back(detail::serviceKey<T>(), std::move(owned));
    return ref;
}

template <class T>
T* World::findService() const {
    for (auto& [key, s] : services_)
        if (key == detail::serviceKey<T>()) return static_cast<T*>(s.get());
    return nullptr;
}

template <class T>
T* World::findObjectOfType(bool includeInactive) const {
    for (Component* c : components_) {
        if (c->isDestroyed()) continue;
        if (!includeInactive && !c->object().activeInHierarchy()) continue;
        if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::findObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (Component* c : components_) {
        if (c->isDestroyed()) continue;
        if (!includeInactive && !c->object().activeInHierarchy()) continue;
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    return out;
}

}  // namespace dw
