// Cost of associativity: 100,000 points on 1,000 curves (a third each lines, arcs
// and kernel B-spline edges), every curve moved, one update; beside it the same
// positions evaluated directly, one evaluator per curve. Also the bytes one
// associative point (with its scalar) takes in memory and in the part file.
// Run by hand: points_bench [points per curve] [location option].
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <vector>

#include "calculus/evaluator.h"
#include "curves/ARC.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "entity/es_line.h"
#include "entity/es_point.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "testsupport/curves.h"
#include "testsupport/kernel.h"
#include "testsupport/paths.h"
#include "tvkernel/tvkernel.h"

namespace {

// Process CPU time: the machine may be shared, and waiting is not the library's cost.
struct Clock {
    using time_point = std::chrono::duration<double>;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return time_point(static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec));
    }
};
constexpr int kCurves = 1000;
constexpr double kPi = std::numbers::pi;

double Seconds(Clock::time_point a, Clock::time_point b) { return (b - a).count(); }

// Resident memory of the process in bytes.
long Resident() {
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

struct Model {
    std::vector<tag_t> lines, arcs, edges;
    std::vector<int> bodies;  // the kernel sheet of each edge
    std::vector<tag_t> curves;
};

// A B-spline edge of a new kernel sheet of the given size (metres), linked to a new
// solid entity of the part.
tag_t BSplineEdge(tag_t part, Model& m, double size) {
    int sheet = testsupport::BSplineSheet(size);
    m.bodies.push_back(sheet);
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

Model BuildCurves(tag_t part, tag_t matrix) {
    Model m;
    for (int i = 0; i < kCurves; ++i) {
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
        RebuildEdge(m, i, 0.06 + 0.0001 * static_cast<double>(i) + 0.001 * by);
        UPDATE_log_entity_changed(m.edges[i]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int perCurve = argc > 1 ? std::atoi(argv[1]) : 100;
    const int option = argc > 2 ? std::atoi(argv[2]) : 1;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    const int points = perCurve * kCurves;
    testsupport::StartCurves();
    POINT_init_module();
    SCALAR_init_module();
    std::string path = testsupport::TempPath("points_bench.prt");
    std::remove(path.c_str());
    tag_t part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    tag_t matrix = testsupport::NewMatrix(part, x, y);
    Model m = BuildCurves(part, matrix);

    PART_save(part, nullptr);
    long fileCurves = FileSize(path);
    long before = Resident();
    auto t0 = Clock::now();
    std::vector<tag_t> made;
    made.reserve(points);
    for (tag_t curve : m.curves)
        for (int k = 0; k < perCurve; ++k) {
            double u = (k + 0.5) / perCurve;
            double value = option == 1 || option == 3 ? 100.0 * u : u;
            tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, value, 0);
            made.push_back(POINT_create_on_curve(part, SO_update_within_modeling, curve, scalar,
                                                 static_cast<POINT_on_curve_location_option_t>(option), false));
        }
    auto t1 = Clock::now();
    long after = Resident();
    PART_save(part, nullptr);
    long filePoints = FileSize(path);

    // One update after every curve moved (the kernel rebuilds are made before it).
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        MoveCurves(m, 0.5 + run);
        auto a = Clock::now();
        int failed = UPDATE_do_update();
        auto b = Clock::now();
        UPDATE_statistics_s stats = UPDATE_ask_last_statistics();
        if (failed || stats.evaluated != points)
            std::printf("run %d: %d failed, %d evaluated\n", run, failed, stats.evaluated);
        best = std::min(best, Seconds(a, b));
    }

    // The same positions straight from the evaluators: one evaluator per curve.
    double direct = 1e300;
    double checksum = 0.0;
    for (int run = 0; run < 3; ++run) {
        auto a = Clock::now();
        for (tag_t curve : m.curves) {
            CALC_CURVE_struct_s* evaluator = EVC_initialize(curve);
            double limits[2], p[3];
            EVC_ask_curve_limits(evaluator, limits);
            for (int k = 0; k < perCurve; ++k) {
                EVC_evaluate(evaluator, 0, limits[0] + (limits[1] - limits[0]) * (k + 0.5) / perCurve, p);
                checksum += p[0];
            }
            evcrvf(evaluator);
        }
        auto b = Clock::now();
        direct = std::min(direct, Seconds(a, b));
    }

    std::printf("points %d on %d curves (%zu lines, %zu arcs, %zu B-spline edges), location option %d\n", points,
                kCurves, m.lines.size(), m.arcs.size(), m.edges.size(), option);
    std::printf("creation:            %8.3f us per point\n", 1e6 * Seconds(t0, t1) / points);
    std::printf("update after a move: %8.3f us per point\n", 1e6 * best / points);
    std::printf("direct evaluation:   %8.3f us per point (checksum %g)\n", 1e6 * direct / points, checksum);
    std::printf("ratio:               %8.2f\n", best / direct);
    std::printf("memory:              %8.1f bytes per point (with its scalar)\n",
                static_cast<double>(after - before) / points);
    std::printf("part file:           %8.1f bytes per point (with its scalar)\n",
                static_cast<double>(filePoints - fileCurves) / points);
    PART_close(part);
    std::remove(path.c_str());
    for (int b : m.bodies) TK_ENTITY_delete(1, &b);
    return 0;
}
