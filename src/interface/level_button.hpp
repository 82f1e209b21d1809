// One level's button on the level map: locked, offered for its price once the newest opened level is complete, or
// opened; a click asks, through the map's dialogs, whether to go there.
#pragma once

#include "platform/content/reflect.hpp"
#include "platform/ui/atlas.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/widgets.hpp"

namespace game {

class SoundManager;
class GlobalControl;
class LevelManager;
class UI_Manager;

class LevelButton : public dw::Component {
    DW_COMPONENT(LevelButton)
public:
    int levelNumber = 0;              // content: the level, from 1
    int price = 0;                    // content: coins to open it
    dw::Ref<dw::Button> button;       // content
    dw::Ref<dw::Image> buttonBack;    // content: the background
    dw::Sprite yellowBack;            // content: a locked level's background
    dw::Sprite blueBack;              // content: an opened level's background
    dw::Ref<dw::Object> lockImg;      // content: the padlock of a locked level
    dw::Ref<dw::Label> levelText;     // content: the number of an opened level
    dw::Ref<dw::Object> cupImg;       // content: marks the level being played
    dw::Ref<dw::Object> priceHolder;  // content: shown on the level offered for purchase
    dw::Ref<dw::Label> priceText;     // content
    // Links, taken when the button is enabled.
    dw::Ref<SoundManager> soundManager;
    dw::Ref<GlobalControl> globalControl;
    dw::Ref<LevelManager> levelManager;
    dw::Ref<UI_Manager> uI_Manager;

    // The button's look from the progress record (every time the map is shown).
    void CheckButton();
    // A click: the lower-, higher- or current-level dialog, or the no-money dialog.
    void LoadLevel();

    static void describe(dw::Fields<LevelButton>& f);

protected:
    void onEnable() override;

private:
    void OpenedLook();
};

// Adds the map's rules to the content check (once): every level button names a level that has a scene.
void registerLevelButtonContentRules();

}  // namespace game
