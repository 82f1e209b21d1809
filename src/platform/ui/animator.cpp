/*
 * Plays named states and turns the clip of the current one into a scale, a position offset and an
 * alpha. Both play overloads end in start, which resets the time and applies the first values;
 * advance then moves the time each frame and calls apply again. The clip is looked up anew for
 * each use, first among the animator's own states and then in the world's AnimClips, so no clip
 * pointer is kept between calls.
 */
#include "platform/ui/animator.hpp"

#include <cmath>

#include "platform/core/object.hpp"
#include "platform/system/log.hpp"

namespace dw {

// The clip's own state name is overwritten with the given one, so the two cannot differ. Replacing
// the state that is playing leaves the time as it is; the next lookup simply finds the new clip.
void Animator::addState(std::string name, std::optional<AnimClip> clip) {
    int id = stringToHash(name);
    if (clip) clip->state = name;
    for (State& s : states_)
        if (s.id == id) {
            s.name = std::move(name);
            s.clip = std::move(clip);
            return;
        }
    states_.push_back({id, std::move(name), std::move(clip)});
}

const Animator::State* Animator::findState(int id) const {
    for (const State& s : states_)
        if (s.id == id) return &s;
    return nullptr;
}

bool Animator::hasState(int id) const {
    if (findState(id)) return true;
    const AnimClips* lib = world().findService<AnimClips>();
    return lib && lib->find(id);
}

// An own state without a clip hides a library clip of the same name: the lookup stops there and
// gives null. The pointer goes into a list that may reallocate, so use it at once.
const AnimClip* Animator::currentClip() const {
    if (current_.id == 0) return nullptr;
    if (const State* s = findState(current_.id)) return s->clip ? &*s->clip : nullptr;
    const AnimClips* lib = world().findService<AnimClips>();
    return lib ? lib->find(current_.id) : nullptr;
}

void Animator::play(std::string_view state) { start(stringToHash(state), state); }

void Animator::play(int stateId) {
    std::string_view name;
    if (const State* s = findState(stateId)) {
        name = s->name;
    } else if (const AnimClips* lib = world().findService<AnimClips>()) {
        if (const AnimClip* c = lib->find(stateId)) name = c->state;
    }
    start(stateId, name);
}

// Playing the current state again also restarts it and counts as another play.
void Animator::start(int id, std::string_view name) {
    if (!findState(id)) {
        const AnimClips* lib = world().findService<AnimClips>();
        if (!lib || !lib->find(id))
            log::debug("animator on '{}': state '{}' ({}) has no clip; it plays without motion", object().name(), name,
                       id);
    }
    current_.id = id;
    current_.name.assign(name);
    time_ = 0;
    ++playCount_;
    apply();
}

// The negated comparison also sends a NaN duration to 1. At 0.05 s of a 0.2 s clip the result is
// 0.25.
float Animator::normalizedTime() const {
    const AnimClip* clip = currentClip();
    if (!clip || !(clip->duration > 0)) return 1;
    return clamp01(time_ / clip->duration);
}

bool Animator::stateFinished() const {
    const AnimClip* clip = currentClip();
    if (!clip) return true;
    return !clip->loop && time_ >= clip->duration;
}

bool Animator::getBool(int id) const {
    for (const Param& p : params_)
        if (p.id == id) return p.b;
    return false;
}

float Animator::getFloat(int id) const {
    for (const Param& p : params_)
        if (p.id == id) return p.f;
    return 0;
}

// One record holds both the flag and the number of an identifier. A record made by identifier has
// no name until a later call by name fills it in. The reference is good only until the next new
// parameter, since the vector may move.
Animator::Param& Animator::param(int id, std::string_view name) {
    for (Param& p : params_)
        if (p.id == id) {
            if (p.name.empty() && !name.empty()) p.name.assign(name);
            return p;
        }
    Param& p = params_.emplace_back();
    p.id = id;
    p.name.assign(name);
    return p;
}

void Animator::advance(float seconds) {
    if (current_.id == 0) return;
    float rate = speed > 0 ? speed : 0;
    if (!(seconds > 0) || rate == 0) return;
    const AnimClip* clip = currentClip();
    // Taken before the time moves, so the step that crosses the end still writes the last values.
    // With a 0.2 s clip at 0.19 s, a step of 0.02 applies the values at 0.2; the step after it
    // returns early, though the time keeps counting.
    bool ended = clip && !clip->loop && time_ >= clip->duration;
    time_ += seconds * rate;
    // An ended state holds its last values without writing them again, so later changes by game code stay.
    if (ended) return;
    // A time of 0.25 in a 0.2 s loop wraps to 0.05. A zero duration is kept out because fmod by
    // zero gives NaN.
    if (clip && clip->loop && clip->duration > 0) time_ = std::fmod(time_, clip->duration);
    apply();
}

void Animator::apply() {
    const AnimClip* clip = currentClip();
    Transform& t = transform();
    float at = clip ? std::min(time_, clip->duration) : 0;
    if (clip && clip->hasScale()) {
        // The rest scale is taken only once while clips with a scale channel follow each other, so
        // a clip started halfway through another does not take a tweened scale as rest. With a
        // rest of 2 and a factor of 0.5 the object gets 1, and the next clip still multiplies 2.
        if (!restScale_) restScale_ = t.localScale();
        scaleFactor_ = clip->scaleAt(at);
        t.setLocalScale(scale(*restScale_, scaleFactor_));
    } else if (restScale_) {
        t.setLocalScale(*restScale_);
        restScale_.reset();
        scaleFactor_ = Vec3::one();
    }
    if (clip && clip->hasOffset()) {
        if (!restPosition_) restPosition_ = t.localPosition();
        t.setLocalPosition(*restPosition_ + clip->offsetAt(at));
    } else if (restPosition_) {
        t.setLocalPosition(*restPosition_);
        restPosition_.reset();
    }
    alpha_ = clip && clip->hasAlpha() ? clip->alphaAt(at) : 1.0f;
}

void Animator::onEnable() {
    if (!defaultState.empty()) play(defaultState);
}

void Animator::onLateUpdate() { advance(world().time().deltaTime()); }

// --- AnimClips ---

void AnimClips::add(AnimClip clip) {
    int id = Animator::stringToHash(clip.state);
    for (auto& [key, c] : clips_)
        if (key == id) {
            c = std::move(clip);
            return;
        }
    clips_.emplace_back(id, std::move(clip));
}

const AnimClip* AnimClips::find(int stateId) const {
    for (auto& [key, c] : clips_)
        if (key == stateId) return &c;
    return nullptr;
}

// Parsing finishes before anything is added, which keeps the library unchanged on an error. If the
// text repeats a state name, the later clip wins.
std::string AnimClips::loadText(std::string_view text, std::string_view source) {
    AnimClipReadResult r = readAnimClips(text, source);
    if (!r.ok()) return r.error;
    for (AnimClip& c : r.clips) add(std::move(c));
    return {};
}

}  // namespace dw
