// The sparse index trees: growth and shrinking, the node pools, enumeration, the integer and flag variants, and a
// randomised comparison with std::map.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/math/random.hpp"
#include "platform/system/log.hpp"
#include "util/countless/cfg_countless.hpp"
#include "util/countless/countless.hpp"
#include "util/countless/countless_cfg.hpp"

using namespace util;

namespace {

// Pool counts are process-wide: every case starts from empty pools.
class CountlessTest : public ::testing::Test {
protected:
    void SetUp() override { CountlessBase::ResetPools(); }
};

using Ints = std::vector<int>;

// Indexes and payloads in ascending index order.
std::pair<Ints, Ints> entries(const CountlessBase& tree) {
    Ints inds, vals;
    tree.GetAllOrdered(inds, vals);
    return {inds, vals};
}

}  // namespace

TEST_F(CountlessTest, GrowsOneLevelPerBase8DigitWithTheOldRootInSlotZero) {
    Countless<int> t;
    for (int i = 0; i < 8; ++i) t.Set(i, i + 1);
    EXPECT_EQ(t.Depth(), 0);
    EXPECT_EQ(t.Max(), 8);
    const VariableBranch* oldRoot = t.Root();

    t.Set(8, 9);
    EXPECT_EQ(t.Depth(), 1);
    EXPECT_EQ(t.Max(), 64);
    EXPECT_EQ(t.Root()->value, 2);
    EXPECT_EQ(t.Root()->br[0], reinterpret_cast<uintptr_t>(oldRoot));
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(t.Get(i), i + 1);

    t.Set(100000, 5);
    EXPECT_EQ(t.Depth(), 5);
    EXPECT_EQ(t.Max(), 262144);
    EXPECT_EQ(t.Get(100000), 5);
    EXPECT_EQ(t.Count(), 10);
}

TEST_F(CountlessTest, ShrinksBackAndPoolsTheBranchesOfARemovedIndex) {
    Countless<int> t;
    t.Set(8, 1);  // alone: no branch is made for it
    EXPECT_EQ(t.Depth(), 1);
    t.Set(8, 0);
    EXPECT_EQ(t.Depth(), 0);
    EXPECT_EQ(t.Max(), 8);
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(CountlessBase::BranchPoolCount(), 0);
    EXPECT_EQ(CountlessBase::FruitPoolCount(), 1);

    t.Set(0, 1);
    t.Set(8, 1);  // a new root above the old one
    t.Set(9, 1);  // and the bottom branch of 8 .. 15
    t.Set(8, 0);
    t.Set(9, 0);
    EXPECT_EQ(t.Depth(), 0);
    EXPECT_EQ(t.Get(0), 1);
    // The bottom branch that held 8 and 9 and the root added by the growth.
    EXPECT_EQ(CountlessBase::BranchPoolCount(), 2);
    EXPECT_EQ(CountlessBase::FruitPoolCount(), 2);
    // Storing again takes them back instead of allocating.
    t.Set(8, 1);
    t.Set(9, 1);
    EXPECT_EQ(CountlessBase::BranchPoolCount(), 0);
    EXPECT_EQ(CountlessBase::FruitPoolCount(), 0);
}

TEST_F(CountlessTest, StoringTheDefaultNeverGrowsAndReadingOutsideGivesTheDefault) {
    Countless<float> t;
    t.Set(1000, 0);
    EXPECT_EQ(t.Depth(), 0);
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.Get(-1), 0);
    EXPECT_EQ(t.Get(static_cast<int>(t.Max())), 0);
    EXPECT_EQ(t.Get(INT_MAX), 0);
    EXPECT_TRUE(t.IsDefault());
}

TEST_F(CountlessTest, HoldsTheLargestIntIndexAtDepthTen) {
    Countless<int> t;
    t.Set(INT_MAX, 7);
    t.Set(1 << 30, 6);
    EXPECT_EQ(t.Depth(), 10);
    EXPECT_EQ(t.Max(), int64_t(1) << 33);
    EXPECT_EQ(t.Get(INT_MAX), 7);
    EXPECT_EQ(t.Get(1 << 30), 6);
    EXPECT_EQ(t.Get(INT_MAX - 1), 0);
    EXPECT_EQ(entries(t).first, (Ints{1 << 30, INT_MAX}));
    t.Set(INT_MAX, 0);
    t.Set(1 << 30, 0);
    EXPECT_EQ(t.Depth(), 0);
    EXPECT_EQ(t.Count(), 0);
}

