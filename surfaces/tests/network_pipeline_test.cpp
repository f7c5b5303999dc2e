// Curve networks taken from loose input to a Gordon surface through the public
// entries in their order (record, copies, preprocessing, network record,
// Gordon surface), as a caller builds one: every input curve must lie on the
// surface within the G0 tolerance, checked by OpenCASCADE's projection.
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <ShapeAnalysis_Surface.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/surface.h"
#include "surfaces/gordon.h"
#include "surfaces/mesh_rebuild.h"
#include "surfaces/network_prep.h"
#include "testsupport/curve_network.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

using testsupport::Curve;
using testsupport::P4;
using testsupport::Surface;

constexpr double kG0 = 1e-5;

// The network's curves, owned by the test.
struct Net {
    std::vector<Curve> rows, columns;
    std::vector<BCURVE_DATA*> Rows() const {
        std::vector<BCURVE_DATA*> v;
        for (const Curve& c : rows) v.push_back(c.get());
        return v;
    }
    std::vector<BCURVE_DATA*> Columns() const {
        std::vector<BCURVE_DATA*> v;
        for (const Curve& c : columns) v.push_back(c.get());
        return v;
    }
};

struct Outcome {
    int status = -1;
    Surface surface;
    // The final rows and columns as handed on, with their recorded positions
    // along the other family (v of each row, u of each column).
    std::vector<Curve> rows, columns;
    std::vector<double> row_at, column_at;
    double finals_miss = -1;      // the network's final rows against the input's
    double crossings_apart = -1;  // the final rows and columns at their recorded crossings
    int fit_warning = 0;          // the work record after the preprocessing
    bool max_error_valid = false;
    double max_error = 0;
    double max_error_point[3] = {0, 0, 0};
};

// Largest distance from `given` (1000 points) to `final_curve`, projected by OpenCASCADE.
double CurveMiss(BCURVE_DATA* given, BCURVE_DATA* final_curve) {
    const Handle(Geom_BSplineCurve) g = testsupport::ToOcc(given), f = testsupport::ToOcc(final_curve);
    double worst = 0;
    for (int k = 0; k <= 1000; ++k) {
        GeomAPI_ProjectPointOnCurve projection(
            g->Value(g->FirstParameter() + (g->LastParameter() - g->FirstParameter()) * k / 1000), f);
        worst = std::max(worst, projection.NbPoints() > 0 ? projection.LowerDistance() : 1e300);
    }
    return worst;
}

// How far the network handed on parts at its crossings: each final row at the
// recorded position of each column (its range ends for the boundaries)
// against that column at the recorded position of the row.
double CrossingsApart(const M_RAIL_INFO& info) {
    const int nr = info.row_count, nc = info.column_count;
    auto final_curve = [&](bool row, int k, int n) {
        if (k == 0 || k == n - 1) return info.final_boundaries[row ? (k == 0 ? 1 : 3) : (k == 0 ? 0 : 2)];
        return row ? info.interior_rows[k - 1] : info.interior_columns[k - 1];
    };
    auto at = [](BCURVE_DATA* c, int l, int m, const double* params) {
        double range[2];
        BCEV_ask_range(c, range);
        return testsupport::ReferencePoint(c, l == 0 ? range[0] : l == m - 1 ? range[1] : params[l - 1]);
    };
    double worst = 0;
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) {
            const auto p = at(final_curve(true, i, nr), j, nc, info.interior_column_params);
            const auto q = at(final_curve(false, j, nc), i, nr, info.interior_row_params);
            worst = std::max(worst, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
        }
    return worst;
}

// The public entries in order; degree mode 0 keeps the curves' degrees, 1
// asks for `degree` in both directions; `max_segments` bounds the spans of a
// refitted direction. With `measure` the final rows are compared with the
// input's, and a network reported to leave its curves (444) is still summed.
Outcome Build(const Net& net, int degree_mode, int degree = 3, bool measure = false, int max_segments = 200) {
    Outcome out;
    const int nr = static_cast<int>(net.rows.size());
    const std::vector<BCURVE_DATA*> in_rows = net.Rows();
    auto compare_rows = [&](const M_RAIL_INFO& info, int status) {
        if (status != 0 && status != M_RAIL_NETWORK_MISSES_CURVES) return;
        out.fit_warning = info.fit_warning;
        out.max_error_valid = info.max_error_valid != 0;
        out.max_error = info.max_error_deviation;
        std::copy(info.max_error_point, info.max_error_point + 3, out.max_error_point);
        out.crossings_apart = CrossingsApart(info);
        for (int d = 0; d < 2; ++d) {
            const int n = d == 0 ? nr : static_cast<int>(info.column_count);
            BCURVE_DATA* const* interior = d == 0 ? info.interior_rows : info.interior_columns;
            const double* params = d == 0 ? info.interior_row_params : info.interior_column_params;
            double range[2];
            BCEV_ask_range(info.final_boundaries[d == 0 ? 0 : 1], range);
            for (int k = 0; k < n; ++k) {
                const BCURVE_DATA* c = k == 0       ? info.final_boundaries[d == 0 ? 1 : 0]
                                       : k == n - 1 ? info.final_boundaries[d == 0 ? 3 : 2]
                                                    : interior[k - 1];
                (d == 0 ? out.rows : out.columns).emplace_back(BCEV_copy_bcurve_data(c));
                (d == 0 ? out.row_at : out.column_at)
                    .push_back(k == 0       ? range[0]
                               : k == n - 1 ? range[1]
                                            : params[k - 1]);
            }
        }
        if (!measure) return;
        // Each input row against the final row through its middle (the rows
        // may have been put in another order).
        std::vector<BCURVE_DATA*> finals = {info.final_boundaries[1], info.final_boundaries[3]};
        finals.insert(finals.end(), info.interior_rows, info.interior_rows + nr - 2);
        auto middle = [](BCURVE_DATA* c) {
            double range[2];
            BCEV_ask_range(c, range);
            return testsupport::ReferencePoint(c, 0.5 * (range[0] + range[1]));
        };
        out.finals_miss = 0;
        for (BCURVE_DATA* given : in_rows) {
            const auto m = middle(given);
            BCURVE_DATA* nearest = *std::min_element(finals.begin(), finals.end(), [&](BCURVE_DATA* a, BCURVE_DATA* b) {
                return testsupport::DistanceToCurve(a, m.data()) < testsupport::DistanceToCurve(b, m.data());
            });
            out.finals_miss = std::max(out.finals_miss, CurveMiss(given, nearest));
        }
    };
    BSURF_DATA* s = nullptr;
    out.status = testsupport::GordonThroughPublicEntries(
        in_rows, net.Columns(), testsupport::NetworkSettings(degree_mode, degree, kG0, 1e-5, max_segments), measure, &s,
        compare_rows);
    out.surface.reset(s);
    return out;
}

