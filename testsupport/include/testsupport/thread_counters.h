// Hardware event counts of the calling thread: instructions retired and cache
// misses (the last level's), read from the processor's counters through
// perf_event_open, user space only. Unlike processor time they do not move with
// the machine's load: another process neither adds instructions to this thread
// nor, much, misses to its own reads of memory, so a growth row (the same work
// at two sizes) reads a ratio the load leaves alone. Counters are not there on
// every machine (a virtual machine often gives none, or the kernel forbids
// them): `Available()` says, and a benchmark then reports time only.
// Linux only; benchmarks only (needs Google Benchmark).
#pragma once

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace testsupport {

class ThreadCounters {
public:
    struct Counts {
        double instructions = 0, cacheMisses = 0;
        Counts& operator+=(const Counts& o) {
            instructions += o.instructions;
            cacheMisses += o.cacheMisses;
            return *this;
        }
    };

    // Opens the two counters of the calling thread as one group (both run over
    // the same intervals); either failing leaves neither.
    ThreadCounters() {
        m_leader = Open(PERF_COUNT_HW_INSTRUCTIONS, -1);
        if (m_leader < 0) return;
        m_misses = Open(PERF_COUNT_HW_CACHE_MISSES, m_leader);
        if (m_misses < 0) {
            close(m_leader);
            m_leader = -1;
        }
    }
    ~ThreadCounters() {
        if (m_misses >= 0) close(m_misses);
        if (m_leader >= 0) close(m_leader);
    }
    ThreadCounters(const ThreadCounters&) = delete;
    ThreadCounters& operator=(const ThreadCounters&) = delete;

    bool Available() const { return m_leader >= 0; }

    // The counts of one call of `body` on this thread (zero when the counters
    // are not available).
    template <class Body>
    Counts Measure(Body&& body) {
        if (!Available()) {
            body();
            return {};
        }
        ioctl(m_leader, PERF_EVENT_IOC_RESET, PERF_IOC_FLAG_GROUP);
        ioctl(m_leader, PERF_EVENT_IOC_ENABLE, PERF_IOC_FLAG_GROUP);
        body();
        ioctl(m_leader, PERF_EVENT_IOC_DISABLE, PERF_IOC_FLAG_GROUP);
        // PERF_FORMAT_GROUP: the number of counters, then their values in order.
        std::uint64_t read[3] = {0, 0, 0};
        if (::read(m_leader, read, sizeof read) != static_cast<ssize_t>(sizeof read) || read[0] != 2) return {};
        return {static_cast<double>(read[1]), static_cast<double>(read[2])};
    }

private:
    static int Open(std::uint64_t event, int group) {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = event;
        attr.disabled = group < 0 ? 1 : 0;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        attr.read_format = PERF_FORMAT_GROUP;
        return static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, group, 0));
    }

    int m_leader = -1, m_misses = -1;
};

// The counters of a growth row, per object: "ours_instructions" and
// "ours_cache_misses" of the larger size over `oursObjects`, "ref_..." of the
// smaller over `refObjects`, and their ratios "instructions_ratio" and
// "cache_miss_ratio"; "hardware_counters" 1 when they were read, 0 (and none of
// the others) when this machine gives no counters.
inline void ReportGrowthCounts(benchmark::State& state, const ThreadCounters& counters,
                               const ThreadCounters::Counts& ours, double oursObjects,
                               const ThreadCounters::Counts& ref, double refObjects) {
    state.counters["hardware_counters"] = counters.Available() ? 1 : 0;
    if (!counters.Available() || oursObjects <= 0 || refObjects <= 0) return;
    state.counters["ours_instructions"] = ours.instructions / oursObjects;
    state.counters["ref_instructions"] = ref.instructions / refObjects;
    state.counters["ours_cache_misses"] = ours.cacheMisses / oursObjects;
    state.counters["ref_cache_misses"] = ref.cacheMisses / refObjects;
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    state.counters["instructions_ratio"] = ratio(ours.instructions / oursObjects, ref.instructions / refObjects);
    state.counters["cache_miss_ratio"] = ratio(ours.cacheMisses / oursObjects, ref.cacheMisses / refObjects);
}

}  // namespace testsupport
