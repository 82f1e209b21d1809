#include "services/language_manager.hpp"

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/system/log.hpp"
#include "platform/text/localization.hpp"
#include "progress/global_control.hpp"
#include "services/sound_manager.hpp"
#include "services/text_font.hpp"

namespace game {

void LanguageManager::describe(dw::Fields<LanguageManager>& f) {
    f.state("soundManager", &LanguageManager::soundManager);
    f.state("uI_Manager", &LanguageManager::uI_Manager);
    f.state("globalControl", &LanguageManager::globalControl);
    f.state("levelManager", &LanguageManager::levelManager);
    f.op("SetEnglish", &LanguageManager::SetEnglish);
    f.op("SetUkrainian", &LanguageManager::SetUkrainian);
    f.op("SetSpanish", &LanguageManager::SetSpanish);
    f.op("SetPortuguese", &LanguageManager::SetPortuguese);
    f.op("SetGerman", &LanguageManager::SetGerman);
    f.op("SetFrench", &LanguageManager::SetFrench);
    f.op("SetTurkish", &LanguageManager::SetTurkish);
    f.op("SetPolish", &LanguageManager::SetPolish);
    f.op("SetNorwegian", &LanguageManager::SetNorwegian);
    f.op("SetDutch", &LanguageManager::SetDutch);
    f.op("SetItalian", &LanguageManager::SetItalian);
    f.op("SetRussian", &LanguageManager::SetRussian);
    f.op("SetSwedish", &LanguageManager::SetSwedish);
    f.op("SetKorean", &LanguageManager::SetKorean);
}

void LanguageManager::CacheInstances() {
    soundManager = SoundManager::instance;
    uI_Manager = UI_Manager::instance;
    globalControl = GlobalControl::instance;
    levelManager = LevelManager::instance;
}

void LanguageManager::onStart() {
    CacheInstances();
    if (DeviceNeedsSpecialFont(world().device().language())) {
        auto& prefs = world().prefs();
        prefs.setInt(kChineseFontKey, 1);
        prefs.flush();
    }
}

void LanguageManager::ChangeLanguage(dw::Language language, int chinese) {
    // A button pressed before this component's first frame still finds the instances.
    if (!soundManager || !globalControl || !levelManager) CacheInstances();
    // 1. The button sound.
    if (SoundManager* sm = soundManager.get()) sm->RandomizeSfx({sm->button});
    // 2. The language; live labels follow at once.
    if (!world().service<dw::Localization>().setLanguage(language)) return;
    // 3. Save the level as the coordinator does (it refuses during a level switch).
    bool switching = globalControl && globalControl->levelSwitchInProgress;
    if (LevelManager* lm = levelManager.get()) lm->SaveLevel();
    else
        dw::log::warn("language change: no level coordinator in scene {}, so nothing is saved before the reload",
                      world().sceneName());
    // 4. The reload, at the end of this frame. A level switch under way reloads the game itself; loading here too
    // would cut the switch short before it has written the new level's record.
    if (switching) dw::log::info("language change: the level switch under way reloads the game");
    else world().loadScene("Level_0");
    // 5. The font flag for the labels of the reloaded game.
    auto& prefs = world().prefs();
    prefs.setInt(kChineseFontKey, chinese);
    prefs.flush();
}

void LanguageManager::SetEnglish() { ChangeLanguage(dw::Language::english, 0); }
void LanguageManager::SetUkrainian() { ChangeLanguage(dw::Language::ukrainian, 0); }
void LanguageManager::SetSpanish() { ChangeLanguage(dw::Language::spanish, 0); }
void LanguageManager::SetPortuguese() { ChangeLanguage(dw::Language::portuguese, 0); }
void LanguageManager::SetGerman() { ChangeLanguage(dw::Language::german, 0); }
void LanguageManager::SetFrench() { ChangeLanguage(dw::Language::french, 0); }
void LanguageManager::SetTurkish() { ChangeLanguage(dw::Language::turkish, 0); }
void LanguageManager::SetPolish() { ChangeLanguage(dw::Language::polish, 0); }
void LanguageManager::SetNorwegian() { ChangeLanguage(dw::Language::norwegian, 0); }
void LanguageManager::SetDutch() { ChangeLanguage(dw::Language::dutch, 0); }
void LanguageManager::SetItalian() { ChangeLanguage(dw::Language::italian, 0); }
void LanguageManager::SetRussian() { ChangeLanguage(dw::Language::russian, 0); }
void LanguageManager::SetSwedish() { ChangeLanguage(dw::Language::swedish, 0); }
void LanguageManager::SetKorean() { ChangeLanguage(dw::Language::korean, 1); }

}  // namespace game
