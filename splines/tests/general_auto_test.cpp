// Automatic conditions of general splines: a spline through points on lines,
// arcs, B-curves and (through an open sheet edge) on planar and cylindrical
// faces takes the carrier's tangent, curvature and curvature derivative at those
// points and follows the carrier; failures lower only the point they concern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_csys.h"
#include "core/entity_types.h"
#include "core/es_line.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dirr.h"
#include "numera/bcdf.h"
#include "numera/vector.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "points/point.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/general_splines.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using testsupport::CurveGeometry;
using testsupport::Gap;
using testsupport::Point3;
using testsupport::Vector3;

namespace {

// A point of the spline: a plain position, or a point on a carrier at a
// normalised parameter, with its public constraint type (and a magnitude).
struct PointCondition {
    Point3 at;
    tag_t carrier = NULL_TAG;
    double u = 0.0;
    int type = 0;
    double mag = 0.0;
    bool attach = false;
    tag_t point = NULL_TAG;  // a point of the caller's in place of the position
    int dirType = 0;         // the inferred direction's type (1, 2 or 3)
};

class AutoConstraints : public testsupport::GeneralSplineTest {
protected:
    static void SetUpTestSuite() {
        GeneralSplineTest::SetUpTestSuite();
        testsupport::TypedEntity<ES_CSYS_TYPE>::Register();
    }

    tag_t OnCurve(tag_t curve, double u) {
        const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, u, 0);
        return POINT_create_on_curve(part, SO_update_within_modeling, curve, scalar, false);
    }

    tag_t Spline(const std::vector<PointCondition>& conditions, int meth = 0, tag_t plane = NULL_TAG) {
        std::vector<testsupport::GeneralPoint> plain;
        for (const PointCondition& s : conditions) plain.push_back({s.at});
        BCURVE_GENERAL_data_s& d = Record(plain, meth);
        const int n = static_cast<int>(conditions.size());
        d.constraint_plane = plane;
        d.attach_flags = static_cast<bool*>(SM_calloc(n + 1, sizeof(bool)));
        d.g1_dir_types = static_cast<int*>(SM_calloc(n + 1, sizeof(int)));
        for (int i = 0; i < n; ++i) {
            const PointCondition& s = conditions[i];
            d.g1_dir_types[i] = s.dirType;
            if (s.carrier != NULL_TAG) d.poss[i] = OnCurve(s.carrier, s.u);
            if (s.point != NULL_TAG) d.poss[i] = s.point;
            d.ctypes[i] = s.type;
            d.attach_flags[i] = s.attach;
            if (s.mag != 0.0) d.mags[i] = Scalar(s.mag);
        }
        return BCURVE_create_general(SO_update_within_modeling, &d);
    }

    // The geometry of the spline at its point nearest to p (which it passes through).
    static CurveGeometry At(tag_t spline, const Vector3& p) {
        const EVC_scoped_curve evaluator(EVC_initialize(spline));
        double t = 0.0, closest[3];
        EXPECT_EQ(EVC_ask_closest_point(evaluator.curve, p.data(), &t, closest), 0);
        const Curve curve(spline);
        const CurveGeometry g = curve.At(t);
        EXPECT_LT(Gap(g.p, p), 1e-6);
        return g;
    }
    static Point3 Position(tag_t point) {
        Point3 p;
        ES_ask_coordinates_of_point(point, p.data());
        return p;
    }
    static Vector3 Unit(const Vector3& v) { return (1.0 / Norm(v)) * v; }

    // The carrier's geometry at a normalised parameter.
    static CurveGeometry CarrierAt(tag_t curve, double u) {
        const EVC_scoped_curve evaluator(EVC_initialize(curve));
        double range[2], v[12];
        EVC_ask_curve_limits(evaluator.curve, range);
        EXPECT_EQ(EVC_evaluate(evaluator.curve, 3, range[0] + u * (range[1] - range[0]), v), 0);
        return testsupport::GeometryOf(v);
    }

    // The spline meets the carrier's conditions at its point: the same tangent
    // line, the same curvature vector (level 2) and the same normal part of the
    // curvature derivative (level 3).
    void ExpectFollows(tag_t spline, tag_t carrier, double u, int level) {
        const CurveGeometry c = CarrierAt(carrier, u);
        const CurveGeometry s = At(spline, c.p);
        EXPECT_NEAR(std::abs(Dot(Unit(s.d1), Unit(c.d1))), 1.0, 1e-9);
        if (level >= 2) {
            EXPECT_LT(Gap(s.curvature, c.curvature), 1e-8 * (1.0 + Norm(c.curvature)));
        }
        if (level >= 3) {
            const Vector3 t = Unit(c.d1);
            EXPECT_LT(Gap(testsupport::NormalPart(s.curvatureDerivative, t),
                          testsupport::NormalPart(c.curvatureDerivative, t)),
                      1e-6 * (1.0 + Norm(c.curvatureDerivative)));
        }
    }
};

// Line, arc and B-curve carriers, each at G1, G2 and G3: the spline takes the
// carrier's conditions, runs along the spline's own sense, and follows the
// carrier when it moves, keeping the tags of the inferred objects.
TEST_F(AutoConstraints, TakesAndFollowsTheCarrier) {
    const double lineEnds[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, lineEnds, &line);
    const double arcData[6] = {0.0, M_PI, 5, -6, 0, 6};  // centre (5, -6, 0), radius 6: top at (5, 0, 0)
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, arcData, NULL_TAG, &arc);
    const tag_t bcurve = Spline({{{0, 0, 0}}, {{3, 1, 0.5}}, {{6, -1, 0}}, {{10, 0.5, 0.2}}});

    struct Case {
        const char* name;
        tag_t carrier;
        double u;
    };
    struct Built {
        const Case* c;
        int level;
        tag_t spline;
        tag_t dir;
        tag_t scalar;  // the parameter scalar of the direction's definition
    };
    const Case cases[] = {{"line", line, 0.5}, {"arc", arc, 0.5}, {"B-curve", bcurve, 0.4}};
    std::vector<Built> built;
    for (const Case& c : cases) {
        for (int level = 1; level <= 3; ++level) {
            SCOPED_TRACE(testing::Message() << c.name << " G" << level);
            const Vector3 on = CarrierAt(c.carrier, c.u).p;
            // The spline runs from -x to +x: the inferred tangent points along +x.
            const tag_t spline = Spline({{{on.x - 8, on.y - 3, 1}},
                                         {{}, c.carrier, c.u, BCURVE_GENERAL_CTYPE_AUTO_G1 + level - 1},
                                         {{on.x + 9, on.y + 2, -1}}});
            ExpectFollows(spline, c.carrier, c.u, level);
            auto* parms = Parms(spline);
            EXPECT_EQ(parms->GetConstraintType(1), BCURVE_GENERAL_CTYPE_AUTO_G1 + level - 1);
            EXPECT_TRUE(parms->GetEvaluationStatus().empty());
            const tag_t dir = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
            ASSERT_NE(dir, NULL_TAG);
            EXPECT_GT(DIRR_ask_direction(dir).x, 0.0);
            EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE) != NULL_TAG, level >= 2);
            EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE_DERIVATIVE) != NULL_TAG, level >= 3);
            tag_t scalar = NULL_TAG;
            for (tag_t parent : SO_ask_parents(dir, SO_PARENTS_ANY))
                if (SCALAR_is_scalar(parent)) scalar = parent;
            ASSERT_NE(scalar, NULL_TAG);
            built.push_back({&c, level, spline, dir, scalar});
        }
    }

    // Tilt the line, shrink and lift the arc, bend the B-curve: every spline
    // follows its carrier with the same inferred objects.
    LINE_set_end_points(line, {0, 0, 0}, {10, 4, 3});
    UPDATE_log_entity_changed(line);
    ARC_set_radius(arc, 4.0);
    ARC_set_center(arc, {5, -4, 1});
    UPDATE_log_entity_changed(arc);
    const tag_t bend = Parms(bcurve)->GetNthPoss(1);
    POINT_set_coordinates(bend, {3, 3, 1.5});
    UPDATE_log_entity_changed(bend);
    ASSERT_EQ(UPDATE_do_update(), 0);
    for (const Built& b : built) {
        SCOPED_TRACE(testing::Message() << b.c->name << " G" << b.level << " moved");
        ExpectFollows(b.spline, b.c->carrier, b.c->u, b.level);
        EXPECT_EQ(Parms(b.spline)->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION), b.dir);
        // The former parameter scalar went with the update; the new one is the
        // direction's only parent scalar.
        EXPECT_EQ(TAG_ask_pointer_of_tag(b.scalar), nullptr);
    }
}

