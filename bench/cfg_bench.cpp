// The same documents encoded from and decoded into the same C++ objects by our Cfg code, nlohmann-json (dump;
// parse plus extraction) and RapidJSON, with memcpy over the Cfg text as the ceiling. Time is per document; the
// byte rate is over each format's own text. At the end the ratios to Cfg are printed (targets: decoding at least
// 3x faster than nlohmann-json, encoding at least 1.5x faster).
//
// Documents: "numeric", 10 000 bodies of vectors, a rotation, a colour, floats and an integer list; "strings",
// 10 000 notes of short and long texts (some beyond ASCII) and a list of tags. The JSON forms are the idiomatic
// ones: vectors as arrays, floats written as JSON numbers (both JSON writers print the shortest text of the float
// as a double, so their numbers are longer than Cfg's 7 significant digits).
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/math/random.hpp"
#include "ratios.hpp"
#include "util/cfg/cfg.hpp"

namespace {

using namespace util;
using namespace util::DecodeExtensions;
using nlohmann::json;

// Sets the length of both documents, so a time per document covers this many objects. scanText()
// takes its first 64 bodies from here and needs at least that many.
constexpr int kObjects = 10000;

// --- the C++ objects ---

struct Body : AbstractCfg {
    dw::Vec3 position, velocity;
    dw::Quat rotation;
    dw::Color tint;
    float mass = 0, drag = 0;
    std::vector<int> ids;

    // The tags are the same strings as the keys in toJson() and write(), which keeps key lengths
    // equal across the formats. A tag changed here must change in Decode() as well.
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add("pos", position)
            .Add("rot", rotation)
            .Add("vel", velocity)
            .Add("tint", tint)
            .Add("m", mass)
            .Add("d", drag)
            .Add("ids", ids);
        return e;
    }
    // Takes one entry at a time and picks the field by its tag, so entry order does not matter;
    // false reports a tag this type does not know. The using-declaration below keeps the base
    // overloads visible, which this override would otherwise hide.
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg == "pos") position = ToVector3(data);
        else if (tg == "rot") rotation = ToQuaternion(data);
        else if (tg == "vel") velocity = ToVector3(data);
        else if (tg == "tint") tint = ToColor(data);
        else if (tg == "m") mass = ToFloat(data);
        else if (tg == "d") drag = ToFloat(data);
        else if (tg == "ids") Decode_List(data, ids);
        else return false;
        return true;
    }
    using AbstractCfg::Decode;
};

struct Note : AbstractCfg {
    std::string title, author, text;
    std::vector<std::string> tags;

    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add_String("t", title).Add_String("a", author).Add_String("x", text).Add("tg", tags);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        // The view is copied into the note's own string, so the note does not depend on the input
        // text staying alive.
        if (tg == "t") title = std::string(data);
        else if (tg == "a") author = std::string(data);
        else if (tg == "x") text = std::string(data);
        else if (tg == "tg") Decode_List(data, tags);
        else return false;
        return true;
    }
    using AbstractCfg::Decode;
};

// The top level shared by all three codecs, with the one key `items`. An element type needs Encode
// and Decode for Cfg, toJson and fromJson for nlohmann-json, and write and read for RapidJSON.
template <class T>
struct Document : AbstractCfg {
    std::vector<T> items;
    CfgEncoder Encode() const override {
        CfgEncoder e;
        e.Add("items", items);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg != "items") return false;
        Decode_List(data, items);
        return true;
    }
    using AbstractCfg::Decode;
};

using Bodies = Document<Body>;
using Notes = Document<Note>;

Bodies makeBodies() {
    // The seed is fixed and a braced list is evaluated left to right, so the draws come in a set
    // order. Adding or moving one shifts the values drawn after it, and with them the text sizes
    // being compared.
    dw::Random rnd(11);
    Bodies doc;
    doc.items.resize(kObjects);
    for (Body& b : doc.items) {
        b.position = {rnd.range(-100.0f, 100.0f), rnd.range(0.0f, 20.0f), rnd.range(-100.0f, 100.0f)};
        b.rotation = rnd.rotationUniform();
        b.velocity = {rnd.range(-5.0f, 5.0f), 0, rnd.range(-5.0f, 5.0f)};
        b.tint = {rnd.range(0.0f, 1.0f), rnd.range(0.0f, 1.0f), rnd.range(0.0f, 1.0f), 1};
        b.mass = rnd.range(0.1f, 50.0f);
        b.drag = rnd.range(0.0f, 1.0f);
        for (int i = 0; i < 4; ++i) b.ids.push_back(rnd.range(0, 100000));
    }
    return doc;
}

