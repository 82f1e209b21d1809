// Round trips: random nested documents with characters beyond U+FFFF, and every value kind written and read back.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/math/float_text.hpp"
#include "platform/math/random.hpp"
#include "util/cfg/cfg.hpp"
#include "util/cfg/number_text.hpp"
#include "util/cfg/utf16.hpp"
#include "util/cfg_fixtures.hpp"

using namespace util;
using namespace util::DecodeExtensions;
using namespace cfg_fixtures;

namespace {

// A generated document: each entry holds either plain data or a nested document.
struct Entry {
    // When nested is set, children holds the content and data stays empty; otherwise it is the
    // other way round.
    std::string tag;
    std::string data;
    std::vector<Entry> children;
    bool nested = false;
};

// Well-formed characters of one to four bytes, the format's own splitter, and byte runs that are
// not valid UTF-8: a byte that never occurs, a cut sequence, a lone continuation byte and an
// encoded surrogate. Neighbours can join up: "\xE2\x82" followed by "\x80" is the single character
// U+2080.
const char* const kPieces[] = {"a",
                               "Z",
                               "0",
                               "|",
                               "||",
                               " ",
                               "\xC3\xA9",
                               "\xE2\x82\xAC",
                               "\xF0\x9F\x98\x80",
                               "\xF0\x9D\x84\x9E",
                               "\xFF",
                               "\xE2\x82",
                               "\x80",
                               "\n",
                               "\xED\xA0\x80"};

// Joins up to five random pieces; the upper bound of range is exclusive, as its use as an index
// into kPieces shows. The result may be empty, for tags as well as for data.
std::string randomText(dw::Random& rnd, bool forTag) {
    std::string s;
    int n = rnd.range(0, 6);
    for (int i = 0; i < n; ++i) {
        std::string_view p = kPieces[rnd.range(0, static_cast<int>(std::size(kPieces)))];
        // A tag ends at the first '|', so a splitter inside it would break the framing. Data may
        // hold one, since its end is given by the length. The piece is dropped, not drawn again,
        // so tags tend to be shorter.
        if (forTag && p.find('|') != std::string_view::npos) continue;
        s += p;
    }
    return s;
}

// Builds up to four entries. About one in three becomes a nested document while depth is above 0;
// each level passes on depth - 1, so the recursion ends at plain data.
std::vector<Entry> randomDocument(dw::Random& rnd, int depth) {
    std::vector<Entry> doc;
    int n = rnd.range(0, 5);
    for (int i = 0; i < n; ++i) {
        Entry e;
        e.tag = randomText(rnd, true);
        if (depth > 0 && rnd.range(0, 3) == 0) {
            e.nested = true;
            e.children = randomDocument(rnd, depth - 1);
        } else {
            e.data = randomText(rnd, false);
        }
        doc.push_back(std::move(e));
    }
    return doc;
}

// Mirrors the Entry tree: children are encoded first, and the finished encoder is added as the
// data of its tag.
CfgEncoder encode(const std::vector<Entry>& doc) {
    CfgEncoder out;
    for (const auto& e : doc) {
        if (e.nested) out.Add(e.tag, encode(e.children));
        else out.Add_String(e.tag, e.data);
    }
    return out;
}

// UTF-16 length by a separate route: code points of well-formed sequences, one unit per other byte.
size_t referenceUnits(std::string_view s) {
    size_t units = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The leading bits give the sequence length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is
        // 14, so three; 0xF0 >> 3 is 30, so four. Continuation bytes and 0xF8 upwards get 0, which
        // marks them as malformed.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length must be checked against the end of the text before the loop below reads the
        // continuation bytes.
        bool ok = len > 0 && i + len <= s.size();
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            // Each continuation byte adds six bits: for C3 A9, 3 << 6 | 0x29 gives 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point each length may carry, indexed by length. It rejects overlong
        // forms: C0 80 decodes to 0, below the 0x80 needed for two bytes.
        static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            // Code points from U+10000 take a surrogate pair in UTF-16, so F0 9F 98 80 counts as 2
            // units and E2 82 AC as 1.
            units += cp >= 0x10000 ? 2 : 1;
            i += len;
        } else {
            // A malformed sequence gives up just its first byte, and reading resumes at the next
            // one. So E2 82 at the end of a text counts 2, and the encoded surrogate ED A0 80
            // counts 3.
            units += 1;
            i += 1;
        }
    }
    return units;
}

