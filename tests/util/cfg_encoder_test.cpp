// The text the encoder writes: the format's worked examples, number text, the conditional forms and the refusals.
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "platform/system/log.hpp"
#include "util/cfg/cfg.hpp"
#include "util/cfg/number_text.hpp"
#include "util/cfg_fixtures.hpp"

using namespace util;
using namespace cfg_fixtures;

namespace {
// A builder cannot be copied, so a named one is taken by reference here and a temporary by the
// overload below.
std::string text(CfgEncoder& e) { return e.ToString(); }
std::string text(CfgEncoder&& e) { return e.ToString(); }
}  // namespace

// Booleans and literals must not bind to the wrong writer.
template <class E>
concept AddsBool = requires(E& e) {
    // A bool converts silently to a number and would be written as 1 or 0, where the format has y
    // or n. The call has to be refused by the compiler, leaving Add_Bool as the way to write one.
    e.Add("vis", true);
};
// Converted to int, 0.5f would become 0 and the entry would vanish without a sign, so this call
// must not compile either.
template <class E>
concept AddsFloatAsInt = requires(E& e) {
    e.Add_IfNotZero("f", 0.5f);
};
template <class E>
concept AddsBoolAsInt = requires(E& e) {
    e.Add_IfNotZero("b", true);
};
// Checked at compile time: an overload added later that lets one of these calls through stops the
// build.
static_assert(!AddsBool<CfgEncoder>);
static_assert(!AddsFloatAsInt<CfgEncoder>);
static_assert(!AddsBoolAsInt<CfgEncoder>);
static_assert(!std::is_copy_constructible_v<CfgEncoder>);

TEST(CfgEncoder, WritesTheWorkedExampleEntryByEntry) {
    // y is 0 and is left out; the reader fills it in again. The 15 counts the nested text without
    // the "|" that closes the outer entry.
    EXPECT_EQ(text(CfgEncoder().Add("pos", dw::Vec3(1, 0, -2.5f))), "pos|15|x|1|1|z|4|-2.5||");
    Crate c;
    c.name = "box";
    c.count = 3;
    c.vis = true;
    c.pos = {1, 0, -2.5f};
    c.col = {1, 0.5f, 0, 1};
    c.ids = {4, 10};
    EXPECT_EQ(text(c.Encode()),
              "name|3|box|count|1|3|vis|1|y|pos|15|x|1|1|z|4|-2.5||col|20|r|1|1|g|3|0.5|a|1|1||ids|13|e|1|4|e|2|10||");
}

// The class tag wraps the object in a document of its own: "sphere|6|" is 9 units, "r|1|2|" is 6
// and the closing splitter 1, which gives 16. A null pointer writes no entry.
TEST(CfgEncoder, WritesAClassTaggedValueAsAOneEntryDocument) {
    Sphere s(2);
    EXPECT_EQ(text(CfgEncoder().Add_Abstract("shape", &s)), "shape|16|sphere|6|r|1|2|||");
    EXPECT_EQ(text(CfgEncoder().Add_Abstract("shape", nullptr)), "");
}

// Sphere and Cube are written as their positions 0 and 1 in the class list. Blob is not in that
// list and becomes an empty "_urec" entry, and a null becomes "null". Both still take a slot, so
// the elements after them keep their index.
TEST(CfgEncoder, WritesDerivedClassPositionsAsElementTags) {
    std::vector<std::unique_ptr<Shape>> shapes;
    shapes.push_back(std::make_unique<Sphere>(2));
    shapes.push_back(std::make_unique<Blob>());
    shapes.push_back(nullptr);
    shapes.push_back(std::make_unique<Cube>(3));
    EXPECT_EQ(text(CfgEncoder().Add("shapes", shapes)), "shapes|39|0|6|r|1|2||_urec|0||null|0||1|6|w|1|3|||");
}

// Without a class list objects go under "e", whether held by pointer or by value. A null pointer
// still gets an entry, so the element count is kept.
TEST(CfgEncoder, WritesPlainListsOfObjectsUnderE) {
    std::vector<std::unique_ptr<Sphere>> spheres;
    spheres.push_back(std::make_unique<Sphere>(1));
    spheres.push_back(nullptr);
    EXPECT_EQ(text(CfgEncoder().Add("s", spheres)), "s|19|e|6|r|1|1||null|0|||");
    std::vector<Sphere> values{Sphere(1), Sphere(2)};
    EXPECT_EQ(text(CfgEncoder().Add("s", values)), "s|22|e|6|r|1|1||e|6|r|1|2|||");
}

