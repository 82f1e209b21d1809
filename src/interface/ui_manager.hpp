// The screen interface of a level: the HUD, every panel of the game, and the level's start-up.
//
// One per level scene; it becomes the static `instance` at creation unless a live one exists, so each newly loaded
// level scene replaces the previous scene's interface. Every change of the coin balance goes through the coin count
// routine `LerpCoins`. Panels follow one convention: opening plays the panel's sound, shows its holder and plays
// "Icon_pop_up" on its animator; closing plays the button sound and hides the holder. Opening a panel never closes
// another.
//
// The operations live in one source file per subject: ui_manager.cpp (the shell, HUD and level switch),
// ui_upgrades.cpp (hiring and upgrades), ui_bonus.cpp (bonus panels), ui_audio.cpp (sound and music switches),
// ui_rewards.cpp (offline and ad-watch rewards), ui_map.cpp (the map's dialogs), ui_language.cpp (the language
// window), ui_tutorial.cpp (the tutorial's text and final lock) and ui_rating.cpp (rating and review).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interface/upgrade_row.hpp"
#include "platform/audio/audio_clips.hpp"
#include "platform/content/reflect.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/widgets.hpp"

namespace game {

class GlobalControl;
class LevelManager;
class BalanceManager;
class SoundManager;  // complete in services/sound_manager.hpp
class AdManager;

class UI_Manager : public dw::Component {
    DW_COMPONENT(UI_Manager)
public:
    static inline dw::Ref<UI_Manager> instance;

    // --- links, cached on the first frame ---
    dw::Ref<GlobalControl> globalControl;
    dw::Ref<LevelManager> levelManager;
    dw::Ref<BalanceManager> balanceManager;
    dw::Ref<SoundManager> soundManager;
    dw::Ref<AdManager> adManager;

    // --- HUD ---
    dw::Ref<dw::Label> coinsValueText;
    dw::Ref<dw::Animator> moneyAnim;
    dw::Ref<dw::Image> fillImage;
    dw::Ref<dw::Label> progressText;
    dw::Ref<dw::Animator> progressAnim;
    float fillAmount = 0;          // the last fill fraction computed for the progress bar
    float MaxValue = 0;            // the total used as the bar's denominator
    bool gameJustStarted = false;  // from the first frame until the delayed start
    dw::Ref<dw::Object> darkScreen;
    dw::Ref<dw::Object> languageWindow;
    // Animation-state identifiers, derived once at start.
    int Icon_pop_up = 0, Icon_hide = 0, LevelPop = 0, MoneyAnim = 0, ProgressAnim = 0;

    // --- the shell's panels ---
    dw::Ref<dw::Object> settungsUIHolder;
    dw::Ref<dw::Animator> settungsUIAnim;
    dw::Ref<dw::Object> deleteUIHolder;
    dw::Ref<dw::Animator> deleteUIAnim;
    dw::Ref<dw::Object> gameOverUIHolder;
    dw::Ref<dw::Animator> gameOverUIAnim;
    dw::Ref<dw::Object> soonUIHolder;
    dw::Ref<dw::Animator> soonUIAnim;
    dw::Ref<dw::Object> nomoneyHolder;
    dw::Ref<dw::Animator> nomoneyAnim;

    // --- sound and music switches ---
    dw::Ref<dw::Image> soundButtonImg;
    dw::Ref<dw::Image> musicButtonImg;
    dw::Ref<dw::Label> soundText;
    dw::Ref<dw::Label> musicText;
    dw::Color brown{0.55f, 0.35f, 0.2f, 1};       // switched on
    dw::Color brown50{0.55f, 0.35f, 0.2f, 0.5f};  // switched off

    // --- hiring and upgrades: panels, rows (price label and icon, buy and ad buttons, slider, level) ---
    dw::Ref<dw::Object> staffHolder;
    dw::Ref<dw::Animator> staffHolderAnim;
    dw::Ref<dw::Object> upgradeHolder;
    dw::Ref<dw::Animator> upgradeHolderAnim;
    dw::Color white = dw::Color::white();   // price label and icon: affordable
    dw::Color semiWhite{1, 1, 1, 0.5f};     // price label and icon: not affordable
    dw::Color blue{0.2f, 0.5f, 1, 1};       // advertisement icon and label: available
    dw::Color blud50{0.2f, 0.5f, 1, 0.5f};  // advertisement icon and label: unavailable
    // The six rows, in UpgradeRow::Id order; content binds their widgets by the names in upgradeRowKinds().
    std::array<UpgradeRow, UpgradeRow::count> upgradeRows;
    UpgradeRow& row(UpgradeRow::Id id) { return upgradeRows[id]; }

