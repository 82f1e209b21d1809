#include "util/countless/countless_base.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/system/log.hpp"

namespace util {

namespace {

// Branches are made in blocks, so that a tree's branches lie close together whatever the heap looks like, and
// without a heap header each. Blocks are never freed: branches only move between trees and the pool.
constexpr size_t kBlockBranches = 128;

// Made on first use and never destroyed: trees in static objects hand their branches back at exit.
struct Pools {
    std::vector<VariableBranch*> branches;
    int fruits = 0;  // leaf entries live inline in their branches: the pool keeps their number only
    std::vector<std::unique_ptr<VariableBranch[]>> blocks;
    size_t usedInLastBlock = kBlockBranches;
};

Pools& pools() {
    static Pools* p = [] {
        auto* made = new Pools();
        made->branches.reserve(32);
        return made;
    }();
    return *p;
}

// Never throws: a branch that cannot be pooled (no memory for the pool's list) stays unused in its block.
void poolBranch(VariableBranch* b) noexcept {
    b->value = 0;
    try {
        pools().branches.push_back(b);
    } catch (...) {}
}

}  // namespace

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
    p.branches.clear();
    p.fruits = 0;
    p.usedInLastBlock = kBlockBranches;  // new branches come from a fresh block
}

VariableBranch* CountlessBase::GetNewBranch() {
    Pools& p = pools();
    if (!p.branches.empty()) {
        VariableBranch* b = p.branches.back();
        p.branches.pop_back();
        return b;
    }
    if (p.usedInLastBlock == kBlockBranches) {
        // Room first, so that a new block cannot be lost to a failed push.
        if (p.blocks.size() == p.blocks.capacity()) p.blocks.reserve(p.blocks.capacity() * 2 + 8);
        p.blocks.push_back(std::make_unique<VariableBranch[]>(kBlockBranches));
        p.usedInLastBlock = 0;
    }
    return &p.blocks.back()[p.usedInLastBlock++];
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