// Reads remember the last bottom branch; a branch that leaves the tree must not be read through that memory.
TEST_F(CountlessTest, ForgetsARememberedBranchOnceItIsPruned) {
    Countless<int> t;
    t.Set(16, 5);
    t.Set(100000, 1);
    EXPECT_EQ(t.Get(17), 0);  // remembers the bottom branch of 16 .. 23
    t.Set(16, 0);             // which goes to the pool
    t.Set(25, 7);             // and comes back as the bottom branch of 24 .. 31
    EXPECT_EQ(t.Get(17), 0);
    EXPECT_EQ(t.Get(25), 7);
    t.Set(25, 0);
    t.Set(100000, 0);  // the height shrinks back
    EXPECT_EQ(t.Get(25), 0);
    t.Set(3, 2);
    EXPECT_EQ(t.Get(3), 2);
    t.Clear();
    EXPECT_EQ(t.Get(3), 0);
}

TEST_F(CountlessTest, RefusesNegativeIndexesForEveryWrite) {
    Countless<int> values;
    CountlessInt ints;
    CountlessBool flags;
    UnNullable<int> objects;
    EXPECT_THROW(values.Set(-1, 3), std::out_of_range);
    EXPECT_THROW(values.Set(-1, 0), std::out_of_range);
    EXPECT_THROW(ints.Set(-2, 1), std::out_of_range);
    EXPECT_THROW(ints.Add(-2, 1), std::out_of_range);
    EXPECT_THROW(flags.Set(-3, true), std::out_of_range);
    EXPECT_THROW(flags.Toggle(-3), std::out_of_range);
    EXPECT_THROW(objects.Get(-4), std::out_of_range);
    EXPECT_THROW(objects.Create(INT_MIN), std::out_of_range);
    EXPECT_EQ(values.Count() + ints.Count() + flags.Count() + objects.Count(), 0);
    EXPECT_EQ(objects.GetIfExists(-4), nullptr);
    EXPECT_FALSE(flags.Get(-3));
}

TEST_F(CountlessTest, EnumeratesInAscendingIndexOrder) {
    Countless<std::string> t;
    t.Set(5, "five");
    t.Set(3, "three");
    t.Set(70, "seventy");
    std::vector<std::pair<int, std::string>> seen;
    for (const std::string& v : t.GetEnumerator()) seen.emplace_back(t.currentEnumerationIndex, v);
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{3, "three"}, {5, "five"}, {70, "seventy"}}));
    EXPECT_EQ(t.GetAllObjsNoOrder(), (std::vector<std::string>{"five", "three", "seventy"}));
    Ints inds;
    EXPECT_EQ(t.GetAllObjs(inds), (std::vector<std::string>{"three", "five", "seventy"}));
    EXPECT_EQ(inds, (Ints{3, 5, 70}));
}

TEST_F(CountlessTest, EnumerationIsASnapshotThatSkipsOwnedObjectsRemovedMeanwhile) {
    Countless<int> values;
    values.Set(1, 10);
    values.Set(2, 20);
    Ints seen;
    for (int v : values.GetEnumerator()) {
        seen.push_back(v);
        values.Set(2, 0);
        values.Set(3, 30);
    }
    EXPECT_EQ(seen, (Ints{10, 20}));  // the snapshot's values, not the changes

    Countless<std::unique_ptr<int>> owned;
    owned.Set(1, std::make_unique<int>(1));
    owned.Set(2, std::make_unique<int>(2));
    owned.Set(3, std::make_unique<int>(3));
    seen.clear();
    for (int* p : owned.GetEnumerator()) {
        seen.push_back(*p);
        owned.Set(2, nullptr);  // destroyed: the snapshot must not hand it out
    }
    EXPECT_EQ(seen, (Ints{1, 3}));
}

TEST_F(CountlessTest, ReusesTheLowestFreeStorageSlot) {
    Countless<int> t;
    t.Set(10, 1);
    t.Set(20, 2);
    t.Set(30, 3);
    EXPECT_EQ(entries(t).second, (Ints{0, 1, 2}));
    t.Set(10, 0);
    t.Set(40, 4);
    EXPECT_EQ(entries(t), (std::pair<Ints, Ints>{{20, 30, 40}, {1, 2, 0}}));
    EXPECT_TRUE(t.NotEmpty());
    t.Set(20, 0);
    t.Set(30, 0);
    t.Set(40, 0);
    EXPECT_TRUE(t.NotEmpty());  // storage is not shrunk by removals
    t.Clear();
    EXPECT_FALSE(t.NotEmpty());
}

