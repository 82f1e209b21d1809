// Results, triggers and their groups and usages, logic branches and category trees.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "util/cfg/cfg.hpp"
#include "util/logic/categories.hpp"
#include "util/logic/logic_branch.hpp"
#include "util/logic/results.hpp"
#include "util/logic/triggers.hpp"
#include "util/logic_fixture.hpp"

using namespace util;
using logic_fixture::LogicTest;

namespace {

// Builds one stored field as tag, length, data, each closed by a bar. The length counts the
// characters of the data, so a nested field includes its own tags and bars: entry("gi", "12")
// gives "gi|2|12|", which is 8 characters inside an outer field.
std::string entry(const std::string& tag, const std::string& data) {
    return tag + "|" + std::to_string(data.size()) + "|" + data + "|";
}
// For group 1 and trigger 12 this gives "gi|1|1|ti|2|12|", 15 characters, the form in which
// results store their address under "ind".
std::string address(int g, int t) { return entry("gi", std::to_string(g)) + entry("ti", std::to_string(t)); }

// Comparing two texts checks everything an object writes in one go, so the round-trip tests below
// need no equality operator on the types.
template <class T>
std::string text(const T& obj) {
    return obj.Encode().ToString();
}

}  // namespace

// --- results ---

TEST_F(LogicTest, ApplyingResults) {
    // The fixture's clock stands at 1000 s, so 3.5 real seconds make 1003.5. Both times carry a
    // fraction to show that the stored integers are cut off, not rounded: 12.9 must give 12.
    time.realTime = 3.5;    // real-time now: 1003
    time.gameTime = 12.9;   // game time: 12
    // No row computes 4242, so finding it afterwards proves that the integer was left alone.
    const int none = 4242;  // the integer before (and the flag set when marked)
    // The type is a plain int so that rows can also hold numbers outside the enum, such as 6 and
    // -1.
    struct Case {
        int type, update, before;
        bool flagBefore;
        int after;
        bool flagAfter;
    } cases[] = {
        {0, 0, none, true, none, false},  // SetBool 0 clears
        {0, 2, none, false, none, true},  // SetBool 2 sets
        {0, -1, none, true, none, false},
        {1, 7, none, false, 7, false},
        {2, 5, 3, false, 8, false},
        {3, 5, 3, false, -2, false},
        {2, 1, INT_MAX, false, INT_MIN, false},  // sums wrap like 32-bit arithmetic
        {3, 1, INT_MIN, false, INT_MAX, false},
        {3, INT_MIN, 0, false, INT_MIN, false},  // -INT_MIN wraps to itself
        {3, INT_MIN, 1, false, INT_MIN + 1, false},
        {4, 99, none, false, 1003, false},
        {5, 99, none, true, 12, true},
        {6, 1, none, true, none, true},  // unknown types change nothing
        {-1, 1, none, false, none, false},
    };
    for (const Case& k : cases) {
        // A new store for each row keeps one row's values out of the next.
        Values v;
        // The same object serves as the operation and as the accessor of its slot. Group 2,
        // trigger 3 has an integer and a flag side by side, and the rows show that a result
        // changes one and leaves the other.
        Result r(2, 3, static_cast<ResultType>(k.type), k.update);
        r.SetInt(v, k.before);
        r.SetBool(v, k.flagBefore);
        r.Apply(v);
        EXPECT_EQ(r.GetInt(v), k.after) << "type " << k.type << " update " << k.update;
        EXPECT_EQ(r.GetBool(v), k.flagAfter) << "type " << k.type << " update " << k.update;
    }
    EXPECT_EQ(version(), 0) << "single results leave the version";

    // Casting infinity to int is undefined in C++, so this case pins a definite result, INT_MIN,
    // for a time that does not fit.
    time.gameTime = std::numeric_limits<double>::infinity();
    Result stamp(0, 0, ResultType::SetTimeGame, 0);
    stamp.Apply(values);
    EXPECT_EQ(stamp.GetInt(values), INT_MIN);
}

