/*
 * Stores flags and integers in sparse tables and resolves the addresses that point into them. A
 * ValueIndex passes its reads and writes to ValueSettersExtensions, which stops negative addresses
 * before a table is touched. The same address also leads to a trigger and its group through the
 * process-wide group table. Lookups there can create what is missing, so even a read may add an
 * entry.
 */
#include "util/logic/values.hpp"

#include <cmath>
#include <limits>

#include "platform/system/log.hpp"
#include "util/cfg/cfg_decoder.hpp"
#include "util/cfg/decode_extensions.hpp"
#include "util/logic/triggers.hpp"

namespace util {

// The bounds are exclusive and one beyond the integer range because the cast truncates:
// 2147483647.9 still gives 2147483647. The test is written as a negated "inside", since every
// comparison with NaN is false and NaN must take the early return.
int32_t logic_math::WholeSeconds(double seconds) {
    // Compared before converting: the conversion of a value outside the range is undefined.
    if (!(seconds > -2147483649.0 && seconds < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(seconds);
}

// --- Values ---

Values& Values::global() {
    static auto* store = new Values();
    return *store;
}

// Entries kept by the base class are not touched.
void Values::Clear() {
    booleans.Clear();
    ints.Clear();
}

CfgEncoder Values::Encode() const {
    CfgEncoder e = AbstractKeepUnrecognizedCfg::Encode();
    e.Add_IfNotDefault("ints", ints).Add_IfNotDefault("bools", booleans);
    return e;
}

// The tables are emptied first because a table holding no group is left out of the text; without
// this, old values would survive reading a text that lacks its tag.
void Values::Decode(std::string_view data) {
    booleans = UnNullableCfg<CountlessBool>();
    ints = UnNullableCfg<CountlessInt>();
    AbstractKeepUnrecognizedCfg::Decode(data);
}

bool Values::Decode(std::string_view tg, std::string_view data) {
    if (tg == "ints") {
        // Read into a fresh table and then moved in, so a repeated tag replaces the earlier table
        // instead of merging with it.
        UnNullableCfg<CountlessInt> read;
        read.Decode(data);
        ints = std::move(read);
    } else if (tg == "bools") {
        UnNullableCfg<CountlessBool> read;
        read.Decode(data);
        booleans = std::move(read);
    } else {
        return false;
    }
    return true;
}

// --- ValueIndex ---

namespace {
bool addressable(const ValueIndex& at) { return at.groupIndex >= 0 && at.triggerIndex >= 0; }

void warnUnaddressable(const ValueIndex& at) {
    dw::log::warn("logic value ({}, {}): a negative index addresses no value; the write is dropped", at.groupIndex,
                  at.triggerIndex);
}
}  // namespace

void ValueIndex::Decode(std::string_view data) { CfgDecoder(data).DecodeTagsFor(*this); }

// The type is spelled util::Trigger because inside ValueIndex the bare name means the method.
util::Trigger* ValueIndex::SearchTriggerSameType() const {
    TriggerGroup* group = Group();
    if (!group) return nullptr;
    bool flag = IsBoolean();
    // GetIfExists keeps the search from making a trigger. If this address names trigger 4, a
    // number, and a flag is wanted, the loop below returns the lowest-indexed flag instead.
    if (triggerIndex >= 0)
        if (util::Trigger* own = group->_triggers.GetIfExists(triggerIndex); own && own->IsBoolean() == flag)
            return own;
    std::vector<int> inds;
    for (util::Trigger* t : group->_triggers.GetAllObjs(inds))
        if (t->IsBoolean() == flag) return t;
    return nullptr;
}

bool ValueIndex::GetBool(Values& st) const { return ValueSettersExtensions::Get(st.booleans, *this); }
void ValueIndex::SetBool(Values& st, bool value) const { ValueSettersExtensions::Set(st.booleans, *this, value); }
int ValueIndex::GetInt(Values& st) const { return ValueSettersExtensions::Get(st.ints, *this); }
void ValueIndex::SetInt(Values& st, int value) const { ValueSettersExtensions::Set(st.ints, *this, value); }

CfgEncoder ValueIndex::EncodeIndex() const {
    CfgEncoder e;
    e.Add("gi", groupIndex).Add("ti", triggerIndex);
    return e;
}

bool ValueIndex::DecodeIndex(std::string_view tag, std::string_view data) {
    if (tag == "gi") groupIndex = DecodeExtensions::ToInt(data);
    else if (tag == "ti") triggerIndex = DecodeExtensions::ToInt(data);
    else return false;
    return true;
}

// A negative trigger index is caught by the group's operator[], which returns null; the group
// itself may still be made.
util::Trigger* ValueIndex::Trigger() const {
    TriggerGroup* group = Group();
    return group ? (*group)[triggerIndex] : nullptr;
}

TriggerGroup* ValueIndex::Group() const { return groupIndex < 0 ? nullptr : TriggerGroup::all().Get(groupIndex); }

// --- ValueSettersExtensions ---

bool ValueSettersExtensions::Get(UnNullableCfg<CountlessBool>& flags, const ValueIndex& at) {
    // Only the group index is checked here; the trigger index goes on to the array's own Get.
    // Reads give the default without the warning that writes log.
    if (at.groupIndex < 0) return false;
    return flags.Get(at.groupIndex)->Get(at.triggerIndex);
}

int ValueSettersExtensions::Get(UnNullableCfg<CountlessInt>& ints, const ValueIndex& at) {
    if (at.groupIndex < 0) return 0;
    return ints.Get(at.groupIndex)->Get(at.triggerIndex);
}

void ValueSettersExtensions::Set(UnNullableCfg<CountlessBool>& flags, const ValueIndex& at, bool value) {
    // Checked before the table's Get, so a dropped write does not leave an empty group behind.
    if (!addressable(at)) return warnUnaddressable(at);
    flags.Get(at.groupIndex)->Set(at.triggerIndex, value);
}

void ValueSettersExtensions::Set(UnNullableCfg<CountlessInt>& ints, const ValueIndex& at, int value) {
    if (!addressable(at)) return warnUnaddressable(at);
    ints.Get(at.groupIndex)->Set(at.triggerIndex, value);
}

void ValueSettersExtensions::Add(UnNullableCfg<CountlessInt>& ints, const ValueIndex& at, int value) {
    if (!addressable(at)) return warnUnaddressable(at);
    ints.Get(at.groupIndex)->Add(at.triggerIndex, value);
}

// A result of false can mean either that the flag was switched off or that the address was
// negative.
bool ValueSettersExtensions::Toggle(UnNullableCfg<CountlessBool>& flags, const ValueIndex& at) {
    if (!addressable(at)) {
        warnUnaddressable(at);
        return false;
    }
    return flags.Get(at.groupIndex)->Toggle(at.triggerIndex);
}

ValueIndex& ValueSettersExtensions::SetLastUsedTrigger(ValueIndex& index) {
    // The index keeps its old address when no group is browsed or the last used index is negative.
    if (util::Trigger* t = TriggerGroup::TryGetLastUsedTrigger()) index.TriggerIndexes(*t);
    return index;
}

}  // namespace util
