// Hiring and upgrades: the hire and upgrade panels, their six rows, buying a step with coins or an advertisement,
// and what each step changes.
#include <nlohmann/json.hpp>

#include "interface/balance_manager.hpp"
#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/system/log.hpp"
#include "platform/text/localization.hpp"
#include "progress/global_control.hpp"
#include "services/ad_manager.hpp"
#include "services/sound_manager.hpp"
#include "world/controller.hpp"
#include "world/npc_controller.hpp"
#include "world/objects_to_create.hpp"
#include "world/place_to_use.hpp"
#include "world/staff_spawner.hpp"

namespace game {

namespace {
// Runs the hire and upgrade panels from one table of six row kinds, so that buying, refreshing and
// granting a step are each written once and work by row id. A press on a buy button goes through
// BuyRow, which takes the coins and calls RowResult. An advertisement press goes through AdRow,
// which only sets a flag and asks for the advertisement; the Result operations then grant the step
// through the same RowResult. RowResult raises the level stored in GlobalControl and passes the
// change on to the level's objects. Prices and buttons follow in a panel refresh shortly after the
// press.
constexpr float kCoinCountTime = 0.15f;
constexpr float kRefreshAfterPurchase = 0.16f;  // after the coin count has ended
constexpr float kRefreshAfterAdRequest = 0.1f;
}  // namespace

// The entries must stand in the order of UpgradeRow::Id, because upgradeRowKind picks them by
// position and does not compare the id member. Only the staff row has an index offset of 1; staff
// and playerCapacity are the two rows with a free first step. The table is built on the first call
// and shared from then on.
const std::array<UpgradeRowKind, UpgradeRow::count>& upgradeRowKinds() {
    static const std::array<UpgradeRowKind, UpgradeRow::count> kinds{{
        {UpgradeRow::staff, true, "staff", "staffPriceText", "staffCountText", "staffCountAnim", "nextStaffPrice",
         &BalanceManager::staffPrices, "staffPrices", &GlobalControl::helpersAmount, &AdManager::newHelper, 1, true},
        {UpgradeRow::staffSpeed, true, "staffSpeed", "staffSpeedUpPriceText", "staffSpeedLevelText",
         "staffSpeedLevelAnim", "nextStaffSpeedPrice", &BalanceManager::staffSpeedUpPrices, "staffSpeedUpPrices",
         &GlobalControl::npcSpeedLevel, &AdManager::helperSpeedLevelUp, 0, false},
        {UpgradeRow::staffCapacity, true, "staffCapacity", "staffCapacityUpPriceText", "staffCapacityLevelText",
         "staffCapacityLevelAnim", "nextStaffCapacityPrice", &BalanceManager::staffCapacityUpPrices,
         "staffCapacityUpPrices", &GlobalControl::npcCapacityLevel, &AdManager::helperCapacityLevelUp, 0, false},
        {UpgradeRow::playerSpeed, false, "playerSpeed", "playerSpeedUpPriceText", "playerSpeedLevelText",
         "playerSpeedLevelAnim", "nextPlayerSpeedPrice", &BalanceManager::playerSpeedUpPrices, "playerSpeedUpPrices",
         &GlobalControl::playerSpeedLevel, &AdManager::playerSpeedLevelUp, 0, false},
        {UpgradeRow::playerCapacity, false, "playerCapacity", "playerCapacityUpPriceText", "playerCapacityLevelText",
         "playerCapacityLevelAnim", "nextPlayerCapacityPrice", &BalanceManager::playerCapacityUpPrices,
         "playerCapacityUpPrices", &GlobalControl::playerCapacityLevel, &AdManager::playerCapacityLevelUp, 0, true},
        {UpgradeRow::profits, false, "profits", "profitsUpPriceText", "profitsLevelText", "profitsLevelAnim",
         "nextProfitsPrice", &BalanceManager::playerProfitsUpPrices, "playerProfitsUpPrices",
         &GlobalControl::playerProfitsLevel, &AdManager::profitsLevelUp, 0, false},
    }};
    return kinds;
}

// With offset 0, level 0 reads prices[0] and level 4, the last step, reads prices[4]. With the
// staff row's offset of 1, level 1 reads prices[2] and level 4 reads prices[5]. A negative index
// is refused by the same range check as one past the end.
std::optional<int> arrayStepPrice(const UpgradeRowKind& kind, const BalanceManager* balance, int level) {
    if (level >= UpgradeRow::kMaxLevel || !balance) return std::nullopt;
    const std::vector<int>& prices = balance->*kind.prices;
    long index = static_cast<long>(level) + kind.indexOffset;
    if (index < 0 || index >= static_cast<long>(prices.size())) return std::nullopt;
    return prices[static_cast<size_t>(index)];
}

namespace {

// A field of one row, under the name content gives it on UI_Manager.
template <class V>
void rowField(dw::Fields<UI_Manager>& f, std::string name, UpgradeRow::Id id, V UpgradeRow::*member) {
    dw::FieldInfo info;
    info.name = std::move(name);
    // The lambdas hold the row id and the member pointer, not an address inside a manager, so one
    // description works for whichever UI_Manager is passed as self.
    info.read = [id, member](void* self, const dw::Json& j, dw::ReadContext& c) {
        using dw::reflect::read;
        return read(j, static_cast<UI_Manager*>(self)->upgradeRows[id].*member, c);
    };
    info.write = [id, member](const void* self, dw::Json& out) {
        using dw::reflect::write;
        write(out, static_cast<const UI_Manager*>(self)->upgradeRows[id].*member);
    };
    f.fields().push_back(std::move(info));
}

// An unbound label gives an empty string, so a dump works on a partly bound row.
std::string labelText(const dw::Ref<dw::Label>& l) { return l ? l->text : std::string(); }

}  // namespace

// Presents the rows to content as flat fields of UI_Manager, ten for each row, although they are
// stored in upgradeRows. Names that follow a pattern are built from the prefix; the others come
// from the table, since "staffSpeedUpPriceText", for one, is not the prefix "staffSpeed" plus
// "PriceText".
void UI_Manager::describeUpgradeRows(dw::Fields<UI_Manager>& f) {
    for (const UpgradeRowKind& k : upgradeRowKinds()) {
        const std::string p = k.prefix;
        rowField(f, k.nextPriceName, k.id, &UpgradeRow::nextPrice);
        rowField(f, k.priceTextName, k.id, &UpgradeRow::priceText);
        rowField(f, p + "PriceImg", k.id, &UpgradeRow::priceImg);
        rowField(f, p + "Btn", k.id, &UpgradeRow::btn);
        rowField(f, "ad_" + p + "Btn", k.id, &UpgradeRow::adBtn);
        rowField(f, "ad_img_" + p + "Btn", k.id, &UpgradeRow::adImg);
        rowField(f, p + "FreeText", k.id, &UpgradeRow::freeText);
        rowField(f, p + "Slider", k.id, &UpgradeRow::slider);
        rowField(f, k.levelTextName, k.id, &UpgradeRow::levelText);
        rowField(f, k.levelAnimName, k.id, &UpgradeRow::levelAnim);
    }
    // What a player sees of each row, for dumps: "staffRow" and so on.
    for (const UpgradeRowKind& k : upgradeRowKinds()) {
        dw::FieldInfo info;
        info.name = std::string(k.prefix) + "Row";
        info.stateOnly = true;
        UpgradeRow::Id id = k.id;
        info.read = [](void*, const dw::Json&, dw::ReadContext&) { return std::string("a row view is never read"); };
        info.write = [id](const void* self, dw::Json& out) {
            const UI_Manager& ui = *static_cast<const UI_Manager*>(self);
            const UpgradeRow& r = ui.upgradeRows[id];
            // The level comes from the progress record and levelText from the widget, so a dump
            // can show a label that has not caught up yet.
            out = nlohmann::json{{"level", ui.RowLevel(id)},
                                 {"nextPrice", r.nextPrice},
                                 {"price", labelText(r.priceText)},
                                 {"buy", r.btn && r.btn->interactable},
                                 {"ad", r.adBtn && r.adBtn->interactable},
                                 {"slider", r.slider ? r.slider->value() : 0.0f},
                                 {"levelText", labelText(r.levelText)}};
        };
        f.fields().push_back(std::move(info));
    }
}

// 999 stays "999", while 12500 becomes 12.5 and gets the "K". The division is done in float,
// because an integer division would drop the part below a thousand.
std::string UI_Manager::Format_Hire_Upgrade_Price(int price) {
    if (price < 1000) return std::to_string(price);
    return dw::formatDecimals(static_cast<float>(price) / 1000.0f, 2) + "K";
}

// Uses the linked GlobalControl first and the global instance second. With neither, the level
// reads as 0.
int UI_Manager::RowLevel(UpgradeRow::Id id) const {
    const GlobalControl* gc = globalControl ? globalControl.get() : GlobalControl::instance.get();
    return gc ? gc->*upgradeRowKind(id).level : 0;
}

// Both the label and the purchase take their price from here, so what is shown and what is charged
// follow one rule. No value means that there is no step to buy. The first step of a free row is
// charged at nextPrice instead of an array entry.
std::optional<int> UI_Manager::CurrentRowPrice(UpgradeRow::Id id) const {
    const UpgradeRowKind& kind = upgradeRowKind(id);
    int level = RowLevel(id);
    if (level >= UpgradeRow::kMaxLevel) return std::nullopt;
    if (kind.freeFirstStep && level <= 0) return upgradeRows[id].nextPrice;
    const BalanceManager* bm = balanceManager ? balanceManager.get() : BalanceManager::instance.get();
    return arrayStepPrice(kind, bm, level);
}

// --- the price refresh ---

void UI_Manager::RefreshRow(UpgradeRow::Id id) {
    const UpgradeRowKind& kind = upgradeRowKind(id);
    UpgradeRow& r = upgradeRows[id];
    auto& loc = world().service<dw::Localization>();
    int level = RowLevel(id);
    // Switches the advertisement button, its image and its text together, so the three cannot
    // disagree.
    auto adAvailable = [&](bool on) {
        if (r.adBtn) r.adBtn->interactable = on;
        const dw::Color& c = on ? blue : blud50;
        if (r.adImg) r.adImg->color = c;
        if (r.freeText) r.freeText->color = c;
    };
    std::optional<int> price = CurrentRowPrice(id);
    bool free = kind.freeFirstStep && level <= 0 && price;
    if (!price) {
        // The maximum, or a price array too short for this step (reported by the content check).
        if (r.priceText) {
            r.priceText->color = white;
            loc.apply("ma", r.priceText->text);
        }
        if (r.btn) r.btn->interactable = false;
        adAvailable(false);
    } else if (free) {
        // Enabled without a look at the coins; BuyRow still compares them with the start value.
        if (r.btn) r.btn->interactable = true;
        if (r.priceText) {
            r.priceText->color = white;
            loc.apply("ge_t", r.priceText->text);
        }
        adAvailable(false);
    } else {
        // Written only in this branch. While a free row is at level 0, nextPrice must keep the
        // start value from content, because CurrentRowPrice charges it.
        r.nextPrice = *price;
        if (r.priceText) r.priceText->text = Format_Hire_Upgrade_Price(r.nextPrice);
        const GlobalControl* gc = globalControl.get();
        // Without a linked globalControl the row counts as unaffordable.
        bool affordable = gc && gc->coins >= r.nextPrice;
        if (r.btn) r.btn->interactable = affordable;
        const dw::Color& c = affordable ? white : semiWhite;
        if (r.priceText) r.priceText->color = c;
        if (r.priceImg) r.priceImg->color = c;
        // Offered whether or not the coins suffice, so a player short of coins can still take the
        // step.
        adAvailable(true);
    }
    if (r.slider) r.slider->setValue(static_cast<float>(level));
    if (r.levelText) r.levelText->text = std::to_string(level);
}

// These ids must agree with the hirePanel flags in the table: RefreshPanelLater chooses the panel
// by the flag, and a row missing from the matching list would not be refreshed.
void UI_Manager::UpdateStaffPrices() {
    for (UpgradeRow::Id id : {UpgradeRow::staff, UpgradeRow::staffSpeed, UpgradeRow::staffCapacity}) RefreshRow(id);
}

void UI_Manager::UpdatePlayerPrices() {
    for (UpgradeRow::Id id : {UpgradeRow::playerSpeed, UpgradeRow::playerCapacity, UpgradeRow::profits}) RefreshRow(id);
}

// Refreshes the whole panel and not just the pressed row, because spending coins can make the
// other rows unaffordable too.
void UI_Manager::RefreshPanelLater(UpgradeRow::Id id, float delay) {
    if (upgradeRowKind(id).hirePanel) invoke("UpdateStaffPrices", delay, [this] { UpdateStaffPrices(); });
    else invoke("UpdatePlayerPrices", delay, [this] { UpdatePlayerPrices(); });
}

// --- buying ---

void UI_Manager::BuyRow(UpgradeRow::Id id) {
    GlobalControl* gc = globalControl.get();
    PlayButton();
    // The price of the level at the moment of the press: a second press before the refresh pays the next step's
    // price, not the one still on the label.
    std::optional<int> price = CurrentRowPrice(id);
    // The optional is tested before it is read, so a row at its maximum or without a price buys
    // nothing.
    if (gc && price && gc->coins >= *price && RowLevel(id) <= UpgradeRow::kMaxLevel - 1) {
        // The price was read before RowResult raises the level; read afterwards, it would be the
        // price of the following step.
        ChangeCoins(-*price, kCoinCountTime);
        RowResult(id);
    }
    // Runs after a refused press as well, which brings an outdated button back in line with the
    // coins.
    RefreshPanelLater(id, kRefreshAfterPurchase);
}

// The counterpart of FreezeForTutorial: hides the lock and lets the character set its own speed
// again after moveSpeed was put to 0.
void UI_Manager::ReleaseTutorialLock(dw::Object* lock) {
    if (lock) lock->setActive(false);
    if (LevelManager* lm = levelManager.get())
        if (Controller* player = lm->player.get()) player->SetPlayerSpeed();
}

void UI_Manager::HireStaff() {
    BuyRow(UpgradeRow::staff);
    // Called whether or not the purchase went through, so one press is enough to free a frozen
    // player.
    ReleaseTutorialLock(staffTutLock.get());
}

void UI_Manager::UpgradeStaffSpeed() { BuyRow(UpgradeRow::staffSpeed); }
void UI_Manager::UpgradeStaffCapacity() { BuyRow(UpgradeRow::staffCapacity); }
void UI_Manager::UpgradePlayerSpeed() { BuyRow(UpgradeRow::playerSpeed); }

void UI_Manager::UpgradePlayerCapacity() {
    BuyRow(UpgradeRow::playerCapacity);
    // This row must stay the one that ShowUpgradeUI names as the releasing row, since its button
    // is what ends that freeze.
    ReleaseTutorialLock(upgradeTutLock.get());
}

void UI_Manager::UpgradeProfits() { BuyRow(UpgradeRow::profits); }

// Changes no level itself. The flag named by the row's table entry records which step the
// advertisement is for.
void UI_Manager::AdRow(UpgradeRow::Id id) {
    PlayButton();
    AdManager* ads = adManager ? adManager.get() : AdManager::instance.get();
    if (ads) {
        // Set before ShowRewarded, so the request cannot finish without its flag.
        ads->*upgradeRowKind(id).adFlag = true;
        ads->ShowRewarded();
    }
    RefreshPanelLater(id, kRefreshAfterAdRequest);
}

void UI_Manager::Ad_HireStaff() { AdRow(UpgradeRow::staff); }
void UI_Manager::Ad_UpgradeStaffSpeed() { AdRow(UpgradeRow::staffSpeed); }
void UI_Manager::Ad_UpgradeStaffCapacity() { AdRow(UpgradeRow::staffCapacity); }
void UI_Manager::Ad_UpgradePlayerSpeed() { AdRow(UpgradeRow::playerSpeed); }
void UI_Manager::Ad_UpgradePlayerCapacity() { AdRow(UpgradeRow::playerCapacity); }
void UI_Manager::Ad_UpgradeProfits() { AdRow(UpgradeRow::profits); }

// --- results ---

void UI_Manager::RowResult(UpgradeRow::Id id) {
    GlobalControl* gc = globalControl ? globalControl.get() : GlobalControl::instance.get();
    if (!gc) return;
    const UpgradeRowKind& kind = upgradeRowKind(id);
    // A reference into the progress record: the increment below changes the stored level, not a
    // copy.
    int& level = gc->*kind.level;
    if (level >= UpgradeRow::kMaxLevel) {
        // A late advertisement reward for a row already at its maximum: a sixth step has no price and no effect.
        dw::log::warn("{} is already at level {}; the step is not granted", kind.prefix, level);
        return;
    }
    if (soundManager) soundManager->RandomizeSfx({soundManager->upgrade});
    level += 1;
    UpgradeRow& r = upgradeRows[id];
    if (r.levelAnim) r.levelAnim->play(LevelPop);
    // No level is passed along, so the new one has to be stored before the effect is applied.
    ApplyRowEffect(id);
    CheckLockObjectsToCreate();
    // Slider and level text are updated right here; price, colours and buttons wait for the next
    // refresh.
    if (r.slider) r.slider->setValue(static_cast<float>(level));
    if (r.levelText) r.levelText->text = std::to_string(level);
}

// Passes a new level on to what already exists in the running level. Without a LevelManager the
// step stays stored and nothing else happens.
void UI_Manager::ApplyRowEffect(UpgradeRow::Id id) {
    LevelManager* lm = levelManager ? levelManager.get() : LevelManager::instance.get();
    if (!lm) return;
    Controller* player = lm->player.get();
    switch (id) {
        case UpgradeRow::staff:
            if (StaffSpawner* spawner = lm->staffSpawner.get()) spawner->startRoutine(spawner->Spawn(0));
            else dw::log::warn("a helper was hired but the level has no staffSpawner; none appears");
            break;
        case UpgradeRow::staffSpeed:
            for (auto& h : lm->helpers)
                if (h) h->SetHelperSpeed();
            break;
        case UpgradeRow::staffCapacity:
            for (auto& h : lm->helpers)
                if (h) h->SetHelperCapacity();
            break;
        case UpgradeRow::playerSpeed:
            // A character with the monowheel keeps its present speed; the higher level is stored
            // all the same. Capacity and profits below treat their own bonuses in the same way.
            if (player && !player->hasMonowheel) player->SetPlayerSpeed();
            break;
        case UpgradeRow::playerCapacity:
            if (player && !player->hasBonusCapacity) player->SetPlayerCapacity();
            break;
        case UpgradeRow::profits:
            // This break leaves the switch, so neither group of spots is repriced while the bonus
            // is on.
            if (player && player->hasBonusProfits) break;
            for (auto& s : lm->placingDocsSpots)
                if (s) s->SetItemPrice();
            for (auto& s : lm->placingFolderSpots)
                if (s) s->SetItemPrice();
            break;
        // Not a row but the number of rows, listed so that the switch covers the whole enum.
        case UpgradeRow::count: break;
    }
}

void UI_Manager::HireStaffResult() { RowResult(UpgradeRow::staff); }
void UI_Manager::UpgradeStaffSpeedResult() { RowResult(UpgradeRow::staffSpeed); }
void UI_Manager::UpgradeStaffCapacityResult() { RowResult(UpgradeRow::staffCapacity); }
void UI_Manager::UpgradePlayerSpeedResult() { RowResult(UpgradeRow::playerSpeed); }
void UI_Manager::UpgradePlayerCapacityResult() { RowResult(UpgradeRow::playerCapacity); }
void UI_Manager::UpgradeProfitsResult() { RowResult(UpgradeRow::profits); }

// RowResult calls this after raising the level, so the objects judge their locks by the new state.
void UI_Manager::CheckLockObjectsToCreate() {
    LevelManager* lm = levelManager ? levelManager.get() : LevelManager::instance.get();
    if (!lm) return;
    for (auto& o : lm->objectsToCreates)
        if (o) o->CheckIfLocked();
}

// --- the panels ---

void UI_Manager::FreezeForTutorial(const char* key, dw::Object* lock, UpgradeRow::Id releasingRow) {
    auto& prefs = world().prefs();
    // The key makes this a one-time step: once it is stored, opening the panel no longer locks or
    // freezes.
    if (prefs.hasKey(key)) return;
    LevelManager* lm = levelManager.get();
    if (lm) lm->HideAllTutPoints();
    if (lock) lock->setActive(true);
    // Only a button that can be pressed may hold the player: a disabled one would never release it.
    const UpgradeRow& r = upgradeRows[releasingRow];
    bool releasable = r.btn && r.btn->interactable;
    if (releasable && lm)
        if (Controller* player = lm->player.get()) player->moveSpeed = 0;
    // Stored even when the player was not frozen, so the lock is not shown again on a later
    // opening.
    prefs.setInt(key, 1);
    prefs.flush();
}

void UI_Manager::ShowStaffUI() {
    PlayButton();
    if (staffHolder) staffHolder->setActive(true);
    UpdateStaffPrices();
    if (staffHolderAnim) staffHolderAnim->play(Icon_pop_up);
    // Must come after UpdateStaffPrices, because the freeze depends on whether that refresh left
    // the hire button pressable.
    FreezeForTutorial("staff", staffTutLock.get(), UpgradeRow::staff);
}

void UI_Manager::HideStaffUI() {
    PlayButton();
    // Only the animation hides the panel; staffHolder itself is not deactivated here.
    if (staffHolderAnim) staffHolderAnim->play(Icon_hide);
    UpdateStaffPrices();
}

void UI_Manager::ShowUpgradeUI() {
    PlayButton();
    UpdatePlayerPrices();
    if (upgradeHolder) upgradeHolder->setActive(true);
    if (upgradeHolderAnim) upgradeHolderAnim->play(Icon_pop_up);
    // The refresh above has already set the playerCapacity button, which decides here whether the
    // player may be frozen.
    FreezeForTutorial("upgrade", upgradeTutLock.get(), UpgradeRow::playerCapacity);
}

void UI_Manager::HideUpgradeUI() {
    UpdatePlayerPrices();
    PlayButton();
    if (upgradeHolderAnim) upgradeHolderAnim->play(Icon_hide);
}

}  // namespace game
