// A station's stock, clock, pile and registration.
#include "world/place_to_use.hpp"

#include <algorithm>
#include <cstdint>

#include "interface/tutorial_object.hpp"
#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "progress/data_to_save.hpp"
#include "progress/global_control.hpp"
#include "progress/save_values.hpp"
#include "services/sound_manager.hpp"
#include "world/camera_control.hpp"
#include "world/controller.hpp"
#include "world/npc_controller.hpp"
#include "world/npc_ui.hpp"
#include "world/projectile.hpp"
#include "world/worker.hpp"

namespace game {

// Keeps a station's stock on a repeating clock and makes its pile, labels and worker figure follow
// it. onStart caches the singletons, then sets clock, limit, count and price before a delayed
// registration with the level coordinator. From then on onUpdate counts spawnTime down and calls
// SpawnItems, which adds a document, has standing bodies served, or starts a conversion. Ticks and
// conversions change itemAmount through StartChangeItemNumber, which clamps it at once and leaves
// the redraw to UpdateItemCount after a delay. describe lists the members by name, apart from that
// flow.
void PlaceToUse::describe(dw::Fields<PlaceToUse>& f) {
    f.field("useType", &PlaceToUse::useType);
    // Members listed with state are set at run time; those listed with field carry the values that
    // the header marks as content.
    f.state("placeLevel", &PlaceToUse::placeLevel);
    f.field("startItemAmount", &PlaceToUse::startItemAmount);
    f.state("levelManager", &PlaceToUse::levelManager);
    f.field("itemAmount", &PlaceToUse::itemAmount);
    f.field("itemAmountDivider", &PlaceToUse::itemAmountDivider);
    // For a pile the value given here is overwritten in onStart by SetItemMaxAmount; the other
    // kinds keep it.
    f.field("maxItemAmount", &PlaceToUse::maxItemAmount);
    f.state("globalControl", &PlaceToUse::globalControl);
    f.state("soundManager", &PlaceToUse::soundManager);
    f.state("uI_Manager", &PlaceToUse::uI_Manager);
    f.state("used", &PlaceToUse::used);
    f.field("itemPacks", &PlaceToUse::itemPacks);
    f.state("itemPackAmount", &PlaceToUse::itemPackAmount);
    f.state("moneyItemAmount", &PlaceToUse::moneyItemAmount);
    f.field("projectileTemplate", &PlaceToUse::projectileTemplate);
    f.field("myTransform", &PlaceToUse::myTransform);
    f.field("placeUse", &PlaceToUse::placeUse);
    f.state("itemPrice", &PlaceToUse::itemPrice);
    f.field("itemStartPrice", &PlaceToUse::itemStartPrice);
    f.field("myCollider", &PlaceToUse::myCollider);
    f.state("spawnTime", &PlaceToUse::spawnTime);
    f.field("periodBewteenSpawns", &PlaceToUse::periodBewteenSpawns);
    f.field("readyToSpawn", &PlaceToUse::readyToSpawn);
    f.field("uiHolder", &PlaceToUse::uiHolder);
    f.field("projectileOrigin", &PlaceToUse::projectileOrigin);
    f.field("spawnOnStart", &PlaceToUse::spawnOnStart);
    f.field("noMoney", &PlaceToUse::noMoney);
    f.field("moneyDataToSave", &PlaceToUse::moneyDataToSave);
    f.field("tutorialObject", &PlaceToUse::tutorialObject);
    f.state("workers", &PlaceToUse::workers);
    f.state("cameraControl", &PlaceToUse::cameraControl);
    f.field("initSpawnAmount", &PlaceToUse::initSpawnAmount);
    f.field("npcAnim", &PlaceToUse::npcAnim);
    f.state("busy", &PlaceToUse::busy);
    f.field("folderCountText", &PlaceToUse::folderCountText);
    f.field("itemGOText", &PlaceToUse::itemGOText);
    f.field("itemGONoText", &PlaceToUse::itemGONoText);
    f.op("SetItemPrice", &PlaceToUse::SetItemPrice);
    f.op("SetItemMaxAmount", &PlaceToUse::SetItemMaxAmount);
    f.op("SetSpawnTime", &PlaceToUse::SetSpawnTime);
    f.op("UpdateItemCount", &PlaceToUse::UpdateItemCount);
    f.op("BusyCheck", &PlaceToUse::BusyCheck);
    f.op("SpawnItems", &PlaceToUse::SpawnItems);
    f.op("ResetItems", &PlaceToUse::ResetItems);
    f.op("ConvertDocumentsToPayment", &PlaceToUse::ConvertDocumentsToPayment);
    f.op("ConvertDocumentsToFolders", &PlaceToUse::ConvertDocumentsToFolders);
    f.op("ConvertFoldersToPayment", &PlaceToUse::ConvertFoldersToPayment);
}

dw::Transform& PlaceToUse::Point() const { return myTransform ? *myTransform : transform(); }

// The order matters: the price needs the cached singletons, BusyCheck needs the hash and the
// limit, and the full label drawn by UpdateItemCount compares the stock with the limit.
void PlaceToUse::onStart() {
    workers.reserve(8);  // a queue of bodies in the volume grows without allocating, as a rule
    // 1. The singletons and the camera rig.
    levelManager = LevelManager::instance;
    globalControl = GlobalControl::instance;
    soundManager = SoundManager::instance;
    uI_Manager = UI_Manager::instance;
    busy = dw::Animator::stringToHash("busy");
    if (levelManager) cameraControl = levelManager->cameraControl;
    // 2.-3. The clock and the limit of this step.
    SetSpawnTime();
    SetItemMaxAmount();
    // 4. Piles always start empty; a coin spot may start with coins; desks and receivers keep their stock.
    if (IsPile()) {
        itemAmount = 0;
        UpdateItemCount();
    } else if (useType == UseType::pickingCoin) {
        if (spawnOnStart) {
            itemAmount = initSpawnAmount;
            // The starting coins are assigned directly, without the clamp of ChangeItemNumber, so
            // the saved record has to be brought in line here.
            KeepSavedCoins();
        }
        UpdateItemCount();
    }
    // 5.
    BusyCheck();
    SetItemPrice();
    startRoutine(AddBasesForBotSearch(kRegisterDelay));
}

void PlaceToUse::onUpdate() {
    // The tick clock. Only a full pile waits: a desk or receiver at its maximum keeps converting, or nothing would
    // ever drain it again.
    if (!readyToSpawn) return;
    // Returning before the subtraction freezes the remaining time: a pile that filled up with 1.5
    // s left resumes from 1.5 s once something is taken.
    if (IsPile() && itemAmount >= maxItemAmount) return;
    spawnTime -= world().time().deltaTime();
    if (spawnTime <= 0) {
        SpawnItems();
        // The clock restarts even when SpawnItems returned without doing anything, so a blocked
        // station tries again only after a whole period. Time overshot below zero is dropped, and
        // one frame makes at most one tick.
        SetSpawnTime();
    }
}

// With a period of 12 s, step 0 ticks every 12 s and step 5 every 2 s. A result of zero or less
// makes the next running update tick. A raised placeLevel counts from the next restart.
void PlaceToUse::SetSpawnTime() { spawnTime = periodBewteenSpawns - 2.0f * static_cast<float>(placeLevel); }

void PlaceToUse::SetItemPrice() {
    // A missing singleton contributes 0, so the price falls back to the station's own start price.
    int profits = globalControl ? globalControl->playerProfitsLevel : 0;
    int boost = levelManager ? levelManager->profitsAddValue : 0;
    float price = 2.5f * static_cast<float>(profits) + static_cast<float>(itemStartPrice) + static_cast<float>(boost);
    // A start price of 10 without a boost gives 12.5 at profits level 1, rounded to 12, and 17.5
    // at level 3, rounded to 18. PayInto reads the stored result, so a changed level or boost has
    // no effect until this method runs again.
    itemPrice = dw::roundToInt(price);
}

void PlaceToUse::SetItemMaxAmount() {
    if (uiHolder) uiHolder->object().setActive(false);
    // A pile starting at 5 holds 11 at step 2. The saturating helpers keep extreme values from
    // overflowing int.
    if (IsPile()) maxItemAmount = saturatingAdd(startItemAmount, saturatingMul(3, placeLevel));
}

void PlaceToUse::UpdateItemCount() {
    // Without pile slots nothing below runs, so the full label and the folder counter stay as they
    // are too.
    if (itemPacks.empty()) return;
    // Integer division drops the remainder: 7 items at 3 per slot show 2 slots. The zero test
    // guards the division.
    itemPackAmount = itemAmountDivider != 0 ? itemAmount / itemAmountDivider : 0;
    // A coin spot with any coins shows at least one coin.
    if (useType == UseType::pickingCoin && itemPackAmount == 0 && itemAmount >= 1) itemPackAmount = 1;
    // A count that cannot be drawn leaves the old picture.
    if (itemPackAmount < 0 || static_cast<size_t>(itemPackAmount) > itemPacks.size()) return;
    // All slots go dark first, so a shrinking pile leaves none lit above the new count. Empty
    // references are skipped but still take up a position.
    for (auto& slot : itemPacks)
        if (slot) slot->setActive(false);
    for (size_t i = 0; i < static_cast<size_t>(itemPackAmount); ++i)
        if (dw::Object* slot = itemPacks[i].get()) slot->setActive(true);
    if (uiHolder) uiHolder->object().setActive(false);
    // The full label: the stock itself against the maximum, since one slot may stand for several items.
    if (IsPile() && uiHolder && itemPackAmount > 0 && itemAmount >= maxItemAmount) {
        uiHolder->object().setActive(true);
        // The label follows the highest slot shown. If that reference is empty, it keeps its
        // earlier target.
        if (dw::Object* top = itemPacks[static_cast<size_t>(itemPackAmount - 1)].get())
            uiHolder->target = &top->transform();
    }
    // One document shows "2" and three show "0"; from four on, the other object replaces the
    // number.
    if (useType == UseType::placingDocuments && folderCountText) {
        bool many = itemAmount > 3;
        if (itemGONoText) itemGONoText->setActive(many);
        if (itemGOText) itemGOText->setActive(!many);
        if (!many) folderCountText->text = std::to_string(3 - itemAmount);
    }
}

void PlaceToUse::BusyCheck() {
    dw::Animator* anim = npcAnim.get();
    if (!anim) return;
    switch (useType) {
        case UseType::pickingDocuments:
        case UseType::pickingFolders:
            // With a maximum of 5, a stock of 4 sets the flag and 5 clears it. A stock above the
            // maximum matches neither test and leaves the flag as it was.
            if (itemAmount >= 0 && itemAmount < maxItemAmount) anim->setBool(busy, true);
            if (itemAmount == maxItemAmount) anim->setBool(busy, false);
            break;
        case UseType::placingDocuments:
        case UseType::placingFolders:
            if (itemAmount > 0) anim->setBool(busy, true);
            if (itemAmount == 0) anim->setBool(busy, false);
            break;
        default: break;
    }
}

dw::Routine PlaceToUse::ChangeItemNumber(int add, float delay) {
    // The sum is taken in 64 bits, so a large stock plus a large payment cannot overflow before
    // the clamp.
    int64_t next = static_cast<int64_t>(itemAmount) + add;
    // Whatever does not fit is lost: 8 + 5 with a maximum of 10 leaves 10. The inner max keeps the
    // upper bound from falling below 0, which std::clamp requires.
    itemAmount = static_cast<int>(std::clamp<int64_t>(next, 0, std::max(0, maxItemAmount)));
    KeepSavedCoins();
    BusyCheck();
    co_await dw::wait(delay);
    // The redraw reads itemAmount after the wait, so when several changes overlap, each one draws
    // the stock as it is by then.
    UpdateItemCount();
}

// Callers use this instead of starting the routine themselves. The fallback repeats the routine's
// clamp and must stay equal to it; it leaves out the redraw, so the picture waits for a later
// UpdateItemCount.
void PlaceToUse::StartChangeItemNumber(int add, float delay) {
    if (startRoutine(ChangeItemNumber(add, delay))) return;
    // A hidden station runs no routines; its count must change all the same.
    int64_t next = static_cast<int64_t>(itemAmount) + add;
    itemAmount = static_cast<int>(std::clamp<int64_t>(next, 0, std::max(0, maxItemAmount)));
    KeepSavedCoins();
    BusyCheck();
}

void PlaceToUse::KeepSavedCoins() {
    if (useType != UseType::pickingCoin) return;
    // Copies the whole stock rather than the difference, so repeated calls do no harm.
    if (DataToSave* d = moneyDataToSave.get()) d->moneyAmount = itemAmount;
}

// Only builds the routine; the caller has to pass it to startRoutine. Flight n waits n ÷ 25 s, so
// flight 10 leaves after 0.4 s.
dw::Routine PlaceToUse::LaunchItem(int n, dw::Ref<dw::Transform> from, dw::Ref<dw::Transform> to) {
    // The flight is its own routine so that it never reaches back into this station once started elsewhere.
    return LaunchProjectile(&world(), projectileTemplate, n, from, to);
}

// The routines run on this station while template and world come from source, which lets a desk
// launch coins of its coin spot. Only the flights are capped; callers change the stock by the full
// amount.
void PlaceToUse::LaunchBatch(PlaceToUse& source, int count, dw::Ref<dw::Transform> from, dw::Ref<dw::Transform> to) {
    // Each flight is a body in the world: a huge count (a large price, a save's amount) must not start millions.
    constexpr int kMaxBatch = 50;
    // A zero or negative count starts nothing, which Trade relies on when a body hands its surplus
    // back.
    for (int n = 0; n < std::min(count, kMaxBatch); ++n) startRoutine(source.LaunchItem(n, from, to));
}

// Searches downwards from the wanted slot past empty references. With 4 slots, index 9 begins at
// slot 3; index -1, which Trade passes for an empty pile, is raised to 0.
dw::Ref<dw::Transform> PlaceToUse::LaunchSlot(int index) const {
    // A slot that does not exist (more items than slots, more coins than 20 a slot) starts from the last one.
    for (size_t i = std::min(itemPacks.size(), static_cast<size_t>(std::max(index, 0)) + 1); i > 0; --i)
        if (dw::Object* slot = itemPacks[i - 1].get()) return dw::Ref<dw::Transform>(slot->transform());
    return dw::Ref<dw::Transform>(Point());
}

dw::Routine PlaceToUse::AddBasesForBotSearch(float delay) {
    // SpawnItems passes 0 to register without waiting, while onStart passes kRegisterDelay.
    if (delay > 0) co_await dw::wait(delay);
    LevelManager* lm = levelManager ? levelManager.get() : LevelManager::instance.get();
    if (!lm) co_return;
    // SpawnItems tests these same lists to see whether a desk or receiver exists. Coin spots and
    // the two tables are not entered.
    switch (useType) {
        case UseType::pickingDocuments: lm->AddSpot(lm->pickingDocsSpots, this); break;
        case UseType::placingDocuments: lm->AddSpot(lm->placingDocsSpots, this); break;
        case UseType::pickingFolders: lm->AddSpot(lm->pickingFolderSpots, this); break;
        case UseType::placingFolders: lm->AddSpot(lm->placingFolderSpots, this); break;
        default: break;
    }
}

void PlaceToUse::SpawnItems() {
    LevelManager* lm = levelManager.get();
    switch (useType) {
        case UseType::pickingDocuments:
            // A producer does not produce before a desk exists.
            if (!lm || lm->placingDocsSpots.empty()) return;
            startRoutine(LaunchItem(0, projectileOrigin ? projectileOrigin : dw::Ref<dw::Transform>(Point()),
                                    dw::Ref<dw::Transform>(Point())));
            StartChangeItemNumber(+1, 0.25f);
            // Bodies are served 0.3 s after the tick, just after the 0.25 s redraw, so they take
            // from a pile that already shows the new document.
            startRoutine(CanBeUsed(kServeDelay));
            startRoutine(AddBasesForBotSearch(0));
            break;
        case UseType::placingDocuments:
            if (itemAmount == 0) return;
            if (noMoney) ConvertDocumentsToFolders();
            else ConvertDocumentsToPayment();
            break;
        case UseType::pickingFolders:
            // The pile ticks only while a receiver is registered and the linked station has stock;
            // the checks run left to right, so placeUse is tested before it is read.
            if (!lm || lm->placingFolderSpots.empty() || !placeUse || placeUse->itemAmount < 1) return;
            if (!world().prefs().hasKey("fold")) {
                // The key is tested before this call because FirstTime stores it; it is stored
                // even when there is no tutorial object.
                if (tutorialObject) ShowTutorialPoint();
                FirstTime("fold");
            }
            // The tick adds no folder: folders come only from a desk's conversion.
            startRoutine(CanBeUsed(kServeDelay));
            startRoutine(AddBasesForBotSearch(0));
            break;
        case UseType::placingFolders:
            if (itemAmount == 0) return;
            ConvertFoldersToPayment();
            break;
        default: break;
    }
}

// Going through the common path also updates the saved coins and the busy flag.
void PlaceToUse::ResetItems() { StartChangeItemNumber(-itemAmount, 0); }

void PlaceToUse::ShowTutorialPoint() {
    // Hiding comes first, so it cannot take away the point shown right after it.
    if (LevelManager* lm = levelManager.get()) lm->HideAllTutPoints();
    if (TutorialObject* t = tutorialObject.get()) {
        t->object().setActive(true);
        t->EnableArrow();
    }
}

bool PlaceToUse::FirstTime(const char* key) {
    auto& prefs = world().prefs();
    if (prefs.hasKey(key)) return false;
    prefs.setInt(key, 1);
    // Flushing at once means the step is not left waiting for a later write.
    prefs.flush();
    return true;
}

}  // namespace game
