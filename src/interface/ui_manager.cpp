/*
 * Runs the shared part of the game's interface: the coin balance, the progress bar, panels, the
 * start-up checks and the switch to another level. onStart caches the singletons and animation
 * hashes and books DelayStart for one second later, which ends the gameJustStarted phase and may
 * open the offline reward. Balance and progress live in GlobalControl; this class shows them and
 * changes the balance through ChangeCoins. Panel methods go through OpenPanelWith and ClosePanel
 * for common sound and animation handling. A level switch starts from loadLevelNumber, which a map
 * button fills in beforehand.
 */
#include "interface/ui_manager.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

#include "interface/balance_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/system/log.hpp"
#include "platform/text/localization.hpp"
#include "progress/global_control.hpp"
#include "services/ad_manager.hpp"
#include "services/sound_manager.hpp"

namespace game {

// Registers members and operations under string names. The strings are separate from the C++
// identifiers, so content written against them follows the spelling given here, odd ones such as
// settungsUIHolder included; renaming a member does not rename its string.
void UI_Manager::describe(dw::Fields<UI_Manager>& f) {
    // The state entries are values the code fills in while running, such as these links; the field
    // entries are the ones scene content supplies.
    f.state("globalControl", &UI_Manager::globalControl);
    f.state("levelManager", &UI_Manager::levelManager);
    f.state("balanceManager", &UI_Manager::balanceManager);
    f.state("soundManager", &UI_Manager::soundManager);
    f.state("adManager", &UI_Manager::adManager);
    f.field("coinsValueText", &UI_Manager::coinsValueText);
    f.field("moneyAnim", &UI_Manager::moneyAnim);
    f.field("fillImage", &UI_Manager::fillImage);
    f.field("progressText", &UI_Manager::progressText);
    f.field("progressAnim", &UI_Manager::progressAnim);
    f.state("fillAmount", &UI_Manager::fillAmount);
    f.state("MaxValue", &UI_Manager::MaxValue);
    f.state("gameJustStarted", &UI_Manager::gameJustStarted);
    f.field("darkScreen", &UI_Manager::darkScreen);
    f.field("languageWindow", &UI_Manager::languageWindow);
    f.state("Icon_pop_up", &UI_Manager::Icon_pop_up);
    f.state("Icon_hide", &UI_Manager::Icon_hide);
    f.state("LevelPop", &UI_Manager::LevelPop);
    f.state("MoneyAnim", &UI_Manager::MoneyAnim);
    f.state("ProgressAnim", &UI_Manager::ProgressAnim);
    f.field("settungsUIHolder", &UI_Manager::settungsUIHolder);
    f.field("settungsUIAnim", &UI_Manager::settungsUIAnim);
    f.field("deleteUIHolder", &UI_Manager::deleteUIHolder);
    f.field("deleteUIAnim", &UI_Manager::deleteUIAnim);
    f.field("gameOverUIHolder", &UI_Manager::gameOverUIHolder);
    f.field("gameOverUIAnim", &UI_Manager::gameOverUIAnim);
    f.field("soonUIHolder", &UI_Manager::soonUIHolder);
    f.field("soonUIAnim", &UI_Manager::soonUIAnim);
    f.field("nomoneyHolder", &UI_Manager::nomoneyHolder);
    f.field("nomoneyAnim", &UI_Manager::nomoneyAnim);
    f.field("soundButtonImg", &UI_Manager::soundButtonImg);
    f.field("musicButtonImg", &UI_Manager::musicButtonImg);
    f.field("soundText", &UI_Manager::soundText);
    f.field("musicText", &UI_Manager::musicText);
    f.field("brown", &UI_Manager::brown);
    f.field("brown50", &UI_Manager::brown50);
    f.field("staffHolder", &UI_Manager::staffHolder);
    f.field("staffHolderAnim", &UI_Manager::staffHolderAnim);
    f.field("upgradeHolder", &UI_Manager::upgradeHolder);
    f.field("upgradeHolderAnim", &UI_Manager::upgradeHolderAnim);
    f.field("white", &UI_Manager::white);
    f.field("semiWhite", &UI_Manager::semiWhite);
    f.field("blue", &UI_Manager::blue);
    f.field("blud50", &UI_Manager::blud50);
    // The upgrade rows register their members through a function of their own, at this place in
    // the list.
    describeUpgradeRows(f);
    f.field("speedGO", &UI_Manager::speedGO);
    f.field("capacityGO", &UI_Manager::capacityGO);
    f.field("profitsGO", &UI_Manager::profitsGO);
    f.field("speedGOTimer", &UI_Manager::speedGOTimer);
    f.field("capacityGOTimer", &UI_Manager::capacityGOTimer);
    f.field("profitsGOTimer", &UI_Manager::profitsGOTimer);
    f.field("bonusUIHolder", &UI_Manager::bonusUIHolder);
    f.field("bonusUIHolderAnim", &UI_Manager::bonusUIHolderAnim);
    f.field("bonusAmountText", &UI_Manager::bonusAmountText);
    f.field("bonusWheelUiHolder", &UI_Manager::bonusWheelUiHolder);
    f.field("bonusWheelUiAnim", &UI_Manager::bonusWheelUiAnim);
    f.field("wheelBonusAmountText", &UI_Manager::wheelBonusAmountText);
    f.field("bonusCapacityUiHolder", &UI_Manager::bonusCapacityUiHolder);
    f.field("bonusCapacityUiAnim", &UI_Manager::bonusCapacityUiAnim);
    f.field("capacityBonusAmountText", &UI_Manager::capacityBonusAmountText);
    f.field("bonusProfitsUiHolder", &UI_Manager::bonusProfitsUiHolder);
    f.field("bonusProfitsUiAnim", &UI_Manager::bonusProfitsUiAnim);
    f.field("proftisBonusAmountText", &UI_Manager::proftisBonusAmountText);
    f.state("lastDailyRewardOpen", &UI_Manager::lastDailyRewardOpen);
    f.field("msToWaitForDailyReward", &UI_Manager::msToWaitForDailyReward);
    f.state("secondsLeft", &UI_Manager::secondsLeft);
    f.field("offlineRewardUIHolder", &UI_Manager::offlineRewardUIHolder);
    f.field("offlineRewardUIAnim", &UI_Manager::offlineRewardUIAnim);
    f.field("offlineRewardText", &UI_Manager::offlineRewardText);
    f.field("watchedAdsRewardHolder", &UI_Manager::watchedAdsRewardHolder);
    f.field("watchedAdsRewardAnim", &UI_Manager::watchedAdsRewardAnim);
    f.field("watchedAdsRewardText", &UI_Manager::watchedAdsRewardText);
    f.field("watchedAdsReward", &UI_Manager::watchedAdsReward);
    f.state("rewardsAdsAmount", &UI_Manager::rewardsAdsAmount);
    f.field("mapUIHolder", &UI_Manager::mapUIHolder);
    f.field("mapUIAnim", &UI_Manager::mapUIAnim);
    f.field("prevLevelHolder", &UI_Manager::prevLevelHolder);
    f.field("prevLevelAnim", &UI_Manager::prevLevelAnim);
    f.field("nextLevelHolder", &UI_Manager::nextLevelHolder);
    f.field("nextLevelAnim", &UI_Manager::nextLevelAnim);
    f.field("currentLevelHolder", &UI_Manager::currentLevelHolder);
    f.field("currentLevelAnim", &UI_Manager::currentLevelAnim);
    f.state("loadLevelNumber", &UI_Manager::loadLevelNumber);
    f.state("priceLevel", &UI_Manager::priceLevel);
    f.field("tutorialTextGO", &UI_Manager::tutorialTextGO);
    f.field("saveFailedNotice", &UI_Manager::saveFailedNotice);
    f.state("saveNoticeLeft", &UI_Manager::saveNoticeLeft);
    f.field("tutorialText", &UI_Manager::tutorialText);
    f.field("staffTutLock", &UI_Manager::staffTutLock);
    f.field("upgradeTutLock", &UI_Manager::upgradeTutLock);
    f.field("finalTutLock", &UI_Manager::finalTutLock);
    f.field("rateUIHolder", &UI_Manager::rateUIHolder);
    f.field("rateUIAnim", &UI_Manager::rateUIAnim);
    f.field("stars", &UI_Manager::stars);
    f.field("okButton", &UI_Manager::okButton);
    f.field("badRatequestoinUIHolder", &UI_Manager::badRatequestoinUIHolder);
    f.field("badRatequestoinUIAnim", &UI_Manager::badRatequestoinUIAnim);
    f.op("UpdateProgressBar", &UI_Manager::UpdateProgressBar);
    f.op("DelayStart", &UI_Manager::DelayStart);
    f.op("ShowSettingsUI", &UI_Manager::ShowSettingsUI);
    f.op("Btn_CloseSetiingsUI", &UI_Manager::Btn_CloseSetiingsUI);
    f.op("DeleteAllData", &UI_Manager::DeleteAllData);
    f.op("Yes_Delete_All", &UI_Manager::Yes_Delete_All);
    f.op("No_Delete_All", &UI_Manager::No_Delete_All);
    f.op("KeepPlaying", &UI_Manager::KeepPlaying);
    f.op("DontPlay", &UI_Manager::DontPlay);
    f.op("ShowSoonUI", &UI_Manager::ShowSoonUI);
    f.op("CloseSoonUI", &UI_Manager::CloseSoonUI);
    f.op("NoMoneyUI", &UI_Manager::NoMoneyUI);
    f.op("CloseNoMoneyUI", &UI_Manager::CloseNoMoneyUI);
    f.op("ActivateAudioButtons", &UI_Manager::ActivateAudioButtons);
    f.op("OnOffSound", &UI_Manager::OnOffSound);
    f.op("OnOffMusic", &UI_Manager::OnOffMusic);
    f.op("SetLanguage", &UI_Manager::SetLanguage);
    f.op("ShowStaffUI", &UI_Manager::ShowStaffUI);
    f.op("HideStaffUI", &UI_Manager::HideStaffUI);
    f.op("ShowUpgradeUI", &UI_Manager::ShowUpgradeUI);
    f.op("HideUpgradeUI", &UI_Manager::HideUpgradeUI);
    f.op("UpdateStaffPrices", &UI_Manager::UpdateStaffPrices);
    f.op("UpdatePlayerPrices", &UI_Manager::UpdatePlayerPrices);
    f.op("HireStaff", &UI_Manager::HireStaff);
    f.op("UpgradeStaffSpeed", &UI_Manager::UpgradeStaffSpeed);
    f.op("UpgradeStaffCapacity", &UI_Manager::UpgradeStaffCapacity);
    f.op("UpgradePlayerSpeed", &UI_Manager::UpgradePlayerSpeed);
    f.op("UpgradePlayerCapacity", &UI_Manager::UpgradePlayerCapacity);
    f.op("UpgradeProfits", &UI_Manager::UpgradeProfits);
    f.op("Ad_HireStaff", &UI_Manager::Ad_HireStaff);
    f.op("Ad_UpgradeStaffSpeed", &UI_Manager::Ad_UpgradeStaffSpeed);
    f.op("Ad_UpgradeStaffCapacity", &UI_Manager::Ad_UpgradeStaffCapacity);
    f.op("Ad_UpgradePlayerSpeed", &UI_Manager::Ad_UpgradePlayerSpeed);
    f.op("Ad_UpgradePlayerCapacity", &UI_Manager::Ad_UpgradePlayerCapacity);
    f.op("Ad_UpgradeProfits", &UI_Manager::Ad_UpgradeProfits);
    f.op("HireStaffResult", &UI_Manager::HireStaffResult);
    f.op("UpgradeStaffSpeedResult", &UI_Manager::UpgradeStaffSpeedResult);
    f.op("UpgradeStaffCapacityResult", &UI_Manager::UpgradeStaffCapacityResult);
    f.op("UpgradePlayerSpeedResult", &UI_Manager::UpgradePlayerSpeedResult);
    f.op("UpgradePlayerCapacityResult", &UI_Manager::UpgradePlayerCapacityResult);
    f.op("UpgradeProfitsResult", &UI_Manager::UpgradeProfitsResult);
    f.op("CheckLockObjectsToCreate", &UI_Manager::CheckLockObjectsToCreate);
    f.op("ShowMoneyBonusUI", &UI_Manager::ShowMoneyBonusUI);
    f.op("Btn_GetBonusForAd", &UI_Manager::Btn_GetBonusForAd);
    f.op("GetBonusReward", &UI_Manager::GetBonusReward);
    f.op("Btn_CloseBonusUI", &UI_Manager::Btn_CloseBonusUI);
    f.op("ShowWheelBonusUI", &UI_Manager::ShowWheelBonusUI);
    f.op("Btn_GetWheelBonusForAd", &UI_Manager::Btn_GetWheelBonusForAd);
    f.op("GetWheelBonusReward", &UI_Manager::GetWheelBonusReward);
    f.op("Btn_CloseWheelBonusUI", &UI_Manager::Btn_CloseWheelBonusUI);
    f.op("ShowCapacityBonusUI", &UI_Manager::ShowCapacityBonusUI);
    f.op("Btn_GetCapacityBonusForAd", &UI_Manager::Btn_GetCapacityBonusForAd);
    f.op("GetCapacityBonusReward", &UI_Manager::GetCapacityBonusReward);
    f.op("Btn_CloseCapacityBonusUI", &UI_Manager::Btn_CloseCapacityBonusUI);
    f.op("ShowProfitsBonusUI", &UI_Manager::ShowProfitsBonusUI);
    f.op("Btn_GetProfitsBonusForAd", &UI_Manager::Btn_GetProfitsBonusForAd);
    f.op("GetProfitsBonusReward", &UI_Manager::GetProfitsBonusReward);
    f.op("Btn_CloseProfitsBonusUI", &UI_Manager::Btn_CloseProfitsBonusUI);
    f.op("ShowOfflineRewardsUI", &UI_Manager::ShowOfflineRewardsUI);
    f.op("Btn_ClaimOfflineReward", &UI_Manager::Btn_ClaimOfflineReward);
    f.op("Btn_DoubleOfflineReward", &UI_Manager::Btn_DoubleOfflineReward);
    f.op("GetDoubleOfflineReward", &UI_Manager::GetDoubleOfflineReward);
    f.op("ResetOfflineRewardTimer", &UI_Manager::ResetOfflineRewardTimer);
    f.op("WatchedAdRewardUI", &UI_Manager::WatchedAdRewardUI);
    f.op("CloseWatchedAdRewardUI", &UI_Manager::CloseWatchedAdRewardUI);
    f.op("ShowMap", &UI_Manager::ShowMap);
    f.op("CloseMapUI", &UI_Manager::CloseMapUI);
    f.op("ShowPrevLevellUI", &UI_Manager::ShowPrevLevellUI);
    f.op("PrevNo", &UI_Manager::PrevNo);
    f.op("PrevYes", &UI_Manager::PrevYes);
    f.op("ShowNextLevellUI", &UI_Manager::ShowNextLevellUI);
    f.op("NextNo", &UI_Manager::NextNo);
    f.op("NextYes", &UI_Manager::NextYes);
    f.op("ShowCurrentLevellUI", &UI_Manager::ShowCurrentLevellUI);
    f.op("CloseCurrentLevellUI", &UI_Manager::CloseCurrentLevellUI);
    f.op("FinalTutStep", &UI_Manager::FinalTutStep);
    f.op("CloseFinalTutStep", &UI_Manager::CloseFinalTutStep);
    f.op("ShowRateUI", &UI_Manager::ShowRateUI);
    f.op("ShowRateQuestion", &UI_Manager::ShowRateQuestion);
    f.op("ShowRateStars", &UI_Manager::ShowRateStars);
    f.op("OpenRateUI", &UI_Manager::OpenRateUI);
    f.op("OpenBadRateQuestionUI", &UI_Manager::OpenBadRateQuestionUI);
    f.op("SendBadRateQuestionUI", &UI_Manager::SendBadRateQuestionUI);
    f.op("CloseBadRateQuestionUI", &UI_Manager::CloseBadRateQuestionUI);
    f.op("RateGame", &UI_Manager::RateGame);
}

void UI_Manager::onCreate() {
    // An existing instance keeps its place, and a later copy is left alone here, neither
    // registered nor destroyed.
    if (!instance) instance = this;
}

// The order matters: gameJustStarted is set before UpdateProgressBar runs, or a finished level
// would open its completion panel on every load; the singletons and hashes come before the steps
// that use them.
void UI_Manager::onStart() {
    // 1. The interface's first second; the screen stays awake while the app runs.
    gameJustStarted = true;
    world().device().setKeepScreenAwake(true);
    // 2. The singletons.
    globalControl = GlobalControl::instance;
    levelManager = LevelManager::instance;
    balanceManager = BalanceManager::instance;
    soundManager = SoundManager::instance;
    adManager = AdManager::instance;
    // 3. Animation-state identifiers, once.
    Icon_pop_up = dw::Animator::stringToHash("Icon_pop_up");
    // The animators are started by these hashes, so they must be set before a panel opens or the
    // bar is refreshed.
    Icon_hide = dw::Animator::stringToHash("Icon_hide");
    LevelPop = dw::Animator::stringToHash("LevelPop");
    MoneyAnim = dw::Animator::stringToHash("MoneyAnim");
    ProgressAnim = dw::Animator::stringToHash("ProgressAnim");
    // 4. The delayed part of the start-up.
    invoke("DelayStart", 1.0f, [this] { DelayStart(); });
    // 5. The settings switches show the stored state.
    ActivateAudioButtons();
    // 6. The progress bar; a level already complete does not show its panel again.
    UpdateProgressBar();
    // 7. The balance.
    if (globalControl) FormatAndDisplayPrice(globalControl->coins);
}

void UI_Manager::onUpdate() {
    GlobalControl* gc = globalControl ? globalControl.get() : GlobalControl::instance.get();
    if (!gc) return;
    // A working save ends the stretch: the mark is cleared and a notice still on screen goes away
    // in the same frame.
    if (!gc->savingFails) {
        gc->saveFailureShown = false;
        saveNoticeLeft = 0;
    } else if (!gc->saveFailureShown) {
        // Once per stretch of failures, not at every save that fails.
        gc->saveFailureShown = true;
        // The full time is set in the first failing frame; the countdown starts with the next one.
        // After it runs out saveFailureShown stays true, so the notice does not come back until a
        // save has worked and another fails.
        saveNoticeLeft = kSaveNoticeSeconds;
    } else if (saveNoticeLeft > 0) {
        saveNoticeLeft -= world().time().deltaTime();
    }
    bool show = saveNoticeLeft > 0;
    // The object is switched only when its state differs, not on every frame.
    if (dw::Object* notice = saveFailedNotice.get(); notice && notice->activeSelf() != show) notice->setActive(show);
}

// Amounts below 1000 are written out in full, so 999 stays 999; from 1000 on the amount is divided
// by 1000 and formatted to two decimals, so 12340 becomes 12.34K. Only the label changes, not the
// balance.
void UI_Manager::FormatAndDisplayPrice(int price) {
    std::string text =
        price < 1000 ? std::to_string(price) : dw::formatDecimals(static_cast<float>(price) / 1000.0f, 2) + "K";
    if (coinsValueText) coinsValueText->text = text;
}

namespace {
// The balance cannot leave the 32-bit range, whatever a save file held.
int addClamped(int a, int b) {
    // Added in 64 bits, where two ints cannot overflow, then cut back: 2147483000 plus 1000 gives
    // 2147484000, which becomes 2147483647.
    int64_t r = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(r, INT_MIN, INT_MAX));
}
}  // namespace

