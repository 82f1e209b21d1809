/*
 * Keeps tagged entries in order of first appearance, with later data replacing earlier data under
 * the same tag. Short lists are scanned; longer ones use a hash table of positions. Single-tag
 * adds to a long list are appended first and merged in batches by settle, which has to run before
 * a path is added or the list is encoded. Encode ties the list to the builder it returns, and
 * moves and destruction keep that link valid from both ends.
 */
#include "util/cfg/unrecognized_tags.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace util {
namespace {
using Element = UnrecognizedTagsList::UnrecognizedElement;

// Lists this short are scanned: most objects keep a handful of entries or none, and need no index.
constexpr size_t kScanLimit = 8;

// Spreads short tags over all 32 bits; tags differing in one character land far apart.
uint32_t tagHash(std::string_view tag) {
    // The length goes into the start value because the tail is zero-padded: "a" and "a" plus a
    // zero byte would otherwise hash alike.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ tag.size();
    size_t i = 0;
    for (; i + 8 <= tag.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, tag.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    if (i < tag.size()) {
        uint64_t w = 0;
        // Copies only the leftover bytes, so nothing past the end is read: an 11-byte tag takes
        // one full round, then 3 bytes.
        std::memcpy(&w, tag.data() + i, tag.size() - i);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    }
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

// The position is stored plus one so that 0 can mean an empty slot: hash 5 at position 0 becomes
// 0x500000001.
uint64_t slotOf(uint32_t hash, size_t position) { return uint64_t{hash} << 32 | (position + 1); }
uint32_t hashOf(uint64_t slot) { return static_cast<uint32_t>(slot >> 32); }
size_t positionOf(uint64_t slot) { return static_cast<uint32_t>(slot) - 1; }

// Compares no tags, so the caller must pass entries that are not in the table yet. The mask needs
// a power-of-two size, and the loop needs at least one empty slot to end.
void place(std::vector<uint64_t>& slots, uint64_t slot) {
    const size_t mask = slots.size() - 1;
    size_t i = hashOf(slot) & mask;
    while (slots[i]) i = (i + 1) & mask;
    slots[i] = slot;
}

// At most half full after one more entry, so probe runs stay short; growing re-places the stored hashes and reads
// no tag.
void makeRoom(KeptTagIndex& index, const std::vector<Element>& elements) {
    // With 8 elements 18 slots are needed and 32 are made; the 17th element needs 34 and brings
    // 64. Unsettled elements count too, so settle never has to grow the table.
    const size_t needed = (elements.size() + 1) * 2;
    if (needed <= index.slots.size()) return;
    std::vector<uint64_t> slots(std::bit_ceil(std::max<size_t>(needed, 32)));
    if (index.slots.empty()) {
        for (size_t p = 0; p < elements.size(); ++p) place(slots, slotOf(tagHash(elements[p].tag), p));
    } else {
        for (uint64_t s : index.slots)
            if (s) place(slots, s);
    }
    index.slots = std::move(slots);
}

// The returned reference holds only until the vector grows again.
Element& append(std::vector<Element>& elements, std::string_view tag) {
    Element& e = elements.emplace_back();
    e.tag.assign(tag);
    return e;
}

// Lists this long take entries unsettled, in batches of this many.
constexpr size_t kBatch = 32;

// The slot where `tag` is, or the empty slot where it would go.
size_t probe(const KeptTagIndex& index, const std::vector<Element>& elements, std::string_view tag, uint32_t hash) {
    const size_t mask = index.slots.size() - 1;
    size_t i = hash & mask;
    for (; index.slots[i]; i = (i + 1) & mask)
        if (hashOf(index.slots[i]) == hash && elements[positionOf(index.slots[i])].tag == tag) break;
    return i;
}

// The element tagged `tag`, appended when there is none.
Element& findOrAppend(std::vector<Element>& elements, KeptTagIndex& index, std::string_view tag) {
    // The table first appears when a ninth tag is looked up or added, and from then on it is used
    // instead of the scan.
    if (index.slots.empty() && elements.size() < kScanLimit) {
        for (Element& e : elements)
            if (e.tag == tag) return e;
        return append(elements, tag);
    }
    makeRoom(index, elements);
    const uint32_t hash = tagHash(tag);
    const size_t i = probe(index, elements, tag, hash);
    if (index.slots[i]) return elements[positionOf(index.slots[i])];
    // Taken before the append, when the size is still the position the new element will get.
    index.slots[i] = slotOf(hash, elements.size());
    return append(elements, tag);
}

void addPath(std::vector<Element>& elements, KeptTagIndex& byTag, std::vector<KeptTagIndex>& childIndexes,
             const std::vector<std::string>& tags, size_t from, std::string_view data) {
    // byTag may itself live in childIndexes, so it is used only here, before the vector can grow
    // and move it.
    Element& target = findOrAppend(elements, byTag, tags[from]);
    if (from + 1 == tags.size()) {
        target.data.assign(data);
        return;
    }
    if (!target._childIndex) {
        childIndexes.emplace_back();
        // Stored as number plus one, with 0 for none: the first child index gets 1 and sits at
        // position 0. Unlike a pointer, the number survives growth and copying.
        target._childIndex = static_cast<uint32_t>(childIndexes.size());
    }
    // Looked up again at every level: a deeper branch may add an index and move them all.
    addPath(target.elements, childIndexes[target._childIndex - 1], childIndexes, tags, from + 1, data);
}

void encodeElements(CfgEncoder& out, const std::vector<Element>& elements) {
    for (const auto& e : elements) {
        if (e.IsLeaf()) {
            out.Add_String(e.tag, e.data);
        } else {
            CfgEncoder inner;
            encodeElements(inner, e.elements);
            out.Add(e.tag, std::move(inner));
        }
    }
}
}  // namespace

// The table holds positions, not addresses, so it fits the copied elements, and the unsettled
// hashes come along with their tail. The lock stays with the source, whose builder knows only that
// list.
UnrecognizedTagsList::UnrecognizedTagsList(const UnrecognizedTagsList& o)
    : _inspected(o._inspected), _elements(o._elements), _byTag(o._byTag), _childIndexes(o._childIndexes),
      _unsettled(o._unsettled) {}

UnrecognizedTagsList::UnrecognizedTagsList(UnrecognizedTagsList&& o) noexcept
    : _inspected(o._inspected), _elements(std::move(o._elements)), _byTag(std::move(o._byTag)),
      _childIndexes(std::move(o._childIndexes)), _unsettled(std::move(o._unsettled)) {
    o.Clear();
    takeLockFrom(o);
}

// Replaces the contents but leaves this list's own lock and builder link as they are.
UnrecognizedTagsList& UnrecognizedTagsList::operator=(const UnrecognizedTagsList& o) {
    if (this != &o) {
        _elements = o._elements;
        _byTag = o._byTag;
        _childIndexes = o._childIndexes;
        _unsettled = o._unsettled;
        _inspected = o._inspected;
    }
    return *this;
}

UnrecognizedTagsList& UnrecognizedTagsList::operator=(UnrecognizedTagsList&& o) noexcept {
    if (this != &o) {
        // Releases this list's own builder first, since takeLockFrom overwrites the link without
        // telling it.
        detachBuilder();
        _elements = std::move(o._elements);
        _byTag = std::move(o._byTag);
        _childIndexes = std::move(o._childIndexes);
        _unsettled = std::move(o._unsettled);
        o.Clear();
        _inspected = o._inspected;
        takeLockFrom(o);
    }
    return *this;
}

// Otherwise a builder that outlives the list would keep a pointer to it.
UnrecognizedTagsList::~UnrecognizedTagsList() { detachBuilder(); }

void UnrecognizedTagsList::detachBuilder() {
    if (_lockedBy) _lockedBy->_toUnlock = nullptr;
    _lockedBy = nullptr;
    locked = false;
}

void UnrecognizedTagsList::takeLockFrom(UnrecognizedTagsList& o) noexcept {
    locked = o.locked;
    _lockedBy = o._lockedBy;
    if (_lockedBy) _lockedBy->_toUnlock = this;
    // Cleared directly, not through detachBuilder, which would null the builder's pointer just
    // aimed at this list.
    o._lockedBy = nullptr;
    o.locked = false;
}

void UnrecognizedTagsList::Add(std::string_view tag, std::string_view data) {
    if (_byTag.slots.empty() && _elements.size() < kScanLimit) {
        findOrAppend(_elements, _byTag, tag).data.assign(data);
        return;
    }
    makeRoom(_byTag, _elements);
    const uint32_t hash = tagHash(tag);
    // Only a hint that loads the slot settle will probe later; if the table grows meanwhile,
    // nothing but speed is lost.
    __builtin_prefetch(&_byTag.slots[hash & (_byTag.slots.size() - 1)]);
    append(_elements, tag).data.assign(data);
    // Hashes stay in the order of the last elements, which is how settle pairs them up.
    _unsettled.push_back(hash);
    if (_unsettled.size() == kBatch) settle();
}

// Merges the unsettled tail into the table and closes the gaps left by duplicates. With 8 settled
// elements and a tail of new tags x=1, y=2, x=3, x goes to position 8 and y to 9, the second x
// puts 3 into element 8, and 10 elements remain.
void UnrecognizedTagsList::settle() const {
    if (_unsettled.empty()) return;
    size_t to = _elements.size() - _unsettled.size();
    for (size_t k = 0, from = to; k < _unsettled.size(); ++k, ++from) {
        const size_t i = probe(_byTag, _elements, _elements[from].tag, _unsettled[k]);
        if (_byTag.slots[i]) {
            _elements[positionOf(_byTag.slots[i])].data = std::move(_elements[from].data);
            continue;
        }
        _byTag.slots[i] = slotOf(_unsettled[k], to);
        // Skipped while no duplicate has left a gap, as the element would be moved onto itself.
        if (to != from) _elements[to] = std::move(_elements[from]);
        ++to;
    }
    _elements.erase(_elements.begin() + static_cast<std::ptrdiff_t>(to), _elements.end());
    _unsettled.clear();
}

void UnrecognizedTagsList::Add(const std::vector<std::string>& tags, std::string_view data) {
    if (tags.empty()) return;
    if (tags.size() == 1) return Add(tags[0], data);
    // The path search cannot see unsettled entries, and an element appended behind them would
    // break the pairing of hashes with the tail.
    settle();
    addPath(_elements, _byTag, _childIndexes, tags, 0, data);
}

CfgEncoder UnrecognizedTagsList::Encode() {
    CfgEncoder out;
    // A list still locked by an earlier builder yields an empty one.
    if (locked) return out;
    // Without this, repeated tags in the tail would be written twice.
    settle();
    encodeElements(out, _elements);
    out.Lock(*this);
    return out;
}

// Neither settles nor locks anything; the elements are written just as given.
CfgEncoder StdExtensions::Encode(const std::vector<UnrecognizedTagsList::UnrecognizedElement>& elements) {
    CfgEncoder out;
    encodeElements(out, elements);
    return out;
}

CfgEncoder AbstractKeepUnrecognizedCfg::Encode() const { return _unrecognized.Encode(); }

bool AbstractKeepUnrecognizedCfg::Decode(std::string_view, std::string_view) { return false; }

}  // namespace util
