#include "util/cfg/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace util::number_text {
namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Splits off one leading sign; false when what is left is empty.
bool splitSign(std::string_view& s, bool& negative) {
    s = trim(s);
    negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    return !s.empty();
}

bool equalsIgnoreCase(std::string_view a, std::string_view lowerB) {
    if (a.size() != lowerB.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerB[i]) return false;
    }
    return true;
}

// Magnitude of a run of decimal digits; none when anything else is there or it does not fit 64 bits.
std::optional<uint64_t> digits(std::string_view s) {
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

constexpr double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

size_t formatFloat(float value, char* buf) {
    if (std::isnan(value)) {
        std::memcpy(buf, "NaN", 3);
        return 3;
    }
    if (std::isinf(value)) {
        if (value > 0) {
            std::memcpy(buf, "Infinity", 8);
            return 8;
        }
        std::memcpy(buf, "-Infinity", 9);
        return 9;
    }
    auto res = std::to_chars(buf, buf + 32, value, std::chars_format::general, 7);
    size_t n = static_cast<size_t>(res.ptr - buf);
    for (size_t i = 0; i < n; ++i)
        if (buf[i] == 'e') {
            buf[i] = 'E';
            break;
        }
    return n;
}

void appendFloat(std::string& out, float value) {
    char buf[32];
    out.append(buf, formatFloat(value, buf));
}

std::string floatText(float value) {
    char buf[32];
    return std::string(buf, formatFloat(value, buf));
}

float round6(float value) {
    float scaled = value * 1000000.0f;
    if (!std::isfinite(scaled)) return value;
    return std::nearbyint(scaled) * 0.000001f;
}

float roundDecimals(float value, int decimals) {
    if (decimals < 0 || decimals > 15)
        throw std::out_of_range("Cfg rounding: the number of decimals must be 0..15, not " + std::to_string(decimals));
    double scale = kPow10[decimals];
    double scaled = static_cast<double>(value) * scale;
    if (!std::isfinite(scaled)) return value;
    return static_cast<float>(std::nearbyint(scaled) / scale);
}

std::optional<int32_t> parseInt(std::string_view text) {
    bool negative;
    if (!splitSign(text, negative)) return std::nullopt;
    auto m = digits(text);
    if (!m) return std::nullopt;
    if (negative) {
        if (*m > uint64_t{1} << 31) return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(*m));
    }
    if (*m > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(*m);
}

std::optional<uint32_t> parseUInt(std::string_view text) {
    bool negative;
    if (!splitSign(text, negative)) return std::nullopt;
    auto m = digits(text);
    if (!m) return std::nullopt;
    if (negative) return *m == 0 ? std::optional<uint32_t>(0) : std::nullopt;
    if (*m > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(*m);
}

std::optional<float> parseFloat(std::string_view text) {
    bool negative;
    if (!splitSign(text, negative)) return std::nullopt;
    float v;
    if (equalsIgnoreCase(text, "infinity")) {
        v = std::numeric_limits<float>::infinity();
    } else if (equalsIgnoreCase(text, "nan")) {
        v = std::numeric_limits<float>::quiet_NaN();
    } else {
        char c = text.front();
        if (!((c >= '0' && c <= '9') || c == '.')) return std::nullopt;  // keeps "inf" and hex forms out
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
        if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    }
    return negative ? -v : v;
}

}  // namespace util::number_text
