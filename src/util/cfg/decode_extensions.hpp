// DecodeExtensions: the readers of every value kind written by CfgEncoder, of lists, arrays and dictionaries, and
// the entry points that create or fill encodable objects.
//
// Reading is tolerant: a number that does not parse reads as 0, a boolean other than "y" as false, unknown tags
// are skipped and missing entries leave defaults. Only broken framing or structure throws (CfgFormatError), and
// an array element beyond the declared length throws std::out_of_range. The "out" readers build the new value
// aside and assign it when reading succeeded.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/handle.hpp"
#include "platform/math/math.hpp"
#include "util/cfg/cfg_decoder.hpp"
#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_interfaces.hpp"
#include "util/cfg/derived_list.hpp"
#include "util/cfg/linear_color.hpp"
#include "util/cfg/tagged_types.hpp"

namespace dw {
class Transform;
class LayoutRect;
class Object;
}  // namespace dw

namespace util::DecodeExtensions {

// --- value parsers ---
bool ToBool(std::string_view data);
int32_t ToInt(std::string_view data);
uint32_t ToUInt(std::string_view data);
float ToFloat(std::string_view data);
// Missing components are 0 (a quaternion read from "" is (0, 0, 0, 0), not the identity).
dw::Vec2 ToVector2(std::string_view data);
dw::Vec3 ToVector3(std::string_view data);
dw::Vec4 ToVector4(std::string_view data);
dw::Quat ToQuaternion(std::string_view data);
dw::Color ToColor(std::string_view data);
dw::Rect ToRect(std::string_view data);
dw::Mat4 ToMatrix4X4(std::string_view data);
dw::BoneWeight ToBoneWeight(std::string_view data);
LinearColor ToLinearColor(std::string_view data);
// Applies "loc", "pos", "size", "rot" in text order; without "loc" the position and rotation are world ones.
void DecodeInto(std::string_view data, dw::Transform& transform);
// Applies "tfBase" to the object's transform and the placement entries to the rectangle.
void DecodeInto(std::string_view data, dw::LayoutRect& rect);

// --- the ambient references keeper (CfgEncoder::keeper) ---
inline ICfgSerializeNestedReferences* Keeper() { return CfgEncoder::keeper; }
inline void Keeper(ICfgSerializeNestedReferences* k) { CfgEncoder::keeper = k; }

// --- lists, arrays, dictionaries (one element per entry, tags not examined) ---
void Decode_List(std::string_view data, std::vector<std::string>& out);
void Decode_List(std::string_view data, std::vector<int32_t>& out);
void Decode_List(std::string_view data, std::vector<float>& out);
void Decode_List(std::string_view data, std::vector<uint32_t>& out);
void Decode_List(std::string_view data, std::vector<dw::Color>& out);
// Encodable objects: without a derived-class list every entry is a new T; with one, "null" and tags naming no
// class give absent elements, a position gives that class and "e" the list's first class.
template <class T>
requires std::derived_from<T, ICfg>
void Decode_List(std::string_view data, std::vector<std::unique_ptr<T>>& out);
// Plain values: every entry, whatever its tag, is a new T.
template <class T>
requires std::derived_from<T, ICfg> && std::default_initializable<T>
void Decode_List(std::string_view data, std::vector<T>& out);
template <class E>
void Decode_List(std::string_view data, std::vector<E>& out, ICfgSerializeNestedReferences* referencesKeeper);
// An inner list per entry.
template <class E>
void Decode_ListOfList(std::string_view data, std::vector<std::vector<E>>& out);
// "len" gives the element count (0..kCfgMaxArrayLength and no more than the rest of the text could hold, else
// CfgFormatError); an element beyond it throws
// std::out_of_range. Without "len" the elements are collected as they come.
void Decode_Array(std::string_view data, std::vector<dw::Mat4>& out);
template <class T>
requires std::derived_from<T, ICfg>
void Decode_Array(std::string_view data, std::vector<std::unique_ptr<T>>& out);
// Key = the tag (parsed as an integer for integer keys, 0 when it does not parse); a repeated key is a
// CfgFormatError.
template <class M>
requires CfgStringDictionary<M> || CfgIntDictionary<M>
void Decode_Dictionary(std::string_view data, M& out);
// The i-th entry goes into the i-th existing element; stops at the first entry without an element. True when the
// list is present.
template <class E>
bool TryDecode_IntoList_Elements(std::string_view data, std::vector<E>* val);

// --- lists with list metadata (list_meta.hpp) or class tags (tagged_types.hpp); elements are owned objects ---
// The outer document: "_lstMeta" decodes `ld` (made when null), "_lst" is the element run, and any other entry is
// one element itself (texts from before lists were wrapped). Elements are read as by Decode_List; with a
// derived-class list, a tag other than "null" that names no class marks the record of the element's position
// (counted from 0 over all element entries) unrecognised with the entry's tag and data, and gives an absent
// element. A placeholder ("_urec") leaves a record already marked unrecognised (read from "_lstMeta") as it is.
template <class E>
void Decode_List(std::string_view data, std::vector<E>& out, std::unique_ptr<ListMetaData>& ld);
template <class E>
void Decode_List(std::string_view data, std::vector<E>& out, std::unique_ptr<ListMetaData>& ld,
                 ICfgSerializeNestedReferences* referencesKeeper);
// Class-tagged elements: "null" is absent, a tag registered in `tps` gives a new object of that class, any other
// tag an absent element.
template <class E>
void Decode_List(std::string_view data, std::vector<E>& out, const TaggedTypesCfg& tps);
template <class E>
void Decode_List_Abstract(std::string_view data, std::vector<E>& out, const TaggedTypesCfg& taggedTypes);
// Class-tagged elements with list metadata: an unregistered tag marks the position's record unrecognised.
template <class E>
void Decode_List(std::string_view data, std::vector<E>& out, std::unique_ptr<ListMetaData>& ld,
                 const TaggedTypesCfg& tps);
// Decodes into the existing elements, aware of the "_lstMeta" / "_lst" pair; an element entry whose position has
// no element, or an element that cannot take it, marks the position's record unrecognised. False for a null list.
template <class E>
bool TryDecode_IntoList_Elements(std::string_view data, std::vector<E>* l, std::unique_ptr<ListMetaData>& ld);
// Reads the first entry: when its tag is registered, `val` becomes a new object of that class decoded from the
// entry's data; otherwise `val` stays.
template <class T>
void DecodeInto(std::string_view data, std::unique_ptr<T>& val, const TaggedTypesCfg& typeList);

// --- objects ---
// A new T that has decoded `data`.
template <class T>
requires std::derived_from<T, ICfg> && std::default_initializable<T> T DecodeInto(std::string_view data);
template <class T>
requires std::derived_from<T, ICfg> && std::default_initializable<T>
void DecodeInto(std::string_view data, std::unique_ptr<T>& val);
template <class T>
requires std::derived_from<T, ICfg> && std::default_initializable<T>
    T DecodeInto(std::string_view data, ICfgSerializeNestedReferences* referencesKeeper);
template <class T>
requires std::derived_from<T, ICfg> && std::default_initializable<T>
void DecodeInto(std::string_view data, std::unique_ptr<T>& val, ICfgSerializeNestedReferences* referencesKeeper);
// Decodes into an existing object under that keeper; false when `val` is null.
template <class T>
requires std::derived_from<T, ICfg>
bool DecodeInto(std::string_view data, T* val, ICfgSerializeNestedReferences* referencesKeeper);
// A new object of `childType`, decoded from `data` (when it is encodable, for the Try form).
template <class T>
std::unique_ptr<T> DecodeInto_Type(std::string_view data, const CfgType<T>& childType);
template <class T>
std::unique_ptr<T> TryDecodeInto_Type(std::string_view data, const CfgType<T>& childType);
// A new object of `childType` that has read the text of ovj->Encode() (state carried over to another class).
template <class T>
std::unique_ptr<T> TryDecodeInto(const ICfg* ovj, const CfgType<T>& childType);
// Decodes into `val` when it is encodable (a scene object: when it carries an encodable component).
template <class T>
bool TryDecodeInto(std::string_view data, T* val);
template <class T>
requires std::default_initializable<T> T TryDecodeInto(std::string_view data);
template <class T>
bool TryDecodeInto(std::string_view data, T* val, ICfgSerializeNestedReferences* referencesKeeper);
// A fresh decoder feeds every entry to val->Decode(tag, data); returns `val`.
template <class T>
requires std::derived_from<T, ICfg> ICfg* DecodeTagsFor(std::string_view data, T* val);
bool Decode_ifNotNull(ICfg* istd, std::string_view data);
template <class F>
requires std::invocable<F&, std::string_view, std::string_view>
void Decode_Delegate(std::string_view data, F&& dec) { CfgDecoder(data).DecodeTagsFor(dec); }
void Decode_Base(std::string_view data, const DecodeDelegate& dec, IKeepUnrecognizedCfg* unrecognizedKeeper,
                 std::string_view tag);

// --- references ---
// The object at index ToInt(data) in the keeper; `val` changes only when that object exists.
template <class T>
dw::Ref<T>& Decode(std::string_view data, dw::Ref<T>& val, ICfgSerializeNestedReferences* referencesKeeper) {
    if (referencesKeeper)
        if (T* obj = referencesKeeper->GetReferenced<T>(ToInt(data))) val = obj;
    return val;
}
template <class T>
dw::Ref<T>& Decode_Reference(std::string_view data, dw::Ref<T>& val) {
    return Decode(data, val, Keeper());
}
// A new list; without a keeper it stays empty; an index with no object gives an absent entry.
template <class T>
void Decode_References(std::string_view data, std::vector<dw::Ref<T>>& list,
                       ICfgSerializeNestedReferences* referencesKeeper) {
    std::vector<dw::Ref<T>> result;
    if (referencesKeeper) {
        std::vector<int32_t> indexes;
        Decode_List(data, indexes);
        for (int32_t i : indexes) result.emplace_back(referencesKeeper->GetReferenced<T>(i));
    }
    list = std::move(result);
}
template <class T>
void Decode_References(std::string_view data, std::vector<dw::Ref<T>>& list) {
    Decode_References(data, list, Keeper());
}

// --- template definitions ---

namespace detail {
// The class position a derived-class list element's tag names, or -1.
int derivedIndex(std::string_view tag, size_t count);

template <class T>
std::unique_ptr<T> decodeElement(std::string_view tag, std::string_view data, const DerivedList<T>& types) {
    if (tag == CfgEncoder::NullTag) return nullptr;
    int index = tag == CfgEncoder::ListElementTag ? 0 : derivedIndex(tag, types.size());
    if (index < 0) return nullptr;
    std::unique_ptr<T> obj = types[static_cast<size_t>(index)].create();
    static_cast<ICfg&>(*obj).Decode(data);
    return obj;
}

template <class T>
std::unique_ptr<T> newDecoded(std::string_view data) {
    if constexpr (std::default_initializable<T> && !std::is_abstract_v<T>) {
        auto obj = std::make_unique<T>();
        static_cast<ICfg&>(*obj).Decode(data);
        return obj;
    } else {
        return nullptr;  // an abstract base without a derived-class list: nothing to create
    }
}

// An element slot of a list decoded into: the object it holds, if any.
template <class E>
auto* elementPointer(E& e) {
    if constexpr (requires { e.get(); }) return e.get();
    else if constexpr (std::is_pointer_v<E>) return e;
    else return &e;
}
}  // namespace detail

template <class T>
requires std::derived_from<T, ICfg>
void Decode_List(std::string_view data, std::vector<std::unique_ptr<T>>& out) {
    std::vector<std::unique_ptr<T>> result;
    CfgDecoder d(data);
    if constexpr (DeclaresDerivedList<T>) {
        const DerivedList<T>& types = T::derivedTypes();
        if (!types.empty()) {
            for (std::string_view tag : d) result.push_back(detail::decodeElement(tag, d.GetData(), types));
            out = std::move(result);
            return;
        }
    }
    for (std::string_view tag : d) {
        (void)tag;
        result.push_back(detail::newDecoded<T>(d.GetData()));
    }
    out = std::move(result);
}

namespace detail {
// The entries of a list document, read before its elements are made so that the list is allocated once at its final
// size (elements moved as a vector grows cost far more than these views). Short lists stay on the stack.
class ListEntries {
public:
    explicit ListEntries(CfgDecoder& d) {
        for (std::string_view tag : d) {
            (void)tag;
            d.GetData();
            add(d.LastEntry());
        }
    }
    size_t size() const { return size_; }
    // Makes entry `i` the decoder's entry just read again (for what nested decoders learn of it); returns its data.
    std::string_view recall(CfgDecoder& d, size_t i) const {
        const CfgDecoder::EntryKnowledge& e = i < kInline ? inline_[i] : spill_[i - kInline];
        d.Recall(e);
        return e.data;
    }

private:
    static constexpr size_t kInline = 8;
    void add(const CfgDecoder::EntryKnowledge& e) {
        if (size_ < kInline) inline_[size_] = e;
        else spill_.push_back(e);
        ++size_;
    }
    CfgDecoder::EntryKnowledge inline_[kInline];
    std::vector<CfgDecoder::EntryKnowledge> spill_;
    size_t size_ = 0;
};
}  // namespace detail

template <class T>
requires std::derived_from<T, ICfg> && std::default_initializable<T>
void Decode_List(std::string_view data, std::vector<T>& out) {
    CfgDecoder d(data);
    detail::ListEntries entries(d);
    std::vector<T> result;
    result.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string_view element = entries.recall(d, i);
        static_cast<ICfg&>(result.emplace_back()).Decode(element);
    }
    out = std::move(result);
}

