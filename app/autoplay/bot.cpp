/*
 * Plays the game as a player would, through stick and button presses, and keeps figures on how it
 * goes. Each call of frame notices a change of scene, decides at intervals, steers, advances the
 * runner by one step and then records what changed. decide answers open panels first, then an open
 * table, then checks the job in hand and picks a new one if it is over. target_ ties these
 * together: setTarget fills it, plan turns its volume into path_, steer follows that path, and
 * jobDone says when to drop it. Purchases are found by comparing the game's state with what was
 * last seen, so recording follows the step.
 */
#include "autoplay/bot.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <queue>

#include "interface/balance_manager.hpp"
#include "interface/level_button.hpp"
#include "interface/ui_manager.hpp"
#include "level/bonus.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/host/script.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/physics/physics.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/visibility.hpp"
#include "progress/global_control.hpp"
#include "world/controller.hpp"
#include "world/objects_to_create.hpp"
#include "world/place_to_use.hpp"
#include "world/walk_command.hpp"

namespace autoplay {

using game::ObjectsToCreate;
using game::PlaceToUse;
using game::UpgradeRow;
using game::UseType;

namespace {

constexpr double kDecideEvery = 0.1;  // seconds between decisions; steering follows every frame
constexpr double kReplanEvery = 1.0;  // a path is found again this often
constexpr double kStuckAfter = 4.0;   // seconds without getting closer: the job is given up for a while
constexpr double kGiveUpFor = 20.0;   // and not tried again for this long
constexpr double kPressGap = 0.3;     // seconds between two presses, so the interface has answered the last
constexpr float kBodyRadius = 0.45f;  // the character's capsule (0.4) with a little room
// How far a planned path keeps off volumes it must not touch: the body's radius, the grid's half cell and some
// room for the pushes of the physics world.
constexpr float kKeepOff = 0.6f;
constexpr double kBackToFloor = 0.8;   // how far off the walkable area a path may start
constexpr double kPaybackMinutes = 4;  // an upgrade or a hire is worth its price when income covers it this fast

// Height is left out, so a body and a point on the floor compare as they look from above.
double floorDistance(dw::Vec3 a, dw::Vec3 b) {
    double dx = static_cast<double>(b.x) - a.x, dz = static_cast<double>(b.z) - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

dw::Vec3 centre(const dw::Aabb& b) {
    return {(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2};
}

bool usable(const dw::Collider* c) { return c && c->isActiveAndEnabled(); }

// Prefers the level manager's player and otherwise searches the scene. The result can be null, so
// callers test it.
game::Controller* character(dw::World& w) {
    if (game::LevelManager* lm = game::LevelManager::instance.get())
        if (game::Controller* c = lm->player.get()) return c;
    return w.findObjectOfType<game::Controller>();
}

// A number that rises when a pad's step is finished: the level of its place, or 0 and 1 for a
// target object that is hidden or shown. record and jobDone both compare it with an earlier value.
int padStep(const ObjectsToCreate& p) {
    const PlaceToUse* s = p.placeToUse.get();
    if (s) return s->placeLevel;
    if (const dw::Object* t = p.targetObject.get()) return t->activeInHierarchy() ? 1 : 0;
    return 0;
}

// Coins still to pay into a pad that takes payments now; 0 when it takes none.
int padRemaining(const ObjectsToCreate& p) {
    // A pad that is locked, finished, hidden or still moving its bar counts as taking nothing, so
    // chooseJob passes over it until that changes.
    if (!p.object().activeInHierarchy() || p.locked || p.FullyUpgraded() || p.updatingBar) return 0;
    if (!usable(p.myCollider.get())) return 0;
    // With a step price of 100 and 30 already paid, 70 is left. The floor of 0 covers a pad paid
    // beyond its step price.
    return std::max(0, p.CurrentStepPrice() - p.alreadyPaid);
}

// Indexed by the row's id with no range check, so this order has to follow the ids in UpgradeRow.
const char* rowName(int id) {
    static const char* names[] = {"hire", "helper speed", "helper capacity", "speed", "capacity", "profits"};
    return names[id];
}

// Coins one carried document brings at a desk: its own price, or a third of its receiver's for a folder desk.
double docValue(const PlaceToUse& desk, const std::vector<PlaceToUse*>& stations) {
    // With a receiver price of 30, a document is worth 10 at a folder desk. chooseJob leaves
    // avoided stations out of the list, so while the receivers are avoided such a desk is worth 0
    // and is not supplied.
    if (!desk.noMoney) return desk.itemPrice;
    for (PlaceToUse* s : stations)
        if (s->useType == UseType::placingFolders && s->object().activeInHierarchy()) return s->itemPrice / 3.0;
    return 0;  // folders nobody takes
}

}  // namespace

Bot::Bot(dw::World& world, dw::ScriptRunner& runner, std::ostream& log) : world_(world), runner_(runner), log_(log) {}

// A level entered more than once has several records; one completed record is enough.
bool Bot::completed(int n) const {
    for (auto& l : levels_)
        if (l.level == n && l.completed) return true;
    return false;
}

void Bot::frame() {
    if (world_.sceneName() != scene_) {
        scene_ = world_.sceneName();
        // The job and the path belong to the scene that is gone; the new one starts with a fresh
        // decision.
        target_ = {};
        path_.clear();
        int n = 0;
        // rfind from position 0 tests for the prefix, and 6 is its length: "Level_12" gives 12.
        // Other scenes leave level_ at 0, and then the bot neither decides nor records.
        if (scene_.rfind("Level_", 0) == 0) n = std::atoi(scene_.c_str() + 6);
        if (n > 0) enterLevel(n);
        level_ = n;
    }
    if (level_ > 0 && game::LevelManager::instance && game::GlobalControl::instance) {
        // At a step of 0.02 s this is every fifth frame. For steps above 0.2 s the quotient rounds
        // to 0, and the lower bound of 1 prevents a modulo by zero.
        if (frames_ % std::max(1L, std::lround(kDecideEvery / runner_.dt())) == 0) decide();
        steer();
    }
    // Times the game's step alone. The bot's own decisions and path searches lie outside it, so
    // they show in the run's wall time but not here.
    auto before = std::chrono::steady_clock::now();
    runner_.advance(runner_.dt());
    worldSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    // Moved on before record is called, so what happened in this step is dated at its end.
    runTime_ += runner_.dt();
    ++frames_;
    // During a level switch the progress record already names the next level: nothing of it is this level's.
    if (level_ > 0 && game::GlobalControl::instance && game::LevelManager::instance &&
        !game::GlobalControl::instance->levelSwitchInProgress)
        record();
}

// --- recording ---

void Bot::enterLevel(int n) {
    LevelFigures f;
    f.level = n;
    f.entered = runTime_;
    levels_.push_back(f);
    levelPurchaseTimes_.clear();
    padSteps_.clear();
    padPaid_.clear();
    // -1 means nothing has been seen yet: the first record stores the upgrades and helpers brought
    // along without counting them as purchases. The emptied padSteps_ does the same for pads.
    upgradesSeen_ = helpersSeen_ = -1;
    lastCoins_ = game::GlobalControl::instance ? game::GlobalControl::instance->coins : 0;
    if (!purchases_.empty() && purchases_.back().what == "Level_" + std::to_string(n)) purchases_.back().level = n;
    note(fmt::format("entered Level_{}", n));
}

// The first mention fixes the place in the minute's line and repeats raise the count, shown as
// "x3". did_ and didCount_ must be emptied together, or a repeated entry would count on without
// being listed.
void Bot::note(const std::string& what) {
    if (didCount_[what]++ == 0) did_.push_back(what);
}

// Adds up the gains of the last 60 seconds. Early in a run there is less than a minute to add, so
// the figure starts low; rowWorthIt sets a floor for that.
int Bot::incomePerMinute() const {
    int sum = 0;
    for (auto& [t, c] : earnings_)
        if (t > runTime_ - 60) sum += c;
    return sum;
}

void Bot::record() {
    game::GlobalControl& gc = *game::GlobalControl::instance;
    game::LevelManager& lm = *game::LevelManager::instance;
    LevelFigures& fig = levels_.back();
    // Shared by pads, upgrades and hires. The level's own list of times feeds the waiting figures
    // below; a level bought on the map goes into purchases_ directly and so does not shorten a
    // wait.
    auto bought = [&](const std::string& what, int price) {
        purchases_.push_back({runTime_, level_, what, price});
        levelPurchaseTimes_.push_back(runTime_);
        ++fig.purchases;
        note(what);
    };
    // Gains are net per frame: 10 earned and 4 spent in the same step count as 6, and a step that
    // spends more than it earns adds nothing.
    if (gc.coins > lastCoins_) earnings_.push_back({runTime_, gc.coins - lastCoins_});
    while (!earnings_.empty() && earnings_.front().first < runTime_ - 60) earnings_.erase(earnings_.begin());
    // Pads: each step they reach is a purchase (its price is what the step cost).
    for (ObjectsToCreate* p :
         frames_ % 5 == 0 ? world_.findObjectsOfType<ObjectsToCreate>(true) : std::vector<ObjectsToCreate*>()) {
        const std::string& id = p->object().id();
        // A payment the bot did not walk there for: a pad in the way.
        int& paidBefore = padPaid_[id];
        if (p->alreadyPaid > paidBefore && target_.object.get() != &p->object() && !padSteps_.empty())
            note("paid into " + id + " on the way");
        paidBefore = p->alreadyPaid;
        int step = padStep(*p);
        auto it = padSteps_.find(id);
        // First sight of a pad in this level: its step is the starting point, not a purchase.
        if (it == padSteps_.end()) {
            padSteps_[id] = step;
            continue;
        }
        if (step > it->second) {
            // Prices are stored from index 0, so reaching step 3 looks up index 2. A pad without a
            // place has one step, at index 0. A missing price counts as 0.
            int index = p->placeToUse ? step - 1 : 0;
            int price = index < static_cast<int>(p->levelPrices.size()) ? p->levelPrices[index] : 0;
            bought(p->placeToUse ? fmt::format("{} step {}", id, step) : id, price);
            it->second = step;
        }
    }
    int upgrades = 0;
    for (int id = UpgradeRow::staffSpeed; id < UpgradeRow::count; ++id) {
        // upgradeRowKind gives a pointer to the member of GlobalControl that holds this row's
        // level. Hires are not taken from here but from helpersAmount below.
        int now = gc.*game::upgradeRowKind(static_cast<UpgradeRow::Id>(id)).level;
        upgrades += now;
        // The price is read from the fall in the balance since the last frame: 500 down to 380 is
        // 120. Coins earned in the same step lower that figure, and a free step comes out as 0.
        if (upgradesSeen_ >= 0 && now > rowLevels_[id])
            bought(fmt::format("{} {}", rowName(id), now), std::max(0, lastCoins_ - gc.coins));
        rowLevels_[id] = now;
    }
    if (helpersSeen_ >= 0 && gc.helpersAmount > helpersSeen_) {
        bought(fmt::format("hire {}", gc.helpersAmount), std::max(0, lastCoins_ - gc.coins));
        if (!fig.firstHelper) fig.firstHelper = runTime_;
    }
    // Stored after the comparisons above, which need the values of the frame before; moving these
    // lines up would hide every purchase.
    upgradesSeen_ = upgrades;
    helpersSeen_ = gc.helpersAmount;
    lastCoins_ = gc.coins;
    // Both figures stay as they were at completion, whatever the progress record says afterwards.
    if (!fig.completed) {
        fig.paid = gc.unlockedObjects;
        fig.total = lm.maxObjectToUnlock;
    }
    // Worked out again each frame from the level's purchase times. The first call has no end to
    // its span, the second ends it 300 s after entry for the first five minutes.
    fig.longestWait = longestGap(fig.entered, levelPurchaseTimes_, std::numeric_limits<double>::infinity());
    fig.fiveMinuteWait = longestGap(fig.entered, levelPurchaseTimes_, fig.entered + 300);
    // Completion needs the full count and the closing panel on screen. This runs right after the
    // step that shows the panel, before the next decision can press it away.
    if (!fig.completed && fig.total > 0 && fig.paid >= fig.total)
        if (game::UI_Manager* ui = game::UI_Manager::instance.get())
            if (ui->gameOverUIHolder && dw::visibleOnScreen(*ui->gameOverUIHolder)) {
                fig.completed = runTime_;
                note("completed");
                // Taken at once so the chart has a point at the completion itself. The sampling by
                // seconds below then finds a sample of this moment and adds no second one.
                samples_.push_back({runTime_, gc.coins, gc.unlockedObjects, lm.maxObjectToUnlock, level_});
            }
    // A sample a second for the chart.
    if (samples_.empty() || runTime_ - samples_.back().time >= 1.0 - 1e-9)
        samples_.push_back({runTime_, gc.coins, gc.unlockedObjects, lm.maxObjectToUnlock, level_});
    if (runTime_ + 1e-9 >= nextMinute_) {
        std::string did;
        for (auto& d : did_)
            did += (did.empty() ? "" : ", ") + d + (didCount_[d] > 1 ? fmt::format(" x{}", didCount_[d]) : "");
        log_ << fmt::format("{} Level_{} balance {} income/min {} paid {}/{} helpers {} upgrades {} | {}\n",
                            clock(runTime_), level_, gc.coins, incomePerMinute(), gc.unlockedObjects,
                            lm.maxObjectToUnlock, gc.helpersAmount, upgrades, did.empty() ? "-" : did);
        did_.clear();
        didCount_.clear();
        // Moved by a fixed 60 rather than set from the current time, so the lines do not drift by
        // fractions of a frame.
        nextMinute_ += 60;
    }
}

// --- pressing ---

bool Bot::visible(const std::string& ref) const {
    dw::Object* o = runner_.findObject(ref);
    return o && dw::visibleOnScreen(*o);
}

// False means either that the last press is too recent or that the button is missing, hidden or
// disabled. Callers do not tell these apart; they try again at a later decision.
bool Bot::press(const std::string& ref) {
    if (runTime_ - pressAt_ < kPressGap) return false;
    dw::Object* o = runner_.findObject(ref);
    if (!o) return false;
    dw::Button* b = o->getComponent<dw::Button>();
    if (!b || !b->visible() || !b->interactable) return false;
    dw::Ref<dw::Button> button(b);
    // As a script's press: at the start of the next frame, and only if it can still be pressed then.
    world_.post([button] {
        if (dw::Button* pressed = button.get()) pressed->click();
    });
    // Counted from when the click is queued, not from when it takes effect, so a second press
    // cannot be queued in the same decision.
    pressAt_ = runTime_;
    return true;
}

// --- deciding ---

void Bot::decide() {
    // The stick is released as well, otherwise the character would go on walking behind the panel
    // with its last tilt.
    if (handlePanels()) {
        stop();
        return;
    }
    if (handleTable()) return;
    if (target_.job != Job::none) {
        if (!jobDone()) return;
        // A volume trades on entering: the same one is used again only after walking out of it.
        if (dw::Object* o = target_.object.get()) avoidUntil_[o->id().empty() ? o->name() : o->id()] = runTime_ + 2;
        target_ = {};
    }
    chooseJob();
}

// Panels in front of the office: answered before anything else, as a player would.
bool Bot::handlePanels() {
    game::UI_Manager* ui = game::UI_Manager::instance.get();
    if (!ui) return false;
    // An advertisement on screen is watched to the end.
    if (dw::Object* ad = world_.findById("AdPlaceholder"); ad && ad->activeInHierarchy()) return true;
    // Searches by name too, for an advertisement that does not carry this text as its id.
    for (dw::Object* o : world_.objects())
        if (o->name() == "AdPlaceholder" && o->activeInHierarchy()) return true;
    auto shown = [](const dw::Ref<dw::Object>& holder) { return holder && dw::visibleOnScreen(*holder); };
    // Bonus panels grant their reward only for an advertisement: it is worth the few seconds.
    struct BonusPanel {
        const dw::Ref<dw::Object>& holder;
        const char* path;
    };
    for (BonusPanel b : {BonusPanel{ui->bonusUIHolder, "bonusUIHolder/window/watchAd"},
                         BonusPanel{ui->bonusWheelUiHolder, "bonusWheelUiHolder/window/watchAd"},
                         BonusPanel{ui->bonusCapacityUiHolder, "bonusCapacityUiHolder/window/watchAd"},
                         BonusPanel{ui->bonusProfitsUiHolder, "bonusProfitsUiHolder/window/watchAd"}})
        if (shown(b.holder)) {
            // Returns true even when the press is refused: the panel is still in front, so nothing
            // else may be decided until it closes.
            if (press(b.path)) note("watched a bonus advertisement");
            return true;
        }
    if (shown(ui->offlineRewardUIHolder)) {
        // The doubled reward is tried first. Within the gap after a press both calls are refused,
        // so the plain claim goes through only when the double button itself cannot be pressed.
        if (press("offlineRewardUIHolder/window/double") || press("offlineRewardUIHolder/window/claim"))
            note("claimed the offline reward");
        return true;
    }
    if (shown(ui->watchedAdsRewardHolder)) {
        if (press("watchedAdsRewardHolder/window/collect")) note("collected the advertisement reward");
        return true;
    }
    if (shown(ui->rateUIHolder)) {
        // The same pattern: the confirming button is reached when the star cannot be pressed, and
        // shortly after another press neither is.
        if (!press("star5")) press("okButton");
        return true;
    }
    if (shown(ui->badRatequestoinUIHolder)) {
        press("badRatequestoinUIHolder/window/close");
        return true;
    }
    if (shown(ui->nomoneyHolder)) {
        press("nomoneyHolder/window/ok");
        return true;
    }
    if (shown(ui->soonUIHolder)) {
        press("soonUIHolder/window/close");
        return true;
    }
    if (shown(ui->settungsUIHolder)) {
        press("settungsUIHolder/window/closeSettings");
        return true;
    }
    if (shown(ui->gameOverUIHolder)) {
        if (press("gameOverUIHolder/window/keepPlaying")) note("went on to the map");
        return true;
    }
    // The map: the next level when it can be paid, else back to work.
    game::GlobalControl* gc = game::GlobalControl::instance.get();
    int next = gc ? gc->unlockedLevel : 0;
    // Stays -1 when no button on the map carries the next level's number, which rules out buying
    // it.
    int price = -1;
    for (game::LevelButton* b : world_.findObjectsOfType<game::LevelButton>(true))
        if (b->levelNumber == next) price = b->price;
    // The next level must lie beyond the one being played, within the limit set for the run, and
    // be covered by the balance.
    bool canBuy = next > level_ && next <= buyLevelsUpTo && price >= 0 && gc && gc->coins >= price;
    if (shown(ui->nextLevelHolder)) {
        if (canBuy) {
            // Recorded under the next level's number, because level_ still names the old one until
            // the scene changes.
            if (press("nextLevelHolder/window/go"))
                purchases_.push_back({runTime_, next, "Level_" + std::to_string(next), price});
        } else {
            press("nextLevelHolder/window/cancel");
        }
        return true;
    }
    if (shown(ui->prevLevelHolder)) {
        press("prevLevelHolder/window/cancel");
        return true;
    }
    if (shown(ui->currentLevelHolder)) {
        press("currentLevelHolder/window/ok");
        return true;
    }
    if (shown(ui->mapUIHolder)) {
        // Right after the map opens the gap refuses both presses, so closing does not undo the
        // visit before the level button has had its turn.
        if (!canBuy || !press("levelButton" + std::to_string(next))) press("mapUIHolder/window/close");
        return true;
    }
    // A finished level whose next one has become affordable: to the map.
    if (canBuy && runTime_ >= nextMapCheck_) {
        // Set before the press, so a visit to the map that leads nowhere is repeated after ten
        // seconds rather than at the next decision.
        nextMapCheck_ = runTime_ + 10;
        if (press("mapButton")) return true;
    }
    return false;
}

// Says whether a row is affordable and pays for itself soon enough. price is meaningful to the
// caller only when the result is true.
bool Bot::rowWorthIt(int id, int coins, int& price) const {
    game::UI_Manager* ui = game::UI_Manager::instance.get();
    if (!ui) return false;
    const UpgradeRow& row = ui->upgradeRows[id];
    if (!row.btn) return false;
    // A closed panel's buttons show the balance of its last opening: only an open one's are current.
    if (dw::visibleOnScreen(row.btn->object()) && !row.btn->interactable) return false;
    std::optional<int> p = ui->CurrentRowPrice(static_cast<UpgradeRow::Id>(id));
    if (!p || *p > coins) return false;
    price = *p;
    // A free step is taken whatever the income or the number of helpers.
    if (price == 0) return true;
    // Helper rows only once there are helpers to make faster.
    if ((id == UpgradeRow::staffSpeed || id == UpgradeRow::staffCapacity) && game::GlobalControl::instance &&
        game::GlobalControl::instance->helpersAmount == 0)
        return false;
    // At an income of 100 a minute, up to 400 is accepted. At 10 a minute the floor of 30 applies
    // and the limit is 120, so a slow start does not rule out the first upgrades.
    return price <= kPaybackMinutes * std::max(incomePerMinute(), 30);
}

// A table's panel open (the character stands in its volume): buy what is worth it, then walk on. The first
// opening holds the character until its free step is taken, which is always worth it.
bool Bot::handleTable() {
    game::UI_Manager* ui = game::UI_Manager::instance.get();
    game::GlobalControl* gc = game::GlobalControl::instance.get();
    if (!ui || !gc) return false;
    bool atTable = target_.job == Job::hireTable || target_.job == Job::upgradeTable;
    bool hire = ui->staffHolder && dw::visibleOnScreen(*ui->staffHolder);
    bool upgrade = ui->upgradeHolder && dw::visibleOnScreen(*ui->upgradeHolder);
    if (!hire && !upgrade) {
        if (atTable && target_.arrivedAt >= 0 && runTime_ - target_.arrivedAt > 2) target_ = {};  // it did not open
        return false;
    }
    std::vector<int> rows;
    if (hire) rows.insert(rows.end(), {UpgradeRow::staff, UpgradeRow::staffCapacity, UpgradeRow::staffSpeed});
    if (upgrade) rows.insert(rows.end(), {UpgradeRow::playerCapacity, UpgradeRow::profits, UpgradeRow::playerSpeed});
    int best = -1, bestPrice = 0;
    for (int id : rows) {
        int price = 0;
        // Takes the cheapest row worth buying; the others are looked at again at a later decision
        // with the new balance.
        if (rowWorthIt(id, gc->coins, price) && (best < 0 || price < bestPrice)) best = id, bestPrice = price;
    }
    if (best >= 0) {
        stop();
        if (const dw::Button* b = ui->upgradeRows[best].btn.get()) {
            const dw::Object& o = b->object();
            press(o.id().empty() ? o.name() : o.id());
        }
        // Renewed at each decision that finds a row worth buying, even if the press was refused,
        // so the wait below runs from the last of them.
        tableAt_ = runTime_;
        return true;
    }
    if (runTime_ - tableAt_ < 0.6) {  // the last press is still being answered
        stop();
        return true;
    }
    if (atTable) {
        if (dw::Object* o = target_.object.get()) avoidUntil_[o->id().empty() ? o->name() : o->id()] = runTime_ + 30;
        target_ = {};
    }
    return false;
}

void Bot::setTarget(Job job, dw::Object* object, dw::Collider* volume, const std::string& name) {
    if (target_.job == job && target_.object.get() == object) return;
    target_ = {};
    target_.job = job;
    target_.object = dw::Ref<dw::Object>(object);
    target_.volume = dw::Ref<dw::Collider>(volume);
    target_.startedAt = runTime_;
    target_.name = name;
    if (ObjectsToCreate* p = object ? object->getComponent<ObjectsToCreate>() : nullptr) {
        // Taken before the bot sets off. jobDone compares the pad with these two values to see
        // that a payment went in.
        target_.paidBefore = p->alreadyPaid;
        target_.stepBefore = padStep(*p);
    }
    if (std::getenv("DESKWORK_AUTOPLAY_TRACE")) log_ << "  " << clock(runTime_) << " -> " << name << '\n';
    path_.clear();
    // A negative time makes steer plan at its next call instead of waiting for the replanning
    // interval.
    planAt_ = -1;
    lastProgressAt_ = runTime_;
    // The check for being stuck starts from here, so time spent standing before this job does not
    // count against it.
    if (game::Controller* c = character(world_)) lastProgressPos_ = c->Root().position();
}

// Whether the job in hand is over (done, or not worth going on with).
bool Bot::jobDone() {
    game::Controller* c = character(world_);
    dw::Object* o = target_.object.get();
    // A target that has vanished, been hidden or lost its usable volume ends the job, which also
    // lets the lines below use it without further tests.
    if (!c || !o || !o->activeInHierarchy() || !usable(target_.volume.get())) return true;
    dw::Vec3 at = c->Root().position();
    bool in = inside(at, target_.volume->bounds(), 0.3f);
    if (!in) {
        // Stuck: no closer for a while.
        double d = floorDistance(at, lastProgressPos_);
        if (d > 0.5) {
            lastProgressPos_ = at;
            lastProgressAt_ = runTime_;
        } else if (runTime_ - lastProgressAt_ > kStuckAfter) {
            avoidUntil_[o->id().empty() ? o->name() : o->id()] = runTime_ + kGiveUpFor;
            note("gave up on " + target_.name);
            return true;
        }
        if (target_.arrivedAt >= 0) return true;  // walked in and out again: done
        return false;
    }
    // Set on the first decision that finds the character in or within 0.3 of the volume. Staying
    // times count from here, and leaving afterwards ends the job.
    if (target_.arrivedAt < 0) target_.arrivedAt = runTime_;
    double stay = runTime_ - target_.arrivedAt;
    switch (target_.job) {
        case Job::pile: {
            PlaceToUse* pile = o->getComponent<PlaceToUse>();
            int carried = c->playerDocsAmount;
            // The amount to carry is one limit that documents and folders are each compared with.
            bool full = carried >= c->playerAmountToCarry;
            // Waits for the pile's next documents while they come soon.
            return full || stay > 8 || (pile && pile->itemAmount == 0 && stay > pile->spawnTime + 0.6);
        }
        case Job::folderPile: {
            bool full = c->playerFolderAmount >= c->playerAmountToCarry;
            return full || stay > 6;
        }
        // Over when the hands are empty, or after a second, so a desk that stops taking documents
        // does not hold the character.
        case Job::desk: return c->playerDocsAmount == 0 || stay > 1.0;
        case Job::receiver: return c->playerFolderAmount == 0 || stay > 1.0;
        case Job::coins: return stay > 0.4;
        case Job::pad: {
            // Paid: off it at once, before a finished step's pad reports the body still on it as a new payment.
            ObjectsToCreate* p = o->getComponent<ObjectsToCreate>();
            return !p || p->alreadyPaid != target_.paidBefore || padStep(*p) != target_.stepBefore || stay > 1.0;
        }
        case Job::bonus: return stay > 1.0;
        default: return true;
    }
}

// The steps run in order and the first to find a target returns, so their order is the priority:
// moving one changes how the bot plays. If none finds a target, the job is cleared and the stick
// released.
void Bot::chooseJob() {
    game::Controller* c = character(world_);
    game::GlobalControl* gc = game::GlobalControl::instance.get();
    if (!c || !gc) return;
    dw::Vec3 at = c->Root().position();
    auto avoided = [&](dw::Object& o) {
        auto it = avoidUntil_.find(o.id().empty() ? o.name() : o.id());
        return it != avoidUntil_.end() && it->second > runTime_;
    };
    std::vector<PlaceToUse*> stations;
    // The list leaves out stations with no usable volume and those being avoided, so the steps
    // below need not test for either.
    for (PlaceToUse* s : world_.findObjectsOfType<PlaceToUse>())
        if (usable(s->myCollider.get()) && !avoided(s->object())) stations.push_back(s);
    auto nearest = [&](auto&& pred, auto&& score) -> PlaceToUse* {
        PlaceToUse* best = nullptr;
        double bestScore = -std::numeric_limits<double>::infinity();
        for (PlaceToUse* s : stations)
            if (pred(*s)) {
                // Twenty units of walking cost one point. A score of 10 at 40 units comes to 8 and
                // still beats a score of 7 close by, so distance matters mostly between near
                // equals.
                double v = score(*s) - 0.05 * floorDistance(at, s->Point().position());
                if (!best || v > bestScore) best = s, bestScore = v;
            }
        return best;
    };
    auto go = [&](Job job, PlaceToUse* s, const std::string& what) {
        setTarget(job, &s->object(), s->myCollider.get(), what + " " + s->object().id());
    };

    // 1. Hands full: where they are needed.
    if (c->playerDocsAmount > 0) {
        PlaceToUse* desk = nearest(
            [&](PlaceToUse& s) {
                return s.useType == UseType::placingDocuments && s.itemAmount < s.maxItemAmount &&
                       docValue(s, stations) > 0;
            },
            [&](PlaceToUse& s) {
                // Counts what the desk can take now: with 5 documents in hand, room for 3 and a
                // price of 10, the score is 30. A dear desk that is nearly full can lose to a
                // cheaper empty one.
                return docValue(s, stations) * std::min(c->playerDocsAmount, s.maxItemAmount - s.itemAmount);
            });
        // With no desk to go to, the documents stay in hand and the steps below are tried.
        if (desk) return go(Job::desk, desk, "carried documents to");
    }
    if (c->playerFolderAmount > 0) {
        PlaceToUse* r = nearest(
            [&](PlaceToUse& s) { return s.useType == UseType::placingFolders && s.itemAmount < s.maxItemAmount; },
            [](PlaceToUse&) { return 0.0; });
        if (r) return go(Job::receiver, r, "carried folders to");
    }
    // 2. Something to buy: the cheapest step the balance covers.
    ObjectsToCreate* pad = nullptr;
    int padPrice = 0, remainingPads = 0;
    ObjectsToCreate* cheapestAny = nullptr;
    int cheapestAnyPrice = 0;
    for (ObjectsToCreate* p : world_.findObjectsOfType<ObjectsToCreate>()) {
        int left = padRemaining(*p);
        if (left <= 0 || avoided(p->object())) continue;
        ++remainingPads;
        // Two choices are kept: the cheapest pad of all, for paying in parts, and the cheapest one
        // the balance covers in full.
        if (!cheapestAny || left < cheapestAnyPrice) cheapestAny = p, cheapestAnyPrice = left;
        if (left <= gc->coins && (!pad || left < padPrice)) pad = p, padPrice = left;
    }
    // The tables, when what they sell is worth it now.
    auto tableJob = [&](UseType type, std::initializer_list<int> rows) -> PlaceToUse* {
        // A table comes before the pad only if a row worth buying costs less than what the pad
        // still needs. It answers where to go; which row is pressed is chosen in handleTable from
        // the balance at that time.
        for (PlaceToUse* s : stations)
            if (s->useType == type)
                for (int id : rows) {
                    int price = 0;
                    if (rowWorthIt(id, gc->coins, price) && (!pad || price < padPrice)) return s;
                }
        return nullptr;
    };
    if (PlaceToUse* t =
            tableJob(UseType::hireTableSpot, {UpgradeRow::staff, UpgradeRow::staffCapacity, UpgradeRow::staffSpeed}))
        return setTarget(Job::hireTable, &t->object(), t->myCollider.get(), "hiring table");
    if (PlaceToUse* t = tableJob(UseType::upgradeTableSpot,
                                 {UpgradeRow::playerCapacity, UpgradeRow::profits, UpgradeRow::playerSpeed}))
        return setTarget(Job::upgradeTable, &t->object(), t->myCollider.get(), "upgrade table");
    if (pad) return setTarget(Job::pad, &pad->object(), pad->myCollider.get(), "paid " + pad->object().id());
    // The last big price is paid in parts rather than waited for whole.
    if (remainingPads == 1 && cheapestAny && gc->coins >= std::max(50, cheapestAnyPrice / 4))
        return setTarget(Job::pad, &cheapestAny->object(), cheapestAny->myCollider.get(),
                         "paid into " + cheapestAny->object().id());
    // 3. A bonus pickup in view.
    for (game::Bonus* b : world_.findObjectsOfType<game::Bonus>()) {
        dw::Collider* v = b->object().getComponent<dw::Collider>();
        if (usable(v) && !avoided(b->object()) && floorDistance(at, b->object().transform().position()) < 25)
            return setTarget(Job::bonus, &b->object(), v, "bonus " + b->object().id());
    }
    // 4. Coins lying on a spot.
    PlaceToUse* spot = nearest([](PlaceToUse& s) { return s.useType == UseType::pickingCoin && s.itemAmount > 0; },
                               [](PlaceToUse& s) { return static_cast<double>(s.itemAmount); });
    // A small heap is passed over while documents are in hand. The last lines of this method come
    // back to it when there is nothing better.
    if (spot && (spot->itemAmount >= 10 || c->playerDocsAmount == 0)) return go(Job::coins, spot, "collected coins at");
    // 5. Folders to carry to a receiver with room.
    bool receiverRoom = false;
    // Checked first, because folders taken with no receiver to put them down at would only fill
    // the hands.
    for (PlaceToUse* s : stations)
        if (s->useType == UseType::placingFolders && s->itemAmount < s->maxItemAmount) receiverRoom = true;
    if (receiverRoom && c->playerDocsAmount == 0) {
        // Two points a folder: one more folder outweighs 40 units of walking.
        PlaceToUse* fp = nearest([](PlaceToUse& s) { return s.useType == UseType::pickingFolders && s.itemAmount > 0; },
                                 [](PlaceToUse& s) { return 2.0 * s.itemAmount; });
        if (fp) return go(Job::folderPile, fp, "took folders from");
    }
    // 6. Documents for a desk with room: the pile with most, the desks that pay most.
    bool deskRoom = false;
    for (PlaceToUse* s : stations)
        if (s->useType == UseType::placingDocuments && s->itemAmount < s->maxItemAmount && docValue(*s, stations) > 0)
            deskRoom = true;
    if (deskRoom && c->playerFolderAmount == 0 && c->playerDocsAmount < c->playerAmountToCarry) {
        // An empty pile is allowed, with a score of 0: jobDone lets the character wait there for
        // the next documents.
        PlaceToUse* pile = nearest([](PlaceToUse& s) { return s.useType == UseType::pickingDocuments; },
                                   [](PlaceToUse& s) { return static_cast<double>(s.itemAmount); });
        if (pile) return go(Job::pile, pile, "took documents from");
    }
    if (spot) return go(Job::coins, spot, "collected coins at");
    target_ = {};
    stop();
}

// --- walking ---

bool Bot::inside(dw::Vec3 p, const dw::Aabb& b, float margin) const {
    // Tests the floor rectangle alone, widened by margin on all four sides; height plays no part.
    return p.x >= b.min.x - margin && p.x <= b.max.x + margin && p.z >= b.min.z - margin && p.z <= b.max.z + margin;
}

void Bot::ensureGrid() {
    auto& nav = world_.service<dw::Navigation>();
    // The grid is costly to sample, so it is kept until the scene changes or the navigation has
    // been built again.
    if (grid_.scene == world_.sceneName() && grid_.build == nav.buildCount()) return;
    grid_.scene = world_.sceneName();
    grid_.build = nav.buildCount();
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    bool any = false;
    for (dw::NavSurface* f : world_.findObjectsOfType<dw::NavSurface>())
        for (float sx : {-0.5f, 0.5f})
            for (float sz : {-0.5f, 0.5f}) {
                // Each corner is turned into world space, so moved, scaled or rotated surfaces are
                // covered too. The surface's size.y runs along its local z.
                dw::Vec3 p = f->object().transform().transformPoint(
                    {f->center.x + sx * f->size.x, f->center.y, f->center.z + sz * f->size.y});
                // The first corner sets all four bounds; starting from 0 would stretch the grid to
                // the origin for an office lying elsewhere.
                if (!any) minX = maxX = p.x, minZ = maxZ = p.z, any = true;
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
            }
    grid_.x0 = minX;
    grid_.z0 = minZ;
    // One column more than the divisions, so both edges have cells: 10 units at a cell of 0.5 give
    // 21. Without a surface the size is 0 and plan refuses.
    grid_.nx = any ? static_cast<int>((maxX - minX) / grid_.cell) + 1 : 0;
    grid_.nz = any ? static_cast<int>((maxZ - minZ) / grid_.cell) + 1 : 0;
    grid_.walkable.assign(static_cast<size_t>(grid_.nx) * grid_.nz, 0);
    for (int j = 0; j < grid_.nz; ++j)
        for (int i = 0; i < grid_.nx; ++i) {
            dw::Vec3 p{grid_.x0 + i * grid_.cell, 0, grid_.z0 + j * grid_.cell}, on;
            // Searches half a cell around the point, so floor farther away does not make a cell
            // walkable.
            grid_.walkable[j * grid_.nx + i] = nav.samplePosition(p, grid_.cell * 0.5f, on) ? 1 : 0;
        }
}

// A path on the walkable cells into the target's volume that keeps out of every other trigger volume of the
// office it could set off (stations, pads, pickups). Where none exists, other stations may be crossed, then pads.
bool Bot::plan(dw::Vec3 from) {
    ensureGrid();
    path_.clear();
    // path_ is already empty here, so a caller that gets false has no old route left to follow.
    if (grid_.nx == 0 || !target_.volume) return false;
    const dw::Aabb goal = target_.volume->bounds();
    std::vector<dw::Aabb> stations, pads;
    for (PlaceToUse* s : world_.findObjectsOfType<PlaceToUse>()) {
        dw::Collider* v = s->myCollider.get();
        // Coin spots are not treated as obstacles, so a path may run across them.
        if (!usable(v) || v == target_.volume.get() || s->useType == UseType::pickingCoin) continue;
        if (inside(from, v->bounds(), kBodyRadius)) continue;  // already in: leaving it sets nothing off
        stations.push_back(v->bounds());
    }
    for (ObjectsToCreate* p : world_.findObjectsOfType<ObjectsToCreate>()) {
        dw::Collider* v = p->myCollider.get();
        if (!usable(v) || v == target_.volume.get() || inside(from, v->bounds(), kBodyRadius)) continue;
        pads.push_back(v->bounds());
    }
    // Bonus pickups are kept with the stations and so may be crossed from the second pass on.
    for (game::Bonus* b : world_.findObjectsOfType<game::Bonus>())
        if (dw::Collider* v = b->object().getComponent<dw::Collider>(); usable(v) && v != target_.volume.get())
            stations.push_back(v->bounds());
    const int nx = grid_.nx, nz = grid_.nz;
    auto cellPos = [&](int k) {
        // The inverse of j * nx + i: the remainder is the column along x, the quotient the row
        // along z.
        return dw::Vec3{grid_.x0 + (k % nx) * grid_.cell, 0, grid_.z0 + (k / nx) * grid_.cell};
    };
    auto cellOf = [&](dw::Vec3 p) {
        // Rounds to the nearest cell and clamps to the grid, so a character pushed beyond its edge
        // still gets a valid starting cell.
        int i = std::clamp(static_cast<int>(std::lround((p.x - grid_.x0) / grid_.cell)), 0, nx - 1);
        int j = std::clamp(static_cast<int>(std::lround((p.z - grid_.z0) / grid_.cell)), 0, nz - 1);
        return j * nx + i;
    };
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<char> blocked(grid_.walkable.size(), 0);
        for (size_t k = 0; k < blocked.size(); ++k) {
            dw::Vec3 p = cellPos(static_cast<int>(k));
            // The walkable area keeps a little more off walls than the body needs: a character pushed against
            // one stands outside it, and may walk the few cells back.
            if (!grid_.walkable[k] && floorDistance(p, from) >= kBackToFloor) {
                blocked[k] = 1;
                continue;
            }
            if (pass < 2)
                for (auto& b : pads)
                    if (inside(p, b, kKeepOff)) blocked[k] = 1;
            if (pass < 1)
                for (auto& b : stations)
                    if (inside(p, b, kKeepOff)) blocked[k] = 1;
        }
        int start = cellOf(from);
        // A* over 8 neighbours.
        std::vector<float> cost(blocked.size(), std::numeric_limits<float>::infinity());
        std::vector<int> prev(blocked.size(), -1);
        using Item = std::pair<float, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        dw::Vec3 g = centre(goal);
        auto h = [&](int k) { return static_cast<float>(floorDistance(cellPos(k), g)); };
        cost[start] = 0;
        open.push({h(start), start});
        int found = -1;
        while (!open.empty()) {
            auto [f, k] = open.top();
            open.pop();
            // The queue cannot lower an entry's cost, so a cheaper way to a cell pushes a second
            // entry. The older one is recognised and dropped here; the small margin allows for
            // float rounding.
            if (f > cost[k] + h(k) + 1e-4f) continue;
            dw::Vec3 p = cellPos(k);
            // The start counts even if its cell is blocked, for a character that already stands at
            // the goal beside another volume.
            if (inside(p, goal, 0.25f) && (k == start || !blocked[k])) {
                found = k;
                break;
            }
            int i = k % nx, j = k / nx;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    if (!di && !dj) continue;
                    int ii = i + di, jj = j + dj;
                    if (ii < 0 || jj < 0 || ii >= nx || jj >= nz) continue;
                    int n = jj * nx + ii;
                    // Cells of the goal stay open although another volume's margin covers them.
                    // Otherwise a pad close beside a station could not be reached in the first
                    // pass.
                    if (blocked[n] && !inside(cellPos(n), goal, 0.25f)) continue;
                    // The exception above lifts the volumes' margins, not the need for floor, so
                    // that is tested separately.
                    if (!grid_.walkable[n] && floorDistance(cellPos(n), from) >= kBackToFloor) continue;
                    if (di && dj && (blocked[j * nx + ii] || blocked[jj * nx + i])) continue;  // no corner cutting
                    float step = (di && dj ? 1.4142f : 1.0f) * grid_.cell;
                    if (cost[k] + step < cost[n]) {
                        cost[n] = cost[k] + step;
                        prev[n] = k;
                        open.push({cost[n] + h(n), n});
                    }
                }
        }
        // No way in this pass: the next one blocks fewer volumes.
        if (found < 0) continue;
        std::vector<int> cells;
        // Only the start has a prev of -1, which ends the walk back; the list is then turned to
        // run from start to goal.
        for (int k = found; k >= 0; k = prev[k]) cells.push_back(k);
        std::reverse(cells.begin(), cells.end());
        // Keeps only the corners: a cell is skipped while the straight line past it stays on free cells.
        auto clear = [&](dw::Vec3 a, dw::Vec3 b) {
            double len = floorDistance(a, b);
            // Two samples to a cell, so the line does not step over a blocked one; the minimum of
            // 1 avoids dividing by zero below.
            int steps = std::max(1, static_cast<int>(len / (grid_.cell * 0.5)));
            for (int s = 0; s <= steps; ++s) {
                float t = static_cast<float>(s) / steps;
                dw::Vec3 q{a.x + (b.x - a.x) * t, 0, a.z + (b.z - a.z) * t};
                int k = cellOf(q);
                // The start cell is let through because the character may already stand in a
                // blocked one and has to get out of it.
                if (blocked[k] && !inside(cellPos(k), goal, 0.25f) && k != start) return false;
                // The cells are coarser than the line: the point itself keeps off the volumes too.
                if (!inside(q, goal, 0.25f)) {
                    if (pass < 2)
                        for (auto& box : pads)
                            if (inside(q, box, kBodyRadius + 0.05f)) return false;
                    if (pass < 1)
                        for (auto& box : stations)
                            if (inside(q, box, kBodyRadius + 0.05f)) return false;
                }
            }
            return true;
        };
        dw::Vec3 last = from;
        size_t i = 0;
        while (i + 1 < cells.size()) {
            // Tries the farthest cell first and falls back to the next one in the list, so i grows
            // on each round and the loop ends.
            size_t far = i + 1;
            for (size_t j = cells.size() - 1; j > i + 1; --j)
                if (clear(last, cellPos(cells[j]))) {
                    far = j;
                    break;
                }
            last = cellPos(cells[far]);
            path_.push_back(last);
            i = far;
        }
        // If the search ended in the cell it began in, there are no corners to add, and that cell
        // becomes the path.
        if (path_.empty()) path_.push_back(cellPos(found));
        // Into the volume, not just to its edge.
        dw::Vec3 end = path_.back();
        // Moves the end 0.1 inside the volume: with the goal from x 2 to 4 and a path ending at
        // 1.8, the last point lies at 2.1.
        dw::Vec3 inward{std::clamp(end.x, goal.min.x + 0.1f, goal.max.x - 0.1f), 0,
                        std::clamp(end.z, goal.min.z + 0.1f, goal.max.z - 0.1f)};
        if (goal.max.x - goal.min.x > 0.2f && goal.max.z - goal.min.z > 0.2f) path_.push_back(inward);
        return true;
    }
    return false;
}

void Bot::stop() {
    world_.input().setAxis("Horizontal", 0);
    world_.input().setAxis("Vertical", 0);
}

// Each way out of here either sets both axes or goes through stop, so no tilt from an earlier
// frame is left standing.
void Bot::steer() {
    game::Controller* c = character(world_);
    if (!c || target_.job == Job::none || !target_.volume) return stop();
    dw::Vec3 at = c->Root().position();
    // Uses no margin, while jobDone notes the arrival from 0.3 away. The character therefore keeps
    // walking until it really stands in the volume, and walks back if it is pushed out.
    if (target_.arrivedAt >= 0 && inside(at, target_.volume->bounds(), 0.0f)) return stop();
    // Planned again at intervals because pushes move the character off its line and volumes come
    // and go as pads are paid.
    if (planAt_ < 0 || runTime_ - planAt_ >= kReplanEvery || path_.empty()) {
        planAt_ = runTime_;
        // All three passes failed and path_ is empty, so the job is dropped before the lines below
        // can read a first point.
        if (!plan(at)) {
            avoidUntil_[target_.object ? target_.object->id() : ""] = runTime_ + kGiveUpFor;
            target_ = {};
            return stop();
        }
    }
    while (path_.size() > 1 && floorDistance(at, path_.front()) < 0.2) path_.erase(path_.begin());
    // There is a point to read here: plan succeeds only with at least one, and the loop above
    // leaves the last in place.
    dw::Vec3 goal = path_.front();
    double left = floorDistance(at, goal);
    if (left < 0.05) return stop();
    dw::Vec3 forward, right;
    // The stick works relative to the camera, so the direction on the floor has to be expressed in
    // the camera's axes.
    c->CameraAxes(forward, right);
    float h = 0, v = 0;
    if (!game::stickToward(dw::Vec3{goal.x - at.x, 0, goal.z - at.z}, forward, right, h, v)) return stop();
    // The distance covered in one frame at full tilt. At speed 5 and a step of 0.02 s that is 0.1,
    // so with 0.06 left the tilt becomes 0.6 and the character does not overshoot. Earlier corners
    // are passed at full speed.
    double reach = static_cast<double>(c->moveSpeed) * runner_.dt();
    float tilt = (path_.size() == 1 && reach > left) ? static_cast<float>(left / reach) : 1.0f;
    world_.input().setAxis("Horizontal", h * tilt);
    world_.input().setAxis("Vertical", v * tilt);
}

}  // namespace autoplay
