/*
 * Draws one frame from a world view and a UI view with OpenGL ES 3, into whichever framebuffer is
 * bound. draw clears, renders a shadow map from the light, then opaque items, see-through items
 * and world canvases, and finally the screen's UI. UI items become triangles in one shared vertex
 * array, which buildUi refills and flushUi uploads and draws, so each build must be flushed before
 * the next. Glyphs are added to the atlas while text is laid out, and flushUi sends the atlas to
 * the GPU when it has changed. A current GL context is needed throughout, destruction included.
 */
#include "windowed/gl_renderer.hpp"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/system/log.hpp"

namespace windowed {

namespace {

// Besides the camera position it computes where the vertex falls in the shadow map: clip
// coordinates of -1 to 1 are moved to 0 to 1, the range of texture coordinates and stored depth.
// The attribute locations must match those set up in makeMesh and modelMesh.
constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform mat4 uLightMvp;
out vec3 vNormal;
out vec4 vColor;
out vec3 vShadow;
void main() {
    vNormal = uNormal * aNormal;
    vColor = aColor;
    vec4 l = uLightMvp * uModel * vec4(aPos, 1.0);
    vShadow = l.xyz / l.w * 0.5 + 0.5;
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// Sun and shadow, plus a sky-and-ground ambient so that faces turned from the sun still read.
constexpr const char* kMeshFragment = R"(#version 300 es
precision mediump float;
precision mediump sampler2DShadow;
in vec3 vNormal;
in vec4 vColor;
in vec3 vShadow;
uniform vec4 uColor;
uniform vec3 uToLight;
uniform vec3 uLight;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform float uUseShadow;
out vec4 fragColor;
void main() {
    vec3 n = vNormal;
    float len = length(n);
    n = len > 1e-6 ? n / len : vec3(0.0, 1.0, 0.0);
    float diffuse = len > 1e-6 ? max(dot(n, uToLight), 0.0) : 0.5;
    float lit = 1.0;
    if (uUseShadow > 0.5 && vShadow.x > 0.0 && vShadow.x < 1.0 && vShadow.y > 0.0 && vShadow.y < 1.0 &&
        vShadow.z < 1.0) {
        float bias = 0.0015;
        lit = 0.0;
        for (int i = -1; i <= 1; i += 2)
            for (int j = -1; j <= 1; j += 2)
                lit += texture(uShadowMap, vec3(vShadow.xy + vec2(float(i), float(j)) * 0.75 * uShadowTexel,
                                                vShadow.z - bias));
        lit *= 0.25;
    }
    vec3 ambient = mix(vec3(0.36, 0.33, 0.30), vec3(0.50, 0.53, 0.58), n.y * 0.5 + 0.5);
    vec4 base = uColor * vColor;
    fragColor = vec4(base.rgb * (ambient + 0.62 * diffuse * lit * uLight), base.a);
}
)";

// Used for the shadow pass alone; uMvp here is the light's matrix times the item's, not the
// camera's.
constexpr const char* kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPos, 1.0); }
)";

// The shadow framebuffer has no colour attachment, so this output goes nowhere; only the depth is
// kept.
constexpr const char* kDepthFragment = R"(#version 300 es
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Modes: 0 a plain colour, 1 a glyph of the distance-field atlas, 2 a disc filling the quad, 3 a glyph's outline,
// 4 a picture of the picture atlas.
constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vMode = aMode;
    gl_Position = uMvp * vec4(aPos, 0.0, 1.0);
}
)";

