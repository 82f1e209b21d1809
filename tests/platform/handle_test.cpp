#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/handle.hpp"

namespace {

struct Thing : dw::Handled {
    int n = 0;
    explicit Thing(int v) : n(v) {}
};

// References are resolved without a call into the table's owner, so they must follow the table as it grows
// (reallocating its slots) and still see every removal.
TEST(HandleTest, ReferencesFollowTableGrowthAndRemoval) {
    auto first = std::make_unique<Thing>(-1);
    dw::Ref<Thing> firstRef(first.get());

    std::vector<std::unique_ptr<Thing>> many;
    std::vector<dw::Ref<Thing>> refs;
    for (int i = 0; i < 5000; ++i) {
        many.push_back(std::make_unique<Thing>(i));
        refs.emplace_back(many.back().get());
    }
    ASSERT_EQ(firstRef.get(), first.get());
    for (int i = 0; i < 5000; i += 499) EXPECT_EQ(refs[static_cast<size_t>(i)]->n, i);

    first.reset();
    EXPECT_FALSE(firstRef);

    // A slot given out again carries a new generation: the old reference stays absent.
    auto reuse = std::make_unique<Thing>(7);
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(dw::Ref<Thing>(reuse.get())->n, 7);

    many.clear();
    for (const auto& r : refs) EXPECT_EQ(r.get(), nullptr);
    EXPECT_EQ(dw::Ref<Thing>().get(), nullptr);
}

}  // namespace

namespace {

// A cached reference skips the table while nothing is removed, but must still see its target go, also when its
// slot is given to a new object straight away, and must follow a new assignment.
TEST(HandleTest, CachedReferencesSeeEveryRemovalAndReassignment) {
    auto target = std::make_unique<Thing>(1);
    auto other = std::make_unique<Thing>(2);
    dw::CachedRef<Thing> ref(target.get());
    EXPECT_EQ(ref->n, 1);
    other.reset();  // an unrelated removal: looked up again, still the same target
    EXPECT_EQ(ref.get(), target.get());

    target.reset();
    auto reuse = std::make_unique<Thing>(3);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.get(), nullptr);

    ref = reuse.get();
    EXPECT_EQ(ref->n, 3);
    dw::CachedRef<Thing> copy = ref;
    ref = nullptr;
    EXPECT_FALSE(ref);
    EXPECT_EQ(copy->n, 3);
    reuse.reset();
    EXPECT_FALSE(copy);
}

}  // namespace
