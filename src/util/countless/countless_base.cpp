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
      br(std::exchange(o.br, nullptr)), _bottoms(std::move(o._bottoms)) {
    o.DropFinger();
    o._bottoms.clear();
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
    _bottoms = std::move(o._bottoms);
    o._bottoms.clear();
    firstFree = std::exchange(o.firstFree, 0);
    lastFreeIndex = std::exchange(o.lastFreeIndex, 0);
    depth = std::exchange(o.depth, 0);
    max = std::exchange(o.max, BranchSize);
    count = std::exchange(o.count, 0);
    br = std::exchange(o.br, nullptr);
    return *this;
}

void CountlessBase::Release() noexcept {
    ForgetBottoms();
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
    ForgetBottoms();
    for (int s = 0; s < BranchSize; ++s) {
        if (!b->br[s]) continue;
        if (dp > 0 && !IsLone(b->br[s])) {
            DiscardCascade(Child(b->br[s]), dp - 1);
            DiscardBranch(b, s);
        } else {
            DiscardFruit(b, s);
        }
    }
}

void CountlessBase::TryReduceDepth() {
    while (depth > 0) {
        uint64_t first = br->br[0];
        if (br->value == 0) {
            // An empty root stands for any height: the lowest.
        } else if (br->value == 1 && first && IsLone(first)) {
            // The root's only entry goes one level down, in the same root.
            br->br[0] = 0;
            int k = LoneIndex(first);
            int below = depth - 1;
            br->br[(k >> (3 * below)) & 7] = below > 0 ? first : LeafWord(LonePayload(first));
        } else if (br->value == 1 && first) {
            VariableBranch* old = br;
            br = Child(first);
            old->br[0] = 0;
            poolBranch(old);
        } else {
            break;
        }
        DropFinger();
        depth -= 1;
        max /= BranchSize;
    }
}

void CountlessBase::Clear() {
    ForgetBottoms();
    if (br) DiscardCascade(br, depth);
}

// --- the table of bottom branches ---

void CountlessBase::NoteBottom(uint32_t base, VariableBranch* b, bool mayGrow) const {
    _finger = b;
    _fingerBase = base;
    if (base < _bottoms.size()) {
        _bottoms[base] = b;
        return;
    }
    // Only for a tree dense as a whole (which a few low sparse indexes are not), at most 2 bytes an entry.
    if (!mayGrow || count < max / 64 || base >= static_cast<uint32_t>(count) / 4 + 1) return;
    try {
        _bottoms.resize(base + 1);
        _bottoms[base] = b;
    } catch (...) {}  // a lookup aid: without it the tree is whole
}

void CountlessBase::ForgetBottom(uint32_t base) const {
    DropFinger();
    if (base < _bottoms.size()) _bottoms[base] = nullptr;
}

void CountlessBase::ForgetBottoms() const {
    DropFinger();
    _bottoms.clear();
}

// --- descents ---

CountlessBase::Entry CountlessBase::FindEntryFar(int ind) const {
    if (ind < 0 || ind >= max || !br) return {};
    uint32_t u = static_cast<uint32_t>(ind);
    VariableBranch* b;
    if ((u >> 3) < _bottoms.size() && (b = _bottoms[u >> 3])) {
        _finger = b;
        _fingerBase = u >> 3;
    } else {
        b = br;
        for (int lvl = depth; lvl > 0; --lvl) {
            uint64_t& s = b->br[(u >> (3 * lvl)) & 7];
            if (!s) return {};
            if (IsLone(s)) return LoneIndex(s) == ind ? Entry{&s, true} : Entry{};
            b = Child(s);
        }
        NoteBottom(u >> 3, b, false);
    }
    uint64_t* w = &b->br[u & 7];
    return {*w ? w : nullptr, false};
}

void CountlessBase::Grow() {
    if (br->value == 0) {
        // Nothing to keep below a new root: the empty root serves one level up (it no longer is a bottom branch).
        ForgetBottom(0);
    } else {
        VariableBranch* root = GetNewBranch();
        root->br[0] = SlotOf(br);
        root->value = 1;
        br = root;
    }
    depth += 1;
    max *= BranchSize;
}