TEST_F(LogicTest, ApplyingAListRaisesTheVersionOnceWhenItIsNotEmpty) {
    std::vector<Result> empty;
    ResultExtensionFunctions::Apply(empty, values);
    EXPECT_EQ(version(), 0);

    std::vector<Result> one{Result(0, 1, ResultType::Add, 4)};
    ResultExtensionFunctions::Apply(one, values);
    EXPECT_EQ(version(), 1);

    std::vector<std::unique_ptr<Result>> owned;
    // Three slots, one of them null, still raise the version by one, from 1 to 2. The null is
    // skipped without ending the pass, as the flag set by the last entry shows.
    owned.push_back(std::make_unique<Result>(0, 1, ResultType::Add, 4));
    owned.push_back(nullptr);
    owned.push_back(std::make_unique<Result>(0, 2, ResultType::SetBool, 1));
    ResultExtensionFunctions::Apply(owned, values);
    EXPECT_EQ(version(), 2);
    // Reading uses only the address, so the type and value given here have no effect. The sum is 4
    // from the first list plus 4 from the second.
    EXPECT_EQ(Result(0, 1, ResultType::Set, 0).GetInt(values), 8);
    EXPECT_TRUE(Result(0, 2, ResultType::Set, 0).GetBool(values));

    // Without a store argument the list goes to Values::global(), which the fixture emptied. That
    // is why Add 4 gives 4 there and not 12.
    ResultExtensionFunctions::Apply(owned);  // the process-wide store
    EXPECT_EQ(Result(0, 1, ResultType::Set, 0).GetInt(Values::global()), 4);
    EXPECT_EQ(version(), 3);
}

TEST(ResultTexts, NamesAndEncodings) {
    const char* names[] = {"Set", "=", "+", "-", "Set To Real_Time_Now", "Set To Game_Now_Time"};
    for (int t = 0; t < 6; ++t) EXPECT_EQ(ResultExtensionFunctions::GetText(static_cast<ResultType>(t)), names[t]);
    // Numbers without a name come out as plain decimals.
    EXPECT_EQ(ResultExtensionFunctions::GetText(static_cast<ResultType>(7)), "7");
    EXPECT_EQ(ResultExtensionFunctions::GetText(static_cast<ResultType>(-3)), "-3");

    // A default result leaves out its type and value but writes its address even when both indexes
    // are 0.
    EXPECT_EQ(text(Result()), "ind|14|gi|1|0|ti|1|0||");
    std::string written = text(Result(1, 12, ResultType::Subtract, -5));
    // The length of the value is 2 because the minus sign counts as a character.
    EXPECT_EQ(written, "ty|1|3|val|2|-5|" + entry("ind", address(1, 12)));
    Result back;
    back.Decode(written);
    EXPECT_EQ(back.type, ResultType::Subtract);
    EXPECT_EQ(back.updateValue, -5);
    EXPECT_EQ(back.groupIndex, 1);
    EXPECT_EQ(back.triggerIndex, 12);
}

// --- triggers and groups ---

