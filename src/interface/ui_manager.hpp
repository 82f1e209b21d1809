// The interface of a level: HUD, panels and dialogs, and the level switch.
#pragma once

#include "platform/reflect.hpp"
#include "platform/widgets.hpp"

namespace game {

class UI_Manager : public dw::Component {
    DW_COMPONENT(UI_Manager)
public:
    static inline dw::Ref<UI_Manager> instance;

    // --- the level switch ---
    int loadLevelNumber = 0;  // set by the level map before LoadLevel starts
    int priceLevel = 0;       // the price being paid for it (0 when nothing is paid)
    // Leaves the level for level `loadLevelNumber` through the launch scene.
    dw::Routine LoadLevel();

    // --- the sound and music switches of the settings panel ---
    dw::Ref<dw::Image> soundButtonImg;
    dw::Ref<dw::Image> musicButtonImg;
    dw::Ref<dw::Label> soundText;
    dw::Ref<dw::Label> musicText;
    dw::Color brown{0.55f, 0.35f, 0.2f, 1};        // switched on
    dw::Color brown50{0.55f, 0.35f, 0.2f, 0.5f};   // switched off
    dw::Ref<dw::Object> languageWindow;
    // Applies the stored switches to the audio and to the settings panel (writing 1 for a missing key).
    void ActivateAudioButtons();
    void OnOffSound();
    void OnOffMusic();

    // --- tutorial text ---
    dw::Ref<dw::Object> tutorialTextGO;
    dw::Ref<dw::Label> tutorialText;

    // The rating dialog comes with its own part of the interface; until then it does nothing.
    void OpenRateUI() {}

    static void describe(dw::Fields<UI_Manager>& f);

protected:
    void onCreate() override;
};

}  // namespace game
