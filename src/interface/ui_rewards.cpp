// Offline, daily and ad-watch rewards.
#include <algorithm>
#include <cstdint>
#include <string>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/text/localization.hpp"
#include "progress/global_control.hpp"
#include "progress/save_values.hpp"
#include "services/ad_manager.hpp"
#include "services/sound_manager.hpp"

namespace game {

// Pays the offline reward and the reward for watched advertisements, and keeps the timer behind
// the daily check. That timer, lastDailyRewardOpen, is shared: claiming or doubling the offline
// reward restarts it and saves it, and IsDailyRewardReady measures from it. Doubling takes two
// steps, a flag and an advertisement request first, the payment in GetDoubleOfflineReward later.
// The ad-watch panel derives its amount from watchedAds in GlobalControl and pays when it is
// closed.
bool UI_Manager::IsDailyRewardReady() {
    // Unsigned: a clock set back before the claim wraps to a huge elapsed time, which counts as ready.
    uint64_t elapsedMs = (world().clock().nowTicks() - lastDailyRewardOpen) / 10000;
    // With a wait of 60000 ms and 45000 ms elapsed, secondsLeft becomes 15; at exactly 0 the
    // reward is still not ready.
    secondsLeft = (msToWaitForDailyReward - static_cast<float>(elapsedMs)) / 1000.0f;
    return secondsLeft < 0;
}

void UI_Manager::ShowOfflineRewardsUI() {
    OpenPanelWith(offlineRewardUIHolder.get(), offlineRewardUIAnim.get(), &SoundManager::win);
    if (offlineRewardText && levelManager) offlineRewardText->text = std::to_string(levelManager->offlineReward);
}

void UI_Manager::Btn_ClaimOfflineReward() {
    PlayButton();
    if (soundManager) soundManager->RandomizeSfx2({soundManager->reward});
    ResetOfflineRewardTimer();
    if (levelManager) ChangeCoins(levelManager->offlineReward, 1.0f);
    if (offlineRewardUIHolder) offlineRewardUIHolder->setActive(false);
}

void UI_Manager::Btn_DoubleOfflineReward() {
    PlayButton();
    if (AdManager* ads = AdManager::instance.get()) {
        // Set before the request, so the flag is in place however soon the advertisement ends.
        ads->doubleReward = true;
        ads->ShowRewarded();
    }
}

void UI_Manager::GetDoubleOfflineReward() {
    // A pending flag outlives its offer: once the offer was claimed (or never made), there is nothing to double.
    if (!offlineRewardUIHolder || !offlineRewardUIHolder->activeSelf()) return;
    if (soundManager) soundManager->RandomizeSfx({soundManager->reward});
    if (levelManager) ChangeCoins(2 * levelManager->offlineReward, 1.0f);
    ResetOfflineRewardTimer();
    // Hiding the panel also arms the check at the top: a second call returns there and cannot pay
    // again.
    if (offlineRewardUIHolder) offlineRewardUIHolder->setActive(false);
}

void UI_Manager::ResetOfflineRewardTimer() {
    lastDailyRewardOpen = world().clock().nowTicks();
    world().prefs().setString("LastDailyRewardOpen", std::to_string(lastDailyRewardOpen));
}

void UI_Manager::WatchedAdRewardUI() {
    if (gameJustStarted) return;
    OpenPanelWith(watchedAdsRewardHolder.get(), watchedAdsRewardAnim.get(), &SoundManager::bonus);
    GlobalControl* gc = GlobalControl::instance.get();
    int watched = gc ? gc->watchedAds : 0;
    // Each watched advertisement is worth 20, so 3 give 60; the multiplication saturates instead
    // of overflowing.
    startRoutine(LerpAdReward(saturatingMul(20, watched), 1.5f));
    auto& texts = world().service<dw::Localization>();
    const std::string* first = texts.find("u_w_a_1");
    const std::string* second = texts.find("u_w_a_2");
    if (first && second && watchedAdsRewardText)
        watchedAdsRewardText->text =
            dw::expandLineBreaks(*first) + " " + std::to_string(watched) + " " + dw::expandLineBreaks(*second);
}

dw::Routine UI_Manager::LerpAdReward(int newAmount, float duration) {
    float elapsed = 0;
    if (soundManager) soundManager->RandomizeSfx({soundManager->pickMoney});
    std::string text = std::to_string(newAmount);
    while (elapsed < duration) {
        // Only this number counts up, the label keeps the final text: for 60 over 1.5 s it is 30
        // after 0.75 s.
        rewardsAdsAmount = dw::roundToInt(static_cast<double>(newAmount) * (elapsed / duration));
        if (watchedAdsReward) watchedAdsReward->text = text;
        elapsed += world().time().deltaTime();
        co_await dw::nextFrame();
    }
    rewardsAdsAmount = newAmount;
    if (watchedAdsReward) watchedAdsReward->text = text;
}

void UI_Manager::CloseWatchedAdRewardUI() {
    if (soundManager) soundManager->RandomizeSfx({soundManager->win});
    if (watchedAdsRewardHolder) watchedAdsRewardHolder->setActive(false);
    // The panel shows the whole amount from the start, so the whole amount is paid however early it is closed.
    GlobalControl* gc = GlobalControl::instance.get();
    int64_t shown = 20 * static_cast<int64_t>(gc ? std::max(gc->watchedAds, 0) : 0);
    // Closed halfway through a count to 60, this takes the larger of 60 and 30. The comparison is
    // done in 64 bits and capped before the cast to int.
    ChangeCoins(static_cast<int>(std::min<int64_t>(std::max<int64_t>(shown, rewardsAdsAmount), INT32_MAX)), 0.2f);
    ShowMap();
    // Cleared only after the amount was computed from it, so the same advertisements are not paid
    // for twice.
    if (gc) gc->watchedAds = 0;
}

}  // namespace game
