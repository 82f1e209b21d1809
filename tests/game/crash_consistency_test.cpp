// Plays the game in a child process that saves all the time and kills it with SIGKILL at random moments: whatever
// moment the kill hits, the next launch finds whole files that belong to one save, and nothing left behind.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/math/random.hpp"
#include "platform/system/storage.hpp"
#include "progress/records.hpp"
#include "support/recorder.hpp"

extern char** environ;

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Walks the chain of the first level, pausing (which saves) and resuming after every step and every game second.
std::string playScript() {
    std::string s = "run 4\nwalk-to pad_docsPile1\npause\nresume\nwalk-to pad_desk1\npause\nresume\n";
    for (int i = 0; i < 300; ++i)
        s += "walk-to docsPile1\npause\nresume\nwalk-to desk1\npause\nresume\nrun 1\npause\nresume\n"
             "run 1\npause\nresume\nwalk-to coinSpot1\npause\nresume\n";
    return s;
}

pid_t spawnGame(const std::string& dataDir, const std::string& script) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string binary = DESKWORK_BINARY;
    std::vector<std::string> args = {binary, "--headless", "--data-dir", dataDir, "--script", script};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// What one pair of files says: the balance plus everything paid into pads, and what only an unlock changes.
struct Pair {
    bool present = false;
    std::string files;      // the texts, for the message when a check fails
    long long worth = 0;    // coins + paid into pads
    long long unlocks = 0;  // objects paid off, steps bought, upgrades
};

}  // namespace

TEST(CrashConsistency, RandomKillsNeverTearOrMixASave) {
    constexpr int kKills = 200;
    // Seconds of real time. A sanitizer build runs the game several times slower and may stop here first.
    constexpr double kTimeLimit = 200;
    TempDir dir;
    std::string data = dir.file("data");
    std::string script = dir.file("play.script");
    writeFile(script, playScript());
    // How long this build takes to start and make its first save decides when the kills fall.
    double firstSave = 0;
    {
        TempDir probeDir;
        std::string probe = probeDir.file("probe.script");
        writeFile(probe, "run 4\nwalk-to pad_docsPile1\npause\nquit\n");
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = spawnGame(probeDir.file("data"), probe);
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        firstSave = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const int earliest = static_cast<int>(firstSave * 1000 / 3), latest = static_cast<int>(firstSave * 2500);
    dw::Random random(20);
    auto start = std::chrono::steady_clock::now();
    Pair last;
    int kills = 0, recordsLeft = 0, temporariesLeft = 0, fallsCaught = 0;
    while (kills < kKills &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kTimeLimit) {
        pid_t pid = spawnGame(data, script);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(random.range(earliest, latest + 1)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) ++kills;

        // As the kill left it: every file whole (each one is replaced atomically).
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(data)) names.push_back(e.path().filename().string());
        for (const std::string& name : names) {
            if (name == dw::Storage::kCommitRecord) ++recordsLeft;
            if (name.find(dw::Storage::kTempMarker) != std::string::npos) {
                ++temporariesLeft;
                continue;
            }
            if (name == "PlayerData.json" || name.rfind("LevelData", 0) == 0) {
                game::Level l;
                EXPECT_TRUE(game::fromJson(readFile(data + "/" + name), l)) << name << " is torn after kill " << kills;
            }
        }

        // The next launch: it finishes or forgets an interrupted commit and leaves nothing behind.
        dw::Storage reopened(data);
        for (const std::string& name : reopened.list()) {
            EXPECT_EQ(name.find(dw::Storage::kTempMarker), std::string::npos) << name;
            EXPECT_NE(name, dw::Storage::kCommitRecord);
        }
        Pair now;
        game::Player p;
        if (auto text = reopened.read(data + "/PlayerData.json"); text && game::fromJson(*text, p)) {
            game::Level l;
            auto level = reopened.read(data + "/LevelData" + std::to_string(p.savedLevel) + ".json");
            ASSERT_TRUE(level && game::fromJson(*level, l)) << "a player file without its level file";
            now.present = true;
            now.files = *text + "\n" + *level;
            now.worth = p.coins;
            now.unlocks = l.unlockedObjects + l.playerSpeedLevel + l.playerCapacityLevel + l.playerProfitsLevel +
                          l.npcSpeedLevel + l.npcCapacityLevel + l.helpersAmount;
            for (const game::SavedPlace& s : l.places) {
                now.worth += s.currentPaid;
                now.unlocks += s.activated + s.placeLevel;
            }
        }
        // Coins only leave the balance into a pad, and only an unlock takes them out of the pad.
        if (last.present && now.present && now.unlocks == last.unlocks) {
            EXPECT_GE(now.worth, last.worth) << "coins lost without an unlock after kill " << kills << "\nbefore:\n"
                                             << last.files << "\nafter:\n"
                                             << now.files;
            if (now.worth < last.worth) ++fallsCaught;
        }
        if (last.present) {
            EXPECT_TRUE(now.present) << "the save vanished after kill " << kills;
            EXPECT_GE(now.unlocks, last.unlocks) << "an unlock was undone after kill " << kills;
        }
        if (now.present) last = now;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("crash consistency: first save after %.2f s; %d kills survived in %.0f s; %d left a commit record, %d "
                "a temporary; final "
                "worth %lld with %lld unlocks\n",
                firstSave, kills, seconds, recordsLeft, temporariesLeft, last.worth, last.unlocks);
    if (seconds < kTimeLimit) EXPECT_GE(kills, kKills);
    else EXPECT_GE(kills, kKills / 4) << "far too slow: the time limit came after " << kills << " kills";
    EXPECT_TRUE(last.present);
    EXPECT_GT(last.unlocks, 0);  // the game really played and saved
    EXPECT_EQ(fallsCaught, 0);
}
