// Scene dressing: components that scenes carry for their look and for development, outside the game's logic.
#pragma once

#include <string>

#include "platform/content/reflect.hpp"
#include "platform/math/math.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/light.hpp"
#include "platform/render/renderer.hpp"
#include "platform/ui/widgets.hpp"

namespace game {

// The sky dome: feeds the sky shader the sun's direction and colour and the camera's drift, and never turns with a
// parent. Global shader values "_SunDirection", "_Directional" and "_Off".
class skyController : public dw::Component {
    DW_COMPONENT(skyController)
public:
    dw::Ref<dw::Light> directional;    // the sun; the first directional light of the scene when not set
    dw::Ref<dw::MeshRenderer> _rendy;  // the dome; the renderer on this object when not set
    float skyDynamics = 0.1f;          // how far the sky pattern moves with the camera

    static void describe(dw::Fields<skyController>& f);

protected:
    void onEnable() override;
    void onUpdate() override;
    void onLateUpdate() override;
};

// Makes the camera on its object render a depth texture, for shaders that read scene depth.
class DepthTexture : public dw::Component {
    DW_COMPONENT(DepthTexture)
public:
    dw::Ref<dw::Camera> cam;
    static void describe(dw::Fields<DepthTexture>& f);

protected:
    void onStart() override;
};

// Sets the screen to 1280 × 720, full screen, when enabled. No scene carries it by default: the hosts choose the
// window.
class ChangeResolution : public dw::Component {
    DW_COMPONENT(ChangeResolution)
public:
    static void describe(dw::Fields<ChangeResolution>&) {}

protected:
    void onEnable() override;
};

// Replaces the picture of the image on its object with the picture of the same name from an atlas.
class SpriteAtlasScript : public dw::Component {
    DW_COMPONENT(SpriteAtlasScript)
public:
    std::string atlas;         // content: the atlas's name
    std::string goSpriteName;  // the picture's name, taken on the first frame
    dw::Ref<dw::Image> goImg;  // the image on this object
    static void describe(dw::Fields<SpriteAtlasScript>& f);

protected:
    void onStart() override;
};

// The free-flying development camera: W, A, S, D to move (left Shift for three times as fast), Q and E down and up,
// the mouse to look (with the right button held unless rotateWithoutRmb), and the middle button held on a surface
// to orbit around it. Mouse movement is counted in tenths of a screen point.
class GodMode : public dw::Component {
    DW_COMPONENT(GodMode)
public:
    float speed = 20;               // world units per second
    float sensitivity = 5;          // degrees per unit of mouse movement
    bool _disableRotation = false;  // no mouse look
    bool rotateWithoutRmb = false;  // look without holding the right button
    bool simulateFlying = false;    // forward follows the view up and down
    float _rotationY = 0;           // the current pitch, degrees
    dw::Vec2 camOrbit;              // orbit yaw and pitch, degrees
    dw::Vec3 spinCenter;            // the orbit's centre
    float _orbitDistance = 0;       // the orbit's radius; 0 while not orbiting
    bool orbitingFocused = false;   // the view has turned onto the centre
    float spinStartTime = 0;        // game time at which the orbit began
    dw::Ref<dw::Camera> _mainCam;   // picks the orbit centre; the main camera when not set

    // Limits a pitch (degrees, positive down) to 85 down and 90 up; the result is a local x angle in 0..360.
    static float ClampPitch(float x);

    static void describe(dw::Fields<GodMode>& f);

protected:
    void onEnable() override;
    void onUpdate() override;

private:
    dw::Vec2 lastMouse_;
    bool middleWasDown_ = false;
};

}  // namespace game

namespace game {
// Development: every scene that loads from now on gets a GodMode on its main camera, which then flies free.
void EnableGodMode(dw::World& world);
}  // namespace game
