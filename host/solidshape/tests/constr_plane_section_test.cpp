// The plane of a section constraint: the curve's Frenet frame at a length or a
// percentage along a line, an arc and a rational B-curve, checked against
// OpenCASCADE's arc-length inversion (GCPnts_AbscissaPoint) and local properties
// (GeomLProp_CLProps); and the sections that have no plane.
#include <gtest/gtest.h>

#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomLProp_CLProps.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <gp_Ax2.hxx>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "calculus/evaluator.h"
#include "numera/vector.h"
#include "solidshape/constr_plane_methods.h"
#include "solidshape/constr_plane_solvers.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

#include "plane_solve.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Our arc-length inversion and OpenCASCADE's each meet the length to about 1e-10
// of the curve's length; points and unit vectors agree well within this.
constexpr double kAgree = 1e-7;

// Curve tags of the test: each asked for makes a new evaluator, as entities do.
std::map<unsigned, std::function<CALC_CURVE_struct_s*()>>& Curves() {
    static std::map<unsigned, std::function<CALC_CURVE_struct_s*()>> curves;
    return curves;
}
CALC_CURVE_struct_s* ResolveCurve(unsigned tag) {
    const auto it = Curves().find(tag);
    return it == Curves().end() ? nullptr : it->second();
}

constexpr tag_t kLine = 5000001, kArc = 5000002, kSpline = 5000003;
const double kArcCentre[3] = {1, 2, 3}, kArcX[3] = {0, 0.6, 0.8}, kArcY[3] = {0, -0.8, 0.6};
constexpr double kArcRadius = 4.0, kArcStart = 0.5, kArcEnd = 4.0;

class SectionPlanes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Curves()[kLine] = [] {
            const double s[3] = {1, -2, 0.5}, e[3] = {7, 1, -1.5};
            return ev03p1(ev03p0(s, e));
        };
        Curves()[kArc] = [] { return ev05p1(ev05p0(kArcStart, kArcEnd, kArcCentre, kArcRadius, kArcX, kArcY)); };
        Curves()[kSpline] = [] { return ev09p1(testsupport::RationalCubic()); };
    }
    void SetUp() override { EVC_set_curve_resolver(&ResolveCurve); }
    void TearDown() override { EVC_set_curve_resolver(nullptr); }

    // The same curves built by OpenCASCADE from their defining data.
    static Handle(Geom_Curve) Occ(tag_t curve) {
        if (curve == kLine)
            return new Geom_TrimmedCurve(new Geom_Line(gp_Pnt(1, -2, 0.5), gp_Dir(6, 3, -2)), 0.0,
                                         std::sqrt(36.0 + 9.0 + 4.0));
        if (curve == kArc) {
            const gp_Dir x(kArcX[0], kArcX[1], kArcX[2]), y(kArcY[0], kArcY[1], kArcY[2]);
            const gp_Ax2 frame(gp_Pnt(kArcCentre[0], kArcCentre[1], kArcCentre[2]), x.Crossed(y), x);
            return new Geom_TrimmedCurve(new Geom_Circle(frame, kArcRadius), kArcStart, kArcEnd);
        }
        testsupport::Curve spline(testsupport::RationalCubic());
        return testsupport::ToOcc(spline.get());
    }

    static CONSTR_MNGMT_data_t Section(tag_t curve, double value, int percent, int reverse, int subtype) {
        CONSTR_MNGMT_data_t data;
        CONSTR_MNGMT_init_data(&data);
        data.num_constraints = data.num_geoms = 1;
        data.method_type = CONSTR_METHOD_FRENET;
        CONSTR_MNGMT_constraint_t& c = data.constraints[0];
        c.geom = curve;
        c.kind = CONSTR_KIND_SECTION;
        c.value = value;
        c.percent = percent;
        c.reverse_section = reverse;
        c.frenet_subtype = subtype;
        return data;
    }
};