// Largest distance of the input curves from the surface, projected by
// OpenCASCADE: 41 points per curve, or with `dense` 8 per span and at least 64
// (each projection starting from the last one's foot, which ShapeAnalysis
// falls back from to a global search where it does not converge).
double Miss(const Net& net, const BSURF_DATA* s, bool dense = false) {
    const Handle(Geom_BSplineSurface) surface = testsupport::ToOcc(s);
    std::vector<BCURVE_DATA*> all = net.Rows(), columns = net.Columns();
    all.insert(all.end(), columns.begin(), columns.end());
    if (!dense) return testsupport::LargestDistance(all, surface, 40);
    const Handle(ShapeAnalysis_Surface) analysis = new ShapeAnalysis_Surface(surface);
    double worst = 0.0;
    for (BCURVE_DATA* c : all) {
        const Handle(Geom_BSplineCurve) curve = testsupport::ToOcc(c);
        const int samples = std::max(64, 8 * (c->pole_count - c->order + 1));
        gp_Pnt2d foot;
        for (int k = 0; k <= samples; ++k) {
            const gp_Pnt p = curve->Value(curve->FirstParameter() +
                                          (curve->LastParameter() - curve->FirstParameter()) * k / samples);
            foot = k == 0 ? analysis->ValueOfUV(p, 1e-9) : analysis->NextValueOfUV(foot, p, 1e-9);
            worst = std::max(worst, analysis->Gap());
        }
    }
    return worst;
}

// A body closed round its axis x: u runs round (clamped at the seam, cubic),
// v along (cubic); the radius and the section's shape change along.
BSURF_DATA* Body() {
    const std::vector<double> ku = {0, 0, 0, 0, 0.15, 0.3, 0.42, 0.55, 0.7, 0.86, 1, 1, 1, 1};
    const std::vector<double> kv = {0, 0, 0, 0, 0.3, 0.55, 1, 1, 1, 1};
    const int nu = static_cast<int>(ku.size()) - 4, nv = static_cast<int>(kv.size()) - 4;
    std::vector<P4> pts;
    for (int j = 0; j < nv; ++j) {
        const double x = 10.0 * j / (nv - 1), r = 1.0 + 0.6 * std::sin(0.9 * j + 0.3), e = 1.0 + 0.15 * j;
        for (int i = 0; i < nu; ++i) {
            const double a = 2 * M_PI * (i == nu - 1 ? 0 : i) / (nu - 1);
            pts.push_back({x + 0.1 * std::sin(a), r * std::cos(a), e * r * std::sin(a) + 0.05 * x, 1});
        }
    }
    return testsupport::MakeSurface(4, 4, ku, kv, pts);
}

// Profiles round the body at `vs`, guides along it at `us` (0 and 1 both the seam).
Net BodyNetwork(const std::vector<double>& vs, const std::vector<double>& us) {
    Surface body(Body());
    Net net;
    for (double v : vs) net.rows.emplace_back(em0918(body.get(), 2, v));
    for (double u : us) net.columns.emplace_back(em0918(body.get(), 1, u));
    return net;
}

// The body's guides with profiles interpolated through the body's points at
// the guides and at `between` of the way to the next guide (chord length, or
// centripetal): the profiles cross the guides exactly, but each at parameters
// of its own.
Net ChordProfileNetwork(const std::vector<double>& vs, const std::vector<double>& us, double between = 0.5,
                        int method = BCEV_PARAM_CHORD) {
    Surface body(Body());
    Net net;
    for (double v : vs) {
        net.rows.emplace_back(testsupport::InterpolatedProfile(body.get(), v, us, between, method));
        EXPECT_NE(net.rows.back(), nullptr);
    }
    for (double u : us) net.columns.emplace_back(em0918(body.get(), 1, u));
    return net;
}

// Values a + (b - a) k / (n - 1), k = 0 .. n - 1.
std::vector<double> Even(int n, double a = 0.0, double b = 1.0) {
    std::vector<double> v;
    for (int k = 0; k < n; ++k) v.push_back(a + (b - a) * k / (n - 1));
    return v;
}

