// CheckConditions of an And branch of 100 conditions (half flag conditions, half integer Above conditions, every
// one true, so every one is tested) beside a hand loop over std::unordered_map doing the same tests. Two layouts of
// the addresses: "dense" (one group, trigger indexes 0..99) and "sparse" (10 groups, random trigger indexes below
// 2^20). The "per_condition" counter is the time per tested condition.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/math/random.hpp"
#include "util/logic/conditions.hpp"
#include "util/logic/values.hpp"

namespace {

constexpr int kConditions = 100;

struct Address {
    int group, trigger;
    bool flag;
    int compare;
};

std::vector<Address> addresses(bool sparse) {
    dw::Random rng(sparse ? 7 : 3);
    std::vector<Address> out;
    for (int i = 0; i < kConditions; ++i) {
        Address a{0, i, i % 2 == 0, static_cast<int>(rng.nextU32() % 1000)};
        if (sparse) {
            a.group = static_cast<int>(rng.nextU32() % 10);
            a.trigger = static_cast<int>(rng.nextU32() % (1u << 20));
        }
        out.push_back(a);
    }
    return out;
}

void perCondition(benchmark::State& state) {
    state.counters["per_condition"] = benchmark::Counter(
        static_cast<double>(kConditions), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CheckConditions(benchmark::State& state) {
    util::Values values;
    util::ConditionBranch branch;
    branch._type = util::ConditionBranchType::And;
    for (const Address& a : addresses(state.range(0) != 0)) {
        if (a.flag) {
            branch.Add<util::ConditionLogicBool>(a.group, a.trigger, true).SetBool(values, true);
        } else {
            auto& c = branch.Add<util::ConditionLogicInt>(a.group, a.trigger, util::ConditionType::Above, a.compare);
            c.SetInt(values, a.compare + 1);
        }
    }
    if (!branch.CheckConditions(values)) state.SkipWithError("the branch should be true");
    for (auto _ : state) benchmark::DoNotOptimize(branch.CheckConditions(values));
    perCondition(state);
}

// The same tests by hand: a key per address, one map of flags and one of integers.
void BM_UnorderedMapLoop(benchmark::State& state) {
    std::unordered_map<uint64_t, bool> flags;
    std::unordered_map<uint64_t, int> ints;
    auto key = [](const Address& a) {
        return static_cast<uint64_t>(static_cast<uint32_t>(a.group)) << 32 | static_cast<uint32_t>(a.trigger);
    };
    std::vector<Address> conditions = addresses(state.range(0) != 0);
    for (const Address& a : conditions) {
        if (a.flag) flags[key(a)] = true;
        else ints[key(a)] = a.compare + 1;
    }
    auto check = [&] {
        for (const Address& a : conditions) {
            if (a.flag) {
                auto it = flags.find(key(a));
                if ((it != flags.end() && it->second) != true) return false;
            } else {
                auto it = ints.find(key(a));
                if (!((it != ints.end() ? it->second : 0) > a.compare)) return false;
            }
        }
        return true;
    };
    if (!check()) state.SkipWithError("the loop should be true");
    for (auto _ : state) benchmark::DoNotOptimize(check());
    perCondition(state);
}

BENCHMARK(BM_CheckConditions)->ArgName("sparse")->Arg(0)->Arg(1);
BENCHMARK(BM_UnorderedMapLoop)->ArgName("sparse")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
