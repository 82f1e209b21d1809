/*
 * Turns JSON content files into world objects and collects what is wrong with them as a list of
 * errors. ContentLibrary indexes the scene and template files under a root and caches parsed
 * documents. ContentBuilder makes objects and components in pass 1 and fills in their fields in
 * pass 2, so create() or buildTemplate() must be followed by applyFields(). FileTemplate uses the
 * same builder for copies made while the game runs. Content registers a library's scenes with its
 * world, and checkContent() builds scenes and templates in throwaway worlds to gather their
 * problems.
 */
#include "platform/content/content.hpp"

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/system/log.hpp"
#include "platform/ui/animator.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace dw {

// Joins the parts that are set, for example "scenes/desk.json: object lamp, field Light.color:
// required field is missing". Without an object the field follows the file directly.
// checkContent() compares these texts, so two errors that read alike count as one.
std::string ContentError::text() const {
    std::string s = file;
    if (!object.empty()) s += ": object " + object;
    if (!field.empty()) s += (object.empty() ? ": field " : ", field ") + field;
    return s + ": " + message;
}

// The list is created on the first call, so static initializers in other source files can add to
// it whatever order they run in. checkContent() runs the rules on each scene's world after it is
// built.
std::vector<ContentRule>& contentRules() {
    static std::vector<ContentRule> rules;
    return rules;
}

// These run once per checkContent() call, after the scenes, templates and animation clips, and get
// the root folder instead of a world.
std::vector<ContentFileCheck>& contentFileChecks() {
    static std::vector<ContentFileCheck> checks;
    return checks;
}

namespace {
// create() reports keys outside this set and prints the set as a hint, so a key it learns to read
// must be added here too.
const std::set<std::string, std::less<>> kObjectKeys{"id",    "name",     "tag", "active",     "pos",      "rot",
                                                     "scale", "template", "set", "components", "children", "grid"};
// The same for a "grid" block, checked in makeGrid().
const std::set<std::string, std::less<>> kGridKeys{"count", "columns", "rows", "step", "prefix", "model", "hidden"};

std::string stem(const std::string& path) { return fs::path(path).stem().string(); }
}  // namespace

// A template read from a file; instantiating it builds a copy of its objects.
class FileTemplate final : public Template {
public:
    FileTemplate(std::weak_ptr<const ContentLibrary> lib, std::string name, std::string path)
        : lib_(std::move(lib)), name_(std::move(name)), path_(std::move(path)) {}
    const std::string& name() const override { return name_; }
    const std::string& path() const { return path_; }
    Object& build(World& world, Transform* parent) const override;

private:
    // Weak because the library owns its templates: a shared pointer back would keep both alive for
    // good. build() locks it and copes with a library that is gone.
    std::weak_ptr<const ContentLibrary> lib_;
    std::string name_;
    std::string path_;
};

// Builds objects from the object entries of content files in two passes: every object and component first, then every field, so that
// references can point anywhere in the scene or template.
class ContentBuilder final {
public:
    ContentBuilder(World& w, const ContentLibrary& lib, std::vector<ContentError>& errors)
        : world_(w), lib_(lib), errors_(errors) {}

    // The names that one file can see. Lookups go from a template's scope outwards to the file
    // that instantiates it, so a template can use the ids around it, while its own ids stay hidden
    // from that file and two copies of one template do not clash.
    struct Scope {
        Scope* outer = nullptr;
        std::string file;
        std::map<std::string, Object*, std::less<>> ids;
        std::map<std::string, std::string, std::less<>> templates;  // name -> file, declared in this file
        bool sceneLevel = false;                                    // ids here are the objects' own ids
    };

    Scope& newScope(Scope* outer, std::string file) {
        // Held by unique_ptr because inner scopes and pending_ keep the address of a scope while
        // this vector grows.
        scopes_.push_back(std::make_unique<Scope>());
        Scope& s = *scopes_.back();
        s.outer = outer;
        s.file = std::move(file);
        return s;
    }

    // The paths are relative to the content root, since ContentLibrary::file() opens them. If
    // several files share a scope, a later declaration of a name replaces the earlier one.
    void declareTemplates(Scope& scope, const json& doc) {
        const json* t = reflect::find(doc, "templates");
        if (!t) return;
        if (!t->is_object()) return error(scope.file, "", "templates", "expected an object of name to file");
        for (auto& [name, path] : t->items()) {
            if (!path.is_string()) {
                error(scope.file, "", "templates." + name, "expected a file path, got " + reflect::describe(path));
                continue;
            }
            scope.templates[name] = path.get<std::string>();
        }
    }

