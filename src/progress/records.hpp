// The records of the two progress files and their JSON form.
//
// Files are compact JSON objects with the members in exactly the order below. Reading matches members by name:
// a missing member, or one of the wrong type (a number that is not a 32-bit integer included), keeps its default
// and the rest of the file is read; unknown members are ignored. A text that is not a JSON object is unreadable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace game {

// One saved object of a level.
struct SavedPlace {
    int apeared = 0;
    int currentPaid = 0;
    int activated = 0;
    int placeLevel = 0;
    int locked = 0;
    int moneyAmount = 0;
    bool operator==(const SavedPlace&) const = default;
};

// The player file.
struct Player {
    int savedLevel = 0;
    int coins = 0;
    int playedGamesCount = 0;
    int security = 0;
    int skipTickets = 0;
    int tutorialPointNumber = 0;
    int tutorialPointActive = 0;
    int openedLevels = 0;
    int unlockedLevel = 0;
    std::string appVersion;
    bool operator==(const Player&) const = default;
};

// A level file.
struct Level {
    std::vector<SavedPlace> places;
    int unlockedObjects = 0;
    int timesPickedBonus = 0;
    int thiefTimes = 0;
    int watchedAds = 0;
    int watchedISAds = 0;
    int playerSpeedLevel = 0;
    int playerCapacityLevel = 0;
    int playerProfitsLevel = 0;
    int npcSpeedLevel = 0;
    int npcCapacityLevel = 0;
    int helpersAmount = 0;
    bool operator==(const Level&) const = default;
};

std::string toJson(const Player& p);
std::string toJson(const Level& l);
// False when the text is unreadable (not a JSON object); `out` is then untouched. Members that could not be read
// are named in `skipped`.
bool fromJson(std::string_view text, Player& out, std::vector<std::string>* skipped = nullptr);
bool fromJson(std::string_view text, Level& out, std::vector<std::string>* skipped = nullptr);

}  // namespace game
