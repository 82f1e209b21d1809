#include "windowed/host.hpp"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#include <emscripten/html5.h>

#include <nlohmann/json.hpp>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string_view>

#include "platform/audio/audio.hpp"
#include "platform/content/content.hpp"
#include "platform/core/world.hpp"
#include "platform/host/script.hpp"
#include "platform/services/ads_commands.hpp"
#include "platform/system/log.hpp"
#include "platform/system/storage.hpp"
#include "platform/ui/font.hpp"
#include "platform/ui/layout_rect.hpp"
#include "windowed/controls.hpp"
#include "windowed/feedback.hpp"
#include "windowed/gl_renderer.hpp"
#include "windowed/mixer.hpp"
#include "windowed/scene_view.hpp"

namespace windowed {

namespace {

constexpr double kMinFrameSeconds = 1.0 / 120;

// SDL's window and GL context, made and freed together. The only place that knows SDL's video handles.
class Window {
public:
    ~Window() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open(int width, int height, bool hidden, std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return false;
        }
        videoStarted_ = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // SDL falls back to drawing nowhere when there is no display; only a screenshot, or someone who asks for
        // it, wants that.
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (!hidden && std::string_view(SDL_GetCurrentVideoDriver()) == "offscreen" && !(asked && *asked)) {
            error = "there is no display";
            return false;
        }
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (hidden) flags |= SDL_WINDOW_HIDDEN;
        window_ = SDL_CreateWindow("Deskwork", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (!window_) {
            error = SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        SDL_GL_SetSwapInterval(1);  // where the driver has it; the frame loop paces itself too
        return true;
    }

    SDL_Window* handle() const { return window_; }
    // Moves the window there if that place is on a display; else it stays centred.
    void place(int x, int y) {
        for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
            SDL_Rect r;
            if (SDL_GetDisplayUsableBounds(d, &r) == 0 && x >= r.x && y >= r.y && x < r.x + r.w - 32 &&
                y < r.y + r.h - 32) {
                SDL_SetWindowPosition(window_, x, y);
                return;
            }
        }
    }
    bool fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }
    void setFullscreen(bool on) {
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            dw::log::warn("full screen is not available: {}", SDL_GetError());
    }
    void size(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }
    void drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }
    void swap() const { SDL_GL_SwapWindow(window_); }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool videoStarted_ = false;
};

// The sound device feeding a mixer; absent (muted) when the machine has none.
class SoundDevice {
public:
    ~SoundDevice() { close(); }

