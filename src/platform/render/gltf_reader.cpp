/*
 * Loads a glTF file and flattens a scene's node tree into one ModelMesh, with positions and
 * normals already in world space. readGltf() parses the file and hands the root nodes to Builder,
 * which multiplies transforms down the tree and appends each triangle primitive to the shared
 * output. readFloats() and readIndices() check an accessor against its buffer before copying from
 * it. The first failure sets the error text and stops the whole read.
 */
#include "platform/render/gltf_reader.hpp"

#include <cmath>
#include <cstring>

// The parser's implementation lives here only. Pictures inside models are not used (colours come from vertices
// and materials), so it is built without an image decoder.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_USE_CPP14
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

namespace dw {

namespace {

// An accessor's elements as floats (normalised integers scaled to 0..1), `components` per element; false when the
// accessor is not of that shape or its data lies outside its buffer.
bool readFloats(const tinygltf::Model& m, int index, int components, std::vector<float>& out) {
    // Cleared before any check, so an early failure leaves no values from a previous call.
    out.clear();
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) return false;
    const auto& a = m.accessors[index];
    if (tinygltf::GetNumComponentsInType(a.type) != components) return false;
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) return false;
    const auto& view = m.bufferViews[a.bufferView];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) return false;
    const auto& data = m.buffers[view.buffer].data;
    int size = tinygltf::GetComponentSizeInBytes(a.componentType);
    if (size <= 0) return false;
    // A zero byteStride means tightly packed elements: three floats step by 12 bytes.
    size_t stride = view.byteStride ? view.byteStride : static_cast<size_t>(size * components);
    size_t start = view.byteOffset + a.byteOffset;
    // Measures to the end of the last element, since interleaved data need not fill the final
    // stride: 3 elements of 12 bytes at stride 24 need 60 bytes, not 72. The count test keeps
    // count - 1 from wrapping on an empty accessor.
    if (a.count > 0 && start + stride * (a.count - 1) + static_cast<size_t>(size * components) > data.size())
        return false;
    out.resize(a.count * components);
    for (size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < components; ++c) {
            const unsigned char* p = data.data() + start + stride * i + static_cast<size_t>(size * c);
            float v = 0;
            switch (a.componentType) {
                // Copied with memcpy because the offsets come from the file and p may not be
                // aligned for a float.
                case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, p, 4); break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = *p / 255.0f; break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t u;
                    std::memcpy(&u, p, 2);
                    v = u / 65535.0f;
                    break;
                }
                // By now out has its full size, so a caller that carries on after false must clear
                // it, as primitive() does for normals and colours.
                default: return false;
            }
            out[i * components + c] = v;
        }
    return true;
}

// Widens 1, 2 or 4 byte indices to 32 bits. It checks only that the data lies inside its buffer;
// primitive() compares the values with the vertex count.
bool readIndices(const tinygltf::Model& m, int index, std::vector<uint32_t>& out) {
    out.clear();
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) return false;
    const auto& a = m.accessors[index];
    if (a.type != TINYGLTF_TYPE_SCALAR || a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size()))
        return false;
    const auto& view = m.bufferViews[a.bufferView];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) return false;
    const auto& data = m.buffers[view.buffer].data;
    int size = tinygltf::GetComponentSizeInBytes(a.componentType);
    if (size != 1 && size != 2 && size != 4) return false;
    size_t stride = view.byteStride ? view.byteStride : static_cast<size_t>(size);
    size_t start = view.byteOffset + a.byteOffset;
    if (a.count > 0 && start + stride * (a.count - 1) + static_cast<size_t>(size) > data.size()) return false;
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = data.data() + start + stride * i;
        uint32_t v = 0;
        if (size == 1) v = *p;
        else if (size == 2) {
            uint16_t u;
            std::memcpy(&u, p, 2);
            v = u;
        } else std::memcpy(&v, p, 4);
        out[i] = v;
    }
    return true;
}

// The node's transform relative to its parent. A full matrix wins over the separate parts.
// Otherwise the product is translation * rotation * scale, so scale acts first: scale 2 with
// translation 5 along x takes x = 1 to 7. Absent parts are skipped, leaving the starting matrix as
// identity.
Mat4 nodeMatrix(const tinygltf::Node& n) {
    Mat4 m;
    if (n.matrix.size() == 16) {
        for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(n.matrix[i]);  // both column-major
        return m;
    }
    if (n.translation.size() == 3)
        m = m * Mat4::translation({static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                                   static_cast<float>(n.translation[2])});
    if (n.rotation.size() == 4) {
        Quat q{static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]),
               static_cast<float>(n.rotation[3])};
        m = m * Mat4::rotation(q);
    }
    if (n.scale.size() == 3)
        m = m * Mat4::scaling(
                    {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]), static_cast<float>(n.scale[2])});
    return m;
}

