#include "util/cfg/utf16.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#endif

namespace util::utf16 {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Per lead byte: the sequence length (0: not a lead byte) and the allowed range of the second byte, which rules out
// overlong forms, surrogates and code points above U+10FFFF.
struct Lead {
    uint8_t length, low, high;
};

constexpr std::array<Lead, 256> makeLeads() {
    std::array<Lead, 256> t{};
    for (int c = 0xC2; c <= 0xDF; ++c) t[c] = {2, 0x80, 0xBF};
    for (int c = 0xE0; c <= 0xEF; ++c) t[c] = {3, 0x80, 0xBF};
    t[0xE0].low = 0xA0;
    t[0xED].high = 0x9F;
    for (int c = 0xF0; c <= 0xF4; ++c) t[c] = {4, 0x80, 0xBF};
    t[0xF0].low = 0x90;
    t[0xF4].high = 0x8F;
    return t;
}
constexpr std::array<Lead, 256> kLeads = makeLeads();

inline bool cont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte length of the non-ASCII sequence at p (1 for anything malformed, which also clears `clean`); `units`
// receives its UTF-16 length.
inline size_t sequence(const unsigned char* p, const unsigned char* end, size_t& units, bool& clean) {
    const Lead& lead = kLeads[p[0]];
    units = 1;
    size_t left = static_cast<size_t>(end - p);
    if (lead.length == 0 || left < lead.length || p[1] < lead.low || p[1] > lead.high) {
        clean = false;
        return 1;
    }
    if (lead.length == 2) return 2;
    if (!cont(p[2])) {
        clean = false;
        return 1;
    }
    if (lead.length == 3) return 3;
    if (!cont(p[3])) {
        clean = false;
        return 1;
    }
    units = 2;
    return 4;
}

// Per byte of a word of well-formed text: 0 for a continuation byte, 2 for a four-byte lead, else 1. Summed over
// the bytes by one multiplication (no popcount instruction needed).
inline uint64_t unitsPerByte(uint64_t w) {
    uint64_t notContinuation = (~w | (w << 1)) & kHighBits;
    uint64_t fourByteLead = w & (w << 1) & (w << 2) & (w << 3) & kHighBits;
    return (notContinuation >> 7) + (fourByteLead >> 7);
}

inline uint64_t load8(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Number of leading ASCII bytes in the 8 bytes at p (8 when all are ASCII).
inline size_t asciiPrefix(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    uint64_t high = w & kHighBits;
    if (high == 0) return 8;
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<size_t>(std::countr_zero(high)) / 8;  // the first byte is the lowest one
    else return static_cast<size_t>(std::countl_zero(high)) / 8;
}

// UTF-8 validation as a table-driven automaton: each state is a bit offset into the byte's row, and the row holds
// the next state for every state, so one step is a load and a shift with no branch. The error state is 0 and stays.
enum State : uint32_t {
    kError = 0,
    kAccept = 6,
    kTail1 = 12,
    kTail2 = 18,
    kTail3 = 24,
    kAfterE0 = 30,
    kAfterED = 36,
    kAfterF0 = 42,
    kAfterF4 = 48
};

constexpr std::array<uint64_t, 256> makeRows() {
    std::array<uint64_t, 256> rows{};
    for (int c = 0; c < 256; ++c) {
        auto next = [&](uint32_t from, uint32_t to) { rows[c] |= static_cast<uint64_t>(to) << from; };
        if (c < 0x80) next(kAccept, kAccept);
        else if (c >= 0xC2 && c <= 0xDF) next(kAccept, kTail1);
        else if (c == 0xE0) next(kAccept, kAfterE0);
        else if (c == 0xED) next(kAccept, kAfterED);
        else if (c >= 0xE1 && c <= 0xEF) next(kAccept, kTail2);
        else if (c == 0xF0) next(kAccept, kAfterF0);
        else if (c >= 0xF1 && c <= 0xF3) next(kAccept, kTail3);
        else if (c == 0xF4) next(kAccept, kAfterF4);
        if (c >= 0x80 && c <= 0xBF) {
            next(kTail1, kAccept);
            next(kTail2, kTail1);
            next(kTail3, kTail2);
            if (c >= 0xA0) next(kAfterE0, kTail1);
            if (c <= 0x9F) next(kAfterED, kTail1);
            if (c >= 0x90) next(kAfterF0, kTail2);
            if (c <= 0x8F) next(kAfterF4, kTail2);
        }
    }
    return rows;
}
constexpr std::array<uint64_t, 256> kRows = makeRows();

// The state stays in the low 6 bits; the bits above are left over from the row and ignored, so a step is one shift
// (whose count the processor takes modulo 64) on the chain from byte to byte.
inline uint64_t step(uint64_t state, unsigned char c) { return kRows[c] >> (state & 63); }

// Whether the last few bytes [p, end) are ASCII, read as a word or two; the text before p belongs to the same view
// (so reading back from `end` stays inside it). Texts shorter than 4 bytes go byte by byte.
inline bool asciiTail(const unsigned char* p, const unsigned char* end, const unsigned char* begin) {
    size_t n = static_cast<size_t>(end - p);
    if (end - begin >= 8) {
        uint64_t w = load8(end - 8);
        if constexpr (std::endian::native == std::endian::little) w >>= 8 * (8 - n);
        else w <<= 8 * (8 - n);
        return (w & kHighBits) == 0;
    }
    if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, end - 4, 4);
        return ((a | b) & 0x80808080u) == 0;
    }
    for (; p < end; ++p)
        if (*p >= 0x80) return false;
    return true;
}

