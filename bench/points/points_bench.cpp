// Cost of associativity: points on curves (a third each lines, arcs and kernel
// B-spline edges), every curve moved, one update; beside it, interleaved within
// the same run, the same positions straight from the evaluators, one evaluator
// per curve, each value turned into a parameter as the points turn it for their
// location option: the parameter options scale it, the arc-length options take
// the curve's length once per curve (as the points on one curve share it) and
// invert the arc length by the same search. Both in thread processor time; the
// moves (the kernel rebuilding the edges' sheets) are not timed.
//   Points/update/points:P/curves:C/option:O   per point: "ours_cpu_ns" (the
//       update), "ref_cpu_ns" (the direct evaluation), "ratio", and
//       "create_cpu_ns" (making a point with its scalar)
//   Points/growth/points:P/curves:C/option:O   the update per point on C curves
//       ("ours_cpu_ns") and on C / 10 curves ("ref_cpu_ns"), the two scenes in one
//       process, their updates alternating
//   Points/memory/points:P/curves:C/option:O   (10^5 points, options 1 and 3)
//       bytes per point with its scalar,
//       measured in a process of its own (this program run with --memory), so
//       that no block freed by an earlier case is taken again, and without this
//       program's own lists of the tags made: "scalar_B" (the
//       scalars), "point_B" (the points, their definitions and the reference
//       index's entries of their references, with the update log of their
//       creation), "update_B" (what the first update after a move adds: the
//       update engine's tables and scratch), "total_B", "file_B" (the part file)
// By hand: points_bench --memory POINTS_PER_CURVE CURVES OPTION prints them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/ARC.h"
#include "curves/arc_services.h"
#include "curves/curve_services.h"
#include "curves/line_services.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/kernel.h"
#include "testsupport/paths.h"
#include "testsupport/system_allocations.h"
#include "testsupport/thread_counters.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Arc lengths (option 2) go up to this share of each curve's length at creation:
// the moves shorten the lines by up to 5 % (arcs and edges only grow), and a
// point beyond its curve would fail.
constexpr double kArcLengthShare = 0.9;

long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

struct Model {
    std::vector<tag_t> lines, arcs, edges;
    std::vector<int> bodies;    // the kernel sheet of each edge
    std::vector<double> sizes;  // the size of each edge's first sheet
    std::vector<tag_t> curves;
};

// A B-spline edge of a new kernel sheet of the given size (metres), linked to a new
// solid entity of the part.
tag_t BSplineEdge(tag_t part, Model& m, double size) {
    int sheet = testsupport::BSplineSheet(size);
    m.bodies.push_back(sheet);
    m.sizes.push_back(size);
    PX_create_body_entities(part, sheet);
    return pxlook(testsupport::EdgesOf(sheet).front());
}

// The kernel rebuilds edge i's sheet at a new size: the host edge is linked to the
// new kernel edge and the old sheet goes.
void RebuildEdge(Model& m, std::size_t i, double size) {
    int sheet = testsupport::BSplineSheet(size);
    PX_set_ptag_of_zw_eid(m.edges[i], testsupport::EdgesOf(sheet).front());
    TK_ENTITY_delete(1, &m.bodies[i]);
    m.bodies[i] = sheet;
}

Model BuildCurves(tag_t part, tag_t matrix, int count) {
    Model m;
    for (int i = 0; i < count; ++i) {
        double s = 1.0 + i;
        if (i % 3 == 0) {
            const double c[6] = {s, 0, 0, s + 10, 5, 1};
            tag_t line = NULL_TAG;
            ES_create_line_in_part(part, c, &line);
            m.lines.push_back(line);
            m.curves.push_back(line);
        } else if (i % 3 == 1) {
            tag_t arc = OM_ask_object_tag(
                Orvo::ARCFactory::object(part, 0.0, 1.5 * kPi, 3.0, {s, s, 0}, matrix, false, true));
            m.arcs.push_back(arc);
            m.curves.push_back(arc);
        } else {
            tag_t edge = BSplineEdge(part, m, 0.05 + 0.0001 * i);
            m.edges.push_back(edge);
            m.curves.push_back(edge);
        }
    }
    return m;
}

