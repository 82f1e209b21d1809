/*
 * Drives a scene's sky shader, camera depth texture, screen mode and one atlas picture, and
 * provides a free-flying development camera. The small components fill in references the content
 * left empty when they are enabled or started, then act on them. The flying camera instead works
 * frame by frame: it turns the change in mouse position into look and orbit angles, and its orbit
 * step runs last, so it overrides the position that flying set. A hook on scene loading puts that
 * camera onto each new scene's main camera.
 */
#include "dressing/dressing.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/shader.hpp"
#include "platform/ui/atlas.hpp"

namespace game {

// --- skyController ---

void skyController::describe(dw::Fields<skyController>& f) {
    f.field("directional", &skyController::directional);
    f.field("_rendy", &skyController::_rendy);
    f.field("skyDynamics", &skyController::skyDynamics);
}

void skyController::onEnable() {
    if (!_rendy) _rendy = object().getComponent<dw::MeshRenderer>();
    // The search runs only when content assigned no sun, and the first directional light found
    // wins.
    if (!directional)
        for (dw::Light* light : world().findObjectsOfType<dw::Light>())
            if (light->type == dw::LightType::directional) {
                directional = light;
                break;
            }
    // Always the running game here: the dome is shown.
    if (_rendy) _rendy->setEnabled(true);
}

void skyController::onUpdate() {
    auto& globals = dw::shaderGlobals();
    if (dw::Light* sun = directional.get()) {
        // This is the light's forward axis reversed, so the shader gets the direction towards the
        // sun, not the way its rays travel.
        dw::Vec3 d = sun->rotation() * dw::Vec3{0, 0, -1};
        globals.setVector("_SunDirection", {d.x, d.y, d.z, 0});
        globals.setColor("_Directional", sun->color);
    }
    if (dw::Camera* cam = world().service<dw::Cameras>().main()) {
        dw::Vec3 p = cam->object().transform().position();
        // The camera's world x and z become the x and y of the shader offset, so height has no
        // effect. With skyDynamics 0.1, a camera at x 50, z 20 gives (5, 2).
        globals.setVector("_Off", {p.x * skyDynamics, p.z * skyDynamics, 0, 0});
    }
}

// Runs each frame because a parent may have turned since the last one.
void skyController::onLateUpdate() { object().transform().setRotation(dw::Quat::identity()); }

// --- DepthTexture, ChangeResolution, SpriteAtlasScript ---

void DepthTexture::describe(dw::Fields<DepthTexture>& f) { f.field("cam", &DepthTexture::cam); }

void DepthTexture::onStart() {
    if (!cam) cam = object().getComponent<dw::Camera>();
    if (cam) cam->rendersDepthTexture = true;
}

void ChangeResolution::onEnable() { world().device().setResolution(1280, 720, true); }

void SpriteAtlasScript::describe(dw::Fields<SpriteAtlasScript>& f) {
    f.field("atlas", &SpriteAtlasScript::atlas);
    f.field("goImg", &SpriteAtlasScript::goImg);
    f.state("goSpriteName", &SpriteAtlasScript::goSpriteName);
}

void SpriteAtlasScript::onStart() {
    if (!goImg) goImg = object().getComponent<dw::Image>();
    if (!goImg) return;
    // The name is read before the sprite is replaced, as it is the key for the lookup. If the
    // atlas or the picture is not found, the image keeps what it had.
    goSpriteName = goImg->spriteName();
    if (const dw::SpriteAtlas* a = world().service<dw::Atlases>().find(atlas))
        if (auto sprite = a->getSprite(goSpriteName)) goImg->sprite = *sprite;
}

// --- GodMode ---

namespace {
// The mouse's movement since the last frame, in the camera's units (a tenth of a screen point).
constexpr float kMouseUnit = 0.1f;
// fmod keeps the sign of its input, so a negative remainder is moved up one turn: -30 becomes 330.
float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    return r < 0 ? r + 360.0f : r;
}
}  // namespace

void GodMode::describe(dw::Fields<GodMode>& f) {
    f.field("speed", &GodMode::speed);
    f.field("sensitivity", &GodMode::sensitivity);
    f.field("_disableRotation", &GodMode::_disableRotation);
    f.field("rotateWithoutRmb", &GodMode::rotateWithoutRmb);
    f.field("simulateFlying", &GodMode::simulateFlying);
    f.field("_mainCam", &GodMode::_mainCam);
    f.state("_rotationY", &GodMode::_rotationY);
    f.state("camOrbit", &GodMode::camOrbit);
    f.state("spinCenter", &GodMode::spinCenter);
    f.state("_orbitDistance", &GodMode::_orbitDistance);
    f.state("orbitingFocused", &GodMode::orbitingFocused);
}

float GodMode::ClampPitch(float x) {
    // On the signed angle, so that one large mouse movement cannot jump over a limit to the other side.
    return wrap360(std::clamp(x, -90.0f, 85.0f));
}

