/*
 * Turns Cfg text into numbers, platform math types and lists. Apart from the linear colour,
 * composite values are read by running a CfgDecoder over the text and handing each known entry's
 * data to a smaller reader, so a rectangle goes through ToVector2 down to ToFloat. The transform
 * and rectangle readers write to a live object entry by entry, so an exception midway leaves the
 * earlier entries applied. The list and array readers instead replace their output only after the
 * last entry. Encodable objects are filled through their own Decode.
 */
#include "util/cfg/decode_extensions.hpp"

#include "platform/core/object.hpp"
#include "platform/system/log.hpp"
#include "platform/ui/layout_rect.hpp"
#include "util/cfg/number_text.hpp"

namespace util::DecodeExtensions {

bool ToBool(std::string_view data) { return data == CfgEncoder::IsTrueTag; }
int32_t ToInt(std::string_view data) { return number_text::parseInt(data).value_or(0); }
uint32_t ToUInt(std::string_view data) { return number_text::parseUInt(data).value_or(0); }
float ToFloat(std::string_view data) { return number_text::parseFloat(data).value_or(0.0f); }

namespace {
// One-letter component tags; -1 for anything else.
int component(std::string_view tag, const char* letters) {
    // The length test comes first so that a longer tag such as "xy" is not taken for its first
    // letter. With the letters "xyz", "z" gives 2, the case number used by the callers' switches.
    if (tag.size() != 1) return -1;
    for (int i = 0; letters[i]; ++i)
        if (tag[0] == letters[i]) return i;
    return -1;
}

void unknownComponent(std::string_view tag) { dw::log::warn("Unknown component: {}", tag); }
}  // namespace

dw::Vec2 ToVector2(std::string_view data) {
    dw::Vec2 v;
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        switch (component(tag, "xy")) {
            case 0: v.x = ToFloat(d.GetData()); break;
            case 1: v.y = ToFloat(d.GetData()); break;
            // Other tags are dropped silently here, as in ToVector3 and ToColor, while the
            // four-component vector, quaternion and matrix readers log a warning for them.
            default: break;
        }
    }
    return v;
}

dw::Vec3 ToVector3(std::string_view data) {
    dw::Vec3 v;
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        switch (component(tag, "xyz")) {
            case 0: v.x = ToFloat(d.GetData()); break;
            case 1: v.y = ToFloat(d.GetData()); break;
            case 2: v.z = ToFloat(d.GetData()); break;
            default: break;
        }
    }
    return v;
}

dw::Vec4 ToVector4(std::string_view data) {
    dw::Vec4 v;
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        switch (component(tag, "xyzw")) {
            case 0: v.x = ToFloat(d.GetData()); break;
            case 1: v.y = ToFloat(d.GetData()); break;
            case 2: v.z = ToFloat(d.GetData()); break;
            case 3: v.w = ToFloat(d.GetData()); break;
            default: unknownComponent(tag); break;
        }
    }
    return v;
}

dw::Quat ToQuaternion(std::string_view data) {
    dw::Quat q(0, 0, 0, 0);
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        switch (component(tag, "xyzw")) {
            case 0: q.x = ToFloat(d.GetData()); break;
            case 1: q.y = ToFloat(d.GetData()); break;
            case 2: q.z = ToFloat(d.GetData()); break;
            case 3: q.w = ToFloat(d.GetData()); break;
            default: unknownComponent(tag); break;
        }
    }
    return q;
}

dw::Color ToColor(std::string_view data) {
    // Starts from explicit zeros, so a text without "a" gives alpha 0, not an opaque colour.
    dw::Color c(0, 0, 0, 0);
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        switch (component(tag, "rgba")) {
            case 0: c.r = ToFloat(d.GetData()); break;
            case 1: c.g = ToFloat(d.GetData()); break;
            case 2: c.b = ToFloat(d.GetData()); break;
            case 3: c.a = ToFloat(d.GetData()); break;
            default: break;
        }
    }
    return c;
}

