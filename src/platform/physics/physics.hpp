// Colliders, rigid bodies and the physics world: trigger volumes that report what enters and leaves them, solid
// obstacles that bodies are pushed out of, bodies moved by forces, gravity and drag, and a ray cast.
//
// One physics step (the world's phase 4, after every onFixedUpdate of the step and after navigation moved its
// agents):
//   1. bodies: every enabled, non-kinematic rigid body integrates
//        velocity += (continuous forces ÷ mass + gravity) × step, plus impulses ÷ mass and velocity changes;
//        velocity ×= max(0, 1 − drag × step);  position += velocity × step.
//      Forces added with addForce are used by one step and then cleared.
//   2. push-out: every non-kinematic body with solid colliders is moved out of the solid colliders that are not
//      part of a non-kinematic body (walls, desks, kinematic bodies), up to four passes, and loses the part of its
//      velocity that points into them; two non-kinematic bodies that overlap are pushed apart in inverse proportion
//      to their masses. This is what keeps a character whose root is translated every step out of walls.
//   3. trigger reports, described below.
//
// Trigger reports. The bookkeeping is per (trigger volume, other object) with a count of that object's colliders
// that overlap the volume: the first overlapping collider makes an enter, the last one leaving makes an exit. A pair
// is only formed by colliders on different objects that are not parts of the same rigid body nor of one non-zero
// collision group, both enabled on active, not-destroyed objects; a volume meeting another volume forms a pair on
// each side, so both are told.
// Reports go to every enabled component of the volume's object (while that object is active and not destroyed)
// through onTriggerEnter / onTriggerExit, with the other collider as argument: on enter the other object's first
// overlapping collider in creation order, on exit the last one that was inside.
//   - After each step, exits are reported first, then enters, each in a fixed order: by the volume's creation, then
//     by the other collider's creation.
//   - A collider that stops being registered (its component disabled, its object hidden, or its object or
//     component destroyed, which takes effect at the end of the frame, before anything is freed) reports the exits
//     it causes at once, from inside that call, exactly once: exits of the pairs of which it was the last overlapping
//     collider, to the volumes' objects; and, when it is a volume itself, exits of its pairs to its own object's
//     components, if they still qualify (a hidden or destroyed object receives nothing).
//   - A marked-for-destruction collider stops overlapping, blocking and being hit from the moment it is marked; its
//     exits come at the next step's reports or, if no step comes first, when it is removed at the end of the frame.
//   - Enabling a volume or showing its object starts it with no pairs, so the bodies already inside are reported as
//     entering at the next step (the stations' collider refresh relies on this); the same holds for a body shown
//     or enabled inside a volume.
//   - A destroyed object receives no further reports; reports stop for an object that a report hid or destroyed.
//
// Collider shapes and sizes are read every step, so a moved, resized or re-parented collider is simply where it is
// now. Which rigid body a collider belongs to (its own object's or its nearest parent's enabled body) is worked out
// again whenever a collider or a body is enabled or disabled.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/core/component.hpp"
#include "platform/core/world.hpp"
#include "platform/math/math.hpp"

namespace dw {

class Physics;
class Camera;
class Rigidbody;

// Axis-aligned box in world units.
struct Aabb {
    Vec3 min, max;
    // Without branches: the broad phase asks it of boxes that meet about as often as not.
    bool overlaps(const Aabb& o) const {
        return (min.x <= o.max.x) & (max.x >= o.min.x) & (min.y <= o.max.y) & (max.y >= o.min.y) & (min.z <= o.max.z) &
               (max.z >= o.min.z);
    }
};

enum class ColliderShape { sphere, box, capsule };

// A collider's shape placed in the world at this moment. Spheres and capsules are "rounded": the points within
// `radius` of the segment centre ± axis[1] × halfSegment (halfSegment 0 for a sphere). Boxes: centre, three unit
// axes and the half extents along them.
struct WorldShape {
    ColliderShape kind = ColliderShape::sphere;
    Vec3 center;
    Vec3 axis[3] = {Vec3::right(), Vec3::up(), Vec3::forward()};
    Vec3 half;              // box only, world units
    float radius = 0;       // sphere and capsule, world units
    float halfSegment = 0;  // capsule only: half the distance between the centres of its end spheres
    bool rounded() const { return kind != ColliderShape::box; }
    Aabb bounds() const;
};

// Base of the three collider kinds. A collider sits on a scene object; its shape follows the object's transform
// (position, rotation and scale).
class Collider : public Component {
    DW_COMPONENT(Collider)
public:
    // A trigger volume reports what enters and leaves it and blocks nothing; a solid collider blocks bodies.
    bool isTrigger = false;
    // Centre of the shape in the object's own axes and units.
    Vec3 center;
    // A solid collider without a moving body cuts the walkable navigation mesh; off for obstacles agents may cross.
    bool carvesNavMesh = true;
    // Colliders sharing a non-zero group neither meet, block nor report each other: flying items crowd round the same
    // stations, and pairs among them would only be told to components that ignore them.
    int collisionGroup = 0;

