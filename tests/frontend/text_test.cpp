// Text for the window: UTF-8 decoding and the layout of labels into wrapped lines.
#include "windowed/text.hpp"

#include <gtest/gtest.h>

using windowed::decodeUtf8;
using windowed::GlyphAtlas;

// The expected strings fix how many replacement characters come out, not just that some do: in
// these cases each byte of a malformed sequence gives its own U+FFFD. The three-byte surrogate
// gives three, and the two bytes left of a cut-off euro sign give two.
TEST(Utf8, CodePointsComeOutAndMalformedSequencesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::u32string expected;
    };
    const Case cases[] = {
        {"ascii", "Hi!", U"Hi!"},
        {"two to four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", U"\u00e9\u20ac\U0001F600"},
        {"lone continuation", "a\x80z", U"a\uFFFDz"},
        {"cut short at the end", "a\xe2\x82", U"a\uFFFD\uFFFD"},
        {"overlong", "\xc0\xaf", U"\uFFFD\uFFFD"},
        {"surrogate", "\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past the last code point", "\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.text), c.expected) << c.name;
}

namespace {
struct AtlasFixture {
    // Must stay declared before face, whose initialiser calls into it; members are built in
    // declaration order.
    GlyphAtlas atlas;
    int face = atlas.face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    std::vector<std::u32string> lines(const std::string& text, float size, float width) {
        std::u32string t = decodeUtf8(text);
        std::vector<std::u32string> out;
        // Each line comes back as a begin and end index into t, counted in code points rather than
        // UTF-8 bytes. That is why the text is decoded first and why substr gets end - begin as
        // its length.
        for (auto& l : windowed::layoutLines(atlas, face, t, size, width))
            out.push_back(t.substr(l.begin, l.end - l.begin));
        return out;
    }
};
}  // namespace

TEST(TextLayout, LinesBreakAtLineBreaksAndBetweenWordsThatDoNotFit) {
    AtlasFixture f;
    ASSERT_GE(f.face, 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    using L = std::vector<std::u32string>;
    // A width of 0 means no limit, so only explicit line breaks split the text.
    EXPECT_EQ(f.lines("one two", 40, 0), (L{U"one two"}));
    EXPECT_EQ(f.lines("one\ntwo", 40, 0), (L{U"one", U"two"}));
    // Empty text still lays out as one empty line, not as no lines.
    EXPECT_EQ(f.lines("", 40, 100), (L{U""}));
    // About three letters fit in 60 pixels at 40.
    EXPECT_EQ(f.lines("one two six", 40, 90), (L{U"one", U"two", U"six"}));
    // A word longer than the line breaks between letters rather than running out of it.
    auto broken = f.lines("abcdefghij", 40, 60);
    ASSERT_GT(broken.size(), 1u);
    // Joining the pieces shows that a break inside a word loses and repeats no letter, unlike a
    // break between words, which drops the space.
    std::u32string joined;
    for (auto& l : broken) joined += l;
    EXPECT_EQ(joined, U"abcdefghij");
}

TEST(TextLayout, WidthsGrowWithTheSizeAndFitTheLine) {
    AtlasFixture f;
    ASSERT_GE(f.face, 0);
    std::u32string t = U"Coins 1.5K";
    auto small = windowed::layoutLines(f.atlas, f.face, t, 20, 0);
    auto big = windowed::layoutLines(f.atlas, f.face, t, 40, 0);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_NEAR(big[0].width, 2 * small[0].width, 1e-3);
    for (auto& l : windowed::layoutLines(f.atlas, f.face, U"a few words to wrap in a narrow label", 30, 150))
        EXPECT_LE(l.width, 150);
}

TEST(GlyphAtlas, GlyphsAreMadeOnceAndAFileThatIsNoFontIsRefused) {
    AtlasFixture f;
    ASSERT_GE(f.face, 0);
    EXPECT_EQ(f.atlas.face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), f.face);
    // Read after the face is looked up, so that the growth checked below can come only from making
    // the glyph.
    uint64_t before = f.atlas.revision();
    const auto& a = f.atlas.glyph(f.face, U'A');
    EXPECT_TRUE(a.visible);
    EXPECT_GT(a.advance, 0);
    EXPECT_GT(a.u1, a.u0);
    uint64_t after = f.atlas.revision();
    EXPECT_GT(after, before);
    f.atlas.glyph(f.face, U'A');
    EXPECT_EQ(f.atlas.revision(), after);  // cached: nothing new to upload
    EXPECT_FALSE(f.atlas.glyph(f.face, U' ').visible);
    EXPECT_EQ(f.atlas.face("/nonexistent/font.ttf"), -1);
    EXPECT_FALSE(f.atlas.glyph(-1, U'A').visible);
}