TEST_F(LogicTest, AddingTriggersToAGroup) {
    TriggerGroup& g = *TriggerGroup::all().Get(3);
    EXPECT_EQ(g._index, 3);
    EXPECT_EQ(g._name, "Unnamed_Triggers");

    // The address 0, 0 is only a starting value. Add picks a slot, takes the usage from the kind
    // of condition (boolean or integer) and writes the slot's address back into the condition, as
    // the checks below show.
    ConditionLogicBool flag(0, 0, true);
    Trigger& door = g.Add("door", flag);
    ConditionLogicInt count;
    Trigger& coins = g.Add("coins", count);
    EXPECT_EQ(door.name, "door");
    EXPECT_EQ(door.Usage(), &TriggerUsage::Boolean());
    EXPECT_TRUE(door.IsBoolean());
    EXPECT_EQ(coins.Usage(), &TriggerUsage::Number());
    EXPECT_FALSE(coins.IsBoolean());
    EXPECT_EQ(flag.groupIndex, 3);
    EXPECT_EQ(flag.triggerIndex, door.triggerIndex);
    EXPECT_EQ(count.triggerIndex, coins.triggerIndex);
    EXPECT_NE(door.triggerIndex, coins.triggerIndex);
    EXPECT_EQ(g.Count(), 2);
    // The condition finds its trigger by address through the table of groups, so this works only
    // because Add has updated the address.
    EXPECT_EQ(flag.Trigger(), &door);
    EXPECT_EQ(count.Group(), &g);

    // Lookups create what is missing, addressed in the group.
    Trigger* made = g[40];
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->groupIndex, 3);
    EXPECT_EQ(made->triggerIndex, 40);
    EXPECT_EQ(made->Usage(), &TriggerUsage::Boolean()) << "usage 0";
    // Turns the created trigger into a number trigger. The filter and search checks further down
    // rely on slot 40 no longer being boolean.
    made->Usage(TriggerUsage::Number());
    // A negative index gives null and creates nothing, so the count stays at 3: door, coins and
    // the trigger made at 40.
    EXPECT_EQ(g[-1], nullptr);
    EXPECT_EQ(g.Count(), 3);

    // The last used trigger and the browsed group.
    EXPECT_EQ(TriggerGroup::Browsed(), nullptr);
    EXPECT_EQ(TriggerGroup::TryGetLastUsedTrigger(), nullptr);
    // Using() notes the trigger in its own group. The static lookup goes through the browsed
    // group, so it finds coins only once the browsed index is 3 as well.
    coins.Using();
    TriggerGroup::_browsedGroup() = 3;
    EXPECT_EQ(TriggerGroup::Browsed(), &g);
    EXPECT_EQ(TriggerGroup::TryGetLastUsedTrigger(), &coins);
    // Passing null is ignored and the earlier trigger is kept.
    g.LastUsedTrigger(nullptr);
    EXPECT_EQ(g.LastUsedTrigger(), &coins);

    // Filtering for the browser; the same-kind search.
    EXPECT_EQ(g.GetFilteredList(10, true, false), std::vector<Trigger*>{&door});
    EXPECT_EQ(g.GetFilteredList(10, false, true), (std::vector<Trigger*>{&coins, made}));
    EXPECT_EQ(g.GetFilteredList(1, true, true), std::vector<Trigger*>{&door});
    EXPECT_TRUE(g.GetFilteredList(0, true, true).empty());
    ConditionLogicBool other(3, 40, true);  // its own slot holds a number trigger
    EXPECT_EQ(other.SearchTriggerSameType(), &door);
    // Here the condition's own slot already holds a trigger of the right kind.
    EXPECT_EQ(count.SearchTriggerSameType(), &coins);
    EXPECT_EQ(ConditionLogicBool(7, 0, true).SearchTriggerSameType(), nullptr) << "an empty group";
}

TEST_F(LogicTest, GroupsTakeTheIndexTheTableMakesThemAtOnly) {
    TriggerGroup* made = TriggerGroup::all().Get(8);
    EXPECT_EQ(made->_index, 8);
    EXPECT_EQ(TriggerGroup::all()[9]->_index, 9);
    int added = TriggerGroup::all().AddNew();
    EXPECT_EQ(TriggerGroup::all().Get(added)->_index, added);
    // A group made elsewhere afterwards does not take an index it was not made at.
    TriggerGroup loose;
    // The table has just made groups at other indexes. A group built directly must still start at
    // 0 and not pick up an index left over from the table, whether it lives on the stack or the
    // heap.
    EXPECT_EQ(loose._index, 0);
    auto owned = std::make_unique<TriggerGroup>();
    EXPECT_EQ(owned->_index, 0);
}

