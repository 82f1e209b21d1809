// Reading Cfg text back: entries, value kinds, collections, objects, references and broken text.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>

#include "platform/system/log.hpp"
#include "platform/ui/layout_rect.hpp"
#include "support/recorder.hpp"
#include "util/cfg/cfg.hpp"
#include "util/cfg/utf16.hpp"
#include "util/cfg_fixtures.hpp"

using namespace util;
using namespace util::DecodeExtensions;
using namespace cfg_fixtures;

namespace {
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies tag and data into strings, because the callback is handed views. Returning true tells the
// decoder the entry was recognised. Broken text leaves here as a CfgFormatError, which the
// BrokenText cases rely on.
Pairs entries(std::string_view text) {
    Pairs out;
    CfgDecoder d(text);
    d.DecodeTagsFor([&](std::string_view tag, std::string_view data) {
        out.emplace_back(tag, data);
        return true;
    });
    return out;
}
}  // namespace

// The length decides where data ends, so a "|" inside it is plain text: in "t|3|a|b|" three units
// after the second splitter give "a|b", and the next "|" closes the entry.
TEST(CfgDecoder, ReadsEntriesFramedByTheirLength) {
    EXPECT_EQ(entries("t|3|a|b|"), (Pairs{{"t", "a|b"}}));
    EXPECT_EQ(entries(""), Pairs{});
    EXPECT_EQ(entries("x|0||"), (Pairs{{"x", ""}}));
    // A nested document is just data to the outer one: "x|1|1|" is 6 units and "z|4|-2.5|" is 9,
    // which makes the 15 in the head.
    EXPECT_EQ(entries("pos|15|x|1|1|z|4|-2.5||"), (Pairs{{"pos", "x|1|1|z|4|-2.5|"}}));
    // An empty tag is legal. The emoji takes four bytes in UTF-8 but two UTF-16 units, so its
    // length is written as 2.
    EXPECT_EQ(entries("|0||a|2|\xF0\x9F\x98\x80|"), (Pairs{{"", ""}, {"a", "\xF0\x9F\x98\x80"}}));
}

