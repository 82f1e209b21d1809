// The encodable and auto-creating sparse tables: their texts, reading old and broken texts, and AddNew.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/system/log.hpp"
#include "util/cfg/cfg.hpp"
#include "util/cfg_fixtures.hpp"
#include "util/countless/cfg_countless.hpp"
#include "util/countless/countless_cfg.hpp"
#include "util/countless/generic_countless.hpp"

using namespace util;
using namespace cfg_fixtures;

namespace {

using Ints = std::vector<int>;

// Minimal element type for the tables: one tag, written even when n is 0, so a default Counter
// still encodes as n|1|0|. Decode returns false for a tag it does not know.
struct Counter : AbstractCfg {
    int n = 0;
    Counter() = default;
    explicit Counter(int v) : n(v) {}
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add("n", n);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg != "n") return false;
        n = DecodeExtensions::ToInt(data);
        return true;
    }
    using AbstractCfg::Decode;
};

// A table of objects nested in its own objects.
struct Folder : AbstractCfg {
    // The id is what tells the folders apart after a round trip; sub makes the type recursive, so
    // decoding one Folder can start decoding another table of the same type.
    int id = 0;
    CountlessCfg<Folder> sub;
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add("id", id).Add_IfNotDefault("sub", sub);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg == "id") id = DecodeExtensions::ToInt(data);
        else if (tg == "sub") sub.Decode(data);
        else return false;
        return true;
    }
    using AbstractCfg::Decode;
};

// Drops the payloads that GetAllOrdered also returns: for object tables they are storage slots,
// not values, so only the indexes are worth comparing.
Ints indexes(const CountlessBase& t) {
    Ints inds, vals;
    t.GetAllOrdered(inds, vals);
    return inds;
}

}  // namespace

TEST(CountlessCfg, WritesIntegersAsIndexAndValueLists) {
    CountlessInt t;
    t.Set(3, 7);
    t.Set(20, 9);
    // Each field is tag, length and data, closed by a bar. e|1|3| takes 6 characters and e|2|20|
    // takes 7, hence inds|13; the two one-digit values give vals|12. The n-th value belongs to the
    // n-th index.
    EXPECT_EQ(t.Encode().ToString(), "inds|13|e|1|3|e|2|20||vals|12|e|1|7|e|1|9||last|1|0|");
    CountlessInt back;
    back.Set(5, 1);  // replaced by the decode
    // The same text except that last is 4 instead of 0, so the check of lastFreeIndex cannot pass
    // on an untouched field.
    back.Decode("inds|13|e|1|3|e|2|20||vals|12|e|1|7|e|1|9||last|1|4|");
    EXPECT_EQ(indexes(back), (Ints{3, 20}));
    EXPECT_EQ(back.Get(3), 7);
    EXPECT_EQ(back.Get(20), 9);
    EXPECT_EQ(back.lastFreeIndex, 4);
    // The two-argument overload handles a single field and reports an unknown tag by returning
    // false rather than throwing.
    EXPECT_FALSE(back.Decode("x", "1"));
}

TEST(CountlessCfg, WritesFlagsAsTheIndexesHoldingTrue) {
    CountlessBool f;
    // Flags have no vals list, since being listed already means true. An empty table still writes
    // inds, with length 0.
    EXPECT_EQ(f.Encode().ToString(), "inds|0||last|1|0|");
    EXPECT_TRUE(f.IsDefault());
    f.Set(2, true);
    f.Set(40, true);
    EXPECT_EQ(f.Encode().ToString(), "inds|13|e|1|2|e|2|40||last|1|0|");
    EXPECT_FALSE(f.IsDefault());
    CountlessBool back;
    back.Decode(f.Encode().ToString());
    EXPECT_EQ(back.GetItAll(), (Ints{2, 40}));
}

