/*
 * Drives a helper that fetches documents or folders and carries them to placing stations. The job
 * functions choose a behaviour and a station; each physics step sends the navigation agent there,
 * and each frame turns head and root along the agent's velocity. A job ends when ShowDosc or
 * ShowFolders runs: it records the new count, waits, then picks the next job or puts the helper on
 * wait.
 */
#include "world/npc_controller.hpp"

#include <algorithm>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "progress/global_control.hpp"
#include "world/camera_control.hpp"
#include "world/controller.hpp"
#include "world/place_to_use.hpp"
#include "world/turning.hpp"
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

// The shared objects are fetched first because the later steps read them: without the progress
// record, speed and capacity take level 0, and without the coordinator the first job ends in
// sleep.
void NPCController::onStart() {
    // 1. The coordinator, the character, the progress record, the interface and the animation hashes.
    levelManager = LevelManager::instance;
    globalControl = GlobalControl::instance;
    uI_Manager = UI_Manager::instance;
    if (levelManager) playerController = levelManager->player;
    Speed = dw::Animator::stringToHash("Speed");
    carry = dw::Animator::stringToHash("carry");
    // 2. The coordinator's list of helpers.
    if (levelManager) levelManager->AddHelper(this);
    // 3. Helpers give way to each other in a random order.
    if (agent) agent->avoidancePriority = world().random().range(1, 90);
    // 4.-5. Speed and capacity from the upgrade levels.
    SetHelperSpeed();
    SetHelperCapacity();
    // 6. The first job.
    DocsJob();
    // 7. The first helper on this device is shown by the camera.
    auto& prefs = world().prefs();
    if (!prefs.hasKey("helper")) {
        startRoutine(AddAndRemoveFromCamera());
        // Set as the visit starts rather than when it ends, so a second helper starting meanwhile
        // does not begin another one.
        prefs.setInt("helper", 1);
        prefs.flush();
    }
    // 8. The overhead display starts hidden.
    if (canvas) canvas->setActive(false);
}

void NPCController::onFixedUpdate() {
    // The destination is re-sent every step, so a moved station or a new job is followed at once.
    float stop = 0;
    // JobTarget also writes stop, so it needs its own statement: nested in the call below, the
    // unspecified order of argument evaluation could pass on the old 0.
    dw::Ref<dw::Transform> target = JobTarget(stop);
    SetDestination(target, stop);
}

void NPCController::onUpdate() { BodyAndHeadRotation(); }

void NPCController::SetHelperSpeed() {
    int level = globalControl ? globalControl->npcSpeedLevel : 0;
    // A base of 2 at level 3 gives 2 + 1.2 = 3.2.
    npcSpeed = helperSpeedMultipler + 0.4f * static_cast<float>(level);
    // For a standing helper this lasts until the next physics step, where SetDestination puts the
    // speed back to 0.
    if (agent) agent->speed = npcSpeed;
}

void NPCController::SetHelperCapacity() {
    int level = globalControl ? globalControl->npcCapacityLevel : 0;
    // A base of 1 at level 3 gives 1 + 6 = 7; unlike the character's capacity, the sum is not
    // doubled.
    botAmountToCarry = startCarryAmount + 2 * level;
}

// Documents still in hand are delivered before anything new is chosen. ShowDosc comes back here
// after a change that does not stop the helper, so a partial delivery goes on to a newly drawn
// placing station.
void NPCController::DocsJob() {
    if (botDocsAmount > 0) {
        behaviour = Behaviour::placeDocs;
        targetDocsPlaceSpot = levelManager ? GetTargetSpot(levelManager->placingDocsSpots) : nullptr;
    } else {
        RandomJob();
    }
}

// Looks at the folder count alone, as DocsJob looks at the document count alone.
void NPCController::NewFolderJob() {
    if (botFolderAmount > 0) {
        behaviour = Behaviour::placeFolder;
        targetFolderPlaceSpot = levelManager ? GetTargetSpot(levelManager->placingFolderSpots) : nullptr;
    } else {
        RandomJob();
    }
}

