// Arc constructions beside OpenCASCADE's analytic circle constructions, on 1,000
// random inputs per iteration and 1,000 iterations (10^6 constructions), in the
// work plane (the work coordinate system is the absolute one, so both answer
// centres in the same coordinates). Ours and the reference run alternately and
// are timed in thread processor time (testsupport/benchmark_pair.h).
//   Arcs/three_points           ARCUI_ask_arc_three_points vs GccAna_Circ2d3Tan
//                               through three points
//   Arcs/two_points_radius      ARCUI_ask_arc_two_points_radius vs
//                               GccAna_Circ2d2TanRad through two points (the
//                               reference's solution nearest ours)
//   Arcs/centre_touching_line   ARCUI_ask_circle_tan_object on a line entity vs
//                               GccAna_Circ2dTanCen (line, centre)
// Counters per construction: "ours_cpu_ns", "ref_cpu_ns", "ratio"; over all
// inputs: "centre" and "radius" (largest difference from the reference) and
// "tangency" (largest |distance from the centre to the line - radius| of ours).
#include <benchmark/benchmark.h>

#include <GccAna_Circ2d2TanRad.hxx>
#include <GccAna_Circ2d3Tan.hxx>
#include <GccAna_Circ2dTanCen.hxx>
#include <Precision.hxx>
#include <gp_Circ2d.hxx>
#include <gp_Lin2d.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "core/es_line.h"
#include "startup/startup.h"
#include "curves/arc_construction.h"
#include "docu/part.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/paths.h"

namespace {

// Each case builds its inputs once from a fixed seed, lets testsupport::InterleavedPair run our
// construction and the reference over the same inputs, and then compares the two result arrays
// outside the timed bodies. kInputs is both the length of those arrays and the count handed to
// InterleavedPair, so the buffers and the per-construction figures depend on one value.
constexpr int kInputs = 1000;
constexpr int kIterations = 1000;
// Row-wise identity matrix passed to the constructions that take an orientation, so that their
// centres can be compared with the reference's plain x and y without a conversion.
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Owns the part a case works in. Each case declares it first, so it is destroyed last and entities
// created in the part outlast the loops that use their tags.
struct Scene {
    std::string path;
    tag_t part = NULL_TAG;
    Scene() {
        // A function-local static is initialised once per process, so the library starts with the
        // first Scene and later cases reuse it.
        static bool started = (LIBFIGUR_init_zwufun(), true);
        (void)started;
        path = testsupport::TempPath("curves_arcs_bench.prt");
        // Clears a file left behind by a run that ended before its destructor, so the part starts
        // on a free path.
        std::remove(path.c_str());
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
    }
    ~Scene() {
        // The part is closed before its file is deleted.
        PART_close(part);
        std::remove(path.c_str());
    }
};

// Points of a circle of random centre and radius at three well spread angles.
struct ThreePoints {
    double p[3][3];
};
// The fixed seed gives the same circles in every run, which keeps timings and differences
// comparable between runs.
std::vector<ThreePoints> ThreePointInputs() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-100, 100), r(0.5, 50), a(0, Orvo::Math::kTwoPi);
    std::vector<ThreePoints> in(kInputs);
    for (ThreePoints& t : in) {
        const double cx = u(rng), cy = u(rng), radius = r(rng), a0 = a(rng);
        for (int k = 0; k < 3; ++k) {
            // The factor lies in [1, 1.5) and is drawn anew for each k, so the second point sits 1
            // to 1.5 rad after the first and the third 2 to 3 rad after it. The points therefore
            // keep their order round the circle and never come closer than 0.5 rad.
            const double angle = a0 + k * (1.0 + 0.5 * a(rng) / Orvo::Math::kTwoPi);
            t.p[k][0] = cx + radius * std::cos(angle);
            t.p[k][1] = cy + radius * std::sin(angle);
            t.p[k][2] = 0;
        }
    }
    return in;
}

