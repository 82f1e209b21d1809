// The sparse index trees against their peers. Countless<int> (values beside the tree) and CountlessInt (values in
// the leaves) against std::unordered_map, std::map, a flat std::vector (the dense bound) and JudyL; CountlessBool
// against std::vector<bool> and CRoaring.
//
// Layouts of n entries (n = 10^3, 10^5, 10^6): "dense-seq" (indexes 0..n-1, stored and visited in order),
// "dense-shuf" (the same, visited in a shuffled order) and "sparse" (n random indexes below 2^31, stored in a random
// order and visited in another). Operations,
// each a pass over the n indexes: "get" reads every stored index, "set" overwrites it, "churn" removes it and stores
// it again, "iterate" visits every entry (in index order, except std::unordered_map, which has none; Countless
// through its enumerator, which takes a snapshot first). Time is per pass; "bytes/entry" is the heap the container
// took to hold the n entries (malloc statistics; the tree's branch pool is emptied first).
//
// At the end the ratios the targets are about are printed: dense lookups within 2x of std::unordered_map, sparse
// lookups at 10^6 faster than std::map, and every Countless figure against JudyL.
#include <Judy.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <roaring/roaring.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/math/random.hpp"
#include "util/countless/cfg_countless.hpp"
#include "util/countless/countless.hpp"

