#include "platform/core/world.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/core/assert.hpp"

namespace dw {

namespace {
int64_t toMicros(double seconds) {
    if (!(seconds > 0)) return 0;
    double us = std::min(seconds * 1e6, 4.0e18);
    return static_cast<int64_t>(us + 0.5);
}

}  // namespace

bool World::orderLess(const Component* a, const Component* b) {
    if (a->order_ != b->order_) return a->order_ < b->order_;
    return a->serial() < b->serial();
}

World::World(WorldConfig config)
    : random_(config.seed), clock_(config.clock ? std::move(config.clock) : std::make_unique<ManualClock>()),
      storage_(std::make_unique<Storage>(config.dataDir)), prefs_(std::make_unique<Prefs>(*storage_)) {
    // Landed items wait here for their release; room for a busy chain's peak keeps steady frames from allocating.
    timedDestroys_.reserve(128);
}

World::~World() {
    for (auto& o : objects_) markDestroyed(*o);
    removeMarked();
    freePools();
    for (auto& t : tasks_)
        if (t->handle) t->handle.destroy();
    tasks_.clear();
    // Services last, newest first: objects are gone, so nothing reaches a service after it is freed.
    while (!services_.empty()) services_.pop_back();
}

// --- objects ---

Object& World::createObject(std::string name, Transform* parent) {
    objects_.push_back(std::unique_ptr<Object>(new Object(*this, std::move(name), nextSerial_++)));
    Object& o = *objects_.back();
    if (parent) {
        o.transform_.parent_ = parent;
        ++o.transform_.changes_;
        parent->children_.push_back(&o.transform_);
        o.activeInHierarchy_ = parent->object().activeInHierarchy();
        if (parent->object().isDestroyed()) {
            o.destroyed_ = true;
            anyMarked_ = true;
            markedObjects_.push_back(&o);
        }
    }
    return o;
}

std::vector<Object*> World::objects() const {
    std::vector<Object*> out;
    out.reserve(objects_.size());
    for (auto& o : objects_) out.push_back(o.get());
    return out;
}

Object* World::findObject(std::string_view name) const {
    for (auto& o : objects_)
        if (!o->isDestroyed() && o->activeInHierarchy() && o->name() == name) return o.get();
    return nullptr;
}

Object* World::findById(std::string_view id) const {
    if (id.empty()) return nullptr;
    for (auto& o : objects_)
        if (!o->isDestroyed() && o->id() == id) return o.get();
    return nullptr;
}

void World::registerComponent(Component& c) {
    c.serial_ = nextSerial_++;
    c.order_ = c.executionOrder();
    components_.push_back(&c);
    if (passDepth_ > 0) orderPending_.push_back(&c);
    else insertOrdered(c);
    if (c.object().isDestroyed()) {
        c.destroyed_ = true;
        anyMarked_ = true;
        markedComponents_.push_back(&c);
        return;
    }
    if (c.object().activeInHierarchy()) activateComponent(c);
}

void World::activateComponent(Component& c) {
    if (c.isDestroyed()) return;
    if (buildDepth_ > 0) {
        // Hooks of a scene or template copy wait until all its objects exist.
        if (std::find(pendingCreate_.begin(), pendingCreate_.end(), &c) == pendingCreate_.end())
            pendingCreate_.push_back(&c);
        return;
    }
    if (!c.created_) {
        c.created_ = true;
        c.onCreate();
    }
    if (c.enabled_ && !c.enableCalled_ && !c.isDestroyed() && c.object().activeInHierarchy()) {
        c.enableCalled_ = true;
        c.onEnable();
        if (c.enableCalled_) {
            if (c.started_) noteLive(c);
            else queueStart(c);
        }
    }
}

void World::endBuild() {
    if (--buildDepth_ > 0) return;
    if (std::exchange(discardHooks_, false)) {
        pendingCreate_.clear();
        return;
    }
    // Hooks may create further objects; those are appended and handled in this same loop.
    for (size_t i = 0; i < pendingCreate_.size(); ++i) {
        Component* c = pendingCreate_[i];
        if (!c->isDestroyed() && c->object().activeInHierarchy()) activateComponent(*c);
    }
    pendingCreate_.clear();
}

void World::queueStart(Component& c) {
    if (c.started_ || c.pendingStart_) return;
    c.pendingStart_ = true;
    pendingStart_.push_back(&c);
}

void World::propagateActive(Object& o, bool active) {
    if (o.activeInHierarchy_ == active) return;
    o.activeInHierarchy_ = active;
    if (!o.isDestroyed()) {
        // Index loops: hooks may add components or children while we walk.
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            if (c.destroyed_) continue;
            if (active) {
                if (!o.activeInHierarchy_) break;  // a hook hid the object again
                activateComponent(c);
            } else {
                if (c.enableCalled_) {
                    c.enableCalled_ = false;
                    liveStale_ = true;
                    c.onDisable();
                }
                stopRoutinesOf(c);
            }
        }
    }
    for (size_t i = 0; i < o.transform_.children_.size(); ++i) {
        Object& child = o.transform_.children_[i]->object();
        propagateActive(child, o.activeInHierarchy_ && child.activeSelf_);
    }
}