// Whether the whole of `text` is well-formed UTF-8 (so it also starts and ends on character boundaries).
bool wellFormed(const unsigned char* p, const unsigned char* end) {
    const unsigned char* begin = p;
    uint64_t state = kAccept;
    while (end - p >= 8) {
        uint64_t w = load8(p);
        if ((w & kHighBits) == 0 && (state & 63) == kAccept) {
            p += 8;
            continue;
        }
        for (int i = 0; i < 8; ++i) state = step(state, p[i]);
        p += 8;
    }
    if (p < end && (state & 63) == kAccept && asciiTail(p, end, begin)) return true;
    for (; p < end; ++p) state = step(state, *p);
    return (state & 63) == kAccept;
}

// Where the first byte of [p, end) at or above 0x80 is (end when there is none). Text is mostly ASCII, so this
// runs over whole vectors; the last few bytes are read as one vector ending at `end` when the text before them
// belongs to the view (from `begin`).
inline const unsigned char* nextNonAscii(const unsigned char* p, const unsigned char* end, const unsigned char* begin) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (mask) return p + std::countr_zero(static_cast<unsigned>(mask));
        p += 16;
    }
    if (p == end) return end;
    if (end - begin >= 16) {
        auto left = static_cast<unsigned>(end - p);
        auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16))));
        mask >>= 16 - left;
        return mask ? p + std::countr_zero(mask) : end;
    }
#endif
    while (end - p >= 8) {
        size_t ascii = asciiPrefix(p);
        if (ascii < 8) return p + ascii;
        p += 8;
    }
    if (p < end && end - begin >= 8) {
        uint64_t high = load8(end - 8) & kHighBits;
        auto shift = 8 * static_cast<unsigned>(8 - (end - p));
        if constexpr (std::endian::native == std::endian::little) {
            high >>= shift;
            return high ? p + std::countr_zero(high) / 8 : end;
        } else {
            high <<= shift;
            return high ? p + std::countl_zero(high) / 8 : end;
        }
    }
    while (p < end && *p < 0x80) ++p;
    return p;
}

// One pass: every byte is a unit, less what the multi-byte characters save (a well-formed sequence of n bytes is
// one unit, two for four bytes; a malformed byte stays one). Only the non-ASCII bytes are decoded.
size_t lengthExact(const unsigned char* begin, const unsigned char* end) {
    auto p = begin;
    size_t units = static_cast<size_t>(end - begin);
    bool clean = true;
    for (;;) {
        p = nextNonAscii(p, end, begin);
        if (p == end) return units;
        // A run of non-ASCII characters (scripts without spaces come in runs).
        do {
            size_t u;
            size_t n = sequence(p, end, u, clean);
            units -= n - u;
            p += n;
        } while (p < end && *p >= 0x80);
    }
}

