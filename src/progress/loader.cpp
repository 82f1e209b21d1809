#include "progress/loader.hpp"

#include "platform/core/world.hpp"
#include "platform/system/log.hpp"
#include "progress/global_control.hpp"
#include "progress/save_values.hpp"
#include "services/sound_manager.hpp"

namespace game {

std::string Loader::SceneOfLevel(int level) { return "Level_" + std::to_string(level != 0 ? level : 1); }

void Loader::onStart() {
    // 1. The singletons.
    globalControl = GlobalControl::instance;
    soundManager = SoundManager::instance;
    // The launch scene has loaded: a level switch that led here is over.
    if (globalControl) globalControl->levelSwitchInProgress = false;
    // 2. The background.
    if (webglBack) webglBack->setActive(false);
    if (mobileBack) mobileBack->setActive(true);
    // 3. One launch more.
    if (globalControl) globalControl->playedGamesCount = saturatingAdd(globalControl->playedGamesCount, 1);
    // 4. The music.
    StartMusic();
    // 5. Read the progress and open the level.
    startRoutine(Launch());
}

void Loader::StartMusic() {
    SoundManager* sm = soundManager.get();
    if (!sm) return;
    sm->StartLaunchMusic();
}

dw::Routine Loader::Launch() {
    if (GlobalControl* gc = globalControl.get()) gc->LoadPlayerData();
    co_await dw::wait(0.5f);
    if (GlobalControl* gc = globalControl.get()) gc->LoadLevelData();
    co_await dw::wait(0.5f);
    if (GlobalControl* gc = globalControl.get()) gc->playedGamesCount = saturatingAdd(gc->playedGamesCount, 1);
    co_await dw::wait(2.5f);
    GlobalControl* gc = globalControl.get();
    int level = gc ? gc->savedLevel : 0;
    std::string scene = SceneOfLevel(level);
    if (!world().hasScene(scene)) {
        // Never carry another level's objects into level 1: its own file is read first.
        dw::log::error("saved level {} has no scene {}; opening level 1 instead", level, scene);
        if (gc) {
            gc->savedLevel = 1;
            gc->ResetLevelData();
            gc->LoadLevelData();
        }
        scene = SceneOfLevel(1);
    }
    world().loadScene(scene);
}

}  // namespace game