void World::setComponentEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) return;
    c.enabled_ = enabled;
    if (c.isDestroyed() || !c.object().activeInHierarchy()) return;
    if (enabled) {
        activateComponent(c);
    } else if (c.enableCalled_) {
        c.enableCalled_ = false;
        liveStale_ = true;
        c.onDisable();
    }
}

void World::destroy(Object& object) {
    // Destroying (a part of) a copy on its way to its pool frees it after all.
    if (detail::ReuseRecord* r = object.copy_; r && r->releasing) {
        r->releasing = false;
        releasing_.erase(std::remove(releasing_.begin(), releasing_.end(), r), releasing_.end());
    }
    markDestroyed(object);
}

void World::destroy(Object& object, float delaySeconds) {
    if (!(delaySeconds > 0)) {
        destroy(object);
        return;
    }
    timedDestroys_.push_back({Ref<Object>(object), time_.micros() + toMicros(delaySeconds), false});
}

void World::release(Object& root) {
    detail::ReuseRecord* r = root.ownCopy_.get();
    if (r && r->releasing) return;  // on its way already
    bool whole = r && !root.destroyed_ && intactCopy(*r);
    for (size_t i = 0; whole && i < r->parts.size(); ++i) {
        const auto& part = r->parts[i];
        whole = !part.object->destroyed_;
        for (Component* c : part.components) whole = whole && !c->destroyed_;
    }
    if (!whole) {
        destroy(root);
        return;
    }
    r->releasing = true;
    releasing_.push_back(r);
    markDestroyed(root);
}

void World::release(Object& root, float delaySeconds) {
    if (!(delaySeconds > 0)) {
        release(root);
        return;
    }
    timedDestroys_.push_back({Ref<Object>(root), time_.micros() + toMicros(delaySeconds), true});
}

void World::destroy(Component& component) {
    if (detail::ReuseRecord* r = component.object().copy_; r && r->releasing) destroy(*r->root);
    markDestroyed(component);
}

void World::markDestroyed(Object& o) {
    if (o.destroyed_) return;
    o.destroyed_ = true;
    anyMarked_ = true;
    markedObjects_.push_back(&o);
    for (auto& c : o.components_) {
        if (c->destroyed_) continue;  // marked on its own before
        c->destroyed_ = true;         // so that passes and lookups read one flag, not the object's too
        markedComponents_.push_back(c.get());
        stopRoutinesOf(*c);
    }
    for (Transform* ch : o.transform_.children_) markDestroyed(ch->object());
}

void World::markDestroyed(Component& c) {
    if (c.destroyed_) return;
    c.destroyed_ = true;
    anyMarked_ = true;
    markedComponents_.push_back(&c);
    stopRoutinesOf(c);
}

namespace {
// Above this many, one sweep of a list is cheaper than a search per removed entry.
constexpr size_t kSweepAbove = 16;

// Drops `gone` (marked destroyed) from `list`, which is sorted by `less`.
template <class Less>
void eraseSorted(std::vector<Component*>& list, const std::vector<Component*>& gone, Less less) {
    if (gone.size() > kSweepAbove) {
        list.erase(std::remove_if(list.begin(), list.end(), [](Component* c) { return c->isDestroyed(); }), list.end());
        return;
    }
    for (Component* c : gone) {
        auto at = std::lower_bound(list.begin(), list.end(), c, less);
        if (at != list.end() && *at == c) list.erase(at);
    }
}

void eraseDestroyed(std::vector<Component*>& list) {
    if (list.empty()) return;
    list.erase(std::remove_if(list.begin(), list.end(), [](Component* c) { return c->isDestroyed(); }), list.end());
}
}  // namespace

