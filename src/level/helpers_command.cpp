/*
 * Builds the report of the "helpers" script command from the registry of LevelManager. Each run
 * prints one JSON line to the runner's output, and its empty return value leaves the line as the
 * only result.
 */
#include "level/helpers_command.hpp"

#include <nlohmann/json.hpp>
#include <ostream>

#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/host/script.hpp"
#include "world/npc_controller.hpp"

namespace game {

void addHelpersCommand(dw::ScriptRunner& runner) {
    dw::ScriptRunner::Command cmd;
    cmd.minArgs = 0;
    cmd.maxArgs = 0;
    cmd.usage = "helpers";
    cmd.run = [&runner](const dw::ScriptRunner::Line& l) -> std::string {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        if (LevelManager* lm = LevelManager::instance.get())
            for (auto& h : lm->helpers) {
                NPCController* npc = h.get();
                if (!npc) continue;
                dw::Json fields;
                dw::dumpFields(*npc, fields);
                dw::Vec3 p = npc->transform().position();
                // The dumped fields go through text because they come in another JSON type, and
                // parsing into ordered_json keeps their order.
                list.push_back({{"pos", {p.x, p.y, p.z}}, {"fields", nlohmann::ordered_json::parse(fields.dump())}});
            }
        nlohmann::ordered_json report{
            {"line", l.number}, {"time", runner.world().time().time()}, {"helpers", std::move(list)}};
        // The replace handler swaps invalid UTF-8 in a field for a replacement character, where
        // the default would throw.
        runner.out() << report.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        return {};
    };
    runner.addCommand("helpers", std::move(cmd));
}

}  // namespace game
