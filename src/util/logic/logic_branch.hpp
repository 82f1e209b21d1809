// LogicBranch<T>: a tree of content lists, each guarded by a condition tree.
//
// Text, after the kept entries: "name" and "cond" (always), "sub" = sub-branches and "el" = elements (when any),
// "ie", "is", "br" (inspector state, when >= 0). A new branch: "name|7|no name|cond|6|t|1|0||".
//
// A branch is always tested against the process-wide store (Values::global()), whatever store it is handed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/decode_extensions.hpp"
#include "util/cfg/unrecognized_tags.hpp"
#include "util/logic/conditions.hpp"
#include "util/logic/values.hpp"

namespace util {

template <class T>
class LogicBranch : public AbstractKeepUnrecognizedCfg, public IAmConditional {
public:
    std::string name = "no name";
    ConditionBranch conditions;
    std::vector<std::unique_ptr<LogicBranch>> subBranches;
    // Absent elements (read from "null", or from a class position this reader does not know) are kept as null.
    std::vector<std::unique_ptr<T>> elements;
    // Inspector state.
    int _inspectedElement = -1;
    int inspectedItems = -1;
    int _inspectedBranch = -1;

    LogicBranch() = default;
    explicit LogicBranch(std::string n) : name(std::move(n)) {}
    LogicBranch(LogicBranch&&) = default;
    LogicBranch& operator=(LogicBranch&&) = default;
    // Without recursion: a chain built in code may be deeper than the stack could take.
    ~LogicBranch() {
        std::vector<std::unique_ptr<LogicBranch>> pending = std::move(subBranches);
        while (!pending.empty()) {
            std::unique_ptr<LogicBranch> b = std::move(pending.back());
            pending.pop_back();
            for (auto& child : b->subBranches) pending.push_back(std::move(child));
            b->subBranches.clear();
        }
    }

    // The conditions on the process-wide store; `values` is not consulted.
    bool CheckConditions(Values& values) override {
        (void)values;
        return conditions.CheckConditions(Values::global());
    }
    // Appends this branch's elements, then those of each sub-branch, depth first in list order.
    void CollectAll(std::vector<T*>& lst) const {
        for (const auto& e : elements)
            if (e) lst.push_back(e.get());
        for (const auto& b : subBranches)
            if (b) b->CollectAll(lst);
    }
    LogicBranch& AddBranch(std::string n) {
        subBranches.push_back(std::make_unique<LogicBranch>(std::move(n)));
        return *subBranches.back();
    }

    bool IsDefault() const override { return subBranches.empty() && conditions.IsDefault() && elements.empty(); }

    CfgEncoder Encode() const override {
        CfgEncoder e = AbstractKeepUnrecognizedCfg::Encode();
        e.Add_String("name", name)
            .Add("cond", conditions)
            .Add_IfNotEmpty("sub", subBranches)
            .Add_IfNotEmpty("el", elements)
            .Add_IfNotNegative("ie", _inspectedElement)
            .Add_IfNotNegative("is", inspectedItems)
            .Add_IfNotNegative("br", _inspectedBranch);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        using namespace DecodeExtensions;
        if (tg == "name") name = std::string(data);
        else if (tg == "cond") {
            ConditionBranch read;  // the stored tree replaces the current one whole
            read.Decode(data);
            conditions = std::move(read);
        } else if (tg == "sub") Decode_List(data, subBranches);
        else if (tg == "el") Decode_List(data, elements);
        else if (tg == "ie") _inspectedElement = ToInt(data);
        else if (tg == "is") inspectedItems = ToInt(data);
        else if (tg == "br") _inspectedBranch = ToInt(data);
        else return false;
        return true;
    }
    using AbstractKeepUnrecognizedCfg::Decode;
};

}  // namespace util
