// The deskwork executable: the game, windowed or headless.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <optional>

#include "content_location.hpp"
#include "demo_scene.hpp"
#include "dressing/dressing.hpp"
#include "game_components.hpp"
#include "level/helpers_command.hpp"
#include "platform/content/content.hpp"
#include "platform/content/reflect.hpp"
#include "platform/core/world.hpp"
#include "platform/host/script.hpp"
#include "platform/services/ads_commands.hpp"
#include "platform/system/log.hpp"
#include "platform/ui/font.hpp"
#include "progress/global_control.hpp"
#include "world/walk_command.hpp"
#if DESKWORK_WINDOWED
#include "windowed/host.hpp"
#endif

namespace {

// The script commands of the game beyond the engine's own.
void addGameCommands(dw::ScriptRunner& runner) {
    // Both hosts share this list: runHeadless calls the function directly and runWindowed hands it
    // over as host.addCommands, so a command added here reaches both.
    dw::addAdsCommands(runner);
    game::addWalkCommand(runner);
    game::addHelpersCommand(runner);
}

// CLI11 writes straight into these fields, because main binds each option to one by reference. The
// initial values are therefore the defaults that hold when a flag is absent. Two fields are
// settled after parsing: main sets sizeGiven itself, and fills content when no folder was named.
struct Options {
    bool headless = false;
    std::string dataDir;
    bool fullscreen = false;
    bool sizeGiven = false;
    // Stays unset unless --seconds is given, so that an explicit 0 can be told from the option
    // being absent.
    std::optional<double> seconds;
    double dt = 0.02;
    uint64_t seed = 1;
    std::string script;
    std::string language;
    std::string scene = "Level_0";
    std::string content;  // empty: the content the executable finds beside itself
    // Unset when the option is absent. When it is set but holds no text, main checks the folder in
    // `content` instead.
    std::optional<std::string> checkContent;
    std::optional<std::string> screenshot;
    std::string windowSize = "540x960";
    bool godMode = false;
};

// main calls this once, ahead of the content check and of building either host's world, so the
// component types are registered by the time content is read.
void registerComponents() {
    auto& registry = dw::ComponentRegistry::instance();
    game::registerGameComponents(registry);
    demo::registerDemoComponents(registry);
    // The describer is reached without a runner object, so it is already in place when the first
    // ScriptRunner is built. The lambda captures nothing and can outlive this call.
    dw::ScriptRunner::componentDescriber() = [](const dw::Component& c, nlohmann::json& out) {
        dw::dumpFields(c, out);
    };
}

// Prints every problem; true when there were none.
bool reportContent(const std::vector<dw::ContentError>& errors, const std::string& root) {
    // Problems go to standard error, which keeps standard output for the state dump and the "is
    // valid" line.
    for (auto& e : errors) std::cerr << root << "/" << e.text() << '\n';
    if (!errors.empty()) std::cerr << "deskwork: " << errors.size() << " problem(s) in the content at " << root << '\n';
    return errors.empty();
}

// 3 when the game could not save the progress it ended with (documented in the README), else 0.
int saveFailureExit() {
    // The pointer is null when no GlobalControl exists; that counts as nothing to save and gives
    // 0.
    if (game::GlobalControl* gc = game::GlobalControl::instance.get(); gc && gc->savingFails) {
        std::cerr << "deskwork: progress could not be saved in this run (see the log above)\n";
        return 3;
    }
    return 0;
}

// Only what the World needs at construction goes in here. Language, content and god mode are
// applied to the finished world by prepareWorld.
dw::WorldConfig worldConfig(const Options& opt) {
    dw::WorldConfig config;
    config.dataDir = opt.dataDir;
    config.seed = opt.seed;
    return config;
}

// What every host does before the first scene: the device, the content and its check. 0, or the exit code.
int prepareWorld(dw::World& world, const Options& opt) {
    world.device().setAppVersion(DESKWORK_VERSION);
    world.service<dw::Content>().setRoot(opt.content);
    // Font resources ("Fonts/JapaneseFont") are files under the content folder; a missing one is warned about.
    world.service<dw::Fonts>().setSearchRoot(opt.content);
    if (!opt.language.empty()) {
        // Without --language the device keeps the language it has. A name that is not recognised
        // ends the start here, before any content is read.
        dw::Language l = dw::languageFromName(opt.language);
        if (l == dw::Language::unknown) {
            std::cerr << "deskwork: unknown language '" << opt.language << "'\n";
            return 2;
        }
        world.device().setLanguage(l);
    }
    // Content is checked as a whole before anything runs.
    if (!reportContent(dw::checkContent(opt.content), opt.content)) return 2;
    // The check above works on the folder alone, while open works on this world's own content
    // service and returns its own list of problems, so both results are tested.
    if (!reportContent(world.service<dw::Content>().open(opt.content), opt.content)) return 2;
    // Asked only once the content is open. A mistyped --scene ends here with code 2 and a message,
    // before either host tries to load it.
    if (!world.hasScene(opt.scene)) {
        std::cerr << "deskwork: no scene '" << opt.scene << "' in " << opt.content << "/scenes\n";
        return 2;
    }
    // Both hosts load the first scene after this function has returned, so the mode is requested
    // before any scene exists.
    if (opt.godMode) game::EnableGodMode(world);
    return 0;
}

// Prepares the world, loads the scene, runs the script or the timed run, dumps the state if there
// was no script, quits the world and only then looks at the saving result.
int runHeadless(const Options& opt) {
    dw::World world(worldConfig(opt));
    if (int rc = prepareWorld(world, opt)) return rc;
    world.loadSceneNow(opt.scene);

    dw::ScriptRunner runner(world, std::cout, static_cast<float>(opt.dt));
    runner.setTimeLimit(opt.seconds);
    addGameCommands(runner);
    // A nonzero code leaves at once: there is then no dump, no world.quit() and no look at the
    // save state.
    if (int rc = runner.runScriptOrSeconds(opt.script, 10.0, std::cin, std::cerr)) return rc;
    // A plain run ends with the world as it stands.
    if (opt.script.empty()) {
        std::string error;
        std::cout << runner.dump("", error) << '\n';
    }
    // Ending the run is the app closing.
    if (!runner.quitSeen()) world.quit();
    // Read last, after quitting and while the world is still alive, so that a failure flagged
    // during the quit counts too.
    return saveFailureExit();
}

#if DESKWORK_WINDOWED
// The option checks come before the World is built, so a bad --size or a stray --script costs
// nothing but the message.
int runWindowed(const Options& opt) {
    windowed::HostOptions host;
    host.addCommands = addGameCommands;
    // Both numbers must convert: "540x960" gives 540 and 960, while "540" yields one conversion
    // and is refused. The default text passes through the same test.
    if (std::sscanf(opt.windowSize.c_str(), "%dx%d", &host.width, &host.height) != 2 || host.width < 64 ||
        host.height < 64 || host.width > 16384 || host.height > 16384) {
        std::cerr << "deskwork: --size wants WIDTHxHEIGHT in pixels, each 64 to 16384, got '" << opt.windowSize
                  << "'\n";
        return 2;
    }
    if (!opt.script.empty() && !opt.screenshot) {
        std::cerr << "deskwork: --script runs with --headless or --screenshot; the window is played by hand\n";
        return 2;
    }
    host.fullscreen = opt.fullscreen;
    host.sizeGiven = opt.sizeGiven;
    host.seconds = opt.seconds;
    host.dt = opt.dt;
    host.screenshot = opt.screenshot;
    host.script = opt.script;
    host.contentRoot = opt.content;
    host.fontDir = DESKWORK_FONT_DIR;
#if defined(__EMSCRIPTEN__)
    // The browser's frame loop runs on after main returns: the world lives as long as the page.
    dw::World& world = *new dw::World(worldConfig(opt));
#else
    dw::World world(worldConfig(opt));
#endif
    if (int rc = prepareWorld(world, opt)) return rc;
    // The scene load is handed over as a callback, so the host chooses the moment; prepareWorld
    // has already confirmed that the scene exists.
    return windowed::run(world, host, [&] { world.loadSceneNow(opt.scene); });
}
#endif

}  // namespace

