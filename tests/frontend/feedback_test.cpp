// The window's own feedback: a rising "+N" whenever the HUD's coin number goes up.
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
    for (const Case& c : {Case{"25", 25}, Case{"1.58K", 1580}, Case{"$12", 12}, Case{"2M", 2000000}, Case{"", {}},
                          Case{"MAX", {}}, Case{"1,5K", 1500}})
        EXPECT_EQ(windowed::coinValue(c.text), c.value) << c.text;
}

TEST(Feedback, ARiseOfTheCoinCounterFloatsItsDifferenceAboveThePlayerAndFades) {
    testing_support::WorldFixture f;
    f.world->device().setResolution(1080, 1920, false);
    Object& cam = f.world->createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 10, -10});
    cam.transform().setEulerAngles({45, 0, 0});
    cam.addComponent<Camera>();
    f.world->createObject("Player").setTag("Player");
    Object& canvas = f.world->createObject("Canvas");
    canvas.addComponent<Canvas>();
    Object& bar = f.world->createObject("coins", &canvas.transform());
    bar.addComponent<LayoutRect>();
    bar.addComponent<Image>().sprite.name = "coin_bar";
    Object& number = f.world->createObject("value", &bar.transform());
    number.addComponent<LayoutRect>();
    auto& label = number.addComponent<Label>();
    label.text = "10";
    f.frames(1);

    windowed::Feedback feedback;
    auto texts = [&](float dt) {
        windowed::UiView ui;
        ui.width = 1080;
        ui.height = 1920;
        feedback.frame(*f.world, dt, ui);
        return ui.items;
    };
    EXPECT_TRUE(texts(0.02f).empty());
    label.text = "8";  // spending shows nothing
    EXPECT_TRUE(texts(0.02f).empty());
    label.text = "1.2K";
    auto shown = texts(0.02f);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "+1192");
    Vec3 above = f.world->service<Cameras>().main()->worldToScreenPoint({0, 2.2f, 0});
    EXPECT_NEAR(shown[0].rect.y + shown[0].rect.height / 2, above.y, windowed::Feedback::kRise * 0.05f);
    auto later = texts(0.5f);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_GT(later[0].rect.y, shown[0].rect.y);  // risen
    EXPECT_LT(texts(0.3f).at(0).color.a, 1);      // fading
    EXPECT_TRUE(texts(0.2f).empty());             // gone
}
