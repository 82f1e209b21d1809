// A tutorial point: a marker in the level with a short localised text. The steps that show and hide points are
// raised where their events happen (stations, unlockable objects, the tables' panels, the level's start); showing a
// point always means activating its object, then calling EnableArrow.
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

    // Shows the tutorial text with this point's key (hidden again 30 s later unless the point is hidden first)
    // and records the point as shown. The caller activates the point's object first.
    void EnableArrow();
    // Records the point as dismissed and hides it (which cancels its pending text hide); the text stays.
    void DisableArrow();

    static void describe(dw::Fields<TutorialObject>& f) {
        f.field("tutTarget", &TutorialObject::tutTarget);
        f.field("localizationKey", &TutorialObject::localizationKey);
        f.field("pointNumber", &TutorialObject::pointNumber);
        f.op("EnableArrow", &TutorialObject::EnableArrow);
        f.op("DisableArrow", &TutorialObject::DisableArrow);
    }
};

// A trigger volume that brings a scene object into the level when the character first walks in, then goes away
// (once per level load).
class TutorialFlow : public dw::Component {
    DW_COMPONENT(TutorialFlow)
public:
    dw::Ref<dw::Object> goToActivate;  // content

    static void describe(dw::Fields<TutorialFlow>& f) { f.field("goToActivate", &TutorialFlow::goToActivate); }

protected:
    void onTriggerEnter(dw::Collider& other) override;
};

// The tutorial's last step: locks the screen on its closing words once per install (the key "tutFinal"), when the
// scene brings this object in.
class TutorialFinale : public dw::Component {
    DW_COMPONENT(TutorialFinale)
public:
    static void describe(dw::Fields<TutorialFinale>&) {}

protected:
    void onEnable() override;
};

}  // namespace game