// One program serves every kind of UI item, so a mixed list can go out in a single draw and keep
// its painting order. The mode arrives as a float that is equal at all corners of a triangle, and
// the tests sit halfway between the whole numbers. fwidth measures the change per pixel, which
// keeps the softened edges about a pixel wide at different sizes.
constexpr const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uAtlas;
uniform sampler2D uPictures;
out vec4 fragColor;
void main() {
    float a = 1.0;
    if (vMode > 3.5) {
        fragColor = texture(uPictures, vUv) * vColor;
        return;
    }
    if (vMode > 2.5) {
        // A glyph's outline: the same distance field cut further out.
        float d = texture(uAtlas, vUv).r;
        float w = clamp(fwidth(d) * 0.7, 1e-3, 0.25);
        a = smoothstep(0.22 - w, 0.22 + w, d);
    } else if (vMode > 1.5) {
        float r = length(vUv * 2.0 - 1.0);
        float w = max(fwidth(r), 1e-3);
        a = 1.0 - smoothstep(1.0 - w, 1.0, r);
    } else if (vMode > 0.5) {
        float d = texture(uAtlas, vUv).r;
        float w = clamp(fwidth(d) * 0.7, 1e-3, 0.25);
        a = smoothstep(0.5 - w, 0.5 + w, d);
    }
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Returns 0 on failure, which is never a valid shader name, and leaves the driver's log in
// `error`. The caller owns a shader that is returned.
unsigned compile(unsigned kind, const char* source, std::string& error) {
    unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("a shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The fragment shader is compiled only if the vertex shader worked, so `error` keeps the first
// cause. Returns 0 on failure with nothing left allocated.
unsigned link(const char* vertex, const char* fragment, std::string& error) {
    unsigned vs = compile(GL_VERTEX_SHADER, vertex, error);
    unsigned fs = vs ? compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    unsigned p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Once linked, the program no longer needs the shader objects. GL holds attached shaders until
    // the program itself is deleted, so marking them here is enough to free them later.
    glDeleteShader(vs);
    glDeleteShader(fs);
    int ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("a shader program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Vertex layout of meshes: position, normal.
void vertex(std::vector<float>& v, dw::Vec3 p, dw::Vec3 n) { v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z}); }

// A unit cube around the origin with four vertices for each face, 24 in all. Corners are not
// shared between faces, because each face needs its own flat normal.
void boxMesh(std::vector<float>& v, std::vector<uint16_t>& idx) {
    const dw::Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const dw::Vec3& n : normals) {
        // Two axes across the face.
        dw::Vec3 a = std::fabs(n.y) > 0.5f ? dw::Vec3{1, 0, 0} : dw::Vec3{0, 1, 0};
        dw::Vec3 b = dw::cross(n, a);
        // Six floats make a vertex, so this is the index of the face's first corner.
        auto base = static_cast<uint16_t>(v.size() / 6);
        for (int i = 0; i < 4; ++i) {
            // For i from 0 to 3 the signs of (a, b) run (-,-), (+,-), (+,+), (-,+), once around
            // the face; the two triangles 0 1 2 and 0 2 3 then cover it.
            float sa = (i == 1 || i == 2) ? 0.5f : -0.5f, sb = (i >= 2) ? 0.5f : -0.5f;
            vertex(v, n * 0.5f + a * sa + b * sb, n);
        }
        idx.insert(idx.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                               static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
    }
}

// A sphere of radius 0.5 from 13 rows of 21 vertices. The last column repeats the first one's
// positions, so the index arithmetic needs no wrap-around at the seam.
void sphereMesh(std::vector<float>& v, std::vector<uint16_t>& idx) {
    constexpr int kRings = 12, kSegments = 20;
    for (int r = 0; r <= kRings; ++r) {
        float phi = dw::kPi * static_cast<float>(r) / kRings;
        for (int s = 0; s <= kSegments; ++s) {
            float theta = 2 * dw::kPi * static_cast<float>(s) / kSegments;
            dw::Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            vertex(v, n * 0.5f, n);
        }
    }
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            // A row holds 21 vertices, and b lies directly below a: for r = 1 and s = 0, a is 21
            // and b is 42. Each cell becomes two triangles; in the rows touching a pole, one of
            // them has no area.
            auto a = static_cast<uint16_t>(r * (kSegments + 1) + s);
            auto b = static_cast<uint16_t>(a + kSegments + 1);
            idx.insert(idx.end(), {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b,
                                   static_cast<uint16_t>(b + 1)});
        }
}

// Radius 0.5 and height 1. The wall and the caps have separate vertices, since the wall's normals
// point outwards and the caps' point along the axis, which keeps the rim a hard edge.
void cylinderMesh(std::vector<float>& v, std::vector<uint16_t>& idx) {
    constexpr int kSegments = 20;
    for (int s = 0; s <= kSegments; ++s) {
        float theta = 2 * dw::kPi * static_cast<float>(s) / kSegments;
        dw::Vec3 n{std::cos(theta), 0, std::sin(theta)};
        vertex(v, n * 0.5f + dw::Vec3{0, -0.5f, 0}, n);
        vertex(v, n * 0.5f + dw::Vec3{0, 0.5f, 0}, n);
    }
    for (int s = 0; s < kSegments; ++s) {
        // Wall vertices come in pairs, bottom then top, so a and a + 1 are one vertical edge and a
        // + 2 and a + 3 the next.
        auto a = static_cast<uint16_t>(s * 2);
        idx.insert(idx.end(),
                   {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 2),
                    static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3)});
    }
    // Each cap is a fan of 20 triangles around its own centre vertex. Both caps use the same index
    // order and so wind opposite ways seen from outside, which is fine only as long as faces are
    // not culled.
    for (float y : {-0.5f, 0.5f}) {
        dw::Vec3 n{0, y > 0 ? 1.0f : -1.0f, 0};
        auto centre = static_cast<uint16_t>(v.size() / 6);
        vertex(v, {0, y, 0}, n);
        for (int s = 0; s <= kSegments; ++s) {
            float theta = 2 * dw::kPi * static_cast<float>(s) / kSegments;
            vertex(v, {std::cos(theta) * 0.5f, y, std::sin(theta) * 0.5f}, n);
        }
        for (int s = 0; s < kSegments; ++s)
            idx.insert(idx.end(),
                       {centre, static_cast<uint16_t>(centre + 1 + s), static_cast<uint16_t>(centre + 2 + s)});
    }
}

// A unit square at height 0 with its normal pointing up; it has no thickness.
void planeMesh(std::vector<float>& v, std::vector<uint16_t>& idx) {
    dw::Vec3 n{0, 1, 0};
    vertex(v, {-0.5f, 0, -0.5f}, n);
    vertex(v, {0.5f, 0, -0.5f}, n);
    vertex(v, {0.5f, 0, 0.5f}, n);
    vertex(v, {-0.5f, 0, 0.5f}, n);
    idx.insert(idx.end(), {0, 1, 2, 0, 2, 3});
}

