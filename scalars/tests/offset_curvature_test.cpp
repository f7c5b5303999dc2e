// Curvature offsets: the curvature vector of a curve and its derivative along
// the arc, the curvature of a face along its parameter lines and a section, and
// its derivative, on circles, lines and a cylinder whose values are known.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/arc_services.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

class CurvatureOffsets : public testsupport::CurvePartTest {
protected:
    tag_t Scalar(double v) { return SCALAR_create_double(part, SO_update_within_modeling, v, 0); }
};

// A circle of radius 2 about the origin: the curvature vector has length 1/2
// and points to the centre, also past the arc's end; reversed it points away;
// along the arc it turns with dK/ds = -k^2 T. A line has none. The offsets
// follow the arc's radius.
TEST_F(CurvatureOffsets, OfCurves) {
    const double data[6] = {0.0, M_PI, 0, 0, 0, 2};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    const tag_t top = Scalar(0.5);
    const tag_t k = OFFSET_create_curve_cvtr(part, SO_update_within_modeling, arc, top);
    testsupport::ExpectNear3(OFFSET_ask_offset(k), 0, -0.5, 0, 1e-12);
    const Point3 at = OFFSET__ask_point(k);
    EXPECT_NEAR(at.y, 2.0, 1e-12);
    const tag_t dk = OFFSET_create_curve_cvtr_derivative(part, SO_update_within_modeling, arc, top);
    testsupport::ExpectNear3(OFFSET_ask_offset(dk), 0.25, 0, 0, 1e-12);  // T = (-1, 0, 0) at the top
    testsupport::ExpectNear3(OFFSET__ask_point(dk), 0, 2, 0, 1e-12);
    EXPECT_TRUE(OFFSET_flip_direction(k));
    testsupport::ExpectNear3(OFFSET_ask_offset(k), 0, 0.5, 0, 1e-12);
    // A parameter beyond 1 carries on past the end: 1.5 is three quarters round.
    const tag_t beyond = OFFSET_create_curve_cvtr(part, SO_update_within_modeling, arc, Scalar(1.5));
    testsupport::ExpectNear3(OFFSET__ask_point(beyond), 0, -2, 0, 1e-12);
    testsupport::ExpectNear3(OFFSET_ask_offset(beyond), 0, 0.5, 0, 1e-12);

    ARC_set_radius(arc, 4.0);
    UPDATE_log_entity_changed(arc);
    ASSERT_EQ(UPDATE_do_update(), 0);
    testsupport::ExpectNear3(OFFSET_ask_offset(k), 0, 0.25, 0, 1e-12);
    testsupport::ExpectNear3(OFFSET_ask_offset(dk), 1.0 / 16, 0, 0, 1e-12);

    // The same circle standing in the XZ plane: its top is (0, 0, 2), the vector points down.
    const double x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    tag_t upright = NULL_TAG;
    ES_create_arc_in_part(part, data, testsupport::NewMatrix(part, x, z), &upright);
    const tag_t down = OFFSET_create_curve_cvtr(part, SO_update_within_modeling, upright, Scalar(0.5));
    testsupport::ExpectNear3(OFFSET__ask_point(down), 0, 0, 2, 1e-12);
    testsupport::ExpectNear3(OFFSET_ask_offset(down), 0, 0, -0.5, 1e-12);

    const double ends[6] = {0, 0, 0, 3, 4, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    testsupport::ExpectNear3(
        OFFSET_ask_offset(OFFSET_create_curve_cvtr(part, SO_update_within_modeling, line, Scalar(0.3))), 0, 0, 0,
        1e-12);
}

// The curvature offsets and the curve parameters of points on one curve share its
// evaluator within an update (one is made for the curve), with the values of
// offsets and scalars evaluated alone, each with an evaluator of its own.
TEST_F(CurvatureOffsets, OffsetsAndParametersOnOneCurveShareItsEvaluatorWithinAnUpdate) {
    const double data[6] = {0.0, M_PI, 0, 0, 0, 2};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    const double fractions[] = {0.2, 0.6};
    std::vector<tag_t> curvatures, derivatives, parameters;
    std::vector<tag_t> points;
    for (double f : fractions) {
        curvatures.push_back(OFFSET_create_curve_cvtr(part, SO_update_within_modeling, arc, Scalar(f)));
        derivatives.push_back(OFFSET_create_curve_cvtr_derivative(part, SO_update_within_modeling, arc, Scalar(f)));
        const double at[3] = {5 * std::cos(M_PI * f), 5 * std::sin(M_PI * f), 1};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, at, &point);
        points.push_back(point);
        parameters.push_back(SCALAR_create_curve_par(part, SO_update_within_modeling, point, arc));
    }
    // A shorter arc of twice the radius: every value changes.
    const double changed[6] = {0.0, 0.8 * M_PI, 0, 0, 0, 4};
    ARC_set_data(arc, changed);
    UPDATE_log_entity_changed(arc);
    {
        testsupport::CountingCurveResolver resolver;
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_EQ(resolver.counts[arc], 1);
    }
    for (std::size_t i = 0; i < std::size(fractions); ++i) {
        SCOPED_TRACE(fractions[i]);
        const tag_t k = OFFSET_create_curve_cvtr(part, SO_update_within_modeling, arc, Scalar(fractions[i]));
        const tag_t dk = OFFSET_create_curve_cvtr_derivative(part, SO_update_within_modeling, arc,
                                                             Scalar(fractions[i]));
        for (auto [shared, alone] : {std::pair{curvatures[i], k}, std::pair{derivatives[i], dk}}) {
            const Vector3 v = OFFSET_ask_offset(alone);
            const Point3 at = OFFSET__ask_point(alone);
            testsupport::ExpectNear3(OFFSET_ask_offset(shared), v.x, v.y, v.z, 0.0);
            const Point3 sharedAt = OFFSET__ask_point(shared);
            testsupport::ExpectNear3(sharedAt.data(), at.x, at.y, at.z, 0.0);
        }
        EXPECT_EQ(SCALAR_ask_double(parameters[i]),
                  SCALAR_ask_double(SCALAR_create_curve_par(part, SO_update_within_modeling, points[i], arc)));
    }
}