Notes makeNotes() {
    static const char* const kWords[] = {
        "desk", "folder",           "coin",  "Büro",   "paper", "stack", "café", "日本", "office", "receiver", "helper",
        "pile", "\xF0\x9F\x93\x84", "level", "upgrade"};
    dw::Random rnd(12);
    // Joins `n` random words with single spaces, none at the ends. Some words hold multi-byte
    // UTF-8, so byte length and character count differ.
    auto words = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            if (i) s += ' ';
            // The array size is passed as the upper bound, so this index relies on the integer
            // range() leaving its upper bound out.
            s += kWords[rnd.range(0, static_cast<int>(std::size(kWords)))];
        }
        return s;
    };
    Notes doc;
    doc.items.resize(kObjects);
    for (Note& n : doc.items) {
        n.title = words(3);
        n.author = words(2);
        n.text = words(rnd.range(10, 30));
        for (int i = 0; i < 3; ++i) n.tags.push_back(words(1));
    }
    return doc;
}

const Bodies& bodies() {
    // Built on the first call and kept until exit, so the encoders of all three formats read the
    // very same objects.
    static const Bodies doc = makeBodies();
    return doc;
}
const Notes& notes() {
    static const Notes doc = makeNotes();
    return doc;
}

// --- nlohmann-json ---

json toJson(const Body& b) {
    // nlohmann-json reads a braced list as an object when each element is a pair starting with a
    // string, and as an array otherwise. That is why the outer list becomes an object and the
    // lists of floats become arrays.
    return json{{"pos", {b.position.x, b.position.y, b.position.z}},
                {"rot", {b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w}},
                {"vel", {b.velocity.x, b.velocity.y, b.velocity.z}},
                {"tint", {b.tint.r, b.tint.g, b.tint.b, b.tint.a}},
                {"m", b.mass},
                {"d", b.drag},
                {"ids", b.ids}};
}
json toJson(const Note& n) { return json{{"t", n.title}, {"a", n.author}, {"x", n.text}, {"tg", n.tags}}; }

void fromJson(const json& j, Body& b) {
    // at() throws when a key is missing, while the index into the array is unchecked, so the
    // arrays must have the lengths toJson() gives them.
    const json& p = j.at("pos");
    b.position = {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
    const json& r = j.at("rot");
    b.rotation = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
    const json& v = j.at("vel");
    b.velocity = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    const json& c = j.at("tint");
    b.tint = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()};
    b.mass = j.at("m").get<float>();
    b.drag = j.at("d").get<float>();
    b.ids = j.at("ids").get<std::vector<int>>();
}
void fromJson(const json& j, Note& n) {
    n.title = j.at("t").get<std::string>();
    n.author = j.at("a").get<std::string>();
    n.text = j.at("x").get<std::string>();
    n.tags = j.at("tg").get<std::vector<std::string>>();
}

// Builds a complete tree of values before printing it, so the measured time includes making and
// freeing that tree. The default object type sorts its keys, so a body's text starts with `d`,
// whereas the RapidJSON text keeps the order of the calls.
template <class T>
std::string nlohmannEncode(const Document<T>& doc) {
    json items = json::array();
    for (const T& t : doc.items) items.push_back(toJson(t));
    // The move hands the finished array to the outer object; a copy would duplicate all the
    // objects in it.
    return json{{"items", std::move(items)}}.dump();
}

// Parses into a tree first, then extracts. The tree is released on return, so its destruction
// counts towards decoding too.
template <class T>
Document<T> nlohmannDecode(const std::string& text) {
    json j = json::parse(text);
    Document<T> doc;
    const json& items = j.at("items");
    // Sizing the vector first lets fromJson() fill elements in place, with no reallocation along
    // the way.
    doc.items.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) fromJson(items[i], doc.items[i]);
    return doc;
}

