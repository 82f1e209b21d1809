/*
 * Builds Cfg text by appending entries of the form tag|length|data| to one growable buffer, where
 * the length counts UTF-16 units and not bytes. A composite value is first written by a builder of
 * its own, which is then moved into the outer one, so its unit count and depth are carried along
 * and not recomputed. Scalars, vectors, lists and objects all end in the same few append routines,
 * which check the tag and the nesting limit before writing. The buffer pool, the ambient reference
 * keeper and the nesting counter are shared by all builders without locking, so encoding has to
 * stay on one thread.
 */
#include "util/cfg/cfg_encoder.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/core/object.hpp"
#include "platform/system/log.hpp"
#include "platform/ui/layout_rect.hpp"
#include "util/cfg/number_text.hpp"
#include "util/cfg/unrecognized_tags.hpp"
#include "util/cfg/utf16.hpp"

namespace util {

using number_text::kNearZero;

// The ambient keeper, used by the Add_Reference form that takes none; while it is null, that form
// writes nothing.
ICfgSerializeNestedReferences* CfgEncoder::keeper = nullptr;

namespace {

// The view points into `buf`, so it lives only as long as the caller's array. 24 characters hold
// any 64-bit value with its sign, which is why the result's error code is not looked at.
template <class I>
std::string_view intText(I value, char (&buf)[24]) {
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return {buf, static_cast<size_t>(res.ptr - buf)};
}

inline size_t decimalDigits(size_t n) {
    size_t digits = 1;
    // Zero still counts as one digit, matching the "0" that has to be written; 9 gives 1 and 10
    // gives 2.
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

// `value` in `digits` decimal digits at `to` (a length: short, so a loop beats a call).
inline void putDecimal(char* to, size_t value, size_t digits) {
    // Fills from the last digit back and writes exactly `digits` characters, so the count must
    // match the value: too large pads with leading zeros, too small drops the top digits.
    for (size_t i = digits; i-- > 0; value /= 10) to[i] = static_cast<char>('0' + value % 10);
}

// Text buffers of finished builders, reused by new ones: every nested value is written by a short-lived builder,
// and reusing their buffers saves most allocations. Never destroyed, so builders in static objects stay safe.
struct PooledBuffer {
    // Start of the allocation itself, headroom included, because this is the pointer that realloc
    // and free need.
    char* text;
    size_t capacity;
};
std::vector<PooledBuffer>& bufferPool() {
    static auto* pool = new std::vector<PooledBuffer>();
    return *pool;
}
// Together the two limits keep at most 32 * 64 KiB = 2 MiB idle in the pool; a larger buffer is
// freed with its builder.
constexpr size_t kPooledBuffers = 32;
constexpr size_t kPooledCapacity = 64 * 1024;

// Copies a short piece without a call (tags and length tokens are a few bytes); longer ones go to memcpy.
inline char* put(char* to, std::string_view s) {
    size_t n = s.size();
    const char* from = s.data();
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        // Two loads that may overlap cover every length from 8 to 16 without touching a byte
        // beyond it: for n = 11 they take bytes 0-7 and 3-10. The same scheme with 4-byte halves
        // serves 4 to 7.
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0) {
        // First, middle and last byte cover lengths 1 to 3; for n = 2 the last byte is simply
        // written twice.
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
    return to + n;
}

// UTF-16 length of a tag, and whether it holds "|" (short ASCII tags are the rule).
inline size_t tagUnits(std::string_view tag, bool& splitter) {
    // Both flags are gathered over the whole tag without an early exit. For pure ASCII the byte
    // count is the unit count; only other tags pay for the real count.
    bool ascii = true;
    splitter = false;
    for (char c : tag) {
        splitter |= c == CfgEncoder::Splitter;
        ascii &= static_cast<unsigned char>(c) < 0x80;
    }
    return ascii ? tag.size() : utf16::length(tag);
}

[[noreturn]] void throwTooDeep() {
    throw CfgFormatError("nesting of at most " + std::to_string(kCfgMaxDepth) +
                         " documents (this text could not be read back)");
}

// Nested Encode calls running now (main thread only, like the ambient keeper).
int gNestedEncodes = 0;

}  // namespace

CfgEncoder cfg_detail::EncodeNested(const ICfg& obj) {
    // Each nested object adds at least one level to the text, so past the limit the text could not be read back.
    if (gNestedEncodes >= kCfgMaxDepth) throwTooDeep();
    // Counts down in a destructor so that an Encode that throws does not leave the counter raised
    // for later documents.
    struct Level {
        Level() { ++gNestedEncodes; }
        ~Level() { --gNestedEncodes; }
    } level;
    return obj.Encode();
}

// Takes the buffer returned last. The text starts kHeadroom bytes into it, leaving space in front
// for a tag and length to be put there when this builder is nested. With an empty pool nothing is
// allocated until grow is needed.
CfgEncoder::CfgEncoder() {
    auto& pool = bufferPool();
    if (!pool.empty()) {
        _alloc = pool.back().text;
        _end = _alloc + pool.back().capacity;
        _text = _alloc + kHeadroom;
        pool.pop_back();
    }
}

CfgEncoder::~CfgEncoder() {
    releaseLock();
    // A builder that was moved from, or never wrote anything, may own no buffer.
    if (!_alloc) return;
    auto& pool = bufferPool();
    auto capacity = static_cast<size_t>(_end - _alloc);
    if (capacity <= kPooledCapacity && pool.size() < kPooledBuffers) pool.push_back({_alloc, capacity});
    else std::free(_alloc);
}

// Overwrites this builder's pointers without freeing them, so the caller must own no buffer at
// this point. The source ends up empty but usable: no buffer, no text, and depth 1, the depth of a
// text without nested entries.
void CfgEncoder::takeText(CfgEncoder& o) noexcept {
    _alloc = o._alloc;
    _end = o._end;
    _text = o._text;
    _size = o._size;
    _units = o._units;
    _depth = o._depth;
    o._alloc = o._end = o._text = nullptr;
    o._size = 0;
    o._units = 0;
    o._depth = 1;
}

CfgEncoder::CfgEncoder(CfgEncoder&& o) noexcept : _toUnlock(o._toUnlock) {
    takeText(o);
    // The list points back at its holder, so it has to follow the move; otherwise a later Lock by
    // another builder would write to the old object.
    if (_toUnlock) _toUnlock->_lockedBy = this;
    o._toUnlock = nullptr;
}

CfgEncoder& CfgEncoder::operator=(CfgEncoder&& o) noexcept {
    if (this != &o) {
        // The old lock and buffer go before the new ones are taken, as takeText would overwrite
        // the only pointer to them. The self-assignment test above keeps this from destroying the
        // text being moved.
        releaseLock();
        std::free(_alloc);
        takeText(o);
        _toUnlock = o._toUnlock;
        if (_toUnlock) _toUnlock->_lockedBy = this;
        o._toUnlock = nullptr;
    }
    return *this;
}

// Makes room for `bytes` more and returns the place just after the text. The distance from the
// allocation's start to the text is kept, so headroom survives the move. Pointers into the old
// buffer are invalid afterwards.
char* CfgEncoder::grow(size_t bytes) {
    size_t offset = _alloc ? static_cast<size_t>(_text - _alloc) : kHeadroom;
    if (bytes > std::numeric_limits<size_t>::max() / 2 - _size - offset) throw std::bad_alloc();
    // At least doubles, so many small appends cost few reallocations: a full 256-byte buffer that
    // needs 300 becomes 512, while one that needs 700 becomes 700.
    size_t capacity = std::max({offset + _size + bytes, static_cast<size_t>(_end - _alloc) * 2, size_t{256}});
    auto* text = static_cast<char*>(std::realloc(_alloc, capacity));
    // A failed realloc leaves the old block alive and still in `_alloc`, so the builder keeps its
    // text when this throws.
    if (!text) throw std::bad_alloc();
    _alloc = text;
    _end = text + capacity;
    _text = text + offset;
    return _text + _size;
}

// Clears both ends of the link, list to builder and builder to list. Calling it again does
// nothing.
void CfgEncoder::releaseLock() {
    if (_toUnlock) {
        _toUnlock->locked = false;
        _toUnlock->_lockedBy = nullptr;
    }
    _toUnlock = nullptr;
}

namespace {
// Whether a tag of 1 to 8 bytes is plain ASCII without "|", read as one word (the tags of nearly every entry).
bool plainShortTag(std::string_view tag) {
    // The size must be 1 to 8: an empty tag would make the reads below go out of bounds.
    size_t n = tag.size();
    const char* p = tag.data();
    uint64_t w;
    if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        w = a | uint64_t{b} << 32;  // overlapping halves: every byte is in the word, some twice
    } else {                        // the first byte everywhere, then the middle and the last one
        auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
        // Bytes 1 and 2 are cleared from the repeated first byte and then filled in. For "pos" the
        // word holds, from its lowest byte, p o s p p p p p, so no filler byte can look like a
        // splitter or a non-ASCII character.
        w = (byte(0) * 0x0101010101010101ull & ~uint64_t{0xFFFF00}) | byte(n / 2) << 8 | byte(n - 1) << 16;
    }
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    // The XOR turns each "|" into a zero byte, and the expression below sets a high bit if some
    // byte is zero. A borrow can mark a wrong byte only above a real zero, so the yes-or-no answer
    // stays exact.
    uint64_t pipes = w ^ (kOnes * static_cast<unsigned char>(CfgEncoder::Splitter));
    return ((w & kHigh) | ((pipes - kOnes) & ~pipes & kHigh)) == 0;
}

// The rest of the tags, and the refusals (kept out of line, away from the common path).
[[gnu::noinline]] size_t checkEntryFully(std::string_view tag, int dataDepth) {
    // Reached by empty tags, tags over 8 bytes, non-ASCII tags, and whatever the quick test
    // refuses. An empty tag passes here with length 0.
    bool splitter;
    size_t tagLength = tagUnits(tag, splitter);
    if (splitter)
        throw CfgFormatError("a tag without '|' (the tag \"" + std::string(tag) +
                             "\" could not be read back; use a fixed tag without '|')");
    // `dataDepth` is the number of levels inside the data, 0 for a plain value; the entry itself
    // adds one more.
    if (dataDepth + 1 > kCfgMaxDepth) throwTooDeep();
    return tagLength;
}
}  // namespace

inline size_t CfgEncoder::checkEntry(std::string_view tag, int dataDepth) {
    // For an empty tag the subtraction wraps to the largest size_t, so one comparison rejects both
    // 0 and more than 8 bytes.
    if (tag.size() - 1 < 8 && plainShortTag(tag) && dataDepth < kCfgMaxDepth) return tag.size();
    return checkEntryFully(tag, dataDepth);
}

// Appends an entry whose unit count is already known. `data` must not lie in this builder's own
// buffer, since making room may move it. A refused tag or depth throws before a byte is written.
void CfgEncoder::appendEntry(std::string_view tag, std::string_view data, size_t dataUnits, int dataDepth) {
    size_t tagLength = checkEntry(tag, dataDepth);
    if (dataDepth + 1 > _depth) _depth = dataDepth + 1;
    char buf[24];
    std::string_view len = intText(dataUnits, buf);
    // The 3 stands for the splitters: tag "e" with data "abc" gives e|3|abc|, 1 + 1 + 3 + 3 = 8
    // bytes.
    size_t bytes = tag.size() + len.size() + data.size() + 3;
    char* p = tail(bytes);
    p = put(p, tag);
    *p++ = Splitter;
    p = put(p, len);
    *p++ = Splitter;
    p = put(p, data);
    *p = Splitter;
    // Bytes and units are tracked apart because they differ for non-ASCII text; `_units` becomes
    // the length written when this text is nested in another entry.
    _size += bytes;
    _units += tagLength + len.size() + dataUnits + 3;
}

// --- core ---

CfgEncoder& CfgEncoder::Add_String(std::string_view tag, std::string_view data) {
    size_t tagLength = checkEntry(tag, 0);
    // The data is copied while it is counted, at the place that a length of as many digits as it has bytes leaves
    // for it; the rare count with fewer digits moves it down.
    size_t n = data.size();
    // An upper bound, as UTF-8 text never has more UTF-16 units than bytes. Ten bytes holding five
    // two-byte characters reserve two digits, but the count is 5, so the data moves down by one
    // byte.
    size_t digits = decimalDigits(n);
    size_t bytes = tag.size() + digits + n + 3;
    char* p = tail(bytes + utf16::kCopySlack);
    p = put(p, tag);
    *p++ = Splitter;
    char* at = p + digits + 1;
    size_t units = utf16::copyLength(data, at);
    size_t unitDigits = decimalDigits(units);
    if (unitDigits < digits) {
        size_t shift = digits - unitDigits;
        // Source and target overlap by all but a few bytes, so this has to be memmove.
        std::memmove(at - shift, at, n);
        at -= shift;
        bytes -= shift;
    }
    // Written last, because the length is known only once the data has been copied.
    putDecimal(p, units, unitDigits);
    p[unitDigits] = Splitter;
    at[n] = Splitter;
    _size += bytes;
    _units += tagLength + unitDigits + units + 3;
    return *this;
}

CfgEncoder& CfgEncoder::Add_String(std::string_view tag, const char* data) {
    // Null is written like an empty string, as tag|0||, and not left out.
    return Add_String(tag, data ? std::string_view(data) : std::string_view());
}

CfgEncoder& CfgEncoder::Add(std::string_view tag, CfgEncoder nested) {
    // The nested text is complete, so the list it held is let go now, even if the entry is refused
    // below.
    nested.releaseLock();
    char buf[24];
    // The nested builder counted its units while writing, so its text is not scanned again.
    std::string_view len = intText(nested._units, buf);
    size_t prefix = tag.size() + len.size() + 2;
    // Works only while the space before the nested text can take the tag, the length and two
    // splitters: "list" around 120 units needs 4 + 3 + 2 = 9 bytes. Each wrap uses up some of that
    // space, so repeated wrapping eventually falls back to copying.
    if (_size == 0 && nested._alloc && prefix <= static_cast<size_t>(nested._text - nested._alloc)) {
        // The first entry of this builder: its text goes around the nested one in place instead of being copied
        // (a document of one big entry, such as a list under one tag, is common).
        size_t tagLength = checkEntry(tag, nested._depth);
        *nested.tail(1) = Splitter;
        // Computed only after the closing splitter was added, since making room for it may have
        // moved the nested buffer.
        char* p = nested._text - prefix;
        p = put(p, tag);
        *p++ = Splitter;
        p = put(p, len);
        *p = Splitter;
        size_t units = tagLength + len.size() + nested._units + 3;
        size_t bytes = prefix + nested._size + 1;
        int depth = std::max(_depth, nested._depth + 1);
        // The buffers change places, so this builder's old one, which holds no text, is disposed
        // of by the destructor of `nested`.
        std::swap(_alloc, nested._alloc);
        std::swap(_end, nested._end);
        // Has to read `nested._text` before the next line resets it to the start of the swapped-in
        // buffer.
        _text = nested._text - prefix;
        nested._text = nested._alloc ? nested._alloc + kHeadroom : nullptr;
        nested._size = 0;
        _size = bytes;
        _units = units;
        _depth = depth;
        return *this;
    }
    appendEntry(tag, nested.View(), nested._units, nested._depth);
    return *this;
}

CfgEncoder& CfgEncoder::Add(std::string_view tag, std::optional<CfgEncoder> nested) {
    if (nested) Add(tag, std::move(*nested));
    return *this;
}

std::string CfgEncoder::ToString() & {
    releaseLock();
    return std::string(View());
}

std::string CfgEncoder::ToString() && {
    // The text is copied out, since a std::string cannot adopt a malloc buffer; the buffer stays
    // here and returns to the pool with the builder.
    releaseLock();
    std::string text(View());
    _size = 0;
    _units = 0;
    return text;
}

CfgEncoder& CfgEncoder::Lock(UnrecognizedTagsList& tags) {
    // Locking the list already held keeps it locked; any other list held so far is released first.
    // The previous holder forgets the list, so its destructor cannot unlock it under this builder.
    if (_toUnlock != &tags) releaseLock();
    // A list is held by one builder at a time: another builder holding it lets go.
    if (tags._lockedBy && tags._lockedBy != this) tags._lockedBy->_toUnlock = nullptr;
    _toUnlock = &tags;
    tags._lockedBy = this;
    tags.locked = true;
    return *this;
}

// --- scalars ---

CfgEncoder& CfgEncoder::Add(std::string_view tag, int32_t value) {
    char buf[24];
    appendAscii(tag, intText(value, buf));
    return *this;
}

CfgEncoder& CfgEncoder::Add(std::string_view tag, uint32_t value) {
    char buf[24];
    appendAscii(tag, intText(value, buf));
    return *this;
}

CfgEncoder& CfgEncoder::Add(std::string_view tag, float value) {
    char buf[32];
    appendAscii(tag, std::string_view(buf, number_text::formatFloat(value, buf)));
    return *this;
}

CfgEncoder& CfgEncoder::Add(std::string_view tag, float value, int precision) {
    return Add(tag, number_text::roundDecimals(value, precision));
}

CfgEncoder& CfgEncoder::Add_Bool(std::string_view tag, bool value) {
    appendAscii(tag, value ? IsTrueTag : IsFalseTag);
    return *this;
}

CfgEncoder& CfgEncoder::Add_GUID(std::string_view, const dw::Handled*) { return *this; }

// --- conditional forms ---

CfgEncoder& CfgEncoder::Add_IfNotNegative(std::string_view tag, int32_t value) {
    // Zero is written and only negatives are skipped, which lets Add_Reference store index 0. A
    // skipped entry leaves no trace in the text, here as in the other conditional forms, so the
    // reading side has to start from the skipped value.
    return value >= 0 ? Add(tag, value) : *this;
}

CfgEncoder& CfgEncoder::Add_IfNotZero(std::string_view tag, int32_t value) {
    return value != 0 ? Add(tag, value) : *this;
}

CfgEncoder& CfgEncoder::Add_IfTrue(std::string_view tag, bool value) { return value ? Add_Bool(tag, true) : *this; }

CfgEncoder& CfgEncoder::Add_IfFalse(std::string_view tag, bool value) { return value ? *this : Add_Bool(tag, false); }

CfgEncoder& CfgEncoder::Add_IfNotEmpty(std::string_view tag, std::string_view value) {
    return value.empty() ? *this : Add_String(tag, value);
}

CfgEncoder& CfgEncoder::Add_IfNotEmpty(std::string_view tag, const char* value) {
    // Null and "" are both skipped here, unlike in Add_String, which writes an entry for either.
    return value ? Add_IfNotEmpty(tag, std::string_view(value)) : *this;
}

CfgEncoder& CfgEncoder::Add_IfNotEpsilon(std::string_view tag, float value) {
    // The test uses the unrounded value, while the rounded one is written. NaN fails the
    // comparison and is left out.
    return std::fabs(value) > kNearZero ? Add(tag, number_text::round6(value)) : *this;
}

CfgEncoder& CfgEncoder::Add_IfNotZero(std::string_view tag, float value, float precision) {
    // `precision` is a magnitude and not a number of decimals: values up to and including it are
    // skipped, others are written unrounded.
    return std::fabs(value) > precision ? Add(tag, value) : *this;
}

CfgEncoder& CfgEncoder::Add_IfNotOne(std::string_view tag, dw::Vec2 v) {
    // One differing component writes the vector, but Encode then leaves out near-zero ones: (1, 0)
    // is stored with x alone. A component missing inside the entry therefore means 0, while a
    // missing entry means all ones.
    return v.x != 1 || v.y != 1 ? Add(tag, v) : *this;
}

CfgEncoder& CfgEncoder::Add_IfNotOne(std::string_view tag, dw::Vec3 v) {
    return v.x != 1 || v.y != 1 || v.z != 1 ? Add(tag, v) : *this;
}

CfgEncoder& CfgEncoder::Add_IfNotOne(std::string_view tag, dw::Vec4 v) {
    return v.x != 1 || v.y != 1 || v.z != 1 || v.w != 1 ? Add(tag, v) : *this;
}

CfgEncoder& CfgEncoder::Add_IfNotZero(std::string_view tag, dw::Vec2 v) {
    return v.length() > std::numeric_limits<float>::denorm_min() ? Add(tag, v) : *this;
}

CfgEncoder& CfgEncoder::Add_IfNotZero(std::string_view tag, dw::Vec3 v) {
    return v.length() > std::numeric_limits<float>::denorm_min() ? Add(tag, v) : *this;
}

CfgEncoder& CfgEncoder::Add_IfNotZero(std::string_view tag, dw::Vec4 v) {
    return v.length() > std::numeric_limits<float>::denorm_min() ? Add(tag, v) : *this;
}

CfgEncoder& CfgEncoder::Add_IfNotBlack(std::string_view tag, dw::Color c) {
    // Squared distance from opaque black, (0, 0, 0, 1). Transparent black is at distance 1 and is
    // written, although its entry has empty data because Encode drops all four zero components.
    float d = c.r * c.r + c.g * c.g + c.b * c.b + (c.a - 1) * (c.a - 1);
    return d >= 9.99999944e-11f ? Add(tag, c) : *this;
}

CfgEncoder& CfgEncoder::Add_IfNotDefault(std::string_view tag, const ICanBeDefaultCfg* obj) {
    // The cast below selects the ICfg overload, so the object still passes through the loop guard.
    if (!obj || obj->IsDefault()) return *this;
    return Add(tag, static_cast<const ICfg*>(obj));
}

CfgEncoder& CfgEncoder::Add_IfNotDefault(std::string_view tag, const ICfg* obj) {
    if (!obj) return *this;
    // Asks at run time whether the object can be default at all; one that cannot is written
    // whatever its state.
    if (auto* d = dynamic_cast<const ICanBeDefaultCfg*>(obj); d && d->IsDefault()) return *this;
    return Add(tag, obj);
}

// --- platform value kinds ---

CfgEncoder& CfgEncoder::Add(std::string_view tag, dw::Vec2 v) { return Add(tag, EncodeExtensions::Encode(v)); }
CfgEncoder& CfgEncoder::Add(std::string_view tag, dw::Vec3 v) { return Add(tag, EncodeExtensions::Encode(v)); }
CfgEncoder& CfgEncoder::Add(std::string_view tag, dw::Vec4 v) { return Add(tag, EncodeExtensions::Encode(v)); }
CfgEncoder& CfgEncoder::Add(std::string_view tag, dw::Quat q) { return Add(tag, EncodeExtensions::Encode(q)); }
CfgEncoder& CfgEncoder::Add(std::string_view tag, dw::Vec3 v, int precision) {
    return Add(tag, EncodeExtensions::Encode(v, precision));
}
CfgEncoder& CfgEncoder::Add(std::string_view tag, dw::Vec2 v, int precision) {
    return Add(tag, EncodeExtensions::Encode(v, precision));
}
CfgEncoder& CfgEncoder::Add(std::string_view tag, dw::Color c) { return Add(tag, EncodeExtensions::Encode(c)); }
CfgEncoder& CfgEncoder::Add(std::string_view tag, const dw::Rect& r) {
    return Add(tag, EncodeExtensions::Encode(r, true));
}
CfgEncoder& CfgEncoder::Add(std::string_view tag, const dw::Mat4& m) { return Add(tag, EncodeExtensions::Encode(m)); }
CfgEncoder& CfgEncoder::Add(std::string_view tag, const dw::BoneWeight& bw) {
    return Add(tag, EncodeExtensions::Encode(bw));
}
CfgEncoder& CfgEncoder::Add(std::string_view tag, const dw::Transform& t) {
    // Without an explicit flag a transform is stored in local space.
    return Add(tag, EncodeExtensions::Encode(t, true));
}
CfgEncoder& CfgEncoder::Add(std::string_view tag, const dw::Transform& t, bool local) {
    return Add(tag, EncodeExtensions::Encode(t, local));
}
CfgEncoder& CfgEncoder::Add(std::string_view tag, const dw::LayoutRect& r, bool local) {
    return Add(tag, EncodeExtensions::Encode(r, local));
}

// --- nested objects ---

// Objects that guard themselves are locked while their Encode runs, so an object met again further down the same
// chain is left out instead of recursing without end. The guard is released also when Encode throws.
CfgEncoder& CfgEncoder::Add(std::string_view tag, const ICfg* other) {
    if (!other) return *this;
    auto* safe = dynamic_cast<const ICfgSafeEncoding*>(other);
    // An object without a guard is stopped only by the depth limit: a cycle made of such objects
    // ends in the exception from EncodeNested.
    if (!safe) return Add(tag, cfg_detail::EncodeNested(*other));
    LoopLock& guard = safe->GetLoopLock();
    if (!guard.Unlocked()) {
        dw::log::error("Infinite encoding loop detected");
        return *this;
    }
    // Has to be a named variable, so that it lives until Encode has returned. An object met while
    // its guard is held is logged and its entry dropped, and the rest of the document goes on.
    LoopLock::SkipLock held = guard.Lock();
    return Add(tag, cfg_detail::EncodeNested(*other));
}

CfgEncoder& CfgEncoder::Add(std::string_view tag, const ICfg* other, ICfgSerializeNestedReferences* referencesKeeper) {
    // Stays in place for the whole Add, so references written inside the object's Encode find this
    // keeper.
    CfgKeeperScope scope(referencesKeeper);
    return Add(tag, other);
}

CfgEncoder& CfgEncoder::Add_Abstract(std::string_view tag, const IGotClassTag* typeTag) {
    if (!typeTag) return *this;
    // Adds a level whose only tag is the class tag, so a reader learns the type before it reaches
    // the object's data. If the loop guard drops the object, the outer entry is still written,
    // with empty data.
    CfgEncoder inner;
    inner.Add(typeTag->ClassTag(), static_cast<const ICfg*>(typeTag));
    return Add(tag, std::move(inner));
}

// --- references ---

CfgEncoder& CfgEncoder::Add_Reference(std::string_view tag, dw::Handled* obj) {
    return Add_Reference(tag, obj, keeper);
}

CfgEncoder& CfgEncoder::Add_Reference(std::string_view tag, dw::Handled* obj,
                                      ICfgSerializeNestedReferences* referencesKeeper) {
    // Without a keeper there is no index to store, so the reference is left out silently; a
    // negative index from the keeper has the same effect.
    if (!referencesKeeper || !obj) return *this;
    return Add_IfNotNegative(tag, referencesKeeper->GetReferenceIndex(obj));
}

// --- collections ---

CfgEncoder& CfgEncoder::Add(std::string_view tag, const std::vector<int32_t>& lst) {
    // Elements share one tag and keep their order: {5, -12} becomes tag|14|e|1|5|e|3|-12||. An
    // empty list is still written, as tag|0||, which differs from a missing entry.
    CfgEncoder inner;
    for (int32_t v : lst) inner.Add(ListElementTag, v);
    return Add(tag, std::move(inner));
}

CfgEncoder& CfgEncoder::Add(std::string_view tag, const std::vector<uint32_t>& lst) {
    CfgEncoder inner;
    for (uint32_t v : lst) inner.Add(ListElementTag, v);
    return Add(tag, std::move(inner));
}

CfgEncoder& CfgEncoder::Add(std::string_view tag, const std::vector<float>& lst) {
    CfgEncoder inner;
    for (float v : lst) inner.Add(ListElementTag, v);
    return Add(tag, std::move(inner));
}

CfgEncoder& CfgEncoder::Add(std::string_view tag, const std::vector<std::string>& lst) {
    CfgEncoder inner;
    // Empty strings are written too, so the positions of the later elements do not shift.
    for (const auto& v : lst) inner.Add_String(ListElementTag, v);
    return Add(tag, std::move(inner));
}

CfgEncoder& CfgEncoder::Add(std::string_view tag, const std::vector<dw::Color>& lst) {
    CfgEncoder inner;
    for (const auto& v : lst) inner.Add(ListElementTag, v);
    return Add(tag, std::move(inner));
}

CfgEncoder& CfgEncoder::Add(std::string_view tag, const std::vector<dw::Mat4>& lst) {
    CfgEncoder inner;
    for (const auto& v : lst) inner.Add(ListElementTag, v);
    return Add(tag, std::move(inner));
}

CfgEncoder& CfgEncoder::Add(std::string_view tag, std::span<const dw::Mat4> array) {
    // Unlike the vector form above, this one stores the element count ahead of the elements.
    return Add(tag, EncodeExtensions::Encode(array));
}

// --- standalone encoders ---

namespace EncodeExtensions {

void AppendSplit(std::string& buffer, std::string_view value) {
    buffer.append(value);
    buffer.push_back(CfgEncoder::Splitter);
}

CfgEncoder Encode(const dw::Transform& t, bool local) {
    CfgEncoder out;
    // The flag goes first because text is read front to back: the reader knows the space before
    // the position and rotation arrive. The scale is the local one in both cases.
    out.Add_Bool("loc", local)
        .Add("pos", local ? t.localPosition() : t.position())
        .Add("size", t.localScale())
        .Add("rot", local ? t.localRotation() : t.rotation());
    return out;
}

CfgEncoder Encode(const dw::Rect& r, bool) {
    CfgEncoder out;
    out.Add("pos", dw::Vec2(r.x, r.y)).Add("size", dw::Vec2(r.width, r.height));
    return out;
}

CfgEncoder Encode(const dw::LayoutRect& r, bool local) {
    CfgEncoder out;
    // `local` affects only this nested transform; the remaining entries are the same for either
    // value.
    out.Add("tfBase", Encode(r.transform(), local))
        .Add("aPos", r.anchoredPosition)
        .Add("aPos3D", r.anchoredPosition3D())
        .Add("aMax", r.anchorMax)
        .Add("aMin", r.anchorMin)
        .Add("ofMax", r.offsetMax())
        .Add("ofMin", r.offsetMin())
        .Add("pvt", r.pivot)
        .Add("deSize", r.sizeDelta);
    return out;
}

CfgEncoder Encode(dw::Vec3 v, int precision) {
    CfgEncoder out;
    // Rounding comes before the near-zero test, so 0.004 at two decimals becomes 0 and is left
    // out.
    out.Add_IfNotEpsilon("x", number_text::roundDecimals(v.x, precision))
        .Add_IfNotEpsilon("y", number_text::roundDecimals(v.y, precision))
        .Add_IfNotEpsilon("z", number_text::roundDecimals(v.z, precision));
    return out;
}

CfgEncoder Encode(dw::Vec2 v, int precision) {
    CfgEncoder out;
    out.Add_IfNotEpsilon("x", number_text::roundDecimals(v.x, precision))
        .Add_IfNotEpsilon("y", number_text::roundDecimals(v.y, precision));
    return out;
}

CfgEncoder Encode(dw::Quat q) {
    CfgEncoder out;
    out.Add_IfNotEpsilon("x", number_text::round6(q.x))
        .Add_IfNotEpsilon("y", number_text::round6(q.y))
        .Add_IfNotEpsilon("z", number_text::round6(q.z))
        .Add_IfNotEpsilon("w", number_text::round6(q.w));
    return out;
}

CfgEncoder Encode(const dw::BoneWeight& bw) {
    CfgEncoder out;
    // Indices and weights are skipped independently: a bone index 0 with weight 1 leaves only
    // "w0".
    out.Add_IfNotZero("i0", bw.boneIndex0)
        .Add_IfNotEpsilon("w0", bw.weight0)
        .Add_IfNotZero("i1", bw.boneIndex1)
        .Add_IfNotEpsilon("w1", bw.weight1)
        .Add_IfNotZero("i2", bw.boneIndex2)
        .Add_IfNotEpsilon("w2", bw.weight2)
        .Add_IfNotZero("i3", bw.boneIndex3)
        .Add_IfNotEpsilon("w3", bw.weight3);
    return out;
}

CfgEncoder Encode(const dw::Mat4& m) {
    CfgEncoder out;
    char tag[2];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            // The tag is the row digit followed by the column digit, "03" for row 0, column 3.
            // Near-zero cells are left out, so an identity matrix takes four entries. The array
            // has no terminator, hence the explicit size below.
            tag[0] = static_cast<char>('0' + row);
            tag[1] = static_cast<char>('0' + col);
            out.Add_IfNotEpsilon(std::string_view(tag, 2), m.at(row, col));
        }
    return out;
}

CfgEncoder Encode(dw::Vec4 v) {
    CfgEncoder out;
    out.Add_IfNotEpsilon("x", number_text::round6(v.x))
        .Add_IfNotEpsilon("y", number_text::round6(v.y))
        .Add_IfNotEpsilon("z", number_text::round6(v.z))
        .Add_IfNotEpsilon("w", number_text::round6(v.w));
    return out;
}

CfgEncoder Encode(dw::Vec3 v) {
    CfgEncoder out;
    out.Add_IfNotEpsilon("x", number_text::round6(v.x))
        .Add_IfNotEpsilon("y", number_text::round6(v.y))
        .Add_IfNotEpsilon("z", number_text::round6(v.z));
    return out;
}

CfgEncoder Encode(dw::Vec2 v) {
    CfgEncoder out;
    out.Add_IfNotEpsilon("x", number_text::round6(v.x)).Add_IfNotEpsilon("y", number_text::round6(v.y));
    return out;
}

CfgEncoder Encode(dw::Color c) {
    CfgEncoder out;
    // Alpha follows the same rule as the colour channels: a missing "a" means 0 and not opaque.
    out.Add_IfNotEpsilon("r", number_text::roundDecimals(c.r, 3))
        .Add_IfNotEpsilon("g", number_text::roundDecimals(c.g, 3))
        .Add_IfNotEpsilon("b", number_text::roundDecimals(c.b, 3))
        .Add_IfNotEpsilon("a", number_text::roundDecimals(c.a, 3));
    return out;
}

CfgEncoder Encode(std::span<const dw::Mat4> array) {
    CfgEncoder out;
    // Comes first so that a reader can size its array before the elements. An all-zero matrix
    // still yields an entry, so the number of elements matches this count.
    out.Add(CfgEncoder::ArrayLengthTag, static_cast<int32_t>(array.size()));
    for (const auto& m : array) out.Add(CfgEncoder::ListElementTag, m);
    return out;
}

CfgEncoder Encode(const ICfg& cfg, ICfgSerializeNestedReferences* k) {
    // Must outlive the Encode call, during which nested references look up the ambient keeper. The
    // call is direct, so this outermost object is not counted as a nested one.
    CfgKeeperScope scope(k);
    return cfg.Encode();
}

}  // namespace EncodeExtensions

}  // namespace util
