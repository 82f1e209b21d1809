/*
 * Gives tests a scratch directory that exists as long as its TempDir object, and helpers that read
 * or write a whole file unchanged in binary mode. A static initialiser sets the assert policy.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/assert.hpp"
#include "support/recorder.hpp"

namespace testing_support {

// Programmer errors stop every test program, whatever the build type.
const dw::AssertFailure assertsBeforeTests = dw::setAssertFailure(dw::AssertFailure::stop);

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "deskwork-test-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    path_ = made ? made : templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload doesn't throw on failure, as an exception escaping a destructor
    // would end the program.
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace testing_support
