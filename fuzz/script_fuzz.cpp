// Fuzzes the headless host's script parser with the game's commands: any text is accepted or refused with exit
// code 2 and a message, and nothing runs.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/core/world.hpp"
#include "platform/host/script.hpp"
#include "platform/services/ads_commands.hpp"
#include "platform/system/log.hpp"
#include "world/walk_command.hpp"

namespace {
dw::World* world = nullptr;
dw::ScriptRunner* runner = nullptr;
std::ostringstream sink;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dw::log::setSink([](dw::log::Level, std::string_view) {});
    dw::WorldConfig config;
    // Nothing is saved: no line runs.
    config.dataDir = "/tmp/script-fuzz-data";
    world = new dw::World(std::move(config));
    runner = new dw::ScriptRunner(*world, sink, 0.02f);
    dw::addAdsCommands(*runner);
    game::addWalkCommand(*runner);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream errors;
    int rc = runner->check(in, "fuzz", errors);
    if (rc != 0 && (rc != 2 || errors.str().empty())) std::abort();
    sink.str({});
    return 0;
}
