#include "util/logic/conditions.hpp"

#include <cstdint>

#include "util/cfg/cfg_decoder.hpp"
#include "util/cfg/decode_extensions.hpp"
#include "util/logic/logic_mgmt.hpp"
#include "util/logic/results.hpp"
#include "util/logic/triggers.hpp"

namespace util {

using namespace logic_math;

namespace {
// Reads the address document of an "ind" entry.
void decodeAddress(ValueIndex& at, std::string_view data) {
    CfgDecoder(data).DecodeTagsFor([&at](std::string_view tg, std::string_view d) { return at.DecodeIndex(tg, d); });
}

// The seconds until an elapsed time e reaches c, exactly (no 32-bit wrap: the wait is not stored).
float secondsUntil(int32_t e, int32_t c) { return static_cast<float>(static_cast<int64_t>(c) - e); }

// "passed more than c": true once e > c; until then a wake-up is asked for the moment it becomes true.
bool passedAbove(int32_t e, int32_t c) {
    if (e > c) return true;
    LogicMGMT::AddTimeListener(secondsUntil(e, c));
    return false;
}

// "passed less than c": false once e >= c; until then a wake-up is asked for the moment it becomes false.
bool passedBelow(int32_t e, int32_t c) {
    if (e >= c) return false;
    LogicMGMT::AddTimeListener(secondsUntil(e, c));
    return true;
}
}  // namespace

// --- ConditionLogic ---

const DerivedList<ConditionLogic>& ConditionLogic::derivedTypes() {
    static const auto* list = new DerivedList<ConditionLogic>(
        DerivedList<ConditionLogic>::Of<ConditionLogicBool, ConditionLogicInt, TestOnceCondition>());
    return *list;
}

ConditionLogic::ConditionLogic() {
    if (int browsed = TriggerGroup::_browsedGroup(); browsed >= 0) groupIndex = browsed;
}

CfgEncoder ConditionLogic::Encode() const {
    CfgEncoder e;
    e.Add("ind", EncodeIndex());
    return e;
}

bool ConditionLogic::Decode(std::string_view tg, std::string_view data) {
    // The base keeps its address (it writes one) and takes every other entry without using it.
    if (tg == "ind") decodeAddress(*this, data);
    return true;
}

bool ConditionLogic::TryForceConditionValue(Values&, bool) { return false; }
bool ConditionLogic::TestFor(Values&) { return false; }
int ConditionLogic::IsItClaimable(int, Values&) { return -2; }

// --- ConditionLogicBool ---

CfgEncoder ConditionLogicBool::Encode() const {
    CfgEncoder e;
    e.Add_IfTrue("b", compareValue).Add("ind", EncodeIndex());
    return e;
}

bool ConditionLogicBool::Decode(std::string_view tg, std::string_view data) {
    if (tg == "b") compareValue = DecodeExtensions::ToBool(data);
    else if (tg == "ind") decodeAddress(*this, data);
    else return false;
    return true;
}

bool ConditionLogicBool::TryForceConditionValue(Values& values, bool toTrue) {
    SetBool(values, toTrue ? compareValue : !compareValue);
    LogicMGMT::AddLogicVersion();
    return true;
}

bool ConditionLogicBool::TestFor(Values& values) { return GetBool(values) == compareValue; }

int ConditionLogicBool::IsItClaimable(int dir, Values&) { return compareValue == (dir > 0) ? 1 : -2; }

bool TestOnceCondition::TestFor(Values& values) {
    if (!ConditionLogicBool::TestFor(values)) return false;
    ResultExtensionFunctions::Apply(ResultType::SetBool, compareValue ? 0 : 1, *this, values);
    return true;
}

// --- ConditionLogicInt ---

CfgEncoder ConditionLogicInt::Encode() const {
    CfgEncoder e;
    e.Add_IfNotZero("v", compareValue).Add_IfNotZero("ty", static_cast<int32_t>(type)).Add("ind", EncodeIndex());
    return e;
}

bool ConditionLogicInt::Decode(std::string_view tg, std::string_view data) {
    if (tg == "v") compareValue = DecodeExtensions::ToInt(data);
    else if (tg == "ty") type = static_cast<ConditionType>(DecodeExtensions::ToInt(data));
    else if (tg == "ind") decodeAddress(*this, data);
    else return false;
    return true;
}

namespace {
// The clock a time type reads (0 for the others, which read none).
int32_t clockFor(ConditionType type) {
    switch (type) {
        case ConditionType::RealTimePassedAbove:
        case ConditionType::RealTimePassedBelow: return LogicMGMT::RealTimeNow();
        case ConditionType::VirtualTimePassedAbove:
        case ConditionType::VirtualTimePassedBelow: return LogicMGMT::GameTimeNow();
        default: return 0;
    }
}

// The answer for value v at clock reading `now`, without asking for a wake-up.
bool holds(ConditionType type, int32_t v, int32_t c, int32_t now) {
    switch (type) {
        case ConditionType::Above: return v > c;
        case ConditionType::Below: return v < c;
        case ConditionType::Equals: return v == c;
        case ConditionType::NotEquals: return v != c;
        case ConditionType::RealTimePassedAbove:
        case ConditionType::VirtualTimePassedAbove: return Sub(now, v) > c;
        case ConditionType::RealTimePassedBelow:
        case ConditionType::VirtualTimePassedBelow: return Sub(now, v) < c;
    }
    return false;
}
}  // namespace

bool ConditionLogicInt::TestFor(Values& values) {
    int32_t v = GetInt(values);
    int32_t c = compareValue;
    switch (type) {
        case ConditionType::RealTimePassedAbove:
        case ConditionType::VirtualTimePassedAbove: return passedAbove(Sub(clockFor(type), v), c);
        case ConditionType::RealTimePassedBelow:
        case ConditionType::VirtualTimePassedBelow: return passedBelow(Sub(clockFor(type), v), c);
        default: return holds(type, v, c, 0);
    }
}

bool ConditionLogicInt::TryForceConditionValue(Values& values, bool toTrue) {
    if (TestFor(values) == toTrue) return true;
    int32_t c = compareValue;
    int32_t now = clockFor(type);
    int32_t value = 0;
    switch (type) {
        case ConditionType::Above: value = toTrue ? Add(c, 1) : Sub(c, 1); break;
        case ConditionType::Below: value = toTrue ? Sub(c, 1) : Add(c, 1); break;
        case ConditionType::Equals: value = toTrue ? c : Add(c, 1); break;
        // Reached forced true only when the value equals c.
        case ConditionType::NotEquals: value = toTrue ? Add(GetInt(values), 1) : c; break;
        case ConditionType::RealTimePassedAbove:
        case ConditionType::VirtualTimePassedAbove: value = toTrue ? Sub(Sub(now, c), 1) : now; break;
        case ConditionType::RealTimePassedBelow:
        case ConditionType::VirtualTimePassedBelow: value = toTrue ? now : Sub(Sub(now, c), 1); break;
        default:
            // An unknown type has no value that would make it true: only the version moves, and nothing is forced.
            LogicMGMT::AddLogicVersion();
            return false;
    }
    // At the ends of the 32-bit range the value wraps past the target (Above INT_MAX has no true value): then
    // nothing is stored and the force fails rather than reporting a change that did not happen.
    if (holds(type, value, c, now) != toTrue) return false;
    SetInt(values, value);
    LogicMGMT::AddLogicVersion();
    return true;
}

int ConditionLogicInt::IsItClaimable(int dir, Values& values) {
    int32_t v = GetInt(values);
    int32_t c = compareValue;
    // Steps to c + 1 (Above) or c - 1 (Below), counted from c itself too: a value at c is one step away. No value
    // lies above INT_MAX or below INT_MIN.
    switch (type) {
        case ConditionType::Above:
            if (dir >= 1 && v <= c && c != INT32_MAX) return Add(Sub(c, v), 1);
            break;
        case ConditionType::Below:
            if (dir < 0 && v >= c && c != INT32_MIN) return Add(Sub(v, c), 1);
            break;
        case ConditionType::Equals:
            if ((c < v) == (dir < 0)) return Distance(v, c);
            break;
        default: break;
    }
    return -2;
}

// --- ConditionBranch ---

bool ConditionBranch::CheckConditions(Values& values) {
    switch (_type) {
        case ConditionBranchType::And:
            for (auto& c : _conditions)
                if (c && !c->TestFor(values)) return false;
            for (auto& b : _branches)
                if (b && !b->CheckConditions(values)) return false;
            return true;
        case ConditionBranchType::Or:
            for (auto& c : _conditions)
                if (c && c->TestFor(values)) return true;
            for (auto& b : _branches)
                if (b && b->CheckConditions(values)) return true;
            return _conditions.empty() && _branches.empty();
    }
    return true;
}

bool ConditionBranch::TryForceTo(Values& values, bool toTrue) {
    // And forced true and Or forced false need every part; the other two need one part.
    // The answer says whether the branch now has the target value: a part that cannot be forced makes an
    // every-part force fail, and a one-part force with no forceable part fails unless the branch is empty (an
    // empty branch checks true whatever its type, so it cannot be forced false).
    bool everyPart = (_type == ConditionBranchType::And) == toTrue;
    bool anyPart = false;
    if (everyPart) {
        bool all = true;
        for (auto& c : _conditions)
            if (c) {
                anyPart = true;
                all &= c->TryForceConditionValue(values, toTrue);
            }
        for (auto& b : _branches)
            if (b) {
                anyPart = true;
                all &= b->TryForceTo(values, toTrue);
            }
        return all && (anyPart || toTrue);
    }
    for (auto& c : _conditions)
        if (c) {
            anyPart = true;
            if (c->TryForceConditionValue(values, toTrue)) return true;
        }
    for (auto& b : _branches)
        if (b) {
            anyPart = true;
            if (b->TryForceTo(values, toTrue)) return true;
        }
    return toTrue && !anyPart;
}

int ConditionBranch::CountRecursive() const {
    int n = 0;
    for (const auto& c : _conditions)
        if (c) ++n;
    for (const auto& b : _branches)
        if (b) n += b->CountRecursive();
    return n;
}

ConditionBranch::~ConditionBranch() {
    std::vector<std::unique_ptr<ConditionBranch>> pending = std::move(_branches);
    while (!pending.empty()) {
        std::unique_ptr<ConditionBranch> b = std::move(pending.back());
        pending.pop_back();
        for (auto& child : b->_branches) pending.push_back(std::move(child));
        b->_branches.clear();
    }
}

ConditionBranch& ConditionBranch::AddBranch(ConditionBranchType type) {
    auto b = std::make_unique<ConditionBranch>();
    b->_type = type;
    _branches.push_back(std::move(b));
    return *_branches.back();
}

CfgEncoder ConditionBranch::Encode() const {
    CfgEncoder e = AbstractKeepUnrecognizedCfg::Encode();
    e.Add_IfNotEmpty("wb", _branches)
        .Add_IfNotEmpty("v", _conditions)
        .Add("t", static_cast<int32_t>(_type))
        .Add_IfNotNegative("insB", _browsedBranch);
    return e;
}

bool ConditionBranch::Decode(std::string_view tg, std::string_view data) {
    using namespace DecodeExtensions;
    if (tg == "wb") Decode_List(data, _branches);
    else if (tg == "v") Decode_List(data, _conditions);
    else if (tg == "t") _type = static_cast<ConditionBranchType>(ToInt(data));
    else if (tg == "insB") _browsedBranch = ToInt(data);
    else if (tg == "ic") _browsedCondition = ToInt(data);
    else return false;
    return true;
}

// --- ConditionExtensions ---

std::string_view ConditionExtensions::GetName(ConditionType type) {
    switch (type) {
        case ConditionType::Above: return "Above";
        case ConditionType::Below: return "Below";
        case ConditionType::Equals: return "Equals";
        case ConditionType::RealTimePassedAbove: return "RealTimePassedAbove";
        case ConditionType::RealTimePassedBelow: return "RealTimePassedBelow";
        case ConditionType::VirtualTimePassedAbove: return "VirtualTimePassedAbove";
        case ConditionType::VirtualTimePassedBelow: return "VirtualTimePassedBelow";
        case ConditionType::NotEquals: return "NotEquals";
    }
    return "!!!Unrecognized Condition Type";
}

}  // namespace util