// The upper 3 × 3 of the inverse transpose: turns normals with the model.
void normalMatrix(const dw::Mat4& model, float out[9]) {
    // Normals need the inverse transpose to stay perpendicular under uneven scaling: a model
    // stretched by 2 along x shrinks the normal's x by half. The output is column by column, and
    // reading inv with its indices swapped does the transposing.
    dw::Mat4 inv = model.inverse();
    // An all-zero inverse is taken to mean that the model has none, as when an item is scaled to 0
    // along one axis. The model's own 3 x 3 part then stands in; the fragment shader handles a
    // normal that comes out with no length.
    bool singular = inv == dw::Mat4::zero();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = singular ? model.at(r, c) : inv.at(c, r);
}

}  // namespace

// Returns early when a program fails to build, leaving the cause in error_; draw then does
// nothing. The programs are linked one after another, so a later failure cannot overwrite the
// first message.
GlRenderer::GlRenderer(FontFiles fonts) : fonts_(std::move(fonts)) {
    meshProgram_ = link(kMeshVertex, kMeshFragment, error_);
    if (meshProgram_) uiProgram_ = link(kUiVertex, kUiFragment, error_);
    if (!meshProgram_ || !uiProgram_) return;
    depthProgram_ = link(kDepthVertex, kDepthFragment, error_);
    if (!depthProgram_) return;
    // Locations are looked up once, after linking, and stay valid for the life of the program.
    uDepthMvp_ = glGetUniformLocation(depthProgram_, "uMvp");
    uMvp_ = glGetUniformLocation(meshProgram_, "uMvp");
    uModel_ = glGetUniformLocation(meshProgram_, "uModel");
    uLightMvp_ = glGetUniformLocation(meshProgram_, "uLightMvp");
    uShadowMap_ = glGetUniformLocation(meshProgram_, "uShadowMap");
    uShadowTexel_ = glGetUniformLocation(meshProgram_, "uShadowTexel");
    uUseShadow_ = glGetUniformLocation(meshProgram_, "uUseShadow");
    uNormal_ = glGetUniformLocation(meshProgram_, "uNormal");
    uColor_ = glGetUniformLocation(meshProgram_, "uColor");
    uToLight_ = glGetUniformLocation(meshProgram_, "uToLight");
    uLight_ = glGetUniformLocation(meshProgram_, "uLight");
    uUiMvp_ = glGetUniformLocation(uiProgram_, "uMvp");
    uAtlas_ = glGetUniformLocation(uiProgram_, "uAtlas");
    uPictures_ = glGetUniformLocation(uiProgram_, "uPictures");
    buildMeshes();
    makeShadowMap();

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    // Nine floats to a UI vertex: position 2, texture coordinates 2, colour 4, mode 1. addQuad,
    // the radial fill's triangles and the vertex count in flushUi rely on the same layout.
    const int stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    glBindVertexArray(0);

    // Only the texture object and its sampling are set up here; its storage and pixels come with
    // the first upload in flushUi.
    glGenTextures(1, &atlasTexture_);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    // The default minifying filter expects mipmaps. None are made, so without this setting the
    // texture would be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenTextures(1, &pictureTexture_);
    glBindTexture(GL_TEXTURE_2D, pictureTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    {
        // The pictures are uploaded once and not refreshed later. With no pictures, a single
        // transparent texel keeps the texture complete, so the UI shader always has something
        // valid bound.
        const PictureAtlas& pictures = picturesFor(fonts_.searchRoot);
        std::vector<uint8_t> blank(4, 0);
        bool any = !pictures.empty();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, any ? PictureAtlas::kSize : 1, any ? PictureAtlas::kSize : 1, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, any ? pictures.pixels().data() : blank.data());
    }

    // A face of -1 means there is none. Bold falls back to regular, and with neither, text is
    // drawn only for items whose own font gives a face.
    if (!fonts_.regular.empty()) regularFace_ = atlas_.face(fonts_.regular);
    if (!fonts_.bold.empty()) boldFace_ = atlas_.face(fonts_.bold);
    if (boldFace_ < 0) boldFace_ = regularFace_;
    if (regularFace_ < 0) dw::log::warn("no font could be read ({}): the window shows no text", fonts_.regular);
    uiVertices_.reserve(64 * 1024);
}

// Releases the meshes, cached models, textures, buffers and programs. The GL context that made
// them must still be current.
GlRenderer::~GlRenderer() {
    auto drop = [](Mesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    };
    for (Mesh& m : meshes_) drop(m);
    for (auto& [model, m] : models_) drop(m);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTexture_);
    glDeleteProgram(depthProgram_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteBuffers(1, &uiVbo_);
    glDeleteTextures(1, &atlasTexture_);
    glDeleteTextures(1, &pictureTexture_);
    glDeleteProgram(meshProgram_);
    glDeleteProgram(uiProgram_);
}

