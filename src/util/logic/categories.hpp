// Category trees: content organised under numbered categories.
//
// Texts:
//   CategoryRoot<T>  "s" = the categories (always), "i" = inspected when >= 0, "fi" = the next index to hand out
//   Category<T>      "n" = name, "i" = index (both always), "s" = sub-categories when any, "in" when >= 0
//   PickedCategory   "p" = the index path of a chosen category, when not empty
//
// Every category of a tree is registered in its root's `allSubs` under its index. A category registers with the
// root that is `current` when it is made (at the root's next free index); a root is current while it encodes or
// decodes itself, so categories read from text register with it, again under their stored index once read. A
// category is registered under one index at a time and unregisters itself when destroyed; a root that goes first
// lets its registered categories know. Categories and roots are not copyable or movable: they are registered by
// address.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/log.hpp"
#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_interfaces.hpp"
#include "util/cfg/decode_extensions.hpp"
#include "util/countless/countless.hpp"
#include "util/logic/values.hpp"

namespace util {

class PickedCategory : public AbstractCfg {
public:
    std::vector<int> path;

    PickedCategory() = default;
    explicit PickedCategory(std::vector<int> p) : path(std::move(p)) {}

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractCfg::Decode;
};

class ICategorized {
public:
    virtual ~ICategorized() = default;
    virtual std::vector<PickedCategory>& MyCategories() = 0;
    virtual void MyCategories(std::vector<PickedCategory> value) = 0;
};

template <class T>
class Category;

template <class T>
class CategoryRoot : public AbstractCfg {
public:
    // Not stored: every registered category of the tree by index. Declared before the categories, which
    // unregister from it as they go.
    Countless<Category<T>*> allSubs;
    std::vector<std::unique_ptr<Category<T>>> subCategories;
    int inspected = -1;
    int unusedIndex = 0;

    // The root that categories made now register with: a root made on first use, or the one encoding or
    // decoding itself.
    static CategoryRoot*& current() {
        static CategoryRoot* c = DefaultRoot();
        return c;
    }
    // Current becomes the first-use root again, emptied (tests).
    static void ResetCurrent() {
        CategoryRoot* d = DefaultRoot();
        d->subCategories.clear();
        d->inspected = -1;
        d->unusedIndex = 0;
        current() = d;
    }

    // Makes this root current for its lifetime.
    class Scope {
    public:
        explicit Scope(const CategoryRoot& root) : previous_(current()) {
            current() = const_cast<CategoryRoot*>(&root);
        }
        ~Scope() { current() = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CategoryRoot* previous_;
    };

    CategoryRoot() = default;
    CategoryRoot(const CategoryRoot&) = delete;
    CategoryRoot& operator=(const CategoryRoot&) = delete;
    ~CategoryRoot() override;

    // A new category at the end of the top level (registered with this root).
    Category<T>& AddCategory(std::string name);
    // The registered category of `index`, or null.
    Category<T>* Find(int index) const { return index < 0 ? nullptr : allSubs.Get(index); }
    // The category a picked path leads to, following the tree from the top; null when the path leads nowhere.
    Category<T>* Find(const PickedCategory& picked) const;

    CfgEncoder Encode() const override;
    void Decode(std::string_view data) override;
    bool Decode(std::string_view tg, std::string_view data) override;

private:
    friend class Category<T>;
    static CategoryRoot* DefaultRoot() {
        static auto* root = new CategoryRoot();
        return root;
    }
    void Register(Category<T>& c, int index);
    void Unregister(Category<T>& c, int index) {
        if (index >= 0 && allSubs.Get(index) == &c) allSubs.Set(index, nullptr);
    }
};

template <class T>
class Category : public AbstractCfg, public IGotIndex {
public:
    std::string name;
    std::vector<std::unique_ptr<Category>> subCategories;
    int _inspected = -1;
    // Not stored, not owned: the content filed under this category.
    std::vector<T*> elements;

