// The value storage shared by the sparse trees that keep their values beside the tree (Countless<T>, CountlessCfg<T>,
// UnNullableLists<E>): a leaf entry's payload is a slot of `objs`, freed slots are reused lowest first and `objs`
// grows 8 slots at a time.
//
// Numbers of at most 32 bits are also kept in the upper half of their bottom leaf entry, so reading one does not
// touch `objs`; the entry's payload (the lower half) stays the storage slot. A lone entry has room for the slot only,
// so its value is read from `objs`. Trees of such numbers whose low indexes are at least half filled also keep those
// values in a flat window (see NoteInWindow), so dense reads cost what a plain array's do.
//
// What a value type stores and hands out (CountlessValue<T>):
//   numbers, vectors, strings, ...  the value itself; the default (0, all-zero, "", false; a quaternion's default
//                                   is (0, 0, 0, 0), not the identity) is never stored
//   T*                              a pointer the tree does not own; null is the default
//   std::unique_ptr<T>              an object the tree owns and hands out as T*; null is the default
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/math/math.hpp"
#include "platform/system/log.hpp"
#include "util/cfg/class_name.hpp"
#include "util/countless/countless_base.hpp"

namespace util {

// An item that knows its own index; trees of such items can store them "at their own index".
class IGotIndex {
public:
    virtual ~IGotIndex() = default;
    virtual int IndexForPEGI() const = 0;
};

template <class T>
struct CountlessValue {
    using Out = T;
    static T Default() {
        if constexpr (std::is_same_v<T, dw::Quat>) return dw::Quat(0, 0, 0, 0);
        else return T{};
    }
    static bool IsDefault(const T& v) { return v == Default(); }
    static Out Get(const T& v) { return v; }
};

template <class T>
struct CountlessValue<T*> {
    using Out = T*;
    static T* Default() { return nullptr; }
    static bool IsDefault(T* v) { return v == nullptr; }
    static Out Get(T* v) { return v; }
};

template <class T>
struct CountlessValue<std::unique_ptr<T>> {
    using Out = T*;
    static std::unique_ptr<T> Default() { return nullptr; }
    static bool IsDefault(const std::unique_ptr<T>& v) { return v == nullptr; }
    static Out Get(const std::unique_ptr<T>& v) { return v.get(); }
};

// The object an item points at, if it is an IGotIndex (for the "stored at another index" message).
template <class V>
const IGotIndex* gotIndexOf(const V& v) {
    if constexpr (requires { v.get(); }) {
        if constexpr (std::is_polymorphic_v<std::remove_cvref_t<decltype(*v.get())>>)
            return dynamic_cast<const IGotIndex*>(v.get());
        else return nullptr;
    } else if constexpr (std::is_pointer_v<V> && std::is_polymorphic_v<std::remove_pointer_t<V>>) {
        return dynamic_cast<const IGotIndex*>(v);
    } else {
        return nullptr;
    }
}

template <class Base, class T>
class CountlessStore : public Base {
public:
    using Value = CountlessValue<T>;
    using Out = typename Value::Out;

    CountlessStore() = default;
    CountlessStore(CountlessStore&& o) noexcept
        : Base(std::move(o)), objs(std::move(o.objs)), _firstFreeObj(std::exchange(o._firstFreeObj, 0)),
          _filled(std::move(o._filled)), _fullWords(std::move(o._fullWords)), _flat(std::move(o._flat)),
          _flatN(std::exchange(o._flatN, 0)), _flatCount(std::exchange(o._flatCount, 0)) {
        o._flat.clear();
        o.objs.clear();
        o._filled.clear();
        o._fullWords.clear();
    }
    CountlessStore& operator=(CountlessStore&& o) noexcept {
        if (this == &o) return *this;
        Base::operator=(std::move(o));
        objs = std::move(o.objs);
        o.objs.clear();
        _firstFreeObj = std::exchange(o._firstFreeObj, 0);
        _filled = std::move(o._filled);
        o._filled.clear();
        _fullWords = std::move(o._fullWords);
        o._fullWords.clear();
        _flat = std::move(o._flat);
        o._flat.clear();
        _flatN = std::exchange(o._flatN, 0);
        _flatCount = std::exchange(o._flatCount, 0);
        return *this;
    }

