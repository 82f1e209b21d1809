// Class tags, kept entries, list metadata with element records, class change and the reference holders.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/math/random.hpp"
#include "platform/system/log.hpp"
#include "support/recorder.hpp"
#include "util/cfg/cfg.hpp"
#include "util/cfg_fixtures.hpp"

using namespace util;
using namespace util::DecodeExtensions;
using namespace cfg_fixtures;

namespace {

// A tagged hierarchy: every tool has a grip ("g") and an owner reference ("o"); hammers add a weight, saws teeth.
struct Tool : AbstractCfg, IGotClassTag {
    int grip = 0;
    dw::Ref<dw::Handled> owner;
    static const TaggedTypesCfg& taggedTypes();
    const TaggedTypesCfg* AllTypes() const override { return &taggedTypes(); }
    using AbstractCfg::Decode;

protected:
    CfgEncoder EncodeTool() const {
        CfgEncoder e;
        e.Add_IfNotZero("g", grip).Add_Reference("o", owner);
        return e;
    }
    bool DecodeTool(std::string_view tg, std::string_view data) {
        if (tg == "g") grip = ToInt(data);
        else if (tg == "o") Decode_Reference(data, owner);
        else return false;
        return true;
    }
};

struct Hammer : Tool {
    static constexpr TaggedType<Hammer> taggedType{"hammer"};
    float weight = 0;
    std::string_view ClassTag() const override { return taggedType.tag; }
    CfgEncoder Encode() const override {
        CfgEncoder e = EncodeTool();
        e.Add("w", weight);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg != "w") return DecodeTool(tg, data);
        weight = ToFloat(data);
        return true;
    }
    using Tool::Decode;
};

struct Saw : Tool, ICanChangeClass {
    static constexpr TaggedType<Saw> taggedType{"saw", "Hand saw"};
    int teeth = 0;
    std::string replaced;  // class tag of the object this one replaced
    std::string_view ClassTag() const override { return taggedType.tag; }
    CfgEncoder Encode() const override {
        CfgEncoder e = EncodeTool();
        e.Add("t", teeth);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg != "t") return DecodeTool(tg, data);
        teeth = ToInt(data);
        return true;
    }
    void OnClassTypeChange(const ICfg* previousInstance) override {
        if (auto* t = dynamic_cast<const IGotClassTag*>(previousInstance)) replaced = t->ClassTag();
    }
    using Tool::Decode;
};

// Carries no tag: not registered.
struct Plain : Tool {
    std::string_view ClassTag() const override { return "plain"; }
    CfgEncoder Encode() const override { return EncodeTool(); }
    bool Decode(std::string_view tg, std::string_view data) override { return DecodeTool(tg, data); }
    using Tool::Decode;
};

// Inherits Hammer's declaration but declares none of its own: not registered either.
struct Claw : Hammer {};

// Declares Hammer's tag again.
struct Mallet : Hammer {
    static constexpr TaggedType<Mallet> taggedType{"hammer", "Soft hammer"};
};

const TaggedTypesCfg& Tool::taggedTypes() {
    static const auto* types = new TaggedTypesCfg(TaggedTypesCfg::Of<Tool, Hammer, Saw, Plain, Claw>());
    return *types;
}

template <class T, class... A>
std::unique_ptr<Tool> make(A... a) {
    auto t = std::make_unique<T>();
    if constexpr (sizeof...(A) > 0) (t->Decode(a), ...);
    return t;
}

// "tag|length|data|" for building expected texts of nested lists.
std::string entry(std::string_view tag, std::string_view data) { return CfgEncoder().Add_String(tag, data).ToString(); }

}  // namespace

