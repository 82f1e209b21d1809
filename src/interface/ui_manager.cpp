#include "interface/ui_manager.hpp"

#include <cstdint>

#include "level/level_manager.hpp"
#include "platform/log.hpp"
#include "platform/world.hpp"
#include "progress/global_control.hpp"

namespace game {

void UI_Manager::describe(dw::Fields<UI_Manager>& f) {
    f.field("soundButtonImg", &UI_Manager::soundButtonImg);
    f.field("musicButtonImg", &UI_Manager::musicButtonImg);
    f.field("soundText", &UI_Manager::soundText);
    f.field("musicText", &UI_Manager::musicText);
    f.field("brown", &UI_Manager::brown);
    f.field("brown50", &UI_Manager::brown50);
    f.field("languageWindow", &UI_Manager::languageWindow);
    f.op("ActivateAudioButtons", &UI_Manager::ActivateAudioButtons);
    f.op("OnOffSound", &UI_Manager::OnOffSound);
    f.op("OnOffMusic", &UI_Manager::OnOffMusic);
    f.field("tutorialTextGO", &UI_Manager::tutorialTextGO);
    f.field("tutorialText", &UI_Manager::tutorialText);
    f.state("loadLevelNumber", &UI_Manager::loadLevelNumber);
    f.state("priceLevel", &UI_Manager::priceLevel);
}

void UI_Manager::onCreate() {
    if (!instance) instance = this;
}

dw::Routine UI_Manager::LoadLevel() {
    GlobalControl* gc = GlobalControl::instance.get();
    if (!gc) co_return;
    if (gc->levelSwitchInProgress) {
        dw::log::info("level switch to {} ignored: another switch is under way", loadLevelNumber);
        co_return;
    }
    gc->levelSwitchInProgress = true;
    // 1. The level being left is written while savedLevel still names it.
    if (LevelManager* lm = LevelManager::instance.get()) lm->SaveUnlockedObjects();
    gc->SaveLevelData();
    co_await dw::wait(0.1f);
    // 2. Enter the new level's record; openedLevels grows by one step at a time.
    gc = GlobalControl::instance.get();
    if (!gc) co_return;
    gc->ResetLevelData();
    int n = loadLevelNumber;
    if (gc->savedLevel < n && static_cast<int64_t>(n) - gc->openedLevels == 1) gc->openedLevels = n;
    gc->savedLevel = n;
    gc->appVersion = world().device().appVersion();
    gc->SavePlayerData();
    co_await dw::wait(0.1f);
    // 3.
    co_await dw::wait(0.2f);
    // 4. Every scene change goes through the launch scene.
    world().loadScene("Level_0");
}

}  // namespace game
