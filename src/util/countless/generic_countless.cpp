/*
 * Turns a sparse tree into Cfg text and back through two templates, one per direction, that the
 * typed overloads instantiate. Going out, the tree's stored values and their indices become one
 * entry per pair; coming in, each tag becomes an index and the parser picked by the overload turns
 * the entry's data into a value.
 */
#include "util/countless/generic_countless.hpp"

#include <vector>

#include "util/cfg/cfg_decoder.hpp"
#include "util/cfg/decode_extensions.hpp"

namespace util::ExtensionsForGenericCountless {

namespace {
template <class V>
CfgEncoder encodeTree(const Countless<V>* tree) {
    CfgEncoder out;
    if (!tree) return out;
    std::vector<int> inds;
    // GetAllObjs fills inds in step with the values it returns, so inds[i] is the index of
    // vals[i].
    std::vector<V> vals = tree->GetAllObjs(inds);
    for (size_t i = 0; i < vals.size(); ++i) out.Add(countless_detail::IndexTag(inds[i]), vals[i]);
    return out;
}

template <class V, class Parse>
void decodeTree(std::string_view data, Countless<V>& tree, Parse parse) {
    // Entries gather in a separate tree, so an exception from a negative tag leaves the caller's
    // tree untouched.
    Countless<V> result;
    CfgDecoder d(data);
    for (std::string_view tag : d) result.Set(DecodeExtensions::ToInt(tag), parse(d.GetData()));
    tree = std::move(result);
}
}  // namespace

CfgEncoder Encode(const Countless<std::string>* tree) { return encodeTree(tree); }
CfgEncoder Encode(const Countless<float>* tree) { return encodeTree(tree); }
CfgEncoder Encode(const Countless<dw::Vec3>* tree) { return encodeTree(tree); }
CfgEncoder Encode(const Countless<dw::Quat>* tree) { return encodeTree(tree); }

void DecodeInto_Countless(std::string_view data, Countless<std::string>& tree) {
    decodeTree(data, tree, [](std::string_view s) { return std::string(s); });
}
void DecodeInto_Countless(std::string_view data, Countless<float>& tree) {
    decodeTree(data, tree, DecodeExtensions::ToFloat);
}
void DecodeInto_Countless(std::string_view data, Countless<dw::Vec3>& tree) {
    decodeTree(data, tree, DecodeExtensions::ToVector3);
}
void DecodeInto_Countless(std::string_view data, Countless<dw::Quat>& tree) {
    decodeTree(data, tree, DecodeExtensions::ToQuaternion);
}

}  // namespace util::ExtensionsForGenericCountless
