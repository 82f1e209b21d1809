/*
 * Applies stored effects to a set of values: a result's type picks the write, its operand feeds
 * it, and its inherited index says where it lands. Lists run in order on one store, so a later
 * result builds on what earlier ones wrote. Only the list forms raise the logic version; a caller
 * applying a single result must do so itself if conditions are to be re-evaluated.
 */
#include "util/logic/results.hpp"

#include "util/cfg/cfg_decoder.hpp"
#include "util/cfg/decode_extensions.hpp"
#include "util/logic/logic_mgmt.hpp"

namespace util {

void Result::Apply(Values& to) const { ResultExtensionFunctions::Apply(type, updateValue, *this, to); }

CfgEncoder Result::Encode() const {
    CfgEncoder e;
    // Zero fields are left out, and Decode resets nothing, so text read into a used object leaves
    // its old type or operand where the entry is absent.
    e.Add_IfNotZero("ty", static_cast<int32_t>(type)).Add_IfNotZero("val", updateValue).Add("ind", EncodeIndex());
    return e;
}

bool Result::Decode(std::string_view tg, std::string_view data) {
    using namespace DecodeExtensions;
    if (tg == "ty") type = static_cast<ResultType>(ToInt(data));
    else if (tg == "val") updateValue = ToInt(data);
    else if (tg == "ind")
        CfgDecoder(data).DecodeTagsFor([this](std::string_view t, std::string_view d) { return DecodeIndex(t, d); });
    else return false;
    return true;
}

// A type outside the listed cases writes nothing.
void ResultExtensionFunctions::Apply(ResultType type, int updateValue, const ValueIndex& dest, Values& so) {
    switch (type) {
        case ResultType::SetBool: dest.SetBool(so, updateValue > 0); break;
        case ResultType::Set: dest.SetInt(so, updateValue); break;
        case ResultType::Add: ValueSettersExtensions::Add(so.ints, dest, updateValue); break;
        case ResultType::Subtract: ValueSettersExtensions::Add(so.ints, dest, logic_math::Neg(updateValue)); break;
        // The operand is ignored. Time conditions subtract this stored reading from the clock:
        // stored at 1000, "passed above 60" turns true at 1061.
        case ResultType::SetTimeReal: dest.SetInt(so, LogicMGMT::RealTimeNow()); break;
        case ResultType::SetTimeGame: dest.SetInt(so, LogicMGMT::GameTimeNow()); break;
    }
}

namespace {
template <class List, class Get>
void applyAll(const List& results, Values& to, Get get) {
    for (const auto& r : results)
        if (const Result* p = get(r)) p->Apply(to);
    // One raise covers the whole list, even if every element was null.
    if (!results.empty()) LogicMGMT::AddLogicVersion();
}
}  // namespace

void ResultExtensionFunctions::Apply(const std::vector<std::unique_ptr<Result>>& results, Values& to) {
    applyAll(results, to, [](const std::unique_ptr<Result>& r) { return r.get(); });
}

void ResultExtensionFunctions::Apply(const std::vector<std::unique_ptr<Result>>& results) {
    Apply(results, Values::global());
}

void ResultExtensionFunctions::Apply(const std::vector<Result>& results, Values& to) {
    applyAll(results, to, [](const Result& r) { return &r; });
}

void ResultExtensionFunctions::Apply(const std::vector<Result>& results) { Apply(results, Values::global()); }

std::string ResultExtensionFunctions::GetText(ResultType type) {
    switch (type) {
        case ResultType::SetBool: return "Set";
        case ResultType::Set: return "=";
        case ResultType::Add: return "+";
        case ResultType::Subtract: return "-";
        case ResultType::SetTimeReal: return "Set To Real_Time_Now";
        case ResultType::SetTimeGame: return "Set To Game_Now_Time";
    }
    return std::to_string(static_cast<int>(type));
}

}  // namespace util
