// Content checks for the hiring and upgrade prices: every row needs a price for each step up to its maximum, and no
// price may be negative (paying it would add coins).

#include <fmt/format.h>

#include "interface/balance_manager.hpp"
#include "interface/upgrade_row.hpp"
#include "platform/content/content.hpp"
#include "platform/core/world.hpp"
#include "world/place_to_use.hpp"

namespace game {

namespace {

// Reports levels whose hire and upgrade prices cannot serve all the steps. For a scene it first
// asks whether a hiring or upgrade table exists without a BalanceManager, then compares each price
// array of each BalanceManager with the row table the panels use. Problems are added to the error
// list and do not stop the check, so one run can report several.
void checkPriceArrays(dw::World& world, const std::string& scene, std::vector<dw::ContentError>& errors) {
    std::string file = "scenes/" + scene + ".json";
    auto balances = world.findObjectsOfType<BalanceManager>(true);
    bool hasTables = false;
    for (PlaceToUse* s : world.findObjectsOfType<PlaceToUse>(true))
        hasTables |= s->useType == UseType::hireTableSpot || s->useType == UseType::upgradeTableSpot;
    if (hasTables && balances.empty())
        errors.push_back({file, scene, "BalanceManager",
                          "the level has a hiring or upgrade table but no BalanceManager with its prices; add one"});
    for (BalanceManager* b : balances) {
        const std::string label = b->object().id().empty() ? b->object().name() : b->object().id();
        for (const UpgradeRowKind& k : upgradeRowKinds()) {
            const std::vector<int>& prices = b->*k.prices;
            std::string field = std::string("BalanceManager.") + k.pricesName;
            // The staff row needs six entries because of its offset of 1, the other rows five;
            // longer arrays pass.
            if (static_cast<int>(prices.size()) < k.neededPrices())
                errors.push_back({file, label, field,
                                  fmt::format("has {} prices, needs {} (one per step up to level {}); the row counts "
                                              "as at its maximum from the first missing price",
                                              prices.size(), k.neededPrices(), UpgradeRow::kMaxLevel)});
            for (size_t i = 0; i < prices.size(); ++i)
                if (prices[i] < 0)
                    errors.push_back(
                        {file, label, field, fmt::format("price {} is {}: prices cannot be negative", i, prices[i])});
        }
    }
}

}  // namespace

void registerUpgradeContentRules() {
    static bool done = false;
    if (done) return;
    // Set before the rule is added, so repeated calls leave a single copy and errors are not
    // reported twice.
    done = true;
    dw::contentRules().push_back(checkPriceArrays);
}

}  // namespace game