TEST(TaggedTypes, RegistersTaggedClassesInTheirDeclaredOrder) {
    const TaggedTypesCfg& r = Tool::taggedTypes();
    EXPECT_EQ(r.Keys(), (std::vector<std::string>{"hammer", "saw"}));
    EXPECT_EQ(r.DisplayNames(), (std::vector<std::string>{"hammer", "Hand saw"}));
    ASSERT_EQ(r.Types().size(), 2u);
    EXPECT_EQ(r.Types()[1]->type, std::type_index(typeid(Saw)));
    EXPECT_EQ(r.Tag(typeid(Saw)), "saw");
    EXPECT_EQ(r.Tag(typeid(Plain)), std::nullopt);
    EXPECT_EQ(r.Tag(typeid(Claw)), std::nullopt);
    EXPECT_EQ(r.Find("Saw"), nullptr);  // tags compare exactly
    EXPECT_NE(dynamic_cast<Saw*>(r.Create<Tool>("saw").get()), nullptr);
    EXPECT_NE(r.Create<Saw>("saw"), nullptr);
    EXPECT_EQ(r.Create<Hammer>("saw"), nullptr);  // not a Hammer
    EXPECT_EQ(r.TypeOf<Tool>("hammer")->type, std::type_index(typeid(Hammer)));
    // The declaration is found on the base class.
    EXPECT_EQ(StdExtensions::TryGetTaggedClasses<Saw>(), &r);
    EXPECT_EQ(StdExtensions::TryGetTaggedClasses<Crate>(), nullptr);  // not class-tagged
    EXPECT_EQ(StdExtensions::TryGetTaggedClasses<Shape>(), nullptr);  // class-tagged, no registry
    Saw saw;
    EXPECT_EQ(StdExtensions::GetTaggedTypes_Safe(&saw), &r);
}

TEST(TaggedTypes, ReportsADuplicateTagOnceAndKeepsTheFirstClass) {
    dw::log::Capture log;
    const auto r = TaggedTypesCfg::Of<Tool, Hammer, Mallet>();
    EXPECT_EQ(log.text(), "");  // built on first use
    EXPECT_EQ(r.Keys(), std::vector<std::string>{"hammer"});
    EXPECT_EQ(r.Find("hammer")->type, std::type_index(typeid(Hammer)));
    r.Keys();
    r.Find("hammer");
    EXPECT_TRUE(log.contains("Class Soft hammer and class Hammer both share the same tag hammer"));
    EXPECT_EQ(log.text().find("both share"), log.text().rfind("both share"));
}

TEST(TaggedTypes, WritesAndReadsClassTaggedValues) {
    auto saw = make<Saw>("t|1|9|");
    EXPECT_EQ(CfgEncoder().Add_Abstract("tool", static_cast<const Saw*>(saw.get())).ToString(),
              "tool|13|saw|6|t|1|9|||");
    std::unique_ptr<Tool> back;
    DecodeInto("saw|6|t|1|9||", back, Tool::taggedTypes());
    ASSERT_NE(dynamic_cast<Saw*>(back.get()), nullptr);
    EXPECT_EQ(static_cast<Saw&>(*back).teeth, 9);
    DecodeInto("drill|0||", back, Tool::taggedTypes());  // an unregistered tag leaves the value
    EXPECT_NE(dynamic_cast<Saw*>(back.get()), nullptr);
}

TEST(TaggedTypes, WritesListsUnderEachElementsClassTag) {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(make<Hammer>("w|1|2|"));
    tools.push_back(nullptr);
    tools.push_back(make<Saw>("t|1|9|"));
    const std::string text = "tools|37|hammer|6|w|1|2||null|0||saw|6|t|1|9|||";
    EXPECT_EQ(CfgEncoder().Add_Abstract("tools", tools).ToString(), text);
    EXPECT_EQ(CfgEncoder().Add("tools", tools, Tool::taggedTypes()).ToString(), text);
    EXPECT_EQ(CfgEncoder().Add_Abstract("tools", std::vector<std::unique_ptr<Tool>>()).ToString(), "");

    std::vector<std::unique_ptr<Tool>> back;
    Decode_List("hammer|6|w|1|2||null|0||drill|0||saw|6|t|1|9||", back, Tool::taggedTypes());
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(static_cast<Hammer&>(*back[0]).weight, 2);
    EXPECT_EQ(back[1], nullptr);
    EXPECT_EQ(back[2], nullptr);  // unregistered
    EXPECT_EQ(static_cast<Saw&>(*back[3]).teeth, 9);
    Decode_List_Abstract("saw|0||", back, Tool::taggedTypes());
    ASSERT_EQ(back.size(), 1u);

    EXPECT_EQ(AbstractTaggedStdExtensions::TryGetByTag(&tools, "saw"), tools[2].get());
    EXPECT_EQ(AbstractTaggedStdExtensions::TryGetByTag(&tools, ""), nullptr);
    EXPECT_EQ(AbstractTaggedStdExtensions::TryGetByTag(static_cast<decltype(tools)*>(nullptr), "saw"), nullptr);
}

