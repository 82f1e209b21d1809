// The engine's component types that content files can name.
#include "platform/button.hpp"
#include "platform/reflect.hpp"

namespace dw {

void registerPlatformComponents(ComponentRegistry& r) {
    r.add<Button>();
}

}  // namespace dw
