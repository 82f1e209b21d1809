// Where the executable finds its content: beside an installed executable, or in the source tree of the build
// directory it was built in.
#pragma once

#include <optional>
#include <string>

namespace app {

struct ContentLocation {
    std::optional<std::string> dir;  // the content folder, when there is one
    std::string looked;              // where it was looked for, for the message when there is none
};

// `installedContent` relative to the executable's folder (`../share/deskwork/content`) first, so that an installed
// game uses its own content; then, only for the executable still in its build directory, `sourceContent`. An
// executable moved anywhere else never reaches into a source tree that happens to be on the machine.
ContentLocation findContent(const std::string& exePath, const std::string& installedContent,
                            const std::string& buildExeDir, const std::string& sourceContent);

// This process's executable (from /proc/self/exe), or empty where that cannot be read.
std::string currentExecutable();

}  // namespace app
