#include "util/cfg/utf16.hpp"

#include <cstdint>
#include <cstring>

namespace util::utf16 {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline bool cont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte length of the sequence at p (1 for anything malformed); `units` receives its UTF-16 length.
inline size_t sequence(const unsigned char* p, const unsigned char* end, size_t& units) {
    unsigned char c = p[0];
    units = 1;
    size_t left = static_cast<size_t>(end - p);
    if (c < 0xC2) return 1;  // ASCII, continuation byte or overlong lead
    if (c < 0xE0) return left >= 2 && cont(p[1]) ? 2 : 1;
    if (c < 0xF0) {
        if (left < 3 || !cont(p[2])) return 1;
        unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;  // no overlongs, no surrogates
        return p[1] >= lo && p[1] <= hi ? 3 : 1;
    }
    if (c < 0xF5) {
        if (left < 4 || !cont(p[2]) || !cont(p[3])) return 1;
        unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        if (p[1] < lo || p[1] > hi) return 1;
        units = 2;
        return 4;
    }
    return 1;
}

inline bool asciiWord(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (w & kHighBits) == 0;
}

}  // namespace

size_t length(std::string_view text) {
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    auto end = p + text.size();
    size_t total = 0;
    while (p < end) {
        if (end - p >= 8 && asciiWord(p)) {
            p += 8;
            total += 8;
            continue;
        }
        size_t units;
        p += sequence(p, end, units);
        total += units;
    }
    return total;
}

Advance advance(std::string_view text, size_t units, size_t& bytes) {
    auto begin = reinterpret_cast<const unsigned char*>(text.data());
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
        if (units >= 8 && end - p >= 8 && asciiWord(p)) {
            p += 8;
            units -= 8;
            continue;
        }
        size_t u;
        size_t n = sequence(p, end, u);
        if (u > units) {
            bytes = static_cast<size_t>(p - begin);
            return Advance::splitPair;
        }
        p += n;
        units -= u;
    }
    bytes = static_cast<size_t>(p - begin);
    return Advance::ok;
}

}  // namespace util::utf16
