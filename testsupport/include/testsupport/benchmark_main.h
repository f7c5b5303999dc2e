// The main of a benchmark whose cases are registered at run time (names built
// from their parameters, references that may be missing): registers them, then
// runs Google Benchmark with the command line. Needs Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>

namespace testsupport {

inline int RunRegisteredBenchmarks(int argc, char** argv, void (*register_cases)()) {
    register_cases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace testsupport
