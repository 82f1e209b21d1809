// Lengths in UTF-16 code units over UTF-8 text, which is what Cfg lengths count.
//
// A well-formed sequence counts one unit below U+10000 and two above; every byte that is not part of a well-formed
// sequence (a stray continuation byte, a truncated or overlong sequence, an encoded surrogate) counts as one unit.
// The same rule applies on the writing and the reading side, so any byte string round-trips. "|" is ASCII and never
// part of a multi-byte sequence, so lengths of pieces separated by "|" add up.
#pragma once

#include <cstddef>
#include <string_view>

namespace util::utf16 {

size_t length(std::string_view text);
// Copies `text` to `to` and returns length(text), in one pass over the text. Whole blocks are stored, so `to` must
// have room for kCopySlack bytes past the text (what lands there is not part of the copy).
constexpr size_t kCopySlack = 16;
size_t copyLength(std::string_view text, char* to);

enum class Advance { ok, pastEnd, splitPair };

// Walks `units` code units from the start of `text`; on success `bytes` is how many bytes they take. `pastEnd`
// when the text is shorter; `splitPair` when the last unit would be the first half of a character above U+FFFF
// (`bytes` then points at that character).
Advance advance(std::string_view text, size_t units, size_t& bytes);
// The same, and `clean` tells whether the bytes walked were all well-formed UTF-8.
Advance advance(std::string_view text, size_t units, size_t& bytes, bool& clean);
// The same for text known to be well-formed UTF-8 that starts at a character boundary (faster: counts whole
// words without decoding characters).
Advance advanceWellFormed(std::string_view text, size_t units, size_t& bytes);
// The first byte sequence of `text` that is not well-formed UTF-8, for messages: false when there is none, else
// `at` and `size` locate it and `what` names the fault ("an overlong encoding", "an encoded surrogate", ...).
bool firstMalformed(std::string_view text, size_t& at, size_t& size, const char*& what);
// Whether `c` continues a multi-byte sequence (so no character starts there).
inline bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace util::utf16
