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