// A cubic guide in the plane x = `x` with a C0 kink (a triple knot) half way,
// its height scaled by `scale`.
BCURVE_DATA* KinkedGuide(double x, double scale) {
    std::vector<P4> p = {{x, 0, 0, 1},
                         {x, 0.3, 0.5 * scale, 1},
                         {x, 0.8, 1.0 * scale, 1},
                         {x, 1.0, 2.0 * scale, 1},
                         {x, 0.7, 2.8 * scale, 1},
                         {x, 0.3, 3.4 * scale, 1},
                         {x, 0, 4 * scale, 1}};
    return testsupport::MakeCurve(4, {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1}, p);
}

// A wing-like piece: two straight cubic profiles and two guides with a C0
// kink (a triple knot) half way.
Net KinkedWing() {
    Net net;
    auto line = [](P4 a, P4 b) {
        std::vector<P4> p;
        for (int k = 0; k < 4; ++k)
            p.push_back({a.x + (b.x - a.x) * k / 3, a.y + (b.y - a.y) * k / 3, a.z + (b.z - a.z) * k / 3, 1});
        return testsupport::MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, p);
    };
    net.rows.emplace_back(line({0, 0, 0, 1}, {10, 0, 0, 1}));
    net.rows.emplace_back(line({0, 0, 4, 1}, {10, 0, 2, 1}));
    net.columns.emplace_back(KinkedGuide(0, 1));
    net.columns.emplace_back(KinkedGuide(10, 0.5));
    return net;
}

// A wing-like piece whose three guides (at x = 0, 5, 10) have a C0 kink half
// way, and whose profiles at `vs` are interpolated (chord length) through the
// guides and cambered points between them: the profiles cross the middle
// guide at parameters of their own.
Net KinkedWingWithChordProfiles(const std::vector<double>& vs) {
    Net net;
    const double xs[3] = {0, 5, 10}, scales[3] = {1, 0.8, 0.5};
    for (int j = 0; j < 3; ++j) net.columns.emplace_back(KinkedGuide(xs[j], scales[j]));
    for (double v : vs) {
        std::vector<double> points;
        double at[3][3];
        for (int j = 0; j < 3; ++j) EXPECT_EQ(BCEV_evaluate(net.columns[j].get(), v, 0, at[j]), 0);
        for (int j = 0; j < 3; ++j) {
            points.insert(points.end(), at[j], at[j] + 3);
            if (j == 2) break;
            // Cambered points at a third and two thirds of the way to the next guide.
            for (double f : {1.0 / 3, 2.0 / 3})
                for (int c = 0; c < 3; ++c)
                    points.push_back(at[j][c] + f * (at[j + 1][c] - at[j][c]) + (c == 1 ? 0.3 * f * (1 - f) : 0.0));
        }
        int status = -1;
        net.rows.emplace_back(BCEV_interpolate_points(static_cast<int>(points.size() / 3), points.data(), 4,
                                                      BCEV_PARAM_CHORD, nullptr, nullptr, nullptr, &status));
        EXPECT_EQ(status, 0);
    }
    return net;
}

// Every other curve of the family turned round.
void ReverseEveryOther(std::vector<Curve>& family) {
    for (std::size_t k = 1; k < family.size(); k += 2) ASSERT_EQ(bc_rev_dir(family[k].get()), 0);
}

// Well-formed networks build whatever order and direction their curves are
// given in: a body of closed profiles with its guides in order, in reverse
// order (running against the profiles), shuffled, the profiles shuffled, and
// curves of either family turned round; a wing whose guides have a C0 kink,
// its curves kept or refitted at their own degree.
TEST(NetworkPipeline, WellFormedNetworksBuildThroughTheirCurves) {
    testsupport::MemoryBalance balance;
    const std::vector<double> vs = {0, 0.12, 0.3, 0.5, 0.71, 0.9, 1};
    const std::vector<double> us = {0, 0.1, 0.25, 0.4, 0.5, 0.65, 0.8, 0.93, 1};
    const std::vector<double> us_reversed(us.rbegin(), us.rend());
    const std::vector<double> us_shuffled = {0, 0.5, 0.1, 0.93, 0.25, 0.8, 0.4, 0.65, 1};
    const std::vector<double> vs_shuffled = {0.3, 0, 0.9, 0.12, 1, 0.5, 0.71};
    struct Case {
        const char* name;
        Net net;
        int mode;
    };
    std::vector<Case> cases;
    for (int mode : {0, 1}) {
        cases.push_back({"body", BodyNetwork(vs, us), mode});
        cases.push_back({"guides in reverse order", BodyNetwork(vs, us_reversed), mode});
        cases.push_back({"guides shuffled", BodyNetwork(vs, us_shuffled), mode});
        cases.push_back({"profiles shuffled", BodyNetwork(vs_shuffled, us), mode});
        cases.push_back({"kinked wing", KinkedWing(), mode});
    }
    cases.push_back({"profiles turned round", BodyNetwork(vs, us), 0});
    ReverseEveryOther(cases.back().net.rows);
    cases.push_back({"guides turned round", BodyNetwork(vs_shuffled, us_reversed), 0});
    ReverseEveryOther(cases.back().net.columns);
    for (Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", degree mode " << c.mode);
        Outcome o = Build(c.net, c.mode, 3, true);
        ASSERT_EQ(o.status, 0);
        EXPECT_LT(Miss(c.net, o.surface.get()), kG0);
        // The curves cross at common parameters: kept exactly, also where a
        // degree is asked (the refit would leave them by some 1e-6).
        EXPECT_LT(o.finals_miss, 1e-9);
    }
}

