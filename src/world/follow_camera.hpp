// A stand-alone camera that trails its target from behind and above, every physics step.
#pragma once

#include "platform/content/reflect.hpp"

namespace game {

class FollowCamera : public dw::Component {
    DW_COMPONENT(FollowCamera)
public:
    dw::Ref<dw::Transform> target;  // content
    float distance = 5;             // behind the target, world units
    float height = 2;               // above the target, world units
    float followSpeed = 5;          // fraction of the way per second

    static void describe(dw::Fields<FollowCamera>& f) {
        f.field("target", &FollowCamera::target);
        f.state("distance", &FollowCamera::distance);
        f.state("height", &FollowCamera::height);
        f.state("followSpeed", &FollowCamera::followSpeed);
    }

protected:
    void onFixedUpdate() override;
};

}  // namespace game