    // Pass 1 for one object entry of a file. Returns null when the entry could not make an object.
    Object* create(const json& entry, Transform* parent, Scope& scope, int depth = 0) {
        // Children, grid children and template instances each add a level, so a template whose
        // root names itself ends here with an error instead of using up the stack.
        if (depth > 64) {
            error(scope.file, "", "", "objects nest deeper than 64 levels (a template that includes itself?)");
            return nullptr;
        }
        if (!entry.is_object()) {
            error(scope.file, "", "", "expected an object, got " + reflect::describe(entry));
            return nullptr;
        }
        // The label names the entry in errors: its id, else its name, else "(unnamed)". An id that
        // is not a text counts as none here and is reported below.
        std::string id = entry.contains("id") && entry["id"].is_string() ? entry["id"].get<std::string>() : "";
        std::string label = !id.empty()                                           ? id
                            : entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>()
                                                                                  : "(unnamed)";
        for (auto& [k, v] : entry.items())
            if (!kObjectKeys.count(k)) error(scope.file, label, k, "unknown key (known: " + knownKeys() + ")");
        if (entry.contains("id") && !entry["id"].is_string())
            error(scope.file, label, "id", "expected a text, got " + reflect::describe(entry["id"]));

        // A template instance comes back with the template's name, transform, components and
        // children, and the rest of this method lays the entry's own keys over it. The template's
        // field blocks are then already in pending_, ahead of this entry's.
        Object* obj = nullptr;
        if (const json* t = reflect::find(entry, "template")) {
            obj = instantiate(*t, parent, scope, label, depth);
            if (!obj) return nullptr;
        } else {
            std::string name = label == "(unnamed)" ? "Object" : label;
            if (const json* n = reflect::find(entry, "name")) name = n->is_string() ? n->get<std::string>() : name;
            obj = &world_.createObject(name, parent);
        }
        if (const json* n = reflect::find(entry, "name")) {
            if (n->is_string()) obj->setName(n->get<std::string>());
            else error(scope.file, label, "name", "expected a text, got " + reflect::describe(*n));
        }
        // The id goes into the scope of the file that holds the entry: an instance's id is known
        // to the scene, the ids inside the template are not. After a duplicate, references still
        // mean the first object.
        if (!id.empty()) {
            if (scope.ids.count(id)) error(scope.file, label, "id", "duplicate id '" + id + "'");
            else scope.ids[id] = obj;
            // Ids inside a template stay out of the world, as each copy would repeat them.
            if (scope.sceneLevel) obj->setId(id);
        }
        // Absent keys change nothing, so an instance keeps its template's position, rotation or
        // scale unless it gives its own.
        readTransform(entry, *obj, scope, label);
        if (const json* tag = reflect::find(entry, "tag")) {
            if (tag->is_string()) obj->setTag(tag->get<std::string>());
            else error(scope.file, label, "tag", "expected a text, got " + reflect::describe(*tag));
        }
        if (const json* comps = reflect::find(entry, "components")) addComponents(*comps, *obj, scope, label);
        if (const json* children = reflect::find(entry, "children")) {
            if (!children->is_array()) error(scope.file, label, "children", "expected a list of objects");
            else
                for (auto& c : *children) create(c, &obj->transform(), scope, depth + 1);
        }
        if (const json* grid = reflect::find(entry, "grid")) makeGrid(*grid, *obj, scope, label, depth);
        if (reflect::find(entry, "template")) applyInstanceExtras(entry, *obj, scope, label, depth);
        else if (reflect::find(entry, "set"))
            error(scope.file, label, "set", "\"set\" only applies to template instances");
        // Follows the template's own root entry, which may have set the flag already, so the
        // instance's value is the one that stays.
        if (const json* active = reflect::find(entry, "active")) {
            if (active->is_boolean()) obj->setActive(active->get<bool>());
            else error(scope.file, label, "active", "expected true or false, got " + reflect::describe(*active));
        }
        return obj;
    }

    // Pass 2: every recorded field block, in the order recorded.
    void applyFields() {
        // A template's blocks were recorded before the "set" block of the entry that instantiates
        // it, so going in order writes the template's value first and the override on top. Within
        // a block the fields go in key order, since nlohmann::json sorts object keys, and not in
        // the order of the file.
        for (auto& p : pending_) {
            Component* c = p.component.get();
            if (!c) continue;
            // References resolve in the scope where the block was written. A template's fields see
            // the template's ids first; a "set" block sees those of the instantiating file, even
            // when both fill the same component.
            Reader reader(*this, *p.scope, p.self.get());
            void* self = p.type->self(*c);
            for (auto& [name, value] : p.fields->items()) {
                const FieldInfo* f = p.type->field(name);
                std::string fieldName = p.type->name + "." + name;
                // A type that lists an "enabled" field of its own gets the normal read below
                // instead.
                if (name == "enabled" && !f) {
                    // Every component may start disabled (a flying item's volume, switched on by its flight).
                    if (value.is_boolean()) c->setEnabled(value.get<bool>());
                    else
                        error(p.scope->file, p.label, fieldName,
                              "expected true or false, got " + reflect::describe(value));
                    continue;
                }
                if (!f) {
                    error(p.scope->file, p.label, fieldName,
                          "unknown field (" + p.type->name + " has " + fieldList(*p.type) + ")");
                    continue;
                }
                if (f->stateOnly) {
                    error(p.scope->file, p.label, fieldName, "is game state, not content: remove it from the file");
                    continue;
                }
                std::string e = f->read(self, value, reader);
                if (!e.empty()) error(p.scope->file, p.label, fieldName, e);
                given_[c].insert(name);  // present, even if wrong: one error per problem
            }
        }
        // Needs a loop of its own, because a "set" block recorded later may supply a required
        // field that the template left out; given_ gathers the names from both. Override blocks
        // are passed over, as they may be partial and the component's own block does the check.
        for (auto& p : pending_) {
            Component* c = p.component.get();
            if (!c || p.isOverride) continue;
            for (auto& f : p.type->fields)
                if (f.required && !given_[c].count(f.name))
                    error(p.scope->file, p.label, p.type->name + "." + f.name, "required field is missing");
        }
        pending_.clear();
    }

