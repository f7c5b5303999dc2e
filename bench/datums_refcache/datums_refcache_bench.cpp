// Foreign datum-axis references: a transient part of n datum axes, an id made of
// each, the part closed and built again from the same foreign data; each
// iteration resolves every id again (by its mode-0 checksum). Counters: the real
// time per resolution, the ids that did not find their own axis again, and the
// heap bytes one cached id takes.
//
// The reference manager of this host keeps an index of the part's checksums
// while nothing changes, made once after the rebuild (its cost falls into the
// first resolution), so a resolution costs about the same at every size; the
// sizes run to 10^5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bedrock/om_refcache.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/qk_reference.h"
#include "frames/daxis.h"
#include "instances/context.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/paths.h"
#include "testsupport/system_allocations.h"

using Orvo::Math::Point3;
using Orvo::OM::ReferenceId;

namespace {

struct Foreign {
    int count = 0;
    std::vector<tag_t> made;
};

// Datum axes of unit length along X, each at its own place.
void Build(tag_t part, void* data) {
    auto* foreign = static_cast<Foreign*>(data);
    foreign->made.clear();
    foreign->made.reserve(static_cast<std::size_t>(foreign->count));
    for (int i = 0; i < foreign->count; ++i) {
        const Point3 start{0.37 * (i % 97), 1.3 * (i / 97 % 103), 2.1 * (i / (97 * 103))};
        foreign->made.push_back(
            DAXIS_create_doubles(part, SO_update_within_modeling, start, {start.x + 1, start.y, start.z}));
    }
}

tag_t BuildPart(Foreign& foreign, const std::string& name) {
    return PART_build_transient_part(testsupport::TempPath("datums_refcache_" + name + ".prt").c_str(), PART_UNITS_MM,
                                     "ds-bench", PART_TRANSIENT_STABLE_NAMES, &Build, &foreign);
}

struct Scene {
    explicit Scene(int n) {
        LIBFIGUR_init_zwufun();
        Foreign first;
        first.count = n;
        again.count = n;
        const tag_t before = BuildPart(first, std::to_string(n) + "_first");
        ids.reserve(static_cast<std::size_t>(n));
        const std::size_t heap = testsupport::HeapBytesInUse();
        for (tag_t axis : first.made) ids.push_back(ReferenceId::CreateFromObject(TAG_ask_pointer_of_tag(axis)));
        bytesPerId = (static_cast<double>(testsupport::HeapBytesInUse()) - static_cast<double>(heap)) / n;
        PART_close(before);
        part = BuildPart(again, std::to_string(n) + "_again");
        file = TAG_ask_file_of_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)));
    }
    std::vector<ReferenceId*> ids;
    Foreign again;
    tag_t part = NULL_TAG;
    TAG_file_s* file = nullptr;
    double bytesPerId = 0.0;
};

void ResolveCase(benchmark::State& state, int n) {
    Scene scene(n);
    int wrong = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        wrong = 0;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < scene.ids.size(); ++i) {
            Orvo::OM::Object* found = scene.ids[i] ? scene.ids[i]->Resolve(scene.file) : nullptr;
            if (found != TAG_ask_pointer_of_tag(scene.again.made[i])) ++wrong;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    PART_close(scene.part);
    for (ReferenceId* id : scene.ids) OM_delete_object(id);
    const double resolutions = static_cast<double>(state.iterations()) * n;
    state.counters["ns_per_resolution"] = seconds * 1e9 / resolutions;
    state.counters["wrong"] = wrong;
    state.counters["bytes_per_id"] = scene.bytesPerId;
}

void RegisterCases() {
    for (int n : {1000, 3000, 10000, 100000})
        benchmark::RegisterBenchmark(("Datums/refcache/daxis_resolve/ids:" + std::to_string(n)).c_str(),
                                     [n](benchmark::State& state) { ResolveCase(state, n); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases); }
