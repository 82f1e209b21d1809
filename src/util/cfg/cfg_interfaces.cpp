/*
 * Completes the loop lock and the encodable base, whose Decode feeds entries back to the object
 * itself.
 */
#include "util/cfg/cfg_interfaces.hpp"

#include "platform/system/log.hpp"
#include "util/cfg/decode_extensions.hpp"

namespace util {

LoopLock::SkipLock LoopLock::Lock() {
    // The flag is no count: the first holder released unlocks it.
    if (_lLock) dw::log::error("Should check it is Unlocked before calling a Lock");
    return SkipLock(*this);
}

void LoopLock::LogErrorOnce(std::string_view message) {
    if (_loopErrorLogged) return;
    _loopErrorLogged = true;
    dw::log::error("{}", message);
}

void AbstractCfg::Decode(std::string_view data) { DecodeExtensions::DecodeTagsFor(data, this); }

}  // namespace util
