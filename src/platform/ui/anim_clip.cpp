/*
 * Turns JSON text into animation clips and samples their scale, offset and alpha at a given time.
 * `readAnimClips` parses the document, hands each clip object to one `ClipReader` and returns
 * either every clip or an error and no clips. The reader refuses keys out of time order, and the
 * sampling relies on that order to find the two keys around a time. Reading stops at the first
 * fault, whose message is given the clip's name by the reader and the source by `readAnimClips`.
 */
#include "platform/ui/anim_clip.hpp"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

namespace dw {

namespace {

// Interpolates linearly between the keys around `time`, holding the first value before them and
// the last after them. With values 2 at 1 s and 6 at 3 s, time 2 gives f = 0.5 and the result 4. A
// channel without keys gives `identity`.
template <class T>
T sample(const std::vector<AnimKey<T>>& keys, float time, T identity) {
    if (keys.empty()) return identity;
    // Written as a negation so that a NaN time also ends here with the first value.
    if (!(time > keys.front().time)) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        const AnimKey<T>& b = keys[i];
        // Keys may share a time, which makes a jump: with values 1 and 5 both at 0.5 s between
        // other keys, time 0.5 passes both and starts from 5.
        if (time >= b.time) continue;
        const AnimKey<T>& a = keys[i - 1];
        float span = b.time - a.time;
        float f = span > 0 ? (time - a.time) / span : 1.0f;
        return a.value + (b.value - a.value) * f;
    }
    return keys.back().value;
}

using nlohmann::json;

// Reads one clip; returns an error text (without the source) or empty.
class ClipReader {
public:
    // `out` must be a fresh clip: keys are appended to it, and a failed read leaves it partly
    // filled. Messages name the clip by its position, counted from 1, until its state is known.
    std::string read(const json& j, size_t index, AnimClip& out) {
        where_ = fmt::format("clip {}", index + 1);
        if (!j.is_object()) return fail("must be an object");
        auto state = j.find("state");
        if (state == j.end() || !state->is_string() || state->get<std::string>().empty())
            return fail("needs a \"state\": the non-empty name of its animator state");
        out.state = state->get<std::string>();
        where_ = fmt::format("clip '{}'", out.state);

        // A misspelt optional field would otherwise be passed over silently and leave its default
        // in place.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            if (k != "state" && k != "duration" && k != "loop" && k != "scale" && k != "offset" && k != "alpha")
                return fail(
                    fmt::format("unknown field \"{}\" (known: state, duration, loop, scale, offset, alpha)", k));
        }
        if (auto loop = j.find("loop"); loop != j.end()) {
            if (!loop->is_boolean()) return fail("\"loop\" must be true or false");
            out.loop = loop->get<bool>();
        }
        std::optional<float> duration;
        if (auto d = j.find("duration"); d != j.end()) {
            std::optional<float> v = number(*d);
            if (!v || *v < 0) return fail("\"duration\" must be a number of seconds, 0 or more");
            duration = *v;
        }
        std::string e;
        if (!(e = readKeys(j, "scale", out.scale, true)).empty()) return e;
        if (!(e = readKeys(j, "offset", out.offset, false)).empty()) return e;
        if (!(e = readAlpha(j, out.alpha)).empty()) return e;

        float last = 0;
        for (auto& k : out.scale) last = std::max(last, k.time);
        for (auto& k : out.offset) last = std::max(last, k.time);
        for (auto& k : out.alpha) last = std::max(last, k.time);
        // Without a duration the clip ends at its latest key: scale ending at 0.3 s and alpha at
        // 0.5 s give 0.5 s, and no keys give 0. A stated duration may be longer than the keys but
        // not shorter.
        if (!duration) duration = last;
        if (last > *duration)
            return fail(fmt::format("a key at {} s lies after the clip's duration of {} s", last, *duration));
        out.duration = *duration;
        return {};
    }

private:
    std::string fail(const std::string& what) const { return where_ + ": " + what; }

    static std::optional<float> number(const json& v) {
        if (!v.is_number()) return std::nullopt;
        double d = v.get<double>();
        // Checked as a double, before narrowing; the limit is far below the largest float (about
        // 3.4e38), so the differences `sample` takes stay finite.
        if (!std::isfinite(d) || std::fabs(d) > 1e30) return std::nullopt;
        return static_cast<float>(d);
    }

    // Reads the "t" of a key and checks the order; returns an error or empty.
    std::string keyTime(const json& key, const char* channel, size_t i, float previous, float& t) const {
        if (!key.is_object())
            return fail(fmt::format("{} key {} must be an object with \"t\" and \"v\"", channel, i + 1));
        for (auto it = key.begin(); it != key.end(); ++it)
            if (it.key() != "t" && it.key() != "v")
                return fail(fmt::format("{} key {}: unknown field \"{}\" (known: t, v)", channel, i + 1, it.key()));
        auto tt = key.find("t");
        std::optional<float> v = tt == key.end() ? std::nullopt : number(*tt);
        if (!v || *v < 0)
            return fail(fmt::format("{} key {}: \"t\" must be a number of seconds, 0 or more", channel, i + 1));
        if (*v < previous)
            return fail(fmt::format("{} key {}: keys must be in time order ({} s comes after {} s)", channel, i + 1, *v,
                                    previous));
        t = *v;
        return {};
    }

