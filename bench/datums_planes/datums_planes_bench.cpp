// Datum planes through three points, and planes offset from them: n datum planes
// in one part, each through three points of its own, and n planes at a distance
// from them. Every point moves (its coordinates written and logged; untimed),
// then one update places all 2n planes. Timed per plane, in thread processor time
// and interleaved within one run:
//   ours    the update of the 2n planes;
//   ref     OpenCASCADE on the same points: gce_MakePln through the three, then
//           gp_Pln::Translated by the distance along its normal (plain values:
//           no shapes, no handles), two planes per pair;
//   engine  the update of 2n moved per-part frames, each moved a little before
//           (untimed), whose definition only reads a stored matrix: what the
//           update engine costs per object that changes.
// Counters: "ours_cpu_ns", "ref_cpu_ns", "engine_cpu_ns" (per plane), "ratio"
// (ours / ref), "excess_ratio" ((ours - engine) / ref: the aim is at most 2),
// "dist" (the largest distance of a point from the plane made through it, of an
// offset plane's origin from the reference's offset plane, and of the reference's
// origin from ours), "angle" (the largest angle in radians between a normal of
// ours and the reference's) and "failed" (planes that did not update).
//
// Datums/planes/against_points: the object model's cost of a datum plane beside
// an associative point's. n datum planes through three points of their own (no
// offset planes) and, in the same part, n points on lines of their own, each
// with its scalar (percent parameter 50); every plane's points move, or every
// line moves (untimed), and one update follows, the two alternating. Counters
// per object, in thread processor time: "ours_cpu_ns" (a plane's update),
// "ref_cpu_ns" (a point's), "ratio", and "failed" (planes or points that did
// not update).
#include <gce_MakePln.hxx>
#include <gp_Pln.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/es_line.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/dplane.h"
#include "frames/dplane_constraint.h"
#include "instances/context.h"
#include "curves/line_services.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "solidshape/abc_plane_data.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/engine_cost_pair.h"
#include "testsupport/paths.h"
#include "xforms/XFORM.h"
#include "xforms/xform_pilo.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
constexpr SO_update_option_t kOption = SO_update_within_modeling;

// One datum plane with its points, the plane offset from it, and the values the
// points hold after the last move.
struct Pair {
    tag_t points[3];
    tag_t plane;
    tag_t offset;
    double distance;
    gp_Pnt at[3];
    Point3 base;
};

