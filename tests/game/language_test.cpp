/*
 * Follows a change of language from the window's button to the stored flag, the texts and the
 * fonts. The first tests press buttons in a running level and check the order of sound, language
 * change, save and queued reload, once with an extended level whose restored state can be
 * compared, and once in the middle of a level switch. The next ones start single components in a
 * bare world, where the device language and the kChineseFontKey flag decide the font, and run the
 * game binary without the font file. The last ones build a small content root, damage some of its
 * text tables and compare the reported errors with a list built alongside.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/audio/audio.hpp"
#include "platform/system/log.hpp"
#include "platform/text/localization.hpp"
#include "platform/text/localized_text.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/font.hpp"
#include "platform/ui/widgets.hpp"
#include "progress/data_to_save.hpp"
#include "progress/global_control.hpp"
#include "services/language_manager.hpp"
#include "services/sound_manager.hpp"
#include "services/text_font.hpp"
#include "services/text_keys.hpp"
#include "support/game_world.hpp"
#include "support/run_binary.hpp"

using namespace game;
using dw::Language;
using testing_support::GameFixture;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// The macro is a string literal joined to the path at compile time, so the source tree's content
// is found from whatever folder the tests run in.
const std::string kContent = DESKWORK_SOURCE_DIR "/content";

// The game's content with the first level extended by two saveable objects and a HUD label with the special font,
// so a reload can be seen to bring back what was played.
struct ExtendedContent {
    TempDir root;
    ExtendedContent() {
        for (const char* sub : {"sounds", "text", "ui"})
            fs::create_directory_symlink(kContent + "/" + sub, root.file(sub));
        // A real folder, unlike the linked ones above: Level_1.json is written into it below, and
        // through a link that would overwrite the source tree's own scene.
        fs::create_directories(root.file("scenes"));
        fs::create_symlink(kContent + "/scenes/Level_0.json", root.file("scenes/Level_0.json"));
        auto level = nlohmann::json::parse(readFile(kContent + "/scenes/Level_1.json"));
        auto& objects = level["objects"];
        // The order in this list matters, since saved places are matched to it by position:
        // places[0] goes to the desk and places[1] to the room.
        for (auto& o : objects)
            if (o["id"] == "levelManager")
                o["components"]["LevelManager"]["allObjectsToSave"] = {"#desk:DataToSave", "#room:DataToSave"};
        objects.push_back({{"id", "desk"}, {"components", {{"DataToSave", nlohmann::json::object()}}}});
        // Starts inactive, so finding it active after a reload shows that its saved state was
        // applied.
        objects.push_back(
            {{"id", "room"}, {"active", false}, {"components", {{"DataToSave", nlohmann::json::object()}}}});
        // The label names no font, so its font stays null unless TextFont sets one, and the text
        // for the key "level" replaces "scene text".
        objects.push_back({{"id", "hudLevel"},
                           {"components",
                            {{"Label", {{"text", "scene text"}}},
                             {"LocalizedText", {{"key", "level"}}},
                             {"TextFont", nlohmann::json::object()}}}});
        writeFile(root.file("scenes/Level_1.json"), level.dump());
    }
};

struct LanguageFixture : GameFixture {
    dw::Localization& loc() { return world->service<dw::Localization>(); }
    // Shows the language window and presses one of its buttons, as a player does.
    void pick(const std::string& language) {
        dw::Object* window = world->findById("languageWindow");
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // its own checks.
        ASSERT_NE(window, nullptr);
        window->setActive(true);
        dw::Object* button = world->findById("lang_" + language);
        ASSERT_NE(button, nullptr) << language;
        // The result is compared so that a press the button ignores fails here, and not later as a
        // puzzling wrong language.
        ASSERT_EQ(button->getComponent<dw::Button>()->click(), dw::Button::ClickResult::clicked) << language;
    }
    // The launch as the game runs it, up to the first second of the level.
    void launch() {
        world->loadSceneNow("Level_0");
        ASSERT_TRUE(runUntilScene("Level_1"));
        frames(60);
    }
    int buttonSounds() {
        int n = 0;
        // The comparison adds 1 for a play of the clip "button" and 0 for another clip. The total
        // includes earlier presses, so callers compare it before and after.
        for (auto& e : world->service<dw::Audio>().recorder().plays("efx")) n += e.clip == "button";
        return n;
    }
    // Reads the file and not the live preferences, so a value that was set but not flushed does
    // not show up.
    std::string storedPrefs() { return readFile(world->prefs().path()); }
};

// Compares the path, so a font whose file is missing still counts as the special one; a null font
// does not.
bool hasSpecialFont(const dw::Font* font) { return font && font->path() == kSpecialFontPath; }

}  // namespace

TEST(LanguageWindow, EachButtonSelectsTheLanguageItNamesAndOnlyKoreanAsksForTheSpecialFont) {
    struct Case {
        const char* button;
        Language language;
        int chinese;
    };
    const Case cases[] = {
        {"German", Language::german, 0},   {"Dutch", Language::dutch, 0},
        {"English", Language::english, 0}, {"Ukrainian", Language::ukrainian, 0},
        {"Spanish", Language::spanish, 0}, {"Portuguese", Language::portuguese, 0},
        {"French", Language::french, 0},   {"Turkish", Language::turkish, 0},
        {"Polish", Language::polish, 0},   {"Norwegian", Language::norwegian, 0},
        {"Italian", Language::italian, 0}, {"Russian", Language::russian, 0},
        {"Swedish", Language::swedish, 0}, {"Korean", Language::korean, 1},
    };
    LanguageFixture f;
    f.world->loadSceneNow("Level_1");
    f.frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Makes each case write the flag itself; a 0 left behind by German would otherwise satisfy
        // the check for Dutch. The default of -1 below then tells "absent" from 0.
        f.world->prefs().deleteKey(kChineseFontKey);
        f.pick(c.button);
        EXPECT_EQ(f.loc().language(), c.language);
        EXPECT_EQ(f.world->prefs().getInt(kChineseFontKey, -1), c.chinese);
        // No frame runs between the cases, so the load stays queued and the window is still there
        // for the next button.
        EXPECT_TRUE(f.world->sceneLoadPending());
    }
}

TEST(LanguageWindow, ChangeLanguagePlaysTheButtonSetsTheLanguageSavesThenReloadsAtTheEndOfTheFrame) {
    LanguageFixture f;
    f.launch();
    GlobalControl& gc = *GlobalControl::instance;
    // Serves as a marker: whether PlayerData.json contains it tells if the save has happened yet.
    gc.coins = 1234;  // not saved yet
    auto* label = &f.world->createObject("probe").addComponent<dw::Label>();
    label->text = "as it was";
    label->object().addComponent<dw::LocalizedText>().setKey("settings");
    struct Seen {
        int sounds = -1;
        std::string playerFile;
        std::string label;
    } seen;
    // Runs during the press, at the moment the language changes, and keeps what was true then.
    // Reading after pick() would show only the end state and say nothing about the order.
    f.loc().changed.connect([&](Language) {
        seen.sounds = f.buttonSounds();
        seen.playerFile = readFile(f.dir.file("PlayerData.json"));
        seen.label = label->text;
    });
    int soundsBefore = f.buttonSounds();

    f.pick("Russian");
    // 1. the sound came first; 2. the language changed before anything was written, and live labels followed.
    EXPECT_EQ(seen.sounds, soundsBefore + 1);
    // The marker is not in the file yet, so the save comes after the language change.
    EXPECT_EQ(seen.playerFile.find("\"coins\":1234"), std::string::npos);
    EXPECT_EQ(seen.label, "Настройки");
    // 3. saved; 4. the launch scene waits for the end of the frame; 5. the flag is on disk.
    EXPECT_NE(readFile(f.dir.file("PlayerData.json")).find("\"coins\":1234"), std::string::npos);
    EXPECT_EQ(f.world->sceneName(), "Level_1");
    EXPECT_TRUE(f.world->sceneLoadPending());
    // Russian stores a 0 instead of leaving the flag out.
    EXPECT_NE(f.storedPrefs().find("\"Chinese\":0"), std::string::npos) << f.storedPrefs();
    f.frames(1);
    EXPECT_EQ(f.world->sceneName(), "Level_0");
}

TEST(LanguageWindow, AChangeMidLevelReopensTheSameLevelAsItWasInKoreanWithTheSpecialFont) {
    ExtendedContent content;
    LanguageFixture f;
    f.openContent(content.root.path());
    // These files have to be in place before launch(), which restores from them. The 300 coins are
    // the base of the 345 expected after the reload.
    writeFile(f.dir.file("PlayerData.json"), R"({"savedLevel":1,"coins":300,"playedGamesCount":4,"openedLevels":1})");
    // The first record is the desk, active at level 2 with 20 paid; the second is the room, not
    // yet revealed, with 5 paid.
    writeFile(f.dir.file("LevelData1.json"),
              R"({"places":[{"apeared":1,"currentPaid":20,"activated":1,"placeLevel":2},)"
              R"({"apeared":0,"currentPaid":5}],)"
              R"("unlockedObjects":1,"playerSpeedLevel":2,"helpersAmount":1})");
    f.launch();
    auto* hud = f.world->findById("hudLevel");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->getComponent<dw::Label>()->text, "Building");
    EXPECT_EQ(hud->getComponent<dw::Label>()->font.get(), nullptr);

    // Play: coins collected, an upgrade bought, the desk upgraded, the next room revealed and partly paid.
    UI_Manager::instance->ChangeCoins(45, 0.15f);
    // Changed in memory only, like the values below: the reload finds them only if pressing the
    // language button saves them first.
    GlobalControl::instance->playerCapacityLevel = 3;
    f.world->findById("desk")->getComponent<DataToSave>()->placeLevel = 3;
    auto* room = f.world->findById("room");
    room->setActive(true);
    room->getComponent<DataToSave>()->apeared = 1;
    room->getComponent<DataToSave>()->currentPaid = 12;
    // Three frames are too few for the 0.15 s count to end, but the balance already holds 300 + 45
    // = 345, and that is what must be saved.
    f.frames(3);

    f.pick("Korean");
    // Level_0 is awaited first because the open scene is also called Level_1, so that name alone
    // could not show that a reload took place.
    ASSERT_TRUE(f.runUntilScene("Level_0", 1));
    ASSERT_TRUE(f.runUntilScene("Level_1"));
    f.frames(2);

    GlobalControl& gc = *GlobalControl::instance;
    EXPECT_EQ(gc.coins, 345);
    EXPECT_EQ(gc.playerSpeedLevel, 2);
    EXPECT_EQ(gc.playerCapacityLevel, 3);
    EXPECT_EQ(gc.helpersAmount, 1);
    EXPECT_EQ(gc.unlockedObjects, 1);
    auto* desk = f.world->findById("desk")->getComponent<DataToSave>();
    // The 1, 1 and 20 come from the save file written above, while level 3 is the upgrade made
    // during play.
    EXPECT_EQ((std::vector<int>{desk->apeared, desk->activated, desk->currentPaid, desk->placeLevel}),
              (std::vector<int>{1, 1, 20, 3}));
    // The reload built new objects, so they are looked up by id again; pointers taken before it
    // belong to the old scene.
    room = f.world->findById("room");
    EXPECT_TRUE(room->activeSelf());
    // The amount paid during play, not the 5 from the first file.
    EXPECT_EQ(room->getComponent<DataToSave>()->currentPaid, 12);
    // Every label is built afresh: in Korean, and the one with TextFont in the special font, bold.
    EXPECT_EQ(f.loc().language(), Language::korean);
    hud = f.world->findById("hudLevel");
    EXPECT_EQ(hud->getComponent<dw::Label>()->text, "건물");
    EXPECT_TRUE(hasSpecialFont(hud->getComponent<dw::Label>()->font.get()));
    EXPECT_TRUE(hud->getComponent<dw::Label>()->bold);

    // English again: the flag goes back to 0 and after the reload the label keeps its scene font.
    f.pick("English");
    ASSERT_TRUE(f.runUntilScene("Level_0", 1));
    ASSERT_TRUE(f.runUntilScene("Level_1"));
    f.frames(2);
    hud = f.world->findById("hudLevel");
    EXPECT_EQ(hud->getComponent<dw::Label>()->text, "Building");
    EXPECT_EQ(hud->getComponent<dw::Label>()->font.get(), nullptr);
    EXPECT_FALSE(hud->getComponent<dw::Label>()->bold);
}

TEST(LanguageWindow, DuringALevelSwitchTheSaveAndTheReloadAreLeftToTheSwitch) {
    LanguageFixture f;
    f.launch();
    UI_Manager& ui = *UI_Manager::instance;
    ui.loadLevelNumber = 1;
    // The switch is a routine spread over frames. After one frame it has raised its flag but not
    // yet changed the scene, and the button is pressed in that gap.
    ui.startRoutine(ui.LoadLevel());
    f.frames(1);
    ASSERT_TRUE(GlobalControl::instance->levelSwitchInProgress);
    // This balance is in neither file read next, so a save made by the press would change
    // PlayerData.json and fail the comparison.
    GlobalControl::instance->coins = 777;
    std::string playerFile = readFile(f.dir.file("PlayerData.json"));
    std::string levelFile = readFile(f.dir.file("LevelData1.json"));

    // Has to exist before the press in order to hold the message logged during it.
    dw::log::Capture log;
    f.pick("Korean");
    EXPECT_EQ(readFile(f.dir.file("PlayerData.json")), playerFile);
    EXPECT_EQ(readFile(f.dir.file("LevelData1.json")), levelFile);
    // The press queues no load of its own, yet the language and the flag still change at once; the
    // scenes the switch loads later pick them up.
    EXPECT_FALSE(f.world->sceneLoadPending());
    EXPECT_TRUE(log.contains("level save skipped"));
    EXPECT_EQ(f.loc().language(), Language::korean);
    EXPECT_EQ(f.world->prefs().getInt(kChineseFontKey), 1);
    // The switch goes on to its own end: the launch scene and the level again.
    ASSERT_TRUE(f.runUntilScene("Level_0", 1));
    ASSERT_TRUE(f.runUntilScene("Level_1"));
    EXPECT_EQ(GlobalControl::instance->savedLevel, 1);
    EXPECT_EQ(f.loc().language(), Language::korean);
}

TEST(LanguageManager, AJapaneseOrKoreanDeviceSetsTheFontFlagAgainAtEveryLevelStart) {
    struct Case {
        Language device;
        int stored;  // -1: absent
        int expected;
    };
    // An English device leaves the flag as it was, absent or 0. A Japanese or Korean one writes 1
    // even over a stored 0, which is what choosing another language in the window leaves behind.
    for (Case c : {Case{Language::english, -1, -1}, Case{Language::english, 0, 0}, Case{Language::japanese, 0, 1},
                   Case{Language::korean, -1, 1}, Case{Language::korean, 0, 1}}) {
        SCOPED_TRACE(std::string(dw::languageName(c.device)) + " device, stored " + std::to_string(c.stored));
        testing_support::WorldFixture f;
        // The device language and the flag are set before the component exists, because it acts on
        // them when it starts in the frame below.
        f.world->device().setLanguage(c.device);
        if (c.stored >= 0) f.world->prefs().setInt(kChineseFontKey, c.stored);
        f.world->createObject("languageManager").addComponent<LanguageManager>();
        f.frames(1);
        EXPECT_EQ(f.world->prefs().getInt(kChineseFontKey, -1), c.expected);
        if (c.expected == 1) {
            EXPECT_NE(readFile(f.world->prefs().path()).find("\"Chinese\":1"), std::string::npos);  // flushed
        }
    }
}

TEST(TextFont, SwitchesLabelAndTextMeshToTheSpecialFontInBoldOnlyWhenDeviceOrFlagAsks) {
    struct Case {
        Language device;
        int flag;  // -1: absent
        bool special;
    };
    // Only a flag of exactly 1 asks for the font, so 2 changes nothing. A Japanese or Korean
    // device is enough by itself, even with the flag at 0.
    for (Case c :
         {Case{Language::english, -1, false}, Case{Language::english, 0, false}, Case{Language::english, 1, true},
          Case{Language::english, 2, false}, Case{Language::japanese, -1, true}, Case{Language::korean, 0, true}}) {
        SCOPED_TRACE(std::string(dw::languageName(c.device)) + " device, flag " + std::to_string(c.flag));
        testing_support::WorldFixture f;
        f.world->device().setLanguage(c.device);
        if (c.flag >= 0) f.world->prefs().setInt(kChineseFontKey, c.flag);
        auto& o = f.world->createObject("label");
        auto& label = o.addComponent<dw::Label>();
        auto& mesh = o.addComponent<dw::TextMesh>();
        o.addComponent<TextFont>();
        auto& bare = f.world->createObject("no text");
        bare.addComponent<TextFont>();  // neither a label nor a mesh: left alone
        f.frames(1);
        EXPECT_EQ(hasSpecialFont(label.font.get()), c.special);
        EXPECT_EQ(label.bold, c.special);
        EXPECT_EQ(hasSpecialFont(mesh.font.get()), c.special);
        EXPECT_EQ(mesh.bold, c.special);
    }
}

TEST(TextFont, TheFontIsChosenWhenTheLabelFirstStartsAndKeptUntilTheNextSceneLoad) {
    testing_support::WorldFixture f;
    auto& shown = f.world->createObject("shown").addComponent<dw::Label>();
    shown.object().addComponent<TextFont>();
    auto& hidden = f.world->createObject("hidden").addComponent<dw::Label>();
    hidden.object().addComponent<TextFont>();
    // Hidden before any frame has run, so its TextFont has not started and has chosen nothing yet.
    hidden.object().setActive(false);
    f.frames(1);
    // Too late for the visible label, which made its choice in the frame before.
    f.world->prefs().setInt(kChineseFontKey, 1);
    f.frames(1);
    EXPECT_EQ(shown.font.get(), nullptr);
    hidden.object().setActive(true);  // its first frame comes now
    f.frames(1);
    EXPECT_TRUE(hasSpecialFont(hidden.font.get()));
    // Clearing the flag does not take the font away again, as the label has already started.
    f.world->prefs().setInt(kChineseFontKey, 0);
    f.frames(1);
    EXPECT_TRUE(hasSpecialFont(hidden.font.get()));
}

TEST(TextFont, AMissingFontFileIsWarnedAboutAndTheLabelStillNamesTheFont) {
    testing_support::WorldFixture f;
    TempDir fonts;
    // Points the font search at an empty folder before the first frame, when TextFont asks for the
    // font.
    f.world->service<dw::Fonts>().setSearchRoot(fonts.path());
    f.world->prefs().setInt(kChineseFontKey, 1);
    auto& label = f.world->createObject("label").addComponent<dw::Label>();
    label.object().addComponent<TextFont>();
    dw::log::Capture log;
    f.frames(1);
    EXPECT_TRUE(log.contains("font 'Fonts/JapaneseFont': no file"));
    // An ASSERT, since the next line dereferences the font, which must not be null there.
    ASSERT_TRUE(hasSpecialFont(label.font.get()));
    EXPECT_FALSE(label.font->available());

    // A second world, so that the result does not depend on what the first one's font service
    // keeps from the failed lookup.
    testing_support::WorldFixture g;
    fs::create_directories(fonts.file("Fonts"));
    // The file holds just the word "font", so available() tells that a file was found, not that
    // its glyphs can be read.
    writeFile(fonts.file("Fonts/JapaneseFont.ttf"), "font");
    g.world->service<dw::Fonts>().setSearchRoot(fonts.path());
    EXPECT_TRUE(g.world->service<dw::Fonts>().load(kSpecialFontPath)->available());
}

TEST(Headless, TheGameRunsWithoutTheSpecialFontFileAndWarnsOnce) {
    TempDir content, data;
    // No fonts folder is linked, so the font file is missing even if the source tree has one.
    for (const char* sub : {"scenes", "sounds", "text", "ui", "templates", "anim", "models"})
        fs::create_directory_symlink(kContent + "/" + sub, content.file(sub));
    auto r = testing_support::runDeskwork("--headless --content '" + content.path() + "' --data-dir '" + data.path() +
                                              "' --language ko --script -",
                                          "run 5\ndump languageManager\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"scene\":\"Level_1\""), std::string::npos) << r.out;
    size_t first = r.err.find("font 'Fonts/JapaneseFont': no file");
    ASSERT_NE(first, std::string::npos) << r.err;
    // Searching from first + 1 skips the match already found, so npos here means that the warning
    // was printed once.
    EXPECT_EQ(r.err.find("font 'Fonts/JapaneseFont': no file", first + 1), std::string::npos) << r.err;
    EXPECT_NE(readFile(data.file("prefs.json")).find("\"Chinese\":1"), std::string::npos);
}

// --- the content check of text keys ---

namespace {

// A small content root whose tables are written from a base set of keys, with changes per table.
struct TextContent {
    TempDir root;
    TextContent() {
        fs::create_directories(root.file("scenes"));
        fs::create_directories(root.file("templates"));
        fs::create_directories(root.file("text"));
        // "hello" is in the base tables and "helo" in none of them. "tut_x" sits in a
        // TutorialObject field, so the check has to look beyond LocalizedText.
        writeFile(root.file("scenes/Level_1.json"), R"({"format":1,"scene":"Level_1","objects":[
          {"id":"title","components":{"Label":{},"LocalizedText":{"key":"hello"}}},
          {"id":"typo","components":{"Label":{},"LocalizedText":{"key":"helo"}}},
          {"name":"unnamed","children":[{"name":"empty","components":{"LocalizedText":{"key":""}}}]},
          {"id":"point","components":{"TutorialObject":{"localizationKey":"tut_x"}}}]})");
        // These objects have names but no ids, so errors identify them by their path in the
        // template, as in price/caption.
        writeFile(root.file("templates/price.json"), R"({"format":1,"template":"Price","root":{"name":"price",
          "children":[{"name":"caption","components":{"TextMesh":{},"LocalizedText":{"key":"caption"}}}]}})");
        // Each language starts with a complete table, so a test rewrites only the tables it wants
        // to be wrong.
        for (Language l : dw::kTextLanguages) table(l, {});
    }
    // Writes the table of `language`: every needed key, minus the ones in `drop`.
    void table(Language language, std::vector<std::string> drop, const std::string& extra = {}) {
        nlohmann::json j = nlohmann::json::object();
        for (std::string_view k : kCodeTextKeys) j[std::string(k)] = "x";
        for (const char* k : {"hello", "tut_x", "caption"}) j[k] = "x";
        for (auto& k : drop) j.erase(k);
        std::string text = j.dump();
        // Spliced in as raw text before the closing brace, because a json object cannot hold the
        // same key twice: {"a":"x"} with "a":5 becomes {"a":"x","a":5}. The added comma relies on
        // the table not being empty.
        if (!extra.empty()) text.insert(text.size() - 1, "," + extra);
        writeFile(root.file("text/" + std::string(dw::languageName(language)) + ".json"), text);
    }
    std::vector<std::string> check() {
        std::vector<std::string> out;
        // A match at position 0 means the file name starts with text/; errors about the rest of
        // this minimal content are dropped.
        for (auto& e : dw::checkContent(root.path()))
            if (e.file.rfind("text/", 0) == 0) out.push_back(e.text());
        return out;
    }
};

}  // namespace

TEST(TextKeyCheck, NamesEachTableAndKeyMissingAndTheObjectThatUsesIt) {
    GameFixture game;  // registers the game's checks
    TextContent c;
    c.table(Language::english, {}, R"("only_english":"x")");
    c.table(Language::korean, {"tut_x", "ma"});
    c.table(Language::swedish, {"caption"});
    c.table(Language::italian, {}, R"("hello":5)");
    c.table(Language::french, {}, R"("ma":"y")");
    // Ends after a comma without a closing brace, so it cannot be parsed at all.
    writeFile(c.root.file("text/Polish.json"), R"({"hello": "x",)");
    fs::remove(c.root.file("text/Norwegian.json"));
    auto errors = c.check();
    std::vector<std::string> expected;
    // The content label's unknown key, in every table that could be read.
    for (Language l : dw::kTextLanguages) {
        // Nothing can be said about single keys in a table that is malformed or absent.
        if (l == Language::polish || l == Language::norwegian) continue;
        std::string table = "text/" + std::string(dw::languageName(l)) + ".json";
        expected.push_back(table + ": no text for key 'helo', used by scenes/Level_1.json, object typo, "
                                   "field LocalizedText.key");
        // English is the table the others are compared with, so a key found only there is reported
        // for each other readable table.
        if (l != Language::english)
            expected.push_back(table + ": no text for key 'only_english', which text/English.json has");
    }
    expected.push_back("text/Korean.json: no text for key 'tut_x', used by scenes/Level_1.json, object point, field "
                       "TutorialObject.localizationKey");
    expected.push_back("text/Korean.json: no text for key 'ma', shown by the game's code");
    expected.push_back("text/Swedish.json: no text for key 'caption', used by template Price, object price/caption, "
                       "field LocalizedText.key");
    // The added "hello":5 breaks two rules and gives two errors, a repeated key and a value that
    // is not text. The repeated "ma" in French is a text and gives only the first kind.
    expected.push_back("text/Italian.json: key 'hello' appears twice");
    expected.push_back("text/Italian.json: key 'hello' holds number, not a text");
    expected.push_back("text/French.json: key 'ma' appears twice");
    expected.push_back("text/Norwegian.json: the text table does not exist or cannot be read");
    EXPECT_THAT(errors, ::testing::IsSupersetOf(expected));
    // Polish is malformed: one error for the file, none per key.
    int polish = 0;
    for (auto& e : errors) polish += e.rfind("text/Polish.json", 0) == 0;
    EXPECT_EQ(polish, 1) << ::testing::PrintToString(errors);
    // The superset check above allows extra errors; this count rules them out, the one addition
    // being the Polish error, whose wording is not fixed here.
    EXPECT_EQ(errors.size(), expected.size() + 1) << ::testing::PrintToString(errors);
}

TEST(TextKeyCheck, TheGamesOwnContentHasEveryKeyInEveryTable) {
    // Fails as soon as a scene, a template or the code uses a key that one of the real tables
    // lacks.
    EXPECT_THAT(CheckTextKeys(kContent), ::testing::IsEmpty());
    // A root without texts that shows no key is not the game's and passes.
    TempDir empty;
    EXPECT_THAT(CheckTextKeys(empty.path()), ::testing::IsEmpty());
}