// Sets the new balance, then only counts the label towards it. currentAmount must be the balance
// at the moment of the call: the result is written as currentAmount plus amountToAdd, so a stale
// figure would wipe out changes made since. A negative amountToAdd counts down.
dw::Routine UI_Manager::LerpCoins(int currentAmount, int amountToAdd, float duration) {
    // The balance changes at once: every check and save made meanwhile already sees it.
    if (GlobalControl* gc = GlobalControl::instance.get()) gc->coins = addClamped(currentAmount, amountToAdd);
    if (moneyAnim) moneyAnim->play(MoneyAnim);
    float elapsed = 0;
    // A duration of zero or less skips the loop, which also avoids dividing by zero, and the final
    // balance is shown at once.
    while (elapsed < duration) {
        // Going from 100 by 50 over one second, the label reads 125 after half a second while
        // gc->coins has been 150 from the start. Doubles hold 32-bit amounts exactly, which floats
        // do not above 16777216.
        double shown = static_cast<double>(currentAmount) + static_cast<double>(amountToAdd) * (elapsed / duration);
        FormatAndDisplayPrice(dw::roundToInt(shown));
        elapsed += world().time().deltaTime();
        co_await dw::nextFrame();
    }
    // Read again, not computed from the arguments: another change during the count is then shown
    // too, and the label ends on the exact balance. The singleton is looked up anew because it may
    // be gone after the waits.
    if (GlobalControl* gc = GlobalControl::instance.get()) FormatAndDisplayPrice(gc->coins);
}