    // Opens the default device; false (and the game runs muted) when there is none.
    bool open(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        audioStarted_ = true;
        SDL_AudioSpec want{}, have{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SoundDevice::callback;
        want.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            error = SDL_GetError();
            return false;
        }
        mixer_ = std::make_unique<Mixer>(have.freq);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void close() {
        if (device_) SDL_CloseAudioDevice(device_);
        device_ = 0;
        if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
    }

    void pause(bool paused) {
        if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }
    Mixer* mixer() const { return mixer_.get(); }

private:
    static void callback(void* self, Uint8* stream, int bytes) {
        auto* device = static_cast<SoundDevice*>(self);
        device->mixer_->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
    }
    SDL_AudioDeviceID device_ = 0;
    bool audioStarted_ = false;
    std::unique_ptr<Mixer> mixer_;
};

FontFiles fontFiles(const HostOptions& o) {
    return {o.fontDir + "/DejaVuSans.ttf", o.fontDir + "/DejaVuSans-Bold.ttf", o.contentRoot};
}

// Keys as the engine names them: SDL's key names in lower case ("w", "left shift", "up", "escape").
std::string keyName(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

bool directionOf(SDL_Keycode key, Controls::Direction& d) {
    switch (key) {
        case SDLK_a:
        case SDLK_LEFT: d = Controls::Direction::left; return true;
        case SDLK_d:
        case SDLK_RIGHT: d = Controls::Direction::right; return true;
        case SDLK_w:
        case SDLK_UP: d = Controls::Direction::up; return true;
        case SDLK_s:
        case SDLK_DOWN: d = Controls::Direction::down; return true;
        default: return false;
    }
}

// The interactive game: events, one world frame, drawing, over and over.
class Session {
public:
    Session(dw::World& world, const HostOptions& options, Window& window, GlRenderer& renderer, SoundDevice& sound)
        : world_(world), options_(options), window_(window), renderer_(renderer), sound_(sound) {}

    int run() {
        last_ = SDL_GetPerformanceCounter();
        while (!done_) {
            Uint64 now = 0;
            if (!step(now)) continue;
            // Vertical sync is not always there (nor does it wait off screen): never more than 120 frames a
            // second, so that the driver's queue of frames cannot grow without end.
            double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency_;
            if (spent < kMinFrameSeconds) SDL_Delay(static_cast<Uint32>((kMinFrameSeconds - spent) * 1000) + 1);
        }
        return 0;
    }

#if defined(__EMSCRIPTEN__)
    // The browser calls this once per frame it shows (requestAnimationFrame), which paces the game.
    void startBrowserLoop() {
        last_ = SDL_GetPerformanceCounter();
        emscripten_set_main_loop_arg(
            [](void* self) {
                Uint64 now = 0;
                static_cast<Session*>(self)->step(now);
            },
            this, 0, false);
    }
#endif

    // One pass of the frame loop; false when no frame ran (the app in the background, or quitting). `now` gets
    // the counter at the frame's start.
    bool step(Uint64& now) {
        // 1. events: presses, keys, the window's lifecycle (quitting ends the loop here)
        handleEvents();
        if (done_) return false;
        now = SDL_GetPerformanceCounter();
        double real = static_cast<double>(now - last_) / frequency_;
        last_ = now;
        // 2. nothing runs while the app is in the background
        if (minimised_) {
#if !defined(__EMSCRIPTEN__)
            SDL_WaitEventTimeout(nullptr, 100);
#endif
            return false;
        }
        // 3. the joystick's axes, and the mouse's movement as axes (a tenth of a pixel's travel per unit)
        controls_.apply(world_.input());
        world_.input().setAxis("Mouse X", mouseDelta_.x * 0.1f);
        world_.input().setAxis("Mouse Y", mouseDelta_.y * 0.1f);
        mouseDelta_ = {};
        // 4. one frame of the world at real time, clamped so that a stall does not jump the game ahead
        world_.frame(static_cast<float>(std::min(real, static_cast<double>(kMaxFrameSeconds))));
        if (world_.quitRequested()) {
            done_ = true;
            return false;
        }
        // 5. what the game asked of the device, then the frame's picture
        followDevice();
        drawFrame(static_cast<float>(real));
        elapsed_ += real;
        if (options_.seconds && elapsed_ >= *options_.seconds) quit();
        return true;
    }

    dw::World& world() const { return world_; }

    // The app going to the background (minimised, a hidden tab, a page being closed) pauses the world, which
    // saves; coming back resumes it.
    void setBackground(bool background) {
        if (background == minimised_) return;
        minimised_ = background;
        if (background) {
            controls_.cancel();
            world_.input().releaseAll();
            sound_.pause(true);
            world_.setPaused(true);
        } else {
            world_.setPaused(false);
            sound_.pause(false);
            last_ = SDL_GetPerformanceCounter();
        }
    }

    // The logical screen from the window's size (or the size the game asked for, while its shape still fits).
    void updateScreen() {
        int w = 0, h = 0;
        window_.size(w, h);
        windowWidth_ = std::max(w, 1);
        windowHeight_ = std::max(h, 1);
        int lw = 0, lh = 0;
        logicalScreen(windowWidth_, windowHeight_, lw, lh);
        auto& device = world_.device();
        if (requested_) {
            float asked = static_cast<float>(requestedWidth_) / static_cast<float>(requestedHeight_);
            float shown = static_cast<float>(windowWidth_) / static_cast<float>(windowHeight_);
            if (std::fabs(asked - shown) <= 0.01f * asked) {
                lw = requestedWidth_;
                lh = requestedHeight_;
            } else {
                requested_ = false;
            }
        }
        device.setResolution(lw, lh, false);
        screenWidth_ = lw;
        screenHeight_ = lh;
    }

private:
    dw::Vec2 toScreen(float windowX, float windowY) const {
        return {windowX * static_cast<float>(screenWidth_) / static_cast<float>(windowWidth_),
                (static_cast<float>(windowHeight_) - windowY) * static_cast<float>(screenHeight_) /
                    static_cast<float>(windowHeight_)};
    }

    void quit() {
        rememberWindow();  // before the world's quit, which writes the preferences
        world_.quit();
        done_ = true;
    }

    void handleEvents() {
        SDL_Event e;
        auto& input = world_.input();
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: quit(); return;
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    bool down = e.type == SDL_KEYDOWN;
                    if (down && !e.key.repeat && handleShortcut(e.key.keysym.sym)) break;
                    Controls::Direction d;
                    if (directionOf(e.key.keysym.sym, d)) controls_.setKey(d, down);
                    input.setKey(keyName(e.key.keysym.sym), down);
                    break;
                }
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    if (e.button.which == SDL_TOUCH_MOUSEID) break;  // fingers come as finger events
                    bool down = e.type == SDL_MOUSEBUTTONDOWN;
                    dw::Vec2 p = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    // The engine's mouse buttons: 0 left, 1 right, 2 middle.
                    int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                                 : e.button.button == SDL_BUTTON_RIGHT  ? 1
                                 : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                        : -1;
                    input.setMouseButton(button, down);
                    input.setMousePosition(p);
                    if (button == 0) {
                        if (down) controls_.press(kMousePointer, p, ui_);
                        else controls_.release(kMousePointer, p, ui_, world_);
                    }
                    break;
                }
                case SDL_MOUSEMOTION: {
                    if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                    dw::Vec2 p = toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                    float k = static_cast<float>(screenWidth_) / static_cast<float>(windowWidth_);
                    mouseDelta_ +=
                        dw::Vec2{static_cast<float>(e.motion.xrel) * k, -static_cast<float>(e.motion.yrel) * k};
                    input.setMousePosition(p);
                    controls_.move(kMousePointer, p);
                    break;
                }
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    // Fingers come normalised to the window, y down.
                    dw::Vec2 p{e.tfinger.x * static_cast<float>(screenWidth_),
                               (1 - e.tfinger.y) * static_cast<float>(screenHeight_)};
                    int64_t id = (e.tfinger.fingerId & 0x3fffffffffffffffLL) + 1;
                    if (e.type == SDL_FINGERDOWN) controls_.press(id, p, ui_);
                    else if (e.type == SDL_FINGERMOTION) controls_.move(id, p);
                    else controls_.release(id, p, ui_, world_);
                    break;
                }
                case SDL_WINDOWEVENT: handleWindowEvent(e.window.event); break;
                default: break;
            }
        }
    }

    // The window's own keys: back (Escape, a phone's back key), full screen (F11), screenshot (F12).
    bool handleShortcut(SDL_Keycode key) {
        switch (key) {
            case SDLK_ESCAPE:
            case SDLK_AC_BACK:
                if (dw::Button* b = ui_.backButton()) b->click();
                return true;
            case SDLK_F11: window_.setFullscreen(!window_.fullscreen()); return true;
            case SDLK_F12: screenshotAsked_ = true; return true;
            default: return false;
        }
    }

    // The frame just drawn, as a PNG in the data directory.
    void saveScreenshot(int pixelWidth, int pixelHeight) {
        screenshotAsked_ = false;
        RgbaImage image = GlRenderer::readPixels(pixelWidth, pixelHeight);
        std::time_t now = std::time(nullptr);
        char stamp[32] = "screenshot";
        if (std::tm* t = std::localtime(&now)) std::strftime(stamp, sizeof stamp, "screenshot-%Y%m%d-%H%M%S", t);
        std::error_code ec;
        std::filesystem::create_directories(world_.storage().dataDir(), ec);
        std::string base = world_.storage().dataDir() + "/" + stamp;
        std::string file = base + ".png";
        for (int i = 2; std::filesystem::exists(file); ++i) file = base + "-" + std::to_string(i) + ".png";
        std::string error;
        if (writeImage(file, image, error)) dw::log::info("screenshot saved to {}", file);
        else dw::log::warn("the screenshot could not be saved: {}", error);
    }

    // The window's size and place, for the next run (flushed with the other preferences on pause and quit).
    void rememberWindow() {
        if (window_.fullscreen()) return;
        int w = 0, h = 0, x = 0, y = 0;
        window_.size(w, h);
        SDL_GetWindowPosition(window_.handle(), &x, &y);
        auto& prefs = world_.prefs();
        prefs.setInt("window.width", w);
        prefs.setInt("window.height", h);
        prefs.setInt("window.x", x);
        prefs.setInt("window.y", y);
    }

    void handleWindowEvent(Uint8 event) {
        switch (event) {
            case SDL_WINDOWEVENT_MOVED: rememberWindow(); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                updateScreen();
                rememberWindow();
                break;
            case SDL_WINDOWEVENT_MINIMIZED: setBackground(true); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN: setBackground(false); break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                controls_.cancel();
                world_.input().releaseAll();
                break;
            default: break;
        }
    }

    // What the game asked of the device: a screen size (the window takes its shape) and keeping the screen awake.
    void followDevice() {
        auto& device = world_.device();
        if (device.screenWidth() != screenWidth_ || device.screenHeight() != screenHeight_) {
            requested_ = device.screenWidth() > 0 && device.screenHeight() > 0;
            requestedWidth_ = std::max(device.screenWidth(), 1);
            requestedHeight_ = std::max(device.screenHeight(), 1);
            resizeToRequest();
            updateScreen();
        }
        if (device.keepScreenAwake() != keptAwake_) {
            keptAwake_ = device.keepScreenAwake();
            if (keptAwake_) SDL_DisableScreenSaver();
            else SDL_EnableScreenSaver();
        }
    }

    // A window of the requested shape that fits on the display.
    void resizeToRequest() {
#if defined(__EMSCRIPTEN__)
        return;  // the page decides the canvas's size
#endif
        SDL_Rect usable{0, 0, requestedWidth_, requestedHeight_};
        int display = SDL_GetWindowDisplayIndex(window_.handle());
        if (display >= 0) SDL_GetDisplayUsableBounds(display, &usable);
        float fit = std::min({1.0f, 0.9f * static_cast<float>(usable.w) / static_cast<float>(requestedWidth_),
                              0.9f * static_cast<float>(usable.h) / static_cast<float>(requestedHeight_)});
        SDL_SetWindowSize(window_.handle(), std::max(1, static_cast<int>(std::lround(requestedWidth_ * fit))),
                          std::max(1, static_cast<int>(std::lround(requestedHeight_ * fit))));
    }

    void drawFrame(float dt) {
        gatherWorld(world_, worldView_);
        gatherScreen(world_, ui_);
        feedback_.frame(world_, dt, ui_);
        addControlsOverlay();
        int pw = 0, ph = 0;
        window_.drawableSize(pw, ph);
        renderer_.draw(worldView_, ui_, pw, ph);
        if (screenshotAsked_) saveScreenshot(pw, ph);
        window_.swap();
    }

    // The joystick while it is held, and a shade over a button being pressed.
    void addControlsOverlay() {
        if (dw::Button* held = controls_.heldButton(kMousePointer))
            for (const UiButton& b : ui_.buttons)
                if (b.button.get() == held) {
                    UiItem shade;
                    shade.rect = b.rect;
                    shade.color = {0, 0, 0, 0.25f};
                    ui_.items.push_back(shade);
                }
        if (!controls_.stickHeld()) return;
        float r = controls_.radius();
        dw::Vec2 o = controls_.stickOrigin(), k = controls_.stickKnob();
        UiItem base;
        base.kind = UiItem::Kind::disc;
        base.rect = {o.x - r, o.y - r, 2 * r, 2 * r};
        base.color = {1, 1, 1, 0.25f};
        ui_.items.push_back(base);
        UiItem knob = base;
        knob.rect = {k.x - r * 0.45f, k.y - r * 0.45f, r * 0.9f, r * 0.9f};
        knob.color = {1, 1, 1, 0.7f};
        ui_.items.push_back(knob);
    }

    static constexpr int64_t kMousePointer = 0;
    dw::World& world_;
    const HostOptions& options_;
    Window& window_;
    GlRenderer& renderer_;
    SoundDevice& sound_;
    Controls controls_;
    Feedback feedback_;
    WorldView worldView_;
    UiView ui_;
    dw::Vec2 mouseDelta_;
    int windowWidth_ = 1, windowHeight_ = 1, screenWidth_ = 1, screenHeight_ = 1;
    bool requested_ = false;
    int requestedWidth_ = 1, requestedHeight_ = 1;
    bool minimised_ = false;
    Uint64 last_ = 0;
    const double frequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
    double elapsed_ = 0;
    bool keptAwake_ = false;
    bool done_ = false;
    bool screenshotAsked_ = false;
};

