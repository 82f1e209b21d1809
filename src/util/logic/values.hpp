// The logic system's value store and the addresses into it.
//
// A value is addressed by a group index (which sparse array) and a trigger index (which slot in it); the same
// address holds a flag and an integer independently. Absent values read as false and 0. Texts of a store:
//   kept entries, "ints" = the integer table, "bools" = the flag table (each only when it holds a group)
//
// Integer arithmetic on values wraps like 32-bit two's complement: the values and the numbers applied to them come
// from text, so no sum may be undefined.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_interfaces.hpp"
#include "util/cfg/unrecognized_tags.hpp"
#include "util/countless/cfg_countless.hpp"
#include "util/countless/countless_cfg.hpp"

namespace util {

class Trigger;
class TriggerGroup;

namespace logic_math {
// 32-bit two's complement arithmetic, without undefined overflow.
constexpr int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t Sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t Neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
// |a - b| as a 32-bit result (a distance above INT32_MAX wraps).
constexpr int32_t Distance(int32_t a, int32_t b) {
    uint32_t d = a > b ? static_cast<uint32_t>(a) - static_cast<uint32_t>(b)
                       : static_cast<uint32_t>(b) - static_cast<uint32_t>(a);
    return static_cast<int32_t>(d);
}
// Whole seconds of a time in seconds, truncated toward zero; NaN and anything outside the 32-bit range (the
// infinities included) give INT32_MIN.
int32_t WholeSeconds(double seconds);
}  // namespace logic_math

class Values : public AbstractKeepUnrecognizedCfg {
public:
    // One sparse array per group index.
    UnNullableCfg<CountlessBool> booleans;
    UnNullableCfg<CountlessInt> ints;

    // The process-wide store: made on first use, never destroyed (objects in static storage may use it at exit).
    static Values& global();
    // Empties the process-wide store (tests).
    static void ResetGlobal() { global().Clear(); }

    // Empties both tables.
    void Clear();

    CfgEncoder Encode() const override;
    // Replaces both tables with new empty ones, then reads the document.
    void Decode(std::string_view data) override;
    bool Decode(std::string_view tg, std::string_view data) override;
};

// An address in a value store. Negative indexes (from text) address nothing: they read as false / 0 and writes to
// them are dropped with a warning.
class ValueIndex : public virtual ICfg {
public:
    int groupIndex = 0;
    int triggerIndex = 0;

    ValueIndex() = default;
    ValueIndex(int group, int trigger) : groupIndex(group), triggerIndex(trigger) {}

    // Every entry goes to Decode(tg, data).
    void Decode(std::string_view data) override;
    CfgEncoder Encode() const override = 0;
    bool Decode(std::string_view tg, std::string_view data) override = 0;
    // The address holds a flag (rather than an integer) for this object.
    virtual bool IsBoolean() const = 0;
    // A trigger of this object's kind (flag or integer) in its group: its own trigger when that is of the kind,
    // else the first such trigger by index; null when the group has none.
    virtual util::Trigger* SearchTriggerSameType() const;

    // The flag / integer at this address; the group's array is made on first access.
    bool GetBool(Values& st) const;
    void SetBool(Values& st, bool value) const;
    int GetInt(Values& st) const;
    void SetInt(Values& st, int value) const;

    // "gi" = groupIndex, "ti" = triggerIndex, both always written.
    CfgEncoder EncodeIndex() const;
    // Reads "gi" and "ti" (0 when they do not parse); true for those tags.
    bool DecodeIndex(std::string_view tag, std::string_view data);

    // The trigger this address names and its group, made when missing (null for a negative index).
    util::Trigger* Trigger() const;
    TriggerGroup* Group() const;
    // Copies another address.
    void TriggerIndexes(const ValueIndex& other) {
        groupIndex = other.groupIndex;
        triggerIndex = other.triggerIndex;
    }
    bool SameAddress(const ValueIndex& other) const {
        return groupIndex == other.groupIndex && triggerIndex == other.triggerIndex;
    }

protected:
    ValueIndex(const ValueIndex&) = default;
    ValueIndex& operator=(const ValueIndex&) = default;
};

// The same reads and writes on bare tables.
namespace ValueSettersExtensions {
bool Get(UnNullableCfg<CountlessBool>& flags, const ValueIndex& at);
int Get(UnNullableCfg<CountlessInt>& ints, const ValueIndex& at);
void Set(UnNullableCfg<CountlessBool>& flags, const ValueIndex& at, bool value);
void Set(UnNullableCfg<CountlessInt>& ints, const ValueIndex& at, int value);
// Adds to the integer (wrapping); the entry stays even when the sum is 0 (CountlessInt::Add).
void Add(UnNullableCfg<CountlessInt>& ints, const ValueIndex& at, int value);
// Flips the flag; returns the new value (false for an address that holds nothing).
bool Toggle(UnNullableCfg<CountlessBool>& flags, const ValueIndex& at);
// Points `index` at the last used trigger of the browsed group (when there is one); returns `index`.
ValueIndex& SetLastUsedTrigger(ValueIndex& index);
}  // namespace ValueSettersExtensions

}  // namespace util