template <class E>
void Decode_List(std::string_view data, std::vector<E>& out, ICfgSerializeNestedReferences* referencesKeeper) {
    CfgKeeperScope scope(referencesKeeper);
    Decode_List(data, out);
}

template <class E>
void Decode_ListOfList(std::string_view data, std::vector<std::vector<E>>& out) {
    std::vector<std::vector<E>> result;
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        (void)tag;
        Decode_List(d.GetData(), result.emplace_back());
    }
    out = std::move(result);
}

namespace detail {
// The array being built: "len" fixes its size, otherwise elements are appended. The declared length is trusted only
// as far as the rest of the text could hold that many elements, and storage grows as elements are read, so a short
// text cannot make a large allocation.
template <class V>
class ArrayBuilder {
public:
    void length(CfgDecoder& d, std::string_view data) {
        int32_t n = ToInt(data);
        if (n < 0 || n > kCfgMaxArrayLength)
            d.FormatError("an array length of 0.." + std::to_string(kCfgMaxArrayLength) + ", not \"" +
                          std::string(data.substr(0, 40)) + "\"");
        size_t room = d.RemainingBytes() / kCfgMinEntryBytes;
        if (static_cast<size_t>(n) > room)
            d.FormatError("an array length the rest of the text can hold (at most " + std::to_string(room) +
                          " elements), not " + std::to_string(n));
        sized_ = true;
        declared_ = static_cast<size_t>(n);
        items_.clear();
        items_.reserve(declared_);
    }
    void element(V value) {
        if (sized_) {
            if (counter_ >= declared_)
                throw std::out_of_range("Cfg array: element " + std::to_string(counter_) + " is beyond the declared " +
                                        std::to_string(declared_) + " elements");
            if (items_.size() > counter_) items_[counter_] = std::move(value);
            else {
                items_.resize(counter_);  // elements read before "len" keep their positions
                items_.push_back(std::move(value));
            }
        } else {
            items_.push_back(std::move(value));
        }
        ++counter_;
    }
    std::vector<V> take() {
        if (sized_ && items_.size() < declared_) items_.resize(declared_);
        return std::move(items_);
    }

private:
    std::vector<V> items_;
    size_t declared_ = 0;
    size_t counter_ = 0;
    bool sized_ = false;
};
}  // namespace detail

