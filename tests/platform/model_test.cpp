// Models read from glTF files, and the content check that every named mesh has one.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/content/content.hpp"
#include "platform/render/model.hpp"
#include "support/recorder.hpp"

using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// One triangle: positions only (three floats each), indices as given, in an embedded base64 buffer.
std::string triangleGltf(const std::string& indexBase64, int indexCount) {
    // 36 bytes of positions (0,0,0) (1,0,0) (0,1,0), then the indices.
    const std::string positions = "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";
    // indexCount changes only the accessor's count. The index buffer stays 6 bytes, room for three
    // two-byte indices, so a larger count reaches past its end.
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
      "nodes": [{"mesh": 0, "translation": [0, 2, 0]}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
      "materials": [],
      "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,)" +
           positions + R"("}, {"byteLength": 6, "uri": "data:application/octet-stream;base64,)" + indexBase64 +
           R"("}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 1, "byteOffset": 0, "byteLength": 6}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0,0,0], "max": [1,1,0]},
                    {"bufferView": 1, "componentType": 5123, "count": )" +
           std::to_string(indexCount) + R"(, "type": "SCALAR"}]})";
}

}  // namespace

TEST(Model, ATriangleIsReadWithItsNodeMoveFaceNormalAndWhiteColour) {
    TempDir dir;
    writeFile(dir.file("t.gltf"), triangleGltf("AAABAAIA", 3));  // 0 1 2
    dw::ModelMesh m;
    std::string error;
    ASSERT_TRUE(dw::loadModel(dir.file("t.gltf"), m, error)) << error;
    // ASSERT stops the test here if vertices are lacking, before the fixed offsets below read past
    // the array.
    ASSERT_EQ(m.vertexCount(), 3u);
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
    // Vertices are one flat float array: position at 0 to 2, normal at 3 to 5, colour from 6. The
    // first corner (0,0,0) moved by (0,2,0) has y = 2.
    EXPECT_FLOAT_EQ(m.vertices[1], 2);  // the node's translation is baked in
    // The file has no normals, so this one comes from the winding: (1,0,0) cross (0,1,0) is
    // (0,0,1).
    EXPECT_FLOAT_EQ(m.vertices[5], 1);  // the face's normal, +z
    EXPECT_FLOAT_EQ(m.vertices[6], 1);  // no colours: white
    // The bounds include the node's move: the highest corner is at 1 + 2.
    EXPECT_FLOAT_EQ(m.max.y, 3);
    EXPECT_FALSE(m.fitFootprint);
}

TEST(Model, BrokenFilesAreRefusedWithAReason) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string text;
    };
    // Each case fails at a different point: text that does not parse, index 9 with only 3
    // vertices, 30 indices (60 bytes) claimed from a 6-byte view, and a well-formed file whose
    // scene is empty.
    const Case cases[] = {
        {"garbage", "not json at all"},
        {"index_past_the_vertices", triangleGltf("AAABAAkA", 3)},  // 0 1 9
        {"indices_past_their_buffer", triangleGltf("AAABAAIA", 30)},
        {"no_triangles", R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": []}], "scene": 0})"},
    };
    for (const Case& c : cases) {
        std::string file = dir.file(std::string(c.name) + ".gltf");
        writeFile(file, c.text);
        dw::ModelMesh m;
        // Fresh for each case, so a message left by an earlier one cannot pass the check below.
        std::string error;
        EXPECT_FALSE(dw::loadModel(file, m, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    dw::ModelMesh m;
    std::string error;
    EXPECT_FALSE(dw::loadModel(dir.file("absent.gltf"), m, error));
}

TEST(Model, TheContentCheckNamesMissingAndUnreadableModelsButNotPrimitives) {
    dw::registerModelCheck();
    TempDir root;
    std::filesystem::create_directories(root.file("scenes"));
    std::filesystem::create_directories(root.file("models"));
    writeFile(root.file("models/broken.gltf"), "{");
    writeFile(root.file("models/good.gltf"), triangleGltf("AAABAAIA", 3));
    // Cube has no file in models and must still pass. The last mesh sits on a child without an id,
    // so the check has to go down into children and report it by name.
    writeFile(root.file("scenes/Level_9.json"), R"({"format": 1, "scene": "Level_9", "objects": [
      {"id": "a", "components": {"MeshRenderer": {"mesh": "good"}}},
      {"id": "b", "components": {"MeshRenderer": {"mesh": "Cube"}}},
      {"id": "c", "components": {"MeshRenderer": {"mesh": "broken"}}},
      {"id": "d", "children": [{"name": "e", "components": {"MeshRenderer": {"mesh": "nowhere"}}}]}
    ]})");
    std::filesystem::create_directories(root.file("art"));
    // One picture's file is absent, one names a file that exists but is no picture, and one entry
    // is a number instead of an object.
    writeFile(root.file("art/pictures.json"),
              R"({"pictures": {"gone": {"file": "png/gone.png"}, "text": {"file": "pictures.json"}, "bad": 3}})");
    std::vector<std::string> problems;
    // Findings on other fields are left out, and messages are cut to 25 characters so their later
    // wording may change.
    for (auto& e : dw::checkContent(root.path()))
        if (e.field == "MeshRenderer.mesh" || e.file == "art/pictures.json")
            problems.push_back(e.object + ": " + e.message.substr(0, 25));
    // Order counts in this comparison: scene problems first, then pictures by name rather than in
    // the order written.
    EXPECT_EQ(problems, (std::vector<std::string>{"c: model broken cannot be re", "e: no model models/nowhere.g",
                                                  "bad: names no file", "gone: art/png/gone.png is missi",
                                                  "text: art/pictures.json is miss"}));
}