// With the attachment flag the carrier is the point's attachment parent, and
// the point need not be defined on it: an extracted point (no transform) of a
// point on the arc takes the arc's tangent and curvature at the point's place
// on the arc.
TEST_F(AutoConstraints, AnAttachedPointTakesTheCarrierItIsNotDefinedOn) {
    const double arcData[6] = {0.0, M_PI, 5, -6, 0, 6};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, arcData, NULL_TAG, &arc);
    const double u = 0.3;
    const tag_t extracted = POINT_create_extract(part, SO_update_within_modeling, OnCurve(arc, u), NULL_TAG);
    const Vector3 on = CarrierAt(arc, u).p;
    PointCondition middle{{}, NULL_TAG, 0.0, BCURVE_GENERAL_CTYPE_AUTO_G1 + 1};
    middle.attach = true;
    middle.point = extracted;
    const tag_t spline = Spline({{{on.x - 8, on.y - 3, 1}}, middle, {{on.x + 9, on.y + 2, -1}}});
    ExpectFollows(spline, arc, u, 2);
    auto* parms = Parms(spline);
    EXPECT_TRUE(parms->GetEvaluationStatus().empty());
    EXPECT_NE(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE), NULL_TAG);
}

// A point whose inferred direction leaves the constraint plane loses its
// condition with the G1 message; its stored level stays lowered (the next
// evaluation does not retry it). Once a point has recorded a message, a later
// automatic G3 point in the plane gets no curvature derivative (it is lowered to
// G2 and stays so), and the magnitudes stay with their points.
TEST_F(AutoConstraints, FailureLowersOnlyItsPoint) {
    const double xy[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double origin[3] = {0, 0, 0};
    tag_t plane = NULL_TAG;
    ES_create_csys(origin, xy, &plane);
    const double steep[6] = {0, 0, -5, 10, 0, 5};  // crosses the plane at (5, 0, 0) at 45 degrees
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, steep, &line);
    const double arcData[6] = {0.0, M_PI, 20, -6, 0, 6};  // top at (20, 0, 0)
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, arcData, NULL_TAG, &arc);

    const tag_t spline = Spline({{{-5, -3, 0}},
                                 {{}, line, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G1, 2.0},
                                 {{}, arc, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G3, 3.0},
                                 {{30, -2, 0}}},
                                0, plane);
    const BCURVE_GENERAL_data_s& d = records.back();
    auto* parms = Parms(spline);
    EXPECT_TRUE(parms->GetEvaluationStatus().contains(
        "G1 constraint at point 2 has not been inferred. The constraint is not co-planar."));
    EXPECT_EQ(parms->GetConstraintType(1), 0);
    EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION), NULL_TAG);
    EXPECT_EQ(parms->GetConstraintType(2), BCURVE_GENERAL_CTYPE_AUTO_G2);
    EXPECT_NE(parms->GetSOConstraint(2, BCURVE_GENERAL_SO_CURVATURE), NULL_TAG);
    EXPECT_EQ(parms->GetSOConstraint(2, BCURVE_GENERAL_SO_CURVATURE_DERIVATIVE), NULL_TAG);
    EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_MAGNITUDE), d.mags[1]);
    EXPECT_EQ(parms->GetSOConstraint(2, BCURVE_GENERAL_SO_MAGNITUDE), d.mags[2]);
    ExpectFollows(spline, arc, 0.5, 2);
    // The dropped direction is deleted: the line keeps only its point as a child.
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(SO_ask_children(line, 3).size(), 1u);

    // The line turns into the plane: the lowered point stays without condition.
    LINE_set_end_points(line, {0, -5, 0}, {10, 5, 0});
    UPDATE_log_entity_changed(line);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(parms->GetConstraintType(1), 0);
    EXPECT_EQ(parms->GetConstraintType(2), BCURVE_GENERAL_CTYPE_AUTO_G2);
}

// A creation step that fails with an error whose code has no message text fails
// the evaluation; once the code has a text, the failure is told in the status at
// its (1-based) point, which loses its condition, and the spline is made.
TEST_F(AutoConstraints, CreationFailuresAreToldOnlyWithAText) {
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    PointCondition normal{{}, line, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G1};
    normal.dirType = 2;  // the curve's normal, which a line has none of
    const std::vector<PointCondition> points = {{{-5, -3, 0}}, normal, {{15, -2, 0}}};
    constexpr int kNormalOnLine = 1520017;
    ASSERT_EQ(ERROR_ask_code_text(kNormalOnLine), nullptr);
    EXPECT_EQ(testsupport::CodeOf([&] { Spline(points); }), kNormalOnLine);

    static const ERROR_table_entry_s texts[] = {{kNormalOnLine, "No normal on a line"}, {0, nullptr}};
    ERROR_register_decoder_fn(kNormalOnLine, 1, ERROR_decode_in_table, texts);
    const tag_t spline = Spline(points);
    auto* parms = Parms(spline);
    EXPECT_STREQ(parms->GetEvaluationStatus().utf8_str(), "\nFailure at point 2: No normal on a line");
    EXPECT_EQ(parms->GetConstraintType(1), 0);
    EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION), NULL_TAG);
}

