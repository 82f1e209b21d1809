// Results: the actions that change stored values (set, add, subtract, stamp the time).
//
// Text of a Result: "ty" = type when not 0, "val" = updateValue when not 0, "ind" = the address.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/cfg/cfg_encoder.hpp"
#include "util/logic/values.hpp"

namespace util {

// Stored as its integer; types outside 0..5 change nothing.
enum class ResultType : int {
    SetBool = 0,      // the flag becomes updateValue > 0
    Set = 1,          // the integer becomes updateValue
    Add = 2,          // updateValue is added (wrapping)
    Subtract = 3,     // updateValue is subtracted (wrapping)
    SetTimeReal = 4,  // the integer becomes the real-time clock (LogicMGMT::RealTimeNow)
    SetTimeGame = 5,  // the integer becomes the game time in whole seconds
};

class Result : public ValueIndex {
public:
    ResultType type = ResultType::SetBool;
    int updateValue = 0;

    Result() = default;
    Result(int group, int trigger, ResultType t, int value) : ValueIndex(group, trigger), type(t), updateValue(value) {}

    void Apply(Values& to) const;
    bool IsBoolean() const override { return type == ResultType::SetBool; }

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using ValueIndex::Decode;
};

namespace ResultExtensionFunctions {
void Apply(ResultType type, int updateValue, const ValueIndex& dest, Values& so);
// Every result in order (absent ones skipped); then the logic version rises by 1 when the list was not empty.
void Apply(const std::vector<std::unique_ptr<Result>>& results, Values& to);
void Apply(const std::vector<std::unique_ptr<Result>>& results);
void Apply(const std::vector<Result>& results, Values& to);
void Apply(const std::vector<Result>& results);
// "Set", "=", "+", "-", "Set To Real_Time_Now", "Set To Game_Now_Time" for 0..5; any other value as its number.
std::string GetText(ResultType type);
}  // namespace ResultExtensionFunctions

}  // namespace util
