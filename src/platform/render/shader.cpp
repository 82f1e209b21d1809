/*
 * Gives parameter names process-wide integer ids and stores typed values under them in small flat
 * lists. An entry is keyed by id and slot together. Setters go through put, which finds or adds
 * the entry; getters go through lookup, which tries the set and then its fallback set, and supply
 * a fixed default if both fail. Shaders add string tags that can be searched along the chain of
 * fallback shaders.
 */
#include "platform/render/shader.hpp"

#include <map>

#include "platform/render/material.hpp"

namespace dw {

namespace {

// The two members mirror each other: names[id] is the text whose entry in ids is that id. Names
// are only ever added, so an id stays valid for the life of the process.
struct IdTable {
    std::map<std::string, int, std::less<>> ids;
    std::vector<std::string> names = std::vector<std::string>(1);  // names[0]: the empty name
};

// Never destroyed, so wrappers freed during static destruction can still look names up.
IdTable& idTable() {
    static IdTable* t = new IdTable();
    return *t;
}

}  // namespace

int shaderPropertyId(std::string_view name) {
    if (name.empty()) return 0;
    IdTable& t = idTable();
    if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
    // The id is the list size before the append. As names starts with one empty entry, the first
    // name gets 1 and the next 2; appending first would shift every id by one.
    int id = static_cast<int>(t.names.size());
    t.names.emplace_back(name);
    t.ids.emplace(std::string(name), id);
    return id;
}

// The reference points into a growing list, so use or copy it before another new name is looked
// up.
const std::string& shaderPropertyName(int id) {
    IdTable& t = idTable();
    if (id <= 0 || static_cast<size_t>(id) >= t.names.size()) return t.names[0];
    return t.names[static_cast<size_t>(id)];
}

// --- ShaderValues ---

ShaderValues::Entry& ShaderValues::put(int id, Slot slot) {
    // Reusing a matching entry keeps at most one per id and slot, which the first-match search in
    // find relies on. The returned reference holds only until the next entry is added.
    for (Entry& e : entries_)
        if (e.id == id && e.slot == slot) return e;
    Entry& e = entries_.emplace_back();
    e.id = id;
    e.slot = slot;
    // A new transform starts with offset 0 and tiling 1, so setting only the offset to (0.5, 0)
    // stores (0.5, 0, 1, 1) and the tiling stays neutral.
    if (slot == Slot::textureTransform) e.v = {0, 0, 1, 1};
    return e;
}

const ShaderValues::Entry* ShaderValues::find(int id, Slot slot) const {
    for (const Entry& e : entries_)
        if (e.id == id && e.slot == slot) return &e;
    return nullptr;
}

const ShaderValues::Entry* ShaderValues::lookup(int id, Slot slot) const {
    if (const Entry* e = find(id, slot)) return e;
    // Goes through the fallback's own lookup. For a material this reaches its shader's defaults
    // and ends there; the shader's fallback shader and the global values are not consulted.
    if (const ShaderValues* f = fallbackValues()) return f->lookup(id, slot);
    return nullptr;
}

void ShaderValues::setFloat(int id, float v) { put(id, Slot::scalar).v.x = v; }
void ShaderValues::setColor(int id, Color c) { put(id, Slot::color).v = {c.r, c.g, c.b, c.a}; }
void ShaderValues::setVector(int id, Vec4 v) { put(id, Slot::vector).v = v; }
void ShaderValues::setMatrix(int id, const Mat4& m) { put(id, Slot::matrix).m = m; }
void ShaderValues::setTexture(int id, Texture* t) { put(id, Slot::texture).texture = Ref<Texture>(t); }

void ShaderValues::setTextureOffset(int id, Vec2 offset) {
    Entry& e = put(id, Slot::textureTransform);
    e.v.x = offset.x;
    e.v.y = offset.y;
}

void ShaderValues::setTextureScale(int id, Vec2 tiling) {
    Entry& e = put(id, Slot::textureTransform);
    e.v.z = tiling.x;
    e.v.w = tiling.y;
}

float ShaderValues::getFloat(int id) const {
    const Entry* e = lookup(id, Slot::scalar);
    return e ? e->v.x : 0.0f;
}

Color ShaderValues::getColor(int id) const {
    const Entry* e = lookup(id, Slot::color);
    return e ? Color{e->v.x, e->v.y, e->v.z, e->v.w} : Color::clear();
}

Vec4 ShaderValues::getVector(int id) const {
    const Entry* e = lookup(id, Slot::vector);
    return e ? e->v : Vec4{};
}

Mat4 ShaderValues::getMatrix(int id) const {
    const Entry* e = lookup(id, Slot::matrix);
    return e ? e->m : Mat4::identity();
}

Texture* ShaderValues::getTexture(int id) const {
    const Entry* e = lookup(id, Slot::texture);
    // An entry whose texture has been freed still counts as found, so the result is null and the
    // shader's default is not tried.
    return e ? e->texture.get() : nullptr;
}

Vec2 ShaderValues::getTextureOffset(int id) const {
    const Entry* e = lookup(id, Slot::textureTransform);
    return e ? Vec2{e->v.x, e->v.y} : Vec2{0, 0};
}

Vec2 ShaderValues::getTextureScale(int id) const {
    const Entry* e = lookup(id, Slot::textureTransform);
    return e ? Vec2{e->v.z, e->v.w} : Vec2{1, 1};
}

// Counts texture transforms too: after setting only an offset this is true, while asking for the
// texture kind gives false.
bool ShaderValues::holds(int id) const {
    for (const Entry& e : entries_)
        if (e.id == id) return true;
    return false;
}

// The cast needs the first five Slot values to stay in the same order as ShaderValueKind. The
// texture transform comes after them and has no kind.
bool ShaderValues::holds(int id, ShaderValueKind kind) const { return find(id, static_cast<Slot>(kind)) != nullptr; }

void ShaderValues::mergeFrom(const ShaderValues& other) {
    if (&other == this) return;
    for (const Entry& e : other.entries_) {
        // Merging scalar 1 = 2 into a set with scalars 1 = 5 and 2 = 7 leaves 2 and 7.
        Entry& mine = put(e.id, e.slot);
        mine = e;
    }
}

// --- Shader ---

void Shader::setTag(std::string_view tag, std::string value) {
    for (auto& [name, v] : tags_)
        if (name == tag) {
            v = std::move(value);
            return;
        }
    tags_.emplace_back(std::string(tag), std::move(value));
}

const std::string* Shader::findTag(std::string_view tag) const {
    for (auto& [name, v] : tags_)
        if (name == tag) return &v;
    return nullptr;
}

std::string Shader::tag(std::string_view tag, bool searchFallbacks, std::string_view defaultValue) const {
    if (const std::string* v = findTag(tag)) return *v;
    if (searchFallbacks) {
        // Bounded walk: a chain that loops back on itself must not hang the caller.
        const Shader* s = fallback.get();
        // Meeting this shader again ends a loop that leads back to the start. The step limit ends
        // one that does not, such as A to B to C to B, after 64 shaders.
        for (int steps = 0; s && s != this && steps < 64; ++steps, s = s->fallback.get())
            if (const std::string* v = s->findTag(tag)) return *v;
    }
    return std::string(defaultValue);
}

ShaderValues& shaderGlobals() {
    // Allocated once and never freed, so the values can still be reached during static
    // destruction.
    static ShaderValues* globals = new ShaderValues();
    return *globals;
}

}  // namespace dw
