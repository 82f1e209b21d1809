/*
 * Turns mesh names into model files and meshes, and checks content for names that cannot be drawn.
 * The registered check parses each scene and template, collects mesh names with the object that
 * uses them, and resolves each through modelFile, then loadModel or isPrimitiveMesh; the picture
 * index comes last. Parsing glTF is left to readGltf. Problems are added to the caller's error
 * list, so one run can report many.
 */
#include "platform/render/model.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/content/content.hpp"
#include "platform/render/gltf_reader.hpp"

namespace dw {

// Tries the word at every offset and lowers only the text's letters, so a word with capitals never
// matches. It is a substring match: "Toolbox" contains "box" at offset 4. An empty word matches
// any text.
bool containsWord(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && std::tolower(static_cast<unsigned char>(text[i + k])) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

namespace {

// Every mesh name under a "MeshRenderer" in a content file, with the object's name for the report.
void meshNames(const nlohmann::json& j, const std::string& object,
               std::vector<std::pair<std::string, std::string>>& out) {
    if (j.is_object()) {
        std::string name = object;
        if (auto it = j.find("name"); it != j.end() && it->is_string()) name = it->get<std::string>();
        // Read after "name" so that an id wins when an object has both. With neither, the name of
        // the enclosing object stays in use.
        if (auto it = j.find("id"); it != j.end() && it->is_string()) name = it->get<std::string>();
        if (auto mr = j.find("MeshRenderer"); mr != j.end() && mr->is_object())
            if (auto m = mr->find("mesh"); m != mr->end() && m->is_string())
                out.emplace_back(name, m->get<std::string>());
        // Descends into every value, so nested children are found at any depth and inherit this
        // name until they give their own.
        for (auto& [key, value] : j.items()) meshNames(value, name, out);
    } else if (j.is_array()) {
        for (auto& value : j) meshNames(value, object, out);
    }
}

// The interface's picture index (art/pictures.json): every picture's file is there and is a PNG.
void checkPictures(const std::string& root, std::vector<ContentError>& errors) {
    const std::string indexFile = root + "/art/pictures.json";
    std::error_code ec;
    // The index is optional: content without one passes with no error.
    if (!std::filesystem::exists(indexFile, ec)) return;
    std::ifstream in(indexFile);
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // test must catch before any lookup.
    nlohmann::json index = nlohmann::json::parse(in, nullptr, false);
    if (index.is_discarded() || !index.contains("pictures") || !index["pictures"].is_object()) {
        errors.push_back({"art/pictures.json", "", "", "not a picture index: expected {\"pictures\": {...}}"});
        return;
    }
    for (auto& [name, entry] : index["pictures"].items()) {
        if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string()) {
            errors.push_back({"art/pictures.json", name, "file", "names no file"});
            continue;
        }
        std::string file = entry["file"].get<std::string>();
        std::ifstream png(root + "/art/" + file, std::ios::binary);
        char signature[8] = {};
        png.read(signature, 8);
        // A missing file and one shorter than 8 bytes both leave the stream failed, so this one
        // test covers them along with a wrong signature.
        if (!png || std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0)
            errors.push_back({"art/pictures.json", name, "file", "art/" + file + " is missing or not a PNG"});
    }
}

}  // namespace

bool isPrimitiveMesh(std::string_view mesh) {
    for (std::string_view w : {"cube", "box", "sphere", "capsule", "cylinder", "plane", "quad", "sky"})
        if (containsWord(mesh, w)) return true;
    return false;
}

std::string modelFile(const std::string& root, std::string_view mesh) {
    // The name becomes part of a path, so one holding a slash or ".." is treated as having no
    // file.
    if (mesh.empty() || mesh.find('/') != std::string_view::npos || mesh.find("..") != std::string_view::npos)
        return {};
    for (const char* ext : {".gltf", ".glb"}) {
        std::string file = root + "/models/" + std::string(mesh) + ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

bool loadModel(const std::string& file, ModelMesh& out, std::string& error) {
    // Reset first so that a reused mesh carries nothing over from an earlier load.
    out = {};
    if (!readGltf(file, out, error)) return false;
    // A file can parse well and still hold nothing to draw. In that case out may keep vertices, so
    // callers must go by the result.
    if (out.indices.empty()) {
        error = file + ": no triangles";
        return false;
    }
    return true;
}

void registerModelCheck() {
    // Makes repeated calls harmless; a second registration would report each problem twice.
    static bool registered = false;
    if (registered) return;
    registered = true;
    contentFileChecks().push_back([](const std::string& root, std::vector<ContentError>& errors) {
        // Lives for one run and spans both folders, so a mesh used by 50 objects is read from disk
        // once.
        std::map<std::string, std::string> checked;  // mesh name -> problem ("" when fine)
        for (const char* folder : {"scenes", "templates"}) {
            std::error_code ec;
            std::vector<std::filesystem::path> files;
            // With an error code passed, a missing folder gives an empty range instead of an
            // exception.
            for (auto& e : std::filesystem::directory_iterator(root + "/" + folder, ec))
                // The scene loader reports a JSON name that is not a file; reading a folder would throw.
                if (std::error_code fec; e.path().extension() == ".json" && e.is_regular_file(fec))
                    files.push_back(e.path());
            // Directory order is unspecified; sorting keeps the report in the same order from run
            // to run.
            std::sort(files.begin(), files.end());
            for (const auto& path : files) {
                std::ifstream in(path);
                nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
                if (j.is_discarded()) continue;  // the scene loader reports a malformed file
                std::vector<std::pair<std::string, std::string>> meshes;
                meshNames(j, "", meshes);
                for (auto& [object, mesh] : meshes) {
                    auto it = checked.find(mesh);
                    if (it == checked.end()) {
                        std::string problem;
                        // The file is looked up before the primitive names, so a model called
                        // "toolbox" is loaded and checked although its name contains "box".
                        std::string file = modelFile(root, mesh);
                        if (file.empty()) {
                            if (!isPrimitiveMesh(mesh)) problem = "no model models/" + mesh + ".gltf";
                        } else {
                            ModelMesh m;
                            std::string err;
                            if (!loadModel(file, m, err)) problem = "model " + mesh + " cannot be read: " + err;
                        }
                        it = checked.emplace(mesh, problem).first;
                    }
                    // Outside the cache branch on purpose: each object that uses a bad mesh gets
                    // its own error, even when the mesh was checked earlier.
                    if (!it->second.empty())
                        errors.push_back({std::string(folder) + "/" + path.filename().string(), object,
                                          "MeshRenderer.mesh", it->second});
                }
            }
        }
        checkPictures(root, errors);
    });
}

}  // namespace dw
