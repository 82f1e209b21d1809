// Component fields and operations, declared once next to each class.
//
//   class PlaceToUse : public dw::Component {
//       DW_COMPONENT(PlaceToUse)
//   public:
//       int itemPrice = 0;
//       dw::Ref<dw::Transform> myTransform;
//       void UpdateItemCount();
//       static void describe(dw::Fields<PlaceToUse>& f) {
//           f.field("itemPrice", &PlaceToUse::itemPrice).required();
//           f.field("myTransform", &PlaceToUse::myTransform);
//           f.state("itemAmount", &PlaceToUse::itemAmount);   // shown in dumps, never read from files
//           f.op("UpdateItemCount", &PlaceToUse::UpdateItemCount);
//       }
//   };
//
// The content loader sets fields from files through this list, the headless dump prints them, and buttons bind
// operations by name. Value kinds: bool, int, float, double, text, 2/3/4-vectors, rotations (Euler degrees in
// files), colours ("#RRGGBB[AA]"), enumerations by member name (DW_ENUM), references to objects, transforms and
// components ("#id", "#id:Comp", "#inst/child", "#self"), templates ("@name"), lists of these ("#id/slot*" for all
// generated children) and plain structs that have their own describe().
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/component.hpp"
#include "platform/core/object.hpp"
#include "platform/math/math.hpp"

namespace dw {

class Template;
class World;
using TemplateRef = std::shared_ptr<const Template>;
using Json = nlohmann::json;

// Member names of an enumeration, found by argument-dependent lookup:
//   DW_ENUM(UseType, {"pickingDocuments", UseType::pickingDocuments}, ...)
// placed in the enumeration's own namespace.
#define DW_ENUM(E, ...)                                                                                                \
    inline const std::vector<std::pair<std::string_view, E>>& dwEnumMembers(E) {                                       \
        static const std::vector<std::pair<std::string_view, E>> members{__VA_ARGS__};                                 \
        return members;                                                                                                \
    }

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    dwEnumMembers(e);
};

template <class E>
std::string_view enumName(E e) {
    for (auto& [n, v] : dwEnumMembers(E{}))
        if (v == e) return n;
    return {};
}

// How references in a value are resolved while content is read.
class ReadContext {
public:
    virtual ~ReadContext() = default;
    // The world the content is being built into (assets such as sound clips are looked up through it).
    virtual World& world() = 0;
    // The object named by a reference text ("#id", "#inst/child", "#self"); null with `error` set otherwise.
    virtual Object* resolveObject(std::string_view ref, std::string& error) = 0;
    // "#id/prefix*": the generated children of an object, in index order.
    virtual std::vector<Object*> resolveObjects(std::string_view ref, std::string& error) = 0;
    // "@name": a template.
    virtual TemplateRef resolveTemplate(std::string_view ref, std::string& error) = 0;
};

// --- value codecs: return an error text, empty on success ---
namespace reflect {
std::string read(const Json& j, bool& v, ReadContext& c);
std::string read(const Json& j, int& v, ReadContext& c);
std::string read(const Json& j, uint64_t& v, ReadContext& c);
std::string read(const Json& j, float& v, ReadContext& c);
std::string read(const Json& j, double& v, ReadContext& c);
std::string read(const Json& j, std::string& v, ReadContext& c);
std::string read(const Json& j, Vec2& v, ReadContext& c);
std::string read(const Json& j, Vec3& v, ReadContext& c);
std::string read(const Json& j, Vec4& v, ReadContext& c);
std::string read(const Json& j, Quat& v, ReadContext& c);
std::string read(const Json& j, Color& v, ReadContext& c);
std::string read(const Json& j, Ref<Object>& v, ReadContext& c);
std::string read(const Json& j, Ref<Transform>& v, ReadContext& c);
std::string read(const Json& j, TemplateRef& v, ReadContext& c);
std::string read(const Json& j, std::vector<Ref<Object>>& v, ReadContext& c);
std::string read(const Json& j, std::vector<Ref<Transform>>& v, ReadContext& c);
// A component reference: `accepts` tells whether a component has the wanted type.
std::string readComponent(const Json& j, Component*& out, ReadContext& c, std::string_view wanted,
                          bool (*accepts)(Component*));
std::string readEnum(const Json& j, int& out, const std::vector<std::pair<std::string_view, int>>& members);

void write(Json& out, bool v);
void write(Json& out, int v);
void write(Json& out, uint64_t v);
void write(Json& out, float v);
void write(Json& out, double v);
void write(Json& out, const std::string& v);
void write(Json& out, Vec2 v);
void write(Json& out, Vec3 v);
void write(Json& out, Vec4 v);
void write(Json& out, Quat v);
void write(Json& out, Color v);
void write(Json& out, const Ref<Object>& v);
void write(Json& out, const Ref<Transform>& v);
void write(Json& out, const TemplateRef& v);
void writeComponent(Json& out, const Component* c);
void writeEnum(Json& out, std::string_view name, int raw);

// Small JSON accessors, so templates here need no full JSON header.
bool isArray(const Json& j);
bool isObject(const Json& j);
bool isString(const Json& j);
size_t size(const Json& j);
const Json& at(const Json& j, size_t i);
const Json* find(const Json& j, std::string_view key);
std::vector<std::string> keys(const Json& j);
std::string describe(const Json& j);  // short text of a value for messages
Json& setArray(Json& j);              // makes j an empty array
Json& setObject(Json& j);             // makes j an empty object
Json& push(Json& array);              // appends a null element, returns it
Json& member(Json& object, std::string_view key);
}  // namespace reflect