void MoveCurves(Model& m, double by) {
    for (tag_t line : m.lines) {
        double c[6];
        ES_ask_coordinates_of_line(line, c);
        LINE_set_end_points(line, {c[0] + by, c[1], c[2]}, {c[3], c[4] + by, c[5]});
        UPDATE_log_entity_changed(line);
    }
    for (tag_t arc : m.arcs) {
        auto* object = Orvo::OM::TagToPointer<Orvo::ARC>(arc);
        Orvo::Math::Point3 centre = object->ask_center_in_relative_coords();
        const double data[6] = {0.0, 1.5 * kPi, centre.x + by, centre.y, centre.z, object->ask_radius() + by};
        ARC_set_data(arc, data);
        UPDATE_log_entity_changed(arc);
    }
    for (std::size_t i = 0; i < m.edges.size(); ++i) {
        RebuildEdge(m, i, m.sizes[i] * (1.0 + 0.02 * by));
        UPDATE_log_entity_changed(m.edges[i]);
    }
}


void StartOnce() {
    static bool started = [] {
        testsupport::StartCurves();
        POINT_init_module();
        SCALAR_init_module();
        return true;
    }();
    (void)started;
}

// The value of the k-th of `perCurve` points on a curve, in the option's terms.
double ValueOf(int k, int perCurve, int option, double length) {
    const double u = (k + 0.5) / perCurve;
    switch (option) {
    case POINT_on_curve_parameter: return u;
    case POINT_on_curve_arc_length: return u * kArcLengthShare * length;
    default: return 100.0 * u;
    }
}

// Length of a curve over its limits, as the points measure it.
double LengthOf(CALC_CURVE_struct_s* evaluator, const double limits[2]) {
    return ev_crv_length(evaluator, limits, 0.0);
}

// A part with its curves and the points on them.
struct Scene {
    std::string path;
    tag_t part = NULL_TAG;
    Model m;
    int perCurve, option;
    std::vector<double> values;  // of the points, curve by curve
    std::vector<tag_t> points;
    double moved = 0.0;

