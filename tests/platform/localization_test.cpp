/*
 * Exercises the route from a language's JSON table to the text on screen: the Localization service
 * chooses a language, looks a key up in that language's table, and LocalizedText components copy
 * the result into the label beside them. Tests write small tables into a temporary folder, point
 * the service at it and then change language, keys or files. Others cover how the choice is stored
 * in the preferences and what happens with damaged or absent tables. Warnings are observed through
 * a log capture, which has to be alive before the step that triggers them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/content/content.hpp"
#include "platform/system/log.hpp"
#include "platform/text/localization.hpp"
#include "platform/text/localized_text.hpp"
#include "platform/ui/widgets.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::TempDir;
using testing_support::WorldFixture;
using testing_support::writeFile;

namespace {

// Small English and Korean tables in their own folder.
struct TextFixture : WorldFixture {
    TempDir text;
    TextFixture() {
        // In this raw string the JSON contains an escaped backslash followed by n, so the parsed
        // value holds those two characters and not a line break. Turning them into a break is left
        // to the localization code, which the welcome checks rely on.
        writeFile(text.file("English.json"),
                  R"({"so_o_n": "Sound on", "welcome": "Welcome to\\nthe office", "only_en": "English only"})");
        // An ordinary literal is used here because a raw string would not translate the \x escapes
        // into UTF-8 bytes. The table leaves out only_en on purpose, so tests can see what a key
        // absent from one language does.
        writeFile(text.file("Korean.json"), "{\"so_o_n\": \"\xEC\x86\x8C\xEB\xA6\xAC \xEC\xBC\x9C\xEC\xA7\x90\", "
                                            "\"welcome\": \"\xED\x99\x98\xEC\x98\x81\"}");
        world->service<Localization>().setFolder(text.path());
    }
    Localization& loc() { return world->service<Localization>(); }
};

}  // namespace

TEST(Localization, LooksKeysUpInTheCurrentLanguage) {
    TextFixture f;
    EXPECT_EQ(f.loc().language(), Language::english);
    ASSERT_NE(f.loc().find("so_o_n"), nullptr);
    EXPECT_EQ(*f.loc().find("so_o_n"), "Sound on");
    EXPECT_EQ(f.loc().find("nothing"), nullptr);
    ASSERT_TRUE(f.loc().setLanguage(Language::korean));
    EXPECT_EQ(*f.loc().find("so_o_n"), "\xEC\x86\x8C\xEB\xA6\xAC \xEC\xBC\x9C\xEC\xA7\x90");
    // The key exists in English, but the lookup does not fall back to that table.
    EXPECT_EQ(f.loc().find("only_en"), nullptr);
}

// The return value tells whether the key was found. On failure the caller's string keeps its
// content instead of being cleared or replaced by the key.
TEST(Localization, ApplyFollowsTheLocalisedTextRule) {
    TextFixture f;
    std::string label = "old";
    EXPECT_TRUE(f.loc().apply("welcome", label));
    EXPECT_EQ(label, "Welcome to\nthe office");
    EXPECT_FALSE(f.loc().apply("missing", label));
    EXPECT_EQ(label, "Welcome to\nthe office");
}

TEST(Localization, BackslashNBecomesALineBreak) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A backslash is replaced only together with a following n. In the fourth case the input is
    // two backslashes and an n: the first backslash stays, and the second forms the break with the
    // n. A lone backslash at the end is kept.
    for (const Case& c : {Case{"a\\nb", "a\nb"}, Case{"\\n\\n", "\n\n"}, Case{"end\\", "end\\"}, Case{"\\\\n", "\\\n"},
                          Case{"\\t stays", "\\t stays"}, Case{"real\nbreak", "real\nbreak"}})
        EXPECT_EQ(expandLineBreaks(c.in), c.out) << c.in;
}

TEST(Localization, ALanguageChangeRefreshesLiveLabelsAtOnce) {
    TextFixture f;
    Object& o = f.world->createObject("soundText");
    auto& label = o.addComponent<Label>();
    label.text = "scene text";
    auto& text = o.addComponent<LocalizedText>();
    text.setKey("so_o_n");
    // No frame has run yet, so setKey itself must have filled the label.
    EXPECT_EQ(label.text, "Sound on");

    Object& mesh = f.world->createObject("sign");
    auto& tm = mesh.addComponent<TextMesh>();
    mesh.addComponent<LocalizedText>().setKey("only_en");
    EXPECT_EQ(tm.text, "English only");

    Object& hidden = f.world->createObject("hidden");
    auto& hiddenLabel = hidden.addComponent<Label>();
    // The key is set while the object is still active, so this label receives the English text
    // before it is hidden. That is the stale text seen after the language change.
    hidden.addComponent<LocalizedText>().setKey("welcome");
    hidden.setActive(false);

    std::vector<Language> seen;
    f.loc().changed.connect([&](Language l) { seen.push_back(l); });
    f.loc().setLanguage(Language::korean);
    EXPECT_EQ(label.text, "\xEC\x86\x8C\xEB\xA6\xAC \xEC\xBC\x9C\xEC\xA7\x90");
    EXPECT_EQ(tm.text, "English only");                     // Korean lacks the key: the label keeps its text
    EXPECT_EQ(hiddenLabel.text, "Welcome to\nthe office");  // hidden labels catch up when shown
    hidden.setActive(true);
    EXPECT_EQ(hiddenLabel.text, "\xED\x99\x98\xEC\x98\x81");
    EXPECT_EQ(seen, std::vector<Language>{Language::korean});

    // A removed label is no longer notified.
    f.world->destroy(o);
    // The destroyed object's handler must be gone before the count below, so a frame is run to let
    // the removal finish.
    f.frames(1);
    f.loc().setLanguage(Language::english);
    EXPECT_EQ(f.loc().changed.size(), 3u);  // the two live labels and this test's handler
}

TEST(Localization, ALabelAddedAfterItsTextComponentIsFilledOnTheFirstFrame) {
    TextFixture f;
    Object& o = f.world->createObject("late");
    // Assigning key directly, without setKey, leaves the text to be applied later, and at this
    // moment there is no label to receive it either.
    o.addComponent<LocalizedText>().key = "so_o_n";
    auto& label = o.addComponent<Label>();
    f.frames(1);
    EXPECT_EQ(label.text, "Sound on");
}

TEST(Localization, TheLanguageIsRememberedAcrossARestart) {
    WorldFixture f;
    f.world->device().setLanguage(Language::german);
    EXPECT_EQ(f.world->service<Localization>().language(), Language::german);  // the device's, nothing stored
    // Taking over the device's language must not store it; the preference appears once setLanguage
    // is called.
    EXPECT_FALSE(f.world->prefs().hasKey("locale"));
    f.world->service<Localization>().setLanguage(Language::swedish);
    EXPECT_EQ(f.world->prefs().getInt("locale"), static_cast<int>(Language::swedish));

    f.world.reset();  // no quit: the choice was flushed when it was made
    // The first world is destroyed before this one is made, so Swedish can only come from the
    // stored preference; the device was set to German.
    f.world = f.make();
    EXPECT_EQ(f.world->service<Localization>().language(), Language::swedish);
}

TEST(Localization, FallsBackWhenTheStoredOrDeviceLanguageHasNoTable) {
    WorldFixture f;
    f.world->prefs().setInt("locale", 99);
    f.world->device().setLanguage(Language::japanese);
    // Capturing starts before the service is first asked for, so the message about the stored 99
    // falls within it.
    log::Capture capture;
    EXPECT_EQ(f.world->service<Localization>().language(), Language::english);
    EXPECT_TRUE(capture.contains("'locale' holds 99"));
    EXPECT_EQ(f.world->prefs().getInt("locale"), 99);  // kept until a language is chosen

    // An unsupported language is refused and the current one stays in force.
    EXPECT_FALSE(f.world->service<Localization>().setLanguage(Language::japanese));
    EXPECT_EQ(f.world->service<Localization>().language(), Language::english);
    EXPECT_EQ(kTextLanguages.size(), 14u);
}

namespace {
// The message is a fragment that must occur in the log, not the whole line.
struct BadTable {
    const char* name;
    const char* text;
    const char* message;
};
// Has to share a namespace with BadTable for GoogleTest to find it, and shows the case by name.
void PrintTo(const BadTable& b, std::ostream* os) { *os << b.name; }
class MalformedTable : public ::testing::TestWithParam<BadTable> {};
}  // namespace

TEST_P(MalformedTable, GivesAClearErrorAndAnEmptyTable) {
    TextFixture f;
    writeFile(f.text.file("English.json"), GetParam().text);
    // Makes the service take up the rewritten file in place of the good table that the fixture
    // wrote.
    f.loc().reload();
    Object& o = f.world->createObject("label");
    auto& label = o.addComponent<Label>();
    label.text = "kept";
    // Capture begins after reload, yet the error must be in it: the file is parsed when a key or
    // table is first needed, here by setKey.
    log::Capture capture;
    o.addComponent<LocalizedText>().setKey("a");
    EXPECT_EQ(label.text, "kept");
    EXPECT_TRUE(f.loc().table(Language::english).empty());
    EXPECT_TRUE(capture.contains(f.text.file("English.json"))) << capture.text();
    EXPECT_TRUE(capture.contains(GetParam().message)) << capture.text();
    // Another language's table is unaffected.
    f.loc().setLanguage(Language::korean);
    EXPECT_FALSE(f.loc().table(Language::korean).empty());
}

// In BadUtf8 the byte C3 announces a two-byte character, but 28 cannot continue one. List and Text
// are valid JSON of the wrong shape, so their messages name what was found instead of a syntax
// error.
INSTANTIATE_TEST_SUITE_P(Localization, MalformedTable,
                         ::testing::Values(BadTable{"Syntax", R"({"a": "x",})", "not valid JSON near byte"},
                                           BadTable{"Truncated", R"({"a": "x")", "not valid JSON"},
                                           BadTable{"List", R"(["a", "x"])", "holds a list"},
                                           BadTable{"Text", R"("a")", "holds a text"},
                                           BadTable{"BadUtf8", "{\"a\": \"\xC3\x28\"}", "not valid JSON"},
                                           BadTable{"TrailingData", R"({"a": "x"} {})", "not valid JSON"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Localization, EntriesThatAreNotTextsAreLeftOutAndTheRestKept) {
    TextFixture f;
    writeFile(f.text.file("English.json"), R"({"n": 3, "nested": {"x": "y"}, "list": ["z"], "ok": "fine"})");
    f.loc().reload();
    log::Capture capture;
    const TextTable& t = f.loc().table(Language::english);
    // The number, the nested object and the list are dropped one by one; a single bad entry does
    // not cost the file its good ones.
    EXPECT_EQ(t, (TextTable{{"ok", "fine"}}));
    EXPECT_TRUE(capture.contains("key 'n' holds a number"));
    EXPECT_TRUE(capture.contains("key 'nested' holds an object"));
}

TEST(Localization, AMissingTableLeavesLabelsAlone) {
    TextFixture f;
    // Polish is a language the service knows, but the fixture writes no file for it. The gap is
    // therefore reported when the key is looked up, and the label keeps its text.
    f.loc().setLanguage(Language::polish);
    std::string label = "kept";
    log::Capture capture;
    EXPECT_FALSE(f.loc().apply("so_o_n", label));
    EXPECT_EQ(label, "kept");
    EXPECT_TRUE(capture.contains("Polish.json does not exist"));
}

TEST(Localization, TheDefaultFolderIsTheContentRootsTextFolder) {
    TempDir content;
    std::filesystem::create_directory(content.file("text"));
    writeFile(content.file("text/English.json"), R"({"k": "v"})");
    WorldFixture f;
    // The trailing slash is deliberate: the derived folder must equal the plain joined path,
    // without a doubled separator.
    f.world->service<Content>().setRoot(content.path() + "/");
    EXPECT_EQ(f.world->service<Localization>().folder(), content.file("text"));
    EXPECT_EQ(*f.world->service<Localization>().find("k"), "v");
}
