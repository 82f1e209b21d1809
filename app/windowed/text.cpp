/*
 * Decodes UTF-8 into code points, renders font glyphs into a shared distance-field bitmap and
 * splits text into measured lines. A font path becomes a face number first, and glyph, metric and
 * kerning lookups take that number; one out of range gives zero metrics and an invisible glyph.
 * Measuring a line goes through the same glyph cache as drawing, so layout alone can rasterise
 * glyphs, change the bitmap and raise its revision. Metrics are kept at one base height, and
 * layout scales them to the requested size.
 */
#include "windowed/text.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/system/log.hpp"

namespace windowed {

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of continuation bytes. A stray continuation
        // byte or an impossible lead gives -1 and is replaced on its own.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
        bool truncated = extra > 0 && i + static_cast<size_t>(extra) >= s.size();
        if (extra < 0 || truncated) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for one, two or three
        // continuation bytes. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        char32_t cp = extra == 0 ? c : c & (0x3f >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((n & 0xc0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (n & 0x3f);
        }
        // Overlong forms, surrogates and values past the last code point are malformed too.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out.push_back(U'\uFFFD');
            // Only the lead byte is skipped, so decoding resumes at the next byte and a valid
            // character after a broken sequence survives. The overlong pair C0 80 therefore gives
            // two U+FFFD, one for each byte.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

struct GlyphAtlas::Face {
    // `info` points into these bytes, so they must stay unchanged and live as long as it does.
    // Holding the face through a unique_ptr keeps both in place when `faces_` grows.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 1;  // font units to pixels at the base height
    float ascent = 0, descent = 0;
};

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<size_t>(kSize) * kSize, 0) {}
GlyphAtlas::~GlyphAtlas() = default;

int GlyphAtlas::face(const std::string& path) {
    if (auto it = faceByPath_.find(path); it != faceByPath_.end()) return it->second;
    auto f = std::make_unique<Face>();
    std::ifstream in(path, std::ios::binary);
    if (in) f->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    int offset = f->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(f->data.data(), 0);
    int result = -1;
    if (offset < 0 || !stbtt_InitFont(&f->info, f->data.data(), offset)) {
        dw::log::warn("font file {} cannot be read as a TrueType font; text in it is drawn with the default font",
                      path);
    } else {
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&f->info, &ascent, &descent, &gap);
        // The scale maps ascent minus descent to the base height. With 1500 and -500 font units it
        // is 40 / 2000 = 0.02, giving an ascent of 30 and, with the sign turned, a descent of 10.
        f->scale = stbtt_ScaleForPixelHeight(&f->info, kBaseHeight);
        f->ascent = static_cast<float>(ascent) * f->scale;
        f->descent = static_cast<float>(-descent) * f->scale;
        faces_.push_back(std::move(f));
        result = static_cast<int>(faces_.size()) - 1;
    }
    // Failures are remembered as -1 too, so a bad path is read and logged once.
    faceByPath_.emplace(path, result);
    return result;
}

float GlyphAtlas::ascent(int face) const {
    return face >= 0 && face < static_cast<int>(faces_.size()) ? faces_[static_cast<size_t>(face)]->ascent : 0;
}
float GlyphAtlas::descent(int face) const {
    return face >= 0 && face < static_cast<int>(faces_.size()) ? faces_[static_cast<size_t>(face)]->descent : 0;
}

float GlyphAtlas::kerning(int face, char32_t a, char32_t b) const {
    if (face < 0 || face >= static_cast<int>(faces_.size())) return 0;
    const Face& f = *faces_[static_cast<size_t>(face)];
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&f.info, static_cast<int>(a), static_cast<int>(b))) *
           f.scale;
}

void GlyphAtlas::clear() {
    // References handed out by glyph() die here, while face numbers stay valid.
    glyphs_.clear();
    // New glyphs do not write the gaps between them, so old pixels would remain there without
    // this.
    std::fill(pixels_.begin(), pixels_.end(), 0);
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    ++revision_;
}

// Shelf packing: glyphs fill rows left to right; a row is as tall as its tallest glyph.
bool GlyphAtlas::place(int width, int height, int& x, int& y) {
    // Without this test an oversized glyph would open a new shelf in vain. On failure `x` and `y`
    // are left untouched.
    if (width > kSize || height > kSize) return false;
    if (shelfX_ + width > kSize) {
        shelfY_ += shelfHeight_ + 1;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + height > kSize) return false;
    x = shelfX_;
    y = shelfY_;
    // The extra pixel separates neighbours: glyphs 30 wide land at 0, 31, 62 and so on up to 992,
    // and the next one opens a new shelf.
    shelfX_ += width + 1;
    shelfHeight_ = std::max(shelfHeight_, height);
    return true;
}

