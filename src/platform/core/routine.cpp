#include "platform/core/routine.hpp"

#include "platform/core/world.hpp"

namespace dw {
namespace detail {
World& worldOf(const RoutineTask& task) { return task.owner->world(); }
}  // namespace detail

namespace {
// Routine frames by size class. Single-threaded like the frame loop; memory stays with the lists (bounded by the
// most routines alive at once). Sanitizer builds use the heap directly so that a use after free still shows.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif
#else
constexpr bool kPoolFrames = true;
#endif
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 16;  // frames up to 1 KiB are pooled
struct FreeFrame {
    FreeFrame* next;
};
FreeFrame* g_freeFrames[kFrameClasses] = {};
std::size_t g_framesBuilt = 0;

std::size_t frameClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain - 1; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    std::size_t k = frameClass(size);
    if (!kPoolFrames || k >= kFrameClasses) {
        ++g_framesBuilt;
        return ::operator new(size);
    }
    if (FreeFrame* f = g_freeFrames[k]) {
        g_freeFrames[k] = f->next;
        return f;
    }
    ++g_framesBuilt;
    return ::operator new((k + 1) * kFrameGrain);
}

std::size_t Routine::promise_type::framesBuilt() { return g_framesBuilt; }
bool Routine::promise_type::framesPooled() { return kPoolFrames; }

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    std::size_t k = frameClass(size);
    if (!kPoolFrames || k >= kFrameClasses) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = g_freeFrames[k];
    g_freeFrames[k] = f;
}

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
