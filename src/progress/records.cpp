/*
 * Turns the player and level records into JSON text and back. Writing copies the fields into an
 * ordered object and dumps it; reading parses the text, checks that the root is an object and
 * pulls the members out through a tolerant integer reader. A record is filled as a local value and
 * handed over at the end. No state is kept between calls, and no file is touched here. Member
 * names are spelled once for writing and once for reading, so both spellings must stay equal or a
 * saved value comes back as its default.
 */
#include "progress/records.hpp"

#include <climits>
#include <nlohmann/json.hpp>

namespace game {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Insertion order becomes the order in the file: ordered_json keeps it, where plain json would
// sort the keys by name.
ordered_json placeJson(const SavedPlace& s) {
    ordered_json j;
    j["apeared"] = s.apeared;
    j["currentPaid"] = s.currentPaid;
    j["activated"] = s.activated;
    j["placeLevel"] = s.placeLevel;
    j["locked"] = s.locked;
    j["moneyAmount"] = s.moneyAmount;
    return j;
}

// An indent of -1 puts everything on one line, and non-ASCII text stays as UTF-8. The replace
// handler turns invalid UTF-8, possible in appVersion, into the replacement character; the default
// handler would throw instead.
std::string dump(const ordered_json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Reads an int member; anything but a 32-bit integer keeps the default.
void readInt(const json& j, const char* key, int& out, std::vector<std::string>* skipped,
             const std::string& prefix = {}) {
    // Set before the lookup, so that every early exit leaves 0 whatever the caller passed in.
    out = 0;
    auto it = j.find(key);
    // A missing member is normal and goes unreported, unlike one of the wrong type.
    if (it == j.end()) return;
    // The parser stores numbers without a minus sign as unsigned and negative ones as signed, so
    // each kind has its own 64-bit range check before the cast. -5 is taken here; 3000000000 goes
    // to the other branch, exceeds INT_MAX and is reported; 2.0 is a float and matches neither.
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        auto v = it->get<int64_t>();
        if (v >= INT_MIN && v <= INT_MAX) {
            out = static_cast<int>(v);
            return;
        }
    } else if (it->is_number_unsigned()) {
        auto v = it->get<uint64_t>();
        if (v <= static_cast<uint64_t>(INT_MAX)) {
            out = static_cast<int>(v);
            return;
        }
    }
    if (skipped) skipped->push_back(prefix + key);
}

SavedPlace readPlace(const json& j, size_t index, std::vector<std::string>* skipped) {
    SavedPlace s;
    // Tells equal member names of different entries apart: a bad "locked" in the third entry is
    // reported as "places[2].locked".
    std::string prefix = "places[" + std::to_string(index) + "].";
    if (!j.is_object()) {
        // Positions matter (entry i belongs to saveable object i): a bad entry stays as a default one.
        if (skipped) skipped->push_back("places[" + std::to_string(index) + "]");
        return s;
    }
    readInt(j, "apeared", s.apeared, skipped, prefix);
    readInt(j, "currentPaid", s.currentPaid, skipped, prefix);
    readInt(j, "activated", s.activated, skipped, prefix);
    readInt(j, "placeLevel", s.placeLevel, skipped, prefix);
    readInt(j, "locked", s.locked, skipped, prefix);
    readInt(j, "moneyAmount", s.moneyAmount, skipped, prefix);
    return s;
}

bool parseObject(std::string_view text, json& out) {
    // With exceptions turned off, a syntax error yields a discarded value. The text [1] parses but
    // is refused, as its root is an array.
    out = json::parse(text, nullptr, false);
    return !out.is_discarded() && out.is_object();
}

}  // namespace