void World::removeMarked() {
    while (anyMarked_) {
        anyMarked_ = false;
        // Hooks run in creation order, as for a sweep of the world.
        dying_.assign(markedComponents_.begin(), markedComponents_.end());
        std::sort(dying_.begin(), dying_.end(), [](Component* a, Component* b) { return a->serial_ < b->serial_; });
        for (size_t i = 0; i < dying_.size(); ++i) {
            Component* c = dying_[i];
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->onDisable();
            }
        }
        for (size_t i = 0; i < dying_.size(); ++i) {
            Component* c = dying_[i];
            if (detail::ReuseRecord* r = c->object().copy_; r && r->releasing) continue;  // it lives on in its pool
            if (c->created_) {
                c->created_ = false;  // onDestroy runs once, even if a hook marks more objects
                c->onDestroy();
            }
        }
        if (anyMarked_) continue;  // hooks marked more: give those their hooks before anything is freed

        // Routines and delayed calls die with their component.
        for (auto& t : tasks_)
            if (!t->finished && t->owner->isDestroyed()) killTask(*t);
        for (auto& dc : calls_)
            if (dc->owner->isDestroyed()) dc->done = true;
        auto bySerial = [](const Component* a, const Component* b) { return a->serial_ < b->serial_; };
        eraseSorted(components_, dying_, bySerial);
        eraseSorted(ordered_, dying_, orderLess);
        for (int k = 0; k < kPasses; ++k) {
            auto& live = live_[k];
            uint8_t bit = static_cast<uint8_t>(1u << k);
            size_t listed = 0;
            for (Component* c : dying_) listed += (c->inLive_ & bit) ? 1 : 0;
            if (listed == 0) continue;
            if (listed > kSweepAbove) {
                eraseDestroyed(live);
                continue;
            }
            for (Component* c : dying_) {
                if (!(c->inLive_ & bit)) continue;
                auto at = std::lower_bound(live.begin(), live.end(), c, orderLess);
                if (at != live.end() && *at == c) live.erase(at);
            }
        }
        eraseDestroyed(pendingStart_);
        eraseDestroyed(pendingCreate_);
        eraseDestroyed(orderPending_);

        // Components removed from live objects.
        for (Component* c : dying_) {
            Object& o = c->object();
            if (o.destroyed_) continue;
            auto& cs = o.components_;
            auto at = std::find_if(cs.begin(), cs.end(), [c](auto& p) { return p.get() == c; });
            if (at != cs.end()) cs.erase(at);  // frees it
        }
        dying_.clear();
        markedComponents_.clear();

        // Marked objects leave their live parents, then are freed (which revokes their references).
        for (Object* o : markedObjects_) {
            Transform* p = o->transform_.parent_;
            if (p && !p->object().destroyed_) {
                auto& sib = p->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), &o->transform_), sib.end());
            }
        }
        // Released copies go to their records, the rest is freed.
        auto leave = [this](std::unique_ptr<Object>& o) {
            detail::ReuseRecord* r = o->copy_;
            if (r && r->releasing) {
                r->parked.push_back(std::move(o));
                return;
            }
            if (r) forgetPart(*r, *o);
            freeing_.push_back(std::move(o));
        };
        if (markedObjects_.size() > kSweepAbove) {
            size_t kept = 0;
            for (size_t i = 0; i < objects_.size(); ++i) {
                if (objects_[i]->destroyed_) leave(objects_[i]);
                else objects_[kept++] = std::move(objects_[i]);
            }
            objects_.resize(kept);
        } else {
            std::sort(markedObjects_.begin(), markedObjects_.end(),
                      [](Object* a, Object* b) { return a->serial_ < b->serial_; });
            for (Object* o : markedObjects_) {
                auto at = std::lower_bound(objects_.begin(), objects_.end(), o->serial_,
                                           [](const std::unique_ptr<Object>& x, uint64_t s) { return x->serial_ < s; });
                if (at != objects_.end() && at->get() == o) {
                    leave(*at);
                    objects_.erase(at);
                }
            }
        }
        markedObjects_.clear();
        parkReleased();
        freeing_.clear();  // in creation order, once the world's lists no longer hold them
    }
    dropFinishedTasks();
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](auto& c) { return c->done; }), calls_.end());
}

// --- templates ---

Object& World::instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent) {
    BuildScope scope(*this);
    Object& root = t.build(*this, parent);
    root.transform().setPositionAndRotation(position, rotation);
    return root;
}

// --- reusable copies ---

World::Pool& World::poolOf(const std::shared_ptr<const Template>& t) {
    for (Pool& p : pools_)
        if (p.of.get() == t.get()) return p;
    pools_.push_back({t, {}, 0});
    return pools_.back();
}

