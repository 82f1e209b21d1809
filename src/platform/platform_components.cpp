// The engine's component types that content files can name.
#include "platform/animator.hpp"
#include "platform/audio.hpp"
#include "platform/button.hpp"
#include "platform/camera.hpp"
#include "platform/indicator.hpp"
#include "platform/layout_rect.hpp"
#include "platform/lifetime.hpp"
#include "platform/light.hpp"
#include "platform/localized_text.hpp"
#include "platform/navigation.hpp"
#include "platform/physics.hpp"
#include "platform/reflect.hpp"
#include "platform/renderer.hpp"
#include "platform/widgets.hpp"

namespace dw {

// Adds the engine's component types to the registry passed in, one add call per type, and keeps no
// state of its own. A type is registered here only through its own line, so a new component needs
// its header included above and its add call in this list. Cameras is a world service, not a
// component, so only Camera appears.
void registerPlatformComponents(ComponentRegistry& r) {
    r.add<Button>();
    r.add<AudioSource>();
    r.add<LocalizedText>();
    r.add<LayoutRect>();
    r.add<Canvas>();
    r.add<Label>();
    r.add<Image>();
    r.add<Slider>();
    r.add<TextMesh>();
    r.add<Animator>();
    r.add<Camera>();
    r.add<Light>();
    r.add<MeshRenderer>();
    r.add<IndicatorTarget>();
    r.add<OffScreenIndicator>();
    r.add<BoxCollider>();
    r.add<SphereCollider>();
    r.add<CapsuleCollider>();
    r.add<Rigidbody>();
    r.add<NavSurface>();
    r.add<NavAgent>();
    r.add<Lifetime>();
}

}  // namespace dw
