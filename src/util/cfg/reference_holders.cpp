/*
 * Maps object references to list positions and back for three holders, which each keep their own
 * list but share two helpers. Asking for an index may grow the list, while asking for an object
 * leaves it unchanged. Positions end up in text, so entries are appended and not moved or removed
 * here.
 */
#include "util/cfg/reference_holders.hpp"

#include "util/cfg/decode_extensions.hpp"

namespace util {

namespace {
int indexIn(std::vector<dw::Ref<dw::Handled>>& list, dw::Handled* obj) {
    if (!obj) return -1;
    // With A and B listed, B gives 1, a new C is appended and gives 2, and C asked again gives 2.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == obj) return static_cast<int>(i);
    list.emplace_back(obj);
    return static_cast<int>(list.size()) - 1;
}

dw::Handled* at(const std::vector<dw::Ref<dw::Handled>>& list, int index) {
    // The sign is tested before the cast, which would turn -1, the index given for null, into a
    // huge position.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<size_t>(index)].get();
}
}  // namespace

int StdSimpleReferenceHolder::GetReferenceIndex(dw::Handled* obj) { return indexIn(nestedReferences, obj); }
dw::Handled* StdSimpleReferenceHolder::GetReferencedObject(int index) { return at(nestedReferences, index); }

int CfgReferencesHolder::GetReferenceIndex(dw::Handled* obj) { return indexIn(nestedReferences, obj); }
dw::Handled* CfgReferencesHolder::GetReferencedObject(int index) { return at(nestedReferences, index); }

CfgEncoder CfgReferencesHolder::Encode() const {
    CfgEncoder e = AbstractKeepUnrecognizedCfg::Encode();
    e.Add("listDta", _listMetaData);
    return e;
}

bool CfgReferencesHolder::Decode(std::string_view tg, std::string_view data) {
    if (tg != "listDta") return false;
    _listMetaData.Decode(data);
    return true;
}

int ComponentCfg::GetReferenceIndex(dw::Handled* obj) { return indexIn(nestedReferences, obj); }
dw::Handled* ComponentCfg::GetReferencedObject(int index) { return at(nestedReferences, index); }

CfgEncoder ComponentCfg::Encode() const {
    CfgEncoder e = AbstractKeepUnrecognizedCfg::Encode();
    e.Add_IfNotNegative("db", inspectedItems);
    return e;
}

void ComponentCfg::Decode(std::string_view data) {
    UnrecognizedStd()->Clear();
    AbstractKeepUnrecognizedCfg::Decode(data);
}

bool ComponentCfg::Decode(std::string_view tg, std::string_view data) {
    if (tg != "db") return false;
    inspectedItems = DecodeExtensions::ToInt(data);
    return true;
}

StdSimpleReferenceHolder& StdExtensions::TmpHolder() {
    // Nothing empties the list here, so earlier references keep their positions on the next call.
    static auto* holder = new StdSimpleReferenceHolder();
    return *holder;
}

}  // namespace util