// Walks the text and the generated entries in step and recurses into nested data, so a mismatch at
// any depth is reported.
void expectSame(const std::vector<Entry>& doc, std::string_view text) {
    CfgDecoder d(text);
    size_t i = 0;
    for (std::string_view tag : d) {
        // Guards the indexing below when the decoder yields more entries than were generated. A
        // failed ASSERT leaves just this call, not the callers in the recursion.
        ASSERT_LT(i, doc.size());
        EXPECT_EQ(tag, doc[i].tag);
        std::string_view data = d.GetData();
        if (doc[i].nested) expectSame(doc[i].children, data);
        else EXPECT_EQ(data, doc[i].data);
        ++i;
    }
    // Catches the opposite case, a decoder that stops before the last generated entry.
    EXPECT_EQ(i, doc.size());
}

void expectLengthsMatch(std::string_view text, const std::vector<Entry>& doc) {
    // Every length token equals the UTF-16 length of its data.
    CfgDecoder d(text);
    size_t i = 0;
    for (std::string_view tag : d) {
        (void)tag;
        // The returned view must point into the text, even when it is empty, because the token is
        // found by stepping back from its start.
        std::string_view data = d.GetData();
        // The token sits just before the data: "...|<token>|<data>|".
        const char* p = data.data() - 1;
        // p is on the '|' after the token; q moves back until the character before it is the '|'
        // that closes the tag. For "t|12|..." the range from q to p is "12".
        const char* q = p;
        while (q[-1] != '|') --q;
        // Comparing as text also rules out leading zeros and signs, which a comparison of numbers
        // would let through.
        EXPECT_EQ(std::string(q, p), std::to_string(referenceUnits(data)));
        if (doc[i].nested) expectLengthsMatch(data, doc[i].children);
        ++i;
    }
}

}  // namespace

TEST(CfgRoundTrip, RandomNestedDocumentsComeBackEntryForEntry) {
    // The fixed seed makes each run generate the same documents, so a reported round can be
    // reproduced.
    dw::Random rnd(20240611);
    for (int round = 0; round < 300; ++round) {
        std::vector<Entry> doc = randomDocument(rnd, 4);
        CfgEncoder e = encode(doc);
        std::string text = e.ToString();
        // The encoder's own count must agree with a count of the finished text. Malformed bytes at
        // the end of one part cannot join the next, because an ASCII '|' stands between them.
        EXPECT_EQ(e.Units(), referenceUnits(text));
        expectSame(doc, text);
        expectLengthsMatch(text, doc);
        // Stops at the first bad round, so the log shows one failing document and not up to 300.
        if (HasFailure()) {
            ADD_FAILURE() << "round " << round << ": " << text;
            break;
        }
    }
}

TEST(CfgRoundTrip, LongMixedTextsAreCountedAsEachCharacterAndLooseByteSays) {
    // Long enough for whole words of eight bytes, with pieces that are not well-formed among them and pieces that
    // only become a character next to each other.
    dw::Random rnd(4242);
    for (int round = 0; round < 600; ++round) {
        std::string s;
        int n = rnd.range(0, 120);
        for (int i = 0; i < n; ++i) {
            std::string_view p = kPieces[rnd.range(0, static_cast<int>(std::size(kPieces)))];
            // In even rounds the malformed pieces are replaced by plain letters, so those texts
            // are well-formed throughout. Odd rounds keep them, and both outcomes of the clean
            // check below get exercised.
            if (round % 2 == 0 && (p == "\xFF" || p == "\xE2\x82" || p == "\x80" || p == "\xED\xA0\x80")) p = "ab";
            s += p;
        }
        size_t units = referenceUnits(s);
        ASSERT_EQ(utf16::length(s), units) << round;
        size_t at, size;
        const char* what;
        // Only the result matters here: true means something malformed was found. The three output
        // arguments are not looked at.
        bool clean = !utf16::firstMalformed(s, at, size, what);
        // Read with the closing "|" after the data, as a decoder does.
        std::string framed = s + "|";
        size_t bytes = 0;
        bool walkedClean = false;
        // The inverse of length: given the number of units, advance has to find how many bytes
        // they cover. It must stop before the '|' and report whether the stretch it walked was
        // well-formed.
        ASSERT_EQ(utf16::advance(framed, units, bytes, walkedClean), utf16::Advance::ok) << round;
        EXPECT_EQ(bytes, s.size()) << round;
        EXPECT_EQ(walkedClean, clean) << round;
        // The entry is framed by hand, so the decoder is tested without relying on the encoder's
        // idea of the length.
        std::string entry = "t|" + std::to_string(units) + "|" + framed;
        CfgDecoder d(entry);
        ASSERT_TRUE(d.NextTag());
        EXPECT_EQ(d.GetData(), s) << round;
    }
}