// Serves gains and costs alike; a negative amount takes coins away. Whether the balance covers a
// cost has to be settled by the caller beforehand, as LevelButton::LoadLevel does before it offers
// a level.
void UI_Manager::ChangeCoins(int amountToAdd, float duration) {
    GlobalControl* gc = GlobalControl::instance.get();
    if (!gc) return;
    // The result of the start decides which of the two paths applies the amount, so it is added
    // exactly once.
    if (!startRoutine(LerpCoins(gc->coins, amountToAdd, duration))) {
        // A hidden interface cannot run routines; the balance must still change.
        gc->coins = addClamped(gc->coins, amountToAdd);
        FormatAndDisplayPrice(gc->coins);
    }
}

// Carries value from one range to another in proportion, without limiting it: a value outside the
// input range lands outside the output range as well.
float UI_Manager::Map(float value, float inMin, float inMax, float outMin, float outMax) {
    // A range of zero width (a level with nothing to unlock yet) maps to the start of the output range.
    if (inMax == inMin) return outMin;
    // With 3 of 12 objects unlocked, (3 - 0) * (1 - 0) / (12 - 0) + 0 gives 0.25.
    return (value - inMin) * (outMax - outMin) / (inMax - inMin) + outMin;
}

// Depends on MaxValue, so UpdateProgressBar sets that first.
void UI_Manager::Value(float value) { fillAmount = Map(value, 0, MaxValue, 0, 1); }