Object& World::instantiateReusable(const std::shared_ptr<const Template>& t, Vec3 position, Quat rotation) {
    Pool& pool = poolOf(t);
    while (!pool.copies.empty()) {
        Object* root = pool.copies.back();
        pool.copies.pop_back();
        if (intactCopy(*root->copy_)) return reuseCopy(*root, position, rotation);
        std::vector<std::unique_ptr<Object>> spoilt = std::move(root->copy_->parked);  // freed here
    }
    ++reusableBuilt_;
    // Room for every copy built, so parking one never grows the pool.
    if (pool.copies.capacity() < ++pool.built) pool.copies.reserve(pool.built * 2);
    BuildScope scope(*this);
    Object& root = t->build(*this, nullptr);
    root.transform().setPositionAndRotation(position, rotation);
    recordCopy(root, t);  // before its hooks, which run when the scope closes
    return root;
}

void World::recordCopy(Object& root, const std::shared_ptr<const Template>& t) {
    auto r = std::make_unique<detail::ReuseRecord>();
    r->of = t;
    r->root = &root;
    // Parents before their children.
    std::vector<std::pair<Object*, int>> next{{&root, -1}};
    while (!next.empty()) {
        auto [o, parent] = next.back();
        next.pop_back();
        int index = static_cast<int>(r->parts.size());
        const Transform& tr = o->transform_;
        detail::ReuseRecord::Part part{o,
                                       parent,
                                       o->name_,
                                       o->tag_,
                                       o->id_,
                                       o->activeSelf_,
                                       tr.localPosition_,
                                       tr.localScale_,
                                       tr.localRotation_,
                                       tr.children_,
                                       {},
                                       {}};
        for (auto& c : o->components_) {
            part.components.push_back(c.get());
            part.enabled.push_back(c->enabled_);
            r->bySerial.push_back({nullptr, c.get()});
        }
        r->bySerial.push_back({o, nullptr});
        r->parts.push_back(std::move(part));
        for (auto it = tr.children_.rbegin(); it != tr.children_.rend(); ++it)
            next.push_back({&(*it)->object(), index});
        o->copy_ = r.get();
    }
    auto serialOf = [](const std::pair<Object*, Component*>& e) {
        return e.first ? e.first->serial_ : e.second->serial_;
    };
    std::sort(r->bySerial.begin(), r->bySerial.end(),
              [&](const auto& a, const auto& b) { return serialOf(a) < serialOf(b); });
    r->parked.reserve(r->parts.size());
    root.ownCopy_ = std::move(r);
}

void World::forgetPart(detail::ReuseRecord& r, Object& o) {
    // Freed with its copy: the copy's other parts forget the record, which goes with the root.
    if (&o == r.root) {
        for (auto& part : r.parts)
            if (part.object && part.object != &o) part.object->copy_ = nullptr;
        return;
    }
    // Freed on its own: what is left of the copy is no longer whole.
    for (auto& part : r.parts)
        if (part.object == &o) part.object = nullptr;
    r.broken = true;
    o.copy_ = nullptr;
}

bool World::intactCopy(const detail::ReuseRecord& r) const {
    if (r.broken) return false;
    for (const auto& part : r.parts) {
        const Object& o = *part.object;
        if (o.copy_ != &r || o.transform_.children_ != part.children) return false;
        if (o.components_.size() != part.components.size()) return false;
        for (size_t i = 0; i < part.components.size(); ++i)
            if (o.components_[i].get() != part.components[i]) return false;
    }
    return true;
}

void World::parkReleased() {
    for (detail::ReuseRecord* r : releasing_) {
        if (!r->releasing) continue;
        r->releasing = false;
        for (auto& e : timedDestroys_)
            if (Object* o = e.object.get(); o && o->copy_ == r) e.object.reset();
        for (const auto& part : r->parts)
            for (Component* c : part.components) {
                c->started_ = false;
                c->pendingStart_ = false;
                c->inLive_ = 0;
            }
        poolOf(r->of).copies.push_back(r->root);
    }
    releasing_.clear();
}

