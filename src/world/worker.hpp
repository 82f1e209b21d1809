// The link component on every body that can use a station: exactly one of `npc` (a helper) and `player` (the
// character) is set, by the body's template. Stations keep lists of the workers standing on them.
#pragma once

#include "platform/content/reflect.hpp"

namespace game {

class NPCController;
class Controller;

class Worker : public dw::Component {
    DW_COMPONENT(Worker)
public:
    dw::Ref<NPCController> npc;  // content
    dw::Ref<Controller> player;  // content

    static void describe(dw::Fields<Worker>& f);
};

}  // namespace game
