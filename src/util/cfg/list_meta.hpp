// List metadata: per-element records that a list's owner keeps and writes next to the list ("_lstMeta" beside the
// element run "_lst"). A record keeps the text of an element whose class could not be restored (so that it is
// written back instead of lost) and, per class tag, the last configuration of an element whose class was changed.
//
// Records follow positions, not elements: reordering a list without moving its records pairs records with other
// elements. A record stays until its position holds a recognised element again (SetRecognized).
//
// Also here: class change of an element (ElementData::ChangeType, AbstractTaggedStdExtensions::TryChangeObjectType)
// and the copy of one object's state into another (StdExtensions::TryCopy_Std_AndOtherData), which carries
// platform-object references over through the shared temporary holder (reference_holders.hpp).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_interfaces.hpp"
#include "util/cfg/decode_extensions.hpp"
#include "util/cfg/derived_list.hpp"
#include "util/cfg/tagged_types.hpp"
#include "util/cfg/unrecognized_tags.hpp"
#include "util/countless/countless_cfg.hpp"

namespace util {

namespace StdExtensions {
// Decodes the text of from->Encode() into `into` with the temporary holder as the ambient keeper (so references
// carry over), then empties the holder; then tells `into` of the change when it is an ICanChangeClass. Nothing
// when `into` is null or is `from`.
void TryCopy_Std_AndOtherData(const ICfg* from, ICfg* into);
}  // namespace StdExtensions

// The record of one list position. Text: "n", "cfg", "guid", "t", "perType", "sel", "ur", "tag", in this order.
class ElementData : public AbstractCfg {
public:
    std::string name;                                   // "n"
    std::string stdDta;                                 // "cfg": kept text of the element
    std::string _guid;                                  // "guid": asset identifier (none at run time)
    std::string componentType;                          // "t", written only after "guid"
    std::map<std::string, std::string> _perTypeConfig;  // "perType": last encoding per class tag
    bool selected = false;                              // "sel"
    bool unrecognized = false;                          // "ur"
    std::string unrecognizedUnderTag;                   // "tag": the tag the kept text is written back under

    // True when the record is marked unrecognised, has an asset identifier or holds per-class configurations:
    // the opposite of what the name suggests, so nothing may leave records out by it (tables of records write
    // every record they hold).
    bool IsDefault() const override;

    // Keeps an element's text under `tag`.
    void Unrecognized(std::string_view tag, std::string_view data);
    // The position holds a recognised element again: drops the kept text.
    void SetRecognized();

    // Replaces `obj` by a new object of `newType`. With `keepTypeConfig` the old object's text is kept under its
    // class tag first; a configuration kept under the new class's tag is restored into the new object; then the
    // old object's state is copied over (entries the new class recognises take the old values).
    template <class T>
    void ChangeType(std::unique_ptr<T>& obj, const CfgType<T>& newType, const TaggedTypesCfg* taggedTypes,
                    bool keepTypeConfig);

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractCfg::Decode;
};

// Inspector search state of a list: kept as read and written back.
class SearchData : public AbstractKeepUnrecognizedCfg {
public:
    bool IsDefault() const override;
};

// Text: "insp", "pi", "st", "s", "fld", "ed", in this order, each only when not at its default.
class ListMetaData : public AbstractCfg {
public:
    static constexpr std::string_view DefaultFolderToSearch = "Assets/";

    explicit ListMetaData(std::string label = "list", bool keepTypeData = false, bool allowDelete = true,
                          bool allowReorder = true, bool allowCreate = true);
    ListMetaData(ListMetaData&&) noexcept = default;
    ListMetaData& operator=(ListMetaData&&) noexcept = default;

