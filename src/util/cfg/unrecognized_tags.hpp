// Kept entries: what an object did not recognise while it was read, written back unchanged so that data of a newer
// or different version is not lost by an older reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_interfaces.hpp"

namespace util {

// Where each tag of one kept list sits: open addressing over (32-bit tag hash, position + 1) pairs, in one array
// whose size is a power of two. It stays empty while the list is short enough that scanning it is cheaper, and it
// holds no strings, so a lookup that misses touches no element.
struct KeptTagIndex {
    std::vector<uint64_t> slots;
};

class UnrecognizedTagsList {
public:
    UnrecognizedTagsList() = default;
    // A copy is a new list, not being written; a move takes the lock along, so the builder writing the moved list
    // releases the new one.
    UnrecognizedTagsList(const UnrecognizedTagsList& o);
    UnrecognizedTagsList(UnrecognizedTagsList&& o) noexcept;
    UnrecognizedTagsList& operator=(const UnrecognizedTagsList& o);
    UnrecognizedTagsList& operator=(UnrecognizedTagsList&& o) noexcept;
    // Detaches the builder that holds the lock, so that it never writes through a dangling pointer.
    ~UnrecognizedTagsList();

    // One kept entry; a branch (non-empty `elements`) holds the entries kept inside the base-class section `tag`.
    struct UnrecognizedElement {
        std::string tag;
        std::string data;
        std::vector<UnrecognizedElement> elements;
        int _inspected = -1;
        bool IsLeaf() const { return elements.empty(); }
        // Which of the owning list's child indexes finds tags in `elements` (its position + 1; 0 for none). Kept
        // in the list rather than here, since few elements are branches and a leaf stays small.
        uint32_t _childIndex = 0;
    };

    // Keeps one entry: an element with the same tag gets the new data, else a leaf is appended.
    void Add(std::string_view tag, std::string_view data);
    // Keeps an entry under a path of base-class section tags followed by the entry's own tag.
    void Add(const std::vector<std::string>& tags, std::string_view data);
    // The kept entries in order (branches as nested documents); an empty builder while the list is locked. Locks
    // the list until the returned builder's text is taken or the builder is dropped.
    CfgEncoder Encode();
    void Clear() {
        _elements.clear();
        _byTag.slots.clear();
        _childIndexes.clear();
        _unsettled.clear();
    }
    int Count() const {
        settle();
        return static_cast<int>(_elements.size());
    }
    const std::vector<UnrecognizedElement>& Elements() const {
        settle();
        return _elements;
    }

    // Being written by a builder that has not been turned into text yet.
    bool locked = false;
    // Inspector state, not stored.
    int _inspected = -1;

private:
    friend class CfgEncoder;
    void detachBuilder();
    void takeLockFrom(UnrecognizedTagsList& o) noexcept;

    // Folds the unsettled entries into the list: a repeated tag gives its data to the first element with that tag.
    void settle() const;

    // A long list takes new entries at its end at once and checks them against the index a batch at a time, having
    // fetched each one's slot when it arrived, so that it does not wait on a cache miss per entry. Every read
    // settles first, so the list reads the same as if each entry had been looked up on arrival.
    mutable std::vector<UnrecognizedElement> _elements;
    mutable KeptTagIndex _byTag;               // positions in `_elements` by tag, so keeping N entries is linear
    std::vector<KeptTagIndex> _childIndexes;   // the same for the branches' `elements`, at any depth
    mutable std::vector<uint32_t> _unsettled;  // tag hashes of the last elements of `_elements`, not yet checked
    // The builder holding the lock (set while `locked`); it points back here.
    CfgEncoder* _lockedBy = nullptr;
};

namespace StdExtensions {
// Kept entries in order: a leaf as (tag, data), a branch as (tag, the nested document of its elements).
CfgEncoder Encode(const std::vector<UnrecognizedTagsList::UnrecognizedElement>& elements);
}  // namespace StdExtensions

// Base of encodable objects that keep what they do not recognise. Its Encode() gives the kept entries; a derived
// class appends its own entries to that builder, so on the next read the kept entries are offered first.
class AbstractKeepUnrecognizedCfg : public AbstractCfg, public IKeepUnrecognizedCfg {
public:
    UnrecognizedTagsList* UnrecognizedStd() override { return &_unrecognized; }
    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractCfg::Decode;

private:
    // The list's lock is writing state, not part of the object's value (Encode is const).
    mutable UnrecognizedTagsList _unrecognized;
};

}  // namespace util
