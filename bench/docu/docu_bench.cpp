// Updates of n smart objects (n = 10^4, 10^5, 10^6) after their root changed, in a
// chain (each object reads the one before) and in a fan (all read the root). The
// evaluation is a sum of one input, so the time is the update engine's own:
// gathering the dependants, ordering them, running each definition once and
// writing the value. Flat costs show as the same ns per object at every size.
// "FanUnchanged" sets the root to the value it has: every object of the fan runs
// and finds its value unchanged, so nothing is written and the object manager's
// undo does no work; it shows the engine alone.
//
// Memory, in bytes per smart object, is measured once per shape and size in a
// child process of its own (so that nothing kept from an earlier size counts),
// by the test support's counting allocation functions (system_allocations.h):
//   log_B     the update log holding every object for update;
//   engine_B  what the update engine keeps after an update (its scratch, kept
//             for the next one, and its tables by tag);
//   om_B      for comparison, what the object manager keeps of its undo storage
//             after a write of every object under a mark (made before the first
//             update, so that engine_B leaves it out);
//   peak_B    the highest level during the first update above the level before
//             the log was filled: log, scratch and the object manager's undo
//             snapshots of the objects written (each update runs under its own
//             undo mark).
// The update engine's own state per object while an update runs is at most
// log_B + engine_B.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/om_undo.h"
#include "docu/part.h"
#include "docu/update.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/system_allocations.h"
#include "testsupport/thread_counters.h"
#include "test_family.h"

using namespace TestFamily;