void GodMode::onEnable() {
    // The camera is taken off whatever rig carries it, so nothing else moves it while this is on.
    object().transform().setParent(nullptr, true);
    // Starting from the current mouse position keeps the first update from seeing a large false
    // movement. A middle button already held here does not count as a new press.
    lastMouse_ = world().input().mousePosition();
    middleWasDown_ = world().input().mouseButton(2);
}

void GodMode::onUpdate() {
    dw::Input& in = world().input();
    dw::Transform& t = object().transform();
    float dt = world().time().deltaTime();
    dw::Vec2 mouse = in.mousePosition();
    dw::Vec2 move = (mouse - lastMouse_) * kMouseUnit;
    lastMouse_ = mouse;

    // 1. Flying.
    dw::Vec3 v;
    if (in.key("w")) v = v + t.forward();
    if (in.key("a")) v = v - t.right();
    if (in.key("s")) v = v - t.forward();
    if (in.key("d")) v = v + t.right();
    // Flattening comes before Q and E are added, so those two still change the height when
    // simulateFlying is off.
    if (!simulateFlying) v.y = 0;
    if (in.key("q")) v = v + dw::Vec3{0, -1, 0};
    if (in.key("e")) v = v + dw::Vec3{0, 1, 0};
    float boost = in.key("left shift") ? 3.0f : 1.0f;
    t.setPosition(t.position() + v * (speed * dt * boost));

    // 2. Looking.
    if (!_disableRotation && (rotateWithoutRmb || in.mouseButton(1))) {
        dw::Vec3 e = t.localEulerAngles();
        // Local angles run from 0 to 360, while the clamp needs a signed pitch: 330 is read as
        // -30, that is, 30 degrees up.
        float pitch = e.x > 180 ? e.x - 360 : e.x;
        _rotationY = ClampPitch(pitch - move.y * sensitivity);
        // At sensitivity 5, a mouse movement of 40 points is 4 units and turns the view by 20
        // degrees. Roll is reset to 0.
        t.setLocalEulerAngles({_rotationY, e.y + move.x * sensitivity, 0});
    }

    // 3. Orbiting with the middle button.
    bool middle = in.mouseButton(2);
    // An orbit starts only on the frame of the press, and only if the ray hits something. After a
    // miss the distance stays 0 and the block below is skipped.
    if (middle && !middleWasDown_) {
        dw::Camera* cam = _mainCam ? _mainCam.get() : world().service<dw::Cameras>().main();
        dw::RaycastHit hit;
        if (cam && world().service<dw::Physics>().raycastFromScreen(*cam, mouse, hit)) {
            dw::Vec3 from = cam->object().transform().position();
            spinCenter = hit.point;
            dw::Vec3 look = dw::Quat::lookRotation(spinCenter - from).eulerAngles();
            camOrbit = {look.y, look.x};
            _orbitDistance = (spinCenter - from).length();
            orbitingFocused = false;
            spinStartTime = static_cast<float>(world().time().time());
        }
    } else if (!middle && middleWasDown_) {
        _orbitDistance = 0;
    }
    middleWasDown_ = middle;
    if (middle && _orbitDistance > 0) {
        camOrbit.x += move.x * 5;
        camOrbit.y -= move.y * 5;
        // Orbit pitch is wrapped rather than clamped, so the camera can pass right over the
        // centre.
        if (camOrbit.y <= -360) camOrbit.y += 360;
        if (camOrbit.y >= 360) camOrbit.y -= 360;
        dw::Quat orbit = dw::Quat::euler(camOrbit.y, camOrbit.x, 0);
        // The offset points backwards along the orbit's own z axis, so a camera with this rotation
        // faces the centre from _orbitDistance away.
        t.setPosition(spinCenter + orbit * dw::Vec3{0, 0, -_orbitDistance});
        if (orbitingFocused) {
            t.setRotation(orbit);
        } else {
            float remaining = dw::angle(t.rotation(), orbit);
            // Limits the turn to 200 per second: with 90 remaining and dt 0.02, the step is 4/90
            // of the way. The test for zero avoids a division by zero.
            float step = remaining > 0 ? std::min(1.0f, dt * 200.0f / remaining) : 1.0f;
            t.setRotation(dw::slerp(t.rotation(), orbit, step));
            if (dw::angle(t.rotation(), orbit) < 1.0f) orbitingFocused = true;
        }
    }
}

}  // namespace game

namespace game {
void EnableGodMode(dw::World& world) {
    // The earlier handler is kept and called first, so other listeners still run. The check for an
    // existing GodMode keeps a camera from getting a second one.
    auto previous = world.onSceneLoaded;
    world.onSceneLoaded = [&world, previous](const std::string& scene) {
        if (previous) previous(scene);
        dw::Camera* cam = world.service<dw::Cameras>().main();
        if (cam && !cam->object().getComponent<GodMode>()) cam->object().addComponent<GodMode>();
    };
}
}  // namespace game
