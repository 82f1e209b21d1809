// Runs the deskwork and cfgtool executables and captures what they print.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

struct RunResult {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// `args` is appended to the executable's path as shell words; `stdinText` is fed to it.
RunResult runDeskwork(const std::string& args, const std::string& stdinText = {});
RunResult runCfgtool(const std::string& args, const std::string& stdinText = {});
// Any executable, by path.
RunResult runBinary(const std::string& path, const std::string& args, const std::string& stdinText = {});

// The JSON lines a headless run printed (dumps, walk and click reports), in order.
std::vector<nlohmann::json> jsonLines(const std::string& out);

}  // namespace testing_support
