// Number text of the Cfg format, in the invariant culture: "." as decimal point, no group separators, and never the
// C locale functions (printf/strtod), whose output depends on the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace util::number_text {

// "Near zero" for the conditional writers: 100 times the smallest subnormal float.
inline constexpr float kNearZero = 1.4012985e-43f;

// Seven significant digits in the general format: fixed notation for decimal exponents -4..6, otherwise
// "d.ddddddE+XX" (upper-case E, sign, at least two digits); "Infinity", "-Infinity", "NaN". Writes at most 32 chars
// into `buf` and returns how many.
size_t formatFloat(float value, char* buf);
// The same text through the library's exact conversion (slower); formatFloat gives the same for every float.
size_t formatFloatExact(float value, char* buf);
void appendFloat(std::string& out, float value);
std::string floatText(float value);

// Rounds to 6 decimals in single precision (times 1e6, half to even, times the float nearest 1e-6); a value whose
// scaled product is not finite is returned unchanged.
float round6(float value);
// Rounds to `decimals` decimals in double precision, half to even; a value whose scaled product is not finite is
// returned unchanged. Throws std::out_of_range when `decimals` is outside 0..15.
float roundDecimals(float value, int decimals);

// Strict readers: white space around the number and one leading "+" or "-" are allowed, then the whole rest must
// be the number; a number outside the type's range does not parse. The float reader also takes "Infinity" and "NaN"
// (any case, with a sign).
std::optional<int32_t> parseInt(std::string_view text);
std::optional<uint32_t> parseUInt(std::string_view text);
std::optional<float> parseFloat(std::string_view text);

}  // namespace util::number_text