// Recomputes everything from the two counters, so it can be called after an unlock without keeping
// a running sum. The managers are looked up if missing, and with either absent the bar stays as it
// was.
void UI_Manager::UpdateProgressBar() {
    if (!levelManager) levelManager = LevelManager::instance;
    if (!globalControl) globalControl = GlobalControl::instance;
    if (!levelManager || !globalControl) return;
    int total = levelManager->maxObjectToUnlock;
    int unlocked = globalControl->unlockedObjects;
    MaxValue = static_cast<float>(total);
    Value(static_cast<float>(unlocked));
    if (progressText) progressText->text = std::to_string(unlocked) + "/" + std::to_string(total);
    if (fillImage && fillImage->fillAmount() != fillAmount) fillImage->setFillAmount(fillAmount);
    if (progressAnim) progressAnim->play(ProgressAnim);
    // gameJustStarted holds this back during the first second, until DelayStart clears it; after
    // that, reaching the total plays the win clip and opens the panel that KeepPlaying closes.
    if (unlocked == total && !gameJustStarted) {
        if (soundManager) soundManager->RandomizeSfx({soundManager->win});
        if (gameOverUIHolder) gameOverUIHolder->setActive(true);
        if (gameOverUIAnim) gameOverUIAnim->play(Icon_pop_up);
    }
}