// Advancing the loop must step over data nobody asked for, using its length. The data of "b" is
// "x|y", so a reader that looked for the next splitter instead would deliver "y" as a tag.
TEST(CfgDecoder, CountsTagsAndSkipsDataThatIsNotRead) {
    CfgDecoder d("a|1|1|b|3|x|y|c|0||");
    std::vector<std::string> tags;
    std::vector<int> indexes;
    for (std::string_view tag : d) {
        tags.emplace_back(tag);
        // The index already counts the tag just delivered, so it is 1 inside the first pass and
        // not 0.
        indexes.push_back(d.currentTagIndex);
        if (tag == "c") {
            EXPECT_EQ(d.GetData(), "");
        }
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(d.GotData());
    EXPECT_EQ(d.begin(), d.end());  // read once: nothing left
}

TEST(CfgDecoder, LogsMisuseOfTheTagDataAlternation) {
    dw::log::Capture log;
    CfgDecoder d("a|1|1|");
    EXPECT_EQ(d.GetTag(), std::optional<std::string_view>("a"));
    // A second GetTag without GetData in between still moves on to the next splitter, so it
    // returns the length "1" as if it were a tag. The misuse is logged and not thrown.
    EXPECT_EQ(d.GetTag(), std::optional<std::string_view>("1"));
    EXPECT_TRUE(log.contains("Was expecting Get Data for 1"));
    CfgDecoder e("a|1|1|");
    // Steps past "a" without going through GetTag, so the decoder still expects a tag when GetData
    // is called.
    e.ToNextSplitter();
    e.GetData();
    EXPECT_TRUE(log.contains("Was expecting Get Tag"));
}

// One broken text and where its error must be reported. The position is held twice, in UTF-16
// units and in UTF-8 bytes, and the two differ once a character beyond ASCII comes before the
// error.
struct BrokenCase {
    const char* name;
    const char* text;
    size_t offsetUnits;
    size_t offsetBytes;
    // The default empty string is found in whatever message is searched, so a case that leaves it
    // out checks the offsets alone.
    const char* says = "";  // a part of the message
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages, where it would otherwise dump the raw bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenText : public ::testing::TestWithParam<BrokenCase> {};

// Runs the same text through the throwing decoder and the non-throwing scanner, then holds them to
// one offset and one message. A change to the framing rules has to reach both.
TEST_P(BrokenText, FailsWithAFormatErrorAtTheOffset) {
    try {
        entries(GetParam().text);
        ADD_FAILURE() << "no error for " << GetParam().text;
    } catch (const CfgFormatError& e) {
        EXPECT_EQ(e.offsetUnits(), GetParam().offsetUnits) << e.what();
        EXPECT_EQ(e.offsetBytes(), GetParam().offsetBytes) << e.what();
        EXPECT_NE(e.expected().find(GetParam().says), std::string::npos) << e.what();
        // The non-throwing scanner stops at the same place with the same message.
        CfgScanner scan(GetParam().text);
        // Next returns false at the end of good text as well as at an error, so Broken is needed
        // afterwards to tell the two apart.
        while (scan.Next()) {}
        EXPECT_TRUE(scan.Broken());
        EXPECT_EQ(scan.ErrorByte(), e.offsetBytes());
        EXPECT_EQ(scan.Expected(), e.expected());
        EXPECT_FALSE(CfgFrames(GetParam().text));
    }
}

// Offsets point to where reading could not go on. In "name|2|box|..." the data starts at 7, two
// units lead to 9, and an "x" stands there instead of "|". In SplitSurrogatePair the é before the
// emoji takes one unit but two bytes, hence 10 and 11. A length too large for the text, or even
// for an integer, is reported at the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Cfg, BrokenText,
    ::testing::Values(BrokenCase{"LengthPastTheEnd", "a|5|xy|", 7, 7},
                      BrokenCase{"NoSplitterAfterTheTag", "a|1|1|tail", 10, 10},
                      BrokenCase{"NoSplitterAfterTheLength", "a|12", 4, 4},
                      BrokenCase{"LengthNotDigits", "a|-1|x|", 2, 2}, BrokenCase{"LengthWithSpace", "a| 1|x|", 2, 2},
                      BrokenCase{"EmptyLength", "a||x|", 2, 2},
                      // The closing "|" is required: without it the next entries would be read shifted.
                      BrokenCase{"NoClosingSplitter", "a|1|xyb|1|z|", 5, 5},
                      BrokenCase{"LengthTooShort", "name|2|box|count|1|3|", 9, 9},
                      BrokenCase{"SplitSurrogatePair", "e|1|\xC3\xA9|a|1|\xF0\x9F\x98\x80|", 10, 11},
                      BrokenCase{"HugeLength", "a|99999999999999999999999|x|", 28, 28},
                      // Written by a writer that counted these as one unit each: the reader names the bytes.
                      BrokenCase{"OverlongSlash", "p|1|\xC0\xAF|", 5, 5, "an overlong encoding at byte 4: C0 AF"},
                      BrokenCase{"LoneSurrogate", "s|1|\xED\xA0\x80|", 5, 5,
                                 "an encoded surrogate (a lone half of a UTF-16 pair) at byte 4: ED A0 80"}),
    [](const auto& info) { return std::string(info.param.name); });

// The scanner shows one entry at a time in tag, length and data. It does not go down into nested
// documents: "pos" comes out as one entry with the six units "x|1|1|" as its data.
TEST(CfgDecoder, TheScannerWalksWellFramedTextWithoutThrowing) {
    CfgScanner scan("a|1|1|pos|6|x|1|1||");
    std::vector<std::string> seen;
    while (scan.Next())
        seen.push_back(std::string(scan.tag) + "=" + std::string(scan.length) + ":" + std::string(scan.data));
    EXPECT_FALSE(scan.Broken());
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1:1", "pos=6:x|1|1|"}));
    EXPECT_EQ(scan.Entries(), 2u);
    // An empty text is a valid document with no entries, while "x" is a tag that lacks its
    // splitter.
    EXPECT_TRUE(CfgFrames(""));
    EXPECT_FALSE(CfgFrames("x"));
}

// Errors inside nested documents are located from the start of the outer text, with the tags down to them.
TEST(CfgDecoder, LocatesErrorsInNestedDocumentsInTheOuterText) {
    // Goes one document deeper for "in" and accepts other tags unread, so the only error that can
    // surface is one of framing.
    struct Box : AbstractCfg {
        CfgEncoder Encode() const override { return {}; }
        bool Decode(std::string_view tg, std::string_view data) override {
            if (tg == "in") {
                Box inner;
                // The cast reaches the one-argument Decode of the interface, which the
                // two-argument override in Box hides by name.
                static_cast<ICfg&>(inner).Decode(data);
            }
            return true;
        }
    };
    Box b;
    // The innermost "x" claims 5 units where 1 ("é", two bytes) is written.
    const std::string x = "x|5|\xC3\xA9|";
    // Lengths are counted in UTF-16 units, not with size(): x is 7 bytes but 6 units because of
    // the é. Using bytes here would break the outer framing first and move the error out of the
    // innermost text.
    const std::string mid = "in|" + std::to_string(utf16::length(x)) + "|" + x + "|";
    const std::string text = "a|1|1|in|" + std::to_string(utf16::length(mid)) + "|" + mid + "|";
    try {
        static_cast<ICfg&>(b).Decode(text);
        ADD_FAILURE() << "no error";
    } catch (const CfgFormatError& e) {
        // The path holds the tags of the documents that were entered. The broken "x" is not part
        // of it, since that entry was never delivered.
        EXPECT_EQ(e.path(), "in/in");
        size_t end = text.find(x) + x.size();  // the innermost text ends first
        // The heads "a|1|1|", "in|12|" and "in|6|" take 6, 6 and 5 bytes, so x starts at 17 and
        // ends at 24. The é before that point takes one unit for two bytes, which gives 23 units.
        EXPECT_EQ(e.offsetBytes(), end) << e.what();
        EXPECT_EQ(e.offsetUnits(), end - 1);
        EXPECT_NE(std::string(e.what()).find("inside in/in"), std::string::npos) << e.what();
    }
}

// Decoding works entry by entry and is not undone on failure. "count" was applied before "name"
// turned out to claim 9 units, so a caller that catches the error holds a partly updated object.
TEST(CfgDecoder, KeepsWhatWasDeliveredBeforeBrokenText) {
    Crate c;
    EXPECT_THROW(c.Decode("count|1|7|name|9|box|"), CfgFormatError);
    EXPECT_EQ(c.count, 7);
    EXPECT_EQ(c.name, "");
}

TEST(CfgDecoder, RefusesDocumentsNestedDeeperThanTheLimit) {
    // 300 levels of "n" around a vector: built by hand, as the encoder refuses it.
    std::string doc = "x|1|1|";
    // The text is pure ASCII, so size() equals the number of UTF-16 units and can serve as the
    // length.
    for (int i = 0; i < 300; ++i) doc = "n|" + std::to_string(doc.size()) + "|" + doc + "|";
    struct Deep : AbstractCfg {
        CfgEncoder Encode() const override { return {}; }
        // Recursion happens inside Decode, so each level of text costs a level of call stack. The
        // depth limit is what stops a small text from exhausting it.
        bool Decode(std::string_view tg, std::string_view data) override {
            if (tg != "n") return false;
            Deep inner;
            static_cast<ICfg&>(inner).Decode(data);
            return true;
        }
    };
    Deep d;
    try {
        static_cast<ICfg&>(d).Decode(doc);
        ADD_FAILURE() << "no error";
    } catch (const CfgFormatError& e) {
        // Where the 257th document starts: 256 entry heads "n|<length>|" in.
        size_t at = 0;
        std::string_view rest = doc;
        for (int i = 0; i < 256; ++i) {
            // Starting the search at 2 skips the "n|", so the splitter found is the one that ends
            // the length. One past it is the first character of the nested document.
            size_t head = rest.find('|', 2) + 1;
            at += head;
            rest = rest.substr(head);
        }
        EXPECT_EQ(e.offsetBytes(), at) << e.what();
        // The outermost document counts as the first level, so reaching the 257th takes 256 tags,
        // joined by 255 slashes.
        EXPECT_EQ(std::count(e.path().begin(), e.path().end(), '/'), 255);
    }
    // The count of decoders reading is back to zero: a shallow text reads again.
    EXPECT_EQ(ToVector3("z|1|5|"), dw::Vec3(0, 0, 5));
}

struct IntCase {
    const char* text;
    int32_t value;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IntText : public ::testing::TestWithParam<IntCase> {};

// A number has to fill the whole text; there is no reading of a valid prefix and no exception, so
// a bad number cannot be told from a written 0.
TEST_P(IntText, ParsesTheWholeTextOrReadsZero) { EXPECT_EQ(ToInt(GetParam().text), GetParam().value); }

// Spaces around the number and a single leading sign are accepted. Out-of-range values become 0
// and are not clamped: 2147483647 is kept, while 2147483648, one more, reads as 0.
INSTANTIATE_TEST_SUITE_P(Cfg, IntText,
                         ::testing::Values(IntCase{"42", 42}, IntCase{" -7 ", -7}, IntCase{"+5", 5}, IntCase{"abc", 0},
                                           IntCase{"12abc", 0}, IntCase{"1.5", 0}, IntCase{"", 0}, IntCase{"-", 0},
                                           IntCase{"+-1", 0}, IntCase{"2147483647", 2147483647},
                                           IntCase{"-2147483648", std::numeric_limits<int32_t>::min()},
                                           IntCase{"2147483648", 0}, IntCase{"99999999999999999999", 0}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

struct FloatCase {
    const char* text;
    float value;
};

void PrintTo(const FloatCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FloatRead : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatRead, ParsesTheInvariantCultureOrReadsZero) {
    float v = ToFloat(GetParam().text);
    // NaN compares unequal to itself, so the NaN case needs isnan where the others can use plain
    // equality.
    if (std::isnan(GetParam().value)) EXPECT_TRUE(std::isnan(v));
    else EXPECT_EQ(v, GetParam().value);
}

// The comma is not a decimal mark, so "1,5" reads as 0. "1e39" is beyond the float range and gives
// 0, not infinity, which has to be spelled "Infinity"; the short "inf" is refused. The last case
// is a subnormal number and must not be flushed to zero.
INSTANTIATE_TEST_SUITE_P(Cfg, FloatRead,
                         ::testing::Values(FloatCase{" 1.5e2 ", 150}, FloatCase{"1,5", 0}, FloatCase{"-2.5", -2.5f},
                                           FloatCase{"+.5", 0.5f}, FloatCase{"1E-05", 0.00001f},
                                           FloatCase{"1.234568E+07", 12345680},
                                           FloatCase{"Infinity", std::numeric_limits<float>::infinity()},
                                           FloatCase{"-Infinity", -std::numeric_limits<float>::infinity()},
                                           FloatCase{"NaN", std::numeric_limits<float>::quiet_NaN()},
                                           FloatCase{"inf", 0}, FloatCase{"0x10", 0}, FloatCase{"1e39", 0},
                                           FloatCase{"12abc", 0}, FloatCase{"", 0},
                                           FloatCase{"9.809089E-45", 9.809089e-45f}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Only a lower-case "y" counts as true, matching what Add_Bool writes. An unsigned value that does
// not fit, such as 4294967296 or -1, reads as 0 and does not wrap round.
TEST(CfgDecoder, ReadsOtherScalars) {
    EXPECT_TRUE(ToBool("y"));
    EXPECT_FALSE(ToBool("Y"));
    EXPECT_FALSE(ToBool("yes"));
    EXPECT_FALSE(ToBool("1"));
    EXPECT_EQ(ToUInt("4294967295"), 4294967295u);
    EXPECT_EQ(ToUInt("4294967296"), 0u);
    EXPECT_EQ(ToUInt("-1"), 0u);
}

// The writer leaves out zero components, so the reader has to start from zeros and not from a
// type's usual default. An empty quaternion is therefore (0, 0, 0, 0), and identity needs its "w"
// in the text.
TEST(CfgDecoder, ReadsValueKindsWithMissingComponentsAsZero) {
    EXPECT_EQ(ToVector3("z|1|5|"), dw::Vec3(0, 0, 5));
    EXPECT_EQ(ToColor(""), dw::Color(0, 0, 0, 0));
    EXPECT_EQ(ToQuaternion(""), dw::Quat(0, 0, 0, 0));
    EXPECT_EQ(ToQuaternion("w|1|1|"), dw::Quat::identity());
    EXPECT_EQ(ToVector2("y|1|2|q|1|9|"), dw::Vec2(0, 2));
    // The parts may come in either order. Here "size" gives a width of 3 and "pos" a y of 2, and
    // the x and height that are not written stay 0.
    EXPECT_EQ(ToRect("size|6|x|1|3||pos|6|y|1|2||"), (dw::Rect{0, 2, 3, 0}));
    dw::BoneWeight bw = ToBoneWeight("i2|1|4|w2|3|0.5|i0|1|x|");
    EXPECT_EQ(bw.boneIndex2, 4);
    EXPECT_EQ(bw.weight2, 0.5f);
    EXPECT_EQ(bw.boneIndex0, 0);
    // The two digits of a matrix tag are the arguments of at(), so "03" fills at(0, 3). The
    // diagonal is not preset to 1.
    dw::Mat4 m = ToMatrix4X4("03|1|5|");
    EXPECT_EQ(m.at(0, 3), 5);
    EXPECT_EQ(m.at(0, 0), 0);
}

TEST(CfgDecoder, LogsUnknownComponentsOfFourVectorsQuaternionsAndMatrices) {
    dw::log::Capture log;
    EXPECT_EQ(ToVector4("x|1|1|v|1|2|"), dw::Vec4(1, 0, 0, 0));
    // Indexes run from 0 to 3, so "44" names no cell: it is logged and leaves the matrix as it
    // was.
    EXPECT_EQ(ToMatrix4X4("44|1|1|").at(0, 0), 0);
    EXPECT_TRUE(log.contains("Unknown component: v"));
    EXPECT_TRUE(log.contains("Unknown component: 44"));
    // Without clearing, the messages of the four-component kinds above would make the next check
    // fail. A three-component vector skips unknown tags silently.
    log.clear();
    ToVector3("q|1|1|");
    EXPECT_FALSE(log.contains("Unknown component"));
}

// The parent stands at x = 10, so a position read in the wrong space would be off by 10 and show
// up in the checks.
TEST(CfgDecoder, ReadsTransformsInTheirSpace) {
    testing_support::WorldFixture f;
    dw::Object& parent = f.world->createObject("parent");
    parent.transform().setPosition({10, 0, 0});
    dw::Object& child = f.world->createObject("child", &parent.transform());
    // Without "loc" the position is a world one.
    DecodeInto("pos|6|x|1|4||", child.transform());
    EXPECT_EQ(child.transform().position(), dw::Vec3(4, 0, 0));
    // With "loc" set to y, the 4 is relative to the parent. Scale follows the rule for missing
    // components too: with just y written, x and z become 0 and not 1.
    DecodeInto("loc|1|y|pos|6|x|1|4||size|6|y|1|2||rot|6|w|1|1||", child.transform());
    EXPECT_EQ(child.transform().localPosition(), dw::Vec3(4, 0, 0));
    EXPECT_EQ(child.transform().localScale(), dw::Vec3(0, 2, 0));
    EXPECT_EQ(child.transform().localRotation(), dw::Quat::identity());

    CfgEncoder world;
    world.Add("t", child.transform(), false);
    // Passing false asks for world space: 10 from the parent plus the local 4 gives the 14. The
    // text starts with "loc|1|n|", so a reader knows which space was used.
    EXPECT_EQ(world.ToString(), "t|49|loc|1|n|pos|7|x|2|14||size|6|y|1|2||rot|6|w|1|1|||");
}

// Position, size and pivot of a layout rectangle depend on one another, so the result could vary
// with the order they are applied in or with what the target held. The target starts with another
// pivot and size to make such a dependence visible.
TEST(CfgDecoder, ReadsLayoutRectanglesBackWhateverTheirPivotWas) {
    testing_support::WorldFixture f;
    auto& a = f.world->createObject("a").addComponent<dw::LayoutRect>();
    a.anchorMin = {0, 0};
    a.anchorMax = {1, 0.5f};
    a.pivot = {0, 1};
    a.sizeDelta = {40, 20};
    a.anchoredPosition = {5, -7};
    // Gives the rectangle a depth, which the two-component anchoredPosition cannot hold; the
    // anchoredPosition3D comparison below covers it.
    a.transform().setLocalPosition({0, 0, 3});
    CfgEncoder e = EncodeExtensions::Encode(a, true);
    std::string text = e.ToString();

    auto& b = f.world->createObject("b").addComponent<dw::LayoutRect>();  // pivot (0.5, 0.5), size (100, 100)
    DecodeInto(text, b);
    EXPECT_EQ(b.anchorMin, a.anchorMin);
    EXPECT_EQ(b.anchorMax, a.anchorMax);
    EXPECT_EQ(b.pivot, a.pivot);
    EXPECT_EQ(b.sizeDelta, a.sizeDelta);
    EXPECT_EQ(b.anchoredPosition, a.anchoredPosition);
    EXPECT_EQ(b.anchoredPosition3D(), a.anchoredPosition3D());
    EXPECT_EQ(b.offsetMin(), a.offsetMin());
}

TEST(CfgDecoder, ReadsListsAndDictionaries) {
    std::vector<std::string> s{"old"};
    // List elements are taken in text order whatever their tag, so "x|0||" adds an empty string
    // like an "e" would. The earlier content "old" is replaced, not appended to.
    Decode_List("e|1|a|x|0||e|3|b|c|", s);
    EXPECT_EQ(s, (std::vector<std::string>{"a", "", "b|c"}));
    std::vector<int32_t> i;
    // An element that is not a number keeps its place as 0, so the elements after it do not shift.
    Decode_List("e|1|4|e|3|bad|", i);
    EXPECT_EQ(i, (std::vector<int32_t>{4, 0}));
    std::vector<float> f;
    Decode_List("e|3|0.5|", f);
    EXPECT_EQ(f, std::vector<float>{0.5f});
    std::vector<dw::Color> c;
    Decode_List("e|6|a|1|1||", c);
    EXPECT_EQ(c, std::vector<dw::Color>{dw::Color(0, 0, 0, 1)});

    std::map<int, std::string> byIndex;
    // In a dictionary the tag is the key, and it goes through the same number reading as data: "z"
    // is no integer and becomes the key 0.
    Decode_Dictionary("3|1|x|-1|1|y|z|0||", byIndex);
    EXPECT_EQ(byIndex, (std::map<int, std::string>{{3, "x"}, {-1, "y"}, {0, ""}}));
    std::unordered_map<std::string, std::string> byName;
    Decode_Dictionary("k|1|v|", byName);
    EXPECT_EQ(byName.at("k"), "v");
}

TEST(CfgDecoder, RefusesARepeatedDictionaryKey) {
    std::map<std::string, std::string> d{{"keep", "me"}};
    // The target still has its old entry after the throw, so a dictionary, unlike an object's
    // fields, is replaced in full or not at all.
    EXPECT_THROW(Decode_Dictionary("k|1|v|k|1|w|", d), CfgFormatError);
    EXPECT_EQ(d.size(), 1u);  // the old content stays
    std::map<int, std::string> n;
    EXPECT_THROW(Decode_Dictionary("a|0||b|0||", n), CfgFormatError);  // both keys read as 0
}

// With a derived-class list the tag selects the class by position: "0" is Sphere and "1" is Cube.
// Entries that give no object still take a slot as null, so six entries make six elements.
// Reordering the class list would change the meaning of saved texts.
TEST(CfgDecoder, RestoresClassesFromADerivedClassList) {
    std::vector<std::unique_ptr<Shape>> shapes;
    Decode_List("0|6|r|1|2||_urec|0||null|0||1|6|w|1|3||e|6|r|1|5||7|0||", shapes);
    ASSERT_EQ(shapes.size(), 6u);
    ASSERT_NE(dynamic_cast<Sphere*>(shapes[0].get()), nullptr);
    EXPECT_EQ(static_cast<Sphere&>(*shapes[0]).r, 2);
    EXPECT_EQ(shapes[1], nullptr);  // "_urec"
    EXPECT_EQ(shapes[2], nullptr);  // "null"
    ASSERT_NE(dynamic_cast<Cube*>(shapes[3].get()), nullptr);
    EXPECT_EQ(static_cast<Cube&>(*shapes[3]).w, 3);
    ASSERT_NE(dynamic_cast<Sphere*>(shapes[4].get()), nullptr);  // "e": the first class
    EXPECT_EQ(shapes[5], nullptr);                               // a position outside the list
}

// Sphere has no derived-class list here, so tags carry no meaning and "null" is a tag like
// another. The encoder writes "null|0||" for a null element of such a list, which therefore comes
// back as a default Sphere.
TEST(CfgDecoder, ReadsEveryEntryOfAPlainListAsANewObject) {
    std::vector<std::unique_ptr<Sphere>> spheres;
    Decode_List("e|6|r|1|1||null|0||x|6|r|1|3||", spheres);
    ASSERT_EQ(spheres.size(), 3u);
    EXPECT_EQ(spheres[0]->r, 1);
    ASSERT_NE(spheres[1], nullptr);  // without a derived-class list "null" is a new default object
    EXPECT_EQ(spheres[1]->r, 0);
    EXPECT_EQ(spheres[2]->r, 3);
    std::vector<std::vector<int>> lists;
    Decode_ListOfList("e|6|e|1|1||e|0||", lists);
    EXPECT_EQ(lists, (std::vector<std::vector<int>>{{1}, {}}));
}

TEST(CfgDecoder, ReadsArraysWithinTheirDeclaredLength) {
    std::vector<std::unique_ptr<Sphere>> a;
    // The declared length sets the size and the entries fill it from the front. Two entries for a
    // length of 3 leave the last slot null. Unlike in a plain list, "null" gives a null element
    // here.
    Decode_Array("len|1|3|e|6|r|1|1||null|0||", a);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0]->r, 1);
    EXPECT_EQ(a[1], nullptr);
    EXPECT_EQ(a[2], nullptr);
    Decode_Array("e|0||e|0||", a);  // no "len": as many as there are
    EXPECT_EQ(a.size(), 2u);
    std::vector<dw::Mat4> m;
    Decode_Array("len|1|1|e|7|00|1|1||", m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].at(0, 0), 1);
    EXPECT_EQ(m[0].at(1, 1), 0);
}

// Two kinds of failure are kept apart: a length that is unacceptable in itself is a
// CfgFormatError, while more entries than an accepted length allows is std::out_of_range.
TEST(CfgDecoder, RefusesArrayLengthsThatAreNegativeOrHugeOrMoreThanTheTextHolds) {
    std::vector<std::unique_ptr<Sphere>> a;
    EXPECT_THROW(Decode_Array("len|2|-1|", a), CfgFormatError);
    EXPECT_THROW(Decode_Array("len|7|1048577|", a), CfgFormatError);
    EXPECT_THROW(Decode_Array("len|1|3|e|0||", a), CfgFormatError);  // 5 characters cannot hold 3 elements
    std::vector<dw::Mat4> m;
    EXPECT_THROW(Decode_Array("len|10|2147483647|", m), CfgFormatError);
    EXPECT_THROW(Decode_Array("len|1|1|e|0||e|0||", m), std::out_of_range);
    // A null element needs a slot as well, so a single one already exceeds a length of 0.
    EXPECT_THROW(Decode_Array("len|1|0|null|0||", a), std::out_of_range);
}

// Pairs entries with existing elements by position and creates nothing. The first entry updates
// element 0, the second meets a null and is dropped, and the third has no element left. The call
// still returns true; false is for a list that is not there.
TEST(CfgDecoder, DecodesIntoExistingListElements) {
    std::vector<std::unique_ptr<Sphere>> spheres;
    spheres.push_back(std::make_unique<Sphere>(1));
    spheres.push_back(nullptr);
    EXPECT_TRUE(TryDecode_IntoList_Elements("e|6|r|1|7||e|6|r|1|8||e|6|r|1|9||", &spheres));
    EXPECT_EQ(spheres[0]->r, 7);
    EXPECT_EQ(spheres[1], nullptr);
    EXPECT_EQ(spheres.size(), 2u);
    EXPECT_FALSE(TryDecode_IntoList_Elements("", static_cast<std::vector<Sphere>*>(nullptr)));
}

TEST(CfgDecoder, CreatesAndFillsObjects) {
    Crate c = DecodeInto<Crate>("name|3|box|count|1|3|hp|2|12|");
    EXPECT_EQ(c.name, "box");
    EXPECT_EQ(c.count, 3);
    std::unique_ptr<Crate> p;
    // The pointer is empty, so an object is created before the entries are applied. The later
    // calls work on this same object.
    DecodeInto("count|1|4|", p);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 4);
    EXPECT_TRUE(TryDecodeInto("count|1|5|", p.get()));
    EXPECT_EQ(p->count, 5);
    int notEncodable = 0;
    // An int can't be decoded into. The Try form answers false at run time, so generic code may
    // pass a pointer to an arbitrary type.
    EXPECT_FALSE(TryDecodeInto("count|1|5|", &notEncodable));
    EXPECT_TRUE(Decode_ifNotNull(p.get(), "count|1|6|"));
    EXPECT_FALSE(Decode_ifNotNull(nullptr, "count|1|6|"));
    EXPECT_EQ(p->count, 6);

    // The class to create is chosen by a value, not by a template argument of the call, and the
    // result comes back as a pointer to the base.
    std::unique_ptr<Shape> s = DecodeInto_Type("w|1|9|", CfgType<Shape>::Of<Cube>());
    ASSERT_NE(dynamic_cast<Cube*>(s.get()), nullptr);
    EXPECT_EQ(static_cast<Cube&>(*s).w, 9);
    // State carried over to another class: only what the new class recognises.
    Sphere from(4);
    std::unique_ptr<Shape> to = TryDecodeInto(&from, CfgType<Shape>::Of<Sphere>());
    EXPECT_EQ(static_cast<Sphere&>(*to).r, 4);
}

TEST(CfgDecoder, DecodesIntoAComponentOfASceneObject) {
    struct Saved : dw::Component, AbstractCfg {
        int level = 0;
        CfgEncoder Encode() const override {
            CfgEncoder e;
            e.Add("lvl", level);
            return e;
        }
        bool Decode(std::string_view tg, std::string_view data) override {
            if (tg != "lvl") return false;
            level = ToInt(data);
            return true;
        }
    };
    testing_support::WorldFixture f;
    dw::Object& o = f.world->createObject("saved");
    Saved& s = o.addComponent<Saved>();
    // The scene object is not decodable itself; the call finds the component on it that is. TryAdd
    // searches in the same way when writing.
    EXPECT_TRUE(TryDecodeInto("lvl|1|3|", &o));
    EXPECT_EQ(s.level, 3);
    EXPECT_EQ(CfgEncoder().TryAdd("o", &o).ToString(), "o|8|lvl|1|3||");
    dw::Object& plain = f.world->createObject("plain");
    // With no decodable component the read returns false and the write adds no entry at all, not
    // an empty one.
    EXPECT_FALSE(TryDecodeInto("lvl|1|3|", &plain));
    EXPECT_EQ(CfgEncoder().TryAdd("o", &plain).ToString(), "");
}

TEST(CfgDecoder, ResolvesReferencesThroughTheKeeper) {
    struct Thing : dw::Handled {};
    Thing a, b;
    TableKeeper keeper;
    // The table hands out indexes in the order objects are first asked for, so a becomes 0 and b
    // becomes 1. The texts below depend on this order.
    keeper.GetReferenceIndex(&a);
    keeper.GetReferenceIndex(&b);
    dw::Ref<Thing> r;
    Decode("1", r, &keeper);
    EXPECT_EQ(r.get(), &b);
    Decode("5", r, &keeper);  // nothing there: the reference keeps its value
    EXPECT_EQ(r.get(), &b);
    Decode_Reference("0", r);  // no ambient keeper
    EXPECT_EQ(r.get(), &b);
    std::vector<dw::Ref<Thing>> list;
    {
        // Makes the keeper ambient for this block, so the calls inside find it without an
        // argument.
        CfgKeeperScope scope(&keeper);
        Decode_Reference("0", r);
        // In a list an unknown index still takes a slot, as an absent reference. A single
        // reference differs: it keeps the value it had.
        Decode_References("e|1|1|e|1|9|e|1|0|", list);
    }
    EXPECT_EQ(r.get(), &a);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].get(), &b);
    EXPECT_EQ(list[1].get(), nullptr);
    EXPECT_EQ(list[2].get(), &a);
    // Without a keeper nothing can be resolved, yet the list is still emptied, so its old
    // references do not survive.
    Decode_References("e|1|1|", list, nullptr);
    EXPECT_TRUE(list.empty());
}