    void error(const std::string& file, const std::string& object, const std::string& field, std::string message) {
        errors_.push_back({file, object, field, std::move(message)});
    }

    size_t errorCount() const { return errors_.size(); }
    const ContentLibrary& library() const { return lib_; }

private:
    // A field block waiting for pass 2. fields points into a parsed document, which the library's
    // cache or owned_ keeps alive, and scope into scopes_. isOverride marks a "set" block, which
    // is exempt from the required-field check.
    struct Pending {
        Ref<Component> component;
        const ComponentType* type;
        const json* fields;
        Scope* scope;
        Ref<Object> self;
        std::string label;
        bool isOverride;
    };

    // Resolves the references that field readers meet, for one scope and one object, the one that
    // "#self" stands for.
    class Reader final : public ReadContext {
    public:
        Reader(ContentBuilder& b, Scope& s, Object* self) : b_(b), scope_(s), self_(self) {}
        World& world() override { return b_.world_; }

        Object* resolveObject(std::string_view ref, std::string& error) override {
            if (ref == "#self") {
                if (!self_) error = "\"#self\" has no object here";
                return self_;
            }
            if (ref.size() < 2 || ref[0] != '#') {
                error = "expected a reference \"#id\", got \"" + std::string(ref) + "\"";
                return nullptr;
            }
            // "#desk/top/lamp" splits at the first slash into the id "desk" and the child path
            // "top/lamp". Without a slash, substr() takes npos as the length and head is the whole
            // body.
            std::string_view body = ref.substr(1);
            size_t slash = body.find('/');
            std::string_view head = body.substr(0, slash);
            Object* o = nullptr;
            // The nearest scope wins, so a template's own id hides the same id in the file around
            // it.
            if (head == "self") o = self_;
            else
                for (Scope* s = &scope_; s && !o; s = s->outer) {
                    auto it = s->ids.find(head);
                    if (it != s->ids.end()) o = it->second;
                }
            if (!o) o = b_.world_.findById(head);  // a template copy made while the game runs may name scene objects
            if (!o) {
                error = "no object with id '" + std::string(head) + "'";
                return nullptr;
            }
            if (slash != std::string_view::npos) {
                std::string_view path = body.substr(slash + 1);
                Object* child = o->findChild(path);
                if (!child) {
                    error = "'" + std::string(head) + "' has no child '" + std::string(path) + "'";
                    return nullptr;
                }
                o = child;
            }
            return o;
        }

        // Expands "#shelf/slot*" to the direct children of the shelf whose names are "slot" and a
        // number. For that text of 12 characters with its last slash at 6, the prefix has 12 - 6 -
        // 2 = 4 letters. Finding no child is an error, not an empty success.
        std::vector<Object*> resolveObjects(std::string_view ref, std::string& error) override {
            std::vector<Object*> out;
            size_t slash = ref.rfind('/');
            if (slash == std::string_view::npos || ref.back() != '*') {
                error = "expected \"#id/prefix*\", got \"" + std::string(ref) + "\"";
                return out;
            }
            Object* parent = resolveObject(ref.substr(0, slash), error);
            if (!parent) return out;
            std::string_view prefix = ref.substr(slash + 1, ref.size() - slash - 2);
            std::vector<std::pair<int, Object*>> numbered;
            for (Transform* ch : parent->transform().children()) {
                const std::string& n = ch->object().name();
                if (n.size() <= prefix.size() || n.compare(0, prefix.size(), prefix) != 0) continue;
                int index = 0;
                // The rest of the name has to be a number up to its last character: "slot12" gives
                // 12, while "slot1b" is left out.
                auto [p, ec] = std::from_chars(n.data() + prefix.size(), n.data() + n.size(), index);
                if (ec == std::errc() && p == n.data() + n.size()) numbered.emplace_back(index, &ch->object());
            }
            // Ordered by number and not by text, so slot2 comes before slot10. Equal numbers, such
            // as slot1 and slot01, keep their order among the children.
            std::stable_sort(numbered.begin(), numbered.end(), [](auto& a, auto& b) { return a.first < b.first; });
            for (auto& [i, o] : numbered) out.push_back(o);
            if (out.empty()) error = "'" + std::string(ref) + "' matches no children";
            return out;
        }

        TemplateRef resolveTemplate(std::string_view ref, std::string& error) override {
            return b_.findTemplate(ref, scope_, error);
        }