// Decoding used to set the count to the number of indexes read: wrong for flags sharing an entry, repeated
// indexes and skipped elements, and it went below 0 on the removals that followed.
TEST(CountlessCfg, KeepsTheEntryCountThroughDecodesAndLaterRemovals) {
    CountlessBool f;
    f.Decode("inds|18|e|1|1|e|1|2|e|1|3||");  // three flags of one entry
    EXPECT_EQ(f.Count(), 1);
    // An entry holds 32 flags and leaves the tree only when its last flag is cleared, so the count
    // stays at 1 through the first two calls and reaches 0 on the third.
    f.Set(1, false);
    f.Set(2, false);
    f.Set(3, false);
    EXPECT_EQ(f.Count(), 0);

    CountlessInt ints;
    ints.Decode("inds|18|e|1|4|e|1|4|e|1|5||vals|18|e|1|1|e|1|2|e|1|0||");  // 4 twice, 0 at 5 stores nothing
    EXPECT_EQ(ints.Count(), 1);
    // For a repeated index the later value wins: 4 is read with 1, then with 2, and remains one
    // entry.
    EXPECT_EQ(ints.Get(4), 2);
    ints.Set(4, 0);
    EXPECT_EQ(ints.Count(), 0);

    CountlessCfg<Shape> shapes;
    // In vals the tag of each element names its class: 0 makes a Sphere, while null and _urec make
    // nothing. Those two still use up indexes 2 and 3, so one object remains out of three indexes.
    shapes.Decode("inds|18|e|1|1|e|1|2|e|1|3||vals|28|0|6|r|1|2||null|0||_urec|0|||");
    EXPECT_EQ(shapes.Count(), 1);
    EXPECT_NE(dynamic_cast<Sphere*>(shapes.Get(1)), nullptr);
    shapes.Set(1, nullptr);
    EXPECT_EQ(shapes.Count(), 0);
}

TEST(CountlessCfg, RefusesValuesWithoutIndexesOrMoreValuesThanIndexes) {
    struct Case {
        const char* ints;
        const char* objects;
    };
    // Each case has the same fault in an integer text and an object text: values with no indexes
    // before them, two values for one index, and a second vals list after the first has used up
    // the only index.
    for (const Case& c : {
             Case{"vals|6|e|1|7||", "vals|11|e|6|n|1|7|||"},
             Case{"inds|6|e|1|3||vals|12|e|1|7|e|1|9||", "inds|6|e|1|3||vals|22|e|6|n|1|7||e|6|n|1|9|||"},
             Case{"inds|6|e|1|3||vals|6|e|1|7||vals|6|e|1|8||",
                  "inds|6|e|1|3||vals|11|e|6|n|1|7|||vals|11|e|6|n|1|8|||"},
         }) {
        CountlessInt ints;
        EXPECT_THROW(ints.Decode(c.ints), CfgFormatError) << c.ints;
        CountlessCfg<Counter> objects;
        EXPECT_THROW(objects.Decode(c.objects), CfgFormatError) << c.objects;
    }
    // A failed decode's indexes do not pair with the next one's values.
    CountlessInt ints;
    // The inds list is read before the failure: x announces 5 characters but "broken" has 6, so no
    // bar follows the data. If index 3 outlived the exception, the next text would pair it with 7
    // instead of throwing.
    EXPECT_THROW(ints.Decode("inds|6|e|1|3||x|5|broken"), CfgFormatError);
    EXPECT_THROW(ints.Decode("vals|6|e|1|7||"), CfgFormatError);
}

TEST(CountlessCfg, ReadsNegativeIndexesAsTheIndexError) {
    CountlessInt ints;
    EXPECT_THROW(ints.Decode("inds|7|e|2|-3||vals|6|e|1|7||"), std::out_of_range);
    CountlessBool flags;
    EXPECT_THROW(flags.Decode("inds|7|e|2|-3||"), std::out_of_range);
    CountlessCfg<Counter> objects;
    // Here the index is the tag of the element itself, not an item of an inds list, so this and
    // the list table below reach the range check by another route.
    EXPECT_THROW(objects.Decode("-2|6|n|1|1||"), std::out_of_range);
    UnNullableCfgLists<Counter> lists;
    EXPECT_THROW(lists.Decode("-1|0||"), std::out_of_range);
}