    Scene(int curves, int perCurve_, int option_, const char* name = "points_bench.prt")
        : perCurve(perCurve_), option(option_) {
        StartOnce();
        path = testsupport::TempPath(name);
        std::remove(path.c_str());
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        tag_t matrix = testsupport::NewMatrix(part, x, y);
        m = BuildCurves(part, matrix, curves);
        values.reserve(static_cast<std::size_t>(curves) * perCurve);
        for (tag_t curve : m.curves) {
            double length = 0.0;
            if (option == POINT_on_curve_arc_length) {
                CALC_CURVE_struct_s* evaluator = EVC_initialize(curve);
                double limits[2];
                EVC_ask_curve_limits(evaluator, limits);
                length = LengthOf(evaluator, limits);
                evcrvf(evaluator);
            }
            for (int k = 0; k < perCurve; ++k) values.push_back(ValueOf(k, perCurve, option, length));
        }
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() {
        PART_close(part);
        std::remove(path.c_str());
        for (int b : m.bodies) TK_ENTITY_delete(1, &b);
    }

    std::size_t Count() const { return values.size(); }

    // The scalars of the points, appended to `scalars`.
    std::vector<tag_t> MakeScalars(std::vector<tag_t> scalars = {}) {
        scalars.reserve(scalars.size() + values.size());
        for (double v : values) scalars.push_back(SCALAR_create_double(part, SO_update_within_modeling, v, 0));
        return scalars;
    }

    void MakePoints(const std::vector<tag_t>& scalars) {
        points.reserve(values.size());
        std::size_t i = 0;
        for (tag_t curve : m.curves)
            for (int k = 0; k < perCurve; ++k, ++i)
                points.push_back(POINT_create_on_curve(part, SO_update_within_modeling, curve, scalars[i],
                                                       static_cast<POINT_on_curve_location_option_t>(option), false));
    }

    void Move() {
        moved += 1.0;
        MoveCurves(m, moved - 0.5);
    }

    // The update of every point; false when a point failed or was left out.
    bool Update() {
        const int failed = UPDATE_do_update();
        const UPDATE_statistics_s stats = UPDATE_ask_last_statistics();
        return failed == 0 && stats.evaluated >= static_cast<int>(Count());
    }

    // The points' positions from the evaluators: the same values, turned into
    // parameters as the points turn them.
    double Direct() const {
        double checksum = 0.0;
        std::size_t i = 0;
        for (tag_t curve : m.curves) {
            CALC_CURVE_struct_s* evaluator = EVC_initialize(curve);
            double limits[2], p[3];
            EVC_ask_curve_limits(evaluator, limits);
            const bool arcLength = option == POINT_on_curve_arc_length || option == POINT_on_curve_percent_arc_length;
            const double length = arcLength ? LengthOf(evaluator, limits) : 0.0;
            for (int k = 0; k < perCurve; ++k, ++i) {
                const double v = values[i];
                double u = v;
                if (option == POINT_on_curve_percent_parameter) u = v * 0.01;
                if (arcLength) {
                    const double percent = option == POINT_on_curve_arc_length ? v * 100.0 / length : v;
                    u = CURVE_ask_para_at_percentage(evaluator, limits, length, percent, true);
                }
                EVC_evaluate(evaluator, 0, limits[0] + (limits[1] - limits[0]) * u, p);
                checksum += p[0];
            }
            evcrvf(evaluator);
        }
        return checksum;
    }
};

struct Memory {
    double scalar = 0, point = 0, update = 0, total = 0, file = 0;
};

// The bytes per point of a scene, made in this process (which should have
// freed nothing before, so that every block counted comes from the system).
Memory MeasureMemory(int curves, int perCurve, int option) {
    Scene scene(curves, perCurve, option);
    PART_save(scene.part, nullptr);
    const long fileCurves = FileSize(scene.path);
    const double n = static_cast<double>(scene.Count());
    auto per = [n](std::size_t after, std::size_t before) {
        return (static_cast<double>(after) - static_cast<double>(before)) / n;
    };
    // This program's own lists of the tags made take their room before it counts.
    std::vector<tag_t> scalars;
    scalars.reserve(scene.Count());
    scene.points.reserve(scene.Count());
    const std::size_t h0 = testsupport::HeapBytesInUse();
    scalars = scene.MakeScalars(std::move(scalars));
    const std::size_t h1 = testsupport::HeapBytesInUse();
    scene.MakePoints(scalars);
    const std::size_t h2 = testsupport::HeapBytesInUse();
    scene.Move();
    const std::size_t h3 = testsupport::HeapBytesInUse();
    scene.Update();
    const std::size_t h4 = testsupport::HeapBytesInUse();
    Memory bytes;
    bytes.scalar = per(h1, h0);
    bytes.point = per(h2, h1);
    bytes.update = per(h4, h3);
    bytes.total = bytes.scalar + bytes.point + bytes.update;
    PART_save(scene.part, nullptr);
    bytes.file = static_cast<double>(FileSize(scene.path) - fileCurves) / n;
    return bytes;
}

constexpr const char* kMemoryFlag = "--memory";

// The memory figures of a scene from this program run with --memory.
bool MemoryOfProcess(int curves, int perCurve, int option, Memory* bytes) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return false;
    self[length] = '\0';
    char command[4200];
    std::snprintf(command, sizeof command, "'%s' %s %d %d %d", self, kMemoryFlag, perCurve, curves, option);
    FILE* child = popen(command, "r");
    if (!child) return false;
    char line[512];
    bool found = false;
    while (std::fgets(line, sizeof line, child))
        found = found || std::sscanf(line, "bytes per point: scalar %lf point %lf update %lf total %lf file %lf",
                                     &bytes->scalar, &bytes->point, &bytes->update, &bytes->total, &bytes->file) == 5;
    return pclose(child) == 0 && found;
}

void UpdateCase(benchmark::State& state, int curves, int perCurve, int option) {
    Scene scene(curves, perCurve, option);
    const double create = testsupport::ThreadTime([&] { scene.MakePoints(scene.MakeScalars()); });
    bool ok = true;
    double checksum = 0.0;
    testsupport::InterleavedPair(
        state, static_cast<int>(scene.Count()), [&] { ok = scene.Update() && ok; }, [&] { checksum += scene.Direct(); },
        [&] { scene.Move(); });
    benchmark::DoNotOptimize(checksum);
    if (!ok) return state.SkipWithError("a point failed or was not updated");
    state.counters["create_cpu_ns"] = create / static_cast<double>(scene.Count());
}