TEST_F(LogicTest, TriggerAndGroupTexts) {
    Trigger t;
    // Usage 0 and an empty enum are left out, while the name and the categories are written even
    // when empty.
    EXPECT_EQ(text(t), "n|0||c|0||");
    t.name = "state";
    t._usage = 2;
    // Each enum entry is stored with its number as the tag and its name as the data, so 1 and
    // "open" become "1|4|open|".
    t.enm = {{0, "closed"}, {1, "open"}};
    t._myCategories = {PickedCategory({1, 4})};
    std::string written = text(t);
    EXPECT_EQ(written, "n|5|state|u|1|2|" + entry("e", entry("0", "closed") + entry("1", "open")) +
                           entry("c", entry("e", entry("p", entry("e", "1") + entry("e", "4")))));
    Trigger back;
    back.Decode(written);
    EXPECT_EQ(text(back), written);
    EXPECT_EQ(back.enm.at(1), "open");
    ASSERT_EQ(back._myCategories.size(), 1u);
    EXPECT_EQ(back.MyCategories()[0].path, (std::vector<int>{1, 4}));

    TriggerGroup& g = *TriggerGroup::all().Get(2);
    g._name = "doors";
    g._showInInspectorBrowser = true;
    g._lastUsedTrigger = 4;
    (*g[4]).name = "a";
    // The browsed index is shared by all groups, not held by this one. Group 6 below therefore
    // writes "br|1|2|" too, although nobody set it there.
    TriggerGroup::_browsedGroup() = 2;
    std::string group = text(g);
    EXPECT_EQ(group, "n|5|doors|ind|1|2|" + entry("t", text(g._triggers)) + "br|1|2|show|1|y|last|1|4|");
    // An untouched group leaves out its empty trigger table and the show flag, but still writes a
    // last used index of 0.
    EXPECT_EQ(text(*TriggerGroup::all().Get(6)), "n|16|Unnamed_Triggers|ind|1|6|br|1|2|last|1|0|");
}

TEST_F(LogicTest, ReadingAGroupReaddressesItsTriggersToTheirSlots) {
    TriggerGroup source;
    source._index = 5;
    source[4]->name = "four";
    source[9]->name = "nine";
    std::string stored = text(source);

    // Into a group whose triggers held other addresses, and with the index read after the triggers.
    TriggerGroup& target = *TriggerGroup::all().Get(1);
    // Spoils the address on purpose. If decoding kept it, the trigger would claim to be slot 88 of
    // group 77 while sitting in slot 4.
    target[4]->groupIndex = 77;
    target[4]->triggerIndex = 88;
    target.Decode(stored);
    // The stored index replaces the group's own, so the group found at 1 in the table now calls
    // itself 5.
    EXPECT_EQ(target._index, 5);
    ASSERT_EQ(target.Count(), 2);
    for (int i : {4, 9}) {
        // GetIfExists is needed here, since indexing with [] would create a missing trigger and
        // hide the failure.
        Trigger* t = target._triggers.GetIfExists(i);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->groupIndex, 5);
        EXPECT_EQ(t->triggerIndex, i);
    }
    EXPECT_EQ(target._triggers.GetIfExists(4)->name, "four");

    TriggerGroup late;
    // The triggers come before the index in this text, so they can only get group 3 if they are
    // addressed again once the index is known. The tag "future" is unknown: it is kept and written
    // back in front of the known fields.
    late.Decode(entry("t", text(source._triggers)) + "ind|1|3|future|1|x|");
    EXPECT_EQ(late._triggers.GetIfExists(9)->groupIndex, 3);
    EXPECT_EQ(late._triggers.GetIfExists(9)->triggerIndex, 9);
    EXPECT_TRUE(text(late).starts_with("future|1|x|"));
}

