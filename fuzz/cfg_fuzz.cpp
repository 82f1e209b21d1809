// Fuzzes the Cfg decoder and decoding into library classes. The only allowed outcomes for any input are a return,
// util::CfgFormatError or std::out_of_range; anything else (a crash, a sanitizer report, another exception) is a
// finding. To cover another class, add a function below and a line to kSubjects.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system/log.hpp"
#include "util/cfg/cfg.hpp"
#include "util/cfg/utf16.hpp"
#include "util/countless/cfg_countless.hpp"
#include "util/countless/countless_cfg.hpp"
#include "util/lerp/linked_lerp.hpp"
#include "util/lerp/shader_property.hpp"
#include "util/logic/conditions.hpp"
#include "util/logic/logic_branch.hpp"
#include "util/logic/results.hpp"
#include "util/logic/values.hpp"

namespace {

using namespace util;
using namespace util::DecodeExtensions;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "cfg_fuzz: %s\n", what);
    std::abort();
}

// --- sample classes: a base with a derived-class list, a class that keeps what it does not know ---

struct Part : AbstractCfg {
    static const DerivedList<Part>& derivedTypes();
    using AbstractCfg::Decode;
};

struct Gear : Part {
    int teeth = 0;
    dw::Vec3 axis;
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add_IfNotZero("t", teeth).Add("ax", axis);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg == "t") teeth = ToInt(data);
        else if (tg == "ax") axis = ToVector3(data);
        else return false;
        return true;
    }
    using Part::Decode;
};

struct Spring : Part {
    std::vector<float> coils;
    std::map<std::string, std::string> notes;
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add("c", coils).Add_IfNotEmpty("n", notes);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg == "c") Decode_List(data, coils);
        else if (tg == "n") Decode_Dictionary(data, notes);
        else return false;
        return true;
    }
    using Part::Decode;
};

const DerivedList<Part>& Part::derivedTypes() {
    static const auto list = DerivedList<Part>::Of<Gear, Spring>();
    return list;
}

struct Machine : AbstractKeepUnrecognizedCfg {
    std::string name;
    dw::Color tint;
    dw::Quat rot;
    dw::Mat4 frame;
    std::vector<std::unique_ptr<Part>> parts;
    std::vector<std::unique_ptr<Gear>> spares;  // written as an array
    std::vector<std::vector<int>> groups;
    std::map<int, std::string> labels;
    std::unique_ptr<Machine> inner;

    CfgEncoder Encode() const override {
        CfgEncoder e = AbstractKeepUnrecognizedCfg::Encode();
        e.Add_IfNotEmpty("nm", name)
            .Add("tn", tint)
            .Add("r", rot)
            .Add("f", frame)
            .Add("p", parts)
            .Add("sp", std::span(spares))
            .Add_IfNotEmpty("g", groups)
            .Add("lb", labels)
            .Add("in", inner.get());
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg == "nm") name = std::string(data);
        else if (tg == "tn") tint = ToColor(data);
        else if (tg == "r") rot = ToQuaternion(data);
        else if (tg == "f") frame = ToMatrix4X4(data);
        else if (tg == "p") Decode_List(data, parts);
        else if (tg == "sp") Decode_Array(data, spares);
        else if (tg == "g") Decode_ListOfList(data, groups);
        else if (tg == "lb") Decode_Dictionary(data, labels);
        else if (tg == "in") DecodeInto(data, inner);
        else if (tg == "base")
            Decode_Base(
                data, [this](std::string_view t, std::string_view d) { return t == "nm" && (name = d, true); }, this,
                "base");
        else return false;
        return true;
    }
    using AbstractKeepUnrecognizedCfg::Decode;
};

// A class-tagged hierarchy: crews and cargo; "drone" is a tag this reader does not know.
struct Unit : AbstractCfg, IGotClassTag {
    static const TaggedTypesCfg& taggedTypes();
    const TaggedTypesCfg* AllTypes() const override { return &taggedTypes(); }
    using AbstractCfg::Decode;
};

struct Crew : Unit {
    static constexpr TaggedType<Crew> taggedType{"crew"};
    int size = 0;
    std::string_view ClassTag() const override { return taggedType.tag; }
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add_IfNotZero("n", size);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg != "n") return false;
        size = ToInt(data);
        return true;
    }
    using Unit::Decode;
};