void UI_Manager::DelayStart() {
    if (darkScreen) darkScreen->setActive(false);
    GlobalControl* gc = globalControl.get();
    // Playing this scene means level 1, whatever the record said.
    if (gc && world().sceneName() == "Level_1") gc->savedLevel = 1;
    gameJustStarted = false;
    if (!gc) return;
    auto& prefs = world().prefs();
    // Meant for the first game only; the stored key keeps the text from returning if the count is
    // still 1 at the next scene load.
    if (gc->playedGamesCount == 1 && !prefs.hasKey("tut_start")) {
        if (tutorialTextGO) tutorialTextGO->setActive(true);
        if (tutorialText) world().service<dw::Localization>().apply("tut_0", tutorialText->text);
        prefs.setInt("tut_start", 1);
        prefs.flush();
    }
    // hasClaim splits what follows in two: without a usable claim time the reward is offered from
    // the third game on, with one it must also be due. It is cleared below when the stored text
    // cannot be read.
    bool hasClaim = prefs.hasKey("LastDailyRewardOpen");
    if (hasClaim) {
        std::string text = prefs.getString("LastDailyRewardOpen");
        uint64_t ticks = 0;
        // from_chars stops without an error at the first character after the number that is no
        // digit, so the end pointer is compared as well: 123x parses to 123 but is refused, and an
        // empty text fails through ec.
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), ticks);
        if (ec != std::errc() || p != text.data() + text.size()) {
            // An unreadable claim time counts as no claim at all, so the reward is offered.
            dw::log::warn("preference LastDailyRewardOpen '{}' is not a tick count; treated as never claimed", text);
            hasClaim = false;
        } else {
            lastDailyRewardOpen = ticks;
        }
    }
    if (!hasClaim && gc->playedGamesCount > 2) {
        // Calculated first, so the panel opens on a fresh figure.
        if (levelManager) levelManager->CalculateOfflineReward();
        ShowOfflineRewardsUI();
    }
    // At most one of the two blocks runs, because they need opposite values of hasClaim.
    if (hasClaim && IsDailyRewardReady() && gc->playedGamesCount > 2) {
        if (levelManager) levelManager->CalculateOfflineReward();
        ShowOfflineRewardsUI();
    }
}

