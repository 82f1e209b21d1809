// Creates the hired helpers: when a level starts, one per second from 1.5 s after its first frame, and 0.5 s after
// each hire.
#pragma once

#include <vector>

#include "platform/content/reflect.hpp"

namespace game {

class GlobalControl;

class StaffSpawner : public dw::Component {
    DW_COMPONENT(StaffSpawner)
public:
    // Seconds after the first frame at which the level's helpers start to be created.
    static constexpr float kDelayStart = 1.0f;

    std::vector<dw::TemplateRef> helperTemplates;  // content: one is chosen at random for each helper
    dw::Ref<dw::Transform> myTransform;            // content: where helpers appear
    dw::Ref<GlobalControl> globalControl;

    // Starts Spawn with 0 .. helpersAmount − 1.
    void DelayStart();
    // Creates helper number `number` after number + 0.5 s of game time; a hire starts it with 0.
    dw::Routine Spawn(int number);

    static void describe(dw::Fields<StaffSpawner>& f);

protected:
    void onStart() override;
};

}  // namespace game