    // Empties the tree and the value storage.
    void Clear() override {
        Base::Clear();
        std::vector<T> dropped = std::move(objs);  // destroyed after the tree is consistent again
        objs.clear();
        _filled.clear();
        _fullWords.clear();
        _flat.clear();
        _flatN = 0;
        _flatCount = 0;
        _firstFreeObj = 0;
    }

    // The value storage has at least one slot (it shrinks only with Clear).
    bool NotEmpty() const { return !objs.empty(); }

    // Every stored value in ascending index order, with its index.
    std::vector<Out> GetAllObjs(std::vector<int>& inds) const {
        std::vector<int> slots;
        this->GetAllOrdered(inds, slots);
        std::vector<Out> out;
        out.reserve(slots.size());
        for (int s : slots) out.push_back(Value::Get(objs[static_cast<size_t>(s)]));
        return out;
    }
    // Every stored value in storage-slot order.
    std::vector<Out> GetAllObjsNoOrder() const {
        std::vector<Out> out;
        for (const T& v : objs)
            if (!Value::IsDefault(v)) out.push_back(Value::Get(v));
        return out;
    }

protected:
    // A stored number's bits are never all zero (0 and -0.0 are the default), so such an entry is never an empty
    // slot.
    static constexpr bool kInline = std::is_arithmetic_v<T> && sizeof(T) <= 4;
    static uint64_t InlineLeaf(const T& v, int slot) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof(T));
        return uint64_t(bits) << 32 | static_cast<uint32_t>(slot);
    }

    static T FromBits(uint64_t leaf) { return FromBits32(static_cast<uint32_t>(leaf >> 32)); }
    static T FromBits32(uint32_t bits) {
        T v;
        std::memcpy(&v, &bits, sizeof(T));
        return v;
    }
    static uint32_t BitsOf(const T& v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof(T));
        return bits;
    }

    Out GetStored(int ind) const {
        if constexpr (kInline) {
            uint32_t u = static_cast<uint32_t>(ind);  // a negative index is beyond any window
            if (u < _flatN) return FromBits32(_flat[u]);
            // An empty slot's upper half is 0: the default, with no test.
            if ((u >> 3) == this->_fingerBase) return FromBits(this->_finger->br[u & 7]);
            typename CountlessBase::Entry e = this->FindEntryFar(ind);
            if (!e) return Value::Default();
            if (e.lone) return objs[static_cast<size_t>(e.Payload())];
            return FromBits(*e.word);
        } else {
            typename CountlessBase::Entry e = this->FindEntry(ind);
            if (!e) return Value::Get(Value::Default());
            return Value::Get(objs[static_cast<size_t>(e.Payload())]);
        }
    }

    // A lone entry moved down to the bottom carries its number there too.
    uint64_t LeafWord(int32_t payload) const override {
        if constexpr (kInline) return InlineLeaf(objs[static_cast<size_t>(payload)], payload);
        else return CountlessBase::MakeFruit(payload);
    }

    // Storing the default removes the entry.
    void SetStored(int ind, T obj) {
        CountlessBase::CheckIndex(ind);
        if (Value::IsDefault(obj)) {
            RemoveStored(ind);
            return;
        }
        if (const IGotIndex* item = gotIndexOf(obj); item && item->IndexForPEGI() != ind)
            dw::log::warn("setting {} with ind {} at {}", ClassName(typeid(*item)), item->IndexForPEGI(), ind);
        if (typename CountlessBase::Entry e = this->FindEntry(ind)) {
            int used = e.Payload();
            if constexpr (kInline) {
                if (!e.lone) *e.word = InlineLeaf(obj, used);
                if (static_cast<uint32_t>(ind) < _flatN) _flat[static_cast<size_t>(ind)] = BitsOf(obj);
            }
            [[maybe_unused]] T old = std::exchange(objs[static_cast<size_t>(used)], std::move(obj));
            return;  // `old` goes after the new value is in place
        }
        size_t slot = FirstFreeSlotFrom(static_cast<size_t>(_firstFreeObj));
        if (slot >= objs.size()) {
            slot = objs.size();
            Expand();
        }
        uint64_t leaf;
        if constexpr (kInline) leaf = InlineLeaf(obj, static_cast<int>(slot));
        else leaf = CountlessBase::MakeFruit(static_cast<int32_t>(slot));
        this->AddEntry(ind, static_cast<int32_t>(slot), leaf);
        if constexpr (kInline) NoteInWindow(static_cast<uint32_t>(ind), BitsOf(obj));
        objs[slot] = std::move(obj);
        MarkSlot(slot, true);
        _firstFreeObj = static_cast<int>(slot);
    }

    // The window: trees of small numbers whose low indexes are at least half filled also keep those values in a
    // flat array, [0, _flatN), so reading there is one load, whatever the order. It widens only at its end (by at
    // most kWindowStep indexes at a time, so a refused widening costs little) and only while at least half of it
    // is filled; it shrinks only with Clear.
    static constexpr uint32_t kWindowStep = 64;
    void NoteInWindow(uint32_t u, uint32_t bits) {
        if (u < _flatN) {
            _flat[u] = bits;
            _flatCount += 1;
            return;
        }
        if (u >= _flatN + kWindowStep) return;
        uint32_t found = 1;
        for (uint32_t i = _flatN; i < u; ++i)
            if (this->FindEntry(static_cast<int>(i))) found += 1;
        if (2 * (uint64_t(_flatCount) + found) < uint64_t(u) + 1) return;
        try {
            _flat.resize(size_t(u) + 1);
        } catch (...) {
            return;  // a lookup aid: the tree is whole without it
        }
        for (uint32_t i = _flatN; i < u; ++i) _flat[i] = BitsOf(GetStored(static_cast<int>(i)));
        _flat[u] = bits;
        _flatN = u + 1;
        _flatCount += found;
    }

    void RemoveStored(int ind) {
        int32_t slot;
        if (!this->TakeFruit(ind, slot)) return;
        [[maybe_unused]] T old = std::exchange(objs[static_cast<size_t>(slot)], Value::Default());
        if constexpr (kInline)
            if (static_cast<uint32_t>(ind) < _flatN) {
                _flat[static_cast<size_t>(ind)] = 0;
                _flatCount -= 1;
            }
        MarkSlot(static_cast<size_t>(slot), false);
        if (slot < _firstFreeObj) _firstFreeObj = slot;
        // `old` is destroyed here, with the tree consistent: an owned object's destructor may use the tree.
    }

    void Expand() {
        objs.resize(objs.size() + CountlessBase::BranchSize);
        _filled.resize((objs.size() + 63) / 64);
        _fullWords.resize((_filled.size() + 63) / 64);
    }

    void MarkSlot(size_t slot, bool filled) {
        uint64_t& word = _filled[slot >> 6];
        const size_t w = slot >> 6;
        if (filled) {
            word |= uint64_t(1) << (slot & 63);
            if (word == ~uint64_t(0)) _fullWords[w >> 6] |= uint64_t(1) << (w & 63);
        } else {
            word &= ~(uint64_t(1) << (slot & 63));
            _fullWords[w >> 6] &= ~(uint64_t(1) << (w & 63));
        }
    }

    // The first slot at or after `from` that holds the default, or objs.size(). This is the walk over the values
    // from `from` up, done on bits: a slot holds a value exactly when its bit in `_filled` is set, and a word of
    // 64 filled slots has its bit in `_fullWords`, so a long run of filled slots is passed 4096 at a time.
    size_t FirstFreeSlotFrom(size_t from) const {
        size_t w = from >> 6;
        if (w >= _filled.size()) return objs.size();
        if (uint64_t free = ~_filled[w] & (~uint64_t(0) << (from & 63)))
            return std::min(w * 64 + static_cast<size_t>(std::countr_zero(free)), objs.size());
        // The first word after `w` that is not full.
        for (size_t s = (w + 1) >> 6, first = w + 1; s < _fullWords.size(); ++s, first = s * 64) {
            uint64_t open = ~_fullWords[s] & (~uint64_t(0) << (first & 63));
            if (!open) continue;
            size_t next = s * 64 + static_cast<size_t>(std::countr_zero(open));
            if (next >= _filled.size()) break;
            return std::min(next * 64 + static_cast<size_t>(std::countr_zero(~_filled[next])), objs.size());
        }
        return objs.size();
    }

    std::vector<T> objs;
    int _firstFreeObj = 0;
    std::vector<uint64_t> _filled;     // one bit per slot of `objs`: set while the slot holds a value
    std::vector<uint64_t> _fullWords;  // one bit per word of `_filled`: set while all its 64 slots hold values
    std::vector<uint32_t> _flat;       // the window's values' bits (numbers only)
    uint32_t _flatN = 0;               // its length
    uint32_t _flatCount = 0;           // entries inside it
};

}  // namespace util
