/*
 * Carries a level's state between its objects and the progress record, and runs the level's timed
 * steps. On start it takes its links, copies the saved places onto the objects, sets up the bonus
 * clock and schedules the delayed calls; from then on each update only advances that clock. Saving
 * goes the other way: SaveLevel has SaveUnlockedObjects rebuild the places from the objects and
 * then writes the record. Both directions pair entry i of the places with entry i of
 * allObjectsToSave, and the content check at the end guards that order.
 */
#include "level/level_manager.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "interface/tutorial_object.hpp"
#include "interface/ui_manager.hpp"
#include "platform/content/content.hpp"
#include "platform/core/world.hpp"
#include "platform/system/log.hpp"
#include "progress/data_to_save.hpp"
#include "progress/global_control.hpp"
#include "world/camera_control.hpp"
#include "world/controller.hpp"
#include "world/npc_controller.hpp"
#include "world/objects_to_create.hpp"
#include "world/place_to_use.hpp"
#include "world/staff_spawner.hpp"

namespace game {

void LevelManager::describe(dw::Fields<LevelManager>& f) {
    f.field("allObjectsToSave", &LevelManager::allObjectsToSave);
    f.field("maxObjectToUnlock", &LevelManager::maxObjectToUnlock);
    f.field("staffSpawner", &LevelManager::staffSpawner);
    f.field("tutorialObjects", &LevelManager::tutorialObjects);
    f.field("bonuses", &LevelManager::bonuses);
    f.field("periodToNextBonus", &LevelManager::periodToNextBonus);
    f.field("periodOfSeeingBonus", &LevelManager::periodOfSeeingBonus);
    f.field("periodToDeactiveBonus", &LevelManager::periodToDeactiveBonus);
    f.field("upgradeProjectile_1", &LevelManager::upgradeProjectile_1);
    f.field("upgradeProjectile_2", &LevelManager::upgradeProjectile_2);
    f.field("upgradeProjectile_3", &LevelManager::upgradeProjectile_3);
    f.state("helpers", &LevelManager::helpers);
    f.state("placingDocsSpots", &LevelManager::placingDocsSpots);
    f.state("pickingDocsSpots", &LevelManager::pickingDocsSpots);
    f.state("pickingFolderSpots", &LevelManager::pickingFolderSpots);
    f.state("placingFolderSpots", &LevelManager::placingFolderSpots);
    f.state("objectsToCreates", &LevelManager::objectsToCreates);
    f.state("canMoveCamera", &LevelManager::canMoveCamera);
    f.state("offlineReward", &LevelManager::offlineReward);
    f.state("nextBonusTime", &LevelManager::nextBonusTime);
    f.state("hideBonusTime", &LevelManager::hideBonusTime);
    f.state("nextBonusOffTime", &LevelManager::nextBonusOffTime);
    f.state("seeBonus", &LevelManager::seeBonus);
    f.state("profitsAddValue", &LevelManager::profitsAddValue);
    f.op("SaveLevel", &LevelManager::SaveLevel);
    f.op("AllowCameraMove", &LevelManager::AllowCameraMove);
    f.op("HideAllTutPoints", &LevelManager::HideAllTutPoints);
    f.op("FirstTutorialArrow", &LevelManager::FirstTutorialArrow);
}

// An instance that is already set is kept, so a second coordinator does not take over the link.
void LevelManager::onCreate() {
    if (!instance) instance = this;
}

// The links come first because UnlockedObjectsOnStart reads globalControl without looking it up
// itself: with a null link it would restore nothing.
void LevelManager::onStart() {
    // 1. The singletons and the camera rig.
    globalControl = GlobalControl::instance;
    uiManager = UI_Manager::instance;
    cameraControl = world().findObjectOfType<CameraControl>();
    // 2. Restore the saved objects before any of them starts.
    UnlockedObjectsOnStart();
    // 3. The character.
    player = world().findObjectOfType<Controller>();
    // 4. Normal game speed.
    world().time().setTimeScale(1);
    // 5. The bonus clock.
    nextBonusOffTime = periodToDeactiveBonus;
    hideBonusTime = periodOfSeeingBonus;
    // This timer counts up to periodToNextBonus, so starting at 30 brings the first pickup 30 s
    // sooner. With a period of 90, the first shows after 60 s and the later ones every 90 s; with
    // a period of 30 or less, the first shows on the first update.
    nextBonusTime = 30;
    bonusClockRunning = true;
    // 6. No camera visits for the first 2 s.
    canMoveCamera = false;
    invoke("AllowCameraMove", 2.0f, [this] { AllowCameraMove(); });
    // 7. The second level's rating prompt.
    invoke("RateGameAgain", 1.0f, [this] { RateGameAgain(); });
}

void LevelManager::onUpdate() {
    if (bonusClockRunning) UpdateBonusClock(world().time().deltaTime());
}

// Copies saved places onto the objects by position, as far as the shorter list goes. With 8 saved
// places and 10 objects, the first 8 are restored and the last 2 keep their content values. An
// empty record changes no object, but the two tutorial calls are scheduled either way.
void LevelManager::UnlockedObjectsOnStart() {
    if (globalControl && !globalControl->places.empty()) {
        const auto& places = globalControl->places;
        size_t n = std::min(places.size(), allObjectsToSave.size());
        for (size_t i = 0; i < n; ++i) {
            DataToSave* d = allObjectsToSave[i].get();
            if (!d) continue;
            const SavedPlace& s = places[i];
            // This only turns objects on: any other saved value leaves the object as active or
            // hidden as it was.
            if (s.apeared == 1) d->object().setActive(true);
            d->apeared = s.apeared;
            d->currentPaid = s.currentPaid;
            d->activated = s.activated;
            d->placeLevel = s.placeLevel;
            d->locked = s.locked;
            d->moneyAmount = s.moneyAmount;
        }
    }
    // Hiding at 0.2 s has to come before the first pointer at 0.6 s, or it would hide the pointer
    // that was just shown.
    invoke("HideAllTutPoints", 0.2f, [this] { HideAllTutPoints(); });
    invoke("FirstTutorialArrow", 0.6f, [this] { FirstTutorialArrow(); });
}

// Rebuilds the list from nothing, with one place for each entry of allObjectsToSave. Saved places
// beyond this level's objects are dropped.
void LevelManager::SaveUnlockedObjects() {
    if (!globalControl) globalControl = GlobalControl::instance;
    if (!globalControl) return;
    auto& places = globalControl->places;
    places.clear();
    for (auto& ref : allObjectsToSave) {
        DataToSave* d = ref.get();
        // An entry whose object is gone still takes its position, so later entries keep matching.
        places.push_back(
            d ? SavedPlace{d->apeared, d->currentPaid, d->activated, d->placeLevel, d->locked, d->moneyAmount}
              : SavedPlace{});
    }
}

void LevelManager::SaveLevel() {
    if (!globalControl) globalControl = GlobalControl::instance;
    if (!globalControl) return;
    if (globalControl->levelSwitchInProgress) {
        // The record already names the level being switched to: writing now would put this level's objects into
        // that level's file.
        dw::log::info("level save skipped: a level switch is under way");
        return;
    }
    globalControl->appVersion = world().device().appVersion();
    // This must come before SaveProgress, because the record still holds the places of the last
    // save or load until they are rebuilt.
    SaveUnlockedObjects();
    globalControl->SaveProgress();
}

void LevelManager::CalculateOfflineReward() {
    if (!globalControl) globalControl = GlobalControl::instance;
    if (!globalControl) return;
    // The reward is 40 plus 10 for each played game, capped at 200: 3 games give 70, and from 16
    // games on it stays at 200. The count is widened to 64 bits first, so a large one cannot
    // overflow before the cap applies.
    int64_t reward = static_cast<int64_t>(globalControl->playedGamesCount) * 10 + 40;
    offlineReward = static_cast<int>(std::min<int64_t>(reward, 200));
}

void LevelManager::AllowCameraMove() { canMoveCamera = true; }

// Runs once, 1 s after the start, and goes on only when savedLevel is 2. The stored key is flushed
// at once, so later starts find it and do not open the prompt again.
void LevelManager::RateGameAgain() {
    if (!globalControl || globalControl->savedLevel != 2) return;
    auto& prefs = world().prefs();
    if (prefs.hasKey("level_1_rate")) return;
    if (uiManager) uiManager->OpenRateUI();
    prefs.setInt("level_1_rate", 1);
    prefs.flush();
}

void LevelManager::HideAllTutPoints() {
    if (uiManager && uiManager->tutorialTextGO) uiManager->tutorialTextGO->setActive(false);
    for (auto& t : tutorialObjects)
        if (TutorialObject* p = t.get()) p->object().setActive(false);
}

// Shows the first pointer once per stored preferences: after the "tutStart" key is written, later
// starts return here.
void LevelManager::FirstTutorialArrow() {
    auto& prefs = world().prefs();
    if (prefs.hasKey("tutStart")) return;
    if (!tutorialObjects.empty())
        if (TutorialObject* first = tutorialObjects.front().get()) {
            // HideAllTutPoints switched this object off 0.4 s earlier, so it is made active again
            // before its arrow is enabled.
            first->object().setActive(true);
            first->EnableArrow();
        }
    prefs.setInt("tutStart", 1);
    prefs.flush();
}

// Adding a helper twice changes nothing, and the list keeps the order in which helpers first
// registered.
void LevelManager::AddHelper(NPCController* h) {
    if (h && std::find(helpers.begin(), helpers.end(), h) == helpers.end()) helpers.emplace_back(h);
}

// The caller picks which of the spot registries to extend. A null or already listed spot returns
// early, so registering again wakes no helper.
void LevelManager::AddSpot(std::vector<dw::Ref<PlaceToUse>>& list, PlaceToUse* spot) {
    if (!spot || std::find(list.begin(), list.end(), spot) != list.end()) return;
    // The spot is listed before any helper wakes, so a helper that looks through the registry for
    // work can already find it.
    list.emplace_back(spot);
    // A helper that found no job would otherwise sleep for the rest of the level: a new station may give it one.
    for (auto& ref : helpers) {
        NPCController* h = ref.get();
        // Helpers with any other behaviour keep their current job. The calls below must not add to
        // helpers, since growing the vector would invalidate this loop.
        if (!h || h->behaviour != NPCController::Behaviour::sleep) continue;
        if (h->botFolderAmount > 0) h->NewFolderJob();
        else h->DocsJob();
    }
}

void LevelManager::AddObjectToCreate(ObjectsToCreate* o) {
    if (o && std::find(objectsToCreates.begin(), objectsToCreates.end(), o) == objectsToCreates.end())
        objectsToCreates.emplace_back(o);
}

// Only going into the pause saves; the call that ends it does nothing.
void LevelManager::onApplicationPause(bool paused) {
    if (paused) SaveLevel();
}

void LevelManager::onApplicationQuit() { SaveLevel(); }

namespace {

// Saved files match a level's saveable objects by position, so a new version of a level may only add objects at
// the end of allObjectsToSave. The order every released version had is kept in saves/<scene>.txt, one object id
// a line: removing or reordering one is an error; objects appended are added to the file. A content folder
// without the list is not checked.
void checkSaveLayout(dw::World& world, const std::string& scene, std::vector<dw::ContentError>& errors) {
    LevelManager* lm = world.findObjectOfType<LevelManager>(true);
    if (!lm) return;
    std::vector<std::string> now;
    // An empty reference still takes a slot, so the ids after it keep their index.
    for (auto& ref : lm->allObjectsToSave) now.push_back(ref ? std::string(ref->object().id()) : std::string());
    std::string rel = "saves/" + scene + ".txt";
    std::string path = world.service<dw::Content>().path(rel);
    std::vector<std::string> kept;
    std::ifstream in(path);
    if (!in) return;  // a content folder of its own (tests, tools) without a committed list: nothing to keep
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) kept.push_back(line);
    in.close();
    std::string file = "scenes/" + scene + ".json";
    // Compares position by position and stops at the first difference, because one removal shifts
    // everything after it. If the list holds A, B, C and the level now has A, C, the error names
    // entry 1, which was B and is now C; with A, B it reports entry 2 as missing.
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i < now.size() && now[i] == kept[i]) continue;
        errors.push_back({file, std::string(lm->object().id()), "allObjectsToSave",
                          "entry " + std::to_string(i) + " was '" + kept[i] + "' in " + rel + " and is now " +
                              (i < now.size() ? "'" + now[i] + "'" : "missing") +
                              ": saved files match by position, so objects may only be added at the end"});
        return;
    }
    // Every kept entry has matched by now, so the level has at least as many objects as the list,
    // and equal sizes mean nothing was appended.
    if (now.size() == kept.size()) return;
    // Append mode leaves the kept lines alone: with A, B in the list and A, B, C in the level,
    // only C is written. The list must end in a line break, since new ids follow its last
    // character directly.
    std::ofstream out(path, std::ios::app);
    for (size_t i = kept.size(); i < now.size(); ++i) out << now[i] << '\n';
    // If the list cannot be opened for writing, the check still passes and only this warning is
    // logged.
    if (!out) dw::log::warn("{}: cannot add the saveable objects appended to {}; add them by hand", rel, file);
    else dw::log::info("{}: added {} saveable object(s) appended to {}", rel, now.size() - kept.size(), file);
}

}  // namespace

// The flag makes repeated calls harmless: a second entry in the rules would report each layout
// error twice.
void registerSaveLayoutRule() {
    static bool done = false;
    if (done) return;
    done = true;
    dw::contentRules().push_back(checkSaveLayout);
}

}  // namespace game
