/*
 * Carries an unlockable spot from payment to reveal. A player entering the trigger runs
 * CheckPrice, which works out the amount, and then UpdateMoneyBar, which records it and starts the
 * bar routine; if the price is covered, that routine starts CreateTargetObject. A restore reaches
 * the same CreateTargetObject through LoadSavedPlaceData, ResetMoneyBar and the second bar
 * routine. All of these share alreadyPaid, currentPrice, amountCanPay and elapsed, so updatingBar
 * keeps a new payment out while one is being animated. With a station, the station's placeLevel
 * selects the price in force, so raising it moves the spot on to its next step.
 */
#include "world/objects_to_create.hpp"

#include <algorithm>

#include "interface/tutorial_object.hpp"
#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/system/log.hpp"
#include "progress/data_to_save.hpp"
#include "progress/global_control.hpp"
#include "progress/save_values.hpp"
#include "services/sound_manager.hpp"
#include "world/camera_control.hpp"
#include "world/controller.hpp"
#include "world/place_to_use.hpp"
#include "world/projectile.hpp"

namespace game {

// Content must supply dataToSave and levelPrices, yet the code below still tests for a missing
// record and an empty price list.
void ObjectsToCreate::describe(dw::Fields<ObjectsToCreate>& f) {
    f.field("creationType", &ObjectsToCreate::creationType);
    f.field("targetObject", &ObjectsToCreate::targetObject);
    f.field("objectsToCreateNext", &ObjectsToCreate::objectsToCreateNext);
    f.field("dataToSave", &ObjectsToCreate::dataToSave).required();
    f.field("fillImage", &ObjectsToCreate::fillImage);
    f.field("levelPrices", &ObjectsToCreate::levelPrices).required();
    f.field("myTransform", &ObjectsToCreate::myTransform);
    f.field("paidValueText", &ObjectsToCreate::paidValueText);
    f.field("myAnim", &ObjectsToCreate::myAnim);
    f.field("projectileTemplate", &ObjectsToCreate::projectileTemplate);
    f.field("myCollider", &ObjectsToCreate::myCollider);
    f.field("canvas", &ObjectsToCreate::canvas);
    f.field("placeToUse", &ObjectsToCreate::placeToUse);
    f.field("wallsToHide", &ObjectsToCreate::wallsToHide);
    f.field("lockImg", &ObjectsToCreate::lockImg);
    f.field("plusImg", &ObjectsToCreate::plusImg);
    f.field("priceHolder", &ObjectsToCreate::priceHolder);
    f.field("minPlayerCapacityLevel", &ObjectsToCreate::minPlayerCapacityLevel);
    f.field("minHelperAmount", &ObjectsToCreate::minHelperAmount);
    f.field("tutorialObject", &ObjectsToCreate::tutorialObject);
    f.field("gameRater", &ObjectsToCreate::gameRater);
    f.state("fillAmount", &ObjectsToCreate::fillAmount);
    f.state("MaxValue", &ObjectsToCreate::MaxValue);
    f.state("alreadyPaid", &ObjectsToCreate::alreadyPaid);
    f.state("currentPrice", &ObjectsToCreate::currentPrice);
    f.state("amountCanPay", &ObjectsToCreate::amountCanPay);
    f.state("paidValue", &ObjectsToCreate::paidValue);
    f.state("locked", &ObjectsToCreate::locked);
    f.state("updatingBar", &ObjectsToCreate::updatingBar);
    f.op("CheckIfLocked", &ObjectsToCreate::CheckIfLocked);
}

namespace {
// Accepts an empty reference, so callers can pass optional content such as lockImg or canvas
// without testing it first.
void show(const dw::Ref<dw::Object>& o, bool on) {
    if (dw::Object* p = o.get()) p->setActive(on);
}
}  // namespace

// With prices {100, 250}, a station at level 1 gives 250 and one at level 2 gives 0. That 0 means
// "no such step" as well as "free", so callers that must tell them apart also ask FullyUpgraded.
int ObjectsToCreate::CurrentStepPrice() const {
    size_t step = 0;
    if (const PlaceToUse* station = placeToUse.get()) {
        if (station->placeLevel < 0) return 0;
        step = static_cast<size_t>(station->placeLevel);
    }
    return step < levelPrices.size() ? levelPrices[step] : 0;
}

// False for an object without a station, however much has been paid. A station with an empty price
// list counts as fully upgraded from level 0.
bool ObjectsToCreate::FullyUpgraded() const {
    const PlaceToUse* station = placeToUse.get();
    return station && station->placeLevel >= static_cast<int>(levelPrices.size());
}

// The first test is essential: past the last step CurrentStepPrice returns 0, which any payment
// would cover, and the object would be created again. A listed price of 0 is covered with nothing
// paid.
bool ObjectsToCreate::PriceCovered() const {
    if (FullyUpgraded() || levelPrices.empty()) return false;
    return alreadyPaid >= CurrentStepPrice();
}

// The target starts hidden; LoadSavedPlaceData, called later from onStart, shows it again if the
// record says it was paid off.
void ObjectsToCreate::onCreate() { show(targetObject, false); }

void ObjectsToCreate::onStart() {
    // 1. Singletons, the camera rig, the coordinator's list of unlockables.
    globalControl = GlobalControl::instance;
    soundManager = SoundManager::instance;
    uI_Manager = UI_Manager::instance;
    levelManager = LevelManager::instance;
    if (LevelManager* lm = levelManager.get()) {
        cameraControl = lm->cameraControl;
        lm->AddObjectToCreate(this);
    }
    // 2. Hashes, the character, the object counts as revealed from now on.
    PlayerOn = dw::Animator::stringToHash("PlayerOn");
    IconPop = dw::Animator::stringToHash("IconPop");
    if (LevelManager* lm = levelManager.get()) playerController = lm->player;
    if (!playerController) playerController = world().findObjectOfType<Controller>();
    elapsed = 0;
    if (dataToSave) dataToSave->apeared = 1;
    // 3.-6.
    CheckIfLocked();
    // Must follow CheckIfLocked, because it reads the lock back from the record that CheckIfLocked
    // has just refreshed. The saved lock therefore decides only when there was no GlobalControl to
    // ask.
    LoadSavedPlaceData();
    startRoutine(AddAndRemoveFromCamera());
    if (gameRater && uI_Manager) uI_Manager->ShowRateUI();
}

// Both minimums must be met: with minimums of level 2 and 1 helper, a player at level 2 with no
// helper still finds it locked. The instance is looked up when globalControl is empty, so a call
// before onStart works too. Unlocking brings the price back only at level 0; a later step shows
// the plus icon until something is paid.
void ObjectsToCreate::CheckIfLocked() {
    GlobalControl* gc = globalControl ? globalControl.get() : GlobalControl::instance.get();
    if (!gc) return;
    locked = gc->playerCapacityLevel < minPlayerCapacityLevel || gc->helpersAmount < minHelperAmount;
    if (dataToSave) dataToSave->locked = locked ? 1 : 0;
    show(lockImg, locked);
    if (locked) show(priceHolder, false);
    else if (dataToSave && dataToSave->placeLevel == 0) show(priceHolder, true);
}

// The caller must keep hi at or above lo, since std::clamp is undefined otherwise; hence the
// std::max(0, ...) around bounds that come from content.
int ObjectsToCreate::ClampSaved(int value, int lo, int hi, const char* member) const {
    int v = std::clamp(value, lo, hi);
    if (v != value)
        dw::log::warn("object {}: saved {} {} is outside what it can hold ({} to {}); restored as {}", object().name(),
                      member, value, lo, hi, v);
    return v;
}

void ObjectsToCreate::LoadSavedPlaceData() {
    if (!dataToSave) return;
    DataToSave& d = *dataToSave;
    PlaceToUse* station = placeToUse.get();
    // 1. A paid-off object shows its target; its station's coin spot gets back the coins that lay there.
    if (d.activated == 1 && creationType != CreationType::startCoins) {
        // Objects of type startCoins are left out, so their target is not shown again by this step
        // even when the record says activated.
        show(targetObject, true);
        if (station)
            if (PlaceToUse* spot = station->placeUse.get()) {
                // Play never lets a spot hold more than its maximum; neither may a save.
                d.moneyAmount = ClampSaved(d.moneyAmount, 0, std::max(0, spot->maxItemAmount), "moneyAmount");
                // The clamped amount has been written back to the record as well, so the record
                // and the coin spot agree from here on.
                spot->itemAmount = d.moneyAmount;
                spot->UpdateItemCount();
            }
    }
    // 2.
    locked = d.locked == 1;
    show(lockImg, locked);
    show(priceHolder, !locked);
    // 3. The station's step, pile and clock.
    if (station) {
        // Past the last price the station is fully upgraded; no further step exists.
        d.placeLevel = ClampSaved(d.placeLevel, 0, static_cast<int>(levelPrices.size()), "placeLevel");
        // The station needs its level before anything below runs: FullyUpgraded and
        // CurrentStepPrice both read it from the station, not from the record.
        station->placeLevel = d.placeLevel;
        if (FullyUpgraded()) {
            if (myCollider) myCollider->setEnabled(false);
            show(canvas, false);
        }
        station->SetItemMaxAmount();
        station->SetSpawnTime();
    }
    // 4.
    // A fully upgraded station keeps what was paid for its last step, so the bound is the largest price.
    int largestPrice = levelPrices.empty() ? 0 : *std::max_element(levelPrices.begin(), levelPrices.end());
    d.currentPaid = ClampSaved(d.currentPaid, 0, std::max(0, largestPrice), "currentPaid");
    alreadyPaid = d.currentPaid;
    // With a price of 250 and 100 saved, 150 is left to pay. For a fully upgraded station the
    // price is 0, so this can be negative, but its canvas was hidden above.
    currentPrice = CurrentStepPrice() - alreadyPaid;
    // 5. The display.
    if (alreadyPaid > 0) {
        FormatAndDisplayPrice(currentPrice);
        show(plusImg, false);
        show(priceHolder, true);
    } else if (d.placeLevel <= 0) {
        FormatAndDisplayPrice(currentPrice);
        show(plusImg, false);
        show(priceHolder, !locked);
    } else {
        // A later step with nothing paid yet shows the plus icon instead of a price; CheckPrice
        // swaps the two at the first payment.
        show(plusImg, true);
        show(priceHolder, false);
    }
    // 6.
    ResetMoneyBar();
}

void ObjectsToCreate::ResetMoneyBar() {
    if (FullyUpgraded()) return;
    int price = CurrentStepPrice();
    // A price of 0 counts as a full bar, which also avoids dividing by zero.
    fillAmount = price != 0 ? static_cast<float>(alreadyPaid) / static_cast<float>(price) : 1.0f;
    MaxValue = static_cast<float>(price);
    if (object().activeInHierarchy()) {
        float from = fillImage ? fillImage->fillAmount() : 0.0f;
        // The duration of 0 skips the animation loop, so the bar jumps straight to its value. The
        // routine still matters for its ending: it writes alreadyPaid to the record and completes
        // the object if the price is covered.
        startRoutine(ChangeMoneyValueOnLoadSaved(from, fillAmount, 0));
    }
}

// Amounts from 1000 up are shortened to one decimal, so 1500 reads "1.5K" while 999 stays "999".
void ObjectsToCreate::FormatAndDisplayPrice(int amount) {
    if (!paidValueText) return;
    paidValueText->text =
        amount >= 1000 ? dw::formatDecimals(static_cast<float>(amount) / 1000.0f, 1) + "K" : std::to_string(amount);
}

void ObjectsToCreate::onTriggerEnter(dw::Collider& other) {
    if (!other.compareTag("Player")) return;
    GlobalControl* gc = GlobalControl::instance.get();
    // Each entry makes at most one payment; standing in the spot adds nothing more. The
    // updatingBar test matters because a second payment would overwrite the currentPrice,
    // amountCanPay and elapsed that the running animation still uses.
    if (!gc || gc->coins <= 0 || locked || updatingBar || FullyUpgraded()) return;
    // Covered already and about to appear (the creation's delay, or a restore not finished): it was counted once.
    if (alreadyPaid > 0 && alreadyPaid >= CurrentStepPrice()) return;
    if (myAnim) myAnim->setBool(PlayerOn, true);
    // The guard against tampered balances is not specified: nothing is built for it.
    CheckPrice();
    // Relies on the alreadyPaid and amountCanPay that CheckPrice has just set, so the two calls
    // cannot change places.
    UpdateMoneyBar();
    // Cleared at the end of ChangeMoneyValueOnCreate. That routine waits at least one frame, as
    // kBarTime is above 0, so it cannot clear the flag before this line sets it.
    updatingBar = true;
}

void ObjectsToCreate::onTriggerExit(dw::Collider& other) {
    if (!other.compareTag("Player") || locked) return;
    if (myAnim) myAnim->setBool(PlayerOn, false);
}

// With a price of 250, 100 already paid and 80 coins, currentPrice becomes 150, amountCanPay 80
// and alreadyPaid 180. currentPrice stays at what was owed before this payment, because the
// animation counts down from it. The balance itself is changed later, in UpdateMoneyBar.
void ObjectsToCreate::CheckPrice() {
    GlobalControl* gc = GlobalControl::instance.get();
    if (!gc) return;
    int price = CurrentStepPrice();
    currentPrice = price - alreadyPaid;
    amountCanPay = std::max(0, std::min(gc->coins, currentPrice));
    show(plusImg, false);
    show(priceHolder, true);
    alreadyPaid += amountCanPay;
    // The coins fly from the hand into the spot: always five, whatever the amount.
    dw::Ref<dw::Transform> hand;
    if (Controller* pc = playerController.get())
        hand = pc->handPivot ? pc->handPivot : dw::Ref<dw::Transform>(&pc->transform());
    dw::Ref<dw::Transform> spot = myTransform ? myTransform : dw::Ref<dw::Transform>(&transform());
    for (int n = 0; n < kPaymentCoins; ++n) startRoutine(LaunchProjectile(&world(), projectileTemplate, n, hand, spot));
}

void ObjectsToCreate::UpdateMoneyBar() {
    int price = CurrentStepPrice();
    fillAmount = price != 0 ? static_cast<float>(alreadyPaid) / static_cast<float>(price) : 1.0f;
    MaxValue = static_cast<float>(price);
    // Starting from the fill now on screen makes the bar continue from where it stands instead of
    // jumping.
    float from = fillImage ? fillImage->fillAmount() : 0.0f;
    // The payment is recorded the moment the coins leave the balance, so a pause or quit during the bar's
    // animation loses nothing; a payment that covers the price counts toward the level's progress now, once.
    if (dataToSave) dataToSave->currentPaid = alreadyPaid;
    // The station's level has not been raised yet, so this still compares against the step being
    // paid for.
    if (PriceCovered())
        if (GlobalControl* gc = GlobalControl::instance.get())
            gc->unlockedObjects = saturatingAdd(gc->unlockedObjects, 1);
    startRoutine(ChangeMoneyValueOnCreate(from, fillAmount, kBarTime));
    if (UI_Manager* ui = UI_Manager::instance.get()) ui->ChangeCoins(-amountCanPay, kBarTime);
}

// The fraction is clamped, so a long frame cannot push the bar past its end; a duration of 0 or
// less gives the end value at once.
void ObjectsToCreate::Animate(float start, float end, float t, float duration) {
    float fraction = duration > 0 ? dw::clamp01(t / duration) : 1.0f;
    if (fillImage) fillImage->setFillAmount(start + fraction * (end - start));
}

dw::Routine ObjectsToCreate::ChangeMoneyValueOnCreate(float start, float end, float duration) {
    elapsed = 0;
    while (elapsed < duration) {
        Animate(start, end, elapsed, duration);
        // The number finishes 0.05 s before the bar because nothing sets the text after the loop,
        // so the final value has to be drawn inside it. With 150 owed, 80 paid and a 0.2 s bar, it
        // reads 110 at 0.075 s and 70 from 0.15 s on.
        float countdown = duration - 0.05f > 0 ? dw::clamp01(elapsed / (duration - 0.05f)) : 1.0f;
        paidValue = static_cast<float>(currentPrice) + countdown * static_cast<float>(-amountCanPay);
        FormatAndDisplayPrice(dw::roundToInt(paidValue));
        elapsed += world().time().deltaTime();
        co_await dw::nextFrame();
    }
    // The last pass of the loop falls short of the full duration, so the exact end is set here.
    if (fillImage) fillImage->setFillAmount(end);
    if (dataToSave) dataToSave->currentPaid = alreadyPaid;
    if (PriceCovered()) {
        startRoutine(CreateTargetObject(kCreateDelay));
        // Counted when the coins left the balance (UpdateMoneyBar).
        if (TutorialObject* tut = tutorialObject.get()) {
            if (UI_Manager* ui = UI_Manager::instance.get())
                if (ui->tutorialTextGO) ui->tutorialTextGO->setActive(false);
            tut->DisableArrow();
        }
    }
    // Creation may still be waiting out its delay in its own routine; during that time
    // onTriggerEnter turns the player away because the price is already covered.
    updatingBar = false;
}

dw::Routine ObjectsToCreate::ChangeMoneyValueOnLoadSaved(float start, float end, float duration) {
    elapsed = 0;
    while (elapsed < duration) {
        Animate(start, end, elapsed, duration);
        elapsed += world().time().deltaTime();
        co_await dw::nextFrame();
    }
    if (fillImage) fillImage->setFillAmount(end);
    if (dataToSave) dataToSave->currentPaid = alreadyPaid;
    // A saved payment that covers its price completes the object again, without counting it again.
    if (PriceCovered()) startRoutine(CreateTargetObject(kCreateDelay));
}

dw::Routine ObjectsToCreate::CreateTargetObject(float delay) {
    co_await dw::wait(delay);
    // 1.-3.
    for (auto& wall : wallsToHide) show(wall, false);
    show(targetObject, true);
    if (dataToSave) dataToSave->activated = 1;
    if (SoundManager* sm = SoundManager::instance.get()) sm->RandomizePlayerSfx2({sm->newObject});
    // 4. The station's next step.
    PlaceToUse* station = placeToUse.get();
    int newStep = 0;
    if (station) {
        station->object().setActive(true);
        // The level goes up before the station's maximum and spawn time are set again, the same
        // order as in the restore.
        newStep = ++station->placeLevel;
        station->SetItemMaxAmount();
        station->SetSpawnTime();
        if (dataToSave) dataToSave->placeLevel = newStep;
    }
    // 5.-6.
    if (myAnim) myAnim->play(IconPop);
    for (auto& next : objectsToCreateNext) show(next, true);
    UI_Manager* ui = UI_Manager::instance.get();
    // 7. A plain object is done.
    if (!station) {
        if (myCollider) myCollider->setEnabled(false);
        show(canvas, false);
        if (ui) ui->UpdateProgressBar();
        co_return;
    }
    // 8. More upgrades to buy, or fully upgraded.
    if (newStep < static_cast<int>(levelPrices.size())) {
        // Must come before ResetMoneyBar, or the old payment would count toward the next step's
        // price. The routine started there also stores the zero in the record.
        alreadyPaid = 0;
        show(lockImg, locked);
        show(plusImg, !locked);
        show(priceHolder, false);
        ResetMoneyBar();
    } else {
        if (myCollider) myCollider->setEnabled(false);
        show(canvas, false);
    }
    // 9. The upgrade effect from the second step on.
    if (newStep >= 2) {
        // Step 1 builds the station, so only later steps are upgrades. Creation types not named
        // below leave the effect empty and spawn nothing.
        LevelManager* lm = LevelManager::instance.get();
        dw::TemplateRef effect;
        if (creationType == CreationType::documentsProducer) {
            auto& prefs = world().prefs();
            // The stored key makes this happen once across sessions, the first time a
            // documentsProducer is upgraded.
            if (!prefs.hasKey("upgradedesk")) {
                if (lm) lm->HideAllTutPoints();
                prefs.setInt("upgradedesk", 1);
                prefs.flush();
            }
            if (lm) effect = lm->upgradeProjectile_3;
        } else if (creationType == CreationType::foldersReciver) {
            if (lm) effect = lm->upgradeProjectile_1;
        } else if (creationType == CreationType::foldersProducer) {
            if (lm) effect = lm->upgradeProjectile_2;
        }
        if (effect) {
            dw::Vec3 at = myTransform ? myTransform->position() : transform().position();
            world().instantiate(*effect, at, dw::Quat::identity());
        }
    }
    // 10.
    if (ui) ui->UpdateProgressBar();
}

dw::Routine ObjectsToCreate::AddAndRemoveFromCamera() {
    if (TutorialObject* tut = tutorialObject.get()) {
        // The other tutorial points are hidden first, so that the one enabled next is not hidden
        // along with them.
        if (LevelManager* lm = LevelManager::instance.get()) lm->HideAllTutPoints();
        tut->object().setActive(true);
        tut->EnableArrow();
    }
    if (CameraControl* cam = cameraControl.get()) {
        dw::Ref<dw::Transform> spot = myTransform ? myTransform : dw::Ref<dw::Transform>(&transform());
        dw::Ref<Controller> player = playerController;
        // The condition captures the spot and the player rather than this object, and tests both
        // references each time it is asked. It holds only while the player is more than 8 units
        // from the spot.
        cam->Visit(spot, 0.5f, 1.0f, [spot, player] {
            Controller* pc = player.get();
            dw::Transform* s = spot.get();
            return pc && s && dw::distance(pc->transform().position(), s->position()) > 8.0f;
        });
    }
    // There is nothing to wait for here; this statement is what makes the function a coroutine
    // that can be passed to startRoutine.
    co_return;
}

}  // namespace game