// --- the panel convention ---

void UI_Manager::OpenPanel(dw::Object* holder, dw::Animator* anim, const dw::ClipRef& sound) {
    // Sound manager, holder and animator may each be missing; the rest still happens.
    if (soundManager) soundManager->RandomizeSfx({sound});
    if (holder) holder->setActive(true);
    if (anim) anim->play(Icon_pop_up);
}

// Takes the clip as a member of SoundManager, so callers can name it without testing for the
// manager first. When there is none, the null clip passed on is not used, as OpenPanel tests
// soundManager again.
void UI_Manager::OpenPanelWith(dw::Object* holder, dw::Animator* anim, dw::ClipRef SoundManager::*sound) {
    OpenPanel(holder, anim, soundManager ? (*soundManager).*sound : nullptr);
}

void UI_Manager::PlayButton() {
    if (soundManager) soundManager->RandomizeSfx({soundManager->button});
}

// Hides the panel at once, with no closing animation.
void UI_Manager::ClosePanel(dw::Object* holder) {
    PlayButton();
    if (holder) holder->setActive(false);
}

void UI_Manager::ShowSettingsUI() {
    OpenPanelWith(settungsUIHolder.get(), settungsUIAnim.get(), &SoundManager::button);
    ActivateAudioButtons();
}