template <class S>
class Fields;

template <class T>
concept Described = requires(Fields<T>& f) {
    T::describe(f);
};

namespace reflect {
template <class T>
requires std::derived_from<T, Component> std::string read(const Json& j, Ref<T>& v, ReadContext& c) {
    Component* comp = nullptr;
    std::string e =
        readComponent(j, comp, c, T::kTypeName, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; });
    if (e.empty()) v = comp ? dynamic_cast<T*>(comp) : nullptr;
    return e;
}
template <class T>
requires std::derived_from<T, Component>
void write(Json& out, const Ref<T>& v) { writeComponent(out, v.get()); }

template <NamedEnum E>
std::string read(const Json& j, E& v, ReadContext&) {
    static const std::vector<std::pair<std::string_view, int>> members = [] {
        std::vector<std::pair<std::string_view, int>> m;
        for (auto& [n, e] : dwEnumMembers(E{})) m.emplace_back(n, static_cast<int>(e));
        return m;
    }();
    int raw = 0;
    std::string e = readEnum(j, raw, members);
    if (e.empty()) v = static_cast<E>(raw);
    return e;
}
template <NamedEnum E>
void write(Json& out, E v) {
    writeEnum(out, enumName(v), static_cast<int>(v));
}

template <class V>
std::string read(const Json& j, std::vector<V>& v, ReadContext& c);
template <class V>
void write(Json& out, const std::vector<V>& v);
template <Described S>
std::string read(const Json& j, S& v, ReadContext& c);
template <Described S>
void write(Json& out, const S& v);
}  // namespace reflect

// One declared field or operation of a class, with its codec bound.
struct FieldInfo {
    std::string name;
    bool required = false;
    bool stateOnly = false;  // dumped, never read from content
    std::function<std::string(void* self, const Json& value, ReadContext& c)> read;
    std::function<void(const void* self, Json& out)> write;
};

struct OpInfo {
    enum class Arg { none, integer, text };
    std::string name;
    Arg arg = Arg::none;
    std::function<void(void* self, int, const std::string&)> call;
};

template <class C>
class Fields {
public:
    class Entry {
    public:
        explicit Entry(FieldInfo& f) : f_(f) {}
        // A file that names this component must give this field.
        Entry& required() {
            f_.required = true;
            return *this;
        }

    private:
        FieldInfo& f_;
    };

    // Members of base classes count too (a label's colour is its graphic's).
    template <class V, class M>
    requires std::is_base_of_v<M, C> Entry field(std::string name, V M::*member) {
        return Entry(add(std::move(name), member, false));
    }
    template <class V, class M>
    requires std::is_base_of_v<M, C> Entry state(std::string name, V M::*member) {
        return Entry(add(std::move(name), member, true));
    }
    // A value behind a getter and a setter (values that keep an invariant, such as a clamped fill).
    template <class G, class V>
    Entry property(std::string name, G (C::*get)() const, void (C::*set)(V)) {
        using T = std::decay_t<G>;
        FieldInfo f;
        f.name = std::move(name);
        f.read = [set](void* self, const Json& j, ReadContext& c) {
            using reflect::read;
            T v{};
            std::string e = read(j, v, c);
            if (e.empty()) (static_cast<C*>(self)->*set)(v);
            return e;
        };
        f.write = [get](const void* self, Json& out) {
            using reflect::write;
            write(out, static_cast<T>((static_cast<const C*>(self)->*get)()));
        };
        fields_.push_back(std::move(f));
        return Entry(fields_.back());
    }
    void op(std::string name, void (C::*fn)()) {
        ops_.push_back({std::move(name), OpInfo::Arg::none,
                        [fn](void* self, int, const std::string&) { (static_cast<C*>(self)->*fn)(); }});
    }
    void op(std::string name, void (C::*fn)(int)) {
        ops_.push_back({std::move(name), OpInfo::Arg::integer,
                        [fn](void* self, int i, const std::string&) { (static_cast<C*>(self)->*fn)(i); }});
    }
    void op(std::string name, void (C::*fn)(const std::string&)) {
        ops_.push_back({std::move(name), OpInfo::Arg::text,
                        [fn](void* self, int, const std::string& s) { (static_cast<C*>(self)->*fn)(s); }});
    }

