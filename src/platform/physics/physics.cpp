#include "platform/physics/physics.hpp"

#include "platform/render/camera.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <typeinfo>

#include "platform/physics/collision.hpp"

namespace dw {

namespace {

constexpr int kMaxCellsPerProxy = 64;  // larger colliders skip the grid and are tested against everything
// A grid's table has at most this many cells, or four per entry if more, so building it stays in proportion.
constexpr double kMinGridCells = 256;
constexpr int kPushPasses = 4;

float maxAbs3(Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

bool finite(const Aabb& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

void fillFrame(const Transform& t, WorldShape& s) {
    Quat q = t.rotation();
    s.axis[0] = q * Vec3::right();
    s.axis[1] = q * Vec3::up();
    s.axis[2] = q * Vec3::forward();
}

// What each kind sets of a shape; the other fields keep their defaults.
void boxShape(const BoxCollider& c, WorldShape& s) {
    const Transform& t = c.object().transform();
    s.center = t.transformPoint(c.center);
    fillFrame(t, s);
    Vec3 sc = t.lossyScale();
    s.half = {std::fabs(sc.x * c.size.x) * 0.5f, std::fabs(sc.y * c.size.y) * 0.5f, std::fabs(sc.z * c.size.z) * 0.5f};
}

void sphereShape(const SphereCollider& c, WorldShape& s) {
    const Transform& t = c.object().transform();
    s.center = t.transformPoint(c.center);
    s.radius = std::fabs(c.radius) * maxAbs3(t.lossyScale());
}

void capsuleShape(const CapsuleCollider& c, WorldShape& s) {
    const Transform& t = c.object().transform();
    s.center = t.transformPoint(c.center);
    fillFrame(t, s);
    Vec3 sc = t.lossyScale();
    s.radius = std::fabs(c.radius) * std::max(std::fabs(sc.x), std::fabs(sc.z));
    float total = std::max(std::fabs(c.height * sc.y), 2 * s.radius);
    s.halfSegment = total * 0.5f - s.radius;
}

}  // namespace

// --- colliders ---

const std::string& Collider::tag() const { return object().tag(); }
bool Collider::compareTag(std::string_view t) const { return object().compareTag(t); }
Rigidbody* Collider::attachedRigidbody() const { return physics_ ? body_ : nullptr; }

Collider::~Collider() {
    if (physics_) physics_->forget(*this);
}

void Collider::onEnable() { world().service<Physics>().addCollider(*this); }

void Collider::onDisable() {
    if (physics_) physics_->removeCollider(*this);
}

WorldShape BoxCollider::worldShape() const {
    WorldShape s;
    s.kind = ColliderShape::box;
    boxShape(*this, s);
    return s;
}

WorldShape SphereCollider::worldShape() const {
    WorldShape s;
    s.kind = ColliderShape::sphere;
    sphereShape(*this, s);
    return s;
}

WorldShape CapsuleCollider::worldShape() const {
    WorldShape s;
    s.kind = ColliderShape::capsule;
    capsuleShape(*this, s);
    return s;
}

// --- rigid bodies ---

void Rigidbody::addForce(Vec3 f, ForceMode mode) {
    if (isKinematic) return;
    float m = std::max(mass, 1e-6f);
    switch (mode) {
        case ForceMode::force: acceleration_ += f / m; break;
        case ForceMode::acceleration: acceleration_ += f; break;
        case ForceMode::impulse: velocityChange_ += f / m; break;
        case ForceMode::velocityChange: velocityChange_ += f; break;
    }
}

Rigidbody::~Rigidbody() {
    if (physics_) physics_->forget(*this);
}

void Rigidbody::onEnable() { world().service<Physics>().addBody(*this); }

void Rigidbody::onDisable() {
    if (physics_) physics_->removeBody(*this);
}

// --- the physics world ---

Physics::Physics(World& world) : world_(world) {
    world_.addSystem(this);
    // Sized for a busy level up front; beyond that they grow to the level's peak and then stay.
    proxies_.reserve(512);
    oldProxies_.reserve(512);
    boxes_.reserve(512);
    statics_.reserve(256);
    staticInputs_.reserve(256);
    movingProxies_.reserve(128);
    groupedProxies_.reserve(512);
    staticKey_.reserve(256);
    staticNow_.reserve(256);
    for (Grid* g : {&staticGrid_, &movingGrid_, &groupedGrid_}) {
        g->members.reserve(512);
        g->ranges.reserve(512);
        g->entries.reserve(2048);
    }
    pairs_.reserve(1024);
    nextPairs_.reserve(1024);
    movingPairs_.reserve(1024);
    sortedPairs_.reserve(1024);
    volumeStart_.reserve(513);
    staticPairs_.reserve(256);
    events_.reserve(256);
    enterEvents_.reserve(256);
    removalEvents_.reserve(64);
    stamp_.reserve(512);
    pushedBodies_.reserve(64);
}

Physics::~Physics() {
    world_.removeSystem(this);
    for (Collider* c : colliders_) c->physics_ = nullptr, c->body_ = nullptr;
    for (Rigidbody* b : bodies_) b->physics_ = nullptr;
}

bool Physics::isStaticSolid(const Collider& c) const { return !c.isTrigger && !c.body_; }

// Volumes come early in a level (stations), so this stops at the first collider or so.
bool Physics::anyVolume() const {
    return std::any_of(colliders_.begin(), colliders_.end(),
                       [](const Collider* c) { return c->isTrigger && !c->isDestroyed(); });
}

void Physics::staticSolids(std::vector<Collider*>& out) const {
    out.clear();
    for (Collider* c : colliders_)
        if (isStaticSolid(*c) && !c->isDestroyed()) out.push_back(c);
}

void Physics::addCollider(Collider& c) {
    if (c.physics_) return;
    layoutStale_ = true;
    auto at = std::lower_bound(colliders_.begin(), colliders_.end(), &c,
                               [](const Collider* a, const Collider* b) { return a->serial() < b->serial(); });
    colliders_.insert(at, &c);
    c.physics_ = this;
    c.body_ = nullptr;
    proxiesFresh_ = false;
    for (Object* o = &c.object(); o && !c.body_; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->physics_ == this) {
                c.body_ = rb;
                break;
            }
    if (isStaticSolid(c)) ++staticGeneration_;
}

void Physics::removeCollider(Collider& c) {
    if (!c.physics_) return;
    layoutStale_ = true;
    bool wasStatic = isStaticSolid(c);
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
    c.physics_ = nullptr;
    c.body_ = nullptr;
    proxiesFresh_ = false;
    if (wasStatic) ++staticGeneration_;

    // The exits it causes are reported now, once: as a volume, for each object it held; as another object's
    // collider, for each volume of which it was the last one inside.
    std::vector<Event> nested;
    std::vector<Event>& out = removalDepth_ == 0 ? removalEvents_ : nested;
    out.clear();
    for (size_t i = 0; i < pairs_.size();) {
        const Pair& p = pairs_[i];
        size_t end = i;
        while (end < pairs_.size() && pairs_[end].volumeSerial == p.volumeSerial &&
               pairs_[end].objectSerial == p.objectSerial)
            ++end;
        bool reported = p.reported;
        if (p.volume == &c) {
            if (reported) out.push_back({&c, p.other, p.volumeSerial, p.objectSerial, p.colliderSerial, false});
        } else {
            size_t mine = 0;
            for (size_t k = i; k < end; ++k) mine += pairs_[k].other == &c ? 1 : 0;
            if (mine > 0 && mine == end - i && reported)
                out.push_back({p.volume, &c, p.volumeSerial, p.objectSerial, c.serial(), false});
        }
        i = end;
    }
    pairs_.erase(
        std::remove_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) { return p.volume == &c || p.other == &c; }),
        pairs_.end());
    ++pairEdits_;
    if (out.empty()) return;
    std::sort(out.begin(), out.end(), eventLess);
    ++removalDepth_;
    for (const Event& e : out) deliver(*e.volume, *e.other, false, e.volumeSerial, e.objectSerial);
    --removalDepth_;
    out.clear();
}

// A component freed while still registered (never through the lifecycle): dropped without reports.
void Physics::forget(Collider& c) {
    layoutStale_ = true;
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
    pairs_.erase(
        std::remove_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) { return p.volume == &c || p.other == &c; }),
        pairs_.end());
    ++pairEdits_;
    c.physics_ = nullptr;
    proxiesFresh_ = false;
    ++staticGeneration_;
}

