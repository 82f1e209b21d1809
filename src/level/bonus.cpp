/*
 * Drives a bonus pickup in the level, from its appearance to the panel it opens. When enabled, it
 * links itself to the managers, works out its reward, starts a once-a-second update of its time
 * bar and sends the camera to look at it. The computed amount is stored in LevelManager under the
 * field for its kind, and touching the pickup only opens the matching panel. Disabling it stops
 * the updates and returns the camera. A content rule at the end checks that levels list enough
 * pickups.
 */
#include "level/bonus.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/content/content.hpp"
#include "platform/core/world.hpp"
#include "platform/math/math.hpp"
#include "platform/physics/physics.hpp"
#include "progress/global_control.hpp"
#include "world/camera_control.hpp"
#include "world/controller.hpp"

namespace game {

void Bonus::describe(dw::Fields<Bonus>& f) {
    f.field("bonusType", &Bonus::bonusType);
    f.field("startBonus", &Bonus::startBonus);
    f.field("maxBonusAmount", &Bonus::maxBonusAmount);
    f.field("bonusText", &Bonus::bonusText);
    f.field("fillImage", &Bonus::fillImage);
    f.field("myTransform", &Bonus::myTransform);
    f.state("currentBonus", &Bonus::currentBonus);
}

// Has to run before the other steps of onEnable, which reach the managers only through these
// links. The camera comes from the LevelManager, so without one it is not set.
void Bonus::TakeLinks() {
    uI_Manager = UI_Manager::instance;
    levelManager = LevelManager::instance;
    globalControl = GlobalControl::instance;
    if (LevelManager* lm = levelManager.get()) cameraControl = lm->cameraControl;
}

void Bonus::ComputeBonus() {
    LevelManager* lm = levelManager.get();
    Controller* player = lm ? lm->player.get() : nullptr;
    std::string label;
    switch (bonusType) {
        case BonusType::money: {
            int64_t picked = globalControl ? globalControl->timesPickedBonus : 0;
            // Grows by 70 for each bonus picked before: a start of 100 after 3 pickups gives 310,
            // and a maximum of 250 cuts that to 250. The sum is 64-bit, so it cannot overflow
            // before the clamp.
            int64_t amount = static_cast<int64_t>(startBonus) + 70 * picked;
            currentBonus =
                static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(amount, maxBonusAmount), INT32_MIN, INT32_MAX));
            label = std::to_string(currentBonus);
            if (lm) lm->moneyBonusReward = currentBonus;
            break;
        }
        case BonusType::wheel: {
            // A frozen character (speed 0, the tutorial's freeze) gets no figure rather than a division by zero.
            float speed = player ? player->moveSpeed : 0;
            // The slower the character, the larger the bonus: speed 6.5 gives 100, shown as
            // "110%". LevelManager receives the 100, not the figure on the label.
            currentBonus = speed > 0 ? dw::roundToInt(650.0 / static_cast<double>(speed)) : 0;
            label = std::to_string(currentBonus + 10) + "%";
            if (lm) lm->wheelBonusReward = currentBonus;
            break;
        }
        case BonusType::capacity: {
            int carry = player ? player->playerAmountToCarry : 0;
            // Integer division drops the remainder: carrying 4 gives 75, shown as "175%", and
            // carrying 7 gives 42.
            currentBonus = carry != 0 ? 300 / carry : 0;
            label = std::to_string(currentBonus + 100) + "%";
            if (lm) lm->capacityBonusReward = currentBonus;
            break;
        }
        case BonusType::prices: {
            int level = globalControl ? globalControl->playerProfitsLevel : 0;
            // Profits level 2 gives 65, shown as "145%".
            currentBonus = dw::roundToInt(2.5 * static_cast<double>(level) + 60);
            label = std::to_string(currentBonus + 80) + "%";
            if (lm) lm->profitsBonusReward = currentBonus;
            break;
        }
        case BonusType::helpers:
            // This kind has no behaviour: no amount, no panel.
            currentBonus = 0;
            break;
    }
    if (bonusText) bonusText->text = label;
}

