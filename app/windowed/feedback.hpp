// Feedback that the window adds on its own to what the world shows: a "+N" that rises from the character and fades
// whenever the coin counter goes up. It follows the HUD's coin number (the label on the coin bar), so it needs no
// hook in the game. Without SDL or GL, so it is tested with the engine.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/world.hpp"
#include "windowed/scene_view.hpp"

namespace windowed {

// "1.58K" -> 1580, "25" -> 25, "$12" -> 12; nothing when there is no number.
std::optional<long long> coinValue(std::string_view text);

class Feedback {
public:
    static constexpr float kSeconds = 0.9f;  // how long a "+N" stays
    static constexpr float kRise = 140;      // logical pixels it rises meanwhile
    static constexpr float kTextSize = 64;

    // Looks at the coin counter once a frame, `dt` seconds after the last look, and adds what is shown to `ui`.
    void frame(dw::World& world, float dt, UiView& ui);

private:
    struct Floater {
        long long amount = 0;
        dw::Vec2 at;
        float age = 0;
    };
    std::optional<long long> last_;
    std::vector<Floater> floaters_;
};

}  // namespace windowed
