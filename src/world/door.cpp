/*
 * Keeps a list of the tagged bodies standing in the trigger volume, and plays an animation only
 * when that list turns from empty to occupied or back to empty.
 */
#include "world/door.hpp"

#include <algorithm>

namespace game {

namespace {
bool opensDoor(const dw::Collider& c) { return c.compareTag("Helper_NPC") || c.compareTag("Player"); }
}  // namespace

void Door::describe(dw::Fields<Door>& f) { f.field("myAnim", &Door::myAnim); }

void Door::onTriggerEnter(dw::Collider& other) {
    if (!opensDoor(other)) return;
    dw::Ref<dw::Object> body(other.object());
    // A body already listed is not added twice, so the size stays a count of bodies.
    if (std::find(inside_.begin(), inside_.end(), body) != inside_.end()) return;
    inside_.push_back(body);
    if (inside_.size() == 1 && myAnim) myAnim->play("door");
}

void Door::onTriggerExit(dw::Collider& other) {
    if (!opensDoor(other)) return;
    dw::Object* body = &other.object();
    // Entries whose body is gone count as left as well.
    auto gone = [body](const dw::Ref<dw::Object>& r) { return !r || r.get() == body; };
    size_t before = inside_.size();
    inside_.erase(std::remove_if(inside_.begin(), inside_.end(), gone), inside_.end());
    // An exit with nobody listed before plays nothing.
    if (before > 0 && inside_.empty() && myAnim) myAnim->play("door_close");
}

}  // namespace game