TEST(CfgRoundTrip, LengthsHoldWhereverASequenceFallsAgainstAWordOrTheEnd) {
    // The counter works on whole blocks of bytes: each sequence at every offset across two blocks, alone and cut
    // off by the end of the text, in a buffer of exactly the text's size (so a read past it is a sanitizer error).
    const std::string_view sequences[] = {"\xC3\xA9",
                                          "\xE2\x82\xAC",
                                          "\xF0\x9F\x98\x80",
                                          "\xF4\x8F\xBF\xBF",
                                          "\xED\x9F\xBF",
                                          "\xEE\x80\x80",
                                          "\xE0\xA0\x80",
                                          "\xF0\x90\x80\x80",
                                          "\xE0\x9F\xBF",
                                          "\xED\xA0\x80",
                                          "\xF0\x8F\xBF\xBF",
                                          "\xF4\x90\x80\x80",
                                          "\xF5\x80\x80\x80",
                                          "\xC0\x80",
                                          "\xC1\xBF",
                                          "\x80",
                                          "\xBF\xBF",
                                          "\xFF",
                                          "\xC3",
                                          "\xE2\x82",
                                          "\xF0\x9F\x98"};
    // The list pairs both sides of the limits of UTF-8. ED 9F BF is U+D7FF, the last before the
    // surrogates, and ED A0 80 the first surrogate. F4 8F BF BF is U+10FFFF, and F4 90 80 80 lies
    // one past it. E0 A0 80 is the smallest three-byte form, and E0 9F BF is overlong.
    for (std::string_view seq : sequences)
        for (size_t before = 0; before <= 33; ++before)
            for (size_t after : {size_t{0}, size_t{1}, size_t{5}}) {
                // With after at 0 the sequence ends the text, so a cut one has nothing behind it;
                // with 1 or 5 it is followed by letters that must not be taken for continuation
                // bytes.
                std::string s = std::string(before, 'a') + std::string(seq) + std::string(after, 'b');
                // A heap array without a terminating zero. A std::string keeps one behind its
                // data, which would hide a read one byte too far.
                auto exact = std::make_unique<char[]>(s.size());
                std::memcpy(exact.get(), s.data(), s.size());
                EXPECT_EQ(utf16::length(std::string_view(exact.get(), s.size())), referenceUnits(s))
                    << "sequence of " << seq.size() << " bytes after " << before << ", " << after << " after it";
            }
}

TEST(CfgRoundTrip, FloatTextsReadAsTheGeneralConversionReadsThem) {
    // Takes the general conversion as the reference. The ASSERT returns from the lambda alone, so
    // the loop below has to ask HasFailure itself.
    auto expectGeneral = [](std::string_view t) {
        float general = 0;
        auto [p, ec] = dw::float_text::fromChars(t.data(), t.data() + t.size(), general);
        ASSERT_TRUE(ec == std::errc() && p == t.data() + t.size()) << t;
        float read = ToFloat(t);
        // Compares bits and not values, because -0 == 0 would hide a lost sign.
        EXPECT_EQ(std::memcmp(&read, &general, sizeof read), 0) << t << ": " << read << " against " << general;
    };
    dw::Random rnd(31);
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns spread over all exponents, including subnormal numbers, which a
        // uniform range of values would hardly ever hit.
        uint32_t bits = rnd.nextU32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // Infinities and NaN are left out; this test is about texts made of digits.
        if (!std::isfinite(v)) continue;
        expectGeneral(number_text::floatText(v));
        if (HasFailure()) return;
    }
    // The edges of the short route: 2^24 as digits, exponents of 10 either way, and texts just past them.
    for (const char* t :
         {"16777216", "16777217", "-16777216", "1677721.7",    "0.0000000001",       "0.00000000001",
          "1E+10",    "1E+11",    "1E-10",     "1E-11",        "9.999999E-11",       "1.5E-05",
          "-0",       "0",        "0.0",       "3.402823E+38", "123456789012345678", "1234567890123456789",
          "4.2e3",    "00012.50"})
        expectGeneral(t);
}

