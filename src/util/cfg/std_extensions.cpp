/*
 * Cuts pasted text down to its marked part and decodes text into an object, with or without a
 * reference keeper.
 */
#include "util/cfg/std_extensions.hpp"

#include "util/cfg/unrecognized_tags.hpp"

namespace util::StdExtensions {

std::string_view ClearFromExternal(std::string_view data) {
    size_t start = data.find(StdStart);
    if (start == std::string_view::npos) return data;
    // Searching on from here skips an earlier end marker: "a>->->b<-<-<c>->->d" gives "c".
    start += StdStart.size();
    size_t end = data.find(StdEnd, start);
    return end == std::string_view::npos ? data.substr(start) : data.substr(start, end - start);
}

void DecodeFromExternal(ICfg* cfg, std::string_view data) {
    if (cfg) cfg->Decode(ClearFromExternal(data));
}

void Decode(ICfg* cfg, std::string_view data, ICfgSerializeNestedReferences* keeper) {
    if (!cfg) return;
    // A named local, so the keeper stays set until Decode has returned.
    CfgKeeperScope scope(keeper);
    cfg->Decode(data);
}

CfgEncoder EncodeUnrecognized(IKeepUnrecognizedCfg& ur) {
    UnrecognizedTagsList* kept = ur.UnrecognizedStd();
    return kept ? kept->Encode() : CfgEncoder();
}

}  // namespace util::StdExtensions
