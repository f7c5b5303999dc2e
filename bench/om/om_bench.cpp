// Object-manager costs for a part of one million small objects: ns per typed read
// and write through a bound attribute identifier, per first write logged for undo
// and per object rolled back or discarded (10^4 to 10^6 objects, in allocation or
// random order), per creation and deletion, and per object saved and loaded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_persist.h"
#include "bedrock/om_undo.h"
#include "testsupport/om_classes.h"
#include "testsupport/thread_counters.h"

using namespace Orvo::OM;
using testsupport::Att;

namespace {

constexpr int kObjects = 1000000;

int SmallClassId = 0;

struct Small : TaggedObject {
    static int& ThisClassId;
    int index;
    double length;
    tag_t next;
    static inline AttributeId indexAttId, lengthAttId, nextAttId;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Small(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Small); }

protected:
    Small(int c, void* d) : TaggedObject(c, d) {}
};
int& Small::ThisClassId = SmallClassId;

void Register() {
    static ClassAttributeStruct table[] = {
        Att(&SmallClassId, &Small::indexAttId, "index", 101, OM_FIELD_OFFSET(Small, index), kTypeInt, 0, 0),
        Att(&SmallClassId, &Small::lengthAttId, "length", 102, OM_FIELD_OFFSET(Small, length), kTypeDouble, 0, 0),
        Att(&SmallClassId, &Small::nextAttId, "next", 103, OM_FIELD_OFFSET(Small, next), kTypeTag, 0, kAttReference),
    };
    static ClassRegistrant r("Bench::Small", 0, nullptr, &SmallClassId, 100, 0, 3, table, "Orvo::OM::TaggedObject",
                             "Bench::Small", 0, nullptr, 1, Small::Create, Small::Size, nullptr, nullptr);
}

std::vector<Object*>& Part() {
    static std::vector<Object*> objects;
    static OM_rog_t group = 0;
    if (objects.empty()) {
        Register();
        group = OM_create_root_object_group("bench-part");
        objects.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            Object* o = OM_create_object(SmallClassId);
            OM_set_int(o, Small::indexAttId, i);
            OM_set_real(o, Small::lengthAttId, i * 0.5);
            if (i) OM_set_tag(o, Small::nextAttId, OM_ask_object_tag(objects.back()));
            OM_add_to_root_object_group(group, o);
            objects.push_back(o);
        }
    }
    return objects;
}

std::string PartFile() { return "/tmp/om_bench_" + std::to_string(::getpid()) + ".prt"; }

void PerObject(benchmark::State& state, double seconds, int count) {
    state.counters["ns_per_object"] = seconds * 1e9 / count;
}