TEST(CfgRoundTrip, FloatsComeBackAtSevenSignificantDigits) {
    dw::Random rnd(7);
    for (int i = 0; i < 2000; ++i) {
        uint32_t bits = rnd.nextU32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // NaN compares unequal to everything, itself included, so the checks below could not hold
        // for it.
        if (std::isnan(v)) continue;
        std::string t = number_text::floatText(v);
        float back = ToFloat(t);
        // Infinity has to come back exactly. It needs its own branch because infinity minus
        // infinity is NaN, which would fail the tolerance check.
        if (std::isinf(v)) {
            EXPECT_EQ(back, v);
            continue;
        }
        // Seven digits give a relative error of at most half a unit in the 7th digit.
        EXPECT_LE(std::fabs(back - v), std::fabs(v) * 5e-7f + std::numeric_limits<float>::denorm_min()) << t;
        // Digits may be lost on the first trip but not on later ones: writing the value that was
        // read gives the same text, so saving repeatedly does not drift.
        EXPECT_EQ(number_text::floatText(back), t) << "the text is a fixed point";
    }
}

TEST(CfgRoundTrip, ValueKindsComeBack) {
    // The components here and below are small whole numbers, 1e6 or sums of powers of two. They
    // are exact both as floats and in seven digits, so the comparisons need no tolerance.
    EXPECT_EQ(ToVector2(EncodeExtensions::Encode(dw::Vec2(1.5f, -2)).ToString()), dw::Vec2(1.5f, -2));
    EXPECT_EQ(ToVector3(EncodeExtensions::Encode(dw::Vec3(0.25f, 0, 1e6f)).ToString()), dw::Vec3(0.25f, 0, 1e6f));
    EXPECT_EQ(ToVector4(EncodeExtensions::Encode(dw::Vec4(1, 2, 3, 4)).ToString()), dw::Vec4(1, 2, 3, 4));
    EXPECT_EQ(ToQuaternion(EncodeExtensions::Encode(dw::Quat::identity()).ToString()), dw::Quat::identity());
    EXPECT_EQ(ToColor(EncodeExtensions::Encode(dw::Color(1, 0.5f, 0.25f, 0.125f)).ToString()),
              dw::Color(1, 0.5f, 0.25f, 0.125f));
    EXPECT_EQ(ToRect(EncodeExtensions::Encode(dw::Rect{1, 2, 3, 4}, true).ToString()), (dw::Rect{1, 2, 3, 4}));
    // An identity rotation with scale 2 and a whole-number translation keeps the matrix entries
    // exact too.
    dw::Mat4 m = dw::Mat4::trs({1, 2, 3}, dw::Quat::identity(), {2, 2, 2});
    EXPECT_EQ(ToMatrix4X4(EncodeExtensions::Encode(m).ToString()), m);
    dw::BoneWeight bw{1, 2, 3, 4, 0.5f, 0.25f, 0.125f, 0.125f};
    EXPECT_EQ(ToBoneWeight(EncodeExtensions::Encode(bw).ToString()), bw);
}

TEST(CfgRoundTrip, ObjectsAndCollectionsComeBack) {
    Crate c;
    // The name holds a '|' and a character outside the basic plane, so just a correct length finds
    // its end: 1 + 2 + 1 + 1 = 5 units, though it takes 7 bytes.
    c.name = "d\xF0\x9F\x98\x80|x";
    c.count = -9;
    c.vis = true;
    c.pos = {1, 0, -2.5f};
    c.col = {1, 0.5f, 0, 1};
    c.ids = {4, 10, -1};
    Crate back = DecodeInto<Crate>(c.Encode().ToString());
    EXPECT_EQ(back.name, c.name);
    EXPECT_EQ(back.count, c.count);
    EXPECT_EQ(back.vis, c.vis);
    EXPECT_EQ(back.pos, c.pos);
    EXPECT_EQ(back.col, c.col);
    EXPECT_EQ(back.ids, c.ids);

    std::vector<std::unique_ptr<Shape>> shapes;
    shapes.push_back(std::make_unique<Cube>(2));
    // The null sits between two objects of different classes, so a reader that skipped it would
    // shift the Sphere to position 1.
    shapes.push_back(nullptr);
    shapes.push_back(std::make_unique<Sphere>(0.5f));
    CfgEncoder e;
    e.Add("s", shapes);
    std::vector<std::unique_ptr<Shape>> read;
    CfgDecoder d(e.View());
    for (std::string_view tag : d) {
        ASSERT_EQ(tag, "s");
        Decode_List(d.GetData(), read);
    }
    // An ASSERT, because the lines below index the vector. The dynamic_casts to references throw
    // if an element came back as another class.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(dynamic_cast<Cube&>(*read[0]).w, 2);
    EXPECT_EQ(read[1], nullptr);
    EXPECT_EQ(dynamic_cast<Sphere&>(*read[2]).r, 0.5f);

    // Here the element type is the concrete class, and the pair under test is the span overload of
    // Encode with Decode_Array. The null comes first this time and must keep its place.
    std::vector<std::unique_ptr<Sphere>> array;
    array.push_back(nullptr);
    array.push_back(std::make_unique<Sphere>(3));
    std::vector<std::unique_ptr<Sphere>> arrayBack;
    // The temporary string lives until the end of this statement, so the decoder can safely view
    // it during the call.
    Decode_Array(EncodeExtensions::Encode(std::span(array)).ToString(), arrayBack);
    ASSERT_EQ(arrayBack.size(), 2u);
    EXPECT_EQ(arrayBack[0], nullptr);
    EXPECT_EQ(arrayBack[1]->r, 3);
}