void Physics::forget(Rigidbody& b) {
    layoutStale_ = true;
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &b), bodies_.end());
    b.physics_ = nullptr;
    proxiesFresh_ = false;
    // Freed outside the lifecycle: its object may be half taken apart, so every other collider is looked at.
    for (Collider* c : colliders_)
        if (c->body_ == &b) refreshAttachment(*c);
}

void Physics::addBody(Rigidbody& b) {
    if (b.physics_) return;
    auto at = std::lower_bound(bodies_.begin(), bodies_.end(), &b,
                               [](const Rigidbody* x, const Rigidbody* y) { return x->serial() < y->serial(); });
    bodies_.insert(at, &b);
    b.physics_ = this;
    refreshAttachments(b.object());
}

void Physics::removeBody(Rigidbody& b) {
    if (!b.physics_) return;
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &b), bodies_.end());
    b.physics_ = nullptr;
    refreshAttachments(b.object());
}

void Physics::refreshAttachment(Collider& c) {
    layoutStale_ = true;
    bool wasStatic = isStaticSolid(c);
    c.body_ = nullptr;
    for (Object* o = &c.object(); o && !c.body_; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->physics_ == this) {
                c.body_ = rb;
                break;
            }
    if (wasStatic != isStaticSolid(c)) ++staticGeneration_;
}

// A body coming or going changes only the attachments of colliders at or below its object (a flying item's body
// does not make the whole level's colliders look again).
void Physics::refreshAttachments(Object& root) {
    proxiesFresh_ = false;
    walk_.clear();
    walk_.push_back(&root);
    while (!walk_.empty()) {
        Object* o = walk_.back();
        walk_.pop_back();
        for (auto& comp : o->components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->physics_ == this) refreshAttachment(*c);
        for (Transform* ch : o->transform().children()) walk_.push_back(&ch->object());
    }
}

bool Physics::overlaps(const Collider& a, const Collider& b) {
    return collision::overlap(a.worldShape(), b.worldShape());
}

bool Physics::isInside(const Collider& volume, const Object& other) const {
    return findGroup(volume.serial(), other.serial()) != nullptr;
}

// --- the step ---

void Physics::stepBodies(float dt) {
    // 1. Forces, gravity and drag move the free bodies.
    integrate(dt);
    // 2. Every shape once, as the bodies now stand.
    bool anyDynamic = std::any_of(bodies_.begin(), bodies_.end(),
                                  [](const Rigidbody* b) { return !b->isKinematic && !b->isDestroyed(); });
    bool anyVolume = this->anyVolume();
    proxiesFresh_ = false;
    if (!anyDynamic && !anyVolume) return;
    refreshProxies();
    // 3. Free bodies leave the solids they moved into.
    if (anyDynamic) pushOut();
    proxiesFresh_ = true;
}

void Physics::integrate(float dt) {
    for (Rigidbody* b : bodies_) {
        Vec3 acc = b->acceleration_, dv = b->velocityChange_;
        b->acceleration_ = {};
        b->velocityChange_ = {};
        if (b->isKinematic || b->isDestroyed()) continue;
        if (b->useGravity) acc += gravity;
        Vec3 v = (b->velocity + (acc * dt + dv)) * std::max(0.0f, 1.0f - std::max(0.0f, b->drag) * dt);
        b->velocity = v;
        if (v.sqrLength() > 0) {
            Transform& t = b->object().transform();
            t.setPosition(t.position() + v * dt);
        }
    }
}

