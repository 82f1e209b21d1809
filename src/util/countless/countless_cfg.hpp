// The encodable and auto-creating sparse tables of objects:
//   CountlessCfg<T>        owned encodable objects by index, written in the Cfg format
//   UnNullable<T>          owned objects whose Get creates a new T at an empty index
//   UnNullableCfg<T>       the same for encodable objects, written like CountlessCfg<T>
//   UnNullableLists<E>     one list (std::vector<E>) per index, Get creating an empty one
//   UnNullableCfgLists<T>  lists of encodable objects (std::vector<std::unique_ptr<T>>), written per index
//
// Text of CountlessCfg<T>: "inds" (indexes, ascending), "vals" (the objects in the same order, as a list of
// encodable objects: "e" each, or positions in T's derived-class list), "brws" (when >= 0), "last", "add", "del".
// Reading also takes older texts that wrote each object under its own index as the tag. Every stored object is
// written, whatever its IsDefault says.
//
// Get on an auto-creating table creates; GetIfExists never does. Objects are owned by their table and handed out as
// T*, valid until their entry is replaced or removed. A negative index given to Set, Create or read from text is
// std::out_of_range.
#pragma once

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system/log.hpp"
#include "util/cfg/cfg_decoder.hpp"
#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_error.hpp"
#include "util/cfg/cfg_interfaces.hpp"
#include "util/cfg/decode_extensions.hpp"
#include "util/countless/cfg_countless.hpp"
#include "util/countless/countless.hpp"

namespace util {

template <class T>
class CountlessCfg : public CountlessStore<CfgCountlessBase, std::unique_ptr<T>> {
    using Store = CountlessStore<CfgCountlessBase, std::unique_ptr<T>>;

public:
    static constexpr bool kOwnsValues = true;

    CountlessCfg() = default;
    CountlessCfg(CountlessCfg&&) noexcept = default;
    CountlessCfg& operator=(CountlessCfg&&) noexcept = default;

    // The object at `ind`, or null. UnNullableCfg<T> creates here.
    virtual T* Get(int ind) { return this->GetStored(ind); }
    T* Get(int ind) const { return this->GetStored(ind); }
    virtual T* GetIfExists(int ind) const { return this->GetStored(ind); }
    // Takes ownership; null removes (and destroys) the entry.
    virtual void Set(int ind, std::unique_ptr<T> obj) { this->SetStored(ind, std::move(obj)); }
    T* operator[](int ind) { return Get(ind); }
    T* operator[](int ind) const { return Get(ind); }

    CountlessEnumeration<CountlessCfg, T*> GetEnumerator() {
        std::vector<int> inds;
        std::vector<T*> vals = this->GetAllObjs(inds);
        return {*this, std::move(inds), std::move(vals)};
    }

    CfgEncoder Encode() const override {
        std::vector<int> inds;
        std::vector<T*> vals = this->GetAllObjs(inds);
        CfgEncoder e;
        e.Add("inds", inds).Add("vals", vals);
        e.Add_IfNotNegative("brws", _edited)
            .Add("last", this->lastFreeIndex)
            .Add_Bool("add", _allowAdd)
            .Add_Bool("del", _allowDelete);
        return e;
    }

    void Decode(std::string_view data) override {
        _decodeInds.reset();  // an earlier decode that failed before its "vals"
        struct Drop {
            std::optional<std::vector<int>>& pending;
            ~Drop() { pending.reset(); }
        } drop{_decodeInds};
        CfgCountlessBase::Decode(data);
    }

    // Every tag is taken: the known ones, and any other as the index of one object (older texts).
    bool Decode(std::string_view tg, std::string_view data) override {
        using namespace DecodeExtensions;
        if (tg == "inds") {
            std::vector<int> inds;
            Decode_List(data, inds);
            _decodeInds = std::move(inds);
        } else if (tg == "vals") {
            std::vector<std::unique_ptr<T>> vals;
            Decode_List(data, vals);
            std::vector<int> inds = countless_detail::TakeIndexes(_decodeInds, vals.size());
            for (size_t i = 0; i < vals.size(); ++i)
                if (vals[i]) Set(inds[i], std::move(vals[i]));
        } else if (tg == "brws") {
            _edited = ToInt(data);
        } else if (tg == "last") {
            this->lastFreeIndex = ToInt(data);
        } else if (tg == "add") {
            _allowAdd = ToBool(data);
        } else if (tg == "del") {
            _allowDelete = ToBool(data);
        } else {
            int ind = ToInt(tg);
            CountlessBase::CheckIndex(ind);
            if (std::unique_ptr<T> obj = DecodeExtensions::detail::newDecoded<T>(data)) Set(ind, std::move(obj));
        }
        return true;
    }

    // Inspector permissions and state.
    bool _allowAdd = true;
    bool _allowDelete = true;
    int _edited = -1;
    int currentEnumerationIndex = 0;

private:
    // The indexes of this table's current decode, between its "inds" and "vals" entries: a table nested in its own
    // objects has its own.
    std::optional<std::vector<int>> _decodeInds;
};

// Creates a T at `ind` in `table`, recording the index in `created` before the constructor runs (so that a
// constructor can learn its index) and again once the object is stored.
template <class T, class Table>
T* CreateUnNullable(Table& table, int ind, int& created) {
    CountlessBase::CheckIndex(ind);
    created = ind;
    auto obj = std::make_unique<T>();
    T* raw = obj.get();
    table.Set(ind, std::move(obj));
    created = ind;
    return raw;
}

// Creates at the first empty index at or after `firstFree`, which ends one past it (indexes freed before it are
// not reused). The index is found here, not read back from the shared static: a constructor that creates into
// another table of the same type changes the static.
template <class Table>
int AddNewUnNullable(Table& table, int& created) {
    created = -1;
    for (;;) {
        int ind = countless_detail::NextFree(table.firstFree);
        if (!table.GetIfExists(ind)) {
            table.Create(ind);
            return ind;
        }
    }
}

template <class T>
class UnNullable : public Countless<std::unique_ptr<T>> {
    using Base = Countless<std::unique_ptr<T>>;

public:
    // The index of the last object made by Create (of any UnNullable<T>).
    static inline int indexOfCurrentlyCreatedUnNullable = -1;

