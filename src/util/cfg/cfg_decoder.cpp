#include "util/cfg/cfg_decoder.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <typeinfo>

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
        throw CfgFormatError("nesting of at most " + std::to_string(kCfgMaxDepth) + " documents", 0, 0);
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
    throw CfgFormatError(std::move(expected), utf16::length(_data.substr(0, atByte)), atByte);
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

std::string_view CfgDecoder::ToNextSplitter() {
    size_t start = _position;
    size_t at = findSplitter(_data, start);
    if (at == std::string_view::npos) fail("'|' after \"" + excerpt(_data.substr(start)) + "\"", _data.size());
    _position = at + 1;
    return _data.substr(start, at - start);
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
    currentTag = ToNextSplitter();
    ++currentTagIndex;
    return currentTag;
}

std::string_view CfgDecoder::GetData() {
    if (!_expectingGetData) dw::log::error("Was expecting Get Tag");
    _expectingGetData = false;
    // The length: decimal digits up to "|" (a wrong token is looked at again below, for the message).
    size_t lengthAt = _position;
    size_t units = 0;
    size_t i = lengthAt;
    while (i < _data.size() && _data[i] >= '0' && _data[i] <= '9') {
        // Anything longer than the text fails below; saturate instead of overflowing.
        units = units > _data.size() ? units : units * 10 + static_cast<size_t>(_data[i] - '0');
        ++i;
    }
    if (i == lengthAt || i >= _data.size() || _data[i] != '|') {
        std::string_view token = ToNextSplitter();  // fails when there is no "|" at all
        if (token.empty()) fail("a length (decimal digits) before '|'", lengthAt);
        fail("a length of plain decimal digits, not \"" + excerpt(token) + "\"", lengthAt);
    }
    std::string_view token = _data.substr(lengthAt, i - lengthAt);
    _position = i + 1;
    size_t start = _position;
    size_t bytes = 0;
    bool clean = true;
    utf16::Advance walked;
    if (_ascii) {
        walked = units <= _data.size() - start ? utf16::Advance::ok : utf16::Advance::pastEnd;
        bytes = units;
    } else if (_wellFormed) {
        walked = utf16::advanceWellFormed(_data.substr(start), units, bytes);
    } else {
        walked = utf16::advance(_data.substr(start), units, bytes, clean);
    }
    switch (walked) {
        case utf16::Advance::ok: break;
        case utf16::Advance::pastEnd: fail("data of length " + excerpt(token) + " (the text ends first)", _data.size());
        case utf16::Advance::splitPair:
            fail("a data length that does not end inside a character above U+FFFF", start + bytes);
    }
    size_t end = start + bytes;
    if (end >= _data.size() || _data[end] != '|') fail("'|' after the data of \"" + excerpt(currentTag) + "\"", end);
    _position = end + 1;
    std::string_view data = _data.substr(start, bytes);
    _lastWellFormed = _wellFormed || clean ? data : std::string_view();
    _lastAscii = _ascii || (clean && bytes == units);
    return data;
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

}  // namespace util
