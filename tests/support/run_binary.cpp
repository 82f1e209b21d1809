/*
 * Runs an executable through the shell with its standard streams redirected to files in a
 * temporary directory, then reads back the exit code and text.
 */
#include "support/run_binary.hpp"

#include <sstream>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/recorder.hpp"

namespace testing_support {

RunResult runDeskwork(const std::string& args, const std::string& stdinText) {
    return runBinary(DESKWORK_BINARY, args, stdinText);
}

RunResult runCfgtool(const std::string& args, const std::string& stdinText) {
    return runBinary(CFGTOOL_BINARY, args, stdinText);
}

RunResult runBinary(const std::string& path, const std::string& args, const std::string& stdinText) {
    TempDir io;
    std::string in = io.file("in"), out = io.file("out"), err = io.file("err");
    writeFile(in, stdinText);
    // The paths are quoted but `args` is left bare, so the shell splits it into words.
    std::string cmd = "'" + path + "' " + args + " <'" + in + "' >'" + out + "' 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    RunResult r;
    // -1 means the shell did not exit normally, for example because a signal ended it.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

// Empty lines are skipped; a line that is not valid JSON makes parse throw.
std::vector<nlohmann::json> jsonLines(const std::string& out) {
    std::vector<nlohmann::json> all;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) all.push_back(nlohmann::json::parse(line));
    return all;
}

}  // namespace testing_support
