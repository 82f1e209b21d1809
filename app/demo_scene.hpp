// A small scene that exercises the engine until the game's own scenes exist.
#pragma once

namespace dw {
class World;
}

namespace demo {
// Registers the scene "Demo" on the world.
void registerDemoScene(dw::World& world);
}  // namespace demo
