/*
 * Writes small JSON scenes and templates into a temporary content root and follows them through
 * two routes: checkContent, which returns errors as text, and a World that opens the root and
 * loads a scene by name. The probe component Station supplies fields, state and operations for
 * both routes, so its describe function decides what the files may say and what several error
 * texts contain. The probe types must be registered before content naming them is read, which the
 * ContentDir constructor takes care of. A test then puts its files in place, and either compares
 * the check's result or opens the root, loads scene S and inspects the objects by id.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/content/content.hpp"
#include "platform/ui/button.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::TempDir;
using testing_support::writeFile;

namespace probe {

// Content files write these values by name; a file that says "selling" is rejected by the BadEnum
// case below.
enum class Kind { pickingDocuments, placingDocuments };
// The texts listed here are the accepted spellings, and the BadEnum message prints them in this
// order. The dump test expects the same spelling back, so renaming one affects reading, writing
// and error text together.
DW_ENUM(Kind, {"pickingDocuments", Kind::pickingDocuments}, {"placingDocuments", Kind::placingDocuments})

struct Step {
    int price = 0;
    std::string label;
    static void describe(Fields<Step>& f) {
        // A required member of a list element is checked per element: steps holding one entry with
        // just a label gives "element 0: missing required field 'price'". The default of 0 does
        // not stand in for it.
        f.field("price", &Step::price).required();
        f.field("label", &Step::label);
    }
};

// A component with one field of every kind content can hold.
class Station : public Component {
    DW_COMPONENT(Station)
public:
    bool flag = false;
    int count = 0;
    // The default of 1 does not make this field optional. It is declared required in describe, so
    // an empty Station block is an error, and for that reason the valid Station blocks below state
    // a period.
    float period = 1;
    std::string text;
    Vec3 offset;
    Quat turn;
    Color tint;
    Kind kind = Kind::pickingDocuments;
    Ref<Object> target;
    Ref<Transform> pivot;
    Ref<Station> next;
    TemplateRef itemTemplate;
    std::vector<Ref<Object>> slots;
    std::vector<int> prices;
    std::vector<Step> steps;
    int stock = 0;  // state
    int pokes = 0;
    void Poke() { ++pokes; }
    void PokeBy(int n) { pokes += n; }

    // Declaration order is visible from outside: the UnknownField case expects the fields listed
    // in this sequence, with neither stock nor the operations among them. Adding, renaming or
    // moving a field here means changing that expected text too.
    static void describe(Fields<Station>& f) {
        f.field("flag", &Station::flag);
        f.field("count", &Station::count);
        f.field("period", &Station::period).required();
        f.field("text", &Station::text);
        f.field("offset", &Station::offset);
        f.field("turn", &Station::turn);
        f.field("tint", &Station::tint);
        f.field("kind", &Station::kind);
        f.field("target", &Station::target);
        f.field("pivot", &Station::pivot);
        f.field("next", &Station::next);
        f.field("itemTemplate", &Station::itemTemplate);
        f.field("slots", &Station::slots);
        f.field("prices", &Station::prices);
        f.field("steps", &Station::steps);
        // Registered as state rather than as a field, so a file that sets stock is told to remove
        // it, while dumpFields still writes it out with its current value.
        f.state("stock", &Station::stock);
        f.op("Poke", &Station::Poke);
        // Because the method takes an int, a binding must carry one: "#a:Station.PokeBy(5)" is
        // accepted, and the same text without the parentheses gives "takes an integer".
        f.op("PokeBy", &Station::PokeBy);
    }
};

// Has no fields of its own. It serves as the wrong type for a reference that wants a Station, and
// as a second component whose enabled flag must stay independent of its neighbour's.
class Other : public Component {
    DW_COMPONENT(Other)
};

// Runs again for each ContentDir, so when several tests share a process the same two types are
// added repeatedly and the registry has to accept that.
void registerProbes() {
    ComponentRegistry::instance().add<Station>();
    ComponentRegistry::instance().add<Other>();
}

}  // namespace probe

namespace {

// A content root in a temporary folder.
struct ContentDir {
    TempDir dir;
    // Prepares the two folders that scenes and templates are read from. A test that needs another
    // one, such as ui for included files, creates it before writing there.
    ContentDir() {
        probe::registerProbes();
        std::filesystem::create_directories(dir.file("scenes"));
        std::filesystem::create_directories(dir.file("templates"));
    }
    // The path is relative to the content root. Nothing is parsed at this point, so files that
    // refer to each other can be written in either order before check or open runs.
    void put(const std::string& rel, const std::string& text) { writeFile(dir.file(rel), text); }
    // Runs the check over the whole root afresh on each call and reduces the errors to their text,
    // so that tests can compare plain strings. An empty list means the content passed.
    std::vector<std::string> check() {
        std::vector<std::string> out;
        for (auto& e : checkContent(dir.path())) out.push_back(e.text());
        return out;
    }
};

// The root has no id, so "#self" is how the template refers to its own root, while "#pivot" names
// the child by id. In an instance both must lead into that copy, which the instance tests verify.
const char* kItem = R"({"format":1,"template":"Item","root":{"name":"item","tag":"Item","children":[
  {"id":"pivot","name":"pivot","pos":[0,1,0]}],
  "components":{"Station":{"period":2,"pivot":"#pivot","target":"#self"}}}})";

// One row of the table of bad scenes. The name becomes part of the test's name, so it has to be
// unique and made of letters and digits; the error is the complete expected text, not a fragment.
struct Malformed {
    const char* name;
    const char* scene;
    const char* error;
};
// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Malformed. Failure output then shows the case name in place of raw struct bytes.
void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }

class MalformedScenes : public ::testing::TestWithParam<Malformed> {};

}  // namespace

// The Item template is present for every row so that a scene may use "@Item". It must itself stay
// valid, since an error in it would be added to each row's single expected one. The size assertion
// comes first because errors[0] may not be read from an empty list.
TEST_P(MalformedScenes, GiveOneClearErrorEach) {
    ContentDir c;
    c.put("templates/item.json", kItem);
    c.put("scenes/S.json", GetParam().scene);
    auto errors = c.check();
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], GetParam().error);
}

// Errors inside an object read "file: object id, field path: message", and list entries are
// counted from 0. NotJson and WrongFormat concern the file as a whole and therefore name no
// object. In NotJson the text is 24 characters long, so the parser meets the end of input at
// column 25. In WrongComponentType, "#b:Other" picks a component explicitly, whereas the plain
// "#b" in MissingComponent looks for the type the field wants. Known keys of an object are listed
// alphabetically, unlike a component's fields.
INSTANTIATE_TEST_SUITE_P(
    Content, MalformedScenes,
    ::testing::Values(
        Malformed{"NotJson", R"({"format":1, "objects":[)",
                  "scenes/S.json: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 25: "
                  "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
        Malformed{"WrongFormat", R"({"format":2,"objects":[]})", "scenes/S.json: expected \"format\": 1"},
        Malformed{"UnknownComponent", R"({"format":1,"objects":[{"id":"a","components":{"Stationn":{}}}]})",
                  "scenes/S.json: object a, field Stationn: unknown component type 'Stationn'"},
        Malformed{"UnknownField",
                  R"({"format":1,"objects":[{"id":"a","components":{"Station":{"period":1,"perod":2}}}]})",
                  "scenes/S.json: object a, field Station.perod: unknown field (Station has flag, count, period, text, "
                  "offset, turn, tint, kind, target, pivot, next, itemTemplate, slots, prices, steps)"},
        Malformed{"WrongType", R"({"format":1,"objects":[{"id":"a","components":{"Station":{"period":"fast"}}}]})",
                  "scenes/S.json: object a, field Station.period: expected a number, got \"fast\""},
        Malformed{"NotAnInteger",
                  R"({"format":1,"objects":[{"id":"a","components":{"Station":{"period":1,"count":1.5}}}]})",
                  "scenes/S.json: object a, field Station.count: expected an integer, got 1.5"},
        Malformed{"MissingRequired", R"({"format":1,"objects":[{"id":"a","components":{"Station":{}}}]})",
                  "scenes/S.json: object a, field Station.period: required field is missing"},
        Malformed{"UnresolvedReference",
                  R"({"format":1,"objects":[{"id":"a","components":{"Station":{"period":1,"target":"#nobody"}}}]})",
                  "scenes/S.json: object a, field Station.target: no object with id 'nobody'"},
        Malformed{"WrongComponentType",
                  R"({"format":1,"objects":[{"id":"a","components":{"Station":{"period":1,"next":"#b:Other"}}},
                     {"id":"b","components":{"Other":{}}}]})",
                  "scenes/S.json: object a, field Station.next: \"#b:Other\" is a Other, expected a Station"},
        Malformed{"MissingComponent",
                  R"({"format":1,"objects":[{"id":"a","components":{"Station":{"period":1,"next":"#b"}}},{"id":"b"}]})",
                  "scenes/S.json: object a, field Station.next: \"#b\" has no Station component"},
        Malformed{"DuplicateId", R"({"format":1,"objects":[{"id":"a"},{"id":"a"}]})",
                  "scenes/S.json: object a, field id: duplicate id 'a'"},
        Malformed{"BadEnum",
                  R"({"format":1,"objects":[{"id":"a","components":{"Station":{"period":1,"kind":"selling"}}}]})",
                  "scenes/S.json: object a, field Station.kind: expected one of pickingDocuments, placingDocuments, "
                  "got \"selling\""},
        Malformed{"StateInFile",
                  R"({"format":1,"objects":[{"id":"a","components":{"Station":{"period":1,"stock":3}}}]})",
                  "scenes/S.json: object a, field Station.stock: is game state, not content: remove it from the file"},
        Malformed{"UnknownOperation",
                  R"({"format":1,"objects":[{"id":"a","components":{"Station":{"period":1}}},
                     {"id":"b","components":{"Button":{"onClick":["#a:Station.Explode"]}}}]})",
                  "scenes/S.json: object b, field Button.onClick: element 0: Station has no operation 'Explode'"},
        Malformed{"OperationArgument",
                  R"({"format":1,"objects":[{"id":"a","components":{"Station":{"period":1}}},
                     {"id":"b","components":{"Button":{"onClick":["#a:Station.PokeBy"]}}}]})",
                  "scenes/S.json: object b, field Button.onClick: element 0: Station.PokeBy takes an integer"},
        Malformed{"UnknownTemplate", R"({"format":1,"objects":[{"id":"a","template":"@Nope"}]})",
                  "scenes/S.json: object a, field template: no template named 'Nope'"},
        Malformed{
            "UnknownKey", R"({"format":1,"objects":[{"id":"a","position":[1,2,3]}]})",
            "scenes/S.json: object a, field position: unknown key (known: active, children, components, grid, id, "
            "name, pos, rot, scale, set, tag, template)"},
        Malformed{"BadVector", R"({"format":1,"objects":[{"id":"a","pos":[1,2]}]})",
                  "scenes/S.json: object a, field pos: expected [x, y, z], got a list of 2"},
        Malformed{"SetWithoutTemplate", R"({"format":1,"objects":[{"id":"a","set":{}}]})",
                  "scenes/S.json: object a, field set: \"set\" only applies to template instances"},
        Malformed{"SetOnMissingChild",
                  R"({"format":1,"objects":[{"id":"a","template":"@Item","set":{"lid/Station":{}}}]})",
                  "scenes/S.json: object a, field set.lid/Station: the template has no child 'lid'"},
        Malformed{"BadEnabled",
                  R"({"format":1,"objects":[{"id":"a","components":{"Station":{"period":1,"enabled":"no"}}}]})",
                  "scenes/S.json: object a, field Station.enabled: expected true or false, got \"no\""},
        Malformed{
            "BadStruct",
            R"({"format":1,"objects":[{"id":"a","components":{"Station":{"period":1,"steps":[{"label":"x"}]}}}]})",
            "scenes/S.json: object a, field Station.steps: element 0: missing required field 'price'"}),
    [](const auto& info) { return std::string(info.param.name); });

// One scene covers the value kinds and the ways to refer to something: by id, by a child path, by
// a wildcard, by template name, and from inside a template instance.
TEST(Content, SceneLoadsWithEveryValueKindAndReferenceScope) {
    ContentDir c;
    c.put("templates/item.json", kItem);
    c.put("scenes/S.json", R"({"format":1,"scene":"S","objects":[
      {"id":"desk","name":"Desk","tag":"Station","pos":[1,0,2],"rot":[0,90,0],
       "components":{"Station":{"flag":true,"count":3,"period":2.5,"text":"hi","offset":[1,2,3],"turn":[0,90,0],
         "tint":"#FF000080","kind":"placingDocuments","target":"#spot","pivot":"#spot/top","next":"#desk2",
         "itemTemplate":"@Item","slots":"#desk/slot*","prices":[100,300,900],"steps":[{"price":5,"label":"a"}]}},
       "grid":{"count":4,"columns":2,"step":[0.5,0.2,0.3],"prefix":"slot","hidden":true}},
      {"id":"desk2","components":{"Station":{"period":1}}},
      {"id":"spot","children":[{"name":"top"}]},
      {"id":"inst","template":"@Item","pos":[5,0,0],"set":{"Station":{"period":9}}}
    ]})");
    // The second check runs just when the assertion fails, to print the errors. Confirming that
    // the content is valid first keeps a mistake in the JSON from showing up as a puzzling value
    // further down.
    ASSERT_TRUE(c.check().empty()) << ::testing::PrintToString(c.check());

    testing_support::WorldFixture f;
    // The root has to be opened before loading, because loadSceneNow receives nothing but the
    // scene's name.
    ASSERT_TRUE(f.world->service<Content>().open(c.dir.path()).empty());
    f.world->loadSceneNow("S");
    Object* desk = f.world->findById("desk");
    ASSERT_NE(desk, nullptr);
    auto* s = desk->getComponent<probe::Station>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(desk->name(), "Desk");
    EXPECT_EQ(desk->tag(), "Station");
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->count, 3);
    EXPECT_FLOAT_EQ(s->period, 2.5f);
    EXPECT_EQ(s->text, "hi");
    EXPECT_EQ(s->offset, Vec3(1, 2, 3));
    // The file gives degrees around x, y and z, but the field holds a quaternion. Converting there
    // and back costs some precision, hence the tolerance.
    EXPECT_NEAR(s->turn.eulerAngles().y, 90, 1e-3);
    // The last pair of digits in "#FF000080" is alpha: hexadecimal 80 is 128, and 128 / 255 is
    // about 0.502.
    EXPECT_NEAR(s->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(s->kind, probe::Kind::placingDocuments);
    EXPECT_EQ(s->target.get(), f.world->findById("spot"));
    // "#spot/top" starts at the object with id spot and goes on by child name, which works
    // although top has no id. The field wants a Transform, so the reference lands on that child's
    // transform.
    EXPECT_EQ(&s->pivot->object(), f.world->findById("spot")->findChild("top"));
    // The file writes just "#desk2"; the Station on that object is chosen from the field's type.
    EXPECT_EQ(s->next.get(), f.world->findById("desk2")->getComponent<probe::Station>());
    ASSERT_TRUE(s->itemTemplate);
    EXPECT_EQ(s->itemTemplate->name(), "Item");
    EXPECT_EQ(s->prices, (std::vector<int>{100, 300, 900}));
    ASSERT_EQ(s->steps.size(), 1u);
    EXPECT_EQ(s->steps[0].price, 5);

    // Grid children in index order, hidden, laid out by column, row and layer.
    ASSERT_EQ(s->slots.size(), 4u);
    // "#desk/slot*" collects the children that the grid generated from the prefix slot and an
    // index, so four of them run from slot0 to slot3. The reference can be resolved only once the
    // grid has been expanded.
    EXPECT_EQ(s->slots[3]->name(), "slot3");
    EXPECT_FALSE(s->slots[0]->activeSelf());
    // With 2 columns, index 3 gives 3 % 2 = 1, one step of 0.5 along x, and 3 / 2 = 1, one step of
    // 0.2 up along y. The z step of 0.3 is not applied.
    Vec3 p3 = s->slots[3]->transform().localPosition();  // column 1, row 0, layer 1
    EXPECT_NEAR(p3.x, 0.5f, 1e-6);
    EXPECT_NEAR(p3.y, 0.2f, 1e-6);
    EXPECT_NEAR(p3.z, 0.0f, 1e-6);

    // A template instance: its references point into the copy; "set" overrides its fields.
    Object* inst = f.world->findById("inst");
    ASSERT_NE(inst, nullptr);
    auto* is = inst->getComponent<probe::Station>();
    // The template says 2 and the instance's "set" says 9. The fields that "set" does not mention,
    // target and pivot, keep what the template gave them.
    EXPECT_FLOAT_EQ(is->period, 9);
    EXPECT_EQ(is->target.get(), inst);
    EXPECT_EQ(&is->pivot->object(), inst->findChild("pivot"));
    // The scene gives this instance no tag, so the template's own tag remains.
    EXPECT_EQ(inst->tag(), "Item");
    EXPECT_NEAR(inst->transform().position().x, 5, 1e-6);
}

// Two copies of one template are made after loading, to show that references are resolved per copy
// and not shared through the template.
TEST(Content, TemplatesInstantiatedWhileRunningGetTheirOwnReferences) {
    ContentDir c;
    c.put("templates/item.json", kItem);
    c.put("scenes/S.json", R"({"format":1,"objects":[]})");
    testing_support::WorldFixture f;
    ASSERT_TRUE(f.world->service<Content>().open(c.dir.path()).empty());
    f.world->loadSceneNow("S");
    TemplateRef t = f.world->service<Content>().findTemplate("Item");
    ASSERT_TRUE(t);
    Object& a = f.world->instantiate(*t, {1, 0, 0}, Quat::identity());
    Object& b = f.world->instantiate(*t, {2, 0, 0}, Quat::identity());
    auto* sa = a.getComponent<probe::Station>();
    auto* sb = b.getComponent<probe::Station>();
    EXPECT_EQ(&sa->pivot->object(), a.findChild("pivot"));
    EXPECT_EQ(&sb->pivot->object(), b.findChild("pivot"));
    // The pivot sits at local x 0, so its world x equals that of its own instance, 2. A reference
    // into the first copy would give 1.
    EXPECT_NEAR(sb->pivot->position().x, 2, 1e-6);
}

// A click runs the bindings listed in the file against another object's component, with the
// argument taken from the text.
TEST(Content, ButtonBindingsCallDeclaredOperations) {
    ContentDir c;
    // The delimiter J is needed because the JSON contains a closing parenthesis directly followed
    // by a quote, in PokeBy(5), which would end a plain raw string there.
    c.put("scenes/S.json", R"J({"format":1,"objects":[
      {"id":"a","components":{"Station":{"period":1}}},
      {"id":"b","components":{"Button":{"onClick":["#a:Station.Poke","#a:Station.PokeBy(5)"]}}}]})J");
    testing_support::WorldFixture f;
    ASSERT_TRUE(f.world->service<Content>().open(c.dir.path()).empty());
    f.world->loadSceneNow("S");
    auto* button = f.world->findById("b")->getComponent<Button>();
    ASSERT_EQ(button->onClick.size(), 2u);
    button->click();
    // Poke adds 1 and PokeBy(5) adds 5. A total of 6 shows that both ran once and that the
    // argument arrived.
    EXPECT_EQ(f.world->findById("a")->getComponent<probe::Station>()->pokes, 6);
}

// Dumping turns live values back into the notation of the files, so a dumped enum or reference can
// be compared with the text that was loaded.
TEST(Content, DumpedFieldsMatchTheFile) {
    ContentDir c;
    c.put("scenes/S.json", R"({"format":1,"objects":[
      {"id":"a","components":{"Station":{"period":1.5,"kind":"placingDocuments","target":"#b","prices":[1,2]}}},
      {"id":"b"}]})");
    testing_support::WorldFixture f;
    ASSERT_TRUE(f.world->service<Content>().open(c.dir.path()).empty());
    f.world->loadSceneNow("S");
    Json out;
    dumpFields(*f.world->findById("a")->getComponent<probe::Station>(), out);
    // 1.5 has an exact binary form, so the float field equals the double literal without a
    // tolerance.
    EXPECT_EQ(out["period"], 1.5);
    EXPECT_EQ(out["kind"], "placingDocuments");
    // The live reference is written as the target's id in the form used by content files, not as
    // an address or a name.
    EXPECT_EQ(out["target"], "#b");
    EXPECT_EQ(out["prices"], Json::array({1, 2}));
    EXPECT_EQ(out["stock"], 0);  // state fields are dumped too
    EXPECT_TRUE(out["next"].is_null());
}

// The included object points at "#world", which is declared in the including scene. With a
// separate id scope per file this would be reported as an unresolved reference.
TEST(Content, IncludedFilesShareTheSceneIdScope) {
    ContentDir c;
    std::filesystem::create_directories(c.dir.file("ui"));
    c.put("ui/hud.json",
          R"({"format":1,"objects":[{"id":"hud","components":{"Station":{"period":1,"target":"#world"}}}]})");
    c.put("scenes/S.json", R"({"format":1,"include":["ui/hud.json"],"objects":[{"id":"world"}]})");
    EXPECT_TRUE(c.check().empty()) << ::testing::PrintToString(c.check());
}

// Two objects use the same broken template. The expected list holds the template's own error and
// nothing more, so neither use repeats it or adds one of its own to the scene.
TEST(Content, BrokenTemplateIsReportedOnceAndNeverCrashes) {
    ContentDir c;
    c.put("templates/bad.json", R"({"format":1,"root":{"components":{"Station":{"period":"x"}}}})");
    c.put("scenes/S.json", R"({"format":1,"objects":[{"id":"a","template":"@bad"},{"id":"b","template":"@bad"}]})");
    auto errors = c.check();
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "templates/bad.json: object (unnamed), field Station.period: expected a number, got \"x\""}))
        << ::testing::PrintToString(errors);
}

// The "enabled" key is accepted in a component's block although Station's describe does not
// declare it. It works both directly on a component and through "set" on a template instance.
TEST(Content, AComponentCanStartDisabled) {
    ContentDir c;
    c.put("scenes/S.json", R"({"format":1,"scene":"S","objects":[
      {"id":"a","components":{"Station":{"period":1,"enabled":false},"Other":{}}},
      {"id":"b","template":"@Item","set":{"Station":{"enabled":false}}}]})");
    c.put("templates/item.json", kItem);
    EXPECT_TRUE(c.check().empty());
    World w;
    w.service<Content>().open(c.dir.path());
    w.loadSceneNow("S");
    Object* a = w.findById("a");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->getComponent<probe::Station>()->enabled());
    // Other shares the object with the disabled Station, so this shows that the flag belongs to
    // one component and not to the object.
    EXPECT_TRUE(a->getComponent<probe::Other>()->enabled());
    Object* b = w.findById("b");
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->getComponent<probe::Station>()->enabled());
    a->getComponent<probe::Station>()->setEnabled(true);
    // Also requires the owning object to be active, so it confirms that object a was not switched
    // off along with its component.
    EXPECT_TRUE(a->getComponent<probe::Station>()->isActiveAndEnabled());
}