#if !defined(__SSE2__)
// Sum of the bytes of a word whose bytes are at most 31 each.
inline size_t byteSum(uint64_t w) { return static_cast<size_t>((w * 0x0101010101010101ull) >> 56); }

// The UTF-16 length of well-formed text in one pass of whole words; false (and nothing counted) when the text is
// not well-formed, for the exact walk to count.
bool lengthWellFormed(const unsigned char* p, const unsigned char* end, size_t& units) {
    const unsigned char* begin = p;
    uint64_t state = kAccept;
    size_t total = 0;
    while (end - p >= 8) {
        uint64_t w = load8(p);
        p += 8;
        if ((w & kHighBits) == 0 && (state & 63) == kAccept) {
            total += 8;
            continue;
        }
        for (int i = -8; i < 0; ++i) state = step(state, p[i]);
        total += byteSum(unitsPerByte(w));
    }
    if (p < end && (state & 63) == kAccept && asciiTail(p, end, begin)) {
        units = total + static_cast<size_t>(end - p);
        return true;
    }
    for (; p < end; ++p) {
        state = step(state, *p);
        total += static_cast<size_t>(!cont(*p)) + static_cast<size_t>(*p >= 0xF0);
    }
    if ((state & 63) != kAccept) return false;
    units = total;
    return true;
}

#endif

#if defined(__SSE2__)
// The n bytes at p (0 < n < 16) in the low lanes of a vector, zeros above; reads nothing outside [p, p + n).
inline __m128i loadPartial(const unsigned char* p, size_t n) {
    uint64_t lo, hi = 0;
    if (n >= 8) {
        lo = load8(p);
        if (n > 8) hi = load8(p + n - 8) >> (8 * (16 - n));
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        lo = a | ((uint64_t{b} >> (8 * (8 - n))) << 32);
    } else {
        lo = uint64_t{p[0]} | uint64_t{p[n / 2]} << (8 * (n / 2)) | uint64_t{p[n - 1]} << (8 * (n - 1));
    }
    return _mm_set_epi64x(static_cast<int64_t>(hi), static_cast<int64_t>(lo));
}

// Bytes with the top bit flipped, so that signed comparisons order them as unsigned bytes.
inline __m128i flipped(int c) { return _mm_set1_epi8(static_cast<char>(c ^ 0x80)); }
inline __m128i above(__m128i s, int c) { return _mm_cmpgt_epi8(s, flipped(c)); }
inline __m128i below(__m128i s, int c) { return _mm_cmplt_epi8(s, flipped(c)); }

// What the blocks so far have seen: the previous block (flipped), the lanes found malformed, and the units.
struct VectorCount {
    __m128i prev = flipped(0), errors = _mm_setzero_si128(), units = _mm_setzero_si128();
};

