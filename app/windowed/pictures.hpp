// The interface's pictures: PNGs listed in <content>/art/pictures.json (made from the SVGs there by
// tools/make_pictures.py), packed into one atlas when first asked for. A sprite whose picture is missing is drawn as
// a plain colour chosen by its name. No GL here: the renderer uploads the atlas's pixels.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace windowed {

struct Picture {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // the picture's place in the atlas, v from the top
    int width = 0, height = 0;             // its pixels
    float border = 0;                      // pixels of each side kept unstretched (nine-slice); 0: stretched whole
};

class PictureAtlas {
public:
    static constexpr int kSize = 1024;
    // Reads the index under `contentRoot`; a picture that cannot be read or does not fit is left out (logged).
    explicit PictureAtlas(const std::string& contentRoot);
    const Picture* find(std::string_view name) const;
    bool empty() const { return pictures_.empty(); }
    const std::vector<uint8_t>& pixels() const { return pixels_; }  // kSize × kSize RGBA, rows from the top

private:
    std::map<std::string, Picture, std::less<>> pictures_;
    std::vector<uint8_t> pixels_;
};

// The atlas of a content root, read once and kept for the process.
const PictureAtlas& picturesFor(const std::string& contentRoot);

}  // namespace windowed