template <class T>
requires std::derived_from<T, ICfg>
void Decode_Array(std::string_view data, std::vector<std::unique_ptr<T>>& out) {
    detail::ArrayBuilder<std::unique_ptr<T>> array;
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        if (tag == CfgEncoder::ArrayLengthTag) array.length(d, d.GetData());
        else if (tag == CfgEncoder::NullTag) array.element(nullptr);
        else array.element(detail::newDecoded<T>(d.GetData()));
    }
    out = array.take();
}

template <class M>
requires CfgStringDictionary<M> || CfgIntDictionary<M>
void Decode_Dictionary(std::string_view data, M& out) {
    M result;
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        bool inserted;
        if constexpr (CfgIntDictionary<M>) inserted = result.try_emplace(ToInt(tag), std::string(d.GetData())).second;
        else inserted = result.try_emplace(std::string(tag), std::string(d.GetData())).second;
        if (!inserted)
            d.FormatError("a key not seen before in the dictionary, not a second \"" + std::string(tag) + "\"");
    }
    out = std::move(result);
}

template <class E>
bool TryDecode_IntoList_Elements(std::string_view data, std::vector<E>* val) {
    if (!val) return false;
    CfgDecoder d(data);
    size_t i = 0;
    for (std::string_view tag : d) {
        (void)tag;
        if (i >= val->size()) break;
        TryDecodeInto(d.GetData(), detail::elementPointer((*val)[i]));
        ++i;
    }
    return true;
}

