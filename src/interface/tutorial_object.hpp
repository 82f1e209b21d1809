// A tutorial point: a marker in the level with a short localised text.
#pragma once

#include <string>

#include "platform/content/reflect.hpp"

namespace game {

class TutorialObject : public dw::Component {
    DW_COMPONENT(TutorialObject)
public:
    dw::Ref<dw::Object> tutTarget;  // the off-screen indicator's target for this point
    std::string localizationKey;
    int pointNumber = 0;

    // Tutorial steps come with the tutorial itself; until then showing a point only makes it visible.
    void EnableArrow() {}
    void DisableArrow() {}

    static void describe(dw::Fields<TutorialObject>& f) {
        f.field("tutTarget", &TutorialObject::tutTarget);
        f.field("localizationKey", &TutorialObject::localizationKey);
        f.field("pointNumber", &TutorialObject::pointNumber);
        f.op("EnableArrow", &TutorialObject::EnableArrow);
        f.op("DisableArrow", &TutorialObject::DisableArrow);
    }
};

}  // namespace game