// A newer writer's class, unknown here, survives being read and written back through its record.
TEST(TaggedTypes, KeepsElementsOfUnregisteredClassesInTheirRecords) {
    const std::string run = "hammer|6|w|1|2||drill|6|d|1|5||saw|6|t|1|9||";
    std::vector<std::unique_ptr<Tool>> tools;
    std::unique_ptr<ListMetaData> ld;
    Decode_List(entry("_lst", run), tools, ld, Tool::taggedTypes());
    ASSERT_NE(ld, nullptr);
    ASSERT_EQ(tools.size(), 3u);
    EXPECT_EQ(tools[1], nullptr);
    ElementData* record = StdListDataExtensions::TryGetElement(ld.get(), 1);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->unrecognized);
    EXPECT_EQ(record->unrecognizedUnderTag, "drill");
    EXPECT_EQ(record->stdDta, "d|1|5|");

    std::string written = CfgEncoder().Add_Abstract("tools", tools, ld.get()).ToString();
    const std::string meta =
        entry("ed", "inds|6|e|1|1||" + entry("vals", entry("e", "cfg|6|d|1|5||ur|1|y|tag|5|drill|")) +
                        "last|1|0|add|1|y|del|1|y|");
    EXPECT_EQ(written, entry("tools", entry("_lstMeta", meta) + entry("_lst", run)));

    // Read again with fresh metadata, and written again: the same text.
    std::vector<std::unique_ptr<Tool>> again;
    std::unique_ptr<ListMetaData> ld2;
    CfgDecoder d(written);
    d.GetTag();
    Decode_List(d.GetData(), again, ld2, Tool::taggedTypes());
    EXPECT_EQ(CfgEncoder().Add_Abstract("tools", again, ld2.get()).ToString(), written);

    // A recognised element in the position drops the kept text.
    again[1] = make<Saw>();
    CfgEncoder().Add_Abstract("tools", again, ld2.get());
    EXPECT_FALSE((*ld2)[1].unrecognized);
    EXPECT_EQ((*ld2)[1].stdDta, "");
}

TEST(TaggedTypes, WritesListsWithMetadataEvenWhenEmpty) {
    ListMetaData ld;
    std::vector<std::unique_ptr<Tool>> none;
    EXPECT_EQ(CfgEncoder().Add_Abstract("t", none, &ld).ToString(), "t|20|_lstMeta|0||_lst|0|||");
    EXPECT_EQ(CfgEncoder().Add("t", none, &ld, Tool::taggedTypes()).ToString(), "t|20|_lstMeta|0||_lst|0|||");
    EXPECT_EQ(CfgEncoder().Add_Abstract("t", none, nullptr).ToString(), "t|8|_lst|0|||");
    std::vector<std::unique_ptr<Crate>> crates;
    crates.push_back(nullptr);
    crates.push_back(std::make_unique<Crate>());
    EXPECT_EQ(CfgEncoder().Add("c", crates, static_cast<ListMetaData*>(nullptr)).ToString(),
              entry("c", entry("_lst", "null|0||" + entry("e", Crate().Encode().ToString()))));
}

