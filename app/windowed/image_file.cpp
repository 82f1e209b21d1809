/*
 * Moves RGBA pictures between memory and disk through the stb libraries. Writing checks the buffer
 * against its dimensions, then picks PPM or PNG from the path; reading expands whatever channels
 * the file holds to four. A failure comes back as text in `error`, which success leaves untouched.
 */
#include "windowed/image_file.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

namespace windowed {

namespace {
bool endsWithPpm(const std::string& path) {
    // Without this, size() - 4 would wrap round for a shorter path and substr would throw.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".ppm";
}
}  // namespace

const uint8_t* RgbaImage::at(int x, int y) const {
    // Static, so the pointer handed back for an outside pixel outlives the call.
    static const uint8_t kBlack[4] = {0, 0, 0, 255};
    if (x < 0 || y < 0 || x >= width || y >= height) return kBlack;
    return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
}

bool writeImage(const std::string& path, const RgbaImage& image, std::string& error) {
    // A 2 x 2 image must hold exactly 16 bytes: the PNG writer reads by the dimensions and would
    // run past a shorter buffer.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        error = "the image is empty";
        return false;
    }
    if (endsWithPpm(path)) {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
        // PPM has no alpha, so only the first three bytes of each four go out.
        for (size_t i = 0; i < image.pixels.size(); i += 4)
            out.write(reinterpret_cast<const char*>(&image.pixels[i]), 3);
        if (!out) {
            error = "cannot write " + path;
            return false;
        }
        return true;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

RgbaImage readImage(const std::string& path, std::string& error) {
    RgbaImage image;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (!data) {
        error = std::string("cannot read ") + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "?");
        // A zero size marks the failure; PictureAtlas tests the width.
        image.width = image.height = 0;
        return image;
    }
    image.pixels.assign(data, data + static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    stbi_image_free(data);
    return image;
}

}  // namespace windowed
