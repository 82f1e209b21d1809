/*
 * Turns JSON values into C++ values and back, one read and write overload per value kind, and
 * drives them through the field lists that classes declare. Every read returns an error text that
 * is empty on success, and callers put the field name or element index in front of it, so a
 * message shows the path to the bad value. References go through the ReadContext, which must be
 * able to resolve them at the moment of reading. Button bindings are parsed, checked against the
 * registry and turned into a stored call. The registry at the end finds types by name for
 * bindings, dumps and calls by operation name.
 */
#include "platform/content/reflect.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/world.hpp"
#include "platform/system/log.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/layout_rect.hpp"
#include "platform/ui/widgets.hpp"

namespace dw {
namespace reflect {

std::string describe(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return j.get<bool>() ? "true" : "false";
        case Json::value_t::string: {
            std::string s = j.get<std::string>();
            // Keeps messages short: 37 bytes plus the three dots give exactly 40.
            if (s.size() > 40) s = s.substr(0, 37) + "...";
            return "\"" + s + "\"";
        }
        case Json::value_t::array: return "a list of " + std::to_string(j.size());
        case Json::value_t::object: return "an object";
        // Numbers end up here and are printed as JSON would write them.
        default: return j.dump();
    }
}

bool isArray(const Json& j) { return j.is_array(); }
bool isObject(const Json& j) { return j.is_object(); }
bool isString(const Json& j) { return j.is_string(); }
// The library reports size 1 for a plain number or text, so anything but a list or object is made
// to count as 0.
size_t size(const Json& j) { return j.is_array() || j.is_object() ? j.size() : 0; }
// Throws if j is not a list or i is out of range, so callers check isArray and size first.
const Json& at(const Json& j, size_t i) { return j.at(i); }
const Json* find(const Json& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(std::string(key));
    // The pointer leads into j itself and is good only while j is alive and the entry stays in
    // place.
    return it == j.end() ? nullptr : &*it;
}
std::vector<std::string> keys(const Json& j) {
    std::vector<std::string> out;
    if (j.is_object())
        for (auto& [k, v] : j.items()) out.push_back(k);
    return out;
}
Json& setArray(Json& j) { return j = Json::array(); }
Json& setObject(Json& j) { return j = Json::object(); }
Json& push(Json& array) {
    // The returned reference points into the list's own storage, and a later push may move it.
    // Fill each element before adding the next, as the list writer does.
    array.push_back(nullptr);
    return array.back();
}
// Creates the member as null if the object does not have it yet.
Json& member(Json& object, std::string_view key) { return object[std::string(key)]; }

std::string read(const Json& j, bool& v, ReadContext&) {
    if (!j.is_boolean()) return "expected true or false, got " + describe(j);
    v = j.get<bool>();
    return {};
}

std::string read(const Json& j, int& v, ReadContext&) {
    if (j.is_number_integer()) {
        auto i = j.get<int64_t>();
        // The value is fetched as 64 bits first so that it can be compared with the int limits
        // before it is narrowed.
        if (i < INT_MIN || i > INT_MAX) return "expected a 32-bit integer, got " + j.dump();
        v = static_cast<int>(i);
        return {};
    }
    if (j.is_number_unsigned()) return "expected a 32-bit integer, got " + j.dump();
    if (j.is_number_float()) {
        double d = j.get<double>();
        // Accepts a whole number written as a float: 1e3 gives 1000, while 2.5 falls through to
        // the error. The range is tested before the cast because converting an out-of-range double
        // to int is undefined.
        if (std::floor(d) == d && d >= INT_MIN && d <= INT_MAX) {
            v = static_cast<int>(d);
            return {};
        }
    }
    return "expected an integer, got " + describe(j);
}

std::string read(const Json& j, uint64_t& v, ReadContext&) {
    // The parser stores non-negative literals as unsigned, but a value built in code from a signed
    // integer is stored as signed, so both forms are accepted. Floats are refused even when whole,
    // unlike for int.
    if (j.is_number_unsigned() || (j.is_number_integer() && j.get<int64_t>() >= 0)) {
        v = j.get<uint64_t>();
        return {};
    }
    return "expected a whole number of 0 or more, got " + describe(j);
}

std::string read(const Json& j, double& v, ReadContext&) {
    if (!j.is_number()) return "expected a number, got " + describe(j);
    v = j.get<double>();
    return {};
}

std::string read(const Json& j, float& v, ReadContext& c) {
    double d = 0;
    std::string e = read(j, d, c);
    // The target is written only on success, so a failed read keeps the old value. The other
    // scalar overloads do the same.
    if (e.empty()) v = static_cast<float>(d);
    return e;
}

std::string read(const Json& j, std::string& v, ReadContext&) {
    if (!j.is_string()) return "expected a text, got " + describe(j);
    v = j.get<std::string>();
    return {};
}

namespace {
// Needs exactly n numbers, and out must have room for them. An error part way leaves the first
// entries of out filled, which is why callers pass a local array and copy it only on success.
std::string readFloats(const Json& j, float* out, size_t n, const char* what) {
    if (!j.is_array() || j.size() != n) return std::string("expected ") + what + ", got " + describe(j);
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return std::string("expected ") + what + ", got " + describe(j);
        out[i] = j[i].get<float>();
    }
    return {};
}

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}
}  // namespace

