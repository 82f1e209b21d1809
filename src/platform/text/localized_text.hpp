// Makes the label on its object show the text of a key in the current language, and follow language changes.
//
// Works on the object's screen label (dw::Label) and its world text mesh (dw::TextMesh), whichever it has, by the
// localised-text rule: a key the current language has replaces the text (backslash + "n" becoming a line break); a
// key it lacks leaves the text as it was. The text is refreshed when the component is enabled, on its first frame
// and on every language change while it is enabled.
#pragma once

#include <cstdint>
#include <string>

#include "platform/content/reflect.hpp"
#include "platform/core/component.hpp"

namespace dw {

class LocalizedText : public Component {
    DW_COMPONENT(LocalizedText)
public:
    std::string key;

    static void describe(Fields<LocalizedText>& f) { f.field("key", &LocalizedText::key); }

    // Shows `key` now (and from now on).
    void setKey(std::string newKey);
    // Applies the current language's text of `key`; true when the key was found.
    bool refresh();

protected:
    void onEnable() override;
    void onStart() override;
    void onDisable() override;

private:
    uint64_t connection_ = 0;
};

}  // namespace dw
