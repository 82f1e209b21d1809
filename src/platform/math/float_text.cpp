/*
 * Converts floating-point numbers to and from text with the interface of the standard charconv
 * functions. Where the library provides these for floating point, the public functions pass
 * straight through; otherwise they call the fallback versions, built on snprintf, strtof and
 * strtod. Fallback reading first measures how much of the text is a number, converts a copy of
 * just that part, and then sorts out overflow and underflow. On failure the caller's value is left
 * as it was.
 */
#include "platform/math/float_text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <version>

namespace dw::float_text {

#if defined(__cpp_lib_to_chars)

std::to_chars_result toChars(char* first, char* last, float value, std::chars_format format, int precision) {
    return std::to_chars(first, last, value, format, precision);
}

// The general format takes both "12.5" and "1.25e1" but no hexadecimal: "0x10" reads as 0 and
// stops at the 'x'.
std::from_chars_result fromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value, std::chars_format::general);
}

std::from_chars_result fromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value, std::chars_format::general);
}

#else

std::to_chars_result toChars(char* first, char* last, float value, std::chars_format format, int precision) {
    return fallback::toChars(first, last, value, format, precision);
}

std::from_chars_result fromChars(const char* first, const char* last, float& value) {
    return fallback::fromChars(first, last, value);
}

std::from_chars_result fromChars(const char* first, const char* last, double& value) {
    return fallback::fromChars(first, last, value);
}

#endif

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `lower` must be in lower case, since only the input is folded. Running out of input is a
// mismatch, so nothing at or past `last` is read.
bool startsWithNoCase(const char* p, const char* last, const char* lower) {
    for (; *lower; ++p, ++lower) {
        if (p == last) return false;
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *lower) return false;
    }
    return true;
}

// The end of the longest prefix that from_chars would read as a number, or `first` when there is none. strtod
// alone would also take spaces, '+' and hexadecimal, and needs a terminated string.
const char* numberEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    // The longer word is tried first; otherwise "infinity" would match "inf" and leave "inity"
    // unread.
    if (startsWithNoCase(p, last, "infinity")) return p + 8;
    if (startsWithNoCase(p, last, "inf")) return p + 3;
    if (startsWithNoCase(p, last, "nan")) {
        p += 3;
        // nan(n-char-sequence) counts only with its closing parenthesis.
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (isDigit(*q) || *q == '_' || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z'))) ++q;
            if (q != last && *q == ')') return q + 1;
        }
        return p;
    }
    const char* digitsStart = p;
    while (p != last && isDigit(*p)) ++p;
    // Digits on either side of the point are enough: "5." and ".5" are numbers, a lone "." is not.
    bool any = p != digitsStart;
    if (p != last && *p == '.') {
        const char* fraction = ++p;
        while (p != last && isDigit(*p)) ++p;
        any = any || p != fraction;
    }
    // Returns `first` and not `p`, so a lone "-" counts as nothing read.
    if (!any) return first;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* exponent = q;
        while (q != last && isDigit(*q)) ++q;
        if (q != exponent) p = q;  // an 'e' without digits is not part of the number
    }
    return p;
}

// True when the number's digits are all zeros (so a zero result is exact, not an underflow).
bool zeroDigits(const char* first, const char* end) {
    // The exponent is left out: in "0e5" the 5 does not make the number nonzero.
    for (const char* p = first; p != end && *p != 'e' && *p != 'E'; ++p)
        if (*p >= '1' && *p <= '9') return false;
    return true;
}

template <class T, class Parse>
std::from_chars_result parse(const char* first, const char* last, T& value, Parse strtoT) {
    const char* end = numberEnd(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    // The copy supplies the terminator strtod needs and keeps it inside the measured part: for
    // "0x10" it sees only "0".
    std::string text(first, end);
    T v = strtoT(text.c_str(), nullptr);
    const char* sign = *first == '-' ? first + 1 : first;
    // An infinite result is valid only if the text spelled it out. "-inf" passes, whereas "1e999"
    // has overflowed.
    if (std::isinf(v) && *sign != 'i' && *sign != 'I') return {end, std::errc::result_out_of_range};
    // "1e-999" comes back as 0 although it has a nonzero digit, so it is reported as out of range;
    // "0.000" is accepted.
    if (v == 0 && !zeroDigits(first, end)) return {end, std::errc::result_out_of_range};
    value = v;
    return {end, std::errc()};
}

}  // namespace

std::to_chars_result fallback::toChars(char* first, char* last, float value, std::chars_format format, int precision) {
    char buf[128];
    // With precision 2, 1234 becomes "1.23e+03" in scientific format and "1.2e+03" in general
    // format, where the precision counts all significant digits.
    const char* spec = format == std::chars_format::scientific ? "%.*e" : "%.*g";
    int n = std::snprintf(buf, sizeof buf, spec, precision, static_cast<double>(value));
    // snprintf returns the length it needed, so n >= sizeof buf means the text was cut. Exactly
    // filling the caller's range is fine, because no terminator is copied there.
    if (n < 0 || n >= static_cast<int>(sizeof buf) || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buf, static_cast<size_t>(n));
    return {first + n, std::errc()};
}

std::from_chars_result fallback::fromChars(const char* first, const char* last, float& value) {
    // strtof rounds straight to float; going through strtod would round twice and could differ in
    // the last bit.
    return parse(first, last, value, [](const char* s, char** e) { return std::strtof(s, e); });
}

std::from_chars_result fallback::fromChars(const char* first, const char* last, double& value) {
    return parse(first, last, value, [](const char* s, char** e) { return std::strtod(s, e); });
}

}  // namespace dw::float_text