    // --- bonus pickups: boost markers and the four panels ---
    dw::Ref<dw::Object> speedGO, capacityGO, profitsGO;
    dw::Ref<dw::Label> speedGOTimer, capacityGOTimer, profitsGOTimer;
    dw::Ref<dw::Object> bonusUIHolder;
    dw::Ref<dw::Animator> bonusUIHolderAnim;
    dw::Ref<dw::Label> bonusAmountText;
    dw::Ref<dw::Object> bonusWheelUiHolder;
    dw::Ref<dw::Animator> bonusWheelUiAnim;
    dw::Ref<dw::Label> wheelBonusAmountText;
    dw::Ref<dw::Object> bonusCapacityUiHolder;
    dw::Ref<dw::Animator> bonusCapacityUiAnim;
    dw::Ref<dw::Label> capacityBonusAmountText;
    dw::Ref<dw::Object> bonusProfitsUiHolder;
    dw::Ref<dw::Animator> bonusProfitsUiAnim;
    dw::Ref<dw::Label> proftisBonusAmountText;

    // --- offline and ad-watch rewards ---
    uint64_t lastDailyRewardOpen = 0;         // ticks of the last claim
    float msToWaitForDailyReward = 86400000;  // content: the waiting period, milliseconds
    float secondsLeft = 0;
    dw::Ref<dw::Object> offlineRewardUIHolder;
    dw::Ref<dw::Animator> offlineRewardUIAnim;
    dw::Ref<dw::Label> offlineRewardText;
    dw::Ref<dw::Object> watchedAdsRewardHolder;
    dw::Ref<dw::Animator> watchedAdsRewardAnim;
    dw::Ref<dw::Label> watchedAdsRewardText;
    dw::Ref<dw::Label> watchedAdsReward;
    int rewardsAdsAmount = 0;

    // --- level map ---
    dw::Ref<dw::Object> mapUIHolder;
    dw::Ref<dw::Animator> mapUIAnim;
    dw::Ref<dw::Object> prevLevelHolder;
    dw::Ref<dw::Animator> prevLevelAnim;
    dw::Ref<dw::Object> nextLevelHolder;
    dw::Ref<dw::Animator> nextLevelAnim;
    dw::Ref<dw::Object> currentLevelHolder;
    dw::Ref<dw::Animator> currentLevelAnim;
    int loadLevelNumber = 0;  // the level chosen on the map
    int priceLevel = 0;       // the price to pay for it (0 when nothing is paid)

    // --- tutorial ---
    dw::Ref<dw::Object> tutorialTextGO;
    dw::Ref<dw::Label> tutorialText;
    dw::Ref<dw::Object> staffTutLock, upgradeTutLock, finalTutLock;

    // --- saving ---
    // Tells the player that progress is not being saved: shown for kSaveNoticeSeconds when saving starts to fail
    // (or is refused), and not again until a save has succeeded.
    dw::Ref<dw::Object> saveFailedNotice;
    static constexpr float kSaveNoticeSeconds = 5.0f;
    float saveNoticeLeft = 0;  // seconds of game time the notice stays up

    // --- rating ---
    dw::Ref<dw::Object> rateUIHolder;
    dw::Ref<dw::Animator> rateUIAnim;
    dw::Ref<dw::Object> stars;
    dw::Ref<dw::Button> okButton;
    dw::Ref<dw::Object> badRatequestoinUIHolder;
    dw::Ref<dw::Animator> badRatequestoinUIAnim;

    // --- the shell (HUD, settings, dialogs) ---
    void FormatAndDisplayPrice(int price);
    // Changes the balance at once by the full amount; the HUD counts from the old balance over `duration`.
    dw::Routine LerpCoins(int currentAmount, int amountToAdd, float duration);
    void UpdateProgressBar();
    void DelayStart();
    void ShowSettingsUI();
    void Btn_CloseSetiingsUI();
    void DeleteAllData();
    void Yes_Delete_All();
    void No_Delete_All();
    void KeepPlaying();
    void DontPlay();
    void ShowSoonUI();
    void CloseSoonUI();
    void NoMoneyUI();
    void CloseNoMoneyUI();
    // The write-only progress value: fillAmount = Map(value, 0, MaxValue, 0, 1).
    void Value(float value);
    static float Map(float value, float inMin, float inMax, float outMin, float outMax);
    // Starts LerpCoins on this interface with the current balance (the callers' usual form).
    void ChangeCoins(int amountToAdd, float duration);

    // --- sound and music switches ---
    void ActivateAudioButtons();
    void OnOffSound();
    void OnOffMusic();