    // Registers with the current root at its next free index. An index some category holds is skipped: while a
    // tree is read, the categories already read sit at their stored indexes, which may lie ahead of the root's
    // next index, and must not be pushed out by a newcomer that takes its own stored index a moment later.
    Category() {
        CategoryRoot<T>* root = CategoryRoot<T>::current();
        int index = root->unusedIndex;
        while (index >= 0 && root->allSubs.Get(index)) index = logic_math::Add(index, 1);
        root->unusedIndex = logic_math::Add(index, 1);
        root->Register(*this, index);
    }
    explicit Category(std::string n) : Category() { name = std::move(n); }
    Category(const Category&) = delete;
    Category& operator=(const Category&) = delete;
    ~Category() override {
        if (_root) _root->Unregister(*this, _index);
    }

    int IndexForPEGI() const override { return _index; }
    // The root this category is registered with (null once that root is gone).
    CategoryRoot<T>* Root() const { return _root; }
    Category& AddCategory(std::string n) {
        subCategories.push_back(std::make_unique<Category>(std::move(n)));
        return *subCategories.back();
    }

    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add_String("n", name).Add("i", _index).Add_IfNotEmpty("s", subCategories).Add_IfNotNegative("in", _inspected);
        return e;
    }
    // Reads the entries, then registers again under the index read (with the current root).
    void Decode(std::string_view data) override {
        _readIndex = _index;
        AbstractCfg::Decode(data);
        CategoryRoot<T>::current()->Register(*this, _readIndex);
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        using namespace DecodeExtensions;
        if (tg == "n") name = std::string(data);
        else if (tg == "i") _readIndex = ToInt(data);
        else if (tg == "s") Decode_List(data, subCategories);
        else if (tg == "in") _inspected = ToInt(data);
        else return false;
        return true;
    }

private:
    friend class CategoryRoot<T>;
    CategoryRoot<T>* _root = nullptr;
    int _index = -1;
    // The index of the text being read; it takes effect (with the registration) once the whole text is read.
    int _readIndex = -1;
};

// --- CategoryRoot definitions ---

template <class T>
CategoryRoot<T>::~CategoryRoot() {
    if (current() == this) current() = DefaultRoot();
    // Categories registered here but owned elsewhere must not reach back into this root.
    std::vector<int> inds;
    for (Category<T>* c : allSubs.GetAllObjs(inds)) c->_root = nullptr;
    subCategories.clear();
}

template <class T>
void CategoryRoot<T>::Register(Category<T>& c, int index) {
    if (c._root) c._root->Unregister(c, c._index);
    if (index < 0) {
        // A negative index cannot be registered: the category stays out of the table.
        dw::log::warn("category '{}': index {} is negative, so it is not registered with its root", c.name, index);
        c._root = nullptr;
        c._index = index;
        return;
    }
    c._root = this;
    c._index = index;
    if (Category<T>* previous = allSubs.Get(index); previous && previous != &c) previous->_root = nullptr;
    allSubs.Set(index, &c);
}

template <class T>
Category<T>& CategoryRoot<T>::AddCategory(std::string name) {
    Scope scope(*this);
    subCategories.push_back(std::make_unique<Category<T>>(std::move(name)));
    return *subCategories.back();
}

template <class T>
Category<T>* CategoryRoot<T>::Find(const PickedCategory& picked) const {
    const std::vector<std::unique_ptr<Category<T>>>* level = &subCategories;
    Category<T>* found = nullptr;
    for (int index : picked.path) {
        found = nullptr;
        for (const auto& c : *level)
            if (c && c->IndexForPEGI() == index) {
                found = c.get();
                break;
            }
        if (!found) return nullptr;
        level = &found->subCategories;
    }
    return found;
}

template <class T>
CfgEncoder CategoryRoot<T>::Encode() const {
    Scope scope(*this);
    CfgEncoder e;
    e.Add("s", subCategories).Add_IfNotNegative("i", inspected).Add("fi", unusedIndex);
    return e;
}

template <class T>
void CategoryRoot<T>::Decode(std::string_view data) {
    Scope scope(*this);
    AbstractCfg::Decode(data);
}

template <class T>
bool CategoryRoot<T>::Decode(std::string_view tg, std::string_view data) {
    using namespace DecodeExtensions;
    Scope scope(*this);
    if (tg == "s") Decode_List(data, subCategories);
    else if (tg == "i") inspected = ToInt(data);
    else if (tg == "fi") unusedIndex = ToInt(data);
    else return false;
    return true;
}

}  // namespace util
