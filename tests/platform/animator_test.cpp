/*
 * Exercises the animator by playing clips on an object and checking the pose, alpha and visibility
 * that follow, then feeds the clip reader good and malformed JSON. The pose tests share a fixture
 * that loads a small clip library, runs one frame so the animator starts, and hangs a child under
 * the animated holder to see what reaches it from above. Time moves only through frames of 0.02 s
 * or direct calls to advance, so expected values can be worked out by hand. The reader tests
 * compare whole error messages, so a change of wording there has to be made here too.
 */
#include <gtest/gtest.h>

#include "platform/ui/animator.hpp"
#include "platform/ui/visibility.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::WorldFixture;

namespace {

// The panel clips as content would ship them.
constexpr const char* kPanelClips = R"([
  {"state": "Icon_pop_up", "duration": 0.3,
   "scale": [{"t": 0, "v": 0}, {"t": 0.2, "v": 1.1}, {"t": 0.3, "v": 1}],
   "alpha": [{"t": 0, "v": 0}, {"t": 0.1, "v": 1}]},
  {"state": "Icon_hide", "duration": 0.2,
   "scale": [{"t": 0, "v": 1}, {"t": 0.2, "v": 0}]},
  {"state": "Slide", "duration": 1, "offset": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [0, -40, 0]}]}
])";

// A panel: a holder with an animator and a child widget, in a world whose clip library holds the panel clips.
struct PanelFixture : WorldFixture {
    Object* holder = nullptr;
    Object* child = nullptr;
    Animator* anim = nullptr;
    PanelFixture() {
        // Success is an empty string; on failure the returned text would start with the given
        // name, "panel.json".
        EXPECT_EQ(world->service<AnimClips>().loadText(kPanelClips, "panel.json"), "");
        holder = &world->createObject("holder");
        // A rest scale of 2 rather than 1 tells a clip value applied as a factor from one applied
        // as an absolute scale.
        holder->transform().setLocalScale({2, 2, 2});
        anim = &holder->addComponent<Animator>();
        // The child has no animator of its own, so whatever hides it in these tests comes down
        // from the holder.
        child = &world->createObject("child", &holder->transform());
        frames(1);  // the animator starts
    }
    // Converts seconds to whole frames. Adding 0.5 before the cast rounds to nearest, where plain
    // truncation could lose a frame if the float quotient falls just under a whole number: 0.06 s
    // gives 3 frames, and 0.25 s gives 12.5, so 13.
    void seconds(float s) { frames(static_cast<int>(s / 0.02f + 0.5f)); }
};

}  // namespace

TEST(AnimatorIds, AreStableHashesOfTheName) {
    // FNV-1a: fixed for every run and build, so content and saves may store them.
    EXPECT_EQ(Animator::stringToHash(""), static_cast<int>(2166136261u));
    // Both constants exceed the largest int, so the casts wrap and the ids come out negative; code
    // that stores ids must keep the sign.
    EXPECT_EQ(Animator::stringToHash("a"), static_cast<int>(0xe40c292cu));
    EXPECT_NE(Animator::stringToHash("Icon_pop_up"), Animator::stringToHash("Icon_hide"));
    // Checked while compiling: the hash has to stay usable in constant expressions.
    static_assert(Animator::stringToHash("carry") == Animator::stringToHash(std::string_view("carry")));
}

// What is written through one form is read through the other: carry is set by id and read by name,
// Speed the other way round, so both must reach the same entry.
TEST(Animator, FlagsAndValuesReadBackByNameOrId) {
    WorldFixture f;
    auto& a = f.world->createObject("body").addComponent<Animator>();
    const int carry = Animator::stringToHash("carry");
    EXPECT_FALSE(a.getBool(carry));  // unset reads false
    EXPECT_EQ(a.getFloat("Speed"), 0.0f);
    a.setBool(carry, true);
    a.setFloat("Speed", 2.5f);
    a.setBool("monowheel", true);
    // Set and then cleared, so the false read below comes from a stored value and not from the
    // unset default.
    a.setBool("monowheel", false);
    EXPECT_TRUE(a.getBool("carry"));
    EXPECT_EQ(a.getFloat(Animator::stringToHash("Speed")), 2.5f);
    EXPECT_FALSE(a.getBool("monowheel"));
    EXPECT_FALSE(a.getBool("Speed"));  // a value is not a flag
}

