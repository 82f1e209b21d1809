// The tree under every sparse array of the library (Countless and its family): an array of unlimited length over
// the indexes 0 .. 2^31 - 1 that stores only what is set.
//
// Fan-out 8: the index is read as base-8 digits, most significant first. `depth` branch levels lie above the bottom
// branch, which takes the last digit, so a tree of depth d holds the indexes 0 .. 8^(d+1) - 1 (`max`, kept in 64
// bits; every int index fits at depth 10). The tree grows by one level, the old root becoming slot 0 of the new
// one, when an index at or beyond `max` receives a value, and shrinks again when a removal leaves the root with
// only slot 0 occupied.
//
// Leaf entries ("fruits") live inline in the slots of their bottom branch: each carries a 32-bit payload (a storage
// slot, the integer itself, or a mask of 32 flags, by variant). Discarded branches go to a process-wide pool and are
// reused by any tree; the pool of leaf entries keeps only their number, since an inline entry has no storage of its
// own. Branches come from blocks that go back to the heap when no tree holds any branch any more, and at
// ResetPools() when none of theirs is in use. The pools are made on first use and never destroyed, so trees in
// static objects can hand their branches back at exit. Everything is single-threaded (the frame loop's thread).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace util {

// A node of the tree: a branch of 8 slots, each empty (0), a child branch (upper levels) or a leaf entry (bottom
// level, see CountlessBase::MakeFruit).
struct VariableBranch {
    int value = 0;       // slots that are not empty
    uint32_t block = 0;  // the pool block it was made in (in what would be padding)
    uint64_t br[8] = {};
};

class CountlessBase {
public:
    static constexpr int BranchSize = 8;
    // Depth at which every non-negative int index fits (8^11 > 2^31).
    static constexpr int MaxDepth = 10;

    CountlessBase();
    virtual ~CountlessBase();
    // Trees own their nodes: movable, not copyable. A moved-from tree is empty and usable.
    CountlessBase(CountlessBase&& o) noexcept;
    CountlessBase& operator=(CountlessBase&& o) noexcept;
    CountlessBase(const CountlessBase&) = delete;
    CountlessBase& operator=(const CountlessBase&) = delete;

    // Removes every entry; the height stays.
    virtual void Clear();
    // No leaf entries.
    virtual bool IsDefault() const { return count == 0; }
    int CountForInspector() const { return count; }

    // Branch levels above the bottom branch (0 .. MaxDepth).
    int Depth() const { return depth; }
    // Capacity: indexes 0 .. Max() - 1 fit without growing; 8^(Depth() + 1).
    int64_t Max() const { return max; }
    // Leaf entries in the tree.
    int Count() const { return count; }
    // The root branch (null only in a moved-from tree).
    const VariableBranch* Root() const { return br; }

    // The next index AddNew tries (auto-creating tables); not stored.
    int firstFree = 0;
    // Stored and restored by the encodable variants; the tree does not use it.
    int lastFreeIndex = 0;

    // --- the process-wide pools ---
    static int BranchPoolCount();
    static int FruitPoolCount();
    // Empties both pools (tests) and frees the blocks no tree uses; new branches come from a new block.
    static void ResetPools();
    // Blocks of branches held (128 branches each), in use or pooled. All are freed when no tree holds a branch.
    static size_t PoolBlockCount();

    // --- node management ---
    // A branch with every slot empty: the last pooled one, else a new one.
    static VariableBranch* GetNewBranch();
    // Pools the child branch in slot `no` of `b` (its own slots must be empty) and empties the slot.
    static void DiscardBranch(VariableBranch* b, int no);
    // Takes a leaf entry from the pool (or makes one): one more entry in the tree.
    void GetNewFruit();
    // Pools the leaf entry in slot `no` of the bottom branch `b` and empties the slot.
    void DiscardFruit(VariableBranch* b, int no);
    // Discards everything below `b`, a branch `depth` levels above the bottom.
    void DiscardCascade(VariableBranch* b, int depth);
    // Lowers the height while the root has a single child, in slot 0.
    void TryReduceDepth();

    // Every index holding an entry, ascending, with its payload.
    void GetAllOrdered(std::vector<int>& inds, std::vector<int>& vals) const;

    // The index error of Set and its kin: std::out_of_range for a negative index.
    static void CheckIndex(int ind);

protected:
    static constexpr uint64_t kFruitTag = uint64_t(1) << 32;
    static uint64_t MakeFruit(int32_t payload) { return kFruitTag | static_cast<uint32_t>(payload); }
    static int32_t FruitValue(uint64_t slot) { return static_cast<int32_t>(static_cast<uint32_t>(slot)); }
    static VariableBranch* Child(uint64_t slot) {
        return reinterpret_cast<VariableBranch*>(static_cast<uintptr_t>(slot));
    }
    static uint64_t SlotOf(VariableBranch* b) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(b)); }

    // The leaf slot of `ind` when it holds an entry, else null. Any `ind`.
    const uint64_t* FindFruit(int ind) const {
        if (ind < 0) return nullptr;
        const VariableBranch* b = FindBottom(ind);
        if (!b) return nullptr;
        const uint64_t* leaf = &b->br[ind & 7];
        return *leaf ? leaf : nullptr;
    }
    // The bottom branch of `ind` (0 or more), or null.
    VariableBranch* FindBottom(int ind) const {
        if ((ind >> 3) == _fingerBase) return _finger;
        if (ind >= max || !br) return nullptr;
        VariableBranch* b = br;
        for (int shift = 3 * depth; shift > 0; shift -= 3) {
            uint64_t s = b->br[(ind >> shift) & 7];
            if (!s) return nullptr;
            b = Child(s);
        }
        _finger = b;
        _fingerBase = ind >> 3;
        return b;
    }
    // Forgets the remembered bottom branch; called whenever branches leave the tree or change places.
    void DropFinger() const {
        _finger = nullptr;
        _fingerBase = -1;
    }
    uint64_t* FindFruit(int ind) {
        return const_cast<uint64_t*>(static_cast<const CountlessBase*>(this)->FindFruit(ind));
    }
    // The bottom branch of `ind` (0 or more), growing the tree and making the branches on the way as needed.
    VariableBranch* MakeBottom(int ind);
    // Puts a new leaf entry with `payload` into the empty slot `no` of the bottom branch `b`.
    void AddFruit(VariableBranch* b, int no, int32_t payload) { AddFruitSlot(b, no, MakeFruit(payload)); }
    // The same with the whole slot given: its low 32 bits are the payload, and it must not be 0.
    void AddFruitSlot(VariableBranch* b, int no, uint64_t slot);
    // Removes the entry at `ind` (with pruning) and gives its payload; false when there is none.
    bool TakeFruit(int ind, int32_t& payload);

    int depth = 0;
    int64_t max = BranchSize;
    int count = 0;
    // Scratch of removals: the branches passed on the way down and the slot taken in each (level 0 is the bottom
    // branch's parent, level depth - 1 the root).
    std::array<VariableBranch*, MaxDepth> path{};
    std::array<int, MaxDepth> pathInd{};
    VariableBranch* br = nullptr;

private:
    // The bottom branch found last and the index / 8 it covers: neighbouring indexes, read in a row, skip the
    // descent. Not part of the value (hence mutable); trees are used from one thread.
    mutable VariableBranch* _finger = nullptr;
    mutable int _fingerBase = -1;

    void GetAllCascadeInt(std::vector<int>& inds, std::vector<int>& vals, const VariableBranch* b, int dp,
                          int64_t start, int64_t range) const;
    void Release() noexcept;
};

}  // namespace util