// Uploads a primitive with 16-bit indices and six floats per vertex. Attribute 2, the colour, is
// left disabled on purpose: such meshes take the constant colour that drawWorld sets.
GlRenderer::Mesh GlRenderer::makeMesh(const std::vector<float>& vertices, const std::vector<uint16_t>& indices) {
    Mesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    // The vertex array records the element buffer bound to it, so it is unbound while that buffer
    // is still attached.
    glBindVertexArray(0);
    m.indexCount = static_cast<int>(indices.size());
    return m;
}

// Uploads a model the first time it is drawn and finds it by address afterwards. The ModelMesh
// must therefore keep its address while this renderer lives, and changes to its vertices after the
// first draw are not picked up.
const GlRenderer::Mesh& GlRenderer::modelMesh(const dw::ModelMesh& model) {
    auto it = models_.find(&model);
    if (it != models_.end()) return it->second;
    Mesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(model.vertices.size() * sizeof(float)), model.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(model.indices.size() * sizeof(uint32_t)),
                 model.indices.data(), GL_STATIC_DRAW);
    // Position 3 floats, normal 3, colour 4, at the stride the model declares. Unlike the
    // primitives, models bring their own vertex colours.
    const int stride = dw::ModelMesh::kStride * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    m.indexCount = static_cast<int>(model.indices.size());
    // Model indices are 32 bits wide; the draw calls read the type from the mesh, so both kinds go
    // through the same code.
    m.indexType = GL_UNSIGNED_INT;
    return models_.emplace(&model, m).first->second;
}

void GlRenderer::makeShadowMap() {
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, sampling returns how far the given depth passes the test against the
    // stored one, 1 for lit and 0 for shadowed. The sampler2DShadow in the mesh shader requires
    // this mode.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // The framebuffer has a depth attachment only, so drawing to and reading from colour buffers
    // is switched off.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    // Failure here is not fatal: shadowReady_ stays false, the shadow pass is skipped and the
    // shader is told to treat everything as lit.
    shadowReady_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!shadowReady_) dw::log::warn("no shadow map on this GL: the world is drawn without shadows");
    // Leaves the default framebuffer bound. Building a renderer therefore undoes an earlier
    // OffscreenTarget::bind, and the target has to be bound again before draw.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::buildMeshes() {
    using Builder = void (*)(std::vector<float>&, std::vector<uint16_t>&);
    // drawWorld and drawShadows index meshes_ with the numeric value of an item's shape, so this
    // order has to follow the enum.
    const Builder builders[4] = {boxMesh, sphereMesh, cylinderMesh, planeMesh};  // in Shape order
    for (int i = 0; i < 4; ++i) {
        std::vector<float> v;
        std::vector<uint16_t> idx;
        builders[i](v, idx);
        meshes_[i] = makeMesh(v, idx);
    }
}

// Draws a complete frame into the bound framebuffer. Without a camera only a dark background and
// the UI appear.
void GlRenderer::draw(const WorldView& world, const UiView& ui, int pixelWidth, int pixelHeight) {
    if (!error_.empty()) return;
    glViewport(0, 0, pixelWidth, pixelHeight);
    dw::Color bg = world.hasCamera ? world.background : dw::Color{0.1f, 0.1f, 0.12f, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    // glClear respects the depth mask: had an earlier pass left it off, the old depth values would
    // survive and hide the new frame.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Framebuffer pixels per logical pixel: 1080 pixels for a logical width of 540 gives 2. An
    // empty UI size falls back to 1 and avoids a division by zero.
    float sx = ui.width > 0 ? pixelWidth / ui.width : 1, sy = ui.height > 0 ? pixelHeight / ui.height : 1;
    if (world.hasCamera) drawWorld(world, pixelWidth, pixelHeight, sx, sy);
    drawScreen(ui, pixelWidth, pixelHeight);
}

// Builds the light's view and orthographic projection around the spot the camera looks at, so the
// fixed-size shadow map is spent where it is seen.
dw::Mat4 GlRenderer::lightMatrix(const WorldView& world) const {
    dw::Mat4 toWorld = world.view.inverse();
    dw::Vec3 eye = toWorld.transformPoint({0, 0, 0});
    dw::Vec3 forward = toWorld.transformVector({0, 0, -1}).normalized();
    // Follows the view direction down to height 0: an eye at height 10 with forward.y = -0.5 meets
    // the floor 20 units along. When the camera looks level or upwards that point is far off or
    // missing, so a point 10 units ahead serves instead.
    dw::Vec3 focus = forward.y < -0.05f ? eye + forward * (-eye.y / forward.y) : eye + forward * 10.0f;
    // The box covers 16 units to each side of the focus. The light is placed 40 units back from
    // it, and depths from 1 to 90 along its direction are kept; what lies outside casts no shadow.
    constexpr float kRadius = 16, kBack = 40, kNear = 1, kFar = 90;
    dw::Vec3 d = world.lightDirection.normalized();
    dw::Vec3 z = -d;  // the light looks down its own -z
    // With the light almost vertical, the usual up vector would be nearly parallel to it and the
    // cross product would shrink towards zero, so another axis is used.
    dw::Vec3 up = std::fabs(d.y) > 0.99f ? dw::Vec3{0, 0, 1} : dw::Vec3{0, 1, 0};
    dw::Vec3 x = dw::cross(up, z).normalized();
    dw::Vec3 y = dw::cross(z, x);
    dw::Vec3 from = focus - d * kBack;
    dw::Mat4 view;
    const dw::Vec3 axes[3] = {x, y, z};
    // The rows are the light's axes, and the last column moves the light's position to the origin.
    for (int r = 0; r < 3; ++r) {
        view.at(r, 0) = axes[r].x;
        view.at(r, 1) = axes[r].y;
        view.at(r, 2) = axes[r].z;
        view.at(r, 3) = -dw::dot(axes[r], from);
    }
    dw::Mat4 ortho;
    ortho.at(0, 0) = 1 / kRadius;
    ortho.at(1, 1) = 1 / kRadius;
    // Maps the view depths to clip space: z = -1 becomes -1 and z = -90 becomes 1.
    ortho.at(2, 2) = -2 / (kFar - kNear);
    ortho.at(2, 3) = -(kFar + kNear) / (kFar - kNear);
    return ortho * view;
}

// Fills the depth texture as seen from the light. It changes the viewport, which the caller has to
// set again afterwards.
void GlRenderer::drawShadows(const WorldView& world, const dw::Mat4& light) {
    // The frame may be going to an offscreen target, so the bound framebuffer is remembered and
    // put back rather than assuming the default one.
    int previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, so that a lit surface does not shadow
    // itself through rounding; the small bias in the mesh shader works towards the same end.
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depthProgram_);
    for (const WorldItem& item : world.items) {
        // See-through items cast no shadow. Planes are skipped too: they receive shadows but throw
        // none.
        if (item.translucent || item.shape == Shape::plane) continue;
        const Mesh& mesh =
            item.shape == Shape::model && item.mesh ? modelMesh(*item.mesh) : meshes_[static_cast<int>(item.shape)];
        dw::Mat4 mvp = light * item.model;
        glUniformMatrix4fv(uDepthMvp_, 1, GL_FALSE, mvp.m);
        glBindVertexArray(mesh.vao);
        glDrawElements(GL_TRIANGLES, mesh.indexCount, mesh.indexType, nullptr);
    }
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(previous));
}