struct Cargo : Unit {
    static constexpr TaggedType<Cargo> taggedType{"cargo"};
    std::string what;
    std::vector<std::unique_ptr<Unit>> inside;  // tagged lists nest
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add_IfNotEmpty("w", what).Add_Abstract("in", inside);
        return e;
    }
    std::string_view ClassTag() const override { return taggedType.tag; }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg == "w") what = std::string(data);
        else if (tg == "in") Decode_List(data, inside, taggedTypes());
        else return false;
        return true;
    }
    using Unit::Decode;
};

const TaggedTypesCfg& Unit::taggedTypes() {
    static const auto* types = new TaggedTypesCfg(TaggedTypesCfg::Of<Unit, Crew, Cargo>());
    return *types;
}

// A table nested in its own objects.
struct Folder : AbstractCfg {
    int id = 0;
    CountlessCfg<Folder> sub;
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add_IfNotZero("id", id).Add_IfNotDefault("sub", sub);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg == "id") id = ToInt(data);
        else if (tg == "sub") sub.Decode(data);
        else return false;
        return true;
    }
    using AbstractCfg::Decode;
};

// --- subjects ---

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs readPairs(std::string_view text) {
    Pairs out;
    CfgDecoder d(text);
    for (std::string_view tag : d) out.emplace_back(tag, d.GetData());
    return out;
}

// The framing itself: entries re-written by the encoder read back the same.
void fuzzDecoder(std::string_view text) {
    Pairs pairs = readPairs(text);
    CfgEncoder e;
    for (const auto& [tag, data] : pairs) e.Add_String(tag, data);
    if (e.Units() != utf16::length(e.View())) finding("the encoder's length count differs from the text's");
    Pairs again;
    try {
        again = readPairs(e.View());
    } catch (const std::exception&) {
        finding("the encoder wrote text that does not read back");
    }
    if (again != pairs) finding("re-encoded entries read back differently");
}

// What a nested text reads as, or where it breaks.
struct Outcome {
    Pairs pairs;
    size_t errorAt = std::string_view::npos;
    bool operator==(const Outcome&) const = default;
};

// `base`: where `text` starts in the outermost text being read (errors are located from there).
Outcome outcome(std::string_view text, size_t base = 0) {
    Outcome o;
    try {
        o.pairs = readPairs(text);
    } catch (const CfgFormatError& e) {
        o.pairs.clear();
        o.errorAt = e.offsetBytes() - base;
    }
    return o;
}

// Nested data read while its decoder is still reading (lengths counted the fast way when the data was
// well-formed) reads exactly as a copy of it read on its own.
void fuzzNested(std::string_view text) {
    CfgDecoder d(text);
    for (std::string_view tag : d) {
        (void)tag;
        std::string_view data = d.GetData();
        std::string copy(data);
        size_t base = static_cast<size_t>(data.data() - text.data());
        if (outcome(data, base) != outcome(copy)) finding("nested data reads differently in place and as a copy");
    }
}

void fuzzValues(std::string_view text) {
    (void)ToBool(text);
    (void)ToInt(text);
    (void)ToUInt(text);
    (void)ToFloat(text);
    (void)ToVector2(text);
    (void)ToVector3(text);
    (void)ToVector4(text);
    (void)ToQuaternion(text);
    (void)ToColor(text);
    (void)ToRect(text);
    (void)ToMatrix4X4(text);
    (void)ToBoneWeight(text);
    (void)ToLinearColor(text);
}

void fuzzCollections(std::string_view text) {
    std::vector<std::string> strings;
    Decode_List(text, strings);
    std::vector<int32_t> ints;
    Decode_List(text, ints);
    std::vector<float> floats;
    Decode_List(text, floats);
    std::vector<dw::Color> colors;
    Decode_List(text, colors);
    std::vector<dw::Mat4> matrices;
    Decode_Array(text, matrices);
    std::map<int, std::string> byIndex;
    Decode_Dictionary(text, byIndex);
    std::map<std::string, std::string> byName;
    Decode_Dictionary(text, byName);
}