void BM_TypedRead(benchmark::State& state) {
    auto& objects = Part();
    long long sum = 0;
    for (auto _ : state) {
        for (Object* o : objects) sum += OM_ask_int(o, Small::indexAttId);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// The same on 1000 objects that stay in cache: the cost of the access itself.
void BM_TypedReadHot(benchmark::State& state) {
    auto& objects = Part();
    long long sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) sum += OM_ask_int(objects[i], Small::indexAttId);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_TypedWriteHot(benchmark::State& state) {
    auto& objects = Part();
    double v = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) OM_set_real(objects[i], Small::lengthAttId, v += 1.0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_TypedWrite(benchmark::State& state) {
    auto& objects = Part();
    double v = 0;
    for (auto _ : state) {
        for (Object* o : objects) OM_set_real(o, Small::lengthAttId, v += 1.0);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// The first N objects of the part (10^4, 10^5, 10^6) in allocation order, or the
// same objects in a random order, which defeats the hardware's prefetching: at
// 10^6 each object is then a cache miss of its own.
std::vector<Object*> FirstObjects(int n, bool shuffled) {
    auto& objects = Part();
    std::vector<Object*> first(objects.begin(), objects.begin() + n);
    if (shuffled) std::shuffle(first.begin(), first.end(), std::mt19937(12345));
    return first;
}

// The calling thread's processor time: on a shared machine, the time the thread
// waited for a processor does not count.
double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs `setUp`, the timed `body` and `tearDown` once per iteration; the time
// per object is that of the bodies alone.
template <class SetUp, class Body, class TearDown>
void TimePerObject(benchmark::State& state, std::size_t objects, SetUp setUp, Body body, TearDown tearDown) {
    double seconds = 0;
    for (auto _ : state) {
        setUp();
        const double t0 = ThreadSeconds();
        body();
        const double t1 = ThreadSeconds();
        tearDown();
        state.SetIterationTime(t1 - t0);
        seconds += t1 - t0;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(objects));
    PerObject(state, seconds, static_cast<int>(state.iterations() * objects));
}

// A plain write of a value of each of the first N objects, without undo: the
// cost of reaching the object and storing, beside which the logged write below
// shows logging's own share.
void BM_TypedWriteUnlogged(benchmark::State& state) {
    const std::vector<Object*> objects = FirstObjects(static_cast<int>(state.range(0)), state.range(1) != 0);
    double v = 0;
    TimePerObject(
        state, objects.size(), [] {},
        [&] {
            for (Object* o : objects) OM_set_real(o, Small::lengthAttId, v += 1.0);
        },
        [] {});
}

// The first write of an object inside an undo mark, which records the object:
// ns per object when the mark logs the first N objects of the part. The cost
// stays flat when logging grows without moving old entries and reuses the
// memory of the marks before.
//
// The time includes reaching each object, which grows with N as the objects
// leave the processor's caches whatever the log does. Each iteration therefore
// also times a plain write of the same objects just before the mark is set
// ("unlogged_ns"); "log_ns" = ns_per_object - unlogged_ns is logging's own
// cost per object, the part a log that grows without moving old entries keeps flat.
void BM_TypedWriteLogged(benchmark::State& state) {
    const std::vector<Object*> objects = FirstObjects(static_cast<int>(state.range(0)), state.range(1) != 0);
    OM_undo_mark_t mark = 0;
    double unlogged = 0, v = 0;
    TimePerObject(
        state, objects.size(),
        [&] {
            const double t0 = ThreadSeconds();
            for (Object* o : objects) OM_set_real(o, Small::lengthAttId, v += 1.0);
            unlogged += ThreadSeconds() - t0;
            mark = OM_set_undo_mark();
        },
        [&] {
            for (Object* o : objects) OM_set_real(o, Small::lengthAttId, 1.0);
        },
        [&] { OM_rollback_to_mark(mark); });
    const double writes = static_cast<double>(state.iterations()) * static_cast<double>(objects.size());
    state.counters["unlogged_ns"] = unlogged * 1e9 / writes;
    state.counters["log_ns"] = state.counters["ns_per_object"] - state.counters["unlogged_ns"];
}

// The logged write's growth: the first N objects (allocation order) beside the
// first 10^4, in one benchmark whose two sizes alternate (N first, then 10^4
// first), each timed in thread processor time, so that both see the same load
// and the same heap; on a shared machine two benchmarks run one after the
// other do not. The 10^4 case runs N / 10^4 times per iteration, so that both
// write as many objects. Counters per object: "ours_cpu_ns" (the logged write
// at N), "ref_cpu_ns" (at 10^4), "ratio"; "ours_log_ns" and "ref_log_ns" are
// logging's own share (the logged write less a plain write of the same
// objects just before the mark), "log_ratio" their ratio; the logged writes'
// instructions and cache misses per object where the machine counts them
// (testsupport/thread_counters.h), which the load does not move.
void BM_TypedWriteLoggedGrowth(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    constexpr int kSmall = 10000;
    const std::vector<Object*> large = FirstObjects(n, false);
    const std::vector<Object*> small = FirstObjects(kSmall, false);
    const int smallRuns = std::max(1, n / kSmall);
    double v = 0;
    struct Times {
        double logged = 0, plain = 0;
        testsupport::ThreadCounters::Counts counts;  // of the logged writes
    };
    testsupport::ThreadCounters counters;
    // One logged write of every object of `objects`, after a plain one.
    auto once = [&v, &counters](const std::vector<Object*>& objects, Times& t) {
        double t0 = ThreadSeconds();
        for (Object* o : objects) OM_set_real(o, Small::lengthAttId, v += 1.0);
        t.plain += ThreadSeconds() - t0;
        const OM_undo_mark_t mark = OM_set_undo_mark();
        t0 = ThreadSeconds();
        t.counts += counters.Measure([&] {
            for (Object* o : objects) OM_set_real(o, Small::lengthAttId, 1.0);
        });
        t.logged += ThreadSeconds() - t0;
        OM_rollback_to_mark(mark);
    };
    Times atLarge, atSmall;
    bool largeFirst = true;
    for (auto _ : state) {
        if (largeFirst) once(large, atLarge);
        for (int i = 0; i < smallRuns; ++i) once(small, atSmall);
        if (!largeFirst) once(large, atLarge);
        largeFirst = !largeFirst;
    }
    const double writes = static_cast<double>(state.iterations()) * static_cast<double>(large.size());
    const double smallWrites = static_cast<double>(state.iterations()) * smallRuns * kSmall;
    state.counters["ours_cpu_ns"] = atLarge.logged * 1e9 / writes;
    state.counters["ref_cpu_ns"] = atSmall.logged * 1e9 / smallWrites;
    state.counters["ratio"] = state.counters["ours_cpu_ns"] / state.counters["ref_cpu_ns"];
    state.counters["ours_log_ns"] = (atLarge.logged - atLarge.plain) * 1e9 / writes;
    state.counters["ref_log_ns"] = (atSmall.logged - atSmall.plain) * 1e9 / smallWrites;
    state.counters["log_ratio"] = state.counters["ours_log_ns"] / state.counters["ref_log_ns"];
    testsupport::ReportGrowthCounts(state, counters, atLarge.counts, writes, atSmall.counts, smallWrites);
}

// Ending the mark of the logged writes above, by a rollback (ns per object
// restored) or by discarding it (ns per object logged).
void EndLoggedMark(benchmark::State& state, void (*end)(OM_undo_mark_t)) {
    const std::vector<Object*> objects = FirstObjects(static_cast<int>(state.range(0)), false);
    OM_undo_mark_t mark = 0;
    TimePerObject(
        state, objects.size(),
        [&] {
            mark = OM_set_undo_mark();
            for (Object* o : objects) OM_set_real(o, Small::lengthAttId, 1.0);
        },
        [&] { end(mark); }, [] {});
}
void BM_RollbackLogged(benchmark::State& state) { EndLoggedMark(state, OM_rollback_to_mark); }
void BM_DiscardLogged(benchmark::State& state) { EndLoggedMark(state, OM_discard_undo_mark); }

void BM_CreateThenDelete(benchmark::State& state) {
    Register();
    std::vector<Object*> made(kObjects);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kObjects; ++i) made[i] = OM_create_object(SmallClassId);
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kObjects; ++i) OM_delete_object(made[i]);
        auto t2 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        state.counters["create_ns"] = std::chrono::duration<double>(t1 - t0).count() * 1e9 / kObjects;
        state.counters["delete_ns"] = std::chrono::duration<double>(t2 - t1).count() * 1e9 / kObjects;
    }
}

void BM_Save(benchmark::State& state) {
    Part();
    OM_rog_t group = TAG_ask_group_of_name("bench-part");
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        OM_save_root_object_group(group, PartFile().c_str());
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        PerObject(state, std::chrono::duration<double>(t1 - t0).count(), kObjects);
    }
}

void BM_Load(benchmark::State& state) {
    Part();
    OM_save_root_object_group(TAG_ask_group_of_name("bench-part"), PartFile().c_str());
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        OM_rog_t loaded = OM_load_root_object_group(PartFile().c_str(), "bench-loaded");
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        PerObject(state, std::chrono::duration<double>(t1 - t0).count(), kObjects);
        OM_delete_root_object_group(loaded);
    }
    std::remove(PartFile().c_str());
}

