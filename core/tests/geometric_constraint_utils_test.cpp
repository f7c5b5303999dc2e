// The geometric-constraint utilities: what a point is attached to (a point on an
// open sheet edge to the sheet's face, a point on an edge between two faces to
// nothing, an extracted point to its source's curve or face unless it has a
// transform), whether it lies on a curve or a face, its parameters there, and
// the plane normal to a point's curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "bedrock/error_pass_on.h"
#include "core/ModlUtils_GeometricConstraintUtils.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/plane_creator.h"
#include "docu/rm.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/memory.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"
#include "xforms/xform.h"

using Orvo::ModlUtils::GeometricConstraintUtils;

namespace {

class ConstraintUtils : public testsupport::LibraryPartTest {
protected:
    void SetUp() override {
        LibraryPartTest::SetUp();
        util = Orvo::ModlUtils::GeometricConstraintUtilsFactory::Create();
    }
    void TearDown() override {
        OM_delete_object(util);
        LibraryPartTest::TearDown();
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

    tag_t Scalar(double value) { return SCALAR_create_double(part, SO_update_within_modeling, value, 0); }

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
    natural = -1;
    util->EvaluateParameterOnCurve(point, other, nullptr, &natural);
    EXPECT_NEAR(natural, 0.5, 1e-12);
    const tag_t atEnd = Line(3, -10, 3, 5e-10);  // the foot lies 5e-11 of the range before the end
    util->EvaluateParameterOnCurve(point, other = atEnd, &normalised, nullptr);
    EXPECT_EQ(normalised, 1.0);
    const tag_t atStart = Line(3, -5e-10, 3, 10);  // the foot lies 5e-11 of the range past the start
    util->EvaluateParameterOnCurve(point, other = atStart, &normalised, nullptr);
    EXPECT_EQ(normalised, 0.0);

    // Without the attachment flag a point on a plain curve is on a curve; with it
    // a plain line is no attachment, and not a face either.
    tag_t parent = 99;
    bool isFace = true;
    EXPECT_FALSE(util->HasAttachmentParent(point, parent, isFace));
    EXPECT_EQ(parent, NULL_TAG);
    EXPECT_FALSE(isFace);
    tag_t found = 99;
    EXPECT_TRUE(util->IsPointOnCurve(point, false, found));
    EXPECT_EQ(found, NULL_TAG);
    EXPECT_FALSE(util->IsPointOnCurve(point, true, found));
    EXPECT_FALSE(util->IsPointOnFace(point, false, found));
    // On its curve it is attached to a single curve, whatever its plain parents.
    EXPECT_FALSE(util->IsPointAttachedButNotToSingleCurveOrFace(point, false));
    // A point on nothing is on no curve and no face.
    tag_t plain = NULL_TAG;
    const double at[3] = {1, 1, 1};
    ES_create_point_in_part(part, at, &plain);
    EXPECT_FALSE(util->IsPointOnCurve(plain, false, found));
    EXPECT_FALSE(util->IsPointOnFace(plain, false, found));
    EXPECT_FALSE(util->IsPointOnCurveOrFace(plain, false));
}

// Tags that are no smart objects (none, a plain line, a deleted point) are
// attached to nothing.
TEST_F(ConstraintUtils, TagsOfNoSmartObjectAreAttachedToNothing) {
    const tag_t line = Line(0, 0, 10, 0);
    const tag_t gone = OnCurve(line, 0.5);
    OM_delete_object(TAG_ask_pointer_of_tag(gone));
    for (const tag_t tag : {NULL_TAG, line, gone}) {
        tag_t parent = 99;
        bool isFace = true;
        EXPECT_FALSE(util->HasAttachmentParent(tag, parent, isFace)) << tag;
        EXPECT_EQ(parent, NULL_TAG) << tag;
        EXPECT_FALSE(isFace) << tag;
        EXPECT_FALSE(util->IsPointAttachedButNotToSingleCurveOrFace(tag, true)) << tag;
        EXPECT_FALSE(util->IsPointAttachedButNotToSingleCurveOrFace(tag, false)) << tag;
    }
}

// A point on its own curve: the stored value is the parameter, read without
// evaluating the curve (whose evaluator raises here); the natural one is placed in
// the curve's range. Either output may be missing.
TEST_F(ConstraintUtils, TheParameterOnItsOwnCurveIsNotProjected) {
    const tag_t line = Line(0, 0, 10, 0);
    const tag_t point = OnCurve(line, 0.3);
    testsupport::RaisingCurveEvaluator raising(line);
    testsupport::RaisingCurveEvaluator::code = 671999;
    tag_t curve = line;
    double normalised = -1, natural = -1;
    util->EvaluateParameterOnCurve(point, curve, &normalised, &natural);
    EXPECT_EQ(normalised, 0.3);
    EXPECT_NEAR(natural, 0.3, 1e-15);
    natural = -1;
    util->EvaluateParameterOnCurve(point, curve, nullptr, &natural);
    EXPECT_NEAR(natural, 0.3, 1e-15);
    normalised = -1;
    util->EvaluateParameterOnCurve(point, curve, &normalised, nullptr);
    EXPECT_EQ(normalised, 0.3);
    testsupport::RaisingCurveEvaluator::code = 0;
}

// A point on an edge of a plane sheet (one face) is attached to the face, and
// its face parameters are the projection's, within 1e-10 of a side snapped to
// it; on an edge of a block (two faces) it is attached to nothing.
TEST_F(ConstraintUtils, AttachmentToSheetFaces) {
    int sheet = 0;
    ASSERT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{0, 0, 0.04, 0.05}}, &sheet),
              TK_ERROR_no_errors);
    const tag_t edge = Edges(sheet).front();
    const tag_t point = OnCurve(edge, 0.25);
    tag_t face = NULL_TAG, curve = NULL_TAG;
    {
        // The kernel's list of the edge's faces is given back.
        testsupport::HostMemoryBalance memory;
        EXPECT_TRUE(util->IsPointOnFace(point, true, face));
    }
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

    // A projection 1e-11 of the box short of its far side is reported on it; a
    // point with no face to project onto raises 671722.
    tag_t plain = NULL_TAG;
    const double nearEnd[3] = {40 - 4e-10, 50 - 5e-10, 3};
    ES_create_point_in_part(part, nearEnd, &plain);
    util->EvaluateParametersOnFace(plain, face, normalised, nullptr);
    EXPECT_EQ(normalised[0], 1.0);
    EXPECT_EQ(normalised[1], 1.0);
    // Both outputs are zeroed before the face is asked for.
    tag_t noFace = NULL_TAG;
    std::fill(normalised, normalised + 2, -1.0);
    std::fill(natural, natural + 2, -1.0);
    EXPECT_EQ(testsupport::CodeOf([&] { util->EvaluateParametersOnFace(plain, noFace, normalised, natural); }), 671722);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(normalised[i], 0.0) << i;
        EXPECT_EQ(natural[i], 0.0) << i;
    }
    EXPECT_EQ(testsupport::CodeOf([&] { util->EvaluateParametersOnFace(plain, noFace, normalised, nullptr); }),
              671722);

    const tag_t blockEdge = Edges(testsupport::SolidBlockMm(10)).front();
    EXPECT_FALSE(util->IsPointOnFace(OnCurve(blockEdge, 0.5), true, face));
    EXPECT_EQ(face, NULL_TAG);
}

