// The four bonus panels: opened by a pickup, their reward granted after a rewarded advertisement.
#include <climits>
#include <string>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "progress/global_control.hpp"
#include "services/ad_manager.hpp"
#include "services/sound_manager.hpp"
#include "world/controller.hpp"
#include "world/place_to_use.hpp"

namespace game {

namespace {
void setText(dw::Ref<dw::Label>& label, const std::string& text) {
    if (label) label->text = text;
}
void show(dw::Ref<dw::Object>& o) {
    if (o) o->setActive(true);
}
// Null both without a level manager and while it has no player, so callers need one test.
Controller* playerOf(LevelManager* lm) { return lm ? lm->player.get() : nullptr; }
}  // namespace

// The bonus buttons ask for the advertisement before the button sound, unlike the other advertisement buttons.
void UI_Manager::RequestBonusAd(bool AdManager::*flag) {
    if (AdManager* ads = AdManager::instance.get()) {
        // Marks which reward is being earned before the advertisement is started, so the mark is
        // in place however soon it ends.
        ads->*flag = true;
        ads->ShowRewarded();
    }
    PlayButton();
}

void UI_Manager::RewardClip() {
    if (soundManager) soundManager->RandomizeSfx({soundManager->reward});
}

// The four panels work alike: Show opens the panel and fills in the figure, the advertisement
// button raises a flag, Get grants the reward and closes the panel, and Close alone leaves without
// one.
void UI_Manager::ShowMoneyBonusUI() {
    OpenPanelWith(bonusUIHolder.get(), bonusUIHolderAnim.get(), &SoundManager::bonus);
    setText(bonusAmountText, std::to_string(levelManager ? levelManager->moneyBonusReward : 0));
}
void UI_Manager::Btn_GetBonusForAd() { RequestBonusAd(&AdManager::bonus); }
void UI_Manager::GetBonusReward() {
    RewardClip();
    // The label counts up over one second, but the balance itself changes first.
    if (levelManager) ChangeCoins(levelManager->moneyBonusReward, 1.0f);
    // Stops at INT_MAX, as one more step would overflow a signed int.
    if (GlobalControl* gc = GlobalControl::instance.get(); gc && gc->timesPickedBonus < INT_MAX) ++gc->timesPickedBonus;
    if (levelManager) levelManager->HideBonus();
    // Closing goes through the close button's own handler, so its click follows the reward clip.
    Btn_CloseBonusUI();
}
void UI_Manager::Btn_CloseBonusUI() { ClosePanel(bonusUIHolder.get()); }

void UI_Manager::ShowWheelBonusUI() {
    OpenPanelWith(bonusWheelUiHolder.get(), bonusWheelUiAnim.get(), &SoundManager::bonus);
    // The panel shows the level's value plus a fixed 10: a wheelBonusReward of 15 reads 25%, and
    // without a level manager it reads 10%.
    setText(wheelBonusAmountText, std::to_string((levelManager ? levelManager->wheelBonusReward : 0) + 10) + "%");
}
void UI_Manager::Btn_GetWheelBonusForAd() { RequestBonusAd(&AdManager::wheelBonus); }
void UI_Manager::GetWheelBonusReward() {
    RewardClip();
    if (Controller* p = playerOf(levelManager.get())) p->ActivateMonoWheel();
    show(speedGO);
    if (levelManager) levelManager->HideBonus();
    Btn_CloseWheelBonusUI();
}
void UI_Manager::Btn_CloseWheelBonusUI() { ClosePanel(bonusWheelUiHolder.get()); }

void UI_Manager::ShowCapacityBonusUI() {
    OpenPanelWith(bonusCapacityUiHolder.get(), bonusCapacityUiAnim.get(), &SoundManager::bonus);
    // Here the base is 100, so a capacityBonusReward of 50 reads 150%.
    setText(capacityBonusAmountText,
            std::to_string((levelManager ? levelManager->capacityBonusReward : 0) + 100) + "%");
}
void UI_Manager::Btn_GetCapacityBonusForAd() { RequestBonusAd(&AdManager::capacityBonus); }
void UI_Manager::GetCapacityBonusReward() {
    RewardClip();
    // A second capacity boost while one runs adds nothing: 2 extra items, not 4.
    if (Controller* p = playerOf(levelManager.get()); p && !p->hasBonusCapacity) {
        // The flag guards the addition: a carry limit of 4 becomes 6 once and stays 6 on a second
        // claim while the flag is set.
        p->hasBonusCapacity = true;
        p->playerAmountToCarry += 2;
    }
    show(capacityGO);
    if (levelManager) levelManager->HideBonus();
    Btn_CloseCapacityBonusUI();
}
void UI_Manager::Btn_CloseCapacityBonusUI() { ClosePanel(bonusCapacityUiHolder.get()); }

void UI_Manager::ShowProfitsBonusUI() {
    OpenPanelWith(bonusProfitsUiHolder.get(), bonusProfitsUiAnim.get(), &SoundManager::bonus);
    // The base is 80, so a profitsBonusReward of 20 reads 100%.
    setText(proftisBonusAmountText, std::to_string((levelManager ? levelManager->profitsBonusReward : 0) + 80) + "%");
}
void UI_Manager::Btn_GetProfitsBonusForAd() { RequestBonusAd(&AdManager::profitsBonus); }
void UI_Manager::GetProfitsBonusReward() {
    RewardClip();
    if (Controller* p = playerOf(levelManager.get())) p->hasBonusProfits = true;
    // Assigned, not added, so claiming twice still gives 5.
    if (levelManager) levelManager->profitsAddValue = 5;
    show(profitsGO);
    // Comes after the bonus flag and the added value are set, so that stations reprice with both
    // in force.
    for (PlaceToUse* station : world().findObjectsOfType<PlaceToUse>()) station->SetItemPrice();
    if (levelManager) levelManager->HideBonus();
    Btn_CloseProfitsBonusUI();
}
void UI_Manager::Btn_CloseProfitsBonusUI() { ClosePanel(bonusProfitsUiHolder.get()); }

}  // namespace game
