// Frames of the main definition methods: 10,000 frames in one part, as many of each
// of six methods, every frame with parents of its own: three points, a point and
// two directions, a plane and an axis, a motion from one point to another, a
// motion along a direction by an expression's distance, and a coordinate system
// turned by three angle scalars and moved by two points. Every parent but the
// coordinate systems moves (its values changed, the frames logged; untimed), then
// one update evaluates every frame. Timed per frame, in thread processor time and interleaved within one run:
//   ours    the update of the 10,000 frames;
//   ref     the same frames computed with Eigen from the parents' values (read
//           when they moved): the orthonormal axes and the origin of each;
//   engine  the update of 10,000 moved per-part frames, each moved a little
//           before (untimed), whose definition only reads a stored matrix: what
//           the update engine costs per object that changes.
// Counters: "ours_cpu_ns", "ref_cpu_ns", "engine_cpu_ns" (per frame), "ratio"
// (ours / ref), "excess_ratio" ((ours - engine) / ref: the aim is at most 2), and
// "dev" (the largest difference of a frame's origin or axes from Eigen's, after
// the last update; "dev_<method>" the same for each method).
#include <Eigen/Dense>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/es_csys.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "frames/xform_motions.h"
#include "frames/xform_offset_rotate.h"
#include "frames/xform_points_dirs.h"
#include "frames/xform_three_objects.h"
#include "instances/context.h"
#include "numera/mtx.h"
#include "points/point.h"
#include "scalars/scalar.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/engine_cost_pair.h"
#include "testsupport/curves.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "xforms/xform_pilo.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using V3 = Eigen::Vector3d;
constexpr SO_update_option_t kOption = SO_update_within_modeling;

enum Method { kThreePoints, kPointTwoDirs, kPlaneAxis, kTwoPoints, kAlongDirection, kOffsetRotate, kMethods };

// One frame with its parents and the values they hold after the last move.
struct Frame {
    Method method;
    tag_t xform;
    tag_t parents[6];
    V3 values[3];  // points, directions, plane point and normal as each method reads them
    double distance = 0;
    V3 base;               // where the frame's parents sit
    V3 angles;             // the turns about the coordinate system's X, Y and Z (degrees)
    Eigen::Matrix3d axes;  // the coordinate system's axes, one per row
};

// The frame Eigen computes from the parents' values: origin and orthonormal X, Y.
struct Placed {
    V3 origin, x, y;
};

template <class Triple>
V3 Of(const Triple& p) {
    return {p.x, p.y, p.z};
}