TEST(TriggerUsages, RegistryAndOffers) {
    const auto& usages = TriggerUsage::Usages();
    ASSERT_EQ(usages.size(), 5u);
    EXPECT_EQ(TriggerUsage::Names(), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    // The order matters, because a trigger stores its usage as a position in this list.
    TriggerUsage* expected[] = {&TriggerUsage::Boolean(), &TriggerUsage::Number(), &TriggerUsage::Enumeration(),
                                &TriggerUsage::Timestamp(), &TriggerUsage::RealTime()};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(usages[static_cast<size_t>(i)], expected[i]);
        EXPECT_EQ(TriggerUsage::Get(i), expected[i]);
        EXPECT_EQ(expected[i]->index, i);
        EXPECT_EQ(expected[i]->IsBoolean(), i == 0);
        EXPECT_EQ(expected[i]->HasMoreTriggerOptions(), i == 2);
        EXPECT_EQ(expected[i]->UsingEnum(), i == 2);
    }
    EXPECT_EQ(TriggerUsage::Get(5), nullptr);
    EXPECT_EQ(TriggerUsage::Get(-1), nullptr);

    // A usage position out of range (from text) means no usage.
    Trigger t;
    // Position 99 is kept without a usage object behind it, so IsBoolean has to cope with a null
    // usage and answers false.
    t.Decode("u|2|99|");
    EXPECT_EQ(t.Usage(), nullptr);
    EXPECT_FALSE(t.IsBoolean());
    t.Usage(TriggerUsage::RealTime());
    EXPECT_EQ(t._usage, 4);

    using C = TriggerUsage::ConditionTypes;
    using R = TriggerUsage::ResultTypes;
    C conditions;
    R results;
    // Select fills the list of offers and reports whether it had to change the type. Numbers do
    // not offer this type, so it becomes the first offer, Equals, and the repeated call below
    // returns false.
    ConditionType ct = ConditionType::RealTimePassedAbove;
    EXPECT_TRUE(TriggerUsage::Number().Select(ct, conditions));
    EXPECT_EQ(ct, ConditionType::Equals);
    EXPECT_EQ(conditions, (C{{ConditionType::Equals, "=="},
                             {ConditionType::Above, ">"},
                             {ConditionType::Below, "<"},
                             {ConditionType::NotEquals, "!="}}));
    EXPECT_FALSE(TriggerUsage::Number().Select(ct, conditions));
    ResultType rt = ResultType::Add;
    // Add is among the offers of a timestamp, so it is kept and nothing is reported as changed.
    EXPECT_FALSE(TriggerUsage::Timestamp().Select(rt, results));
    EXPECT_EQ(results, (R{{ResultType::SetTimeGame, "Set To Game_Now_Time"},
                          {ResultType::Add, "+"},
                          {ResultType::Subtract, "-"},
                          {ResultType::Set, "="}}));
    // The type still holds Equals from the number usage, which a real-time usage does not offer,
    // so this counts as a change.
    EXPECT_TRUE(TriggerUsage::RealTime().Select(ct, conditions));
    EXPECT_EQ(conditions, (C{{ConditionType::RealTimePassedAbove, "Real_Time passed > "},
                             {ConditionType::RealTimePassedBelow, "Real_Time passed < "}}));
    rt = ResultType::Set;
    EXPECT_TRUE(TriggerUsage::RealTime().Select(rt, results));
    EXPECT_EQ(rt, ResultType::SetTimeReal);
    EXPECT_EQ(results.size(), 3u);
    EXPECT_TRUE(TriggerUsage::Timestamp().Select(ct, conditions));
    EXPECT_EQ(conditions[1].second, "Game_Time passed < ");
    // A boolean offers no result types. The list, which held three entries, is emptied, and the
    // type stays as it was because there is nothing to switch to.
    EXPECT_FALSE(TriggerUsage::Boolean().Select(rt, results));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(rt, ResultType::SetTimeReal);
}

// --- logic branches ---

TEST_F(LogicTest, LogicBranchTexts) {
    LogicBranch<Result> fresh;
    EXPECT_EQ(text(fresh), "name|7|no name|cond|6|t|1|0||");
    EXPECT_TRUE(fresh.IsDefault());

    LogicBranch<Result> b("rewards");
    b.conditions._type = ConditionBranchType::And;
    b.conditions.Add<ConditionLogicBool>(0, 1, true);
    b.elements.push_back(std::make_unique<Result>(0, 2, ResultType::Add, 3));
    b.AddBranch("inner").elements.push_back(std::make_unique<Result>(0, 3, ResultType::Set, 1));
    // Position 0 is a real choice and gets written as "ie|1|0|", whereas the fresh branch above
    // wrote no "ie" at all.
    b._inspectedElement = 0;
    b.inspectedItems = 1;
    b._inspectedBranch = 2;
    EXPECT_FALSE(b.IsDefault());
    std::string written = text(b);
    // The inner branch has no inspected positions of its own, so its text ends after its elements.
    std::string inner = "name|5|inner|cond|6|t|1|0||" + entry("el", entry("e", text(*b.subBranches[0]->elements[0])));
    EXPECT_EQ(written, "name|7|rewards|" + entry("cond", text(b.conditions)) + entry("sub", entry("e", inner)) +
                           entry("el", entry("e", text(*b.elements[0]))) + "ie|1|0|is|1|1|br|1|2|");

    LogicBranch<Result> back;
    back.conditions.Add<ConditionLogicBool>(9, 9, true);  // replaced whole by the stored tree
    // The unknown field "kept" must survive the round trip, and it comes out first. The condition
    // added beforehand must vanish, which leaves a count of 1 and not 2.
    back.Decode("kept|1|k|" + written);
    EXPECT_EQ(text(back), "kept|1|k|" + written);
    EXPECT_EQ(back.conditions.CountRecursive(), 1);
}

