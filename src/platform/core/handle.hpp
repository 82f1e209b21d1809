// Weak references that read as absent once their object is gone.
//
// Every object, transform and component registers a slot in one process-wide table when it is made; the slot's
// generation is bumped when it is removed, so a `Ref<T>` (slot index + generation) to it reads as null from then
// on, across scene loads and even across worlds. Single-threaded, like the rest of the engine.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "platform/core/assert.hpp"

namespace dw {

struct HandleId {
    uint32_t index = 0;  // 0 is the null handle
    uint32_t generation = 0;
    constexpr bool operator==(const HandleId&) const = default;
};

class Handled;

namespace detail {
struct HandleSlot {
    Handled* owner = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
};
// The table's slots as last grown, for lookups inlined at every dereference (they are on every frame's path).
// Constant-initialised, so lookups made before any handle exists read as absent.
struct HandleTableView {
    const HandleSlot* slots = nullptr;
    uint32_t size = 0;
};
extern HandleTableView g_handleTable;
// Handles released so far. While it stays the same no object has gone, so a pointer resolved earlier still points at
// the live target: references that are read every frame keep their resolved pointer until it moves.
extern uint64_t g_handleReleases;

HandleId acquireHandle(Handled* owner);
void releaseHandle(HandleId id);
inline Handled* lookupHandle(HandleId id) {
    if (id.index == 0 || id.index >= g_handleTable.size) return nullptr;
    const HandleSlot& s = g_handleTable.slots[id.index];
    return s.generation == id.generation ? s.owner : nullptr;
}
size_t liveHandleCount();
}  // namespace detail

// Base of everything a `Ref` can point at. Not copyable: identity matters.
class Handled {
public:
    Handled() : id_(detail::acquireHandle(this)) {}
    virtual ~Handled() { detail::releaseHandle(id_); }
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    HandleId handleId() const { return id_; }

protected:
    // Makes every existing reference read as absent before the object itself is freed (removal at the end of the
    // frame clears references at once).
    void revokeHandle() {
        detail::releaseHandle(id_);
        id_ = {};
    }

private:
    HandleId id_;
};

template <class T>
class Ref {
public:
    constexpr Ref() = default;
    constexpr Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? static_cast<const Handled*>(p)->handleId() : HandleId{}) {}
    Ref(T& p) : id_(static_cast<const Handled&>(p).handleId()) {}
    template <class U>
    requires std::derived_from<U, T> Ref(const Ref<U>& other) : id_(other.handleId()) {}

    T* get() const { return static_cast<T*>(detail::lookupHandle(id_)); }
    // Reaching through an empty or expired reference is the caller's mistake: test the reference first.
    T* operator->() const {
        T* p = get();
        DW_ASSERT(p, "a Ref is reached through while empty or after its target was removed");
        return p;
    }
    T& operator*() const {
        T* p = get();
        DW_ASSERT(p, "a Ref is dereferenced while empty or after its target was removed");
        return *p;
    }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    HandleId handleId() const { return id_; }
    void reset() { id_ = {}; }

private:
    HandleId id_;
};

// A `Ref` that keeps the pointer it last resolved until any handle is released (an object anywhere goes), and then
// looks it up again: a destroyed target still reads as absent, and a live one costs no table lookup per read. For
// references read on every frame's path.
template <class T>
class CachedRef : public Ref<T> {
public:
    constexpr CachedRef() = default;
    constexpr CachedRef(std::nullptr_t) {}
    CachedRef(T* p) : Ref<T>(p) {}
    CachedRef(T& p) : Ref<T>(p) {}
    CachedRef(const Ref<T>& r) : Ref<T>(r) {}
    template <class U>
    requires std::derived_from<U, T> CachedRef(const Ref<U>& other) : Ref<T>(other) {}

    CachedRef& operator=(const Ref<T>& r) {
        Ref<T>::operator=(r);
        releases_ = kUnresolved;
        return *this;
    }
    CachedRef& operator=(T* p) { return *this = Ref<T>(p); }
    CachedRef& operator=(std::nullptr_t) { return *this = Ref<T>(); }

    T* get() const {
        if (releases_ != detail::g_handleReleases) {
            cached_ = Ref<T>::get();
            releases_ = detail::g_handleReleases;
        }
        return cached_;
    }
    T* operator->() const {
        T* p = get();
        DW_ASSERT(p, "a Ref is reached through while empty or after its target was removed");
        return p;
    }
    T& operator*() const {
        T* p = get();
        DW_ASSERT(p, "a Ref is dereferenced while empty or after its target was removed");
        return *p;
    }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Ref<T>(); }

private:
    static constexpr uint64_t kUnresolved = ~uint64_t{0};
    mutable T* cached_ = nullptr;
    mutable uint64_t releases_ = kUnresolved;
};

}  // namespace dw
