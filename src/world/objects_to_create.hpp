// An unlockable object: a marked spot with a price, a fill bar and a lock or plus icon. The character pays into it
// on entering; once the price is covered its target object appears, walls in its way go and the next unlockables
// of its chain come into view. One that builds a station has a list of prices, one per upgrade step.
//
// Its state lives in its DataToSave record, which the level coordinator restores before this object's first
// frame. A payment is recorded the moment the coins leave the balance (and a payment that covers the price counts
// toward the level's progress then), so a pause or quit during the bar's animation loses nothing; an object whose
// saved payment covers its price is completed by the restore at the next load, without counting again.
#pragma once

#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/physics/physics.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/widgets.hpp"

namespace game {

class DataToSave;
class GlobalControl;
class UI_Manager;
class Controller;
class PlaceToUse;
class LevelManager;
class CameraControl;
class SoundManager;
class TutorialObject;

enum class CreationType {
    hireTable = 0,
    upgradeTable = 1,
    shower = 2,
    documentsProducer = 3,
    foldersProducer = 4,
    foldersReciver = 5,
    boxesPalletes = 6,
    startCoins = 7,
    room_1 = 8,
    room_2 = 9,
    room_3 = 10,
    room_4 = 11,
    room_5 = 12,
    room_6 = 13,
    room_7 = 14,
    room_8 = 15,
    documentsReciver = 16,
    room_9 = 17,
    van = 18,
};
DW_ENUM(CreationType, {"hireTable", CreationType::hireTable}, {"upgradeTable", CreationType::upgradeTable},
        {"shower", CreationType::shower}, {"documentsProducer", CreationType::documentsProducer},
        {"foldersProducer", CreationType::foldersProducer}, {"foldersReciver", CreationType::foldersReciver},
        {"boxesPalletes", CreationType::boxesPalletes}, {"startCoins", CreationType::startCoins},
        {"room_1", CreationType::room_1}, {"room_2", CreationType::room_2}, {"room_3", CreationType::room_3},
        {"room_4", CreationType::room_4}, {"room_5", CreationType::room_5}, {"room_6", CreationType::room_6},
        {"room_7", CreationType::room_7}, {"room_8", CreationType::room_8},
        {"documentsReciver", CreationType::documentsReciver}, {"room_9", CreationType::room_9},
        {"van", CreationType::van})

class ObjectsToCreate : public dw::Component {
    DW_COMPONENT(ObjectsToCreate)
public:
    // Coins shown flying from the hand into the spot at each payment, whatever the amount.
    static constexpr int kPaymentCoins = 5;
    // Seconds of a payment's bar animation.
    static constexpr float kBarTime = 0.2f;
    // Seconds from the end of the bar to the object's creation.
    static constexpr float kCreateDelay = 0.1f;

    CreationType creationType = CreationType::room_1;      // content
    dw::Ref<dw::Object> targetObject;                      // content: shown when paid off
    std::vector<dw::Ref<dw::Object>> objectsToCreateNext;  // content: the next unlockables of the chain
    dw::Ref<DataToSave> dataToSave;                        // content: the saved state
    float fillAmount = 0;
    float MaxValue = 0;
    dw::Ref<dw::Image> fillImage;  // content: the price bar
    std::vector<int> levelPrices;  // content: [0] a plain object; [k] a station's step k
    int alreadyPaid = 0;
    int currentPrice = 0;
    int amountCanPay = 0;
    dw::Ref<GlobalControl> globalControl;
    dw::Ref<UI_Manager> uI_Manager;
    float elapsed = 0;
    dw::Ref<dw::Transform> myTransform;   // content: the spot
    dw::Ref<dw::TextMesh> paidValueText;  // content: the remaining price
    float paidValue = 0;
    dw::Ref<dw::Animator> myAnim;  // content: flag "PlayerOn", state "IconPop"
    int PlayerOn = 0;
    dw::TemplateRef projectileTemplate;  // content: the coin that flies into the spot
    dw::Ref<Controller> playerController;
    dw::Ref<dw::Collider> myCollider;              // content: the spot's trigger volume
    dw::Ref<dw::Object> canvas;                    // content: the price display
    dw::Ref<PlaceToUse> placeToUse;                // content: the station it builds, if any
    std::vector<dw::Ref<dw::Object>> wallsToHide;  // content
    dw::Ref<dw::Object> lockImg;                   // content
    dw::Ref<dw::Object> plusImg;                   // content
    dw::Ref<dw::Object> priceHolder;               // content
    bool locked = false;
    int minPlayerCapacityLevel = 0;  // content
    int minHelperAmount = 0;         // content
    dw::Ref<LevelManager> levelManager;
    dw::Ref<CameraControl> cameraControl;
    dw::Ref<SoundManager> soundManager;
    dw::Ref<TutorialObject> tutorialObject;  // content: may be absent
    int IconPop = 0;
    bool updatingBar = false;
    bool gameRater = false;  // content

    void CheckIfLocked();
    void LoadSavedPlaceData();
    // A saved value brought into [lo, hi], logged when it had to be.
    int ClampSaved(int value, int lo, int hi, const char* member) const;
    void CheckPrice();
    void UpdateMoneyBar();
    void ResetMoneyBar();
    void FormatAndDisplayPrice(int amount);
    dw::Routine ChangeMoneyValueOnCreate(float start, float end, float duration);
    dw::Routine ChangeMoneyValueOnLoadSaved(float start, float end, float duration);
    dw::Routine CreateTargetObject(float delay);
    dw::Routine AddAndRemoveFromCamera();

    // The price of the current step: levelPrices[placeLevel] with a station, levelPrices[0] without; 0 when the
    // list has no entry for it.
    int CurrentStepPrice() const;
    // A station at or beyond the end of its price list.
    bool FullyUpgraded() const;

    static void describe(dw::Fields<ObjectsToCreate>& f);

protected:
    void onCreate() override;
    void onStart() override;
    void onTriggerEnter(dw::Collider& other) override;
    void onTriggerExit(dw::Collider& other) override;

private:
    // Whether the current payment covers the current step's price.
    bool PriceCovered() const;
    void Animate(float start, float end, float t, float duration);
};

// Registers the content checks of unlockable objects (once per process).
void registerUnlockableContentRules();

}  // namespace game
