// A flying item: a document, coin, folder or box shown flying between stacks and stations. Purely visual: every
// count has changed before the flight starts, and nothing waits for it to land.
//
// A launch phase pushes it upward for `targetTime` seconds with its volume off; then a homing phase switches the
// volume on and pushes it toward its target, re-aimed every step. It ends on touching an "Item"-tagged collider (the
// hand points, pile slots and station points that items fly to), a coin also on the character's body, or when its
// lifetime runs out. If the target disappears the item is no longer pushed and drifts until its lifetime ends.
#pragma once

#include "platform/content/reflect.hpp"
#include "platform/physics/physics.hpp"

namespace game {

class Projectile : public dw::Component {
    DW_COMPONENT(Projectile)
public:
    enum class Type { docs = 0, coin = 1, folder = 2, box = 3 };
    static constexpr float kLaunchForce = 280;  // along the root's up direction, during the launch phase
    static constexpr float kHomingForce = 200;  // toward the target, during the homing phase

    Type type = Type::docs;                   // content
    dw::Ref<dw::Transform> myTransform;       // content: the item's root
    dw::Ref<dw::Rigidbody> myRb;              // content: mass, drag and gravity shape the path
    dw::Ref<dw::Collider> myCollider;         // content: the volume, switched on by the homing phase
    dw::Ref<dw::Transform> projectileTarget;  // set by the launcher right after creation
    float targetTime = 0;                     // content: seconds of the launch phase still left
    dw::Ref<dw::Transform> projectileBody;    // content: the visible model, given a random orientation
    float timeToDestroy = 0;                  // content: lifetime, seconds

    static void describe(dw::Fields<Projectile>& f);

protected:
    void onCreate() override;
    void onStart() override;
    void onReuse() override;
    void onFixedUpdate() override;
    void onTriggerEnter(dw::Collider& other) override;

private:
    dw::Transform& Root() const { return myTransform ? *myTransform : transform(); }
    float builtTargetTime_ = 0;  // the template's launch phase, for a copy that flies again
};
DW_ENUM(Projectile::Type, {"docs", Projectile::Type::docs}, {"coin", Projectile::Type::coin},
        {"folder", Projectile::Type::folder}, {"box", Projectile::Type::box})

// Launches one item of `itemTemplate` from `from` to `to` after n ÷ 25 seconds (items of a batch leave 0.04 s apart):
// an unrotated instance at the start point, its target set, its visible body turned at random. Nothing is launched
// when the template is missing or either end has gone by then. Runs on whichever component starts it. Items that
// land go back to their template's pool, and the next launch of that template takes one from there.
dw::Routine LaunchProjectile(dw::World* world, dw::TemplateRef itemTemplate, int n, dw::Ref<dw::Transform> from,
                             dw::Ref<dw::Transform> to);

}  // namespace game