// Profiles that cross the guides exactly but at parameters of their own (as
// every profile drawn in a modeller does) are carried onto common parameters
// and refitted: the network builds, and every input curve lies on the surface
// within the G0 tolerance between its samples too.
TEST(NetworkPipeline, ProfilesCrossingAtTheirOwnParametersBuild) {
    testsupport::MemoryBalance balance;
    struct Case {
        const char* name;
        Net net;
    };
    const std::vector<double> vs = {0, 0.12, 0.3, 0.5, 0.71, 0.9, 1};
    const std::vector<double> us = {0, 0.1, 0.25, 0.4, 0.5, 0.65, 0.8, 0.93, 1};
    std::vector<Case> cases;
    cases.push_back({"chord profiles 7 x 9", ChordProfileNetwork(vs, us)});
    cases.push_back({"chord profiles 12 x 10", ChordProfileNetwork(Even(12), Even(10))});
    cases.push_back({"centripetal profiles of uneven speed", ChordProfileNetwork(vs, us, 0.2, BCEV_PARAM_CENTRIPETAL)});
    cases.push_back({"chord profiles, guides shuffled", ChordProfileNetwork(vs, us)});
    std::swap(cases.back().net.columns[1], cases.back().net.columns[5]);
    std::swap(cases.back().net.columns[3], cases.back().net.columns[7]);
    cases.push_back({"kinked wing, chord profiles", KinkedWingWithChordProfiles({0, 0.2, 0.4, 0.5, 0.65, 0.85, 1})});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = Build(c.net, 1, 3);
        ASSERT_EQ(o.status, 0);
        EXPECT_LT(Miss(c.net, o.surface.get(), true), kG0);
        int input_poles = 0;
        for (const Curve& row : c.net.rows) input_poles = std::max(input_poles, row->pole_count);
        // Refitted where a span misses, well short of the span limit.
        EXPECT_LE(std::max(o.surface->num_poles_u, o.surface->num_poles_v), 8 * input_poles);
    }

    // Held to too few spans to follow its curves, the refit is reported as
    // leaving them (444) with the largest miss in the work record, the miss
    // confirmed independently (OpenCASCADE, 1000 points per curve).
    const Outcome short_of_spans = Build(cases.front().net, 1, 3, true, 8);
    EXPECT_EQ(short_of_spans.status, M_RAIL_NETWORK_MISSES_CURVES);
    EXPECT_GT(short_of_spans.finals_miss, kG0);
    EXPECT_EQ(short_of_spans.fit_warning, 1);
    EXPECT_TRUE(short_of_spans.max_error_valid);
    EXPECT_NEAR(short_of_spans.max_error, short_of_spans.finals_miss, 0.02 * short_of_spans.finals_miss);
    // The refitted rows stop at the limit of 8 spans, not one past it.
    for (const Curve& row : short_of_spans.rows) EXPECT_LE(row->pole_count - row->order + 1, 8);
}

// Quintic curves read from a file over ranges of their own (31 / 7, 2.4 / 7,
// ...) with nine significant digits: knots equal on [0, 1] differ there by
// rounding (by about 1e-9). Kept as they are (they cross the other family
// where its first curve does), the family must end on one knot vector whose
// rounded copies are one knot, as the Gordon sum's knot union counts them:
// the network builds through every curve, whether the other family is kept
// too (body profiles) or refitted (profiles interpolated by chord length,
// crossing the guides at parameters of their own).
TEST(NetworkPipeline, KnotsThatDifferByRoundingAreOneKnot) {
    testsupport::MemoryBalance balance;
    Surface body(Body());
    const std::vector<double> vs = {0, 0.2, 0.45, 0.7, 1}, us = {0.0, 0.1, 0.25, 0.4, 0.5, 0.65, 0.8, 0.93, 1.0};
    auto rounded = [&](int direction, const std::vector<double>& at, std::vector<Curve>& family) {
        const std::vector<double> ranges = {31.0 / 7, 1, 2.4 / 7, 7.3 / 3, 12.0 / 11};
        for (std::size_t i = 0; i < at.size(); ++i) {
            const Curve iso(em0918(body.get(), direction, at[i]));
            const Curve quintic(BCEV_elevate_degree(iso.get(), 2));
            family.emplace_back(testsupport::RoundedKnotsCopy(quintic.get(), ranges[i % ranges.size()], 9));
            ASSERT_NE(family.back(), nullptr);
        }
        // The rounding really parts the copies of one knot.
        const double first = family[0]->knots[6] / ranges[0], third = family[2]->knots[6] / ranges[2];
        ASSERT_NE(first, third);
        ASSERT_LT(std::fabs(first - third), 1e-8);
    };
    {
        SCOPED_TRACE("rounded profiles, body guides");
        Net net;
        rounded(2, vs, net.rows);
        for (double u : us) net.columns.emplace_back(em0918(body.get(), 1, u));
        const Outcome o = Build(net, 1, 5);
        EXPECT_EQ(o.status, 0);
        if (o.surface) {
            EXPECT_LT(Miss(net, o.surface.get(), true), kG0);
            // One knot per rounded value: the profiles' own spans, not five times as many.
            EXPECT_LE(o.surface->num_poles_u, 2 * net.rows[0]->pole_count);
        }
    }
    {
        SCOPED_TRACE("rounded guides, chord-length profiles");
        Net net = ChordProfileNetwork(vs, us);
        net.columns.clear();
        rounded(1, us, net.columns);
        const Outcome o = Build(net, 1, 5);
        EXPECT_EQ(o.status, 0);
        if (o.surface) {
            EXPECT_LT(Miss(net, o.surface.get(), true), kG0);
            EXPECT_LE(o.surface->num_poles_v, 2 * net.columns[0]->pole_count);
        }
    }
}