Object& World::reuseCopy(Object& root, Vec3 position, Quat rotation) {
    detail::ReuseRecord& r = *root.copy_;
    // New serials in the order of the first build: the copy orders everywhere as a new one would.
    for (auto& [o, c] : r.bySerial) (o ? o->serial_ : c->serial_) = nextSerial_++;
    for (auto& o : r.parked) objects_.push_back(std::move(o));
    r.parked.clear();
    for (const auto& part : r.parts) {
        Object& o = *part.object;
        o.name_ = part.name;
        o.tag_ = part.tag;
        o.id_ = part.id;
        o.activeSelf_ = part.activeSelf;
        o.destroyed_ = false;
        o.persistent_ = false;
        Object* parent = part.parent < 0 ? nullptr : r.parts[static_cast<size_t>(part.parent)].object;
        Transform& t = o.transform_;
        t.parent_ = parent ? &parent->transform_ : nullptr;
        t.children_ = part.children;
        t.localPosition_ = part.position;
        t.localRotation_ = part.rotation;
        t.localScale_ = part.scale;
        ++t.changes_;  // written past the setters: still colliders on it must see it
        o.activeInHierarchy_ = part.activeSelf && (!parent || parent->activeInHierarchy_);
        for (size_t i = 0; i < part.components.size(); ++i) {
            Component& c = *part.components[i];
            c.enabled_ = part.enabled[i];
            c.destroyed_ = false;
            c.enableCalled_ = false;
        }
    }
    for (auto& [o, c] : r.bySerial) {
        if (!c) continue;
        components_.push_back(c);
        if (passDepth_ > 0) orderPending_.push_back(c);
        else insertOrdered(*c);
    }
    root.transform_.setPositionAndRotation(position, rotation);
    for (auto& [o, c] : r.bySerial)
        if (c) c->onReuse();
    // The hooks of a fresh build, in creation order, once the whole copy is back.
    BuildScope scope(*this);
    for (auto& [o, c] : r.bySerial)
        if (c && c->object().activeInHierarchy_) activateComponent(*c);
    return root;
}

size_t World::pooledCopies() const {
    size_t n = 0;
    for (const Pool& p : pools_) n += p.copies.size();
    return n;
}

void World::freePools() {
    // A pooled copy had its disable hooks when it was released; its destroy hooks run now, as it goes for good.
    for (Pool& p : pools_)
        for (Object* root : p.copies)
            for (auto& [o, c] : root->copy_->bySerial)
                if (c && c->created_) {
                    c->created_ = false;
                    c->onDestroy();
                }
    for (Pool& p : pools_)
        for (Object* root : p.copies) {
            std::vector<std::unique_ptr<Object>> objects = std::move(root->copy_->parked);
            objects.clear();  // the root first; its record goes with it
        }
    pools_.clear();
}

// --- scenes ---

void World::registerScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

bool World::hasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

void World::loadScene(std::string_view name) {
    // Scene names come from code (saved levels are checked against hasScene first).
    DW_ASSERT(hasScene(name), fmt::format("scene '{}' is not registered; staying in scene '{}'", name, sceneName_));
    if (!hasScene(name)) return;
    pendingScene_ = std::string(name);
}

void World::loadSceneNow(std::string_view name) {
    loadScene(name);
    if (!pendingScene_.empty()) loadPendingScene();
}

void World::loadPendingScene() {
    std::string name = std::exchange(pendingScene_, {});
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return;
    for (auto& o : objects_)
        if (!o->parent() && !o->persistent_) markDestroyed(*o);
    removeMarked();
    freePools();  // their copies may refer to the old scene's objects
    sceneName_ = name;
    {
        BuildScope scope(*this);
        it->second(*this);
    }
    if (onSceneLoaded) onSceneLoaded(sceneName_);
}

// --- app lifecycle ---

void World::setPaused(bool paused) {
    paused_ = paused;
    forEachOrdered([paused](Component& c) {
        if (c.enableCalled_ && !c.destroyed_) c.onApplicationPause(paused);
    });
    if (paused) prefs_->flush();
}

void World::quit() {
    forEachOrdered([](Component& c) {
        if (c.enableCalled_ && !c.destroyed_) c.onApplicationQuit();
    });
    prefs_->flush();
    quit_ = true;
}

void World::post(std::function<void()> call) { queue_.push_back(std::move(call)); }

void World::addSystem(WorldSystem* system) {
    if (std::find(systems_.begin(), systems_.end(), system) != systems_.end()) return;
    systems_.push_back(system);
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const WorldSystem* a, const WorldSystem* b) { return a->systemOrder() < b->systemOrder(); });
}