    private:
        ContentBuilder& b_;
        Scope& scope_;
        Object* self_;
    };

    static std::string knownKeys() {
        std::string s;
        for (auto& k : kObjectKeys) s += (s.empty() ? "" : ", ") + k;
        return s;
    }

    // Fields that are game state are left out of the hint, because applyFields() would reject them
    // in a content file.
    static std::string fieldList(const ComponentType& t) {
        std::string s;
        for (auto& f : t.fields)
            if (!f.stateOnly) s += (s.empty() ? "" : ", ") + f.name;
        return s.empty() ? "no content fields" : s;
    }

    // For "@crate", looks for "crate" in this scope, then outwards, and then in the library, so a
    // file's own declaration hides a library template of that name. A declared template's file is
    // not opened here; a wrong path shows up when the template is built.
    TemplateRef findTemplate(std::string_view ref, Scope& scope, std::string& error) {
        if (ref.size() < 2 || ref[0] != '@') {
            error = "expected a template \"@name\", got \"" + std::string(ref) + "\"";
            return nullptr;
        }
        std::string_view name = ref.substr(1);
        for (Scope* s = &scope; s; s = s->outer) {
            auto it = s->templates.find(name);
            if (it != s->templates.end()) {
                auto t = std::make_shared<FileTemplate>(lib_.weak_from_this(), std::string(name), it->second);
                return t;
            }
        }
        if (TemplateRef t = lib_.findTemplate(name)) return t;
        error = "no template named '" + std::string(name) + "'";
        return nullptr;
    }

    void readTransform(const json& entry, Object& obj, Scope& scope, const std::string& label) {
        // These three keys are plain values applied at once in pass 1, when objects further down
        // the file do not exist yet. This context therefore refuses references and templates.
        struct Discard : ReadContext {
            explicit Discard(World& w) : w_(w) {}
            World& w_;
            World& world() override { return w_; }
            Object* resolveObject(std::string_view, std::string& e) override {
                e = "not a reference";
                return nullptr;
            }
            std::vector<Object*> resolveObjects(std::string_view, std::string& e) override {
                e = "not a reference";
                return {};
            }
            TemplateRef resolveTemplate(std::string_view, std::string& e) override {
                e = "not a template";
                return nullptr;
            }
        } none(world_);
        if (const json* p = reflect::find(entry, "pos")) {
            Vec3 v;
            std::string e = reflect::read(*p, v, none);
            if (e.empty()) obj.transform().setLocalPosition(v);
            else error(scope.file, label, "pos", e);
        }
        if (const json* r = reflect::find(entry, "rot")) {
            Quat q;
            std::string e = reflect::read(*r, q, none);
            if (e.empty()) obj.transform().setLocalRotation(q);
            else error(scope.file, label, "rot", e);
        }
        if (const json* s = reflect::find(entry, "scale")) {
            // One number scales evenly: 2 gives (2, 2, 2).
            if (s->is_number()) {
                obj.transform().setLocalScale(Vec3::one() * s->get<float>());
            } else {
                Vec3 v;
                std::string e = reflect::read(*s, v, none);
                if (e.empty()) obj.transform().setLocalScale(v);
                else error(scope.file, label, "scale", "expected a number or [x, y, z]");
            }
        }
    }

    void addComponents(const json& comps, Object& obj, Scope& scope, const std::string& label) {
        if (!comps.is_object()) {
            error(scope.file, label, "components", "expected an object of component type to fields");
            return;
        }
        for (auto& [key, fields] : comps.items()) {
            // "AudioSource#2" means the type "AudioSource". Keys in a JSON object must differ, so
            // the part from '#' on lets one object carry two components of the same type.
            std::string typeName = key.substr(0, key.find('#'));
            const ComponentType* type = ComponentRegistry::instance().find(typeName);
            // A type without an add function cannot be created from content and is reported like
            // an unknown one. A "set" block accepts such a type, as it needs just an existing
            // component.
            if (!type || !type->add) {
                error(scope.file, label, key, "unknown component type '" + typeName + "'");
                continue;
            }
            if (!fields.is_object()) {
                error(scope.file, label, key, "expected an object of fields, got " + reflect::describe(fields));
                continue;
            }
            // The component exists from here on, but its fields wait for pass 2, so that they can
            // refer to objects that come later in the file.
            Component& c = type->add(obj);
            pending_.push_back({Ref<Component>(c), type, &fields, &scope, Ref<Object>(obj), label, false});
        }
    }