TEST_F(LogicTest, LogicBranchesCollectDepthFirstAndTestTheProcessWideStore) {
    LogicBranch<Result> root;
    // The tag goes into the trigger index, so the order of the collected results can be read back
    // from their addresses.
    auto add = [](LogicBranch<Result>& b, int tag) {
        b.elements.push_back(std::make_unique<Result>(0, tag, ResultType::Set, 0));
    };
    add(root, 1);
    LogicBranch<Result>& a = root.AddBranch("a");
    add(a, 2);
    add(a.AddBranch("a1"), 3);
    add(root.AddBranch("b"), 4);
    root.elements.push_back(nullptr);
    add(root, 5);

    // Starting with one null entry shows that collecting adds to the list without clearing it. The
    // loop below starts at 1 to pass over that entry.
    std::vector<Result*> all{nullptr};
    root.CollectAll(all);
    std::vector<int> order;
    for (size_t i = 1; i < all.size(); ++i) order.push_back(all[i]->triggerIndex);
    EXPECT_EQ(all[0], nullptr) << "appends";
    // A branch gives all its own elements first, here 1 and 5 with the null between them dropped.
    // Then each sub-branch follows completely, so a1 (3) comes before b (4).
    EXPECT_EQ(order, (std::vector<int>{1, 5, 2, 3, 4}));

    root.conditions.Add<ConditionLogicBool>(0, 0, true);
    // The same flag is set first in the local store and then in the global one, and only the
    // second changes the answer.
    ConditionLogicBool(0, 0, true).SetBool(values, true);
    EXPECT_FALSE(root.CheckConditions(values)) << "the store handed in is not consulted";
    ConditionLogicBool(0, 0, true).SetBool(Values::global(), true);
    EXPECT_TRUE(root.CheckConditions(values));
}

// --- categories ---

namespace {
// An empty type is enough, as it only selects the template instantiation and with it a separate
// set of statics.
struct Item {};
using Root = CategoryRoot<Item>;
using Cat = Category<Item>;

// The logic fixture does not reset the current root, so it is done here on both sides of a test,
// to keep categories of one test from reaching the next.
struct CategoryTest : LogicTest {
    CategoryTest() { Root::ResetCurrent(); }
    ~CategoryTest() override { Root::ResetCurrent(); }
};
}  // namespace

TEST_F(CategoryTest, CategoriesRegisterAtTheNextIndexAndUnregisterWhenDestroyed) {
    Root root;
    Cat& a = root.AddCategory("a");
    Cat& b = root.AddCategory("b");
    EXPECT_EQ(a.IndexForPEGI(), 0);
    EXPECT_EQ(b.IndexForPEGI(), 1);
    EXPECT_EQ(root.unusedIndex, 2);
    EXPECT_EQ(root.Find(1), &b);
    EXPECT_EQ(b.Root(), &root);
    EXPECT_NE(Root::current(), &root) << "current only while adding";

    {
        // A new category registers with the current root. The scope makes that this root while the
        // child is added, so the child gets the next index, 2.
        Root::Scope scope(root);
        Cat& deep = b.AddCategory("deep");
        EXPECT_EQ(deep.IndexForPEGI(), 2);
        EXPECT_EQ(root.Find(PickedCategory({1, 2})), &deep);
    }
    // Index 2 exists, but under category 1. Each step of a path has to be found below the one
    // before it.
    EXPECT_EQ(root.Find(PickedCategory({0, 2})), nullptr);
    EXPECT_EQ(root.Find(PickedCategory()), nullptr);
    EXPECT_EQ(root.Find(-3), nullptr);

    // The references b and deep dangle from here on, so the checks look categories up by index
    // only.
    root.subCategories.erase(root.subCategories.begin() + 1);  // b and its child go
    EXPECT_EQ(root.Find(1), nullptr);
    EXPECT_EQ(root.Find(2), nullptr);
    EXPECT_EQ(root.Find(0), &a);

    // A category owned elsewhere outlives its root: it lets go of it and goes quietly later.
    auto loose = std::make_unique<Root>();
    std::unique_ptr<Cat> stray;
    {
        Root::Scope scope(*loose);
        stray = std::make_unique<Cat>("stray");
    }
    EXPECT_EQ(loose->Find(0), stray.get());
    // The scope has already ended, so the current root does not point at the one destroyed here.
    // Destroying it clears the category's link, and the category's own destructor then has no root
    // to unregister from.
    loose.reset();
    EXPECT_EQ(stray->Root(), nullptr);
    stray.reset();

    // The first-use root takes categories made outside any scope.
    Cat outside("outside");
    EXPECT_EQ(outside.Root(), Root::current());
}

