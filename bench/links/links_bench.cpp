// Cost of a link: an assembly holds 10,000 each of extracted points, directions
// and axes, each through its own assembly-context frame (all frames share one
// context), whose sources lie in a component placed in the assembly. The sources
// move (every one of them), or the component moves; the interpart change logging
// that the host does is not timed, the one update that follows is. Beside it,
// interleaved within the same run, the same points and vectors are mapped by hand
// with the same 4x4 matrix: one batched Eigen product for the 30,000 points
// (the points, the directions' anchors and the axes' points) and one for the
// 20,000 vectors. Both in thread processor time, per linked object.
//   Links/sources/objects:N     the sources move, one update
//   Links/component/objects:N   the component moves: its context takes the new
//                               placement, the frames and the objects follow
// Counters: "ours_cpu_ns", "ref_cpu_ns" (per object), "ratio", and "dev_rel": the
// largest distance between an object's position or vector and the one mapped by
// hand, divided by the model size, after the last update; "create_us_per_object",
// the wall time of making the scene (each link updated as it is made) per object.
#include <Eigen/Dense>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/es_point.h"
#include "core/interpart.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "points/point.h"
#include "points/point_extract.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/component_link.h"
#include "testsupport/paths.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using RowMajor4 = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;

// Sources lie in a box of this size about the origin.
constexpr double kModelSize = 1000.0;

// A turn by `angle` about Z and a tilt by `tilt` about X, then a move: the
// component's placement in the assembly.
void Placement(double angle, double tilt, double tx, double ty, double tz, double m[16]) {
    const double c = std::cos(angle), s = std::sin(angle), ct = std::cos(tilt), st = std::sin(tilt);
    // Rz · Rx, rows.
    const double r[9] = {c, -s * ct, s * st, s, c * ct, -c * st, 0, st, ct};
    const double t[3] = {tx, ty, tz};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[4 * i + j] = r[3 * i + j];
        m[4 * i + 3] = t[i];
    }
    m[12] = m[13] = m[14] = 0;
    m[15] = 1;
}