// A nacelle-like duct whose closed rings and guides both cross at parameters
// of their own (each interpolated through the crossings): both directions are
// refitted, and the network handed on must still meet itself at the recorded
// crossings, so that the Gordon surface lies within the G0 tolerance of every
// input curve, measured densely by OpenCASCADE. The refit places its knots
// where the curves need them: far fewer poles than a span per sample.
TEST(NetworkPipeline, NetworkRefittedInBothDirectionsMeetsAtItsCrossings) {
    testsupport::MemoryBalance balance;
    const std::vector<double> around = {0, 0.11, 0.24, 0.37, 0.5, 0.61, 0.74, 0.88, 1};
    for (const std::vector<double>& along :
         {std::vector<double>{0, 0.45, 1}, std::vector<double>{0, 0.08, 0.2, 0.35, 0.5, 0.62, 0.8, 1}}) {
        SCOPED_TRACE(along.size());
        auto [profiles, guides] = testsupport::NacelleNetwork(along, around);
        ASSERT_FALSE(profiles.empty());
        Net net;
        for (BCURVE_DATA* c : profiles) net.rows.emplace_back(c);
        for (BCURVE_DATA* c : guides) net.columns.emplace_back(c);
        const Outcome o = Build(net, 1, 3);
        EXPECT_EQ(o.status, 0);
        EXPECT_GE(o.crossings_apart, 0.0);  // measured also on a 444
        EXPECT_LT(o.crossings_apart, 1e-9);
        if (!o.surface) continue;
        EXPECT_LT(Miss(net, o.surface.get(), true), kG0);
        EXPECT_LE(std::max(o.surface->num_poles_u, o.surface->num_poles_v), 80);
    }
}

// The mesh rebuild without walls ends on the base surface, one span across,
// which interpolates a direction of up to degree + 1 curves and only
// approximates more: its result is measured against the caller's curves, and
// one that leaves them beyond the G0 tolerance comes with 444 and its worst
// place, never as a success.
TEST(NetworkPipeline, MeshRebuildReportsABaseSurfaceThatLeavesItsCurves) {
    testsupport::MemoryBalance balance;
    struct Case {
        const char* name;
        Net net;
        int status;
    };
    Case cases[] = {
        {"4 x 4 body: interpolated", BodyNetwork({0, 0.4, 0.7, 1}, {0, 0.3, 0.6, 1}), 0},
        {"7 x 9 body: approximated",
         BodyNetwork({0, 0.12, 0.3, 0.5, 0.71, 0.9, 1}, {0, 0.1, 0.25, 0.4, 0.5, 0.65, 0.8, 0.93, 1}), 444}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const REBUILD_data_s settings = testsupport::NetworkSettings(1, 3, kG0, 1e-5);
        const std::vector<BCURVE_DATA*> rows = c.net.Rows(), columns = c.net.Columns();
        REBUILD_max_error_s max_error{};
        int status = -1;
        Surface s(M_RAIL_rebuild_mesh_bsurf(static_cast<int>(rows.size()), rows.data(),
                                            static_cast<int>(columns.size()), columns.data(), &settings, &max_error,
                                            &status));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(status, c.status);
        const double miss = Miss(c.net, s.get(), true);
        if (c.status == 0) {
            EXPECT_LT(miss, kG0);
            EXPECT_EQ(max_error.valid, 0);
            continue;
        }
        EXPECT_GT(miss, kG0);
        ASSERT_EQ(max_error.valid, 1);
        EXPECT_EQ(max_error.level, 0);
        EXPECT_NEAR(max_error.deviation, miss, 0.05 * miss);
        double foot[3], uv[2];
        ASSERT_EQ(BSRF_closest_point(s.get(), max_error.point, nullptr, foot, uv), 0);
        EXPECT_LT(std::hypot(foot[0] - max_error.point[0], foot[1] - max_error.point[1], foot[2] - max_error.point[2]),
                  1e-9);
    }
}

// Guides that cross the body's profiles at common parameters, each as read
// from a file written elsewhere: a cubic interpolated through `count` of the
// body's points along its guide line (evenly spaced in v, the profiles' v
// among them), at v as its parameter, so every guide carries knots of its own.
Net DenselyKnottedGuides(const std::vector<double>& vs, const std::vector<double>& us, const std::vector<int>& counts) {
    Surface body(Body());
    Net net;
    for (double v : vs) net.rows.emplace_back(em0918(body.get(), 2, v));
    for (std::size_t j = 0; j < us.size(); ++j) {
        std::vector<double> at;
        for (int k = 0; k < counts[j]; ++k) at.push_back(double(k) / (counts[j] - 1));
        at.insert(at.end(), vs.begin(), vs.end());
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end(), [](double a, double b) { return b - a < 1e-3; }), at.end());
        at.back() = 1.0;
        std::vector<double> points;
        for (double v : at) {
            double uv[2] = {us[j], v};
            SRF_VALUE value;
            EXPECT_EQ(ev4300(body.get(), 0, uv, &value), 0);
            points.insert(points.end(), value.position, value.position + 3);
        }
        int status = -1;
        net.columns.emplace_back(BCEV_interpolate_points(static_cast<int>(at.size()), points.data(), 4,
                                                         BCEV_PARAM_CHORD, at.data(), nullptr, nullptr, &status));
        EXPECT_EQ(status, 0);
    }
    return net;
}