int runScreenshot(dw::World& world, const HostOptions& options, Window& window, GlRenderer& renderer,
                  const std::function<void()>& loadFirstScene) {
    constexpr double kDefaultSeconds = 6;
    int pw = 0, ph = 0;
    window.drawableSize(pw, ph);
    int lw = 0, lh = 0;
    logicalScreen(pw, ph, lw, lh);
    world.device().setResolution(lw, lh, false);
    loadFirstScene();

    // The world runs exactly as on the headless host.
    dw::ScriptRunner runner(world, std::cout, static_cast<float>(options.dt));
    runner.setTimeLimit(options.seconds);
    if (options.addCommands) options.addCommands(runner);
    // The window's own feedback follows the run as it would in a window, so that a shot shows it mid-way.
    Feedback feedback;
    UiView followed;
    runner.afterFrame = [&](float dt) {
        gatherScreen(world, followed);
        feedback.frame(world, dt, followed);
    };
    if (int rc = runner.runScriptOrSeconds(options.script, kDefaultSeconds, std::cin, std::cerr)) return rc;
    runner.afterFrame = nullptr;

    OffscreenTarget target(pw, ph);
    if (!target.complete()) {
        std::cerr << "deskwork: cannot make an off-screen framebuffer for the screenshot\n";
        return 1;
    }
    target.bind();
    WorldView worldView;
    UiView ui;
    gatherWorld(world, worldView);
    gatherScreen(world, ui);
    feedback.frame(world, 0, ui);
    renderer.draw(worldView, ui, pw, ph);
    RgbaImage image = GlRenderer::readPixels(pw, ph);
    std::string error;
    if (!writeImage(*options.screenshot, image, error)) {
        std::cerr << "deskwork: " << error << '\n';
        return 1;
    }
    std::cerr << "deskwork: wrote " << *options.screenshot << " (" << pw << "x" << ph << ", " << runner.elapsed()
              << " s of game)\n";
    if (!runner.quitSeen()) world.quit();
    return 0;
}

}  // namespace