// Points on faces: their own face's parameters come from the scalars (no kernel
// query); the natural ones from the face's box. Another face projects the point.
TEST_F(ConstraintUtils, ParametersOnFaces) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t point = POINT_create_on_surface(part, SO_update_within_modeling, face, Scalar(0.5), Scalar(0.25));
    tag_t own = NULL_TAG;
    double normalised[2] = {-1, -1}, natural[2] = {-1, -1};
    util->EvaluateParametersOnFace(point, own, normalised, nullptr);
    EXPECT_EQ(own, face);
    EXPECT_EQ(normalised[0], 0.5);
    EXPECT_EQ(normalised[1], 0.25);
    util->EvaluateParametersOnFace(point, own, normalised, natural);
    EXPECT_NEAR(natural[0], M_PI / 4, 1e-12);
    EXPECT_NEAR(natural[1], 0.0075, 1e-12);
    tag_t found = NULL_TAG;
    EXPECT_TRUE(util->IsPointOnFace(point, false, found));
    EXPECT_TRUE(util->IsPointOnCurveOrFace(point, false));
    EXPECT_FALSE(util->IsPointOnCurveOrFace(point, true));

    // On another face (a second quarter cylinder in the same place) the point
    // is projected: the same parameters, found by the kernel.
    tag_t other = testsupport::QuarterCylinderFace(part);
    util->EvaluateParametersOnFace(point, other, normalised, natural);
    EXPECT_NEAR(normalised[0], 0.5, 1e-9);
    EXPECT_NEAR(normalised[1], 0.25, 1e-9);
    EXPECT_NEAR(natural[0], M_PI / 4, 1e-9);
}

