// Eases its object toward a fixed orientation every frame while allowed to.
#pragma once

#include "platform/content/reflect.hpp"

namespace game {

class RotateController : public dw::Component {
    DW_COMPONENT(RotateController)
public:
    bool canRotate = false;     // content
    float targetYRotation = 0;  // content: degrees about the vertical axis
    float targetXRotation = 0;  // content: degrees about the right axis, applied after the vertical turn
    float speed = 100;          // fraction of the way per second (clamped to a whole step)

    static void describe(dw::Fields<RotateController>& f) {
        f.field("canRotate", &RotateController::canRotate);
        f.field("targetYRotation", &RotateController::targetYRotation);
        f.field("targetXRotation", &RotateController::targetXRotation);
        f.state("speed", &RotateController::speed);
    }

protected:
    void onUpdate() override;
};

}  // namespace game