BENCHMARK(BM_TypedRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedReadHot);
BENCHMARK(BM_TypedWriteHot);
// N objects (10^4, 10^5, 10^6), in allocation order (0) or a random order (1);
// about 2 * 10^6 writes per repetition whatever N.
template <class Fn>
void RegisterBySize(const char* name, Fn fn, bool orders) {
    for (int order : orders ? std::vector<int>{0, 1} : std::vector<int>{0}) {
        for (int n : {10000, 100000, 1000000}) {
            benchmark::RegisterBenchmark(name, fn)
                ->Args({n, order})
                ->UseManualTime()
                ->Iterations(std::max(3, 2000000 / n))
                ->Repetitions(5)
                ->ReportAggregatesOnly()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}
const bool g_registeredBySize = [] {
    RegisterBySize("BM_TypedWriteUnlogged", BM_TypedWriteUnlogged, true);
    RegisterBySize("BM_TypedWriteLogged", BM_TypedWriteLogged, true);
    for (int n : {100000, 1000000})
        benchmark::RegisterBenchmark("BM_TypedWriteLoggedGrowth", BM_TypedWriteLoggedGrowth)
            ->Arg(n)
            ->Iterations(std::max(3, 4000000 / n))
            ->Unit(benchmark::kMillisecond);
    RegisterBySize("BM_RollbackLogged", BM_RollbackLogged, false);
    RegisterBySize("BM_DiscardLogged", BM_DiscardLogged, false);
    return true;
}();

BENCHMARK(BM_CreateThenDelete)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
