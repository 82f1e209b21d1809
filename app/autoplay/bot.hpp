// A bot that plays the game as a sensible player would.
//
// It holds the joystick and presses on-screen buttons, nothing else: each frame it reads the state a dump shows
// (the progress record, the stations, the unlockable objects, the panels; read only), chooses a job, walks there
// on the walkable area keeping out of the trigger volumes it does not mean to use, and presses buttons the way a
// script's click does (only buttons that can be pressed now, at the start of the next frame). It draws no random
// numbers, so a run is as deterministic as the world it plays.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "autoplay/report.hpp"
#include "platform/core/handle.hpp"
#include "platform/math/math.hpp"

namespace dw {
class World;
class ScriptRunner;
class Collider;
class Object;
struct Aabb;
}  // namespace dw

namespace game {
class PlaceToUse;
class ObjectsToCreate;
}  // namespace game

namespace autoplay {

class Bot {
public:
    // `log` receives a line per game minute and the bot's notes.
    Bot(dw::World& world, dw::ScriptRunner& runner, std::ostream& log);

    // Plays one frame: decides, sets the stick, queues presses, advances the world by the runner's step.
    void frame();

    // --- what it recorded ---
    const std::vector<Sample>& samples() const { return samples_; }
    const std::vector<Purchase>& purchases() const { return purchases_; }
    const std::vector<LevelFigures>& levels() const { return levels_; }
    double time() const { return runTime_; }
    long frames() const { return frames_; }
    // Real seconds spent in the world's frames (the bot's own deciding left out).
    double worldSeconds() const { return worldSeconds_; }
    // The level being played (0 outside a level scene).
    int level() const { return level_; }
    // Whether level `n` has had every object paid off and its completion panel shown during this run.
    bool completed(int n) const;
    // Stops buying further levels on the map (a run that ends at one level's completion).
    int buyLevelsUpTo = 1 << 30;

private:
    enum class Job { none, pile, desk, folderPile, receiver, coins, pad, hireTable, upgradeTable, bonus, idle };
    struct Target {
        Job job = Job::none;
        dw::Ref<dw::Object> object;  // the station, pad or pickup
        dw::Ref<dw::Collider> volume;
        double startedAt = 0;
        double arrivedAt = -1;
        std::string name;
        int paidBefore = 0, stepBefore = 0;  // a pad's state when the bot set out for it
    };

    dw::World& world_;
    dw::ScriptRunner& runner_;
    std::ostream& log_;
    double runTime_ = 0;
    long frames_ = 0;
    double worldSeconds_ = 0;
    int level_ = 0;
    std::string scene_;
    Target target_;
    std::vector<dw::Vec3> path_;
    double planAt_ = -1;
    double pressAt_ = -10;
    double tableAt_ = -10;
    double lastProgressAt_ = 0;
    dw::Vec3 lastProgressPos_;
    double nextMapCheck_ = 0;
    std::map<std::string, double> avoidUntil_;  // object ids whose job failed lately
    // Walkable cells of the current scene, made again when the navigation mesh is.
    struct Grid {
        float x0 = 0, z0 = 0, cell = 0.25f;
        int nx = 0, nz = 0;
        int build = -1;
        std::string scene;
        std::vector<char> walkable;
    } grid_;

    // Recording.
    std::vector<Sample> samples_;
    std::vector<Purchase> purchases_;
    std::vector<LevelFigures> levels_;
    std::vector<double> levelPurchaseTimes_;
    std::map<std::string, int> padSteps_;
    std::map<std::string, int> padPaid_;
    int lastCoins_ = 0;
    std::vector<std::pair<double, int>> earnings_;  // (time, coins gained), the last minute's
    int upgradesSeen_ = -1, helpersSeen_ = -1;
    int rowLevels_[6] = {};
    double nextMinute_ = 60;
    std::vector<std::string> did_;
    std::map<std::string, int> didCount_;

    // --- deciding ---
    void decide();
    bool handlePanels();
    bool handleTable();
    void chooseJob();
    bool jobDone();
    void setTarget(Job job, dw::Object* object, dw::Collider* volume, const std::string& name);
    int incomePerMinute() const;
    // Price of a row's next step when it is worth buying now (free, or paid back within a few minutes).
    bool rowWorthIt(int row, int coins, int& price) const;

    // --- walking ---
    void steer();
    void stop();
    bool plan(dw::Vec3 from);
    void ensureGrid();
    bool inside(dw::Vec3 p, const dw::Aabb& box, float margin) const;

    // --- pressing ---
    bool press(const std::string& ref);
    bool visible(const std::string& ref) const;

    // --- recording ---
    void record();
    void note(const std::string& what);
    void enterLevel(int n);
};

}  // namespace autoplay