    Object* instantiate(const json& ref, Transform* parent, Scope& scope, const std::string& label, int depth) {
        if (!ref.is_string()) {
            error(scope.file, label, "template", "expected \"@name\", got " + reflect::describe(ref));
            return nullptr;
        }
        std::string err;
        TemplateRef t = findTemplate(ref.get<std::string>(), scope, err);
        if (!t) {
            error(scope.file, label, "template", err);
            return nullptr;
        }
        auto* ft = dynamic_cast<const FileTemplate*>(t.get());
        if (!ft) {
            error(scope.file, label, "template", "not a file template");
            return nullptr;
        }
        // Uses buildTemplate() and not the template's own build(), which would start a separate
        // builder. The copy has to share this builder's pending_ list and scopes, or "set" could
        // not follow the template's fields and the outer ids would be out of reach.
        Object* root = buildTemplate(*ft, parent, &scope, depth + 1);
        if (!root) return nullptr;
        // Instance overrides: resolved in the instance's scope (the scene's), after the template's own fields.
        return root;
    }

public:
    // Builds a template's objects; `outer` is the scope of the file that instantiates it (null at run time).
    Object* buildTemplate(const FileTemplate& t, Transform* parent, Scope* outer, int depth) {
        std::vector<ContentError> fileErrors;
        // pending_ will point into this document after the local pointer is gone; the library's
        // cache keeps the document alive until pass 2.
        auto doc = lib_.file(t.path(), fileErrors);
        for (auto& e : fileErrors) errors_.push_back(e);
        if (!doc) return nullptr;
        const json* rootSpec = reflect::find(*doc, "root");
        if (!rootSpec) {
            error(t.path(), "", "root", "a template file needs a \"root\" object");
            return nullptr;
        }
        // A new scope for each copy keeps the ids of two instances apart.
        Scope& s = newScope(outer, t.path());
        declareTemplates(s, *doc);
        return create(*rootSpec, parent, s, depth);
    }

    // Applies an instance entry's "set", "components" and "children" on top of its template copy.
    void applyInstanceExtras(const json& entry, Object& root, Scope& scope, const std::string& label, int depth) {
        (void)depth;
        // Just "set" is read here; create() has already added the entry's components and children,
        // as it does for a plain object.
        if (const json* set = reflect::find(entry, "set")) {
            if (!set->is_object()) {
                error(scope.file, label, "set", "expected an object of \"Comp\" or \"child/Comp\" to fields");
                return;
            }
            for (auto& [key, fields] : set->items()) {
                // Splits at the last slash: "lid/hinge/Door" is the component Door on the child
                // "lid/hinge", and "Door" alone is on the template's root.
                size_t slash = key.rfind('/');
                std::string path = slash == std::string::npos ? "" : key.substr(0, slash);
                std::string typeName = slash == std::string::npos ? key : key.substr(slash + 1);
                Object* target = path.empty() ? &root : root.findChild(path);
                if (!target) {
                    error(scope.file, label, "set." + key, "the template has no child '" + path + "'");
                    continue;
                }
                const ComponentType* type = ComponentRegistry::instance().find(typeName);
                if (!type) {
                    error(scope.file, label, "set." + key, "unknown component type '" + typeName + "'");
                    continue;
                }
                Component* comp = nullptr;
                // The loop goes on after a match, so among several matching components the last
                // one gets the fields.
                for (auto& c : target->components())
                    if (type->is(*c)) comp = c.get();
                if (!comp) {
                    error(scope.file, label, "set." + key,
                          "'" + (path.empty() ? root.name() : path) + "' has no " + typeName + " component");
                    continue;
                }
                if (!fields.is_object()) {
                    error(scope.file, label, "set." + key, "expected an object of fields");
                    continue;
                }
                pending_.push_back({Ref<Component>(comp), type, &fields, &scope, Ref<Object>(target), label, true});
            }
        }
    }

private:
    // Adds count children to parent, each a copy of model or, without a model, an empty object.
    // Wrong settings are reported and replaced by their defaults, so one bad key does not lose the
    // grid.
    void makeGrid(const json& grid, Object& parent, Scope& scope, const std::string& label, int depth) {
        if (!grid.is_object()) {
            error(scope.file, label, "grid", "expected an object");
            return;
        }
        for (auto& [k, v] : grid.items())
            if (!kGridKeys.count(k)) error(scope.file, label, "grid." + k, "unknown key");
        auto intOf = [&](const char* key, int def) {
            const json* v = reflect::find(grid, key);
            if (!v) return def;
            if (!v->is_number_integer() || v->get<int64_t>() < 0 || v->get<int64_t>() > 100000) {
                error(scope.file, label, std::string("grid.") + key, "expected a whole number from 0 to 100000");
                return def;
            }
            return static_cast<int>(v->get<int64_t>());
        };
        int count = intOf("count", 0);
        // Raised to at least 1, because the loop below divides by both; a 0 in the file acts as 1.
        int columns = std::max(1, intOf("columns", 1));
        int rows = std::max(1, intOf("rows", 1));
        // With the default single column and row the children form a stack along y, 0.1 apart:
        // child 3 sits at y 0.3.
        Vec3 step{0, 0.1f, 0};
        if (const json* s = reflect::find(grid, "step")) {
            Reader r(*this, scope, &parent);
            std::string e = reflect::read(*s, step, r);
            if (!e.empty()) error(scope.file, label, "grid.step", e);
        }
        std::string prefix = "slot";
        if (const json* p = reflect::find(grid, "prefix")) {
            if (p->is_string()) prefix = p->get<std::string>();
            else error(scope.file, label, "grid.prefix", "expected a text");
        }
        bool hidden = false;
        if (const json* h = reflect::find(grid, "hidden")) {
            if (h->is_boolean()) hidden = h->get<bool>();
            else error(scope.file, label, "grid.hidden", "expected true or false");
        }
        const json* model = reflect::find(grid, "model");
        for (int i = 0; i < count; ++i) {
            Object* child = nullptr;
            if (model && model->is_string()) {
                // A bare template name becomes the entry {"template": "@crate"}, so that create()
                // can treat it like one written in the file.
                json entry = {{"template", *model}};
                child = createOwned(std::move(entry), &parent.transform(), scope, depth + 1);
            } else if (model) {
                child = create(*model, &parent.transform(), scope, depth + 1);
            } else {
                child = &world_.createObject(prefix, &parent.transform());
            }
            if (!child) return;  // the model is broken: one error is enough
            // Gives slot0, slot1 and so on, the names that a "#id/slot*" reference collects in
            // number order. The object's own id is cleared, so the copies do not carry the
            // model's.
            child->setName(prefix + std::to_string(i));
            child->setId({});
            // Columns fill first, then rows, then layers. With 3 columns and 2 rows, child 7 gets
            // column 7 % 3 = 1, row (7 / 3) % 2 = 0 and layer 7 / 6 = 1. Columns run along x,
            // layers along y and rows along z, and the result replaces a position set by the
            // model.
            int col = i % columns, row = (i / columns) % rows, layer = i / (columns * rows);
            child->transform().setLocalPosition({step.x * static_cast<float>(col), step.y * static_cast<float>(layer),
                                                 step.z * static_cast<float>(row)});
            if (hidden) child->setActive(false);
        }
    }