// --- RapidJSON ---

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void floats(Writer& w, std::initializer_list<float> values) {
    w.StartArray();
    // Double() takes the float widened to a double and prints enough digits for that: 0.1f comes
    // out as 0.10000000149011612.
    for (float v : values) w.Double(v);
    w.EndArray();
}

// Streams straight into the string buffer without a tree in between. The writer adds commas and
// colons from the sequence of calls, so each Start needs its End and each Key exactly one value
// after it.
void write(Writer& w, const Body& b) {
    w.StartObject();
    w.Key("pos");
    floats(w, {b.position.x, b.position.y, b.position.z});
    w.Key("rot");
    floats(w, {b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w});
    w.Key("vel");
    floats(w, {b.velocity.x, b.velocity.y, b.velocity.z});
    w.Key("tint");
    floats(w, {b.tint.r, b.tint.g, b.tint.b, b.tint.a});
    w.Key("m");
    w.Double(b.mass);
    w.Key("d");
    w.Double(b.drag);
    w.Key("ids");
    w.StartArray();
    for (int id : b.ids) w.Int(id);
    w.EndArray();
    w.EndObject();
}

void write(Writer& w, const Note& n) {
    // The explicit length spares the writer a search for the terminator and keeps any zero byte
    // inside the string.
    auto str = [&](const std::string& s) { w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); };
    w.StartObject();
    w.Key("t");
    str(n.title);
    w.Key("a");
    str(n.author);
    w.Key("x");
    str(n.text);
    w.Key("tg");
    w.StartArray();
    for (const auto& t : n.tags) str(t);
    w.EndArray();
    w.EndObject();
}

template <class T>
std::string rapidEncode(const Document<T>& doc) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("items");
    w.StartArray();
    for (const T& t : doc.items) write(w, t);
    w.EndArray();
    w.EndObject();
    // Copies the buffer into a std::string so that all encoders return the same type; the copy is
    // part of the measured time.
    return std::string(buffer.GetString(), buffer.GetSize());
}

// JSON numbers are read as doubles, and the cast undoes the widening done in floats().
float f(const rapidjson::Value& v) { return static_cast<float>(v.GetDouble()); }

// Looking up a member with [] requires it to exist, so `o` must carry the keys that write() emits.
void read(const rapidjson::Value& o, Body& b) {
    const auto& p = o["pos"];
    b.position = {f(p[0]), f(p[1]), f(p[2])};
    const auto& r = o["rot"];
    b.rotation = {f(r[0]), f(r[1]), f(r[2]), f(r[3])};
    const auto& v = o["vel"];
    b.velocity = {f(v[0]), f(v[1]), f(v[2])};
    const auto& c = o["tint"];
    b.tint = {f(c[0]), f(c[1]), f(c[2]), f(c[3])};
    b.mass = f(o["m"]);
    b.drag = f(o["d"]);
    b.ids.clear();
    for (const auto& id : o["ids"].GetArray()) b.ids.push_back(id.GetInt());
}

void read(const rapidjson::Value& o, Note& n) {
    // The characters belong to the parsed document, which ends with rapidDecode(), so each string
    // has to be copied out.
    auto str = [](const rapidjson::Value& v) { return std::string(v.GetString(), v.GetStringLength()); };
    n.title = str(o["t"]);
    n.author = str(o["a"]);
    n.text = str(o["x"]);
    n.tags.clear();
    for (const auto& t : o["tg"].GetArray()) n.tags.push_back(str(t));
}

// `text` must be well-formed JSON with an `items` array, as rapidText() produces; the lookup after
// parsing depends on it.
template <class T>
Document<T> rapidDecode(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    Document<T> doc;
    const auto& items = d["items"];
    doc.items.resize(items.Size());
    for (rapidjson::SizeType i = 0; i < items.Size(); ++i) read(items[i], doc.items[i]);
    return doc;
}

// --- benchmarks ---

template <class T>
const Document<T>& data();
// Maps the element type to its shared document, so that the benchmark templates need only T. The
// primary template has no definition, and a new element type needs its own specialisation.
template <>
const Document<Body>& data<Body>() {
    return bodies();
}
template <>
const Document<Note>& data<Note>() {
    return notes();
}

template <class T>
std::string cfgEncode(const Document<T>& doc) {
    return doc.Encode().ToString();
}

