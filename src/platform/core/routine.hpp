// Timed routines: C++20 coroutines driven by the frame loop.
//
//   Routine ShowItems(int current, int add, float delay) {   // parameters by value: the frame outlives the call
//       count = current + add;                                // runs at once, inside startRoutine
//       co_await wait(delay);                                 // game time; wait(0) resumes next frame
//       redraw();
//   }
//   startRoutine(ShowItems(3, 1, 0.25f));
//
// A routine is started on a component (`Component::startRoutine`) and runs synchronously up to its first wait. The
// frame loop resumes due routines once per frame, after the delayed calls, at most once each; resumption always
// happens from the scheduler, never from inside another coroutine (no symmetric transfer, for the web build).
// A routine stops when its owner's object leaves the active hierarchy or is destroyed, when stopped by handle, or
// by `stopAllRoutines`. Starting one on an owner whose object is inactive does nothing.
//
// Waits: `wait(seconds)` in game time (follows the time scale), `waitRealtime(seconds)`, `nextFrame()`,
// `waitUntil(predicate)` (tested from the next frame on), `co_await otherRoutine` (starts it on the same owner and
// resumes when it ends, in the same frame), and `co_await asyncResult` (a service result delivered later).
// Member-function coroutines capture `this`: safe because the routine dies with its owner. Never write capturing
// lambda coroutines: the lambda object dies before the coroutine does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/core/coro.hpp"

namespace dw {

class World;
class Component;

namespace detail {
struct RoutineTask;
}

struct RoutineHandle {
    uint64_t id = 0;  // 0: no routine
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

class Routine {
public:
    struct promise_type {
        detail::RoutineTask* task = nullptr;  // the scheduler's entry while the routine is started
        std::exception_ptr error;

        // Frames come from size-classed free lists: a routine started every few frames allocates nothing once
        // the busiest moment so far has been seen.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
        // Frames the lists had to take from the heap so far (their growth).
        static std::size_t framesBuilt();
        // False in sanitizer builds, which take every frame from the heap.
        static bool framesPooled();

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    // Hands the coroutine over to the scheduler.
    Handle release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return static_cast<bool>(h_); }

    // Awaiting a routine from another one runs it as a child on the same owner.
    bool await_ready() const noexcept { return !h_; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    explicit Routine(Handle h) : h_(h) {}
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {

enum class WaitKind : uint8_t { none, gameTime, realTime, nextFrame, predicate, child };

struct RoutineTask {
    uint64_t id = 0;
    Routine::Handle handle;
    Component* owner = nullptr;
    WaitKind wait = WaitKind::none;
    int64_t dueMicros = 0;        // game time, for gameTime
    double dueRealSeconds = 0;    // for realTime
    int64_t suspendedFrame = -1;  // a routine never resumes in the frame it suspended
    int64_t resumedFrame = -1;    // at most once per frame
    std::function<bool()> predicate;
    RoutineTask* parent = nullptr;  // waiting for this one to end
    RoutineTask* child = nullptr;   // this one waits for it
    bool running = false;
    bool finished = false;
    bool stopRequested = false;
};

World& worldOf(const RoutineTask& task);

}  // namespace detail

// --- waits ---

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Seconds of game time; 0 or less resumes on the next frame.
inline WaitSeconds wait(float seconds) { return {seconds}; }
// Seconds of real (unscaled) time.
inline WaitRealtime waitRealtime(float seconds) { return {seconds}; }
inline WaitNextFrame nextFrame() { return {}; }
inline WaitUntil waitUntil(std::function<bool()> predicate) { return {std::move(predicate)}; }

// A value that a service delivers later through the frame loop's queue. Copies share the same state.
template <class T>
class AsyncResult {
public:
    AsyncResult() : state_(std::make_shared<State>()) {}
    void set(T value) {
        state_->value = std::move(value);
        state_->ready = true;
    }
    bool ready() const { return state_->ready; }
    const T& value() const { return *state_->value; }

    bool await_ready() const noexcept { return state_->ready; }
    void await_suspend(Routine::Handle h) {
        auto s = state_;
        WaitUntil{[s] { return s->ready; }}.await_suspend(h);
    }
    const T& await_resume() const { return *state_->value; }

private:
    struct State {
        bool ready = false;
        std::optional<T> value;
    };
    std::shared_ptr<State> state_;
};

}  // namespace dw