// On a curve, direction types 1 and 3 (sections on a face) infer nothing, and
// the point loses its condition; type 2 lays the curve's normal, with no
// curvature (an automatic G2 point becomes G1).
TEST_F(AutoConstraints, DirectionTypesOnACurve) {
    const double arcData[6] = {0.0, M_PI, 5, -6, 0, 6};  // top at (5, 0, 0), normal along y there
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, arcData, NULL_TAG, &arc);
    const struct {
        int dirType, type;
    } cases[] = {{1, 0}, {3, 0}, {2, BCURVE_GENERAL_CTYPE_AUTO_G1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction type " << c.dirType);
        PointCondition top{{}, arc, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G2};
        top.dirType = c.dirType;
        const tag_t spline = Spline({{{-3, -3, 0}}, top, {{14, -2, 0}}});
        auto* parms = Parms(spline);
        EXPECT_EQ(parms->GetConstraintType(1), c.type);
        EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE), NULL_TAG);
        const tag_t dir = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
        EXPECT_EQ(dir != NULL_TAG, c.dirType == 2);
        if (dir != NULL_TAG) {
            EXPECT_NEAR(std::fabs(DIRR_ask_direction(dir).y), 1.0, 1e-9);  // the normal, on the slope's side
        }
    }
}

// A stored word with the override bit over direction type 1 infers on a curve:
// the bit reads the direction type as 0, the tangent.
TEST_F(AutoConstraints, TheOverrideBitInfersOnACurve) {
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    BCURVE_GENERAL_data_s& d = Record({{{-5, -3, 0}}, {{}}, {{15, -2, 0}}});
    d.poss[1] = OnCurve(line, 0.5);
    auto* parms = Parms(Unevaluated(d));
    parms->SetNthCType(1, static_cast<short>(0x80 | 0x20 | 0x10 | 1));
    parms->SetNumberOfDirs(0);
    parms->SetNthDir(0, NULL_TAG);
    parms->PopulateAutoConstraints();
    const tag_t dir = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
    ASSERT_NE(dir, NULL_TAG);
    EXPECT_LT(Gap(DIRR_ask_direction(dir), {1, 0, 0}), 1e-9);
}

// A direction flipped to the spline's side flips its curvature derivative: on a
// circle of radius r the derivative along the way the spline runs, T, is
// -T / r^2. The arc runs -x at its top, so a spline running +x flips.
TEST_F(AutoConstraints, AFlippedDirectionFlipsItsCurvatureDerivative) {
    const double arcData[6] = {0.0, M_PI, 5, -6, 0, 6};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, arcData, NULL_TAG, &arc);
    for (const double sense : {1.0, -1.0}) {
        SCOPED_TRACE(testing::Message() << "spline running " << sense << " x");
        const tag_t spline = Spline({{{5 - 8 * sense, -3, 0}},
                                     {{}, arc, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G3},
                                     {{5 + 9 * sense, -2, 0}}});
        auto* parms = Parms(spline);
        const tag_t derivative = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE_DERIVATIVE);
        ASSERT_NE(derivative, NULL_TAG);
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_LT(Gap(OFFSET__ask_offset(derivative), {-sense / 36, 0, 0}), 1e-9);
    }
}

// Under a constraint plane (z = 0) each order of a point on a curve is tested
// for the plane: on a parabola in the xz plane the tangent lies in it but the
// curvature does not, so G2 goes with its message and the point stays G1; on
// the cubic (s, s^2, s^3) at s = 0 the tangent and the curvature lie in it but
// the curvature derivative (its torsion part) does not, so G3 goes with its
// message and the point stays G2.
TEST_F(AutoConstraints, EachOrderLeavingTheConstraintPlaneIsDropped) {
    const double xy[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double origin[3] = {0, 0, 0};
    tag_t plane = NULL_TAG;
    ES_create_csys(origin, xy, &plane);
    struct Case {
        const char* what;
        std::vector<Point3> poles;  // a cubic by poles through the origin at its middle
        int type, kept;             // the type asked and the type left
        const char* message;
    } cases[] = {
        {"parabola in xz",
         {{-5, 0, -2.5}, {-5.0 / 3, 0, 5.0 / 6}, {5.0 / 3, 0, 5.0 / 6}, {5, 0, -2.5}},
         BCURVE_GENERAL_CTYPE_AUTO_G2,
         BCURVE_GENERAL_CTYPE_AUTO_G1,
         "G2 constraint at point 2 has not been inferred. The constraint is not co-planar."},
        {"twisted cubic",
         {{-5, 2.5, -1.25}, {-5.0 / 3, -5.0 / 6, 1.25}, {5.0 / 3, -5.0 / 6, -1.25}, {5, 2.5, 1.25}},
         BCURVE_GENERAL_CTYPE_AUTO_G3,
         BCURVE_GENERAL_CTYPE_AUTO_G2,
         "G3 constraint at point 2 has not been inferred. The constraint is not co-planar."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PointCondition> poles;
        for (const Point3& p : c.poles) poles.push_back({p});
        const tag_t carrier = Spline(poles, 1);
        ASSERT_LT(Norm(CarrierAt(carrier, 0.5).p), 1e-12);
        const tag_t spline = Spline({{{-8, -3, 0}}, {{}, carrier, 0.5, c.type}, {{9, 2, 0}}}, 0, plane);
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().contains(c.message)) << parms->GetEvaluationStatus().utf8_str();
        EXPECT_EQ(parms->GetConstraintType(1), c.kept);
        EXPECT_NE(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION), NULL_TAG);
        EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE) != NULL_TAG,
                  c.kept == BCURVE_GENERAL_CTYPE_AUTO_G2);
        EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE_DERIVATIVE), NULL_TAG);
    }
}