struct OffscreenDrawer::Impl {
    dw::World& world;
    int width, height;
    Window window;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<OffscreenTarget> target;
    std::string error;
    WorldView worldView;
    UiView ui;
    Impl(dw::World& w, int wd, int ht) : world(w), width(wd), height(ht) {}
};

OffscreenDrawer::OffscreenDrawer(dw::World& world, int width, int height, const std::string& fontDir)
    : impl_(std::make_unique<Impl>(world, width, height)) {
    Impl& d = *impl_;
    if (!d.window.open(width, height, true, d.error)) return;
    d.renderer = std::make_unique<GlRenderer>(
        FontFiles{fontDir + "/DejaVuSans.ttf", fontDir + "/DejaVuSans-Bold.ttf", world.service<dw::Content>().root()});
    if (!d.renderer->error().empty()) {
        d.error = d.renderer->error();
        return;
    }
    d.target = std::make_unique<OffscreenTarget>(width, height);
    if (!d.target->complete()) d.error = "no off-screen framebuffer";
    int lw = 0, lh = 0;
    logicalScreen(width, height, lw, lh);
    world.device().setResolution(lw, lh, false);
}

OffscreenDrawer::~OffscreenDrawer() {
    // The GL objects go before their context.
    impl_->target.reset();
    impl_->renderer.reset();
}

