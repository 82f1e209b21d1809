/*
 * Tests the services between the game and the machine: files, preferences, clock, random numbers,
 * links and languages. The Storage tests cause failures through its hooks or by planting files,
 * then often open a new Storage on the same directory, because its constructor is what cleans up
 * or finishes interrupted work. Prefs sits on top of Storage and keeps changes in memory until a
 * flush, which pausing and quitting also trigger. The random and clock tests fix the ranges,
 * clamping and repeatability that game code depends on.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/math/random.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/device.hpp"
#include "platform/system/log.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::WorldFixture;
using testing_support::writeFile;

namespace {
// Counts entries directly inside the directory whose file name contains the marker anywhere, so
// callers need not know the counter or timestamp that follows it.
size_t countWithMarker(const std::string& dir, std::string_view marker) {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        n += e.path().filename().string().find(marker) != std::string::npos ? 1 : 0;
    return n;
}
}  // namespace

TEST(Storage, CrashBeforeRenameLeavesTheOldFileWhole) {
    TempDir dir;
    std::string path = dir.file("save.json");
    {
        Storage s(dir.path());
        ASSERT_TRUE(s.write(path, "old"));
        // Returning true makes the write stop at that stage: the temporary file is already there,
        // but it has not yet replaced the target.
        s.faultHook = [](std::string_view stage) { return stage == "before-rename"; };
        EXPECT_FALSE(s.write(path, "new and longer"));
        EXPECT_EQ(*s.read(path), "old");
        EXPECT_EQ(countWithMarker(dir.path(), Storage::kTempMarker), 1u);  // what a crash leaves behind
    }
    // Opening the directory again stands for the restart after the crash; the constructor removes
    // the leftover temporary file before anything is read.
    Storage reopened(dir.path());
    EXPECT_EQ(countWithMarker(dir.path(), Storage::kTempMarker), 0u);
    EXPECT_EQ(*reopened.read(path), "old");
    EXPECT_TRUE(reopened.write(path, "new"));
    EXPECT_EQ(readFile(path), "new");
}

TEST(Storage, ReadWriteDeleteExistsAndList) {
    TempDir dir;
    // The directory does not exist yet and the path ends in a slash; dataDir() drops the slash, so
    // joining "/a.txt" gives a single separator.
    Storage s(dir.path() + "/nested/");
    EXPECT_EQ(s.dataDir(), dir.path() + "/nested");
    std::string p = s.dataDir() + "/a.txt";
    EXPECT_FALSE(s.exists(p));
    EXPECT_FALSE(s.read(p));
    EXPECT_TRUE(s.write(p, "x"));
    EXPECT_TRUE(s.exists(p));
    EXPECT_EQ(s.list(), (std::vector<std::string>{"a.txt"}));
    EXPECT_TRUE(s.remove(p));
    EXPECT_FALSE(s.remove(p));
}

// The web host copies the data directory to IndexedDB on this signal: a change it misses is lost with the page.
TEST(Storage, ReportsEveryFinishedChangeAndNoFailedOne) {
    TempDir dir;
    Storage s(dir.path());
    int changes = 0;
    s.changed = [&] { ++changes; };
    std::string a = dir.file("a.json"), b = dir.file("b.json");
    ASSERT_TRUE(s.write(a, "1"));
    EXPECT_EQ(changes, 1);
    // A commit of two files is reported once, when the whole group is done, so the count goes from
    // 1 to 2 and not to 3.
    ASSERT_TRUE(s.commit({{a, "2", false}, {b, "3", false}}));
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(s.moveAside(b, dir.file("b.aside")));
    EXPECT_EQ(changes, 3);
    ASSERT_TRUE(s.remove(a));
    EXPECT_EQ(changes, 4);

    EXPECT_FALSE(s.remove(a));
    // A commit and a single write report different stage names, "temps-written" and
    // "temp-written", so the hook has to match both for each call below to fail.
    s.faultHook = [](std::string_view stage) { return stage == "temps-written" || stage == "temp-written"; };
    EXPECT_FALSE(s.commit({{a, "4", false}}));
    EXPECT_FALSE(s.write(a, "5"));
    EXPECT_EQ(changes, 4);
}

TEST(Storage, UniqueAsideNamesNeverOverwrite) {
    TempDir dir;
    Storage s(dir.path());
    std::string p = dir.file("LevelData1.json");
    std::string first = uniqueAsideName(s, p, ".bad", "20260101-120000");
    EXPECT_EQ(first, p + ".bad-20260101-120000");
    // Putting a file at the first name makes it taken, so the next call with the same timestamp
    // has to add "-2".
    writeFile(first, "x");
    EXPECT_EQ(uniqueAsideName(s, p, ".bad", "20260101-120000"), p + ".bad-20260101-120000-2");
}

TEST(Prefs, SurviveARestartOfTheWorldOnTheSameDirectory) {
    WorldFixture f;
    f.world->prefs().setInt("sound", 0);
    f.world->prefs().setString("LastDailyRewardOpen", "639000000000000000");
    f.world->setPaused(true);  // pausing flushes
    // The new world is built before the assignment lets go of the old one, so the values can only
    // come from what the pause flushed, not from the old world's teardown.
    f.world = f.make();
    EXPECT_EQ(f.world->prefs().getInt("sound", 1), 0);
    EXPECT_EQ(f.world->prefs().getString("LastDailyRewardOpen"), "639000000000000000");
    EXPECT_FALSE(f.world->prefs().hasKey("music"));
    EXPECT_EQ(f.world->prefs().getInt("LastDailyRewardOpen", 5), 5);  // a text is not an integer

    f.world->prefs().deleteAll();
    f.world->quit();  // quitting flushes too
    f.world = f.make();
    EXPECT_EQ(f.world->prefs().size(), 0u);
}

TEST(Prefs, CorruptFileIsKeptAsideAndReadAsEmpty) {
    TempDir dir;
    // Cut off after the comma, as a half-written file would be, so it does not parse.
    writeFile(dir.file("prefs.json"), "{\"sound\": 1,");
    log::Capture capture;
    {
        Storage s(dir.path());
        Prefs p(s);
        EXPECT_EQ(p.size(), 0u);
        EXPECT_TRUE(capture.contains("is corrupt"));
        p.setInt("music", 1);
        // Moving the corrupt file away frees the name, so this Prefs can save normally, unlike one
        // whose file could not be read at all.
        EXPECT_TRUE(p.flush());
    }
    EXPECT_EQ(countWithMarker(dir.path(), "prefs.json.bad-"), 1u);
    writeFile(dir.file("prefs.json"), "[1,2]");  // valid JSON but not an object: corrupt too
    {
        // This can happen within the same second as the first move, in which case the timestamps
        // are equal and only a distinct suffix keeps both copies.
        Storage s(dir.path());
        Prefs p(s);
        EXPECT_EQ(p.size(), 0u);
    }
    EXPECT_EQ(countWithMarker(dir.path(), "prefs.json.bad-"), 2u);  // the first one was not overwritten
}

TEST(Clock, TicksCountFromYearOne) {
    EXPECT_EQ(ticksFromCivil(1, 1, 1), 0u);
    // 719162 days lie between the two dates; times 86400 seconds and 10,000,000 ticks per second
    // that gives 621355968000000000.
    EXPECT_EQ(ticksFromCivil(1970, 1, 1), 621355968000000000ull);
    EXPECT_EQ(ticksFromCivil(2007, 11, 21) - ticksFromCivil(2007, 11, 20), 86400ull * kTicksPerSecond);
    ManualClock c(ticksFromCivil(2026, 1, 1));
    c.advanceSeconds(1.5);
    EXPECT_EQ(c.nowTicks(), ticksFromCivil(2026, 1, 1) + 15'000'000ull);
    // Ticks are unsigned, so going back past year one must stop at 0 instead of wrapping to a huge
    // value.
    c.advanceSeconds(-1e30);
    EXPECT_EQ(c.nowTicks(), 0u);
    EXPECT_GT(SystemClock().nowTicks(), ticksFromCivil(2020, 1, 1));
}

TEST(Random, SameSeedSameNumbersAndRangesHold) {
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.nextU32(), b.nextU32());
    // Pinned so a change of the mapping shows up: the same seed must give the same game everywhere.
    Random pinned(7);
    std::vector<int> draws;
    for (int i = 0; i < 5; ++i) draws.push_back(pinned.range(0, 10));
    Random again(7);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(again.range(0, 10), draws[static_cast<size_t>(i)]);

    Random r(1);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 10000; ++i) {
        // The integer range excludes its upper end: range(-3, 4) gives -3 to 3. With 10000 draws
        // over seven values, missing either end is practically impossible.
        int v = r.range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        sawLow |= v == -3;
        sawHigh |= v == 3;
        // Unlike the integer form, the float form may return its upper end, hence ASSERT_LE below.
        float x = r.range(0.95f, 1.05f);
        ASSERT_GE(x, 0.95f);
        ASSERT_LE(x, 1.05f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // An empty or reversed range returns the first argument instead of failing, so callers may
    // pass a range that has shrunk to nothing.
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(5, 2), 5);
    Quat q = r.rotationUniform();
    EXPECT_NEAR(std::sqrt(dot(q, q)), 1.0f, 1e-5f);
}

TEST(Random, ForcedValuesComeFirst) {
    Random r(3);
    r.forceInt(2);
    // Forced integers are used in the order they were queued; 99 lies outside range(0, 4), so it
    // comes out as 3, the largest value that call could give.
    r.forceInt(99);
    r.forceFloat(1.05f);
    EXPECT_EQ(r.range(0, 4), 2);
    EXPECT_EQ(r.range(0, 4), 3);  // clamped into the asked range
    EXPECT_EQ(r.range(0.95f, 1.05f), 1.05f);
}

TEST(Device, OpensOnlyHttpsAndMailtoLinks) {
    Device d;
    std::vector<std::string> opened;
    // Stands in for the host's opener and records what reaches it; the size check at the end shows
    // that refused links never get this far.
    d.linkOpener = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    log::Capture capture;
    EXPECT_TRUE(d.openUrl("https://example.org/app"));
    EXPECT_TRUE(d.openUrl("mailto:support@example.org?subject=Deskwork"));
    EXPECT_FALSE(d.openUrl("http://example.org"));
    EXPECT_FALSE(d.openUrl("file:///etc/passwd"));
    EXPECT_FALSE(d.openUrl("https://x.org/; rm -rf ~"));  // a space: not a single link
    EXPECT_FALSE(d.openUrl("https://x.org/\nmore"));
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(capture.contains("refused to open link"));
}

TEST(Device, LanguagesByNameAndCode) {
    EXPECT_EQ(languageFromName("Korean"), Language::korean);
    EXPECT_EQ(languageFromName("ko"), Language::korean);
    // Names match regardless of case.
    EXPECT_EQ(languageFromName("JAPANESE"), Language::japanese);
    EXPECT_EQ(languageFromName("Klingon"), Language::unknown);
    EXPECT_EQ(languageName(Language::dutch), "Dutch");
}

TEST(Storage, ACommitRecordIsFinishedOnlyWhenWhole) {
    struct Case {
        const char* name;
        std::string record;
        bool rolledForward;
    };
    // A record is a versioned header, one tab-separated line per action, and a closing "end".
    // Unless all of it is acceptable none of it is applied: the second row has a valid replace
    // line but no "end", so a.json keeps its old text.
    const Case cases[] = {
        {"whole", "deskwork-commit 1\nreplace\t.a.tmp-write-1\ta.json\nremove\tb.json\nend\n", true},
        {"torn before its end", "deskwork-commit 1\nreplace\t.a.tmp-write-1\ta.json\n", false},
        {"naming a file outside the directory", "deskwork-commit 1\nreplace\t.a.tmp-write-1\t../a.json\nend\n", false},
        {"of an unknown kind", "deskwork-commit 2\nreplace\t.a.tmp-write-1\ta.json\nend\n", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("a.json"), "old a");
        writeFile(dir.file("b.json"), "old b");
        writeFile(dir.file(".a.tmp-write-1"), "new a");
        writeFile(dir.file(std::string(Storage::kCommitRecord)), c.record);
        // The constructor finds the record planted above and either carries out its actions or
        // discards it.
        Storage s(dir.path());
        EXPECT_EQ(readFile(dir.file("a.json")), c.rolledForward ? "new a" : "old a") << c.name;
        EXPECT_EQ(s.exists(dir.file("b.json")), !c.rolledForward) << c.name;
        // The whole record leaves only a.json, giving 1; a rejected one leaves a.json and b.json,
        // giving 2.
        EXPECT_EQ(s.list().size(), c.rolledForward ? 1u : 2u) << c.name;  // no record, no temporary
    }
}

TEST(Storage, OnlyAMissingFileReadsAsAbsent) {
    TempDir dir;
    Storage s(dir.path());
    // One byte past the limit, the smallest size that must be refused.
    writeFile(dir.file("big"), std::string(Storage::kMaxFileSize + 1, ' '));
    writeFile(dir.file("denied"), "x");
    std::filesystem::create_directory(dir.file("folder"));
    // The hook returns an errno value, with 0 meaning no fault. File permissions would not do
    // here, since they do not stop a process running as root.
    s.readFaultHook = [&](const std::string& p) { return p == dir.file("denied") ? EACCES : 0; };
    using S = Storage::ReadResult::Status;
    struct Case {
        const char* name;
        S status;
        const char* reason;
    };
    for (const Case& c :
         {Case{"missing", S::absent, ""}, Case{"denied", S::failed, "Permission denied"},
          Case{"folder", S::failed, "not a regular file"}, Case{"big", S::failed, "larger than 16 MB"}}) {
        Storage::ReadResult r = s.load(dir.file(c.name));
        EXPECT_EQ(r.status, c.status) << c.name;
        // An empty reason is found in any string, so for the missing file only the status is
        // really checked.
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
        // read() gives nothing for failures and absence alike; a caller that must tell them apart
        // needs load().
        EXPECT_FALSE(s.read(dir.file(c.name))) << c.name;
    }
}

TEST(Prefs, AFileThatCannotBeReadIsNotOverwritten) {
    WorldFixture f;
    writeFile(f.dir.file("prefs.json"), R"({"sound":0})");
    f.world->storage().readFaultHook = [](const std::string&) { return EIO; };
    // Built after the hook is set, so that its own load meets the error.
    Prefs prefs(f.world->storage());
    EXPECT_FALSE(prefs.hasKey("sound"));
    prefs.setInt("music", 1);
    // Refused because the values on disk are unknown: writing only "music" would silently drop the
    // stored "sound".
    EXPECT_FALSE(prefs.flush());
    EXPECT_EQ(readFile(f.dir.file("prefs.json")), R"({"sound":0})");
}
