// CfgEncoder: the builder of Cfg text, and EncodeExtensions, the standalone encoders of every value kind.
//
// The format: a document is a run of entries, each "tag|length|data|", where the length counts the UTF-16 code
// units of the data and the data of a composite value is itself a document. Nothing is escaped. Every Add form
// appends zero or more entries and returns the builder, so calls chain; the conditional forms (Add_IfNotZero, ...)
// write nothing for a value at its default, which keeps stored texts short.
//
// The writer refuses (CfgFormatError) what could not be read back: a tag containing "|", and nesting deeper than
// kCfgMaxDepth.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/handle.hpp"
#include "platform/math/math.hpp"
#include "util/cfg/cfg_error.hpp"
#include "util/cfg/cfg_interfaces.hpp"
#include "util/cfg/derived_list.hpp"

namespace dw {
class Transform;
class LayoutRect;
}  // namespace dw

namespace util {

namespace cfg_detail {
// What an element of a list of encodable objects can be: the object itself, or a pointer that may be null (an
// absent element).
template <class E>
struct ElementTraits {};
template <class T>
requires std::derived_from<T, ICfg>
struct ElementTraits<T> {
    using type = T;
    static const T* get(const T& v) { return &v; }
};
template <class T>
requires std::derived_from<T, ICfg>
struct ElementTraits<T*> {
    using type = std::remove_cv_t<T>;
    static const T* get(const T* p) { return p; }
};
template <class T>
requires std::derived_from<T, ICfg>
struct ElementTraits<std::unique_ptr<T>> {
    using type = std::remove_cv_t<T>;
    static const T* get(const std::unique_ptr<T>& p) { return p.get(); }
};
template <class T>
requires std::derived_from<T, ICfg>
struct ElementTraits<std::shared_ptr<T>> {
    using type = std::remove_cv_t<T>;
    static const T* get(const std::shared_ptr<T>& p) { return p.get(); }
};
}  // namespace cfg_detail

template <class E>
concept CfgObjectElement = requires {
    typename cfg_detail::ElementTraits<std::remove_cv_t<E>>::type;
};
template <class E>
using CfgObjectType = typename cfg_detail::ElementTraits<std::remove_cv_t<E>>::type;

template <class M>
concept CfgStringDictionary = requires {
    typename M::key_type;
    typename M::mapped_type;
}
&&std::same_as<typename M::key_type, std::string>&& std::same_as<typename M::mapped_type, std::string>;
template <class M>
concept CfgIntDictionary = requires {
    typename M::key_type;
    typename M::mapped_type;
}
&&std::same_as<typename M::key_type, int>&& std::same_as<typename M::mapped_type, std::string>;
template <class C>
concept CfgCollection = requires(const C& c) {
    c.empty();
}
&&!std::convertible_to<const C&, std::string_view>;

class CfgEncoder;
class ElementData;
namespace EncodeExtensions {
template <class M>
requires CfgStringDictionary<M> || CfgIntDictionary<M> CfgEncoder Encode(const M& dictionary);
template <CfgObjectElement E, size_t N>
CfgEncoder Encode(std::span<E, N> array);
CfgEncoder Encode(std::span<const dw::Mat4> array);
}  // namespace EncodeExtensions

class CfgEncoder {
public:
    static constexpr char Splitter = '|';
    static constexpr std::string_view ListElementTag = "e";
    static constexpr std::string_view NullTag = "null";
    static constexpr std::string_view UnrecognizedTag = "_urec";
    static constexpr std::string_view ListTag = "_lst";
    static constexpr std::string_view ListMetaTag = "_lstMeta";
    static constexpr std::string_view IsTrueTag = "y";
    static constexpr std::string_view IsFalseTag = "n";
    static constexpr std::string_view ArrayLengthTag = "len";

    // The ambient references keeper (may be null): set around the calls that name a keeper (CfgKeeperScope),
    // read by the reference writers and readers. Process-wide, main thread only.
    static ICfgSerializeNestedReferences* keeper;