// A quarter cylinder sheet of radius 20 mm about z (u around, v along the
// axis): the u line curves by 1/20 towards the axis, the v line not at all, a
// section at 0 degrees is the u line's normal section, and the u line's
// curvature turns along it by -k^2 T.
TEST_F(CurvatureOffsets, OfFaces) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t start[2] = {Scalar(0.0), Scalar(0.5)};  // the point (20, 0, 15)
    auto make = [&](bool derivative, int option, tag_t section = NULL_TAG) {
        const tag_t o = derivative ? OFFSET_create_surf_cvtr_derivative(part, SO_update_within_modeling, face, start,
                                                                        false, option, section)
                                   : OFFSET_create_surf_cvtr(part, SO_update_within_modeling, face, start, false,
                                                             option, section);
        return OFFSET_ask_offset(o);
    };
    testsupport::ExpectNear3(make(false, 0), -0.05, 0, 0, 1e-12);
    testsupport::ExpectNear3(make(false, 1), 0, 0, 0, 1e-12);
    testsupport::ExpectNear3(make(false, 2, Scalar(0.0)), -0.05, 0, 0, 1e-12);
    const Vector3 turn = make(true, 0);  // T = (0, 1, 0) at u = 0
    testsupport::ExpectNear3(turn, 0, -0.0025, 0, 1e-12);
    testsupport::ExpectNear3(make(true, 1), 0, 0, 0, 1e-12);
    // The section along Su is the u circle itself: the same variation.
    testsupport::ExpectNear3(make(true, 2, Scalar(0.0)), turn.x, turn.y, turn.z, 1e-12);

    // On a sphere of radius 10 about the origin the middle of the face's range
    // lies on the equator, where the v line is a great circle: its curvature
    // vector points to the centre with length 1/10.
    const int sphere = testsupport::SolidSphereMm(10.0);
    PX_create_body_entities(part, sphere);
    const tag_t round = pxlook(testsupport::FacesOf(sphere).at(0));
    const tag_t middle[2] = {Scalar(0.5), Scalar(0.5)};
    const tag_t alongV = OFFSET_create_surf_cvtr(part, SO_update_within_modeling, round, middle, false, 1, NULL_TAG);
    const Point3 at = OFFSET__ask_point(alongV);
    EXPECT_NEAR(std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z), 10.0, 1e-9);
    EXPECT_NEAR(at.z, 0.0, 1e-9);
    testsupport::ExpectNear3(OFFSET_ask_offset(alongV), -at.x / 100, -at.y / 100, -at.z / 100, 1e-12);
    // Every normal section of the sphere curves alike: the section turned a quarter
    // from the u line (along the v line) has the same vector.
    const tag_t across = OFFSET_create_surf_cvtr(part, SO_update_within_modeling, round, middle, false, 2, Scalar(90));
    testsupport::ExpectNear3(OFFSET__ask_point(across), at.x, at.y, at.z, 1e-9);
    testsupport::ExpectNear3(OFFSET_ask_offset(across), -at.x / 100, -at.y / 100, -at.z / 100, 1e-12);
    // That section is the v line's great circle: its variation has the length 1/100
    // of the v line's own and lies along it.
    const Vector3 lineTurn = OFFSET_ask_offset(
        OFFSET_create_surf_cvtr_derivative(part, SO_update_within_modeling, round, middle, false, 1, NULL_TAG));
    const Vector3 sectionTurn = OFFSET_ask_offset(
        OFFSET_create_surf_cvtr_derivative(part, SO_update_within_modeling, round, middle, false, 2, Scalar(90)));
    EXPECT_NEAR(Orvo::Math::Norm(lineTurn), 0.01, 1e-12);
    EXPECT_NEAR(Orvo::Math::Norm(sectionTurn), 0.01, 1e-12);
    const Vector3 skew = VEC3_cross(lineTurn, sectionTurn);
    EXPECT_NEAR(Orvo::Math::Norm(skew), 0.0, 1e-12);
}

