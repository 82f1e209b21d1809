/*
 * Formats the what() text of a Cfg error at construction and keeps its parts for the accessors.
 */
#include "util/cfg/cfg_error.hpp"

#include <fmt/format.h>

namespace util {

// The base is initialised before the members, so the message reads `expected` and `path` before
// they are moved from.
CfgFormatError::CfgFormatError(std::string expected, size_t offsetUnits, size_t offsetBytes, std::string path)
    : std::runtime_error(fmt::format("Cfg format error at offset {} (UTF-16 units; byte {}){}: expected {}",
                                     offsetUnits, offsetBytes, path.empty() ? std::string() : " inside " + path,
                                     expected)),
      expected_(std::move(expected)), path_(std::move(path)), offsetUnits_(offsetUnits), offsetBytes_(offsetBytes) {}

// what() and expected() give the same text here; the offsets stay 0 and the path empty.
CfgFormatError::CfgFormatError(std::string message) : std::runtime_error(message), expected_(std::move(message)) {}

}  // namespace util