class Scene {
public:
    explicit Scene(int n) : m_n(n) {
        LIBFIGUR_init_zwufun();
        m_componentPath = testsupport::TempPath("bench_links_component.prt");
        m_assemblyPath = testsupport::TempPath("bench_links_assembly.prt");
        std::remove(m_componentPath.c_str());
        std::remove(m_assemblyPath.c_str());
        m_component = PART_create_part(m_componentPath.c_str(), PART_UNITS_MM, nullptr);
        m_assembly = PART_create_part(m_assemblyPath.c_str(), PART_UNITS_MM, nullptr);
        Placement(0.4, 0.3, 120, -40, 15, m_placement);
        m_instance = OCC_create_instance(m_assembly, m_component, m_placement, "C");
        CONTEXT_set_work_part(m_assembly);
        CONTEXT_set_root_part_quiet(m_assembly);
        testsupport::ComponentLink link(m_assembly, m_instance);
        const tag_t base = link.NewFrame();
        m_context = link.Context();

        m_points.resize(3 * static_cast<std::size_t>(n));
        m_vectors.resize(2 * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const double u = static_cast<double>(i);
            const Point3 p{0.45 * kModelSize * std::sin(0.37 * u), 0.45 * kModelSize * std::cos(0.11 * u),
                           0.45 * kModelSize * std::sin(0.05 * u + 1)};
            const Vector3 d = Unit({std::cos(0.3 * u), std::sin(0.3 * u), 0.5});
            tag_t point = NULL_TAG;
            ES_create_point_in_part(m_component, p.data(), &point);
            const tag_t dirr = DIRR_create_doubles(m_component, SO_update_within_modeling, p, d);
            const tag_t axis = AXIS_create_doubles(m_component, SO_update_within_modeling, p, d);
            m_sourcePoints.push_back(point);
            m_sourceDirs.push_back(dirr);
            m_sourceAxes.push_back(axis);
            auto frame = [&] { return XFORM_copy_assy_context_xform(base, SO_update_within_modeling); };
            m_frames.push_back(frame());
            m_links.push_back(POINT_create_extract(m_assembly, SO_update_within_modeling, point, m_frames.back()));
            m_frames.push_back(frame());
            m_links.push_back(DIRR_create_extract(m_assembly, SO_update_within_modeling, dirr, m_frames.back()));
            m_frames.push_back(frame());
            m_links.push_back(AXIS_create_extract(m_assembly, SO_update_within_modeling, axis, m_frames.back()));
            for (int k = 0; k < 3; ++k) m_points[3 * i + k] = p;
            m_vectors[2 * i] = m_vectors[2 * i + 1] = d;
        }
        // The host's interpart update: geometry of linked parts is delayed.
        DUC_set_delayed_update(true);
        UPDATE_do_update();
        Refresh();
    }
    ~Scene() {
        DUC_set_delayed_update(false);
        UPDATE_clear_log();
        PART_close(m_assembly);
        PART_close(m_component);
        std::remove(m_componentPath.c_str());
        std::remove(m_assemblyPath.c_str());
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int Objects() const { return 3 * m_n; }

    // Moves every source a little (back and forth), and logs the links for an
    // interpart change, as the host's interpart change logging does.
    void MoveSources() {
        m_step = -m_step;
        for (int i = 0; i < m_n; ++i) {
            Point3& p = m_points[3 * i];
            p = {p.x + m_step, p.y - 0.5 * m_step, p.z + 0.25 * m_step};
            Vector3& d = m_vectors[2 * i];
            d = Unit({d.x + 0.01 * m_step, d.y, d.z - 0.01 * m_step});
            m_points[3 * i + 1] = m_points[3 * i + 2] = p;
            m_vectors[2 * i + 1] = d;
            POINT_set_coordinates(m_sourcePoints[i], p);
            DIRR_set_point(m_sourceDirs[i], p);
            DIRR_set_direction(m_sourceDirs[i], d);
            AXIS_set_point(m_sourceAxes[i], p);
            AXIS_set_direction(m_sourceAxes[i], d);
            UPDATE_log_entity_changed(m_sourcePoints[i]);
            UPDATE_log_entity_changed(m_sourceDirs[i]);
            UPDATE_log_entity_changed(m_sourceAxes[i]);
        }
        LogLinks();
    }

    // Moves the component (back and forth): its context takes the new placement
    // and is logged with the frames through it, and the links for an interpart
    // change.
    void MoveComponent() {
        m_step = -m_step;
        m_placement[3] += 10 * m_step;
        m_placement[11] -= 5 * m_step;
        OCC_set_instance_transform(m_instance, m_placement);
        m_context->UpdateTransformation();
        UPDATE_log_object_to_update(m_context);
        for (tag_t frame : m_frames) UPDATE_log_entity_to_update(frame);
        LogLinks();
        Refresh();
    }

    // The same mapping by hand: the points and the vectors through the context's
    // matrix, one product each.
    void MapByHand() {
        m_mappedPoints.noalias() = m_matrix * Homogeneous();
        m_mappedVectors.noalias() = m_matrix.topLeftCorner<3, 3>() * Vectors();
    }

    // The largest distance between a linked object's values and the ones mapped
    // by hand, over the model size.
    double RelativeDeviation() {
        MapByHand();
        double worst = 0;
        auto distance = [](const double* a, const Eigen::Vector3d& b) {
            return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                             (a[2] - b[2]) * (a[2] - b[2]));
        };
        for (int i = 0; i < m_n; ++i) {
            Point3 p;
            ES_ask_coordinates_of_point(m_links[3 * i], p.data());
            worst = std::max(worst, distance(p.data(), m_mappedPoints.col(3 * i).head<3>()));
            worst = std::max(
                worst, distance(DIRR_ask_point(m_links[3 * i + 1]).data(), m_mappedPoints.col(3 * i + 1).head<3>()));
            worst = std::max(worst, distance(DIRR_ask_direction(m_links[3 * i + 1]).data(),
                                             m_mappedVectors.col(2 * i).normalized()));
            worst = std::max(
                worst, distance(AXIS_ask_point(m_links[3 * i + 2]).data(), m_mappedPoints.col(3 * i + 2).head<3>()));
            worst = std::max(worst,
                             distance(AXIS_ask_direction(m_links[3 * i + 2]).data(), m_mappedVectors.col(2 * i + 1)));
        }
        return worst / kModelSize;
    }

private:
    static Vector3 Unit(const Vector3& v) {
        const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return {v.x / l, v.y / l, v.z / l};
    }
    void LogLinks() {
        for (tag_t link : m_links) IP_log_for_change(link);
    }
    void Refresh() {
        double t[16];
        m_context->GetTransform(t);
        m_matrix = Eigen::Map<const RowMajor4>(t);
    }
    Eigen::Map<const Eigen::Matrix<double, 3, Eigen::Dynamic>> PointBlock() const {
        return {m_points.front().data(), 3, static_cast<Eigen::Index>(m_points.size())};
    }
    Eigen::Matrix<double, 4, Eigen::Dynamic> Homogeneous() {
        Eigen::Matrix<double, 4, Eigen::Dynamic> h(4, m_points.size());
        h.topRows<3>() = PointBlock();
        h.row(3).setOnes();
        return h;
    }
    Eigen::Map<const Eigen::Matrix<double, 3, Eigen::Dynamic>> Vectors() const {
        return {m_vectors.front().data(), 3, static_cast<Eigen::Index>(m_vectors.size())};
    }