// Off the principal lines. On the sphere of radius 10 a u line away from the
// equator is a circle of latitude: it curves towards the axis by 1 / its own
// radius, not by the sphere's 1/10 along the normal. On the saddle z = h u v
// (a = 10, h = 5), whose parameter lines are straight, the sections at +-45
// degrees through the corner are the parabolas z = +-s^2 h / (2 a^2): the twist
// alone bends them, by h / a^2 up and down.
TEST_F(CurvatureOffsets, ParameterLinesAndSectionsOffThePrincipalDirections) {
    const int sphere = testsupport::SolidSphereMm(10.0);
    PX_create_body_entities(part, sphere);
    const tag_t round = pxlook(testsupport::FacesOf(sphere).at(0));
    const tag_t high[2] = {Scalar(0.5), Scalar(0.75)};
    const tag_t alongU = OFFSET_create_surf_cvtr(part, SO_update_within_modeling, round, high, false, 0, NULL_TAG);
    const Point3 at = OFFSET__ask_point(alongU);
    ASSERT_GT(std::fabs(at.z), 1.0);
    const double r2 = at.x * at.x + at.y * at.y;
    testsupport::ExpectNear3(OFFSET_ask_offset(alongU), -at.x / r2, -at.y / r2, 0, 1e-12);

    double poles[12] = {0, 0, 0, 0.01, 0, 0, 0, 0.01, 0, 0.01, 0.01, 0.005};  // kernel metres
    const int sheet = testsupport::BezierSheet(1, 1, poles);
    PX_create_body_entities(part, sheet);
    const tag_t saddle = pxlook(testsupport::FacesOf(sheet).at(0));
    const tag_t corner[2] = {Scalar(0.0), Scalar(0.0)};
    Vector3 bends[2];
    for (int i = 0; i < 2; ++i) {
        const tag_t o = OFFSET_create_surf_cvtr(part, SO_update_within_modeling, saddle, corner, false, 2,
                                                Scalar(i == 0 ? 45 : -45));
        testsupport::ExpectNear3(OFFSET__ask_point(o), 0, 0, 0, 1e-12);
        bends[i] = OFFSET_ask_offset(o);
        EXPECT_NEAR(std::fabs(bends[i].z), 0.05, 1e-12);
    }
    testsupport::ExpectNear3(bends[1], -bends[0].x, -bends[0].y, -bends[0].z, 1e-12);
    EXPECT_NEAR(std::hypot(bends[0].x, bends[0].y), 0.0, 1e-12);
}

// The variation along a parameter line is that line's own as a curve: the u line
// of a sheet whose u rows are the cubic z = h x^3 / (27 a^3) (a = 10, h = 9) starts
// flat, where its curvature grows by the third derivative 6 h / (27 a^3) = 0.002
// per unit of length along the normal; the v lines are straight.
TEST_F(CurvatureOffsets, VariationAlongACubicParameterLine) {
    double poles[24];  // kernel metres, u fastest
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) {
            double* p = poles + 3 * (4 * j + i);
            p[0] = 0.01 * i;
            p[1] = 0.01 * j;
            p[2] = i == 3 ? 0.009 : 0.0;
        }
    const int sheet = testsupport::BezierSheet(3, 1, poles);
    PX_create_body_entities(part, sheet);
    const tag_t face = pxlook(testsupport::FacesOf(sheet).at(0));
    const tag_t start[2] = {Scalar(0.0), Scalar(0.5)};
    const tag_t alongU = OFFSET_create_surf_cvtr_derivative(part, SO_update_within_modeling, face, start, false, 0,
                                                           NULL_TAG);
    testsupport::ExpectNear3(OFFSET__ask_point(alongU), 0, 5, 0, 1e-12);
    testsupport::ExpectNear3(OFFSET_ask_offset(alongU), 0, 0, 0.002, 1e-12);
    testsupport::ExpectNear3(
        OFFSET_ask_offset(OFFSET_create_surf_cvtr_derivative(part, SO_update_within_modeling, face, start, false, 1,
                                                             NULL_TAG)),
        0, 0, 0, 1e-12);
}

}  // namespace