// The derived-class list example, with metadata: the element of a class outside the list leaves a placeholder in
// the run and its text in its record. Reading the placeholder used to replace that text with " ".
TEST(TaggedTypes, KeepsTheTextOfAnElementOutsideTheDerivedClassListAcrossReadAndWrite) {
    struct Odd : Shape {  // not in Shape's list, with a text worth keeping
        std::string_view ClassTag() const override { return "odd"; }
        CfgEncoder Encode() const override {
            CfgEncoder e;
            e.Add("k", 4);
            return e;
        }
        bool Decode(std::string_view, std::string_view) override { return false; }
        using Shape::Decode;
    };
    std::vector<std::unique_ptr<Shape>> shapes;
    shapes.push_back(std::make_unique<Sphere>(2));
    shapes.push_back(std::make_unique<Odd>());
    shapes.push_back(nullptr);
    shapes.push_back(std::make_unique<Cube>(3));
    ListMetaData ld;
    std::string first = CfgEncoder().Add("shapes", shapes, &ld).ToString();
    const std::string run = "0|6|r|1|2||_urec|1| |null|0||1|6|w|1|3||";
    const std::string meta =
        entry("ed", "inds|6|e|1|1||" + entry("vals", entry("e", "cfg|6|k|1|4||ur|1|y|tag|5|_urec|")) +
                        "last|1|0|add|1|y|del|1|y|");
    EXPECT_EQ(first, entry("shapes", entry("_lstMeta", meta) + entry("_lst", run)));

    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<Shape>> back;
        std::unique_ptr<ListMetaData> meta2;
        CfgDecoder d(first);
        d.GetTag();
        Decode_List(d.GetData(), back, meta2);
        ASSERT_EQ(back.size(), 4u);
        EXPECT_EQ(back[1], nullptr);
        EXPECT_EQ((*meta2)[1].stdDta, "k|1|4|");
        EXPECT_EQ((*meta2)[1].unrecognizedUnderTag, "_urec");
        // Written back, the absent element carries its kept text.
        first = CfgEncoder().Add("shapes", back, meta2.get()).ToString();
        EXPECT_NE(first.find("_urec|6|k|1|4|"), std::string::npos) << first;
    }
    // Without a record the placeholder is all there is.
    std::vector<std::unique_ptr<Shape>> plain;
    std::unique_ptr<ListMetaData> fresh;
    Decode_List(entry("_lst", "_urec|1| |"), plain, fresh);
    EXPECT_EQ((*fresh)[0].stdDta, " ");
}

TEST(TaggedTypes, CountsElementPositionsAcrossTheRunAndOlderOuterEntries) {
    std::vector<std::unique_ptr<Shape>> shapes;
    std::unique_ptr<ListMetaData> ld;
    // An element written before lists were wrapped, then the run.
    Decode_List("0|6|r|1|1||" + entry("_lst", "9|0||1|6|w|1|3||"), shapes, ld);
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(static_cast<Sphere&>(*shapes[0]).r, 1);
    EXPECT_EQ(shapes[1], nullptr);
    EXPECT_EQ((*ld)[1].unrecognizedUnderTag, "9");
    EXPECT_EQ(static_cast<Cube&>(*shapes[2]).w, 3);
    EXPECT_EQ(StdListDataExtensions::TryGetElement(ld.get(), 0), nullptr);  // nothing made for recognised ones

    std::vector<std::unique_ptr<Sphere>> spheres;
    spheres.push_back(std::make_unique<Sphere>());
    spheres.push_back(nullptr);
    std::unique_ptr<ListMetaData> ld2;
    EXPECT_TRUE(TryDecode_IntoList_Elements("e|6|r|1|5||" + entry("_lst", "e|6|r|1|6||e|6|r|1|7||"), &spheres, ld2));
    EXPECT_EQ(spheres[0]->r, 5);
    EXPECT_EQ(spheres[1], nullptr);
    EXPECT_EQ((*ld2)[1].stdDta, "r|1|6|");  // no element to take it
    EXPECT_EQ((*ld2)[2].stdDta, "r|1|7|");  // beyond the list
    EXPECT_FALSE(TryDecode_IntoList_Elements("", static_cast<decltype(spheres)*>(nullptr), ld2));
}

