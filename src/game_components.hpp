// The game's component types that content files can name.
#pragma once

namespace dw {
class ComponentRegistry;
}

namespace game {
void registerGameComponents(dw::ComponentRegistry& registry);
}