    CfgEncoder();
    ~CfgEncoder();
    CfgEncoder(CfgEncoder&& o) noexcept;
    CfgEncoder& operator=(CfgEncoder&& o) noexcept;
    CfgEncoder(const CfgEncoder&) = delete;
    CfgEncoder& operator=(const CfgEncoder&) = delete;

    // --- core ---
    // The only writer of the text; a null data string is written as empty data.
    CfgEncoder& Add_String(std::string_view tag, std::string_view data);
    CfgEncoder& Add_String(std::string_view tag, const char* data);
    CfgEncoder& Add_String(std::string_view tag, const std::string& data) {
        return Add_String(tag, std::string_view(data));
    }
    // The nested document of `nested` as one entry.
    CfgEncoder& Add(std::string_view tag, CfgEncoder nested);
    CfgEncoder& Add(std::string_view tag, std::optional<CfgEncoder> nested);
    // An EncodeDelegate or any function returning a builder (or an optional one): its document, if it gives one.
    template <class F>
    requires std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, std::optional<CfgEncoder>> CfgEncoder&
    Add(std::string_view tag, F&& nested);
    // The text so far; releases the kept-entries list this builder locked. May be called again; on a builder that
    // is going away (an rvalue) the text is moved out instead of copied.
    std::string ToString() &;
    std::string ToString() &&;
    // Locks `tags` until the text is taken or the builder is dropped.
    CfgEncoder& Lock(UnrecognizedTagsList& tags);
    std::string_view View() const { return {_text, _size}; }
    // Length of the text in UTF-16 code units.
    size_t Units() const { return _units; }
    // Nesting depth of the text: 1 for a document of plain entries.
    int Depth() const { return _depth; }

    // --- scalars ---
    CfgEncoder& Add(std::string_view tag, int32_t value);
    CfgEncoder& Add(std::string_view tag, uint32_t value);
    // The float's number text, unrounded.
    CfgEncoder& Add(std::string_view tag, float value);
    // Rounded to `precision` decimals (double precision, half to even); precision 0..15, else std::out_of_range.
    CfgEncoder& Add(std::string_view tag, float value, int precision);
    CfgEncoder& Add(std::string_view tag, std::string_view data) { return Add_String(tag, data); }
    CfgEncoder& Add(std::string_view tag, const char* data) { return Add_String(tag, data); }
    CfgEncoder& Add(std::string_view tag, const std::string& data) { return Add_String(tag, data); }
    // Booleans are written with Add_Bool; an Add(tag, bool) would be too easy to reach by accident.
    CfgEncoder& Add(std::string_view tag, bool value) = delete;
    CfgEncoder& Add_Bool(std::string_view tag, bool value);
    // The object's asset identifier: none is known at run time, so nothing is written.
    CfgEncoder& Add_GUID(std::string_view tag, const dw::Handled* obj);