namespace {

// Each container sits behind a small adapter with the same method names, so that runInts and
// runFlags can time any of them with one body. main registers the entries by operation, layout and
// size, then runs them with a RatioReporter, which stores time and bytes under the benchmark's
// name. The tables printed at the end rebuild those names with name() and look the figures up, so
// the container strings must agree between registration and printing. The index lists come from
// keys(), which builds each list once and shares it between the containers, so all of them do the
// same work.
enum class Layout { denseSeq, denseShuf, sparse };
const char* layoutName(Layout l) {
    switch (l) {
        case Layout::denseSeq: return "dense-seq";
        case Layout::denseShuf: return "dense-shuf";
        case Layout::sparse: return "sparse";
    }
    return "?";
}

// Goes from the back: each place i - 1 is swapped with one of the first i places, itself included,
// so a settled place is not touched again. Stopping at i > 1 leaves empty and one-element lists
// alone and keeps the modulus above zero.
void shuffle(std::vector<int>& k, dw::Random& rng) {
    for (size_t i = k.size(); i > 1; --i) std::swap(k[i - 1], k[rng.nextU32() % i]);
}

// The stored indexes in the order they are stored, and in the order they are visited. Dense indexes are stored in
// ascending order, sparse ones in a random order; the shuffled visits use another order than the storing (else
// containers that allocate per entry would be visited in allocation order, which flatters them).
struct Keys {
    std::vector<int> fill, visit;
};
// Returns a reference into a static cache. It has to be a node-based map: runInts and runFlags
// keep a reference to one list while they work, and inserting other entries into a std::map does
// not move it.
const Keys& keys(Layout layout, int n) {
    static std::map<std::pair<int, int>, Keys> cache;
    Keys& k = cache[{static_cast<int>(layout), n}];
    if (!k.fill.empty()) return k;
    // The seed depends on layout and size alone, so a rerun gets the same lists whatever ran
    // before. Layouts count from 0 to 2, so the factor 3 keeps the seeds apart: 1000 sparse gives
    // 3002, 1001 dense-seq would give 3003.
    dw::Random rng(static_cast<uint64_t>(n) * 3 + static_cast<uint64_t>(layout));
    if (layout == Layout::sparse) {
        // Draws a tenth more than needed, 1100 for n = 1000, because duplicates are removed below.
        // The shift by one leaves 31 bits, so the cast to int cannot turn negative.
        std::vector<int> drawn;
        while (static_cast<int>(drawn.size()) < n * 11 / 10) drawn.push_back(static_cast<int>(rng.nextU32() >> 1));
        std::sort(drawn.begin(), drawn.end());
        drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
        // The list is sorted here, so this keeps the n smallest distinct values; the shuffle after
        // it brings back a random storing order.
        drawn.resize(static_cast<size_t>(n));
        k.fill = drawn;
        shuffle(k.fill, rng);
    } else {
        for (int i = 0; i < n; ++i) k.fill.push_back(i);
    }
    k.visit = k.fill;
    // The generator carries on from the shuffle of fill and starts from its result, so the sparse
    // visits follow neither the storing order nor the index order.
    if (layout != Layout::denseSeq) shuffle(k.visit, rng);
    return k;
}

// Callers subtract two readings, so whatever the process held before the container was made
// cancels out.
size_t heapInUse() { return mallinfo2().uordblks; }

// --- integer containers behind one face ---

struct CountlessAdapter {
    util::Countless<int> t;
    int get(int k) { return t.Get(k); }
    void set(int k, int v) { t.Set(k, v); }
    // Zero stands for "no entry" across the integer adapters: their get returns 0 for an index
    // that is not there. The values the benchmarks store must therefore never be 0.
    void erase(int k) { t.Set(k, 0); }
    long iterate() {
        long s = 0;
        for (int v : t.GetEnumerator()) s += v;
        return s;
    }
};

struct CountlessIntAdapter {
    util::CountlessInt t;
    int get(int k) { return t.Get(k); }
    void set(int k, int v) { t.Set(k, v); }
    void erase(int k) { t.Set(k, 0); }
    long iterate() {
        long s = 0;
        for (int v : t.GetEnumerator()) s += v;
        return s;
    }
};

struct UnorderedAdapter {
    std::unordered_map<int, int> t;
    // Uses find because t[k] would insert a missing index and so change the container during a
    // read pass.
    int get(int k) {
        auto it = t.find(k);
        return it == t.end() ? 0 : it->second;
    }
    void set(int k, int v) { t[k] = v; }
    void erase(int k) { t.erase(k); }
    long iterate() {
        long s = 0;
        for (auto& [k, v] : t) s += v;
        return s;
    }
};

struct MapAdapter {
    std::map<int, int> t;
    int get(int k) {
        auto it = t.find(k);
        return it == t.end() ? 0 : it->second;
    }
    void set(int k, int v) { t[k] = v; }
    void erase(int k) { t.erase(k); }
    long iterate() {
        long s = 0;
        for (auto& [k, v] : t) s += v;
        return s;
    }
};

struct VectorAdapter {
    std::vector<int> t;
    // The cast makes a negative index a huge one, so the single comparison rejects it together
    // with indexes past the end.
    int get(int k) { return static_cast<size_t>(k) < t.size() ? t[static_cast<size_t>(k)] : 0; }
    // Grows the vector to reach the index: storing 5 in an empty vector makes six elements, the
    // first five 0. The memory follows the highest index and not the number of entries, so sparse
    // indexes near 2^31 would take gigabytes; main registers this adapter for the dense layouts
    // only.
    void set(int k, int v) {
        if (static_cast<size_t>(k) >= t.size()) t.resize(static_cast<size_t>(k) + 1);
        t[static_cast<size_t>(k)] = v;
    }
    // Has no bounds check, so the index must have been stored before. Churn keeps to this, since
    // it visits the same indexes that were filled in. The vector keeps its length.
    void erase(int k) { t[static_cast<size_t>(k)] = 0; }
    long iterate() {
        long s = 0;
        for (int v : t) s += v;
        return s;
    }
};

struct JudyAdapter {
    // A null pointer is a valid empty JudyL array. Inserting and deleting take its address because
    // they may replace the root.
    Pvoid_t t = nullptr;
    JudyAdapter() = default;
    // Two copies would hold the same root and both free it, so copying is ruled out.
    JudyAdapter(const JudyAdapter&) = delete;
    JudyAdapter& operator=(const JudyAdapter&) = delete;
    ~JudyAdapter() { JudyLFreeArray(&t, PJE0); }
    int get(int k) {
        PPvoid_t p = JudyLGet(t, static_cast<Word_t>(k), PJE0);
        // The slot holds the number itself in a pointer-sized word, not a pointer to follow. A
        // null p means the index is absent.
        return p ? static_cast<int>(reinterpret_cast<Word_t>(*p)) : 0;
    }
    void set(int k, int v) {
        // Gives the slot of an index already present or makes a new one, so the same call serves
        // filling and overwriting. The slot is written at once because a later insert or delete
        // may move it.
        PPvoid_t p = JudyLIns(&t, static_cast<Word_t>(k), PJE0);
        *p = reinterpret_cast<void*>(static_cast<Word_t>(v));
    }
    void erase(int k) { JudyLDel(&t, static_cast<Word_t>(k), PJE0); }
    long iterate() {
        long s = 0;
        Word_t index = 0;
        // JudyLFirst accepts an index equal to the one passed in, so starting at 0 includes entry
        // 0. JudyLNext looks strictly above it; both write the index they found back into the
        // variable, which drives the loop.
        for (PPvoid_t p = JudyLFirst(t, &index, PJE0); p; p = JudyLNext(t, &index, PJE0))
            s += static_cast<long>(reinterpret_cast<Word_t>(*p));
        return s;
    }
};

// --- flag containers ---

struct CountlessBoolAdapter {
    util::CountlessBool t;
    bool get(int k) { return t.Get(k); }
    void set(int k) { t.Set(k, true); }
    void clear(int k) { t.Set(k, false); }
    // The pass is the one GetItAll call and its size; no loop over the entries is added here.
    long iterate() { return static_cast<long>(t.GetItAll().size()); }
};

struct VectorBoolAdapter {
    std::vector<bool> t;
    bool get(int k) { return static_cast<size_t>(k) < t.size() && t[static_cast<size_t>(k)]; }
    void set(int k) {
        if (static_cast<size_t>(k) >= t.size()) t.resize(static_cast<size_t>(k) + 1);
        t[static_cast<size_t>(k)] = true;
    }
    void clear(int k) { t[static_cast<size_t>(k)] = false; }
    long iterate() {
        long s = 0;
        // Reads every bit, set or not, so the cost follows the highest index stored and not the
        // number of flags.
        for (size_t i = 0; i < t.size(); ++i) s += t[i];
        return s;
    }
};

struct RoaringAdapter {
    // Owned by the adapter: created with it and freed in the destructor, which is why copying is
    // deleted.
    roaring_bitmap_t* t = roaring_bitmap_create();
    RoaringAdapter() = default;
    RoaringAdapter(const RoaringAdapter&) = delete;
    RoaringAdapter& operator=(const RoaringAdapter&) = delete;
    ~RoaringAdapter() { roaring_bitmap_free(t); }
    bool get(int k) { return roaring_bitmap_contains(t, static_cast<uint32_t>(k)); }
    void set(int k) { roaring_bitmap_add(t, static_cast<uint32_t>(k)); }
    void clear(int k) { roaring_bitmap_remove(t, static_cast<uint32_t>(k)); }
    long iterate() {
        long s = 0;
        // The callback is a plain function pointer and cannot capture, so the counter travels
        // through the void pointer. Returning true tells the library to go on; false would end the
        // walk early.
        roaring_iterate(
            t, [](uint32_t, void* p) { return ++*static_cast<long*>(p), true; }, &s);
        return s;
    }
};

enum class Op { get, set, churn, iterate };
const char* opName(Op o) {
    switch (o) {
        case Op::get: return "get";
        case Op::set: return "set";
        case Op::churn: return "churn";
        case Op::iterate: return "iterate";
    }
    return "?";
}

// Filling happens before the timed loop, so only the passes are measured. A pass leaves the same
// set of indexes behind, since churn stores each index again right after removing it, and so every
// iteration starts from a container with n entries.
template <class A>
void runInts(benchmark::State& state, Op op, Layout layout, int n) {
    // This call also builds the lists on first use, so their memory is taken before the first heap
    // reading and is not charged to the container.
    const std::vector<int>& k = keys(layout, n).visit;
    // Branches kept from an earlier run could be reused without fresh allocations and make the
    // tree look smaller than it is, so this has to come before the heap reading.
    util::CountlessBase::ResetPools();
    size_t before = heapInUse();
    // Made on the heap so that the container object itself counts towards the bytes.
    auto a = std::make_unique<A>();
    // Stores 1 to 7, never the 0 that means absent: key 13 gets 13 % 7 + 1 = 7. The set pass below
    // writes 1 to 5 in the same way.
    for (int key : keys(layout, n).fill) a->set(key, key % 7 + 1);
    state.counters["bytes/entry"] = static_cast<double>(heapInUse() - before) / n;
    for (auto _ : state) {
        long sum = 0;
        switch (op) {
            case Op::get:
                for (int key : k) sum += a->get(key);
                break;
            case Op::set:
                for (int key : k) a->set(key, key % 5 + 1);
                break;
            case Op::churn:
                for (int key : k) {
                    a->erase(key);
                    a->set(key, 3);
                }
                break;
            case Op::iterate: sum = a->iterate(); break;
        }
        // Without these two the compiler could drop reads whose sum nobody uses, or stores nobody
        // reads.
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    // An item is one index per pass, so a churn item covers both a removal and a store.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

// The counterpart of runInts for containers that hold only true or false: storing takes no value,
// and the sum of a get pass is the number of flags found set.
template <class A>
void runFlags(benchmark::State& state, Op op, Layout layout, int n) {
    const std::vector<int>& k = keys(layout, n).visit;
    util::CountlessBase::ResetPools();
    size_t before = heapInUse();
    auto a = std::make_unique<A>();
    for (int key : keys(layout, n).fill) a->set(key);
    state.counters["bytes/entry"] = static_cast<double>(heapInUse() - before) / n;
    for (auto _ : state) {
        long sum = 0;
        switch (op) {
            case Op::get:
                for (int key : k) sum += a->get(key);
                break;
            case Op::set:
                for (int key : k) a->set(key);
                break;
            case Op::churn:
                for (int key : k) {
                    a->clear(key);
                    a->set(key);
                }
                break;
            case Op::iterate: sum = a->iterate(); break;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

// Builds the key shared by registration and reporting, such as "get/sparse/1000/map".
std::string name(Op op, Layout layout, int n, const char* who) {
    return std::string(opName(op)) + "/" + layoutName(layout) + "/" + std::to_string(n) + "/" + who;
}

// These tables drive both the registration and the printed rows, so an added size shows up in
// both. The sparse target in main asks for 1000000 by number and needs that size to stay.
const int kSizes[] = {1000, 100000, 1000000};
const Layout kLayouts[] = {Layout::denseSeq, Layout::denseShuf, Layout::sparse};
const Op kIntOps[] = {Op::get, Op::set, Op::churn, Op::iterate};
const Op kFlagOps[] = {Op::get, Op::churn, Op::iterate};

template <class A>
void addInts(const char* who, bool denseOnly = false) {
    for (Op op : kIntOps)
        for (Layout l : kLayouts)
            for (int n : kSizes) {
                if (denseOnly && l == Layout::sparse) continue;
                // Captures by copy, because the lambda runs long after these loops have ended.
                benchmark::RegisterBenchmark(name(op, l, n, who).c_str(), [=](benchmark::State& s) {
                    runInts<A>(s, op, l, n);
                })->Unit(benchmark::kMicrosecond);
            }
}

template <class A>
void addFlags(const char* who, bool denseOnly = false) {
    for (Op op : kFlagOps)
        for (Layout l : kLayouts)
            for (int n : kSizes) {
                if (denseOnly && l == Layout::sparse) continue;
                // The prefix keeps flag results apart from integer ones; main puts the same prefix
                // in front of name() when it looks them up.
                benchmark::RegisterBenchmark(("flags/" + name(op, l, n, who)).c_str(), [=](benchmark::State& s) {
                    runFlags<A>(s, op, l, n);
                })->Unit(benchmark::kMicrosecond);
            }
}

// Prints as usual and keeps each benchmark's time per pass (the median when repeated) and its bytes per entry.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // Single runs and the median share one run name. With repetitions the median is
            // reported after the single runs and overwrites them; without repetitions the only run
            // stays.
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median") {
                std::string n = r.run_name.str();
                times[n] = r.GetAdjustedCPUTime();  // wall time on a shared machine runs well over it
                auto b = r.counters.find("bytes/entry");
                if (b != r.counters.end()) bytes[n] = b->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times, bytes;
};

}  // namespace

int main(int argc, char** argv) {
    addInts<CountlessAdapter>("countless");
    addInts<CountlessIntAdapter>("countless-int");
    addInts<UnorderedAdapter>("unordered_map");
    addInts<MapAdapter>("map");
    addInts<VectorAdapter>("vector", true);
    addInts<JudyAdapter>("judyl");
    addFlags<CountlessBoolAdapter>("countless-bool");
    addFlags<VectorBoolAdapter>("vector-bool", true);
    addFlags<RoaringAdapter>("croaring");

    benchmark::Initialize(&argc, argv);
    // Initialize takes out the options it knows, so whatever is left is a mistyped argument.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Time of `ours` / time of `peer`: below 1, ours is faster. 0 when either did not run.
    auto ratio = [&](const std::string& ours, const std::string& peer) {
        auto o = reporter.times.find(ours), p = reporter.times.find(peer);
        // Also gives 0 for a peer time that is not positive, which keeps the division valid. Ours
        // 300 against 200 gives 1.5.
        return o == reporter.times.end() || p == reporter.times.end() || p->second <= 0 ? 0.0 : o->second / p->second;
    };
    std::printf("\nTime of Countless / time of the peer (below 1: Countless is faster):\n");
    for (Op op : kIntOps)
        for (Layout l : kLayouts)
            for (int n : kSizes) {
                std::string c = name(op, l, n, "countless"), ci = name(op, l, n, "countless-int");
                std::string um = name(op, l, n, "unordered_map"), m = name(op, l, n, "map"),
                            j = name(op, l, n, "judyl");
                // A filter on the command line can leave Countless out, and then the row is
                // skipped; a peer left out only shows as 0.00.
                if (!reporter.times.count(c)) continue;
                std::printf("  %-7s %-10s %7d: vs unordered_map %5.2f, map %5.2f, JudyL %5.2f | CountlessInt vs JudyL "
                            "%5.2f\n",
                            opName(op), layoutName(l), n, ratio(c, um), ratio(c, m), ratio(c, j), ratio(ci, j));
            }
    std::printf("\nTargets:\n");
    for (Layout l : {Layout::denseSeq, Layout::denseShuf})
        for (int n : kSizes) {
            // A pair that did not run gives 0, which is not above 2, so it is never marked as
            // missed.
            double r = ratio(name(Op::get, l, n, "countless"), name(Op::get, l, n, "unordered_map"));
            std::printf("  dense get %-10s %7d: Countless / unordered_map = %.2f (target <= 2)%s\n", layoutName(l), n,
                        r, r > 2 ? "  MISSED" : "");
        }
    for (int n : kSizes) {
        double inOrder =
            ratio(name(Op::get, Layout::denseSeq, n, "countless"), name(Op::get, Layout::denseSeq, n, "vector"));
        double shuffled =
            ratio(name(Op::get, Layout::denseShuf, n, "countless"), name(Op::get, Layout::denseShuf, n, "vector"));
        std::printf(
            "  dense get %7d: Countless / flat vector in order = %.2f (goal <= 3), shuffled = %.2f (goal <= 6 at "
            "10^6)\n",
            n, inOrder, shuffled);
    }
    for (int n : kSizes) {
        auto c = reporter.bytes.find(name(Op::get, Layout::sparse, n, "countless"));
        auto m = reporter.bytes.find(name(Op::get, Layout::sparse, n, "map"));
        // Both figures are needed, and equal sizes count as missed because the goal is strictly
        // below.
        if (c != reporter.bytes.end() && m != reporter.bytes.end())
            std::printf("  sparse bytes/entry %7d: Countless %.1f, std::map %.1f (goal: below std::map)%s\n", n,
                        c->second, m->second, c->second >= m->second ? "  MISSED" : "");
    }
    double sparse =
        ratio(name(Op::get, Layout::sparse, 1000000, "countless"), name(Op::get, Layout::sparse, 1000000, "map"));
    std::printf("  sparse get 10^6: Countless / map = %.2f (target < 1)%s\n", sparse, sparse >= 1 ? "  MISSED" : "");

    std::printf("\nFlags, time of CountlessBool / time of the peer:\n");
    for (Op op : kFlagOps)
        for (Layout l : kLayouts)
            for (int n : kSizes) {
                std::string c = "flags/" + name(op, l, n, "countless-bool");
                if (!reporter.times.count(c)) continue;
                // The vector<bool> column reads 0.00 in sparse rows, as that container is not
                // registered for them.
                std::printf("  %-7s %-10s %7d: vs vector<bool> %5.2f, CRoaring %5.2f\n", opName(op), layoutName(l), n,
                            ratio(c, "flags/" + name(op, l, n, "vector-bool")),
                            ratio(c, "flags/" + name(op, l, n, "croaring")));
            }

    // Every operation fills its container the same way before timing, so the figures of one
    // operation are enough.
    std::printf("\nBytes per entry (get benchmarks):\n");
    for (Layout l : kLayouts)
        for (int n : kSizes) {
            std::printf("  %-10s %7d:", layoutName(l), n);
            for (const char* who : {"countless", "countless-int", "unordered_map", "map", "vector", "judyl"}) {
                auto b = reporter.bytes.find(name(Op::get, l, n, who));
                if (b != reporter.bytes.end()) std::printf(" %s %.1f", who, b->second);
            }
            // Flags get two decimals because they can take less than a byte: one bit is 0.125
            // bytes, which a single decimal would show as 0.1.
            for (const char* who : {"countless-bool", "vector-bool", "croaring"}) {
                auto b = reporter.bytes.find("flags/" + name(Op::get, l, n, who));
                if (b != reporter.bytes.end()) std::printf(" %s %.2f", who, b->second);
            }
            std::printf("\n");
        }
    benchmark::Shutdown();
    return 0;
}