    std::vector<FieldInfo>& fields() { return fields_; }
    std::vector<OpInfo>& ops() { return ops_; }

private:
    template <class V, class M>
    FieldInfo& add(std::string name, V M::*member, bool stateOnly) {
        FieldInfo f;
        f.name = std::move(name);
        f.stateOnly = stateOnly;
        // Unqualified calls: value kinds declared beside their own types (button bindings, sound clips) are found
        // by argument-dependent lookup.
        f.read = [member](void* self, const Json& j, ReadContext& c) {
            using reflect::read;
            return read(j, static_cast<C*>(self)->*member, c);
        };
        f.write = [member](const void* self, Json& out) {
            using reflect::write;
            write(out, static_cast<const C*>(self)->*member);
        };
        fields_.push_back(std::move(f));
        return fields_.back();
    }
    std::vector<FieldInfo> fields_;
    std::vector<OpInfo> ops_;
};

// The field list of a plain struct or a component type, built once.
template <class T>
const std::vector<FieldInfo>& fieldsOf() {
    static const std::vector<FieldInfo> list = [] {
        Fields<T> f;
        if constexpr (Described<T>) T::describe(f);
        return std::move(f.fields());
    }();
    return list;
}

namespace reflect {
template <class V>
std::string read(const Json& j, std::vector<V>& v, ReadContext& c) {
    if (!isArray(j)) return "expected a list, got " + describe(j);
    std::vector<V> out(size(j));
    for (size_t i = 0; i < out.size(); ++i) {
        std::string e = read(at(j, i), out[i], c);
        if (!e.empty()) return "element " + std::to_string(i) + ": " + e;
    }
    v = std::move(out);
    return {};
}
template <class V>
void write(Json& out, const std::vector<V>& v) {
    Json& arr = setArray(out);
    for (const V& e : v) write(push(arr), e);
}
std::string readStruct(const Json& j, void* self, const std::vector<FieldInfo>& fields, ReadContext& c);
void writeStruct(Json& out, const void* self, const std::vector<FieldInfo>& fields);
template <Described S>
std::string read(const Json& j, S& v, ReadContext& c) {
    return readStruct(j, &v, fieldsOf<S>(), c);
}
template <Described S>
void write(Json& out, const S& v) {
    writeStruct(out, &v, fieldsOf<S>());
}
}  // namespace reflect

// A component type known to content files.
struct ComponentType {
    std::string name;
    std::function<Component&(Object&)> add;
    std::function<bool(const Component&)> is;  // exactly this type
    // The address the field and operation functions expect (the most-derived object).
    std::function<void*(Component&)> self;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
};

// Process-wide list of the component types that content can name. Filled from explicit lists
// (registerPlatformComponents, the game's own list), never from static initialisation.
class ComponentRegistry {
public:
    static ComponentRegistry& instance();

    template <class T>
    void add() {
        if (find(T::kTypeName)) return;
        ComponentType t;
        t.name = std::string(T::kTypeName);
        if constexpr (std::is_default_constructible_v<T>)
            t.add = [](Object& o) -> Component& { return o.addComponent<T>(); };
        t.is = [](const Component& c) { return c.typeName() == T::kTypeName; };
        t.self = [](Component& c) -> void* { return static_cast<T*>(&c); };
        Fields<T> f;
        if constexpr (Described<T>) T::describe(f);
        t.fields = std::move(f.fields());
        t.ops = std::move(f.ops());
        types_.push_back(std::move(t));
    }
    const ComponentType* find(std::string_view name) const;
    const ComponentType* typeOf(const Component& c) const { return find(c.typeName()); }
    const std::vector<ComponentType>& types() const { return types_; }

private:
    std::vector<ComponentType> types_;
};

// The engine's own component types.
void registerPlatformComponents(ComponentRegistry& registry);

// Every declared field of a component as a JSON object (dumps and tools).
void dumpFields(const Component& c, Json& out);

// Calls an operation of a component by name. False when the component's type has no such operation or the argument
// does not fit.
bool callOperation(Component& c, std::string_view op, const std::string& arg = {});

}  // namespace dw
