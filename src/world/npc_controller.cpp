#include "world/npc_controller.hpp"

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "progress/global_control.hpp"
#include "world/camera_control.hpp"
#include "world/controller.hpp"
#include "world/place_to_use.hpp"
#include "world/worker.hpp"

namespace game {

void NPCController::describe(dw::Fields<NPCController>& f) {
    f.field("worker", &NPCController::worker);
    f.state("behaviour", &NPCController::behaviour);
    f.field("myTransform", &NPCController::myTransform);
    f.field("agent", &NPCController::agent);
    f.state("botAmountToCarry", &NPCController::botAmountToCarry);
    f.field("startCarryAmount", &NPCController::startCarryAmount);
    f.field("helperSpeedMultipler", &NPCController::helperSpeedMultipler);
    f.state("moveDirection", &NPCController::moveDirection);
    f.state("npcSpeed", &NPCController::npcSpeed);
    f.state("levelManager", &NPCController::levelManager);
    f.state("globalControl", &NPCController::globalControl);
    f.state("uI_Manager", &NPCController::uI_Manager);
    f.field("myAnim", &NPCController::myAnim);
    f.state("targetDocsPickSpot", &NPCController::targetDocsPickSpot);
    f.state("targetFolderPickSpot", &NPCController::targetFolderPickSpot);
    f.state("targetFolderPlaceSpot", &NPCController::targetFolderPlaceSpot);
    f.state("targetDocsPlaceSpot", &NPCController::targetDocsPlaceSpot);
    f.field("headTransform", &NPCController::headTransform);
    f.field("documentsPacks", &NPCController::documentsPacks);
    f.field("folderPacks", &NPCController::folderPacks);
    f.state("botDocsAmount", &NPCController::botDocsAmount);
    f.state("botFolderAmount", &NPCController::botFolderAmount);
    f.field("handPivot", &NPCController::handPivot);
    f.field("busy", &NPCController::busy);
    f.field("canvas", &NPCController::canvas);
    f.field("facingTargetPoint", &NPCController::facingTargetPoint);
    f.field("targetPosition", &NPCController::targetPosition);
    f.state("carry", &NPCController::carry);
    f.state("Speed", &NPCController::Speed);
    f.state("cameraControl", &NPCController::cameraControl);
    f.state("playerController", &NPCController::playerController);
    f.op("SetHelperSpeed", &NPCController::SetHelperSpeed);
    f.op("SetHelperCapacity", &NPCController::SetHelperCapacity);
    f.op("DocsJob", &NPCController::DocsJob);
    f.op("NewFolderJob", &NPCController::NewFolderJob);
    f.op("RandomJob", &NPCController::RandomJob);
    f.op("PerformJob", &NPCController::PerformJob);
    f.op("BodyAndHeadRotation", &NPCController::BodyAndHeadRotation);
}

void NPCController::onStart() {
    // What the stations rely on: the singletons, the animation hashes and the coordinator's list of helpers.
    // Speeds, capacity, the first job and the camera visit come with the helpers' own behaviour.
    levelManager = LevelManager::instance;
    globalControl = GlobalControl::instance;
    uI_Manager = UI_Manager::instance;
    if (levelManager) {
        playerController = levelManager->player;
        levelManager->AddHelper(this);
    }
    Speed = dw::Animator::stringToHash("Speed");
    carry = dw::Animator::stringToHash("carry");
}

// Walking and job choice come with the helpers' own behaviour; until then they do nothing.
void NPCController::SetHelperSpeed() {}
void NPCController::SetHelperCapacity() {}
void NPCController::DocsJob() {}
void NPCController::NewFolderJob() {}
void NPCController::RandomJob() {}
bool NPCController::CanPerformJob(int) { return false; }
void NPCController::PerformJob(int) {}
void NPCController::ShuffleArray(std::vector<int>&) {}
void NPCController::SetDestination(dw::Ref<dw::Transform>, float) {}
void NPCController::BodyAndHeadRotation() {}
dw::Routine NPCController::AddAndRemoveFromCamera() { co_return; }

dw::Ref<dw::Transform> NPCController::GetTargetSpot(const std::vector<dw::Ref<PlaceToUse>>& spots) {
    if (spots.empty()) return nullptr;
    int i = world().random().range(0, static_cast<int>(spots.size()));
    PlaceToUse* spot = spots[static_cast<size_t>(i)].get();
    return spot ? dw::Ref<dw::Transform>(spot->Point()) : nullptr;
}

void NPCController::UpdateItemCount(int count, const std::vector<dw::Ref<dw::Object>>& stack) {
    if (count < 0 || static_cast<size_t>(count) > stack.size()) return;
    for (auto& o : stack)
        if (o) o->setActive(false);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        if (dw::Object* o = stack[i].get()) o->setActive(true);
}

dw::Routine NPCController::ShowDosc(int current, int add, bool stop, float delay) {
    botDocsAmount = current + add;
    co_await dw::wait(delay);
    int count = current + add;
    if (myAnim) myAnim->setBool(carry, count > 0);
    UpdateItemCount(count, documentsPacks);
    if (stop) behaviour = Behaviour::wait;
    else DocsJob();
}

dw::Routine NPCController::ShowFolders(int current, int add, bool stop, float delay) {
    botFolderAmount = current + add;
    co_await dw::wait(delay);
    int count = current + add;
    if (myAnim) myAnim->setBool(carry, count > 0);
    UpdateItemCount(count, folderPacks);
    if (stop) behaviour = Behaviour::wait;
    else NewFolderJob();
}

}  // namespace game