// Draws the camera's part of the screen in a fixed order: shadow map, opaque items, see-through
// items, canvases. Each later step depends on the depth left by the opaque ones.
void GlRenderer::drawWorld(const WorldView& world, int pixelWidth, int pixelHeight, float sx, float sy) {
    // The camera's rectangle of the logical screen, in framebuffer pixels.
    int vx = static_cast<int>(std::lround(world.viewport.x * sx)),
        vy = static_cast<int>(std::lround(world.viewport.y * sy));
    int vw = static_cast<int>(std::lround(world.viewport.width * sx)),
        vh = static_cast<int>(std::lround(world.viewport.height * sy));
    // A camera rectangle that rounds to nothing draws nothing, and the shadow pass is spared as
    // well.
    if (vw <= 0 || vh <= 0) return;
    dw::Mat4 light = lightMatrix(world);
    if (shadowReady_) drawShadows(world, light);
    // Set after drawShadows, which leaves the viewport at the shadow map's size.
    glViewport(vx, vy, std::min(vw, pixelWidth), std::min(vh, pixelHeight));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Both sides of a triangle are drawn. The built-in meshes do not all wind the same way, and
    // planes would otherwise disappear from one side.
    glDisable(GL_CULL_FACE);
    glUseProgram(meshProgram_);
    dw::Vec3 toLight = -world.lightDirection;
    glUniform3f(uToLight_, toLight.x, toLight.y, toLight.z);
    glUniform3f(uLight_, world.lightColor.r, world.lightColor.g, world.lightColor.b);
    glUniformMatrix4fv(uLightMvp_, 1, GL_FALSE, light.m);
    // Unit 1 belongs to the shadow map; flushUi uses 0 for glyphs and 2 for pictures. Keeping them
    // apart means neither pass replaces the other's texture, and unit 0 is made active again
    // below.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glUniform1i(uShadowMap_, 1);
    glUniform1f(uShadowTexel_, 1.0f / kShadowSize);
    glUniform1f(uUseShadow_, shadowReady_ ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    // The primitives carry no colours of their own.
    glVertexAttrib4f(2, 1, 1, 1, 1);
    dw::Mat4 viewProjection = world.projection * world.view;

    // Sets the matrices and colour for one item and draws it. The opaque and see-through passes
    // share it and differ only in the blend and depth state around the calls.
    auto drawItem = [&](const WorldItem& item) {
        dw::Mat4 mvp = viewProjection * item.model;
        float normal[9];
        normalMatrix(item.model, normal);
        glUniformMatrix4fv(uMvp_, 1, GL_FALSE, mvp.m);
        glUniformMatrix4fv(uModel_, 1, GL_FALSE, item.model.m);
        glUniformMatrix3fv(uNormal_, 1, GL_FALSE, normal);
        glUniform4f(uColor_, item.color.r, item.color.g, item.color.b, item.color.a);
        const Mesh& mesh =
            item.shape == Shape::model && item.mesh ? modelMesh(*item.mesh) : meshes_[static_cast<int>(item.shape)];
        glBindVertexArray(mesh.vao);
        glDrawElements(GL_TRIANGLES, mesh.indexCount, mesh.indexType, nullptr);
    };

    glDisable(GL_BLEND);
    // See-through items are set aside as pointers into world.items, valid for the length of this
    // call, and drawn later in the order they came.
    translucent_.clear();
    for (const WorldItem& item : world.items) {
        if (item.translucent) translucent_.push_back(&item);
        else drawItem(item);
    }
    // See-through items over the opaque world.
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: alpha 0.5 over 1 gives 0.5
    // + 1 * 0.5 = 1. With the colour factors it would be 0.75, and an image read back would have
    // see-through patches.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, so opaque things hide these items, but no longer written, so one
    // see-through item cannot cut out another drawn after it.
    glDepthMask(GL_FALSE);
    for (const WorldItem* item : translucent_) drawItem(*item);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    drawCanvases(world);
    glDisable(GL_DEPTH_TEST);
}

// Appends two triangles, six vertices of nine floats, without an index buffer. (x0, y0) is the
// lower left corner because y points up, and the same colour and mode go to each vertex.
void GlRenderer::addQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                         const dw::Color& c, float mode) {
    const float corners[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                 {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    for (const auto& p : corners)
        uiVertices_.insert(uiVertices_.end(), {p[0], p[1], p[2], p[3], c.r, c.g, c.b, c.a, mode});
}

// Turns a non-text item into triangles. Nearly invisible colours and empty rectangles are dropped
// first, which also keeps degenerate sizes out of the code below.
void GlRenderer::addRectItem(const UiItem& item) {
    const dw::Rect& r = item.rect;
    if (item.color.a <= 0.001f || r.width <= 0 || r.height <= 0) return;
    if (item.kind == UiItem::Kind::disc) {
        // The texture coordinates span 0 to 1, from which the shader works out the distance to the
        // centre; a rectangle that is not square gives an ellipse.
        addQuad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, item.color, 2);
        return;
    }
    float a = dw::clamp01(item.amount);
    // A partly filled picture is sliced again for the smaller rectangle rather than cut off, so
    // its rounded end stays whole. Radial fills ignore the picture and use the plain colour below.
    if (item.picture && item.fill != UiItem::Fill::radial) {
        dw::Rect shown = r;
        if (item.fill == UiItem::Fill::horizontal) shown.width *= a;
        if (item.fill == UiItem::Fill::vertical) shown.height *= a;
        if (shown.width > 0 && shown.height > 0) addPicture(shown, *item.picture, item.color);
        return;
    }
    switch (item.fill) {
        case UiItem::Fill::whole: addQuad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 0, 0, item.color, 0); break;
        case UiItem::Fill::horizontal:
            if (a > 0) addQuad(r.x, r.y, r.x + r.width * a, r.y + r.height, 0, 0, 0, 0, item.color, 0);
            break;
        case UiItem::Fill::vertical:
            if (a > 0) addQuad(r.x, r.y, r.x + r.width, r.y + r.height * a, 0, 0, 0, 0, item.color, 0);
            break;
        case UiItem::Fill::radial: {
            // A fan clockwise from the top, its rim on the rectangle's edge; or a ring on its inscribed ellipse.
            constexpr int kSteps = 64;
            float cx = r.x + r.width / 2, cy = r.y + r.height / 2, hw = r.width / 2, hh = r.height / 2;
            const bool ring = item.hole > 0;
            // Gives the rim point after a fraction t of a turn: 0 is the top and 0.25 the
            // right-hand side. For a fan, k is the distance to the nearer edge: with half sizes 50
            // and 30 at 45 degrees it is about 42.4, which lands on the top edge at (30, 30). The
            // 1e9 stands for an edge the ray never meets.
            auto rim = [&](float t, float& x, float& y) {
                float ang = t * 2 * dw::kPi;
                float dx = std::sin(ang), dy = std::cos(ang);
                float k = ring ? 1.0f
                               : std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f,
                                          std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
                x = cx + dx * k * (ring ? hw : 1);
                y = cy + dy * k * (ring ? hh : 1);
            };
            const dw::Color& c = item.color;
            auto tri = [&](float ax, float ay, float bx, float by, float qx, float qy) {
                uiVertices_.insert(uiVertices_.end(), {ax,  ay,  0,   0, c.r, c.g, c.b, c.a, 0,   bx,  by,  0,   0, c.r,
                                                       c.g, c.b, c.a, 0, qx,  qy,  0,   0,   c.r, c.g, c.b, c.a, 0});
            };
            // The number of steps grows with the fill, 64 for a full turn and 7 for a tenth.
            // Dividing the fill by the rounded-up count makes the last step end exactly at the
            // amount; an amount of 0 gives no steps and no division.
            int steps = static_cast<int>(std::ceil(kSteps * a));
            for (int i = 0; i < steps; ++i) {
                float x0, y0, x1, y1;
                rim(a * static_cast<float>(i) / static_cast<float>(steps), x0, y0);
                rim(a * static_cast<float>(i + 1) / static_cast<float>(steps), x1, y1);
                if (!ring) {
                    tri(cx, cy, x0, y0, x1, y1);
                    continue;
                }
                // The hole is a fraction of the rim's distance from the centre: 0.8 leaves a band
                // one fifth of the radius wide. Each step is a four-sided piece made of two
                // triangles.
                float h = item.hole;
                float i0x = cx + (x0 - cx) * h, i0y = cy + (y0 - cy) * h, i1x = cx + (x1 - cx) * h,
                      i1y = cy + (y1 - cy) * h;
                tri(i0x, i0y, x0, y0, x1, y1);
                tri(i0x, i0y, x1, y1, i1x, i1y);
            }
            break;
        }
    }
}