    // --- conditional forms: nothing is written when the condition fails ---
    CfgEncoder& Add_IfNotNegative(std::string_view tag, int32_t value);
    CfgEncoder& Add_IfNotNegative(std::string_view tag, bool value) = delete;
    CfgEncoder& Add_IfNotNegative(std::string_view tag, float value) = delete;
    CfgEncoder& Add_IfNotNegative(std::string_view tag, double value) = delete;
    CfgEncoder& Add_IfNotZero(std::string_view tag, int32_t value);
    CfgEncoder& Add_IfNotZero(std::string_view tag, bool value) = delete;
    // A float needs a threshold: Add_IfNotEpsilon, or Add_IfNotZero(tag, value, precision).
    CfgEncoder& Add_IfNotZero(std::string_view tag, float value) = delete;
    CfgEncoder& Add_IfNotZero(std::string_view tag, double value) = delete;
    CfgEncoder& Add_IfTrue(std::string_view tag, bool value);
    CfgEncoder& Add_IfFalse(std::string_view tag, bool value);
    CfgEncoder& Add_IfNotEmpty(std::string_view tag, std::string_view value);
    CfgEncoder& Add_IfNotEmpty(std::string_view tag, const char* value);
    CfgEncoder& Add_IfNotEmpty(std::string_view tag, const std::string& value) {
        return Add_IfNotEmpty(tag, std::string_view(value));
    }
    // |value| above 1.4012985e-43 (tested on the unrounded value); writes the value rounded to 6 decimals.
    CfgEncoder& Add_IfNotEpsilon(std::string_view tag, float value);
    // |value| above `precision`; writes the value unrounded.
    CfgEncoder& Add_IfNotZero(std::string_view tag, float value, float precision);
    // Some component differs from 1 (exactly).
    CfgEncoder& Add_IfNotOne(std::string_view tag, dw::Vec2 value);
    CfgEncoder& Add_IfNotOne(std::string_view tag, dw::Vec3 value);
    CfgEncoder& Add_IfNotOne(std::string_view tag, dw::Vec4 value);
    // The length exceeds the smallest positive float.
    CfgEncoder& Add_IfNotZero(std::string_view tag, dw::Vec2 value);
    CfgEncoder& Add_IfNotZero(std::string_view tag, dw::Vec3 value);
    CfgEncoder& Add_IfNotZero(std::string_view tag, dw::Vec4 value);
    // Not opaque black: r^2 + g^2 + b^2 + (a - 1)^2 >= 9.99999944e-11.
    CfgEncoder& Add_IfNotBlack(std::string_view tag, dw::Color value);
    // Present and not default; then as Add(tag, ICfg).
    CfgEncoder& Add_IfNotDefault(std::string_view tag, const ICanBeDefaultCfg* obj);
    CfgEncoder& Add_IfNotDefault(std::string_view tag, const ICfg* obj);
    CfgEncoder& Add_IfNotDefault(std::string_view tag, const ICfg& obj) { return Add_IfNotDefault(tag, &obj); }
    // A list, array or dictionary with at least one element; then as the unconditional form.
    template <CfgCollection C>
    CfgEncoder& Add_IfNotEmpty(std::string_view tag, const C& collection) {
        if (!collection.empty()) Add(tag, collection);
        return *this;
    }
    // A list of lists: one "e" per inner list that is not empty.
    template <class E>
    CfgEncoder& Add_IfNotEmpty(std::string_view tag, const std::vector<std::vector<E>>& lists);

    // --- platform value kinds (nested documents; see EncodeExtensions) ---
    // Each component rounded to 6 decimals, then written if not near zero.
    CfgEncoder& Add(std::string_view tag, dw::Vec2 value);
    CfgEncoder& Add(std::string_view tag, dw::Vec3 value);
    CfgEncoder& Add(std::string_view tag, dw::Vec4 value);
    CfgEncoder& Add(std::string_view tag, dw::Quat value);
    // Each component rounded to `precision` decimals (0..15), then written if not near zero.
    CfgEncoder& Add(std::string_view tag, dw::Vec3 value, int precision);
    CfgEncoder& Add(std::string_view tag, dw::Vec2 value, int precision);
    // Components rounded to 3 decimals.
    CfgEncoder& Add(std::string_view tag, dw::Color value);
    CfgEncoder& Add(std::string_view tag, const dw::Rect& value);
    CfgEncoder& Add(std::string_view tag, const dw::Mat4& value);
    CfgEncoder& Add(std::string_view tag, const dw::BoneWeight& value);
    // Local position and rotation ("loc" true).
    CfgEncoder& Add(std::string_view tag, const dw::Transform& value);
    // `local` false writes the world position and rotation.
    CfgEncoder& Add(std::string_view tag, const dw::Transform& value, bool local);
    CfgEncoder& Add(std::string_view tag, const dw::LayoutRect& value, bool local);

