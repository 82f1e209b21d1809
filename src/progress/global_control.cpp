/*
 * Keeps the game's progress in plain fields and moves it to and from JSON files in the data
 * directory: one for the player and one for each level number. Loading parses a file into a
 * record, clamps it and copies it into the fields; saving builds the records from the fields and
 * hands them to Commit. The player file has to be loaded before the level file, because savedLevel
 * chooses which level file is meant. A file that exists but can't be read sets saveBlocked, and
 * Commit then refuses to write, so that progress on disk is not replaced.
 */
#include "progress/global_control.hpp"

#include <algorithm>
#include <climits>

#include "platform/core/single_instance.hpp"
#include "platform/core/world.hpp"
#include "platform/system/log.hpp"
#include "progress/save_values.hpp"

namespace game {

namespace {
// "LevelData" + a level number in decimal (a sign allowed, for files a corrupt counter may have made) + ".json".
bool isLevelFileName(const std::string& name) {
    const std::string head = "LevelData", tail = ".json";
    // The size test comes first: it ensures at least one character between head and tail and keeps
    // the subtraction for the tail from wrapping on short names.
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    // "LevelData12.json" leaves "12" and "LevelData-3.json" leaves "3" once the sign is dropped;
    // both pass. "LevelData-.json" leaves nothing and fails.
    std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (!digits.empty() && digits[0] == '-') digits.erase(0, 1);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
}
// Brings values read from one file into the range play produces; one log line for the whole file.
class Clamps {
public:
    explicit Clamps(std::string file) : file_(std::move(file)) {}
    // The report is written when the object goes out of scope, so the clamp functions need no
    // closing call. A file with nothing changed logs nothing.
    ~Clamps() {
        if (changed_.empty()) return;
        std::string list;
        // Lists at most six changes to keep the line short: nine changes give six entries and "and
        // 3 more".
        for (size_t i = 0; i < changed_.size() && i < 6; ++i) list += (i ? "; " : "") + changed_[i];
        if (changed_.size() > 6) list += "; and " + std::to_string(changed_.size() - 6) + " more";
        dw::log::warn("save file {}: {} value(s) outside what the game produces were brought into range: {}", file_,
                      changed_.size(), list);
    }
    void operator()(int& value, int lo, int hi, const std::string& member) {
        int v = std::clamp(value, lo, hi);
        if (v == value) return;
        // Built before the value is overwritten, since it quotes the old one, as in
        // "places[2].locked 7 read as 1 (0 to 1)".
        changed_.push_back(member + " " + std::to_string(value) + " read as " + std::to_string(v) + " (" +
                           std::to_string(lo) + " to " + std::to_string(hi) + ")");
        value = v;
    }

private:
    std::string file_;
    std::vector<std::string> changed_;
};

void clampPlayer(Player& p, const std::string& file) {
    Clamps clampRead(file);
    // An upper bound of INT_MAX leaves large values alone, so here only negative ones change.
    clampRead(p.savedLevel, 0, INT_MAX, "savedLevel");
    clampRead(p.coins, 0, INT_MAX, "coins");
    clampRead(p.playedGamesCount, 0, INT_MAX, "playedGamesCount");
    // security and skipTickets are reserved: carried and written back as they are, never computed with.
    clampRead(p.tutorialPointNumber, 0, INT_MAX, "tutorialPointNumber");
    clampRead(p.tutorialPointActive, 0, 1, "tutorialPointActive");
    clampRead(p.openedLevels, 0, INT_MAX, "openedLevels");
    clampRead(p.unlockedLevel, 0, INT_MAX, "unlockedLevel");
}

// The bounds that depend on the level's content (a station's steps, a coin spot's capacity, the number of
// objects) are applied where the objects restore themselves.
void clampLevel(Level& l, const std::string& file) {
    Clamps clampRead(file);
    for (size_t i = 0; i < l.places.size(); ++i) {
        SavedPlace& s = l.places[i];
        // The index goes into the message so that a bad value can be found in the file.
        std::string at = "places[" + std::to_string(i) + "].";
        clampRead(s.apeared, 0, 1, at + "apeared");
        clampRead(s.currentPaid, 0, INT_MAX, at + "currentPaid");
        clampRead(s.activated, 0, 1, at + "activated");
        clampRead(s.placeLevel, 0, INT_MAX, at + "placeLevel");
        clampRead(s.locked, 0, 1, at + "locked");
        clampRead(s.moneyAmount, 0, INT_MAX, at + "moneyAmount");
    }
    clampRead(l.unlockedObjects, 0, INT_MAX, "unlockedObjects");
    clampRead(l.timesPickedBonus, 0, INT_MAX, "timesPickedBonus");
    clampRead(l.watchedAds, 0, INT_MAX, "watchedAds");
    // thiefTimes and watchedISAds are reserved: carried as they are.
    clampRead(l.playerSpeedLevel, 0, kMaxUpgradeLevel, "playerSpeedLevel");
    // The upgrade levels, unlike the counters above, also have a real upper limit, and
    // helpersAmount shares it.
    clampRead(l.playerCapacityLevel, 0, kMaxUpgradeLevel, "playerCapacityLevel");
    clampRead(l.playerProfitsLevel, 0, kMaxUpgradeLevel, "playerProfitsLevel");
    clampRead(l.npcSpeedLevel, 0, kMaxUpgradeLevel, "npcSpeedLevel");
    clampRead(l.npcCapacityLevel, 0, kMaxUpgradeLevel, "npcCapacityLevel");
    clampRead(l.helpersAmount, 0, kMaxUpgradeLevel, "helpersAmount");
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
    f.state("saveBlocked", &GlobalControl::saveBlocked);
    f.state("savingFails", &GlobalControl::savingFails);
    f.op("SavePlayerData", &GlobalControl::SavePlayerData);
    f.op("SaveLevelData", &GlobalControl::SaveLevelData);
    f.op("DeleteAllData", &GlobalControl::DeleteAllData);
}

void GlobalControl::onCreate() { dw::keepSingleInstance(*this, instance); }

std::string GlobalControl::PlayerFilePath() const { return world().storage().dataDir() + "/PlayerData.json"; }

std::string GlobalControl::LevelFilePath(int levelNumber) const {
    // The name must keep the form isLevelFileName accepts; otherwise DeleteAllData and the
    // set-aside in LoadPlayerData would pass over the level files.
    return world().storage().dataDir() + "/LevelData" + std::to_string(levelNumber) + ".json";
}

Player GlobalControl::PlayerRecord() const {
    // Starts from the record last loaded or saved, so a member that is not overwritten below keeps
    // its value through a save. A new field needs a line here and one in LoadPlayerData, or it
    // won't survive a restart.
    Player p = player;
    p.savedLevel = savedLevel;
    p.coins = coins;
    p.security = security;
    p.appVersion = appVersion;
    p.skipTickets = skipTickets;
    p.playedGamesCount = playedGamesCount;
    p.tutorialPointNumber = tutorialPointNumber;
    p.tutorialPointActive = tutorialPointActive;
    p.openedLevels = openedLevels;
    p.unlockedLevel = unlockedLevel;
    return p;
}

Level GlobalControl::LevelRecord() const {
    // Built like PlayerRecord, from the last level record; its counterpart is the copying at the
    // end of LoadLevelData.
    Level l = level;
    l.thiefTimes = thiefTimes;
    l.playerSpeedLevel = playerSpeedLevel;
    l.playerCapacityLevel = playerCapacityLevel;
    l.playerProfitsLevel = playerProfitsLevel;
    l.npcSpeedLevel = npcSpeedLevel;
    l.npcCapacityLevel = npcCapacityLevel;
    l.helpersAmount = helpersAmount;
    l.watchedAds = watchedAds;
    // The record spells this member with a capital A, the field with a small one.
    l.watchedISAds = watchedISads;
    l.places = places;
    l.timesPickedBonus = timesPickedBonus;
    l.unlockedObjects = unlockedObjects;
    return l;
}

bool GlobalControl::Commit(const std::vector<dw::Storage::Change>& changes, const char* what) {
    // Checked before storage is touched. The caller gets the same false as for a failed write, and
    // savingFails is set in both cases.
    if (saveBlocked) {
        dw::log::error("not saving {}: a save file could not be read at launch, and a save now would replace the "
                       "progress in it; restart the game once the file can be read",
                       what);
        savingFails = true;
        return false;
    }
    bool ok = world().storage().commit(changes);
    if (!ok) dw::log::error("{} could not be saved in {}", what, world().storage().dataDir());
    // Reflects the latest attempt only, so one successful save clears an earlier failure.
    savingFails = !ok;
    return ok;
}

void GlobalControl::SavePlayerData() {
    // The record is refreshed even if the commit then fails; the fields stay the source for the
    // next save.
    player = PlayerRecord();
    std::string path = PlayerFilePath();
    dw::log::info("saving player data to {}", path);
    Commit({{path, toJson(player)}}, "the player file");
}

void GlobalControl::SaveLevelData() {
    level = LevelRecord();
    // The file is chosen by savedLevel, so the fields must still belong to that level when this
    // runs.
    Commit({{LevelFilePath(savedLevel), toJson(level)}}, "the level file");
}

bool GlobalControl::SaveProgress() {
    player = PlayerRecord();
    level = LevelRecord();
    std::string path = PlayerFilePath();
    dw::log::info("saving player data to {}", path);
    // Both files go in one commit, so the coins left and the places they paid for are saved from
    // the same moment.
    return Commit({{path, toJson(player)}, {LevelFilePath(savedLevel), toJson(level)}}, "the progress");
}

int GlobalControl::OpenedLevelsAfterSwitch(int saved, int opened, int n) {
    // A level is newly opened only by moving forward to the one right after the last opened. From
    // 2 with 2 opened, going to 3 gives 3; going to 4 leaves 2, as does going back to 1. The
    // subtraction is done in 64 bits because a very negative `opened` would overflow an int.
    return saved < n && static_cast<int64_t>(n) - opened == 1 ? n : opened;
}

bool GlobalControl::SaveLevelSwitch(int n, const std::string& version) {
    level = LevelRecord();
    // The switch is written into a copy. savedLevel, openedLevels and appVersion keep their values
    // here, so after a failed commit the game in memory is still on the old level.
    Player next = PlayerRecord();
    next.openedLevels = OpenedLevelsAfterSwitch(savedLevel, openedLevels, n);
    next.savedLevel = n;
    next.appVersion = version;
    // The level path uses the old savedLevel, the level being left, while the player file already
    // names n. Changing savedLevel before this line would write the old level's state into the new
    // level's file.
    return Commit({{LevelFilePath(savedLevel), toJson(level)}, {PlayerFilePath(), toJson(next)}},
                  "the level being left");
}

std::string GlobalControl::MoveAside(const std::string& path) {
    std::string aside =
        dw::uniqueAsideName(world().storage(), path, ".bad", dw::stampFromTicks(world().clock().nowTicks()));
    // Returns the new path, or an empty string when the move failed, which the callers use to word
    // their log line.
    return world().storage().moveAside(path, aside) ? aside : std::string();
}

void GlobalControl::ReadFailed(const std::string& path, const std::string& reason) {
    // Not the same as absent: the file may hold real progress, so it is neither replaced nor moved.
    dw::log::error("save file {} cannot be read ({}); the game goes on without it and saves nothing until it is "
                   "restarted",
                   path, reason);
    // Loading goes on, but Commit refuses from here until DeleteAllData succeeds or the game
    // restarts.
    saveBlocked = true;
    // Set at once, so the trouble shows before the first save is tried.
    savingFails = true;
}

void GlobalControl::LoadPlayerData() {
    std::string path = PlayerFilePath();
    dw::Storage::ReadResult file = world().storage().load(path);
    if (file.failed() && !file.tooLarge) return ReadFailed(path, file.error);
    // The fields keep the values they had, which for a first launch are the start values from the
    // scene.
    if (!file.ok() && !file.tooLarge) return;  // absent
    // A file too large to read goes aside as an unreadable one does.
    const std::string* text = &file.text;
    // Parsed into a local, so `player` and the fields stay untouched if parsing fails.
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
        // Returns before anything is copied, so savedLevel and the other fields keep their start
        // values.
        return;
    }
    for (auto& s : skipped)
        dw::log::warn("player file {}: member {} is not a 32-bit integer or text; read as its default", path, s);
    // Clamped before the copy, so the record and the fields hold the same corrected values.
    clampPlayer(p, path);
    player = std::move(p);
    // Reads from `player`, as p has been moved from.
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
    // Depends on savedLevel, so LoadPlayerData has to come first.
    std::string path = LevelFilePath(savedLevel);
    dw::Storage::ReadResult file = world().storage().load(path);
    if (file.failed() && !file.tooLarge) return ReadFailed(path, file.error);
    // The level fields are left as they are, so values from a previously played level remain
    // unless ResetLevelData cleared them.
    if (!file.ok() && !file.tooLarge) return;  // absent
    // A file too large to read goes aside as an unreadable one does.
    const std::string* text = &file.text;
    Level l;
    std::vector<std::string> skipped;
    if (!fromJson(*text, l, &skipped)) {
        // Only this level is lost; unlike an unreadable player file, it leaves the other files and
        // the player's fields alone.
        std::string aside = MoveAside(path);
        dw::log::error("level file {} is unreadable; moved to {} and the level starts fresh", path,
                       aside.empty() ? "(could not be moved)" : aside);
        return;
    }
    for (auto& s : skipped)
        dw::log::warn("level file {}: member {} is not a 32-bit integer; read as its default", path, s);
    clampLevel(l, path);
    level = std::move(l);
    // `places` is a separate copy that play changes; `level` keeps the state as read until the
    // next save rebuilds it.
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
    // Every level file present goes, whatever openedLevels says (it may be corrupt: negative or huge), with the
    // player file in the same commit: a crash never leaves a player file beside some of its levels' files gone.
    // The player asked for this, so it runs even when saving is blocked.
    std::vector<dw::Storage::Change> removals;
    for (const std::string& name : world().storage().list())
        if (isLevelFileName(name)) removals.push_back({world().storage().dataDir() + "/" + name, {}, true});
    std::string playerPath = PlayerFilePath();
    if (world().storage().exists(playerPath)) removals.push_back({playerPath, {}, true});
    // Goes straight to storage, because Commit would refuse while saveBlocked is set. Success
    // lifts the block, since the file that couldn't be read is among those removed; failure leaves
    // the block as it was.
    if (world().storage().commit(removals)) {
        saveBlocked = false;
        savingFails = false;
    } else {
        dw::log::error("not all progress could be deleted in {}", world().storage().dataDir());
        savingFails = true;
    }
    // From here on everything runs even if the files could not be removed: preferences and fields
    // are reset either way.
    world().prefs().deleteAll();
    world().prefs().flush();
    // The new game's values are written out here rather than taken from the launch scene. Most are
    // zero; coins, tutorialPointActive and openedLevels are not.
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
    // Clears the same fields that LevelRecord copies, and leaves coins, savedLevel and the rest of
    // the player's state. Save the old level first: afterwards SaveLevelData would write these
    // zeros to the file savedLevel names. A new per-level field has to be added here too, or it
    // carries over into the next level.
    places.clear();
    watchedAds = timesPickedBonus = unlockedObjects = thiefTimes = watchedISads = 0;
    playerSpeedLevel = playerCapacityLevel = npcCapacityLevel = helpersAmount = playerProfitsLevel = npcSpeedLevel = 0;
}

}  // namespace game