std::string read(const Json& j, Vec2& v, ReadContext&) {
    float f[2];
    std::string e = readFloats(j, f, 2, "[x, y]");
    if (e.empty()) v = {f[0], f[1]};
    return e;
}
std::string read(const Json& j, Vec3& v, ReadContext&) {
    float f[3];
    std::string e = readFloats(j, f, 3, "[x, y, z]");
    if (e.empty()) v = {f[0], f[1], f[2]};
    return e;
}
std::string read(const Json& j, Vec4& v, ReadContext&) {
    float f[4];
    std::string e = readFloats(j, f, 4, "[x, y, z, w]");
    if (e.empty()) v = {f[0], f[1], f[2], f[3]};
    return e;
}
std::string read(const Json& j, Quat& v, ReadContext&) {
    float f[3];
    std::string e = readFloats(j, f, 3, "Euler angles [x, y, z] in degrees");
    // Files hold three angles, not the four quaternion parts, so a four-element list is refused by
    // the length check.
    if (e.empty()) v = Quat::euler(f[0], f[1], f[2]);
    return e;
}

std::string read(const Json& j, Color& v, ReadContext&) {
    if (j.is_array()) {
        // Alpha starts at 1, so a three-element list gives an opaque colour.
        float f[4] = {0, 0, 0, 1};
        if (j.size() == 3 || j.size() == 4) {
            bool ok = true;
            for (size_t i = 0; i < j.size(); ++i) {
                ok = ok && j[i].is_number();
                if (ok) f[i] = j[i].get<float>();
            }
            if (ok) {
                v = {f[0], f[1], f[2], f[3]};
                return {};
            }
        }
    } else if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Seven characters are '#' and three pairs of digits; nine add a pair for alpha.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            int c[4] = {0, 0, 0, 255};
            bool ok = true;
            // Each step reads the pair at i+1 and i+2 into channel i/2. For "#FF8000", i = 0, 2, 4
            // gives 255, 128, 0, and alpha keeps its preset 255. After the division the colour is
            // about (1, 0.502, 0, 1).
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
                ok = ok && hi >= 0 && lo >= 0;
                if (ok) c[i / 2] = hi * 16 + lo;
            }
            if (ok) {
                v = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
                return {};
            }
        }
    }
    return "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a], got " + describe(j);
}

namespace {
// Null is a valid reference to nothing and comes back as an empty text without an error. An empty
// JSON text is refused, so callers can take an empty result to mean null.
std::string refText(const Json& j, std::string& out) {
    if (j.is_null()) {
        out.clear();
        return {};
    }
    if (!j.is_string()) return "expected a reference \"#id\", got " + describe(j);
    out = j.get<std::string>();
    if (out.empty() || out[0] != '#') return "expected a reference \"#id\", got " + describe(j);
    return {};
}
}  // namespace

