#include "util/cfg/unrecognized_tags.hpp"

namespace util {
namespace {
using Element = UnrecognizedTagsList::UnrecognizedElement;

// The first element tagged `tag`, appended when there is none.
Element& findOrAppend(std::vector<Element>& elements, std::unordered_map<std::string, size_t>& byTag,
                      std::string_view tag) {
    auto [it, added] = byTag.try_emplace(std::string(tag), elements.size());
    if (!added) return elements[it->second];
    Element& e = elements.emplace_back();
    e.tag = std::string(tag);
    return e;
}

void addPath(std::vector<Element>& elements, std::unordered_map<std::string, size_t>& byTag,
             const std::vector<std::string>& tags, size_t from, std::string_view data) {
    Element& target = findOrAppend(elements, byTag, tags[from]);
    if (from + 1 < tags.size()) addPath(target.elements, target._childByTag, tags, from + 1, data);
    else target.data = std::string(data);
}

void encodeElements(CfgEncoder& out, const std::vector<Element>& elements) {
    for (const auto& e : elements) {
        if (e.IsLeaf()) {
            out.Add_String(e.tag, e.data);
        } else {
            CfgEncoder inner;
            encodeElements(inner, e.elements);
            out.Add(e.tag, std::move(inner));
        }
    }
}
}  // namespace

UnrecognizedTagsList::UnrecognizedTagsList(const UnrecognizedTagsList& o)
    : _inspected(o._inspected), _elements(o._elements), _byTag(o._byTag) {}

UnrecognizedTagsList::UnrecognizedTagsList(UnrecognizedTagsList&& o) noexcept
    : _inspected(o._inspected), _elements(std::move(o._elements)), _byTag(std::move(o._byTag)) {
    o._elements.clear();
    o._byTag.clear();
    takeLockFrom(o);
}

UnrecognizedTagsList& UnrecognizedTagsList::operator=(const UnrecognizedTagsList& o) {
    if (this != &o) {
        _elements = o._elements;
        _byTag = o._byTag;
        _inspected = o._inspected;
    }
    return *this;
}

UnrecognizedTagsList& UnrecognizedTagsList::operator=(UnrecognizedTagsList&& o) noexcept {
    if (this != &o) {
        detachBuilder();
        _elements = std::move(o._elements);
        _byTag = std::move(o._byTag);
        o._elements.clear();
        o._byTag.clear();
        _inspected = o._inspected;
        takeLockFrom(o);
    }
    return *this;
}

UnrecognizedTagsList::~UnrecognizedTagsList() { detachBuilder(); }

void UnrecognizedTagsList::detachBuilder() {
    if (_lockedBy) _lockedBy->_toUnlock = nullptr;
    _lockedBy = nullptr;
    locked = false;
}

void UnrecognizedTagsList::takeLockFrom(UnrecognizedTagsList& o) noexcept {
    locked = o.locked;
    _lockedBy = o._lockedBy;
    if (_lockedBy) _lockedBy->_toUnlock = this;
    o._lockedBy = nullptr;
    o.locked = false;
}

void UnrecognizedTagsList::Add(std::string_view tag, std::string_view data) {
    findOrAppend(_elements, _byTag, tag).data = std::string(data);
}

void UnrecognizedTagsList::Add(const std::vector<std::string>& tags, std::string_view data) {
    if (tags.empty()) return;
    addPath(_elements, _byTag, tags, 0, data);
}

CfgEncoder UnrecognizedTagsList::Encode() {
    CfgEncoder out;
    if (locked) return out;
    encodeElements(out, _elements);
    out.Lock(*this);
    return out;
}

CfgEncoder StdExtensions::Encode(const std::vector<UnrecognizedTagsList::UnrecognizedElement>& elements) {
    CfgEncoder out;
    encodeElements(out, elements);
    return out;
}

CfgEncoder AbstractKeepUnrecognizedCfg::Encode() const { return _unrecognized.Encode(); }

bool AbstractKeepUnrecognizedCfg::Decode(std::string_view, std::string_view) { return false; }

}  // namespace util
