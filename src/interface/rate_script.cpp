/*
 * Handles a press on one star: it paints the whole row, locks it, and opens the follow-up panel
 * for the rating. Each script carries its own number and its own lists of the row's images and
 * buttons, so one press settles the row without the other scripts.
 */
#include "interface/rate_script.hpp"

#include "interface/ui_manager.hpp"
#include "services/sound_manager.hpp"

namespace game {

void RateScript::describe(dw::Fields<RateScript>& f) {
    f.field("starsImgs", &RateScript::starsImgs);
    f.field("rateButtons", &RateScript::rateButtons);
    f.field("starNumber", &RateScript::starNumber);
    f.field("starSprite", &RateScript::starSprite);
    f.field("emtpySprite", &RateScript::emtpySprite);
    f.op("PressStar", &RateScript::PressStar);
}

void RateScript::onStart() {
    uiManager = UI_Manager::instance;
    soundManager = SoundManager::instance;
}

void RateScript::PressStar() {
    // Looked up again in case the managers did not exist yet on the first frame.
    if (!uiManager) uiManager = UI_Manager::instance;
    if (!soundManager) soundManager = SoundManager::instance;
    if (SoundManager* sm = soundManager.get()) sm->RandomizeSfx({sm->button});
    UI_Manager* ui = uiManager.get();
    // A number outside 1..5 plays the click and does nothing else.
    if (starNumber >= 1 && starNumber <= 3) {
        PlaceStars(starNumber);
        if (ui) {
            startRoutine(ui->CloseRateQuestion());
            ui->OpenBadRateQuestionUI();
        }
    } else if (starNumber == 4 || starNumber == 5) {
        PlaceStars(starNumber);
        if (ui) {
            ui->OpenRateUI();
            startRoutine(ui->CloseRateQuestion());
        }
    }
}

void RateScript::PlaceStars(int number) {
    // For number 3, indices 0 to 2 get the filled star, and 3 and 4 the empty one.
    for (int i = 0; i < static_cast<int>(starsImgs.size()); ++i)
        if (dw::Image* img = starsImgs[static_cast<size_t>(i)].get())
            img->sprite = i < number ? starSprite : emtpySprite;
    for (auto& b : rateButtons)
        if (dw::Button* button = b.get()) button->interactable = false;
}

}  // namespace game
