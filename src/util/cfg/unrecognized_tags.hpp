// Kept entries: what an object did not recognise while it was read, written back unchanged so that data of a newer
// or different version is not lost by an older reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_interfaces.hpp"

namespace util {

class UnrecognizedTagsList {
public:
    // One kept entry; a branch (non-empty `elements`) holds the entries kept inside the base-class section `tag`.
    struct UnrecognizedElement {
        std::string tag;
        std::string data;
        std::vector<UnrecognizedElement> elements;
        int _inspected = -1;
        bool IsLeaf() const { return elements.empty(); }
    };

    // Keeps one entry: an element with the same tag gets the new data, else a leaf is appended.
    void Add(std::string_view tag, std::string_view data);
    // Keeps an entry under a path of base-class section tags followed by the entry's own tag.
    void Add(const std::vector<std::string>& tags, std::string_view data);
    // The kept entries in order (branches as nested documents); an empty builder while the list is locked. Locks
    // the list until the returned builder's text is taken or the builder is dropped.
    CfgEncoder Encode();
    void Clear() { _elements.clear(); }
    int Count() const { return static_cast<int>(_elements.size()); }
    const std::vector<UnrecognizedElement>& Elements() const { return _elements; }

    // Being written by a builder that has not been turned into text yet.
    bool locked = false;
    // Inspector state, not stored.
    int _inspected = -1;

private:
    std::vector<UnrecognizedElement> _elements;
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
