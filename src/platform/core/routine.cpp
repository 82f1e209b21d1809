#include "platform/core/routine.hpp"

#include "platform/core/world.hpp"

namespace dw {
namespace detail {
World& worldOf(const RoutineTask& task) { return task.owner->world(); }
}  // namespace detail

namespace {
detail::RoutineTask& taskOf(Routine::Handle h) { return *h.promise().task; }

void suspendAs(detail::RoutineTask& t, detail::WaitKind kind) {
    t.wait = kind;
    t.suspendedFrame = detail::worldOf(t).time().frameCount();
}
}  // namespace

bool Routine::await_suspend(Handle parent) {
    detail::RoutineTask& t = taskOf(parent);
    suspendAs(t, detail::WaitKind::child);
    // True: the parent stays suspended until the child ends; false: the child already ended, go on at once.
    return detail::worldOf(t).startChildRoutine(t, std::move(*this));
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    detail::RoutineTask& t = taskOf(h);
    suspendAs(t, detail::WaitKind::gameTime);
    double us = seconds > 0 ? static_cast<double>(seconds) * 1e6 : 0.0;
    if (us > 4.0e18) us = 4.0e18;  // a wait of "for ever" must not overflow the clock
    t.dueMicros = detail::worldOf(t).time().micros() + static_cast<int64_t>(us + 0.5);
}

void WaitRealtime::await_suspend(Routine::Handle h) const {
    detail::RoutineTask& t = taskOf(h);
    suspendAs(t, detail::WaitKind::realTime);
    t.dueRealSeconds = detail::worldOf(t).time().realtimeSinceStartup() + (seconds > 0 ? seconds : 0);
}

void WaitNextFrame::await_suspend(Routine::Handle h) const { suspendAs(taskOf(h), detail::WaitKind::nextFrame); }

void WaitUntil::await_suspend(Routine::Handle h) {
    detail::RoutineTask& t = taskOf(h);
    suspendAs(t, detail::WaitKind::predicate);
    t.predicate = std::move(predicate);
}

}  // namespace dw