// Walks nodes depth first and appends their geometry to one mesh. It holds references only, so the
// model, mesh and error string must outlive it. After a failure the mesh keeps whatever earlier
// primitives added.
class Builder {
public:
    Builder(const tinygltf::Model& model, ModelMesh& out, std::string& error) : m_(model), out_(out), error_(error) {}

    bool node(int index, const Mat4& parent, int depth) {
        // The depth limit also ends the recursion when a node lists one of its own ancestors as a
        // child. Roots start at depth 0.
        if (index < 0 || index >= static_cast<int>(m_.nodes.size()) || depth > 64) {
            error_ = "a node that does not exist";
            return false;
        }
        const auto& n = m_.nodes[index];
        // The parent goes on the left, so a point passes through the node's own transform first.
        Mat4 world = parent * nodeMatrix(n);
        if (n.mesh >= 0) {
            if (n.mesh >= static_cast<int>(m_.meshes.size())) {
                error_ = "a mesh that does not exist";
                return false;
            }
            for (const auto& p : m_.meshes[n.mesh].primitives)
                if (!primitive(p, world)) return false;
        }
        for (int child : n.children)
            if (!node(child, world, depth + 1)) return false;
        return true;
    }

private:
    bool primitive(const tinygltf::Primitive& p, const Mat4& world) {
        // A mode of -1 means none was given and counts as triangles. Strips and fans are skipped
        // too, and returning true lets the rest of the model load.
        if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) return true;  // lines and points are not drawn
        auto pos = p.attributes.find("POSITION");
        std::vector<float> positions, normals, colors;
        if (pos == p.attributes.end() || !readFloats(m_, pos->second, 3, positions)) {
            error_ = "a primitive without readable positions";
            return false;
        }
        size_t count = positions.size() / 3;
        // Normals are optional: unreadable ones, or a count that differs from the positions, are
        // dropped and face normals are computed below.
        if (auto it = p.attributes.find("NORMAL"); it != p.attributes.end())
            if (!readFloats(m_, it->second, 3, normals) || normals.size() != positions.size()) normals.clear();
        int colorComponents = 4;
        if (auto it = p.attributes.find("COLOR_0"); it != p.attributes.end()) {
            // Tries four components, then three. With three, alpha comes from the material alone.
            if (!readFloats(m_, it->second, 4, colors)) {
                colorComponents = 3;
                if (!readFloats(m_, it->second, 3, colors)) colors.clear();
            }
            if (colors.size() != count * static_cast<size_t>(colorComponents)) colors.clear();
        }
        // White is neutral in the multiplication below, so without a material the vertex colours
        // pass unchanged.
        float base[4] = {1, 1, 1, 1};
        if (p.material >= 0 && p.material < static_cast<int>(m_.materials.size())) {
            const auto& f = m_.materials[p.material].pbrMetallicRoughness.baseColorFactor;
            for (int i = 0; i < 4 && i < static_cast<int>(f.size()); ++i) base[i] = static_cast<float>(f[i]);
        }
        std::vector<uint32_t> indices;
        if (p.indices >= 0) {
            if (!readIndices(m_, p.indices, indices)) {
                error_ = "unreadable indices";
                return false;
            }
        } else {
            // Without indices the vertices are taken in order, each three forming a triangle.
            indices.resize(count);
            for (size_t i = 0; i < count; ++i) indices[i] = static_cast<uint32_t>(i);
        }
        // Checked before anything is appended, so a bad index adds nothing from this primitive,
        // and the face normal step can index the vertices directly.
        for (uint32_t i : indices)
            if (i >= count) {
                error_ = "an index past the vertices";
                return false;
            }
        // The inverse transpose keeps normals perpendicular under uneven scale. Scaling x by 2
        // turns a surface direction (1, -1, 0) into (2, -1, 0); normal (1, 1, 0) becomes (0.5, 1,
        // 0), and their dot product is still 0.
        Mat4 normalToWorld = world.inverse().transposed();
        // Taken before this primitive's vertices go in, to shift its indices into the shared
        // array: after 24 earlier vertices, index 0 becomes 24.
        auto first = static_cast<uint32_t>(out_.vertexCount());
        for (size_t i = 0; i < count; ++i) {
            Vec3 v = world.transformPoint({positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]});
            Vec3 n;
            if (!normals.empty())
                n = normalToWorld.transformVector({normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]})
                        .normalized();
            float c[4] = {base[0], base[1], base[2], base[3]};
            if (!colors.empty())
                for (int k = 0; k < colorComponents; ++k) c[k] *= colors[i * colorComponents + k];
            // Ten floats per vertex: position, normal, colour. This must agree with
            // ModelMesh::kStride, and the face normal step relies on the normal starting at offset
            // 3.
            out_.vertices.insert(out_.vertices.end(), {v.x, v.y, v.z, n.x, n.y, n.z, c[0], c[1], c[2], c[3]});
            // The first vertex of the whole mesh seeds the bounds, so they do not take in the
            // origin by accident; later primitives only widen them.
            if (out_.vertexCount() == 1) out_.min = out_.max = v;
            out_.min = {std::min(out_.min.x, v.x), std::min(out_.min.y, v.y), std::min(out_.min.z, v.z)};
            out_.max = {std::max(out_.max.x, v.x), std::max(out_.max.y, v.y), std::max(out_.max.z, v.z)};
        }
        size_t firstIndex = out_.indices.size();
        // One or two leftover indices are ignored: 7 indices give 2 triangles.
        for (size_t t = 0; t + 2 < indices.size(); t += 3)
            for (int k = 0; k < 3; ++k) out_.indices.push_back(first + indices[t + k]);
        // A primitive without normals gets its faces' own.
        if (normals.empty())
            for (size_t t = firstIndex; t + 2 < out_.indices.size(); t += 3) {
                // These pointers are taken after the last insert into vertices, which could have
                // moved the storage. The positions are already in world space, so the normal needs
                // no further transform.
                float* a = &out_.vertices[out_.indices[t] * ModelMesh::kStride];
                float* b = &out_.vertices[out_.indices[t + 1] * ModelMesh::kStride];
                float* c = &out_.vertices[out_.indices[t + 2] * ModelMesh::kStride];
                // The winding sets the side: (0, 0, 0), (1, 0, 0), (0, 1, 0) gives (0, 0, 1).
                Vec3 n = cross(Vec3{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, Vec3{c[0] - a[0], c[1] - a[1], c[2] - a[2]})
                             .normalized();
                // Copies the Vec3 as three packed floats over the normal written earlier; a vertex
                // shared by several triangles keeps the last one's.
                for (float* v : {a, b, c}) std::memcpy(v + 3, &n, sizeof n);
            }
        return true;
    }

    const tinygltf::Model& m_;
    ModelMesh& out_;
    std::string& error_;
};

}  // namespace

