/*
 * Builds the lookup lists of a tag registry from its candidate classes on first use and answers
 * queries from them. Each list getter calls Build first, and the tag and type lookups go through
 * those getters. Keys, types and display names run in parallel: one position means the same class
 * in all three.
 */
#include "util/cfg/tagged_types.hpp"

#include "platform/system/log.hpp"

namespace util {

void TaggedTypesCfg::Build() const {
    if (_built) return;
    _built = true;
    for (const Class& c : _candidates) {
        if (!c.tagged) continue;
        auto known = _dictionary.find(c.tag);
        if (known != _dictionary.end()) {
            // The first class keeps the tag.
            dw::log::error("Class {} and class {} both share the same tag {}", c.displayName, known->second->name,
                           c.tag);
            // Skips all the lists, keeping them parallel: tags "a", "b", "a" give the keys "a",
            // "b".
            continue;
        }
        // Points into _candidates, which must not grow once this has run.
        _dictionary.emplace(c.tag, &c);
        _displayNames.push_back(c.displayName);
        _keys.push_back(c.tag);
        _types.push_back(&c);
    }
}

void TaggedTypesCfg::Reset() const {
    _built = false;
    _keys.clear();
    _types.clear();
    _displayNames.clear();
    _dictionary.clear();
}

const std::map<std::string, const TaggedTypesCfg::Class*, std::less<>>& TaggedTypesCfg::TaggedTypes() const {
    Build();
    return _dictionary;
}

const std::vector<std::string>& TaggedTypesCfg::Keys() const {
    Build();
    return _keys;
}

const std::vector<const TaggedTypesCfg::Class*>& TaggedTypesCfg::Types() const {
    Build();
    return _types;
}

const std::vector<std::string>& TaggedTypesCfg::DisplayNames() const {
    Build();
    return _displayNames;
}

std::optional<std::string_view> TaggedTypesCfg::Tag(std::type_index type) const {
    // A class dropped for a duplicate tag is not in Types(), so it has no tag here.
    for (const Class* c : Types())
        if (c->type == type) return std::string_view(c->tag);
    return std::nullopt;
}

const TaggedTypesCfg::Class* TaggedTypesCfg::Find(std::string_view tag) const {
    const auto& map = TaggedTypes();
    // The transparent comparator lets the view be looked up without building a string.
    auto it = map.find(tag);
    return it == map.end() ? nullptr : it->second;
}

namespace StdExtensions::detail {
void LogNoTaggedTypes(std::string_view className) {
    dw::log::error("{} does not have Abstract_WithTaggedTypes Attribute", className);
}
}  // namespace StdExtensions::detail

}  // namespace util
