// The text keys the game shows, and the content check that every table has them.
//
// Content names its keys in its own fields (LocalizedText.key, TutorialObject.localizationKey); the keys that code
// shows by name are listed here, the one place the check reads them from.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/content.hpp"

namespace game {

inline constexpr std::array<std::string_view, 10> kCodeTextKeys{
    "tut_0",         // the welcome text of the first start
    "ma",            // an upgrade at its maximum
    "ge_t",          // a free first step
    "so_o_n",        // the sound switch, on
    "so_of",         // the sound switch, off
    "musicon",       // the music switch, on
    "musicoff",      // the music switch, off
    "u_w_a_1",       // the watched-ads sentence, before the number
    "u_w_a_2",       // the watched-ads sentence, after the number
    "font_missing",  // the window's notice that the special font is not installed
};

// Checks the text tables under `root` ("text/<Language>.json" for the fourteen languages): each exists, is a valid
// table of key to text and has every key English has, and every key used by code (above) or by content (every
// scene and template under `root`) is in all fourteen. One error per table and missing key, on the table's file,
// naming the key and, for a content key, the first object that uses it. A root without a text folder whose content
// shows no key is content without texts, and passes.
std::vector<dw::ContentError> CheckTextKeys(const std::string& root);

// Adds CheckTextKeys to the content checks (dw::contentFileChecks), once however often it is called.
void RegisterTextKeyCheck();

}  // namespace game