// A by-pole spline infers conditions at its ends only.
TEST_F(AutoConstraints, ByPolesInfersAtTheEndsOnly) {
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t spline = Spline({{{}, line, 0.2, BCURVE_GENERAL_CTYPE_AUTO_G1},
                                 {{}, line, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G1},
                                 {{6, 4, 0}},
                                 {{10, 5, 0}}},
                                1);
    auto* parms = Parms(spline);
    EXPECT_NE(parms->GetSOConstraint(0, BCURVE_GENERAL_SO_DIRECTION), NULL_TAG);
    EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION), NULL_TAG);
    // The first leg runs along +x: so does the inferred direction.
    EXPECT_NEAR(DIRR_ask_direction(parms->GetSOConstraint(0, BCURVE_GENERAL_SO_DIRECTION)).x, 1.0, 1e-12);

    // At the end the last leg is the reference: a point on a line along x
    // reached by a leg running back along -x takes the direction -x (the leg
    // before it runs along +x); with two points the one leg serves both ends.
    const double along[6] = {0, 5, 0, 10, 5, 0};
    tag_t upper = NULL_TAG;
    ES_create_line_in_part(part, along, &upper);
    const tag_t back = Spline({{{0, 0, 0}}, {{4, -2, 0}}, {{10, 0, 0}}, {{}, upper, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G1}},
                              1);
    EXPECT_NEAR(DIRR_ask_direction(Parms(back)->GetSOConstraint(3, BCURVE_GENERAL_SO_DIRECTION)).x, -1.0, 1e-12);
    // (Two poles hold no end condition: the inference is run on the stored definition.)
    BCURVE_GENERAL_data_s& d = Record({{{0, 0, 0}}, {{5, 5, 0}}}, 1, 1);
    d.poss[1] = OnCurve(upper, 0.5);
    d.ctypes[1] = BCURVE_GENERAL_CTYPE_AUTO_G1;
    auto* two = Parms(Unevaluated(d));
    two->PopulateAutoConstraints();
    EXPECT_NEAR(DIRR_ask_direction(two->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION)).x, 1.0, 1e-12);

    // A pass that visits no automatic point changes nothing: an interior
    // automatic point of a by-pole definition keeps its type and its empty entry.
    BCURVE_GENERAL_data_s& inner = Record({{{0, 0, 0}}, {{5, 5, 0}}, {{10, 0, 0}}}, 1, 2);
    inner.poss[1] = OnCurve(upper, 0.5);
    inner.ctypes[1] = BCURVE_GENERAL_CTYPE_AUTO_G2;
    auto* skipped = Parms(Unevaluated(inner));
    skipped->PopulateAutoConstraints();
    EXPECT_EQ(skipped->GetConstraintType(1), BCURVE_GENERAL_CTYPE_AUTO_G2);
    EXPECT_EQ(skipped->GetNumberOfDirs(), 1);
    EXPECT_EQ(skipped->GetNumberOfCvtrs(), 1);
    EXPECT_TRUE(skipped->GetEvaluationStatus().empty());
}

// Only automatic conditions are inferred: a direction given by hand at a point
// on a line stays the spline's own (its tag and its value), and so does its
// tangent at the point.
TEST_F(AutoConstraints, ConditionsGivenByHandAreNotInferred) {
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const Vector3 given{0.6, 0.8, 0};
    BCURVE_GENERAL_data_s& d = Record({{{-3, -2, 0}}, {{}, 1, given}, {{14, 3, 0}}});
    d.poss[1] = OnCurve(line, 0.5);
    const tag_t dir = d.dirs[1];
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
    ASSERT_NE(spline, NULL_TAG);
    auto* parms = Parms(spline);
    EXPECT_EQ(parms->GetConstraintType(1), BCURVE_GENERAL_CTYPE_G1);
    EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION), dir);
    EXPECT_LT(Gap(DIRR_ask_direction(dir), given), 1e-12);
    EXPECT_NEAR(Dot(Unit(At(spline, {5, 0, 0}).d1), given), 1.0, 1e-9);
}

// The pass lowers automatic points only: a point whose condition is given by
// hand keeps its type even when an entry of its lists is empty (here a G2
// point without its curvature), while the automatic point is inferred.
TEST_F(AutoConstraints, OnlyAutomaticPointsAreLowered) {
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    BCURVE_GENERAL_data_s& d = Record({{{-3, -2, 0}}, {{}}, {{14, 3, 0}, 1, {1, 1, 0}}});
    d.poss[1] = OnCurve(line, 0.5);
    d.ctypes[1] = BCURVE_GENERAL_CTYPE_AUTO_G1;
    d.ctypes[2] = BCURVE_GENERAL_CTYPE_G2;
    auto* parms = Parms(Unevaluated(d));
    ASSERT_EQ(parms->GetNumberOfCvtrs(), 1);
    parms->PopulateAutoConstraints();
    EXPECT_NE(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION), NULL_TAG);
    EXPECT_EQ(parms->GetConstraintType(2), BCURVE_GENERAL_CTYPE_G2);
    EXPECT_EQ(parms->GetSOConstraint(2, BCURVE_GENERAL_SO_DIRECTION), d.dirs[2]);
}

// A word with the automatic bit but no level asks for nothing: the point on a
// line leaving the constraint plane makes no direction (and so no message).
TEST_F(AutoConstraints, AnAutomaticBitWithoutALevelInfersNothing) {
    const double xy[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double origin[3] = {0, 0, 0};
    tag_t plane = NULL_TAG;
    ES_create_csys(origin, xy, &plane);
    const double ends[6] = {0, 0, -5, 0, 0, 5};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    BCURVE_GENERAL_data_s& d = Record({{{-3, -2, 0}}, {{}}, {{4, 3, 0}}});
    d.poss[1] = OnCurve(line, 0.5);
    d.constraint_plane = plane;
    const tag_t spline = Unevaluated(d);
    auto* parms = Parms(spline);
    parms->SetNthCType(1, 0x10);
    tag_t result = NULL_TAG;
    ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_initial, spline, &result), SO_evaluate_ok);
    EXPECT_TRUE(parms->GetEvaluationStatus().empty()) << parms->GetEvaluationStatus().utf8_str();
    EXPECT_EQ(parms->GetNthCType(1), 0x10);
    EXPECT_EQ(parms->GetNumberOfDirs(), 0);

    // The same point at automatic G1 is processed: its direction leaves the plane.
    parms->SetNthCType(1, 0x11);
    parms->SetNumberOfDirs(1);
    ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_initial, spline, &result), SO_evaluate_ok);
    EXPECT_TRUE(parms->GetEvaluationStatus().contains("G1 constraint at point 2 has not been inferred"))
        << parms->GetEvaluationStatus().utf8_str();
}