// A face whose parameter box starts off 0 in both directions: a point on it
// takes its natural parameters from the box's lower corner and sides; a point
// projected onto it is normalised against them.
TEST_F(ConstraintUtils, ParametersOnAFaceWhoseBoxStartsOffZero) {
    int sheet = 0;
    ASSERT_EQ(
        TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{0.01, 0.02, 0.04, 0.05}}, &sheet),
        TK_ERROR_no_errors);
    PX_create_body_entities(part, sheet);
    const tag_t face = pxlook(testsupport::FacesOf(sheet).front());
    const tag_t onFace = POINT_create_on_surface(part, SO_update_within_modeling, face, Scalar(0.5), Scalar(0.25));
    double normalised[2], natural[2];
    tag_t own = NULL_TAG;
    util->EvaluateParametersOnFace(onFace, own, normalised, natural);
    EXPECT_NEAR(natural[0], 0.025, 1e-12);
    EXPECT_NEAR(natural[1], 0.0275, 1e-12);
    std::fill(natural, natural + 2, -1.0);
    util->EvaluateParametersOnFace(onFace, own, nullptr, natural);
    EXPECT_NEAR(natural[0], 0.025, 1e-12);
    EXPECT_NEAR(natural[1], 0.0275, 1e-12);

    // On a larger sheet of the same plane the point is projected: the same
    // natural parameters, normalised against that sheet's box.
    int larger = 0;
    ASSERT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{0, 0, 0.1, 0.1}}, &larger),
              TK_ERROR_no_errors);
    PX_create_body_entities(part, larger);
    tag_t largerFace = pxlook(testsupport::FacesOf(larger).front());
    util->EvaluateParametersOnFace(onFace, largerFace, normalised, natural);
    EXPECT_NEAR(normalised[0], 0.25, 1e-12);
    EXPECT_NEAR(normalised[1], 0.275, 1e-12);
    EXPECT_NEAR(natural[0], 0.025, 1e-12);
    EXPECT_NEAR(natural[1], 0.0275, 1e-12);
    std::fill(natural, natural + 2, -1.0);
    util->EvaluateParametersOnFace(onFace, largerFace, nullptr, natural);
    EXPECT_NEAR(natural[0], 0.025, 1e-12);
    EXPECT_NEAR(natural[1], 0.0275, 1e-12);

    tag_t plain = NULL_TAG;
    const double at[3] = {30, 40, 3};
    ES_create_point_in_part(part, at, &plain);
    util->EvaluateParametersOnFace(plain, own, normalised, natural);
    EXPECT_NEAR(natural[0], 0.03, 1e-12);
    EXPECT_NEAR(natural[1], 0.04, 1e-12);
    EXPECT_NEAR(normalised[0], 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(normalised[1], 2.0 / 3.0, 1e-12);
}

