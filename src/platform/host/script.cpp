/*
 * Drives the world from a script of one-line commands, or just for a number of seconds. The
 * constructor fills a table of commands, and addCommand can extend it before a script is parsed.
 * Parsing splits the text into lines and validates them against that table; execution starts only
 * when the whole script has passed. Simulated time moves through advance, which counts host
 * seconds in elapsed_ and honours the time limit, while quit_ and limitReached_ end a script
 * early. Lookup and dump functions turn the world's state into JSON lines on the output stream.
 */
#include "platform/host/script.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "platform/audio/audio.hpp"
#include "platform/core/world.hpp"
#include "platform/math/float_text.hpp"
#include "platform/system/log.hpp"
#include "platform/ui/button.hpp"

namespace dw {

using nlohmann::ordered_json;

// Use `out` only after a true result: text such as "inf" is converted first and rejected
// afterwards, so `out` may already have been overwritten.
bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars accepts a leading minus but no plus, so the plus is stepped over here.
    if (*b == '+') ++b;
    auto [p, ec] = float_text::fromChars(b, e, out);
    // p == e refuses trailing text: "2.5s" converts to 2.5 but leaves p at the 's'. The isfinite
    // test is needed because "inf" and "nan" convert without an error.
    return ec == std::errc() && p == e && std::isfinite(out);
}

namespace {

// Splits on runs of spaces, tabs and carriage returns, so a line with a Windows ending gives the
// same words: "run  2\r" becomes "run" and "2". A blank line gives no words.
std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        // Trailing blanks end here; without this test they would add an empty last word and upset
        // the argument count.
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        words.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// Returns the error text, or an empty string when the word is acceptable. The word at `index` must
// exist, which holds in a command's check because parse compares the argument count first.
std::string needNumber(const ScriptRunner::Line& l, size_t index, const char* what, bool nonNegative) {
    double v;
    if (!parseNumber(l.words[index], v)) return fmt::format("{} must be a number, not '{}'", what, l.words[index]);
    if (nonNegative && v < 0) return fmt::format("{} must not be negative", what);
    return {};
}

ordered_json vec(Vec3 v) { return ordered_json::array({v.x, v.y, v.z}); }

}  // namespace

// One describer is shared by all runners. It is created on the first call, so it can be assigned
// during static initialisation too, and it stays empty until someone assigns it through the
// returned reference.
std::function<void(const Component&, nlohmann::json&)>& ScriptRunner::componentDescriber() {
    static std::function<void(const Component&, nlohmann::json&)> describer;
    return describer;
}