namespace detail {
// The element records of list metadata (defined in list_meta.cpp).
ListMetaData& EnsureMeta(std::unique_ptr<ListMetaData>& ld);
void DecodeMeta(ListMetaData& ld, std::string_view data);
// Marks the record of position `index` unrecognised with (tag, data); a placeholder leaves a record that is already
// marked alone.
void MarkUnrecognized(ListMetaData& ld, int index, std::string_view tag, std::string_view data);

template <class E>
constexpr bool kOwnedElement = requires(E e) {
    e.release();
};

// One element of a list with metadata, at position `index`.
template <class E>
E decodeListElement(std::string_view tag, std::string_view data, ListMetaData& ld, int index) {
    using T = CfgObjectType<E>;
    if constexpr (kOwnedElement<E>) {
        if constexpr (DeclaresDerivedList<T>) {
            const DerivedList<T>& types = T::derivedTypes();
            if (!types.empty()) {
                if (tag == CfgEncoder::NullTag) return nullptr;
                std::unique_ptr<T> obj = decodeElement(tag, data, types);
                if (!obj) MarkUnrecognized(ld, index, tag, data);
                return obj;
            }
        }
        return newDecoded<T>(data);
    } else {
        static_assert(std::default_initializable<E>, "lists with metadata hold owned objects or plain values");
        E v;
        static_cast<ICfg&>(v).Decode(data);
        return v;
    }
}

// One class-tagged element; null for "null" and for tags the registry does not know.
template <class T>
std::unique_ptr<T> decodeTagged(std::string_view tag, std::string_view data, const TaggedTypesCfg& tps) {
    if (tag == CfgEncoder::NullTag) return nullptr;
    std::unique_ptr<T> obj = tps.Create<T>(tag);
    if (obj) static_cast<ICfg&>(*obj).Decode(data);
    return obj;
}

// Feeds every element entry of a list with metadata to `element(tag, data, index)`; "_lstMeta" goes to `ld`.
template <class F>
void forEachListElement(std::string_view data, ListMetaData& ld, F&& element) {
    int index = 0;
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        if (tag == CfgEncoder::ListMetaTag) {
            DecodeMeta(ld, d.GetData());
        } else if (tag == CfgEncoder::ListTag) {
            CfgDecoder run(d.GetData());
            for (std::string_view t : run) element(t, run.GetData(), index++);
        } else {
            element(tag, d.GetData(), index++);
        }
    }
}
}  // namespace detail