// A through-points spline of four points takes, as the side of an inferred
// tangent, its own automatic slope at the point (not a leg of the points: the
// last one runs back along -x): a line running with the spline gives its
// tangent as it is, a line running against it the flipped one.
TEST_F(AutoConstraints, FourPointsTakeTheSideOfTheirOwnSlope) {
    const struct {
        const char* name;
        double ends[6];
    } cases[] = {{"with the spline", {0, 0, 0, 10, 0, 0}}, {"against it", {10, 0, 0, 0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, c.ends, &line);
        const tag_t spline = Spline(
            {{{-6, -2, 0}}, {{}, line, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G1}, {{12, 2, 0}}, {{8, 7, 0}}});
        ASSERT_NE(spline, NULL_TAG);
        const tag_t dir = Parms(spline)->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
        ASSERT_NE(dir, NULL_TAG);
        EXPECT_LT(Gap(DIRR_ask_direction(dir), {1, 0, 0}), 1e-12);
    }
}

// Faces through an open edge of a sheet (the point lies on the edge, the
// attachment flag finds the sheet's one face): on a plane the spline takes the
// face's u direction with no curvature; on a cylinder the circle's direction
// and curvature 1/r towards the axis.
class AutoConstraintsOnFaces : public AutoConstraints {
protected:
    // The inferred direction and curvature of point 1 are evaluated where the point is.
    static void ExpectAnchoredAt(Orvo::BCURVE_general_parms* parms, const Point3& p) {
        const tag_t dir = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
        const tag_t cvtr = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE);
        ASSERT_NE(dir, NULL_TAG);
        ASSERT_NE(cvtr, NULL_TAG);
        const Point3 a = DIRR_ask_point(dir), b = OFFSET__ask_point(cvtr);
        EXPECT_LT(Gap({a.x - p.x, a.y - p.y, a.z - p.z}, {}), 1e-9);
        EXPECT_LT(Gap({b.x - p.x, b.y - p.y, b.z - p.z}, {}), 1e-9);
    }

    // The host edge of a kernel sheet whose middle is nearest to `near` (mm).
    tag_t EdgeNear(int sheet, const Point3& near) {
        PX_create_body_entities(part, sheet);
        tag_t best = NULL_TAG;
        double bestGap = 1e300;
        for (int edge : testsupport::EdgesOf(sheet)) {
            const tag_t host = pxlook(edge);
            const Vector3 middle = CarrierAt(host, 0.5).p;
            const double gap = Norm(middle - Vector3{near.x, near.y, near.z});
            if (gap < bestGap) bestGap = gap, best = host;
        }
        EXPECT_LT(bestGap, 1e-6);
        return best;
    }
};

TEST_F(AutoConstraintsOnFaces, PlaneAndCylinder) {
    int planar = 0, cylindrical = 0, surface = 0;
    ASSERT_EQ(
        TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{0, 0, 0.05, 0.05}}, &planar),
        TK_ERROR_no_errors);
    const TK_CYL_sf_s cylinder{testsupport::Frame(), 0.02};
    ASSERT_EQ(TK_CYL_create(&cylinder, &surface), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, M_PI / 2, 0.03}}, &cylindrical), TK_ERROR_no_errors);

    {
        SCOPED_TRACE("plane");
        const tag_t edge = EdgeNear(planar, {25, 0, 0});
        const tag_t spline = Spline(
            {{{5, -10, 5}}, {{}, edge, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G2, 0.0, true}, {{45, -10, -5}}});
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty());
        const CurveGeometry g = At(spline, {25, 0, 0});
        EXPECT_NEAR(Unit(g.d1).x, 1.0, 1e-9);
        EXPECT_LT(Norm(g.curvature), 1e-9);
        ExpectAnchoredAt(parms, {25, 0, 0});
    }
    {
        SCOPED_TRACE("cylinder");
        const tag_t edge = EdgeNear(cylindrical, {20, 0, 15});
        const double a = 0.4;
        const tag_t spline = Spline({{{20 * std::cos(a), -20 * std::sin(a), 10}},
                                     {{}, edge, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G2, 0.0, true},
                                     {{20 * std::cos(a), 20 * std::sin(a), 20}}});
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty());
        const CurveGeometry g = At(spline, {20, 0, 15});
        EXPECT_NEAR(Unit(g.d1).y, 1.0, 1e-9);
        EXPECT_LT(Gap(g.curvature, {-1.0 / 20, 0, 0}), 1e-9);
        ExpectAnchoredAt(parms, {20, 0, 15});
    }
    {
        // An automatic G3 point on the face, nothing recorded before it: it also
        // gets the curvature derivative, unflipped with its direction, and stays G3.
        SCOPED_TRACE("cylinder, G3");
        const tag_t edge = EdgeNear(cylindrical, {20, 0, 15});
        const double a = 0.4;
        const tag_t spline = Spline({{{20 * std::cos(a), -20 * std::sin(a), 10}},
                                     {{}, edge, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G3, 0.0, true},
                                     {{20 * std::cos(a), 20 * std::sin(a), 20}}});
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty());
        EXPECT_EQ(parms->GetConstraintType(1), BCURVE_GENERAL_CTYPE_AUTO_G3);
        const tag_t derivative = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE_DERIVATIVE);
        ASSERT_NE(derivative, NULL_TAG);
        // The circle's: d(kappa N)/ds = -T / r^2 along the unflipped tangent +y
        // (read once every update asked for has run).
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_LT(Gap(OFFSET__ask_offset(derivative), {0, -1.0 / 400, 0}), 1e-9);
    }
    {
        // Direction type 3 on a face: across the carrier edge in the tangent
        // plane (normal x edge tangent), on the side of the spline's slope.
        SCOPED_TRACE("plane, across the edge");
        const tag_t edge = EdgeNear(planar, {25, 0, 0});
        PointCondition across{{}, edge, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G1, 0.0, true};
        across.dirType = 3;
        const tag_t spline = Spline({{{5, -10, 0}}, across, {{45, 20, 0}}});
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty()) << parms->GetEvaluationStatus().utf8_str();
        const tag_t dir = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
        ASSERT_NE(dir, NULL_TAG);
        testsupport::ExpectNear3(DIRR_ask_direction(dir), 0, 1, 0, 1e-9);
    }
    {
        // Under the constraint plane x = 20, which holds the circle's tangent
        // but not its curvature towards the axis: G2 goes with its message, the
        // point keeps its direction.
        SCOPED_TRACE("cylinder, constraint plane x = 20");
        const double yz[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0}, at[3] = {20, 0, 15};
        tag_t plane = NULL_TAG;
        ES_create_csys(at, yz, &plane);
        const tag_t edge = EdgeNear(cylindrical, {20, 0, 15});
        const tag_t spline = Spline(
            {{{20, -8, 10}}, {{}, edge, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G2, 0.0, true}, {{20, 8, 20}}}, 0, plane);
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().contains(
            "G2 constraint at point 2 has not been inferred. The constraint is not co-planar."))
            << parms->GetEvaluationStatus().utf8_str();
        EXPECT_EQ(parms->GetConstraintType(1), BCURVE_GENERAL_CTYPE_AUTO_G1);
        EXPECT_NE(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION), NULL_TAG);
        EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE), NULL_TAG);
    }
}