// An extracted point is attached to its source's curve or face; through a
// transform it is attached to nothing, even when its source lies on a curve.
TEST_F(ConstraintUtils, AttachmentOfExtractedPoints) {
    const tag_t line = Line(0, 0, 10, 0);
    const tag_t onLine = OnCurve(line, 0.3);
    tag_t found = NULL_TAG;
    const tag_t extracted = POINT_create_extract(part, SO_update_within_modeling, onLine, NULL_TAG);
    {
        // The defining data read from the extract are given back.
        testsupport::HostMemoryBalance memory;
        EXPECT_TRUE(util->IsPointOnCurve(extracted, true, found));
    }
    EXPECT_EQ(found, line);
    EXPECT_TRUE(util->IsPointOnCurveOrFace(extracted, true));
    tag_t noFace = 99;
    EXPECT_FALSE(util->IsPointOnFace(extracted, true, noFace));
    EXPECT_EQ(noFace, NULL_TAG);
    double normalised = -1;
    util->EvaluateParameterOnCurve(extracted, found, &normalised, nullptr);
    EXPECT_NEAR(normalised, 0.3, 1e-12);

    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t onFace = POINT_create_on_surface(part, SO_update_within_modeling, face, Scalar(0.5), Scalar(0.5));
    EXPECT_TRUE(
        util->IsPointOnFace(POINT_create_extract(part, SO_update_within_modeling, onFace, NULL_TAG), true, found));
    EXPECT_EQ(found, face);

    const Orvo::Math::Point3 origin{1, 2, 3};
    const Orvo::Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t xform = XFORM_create_doubles(part, SO_update_within_modeling, &origin, &x, &y, 1.0);
    const tag_t carried = POINT_create_extract(part, SO_update_within_modeling, onLine, xform);
    EXPECT_FALSE(util->IsPointOnCurve(carried, true, found));
    EXPECT_EQ(found, NULL_TAG);
    // Attached to no single curve or face, but it has live parents.
    EXPECT_TRUE(util->IsPointAttachedButNotToSingleCurveOrFace(carried, true));
    EXPECT_FALSE(util->IsPointAttachedButNotToSingleCurveOrFace(extracted, true));
    // Parents that are no longer alive do not count.
    RM_condemn_entity_quick(onLine);
    RM_condemn_entity_quick(xform);
    EXPECT_FALSE(util->IsPointAttachedButNotToSingleCurveOrFace(carried, true));
    tag_t plain = NULL_TAG;
    const double at[3] = {1, 1, 1};
    ES_create_point_in_part(part, at, &plain);
    EXPECT_FALSE(util->IsPointAttachedButNotToSingleCurveOrFace(plain, true));
    // A point extracted from a point on nothing is attached to nothing, neither
    // curve nor face.
    const tag_t fromPlain = POINT_create_extract(part, SO_update_within_modeling, plain, NULL_TAG);
    EXPECT_FALSE(util->IsPointOnCurveOrFace(fromPlain, true));
    tag_t parent = 99;
    bool isFace = true;
    EXPECT_FALSE(util->HasAttachmentParent(fromPlain, parent, isFace));
    EXPECT_EQ(parent, NULL_TAG);
    EXPECT_FALSE(isFace);
}

// Natural parameters lie in the curve's own range: on an arc from 45 to 135
// degrees the stored fraction 0.5 is the angle pi/2, and a position at 60
// degrees projects to pi/3, normalised (pi/3 - pi/4) / (pi/2) = 1/6.
TEST_F(ConstraintUtils, NaturalParametersInARangeNotStartingAtZero) {
    const double data[6] = {M_PI / 4, 3 * M_PI / 4, 0, 0, 0, 10};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    const tag_t point = OnCurve(arc, 0.5);
    tag_t curve = NULL_TAG;
    double normalised = -1, natural = -1;
    util->EvaluateParameterOnCurve(point, curve, &normalised, &natural);
    EXPECT_EQ(normalised, 0.5);
    EXPECT_NEAR(natural, M_PI / 2, 1e-12);

    tag_t plain = NULL_TAG;
    const double at[3] = {10 * std::cos(M_PI / 3), 10 * std::sin(M_PI / 3), 2};
    ES_create_point_in_part(part, at, &plain);
    util->EvaluateParameterOnCurve(plain, curve = arc, &normalised, &natural);
    EXPECT_NEAR(natural, M_PI / 3, 1e-9);
    EXPECT_NEAR(normalised, 1.0 / 6.0, 1e-9);
}

// A point on no curve with no curve given has nothing to be projected on; the
// natural output keeps its zero when the projection cannot be made.
TEST_F(ConstraintUtils, ParameterOnNoCurve) {
    tag_t plain = NULL_TAG;
    const double at[3] = {1, 1, 1};
    ES_create_point_in_part(part, at, &plain);
    tag_t curve = NULL_TAG;
    double normalised = -1, natural = -1;
    EXPECT_EQ(testsupport::CodeOf([&] { util->EvaluateParameterOnCurve(plain, curve, &normalised, &natural); }),
              671721);
    EXPECT_EQ(normalised, 0.0);
    EXPECT_EQ(natural, 0.0);
    // A curve tag with no evaluator (a point) has nothing to project on either.
    curve = plain;
    EXPECT_EQ(testsupport::CodeOf([&] { util->EvaluateParameterOnCurve(plain, curve, &normalised, &natural); }),
              671721);
}

// A point whose nearest point on a curve is the curve's corner (outside the
// kink of the polyline (0,0)-(10,0)-(10,10)) takes the corner's parameter: the
// search found a point of the curve, not a failure.
TEST_F(ConstraintUtils, ANearestCornerIsTheParameter) {
    const testsupport::Curve record(
        testsupport::MakeCurve(2, {0, 0, 0.5, 1, 1}, {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}}));
    tag_t polyline = NULL_TAG;
    ASSERT_EQ(k0990c(record.get(), &polyline), 0);
    tag_t plain = NULL_TAG;
    const double at[3] = {11, -1, 0};
    ES_create_point_in_part(part, at, &plain);
    tag_t curve = polyline;
    double normalised = -1, natural = -1;
    util->EvaluateParameterOnCurve(plain, curve, &normalised, &natural);
    EXPECT_NEAR(natural, 0.5, 1e-9);
    EXPECT_NEAR(normalised, 0.5, 1e-9);
}

