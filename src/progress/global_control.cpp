#include "progress/global_control.hpp"

#include <algorithm>

#include "platform/core/single_instance.hpp"
#include "platform/core/world.hpp"
#include "platform/system/log.hpp"

namespace game {

namespace {
// "LevelData" + a level number in decimal (a sign allowed, for files a corrupt counter may have made) + ".json".
bool isLevelFileName(const std::string& name) {
    const std::string head = "LevelData", tail = ".json";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (!digits.empty() && digits[0] == '-') digits.erase(0, 1);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
}
}  // namespace

void GlobalControl::describe(dw::Fields<GlobalControl>& f) {
    // The launch scene's start values for a game with no files yet.
    f.field("coins", &GlobalControl::coins);
    f.field("playerSpeedLevel", &GlobalControl::playerSpeedLevel);
    f.field("playerCapacityLevel", &GlobalControl::playerCapacityLevel);
    f.field("playerProfitsLevel", &GlobalControl::playerProfitsLevel);
    f.field("npcSpeedLevel", &GlobalControl::npcSpeedLevel);
    f.field("npcCapacityLevel", &GlobalControl::npcCapacityLevel);
    f.field("helpersAmount", &GlobalControl::helpersAmount);
    f.field("playedGamesCount", &GlobalControl::playedGamesCount);
    f.field("watchedAds", &GlobalControl::watchedAds);
    f.field("watchedISads", &GlobalControl::watchedISads);
    f.field("security", &GlobalControl::security);
    f.field("thiefTimes", &GlobalControl::thiefTimes);
    f.field("skipTickets", &GlobalControl::skipTickets);
    f.field("timesPickedBonus", &GlobalControl::timesPickedBonus);
    f.field("unlockedObjects", &GlobalControl::unlockedObjects);
    f.field("tutorialPointNumber", &GlobalControl::tutorialPointNumber);
    f.field("tutorialPointActive", &GlobalControl::tutorialPointActive);
    f.field("appVersion", &GlobalControl::appVersion);
    f.field("savedLevel", &GlobalControl::savedLevel);
    f.field("openedLevels", &GlobalControl::openedLevels);
    f.field("unlockedLevel", &GlobalControl::unlockedLevel);
    f.state("levelSwitchInProgress", &GlobalControl::levelSwitchInProgress);
    f.op("SavePlayerData", &GlobalControl::SavePlayerData);
    f.op("SaveLevelData", &GlobalControl::SaveLevelData);
    f.op("DeleteAllData", &GlobalControl::DeleteAllData);
}

void GlobalControl::onCreate() { dw::keepSingleInstance(*this, instance); }

std::string GlobalControl::PlayerFilePath() const { return world().storage().dataDir() + "/PlayerData.json"; }

std::string GlobalControl::LevelFilePath(int levelNumber) const {
    return world().storage().dataDir() + "/LevelData" + std::to_string(levelNumber) + ".json";
}

void GlobalControl::SavePlayerData() {
    player.savedLevel = savedLevel;
    player.coins = coins;
    player.security = security;
    player.appVersion = appVersion;
    player.skipTickets = skipTickets;
    player.playedGamesCount = playedGamesCount;
    player.tutorialPointNumber = tutorialPointNumber;
    player.tutorialPointActive = tutorialPointActive;
    player.openedLevels = openedLevels;
    player.unlockedLevel = unlockedLevel;
    std::string path = PlayerFilePath();
    dw::log::info("saving player data to {}", path);
    world().storage().write(path, toJson(player));
}

void GlobalControl::SaveLevelData() {
    level.thiefTimes = thiefTimes;
    level.playerSpeedLevel = playerSpeedLevel;
    level.playerCapacityLevel = playerCapacityLevel;
    level.playerProfitsLevel = playerProfitsLevel;
    level.npcSpeedLevel = npcSpeedLevel;
    level.npcCapacityLevel = npcCapacityLevel;
    level.helpersAmount = helpersAmount;
    level.watchedAds = watchedAds;
    level.watchedISAds = watchedISads;
    level.places = places;
    level.timesPickedBonus = timesPickedBonus;
    level.unlockedObjects = unlockedObjects;
    world().storage().write(LevelFilePath(savedLevel), toJson(level));
}

std::string GlobalControl::MoveAside(const std::string& path) {
    std::string aside =
        dw::uniqueAsideName(world().storage(), path, ".bad", dw::stampFromTicks(world().clock().nowTicks()));
    return world().storage().moveAside(path, aside) ? aside : std::string();
}

void GlobalControl::LoadPlayerData() {
    std::string path = PlayerFilePath();
    auto text = world().storage().read(path);
    if (!text) return;
    Player p;
    std::vector<std::string> skipped;
    if (!fromJson(*text, p, &skipped)) {
        // Without the player file the level files cannot be told apart from a fresh game's, which would overwrite
        // them: they go aside together, and the game starts as a fresh install.
        std::string aside = MoveAside(path);
        dw::log::error("player file {} is unreadable; moved to {} and starting as a new game", path,
                       aside.empty() ? "(could not be moved)" : aside);
        for (const std::string& name : world().storage().list()) {
            if (!isLevelFileName(name)) continue;
            std::string levelPath = world().storage().dataDir() + "/" + name;
            std::string levelAside = MoveAside(levelPath);
            dw::log::error("level file {} moved to {} with the unreadable player file", levelPath,
                           levelAside.empty() ? "(could not be moved)" : levelAside);
        }
        return;
    }
    for (auto& s : skipped)
        dw::log::warn("player file {}: member {} is not a 32-bit integer or text; read as its default", path, s);
    player = std::move(p);
    savedLevel = player.savedLevel;
    coins = player.coins;
    playedGamesCount = player.playedGamesCount;
    security = player.security;
    skipTickets = player.skipTickets;
    tutorialPointNumber = player.tutorialPointNumber;
    tutorialPointActive = player.tutorialPointActive;
    openedLevels = player.openedLevels;
    unlockedLevel = player.unlockedLevel;
    appVersion = player.appVersion;
}

void GlobalControl::LoadLevelData() {
    std::string path = LevelFilePath(savedLevel);
    auto text = world().storage().read(path);
    if (!text) return;
    Level l;
    std::vector<std::string> skipped;
    if (!fromJson(*text, l, &skipped)) {
        std::string aside = MoveAside(path);
        dw::log::error("level file {} is unreadable; moved to {} and the level starts fresh", path,
                       aside.empty() ? "(could not be moved)" : aside);
        return;
    }
    for (auto& s : skipped)
        dw::log::warn("level file {}: member {} is not a 32-bit integer; read as its default", path, s);
    level = std::move(l);
    places = level.places;
    unlockedObjects = level.unlockedObjects;
    timesPickedBonus = level.timesPickedBonus;
    thiefTimes = level.thiefTimes;
    watchedAds = level.watchedAds;
    watchedISads = level.watchedISAds;
    playerSpeedLevel = level.playerSpeedLevel;
    playerCapacityLevel = level.playerCapacityLevel;
    playerProfitsLevel = level.playerProfitsLevel;
    npcSpeedLevel = level.npcSpeedLevel;
    npcCapacityLevel = level.npcCapacityLevel;
    helpersAmount = level.helpersAmount;
}

void GlobalControl::DeleteAllData() {
    // Every level file present goes, whatever openedLevels says (it may be corrupt: negative or huge).
    for (const std::string& name : world().storage().list())
        if (isLevelFileName(name)) world().storage().remove(world().storage().dataDir() + "/" + name);
    std::string playerPath = PlayerFilePath();
    if (world().storage().exists(playerPath)) world().storage().remove(playerPath);
    world().prefs().deleteAll();
    world().prefs().flush();
    coins = 10;
    playerSpeedLevel = playerCapacityLevel = playerProfitsLevel = npcSpeedLevel = npcCapacityLevel = 0;
    helpersAmount = playedGamesCount = watchedAds = 0;
    places.clear();
    timesPickedBonus = unlockedObjects = tutorialPointNumber = watchedISads = security = thiefTimes = skipTickets = 0;
    unlockedLevel = savedLevel = 0;
    tutorialPointActive = 1;
    appVersion.clear();
    openedLevels = 1;
}

void GlobalControl::ResetLevelData() {
    places.clear();
    watchedAds = timesPickedBonus = unlockedObjects = thiefTimes = watchedISads = 0;
    playerSpeedLevel = playerCapacityLevel = npcCapacityLevel = helpersAmount = playerProfitsLevel = npcSpeedLevel = 0;
}

}  // namespace game
