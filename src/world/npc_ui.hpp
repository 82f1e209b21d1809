// A screen label that sits over an object in the world (a pile's "full" label): after every frame's updates it is
// placed at the camera's screen position of its target's position plus an offset.
#pragma once

#include "platform/content/reflect.hpp"
#include "platform/render/camera.hpp"

namespace game {

class CameraControl;

class NPC_UI : public dw::Component {
    DW_COMPONENT(NPC_UI)
public:
    dw::Ref<dw::Transform> target;       // followed; set by the station whose label this is
    dw::Vec3 offset;                     // content: added to the target's position, world units
    dw::Ref<dw::Transform> myTransform;  // content: the label
    dw::Ref<CameraControl> cameraControl;
    dw::Ref<dw::Camera> cam;  // the rig's camera

    static void describe(dw::Fields<NPC_UI>& f);

protected:
    void onStart() override;
    void onLateUpdate() override;
};

}  // namespace game
