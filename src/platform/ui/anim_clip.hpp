// Animation clips as data: a small tween of an object's scale, position offset and alpha, carried by an animator
// state of the same name (a panel's "Icon_pop_up" and "Icon_hide").
//
// Text form (JSON), one clip or a list of clips (an array, or an object with "clips": [...]):
//   { "state": "Icon_hide", "duration": 0.2, "loop": false,
//     "scale":  [ {"t": 0, "v": 1}, {"t": 0.2, "v": [0, 0, 1]} ],
//     "offset": [ {"t": 0, "v": [0, 0, 0]}, {"t": 0.2, "v": [0, -40, 0]} ],
//     "alpha":  [ {"t": 0, "v": 1}, {"t": 0.2, "v": 0} ] }
// "state" is required; "duration" (seconds, >= 0) defaults to the last key's time; "loop" to false. Each channel is
// optional and holds keys in time order within 0..duration: scale is a factor of the object's rest scale (a number
// for all three axes, or three numbers), offset is added to its rest local position (three numbers), alpha is
// 0..1. Between keys values are interpolated linearly; before the first and after the last key they hold.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.hpp"

namespace dw {

template <class T>
struct AnimKey {
    float time = 0;  // seconds from the state's start
    T value{};
};

struct AnimClip {
    std::string state;
    float duration = 0;  // seconds of game time
    bool loop = false;
    std::vector<AnimKey<Vec3>> scale;
    std::vector<AnimKey<Vec3>> offset;
    std::vector<AnimKey<float>> alpha;

    bool hasScale() const { return !scale.empty(); }
    bool hasOffset() const { return !offset.empty(); }
    bool hasAlpha() const { return !alpha.empty(); }
    // Channel values at `time` seconds (held before the first and after the last key; identity for a channel
    // without keys: scale 1, offset 0, alpha 1).
    Vec3 scaleAt(float time) const;
    Vec3 offsetAt(float time) const;
    float alphaAt(float time) const;
};

struct AnimClipReadResult {
    std::vector<AnimClip> clips;
    std::string error;  // empty on success; then `clips` holds every clip of the text
    bool ok() const { return error.empty(); }
};

// Reads clips from text. `source` names the text in messages (a file name). Malformed text gives an error that
// names the source, the clip and the field, and no clips at all.
AnimClipReadResult readAnimClips(std::string_view text, std::string_view source);

}  // namespace dw