void NPCController::RandomJob() {
    // Folders (1) and documents (2), each tried first with equal chance.
    int jobs[] = {1, 2};
    ShuffleArray(jobs);
    for (int job : jobs)
        if (CanPerformJob(job)) {
            PerformJob(job);
            return;
        }
    // Sleep has no station, so the helper stands where it is until a job function is called again.
    behaviour = Behaviour::sleep;
}

// A job needs both a station to pick from and one to place at; otherwise a helper could fill its
// hands with items it has nowhere to take.
bool NPCController::CanPerformJob(int job) {
    LevelManager* lm = levelManager.get();
    if (!lm) return false;
    switch (job) {
        case 1: return !lm->pickingFolderSpots.empty() && !lm->placingFolderSpots.empty();
        case 2: return !lm->pickingDocsSpots.empty() && !lm->placingDocsSpots.empty();
        default: return false;
    }
}

// Does not repeat CanPerformJob's check: an empty list gives a null target, on which the helper
// stands. A number other than 1 or 2 leaves the current job as it is.
void NPCController::PerformJob(int job) {
    LevelManager* lm = levelManager.get();
    if (!lm) return;
    if (job == 2) {
        behaviour = Behaviour::pickDocs;
        targetDocsPickSpot = GetTargetSpot(lm->pickingDocsSpots);
    } else if (job == 1) {
        behaviour = Behaviour::pickFolder;
        targetFolderPickSpot = GetTargetSpot(lm->pickingFolderSpots);
    }
}

void NPCController::ShuffleArray(std::span<int> list) {
    int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i) {
        // The upper bound is exclusive, so i + r stays inside the list. With two entries the first
        // round draws 0 or 1, and the second can only draw 0 and swaps the entry with itself.
        int r = world().random().range(0, n - i);
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(i + r)]);
    }
}

dw::Ref<dw::Transform> NPCController::JobTarget(float& stopDistance) {
    stopDistance = kStationStopDistance;
    switch (behaviour) {
        case Behaviour::placeDocs: return targetDocsPlaceSpot;
        case Behaviour::pickDocs: return targetDocsPickSpot;
        case Behaviour::pickFolder: return targetFolderPickSpot;
        case Behaviour::placeFolder: return targetFolderPlaceSpot;
        case Behaviour::cassier:
        case Behaviour::sleep:
        case Behaviour::wait: break;
    }
    stopDistance = kStandStopDistance;
    // The helper's own root is at distance zero, which never exceeds the stop distance, so
    // SetDestination sets the speed to 0.
    return dw::Ref<dw::Transform>(Root());
}

void NPCController::SetDestination(dw::Ref<dw::Transform> target, float stopDistance) {
    dw::NavAgent* a = agent.get();
    if (!a) return;
    const dw::Transform* t = target.get();
    // Both sides are squared, which saves a root: with a stop distance of 0.5, a station 0.6 away
    // gives 0.36 > 0.25 and the helper walks on. Height counts in the distance too.
    if (t && (t->position() - Root().position()).sqrLength() > stopDistance * stopDistance) {
        a->setDestination(t->position());
        // Needed after a stand, which left the agent's speed at 0.
        a->speed = npcSpeed;
    } else {
        // No station for the job, or close enough: the helper stands, keeping its job.
        a->speed = 0;
    }
}

void NPCController::BodyAndHeadRotation() {
    float dt = world().time().deltaTime();
    dw::Vec3 velocity = agent ? agent->velocity() : dw::Vec3::zero();
    // 1. The walk animation.
    if (myAnim) myAnim->setFloat(Speed, velocity.length());
    // 2. Where it walks.
    moveDirection = velocity.length() > 1e-5f ? velocity.normalized() : dw::Vec3::zero();
    dw::Transform* head = headTransform.get();
    if (moveDirection.sqrLength() < 1e-10f) {
        // 3. Standing: the head comes back to rest.
        if (head) {
            // The parent's world rotation amounts to no local turn, so at rest the head faces the
            // way its parent does.
            dw::Quat rest = head->parent() ? head->parent()->rotation() : dw::Quat::identity();
            head->setRotation(dw::turnToward(head->rotation(), rest, kHeadTurnSpeed, dt));
        }
    } else {
        // 4. Walking: the head leads, the root follows slowly.
        // The velocity changes only when the crowd steers, not every frame: the turn's target follows it then.
        if (moveDirection != alongDirection_) alongDirection_ = moveDirection, along_ = yawAlong(moveDirection);
        const dw::Quat along = along_;
        if (head) head->setRotation(dw::turnToward(head->rotation(), along, kHeadTurnSpeed, dt));
        dw::Transform& root = Root();
        root.setRotation(dw::turnToward(root.rotation(), along, kBodyTurnSpeed, dt));
    }
    // 5. The settling move.
    Settle(dt);
}

