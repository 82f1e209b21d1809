/*
 * Holds the float_text functions and their portable fallback to one set of expectations for
 * reading and writing numbers. Tables list input, error code, characters consumed and resulting
 * value, and helper functions run a given implementation over them. NaN has a test of its own.
 * Where the standard overloads are available, a further test compares the fallback with them
 * directly on pseudo-random bit patterns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <version>

#include "platform/math/float_text.hpp"
#include "platform/math/random.hpp"

using namespace dw;

namespace {

// Placed in the output before each table read. Rows that fail expect it back, which proves that
// the output was left alone; 42 is exact in both float and double, so it can be compared directly.
constexpr float kUnchanged = 42.0f;

// Results as the native standard library gives them; the web build's fallback must match every row.
struct ReadCase {
    const char* text;
    // A value-initialised std::errc means success, which is why the successful rows contain
    // std::errc().
    std::errc ec;
    int used;      // characters read
    double value;  // what lands in the output (kUnchanged when it must not be written)
};

// Reading stops at the longest valid prefix: in "1e+" the exponent has no digits, so one character
// is used and the value is 1. A number out of range still reports its full length, 12 for
// "3.4028236e38", although no value is stored. Its neighbour ending in 35 rounds to the largest
// float and is accepted.
const ReadCase kFloatReads[] = {
    {"1.5", std::errc(), 3, 1.5},
    {"-0.25", std::errc(), 5, -0.25},
    {".5", std::errc(), 2, 0.5},
    {"5.", std::errc(), 2, 5},
    {"1.5x", std::errc(), 3, 1.5},
    {"1e", std::errc(), 1, 1},
    {"1e+", std::errc(), 1, 1},
    {"2E3", std::errc(), 3, 2000},
    {"0x1p3", std::errc(), 1, 0},  // no hexadecimal in the general format
    {"0e999999", std::errc(), 8, 0},
    {"3.4028235e38", std::errc(), 12, 3.4028234663852886e38},
    {"1e-40", std::errc(), 5, 9.99994610111476e-41},  // a subnormal float reads as one
    {"inf", std::errc(), 3, HUGE_VAL},
    {"-Infinity", std::errc(), 9, -HUGE_VAL},
    {"+1", std::errc::invalid_argument, 0, kUnchanged},
    {" 1", std::errc::invalid_argument, 0, kUnchanged},
    {"", std::errc::invalid_argument, 0, kUnchanged},
    {".", std::errc::invalid_argument, 0, kUnchanged},
    {"-", std::errc::invalid_argument, 0, kUnchanged},
    {"abc", std::errc::invalid_argument, 0, kUnchanged},
    {"3.4028236e38", std::errc::result_out_of_range, 12, kUnchanged},
    {"1e40", std::errc::result_out_of_range, 4, kUnchanged},
    {"1e-50", std::errc::result_out_of_range, 5, kUnchanged},
};

// These rows need double's range and precision: 1e308 fits here but would overflow a float. The
// last one shows that a trailing space is left unread.
const ReadCase kDoubleReads[] = {
    {"0.1", std::errc(), 3, 0.1},
    {"1e308", std::errc(), 5, 1e308},
    {"4.9e-324", std::errc(), 8, 4.9e-324},
    {"1e309", std::errc::result_out_of_range, 5, kUnchanged},
    {"1e-400", std::errc::result_out_of_range, 6, kUnchanged},
    {"12 ", std::errc(), 2, 12},
};

// T selects the precision under test and Read the implementation, so one table row can serve both
// the main function and the fallback.
template <class T, class Read>
void expectReads(const ReadCase& c, Read read) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    T v = kUnchanged;
    // The range ends before the terminating zero. For the empty text both pointers are equal, and
    // the reader must report an error without looking at a character.
    const char* end = c.text + std::strlen(c.text);
    auto r = read(c.text, end, v);
    EXPECT_EQ(r.ec, c.ec);
    EXPECT_EQ(r.ptr - c.text, c.used);
    // The table holds doubles, so the expected value is rounded to T before comparing. For float,
    // 3.4028234663852886e38 becomes exactly the largest finite value.
    EXPECT_EQ(v, static_cast<T>(c.value));
}

struct WriteCase {
    float value;
    std::chars_format format;
    int precision;
    const char* text;
};

// In general format the precision counts significant digits: 1234567 fits into 7 and stays plain,
// while 123456789 needs an exponent and is rounded to 1.234568e+08. 1e-5 also switches to an
// exponent, since plain notation ends at an exponent of -4. In scientific format the precision
// counts the digits after the point.
const WriteCase kWrites[] = {
    {0.1f, std::chars_format::general, 7, "0.1"},
    {1e-5f, std::chars_format::general, 7, "1e-05"},
    {123456789.0f, std::chars_format::general, 7, "1.234568e+08"},
    {1234567.0f, std::chars_format::general, 7, "1234567"},
    {-0.0f, std::chars_format::general, 7, "-0"},
    {std::numeric_limits<float>::infinity(), std::chars_format::general, 7, "inf"},
    {-std::numeric_limits<float>::infinity(), std::chars_format::general, 7, "-inf"},
    {std::numeric_limits<float>::quiet_NaN(), std::chars_format::general, 7, "nan"},
    {1.0f, std::chars_format::scientific, 6, "1.000000e+00"},
    {0.5f, std::chars_format::scientific, 6, "5.000000e-01"},
    {3.4028235e38f, std::chars_format::scientific, 6, "3.402823e+38"},
    {1.4e-45f, std::chars_format::scientific, 6, "1.401298e-45"},
    {2.5f, std::chars_format::scientific, 0, "2e+00"},  // ties to even, from the exact value
};

using ToChars = std::to_chars_result (*)(char*, char*, float, std::chars_format, int);

// Takes the writer as a function pointer, so the main function and the fallback go through
// identical checks.
void expectWrites(ToChars write) {
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.text);
        char buf[64];
        auto r = write(buf, buf + sizeof buf, c.value, c.format, c.precision);
        EXPECT_EQ(r.ec, std::errc());
        // The writer adds no terminating zero, so the text has to be cut at r.ptr.
        EXPECT_EQ(std::string(buf, r.ptr), c.text);
    }
    // "1.000000e+00" needs 12 characters, so 5 are too few. Failure is signalled by the error code
    // together with a pointer to the end of the buffer; the buffer's content is not examined.
    char small[5];
    auto r = write(small, small + sizeof small, 1.0f, std::chars_format::scientific, 6);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, small + sizeof small);
}

}  // namespace

TEST(FloatText, ReadsAsTheStandardLibraryDoes) {
    for (const ReadCase& c : kFloatReads) {
        expectReads<float>(c, [](const char* f, const char* l, float& v) { return float_text::fromChars(f, l, v); });
        expectReads<float>(
            c, [](const char* f, const char* l, float& v) { return float_text::fallback::fromChars(f, l, v); });
    }
    for (const ReadCase& c : kDoubleReads) {
        expectReads<double>(c, [](const char* f, const char* l, double& v) { return float_text::fromChars(f, l, v); });
        expectReads<double>(
            c, [](const char* f, const char* l, double& v) { return float_text::fallback::fromChars(f, l, v); });
    }
}

// NaN is kept out of the tables because it compares unequal even to itself, so the equality check
// used there would fail.
TEST(FloatText, ReadsNaNWithItsOptionalPayload) {
    // The unary plus turns each lambda into a plain function pointer. The two lambdas have
    // different types, and the list needs a common one.
    for (auto read : {+[](const char*f, const char*l, float&v) { return float_text::fromChars(f, l, v); },
                      +[](const char*f, const char*l, float&v) { return float_text::fallback::fromChars(f, l, v); }}) {
        // A payload counts as read only when it is closed and well formed: "NaN(12ab)" uses all 9
        // characters, while the unclosed "nan(" and the one containing a space stop after 3.
        for (auto [text, used] : {std::pair{"nan", 3}, {"NaN(12ab)", 9}, {"nan(", 3}, {"nan(1 )", 3}}) {
            SCOPED_TRACE(text);
            float v = 0;
            auto r = read(text, text + std::strlen(text), v);
            EXPECT_EQ(r.ec, std::errc());
            EXPECT_EQ(r.ptr - text, used);
            EXPECT_TRUE(std::isnan(v));
        }
    }
}

TEST(FloatText, WritesAsTheStandardLibraryDoes) {
    expectWrites(&float_text::toChars);
    expectWrites(&float_text::fallback::toChars);
}

#if defined(__cpp_lib_to_chars)
// Where the standard overloads exist, the fallback agrees with them across the whole range of floats.
TEST(FloatText, FallbackMatchesTheStandardLibraryOnRandomFloats) {
    // The fixed seed makes a failure repeatable; the bits printed with it identify the float.
    Random random(7);
    for (int i = 0; i < 20000; ++i) {
        // The random part supplies 31 bits. Doubling it leaves the lowest bit free for the parity
        // of i, so the sign bit and odd patterns are reached too. For example, 0x1fc00000 with an
        // even i gives 0x3f800000, which is 1.0f.
        uint32_t bits = static_cast<uint32_t>(random.range(0, 0x7fffffff)) * 2u + static_cast<uint32_t>(i & 1);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // A NaN would fail the equality comparison of fa and fb below even if both readers agreed.
        if (std::isnan(value)) continue;
        char a[64], b[64];
        for (auto [format, precision] :
             {std::pair{std::chars_format::general, 7}, {std::chars_format::scientific, 6}}) {
            auto ra = std::to_chars(a, a + sizeof a, value, format, precision);
            auto rb = float_text::fallback::toChars(b, b + sizeof b, value, format, precision);
            ASSERT_EQ(std::string(a, ra.ptr), std::string(b, rb.ptr)) << bits;
        }
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // float, so the readers are tested on digit strings of varying length.
        auto shortest = std::to_chars(a, a + sizeof a, value);
        float fa = 0, fb = 0;
        auto pa = std::from_chars(a, shortest.ptr, fa);
        auto pb = float_text::fallback::fromChars(a, shortest.ptr, fb);
        ASSERT_EQ(pa.ec, pb.ec) << bits;
        ASSERT_EQ(pa.ptr, pb.ptr) << bits;
        ASSERT_EQ(fa, fb) << bits;
        double da = 0, db = 0;
        // The same text is read again as a double, where it is rounded to a finer grid and usually
        // gives a different value from the widened float.
        auto qa = std::from_chars(a, shortest.ptr, da);
        auto qb = float_text::fallback::fromChars(a, shortest.ptr, db);
        ASSERT_EQ(qa.ec, qb.ec) << bits;
        ASSERT_EQ(da, db) << bits;
    }
}
#endif
