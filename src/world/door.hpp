// A door where two rooms meet: it opens ("door") when the character or a helper walks into its volume and closes
// ("door_close") when the last of them has left. Its volume is a trigger and blocks nothing.
#pragma once

#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/physics/physics.hpp"
#include "platform/ui/animator.hpp"

namespace game {

class Door : public dw::Component {
    DW_COMPONENT(Door)
public:
    dw::Ref<dw::Animator> myAnim;  // content

    static void describe(dw::Fields<Door>& f);

protected:
    void onTriggerEnter(dw::Collider& other) override;
    void onTriggerExit(dw::Collider& other) override;

private:
    // The bodies inside: closing when the first of two leaves would shut the door on the second.
    std::vector<dw::Ref<dw::Object>> inside_;
};

}  // namespace game