// A class tree: what it writes after reading anything must read back without any error.
void fuzzObjects(std::string_view text) {
    Machine m;
    try {
        m.Decode(StdExtensions::ClearFromExternal(text));
    } catch (const CfgFormatError&) {
    } catch (const std::out_of_range&) {}
    std::string written;
    try {
        written = m.Encode().ToString();
    } catch (const CfgFormatError&) {
        return;  // refused as too deep to read back: allowed
    }
    Machine again;
    try {
        again.Decode(written);
    } catch (const std::exception&) {
        finding("a machine's own text does not read back");
    }
}

// Reads `text` into a fresh T; true when it read without a format or index error.
template <class T>
bool readInto(T& t, std::string_view text) {
    try {
        t.Decode(text);
        return true;
    } catch (const CfgFormatError&) {
    } catch (const std::out_of_range&) {}
    return false;
}

// A tree's own count matches the entries it holds.
void checkCount(const CountlessBase& tree) {
    std::vector<int> inds, vals;
    tree.GetAllOrdered(inds, vals);
    if (static_cast<size_t>(tree.Count()) != inds.size()) finding("a tree's count differs from its entries");
}

// What a tree writes after reading anything reads back without error, into the same entries.
template <class T>
void treeRoundTrip(std::string_view text) {
    T tree;
    readInto(tree, text);
    checkCount(tree);
    std::string written;
    try {
        written = tree.Encode().ToString();
    } catch (const CfgFormatError&) {
        return;  // refused as too deep to read back
    }
    T again;
    if (!readInto(again, written)) finding("a tree's own text does not read back");
    checkCount(again);
    if (again.Count() != tree.Count()) finding("a tree's own text reads back into other entries");
}

void fuzzCountless(std::string_view text) {
    treeRoundTrip<CountlessInt>(text);
    treeRoundTrip<CountlessBool>(text);
    treeRoundTrip<CountlessCfg<Part>>(text);
    treeRoundTrip<UnNullableCfg<Folder>>(text);
    UnNullableCfgLists<Gear> lists;
    readInto(lists, text);
    checkCount(lists);
}

// Written once, read and written again: the same text (the first write settles what the reader kept).
template <class Read, class Write>
void fixpoint(std::string_view text, Read read, Write write) {
    std::string first, second;
    try {
        read(text);
        first = write();
    } catch (const CfgFormatError&) {
        return;
    } catch (const std::out_of_range&) {
        return;
    }
    try {
        read(first);
        second = write();
    } catch (const std::exception&) {
        finding("text written after a read does not read back");
    }
    if (first != second) finding("text written after a read changes when read and written again");
}

void fuzzListMeta(std::string_view text) {
    std::unique_ptr<ListMetaData> ld;
    fixpoint(
        text,
        [&](std::string_view t) {
            ld = std::make_unique<ListMetaData>();
            ld->Decode(t);
        },
        [&] { return ld->Encode().ToString(); });
}

void fuzzTaggedList(std::string_view text) {
    std::vector<std::unique_ptr<Unit>> units;
    std::unique_ptr<ListMetaData> ld;
    fixpoint(
        text,
        [&](std::string_view t) {
            ld.reset();
            Decode_List(t, units, ld, Unit::taggedTypes());
        },
        [&] {
            CfgEncoder e;
            e.Add_Abstract("u", units, ld.get());
            CfgDecoder d(e.View());
            d.GetTag();
            return std::string(d.GetData());
        });
    std::vector<std::unique_ptr<Part>> parts;
    std::unique_ptr<ListMetaData> partsMeta;
    fixpoint(
        text,
        [&](std::string_view t) {
            partsMeta.reset();
            Decode_List(t, parts, partsMeta);
        },
        [&] {
            CfgEncoder e;
            e.Add("p", parts, partsMeta.get());
            CfgDecoder d(e.View());
            d.GetTag();
            return std::string(d.GetData());
        });
}

// The logic system's stores and trees: what they write after reading anything reads back into the same text,
// and testing, forcing and counting what was read stays within the allowed outcomes.
void fuzzLogic(std::string_view text) {
    Values values;
    fixpoint(
        text, [&](std::string_view t) { values.Decode(t); }, [&] { return values.Encode().ToString(); });

    ConditionBranch branch;
    fixpoint(
        text,
        [&](std::string_view t) {
            branch = ConditionBranch();
            branch.Decode(t);
        },
        [&] { return branch.Encode().ToString(); });
    Values scratch;
    (void)branch.CountRecursive();
    (void)branch.CheckConditions(scratch);
    (void)branch.TryForceTo(scratch, true);
    (void)branch.TryForceTo(scratch, false);
    for (const auto& c : branch._conditions)
        if (c) (void)c->IsItClaimable(1, scratch);

    LogicBranch<Result> logic;
    fixpoint(
        text,
        [&](std::string_view t) {
            logic = LogicBranch<Result>();
            logic.Decode(t);
        },
        [&] { return logic.Encode().ToString(); });
    std::vector<Result*> results;
    logic.CollectAll(results);
    for (Result* r : results) r->Apply(scratch);
}

