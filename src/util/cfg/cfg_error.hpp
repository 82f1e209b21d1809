// The one error type of the Cfg format: broken framing or structure, found while reading, or text the writer
// refuses to produce because it could not be read back.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace util {

class CfgFormatError : public std::runtime_error {
public:
    // `offsetUnits` / `offsetBytes`: where in the text being read the problem is (UTF-16 code units and bytes from
    // the start of the outermost text, when the problem is in a nested document); both 0 for errors of the writer.
    // `path`: the tags of the entries down to that nested document ("pos/x"), empty at the top level. `expected`:
    // what the reader wanted there.
    CfgFormatError(std::string expected, size_t offsetUnits, size_t offsetBytes, std::string path = {});
    explicit CfgFormatError(std::string message);

    size_t offsetUnits() const { return offsetUnits_; }
    size_t offsetBytes() const { return offsetBytes_; }
    const std::string& path() const { return path_; }
    const std::string& expected() const { return expected_; }

private:
    std::string expected_;
    std::string path_;
    size_t offsetUnits_ = 0;
    size_t offsetBytes_ = 0;
};

// Documents nested deeper than this are neither read nor written (each nested value's text is one level).
inline constexpr int kCfgMaxDepth = 256;
// Arrays declaring more elements than this in their "len" entry are refused before anything is allocated.
inline constexpr int kCfgMaxArrayLength = 1048576;
// The shortest entry, "|0||" (empty tag and data): what bounds the number of entries a text can hold.
inline constexpr size_t kCfgMinEntryBytes = 4;

}  // namespace util