class Scene {
public:
    // `offsets`: each datum plane has a plane offset from it.
    explicit Scene(int planes, bool offsets = true) {
        LIBFIGUR_init_zwufun();
        m_path = testsupport::TempPath("datums_planes_bench.prt");
        std::remove(m_path.c_str());
        PART_create_part(m_path.c_str(), PART_UNITS_MM, &m_part);
        CONTEXT_set_work_part(m_part);
        CONTEXT_set_root_part_quiet(m_part);
        const Point3 origin{0, 0, 0};
        const Vector3 x{1, 0, 0}, y{0, 1, 0};
        m_pairs.resize(static_cast<std::size_t>(planes));
        for (int i = 0; i < planes; ++i) {
            Pair& p = m_pairs[static_cast<std::size_t>(i)];
            p.base = {static_cast<double>(i % 97), static_cast<double>((i / 97) % 89), i / 8633.0};
            p.distance = 2.0 + 0.001 * (i % 1000);
            SetValues(p, 1.0);
            for (int k = 0; k < 3; ++k) ES_create_point_in_part(m_part, Coords(p.at[k]).data(), &p.points[k]);
            p.plane = Make({{DPLANE_CON_THROUGH, p.points[0], 0.0},
                            {DPLANE_CON_THROUGH, p.points[1], 0.0},
                            {DPLANE_CON_THROUGH, p.points[2], 0.0}});
            if (offsets) p.offset = Make({{DPLANE_CON_DISTANCE, p.plane, p.distance}});
            for (int k = 0; k < (offsets ? 2 : 1); ++k)
                m_perPart.push_back(XFORM_create_moved_pilo_xform(m_part, kOption, &origin, &x, &y, 1.0));
        }
        m_ref.resize(m_pairs.size() * 2);
        m_offsets = offsets;
    }
    ~Scene() {
        UPDATE_clear_log();
        PART_close(m_part);
        std::remove(m_path.c_str());
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int Planes() const { return static_cast<int>(m_pairs.size() * (m_offsets ? 2 : 1)); }

    tag_t Part() const { return m_part; }

    // Every point moves, and is logged as changed.
    void MovePoints() {
        m_step = -m_step;
        for (Pair& p : m_pairs) {
            SetValues(p, m_step);
            for (int k = 0; k < 3; ++k) {
                POINT_set_coordinates(p.points[k], Coords(p.at[k]));
                UPDATE_log_entity_changed(p.points[k]);
            }
        }
    }


    // The reference: the plane through the three points, and the same plane moved
    // by the distance along its normal.
    void ComputeByHand() {
        for (std::size_t i = 0; i < m_pairs.size(); ++i) {
            const Pair& p = m_pairs[i];
            const gce_MakePln made(p.at[0], p.at[1], p.at[2]);
            m_ref[2 * i] = made.Value();
            m_ref[2 * i + 1] = m_ref[2 * i].Translated(gp_Vec(m_ref[2 * i].Axis().Direction()) * p.distance);
        }
    }

    struct Deviation {
        double distance = 0, angle = 0;
        int failed = 0;
    };

    // The planes of the last update against the reference on the same points.
    Deviation Deviations() {
        ComputeByHand();
        Deviation d;
        for (std::size_t i = 0; i < m_pairs.size(); ++i) {
            const Pair& p = m_pairs[i];
            for (int j = 0; j < (m_offsets ? 2 : 1); ++j) {
                const tag_t plane = j == 0 ? p.plane : p.offset;
                const gp_Pln& ref = m_ref[2 * i + static_cast<std::size_t>(j)];
                if (SO_ask_last_update_status(plane) == SO_update_failed) ++d.failed;
                const Point3 o = DPLANE_ask_point(plane);
                const Vector3 n = DPLANE_ask_direction(plane);
                const gp_Dir& r = ref.Axis().Direction();
                const double cosine = std::clamp(n.x * r.X() + n.y * r.Y() + n.z * r.Z(), -1.0, 1.0);
                // The angle of the normals, taken from the cross product where it is small.
                const double sine = std::hypot(n.y * r.Z() - n.z * r.Y(), n.z * r.X() - n.x * r.Z(),
                                               n.x * r.Y() - n.y * r.X());
                d.angle = std::max(d.angle, std::atan2(sine, cosine));
                d.distance = std::max(d.distance, ref.Distance(gp_Pnt(o.x, o.y, o.z)));
                const gp_Pnt& q = ref.Location();
                d.distance = std::max(d.distance,
                                      std::abs((q.X() - o.x) * n.x + (q.Y() - o.y) * n.y + (q.Z() - o.z) * n.z));
                if (j == 0)
                    for (const gp_Pnt& a : p.at)
                        d.distance = std::max(
                            d.distance, std::abs((a.X() - o.x) * n.x + (a.Y() - o.y) * n.y + (a.Z() - o.z) * n.z));
            }
        }
        return d;
    }

    // The frames on moved placements that measure the engine's own cost, and
    // where they are moved next.
    const std::vector<tag_t>& PlacementFrames() const { return m_perPart; }
    const double& Step() const { return m_step; }

private:
    struct Con {
        int type;
        tag_t geometry;
        double value;
    };

    tag_t Make(std::initializer_list<Con> cons) {
        CURVE_ABC_plane_data_s data;
        for (const Con& c : cons) ABC_plane_data_push(&data, c.type, c.geometry, c.value);
        const tag_t plane = DPLANE_create_constraint(m_part, kOption, &data, nullptr);
        ABC_clean_plane_data(&data);
        return plane;
    }

    static Point3 Coords(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }

    // The points at a step of +1 or -1: all of them move between steps, and the
    // plane through them turns.
    static void SetValues(Pair& p, double s) {
        const gp_Pnt b(p.base.x + 0.1 * s, p.base.y + 0.2 * s, p.base.z + 0.3 * s);
        p.at[0] = b;
        p.at[1] = b.Translated(gp_Vec(1, 0.1 * s, 0.05 * s));
        p.at[2] = b.Translated(gp_Vec(0.2 * s, 1, 0.3));
    }

    std::string m_path;
    tag_t m_part = NULL_TAG;
    std::vector<Pair> m_pairs;
    std::vector<tag_t> m_perPart;
    std::vector<gp_Pln> m_ref;
    double m_step = 1.0;
    bool m_offsets = true;
};

// Associative points on lines of their own, each with its scalar, in a part.
class PointsOnLines {
public:
    PointsOnLines(tag_t part, int count) {
        for (int i = 0; i < count; ++i) {
            const double x = i % 97, y = (i / 97) % 89, z = i / 8633.0;
            const double c[6] = {x, y, z, x + 1.0, y + 0.5, z + 0.25};
            tag_t line = NULL_TAG;
            ES_create_line_in_part(part, c, &line);
            const tag_t scalar = SCALAR_create_double(part, kOption, 50.0, 0);
            m_lines.push_back(line);
            m_points.push_back(
                POINT_create_on_curve(part, kOption, line, scalar, POINT_on_curve_percent_parameter, false));
        }
    }

