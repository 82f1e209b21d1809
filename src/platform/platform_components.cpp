// The engine's component types that content files can name.
#include "platform/audio.hpp"
#include "platform/button.hpp"
#include "platform/localized_text.hpp"
#include "platform/reflect.hpp"

namespace dw {

void registerPlatformComponents(ComponentRegistry& r) {
    r.add<Button>();
    r.add<AudioSource>();
    r.add<LocalizedText>();
}

}  // namespace dw