    UnNullable() = default;
    UnNullable(UnNullable&&) noexcept = default;
    UnNullable& operator=(UnNullable&&) noexcept = default;

    using Base::Get;
    // The object at `ind`, created when there is none.
    T* Get(int ind) override {
        if (T* obj = this->GetStored(ind)) return obj;
        return Create(ind);
    }
    T* operator[](int ind) { return Get(ind); }
    T* Create(int ind) { return CreateUnNullable<T>(*this, ind, indexOfCurrentlyCreatedUnNullable); }
    int AddNew() { return AddNewUnNullable(*this, indexOfCurrentlyCreatedUnNullable); }
};

template <class T>
class UnNullableCfg : public CountlessCfg<T> {
    using Base = CountlessCfg<T>;

public:
    static inline int indexOfCurrentlyCreatedUnNullable = -1;

    UnNullableCfg() = default;
    UnNullableCfg(UnNullableCfg&&) noexcept = default;
    UnNullableCfg& operator=(UnNullableCfg&&) noexcept = default;

    using Base::Get;
    T* Get(int ind) override {
        if (T* obj = this->GetStored(ind)) return obj;
        return Create(ind);
    }
    T* operator[](int ind) { return Get(ind); }
    T* Create(int ind) { return CreateUnNullable<T>(*this, ind, indexOfCurrentlyCreatedUnNullable); }
    int AddNew() { return AddNewUnNullable(*this, indexOfCurrentlyCreatedUnNullable); }
};

template <class E>
class UnNullableLists : public CountlessStore<CountlessBase, std::unique_ptr<std::vector<E>>> {
    using Store = CountlessStore<CountlessBase, std::unique_ptr<std::vector<E>>>;

public:
    using List = std::vector<E>;
    static constexpr bool kOwnsValues = true;

    UnNullableLists() = default;
    UnNullableLists(UnNullableLists&&) noexcept = default;
    UnNullableLists& operator=(UnNullableLists&&) noexcept = default;

    // The list at `ind`, created empty when there is none; null for a negative index.
    List* Get(int ind) {
        if (ind < 0) return nullptr;
        if (List* l = this->GetStored(ind)) return l;
        return Create(ind);
    }
    List* GetIfExists(int ind) const { return this->GetStored(ind); }
    List* operator[](int ind) { return Get(ind); }
    // Stores a new empty list at `ind`; a negative index is std::out_of_range, as for every other table.
    List* Create(int ind) {
        CountlessBase::CheckIndex(ind);
        auto l = std::make_unique<List>();
        List* raw = l.get();
        this->SetStored(ind, std::move(l));
        return raw;
    }
    // Null removes the entry.
    void Set(int ind, std::unique_ptr<List> list) { this->SetStored(ind, std::move(list)); }
    void Set(int ind, List list) { this->SetStored(ind, std::make_unique<List>(std::move(list))); }

    // The stored lists in storage-slot order.
    CountlessEnumeration<UnNullableLists, List*> GetEnumerator() {
        std::vector<int> inds, slots;
        this->GetAllOrdered(inds, slots);
        std::vector<size_t> order(inds.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return slots[a] < slots[b]; });
        std::vector<int> byInds;
        std::vector<List*> lists;
        for (size_t i : order) {
            byInds.push_back(inds[i]);
            lists.push_back(this->objs[static_cast<size_t>(slots[i])].get());
        }
        return {*this, std::move(byInds), std::move(lists)};
    }

    int currentEnumerationIndex = 0;
};

template <class T>
class UnNullableCfgLists : public UnNullableLists<std::unique_ptr<T>>, public ICfg {
public:
    UnNullableCfgLists() = default;
    UnNullableCfgLists(UnNullableCfgLists&&) noexcept = default;
    UnNullableCfgLists& operator=(UnNullableCfgLists&&) noexcept = default;

    // One entry per list that is not empty, ascending, tagged with its index.
    CfgEncoder Encode() const override {
        std::vector<int> inds;
        auto lists = this->GetAllObjs(inds);
        CfgEncoder e;
        for (size_t i = 0; i < lists.size(); ++i) e.Add_IfNotEmpty(countless_detail::IndexTag(inds[i]), *lists[i]);
        return e;
    }
    // Replaces the content.
    void Decode(std::string_view data) override {
        this->Clear();
        CfgDecoder(data).DecodeTagsFor(*this);
    }
    // Every tag is an index (0 when it does not parse).
    bool Decode(std::string_view tg, std::string_view data) override {
        int ind = DecodeExtensions::ToInt(tg);
        CountlessBase::CheckIndex(ind);
        std::vector<std::unique_ptr<T>> list;
        DecodeExtensions::Decode_List(data, list);
        this->Set(ind, std::move(list));
        return true;
    }
};

}  // namespace util
