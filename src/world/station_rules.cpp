// Content checks for stations, unlockable objects and the character: visible piles and stacks must be long enough
// for the largest count they can be asked to draw, desks and receivers must be linked to where their output goes,
// the level's price steps, periods and saved coin records must fit together, and the stations helpers walk to must
// have volumes that reach where a helper stops.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "level/level_manager.hpp"
#include "platform/content/content.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/collision.hpp"
#include "progress/data_to_save.hpp"
#include "world/controller.hpp"
#include "world/door.hpp"
#include "world/npc_controller.hpp"
#include "world/objects_to_create.hpp"
#include "world/place_to_use.hpp"

namespace game {

namespace {

std::string labelOf(const dw::Object& o) { return o.id().empty() ? o.name() : o.id(); }

// The unlockable that builds a station, or null.
const ObjectsToCreate* builderOf(dw::World& world, const PlaceToUse& s) {
    for (ObjectsToCreate* o : world.findObjectsOfType<ObjectsToCreate>(true))
        if (o->placeToUse.get() == &s) return o;
    return nullptr;
}

// The highest upgrade step a station can reach: one per price of the unlockable that builds it.
int largestPlaceLevel(dw::World& world, const PlaceToUse& s) {
    const ObjectsToCreate* b = builderOf(world, s);
    return b ? static_cast<int>(b->levelPrices.size()) : PlaceToUse::kLargestPlaceLevel;
}

// The largest number of pile slots a station can be asked to show.
int largestDrawnSlots(const PlaceToUse& s, int maxLevel) {
    int largestStock = s.IsPile() ? s.startItemAmount + 3 * maxLevel : s.maxItemAmount;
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
        int maxLevel = largestPlaceLevel(world, *s);
        int needed = largestDrawnSlots(*s, maxLevel);
        if (!s->itemPacks.empty() && static_cast<int>(s->itemPacks.size()) < needed)
            errors.push_back(
                {file, label, "PlaceToUse.itemPacks",
                 fmt::format("{} pile slots cannot show the largest stock ({} items at {} a slot, {} "
                             "slots); add slots or raise itemAmountDivider",
                             s->itemPacks.size(), s->IsPile() ? s->startItemAmount + 3 * maxLevel : s->maxItemAmount,
                             s->itemAmountDivider, needed)});
        bool converts = s->useType == UseType::placingDocuments || s->useType == UseType::placingFolders;
        if (!converts) continue;
        const PlaceToUse* out = s->placeUse.get();
        UseType wanted =
            s->useType == UseType::placingDocuments && s->noMoney ? UseType::pickingFolders : UseType::pickingCoin;
        if (!out)
            errors.push_back(
                {file, label, "PlaceToUse.placeUse",
                 fmt::format("a {} needs the {} its output goes to", dw::enumName(s->useType), dw::enumName(wanted))});
        else if (out->useType != wanted)
            errors.push_back(
                {file, label, "PlaceToUse.placeUse",
                 fmt::format("links a {}, expected a {}", dw::enumName(out->useType), dw::enumName(wanted))});
    }
}

void checkUnlockables(dw::World& world, const std::string& scene, std::vector<dw::ContentError>& errors) {
    std::string file = "scenes/" + scene + ".json";
    auto unlockables = world.findObjectsOfType<ObjectsToCreate>(true);
    int steps = 0;
    for (ObjectsToCreate* o : unlockables) {
        const std::string label = labelOf(o->object());
        // A station the level starts with already built is never sold its first steps.
        int built = 0;
        if (const DataToSave* d = o->dataToSave.get())
            if (d->activated == 1) built = o->placeToUse ? std::max(0, d->placeLevel) : 1;
        steps += (o->placeToUse ? static_cast<int>(o->levelPrices.size()) : 1) - built;
        if (o->levelPrices.empty())
            errors.push_back({file, label, "ObjectsToCreate.levelPrices", "needs at least one price"});
        for (size_t i = 0; i < o->levelPrices.size(); ++i)
            if (o->levelPrices[i] <= 0)
                errors.push_back({file, label, "ObjectsToCreate.levelPrices",
                                  fmt::format("price {} is {}: every price must be above 0", i, o->levelPrices[i])});
        if (const PlaceToUse* st = o->placeToUse.get()) {
            // spawnTime = period - 2 x step must stay above 0 at the last step.
            float least = 2.0f * static_cast<float>(o->levelPrices.size());
            if (!(st->periodBewteenSpawns > least))
                errors.push_back({file, labelOf(st->object()), "PlaceToUse.periodBewteenSpawns",
                                  fmt::format("{} s is not more than 2 x its {} price steps ({} s); the clock would "
                                              "stop at the last step",
                                              st->periodBewteenSpawns, o->levelPrices.size(), least)});
        }
    }
    for (LevelManager* lm : world.findObjectsOfType<LevelManager>(true))
        if (lm->maxObjectToUnlock != steps)
            errors.push_back({file, labelOf(lm->object()), "LevelManager.maxObjectToUnlock",
                              fmt::format("is {}, but the level has {} price steps (one per price of a station's "
                                          "unlockable, one per plain unlockable, less those already built)",
                                          lm->maxObjectToUnlock, steps)});
    // Each coin spot serves one desk or receiver, and keeps its coins in the record of the unlockable building it.
    auto stations = world.findObjectsOfType<PlaceToUse>(true);
    for (PlaceToUse* spot : stations) {
        if (spot->useType != UseType::pickingCoin) continue;
        std::vector<PlaceToUse*> payers;
        for (PlaceToUse* s : stations)
            if (s->placeUse.get() == spot &&
                (s->useType == UseType::placingDocuments || s->useType == UseType::placingFolders))
                payers.push_back(s);
        const std::string label = labelOf(spot->object());
        if (payers.size() != 1) {
            errors.push_back({file, label, "PlaceToUse",
                              fmt::format("is paid into by {} desks or receivers; a coin spot "
                                          "serves exactly one",
                                          payers.size())});
            continue;
        }
        const ObjectsToCreate* b = builderOf(world, *payers.front());
        if (b && b->dataToSave.get() != spot->moneyDataToSave.get())
            errors.push_back({file, label, "PlaceToUse.moneyDataToSave",
                              fmt::format("must be the dataToSave of '{}', the unlockable that builds '{}'",
                                          labelOf(b->object()), labelOf(payers.front()->object()))});
    }
}

bool helpersWalkTo(UseType t) {
    return t == UseType::pickingDocuments || t == UseType::placingDocuments || t == UseType::pickingFolders ||
           t == UseType::placingFolders;
}

// A helper stops once within its stop distance of a station's position and trades only if it then stands in the
// station's volume: the volume must hold the whole ring just beyond that distance, at the height of a body.
void checkHelperReach(dw::World& world, const std::string& scene, std::vector<dw::ContentError>& errors) {
    std::string file = "scenes/" + scene + ".json";
    constexpr float kBeyond = NPCController::kStationStopDistance + 0.1f;
    constexpr int kDirections = 16;
    for (PlaceToUse* s : world.findObjectsOfType<PlaceToUse>(true)) {
        if (!helpersWalkTo(s->useType)) continue;
        const std::string label = labelOf(s->object());
        const dw::Collider* volume = s->myCollider.get();
        if (!volume || !volume->isTrigger) {
            errors.push_back({file, label, "PlaceToUse.myCollider",
                              fmt::format("a {} needs a trigger volume, or no body can trade there; set myCollider "
                                          "to a trigger collider",
                                          dw::enumName(s->useType))});
            continue;
        }
        dw::WorldShape shape = volume->worldShape();
        dw::Aabb box = shape.bounds();
        dw::Vec3 at = s->transform().position();
        float height = 0.5f * (box.min.y + box.max.y);
        for (int i = 0; i < kDirections; ++i) {
            float a = 2.0f * dw::kPi * static_cast<float>(i) / static_cast<float>(kDirections);
            dw::Vec3 p{at.x + kBeyond * std::cos(a), height, at.z + kBeyond * std::sin(a)};
            if (dw::collision::contains(shape, p)) continue;
            errors.push_back({file, label, "PlaceToUse.myCollider",
                              fmt::format("the trigger volume does not reach {} units around the station in every "
                                          "direction (helpers stop {} units short of it); enlarge the volume",
                                          kBeyond, NPCController::kStationStopDistance)});
            break;
        }
    }
    // Doors open for bodies passing through: a solid door collider would block them and cut the walkable mesh.
    for (Door* d : world.findObjectsOfType<Door>(true))
        for (dw::Collider* c : d->object().getComponents<dw::Collider>())
            if (!c->isTrigger)
                errors.push_back({file, labelOf(d->object()), "Door",
                                  "has a solid collider; a door's volume must be a trigger (isTrigger true)"});
}

void checkCharacters(dw::World& world, const std::string& scene, std::vector<dw::ContentError>& errors) {
    std::string file = "scenes/" + scene + ".json";
    for (Controller* c : world.findObjectsOfType<Controller>(true)) {
        // The largest capacity: every capacity upgrade bought, plus the capacity boost.
        int largest = (c->startCarryAmount + 2 * 5) * 2 + 2;
        auto check = [&](const std::vector<dw::Ref<dw::Object>>& stack, const char* field) {
            if (static_cast<int>(stack.size()) < largest)
                errors.push_back(
                    {file, labelOf(c->object()), std::string("Controller.") + field,
                     fmt::format("{} objects cannot show the largest load of {}; add objects", stack.size(), largest)});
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
    dw::contentRules().push_back(checkUnlockables);
    dw::contentRules().push_back(checkCharacters);
    dw::contentRules().push_back(checkHelperReach);
}

}  // namespace game
