// Constraint-defined curves re-solved as their parents move, beside OpenCASCADE's
// tangent constructions. 1,000 curves are made in the XY plane, each on its own
// parents; every iteration moves all parents between two precomputed positions
// (untimed), logs the curves and runs one update (timed): each curve is solved
// again from where it stood, as it is when its parents change. The reference
// constructs the same 1,000 answers from scratch. 100 iterations, 10^5 solves.
// Ours and the reference run alternately and are timed in thread processor time
// (testsupport/benchmark_pair.h).
//   Abc/tangent_line     a line tangent to two circles (its ends the touching
//                        points) vs Geom2dGcc_Lin2d2Tan on two Geom2d circles
//   Abc/radius_arc       an arc of a radius tangent to two lines vs
//                        Geom2dGcc_Circ2d2TanRad on two Geom2d lines
// Counters per solve: "ours_cpu_ns", "ref_cpu_ns", "ratio"; over the last
// positions: "centre", "radius" (arcs: largest distance from the reference's
// nearest solution), "touching" (lines: largest distance of our ends from the
// reference's touching points) and "tangency" (largest |distance - radius|).
#include <benchmark/benchmark.h>

#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2dGcc_Circ2d2TanRad.hxx>
#include <Geom2dGcc_Lin2d2Tan.hxx>
#include <Geom2dGcc_QualifiedCurve.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Line.hxx>
#include <gp_Circ2d.hxx>
#include <gp_Lin2d.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "startup/startup.h"
#include "curves/ABC.h"
#include "curves/abc_curve.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/update.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/paths.h"