    std::string readKeys(const json& j, const char* channel, std::vector<AnimKey<Vec3>>& out, bool uniformAllowed) {
        auto c = j.find(channel);
        if (c == j.end()) return {};
        if (!c->is_array() || c->empty()) return fail(fmt::format("\"{}\" must be a non-empty array of keys", channel));
        float previous = 0;
        for (size_t i = 0; i < c->size(); ++i) {
            const json& key = (*c)[i];
            float t = 0;
            if (std::string e = keyTime(key, channel, i, previous, t); !e.empty()) return e;
            previous = t;
            auto v = key.find("v");
            Vec3 value;
            bool good = false;
            if (v != key.end()) {
                // With `uniformAllowed` a plain number stands for all three axes: 2 becomes (2, 2,
                // 2). A value that `number` refuses leaves `good` false.
                if (uniformAllowed && v->is_number()) {
                    if (auto n = number(*v)) value = {*n, *n, *n}, good = true;
                } else if (v->is_array() && v->size() == 3) {
                    auto x = number((*v)[0]), y = number((*v)[1]), z = number((*v)[2]);
                    if (x && y && z) value = {*x, *y, *z}, good = true;
                }
            }
            if (!good)
                return fail(
                    fmt::format("{} key {}: \"v\" must be {}", channel, i + 1,
                                uniformAllowed ? "a number or an array of 3 numbers" : "an array of 3 numbers"));
            out.push_back({t, value});
        }
        return {};
    }

    std::string readAlpha(const json& j, std::vector<AnimKey<float>>& out) {
        auto c = j.find("alpha");
        if (c == j.end()) return {};
        if (!c->is_array() || c->empty()) return fail("\"alpha\" must be a non-empty array of keys");
        float previous = 0;
        for (size_t i = 0; i < c->size(); ++i) {
            const json& key = (*c)[i];
            float t = 0;
            if (std::string e = keyTime(key, "alpha", i, previous, t); !e.empty()) return e;
            previous = t;
            auto v = key.find("v");
            std::optional<float> a = v == key.end() ? std::nullopt : number(*v);
            // Refused, not clamped: an alpha of 1.2 fails the whole read.
            if (!a || *a < 0 || *a > 1)
                return fail(fmt::format("alpha key {}: \"v\" must be a number within 0..1", i + 1));
            out.push_back({t, *a});
        }
        return {};
    }

    std::string where_;
};

}  // namespace

// These take `time` as given: neither `loop` nor `duration` is looked at, so a caller that repeats
// a clip wraps the time itself.
Vec3 AnimClip::scaleAt(float time) const { return sample(scale, time, Vec3::one()); }
Vec3 AnimClip::offsetAt(float time) const { return sample(offset, time, Vec3::zero()); }
float AnimClip::alphaAt(float time) const { return sample(alpha, time, 1.0f); }

AnimClipReadResult readAnimClips(std::string_view text, std::string_view source) {
    AnimClipReadResult result;
    // The last argument turns exceptions off: bad text gives a discarded value instead.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        // Parse again for the position of the fault; the parser reports it only by throwing.
        std::string detail = "not valid JSON";
        try {
            json again = json::parse(text.begin(), text.end());
            (void)again;
        } catch (const json::parse_error& e) {
            detail = fmt::format("not valid JSON (at byte {})", e.byte);
        }
        result.error = fmt::format("{}: {}", source, detail);
        return result;
    }
    const json* list = nullptr;
    if (doc.is_array()) {
        list = &doc;
    } else if (doc.is_object() && doc.contains("clips")) {
        // An object with "clips" is taken as a list, never as a single clip, so any field beside
        // it is an error.
        if (doc.size() != 1 || !doc["clips"].is_array()) {
            result.error = fmt::format("{}: a list of clips is an object with one field, \"clips\": [ ... ]", source);
            return result;
        }
        list = &doc["clips"];
    }
    std::vector<AnimClip> clips;
    ClipReader reader;
    auto readOne = [&](const json& j, size_t i) {
        AnimClip clip;
        std::string e = reader.read(j, i, clip);
        if (!e.empty()) {
            result.error = fmt::format("{}: {}", source, e);
            return false;
        }
        for (auto& c : clips)
            if (c.state == clip.state) {
                result.error = fmt::format("{}: two clips for state '{}'", source, clip.state);
                return false;
            }
        clips.push_back(std::move(clip));
        return true;
    };
    // Without a list the document itself is read as one clip, so a bare number or text gets its
    // error from `ClipReader`.
    if (list) {
        if (list->empty()) {
            result.error = fmt::format("{}: the list of clips is empty", source);
            return result;
        }
        for (size_t i = 0; i < list->size(); ++i)
            if (!readOne((*list)[i], i)) return result;
    } else if (!readOne(doc, 0)) {
        return result;
    }
    // Filled only once every clip was read, so an error never comes with part of the clips.
    result.clips = std::move(clips);
    return result;
}

}  // namespace dw
