// Rating and review: the rating question once per install, the stars, the feedback panel and the store's review.
#include "interface/game_settings.hpp"
#include "interface/play_games_controller.hpp"
#include "interface/ui_manager.hpp"
#include "platform/core/world.hpp"
#include "services/sound_manager.hpp"

namespace game {

// Asks the player to rate the game and leads on to the stars, the feedback link or the store.
// ShowRateUI writes the "rated" key as soon as the question is shown, not when it is answered, so
// a dismissed question does not come back either. The remaining operations are separate steps that
// keep no record of each other.
void UI_Manager::ShowRateUI() {
    auto& prefs = world().prefs();
    if (prefs.hasKey("rated")) return;
    ShowRateQuestion();
    prefs.setInt("rated", 1);
    prefs.flush();
}

void UI_Manager::ShowRateQuestion() { OpenPanelWith(rateUIHolder.get(), rateUIAnim.get(), &SoundManager::win); }

void UI_Manager::ShowRateStars() {
    PlayButton();
    if (stars) stars->setActive(true);
    if (okButton) okButton->object().setActive(false);
}

dw::Routine UI_Manager::CloseRateQuestion() {
    co_await dw::wait(0.5f);
    PlayButton();
    if (rateUIHolder) rateUIHolder->setActive(false);
}

void UI_Manager::OpenBadRateQuestionUI() {
    if (badRatequestoinUIHolder) badRatequestoinUIHolder->setActive(true);
    if (badRatequestoinUIAnim) badRatequestoinUIAnim->play("Icon_pop_up");
    PlayButton();
}

// Hands the link to the device and closes the panel at once; nothing here learns whether feedback
// was really sent.
void UI_Manager::SendBadRateQuestionUI() {
    PlayButton();
    world().device().openUrl(feedbackLink(gameSettings(world()), "The game is good but..."));
    CloseBadRateQuestionUI();
}

void UI_Manager::CloseBadRateQuestionUI() { ClosePanel(badRatequestoinUIHolder.get()); }

void UI_Manager::OpenRateUI() {
    if (soundManager) soundManager->RandomizeSfx({soundManager->dropItem});
    // The review routine runs on the controller, not on this object; without a controller only the
    // sound plays.
    if (PlayGamesController* pgc = PlayGamesController::instance.get()) pgc->startRoutine(pgc->LaunchReview());
}

void UI_Manager::RateGame() {
    PlayButton();
    world().device().openUrl(gameSettings(world()).storePage);
    if (languageWindow) languageWindow->setActive(false);
}

}  // namespace game
