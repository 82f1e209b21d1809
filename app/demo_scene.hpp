// Two small components for the scene "Demo", which exercises the engine from a content file.
#pragma once

namespace dw {
class ComponentRegistry;
}

namespace demo {
// Adds the demo's component types (Walker, Ticker) to the registry.
void registerDemoComponents(dw::ComponentRegistry& registry);
}  // namespace demo