// On the plane z = 0 (u along x, v along y) through its edge's middle (25, 0, 0),
// each direction type lays its direction on the side of the spline's slope V:
// type 0 the parameter direction nearer to V (flipped against u or v); type 1
// the section at V's angle from u, which is V itself (the points lie in the
// plane); type 2 the normal, with no curvature (G2 becomes G1).
TEST_F(AutoConstraintsOnFaces, DirectionTypesOnAPlane) {
    int planar = 0;
    ASSERT_EQ(
        TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{0, 0, 0.05, 0.05}}, &planar),
        TK_ERROR_no_errors);
    const tag_t edge = EdgeNear(planar, {25, 0, 0});
    const Point3 first{5, -10, 0}, last{45, 20, 0};
    double slope[3];
    {
        const double points[9] = {first.x, first.y, first.z, 25, 0, 0, last.x, last.y, last.z};
        BCDF_s* data = BCDF_create_df_from_pts(points, 3, 3, 0);
        ASSERT_NE(data, nullptr);
        BCDF_CALC_auto_slope(data, 1, slope);
        BCDF_free_structure(data);
    }
    const Vector3 section = Unit({slope[0], slope[1], slope[2]});
    ASSERT_GT(std::fabs(section.x), 0.1);
    ASSERT_GT(std::fabs(section.y), 0.1);
    const struct {
        const char* name;
        Point3 first, last;
        int dirType, type;
        Vector3 direction;
    } cases[] = {
        {"type 0 against u", {45, 10, 0}, {5, 10, 0}, 0, BCURVE_GENERAL_CTYPE_AUTO_G2, {-1, 0, 0}},
        {"type 0 against v", {30, 20, 0}, {20, -20, 0}, 0, BCURVE_GENERAL_CTYPE_AUTO_G2, {0, -1, 0}},
        {"type 1", first, last, 1, BCURVE_GENERAL_CTYPE_AUTO_G2, section},
        {"type 2 upwards", {5, -10, -5}, {45, 10, 5}, 2, BCURVE_GENERAL_CTYPE_AUTO_G1, {0, 0, 1}},
        {"type 2 downwards", {5, -10, 5}, {45, 10, -5}, 2, BCURVE_GENERAL_CTYPE_AUTO_G1, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PointCondition middle{{}, edge, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G2, 0.0, true};
        middle.dirType = c.dirType;
        const tag_t spline = Spline({{c.first}, middle, {c.last}});
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty()) << parms->GetEvaluationStatus().utf8_str();
        EXPECT_EQ(parms->GetConstraintType(1), c.type);
        EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE) != NULL_TAG,
                  c.type == BCURVE_GENERAL_CTYPE_AUTO_G2);
        const tag_t dir = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
        ASSERT_NE(dir, NULL_TAG);
        const Vector3 d = DIRR_ask_direction(dir);
        EXPECT_LT(Gap(d, c.direction), 1e-9) << d.x << " " << d.y << " " << d.z;
    }

    // A stored word with the override bit reads its direction type as 0: each
    // type then lays the parameter direction nearer to the slope (here u).
    for (const int dirBits : {0x20, 0x40, 0x60}) {
        SCOPED_TRACE(testing::Message() << "override over " << dirBits);
        BCURVE_GENERAL_data_s& d = Record({{first}, {{}}, {last}});
        d.poss[1] = OnCurve(edge, 0.5);
        const tag_t spline = Unevaluated(d);
        auto* parms = Parms(spline);
        parms->SetNthCType(1, static_cast<short>(0x80 | dirBits | 0x100 | 0x10 | 1));
        parms->SetNumberOfDirs(0);
        parms->SetNthDir(0, NULL_TAG);
        parms->PopulateAutoConstraints();
        const tag_t dir = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
        ASSERT_NE(dir, NULL_TAG);
        EXPECT_LT(Gap(DIRR_ask_direction(dir), {1, 0, 0}), 1e-9);
    }

    // Under a constraint plane through the point at 45 degrees to the face, the
    // face's u direction leaves it: the G1 message, and the point loses its
    // condition.
    const double r = std::sqrt(0.5);
    const double tilted[9] = {r, 0, -r, 0, 1, 0, r, 0, r}, at[3] = {25, 0, 0};
    tag_t plane = NULL_TAG;
    ES_create_csys(at, tilted, &plane);
    const tag_t spline = Spline(
        {{{15, -5, 10}}, {{}, edge, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G1, 0.0, true}, {{35, 5, -10}}}, 0, plane);
    auto* parms = Parms(spline);
    EXPECT_TRUE(parms->GetEvaluationStatus().contains(
        "G1 constraint at point 2 has not been inferred. The constraint is not co-planar."))
        << parms->GetEvaluationStatus().utf8_str();
    EXPECT_EQ(parms->GetConstraintType(1), 0);
}

