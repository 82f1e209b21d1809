// Text for the windowed host: TrueType fonts (stb_truetype) rasterised on demand into one atlas of signed-distance
// glyphs, which scale to any size, and the layout of a label's text into centred, wrapped lines.
//
// The atlas is a single-channel bitmap kept here; the renderer uploads it whenever `revision` changes. When it is
// full it is cleared and refilled with the glyphs asked for from then on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace windowed {

// The code points of UTF-8 text; a malformed sequence reads as U+FFFD.
std::u32string decodeUtf8(std::string_view text);

class GlyphAtlas {
public:
    static constexpr int kSize = 1024;                      // pixels on a side
    static constexpr float kBaseHeight = 40;                // glyphs are rasterised for this line height in pixels
    static constexpr int kPadding = 5;                      // pixels of distance field around each glyph
    static constexpr float kOnEdge = 128;                   // field value on the outline
    static constexpr float kPerPixel = kOnEdge / kPadding;  // field units per pixel of distance

    GlyphAtlas();
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Loads a TrueType or OpenType font file once; the face's number, or -1 when it cannot be read (logged).
    int face(const std::string& path);

    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates, 0..1, v down
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad relative to the pen on the baseline, y up, at the base height
        float advance = 0;                     // at the base height
        bool visible = false;                  // has pixels (space has none)
    };
    const Glyph& glyph(int face, char32_t codepoint);
    // Extra advance between two code points at the base height.
    float kerning(int face, char32_t a, char32_t b) const;
    // Distance from the baseline up to the top of the line and down to its bottom, at the base height.
    float ascent(int face) const;
    float descent(int face) const;

    const unsigned char* pixels() const { return pixels_.data(); }
    uint64_t revision() const { return revision_; }

private:
    struct Face;
    bool place(int width, int height, int& x, int& y);
    void clear();

    std::vector<std::unique_ptr<Face>> faces_;
    std::map<std::string, int> faceByPath_;
    std::map<std::pair<int, char32_t>, Glyph> glyphs_;
    std::vector<unsigned char> pixels_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    uint64_t revision_ = 1;
};

// One line of laid-out text: code points [begin, end) and its width in pixels at the laid-out size.
struct TextLine {
    size_t begin = 0, end = 0;
    float width = 0;
};

// Breaks `text` into lines at line breaks and, when `maxWidth` > 0, between words (a word longer than the line is
// broken between characters). `size` is the line height in pixels.
std::vector<TextLine> layoutLines(GlyphAtlas& atlas, int face, const std::u32string& text, float size, float maxWidth);

}  // namespace windowed
