// The windowed host: a window (SDL2) in which the world is drawn (OpenGL ES 3.0) and played with the mouse or a
// touch screen and the keyboard, with sound when the machine has a sound device.
//
// The frame loop runs at real time, each frame's time clamped to `kMaxFrameSeconds`: events become the joystick
// axes, button clicks and keys; the world runs one frame; its state is gathered and drawn. Closing the window quits
// the app (the world's quit, which saves); minimising pauses it (which saves too) and no frames run until it is
// restored. Escape (a phone's back) closes the topmost panel through its own close button, or opens the settings
// when none is open; F11 toggles full screen; F12 saves the frame as a PNG in the data directory. The window's size
// and place are kept in the preferences ("window.width", "window.height", "window.x", "window.y") for the next run.
//
// Screenshot mode runs the world like the headless host (a fixed frame step, optionally a script), then draws one
// frame into an off-screen framebuffer and writes it to a file; it opens a hidden window only for the GL context and
// plays no sound.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dw {
class World;
class ScriptRunner;
}  // namespace dw

namespace windowed {

inline constexpr float kMaxFrameSeconds = 0.1f;

struct HostOptions {
    int width = 540, height = 960;          // window size in screen points
    bool fullscreen = false;                // interactive: start in full screen
    bool sizeGiven = false;                 // false: the last window's size and place (preferences) win
    std::optional<double> seconds;          // interactive: quit after this much real time; screenshot: time to run
    double dt = 0.02;                       // screenshot mode's frame step
    std::optional<std::string> screenshot;  // the file to write (".ppm" for PPM, else PNG)
    std::string script;                     // screenshot mode: a script of the headless host's commands, "-" for stdin
    std::string contentRoot;                // where label fonts are looked up
    std::string fontDir;                    // the default fonts' folder
    // Adds the game's script commands (advertising, walking) to screenshot mode's runner.
    std::function<void(dw::ScriptRunner&)> addCommands;
};

// Draws a world off screen at a fixed size, for measuring the renderer: a hidden window's GL context, the renderer
// and a framebuffer of that size, made once. The world's device gets that logical screen.
class OffscreenDrawer {
public:
    OffscreenDrawer(dw::World& world, int width, int height, const std::string& fontDir);
    ~OffscreenDrawer();
    OffscreenDrawer(const OffscreenDrawer&) = delete;
    OffscreenDrawer& operator=(const OffscreenDrawer&) = delete;
    // Empty when ready; else why not.
    const std::string& error() const;

    struct Times {
        double gather = 0;  // seconds spent gathering the scene from the world
        double draw = 0;    // seconds spent drawing it, up to the GL's finishing
    };
    // Gathers and draws one frame of the world as it is now.
    Times frame();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs the world (whose content is open, no scene loaded yet) in a window; `loadFirstScene` runs once the window
// exists and the world knows its screen. Returns the process's exit code: 0, 1 when there is no window to be had,
// 2 for a bad script.
int run(dw::World& world, const HostOptions& options, const std::function<void()>& loadFirstScene);

}  // namespace windowed