const std::string& OffscreenDrawer::error() const { return impl_->error; }

OffscreenDrawer::Times OffscreenDrawer::frame() {
    Impl& d = *impl_;
    Times t;
    if (!d.error.empty()) return t;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 start = SDL_GetPerformanceCounter();
    gatherWorld(d.world, d.worldView);
    gatherScreen(d.world, d.ui);
    Uint64 gathered = SDL_GetPerformanceCounter();
    d.target->bind();
    d.renderer->draw(d.worldView, d.ui, d.width, d.height);
    GlRenderer::finish();
    Uint64 drawn = SDL_GetPerformanceCounter();
    t.gather = static_cast<double>(gathered - start) / frequency;
    t.draw = static_cast<double>(drawn - gathered) / frequency;
    return t;
}

#if defined(__EMSCRIPTEN__)
namespace {

// The game in a browser page: made once, never freed, since the browser's frame loop calls it after main returns.
struct BrowserGame {
    HostOptions options;
    Window window;
    std::unique_ptr<GlRenderer> renderer;
    SoundDevice sound;
    std::unique_ptr<Session> session;
    std::unique_ptr<dw::ScriptRunner> dumper;  // for the page's dumps
    std::ostringstream dumpOut;
    std::string lastDump;
};
BrowserGame* browserGame = nullptr;

// The page's CSS size of the canvas, which the window takes (SDL then draws it at the device's pixel ratio).
void canvasSize(int& w, int& h) {
    double cw = 0, ch = 0;
    if (emscripten_get_element_css_size("#canvas", &cw, &ch) == EMSCRIPTEN_RESULT_SUCCESS && cw >= 1 && ch >= 1) {
        w = static_cast<int>(cw);
        h = static_cast<int>(ch);
    }
}

int runInBrowser(dw::World& world, const HostOptions& options, const std::function<void()>& loadFirstScene) {
    auto* game = new BrowserGame{};
    game->options = options;
    std::string error;
    int width = options.width, height = options.height;
    canvasSize(width, height);
    if (!game->window.open(width, height, false, error)) {
        std::cerr << "deskwork: no WebGL2 canvas: " << error << '\n';
        return 1;
    }
    world.service<dw::Fonts>().setSearchRoot(options.contentRoot);
    game->renderer = std::make_unique<GlRenderer>(fontFiles(options));
    if (!game->renderer->error().empty()) {
        std::cerr << "deskwork: cannot draw: " << game->renderer->error() << '\n';
        return 1;
    }
    world.device().linkOpener = dw::openUrlWithSystem;
    auto& audio = world.service<dw::Audio>();
    if (game->sound.open(error)) {
        dw::AudioEvent volume;
        volume.kind = dw::AudioEvent::Kind::listenerVolume;
        volume.listenerVolume = audio.listenerVolume();
        game->sound.mixer()->listenerVolume(volume);
        audio.setOutput(game->sound.mixer());
    } else {
        dw::log::info("no sound ({}): the game runs muted", error);
    }
    // Saves reach IndexedDB only when the page copies the data directory there.
    world.storage().changed = [] { EM_ASM(if (Module.deskworkSync) Module.deskworkSync();); };
    game->session = std::make_unique<Session>(world, game->options, game->window, *game->renderer, game->sound);
    game->dumper = std::make_unique<dw::ScriptRunner>(world, game->dumpOut, static_cast<float>(options.dt));
    game->session->updateScreen();
    loadFirstScene();
    browserGame = game;
    game->session->startBrowserLoop();
    return 0;
}

}  // namespace