    // --- level switch ---
    dw::Routine LoadLevel();

    // --- language ---
    void SetLanguage();

    // --- hiring and upgrades ---
    void ShowStaffUI();
    void HideStaffUI();
    void ShowUpgradeUI();
    void HideUpgradeUI();
    void UpdateStaffPrices();
    void UpdatePlayerPrices();
    void HireStaff();
    void UpgradeStaffSpeed();
    void UpgradeStaffCapacity();
    void UpgradePlayerSpeed();
    void UpgradePlayerCapacity();
    void UpgradeProfits();
    void Ad_HireStaff();
    void Ad_UpgradeStaffSpeed();
    void Ad_UpgradeStaffCapacity();
    void Ad_UpgradePlayerSpeed();
    void Ad_UpgradePlayerCapacity();
    void Ad_UpgradeProfits();
    void HireStaffResult();
    void UpgradeStaffSpeedResult();
    void UpgradeStaffCapacityResult();
    void UpgradePlayerSpeedResult();
    void UpgradePlayerCapacityResult();
    void UpgradeProfitsResult();
    void CheckLockObjectsToCreate();
    std::string Format_Hire_Upgrade_Price(int price);
    // The price a press of the row's buy button pays now: the start value before a free first step, else the
    // array's entry for the current level; none at the maximum or past the end of a short array.
    std::optional<int> CurrentRowPrice(UpgradeRow::Id id) const;

    // --- bonus panels ---
    void ShowMoneyBonusUI();
    void Btn_GetBonusForAd();
    void GetBonusReward();
    void Btn_CloseBonusUI();
    void ShowWheelBonusUI();
    void Btn_GetWheelBonusForAd();
    void GetWheelBonusReward();
    void Btn_CloseWheelBonusUI();
    void ShowCapacityBonusUI();
    void Btn_GetCapacityBonusForAd();
    void GetCapacityBonusReward();
    void Btn_CloseCapacityBonusUI();
    void ShowProfitsBonusUI();
    void Btn_GetProfitsBonusForAd();
    void GetProfitsBonusReward();
    void Btn_CloseProfitsBonusUI();

    // --- offline and ad-watch rewards ---
    bool IsDailyRewardReady();
    void ShowOfflineRewardsUI();
    void Btn_ClaimOfflineReward();
    void Btn_DoubleOfflineReward();
    void GetDoubleOfflineReward();
    void ResetOfflineRewardTimer();
    void WatchedAdRewardUI();
    dw::Routine LerpAdReward(int newAmount, float duration);
    void CloseWatchedAdRewardUI();

    // --- level map ---
    void ShowMap();
    void CloseMapUI();
    void ShowPrevLevellUI();
    void PrevNo();
    void PrevYes();
    void ShowNextLevellUI();
    void NextNo();
    void NextYes();
    void ShowCurrentLevellUI();
    void CloseCurrentLevellUI();

    // --- tutorial ---
    dw::Routine HideTutText(float time);
    void FinalTutStep();
    void CloseFinalTutStep();

    // --- rating ---
    void ShowRateUI();
    void ShowRateQuestion();
    void ShowRateStars();
    dw::Routine CloseRateQuestion();
    void OpenRateUI();
    void OpenBadRateQuestionUI();
    void SendBadRateQuestionUI();
    void CloseBadRateQuestionUI();
    void RateGame();

    static void describe(dw::Fields<UI_Manager>& f);

protected:
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

private:
    // The panel convention.
    void OpenPanel(dw::Object* holder, dw::Animator* anim, const dw::ClipRef& sound);
    void OpenPanelWith(dw::Object* holder, dw::Animator* anim, dw::ClipRef SoundManager::*sound);
    void ClosePanel(dw::Object* holder);
    void PlayButton();
    // Hiring and upgrades: the same steps for every row.
    int RowLevel(UpgradeRow::Id id) const;
    void RefreshRow(UpgradeRow::Id id);
    void BuyRow(UpgradeRow::Id id);
    void AdRow(UpgradeRow::Id id);
    void RowResult(UpgradeRow::Id id);
    void ApplyRowEffect(UpgradeRow::Id id);
    void RefreshPanelLater(UpgradeRow::Id id, float delay);
    void FreezeForTutorial(const char* key, dw::Object* lock, UpgradeRow::Id releasingRow);
    void ReleaseTutorialLock(dw::Object* lock);
    static void describeUpgradeRows(dw::Fields<UI_Manager>& f);
    // Sets a pending-reward flag and asks for an advertisement, then plays the button sound (the bonus buttons).
    void RequestBonusAd(bool AdManager::*flag);
    void RewardClip();
};

}  // namespace game
