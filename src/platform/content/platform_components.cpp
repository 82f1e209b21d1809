// The engine's component types that content files can name.
#include "platform/audio/audio.hpp"
#include "platform/content/reflect.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/light.hpp"
#include "platform/render/renderer.hpp"
#include "platform/text/localized_text.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/indicator.hpp"
#include "platform/ui/layout_rect.hpp"
#include "platform/ui/widgets.hpp"

namespace dw {

// Adds each type under its kTypeName, together with the fields and operations it declares.
// ComponentRegistry::instance runs this while it builds the shared registry, before any lookup can
// reach it. A name that is already present is skipped by add(), so a repeated call changes
// nothing. A type left out here is unknown to button bindings and dumps as an empty object, unless
// another list adds it.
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
