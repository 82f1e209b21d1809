// The window's own feedback: a rising "+N" whenever the HUD's coin number goes up, a puff where a pad is paid off, a
// notice when a font is missing.
#include <gtest/gtest.h>

#include "platform/render/camera.hpp"
#include "platform/ui/layout_rect.hpp"
#include "platform/ui/widgets.hpp"
#include "support/recorder.hpp"
#include "windowed/feedback.hpp"

using namespace dw;

TEST(Feedback, CoinNumbersAreReadAsTheHudWritesThem) {
    struct Case {
        const char* text;
        std::optional<long long> value;
    };
    // Text without a number has to give no value rather than 0. A comma counts as the decimal
    // point: "1,5K" is 1.5 × 1000 = 1500.
    for (const Case& c : {Case{"25", 25}, Case{"1.58K", 1580}, Case{"$12", 12}, Case{"2M", 2000000}, Case{"", {}},
                          Case{"MAX", {}}, Case{"1,5K", 1500}})
        EXPECT_EQ(windowed::coinValue(c.text), c.value) << c.text;
}

TEST(Feedback, ARiseOfTheCoinCounterFloatsItsDifferenceAboveThePlayerAndFades) {
    testing_support::WorldFixture f;
    f.world->device().setResolution(1080, 1920, false);
    Object& cam = f.world->createObject("Main Camera");
    cam.setTag("MainCamera");
    // Ten up and ten back with a pitch of 45 degrees, the camera looks straight at the origin,
    // where the player stands.
    cam.transform().setPosition({0, 10, -10});
    cam.transform().setEulerAngles({45, 0, 0});
    cam.addComponent<Camera>();
    f.world->createObject("Player").setTag("Player");
    Object& canvas = f.world->createObject("Canvas");
    canvas.addComponent<Canvas>();
    Object& bar = f.world->createObject("coins", &canvas.transform());
    bar.addComponent<LayoutRect>();
    bar.addComponent<Image>().sprite.name = "coin_bar";
    // The feedback is handed only the world, so it has to find this label by itself, under the
    // image whose sprite is `coin_bar`.
    Object& number = f.world->createObject("value", &bar.transform());
    number.addComponent<LayoutRect>();
    auto& label = number.addComponent<Label>();
    label.text = "10";
    f.frames(1);

    windowed::Feedback feedback;
    // Every call starts from an empty view, so the items returned are exactly what this one frame
    // of feedback draws. `dt` is what ages the floating text.
    auto texts = [&](float dt) {
        windowed::UiView ui;
        ui.width = 1080;
        ui.height = 1920;
        feedback.frame(*f.world, dt, ui);
        return ui.items;
    };
    // The first number seen, 10, is only the starting point and must not float up as a gain.
    EXPECT_TRUE(texts(0.02f).empty());
    label.text = "8";  // spending shows nothing
    EXPECT_TRUE(texts(0.02f).empty());
    label.text = "1.2K";
    auto shown = texts(0.02f);
    ASSERT_EQ(shown.size(), 1u);
    // The gain counts from the last value seen, 8, not from the earlier 10: 1200 - 8 = 1192.
    EXPECT_EQ(shown[0].text, "+1192");
    Vec3 above = f.world->service<Cameras>().main()->worldToScreenPoint({0, 2.2f, 0});
    // The text may already have risen a little in its first frame, hence the margin of a twentieth
    // of the whole rise.
    EXPECT_NEAR(shown[0].rect.y + shown[0].rect.height / 2, above.y, windowed::Feedback::kRise * 0.05f);
    auto later = texts(0.5f);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_GT(later[0].rect.y, shown[0].rect.y);  // risen
    // 0.5 s and 0.3 s make 0.8 s since the text appeared, so it is still there but paler. The 0.2
    // s of the next call bring it to a full second, its end.
    EXPECT_LT(texts(0.3f).at(0).color.a, 1);      // fading
    EXPECT_TRUE(texts(0.2f).empty());             // gone
}

namespace {

// A level's bare bones: the camera over the character at the origin, and pads with a fill ring on a world canvas.
struct PadFixture {
    testing_support::WorldFixture f;
    windowed::Feedback feedback;