std::string read(const Json& j, Ref<Object>& v, ReadContext& c) {
    std::string text;
    if (auto e = refText(j, text); !e.empty()) return e;
    if (text.empty()) {
        v = nullptr;
        return {};
    }
    // A text such as "#door:Button" names a component, so it is refused here with a clear message
    // instead of being passed to the resolver.
    if (text.find(':') != std::string::npos)
        return "expected an object reference without a component, got " + describe(j);
    std::string error;
    Object* o = c.resolveObject(text, error);
    if (!o) return error;
    v = o;
    return {};
}

std::string read(const Json& j, Ref<Transform>& v, ReadContext& c) {
    Ref<Object> o;
    std::string e = read(j, o, c);
    // A null reference clears the transform as well; only a real object is asked for its
    // transform.
    if (e.empty()) v = o ? &o->transform() : nullptr;
    return e;
}

std::string read(const Json& j, TemplateRef& v, ReadContext& c) {
    if (j.is_null()) {
        v = nullptr;
        return {};
    }
    if (!j.is_string() || j.get<std::string>().empty() || j.get<std::string>()[0] != '@')
        return "expected a template \"@name\", got " + describe(j);
    std::string error;
    TemplateRef t = c.resolveTemplate(j.get<std::string>(), error);
    if (!t) return error;
    v = std::move(t);
    return {};
}

namespace {
// Shared by the object and transform lists; make turns a resolved object into the wanted kind of
// reference. Both forms replace the whole list and touch v only once everything has resolved.
template <class R, class Make>
std::string readRefList(const Json& j, std::vector<R>& v, ReadContext& c, Make make) {
    // "#id/prefix*" names all generated children at once.
    if (j.is_string()) {
        std::string text = j.get<std::string>();
        if (text.size() > 1 && text[0] == '#' && text.back() == '*') {
            std::string error;
            std::vector<Object*> objs = c.resolveObjects(text, error);
            // Failure is judged by the error text and not by an empty result, so a pattern that
            // matches nothing without an error gives an empty list.
            if (!error.empty()) return error;
            v.clear();
            for (Object* o : objs) v.push_back(make(o));
            return {};
        }
    }
    // A single "#id" also ends here: one reference must still be written as a list.
    if (!j.is_array()) return "expected a list of references or \"#id/prefix*\", got " + describe(j);
    std::vector<R> out;
    for (size_t i = 0; i < j.size(); ++i) {
        R r;
        std::string e = read(j[i], r, c);
        // The index counts from 0. Null elements are not errors and become empty references.
        if (!e.empty()) return "element " + std::to_string(i) + ": " + e;
        out.push_back(r);
    }
    v = std::move(out);
    return {};
}
}  // namespace

// As a plain function this is preferred to the header's template for any std::vector<V>, which
// accepts only real lists. Without it the "*" form would not work for objects.
std::string read(const Json& j, std::vector<Ref<Object>>& v, ReadContext& c) {
    return readRefList(j, v, c, [](Object* o) { return Ref<Object>(o); });
}
std::string read(const Json& j, std::vector<Ref<Transform>>& v, ReadContext& c) {
    return readRefList(j, v, c, [](Object* o) { return Ref<Transform>(&o->transform()); });
}