    std::string label;                                                // not stored
    std::string folderToSearch = std::string(DefaultFolderToSearch);  // "fld"
    int inspected = -1;                                               // "insp"
    int previousInspected = -1;                                       // "pi"
    int listSectionStartIndex = 0;                                    // "st"
    bool keepTypeData = false;                                        // "ktd" (read only)
    bool allowDelete = true;                                          // "del" (read only)
    bool allowReorder = true;                                         // "reord" (read only)
    bool allowCreate = true;                                          // not stored
    SearchData searchData;                                            // "s"
    UnNullableCfg<ElementData> elementDatas;                          // "ed": records by element position
    // Inspector state, not stored.
    std::string icon;
    bool _enterElementDatas = false;
    bool inspectListMeta = false;

    // The record of position `i`, created empty when missing (std::out_of_range for a negative position).
    ElementData& operator[](int i) { return *elementDatas.Get(i); }

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractCfg::Decode;
};

namespace StdListDataExtensions {
// The record of position `ind`, or null when `ld` is null or there is none (nothing is created).
inline ElementData* TryGetElement(const ListMetaData* ld, int ind) {
    return ld ? ld->elementDatas.GetIfExists(ind) : nullptr;
}
}  // namespace StdListDataExtensions

namespace AbstractTaggedStdExtensions {
// Changes the class of the element at `index` (nothing when out of range). With a record for the position, a
// class-tagged element and ld->keepTypeData, through ElementData::ChangeType with the element's registry;
// otherwise the new object reads the old one's text and state.
template <class T>
void TryChangeObjectType(std::vector<std::unique_ptr<T>>& list, int index, const CfgType<T>& type, ListMetaData* ld);
}  // namespace AbstractTaggedStdExtensions

// --- template definitions ---

template <class T>
void ElementData::ChangeType(std::unique_ptr<T>& obj, const CfgType<T>& newType, const TaggedTypesCfg* taggedTypes,
                             bool keepTypeConfig) {
    std::unique_ptr<T> old = std::move(obj);
    const ICfg* oldCfg = nullptr;
    if constexpr (std::is_polymorphic_v<T>) oldCfg = dynamic_cast<const ICfg*>(old.get());
    if (keepTypeConfig && oldCfg)
        if (auto* tagged = dynamic_cast<const IGotClassTag*>(oldCfg); tagged && !tagged->ClassTag().empty())
            _perTypeConfig[std::string(tagged->ClassTag())] = oldCfg->Encode().ToString();
    obj = newType.create();
    ICfg* newCfg = nullptr;
    if constexpr (std::is_polymorphic_v<T>) newCfg = dynamic_cast<ICfg*>(obj.get());
    if (newCfg && taggedTypes)
        if (auto tag = taggedTypes->Tag(newType.type))
            if (auto kept = _perTypeConfig.find(std::string(*tag)); kept != _perTypeConfig.end())
                newCfg->Decode(kept->second);
    StdExtensions::TryCopy_Std_AndOtherData(oldCfg, newCfg);
}

template <class T>
void AbstractTaggedStdExtensions::TryChangeObjectType(std::vector<std::unique_ptr<T>>& list, int index,
                                                      const CfgType<T>& type, ListMetaData* ld) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return;
    std::unique_ptr<T>& slot = list[static_cast<size_t>(index)];
    const ICfg* oldCfg = nullptr;
    if constexpr (std::is_polymorphic_v<T>) oldCfg = dynamic_cast<const ICfg*>(slot.get());
    const auto* tagged = dynamic_cast<const IGotClassTag*>(oldCfg);
    if (ElementData* record = StdListDataExtensions::TryGetElement(ld, index); record && tagged && ld->keepTypeData) {
        record->ChangeType(slot, type, tagged->AllTypes(), true);
        return;
    }
    std::unique_ptr<T> made = DecodeExtensions::TryDecodeInto(oldCfg, type);
    ICfg* newCfg = nullptr;
    if constexpr (std::is_polymorphic_v<T>) newCfg = dynamic_cast<ICfg*>(made.get());
    StdExtensions::TryCopy_Std_AndOtherData(oldCfg, newCfg);
    slot = std::move(made);  // the old object goes only now: the copy above reads it
}

}  // namespace util
