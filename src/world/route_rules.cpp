// Content checks of a level's floor plan, walked as a player walks it: a body carrying items between two linked
// stations must not cross a third station that takes items (it would drop its load there), a body walking off a
// coin spot must not step onto an unlockable's pad (it would pay the balance in), and every station's standing spot
// must be reachable on the walkable mesh and face the way a body arrives, not hide behind its own table.
//
// The layout is checked as it stands fully built and at each purchase on the way there, in the order the chain
// reveals its unlockables, since a wall that goes later (the back room's, a rail) can bend a route meanwhile.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/content/content.hpp"
#include "platform/core/world.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/physics/physics.hpp"
#include "progress/data_to_save.hpp"
#include "world/controller.hpp"
#include "world/objects_to_create.hpp"
#include "world/place_to_use.hpp"

namespace game {

namespace {

// The character's body radius: a body enters a volume as soon as its capsule touches it.
constexpr float kBodyRadius = 0.4f;
// The free floor a body needs between a coin spot and a pad to leave the one without touching the other.
constexpr float kSpotPadGap = 2 * kBodyRadius + 0.2f;
// A standing spot counts as reached when the walk ends this close to the station's volume.
constexpr float kReachSlack = 0.05f;

std::string labelOf(const dw::Object& o) { return o.id().empty() ? o.name() : o.id(); }

dw::Vec3 flat(dw::Vec3 v) { return {v.x, 0, v.z}; }

// A volume's footprint on the floor: a rectangle (centre, two unit axes, half extents) or a disc.
struct Footprint {
    dw::Vec3 center, u, v;  // u and v horizontal unit axes
    float hu = 0, hv = 0;   // half extents along them
    float radius = -1;      // >= 0 for a disc
};

Footprint footprintOf(const dw::Collider& c) {
    dw::WorldShape s = c.worldShape();
    Footprint f;
    f.center = flat(s.center);
    if (s.rounded()) {
        f.radius = s.radius;
        return f;
    }
    // The two box axes that lie most nearly flat span the footprint.
    int up = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(s.axis[i].y) > std::fabs(s.axis[up].y)) up = i;
    int a = (up + 1) % 3, b = (up + 2) % 3;
    const float half[3] = {s.half.x, s.half.y, s.half.z};
    f.u = flat(s.axis[a]).normalized();
    f.v = flat(s.axis[b]).normalized();
    f.hu = half[a] * flat(s.axis[a]).length();
    f.hv = half[b] * flat(s.axis[b]).length();
    return f;
}

// Whether the floor segment p-q comes within `grow` of the footprint.
bool segmentTouches(const Footprint& f, dw::Vec3 p, dw::Vec3 q, float grow) {
    p = flat(p) - f.center;
    q = flat(q) - f.center;
    if (f.radius >= 0) {
        dw::Vec3 d = q - p;
        float len2 = dw::dot(d, d);
        float t = len2 > 0 ? std::clamp(-dw::dot(p, d) / len2, 0.0f, 1.0f) : 0.0f;
        return (p + d * t).length() <= f.radius + grow;
    }
    // Clip the segment, in the rectangle's axes, against the grown rectangle.
    float p0[2] = {dw::dot(p, f.u), dw::dot(p, f.v)}, q0[2] = {dw::dot(q, f.u), dw::dot(q, f.v)};
    float half[2] = {f.hu + grow, f.hv + grow};
    float lo = 0, hi = 1;
    for (int k = 0; k < 2; ++k) {
        float d = q0[k] - p0[k];
        if (std::fabs(d) < 1e-6f) {
            if (std::fabs(p0[k]) > half[k]) return false;
            continue;
        }
        float t0 = (-half[k] - p0[k]) / d, t1 = (half[k] - p0[k]) / d;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    return true;
}

// The floor distance between two rectangular footprints (0 when they overlap), by separating axes: the largest
// gap along any of the four edge directions.
float gapBetween(const Footprint& a, const Footprint& b) {
    auto reach = [](const Footprint& f, dw::Vec3 axis) {
        if (f.radius >= 0) return f.radius;
        return f.hu * std::fabs(dw::dot(f.u, axis)) + f.hv * std::fabs(dw::dot(f.v, axis));
    };
    dw::Vec3 d = b.center - a.center;
    std::vector<dw::Vec3> axes;
    for (const Footprint* f : {&a, &b})
        if (f->radius < 0) {
            axes.push_back(f->u);
            axes.push_back(f->v);
        }
    if (axes.empty() || (a.radius >= 0 && b.radius >= 0))
        axes.push_back(d.length() > 0 ? d.normalized() : dw::Vec3::right());
    float gap = 0;
    for (dw::Vec3 axis : axes) gap = std::max(gap, std::fabs(dw::dot(d, axis)) - reach(a, axis) - reach(b, axis));
    return gap;
}

// Which objects are shown at one point of the level's progress. The check's world is built without running any
// hook, so shows and hides are kept here rather than applied to it.
struct Stage {
    std::map<const dw::Object*, bool> shown;
    std::set<const ObjectsToCreate*> bought;  // first step paid
    std::string after;  // the purchase that led here; empty at the start and for the fully built office
    bool start = false;

    bool active(const dw::Object* o) const {
        for (; o; o = o->parent()) {
            auto it = shown.find(o);
            if (!(it != shown.end() ? it->second : o->activeSelf())) return false;
        }
        return true;
    }
    void buy(const ObjectsToCreate& u) {
        bought.insert(&u);
        for (auto& w : u.wallsToHide)
            if (w) shown[w.get()] = false;
        if (u.targetObject) shown[u.targetObject.get()] = true;
        if (u.placeToUse) shown[&u.placeToUse->object()] = true;
        for (auto& n : u.objectsToCreateNext)
            if (n) shown[n.get()] = true;
    }
};

bool isBuilt(const ObjectsToCreate& u) {
    const DataToSave* d = u.dataToSave.get();
    return d && d->activated == 1;
}

// The stages from the level's start to the fully built office: one purchase at a time, always the first unlockable
// in scene order that is in view and not yet bought.
std::vector<Stage> stagesOf(const std::vector<ObjectsToCreate*>& unlockables) {
    Stage s;
    for (const ObjectsToCreate* u : unlockables)
        if (u->targetObject) s.shown[u->targetObject.get()] = false;  // an unlockable hides its target at creation
    for (const ObjectsToCreate* u : unlockables)
        if (isBuilt(*u)) s.buy(*u);
    s.start = true;
    std::vector<Stage> out{s};
    s.start = false;
    for (;;) {
        const ObjectsToCreate* next = nullptr;
        for (const ObjectsToCreate* u : unlockables)
            if (!s.bought.count(u) && s.active(&u->object())) {
                next = u;
                break;
            }
        if (!next) break;
        s.buy(*next);
        s.after = labelOf(next->object());
        out.push_back(s);
    }
    // The last stage is the fully built office, named without a purchase.
    out.back().after.clear();
    out.back().start = false;
    return out;
}

bool movesWithABody(const dw::Object& o) {
    for (const dw::Object* p = &o; p; p = p->parent())
        for (dw::Rigidbody* b : p->getComponents<dw::Rigidbody>())
            if (b->enabled()) return true;
    return false;
}

bool underAnAgent(const dw::Object& o) {
    for (const dw::Object* p = &o; p; p = p->parent())
        if (p->getComponent<dw::NavAgent>()) return true;
    return false;
}

// Places a copy's object where the original stands in the world.
void placeLike(dw::Object& copy, const dw::Object& original) {
    const dw::Transform& t = original.transform();
    copy.transform().setPosition(t.position());
    copy.transform().setRotation(t.rotation());
    copy.transform().setLocalScale(t.lossyScale());
}

// The copy shares the checked world's throwaway data directory; it writes nothing there.
dw::WorldConfig scratchConfig(dw::World& from) {
    dw::WorldConfig c;
    c.dataDir = from.storage().dataDir();
    return c;
}

// The floors and fixed obstacles of one stage, copied into a world of their own whose walkable mesh is then built.
struct Floorplan {
    dw::World world;
    dw::Navigation& nav;
    Floorplan(dw::World& from, const Stage& stage) : world(scratchConfig(from)), nav(world.service<dw::Navigation>()) {
        for (dw::NavSurface* s : from.findObjectsOfType<dw::NavSurface>(true)) {
            if (!s->enabled() || !stage.active(&s->object())) continue;
            dw::Object& o = world.createObject("floor");
            placeLike(o, s->object());
            auto& copy = o.addComponent<dw::NavSurface>();
            copy.center = s->center;
            copy.size = s->size;
        }
        for (dw::Collider* c : from.findObjectsOfType<dw::Collider>(true)) {
            const dw::Object& obj = c->object();
            if (c->isTrigger || !c->carvesNavMesh || !c->enabled() || !stage.active(&obj)) continue;
            if (obj.getComponent<dw::NavSurface>() || underAnAgent(obj) || movesWithABody(obj)) continue;
            dw::Object& o = world.createObject(obj.name());
            placeLike(o, obj);
            if (auto* box = dynamic_cast<dw::BoxCollider*>(c)) {
                auto& copy = o.addComponent<dw::BoxCollider>();
                copy.center = box->center;
                copy.size = box->size;
            } else {
                // Rounded obstacles are rare in a level; their bounding box carves as much or more.
                dw::Aabb b = c->bounds();
                o.transform().setPosition({0, 0, 0});
                o.transform().setRotation(dw::Quat{});
                o.transform().setLocalScale(dw::Vec3::one());
                auto& copy = o.addComponent<dw::BoxCollider>();
                copy.center = (b.min + b.max) * 0.5f;
                copy.size = b.max - b.min;
            }
        }
        nav.rebuildNow();
    }
};

// A station as the routes see it.
struct Spot {
    const PlaceToUse* station;
    std::string label;
    dw::Vec3 at;                              // where a body stands to trade: the station's position
    const dw::Collider* volume;               // its trigger volume (may be null)
    std::vector<const dw::Collider*> solids;  // its own tables and machines
    dw::Vec3 padAt;                           // where the unlockable that builds it (or its parent station) stands
    bool hasPad = false;
    std::string padLabel;
};

bool takesItems(UseType t) { return t == UseType::placingDocuments || t == UseType::placingFolders; }

void collectSolids(const dw::Object& o, std::vector<const dw::Collider*>& out) {
    for (dw::Collider* c : o.getComponents<dw::Collider>())
        if (!c->isTrigger) out.push_back(c);
    for (dw::Transform* ch : o.transform().children())
        if (!ch->object().getComponent<PlaceToUse>()) collectSolids(ch->object(), out);  // a child station has its own
}

struct RouteCheck {
    dw::World& world;
    std::string file;
    std::vector<dw::ContentError>& errors;
    std::set<std::string> reported;  // a fault seen at several stages is named once, at the first

    void report(const std::string& key, const std::string& object, const std::string& message, const Stage& stage) {
        if (!reported.insert(key).second) return;
        std::string when = stage.start           ? std::string(" (at the level's start)")
                           : stage.after.empty() ? std::string()
                                                 : fmt::format(" (once '{}' is bought)", stage.after);
        errors.push_back({file, object, "pos", message + when});
    }

    void run() {
        auto unlockables = world.findObjectsOfType<ObjectsToCreate>(true);
        std::vector<Spot> spots;
        for (PlaceToUse* s : world.findObjectsOfType<PlaceToUse>(true)) {
            Spot sp{s, labelOf(s->object()), s->transform().position(), s->myCollider.get(), {}, {}, false, {}};
            if (!sp.volume)
                for (dw::Collider* c : s->object().getComponents<dw::Collider>())
                    if (c->isTrigger) sp.volume = c;
            collectSolids(s->object(), sp.solids);
            // The pad of the station, or of the station it belongs to (a coin spot with its desk).
            for (const dw::Object* o = &s->object(); o && !sp.hasPad; o = o->parent())
                for (const ObjectsToCreate* u : unlockables)
                    if ((u->placeToUse && &u->placeToUse->object() == o) || u->targetObject.get() == o) {
                        sp.padAt = u->transform().position();
                        sp.padLabel = labelOf(u->object());
                        sp.hasPad = true;
                        break;
                    }
            spots.push_back(std::move(sp));
        }
        checkSpotsAndPads(spots, unlockables);
        std::vector<Stage> stages = stagesOf(unlockables);
        // The fully built office first: its faults are named without a stage.
        std::rotate(stages.rbegin(), stages.rbegin() + 1, stages.rend());
        const Controller* character = nullptr;
        for (Controller* c : world.findObjectsOfType<Controller>(true)) character = c;
        for (const Stage& stage : stages) {
            Floorplan plan(world, stage);
            if (!plan.nav.hasMesh()) return;  // a level without floors has nothing to walk
            std::vector<const Spot*> here;
            for (const Spot& s : spots)
                if (stage.active(&s.station->object())) here.push_back(&s);
            if (character) checkReach(plan, stage, here, character->transform().position());
            checkRoutes(plan, stage, here);
        }
    }

    static float pathLength(const std::vector<dw::Vec3>& corners) {
        float len = 0;
        for (size_t i = 1; i < corners.size(); ++i) len += (corners[i] - corners[i - 1]).length();
        return len;
    }

    // The linked stations of the chain. A desk or receiver pays into its placeUse. Documents and folders go from a
    // pile to a station that takes them: a player carries each load to the nearest such station and feeds each one
    // from its nearest pile, so those pairs are the chain's routes. (Helpers pick among all of them at random; a
    // helper that crosses another desk on the way only drops its load early, and no office in one row could keep
    // every such pair apart.)
    static std::vector<std::pair<const Spot*, const Spot*>> links(Floorplan& plan,
                                                                  const std::vector<const Spot*>& here) {
        std::vector<std::pair<const Spot*, const Spot*>> out;
        auto add = [&](const Spot* a, const Spot* b) {
            if (a && b && std::find(out.begin(), out.end(), std::pair{a, b}) == out.end()) out.emplace_back(a, b);
        };
        std::vector<dw::Vec3> corners;
        auto walk = [&](const Spot* a, const Spot* b) {
            if (!plan.nav.findPath(a->at, b->at, corners) || corners.size() < 2) return -1.0f;
            return pathLength(corners);
        };
        for (auto [pile, taker] : {std::pair{UseType::pickingDocuments, UseType::placingDocuments},
                                   std::pair{UseType::pickingFolders, UseType::placingFolders}}) {
            for (const Spot* a : here) {
                for (auto [from, to] : {std::pair{pile, taker}, std::pair{taker, pile}}) {
                    if (a->station->useType != from) continue;
                    const Spot* best = nullptr;
                    float bestLength = 0;
                    for (const Spot* b : here) {
                        if (b->station->useType != to) continue;
                        float len = walk(a, b);
                        if (len >= 0 && (!best || len < bestLength)) best = b, bestLength = len;
                    }
                    if (from == pile) add(a, best);
                    else add(best, a);
                }
            }
        }
        for (const Spot* a : here)
            for (const Spot* b : here)
                if (takesItems(a->station->useType) && a->station->placeUse.get() == b->station) add(a, b);
        return out;
    }

    void checkRoutes(Floorplan& plan, const Stage& stage, const std::vector<const Spot*>& here) {
        std::vector<dw::Vec3> corners;
        for (auto [a, b] : links(plan, here)) {
            if (!plan.nav.findPath(a->at, b->at, corners) || corners.size() < 2) continue;  // checkReach names it
            for (const Spot* c : here) {
                if (c == a || c == b || !c->volume || !takesItems(c->station->useType)) continue;
                Footprint f = footprintOf(*c->volume);
                for (size_t i = 1; i < corners.size(); ++i) {
                    if (!segmentTouches(f, corners[i - 1], corners[i], kBodyRadius)) continue;
                    report("route " + a->label + " " + b->label + " " + c->label, c->label,
                           fmt::format("stands in the way from '{}' to '{}': the walking route between them crosses "
                                       "its volume, where a body carrying items drops them; move it or one of the two",
                                       a->label, b->label),
                           stage);
                    break;
                }
            }
            // Arriving at either end straight from the other must not run into that end's own table.
            for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) behind(*from, *to, stage);
        }
        for (const Spot* s : here)
            if (s->hasPad) {
                Spot pad = *s;
                pad.label = s->padLabel;
                pad.at = s->padAt;
                behind(pad, *s, stage);
            }
    }

    // Whether `to`'s standing spot lies behind its own table or machine, seen from `from`.
    void behind(const Spot& from, const Spot& to, const Stage& stage) {
        for (const dw::Collider* solid : to.solids) {
            if (!segmentTouches(footprintOf(*solid), from.at, to.at, 0)) continue;
            report("behind " + from.label + " " + to.label, to.label,
                   fmt::format("its standing spot is behind its own '{}' seen from '{}': a body coming from there "
                               "walks into it; turn the station or move it so that the spot faces that way",
                               solid->object().name(), from.label),
                   stage);
            return;
        }
    }

    void checkReach(Floorplan& plan, const Stage& stage, const std::vector<const Spot*>& here, dw::Vec3 start) {
        std::vector<dw::Vec3> corners;
        for (const Spot* s : here) {
            if (!s->volume) continue;
            bool found = plan.nav.findPath(start, s->at, corners) && !corners.empty();
            Footprint f = footprintOf(*s->volume);
            if (found && segmentTouches(f, corners.back(), corners.back(), kBodyRadius + kReachSlack)) continue;
            float off = found ? (flat(corners.back()) - flat(s->at)).length() : 0;
            report("reach " + s->label, s->label,
                   found ? fmt::format("its standing spot cannot be reached from the character's start: the walk "
                                       "ends {:.1f} units off, outside its volume; clear the floor around it",
                                       off)
                         : std::string("its standing spot cannot be reached: there is no walkable floor"),
                   stage);
        }
    }

    // A coin spot and a pad too close: a body walking off the spot onto the pad pays the balance into it.
    void checkSpotsAndPads(const std::vector<Spot>& spots, const std::vector<ObjectsToCreate*>& unlockables) {
        for (const Spot& s : spots) {
            if (s.station->useType != UseType::pickingCoin || !s.volume) continue;
            for (const ObjectsToCreate* u : unlockables) {
                const dw::Collider* padVolume = u->myCollider.get();
                if (!padVolume)
                    for (dw::Collider* c : u->object().getComponents<dw::Collider>())
                        if (c->isTrigger) padVolume = c;
                if (!padVolume) continue;
                float gap = gapBetween(footprintOf(*s.volume), footprintOf(*padVolume));
                if (gap >= kSpotPadGap) continue;
                errors.push_back({file, s.label, "pos",
                                  fmt::format("its volume is {:.2f} units from the pad of '{}' (at least {:.1f} "
                                              "needed): a body walking off the coins steps onto the pad and pays "
                                              "the balance into it; move one of them",
                                              gap, labelOf(u->object()), kSpotPadGap)});
            }
        }
    }
};

void checkRoutes(dw::World& world, const std::string& scene, std::vector<dw::ContentError>& errors) {
    RouteCheck check{world, "scenes/" + scene + ".json", errors, {}};
    check.run();
}

}  // namespace

void registerRouteContentRules() {
    static bool done = false;
    if (done) return;
    done = true;
    dw::contentRules().push_back(checkRoutes);
}

}  // namespace game