// Appends to out without clearing it. On false, error holds the reason and out may be partly
// filled.
bool readGltf(const std::string& file, ModelMesh& out, std::string& error) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    // The match is case-sensitive; a name with another ending is read as the JSON form.
    bool binary = file.size() > 4 && file.compare(file.size() - 4, 4, ".glb") == 0;
    bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, file)
                     : loader.LoadASCIIFromFile(&model, &err, &warn, file);
    if (!ok) {
        // The loader may fail without a message, hence the fallback text. Its warnings are not
        // passed on.
        error = err.empty() ? "not a glTF 2.0 file" : err;
        while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
        return false;
    }
    const tinygltf::Value& extras = model.asset.extras;
    // Any string other than "footprint" sets the flag to false; a missing or non-string value
    // leaves what the caller had.
    if (extras.IsObject() && extras.Has("fit") && extras.Get("fit").IsString())
        out.fitFootprint = extras.Get("fit").Get<std::string>() == "footprint";
    Builder builder(model, out, error);
    std::vector<int> roots;
    // A negative defaultScene means the file names none, so the first scene is used.
    int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (scene < static_cast<int>(model.scenes.size())) roots = model.scenes[scene].nodes;
    else
        for (int i = 0; i < static_cast<int>(model.nodes.size()); ++i) roots.push_back(i);
    for (int r : roots)
        if (!builder.node(r, Mat4(), 0)) return false;
    return true;
}

}  // namespace dw
