#include "util/cfg/cfg_decoder.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include <fmt/format.h>

#include "platform/system/log.hpp"
#include "util/cfg/unrecognized_tags.hpp"
#include "util/cfg/utf16.hpp"

namespace util {

std::vector<std::string> CfgDecoder::BaseClassChain;

namespace {
// Decoders reading at this moment; they nest on the call stack, one per nested document.
int gDecodersReading = 0;
// The most recently made decoder still alive.
CfgDecoder* gNewest = nullptr;

// Compared as addresses: the two views may well be parts of unrelated strings.
bool inside(std::string_view part, std::string_view whole) {
    auto p = reinterpret_cast<uintptr_t>(part.data()), w = reinterpret_cast<uintptr_t>(whole.data());
    if (w == 0 || p < w) return false;
    size_t offset = p - w;
    return offset <= whole.size() && part.size() <= whole.size() - offset;
}

// `part` lies in the well-formed `whole` and starts and ends on character boundaries.
bool wellFormedPart(std::string_view part, std::string_view whole) {
    if (!inside(part, whole)) return false;
    size_t end = static_cast<size_t>(part.data() - whole.data()) + part.size();
    if (!part.empty() && utf16::isContinuation(part.front())) return false;
    return end == whole.size() || !utf16::isContinuation(whole[end]);
}

// A short, one-line quote of the text for messages.
std::string excerpt(std::string_view s) {
    constexpr size_t kMax = 40;
    std::string out;
    for (size_t i = 0; i < s.size() && i < kMax; ++i) {
        char c = s[i];
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (static_cast<unsigned char>(c) < 0x20) out += '?';
        else out += c;
    }
    if (s.size() > kMax) out += "...";
    return out;
}

// Pops the section tag also when decoding fails.
struct ChainEntry {
    explicit ChainEntry(std::string_view tag) { CfgDecoder::BaseClassChain.emplace_back(tag); }
    ~ChainEntry() { CfgDecoder::BaseClassChain.pop_back(); }
    ChainEntry(const ChainEntry&) = delete;
    ChainEntry& operator=(const ChainEntry&) = delete;
};
}  // namespace

CfgDecoder::CfgDecoder(std::string_view dataStream) : _data(dataStream) {
    if (gDecodersReading >= kCfgMaxDepth)
        throwAt(gNewest, dataStream, 0, "nesting of at most " + std::to_string(kCfgMaxDepth) + " documents");
    ++gDecodersReading;
    if (gNewest) {
        if (gNewest->_wellFormed && wellFormedPart(_data, gNewest->_data)) {
            _wellFormed = true;
            _ascii = gNewest->_ascii;
        } else if (wellFormedPart(_data, gNewest->_lastWellFormed)) {
            _wellFormed = true;
            _ascii = gNewest->_lastAscii;
        }
        gNewest->_inner = this;
    }
    _outer = gNewest;
    gNewest = this;
}

CfgDecoder::~CfgDecoder() {
    --gDecodersReading;
    // Unlinked wherever it is, in case decoders do not end in the order they were made.
    if (_outer) _outer->_inner = _inner;
    if (_inner) _inner->_outer = _outer;
    if (gNewest == this) gNewest = _outer;
}

void CfgDecoder::fail(std::string expected, size_t atByte) const {
    throwAt(_outer, _data, atByte, std::move(expected));
}

// Offsets count from the start of the outermost text being read that holds `text` (a nested document's data lies
// inside the text of the decoder that handed it out), and the path names the entries down to it.
void CfgDecoder::throwAt(const CfgDecoder* outer, std::string_view text, size_t atByte, std::string expected) {
    std::string_view root = text;
    std::vector<std::string_view> tags;
    for (const CfgDecoder* d = outer; d && inside(root, d->_lastData); d = d->_outer) {
        tags.push_back(d->currentTag);
        root = d->_data;
    }
    size_t bytes = static_cast<size_t>(text.data() - root.data()) + atByte;
    std::string path;
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += excerpt(*it);
    }
    throw CfgFormatError(std::move(expected), utf16::length(root.substr(0, bytes)), bytes, std::move(path));
}

namespace {
// Position of the first "|" at or after `from`, or npos. Tags and lengths are short: look at words of 8 bytes
// before handing longer runs to memchr.
size_t findSplitter(std::string_view text, size_t from) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kPipes = kOnes * '|', kLow7 = kOnes * 0x7F;
    size_t i = from;
    for (int words = 0; words < 2 && text.size() - i >= 8; ++words, i += 8) {
        uint64_t w;
        std::memcpy(&w, text.data() + i, sizeof w);
        uint64_t x = w ^ kPipes;                              // zero bytes where "|" is
        uint64_t hit = ~(((x & kLow7) + kLow7) | x | kLow7);  // the top bit of exactly those bytes
        if (hit) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<size_t>(std::countr_zero(hit)) / 8;
            else return i + static_cast<size_t>(std::countl_zero(hit)) / 8;
        }
    }
    const void* found = std::memchr(text.data() + i, '|', text.size() - i);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}
}  // namespace