// Text without markers is taken whole, so plain and wrapped text can go through the same call.
TEST(CfgDecoder, TakesTextBetweenTheExternalMarkers) {
    using StdExtensions::ClearFromExternal;
    EXPECT_EQ(ClearFromExternal("a|1|1|"), "a|1|1|");
    EXPECT_EQ(ClearFromExternal("pasted <-<-<a|1|1|>->-> trailer"), "a|1|1|");
    // The end marker is searched after the start; a missing one takes the rest.
    EXPECT_EQ(ClearFromExternal(">->-> <-<-<a|1|1|"), "a|1|1|");
    EXPECT_EQ(ClearFromExternal("<-<-<a|1|1|"), "a|1|1|");
    EXPECT_EQ(ClearFromExternal("<-<-<>->->"), "");
    Crate c;
    StdExtensions::DecodeFromExternal(&c, "mail: <-<-<count|1|8|>->->");
    EXPECT_EQ(c.count, 8);
    // A missing target is accepted; the call has nothing to fill and must return quietly.
    StdExtensions::DecodeFromExternal(nullptr, "<-<-<count|1|8|>->->");
}

// Splits its entries three ways: "a" is its own field, "b" is handed to a base part, and for the
// rest Decode returns false, which makes the base class keep them. Encode has to begin with the
// base version, or the kept entries would be lost on the next save.
struct Keeping : AbstractKeepUnrecognizedCfg {
    int a = 0;
    CfgEncoder Encode() const override {
        CfgEncoder e = AbstractKeepUnrecognizedCfg::Encode();
        e.Add("a", a);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg == "a") {
            a = ToInt(data);
            return true;
        }
        if (tg == "b") {
            // The lambda recognises just "known". What it refuses is kept under "b", so it is
            // written back inside a "b" entry and not at the outer level.
            Decode_Base(
                data, [](std::string_view t, std::string_view) { return t == "known"; }, this, "b");
            return true;
        }
        return false;
    }
    using AbstractKeepUnrecognizedCfg::Decode;
};

