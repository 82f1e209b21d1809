/*
 * Runs the scene-dressing components in a small test world and reads what they leave behind:
 * shader globals, device settings, a picture's sprite and the camera's transform. A test creates
 * its camera first, attaches components inside a BuildScope, then steps frames so that they can
 * act. Camera controls are driven by setting keys, buttons and the mouse position before a frame.
 * A default frame lasts 0.02 s, so 50 of them make the second on which the speed checks rest.
 */
#include <gtest/gtest.h>

#include "dressing/dressing.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/shader.hpp"
#include "platform/ui/atlas.hpp"
#include "support/recorder.hpp"

using namespace game;
using testing_support::WorldFixture;

namespace {

// The scope in camera() closes when it returns, so a test that adds components to the camera
// afterwards opens a scope of its own.
struct DressingFixture : WorldFixture {
    dw::Camera* camera(dw::Vec3 pos) {
        dw::World::BuildScope scope(*world);
        dw::Object& o = world->createObject("Main Camera");
        o.setTag("MainCamera");
        o.transform().setPosition(pos);
        return &o.addComponent<dw::Camera>();
    }
};

}  // namespace

TEST(SkyController, FeedsTheSunAndTheCameraDriftToTheSkyShader) {
    for (bool withSun : {true, false}) {
        DressingFixture f;
        auto& globals = dw::shaderGlobals();
        // The globals are not reached through the world, so values from the pass with a sun could
        // still be there in the pass without one. Fresh marker values make a write, or the lack of
        // one, visible in both passes.
        globals.setVector("_SunDirection", {9, 9, 9, 9});
        globals.setColor("_Directional", {0.5f, 0.5f, 0.5f, 1});
        f.camera({10, 5, -20});
        {
            dw::World::BuildScope scope(*f.world);
            if (withSun) {
                dw::Object& sun = f.world->createObject("sun");
                sun.transform().setLocalEulerAngles({90, 0, 0});  // straight down
                auto& light = sun.addComponent<dw::Light>();
                light.type = dw::LightType::directional;
                light.color = {1, 0.9f, 0.8f, 1};
            }
            dw::Object& dome = f.world->createObject("sky");
            dome.addComponent<dw::MeshRenderer>();
            dome.addComponent<skyController>();
            dome.transform().setLocalEulerAngles({0, 45, 0});
        }
        f.frames(1);
        dw::Vec4 d = globals.getVector("_SunDirection");
        if (withSun) {
            // The backward vector turned by the sun: straight down, backward points up.
            EXPECT_NEAR(d.x, 0, 1e-5);
            EXPECT_NEAR(d.y, 1, 1e-5);
            EXPECT_NEAR(d.z, 0, 1e-5);
            EXPECT_EQ(d.w, 0);
            EXPECT_FLOAT_EQ(globals.getColor("_Directional").g, 0.9f);
        } else {
            EXPECT_EQ(d.x, 9);  // untouched
            EXPECT_FLOAT_EQ(globals.getColor("_Directional").g, 0.5f);
        }
        dw::Vec4 off = globals.getVector("_Off");
        // The offset is a tenth of the camera's floor position: x 10 gives 1 and z -20 gives -2.
        // The height of 5 does not enter.
        EXPECT_FLOAT_EQ(off.x, 1);
        EXPECT_FLOAT_EQ(off.y, -2);
        // The dome was built with a yaw of 45 degrees, so identity shows that its rotation was
        // reset.
        EXPECT_EQ(f.world->findObject("sky")->transform().rotation(), dw::Quat::identity());
    }
}

TEST(SceneDressing, DepthResolutionAndAtlasPictures) {
    DressingFixture f;
    dw::Camera* cam = f.camera({0, 0, 0});
    f.world->service<dw::Atlases>().atlas("ui").add(dw::Sprite{"coin", {}, {1, 2, 3, 4}});
    dw::Image* img = nullptr;
    {
        dw::World::BuildScope scope(*f.world);
        cam->object().addComponent<DepthTexture>();
        f.world->createObject("res").addComponent<ChangeResolution>();
        dw::Object& o = f.world->createObject("picture");
        img = &o.addComponent<dw::Image>();
        // Only the name is filled in; the rectangle has to come from the atlas entry added above.
        img->sprite.name = "coin";
        o.addComponent<SpriteAtlasScript>().atlas = "ui";
    }
    f.frames(1);
    EXPECT_TRUE(cam->rendersDepthTexture);
    EXPECT_EQ(f.world->device().screenWidth(), 1280);
    EXPECT_EQ(f.world->device().screenHeight(), 720);
    EXPECT_TRUE(f.world->device().fullScreen());
    EXPECT_EQ(img->sprite.rect.width, 3);  // the atlas's picture of the same name
}

