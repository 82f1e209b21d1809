#include "util/countless/countless_base.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/system/log.hpp"

namespace util {

namespace {

// Branches are made in blocks, so that a tree's branches lie close together whatever the heap looks like, and
// without a heap header each. Each branch knows its block, and a block counts its branches in use, so a block none
// of whose branches is in use can be freed.
constexpr size_t kBlockBranches = 128;
struct Block {
    std::unique_ptr<VariableBranch[]> branches;
    uint32_t live = 0;  // branches handed out and not given back
};

// Made on first use and never destroyed: trees in static objects hand their branches back at exit.
struct Pools {
    std::vector<VariableBranch*> branches;  // given back, ready for reuse (last in, first out)
    int fruits = 0;  // leaf entries live inline in their branches: the pool keeps their number only
    std::vector<Block> blocks;
    size_t usedInLast = kBlockBranches;  // new branches are cut from the last block
    size_t live = 0;                     // branches in use by trees, all blocks together
};

Pools& pools() {
    static Pools* p = [] {
        auto* made = new Pools();
        made->branches.reserve(32);
        return made;
    }();
    return *p;
}

// Moves the last block into the place of block `i` (its branches learn their new block number).
void freeBlock(Pools& p, size_t i) {
    // The last block is the one new branches are cut from; once freed or moved, the next ones come from a new block
    // (the rest of a moved one stays unused until it is freed).
    p.usedInLast = kBlockBranches;
    if (i + 1 != p.blocks.size()) {
        p.blocks[i] = std::move(p.blocks.back());
        for (size_t k = 0; k < kBlockBranches; ++k) p.blocks[i].branches[k].block = static_cast<uint32_t>(i);
    }
    p.blocks.pop_back();
}

// Frees every block none of whose branches is in use; the pooled branches inside them go with them.
void freeUnusedBlocks(Pools& p) {
    for (size_t i = p.blocks.size(); i-- > 0;)
        if (p.blocks[i].live == 0) freeBlock(p, i);
}

// Never throws: a branch that cannot be pooled (no memory for the pool's list) stays unused in its block.
void poolBranch(VariableBranch* b) noexcept {
    Pools& p = pools();
    b->value = 0;
    p.blocks[b->block].live -= 1;
    if (--p.live == 0) {
        // Wholly free: nothing refers to any branch, so the memory goes back.
        p.branches.clear();
        freeUnusedBlocks(p);
        return;
    }
    try {
        p.branches.push_back(b);
    } catch (...) {}
}

}  // namespace

size_t CountlessBase::PoolBlockCount() { return pools().blocks.size(); }

CountlessBase::CountlessBase() : br(GetNewBranch()) {}

CountlessBase::~CountlessBase() { Release(); }

CountlessBase::CountlessBase(CountlessBase&& o) noexcept
    : firstFree(o.firstFree), lastFreeIndex(o.lastFreeIndex), depth(o.depth), max(o.max), count(o.count),
      br(std::exchange(o.br, nullptr)) {
    o.DropFinger();
    o.depth = 0;
    o.max = BranchSize;
    o.count = 0;
    o.firstFree = 0;
    o.lastFreeIndex = 0;
}

CountlessBase& CountlessBase::operator=(CountlessBase&& o) noexcept {
    if (this == &o) return *this;
    Release();
    o.DropFinger();
    firstFree = std::exchange(o.firstFree, 0);
    lastFreeIndex = std::exchange(o.lastFreeIndex, 0);
    depth = std::exchange(o.depth, 0);
    max = std::exchange(o.max, BranchSize);
    count = std::exchange(o.count, 0);
    br = std::exchange(o.br, nullptr);
    return *this;
}

void CountlessBase::Release() noexcept {
    DropFinger();
    if (!br) return;
    DiscardCascade(br, depth);
    poolBranch(br);
    br = nullptr;
    depth = 0;
    max = BranchSize;
}

void CountlessBase::CheckIndex(int ind) {
    if (ind < 0)
        throw std::out_of_range("sparse tree: index " + std::to_string(ind) +
                                " is negative (indexes are 0 .. 2147483647)");
}

// --- pools ---

int CountlessBase::BranchPoolCount() { return static_cast<int>(pools().branches.size()); }

int CountlessBase::FruitPoolCount() { return pools().fruits; }

void CountlessBase::ResetPools() {
    Pools& p = pools();
    // Pooled branches in blocks that trees still use stay unused until their whole block is free.
    p.branches.clear();
    p.fruits = 0;
    freeUnusedBlocks(p);
    p.usedInLast = kBlockBranches;  // new branches come from a fresh block
}

VariableBranch* CountlessBase::GetNewBranch() {
    Pools& p = pools();
    VariableBranch* b;
    if (!p.branches.empty()) {
        b = p.branches.back();
        p.branches.pop_back();
    } else {
        if (p.usedInLast == kBlockBranches) {
            // Room first, so that a new block cannot be lost to a failed push.
            if (p.blocks.size() == p.blocks.capacity()) p.blocks.reserve(p.blocks.capacity() * 2 + 8);
            p.blocks.push_back({std::make_unique<VariableBranch[]>(kBlockBranches), 0});
            p.usedInLast = 0;
        }
        b = &p.blocks.back().branches[p.usedInLast++];
        b->block = static_cast<uint32_t>(p.blocks.size() - 1);
    }
    p.blocks[b->block].live += 1;
    p.live += 1;
    return b;
}

void CountlessBase::DiscardBranch(VariableBranch* b, int no) {
    VariableBranch* child = Child(b->br[no]);
    b->br[no] = 0;
    b->value -= 1;
    poolBranch(child);
}

void CountlessBase::GetNewFruit() {
    Pools& p = pools();
    if (p.fruits > 0) p.fruits -= 1;
    count += 1;
}

void CountlessBase::DiscardFruit(VariableBranch* b, int no) {
    pools().fruits += 1;
    b->br[no] = 0;
    b->value -= 1;
    count -= 1;
}

void CountlessBase::DiscardCascade(VariableBranch* b, int dp) {
    DropFinger();
    for (int s = 0; s < BranchSize; ++s) {
        if (!b->br[s]) continue;
        if (dp > 0) {
            DiscardCascade(Child(b->br[s]), dp - 1);
            DiscardBranch(b, s);
        } else {
            DiscardFruit(b, s);
        }
    }
}

void CountlessBase::TryReduceDepth() {
    DropFinger();
    while (depth > 0 && br->value == 1 && br->br[0]) {
        VariableBranch* old = br;
        br = Child(old->br[0]);
        old->br[0] = 0;
        poolBranch(old);
        depth -= 1;
        max /= BranchSize;
    }
}

void CountlessBase::Clear() {
    DropFinger();
    if (br) DiscardCascade(br, depth);
}

// --- descents ---

VariableBranch* CountlessBase::MakeBottom(int ind) {
    CheckIndex(ind);
    if (VariableBranch* known = FindBottom(ind)) return known;
    if (!br) br = GetNewBranch();
    while (ind >= max) {
        VariableBranch* root = GetNewBranch();
        root->br[0] = SlotOf(br);
        root->value = 1;
        br = root;
        depth += 1;
        max *= BranchSize;
    }
    VariableBranch* b = br;
    for (int shift = 3 * depth; shift > 0; shift -= 3) {
        uint64_t& s = b->br[(ind >> shift) & 7];
        if (!s) {
            s = SlotOf(GetNewBranch());
            b->value += 1;
        }
        b = Child(s);
    }
    _finger = b;
    _fingerBase = ind >> 3;
    return b;
}

void CountlessBase::AddFruitSlot(VariableBranch* b, int no, uint64_t slot) {
    GetNewFruit();
    b->br[no] = slot;
    b->value += 1;
}

bool CountlessBase::TakeFruit(int ind, int32_t& payload) {
    if (ind < 0 || ind >= max || !br) return false;
    VariableBranch* b = br;
    for (int level = depth - 1, shift = 3 * depth; level >= 0; --level, shift -= 3) {
        int slot = (ind >> shift) & 7;
        path[static_cast<size_t>(level)] = b;
        pathInd[static_cast<size_t>(level)] = slot;
        if (!b->br[slot]) return false;
        b = Child(b->br[slot]);
    }
    int no = ind & 7;
    if (!b->br[no]) return false;
    payload = FruitValue(b->br[no]);
    DiscardFruit(b, no);
    // Pruning: empty branches go back to the pool, bottom up; the root is never discarded.
    if (b->value == 0) DropFinger();
    VariableBranch* current = b;
    for (int level = 0; level < depth; ++level) {
        if (current->value > 0) return true;
        DiscardBranch(path[static_cast<size_t>(level)], pathInd[static_cast<size_t>(level)]);
        current = path[static_cast<size_t>(level)];
    }
    TryReduceDepth();
    return true;
}

// --- traversal ---

void CountlessBase::GetAllOrdered(std::vector<int>& inds, std::vector<int>& vals) const {
    inds.clear();
    vals.clear();
    if (!br) return;
    inds.reserve(static_cast<size_t>(count));
    vals.reserve(static_cast<size_t>(count));
    GetAllCascadeInt(inds, vals, br, depth, 0, max);
}

void CountlessBase::GetAllCascadeInt(std::vector<int>& inds, std::vector<int>& vals, const VariableBranch* b, int dp,
                                     int64_t start, int64_t range) const {
    if (dp > 0) {
        int64_t sub = range / BranchSize;
        for (int s = 0; s < BranchSize; ++s)
            if (b->br[s]) GetAllCascadeInt(inds, vals, Child(b->br[s]), dp - 1, start + s * sub, sub);
        return;
    }
    if (range != BranchSize) dw::log::error("Error in range: {}", range);
    for (int s = 0; s < BranchSize; ++s)
        if (b->br[s]) {
            inds.push_back(static_cast<int>(start + s));
            vals.push_back(FruitValue(b->br[s]));
        }
}

}  // namespace util
