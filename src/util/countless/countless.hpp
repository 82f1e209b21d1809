// Countless<T>: a sparse array of values over the indexes 0 .. 2^31 - 1 (see countless_base.hpp for the tree and
// countless_store.hpp for what a value type stores). Every index holds the default until something else is stored
// there; storing the default removes the entry.
//
//     util::Countless<float> speed;                        // values
//     util::Countless<std::unique_ptr<Agent>> agents;      // owned objects, handed out as Agent*
//     speed.Set(100000, 2.5f);  speed.Get(7) == 0;  speed.Set(100000, 0);   // removed, the tree shrinks back
//
// Get and Set on an index that already holds an entry allocate nothing.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/countless/countless_store.hpp"

namespace util {

// A one-pass enumeration over a snapshot of a tree's values in ascending index order. Before each value it sets
// the tree's `currentEnumerationIndex` to that value's index. Changes to the tree during the pass do not change the
// snapshot, except that an owned object removed or replaced meanwhile is skipped (it no longer exists). Default
// values are skipped unless `kYieldDefaults` (integer entries that sum to 0 are entries).
template <class Tree, class Out, bool kYieldDefaults = false>
class CountlessEnumeration {
public:
    CountlessEnumeration(Tree& tree, std::vector<int> inds, std::vector<Out> vals)
        : tree_(&tree), inds_(std::move(inds)), vals_(std::move(vals)) {}

    class Iterator {
    public:
        using value_type = Out;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(CountlessEnumeration* e, size_t i) : e_(e), i_(i) { settle(); }
        Out operator*() const { return e_->vals_[i_]; }
        Iterator& operator++() {
            ++i_;
            settle();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const Iterator& o) const { return i_ == o.i_; }

    private:
        void settle() {
            if (!e_) return;
            while (i_ < e_->vals_.size() && !e_->live(i_)) ++i_;
            if (i_ < e_->vals_.size()) e_->tree_->currentEnumerationIndex = e_->inds_[i_];
        }
        CountlessEnumeration* e_ = nullptr;
        size_t i_ = 0;
    };

    // Not restartable: begin() is called once, by the loop.
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(nullptr, vals_.size()); }

private:
    bool live(size_t i) const {
        if (!kYieldDefaults && CountlessValue<Out>::IsDefault(vals_[i])) return false;
        if constexpr (Tree::kOwnsValues) return tree_->GetIfExists(inds_[i]) == vals_[i];
        return true;
    }
    Tree* tree_;
    std::vector<int> inds_;
    std::vector<Out> vals_;
};

template <class T>
class Countless : public CountlessStore<CountlessBase, T> {
    using Store = CountlessStore<CountlessBase, T>;

public:
    using Out = typename Store::Out;
    static constexpr bool kOwnsValues = requires(T v) { v.release(); };

    Countless() = default;
    Countless(Countless&&) noexcept = default;
    Countless& operator=(Countless&&) noexcept = default;

    // The value at `ind`; the default when nothing is stored there or `ind` is negative. The auto-creating
    // variants create here; GetIfExists never does, and neither does Get on a const tree.
    virtual Out Get(int ind) { return this->GetStored(ind); }
    Out Get(int ind) const { return this->GetStored(ind); }
    virtual Out GetIfExists(int ind) const { return this->GetStored(ind); }
    // Stores `obj` at `ind` (std::out_of_range for a negative index); the default removes the entry.
    virtual void Set(int ind, T obj) { this->SetStored(ind, std::move(obj)); }
    Out operator[](int ind) { return Get(ind); }
    Out operator[](int ind) const { return Get(ind); }
    // The same at an item's own index.
    Out Get(const IGotIndex& at) { return Get(at.IndexForPEGI()); }
    void Set(const IGotIndex& at, T obj) { Set(at.IndexForPEGI(), std::move(obj)); }

    CountlessEnumeration<Countless, Out> GetEnumerator() {
        std::vector<int> inds;
        std::vector<Out> vals = this->GetAllObjs(inds);
        return {*this, std::move(inds), std::move(vals)};
    }

    // Index of the value the enumerator yielded last.
    int currentEnumerationIndex = 0;
    // Inspector state, not stored.
    int _edited = -1;
};

}  // namespace util
