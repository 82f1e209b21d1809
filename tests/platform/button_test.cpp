/*
 * Checks when a click on a button runs its bindings and what is reported when it does not. The
 * fixture puts the button under a panel holder whose animator can shrink it to nothing, and binds
 * two handlers that write to a shared log. Each test arranges the scene, clicks, and compares the
 * result with the log, so both the answer and the side effect are covered. The last test sends the
 * click through the script runner instead.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/host/script.hpp"
#include "platform/system/log.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/button.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::Log;
using testing_support::WorldFixture;

namespace {

// A panel's controller whose button handlers note that they ran.
class PanelProbe : public Component {
    DW_COMPONENT(PanelProbe)
public:
    explicit PanelProbe(Log* log) : log_(log) {}
    void Btn_Close() { log_->push_back("Btn_Close"); }
    void Btn_Buy() { log_->push_back("Btn_Buy"); }
    // Lists the operations that can be bound by name. A handler left out here cannot be found by
    // its name, even though the method exists.
    static void describe(Fields<PanelProbe>& f) {
        f.op("Btn_Close", &PanelProbe::Btn_Close);
        f.op("Btn_Buy", &PanelProbe::Btn_Buy);
    }

private:
    // Borrowed from the fixture, so handlers on different objects can write to one list.
    Log* log_;
};

// A panel holder with an animator that can hide it, and a button inside bound to the probe by name.
struct ButtonFixture : WorldFixture {
    Log log;
    Object* holder;
    Animator* anim;
    Object* buttonObject;
    Button* button;
    PanelProbe* probe;
    ButtonFixture() {
        ComponentRegistry::instance().add<PanelProbe>();
        AnimClip hide;
        hide.state = "Icon_hide";
        hide.duration = 0.2f;
        // Scales the holder from full size to nothing in 0.2 s, or 10 frames.
        hide.scale = {{0, {1, 1, 1}}, {0.2f, {0, 0, 0}}};
        world->service<AnimClips>().add(hide);
        holder = &world->createObject("holder");
        anim = &holder->addComponent<Animator>();
        probe = &world->createObject("ui").addComponent<PanelProbe>(&log);
        buttonObject = &world->createObject("closeButton", &holder->transform());
        // The id is what the script's click command and the warnings use to name the button.
        buttonObject->setId("closeButton");
        button = &buttonObject->addComponent<Button>();
        button->bind(*probe, "Btn_Close");
        // Added second, and handlers run in the order they were bound, so the log reads Btn_Close
        // and then inline.
        button->bind("inline", [this] { log.push_back("inline"); });
        frames(1);
    }
};

// One situation for the button: arrange changes a ready fixture just before the click, and ran
// says whether both handlers should have been reached.
struct ClickCase {
    const char* name;
    void (*arrange)(ButtonFixture&);
    Button::ClickResult result;
    bool ran;
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }
class ClickRouting : public ::testing::TestWithParam<ClickCase> {};

}  // namespace

TEST_P(ClickRouting, RunsTheBindingsOnlyWhenTheButtonCanBePressed) {
    ButtonFixture f;
    GetParam().arrange(f);
    EXPECT_EQ(f.button->click(), GetParam().result);
    EXPECT_EQ(f.log, GetParam().ran ? (Log{"Btn_Close", "inline"}) : Log{});
}

// The refusals differ by cause: notShown when the holder is inactive or the button disabled,
// notVisible when both are active but the scale leaves nothing to see.
INSTANTIATE_TEST_SUITE_P(
    Button, ClickRouting,
    ::testing::Values(ClickCase{"InteractableAndVisible", [](ButtonFixture&) {}, Button::ClickResult::clicked, true},
                      ClickCase{"NotInteractable", [](ButtonFixture& f) { f.button->interactable = false; },
                                Button::ClickResult::notInteractable, false},
                      ClickCase{"HolderHidden", [](ButtonFixture& f) { f.holder->setActive(false); },
                                Button::ClickResult::notShown, false},
                      ClickCase{"ButtonDisabled", [](ButtonFixture& f) { f.button->setEnabled(false); },
                                Button::ClickResult::notShown, false},
                      ClickCase{"PanelHiddenByAnimation",
                                [](ButtonFixture& f) {
                                    f.anim->play("Icon_hide");
                                    // 11 frames make 0.22 s, just past the end of the hide.
                                    f.frames(11);
                                },
                                Button::ClickResult::notVisible, false},
                      ClickCase{"PanelHalfwayThroughHiding",
                                [](ButtonFixture& f) {
                                    f.anim->play("Icon_hide");
                                    // 0.1 s into the hide the panel is at half size, and that
                                    // still counts as visible.
                                    f.frames(5);
                                },
                                Button::ClickResult::clicked, true},
                      ClickCase{"ScaledToZeroByHand",
                                [](ButtonFixture& f) {
                                    // One axis at 0 is enough, since the panel then has no area.
                                    f.holder->transform().setLocalScale({0, 1, 1});
                                },
                                Button::ClickResult::notVisible, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Button, BindingsWhoseTargetIsGoneOrUnregisteredAreSkippedWithAWarning) {
    ButtonFixture f;
    log::Capture capture;
    auto& other = f.world->createObject("other").addComponent<PanelProbe>(&f.log);
    // Drops the two handlers bound by the fixture, leaving only the three added below.
    f.button->onClick.clear();
    f.button->bind(other, "Btn_Buy");
    f.button->bind(*f.probe, "Btn_Missing");
    f.button->bind(*f.probe, "Btn_Buy");
    f.world->destroy(other.object());
    f.frames(1);  // removed at the end of the frame
    // Two of the three bindings cannot run, yet the click still counts and the last one is
    // reached, so a bad binding does not hold up those after it.
    EXPECT_EQ(f.button->click(), Button::ClickResult::clicked);
    EXPECT_EQ(f.log, (Log{"Btn_Buy"}));
    EXPECT_TRUE(capture.contains("button 'closeButton': the target of 'PanelProbe.Btn_Buy' is gone"));
    EXPECT_TRUE(capture.contains("PanelProbe declares no operation 'Btn_Missing'"));
}

TEST(Button, ScriptClickReportsAButtonOutOfViewAndIgnoresIt) {
    ButtonFixture f;
    std::ostringstream out, err;
    ScriptRunner runner(*f.world, out, 0.02f);
    f.anim->play("Icon_hide");
    // The first run lasts longer than the hide, so the panel has gone before the click.
    std::istringstream script("run 0.3\nclick closeButton\nrun 0.02\n");
    // A return of 0 shows that an ignored click is not a script error.
    ASSERT_EQ(runner.run(script, "s", err), 0) << err.str();
    // Parsing takes the whole output as one JSON value, so the run commands must print nothing of
    // their own.
    auto line = nlohmann::json::parse(out.str());
    EXPECT_EQ(line["click"], "closeButton");
    EXPECT_EQ(line["ignored"], "not visible");
    EXPECT_TRUE(f.log.empty());
}