// The handlers registered here capture `this`, so they act on this very runner: a copy of it would
// hold commands that still drive the original.
ScriptRunner::ScriptRunner(World& world, std::ostream& out, float dt) : world_(world), out_(out), dt_(dt) {
    addCommand("run",
               {1, 1, "run SECONDS",
                [](const Line& l) {
                    std::string e = needNumber(l, 1, "the run time", true);
                    double v = 0;
                    // needNumber returns only a text, so the value is parsed again for the upper
                    // bound. The bound itself is allowed: 31536000 passes and 31536001 is refused.
                    if (e.empty() && parseNumber(l.words[1], v) && v > kMaxRunSeconds)
                        e = fmt::format("the run time {} is longer than the longest run, {} s (a simulated year)",
                                        l.words[1], kMaxRunSeconds);
                    return e;
                },
                [this](const Line& l) {
                    double s = 0;
                    // The result can be ignored because the check has already accepted this same
                    // word.
                    parseNumber(l.words[1], s);
                    advance(s);
                    return std::string();
                }});
    addCommand("axis", {2, 2, "axis NAME VALUE",
                        [](const Line& l) {
                            bool known = false;
                            std::string names;
                            for (const char* n : kAxisNames) {
                                // The loop goes on after a match, since it also collects the names
                                // for the error message. The comparison is case-sensitive.
                                known = known || l.words[1] == n;
                                names += (names.empty() ? "" : ", ") + std::string(n);
                            }
                            if (!known) return fmt::format("unknown axis '{}' (known: {})", l.words[1], names);
                            return needNumber(l, 2, "the axis value", false);
                        },
                        [this](const Line& l) {
                            double v = 0;
                            parseNumber(l.words[2], v);
                            world_.input().setAxis(l.words[1], static_cast<float>(v));
                            return std::string();
                        }});
    addCommand(
        "click",
        {1, 1, "click OBJECT", nullptr, [this](const Line& l) -> std::string {
             // The object is looked up when the line runs, not when the script is checked, because
             // earlier lines may have created or removed it. A failure here therefore stops a
             // script that is already under way.
             Object* o = findObject(l.words[1]);
             if (!o) return fmt::format("no object '{}' in scene '{}'", l.words[1], world_.sceneName());
             Button* b = o->getComponent<Button>();
             if (!b) return fmt::format("object '{}' has no button", l.words[1]);
             // The click happens later, and the button may be destroyed in between. The Ref is
             // asked again inside the callback, and a null answer is reported as "gone" instead of
             // being an error.
             Ref<Button> ref(b);
             // The name and line number are copied because the callback may run after the Line has
             // been freed. It also captures `this`, so the runner must still exist when the world
             // runs it.
             std::string name = l.words[1];
             int number = l.number;
             world_.post([this, ref, name, number] {
                 Button* button = ref.get();
                 if (!button) {
                     out_ << ordered_json{{"line", number}, {"click", name}, {"ignored", "gone"}}.dump() << '\n';
                     return;
                 }
                 auto r = button->click();
                 // A successful click writes nothing here; other results give one JSON line with
                 // the reason, and the script goes on.
                 if (r != Button::ClickResult::clicked)
                     out_ << ordered_json{{"line", number}, {"click", name}, {"ignored", clickResultName(r)}}.dump()
                          << '\n';
             });
             return {};
         }});
    addCommand("pause", {0, 0, "pause", nullptr, [this](const Line&) {
                             world_.setPaused(true);
                             return std::string();
                         }});
    addCommand("resume", {0, 0, "resume", nullptr, [this](const Line&) {
                              world_.setPaused(false);
                              return std::string();
                          }});
    addCommand("quit", {0, 0, "quit", nullptr, [this](const Line&) {
                            world_.quit();
                            // Both flags are needed: the world's own stops the frame loop in
                            // advance, while quit_ stops the remaining script lines and the final
                            // stretch up to the time limit.
                            quit_ = true;
                            return std::string();
                        }});
    addCommand("dump", {0, 1, "dump [OBJECT[:Component]]", nullptr, [this](const Line& l) {
                            std::string error;
                            std::string text = dump(l.words.size() > 1 ? l.words[1] : "", error);
                            // An empty text alone does not signal failure; the error string does,
                            // so it has to start out empty.
                            if (!error.empty()) return error;
                            out_ << text << '\n';
                            out_.flush();
                            return std::string();
                        }});
    // Negative moves are allowed. Only the device clock changes: no frame runs and elapsed_ stays
    // put, so the move does not count towards the time limit.
    addCommand("clock", {1, 1, "clock SECONDS", [](const Line& l) { return needNumber(l, 1, "the clock move", false); },
                         [this](const Line& l) -> std::string {
                             double s = 0;
                             parseNumber(l.words[1], s);
                             ManualClock* c = world_.manualClock();
                             if (!c) return "the device clock is the system clock and cannot be moved";
                             c->advanceSeconds(s);
                             return {};
                         }});
}

// Adding a name that exists replaces the earlier command, built-in ones included.
void ScriptRunner::addCommand(std::string name, Command command) { commands_[std::move(name)] = std::move(command); }

void ScriptRunner::advance(double seconds) {
    if (limitReached_) return;
    // The target is measured from the total so far. With 3 s elapsed, a limit of 5 and a request
    // for 4, the target of 7 is cut to 5.
    double target = elapsed_ + seconds;
    if (limit_ && target > *limit_) target = *limit_;
    // Frames of the fixed host step; the last one is cut so the total lands on the target.
    while (elapsed_ + 1e-9 < target && !world_.quitRequested()) {
        // With a step of 0.25, a request for 0.6 gives frames of 0.25, 0.25 and 0.1. The 1e-9
        // tolerance in the loop keeps rounding residue from adding one more, almost empty frame.
        double step = std::min<double>(dt_, target - elapsed_);
        // The clock moves before the frame, so code run by the frame already sees the new device
        // time.
        if (ManualClock* c = world_.manualClock()) c->advanceSeconds(step);
        world_.frame(static_cast<float>(step));
        elapsed_ += step;
        if (afterFrame) afterFrame(static_cast<float>(step));
    }
    // The same tolerance applies here, as the sum of steps may fall a hair short of the limit.
    // Once set, further calls to advance do nothing.
    if (limit_ && elapsed_ + 1e-9 >= *limit_) limitReached_ = true;
}