void UI_Manager::Btn_CloseSetiingsUI() {
    ClosePanel(settungsUIHolder.get());
    // Hidden as well, so that it does not show when the panel is next opened.
    if (languageWindow) languageWindow->setActive(false);
}

void UI_Manager::DeleteAllData() {
    OpenPanelWith(deleteUIHolder.get(), deleteUIAnim.get(), &SoundManager::button);
    if (languageWindow) languageWindow->setActive(false);
}

void UI_Manager::No_Delete_All() { ClosePanel(deleteUIHolder.get()); }

void UI_Manager::Yes_Delete_All() {
    ClosePanel(deleteUIHolder.get());
    // Deleting comes before the scene load, so the launch scene starts from the emptied record.
    if (GlobalControl* gc = GlobalControl::instance.get()) gc->DeleteAllData();
    world().loadScene("Level_0");
}

void UI_Manager::KeepPlaying() {
    ClosePanel(gameOverUIHolder.get());
    GlobalControl* gc = GlobalControl::instance.get();
    // A nonzero watchedAds brings the reward panel first; otherwise the map follows directly.
    if (gc && gc->watchedAds != 0) WatchedAdRewardUI();
    else ShowMap();
}

void UI_Manager::DontPlay() { KeepPlaying(); }

void UI_Manager::ShowSoonUI() { OpenPanelWith(soonUIHolder.get(), soonUIAnim.get(), &SoundManager::button); }

