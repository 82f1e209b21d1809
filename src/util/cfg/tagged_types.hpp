// Class tags: a base class registers its concrete classes under short tags, so a value or list of the base class
// can be written with each object's tag and read back as the right class.
//
// A concrete class carries its tag as a static member whose type names the class itself (so a class derived from
// it does not inherit the tag), and answers ClassTag() with it:
//
//     struct Sphere : Shape {
//         static constexpr util::TaggedType<Sphere> taggedType{"sphere", "Ball"};   // display name optional
//         std::string_view ClassTag() const override { return taggedType.tag; }
//     };
//
// The base class (an IGotClassTag) declares its registry, built from an explicit ordered list of its concrete
// classes (a class without a tag is skipped; positions and tags end up in texts, so the order is fixed here and
// never taken from static initialisation). The registry is made on first use and never destroyed:
//
//     static const util::TaggedTypesCfg& taggedTypes() {
//         static const auto* types = new util::TaggedTypesCfg(util::TaggedTypesCfg::Of<Shape, Sphere, Box>());
//         return *types;
//     }
//     const util::TaggedTypesCfg* AllTypes() const override { return &taggedTypes(); }
//
// Classes derived from the base find the same registry (the function is inherited).
#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "util/cfg/cfg_interfaces.hpp"
#include "util/cfg/class_name.hpp"
#include "util/cfg/derived_list.hpp"

namespace util {

// The tag declaration of the concrete class D.
template <class D>
struct TaggedType {
    constexpr TaggedType(std::string_view tag_, std::string_view displayName_ = {})
        : tag(tag_), displayName(displayName_) {}
    std::string_view tag;
    std::string_view displayName;  // empty: the tag
    constexpr std::string_view DisplayName() const { return displayName.empty() ? tag : displayName; }
};

template <class D>
concept CarriesTaggedType = requires {
    { D::taggedType } -> std::convertible_to<const TaggedType<D>&>;
};

// An object that has just replaced an object of another class (a class change in a list).
class ICanChangeClass {
public:
    virtual ~ICanChangeClass() = default;
    virtual void OnClassTypeChange(const ICfg* previousInstance) = 0;
};

class TaggedTypesCfg {
public:
    // One candidate class of the registry.
    struct Class {
        std::type_index type;
        std::string name;         // the class's own name, for messages
        std::string tag;          // empty for a class that carries no tag
        std::string displayName;  // the tag unless the class gives one
        bool tagged = false;
        std::unique_ptr<ICfg> (*createCfg)() = nullptr;
        void (*createCore)() = nullptr;  // std::unique_ptr<Core> (*)(), stored type-erased
    };

    // Moving keeps the class records in place (the built lists point at them); copying is not needed.
    TaggedTypesCfg(TaggedTypesCfg&&) noexcept = default;
    TaggedTypesCfg& operator=(TaggedTypesCfg&&) noexcept = default;
    TaggedTypesCfg(const TaggedTypesCfg&) = delete;
    TaggedTypesCfg& operator=(const TaggedTypesCfg&) = delete;

    // The registry of `Core` over its concrete classes D..., in this order.
    template <class Core, class... D>
    requires(std::derived_from<D, Core>&&...) static TaggedTypesCfg Of();

    // Built on first use of any of these.
    const std::map<std::string, const Class*, std::less<>>& TaggedTypes() const;
    const std::vector<std::string>& Keys() const;
    const std::vector<const Class*>& Types() const;
    const std::vector<std::string>& DisplayNames() const;
    auto begin() const { return Types().begin(); }
    auto end() const { return Types().end(); }

    std::type_index CoreType() const { return _coreType; }
    // The tag of a registered class; none when it is not registered.
    std::optional<std::string_view> Tag(std::type_index type) const;
    // The registered class of a tag (compared exactly), or null.
    const Class* Find(std::string_view tag) const;
    // A new object of the class registered under `tag`; null when there is none or it is not a T.
    template <class T>
    std::unique_ptr<T> Create(std::string_view tag) const;
    // The class record of a registered tag, for a registry whose base class is T.
    template <class T>
    std::optional<CfgType<T>> TypeOf(std::string_view tag) const;

    // Forgets the built lists, so the next use builds (and reports) them again (tests).
    void Reset() const;

private:
    explicit TaggedTypesCfg(std::type_index core) : _coreType(core) {}
    void Build() const;