// A direction kept because its curves cross the other family at common
// parameters, whose curves each carry knots of their own: their union would
// give the surface several times any curve's poles. Where a degree is asked
// (degree mode 1) the direction is refitted on one lean knot vector within
// the G0 tolerance; kept as given (degree mode 0), it keeps every curve
// exactly.
TEST(NetworkPipeline, KeptDirectionWithManyKnotsIsLean) {
    testsupport::MemoryBalance balance;
    // The seam guide, given at both ends, the same curve twice.
    const std::vector<int> counts = {29, 23, 37, 29};
    const Net net = DenselyKnottedGuides({0, 0.4, 0.75, 1}, {0, 0.35, 0.7, 1}, counts);
    int own = 0;
    for (const Curve& c : net.columns) own = std::max(own, c->pole_count);
    const Outcome lean = Build(net, 1, 3);
    ASSERT_EQ(lean.status, 0);
    EXPECT_LT(Miss(net, lean.surface.get(), true), kG0);
    EXPECT_LE(lean.surface->num_poles_v, own);
    const Outcome kept = Build(net, 0);
    ASSERT_EQ(kept.status, 0);
    EXPECT_LT(Miss(net, kept.surface.get(), true), 1e-9);
    EXPECT_GT(kept.surface->num_poles_v, 2 * own);

    // Curves that share one knot vector are kept exactly, also where the
    // degree asked is above theirs (quadratic iso-curves of a sheet, asked
    // for cubics: every curve raised has the union's poles on its own).
    std::vector<P4> pts;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 8; ++i) pts.push_back({i * 1.0, j * 1.3, 0.8 * std::sin(0.9 * i + 0.5 * j), 1});
    Surface sheet(testsupport::MakeSurface(3, 3, {0, 0, 0, 0.2, 0.35, 0.5, 0.62, 0.8, 1, 1, 1},
                                           {0, 0, 0, 0.25, 0.4, 0.6, 0.75, 1, 1, 1}, pts));
    Net quadratics;
    for (double v : {0.0, 0.3, 0.55, 1.0}) quadratics.rows.emplace_back(em0918(sheet.get(), 2, v));
    for (double u : {0.0, 0.27, 0.6, 1.0}) quadratics.columns.emplace_back(em0918(sheet.get(), 1, u));
    const Outcome raised = Build(quadratics, 1, 3);
    ASSERT_EQ(raised.status, 0);
    EXPECT_LT(Miss(quadratics, raised.surface.get(), true), 1e-9);
}

// A kept direction whose union is swollen by one densely knotted guide (as a
// curve read from a file often is: 301 points interpolated where 25 would
// do): the lean refit starts from the united knots, on which every curve is
// met as it is, and removes what the curves do not need, so it neither
// refines past the direction's span limit nor depends on it. Within the G0
// tolerance of every curve with at most four fifths of the union's poles, far
// fewer here.
TEST(NetworkPipeline, KeptDirectionSwollenByOneDenseCurveIsLean) {
    testsupport::MemoryBalance balance;
    const Net net = DenselyKnottedGuides({0, 0.4, 0.75, 1}, {0, 0.35, 0.7, 1}, {29, 301, 23, 29});
    const Outcome kept = Build(net, 0);
    ASSERT_EQ(kept.status, 0);
    const int united = kept.surface->num_poles_v;
    int sparse = 0;  // the most poles of a guide of few knots
    for (int j : {0, 2, 3}) sparse = std::max(sparse, net.columns[j]->pole_count);
    for (int max_segments : {200, 40}) {
        SCOPED_TRACE(max_segments);
        const Outcome lean = Build(net, 1, 3, false, max_segments);
        ASSERT_EQ(lean.status, 0);
        EXPECT_LT(Miss(net, lean.surface.get(), true), kG0);
        EXPECT_LE(lean.surface->num_poles_v, 0.8 * united);
        EXPECT_LE(lean.surface->num_poles_v, sparse);
    }
}