TEST(Animator, CurrentStateFollowsPlayByNameOrId) {
    PanelFixture f;
    // Before the first play the hash is 0, which stands for having no state.
    EXPECT_EQ(f.anim->currentStateHash(), 0);
    EXPECT_FALSE(f.anim->isInState("Icon_hide"));
    f.anim->play(Animator::stringToHash("Icon_hide"));
    EXPECT_TRUE(f.anim->isInState("Icon_hide"));
    EXPECT_EQ(f.anim->currentStateName(), "Icon_hide");  // the library knows the name behind the id
    f.anim->play("MoneyAnim");                           // no clip anywhere: still the current state, finished at once
    EXPECT_TRUE(f.anim->isInState(Animator::stringToHash("MoneyAnim")));
    EXPECT_EQ(f.anim->currentStateName(), "MoneyAnim");
    EXPECT_TRUE(f.anim->stateFinished());
    // The play without a clip counts as well.
    EXPECT_EQ(f.anim->playCount(), 2u);
}

TEST(Animator, HideClipTakesThePanelOutOfViewWhileItsHolderStaysActive) {
    PanelFixture f;
    f.anim->play("Icon_pop_up");
    EXPECT_FALSE(visibleOnScreen(*f.child));  // the pop-up starts from nothing
    // Five frames reach 0.1 s of the 0.3 s clip; 13 more reach 0.36 s, past its end, where the
    // last key's factor of 1 is held.
    f.seconds(0.1f);
    EXPECT_FALSE(f.anim->stateFinished());
    f.seconds(0.25f);
    EXPECT_TRUE(f.anim->stateFinished());
    EXPECT_NEAR(f.holder->transform().localScale().x, 2.0f, 1e-5f);  // a factor of the rest scale
    EXPECT_TRUE(visibleOnScreen(*f.child));

    f.anim->play("Icon_hide");
    f.seconds(0.1f);
    EXPECT_TRUE(visibleOnScreen(*f.child));  // halfway
    // The hide lasts 0.2 s, so this step carries it past the key that brings the scale to 0.
    f.seconds(0.15f);
    EXPECT_TRUE(f.anim->stateFinished());
    EXPECT_TRUE(f.holder->activeInHierarchy());
    EXPECT_FALSE(visibleOnScreen(*f.child));
    EXPECT_FALSE(visibleOnScreen(*f.holder));

    // The hide left the scale at 0. If the rest scale were taken again from that pose, any factor
    // times 0 would stay 0 and the panel could not come back.
    f.anim->play("Icon_pop_up");  // reopening after a hide
    f.seconds(0.35f);
    EXPECT_TRUE(visibleOnScreen(*f.child));
}

TEST(Animator, FadedOutByAlphaIsNotVisible) {
    PanelFixture f;
    f.anim->play("Icon_pop_up");
    // Playing applies the clip's first keys at once, a scale of 0 among them, which would hide the
    // child by itself.
    f.holder->transform().setLocalScale({1, 1, 1});  // only alpha 0 keeps it out of view for this check
    f.anim->advance(0);                              // no time: nothing changes
    EXPECT_EQ(f.anim->alpha(), 0.0f);
    EXPECT_EQ(screenAlpha(*f.child), 0.0f);
    // Three frames reach 0.06 s on the ramp from 0 to 1 over 0.1 s, so alpha is about 0.6; two
    // frames would give 0.4 and miss the bound.
    f.seconds(0.06f);
    EXPECT_GT(screenAlpha(*f.child), 0.5f);
}

