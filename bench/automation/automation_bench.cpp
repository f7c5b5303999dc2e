// Automation calls beside what they run: "CreateScalar" through its exported
// entry (the journaled wrapper, the class checks, the undo mark; no journal
// recording) against SCALAR_create_double, and a scalar's "Value" read and
// written by name through its property owner against the unjournalled read and
// the journalled write of the interface object. Ours and the reference alternate
// within each iteration, timed in thread processor time; the counters
// "ours_allocs" and "ref_allocs" are the system allocations per call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "automation/ja_scalar_collection.h"
#include "automation/ja_scalar_interface.h"
#include "bedrock/property.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "scalars/scalar.h"
#include "scriptor/interfaces.h"
#include "scriptor/property_mapper.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/paths.h"
#include "testsupport/system_allocations.h"

namespace {

// Batch size of the timed loops and also the divisor for the allocation counters, so the loops,
// the InterleavedPair argument and AllocationsPerCall must all keep using this one constant.
constexpr int kCalls = 1000;

// Leaves the new part as the work part and hands it to the caller, which has to close it.
tag_t NewPart(const char* name) {
    const std::string file = testsupport::TempPath(name);
    // The result is ignored because on a first run there is no leftover file to delete.
    std::remove(file.c_str());
    const tag_t part = PART_create_part(file.c_str(), PART_UNITS_MM, nullptr);
    CONTEXT_set_work_part(part);
    return part;
}

// The system allocations per call of `call`, after a first call.
template <class Call>
double AllocationsPerCall(Call&& call) {
    // The cast comes before the division so that fractions survive: 2500 allocations over 1000
    // calls give 2.5, not 2.
    return static_cast<double>(testsupport::SystemAllocationsOfRepeatedCalls(call, kCalls)) / kCalls;
}

void CreateScalar(benchmark::State& state) {
    const tag_t part = NewPart("automation_bench_create.prt");
    // The loop index doubles as the scalar's value, 0 to 999, and `ref` uses the same values, so
    // both sides create equal scalars.
    const auto ours = [&] {
        for (int i = 0; i < kCalls; ++i) {
            tag_t scalar = NULL_TAG;
            X0JA_SCALAR_COLLECTION_create_scalar(part, i, JA_SCALAR_dimensionality_type_Length,
                                                 JA_SMART_OBJECT_update_option_DontUpdate, &scalar);
            benchmark::DoNotOptimize(scalar);
        }
    };
    const auto ref = [&] {
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(SCALAR_create_double(part, SO_update_dont_update, i, SCALAR_dim_length));
    };
    testsupport::InterleavedPair(state, kCalls, ours, ref);
    // The closure makes a single call because AllocationsPerCall does the repeating. Passing
    // `ours` here would run its 1000 calls each time and inflate the figure a thousandfold.
    state.counters["ours_allocs"] = AllocationsPerCall([&] {
        tag_t scalar = NULL_TAG;
        X0JA_SCALAR_COLLECTION_create_scalar(part, 1, JA_SCALAR_dimensionality_type_Length,
                                             JA_SMART_OBJECT_update_option_DontUpdate, &scalar);
    });
    state.counters["ref_allocs"] = AllocationsPerCall(
        [&] { SCALAR_create_double(part, SO_update_dont_update, 1, SCALAR_dim_length); });
    PART_close(part);
}

void PropertyByName(benchmark::State& state, bool write) {
    const tag_t part = NewPart("automation_bench_property.prt");
    const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, 2.0, SCALAR_dim_length);
    // The property owner takes an object pointer while the interface takes the tag. The pointer,
    // the owner and both interfaces are looked up once here, which keeps the lookups out of the
    // timings.
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(scalar);
    Orvo::Property::Owner& owner = *Orvo::SCRIPTOR::PropertyMapper::GetPropertyOwner("Scalar");
    // The static_cast is unchecked, so the class name passed here must stay matched to
    // Scalar_Interface.
    auto& unjournalled = *static_cast<Orvo::SCRIPTOR::Scalar_Interface*>(
        Orvo::SCRIPTOR::ClassInitializer::GetUnjournalledInterface("Scalar"));
    auto& journalled = *static_cast<Orvo::SCRIPTOR::Scalar_Interface*>(
        Orvo::SCRIPTOR::ClassInitializer::GetJournalledInterface("Scalar"));
    // Built once and reused, so constructing it adds nothing to the write figures.
    const Orvo::Property::Double value(3.0);
    const auto oursOnce = [&] {
        if (write) {
            owner.SetProperty(object, "Value", &value);
        } else {
            // The caller owns the returned value. Freeing it on every read is therefore part of
            // our measured cost.
            std::unique_ptr<Orvo::Property::Value> read(owner.GetProperty(object, "Value"));
            benchmark::DoNotOptimize(read.get());
        }
    };
    const auto refOnce = [&] {
        if (write) {
            journalled.SetValue(scalar, 3.0);
        } else {
            double v = 0;
            unjournalled.GetValue(scalar, &v);
            benchmark::DoNotOptimize(v);
        }
    };
    // The test of `write` sits inside both closures, so each side pays for it equally.
    testsupport::InterleavedPair(
        state, kCalls,
        [&] {
            for (int i = 0; i < kCalls; ++i) oursOnce();
        },
        [&] {
            for (int i = 0; i < kCalls; ++i) refOnce();
        });
    state.counters["ours_allocs"] = AllocationsPerCall(oursOnce);
    state.counters["ref_allocs"] = AllocationsPerCall(refOnce);
    // Closed only after the counters are taken, since their closures still use the scalar.
    PART_close(part);
}

}  // namespace

int main(int argc, char** argv) {
    LIBFIGUR_init_zwufun();
    // Each batch adds 1000 scalars that nothing here deletes before PART_close, so a fixed count
    // bounds the part's growth; otherwise the library would choose the count by running time.
    benchmark::RegisterBenchmark("Automation/CreateScalar", CreateScalar)->Iterations(20);
    benchmark::RegisterBenchmark("Automation/PropertyRead", [](benchmark::State& s) { PropertyByName(s, false); });
    benchmark::RegisterBenchmark("Automation/PropertyWrite", [](benchmark::State& s) { PropertyByName(s, true); });
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so anything left over ends the program
    // before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
