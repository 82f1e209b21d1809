// CfgDecoder: reads a Cfg text back into (tag, data) pairs, one entry at a time, without knowing what they mean.
//
// The object being restored interprets each pair by its tag; composite data goes to a fresh decoder. A decoder reads
// its text once, front to back; it holds a view of the text, which must outlive it. Broken framing (a missing
// "|", a length that is not plain digits or runs past the end or splits a character above U+FFFF, a missing
// closing "|") throws CfgFormatError; entries delivered before that stay applied. At most kCfgMaxDepth decoders
// read at once (each nested value's text gets its own), so deeply nested input fails instead of exhausting the
// stack.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/cfg/cfg_error.hpp"
#include "util/cfg/cfg_interfaces.hpp"

namespace util {

// The framing of one entry, read without throwing: the decoder and the scanner below share it, so both agree on
// what frames and on every message.
namespace cfg_scan {
// What the text should have held and where (bytes from the start of the text); empty `expected` for success.
struct Failure {
    std::string expected;
    size_t atByte = 0;
    explicit operator bool() const { return !expected.empty(); }
};
// What is known of the text already: lengths are counted faster over text known to be well-formed or pure ASCII.
enum class Knowledge { nothing, wellFormed, ascii };
struct Entry {
    std::string_view length;  // the length token as written
    std::string_view data;
    size_t units = 0;   // the length's value
    bool clean = true;  // the data is well-formed UTF-8
};
// The tag from `position` up to its "|"; `position` moves past it. False (and `failure` set) where it breaks.
bool tag(std::string_view text, size_t& position, std::string_view& tag, Failure& failure);
// The length, data and closing "|" of the entry `tag` from `position`; `position` moves past them. False (and
// `failure` set) where it breaks.
bool data(std::string_view text, size_t& position, std::string_view tag, Knowledge known, Entry& out, Failure& failure);
}  // namespace cfg_scan

// Walks the entries of a document without building anything and without throwing: for tools and readers that ask
// whether a text is a document and where its framing breaks. Nested data is not looked into.
class CfgScanner {
public:
    explicit CfgScanner(std::string_view text) : _text(text) {}
    // Reads the next entry; false at the end of the text or where the framing breaks (then Broken()).
    bool Next();
    bool Broken() const { return static_cast<bool>(_failure); }
    // What the text should have held, and where (bytes from its start), once Broken().
    const std::string& Expected() const { return _failure.expected; }
    size_t ErrorByte() const { return _failure.atByte; }
    size_t Entries() const { return _entries; }
    // Bytes read so far.
    size_t Position() const { return _position; }

    // The entry just read.
    std::string_view tag, length, data;
    size_t entryStart = 0;  // byte of its tag

private:
    std::string_view _text;
    size_t _position = 0;
    size_t _entries = 0;
    cfg_scan::Failure _failure;
};

// Whether the whole of `text` is a well-framed document (nested data is not looked into).
bool CfgFrames(std::string_view text);

class CfgDecoder {
public:
    static constexpr std::string_view ListElementTag = "e";
    // Tags of the nested base-class sections being read at the moment (innermost last); empty between top-level
    // decodes.
    static std::vector<std::string> BaseClassChain;

    explicit CfgDecoder(std::string_view dataStream);
    ~CfgDecoder();
    CfgDecoder(const CfgDecoder&) = delete;
    CfgDecoder& operator=(const CfgDecoder&) = delete;

    bool GotData() const { return _position < _data.size(); }
    // Bytes of the text not read yet.
    size_t RemainingBytes() const { return _data.size() - _position; }
    // The characters up to the next "|"; the position ends just after it.
    std::string_view ToNextSplitter();
    // The next tag, or none at the end of the text.
    std::optional<std::string_view> GetTag();
    // The length and data of the current entry; returns the data.
    std::string_view GetData();
    // Skips the current entry's data if it was not read, then reads the next tag; false at the end.
    bool NextTag();

    // One pass over the remaining tags; after each, GetData() may be called or the data left unread.
    class Iterator {
    public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        explicit Iterator(CfgDecoder* d) : d_(d) {}
        std::string_view operator*() const { return d_->currentTag; }
        Iterator& operator++() {
            if (!d_->NextTag()) d_ = nullptr;
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const Iterator& o) const { return d_ == o.d_; }

    private:
        CfgDecoder* d_ = nullptr;
    };
    Iterator begin();
    Iterator end() { return {}; }
    CfgDecoder& GetEnumerator() { return *this; }

    // Every remaining entry goes to `decode(tag, data)`; its answer is not used.
    template <class F>
    requires std::invocable<F&, std::string_view, std::string_view>
    void DecodeTagsFor(F&& decode) {
        for (std::string_view tag : *this) decode(tag, GetData());
    }
    // The same inside the base-class section `tag`: entries `decode` rejects are kept in `unrecognizedKeeper` under
    // the section's path.
    void DecodeTagsFor(const DecodeDelegate& decode, IKeepUnrecognizedCfg* unrecognizedKeeper, std::string_view tag);
    // Every remaining entry goes to target.Decode(tag, data); an object that keeps unrecognised entries keeps the ones
    // it rejects. Returns `target`.
    template <class T>
    requires std::derived_from<T, ICfg> T& DecodeTagsFor(T& target) {
        decodeInto(static_cast<ICfg&>(target));
        return target;
    }

    // The entry just read, with what the decoder learnt of its data; Recall makes it the entry just read again, so
    // a nested decoder made for it knows as much (and an error inside names it) as when it was read. Readers that collect the entries
    // of a list before making its elements (to allocate the list once) use them.
    struct EntryKnowledge {
        std::string_view tag;
        std::string_view data;
        bool wellFormed = false;
        bool ascii = false;
    };
    EntryKnowledge LastEntry() const {
        return {currentTag, _lastData, _lastWellFormed.data() == _lastData.data(), _lastAscii};
    }
    void Recall(const EntryKnowledge& e) {
        currentTag = e.tag;
        _lastData = e.data;
        _lastWellFormed = e.wellFormed ? e.data : std::string_view();
        _lastAscii = e.ascii;
    }

    // Throws CfgFormatError located at the start of the current entry: for readers that find the structure of an
    // entry wrong (a bad "len", a repeated dictionary key).
    [[noreturn]] void FormatError(std::string expected) const { fail(std::move(expected), _tagStart); }

    std::string_view currentTag;
    int currentTagIndex = 0;

private:
    void decodeInto(ICfg& target);
    [[noreturn]] void fail(std::string expected, size_t atByte) const;
    [[noreturn]] static void throwAt(const CfgDecoder* outer, std::string_view text, size_t atByte,
                                     std::string expected);

    std::string_view _data;
    size_t _position = 0;  // bytes; errors report UTF-16 units as well
    size_t _tagStart = 0;
    bool _expectingGetData = false;

    // Lengths are counted faster over text known to be well-formed UTF-8. A decoder knows that of its text when
    // the text lies inside the well-formed data that the enclosing decoder (the one made just before it and still
    // reading) handed out; nested values are read exactly that way. Live decoders are linked for this lookup.
    // Pure ASCII text, the same way, needs no counting at all: one unit per byte.
    bool _wellFormed = false;
    bool _ascii = false;
    std::string_view _lastData;        // the data of the last entry (nested decoders read inside it)
    std::string_view _lastWellFormed;  // the data of the last entry, when it was well-formed
    bool _lastAscii = false;           // ... and pure ASCII
    CfgDecoder* _outer = nullptr;
    CfgDecoder* _inner = nullptr;
};

}  // namespace util