// Encoded once for each T and then kept. The same string is the decoder's input, the source for
// Memcpy and the size behind the byte rates.
template <class T>
const std::string& cfgText() {
    static const std::string text = cfgEncode(data<T>());
    return text;
}
template <class T>
const std::string& nlohmannText() {
    static const std::string text = nlohmannEncode(data<T>());
    return text;
}
template <class T>
const std::string& rapidText() {
    static const std::string text = rapidEncode(data<T>());
    return text;
}

void rate(benchmark::State& state, size_t bytes) {
    // The library divides this total by the elapsed time. 50 iterations over 2 000 000 bytes
    // report 100 000 000; the 64-bit casts leave room for long runs. Call it after the loop, when
    // the iteration count is final.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["text_bytes"] = static_cast<double>(bytes);
}

template <class T>
void EncodeCfg(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(cfgEncode(data<T>()));
    // The text is asked for only after the loop, so making it for its size is not timed.
    rate(state, cfgText<T>().size());
}
template <class T>
void EncodeNlohmann(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmannEncode(data<T>()));
    rate(state, nlohmannText<T>().size());
}
template <class T>
void EncodeRapidJson(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(rapidEncode(data<T>()));
    rate(state, rapidText<T>().size());
}
template <class T>
void DecodeCfg(benchmark::State& state) {
    // Fetched before the loop, so that a first call's encoding stays out of the decoding time.
    const std::string& text = cfgText<T>();
    for (auto _ : state) {
        // A fresh document for each iteration makes decoding pay for its allocations, and its
        // destruction falls inside the timed loop as well, as it does for the two JSON decoders.
        Document<T> doc;
        doc.Decode(text);
        benchmark::DoNotOptimize(doc.items.data());
    }
    rate(state, text.size());
}
template <class T>
void DecodeNlohmann(benchmark::State& state) {
    const std::string& text = nlohmannText<T>();
    for (auto _ : state) {
        Document<T> doc = nlohmannDecode<T>(text);
        benchmark::DoNotOptimize(doc.items.data());
    }
    rate(state, text.size());
}
template <class T>
void DecodeRapidJson(benchmark::State& state) {
    const std::string& text = rapidText<T>();
    for (auto _ : state) {
        Document<T> doc = rapidDecode<T>(text);
        benchmark::DoNotOptimize(doc.items.data());
    }
    rate(state, text.size());
}
template <class T>
void Memcpy(benchmark::State& state) {
    const std::string& text = cfgText<T>();
    // Allocated once outside the loop, so the ceiling measures copying alone and no allocation.
    std::string copy(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        // Tells the compiler that the copied bytes may be read elsewhere; otherwise it could drop
        // the repeated copies.
        benchmark::ClobberMemory();
    }
    rate(state, text.size());
}