dw::Rect ToRect(std::string_view data) {
    dw::Rect r;
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        if (tag == "pos") {
            // Both coordinates are replaced together: a "pos" that carries only "x" sets r.y to 0.
            dw::Vec2 p = ToVector2(d.GetData());
            r.x = p.x;
            r.y = p.y;
        } else if (tag == "size") {
            dw::Vec2 s = ToVector2(d.GetData());
            r.width = s.x;
            r.height = s.y;
        }
    }
    return r;
}

dw::Mat4 ToMatrix4X4(std::string_view data) {
    // Cells not named in the text stay 0, including those on the diagonal.
    dw::Mat4 m = dw::Mat4::zero();
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        // The tag is two digits, passed to at() in that order: "12" sets at(1, 2). Checking both
        // against 0..3 keeps the indexes inside the matrix.
        if (tag.size() == 2 && tag[0] >= '0' && tag[0] <= '3' && tag[1] >= '0' && tag[1] <= '3')
            m.at(tag[0] - '0', tag[1] - '0') = ToFloat(d.GetData());
        else unknownComponent(tag);
    }
    return m;
}

dw::BoneWeight ToBoneWeight(std::string_view data) {
    dw::BoneWeight bw;
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        // The second character picks the slot and the first the kind: "i2" sets boneIndex2 and
        // "w2" sets weight2. Tags of another shape are skipped without a warning.
        if (tag.size() != 2 || tag[1] < '0' || tag[1] > '3') continue;
        int slot = tag[1] - '0';
        if (tag[0] == 'i') {
            int32_t v = ToInt(d.GetData());
            (slot == 0 ? bw.boneIndex0 : slot == 1 ? bw.boneIndex1 : slot == 2 ? bw.boneIndex2 : bw.boneIndex3) = v;
        } else if (tag[0] == 'w') {
            float v = ToFloat(d.GetData());
            (slot == 0 ? bw.weight0 : slot == 1 ? bw.weight1 : slot == 2 ? bw.weight2 : bw.weight3) = v;
        }
    }
    return bw;
}

LinearColor ToLinearColor(std::string_view data) {
    LinearColor c;
    // The entry format is left to LinearColor's own Decode, so its tags are not repeated here.
    c.Decode(data);
    return c;
}

void DecodeInto(std::string_view data, dw::Transform& transform) {
    // The flag affects only the entries after "loc": a "pos" that comes before it is still applied
    // as a world position.
    bool local = false;
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        if (tag == "loc") {
            local = ToBool(d.GetData());
        } else if (tag == "pos") {
            dw::Vec3 p = ToVector3(d.GetData());
            if (local) transform.setLocalPosition(p);
            else transform.setPosition(p);
        } else if (tag == "size") {
            // Scale is set as local whatever "loc" says.
            transform.setLocalScale(ToVector3(d.GetData()));
        } else if (tag == "rot") {
            dw::Quat q = ToQuaternion(d.GetData());
            if (local) transform.setLocalRotation(q);
            else transform.setRotation(q);
        }
    }
}

// The offsets are applied in text order (texts that carry only them still place the rectangle), but moving a
// corner uses the pivot and size the rectangle has at that moment, which are the old ones. So the pivot, size and
// anchored position read from the text are applied again at the end: they place the rectangle exactly.
void DecodeInto(std::string_view data, dw::LayoutRect& rect) {
    // Optionals tell an entry that is missing from one whose value is zero, so the final pass
    // touches only what the text named. If an entry repeats, its last value is kept.
    std::optional<dw::Vec2> pivot, sizeDelta, anchoredPosition;
    std::optional<dw::Vec3> anchoredPosition3D;
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        if (tag == "tfBase") {
            DecodeInto(d.GetData(), rect.transform());
        } else if (tag == "aPos") {
            anchoredPosition = ToVector2(d.GetData());
            rect.anchoredPosition = *anchoredPosition;
        } else if (tag == "aPos3D") {
            anchoredPosition3D = ToVector3(d.GetData());
            rect.setAnchoredPosition3D(*anchoredPosition3D);
        } else if (tag == "aMax") {
            rect.anchorMax = ToVector2(d.GetData());
        } else if (tag == "aMin") {
            rect.anchorMin = ToVector2(d.GetData());
        } else if (tag == "ofMax") {
            rect.setOffsetMax(ToVector2(d.GetData()));
        } else if (tag == "ofMin") {
            rect.setOffsetMin(ToVector2(d.GetData()));
        } else if (tag == "pvt") {
            pivot = ToVector2(d.GetData());
            rect.pivot = *pivot;
        } else if (tag == "deSize") {
            sizeDelta = ToVector2(d.GetData());
            rect.sizeDelta = *sizeDelta;
        }
    }
    if (pivot) rect.pivot = *pivot;
    if (sizeDelta) rect.sizeDelta = *sizeDelta;
    // When the text has both positions, "aPos" is assigned last and so decides anchoredPosition.
    if (anchoredPosition3D) rect.setAnchoredPosition3D(*anchoredPosition3D);
    if (anchoredPosition) rect.anchoredPosition = *anchoredPosition;
}