TEST(CfgDecoder, KeepsUnrecognisedEntriesAndWritesThemBackFirst) {
    Keeping k;
    k.Decode("hp|2|12|a|1|5|");
    EXPECT_EQ(k.Encode().ToString(), "hp|2|12|a|1|5|");
    // A kept entry is replaced when its tag comes again, not added a second time. The text has no
    // "a", so that field keeps its 5.
    k.Decode("hp|2|15|");
    EXPECT_EQ(k.Encode().ToString(), "hp|2|15|a|1|5|");
    k.UnrecognizedStd()->Clear();
    // "known|0||" takes 9 units and "x|1|1|" takes 6, hence 15. On writing, the recognised part is
    // gone and "b" shrinks to the 6 units of "x".
    k.Decode("b|15|known|0||x|1|1||");
    EXPECT_EQ(k.Encode().ToString(), "b|6|x|1|1||a|1|5|");
    // The chain is shared state that Decode_Base uses while it runs. A tag left on it would put
    // entries kept later under the wrong parent.
    EXPECT_TRUE(CfgDecoder::BaseClassChain.empty());
    EXPECT_FALSE(k.UnrecognizedStd()->locked);
}

// The builder returned by Encode holds the list's lock until its text is taken or it is destroyed.
// A second Encode in that time, as happens when objects contain each other, gets an empty document
// instead of recursing.
TEST(CfgDecoder, GivesAnEmptyDocumentForKeptEntriesReachedWhileLocked) {
    UnrecognizedTagsList list;
    list.Add("a", "1");
    CfgEncoder first = list.Encode();
    EXPECT_TRUE(list.locked);
    EXPECT_EQ(list.Encode().ToString(), "");
    EXPECT_EQ(first.ToString(), "a|1|1|");
    EXPECT_FALSE(list.locked);
    {
        CfgEncoder dropped = list.Encode();
        EXPECT_TRUE(list.locked);
    }
    EXPECT_FALSE(list.locked);  // a builder dropped without its text taken releases the list
}

