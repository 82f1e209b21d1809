// The language window's operations: switching the game to another language.
//
// One per level scene, on the object the window's buttons bind to. A change always ends in a reload through the
// launch scene, which reads the progress written just before and reopens the same level, every label built afresh
// in the new language (and, for Korean, in the special font: see text_font.hpp).
#pragma once

#include "platform/content/reflect.hpp"
#include "platform/system/device.hpp"

namespace game {

class SoundManager;
class UI_Manager;
class GlobalControl;
class LevelManager;

class LanguageManager : public dw::Component {
    DW_COMPONENT(LanguageManager)
public:
    // The live instances, cached on the first frame.
    dw::Ref<SoundManager> soundManager;
    dw::Ref<UI_Manager> uI_Manager;
    dw::Ref<GlobalControl> globalControl;
    dw::Ref<LevelManager> levelManager;

    // In this order: the button sound; the new language (live localised labels change at once); the level saved as
    // the level coordinator's SaveLevel does; the launch scene "Level_0" loaded at the end of the frame; "Chinese" =
    // `chinese` (0 or 1) stored and flushed. During a level switch the save is skipped (the progress record already
    // names the level being entered) and so is the load: the switch reloads the game itself. A language without a
    // text table (unknown, Japanese) is refused: nothing after the sound happens.
    void ChangeLanguage(dw::Language language, int chinese);

    // The fourteen buttons of the language window; each selects the language it names. Korean asks for the
    // special font, the others do not.
    void SetEnglish();
    void SetUkrainian();
    void SetSpanish();
    void SetPortuguese();
    void SetGerman();
    void SetFrench();
    void SetTurkish();
    void SetPolish();
    void SetNorwegian();
    void SetDutch();
    void SetItalian();
    void SetRussian();
    void SetSwedish();
    void SetKorean();

    static void describe(dw::Fields<LanguageManager>& f);

protected:
    // Caches the instances; on a Japanese or Korean device stores "Chinese" = 1 again, at every level start.
    void onStart() override;

private:
    void CacheInstances();
};

}  // namespace game