template <class E>
void Decode_List(std::string_view data, std::vector<E>& out, std::unique_ptr<ListMetaData>& ld) {
    ListMetaData& meta = detail::EnsureMeta(ld);
    std::vector<E> result;
    detail::forEachListElement(data, meta, [&](std::string_view tag, std::string_view d, int index) {
        result.push_back(detail::decodeListElement<E>(tag, d, meta, index));
    });
    out = std::move(result);
}

template <class E>
void Decode_List(std::string_view data, std::vector<E>& out, std::unique_ptr<ListMetaData>& ld,
                 ICfgSerializeNestedReferences* referencesKeeper) {
    CfgKeeperScope scope(referencesKeeper);
    Decode_List(data, out, ld);
}

template <class E>
void Decode_List(std::string_view data, std::vector<E>& out, const TaggedTypesCfg& tps) {
    static_assert(detail::kOwnedElement<E>, "class-tagged lists hold owned objects (std::unique_ptr)");
    using T = CfgObjectType<E>;
    std::vector<E> result;
    CfgDecoder d(data);
    for (std::string_view tag : d) result.push_back(detail::decodeTagged<T>(tag, d.GetData(), tps));
    out = std::move(result);
}

template <class E>
void Decode_List_Abstract(std::string_view data, std::vector<E>& out, const TaggedTypesCfg& taggedTypes) {
    Decode_List(data, out, taggedTypes);
}

template <class E>
void Decode_List(std::string_view data, std::vector<E>& out, std::unique_ptr<ListMetaData>& ld,
                 const TaggedTypesCfg& tps) {
    static_assert(detail::kOwnedElement<E>, "class-tagged lists hold owned objects (std::unique_ptr)");
    using T = CfgObjectType<E>;
    ListMetaData& meta = detail::EnsureMeta(ld);
    std::vector<E> result;
    detail::forEachListElement(data, meta, [&](std::string_view tag, std::string_view d, int index) {
        std::unique_ptr<T> obj = detail::decodeTagged<T>(tag, d, tps);
        if (!obj && tag != CfgEncoder::NullTag) detail::MarkUnrecognized(meta, index, tag, d);
        result.push_back(std::move(obj));
    });
    out = std::move(result);
}