    // Specs made by the builder itself (grid models given as a template name) must outlive pass 2.
    Object* createOwned(json entry, Transform* parent, Scope& scope, int depth) {
        owned_.push_back(std::make_unique<json>(std::move(entry)));
        return create(*owned_.back(), parent, scope, depth);
    }

    World& world_;
    const ContentLibrary& lib_;
    std::vector<ContentError>& errors_;
    std::vector<std::unique_ptr<Scope>> scopes_;
    std::vector<Pending> pending_;
    std::vector<std::unique_ptr<json>> owned_;
    // Field names that appeared in the file for each component, from its own block and from
    // overrides alike.
    std::map<Component*, std::set<std::string>> given_;

    friend class FileTemplate;
};

// Makes a copy at run time with a builder of its own and runs both passes before returning, so the
// object comes back with its fields set. There is no outer scope, which leaves scene objects to
// the lookup by world id. Problems go to the log, because the caller has no list for them.
Object& FileTemplate::build(World& world, Transform* parent) const {
    // Holding the library here keeps its cached documents alive until applyFields() has finished
    // with them.
    auto lib = lib_.lock();
    std::vector<ContentError> errors;
    Object* root = nullptr;
    if (lib) {
        ContentBuilder b(world, *lib, errors);
        root = b.buildTemplate(*this, parent, nullptr, 0);
        b.applyFields();
    } else {
        errors.push_back({path_, "", "", "the content this template came from is closed"});
    }
    for (auto& e : errors) log::error("{}", e.text());
    if (!root) {
        // Callers always get an object back; a broken template yields an empty one named after it.
        root = &world.createObject(name_ + " (broken)", parent);
    }
    return *root;
}

// --- library ---

std::shared_ptr<ContentLibrary> ContentLibrary::open(const std::string& root, std::vector<ContentError>& errors) {
    // Owned by a shared_ptr from the start, because the templates registered below take weak
    // pointers to the library.
    auto lib = std::shared_ptr<ContentLibrary>(new ContentLibrary());
    lib->root_ = root;
    while (lib->root_.size() > 1 && lib->root_.back() == '/') lib->root_.pop_back();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        // The caller still gets a library, just an empty one, and can list its scenes without
        // testing for null.
        errors.push_back({root, "", "", "the content folder does not exist"});
        return lib;
    }
    // Gathers the files first and sorts them, since directory order is not fixed and the order
    // decides which of two templates with one name is kept. A sub-folder that does not exist is
    // not an error.
    auto scan = [&](const std::string& sub, auto&& onFile) {
        fs::path dir = fs::path(lib->root_) / sub;
        if (!fs::is_directory(dir, ec)) return;
        std::vector<std::string> files;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->path().extension() == ".json") {
                // Relative to the root and with forward slashes, as in "scenes/desk.json"; this
                // text is both the key of the document cache and the file name in errors.
                std::string rel = fs::relative(it->path(), lib->root_).generic_string();
                std::error_code fec;
                if (it->is_regular_file(fec)) files.push_back(rel);
                // A directory (or device) named like a content file would otherwise be passed over in silence.
                else errors.push_back({rel, "", "", "not a regular file; a content file must be a JSON file"});
            }
        std::sort(files.begin(), files.end());
        for (auto& f : files) onFile(f);
    };
    scan("scenes", [&](const std::string& rel) {
        auto doc = lib->file(rel, errors);
        std::string name = stem(rel);
        if (doc) {
            const json* s = reflect::find(*doc, "scene");
            if (s && s->is_string()) name = s->get<std::string>();
            if (s && s->get<std::string>() != stem(rel))
                errors.push_back({rel, "", "scene", "the scene name must match the file name"});
        }
        // Entered even if the file did not parse, then under its file name, so that building the
        // scene reports what is wrong with the file and not that the scene is unknown.
        lib->scenes_[name] = rel;
    });
    scan("templates", [&](const std::string& rel) {
        auto doc = lib->file(rel, errors);
        std::string name = stem(rel);
        if (doc)
            if (const json* t = reflect::find(*doc, "template"); t && t->is_string()) name = t->get<std::string>();
        if (lib->templates_.count(name)) {
            errors.push_back({rel, "", "template", "a second template named '" + name + "'"});
            return;
        }
        lib->templates_[name] = std::make_shared<FileTemplate>(lib, name, rel);
    });
    return lib;
}

