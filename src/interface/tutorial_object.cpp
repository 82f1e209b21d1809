/*
 * Drives the tutorial's texts and steps. Points write their number and state into GlobalControl,
 * while the text label belongs to UI_Manager and is shared by the points, so showing one replaces
 * the text of the one before.
 */
#include "interface/tutorial_object.hpp"

#include "interface/ui_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"
#include "platform/text/localization.hpp"
#include "progress/global_control.hpp"

namespace game {

void TutorialObject::EnableArrow() {
    UI_Manager* ui = UI_Manager::instance.get();
    if (ui) {
        if (ui->tutorialTextGO) ui->tutorialTextGO->setActive(true);
        if (ui->tutorialText) world().service<dw::Localization>().apply(localizationKey, ui->tutorialText->text);
        // Runs on the point, so hiding the point first cancels it.
        if (object().activeInHierarchy()) startRoutine(ui->HideTutText(30));
    }
    // Recorded even when no interface exists to show the text.
    if (GlobalControl* gc = GlobalControl::instance.get()) {
        gc->tutorialPointNumber = pointNumber;
        gc->tutorialPointActive = 1;
    }
}

void TutorialObject::DisableArrow() {
    if (GlobalControl* gc = GlobalControl::instance.get()) gc->tutorialPointActive = 0;
    object().setActive(false);
}

void TutorialFlow::onTriggerEnter(dw::Collider& other) {
    if (!other.compareTag("Player")) return;
    if (dw::Object* o = goToActivate.get(); o && !o->activeSelf()) o->setActive(true);
    // Hiding the trigger itself is what stops it from firing again.
    object().setActive(false);
}

void TutorialFinale::onEnable() {
    auto& prefs = world().prefs();
    UI_Manager* ui = UI_Manager::instance.get();
    // Without an interface the key stays unwritten, so the step can still be shown at a later
    // enable.
    if (!ui || prefs.hasKey("tutFinal")) return;
    ui->FinalTutStep();
    prefs.setInt("tutFinal", 1);
    prefs.flush();
}

}  // namespace game
