// The one live record of the player's progress, and the two kinds of progress file.
//
// A singleton that survives scene loads: a second copy destroys itself at creation. The coin balance belongs to
// the player; upgrade levels, helpers, object states and counters belong to the level being played and are stored
// per level. It does not decide when to save: the level coordinator, the level switch and the language change do.
#pragma once

#include <string>
#include <vector>

#include "platform/content/reflect.hpp"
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

    void SavePlayerData();
    void SaveLevelData();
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
    // Moves an unreadable file aside under a unique ".bad" name; returns the new path (empty when it failed).
    std::string MoveAside(const std::string& path);
};

}  // namespace game