// On a quarter cylinder of radius 20 about z: along the straight edge a slope
// along the axis takes the v direction, whose line is straight (no curvature);
// across the circular edge (direction type 3) the section direction is the
// axis, on the spline's side, and the section along it is straight too; along
// the circular edge at 45 degrees a G3 point takes the circle's curvature
// derivative -T / r^2 for the way T the spline runs, unless a point before it
// has recorded a message.
TEST_F(AutoConstraintsOnFaces, CylinderSectionsAndDerivatives) {
    int surface = 0, cylindrical = 0;
    const TK_CYL_sf_s cylinder{testsupport::Frame(), 0.02};
    ASSERT_EQ(TK_CYL_create(&cylinder, &surface), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, M_PI / 2, 0.03}}, &cylindrical), TK_ERROR_no_errors);
    const tag_t straight = EdgeNear(cylindrical, {20, 0, 15});
    const double c = 20 * std::sqrt(0.5);
    const tag_t circular = EdgeNear(cylindrical, {c, c, 0});
    {
        SCOPED_TRACE("along the axis");
        const tag_t spline = Spline(
            {{{20, -0.5, 0}}, {{}, straight, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G2, 0.0, true}, {{20, 0.5, 30}}});
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty());
        const tag_t dir = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
        ASSERT_NE(dir, NULL_TAG);
        EXPECT_LT(Gap(DIRR_ask_direction(dir), {0, 0, 1}), 1e-9);
        EXPECT_LT(Norm(At(spline, {20, 0, 15}).curvature), 1e-9);
    }
    {
        // G3 along the axis: the v line's curvature derivative, which is zero
        // (the circle across it would give -T / r^2).
        SCOPED_TRACE("G3 along the axis");
        const tag_t spline = Spline(
            {{{20, -0.5, 0}}, {{}, straight, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G3, 0.0, true}, {{20, 0.5, 30}}});
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty()) << parms->GetEvaluationStatus().utf8_str();
        const tag_t derivative = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE_DERIVATIVE);
        ASSERT_NE(derivative, NULL_TAG);
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_LT(Norm(OFFSET__ask_offset(derivative)), 1e-9);
    }
    {
        // Type 1 on the straight edge: the section along the tilted slope bends
        // with the normal curvature cos^2(phi) / r of that section, phi its angle
        // from the circle, less than the circle's 1 / r.
        SCOPED_TRACE("G2 section on the straight edge");
        const double a = 0.4;
        PointCondition section{{}, straight, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G2, 0.0, true};
        section.dirType = 1;
        const tag_t spline = Spline({{{20 * std::cos(a), -20 * std::sin(a), 10}}, section,
                                     {{20 * std::cos(a), 20 * std::sin(a), 20}}});
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty()) << parms->GetEvaluationStatus().utf8_str();
        const double along = 40 * std::sin(a), cos2 = along * along / (along * along + 100);
        EXPECT_LT(Gap(At(spline, {20, 0, 15}).curvature, {-cos2 / 20, 0, 0}), 1e-9);
    }
    for (const double sense : {1.0, -1.0}) {
        SCOPED_TRACE(testing::Message() << "across the circular edge, running " << sense << " z");
        PointCondition across{{}, circular, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G2, 0.0, true};
        across.dirType = 3;
        const tag_t spline =
            Spline({{{c + 0.3, c - 0.3, -10 * sense}}, across, {{c - 0.3, c + 0.3, 10 * sense}}});
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty()) << parms->GetEvaluationStatus().utf8_str();
        const tag_t dir = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
        ASSERT_NE(dir, NULL_TAG);
        EXPECT_LT(Gap(DIRR_ask_direction(dir), {0, 0, sense}), 1e-9);
        EXPECT_NE(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE), NULL_TAG);
        EXPECT_LT(Norm(At(spline, {c, c, 0}).curvature), 1e-9);
    }
    {
        // Type 1 at the circular edge's middle (45 degrees round): the section
        // follows the slope laid into the tangent plane there.
        SCOPED_TRACE("section on the circular edge");
        const double a = M_PI / 4;
        const Point3 first{20 * std::cos(a - 0.4), 20 * std::sin(a - 0.4), -1},
            last{20 * std::cos(a + 0.4), 20 * std::sin(a + 0.4), 1};
        PointCondition section{{}, circular, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G1, 0.0, true};
        section.dirType = 1;
        const tag_t spline = Spline({{first}, section, {last}});
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty()) << parms->GetEvaluationStatus().utf8_str();
        const tag_t dir = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
        ASSERT_NE(dir, NULL_TAG);
        // The chord is square to the radius at 45 degrees: it lies in the tangent plane.
        const Vector3 slope = Unit(Vector3{last.x - first.x, last.y - first.y, last.z - first.z});
        EXPECT_LT(Gap(DIRR_ask_direction(dir), slope), 1e-9);
    }
    for (const double sense : {1.0, -1.0}) {
        SCOPED_TRACE(testing::Message() << "G3 along the circular edge, running " << sense);
        auto around = [&](double angle, double z) {
            return Point3{20 * std::cos(angle), 20 * std::sin(angle), z};
        };
        const double a = M_PI / 4;
        const tag_t spline = Spline({{around(a - 0.4 * sense, -1)},
                                     {{}, circular, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G3, 0.0, true},
                                     {around(a + 0.4 * sense, 1)}});
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty());
        const tag_t derivative = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE_DERIVATIVE);
        ASSERT_NE(derivative, NULL_TAG);
        ASSERT_EQ(UPDATE_do_update(), 0);
        const Vector3 t{-sense * std::sin(a), sense * std::cos(a), 0};
        EXPECT_LT(Gap(OFFSET__ask_offset(derivative), (-1.0 / 400) * t), 1e-9);
    }
    {
        // Under the plane z = 15, which holds the circle through (20, 0, 15), a
        // first point on a line crossing the plane records the G1 message: the
        // G3 point on the face after it gets no curvature derivative (it stays G2).
        SCOPED_TRACE("G3 on the face after a message");
        const double xy[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, at[3] = {0, 0, 15};
        tag_t plane = NULL_TAG;
        ES_create_csys(at, xy, &plane);
        const double steep[6] = {15, -15, 10, 25, -15, 20};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, steep, &line);
        const tag_t spline = Spline({{{}, line, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G1},
                                     {{}, straight, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G3, 0.0, true},
                                     {{20 * std::cos(0.4), 20 * std::sin(0.4), 15}}},
                                    0, plane);
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().contains(
            "G1 constraint at point 1 has not been inferred. The constraint is not co-planar."))
            << parms->GetEvaluationStatus().utf8_str();
        EXPECT_EQ(parms->GetConstraintType(1), BCURVE_GENERAL_CTYPE_AUTO_G2);
        EXPECT_NE(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE), NULL_TAG);
        EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE_DERIVATIVE), NULL_TAG);
    }
}

// An automatic point on a face makes the objects of its own level and no
// more: a G1 point only its direction, a G2 point also its curvature, a G3
// point also the curvature derivative (counted as curvature offsets in the part).
TEST_F(AutoConstraintsOnFaces, EachLevelMakesOnlyItsOwnObjects) {
    int surface = 0, cylindrical = 0;
    const TK_CYL_sf_s cylinder{testsupport::Frame(), 0.02};
    ASSERT_EQ(TK_CYL_create(&cylinder, &surface), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, M_PI / 2, 0.03}}, &cylindrical), TK_ERROR_no_errors);
    const tag_t edge = EdgeNear(cylindrical, {20, 0, 15});
    const double a = 0.4;
    const struct {
        int type;
        int offsets;
    } cases[] = {{BCURVE_GENERAL_CTYPE_AUTO_G1, 0}, {BCURVE_GENERAL_CTYPE_AUTO_G2, 1}, {BCURVE_GENERAL_CTYPE_AUTO_G3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        const int before = testsupport::CountOfType(part, OFFSET_ENTITY_TYPE);
        const tag_t spline = Spline({{{20 * std::cos(a), -20 * std::sin(a), 10}},
                                     {{}, edge, 0.5, c.type, 0.0, true},
                                     {{20 * std::cos(a), 20 * std::sin(a), 20}}});
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty()) << parms->GetEvaluationStatus().utf8_str();
        EXPECT_EQ(parms->GetConstraintType(1), c.type);
        EXPECT_EQ(testsupport::CountOfType(part, OFFSET_ENTITY_TYPE) - before, c.offsets);
    }
}

