// The encodable sparse trees: CfgCountlessBase, and the integer and flag arrays CountlessInt and CountlessBool, whose
// leaf entries carry the values themselves (no side storage).
//
// Texts:
//   CountlessInt   "inds" = the indexes, ascending (one "e" each), "vals" = the integers in the same order, "last"
//                  e.g. 7 at 3 and 9 at 20: "inds|13|e|1|3|e|2|20||vals|12|e|1|7|e|1|9||last|1|0|"
//   CountlessBool  "inds" = every index holding true, ascending, "last"
// Decode(data) empties the tree first, so it replaces the content. "vals" needs the "inds" before it and no more
// values than indexes (else CfgFormatError); a negative index is std::out_of_range.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_interfaces.hpp"
#include "util/countless/countless.hpp"

namespace util {

namespace countless_detail {
// The indexes a "vals" entry pairs with (those of the same decode's "inds"), taken out of `pending`;
// CfgFormatError when there are none or fewer than the values.
std::vector<int> TakeIndexes(std::optional<std::vector<int>>& pending, size_t values);
// The next index AddNew tries, advancing `firstFree`; std::out_of_range once the index space is used up.
int NextFree(int& firstFree);
// An index as a tag: decimal.
std::string IndexTag(int ind);
}  // namespace countless_detail

class CfgCountlessBase : public CountlessBase, public ICanBeDefaultCfg {
public:
    CfgCountlessBase() = default;
    CfgCountlessBase(CfgCountlessBase&&) noexcept = default;
    CfgCountlessBase& operator=(CfgCountlessBase&&) noexcept = default;

    // Nothing below the root.
    bool IsDefault() const override { return !br || br->value == 0; }
    // Clear(), then every entry goes to Decode(tg, data).
    void Decode(std::string_view data) override;
    bool Decode(std::string_view tg, std::string_view data) override = 0;
    CfgEncoder Encode() const override = 0;
};

class CountlessInt : public CfgCountlessBase {
public:
    static constexpr bool kOwnsValues = false;

    CountlessInt() = default;
    CountlessInt(CountlessInt&&) noexcept = default;
    CountlessInt& operator=(CountlessInt&&) noexcept = default;

    // 0 when nothing is stored (or `ind` is negative).
    int Get(int ind) const {
        Entry e = FindEntry(ind);
        return e ? e.Payload() : 0;
    }
    int GetIfExists(int ind) const { return Get(ind); }
    int operator[](int ind) const { return Get(ind); }
    // 0 removes the entry; a negative index is std::out_of_range.
    void Set(int ind, int val);
    // Adds `val` to the integer at `ind` (wrapping like 32-bit arithmetic), creating the entry when there is none.
    // Never removes: an entry that sums to 0 stays and is listed with 0.
    void Add(int ind, int val);
    // Every entry, ascending by index.
    void GetItAll(std::vector<int>& inds, std::vector<int>& vals) const { GetAllOrdered(inds, vals); }
    CountlessEnumeration<CountlessInt, int, true> GetEnumerator();

    CfgEncoder Encode() const override;
    void Decode(std::string_view data) override;
    bool Decode(std::string_view tg, std::string_view data) override;

    int currentEnumerationIndex = 0;

private:
    // The indexes of this tree's current decode, between its "inds" and "vals" entries.
    std::optional<std::vector<int>> _decodeInds;
};

class CountlessBool : public CfgCountlessBase {
public:
    CountlessBool() = default;
    CountlessBool(CountlessBool&&) noexcept = default;
    CountlessBool& operator=(CountlessBool&&) noexcept = default;

    // false when not set (or `ind` is negative). Index i is bit i mod 32 of the entry at i / 32.
    bool Get(int ind) const {
        if (ind < 0) return false;
        Entry e = FindEntry(ind >> 5);
        return e && (static_cast<uint32_t>(e.Payload()) >> (ind & 31) & 1u);
    }
    bool GetIfExists(int ind) const { return Get(ind); }
    bool operator[](int ind) const { return Get(ind); }
    // A negative index is std::out_of_range; clearing the last flag of an entry removes the entry.
    void Set(int ind, bool val);
    // Flips the flag; returns the new value.
    bool Toggle(int ind);
    // Every index holding true, ascending.
    std::vector<int> GetItAll() const;
    std::vector<int> GetEnumerator() const { return GetItAll(); }

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using CfgCountlessBase::Decode;
};

}  // namespace util