void Physics::Grid::clear(int cellShift, double perMember, bool looseCells) {
    baseShift = cellShift;
    cellsPerMember = perMember;
    loose = looseCells;
    members.clear();
    ranges.clear();
    all = {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
           std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
}

void Physics::Grid::finish() {
    oversized.clear();
    entries.clear();
    width = height = 0;
    if (members.empty()) return;
    // Coarser cells when what it holds is spread too far for a table in proportion to it.
    double most = std::max(kMinGridCells, cellsPerMember * static_cast<double>(members.size()));
    for (shift = baseShift;; ++shift) {
        originX = all.x0 >> shift, originZ = all.z0 >> shift;
        width = (all.x1 >> shift) - originX + 1, height = (all.z1 >> shift) - originZ + 1;
        if (static_cast<double>(width) * static_cast<double>(height) <= most) break;
    }
    size_t cells = static_cast<size_t>(width * height);
    start.assign(cells + 1, 0);
    if (loose) {
        finishLoose(cells);
        return;
    }
    // Count, then place by prefix sums in member order, so that each cell lists its ids in the order they came.
    // The ranges become the grid's own cells (x1 < x0 for an oversized one), worked out once for both loops; the
    // grid spans every member, so nothing needs clipping. Most members lie in one cell: no loops for them.
    uint32_t* count = start.data() + 1;
    for (CellRange& r : ranges) {
        int64_t x0 = (r.x0 >> shift) - originX, x1 = (r.x1 >> shift) - originX;
        int64_t z0 = (r.z0 >> shift) - originZ, z1 = (r.z1 >> shift) - originZ;
        r = {x0, x1, z0, z1};
        if (x0 == x1 && z0 == z1) {
            ++count[z0 * width + x0];
            continue;
        }
        if ((x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCellsPerProxy) {
            r.x1 = x0 - 1;
            continue;
        }
        for (int64_t z = z0; z <= z1; ++z)
            for (int64_t x = x0; x <= x1; ++x) ++count[z * width + x];
    }
    for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
    entries.resize(start[cells]);
    cursor.assign(start.begin(), start.end() - 1);
    for (size_t m = 0; m < members.size(); ++m) {
        const CellRange& r = ranges[m];
        if (r.x0 == r.x1 && r.z0 == r.z1) {
            entries[cursor[static_cast<size_t>(r.z0 * width + r.x0)]++] = members[m];
            continue;
        }
        if (r.x1 < r.x0) {
            oversized.push_back(members[m]);
            continue;
        }
        for (int64_t z = r.z0; z <= r.z1; ++z)
            for (int64_t x = r.x0; x <= r.x1; ++x) entries[cursor[static_cast<size_t>(z * width + x)]++] = members[m];
    }
}

// Each member's centre cell goes into its range's x0 (x1 < x0 marks an oversized one).
void Physics::Grid::finishLoose(size_t cells) {
    margin = 0;
    const int64_t reach = int64_t{1} << baseShift;
    uint32_t* count = start.data() + 1;
    for (CellRange& r : ranges) {
        int64_t cx = (r.x0 + r.x1) >> 1, cz = (r.z0 + r.z1) >> 1;
        int64_t m = std::max(std::max(cx - r.x0, r.x1 - cx), std::max(cz - r.z0, r.z1 - cz));
        if (m > reach) {
            r.x1 = r.x0 - 1;
            continue;
        }
        margin = std::max(margin, m);
        r.x0 = ((cz >> shift) - originZ) * width + ((cx >> shift) - originX);
        r.x1 = r.x0;
        ++count[r.x0];
    }
    for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
    entries.resize(start[cells]);
    cursor.assign(start.begin(), start.end() - 1);
    for (size_t m = 0; m < members.size(); ++m) {
        const CellRange& r = ranges[m];
        if (r.x1 < r.x0) oversized.push_back(members[m]);
        else entries[cursor[static_cast<size_t>(r.x0)]++] = members[m];
    }
}

template <class F>
void Physics::Grid::query(const CellRange& r, F&& visit) const {
    int64_t x0, x1, z0, z1;
    if (width > 0 &&
        clip(loose ? CellRange{r.x0 - margin, r.x1 + margin, r.z0 - margin, r.z1 + margin} : r, x0, x1, z0, z1))
        for (int64_t z = z0; z <= z1; ++z) {
            // A row's cells are neighbours in the table: one run of entries.
            uint32_t from = start[static_cast<size_t>(z * width + x0)];
            uint32_t to = start[static_cast<size_t>(z * width + x1) + 1];
            for (uint32_t k = from; k < to; ++k) visit(entries[k]);
        }
    for (uint32_t id : oversized) visit(id);
}

// The list of proxies (which collider, object, body, serial) is made again only when a collider or body comes or
// goes, or a collider's attachment changes; the steps between only read each shape, without a virtual call.
void Physics::refreshProxies() {
    float cs = cellSize > 0.01f ? cellSize : 0.01f;
    fineInverse_ = 4.0 / static_cast<double>(cs);
    const bool cellChanged = gridCell_ != cs;
    bool staticChanged = cellChanged;
    if (cellChanged) layoutStale_ = true;  // every collider's cells change, the still ones' too
    if (!layoutStale_ && !readShapes(staticChanged)) layoutStale_ = true;
    if (layoutStale_) {
        // Flying items come and go every few frames: the colliders that stayed keep their proxies, and when the
        // ones without a body are those of the last list, in its order, their grid and pairs stand as they were.
        bool reuse = !cellChanged;
        if (!rebuildProxies(reuse)) staticChanged = true;  // the keys are compared below
        if (reuse && !readShapes(staticChanged)) {
            rebuildProxies(false);
            staticChanged = true;
        }
    }
    if (staticChanged) {
        auto same = [](const StaticKey& a, const StaticKey& b) {
            return a.serial == b.serial && a.trigger == b.trigger && sameShape(a.shape, b.shape);
        };
        staticNow_.clear();
        for (uint32_t i : statics_)
            staticNow_.push_back({proxies_[i].colliderSerial, proxies_[i].trigger, proxies_[i].shape});
        bool changed = gridCell_ != cs || staticNow_.size() != staticKey_.size();
        for (size_t k = 0; !changed && k < staticNow_.size(); ++k) changed = !same(staticNow_[k], staticKey_[k]);
        if (changed) {
            staticKey_.swap(staticNow_);
            gridCell_ = cs;
            staticGrid_.clear(2);
            for (uint32_t k = 0; k < statics_.size(); ++k) staticGrid_.add(k, proxies_[statics_[k]].cells);
            staticGrid_.finish();
            staticPairsStale_ = true;
        }
    }
    buildMovingGrid(true);
}

bool Physics::sameShape(const WorldShape& x, const WorldShape& y) {
    auto eq = [](Vec3 u, Vec3 v) { return u.x == v.x && u.y == v.y && u.z == v.z; };
    return x.kind == y.kind && eq(x.center, y.center) && eq(x.axis[0], y.axis[0]) && eq(x.axis[1], y.axis[1]) &&
           eq(x.axis[2], y.axis[2]) && eq(x.half, y.half) && x.radius == y.radius && x.halfSegment == y.halfSegment;
}

// Every collider's shape as it stands, into the proxies as they are. False when the list itself must be made again
// (a collider marked for destruction, or one at a non-finite place). `staticChanged` is set when a collider without
// a body is not where the static grid has it.
bool Physics::readShapes(bool& staticChanged) {
    uint32_t k = 0;  // index into staticKey_
    const auto count = static_cast<uint32_t>(proxies_.size());
    Proxy* const proxies = proxies_.data();
    Aabb* const boxes = boxes_.data();
    for (uint32_t i = 0; i < count; ++i) {
        Proxy& p = proxies[i];
        const Collider* c = p.collider;
        if (c->isDestroyed()) return false;
        if (p.fresh) {  // read by rebuildProxies a moment ago
            p.fresh = false;
            continue;
        }
        const bool trigger = c->isTrigger;
        const int group = c->collisionGroup;
        if (p.body && (trigger != p.trigger || group != p.group)) classStale_ = true;  // which grid it belongs in
        p.trigger = trigger;
        p.group = group;
        if (!p.body) {
            // Walls, desks and stations mostly stand still: when nothing their shape is made from has changed, it
            // is the one the static grid holds.
            if (k >= staticKey_.size()) staticChanged = true;
            bool same = p.direct && staticInputs_[k].same(*c, p.shape.kind);
            if (same) {
                staticChanged |= !staticChanged && staticKey_[k].trigger != p.trigger;
                ++k;
                continue;
            }
        }
        if (p.direct && p.shape.kind == ColliderShape::sphere) {
            // The commonest collider (every flying item): its bounds without the segment of the general case, and
            // at the top of its hierarchy, its place without walking it.
            const auto& sphere = static_cast<const SphereCollider&>(*c);
            const Transform& t = p.object->transform();
            if (!t.parent()) {
                p.shape.center = t.localRotation() * scale(t.localScale(), sphere.center) + t.localPosition();
                p.shape.radius = std::fabs(sphere.radius) * maxAbs3(t.localScale());
            } else {
                sphereShape(sphere, p.shape);
            }
            Vec3 r{p.shape.radius, p.shape.radius, p.shape.radius};
            p.bounds = {p.shape.center - r, p.shape.center + r};
        } else {
            if (!p.direct) p.shape = c->worldShape();
            else if (p.shape.kind == ColliderShape::box) boxShape(static_cast<const BoxCollider&>(*c), p.shape);
            else capsuleShape(static_cast<const CapsuleCollider&>(*c), p.shape);
            p.bounds = p.shape.bounds();
        }
        if (!finite(p.bounds)) return false;
        p.dynamic = !p.trigger && p.body && !p.body->isKinematic && !p.body->isDestroyed();
        p.cells = cellRange(p.bounds);
        boxes[i] = p.bounds;
        if (!p.body) {
            if (!staticChanged) {
                const StaticKey& key = staticKey_[k];
                staticChanged =
                    key.serial != p.colliderSerial || key.trigger != p.trigger || !sameShape(key.shape, p.shape);
            }
            ++k;
        }
    }
    if (k != staticKey_.size()) staticChanged = true;
    return true;
}

// Whether the collider's own fields and its placement are what they were at the last call, and remembers them for
// the next. The placement stands exactly while the change counts of its transform and every ancestor's do: a
// parent's count also goes up when it is given a parent of its own, so the chain itself is the same.
bool Physics::StaticInput::same(const Collider& c, ColliderShape kind) {
    uint32_t counts[kDepth] = {};
    int depth = 0;
    for (const Transform* t = &c.object().transform(); t; t = t->parent()) {
        if (depth == kDepth) return valid = false;
        counts[depth++] = t->changeCount();
    }
    Vec3 ctr = c.center;
    float a = 0, b = 0, d = 0;
    if (kind == ColliderShape::box) {
        Vec3 size = static_cast<const BoxCollider&>(c).size;
        a = size.x, b = size.y, d = size.z;
    } else if (kind == ColliderShape::sphere) {
        a = static_cast<const SphereCollider&>(c).radius;
    } else {
        a = static_cast<const CapsuleCollider&>(c).radius;
        b = static_cast<const CapsuleCollider&>(c).height;
    }
    const float now[kFields] = {ctr.x, ctr.y, ctr.z, a, b, d};
    bool unchanged = valid;
    for (int k = 0; k < kDepth; ++k) unchanged &= counts[k] == changes[k];
    for (int k = 0; k < kFields; ++k) unchanged &= now[k] == fields[k];  // a NaN never matches: read every step
    if (!unchanged) {
        std::copy(counts, counts + kDepth, changes);
        std::copy(now, now + kFields, fields);
    }
    valid = true;
    return unchanged;
}

// The list of proxies from the registered colliders. With `reuse`, a collider that was in the last list, with the
// same serial and body, keeps its proxy as it was (its shape is read again by readShapes). True when the colliders
// without a body are those of the last list in its order, so that what was remembered of them still holds.
bool Physics::rebuildProxies(bool reuse) {
    layoutStale_ = false;
    classStale_ = true;
    oldProxies_.swap(proxies_);
    proxies_.clear();
    boxes_.clear();
    statics_.clear();
    size_t old = 0, oldStatic = 0;  // next proxy of the last list, and its static grid id
    bool sameStatics = reuse;
    for (Collider* c : colliders_) {
        if (c->isDestroyed()) {
            layoutStale_ = true;  // gone at the end of the frame; until then the list is made each step
            continue;
        }
        if (reuse) {
            // Both lists are in creation order.
            for (; old < oldProxies_.size() && oldProxies_[old].colliderSerial < c->serial(); ++old)
                if (!oldProxies_[old].body) oldStatic++, sameStatics = false;  // a static one left
            if (old < oldProxies_.size() && oldProxies_[old].collider == c &&
                oldProxies_[old].colliderSerial == c->serial() && oldProxies_[old].body == c->body_ &&
                finite(oldProxies_[old].bounds)) {
                const Proxy& kept = proxies_.emplace_back(oldProxies_[old++]);
                auto index = static_cast<uint32_t>(proxies_.size() - 1);
                if (!kept.body) {
                    sameStatics &= oldStatic == statics_.size();
                    statics_.push_back(index);
                    ++oldStatic;
                }
                boxes_.push_back(kept.bounds);
                continue;
            }
        }
        Proxy& p = proxies_.emplace_back();  // filled in place: the shape is most of it
        p.collider = c;
        p.object = &c->object();
        p.colliderSerial = c->serial();
        p.objectSerial = p.object->serial();
        p.body = c->body_;
        p.shape = c->worldShape();
        // The kinds' own shapes are read directly from then on; anything else through its override.
        const std::type_info& type = typeid(*c);
        p.direct = (type == typeid(SphereCollider) && p.shape.kind == ColliderShape::sphere) ||
                   (type == typeid(BoxCollider) && p.shape.kind == ColliderShape::box) ||
                   (type == typeid(CapsuleCollider) && p.shape.kind == ColliderShape::capsule);
        p.bounds = p.shape.bounds();
        if (!finite(p.bounds)) {  // a collider at a non-finite place touches nothing
            proxies_.pop_back();
            layoutStale_ = true;
            continue;
        }
        p.trigger = c->isTrigger;
        p.dynamic = !c->isTrigger && p.body && !p.body->isKinematic && !p.body->isDestroyed();
        p.group = c->collisionGroup;
        p.cells = cellRange(p.bounds);
        p.fresh = reuse && p.body;
        auto index = static_cast<uint32_t>(proxies_.size() - 1);
        if (!p.body) statics_.push_back(index), sameStatics = false;
        boxes_.push_back(p.bounds);
    }
    for (; old < oldProxies_.size(); ++old) sameStatics &= oldProxies_[old].body != nullptr;
    if (stamp_.size() < proxies_.size()) stamp_.resize(proxies_.size(), 0);
    sameStatics &= statics_.size() == staticInputs_.size() && statics_.size() == staticKey_.size();
    if (!sameStatics) staticInputs_.assign(statics_.size(), StaticInput{});
    return sameStatics;
}

bool Physics::pairLess(const Pair& a, const Pair& b) {
    if (a.volumeSerial != b.volumeSerial) return a.volumeSerial < b.volumeSerial;
    if (a.objectSerial != b.objectSerial) return a.objectSerial < b.objectSerial;
    return a.colliderSerial < b.colliderSerial;
}

// Pairs among colliders without a body (a volume holding a wall, two volumes meeting) stay as they are until one of
// those colliders comes, goes, moves or changes: they are made only then.
void Physics::makeStaticPairs() {
    staticPairsStale_ = false;
    staticPairs_.clear();
    for (uint32_t k = 0; k < statics_.size(); ++k) {
        uint32_t i = statics_[k];
        if (!proxies_[i].trigger) continue;
        staticGrid_.query(proxies_[i].cells, [&](uint32_t kj) {
            uint32_t j = statics_[kj];
            const Proxy& v = proxies_[i];
            const Proxy& o = proxies_[j];
            if (i == j || o.object == v.object) return;
            if (v.group != 0 && v.group == o.group) return;
            if (o.trigger && j < i) return;  // two volumes: settled once, from the earlier one
            if (!boxes_[j].overlaps(boxes_[i]) || !collision::overlap(v.shape, o.shape)) return;
            staticPairs_.push_back(
                {v.collider, o.collider, o.object, v.colliderSerial, o.objectSerial, o.colliderSerial, false});
            if (o.trigger)
                staticPairs_.push_back(
                    {o.collider, v.collider, v.object, o.colliderSerial, v.objectSerial, v.colliderSerial, false});
        });
    }
    std::sort(staticPairs_.begin(), staticPairs_.end(), [](const Pair& a, const Pair& b) { return pairLess(a, b); });
    // A collider spanning several cells is met once per shared cell.
    staticPairs_.erase(
        std::unique(staticPairs_.begin(), staticPairs_.end(),
                    [](const Pair& a, const Pair& b) { return a.volume == b.volume && a.other == b.other; }),
        staticPairs_.end());
}

// Colliders of bodies outside any group go into one grid. Those in a group go into a second one only when someone
// must look them up: with one group among the bodies and only volumes in it (flying items), they find what they
// meet from their own side, and nothing else needs to find them.
void Physics::buildMovingGrid(bool grouped) {
    if (grouped && classStale_) {
        classStale_ = false;
        movingProxies_.clear();
        groupedProxies_.clear();
        soleGroup_ = 0;
        bool solid = false;
        for (uint32_t i = 0; i < proxies_.size(); ++i) {
            const Proxy& p = proxies_[i];
            if (!p.body) continue;
            if (p.group == 0) {
                movingProxies_.push_back(i);
                continue;
            }
            groupedProxies_.push_back(i);
            soleGroup_ = soleGroup_ == 0 || soleGroup_ == p.group ? p.group : -1;
            solid |= !p.trigger;
        }
        groupedGridUsed_ = soleGroup_ < 0 || solid;
    }
    movingGrid_.clear(0);
    for (uint32_t i : movingProxies_) movingGrid_.add(i, proxies_[i].cells);
    movingGrid_.finish();
    if (!grouped) return;
    // Looked up only by the few others, never by its own members: cells of about a station's size, in which most
    // items lie whole, are cheaper to fill than fine ones are to save lookups.
    if (groupedGridUsed_) groupedGrid_.clear(0);
    else groupedGrid_.clear(2, 2, true);
    for (uint32_t i : groupedProxies_) groupedGrid_.add(i, proxies_[i].cells);
    groupedGrid_.finish();
}

// Bodies the push-out moved: every collider of theirs is read again, and the grid of bodies follows.
void Physics::refreshPushed() {
    if (pushedBodies_.empty()) return;
    bool grouped = false;
    for (uint32_t i = 0; i < proxies_.size(); ++i) {
        Proxy& p = proxies_[i];
        if (!p.body || !p.body->pushed_) continue;
        grouped |= p.group != 0;
        p.shape = p.collider->worldShape();
        p.bounds = p.shape.bounds();
        if (!finite(p.bounds)) p.bounds = {{1e30f, 1e30f, 1e30f}, {1e30f, 1e30f, 1e30f}};  // out of everyone's way
        p.cells = cellRange(p.bounds);
        boxes_[i] = p.bounds;
    }
    for (Rigidbody* b : pushedBodies_) b->pushed_ = false;
    pushedBodies_.clear();
    buildMovingGrid(grouped);
}

void Physics::nextStamp() {
    if (++stampNow_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        stampNow_ = 1;
    }
}

template <class F>
void Physics::query(const Aabb& box, const CellRange& cells, int group, F&& visit, bool grouped) {
    nextStamp();
    auto consider = [&](uint32_t i) {
        if (stamp_[i] == stampNow_) return;
        stamp_[i] = stampNow_;
        if (boxes_[i].overlaps(box)) visit(i);
    };
    staticGrid_.query(cells, [&](uint32_t k) { consider(statics_[k]); });
    movingGrid_.query(cells, consider);
    if (grouped || (groupedGridUsed_ && (group == 0 || group != soleGroup_))) groupedGrid_.query(cells, consider);
}

void Physics::pushOut() {
    auto move = [this](Rigidbody& b, Vec3 delta) {
        b.transform().setPosition(b.transform().position() + delta);
        if (!b.pushed_) b.pushed_ = true, pushedBodies_.push_back(&b);
    };
    auto stopInto = [](Rigidbody& b, Vec3 n) {  // n: unit direction the body was pushed
        float vn = dot(b.velocity, n);
        if (vn < 0) b.velocity -= n * vn;
    };

    // Free bodies against each other first, so that walls have the last word.
    for (uint32_t i = 0; i < proxies_.size(); ++i) {
        if (!proxies_[i].dynamic) continue;
        query(proxies_[i].bounds, proxies_[i].cells, proxies_[i].group, [&](uint32_t j) {
            Proxy& a = proxies_[i];
            Proxy& b = proxies_[j];
            if (!b.dynamic || b.body == a.body || j <= i || (a.group != 0 && a.group == b.group)) return;
            Vec3 push;
            if (!collision::penetration(a.shape, b.shape, push)) return;
            float ia = 1 / std::max(a.body->mass, 1e-6f), ib = 1 / std::max(b.body->mass, 1e-6f);
            float share = ia / (ia + ib);
            move(*a.body, push * share);
            move(*b.body, push * (share - 1));
            a.shape.center += push * share;
            b.shape.center += push * (share - 1);
            Vec3 n = push.normalized();
            float vrel = dot(a.body->velocity - b.body->velocity, n);
            if (vrel < 0) {
                float j2 = -vrel / (ia + ib);
                a.body->velocity += n * (j2 * ia);
                b.body->velocity -= n * (j2 * ib);
            }
        });
    }

    // Then each free body's solids leave the obstacles (walls, desks, kinematic bodies).
    for (uint32_t i = 0; i < proxies_.size(); ++i) {
        if (!proxies_[i].dynamic) continue;
        if (proxies_[i].body->pushed_) proxies_[i].shape = proxies_[i].collider->worldShape();  // moved since
        for (int pass = 0; pass < kPushPasses; ++pass) {
            bool moved = false;
            Aabb box = proxies_[i].shape.bounds();
            query(box, cellRange(box), proxies_[i].group, [&](uint32_t j) {
                Proxy& a = proxies_[i];
                const Proxy& b = proxies_[j];
                if (b.trigger || b.dynamic || (b.body && b.body == a.body) || (a.group != 0 && a.group == b.group))
                    return;
                Vec3 push;
                if (!collision::penetration(a.shape, b.shape, push)) return;
                move(*a.body, push);
                a.shape.center += push;
                stopInto(*a.body, push.normalized());
                moved = true;
            });
            if (!moved) break;
        }
    }
    refreshPushed();
}

bool Physics::eventLess(const Event& a, const Event& b) {
    if (a.enter != b.enter) return !a.enter;  // exits first
    if (a.volumeSerial != b.volumeSerial) return a.volumeSerial < b.volumeSerial;
    return a.colliderSerial < b.colliderSerial;
}

const Physics::Pair* Physics::findGroup(uint64_t volumeSerial, uint64_t objectSerial) const {
    auto it =
        std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(volumeSerial, objectSerial),
                         [](const Pair& p, const std::pair<uint64_t, uint64_t>& k) {
                             return p.volumeSerial != k.first ? p.volumeSerial < k.first : p.objectSerial < k.second;
                         });
    if (it == pairs_.end() || it->volumeSerial != volumeSerial || it->objectSerial != objectSerial) return nullptr;
    return &*it;
}

void Physics::reportTriggers() {
    // 1. Every volume against everything near it, as things stand after this step's moves (the step's shapes,
    // unless something changed since it was taken).
    nextPairs_.clear();
    if (anyVolume()) {
        if (!proxiesFresh_) refreshProxies();
        if (staticPairsStale_) makeStaticPairs();
        // Colliders of bodies look round them: what they meet among the rest is found from their side, and the
        // rest among themselves are the static pairs. With one group among the bodies and only volumes in it
        // (flying items, the crowd), the group does not look: the few others find it in its own grid, the statics
        // included, which is far fewer lookups than one per item.
        bool groupLooks = groupedGridUsed_;
        auto looks = [&](const Proxy& p) { return p.body && (groupLooks || p.group == 0); };
        movingPairs_.clear();
        // `a` (proxy i) found `b` (proxy j). The shapes are tested with the group's item first, as it asks when it
        // looks itself.
        auto meet = [&](uint32_t i, uint32_t j) {
            const Proxy& a = proxies_[i];
            const Proxy& b = proxies_[j];
            if (i == j || (!a.trigger && !b.trigger)) return;
            if (a.group != 0 && a.group == b.group) return;
            // Two colliders of bodies that both look: settled once, from the earlier one.
            if (b.body && j < i && looks(b) && (a.group == 0 || groupLooks)) return;
            if (a.object == b.object) return;
            if (a.body == b.body) return;        // parts of one body do not enter each other
            bool swapped = !looks(b) && b.body;  // b is an item of the group that does not look
            if (!(swapped ? collision::overlap(b.shape, a.shape) : collision::overlap(a.shape, b.shape))) return;
            if (a.trigger) {
                movingPairs_.push_back(
                    {a.collider, b.collider, b.object, a.colliderSerial, b.objectSerial, b.colliderSerial, false, i});
            }
            if (b.trigger) {
                movingPairs_.push_back(
                    {b.collider, a.collider, a.object, b.colliderSerial, a.objectSerial, a.colliderSerial, false, j});
            }
        };
        auto lookFrom = [&](uint32_t i) {
            query(
                proxies_[i].bounds, proxies_[i].cells, proxies_[i].group, [&](uint32_t j) { meet(i, j); }, !groupLooks);
        };
        if (groupLooks) {
            for (uint32_t i = 0; i < proxies_.size(); ++i)
                if (proxies_[i].body) lookFrom(i);
        } else {
            for (uint32_t i : movingProxies_) lookFrom(i);  // the bodies outside the group
        }
        if (!groupLooks && groupedGrid_.width > 0)
            for (uint32_t i : statics_) {
                // What meet() would ask, knowing that `a` has no body and `b` is a volume of the one group, which
                // does not look: so neither settles it from the other side, nor are they parts of one body.
                const Proxy& a = proxies_[i];
                if (a.group == soleGroup_) continue;  // of the items' own group: meets none of them
                const Aabb box = boxes_[i];           // a loose grid visits each item once
                groupedGrid_.query(a.cells, [&](uint32_t j) {
                    if (!boxes_[j].overlaps(box)) return;
                    const Proxy& b = proxies_[j];
                    if (a.object == b.object || !collision::overlap(b.shape, a.shape)) return;
                    if (a.trigger)
                        movingPairs_.push_back({a.collider, b.collider, b.object, a.colliderSerial, b.objectSerial,
                                                b.colliderSerial, false, i});
                    movingPairs_.push_back({b.collider, a.collider, a.object, b.colliderSerial, a.objectSerial,
                                            a.colliderSerial, false, j});
                });
            }
        // Proxies are in volume creation order, so a counting sort on the volume's proxy groups the pairs in
        // order; each group is small and sorted on its own.
        volumeStart_.assign(proxies_.size() + 1, 0);
        for (const Pair& p : movingPairs_) ++volumeStart_[p.volumeProxy + 1];
        for (size_t v = 0; v < proxies_.size(); ++v) volumeStart_[v + 1] += volumeStart_[v];
        sortedPairs_.resize(movingPairs_.size());
        for (const Pair& p : movingPairs_) sortedPairs_[volumeStart_[p.volumeProxy]++] = p;
        auto less = [](const Pair& a, const Pair& b) { return pairLess(a, b); };  // inlined, unlike a pointer
        for (size_t from = 0; from < sortedPairs_.size();) {
            size_t to = from + 1;
            while (to < sortedPairs_.size() && sortedPairs_[to].volume == sortedPairs_[from].volume) ++to;
            for (size_t k = from + 1; k < to; ++k)  // insertion sort: a volume holds a handful at a time
                for (size_t m = k; m > from && less(sortedPairs_[m], sortedPairs_[m - 1]); --m)
                    std::swap(sortedPairs_[m], sortedPairs_[m - 1]);
            from = to;
        }
        if (staticPairs_.empty()) nextPairs_.swap(sortedPairs_);  // both are scratch between reports
        else
            std::merge(staticPairs_.begin(), staticPairs_.end(), sortedPairs_.begin(), sortedPairs_.end(),
                       std::back_inserter(nextPairs_), less);
    }

    // 2. Groups (volume, other object) that ended or began since the last report.
    events_.clear();
    enterEvents_.clear();
    size_t i = 0, j = 0;
    auto groupEnd = [](const std::vector<Pair>& v, size_t at) {
        size_t e = at;
        while (e < v.size() && v[e].volumeSerial == v[at].volumeSerial && v[e].objectSerial == v[at].objectSerial) ++e;
        return e;
    };
    while (i < pairs_.size() || j < nextPairs_.size()) {
        int order;
        if (i >= pairs_.size()) order = 1;
        else if (j >= nextPairs_.size()) order = -1;
        else if (pairs_[i].volumeSerial != nextPairs_[j].volumeSerial)
            order = pairs_[i].volumeSerial < nextPairs_[j].volumeSerial ? -1 : 1;
        else if (pairs_[i].objectSerial != nextPairs_[j].objectSerial)
            order = pairs_[i].objectSerial < nextPairs_[j].objectSerial ? -1 : 1;
        else order = 0;
        size_t ie = order <= 0 ? groupEnd(pairs_, i) : i;
        size_t je = order >= 0 ? groupEnd(nextPairs_, j) : j;
        if (order < 0) {
            const Pair& p = pairs_[i];
            if (p.reported)
                events_.push_back({p.volume, p.other, p.volumeSerial, p.objectSerial, p.colliderSerial, false});
        } else if (order > 0) {
            const Pair& p = nextPairs_[j];
            enterEvents_.push_back({p.volume, p.other, p.volumeSerial, p.objectSerial, p.colliderSerial, true});
        } else {
            for (size_t k = j; k < je; ++k) nextPairs_[k].reported = pairs_[i].reported;
        }
        i = ie;
        j = je;
    }
    pairs_.swap(nextPairs_);
    ++pairEdits_;
    proxiesFresh_ = false;  // hooks below may move, add or remove anything
    events_.insert(events_.end(), enterEvents_.begin(), enterEvents_.end());
    if (events_.empty()) return;

    // 3. Exits, then enters, in the fixed order. Hooks may disable or destroy things as they go; `pairs_` is then
    // already updated by removeCollider, which has reported the exits of pairs it ended.
    // The walk gave the exits, then the enters, each by volume: only a volume's own run (a handful) is sorted.
    for (size_t from = 0; from < events_.size();) {
        size_t to = from + 1;
        while (to < events_.size() && events_[to].enter == events_[from].enter &&
               events_[to].volumeSerial == events_[from].volumeSerial)
            ++to;
        for (size_t k = from + 1; k < to; ++k)
            for (size_t m = k; m > from && eventLess(events_[m], events_[m - 1]); --m)
                std::swap(events_[m], events_[m - 1]);
        from = to;
    }
    for (const Event& e : events_) {
        if (!e.enter) {
            deliver(*e.volume, *e.other, false, e.volumeSerial, e.objectSerial);
            continue;
        }
        auto first = std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(e.volumeSerial, e.objectSerial),
                                      [](const Pair& p, const std::pair<uint64_t, uint64_t>& k) {
                                          return p.volumeSerial != k.first ? p.volumeSerial < k.first
                                                                           : p.objectSerial < k.second;
                                      });
        if (first == pairs_.end() || first->volumeSerial != e.volumeSerial || first->objectSerial != e.objectSerial)
            continue;  // ended before its enter could be told: nothing to report either way
        for (auto it = first;
             it != pairs_.end() && it->volumeSerial == e.volumeSerial && it->objectSerial == e.objectSerial; ++it)
            it->reported = true;
        deliver(*first->volume, *first->other, true, e.volumeSerial, e.objectSerial);
    }
}