// Counts and validates 16 bytes without a branch on the text (mixed text would mispredict them all): every byte
// that a lead byte 1 to 3 places before it requires must be a continuation byte and no other, lead bytes that never
// occur are refused, and the byte after E0, ED, F0 and F4 must be in its narrower range. A lane counts one unit
// unless it continues a sequence, two for a four-byte lead.
[[gnu::always_inline]] inline void countBlock(VectorCount& c, __m128i raw) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i s = _mm_xor_si128(raw, flipped(0));
    __m128i s1 = _mm_or_si128(_mm_slli_si128(s, 1), _mm_srli_si128(c.prev, 15));
    __m128i s2 = _mm_or_si128(_mm_slli_si128(s, 2), _mm_srli_si128(c.prev, 14));
    __m128i s3 = _mm_or_si128(_mm_slli_si128(s, 3), _mm_srli_si128(c.prev, 13));
    __m128i cont = _mm_cmpgt_epi8(_mm_set1_epi8(-64), raw);  // 0x80..0xBF, signed
    __m128i fourByteLead = above(s, 0xEF);
    __m128i required = _mm_or_si128(above(s1, 0xBF), _mm_or_si128(above(s2, 0xDF), above(s3, 0xEF)));
    __m128i bad = _mm_xor_si128(cont, required);
    bad = _mm_or_si128(bad, above(s, 0xF4));
    bad = _mm_or_si128(bad, _mm_and_si128(above(s, 0xBF), below(s, 0xC2)));
    // After E0 a byte below A0 is overlong, after ED one from A0 a surrogate; after F0 one below 90 is overlong,
    // after F4 one from 90 above U+10FFFF.
    __m128i e0 = _mm_cmpeq_epi8(s1, flipped(0xE0)), ed = _mm_cmpeq_epi8(s1, flipped(0xED));
    __m128i f0 = _mm_cmpeq_epi8(s1, flipped(0xF0)), f4 = _mm_cmpeq_epi8(s1, flipped(0xF4));
    bad = _mm_or_si128(bad, _mm_and_si128(_mm_xor_si128(above(s, 0x9F), e0), _mm_or_si128(e0, ed)));
    bad = _mm_or_si128(bad, _mm_and_si128(_mm_xor_si128(above(s, 0x8F), f0), _mm_or_si128(f0, f4)));
    c.errors = _mm_or_si128(c.errors, bad);
    __m128i units = _mm_add_epi8(_mm_andnot_si128(cont, one), _mm_and_si128(fourByteLead, one));
    c.units = _mm_add_epi64(c.units, _mm_sad_epu8(units, _mm_setzero_si128()));
    c.prev = s;
}

inline size_t laneSum(__m128i v) {
    return static_cast<size_t>(_mm_cvtsi128_si64(v)) + static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
}

// Units are the bytes less the continuation bytes plus the four-byte leads; false when the text is not well-formed.
// With kCopy the blocks are also stored at `to` as they are read (the last one whole, zeros past the text).
template <bool kCopy>
bool lengthVector(const unsigned char* begin, const unsigned char* end, size_t& units, unsigned char* to) {
    VectorCount c;
    auto p = begin;
    for (; end - p >= 16; p += 16, to += kCopy ? 16 : 0) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if constexpr (kCopy) _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
        countBlock(c, block);
    }
    // The zeros after a partial block count a unit each.
    size_t padding = 0;
    if (p < end) {
        __m128i block = loadPartial(p, static_cast<size_t>(end - p));
        if constexpr (kCopy) _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
        countBlock(c, block);
        padding = 16 - static_cast<size_t>(end - p);
    }
    // A sequence cut off by the end of the text (the zeros after a partial block catch most, not all).
    size_t n = static_cast<size_t>(end - begin);
    bool cut = end[-1] >= 0xC0 || (n >= 2 && end[-2] >= 0xE0) || (n >= 3 && end[-3] >= 0xF0);
    if (cut || _mm_movemask_epi8(c.errors) != 0) return false;
    units = laneSum(c.units) - padding;
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define DW_UTF16_LOOKUP 1
// With SSSE3 (nearly every x86-64 processor, but not the baseline, so chosen at run time) the rules are nibble
// lookups: the faults a pair of adjacent bytes can show, as bits, are the AND of three tables indexed by the first
// byte's high and low nibble and the second byte's high nibble. Each fault is such a conjunction by construction.
enum : uint8_t {
    kTooShort = 1,    // a lead byte not followed by a continuation byte
    kTooLong = 2,     // a continuation byte after an ASCII byte
    kOverlong3 = 4,   // E0 80..9F
    kSurrogate = 8,   // ED A0..BF
    kOverlong2 = 16,  // C0 or C1 and anything
    kTooLarge = 32,   // F4 90..BF, F5..FF 90..BF
    kF80 = 64,        // F0 80..8F (overlong), F5..FF 80..8F (too large)
    kTwoConts = 128   // two continuation bytes: right only where a lead two or three places back asks for it
};

