// A bonus pickup: shown now and then by the level coordinator's bonus clock, it computes its reward when it appears,
// shows the time it has left on a ring, pulls the camera over for a moment, and opens its kind's panel when the
// character walks into it. The reward itself is granted by the interface after a rewarded advertisement.
#pragma once

#include "platform/content/reflect.hpp"
#include "platform/ui/widgets.hpp"

namespace game {

class UI_Manager;
class LevelManager;
class GlobalControl;
class CameraControl;

class Bonus : public dw::Component {
    DW_COMPONENT(Bonus)
public:
    enum class BonusType { money = 0, wheel = 1, helpers = 2, capacity = 3, prices = 4 };

    BonusType bonusType = BonusType::money;  // content
    int startBonus = 0;                      // content, money kind: the reward before any was collected this level
    int maxBonusAmount = 0;                  // content, money kind: the reward's cap
    int currentBonus = 0;                    // computed when the pickup is shown
    dw::Ref<dw::TextMesh> bonusText;         // content: the amount above the pickup
    dw::Ref<dw::Image> fillImage;            // content: the ring showing the time left
    dw::Ref<dw::Transform> myTransform;      // content: framed by the camera visit

    // Links, taken when the pickup is shown.
    dw::Ref<UI_Manager> uI_Manager;
    dw::Ref<LevelManager> levelManager;
    dw::Ref<GlobalControl> globalControl;
    dw::Ref<CameraControl> cameraControl;

    // The amount of this kind for the current progress and character (also stored on the level coordinator).
    void ComputeBonus();
    // The ring's fill: the time left of the pickup's visibility (0 when the visibility period is 0).
    void UpdateTimeBar();

    static void describe(dw::Fields<Bonus>& f);

protected:
    void onEnable() override;
    void onDisable() override;
    void onTriggerEnter(dw::Collider& other) override;

private:
    void TakeLinks();
};

DW_ENUM(Bonus::BonusType, {"money", Bonus::BonusType::money}, {"wheel", Bonus::BonusType::wheel},
        {"helpers", Bonus::BonusType::helpers}, {"capacity", Bonus::BonusType::capacity},
        {"prices", Bonus::BonusType::prices})

// Adds the bonus pickups' rules to the content check (once).
void registerBonusContentRules();

}  // namespace game
