/*
 * Binds the component's two links to the field names content uses.
 */
#include "world/worker.hpp"

#include "world/controller.hpp"
#include "world/npc_controller.hpp"

namespace game {

void Worker::describe(dw::Fields<Worker>& f) {
    f.field("npc", &Worker::npc);
    f.field("player", &Worker::player);
}

}  // namespace game