TEST(TaggedTypes, WritesElementRecordsInTheirEntryOrder) {
    ElementData selectedOnly;
    selectedOnly.selected = true;
    EXPECT_EQ(selectedOnly.Encode().ToString(), "sel|1|y|");
    EXPECT_FALSE(selectedOnly.IsDefault());
    selectedOnly.SetRecognized();  // not marked: nothing changes
    EXPECT_TRUE(selectedOnly.selected);

    ElementData full;
    full.name = "a";
    full.stdDta = "x|1|1|";
    full._guid = "g";
    full.componentType = "T";
    full._perTypeConfig["cube"] = "w|1|3|";
    full.selected = true;
    full.Unrecognized("_urec", "x|1|1|");
    const std::string text = "n|1|a|cfg|6|x|1|1||guid|1|g|t|1|T|perType|14|cube|6|w|1|3|||sel|1|y|ur|1|y|tag|5|_urec|";
    EXPECT_EQ(full.Encode().ToString(), text);
    EXPECT_TRUE(full.IsDefault());  // as the flag reads: it holds data
    ElementData back;
    back.Decode(text);
    EXPECT_EQ(back.Encode().ToString(), text);
    ElementData noGuid;
    noGuid.componentType = "T";  // written only after an asset identifier
    EXPECT_EQ(noGuid.Encode().ToString(), "");
    full.SetRecognized();
    EXPECT_EQ(full.Encode().ToString(), "n|1|a|guid|1|g|t|1|T|perType|14|cube|6|w|1|3|||sel|1|y|");
}

TEST(TaggedTypes, WritesListMetadataInItsEntryOrderAndRecordsWhateverTheirFlag) {
    ListMetaData ld;
    EXPECT_EQ(ld.Encode().ToString(), "");
    ld.inspected = 2;
    ld.previousInspected = 1;
    ld.listSectionStartIndex = 3;
    ld.searchData.Decode("q|1|x|");
    ld.folderToSearch = "Other/";
    ld[4].selected = true;  // IsDefault false: still written
    const std::string text = "insp|1|2|pi|1|1|st|1|3|s|6|q|1|x||fld|6|Other/|ed|61|inds|6|e|1|4||vals|13|e|8|sel|1|y|||"
                             "last|1|0|add|1|y|del|1|y||";
    EXPECT_EQ(ld.Encode().ToString(), text);
    ListMetaData back("tools");
    back.Decode(text + "ktd|1|y|del|1|n|reord|1|n|");
    EXPECT_EQ(back.Encode().ToString(), text);
    EXPECT_EQ(back.label, "tools");
    EXPECT_TRUE(back.keepTypeData);
    EXPECT_FALSE(back.allowDelete);
    EXPECT_FALSE(back.allowReorder);
    EXPECT_TRUE(back[4].selected);
    EXPECT_THROW(back[-1], std::out_of_range);
}

// Kept entries come first and are locked while their builder's text is assembled; every way a builder ends
// releases them.
TEST(TaggedTypes, ReleasesTheLockOnKeptEntriesOnEveryPath) {
    struct Keeper : AbstractKeepUnrecognizedCfg {
        bool fail = false;
        const Keeper* inner = nullptr;
        CfgEncoder Encode() const override {
            CfgEncoder e = AbstractKeepUnrecognizedCfg::Encode();
            if (fail) throw std::runtime_error("broken");
            if (inner) e.Add("in", inner->AbstractKeepUnrecognizedCfg::Encode());  // the same list, reached again
            return e;
        }
        using AbstractKeepUnrecognizedCfg::Decode;
    };
    Keeper k;
    k.Decode("hp|2|12|");
    UnrecognizedTagsList& kept = *k.UnrecognizedStd();
    EXPECT_EQ(CfgEncoder().Add("k", k).ToString(), "k|8|hp|2|12||");  // nested into a parent
    EXPECT_FALSE(kept.locked);
    k.fail = true;
    EXPECT_THROW(k.Encode(), std::runtime_error);
    EXPECT_FALSE(kept.locked);
    k.fail = false;
    k.inner = &k;
    EXPECT_EQ(k.Encode().ToString(), "hp|2|12|in|0||");
    EXPECT_FALSE(kept.locked);
    {
        CfgEncoder holding = kept.Encode();
        EXPECT_TRUE(kept.locked);
        holding = CfgEncoder();  // replaced without its text taken
        EXPECT_FALSE(kept.locked);
    }
    UnrecognizedTagsList other;
    CfgEncoder holding = kept.Encode();
    holding.Lock(other);  // a builder holds one list: locking another releases the first
    EXPECT_FALSE(kept.locked);
    EXPECT_TRUE(other.locked);
    EXPECT_EQ(StdExtensions::Encode(kept.Elements()).ToString(), "hp|2|12|");
}