template <class E>
bool TryDecode_IntoList_Elements(std::string_view data, std::vector<E>* l, std::unique_ptr<ListMetaData>& ld) {
    if (!l) return false;
    ListMetaData& meta = detail::EnsureMeta(ld);
    detail::forEachListElement(data, meta, [&](std::string_view tag, std::string_view d, int index) {
        size_t i = static_cast<size_t>(index);
        bool taken = i < l->size() && TryDecodeInto(d, detail::elementPointer((*l)[i]));
        if (!taken) detail::MarkUnrecognized(meta, index, tag, d);
    });
    return true;
}

template <class T>
void DecodeInto(std::string_view data, std::unique_ptr<T>& val, const TaggedTypesCfg& typeList) {
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        if (std::unique_ptr<T> obj = typeList.Create<T>(tag)) {
            static_cast<ICfg&>(*obj).Decode(d.GetData());
            val = std::move(obj);
        }
        break;
    }
}

template <class T>
requires std::derived_from<T, ICfg> && std::default_initializable<T> T DecodeInto(std::string_view data) {
    T val;
    static_cast<ICfg&>(val).Decode(data);
    return val;
}

template <class T>
requires std::derived_from<T, ICfg> && std::default_initializable<T>
void DecodeInto(std::string_view data, std::unique_ptr<T>& val) {
    auto obj = std::make_unique<T>();
    static_cast<ICfg&>(*obj).Decode(data);
    val = std::move(obj);
}

template <class T>
requires std::derived_from<T, ICfg> && std::default_initializable<T>
    T DecodeInto(std::string_view data, ICfgSerializeNestedReferences* referencesKeeper) {
    CfgKeeperScope scope(referencesKeeper);
    return DecodeInto<T>(data);
}

template <class T>
requires std::derived_from<T, ICfg> && std::default_initializable<T>
void DecodeInto(std::string_view data, std::unique_ptr<T>& val, ICfgSerializeNestedReferences* referencesKeeper) {
    CfgKeeperScope scope(referencesKeeper);
    DecodeInto(data, val);
}

template <class T>
requires std::derived_from<T, ICfg>
bool DecodeInto(std::string_view data, T* val, ICfgSerializeNestedReferences* referencesKeeper) {
    if (!val) return false;
    CfgKeeperScope scope(referencesKeeper);
    static_cast<ICfg&>(*val).Decode(data);
    return true;
}

template <class T>
std::unique_ptr<T> DecodeInto_Type(std::string_view data, const CfgType<T>& childType) {
    std::unique_ptr<T> obj = childType.create();
    if (auto* cfg = dynamic_cast<ICfg*>(obj.get())) cfg->Decode(data);
    return obj;
}

template <class T>
std::unique_ptr<T> TryDecodeInto_Type(std::string_view data, const CfgType<T>& childType) {
    return DecodeInto_Type(data, childType);
}

template <class T>
std::unique_ptr<T> TryDecodeInto(const ICfg* ovj, const CfgType<T>& childType) {
    std::unique_ptr<T> obj = childType.create();
    if (ovj)
        if (auto* cfg = dynamic_cast<ICfg*>(obj.get())) {
            CfgEncoder text = ovj->Encode();
            std::string s = text.ToString();
            cfg->Decode(s);
        }
    return obj;
}

template <class T>
bool TryDecodeInto(std::string_view data, T* val) {
    if (!val) return false;
    ICfg* cfg = nullptr;
    if constexpr (std::is_base_of_v<ICfg, T>) {
        cfg = static_cast<ICfg*>(val);
    } else if constexpr (std::is_base_of_v<dw::Handled, T> && requires { val->components(); }) {
        for (const auto& c : val->components())
            if ((cfg = dynamic_cast<ICfg*>(c.get()))) break;
    } else if constexpr (std::is_polymorphic_v<T>) {
        cfg = dynamic_cast<ICfg*>(val);
    }
    if (!cfg) return false;
    cfg->Decode(data);
    return true;
}

template <class T>
requires std::default_initializable<T> T TryDecodeInto(std::string_view data) {
    T val{};
    TryDecodeInto(data, &val);
    return val;
}

template <class T>
bool TryDecodeInto(std::string_view data, T* val, ICfgSerializeNestedReferences* referencesKeeper) {
    CfgKeeperScope scope(referencesKeeper);
    return TryDecodeInto(data, val);
}

template <class T>
requires std::derived_from<T, ICfg> ICfg* DecodeTagsFor(std::string_view data, T* val) {
    if (val) CfgDecoder(data).DecodeTagsFor(*val);
    return val;
}

}  // namespace util::DecodeExtensions