void World::removeSystem(WorldSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

// --- the frame ---

void World::frame(float dtSeconds) {
    // 1. Callbacks and clicks queued since the last frame.
    runQueue();
    // 2. Advance the clock.
    advanceClock(dtSeconds);
    // 3. First frames of everything shown since the last pass.
    runStartPass();
    // 4. Physics steps: per-step hooks, then bodies move, then trigger reports.
    runFixedSteps();
    // 5. Per-frame hooks.
    runPass(1, &Component::onUpdate);
    // 6. Delayed calls that are due.
    runDelayedCalls();
    // 7. Timed routines that are due.
    runRoutines();
    // 8. After-frame hooks.
    runPass(2, &Component::onLateUpdate);
    // 9. Removals and the scene load wait until here, so no pass above lost an object under it.
    endOfFrame();
}

void World::runQueue() {
    // Calls posted while these run wait for the next frame. The two queues trade places, so a frame with nothing
    // posted allocates nothing (a fresh deque would).
    queueNow_.swap(queue_);
    for (size_t i = 0; i < queueNow_.size(); ++i) queueNow_[i]();
    queueNow_.clear();
}

void World::advanceClock(float dt) {
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    ++time_.frame_;
    double want = static_cast<double>(dt) * 1e6 * time_.timeScale_ + time_.carryMicros_;
    int64_t step = static_cast<int64_t>(std::llround(want));
    if (step < 0) step = 0;
    time_.carryMicros_ = want - static_cast<double>(step);
    time_.micros_ += step;
    time_.deltaTime_ = static_cast<float>(static_cast<double>(step) * 1e-6);
    time_.unscaledDeltaTime_ = dt;
    time_.realSeconds_ += dt;
    time_.fixedAccumulatorMicros_ += step;
}

void World::runStartPass() {
    while (!pendingStart_.empty()) {
        startBuffer_.swap(pendingStart_);
        pendingStart_.clear();
        std::sort(startBuffer_.begin(), startBuffer_.end(), orderLess);
        for (Component* c : startBuffer_) {
            c->pendingStart_ = false;
            if (c->started_ || !c->enableCalled_ || c->isDestroyed()) continue;
            c->started_ = true;
            c->onStart();
            if (c->enableCalled_ && !c->isDestroyed()) noteLive(*c);
        }
        startBuffer_.clear();
    }
}

void World::runFixedSteps() {
    int64_t stepMicros = toMicros(time_.fixedDeltaTime_);
    if (stepMicros <= 0) stepMicros = 1;
    while (time_.fixedAccumulatorMicros_ >= stepMicros) {
        time_.fixedAccumulatorMicros_ -= stepMicros;
        time_.inFixedStep_ = true;
        runPass(0, &Component::onFixedUpdate);
        for (WorldSystem* s : systems_) s->stepBodies(time_.fixedDeltaTime_);
        for (WorldSystem* s : systems_) s->reportTriggers();
        time_.inFixedStep_ = false;
    }
}

void World::insertOrdered(Component& c) {
    // Serials only grow, so a newcomer goes after every component of its order.
    auto at = std::upper_bound(ordered_.begin(), ordered_.end(), c.order_,
                               [](int order, const Component* o) { return order < o->order_; });
    ordered_.insert(at, &c);
}

void World::mergePendingOrder() {
    // Insert in creation order; each goes after the ones of its order that came before it.
    for (size_t i = 0; i < orderPending_.size(); ++i) insertOrdered(*orderPending_[i]);
    orderPending_.clear();
}

template <class F>
void World::forEachOrdered(F&& visit) {
    // Nothing is inserted into or removed from ordered_ while it is walked (newcomers wait in orderPending_;
    // removals wait for the end of the frame); the bound is read each time all the same.
    ++passDepth_;
    for (size_t i = 0; i < ordered_.size(); ++i) visit(*ordered_[i]);
    if (--passDepth_ == 0 && !orderPending_.empty()) mergePendingOrder();
}

void World::runPass(int pass, void (Component::*hook)()) {
    // Components added during the pass are not walked: they start at the next first-frame pass at the earliest.
    auto& live = live_[pass];
    size_t i = 0;
    liveWalks_[pass].push_back(&i);
    for (; i < live.size(); ++i) {
        Component& c = *live[i];
        if (c.started_ && c.enableCalled_ && !c.destroyed_) (c.*hook)();
    }
    liveWalks_[pass].pop_back();
}

void World::noteLive(Component& c) {
    for (int k = 0; k < kPasses; ++k) {
        uint8_t bit = static_cast<uint8_t>(1u << k);
        if ((c.inLive_ | c.skipHooks_) & bit) continue;
        c.inLive_ |= bit;
        auto& live = live_[k];
        auto at = std::upper_bound(live.begin(), live.end(), &c, orderLess);
        size_t place = static_cast<size_t>(at - live.begin());
        live.insert(at, &c);
        for (size_t* walk : liveWalks_[k])
            if (place <= *walk) ++*walk;  // before the walk's place: it stays on the component it was at
    }
}

void World::dropStaleLive() {
    if (!std::exchange(liveStale_, false)) return;
    for (int k = 0; k < kPasses; ++k) {
        uint8_t bit = static_cast<uint8_t>(1u << k);
        auto& live = live_[k];
        live.erase(std::remove_if(live.begin(), live.end(),
                                  [bit](Component* c) {
                                      bool keep =
                                          c->started_ && c->enableCalled_ && !c->destroyed_ && !(c->skipHooks_ & bit);
                                      if (!keep) c->inLive_ &= static_cast<uint8_t>(~bit);
                                      return !keep;
                                  }),
                   live.end());
    }
}

void World::endOfFrame() {
    int64_t now = time_.micros();
    for (size_t i = 0; i < timedDestroys_.size(); ++i) {
        TimedDestroy& e = timedDestroys_[i];
        if (e.dueMicros > now) continue;
        Object* o = e.object.get();
        e.object.reset();
        if (!o) continue;
        if (e.release) release(*o);
        else destroy(*o);
    }
    timedDestroys_.erase(
        std::remove_if(timedDestroys_.begin(), timedDestroys_.end(), [](const TimedDestroy& e) { return !e.object; }),
        timedDestroys_.end());
    removeMarked();
    if (!pendingScene_.empty()) loadPendingScene();
    dropStaleLive();
    for (WorldSystem* s : systems_) s->endOfFrame();
}

// --- delayed calls ---

void World::addDelayedCall(Component& owner, std::string_view name, float delay, float period,
                           std::function<void()> f) {
    if (owner.isDestroyed() || !f) return;
    std::unique_ptr<DelayedCall> dc;
    if (spareCalls_.empty()) {
        dc = std::make_unique<DelayedCall>();
    } else {
        dc = std::move(spareCalls_.back());
        spareCalls_.pop_back();
        dc->done = false;
    }
    dc->owner = &owner;
    dc->name.assign(name);
    dc->dueMicros = time_.micros() + toMicros(delay);
    dc->periodMicros = period > 0 ? std::max<int64_t>(toMicros(period), 1) : (period < 0 ? -1 : 1);
    dc->seq = nextCallSeq_++;
    dc->call = std::move(f);
    calls_.push_back(std::move(dc));
}

void World::cancelDelayedCalls(Component& owner, std::string_view name, bool all) {
    for (auto& dc : calls_)
        if (dc->owner == &owner && (all || dc->name == name)) dc->done = true;
}

bool World::hasDelayedCall(const Component& owner, std::string_view name, bool any) const {
    for (auto& dc : calls_)
        if (!dc->done && dc->owner == &owner && (any || dc->name == name)) return true;
    return false;
}

void World::runDelayedCalls() {
    int64_t now = time_.micros();
    dueCalls_.clear();
    for (auto& dc : calls_)
        if (!dc->done && dc->dueMicros <= now) dueCalls_.push_back(dc.get());
    std::sort(dueCalls_.begin(), dueCalls_.end(), [](const DelayedCall* a, const DelayedCall* b) {
        return a->dueMicros != b->dueMicros ? a->dueMicros < b->dueMicros : a->seq < b->seq;
    });
    for (DelayedCall* dc : dueCalls_) {
        if (dc->done || dc->owner->isDestroyed()) continue;
        if (dc->periodMicros < 0) {
            dc->done = true;
        } else {
            dc->dueMicros += dc->periodMicros;
            dc->seq = nextCallSeq_++;
        }
        // Copy: the call may cancel itself or add calls, which must not disturb what runs now.
        std::function<void()> f = dc->call;
        f();
    }
    dueCalls_.clear();
    // Finished entries are kept for the next calls (their name and call storage with them).
    size_t kept = 0;
    for (size_t i = 0; i < calls_.size(); ++i) {
        if (calls_[i]->done) {
            calls_[i]->call = nullptr;
            spareCalls_.push_back(std::move(calls_[i]));
        } else {
            calls_[kept++] = std::move(calls_[i]);
        }
    }
    calls_.resize(kept);
}

size_t World::delayedCallCount() const {
    size_t n = 0;
    for (auto& dc : calls_) n += dc->done ? 0 : 1;
    return n;
}

// --- routines ---

size_t World::routineCount() const {
    size_t n = 0;
    for (auto& t : tasks_) n += t->finished ? 0 : 1;
    return n;
}

RoutineHandle World::startRoutine(Component& owner, Routine routine, detail::RoutineTask* parent) {
    std::unique_ptr<detail::RoutineTask> task;
    if (spareTasks_.empty()) {
        task = std::make_unique<detail::RoutineTask>();
    } else {
        task = std::move(spareTasks_.back());
        spareTasks_.pop_back();
        *task = detail::RoutineTask{};
    }
    task->id = nextRoutineId_++;
    task->owner = &owner;
    task->handle = routine.release();
    task->handle.promise().task = task.get();
    task->parent = parent;
    if (parent) parent->child = task.get();
    detail::RoutineTask& t = *task;
    tasks_.push_back(std::move(task));
    resume(t);  // the first segment runs synchronously
    return {t.id};
}

bool World::startChildRoutine(detail::RoutineTask& parent, Routine child) {
    RoutineHandle h = startRoutine(*parent.owner, std::move(child), &parent);
    // A parent stopped during the child's first segment stays suspended, so its own resume ends it.
    if (parent.stopRequested) return true;
    for (auto& t : tasks_)
        if (t->id == h.id) return !t->finished;
    return false;
}

void World::resume(detail::RoutineTask& t) {
    t.running = true;
    t.resumedFrame = time_.frameCount();
    t.wait = detail::WaitKind::none;
    t.predicate = nullptr;
    t.handle.resume();
    t.running = false;
    if (t.handle.done()) finishTask(t);
    else if (t.stopRequested) killTask(t);
}

void World::finishTask(detail::RoutineTask& t) {
    if (t.finished) return;
    t.finished = true;
    if (t.handle) {
        // Routines handle the faults of their data themselves; an exception that escapes one is a bug in it.
        if (auto e = t.handle.promise().error) {
            std::string what = "an unknown error";
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                what = ex.what();
            } catch (...) {}
            bool endedCleanly = false;
            DW_ASSERT(endedCleanly, fmt::format("routine on {} ({}) ended with an error: {}", t.owner->object().name(),
                                                t.owner->typeName(), what));
        }
        t.handle.destroy();
        t.handle = {};
    }
    detail::RoutineTask* parent = std::exchange(t.parent, nullptr);
    if (parent && !parent->finished && parent->child == &t) {
        parent->child = nullptr;
        if (parent->running) return;  // still inside its own await: it goes on when that returns false
        // The awaiting routine goes on in the same frame unless it already ran in it.
        if (parent->resumedFrame != time_.frameCount()) resume(*parent);
        else parent->wait = detail::WaitKind::nextFrame;
    }
}

