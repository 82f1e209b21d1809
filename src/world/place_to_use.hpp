// A station: a spot on the office floor with a trigger volume where the character or a helper trades.
//
// Its stock and clock (place_to_use.cpp): how many items it holds, when it ticks, how its pile and labels follow the
// count, what one item is worth, and how it registers with the level coordinator for the helpers. Its exchanges
// (place_to_use_trade.cpp): what happens when a body enters its volume, how bodies that stay on a pile are served
// again after each tick, and the conversions a desk or receiver makes on each tick. Counts change at the moment of
// an exchange; flying items and redrawn piles and stacks follow a fraction of a second later.
#pragma once

#include <functional>
#include <vector>

#include "platform/audio/audio.hpp"
#include "platform/content/reflect.hpp"
#include "platform/physics/physics.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/widgets.hpp"
#include "world/player_item_type.hpp"

namespace game {

class LevelManager;
class GlobalControl;
class SoundManager;
class UI_Manager;
class DataToSave;
class TutorialObject;
class Worker;
class CameraControl;
class NPC_UI;
class Controller;
class NPCController;

enum class UseType {
    pickingDocuments = 0,  // a producer's pile: gains a document per tick; bodies take documents
    placingDocuments = 1,  // a desk: bodies drop documents; each tick converts (placeUse: coin spot or folder pile)
    pickingCoin = 2,       // a coin spot: holds coins until the character collects them
    pickingFolders = 3,    // a folder pile, filled by a desk (placeUse: the station whose stock lets it tick)
    placingFolders = 4,    // a receiver: bodies drop folders; each tick pays one (placeUse: its coin spot)
    hireTableSpot = 5,     // opens the hiring panel while the character stands on it
    upgradeTableSpot = 6,  // opens the upgrade panel while the character stands on it
};
DW_ENUM(UseType, {"pickingDocuments", UseType::pickingDocuments}, {"placingDocuments", UseType::placingDocuments},
        {"pickingCoin", UseType::pickingCoin}, {"pickingFolders", UseType::pickingFolders},
        {"placingFolders", UseType::placingFolders}, {"hireTableSpot", UseType::hireTableSpot},
        {"upgradeTableSpot", UseType::upgradeTableSpot})

// The body on a station as an exchange sees it. The character and the helpers trade through the same code and
// differ only in these parameters.
struct Carrier {
    int docs = 0, folders = 0;    // carried now
    int capacity = 0;             // the most items of one kind the hands are filled up to
    dw::Ref<dw::Transform> hand;  // where flying items start and land
    dw::Ref<dw::Transform> body;  // where collected coins fly to
    bool topsUp = false;          // adds to a stack it carries already (the character); else takes only empty-handed
    bool collectsCoins = false;   // only the character collects coins
    bool opensPanels = false;     // the hiring and upgrade tables open their panels for the character only
    bool raisesTutorial = false;  // the tutorial steps follow the character's exchanges
    // The effect channel the body's sounds play on.
    void (SoundManager::*sfx)(const dw::ClipRef&) = nullptr;
    // Sets the carried count of `type` to current + add at once and redraws the stack after `delay` seconds.
    std::function<void(int current, int add, PlayerItemType type, float delay)> show;
    // Counts collected coins on the body's overhead label (may be empty).
    std::function<void(int amount, float duration)> countCoins;
    // Replaces the exchange at an empty folder pile (may be empty: the body then takes nothing, as anywhere).
    std::function<void()> emptyFolderPile;
};

class PlaceToUse : public dw::Component {
    DW_COMPONENT(PlaceToUse)
public:
    // The highest upgrade step content is checked for (the pile slots must cover the stock drawn at that step).
    static constexpr int kLargestPlaceLevel = 5;
    // Seconds after the first frame at which a station registers with the level coordinator.
    static constexpr float kRegisterDelay = 0.1f;
    // Seconds after a pile's tick at which the bodies standing on it are served.
    static constexpr float kServeDelay = 0.3f;
    // Seconds a station's volume stays off after it received output, so that the bodies inside enter again.
    static constexpr float kColliderRefresh = 0.5f;