// Two guides along the sides of a sheet, each interpolated through its
// points at parameters of its own (the first at v, the second at v^1.6), and
// four profiles (the sheet's iso-curves) crossing them where those points
// lie. The guides are refitted onto common parameters: each crossing's is
// the mean of the guides' own there (both run over [0, 1]), every curve
// stays within the G0 tolerance of the surface, and the guides' poles stay few.
TEST(NetworkPipeline, RefittedDirectionCrossesAtTheMeanOfItsCurvesParameters) {
    testsupport::MemoryBalance balance;
    std::vector<P4> pts;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 5; ++i) pts.push_back({i * 2.0, j * 1.5, 0.6 * std::sin(0.7 * i + 0.9 * j), 1});
    Surface sheet(
        testsupport::MakeSurface(4, 4, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {0, 0, 0, 0, 0.3, 0.7, 1, 1, 1, 1}, pts));
    const std::vector<double> vs = {0, 0.35, 0.7, 1}, samples = {0, 0.15, 0.35, 0.5, 0.7, 0.85, 1};
    Net net;
    for (double v : vs) net.rows.emplace_back(em0918(sheet.get(), 2, v));
    auto own = [](int guide, double v) { return guide == 0 ? v : std::pow(v, 1.6); };
    for (int guide = 0; guide < 2; ++guide) {
        std::vector<double> points, params;
        for (double v : samples) {
            double uv[2] = {double(guide), v};
            SRF_VALUE value;
            ASSERT_EQ(ev4300(sheet.get(), 0, uv, &value), 0);
            points.insert(points.end(), value.position, value.position + 3);
            params.push_back(own(guide, v));
        }
        int status = -1;
        net.columns.emplace_back(BCEV_interpolate_points(static_cast<int>(samples.size()), points.data(), 4,
                                                         BCEV_PARAM_CHORD, params.data(), nullptr, nullptr, &status));
        ASSERT_EQ(status, 0);
    }
    const Outcome o = Build(net, 1, 3);
    ASSERT_EQ(o.status, 0);
    EXPECT_LT(Miss(net, o.surface.get(), true), kG0);
    ASSERT_EQ(o.row_at.size(), vs.size());
    for (std::size_t j = 1; j + 1 < vs.size(); ++j)
        EXPECT_NEAR(o.row_at[j], 0.5 * (own(0, vs[j]) + own(1, vs[j])), 1e-9) << "profile " << j;
    // The maps keep each guide's own parameterisation between the crossings
    // (a natural cubic spline through them): a guide carried onto the common
    // parameter bends only as far as its map does, and the refit needs few
    // knots beyond the crossings and the guides' own.
    EXPECT_LE(o.surface->num_poles_v, 34);
}

// A kept direction filled up to its pole count (the crossings plus its ends)
// takes the knots it lacks where the other family's curves lie: the Gordon
// sum puts knots there anyway, so the fill costs the surface no pole. The
// body's profiles have 6 interior knots; 12 guides cross them at 10 places
// of their own.
TEST(NetworkPipeline, FilledDirectionTakesItsKnotsAtTheCrossings) {
    testsupport::MemoryBalance balance;
    const std::vector<double> us = {0, 0.05, 0.13, 0.22, 0.35, 0.47, 0.51, 0.6, 0.77, 0.8, 0.91, 1};
    const Net net = BodyNetwork({0, 0.5, 1}, us);
    const Outcome o = Build(net, 1, 3);
    ASSERT_EQ(o.status, 0);
    EXPECT_LT(Miss(net, o.surface.get()), kG0);
    EXPECT_EQ(o.surface->num_poles_u, 4 + 6 + 10);
    // The rows handed on have the direction's pole count, the crossings plus
    // the ends (12), and every knot they gained lies on a crossing.
    const std::vector<double> own = {0.15, 0.3, 0.42, 0.55, 0.7, 0.86};
    for (const Curve& row : o.rows) {
        EXPECT_EQ(row->pole_count, 12);
        for (int k = row->order; k < row->pole_count; ++k) {
            const double x = row->knots[k];
            auto near = [x](double y) { return std::fabs(x - y) < 1e-9; };
            EXPECT_TRUE(std::any_of(own.begin(), own.end(), near) ||
                        std::any_of(o.column_at.begin(), o.column_at.end(), near))
                << "knot " << x;
        }
    }
}

// The same where the kept rows are single cubic spans: every crossing lies in
// the first (and only) span, and the two knots the rows lack go to crossings,
// not to span centres.
TEST(NetworkPipeline, SingleSpanDirectionTakesItsKnotsAtTheCrossings) {
    testsupport::MemoryBalance balance;
    std::vector<P4> pts;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i) pts.push_back({i * 1.0, j * 1.2, 0.5 * std::sin(0.8 * i + 0.6 * j), 1});
    Surface sheet(testsupport::MakeSurface(4, 4, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, pts));
    Net net;
    for (double v : {0.0, 0.4, 1.0}) net.rows.emplace_back(em0918(sheet.get(), 2, v));
    for (double u : {0.0, 0.2, 0.45, 0.6, 0.8, 1.0}) net.columns.emplace_back(em0918(sheet.get(), 1, u));
    const Outcome o = Build(net, 1, 3);
    ASSERT_EQ(o.status, 0);
    EXPECT_LT(Miss(net, o.surface.get()), kG0);
    for (const Curve& row : o.rows) {
        EXPECT_EQ(row->pole_count, 6);
        for (int k = row->order; k < row->pole_count; ++k) {
            const double x = row->knots[k];
            EXPECT_TRUE(std::any_of(o.column_at.begin() + 1, o.column_at.end() - 1,
                                    [x](double y) { return std::fabs(x - y) < 1e-9; }))
                << "knot " << x;
        }
    }
}

// Guides of the body whose parameter is bent a little about each interior
// profile, between the body's knots around it (testsupport::BendParameter):
// the guide is the same curve but crosses the profile up to `shift` from
// where the others do; guide j bends by shifts[j] about the first interior
// profile, the other way about the next, and so on (the profiles lie
// between different knots of the body).
Net BentBodyGuides(const std::vector<double>& vs, const std::vector<double>& us, const std::vector<double>& shifts) {
    Surface body(Body());
    Net net;
    for (double v : vs) net.rows.emplace_back(em0918(body.get(), 2, v));
    const std::vector<double> kv = {0, 0.3, 0.55, 1};
    for (std::size_t j = 0; j < us.size(); ++j) {
        net.columns.emplace_back(em0918(body.get(), 1, us[j]));
        BCURVE_DATA* c = net.columns.back().get();
        for (std::size_t i = 1; i + 1 < vs.size(); ++i) {
            const auto above = std::upper_bound(kv.begin(), kv.end(), vs[i]);
            const double shift = (i % 2 ? 1 : -1) * shifts[j % shifts.size()];
            EXPECT_TRUE(testsupport::BendParameter(c, above[-1], *above, shift));
        }
    }
    return net;
}

