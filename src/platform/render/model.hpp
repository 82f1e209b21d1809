// Models: a mesh renderer's `mesh` names either one of the built-in primitives (cube, sphere, capsule, cylinder,
// plane, quad) or a glTF 2.0 model, content/models/<name>.gltf (or .glb), whose vertex colours (or its materials'
// base colours) give its look. Triangles only; the default scene's node transforms are baked in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.hpp"

namespace dw {

struct ModelMesh {
    // Per vertex: position (3), normal (3), colour (4, linear 0..1).
    static constexpr int kStride = 10;
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    Vec3 min, max;  // bounds of the positions
    // Stretched in x and z over its object's solid box collider (asset extras {"fit": "footprint"}).
    bool fitFootprint = false;
    size_t vertexCount() const { return vertices.size() / kStride; }
};

// True when the word (lower case) appears in the text, ignoring the text's case: how mesh and sprite names are
// matched to what they show.
bool containsWord(std::string_view text, std::string_view word);

// True for the mesh names that are drawn as built-in primitives and need no model file.
bool isPrimitiveMesh(std::string_view mesh);

// The model file for a mesh name under a content root: <root>/models/<name>.gltf, else .glb; empty if neither exists.
std::string modelFile(const std::string& root, std::string_view mesh);

// Reads a glTF 2.0 file into one mesh. False with `error` set when the file cannot be read or holds no triangles.
bool loadModel(const std::string& file, ModelMesh& out, std::string& error);

// Adds the content check that every mesh named by a scene or template is a primitive or a readable model, and that
// every picture of the interface's index (art/pictures.json) is a PNG file.
void registerModelCheck();

}  // namespace dw
