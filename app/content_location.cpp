/*
 * Finds the content folder from the executable's path, which currentExecutable supplies natively
 * or under node. An empty path means unknown, and findContent then stops with only a message.
 */
#include "content_location.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <filesystem>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

ContentLocation findContent(const std::string& exePath, const std::string& installedContent,
                            const std::string& buildExeDir, const std::string& sourceContent) {
    ContentLocation result;
    std::error_code ec;
    if (exePath.empty()) {
        result.looked = "the executable's own path is unknown";
        return result;
    }
    fs::path exeDir = fs::path(exePath).parent_path();
    fs::path installed = (exeDir / installedContent).lexically_normal();
    // Recorded before the check, so a failed search can still name the folder.
    result.looked = installed.string();
    if (fs::is_directory(installed, ec)) {
        result.dir = installed.string();
        return result;
    }
    // Compares the directories themselves, so another spelling or a symlink still matches. The
    // error code turns a missing directory into false instead of an exception.
    if (!buildExeDir.empty() && fs::equivalent(exeDir, buildExeDir, ec) && fs::is_directory(sourceContent, ec))
        result.dir = sourceContent;
    return result;
}

std::string currentExecutable() {
#if defined(__EMSCRIPTEN__)
    // Under node /proc/self/exe is node itself: the program is the script node runs.
    char path[4096] = "";
    // Outside node the script returns early and the buffer stays empty, which findContent treats
    // as unknown.
    EM_ASM(
        {
            if (typeof process == 'undefined' || !process.argv || process.argv.length < 2) return;
            var p = require('fs').realpathSync(process.argv[1]);
            stringToUTF8(p, $0, $1);
        },
        path, sizeof path);
    return path;
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
#endif
}

}  // namespace app
