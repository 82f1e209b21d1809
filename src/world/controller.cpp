#include "world/controller.hpp"

#include <algorithm>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "progress/global_control.hpp"
#include "progress/save_values.hpp"
#include "world/camera_control.hpp"
#include "world/turning.hpp"
#include "world/worker.hpp"

namespace game {

namespace {
constexpr float kHeadFollowSpeed = 1400;  // degrees per second while the head follows the move
constexpr float kHeadRestSpeed = 250;     // degrees per second back to rest
constexpr float kHeadFollowLimit = 50;    // degrees from the body beyond which the head returns to rest
constexpr float kMonowheelSpeed = 5;      // world units per second, replacing the upgraded speed
const dw::Vec3 kMonowheelPivot{0, 0.45f, 0};

// The floor-plane part of a direction, normalised (zero when too short).
dw::Vec3 flatten(dw::Vec3 v) {
    v.y = 0;
    return v.normalized();
}
}  // namespace

void Controller::describe(dw::Fields<Controller>& f) {
    f.field("documentsPacks", &Controller::documentsPacks);
    f.field("folderPacks", &Controller::folderPacks);
    f.state("playerDocsAmount", &Controller::playerDocsAmount);
    f.state("playerFolderAmount", &Controller::playerFolderAmount);
    f.state("playerAmountToCarry", &Controller::playerAmountToCarry);
    f.field("startCarryAmount", &Controller::startCarryAmount);
    f.field("playerSpeedMultipler", &Controller::playerSpeedMultipler);
    f.field("myTransform", &Controller::myTransform);
    f.field("worker", &Controller::worker);
    f.state("pos", &Controller::pos);
    f.state("velocity", &Controller::velocity);
    f.state("moveHorzAxis", &Controller::moveHorzAxis);
    f.state("moveVertAxis", &Controller::moveVertAxis);
    f.state("moveHor", &Controller::moveHor);
    f.state("moveVer", &Controller::moveVer);
    f.state("moveSpeed", &Controller::moveSpeed);
    f.field("myAnim", &Controller::myAnim);
    f.state("moveDirection", &Controller::moveDirection);
    f.state("forward", &Controller::forward);
    f.state("right", &Controller::right);
    f.field("headTransform", &Controller::headTransform);
    f.field("body", &Controller::body);
    f.field("itemPivot", &Controller::itemPivot);
    f.state("myCamera", &Controller::myCamera);
    f.state("cameraControl", &Controller::cameraControl);
    f.state("globalControl", &Controller::globalControl);
    f.state("headAngle", &Controller::headAngle);
    f.state("levelManager", &Controller::levelManager);
    f.state("uI_Manager", &Controller::uI_Manager);
    f.field("handPivot", &Controller::handPivot);
    f.state("bodyRotTarget", &Controller::bodyRotTarget);
    f.state("headRotTarget", &Controller::headRotTarget);
    f.field("bodyRotSpeed", &Controller::bodyRotSpeed);
    f.field("playerMoneyText", &Controller::playerMoneyText);
    f.field("canvasHolder", &Controller::canvasHolder);
    f.state("carry", &Controller::carry);
    f.state("Speed", &Controller::Speed);
    f.state("monowheel", &Controller::monowheel);
    f.state("elapsedTime2", &Controller::elapsedTime2);
    f.state("newAmount", &Controller::newAmount);
    f.state("hasMonowheel", &Controller::hasMonowheel);
    f.state("hasBonusCapacity", &Controller::hasBonusCapacity);
    f.state("hasBonusProfits", &Controller::hasBonusProfits);
    f.field("monowheelGO", &Controller::monowheelGO);
    f.field("dust", &Controller::dust);
    f.state("velocityThreshold", &Controller::velocityThreshold);
    f.op("SetPlayerCapacity", &Controller::SetPlayerCapacity);
    f.op("SetPlayerSpeed", &Controller::SetPlayerSpeed);
    f.op("ActivateMonoWheel", &Controller::ActivateMonoWheel);
    f.op("DeactivateMonoWheel", &Controller::DeactivateMonoWheel);
    f.op("HideMoneyText", &Controller::HideMoneyText);
    f.op("FormatAndDisplayPrice", &Controller::FormatAndDisplayPrice);
    f.op("DelayStart", &Controller::DelayStart);
}

dw::Transform& Controller::Root() const { return myTransform ? *myTransform : transform(); }

void Controller::onCreate() { myCamera = world().service<dw::Cameras>().main(); }

void Controller::onStart() {
    // A character made before the scene's camera takes it now.
    if (!myCamera) myCamera = world().service<dw::Cameras>().main();
    levelManager = LevelManager::instance;
    uI_Manager = UI_Manager::instance;
    globalControl = GlobalControl::instance;
    cameraControl = world().findObjectOfType<CameraControl>();
    carry = dw::Animator::stringToHash("carry");
    Speed = dw::Animator::stringToHash("Speed");
    monowheel = dw::Animator::stringToHash("monowheel");
    invoke("DelayStart", kDelayStart, [this] { DelayStart(); });
}

void Controller::DelayStart() {
    SetPlayerCapacity();
    SetPlayerSpeed();
    if (CameraControl* cc = cameraControl.get()) {
        dw::Ref<dw::Transform> root(Root());
        auto& list = cc->cameraTargets;
        if (std::find(list.begin(), list.end(), root) == list.end()) list.push_back(root);
    }
    UpdateItemCount(playerDocsAmount, &documentsPacks);
}

void Controller::SetPlayerCapacity() {
    int level = globalControl ? globalControl->playerCapacityLevel : 0;
    playerAmountToCarry = saturatingMul(saturatingAdd(startCarryAmount, saturatingMul(2, level)), 2);
}

void Controller::SetPlayerSpeed() {
    // The monowheel's speed holds until it ends: hiring and buying capacity also call this.
    if (hasMonowheel) {
        moveSpeed = kMonowheelSpeed;
        return;
    }
    int level = globalControl ? globalControl->playerSpeedLevel : 0;
    moveSpeed = playerSpeedMultipler + 0.6f * static_cast<float>(level);
}

void Controller::ActivateMonoWheel() {
    hasMonowheel = true;
    if (myAnim) myAnim->setBool(monowheel, true);
    moveSpeed = kMonowheelSpeed;
    if (monowheelGO) monowheelGO->setActive(true);
    if (itemPivot) itemPivot->transform().setLocalPosition(kMonowheelPivot);
}

void Controller::DeactivateMonoWheel() {
    hasMonowheel = false;
    if (myAnim) myAnim->setBool(monowheel, false);
    SetPlayerSpeed();
    if (monowheelGO) monowheelGO->setActive(false);
    if (itemPivot) itemPivot->transform().setLocalPosition(dw::Vec3::zero());
}

void Controller::CameraAxes(dw::Vec3& flatForward, dw::Vec3& flatRight) const {
    if (const dw::Camera* cam = myCamera.get()) {
        flatForward = flatten(cam->rotation() * dw::Vec3::forward());
        flatRight = flatten(cam->rotation() * dw::Vec3::right());
    } else {
        // No camera to be relative to: the stick moves in world axes.
        flatForward = dw::Vec3::forward();
        flatRight = dw::Vec3::right();
    }
}

void Controller::TurnHeadToRest(float degreesPerSecond, float dt) {
    dw::Transform* head = headTransform.get();
    if (!head) return;
    dw::Quat rest = head->parent() ? head->parent()->rotation() : dw::Quat::identity();
    head->setRotation(dw::turnToward(head->rotation(), rest, degreesPerSecond, dt));
}

void Controller::onFixedUpdate() {
    float dt = world().time().deltaTime();
    dw::Transform& root = Root();
    // 1. The joystick.
    moveHor = world().input().axis("Horizontal");
    moveVer = world().input().axis("Vertical");
    // 2. The camera's directions on the floor plane.
    CameraAxes(forward, right);
    // 3. The wanted move; its length follows the stick's tilt.
    moveDirection = forward * moveVer + right * moveHor;
    // 4. The move itself, in the root's own axes.
    root.translate(moveDirection * moveSpeed * dt, dw::Space::self);
    // 5. The measured velocity.
    dw::Vec3 now = root.position();
    velocity = dt > 0 ? (now - pos) / dt : dw::Vec3::zero();
    pos = now;
    // 6. The walk animation.
    if (myAnim) myAnim->setFloat(Speed, velocity.length());
    // 7. Released stick: the body keeps its facing, the head returns to rest.
    if (moveDirection.sqrLength() < 1e-10f) {
        TurnHeadToRest(kHeadRestSpeed, dt);
        return;
    }
    // 8. Body and stacks turn toward the move.
    bodyRotTarget = yawAlong(moveDirection);
    if (body)
        body->transform().setRotation(dw::turnToward(body->transform().rotation(), bodyRotTarget, bodyRotSpeed, dt));
    if (itemPivot)
        itemPivot->transform().setRotation(
            dw::turnToward(itemPivot->transform().rotation(), bodyRotTarget, bodyRotSpeed, dt));
    // 9.-11. The head leads the turn unless it is already far from the body.
    headRotTarget = yawAlong(moveDirection);
    dw::Transform* head = headTransform.get();
    if (!head) return;
    dw::Vec3 bodyForward = body ? body->transform().forward() : root.forward();
    headAngle = dw::angle(bodyForward, head->forward());
    if (headAngle < kHeadFollowLimit)
        head->setRotation(dw::turnToward(head->rotation(), headRotTarget, kHeadFollowSpeed, dt));
    else TurnHeadToRest(kHeadRestSpeed, dt);
}

void Controller::onLateUpdate() {
    dw::Object* d = dust.get();
    if (!d) return;
    bool moving = velocity.length() > velocityThreshold;
    if (d->activeSelf() != moving) d->setActive(moving);
}

dw::Routine Controller::ShowItems(int current, int add, PlayerItemType type, float delay) {
    newAmount = current + add;
    if (type == PlayerItemType::folders) playerFolderAmount = newAmount;
    if (type == PlayerItemType::documents) playerDocsAmount = newAmount;
    co_await dw::wait(delay);
    // A later ShowItems may have changed the count meanwhile: draw what is current now.
    if (myAnim) myAnim->setBool(carry, newAmount > 0);
    UpdateItemCount(newAmount, GetPackByItemType(type));
}

std::vector<dw::Ref<dw::Object>>* Controller::GetPackByItemType(PlayerItemType type) {
    switch (type) {
        case PlayerItemType::folders: return &folderPacks;
        case PlayerItemType::documents: return &documentsPacks;
    }
    return nullptr;
}

void Controller::UpdateItemCount(int count, const std::vector<dw::Ref<dw::Object>>* stack) {
    if (!stack || count < 0 || static_cast<size_t>(count) > stack->size()) return;
    for (auto& o : *stack)
        if (o) o->setActive(false);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        if (dw::Object* o = (*stack)[i].get()) o->setActive(true);
}

dw::Routine Controller::LerpPlayerCoins(int amount, float duration) {
    elapsedTime2 = 0;
    if (canvasHolder) canvasHolder->setActive(true);
    // One physics step per displayed frame, whatever the frame time or the game speed. Overlapping runs share
    // the clock: a second run restarts it and both advance it.
    float step = world().time().fixedDeltaTime();
    // Steps that add up to the duration reach it, whatever the float sum's last bit says.
    while (duration - elapsedTime2 > step * 1e-3f) {
        float share = duration > 0 ? dw::clamp01(elapsedTime2 / duration) : 1.0f;
        FormatAndDisplayPrice(dw::roundToInt(share * static_cast<float>(amount)));
        elapsedTime2 += step;
        co_await dw::nextFrame();
    }
    invoke("HideMoneyText", 1.5f, [this] { HideMoneyText(); });
}

void Controller::HideMoneyText() {
    if (canvasHolder) canvasHolder->setActive(false);
}

void Controller::FormatAndDisplayPrice(int amount) {
    std::string text =
        amount >= 1000 ? dw::formatDecimals(static_cast<float>(amount) / 1000.0f, 1) + "K" : std::to_string(amount);
    if (playerMoneyText) playerMoneyText->text = "$" + text;
}

}  // namespace game