struct NibbleTables {
    std::array<uint8_t, 16> high1{}, low1{}, high2{};
};

constexpr NibbleTables makeNibbleTables() {
    NibbleTables t;
    auto mark = [&](uint8_t bit, auto inHigh1, auto inLow1, auto inHigh2) {
        for (int i = 0; i < 16; ++i) {
            if (inHigh1(i)) t.high1[i] |= bit;
            if (inLow1(i)) t.low1[i] |= bit;
            if (inHigh2(i)) t.high2[i] |= bit;
        }
    };
    auto any = [](int) { return true; };
    auto is = [](int v) { return [v](int i) { return i == v; }; };
    auto from = [](int lo, int hi) { return [lo, hi](int i) { return i >= lo && i <= hi; }; };
    mark(kTooShort, from(0xC, 0xF), any, [](int h) { return h < 8 || h > 0xB; });
    mark(kTooLong, from(0, 7), any, from(8, 0xB));
    mark(kOverlong3, is(0xE), is(0), from(8, 9));
    mark(kSurrogate, is(0xE), is(0xD), from(0xA, 0xB));
    mark(kOverlong2, is(0xC), from(0, 1), any);
    mark(kTooLarge, is(0xF), from(4, 0xF), from(9, 0xB));
    mark(
        kF80, is(0xF), [](int l) { return l == 0 || l >= 5; }, is(8));
    mark(kTwoConts, from(8, 0xB), any, from(8, 0xB));
    return t;
}
constexpr NibbleTables kNibbles = makeNibbleTables();

struct LookupCount {
    __m128i prev = _mm_setzero_si128(), errors = _mm_setzero_si128(), units = _mm_setzero_si128();
};

__attribute__((target("ssse3"), always_inline)) inline void lookupBlock(LookupCount& c, __m128i in, __m128i high1,
                                                                        __m128i low1, __m128i high2) {
    const __m128i nibble = _mm_set1_epi8(0x0F), one = _mm_set1_epi8(1);
    __m128i prev1 = _mm_alignr_epi8(in, c.prev, 15);
    __m128i prev2 = _mm_alignr_epi8(in, c.prev, 14);
    __m128i prev3 = _mm_alignr_epi8(in, c.prev, 13);
    __m128i faults =
        _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(high1, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                                    _mm_shuffle_epi8(low1, _mm_and_si128(prev1, nibble))),
                      _mm_shuffle_epi8(high2, _mm_and_si128(_mm_srli_epi16(in, 4), nibble)));
    // 0x80 where a lead two or three places back (E0 and up, F0 and up) asks for a continuation byte.
    __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    __m128i asked = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    c.errors = _mm_or_si128(c.errors, _mm_xor_si128(faults, asked));
    // One unit a lane, none for a continuation byte (its mask is -1), one more for a four-byte lead.
    __m128i cont = _mm_cmpgt_epi8(_mm_set1_epi8(-64), in);
    __m128i fourByteLead = _mm_min_epu8(_mm_subs_epu8(in, _mm_set1_epi8(static_cast<char>(0xEF))), one);
    __m128i units = _mm_add_epi8(_mm_add_epi8(one, cont), fourByteLead);
    c.units = _mm_add_epi64(c.units, _mm_sad_epu8(units, _mm_setzero_si128()));
    c.prev = in;
}