void CountlessBase::AddEntry(int ind, int32_t payload, uint64_t leaf) {
    CheckIndex(ind);
    if (!br) br = GetNewBranch();
    while (ind >= max) Grow();
    uint32_t u = static_cast<uint32_t>(ind);
    VariableBranch* b = br;
    for (int lvl = depth; lvl > 0; --lvl) {
        uint64_t& s = b->br[(u >> (3 * lvl)) & 7];
        if (!s) {
            s = MakeLone(ind, payload);
            b->value += 1;
            GetNewFruit();
            return;
        }
        if (IsLone(s)) {
            // Another index needs this slot: its lone entry moves down into a new branch (and again, below, while
            // the two share digits).
            int other = LoneIndex(s);
            VariableBranch* nb = GetNewBranch();
            int below = lvl - 1;
            nb->br[(static_cast<uint32_t>(other) >> (3 * below)) & 7] = below > 0 ? s : LeafWord(LonePayload(s));
            nb->value = 1;
            s = SlotOf(nb);
        }
        b = Child(s);
    }
    b->br[u & 7] = leaf;
    b->value += 1;
    GetNewFruit();
    NoteBottom(u >> 3, b, true);
}

bool CountlessBase::TakeFruit(int ind, int32_t& payload) {
    if (ind < 0 || ind >= max || !br) return false;
    uint32_t u = static_cast<uint32_t>(ind);
    VariableBranch* b = br;
    int lvl = depth;
    for (; lvl > 0; --lvl) {
        int slot = (u >> (3 * lvl)) & 7;
        path[static_cast<size_t>(lvl - 1)] = b;
        pathInd[static_cast<size_t>(lvl - 1)] = slot;
        uint64_t s = b->br[slot];
        if (!s) return false;
        if (IsLone(s)) {
            if (LoneIndex(s) != ind) return false;
            break;
        }
        b = Child(s);
    }
    if (lvl > 0) {
        payload = LonePayload(b->br[pathInd[static_cast<size_t>(lvl - 1)]]);
        DiscardFruit(b, pathInd[static_cast<size_t>(lvl - 1)]);
    } else {
        int no = static_cast<int>(u & 7);
        if (!b->br[no]) return false;
        payload = FruitValue(b->br[no]);
        DiscardFruit(b, no);
    }
    Tidy(b, lvl, u);
    TryReduceDepth();
    return true;
}

void CountlessBase::Tidy(VariableBranch* cur, int lvl, uint32_t u) {
    // The root is never discarded.
    for (; lvl < depth; ++lvl) {
        VariableBranch* parent = path[static_cast<size_t>(lvl)];
        int at = pathInd[static_cast<size_t>(lvl)];
        if (cur->value == 0) {
            if (lvl == 0) ForgetBottom(u >> 3);
            DiscardBranch(parent, at);
        } else if (cur->value == 1) {
            int k = 0;
            while (!cur->br[k]) ++k;
            uint64_t w = cur->br[k];
            if (lvl > 0 && !IsLone(w)) return;  // a child branch stays where it is
            uint64_t lone =
                lvl == 0 ? MakeLone(static_cast<int>((u & ~7u) | static_cast<uint32_t>(k)), FruitValue(w)) : w;
            if (lvl == 0) ForgetBottom(u >> 3);
            cur->br[k] = 0;
            cur->value = 0;
            parent->br[at] = lone;  // in place of the branch: the parent's count stays
            poolBranch(cur);
        } else {
            return;
        }
        cur = parent;
    }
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
        for (int s = 0; s < BranchSize; ++s) {
            uint64_t w = b->br[s];
            if (!w) continue;
            if (IsLone(w)) {
                inds.push_back(LoneIndex(w));
                vals.push_back(LonePayload(w));
            } else {
                GetAllCascadeInt(inds, vals, Child(w), dp - 1, start + s * sub, sub);
            }
        }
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