// A builder may outlive the object whose kept entries it locked, or see it moved (a vector growing): it must never
// write through a stale pointer, and the moved list must be released with it. (The first case shows only under
// AddressSanitizer.)
TEST(TaggedTypes, ABuilderOutlivingOrOutlastingAMoveOfItsKeptEntriesReleasesTheRightList) {
    struct Keeper : AbstractKeepUnrecognizedCfg {
        using AbstractKeepUnrecognizedCfg::Decode;
    };
    {
        auto gone = std::make_unique<Keeper>();
        gone->Decode("hp|2|12|");
        CfgEncoder e = gone->Encode();
        gone.reset();
        EXPECT_EQ(e.ToString(), "hp|2|12|");
    }  // and the builder's destructor touches nothing either

    std::vector<Keeper> keepers(1);
    keepers[0].Decode("hp|2|12|");
    CfgEncoder held = keepers[0].Encode();
    CfgEncoder movedBuilder = std::move(held);  // the builder moves too
    keepers.resize(keepers.capacity() + 1);     // the list moves to new storage
    EXPECT_TRUE(keepers[0].UnrecognizedStd()->locked);
    EXPECT_EQ(movedBuilder.ToString(), "hp|2|12|");
    EXPECT_FALSE(keepers[0].UnrecognizedStd()->locked);
    EXPECT_EQ(keepers[0].Encode().ToString(), "hp|2|12|");

    CfgEncoder again = keepers[0].Encode();  // a copy of a list being written is a new list, not locked
    Keeper second = keepers[0];
    EXPECT_FALSE(second.UnrecognizedStd()->locked);
    EXPECT_EQ(second.Encode().ToString(), "hp|2|12|");
}

// Kept entries are found by tag through an index: many distinct tags keep their order, a repeated tag replaces the
// first one's data in place, and section paths share their branches.
TEST(TaggedTypes, ManyKeptEntriesKeepTheirOrderAndARepeatedTagReplacesInPlace) {
    UnrecognizedTagsList kept;
    for (int i = 0; i < 20000; ++i) kept.Add("u" + std::to_string(i), "1");
    kept.Add("u7", "22");
    kept.Add(std::vector<std::string>{"b", "x"}, "1");
    kept.Add(std::vector<std::string>{"b", "y"}, "2");
    kept.Add(std::vector<std::string>{"b", "x"}, "3");
    ASSERT_EQ(kept.Count(), 20001);
    EXPECT_EQ(kept.Elements()[7].data, "22");
    EXPECT_EQ(kept.Elements()[8].tag, "u8");
    EXPECT_EQ(StdExtensions::Encode({kept.Elements().back()}).ToString(), "b|12|x|1|3|y|1|2||");

    UnrecognizedTagsList copy = kept;  // the index comes along with the entries
    copy.Add("u9", "99");
    copy.Add("new", "");
    EXPECT_EQ(copy.Count(), 20002);
    EXPECT_EQ(copy.Elements()[9].data, "99");
    EXPECT_EQ(kept.Elements()[9].data, "1");
    kept.Clear();
    kept.Add("u9", "5");
    EXPECT_EQ(kept.Count(), 1);
}

