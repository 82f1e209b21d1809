// The level coordinator's bonus clock: pickups shown on a period, the visible one hidden after its time, and the one
// countdown shared by the three boosts.
#include <cmath>
#include <cstdio>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "world/controller.hpp"
#include "world/place_to_use.hpp"

namespace game {

namespace {
void show(dw::Ref<dw::Object>& o, bool on) {
    if (dw::Object* obj = o.get()) obj->setActive(on);
}
}  // namespace

void LevelManager::UpdateBonusClock(float dt) {
    // 1. The next appearance.
    nextBonusTime += dt;
    if (nextBonusTime >= periodToNextBonus) {
        ShowBonus();
        nextBonusTime = 0;
    }
    // 2. The boosts, in a fixed order; each running one takes the frame time off the shared countdown.
    if (Controller* p = player.get()) {
        UI_Manager* ui = uiManager.get();
        if (p->hasMonowheel) {
            nextBonusOffTime -= dt;
            UpdateTimer(nextBonusOffTime, ui ? ui->speedGOTimer.get() : nullptr);
            if (nextBonusOffTime <= 0) {
                p->DeactivateMonoWheel();
                if (ui) show(ui->speedGO, false);
                nextBonusOffTime = periodToDeactiveBonus;
            }
        }
        if (p->hasBonusCapacity) {
            nextBonusOffTime -= dt;
            UpdateTimer(nextBonusOffTime, ui ? ui->capacityGOTimer.get() : nullptr);
            if (nextBonusOffTime <= 0) {
                p->hasBonusCapacity = false;
                // Recomputed rather than taking the boost's 2 off, so a capacity step bought during the boost
                // counts from now on.
                p->SetPlayerCapacity();
                if (ui) show(ui->capacityGO, false);
                nextBonusOffTime = periodToDeactiveBonus;
            }
        }
        if (p->hasBonusProfits) {
            nextBonusOffTime -= dt;
            UpdateTimer(nextBonusOffTime, ui ? ui->profitsGOTimer.get() : nullptr);
            if (nextBonusOffTime <= 0) {
                profitsAddValue = 0;
                for (PlaceToUse* station : world().findObjectsOfType<PlaceToUse>()) station->SetItemPrice();
                p->hasBonusProfits = false;
                if (ui) show(ui->profitsGO, false);
                nextBonusOffTime = periodToDeactiveBonus;
            }
        }
    }
    // 3. The visible pickup's time.
    if (seeBonus) {
        hideBonusTime -= dt;
        if (hideBonusTime <= 0) HideBonus();
    }
}

void LevelManager::ShowBonus() {
    for (auto& b : bonuses) show(b, false);
    int r = world().random().range(0, 106);
    size_t index = r <= 30 ? 0 : r <= 55 ? 1 : r <= 80 ? 2 : 3;
    // A level with fewer pickups than it should have skips the missing one (the content check reports it).
    if (index < bonuses.size()) show(bonuses[index], true);
    seeBonus = true;
}

void LevelManager::HideBonus() {
    for (auto& b : bonuses) show(b, false);
    seeBonus = false;
    hideBonusTime = periodOfSeeingBonus;
}

void LevelManager::UpdateTimer(double time, dw::Label* label) {
    if (!label) return;
    // Whole seconds, never below zero (the countdown may step past 0 in its last frame); the hours are not shown.
    double t = std::isfinite(time) && time > 0 ? std::fmod(std::floor(time), 3600.0) : 0;
    long long seconds = static_cast<long long>(t);
    char text[8];
    std::snprintf(text, sizeof text, "%02lld:%02lld", seconds / 60 % 60, seconds % 60);
    label->text = text;
}

}  // namespace game
