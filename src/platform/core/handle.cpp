/*
 * Hands out slots from a growing table and recycles them through a free list linked by nextFree,
 * where index 0 ends the list. Each release bumps the slot's generation, so an old id no longer
 * matches once the slot is reused.
 */
#include "platform/core/handle.hpp"

#include "platform/core/assert.hpp"

#include <vector>

namespace dw::detail {
namespace {

using Slot = HandleSlot;

struct Table {
    std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 stays the null handle
    uint32_t freeHead = 0;
    size_t live = 0;
};

// Never destroyed, so objects freed during static destruction can still release their slots.
Table& table() {
    static Table* t = new Table();
    return *t;
}

}  // namespace

constinit HandleTableView g_handleTable;
constinit uint64_t g_handleReleases = 0;

HandleId acquireHandle(Handled* owner) {
    Table& t = table();
    uint32_t index;
    if (t.freeHead != 0) {
        index = t.freeHead;
        t.freeHead = t.slots[index].nextFree;
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
        // Growth may move the slots, so the view is refreshed here; otherwise inline lookups would
        // read freed memory.
        g_handleTable = {t.slots.data(), static_cast<uint32_t>(t.slots.size())};
    }
    Slot& s = t.slots[index];
    s.owner = owner;
    s.nextFree = 0;
    ++t.live;
    return {index, s.generation};
}

void releaseHandle(HandleId id) {
    if (id.index == 0) return;
    Table& t = table();
    DW_ASSERT(id.index < t.slots.size(), "a handle released that the table never gave out");
    if (id.index >= t.slots.size()) return;
    Slot& s = t.slots[id.index];
    // An id released before no longer matches, so a second release cannot put the slot on the free
    // list twice.
    if (s.generation != id.generation) return;
    s.owner = nullptr;
    // CachedRef looks its target up again only when this count moves.
    ++g_handleReleases;
    ++s.generation;
    if (s.generation == 0) s.generation = 1;  // wrap-around never yields the null generation
    s.nextFree = t.freeHead;
    t.freeHead = id.index;
    --t.live;
}

size_t liveHandleCount() { return table().live; }

}  // namespace dw::detail