const GlyphAtlas::Glyph& GlyphAtlas::glyph(int face, char32_t cp) {
    static const Glyph kNone{};
    if (face < 0 || face >= static_cast<int>(faces_.size())) return kNone;
    auto key = std::make_pair(face, cp);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Face& f = *faces_[static_cast<size_t>(face)];
    Glyph g;
    int advance = 0, bearing = 0;
    int index = stbtt_FindGlyphIndex(&f.info, static_cast<int>(cp));
    stbtt_GetGlyphHMetrics(&f.info, index, &advance, &bearing);
    g.advance = static_cast<float>(advance) * f.scale;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The field falls by 25.6 for each pixel outside the outline, so it goes from 128 to 0 across
    // the 5 pixels of padding. A glyph without an outline yields null and is cached with its
    // advance alone.
    unsigned char* sdf = stbtt_GetGlyphSDF(&f.info, f.scale, index, kPadding, static_cast<unsigned char>(kOnEdge),
                                           kPerPixel, &w, &h, &xoff, &yoff);
    if (sdf) {
        int x = 0, y = 0;
        if (!place(w, h, x, y)) {
            // Full: start again with what is needed from now on (the rest comes back as it is asked for).
            clear();
            place(w, h, x, y);
        }
        for (int row = 0; row < h; ++row)
            std::memcpy(&pixels_[static_cast<size_t>(y + row) * kSize + static_cast<size_t>(x)],
                        &sdf[static_cast<size_t>(row) * static_cast<size_t>(w)], static_cast<size_t>(w));
        stbtt_FreeSDF(sdf, nullptr);
        ++revision_;
        g.visible = true;
        g.u0 = static_cast<float>(x) / kSize;
        g.v0 = static_cast<float>(y) / kSize;
        g.u1 = static_cast<float>(x + w) / kSize;
        g.v1 = static_cast<float>(y + h) / kSize;
        g.x0 = static_cast<float>(xoff);
        g.x1 = static_cast<float>(xoff + w);
        // stb measures y downwards from the baseline, the quad upwards. With yoff -30 and h 40 the
        // quad runs from -10 to 30.
        g.y0 = static_cast<float>(-(yoff + h));
        g.y1 = static_cast<float>(-yoff);
    }
    return glyphs_.emplace(key, g).first->second;
}

std::vector<TextLine> layoutLines(GlyphAtlas& atlas, int face, const std::u32string& text, float size, float maxWidth) {
    std::vector<TextLine> lines;
    const float k = size / GlyphAtlas::kBaseHeight;
    auto advance = [&](size_t i) {
        // The advance is copied out at once, because a later glyph() call may clear the cache and
        // end the reference.
        float a = atlas.glyph(face, text[i]).advance * k;
        if (i + 1 < text.size()) a += atlas.kerning(face, text[i], text[i + 1]) * k;
        return a;
    };
    size_t start = 0;
    // The `<=` gives empty text one empty line, and text ending in a line break an empty last
    // line.
    while (start <= text.size()) {
        size_t stop = text.find(U'\n', start);
        if (stop == std::u32string::npos) stop = text.size();
        // One paragraph: greedy word wrap.
        size_t lineBegin = start;
        float width = 0;
        size_t lastSpace = std::u32string::npos;
        float widthAtSpace = 0;
        for (size_t i = start; i < stop; ++i) {
            float a = advance(i);
            // Requiring `i > lineBegin` keeps at least one code point on a line, even when it
            // alone is wider than `maxWidth`.
            if (maxWidth > 0 && width + a > maxWidth && i > lineBegin) {
                if (lastSpace != std::u32string::npos && lastSpace > lineBegin) {
                    lines.push_back({lineBegin, lastSpace, widthAtSpace});
                    lineBegin = lastSpace + 1;
                    width = 0;
                    // The characters after the space move to the new line and are measured again.
                    // With advances of 10 and a limit of 45, "ab cd" overflows at the d: the first
                    // line is [0, 2) with width 20, and c restarts the second at 10.
                    for (size_t j = lineBegin; j < i; ++j) width += advance(j);
                } else {
                    lines.push_back({lineBegin, i, width});
                    lineBegin = i;
                    width = 0;
                }
                lastSpace = std::u32string::npos;
            }
            if (text[i] == U' ') {
                lastSpace = i;
                widthAtSpace = width;
            }
            width += a;
        }
        lines.push_back({lineBegin, stop, width});
        start = stop + 1;
    }
    return lines;
}

}  // namespace windowed
