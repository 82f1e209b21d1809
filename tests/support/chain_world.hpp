// A small level built in code for the production chain's tests: the progress record, sound, the level coordinator,
// the interface, a camera rig and the character from its content template, plus stations made to order.
#pragma once

#include <string>
#include <vector>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/audio/audio.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/camera.hpp"
#include "progress/global_control.hpp"
#include "services/sound_manager.hpp"
#include "support/game_world.hpp"
#include "world/camera_control.hpp"
#include "world/controller.hpp"
#include "world/npc_controller.hpp"
#include "world/place_to_use.hpp"
#include "world/projectile.hpp"
#include "world/worker.hpp"

namespace testing_support {

struct ChainFixture : GameFixture {
    game::GlobalControl* gc = nullptr;
    game::SoundManager* sm = nullptr;
    game::LevelManager* lm = nullptr;
    game::UI_Manager* ui = nullptr;
    game::CameraControl* rig = nullptr;
    dw::Camera* camera = nullptr;
    game::Controller* player = nullptr;

    // With `settle`, runs past the character's delayed start (capacity 6, speed 3.5, framed by the camera).
    explicit ChainFixture(bool settle = true);

    // A station at `pos` with a 2 × 2 × 2 volume, a point child tagged "Item" and `slots` hidden pile slots; its
    // clock is off (readyToSpawn false). Its first frame has run when it is returned.
    game::PlaceToUse& station(game::UseType type, dw::Vec3 pos, int slots = 10, const std::string& name = "station");
    // A body tagged "Helper_NPC" with a helper controller, its link and a kinematic capsule.
    game::NPCController& helper(dw::Vec3 pos, int capacity, const std::string& name = "helper");

    // Places a body's root and runs one frame, so the volumes it now stands in report it.
    void place(dw::Object& body, dw::Vec3 pos);
    void place(game::Controller& c, dw::Vec3 pos) { place(c.object(), pos); }
    void run(double seconds, float dt = 0.02f);
    // Flying items not yet destroyed.
    std::vector<game::Projectile*> flights() const;
    // Clips played on a source (by its object's name), in order.
    std::vector<std::string> plays(const std::string& source) const;
    int shownSlots(const game::PlaceToUse& s) const;
    int shownDocs() const;  // the character's visible document stack
};

}  // namespace testing_support
