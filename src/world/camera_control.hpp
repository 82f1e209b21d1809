// The camera rig: a transform that glides over the floor after the first entry of the camera framing list, with the
// camera mounted on it at a fixed offset (content).
//
// The framing list holds the character from one second into the level on. A camera visit replaces its content with
// another object for a while and then hands it back to the character; visits change the list only while the level
// coordinator's canMoveCamera is true (from two seconds into the level), so objects that appear as a level loads do
// not pull the camera away.
#pragma once

#include <functional>
#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/render/camera.hpp"

namespace game {

class CameraControl : public dw::Component {
    DW_COMPONENT(CameraControl)
public:
    std::vector<dw::Ref<dw::Transform>> cameraTargets;  // the camera framing list; only entry 0 is followed
    float smoothTime = 0.15f;                           // seconds, set on the first frame
    dw::Vec3 velocity;                                  // the smoothing's velocity, carried between steps
    dw::Ref<dw::Camera> cameraComp;                     // content: the camera on the rig
    dw::Ref<dw::Transform> myTransform;                 // content: the rig

    // Moves the rig toward the followed point on the floor plane (every physics step while the list has entries).
    void Move();
    // The world position of the first entry; false when the list is empty or that entry no longer exists.
    bool GetCenterPoint(dw::Vec3& point) const;
    dw::Transform& Rig() const;

    // The camera visit pattern: waits `firstDelay`; if camera moves are allowed and `condition` holds (no
    // condition: always), the list becomes `visited` alone; waits `framingTime`; if camera moves are allowed, the
    // list becomes the character alone.
    static dw::Routine AddAndRemoveFromCamera(dw::Ref<dw::Transform> visited, float firstDelay, float framingTime,
                                              std::function<bool()> condition = {});
    // Runs a visit on the rig itself, so the list is handed back to the character even when the visited object is
    // hidden or destroyed during its visit (the rig stands still meanwhile).
    void Visit(dw::Ref<dw::Transform> visited, float firstDelay, float framingTime,
               std::function<bool()> condition = {});

    static void describe(dw::Fields<CameraControl>& f);

protected:
    void onStart() override;
    void onFixedUpdate() override;
};

}  // namespace game