void Physics::deliver(Collider& volume, Collider& other, bool enter, uint64_t volumeSerial, uint64_t objectSerial) {
    Object& o = volume.object();
    auto live = [&o] { return !o.isDestroyed() && o.activeInHierarchy(); };
    if (!live()) return;
    // Components added by a hook are told from the next report on.
    size_t n = o.components().size();
    for (size_t k = 0; k < n && k < o.components().size(); ++k) {
        Component& c = *o.components()[k];
        if (!c.isActiveAndEnabled()) continue;
        const uint64_t edits = pairEdits_;
        if (enter) detail::Hooks::triggerEnter(c, other);
        else detail::Hooks::triggerExit(c, other);
        if (!live()) return;  // a hook hid or destroyed the volume's object
        // A hook ended the pair (and its exit went out to every component): the rest are not told it began. Only
        // a hook that changed the pairs can have.
        if (enter && pairEdits_ != edits && !findGroup(volumeSerial, objectSerial)) return;
    }
}

// --- queries ---

bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, bool hitTriggers) const {
    Vec3 d = direction.normalized();
    if (d.sqrLength() == 0 || !(maxDistance >= 0)) return false;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
    bool found = false;
    float best = maxDistance;
    for (Collider* c : colliders_) {
        if (c->isDestroyed() || (!hitTriggers && c->isTrigger)) continue;
        WorldShape s = c->worldShape();
        float t;
        Vec3 n;
        if (!collision::raycast(s, origin, d, best, t, n)) continue;
        if (found && t >= best) continue;  // ties go to the earlier collider
        found = true;
        best = t;
        hit.collider = c;
        hit.distance = t;
        hit.point = origin + d * t;
        hit.normal = n;
    }
    return found;
}

bool Physics::raycastFromScreen(const Camera& camera, Vec2 screenPoint, RaycastHit& hit, float maxDistance,
                                bool hitTriggers) const {
    Ray ray = camera.screenPointToRay(screenPoint);
    return raycast(ray.origin, ray.direction, hit, maxDistance, hitTriggers);
}

}  // namespace dw