int ScriptRunner::check(std::istream& script, std::string_view scriptName, std::ostream& errors) {
    std::vector<Line> lines;
    return parse(script, scriptName, errors, lines);
}

// Stops at the first bad line. Needs the complete command table, so extra commands must be added
// before this is called.
int ScriptRunner::parse(std::istream& script, std::string_view scriptName, std::ostream& errors,
                        std::vector<Line>& lines) {
    std::string text;
    int number = 0;
    auto fail = [&](int line, const std::string& message) {
        errors << "deskwork: " << scriptName << " line " << line << ": " << message << '\n';
        return 2;
    };
    while (std::getline(script, text)) {
        // Blank and comment lines are counted too, so that messages give the line number an editor
        // shows.
        ++number;
        // A '#' starts a comment even inside a word: "click Box#2" is read as "click Box".
        if (size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        Line l{number, splitWords(text)};
        if (l.words.empty()) continue;
        auto it = commands_.find(l.words[0]);
        if (it == commands_.end()) {
            std::string known;
            for (auto& [name, c] : commands_) known += (known.empty() ? "" : ", ") + name;
            return fail(number, fmt::format("unknown command '{}' (known: {})", l.words[0], known));
        }
        int args = static_cast<int>(l.words.size()) - 1;
        // This comes before the command's own check, which can then index its required words
        // without testing the size.
        if (args < it->second.minArgs || args > it->second.maxArgs)
            return fail(number,
                        fmt::format("'{}' takes {}; usage: {}", l.words[0],
                                    it->second.minArgs == it->second.maxArgs
                                        ? fmt::format("{} argument(s)", it->second.minArgs)
                                        : fmt::format("{} to {} arguments", it->second.minArgs, it->second.maxArgs),
                                    it->second.usage));
        // Commands registered with a null check have only their argument count verified.
        if (it->second.check) {
            std::string e = it->second.check(l);
            if (!e.empty()) return fail(number, e + "; usage: " + it->second.usage);
        }
        lines.push_back(std::move(l));
    }
    return 0;
}

int ScriptRunner::run(std::istream& script, std::string_view scriptName, std::ostream& errors) {
    std::vector<Line> lines;
    if (int rc = parse(script, scriptName, errors, lines)) return rc;
    auto fail = [&](int line, const std::string& message) {
        errors << "deskwork: " << scriptName << " line " << line << ": " << message << '\n';
        return 2;
    };
    for (const Line& l : lines) {
        // Only the quit command sets quit_. If the world quits by itself, later lines still
        // execute, but their `run` commands produce no frames.
        if (quit_ || limitReached_) break;
        // The lookup cannot fail: parse found this name, and commands are added or replaced but
        // never removed.
        std::string e = commands_.find(l.words[0])->second.run(l);
        if (!e.empty()) return fail(l.number, e);
    }
    return 0;
}

int ScriptRunner::runScriptOrSeconds(const std::string& source, double defaultSeconds, std::istream& input,
                                     std::ostream& errors) {
    if (source.empty()) {
        advance(limit_.value_or(defaultSeconds));
        return 0;
    }
    int rc = 0;
    if (source == "-") {
        rc = run(input, "standard input", errors);
    } else {
        // A folder opens as a stream that reads nothing: it would pass for an empty script.
        std::error_code ec;
        std::ifstream file;
        // A failed directory query also returns false, so a missing path goes on to open, which
        // fails and gives the message below.
        if (!std::filesystem::is_directory(source, ec)) file.open(source);
        if (!file.is_open()) {
            errors << "deskwork: cannot read script " << source << '\n';
            return 2;
        }
        rc = run(file, source, errors);
        // The reading loop ends the same way on a read error as at the end of the file; bad()
        // tells the two apart.
        if (rc == 0 && file.bad()) {
            errors << "deskwork: cannot read script " << source << '\n';
            return 2;
        }
    }
    if (rc != 0) return rc;
    // Uses up what the script left of the limit: with a limit of 10 and 4 s elapsed, 6 more are
    // run. If the limit was already reached, advance returns at once.
    if (limit_ && !quit_) advance(*limit_ - elapsed_);
    return 0;
}

// The order decides between candidates: an id wins over a name, and a full name containing '/'
// wins over a path.
Object* ScriptRunner::findObject(std::string_view ref) const {
    if (Object* o = world_.findById(ref)) return o;
    Object* byName = nullptr;
    for (Object* o : world_.objects())
        if (!o->isDestroyed() && o->name() == ref) {
            // Among objects of the same name the first active one wins; the first inactive one is
            // kept as a fallback.
            if (o->activeInHierarchy()) return o;
            if (!byName) byName = o;
        }
    if (byName) return byName;
    size_t slash = ref.find('/');
    if (slash == std::string_view::npos) return nullptr;
    // The part before the first slash contains none itself, so this recursion goes one level deep.
    // For "Panel/Row/Ok" it finds "Panel" and passes "Row/Ok" to findChild.
    Object* root = findObject(ref.substr(0, slash));
    return root ? root->findChild(ref.substr(slash + 1)) : nullptr;
}

static ordered_json describeObject(const Object& o) {
    ordered_json j;
    j["id"] = o.id();
    j["name"] = o.name();
    j["tag"] = o.tag();
    j["active"] = o.activeInHierarchy();
    j["pos"] = vec(o.transform().position());
    ordered_json comps = ordered_json::array();
    for (auto& c : o.components())
        if (!c->isDestroyed()) comps.push_back(std::string(c->typeName()));
    j["components"] = std::move(comps);
    return j;
}

// Without a describer, `fields` is an empty object.
static ordered_json describeComponent(const Component& c) {
    nlohmann::json fields = nlohmann::json::object();
    if (auto& d = ScriptRunner::componentDescriber()) d(c, fields);
    ordered_json j;
    j["type"] = std::string(c.typeName());
    j["enabled"] = c.enabled();
    // The describer fills a plain json, a different type from ordered_json, so the fields are
    // carried over through their text.
    j["fields"] = ordered_json::parse(fields.dump());
    return j;
}

// On failure returns an empty string and fills `error`. On success `error` is left untouched, so
// callers must pass it in empty.
std::string ScriptRunner::dump(std::string_view target, std::string& error) const {
    ordered_json j;
    j["scene"] = world_.sceneName();
    j["time"] = world_.time().time();
    if (target.empty()) {
        // The app-wide state a player could notice: stored preferences and the sound level.
        j["prefs"] = ordered_json::parse(world_.prefs().toJson());
        j["listenerVolume"] = world_.service<Audio>().listenerVolume();
        ordered_json objs = ordered_json::array();
        for (Object* o : world_.objects())
            if (!o->isDestroyed()) objs.push_back(describeObject(*o));
        j["objects"] = std::move(objs);
        // The indent of -1 keeps the dump on one line. The replace handler substitutes invalid
        // UTF-8, for instance in an object name, where the default would throw.
        return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    }
    std::string_view objectRef = target;
    std::string_view compName;
    // Split at the first colon: "Box:Button" selects the Button component of Box, while "Box" or
    // "Box:" selects every component.
    if (size_t colon = target.find(':'); colon != std::string_view::npos) {
        objectRef = target.substr(0, colon);
        compName = target.substr(colon + 1);
    }
    Object* o = findObject(objectRef);
    if (!o) {
        error = fmt::format("no object '{}' in scene '{}'", objectRef, world_.sceneName());
        return {};
    }
    ordered_json obj = describeObject(*o);
    ordered_json comps = ordered_json::array();
    for (auto& c : o->components()) {
        if (c->isDestroyed()) continue;
        if (!compName.empty() && c->typeName() != compName) continue;
        comps.push_back(describeComponent(*c));
    }
    // An object without components is a valid dump; the empty list is an error only when a
    // component was asked for by type.
    if (!compName.empty() && comps.empty()) {
        error = fmt::format("object '{}' has no component {}", objectRef, compName);
        return {};
    }
    // Replaces the plain list of type names from describeObject with the full descriptions; the
    // key keeps its place in the output.
    obj["components"] = std::move(comps);
    j["object"] = std::move(obj);
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace dw
