// Feedback that the window adds on its own to what the world shows: a "+N" that rises from the character and fades
// whenever the coin counter goes up, a puff of sparkles where a pad is paid off, and a one-time notice when a label
// asks for a font that is not installed. Each follows engine state (the HUD's coin number, the pads' fill rings on
// world canvases, the fonts' availability), so none needs a hook in the game. Without SDL or GL, so it is tested
// with the engine.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/world.hpp"
#include "platform/ui/widgets.hpp"
#include "windowed/scene_view.hpp"

namespace windowed {

// "1.58K" -> 1580, "25" -> 25, "$12" -> 12; nothing when there is no number.
std::optional<long long> coinValue(std::string_view text);

class Feedback {
public:
    static constexpr float kSeconds = 0.9f;  // how long a "+N" stays
    static constexpr float kRise = 140;      // logical pixels it rises meanwhile
    static constexpr float kTextSize = 64;
    static constexpr float kPuffSeconds = 0.9f;
    static constexpr int kSparkles = 8;
    static constexpr float kPuffRadius = 170;  // logical pixels the sparkles travel
    // A ring filling up puffs only with the character this close (metres, on the floor): restoring a saved level
    // fills the rings of everything built, far from where the character starts.
    static constexpr float kPuffReach = 4;
    static constexpr float kNoticeSeconds = 10;
    // The notice's text key, and its text where the tables lack it.
    static constexpr std::string_view kNoticeKey = "font_missing";
    static constexpr std::string_view kNoticeFallback = "Korean and Japanese letters need their font: run ./dev font";

    // Looks at the coin counter once a frame, `dt` seconds after the last look, and adds what is shown to `ui`.
    void frame(dw::World& world, float dt, UiView& ui);

private:
    struct Floater {
        long long amount = 0;
        dw::Vec2 at;
        float age = 0;
    };
    struct Ring {
        dw::Ref<dw::Image> image;
        float amount = 0;
    };
    struct Puff {
        dw::Vec3 at;  // in the world, so that it stays on its pad while the camera moves
        float age = 0;
    };
    void coins(dw::World& world, float dt, UiView& ui);
    void puffs(dw::World& world, float dt, UiView& ui);
    void fontNotice(dw::World& world, float dt, UiView& ui);

    std::optional<long long> last_;
    std::vector<Floater> floaters_;
    std::vector<Ring> rings_;
    std::vector<Puff> puffs_;
    float noticeAge_ = -1;  // below 0: not shown yet
};

}  // namespace windowed
