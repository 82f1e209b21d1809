// Puts the label on its object into the special font when texts need it (Japanese and Korean).
//
// When the switch happens: once, on the component's first frame (so for a label that starts hidden, when it is
// first shown), if the device language is Japanese or Korean, or if the preference "Chinese" holds 1. It never
// switches back within a scene and does not follow later changes of the flag: a language change always reloads
// the game through the launch scene, and the labels built afresh then start with the new flag. Labels without this
// component keep their font.
#pragma once

#include <string_view>

#include "platform/content/reflect.hpp"
#include "platform/system/device.hpp"

namespace game {

// The preference: 1 when labels with TextFont are to use the special font; absent counts as 0.
inline constexpr std::string_view kChineseFontKey = "Chinese";
// The special font resource, drawn in bold.
inline constexpr std::string_view kSpecialFontPath = "Fonts/JapaneseFont";

// Japanese and Korean devices always get the special font, whatever language is picked.
bool DeviceNeedsSpecialFont(dw::Language device);

class TextFont : public dw::Component {
    DW_COMPONENT(TextFont)
public:
    // The object's screen label and then its world text mesh (whichever it has) take the special font in bold. An
    // object with neither is left alone. A missing font file is warned about by the font service; the label still
    // names the font and the host draws it with its default font.
    void SetChineseFont();

    static void describe(dw::Fields<TextFont>& f) { f.op("SetChineseFont", &TextFont::SetChineseFont); }

protected:
    void onStart() override;
};

}  // namespace game