struct NumberCase {
    float value;
    const char* text;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text; }

class FloatText : public ::testing::TestWithParam<NumberCase> {};

// Seven digits do not restore every float exactly, so a value may change slightly on its first
// save.
TEST_P(FloatText, UsesSevenSignificantDigitsInTheInvariantCulture) {
    EXPECT_EQ(number_text::floatText(GetParam().value), GetParam().text);
}

// Exponent form starts below 0.0001 and above seven digits before the point: 1234567 stays plain,
// 12345678 becomes 1.234568E+07. The largest float is written as 3.402823E+38, just below its real
// value, so it reads back as finite.
INSTANTIATE_TEST_SUITE_P(Cfg, FloatText,
                         ::testing::Values(NumberCase{1, "1"}, NumberCase{0.5f, "0.5"}, NumberCase{-2.5f, "-2.5"},
                                           NumberCase{0.0001f, "0.0001"}, NumberCase{0.00001f, "1E-05"},
                                           NumberCase{12345678, "1.234568E+07"}, NumberCase{1234567, "1234567"},
                                           NumberCase{0.1f, "0.1"}, NumberCase{3.4028235e38f, "3.402823E+38"},
                                           NumberCase{std::numeric_limits<float>::infinity(), "Infinity"},
                                           NumberCase{-std::numeric_limits<float>::infinity(), "-Infinity"},
                                           NumberCase{std::numeric_limits<float>::quiet_NaN(), "NaN"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(CfgEncoder, WritesScalars) {
    EXPECT_EQ(text(CfgEncoder().Add("i", -42).Add("u", 4000000000u).Add_Bool("b", false).Add("s", "a|b")),
              "i|3|-42|u|10|4000000000|b|1|n|s|3|a|b|");
    // A null C string is written like an empty one, so the difference is lost on reading.
    EXPECT_EQ(text(CfgEncoder().Add_String("s", "").Add_String("n", static_cast<const char*>(nullptr))), "s|0||n|0||");
    // The plain Add writes an entry even when every component is left out; the conditional forms
    // are the ones that drop it.
    EXPECT_EQ(text(CfgEncoder().Add("v", dw::Vec3(0, 0, 0))), "v|0||");
}

TEST(CfgEncoder, CountsLengthsInUtf16Units) {
    EXPECT_EQ(text(CfgEncoder().Add_String("t", "\xF0\x9F\x98\x80")), "t|2|\xF0\x9F\x98\x80|");          // U+1F600
    EXPECT_EQ(text(CfgEncoder().Add_String("t", "\xC3\xA9\xE2\x82\xAC")), "t|2|\xC3\xA9\xE2\x82\xAC|");  // é €
    // Bytes that are not well-formed UTF-8 count one unit each.
    EXPECT_EQ(text(CfgEncoder().Add_String("t", "\xFF\xE2\x82")), "t|3|\xFF\xE2\x82|");
    CfgEncoder inner;
    inner.Add_String("\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80");
    // Tags count in units as well: 2 for the tag, 3 for "|2|", 2 for the data and 1 for the
    // closing splitter make 8, though the text is 12 bytes long.
    EXPECT_EQ(text(CfgEncoder().Add("n", std::move(inner))), "n|8|\xF0\x9F\x98\x80|2|\xF0\x9F\x98\x80||");
}

TEST(CfgEncoder, WritesLengthsWithFewerDigitsThanTheDataHasBytes) {
    // Data is copied where a length of as many digits as it has bytes would leave it; these counts are shorter.
    auto repeat = [](std::string_view piece, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += piece;
        return s;
    };
    // In the first case 10 bytes suggest a two-digit length but the count is 5, so the data has to
    // move by one place. The last case, 12 bytes and 10 units, has two digits both ways and needs
    // no move.
    const struct {
        std::string data;
        size_t units;
    } cases[] = {
        {repeat("\xC3\xA9", 5), 5},                            // 10 bytes
        {repeat("\xE2\x82\xAC", 33) + "a", 34},                // 100 bytes
        {repeat("\xF0\x9F\x98\x80", 250), 500},                // 1000 bytes
        {repeat("\xC3\xA9", 3) + "\xFF" + repeat("b", 3), 7},  // not well-formed, 10 bytes
        {repeat("\xC3\xA9", 2) + "abcdefgh", 10},              // 12 bytes, as many digits
    };
    for (const auto& c : cases) {
        // The entries on both sides show whether moving the data damaged the text before it or
        // left a gap after it.
        std::string expected = "a|1|x|t|" + std::to_string(c.units) + "|" + c.data + "|b|1|y|";
        EXPECT_EQ(text(CfgEncoder().Add_String("a", "x").Add_String("t", c.data).Add_String("b", "y")), expected)
            << c.data.size() << " bytes";
    }
}

// The order shows in the middle case: 1e-7 passes the test and is then rounded to 0, so the entry
// is written as "0". Rounding first would have left it out.
TEST(CfgEncoder, RoundsToSixDecimalsOnlyAfterTheThresholdTest) {
    EXPECT_EQ(text(CfgEncoder().Add_IfNotEpsilon("f", 1e-44f)), "");
    EXPECT_EQ(text(CfgEncoder().Add_IfNotEpsilon("f", 1e-7f)), "f|1|0|");
    EXPECT_EQ(text(CfgEncoder().Add_IfNotEpsilon("f", 0.0000125f)), "f|7|1.2E-05|");
    // A vector rounds first, so a component that rounds to 0 is left out.
    EXPECT_EQ(text(CfgEncoder().Add("v", dw::Vec3(1e-7f, 0, 0))), "v|0||");
}

// Ties go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4 and 0.125 becomes 0.12. Colours get
// three decimals when no precision is given, so 0.1234 is written as 0.123.
TEST(CfgEncoder, RoundsToAPrecisionHalfToEven) {
    EXPECT_EQ(text(CfgEncoder().Add("f", 2.5f, 0).Add("g", 3.5f, 0).Add("h", 1.23456f, 2)), "f|1|2|g|1|4|h|4|1.23|");
    EXPECT_EQ(text(CfgEncoder().Add("v", dw::Vec2(0.125f, 1.0049f), 2)), "v|15|x|4|0.12|y|1|1||");
    EXPECT_EQ(text(CfgEncoder().Add("c", dw::Color(0.1234f, 0, 0, 1))), "c|16|r|5|0.123|a|1|1||");
}

// Rounding by scaling would multiply 3e38 by a power of ten and leave the float range, which ends
// near 3.4e38. Such values have to come through unrounded, while a real infinity is still written
// by name.
TEST(CfgEncoder, KeepsHugeValuesInsteadOfWritingInfinityWhenRounding) {
    EXPECT_EQ(text(CfgEncoder().Add_IfNotEpsilon("f", 3e38f)), "f|5|3E+38|");
    EXPECT_EQ(text(CfgEncoder().Add("v", dw::Vec2(-3e38f, 0))), "v|11|x|6|-3E+38||");
    EXPECT_EQ(text(CfgEncoder().Add("f", 3e38f, 15)), "f|5|3E+38|");
    EXPECT_EQ(text(CfgEncoder().Add_IfNotEpsilon("f", std::numeric_limits<float>::infinity())), "f|8|Infinity|");
}

// The precision is checked before anything is added, so the builder is still empty after three
// refusals. The limits 0 and 15 themselves are accepted.
TEST(CfgEncoder, RefusesAPrecisionOutsideZeroToFifteen) {
    CfgEncoder e;
    EXPECT_THROW(e.Add("f", 1.0f, 16), std::out_of_range);
    EXPECT_THROW(e.Add("f", 1.0f, -1), std::out_of_range);
    EXPECT_THROW(e.Add("v", dw::Vec3(1, 2, 3), 99), std::out_of_range);
    EXPECT_EQ(text(e), "");
}

TEST(CfgEncoder, ConditionalFormsWriteNothingAtTheirDefault) {
    CfgEncoder e;
    // The second number of Add_IfNotZero is a threshold that the value has to exceed: 0.5 against
    // 0.5 writes nothing, while 0.75 below is written. Black means an alpha of 1 here, so black at
    // half alpha counts as a value.
    e.Add_IfNotNegative("a", -1)
        .Add_IfNotZero("b", 0)
        .Add_IfTrue("c", false)
        .Add_IfFalse("d", true)
        .Add_IfNotEmpty("e", "")
        .Add_IfNotEmpty("e2", static_cast<const char*>(nullptr))
        .Add_IfNotZero("f", 0.5f, 0.5f)
        .Add_IfNotOne("g", dw::Vec3(1, 1, 1))
        .Add_IfNotZero("h", dw::Vec3(0, 0, 0))
        .Add_IfNotBlack("i", dw::Color(0, 0, 0, 1))
        .Add_IfNotDefault("j", static_cast<const ICfg*>(nullptr))
        .Add_IfNotEmpty("k", std::vector<int>{})
        .Add_IfNotEmpty("l", std::map<std::string, std::string>{});
    EXPECT_EQ(text(e), "");

    CfgEncoder w;
    w.Add_IfNotNegative("a", 0)
        .Add_IfNotZero("b", -3)
        .Add_IfTrue("c", true)
        .Add_IfFalse("d", false)
        .Add_IfNotEmpty("e", "x")
        .Add_IfNotZero("f", 0.75f, 0.5f)
        .Add_IfNotOne("g", dw::Vec2(1, 0.5f))
        .Add_IfNotZero("h", dw::Vec2(0, 1e-20f))  // tiny but its length is not zero
        .Add_IfNotBlack("i", dw::Color(0, 0, 0, 0.5f))
        .Add_IfNotEmpty("k", std::vector<int>{7});
    // "h" shows the test and the writing apart: the vector is not zero, so the entry is there, but
    // its component rounds to 0 and the data is empty.
    EXPECT_EQ(text(w), "a|1|0|b|2|-3|c|1|y|d|1|n|e|1|x|f|4|0.75|g|14|x|1|1|y|3|0.5||h|0||i|8|a|3|0.5||k|6|e|1|7||");
}

// Encode writes "x" whatever the flag says, so an entry can be missing only because IsDefault was
// asked.
struct DefaultOnly : AbstractCfg {
    bool empty = true;
    bool IsDefault() const override { return empty; }
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add("x", 1);
        return e;
    }
    bool Decode(std::string_view, std::string_view) override { return false; }
};

TEST(CfgEncoder, LeavesOutDefaultObjects) {
    DefaultOnly d;
    EXPECT_EQ(text(CfgEncoder().Add_IfNotDefault("d", &d).Add_IfNotDefault("e", static_cast<const ICfg&>(d))), "");
    d.empty = false;
    EXPECT_EQ(text(CfgEncoder().Add_IfNotDefault("d", &d)), "d|6|x|1|1||");
}

TEST(CfgEncoder, WritesPlatformValueKinds) {
    dw::Mat4 m = dw::Mat4::identity();
    m.at(0, 3) = 5;
    // Only cells other than zero are written, tagged row then column. Five of them at 7 units each
    // make 35.
    EXPECT_EQ(text(CfgEncoder().Add("m", m)), "m|35|00|1|1|03|1|5|11|1|1|22|1|1|33|1|1||");
    dw::BoneWeight bw;
    bw.boneIndex0 = 2;
    bw.weight0 = 0.75f;
    bw.weight3 = 0.25f;
    EXPECT_EQ(text(CfgEncoder().Add("bw", bw)), "bw|27|i0|1|2|w0|4|0.75|w3|4|0.25||");
    // Position and size are nested documents of their own. The height of 0 is left out, but "size"
    // stays because of its width.
    EXPECT_EQ(text(CfgEncoder().Add("r", dw::Rect{1, 2, 3, 0})), "r|34|pos|12|x|1|1|y|1|2||size|6|x|1|3|||");
    EXPECT_EQ(text(CfgEncoder().Add("q", dw::Quat::identity())), "q|6|w|1|1||");
    EXPECT_EQ(text(CfgEncoder().Add("v", dw::Vec4(0, 0, 0, -1))), "v|7|w|2|-1||");
}

TEST(CfgEncoder, WritesListsAndDictionaries) {
    // An empty string keeps its "e|0||", as dropping it would shift the elements behind it.
    EXPECT_EQ(text(CfgEncoder().Add("s", std::vector<std::string>{"a", "", "b|c"})), "s|19|e|1|a|e|0||e|3|b|c||");
    EXPECT_EQ(text(CfgEncoder().Add("u", std::vector<uint32_t>{1, 2})), "u|12|e|1|1|e|1|2||");
    EXPECT_EQ(text(CfgEncoder().Add("f", std::vector<float>{0.5f})), "f|8|e|3|0.5||");
    EXPECT_EQ(text(CfgEncoder().Add("c", std::vector<dw::Color>{dw::Color(0, 0, 0, 1)})), "c|11|e|6|a|1|1|||");
    std::map<int, std::string> byIndex{{3, "x"}, {-1, "y"}};
    // std::map iterates in key order, so -1 comes before 3 although it was listed second.
    EXPECT_EQ(text(CfgEncoder().Add("d", byIndex)), "d|13|-1|1|y|3|1|x||");
    std::map<std::string, std::string> byName{{"k", "v"}};
    EXPECT_EQ(text(CfgEncoder().Add("d", byName)), "d|6|k|1|v||");
    EXPECT_EQ(text(CfgEncoder().Add("d", std::map<std::string, std::string>{})), "d|0||");
}

TEST(CfgEncoder, WritesArraysWithTheirLength) {
    std::vector<std::unique_ptr<Sphere>> none;
    // An empty array is written without "len"; the length entry appears once there are elements.
    EXPECT_EQ(text(CfgEncoder().Add("a", std::span(none))), "a|0||");
    std::vector<std::unique_ptr<Sphere>> two;
    two.push_back(std::make_unique<Sphere>(1));
    two.push_back(nullptr);
    EXPECT_EQ(text(CfgEncoder().Add("a", std::span(two))), "a|27|len|1|2|e|6|r|1|1||null|0|||");
    std::vector<dw::Mat4> mats{dw::Mat4::zero()};
    // A zero matrix has no cell to write, yet its empty element stays. The 8 units of "len|1|1|"
    // and the 5 of "e|0||" make 13.
    EXPECT_EQ(text(CfgEncoder().Add("m", std::span<const dw::Mat4>(mats))), "m|13|len|1|1|e|0|||");
}

// The inner lists behind a dropped one move up: {2, 3} was at index 2 and reads back at index 1.
// Data that depends on the outer index cannot be stored this way.
TEST(CfgEncoder, DropsEmptyInnerListsOfAListOfLists) {
    std::vector<std::vector<int>> lists{{1}, {}, {2, 3}};
    EXPECT_EQ(text(CfgEncoder().Add_IfNotEmpty("l", lists)), "l|29|e|6|e|1|1||e|12|e|1|2|e|1|3|||");
    EXPECT_EQ(text(CfgEncoder().Add_IfNotEmpty("l", std::vector<std::vector<int>>{})), "");
}

TEST(CfgEncoder, WritesDelegatesAndBuildersThatGiveADocument) {
    auto some = [] {
        CfgEncoder e;
        e.Add("x", 1);
        return e;
    };
    auto none = []() -> std::optional<CfgEncoder> { return std::nullopt; };
    EncodeDelegate stored = some;
    // A delegate that returns no document and a delegate that is itself empty both write no entry,
    // so "n" and "o" are missing from the text.
    EXPECT_EQ(text(CfgEncoder().Add("b", some).Add("n", none).Add("s", stored).Add("o", EncodeDelegate())),
              "b|6|x|1|1||s|6|x|1|1||");
}

// Each object is locked while it is being encoded. Writing a leads to b, whose next is a again; a
// is still locked, so that entry is left out and the loop is logged. The locks must be open
// afterwards, or the next save would leave the objects out.
TEST(CfgEncoder, WritesAnObjectThatContainsItselfOnce) {
    dw::log::Capture log;
    Node a, b;
    a.value = 1;
    b.value = 2;
    a.next = &b;
    b.next = &a;
    EXPECT_EQ(text(CfgEncoder().Add("a", &a)), "a|20|v|1|1|next|6|v|1|2|||");
    EXPECT_TRUE(log.contains("Infinite encoding loop detected"));
    EXPECT_TRUE(a.GetLoopLock().Unlocked());
    EXPECT_TRUE(b.GetLoopLock().Unlocked());
}

struct Throwing : AbstractCfg {
    CfgEncoder Encode() const override { throw std::runtime_error("broken"); }
    bool Decode(std::string_view, std::string_view) override { return false; }
};

// The guard is taken before Encode is called, so it has to be released while the exception passes
// through. Otherwise later attempts would be mistaken for a loop.
TEST(CfgEncoder, ReleasesTheLoopGuardWhenEncodeFails) {
    Throwing t;
    CfgEncoder e;
    EXPECT_THROW(e.Add("t", &t), std::runtime_error);
    EXPECT_TRUE(t.GetLoopLock().Unlocked());
}

TEST(CfgEncoder, RefusesTagsThatCouldNotBeReadBack) {
    CfgEncoder e;
    e.Add("ok", 1);
    EXPECT_THROW(e.Add("a|b", 1), CfgFormatError);
    EXPECT_THROW(e.Add_String("|", "x"), CfgFormatError);
    // The bad key turns up while the dictionary is being written, after "d" itself was accepted.
    // The whole entry has to disappear again, as the check of the text below shows.
    EXPECT_THROW(e.Add("d", std::map<std::string, std::string>{{"k|", "v"}}), CfgFormatError);
    EXPECT_EQ(text(e), "ok|1|1|");
    // Short tags are checked a word at a time: a "|" at every place of every length up to past a word.
    for (size_t n = 1; n <= 10; ++n)
        for (size_t at = 0; at < n; ++at) {
            std::string tag(n, 't');
            tag[at] = '|';
            EXPECT_THROW(e.Add(tag, 1), CfgFormatError) << n << " bytes, '|' at " << at;
        }
    EXPECT_EQ(text(e), "ok|1|1|");
    // A character beyond ASCII at every place of a short tag is counted in UTF-16 units ("tag|0||").
    for (size_t n = 2; n <= 10; ++n)
        for (size_t at = 0; at + 1 < n; ++at) {
            std::string tag(n - 2, 't');
            tag.insert(at, "\xC3\xA9");
            // The tag has n bytes with one two-byte character, so it is n - 1 units long, and
            // "|0||" adds 4. For n = 3 that is 2 + 4 = 6.
            EXPECT_EQ(CfgEncoder().Add_String(tag, "").Units(), (n - 1) + 4) << tag;
        }
}

// A document without nested ones has depth 1, so the loop starts at 2 and wraps until the limit is
// reached exactly. One more wrap is refused on writing, since the reader would reject the text.
TEST(CfgEncoder, RefusesToNestDeeperThanItCanReadBack) {
    CfgEncoder doc;
    doc.Add("x", 1);
    for (int depth = 2; depth <= kCfgMaxDepth; ++depth) {
        CfgEncoder outer;
        outer.Add("n", std::move(doc));
        // doc was moved from by the Add above; this assignment gives it a usable value before the
        // next pass.
        doc = std::move(outer);
    }
    EXPECT_EQ(doc.Depth(), kCfgMaxDepth);
    CfgEncoder tooDeep;
    EXPECT_THROW(tooDeep.Add("n", std::move(doc)), CfgFormatError);
}

// Taking the text neither empties the builder nor changes its count, so it can be read again.
TEST(CfgEncoder, CanBeReadAgainAfterTheTextIsTaken) {
    CfgEncoder e;
    e.Add("a", 1);
    EXPECT_EQ(e.ToString(), "a|1|1|");
    EXPECT_EQ(e.ToString(), "a|1|1|");
    EXPECT_EQ(e.Units(), 6u);
}

TEST(CfgEncoder, WritesReferencesThroughTheKeeper) {
    struct Thing : dw::Handled {};
    Thing a, b;
    TableKeeper keeper;
    EXPECT_EQ(text(CfgEncoder().Add_Reference("r", &a)), "");  // no ambient keeper
    {
        CfgKeeperScope scope(&keeper);
        std::vector<dw::Ref<Thing>> refs{dw::Ref<Thing>(&b), dw::Ref<Thing>(), dw::Ref<Thing>(&a)};
        // a is asked for first and gets 0, then b gets 1 and the absent reference 2. When a comes
        // up again in the list it keeps its 0.
        EXPECT_EQ(text(CfgEncoder().Add_Reference("r", dw::Ref<Thing>(&a)).Add_References("l", refs)),
                  "r|1|0|l|18|e|1|1|e|1|2|e|1|0||");
    }
    // Leaving the block restores the ambient keeper that was there before, which was none.
    EXPECT_EQ(CfgEncoder::keeper, nullptr);
    EXPECT_EQ(keeper.table.size(), 3u);  // a, b and the absent reference
}