    UseType useType = UseType::pickingDocuments;  // content
    int placeLevel = 0;                           // upgrade step, raised by the station's unlockable
    int startItemAmount = 0;                      // content: a pile's capacity at step 0
    dw::Ref<LevelManager> levelManager;
    int itemAmount = 0;         // stock; content for desks and receivers (piles start empty)
    int itemAmountDivider = 0;  // content: items per visible pile object; 0 shows none
    int maxItemAmount = 0;      // computed for piles, content for the other kinds
    dw::Ref<GlobalControl> globalControl;
    dw::Ref<SoundManager> soundManager;
    dw::Ref<UI_Manager> uI_Manager;
    bool used = false;                           // coin spot: collected since the last payment
    std::vector<dw::Ref<dw::Object>> itemPacks;  // content: the pile slots, bottom first
    int itemPackAmount = 0;                      // pile slots shown
    int moneyItemAmount = 0;                     // coin spot: coins launched by the last collection
    dw::TemplateRef projectileTemplate;          // content: the flying item this station's launches create
    dw::Ref<dw::Transform> myTransform;          // content: the station's point, where items fly to
    dw::Ref<PlaceToUse> placeUse;                // content: the linked station (see UseType)
    int itemPrice = 0;                           // coins per converted item
    int itemStartPrice = 0;                      // content: the price before profit upgrades
    dw::Ref<dw::Collider> myCollider;            // content: the trigger volume
    float spawnTime = 0;                         // seconds left until the next tick
    float periodBewteenSpawns = 0;               // content: seconds between ticks at step 0
    bool readyToSpawn = false;                   // content: the clock runs only while set
    dw::Ref<NPC_UI> uiHolder;                    // content: the pile-full label (may be absent)
    dw::Ref<dw::Transform> projectileOrigin;     // content: producer only, where a new document flies from
    bool spawnOnStart = false;                   // content: coin spot only, start with initSpawnAmount
    bool noMoney = false;                        // content: desk only, makes folders instead of coins
    dw::Ref<DataToSave> moneyDataToSave;         // content: coin spot only, its saved record
    dw::Ref<TutorialObject> tutorialObject;      // content: may be absent
    std::vector<dw::Ref<Worker>> workers;        // bodies inside the volume, in order of arrival
    dw::Ref<CameraControl> cameraControl;
    int initSpawnAmount = 0;             // content: coin spot only
    dw::Ref<dw::Animator> npcAnim;       // content: the worker figure's animator (may be absent)
    int busy = 0;                        // hash of the animation flag "busy"
    dw::Ref<dw::Label> folderCountText;  // content: desk only, documents missing for the next folder
    dw::Ref<dw::Object> itemGOText;      // content: desk only, shown with that number
    dw::Ref<dw::Object> itemGONoText;    // content: desk only, shown instead above 3 documents

    // --- stock and clock ---
    // round(2.5 × profits level + itemStartPrice + the coordinator's profitsAddValue), single precision, half to even.
    void SetItemPrice();
    // Hides the pile-full label; piles: maxItemAmount = startItemAmount + 3 × placeLevel.
    void SetItemMaxAmount();
    // Restarts the tick clock: spawnTime = periodBewteenSpawns − 2 × placeLevel.
    void SetSpawnTime();
    // Redraws the pile and the labels from itemAmount.
    void UpdateItemCount();
    // Drives the worker figure's "busy" flag from the stock.
    void BusyCheck();
    // Adds `add` to the stock at once (held within 0..maxItemAmount), redraws after `delay` seconds.
    dw::Routine ChangeItemNumber(int add, float delay);
    // Launches one item of this station's template from `from` to `to` after n ÷ 25 seconds.
    dw::Routine LaunchItem(int n, dw::Ref<dw::Transform> from, dw::Ref<dw::Transform> to);
    // Adds this station to the coordinator's list for its kind after `delay` seconds.
    dw::Routine AddBasesForBotSearch(float delay);
    // One tick's work, by kind.
    void SpawnItems();
    // Empties the stock.
    void ResetItems();

    // --- exchanges ---
    void PlayerUseObject(Controller& player);
    void HelperUseObject(NPCController& helper);
    // The one exchange with a body standing in the volume, by the station's kind.
    void Trade(const Carrier& c);
    // Waits `delay`, then serves every body standing in the volume (Use with each position).
    dw::Routine CanBeUsed(float delay);
    // Waits ⌊i ÷ 10⌋ whole seconds, then serves the body at position i of workers, if there still is one.
    dw::Routine Use(int i);
    void ConvertDocumentsToPayment();
    void ConvertDocumentsToFolders();
    void ConvertFoldersToPayment();
    // Switches placeUse's volume off for half a second, so the bodies inside it enter again.
    dw::Routine UpdateCollider();

    // Starts ChangeItemNumber on this station; the count still changes when the station cannot run routines now.
    void StartChangeItemNumber(int add, float delay);
    // The pile slot to launch from: slot `index` when it exists, else the last slot, else the station's point.
    dw::Ref<dw::Transform> LaunchSlot(int index) const;
    // The station's point (myTransform, else its own transform).
    dw::Transform& Point() const;
    bool IsPile() const { return useType == UseType::pickingDocuments || useType == UseType::pickingFolders; }

    static void describe(dw::Fields<PlaceToUse>& f);

protected:
    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(dw::Collider& other) override;
    void onTriggerExit(dw::Collider& other) override;

private:
    // Launches `count` items of `source`'s template from `from` to `to`, 0.04 s apart, as routines of this station.
    void LaunchBatch(PlaceToUse& source, int count, dw::Ref<dw::Transform> from, dw::Ref<dw::Transform> to);
    void ShowTutorialPoint();
    // The tutorial steps of a drop at a desk (docs) or a receiver.
    void PlaceTutorial(bool docs);
    // Stores the one-time key and flushes; false when it was stored before.
    bool FirstTime(const char* key);
    void AddWorker(Worker* w);
    void RemoveWorker(Worker* w);
    // Collected or spent coins enter the balance through the coin count routine.
    void ChangeBalance(int amount, float duration);
    void PayInto(PlaceToUse& coinSpot);
    // A coin spot's saved record holds the coins lying on it, after every change of its stock.
    void KeepSavedCoins();
};

// Registers the game's content checks for stations (once per process).
void registerStationContentRules();
// Registers the checks of the level's floor plan: routes between linked stations, coin spots beside pads, standing
// spots (route_rules.cpp; once per process).
void registerRouteContentRules();

}  // namespace game
