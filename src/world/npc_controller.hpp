// A hired helper that runs the production chain by itself: it walks to a station, and the station's volume makes
// the exchange and then tells it, through ShowDosc or ShowFolders, what it now carries.
//
// What stations need of a helper is built: its counts, capacity, hand point and link, its job fields, and the two
// routines that redraw its stacks. Choosing and walking to jobs comes with the helpers themselves; until then those
// operations do nothing.
#pragma once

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

    void SetHelperSpeed();
    void SetHelperCapacity();
    void DocsJob();
    void NewFolderJob();
    void RandomJob();
    bool CanPerformJob(int job);
    void PerformJob(int job);
    // The position of a station chosen uniformly at random from `spots`; none for an empty list.
    dw::Ref<dw::Transform> GetTargetSpot(const std::vector<dw::Ref<PlaceToUse>>& spots);
    void ShuffleArray(std::vector<int>& list);
    void SetDestination(dw::Ref<dw::Transform> target, float stopDistance);
    void BodyAndHeadRotation();
    // Sets botDocsAmount to current + add at once; after `delay` redraws the stack and the "carry" flag, then the
    // job becomes `wait` when `stop` is set, else the helper chooses its next job (DocsJob).
    dw::Routine ShowDosc(int current, int add, bool stop, float delay);
    // The same with folders (NewFolderJob).
    dw::Routine ShowFolders(int current, int add, bool stop, float delay);
    void UpdateItemCount(int count, const std::vector<dw::Ref<dw::Object>>& stack);
    dw::Routine AddAndRemoveFromCamera();

    static void describe(dw::Fields<NPCController>& f);

protected:
    void onStart() override;
};
DW_ENUM(NPCController::Behaviour, {"placeDocs", NPCController::Behaviour::placeDocs},
        {"pickDocs", NPCController::Behaviour::pickDocs}, {"cassier", NPCController::Behaviour::cassier},
        {"sleep", NPCController::Behaviour::sleep}, {"wait", NPCController::Behaviour::wait},
        {"pickFolder", NPCController::Behaviour::pickFolder}, {"placeFolder", NPCController::Behaviour::placeFolder})

}  // namespace game
