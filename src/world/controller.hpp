// The player's character: walked by the joystick, carrying one stack of documents or one stack of folders.
//
// Every physics step it reads the joystick axes "Horizontal" and "Vertical", turns them into a move on the floor
// plane relative to the camera, translates its root (the physics world pushes it back out of walls) and turns its
// body, item holder and head toward the move. It trades nothing itself: stations read its counts and capacity and
// change its stacks through ShowItems. Set-up finishes one second into the level (DelayStart), when speed and
// capacity take their upgraded values and the camera starts framing it. Carried counts are never saved.
#pragma once

#include <string>
#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/render/camera.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/widgets.hpp"
#include "world/player_item_type.hpp"

namespace game {

class Worker;
class CameraControl;
class GlobalControl;
class LevelManager;
class UI_Manager;

class Controller : public dw::Component {
    DW_COMPONENT(Controller)
public:
    // Seconds after the first frame at which set-up finishes.
    static constexpr float kDelayStart = 1.0f;

    std::vector<dw::Ref<dw::Object>> documentsPacks;  // content: one object per carried document, bottom first
    std::vector<dw::Ref<dw::Object>> folderPacks;     // content: one object per carried folder
    int playerDocsAmount = 0;
    int playerFolderAmount = 0;
    int playerAmountToCarry = 0;         // the most items of one kind a pick-up fills the hands up to
    int startCarryAmount = 0;            // content: capacity before upgrades
    float playerSpeedMultipler = 0;      // content: walking speed before upgrades, world units per second
    dw::Ref<dw::Transform> myTransform;  // content: the root
    dw::Ref<Worker> worker;              // content
    dw::Vec3 pos;                        // the root's position at the previous physics step
    dw::Vec3 velocity;                   // measured over the last physics step, world units per second
    std::string moveHorzAxis = "Horizontal";
    std::string moveVertAxis = "Vertical";
    float moveHor = 0, moveVer = 0;        // the axes read at the last physics step, -1..1
    float moveSpeed = 0;                   // world units per second
    dw::Ref<dw::Animator> myAnim;          // content
    dw::Vec3 moveDirection;                // on the floor plane, not normalised (speed follows the tilt)
    dw::Vec3 forward, right;               // the camera's directions flattened onto the floor plane
    dw::Ref<dw::Transform> headTransform;  // content
    dw::Ref<dw::Object> body;              // content: turns to face the move
    dw::Ref<dw::Object> itemPivot;         // content: holds both stacks; turns with the body
    dw::Ref<dw::Camera> myCamera;          // the main camera, taken at creation
    dw::Ref<CameraControl> cameraControl;
    dw::Ref<GlobalControl> globalControl;
    float headAngle = 0;  // degrees between the body's and the head's forward directions
    dw::Ref<LevelManager> levelManager;
    dw::Ref<UI_Manager> uI_Manager;
    dw::Ref<dw::Transform> handPivot;  // content: where flying items start and land
    dw::Quat bodyRotTarget, headRotTarget;
    float bodyRotSpeed = 0;                   // content: degrees per second
    dw::Ref<dw::Label> playerMoneyText;       // content: the overhead coin label
    dw::Ref<dw::Object> canvasHolder;         // content: shown only while the label counts
    int carry = 0, Speed = 0, monowheel = 0;  // animation parameter hashes
    float elapsedTime2 = 0;                   // the overhead label's clock, seconds
    int newAmount = 0;                        // the count set by the last ShowItems
    bool hasMonowheel = false;
    bool hasBonusCapacity = false;
    bool hasBonusProfits = false;
    dw::Ref<dw::Object> monowheelGO;  // content
    dw::Ref<dw::Object> dust;         // content
    float velocityThreshold = 0.15f;  // world units per second above which the dust shows

    // (startCarryAmount + 2 × capacity level) × 2.
    void SetPlayerCapacity();
    // playerSpeedMultipler + 0.6 × speed level; the monowheel's fixed speed while it runs.
    void SetPlayerSpeed();
    void ActivateMonoWheel();
    void DeactivateMonoWheel();
    // Sets the carried count of `type` to current + add at once; the stack and the "carry" flag follow after
    // `delay` seconds of game time, from the then-current newAmount.
    dw::Routine ShowItems(int current, int add, PlayerItemType type, float delay);
    // Shows the first `count` objects of `stack`; a count outside 0..size leaves the picture as it is.
    void UpdateItemCount(int count, const std::vector<dw::Ref<dw::Object>>* stack);
    std::vector<dw::Ref<dw::Object>>* GetPackByItemType(PlayerItemType type);
    // Counts `amount` up on the overhead label over `duration`, one physics step per displayed frame.
    dw::Routine LerpPlayerCoins(int amount, float duration);
    void HideMoneyText();
    // "$" + the amount, or amount ÷ 1000 as "0.#" + "K" from 1000 on.
    void FormatAndDisplayPrice(int amount);
    void DelayStart();

    // The camera's forward and right directions flattened onto the floor plane and normalised, as the movement
    // reads them (zero vectors for a camera looking straight down its own axis; world axes without a camera).
    void CameraAxes(dw::Vec3& flatForward, dw::Vec3& flatRight) const;
    // The root the character moves (myTransform, else its own).
    dw::Transform& Root() const;

    static void describe(dw::Fields<Controller>& f);

protected:
    void onCreate() override;
    void onStart() override;
    void onFixedUpdate() override;
    void onLateUpdate() override;

private:
    void TurnHeadToRest(float degreesPerSecond, float dt);
};

}  // namespace game
