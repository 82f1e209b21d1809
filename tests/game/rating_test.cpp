/*
 * Checks how the game asks for a rating and where each answer leads: to a feedback panel, to the
 * platform's review, or to a link that is opened. Each test builds its own world, plays from
 * Level_0 into Level_1, then calls the game's methods directly instead of simulating input.
 * Results are read from the active panels, the launches counted by the local review store and the
 * recorded links. Where a result takes time, frames are run between the call and its check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/game_settings.hpp"
#include "interface/play_games_controller.hpp"
#include "interface/rate_script.hpp"
#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/services/local_review.hpp"
#include "progress/global_control.hpp"
#include "support/game_world.hpp"

using namespace game;
using testing_support::GameFixture;

namespace {

// The first level of the real game, with every link the game opens recorded.
struct RatingFixture : GameFixture {
    UI_Manager* ui = nullptr;
    std::vector<std::string> opened;
    RatingFixture() {
        // Set before the first scene loads, so a link opened during start-up is recorded as well.
        // The lambda holds this, so the fixture has to stay where it was built.
        world->device().linkOpener = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        world->loadSceneNow("Level_0");
        EXPECT_TRUE(runUntilScene("Level_1"));
        frames(60);
        ui = UI_Manager::instance.get();
    }
    dw::LocalReviewStore& store() { return *world->service<dw::Review>().local(); }
    RateScript& star(int n) { return *world->findById("star" + std::to_string(n))->getComponent<RateScript>(); }
    void answer(int n) {
        ui->ShowRateQuestion();
        ui->ShowRateStars();
        star(n).PressStar();
    }
    // An empty reference counts as not shown.
    bool shown(const dw::Ref<dw::Object>& o) const { return o && o->activeInHierarchy(); }
    const std::string& storePage() { return gameSettings(*world).storePage; }
};

}  // namespace

TEST(Rating, TheQuestionIsAskedOncePerInstall) {
    RatingFixture f;
    f.ui->ShowRateUI();
    EXPECT_TRUE(f.shown(f.ui->rateUIHolder));
    EXPECT_TRUE(f.world->prefs().hasKey("rated"));
    // Hidden by hand, so that the check after the second call can tell a refused question from one
    // still open.
    f.ui->rateUIHolder->setActive(false);
    f.ui->ShowRateUI();  // a second rater object
    EXPECT_FALSE(f.shown(f.ui->rateUIHolder));
    // The question's button shows the stars.
    f.ui->ShowRateQuestion();
    f.ui->ShowRateStars();
    EXPECT_TRUE(f.shown(f.ui->stars));
    EXPECT_FALSE(f.ui->okButton->object().activeSelf());
}

TEST(Rating, ThreeStarsAskForFeedbackAndFiveGoToTheReview) {
    struct Case {
        int stars;
        bool feedback;
    };
    for (Case c : {Case{3, true}, {5, false}}) {
        // A new world for each case, because an answer leaves the rate buttons locked.
        RatingFixture f;
        int launches = f.store().launches();
        f.answer(c.stars);
        for (int i = 1; i <= 5; ++i) {
            // Star i is read at entry i - 1 of its own arrays. After 3 stars, stars 1 to 3 show
            // "star" and stars 4 and 5 show "star_empty".
            const std::string& sprite = f.star(i).starsImgs[static_cast<size_t>(i - 1)]->spriteName();
            EXPECT_EQ(sprite, i <= c.stars ? "star" : "star_empty") << c.stars << " stars, star " << i;
            EXPECT_FALSE(f.star(i).rateButtons[static_cast<size_t>(i - 1)]->interactable);
        }
        EXPECT_EQ(f.shown(f.ui->badRatequestoinUIHolder), c.feedback) << c.stars;
        f.frames(20);  // 0.4 s: still open
        EXPECT_TRUE(f.shown(f.ui->rateUIHolder));
        // At 0.02 s a frame this makes 0.6 s in all, so the panel has to close by itself between
        // 0.4 s and 0.6 s after the press.
        f.frames(10);
        EXPECT_FALSE(f.shown(f.ui->rateUIHolder));
        EXPECT_EQ(f.store().launches(), launches + (c.feedback ? 0 : 1)) << c.stars;
        EXPECT_TRUE(f.opened.empty());
    }
}

TEST(Rating, FeedbackMailHasItsSubjectAndBodyEncoded) {
    RatingFixture f;
    f.ui->OpenBadRateQuestionUI();
    f.ui->SendBadRateQuestionUI();
    ASSERT_EQ(f.opened.size(), 1u);
    const GameSettings& s = gameSettings(*f.world);
    // The subject is expected through percentEncode itself, so the fixed body text and the table
    // below are what pin the encoding.
    EXPECT_EQ(f.opened[0], "mailto:" + s.feedbackAddress + "?subject=" + percentEncode(s.mailSubject) +
                               "&body=The%20game%20is%20good%20but...");
    EXPECT_FALSE(f.shown(f.ui->badRatequestoinUIHolder));

    struct Case {
        const char* in;
        const char* out;
    };
    // Letters, digits and "-_.~" stay as they are. Encoding works on bytes, so "é" gives two
    // groups, and "&", "=" and "?" must not survive, or they would split the link's query.
    for (Case c : {Case{"a-Z_0.~", "a-Z_0.~"}, {"a b&c=d?", "a%20b%26c%3Dd%3F"}, {"é", "%C3%A9"}, {"\n%", "%0A%25"}})
        EXPECT_EQ(percentEncode(c.in), c.out) << c.in;
}

TEST(StoreReview, TheSecondLevelStartsTheReviewOnce) {
    RatingFixture f;
    f.frames(30);  // the review information has arrived
    LevelManager* lm = LevelManager::instance.get();
    GlobalControl::instance->savedLevel = 2;
    int launches = f.store().launches();
    // Called twice with no frame between, so the second call comes before the first one's review
    // can have finished in a later frame.
    lm->RateGameAgain();
    lm->RateGameAgain();
    f.frames(10);
    EXPECT_EQ(f.store().launches(), launches + 1);
    EXPECT_FALSE(f.shown(f.ui->rateUIHolder));  // no question
    EXPECT_TRUE(f.opened.empty());
}

TEST(StoreReview, AFailingServiceOpensTheStorePageOnce) {
    RatingFixture f;
    f.frames(30);
    PlayGamesController* pgc = PlayGamesController::instance.get();
    ASSERT_TRUE(pgc);
    // No information held and every request failing: the forced request opens the store page, and the launch
    // that would follow without information does not open it a second time.
    pgc->_playReviewInfo.reset();
    f.store().settings.failRequests = true;
    f.ui->OpenRateUI();
    f.frames(10);
    EXPECT_EQ(f.opened, std::vector<std::string>{f.storePage()});
    // A failed launch opens it too.
    f.store().settings.failRequests = false;
    // Requests succeed again, so this time the review gets as far as the launch before it falls
    // back to the link.
    f.store().settings.failLaunches = true;
    f.ui->OpenRateUI();
    f.frames(10);
    EXPECT_EQ(f.opened, (std::vector<std::string>{f.storePage(), f.storePage()}));
}

TEST(StoreReview, TheSettingsRateButtonOpensTheStorePage) {
    RatingFixture f;
    // Checked without running a frame: the link is opened within the call.
    f.ui->RateGame();
    EXPECT_EQ(f.opened, std::vector<std::string>{f.storePage()});
}
