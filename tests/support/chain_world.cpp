/*
 * Builds a small level by hand inside the fixture's world, then lets a test add stations and
 * helpers, step time and count what is visible. Each builder creates and wires its objects within
 * a BuildScope and runs a frame only after that scope has closed, so the components' fields are
 * filled before their first frame. The pointers kept in the fixture refer to objects of the world
 * they were built in; restart() swaps that world without resetting them. The counting functions
 * read the activation flags, which the builders clear on the slots and documents they make.
 */
#include "support/chain_world.hpp"

#include <gtest/gtest.h>

#include "platform/audio/audio_clips.hpp"
#include "platform/content/content.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/widgets.hpp"

namespace testing_support {

using namespace game;

// One frame runs in either case; with `settle` false the test takes over right after it.
ChainFixture::ChainFixture(bool settle) {
    dw::World& w = *world;
    {
        dw::World::BuildScope scope(w);
        gc = &w.createObject("GlobalControl").addComponent<GlobalControl>();
        dw::Object& sound = w.createObject("SoundManager");
        sm = &sound.addComponent<SoundManager>();
        // Each source sits on its own child object, and that object's name is the key a test
        // passes to plays(), such as "playerEfx2".
        auto source = [&](const char* name) {
            return dw::Ref<dw::AudioSource>(w.createObject(name, &sound.transform()).addComponent<dw::AudioSource>());
        };
        sm->efxSource = source("efx");
        sm->efxSource2 = source("efx2");
        sm->playerEfxSource = source("playerEfx");
        sm->playerEfxSource2 = source("playerEfx2");
        auto& clips = w.service<dw::AudioClips>();
        sm->pickItem = clips.find("pickItem");
        sm->dropItem = clips.find("dropItem");
        sm->pickMoney = clips.find("pickMoney");
        sm->button = clips.find("button");
        lm = &w.createObject("LevelManager").addComponent<LevelManager>();
        dw::Object& uiObject = w.createObject("UI");
        ui = &uiObject.addComponent<UI_Manager>();
        ui->coinsValueText = &w.createObject("coinsValueText", &uiObject.transform()).addComponent<dw::Label>();
        dw::Object& rigObject = w.createObject("CameraRig");
        rig = &rigObject.addComponent<CameraControl>();
        dw::Object& cam = w.createObject("Main Camera", &rigObject.transform());
        cam.setTag("MainCamera");
        cam.transform().setLocalPosition({0, 12, -9});
        cam.transform().setLocalEulerAngles({50, 0, 0});
        camera = &cam.addComponent<dw::Camera>();
        rig->cameraComp = camera;
        rig->myTransform = &rigObject.transform();
        auto tmpl = w.service<dw::Content>().findTemplate("Player");
        // A missing template records a failure without stopping the constructor: player stays null
        // and the frames below still run.
        EXPECT_TRUE(tmpl) << "no Player template";
        if (tmpl) player = w.instantiate(*tmpl, {0, 0, -6}, dw::Quat::identity()).getComponent<Controller>();
    }
    frames(1);
    // The extra 0.1 s carries time past the delay instead of stopping right on it.
    if (settle) run(Controller::kDelayStart + 0.1);
}

PlaceToUse& ChainFixture::station(UseType type, dw::Vec3 pos, int slots, const std::string& name) {
    dw::World& w = *world;
    PlaceToUse* s = nullptr;
    {
        dw::World::BuildScope scope(w);
        dw::Object& root = w.createObject(name);
        root.transform().setPosition(pos);
        auto& volume = root.addComponent<dw::BoxCollider>();
        volume.isTrigger = true;
        // With its centre raised by 1, the box reaches from the root's own height up to 2 and
        // extends 1 to each side.
        volume.size = {2, 2, 2};
        volume.center = {0, 1, 0};
        dw::Object& point = w.createObject("point", &root.transform());
        point.setTag("Item");
        point.transform().setLocalPosition({0, 0.3f, 0});
        auto& pointVolume = point.addComponent<dw::SphereCollider>();
        pointVolume.isTrigger = true;
        pointVolume.radius = 0.3f;
        s = &root.addComponent<PlaceToUse>();
        s->useType = type;
        s->myCollider = &volume;
        s->myTransform = &point.transform();
        s->itemAmountDivider = 1;
        s->readyToSpawn = false;
        dw::Object& pile = w.createObject("pile", &root.transform());
        for (int i = 0; i < slots; ++i) {
            dw::Object& slot = w.createObject("slot" + std::to_string(i), &pile.transform());
            // Slots stack upwards in steps of 0.1: slot0 sits at 0.1 and, with ten slots, slot9 at
            // 1.0.
            slot.transform().setLocalPosition({0, 0.1f * static_cast<float>(i + 1), 0});
            slot.setActive(false);
            s->itemPacks.emplace_back(slot);
        }
        // Coin and folder stations get their own items; any other use type falls through to
        // Document.
        const char* item = type == UseType::pickingCoin                                         ? "Coin"
                           : type == UseType::pickingFolders || type == UseType::placingFolders ? "Folder"
                                                                                                : "Document";
        s->projectileTemplate = w.service<dw::Content>().findTemplate(item);
    }
    frames(1);
    return *s;
}

NPCController& ChainFixture::helper(dw::Vec3 pos, int capacity, const std::string& name) {
    dw::World& w = *world;
    NPCController* npc = nullptr;
    {
        dw::World::BuildScope scope(w);
        dw::Object& body = w.createObject(name);
        body.setTag("Helper_NPC");
        body.transform().setPosition(pos);
        auto& rb = body.addComponent<dw::Rigidbody>();
        rb.isKinematic = true;
        auto& capsule = body.addComponent<dw::CapsuleCollider>();
        capsule.radius = 0.3f;
        capsule.height = 1.6f;
        capsule.center = {0, 0.8f, 0};
        npc = &body.addComponent<NPCController>();
        auto& link = body.addComponent<Worker>();
        link.npc = npc;
        npc->worker = &link;
        npc->startCarryAmount = capacity;  // the helper sets its capacity from it on its first frame
        npc->botAmountToCarry = capacity;
        npc->myAnim = &body.addComponent<dw::Animator>();
        dw::Object& hand = w.createObject("hand", &body.transform());
        hand.transform().setLocalPosition({0, 1, 0.4f});
        npc->handPivot = &hand.transform();
        // Twelve documents are made whatever the capacity, so a helper with a capacity above 12
        // has fewer document objects than items it may carry.
        for (int i = 0; i < 12; ++i) {
            dw::Object& doc = w.createObject("doc" + std::to_string(i), &hand.transform());
            doc.setActive(false);
            npc->documentsPacks.emplace_back(doc);
        }
    }
    frames(1);
    return *npc;
}

void ChainFixture::place(dw::Object& body, dw::Vec3 pos) {
    body.transform().setPosition(pos);
    frames(1);
}

void ChainFixture::run(double seconds, float dt) {
    // Time is tested before each frame, so the run can end up to one frame late, and zero seconds
    // steps none. The small subtraction keeps a tiny rounding error below the target from costing
    // an extra frame.
    double end = world->time().time() + seconds - 1e-9;
    while (world->time().time() < end) world->frame(dt);
}

std::vector<Projectile*> ChainFixture::flights() const { return world->findObjectsOfType<Projectile>(); }

std::vector<std::string> ChainFixture::plays(const std::string& source) const {
    std::vector<std::string> out;
    for (auto& e : world->service<dw::Audio>().recorder().plays(source)) out.push_back(e.clip);
    return out;
}

int ChainFixture::shownSlots(const PlaceToUse& s) const {
    int n = 0;
    for (auto& slot : s.itemPacks)
        if (slot && slot->activeSelf()) ++n;
    return n;
}

// Needs player to be set, which takes a Player template in the content; empty references in the
// stack are skipped.
int ChainFixture::shownDocs() const {
    int n = 0;
    for (auto& o : player->documentsPacks)
        if (o && o->activeSelf()) ++n;
    return n;
}

}  // namespace testing_support