// A fresh T reads the text; what it writes settles, and driving it for a frame stays within the allowed outcomes.
template <class T, class Make>
void settles(std::string_view text, Make make) {
    std::unique_ptr<T> v;
    fixpoint(
        text,
        [&](std::string_view t) {
            v = make();
            v->Decode(t);
        },
        [&] { return v->Encode().ToString(); });
}
template <class T>
void settles(std::string_view text) {
    settles<T>(text, [] { return std::make_unique<T>(); });
}

template <class T>
void drives(std::string_view text) {
    T v;
    readInto(v, text);
    LerpData ld;
    ld.Reset();
    std::vector<T*> values{&v};
    LinkedLerpingExtensions::Portion(values, ld);
    LinkedLerpingExtensions::Lerp(values, ld, false);
}

// Linked lerp values: the text carries modes (known and unknown), speeds and targets.
void fuzzLerp(std::string_view text) {
    settles<LinkedLerp::FloatValue>(text);
    settles<LinkedLerp::ColorValue>(text);
    settles<LinkedLerp::GraphicAlpha>(text);
    settles<LinkedLerp::GraphicColor>(text);
    settles<LinkedLerp::RectangleTransformAnchoredPositionValue>(text);
    settles<LinkedLerp::RectangleTransformWidthHeight>(text);
    settles<LinkedLerp::GraphicMaterialTextureTransition>(text);
    settles<LinkedLerp::RendererMaterialTextureTransition>(text);
    settles<LinkedLerp::TransformLocalPosition>(text);
    settles<LinkedLerp::TransformPosition>(text);
    settles<LinkedLerp::TransformLocalScale>(text);
    settles<LinkedLerp::MaterialFloat>(
        text, [] { return std::make_unique<LinkedLerp::MaterialFloat>("_Fade", 0.0f, 1.0f, nullptr, nullptr); });
    settles<LinkedLerp::MaterialColor>(text, [] {
        return std::make_unique<LinkedLerp::MaterialColor>("_Tint", dw::Color::clear(), 1.0f, nullptr, nullptr);
    });
    drives<LinkedLerp::FloatValue>(text);
    drives<LinkedLerp::ColorValue>(text);
}

// Shader parameter wrappers: names from text become parameter identifiers.
void fuzzShaderProperties(std::string_view text) {
    settles<ShaderProperty::FloatValue>(text);
    settles<ShaderProperty::ColorValue>(text);
    settles<ShaderProperty::VectorValue>(text);
    settles<ShaderProperty::MatrixValue>(text);
    settles<ShaderProperty::TextureValue>(text);
}

struct Subject {
    const char* name;
    void (*run)(std::string_view text);
};

const Subject kSubjects[] = {
    {"decoder", fuzzDecoder},
    {"nested", fuzzNested},
    {"values", fuzzValues},
    {"collections", fuzzCollections},
    {"objects", fuzzObjects},
    {"countless", fuzzCountless},
    {"list_meta", fuzzListMeta},
    {"tagged_list", fuzzTaggedList},
    {"logic", fuzzLogic},
    {"lerp", fuzzLerp},
    {"shader_properties", fuzzShaderProperties},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dw::log::setSink([](dw::log::Level, std::string_view) {});  // decoders log unknown tags: keep the run quiet
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const Subject& s : kSubjects) {
        try {
            s.run(text);
        } catch (const CfgFormatError&) {
        } catch (const std::out_of_range&) {
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cfg_fuzz: subject %s threw: %s\n", s.name, e.what());
            std::abort();
        } catch (...) {
            std::fprintf(stderr, "cfg_fuzz: subject %s threw a non-standard exception\n", s.name);
            std::abort();
        }
    }
    return 0;
}
