// Steady use of the sparse trees allocates nothing: reads and writes of stored indexes, and removal and re-adding
// once the pools have warmed up. Built into the allocation-counting test executable (counting_allocator.hpp).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "alloc/counting_allocator.hpp"
#include "platform/math/random.hpp"
#include "util/countless/cfg_countless.hpp"
#include "util/countless/countless.hpp"

namespace {

// Gives n + 2 indexes, the same in each run because the seed is fixed. The shift drops the lowest
// bit so that the value fits a non-negative int, and both ends of that range are added by hand.
std::vector<int> scattered(size_t n) {
    dw::Random rng(7);
    std::vector<int> out;
    for (size_t i = 0; i < n; ++i) out.push_back(static_cast<int>(rng.nextU32() >> 1));
    out.push_back(0);
    out.push_back(0x7fffffff);
    return out;
}

// Allocations made by `f`.
template <class F>
size_t allocationsOf(F&& f) {
    // The counter covers the whole process, so only the call to f may stand between the two
    // readings.
    size_t before = alloc_testing::allocationsSoFar();
    f();
    return alloc_testing::allocationsSoFar() - before;
}

}  // namespace

TEST(CountlessAllocations, ReadsAndWritesOfStoredIndexesAllocateNothing) {
    const std::vector<int> inds = scattered(5000);
    util::Countless<int> values;
    util::CountlessInt ints;
    util::CountlessBool flags;
    // Filled before counting starts, since storing a new index may allocate.
    for (int i : inds) {
        values.Set(i, 1);
        ints.Set(i, 1);
        flags.Set(i, true);
    }
    long sum = 0;
    size_t made = allocationsOf([&] {
        for (int round = 0; round < 3; ++round)
            for (int i : inds) {
                // The values stay above zero, as 1, 2, 4, 7 over the rounds for an index listed
                // once, so no entry is removed by a write of 0.
                values.Set(i, values.Get(i) + round + 1);
                ints.Add(i, 2);
                ints.Set(i, ints.Get(i) + 1);
                flags.Set(i, !flags.Toggle(i));
                // Flipping the lowest bit reads a neighbour that is mostly not stored, so lookups
                // that miss are counted too.
                sum += values.Get(i) + ints.Get(i) + flags.Get(i) + values.Get(i ^ 1);
            }
    });
    EXPECT_EQ(made, 0u);
    EXPECT_NE(sum, 0);
}

TEST(CountlessAllocations, RemovingAndAddingAgainReusesPooledNodes) {
    const std::vector<int> inds = scattered(5000);
    util::Countless<int> values;
    util::CountlessInt ints;
    auto churn = [&] {
        for (int i : inds) {
            values.Set(i, 3);
            ints.Set(i, 3);
        }
        // Writing 0 removes an entry. Even positions go first and odd ones after, so removal also
        // runs on thinned-out trees before they end up empty.
        for (size_t k = 0; k < inds.size(); k += 2) {
            values.Set(inds[k], 0);
            ints.Set(inds[k], 0);
        }
        for (size_t k = 1; k < inds.size(); k += 2) {
            values.Set(inds[k], 0);
            ints.Set(inds[k], 0);
        }
    };
    churn();  // warms the pools and the value storage up
    EXPECT_EQ(allocationsOf([&] {
                  for (int round = 0; round < 3; ++round) churn();
              }),
              0u);
    EXPECT_EQ(values.Count(), 0);
}
