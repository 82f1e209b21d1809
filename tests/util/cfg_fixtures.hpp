// Small encodable classes shared by the Cfg tests.
#pragma once

#include <string>
#include <vector>

#include "util/cfg/cfg.hpp"

namespace cfg_fixtures {

using namespace util;

// The object of the format's worked example.
struct Crate : AbstractCfg {
    std::string name;
    int count = 0;
    bool vis = false;
    dw::Vec3 pos;
    dw::Color col;
    std::vector<int> ids;

    // Entries are written in the order of these calls, which is also the order a decoder meets
    // them. Add_String is used for the name; the other members go through the typed Add overloads.
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add_String("name", name)
            .Add("count", count)
            .Add_Bool("vis", vis)
            .Add("pos", pos)
            .Add("col", col)
            .Add("ids", ids);
        return e;
    }
    // Returning false tells the caller that the tag is unknown, and the object is then left
    // unchanged. This override would hide the other Decode overloads of the base class, so the
    // using-declaration below it brings them back.
    bool Decode(std::string_view tg, std::string_view data) override {
        using namespace DecodeExtensions;
        if (tg == "name") name = std::string(data);
        else if (tg == "count") count = ToInt(data);
        else if (tg == "vis") vis = ToBool(data);
        else if (tg == "pos") pos = ToVector3(data);
        else if (tg == "col") col = ToColor(data);
        else if (tg == "ids") Decode_List(data, ids);
        else return false;
        return true;
    }
    using AbstractCfg::Decode;
};

// A base class with a derived-class list: Sphere at position 0, Cube at 1; Blob is not in the list.
struct Shape : AbstractCfg, IGotClassTag {
    // Defined after Cube, because the list names both derived classes and they have to be declared
    // by then.
    static const DerivedList<Shape>& derivedTypes();
    const TaggedTypesCfg* AllTypes() const override { return nullptr; }
    using AbstractCfg::Decode;
};

struct Sphere : Shape {
    float r = 0;
    // The default argument makes this the default constructor too, while explicit stops a bare
    // float from turning into a Sphere.
    explicit Sphere(float radius = 0) : r(radius) {}
    std::string_view ClassTag() const override { return "sphere"; }
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add("r", r);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg != "r") return false;
        r = DecodeExtensions::ToFloat(data);
        return true;
    }
    using Shape::Decode;
};

struct Cube : Shape {
    float w = 0;
    explicit Cube(float width = 0) : w(width) {}
    std::string_view ClassTag() const override { return "cube"; }
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add("w", w);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg != "w") return false;
        w = DecodeExtensions::ToFloat(data);
        return true;
    }
    using Shape::Decode;
};

struct Blob : Shape {
    std::string_view ClassTag() const override { return "blob"; }
    // An empty encoder: a Blob has no members to write, and its Decode accepts no tag.
    CfgEncoder Encode() const override { return CfgEncoder(); }
    bool Decode(std::string_view, std::string_view) override { return false; }
    using Shape::Decode;
};

inline const DerivedList<Shape>& Shape::derivedTypes() {
    // Built on the first call and shared from then on, so the returned reference stays valid. The
    // order of the template arguments sets the positions.
    static const auto list = DerivedList<Shape>::Of<Sphere, Cube>();
    return list;
}

// A guarded object that can hold another one, so a chain can loop back to itself.
struct Node : AbstractCfg {
    int value = 0;
    // Not owned: whoever links nodes keeps them alive. Pointing it at the node itself, or at an
    // earlier one, makes the loop.
    const Node* next = nullptr;
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add("v", value).Add("next", next);
        return e;
    }
    // Reads back "v" alone. "next" is written by Encode but refused here, so decoding never
    // changes the pointer.
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg != "v") return false;
        value = DecodeExtensions::ToInt(data);
        return true;
    }
    using AbstractCfg::Decode;
};

// Keeps references in a plain table, as the reference holders do.
struct TableKeeper : ICfgSerializeNestedReferences {
    std::vector<dw::Ref<dw::Handled>> table;
    int GetReferenceIndex(dw::Handled* obj) override {
        // An object already in the table keeps its first index, so asking twice adds nothing.
        // Entries are never removed by these methods, which keeps the indices handed out earlier
        // valid.
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].get() == obj) return static_cast<int>(i);
        table.emplace_back(obj);
        // The new object sits at the end: the first one stored gets 0, the second 1.
        return static_cast<int>(table.size()) - 1;
    }
    dw::Handled* GetReferencedObject(int index) override {
        // An index outside the table gives null instead of an error. The sign is tested first, so
        // the cast below sees no negative number.
        if (index < 0 || static_cast<size_t>(index) >= table.size()) return nullptr;
        return table[static_cast<size_t>(index)].get();
    }
};

}  // namespace cfg_fixtures
