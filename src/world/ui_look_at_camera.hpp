// Keeps a world-space label parallel to the screen, facing the viewer, after every frame's updates.
#pragma once

#include "platform/content/reflect.hpp"
#include "platform/render/camera.hpp"

namespace game {

class UILookAtCamera : public dw::Component {
    DW_COMPONENT(UILookAtCamera)
public:
    // content: the camera to face; a label in a template cannot name the scene's camera, so unset means the main one.
    dw::Ref<dw::Camera> mainCam;

    static void describe(dw::Fields<UILookAtCamera>& f) { f.field("mainCam", &UILookAtCamera::mainCam); }

protected:
    void onLateUpdate() override;

private:
    // What the last facing was worked out from; while all of it stands, the label already faces the camera.
    bool faced_ = false;
    dw::Quat camera_, parent_, set_;
    dw::Vec3 position_;
};

}  // namespace game