// Storage slots are chosen by walking up from the lowest slot that may be free; the walk skips filled slots many at
// a time, which must pick the same slot as comparing every value would, across word boundaries and growth.
TEST_F(CountlessTest, ChoosesTheSameStorageSlotsAsAWalkOverEveryValue) {
    struct Case {
        int indexes, steps, removeOneIn;
        size_t storageAbove;  // more than one word of slot bits; more than one word of full-word bits
    };
    for (Case c : {Case{400, 20000, 3, 128}, Case{9000, 120000, 10, 4096}}) {
        Countless<std::string> t;
        std::vector<std::string> model;  // the storage, slot by slot
        std::map<int, int> slotOf;
        size_t firstFree = 0;
        dw::Random rng(7);
        for (int step = 0; step < c.steps; ++step) {
            int ind = rng.range(0, c.indexes);
            if (rng.range(0, c.removeOneIn) == 0) {
                t.Set(ind, std::string());
                if (auto it = slotOf.find(ind); it != slotOf.end()) {
                    model[static_cast<size_t>(it->second)].clear();
                    firstFree = std::min(firstFree, static_cast<size_t>(it->second));
                    slotOf.erase(it);
                }
                continue;
            }
            std::string v = "v" + std::to_string(step);
            t.Set(ind, v);
            if (auto it = slotOf.find(ind); it != slotOf.end()) {
                model[static_cast<size_t>(it->second)] = v;
                continue;
            }
            size_t slot = firstFree;
            while (slot < model.size() && !model[slot].empty()) ++slot;
            if (slot >= model.size()) model.resize(model.size() + 8);
            model[slot] = v;
            firstFree = slot;
            slotOf[ind] = static_cast<int>(slot);
        }
        Ints inds, slots;
        for (auto [i, s] : slotOf) {
            inds.push_back(i);
            slots.push_back(s);
        }
        EXPECT_EQ(entries(t), (std::pair<Ints, Ints>{inds, slots})) << c.indexes;
        EXPECT_GT(model.size(), c.storageAbove);
    }
}

TEST_F(CountlessTest, ClearKeepsTheHeight) {
    Countless<int> t;
    t.Set(3, 1);
    t.Set(100, 2);
    ASSERT_EQ(t.Depth(), 2);
    t.Clear();
    EXPECT_EQ(t.Depth(), 2);
    EXPECT_EQ(t.Root()->value, 0);
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.Get(3), 0);
    EXPECT_EQ(t.Get(100), 0);
    t.Set(4, 5);
    EXPECT_EQ(t.Get(4), 5);
}

