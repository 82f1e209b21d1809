/*
 * Moves a camera rig smoothly after the first object in its target list and lets timed visits
 * borrow the camera. Each fixed update steps the rig toward that target. A visit runs as a routine
 * that swaps the list's content and later hands it back to the player, going through the level
 * manager's camera control rather than the object that started it.
 */
#include "world/camera_control.hpp"

#include <limits>

#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "world/controller.hpp"

namespace game {

void CameraControl::describe(dw::Fields<CameraControl>& f) {
    f.state("cameraTargets", &CameraControl::cameraTargets);
    f.state("smoothTime", &CameraControl::smoothTime);
    f.state("velocity", &CameraControl::velocity);
    f.field("cameraComp", &CameraControl::cameraComp);
    f.field("myTransform", &CameraControl::myTransform);
    f.op("Move", &CameraControl::Move);
}

dw::Transform& CameraControl::Rig() const { return myTransform ? *myTransform : transform(); }

// Replaces any smoothing time set before the start.
void CameraControl::onStart() { smoothTime = 0.15f; }

void CameraControl::onFixedUpdate() {
    if (!cameraTargets.empty()) Move();
}

// The point is the first target's position, not an average of the list. On false the point is left
// unwritten.
bool CameraControl::GetCenterPoint(dw::Vec3& point) const {
    if (cameraTargets.empty()) return false;
    const dw::Transform* first = cameraTargets.front().get();
    if (!first) return false;
    point = first->position();
    return true;
}

void CameraControl::Move() {
    // A followed object that has gone leaves the rig where it stands until the list is handed on.
    dw::Vec3 point;
    if (!GetCenterPoint(point)) return;
    dw::Transform& rig = Rig();
    // The target's height is dropped: a target at (3, 2, 5) gives the goal (3, 0, 5), so its jumps
    // do not lift the rig.
    dw::Vec3 goal{point.x, 0, point.z};
    // The velocity lives in a member because the damping carries it from one step to the next;
    // infinity means no speed limit.
    rig.setPosition(dw::smoothDamp(rig.position(), goal, velocity, smoothTime, std::numeric_limits<float>::infinity(),
                                   world().time().deltaTime()));
}

void CameraControl::Visit(dw::Ref<dw::Transform> visited, float firstDelay, float framingTime,
                          std::function<bool()> condition) {
    startRoutine(AddAndRemoveFromCamera(visited, firstDelay, framingTime, std::move(condition)));
}

namespace {
// Whether camera visits may change the framing list now, and the list itself.
CameraControl* rigForVisit() {
    // Looked up anew after each wait, since the level or its permission to move the camera may
    // have changed meanwhile.
    LevelManager* lm = LevelManager::instance.get();
    if (!lm || !lm->canMoveCamera) return nullptr;
    return lm->cameraControl.get();
}
}  // namespace

// Parameters are taken by value because the routine outlives the call that started it. With a
// delay of 1 and a framing time of 2, the target is swapped in after 1 second and the player
// returns after 3.
dw::Routine CameraControl::AddAndRemoveFromCamera(dw::Ref<dw::Transform> visited, float firstDelay, float framingTime,
                                                  std::function<bool()> condition) {
    co_await dw::wait(firstDelay);
    // The condition is asked once, after the delay; an empty one counts as true, as calling it
    // would throw.
    if (CameraControl* cc = rigForVisit(); cc && (!condition || condition())) {
        cc->cameraTargets.clear();
        cc->cameraTargets.push_back(visited);
    }
    co_await dw::wait(framingTime);
    // Handed back to the character even when the visit itself did not take the camera.
    if (CameraControl* cc = rigForVisit()) {
        cc->cameraTargets.clear();
        LevelManager* lm = LevelManager::instance.get();
        // Without a player the list stays empty and the rig stands still.
        if (Controller* player = lm->player.get()) cc->cameraTargets.emplace_back(player->Root());
    }
}

}  // namespace game