namespace {

constexpr int kSizes[] = {10000, 100000, 1000000};

struct Memory {
    double log = 0, engine = 0, om = 0, peak = 0;
};

// Memory by (chain, size), measured before the timings.
std::map<std::pair<bool, int>, Memory>& Measured() {
    static std::map<std::pair<bool, int>, Memory> measured;
    return measured;
}

struct Model {
    tag_t part = 0;
    tag_t root = 0;
    int size = 0;
    std::vector<tag_t> objects;
};

double PerObject(std::size_t after, std::size_t before, int size) {
    return (static_cast<double>(after) - static_cast<double>(before)) / size;
}

// Builds the objects without logging them, then logs them all and runs the first
// update, measuring the log and what the engine keeps.
Model Build(bool chain, int size, Memory* bytes) {
    Init();
    g_trivial = true;
    Model m;
    m.size = size;
    std::string name = std::string("/tmp/docu_bench_") + (chain ? "chain_" : "fan_") + std::to_string(size) + "_" +
                       std::to_string(::getpid()) + ".prt";
    m.part = PART_create_part(name.c_str(), PART_UNITS_MM, nullptr);
    m.root = CreatePlain(m.part, 1.0);
    m.objects.reserve(static_cast<std::size_t>(size));
    tag_t previous = m.root;
    for (int i = 0; i < size; ++i) {
        previous = CreateSum(m.part, {chain ? previous : m.root}, 1.0, SO_update_dont_update);
        m.objects.push_back(previous);
    }
    const std::size_t built = testsupport::HeapBytesInUse();
    OM_undo_mark_t mark = OM_set_undo_mark();
    for (tag_t t : m.objects) OM_set_double(Value(t), TestValue::valueAttId, 0.0);
    OM_discard_undo_mark(mark);
    const std::size_t before = testsupport::HeapBytesInUse();
    for (tag_t t : m.objects) UPDATE_log_entity_to_update(t);
    const std::size_t logged = testsupport::HeapBytesInUse();
    testsupport::ResetHeapPeak();
    UPDATE_do_update();
    if (bytes) {
        bytes->om = PerObject(before, built, size);
        bytes->log = PerObject(logged, before, size);
        bytes->peak = PerObject(testsupport::HeapBytesPeak(), before, size);
        bytes->engine = PerObject(testsupport::HeapBytesInUse(), before, size);
    }
    return m;
}

void Close(Model& m) {
    // Last made first: each object is then the newest referrer of its parent,
    // which the reference index finds at once.
    for (auto it = m.objects.rbegin(); it != m.objects.rend(); ++it) OM_delete_object(TAG_ask_pointer_of_tag(*it));
    PART_close(m.part);
}

// Measures the memory of one shape and size in a child process.
void MeasureMemory(bool chain, int size) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_t child = ::fork();
    if (child == 0) {
        Memory bytes;
        Model m = Build(chain, size, &bytes);
        (void)m;
        ssize_t written = ::write(fds[1], &bytes, sizeof bytes);
        ::_exit(written == static_cast<ssize_t>(sizeof bytes) ? 0 : 1);
    }
    ::close(fds[1]);
    Memory bytes;
    if (child > 0 && ::read(fds[0], &bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes))
        Measured()[{chain, size}] = bytes;
    ::close(fds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
}

void Run(benchmark::State& state, bool chain, bool unchanged) {
    const int size = static_cast<int>(state.range(0));
    Model m = Build(chain, size, nullptr);
    double value = 1.0;
    for (auto _ : state) {
        if (!unchanged) value += 1.0;
        SetPlain(m.root, value);
        UPDATE_do_update();
    }
    UPDATE_statistics_s stats = UPDATE_ask_last_statistics();
    if (stats.evaluated != size || stats.changed != (unchanged ? 0 : size))
        state.SkipWithError("not every object was updated");
    // seconds per (object / 10^9): ns per object
    state.counters["ns_per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * size * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    auto found = Measured().find({chain, size});
    if (found != Measured().end() && !unchanged) {
        state.counters["log_B"] = found->second.log;
        state.counters["engine_B"] = found->second.engine;
        state.counters["om_B"] = found->second.om;
        state.counters["peak_B"] = found->second.peak;
    }
    Close(m);
}

// The fan's growth: fans of 10^4 and of `size` objects in one process (two
// parts), their updates alternating (the large fan first, then the small one
// first), each timed in thread processor time, so that both see the same load
// and the same heap. The small fan updates size / 10^4 times per iteration, so
// that both update as many objects. Counters per object: "ours_cpu_ns" (the
// fan of `size`), "ref_cpu_ns" (of 10^4), "ratio"; instructions and cache
// misses of both where the machine counts them (testsupport/thread_counters.h).
void RunFanGrowth(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    constexpr int kSmall = 10000;
    const int smallRuns = std::max(1, size / kSmall);
    Model small = Build(false, kSmall, nullptr);
    Model large = Build(false, size, nullptr);
    double value = 1.0;
    bool ok = true;
    testsupport::ThreadCounters counters;
    testsupport::ThreadCounters::Counts countsLarge, countsSmall;
    auto update = [&](Model& m) {
        value += 1.0;
        SetPlain(m.root, value);
        const double ns = testsupport::ThreadTime(
            [&] { (&m == &large ? countsLarge : countsSmall) += counters.Measure([] { UPDATE_do_update(); }); });
        const UPDATE_statistics_s stats = UPDATE_ask_last_statistics();
        ok = ok && stats.evaluated == m.size && stats.changed == m.size;
        return ns;
    };
    double onLarge = 0, onSmall = 0;
    bool largeFirst = true;
    for (auto _ : state) {
        if (largeFirst) onLarge += update(large);
        for (int i = 0; i < smallRuns; ++i) onSmall += update(small);
        if (!largeFirst) onLarge += update(large);
        largeFirst = !largeFirst;
    }
    if (!ok) state.SkipWithError("not every object was updated");
    const double n = static_cast<double>(state.iterations()) * size;
    state.counters["ours_cpu_ns"] = onLarge / n;
    state.counters["ref_cpu_ns"] = onSmall / n;
    state.counters["ratio"] = onSmall > 0 ? onLarge / onSmall : 0.0;
    testsupport::ReportGrowthCounts(state, counters, countsLarge, n, countsSmall, n);
    Close(large);
    Close(small);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (bool chain : {true, false})
        for (int size : kSizes) MeasureMemory(chain, size);
    struct Shape {
        const char* name;
        bool chain, unchanged;
    };
    for (Shape shape : {Shape{"BM_UpdateChain", true, false}, Shape{"BM_UpdateFan", false, false},
                        Shape{"BM_UpdateFanUnchanged", false, true}})
        for (int size : kSizes) {
            // A fixed number of updates per size (about 2 * 10^6 objects in all), so
            // that each model is built once.
            benchmark::RegisterBenchmark(shape.name,
                                         [shape](benchmark::State& state) { Run(state, shape.chain, shape.unchanged); })
                ->Arg(size)
                ->Iterations(std::max(2, 2000000 / size))
                ->Unit(benchmark::kMillisecond);
        }
    for (int size : {100000, 1000000})
        benchmark::RegisterBenchmark("BM_UpdateFanGrowth", RunFanGrowth)
            ->Arg(size)
            ->Iterations(std::max(3, 4000000 / size))
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
