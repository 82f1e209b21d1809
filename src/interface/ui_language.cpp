// The language window of the settings panel.
#include "interface/ui_manager.hpp"

namespace game {

void UI_Manager::SetLanguage() {
    PlayButton();
    if (languageWindow) languageWindow->setActive(true);
}

}  // namespace game
