// The live copy of one saved object's state, carried by each saveable object of a level.
#pragma once

#include "platform/content/reflect.hpp"

namespace game {

class DataToSave : public dw::Component {
    DW_COMPONENT(DataToSave)
public:
    int apeared = 0;      // 1 once the object has been revealed
    int currentPaid = 0;  // coins paid towards the current price
    int activated = 0;    // 1 once paid off and created
    int placeLevel = 0;   // upgrade step: index into the object's price list
    int locked = 0;       // 1 while the object's requirement is not met
    int moneyAmount = 0;  // on a coin spot's record: the coins lying there

    static void describe(dw::Fields<DataToSave>& f) {
        f.field("apeared", &DataToSave::apeared);
        f.field("currentPaid", &DataToSave::currentPaid);
        f.field("activated", &DataToSave::activated);
        f.field("placeLevel", &DataToSave::placeLevel);
        f.field("locked", &DataToSave::locked);
        f.field("moneyAmount", &DataToSave::moneyAmount);
    }
};

}  // namespace game
