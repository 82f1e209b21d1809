// Fuzzes the preference store's reader: the input is the preference file. It must load (a corrupt one is set
// aside), and what it loaded must survive a flush and a second load unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system/log.hpp"
#include "platform/system/prefs.hpp"
#include "platform/system/storage.hpp"

namespace {

std::string dir;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "prefs_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every load and flush syncs to disk; in memory (where there is /dev/shm) the fuzzer runs far more inputs.
    char shm[] = "/dev/shm/prefs-fuzz-XXXXXX";
    char tmp[] = "/tmp/prefs-fuzz-XXXXXX";
    char* pattern = ::mkdtemp(shm);
    if (!pattern) pattern = ::mkdtemp(tmp);
    if (!pattern) finding("no temporary directory");
    dir = pattern;
    dw::log::setSink([](dw::log::Level, std::string_view) {});
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);
    dw::Storage storage(dir);
    if (!storage.write(dir + "/prefs.json", std::string(reinterpret_cast<const char*>(data), size)))
        finding("cannot write the input");
    dw::Prefs prefs(storage);
    std::string loaded = prefs.toJson();
    // A change made and undone marks the store dirty; the probe key must not be one the input already holds.
    std::string probe = "fuzz";
    while (prefs.hasKey(probe)) probe += '_';
    prefs.setInt(probe, 1);
    prefs.deleteKey(probe);
    if (!prefs.flush()) finding("a loaded store cannot be written");
    dw::Prefs again(storage);
    if (again.toJson() != loaded) finding("a flushed store reads back differently");
    return 0;
}