    // Every line moves, and is logged as changed.
    void MoveLines() {
        m_step = -m_step;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            const double x = static_cast<double>(i % 97), y = static_cast<double>((i / 97) % 89),
                         z = static_cast<double>(i) / 8633.0;
            LINE_set_end_points(m_lines[i], {x + 0.1 * m_step, y, z}, {x + 1.0, y + 0.5 + 0.1 * m_step, z + 0.25});
            UPDATE_log_entity_changed(m_lines[i]);
        }
    }

    int Failed() const {
        int failed = 0;
        for (tag_t point : m_points) failed += SO_ask_last_update_status(point) == SO_update_failed;
        return failed;
    }

private:
    std::vector<tag_t> m_lines, m_points;
    double m_step = 1.0;
};

void Run(benchmark::State& state, int pairs) {
    Scene scene(pairs);
    testsupport::EngineCostPair(
        state, scene.Planes(), scene.PlacementFrames(), scene.Step(), [&] { scene.ComputeByHand(); },
        [&] { scene.MovePoints(); });
    const Scene::Deviation d = scene.Deviations();
    state.counters["dist"] = d.distance;
    state.counters["angle"] = d.angle;
    state.counters["failed"] = d.failed;
}

// A datum plane's update beside an associative point's, alternating within the run.
void RunAgainstPoints(benchmark::State& state, int count) {
    Scene scene(count, false);
    PointsOnLines points(scene.Part(), count);
    double planes = 0, onPoints = 0;
    bool planesFirst = true;
    auto updatePlanes = [&] {
        scene.MovePoints();
        planes += testsupport::ThreadTime([] { UPDATE_do_update(); });
    };
    auto updatePoints = [&] {
        points.MoveLines();
        onPoints += testsupport::ThreadTime([] { UPDATE_do_update(); });
    };
    for (auto _ : state) {
        if (planesFirst) updatePlanes();
        updatePoints();
        if (!planesFirst) updatePlanes();
        planesFirst = !planesFirst;
    }
    const double n = static_cast<double>(state.iterations()) * count;
    state.counters["ours_cpu_ns"] = planes / n;
    state.counters["ref_cpu_ns"] = onPoints / n;
    state.counters["ratio"] = onPoints > 0 ? planes / onPoints : 0.0;
    state.counters["failed"] = scene.Deviations().failed + points.Failed();
}

void RegisterCases() {
    // DATUMS_BENCH_PLANES=n makes n datum planes (and n offset planes) instead of
    // 10,000, DATUMS_BENCH_ITERATIONS=n runs the comparison with points n times
    // instead of 6 (profiling by hand).
    const char* count = std::getenv("DATUMS_BENCH_PLANES");
    const int pairs = count ? std::max(1, std::atoi(count)) : 10000;
    const std::string name = "Datums/planes/three_points_and_offset/planes:" + std::to_string(pairs);
    benchmark::RegisterBenchmark(name.c_str(), [pairs](benchmark::State& s) { Run(s, pairs); })
        ->Iterations(6)
        ->Unit(benchmark::kMillisecond);
    const std::string against = "Datums/planes/against_points/planes:" + std::to_string(pairs);
    const char* iterations = std::getenv("DATUMS_BENCH_ITERATIONS");
    benchmark::RegisterBenchmark(against.c_str(), [pairs](benchmark::State& s) { RunAgainstPoints(s, pairs); })
        ->Iterations(iterations ? std::max(1, std::atoi(iterations)) : 6)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases); }