    int m_n;
    std::string m_componentPath, m_assemblyPath;
    tag_t m_component = NULL_TAG, m_assembly = NULL_TAG, m_instance = NULL_TAG;
    Orvo::XFORM_assy_context* m_context = nullptr;
    double m_placement[16];
    double m_step = 0.5;
    std::vector<tag_t> m_sourcePoints, m_sourceDirs, m_sourceAxes, m_frames, m_links;
    std::vector<Point3> m_points;    // per object: the source point, anchor or axis point
    std::vector<Vector3> m_vectors;  // per direction and axis: the source vector
    RowMajor4 m_matrix;
    Eigen::Matrix<double, 4, Eigen::Dynamic> m_mappedPoints;
    Eigen::Matrix<double, 3, Eigen::Dynamic> m_mappedVectors;
};

void Run(benchmark::State& state, int n, bool component) {
    // Making the links, each updated as it is created, outside any update: its
    // time per object shows whether creation grows with the part.
    const auto start = std::chrono::steady_clock::now();
    Scene scene(n);
    const std::chrono::duration<double, std::micro> made = std::chrono::steady_clock::now() - start;
    state.counters["create_us_per_object"] = made.count() / scene.Objects();
    testsupport::InterleavedPair(
        state, scene.Objects(), [&] { UPDATE_do_update(); }, [&] { scene.MapByHand(); },
        [&] { component ? scene.MoveComponent() : scene.MoveSources(); });
    state.counters["dev_rel"] = scene.RelativeDeviation();
}

void RegisterCases() {
    // LINKS_BENCH_EACH=n runs n of each kind instead of 10,000 (profiling by hand).
    const char* each = std::getenv("LINKS_BENCH_EACH");
    const int kEach = each ? std::max(1, std::atoi(each)) : 10000;
    for (bool component : {false, true}) {
        const std::string name = std::string("Links/") + (component ? "component" : "sources") +
                                 "/objects:" + std::to_string(3 * kEach);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [component, kEach](benchmark::State& s) { Run(s, kEach, component); })
            ->Iterations(6)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases); }
