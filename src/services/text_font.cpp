#include "services/text_font.hpp"

#include "platform/core/world.hpp"
#include "platform/ui/font.hpp"
#include "platform/ui/widgets.hpp"

namespace game {

bool DeviceNeedsSpecialFont(dw::Language device) {
    return device == dw::Language::japanese || device == dw::Language::korean;
}

void TextFont::onStart() {
    // 1. The device rule comes first; 2. then the stored flag. Either one is enough, and switching twice changes
    // nothing, so one call serves both.
    auto& prefs = world().prefs();
    bool flag = prefs.hasKey(kChineseFontKey) && prefs.getInt(kChineseFontKey) == 1;
    if (DeviceNeedsSpecialFont(world().device().language()) || flag) SetChineseFont();
}

void TextFont::SetChineseFont() {
    auto* label = getComponent<dw::Label>();
    auto* mesh = getComponent<dw::TextMesh>();
    if (!label && !mesh) return;
    dw::Font* font = world().service<dw::Fonts>().load(kSpecialFontPath);
    if (label) {
        label->font = font;
        label->bold = true;
    }
    if (mesh) {
        mesh->font = font;
        mesh->bold = true;
    }
}

}  // namespace game