// An error raised inside the projection onto the curve is dropped, leaving both
// parameters 0; running out of memory there is raised again.
TEST_F(ConstraintUtils, ProjectionFailuresAreDroppedButNotRunningOutOfMemory) {
    tag_t plain = NULL_TAG;
    const double at[3] = {3, 1, 0};
    ES_create_point_in_part(part, at, &plain);
    tag_t line = Line(0, 0, 10, 0);
    testsupport::RaisingCurveEvaluator raising(line);
    double normalised = -1, natural = -1;
    testsupport::RaisingCurveEvaluator::code = 671999;
    EXPECT_EQ(testsupport::CodeOf([&] { util->EvaluateParameterOnCurve(plain, line, &normalised, &natural); }), 0);
    EXPECT_EQ(normalised, 0.0);
    EXPECT_EQ(natural, 0.0);
    testsupport::RaisingCurveEvaluator::code = 0;
    EXPECT_TRUE(ERROR_is_out_of_memory_code(
        testsupport::CodeOf([&] { util->EvaluateParameterOnCurve(plain, line, &normalised, &natural); })));
}

// The perpendicular plane's call: method 23, the point's position, the unit
// tangent of its curve there, the point as its one defining object, no
// expression and two false flags, journalled as asked. The update option has
// no effect (kept): the creator is never told it.
struct PlaneCall {
    static inline int calls = 0;
    static inline bool journalled = false;
    static inline tag_t owner = NULL_TAG, object = NULL_TAG;
    static inline int method = -1, alternate = -1, count = -1;
    static inline double origin[3], normal[3];
    static inline bool flags = true, expression = true;
    static int Create(bool j, tag_t o, int m, int a, const double org[3], const double n[3], const char* e, bool flip,
                      bool percent, int c, const tag_t* objects, tag_t* plane) {
        ++calls;
        journalled = j, owner = o, method = m, alternate = a, count = c;
        object = c > 0 ? objects[0] : NULL_TAG;
        std::copy(org, org + 3, origin);
        std::copy(n, n + 3, normal);
        flags = flip || percent;
        expression = e != nullptr;
        *plane = 4242;
        return 0;
    }
};

TEST_F(ConstraintUtils, PerpendicularPlaneCall) {
    const tag_t line = Line(0, 0, 0, 10);
    const tag_t point = OnCurve(line, 0.3);
    // Without an installed creator (the library's is set aside here) no plane is made.
    const CORE_plane_creator_t before = CORE_ask_plane_creator();
    CORE_set_plane_creator(nullptr);
    EXPECT_EQ(util->CreatePerpendicularPlane(point, part, JA_SMART_OBJECT_update_option{}, false), NULL_TAG);

    CORE_set_plane_creator(&PlaneCall::Create);
    for (bool journal : {false, true})
        for (int option : {1, 2}) {
            EXPECT_EQ(util->CreatePerpendicularPlane(point, part, static_cast<JA_SMART_OBJECT_update_option>(option),
                                                     journal),
                      4242u);
            EXPECT_EQ(PlaneCall::journalled, journal);
            EXPECT_EQ(PlaneCall::owner, part);
            EXPECT_EQ(PlaneCall::method, 23);
            EXPECT_EQ(PlaneCall::alternate, 0);
            EXPECT_EQ(PlaneCall::count, 1);
            EXPECT_EQ(PlaneCall::object, point);
            EXPECT_FALSE(PlaneCall::flags);
            EXPECT_FALSE(PlaneCall::expression);
            testsupport::ExpectNear3(PlaneCall::origin, 0, 3, 0, 1e-12);
            testsupport::ExpectNear3(PlaneCall::normal, 0, 1, 0, 1e-12);
        }
    // A point on no curve makes no plane and asks nothing.
    const int calls = PlaneCall::calls;
    tag_t plain = NULL_TAG;
    const double at[3] = {1, 1, 1};
    ES_create_point_in_part(part, at, &plain);
    EXPECT_EQ(util->CreatePerpendicularPlane(plain, part, JA_SMART_OBJECT_update_option{}, true), NULL_TAG);
    EXPECT_EQ(PlaneCall::calls, calls);
    CORE_set_plane_creator(before);
}

}  // namespace