// What the page calls.
extern "C" {

// The world (or one object or component, as the headless host's dump command takes it) as one JSON line; the
// text lives until the next call. Empty before the game runs.
EMSCRIPTEN_KEEPALIVE const char* deskwork_dump(const char* target) {
    if (!browserGame) return "";
    std::string error;
    browserGame->lastDump = browserGame->dumper->dump(target ? target : "", error);
    if (!error.empty()) browserGame->lastDump = nlohmann::json({{"error", error}}).dump();
    return browserGame->lastDump.c_str();
}

// Where a widget (by object id) is on the screen, in the logical screen's units (y up), with that screen's size:
// {"x","y","width","height","screenWidth","screenHeight"}; {} when there is no such widget.
EMSCRIPTEN_KEEPALIVE const char* deskwork_screen_rect(const char* id) {
    if (!browserGame) return "{}";
    dw::World& world = browserGame->session->world();
    dw::Object* o = world.findById(id ? id : "");
    dw::LayoutRect* layout = o ? o->getComponent<dw::LayoutRect>() : nullptr;
    if (!layout) return "{}";
    auto w = static_cast<float>(world.device().screenWidth()), h = static_cast<float>(world.device().screenHeight());
    dw::Rect r = layout->screenRect(w, h);
    browserGame->lastDump =
        nlohmann::json(
            {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}, {"screenWidth", w}, {"screenHeight", h}})
            .dump();
    return browserGame->lastDump.c_str();
}