TEST_F(CountlessTest, OwnsItsObjectsAndMovesThem) {
    struct Counted {
        int* alive;
        explicit Counted(int* a) : alive(a) { ++*alive; }
        ~Counted() { --*alive; }
    };
    int alive = 0;
    {
        Countless<std::unique_ptr<Counted>> t;
        t.Set(4, std::make_unique<Counted>(&alive));
        t.Set(9, std::make_unique<Counted>(&alive));
        t.Set(4, std::make_unique<Counted>(&alive));  // replaces and destroys the first
        EXPECT_EQ(alive, 2);
        Countless<std::unique_ptr<Counted>> moved = std::move(t);
        EXPECT_EQ(moved.Count(), 2);
        EXPECT_EQ(t.Count(), 0);
        EXPECT_EQ(t.Get(4), nullptr);
        t.Set(4, std::make_unique<Counted>(&alive));  // a moved-from tree is usable
        EXPECT_EQ(alive, 3);
        moved.Set(9, nullptr);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

TEST_F(CountlessTest, DestroyedTreesHandTheirBranchesToThePoolAndMemoryGoesBackWhenNoTreeHoldsAny) {
    // Trees elsewhere in this process (made by other cases) keep their blocks.
    const size_t elsewhere = CountlessBase::PoolBlockCount();
    auto other = std::make_unique<Countless<int>>();  // holds a branch, so the pool is not wholly free
    {
        Countless<int> t;
        t.Set(100, 1);  // depth 2, the entry alone in the root
    }
    EXPECT_EQ(CountlessBase::BranchPoolCount(), 1);
    EXPECT_EQ(CountlessBase::FruitPoolCount(), 1);

    // A large tree's branches are reused by the next one: no new blocks.
    auto big = std::make_unique<Countless<int>>();
    for (int i = 0; i < 100000; ++i) big->Set(i * 7, 1);
    size_t blocks = CountlessBase::PoolBlockCount();
    EXPECT_GT(blocks, 10u);
    big.reset();
    big = std::make_unique<Countless<int>>();
    for (int i = 0; i < 100000; ++i) big->Set(i * 7 + 3, 1);
    EXPECT_EQ(CountlessBase::PoolBlockCount(), blocks);

    // ResetPools frees the blocks no tree uses; the live trees keep theirs and stay whole.
    big.reset();
    CountlessBase::ResetPools();
    EXPECT_LE(CountlessBase::PoolBlockCount(), elsewhere + 2);
    EXPECT_EQ(CountlessBase::BranchPoolCount(), 0);
    other->Set(5, 9);
    EXPECT_EQ(other->Get(5), 9);

    // With no tree holding a branch, everything goes back.
    other.reset();
    if (elsewhere == 0) {
        EXPECT_EQ(CountlessBase::PoolBlockCount(), 0u);
    }
    Countless<int> again;
    again.Set(12345, 6);
    EXPECT_EQ(again.Get(12345), 6);
}

TEST_F(CountlessTest, ReportsAnItemStoredAwayFromItsOwnIndex) {
    struct Slot : IGotIndex {
        int own;
        explicit Slot(int i) : own(i) {}
        int IndexForPEGI() const override { return own; }
    };
    Countless<std::unique_ptr<Slot>> t;
    dw::log::Capture log;
    auto item = std::make_unique<Slot>(3);
    Slot& ref = *item;
    t.Set(ref, std::move(item));  // at its own index: nothing to report
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(t.Get(ref), &ref);
    t.Set(5, std::make_unique<Slot>(3));
    EXPECT_TRUE(log.contains("setting Slot with ind 3 at 5"));
    EXPECT_NE(t.Get(5), nullptr);
}

TEST_F(CountlessTest, QuaternionTreesTreatOnlyAllZeroAsDefault) {
    Countless<dw::Quat> t;
    t.Set(1, dw::Quat::identity());
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Get(2), dw::Quat(0, 0, 0, 0));
    t.Set(1, dw::Quat(0, 0, 0, 0));
    EXPECT_EQ(t.Count(), 0);
}

TEST_F(CountlessTest, FlagsArePacked32ToAnEntry) {
    CountlessBool f;
    f.Set(33, true);
    EXPECT_EQ(entries(f), (std::pair<Ints, Ints>{{1}, {2}}));  // bit 1 of entry 1
    EXPECT_TRUE(f.Get(33));
    EXPECT_FALSE(f.Get(32));
    f.Set(40, true);
    EXPECT_EQ(f.Count(), 1);
    f.Set(33, false);
    EXPECT_EQ(f.Count(), 1);
    f.Set(40, false);
    EXPECT_EQ(f.Count(), 0);
    EXPECT_TRUE(f.Toggle(0));
    EXPECT_FALSE(f.Toggle(0));
    f.Set(INT_MAX, true);
    f.Set(5, true);
    EXPECT_EQ(f.GetItAll(), (Ints{5, INT_MAX}));
    EXPECT_TRUE(f.Get(INT_MAX));
    f.Set(31, false);  // clearing a flag of an absent entry changes nothing
    EXPECT_EQ(f.Count(), 2);
}

TEST_F(CountlessTest, IntegerEntriesThatSumToZeroStayUntilSetToZero) {
    CountlessInt t;
    t.Add(4, 3);
    t.Add(4, -3);
    EXPECT_EQ(t.Get(4), 0);
    Ints inds, vals;
    t.GetItAll(inds, vals);
    EXPECT_EQ(inds, Ints{4});
    EXPECT_EQ(vals, Ints{0});
    Ints enumerated;
    for (int v : t.GetEnumerator()) enumerated.push_back(v * 100 + t.currentEnumerationIndex);
    EXPECT_EQ(enumerated, Ints{4});
    t.Set(4, 0);
    EXPECT_EQ(t.Count(), 0);
    t.Add(7, INT_MAX);
    t.Add(7, 1);  // wraps as 32-bit arithmetic does
    EXPECT_EQ(t.Get(7), INT_MIN);
}

// Random operations against std::map, with indexes spread over the whole int range (lone entries, splits and
// collapses at every height) and packed low (the flat window and the table of bottom branches of dense trees).
// Integer and float trees take the same operations: their lookups differ.
TEST_F(CountlessTest, BehavesLikeAMapOverRandomOperations) {
    struct Case {
        const char* name;
        int ops;
        bool spread;
    };
    for (Case c : {Case{"spread", 1000000, true}, Case{"dense", 400000, false}}) {
        SCOPED_TRACE(c.name);
        dw::Random rng(20240611);
        std::vector<int> candidates;
        if (c.spread) {
            // A bounded set of candidate indexes keeps the tree's size in check while covering every height.
            candidates = {0, 1, 7, 8, 63, 64, 262143, 262144, 1 << 30, INT_MAX, INT_MAX - 1};
            while (candidates.size() < 4000) {
                uint32_t r = rng.nextU32();
                int bits = static_cast<int>(r % 31) + 1;
                int base = static_cast<int>(rng.nextU32() >> (32 - bits)) & INT_MAX;
                candidates.push_back(base);
                if (r % 4 == 0 && base < INT_MAX - 16)  // neighbours share bottom branches
                    for (int k = 1; k < 10; ++k) candidates.push_back(base + k);
            }
        } else {
            for (int i = 0; i < 3000; ++i) candidates.push_back(i);
            candidates.push_back(100000);  // one far index: the height changes under the window
        }
        Countless<int> tree;
        Countless<float> floats;
        CountlessInt ints;
        if (!c.spread)
            for (int i = 0; i < 3000; ++i) {  // filled in order first, as dense tables usually are
                tree.Set(i, i + 1);
                floats.Set(i, static_cast<float>(i + 1));
                ints.Set(i, i + 1);
            }
        std::map<int, int> model;
        if (!c.spread)
            for (int i = 0; i < 3000; ++i) model[i] = i + 1;
        int op = 0;
        auto check = [&](int ind) {
            auto it = model.find(ind);
            int want = it == model.end() ? 0 : it->second;
            ASSERT_EQ(tree.Get(ind), want) << "index " << ind << " at op " << op;
            ASSERT_EQ(floats.Get(ind), static_cast<float>(want)) << "index " << ind << " at op " << op;
            ASSERT_EQ(ints.Get(ind), want) << "index " << ind << " at op " << op;
        };
        for (; op < c.ops; ++op) {
            int ind = candidates[rng.nextU32() % candidates.size()];
            uint32_t kind = rng.nextU32() % 8;
            if (kind < 4) {
                int v = kind < 3 ? static_cast<int>(rng.nextU32() % 5) - 2 : 0;  // 0 removes
                tree.Set(ind, v);
                floats.Set(ind, static_cast<float>(v));
                ints.Set(ind, v);
                if (v) model[ind] = v;
                else model.erase(ind);
                check(ind);
            } else {
                check(ind);
            }
            if (op % 50000 == 0 || op == c.ops - 1) {
                ASSERT_EQ(tree.Count(), static_cast<int>(model.size()));
                Ints inds, intInds, intVals;
                std::vector<int> vals = tree.GetAllObjs(inds);
                ints.GetItAll(intInds, intVals);
                ASSERT_EQ(inds.size(), model.size());
                ASSERT_EQ(intInds, inds);
                ASSERT_EQ(intVals, vals);
                size_t i = 0;
                for (auto [k, v] : model) {
                    ASSERT_EQ(inds[i], k);
                    ASSERT_EQ(vals[i], v);
                    ++i;
                }
                int64_t needed = 8;
                while (!model.empty() && needed <= model.rbegin()->first) needed *= 8;
                EXPECT_GE(tree.Max(), needed);
                for (int probe : candidates) check(probe);
            }
        }
        for (auto [k, v] : model) {
            tree.Set(k, 0);
            floats.Set(k, 0);
            ints.Set(k, 0);
        }
        model.clear();
        EXPECT_EQ(tree.Count() + floats.Count() + ints.Count(), 0);
        // Every branch pruned (the height may stay: only a root with one child shrinks).
        EXPECT_EQ(tree.Root()->value, 0);
        EXPECT_EQ(floats.Root()->value, 0);
        EXPECT_EQ(ints.Root()->value, 0);
        for (int probe : candidates) check(probe);
    }
}

// An index alone in its part of the tree takes no branch of its own; a second index that shares its leading digits
// makes the branches down to where they differ, and removing it gives them back.
TEST_F(CountlessTest, ALoneEntryMovesDownForANeighbourAndBackUpWhenItGoes) {
    struct Case {
        int first, second;
        int branches;  // made for the second index (the first, alone, grows the tree without any)
    };
    const Case cases[] = {
        {1 << 30, (1 << 30) + 1, 10},  // every digit shared but the last: a chain down to the bottom
        {(1 << 30) + 8, (1 << 30) + 9, 10},
        {INT_MAX, INT_MAX - 8, 9},    // they part one level above the bottom
        {INT_MAX, (1 << 30) + 5, 1},  // they part at the root's child: one branch under the root
        {1 << 20, 5, 0},              // different slots of the root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        CountlessBase::ResetPools();
        Countless<float> t;  // values in the leaves too: a lone entry moved down must take its value along
        t.Set(c.first, 1.5f);
        const int pooled = CountlessBase::BranchPoolCount();
        t.Set(c.second, 2.5f);
        EXPECT_EQ(t.Get(c.first), 1.5f);
        EXPECT_EQ(t.Get(c.second), 2.5f);
        EXPECT_EQ(t.Count(), 2);
        Ints expected = {std::min(c.first, c.second), std::max(c.first, c.second)};
        EXPECT_EQ(entries(t).first, expected);

        t.Set(c.second, 0);
        EXPECT_EQ(CountlessBase::BranchPoolCount() - pooled, c.branches) << "branches given back";
        EXPECT_EQ(t.Get(c.first), 1.5f);
        EXPECT_EQ(t.Get(c.second), 0);
        t.Set(c.second, 3.5f);  // and splitting again from the collapsed form, with the same branches
        EXPECT_EQ(CountlessBase::BranchPoolCount(), pooled);
        EXPECT_EQ(t.Get(c.first), 1.5f);
        EXPECT_EQ(t.Get(c.second), 3.5f);
        t.Set(c.first, 0);
        EXPECT_EQ(entries(t).first, Ints{c.second});
        EXPECT_EQ(t.Get(c.second), 3.5f);
    }
}

// The height shrinks while the root holds a single entry in slot 0, whether a branch or a lone entry; a lone entry
// that reaches the bottom becomes an ordinary leaf with its value.
TEST_F(CountlessTest, ShrinksUnderALoneEntryAndKeepsItsValue) {
    Countless<float> t;
    t.Set(70, 1.0f);  // depth 2, alone in the root
    t.Set(3, 2.0f);   // alone in slot 0
    ASSERT_EQ(t.Depth(), 2);
    t.Set(70, 0);
    EXPECT_EQ(t.Depth(), 0);
    EXPECT_EQ(t.Max(), 8);
    EXPECT_EQ(t.Get(3), 2.0f);
    EXPECT_EQ(entries(t), (std::pair<Ints, Ints>{{3}, {1}}));  // still storage slot 1
    t.Set(3, 4.0f);
    EXPECT_EQ(t.Get(3), 4.0f);

    CountlessInt ints;  // the payload is the value itself
    ints.Set(INT_MAX, 9);
    ints.Add(INT_MAX, 1);
    ints.Set(6, 7);
    ints.Set(INT_MAX, 0);
    EXPECT_EQ(ints.Depth(), 0);
    EXPECT_EQ(ints.Get(6), 7);
    ints.Add(6, -7);
    EXPECT_EQ(ints.Count(), 1);  // an entry that sums to 0 stays, wherever it lives
}

// Clearing, resetting the pools and moving a tree whose lookups go through the window, the table of bottom branches
// and the remembered branch: none may answer from a branch or value that has gone.
TEST_F(CountlessTest, DenseLookupAidsForgetWhatClearAndMovesTakeAway) {
    Countless<int> t;
    CountlessInt ints;
    for (int i = 0; i < 5000; ++i) {
        t.Set(i, i + 1);
        ints.Set(i, i + 1);
    }
    EXPECT_EQ(t.Get(4321), 4322);
    EXPECT_EQ(ints.Get(4321), 4322);
    t.Clear();
    ints.Clear();
    CountlessBase::ResetPools();
    EXPECT_EQ(t.Get(4321), 0);
    EXPECT_EQ(ints.Get(4321), 0);
    Countless<int> other;
    for (int i = 0; i < 64; ++i) other.Set(i * 8, -1);  // takes branches the cleared trees had
    EXPECT_EQ(t.Get(8), 0);
    EXPECT_EQ(ints.Get(8), 0);
    t.Set(10, 5);
    Countless<int> moved = std::move(t);
    EXPECT_EQ(moved.Get(10), 5);
    EXPECT_EQ(t.Get(10), 0);
    EXPECT_EQ(moved.Get(8), 0);
}
