/*
 * Decides which condition and result types a trigger offers, and keeps the groups of triggers that
 * name stored values. Each usage enters itself in a registry as it is constructed, and the lookups
 * build the five usages before they read it. Groups live in one process-wide table beside one
 * browsed-group index. A trigger's address is derived from its place: it is written when a trigger
 * is added, fetched by index or read from text, so values, conditions and results can copy it.
 */
#include "util/logic/triggers.hpp"

#include <algorithm>

#include "util/cfg/decode_extensions.hpp"

namespace util {

// --- usages ---

namespace {
// Parallel lists indexed by usage position; the TriggerUsage constructor grows both together, so
// they stay the same length.
struct Registry {
    std::vector<TriggerUsage*> usages;
    std::vector<std::string> names;
};

// Kept apart from allUsages() because the usage constructors write here while allUsages() is still
// initializing its own static; going through that function again would re-enter the
// initialization.
Registry& registry() {
    static auto* r = new Registry();
    return *r;
}

// Inherits both Select defaults, so it clears the offer and leaves the type alone.
class UsageBoolean final : public TriggerUsage {
public:
    UsageBoolean() : TriggerUsage(0) {}
    bool IsBoolean() const override { return true; }
};

// The first entry of each table is also the fallback. A SetBool result shown under this usage
// becomes Set, while Add stays Add.
class UsageNumber final : public TriggerUsage {
public:
    UsageNumber() : TriggerUsage(1) {}
    static const ConditionTypes& conditionTypes() {
        static const auto* t = new ConditionTypes{{ConditionType::Equals, "=="},
                                                  {ConditionType::Above, ">"},
                                                  {ConditionType::Below, "<"},
                                                  {ConditionType::NotEquals, "!="}};
        return *t;
    }
    static const ResultTypes& resultTypes() {
        static const auto* t =
            new ResultTypes{{ResultType::Set, "="}, {ResultType::Add, "+"}, {ResultType::Subtract, "-"}};
        return *t;
    }
    bool Select(ResultType& type, ResultTypes& offered) const override {
        return SelectFrom(type, resultTypes(), offered);
    }
    bool Select(ConditionType& type, ConditionTypes& offered) const override {
        return SelectFrom(type, conditionTypes(), offered);
    }
};

// IsBoolean stays false, so such a trigger counts as an integer one. With no tables of its own,
// Select never changes a type here.
class UsageStringEnum final : public TriggerUsage {
public:
    UsageStringEnum() : TriggerUsage(2) {}
    bool HasMoreTriggerOptions() const override { return true; }
    bool UsingEnum() const override { return true; }
};

// Set is in the result table, so a plain Set survives a switch to this usage; SetBool or
// SetTimeReal turns into SetTimeGame, the first entry.
class UsageGameTimeStamp final : public TriggerUsage {
public:
    UsageGameTimeStamp() : TriggerUsage(3) {}
    static const ConditionTypes& conditionTypes() {
        static const auto* t = new ConditionTypes{{ConditionType::VirtualTimePassedAbove, "Game_Time passed > "},
                                                  {ConditionType::VirtualTimePassedBelow, "Game_Time passed < "}};
        return *t;
    }
    static const ResultTypes& resultTypes() {
        static const auto* t = new ResultTypes{{ResultType::SetTimeGame, "Set To Game_Now_Time"},
                                               {ResultType::Add, "+"},
                                               {ResultType::Subtract, "-"},
                                               {ResultType::Set, "="}};
        return *t;
    }
    bool Select(ResultType& type, ResultTypes& offered) const override {
        return SelectFrom(type, resultTypes(), offered);
    }
    bool Select(ConditionType& type, ConditionTypes& offered) const override {
        return SelectFrom(type, conditionTypes(), offered);
    }
};

// Unlike the game-time table this one does not list Set, so a Set result becomes SetTimeReal when
// this usage is selected.
class UsageRealTimeStamp final : public TriggerUsage {
public:
    UsageRealTimeStamp() : TriggerUsage(4) {}
    static const ConditionTypes& conditionTypes() {
        static const auto* t = new ConditionTypes{{ConditionType::RealTimePassedAbove, "Real_Time passed > "},
                                                  {ConditionType::RealTimePassedBelow, "Real_Time passed < "}};
        return *t;
    }
    static const ResultTypes& resultTypes() {
        static const auto* t = new ResultTypes{
            {ResultType::SetTimeReal, "Set To Real_Time_Now"}, {ResultType::Add, "+"}, {ResultType::Subtract, "-"}};
        return *t;
    }
    bool Select(ResultType& type, ResultTypes& offered) const override {
        return SelectFrom(type, resultTypes(), offered);
    }
    bool Select(ConditionType& type, ConditionTypes& offered) const override {
        return SelectFrom(type, conditionTypes(), offered);
    }
};

// The five usages, made together on first use and never destroyed.
struct AllUsages {
    UsageBoolean boolean;
    UsageNumber number;
    UsageStringEnum enumeration;
    UsageGameTimeStamp timestamp;
    UsageRealTimeStamp realTime;
};

// Constructing the struct runs the five usage constructors, which is what fills the registry.
AllUsages& allUsages() {
    static auto* u = new AllUsages();
    return *u;
}

// Shared body of both SelectFrom overloads. The offer is filled even when the type is kept, so the
// return value tells about the type alone: with the number table, Subtract gives false and
// SetTimeGame becomes Set and gives true.
template <class Type>
bool selectFrom(Type& type, const std::vector<std::pair<Type, std::string>>& table,
                std::vector<std::pair<Type, std::string>>& offered) {
    offered = table;
    // Guards front() below, which is undefined on an empty vector.
    if (table.empty()) return false;
    bool listed = std::any_of(table.begin(), table.end(), [&](const auto& e) { return e.first == type; });
    if (listed) return false;
    type = table.front().first;
    return true;
}
}  // namespace

// The position must not be negative, as it becomes an unsigned index. Slots skipped by the resize
// hold null until their usage registers. The registry keeps the bare pointer, so a usage has to
// live as long as the lookups are used.
TriggerUsage::TriggerUsage(int position) : index(position) {
    Registry& r = registry();
    size_t at = static_cast<size_t>(position);
    if (r.usages.size() <= at) {
        r.usages.resize(at + 1, nullptr);
        r.names.resize(at + 1);
    }
    r.usages[at] = this;
    r.names[at] = std::to_string(position);
}

bool TriggerUsage::Select(ResultType&, ResultTypes& offered) const {
    offered.clear();
    return false;
}

bool TriggerUsage::Select(ConditionType&, ConditionTypes& offered) const {
    offered.clear();
    return false;
}

bool TriggerUsage::SelectFrom(ResultType& type, const ResultTypes& table, ResultTypes& offered) {
    return selectFrom(type, table, offered);
}

bool TriggerUsage::SelectFrom(ConditionType& type, const ConditionTypes& table, ConditionTypes& offered) {
    return selectFrom(type, table, offered);
}

const std::vector<TriggerUsage*>& TriggerUsage::Usages() {
    // Called for its side effect: before the usages are built the registry is empty.
    allUsages();
    return registry().usages;
}

const std::vector<std::string>& TriggerUsage::Names() {
    allUsages();
    return registry().names;
}

TriggerUsage* TriggerUsage::Get(int ind) {
    const std::vector<TriggerUsage*>& u = Usages();
    // The sign is tested before the cast, since -1 as size_t would be a huge number. Positions
    // come from stored text and may be anything.
    return ind >= 0 && static_cast<size_t>(ind) < u.size() ? u[static_cast<size_t>(ind)] : nullptr;
}

TriggerUsage& TriggerUsage::Boolean() { return allUsages().boolean; }
TriggerUsage& TriggerUsage::Number() { return allUsages().number; }
TriggerUsage& TriggerUsage::Enumeration() { return allUsages().enumeration; }
TriggerUsage& TriggerUsage::Timestamp() { return allUsages().timestamp; }
TriggerUsage& TriggerUsage::RealTime() { return allUsages().realTime; }

// --- Trigger ---

Trigger& Trigger::Using() {
    // Group() is null for a negative group index, and then nothing is recorded.
    if (TriggerGroup* g = Group()) g->LastUsedTrigger(this);
    return *this;
}

CfgEncoder Trigger::Encode() const {
    CfgEncoder e;
    e.Add_String("n", name).Add_IfNotZero("u", _usage).Add_IfNotEmpty("e", enm).Add("c", _myCategories);
    return e;
}

// Fields whose tag is absent keep their value. Encode leaves out a usage of 0, so such a text
// reads back as Boolean only into a trigger whose usage is still 0.
bool Trigger::Decode(std::string_view tg, std::string_view data) {
    using namespace DecodeExtensions;
    if (tg == "n") name = std::string(data);
    else if (tg == "u") _usage = ToInt(data);
    else if (tg == "e") Decode_Dictionary(data, enm);
    else if (tg == "c") Decode_List(data, _myCategories);
    else return false;
    return true;
}

// --- TriggerGroup ---

TriggerGroups& TriggerGroup::all() {
    static auto* groups = new TriggerGroups();
    return *groups;
}

int& TriggerGroup::_browsedGroup() {
    static auto* browsed = new int(-1);
    return *browsed;
}

void TriggerGroup::ResetAll() {
    all() = TriggerGroups();
    // Left at the old index, the next Browsed() call would make that group again in the emptied
    // table.
    _browsedGroup() = -1;
}

Trigger& TriggerGroup::Add(std::string name, ValueIndex& arg) {
    int index = _triggers.AddNew();
    Trigger& t = *_triggers.Get(index);
    t.name = std::move(name);
    t.groupIndex = _index;
    t.triggerIndex = index;
    t.Usage(arg.IsBoolean() ? TriggerUsage::Boolean() : TriggerUsage::Number());
    // Comes after the new trigger has its address, because it copies that address into the
    // argument. For a trigger made at index 2 of group 3, the argument then points at (3, 2).
    arg.TriggerIndexes(t);
    return t;
}

// The address is set on each access, as Get may have just made the trigger with the default
// address (0, 0).
Trigger* TriggerGroup::operator[](int index) {
    if (index < 0) return nullptr;
    Trigger* t = _triggers.Get(index);
    t->groupIndex = _index;
    t->triggerIndex = index;
    return t;
}

// The remembered index starts at 0, so asking a group without triggers makes trigger 0.
Trigger* TriggerGroup::LastUsedTrigger() { return (*this)[_lastUsedTrigger]; }

void TriggerGroup::LastUsedTrigger(const Trigger* trigger) {
    // Only the index is kept; the trigger's group is not compared with this one.
    if (trigger) _lastUsedTrigger = trigger->triggerIndex;
}

std::vector<Trigger*> TriggerGroup::GetFilteredList(int showMax, bool showBooleans, bool showInts) {
    std::vector<Trigger*> out;
    std::vector<int> inds;
    for (Trigger* t : _triggers.GetAllObjs(inds)) {
        // The size is cast to int so that a negative limit compares as negative and gives an empty
        // list, as 0 does.
        if (static_cast<int>(out.size()) >= showMax) break;
        // A trigger whose usage position names no usage is not a flag, so it is listed with the
        // integers.
        if (t->IsBoolean() ? showBooleans : showInts) out.push_back(t);
    }
    return out;
}

// Goes through the table's Get, so a browsed index with no group behind it creates one.
TriggerGroup* TriggerGroup::Browsed() {
    int browsed = _browsedGroup();
    return browsed < 0 ? nullptr : all().Get(browsed);
}

Trigger* TriggerGroup::TryGetLastUsedTrigger() {
    TriggerGroup* g = Browsed();
    return g ? g->LastUsedTrigger() : nullptr;
}

CfgEncoder TriggerGroup::Encode() const {
    CfgEncoder e = AbstractKeepUnrecognizedCfg::Encode();
    e.Add_String("n", _name)
        .Add("ind", _index)
        .Add_IfNotDefault("t", _triggers)
        .Add("br", _browsedGroup())
        .Add_IfTrue("show", _showInInspectorBrowser)
        .Add("last", _lastUsedTrigger);
    return e;
}

bool TriggerGroup::Decode(std::string_view tg, std::string_view data) {
    using namespace DecodeExtensions;
    if (tg == "n") {
        _name = std::string(data);
    } else if (tg == "ind") {
        _index = ToInt(data);
        Readdress();  // triggers read before the index follow it
    } else if (tg == "t") {
        _triggers.Decode(data);
        // Together with the call under "ind" this makes the tag order irrelevant: whichever of the
        // two comes last stamps the triggers with the final index.
        Readdress();
    } else if (tg == "br") {
        // Changes the process-wide index, so when several groups are read the last "br" wins.
        _browsedGroup() = ToInt(data);
    } else if (tg == "show") {
        _showInInspectorBrowser = ToBool(data);
    } else if (tg == "last") {
        _lastUsedTrigger = ToInt(data);
    } else {
        return false;
    }
    return true;
}

// The two lists run in parallel: inds[i] is the slot of triggers[i], which may differ from i when
// slots are empty. Triggers at slots 1 and 4 of group 2 become (2, 1) and (2, 4).
void TriggerGroup::Readdress() {
    std::vector<int> inds;
    std::vector<Trigger*> triggers = _triggers.GetAllObjs(inds);
    for (size_t i = 0; i < triggers.size(); ++i) {
        triggers[i]->groupIndex = _index;
        triggers[i]->triggerIndex = inds[i];
    }
}

}  // namespace util