TEST(GodMode, FliesAtThreeTimesTheSpeedWithShiftAlongTheFloor) {
    DressingFixture f;
    dw::Camera* cam = f.camera({0, 10, 0});
    cam->object().transform().setLocalEulerAngles({30, 0, 0});  // looking down and forward
    GodMode* god = nullptr;
    {
        dw::World::BuildScope scope(*f.world);
        god = &cam->object().addComponent<GodMode>();
    }
    f.frames(1);
    f.world->input().setKey("w", true);
    f.world->input().setKey("left shift", true);
    f.frames(50);  // one second
    dw::Vec3 p = cam->object().transform().position();
    EXPECT_NEAR(p.y, 10, 1e-3);  // not flying: the height stays
    // Only the floor part of the view direction counts: pitched 30 degrees down, forward keeps cos
    // 30 = 0.866 of its length along z, so one second covers about 2.6 times the speed. The
    // shortened vector is not stretched back to full length.
    EXPECT_NEAR(p.z, 3 * god->speed * std::cos(30 * dw::kPi / 180), 0.2);
    f.world->input().setKey("left shift", false);
    f.world->input().setKey("w", false);
    f.world->input().setKey("e", true);
    f.frames(50);
    EXPECT_NEAR(cam->object().transform().position().y, 10 + god->speed, 0.1);
}

TEST(GodMode, LooksWithTheRightButtonWithinItsPitchLimits) {
    struct Case {
        float mouseY;  // screen points moved in one frame (up is positive)
        float pitch;
    };
    // Half a degree per point: -40 points pitch the view 20 degrees down. -400 would give 200 and
    // stops at 85; 400 would give -200 and stops at -90, which reads back as 270. Each case gets a
    // new world, so the pitch starts from zero.
    for (Case c : {Case{-40, 20}, {-400, 85}, {400, 270}}) {
        DressingFixture f;
        dw::Camera* cam = f.camera({0, 2, 0});
        {
            dw::World::BuildScope scope(*f.world);
            cam->object().addComponent<GodMode>();
        }
        f.frames(1);
        f.world->input().setMouseButton(1, true);
        f.world->input().setMousePosition({0, c.mouseY});
        f.frames(1);
        EXPECT_NEAR(cam->object().transform().localEulerAngles().x, c.pitch, 0.05) << c.mouseY;
    }
}

TEST(GodMode, AMiddleClickOrbitsASurfaceButNotTheEmptySky) {
    DressingFixture f;
    dw::Camera* cam = f.camera({0, 2, -10});
    GodMode* god = nullptr;
    {
        dw::World::BuildScope scope(*f.world);
        god = &cam->object().addComponent<GodMode>();
        dw::Object& wall = f.world->createObject("wall");
        wall.transform().setPosition({0, 2, 0});
        wall.addComponent<dw::BoxCollider>().size = {2, 2, 2};
    }
    f.frames(1);
    // Empty sky: far to the side of the screen.
    f.world->input().setMousePosition({5, 5});
    f.frames(1);
    f.world->input().setMouseButton(2, true);
    f.frames(1);
    EXPECT_EQ(god->_orbitDistance, 0);
    // Released for a frame, so that the next press counts as a new click.
    f.world->input().setMouseButton(2, false);
    f.frames(1);
    // The middle of the screen looks at the wall: an orbit around where the ray meets it.
    dw::Vec3 onScreen = cam->worldToScreenPoint({0, 2, 0});
    dw::Vec2 centre{onScreen.x, onScreen.y};
    f.world->input().setMousePosition(centre);
    f.frames(1);
    f.world->input().setMouseButton(2, true);
    f.frames(1);
    // The camera stands at z -10 and the near face of the 2-unit box at z -1, so the ray travels
    // 9.
    EXPECT_NEAR(god->_orbitDistance, 9, 0.05);
    EXPECT_NEAR(god->spinCenter.z, -1, 0.05);
    f.world->input().setMousePosition(centre + dw::Vec2{20, 0});  // yaw 10 degrees
    // 40 frames, or 0.8 s, give the camera time to swing round; the radius has to stay 9 all the
    // same.
    f.frames(40);
    dw::Vec3 p = cam->object().transform().position();
    EXPECT_NEAR((p - god->spinCenter).length(), 9, 0.05);
    EXPECT_TRUE(god->orbitingFocused);
    f.world->input().setMouseButton(2, false);
    f.frames(1);
    EXPECT_EQ(god->_orbitDistance, 0);
}