namespace {

constexpr int kInputs = 1000;
constexpr int kIterations = 100;
// Passed to both OpenCASCADE constructors. Our own solver is not given it, so the deviations
// measured below are not tied to this value.
constexpr double kOccTolerance = 1e-12;
// Serves both as the matrix of the parent circles and as the starting matrix of the arc recipes,
// so that centres written in matrix coordinates equal XY coordinates.
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Holds the part that a case's curves and parents are created in. A case declares it before
// anything else, so it is destroyed last, after the locals that hold tags into the part.
struct Scene {
    std::string path;
    tag_t part = NULL_TAG;
    tag_t plane = NULL_TAG;
    Scene() {
        // Each case builds a Scene of its own, but the function-local static runs the library's
        // start-up once per process.
        static bool started = (LIBFIGUR_init_zwufun(), true);
        (void)started;
        path = testsupport::TempPath("curves_abc_bench.prt");
        std::remove(path.c_str());
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
        MTX3_s m;
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        MTX3_init(x, y, &m);
        plane = DPLANE_create_doubles(part, SO_update_within_modeling, Orvo::Math::Point3{0, 0, 0}, m);
    }
    ~Scene() {
        // The log is emptied while the entities it may still name belong to an open part. The file
        // can go only after the part is closed.
        UPDATE_clear_log();
        PART_close(part);
        std::remove(path.c_str());
    }
    // A recipe on the XY plane.
    void Start(CURVE_ABC_create_data_s* recipe, int kind) const {
        // The recipe arrives as an uninitialised local, so both initialisers run before a field is
        // set. Moved further down, they could overwrite the kind and end types chosen here.
        ABC_init_recipe_data(recipe);
        ABC_common_init_recipe_data(recipe, part);
        recipe->kind = kind;
        recipe->end_type_mode = kind == ABC_KIND_LINE ? ABC_END_TYPES_LINE : ABC_END_TYPES_PLAIN;
        CURVE_ABC_set_plane_data_in_recipe_data(recipe, plane);
        // Set after the plane is stored, so that this value stands whatever the plane call left in
        // the field.
        recipe->plane_locked = false;
    }
};

// Finds a parent through the curve it constrains, so the cases need not keep the parents' tags.
// The index follows the order in which the constraints were added: 0 and 1 are the two tangent
// parents. An arc's third constraint, its radius, was added with NULL_TAG and has no parent to
// move.
tag_t ConstraintGeometry(tag_t curve, int i) {
    return static_cast<Orvo::CURVE_ABC_parms*>(SO_ask_parms(curve))->GetConstraintsElem(i)->GetReferringGeometry();
}

// ---- Tangent lines --------------------------------------------------------------

struct Circles {
    double c[2][2];
    double r[2];
};

// Two circles well apart, and the same moved a little.
std::array<std::vector<Circles>, 2> CircleInputs() {
    // The fixed seed repeats the same circles from run to run. Centres lie at least 15 apart and
    // radii stay at or below 5, so the circles are disjoint by 5 or more and have four common
    // tangents.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-50, 50), rad(1, 5), dist(15, 40), ang(0, 2 * M_PI), nudge(-0.5, 0.5);
    std::array<std::vector<Circles>, 2> in{std::vector<Circles>(kInputs), std::vector<Circles>(kInputs)};
    for (int i = 0; i < kInputs; ++i) {
        Circles& a = in[0][i];
        a.c[0][0] = u(rng), a.c[0][1] = u(rng);
        const double d = dist(rng), phi = ang(rng);
        a.c[1][0] = a.c[0][0] + d * std::cos(phi), a.c[1][1] = a.c[0][1] + d * std::sin(phi);
        a.r[0] = rad(rng), a.r[1] = rad(rng);
        Circles& b = in[1][i];
        b = a;
        // Each centre moves by at most 0.5 per axis, about 0.71 in all, and each radius by at most
        // 0.1. The centres thus stay over 13.5 apart against a radius sum of at most 10.2, so the
        // moved circles have four common tangents too.
        for (int k = 0; k < 2; ++k) b.c[k][0] += nudge(rng), b.c[k][1] += nudge(rng), b.r[k] += 0.2 * nudge(rng);
    }
    return in;
}

// Rewrites the whole record: limits of a full turn, centre, height and radius, in the layout the
// circles were created with. The centre is in the coordinates of the arc's matrix, which is the
// identity here.
void SetCircle(tag_t arc, const double c[2], double r) {
    const double record[6] = {0, 2 * M_PI, c[0], c[1], 0, r};
    ARC_set_data(arc, record);
}

void TangentLineCase(benchmark::State& state) {
    Scene scene;
    const auto in = CircleInputs();
    std::vector<tag_t> lines(kInputs);
    for (int i = 0; i < kInputs; ++i) {
        const Circles& k = in[0][i];
        CURVE_ABC_create_data_s recipe;
        scene.Start(&recipe, ABC_KIND_LINE);
        for (int j = 0; j < 2; ++j) {
            const double record[6] = {0, 2 * M_PI, k.c[j][0], k.c[j][1], 0, k.r[j]};
            tag_t matrix = NULL_TAG, arc = NULL_TAG;
            ES_create_matrix_in_part(scene.part, kIdentity, ES_MATRIX_NEW, &matrix);
            ES_create_arc_in_part(scene.part, record, matrix, &arc);
            // Added in the order of the circles, which ConstraintGeometry and the comparison of
            // the line's ends below both rely on.
            CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_TANGENT, arc, 0, 2, 0);
        }
        // Started near the outer tangent on the left of the centres.
        const double dx = k.c[1][0] - k.c[0][0], dy = k.c[1][1] - k.c[0][1], d = std::hypot(dx, dy);
        // The direction between the centres turned left by a quarter turn. For centres (0, 0) and
        // (20, 0) with radii 2 and 4 it is (0, 1), so the start runs from (0, 2) to (20, 4), while
        // the true tangent touches near (-0.2, 1.99) and (19.6, 3.98). With equal radii the start
        // is already exact.
        const double nx = -dy / d, ny = dx / d;
        const double start[6] = {k.c[0][0] + k.r[0] * nx, k.c[0][1] + k.r[0] * ny, 0,
                                 k.c[1][0] + k.r[1] * nx, k.c[1][1] + k.r[1] * ny, 0};
        std::copy(start, start + 6, recipe.data);
        lines[i] = CURVE_ABC_create(&recipe, scene.part, SO_update_within_modeling, nullptr);
        ABC_clean_recipe_data(&recipe);
    }
    // Index of the input set the parents stand at. Only the move step changes it; the reference
    // and the final check read it, so they use the same circles as our update. It starts at 0
    // because the lines were created from in[0].
    int position = 0;
    int failed = 0;
    // Unqualified arguments put no condition on the side of tangency, so outer and inner tangents
    // are both returned. The circles and adaptors are built anew on each call, as part of the
    // reference's work.
    auto reference = [](const Circles& k) {
        Handle(Geom2d_Circle) a = new Geom2d_Circle(gp_Ax2d(gp_Pnt2d(k.c[0][0], k.c[0][1]), gp_Dir2d(1, 0)), k.r[0]);
        Handle(Geom2d_Circle) b = new Geom2d_Circle(gp_Ax2d(gp_Pnt2d(k.c[1][0], k.c[1][1]), gp_Dir2d(1, 0)), k.r[1]);
        const Geom2dAdaptor_Curve ca(a), cb(b);
        return Geom2dGcc_Lin2d2Tan(Geom2dGcc_QualifiedCurve(ca, GccEnt_unqualified),
                                   Geom2dGcc_QualifiedCurve(cb, GccEnt_unqualified), kOccTolerance);
    };
    double sink = 0;
    testsupport::InterleavedPair(
        state, kInputs, [&] { failed += UPDATE_do_update(); },
        [&] {
            // Every solution with its touching points, as ours has them.
            for (int i = 0; i < kInputs; ++i) {
                const Geom2dGcc_Lin2d2Tan s = reference(in[position][i]);
                for (int n = 1; n <= s.NbSolutions(); ++n) {
                    double u, v;
                    gp_Pnt2d p, q;
                    s.Tangency1(n, u, v, p);
                    s.Tangency2(n, u, v, q);
                    sink += p.X() + q.Y();
                }
            }
        },
        [&] {
            // Flipped before the parents are written, so the first move goes to set 1 and the next
            // back to set 0. Without the flip the parents would be rewritten where they already
            // are.
            position = 1 - position;
            for (int i = 0; i < kInputs; ++i) {
                const Circles& k = in[position][i];
                for (int j = 0; j < 2; ++j) SetCircle(ConstraintGeometry(lines[i], j), k.c[j], k.r[j]);
                UPDATE_log_entity_to_update(lines[i]);
            }
        });
    benchmark::DoNotOptimize(sink);
    if (failed != 0) state.SkipWithError("a solve failed");
    // Deviations at the last position: our ends against the nearest reference's
    // touching points (all solutions of the reference, constructed again here).
    double touchingDev = 0, tangency = 0;
    for (int i = 0; i < kInputs; ++i) {
        const Circles& k = in[position][i];
        double e[6];
        ES_ask_coordinates_of_line(lines[i], e);
        const Geom2dGcc_Lin2d2Tan s = reference(k);
        // If the reference finds no solution this stays infinite and shows up in the counter,
        // instead of passing for a perfect match.
        double best = HUGE_VAL;
        for (int n = 1; n <= s.NbSolutions(); ++n) {
            double u, v;
            gp_Pnt2d p, q;
            s.Tangency1(n, u, v, p);
            s.Tangency2(n, u, v, q);
            // The worse of the two ends is taken within one solution, then the best solution, so
            // both ends must fit the same tangent. End distances of (0.1, 3) and (0.2, 0.3) give
            // 0.3, not 0.1.
            best = std::min(best, std::max(p.Distance(gp_Pnt2d(e[0], e[1])), q.Distance(gp_Pnt2d(e[3], e[4]))));
        }
        touchingDev = std::max(touchingDev, best);
        // The unbounded line through our ends, so this check does not depend on where they lie
        // along it or on which tangent was found. The ends must differ, since gp_Dir2d rejects a
        // null vector.
        const gp_Lin2d ours(gp_Pnt2d(e[0], e[1]), gp_Dir2d(e[3] - e[0], e[4] - e[1]));
        for (int j = 0; j < 2; ++j)
            tangency = std::max(tangency, std::fabs(ours.Distance(gp_Pnt2d(k.c[j][0], k.c[j][1])) - k.r[j]));
    }
    state.counters["touching"] = touchingDev;
    state.counters["tangency"] = tangency;
}