template <bool kCopy>
__attribute__((target("ssse3"))) bool lengthLookup(const unsigned char* begin, const unsigned char* end, size_t& units,
                                                   unsigned char* to) {
    auto table = [](const std::array<uint8_t, 16>& t) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data()));
    };
    const __m128i high1 = table(kNibbles.high1), low1 = table(kNibbles.low1), high2 = table(kNibbles.high2);
    LookupCount c;
    auto p = begin;
    for (; end - p >= 16; p += 16, to += kCopy ? 16 : 0) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if constexpr (kCopy) _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
        lookupBlock(c, block, high1, low1, high2);
    }
    size_t padding = 0;
    if (p < end) {
        __m128i block = loadPartial(p, static_cast<size_t>(end - p));
        if constexpr (kCopy) _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
        lookupBlock(c, block, high1, low1, high2);
        padding = 16 - static_cast<size_t>(end - p);
    }
    size_t n = static_cast<size_t>(end - begin);
    bool cut = end[-1] >= 0xC0 || (n >= 2 && end[-2] >= 0xE0) || (n >= 3 && end[-3] >= 0xF0);
    // Faults are any bit of a lane.
    if (cut || _mm_movemask_epi8(_mm_cmpeq_epi8(c.errors, _mm_setzero_si128())) != 0xFFFF) return false;
    units = laneSum(c.units) - padding;
    return true;
}

bool detectSsse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}
// False until set (also for a count made while other files' statics are being built, which then takes SSE2).
const bool gSsse3 = detectSsse3();
#endif
#endif

}  // namespace

size_t length(std::string_view text) {
    auto begin = reinterpret_cast<const unsigned char*>(text.data());
    auto end = begin + text.size();
    if (begin == end) return 0;
    size_t units;
#if defined(DW_UTF16_LOOKUP)
    if (gSsse3 ? lengthLookup<false>(begin, end, units, nullptr) : lengthVector<false>(begin, end, units, nullptr))
        return units;
#elif defined(__SSE2__)
    if (lengthVector<false>(begin, end, units, nullptr)) return units;
#else
    if (lengthWellFormed(begin, end, units)) return units;
#endif
    return lengthExact(begin, end);
}

size_t copyLength(std::string_view text, char* to) {
    auto begin = reinterpret_cast<const unsigned char*>(text.data());
    auto end = begin + text.size();
    if (begin == end) return 0;
#if defined(__SSE2__)
    auto out = reinterpret_cast<unsigned char*>(to);
    size_t units;
#if defined(DW_UTF16_LOOKUP)
    if (gSsse3 ? lengthLookup<true>(begin, end, units, out) : lengthVector<true>(begin, end, units, out)) return units;
#else
    if (lengthVector<true>(begin, end, units, out)) return units;
#endif
    // Copied already; only the count is left.
    return lengthExact(begin, end);
#else
    std::memcpy(to, text.data(), text.size());
    return length(text);
#endif
}

Advance advance(std::string_view text, size_t units, size_t& bytes) {
    bool clean = true;
    return advance(text, units, bytes, clean);
}

Advance advance(std::string_view text, size_t units, size_t& bytes, bool& clean) {
    clean = true;
    auto begin = reinterpret_cast<const unsigned char*>(text.data());
    // Walked as well-formed text and checked afterwards; only text that is not well-formed takes the exact walk.
    if (text.size() >= 8 && asciiPrefix(begin) >= units) {
        bytes = units;
        return Advance::ok;
    }
    if (size_t b; advanceWellFormed(text, units, b) == Advance::ok && wellFormed(begin, begin + b)) {
        bytes = b;
        return Advance::ok;
    }
    auto p = begin, end = begin + text.size();
    if (units > text.size()) {  // every unit takes at least one byte
        bytes = text.size();
        return Advance::pastEnd;
    }
    while (units > 0) {
        if (p == end) {
            bytes = text.size();
            return Advance::pastEnd;
        }
        if (end - p >= 8) {
            size_t ascii = asciiPrefix(p);
            if (ascii > units) ascii = units;
            p += ascii;
            units -= ascii;
            if (ascii == 8 || units == 0) continue;
        } else if (*p < 0x80) {
            ++p;
            --units;
            continue;
        }
        while (units > 0 && p < end && *p >= 0x80) {
            size_t u;
            size_t n = sequence(p, end, u, clean);
            if (u > units) {
                bytes = static_cast<size_t>(p - begin);
                return Advance::splitPair;
            }
            p += n;
            units -= u;
        }
    }
    bytes = static_cast<size_t>(p - begin);
    return Advance::ok;
}