void GlRenderer::addPicture(const dw::Rect& r, const Picture& p, const dw::Color& c) {
    // Nine slices: the corners at their own size (at most half the rectangle), the edges and middle stretched.
    float bx = std::min(p.border, r.width / 2), by = std::min(p.border, r.height / 2);
    // The border's width in texture coordinates stays the full one even when the rectangle is too
    // small for it; the corners are then squeezed instead of cropped. A rectangle 40 wide with a
    // border of 30 gets two corners of 20, and its empty middle column is skipped.
    float bu = p.border / PictureAtlas::kSize, bv = p.border / PictureAtlas::kSize;
    const float xs[4] = {r.x, r.x + bx, r.x + r.width - bx, r.x + r.width};
    const float us[4] = {p.u0, p.u0 + bu, p.u1 - bu, p.u1};
    const float ys[4] = {r.y, r.y + by, r.y + r.height - by, r.y + r.height};
    const float vs[4] = {p.v1, p.v1 - bv, p.v0 + bv, p.v0};  // the atlas's rows run from the top
    if (p.border <= 0) {
        addQuad(xs[0], ys[0], xs[3], ys[3], us[0], vs[0], us[3], vs[3], c, 4);
        return;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                addQuad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], c, 4);
}

// Chooses the face for a text item: its own font when that is available and a file for it exists,
// otherwise the regular or bold default.
int GlRenderer::faceFor(const UiItem& item) {
    int fallback = item.bold ? boldFace_ : regularFace_;
    if (!item.font || !item.font->available() || fonts_.searchRoot.empty()) return fallback;
    const std::string& path = item.font->path();
    auto it = faceByFontPath_.find(path);
    if (it == faceByFontPath_.end()) {
        // The result is cached by path even when it is -1, so a missing file is looked for once
        // and not for every item of every frame. A font file added later is therefore not noticed
        // by this renderer.
        int face = -1;
        for (const char* ext : {".ttf", ".otf", ".ttc"}) {
            std::string file = fonts_.searchRoot + "/" + path + ext;
            std::error_code ec;
            if (std::filesystem::exists(file, ec)) {
                face = atlas_.face(file);
                break;
            }
        }
        it = faceByFontPath_.emplace(path, face).first;
    }
    return it->second >= 0 ? it->second : fallback;
}

