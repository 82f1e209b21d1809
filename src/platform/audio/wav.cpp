/*
 * Walks the chunks of a WAV file to find its format and the place and size of its samples, reading
 * just the few header bytes it needs. The fmt chunk has to come before the data chunk, because the
 * format is checked and the frame count worked out when the data chunk is reached; the walk ends
 * there. Each failure returns nothing and puts a phrase in error that reads on from the file's
 * name.
 */
#include "platform/audio/wav.hpp"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace dw {

namespace {

uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// WAV numbers are little-endian. Each byte is widened before its shift, since a top byte of 128 or
// more moved up 24 places would not fit a signed int.
uint32_t u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

constexpr int kPcm = 1;
constexpr int kFloat = 3;
constexpr int kExtensible = 0xFFFE;

// Returns an empty text when the format can be used. Passing also means blockAlign is at least 1,
// which the division in readWavInfo() relies on: 2 channels of 16 bits must give 2 * (16 / 8) = 4.
std::string checkFormat(const WavInfo& w, int blockAlign) {
    if (w.format != kPcm && w.format != kFloat)
        return fmt::format("sample format {} is not supported (only integer PCM and float)", w.format);
    if (w.channels <= 0) return "the fmt chunk gives 0 channels";
    if (w.sampleRate <= 0) return "the fmt chunk gives a sample rate of 0";
    bool bitsOk = w.format == kPcm ? (w.bitsPerSample == 8 || w.bitsPerSample == 16 || w.bitsPerSample == 24 ||
                                      w.bitsPerSample == 32)
                                   : (w.bitsPerSample == 32 || w.bitsPerSample == 64);
    if (!bitsOk) return fmt::format("{} bits per sample is not supported for this sample format", w.bitsPerSample);
    if (blockAlign != w.channels * (w.bitsPerSample / 8))
        return fmt::format("the block size {} does not match {} channel(s) of {} bits", blockAlign, w.channels,
                           w.bitsPerSample);
    return {};
}

}  // namespace

std::optional<WavInfo> readWavInfo(const std::string& path, std::string& error) {
    std::error_code ec;
    uint64_t fileSize = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot be read: " + ec.message();
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return std::nullopt;
    }
    std::array<unsigned char, 40> buf{};
    if (fileSize < 12 || !in.read(reinterpret_cast<char*>(buf.data()), 12)) {
        error = fmt::format("is {} bytes long, too short for a WAV header", fileSize);
        return std::nullopt;
    }
    if (std::memcmp(buf.data(), "RIFF", 4) != 0 || std::memcmp(buf.data() + 8, "WAVE", 4) != 0) {
        error = "is not a WAV file (no RIFF/WAVE header)";
        return std::nullopt;
    }

    WavInfo w;
    int blockAlign = 0;
    bool haveFmt = false;
    uint64_t pos = 12;
    // pos is 64 bits wide, so adding a chunk's 32-bit size cannot wrap and the comparison with the
    // file size holds for damaged sizes too.
    while (pos + 8 <= fileSize) {
        in.seekg(static_cast<std::streamoff>(pos));
        if (!in.read(reinterpret_cast<char*>(buf.data()), 8)) break;
        uint32_t size = u32(buf.data() + 4);
        std::string id(reinterpret_cast<const char*>(buf.data()), 4);
        pos += 8;
        if (pos + size > fileSize) {
            error = fmt::format("'{}' chunk claims {} bytes but only {} follow", id, size, fileSize - pos);
            return std::nullopt;
        }
        if (id == "fmt ") {
            if (size < 16) {
                error = fmt::format("fmt chunk is {} bytes, shorter than the 16 a header needs", size);
                return std::nullopt;
            }
            // An extensible header names its real format in bytes 24 and 25, so 26 bytes are
            // enough; a plain one ends at 16.
            uint32_t want = size >= 26 ? 26 : 16;
            if (!in.read(reinterpret_cast<char*>(buf.data()), want)) {
                error = "fmt chunk cannot be read";
                return std::nullopt;
            }
            w.format = u16(buf.data());
            w.channels = u16(buf.data() + 2);
            // Capped at the largest int, so that a huge rate in the file does not turn negative.
            w.sampleRate = static_cast<int>(std::min<uint32_t>(u32(buf.data() + 4), 0x7fffffff));
            blockAlign = u16(buf.data() + 12);
            w.bitsPerSample = u16(buf.data() + 14);
            if (w.format == kExtensible) {
                if (size < 26) {
                    error = "extensible fmt chunk is too short to name its sample format";
                    return std::nullopt;
                }
                // The sub-format GUID starts with the plain format code.
                w.format = u16(buf.data() + 24);
            }
            haveFmt = true;
        } else if (id == "data") {
            if (!haveFmt) {
                error = "data chunk comes before the fmt chunk";
                return std::nullopt;
            }
            if (std::string e = checkFormat(w, blockAlign); !e.empty()) {
                error = e;
                return std::nullopt;
            }
            w.dataOffset = pos;
            w.dataBytes = size;
            // Integer division drops an incomplete last frame: 10 bytes in blocks of 4 are 2
            // frames.
            w.frames = size / static_cast<uint32_t>(blockAlign);
            return w;
        }
        // A chunk of 5 bytes takes up 6, and without the extra byte the next header would be read
        // one byte too early.
        pos += size + (size & 1u);  // chunks are padded to an even length
    }
    error = haveFmt ? "has no data chunk" : "has no fmt chunk";
    return std::nullopt;
}

}  // namespace dw
