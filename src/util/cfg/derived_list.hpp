// Derived-class lists: the ordered concrete classes that a base class declares, so a list of the base class can be
// written with each element's position as its tag and read back as the right class.
//
// A base class declares its list with a static function returning exactly `const DerivedList<Base>&`:
//
//     static const util::DerivedList<Shape>& derivedTypes() {
//         static const auto list = util::DerivedList<Shape>::Of<Sphere, Box>();
//         return list;
//     }
//
// Positions are stored in texts: append new classes at the end, never reorder. A class derived from Shape inherits
// the function but not the declaration (the return type names Shape), so lists of Sphere carry no positions.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace util {

// A class record: the class's identity and how to make a new object of it.
template <class Base>
struct CfgType {
    std::type_index type;
    std::unique_ptr<Base> (*create)();

    template <class D>
    requires std::derived_from<D, Base> && std::default_initializable<D>
    static CfgType Of() {
        return {std::type_index(typeid(D)), []() -> std::unique_ptr<Base> { return std::make_unique<D>(); }};
    }
};

template <class Base>
class DerivedList {
public:
    template <class... D>
    static DerivedList Of() {
        DerivedList list;
        (list.types_.push_back(CfgType<Base>::template Of<D>()), ...);
        return list;
    }

    size_t size() const { return types_.size(); }
    bool empty() const { return types_.empty(); }
    const CfgType<Base>& operator[](size_t i) const { return types_[i]; }
    auto begin() const { return types_.begin(); }
    auto end() const { return types_.end(); }

    // Position of the object's exact class, or -1 when the class is not in the list.
    int IndexOf(const Base& obj) const {
        std::type_index t(typeid(obj));
        for (size_t i = 0; i < types_.size(); ++i)
            if (types_[i].type == t) return static_cast<int>(i);
        return -1;
    }

private:
    std::vector<CfgType<Base>> types_;
};

template <class T>
concept DeclaresDerivedList = requires {
    { T::derivedTypes() } -> std::same_as<const DerivedList<T>&>;
};

}  // namespace util