    virtual ColliderShape shape() const = 0;
    // The shape in world space now.
    virtual WorldShape worldShape() const = 0;
    Aabb bounds() const { return worldShape().bounds(); }
    // The tag of the collider's object ("Player", "Helper_NPC", "Item", ...).
    const std::string& tag() const;
    bool compareTag(std::string_view t) const;
    ~Collider() override;
    // The enabled rigid body this collider moves with (on its object or the nearest parent), or null.
    Rigidbody* attachedRigidbody() const;

    template <class T>
    static void describeCollider(Fields<T>& f) {
        f.field("isTrigger", &Collider::isTrigger);
        f.field("center", &Collider::center);
        f.field("carvesNavMesh", &Collider::carvesNavMesh);
        f.field("collisionGroup", &Collider::collisionGroup);
    }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class Physics;
    Physics* physics_ = nullptr;  // set while registered
    Rigidbody* body_ = nullptr;   // attachment worked out by the physics world
};

class BoxCollider : public Collider {
    DW_COMPONENT(BoxCollider)
public:
    Vec3 size = Vec3::one();  // full extents in the object's own axes and units
    ColliderShape shape() const override { return ColliderShape::box; }
    static void describe(Fields<BoxCollider>& f) {
        describeCollider(f);
        f.field("size", &BoxCollider::size);
    }
    WorldShape worldShape() const override;
};

class SphereCollider : public Collider {
    DW_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;  // in the object's units; scaled by its largest axis scale
    ColliderShape shape() const override { return ColliderShape::sphere; }
    static void describe(Fields<SphereCollider>& f) {
        describeCollider(f);
        f.field("radius", &SphereCollider::radius);
    }
    WorldShape worldShape() const override;
};

// A capsule along the object's up axis (vertical for an upright object).
class CapsuleCollider : public Collider {
    DW_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;  // scaled by the larger of the object's x and z scales
    float height = 2.0f;  // total height including both caps, scaled by the y scale; never less than 2 × radius
    ColliderShape shape() const override { return ColliderShape::capsule; }
    static void describe(Fields<CapsuleCollider>& f) {
        describeCollider(f);
        f.field("radius", &CapsuleCollider::radius);
        f.field("height", &CapsuleCollider::height);
    }
    WorldShape worldShape() const override;
};

enum class ForceMode {
    force,           // continuous: force × step ÷ mass added to the velocity, this step only
    acceleration,    // continuous, ignoring mass
    impulse,         // once: force ÷ mass added to the velocity
    velocityChange,  // once, ignoring mass
};

// A body moved by the physics world. Its colliders are those on its object and on children without a body of their
// own. Kinematic bodies are moved only by code (and block non-kinematic ones like walls do). A walked character is a
// non-kinematic body without gravity whose root the game translates: the step pushes it back out of solids. A
// navigation agent's body is best kinematic (or gravity-free), so that the agent alone moves it.
class Rigidbody : public Component {
    DW_COMPONENT(Rigidbody)
public:
    float mass = 1;  // kilograms; values below 1e-6 count as 1e-6
    float drag = 0;  // linear damping per second, >= 0
    bool useGravity = true;
    bool isKinematic = false;
    Vec3 velocity;  // world units per second

