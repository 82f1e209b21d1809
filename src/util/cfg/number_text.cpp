#include "util/cfg/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "platform/math/float_text.hpp"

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

constexpr double kPow10[52] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12,
                               1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25,
                               1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38,
                               1e39, 1e40, 1e41, 1e42, 1e43, 1e44, 1e45, 1e46, 1e47, 1e48, 1e49, 1e50, 1e51};

size_t exactGeneral7(float value, char* buf) {
    auto res = dw::float_text::toChars(buf, buf + 32, value, std::chars_format::general, 7);
    size_t n = static_cast<size_t>(res.ptr - buf);
    for (size_t i = 0; i < n; ++i)
        if (buf[i] == 'e') {
            buf[i] = 'E';
            break;
        }
    return n;
}

// The seven significant digits from a double-precision product, which is exact enough unless the value lies
// within a hair of a rounding tie; those (and anything unexpected) go to the exact but slower library routine.
// Checked against it for every float.
size_t fastGeneral7(float value, char* buf) {
    if (value == 0) {
        if (std::signbit(value)) {
            std::memcpy(buf, "-0", 2);
            return 2;
        }
        buf[0] = '0';
        return 1;
    }
    double t = std::fabs(static_cast<double>(value));
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    int biased = static_cast<int>((bits >> 23) & 0xFF);
    // floor(log10(t)) from the binary exponent (78913 / 2^18 is just below log10(2)), corrected below.
    int e10 = biased == 0 ? static_cast<int>(std::floor(std::log10(t))) : ((biased - 127) * 78913) >> 18;
    double scaled = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int s = 6 - e10;
        if (s < -31 || s > 51) return exactGeneral7(value, buf);
        scaled = s >= 0 ? t * kPow10[s] : t / kPow10[-s];
        if (scaled >= 10000000.0) ++e10;
        else if (scaled < 1000000.0) --e10;
        else break;
    }
    if (scaled < 1000000.0 || scaled >= 10000000.0) return exactGeneral7(value, buf);
    double frac = scaled - std::floor(scaled);
    if (std::fabs(frac - 0.5) < 1e-6) return exactGeneral7(value, buf);
    double rounded = std::nearbyint(scaled);
    if (rounded >= 10000000.0) {
        rounded = 1000000.0;
        ++e10;
    }
    auto n = static_cast<uint32_t>(rounded);
    char digits[7];
    for (int i = 6; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    int nd = 7;
    while (nd > 1 && digits[nd - 1] == '0') --nd;

    char* out = buf;
    if (value < 0) *out++ = '-';
    if (e10 < -4 || e10 >= 7) {
        *out++ = digits[0];
        if (nd > 1) {
            *out++ = '.';
            for (int i = 1; i < nd; ++i) *out++ = digits[i];
        }
        *out++ = 'E';
        int x = e10;
        *out++ = x < 0 ? '-' : '+';
        if (x < 0) x = -x;
        if (x >= 10) {
            *out++ = static_cast<char>('0' + x / 10);
            *out++ = static_cast<char>('0' + x % 10);
        } else {
            *out++ = '0';
            *out++ = static_cast<char>('0' + x);
        }
    } else if (e10 >= 0) {
        for (int i = 0; i <= e10; ++i) *out++ = i < nd ? digits[i] : '0';
        if (nd > e10 + 1) {
            *out++ = '.';
            for (int i = e10 + 1; i < nd; ++i) *out++ = digits[i];
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -e10 - 1; ++i) *out++ = '0';
        for (int i = 0; i < nd; ++i) *out++ = digits[i];
    }
    return static_cast<size_t>(out - buf);
}

constexpr float kPow10f[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr double kNegPow10[11] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10};

// The number texts the writer makes ("-12.5", "0.0001", "1.5E-05"): at most 2^24 as digits and a decimal exponent
// within 10 either way, read to the float the general reader gives. The digits are an exact float; a positive power
// of ten is one too, so one multiplication rounds correctly. A negative one is multiplied in double precision, whose
// error (about two units of the double's last place) decides the float only when the product lies that close to a
// midpoint between two floats; those few are divided exactly instead. False for anything else (signs, spaces, long
// digit runs, special values), which the general reader takes.
bool fastFloat(std::string_view s, float& out) {
    const char *p = s.data(), *end = p + s.size();
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    uint64_t m = 0;
    int digits = 0;
    const char* dot = nullptr;
    const char* first = p;
    // One loop over the digits on both sides of the point: the lengths vary from number to number.
    for (; p < end; ++p) {
        auto d = static_cast<unsigned>(*p - '0');
        if (d < 10) {
            m = m * 10 + d;
            ++digits;
        } else if (*p == '.' && !dot) {
            dot = p;
        } else {
            break;
        }
    }
    if (digits == 0 || dot == first || dot == p - 1) return false;  // "1." and ".5" go to the general reader
    int exponent = dot ? -static_cast<int>(p - dot - 1) : 0;
    if (p < end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool down = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        const char* e = p;
        int x = 0;
        while (p < end && *p >= '0' && *p <= '9' && p - e < 3) x = x * 10 + (*p++ - '0');
        if (p == e) return false;
        exponent += down ? -x : x;
    }
    if (p != end || digits > 18 || m > (uint64_t{1} << 24) || exponent < -10 || exponent > 10) return false;
    float v;
    if (exponent >= 0) {
        v = static_cast<float>(m) * kPow10f[exponent];
    } else {
        double d = static_cast<double>(m) * kNegPow10[-exponent];
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        // The 29 bits a float drops: 2^28 is the midpoint.
        uint64_t dropped = bits & ((uint64_t{1} << 29) - 1);
        if (dropped + 8 - (uint64_t{1} << 28) <= 16) v = static_cast<float>(m) / kPow10f[-exponent];
        else v = static_cast<float>(d);
    }
    out = negative ? -v : v;
    return true;
}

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
    return fastGeneral7(value, buf);
}

size_t formatFloatExact(float value, char* buf) {
    if (std::isnan(value) || std::isinf(value)) return formatFloat(value, buf);
    return exactGeneral7(value, buf);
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
    // Plain decimal text of up to 9 digits, as the writer makes it, needs no range check.
    if (!text.empty() && text.size() <= 10) {
        size_t i = text[0] == '-' ? 1 : 0;
        if (i < text.size() && text.size() - i <= 9) {
            int32_t v = 0;
            size_t j = i;
            for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) v = v * 10 + (text[j] - '0');
            if (j == text.size()) return i ? -v : v;
        }
    }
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
    if (float v; fastFloat(text, v)) return v;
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
        auto [p, ec] = dw::float_text::fromChars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    }
    return negative ? -v : v;
}

}  // namespace util::number_text
