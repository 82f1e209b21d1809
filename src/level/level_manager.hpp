// The coordinator of one level while it is played.
//
// Keeps the registries through which helpers, stations and unlockable objects find each other, restores the saved
// state of the level's objects on its first frame (before any saveable object starts: it has the lowest execution
// order of the game), copies that state back into the progress record before every save, and saves when the app is
// paused or quits. It also runs the level's timers: the camera hold at the start, the delayed rating prompt and
// tutorial pointer, and the bonus clock.
#pragma once

#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/ui/widgets.hpp"

namespace game {

class NPCController;
class PlaceToUse;
class ObjectsToCreate;
class DataToSave;
class UI_Manager;
class GlobalControl;
class Controller;
class CameraControl;
class StaffSpawner;
class TutorialObject;

class LevelManager : public dw::Component {
    DW_COMPONENT(LevelManager)
public:
    static inline dw::Ref<LevelManager> instance;
    static constexpr int kExecutionOrder = -1000;
    int executionOrder() const override { return kExecutionOrder; }

    // --- registries (entries are never removed; adders skip entries already present) ---
    std::vector<dw::Ref<NPCController>> helpers;
    std::vector<dw::Ref<PlaceToUse>> placingDocsSpots;
    std::vector<dw::Ref<PlaceToUse>> pickingDocsSpots;
    std::vector<dw::Ref<PlaceToUse>> pickingFolderSpots;
    std::vector<dw::Ref<PlaceToUse>> placingFolderSpots;
    std::vector<dw::Ref<ObjectsToCreate>> objectsToCreates;
    std::vector<dw::Ref<DataToSave>> allObjectsToSave;  // content, in a fixed order: saved files match by position
    int maxObjectToUnlock = 0;                          // content: objects that complete the level

    // --- links, taken on the first frame (staffSpawner is content) ---
    dw::Ref<UI_Manager> uiManager;
    dw::Ref<GlobalControl> globalControl;
    dw::Ref<Controller> player;
    dw::Ref<CameraControl> cameraControl;
    dw::Ref<StaffSpawner> staffSpawner;

    bool canMoveCamera = false;  // false for the first 2 s: nothing joins the camera framing list then
    int offlineReward = 0;
    std::vector<dw::Ref<TutorialObject>> tutorialObjects;  // content; entry 0 is the first pointer

    // --- bonus pickups and boosts ---
    std::vector<dw::Ref<dw::Object>> bonuses;  // content: the four pickup objects
    float periodToNextBonus = 0;               // content, seconds
    float periodOfSeeingBonus = 0;             // content, seconds
    float periodToDeactiveBonus = 0;           // content, seconds
    float nextBonusTime = 0;                   // time since the last appearance
    float hideBonusTime = 0;                   // time left before the visible pickup disappears
    float nextBonusOffTime = 0;                // the one countdown of all boosts
    bool seeBonus = false;
    bool bonusClockRunning = false;
    int moneyBonusReward = 0;
    int wheelBonusReward = 0;
    int capacityBonusReward = 0;
    int profitsBonusReward = 0;
    int profitsAddValue = 0;  // coins added to every station's item price while the profits boost runs

    // --- upgrade effects shown when a station reaches a new step ---
    dw::TemplateRef upgradeProjectile_1;
    dw::TemplateRef upgradeProjectile_2;
    dw::TemplateRef upgradeProjectile_3;

    void SaveUnlockedObjects();
    void UnlockedObjectsOnStart();
    void SaveLevel();
    void CalculateOfflineReward();
    void AllowCameraMove();
    void RateGameAgain();
    void HideAllTutPoints();
    void FirstTutorialArrow();
    // The bonus clock: hides every pickup and shows one drawn at random (chances 31, 25, 25, 25 in 106).
    void ShowBonus();
    // Hides every pickup and restarts the visibility time.
    void HideBonus();
    // Shows `time` (seconds, never below 0) as "MM:SS" on the label.
    void UpdateTimer(double time, dw::Label* label);
    // One frame of the bonus clock, the shared boost countdown and the visible pickup's time (seconds of game time).
    void UpdateBonusClock(float dt);

    // Registry adders (no duplicates). A station that registers wakes every sleeping helper to choose a job.
    void AddHelper(NPCController* h);
    void AddSpot(std::vector<dw::Ref<PlaceToUse>>& list, PlaceToUse* spot);
    void AddObjectToCreate(ObjectsToCreate* o);

    static void describe(dw::Fields<LevelManager>& f);

protected:
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;
};

// The content check that keeps old save files meaningful: a level's saveable objects keep their order.
void registerSaveLayoutRule();

}  // namespace game
