// The one live record of the player's progress, and the two kinds of progress file.
//
// A singleton that survives scene loads: a second copy destroys itself at creation. The coin balance belongs to
// the player; upgrade levels, helpers, object states and counters belong to the level being played and are stored
// per level. It does not decide when to save: the level coordinator, the level switch and the language change do.
#pragma once

#include <string>
#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/system/storage.hpp"
#include "progress/records.hpp"

namespace game {

class GlobalControl : public dw::Component {
    DW_COMPONENT(GlobalControl)
public:
    static inline dw::Ref<GlobalControl> instance;

    Player player;  // the player record last read; reused as the record written
    Level level;    // the level record last read; reused as the record written
    int coins = 0;
    int playerSpeedLevel = 0;
    int playerCapacityLevel = 0;
    int playerProfitsLevel = 0;
    int npcSpeedLevel = 0;
    int npcCapacityLevel = 0;
    int helpersAmount = 0;
    int playedGamesCount = 0;
    int watchedAds = 0;
    int watchedISads = 0;
    int security = 0;
    int thiefTimes = 0;
    int skipTickets = 0;
    int timesPickedBonus = 0;
    std::vector<SavedPlace> places;  // index-aligned with the level coordinator's allObjectsToSave
    int unlockedObjects = 0;
    int tutorialPointNumber = 0;
    int tutorialPointActive = 0;
    std::string appVersion;
    int savedLevel = 0;     // the level being played; 0 until first set
    int openedLevels = 0;   // highest level opened (bought)
    int unlockedLevel = 0;  // the level the level map offers for purchase; 0 for none

    // True from the first step of a level switch until the launch scene has loaded: no other save of the level may
    // run meanwhile (the record already names the new level), and no second switch starts. Not saved.
    bool levelSwitchInProgress = false;
    // A file of the pair existed but could not be read at load: nothing is saved for the rest of the run, so a
    // fresh state never replaces real progress (the next launch reads again). Not saved.
    bool saveBlocked = false;
    // The latest save failed or was refused; cleared by the next save that succeeds. The interface shows a notice
    // while it holds, and the headless host's exit status reports it. Not saved.
    bool savingFails = false;
    // The interface has told the player about the current stretch of failed saves. Not saved.
    bool saveFailureShown = false;

    // Each writes its file on its own (one atomic replacement).
    void SavePlayerData();
    void SaveLevelData();
    // The player file and the level file of savedLevel as one commit: after a crash both are old or both new.
    bool SaveProgress();
    // The first step of a level switch: the level being left and the player file as it stands once level n is
    // entered, in one commit, so a crash in the switch never keeps a paid price without the level it bought.
    bool SaveLevelSwitch(int n, const std::string& version);
    // openedLevels once level n is entered: it grows by one step at a time.
    static int OpenedLevelsAfterSwitch(int savedLevel, int openedLevels, int n);
    void LoadPlayerData();
    void LoadLevelData();
    void DeleteAllData();
    void ResetLevelData();

    // Full paths of the files.
    std::string PlayerFilePath() const;
    std::string LevelFilePath(int levelNumber) const;

    static void describe(dw::Fields<GlobalControl>& f);

protected:
    void onCreate() override;

private:
    Player PlayerRecord() const;
    Level LevelRecord() const;
    // Applies the changes as one commit unless saving is blocked; keeps savingFails current.
    bool Commit(const std::vector<dw::Storage::Change>& changes, const char* what);
    // Notes a file that could not be read at load.
    void ReadFailed(const std::string& path, const std::string& reason);
    // Moves an unreadable file aside under a unique ".bad" name; returns the new path (empty when it failed).
    std::string MoveAside(const std::string& path);
};

}  // namespace game
