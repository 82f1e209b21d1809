/*
 * Checks what Signal does when handlers connect or disconnect during an emit, and when the object
 * that owns a handler is destroyed.
 */
#include <gtest/gtest.h>

#include "platform/core/signal.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::WorldFixture;

TEST(Signal, ChangesDuringAnEmitTakeEffectFromTheNextOne) {
    Signal<int> s;
    std::vector<std::string> seen;
    // Declared ahead of the first handler, which captures it by reference and reads the id only
    // during the emit, after the connect below has set it.
    Signal<int>::Connection second = 0;
    s.connect([&](int v) {
        seen.push_back("a" + std::to_string(v));
        s.disconnect(second);                                                   // later in this emit: skipped
        s.connect([&](int w) { seen.push_back("late" + std::to_string(w)); });  // not called in this emit
    });
    second = s.connect([&](int v) { seen.push_back("b" + std::to_string(v)); });
    Signal<int>::Connection self = 0;
    self = s.connect([&](int v) {
        seen.push_back("c" + std::to_string(v));
        s.disconnect(self);  // a handler removing itself keeps running to its end
        seen.push_back("c-end");
    });
    s.emit(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "c1", "c-end"}));
    seen.clear();
    s.emit(2);
    // The first handler adds another "late" on this emit too, but only the one added during
    // emit(1) is called, hence a single "late2".
    EXPECT_EQ(seen, (std::vector<std::string>{"a2", "late2"}));
}

TEST(Signal, HandlersOfRemovedOwnersAreDropped) {
    WorldFixture f;
    Object& o = f.world->createObject("owner");
    Signal<> s;
    int calls = 0;
    s.connect(o, [&] { ++calls; });
    s.emit();
    f.world->destroy(o);
    // destroy() only marks the object; the removal comes at the end of this frame.
    f.frames(1);
    s.emit();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.size(), 0u);
}
