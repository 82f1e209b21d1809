// The tree under every sparse array of the library (Countless and its family): an array of unlimited length over
// the indexes 0 .. 2^31 - 1 that stores only what is set.
//
// Fan-out 8: the index is read as base-8 digits, most significant first. `depth` branch levels lie above the bottom
// branch, which takes the last digit, so a tree of depth d holds the indexes 0 .. 8^(d+1) - 1 (`max`, kept in 64
// bits; every int index fits at depth 10). The tree grows by one level, the old root becoming slot 0 of the new
// one, when an index at or beyond `max` receives a value, and shrinks again when a removal leaves the root with
// only slot 0 occupied.
//
// Leaf entries ("fruits") live inline in the slots of the branches: each carries a 32-bit payload (a storage slot,
// the integer itself, or a mask of 32 flags, by variant). An entry alone in its part of the tree sits in the highest
// empty slot on its way down as a "lone entry" that also holds its index, so a sparse index costs one slot instead of
// a chain of branches down to the bottom; a lone entry moves down into a new branch when another index needs its
// slot, and a branch left with a single entry and no child branch gives it back to its parent's slot. Discarded
// branches go to a process-wide pool and are reused by any tree; the pool of leaf entries keeps only their number,
// since an inline entry has no storage of its own. Branches come from blocks that go back to the heap when no tree
// holds any branch any more, and at ResetPools() when none of theirs is in use. The pools are made on first use and
// never destroyed, so trees in static objects can hand their branches back at exit. Dense trees also keep a flat
// table of their bottom branches, so a lookup there is two loads instead of one per level. Everything is
// single-threaded (the frame loop's thread).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace util {

// A node of the tree: a branch of 8 slots, each empty (0), a child branch or a lone entry (upper levels) or a leaf
// entry (bottom level); see the slot words in CountlessBase.
struct VariableBranch {
    int value = 0;       // slots that are not empty (children and entries)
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
    // Slot words. A bottom branch's slot is 0 or a leaf word, whose low half is the payload and which is never 0.
    // An upper branch's slot is 0, a child branch (an aligned pointer: bit 0 clear) or a lone entry: bit 0 set,
    // bits 1 .. 31 its index, the upper half its payload.
    static constexpr uint64_t kFruitTag = uint64_t(1) << 32;
    static uint64_t MakeFruit(int32_t payload) { return kFruitTag | static_cast<uint32_t>(payload); }
    static int32_t FruitValue(uint64_t slot) { return static_cast<int32_t>(static_cast<uint32_t>(slot)); }
    static bool IsLone(uint64_t slot) { return slot & 1; }
    static uint64_t MakeLone(int ind, int32_t payload) {
        return uint64_t(static_cast<uint32_t>(payload)) << 32 | uint64_t(static_cast<uint32_t>(ind)) << 1 | 1;
    }
    static int LoneIndex(uint64_t slot) { return static_cast<int>(static_cast<uint32_t>(slot) >> 1); }
    static int32_t LonePayload(uint64_t slot) { return static_cast<int32_t>(static_cast<uint32_t>(slot >> 32)); }
    static VariableBranch* Child(uint64_t slot) {
        return reinterpret_cast<VariableBranch*>(static_cast<uintptr_t>(slot));
    }
    static uint64_t SlotOf(VariableBranch* b) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(b)); }

    // Where the entry of an index lives: a bottom leaf or a lone entry higher up.
    struct Entry {
        uint64_t* word = nullptr;
        bool lone = false;
        explicit operator bool() const { return word != nullptr; }
        int32_t Payload() const { return lone ? LonePayload(*word) : FruitValue(*word); }
    };
    // Replaces the payload (for a bottom leaf, the whole word becomes MakeFruit(payload)).
    static void SetPayload(Entry e, int32_t payload) {
        *e.word =
            e.lone ? (uint64_t(static_cast<uint32_t>(payload)) << 32 | (*e.word & 0xffffffffu)) : MakeFruit(payload);
    }

    // The entry at `ind`, if any. Any `ind`.
    Entry FindEntry(int ind) const {
        uint32_t u = static_cast<uint32_t>(ind);
        const VariableBranch* b = nullptr;
        if ((u >> 3) == _fingerBase) b = _finger;
        else if ((u >> 3) < _bottoms.size()) b = _bottoms[u >> 3];
        if (!b) return FindEntryFar(ind);
        uint64_t* w = const_cast<uint64_t*>(&b->br[u & 7]);
        return {*w ? w : nullptr, false};
    }
    // The same past the remembered bottom branch.
    Entry FindEntryFar(int ind) const;
    // The bottom leaf word of an entry with `payload` moved down from a lone entry (a variant whose leaf words carry
    // more than the payload says so).
    virtual uint64_t LeafWord(int32_t payload) const { return MakeFruit(payload); }
    // Stores a new entry at `ind`, which holds none: `payload` if it becomes a lone entry, `leaf` if it lands in a
    // bottom branch. Grows the tree as needed; std::out_of_range for a negative index.
    void AddEntry(int ind, int32_t payload, uint64_t leaf);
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

    // The bottom branch found last and the index / 8 it covers (~0 when none): neighbouring indexes, read in a row,
    // skip the descent. Not part of the value (hence mutable); trees are used from one thread.
    mutable VariableBranch* _finger = nullptr;
    mutable uint32_t _fingerBase = ~0u;
    // Bottom branches by index / 8, for trees dense enough that the table costs at most a few bytes an entry (see
    // NoteBottom); null where not known. Filled as bottom branches are made and found, emptied as they go.
    mutable std::vector<VariableBranch*> _bottoms;

    void DropFinger() const {
        _finger = nullptr;
        _fingerBase = ~0u;
    }

private:
    void NoteBottom(uint32_t base, VariableBranch* b, bool mayGrow) const;
    void ForgetBottom(uint32_t base) const;
    void ForgetBottoms() const;
    void Grow();
    // After a removal below `cur` (a branch `lvl` levels above the bottom, on the way to `u`, with `path` filled):
    // empty branches go back to the pool and a branch holding a single entry and no child gives it to its parent.
    void Tidy(VariableBranch* cur, int lvl, uint32_t u);
    void GetAllCascadeInt(std::vector<int>& inds, std::vector<int>& vals, const VariableBranch* b, int dp,
                          int64_t start, int64_t range) const;
    void Release() noexcept;
};

}  // namespace util
