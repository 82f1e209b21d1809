// A component that appends each hook it receives to a shared list, so tests can read the order of events.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.hpp"

namespace testing_support {

using Log = std::vector<std::string>;

class Recorder : public dw::Component {
    DW_COMPONENT(Recorder)
public:
    Recorder(Log* log, std::string label, int order = 0) : log_(log), label_(std::move(label)), order_(order) {}
    int executionOrder() const override { return order_; }
    bool recordEveryFrame = true;

protected:
    void note(const char* what) { log_->push_back(label_ + ":" + what); }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onStart() override { note("start"); }
    void onUpdate() override {
        if (recordEveryFrame) note("update");
    }
    void onFixedUpdate() override {
        if (recordEveryFrame) note("fixed");
    }
    void onLateUpdate() override {
        if (recordEveryFrame) note("late");
    }
    void onApplicationPause(bool paused) override { note(paused ? "pause" : "resume"); }
    void onApplicationQuit() override { note("quit"); }
    void onDestroy() override { note("destroy"); }

    Log* log_;
    std::string label_;
    int order_;
};

// A fresh data directory under the system's temporary directory, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A world on its own temporary data directory.
struct WorldFixture {
    TempDir dir;
    std::unique_ptr<dw::World> world = make();
    std::unique_ptr<dw::World> make(uint64_t seed = 1) {
        dw::WorldConfig c;
        c.dataDir = dir.path();
        c.seed = seed;
        return std::make_unique<dw::World>(std::move(c));
    }
    // Runs `n` frames of `dt` seconds.
    void frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) world->frame(dt);
    }
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace testing_support