// Lays out the text, centres it in the item's rectangle and appends one quad per visible glyph.
// Asking for a glyph may add it to the atlas, so this has to run before the upload in flushUi.
void GlRenderer::addTextItem(const UiItem& item, float minSize) {
    if (item.color.a <= 0.001f || item.size <= minSize) return;
    int face = faceFor(item);
    if (face < 0) return;
    std::u32string text = decodeUtf8(item.text);
    // The atlas keeps its measures at one base height; k scales them to the item's size.
    const float k = item.size / GlyphAtlas::kBaseHeight;
    auto lines = layoutLines(atlas_, face, text, item.size, item.wrap ? item.rect.width : 0);
    float ascent = atlas_.ascent(face) * k, lineHeight = (atlas_.ascent(face) + atlas_.descent(face)) * k;
    // The top of a block of lines centred on the rectangle: with a centre of 100, three lines of
    // height 20 start at 130. y points up, so each further line's baseline lies one line height
    // lower.
    float top = item.rect.y + item.rect.height / 2 + lineHeight * static_cast<float>(lines.size()) / 2;
    float cx = item.rect.x + item.rect.width / 2;
    for (size_t l = 0; l < lines.size(); ++l) {
        const TextLine& line = lines[l];
        float x = cx - line.width / 2;
        float baseline = top - ascent - lineHeight * static_cast<float>(l);
        // The outline goes under every glyph of the line, so that it never covers a neighbour's face.
        for (int pass = item.outline ? 0 : 1; pass < 2; ++pass) {
            float px = x;
            dw::Color c = item.color;
            // The outline's alpha is multiplied by the text's, so the two fade out together.
            if (pass == 0)
                c = {item.outlineColor.r, item.outlineColor.g, item.outlineColor.b, item.outlineColor.a * item.color.a};
            for (size_t i = line.begin; i < line.end; ++i) {
                const GlyphAtlas::Glyph& g = atlas_.glyph(face, text[i]);
                if (g.visible)
                    addQuad(px + g.x0 * k, baseline + g.y0 * k, px + g.x1 * k, baseline + g.y1 * k, g.u0, g.v1, g.u1,
                            g.v0, c, pass == 0 ? 3.0f : 1.0f);
                // The pen advances for blank glyphs too, which is how spaces take up room. Kerning
                // is added only between two characters of the same line.
                px += g.advance * k;
                if (i + 1 < line.end) px += atlas_.kerning(face, text[i], text[i + 1]) * k;
            }
        }
    }
}