// Glides a busy helper to targetPosition while turning it to facingTargetPoint. It runs after the
// walking turn, so its facing is the one that stays for the frame.
void NPCController::Settle(float dt) {
    if (!busy) return;
    const dw::Transform* to = targetPosition.get();
    const dw::Transform* facing = facingTargetPoint.get();
    if (!to || !facing) return;
    dw::Transform& root = Root();
    dw::Vec3 look = facing->position() - root.position();
    // Without the height difference the root turns about the vertical only and does not tilt.
    look.y = 0;
    if (look.sqrLength() > 1e-10f)
        root.setRotation(dw::slerp(root.rotation(), dw::Quat::lookRotation(look), std::min(1.0f, 40.0f * dt)));
    // Covers a share of the remaining way, so the glide slows near its end: a frame of 0.02 s
    // moves it by 0.05 of the distance. The cap at 1 keeps a long frame from overshooting.
    root.setPosition(dw::lerp(root.position(), to->position(), std::min(1.0f, 2.5f * dt)));
    // A glide by shares only creeps up on the point, so being within 0.15 counts as arrived.
    if (dw::distance(root.position(), to->position()) < 0.15f) busy = false;
}

dw::Routine NPCController::AddAndRemoveFromCamera() {
    // The rig runs the visit, so the list goes back to the character even if this helper is gone by then.
    cameraControl = world().findObjectOfType<CameraControl>();
    if (CameraControl* cc = cameraControl.get()) cc->Visit(dw::Ref<dw::Transform>(Root()), 0.1f, 2.5f);
    // Nothing is awaited here; this statement is what makes the function a coroutine that
    // startRoutine can take.
    co_return;
}

dw::Ref<dw::Transform> NPCController::GetTargetSpot(const std::vector<dw::Ref<PlaceToUse>>& spots) {
    if (spots.empty()) return nullptr;
    int i = world().random().range(0, static_cast<int>(spots.size()));
    // The station's own position, where its volume is (its point may sit on a table out of reach).
    PlaceToUse* spot = spots[static_cast<size_t>(i)].get();
    return spot ? dw::Ref<dw::Transform>(spot->transform()) : nullptr;
}

void NPCController::UpdateItemCount(int count, const std::vector<dw::Ref<dw::Object>>& stack) {
    // Checked before anything is hidden: a count of 6 for a stack of 5 leaves the picture as it
    // was, while 0 passes and hides the whole stack.
    if (count < 0 || static_cast<size_t>(count) > stack.size()) return;
    for (auto& o : stack)
        if (o) o->setActive(false);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        if (dw::Object* o = stack[i].get()) o->setActive(true);
}

dw::Routine NPCController::ShowDosc(int current, int add, bool stop, float delay) {
    // The count changes before the wait, so its readers see it at once, while the animation, the
    // stack and the next job follow after the delay.
    botDocsAmount = current + add;
    co_await dw::wait(delay);
    int count = current + add;
    if (myAnim) myAnim->setBool(carry, count > 0);
    UpdateItemCount(count, documentsPacks);
    // On wait, JobTarget returns the helper's own root, so it stands instead of walking to another
    // station.
    if (stop) behaviour = Behaviour::wait;
    else DocsJob();
}

// Works as ShowDosc does, for folders: 3 with an add of -1 leaves 2 and leads to another placing
// station, while an add of -3 leaves 0, clears the carry flag and leads to RandomJob.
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