// ---- Arcs of a radius tangent to two lines ----------------------------------------

struct Lines {
    double a[2][4];  // x0 y0 x1 y1
    double radius;
};

// Builds pairs of lines through a common point. The angle between them, 0.35 to 2.8 radians, keeps
// clear of 0 and pi, so they are never near parallel. Starts are filled for the first position
// only, as each arc is created once and then re-solved.
std::array<std::vector<Lines>, 2> LineInputs(std::vector<std::array<double, 2>>* starts) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-50, 50), rad(1, 10), ang(0, M_PI), gap(0.35, 2.8), nudge(-0.3, 0.3);
    std::array<std::vector<Lines>, 2> in{std::vector<Lines>(kInputs), std::vector<Lines>(kInputs)};
    // A circle tangent to both lines has its centre on the bisector at radius / sin(half the
    // angle) from the crossing. For radius 5 and a right angle that is 7.07, and the start is put
    // 1.1 times as far, at 7.78.
    starts->resize(kInputs);
    for (int i = 0; i < kInputs; ++i) {
        const double px = u(rng), py = u(rng), t0 = ang(rng), t1 = t0 + gap(rng);
        Lines& l = in[0][i];
        l.radius = rad(rng);
        const double t[2] = {t0, t1};
        for (int j = 0; j < 2; ++j) {
            // Each segment reaches 100 to either side of the crossing. The touching points lie at
            // radius / tan(half the angle), at most about 57 away, so they fall on the segments.
            l.a[j][0] = px - 100 * std::cos(t[j]), l.a[j][1] = py - 100 * std::sin(t[j]);
            l.a[j][2] = px + 100 * std::cos(t[j]), l.a[j][3] = py + 100 * std::sin(t[j]);
        }
        // Started in the sector between the lines, near the solution there.
        const double half = (t1 - t0) / 2, bis = t0 + half, d = l.radius / std::sin(half);
        (*starts)[i] = {px + 1.1 * d * std::cos(bis), py + 1.1 * d * std::sin(bis)};
        Lines& m = in[1][i];
        // The copy carries the radius over unchanged, which matters because the radius is fixed in
        // the recipe and only the lines are moved later.
        m = l;
        for (int j = 0; j < 2; ++j) {
            // One offset serves both ends of a line, so it shifts without turning and the angle
            // between the two lines is kept.
            const double ox = nudge(rng), oy = nudge(rng);
            m.a[j][0] += ox, m.a[j][1] += oy, m.a[j][2] += ox, m.a[j][3] += oy;
        }
    }
    return in;
}

