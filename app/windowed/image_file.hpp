// Image files of the windowed host: screenshots out, and back in for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace windowed {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // rows from the top, 4 bytes a pixel
    // The pixel at (x, y) counted from the top left; black outside.
    const uint8_t* at(int x, int y) const;
};

// Writes a PPM when the path ends in ".ppm" (any case), else a PNG. False, with `error`, when it cannot.
bool writeImage(const std::string& path, const RgbaImage& image, std::string& error);

// Reads a PNG or PPM file; an empty image, with `error`, when it cannot.
RgbaImage readImage(const std::string& path, std::string& error);

}  // namespace windowed