// The tab hidden or the page closing (1), or back (0). The browser stops calling frames at once, so this cannot
// wait for the window's events.
EMSCRIPTEN_KEEPALIVE void deskwork_set_hidden(int hidden) {
    if (browserGame) browserGame->session->setBackground(hidden != 0);
}

}  // extern "C"
#endif

int run(dw::World& world, const HostOptions& options, const std::function<void()>& loadFirstScene) {
#if defined(__EMSCRIPTEN__)
    if (!options.screenshot) return runInBrowser(world, options, loadFirstScene);
#endif
    const bool shot = options.screenshot.has_value();
    // SDL is shut down last, after the window and the sound device.
    struct SdlLibrary {
        ~SdlLibrary() { SDL_Quit(); }
    } sdl;
    Window window;
    std::string error;
    int width = options.width, height = options.height;
    auto& prefs = world.prefs();
    const bool remembered =
        !shot && !options.sizeGiven && prefs.hasKey("window.width") && prefs.hasKey("window.height");
    if (remembered) {
        width = std::clamp(prefs.getInt("window.width"), 64, 16384);
        height = std::clamp(prefs.getInt("window.height"), 64, 16384);
    }
    if (!window.open(width, height, shot, error)) {
        std::cerr << "deskwork: cannot open a window: " << error
                  << " (set SDL_VIDEODRIVER=offscreen without a display, or run with --headless)\n";
        return 1;
    }
    world.service<dw::Fonts>().setSearchRoot(options.contentRoot);
    GlRenderer renderer(fontFiles(options));
    if (!renderer.error().empty()) {
        std::cerr << "deskwork: cannot draw: " << renderer.error() << '\n';
        return 1;
    }
    if (shot) return runScreenshot(world, options, window, renderer, loadFirstScene);

    world.device().linkOpener = dw::openUrlWithSystem;
    SoundDevice sound;
    auto& audio = world.service<dw::Audio>();
    if (sound.open(error)) {
        dw::AudioEvent volume;
        volume.kind = dw::AudioEvent::Kind::listenerVolume;
        volume.listenerVolume = audio.listenerVolume();
        sound.mixer()->listenerVolume(volume);
        audio.setOutput(sound.mixer());
    } else {
        dw::log::info("no sound device ({}): the game runs muted", error);
    }

    if (remembered && prefs.hasKey("window.x") && prefs.hasKey("window.y"))
        window.place(prefs.getInt("window.x"), prefs.getInt("window.y"));
    if (options.fullscreen) window.setFullscreen(true);
    Session session(world, options, window, renderer, sound);
    session.updateScreen();
    loadFirstScene();
    int rc = session.run();
    // The world outlives this host: it must not reach the mixer once the device is gone.
    audio.setOutput(nullptr);
    sound.close();
    return rc;
}

}  // namespace windowed