    static void describe(Fields<Rigidbody>& f) {
        f.field("mass", &Rigidbody::mass);
        f.field("drag", &Rigidbody::drag);
        f.field("useGravity", &Rigidbody::useGravity);
        f.field("isKinematic", &Rigidbody::isKinematic);
        f.state("velocity", &Rigidbody::velocity);
    }

    // Forces added outside a physics step apply at the next one. Ignored by kinematic bodies.
    void addForce(Vec3 force, ForceMode mode = ForceMode::force);
    // What the next step will add to the velocity from continuous forces, per second (force ÷ mass).
    Vec3 pendingAcceleration() const { return acceleration_; }
    ~Rigidbody() override;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class Physics;
    Physics* physics_ = nullptr;
    Vec3 acceleration_;    // continuous forces of the coming step, already divided by the mass
    Vec3 velocityChange_;  // impulses and velocity changes of the coming step
    bool pushed_ = false;  // moved by this step's push-out: its colliders' shapes are read again
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;          // where the ray enters the collider, world space
    Vec3 normal;         // surface normal there, unit length
    float distance = 0;  // from the origin, world units
};

// The physics world of one World: reached with world.service<Physics>().
class Physics final : public WorldService, public WorldSystem {
public:
    explicit Physics(World& world);
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // Applied to bodies with useGravity, world units per second squared.
    Vec3 gravity{0, -9.81f, 0};
    // Side of the broad phase's grid cells on the floor plane, world units; about the size of a station's volume.
    float cellSize = 2.0f;

    // The first collider that the ray from `origin` along `direction` enters within `maxDistance` (world units).
    // Colliders that contain the origin are not hit. Volumes are hit unless `hitTriggers` is false. A zero
    // direction hits nothing.
    bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(), bool hitTriggers = true) const;
    // The same along the ray from a camera through a screen point, in pixels (the development camera's picking).
    bool raycastFromScreen(const Camera& camera, Vec2 screenPoint, RaycastHit& hit,
                           float maxDistance = std::numeric_limits<float>::infinity(), bool hitTriggers = true) const;

    // Whether the two colliders overlap now (both registered or not).
    static bool overlaps(const Collider& a, const Collider& b);

    // Registered colliders (enabled on active objects), in creation order.
    const std::vector<Collider*>& colliders() const { return colliders_; }
    size_t bodyCount() const { return bodies_.size(); }
    // Solid colliders that are part of no body, not marked for destruction: what the walkable mesh is cut by.
    void staticSolids(std::vector<Collider*>& out) const;
    // Changes whenever a solid collider without a body is registered or unregistered, or gains or loses a body
    // (navigation rebuilds on it). Turning isTrigger on or off does not count: disable and enable the collider.
    uint64_t staticSolidGeneration() const { return staticGeneration_; }
    // Whether a volume counts `other` as inside it (tests and tools).
    bool isInside(const Collider& volume, const Object& other) const;

    // --- WorldSystem ---
    int systemOrder() const override { return 100; }  // after navigation has moved its agents
    void stepBodies(float dt) override;
    void reportTriggers() override;

private:
    friend class Collider;
    friend class Rigidbody;

