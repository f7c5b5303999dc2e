// The geometric-constraint utilities: what a point is attached to (a point on an
// open sheet edge to the sheet's face, a point on an edge between two faces to
// nothing), whether it lies on a curve or a face, and its parameters there.
#include <gtest/gtest.h>

#include <cmath>

#include "core/ModlUtils_GeometricConstraintUtils.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

using Orvo::ModlUtils::GeometricConstraintUtils;

namespace {

class ConstraintUtils : public testsupport::CurvePartTest {
protected:
    void SetUp() override {
        CurvePartTest::SetUp();
        util = Orvo::ModlUtils::GeometricConstraintUtilsFactory::Create();
    }
    void TearDown() override {
        OM_delete_object(util);
        CurvePartTest::TearDown();
    }
    tag_t OnCurve(tag_t curve, double u) {
        const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, u, 0);
        return POINT_create_on_curve(part, SO_update_within_modeling, curve, scalar, false);
    }
    tag_t Line(double x0, double y0, double x1, double y1) {
        const double ends[6] = {x0, y0, 0, x1, y1, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        return line;
    }
    // The host edges of a kernel body, linked into the part.
    std::vector<tag_t> Edges(int body) {
        PX_create_body_entities(part, body);
        std::vector<tag_t> edges;
        for (int edge : testsupport::EdgesOf(body)) edges.push_back(pxlook(edge));
        return edges;
    }

    GeometricConstraintUtils* util = nullptr;
};

// On its own curve the stored value is the parameter; on another curve the
// point is projected and the parameter normalised, a value within 1e-10 of an
// end snapped to it; a curve of 0 becomes the point's own.
TEST_F(ConstraintUtils, ParameterOnCurve) {
    const tag_t line = Line(0, 0, 10, 0);
    const tag_t point = OnCurve(line, 0.3);
    tag_t curve = NULL_TAG;
    double normalised = -1, natural = -1;
    util->EvaluateParameterOnCurve(point, curve, &normalised, &natural);
    EXPECT_EQ(curve, line);
    EXPECT_EQ(normalised, 0.3);

    const tag_t across = Line(3, -5, 3, 5 - 1e-11);  // the point (3, 0) is its middle
    tag_t other = across;
    util->EvaluateParameterOnCurve(point, other, &normalised, &natural);
    EXPECT_NEAR(normalised, 0.5, 1e-12);
    const tag_t atEnd = Line(3, -10, 3, 5e-10);  // the foot lies 5e-11 of the range before the end
    util->EvaluateParameterOnCurve(point, other = atEnd, &normalised, nullptr);
    EXPECT_EQ(normalised, 1.0);

    // Without the attachment flag a point on a plain curve is on a curve; with it
    // a plain line is no attachment.
    tag_t found = 99;
    EXPECT_TRUE(util->IsPointOnCurve(point, false, found));
    EXPECT_EQ(found, NULL_TAG);
    EXPECT_FALSE(util->IsPointOnCurve(point, true, found));
    EXPECT_FALSE(util->IsPointOnFace(point, false, found));
}

// A point on an edge of a plane sheet (one face) is attached to the face, and
// its face parameters are the projection's; on an edge of a block (two faces)
// it is attached to nothing.
TEST_F(ConstraintUtils, AttachmentToSheetFaces) {
    int sheet = 0;
    ASSERT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{0, 0, 0.04, 0.05}}, &sheet),
              TK_ERROR_no_errors);
    const tag_t edge = Edges(sheet).front();
    const tag_t point = OnCurve(edge, 0.25);
    tag_t face = NULL_TAG, curve = NULL_TAG;
    EXPECT_TRUE(util->IsPointOnFace(point, true, face));
    EXPECT_TRUE(ES_solid_is_a_face(face));
    EXPECT_FALSE(util->IsPointOnCurve(point, true, curve));

    double p[3];
    ES_ask_coordinates_of_point(point, p);
    double normalised[2], natural[2];
    util->EvaluateParametersOnFace(point, face, normalised, natural);
    // The plane's parameters are kernel lengths along x and y.
    EXPECT_NEAR(natural[0], p[0] * 0.001, 1e-12);
    EXPECT_NEAR(natural[1], p[1] * 0.001, 1e-12);
    EXPECT_NEAR(normalised[0], p[0] / 40, 1e-12);
    EXPECT_NEAR(normalised[1], p[1] / 50, 1e-12);

    const tag_t blockEdge = Edges(testsupport::SolidBlockMm(10)).front();
    EXPECT_FALSE(util->IsPointOnFace(OnCurve(blockEdge, 0.5), true, face));
    EXPECT_EQ(face, NULL_TAG);
}

}  // namespace