// The same points on 10 times as many curves, 10 times fewer on each: both scenes
// live in one process (two parts) and their updates alternate, so that both see
// the same heap and the same load. "ours_cpu_ns" is the update per point on
// `curves` curves, "ref_cpu_ns" on a tenth of them; instructions and cache misses
// of both where the machine counts them (testsupport/thread_counters.h).
void GrowthCase(benchmark::State& state, int curves, int perCurve, int option) {
    Scene few(curves / 10, perCurve * 10, option, "points_bench_few.prt");
    few.MakePoints(few.MakeScalars());
    Scene many(curves, perCurve, option, "points_bench_many.prt");
    many.MakePoints(many.MakeScalars());
    bool ok = true;
    testsupport::ThreadCounters counters;
    testsupport::ThreadCounters::Counts countsMany, countsFew;
    auto update = [&](Scene& scene) {
        scene.Move();
        return testsupport::ThreadTime([&] {
            (&scene == &many ? countsMany : countsFew) += counters.Measure([&] { ok = scene.Update() && ok; });
        });
    };
    double onMany = 0, onFew = 0;
    bool manyFirst = true;
    for (auto _ : state) {
        if (manyFirst) onMany += update(many);
        onFew += update(few);
        if (!manyFirst) onMany += update(many);
        manyFirst = !manyFirst;
    }
    if (!ok) return state.SkipWithError("a point failed or was not updated");
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(many.Count());
    state.counters["ours_cpu_ns"] = onMany / n;
    state.counters["ref_cpu_ns"] = onFew / n;
    state.counters["ratio"] = onFew > 0 ? onMany / onFew : 0.0;
    testsupport::ReportGrowthCounts(state, counters, countsMany, n, countsFew, n);
}

void MemoryCase(benchmark::State& state, int curves, int perCurve, int option) {
    Memory bytes;
    const bool ok = MemoryOfProcess(curves, perCurve, option, &bytes);
    for (auto _ : state) {
    }
    if (!ok) return state.SkipWithError("the memory process failed");
    state.counters["scalar_B"] = bytes.scalar;
    state.counters["point_B"] = bytes.point;
    state.counters["update_B"] = bytes.update;
    state.counters["total_B"] = bytes.total;
    state.counters["file_B"] = bytes.file;
}

std::string Name(const char* what, int curves, int perCurve, int option) {
    return std::string("Points/") + what + "/points:" + std::to_string(curves * perCurve) +
           "/curves:" + std::to_string(curves) + "/option:" + std::to_string(option);
}

void Register() {
    // 10^5 points on 10^3 curves in every option; 10^6 on 10^3 and on 10^4 curves
    // in a parameter option (in the arc-length options the search for the
    // parameter, about 9 us a point, is most of the time, as the direct
    // evaluation shows at 10^5).
    struct Size {
        int curves, perCurve, iterations;
        std::vector<int> options;
    };
    const Size sizes[] = {{1000, 100, 3, {0, 1, 2, 3}}, {1000, 1000, 3, {1}}, {10000, 100, 3, {1}}};
    benchmark::RegisterBenchmark("Points/growth/points:1000000/curves:10000/option:1",
                                 [](benchmark::State& s) { GrowthCase(s, 10000, 100, 1); })
        ->Iterations(4)
        ->Unit(benchmark::kMillisecond);
    for (const Size& size : sizes)
        for (int option : size.options) {
            const int c = size.curves, p = size.perCurve;
            benchmark::RegisterBenchmark(Name("update", c, p, option).c_str(),
                                         [=](benchmark::State& s) { UpdateCase(s, c, p, option); })
                ->Iterations(size.iterations)
                ->Unit(benchmark::kMillisecond);
            if (p * c <= 100000 && option % 2 == 1)
                benchmark::RegisterBenchmark(Name("memory", c, p, option).c_str(), [=](benchmark::State& s) {
                    MemoryCase(s, c, p, option);
                })->Iterations(1);
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kMemoryFlag) == 0) {
        const int perCurve = argc > 2 ? std::atoi(argv[2]) : 100;
        const int curves = argc > 3 ? std::atoi(argv[3]) : 1000;
        const int option = argc > 4 ? std::atoi(argv[4]) : 1;
        const Memory bytes = MeasureMemory(curves, perCurve, option);
        std::printf("bytes per point: scalar %.1f point %.1f update %.1f total %.1f file %.1f\n", bytes.scalar,
                    bytes.point, bytes.update, bytes.total, bytes.file);
        return 0;
    }
    return testsupport::RunRegisteredBenchmarks(argc, argv, Register);
}