    // Cells a box spans on the floor plane, in the finest cells (a quarter of cellSize), counted from the world's
    // origin so that every grid shares them.
    struct CellRange {
        int64_t x0, x1, z0, z1;
    };
    // One registered collider's state during a step.
    // What the pair tests read sits at the front, copied from the collider and its object, so that testing a
    // neighbour touches only this array.
    struct Proxy {
        Object* object;
        Rigidbody* body;
        int group;  // collision group, 0 for none
        bool trigger;
        bool dynamic;  // solid and part of a non-kinematic body
        bool direct;   // one of the three kinds itself: its shape is read without a virtual call
        bool fresh;    // of a body, made from its collider just now: the reading that follows may skip it
        uint64_t colliderSerial, objectSerial;
        Collider* collider;
        WorldShape shape;
        Aabb bounds;
        CellRange cells;
    };
    // One overlapping (volume, other collider) pair; pairs are kept sorted by (volume, other object, collider).
    struct Pair {
        Collider* volume;
        Collider* other;
        Object* otherObject;
        uint64_t volumeSerial, objectSerial, colliderSerial;
        bool reported;             // the enter of its group has been delivered
        uint32_t volumeProxy = 0;  // while a step's pairs are sorted: the volume's proxy
    };
    struct Event {
        Collider* volume;
        Collider* other;
        uint64_t volumeSerial, objectSerial, colliderSerial;
        bool enter;
    };
    // A dense grid of floor-plane cells over the extent of what it holds, its entries grouped by cell with a
    // counting sort: a query reads one contiguous run of entries per row of cells it spans. No sorting, no
    // allocation once its buffers have grown to the level's size; visits come in a fixed order.
    struct Grid {
        int baseShift = 2;  // its cells are 2^shift finest cells, or coarser when what it holds is spread too far
        int shift = 2;
        int64_t originX = 0, originZ = 0;  // its first cell, in its own cells
        int64_t width = 0, height = 0;
        std::vector<uint32_t> members;    // every id added
        std::vector<CellRange> ranges;    // their cells
        std::vector<uint32_t> entries;    // ids grouped by cell
        std::vector<uint32_t> start;      // cell c holds entries[start[c] .. start[c + 1])
        std::vector<uint32_t> cursor;     // scratch of the placing loop
        std::vector<uint32_t> oversized;  // ids spanning too many cells: visited by every query
        CellRange all{};                  // the span of everything added
        double cellsPerMember = 4;        // its table has up to this many cells per entry (and kMinGridCells at least)
        // Loose: each member sits in the one cell of its centre, and queries reach `margin` finest cells further,
        // the most any member reaches past its centre; members reaching further than a cell are oversized. Each
        // member is then visited once, in no particular order.
        bool loose = false;
        int64_t margin = 0;
        void clear(int cellShift, double perMember = 4, bool looseCells = false);
        void add(uint32_t id, const CellRange& r) {
            members.push_back(id);
            ranges.push_back(r);
            all.x0 = std::min(all.x0, r.x0), all.x1 = std::max(all.x1, r.x1);
            all.z0 = std::min(all.z0, r.z0), all.z1 = std::max(all.z1, r.z1);
        }
        void finish();
        void finishLoose(size_t cells);
        template <class F>
        void query(const CellRange& r, F&& visit) const;

    private:
        // The grid's cells a range spans, clipped to the grid; false when it misses the grid altogether.
        [[gnu::always_inline]] bool clip(const CellRange& r, int64_t& x0, int64_t& x1, int64_t& z0, int64_t& z1) const {
            // Shifting floors, also below zero.
            x0 = (r.x0 >> shift) - originX, x1 = (r.x1 >> shift) - originX;
            z0 = (r.z0 >> shift) - originZ, z1 = (r.z1 >> shift) - originZ;
            if (x1 < 0 || z1 < 0 || x0 >= width || z0 >= height) return false;
            x0 = std::max<int64_t>(x0, 0), z0 = std::max<int64_t>(z0, 0);
            x1 = std::min(x1, width - 1), z1 = std::min(z1, height - 1);
            return true;
        }
    };

    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    bool isStaticSolid(const Collider& c) const;
    bool anyVolume() const;

    void integrate(float dt);
    void pushOut();
    void refreshProxies();
    bool rebuildProxies(bool reuse);
    bool readShapes(bool& staticChanged);
    static bool sameShape(const WorldShape& a, const WorldShape& b);
    void makeStaticPairs();
    void buildMovingGrid(bool grouped);
    void refreshPushed();
    void refreshAttachments(Object& root);
    void refreshAttachment(Collider& c);
    [[gnu::always_inline]] CellRange cellRange(const Aabb& b) const {
        // Truncation with a correction, not std::floor: without SSE4.1 that is a library call, and this runs for
        // every collider and query of every step. Clamped well inside the integers, so far places share edge cells.
        // Branch-free: whether a value rounds down is a coin toss for moving things, which a branch mispredicts.
        auto index = [this](float v) {
            double t = std::min(std::max(static_cast<double>(v) * fineInverse_, -1.0e12), 1.0e12);
            auto i = static_cast<int64_t>(t);
            return i - static_cast<int64_t>(static_cast<double>(i) > t);
        };
        return {index(b.min.x), index(b.max.x), index(b.min.z), index(b.max.z)};
    }
    // Everything whose bounds meet `box`, once each; `group` is the asker's: with one group among the bodies, the
    // bodies of its own group are not even visited.
    // `grouped`: the grid of the group's bodies is visited whatever the asker's group.
    template <class F>
    void query(const Aabb& box, const CellRange& cells, int group, F&& visit, bool grouped = false);
    void nextStamp();
    void deliver(Collider& volume, Collider& other, bool enter, uint64_t volumeSerial, uint64_t objectSerial);
    void forget(Collider& c);
    void forget(Rigidbody& b);
    const Pair* findGroup(uint64_t volumeSerial, uint64_t objectSerial) const;
    static bool eventLess(const Event& a, const Event& b);
    static bool pairLess(const Pair& a, const Pair& b);