std::string toJson(const Player& p) {
    ordered_json j;
    j["savedLevel"] = p.savedLevel;
    j["coins"] = p.coins;
    j["playedGamesCount"] = p.playedGamesCount;
    j["security"] = p.security;
    j["skipTickets"] = p.skipTickets;
    j["tutorialPointNumber"] = p.tutorialPointNumber;
    j["tutorialPointActive"] = p.tutorialPointActive;
    j["openedLevels"] = p.openedLevels;
    j["unlockedLevel"] = p.unlockedLevel;
    j["appVersion"] = p.appVersion;
    return dump(j);
}

std::string toJson(const Level& l) {
    ordered_json j;
    // Made an array explicitly so that a level without places is written as []. A default value
    // would be written as null, which the reader reports as a bad member.
    ordered_json places = ordered_json::array();
    for (const SavedPlace& s : l.places) places.push_back(placeJson(s));
    j["places"] = std::move(places);
    j["unlockedObjects"] = l.unlockedObjects;
    j["timesPickedBonus"] = l.timesPickedBonus;
    j["thiefTimes"] = l.thiefTimes;
    j["watchedAds"] = l.watchedAds;
    j["watchedISAds"] = l.watchedISAds;
    j["playerSpeedLevel"] = l.playerSpeedLevel;
    j["playerCapacityLevel"] = l.playerCapacityLevel;
    j["playerProfitsLevel"] = l.playerProfitsLevel;
    j["npcSpeedLevel"] = l.npcSpeedLevel;
    j["npcCapacityLevel"] = l.npcCapacityLevel;
    j["helpersAmount"] = l.helpersAmount;
    return dump(j);
}

bool fromJson(std::string_view text, Player& out, std::vector<std::string>* skipped) {
    json j;
    // Only the root decides success: {} passes and gives a default record with nothing reported.
    if (!parseObject(text, j)) return false;
    Player p;
    readInt(j, "savedLevel", p.savedLevel, skipped);
    readInt(j, "coins", p.coins, skipped);
    readInt(j, "playedGamesCount", p.playedGamesCount, skipped);
    readInt(j, "security", p.security, skipped);
    readInt(j, "skipTickets", p.skipTickets, skipped);
    readInt(j, "tutorialPointNumber", p.tutorialPointNumber, skipped);
    readInt(j, "tutorialPointActive", p.tutorialPointActive, skipped);
    readInt(j, "openedLevels", p.openedLevels, skipped);
    readInt(j, "unlockedLevel", p.unlockedLevel, skipped);
    if (auto it = j.find("appVersion"); it != j.end()) {
        if (it->is_string()) p.appVersion = it->get<std::string>();
        else if (skipped) skipped->push_back("appVersion");
    }
    out = std::move(p);
    return true;
}

bool fromJson(std::string_view text, Level& out, std::vector<std::string>* skipped) {
    json j;
    if (!parseObject(text, j)) return false;
    Level l;
    if (auto it = j.find("places"); it != j.end()) {
        if (it->is_array()) {
            for (size_t i = 0; i < it->size(); ++i) l.places.push_back(readPlace((*it)[i], i, skipped));
        } else if (skipped) {
            skipped->push_back("places");
        }
    }
    readInt(j, "unlockedObjects", l.unlockedObjects, skipped);
    readInt(j, "timesPickedBonus", l.timesPickedBonus, skipped);
    readInt(j, "thiefTimes", l.thiefTimes, skipped);
    readInt(j, "watchedAds", l.watchedAds, skipped);
    readInt(j, "watchedISAds", l.watchedISAds, skipped);
    readInt(j, "playerSpeedLevel", l.playerSpeedLevel, skipped);
    readInt(j, "playerCapacityLevel", l.playerCapacityLevel, skipped);
    readInt(j, "playerProfitsLevel", l.playerProfitsLevel, skipped);
    readInt(j, "npcSpeedLevel", l.npcSpeedLevel, skipped);
    readInt(j, "npcCapacityLevel", l.npcCapacityLevel, skipped);
    readInt(j, "helpersAmount", l.helpersAmount, skipped);
    // Replaces the whole record, so places from an earlier read never mix with the new ones.
    out = std::move(l);
    return true;
}

}  // namespace game
