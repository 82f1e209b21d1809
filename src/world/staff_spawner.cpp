/*
 * Brings in helpers one by one at a single point. Starting fetches the shared GlobalControl and
 * schedules DelayStart, which reads the helper count and starts one Spawn routine per helper. Each
 * routine waits its own time, then places a randomly picked template.
 */
#include "world/staff_spawner.hpp"

#include "platform/core/world.hpp"
#include "platform/system/log.hpp"
#include "progress/global_control.hpp"

namespace game {

void StaffSpawner::describe(dw::Fields<StaffSpawner>& f) {
    f.field("helperTemplates", &StaffSpawner::helperTemplates);
    f.field("myTransform", &StaffSpawner::myTransform);
    f.state("globalControl", &StaffSpawner::globalControl);
    f.op("DelayStart", &StaffSpawner::DelayStart);
}

void StaffSpawner::onStart() {
    globalControl = GlobalControl::instance;
    invoke("DelayStart", kDelayStart, [this] { DelayStart(); });
}

void StaffSpawner::DelayStart() {
    // Without a GlobalControl the count is 0 and no routine starts.
    int amount = globalControl ? globalControl->helpersAmount : 0;
    for (int n = 0; n < amount; ++n) startRoutine(Spawn(n));
}

dw::Routine StaffSpawner::Spawn(int number) {
    // Helpers 0, 1 and 2 appear 0.5, 1.5 and 2.5 seconds after DelayStart.
    co_await dw::wait(static_cast<float>(number) + 0.5f);
    if (helperTemplates.empty()) {
        dw::log::warn("StaffSpawner {}: helperTemplates is empty, so no helper appears; add a helper template",
                      object().name());
        co_return;
    }
    int i = world().random().range(0, static_cast<int>(helperTemplates.size()));
    const dw::TemplateRef& t = helperTemplates[static_cast<size_t>(i)];
    // An empty slot is not redrawn, so that helper is simply missing.
    if (!t) co_return;
    dw::Vec3 at = myTransform ? myTransform->position() : transform().position();
    world().instantiate(*t, at, dw::Quat::identity());
}

}  // namespace game
