// Presentation helpers of the world: screen labels over objects, labels facing the camera, the follow camera and
// the easing rotator.
#include <cstring>

#include "platform/core/world.hpp"
#include "platform/ui/layout_rect.hpp"
#include "world/camera_control.hpp"
#include "world/follow_camera.hpp"
#include "world/npc_ui.hpp"
#include "world/rotate_controller.hpp"
#include "world/ui_look_at_camera.hpp"

namespace game {

namespace {

// Bit for bit, so that a zero's sign counts as a change, as it would in the result.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

void NPC_UI::describe(dw::Fields<NPC_UI>& f) {
    f.state("target", &NPC_UI::target);
    f.field("offset", &NPC_UI::offset);
    f.field("myTransform", &NPC_UI::myTransform);
    f.state("cameraControl", &NPC_UI::cameraControl);
    f.state("cam", &NPC_UI::cam);
}

void NPC_UI::onStart() {
    cameraControl = world().findObjectOfType<CameraControl>();
    cam = cameraControl && cameraControl->cameraComp ? cameraControl->cameraComp.get()
                                                     : world().service<dw::Cameras>().main();
}

void NPC_UI::onLateUpdate() {
    dw::Transform* t = target.get();
    dw::Camera* c = cam.get();
    dw::Transform* label = myTransform.get();
    if (!t || !c || !label) return;
    dw::Vec3 screen = c->worldToScreenPoint(t->position() + offset);
    // A widget sits in its canvas by its layout rectangle (pixels from the screen's lower-left corner).
    if (auto* rect = label->object().getComponent<dw::LayoutRect>()) {
        rect->anchorMin = rect->anchorMax = dw::Vec2{0, 0};
        rect->anchoredPosition = {screen.x, screen.y};
    } else {
        label->setPosition(screen);
    }
}

void UILookAtCamera::onLateUpdate() {
    const dw::Camera* c = mainCam ? mainCam.get() : world().service<dw::Cameras>().main();
    if (!c) return;
    dw::Quat r = c->rotation();
    dw::Transform& t = transform();
    dw::Vec3 at = t.position();
    dw::Quat parent = t.parent() ? t.parent()->rotation() : dw::Quat::identity();
    // Most frames neither the camera nor the label moves.
    dw::Quat local = t.localRotation();
    if (faced_ && sameBits(r, camera_) && sameBits(at, position_) && sameBits(parent, parent_) && sameBits(local, set_))
        return;
    t.lookAt(at + r * dw::Vec3::forward(), r * dw::Vec3::up());
    faced_ = true;
    camera_ = r;
    position_ = at;
    parent_ = parent;
    set_ = t.localRotation();
}

void FollowCamera::onFixedUpdate() {
    const dw::Transform* t = target.get();
    if (!t) return;
    float dt = world().time().deltaTime();
    dw::Vec3 goal = t->position() + t->up() * height - t->forward() * distance;
    transform().setPosition(dw::lerp(transform().position(), goal, dw::clamp01(followSpeed * dt)));
    transform().lookAt(t->position());
}

void RotateController::onUpdate() {
    if (!canRotate) return;
    dw::Quat goal = dw::Quat::euler(targetXRotation, targetYRotation, 0);
    transform().setRotation(dw::nlerp(transform().rotation(), goal, dw::clamp01(speed * world().time().deltaTime())));
}

}  // namespace game
