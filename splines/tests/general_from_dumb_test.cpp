// A plain B-spline turned into a general spline: through the points of its
// definition data (conditions as plain objects, natural ends) or through its
// poles (periodic poles without their wrapped copies), and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/es_point.h"
#include "docu/routing.h"
#include "docutools/bcurve_entities.h"
#include "frames/dirr.h"
#include "numera/bcdf.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/BCURVE.h"
#include "testsupport/general_splines.h"
#include "testsupport/memory.h"
#include "testsupport/records.h"

using Orvo::Math::Vector3;
using testsupport::Gap;

namespace {

class FromDumb : public testsupport::GeneralSplineTest {
protected:
    // A plain cubic through six points with definition data kept on the entity:
    // a slope of the kind (none when negative) at the first point and of the end
    // kind (the same unless given) at the last; a direction and a
    // curvature at point 3, a curvature alone at point 4.
    tag_t CubicWithData(int slopeKind, bool curvature, int endKind = -2) {
        if (endKind == -2) endKind = slopeKind;
        const double pts[18] = {0, 0, 0, 1, 1, 0, 2, 0.5, 0.3, 3, 1.5, 0.2, 4, 1, 0, 5, 0, 0};
        BCDF_s* df = BCDF_create_df_from_pts(pts, 6, 3, 0);
        const double s0[3] = {1, 2, 0}, s1[3] = {1, -1, 0}, k[3] = {0, 0.2, 0.1};
        if (slopeKind >= 0) BCDF_change_slope(df, slopeKind, s0, 0);
        if (endKind >= 0) BCDF_change_slope(df, endKind, s1, 5);
        if (curvature) {
            const double d2[3] = {1, 0, 0};
            BCDF_change_slope(df, 2, d2, 2);
            BCDF_change_curvature(df, 0, k, 2, 0);
            BCDF_change_curvature(df, 0, k, 3, 0);
        }
        const tag_t curve = Poles(std::vector<double>(pts, pts + 18), false);
        EXPECT_EQ(BC_store_df_data(curve, df), 0);
        BCDF_free_structure(df);
        return curve;
    }
    // A plain spline of the order (4 unless given) over the positions as poles,
    // on integer knots (or, when `scaled`, on those a by-pole spline takes by
    // default).
    tag_t Poles(const std::vector<double>& xyz, bool periodic, bool scaled = false, int order = 4) {
        const int n = static_cast<int>(xyz.size() / 3), degree = order - 1;
        const int count = n + (periodic ? degree : 0);
        std::vector<double> poles;
        for (int i = 0; i < count; ++i)
            poles.insert(poles.end(), {xyz[3 * (i % n)], xyz[3 * (i % n) + 1], xyz[3 * (i % n) + 2], 1.0});
        std::vector<double> knots(count + order);
        for (int i = 0; i < count + order; ++i)
            knots[i] = periodic ? i : std::min(std::max(i - degree, 0), count - degree);
        if (scaled)
            for (double& k : knots) k = periodic ? (k - degree) / n : k / (n - degree);
        tag_t curve = NULL_TAG;
        EXPECT_EQ(es0900(order, count, periodic ? 1 : 0, knots.data(), poles.data(), &curve), 0);
        return curve;
    }
    BCURVE_GENERAL_data_s Ask(tag_t spline) {
        BCURVE_GENERAL_data_s d;
        BCURVE_init_general(&d);
        BCURVE_ask_general(spline, &d);
        records.push_back(d);
        return d;
    }
};

TEST_F(FromDumb, ThroughTheDefinitionPoints) {
    const tag_t source = CubicWithData(1, true);
    int status = -1;
    const tag_t spline = BCURVE_create_general_from_dumb(source, 0, SO_update_within_modeling, false, 0, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(spline, NULL_TAG);
    const BCURVE_GENERAL_data_s d = Ask(spline);
    EXPECT_EQ(d.meth, 0);
    EXPECT_EQ(d.version, 50);
    ASSERT_EQ(d.num_points, 6);
    EXPECT_EQ(d.ctypes[0], BCURVE_GENERAL_CTYPE_G1_MAG);
    EXPECT_EQ(d.ctypes[2], BCURVE_GENERAL_CTYPE_G2);
    EXPECT_EQ(d.ctypes[3], 0);  // a curvature needs the point's tangent
    EXPECT_EQ(d.ctypes[5], BCURVE_GENERAL_CTYPE_G1_MAG);
    EXPECT_FALSE(SO_is_so(d.poss[0]));
    EXPECT_FALSE(SO_is_so(d.dirs[0]));
    // Parameters normalised to [0, 1]: the slopes scale by the old range.
    EXPECT_DOUBLE_EQ(d.pars[0], 0.0);
    EXPECT_DOUBLE_EQ(d.pars[5], 1.0);
    const Curve curve(spline);
    for (int i = 0; i < 6; ++i) {
        double p[3];
        ES_ask_coordinates_of_point(d.poss[i], p);
        EXPECT_LT(Gap(curve.At(d.pars[i]).p, Vector3{p[0], p[1], p[2]}), 1e-9);
    }
    const Vector3 slope = SCALAR_ask_double(d.mags[0]) * DIRR_ask_direction(d.dirs[0]);
    EXPECT_LT(Gap(curve.At(0.0).d1, slope), 1e-8);
}

// A curvature derivative comes in on top of a point's curvature (G3, with the
// slope's magnitude when it has one), never at a point without one; the
// definition keeps the source's knots,
// which the new fit does not reproduce.
TEST_F(FromDumb, CurvatureDerivativesAndTheSourceKnots) {
    const double pts[18] = {0, 0, 0, 1, 1, 0, 2, 0.5, 0.3, 3, 1.5, 0.2, 4, 1, 0, 5, 0, 0};
    BCDF_s* df = BCDF_create_df_from_pts(pts, 6, 3, 0);
    const double slope[3] = {1, 0.2, 0}, k[3] = {0, 0.2, 0.1}, dk[3] = {0, 0, 0.05};
    BCDF_change_slope(df, 1, slope, 2);
    BCDF_change_curvature(df, 0, k, 2, 0);
    BCDF_change_crvatr_deriv(df, dk, 2);
    // Point 3 has a direction without magnitude (slope type 2): plain G3.
    BCDF_change_slope(df, 2, slope, 3);
    BCDF_change_curvature(df, 0, k, 3, 0);
    BCDF_change_crvatr_deriv(df, dk, 3);
    // Point 4 has a tangent but no curvature: its derivative has nothing to sit on.
    BCDF_change_slope(df, 1, slope, 4);
    BCDF_change_crvatr_deriv(df, dk, 4);
    const tag_t source = Poles(std::vector<double>(pts, pts + 18), false);
    ASSERT_EQ(BC_store_df_data(source, df), 0);
    BCDF_free_structure(df);
    int status = -1;
    tag_t spline = NULL_TAG;
    {
        testsupport::HostMemoryBalance balance;
        spline = BCURVE_create_general_from_dumb(source, 0, SO_update_within_modeling, false, 0, &status);
    }
    ASSERT_EQ(status, 0);
    const BCURVE_GENERAL_data_s d = Ask(spline);
    ASSERT_EQ(d.num_points, 6);
    EXPECT_EQ(d.ctypes[2], BCURVE_GENERAL_CTYPE_G3_MAG);
    EXPECT_EQ(d.ctypes[3], BCURVE_GENERAL_CTYPE_G3);
    EXPECT_NE(d.dcvtrs[2], NULL_TAG);
    EXPECT_FALSE(SO_is_so(d.dcvtrs[2]));
    EXPECT_EQ(d.ctypes[4], BCURVE_GENERAL_CTYPE_G1_MAG);
    EXPECT_EQ(d.dcvtrs[4], NULL_TAG);
    const testsupport::Curve source_record(ev091u(source));
    const int count = source_record->pole_count + source_record->order;
    ASSERT_EQ(d.num_knots, count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(d.knots[i], source_record->knots[i]) << i;
}

// Natural ends: automatic end slopes of an open cubic are dropped and the fit
// gets its natural-end option.
TEST_F(FromDumb, NaturalEnds) {
    // Automatic (type 0) end slopes go, with or without curvatures inside, one
    // end alone too; given (type 1 or 3) end slopes stay and the fit keeps its
    // mode, as every slope does without the flag. Slopes of types 0, 1 and 3
    // bring their magnitude.
    struct Case {
        int startKind, endKind;
        bool curvature, natural;
        bool startDropped, endDropped;
    };
    const Case cases[] = {
        {0, 0, false, true, true, true},   {0, 0, true, true, true, true},   {1, 1, false, true, false, false},
        {0, 1, false, true, true, false},  {1, 0, false, true, false, true}, {0, 0, false, false, false, false},
        {3, 3, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slope kinds " << c.startKind << ", " << c.endKind << ", curvature "
                                        << c.curvature << ", natural " << c.natural);
        int status = -1;
        const tag_t source = CubicWithData(c.startKind, c.curvature, c.endKind);
        tag_t spline = NULL_TAG;
        {
            // The conversion gives back every work block it takes.
            testsupport::HostMemoryBalance balance;
            spline = BCURVE_create_general_from_dumb(source, 0, SO_update_within_modeling, c.natural, 0, &status);
        }
        ASSERT_EQ(status, 0);
        const BCURVE_GENERAL_data_s d = Ask(spline);
        EXPECT_EQ(d.mflags, c.startDropped || c.endDropped ? 1 : 0);
        EXPECT_EQ(d.ctypes[0], c.startDropped ? 0 : BCURVE_GENERAL_CTYPE_G1_MAG);
        EXPECT_EQ(d.ctypes[5], c.endDropped ? 0 : BCURVE_GENERAL_CTYPE_G1_MAG);
        EXPECT_EQ(d.dirs[0] == NULL_TAG, c.startDropped);
        EXPECT_EQ(d.mags[5] == NULL_TAG, c.endDropped);
    }
    // Without any slope there is nothing to drop: the fit keeps its mode.
    int status = -1;
    const tag_t spline = BCURVE_create_general_from_dumb(CubicWithData(-1, false), 0, SO_update_within_modeling, true,
                                                         0, &status);
    ASSERT_EQ(status, 0);
    const BCURVE_GENERAL_data_s d = Ask(spline);
    EXPECT_EQ(d.mflags, 0);
    EXPECT_EQ(d.ctypes[0], 0);
    EXPECT_EQ(d.ctypes[5], 0);
}

// Periodic data, or data of another degree, keep both (the repeated point
// left out) and their automatic end slopes whatever the natural-ends flag; a
// curve without definition data is converted through data built from its own
// evaluation, whose points lie on it.
TEST_F(FromDumb, OtherShapesOfDataAndCurvesWithoutData) {
    const std::vector<double> xyz = {0, 0, 0, 2, 1, 0, 4, 0, 1, 3, -2, 0, 1, -2, 0.5};
    const double s0[3] = {1, 1, 0}, s1[3] = {0, -1, 1};
    int status = -1;
    for (const auto& [order, periodic] : {std::pair{3, true}, std::pair{3, false}, std::pair{4, true}}) {
        SCOPED_TRACE(testing::Message() << "order " << order << ", periodic " << periodic);
        BCDF_s* df = BCDF_create_df_from_pts(xyz.data(), 5, 3, 0);
        BCDF_change_order(df, order);
        if (periodic) BCDF_toggle_periodicity(df);
        BCDF_change_slope(df, 0, s0, 0);
        BCDF_change_slope(df, 0, s1, 4);
        const tag_t source = Poles(xyz, periodic, false, order);
        ASSERT_EQ(BC_store_df_data(source, df), 0);
        BCDF_free_structure(df);
        const tag_t spline = BCURVE_create_general_from_dumb(source, 0, SO_update_within_modeling, true, 0, &status);
        ASSERT_EQ(status, 0);
        const BCURVE_GENERAL_data_s d = Ask(spline);
        EXPECT_EQ(d.periodic, periodic ? 1 : 0);
        EXPECT_EQ(d.degree, order - 1);
        ASSERT_EQ(d.num_points, 5);
        EXPECT_EQ(d.mflags, 0);
        EXPECT_EQ(d.ctypes[0], BCURVE_GENERAL_CTYPE_G1_MAG);
        EXPECT_EQ(d.ctypes[4], BCURVE_GENERAL_CTYPE_G1_MAG);
    }

    const tag_t plain = Poles(xyz, false);
    BCDF_s* none = BC_read_df_data(plain);
    ASSERT_EQ(none, nullptr);
    const tag_t spline = BCURVE_create_general_from_dumb(plain, 0, SO_update_within_modeling, false, 0, &status);
    ASSERT_EQ(status, 0);
    const BCURVE_GENERAL_data_s d = Ask(spline);
    ASSERT_GT(d.num_points, 1);
    const testsupport::Curve source(ev091u(plain));
    for (int i = 0; i < d.num_points; ++i) {
        double p[3];
        ES_ask_coordinates_of_point(d.poss[i], p);
        EXPECT_LT(testsupport::DistanceToCurve(source.get(), p), 1e-9) << i;
    }
}

// A slope becomes a direction only when it has a length; its magnitude is
// that length once the parameters are normalised (the old parameter range
// times the given length). A zero slope leaves its point unconstrained.
TEST_F(FromDumb, SlopeMagnitudeIsItsLengthAndAZeroSlopeIsNone) {
    const std::vector<double> xyz = {0, 0, 0, 2, 1, 0, 4, 0, 1, 3, -2, 0, 1, -2, 0.5};
    BCDF_s* df = BCDF_create_df_from_pts(xyz.data(), 5, 3, 0);
    const double given[3] = {3, 4, 0}, zero[3] = {0, 0, 0};
    BCDF_change_slope(df, 1, given, 0);
    BCDF_change_slope(df, 1, zero, 2);
    const double* t = BCDF_return_param_array(df);
    const double range = t[4] - t[0];
    ASSERT_GT(range, 0.0);
    ASSERT_NE(std::fabs(range - 1.0), 0.0);
    const tag_t source = Poles(xyz, false);
    ASSERT_EQ(BC_store_df_data(source, df), 0);
    BCDF_free_structure(df);
    int status = -1;
    const tag_t spline = BCURVE_create_general_from_dumb(source, 0, SO_update_within_modeling, false, 0, &status);
    ASSERT_EQ(status, 0);
    const BCURVE_GENERAL_data_s d = Ask(spline);
    ASSERT_EQ(d.num_points, 5);
    ASSERT_EQ(d.ctypes[0], BCURVE_GENERAL_CTYPE_G1_MAG);
    EXPECT_NEAR(SCALAR_ask_double(d.mags[0]), 5.0 * range, 1e-9);
    EXPECT_EQ(d.ctypes[2], 0);
    EXPECT_EQ(d.dirs[2], NULL_TAG);
}

// By poles: the points are the poles; a periodic curve gives its n - w distinct
// poles from pole w / 2 on, and the spline keeps the curve.
TEST_F(FromDumb, ByPoles) {
    const std::vector<double> xyz = {0, 0, 0, 2, 1, 0, 4, 0, 1, 3, -2, 0, 1, -2, 0.5};
    for (const auto& [periodic, scaled] :
         {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(testing::Message() << "periodic " << periodic << ", default knots " << scaled);
        const tag_t source = Poles(xyz, periodic, scaled);
        int status = -1;
        const tag_t spline = BCURVE_create_general_from_dumb(source, 1, SO_update_within_modeling, false, 60, &status);
        ASSERT_EQ(status, 0);
        const BCURVE_GENERAL_data_s d = Ask(spline);
        EXPECT_EQ(d.meth, 1);
        EXPECT_EQ(d.version, 60);
        EXPECT_EQ(d.periodic, periodic ? 1 : 0);
        ASSERT_EQ(d.num_points, 5);
        const int first = periodic ? 1 : 0;  // w = 3 wrapped poles
        for (int i = 0; i < 5; ++i) {
            double p[3];
            ES_ask_coordinates_of_point(d.poss[i], p);
            const int j = (i + first) % 5;
            EXPECT_EQ(Gap(Vector3{p[0], p[1], p[2]}, Vector3{xyz[3 * j], xyz[3 * j + 1], xyz[3 * j + 2]}), 0.0);
        }
        // Knots the by-pole model would choose itself are not given; others are
        // the source's.
        if (scaled) {
            EXPECT_EQ(d.num_knots, 0);
        } else {
            const testsupport::Curve source_record(ev091u(source));
            const int count = source_record->pole_count + source_record->order;
            ASSERT_EQ(d.num_knots, count);
            for (int i = 0; i < count; ++i) EXPECT_EQ(d.knots[i], source_record->knots[i]) << i;
        }
        const Curve a(source), b(spline);
        for (double t : {0.0, 0.1, 0.37, 0.8, 1.0}) {
            const double ta = a.Start() + t * (a.End() - a.Start()), tb = b.Start() + t * (b.End() - b.Start());
            EXPECT_LT(Gap(a.At(ta).p, b.At(tb).p), 1e-12) << t;
        }
    }
}

// A routing application that names the point of pole 2 of the curves it is asked
// about, and counts the questions.
struct NamingRouting : Orvo::Routing::ModuleRoot {
    tag_t point = NULL_TAG;
    int asked = 0;
    bool IsGuideCurve(tag_t) const override { return false; }
    void NameSplinePolePoints(tag_t, BCURVE_GENERAL_data_s* record) override {
        ++asked;
        record->poss[2] = point;
    }
};

// The routing application names points of open cubics of more than five poles
// only; the library makes the other points. The degree is the curve's.
TEST_F(FromDumb, RoutingNamesPolePointsOfLongOpenCubics) {
    NamingRouting routing;
    routing.point = PointAt({7, 7, 7});
    Orvo::Part::SetRoutingModuleRoot(&routing);
    struct Uninstall {
        ~Uninstall() { Orvo::Part::SetRoutingModuleRoot(nullptr); }
    } uninstall;
    const std::vector<double> six = {0, 0, 0, 2, 1, 0, 4, 0, 1, 3, -2, 0, 1, -2, 0.5, 0, 1, 1};
    struct Case {
        const char* name;
        std::vector<double> xyz;
        bool periodic;
        int order;
        bool named;
    };
    const Case cases[] = {
        {"open cubic, six poles", six, false, 4, true},
        {"open cubic, five poles", std::vector<double>(six.begin(), six.begin() + 15), false, 4, false},
        {"periodic cubic, six poles", six, true, 4, false},
        {"open quadratic, six poles", six, false, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = routing.asked;
        int status = -1;
        const tag_t spline = BCURVE_create_general_from_dumb(Poles(c.xyz, c.periodic, false, c.order), 1,
                                                             SO_update_within_modeling, false, 0, &status);
        ASSERT_EQ(status, 0);
        const BCURVE_GENERAL_data_s d = Ask(spline);
        EXPECT_EQ(d.degree, c.order - 1);
        EXPECT_EQ(routing.asked - before, c.named ? 1 : 0);
        EXPECT_EQ(d.poss[2] == routing.point, c.named);
        for (int i = 0; i < d.num_points; ++i) EXPECT_NE(d.poss[i], NULL_TAG) << i;
    }
}

TEST_F(FromDumb, Refusals) {
    int status = -1;
    EXPECT_EQ(BCURVE_create_general_from_dumb(PointAt({1, 2, 3}), 0, SO_update_within_modeling, false, 0, &status),
              NULL_TAG);
    EXPECT_EQ(status, 1);

    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const double poles[16] = {0, 0, 0, 1, 1, 2, 0, 2, 2, 0, 0, 1, 3, 1, 0, 1};
    tag_t rational = NULL_TAG;
    ASSERT_EQ(es0900(4, 4, 0, knots, poles, &rational), 0);
    EXPECT_EQ(BCURVE_create_general_from_dumb(rational, 0, SO_update_within_modeling, false, 0, &status), NULL_TAG);
    EXPECT_EQ(status, 2);

    const double pts[12] = {0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0};
    const tag_t fitted = Poles(std::vector<double>(pts, pts + 12), false);
    BCDF_s* df = BCDF_create_df_from_pts(pts, 4, 3, 1);
    ASSERT_EQ(BC_store_df_data(fitted, df), 0);
    BCDF_free_structure(df);
    EXPECT_EQ(BCURVE_create_general_from_dumb(fitted, 0, SO_update_within_modeling, false, 0, &status), NULL_TAG);
    EXPECT_EQ(status, 5);
}

}  // namespace
