// StdExtensions: Cfg helpers that are not about one value kind: text pasted from outside, decoding under a keeper,
// derived-class list lookup.
#pragma once

#include <string_view>

#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_interfaces.hpp"
#include "util/cfg/derived_list.hpp"

namespace util::StdExtensions {

inline constexpr std::string_view StdStart = "<-<-<";
inline constexpr std::string_view StdEnd = ">->->";

// The part between the first StdStart and the first StdEnd after it (the rest of the text when there is no end
// marker); the text unchanged when it has no StdStart. A view into `data`.
std::string_view ClearFromExternal(std::string_view data);
// Decodes the cleaned text into `cfg`; nothing for null.
void DecodeFromExternal(ICfg* cfg, std::string_view data);
// Decodes into `cfg` with `keeper` as the ambient keeper; nothing for null.
void Decode(ICfg* cfg, std::string_view data, ICfgSerializeNestedReferences* keeper);
// The kept entries of `ur` (an empty builder when it keeps none).
CfgEncoder EncodeUnrecognized(IKeepUnrecognizedCfg& ur);

// The derived-class list declared by T itself, or null when there is none or it is empty.
template <class T>
const DerivedList<T>* TryGetDerivedClasses() {
    if constexpr (DeclaresDerivedList<T>) {
        const DerivedList<T>& types = T::derivedTypes();
        return types.empty() ? nullptr : &types;
    } else {
        return nullptr;
    }
}

}  // namespace util::StdExtensions
