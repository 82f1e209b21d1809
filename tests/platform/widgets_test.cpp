/*
 * Checks widgets, layout, fonts, atlases and the time source through their state alone, with
 * nothing drawn. Most tests build objects in a WorldFixture and read values back from their
 * components. Fonts and Atlases are services fetched from the world, so a second fixture starts
 * with its own empty set. The last test swaps the global time source through nested scopes, which
 * must end in reverse order to bring the default back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/system/log.hpp"
#include "platform/system/time_source.hpp"
#include "platform/ui/atlas.hpp"
#include "platform/ui/font.hpp"
#include "platform/ui/layout_rect.hpp"
#include "platform/ui/widgets.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::TempDir;
using testing_support::WorldFixture;

namespace {
// A slider that records every change it announces.
struct SliderFixture : WorldFixture {
    // Owned by the fixture's world, so it is valid only while that world lives.
    Slider* slider;
    std::vector<float> changes;
    SliderFixture() {
        slider = &world->createObject("bar").addComponent<Slider>();
        slider->setRange(0, 20);
        // Added after setRange, so changes made during setup are not recorded. It captures this,
        // so the fixture must not be copied or moved.
        slider->onValueChanged.push_back([this](float v) { changes.push_back(v); });
    }
};
}  // namespace

TEST(Slider, ClampsIntoItsRangeAndAnnouncesOnlyRealChanges) {
    SliderFixture f;
    f.slider->setValue(3);
    f.slider->setValue(3);    // unchanged: no announcement
    f.slider->setValue(50);   // clamped to 20
    f.slider->setValue(NAN);  // ignored
    f.slider->setValueWithoutNotify(5);
    EXPECT_EQ(f.changes, (std::vector<float>{3, 20}));
    EXPECT_EQ(f.slider->value(), 5.0f);
    // (5 - 0) / (20 - 0) = 0.25; the normalized setter below goes the other way, 0.5 of 20 giving
    // 10.
    EXPECT_EQ(f.slider->normalizedValue(), 0.25f);
    f.slider->setNormalizedValue(0.5f);
    EXPECT_EQ(f.slider->value(), 10.0f);
    f.slider->setRange(8, 2);  // reversed: 2..8, the value clamped to 8
    EXPECT_EQ(f.slider->minValue(), 2.0f);
    EXPECT_EQ(f.slider->value(), 8.0f);
    f.slider->setRange(4, 4);
    EXPECT_EQ(f.slider->normalizedValue(), 0.0f);  // an empty range is never divided by
    f.slider->setRange(0, 10);
    f.slider->setWholeNumbers(true);
    // Rounding halves away from zero would give 3 here, so this value tells the two rules apart.
    f.slider->setValue(2.5f);
    EXPECT_EQ(f.slider->value(), 2.0f);  // halves to even, as everywhere in the game
}

TEST(Image, FillAmountStaysWithinZeroToOne) {
    WorldFixture f;
    auto& image = f.world->createObject("fill").addComponent<Image>();
    EXPECT_EQ(image.fillAmount(), 1.0f);
    // The first element names its type and the others take it from there. NaN needs its own row
    // because every ordered comparison with it is false, so a plain clamp could let it through.
    for (auto [in, out] : {std::pair{0.15f, 0.15f}, {-1.0f, 0.0f}, {3.0f, 1.0f}, {NAN, 0.0f}, {INFINITY, 1.0f}}) {
        image.setFillAmount(in);
        EXPECT_EQ(image.fillAmount(), out) << in;
    }
}

TEST(Widgets, LabelAndImageAreUiGraphics) {
    WorldFixture f;
    Object& o = f.world->createObject("coins");
    auto& label = o.addComponent<Label>();
    EXPECT_EQ(label.color, Color::black());
    // Looking a component up by a base type finds the derived one, so code can handle a label
    // without knowing that it is one.
    EXPECT_EQ(o.getComponent<Graphic>(), &label);
    label.setAlpha(0.5f);
    EXPECT_EQ(label.color.a, 0.5f);
}

TEST(LayoutRect, ChildrenOfAScreenCanvasArePlacedWithinTheScreen) {
    WorldFixture f;
    Object& canvasObject = f.world->createObject("canvas");
    canvasObject.addComponent<Canvas>();
    canvasObject.addComponent<LayoutRect>();  // its own placement does not matter: it is the screen
    Object& bar = f.world->createObject("bar", &canvasObject.transform());
    auto& rect = bar.addComponent<LayoutRect>();
    rect.anchorMin = {0, 1};
    rect.anchorMax = {1, 1};
    rect.pivot = {0.5f, 1};
    rect.sizeDelta = {-40, 100};  // full width less 20 each side, 100 high, hanging from the top
    // The anchors span 0 to 1080, so the width is 1080 - 40 = 1040, and the centred pivot puts the
    // left edge at 540 - 520 = 20. The pivot's top sits on the anchor at 1920, so the bottom edge
    // is 1920 - 100 = 1820, with y growing upwards.
    EXPECT_EQ(rect.screenRect(1080, 1920), (Rect{20, 1820, 1040, 100}));
    EXPECT_EQ(rect.canvas(), canvasObject.getComponent<Canvas>());
}

TEST(Fonts, LoadByPathOnceAndWarnOnceForAMissingFile) {
    WorldFixture f;
    auto& fonts = f.world->service<Fonts>();
    Font* headless = fonts.load("Fonts/JapaneseFont");
    ASSERT_NE(headless, nullptr);
    EXPECT_TRUE(headless->available());  // no search root: nothing to draw, nothing missing
    // The same path must give the same pointer, since labels hold references to the font rather
    // than copies.
    EXPECT_EQ(fonts.load("Fonts/JapaneseFont"), headless);
    EXPECT_EQ(fonts.load(""), nullptr);

    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/Fonts");
    // One letter is no real font, so availability here depends on finding a file for the path,
    // which is given without its extension, and not on parsing it.
    testing_support::writeFile(dir.file("Fonts/Title.otf"), "x");
    WorldFixture g;
    auto& rooted = g.world->service<Fonts>();
    rooted.setSearchRoot(dir.path());
    log::Capture capture;
    EXPECT_TRUE(rooted.load("Fonts/Title")->available());
    Font* missing = rooted.load("Fonts/JapaneseFont");
    ASSERT_NE(missing, nullptr);  // labels still name it; the host draws the default font
    EXPECT_FALSE(missing->available());
    rooted.load("Fonts/JapaneseFont");
    EXPECT_TRUE(capture.contains("font 'Fonts/JapaneseFont': no file"));
    // The first and last occurrence are at the same position, so the text appears exactly once
    // although the font was loaded twice.
    EXPECT_EQ(capture.text().find("no file"), capture.text().rfind("no file"));  // warned once

    auto& label = g.world->createObject("title").addComponent<Label>();
    label.font = Ref<Font>(missing);
    label.bold = true;
    EXPECT_EQ(label.font->path(), "Fonts/JapaneseFont");
}

TEST(Atlas, GivesPicturesByName) {
    WorldFixture f;
    Texture sheet("ui", 256, 256);
    SpriteAtlas& atlas = f.world->service<Atlases>().atlas("UI");
    atlas.add({"coin", Ref<Texture>(sheet), {0, 0, 32, 32}});
    atlas.add({"lock", Ref<Texture>(sheet), {32, 0, 32, 32}});
    atlas.add({"coin", Ref<Texture>(sheet), {64, 0, 32, 32}});  // replaces the first coin
    EXPECT_EQ(f.world->service<Atlases>().find("UI"), &atlas);
    EXPECT_EQ(atlas.spriteCount(), 2u);
    auto coin = atlas.getSprite("coin");
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->rect.x, 64.0f);
    EXPECT_FALSE(atlas.getSprite("star"));

    auto& image = f.world->createObject("icon").addComponent<Image>();
    // Has a name but no texture, so the texture check at the end passes only if the swap took
    // place.
    image.sprite = Sprite{"lock", {}, {}};  // the scene's picture, swapped for the atlas's own by name
    if (auto s = atlas.getSprite(image.spriteName())) image.sprite = *s;
    EXPECT_EQ(image.sprite.texture.get(), &sheet);
}

TEST(TimeSource, DefaultsToAManualPlayingClockAndCanFollowAWorld) {
    EXPECT_TRUE(timeSource().isPlaying());
    ManualTimeSource manual;
    manual.advance(0.1f);
    {
        ScopedTimeSource scope(manual);
        EXPECT_EQ(timeSource().deltaTime(), 0.1f);
        // 0.1f is about 0.1000000015 as a double, already further from 0.1 than 1e-9, hence the
        // wider tolerance.
        EXPECT_NEAR(timeSource().time(), 0.1, 1e-7);  // a float frame time added up
        WorldFixture f;
        // Declared after the fixture whose time it refers to, so it and the inner scope are gone
        // before that world is destroyed.
        WorldTimeSource worldTime(f.world->time());
        ScopedTimeSource inner(worldTime);
        f.frames(3, 0.05f);
        EXPECT_EQ(timeSource().deltaTime(), 0.05f);
        EXPECT_NEAR(timeSource().time(), 0.15, 1e-9);
        f.world->time().setPlaying(false);
        EXPECT_FALSE(timeSource().isPlaying());
    }
    EXPECT_EQ(&timeSource() == &manual, false);  // both scopes restored the default
    // The default source was never advanced, so its delta is still 0, not the 0.1 or 0.05 of the
    // sources used inside the scopes.
    EXPECT_EQ(timeSource().deltaTime(), 0.0f);
}