TEST(CountlessCfg, WritesObjectsWithTheirIndexesAndPermissions) {
    CountlessCfg<Counter> t;
    t.Set(1, std::make_unique<Counter>(5));
    t.Set(12, std::make_unique<Counter>(0));  // written although its content is default
    // Both fields get values that differ from those of a fresh table, which writes no brws and has
    // del as y. A decode that skipped them would therefore show.
    t._edited = 2;
    t._allowDelete = false;
    const std::string text = "inds|13|e|1|1|e|2|12||vals|22|e|6|n|1|5||e|6|n|1|0|||brws|1|2|last|1|0|add|1|y|del|1|n|";
    EXPECT_EQ(t.Encode().ToString(), text);
    CountlessCfg<Counter> back;
    back.Decode(text);
    EXPECT_EQ(indexes(back), (Ints{1, 12}));
    EXPECT_EQ(back.Get(1)->n, 5);
    EXPECT_EQ(back._edited, 2);
    EXPECT_FALSE(back._allowDelete);
    EXPECT_TRUE(back._allowAdd);
    EXPECT_EQ(back.Encode().ToString(), text);
}

TEST(CountlessCfg, ReadsOlderTextsThatTagEachObjectWithItsIndex) {
    CountlessCfg<Counter> t;
    // No inds or vals here: the tag in front of each object is its index, so 12 holds n = 4.
    t.Decode("12|6|n|1|4||x|6|n|1|8||");
    EXPECT_EQ(indexes(t), (Ints{0, 12}));  // an index that does not parse is 0
    EXPECT_EQ(t.Get(12)->n, 4);
    EXPECT_EQ(t.Get(0)->n, 8);
}

TEST(CountlessCfg, WritesAClassPerElementWhenTheObjectsHaveADerivedClassList) {
    CountlessCfg<Shape> t;
    // The Cube is written under tag 1 and the Sphere under tag 0, in place of the plain e, so that
    // decoding can create the right class for each element.
    t.Set(0, std::make_unique<Cube>(3));
    t.Set(9, std::make_unique<Sphere>(2));
    std::string text = t.Encode().ToString();
    EXPECT_EQ(text, "inds|12|e|1|0|e|1|9||vals|22|1|6|w|1|3||0|6|r|1|2|||last|1|0|add|1|y|del|1|y|");
    CountlessCfg<Shape> back;
    back.Decode(text);
    // The static casts rely on tags 1 and 0 having rebuilt a Cube and a Sphere in that order.
    EXPECT_EQ(static_cast<Cube*>(back.Get(0))->w, 3);
    EXPECT_EQ(static_cast<Sphere*>(back.Get(9))->r, 2);
}

// The indexes between "inds" and "vals" used to be one shared list: a table nested in its own objects overwrote
// the outer table's indexes.
TEST(CountlessCfg, ReadsATableNestedInItsOwnObjects) {
    Folder root;
    auto a = std::make_unique<Folder>();
    a->id = 1;
    auto aa = std::make_unique<Folder>();
    aa->id = 11;
    // Index 40 is read while the outer table is still working through its own list of 3 and 7. The
    // outer table must still find 7 for its second object afterwards.
    a->sub.Set(40, std::move(aa));
    auto b = std::make_unique<Folder>();
    b->id = 2;
    root.sub.Set(3, std::move(a));
    root.sub.Set(7, std::move(b));
    std::string text = root.Encode().ToString();

    Folder back;
    back.Decode(text);
    EXPECT_EQ(indexes(back.sub), (Ints{3, 7}));
    ASSERT_NE(back.sub.GetIfExists(3), nullptr);
    EXPECT_EQ(back.sub.GetIfExists(3)->id, 1);
    EXPECT_EQ(back.sub.GetIfExists(7)->id, 2);
    EXPECT_EQ(indexes(back.sub.GetIfExists(3)->sub), Ints{40});
    // Comparing the whole text also covers what is not checked one by one, such as the id 11 of
    // the innermost folder.
    EXPECT_EQ(back.Encode().ToString(), text);
}

