// Triggers name value slots and say what they hold; trigger groups number and own them.
//
// Texts:
//   Trigger       "n" = name, "u" = usage position when not 0, "e" = value names when any, "c" = categories
//   TriggerGroup  kept entries, "n" = name, "ind" = own index, "t" = the triggers when any, "br" = the browsed
//                 group, "show" = "y" when shown in the inspector's browser, "last" = the last used trigger
// A trigger's address is not stored: reading a group gives every trigger the group's index and the index it was
// found under, so stored triggers always name their own slot.
//
// Usages (TriggerUsage): 0 Boolean, 1 Number, 2 Enumeration, 3 Timestamp, 4 RealTime. They are made once, on
// first use, and never destroyed. A usage position read from text outside 0..4 means no usage.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/unrecognized_tags.hpp"
#include "util/countless/cfg_countless.hpp"
#include "util/countless/countless_cfg.hpp"
#include "util/logic/categories.hpp"
#include "util/logic/conditions.hpp"
#include "util/logic/results.hpp"
#include "util/logic/values.hpp"

namespace util {

class TriggerUsage {
public:
    // A usage's offer of condition or result types: (type, display text) in display order.
    using ConditionTypes = std::vector<std::pair<ConditionType, std::string>>;
    using ResultTypes = std::vector<std::pair<ResultType, std::string>>;

    virtual ~TriggerUsage() = default;
    TriggerUsage(const TriggerUsage&) = delete;
    TriggerUsage& operator=(const TriggerUsage&) = delete;

    // Position in the usage list (stored in triggers' texts).
    int index = 0;

    // The result / condition types this usage offers go to `offered` (empty: the usage keeps no table); a `type`
    // that is not among them becomes the first offered one. True when `type` changed.
    virtual bool Select(ResultType& type, ResultTypes& offered) const;
    virtual bool Select(ConditionType& type, ConditionTypes& offered) const;
    virtual bool HasMoreTriggerOptions() const { return false; }
    virtual bool IsBoolean() const { return false; }
    virtual bool UsingEnum() const { return false; }

    // Every usage by position, and the name entries by position (each usage's position in decimal).
    static const std::vector<TriggerUsage*>& Usages();
    static const std::vector<std::string>& Names();
    // The usage at `ind`, or null outside 0..4.
    static TriggerUsage* Get(int ind);

    static TriggerUsage& Boolean();
    static TriggerUsage& Number();
    static TriggerUsage& Enumeration();
    static TriggerUsage& Timestamp();
    static TriggerUsage& RealTime();

protected:
    explicit TriggerUsage(int position);
    static bool SelectFrom(ResultType& type, const ResultTypes& table, ResultTypes& offered);
    static bool SelectFrom(ConditionType& type, const ConditionTypes& table, ConditionTypes& offered);
};

class Trigger : public ValueIndex, public ICategorized {
public:
    std::string name;
    int _usage = 0;
    // Names of the integer values (enumeration usage).
    std::map<int, std::string> enm;
    std::vector<PickedCategory> _myCategories;

    // The usage at `_usage`; null when the stored position names none.
    TriggerUsage* Usage() const { return TriggerUsage::Get(_usage); }
    void Usage(const TriggerUsage& usage) { _usage = usage.index; }
    bool IsBoolean() const override {
        TriggerUsage* u = Usage();
        return u && u->IsBoolean();
    }
    // Records this trigger as its group's last used one; returns it.
    Trigger& Using();

    std::vector<PickedCategory>& MyCategories() override { return _myCategories; }
    void MyCategories(std::vector<PickedCategory> value) override { _myCategories = std::move(value); }

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using ValueIndex::Decode;
};

class TriggerGroups;

class TriggerGroup : public AbstractKeepUnrecognizedCfg {
public:
    // Every group by group index: made on first use, never destroyed. A group made there takes its index.
    static TriggerGroups& all();
    // The index of the group being browsed; none when negative (-1 at first).
    static int& _browsedGroup();
    // Empties `all` and stops browsing (tests).
    static void ResetAll();

    std::string _name = "Unnamed_Triggers";
    int _index = 0;
    UnNullableCfg<Trigger> _triggers;
    bool _showInInspectorBrowser = false;
    int _lastUsedTrigger = 0;
    // Value lists by integer, kept in memory only.
    UnNullableCfg<UnNullableCfgLists<Values>> taggedInts;

    // A new trigger at the first free index, named `name`, addressed in this group, a flag when `arg` is one and a
    // number otherwise; `arg` is pointed at it.
    Trigger& Add(std::string name, ValueIndex& arg);
    // The trigger at `index`, made when missing (addressed in this group); null for a negative index.
    Trigger* operator[](int index);
    int Count() const { return _triggers.Count(); }
    // The trigger at `_lastUsedTrigger` (made when missing; null when the index is negative).
    Trigger* LastUsedTrigger();
    // Remembers `trigger` as used last; null is ignored.
    void LastUsedTrigger(const Trigger* trigger);
    // Up to `showMax` triggers, ascending by index, that are flags (when `showBooleans`) or not (when `showInts`).
    std::vector<Trigger*> GetFilteredList(int showMax, bool showBooleans, bool showInts);

    // The browsed group (made when missing), or null when none is browsed.
    static TriggerGroup* Browsed();
    // The last used trigger of the browsed group, or null.
    static Trigger* TryGetLastUsedTrigger();

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractKeepUnrecognizedCfg::Decode;

private:
    // Gives every trigger this group's index and the index it is stored under.
    void Readdress();
};

// The table of every group: a group it makes takes the index it is made at (a group made anywhere else keeps 0
// until it reads its "ind").
class TriggerGroups : public UnNullableCfg<TriggerGroup> {
    using Base = UnNullableCfg<TriggerGroup>;

public:
    using Base::Get;
    TriggerGroup* Get(int ind) override {
        if (TriggerGroup* g = GetStored(ind)) return g;
        return Create(ind);
    }
    TriggerGroup* operator[](int ind) { return Get(ind); }
    TriggerGroup* Create(int ind) {
        TriggerGroup* g = Base::Create(ind);
        g->_index = ind;
        return g;
    }
    int AddNew() {
        int index = Base::AddNew();
        GetStored(index)->_index = index;
        return index;
    }
};

}  // namespace util
