// A station's exchanges with the bodies on it, and the conversions of desks and receivers.
//
// Every count, the balance, `used` and the stacks change at the moment of an exchange; flights and redraws follow.
// A launch asked to start from a pile slot that does not exist starts from the last slot (or the station's point),
// so an exchange always completes in full.
#include <algorithm>

#include "interface/tutorial_object.hpp"
#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "progress/global_control.hpp"
#include "services/sound_manager.hpp"
#include "world/controller.hpp"
#include "world/npc_controller.hpp"
#include "world/place_to_use.hpp"
#include "world/worker.hpp"

namespace game {

namespace {
constexpr float kPickUpDelay = 0.25f;    // seconds until a taken stack is redrawn
constexpr float kPileRedraw = 0.25f;     // seconds until a station that received items is redrawn
constexpr float kCoinCountTime = 0.15f;  // the HUD's count of collected coins
constexpr float kOverheadCount = 0.2f;   // the character's overhead count of collected coins
constexpr int kCoinsPerFlight = 20;      // a collection shows one flying coin per 20 coins
constexpr int kMaxFlights = 50;          // flights one collection or hand-over starts, however large the amount

}  // namespace

void PlaceToUse::AddWorker(Worker* w) {
    if (w && std::find(workers.begin(), workers.end(), w) == workers.end()) workers.emplace_back(w);
}

void PlaceToUse::RemoveWorker(Worker* w) {
    workers.erase(
        std::remove_if(workers.begin(), workers.end(), [w](const dw::Ref<Worker>& r) { return !r || r.get() == w; }),
        workers.end());
}

void PlaceToUse::onTriggerEnter(dw::Collider& other) {
    dw::Object& o = other.object();
    if (o.compareTag("Helper_NPC")) {
        NPCController* npc = o.getComponentInParent<NPCController>();
        if (!npc) return;
        AddWorker(npc->worker.get());
        HelperUseObject(*npc);
    } else if (o.compareTag("Player")) {
        Controller* player = o.getComponentInParent<Controller>();
        if (!player) return;
        AddWorker(player->worker.get());
        PlayerUseObject(*player);
    }
}

void PlaceToUse::onTriggerExit(dw::Collider& other) {
    dw::Object& o = other.object();
    if (o.compareTag("Player")) {
        if (Controller* player = o.getComponentInParent<Controller>()) RemoveWorker(player->worker.get());
        if (useType == UseType::upgradeTableSpot && uI_Manager) uI_Manager->HideUpgradeUI();
        if (useType == UseType::hireTableSpot && uI_Manager) uI_Manager->HideStaffUI();
    } else if (o.compareTag("Helper_NPC")) {
        if (NPCController* npc = o.getComponentInParent<NPCController>()) RemoveWorker(npc->worker.get());
    }
}

dw::Routine PlaceToUse::CanBeUsed(float delay) {
    co_await dw::wait(delay);
    for (int i = 0; i < static_cast<int>(workers.size()); ++i) startRoutine(Use(i));
}

dw::Routine PlaceToUse::Use(int i) {
    // Whole seconds: positions 0 to 9 at once, 10 to 19 a second later, and so on.
    if (int seconds = i / 10; seconds > 0) co_await dw::wait(static_cast<float>(seconds));
    if (i < 0 || static_cast<size_t>(i) >= workers.size()) co_return;
    Worker* w = workers[static_cast<size_t>(i)].get();
    if (!w) co_return;
    if (NPCController* npc = w->npc.get()) HelperUseObject(*npc);
    else if (Controller* player = w->player.get()) PlayerUseObject(*player);
}

void PlaceToUse::ChangeBalance(int amount, float duration) {
    if (UI_Manager* ui = uI_Manager ? uI_Manager.get() : UI_Manager::instance.get()) {
        ui->ChangeCoins(amount, duration);
    } else if (GlobalControl* gc = GlobalControl::instance.get()) {
        // No interface to count on: the balance changes all the same.
        gc->coins += amount;
    }
}

void PlaceToUse::PlayerUseObject(Controller& player) {
    Carrier c;
    c.docs = player.playerDocsAmount;
    c.folders = player.playerFolderAmount;
    c.capacity = player.playerAmountToCarry;
    c.hand = player.handPivot ? player.handPivot : dw::Ref<dw::Transform>(player.Root());
    c.body = dw::Ref<dw::Transform>(player.Root());
    c.topsUp = true;
    c.collectsCoins = true;
    c.opensPanels = true;
    c.raisesTutorial = true;
    c.sfx = &SoundManager::RandomizePlayerSfx;
    dw::Ref<Controller> who(player);
    c.show = [who](int current, int add, PlayerItemType type, float delay) {
        if (Controller* p = who.get()) p->startRoutine(p->ShowItems(current, add, type, delay));
    };
    c.countCoins = [who](int amount, float duration) {
        if (Controller* p = who.get()) p->startRoutine(p->LerpPlayerCoins(amount, duration));
    };
    Trade(c);
}

void PlaceToUse::HelperUseObject(NPCController& helper) {
    Carrier c;
    c.docs = helper.botDocsAmount;
    c.folders = helper.botFolderAmount;
    c.capacity = helper.botAmountToCarry;
    c.hand = helper.handPivot ? helper.handPivot : dw::Ref<dw::Transform>(helper.transform());
    c.body = dw::Ref<dw::Transform>(helper.transform());
    c.sfx = &SoundManager::RandomizeSfx2;
    dw::Ref<NPCController> who(helper);
    // The helper's routines end by choosing its next job (the continue flag).
    c.show = [who](int current, int add, PlayerItemType type, float delay) {
        NPCController* h = who.get();
        if (!h) return;
        if (type == PlayerItemType::documents) h->startRoutine(h->ShowDosc(current, add, false, delay));
        else h->startRoutine(h->ShowFolders(current, add, false, delay));
    };
    c.emptyFolderPile = [who, this] {
        // The helper gives up on folders and goes for documents instead.
        NPCController* h = who.get();
        if (!h) return;
        h->behaviour = NPCController::Behaviour::pickDocs;
        LevelManager* lm = levelManager.get();
        h->targetDocsPickSpot = lm ? h->GetTargetSpot(lm->pickingDocsSpots) : nullptr;
    };
    Trade(c);
}

void PlaceToUse::Trade(const Carrier& c) {
    SoundManager* sm = soundManager.get();
    auto play = [&](const dw::ClipRef& clip) {
        if (sm && c.sfx) (sm->*c.sfx)(clip);
    };
    switch (useType) {
        case UseType::pickingDocuments:
        case UseType::pickingFolders: {
            bool docs = useType == UseType::pickingDocuments;
            // Wrong cargo is refused: the hands hold one kind at a time. A body that does not top up takes only
            // with empty hands.
            if (docs ? c.folders != 0 : c.docs != 0) return;
            int carried = docs ? c.docs : c.folders;
            if (!c.topsUp && carried != 0) return;
            if (!docs && itemAmount <= 0 && c.emptyFolderPile) {
                c.emptyFolderPile();
                return;
            }
            if (docs && c.raisesTutorial && !world().prefs().hasKey("docs")) {
                if (tutorialObject) ShowTutorialPoint();
                FirstTime("docs");
            }
            int room = c.capacity - carried;
            if (sm) play(sm->pickItem);
            // A negative room (capacity lowered after the boost) hands the surplus back, past the maximum too.
            int taken = room < itemAmount ? room : itemAmount;
            LaunchBatch(*this, taken, LaunchSlot(itemAmount - 1), c.hand);
            // Also with nothing taken: a helper's routine ends by choosing its next job.
            if (c.show)
                c.show(carried, taken, docs ? PlayerItemType::documents : PlayerItemType::folders, kPickUpDelay);
            itemAmount -= taken;
            UpdateItemCount();
            break;
        }
        case UseType::placingDocuments:
        case UseType::placingFolders: {
            bool docs = useType == UseType::placingDocuments;
            int d = docs ? c.docs : c.folders;
            if (d == 0) return;
            if (c.raisesTutorial) PlaceTutorial(docs);
            if (sm) play(sm->dropItem);
            LaunchBatch(*this, d, c.hand, dw::Ref<dw::Transform>(Point()));
            if (c.show) c.show(d, -d, docs ? PlayerItemType::documents : PlayerItemType::folders, 0);
            StartChangeItemNumber(+d, kPileRedraw);
            break;
        }
        case UseType::pickingCoin: {
            if (!c.collectsCoins || used) return;
            if (itemAmount > 0) {
                if (c.countCoins) c.countCoins(itemAmount, kOverheadCount);
                if (sm) play(sm->pickMoney);
                ChangeBalance(itemAmount, kCoinCountTime);
                moneyItemAmount = itemAmount / kCoinsPerFlight;
                if (moneyItemAmount == 0) moneyItemAmount = 2;
                moneyItemAmount = std::min(moneyItemAmount, kMaxFlights);
                // Coin i leaves from pile slot i (the last slot when there are fewer).
                for (int i = 0; i < moneyItemAmount; ++i) startRoutine(LaunchItem(i, LaunchSlot(i), c.body));
                itemAmount = 0;
                KeepSavedCoins();
            }
            UpdateItemCount();
            used = true;
            break;
        }
        case UseType::hireTableSpot:
            if (c.opensPanels && uI_Manager) uI_Manager->ShowStaffUI();
            break;
        case UseType::upgradeTableSpot:
            if (c.opensPanels && uI_Manager) uI_Manager->ShowUpgradeUI();
            break;
    }
}

void PlaceToUse::PlaceTutorial(bool docs) {
    LevelManager* lm = levelManager.get();
    if (!docs) {
        if (!world().prefs().hasKey("foldplace")) {
            if (tutorialObject && lm) lm->HideAllTutPoints();
            FirstTime("foldplace");
        }
        return;
    }
    bool noFolderPile = !lm || lm->pickingFolderSpots.empty();
    if (noFolderPile && !world().prefs().hasKey("docsplace")) {
        if (tutorialObject) ShowTutorialPoint();
        FirstTime("docsplace");
    }
    if (!noFolderPile && !world().prefs().hasKey("docsplace2")) {
        if (lm) lm->HideAllTutPoints();
        FirstTime("docsplace2");
    }
}

void PlaceToUse::PayInto(PlaceToUse& coinSpot) {
    StartChangeItemNumber(-1, 0);
    if (SoundManager* sm = soundManager.get()) sm->RandomizeSfx2({sm->pickMoney});
    coinSpot.StartChangeItemNumber(+itemPrice, kPileRedraw);
    coinSpot.used = false;
    int coins = coinSpot.itemAmountDivider != 0 ? itemPrice / coinSpot.itemAmountDivider : 0;
    LaunchBatch(coinSpot, coins, dw::Ref<dw::Transform>(Point()), coinSpot.LaunchSlot(0));
    startRoutine(UpdateCollider());
}

void PlaceToUse::ConvertDocumentsToPayment() {
    if (itemAmount == 0 || !placeUse) return;
    PayInto(*placeUse);
}

void PlaceToUse::ConvertFoldersToPayment() {
    if (itemAmount == 0 || !placeUse) return;
    PayInto(*placeUse);
}

void PlaceToUse::ConvertDocumentsToFolders() {
    // Three documents make one folder; with fewer the desk waits for more.
    PlaceToUse* pile = placeUse.get();
    if (itemAmount < 3 || !pile) return;
    StartChangeItemNumber(-3, 0);
    if (SoundManager* sm = soundManager.get()) sm->RandomizeSfx2({sm->pickMoney});
    pile->StartChangeItemNumber(+1, kPileRedraw);
    pile->used = false;
    LaunchBatch(*pile, 1, dw::Ref<dw::Transform>(Point()), pile->LaunchSlot(0));
    startRoutine(UpdateCollider());
}

dw::Routine PlaceToUse::UpdateCollider() {
    // The bodies standing in the refreshed volume are reported as entering again: a character on a coin spot
    // collects the new coins, a body on a folder pile takes the new folder, without stepping off.
    dw::Ref<dw::Collider> volume = placeUse ? placeUse->myCollider : nullptr;
    if (!volume) co_return;
    volume->setEnabled(false);
    co_await dw::wait(kColliderRefresh);
    if (volume) volume->setEnabled(true);
}

}  // namespace game