void ThreePointCase(benchmark::State& state) {
    Scene scene;
    const std::vector<ThreePoints> in = ThreePointInputs();
    // Four slots per input, of which three are used: centre x, centre y, radius.
    std::vector<double> ours(4 * kInputs), ref(4 * kInputs);
    bool ok = true;
    testsupport::InterleavedPair(
        state, kInputs,
        [&] {
            for (int i = 0; i < kInputs; ++i) {
                double m[9], rec[6];
                // The point at the middle angle goes last. The call stands left of && so that it
                // still runs after an earlier failure; the other way round, short-circuiting would
                // skip the remaining work and shorten the measured time.
                ok = ARCUI_ask_arc_three_points(in[i].p[0], in[i].p[2], in[i].p[1], m, rec) == 0 && ok;
                ours[4 * i] = rec[2], ours[4 * i + 1] = rec[3], ours[4 * i + 2] = rec[5];
            }
        },
        [&] {
            for (int i = 0; i < kInputs; ++i) {
                const GccAna_Circ2d3Tan c(gp_Pnt2d(in[i].p[0][0], in[i].p[0][1]),
                                          gp_Pnt2d(in[i].p[1][0], in[i].p[1][1]),
                                          gp_Pnt2d(in[i].p[2][0], in[i].p[2][1]), Precision::Confusion());
                // An unsolved input keeps the zeros of the buffer, so it appears in the counters
                // as a difference instead of dropping out of them.
                if (!c.IsDone() || c.NbSolutions() < 1) continue;
                const gp_Circ2d s = c.ThisSolution(1);
                ref[4 * i] = s.Location().X(), ref[4 * i + 1] = s.Location().Y(), ref[4 * i + 2] = s.Radius();
            }
        });
    if (!ok) state.SkipWithError("a construction failed");
    // Every iteration overwrites the same slots from the same inputs, so the results of the last
    // pass are the ones compared.
    double centre = 0, radius = 0;
    for (int i = 0; i < kInputs; ++i) {
        centre = std::max(centre, std::hypot(ours[4 * i] - ref[4 * i], ours[4 * i + 1] - ref[4 * i + 1]));
        radius = std::max(radius, std::fabs(ours[4 * i + 2] - ref[4 * i + 2]));
    }
    state.counters["centre"] = centre;
    state.counters["radius"] = radius;
}

struct TwoPoints {
    double s[3], e[3], side[3], radius;
};

void TwoPointsRadiusCase(benchmark::State& state) {
    Scene scene;
    std::mt19937 rng(11);
    // A circle through both points needs a radius of at least half the chord. The factor starts at
    // 0.55 to stay clear of that limit: for a chord of 100 the smallest radius is 55, which puts
    // the two possible centres about 22.9 on either side of the chord.
    std::uniform_real_distribution<double> u(-100, 100), f(0.55, 5), w(-1, 1);
    std::vector<TwoPoints> in(kInputs);
    for (TwoPoints& t : in) {
        t.s[0] = u(rng), t.s[1] = u(rng), t.e[0] = u(rng), t.e[1] = u(rng);
        t.s[2] = t.e[2] = 0;
        const double chord = std::hypot(t.e[0] - t.s[0], t.e[1] - t.s[1]);
        t.radius = f(rng) * chord;
        // A random point at most one chord length from the chord's middle along each axis, so it
        // can fall on either side of the chord.
        t.side[0] = (t.s[0] + t.e[0]) / 2 + w(rng) * chord, t.side[1] = (t.s[1] + t.e[1]) / 2 + w(rng) * chord;
        t.side[2] = 0;
    }
    std::vector<double> ours(3 * kInputs);
    // Two circles per input, because the reference returns the solutions on both sides of the
    // chord.
    std::vector<gp_Circ2d> ref(2 * kInputs);
    bool ok = true;
    testsupport::InterleavedPair(
        state, kInputs,
        [&] {
            for (int i = 0; i < kInputs; ++i) {
                double rec[6];
                ok = ARCUI_ask_arc_two_points_radius(in[i].s, in[i].e, in[i].side, in[i].radius, kIdentity, false,
                                                     rec) == 0 &&
                     ok;
                ours[3 * i] = rec[2], ours[3 * i + 1] = rec[3], ours[3 * i + 2] = rec[5];
            }
        },
        [&] {
            for (int i = 0; i < kInputs; ++i) {
                const GccAna_Circ2d2TanRad c(gp_Pnt2d(in[i].s[0], in[i].s[1]), gp_Pnt2d(in[i].e[0], in[i].e[1]),
                                             in[i].radius, Precision::Confusion());
                if (!c.IsDone() || c.NbSolutions() < 2) continue;
                ref[2 * i] = c.ThisSolution(1);
                ref[2 * i + 1] = c.ThisSolution(2);
            }
        });
    if (!ok) state.SkipWithError("a construction failed");
    double centre = 0, radius = 0;
    for (int i = 0; i < kInputs; ++i) {
        // The solution is chosen by centre distance and the radius difference is taken from that
        // same circle. The mirrored solution on the far side of the chord thus never counts as an
        // error.
        double best = 1e300, dr = 0;
        for (int k = 0; k < 2; ++k) {
            const gp_Circ2d& c = ref[2 * i + k];
            const double d = std::hypot(ours[3 * i] - c.Location().X(), ours[3 * i + 1] - c.Location().Y());
            if (d < best) best = d, dr = std::fabs(ours[3 * i + 2] - c.Radius());
        }
        centre = std::max(centre, best);
        radius = std::max(radius, dr);
    }
    state.counters["centre"] = centre;
    state.counters["radius"] = radius;
}