// Kept as given (degree mode 0), rows and columns that cross at parameters a
// little apart part at their crossings, and the surface blends those
// partings across the other family, overshooting between them: the 444
// names the largest parting along the surface (each curve against the
// surface's iso-curve at its position, measured here by OpenCASCADE), which
// is larger than any at the crossings.
TEST(NetworkPipeline, MissingNetworkNamesItsLargestParting) {
    testsupport::MemoryBalance balance;
    for (const auto& [vs, us] :
         {std::pair{std::vector<double>{0, 0.2, 0.45, 0.7, 1}, std::vector<double>{0, 0.15, 0.4, 0.55, 0.8, 1}},
          std::pair{std::vector<double>{0, 0.2, 0.45, 1}, std::vector<double>{0, 0.4, 1}}}) {
        SCOPED_TRACE(testing::Message() << vs.size() << " x " << us.size());
        const Net net = BentBodyGuides(vs, us, {2e-6, -3e-6, 4e-6});
        const Outcome o = Build(net, 0, 3, true);
        ASSERT_EQ(o.status, M_RAIL_NETWORK_MISSES_CURVES);
        ASSERT_TRUE(o.surface);
        EXPECT_EQ(o.fit_warning, 1);
        ASSERT_TRUE(o.max_error_valid);
        const Handle(Geom_BSplineSurface) surface = testsupport::ToOcc(o.surface.get());
        double along = 0.0;
        for (int d = 0; d < 2; ++d)
            for (std::size_t k = 0; k < (d == 0 ? o.rows : o.columns).size(); ++k) {
                const Handle(Geom_BSplineCurve) c = testsupport::ToOcc((d == 0 ? o.rows : o.columns)[k].get());
                const double at = (d == 0 ? o.row_at : o.column_at)[k];
                for (int q = 0; q <= 400; ++q) {
                    const double t = c->FirstParameter() + (c->LastParameter() - c->FirstParameter()) * q / 400;
                    along = std::max(along,
                                     c->Value(t).Distance(d == 0 ? surface->Value(t, at) : surface->Value(at, t)));
                }
            }
        EXPECT_GT(along, 1.05 * o.crossings_apart);
        EXPECT_NEAR(o.max_error, along, 0.01 * along);
        // Its place is a point of the surface, by the curve that parts from it most.
        const gp_Pnt worst(o.max_error_point[0], o.max_error_point[1], o.max_error_point[2]);
        GeomAPI_ProjectPointOnSurf on(worst, surface);
        ASSERT_GT(on.NbPoints(), 0);
        EXPECT_LT(on.LowerDistance(), 1e-9);
        double nearest = HUGE_VAL;
        for (const auto* family : {&o.rows, &o.columns})
            for (const Curve& c : *family) {
                GeomAPI_ProjectPointOnCurve to(worst, testsupport::ToOcc(c.get()));
                if (to.NbPoints() > 0) nearest = std::min(nearest, to.LowerDistance());
            }
        EXPECT_LE(nearest, 1.01 * o.max_error);
    }
}

// The bent guides refitted (degree mode 1): each breaks (a full knot where its
// speed jumps a little) at the body's knots and between them, in places that
// land on the common parameter a little apart from guide to guide. Breaks
// within reach of each other (their jumps moved onto one knot cost each
// curve a tenth of its share of the tolerance) take one knot of the break's
// multiplicity, not one each.
TEST(NetworkPipeline, SmallBreaksOfRefittedCurvesShareTheirKnots) {
    testsupport::MemoryBalance balance;
    const Net net = BentBodyGuides({0, 0.2, 0.45, 0.7, 1}, {0, 0.15, 0.4, 0.55, 0.8, 1}, {2e-6, -3e-6, 4e-6});
    const Outcome o = Build(net, 1, 3);
    ASSERT_EQ(o.status, 0);
    EXPECT_LT(Miss(net, o.surface.get(), true), kG0);
    // Along the guides: the ends (4), the three interior profiles, and five
    // places of breaks (the body's knots at 0.3 and 0.55, the middles of the
    // three knot spans, where every guide breaks a little apart from the
    // others), each of multiplicity 3: 22 poles, not a knot per guide and break.
    EXPECT_LE(o.surface->num_poles_v, 4 + 3 + 5 * 3);
}

// Curves that do not meet within the intersection tolerance are refused.
TEST(NetworkPipeline, CurvesThatDoNotMeetAreRefused) {
    testsupport::MemoryBalance balance;
    Net net = BodyNetwork({0, 0.4, 1}, {0, 0.3, 0.6, 1});
    BCURVE_DATA* guide = net.columns[2].get();
    for (int k = 0; k < guide->pole_count; ++k) guide->poles[4 * k + 2] += 2e-5 * guide->poles[4 * k + 3];
    EXPECT_EQ(Build(net, 0).status, 222);
}

}  // namespace