TEST(CfgRoundTrip, FastFloatTextMatchesTheExactConversion) {
    // Checked for every float once; this keeps a sample of bit patterns and the decade edges under test.
    dw::Random rnd(99);
    char fast[32], exact[32];
    auto same = [&](float v) {
        size_t a = number_text::formatFloat(v, fast), b = number_text::formatFloatExact(v, exact);
        // Compares the returned lengths' worth of characters, so neither function needs to write a
        // terminating zero.
        return std::string(fast, a) == std::string(exact, b);
    };
    for (int i = 0; i < 200000; ++i) {
        uint32_t bits = rnd.nextU32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isnan(v)) continue;
        ASSERT_TRUE(same(v)) << bits;
    }
    // The span of powers of ten a float can hold: 1e-45 rounds to the smallest subnormal, and 1e38
    // is the last below the maximum of about 3.4e38.
    for (int e = -45; e <= 38; ++e) {
        // Rounding to seven digits can carry into the next decade here. The two factors are
        // different floats: 9.9999995f is stored as about 9.999999, while 9.9999996f rounds to 10.
        // At e = 38 their products overflow to infinity, and the two conversions have to agree on
        // that as well.
        float p = std::pow(10.0f, static_cast<float>(e));
        for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, std::numeric_limits<float>::infinity()),
                        9.9999995f * p, 9.9999996f * p})
            ASSERT_TRUE(same(v)) << v;
    }
}

TEST(CfgRoundTrip, ANestedTextCutInsideACharacterIsCountedByteByByte) {
    // The outer data is well-formed, but a view that ends inside "é" is not: its lengths count the loose byte.
    CfgDecoder outer("d|7|t|2|\xC3\xA9\xC3\xA9||");
    // The data of "d" is 7 units but 9 bytes, since each "é" is one unit and two bytes.
    ASSERT_TRUE(outer.NextTag());
    std::string_view data = outer.GetData();
    // Seven bytes keep "t|2|", the first "é" and the lone C3 of the second. The C3 counts as one
    // unit, so the length 2 is used up exactly at the cut, and what is missing is the closing '|'.
    CfgDecoder cut(data.substr(0, 7));
    ASSERT_TRUE(cut.NextTag());
    try {
        cut.GetData();
        ADD_FAILURE() << "no error";
    } catch (const CfgFormatError& e) {
        // rfind with position 0 tests for a prefix, leaving the rest of the message open.
        EXPECT_EQ(
            e.expected().rfind("'|' after the data of \"t\" (the data holds a truncated sequence at byte 6: C3,", 0),
            0u)
            << e.expected();
        // The inner text starts at byte 4, after "d|7|", and the cut lies 7 bytes into it: 4 + 7 =
        // 11.
        EXPECT_EQ(e.offsetBytes(), 11u);  // from the start of the outer text, inside its entry "d"
        EXPECT_EQ(e.path(), "d");
    }
    // The same view without the cut reads normally, so the error above comes from the cut alone.
    CfgDecoder whole(data);
    ASSERT_TRUE(whole.NextTag());
    EXPECT_EQ(whole.GetData(), "\xC3\xA9\xC3\xA9");
}
