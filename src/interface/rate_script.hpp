// One star button of the rating panel: a press fills the stars up to its own, takes the row's one answer and sends
// high ratings to the in-app review and low ones to the feedback panel.
#pragma once

#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/ui/atlas.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/widgets.hpp"

namespace game {

class UI_Manager;
class SoundManager;

class RateScript : public dw::Component {
    DW_COMPONENT(RateScript)
public:
    std::vector<dw::Ref<dw::Image>> starsImgs;     // content: the row's five star images, left to right
    std::vector<dw::Ref<dw::Button>> rateButtons;  // content: the row's star buttons
    int starNumber = 0;                            // content: this button's stars, 1..5
    dw::Sprite starSprite;                         // content: a filled star
    dw::Sprite emtpySprite;                        // content: an empty star
    dw::Ref<UI_Manager> uiManager;                 // cached on the first frame
    dw::Ref<SoundManager> soundManager;            // cached on the first frame

    void PressStar();
    // Fills stars 1..number, empties the rest of the row, and disables every star button.
    void PlaceStars(int number);

    static void describe(dw::Fields<RateScript>& f);

protected:
    void onStart() override;
};

}  // namespace game