// Reads a file once and remembers either outcome, so later edits on disk are not seen by this
// library. A remembered failure is added again for each request, because each caller may pass a
// different list.
std::shared_ptr<const json> ContentLibrary::file(const std::string& rel, std::vector<ContentError>& errors) const {
    if (auto it = files_.find(rel); it != files_.end()) return it->second;
    if (auto it = fileErrors_.find(rel); it != fileErrors_.end()) {
        errors.push_back({rel, "", "", it->second});
        return nullptr;
    }
    std::string message;
    std::ifstream in(fs::path(root_) / rel, std::ios::binary);
    if (!in) {
        message = "the file does not exist or cannot be read";
    } else {
        std::ostringstream ss;
        ss << in.rdbuf();
        try {
            auto doc = std::make_shared<json>(json::parse(ss.str()));
            if (!doc->is_object()) {
                message = "expected a JSON object at the top";
            } else {
                const json* f = reflect::find(*doc, "format");
                if (!f || !f->is_number_integer() || f->get<int>() != 1) message = "expected \"format\": 1";
                else {
                    files_[rel] = doc;
                    return doc;
                }
            }
        } catch (const json::parse_error& e) {
            message = std::string("not valid JSON: ") + e.what();
        }
    }
    fileErrors_[rel] = message;
    errors.push_back({rel, "", "", message});
    return nullptr;
}

std::vector<std::string> ContentLibrary::sceneNames() const {
    std::vector<std::string> out;
    for (auto& [n, f] : scenes_) out.push_back(n);
    return out;
}

std::vector<std::string> ContentLibrary::templateNames() const {
    std::vector<std::string> out;
    for (auto& [n, f] : templates_) out.push_back(n);
    return out;
}

TemplateRef ContentLibrary::findTemplate(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second;
}

// An unknown scene gives an empty text.
std::string ContentLibrary::scenePath(std::string_view scene) const {
    auto it = scenes_.find(scene);
    return it == scenes_.end() ? std::string() : it->second;
}

bool ContentLibrary::buildScene(World& world, std::string_view scene, std::vector<ContentError>& errors) const {
    auto it = scenes_.find(scene);
    if (it == scenes_.end()) {
        errors.push_back({"scenes", "", "", "no scene named '" + std::string(scene) + "'"});
        return false;
    }
    // The list may already hold earlier errors of the caller, so success means that it has not
    // grown.
    size_t before = errors.size();
    ContentBuilder b(world, *this, errors);
    auto doc = file(it->second, errors);
    if (!doc) return false;
    // The scene's own file and its includes share one id scope.
    auto& scope = b.newScope(nullptr, it->second);
    scope.sceneLevel = true;
    b.declareTemplates(scope, *doc);
    // Included files are built in the order listed and the scene's own file last. Fields wait
    // until all of them are done, so an include can refer to an object in the scene file and the
    // other way round.
    std::vector<std::pair<std::shared_ptr<const json>, std::string>> files;
    if (const json* inc = reflect::find(*doc, "include")) {
        if (!inc->is_array()) {
            b.error(it->second, "", "include", "expected a list of files");
        } else {
            for (auto& f : *inc) {
                if (!f.is_string()) {
                    b.error(it->second, "", "include", "expected a file path, got " + reflect::describe(f));
                    continue;
                }
                auto incDoc = file(f.get<std::string>(), errors);
                if (incDoc) files.emplace_back(incDoc, f.get<std::string>());
            }
        }
    }
    files.emplace_back(doc, it->second);
    for (auto& [d, rel] : files) {
        if (rel != it->second) b.declareTemplates(scope, *d);
        const json* objs = reflect::find(*d, "objects");
        if (!objs) continue;
        if (!objs->is_array()) {
            b.error(rel, "", "objects", "expected a list of objects");
            continue;
        }
        std::string saved = scope.file;
        scope.file = rel;
        for (auto& o : *objs) b.create(o, nullptr, scope);
        scope.file = saved;
    }
    b.applyFields();
    return errors.size() == before;
}