// Tables of trees: how the value store keeps one sparse array per group.
TEST(CountlessCfg, HoldsTreesOfIntegersAndFlagsPerIndex) {
    UnNullableCfg<CountlessInt> ints;
    // Get creates the inner tree on first use, so it can be filled through the returned pointer
    // without a Set on the outer table.
    ints.Get(2)->Set(100, 5);
    ints.Get(0)->Add(3, -1);
    UnNullableCfg<CountlessBool> flags;
    flags.Get(7)->Set(40, true);
    UnNullableCfg<CountlessInt> intsBack;
    intsBack.Decode(ints.Encode().ToString());
    ASSERT_NE(intsBack.GetIfExists(2), nullptr);
    EXPECT_EQ(intsBack.GetIfExists(2)->Get(100), 5);
    EXPECT_EQ(intsBack.GetIfExists(0)->Get(3), -1);
    UnNullableCfg<CountlessBool> flagsBack;
    flagsBack.Decode(flags.Encode().ToString());
    // Get would create a missing tree, but an empty one, so a lost index 7 shows up as a false
    // flag and not as a null pointer.
    EXPECT_TRUE(flagsBack.Get(7)->Get(40));
    EXPECT_EQ(flagsBack.Count(), 1);
}

TEST(CountlessCfg, CreatesOnGetButNeverOnGetIfExists) {
    UnNullableCfg<Counter> t;
    EXPECT_EQ(t.GetIfExists(5), nullptr);
    Counter* made = t.Get(5);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(UnNullableCfg<Counter>::indexOfCurrentlyCreatedUnNullable, 5);
    EXPECT_EQ(t.Get(5), made);
    EXPECT_EQ(t.GetIfExists(6), nullptr);
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(ExtensionsForGenericCountless::TryGet(&t, 5), made);
    // The type is spelled out because it cannot be deduced from nullptr; a null table gives a null
    // result.
    EXPECT_EQ(ExtensionsForGenericCountless::TryGet<Counter>(nullptr, 5), nullptr);

    UnNullable<std::string> plain;
    *plain.Get(3) = "three";
    EXPECT_EQ(*plain.GetIfExists(3), "three");
    CountlessCfg<Counter>& asBase = t;
    EXPECT_NE(asBase.Get(8), nullptr);  // creating is the table's, also through its base
}

TEST(CountlessCfg, AddNewTakesTheFirstEmptyIndexAfterTheLastOneItMade) {
    UnNullableCfg<Counter> t;
    EXPECT_EQ(t.AddNew(), 0);
    EXPECT_EQ(t.AddNew(), 1);
    EXPECT_EQ(t.AddNew(), 2);
    t.Set(0, nullptr);
    EXPECT_EQ(t.AddNew(), 3);  // indexes freed behind firstFree are not reused
    // Index 4 is filled without AddNew, so the next AddNew has to step over it: it returns 5 and
    // leaves firstFree at 6.
    t.Set(4, std::make_unique<Counter>());
    EXPECT_EQ(t.AddNew(), 5);
    EXPECT_EQ(t.firstFree, 6);
}

namespace {
// A constructor that creates into another table of its own type.
struct Spawner {
    // Not owned. A test sets it to make the next constructor call create elsewhere, and that call
    // clears it again.
    static inline UnNullable<Spawner>* other = nullptr;
    // Member initialisers run before the constructor body, so this records the index before the
    // nested Get below changes the shared static.
    int madeAt = UnNullable<Spawner>::indexOfCurrentlyCreatedUnNullable;
    Spawner() {
        if (other) {
            // Cleared before the call, because Get(50) constructs another Spawner, which would
            // otherwise find the pointer still set and create again in turn.
            UnNullable<Spawner>* o = std::exchange(other, nullptr);
            o->Get(50);
        }
    }
};
}  // namespace

// AddNew used to return the shared static, which the nested creation had changed to 50.
TEST(CountlessCfg, AddNewReturnsItsOwnIndexWhenAConstructorCreatesElsewhere) {
    UnNullable<Spawner> table, elsewhere;
    // Made while other is still null, so nothing is created elsewhere yet; it occupies index 0 and
    // AddNew has to choose 1.
    table.Set(0, std::make_unique<Spawner>());
    Spawner::other = &elsewhere;
    EXPECT_EQ(table.AddNew(), 1);
    ASSERT_NE(table.GetIfExists(1), nullptr);
    EXPECT_EQ(table.GetIfExists(1)->madeAt, 1);  // the constructor saw its own index
    EXPECT_NE(elsewhere.GetIfExists(50), nullptr);
    // The nested creation set the static to 50; once AddNew returns it names the outer index
    // again.
    EXPECT_EQ(UnNullable<Spawner>::indexOfCurrentlyCreatedUnNullable, 1);
}

