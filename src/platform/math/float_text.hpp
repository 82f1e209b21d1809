// Floating-point numbers to and from text, with std::to_chars/std::from_chars's results: the same characters, the
// same end pointer and the same std::errc. Standard libraries without the floating-point overloads (the web
// build's libc++) get them through snprintf and strtof/strtod in the "C" locale's terms; elsewhere the standard
// overloads are called as they are.
#pragma once

#include <charconv>

namespace dw::float_text {

// `precision` digits as printf's %.*g (general) or %.*e (scientific); std::errc::value_too_large when
// [first, last) is too short (then ptr is last).
std::to_chars_result toChars(char* first, char* last, float value, std::chars_format format, int precision);

// A decimal number (or inf, infinity, nan, nan(...)), an optional leading '-' and nothing else: no spaces, no '+',
// no hexadecimal. Out of range (too large, or a non-zero number that would read as zero) gives
// std::errc::result_out_of_range and leaves `value` as it was.
std::from_chars_result fromChars(const char* first, const char* last, float& value);
std::from_chars_result fromChars(const char* first, const char* last, double& value);

// The snprintf/strtof/strtod forms, built everywhere so that native tests hold them to the standard library's.
namespace fallback {
std::to_chars_result toChars(char* first, char* last, float value, std::chars_format format, int precision);
std::from_chars_result fromChars(const char* first, const char* last, float& value);
std::from_chars_result fromChars(const char* first, const char* last, double& value);
}  // namespace fallback

}  // namespace dw::float_text
