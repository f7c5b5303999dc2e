// One update after the root of 100,000 smart objects changed, in a chain (each
// object reads the one before) and in a fan (all read the root). The evaluation
// is a sum of one input, so the time is the update engine's own: gathering the
// dependants, ordering them, running each definition once and writing the value.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "docu/part.h"
#include "docu/update.h"
#include "test_family.h"

using namespace TestFamily;

namespace {

constexpr int kObjects = 100000;

struct Model {
    tag_t part = 0;
    tag_t root = 0;
    double value = 1.0;
};

Model Build(bool chain)
{
    Init();
    g_trivial = true;
    Model m;
    std::string name = std::string("/tmp/docu_bench_") + (chain ? "chain" : "fan") + ".prt";
    m.part = PART_create_part(name.c_str(), PART_UNITS_MM, nullptr);
    m.root = CreatePlain(m.part, m.value);
    tag_t previous = m.root;
    for (int i = 0; i < kObjects; ++i)
        previous = CreateSum(m.part, {chain ? previous : m.root}, 1.0, SO_update_after_modeling);
    UPDATE_do_update();
    return m;
}

void Run(benchmark::State& state, Model& m)
{
    for (auto _ : state) {
        m.value += 1.0;
        SetPlain(m.root, m.value);
        UPDATE_do_update();
    }
    UPDATE_statistics_s stats = UPDATE_ask_last_statistics();
    if (stats.evaluated != kObjects || stats.changed != kObjects)
        state.SkipWithError("not every object was updated");
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["ns_per_object"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kObjects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UpdateChain(benchmark::State& state)
{
    static Model m = Build(true);
    Run(state, m);
}

void BM_UpdateFan(benchmark::State& state)
{
    static Model m = Build(false);
    Run(state, m);
}

BENCHMARK(BM_UpdateChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateFan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