// A long list checks new entries against its index only a batch at a time. Whatever the mix of repeated tags,
// section paths, copies, clears and reads in between, it must read exactly as a plain list where each entry finds
// the first element with its tag on arrival.
TEST(TaggedTypes, KeptEntriesReadAsAPlainFirstTagWinsListWhateverComesBetween) {
    struct Node {
        std::string tag, data;
        std::vector<Node> children;
    };
    struct Model {
        std::vector<Node> nodes;
        static void add(std::vector<Node>& at, const std::vector<std::string>& path, size_t from,
                        const std::string& data) {
            Node* n = nullptr;
            for (Node& c : at)
                if (c.tag == path[from]) n = &c;
            if (!n) n = &at.emplace_back(Node{path[from], "", {}});
            if (from + 1 < path.size()) add(n->children, path, from + 1, data);
            else n->data = data;
        }
    };
    using Element = UnrecognizedTagsList::UnrecognizedElement;
    auto same = [](auto& self, const std::vector<Element>& got, const std::vector<Node>& want) -> bool {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i].tag != want[i].tag || got[i].data != want[i].data ||
                !self(self, got[i].elements, want[i].children))
                return false;
        return true;
    };

    struct Case {
        uint64_t seed;
        int distinctTags;  // few: mostly repeats; many: mostly new tags
        int operations;
    };
    for (const Case& c : {Case{1, 3, 400}, Case{2, 40, 3000}, Case{3, 900, 6000}, Case{4, 100000, 5000}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        dw::Random random(c.seed);
        UnrecognizedTagsList list;
        Model model;
        for (int op = 0; op < c.operations; ++op) {
            const int roll = random.range(0, 1000);
            std::string tag = "t" + std::to_string(random.range(0, c.distinctTags));
            std::string data = std::to_string(op);
            if (roll < 850) {
                list.Add(tag, data);
                Model::add(model.nodes, {tag}, 0, data);
            } else if (roll < 950) {
                // A section, sometimes two deep, whose tag may also be a top-level leaf's.
                std::vector<std::string> path{tag, "s" + std::to_string(random.range(0, 12))};
                if (roll < 900) path.push_back("x" + std::to_string(random.range(0, 3)));
                list.Add(path, data);
                Model::add(model.nodes, path, 0, data);
            } else if (roll < 985) {
                ASSERT_EQ(list.Count(), static_cast<int>(model.nodes.size())) << "operation " << op;
            } else if (roll < 998) {
                // Taken with entries still unsettled, by construction or by assignment; the source goes on.
                UnrecognizedTagsList constructed(list), assigned;
                assigned.Add("old", "");
                assigned = list;
                ASSERT_TRUE(same(same, constructed.Elements(), model.nodes)) << "operation " << op;
                ASSERT_TRUE(same(same, assigned.Elements(), model.nodes)) << "operation " << op;
            } else {
                list.Clear();
                model.nodes.clear();
            }
        }
        EXPECT_TRUE(same(same, list.Elements(), model.nodes));
        EXPECT_EQ(list.Count(), static_cast<int>(model.nodes.size()));
        list.Add("t0", "last");  // moved while unsettled
        Model::add(model.nodes, {"t0"}, 0, "last");
        UnrecognizedTagsList moved(std::move(list)), reassigned;
        reassigned.Add("old", "");
        reassigned = std::move(moved);
        EXPECT_TRUE(same(same, reassigned.Elements(), model.nodes));
    }
}

TEST(TaggedTypes, ChangingClassAndBackRestoresTheFirstConfigurationButCarriesSharedEntries) {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(make<Hammer>("w|1|2|", "g|1|1|"));
    ListMetaData ld("tools", /*keepTypeData=*/true);
    ld[0];  // the position has a record
    AbstractTaggedStdExtensions::TryChangeObjectType(tools, 0, CfgType<Tool>::Of<Saw>(), &ld);
    auto* saw = dynamic_cast<Saw*>(tools[0].get());
    ASSERT_NE(saw, nullptr);
    EXPECT_EQ(saw->grip, 1);  // both classes know the grip
    EXPECT_EQ(ld[0]._perTypeConfig["hammer"], "g|1|1|w|1|2|");
    saw->teeth = 30;
    saw->grip = 7;
    AbstractTaggedStdExtensions::TryChangeObjectType(tools, 0, CfgType<Tool>::Of<Hammer>(), &ld);
    auto* hammer = dynamic_cast<Hammer*>(tools[0].get());
    ASSERT_NE(hammer, nullptr);
    EXPECT_EQ(hammer->weight, 2);  // from its first configuration
    EXPECT_EQ(hammer->grip, 7);    // the latest value
    EXPECT_EQ(ld[0]._perTypeConfig["saw"], "g|1|7|t|2|30|");
    AbstractTaggedStdExtensions::TryChangeObjectType(tools, 5, CfgType<Tool>::Of<Saw>(), &ld);  // out of range
    EXPECT_EQ(tools.size(), 1u);
}

