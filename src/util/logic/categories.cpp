/*
 * Converts a picked category's index path to and from text; an empty path writes no entry.
 */
#include "util/logic/categories.hpp"

namespace util {

CfgEncoder PickedCategory::Encode() const {
    CfgEncoder e;
    e.Add_IfNotEmpty("p", path);
    return e;
}

bool PickedCategory::Decode(std::string_view tg, std::string_view data) {
    if (tg != "p") return false;
    DecodeExtensions::Decode_List(data, path);
    return true;
}

}  // namespace util