// --- the world's content ---

void Content::setRoot(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // An empty root becomes ".", so that path("sounds") gives "./sounds" and not "/sounds" at the
    // top of the file system.
    root_ = root.empty() ? std::string(".") : std::move(root);
}

std::string Content::path(std::string_view relative) const {
    std::string p = root_;
    p += '/';
    p += relative;
    return p;
}

namespace {
// Reads every animation clip file under <root>/anim into `clips`; problems go to `errors`.
void loadAnimClips(const std::string& root, AnimClips& clips, std::vector<ContentError>& errors) {
    std::error_code ec;
    fs::path dir = fs::path(root) / "anim";
    // Animation clips are optional, so a root without the folder is no error. The listing below
    // stays in this one folder, unlike the recursive one for scenes and templates.
    if (!fs::is_directory(dir, ec)) return;
    std::vector<fs::path> files;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        std::string rel = fs::relative(f, root).generic_string();
        std::string e = clips.loadText(ss.str(), rel);
        if (!e.empty()) errors.push_back({rel, "", "", e});
    }
}
}  // namespace

// Opens the library, loads the animation clips and registers one builder function per scene. The
// errors returned are those of indexing and loading; scene objects are not built yet.
std::vector<ContentError> Content::open(const std::string& root) {
    setRoot(root);
    std::vector<ContentError> errors;
    library_ = ContentLibrary::open(root, errors);
    loadAnimClips(root, world_.service<AnimClips>(), errors);
    // The registered functions hold the library weakly, so they do not keep it alive once library_
    // is replaced; after that they return without building anything. The lock inside keeps it
    // alive during a build.
    std::weak_ptr<ContentLibrary> weak = library_;
    for (const std::string& name : library_->sceneNames())
        world_.registerScene(name, [weak, name](World& w) {
            auto lib = weak.lock();
            if (!lib) return;
            // A scene is built long after open() has returned its list, so these problems are
            // logged.
            std::vector<ContentError> errs;
            if (!lib->buildScene(w, name, errs))
                for (auto& e : errs) log::error("{}", e.text());
        });
    return errors;
}

// Null before open() has run, as well as for an unknown name.
TemplateRef Content::findTemplate(std::string_view name) const {
    return library_ ? library_->findTemplate(name) : nullptr;
}

namespace {
// A throwaway data directory: a check never touches the player's saves or preferences.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        std::string templ = (fs::temp_directory_path() / "deskwork-check-XXXXXX").string();
        // mkdtemp() replaces the X's in the buffer itself, so it needs a writable string. If it
        // fails, path stays empty, config() uses a fixed folder name and the destructor removes
        // nothing.
        if (char* made = mkdtemp(templ.data())) path = made;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    WorldConfig config() const {
        WorldConfig c;
        c.dataDir = path.empty() ? (fs::temp_directory_path() / "deskwork-check").string() : path;
        return c;
    }
};
}  // namespace

// Builds each scene and each library template in a fresh world, so that one cannot supply objects
// another lacks, and then loads the animation clips and runs the file checks. The errors come back
// in the order found.
std::vector<ContentError> checkContent(const std::string& root) {
    std::vector<ContentError> errors;
    auto lib = ContentLibrary::open(root, errors);
    for (const std::string& scene : lib->sceneNames()) {
        // Declared before the world and so destroyed after it: the folder is removed when the
        // world no longer exists.
        ScratchDir dir;
        World scratch(dir.config());
        scratch.service<Content>().setRoot(lib->root());  // assets (sounds, texts) come from the root checked
        {
            // The inner block ends the build scope before the rules look at the world.
            World::BuildScope scope(scratch, false);
            lib->buildScene(scratch, scene, errors);
        }
        for (auto& rule : contentRules()) rule(scratch, scene, errors);
    }
    for (const std::string& name : lib->templateNames()) {
        ScratchDir dir;
        World scratch(dir.config());
        scratch.service<Content>().setRoot(lib->root());
        World::BuildScope scope(scratch, false);
        std::vector<ContentError> errs;
        ContentBuilder b(scratch, *lib, errs);
        auto t = std::dynamic_pointer_cast<const FileTemplate>(lib->findTemplate(name));
        // With no outer scope and no scene in the world, the template has to stand on its own: a
        // required field that just its instances set is reported here.
        if (t) b.buildTemplate(*t, nullptr, nullptr, 0);
        b.applyFields();
        for (auto& e : errs) errors.push_back(e);
    }
    {
        ScratchDir dir;
        World scratch(dir.config());
        loadAnimClips(lib->root(), scratch.service<AnimClips>(), errors);
    }
    for (auto& check : contentFileChecks()) check(lib->root(), errors);
    // The same file can be reached from several scenes: report each problem once.
    std::vector<ContentError> unique;
    // A broken template, for example, is reported by open() and again by each scene that uses it;
    // the first report stays.
    std::set<std::string> seen;
    for (auto& e : errors)
        if (seen.insert(e.text()).second) unique.push_back(e);
    return unique;
}

}  // namespace dw