    World& world_;
    std::vector<Collider*> colliders_;  // registered, by creation
    std::vector<Rigidbody*> bodies_;    // registered, by creation
    uint64_t staticGeneration_ = 1;

    // Step buffers, reused so that steady steps allocate nothing. Each collider's shape is read once per step
    // (again only for bodies the push-out moved), and not at all for a collider without a body whose fields and
    // whose transform's and ancestors' change counts are unchanged (station volumes under their station included).
    // The broad phase keeps colliders without a body (walls, desks, volumes) in a grid of their own, built again
    // only when one of them comes, goes, moves or changes size; colliders of bodies are known to move and go into
    // grids made each step. Flying items (one group of volumes) sit in a loose grid of their own that only the
    // others look into.
    std::vector<Proxy> proxies_, oldProxies_;               // the second: the last list, while the next is made from it
    std::vector<Aabb> boxes_;                               // proxies' bounds, packed for the broad phase's tests
    std::vector<uint32_t> statics_;                         // static grid id -> proxy
    std::vector<uint32_t> movingProxies_, groupedProxies_;  // proxies of bodies outside any group, and in one
    // What the static grid and the pairs among colliders without a body were made from: serial, trigger, shape.
    struct StaticKey {
        uint64_t serial;
        bool trigger;
        WorldShape shape;
    };
    std::vector<StaticKey> staticKey_, staticNow_;
    // What each collider without a body was last read from, by static grid id: the change counts of its transform
    // and of each ancestor's, and the collider's own fields.
    struct StaticInput {
        static constexpr int kDepth = 4;   // a collider deeper in its hierarchy is read every step
        static constexpr int kFields = 6;  // centre; box size, sphere radius, or capsule radius and height
        bool valid = false;
        uint32_t changes[kDepth] = {};
        float fields[kFields] = {};
        bool same(const Collider& c, ColliderShape kind);
    };
    std::vector<StaticInput> staticInputs_;
    std::vector<Pair> staticPairs_;  // pairs among them, sorted; made again with the static grid
    bool staticPairsStale_ = true;
    std::vector<Pair> movingPairs_, sortedPairs_;  // this step's pairs with a collider of a body, as found and in order
    std::vector<uint32_t> volumeStart_;
    Grid staticGrid_, movingGrid_;  // colliders without a body; colliders of bodies outside any group
    Grid groupedGrid_;              // colliders of bodies in a collision group (flying items)
    int soleGroup_ = 0;             // the bodies' only group, or -1 when they have several
    bool groupedGridUsed_ = false;  // several groups, or solids in one: the grouped bodies are looked up too
    float gridCell_ = 0;            // cellSize the grids are made for
    double fineInverse_ = 2;        // 1 / the finest cell
    bool proxiesFresh_ = false;     // proxies_ are this step's, as the push-out left them
    bool layoutStale_ = true;       // the colliders, their bodies or their attachments changed since proxies_ were made
    bool classStale_ = true;  // movingProxies_ and groupedProxies_ must be sorted out again (a group or kind changed)
    std::vector<Rigidbody*> pushedBodies_;
    std::vector<Object*> walk_;
    std::vector<uint32_t> stamp_;
    uint32_t stampNow_ = 0;
    std::vector<Pair> pairs_;      // as of the last report
    uint64_t pairEdits_ = 0;       // goes up whenever pairs_ changes
    std::vector<Pair> nextPairs_;  // being built
    std::vector<Event> events_, enterEvents_;
    std::vector<Event> removalEvents_;
    int removalDepth_ = 0;
};

}  // namespace dw