TEST(Animator, StateWithoutAChannelPutsTheRestPoseBack) {
    PanelFixture f;
    // Set after the animator's first frame, so the rest position must not be fixed when the
    // animator starts.
    f.holder->transform().setLocalPosition({5, 6, 0});
    f.anim->play("Slide");
    f.seconds(0.5f);
    // Halfway through the slide the offset is -20, added to the rest height of 6.
    EXPECT_NEAR(f.holder->transform().localPosition().y, -14.0f, 1e-3f);
    f.anim->play("Icon_hide");  // has no offset: the slide is undone, the scale taken over
    // No frame runs between the play and this check, so the rest position has to be restored
    // within play itself.
    EXPECT_EQ(f.holder->transform().localPosition(), (Vec3{5, 6, 0}));
    f.anim->play("Idle");  // no clip at all: both channels back at rest
    EXPECT_EQ(f.holder->transform().localScale(), (Vec3{2, 2, 2}));
}

TEST(Animator, LoopingClipWrapsAndOwnStatesComeBeforeTheLibrary) {
    PanelFixture f;
    AnimClip spin;
    spin.state = "Icon_hide";  // shadows the library's clip of the same name on this animator only
    spin.duration = 1;
    spin.loop = true;
    spin.scale = {{0, {1, 1, 1}}, {1, {3, 3, 3}}};
    f.anim->addState(spin);
    f.anim->play("Icon_hide");
    // Steps this animator alone, without running a frame. 1.5 s into a 1 s loop leaves 0.5 s,
    // where the scale keys give 2; the library's clip would have shrunk the panel to 0 by then.
    f.anim->advance(1.5f);
    EXPECT_NEAR(f.anim->stateTime(), 0.5f, 1e-5f);
    EXPECT_NEAR(f.holder->transform().localScale().x, 4.0f, 1e-4f);  // rest 2 x factor 2
    EXPECT_FALSE(f.anim->stateFinished());
}

TEST(Animator, DefaultStatePlaysOnEnable) {
    PanelFixture f;
    f.anim->defaultState = "Icon_pop_up";
    // The fixture has already started the animator, so the object is switched off and on to pass
    // through enabling again. No frame follows, hence the state time of 0.
    f.holder->setActive(false);
    f.holder->setActive(true);
    EXPECT_TRUE(f.anim->isInState("Icon_pop_up"));
    EXPECT_EQ(f.anim->stateTime(), 0.0f);
}

TEST(AnimClipReader, ReadsOneClipWithDefaults) {
    auto r = readAnimClips(R"({"state": "IconPop", "scale": [{"t": 0, "v": [1, 2, 3]}, {"t": 0.5, "v": 1}]})", "x");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.clips.size(), 1u);
    const AnimClip& c = r.clips[0];
    EXPECT_EQ(c.state, "IconPop");
    EXPECT_EQ(c.duration, 0.5f);  // the last key's time
    EXPECT_FALSE(c.loop);
    EXPECT_EQ(c.scaleAt(-1), (Vec3{1, 2, 3}));
    // Halfway between the keys each axis is interpolated on its own, and the single number 1 in
    // the second key stands for (1, 1, 1): y goes from 2 to 1 and gives 1.5. Outside the keys the
    // nearest one is held.
    EXPECT_EQ(c.scaleAt(0.25f), (Vec3{1, 1.5f, 2}));
    EXPECT_EQ(c.scaleAt(9), (Vec3{1, 1, 1}));
    EXPECT_EQ(c.alphaAt(0.2f), 1.0f);  // no alpha keys: opaque
    // The reader also takes an object with a "clips" list, besides a lone clip and the bare array
    // used for the panel clips. Clip A shows that neither keys nor a duration are required.
    auto list = readAnimClips(R"({"clips": [{"state": "A"}, {"state": "B", "duration": 2}]})", "x");
    ASSERT_TRUE(list.ok()) << list.error;
    EXPECT_EQ(list.clips.size(), 2u);
    EXPECT_EQ(list.clips[1].duration, 2.0f);
}