// Handles "#id", which takes the first live component that accepts() approves, and "#id:Comp",
// which also needs that exact type name. A null reference succeeds with out set to null.
std::string readComponent(const Json& j, Component*& out, ReadContext& c, std::string_view wanted,
                          bool (*accepts)(Component*)) {
    std::string text;
    if (auto e = refText(j, text); !e.empty()) return e;
    out = nullptr;
    if (text.empty()) return {};
    std::string objectPart = text, compName;
    // Splits at the last colon: "#door:Button" becomes "#door" and "Button".
    if (size_t colon = text.rfind(':'); colon != std::string::npos) {
        objectPart = text.substr(0, colon);
        compName = text.substr(colon + 1);
    }
    std::string error;
    Object* o = c.resolveObject(objectPart, error);
    if (!o) return error;
    for (auto& comp : o->components()) {
        if (comp->isDestroyed()) continue;
        if (!compName.empty() && comp->typeName() != compName) continue;
        // With an explicit name, a component of the wrong type is an error at once. Without one,
        // the search goes on to the next component.
        if (!accepts(comp.get())) {
            if (!compName.empty()) return "\"" + text + "\" is a " + compName + ", expected a " + std::string(wanted);
            continue;
        }
        out = comp.get();
        return {};
    }
    return "\"" + objectPart + "\" has no " + (compName.empty() ? std::string(wanted) : compName) + " component";
}

std::string readEnum(const Json& j, int& out, const std::vector<std::pair<std::string_view, int>>& members) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // The match is exact, including case. A number is never accepted, even if it equals a
        // member's value, and the error lists the valid names.
        for (auto& [n, v] : members)
            if (n == s) {
                out = v;
                return {};
            }
    }
    std::string names;
    for (auto& [n, v] : members) names += (names.empty() ? "" : ", ") + std::string(n);
    return "expected one of " + names + ", got " + describe(j);
}

void write(Json& out, bool v) { out = v; }
void write(Json& out, int v) { out = v; }
void write(Json& out, uint64_t v) { out = v; }
void write(Json& out, float v) {
    // JSON has no way to write NaN or infinity, so null stands for them here and in the double
    // version.
    if (std::isfinite(v)) out = v;
    else out = nullptr;
}
void write(Json& out, double v) {
    if (std::isfinite(v)) out = v;
    else out = nullptr;
}
void write(Json& out, const std::string& v) { out = v; }
void write(Json& out, Vec2 v) { out = Json::array({v.x, v.y}); }
void write(Json& out, Vec3 v) { out = Json::array({v.x, v.y, v.z}); }
void write(Json& out, Vec4 v) { out = Json::array({v.x, v.y, v.z, v.w}); }
void write(Json& out, Quat v) { write(out, v.eulerAngles()); }
// Written as four numbers instead of "#RRGGBBAA", so values are not rounded to 8 bits or cut to
// the 0 to 1 range. The reader accepts this form too.
void write(Json& out, Color v) { out = Json::array({v.r, v.g, v.b, v.a}); }

namespace {
std::string refName(const Object* o) {
    if (!o) return {};
    if (!o->id().empty()) return "#" + o->id();
    // Objects inside template copies have no id of their own: name them by path from the nearest object with one.
    std::string path = o->name();
    // Walks up and puts each parent's name in front. For "knob" in "panel" in an object with id
    // "door1", the path grows to "panel/knob" and the result is "#door1/panel/knob". If no
    // ancestor has an id, the path starts at the topmost object's name.
    for (const Object* p = o->parent(); p; p = p->parent()) {
        if (!p->id().empty()) return "#" + p->id() + "/" + path;
        path = p->name() + "/" + path;
    }
    return "#" + path;
}
}  // namespace

void write(Json& out, const Ref<Object>& v) {
    if (Object* o = v.get()) out = refName(o);
    else out = nullptr;
}
void write(Json& out, const Ref<Transform>& v) {
    if (Transform* t = v.get()) out = refName(&t->object());
    else out = nullptr;
}
void write(Json& out, const TemplateRef& v) {
    if (v) out = "@" + v->name();
    else out = nullptr;
}
void writeComponent(Json& out, const Component* c) {
    // Gives the "#id:Comp" form that readComponent splits at its last colon.
    if (c) out = refName(&c->object()) + ":" + std::string(c->typeName());
    else out = nullptr;
}
void writeEnum(Json& out, std::string_view name, int raw) {
    // The name is empty when the value is not among the enumeration's listed members; the raw
    // number then keeps it visible in the dump.
    if (!name.empty()) out = std::string(name);
    else out = raw;
}

