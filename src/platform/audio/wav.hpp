// Reads the header of a WAV file: format, channels, rate and length, without loading the samples.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dw {

struct WavInfo {
    int format = 0;  // 1 integer PCM, 3 IEEE float (an extensible header is resolved to one of these)
    int channels = 0;
    int sampleRate = 0;  // frames per second
    int bitsPerSample = 0;
    uint64_t frames = 0;      // sample frames in the data chunk
    uint64_t dataOffset = 0;  // byte offset of the first sample
    uint64_t dataBytes = 0;
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
};

// The header of the WAV file at `path`; on failure nothing, with `error` saying what is wrong with the file
// ("no fmt chunk", "data chunk claims 800 bytes but only 10 follow", ...).
std::optional<WavInfo> readWavInfo(const std::string& path, std::string& error);

}  // namespace dw
