// Directions on curves and faces: the tangent, normal and binormal of a curve at
// a fraction of its range, the u, v, normal and section directions of a face,
// reversal, and following the parent through the update.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/es_arc.h"
#include "core/es_line.h"
#include "curves/arc_services.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dirr.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

class DirectionsOnGeometry : public testsupport::CurvePartTest {
protected:
    tag_t Scalar(double v) { return SCALAR_create_double(part, SO_update_within_modeling, v, 0); }
    tag_t OnCurve(tag_t curve, double t, int option, bool flip = false,
                  SO_update_option_t update = SO_update_within_modeling) {
        return DIRR_create_on_curve(part, update, curve, Scalar(t), option, flip);
    }
};

// On an upper half circle of radius 6 about the origin: t runs over the
// parameter range, the normal points to the centre, the binormal along +z, a
// reversed direction is the exact negation, and the direction follows the arc.
TEST_F(DirectionsOnGeometry, OnCurve) {
    const double data[6] = {0.0, M_PI, 0, 0, 0, 6};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    const tag_t start = OnCurve(arc, 0.0, DIRR_ON_CURVE_TANGENT);
    testsupport::ExpectNear3(DIRR_ask_point(start), 6, 0, 0, 1e-12);
    testsupport::ExpectNear3(DIRR_ask_direction(start), 0, 1, 0, 1e-12);
    const tag_t top = OnCurve(arc, 0.5, DIRR_ON_CURVE_TANGENT);
    testsupport::ExpectNear3(DIRR_ask_point(top), 0, 6, 0, 1e-12);
    testsupport::ExpectNear3(DIRR_ask_direction(top), -1, 0, 0, 1e-12);
    testsupport::ExpectNear3(DIRR_ask_direction(OnCurve(arc, 0.5, DIRR_ON_CURVE_NORMAL)), 0, -1, 0, 1e-12);
    testsupport::ExpectNear3(DIRR_ask_direction(OnCurve(arc, 0.5, DIRR_ON_CURVE_BINORMAL)), 0, 0, 1, 1e-12);
    const tag_t reversed = OnCurve(arc, 0.3, DIRR_ON_CURVE_TANGENT, true);
    const Vector3 r = DIRR_ask_direction(reversed), f = DIRR_ask_direction(OnCurve(arc, 0.3, DIRR_ON_CURVE_TANGENT));
    EXPECT_EQ(r.x, -f.x);
    EXPECT_EQ(r.y, -f.y);
    EXPECT_TRUE(DIRR_is_flipped(reversed));
    EXPECT_TRUE(DIRR_flip_direction(reversed));
    EXPECT_FALSE(DIRR_is_flipped(reversed));
    testsupport::ExpectNear3(DIRR_ask_direction(reversed), f.x, f.y, f.z, 1e-12);

    ARC_set_radius(arc, 2.0);
    UPDATE_log_entity_changed(arc);
    ASSERT_EQ(UPDATE_do_update(), 0);
    testsupport::ExpectNear3(DIRR_ask_point(top), 0, 2, 0, 1e-12);
    testsupport::ExpectNear3(DIRR_ask_direction(top), -1, 0, 0, 1e-12);
}

// The directions on one curve share its evaluator within an update (one is made
// for the curve), and stand exactly where directions evaluated alone, each with an
// evaluator of its own, do.
TEST_F(DirectionsOnGeometry, DirectionsOnOneCurveShareItsEvaluatorWithinAnUpdate) {
    const double data[6] = {0.0, M_PI, 0, 0, 0, 6};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    struct Placed {
        tag_t dirr;
        double t;
        int option;
    };
    std::vector<Placed> placed;
    for (double t : {0.1, 0.35, 0.8})
        for (int option : {DIRR_ON_CURVE_TANGENT, DIRR_ON_CURVE_NORMAL, DIRR_ON_CURVE_BINORMAL})
            placed.push_back({OnCurve(arc, t, option), t, option});
    ARC_set_radius(arc, 2.5);
    UPDATE_log_entity_changed(arc);
    {
        testsupport::CountingCurveResolver resolver;
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_EQ(resolver.counts[arc], 1);
    }
    for (const Placed& p : placed) {
        SCOPED_TRACE(testing::Message() << "t " << p.t << ", option " << p.option);
        const tag_t alone = OnCurve(arc, p.t, p.option);
        const Point3 at = DIRR_ask_point(alone);
        const Vector3 along = DIRR_ask_direction(alone);
        testsupport::ExpectNear3(DIRR_ask_point(p.dirr), at.x, at.y, at.z, 0.0);
        testsupport::ExpectNear3(DIRR_ask_direction(p.dirr), along.x, along.y, along.z, 0.0);
    }
}

// A line has no normal: refused while updating within modelling.
TEST_F(DirectionsOnGeometry, NoNormalOfALine) {
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    testsupport::ExpectNear3(DIRR_ask_direction(OnCurve(line, 0.25, DIRR_ON_CURVE_TANGENT)), 1, 0, 0, 1e-12);
    EXPECT_EQ(testsupport::CodeOf([&] { OnCurve(line, 0.5, DIRR_ON_CURVE_NORMAL); }), 1520017);
    EXPECT_EQ(testsupport::CodeOf([&] { OnCurve(line, 0.5, DIRR_ON_CURVE_BINORMAL); }), 1520018);
}

// On a plane sheet of 50 by 30 mm: fractions of the box or absolute
// parameters, the u, v and normal directions, and a section at 90 degrees
// from u.
TEST_F(DirectionsOnGeometry, OnFace) {
    int sheet = 0;
    ASSERT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{0, 0, 0.05, 0.03}}, &sheet),
              TK_ERROR_no_errors);
    PX_create_body_entities(part, sheet);
    const tag_t face = pxlook(testsupport::FacesOf(sheet).front());
    const tag_t middle[2] = {Scalar(0.5), Scalar(0.5)};
    const tag_t along = DIRR_create_on_surf(part, SO_update_within_modeling, face, middle, false, DIRR_ON_SURF_U,
                                            NULL_TAG, false);
    testsupport::ExpectNear3(DIRR_ask_point(along), 25, 15, 0, 1e-9);
    testsupport::ExpectNear3(DIRR_ask_direction(along), 1, 0, 0, 1e-12);
    const tag_t v = DIRR_create_on_surf(part, SO_update_within_modeling, face, middle, false, DIRR_ON_SURF_V, NULL_TAG,
                                        true);
    testsupport::ExpectNear3(DIRR_ask_direction(v), 0, -1, 0, 1e-12);
    const Vector3 n = DIRR_ask_direction(DIRR_create_on_surf(part, SO_update_within_modeling, face, middle, false,
                                                             DIRR_ON_SURF_NORMAL, NULL_TAG, false));
    EXPECT_NEAR(std::abs(n.z), 1.0, 1e-12);
    const Vector3 section = DIRR_ask_direction(DIRR_create_on_surf(part, SO_update_within_modeling, face, middle, false,
                                                                   DIRR_ON_SURF_SECTION, Scalar(90.0), false));
    EXPECT_NEAR(section.x, 0.0, 1e-12);
    EXPECT_NEAR(std::abs(section.y), 1.0, 1e-12);
    // Absolute parameters are the surface's own (metres in the kernel).
    const tag_t absolute[2] = {Scalar(0.01), Scalar(0.02)};
    testsupport::ExpectNear3(DIRR_ask_point(DIRR_create_on_surf(part, SO_update_within_modeling, face, absolute, true,
                                                                DIRR_ON_SURF_U, NULL_TAG, false)),
                             10, 20, 0, 1e-9);
}

}  // namespace