    // --- nested objects ---
    // The object's own document, guarded against loops (see the .cpp); nothing for null.
    CfgEncoder& Add(std::string_view tag, const ICfg* other);
    CfgEncoder& Add(std::string_view tag, const ICfg& other) { return Add(tag, &other); }
    CfgEncoder& Add(std::string_view tag, const ICfg* other, ICfgSerializeNestedReferences* referencesKeeper);
    // Writes `obj` when it is encodable (for a scene object: when it carries an encodable component); else nothing.
    template <class T>
    CfgEncoder& TryAdd(std::string_view tag, const T* obj);
    template <class T>
    CfgEncoder& TryAdd(std::string_view tag, const T* obj, ICfgSerializeNestedReferences* referencesKeeper);
    // One entry holding a one-entry document: (ClassTag, the object's own document). Nothing for null.
    CfgEncoder& Add_Abstract(std::string_view tag, const IGotClassTag* typeTag);

    // --- platform-object references (through the ambient keeper unless one is given) ---
    CfgEncoder& Add_Reference(std::string_view tag, dw::Handled* obj);
    CfgEncoder& Add_Reference(std::string_view tag, dw::Handled* obj, ICfgSerializeNestedReferences* referencesKeeper);
    template <class T>
    CfgEncoder& Add_Reference(std::string_view tag, const dw::Ref<T>& ref) {
        return Add_Reference(tag, static_cast<dw::Handled*>(ref.get()));
    }
    template <class T>
    CfgEncoder& Add_Reference(std::string_view tag, const dw::Ref<T>& ref,
                              ICfgSerializeNestedReferences* referencesKeeper) {
        return Add_Reference(tag, static_cast<dw::Handled*>(ref.get()), referencesKeeper);
    }
    template <class T>
    CfgEncoder& Add_References(std::string_view tag, const std::vector<dw::Ref<T>>& lst) {
        return Add_References(tag, lst, keeper);
    }
    template <class T>
    CfgEncoder& Add_References(std::string_view tag, const std::vector<dw::Ref<T>>& lst,
                               ICfgSerializeNestedReferences* referencesKeeper);

    // --- collections ---
    CfgEncoder& Add(std::string_view tag, const std::vector<int32_t>& lst);
    CfgEncoder& Add(std::string_view tag, const std::vector<uint32_t>& lst);
    CfgEncoder& Add(std::string_view tag, const std::vector<float>& lst);
    CfgEncoder& Add(std::string_view tag, const std::vector<std::string>& lst);
    CfgEncoder& Add(std::string_view tag, const std::vector<dw::Color>& lst);
    CfgEncoder& Add(std::string_view tag, const std::vector<dw::Mat4>& lst);
    // An array of matrices: "len", then the elements.
    CfgEncoder& Add(std::string_view tag, std::span<const dw::Mat4> array);
    // A list of encodable objects: "e" per element ("null" for an absent one), or, when the element class declares
    // a derived-class list, each element under its class's position ("_urec" for a class not in the list).
    template <CfgObjectElement E>
    CfgEncoder& Add(std::string_view tag, const std::vector<E>& lst);
    template <CfgObjectElement E>
    CfgEncoder& Add(std::string_view tag, const std::vector<E>& other, ICfgSerializeNestedReferences* referencesKeeper);
    // An array of encodable objects: "len", then the elements as in a list (an empty array gives empty data).
    template <CfgObjectElement E, size_t N>
    CfgEncoder& Add(std::string_view tag, std::span<E, N> array) {
        return Add(tag, EncodeExtensions::Encode(array));
    }
    // One element of a list with a derived-class list.
    template <class T>
    requires std::derived_from<T, ICfg> CfgEncoder& Add(const T* v, const DerivedList<std::remove_cv_t<T>>& types);
    // Dictionaries: one entry per pair, tag = key (decimal for integer keys), in the map's order.
    template <class M>
    requires CfgStringDictionary<M> || CfgIntDictionary<M> CfgEncoder& Add(std::string_view tag, const M& dictionary) {
        return Add(tag, EncodeExtensions::Encode(dictionary));
    }

