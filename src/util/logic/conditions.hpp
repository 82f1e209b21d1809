// Conditions on stored values and the And/Or trees that combine them.
//
// Texts:
//   ConditionLogic      "ind" = the address ("gi", "ti")
//   ConditionLogicBool  "b" = "y" when compareValue (else nothing), "ind"
//   ConditionLogicInt   "v" = compareValue when not 0, "ty" = type when not 0, "ind"
//   ConditionBranch     kept entries, "wb" = sub-branches, "v" = conditions (each under its class's position:
//                       0 flag, 1 integer, 2 test-once), "t" = type, "insB" = browsed branch when >= 0
//   e.g. a flag condition on (0, 0) that wants false: "ind|14|gi|1|0|ti|1|0||"
//
// Time conditions read the real-time clock or the game time (LogicMGMT) and, when their answer will change at a
// known moment, ask the manager for a logic-version raise then.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_interfaces.hpp"
#include "util/cfg/derived_list.hpp"
#include "util/cfg/unrecognized_tags.hpp"
#include "util/logic/values.hpp"

namespace util {

// Stored as its integer; texts may carry any integer, and values outside 0..7 test false.
enum class ConditionType : int {
    Above = 0,                   // v > c
    Below = 1,                   // v < c
    Equals = 2,                  // v = c
    RealTimePassedAbove = 3,     // real-time now - v > c
    RealTimePassedBelow = 4,     // real-time now - v < c
    VirtualTimePassedAbove = 5,  // game-time now - v > c
    VirtualTimePassedBelow = 6,  // game-time now - v < c
    NotEquals = 7,               // v != c
};

// The base condition: tests false and cannot be forced or claimed.
class ConditionLogic : public ValueIndex {
public:
    // Positions in texts: append new classes at the end.
    static const DerivedList<ConditionLogic>& derivedTypes();

    // Takes the browsed trigger group's index as its group, when a group is being browsed.
    ConditionLogic();

    CfgEncoder Encode() const override;
    // Reads the address and accepts (ignores) every other entry.
    bool Decode(std::string_view tg, std::string_view data) override;
    using ValueIndex::Decode;
    bool IsBoolean() const override { return false; }

    // Makes the condition true (or false) by changing the value it reads; false when it cannot.
    virtual bool TryForceConditionValue(Values& values, bool toTrue);
    virtual bool TestFor(Values& values);
    // Unit steps in direction `dir` (> 0 up, < 0 down) that would make it true; -2 when steps that way cannot.
    virtual int IsItClaimable(int dir, Values& values);
};

class ConditionLogicBool : public ConditionLogic {
public:
    bool compareValue = false;

    ConditionLogicBool() = default;
    ConditionLogicBool(int group, int trigger, bool compare) : compareValue(compare) {
        groupIndex = group;
        triggerIndex = trigger;
    }

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using ConditionLogic::Decode;
    bool IsBoolean() const override { return true; }

    bool TryForceConditionValue(Values& values, bool toTrue) override;
    bool TestFor(Values& values) override;
    int IsItClaimable(int dir, Values& values) override;
};

// Succeeds once: a successful test flips the flag it read.
class TestOnceCondition : public ConditionLogicBool {
public:
    using ConditionLogicBool::ConditionLogicBool;
    TestOnceCondition() = default;
    bool TestFor(Values& values) override;
};

class ConditionLogicInt : public ConditionLogic {
public:
    ConditionType type = ConditionType::Above;
    int compareValue = 0;

    ConditionLogicInt() = default;
    ConditionLogicInt(int group, int trigger, ConditionType t, int compare) : type(t), compareValue(compare) {
        groupIndex = group;
        triggerIndex = trigger;
    }

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using ConditionLogic::Decode;

    bool TryForceConditionValue(Values& values, bool toTrue) override;
    bool TestFor(Values& values) override;
    int IsItClaimable(int dir, Values& values) override;
};

class IAmConditional {
public:
    virtual ~IAmConditional() = default;
    virtual bool CheckConditions(Values& values) = 0;
};

enum class ConditionBranchType : int { Or = 0, And = 1 };

class ConditionBranch : public AbstractKeepUnrecognizedCfg, public IAmConditional {
public:
    // Absent elements (read from "null" or from a class position this reader does not know) are skipped.
    std::vector<std::unique_ptr<ConditionLogic>> _conditions;
    std::vector<std::unique_ptr<ConditionBranch>> _branches;
    std::string _name;
    ConditionBranchType _type = ConditionBranchType::Or;
    // Inspector state.
    int _browsedBranch = -1;
    int _browsedCondition = -1;
    LoopLock _searchLoopLock;

    ConditionBranch() = default;
    explicit ConditionBranch(std::string usage) : _name(std::move(usage)) {}
    ConditionBranch(ConditionBranch&&) = default;
    ConditionBranch& operator=(ConditionBranch&&) = default;
    // Without recursion: a chain built in code may be deeper than the stack could take.
    ~ConditionBranch();

    // And: every part true. Or: some part true, or no parts at all. Any other type: true.
    bool CheckConditions(Values& values) override;
    // CheckConditions on the process-wide store.
    bool IsTrue() { return CheckConditions(Values::global()); }
    // Forces the tree toward `toTrue`: every part when each must take the value (And forced true, Or forced
    // false), else the first part that can be forced. True when something changed or the target is reachable.
    bool TryForceTo(Values& values, bool toTrue);
    // Conditions in this branch and all its sub-branches.
    int CountRecursive() const;

    // Appends a condition / sub-branch and returns it.
    template <class C, class... A>
    requires std::derived_from<C, ConditionLogic> C& Add(A&&... args) {
        auto c = std::make_unique<C>(std::forward<A>(args)...);
        C& r = *c;
        _conditions.push_back(std::move(c));
        return r;
    }
    ConditionBranch& AddBranch(ConditionBranchType type);

    bool IsDefault() const override { return _conditions.empty() && _branches.empty(); }
    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractKeepUnrecognizedCfg::Decode;
};

namespace ConditionExtensions {
// True when the list is absent or every present element checks true (stops at the first false).
template <class P>
bool Test_And_For(const std::vector<P>* lst, Values& vals) {
    if (!lst) return true;
    for (const P& c : *lst)
        if (c && !c->CheckConditions(vals)) return false;
    return true;
}
inline bool IsTrue(IAmConditional& cond) { return cond.CheckConditions(Values::global()); }
// IsTrue when the object is conditional, else (and for null) true.
template <class T>
bool TryTestCondition(T* obj) {
    if constexpr (std::is_base_of_v<IAmConditional, T>) {
        return !obj || IsTrue(*obj);
    } else if constexpr (std::is_polymorphic_v<T>) {
        auto* c = dynamic_cast<IAmConditional*>(obj);
        return !c || IsTrue(*c);
    } else {
        return true;
    }
}
// The type's name; "!!!Unrecognized Condition Type" for a value outside 0..7.
std::string_view GetName(ConditionType type);
}  // namespace ConditionExtensions

}  // namespace util