namespace {
// One malformed text and the exact message expected for it, without the file name that the test
// puts in front. The name also becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct BadClip {
    const char* name;
    const char* text;
    const char* message;
};
void PrintTo(const BadClip& c, std::ostream* os) { *os << c.name; }
class BadClips : public ::testing::TestWithParam<BadClip> {};
}  // namespace

TEST_P(BadClips, AreRefusedWithAMessageNamingTheFault) {
    WorldFixture f;
    AnimClips& lib = f.world->service<AnimClips>();
    std::string error = lib.loadText(GetParam().text, "content/anim/pop.json");
    EXPECT_EQ(error, std::string("content/anim/pop.json: ") + GetParam().message);
    EXPECT_EQ(lib.size(), 0u);  // nothing of a bad text is kept
}

// Positions in the messages count from 1: the unfinished text in NotJson is 10 bytes long, so its
// error lies at byte 11, just past the end. KeyPastEnd needs its explicit duration, since an
// omitted one is taken from the last key and no key could lie beyond it.
INSTANTIATE_TEST_SUITE_P(
    Text, BadClips,
    ::testing::Values(
        BadClip{"NotJson", "{\"state\": ", "not valid JSON (at byte 11)"},
        BadClip{"Empty", "", "not valid JSON (at byte 1)"},
        BadClip{"NoState", R"({"duration": 1})", "clip 1: needs a \"state\": the non-empty name of its animator state"},
        BadClip{"NotObject", "[3]", "clip 1: must be an object"},
        BadClip{"EmptyList", "[]", "the list of clips is empty"},
        BadClip{"Typo", R"({"state": "A", "scael": []})",
                "clip 'A': unknown field \"scael\" (known: state, duration, loop, scale, offset, alpha)"},
        BadClip{"NegativeDuration", R"({"state": "A", "duration": -1})",
                "clip 'A': \"duration\" must be a number of seconds, 0 or more"},
        BadClip{"KeyPastEnd", R"({"state": "A", "duration": 0.1, "alpha": [{"t": 0.5, "v": 1}]})",
                "clip 'A': a key at 0.5 s lies after the clip's duration of 0.1 s"},
        BadClip{"OutOfOrder", R"({"state": "A", "alpha": [{"t": 0.5, "v": 1}, {"t": 0.2, "v": 0}]})",
                "clip 'A': alpha key 2: keys must be in time order (0.2 s comes after 0.5 s)"},
        BadClip{"AlphaRange", R"({"state": "A", "alpha": [{"t": 0, "v": 2}]})",
                "clip 'A': alpha key 1: \"v\" must be a number within 0..1"},
        BadClip{"OffsetNotTriple", R"({"state": "A", "offset": [{"t": 0, "v": 1}]})",
                "clip 'A': offset key 1: \"v\" must be an array of 3 numbers"},
        BadClip{"ScaleText", R"({"state": "A", "scale": [{"t": 0, "v": "big"}]})",
                "clip 'A': scale key 1: \"v\" must be a number or an array of 3 numbers"},
        BadClip{"EmptyChannel", R"({"state": "A", "scale": []})",
                "clip 'A': \"scale\" must be a non-empty array of keys"},
        BadClip{"Duplicate", R"([{"state": "A"}, {"state": "A"}])", "two clips for state 'A'"},
        BadClip{"LoopNotBool", R"({"state": "A", "loop": 1})", "clip 'A': \"loop\" must be true or false"},
        BadClip{"ClipsAndMore", R"({"clips": [], "x": 1})",
                "a list of clips is an object with one field, \"clips\": [ ... ]"}),
    [](const auto& info) { return std::string(info.param.name); });
