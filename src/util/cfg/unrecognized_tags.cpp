#include "util/cfg/unrecognized_tags.hpp"

namespace util {
namespace {
using Element = UnrecognizedTagsList::UnrecognizedElement;

void addPath(std::vector<Element>& elements, const std::vector<std::string>& tags, size_t from, std::string_view data) {
    const std::string& first = tags[from];
    Element* target = nullptr;
    for (auto& e : elements)
        if (e.tag == first) {
            target = &e;
            break;
        }
    if (!target) {
        target = &elements.emplace_back();
        target->tag = first;
    }
    if (from + 1 < tags.size()) addPath(target->elements, tags, from + 1, data);
    else target->data = std::string(data);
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

void UnrecognizedTagsList::Add(std::string_view tag, std::string_view data) {
    for (auto& e : _elements)
        if (e.tag == tag) {
            e.data = std::string(data);
            return;
        }
    Element& e = _elements.emplace_back();
    e.tag = std::string(tag);
    e.data = std::string(data);
}

void UnrecognizedTagsList::Add(const std::vector<std::string>& tags, std::string_view data) {
    if (tags.empty()) return;
    addPath(_elements, tags, 0, data);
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
