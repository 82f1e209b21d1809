// Animators: named states played by name or by identifier, bool flags and float values, the current state readable.
//
// A state may carry a clip (anim_clip.hpp) that tweens the object's scale, position offset and alpha; a state
// without one only marks what is playing. Playing a state restarts it at its start and applies its first values at
// once; the state then advances by the frame's game time after the frame's updates (onLateUpdate) and, unless it
// loops, holds its last values when it ends. States come from the animator itself (addState) or, by name, from the
// world's AnimClips library, which content fills once for every panel. A state found in neither still plays, as a
// state without a clip, so game code can be observed against scenes that do not animate it.
//
// What a clip writes: the scale is a factor of the object's rest scale and the offset is added to its rest local
// position (both taken when a clip first moves them, and put back when a state without that channel plays); the
// alpha is the animator's own output, which widgets multiply along their parent chain (visibility.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/core/component.hpp"
#include "platform/core/world.hpp"
#include "platform/ui/anim_clip.hpp"

namespace dw {

class Animator : public Component {
    DW_COMPONENT(Animator)
public:
    // The identifier of a state or parameter name: a stable 32-bit hash (FNV-1a), the same in every run.
    static constexpr int stringToHash(std::string_view name) {
        uint32_t h = 2166136261u;
        for (char c : name) {
            h ^= static_cast<uint8_t>(c);
            h *= 16777619u;
        }
        return static_cast<int>(h);
    }

    float speed = 1;  // playback rate; 0 freezes, negative counts as 0
    // Played each time the animator is enabled, when set (content: a panel's entry state).
    std::string defaultState;

    static void describe(Fields<Animator>& f) {
        f.field("speed", &Animator::speed);
        f.field("defaultState", &Animator::defaultState);
    }

    // Adds (or replaces) a state of the animator's own, with or without a clip.
    void addState(std::string name, std::optional<AnimClip> clip = std::nullopt);
    void addState(AnimClip clip) {
        std::string name = clip.state;
        addState(std::move(name), std::move(clip));
    }
    bool hasState(int id) const;

    void play(std::string_view state);
    void play(int stateId);

    // The current state: its identifier (0 before anything played), its name ("" when it was played by an
    // identifier that names no known state), and how far it is.
    int currentStateHash() const { return current_.id; }
    const std::string& currentStateName() const { return current_.name; }
    bool isInState(std::string_view state) const { return current_.id != 0 && current_.id == stringToHash(state); }
    bool isInState(int stateId) const { return current_.id != 0 && current_.id == stateId; }
    float stateTime() const { return time_; }  // seconds since the state started (wrapped for a looping clip)
    // 0..1 through the state's clip; 1 for a state without a clip or with a zero duration.
    float normalizedTime() const;
    // A non-looping state that has reached its end (at once for a state without a clip).
    bool stateFinished() const;
    // How many times any state has been played.
    uint64_t playCount() const { return playCount_; }

    // Flags and values; unset ones read false and 0.
    void setBool(std::string_view name, bool v) { param(stringToHash(name), name).b = v; }
    void setBool(int id, bool v) { param(id, {}).b = v; }
    bool getBool(std::string_view name) const { return getBool(stringToHash(name)); }
    bool getBool(int id) const;
    void setFloat(std::string_view name, float v) { param(stringToHash(name), name).f = v; }
    void setFloat(int id, float v) { param(id, {}).f = v; }
    float getFloat(std::string_view name) const { return getFloat(stringToHash(name)); }
    float getFloat(int id) const;

    // The clip's current outputs (identity when no clip moves them).
    float alpha() const { return alpha_; }
    Vec3 scaleFactor() const { return scaleFactor_; }

    // Advances the current state by `seconds` and applies it (onLateUpdate does this with the frame's game time).
    void advance(float seconds);

protected:
    void onEnable() override;
    void onLateUpdate() override;

private:
    struct State {
        int id = 0;
        std::string name;
        std::optional<AnimClip> clip;
    };
    struct Param {
        int id = 0;
        std::string name;  // when set by name (dumps, logs)
        bool b = false;
        float f = 0;
    };
    struct Current {
        int id = 0;
        std::string name;
    };
    Param& param(int id, std::string_view name);
    const State* findState(int id) const;
    // The current state's clip: the animator's own state, else the world's library; looked up each time, since
    // either list may grow while the state plays.
    const AnimClip* currentClip() const;
    void start(int id, std::string_view name);
    void apply();

    std::vector<State> states_;
    std::vector<Param> params_;
    Current current_;
    float time_ = 0;
    uint64_t playCount_ = 0;
    float alpha_ = 1;
    Vec3 scaleFactor_ = Vec3::one();
    // Rest pose of the channels a clip currently moves.
    std::optional<Vec3> restScale_;
    std::optional<Vec3> restPosition_;
};

// Clips shared by every animator of a world, by state name (a panel's "Icon_pop_up" is the same everywhere).
class AnimClips : public WorldService {
public:
    explicit AnimClips(World&) {}
    void add(AnimClip clip);
    const AnimClip* find(int stateId) const;
    const AnimClip* find(std::string_view state) const { return find(Animator::stringToHash(state)); }
    // Reads clips from text (see anim_clip.hpp) and adds them all; on an error adds none and returns the message.
    std::string loadText(std::string_view text, std::string_view source);
    size_t size() const { return clips_.size(); }

private:
    std::vector<std::pair<int, AnimClip>> clips_;
};

}  // namespace dw