TEST(TaggedTypes, ChangingClassWithoutARecordCarriesStateAndReferencesOver) {
    struct Thing : dw::Handled {};
    Thing owner;
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(make<Hammer>("g|1|4|"));
    tools[0]->owner = &owner;
    AbstractTaggedStdExtensions::TryChangeObjectType(tools, 0, CfgType<Tool>::Of<Saw>(), nullptr);
    auto* saw = dynamic_cast<Saw*>(tools[0].get());
    ASSERT_NE(saw, nullptr);
    EXPECT_EQ(saw->grip, 4);
    EXPECT_EQ(saw->owner.get(), &owner);  // through the temporary holder
    EXPECT_EQ(saw->replaced, "hammer");
    EXPECT_TRUE(StdExtensions::TmpHolder().nestedReferences.empty());

    std::unique_ptr<Tool> same = make<Saw>();
    Tool* kept = same.get();
    AbstractTaggedStdExtensions::Replace_IfDifferent(Tool::taggedTypes(), same, CfgType<Tool>::Of<Saw>());
    EXPECT_EQ(same.get(), kept);
    AbstractTaggedStdExtensions::Replace_IfDifferent(Tool::taggedTypes(), same, CfgType<Tool>::Of<Hammer>());
    EXPECT_NE(dynamic_cast<Hammer*>(same.get()), nullptr);
    StdExtensions::TryCopy_Std_AndOtherData(saw, saw);  // into itself: nothing
    StdExtensions::TryCopy_Std_AndOtherData(saw, nullptr);
}

TEST(TaggedTypes, HoldersTurnReferencesIntoPositions) {
    struct Thing : dw::Handled {};
    struct Other : dw::Handled {};
    Thing a;
    Other b;
    StdSimpleReferenceHolder holder;
    EXPECT_EQ(holder.GetReferenceIndex(&a), 0);
    EXPECT_EQ(holder.GetReferenceIndex(&b), 1);
    EXPECT_EQ(holder.GetReferenceIndex(&a), 0);
    EXPECT_EQ(holder.GetReferenceIndex(nullptr), -1);
    EXPECT_EQ(holder.GetReferenced<Thing>(0), &a);
    EXPECT_EQ(holder.GetReferenced<Thing>(1), nullptr);  // not a Thing
    EXPECT_EQ(holder.GetReferenced<Other>(2), nullptr);
    EXPECT_EQ(holder.GetReferenced<Other>(-1), nullptr);

    CfgReferencesHolder asset;
    asset.Decode("x|1|1|listDta|9|insp|1|0||");
    EXPECT_EQ(asset._listMetaData.inspected, 0);
    EXPECT_EQ(asset.Encode().ToString(), "x|1|1|listDta|9|insp|1|0||");
    Hammer h;
    h.owner = &b;
    std::string text = CfgEncoder().Add("h", &h, &asset).ToString();
    EXPECT_EQ(text, "h|12|o|1|0|w|1|0||");
    Hammer back;
    EXPECT_TRUE(DecodeInto("o|1|0|", &back, &asset));
    EXPECT_EQ(back.owner.get(), &b);
}

TEST(TaggedTypes, AComponentReplacesItsKeptEntriesOnEveryRead) {
    testing_support::WorldFixture f;
    dw::Object& o = f.world->createObject("logic");
    ComponentCfg& c = o.addComponent<ComponentCfg>();
    c.Decode("a|1|1|db|1|3|");
    EXPECT_EQ(c.inspectedItems, 3);
    EXPECT_EQ(c.Encode().ToString(), "a|1|1|db|1|3|");
    c.Decode("b|1|2|");
    EXPECT_EQ(c.Encode().ToString(), "b|1|2|db|1|3|");
    c.inspectedItems = -1;
    EXPECT_EQ(CfgEncoder().TryAdd("o", &o).ToString(), "o|6|b|1|2||");
}