void UI_Manager::CloseSoonUI() { ClosePanel(soonUIHolder.get()); }

void UI_Manager::NoMoneyUI() { OpenPanelWith(nomoneyHolder.get(), nomoneyAnim.get(), &SoundManager::fail); }

void UI_Manager::CloseNoMoneyUI() { ClosePanel(nomoneyHolder.get()); }

// --- the level switch ---

dw::Routine UI_Manager::LoadLevel() {
    // Leaves the current level for loadLevelNumber in stages with about 0.4 seconds of waits in
    // all, saving before and after the record changes.
    GlobalControl* gc = GlobalControl::instance.get();
    if (!gc) co_return;
    // A second request, such as a double press, would run the stages again over a half-changed
    // record.
    if (gc->levelSwitchInProgress) {
        dw::log::info("level switch to {} ignored: another switch is under way", loadLevelNumber);
        co_return;
    }
    // Raised before the first wait, so there is no gap in which another request could get past the
    // test above.
    gc->levelSwitchInProgress = true;
    // 1. The level being left is written while savedLevel still names it, together with the player file as it
    // will stand in the new level (the price already paid), so a crash keeps both or neither.
    if (LevelManager* lm = LevelManager::instance.get()) lm->SaveUnlockedObjects();
    // Takes the target number because the record still holds the old one at this point.
    gc->SaveLevelSwitch(loadLevelNumber, world().device().appVersion());
    co_await dw::wait(0.1f);
    // 2. Enter the new level's record; openedLevels grows by one step at a time.
    gc = GlobalControl::instance.get();
    // The object could have gone during the wait, so the earlier pointer is not used again.
    if (!gc) co_return;
    // Comes only after the save above, which still needed the old level's data.
    gc->ResetLevelData();
    int n = loadLevelNumber;
    // Must come before savedLevel is overwritten, because the level being left is its first
    // argument.
    gc->openedLevels = GlobalControl::OpenedLevelsAfterSwitch(gc->savedLevel, gc->openedLevels, n);
    gc->savedLevel = n;
    gc->appVersion = world().device().appVersion();
    // Written last, when level, opened count and version all belong to the new level.
    gc->SavePlayerData();
    co_await dw::wait(0.1f);
    // 3.
    co_await dw::wait(0.2f);
    // 4. Every scene change goes through the launch scene.
    world().loadScene("Level_0");
}

}  // namespace game
