// Content checks for stations and the character: their visible piles and stacks must be long enough for the
// largest count they can be asked to draw, and desks and receivers must be linked to where their output goes.

#include <fmt/format.h>

#include "platform/content.hpp"
#include "platform/world.hpp"
#include "world/controller.hpp"
#include "world/place_to_use.hpp"

namespace game {

namespace {

std::string labelOf(const dw::Object& o) { return o.id().empty() ? o.name() : o.id(); }

// The largest number of pile slots a station can be asked to show.
int largestDrawnSlots(const PlaceToUse& s) {
    int largestStock = s.IsPile() ? s.startItemAmount + 3 * PlaceToUse::kLargestPlaceLevel : s.maxItemAmount;
    if (largestStock <= 0) return 0;
    if (s.itemAmountDivider == 0) return 0;
    int slots = largestStock / s.itemAmountDivider;
    if (s.useType == UseType::pickingCoin && slots == 0) slots = 1;
    return slots;
}

void checkStations(dw::World& world, const std::string& scene, std::vector<dw::ContentError>& errors) {
    std::string file = "scenes/" + scene + ".json";
    for (PlaceToUse* s : world.findObjectsOfType<PlaceToUse>(true)) {
        const std::string label = labelOf(s->object());
        int needed = largestDrawnSlots(*s);
        if (!s->itemPacks.empty() && static_cast<int>(s->itemPacks.size()) < needed)
            errors.push_back({file, label, "PlaceToUse.itemPacks",
                              fmt::format("{} pile slots cannot show the largest stock ({} items at {} a slot, {} "
                                          "slots); add slots or raise itemAmountDivider",
                                          s->itemPacks.size(),
                                          s->IsPile() ? s->startItemAmount + 3 * PlaceToUse::kLargestPlaceLevel
                                                      : s->maxItemAmount,
                                          s->itemAmountDivider, needed)});
        bool converts = s->useType == UseType::placingDocuments || s->useType == UseType::placingFolders;
        if (!converts) continue;
        const PlaceToUse* out = s->placeUse.get();
        UseType wanted = s->useType == UseType::placingDocuments && s->noMoney ? UseType::pickingFolders
                                                                                : UseType::pickingCoin;
        if (!out)
            errors.push_back({file, label, "PlaceToUse.placeUse",
                              fmt::format("a {} needs the {} its output goes to", dw::enumName(s->useType),
                                          dw::enumName(wanted))});
        else if (out->useType != wanted)
            errors.push_back({file, label, "PlaceToUse.placeUse",
                              fmt::format("links a {}, expected a {}", dw::enumName(out->useType),
                                          dw::enumName(wanted))});
    }
}

void checkCharacters(dw::World& world, const std::string& scene, std::vector<dw::ContentError>& errors) {
    std::string file = "scenes/" + scene + ".json";
    for (Controller* c : world.findObjectsOfType<Controller>(true)) {
        // The largest capacity: every capacity upgrade bought, plus the capacity boost.
        int largest = (c->startCarryAmount + 2 * 5) * 2 + 2;
        auto check = [&](const std::vector<dw::Ref<dw::Object>>& stack, const char* field) {
            if (static_cast<int>(stack.size()) < largest)
                errors.push_back({file, labelOf(c->object()), std::string("Controller.") + field,
                                  fmt::format("{} objects cannot show the largest load of {}; add objects",
                                              stack.size(), largest)});
        };
        check(c->documentsPacks, "documentsPacks");
        check(c->folderPacks, "folderPacks");
    }
}

}  // namespace

void registerStationContentRules() {
    static bool done = false;
    if (done) return;
    done = true;
    dw::contentRules().push_back(checkStations);
    dw::contentRules().push_back(checkCharacters);
}

}  // namespace game
