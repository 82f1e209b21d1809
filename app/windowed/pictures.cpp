/*
 * Packs the pictures named in a JSON index into one square RGBA buffer and remembers each one's
 * place as texture coordinates. The constructor does all the reading and packing; find only looks
 * names up afterwards. Atlases made through picturesFor are never dropped, so references to them
 * and pointers from their find stay good.
 */
#include "windowed/pictures.hpp"

#include <algorithm>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/system/log.hpp"
#include "windowed/image_file.hpp"

namespace windowed {

PictureAtlas::PictureAtlas(const std::string& contentRoot) {
    std::string indexFile = contentRoot + "/art/pictures.json";
    std::ifstream in(indexFile);
    if (!in) return;  // no pictures: every sprite is a plain colour
    nlohmann::json index = nlohmann::json::parse(in, nullptr, false);
    if (index.is_discarded() || !index.contains("pictures") || !index["pictures"].is_object()) {
        dw::log::warn("{} is not a picture index: sprites are drawn as plain colours", indexFile);
        return;
    }
    // Allocated only for a usable index: 1024 x 1024 x 4 bytes is 4 MiB. Until then pixels_ stays
    // empty.
    pixels_.assign(static_cast<size_t>(kSize) * kSize * 4, 0);
    // Shelves left to right, top to bottom, with a gap so that filtering never reaches a neighbour.
    constexpr int kGap = 2;
    int x = kGap, y = kGap, shelf = 0;
    for (auto& [name, entry] : index["pictures"].items()) {
        if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string()) {
            dw::log::warn("{}: picture {} names no file", indexFile, name);
            continue;
        }
        std::string error;
        RgbaImage image = readImage(contentRoot + "/art/" + entry["file"].get<std::string>(), error);
        if (image.width <= 0) {
            dw::log::warn("picture {} cannot be read: {}", name, error);
            continue;
        }
        // The next shelf starts below the tallest picture of this one: a shelf at y = 2 that is 40
        // high puts it at 44.
        if (x + image.width + kGap > kSize) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        // Tested after the wrap, so the height is checked at the final y. A width of 1020 still
        // fits; 1021 does not.
        if (image.width + 2 * kGap > kSize || y + image.height + kGap > kSize) {
            dw::log::warn("picture {} does not fit in the atlas", name);
            continue;
        }
        for (int row = 0; row < image.height; ++row)
            std::copy_n(&image.pixels[static_cast<size_t>(row) * image.width * 4], static_cast<size_t>(image.width) * 4,
                        &pixels_[(static_cast<size_t>(y + row) * kSize + x) * 4]);
        Picture p;
        p.width = image.width;
        p.height = image.height;
        // A first picture 64 wide sits at x = 2 and spans u from 2/1024 to 66/1024; the next one
        // starts at 68.
        p.u0 = static_cast<float>(x) / kSize;
        p.v0 = static_cast<float>(y) / kSize;
        p.u1 = static_cast<float>(x + image.width) / kSize;
        p.v1 = static_cast<float>(y + image.height) / kSize;
        // At most half the shorter side, so opposite borders cannot overlap: 15 on a 40 x 20
        // picture becomes 10.
        if (entry.contains("border") && entry["border"].is_number())
            p.border =
                std::clamp(entry["border"].get<float>(), 0.0f, static_cast<float>(std::min(p.width, p.height)) / 2);
        pictures_[name] = p;
        x += image.width + kGap;
        shelf = std::max(shelf, image.height);
    }
}

const Picture* PictureAtlas::find(std::string_view name) const {
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : &it->second;
}

const PictureAtlas& picturesFor(const std::string& contentRoot) {
    static std::map<std::string, std::unique_ptr<PictureAtlas>> atlases;
    auto& slot = atlases[contentRoot];
    // An atlas left empty by a missing index is kept too, so the file is not tried again.
    if (!slot) slot = std::make_unique<PictureAtlas>(contentRoot);
    return *slot;
}

}  // namespace windowed
