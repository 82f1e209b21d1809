/*
 * Registers a script command that moves the character by writing the two stick axes and running
 * the game one frame at a time. The goal is settled first; each pass then measures the distance
 * left, turns the straight line to the goal into a stick position through the camera's axes, and
 * advances one frame. A goal that cannot be used comes back as a message, while a walk that starts
 * prints one JSON line and returns an empty string even if it did not arrive.
 */
#include "world/walk_command.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "platform/core/world.hpp"
#include "platform/host/script.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/system/log.hpp"
#include "world/controller.hpp"

namespace game {

namespace {

constexpr double kArrivalDistance = 0.3;  // world units, on the floor plane
constexpr double kTimeout = 20;           // seconds of game time

using nlohmann::ordered_json;

double floorDistance(dw::Vec3 a, dw::Vec3 b) {
    double dx = static_cast<double>(b.x) - a.x, dz = static_cast<double>(b.z) - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The floor-plane rectangle (x and z) that holds every walkable surface of the scene; false when there is none.
bool floorBounds(dw::World& world, float& minX, float& maxX, float& minZ, float& maxZ) {
    bool any = false;
    for (dw::NavSurface* f : world.findObjectsOfType<dw::NavSurface>()) {
        // All four corners go through the transform, because a turned surface has other extents in
        // the world: one of 10 by 2 turned by 90 degrees covers 2 in x and 10 in z. The second
        // component of size runs along local z.
        for (float sx : {-0.5f, 0.5f})
            for (float sz : {-0.5f, 0.5f}) {
                dw::Vec3 local{f->center.x + sx * f->size.x, f->center.y, f->center.z + sz * f->size.y};
                dw::Vec3 p = f->object().transform().transformPoint(local);
                // The first corner sets all four limits, so the caller's starting values never mix
                // into the result.
                if (!any) {
                    minX = maxX = p.x;
                    minZ = maxZ = p.z;
                    any = true;
                }
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minZ = std::min(minZ, p.z);
                maxZ = std::max(maxZ, p.z);
            }
    }
    return any;
}

void setStick(dw::World& world, float h, float v) {
    world.input().setAxis("Horizontal", h);
    world.input().setAxis("Vertical", v);
}

}  // namespace

bool stickToward(dw::Vec3 direction, dw::Vec3 forward, dw::Vec3 right, float& h, float& v) {
    // Solve right.xz × h + forward.xz × v = direction.xz.
    float det = right.x * forward.z - forward.x * right.z;
    // The determinant is near zero when the two axes are parallel on the floor plane or one has no
    // length there, as with a camera looking straight down.
    if (std::fabs(det) < 1e-6f) return false;
    // Cramer's rule: with right (1, 0), forward (0, 1) and direction (3, 4) in x and z, det is 1,
    // h is 3 and v is 4, which the length 5 scales to 0.6 and 0.8.
    h = (direction.x * forward.z - forward.x * direction.z) / det;
    v = (right.x * direction.z - direction.x * right.z) / det;
    float len = std::sqrt(h * h + v * v);
    if (len < 1e-6f) return false;
    h /= len;
    v /= len;
    return true;
}

void addWalkCommand(dw::ScriptRunner& runner) {
    dw::ScriptRunner::Command cmd;
    cmd.minArgs = 1;
    cmd.maxArgs = 2;
    cmd.usage = "walk-to X Z | walk-to OBJECT";
    cmd.check = [](const dw::ScriptRunner::Line& l) -> std::string {
        // The command word counts too, so three words mean X and Z; a single argument is taken as
        // an object, even if it looks like a number.
        if (l.words.size() == 3) {
            double x, z;
            if (!dw::parseNumber(l.words[1], x) || !dw::parseNumber(l.words[2], z))
                return fmt::format("'walk-to' with two arguments takes the numbers X and Z, not '{} {}'", l.words[1],
                                   l.words[2]);
        }
        return {};
    };
    cmd.run = [&runner](const dw::ScriptRunner::Line& l) -> std::string {
        dw::World& world = runner.world();
        Controller* player = world.findObjectOfType<Controller>();
        if (!player) return fmt::format("no character in scene '{}' to walk", world.sceneName());
        ordered_json report;
        report["line"] = l.number;
        dw::Vec3 goal;
        if (l.words.size() == 3) {
            double x = 0, z = 0;
            // The results are not tested here: this relies on check having accepted the same
            // words.
            dw::parseNumber(l.words[1], x);
            dw::parseNumber(l.words[2], z);
            // A point off the floor can never be reached, and one far enough away breaks the arithmetic of the
            // walk; the scene is only known once the line runs.
            float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
            if (!floorBounds(world, minX, maxX, minZ, maxZ))
                return fmt::format("scene '{}' has no floor to walk on", world.sceneName());
            if (x < minX || x > maxX || z < minZ || z > maxZ)
                return fmt::format("the point {} {} is off the floor of scene '{}' (x {} to {}, z {} to {})",
                                   l.words[1], l.words[2], world.sceneName(), minX, maxX, minZ, maxZ);
            // The height is left at 0 because steering and arrival use only x and z.
            goal = {static_cast<float>(x), 0, static_cast<float>(z)};
            report["walk-to"] = ordered_json::array({x, z});
        } else {
            dw::Object* target = runner.findObject(l.words[1]);
            if (!target) return fmt::format("no object '{}' in scene '{}'", l.words[1], world.sceneName());
            goal = target->transform().position();
            report["walk-to"] = l.words[1];
        }
        // Running a frame can remove the character, so each pass asks the reference again instead
        // of keeping the raw pointer.
        dw::Ref<Controller> ref(player);
        double start = world.time().time();
        bool arrived = false;
        while (Controller* c = ref.get()) {
            dw::Vec3 at = c->Root().position();
            double left = floorDistance(at, goal);
            // Tested before the time limit, so a character already at the goal arrives without a
            // frame being run, and one that gets there in the last frame still counts.
            if (left <= kArrivalDistance) {
                arrived = true;
                break;
            }
            if (world.time().time() - start >= kTimeout || world.quitRequested()) break;
            dw::Vec3 forward, right;
            c->CameraAxes(forward, right);
            float h = 0, v = 0;
            if (!stickToward(dw::Vec3{goal.x - at.x, 0, goal.z - at.z}, forward, right, h, v)) break;
            // The last frame's tilt only goes as far as is left, so a long frame does not carry it past the point.
            double reach = static_cast<double>(c->moveSpeed) * runner.dt();
            float tilt = reach > left ? static_cast<float>(left / reach) : 1.0f;
            setStick(world, h * tilt, v * tilt);
            double before = runner.elapsed();
            runner.advance(runner.dt());
            if (runner.elapsed() <= before) break;  // the run's time limit has been reached
        }
        // Every break above leads here, so the stick is centred before the report however the walk
        // ended.
        setStick(world, 0, 0);
        report["arrived"] = arrived;
        // If the character is gone, the report has no pos or distance.
        if (Controller* c = ref.get()) {
            dw::Vec3 p = c->Root().position();
            report["pos"] = ordered_json::array({p.x, p.y, p.z});
            report["distance"] = floorDistance(p, goal);
        }
        report["seconds"] = world.time().time() - start;
        runner.out() << report.dump() << '\n';
        runner.out().flush();
        return {};
    };
    runner.addCommand("walk-to", std::move(cmd));
}

}  // namespace game