// Goes through the keys of the JSON, not the declared fields, so that a misspelled key is
// reported. Each value is stored as soon as it is read, so an error leaves the fields handled
// before it already changed.
std::string readStruct(const Json& j, void* self, const std::vector<FieldInfo>& fields, ReadContext& c) {
    if (!j.is_object()) return "expected an object, got " + describe(j);
    for (auto& [k, v] : j.items()) {
        const FieldInfo* f = nullptr;
        for (auto& fi : fields)
            if (fi.name == k) f = &fi;
        // State fields appear in dumps but count as unknown in files.
        if (!f || f->stateOnly) return "unknown field '" + k + "'";
        std::string e = f->read(self, v, c);
        // Nested errors build up a path, such as "wheels: element 2: radius: expected a number,
        // got true".
        if (!e.empty()) return k + ": " + e;
    }
    for (auto& fi : fields)
        if (fi.required && !j.contains(fi.name)) return "missing required field '" + fi.name + "'";
    return {};
}

void writeStruct(Json& out, const void* self, const std::vector<FieldInfo>& fields) {
    out = Json::object();
    // Indexing out by name creates the entry that the field's writer then fills. State fields are
    // included.
    for (auto& f : fields) f.write(self, out[f.name]);
}

}  // namespace reflect

// --- button bindings ---

namespace {
// The pieces of a binding text. hasArg separates a missing argument from an integer 0 or an empty
// text, which the default values alone could not do.
struct ParsedBinding {
    std::string target, component, op;
    bool hasArg = false, argIsText = false;
    int intArg = 0;
    std::string textArg;
};

// Checks only the form of the text; whether the object, component and operation exist is left to
// the caller. The argument is cut off at the first '(' before the rest is split, so a quoted text
// may itself contain dots, colons and brackets.
std::string parseBinding(const std::string& s, ParsedBinding& b) {
    std::string head = s;
    if (size_t open = s.find('('); open != std::string::npos) {
        // This test must come before the substr below: it ensures a ')' after the '(', so the
        // length cannot go below zero. For "#a:B.C(12)", open is 6 and the size 10, which leaves 2
        // characters, "12".
        if (s.back() != ')') return "a binding's argument must end with ')'";
        std::string arg = s.substr(open + 1, s.size() - open - 2);
        head = s.substr(0, open);
        b.hasArg = true;
        if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') {
            b.argIsText = true;
            // Only the outer quotes are removed; backslashes inside are kept as they are.
            b.textArg = arg.substr(1, arg.size() - 2);
        } else {
            const char* first = arg.data();
            // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over.
            if (!arg.empty() && arg[0] == '+') ++first;
            auto [p, ec] = std::from_chars(first, arg.data() + arg.size(), b.intArg);
            // The parse must reach the end of the argument, so "12x" is refused, as is a number
            // too large for int.
            if (arg.empty() || ec != std::errc() || p != arg.data() + arg.size())
                return "a binding's argument must be an integer or a quoted text, not '" + arg + "'";
        }
    }
    // The last dot and last colon are used, so the object part may contain either. In
    // "#door:Button.Press" the colon is at 5 and the dot at 12, giving "#door", "Button" and
    // "Press".
    size_t dot = head.rfind('.');
    size_t colon = head.rfind(':');
    if (head.empty() || head[0] != '#' || dot == std::string::npos || colon == std::string::npos || colon > dot)
        return "expected a binding \"#object:Component.Operation\", got \"" + s + "\"";
    b.target = head.substr(0, colon);
    b.component = head.substr(colon + 1, dot - colon - 1);
    b.op = head.substr(dot + 1);
    return {};
}
}  // namespace

