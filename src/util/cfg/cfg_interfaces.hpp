// How an object takes part in the Cfg format: `ICfg` and its optional capabilities, the re-entry guard `LoopLock`,
// the keeper of platform-object references and `AbstractCfg`, the usual base of encodable objects.
//
// The capabilities derive virtually from `ICfg`, so one class can offer several of them; the encoder and decoder
// test for them with dynamic_cast.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dw {
class Handled;
}

namespace util {

class CfgEncoder;
class UnrecognizedTagsList;
// Class-tag registry of a base class (tagged_types.hpp) and per-element records of a list (list_meta.hpp).
class TaggedTypesCfg;
class ListMetaData;

// Text passed to Decode lives only for the call: copy what you keep.
class ICfg {
public:
    virtual ~ICfg() = default;
    // Writes the object as a nested document.
    virtual CfgEncoder Encode() const = 0;
    // Reads a whole document (usually: every entry goes to Decode(tg, data)).
    virtual void Decode(std::string_view data) = 0;
    // Accepts one entry; true when the tag was recognised.
    virtual bool Decode(std::string_view tg, std::string_view data) = 0;
};

// A function that writes a nested document, or none (an empty optional) when there is nothing to write.
using EncodeDelegate = std::function<std::optional<CfgEncoder>()>;
// Receives one entry; true when it recognised the tag.
using DecodeDelegate = std::function<bool(std::string_view tag, std::string_view data)>;

// Re-entry guard: keeps an object from encoding itself again while it is being encoded.
class LoopLock {
public:
    // Holds the lock for its lifetime.
    class SkipLock {
    public:
        explicit SkipLock(LoopLock& lock) : lock_(&lock) { lock._lLock = true; }
        SkipLock(SkipLock&& o) noexcept : lock_(o.lock_) { o.lock_ = nullptr; }
        SkipLock(const SkipLock&) = delete;
        SkipLock& operator=(const SkipLock&) = delete;
        SkipLock& operator=(SkipLock&&) = delete;
        ~SkipLock() { Dispose(); }
        void Dispose() {
            if (lock_) lock_->_lLock = false;
            lock_ = nullptr;
        }

    private:
        LoopLock* lock_;
    };

    LoopLock() = default;
    // A copied object has its own, unheld guard.
    LoopLock(const LoopLock&) noexcept {}
    LoopLock& operator=(const LoopLock&) noexcept { return *this; }

    bool Unlocked() const { return !_lLock; }
    // Locking a held lock is a caller's mistake: logged, and locked anyway.
    [[nodiscard]] SkipLock Lock();
    // Runs the action under the lock; does nothing while the lock is held.
    template <class F>
    void Run(F&& action) {
        if (!Unlocked()) return;
        SkipLock held = Lock();
        action();
    }
    // Logs `message` as an error the first time only.
    void LogErrorOnce(std::string_view message);

private:
    bool _lLock = false;
    bool _loopErrorLogged = false;
};

// The object holds nothing worth writing; conditional adds then leave it out.
class ICanBeDefaultCfg : public virtual ICfg {
public:
    virtual bool IsDefault() const = 0;
};

// The object is guarded against encoding itself recursively.
class ICfgSafeEncoding : public virtual ICfg {
public:
    // The guard is not part of the object's value, so it can be taken on a const object.
    virtual LoopLock& GetLoopLock() const = 0;
};

// The object keeps the entries it did not recognise and writes them back.
class IKeepUnrecognizedCfg : public virtual ICfg {
public:
    // The kept entries, or null when the object keeps none at the moment. Owned by the object.
    virtual UnrecognizedTagsList* UnrecognizedStd() = 0;
};

// The object stores its own encoded text in a string field.
class IKeepMyCfg : public virtual ICfg {
public:
    virtual std::string ConfigStd() const = 0;
    virtual void ConfigStd(std::string value) = 0;
};

// The object's class is named in the text by a short tag.
class IGotClassTag : public virtual ICfg {
public:
    virtual std::string_view ClassTag() const = 0;
    // The registry of the object's base class; owned by that class (process lifetime).
    virtual const TaggedTypesCfg* AllTypes() const = 0;
};

// Turns references to platform objects (objects, components, transforms, ...) into integers and back while a
// nested structure is written and read.
class ICfgSerializeNestedReferences {
public:
    virtual ~ICfgSerializeNestedReferences() = default;
    // Index of `obj` in the keeper's table; the keeper may add it. Negative when it cannot be kept.
    virtual int GetReferenceIndex(dw::Handled* obj) = 0;
    // The object at `index`, or null when the index is out of range or the object is gone.
    virtual dw::Handled* GetReferencedObject(int index) = 0;

    template <class T>
    T* GetReferenced(int index) {
        return dynamic_cast<T*>(GetReferencedObject(index));
    }
};

// The usual base of encodable objects: owns its loop guard, is never default, and reads a document by handing every
// entry to Decode(tg, data). A derived class writes `using AbstractCfg::Decode;` next to its Decode(tg, data), or
// the one-argument form is hidden from callers that use the derived type.
class AbstractCfg : public ICfgSafeEncoding, public ICanBeDefaultCfg {
public:
    LoopLock& GetLoopLock() const override { return _loopLock; }
    CfgEncoder Encode() const override = 0;
    void Decode(std::string_view data) override;
    bool Decode(std::string_view tg, std::string_view data) override = 0;
    bool IsDefault() const override { return false; }

private:
    mutable LoopLock _loopLock;
};

}  // namespace util