Advance advanceWellFormed(std::string_view text, size_t units, size_t& bytes) {
    auto begin = reinterpret_cast<const unsigned char*>(text.data());
    auto p = begin, end = begin + text.size();
    if (units > text.size()) {
        bytes = text.size();
        return Advance::pastEnd;
    }
    if (end - p >= 8 && asciiPrefix(p) >= units) {  // short ASCII data, the common case
        bytes = units;
        return Advance::ok;
    }
    // Whole words while they hold no more units than are left: a character's units are counted at its lead byte
    // (two for a four-byte lead), continuation bytes count none. Four words at a time first, summed per byte.
    while (units >= 32 && end - p >= 32) {
        uint64_t perByte = unitsPerByte(load8(p)) + unitsPerByte(load8(p + 8)) + unitsPerByte(load8(p + 16)) +
                           unitsPerByte(load8(p + 24));
        size_t u = static_cast<size_t>((perByte * 0x0101010101010101ull) >> 56);
        if (u > units) break;
        units -= u;
        p += 32;
    }
    while (units > 0 && end - p >= 8) {
        size_t u = static_cast<size_t>((unitsPerByte(load8(p)) * 0x0101010101010101ull) >> 56);
        if (u > units) break;
        units -= u;
        p += 8;
    }
    // The last character within the next word: the running sum of units per byte, and the first byte where it
    // reaches what is left.
    if constexpr (std::endian::native == std::endian::little) {
        if (units > 0 && units <= 16 && end - p >= 8) {
            uint64_t running = unitsPerByte(load8(p)) * 0x0101010101010101ull;
            uint64_t reached = ((running | kHighBits) - units * 0x0101010101010101ull) & kHighBits;
            if (reached) {
                size_t k = static_cast<size_t>(std::countr_zero(reached)) / 8;
                if (((running >> (8 * k)) & 0xFF) > units) {
                    bytes = static_cast<size_t>(p - begin) + k;
                    return Advance::splitPair;
                }
                p += k + 1;
                units = 0;
            }
        }
    }
    // The last few bytes one by one, by the same count; then the rest of the last character.
    while (units > 0) {
        if (p >= end) {
            bytes = text.size();
            return Advance::pastEnd;
        }
        unsigned char c = *p;
        size_t u = static_cast<size_t>(!cont(c)) + static_cast<size_t>(c >= 0xF0);
        if (u > units) {
            bytes = static_cast<size_t>(p - begin);
            return Advance::splitPair;
        }
        units -= u;
        ++p;
    }
    while (p < end && cont(*p)) ++p;
    bytes = static_cast<size_t>(p - begin);
    return Advance::ok;
}

bool firstMalformed(std::string_view text, size_t& at, size_t& size, const char*& what) {
    auto begin = reinterpret_cast<const unsigned char*>(text.data());
    auto p = begin, end = begin + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        size_t units;
        bool clean = true;
        size_t n = sequence(p, end, units, clean);
        if (clean) {
            p += n;
            continue;
        }
        at = static_cast<size_t>(p - begin);
        unsigned char c = p[0], next = end - p > 1 ? p[1] : 0;
        const Lead& lead = kLeads[c];
        // The bytes the lead byte promises, as far as they are continuation bytes.
        size_t promised = lead.length ? lead.length : (c == 0xC0 || c == 0xC1) ? 2 : 1;
        size = 1;
        while (size < promised && p + size < end && cont(p[size])) ++size;
        if (c == 0xC0 || c == 0xC1 || (c == 0xE0 && cont(next) && next < 0xA0) ||
            (c == 0xF0 && cont(next) && next < 0x90))
            what = "an overlong encoding";
        else if (c == 0xED && cont(next) && next > 0x9F) what = "an encoded surrogate (a lone half of a UTF-16 pair)";
        else if (c == 0xF4 && cont(next) && next > 0x8F) what = "a code point above U+10FFFF";
        else if (cont(c)) what = "a continuation byte without a lead byte";
        else if (lead.length == 0) what = "a byte that never occurs in UTF-8";
        else what = "a truncated sequence";
        return true;
    }
    return false;
}

}  // namespace util::utf16
