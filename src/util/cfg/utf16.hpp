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

enum class Advance { ok, pastEnd, splitPair };

// Walks `units` code units from the start of `text`; on success `bytes` is how many bytes they take. `pastEnd`
// when the text is shorter; `splitPair` when the last unit would be the first half of a character above U+FFFF
// (`bytes` then points at that character).
Advance advance(std::string_view text, size_t units, size_t& bytes);

}  // namespace util::utf16