namespace cfg_scan {

namespace {
bool failed(Failure& f, std::string expected, size_t atByte) {
    f.expected = std::move(expected);
    f.atByte = atByte;
    return false;
}
}  // namespace

bool tag(std::string_view text, size_t& position, std::string_view& tag, Failure& failure) {
    size_t start = position;
    size_t at = findSplitter(text, start);
    if (at == std::string_view::npos)
        return failed(failure, "'|' after \"" + excerpt(text.substr(start)) + "\"", text.size());
    position = at + 1;
    tag = text.substr(start, at - start);
    return true;
}

namespace {
// Names the first malformed UTF-8 sequence of `walked`, which starts at byte `from` of the text, for a data length
// that failed: such bytes count one unit each, so a writer that counted them otherwise frames differently.
// `walked` bytes from `from` were counted; the sequence may run a few bytes past them.
std::string malformedNote(std::string_view text, size_t from, size_t walked) {
    std::string_view seen = text.substr(from, walked + 3);
    size_t at, size;
    const char* what;
    if (!utf16::firstMalformed(seen, at, size, what) || at >= walked) return {};
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes += fmt::format("{}{:02X}", i ? " " : "", static_cast<unsigned char>(seen[at + i]));
    return fmt::format(" (the data holds {} at byte {}: {}, not well-formed UTF-8, which counts one unit per byte)",
                       what, from + at, bytes);
}
}  // namespace

bool data(std::string_view text, size_t& position, std::string_view tag, Knowledge known, Entry& out,
          Failure& failure) {
    // The length: decimal digits up to "|" (a wrong token is looked at again below, for the message).
    size_t lengthAt = position;
    size_t units = 0;
    size_t i = lengthAt;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Anything longer than the text fails below; saturate instead of overflowing.
        units = units > text.size() ? units : units * 10 + static_cast<size_t>(text[i] - '0');
        ++i;
    }
    if (i == lengthAt || i >= text.size() || text[i] != '|') {
        size_t at = findSplitter(text, lengthAt);
        if (at == std::string_view::npos)
            return failed(failure, "'|' after \"" + excerpt(text.substr(lengthAt)) + "\"", text.size());
        std::string_view token = text.substr(lengthAt, at - lengthAt);
        if (token.empty()) return failed(failure, "a length (decimal digits) before '|'", lengthAt);
        return failed(failure, "a length of plain decimal digits, not \"" + excerpt(token) + "\"", lengthAt);
    }
    out.length = text.substr(lengthAt, i - lengthAt);
    size_t start = i + 1;
    size_t bytes = 0;
    bool clean = true;
    utf16::Advance walked;
    if (known == Knowledge::ascii) {
        walked = units <= text.size() - start ? utf16::Advance::ok : utf16::Advance::pastEnd;
        bytes = units;
    } else if (known == Knowledge::wellFormed) {
        walked = utf16::advanceWellFormed(text.substr(start), units, bytes);
    } else {
        walked = utf16::advance(text.substr(start), units, bytes, clean);
    }
    switch (walked) {
        case utf16::Advance::ok: break;
        case utf16::Advance::pastEnd:
            return failed(failure,
                          "data of length " + excerpt(out.length) + " (the text ends first)" +
                              (clean ? std::string() : malformedNote(text, start, text.size() - start)),
                          text.size());
        case utf16::Advance::splitPair:
            return failed(failure, "a data length that does not end inside a character above U+FFFF", start + bytes);
    }
    size_t end = start + bytes;
    if (end >= text.size() || text[end] != '|')
        return failed(failure,
                      "'|' after the data of \"" + excerpt(tag) + "\"" +
                          (clean ? std::string() : malformedNote(text, start, bytes)),
                      end);
    position = end + 1;
    out.data = text.substr(start, bytes);
    out.units = units;
    out.clean = clean;
    return true;
}

}  // namespace cfg_scan

std::string_view CfgDecoder::ToNextSplitter() {
    std::string_view token;
    cfg_scan::Failure f;
    if (!cfg_scan::tag(_data, _position, token, f)) fail(std::move(f.expected), f.atByte);
    return token;
}