// A face whose edge v = 0 is the twisted cubic (x, b x^2, c x^3), swept along
// z. At the edge's middle (the origin) the direction +x and the curvature
// along y lie in the constraint plane z = 0, but the curvature derivative does
// not: an automatic G3 point loses its G3 with the message and stays G2,
// keeping its direction and curvature. Without the plane it keeps G3.
TEST_F(AutoConstraintsOnFaces, ACurvatureDerivativeLeavingTheConstraintPlaneIsDropped) {
    const double h = 0.02, b = 10.0, c = 100.0, w = 0.02;
    // The cubic's Bezier poles over [-h, h] (the blossoms of x, x^2 and x^3).
    const double xs[4] = {-h, -h / 3, h / 3, h}, x2[4] = {h * h, -h * h / 3, -h * h / 3, h * h},
                 x3[4] = {-h * h * h, h * h * h, -h * h * h, h * h * h};
    double poles[8 * 3];
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) {
            double* q = poles + 3 * (4 * j + i);
            q[0] = xs[i];
            q[1] = b * x2[i];
            q[2] = c * x3[i] + w * j;
        }
    const int sheet = testsupport::BezierSheet(3, 1, poles);
    const tag_t edge = EdgeNear(sheet, {0, 0, 0});
    const double xy[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    tag_t plane = NULL_TAG;
    ES_create_csys(origin, xy, &plane);
    for (const tag_t constraintPlane : {NULL_TAG, plane}) {
        SCOPED_TRACE(constraintPlane == NULL_TAG ? "no plane" : "plane z = 0");
        const tag_t spline = Spline(
            {{{-15, 2, 0}}, {{}, edge, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G3, 0.0, true}, {{15, 2, 0}}}, 0,
            constraintPlane);
        auto* parms = Parms(spline);
        const bool dropped = constraintPlane != NULL_TAG;
        EXPECT_EQ(parms->GetEvaluationStatus().contains(
                      "G3 constraint at point 2 has not been inferred. The constraint is not co-planar."),
                  dropped)
            << parms->GetEvaluationStatus().utf8_str();
        EXPECT_EQ(parms->GetConstraintType(1), dropped ? BCURVE_GENERAL_CTYPE_AUTO_G2 : BCURVE_GENERAL_CTYPE_AUTO_G3);
        const tag_t dir = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
        ASSERT_NE(dir, NULL_TAG);
        EXPECT_LT(Gap(DIRR_ask_direction(dir), {1, 0, 0}), 1e-9);
        EXPECT_NE(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE), NULL_TAG);
        const tag_t derivative = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_CURVATURE_DERIVATIVE);
        EXPECT_EQ(derivative == NULL_TAG, dropped);
        if (derivative != NULL_TAG) {
            ASSERT_EQ(UPDATE_do_update(), 0);
            EXPECT_GT(std::fabs(OFFSET__ask_offset(derivative).z), 1e-9);  // out of the plane z = 0
        }
    }
}

// A by-pole spline whose first point lies on the plane takes its first leg as
// the reference, at whatever length the leg has: a leg along the normal (either
// way, of any length) leaves the face's first parameter direction unflipped; a
// leg of length 2 whose dot product with the normal is 1, 60 degrees off it,
// follows its projection into the plane; a leg of length 0 has no side to
// follow and counts as along the normal.
TEST_F(AutoConstraintsOnFaces, ReferenceAlongTheNormalAtAnyLength) {
    int planar = 0;
    ASSERT_EQ(
        TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{0, 0, 0.05, 0.05}}, &planar),
        TK_ERROR_no_errors);
    const tag_t edge = EdgeNear(planar, {25, 0, 0});
    const struct {
        const char* name;
        Vector3 leg, direction;
    } cases[] = {
        {"along the normal, length 2", {0, 0, 2}, {1, 0, 0}},
        {"against the normal, length 0.5", {0, 0, -0.5}, {1, 0, 0}},
        {"60 degrees off the normal, length 2", {0, std::sqrt(3.0), 1}, {0, 1, 0}},
        {"no leg: the second pole on the first", {0, 0, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point3 p1{25 + c.leg.x, c.leg.y, c.leg.z};
        const tag_t spline = Spline(
            {{{}, edge, 0.5, BCURVE_GENERAL_CTYPE_AUTO_G1, 0.0, true}, {p1}, {{40, 20, 10}}, {{50, 30, 0}}}, 1);
        auto* parms = Parms(spline);
        EXPECT_TRUE(parms->GetEvaluationStatus().empty());
        const tag_t dir = parms->GetSOConstraint(0, BCURVE_GENERAL_SO_DIRECTION);
        ASSERT_NE(dir, NULL_TAG);
        const Vector3 d = DIRR_ask_direction(dir);
        EXPECT_LT(Gap(d, c.direction), 1e-9) << d.x << " " << d.y << " " << d.z;
    }
}

// Direction type 3 needs a point defined on a curve: a point defined on a
// face raises "Cannot compute direction".
TEST_F(AutoConstraintsOnFaces, AcrossTheCurveNeedsAPointOnACurve) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    PointCondition middle{{}, NULL_TAG, 0.0, BCURVE_GENERAL_CTYPE_AUTO_G1};
    middle.point = POINT_create_on_surface(part, SO_update_within_modeling, face, Scalar(0.5), Scalar(0.5));
    middle.dirType = 3;
    const double a = M_PI / 4;
    EXPECT_EQ(testsupport::CodeOf([&] {
                  Spline({{{20 * std::cos(a - 0.4), 20 * std::sin(a - 0.4), 14}},
                          middle,
                          {{20 * std::cos(a + 0.4), 20 * std::sin(a + 0.4), 16}}});
              }),
              1520028);
}

// A point defined on a face, without the attachment flag: the spline takes
// the face's conditions at the point's own parameters (its own scalars, on the
// quarter cylinder the circle's direction and curvature 1/r towards the axis)
// and follows the point when its parameter changes.
TEST_F(AutoConstraintsOnFaces, PointOnAFaceWithoutAttachment) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t u = Scalar(0.5);
    const tag_t onFace = POINT_create_on_surface(part, SO_update_within_modeling, face, u, Scalar(0.5));
    auto around = [](double angle, double z) { return Point3{20 * std::cos(angle), 20 * std::sin(angle), z}; };
    PointCondition middle{{}, NULL_TAG, 0.0, BCURVE_GENERAL_CTYPE_AUTO_G2};
    middle.point = onFace;
    const double a = M_PI / 4;
    const tag_t spline = Spline({{around(a - 0.4, 14)}, middle, {around(a + 0.4, 16)}});
    auto* parms = Parms(spline);
    EXPECT_TRUE(parms->GetEvaluationStatus().empty());
    const Point3 p = around(a, 15);
    const CurveGeometry g = At(spline, {p.x, p.y, p.z});
    EXPECT_LT(Gap(Unit(g.d1), {-std::sin(a), std::cos(a), 0}), 1e-9);
    EXPECT_LT(Gap(g.curvature, {-std::cos(a) / 20, -std::sin(a) / 20, 0}), 1e-9);
    ExpectAnchoredAt(parms, p);

    // The point moves round the face to 40.5 degrees: the spline follows, with
    // the same inferred objects.
    const tag_t dir = parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION);
    const std::vector<tag_t> parents = SO_ask_parents(dir, SO_PARENTS_ANY);
    EXPECT_NE(std::find(parents.begin(), parents.end(), u), parents.end());
    SCALAR_set_double(u, 0.45);
    UPDATE_log_entity_changed(u);
    ASSERT_EQ(UPDATE_do_update(), 0);
    const double b = 0.45 * M_PI / 2;
    const Point3 q = around(b, 15);
    const CurveGeometry moved = At(spline, {q.x, q.y, q.z});
    EXPECT_LT(Gap(Unit(moved.d1), {-std::sin(b), std::cos(b), 0}), 1e-9);
    EXPECT_LT(Gap(moved.curvature, {-std::cos(b) / 20, -std::sin(b) / 20, 0}), 1e-9);
    EXPECT_EQ(parms->GetSOConstraint(1, BCURVE_GENERAL_SO_DIRECTION), dir);
}

}  // namespace
