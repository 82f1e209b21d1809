#include "content_location.hpp"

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
    result.looked = installed.string();
    if (fs::is_directory(installed, ec)) {
        result.dir = installed.string();
        return result;
    }
    if (!buildExeDir.empty() && fs::equivalent(exeDir, buildExeDir, ec) && fs::is_directory(sourceContent, ec))
        result.dir = sourceContent;
    return result;
}

std::string currentExecutable() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

}  // namespace app