TEST_F(CategoryTest, RootTextsRestoreIndexesRegistrationsAndTheNextIndex) {
    Root root;
    Cat& a = root.AddCategory("a");
    root.AddCategory("b");
    {
        Root::Scope scope(root);
        a.AddCategory("a1");
    }
    // Freed indexes are not handed out again: the next category gets 3 although 1 is free, which
    // keeps stored paths from pointing at a different category.
    root.subCategories.erase(root.subCategories.begin() + 1);  // leaves a gap at 1
    root.AddCategory("c");                                     // index 3
    root.inspected = 0;
    a._inspected = 0;
    std::string written = text(root);
    std::string a1 = "n|2|a1|i|1|2|";
    // In a category "i" is its index and "in" the inspected child, while in the root's text "i" is
    // the inspected child and "fi" the next index.
    std::string aText = "n|1|a|i|1|0|" + entry("s", entry("e", a1)) + "in|1|0|";
    EXPECT_EQ(written, entry("s", entry("e", aText) + entry("e", "n|1|c|i|1|3|")) + "i|1|0|fi|1|4|");

    Root back;
    back.Decode(written);
    EXPECT_EQ(back.unusedIndex, 4);
    EXPECT_EQ(text(back), written);
    for (int i : {0, 2, 3}) {
        Cat* c = back.Find(i);
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->IndexForPEGI(), i);
        EXPECT_EQ(c->Root(), &back);
    }
    EXPECT_EQ(back.Find(1), nullptr);
    EXPECT_EQ(back.Find(2)->name, "a1");
    EXPECT_EQ(root.Find(2)->name, "a1") << "reading another root leaves this one's registrations";

    // A second read replaces the tree; categories from the first unregister as they go.
    back.Decode(entry("s", entry("e", "n|1|z|i|1|7|")) + "fi|1|8|");
    EXPECT_EQ(back.Find(7)->name, "z");
    EXPECT_EQ(back.Find(0), nullptr);
    EXPECT_EQ(back.unusedIndex, 8);

    // A negative index read from text is not registered.
    Root odd;
    odd.Decode(entry("s", entry("e", "n|1|q|i|2|-4|")));
    // The category itself is still read and keeps its -4, but it has no root and cannot be found
    // by index.
    ASSERT_EQ(odd.subCategories.size(), 1u);
    EXPECT_EQ(odd.subCategories[0]->IndexForPEGI(), -4);
    EXPECT_EQ(odd.subCategories[0]->Root(), nullptr);
}

TEST(PickedCategories, Texts) {
    // An empty path writes nothing at all, not even an empty "p" field.
    EXPECT_EQ(text(PickedCategory()), "");
    std::string written = text(PickedCategory(std::vector<int>{3, 0}));
    EXPECT_EQ(written, entry("p", entry("e", "3") + entry("e", "0")));
    PickedCategory back;
    back.Decode(written);
    EXPECT_EQ(back.path, (std::vector<int>{3, 0}));
}