    PadFixture() {
        f.world->device().setResolution(1080, 1920, false);
        Object& cam = f.world->createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 10, -10});
        cam.transform().setEulerAngles({45, 0, 0});
        cam.addComponent<Camera>();
        f.world->createObject("Player").setTag("Player");
    }
    // Builds one pad: a world-space canvas at `at` with a radial ring on a child object, empty at
    // first. The ring is returned so that a test can pay the pad off by filling it.
    Image& pad(Vec3 at) {
        Object& canvas = f.world->createObject("padCanvas");
        canvas.transform().setPosition(at);
        canvas.addComponent<Canvas>().renderMode = Canvas::RenderMode::worldSpace;
        Object& ring = f.world->createObject("ring", &canvas.transform());
        ring.addComponent<LayoutRect>();
        auto& image = ring.addComponent<Image>();
        image.type = Image::Type::filled;
        image.fillMethod = Image::FillMethod::radial360;
        image.setFillAmount(0);
        return image;
    }
    // Runs one frame of feedback over a view that already holds `world`, and returns only the
    // items added behind those. It relies on the feedback appending and leaving the earlier items
    // in place.
    std::vector<windowed::UiItem> shown(float dt, std::vector<windowed::UiItem> world = {}) {
        windowed::UiView ui;
        ui.width = 1080;
        ui.height = 1920;
        ui.items = std::move(world);
        size_t before = ui.items.size();
        feedback.frame(*f.world, dt, ui);
        return {ui.items.begin() + static_cast<long>(before), ui.items.end()};
    }
};

}  // namespace

TEST(Feedback, APadPaidOffNearTheCharacterPuffsOnceWhereItStands) {
    PadFixture p;
    Image& near = p.pad({1, 0, 1});
    Image& far = p.pad({20, 0, 20});  // what a restored level fills, away from the character
    p.f.frames(1);
    // This frame lets the feedback see both rings empty, so that filling them later counts as a
    // change.
    EXPECT_TRUE(p.shown(0.02f).empty());
    near.setFillAmount(0.6f);
    far.setFillAmount(0.6f);
    EXPECT_TRUE(p.shown(0.02f).empty());  // paying, not yet paid off
    near.setFillAmount(1);
    far.setFillAmount(1);
    auto puff = p.shown(0.02f);
    // Both rings became full in the same frame, but the count is that of a single puff: one disc
    // plus its sparkles. The far pad therefore added nothing.
    ASSERT_EQ(puff.size(), 1u + windowed::Feedback::kSparkles);
    // The puff is centred half a unit above the pad's own position.
    Vec3 at = p.f.world->service<Cameras>().main()->worldToScreenPoint({1, 0.5f, 1});
    for (const auto& i : puff) {
        EXPECT_EQ(i.kind, windowed::UiItem::Kind::disc);
        EXPECT_NEAR(i.rect.x + i.rect.width / 2, at.x, windowed::Feedback::kPuffRadius);
        EXPECT_NEAR(i.rect.y + i.rect.height / 2, at.y, windowed::Feedback::kPuffRadius);
    }
    EXPECT_EQ(p.shown(0.3f).size(), puff.size());  // a full ring that stays full puffs no more
    EXPECT_TRUE(p.shown(windowed::Feedback::kPuffSeconds).empty());
    // A station's next step starts its ring again: paying it off puffs again.
    near.setFillAmount(0);
    // This frame shows the feedback the emptied ring before it is filled again.
    p.shown(0.02f);
    near.setFillAmount(1);
    EXPECT_EQ(p.shown(0.02f).size(), puff.size());
}

TEST(Feedback, AMissingFontIsToldOnScreenOnceForAWhile) {
    PadFixture p;
    // The fonts differ in the flag, which is false for the missing one. The items keep only
    // pointers to them, so both must outlive the views.
    Font missing("Fonts/JapaneseFont", false), present("Fonts/Other", true);
    auto label = [](const Font& font) {
        windowed::UiItem i;
        i.kind = windowed::UiItem::Kind::text;
        i.text = "x";
        i.font = &font;
        return std::vector<windowed::UiItem>{i};
    };
    // Gives the first text among the items, or an empty string when there is none.
    auto noticeText = [](const std::vector<windowed::UiItem>& items) {
        for (const auto& i : items)
            if (i.kind == windowed::UiItem::Kind::text) return i.text;
        return std::string();
    };
    EXPECT_TRUE(p.shown(0.02f, label(present)).empty());
    EXPECT_EQ(noticeText(p.shown(0.02f, label(missing))), windowed::Feedback::kNoticeFallback);
    EXPECT_FALSE(p.shown(1, label(present)).empty());  // stays a while once shown
    // The missing font is still in use while the notice's time runs out, so the empty result after
    // it shows that the same font does not start a second notice.
    p.shown(windowed::Feedback::kNoticeSeconds, label(missing));
    EXPECT_TRUE(p.shown(0.02f, label(missing)).empty());  // once per run
}