void World::killTask(detail::RoutineTask& t) {
    if (t.finished) return;
    if (t.running) {
        // Stopped from inside its own segment: the frame is destroyed once the segment returns.
        t.stopRequested = true;
        return;
    }
    t.finished = true;
    if (t.child) {
        detail::RoutineTask* c = std::exchange(t.child, nullptr);
        c->parent = nullptr;
        killTask(*c);
    }
    if (t.parent) {
        detail::RoutineTask* p = std::exchange(t.parent, nullptr);
        if (p->child == &t) {
            p->child = nullptr;
            if (!p->finished) p->wait = detail::WaitKind::nextFrame;  // a stopped child counts as ended
        }
    }
    if (t.handle) {
        t.handle.destroy();
        t.handle = {};
    }
}

void World::stopRoutine(Component& owner, RoutineHandle h) {
    if (!h) return;
    for (auto& t : tasks_)
        if (t->id == h.id && t->owner == &owner) killTask(*t);
}

void World::stopRoutinesOf(Component& owner) {
    for (auto& t : tasks_)
        if (t->owner == &owner && !t->finished) killTask(*t);
}

void World::runRoutines() {
    int64_t frame = time_.frameCount();
    int64_t now = time_.micros();
    double real = time_.realtimeSinceStartup();
    // Routines started during this pass are appended and wait for a later frame.
    size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        detail::RoutineTask& t = *tasks_[i];
        if (t.finished || t.running || t.resumedFrame == frame || t.suspendedFrame == frame) continue;
        bool due = false;
        switch (t.wait) {
            case detail::WaitKind::gameTime: due = now >= t.dueMicros; break;
            case detail::WaitKind::realTime: due = real >= t.dueRealSeconds; break;
            case detail::WaitKind::nextFrame: due = true; break;
            case detail::WaitKind::predicate: due = !t.predicate || t.predicate(); break;
            case detail::WaitKind::child:
            case detail::WaitKind::none: break;
        }
        if (due && !t.finished) resume(t);
    }
    dropFinishedTasks();
}

void World::dropFinishedTasks() {
    size_t kept = 0;
    for (size_t i = 0; i < tasks_.size(); ++i) {
        auto& t = tasks_[i];
        if (t->finished && !t->running) spareTasks_.push_back(std::move(t));
        else tasks_[kept++] = std::move(t);
    }
    tasks_.resize(kept);
}

}  // namespace dw
