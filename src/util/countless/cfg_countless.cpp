/*
 * Stores integers and flags in the sparse tree and turns them into tagged text and back. A write
 * looks its entry up first and changes the payload in place, so the tree is reshaped only when an
 * entry appears or disappears. Flags are packed 32 to an entry as a bit mask. Decoding empties the
 * tree and then refills it through Set; for integers the indexes must arrive first and wait in
 * _decodeInds for their values.
 */
#include "util/countless/cfg_countless.hpp"

#include <climits>
#include <stdexcept>
#include <string>

#include "util/cfg/cfg_decoder.hpp"
#include "util/cfg/cfg_error.hpp"
#include "util/cfg/decode_extensions.hpp"

namespace util {

using DecodeExtensions::Decode_List;
using DecodeExtensions::ToInt;

// Clear leaves lastFreeIndex alone, so a text without "last" keeps the earlier number.
void CfgCountlessBase::Decode(std::string_view data) {
    Clear();
    CfgDecoder(data).DecodeTagsFor(*this);
}

// --- CountlessInt ---

void CountlessInt::Set(int ind, int val) {
    // Must come before the zero case: TakeFruit merely returns false for a negative index.
    CheckIndex(ind);
    if (val == 0) {
        int32_t old;
        TakeFruit(ind, old);
        return;
    }
    if (Entry e = FindEntry(ind)) {
        SetPayload(e, val);
        return;
    }
    // The value goes in twice: plain for a lone entry higher up in the tree, and as a leaf word
    // for a bottom branch.
    AddEntry(ind, val, MakeFruit(val));
}

void CountlessInt::Add(int ind, int val) {
    CheckIndex(ind);
    if (Entry e = FindEntry(ind)) {
        // Unsigned, because signed overflow is undefined: INT_MAX plus 1 becomes INT_MIN.
        SetPayload(e, static_cast<int32_t>(static_cast<uint32_t>(e.Payload()) + static_cast<uint32_t>(val)));
        return;
    }
    AddEntry(ind, val, MakeFruit(val));
}

CountlessEnumeration<CountlessInt, int, true> CountlessInt::GetEnumerator() {
    std::vector<int> inds, vals;
    GetItAll(inds, vals);
    return {*this, std::move(inds), std::move(vals)};
}

CfgEncoder CountlessInt::Encode() const {
    std::vector<int> inds, vals;
    GetItAll(inds, vals);
    CfgEncoder e;
    e.Add("inds", inds).Add("vals", vals).Add("last", lastFreeIndex);
    return e;
}

namespace countless_detail {
std::vector<int> TakeIndexes(std::optional<std::vector<int>>& pending, size_t values) {
    if (!pending)
        throw CfgFormatError("an \"inds\" entry before \"vals\" in a sparse tree's text (the values have no indexes)");
    std::vector<int> inds = std::move(*pending);
    // A moved-from optional still counts as filled; the reset makes a second "vals" without new
    // "inds" fail.
    pending.reset();
    if (values > inds.size())
        throw CfgFormatError("at most as many \"vals\" as \"inds\" in a sparse tree's text, not " +
                             std::to_string(values) + " values for " + std::to_string(inds.size()) + " indexes");
    return inds;
}

int NextFree(int& firstFree) {
    // INT_MAX is refused because the increment below would overflow, so the last index handed out
    // is INT_MAX - 1.
    if (firstFree < 0 || firstFree == INT_MAX)
        throw std::out_of_range("sparse table: no index left for AddNew (firstFree is " + std::to_string(firstFree) +
                                ")");
    return firstFree++;
}

std::string IndexTag(int ind) { return std::to_string(ind); }
}  // namespace countless_detail

void CountlessInt::Decode(std::string_view data) {
    // Indexes of an earlier decode that never reached its "vals" (it failed) must not pair with this one's.
    _decodeInds.reset();
    // The destructor also runs when decoding throws, so indexes left without values are not kept.
    struct Drop {
        std::optional<std::vector<int>>& pending;
        ~Drop() { pending.reset(); }
    } drop{_decodeInds};
    CfgCountlessBase::Decode(data);
}

bool CountlessInt::Decode(std::string_view tg, std::string_view data) {
    if (tg == "inds") {
        std::vector<int> inds;
        Decode_List(data, inds);
        _decodeInds = std::move(inds);
    } else if (tg == "vals") {
        std::vector<int> vals;
        Decode_List(data, vals);
        std::vector<int> inds = countless_detail::TakeIndexes(_decodeInds, vals.size());
        // Surplus indexes are ignored, a repeated index keeps its last value, and a 0 leaves no
        // entry.
        for (size_t i = 0; i < vals.size(); ++i) Set(inds[i], vals[i]);
    } else if (tg == "last") {
        lastFreeIndex = ToInt(data);
    } else {
        return false;
    }
    return true;
}

// --- CountlessBool ---

void CountlessBool::Set(int ind, bool val) {
    CheckIndex(ind);
    // Index 70 lands in entry 2 (70 / 32), bit 6.
    int entry = ind >> 5;
    uint32_t bit = 1u << (ind & 31);
    if (Entry e = FindEntry(entry)) {
        uint32_t mask = static_cast<uint32_t>(e.Payload());
        mask = val ? mask | bit : mask & ~bit;
        // An empty mask is never stored, since IsDefault judges by whether entries exist.
        if (mask) {
            SetPayload(e, static_cast<int32_t>(mask));
        } else {
            int32_t old;
            TakeFruit(entry, old);
        }
        return;
    }
    if (val) AddEntry(entry, static_cast<int32_t>(bit), MakeFruit(static_cast<int32_t>(bit)));
}

// For a negative index Get gives false, and Set then throws.
bool CountlessBool::Toggle(int ind) {
    bool now = !Get(ind);
    Set(ind, now);
    return now;
}

std::vector<int> CountlessBool::GetItAll() const {
    std::vector<int> entries, masks;
    GetAllOrdered(entries, masks);
    std::vector<int> out;
    for (size_t i = 0; i < entries.size(); ++i) {
        uint32_t mask = static_cast<uint32_t>(masks[i]);
        // Low bits first keeps the result ascending: entry 2 with bits 0 and 6 set gives 64 and
        // 70.
        for (int b = 0; b < 32; ++b)
            if (mask >> b & 1u) out.push_back(entries[i] * 32 + b);
    }
    return out;
}

CfgEncoder CountlessBool::Encode() const {
    CfgEncoder e;
    e.Add("inds", GetItAll()).Add("last", lastFreeIndex);
    return e;
}

bool CountlessBool::Decode(std::string_view tg, std::string_view data) {
    if (tg == "inds") {
        std::vector<int> inds;
        Decode_List(data, inds);
        for (int i : inds) Set(i, true);
    } else if (tg == "last") {
        lastFreeIndex = ToInt(data);
    } else {
        return false;
    }
    return true;
}

}  // namespace util
