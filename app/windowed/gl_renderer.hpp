// Draws a gathered frame (scene_view.hpp) with OpenGL ES 3.0 / GLSL ES 3.00, the subset that WebGL2 also has:
// the 3D items shaded by one directional light, then the screen items (rectangles, filled bars, discs, text from the
// signed-distance glyph atlas) in one batch over the whole framebuffer.
//
// Needs a current GL ES 3.0 context for its whole life (construct after the context, destroy before it).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "windowed/image_file.hpp"
#include "windowed/scene_view.hpp"
#include "windowed/text.hpp"

namespace windowed {

// Where the fonts come from: the default and bold faces, and the folder that a label's font path is looked up in
// (<root>/<path>.ttf or .otf, as the Fonts service finds them).
struct FontFiles {
    std::string regular;
    std::string bold;
    std::string searchRoot;
};

class GlRenderer {
public:
    explicit GlRenderer(FontFiles fonts);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Empty when the renderer is ready; else why it is not (a shader that did not compile).
    const std::string& error() const { return error_; }

    // Draws into the framebuffer bound now, `pixelWidth` × `pixelHeight`; the logical screen (ui.width × ui.height)
    // is stretched over it.
    void draw(const WorldView& world, const UiView& ui, int pixelWidth, int pixelHeight);

    // Waits until the GL has carried out every command given so far.
    static void finish();

    // The pixels of the bound framebuffer, rows from the top.
    static RgbaImage readPixels(int pixelWidth, int pixelHeight);

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        unsigned indexType = 0x1403;  // GL_UNSIGNED_SHORT
    };
    void buildMeshes();
    void makeShadowMap();
    const Mesh& modelMesh(const dw::ModelMesh& model);
    // The sun's view and projection covering what the camera sees around its focus on the floor.
    dw::Mat4 lightMatrix(const WorldView& world) const;
    void drawShadows(const WorldView& world, const dw::Mat4& light);
    Mesh makeMesh(const std::vector<float>& vertices, const std::vector<uint16_t>& indices);
    void drawWorld(const WorldView& world, int pixelWidth, int pixelHeight, float scaleX, float scaleY);
    void drawScreen(const UiView& ui, int pixelWidth, int pixelHeight);
    void drawCanvases(const WorldView& world);
    void buildUi(const std::vector<UiItem>& items, float minTextSize);
    void flushUi(const dw::Mat4& mvp);
    void addQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const dw::Color& c,
                 float mode);
    void addRectItem(const UiItem& item);
    void addPicture(const dw::Rect& r, const Picture& picture, const dw::Color& c);
    void addTextItem(const UiItem& item, float minSize);
    int faceFor(const UiItem& item);

    FontFiles fonts_;
    std::string error_;
    unsigned meshProgram_ = 0, uiProgram_ = 0;
    int uMvp_ = -1, uNormal_ = -1, uColor_ = -1, uToLight_ = -1, uLight_ = -1;
    int uUiMvp_ = -1, uAtlas_ = -1;
    Mesh meshes_[4];                               // by Shape
    std::map<const dw::ModelMesh*, Mesh> models_;  // uploaded on first use; models live for the process
    static constexpr int kShadowSize = 2048;
    unsigned depthProgram_ = 0, shadowFbo_ = 0, shadowTexture_ = 0;
    bool shadowReady_ = false;
    int uDepthMvp_ = -1, uModel_ = -1, uLightMvp_ = -1, uShadowMap_ = -1, uShadowTexel_ = -1, uUseShadow_ = -1;
    unsigned uiVao_ = 0, uiVbo_ = 0;
    size_t uiVboBytes_ = 0;
    unsigned atlasTexture_ = 0;
    unsigned pictureTexture_ = 0;
    int uPictures_ = -1;
    uint64_t atlasRevision_ = 0;
    GlyphAtlas atlas_;
    int regularFace_ = -1, boldFace_ = -1;
    std::map<std::string, int> faceByFontPath_;
    std::vector<float> uiVertices_;  // reused every frame
    std::vector<const WorldItem*> translucent_;
};

// A framebuffer of its own (colour and depth), for drawing without a visible window (screenshots).
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;
    bool complete() const { return complete_; }
    void bind() const;

private:
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    bool complete_ = false;
};

}  // namespace windowed
