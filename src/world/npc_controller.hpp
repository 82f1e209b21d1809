// A hired helper that runs the production chain by itself: it walks to a station, and the station's volume makes
// the exchange and then tells it, through ShowDosc or ShowFolders, what it now carries.
//
// Its first frame registers it with the level coordinator, gives its navigation agent an avoidance priority, speed
// and capacity from the upgrade levels and chooses the first job. Every physics step it sends its agent toward the
// current job's station; every frame it turns its head and root toward where it walks. A job is chosen again only
// when a station's exchange ends one of its routines, or, for a sleeping helper, when a new station registers.
#pragma once

#include <span>
#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/ui/animator.hpp"

namespace game {

class Worker;
class LevelManager;
class GlobalControl;
class UI_Manager;
class CameraControl;
class Controller;
class PlaceToUse;

class NPCController : public dw::Component {
    DW_COMPONENT(NPCController)
public:
    // The helper's current job.
    enum class Behaviour {
        placeDocs = 0,    // to a desk (targetDocsPlaceSpot)
        pickDocs = 1,     // to a document pile (targetDocsPickSpot)
        cassier = 2,      // stands still
        sleep = 3,        // stands still: no job was possible
        wait = 4,         // stands still
        pickFolder = 5,   // to a folder pile (targetFolderPickSpot)
        placeFolder = 6,  // to a receiver (targetFolderPlaceSpot)
    };

    // Distances at which a helper stops short of its target, world units: a station's volume must reach beyond the
    // first for the exchange to happen.
    static constexpr float kStationStopDistance = 1.0f;
    static constexpr float kStandStopDistance = 0.7f;
    static constexpr float kHeadTurnSpeed = 300;  // degrees per second
    static constexpr float kBodyTurnSpeed = 30;   // degrees per second

    dw::Ref<Worker> worker;  // content
    Behaviour behaviour = Behaviour::placeDocs;
    dw::Ref<dw::Transform> myTransform;  // content
    dw::Ref<dw::NavAgent> agent;         // content
    int botAmountToCarry = 0;            // capacity
    int startCarryAmount = 0;            // content: capacity before upgrades
    float helperSpeedMultipler = 0;      // content: walking speed before upgrades
    dw::Vec3 moveDirection;
    float npcSpeed = 0;
    dw::Ref<LevelManager> levelManager;
    dw::Ref<GlobalControl> globalControl;
    dw::Ref<UI_Manager> uI_Manager;
    dw::Ref<dw::Animator> myAnim;  // content
    dw::Ref<dw::Transform> targetDocsPickSpot, targetFolderPickSpot, targetFolderPlaceSpot, targetDocsPlaceSpot;
    dw::Ref<dw::Transform> headTransform;             // content
    std::vector<dw::Ref<dw::Object>> documentsPacks;  // content
    std::vector<dw::Ref<dw::Object>> folderPacks;     // content
    int botDocsAmount = 0;
    int botFolderAmount = 0;
    dw::Ref<dw::Transform> handPivot;                          // content
    bool busy = false;                                         // content
    dw::Ref<dw::Object> canvas;                                // content
    dw::Ref<dw::Transform> facingTargetPoint, targetPosition;  // content
    int carry = 0, Speed = 0;                                  // animation parameter hashes
    dw::Ref<CameraControl> cameraControl;
    dw::Ref<Controller> playerController;

    // npcSpeed = helperSpeedMultipler + 0.4 × the helper speed level; the agent walks at it.
    void SetHelperSpeed();
    // botAmountToCarry = startCarryAmount + 2 × the helper capacity level; a load already carried is kept.
    void SetHelperCapacity();
    void DocsJob();
    void NewFolderJob();
    void RandomJob();
    bool CanPerformJob(int job);
    void PerformJob(int job);
    // The position of a station chosen uniformly at random from `spots`; none for an empty list.
    dw::Ref<dw::Transform> GetTargetSpot(const std::vector<dw::Ref<PlaceToUse>>& spots);
    void ShuffleArray(std::span<int> list);
    // Sends the agent to `target` at npcSpeed while it is farther than `stopDistance`; else the agent's speed is 0.
    void SetDestination(dw::Ref<dw::Transform> target, float stopDistance);
    // The current job's target (its own root for the jobs that stand still) and stop distance.
    dw::Ref<dw::Transform> JobTarget(float& stopDistance);
    void BodyAndHeadRotation();
    // Sets botDocsAmount to current + add at once; after `delay` redraws the stack and the "carry" flag, then the
    // job becomes `wait` when `stop` is set, else the helper chooses its next job (DocsJob).
    dw::Routine ShowDosc(int current, int add, bool stop, float delay);
    // The same with folders (NewFolderJob).
    dw::Routine ShowFolders(int current, int add, bool stop, float delay);
    void UpdateItemCount(int count, const std::vector<dw::Ref<dw::Object>>& stack);
    // The camera frames this helper for 2.5 s, 0.1 s from now, if camera moves are allowed.
    dw::Routine AddAndRemoveFromCamera();
    dw::Transform& Root() const { return myTransform ? *myTransform : transform(); }

    static void describe(dw::Fields<NPCController>& f);

protected:
    void onStart() override;
    void onUpdate() override;
    void onFixedUpdate() override;

private:
    // The optional settling move toward targetPosition, facing facingTargetPoint.
    void Settle(float dt);

    dw::Vec3 alongDirection_;  // the walking direction `along_` was worked out for (zero: none yet)
    dw::Quat along_;
};
DW_ENUM(NPCController::Behaviour, {"placeDocs", NPCController::Behaviour::placeDocs},
        {"pickDocs", NPCController::Behaviour::pickDocs}, {"cassier", NPCController::Behaviour::cassier},
        {"sleep", NPCController::Behaviour::sleep}, {"wait", NPCController::Behaviour::wait},
        {"pickFolder", NPCController::Behaviour::pickFolder}, {"placeFolder", NPCController::Behaviour::placeFolder})

}  // namespace game
