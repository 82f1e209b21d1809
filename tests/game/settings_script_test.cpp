#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/recorder.hpp"
#include "support/run_binary.hpp"

using testing_support::jsonLines;
using testing_support::runDeskwork;

namespace {
const nlohmann::json& fieldsOf(const nlohmann::json& dump) { return dump["object"]["components"][0]["fields"]; }
}  // namespace

TEST(SettingsScript, SoundOffThenKoreanReloadsTheLevelWithKoreanLabelsInTheSpecialFont) {
    testing_support::TempDir data;
    auto r = runDeskwork("--headless --data-dir '" + data.path() +
                         "' --script '" DESKWORK_SOURCE_DIR "/tests/data/settings_korean.script'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;

    // Sound switched off: stored, applied to the listener, shown in the current language.
    EXPECT_EQ(lines[0]["scene"], "Level_1");
    EXPECT_EQ(lines[0]["prefs"]["sound"], 0);
    EXPECT_EQ(lines[0]["listenerVolume"], 0.0);
    EXPECT_EQ(fieldsOf(lines[1])["text"], "Sound: off");

    // Korean picked: the game went through the launch scene and reopened the level.
    EXPECT_EQ(lines[2]["scene"], "Level_1");
    EXPECT_EQ(lines[2]["prefs"]["Chinese"], 1);
    EXPECT_EQ(lines[2]["prefs"]["sound"], 0);
    EXPECT_EQ(lines[2]["listenerVolume"], 0.0);
    const auto& label = fieldsOf(lines[3]);
    EXPECT_EQ(label["text"], "소리: 끔");
    EXPECT_EQ(label["font"], "Fonts/JapaneseFont");
    EXPECT_EQ(label["bold"], true);
}
