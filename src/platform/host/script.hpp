// The headless host's script: one command a line, "#" starts a comment.
//
//   run S                 advance S seconds (frames of the host's frame step), at most kMaxRunSeconds
//   axis NAME VALUE       set an input axis (one of kAxisNames)
//   click OBJECT          press the button on an object (runs at the start of the next frame); a button that
//                         cannot be pressed is reported and ignored
//   pause | resume        app lifecycle
//   quit                  the app quits; ends the run
//   dump [OBJECT[:Comp]]  one JSON line on standard output
//   clock SECONDS         move the device clock
// More commands are added with addCommand ("ads" by the advertising service, "walk-to" by the game). Every line is
// checked before the first one runs; a bad line stops the run with a message naming the line, and the run's exit
// code is 2.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace dw {

class World;
class Object;
class Component;

class ScriptRunner {
public:
    // The longest run a script line or a host option may ask for: a simulated year. Longer ones are refused
    // rather than left to run for ever.
    static constexpr double kMaxRunSeconds = 365.0 * 24 * 3600;
    // The input axes a host feeds (the on-screen joystick's).
    static constexpr const char* kAxisNames[] = {"Horizontal", "Vertical"};

    // `dt`: the host's frame step in seconds. `out` receives dumps and reports.
    ScriptRunner(World& world, std::ostream& out, float dt);

    struct Line {
        int number = 0;
        std::vector<std::string> words;  // words[0] is the command
    };

    // A command: `check` validates the arguments before anything runs (return an error text, or empty);
    // `run` executes them (return an error text to stop the run, or empty).
    struct Command {
        int minArgs = 0;
        int maxArgs = 0;
        std::string usage;
        std::function<std::string(const Line&)> check;
        std::function<std::string(const Line&)> run;
    };
    void addCommand(std::string name, Command command);

    // Runs a whole script. Returns 0, or 2 after printing the error to `errors`.
    int run(std::istream& script, std::string_view scriptName, std::ostream& errors);
    // Only checks every line, as `run` does before the first one runs; nothing runs.
    int check(std::istream& script, std::string_view scriptName, std::ostream& errors);
    // A host's unattended run: the script `source` (a file, or "-" for `input`) and then the rest of the time limit;
    // without a script, the time limit (else `defaultSeconds`) of frames. 0, or 2 after printing why to `errors`.
    int runScriptOrSeconds(const std::string& source, double defaultSeconds, std::istream& input, std::ostream& errors);
    // Without a script: just advance.
    void advance(double seconds);
    // Caps the run at this much host time (seconds); later `run` lines stop at it.
    void setTimeLimit(std::optional<double> seconds) { limit_ = seconds; }
    double elapsed() const { return elapsed_; }
    bool quitSeen() const { return quit_; }

    // Finds an object by content id, then by name, then by a "/"-separated path of names.
    Object* findObject(std::string_view ref) const;
    // The dump line (JSON text) for the whole world, or for one object / one component.
    std::string dump(std::string_view target, std::string& error) const;

    // How a component describes its fields in a dump; the executable sets it to write the reflected fields.
    static std::function<void(const Component&, nlohmann::json&)>& componentDescriber();

    World& world() { return world_; }
    std::ostream& out() { return out_; }
    float dt() const { return dt_; }

private:
    World& world_;
    std::ostream& out_;
    float dt_;
    std::optional<double> limit_;
    double elapsed_ = 0;
    bool quit_ = false;
    bool limitReached_ = false;
    std::map<std::string, Command, std::less<>> commands_;
    // Reads and checks every line into `lines`; 0, or 2 after printing the error.
    int parse(std::istream& script, std::string_view scriptName, std::ostream& errors, std::vector<Line>& lines);
};

// Parses a decimal number; false for anything else (no trailing text, finite only: no NaN or infinity).
bool parseNumber(std::string_view text, double& out);

}  // namespace dw