// Looks up the object, component and operation while content is read, so a wrong name is reported
// then and not when the button is used. The binding is changed only after every check has passed.
std::string read(const Json& j, Button::Binding& binding, ReadContext& c) {
    if (!j.is_string()) return "expected a binding \"#object:Component.Operation\", got " + reflect::describe(j);
    ParsedBinding b;
    std::string s = j.get<std::string>();
    if (auto e = parseBinding(s, b); !e.empty()) return e;
    std::string error;
    Object* o = c.resolveObject(b.target, error);
    if (!o) return error;
    const ComponentType* type = ComponentRegistry::instance().find(b.component);
    if (!type) return "unknown component '" + b.component + "' in binding \"" + s + "\"";
    Component* comp = nullptr;
    for (auto& cp : o->components())
        if (!cp->isDestroyed() && type->is(*cp)) comp = cp.get();
    if (!comp) return "\"" + b.target + "\" has no " + b.component + " component";
    const OpInfo* op = type->op(b.op);
    if (!op) return b.component + " has no operation '" + b.op + "'";
    // The first comparison is true when an argument is given to an operation that takes none, or
    // is missing where one is needed. The other two catch a text given for an integer and the
    // reverse.
    if ((op->arg == OpInfo::Arg::none) == b.hasArg || (op->arg == OpInfo::Arg::text && !b.argIsText) ||
        (op->arg == OpInfo::Arg::integer && b.argIsText))
        return b.component + "." + b.op + " takes " +
               (op->arg == OpInfo::Arg::none   ? "no argument"
                : op->arg == OpInfo::Arg::text ? "a text"
                                               : "an integer");
    Ref<Component> ref(comp);
    // Copies the two functions because type and op point into the registry's vectors, which may
    // move when another type is added.
    auto self = type->self;
    auto call = op->call;
    int i = b.intArg;
    std::string t = b.textArg;
    binding.label = s;
    binding.call = [ref, self, call, i, t] {
        // The component is looked up through the reference on every call, and nothing happens if
        // it yields null.
        if (Component* target = ref.get()) call(self(*target), i, t);
    };
    return {};
}

// The label is the text the binding was read from, so it is written back unchanged.
void write(Json& out, const Button::Binding& b) { out = b.label; }

// --- registry ---

const FieldInfo* ComponentType::field(std::string_view n) const {
    // A linear search where the first match wins. The pointer leads into this type's own list, so
    // it must not outlive the type.
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* ComponentType::op(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

ComponentRegistry& ComponentRegistry::instance() {
    static ComponentRegistry* r = [] {
        auto* reg = new ComponentRegistry();  // never destroyed: components may be dumped during shutdown
        // The registry is passed in because calling instance() from here would enter the
        // initialisation of the same static again, which is undefined.
        registerPlatformComponents(*reg);
        return reg;
    }();
    return *r;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
    // add() also uses this search to skip names already present. The returned pointer can become
    // invalid when a later add() makes the vector grow.
    for (auto& t : types_)
        if (t.name == name) return &t;
    return nullptr;
}

void dumpFields(const Component& c, Json& out) {
    out = Json::object();
    const ComponentType* type = ComponentRegistry::instance().typeOf(c);
    // A component of an unregistered type is dumped as an empty object.
    if (!type) return;
    // self takes a non-const component, but the writers receive the address as const void*, so the
    // cast does not lead to a change.
    const void* self = type->self(const_cast<Component&>(c));
    for (auto& f : type->fields) f.write(self, out[f.name]);
}

bool callOperation(Component& c, std::string_view opName, const std::string& arg) {
    const ComponentType* type = ComponentRegistry::instance().typeOf(c);
    if (!type) return false;
    const OpInfo* op = type->op(opName);
    if (!op) return false;
    int i = 0;
    // Only integer operations parse the argument, and all of it must be a number. A text is passed
    // on as it is, without the quotes a binding needs, and an operation without an argument
    // ignores it.
    if (op->arg == OpInfo::Arg::integer) {
        auto [p, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), i);
        if (ec != std::errc() || p != arg.data() + arg.size()) return false;
    }
    // Both forms of the argument are handed over; the wrapper made by Fields::op uses the one its
    // method takes.
    op->call(type->self(c), i, arg);
    return true;
}

}  // namespace dw