TEST_F(SectionPlanes, TheFrenetFrameAtALengthOrPercentageAgreesWithOpenCascade) {
    struct Case {
        const char* name;
        tag_t curve;
        double value;
        int percent, reverse, subtype;
    };
    const std::vector<Case> cases = {
        {"line at a length", kLine, 2.5, 0, 0, CONSTR_FRENET_NOT_SPECIFIED},
        {"line at a percentage, reversed", kLine, 30, 1, 1, CONSTR_FRENET_TANGENT},
        {"line at its end", kLine, 100, 1, 0, CONSTR_FRENET_TANGENT},
        {"arc, normal plane", kArc, 5.0, 0, 0, CONSTR_FRENET_TANGENT},
        {"arc, rectifying plane, reversed", kArc, 40, 1, 1, CONSTR_FRENET_NORMAL},
        {"arc, osculating plane", kArc, 0, 1, 0, CONSTR_FRENET_BINORMAL},
        {"arc, osculating plane, reversed", kArc, 3.0, 0, 1, CONSTR_FRENET_BINORMAL},
        {"B-curve, normal plane", kSpline, 1.7, 0, 0, CONSTR_FRENET_TANGENT},
        {"B-curve at a percentage, osculating", kSpline, 63, 1, 0, CONSTR_FRENET_BINORMAL},
        {"B-curve reversed, rectifying", kSpline, 22, 1, 1, CONSTR_FRENET_NORMAL},
        {"B-curve reversed, osculating", kSpline, 4.2, 0, 1, CONSTR_FRENET_BINORMAL},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Handle(Geom_Curve) occ = Occ(k.curve);
        GeomAdaptor_Curve adaptor(occ);
        const double length = GCPnts_AbscissaPoint::Length(adaptor);
        const double s = k.percent ? k.value / 100.0 * length : k.value;
        const double u0 = k.reverse ? occ->LastParameter() : occ->FirstParameter();
        GCPnts_AbscissaPoint at(adaptor, k.reverse ? -s : s, u0);
        ASSERT_TRUE(at.IsDone());
        GeomLProp_CLProps props(occ, at.Parameter(), 2, 1e-12);
        gp_Dir tangent;
        props.Tangent(tangent);
        gp_Vec expected(tangent);
        if (k.subtype == CONSTR_FRENET_NORMAL || k.subtype == CONSTR_FRENET_BINORMAL) {
            ASSERT_TRUE(props.IsTangentDefined() && props.Curvature() > 0.0);
            gp_Dir principal;
            props.Normal(principal);
            expected = k.subtype == CONSTR_FRENET_NORMAL ? gp_Vec(principal) : gp_Vec(tangent.Crossed(principal));
        }
        // Taken the other way, the tangent and binormal reverse; the principal normal stays.
        if (k.reverse && k.subtype != CONSTR_FRENET_NORMAL) expected.Reverse();

        CONSTR_MNGMT_data_t data = Section(k.curve, k.value, k.percent, k.reverse, k.subtype);
        const Solved plane = Solve(data);
        ASSERT_EQ(plane.status, CONSTR_SOLVE_SOLVED);
        EXPECT_EQ(plane.error, 0);
        EXPECT_LT(testsupport::Gap(plane.origin, props.Value()), kAgree);
        EXPECT_LT(testsupport::Gap(plane.normal, expected), kAgree);
        EXPECT_NEAR(Orvo::Math::Dot(plane.matrix.m + 6, plane.normal), 1.0, 1e-12);  // Z is the normal

        // The record's flip reverses the plane; the older entry solves the same plane.
        data.flip = 1;
        const Solved flipped = Solve(data);
        ASSERT_EQ(flipped.status, CONSTR_SOLVE_SOLVED);
        EXPECT_LT(testsupport::Gap(flipped.normal, expected.Reversed()), kAgree);
        Solved older;
        older.status = CONSTR_MNGMT_solver_plane_frenet(&data, older.origin, older.normal, &older.matrix, &older.error);
        ASSERT_EQ(older.status, CONSTR_SOLVE_SOLVED);
        EXPECT_EQ(std::vector<double>(older.normal, older.normal + 3),
                  std::vector<double>(flipped.normal, flipped.normal + 3));
    }
}

// A section without a plane fails and writes nothing: a place off the curve, a
// value that is no number, a straight curve for the planes that need its bending,
// a subtype that needs more geometry, geometry that is no curve, a section with a
// further constraint.
TEST_F(SectionPlanes, SectionsWithoutAPlaneFailChangingNothing) {
    const Handle(Geom_Curve) occLine = Occ(kLine);
    GeomAdaptor_Curve adaptor(occLine);
    const double lineLength = GCPnts_AbscissaPoint::Length(adaptor);
    struct Case {
        const char* name;
        CONSTR_MNGMT_data_t data;
    };
    CONSTR_MNGMT_data_t withPoint = Section(kArc, 1.0, 0, 0, CONSTR_FRENET_TANGENT);
    withPoint.num_constraints = withPoint.num_geoms = 2;
    withPoint.constraints[1].geom = kLine;
    const std::vector<Case> cases = {
        {"percent above 100", Section(kArc, 100.5, 1, 0, 0)},
        {"percent below 0", Section(kArc, -0.5, 1, 0, 0)},
        {"length beyond the end", Section(kLine, lineLength + 1e-3, 0, 0, 0)},
        {"length before the start", Section(kLine, -1e-3, 0, 1, 0)},
        {"value not a number", Section(kSpline, kNaN, 0, 0, 0)},
        {"osculating plane of a line", Section(kLine, 1.0, 0, 0, CONSTR_FRENET_BINORMAL)},
        {"rectifying plane of a line", Section(kLine, 50, 1, 1, CONSTR_FRENET_NORMAL)},
        {"through a point: needs the point", Section(kArc, 1.0, 0, 0, 9)},
        {"not a curve", Section(42, 1.0, 0, 0, 0)},
        {"a section and another constraint", withPoint},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Solved s = Solve(k.data);
        EXPECT_EQ(s.status, CONSTR_SOLVE_FAILED);
        EXPECT_EQ(s.error, 0);
        EXPECT_EQ(std::vector<double>(s.origin, s.origin + 3), std::vector<double>(3, 7.0));
        EXPECT_EQ(std::vector<double>(s.normal, s.normal + 3), std::vector<double>(3, 7.0));
    }
    // Within the length tolerance of the end is the end.
    EXPECT_EQ(Solve(Section(kLine, lineLength + 1e-7, 0, 0, 0)).status, CONSTR_SOLVE_SOLVED);
}

}  // namespace
