/*
 * Keeps the text of list elements that could not be restored as objects, and carries state from
 * one object to another by way of text. On writing, an element of an unlisted class leaves its
 * text in its position's record and a placeholder in the run, and the finished run is then placed
 * after the metadata. On reading, that order lets a placeholder find its record already filled.
 * Copying between objects encodes the source and decodes into the target under one shared
 * reference holder, which is emptied before the target hears of the class change.
 */
#include "util/cfg/list_meta.hpp"

#include <utility>

#include "util/cfg/reference_holders.hpp"

namespace util {

using namespace DecodeExtensions;

// --- ElementData ---

bool ElementData::IsDefault() const { return unrecognized || !_guid.empty() || !_perTypeConfig.empty(); }

void ElementData::Unrecognized(std::string_view tag, std::string_view data) {
    unrecognized = true;
    unrecognizedUnderTag = std::string(tag);
    stdDta = std::string(data);
}

// The early return matters: a record that is not marked may still hold "cfg" text read from
// storage, and that text is left alone.
void ElementData::SetRecognized() {
    if (!unrecognized) return;
    unrecognized = false;
    unrecognizedUnderTag.clear();
    stdDta.clear();
}

CfgEncoder ElementData::Encode() const {
    CfgEncoder e;
    e.Add_IfNotEmpty("n", name).Add_IfNotEmpty("cfg", stdDta).Add_IfNotEmpty("guid", _guid);
    if (!_guid.empty()) e.Add_IfNotEmpty("t", componentType);
    e.Add_IfNotEmpty("perType", _perTypeConfig);
    e.Add_IfTrue("sel", selected);
    if (unrecognized) e.Add_Bool("ur", true).Add_String("tag", unrecognizedUnderTag);
    return e;
}

// Sets the fields directly instead of through Unrecognized, so "cfg", "ur" and "tag" may arrive in
// any order. Fields without an entry keep their current values.
bool ElementData::Decode(std::string_view tg, std::string_view data) {
    if (tg == "n") name = std::string(data);
    else if (tg == "cfg") stdDta = std::string(data);
    else if (tg == "guid") _guid = std::string(data);
    else if (tg == "t") componentType = std::string(data);
    else if (tg == "perType") Decode_Dictionary(data, _perTypeConfig);
    else if (tg == "sel") selected = ToBool(data);
    else if (tg == "ur") unrecognized = ToBool(data);
    else if (tg == "tag") unrecognizedUnderTag = std::string(data);
    else return false;
    return true;
}

// --- SearchData ---

bool SearchData::IsDefault() const {
    auto* self = const_cast<SearchData*>(this);
    return self->UnrecognizedStd()->Count() == 0;
}

// --- ListMetaData ---

ListMetaData::ListMetaData(std::string label_, bool keepTypeData_, bool allowDelete_, bool allowReorder_,
                           bool allowCreate_)
    : label(std::move(label_)), keepTypeData(keepTypeData_), allowDelete(allowDelete_), allowReorder(allowReorder_),
      allowCreate(allowCreate_) {}

CfgEncoder ListMetaData::Encode() const {
    CfgEncoder e;
    // Position 0 is a valid inspected element and is written; only negative values are left out,
    // and the default of -1 stands in for them on reading.
    e.Add_IfNotNegative("insp", inspected)
        .Add_IfNotNegative("pi", previousInspected)
        .Add_IfNotZero("st", listSectionStartIndex)
        .Add_IfNotDefault("s", searchData);
    if (folderToSearch != DefaultFolderToSearch) e.Add_String("fld", folderToSearch);
    e.Add_IfNotDefault("ed", elementDatas);
    return e;
}

bool ListMetaData::Decode(std::string_view tg, std::string_view data) {
    if (tg == "fld") folderToSearch = std::string(data);
    else if (tg == "insp") inspected = ToInt(data);
    else if (tg == "pi") previousInspected = ToInt(data);
    else if (tg == "st") listSectionStartIndex = ToInt(data);
    else if (tg == "ktd") keepTypeData = ToBool(data);
    else if (tg == "del") allowDelete = ToBool(data);
    else if (tg == "reord") allowReorder = ToBool(data);
    else if (tg == "s") searchData.Decode(data);
    else if (tg == "ed") elementDatas.Decode(data);
    else return false;
    return true;
}

// --- class change ---

void StdExtensions::TryCopy_Std_AndOtherData(const ICfg* from, ICfg* into) {
    if (!into || into == from) return;
    if (from) {
        StdSimpleReferenceHolder& holder = TmpHolder();
        // Emptied on every path, after the keeper is back.
        struct Empty {
            StdSimpleReferenceHolder& holder;
            ~Empty() { holder.nestedReferences.clear(); }
        } empty{holder};
        // Declared after `empty`, so it is destroyed first: the previous keeper returns before the
        // references are cleared. Encoding and decoding must both run inside this scope to share
        // the same holder.
        CfgKeeperScope scope(&holder);
        std::string text = from->Encode().ToString();
        into->Decode(text);
    }
    // Runs after the scope has closed, so the callback sees the decoded state but can no longer
    // use the holder's references. Without a source there is no call.
    if (auto* changing = dynamic_cast<ICanChangeClass*>(into); changing && from) changing->OnClassTypeChange(from);
}

// --- the list forms of the encoder and decoder ---

namespace cfg_detail {

ElementData* ExistingRecord(ListMetaData* ld, int index) { return StdListDataExtensions::TryGetElement(ld, index); }

// An absent element still takes an entry, so later elements keep their positions. A record marked
// with tag "x" writes its kept text back under "x"; otherwise the null tag is written with empty
// text.
void AddAbsentElement(CfgEncoder& out, const ElementData* record) {
    if (record && record->unrecognized) out.Add_String(record->unrecognizedUnderTag, record->stdDta);
    else out.Add_String(CfgEncoder::NullTag, std::string_view());
}

void SetRecognized(ElementData* record) {
    if (record) record->SetRecognized();
}

// Creates the position's record if needed and changes `ld`, so it must run before the metadata is
// encoded.
void KeepUnlisted(CfgEncoder& out, ListMetaData& ld, int index, CfgEncoder text) {
    ld[index].Unrecognized(CfgEncoder::UnrecognizedTag, std::move(text).ToString());
    out.Add_String(CfgEncoder::UnrecognizedTag, " ");
}

// `run` is already complete when `ld` is encoded here, so records filled while building it are
// included, although the metadata comes first in the text.
CfgEncoder ListWithMeta(const ListMetaData* ld, CfgEncoder run) {
    CfgEncoder out;
    if (ld) out.Add(CfgEncoder::ListMetaTag, static_cast<const ICfg*>(ld));
    out.Add(CfgEncoder::ListTag, std::move(run));
    return out;
}

}  // namespace cfg_detail

namespace DecodeExtensions::detail {

// An existing object is kept, so its records and settings survive; only a null pointer is filled.
ListMetaData& EnsureMeta(std::unique_ptr<ListMetaData>& ld) {
    if (!ld) ld = std::make_unique<ListMetaData>();
    return *ld;
}

void DecodeMeta(ListMetaData& ld, std::string_view data) { ld.Decode(data); }

void MarkUnrecognized(ListMetaData& ld, int index, std::string_view tag, std::string_view data) {
    ElementData& record = ld[index];
    // The placeholder of a class outside the derived-class list: the record read from "_lstMeta" already holds the
    // element's tag and text, which the placeholder must not replace.
    if (tag == CfgEncoder::UnrecognizedTag && record.unrecognized) return;
    // For other tags the newly read text replaces whatever the record held.
    record.Unrecognized(tag, data);
}

}  // namespace DecodeExtensions::detail

}  // namespace util
