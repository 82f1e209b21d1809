// Fuzzes the content loader with one scene file: the check and the build of the scene must report problems, never
// crash. The input is content/scenes/Level_F.json of an otherwise empty content folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game_components.hpp"
#include "platform/content/content.hpp"
#include "platform/content/reflect.hpp"
#include "platform/core/world.hpp"
#include "platform/system/log.hpp"

namespace {
std::string root;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/scene-fuzz-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    root = pattern;
    std::filesystem::create_directories(root + "/content/scenes");
    dw::log::setSink([](dw::log::Level, std::string_view) {});
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    });
    game::registerGameComponents(dw::ComponentRegistry::instance());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string content = root + "/content";
    {
        std::ofstream out(content + "/scenes/Level_F.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<dw::ContentError> errors = dw::checkContent(content);
    dw::WorldConfig config;
    config.dataDir = root + "/data";
    dw::World world(std::move(config));
    std::vector<dw::ContentError> openErrors = world.service<dw::Content>().open(content);
    // Only content that passes the check is ever played, as the executable refuses the rest.
    if (errors.empty() && openErrors.empty() && world.hasScene("Level_F")) {
        world.loadSceneNow("Level_F");
        for (int i = 0; i < 3; ++i) world.frame(0.02f);
    }
    return 0;
}
