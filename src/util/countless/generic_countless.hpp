// ExtensionsForGenericCountless: Cfg text of sparse arrays of strings, floats, 3-vectors and quaternions (one entry
// per stored value, ascending, tagged with its index in decimal), and reading such text into a new tree.
#pragma once

#include <string>
#include <string_view>

#include "platform/math/math.hpp"
#include "util/cfg/cfg_encoder.hpp"
#include "util/countless/countless.hpp"
#include "util/countless/countless_cfg.hpp"

namespace util::ExtensionsForGenericCountless {

// An absent tree gives an empty document. Strings as they are, floats as number text, vectors and quaternions as
// their nested encodings. (An empty string is a string tree's default, so it is never stored.)
CfgEncoder Encode(const Countless<std::string>* tree);
CfgEncoder Encode(const Countless<float>* tree);
CfgEncoder Encode(const Countless<dw::Vec3>* tree);
CfgEncoder Encode(const Countless<dw::Quat>* tree);

// A new tree: each entry's tag read as an index (0 when it does not parse; std::out_of_range when negative)
// receives its parsed value. `tree` is replaced only when the whole text has been read.
void DecodeInto_Countless(std::string_view data, Countless<std::string>& tree);
void DecodeInto_Countless(std::string_view data, Countless<float>& tree);
void DecodeInto_Countless(std::string_view data, Countless<dw::Vec3>& tree);
void DecodeInto_Countless(std::string_view data, Countless<dw::Quat>& tree);

// The object at `index` without creating it; null for an absent table.
template <class T>
T* TryGet(const UnNullableCfg<T>* unn, int index) {
    return unn ? unn->GetIfExists(index) : nullptr;
}

}  // namespace util::ExtensionsForGenericCountless
