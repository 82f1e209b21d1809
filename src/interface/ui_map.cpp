// The level map and its dialogs.
#include "interface/ui_manager.hpp"
#include "platform/core/world.hpp"
#include "progress/global_control.hpp"
#include "services/sound_manager.hpp"

namespace game {

void UI_Manager::ShowMap() { OpenPanelWith(mapUIHolder.get(), mapUIAnim.get(), &SoundManager::button); }
void UI_Manager::CloseMapUI() { ClosePanel(mapUIHolder.get()); }
void UI_Manager::ShowPrevLevellUI() {
    OpenPanelWith(prevLevelHolder.get(), prevLevelAnim.get(), &SoundManager::button);
}
void UI_Manager::PrevNo() { ClosePanel(prevLevelHolder.get()); }

void UI_Manager::PrevYes() {
    ClosePanel(prevLevelHolder.get());
    if (mapUIHolder) mapUIHolder->setActive(false);
    startRoutine(LoadLevel());
}

void UI_Manager::ShowNextLevellUI() { OpenPanelWith(nextLevelHolder.get(), nextLevelAnim.get(), &SoundManager::bonus); }
void UI_Manager::NextNo() { ClosePanel(nextLevelHolder.get()); }

void UI_Manager::NextYes() {
    ClosePanel(nextLevelHolder.get());
    // The price was checked at the click; the balance may have fallen since (a payment into a pad while the
    // dialog was open), so it is checked again rather than going below zero.
    if (GlobalControl* gc = GlobalControl::instance.get(); gc && gc->coins < priceLevel) {
        NoMoneyUI();
        return;
    }
    if (mapUIHolder) mapUIHolder->setActive(false);
    // The balance falls at once, so the player file the switch writes already holds it.
    ChangeCoins(-priceLevel, 0.15f);
    startRoutine(LoadLevel());
}

void UI_Manager::ShowCurrentLevellUI() {
    OpenPanelWith(currentLevelHolder.get(), currentLevelAnim.get(), &SoundManager::button);
}
void UI_Manager::CloseCurrentLevellUI() { ClosePanel(currentLevelHolder.get()); }

}  // namespace game
