// Shader parameters: the name-to-identifier lookup, sets of parameter values, shaders with tags and a fallback, and
// the global shader values. Data only; the windowed host draws with it.
//
// The identifier lookup and the global values are process-wide, like a graphics device's: code without a world (the
// utility library's shader-property wrappers, made once for the whole process) must find the same identifiers and
// globals as the world that draws. Used from the frame loop's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/handle.hpp"
#include "platform/math/math.hpp"

namespace dw {

class Texture;

// The identifier of a parameter name: 1, 2, 3... in order of first lookup, the same for the whole process. The empty
// name has identifier 0, which no parameter uses.
int shaderPropertyId(std::string_view name);
// The name behind an identifier; empty for 0 and for identifiers never handed out.
const std::string& shaderPropertyName(int id);

enum class ShaderValueKind : uint8_t { scalar, color, vector, matrix, texture };

// A set of parameter values by identifier. Each kind has its own table, so a float and a colour of the same name are
// two values. Reading a value that was never set gives the fallback set's value (a material's shader defaults), else
// 0, (0, 0, 0, 0), the zero vector, the identity matrix, no texture, offset (0, 0) and tiling (1, 1).
class ShaderValues {
public:
    ShaderValues() = default;
    ShaderValues(const ShaderValues& other) { copyValuesFrom(other); }
    ShaderValues& operator=(const ShaderValues& other) {
        copyValuesFrom(other);
        return *this;
    }
    virtual ~ShaderValues() = default;

    void setFloat(int id, float v);
    void setColor(int id, Color c);
    void setVector(int id, Vec4 v);
    void setMatrix(int id, const Mat4& m);
    void setTexture(int id, Texture* t);
    // Offset and tiling of a texture parameter (its placement on the surface).
    void setTextureOffset(int id, Vec2 offset);
    void setTextureScale(int id, Vec2 tiling);

    float getFloat(int id) const;
    Color getColor(int id) const;
    Vec4 getVector(int id) const;
    Mat4 getMatrix(int id) const;
    Texture* getTexture(int id) const;  // null when unset or when the texture is gone
    Vec2 getTextureOffset(int id) const;
    Vec2 getTextureScale(int id) const;

    // The same by name.
    void setFloat(std::string_view name, float v) { setFloat(shaderPropertyId(name), v); }
    void setColor(std::string_view name, Color c) { setColor(shaderPropertyId(name), c); }
    void setVector(std::string_view name, Vec4 v) { setVector(shaderPropertyId(name), v); }
    void setMatrix(std::string_view name, const Mat4& m) { setMatrix(shaderPropertyId(name), m); }
    void setTexture(std::string_view name, Texture* t) { setTexture(shaderPropertyId(name), t); }
    void setTextureOffset(std::string_view name, Vec2 o) { setTextureOffset(shaderPropertyId(name), o); }
    void setTextureScale(std::string_view name, Vec2 s) { setTextureScale(shaderPropertyId(name), s); }
    float getFloat(std::string_view name) const { return getFloat(shaderPropertyId(name)); }
    Color getColor(std::string_view name) const { return getColor(shaderPropertyId(name)); }
    Vec4 getVector(std::string_view name) const { return getVector(shaderPropertyId(name)); }
    Mat4 getMatrix(std::string_view name) const { return getMatrix(shaderPropertyId(name)); }
    Texture* getTexture(std::string_view name) const { return getTexture(shaderPropertyId(name)); }
    Vec2 getTextureOffset(std::string_view name) const { return getTextureOffset(shaderPropertyId(name)); }
    Vec2 getTextureScale(std::string_view name) const { return getTextureScale(shaderPropertyId(name)); }

    // Whether this set itself holds a value of the identifier (of any kind, or of one kind).
    bool holds(int id) const;
    bool holds(int id, ShaderValueKind kind) const;
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }
    // Copies every value of `other` over this set's values (other values stay).
    void mergeFrom(const ShaderValues& other);

protected:
    // Where unset values come from; none by default.
    virtual const ShaderValues* fallbackValues() const { return nullptr; }

private:
    enum class Slot : uint8_t { scalar, color, vector, matrix, texture, textureTransform };
    struct Entry {
        int id = 0;
        Slot slot = Slot::scalar;
        Vec4 v;  // scalar in x; colour as r, g, b, a; texture transform as offset x, y, tiling x, y
        Mat4 m;
        Ref<Texture> texture;
    };
    Entry& put(int id, Slot slot);
    const Entry* find(int id, Slot slot) const;
    const Entry* lookup(int id, Slot slot) const;  // this set, then the fallback chain
    void copyValuesFrom(const ShaderValues& other) { entries_ = other.entries_; }

    std::vector<Entry> entries_;  // few per set: a linear search beats a map
};

// A shader: its name, its tags (string key-value pairs such as "Queue" = "Transparent"), the shader to fall back to,
// and the parameters it declares with their default values.
class Shader : public Handled {
public:
    explicit Shader(std::string name = {}) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    void setTag(std::string_view tag, std::string value);
    // This shader's own value of the tag, or null.
    const std::string* findTag(std::string_view tag) const;
    // The tag's value: this shader's, else (with searchFallbacks) the first one found along the fallback chain, else
    // `defaultValue`. A chain that loops is followed once round.
    std::string tag(std::string_view tag, bool searchFallbacks, std::string_view defaultValue = {}) const;

    // The shader drawn instead when this one cannot be (not owned).
    Ref<Shader> fallback;
    // Declared parameters with their defaults; a material "has" every parameter declared here.
    ShaderValues defaults;

private:
    std::string name_;
    std::vector<std::pair<std::string, std::string>> tags_;
};

// The global shader values that every material sees (sun direction, sky offsets...). Process-wide: see the top.
ShaderValues& shaderGlobals();

}  // namespace dw
