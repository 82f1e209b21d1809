// Destroys its object a set time after the object's first frame (short-lived effects made from templates).
#pragma once

#include "platform/content/reflect.hpp"
#include "platform/core/world.hpp"

namespace dw {

class Lifetime : public Component {
    DW_COMPONENT(Lifetime)
public:
    float seconds = 2;  // game time; 0 or less removes the object at the end of its first frame
    static void describe(Fields<Lifetime>& f) { f.field("seconds", &Lifetime::seconds); }

protected:
    void onStart() override { world().destroy(object(), seconds); }
};

}  // namespace dw