void RadiusArcCase(benchmark::State& state) {
    Scene scene;
    std::vector<std::array<double, 2>> starts;
    const auto in = LineInputs(&starts);
    std::vector<tag_t> arcs(kInputs);
    for (int i = 0; i < kInputs; ++i) {
        const Lines& l = in[0][i];
        CURVE_ABC_create_data_s recipe;
        scene.Start(&recipe, ABC_KIND_ARC);
        for (int j = 0; j < 2; ++j) {
            const double ends[6] = {l.a[j][0], l.a[j][1], 0, l.a[j][2], l.a[j][3], 0};
            tag_t t = NULL_TAG;
            ES_create_line_in_part(scene.part, ends, &t);
            CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_TANGENT, t, 0, 2, 0);
        }
        // The radius is a constraint with a value and no parent. It comes after the two lines so
        // that they keep indices 0 and 1 for ConstraintGeometry.
        CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_LENGTH, NULL_TAG, l.radius, 2, 0);
        // The centre comes first here, unlike in the records of ES_ask_data_of_arc read below,
        // where it follows two other values.
        const double data[6] = {starts[i][0], starts[i][1], 0, 0, 1, l.radius};
        std::copy(data, data + 6, recipe.data);
        std::copy(kIdentity, kIdentity + 9, recipe.matrix);
        arcs[i] = CURVE_ABC_create(&recipe, scene.part, SO_update_within_modeling, nullptr);
        ABC_clean_recipe_data(&recipe);
    }
    int position = 0;
    int failed = 0;
    // The reference lines are unbounded, so there is one solution of the given radius in each of
    // the four sectors around the crossing.
    auto reference = [&](const Lines& l) {
        Handle(Geom2d_Line)
            a = new Geom2d_Line(gp_Pnt2d(l.a[0][0], l.a[0][1]), gp_Dir2d(l.a[0][2] - l.a[0][0], l.a[0][3] - l.a[0][1]));
        Handle(Geom2d_Line)
            b = new Geom2d_Line(gp_Pnt2d(l.a[1][0], l.a[1][1]), gp_Dir2d(l.a[1][2] - l.a[1][0], l.a[1][3] - l.a[1][1]));
        const Geom2dAdaptor_Curve ca(a), cb(b);
        return Geom2dGcc_Circ2d2TanRad(Geom2dGcc_QualifiedCurve(ca, GccEnt_unqualified),
                                       Geom2dGcc_QualifiedCurve(cb, GccEnt_unqualified), l.radius, kOccTolerance);
    };
    double sink = 0;
    testsupport::InterleavedPair(
        state, kInputs, [&] { failed += UPDATE_do_update(); },
        [&] {
            for (int i = 0; i < kInputs; ++i) {
                const Geom2dGcc_Circ2d2TanRad s = reference(in[position][i]);
                // The constructor has already computed the solutions, so reading one is enough to
                // use the result. The guard is needed because asking for solution 1 of none raises
                // an exception.
                if (s.NbSolutions() > 0) sink += s.ThisSolution(1).Location().X();
            }
        },
        [&] {
            position = 1 - position;
            for (int i = 0; i < kInputs; ++i) {
                const Lines& l = in[position][i];
                for (int j = 0; j < 2; ++j)
                    LINE__set_end_points(ConstraintGeometry(arcs[i], j), {l.a[j][0], l.a[j][1], 0},
                                         {l.a[j][2], l.a[j][3], 0});
                UPDATE_log_entity_to_update(arcs[i]);
            }
        });
    benchmark::DoNotOptimize(sink);
    if (failed != 0) state.SkipWithError("a solve failed");
    double centre = 0, radius = 0, tangency = 0;
    for (int i = 0; i < kInputs; ++i) {
        const Lines& l = in[position][i];
        double r[6], m[9];
        ES_ask_data_of_arc(arcs[i], r);
        ES_ask_matrix_values_of_entity(arcs[i], m);
        // The stored centre is in the arc's matrix coordinates, and the rows of m are the axes.
        // With rows (0, 1, 0) and (-1, 0, 0), a centre of (2, 3, 0) becomes (-3, 2). Reading r[2]
        // and r[3] directly would hold only for an identity matrix.
        const gp_Pnt2d c(m[0] * r[2] + m[3] * r[3] + m[6] * r[4], m[1] * r[2] + m[4] * r[3] + m[7] * r[4]);
        const Geom2dGcc_Circ2d2TanRad s = reference(l);
        double best = HUGE_VAL, bestRadius = 0;
        for (int n = 1; n <= s.NbSolutions(); ++n) {
            const gp_Circ2d k = s.ThisSolution(n);
            // Picks the solution by centre alone and notes its radius, so that an error in our
            // radius is reported separately and does not affect the choice.
            if (k.Location().Distance(c) < best) best = k.Location().Distance(c), bestRadius = k.Radius();
        }
        centre = std::max(centre, best);
        radius = std::max(radius, std::fabs(r[5] - bestRadius));
        for (int j = 0; j < 2; ++j) {
            const gp_Lin2d line(gp_Pnt2d(l.a[j][0], l.a[j][1]), gp_Dir2d(l.a[j][2] - l.a[j][0], l.a[j][3] - l.a[j][1]));
            // Measured against our arc's own radius, not the requested one, so it tells whether
            // the arc as solved touches the lines. A wrong radius shows in the "radius" counter.
            tangency = std::max(tangency, std::fabs(line.Distance(c) - r[5]));
        }
    }
    state.counters["centre"] = centre;
    state.counters["radius"] = radius;
    state.counters["tangency"] = tangency;
}

void RegisterCases() {
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } cases[] = {{"Abc/tangent_line", TangentLineCase}, {"Abc/radius_arc", RadiusArcCase}};
    // The iteration count is fixed here, so the benchmark library does not choose one from the
    // elapsed time and both cases do the same number of solves.
    for (const auto& c : cases)
        benchmark::RegisterBenchmark(c.name, c.run)->Iterations(kIterations)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases); }