// Replaces the shared vertex array with the triangles of these items, in list order, so later
// items cover earlier ones. Text at or below minTextSize is left out.
void GlRenderer::buildUi(const std::vector<UiItem>& items, float minTextSize) {
    uiVertices_.clear();
    for (const UiItem& item : items) {
        if (item.kind == UiItem::Kind::text) addTextItem(item, minTextSize);
        else addRectItem(item);
    }
}

// Uploads and draws what buildUi left in uiVertices_. Blending, depth state and the viewport are
// the caller's business.
void GlRenderer::flushUi(const dw::Mat4& mvp) {
    if (uiVertices_.empty()) return;
    glUseProgram(uiProgram_);
    glUniformMatrix4fv(uUiMvp_, 1, GL_FALSE, mvp.m);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    // The full atlas is sent again only when its revision has moved on, so frames that need no new
    // glyphs skip the upload. Rows are one byte per texel, hence the unpack alignment of 1.
    if (atlasRevision_ != atlas_.revision()) {
        // New glyphs since the last upload.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     atlas_.pixels());
        atlasRevision_ = atlas_.revision();
    }
    glUniform1i(uAtlas_, 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, pictureTexture_);
    glUniform1i(uPictures_, 2);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    size_t bytes = uiVertices_.size() * sizeof(float);
    // The buffer only grows, at least doubling: holding 1000 bytes and needing 1500, it becomes
    // 2000. That keeps new allocations rare when the amount of UI creeps up.
    if (bytes > uiVboBytes_) {
        uiVboBytes_ = std::max(bytes, uiVboBytes_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVboBytes_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uiVertices_.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<int>(uiVertices_.size() / 9));
    glBindVertexArray(0);
}

// Draws the canvases that stand in the world, inside the camera's viewport that drawWorld has set.
// Each has its own matrix, so each is built and flushed by itself.
void GlRenderer::drawCanvases(const WorldView& world) {
    if (world.canvases.empty()) return;
    // Depth-tested against the world but not written: the canvases come far to near and blend over each other.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    dw::Mat4 viewProjection = world.projection * world.view;
    for (const WorldCanvas& c : world.canvases) {
        // The minimum text size is 0 because sizes here are in the canvas's own units; its matrix
        // decides how large they appear.
        buildUi(c.items, 0);
        flushUi(viewProjection * c.model);
    }
    // The depth mask must be on again before the next frame's clear and opaque items.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

// Paints the screen's UI last, over the full framebuffer and without a depth test, so nothing in
// the world can cover it.
void GlRenderer::drawScreen(const UiView& ui, int pixelWidth, int pixelHeight) {
    buildUi(ui.items, 0.5f);  // below half a pixel, nothing shows
    if (uiVertices_.empty()) return;
    // Undoes the camera's viewport, which may cover only part of the screen.
    glViewport(0, 0, pixelWidth, pixelHeight);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // A UI without a size is taken to be in framebuffer pixels. The matrix below scales first and
    // shifts second, so x = 0 lands on -1 and x = w on 1, with the origin at the lower left.
    float w = ui.width > 0 ? ui.width : static_cast<float>(pixelWidth);
    float h = ui.height > 0 ? ui.height : static_cast<float>(pixelHeight);
    // Logical pixels to clip space.
    flushUi(dw::Mat4::translation({-1, -1, 0}) * dw::Mat4::scaling({2 / w, 2 / h, 1}));
    glDisable(GL_BLEND);
}

// Blocks until the GPU has completed the commands given so far.
void GlRenderer::finish() { glFinish(); }

// Copies the bound framebuffer into an image whose first row is the top one. Reading waits for
// pending drawing, so it suits screenshots rather than every frame.
RgbaImage GlRenderer::readPixels(int pixelWidth, int pixelHeight) {
    RgbaImage image;
    image.width = pixelWidth;
    image.height = pixelHeight;
    // Widened before multiplying, so that large frames do not overflow int.
    std::vector<uint8_t> raw(static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pixelWidth, pixelHeight, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL's rows start at the bottom; image files' at the top.
    image.pixels.resize(raw.size());
    size_t row = static_cast<size_t>(pixelWidth) * 4;
    // Output row y comes from GL row height - 1 - y: in an image of four rows, row 0 is taken from
    // row 3.
    for (int y = 0; y < pixelHeight; ++y)
        std::copy_n(&raw[static_cast<size_t>(pixelHeight - 1 - y) * row], row,
                    &image.pixels[static_cast<size_t>(y) * row]);
    return image;
}

// Makes a framebuffer with colour and depth storage and leaves it bound. complete_ records whether
// GL accepts the combination; nothing is thrown when it does not. The storage has a fixed size, so
// another size needs another object.
OffscreenTarget::OffscreenTarget(int width, int height) {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The default framebuffer is bound first, so later drawing does not refer to the one being
// deleted.
OffscreenTarget::~OffscreenTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
}

// Only redirects the drawing; the viewport is left alone, and draw sets it from the pixel size it
// is given.
void OffscreenTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo_); }

}  // namespace windowed
