/*
 * Flies an item in two pushes and then gives it back. LaunchProjectile creates the instance and
 * hands it a target; from then on each physics step spends targetTime and adds one force, lift
 * while time remains and homing afterwards. Touching a matching collider or outliving
 * timeToDestroy releases the item, and onReuse resets the state that the previous flight changed.
 */
#include "world/projectile.hpp"

#include "platform/core/world.hpp"

namespace game {

void Projectile::describe(dw::Fields<Projectile>& f) {
    f.field("type", &Projectile::type);
    f.field("myTransform", &Projectile::myTransform);
    f.field("myRb", &Projectile::myRb);
    f.field("myCollider", &Projectile::myCollider);
    f.state("projectileTarget", &Projectile::projectileTarget);
    f.field("targetTime", &Projectile::targetTime);
    f.field("projectileBody", &Projectile::projectileBody);
    f.field("timeToDestroy", &Projectile::timeToDestroy);
}

// targetTime is itself the running countdown, so its built value is saved before a step can spend
// it.
void Projectile::onCreate() { builtTargetTime_ = targetTime; }

void Projectile::onStart() { world().release(object(), timeToDestroy); }

void Projectile::onReuse() {
    targetTime = builtTargetTime_;
    projectileTarget = nullptr;
    // Leftover speed from the last flight would otherwise bend the new one.
    if (dw::Rigidbody* rb = myRb.get()) rb->velocity = dw::Vec3::zero();
}

void Projectile::onFixedUpdate() {
    // A target that was never set, or has been destroyed, pushes nothing: the item drifts until its lifetime ends.
    dw::Transform* target = projectileTarget.get();
    if (!target) return;
    float dt = world().time().deltaTime();
    // Runs only while a target exists, because the return above comes first.
    targetTime -= dt;
    dw::Rigidbody* rb = myRb.get();
    if (targetTime > 0) {
        if (rb) rb->addForce(Root().up() * kLaunchForce);
        return;
    }
    if (dw::Collider* c = myCollider.get(); c && !c->enabled()) c->setEnabled(true);
    dw::Vec3 toTarget = target->position() - Root().position();
    // Almost on the target there is no usable direction to normalize, so the push is skipped.
    if (rb && toTarget.length() >= 1e-5f) rb->addForce(toTarget.normalized() * kHomingForce);
}

void Projectile::onTriggerEnter(dw::Collider& other) {
    if (other.compareTag("Item") || (type == Type::coin && other.compareTag("Player"))) world().release(object());
}

dw::Routine LaunchProjectile(dw::World* world, dw::TemplateRef itemTemplate, int n, dw::Ref<dw::Transform> from,
                             dw::Ref<dw::Transform> to) {
    if (n > 0) co_await dw::wait(static_cast<float>(n) / 25.0f);
    // Resolved after the wait, since either end may vanish during it.
    dw::Transform* start = from.get();
    if (!itemTemplate || !start || !to) co_return;
    dw::Object& item = world->instantiateReusable(itemTemplate, start->position(), dw::Quat::identity());
    if (Projectile* p = item.getComponent<Projectile>()) {
        p->projectileTarget = to;
        if (dw::Transform* visible = p->projectileBody.get()) visible->setRotation(world->random().rotationUniform());
    }
}

}  // namespace game