TEST(CountlessCfg, ListTablesCreateEmptyListsAndLeaveThemOutOfTheText) {
    UnNullableCfgLists<Counter> t;
    t.Get(2);
    t.Get(4)->push_back(std::make_unique<Counter>(6));
    EXPECT_EQ(t.Encode().ToString(), "4|11|e|6|n|1|6|||");
    UnNullableCfgLists<Counter> back;
    // A list present before the decode must be gone after it: decoding replaces the content and
    // does not merge.
    back.Get(9);
    back.Decode("4|11|e|6|n|1|6|||x|0||");
    EXPECT_EQ(back.GetIfExists(9), nullptr);
    ASSERT_NE(back.GetIfExists(4), nullptr);
    EXPECT_EQ((*back.GetIfExists(4))[0]->n, 6);
    // An empty list is created when a text names it, although encoding would leave it out.
    EXPECT_NE(back.GetIfExists(0), nullptr);  // "x" reads as index 0

    UnNullableLists<int> ints;
    EXPECT_EQ(ints.Get(-1), nullptr);  // a read of a negative index finds nothing
    EXPECT_THROW(ints.Create(-1), std::out_of_range);
    // Stored first, index 3 takes slot 0 and index 1 then takes slot 1, so the sizes come out as
    // 2, 0; index order would give 0, 2.
    ints.Set(3, std::vector<int>{1, 2});
    ints.Get(1);
    std::vector<size_t> sizes;
    for (std::vector<int>* l : ints.GetEnumerator()) sizes.push_back(l->size());
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 0}));  // storage-slot order
    ints.Set(3, std::unique_ptr<std::vector<int>>());
    EXPECT_EQ(ints.GetIfExists(3), nullptr);
}

TEST(CountlessCfg, WritesAndReadsTreesOfPlainValuesByIndex) {
    using namespace ExtensionsForGenericCountless;
    Countless<std::string> names;
    names.Set(2, "a|b");
    names.Set(10, "x");
    // The bar inside "a|b" needs no escaping, because the length 3 tells the reader where the
    // value ends.
    EXPECT_EQ(Encode(&names).ToString(), "2|3|a|b|10|1|x|");
    Countless<float> speeds;
    speeds.Set(1, 0.5f);
    EXPECT_EQ(Encode(&speeds).ToString(), "1|3|0.5|");
    Countless<dw::Vec3> points;
    points.Set(0, dw::Vec3(1, 0, -2.5f));
    // Zero components are left out: x takes 6 characters and z takes 9, which makes 15. The reader
    // has to supply the missing y as 0.
    EXPECT_EQ(Encode(&points).ToString(), "0|15|x|1|1|z|4|-2.5||");
    EXPECT_EQ(Encode(static_cast<const Countless<dw::Vec3>*>(nullptr)).ToString(), "");
    Countless<dw::Quat> turns;
    turns.Set(4, dw::Quat::identity());
    EXPECT_EQ(Encode(&turns).ToString(), "4|6|w|1|1||");

    Countless<std::string> namesBack;
    DecodeInto_Countless("2|3|a|b|10|1|x|", namesBack);
    EXPECT_EQ(namesBack.Get(2), "a|b");
    Countless<float> speedsBack;
    // The tag q does not parse as a number, so its value 2 lands at index 0.
    DecodeInto_Countless("1|3|0.5|q|1|2|", speedsBack);
    EXPECT_EQ(speedsBack.Get(1), 0.5f);
    EXPECT_EQ(speedsBack.Get(0), 2);
    Countless<dw::Vec3> pointsBack;
    DecodeInto_Countless("0|15|x|1|1|z|4|-2.5||", pointsBack);
    EXPECT_EQ(pointsBack.Get(0), dw::Vec3(1, 0, -2.5f));
    Countless<dw::Quat> turnsBack;
    DecodeInto_Countless("4|6|w|1|1||", turnsBack);
    EXPECT_EQ(turnsBack.Get(4), dw::Quat::identity());
    EXPECT_THROW(DecodeInto_Countless("-4|6|w|1|1||", turnsBack), std::out_of_range);
    EXPECT_EQ(turnsBack.Get(4), dw::Quat::identity());  // kept: the text did not read
}