// --- lists ---

namespace {
template <class V, class Parse>
void decodeValues(std::string_view data, std::vector<V>& out, Parse parse) {
    CfgDecoder d(data);
    // This walks the whole text once before any value is parsed, which gives the count for
    // reserve. The loop below then recalls each entry, so a nested reader such as ToColor starts
    // with the decoder set to its own entry.
    detail::ListEntries entries(d);
    std::vector<V> result;
    result.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) result.push_back(parse(entries.recall(d, i)));
    out = std::move(result);
}
}  // namespace

void Decode_List(std::string_view data, std::vector<std::string>& out) {
    // The view is valid only during the call, so each element is copied into a string of its own.
    decodeValues(data, out, [](std::string_view s) { return std::string(s); });
}
void Decode_List(std::string_view data, std::vector<int32_t>& out) { decodeValues(data, out, ToInt); }
void Decode_List(std::string_view data, std::vector<float>& out) { decodeValues(data, out, ToFloat); }
void Decode_List(std::string_view data, std::vector<uint32_t>& out) { decodeValues(data, out, ToUInt); }
void Decode_List(std::string_view data, std::vector<dw::Color>& out) { decodeValues(data, out, ToColor); }

void Decode_Array(std::string_view data, std::vector<dw::Mat4>& out) {
    detail::ArrayBuilder<dw::Mat4> array;
    CfgDecoder d(data);
    for (std::string_view tag : d) {
        // The builder gets the decoder too, because it checks the declared length against the
        // bytes still unread and reports errors through it. Any tag other than the length is taken
        // as a matrix. With a length of 3 and two matrices, take() appends a default-constructed
        // third; a fourth matrix would throw.
        if (tag == CfgEncoder::ArrayLengthTag) array.length(d, d.GetData());
        else array.element(ToMatrix4X4(d.GetData()));
    }
    out = array.take();
}

namespace detail {
int derivedIndex(std::string_view tag, size_t count) {
    auto index = number_text::parseInt(tag);
    // With a count of 3, "2" gives 2, while "3", "-1" and "abc" give -1, which decodeElement turns
    // into an absent element. The result can therefore index the class list directly once it is
    // known not to be negative.
    if (!index || *index < 0 || static_cast<size_t>(*index) >= count) return -1;
    return *index;
}
}  // namespace detail

// --- objects ---

bool Decode_ifNotNull(ICfg* istd, std::string_view data) {
    // The result tells only whether there was an object to decode into, not whether its entries
    // were recognised.
    if (!istd) return false;
    istd->Decode(data);
    return true;
}

void Decode_Base(std::string_view data, const DecodeDelegate& dec, IKeepUnrecognizedCfg* unrecognizedKeeper,
                 std::string_view tag) {
    // The decoder is a temporary that ends with this statement, so the delegate and the keeper are
    // needed only for the duration of the call.
    CfgDecoder(data).DecodeTagsFor(dec, unrecognizedKeeper, tag);
}

}  // namespace util::DecodeExtensions
