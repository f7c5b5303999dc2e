// Ours beside a reference in one benchmark: the two run alternately within every
// iteration (ours then the reference, then the reference then ours, so that
// neither always finds the caches as the other left them), each timed in the
// processor time of the calling thread. On a shared machine the time a thread
// waits for a processor is not the code's cost, and two benchmarks run one
// after the other see different loads; alternating within one run gives both
// the same. For one-thread code only: the time of other threads is not seen.
// Needs Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <vector>

namespace testsupport {

// The processor time of the calling thread, in nanoseconds.
inline double ThreadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e9 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec);
}

// What one reading of the thread clock adds to an interval (a system call, not
// negligible beside a timed batch of microseconds): the median of many
// back-to-back readings, taken once.
inline double ThreadClockOverhead() {
    static const double overhead = [] {
        std::vector<double> gaps(201);
        for (double& g : gaps) {
            const double a = ThreadNanoseconds();
            g = ThreadNanoseconds() - a;
        }
        std::nth_element(gaps.begin(), gaps.begin() + 100, gaps.end());
        return gaps[100];
    }();
    return overhead;
}

// The thread processor time of one call of `body`, in nanoseconds.
template <class Body>
double ThreadTime(Body&& body) {
    const double t0 = ThreadNanoseconds();
    body();
    return std::max(0.0, ThreadNanoseconds() - t0 - ThreadClockOverhead());
}

// Runs `ours` and `ref` (each making `calls` calls of what is compared) once per
// iteration, alternating their order, and reports per call the counters
// "ours_cpu_ns" and "ref_cpu_ns" (thread processor time) and their "ratio"; the
// table reads the counters. `prepare`, untimed, runs before every call of `ours`
// (the input that ours consumes, made afresh).
template <class Ours, class Ref, class Prepare>
void InterleavedPair(benchmark::State& state, int calls, Ours&& ours, Ref&& ref, Prepare&& prepare) {
    double o = 0, r = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        if (!oursFirst) r += ThreadTime(ref);
        prepare();
        o += ThreadTime(ours);
        if (oursFirst) r += ThreadTime(ref);
        oursFirst = !oursFirst;
    }
    const double n = static_cast<double>(state.iterations()) * calls;
    state.counters["ours_cpu_ns"] = o / n;
    state.counters["ref_cpu_ns"] = r / n;
    state.counters["ratio"] = r > 0 ? o / r : 0.0;
}

template <class Ours, class Ref>
void InterleavedPair(benchmark::State& state, int calls, Ours&& ours, Ref&& ref) {
    InterleavedPair(state, calls, ours, ref, [] {});
}

}  // namespace testsupport
