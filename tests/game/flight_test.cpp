/*
 * Flies projectiles through a small simulated world and checks how they rise, home in, end and get
 * reused. The fixture supplies end points, a character body and a launcher; the tests aim an item,
 * step time in frames of 0.02 s, then read its velocity, its collider or how long it lasted. An
 * item can vanish during a step, so tests that go on using one hold a dw::Ref and check it first.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/content/content.hpp"
#include "support/chain_world.hpp"

using namespace game;
using testing_support::ChainFixture;

namespace {

struct FlightFixture : ChainFixture {
    // A point that ends flights ("Item"), or a plain one.
    dw::Object& target(dw::Vec3 pos, bool item) {
        dw::Object& o = world->createObject(item ? "itemPoint" : "plainPoint");
        o.transform().setPosition(pos);
        if (item) {
            o.setTag("Item");
            // The tag comes with a trigger sphere of radius 0.3 for the item to meet. A plain
            // point gets neither, so it only gives a direction to home in on.
            auto& s = o.addComponent<dw::SphereCollider>();
            s.isTrigger = true;
            s.radius = 0.3f;
        }
        return o;
    }
    // A body tagged "Player" without hand points: only coins end on it.
    dw::Object& playerBody(dw::Vec3 pos) {
        dw::Object& o = world->createObject("body");
        o.setTag("Player");
        o.transform().setPosition(pos);
        auto& rb = o.addComponent<dw::Rigidbody>();
        rb.isKinematic = true;
        auto& c = o.addComponent<dw::CapsuleCollider>();
        c.radius = 0.4f;
        c.height = 1.8f;
        // Half the height of 1.8, so the capsule stands on pos and reaches from 0 to 1.8 above it.
        c.center = {0, 0.9f, 0};
        return o;
    }
    // Creates one copy of the named template and aims it before any frame runs. The name must
    // belong to a template whose root object has a Projectile, since both are dereferenced
    // directly. The returned reference is valid only while the item lives.
    Projectile& launch(const char* item, dw::Vec3 from, dw::Transform& to) {
        auto t = world->service<dw::Content>().findTemplate(item);
        dw::Object& o = world->instantiate(*t, from, dw::Quat::identity());
        Projectile& p = *o.getComponent<Projectile>();
        p.projectileTarget = &to;
        return p;
    }
    // Seconds until the item is gone (or `limit`).
    double lifetime(Projectile& p, double limit = 5) {
        // The Ref turns false once the item is destroyed, which ends the loop. The limit keeps an
        // item that never ends from hanging the test; its default of 5 s lies above the 3 s
        // lifetime of an item.
        dw::Ref<Projectile> ref(p);
        double start = world->time().time();
        while (ref && world->time().time() - start < limit) frames(1);
        return world->time().time() - start;
    }
};

// Everything a copy's objects and components say about themselves.
std::string describeCopy(const dw::Object& o) {
    auto text = [](float f) { return std::to_string(f) + " "; };
    const dw::Transform& t = o.transform();
    std::string out = o.name() + " " + o.tag() + (o.activeSelf() ? " on " : " off ");
    // Local values are used, so a child's text depends on its own placement under its parent. Of
    // the scale only x is recorded.
    for (float f : {t.localPosition().x, t.localPosition().y, t.localPosition().z, t.localRotation().x,
                    t.localRotation().y, t.localRotation().z, t.localRotation().w, t.localScale().x})
        out += text(f);
    for (auto& c : o.components()) {
        dw::Json fields;
        dw::dumpFields(*c, fields);
        out += std::string("| ") + std::string(c->typeName()) + (c->enabled() ? " " : " off ") + fields.dump();
    }
    for (dw::Transform* child : t.children()) out += " [" + describeCopy(child->object()) + "]";
    return out;
}

}  // namespace

// Flies the same template twice and compares the object, its full description at the start and
// every position on the way. State left over from the first flight would show up in one of these.
TEST(Flight, ALandedItemFliesAgainFromItsPoolExactlyAsANewOne) {
    for (const char* kind : {"Document", "Coin"}) {
        FlightFixture f;
        dw::Object& point = f.target({3, 1, 0}, true);
        auto t = f.world->service<dw::Content>().findTemplate(kind);
        struct Flight {
            dw::Object* item;
            std::string built;
            std::vector<dw::Vec3> path;
        };
        auto fly = [&] {
            Flight out;
            out.item = &f.world->instantiateReusable(t, {0, 0.5f, 0}, dw::Quat::identity());
            // Described before the flight changes anything, so the second description shows
            // whatever the pool failed to reset.
            out.built = describeCopy(*out.item);
            Projectile& p = *out.item->getComponent<Projectile>();
            p.projectileTarget = &point.transform();
            // A tilt that a new copy does not have, set after the description, gives the reset
            // something to undo.
            p.projectileBody->setRotation(dw::Quat::euler(10, 20, 30));
            // Landing puts the copy in the pool, which ends the loop; 250 frames, or 5 s, is the
            // cap. If the second flight did not take the copy out again, the loop would not run
            // and its path would stay empty.
            for (int i = 0; i < 250 && f.world->pooledCopies() == 0; ++i) {
                f.frames(1);
                out.path.push_back(out.item->transform().position());
            }
            return out;
        };
        Flight first = fly();
        ASSERT_EQ(f.world->pooledCopies(), 1u) << kind << ": it landed";
        Flight again = fly();
        EXPECT_EQ(again.item, first.item) << kind;
        EXPECT_EQ(f.world->reusableCopiesBuilt(), 1u) << kind;
        EXPECT_EQ(again.built, first.built) << kind;
        EXPECT_EQ(again.path, first.path) << kind;
    }
}

TEST(Flight, RisesWithItsVolumeOffThenHomesAndEndsOnAnItemPoint) {
    FlightFixture f;
    dw::Object& point = f.target({3, 1, 0}, true);
    Projectile& p = f.launch("Document", {0, 0.5f, 0}, point.transform());
    dw::Ref<Projectile> ref(p);
    EXPECT_FALSE(p.myCollider->enabled());
    f.frames(5);  // 0.1 s of the 0.3 s launch phase: pushed straight up
    ASSERT_TRUE(ref);
    EXPECT_FALSE(p.myCollider->enabled());
    EXPECT_GT(p.myRb->velocity.y, 0);
    EXPECT_NEAR(p.myRb->velocity.x, 0, 1e-6f);
    // 16 frames in all, so 0.32 s: just past the launch phase.
    f.frames(11);
    ASSERT_TRUE(ref);
    EXPECT_TRUE(p.myCollider->enabled());
    EXPECT_LT(f.lifetime(p), 2.0);  // well within its 3 s lifetime
}

TEST(Flight, WithoutALaunchPhaseItHomesFromItsFirstStep) {
    FlightFixture f;
    // The target is at the height of the launch point, so pure homing moves the item along x alone
    // and any vertical speed would betray a launch push.
    dw::Object& point = f.target({3, 0.5f, 0}, false);
    Projectile& p = f.launch("Coin", {0, 0.5f, 0}, point.transform());
    p.targetTime = 0;
    f.frames(2);
    EXPECT_TRUE(p.myCollider->enabled());
    EXPECT_GT(p.myRb->velocity.x, 0);
    EXPECT_NEAR(p.myRb->velocity.y, 0, 1e-6f);
}

TEST(Flight, CoinsEndOnTheCharactersBodyOtherItemsOnlyOnItemPoints) {
    for (const char* item : {"Coin", "Document"}) {
        FlightFixture f;
        dw::Object& body = f.playerBody({3, 0, 0});
        Projectile& p = f.launch(item, {0, 0.5f, 0}, body.transform());
        double t = f.lifetime(p);
        if (std::string(item) == "Coin") EXPECT_LT(t, 2.0) << item;
        else EXPECT_NEAR(t, 3.0, 0.05) << item;  // through the body, to the end of its lifetime
    }
}

TEST(Flight, AnItemWhoseTargetIsDestroyedDriftsUntilItsLifetimeEnds) {
    FlightFixture f;
    dw::Object& point = f.target({6, 1, 0}, true);
    Projectile& p = f.launch("Document", {0, 0.5f, 0}, point.transform());
    dw::Ref<Projectile> ref(p);
    // Long enough to be homing, while the target 6 units away has not been reached.
    f.run(0.5);
    f.world->destroy(point);
    f.frames(1);
    dw::Vec3 v0 = p.myRb->velocity;
    f.frames(10);
    ASSERT_TRUE(ref);
    // No more force: only the drag slows it, along the same direction.
    dw::Vec3 v1 = p.myRb->velocity;
    EXPECT_LT(v1.length(), v0.length());
    EXPECT_NEAR(dw::angle(v0, v1), 0, 0.01f);
    // The steps so far add up to 0.72 s, so this run stops at 2.95 s and the next one at 3.05 s,
    // on either side of the 3 s lifetime.
    f.run(3.0 - 0.5 - 0.22 - 0.05);
    EXPECT_TRUE(ref);
    f.run(0.1);
    EXPECT_FALSE(ref);
}

TEST(Flight, StationLaunchesLeaveAQuarterOfATenthOfASecondApart) {
    FlightFixture f;
    dw::Object& point = f.target({0, 5, 5}, true);
    PlaceToUse& s = f.station(UseType::pickingDocuments, {-3, 0, 3});
    // Item n waits n times 0.025 s, so the three leave at 0, 0.025 and 0.05 s. With 0.02 s frames
    // the second is out by 0.04 s and the third by 0.08 s.
    for (int n = 0; n < 3; ++n) s.startRoutine(s.LaunchItem(n, &s.Point(), &point.transform()));
    EXPECT_EQ(f.flights().size(), 1u);  // the first at once
    f.frames(2);                        // 0.04 s
    EXPECT_EQ(f.flights().size(), 2u);
    f.frames(2);
    ASSERT_EQ(f.flights().size(), 3u);
    for (Projectile* p : f.flights()) EXPECT_EQ(p->projectileTarget.get(), &point.transform());
}
