// The tutorial's text and its final overlay.
#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"

namespace game {

// Hides the tutorial text after a given wait, and puts up a final overlay that a delayed call
// takes down again ten seconds after FinalTutStep showed it.
dw::Routine UI_Manager::HideTutText(float time) {
    co_await dw::wait(time);
    if (tutorialTextGO) tutorialTextGO->setActive(false);
}

void UI_Manager::FinalTutStep() {
    if (levelManager) levelManager->HideAllTutPoints();
    if (finalTutLock) finalTutLock->setActive(true);
    invoke("CloseFinalTutStep", 10.0f, [this] { CloseFinalTutStep(); });
}

void UI_Manager::CloseFinalTutStep() {
    if (finalTutLock) finalTutLock->setActive(false);
}

}  // namespace game
