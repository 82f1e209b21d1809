#include "util/cfg/cfg_decoder.hpp"

#include <cstring>

#include "platform/log.hpp"
#include "util/cfg/unrecognized_tags.hpp"
#include "util/cfg/utf16.hpp"

namespace util {

std::vector<std::string> CfgDecoder::BaseClassChain;

namespace {
// Decoders reading at this moment; they nest on the call stack, one per nested document.
int gDecodersReading = 0;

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
}

CfgDecoder::~CfgDecoder() { --gDecodersReading; }

void CfgDecoder::fail(std::string expected, size_t atByte) const {
    throw CfgFormatError(std::move(expected), utf16::length(_data.substr(0, atByte)), atByte);
}

std::string_view CfgDecoder::ToNextSplitter() {
    size_t start = _position;
    const void* found = std::memchr(_data.data() + start, '|', _data.size() - start);
    if (!found) fail("'|' after \"" + excerpt(_data.substr(start)) + "\"", _data.size());
    size_t at = static_cast<size_t>(static_cast<const char*>(found) - _data.data());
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
    size_t lengthAt = _position;
    std::string_view token = ToNextSplitter();
    size_t units = 0;
    if (token.empty()) fail("a length (decimal digits) before '|'", lengthAt);
    for (char c : token) {
        if (c < '0' || c > '9') fail("a length of plain decimal digits, not \"" + excerpt(token) + "\"", lengthAt);
        // Anything longer than the text fails below; saturate instead of overflowing.
        units = units > _data.size() ? units : units * 10 + static_cast<size_t>(c - '0');
    }
    size_t start = _position;
    size_t bytes = 0;
    switch (utf16::advance(_data.substr(start), units, bytes)) {
        case utf16::Advance::ok:
            break;
        case utf16::Advance::pastEnd:
            fail("data of length " + excerpt(token) + " (the text ends first)", _data.size());
        case utf16::Advance::splitPair:
            fail("a data length that does not end inside a character above U+FFFF", start + bytes);
    }
    size_t end = start + bytes;
    if (end >= _data.size() || _data[end] != '|') fail("'|' after the data of \"" + excerpt(currentTag) + "\"", end);
    _position = end + 1;
    return _data.substr(start, bytes);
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

void CfgDecoder::decodeInto(ICfg& std) {
    UnrecognizedTagsList* kept = nullptr;
    if (auto* keeper = dynamic_cast<IKeepUnrecognizedCfg*>(&std)) kept = keeper->UnrecognizedStd();
    if (kept) {
        for (std::string_view tag : *this) {
            std::string_view data = GetData();
            if (!std.Decode(tag, data)) kept->Add(tag, data);
        }
    } else {
        for (std::string_view tag : *this) std.Decode(tag, GetData());
    }
}

}  // namespace util
