// One row of the hiring and upgrade panels (hire, helper speed, helper capacity, player speed, player capacity,
// profits): its widgets and the price it last showed, plus what kind of step it buys.
//
// All six rows are this one type; `UpgradeRowKind` says where each row finds its price array, its level in the
// progress record and its pending advertisement flag, and under which names content binds its widgets.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/core/handle.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/widgets.hpp"

namespace game {

class BalanceManager;
class GlobalControl;
class AdManager;

struct UpgradeRow {
    enum Id { staff, staffSpeed, staffCapacity, playerSpeed, playerCapacity, profits, count };
    static constexpr int kMaxLevel = 5;

    dw::Ref<dw::Label> priceText;
    dw::Ref<dw::Image> priceImg;
    dw::Ref<dw::Button> btn;
    dw::Ref<dw::Button> adBtn;
    dw::Ref<dw::Image> adImg;
    dw::Ref<dw::Label> freeText;
    dw::Ref<dw::Slider> slider;
    dw::Ref<dw::Label> levelText;
    dw::Ref<dw::Animator> levelAnim;
    int nextPrice = 0;  // the price last shown; before the first step of a free row, the start value from content
};

struct UpgradeRowKind {
    UpgradeRow::Id id;
    bool hirePanel;  // on the hire panel, else on the upgrade panel
    // Content names of the row's fields on UI_Manager.
    const char* prefix;  // staffBtn, ad_staffBtn, ad_img_staffBtn, staffFreeText, staffSlider, staffPriceImg
    const char* priceTextName;
    const char* levelTextName;
    const char* levelAnimName;
    const char* nextPriceName;
    // The price array on BalanceManager and its content name.
    std::vector<int> BalanceManager::*prices;
    const char* pricesName;
    int GlobalControl::*level;
    bool AdManager::*adFlag;
    int indexOffset;     // the price of the step after level L is prices[L + indexOffset]
    bool freeFirstStep;  // level 0 shows "ge_t" and costs the start value in nextPrice

    // Entries the array needs so that every step up to the maximum has a price.
    int neededPrices() const { return UpgradeRow::kMaxLevel + indexOffset; }
};

const std::array<UpgradeRowKind, UpgradeRow::count>& upgradeRowKinds();
inline const UpgradeRowKind& upgradeRowKind(UpgradeRow::Id id) { return upgradeRowKinds()[id]; }

// The price of the step after `level` from the array: none at the maximum, and none when the array is too short
// (content fault: the row then counts as at its maximum rather than reading past the array).
std::optional<int> arrayStepPrice(const UpgradeRowKind& kind, const BalanceManager* balance, int level);

}  // namespace game