void Bonus::UpdateTimeBar() {
    LevelManager* lm = levelManager.get();
    if (!fillImage || !lm) return;
    float period = lm->periodOfSeeingBonus;
    // With 15 of 30 seconds left the bar is half full; a period of 0 gives an empty bar instead of
    // a division by zero.
    fillImage->setFillAmount(period > 0 ? lm->hideBonusTime / period : 0);
}

void Bonus::onEnable() {
    TakeLinks();
    ComputeBonus();
    UpdateTimeBar();
    // The first bar is drawn by the direct call above, since this timer waits a second. onDisable
    // cancels it by the same name, so the two strings must match.
    invokeRepeating("UpdateTimeBar", 1.0f, 1.0f, [this] { UpdateTimeBar(); });
    // The visit runs on the rig, so it ends (and hands the camera back) whatever happens to the pickup meanwhile.
    if (CameraControl* cc = cameraControl.get(); cc && myTransform) cc->Visit(myTransform, 0.1f, 1.5f);
}

void Bonus::onDisable() {
    cancelInvoke("UpdateTimeBar");
    // Hidden while the camera looks at it (a reward taken during the visit): the camera goes back to the character
    // at once instead of staring at an empty place.
    CameraControl* cc = cameraControl.get();
    LevelManager* lm = levelManager.get();
    // Acts only while this pickup is the camera's first target, so a camera that looks elsewhere
    // is left alone.
    if (!cc || !lm || cc->cameraTargets.empty() || cc->cameraTargets.front().get() != myTransform.get()) return;
    cc->cameraTargets.clear();
    if (Controller* player = lm->player.get()) cc->cameraTargets.emplace_back(player->Root());
}

// Computes nothing: the amount was stored when the pickup was enabled.
void Bonus::onTriggerEnter(dw::Collider& other) {
    if (!other.compareTag("Player")) return;
    UI_Manager* ui = uI_Manager.get();
    if (!ui) return;
    switch (bonusType) {
        case BonusType::money: ui->ShowMoneyBonusUI(); break;
        case BonusType::wheel: ui->ShowWheelBonusUI(); break;
        case BonusType::capacity: ui->ShowCapacityBonusUI(); break;
        case BonusType::prices: ui->ShowProfitsBonusUI(); break;
        case BonusType::helpers: break;
    }
}

}  // namespace game

namespace game {

namespace {
// A level shows one of four pickups drawn at random: each of the four places must hold a pickup.
void checkBonuses(dw::World& world, const std::string& scene, std::vector<dw::ContentError>& errors) {
    const std::string file = "scenes/" + scene + ".json";
    for (LevelManager* lm : world.findObjectsOfType<LevelManager>(true)) {
        const std::string label = lm->object().id().empty() ? lm->object().name() : lm->object().id();
        // Fewer than four entries is an error, more than four is accepted.
        if (lm->bonuses.size() < 4)
            errors.push_back({file, label, "LevelManager.bonuses",
                              fmt::format("{} pickups listed; the bonus clock draws one of four: list four objects "
                                          "with a Bonus component",
                                          lm->bonuses.size())});
        for (size_t i = 0; i < lm->bonuses.size(); ++i) {
            dw::Object* o = lm->bonuses[i].get();
            if (o && !o->getComponent<Bonus>())
                errors.push_back({file, label, "LevelManager.bonuses",
                                  fmt::format("entry {} ({}) has no Bonus component", i, o->name())});
        }
    }
}
}  // namespace

void registerBonusContentRules() {
    // Keeps a second call from adding the rule again, which would double its errors.
    static bool done = false;
    if (done) return;
    done = true;
    dw::contentRules().push_back(checkBonuses);
}

}  // namespace game