class Scene {
public:
    explicit Scene(int frames) {
        LIBFIGUR_init_zwufun();
        m_path = testsupport::TempPath("frames_methods_bench.prt");
        std::remove(m_path.c_str());
        PART_create_part(m_path.c_str(), PART_UNITS_MM, &m_part);
        CONTEXT_set_work_part(m_part);
        CONTEXT_set_root_part_quiet(m_part);
        const Point3 origin{0, 0, 0};
        const Vector3 x{1, 0, 0}, y{0, 1, 0};
        // FRAMES_BENCH_METHOD=m makes every frame of method m (profiling by hand).
        const char* method = std::getenv("FRAMES_BENCH_METHOD");
        const int only = method ? std::atoi(method) : -1;
        for (int i = 0; i < frames; ++i) {
            Frame f{};
            f.method = static_cast<Method>(only >= 0 && only < kMethods ? only : i % kMethods);
            f.base = V3(i % 97, (i / 97) % 89, i / 8633.0);
            SetValues(f, 1.0);
            Make(f);
            m_frames.push_back(f);
            m_perPart.push_back(XFORM_create_moved_pilo_xform(m_part, kOption, &origin, &x, &y, 1.0));
        }
        m_placed.resize(m_frames.size());
    }
    ~Scene() {
        UPDATE_clear_log();
        PART_close(m_part);
        std::remove(m_path.c_str());
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int Frames() const { return static_cast<int>(m_frames.size()); }

    // Every parent moves (its values for the step), and the frames are logged.
    void MoveParents() {
        m_step = -m_step;
        for (Frame& f : m_frames) {
            SetValues(f, m_step);
            Write(f);
            UPDATE_log_entity_to_update(f.xform);
        }
    }


    // The frames computed from the parents' values.
    void ComputeByHand() {
        for (std::size_t i = 0; i < m_frames.size(); ++i) m_placed[i] = Place(m_frames[i]);
    }

    // The largest difference of each method's frames from Eigen's.
    std::vector<double> Deviations() {
        ComputeByHand();
        std::vector<double> worst(kMethods, 0.0);
        for (std::size_t i = 0; i < m_frames.size(); ++i) {
            const tag_t xform = m_frames[i].xform;
            double& w = worst[m_frames[i].method];
            w = std::max({w, (Of(XFORM_ask_point(xform)) - m_placed[i].origin).cwiseAbs().maxCoeff(),
                          (Of(XFORM_ask_x_direction(xform)) - m_placed[i].x).cwiseAbs().maxCoeff(),
                          (Of(XFORM_ask_y_direction(xform)) - m_placed[i].y).cwiseAbs().maxCoeff()});
        }
        return worst;
    }

    // The frames on moved placements that measure the engine's own cost, and
    // where they are moved next.
    const std::vector<tag_t>& PlacementFrames() const { return m_perPart; }
    const double& Step() const { return m_step; }

private:
    // The parents' values at a step of +1 or -1: all of them move between steps.
    static void SetValues(Frame& f, double s) {
        const V3 e = s * V3(0.1, 0.2, 0.3);
        switch (f.method) {
        case kThreePoints:
            f.values[0] = f.base + e;
            f.values[1] = f.values[0] + V3(1, 0.1 * s, 0);
            f.values[2] = f.values[0] + V3(0.2 * s, 1, 0.3);
            break;
        case kPointTwoDirs:
            f.values[0] = f.base + e;
            f.values[1] = V3(1, 0.1 * s, 0.05 * s);
            f.values[2] = V3(0.1 * s, 1, 0.2);
            break;
        case kPlaneAxis:
            f.values[0] = V3(0, 0, f.base.z() + s);   // plane point
            f.values[1] = V3(0.05 * s, 0.02 * s, 1);  // plane normal
            f.values[2] = V3(0.1 * s, 0.1, 1);        // axis direction (its anchor stays at the base)
            break;
        case kTwoPoints:
            f.values[0] = f.base + e;
            f.values[1] = f.base + V3(3, 4, 5) - e;
            break;
        case kAlongDirection:
            f.values[0] = V3(1, 0.1 * s, 0.2);
            f.distance = 5 + s;
            break;
        case kOffsetRotate:
            f.values[0] = f.base + e;                  // from point
            f.values[1] = f.base + V3(2, 1, 0.5) - e;  // to point
            f.angles = V3(15, -25, 40) + s * V3(3, 5, 7);
            break;
        default: break;
        }
    }

    // The coordinate system an offset frame turns: at the base, its axes tilted.
    static void Tilt(Frame& f) {
        f.axes = Eigen::AngleAxisd(0.3 + 1e-4 * f.base.x(), V3(1, 2, 3).normalized()).toRotationMatrix().transpose();
    }

    tag_t NewPoint(const V3& p) {
        tag_t point = NULL_TAG;
        ES_create_point_in_part(m_part, p.data(), &point);
        return point;
    }
    tag_t NewDir(const V3& v, const V3& at) {
        return DIRR_create_doubles(m_part, kOption, {at.x(), at.y(), at.z()}, {v.x(), v.y(), v.z()});
    }
    std::string Formula(double d) const { return std::to_string(d); }

    void Make(Frame& f) {
        switch (f.method) {
        case kThreePoints:
            for (int k = 0; k < 3; ++k) f.parents[k] = NewPoint(f.values[k]);
            f.xform = XFORM_create_three_points(m_part, kOption, f.parents[0], f.parents[1], f.parents[2], NULL_TAG);
            break;
        case kPointTwoDirs:
            f.parents[0] = NewPoint(f.values[0]);
            f.parents[1] = NewDir(f.values[1], f.base);
            f.parents[2] = NewDir(f.values[2], f.base);
            f.xform = XFORM_create_point_xy_dirs(m_part, kOption, f.parents[0], f.parents[1], f.parents[2], NULL_TAG);
            break;
        case kPlaneAxis: {
            const V3 n = f.values[1].normalized();
            const V3 x = n.unitOrthogonal(), y = n.cross(x);
            MTX3_s m;
            MTX3_init(x.data(), y.data(), &m);
            f.parents[0] = DPLANE_create_doubles(m_part, kOption, {0, 0, f.values[0].z()}, m);
            f.parents[1] = NewDir(f.values[2], f.base);
            f.xform = XFORM_create_plane_axis(m_part, kOption, f.parents[0], f.parents[1], NULL_TAG);
            break;
        }
        case kTwoPoints:
            f.parents[0] = NewPoint(f.values[0]);
            f.parents[1] = NewPoint(f.values[1]);
            f.xform = XformTwoPointsParmsCreate(m_part, kOption, f.parents[0], f.parents[1]);
            break;
        case kAlongDirection:
            f.parents[0] = NewDir(f.values[0], f.base);
            f.parents[1] = EXP_create_system_exp_tag(m_part, Formula(f.distance).c_str());
            f.xform = XformDistanceDirectionParmsCreate(m_part, kOption, f.parents[0], f.parents[1]);
            break;
        case kOffsetRotate: {
            Tilt(f);
            Eigen::Matrix<double, 3, 3, Eigen::RowMajor> rows = f.axes;
            ES_create_csys(f.base.data(), rows.data(), &f.parents[0]);
            f.parents[1] = NewPoint(f.values[0]);
            f.parents[2] = NewPoint(f.values[1]);
            for (int k = 0; k < 3; ++k) f.parents[3 + k] = SCALAR_create_double(m_part, kOption, f.angles[k], 0);
            f.xform = XFORM_create_offset_xform(m_part, kOption, f.parents[0], f.parents[1], f.parents[2],
                                                f.parents + 3, NULL_TAG, 0, NULL_TAG);
            break;
        }
        default: break;
        }
    }

    void Write(const Frame& f) {
        const auto point = [](const V3& v) { return Point3{v.x(), v.y(), v.z()}; };
        const auto vector = [](const V3& v) { return Vector3{v.x(), v.y(), v.z()}; };
        switch (f.method) {
        case kThreePoints:
            for (int k = 0; k < 3; ++k) POINT_set_coordinates(f.parents[k], point(f.values[k]));
            break;
        case kPointTwoDirs:
            POINT_set_coordinates(f.parents[0], point(f.values[0]));
            DIRR_set_direction(f.parents[1], vector(f.values[1]));
            DIRR_set_direction(f.parents[2], vector(f.values[2]));
            break;
        case kPlaneAxis:
            DPLANE_set_point(f.parents[0], point(f.values[0]));
            DPLANE_set_direction(f.parents[0], vector(f.values[1]));
            DIRR_set_direction(f.parents[1], vector(f.values[2]));
            break;
        case kTwoPoints:
            POINT_set_coordinates(f.parents[0], point(f.values[0]));
            POINT_set_coordinates(f.parents[1], point(f.values[1]));
            break;
        case kAlongDirection:
            DIRR_set_direction(f.parents[0], vector(f.values[0]));
            EXP_edit_exp_no_update(f.parents[1], Formula(f.distance).c_str());
            break;
        case kOffsetRotate:
            POINT_set_coordinates(f.parents[1], point(f.values[0]));
            POINT_set_coordinates(f.parents[2], point(f.values[1]));
            for (int k = 0; k < 3; ++k) SCALAR_set_double(f.parents[3 + k], f.angles[k]);
            break;
        default: break;
        }
    }

    // A frame with X along x and Y in the plane of x and y.
    static Placed Axes(const V3& origin, const V3& x, const V3& y) {
        const V3 ux = x.normalized();
        const V3 z = ux.cross(y).normalized();
        return {origin, ux, z.cross(ux)};
    }

    static Placed Place(const Frame& f) {
        const V3* v = f.values;
        switch (f.method) {
        case kThreePoints: return Axes(v[0], v[1] - v[0], v[2] - v[0]);
        case kPointTwoDirs: return Axes(v[0], v[1], v[2]);
        case kPlaneAxis: {
            // The axis from its anchor (the base) meets the plane; X the normal.
            const V3 n = v[1].normalized(), d = v[2];
            const V3 at = f.base + d * ((v[0] - f.base).dot(n) / d.dot(n));
            return Axes(at, n, d);
        }
        case kTwoPoints: return {v[1] - v[0], V3::UnitX(), V3::UnitY()};
        case kAlongDirection: return {f.distance * v[0].normalized(), V3::UnitX(), V3::UnitY()};
        case kOffsetRotate: {
            // Turns about the coordinate system's own axes as they were: X, then Y,
            // then Z; the origin moved from the first point to the second.
            const double toRadians = EIGEN_PI / 180;
            Eigen::Matrix3d turn = Eigen::Matrix3d::Identity();
            for (int k = 0; k < 3; ++k)
                turn = Eigen::AngleAxisd(f.angles[k] * toRadians, V3(f.axes.row(k))).toRotationMatrix() * turn;
            return Axes(f.base + v[1] - v[0], turn * V3(f.axes.row(0)), turn * V3(f.axes.row(1)));
        }
        default: return {};
        }
    }

    std::string m_path;
    tag_t m_part = NULL_TAG;
    std::vector<Frame> m_frames;
    std::vector<tag_t> m_perPart;
    std::vector<Placed> m_placed;
    double m_step = 1.0;
};

void Run(benchmark::State& state, int frames) {
    Scene scene(frames);
    testsupport::EngineCostPair(
        state, scene.Frames(), scene.PlacementFrames(), scene.Step(), [&] { scene.ComputeByHand(); },
        [&] { scene.MoveParents(); });
    static const char* const kNames[kMethods] = {"dev_three_points", "dev_point_two_dirs",  "dev_plane_axis",
                                                 "dev_two_points",   "dev_along_direction", "dev_offset_rotate"};
    const std::vector<double> deviations = scene.Deviations();
    for (int m = 0; m < kMethods; ++m) state.counters[kNames[m]] = deviations[static_cast<std::size_t>(m)];
    state.counters["dev"] = *std::max_element(deviations.begin(), deviations.end());
}

void RegisterCases() {
    // FRAMES_BENCH_FRAMES=n makes n frames instead of 10,000 (profiling by hand).
    const char* count = std::getenv("FRAMES_BENCH_FRAMES");
    const int frames = count ? std::max(static_cast<int>(kMethods), std::atoi(count)) : 10000;
    const std::string name = "MethodFrames/frames:" + std::to_string(frames);
    benchmark::RegisterBenchmark(name.c_str(), [frames](benchmark::State& s) { Run(s, frames); })
        ->Iterations(6)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases); }