// Alpha starts at 1 here, while dw::Color reads a missing alpha as 0. The writer must therefore
// put down an alpha of 0, which the round trip of clear checks.
TEST(CfgDecoder, ReadsALinearColour) {
    LinearColor c = ToLinearColor("r|3|0.5|");
    EXPECT_EQ(c.r, 0.5f);
    EXPECT_EQ(c.a, 1);
    LinearColor clear(0.25f, 0, 0, 0);
    LinearColor back = ToLinearColor(clear.Encode().ToString());
    EXPECT_EQ(back.r, 0.25f);
    EXPECT_EQ(back.a, 0);
    dw::Color g = LinearColor::FromGamma(dw::Color(0.5f, 1, 0, 0.3f)).ToGamma();
    EXPECT_NEAR(g.r, 0.5f, 1e-5f);
    EXPECT_NEAR(g.g, 1, 1e-5f);
    // Alpha is not converted between gamma and linear, so it can be compared exactly while the
    // colour channels need a tolerance.
    EXPECT_EQ(g.a, 0.3f);
}

TEST(LoopLock, RunsOnlyWhileUnlockedAndReportsADoubleLock) {
    dw::log::Capture log;
    LoopLock lock;
    int runs = 0;
    lock.Run([&] {
        ++runs;
        // The outer Run holds the lock, so this body is skipped without waiting or throwing, and
        // runs stays at 1.
        lock.Run([&] { ++runs; });
        EXPECT_FALSE(lock.Unlocked());
    });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(lock.Unlocked());
    {
        // The returned object holds the lock until the end of the block. Taking it twice is
        // reported in the log and does not block.
        auto first = lock.Lock();
        auto second = lock.Lock();
    }
    EXPECT_TRUE(log.contains("Should check it is Unlocked before calling a Lock"));
    log.clear();
    lock.LogErrorOnce("once");
    lock.LogErrorOnce("once");
    // Equal first and last positions mean the message does not appear a second time.
    EXPECT_EQ(log.text().find("once"), log.text().rfind("once"));
}
