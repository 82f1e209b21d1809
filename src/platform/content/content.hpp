// Level content as data: scene and template files under a content root.
//
//   content/scenes/<Scene>.json    {"format":1, "scene":"Level_1", "include":["ui/level_ui.json"],
//                                   "templates":{"Coin":"templates/coin.json"}, "objects":[...]}
//   content/templates/<name>.json  {"format":1, "template":"Coin", "root":{...object...}}
//   an included file               {"format":1, "templates":{...}, "objects":[...]}
//
// An object: "id" (unique in its scene or template), "name", "tag", "active" (default true), "pos" [x,y,z],
// "rot" (Euler degrees), "scale" (a number or [x,y,z]), "template" ("@name": an instance of a template), "set"
// (overrides of the instance's component fields: {"Comp": {...}, "child/Comp": {...}}), "components"
// ({"Type": {field: value}}; "Type#2" for a second component of a type; every block may say "enabled": false to
// start the component disabled), "children" and "grid" (rows of generated
// children: {"count", "columns", "rows", "step":[x,y,z], "prefix", "model": "@template" or an object, "hidden"}).
// Child i of a grid sits at column i % columns, row (i / columns) % rows, layer i / (columns * rows).
//
// References resolve in the template's own scope first, then in the scene's (see reflect.hpp for the forms).
// Every problem is one ContentError naming the file, the object and the field; a scene with errors does not load.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/content/reflect.hpp"
#include "platform/core/world.hpp"

namespace dw {

struct ContentError {
    std::string file;    // relative to the content root
    std::string object;  // the object's id (or name path), empty for file-level problems
    std::string field;   // "Component.field", or an object key such as "pos"
    std::string message;
    // "scenes/Level_1.json: object desk1, field PlaceToUse.itemPrice: expected an integer, got \"x\""
    std::string text() const;
};

class ContentLibrary;

// The content of one root, read once; shared by the scenes and templates made from it.
class ContentLibrary : public std::enable_shared_from_this<ContentLibrary> {
public:
    // Reads the index of scenes and templates under `root`. File-level problems go to `errors`.
    static std::shared_ptr<ContentLibrary> open(const std::string& root, std::vector<ContentError>& errors);

    const std::string& root() const { return root_; }
    std::vector<std::string> sceneNames() const;
    std::vector<std::string> templateNames() const;
    TemplateRef findTemplate(std::string_view name) const;
    // Builds a scene's objects into the world (inside the caller's build scope). False when there were errors.
    bool buildScene(World& world, std::string_view scene, std::vector<ContentError>& errors) const;
    // A parsed file by path relative to the root (cached); null with an error when it is missing or malformed.
    std::shared_ptr<const nlohmann::json> file(const std::string& rel, std::vector<ContentError>& errors) const;

    // Path of a scene file, relative to the root.
    std::string scenePath(std::string_view scene) const;

private:
    friend class ContentBuilder;
    friend class FileTemplate;
    std::string root_;
    std::map<std::string, std::string, std::less<>> scenes_;     // scene name -> file
    std::map<std::string, TemplateRef, std::less<>> templates_;  // global template index
    mutable std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> files_;
    mutable std::map<std::string, std::string, std::less<>> fileErrors_;
};

// The world's content: where the read-only content lives (scenes, templates, text tables, sounds); opening a root
// registers its scenes, so world.loadScene("Level_1") builds from files. Services read their own sub-folders
// ("text", "sounds") below the root.
class Content : public WorldService {
public:
    explicit Content(World& world) : world_(world) {}
    // Opens `root` (which also becomes the root) and registers every scene in it with the world. Returns the
    // problems found in the index.
    std::vector<ContentError> open(const std::string& root);
    // The content folder; default "content", relative to the working directory.
    const std::string& root() const { return root_; }
    void setRoot(std::string root);
    // root + "/" + relative.
    std::string path(std::string_view relative) const;
    const ContentLibrary* library() const { return library_.get(); }
    TemplateRef findTemplate(std::string_view name) const;

private:
    World& world_;
    std::string root_ = "content";
    std::shared_ptr<ContentLibrary> library_;
};

// A game rule that content must respect, checked on each scene loaded for checking.
using ContentRule = std::function<void(World& world, const std::string& scene, std::vector<ContentError>& errors)>;
std::vector<ContentRule>& contentRules();
// Extra checks over the whole root (text tables, clips) added by other subsystems.
using ContentFileCheck = std::function<void(const std::string& root, std::vector<ContentError>& errors)>;
std::vector<ContentFileCheck>& contentFileChecks();

// Loads every scene (into a scratch world, without running any hook) and instantiates every template, then runs
// the rules. Returns every problem found.
std::vector<ContentError> checkContent(const std::string& root);

}  // namespace dw