std::optional<std::string_view> CfgDecoder::GetTag() {
    if (_position >= _data.size()) return std::nullopt;
    if (_expectingGetData) {
        std::string_view token = ToNextSplitter();
        dw::log::error("Was expecting Get Data for {}", token);
        return token;
    }
    _expectingGetData = true;
    _tagStart = _position;
    size_t at = findSplitter(_data, _position);
    if (at == std::string_view::npos) ToNextSplitter();  // throws the framing error
    currentTag = _data.substr(_position, at - _position);
    _position = at + 1;
    ++currentTagIndex;
    return currentTag;
}

std::string_view CfgDecoder::GetData() {
    // Inside data known to be well-formed, a well-framed entry is read here; anything else (and every failure, for
    // its message) goes the general way below, which reads the same entry from the same position again.
    if (_expectingGetData && _wellFormed) {
        const char* t = _data.data();
        size_t n = _data.size(), i = _position, units = 0;
        for (; i < n && static_cast<unsigned char>(t[i] - '0') < 10 && units <= n; ++i)
            units = units * 10 + static_cast<size_t>(t[i] - '0');
        if (i > _position && i < n && t[i] == '|' && units < n - i) {
            size_t start = i + 1, bytes = units;
            if (_ascii || utf16::advanceWellFormed(_data.substr(start), units, bytes) == utf16::Advance::ok) {
                size_t end = start + bytes;
                if (end < n && t[end] == '|') {
                    _expectingGetData = false;
                    _position = end + 1;
                    std::string_view data(t + start, bytes);
                    _lastData = _lastWellFormed = data;
                    _lastAscii = _ascii || bytes == units;
                    return data;
                }
            }
        }
    }
    if (!_expectingGetData) dw::log::error("Was expecting Get Tag");
    _expectingGetData = false;
    using cfg_scan::Knowledge;
    Knowledge known = _ascii ? Knowledge::ascii : _wellFormed ? Knowledge::wellFormed : Knowledge::nothing;
    cfg_scan::Entry e;
    cfg_scan::Failure f;
    if (!cfg_scan::data(_data, _position, currentTag, known, e, f)) fail(std::move(f.expected), f.atByte);
    _lastData = e.data;
    _lastWellFormed = _wellFormed || e.clean ? e.data : std::string_view();
    _lastAscii = _ascii || (e.clean && e.data.size() == e.units);
    return e.data;
}

bool CfgDecoder::NextTag() {
    if (_expectingGetData) GetData();
    return GetTag().has_value();
}

CfgDecoder::Iterator CfgDecoder::begin() {
    currentTagIndex = 0;
    return NextTag() ? Iterator(this) : Iterator();
}

void CfgDecoder::DecodeTagsFor(const DecodeDelegate& decode, IKeepUnrecognizedCfg* unrecognizedKeeper,
                               std::string_view tag) {
    ChainEntry section(tag);
    for (std::string_view t : *this) {
        std::string_view data = GetData();
        if (decode(t, data)) continue;
        if (!unrecognizedKeeper) continue;
        UnrecognizedTagsList* kept = unrecognizedKeeper->UnrecognizedStd();
        if (!kept) continue;
        ChainEntry entry(t);
        kept->Add(BaseClassChain, data);
    }
}

void CfgDecoder::decodeInto(ICfg& target) {
    // Whether a class keeps unrecognised entries is a property of the class: remember the answer for the last
    // class seen, since lists decode many objects of one class.
    static const std::type_info* lastClass = nullptr;
    static bool lastClassKeeps = false;
    const std::type_info& cls = typeid(target);
    if (&cls != lastClass) {
        lastClass = &cls;
        lastClassKeeps = dynamic_cast<IKeepUnrecognizedCfg*>(&target) != nullptr;
    }
    UnrecognizedTagsList* kept = nullptr;
    if (lastClassKeeps)
        if (auto* keeper = dynamic_cast<IKeepUnrecognizedCfg*>(&target)) kept = keeper->UnrecognizedStd();
    if (kept) {
        for (std::string_view tag : *this) {
            std::string_view data = GetData();
            if (!target.Decode(tag, data)) kept->Add(tag, data);
        }
    } else {
        for (std::string_view tag : *this) target.Decode(tag, GetData());
    }
}

bool CfgScanner::Next() {
    if (_failure || _position >= _text.size()) return false;
    entryStart = _position;
    if (!cfg_scan::tag(_text, _position, tag, _failure)) return false;
    cfg_scan::Entry e;
    if (!cfg_scan::data(_text, _position, tag, cfg_scan::Knowledge::nothing, e, _failure)) return false;
    length = e.length;
    data = e.data;
    ++_entries;
    return true;
}

bool CfgFrames(std::string_view text) {
    CfgScanner scan(text);
    while (scan.Next()) {}
    return !scan.Broken();
}

}  // namespace util