    std::type_index _coreType;
    std::vector<Class> _candidates;
    mutable bool _built = false;
    mutable std::vector<std::string> _keys;
    mutable std::vector<const Class*> _types;
    mutable std::vector<std::string> _displayNames;
    mutable std::map<std::string, const Class*, std::less<>> _dictionary;
};

template <class T>
concept DeclaresTaggedTypes = requires {
    { T::taggedTypes() } -> std::same_as<const TaggedTypesCfg&>;
};

namespace StdExtensions {
namespace detail {
void LogNoTaggedTypes(std::string_view className);
}

// The registry declared for T or a base class of it; null when T is not an IGotClassTag or declares none (development
// builds report the latter).
template <class T>
const TaggedTypesCfg* TryGetTaggedClasses() {
    if constexpr (!std::derived_from<T, IGotClassTag>) {
        return nullptr;
    } else if constexpr (DeclaresTaggedTypes<T>) {
        return &T::taggedTypes();
    } else {
#ifndef NDEBUG
        detail::LogNoTaggedTypes(ClassName(typeid(T)));
#endif
        return nullptr;
    }
}

// The registry of the object's declared class.
template <class T>
const TaggedTypesCfg* GetTaggedTypes_Safe(const T*) {
    return TryGetTaggedClasses<T>();
}
}  // namespace StdExtensions

namespace AbstractTaggedStdExtensions {
// The first element whose class tag is `tag`; null for an absent list or an empty tag. Lists of owned objects or of
// pointers.
template <class P>
auto TryGetByTag(const std::vector<P>* lst, std::string_view tag) -> decltype(&*std::declval<const P&>()) {
    if (!lst || tag.empty()) return nullptr;
    for (const P& e : *lst)
        if (e && e->ClassTag() == tag) return &*e;
    return nullptr;
}

// Replaces `obj` by a new object of `newType` when its class differs; nothing is carried over.
template <class T>
void Replace_IfDifferent(const TaggedTypesCfg&, std::unique_ptr<T>& obj, const CfgType<T>& newType) {
    if (obj && std::type_index(typeid(*obj)) == newType.type) return;
    obj = newType.create();
}
}  // namespace AbstractTaggedStdExtensions

// --- template definitions ---

template <class Core, class... D>
requires(std::derived_from<D, Core>&&...) TaggedTypesCfg TaggedTypesCfg::Of() {
    TaggedTypesCfg cfg{std::type_index(typeid(Core))};
    auto add = [&cfg]<class C>() {
        static_assert(std::derived_from<C, ICfg>, "classes of a tag registry are encodable");
        Class c{std::type_index(typeid(C)), ClassName(typeid(C)), {}, {}, false, nullptr, nullptr};
        if constexpr (CarriesTaggedType<C>) {
            const TaggedType<C>& t = C::taggedType;
            c.tag = std::string(t.tag);
            c.displayName = std::string(t.DisplayName());
            c.tagged = true;
        }
        c.createCfg = []() -> std::unique_ptr<ICfg> { return std::make_unique<C>(); };
        std::unique_ptr<Core> (*core)() = []() -> std::unique_ptr<Core> { return std::make_unique<C>(); };
        c.createCore = reinterpret_cast<void (*)()>(core);
        cfg._candidates.push_back(std::move(c));
    };
    (add.template operator()<D>(), ...);
    return cfg;
}

template <class T>
std::unique_ptr<T> TaggedTypesCfg::Create(std::string_view tag) const {
    const Class* c = Find(tag);
    if (!c) return nullptr;
    if (std::type_index(typeid(T)) == _coreType) return reinterpret_cast<std::unique_ptr<T> (*)()>(c->createCore)();
    std::unique_ptr<ICfg> made = c->createCfg();
    T* as = dynamic_cast<T*>(made.get());
    if (!as) return nullptr;
    made.release();
    return std::unique_ptr<T>(as);
}

template <class T>
std::optional<CfgType<T>> TaggedTypesCfg::TypeOf(std::string_view tag) const {
    if (std::type_index(typeid(T)) != _coreType) return std::nullopt;
    const Class* c = Find(tag);
    if (!c) return std::nullopt;
    return CfgType<T>{c->type, reinterpret_cast<std::unique_ptr<T> (*)()>(c->createCore)};
}

}  // namespace util