    // --- lists with list metadata (list_meta.hpp) or class tags (tagged_types.hpp) ---
    // A list with its metadata: "_lstMeta" (the encoding of `ld`, left out for null) then "_lst" (the element run,
    // written even when empty). With a derived-class list each element goes through Add(val, types, ld, index),
    // which keeps the text of an element whose class is not in the list in its record; otherwise each element is
    // written as a nested object under "e" ("null" for an absent one).
    template <CfgObjectElement E>
    CfgEncoder& Add(std::string_view tag, const std::vector<E>& lst, ListMetaData* ld);
    // Class-tagged elements: each under its ClassTag ("null" for an absent one). An empty list writes nothing.
    template <CfgObjectElement E>
    CfgEncoder& Add_Abstract(std::string_view tag, const std::vector<E>& lst);
    // The same with list metadata, as the "_lstMeta" / "_lst" pair (written also for an empty list).
    template <CfgObjectElement E>
    CfgEncoder& Add_Abstract(std::string_view tag, const std::vector<E>& val, ListMetaData* ld);
    // Add_Abstract(tag, val); the registry is not consulted for writing.
    template <CfgObjectElement E>
    CfgEncoder& Add(std::string_view tag, const std::vector<E>& val, const TaggedTypesCfg& tts);
    // Add_Abstract(tag, val, ld).
    template <CfgObjectElement E>
    CfgEncoder& Add(std::string_view tag, const std::vector<E>& val, ListMetaData* ld, const TaggedTypesCfg& tts);
    // One element at position `index` of a derived-class list with metadata: an absent element is written from its
    // record (its kept text when the record is marked unrecognised, else "null"); an element of a class outside
    // the list marks its record (made if missing) unrecognised with the element's text and leaves the placeholder
    // ("_urec", " "); any other element clears its record's mark and is written under its class's position.
    template <class T>
    CfgEncoder& Add(const T* val, const DerivedList<std::remove_cv_t<T>>& types, ListMetaData* ld, int index);
    // One class-tagged element at position `index` with metadata: an absent one as above; a present one clears its
    // record's mark and is written as a nested object under its ClassTag.
    template <class T>
    CfgEncoder& Add_Abstract(const T* val, ListMetaData* ld, int index);

private:
    friend class UnrecognizedTagsList;  // a list being destroyed or moved repoints the builder holding its lock
    // Appends "tag|units|data|"; `dataDepth` is the nesting depth of `data` (0 for plain data).
    void appendEntry(std::string_view tag, std::string_view data, size_t dataUnits, int dataDepth);
    void appendAscii(std::string_view tag, std::string_view asciiData) {
        appendEntry(tag, asciiData, asciiData.size(), 0);
    }
    void releaseLock();
    // Room for `bytes` more at the end of the text; returns where they go.
    char* tail(size_t bytes) {
        return static_cast<size_t>(_end - _text) - _size >= bytes ? _text + _size : grow(bytes);
    }
    char* grow(size_t bytes);
    // The tag's UTF-16 length; throws for what could not be read back (a "|" in the tag, too deep a nesting).
    static size_t checkEntry(std::string_view tag, int dataDepth);
    void takeText(CfgEncoder& o) noexcept;

