/*
 * Copies the text of a key into the label or text mesh on the same object, holding a connection to
 * `Localization` from enable to disable so that language changes repeat the copy.
 */
#include "platform/text/localized_text.hpp"

#include "platform/core/world.hpp"
#include "platform/text/localization.hpp"
#include "platform/ui/widgets.hpp"

namespace dw {

// While the component is inactive only the key is stored; `onEnable` shows it later.
void LocalizedText::setKey(std::string newKey) {
    key = std::move(newKey);
    if (isActiveAndEnabled()) refresh();
}

bool LocalizedText::refresh() {
    if (key.empty()) return false;
    auto& loc = world().service<Localization>();
    const std::string* text = loc.find(key);
    if (!text) return false;
    std::string shown = expandLineBreaks(*text);
    if (auto* label = getComponent<Label>()) label->text = shown;
    if (auto* mesh = getComponent<TextMesh>()) mesh->text = shown;
    return true;
}

void LocalizedText::onEnable() {
    auto& loc = world().service<Localization>();
    // Zero means not connected, so a repeated enable cannot connect twice.
    if (connection_ == 0) connection_ = loc.changed.connect(*this, [this](Language) { refresh(); });
    refresh();
}

// Components added after this one on the same object (its label) exist by now.
void LocalizedText::onStart() { refresh(); }

void LocalizedText::onDisable() {
    if (connection_ != 0) {
        if (auto* loc = world().findService<Localization>()) loc->changed.disconnect(connection_);
        connection_ = 0;
    }
}

}  // namespace dw
