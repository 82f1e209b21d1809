// Screen-space and world-space text widgets. The headless host keeps their state; the windowed host draws them.
#pragma once

#include <string>

#include "platform/component.hpp"
#include "platform/math.hpp"

namespace dw {

// A screen text label.
class Label : public Component {
    DW_COMPONENT(Label)
public:
    std::string text;
    Color color = Color::black();
    std::string font;  // font resource path, e.g. "Fonts/JapaneseFont"; empty: the default font
    bool bold = false;
    float fontSize = 36;
};

// A text mesh placed in the world (price labels, overhead labels).
class TextMesh : public Component {
    DW_COMPONENT(TextMesh)
public:
    std::string text;
    Color color = Color::white();
    std::string font;
    bool bold = false;
    float fontSize = 1;
};

}  // namespace dw
