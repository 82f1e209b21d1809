#include "util/cfg/utf16.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// Sum of the bytes of a word whose bytes are at most 31 each.
inline size_t byteSum(uint64_t w) { return static_cast<size_t>((w * 0x0101010101010101ull) >> 56); }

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

// The byte-by-byte count, which also gives every malformed byte its one unit.
size_t lengthExact(std::string_view text);

}  // namespace

size_t length(std::string_view text) {
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    size_t units;
    if (lengthWellFormed(p, p + text.size(), units)) return units;
    return lengthExact(text);
}

namespace {
size_t lengthExact(std::string_view text) {
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    auto end = p + text.size();
    size_t total = 0;
    bool clean = true;
    while (p < end) {
        if (end - p >= 8) {
            size_t ascii = asciiPrefix(p);
            p += ascii;
            total += ascii;
            if (ascii == 8) continue;
        } else if (*p < 0x80) {
            ++p;
            ++total;
            continue;
        }
        // A run of non-ASCII characters (scripts without spaces come in runs).
        while (p < end && *p >= 0x80) {
            size_t units;
            p += sequence(p, end, units, clean);
            total += units;
        }
    }
    return total;
}
}  // namespace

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