// Parses the options, registers the components, settles the content folder, and then either checks
// content or starts one host. Exit codes set in this file: 1 when --check-content finds problems,
// 2 for bad options or a failed start (content problems before a run included), 3 when progress
// could not be saved in a headless run.
int main(int argc, char** argv) {
    // NaN passes every range check (all comparisons with it are false), and infinity is no length of time.
    CLI::Validator finiteNumber(
        [](std::string& text) -> std::string {
            // CLI11 takes an empty result as acceptance and other text as the error message. The
            // parsed value is dropped here; CLI11 converts the text again for the option itself.
            double v = 0;
            return dw::parseNumber(text, v) ? std::string() : "'" + text + "' is not a finite number";
        },
        "FINITE");
    CLI::App app{"Deskwork: an idle office game. Without --headless it opens the game's window."};
    app.set_version_flag("--version", std::string("deskwork ") + DESKWORK_VERSION);
    Options opt;
    app.add_flag("--headless", opt.headless,
                 "run the game without a window, at a fixed frame step, as fast as possible");
    app.add_option("--data-dir", opt.dataDir, "directory of saves and preferences (default: $XDG_DATA_HOME/deskwork)");
    app.add_option("--seconds", opt.seconds,
                   "length of the run in seconds (headless and screenshot: game time; the window: real time)")
        ->check(finiteNumber)
        ->check(CLI::Range(0.0, dw::ScriptRunner::kMaxRunSeconds, "at most a simulated year (31536000 s)"));
    app.add_option("--dt", opt.dt, "frame step of the headless and screenshot runs in seconds")
        ->check(finiteNumber)
        ->check(CLI::Range(0.0001, 1.0));
    app.add_option("--seed", opt.seed, "random seed");
    app.add_option("--script", opt.script, "script of the headless run: a file, or - for standard input");
    app.add_option("--language", opt.language, "device language (English, Korean, ... or en, ko, ...)");
    app.add_option("--scene", opt.scene, "scene to open first (default Level_0)");
    app.add_option("--content", opt.content,
                   "content folder (scenes, templates, texts, sounds; default: the installed content, or the source "
                   "tree's for the executable in its build directory)");
    app.add_option("--screenshot", opt.screenshot,
                   "run --seconds (default 6) at the --dt step, or a --script, then write the window's frame to FILE "
                   "(PNG, or PPM for a .ppm name) and exit");
    auto* sizeOption = app.add_option("--size", opt.windowSize,
                                      "window size in pixels, WIDTHxHEIGHT (default 540x960, or the last window's)");
    app.add_flag("--fullscreen", opt.fullscreen, "start the window in full screen (F11 toggles it)");
    app.add_flag("--god-mode", opt.godMode,
                 "development: the main camera flies free (W A S D, Q E, Shift; right mouse button to look, middle to "
                 "orbit)");
    // expected(0, 1) makes the folder optional, so the option can stand alone on the command line.
    app.add_option("--check-content", opt.checkContent,
                   "check every content file in DIR (default: the content folder) and exit")
        ->expected(0, 1)
        ->default_str("");
    try {
        // CLI11 signals --help and --version by throwing types derived from ParseError. They have
        // to be caught ahead of the general handler, or asking for help would be reported as an
        // error with code 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "deskwork: " << e.what() << "\n\n" << app.help();
        return 2;
    }
    // windowSize is never empty because of its default, so only the option's count tells whether
    // the player asked for a size.
    opt.sizeGiven = sizeOption->count() > 0;
    registerComponents();
    // A folder named by either option makes the search unnecessary, so --check-content DIR works
    // even on a machine where no content folder can be found.
    const bool contentNamed = !opt.content.empty() || (opt.checkContent && !opt.checkContent->empty());
    if (!contentNamed) {
        app::ContentLocation found = app::findContent(app::currentExecutable(), DESKWORK_INSTALLED_CONTENT,
                                                      DESKWORK_BUILD_EXE_DIR, DESKWORK_CONTENT_DIR);
        if (!found.dir) {
            std::cerr << "deskwork: no content folder found (looked for " << found.looked
                      << "); name one with --content DIR\n";
            return 2;
        }
        opt.content = *found.dir;
    }
    // Handled before the host is chosen: a check needs neither a world nor a window, and it takes
    // precedence over --headless and --screenshot.
    if (opt.checkContent) {
        // A folder given to --check-content wins over one given to --content.
        std::string root = opt.checkContent->empty() ? opt.content : *opt.checkContent;
        auto errors = dw::checkContent(root);
        if (!reportContent(errors, root)) return 1;
        std::cout << "deskwork: content at " << root << " is valid\n";
        return 0;
    }
    if (opt.headless) {
        if (opt.screenshot) {
            std::cerr << "deskwork: --screenshot draws the window's frame; it does not go with --headless\n";
            return 2;
        }
        return runHeadless(opt);
    }
#if DESKWORK_WINDOWED
    return runWindowed(opt);
#else
    std::cerr << "deskwork: this build has no window (DESKWORK_WINDOWED is off); run it with --headless\n";
    return 2;
#endif
}