    // The text: plain bytes (malloc'd, reused through a pool), so an entry costs one capacity check and a few
    // stores instead of six appends. It starts a little way into its buffer, so that a builder whose first entry
    // is a nested document can write the entry's tag and length in front of that document instead of copying it.
    static constexpr size_t kHeadroom = 24;
    char* _alloc = nullptr;  // the buffer
    char* _end = nullptr;    // and its end
    char* _text = nullptr;   // the text, within it
    size_t _size = 0;
    UnrecognizedTagsList* _toUnlock = nullptr;
    size_t _units = 0;
    int _depth = 1;
};

// Sets the ambient references keeper for its lifetime and restores the previous one afterwards.
class CfgKeeperScope {
public:
    explicit CfgKeeperScope(ICfgSerializeNestedReferences* k) : previous_(CfgEncoder::keeper) {
        CfgEncoder::keeper = k;
    }
    ~CfgKeeperScope() { CfgEncoder::keeper = previous_; }
    CfgKeeperScope(const CfgKeeperScope&) = delete;
    CfgKeeperScope& operator=(const CfgKeeperScope&) = delete;

private:
    ICfgSerializeNestedReferences* previous_;
};

namespace EncodeExtensions {
// Appends `value` and then "|".
void AppendSplit(std::string& buffer, std::string_view value);

CfgEncoder Encode(const dw::Transform& transform, bool local);
// `local` is not used: a rectangle has no space of its own.
CfgEncoder Encode(const dw::Rect& rect, bool local);
CfgEncoder Encode(const dw::LayoutRect& rect, bool local);
CfgEncoder Encode(dw::Vec3 v, int precision);
CfgEncoder Encode(dw::Vec2 v, int precision);
CfgEncoder Encode(dw::Quat q);
CfgEncoder Encode(const dw::BoneWeight& bw);
CfgEncoder Encode(const dw::Mat4& m);
CfgEncoder Encode(dw::Vec4 v);
CfgEncoder Encode(dw::Vec3 v);
CfgEncoder Encode(dw::Vec2 v);
CfgEncoder Encode(dw::Color c);
// Runs cfg.Encode() with `keeper` as the ambient keeper, restoring the previous one afterwards.
CfgEncoder Encode(const ICfg& cfg, ICfgSerializeNestedReferences* keeper);
}  // namespace EncodeExtensions

// --- template definitions ---

namespace cfg_detail {
// obj.Encode() one level further down. The writer refuses a tree built in code deeper than a text may nest before
// descending into it, so the recursion cannot exhaust the stack; every nested object goes through here.
CfgEncoder EncodeNested(const ICfg& obj);
// The element records of list metadata (defined in list_meta.cpp), for the list forms below.
// The record of position `index`, or null (nothing is made).
ElementData* ExistingRecord(ListMetaData* ld, int index);
// An absent element: its kept text under its kept tag when its record is marked unrecognised, else ("null", "").
void AddAbsentElement(CfgEncoder& out, const ElementData* record);
// Clears the record's unrecognised mark; nothing for null.
void SetRecognized(ElementData* record);
// An element whose class is not in the derived-class list: its text goes to its record, the placeholder
// ("_urec", " ") to the run.
void KeepUnlisted(CfgEncoder& out, ListMetaData& ld, int index, CfgEncoder text);
// ("_lstMeta", ld's encoding) unless ld is null, then ("_lst", run).
CfgEncoder ListWithMeta(const ListMetaData* ld, CfgEncoder run);

// Appends the element entries of a list of encodable objects.

template <class It>
void encodeObjects(CfgEncoder& out, It first, It last) {
    using E = std::remove_cv_t<std::iter_value_t<It>>;
    using T = CfgObjectType<E>;
    if constexpr (DeclaresDerivedList<T>) {
        const DerivedList<T>& types = T::derivedTypes();
        if (!types.empty()) {
            for (auto it = first; it != last; ++it) out.Add(ElementTraits<E>::get(*it), types);
            return;
        }
    }
    for (auto it = first; it != last; ++it) {
        const auto* p = ElementTraits<E>::get(*it);
        if (!p) out.Add_String(CfgEncoder::NullTag, std::string_view());
        else out.Add(CfgEncoder::ListElementTag, EncodeNested(*p));
    }
}
}  // namespace cfg_detail

template <class F>
requires std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, std::optional<CfgEncoder>> CfgEncoder&
CfgEncoder::Add(std::string_view tag, F&& nested) {
    using R = std::invoke_result_t<F&>;
    if constexpr (requires { static_cast<bool>(nested); }) {
        if (!static_cast<bool>(nested)) return *this;  // an empty EncodeDelegate
    }
    if constexpr (std::is_same_v<std::remove_cvref_t<R>, CfgEncoder>) {
        return Add(tag, CfgEncoder(nested()));
    } else {
        std::optional<CfgEncoder> result = nested();
        if (result) Add(tag, std::move(*result));
        return *this;
    }
}

template <class E>
CfgEncoder& CfgEncoder::Add_IfNotEmpty(std::string_view tag, const std::vector<std::vector<E>>& lists) {
    if (lists.empty()) return *this;
    CfgEncoder inner;
    for (const auto& l : lists) inner.Add_IfNotEmpty(ListElementTag, l);
    return Add(tag, std::move(inner));
}

template <class T>
CfgEncoder& CfgEncoder::TryAdd(std::string_view tag, const T* obj) {
    if (!obj) return *this;
    if constexpr (std::is_base_of_v<ICfg, T>) {
        return Add(tag, static_cast<const ICfg*>(obj));
    } else if constexpr (std::is_base_of_v<dw::Handled, T> && requires { obj->components(); }) {
        for (const auto& c : obj->components())
            if (auto* cfg = dynamic_cast<const ICfg*>(c.get())) return Add(tag, cfg);
        return *this;
    } else if constexpr (std::is_polymorphic_v<T>) {
        return Add(tag, dynamic_cast<const ICfg*>(obj));
    } else {
        return *this;
    }
}

template <class T>
CfgEncoder& CfgEncoder::TryAdd(std::string_view tag, const T* obj, ICfgSerializeNestedReferences* referencesKeeper) {
    CfgKeeperScope scope(referencesKeeper);
    return TryAdd(tag, obj);
}

template <class T>
CfgEncoder& CfgEncoder::Add_References(std::string_view tag, const std::vector<dw::Ref<T>>& lst,
                                       ICfgSerializeNestedReferences* referencesKeeper) {
    if (!referencesKeeper) return *this;
    std::vector<int32_t> indexes;
    indexes.reserve(lst.size());
    for (const auto& r : lst)
        indexes.push_back(referencesKeeper->GetReferenceIndex(static_cast<dw::Handled*>(r.get())));
    return Add(tag, indexes);
}

template <CfgObjectElement E>
CfgEncoder& CfgEncoder::Add(std::string_view tag, const std::vector<E>& lst) {
    CfgEncoder items;
    cfg_detail::encodeObjects(items, lst.begin(), lst.end());
    return Add(tag, std::move(items));
}

template <CfgObjectElement E>
CfgEncoder& CfgEncoder::Add(std::string_view tag, const std::vector<E>& other,
                            ICfgSerializeNestedReferences* referencesKeeper) {
    CfgKeeperScope scope(referencesKeeper);
    return Add(tag, other);
}

template <class T>
requires std::derived_from<T, ICfg> CfgEncoder& CfgEncoder::Add(const T* v,
                                                                const DerivedList<std::remove_cv_t<T>>& types) {
    if (!v) return Add_String(NullTag, std::string_view());
    int index = types.IndexOf(*v);
    CfgEncoder data = cfg_detail::EncodeNested(*v);
    if (index < 0) return Add(UnrecognizedTag, std::move(data));
    char buf[16];
    auto n = std::to_chars(buf, buf + sizeof buf, index).ptr - buf;
    return Add(std::string_view(buf, static_cast<size_t>(n)), std::move(data));
}

template <CfgObjectElement E>
CfgEncoder& CfgEncoder::Add(std::string_view tag, const std::vector<E>& lst, ListMetaData* ld) {
    using T = CfgObjectType<E>;
    CfgEncoder run;
    bool written = false;
    if constexpr (DeclaresDerivedList<T>) {
        const DerivedList<T>& types = T::derivedTypes();
        if (!types.empty()) {
            for (size_t i = 0; i < lst.size(); ++i)
                run.Add(cfg_detail::ElementTraits<E>::get(lst[i]), types, ld, static_cast<int>(i));
            written = true;
        }
    }
    if (!written)
        for (const E& e : lst) {
            const T* p = cfg_detail::ElementTraits<E>::get(e);
            if (p) run.Add(ListElementTag, static_cast<const ICfg*>(p));
            else run.Add_String(NullTag, std::string_view());
        }
    return Add(tag, cfg_detail::ListWithMeta(ld, std::move(run)));
}

template <CfgObjectElement E>
CfgEncoder& CfgEncoder::Add_Abstract(std::string_view tag, const std::vector<E>& lst) {
    if (lst.empty()) return *this;
    CfgEncoder run;
    for (const E& e : lst) {
        const auto* p = cfg_detail::ElementTraits<E>::get(e);
        if (p) run.Add(p->ClassTag(), static_cast<const ICfg*>(p));
        else run.Add_String(NullTag, std::string_view());
    }
    return Add(tag, std::move(run));
}

template <CfgObjectElement E>
CfgEncoder& CfgEncoder::Add_Abstract(std::string_view tag, const std::vector<E>& val, ListMetaData* ld) {
    CfgEncoder run;
    for (size_t i = 0; i < val.size(); ++i)
        run.Add_Abstract(cfg_detail::ElementTraits<E>::get(val[i]), ld, static_cast<int>(i));
    return Add(tag, cfg_detail::ListWithMeta(ld, std::move(run)));
}

template <CfgObjectElement E>
CfgEncoder& CfgEncoder::Add(std::string_view tag, const std::vector<E>& val, const TaggedTypesCfg&) {
    return Add_Abstract(tag, val);
}

template <CfgObjectElement E>
CfgEncoder& CfgEncoder::Add(std::string_view tag, const std::vector<E>& val, ListMetaData* ld, const TaggedTypesCfg&) {
    return Add_Abstract(tag, val, ld);
}

template <class T>
CfgEncoder& CfgEncoder::Add(const T* val, const DerivedList<std::remove_cv_t<T>>& types, ListMetaData* ld, int index) {
    ElementData* record = cfg_detail::ExistingRecord(ld, index);
    if (!val) {
        cfg_detail::AddAbsentElement(*this, record);
        return *this;
    }
    if (types.IndexOf(*val) < 0 && ld) {
        cfg_detail::KeepUnlisted(*this, *ld, index, cfg_detail::EncodeNested(*val));
        return *this;
    }
    cfg_detail::SetRecognized(record);
    return Add(val, types);
}

template <class T>
CfgEncoder& CfgEncoder::Add_Abstract(const T* val, ListMetaData* ld, int index) {
    ElementData* record = cfg_detail::ExistingRecord(ld, index);
    if (!val) {
        cfg_detail::AddAbsentElement(*this, record);
        return *this;
    }
    cfg_detail::SetRecognized(record);
    return Add(val->ClassTag(), static_cast<const ICfg*>(val));
}

namespace EncodeExtensions {
template <class M>
requires CfgStringDictionary<M> || CfgIntDictionary<M> CfgEncoder Encode(const M& dictionary) {
    CfgEncoder out;
    for (const auto& [key, value] : dictionary) {
        if constexpr (CfgIntDictionary<M>) {
            char buf[16];
            auto n = std::to_chars(buf, buf + sizeof buf, key).ptr - buf;
            out.Add_String(std::string_view(buf, static_cast<size_t>(n)), value);
        } else {
            out.Add_String(key, value);
        }
    }
    return out;
}

template <CfgObjectElement E, size_t N>
CfgEncoder Encode(std::span<E, N> array) {
    CfgEncoder out;
    if (array.empty()) return out;
    out.Add(CfgEncoder::ArrayLengthTag, static_cast<int32_t>(array.size()));
    cfg_detail::encodeObjects(out, array.begin(), array.end());
    return out;
}
}  // namespace EncodeExtensions

}  // namespace util