// `Kind` is turned into text and joined to the rest, giving names such as "numeric/encode/cfg".
// main() rebuilds these names to find the times, so both must change together. The last line has
// no semicolon because the use supplies it.
#define DW_CFG_BENCH(Kind, T)                                                                                          \
    BENCHMARK(EncodeCfg<T>)->Name(#Kind "/encode/cfg")->Unit(benchmark::kMillisecond);                                 \
    BENCHMARK(EncodeNlohmann<T>)->Name(#Kind "/encode/nlohmann")->Unit(benchmark::kMillisecond);                       \
    BENCHMARK(EncodeRapidJson<T>)->Name(#Kind "/encode/rapidjson")->Unit(benchmark::kMillisecond);                     \
    BENCHMARK(DecodeCfg<T>)->Name(#Kind "/decode/cfg")->Unit(benchmark::kMillisecond);                                 \
    BENCHMARK(DecodeNlohmann<T>)->Name(#Kind "/decode/nlohmann")->Unit(benchmark::kMillisecond);                       \
    BENCHMARK(DecodeRapidJson<T>)->Name(#Kind "/decode/rapidjson")->Unit(benchmark::kMillisecond);                     \
    BENCHMARK(Memcpy<T>)->Name(#Kind "/memcpy")->Unit(benchmark::kMillisecond)

DW_CFG_BENCH(numeric, Body);
DW_CFG_BENCH(strings, Note);

// --- cfgtool-style scans: check (the framing of the top level) and tree (every level, values probed) ---

// Body entries at the top level until the text is about `bytes` long.
const std::string& scanText(size_t bytes) {
    // Texts are kept by requested size. Adding to a std::map leaves its other elements in place,
    // so references returned earlier remain valid when another size is made.
    static std::map<size_t, std::string> made;
    std::string& text = made[bytes];
    if (!text.empty()) return text;
    std::vector<std::string> pieces;
    // Only 64 bodies are encoded and then repeated in turn, which keeps the setup of the largest
    // text cheap.
    for (size_t i = 0; i < 64; ++i) {
        CfgEncoder e;
        e.Add("e", &bodies().items[i]);
        pieces.push_back(e.ToString());
    }
    // Whole entries are appended, so the text never ends inside one and may run past `bytes`. With
    // pieces of 200 bytes, a request for 1024 stops at 1200.
    for (size_t i = 0; text.size() < bytes; ++i) text += pieces[i % pieces.size()];
    return text;
}

void ScanCheck(benchmark::State& state) {
    const std::string& text = scanText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        CfgScanner scan(text);
        // Walks the top-level entries without descending into their data; the empty body is
        // intended, since the work is in Next().
        while (scan.Next()) {}
        benchmark::DoNotOptimize(scan.Entries());
    }
    rate(state, text.size());
}

void printTree(std::string_view text, int level, std::string& out) {
    CfgScanner scan(text);
    while (scan.Next()) {
        out.append(static_cast<size_t>(level) * 2, ' ');
        out += scan.tag;
        out += " [";
        out += scan.length;
        out += ']';
        // An entry whose data frames as entries itself is printed as a subtree, any other as a
        // plain value. The depth test comes first: it bounds the recursion and saves the probe at
        // the deepest level.
        if (level + 1 < kCfgMaxDepth && CfgFrames(scan.data)) {
            out += '\n';
            printTree(scan.data, level + 1, out);
        } else {
            out += ": ";
            out += scan.data;
            out += '\n';
        }
        // Keeps the output near 1 MiB however large the input is. The string is shared by all
        // levels, so afterwards it holds just the latest part of the tree.
        if (out.size() > (1 << 20)) out.clear();  // written out by the tool
    }
}

void ScanTree(benchmark::State& state) {
    const std::string& text = scanText(static_cast<size_t>(state.range(0)));
    // Declared outside the loop because clear() normally keeps the capacity, so later iterations
    // spend little on growing it.
    std::string out;
    for (auto _ : state) {
        out.clear();
        printTree(text, 0, out);
        benchmark::DoNotOptimize(out.data());
    }
    rate(state, text.size());
}

// The arguments are text sizes of 1 KiB, 1 MiB and 100 MiB, which reach scanText() through
// state.range(0).
BENCHMARK(ScanCheck)->Name("scan/check")->Arg(1 << 10)->Arg(1 << 20)->Arg(100 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanTree)->Name("scan/tree")->Arg(1 << 10)->Arg(1 << 20)->Arg(100 << 20)->Unit(benchmark::kMillisecond);

// --- kept entries: distinct unknown tags read into objects that keep them ---
// A run reads 10^5 tags in all, into 10^5 / N objects of N entries each, all alive until the run ends, so the
// texts and the kept lists fill the same memory whatever N: the time per entry then shows how the cost of one
// list grows with its length. "kept/one/N" reads one object of N entries again and again instead; there a small
// object stays in warm caches and recycled heap while a large one takes fresh pages from the system every run.

struct Keeper : AbstractKeepUnrecognizedCfg {
    using AbstractKeepUnrecognizedCfg::Decode;
};

// The list lengths passed to KeptEntries should divide this. keptTexts() fills its last document
// completely, so a length of 30 000 would make four documents with 120 000 entries, while the item
// count still reported 100 000.
constexpr int64_t kKeptTotal = 100000;

// `total` entries u0, u1, ... split into documents of `perDocument`.
std::vector<std::string> keptTexts(int64_t perDocument, int64_t total) {
    std::vector<std::string> texts;
    // `perDocument` must be above zero or the loop would not advance. Numbering runs on across
    // documents: with 1000 entries in each, the second starts at u1000, so no tag repeats.
    for (int64_t first = 0; first < total; first += perDocument) {
        CfgEncoder e;
        for (int64_t i = first; i < first + perDocument; ++i) e.Add("u" + std::to_string(i), static_cast<int32_t>(i));
        texts.push_back(e.ToString());
    }
    return texts;
}

void KeptEntries(benchmark::State& state) {
    const std::vector<std::string> texts = keptTexts(state.range(0), kKeptTotal);
    for (auto _ : state) {
        // Created inside the loop at full size: all objects of a run are alive together, and
        // freeing them is timed with the reading.
        std::vector<Keeper> keepers(texts.size());
        for (size_t t = 0; t < texts.size(); ++t) keepers[t].Decode(texts[t]);
        benchmark::DoNotOptimize(keepers.back().UnrecognizedStd()->Count());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kKeptTotal);
}
BENCHMARK(KeptEntries)->Name("kept")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void KeptEntriesOneObject(benchmark::State& state) {
    // Equal arguments give exactly one document, so front() holds all the entries.
    const std::string text = keptTexts(state.range(0), state.range(0)).front();
    for (auto _ : state) {
        Keeper k;
        k.Decode(text);
        benchmark::DoNotOptimize(k.UnrecognizedStd()->Count());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(KeptEntriesOneObject)->Name("kept/one")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The ratios read each benchmark's CPU time per document (the median when repeated).
using RatioReporter = TimeKeeper;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize() has already removed the flags it knows, so whatever is left is a mistake and
    // ends the program before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const std::string& peer, const std::string& ours) {
        auto p = reporter.times.find(peer), o = reporter.times.find(ours);
        // A benchmark left out by a filter has no time, and the ratio then prints as 0.00 instead
        // of dividing by nothing. With 30 ms for the peer and 10 ms for Cfg the result is 3.
        return p == reporter.times.end() || o == reporter.times.end() || o->second <= 0 ? 0.0 : p->second / o->second;
    };
    std::printf("\nCPU time of the peer / CPU time of Cfg (above 1: Cfg is faster):\n");
    for (const char* kind : {"numeric", "strings"})
        for (const char* op : {"encode", "decode"}) {
            std::string base = std::string(kind) + "/" + op + "/";
            std::printf("  %-8s %s: nlohmann-json %.2fx (goal %s), RapidJSON %.2fx (goal >= 1)\n", kind, op,
                        ratio(base + "nlohmann", base + "cfg"), std::string(op) == "encode" ? ">= 1.5" : ">= 3",
                        ratio(base + "rapidjson", base + "cfg"));
        }
    // Linear growth: the time per entry stays about the same from 10^3 to 10^5 entries in one list.
    auto growth = [&](const std::string& base, int n) {
        // Each time is divided by its own number of entries. If 1000 entries take 1 ms and 100 000
        // take 150 ms, the growth is 1.5; a quadratic list would come out near 100.
        double perEntry3 = reporter.time(base + "1000") / 1e3, perEntry = reporter.time(base + std::to_string(n)) / n;
        return perEntry3 > 0 ? perEntry / perEntry3 : 0.0;
    };
    // The same memory read at every length: a run is 10^5 entries whatever the list's length.
    auto growthInAll = [&](int n) {
        double t3 = reporter.time("kept/1000");
        // No division by length here: KeptEntries reads the same total at each length, so the
        // times compare directly.
        return t3 > 0 ? reporter.time("kept/" + std::to_string(n)) / t3 : 0.0;
    };
    // The shortest list is the base of the comparison, so without a positive time for it the line
    // is left out.
    if (reporter.time("kept/1000") > 0)
        std::printf("  kept entries: time per entry at 10^5 / at 10^3 %.2fx (goal <= 2, linear), at 10^4 / at 10^3 "
                    "%.2fx\n",
                    growthInAll(100000), growthInAll(10000));
    if (reporter.time("kept/one/1000") > 0)
        std::printf(
            "  kept entries, one object read again and again: at 10^5 / at 10^3 %.2fx (goal <= 2), at 10^4 / at 10^3 "
            "%.2fx\n",
            growth("kept/one/", 100000), growth("kept/one/", 10000));
    benchmark::Shutdown();
    return 0;
}