void CentreTouchingLineCase(benchmark::State& state) {
    Scene scene;
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> u(-100, 100);
    struct Input {
        double ends[6], centre[3];
        tag_t line;
    };
    std::vector<Input> in(kInputs);
    for (Input& t : in) {
        t.ends[0] = u(rng), t.ends[1] = u(rng), t.ends[3] = u(rng), t.ends[4] = u(rng);
        t.ends[2] = t.ends[5] = 0;
        // A centre whose foot lies inside the segment, off the line.
        const double s = 0.2 + 0.6 * (u(rng) + 100) / 200, off = u(rng);
        const double dx = t.ends[3] - t.ends[0], dy = t.ends[4] - t.ends[1], l = std::hypot(dx, dy);
        // Goes the fraction s (0.2 to 0.8) along the segment, then the signed distance off along
        // the unit normal (-dy, dx)/l. With ends (0,0) and (10,0), s = 0.5 and off = 3, the centre
        // is (5,3) and the touching circle has radius 3.
        t.centre[0] = t.ends[0] + s * dx - off * dy / l;
        t.centre[1] = t.ends[1] + s * dy + off * dx / l;
        t.centre[2] = 0;
        // The line entities are made here, before the timed bodies, so their creation is not part
        // of our time.
        ES_create_line_in_part(scene.part, t.ends, &t.line);
    }
    std::vector<double> ours(3 * kInputs), ref(3 * kInputs);
    bool ok = true;
    testsupport::InterleavedPair(
        state, kInputs,
        [&] {
            for (int i = 0; i < kInputs; ++i) {
                double rec[6];
                ok = ARCUI_ask_circle_tan_object(in[i].centre, in[i].centre, in[i].line, kIdentity, rec) == 0 && ok;
                ours[3 * i] = rec[2], ours[3 * i + 1] = rec[3], ours[3 * i + 2] = rec[5];
            }
        },
        [&] {
            for (int i = 0; i < kInputs; ++i) {
                const gp_Pnt2d a(in[i].ends[0], in[i].ends[1]), b(in[i].ends[3], in[i].ends[4]);
                // The reference works on an unbounded line. Because the foot of the centre lies
                // inside the segment, line and segment have the same nearest point and so the same
                // touching circle.
                const gp_Lin2d line(a, gp_Dir2d(b.X() - a.X(), b.Y() - a.Y()));
                const GccAna_Circ2dTanCen c(line, gp_Pnt2d(in[i].centre[0], in[i].centre[1]));
                if (!c.IsDone() || c.NbSolutions() < 1) continue;
                const gp_Circ2d s = c.ThisSolution(1);
                ref[3 * i] = s.Location().X(), ref[3 * i + 1] = s.Location().Y(), ref[3 * i + 2] = s.Radius();
            }
        });
    if (!ok) state.SkipWithError("a construction failed");
    double centre = 0, radius = 0, tangency = 0;
    for (int i = 0; i < kInputs; ++i) {
        centre = std::max(centre, std::hypot(ours[3 * i] - ref[3 * i], ours[3 * i + 1] - ref[3 * i + 1]));
        radius = std::max(radius, std::fabs(ours[3 * i + 2] - ref[3 * i + 2]));
        const double* e = in[i].ends;
        const double dx = e[3] - e[0], dy = e[4] - e[1];
        // Cross product of the segment with the vector to our centre, divided by the segment's
        // length. For ends (0,0) and (10,0) and centre (5,3) this is |5*0 - 3*10| / 10 = 3, which
        // should equal our radius. The reference plays no part in this check.
        const double distance = std::fabs((ours[3 * i] - e[0]) * dy - (ours[3 * i + 1] - e[1]) * dx) /
                                std::hypot(dx, dy);
        tangency = std::max(tangency, std::fabs(distance - ours[3 * i + 2]));
    }
    state.counters["centre"] = centre;
    state.counters["radius"] = radius;
    state.counters["tangency"] = tangency;
}

void RegisterCases() {
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } cases[] = {{"Arcs/three_points", ThreePointCase},
                 {"Arcs/two_points_radius", TwoPointsRadiusCase},
                 {"Arcs/centre_touching_line", CentreTouchingLineCase}};
    // A fixed iteration count replaces the library's own estimate, so each case does the same
    // amount of work in every run.
    for (const auto& c : cases)
        benchmark::RegisterBenchmark(c.name, c.run)->Iterations(kIterations)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases); }
