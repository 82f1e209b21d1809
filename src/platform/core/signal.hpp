// A list of handlers called in connection order when the signal is emitted (service events, language changes).
//
// Handlers connected or disconnected while the signal is being emitted take effect from the next emit. A handler
// connected with an owner is skipped, and dropped, once that owner (a component, an object) has been removed, so a
// service that outlives a scene never calls into a dead component. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "platform/core/handle.hpp"

namespace dw {

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;
    // 0 is never a connection.
    using Connection = uint64_t;

    Connection connect(Handler handler) { return add(Ref<Handled>(), false, std::move(handler)); }
    Connection connect(Handled& owner, Handler handler) { return add(Ref<Handled>(owner), true, std::move(handler)); }
    void disconnect(Connection c) {
        for (Slot& s : slots_)
            if (s.id == c) s.dead = true;
        compact();
    }
    void disconnectAll() {
        for (Slot& s : slots_) s.dead = true;
        compact();
    }
    // Live handlers (owners not yet checked).
    size_t size() const {
        size_t n = 0;
        for (const Slot& s : slots_) n += s.dead ? 0 : 1;
        return n;
    }

    void emit(Args... args) {
        ++emitting_;
        // Slots are appended to a deque, so references stay valid if a handler connects another one.
        const size_t n = slots_.size();
        for (size_t i = 0; i < n; ++i) {
            Slot& s = slots_[i];
            if (s.dead) continue;
            if (s.owned && !s.owner) {
                s.dead = true;
                continue;
            }
            s.handler(args...);
        }
        --emitting_;
        compact();
    }

private:
    struct Slot {
        Connection id;
        Ref<Handled> owner;
        bool owned;
        bool dead;
        Handler handler;
    };
    Connection add(Ref<Handled> owner, bool owned, Handler handler) {
        Connection id = next_++;
        slots_.push_back(Slot{id, owner, owned, !handler, std::move(handler)});
        return id;
    }
    void compact() {
        // A running handler must not be destroyed under itself: dead slots go only when no emit is running.
        if (emitting_ > 0) return;
        for (size_t i = 0; i < slots_.size();) {
            if (slots_[i].dead) slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
            else ++i;
        }
    }

    std::deque<Slot> slots_;
    Connection next_ = 1;
    int emitting_ = 0;
};

}  // namespace dw
