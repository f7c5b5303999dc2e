// The face, datum-plane, line and curve functions of the geometry interfaces, and
// the datum plane normal to the line in which two planar faces meet: its
// placement and corners, the picked face, refusals, following its faces through
// update, undo and save and load, and its corners through an occurrence.
#include <gtest/gtest.h>

#include <cmath>

#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "calculus/records.h"
#include "core/es_line.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/Geometry_DplaneParms.h"
#include "frames/dplane.h"
#include "frames/dplane_face_face.h"
#include "frames/geometry_face_functions.h"
#include "instances/occ.h"
#include "testsupport/block_entities.h"
#include "testsupport/curve_part.h"
#include "testsupport/expect.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;
using namespace Orvo::Geometry;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

using testsupport::ExpectNear3;

constexpr SO_update_option_t kNow = SO_update_within_modeling;
constexpr double kTol = 1e-9;


// A 10 mm kernel block (faces x = 0 with outward normal -X, x = 10, y = 0 with
// outward normal -Y), the cylindrical face of a kernel cylinder, and two datum
// planes: x = 2 (rows Y, Z, X: normal X) and one tilted about Y.
class FaceFunctions : public testsupport::LibraryPartTest {
protected:
    void SetUp() override {
        LibraryPartTest::SetUp();
        const testsupport::BlockEntities block = testsupport::BlockEntitiesMm(part, 10);
        x0 = block.x0, x10 = block.xSize, y0 = block.y0;
        const int cylinder = testsupport::TurnedCylinder(0.02, 0.01, 0.0);
        PX_create_body_entities(part, cylinder);
        cylindrical = pxlook(testsupport::FaceOfClass(cylinder, TK_CLASS_cyl));
        xPlane = DPLANE_create_doubles(part, kNow, Point3{2, 0, 0}, MTX3_s{{0, 1, 0, 0, 0, 1, 1, 0, 0}});
        const double c = std::sqrt(0.5);
        tilted = DPLANE_create_doubles(part, kNow, Point3{1, 2, 3}, MTX3_s{{c, 0, -c, 0, 1, 0, c, 0, c}});
    }
    tag_t x0 = NULL_TAG, x10 = NULL_TAG, y0 = NULL_TAG, cylindrical = NULL_TAG, xPlane = NULL_TAG, tilted = NULL_TAG;
};

TEST_F(FaceFunctions, ParametersOfFacesAndDatumPlanes) {
    // A face's parameters evaluate back to the point (millimetres through the
    // kernel's metres).
    const Point3 onFace{0, 3, 4};
    double uv[2] = {-1, -1};
    ASSERT_EQ(ComputeUVofPointOnFace(x0, &onFace, uv), 0);
    Point3 back;
    ASSERT_EQ(EvaluatePointOnFace(x0, uv, &back), 0);
    ExpectNear3(back, 0, 3, 4, kTol);

    // A datum plane has no parameters: (0, 0) with success, and its origin
    // whatever the parameters asked.
    uv[0] = uv[1] = 7;
    EXPECT_EQ(ComputeUVofPointOnFace(xPlane, &onFace, uv), 0);
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_EQ(uv[1], 0.0);
    double far[2] = {50, -80};
    ASSERT_EQ(EvaluatePointOnFace(xPlane, far, &back), 0);
    ExpectNear3(back, 2, 0, 0, kTol);

    // A tag without a kernel face: the kernel's error for a null face, and 61
    // with the zero point.
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    EXPECT_NE(ComputeUVofPointOnFace(line, &onFace, uv), 0);
    back = Point3{5, 5, 5};
    EXPECT_EQ(EvaluatePointOnFace(line, uv, &back), 61);
    ExpectNear3(back, 0, 0, 0, 0.0);

    // Parameters the kernel cannot evaluate: its error, and the zero point.
    double notANumber[2] = {testsupport::kNaN, 0};
    back = Point3{5, 5, 5};
    EXPECT_EQ(EvaluatePointOnFace(x0, notANumber, &back), TK_ERROR_bad_value);
    ExpectNear3(back, 0, 0, 0, 0.0);
}

TEST_F(FaceFunctions, NormalsProjectionsAndPlaneLines) {
    Vector3 n;
    ASSERT_TRUE(FaceGetNormal(x0, &n));
    ExpectNear3(n, -1, 0, 0, kTol);
    ASSERT_TRUE(FaceGetNormal(tilted, &n));
    const double c = std::sqrt(0.5);
    ExpectNear3(n, c, 0, c, kTol);
    n = Vector3{1, 1, 1};
    EXPECT_FALSE(FaceGetNormal(cylindrical, &n));
    ExpectNear3(n, 0, 0, 0, 0.0);
    EXPECT_FALSE(FaceGetNormal(NULL_TAG, &n));

    // Onto the tilted plane: the foot along its normal; a point on the plane stays.
    const Point3 off{1 + 3 * c, 2, 3 + 3 * c};
    Point3 foot;
    double distance = -1;
    ASSERT_EQ(ProjectPointToPlanarFace(&off, tilted, &foot, &distance), 0);
    ExpectNear3(foot, 1, 2, 3, kTol);
    EXPECT_NEAR(distance, 3, kTol);
    const Point3 on{1 + c, 5, 3 - c};
    ASSERT_EQ(ProjectPointToPlanarFace(&on, tilted, &foot, &distance), 0);
    ExpectNear3(foot, on.x, on.y, on.z, kTol);
    EXPECT_NEAR(distance, 0, kTol);
    distance = -1;
    EXPECT_EQ(ProjectPointToPlanarFace(&on, cylindrical, &foot, &distance), 1);
    ExpectNear3(foot, 0, 0, 0, 0.0);
    EXPECT_EQ(distance, 0.0);
    // Onto the block face x = 10, whose plane does not pass through the origin:
    // the face's own point places the plane.
    const Point3 inside{3, 4, 5};
    ASSERT_EQ(ProjectPointToPlanarFace(&inside, x10, &foot, &distance), 0);
    ExpectNear3(foot, 10, 4, 5, kTol);
    EXPECT_NEAR(distance, 7, kTol);

    // Two block faces meet along the Z axis; a face and a datum plane along x = 2, y = 0.
    Point3 p;
    Vector3 d;
    ASSERT_EQ(FaceIntersectFace(x0, y0, &p, &d), 0);
    EXPECT_NEAR(std::fabs(d.z), 1, kTol);
    EXPECT_NEAR(p.x, 0, kTol);
    EXPECT_NEAR(p.y, 0, kTol);
    ASSERT_EQ(FaceIntersectFace(xPlane, y0, &p, &d), 0);
    EXPECT_NEAR(p.x, 2, kTol);
    EXPECT_NEAR(p.y, 0, kTol);
    ASSERT_EQ(FaceIntersectFace(x10, y0, &p, &d), 0);
    EXPECT_NEAR(p.x, 10, kTol);
    EXPECT_NEAR(p.y, 0, kTol);
    EXPECT_EQ(FaceIntersectFace(x0, x10, &p, &d), 2);
    EXPECT_EQ(FaceIntersectFace(x0, xPlane, &p, &d), 2);
    EXPECT_EQ(FaceIntersectFace(x0, cylindrical, &p, &d), 1);
}

// A tag deleted since it was a datum plane is no plane: every function answers
// through its result (no normal, no plane, no kernel face), leaving zeros behind.
TEST_F(FaceFunctions, ADeletedTagIsAnsweredThroughTheResults) {
    const tag_t gone = DPLANE_create_doubles(part, kNow, Point3{0, 0, 5}, MTX3_s{{1, 0, 0, 0, 1, 0, 0, 0, 1}});
    OM_delete_object_of_tag(gone);
    Vector3 n{1, 1, 1};
    EXPECT_FALSE(FaceGetNormal(gone, &n));
    ExpectNear3(n, 0, 0, 0, 0.0);
    const Point3 probe{1, 2, 3};
    Point3 foot{7, 7, 7};
    double distance = -1;
    EXPECT_EQ(ProjectPointToPlanarFace(&probe, gone, &foot, &distance), 1);
    ExpectNear3(foot, 0, 0, 0, 0.0);
    EXPECT_EQ(distance, 0.0);
    Point3 p;
    Vector3 d;
    EXPECT_EQ(FaceIntersectFace(gone, y0, &p, &d), 1);
    EXPECT_EQ(FaceIntersectFace(y0, gone, &p, &d), 1);
    double uv[2] = {7, 7};
    EXPECT_NE(ComputeUVofPointOnFace(gone, &probe, uv), 0);
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_EQ(uv[1], 0.0);
    EXPECT_EQ(EvaluatePointOnFace(gone, uv, &foot), 61);
    ExpectNear3(foot, 0, 0, 0, 0.0);
}

TEST_F(FaceFunctions, LinesAndCurves) {
    const double ends[6] = {1, 2, 3, 1, 5, 7};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    Point3 both[2];
    Vector3 d;
    LineGetData(line, both, &d);
    ExpectNear3(both[0], 1, 2, 3, kTol);
    ExpectNear3(both[1], 1, 5, 7, kTol);
    ExpectNear3(d, 0, 0.6, 0.8, kTol);
    both[0] = both[1] = Point3{};
    LineGetData(line, both, nullptr);
    ExpectNear3(both[1], 1, 5, 7, kTol);

    // The closest point of the curve; its evaluator is freed, and a tag that is
    // no curve answers -1.
    const std::size_t live = ev_ask_live_blocks();
    const Point3 probe{5, 3.5, 5};
    double t = -1;
    Point3 closest;
    EXPECT_EQ(ProjectPointOnCurve(&probe, line, &t, &closest), 1);
    ExpectNear3(closest, 1, 3.5, 5, kTol);
    EXPECT_NEAR(t, 0.5, kTol);
    EXPECT_EQ(ProjectPointOnCurve(&probe, xPlane, &t, &closest), -1);
    EXPECT_EQ(ev_ask_live_blocks(), live);
}

// ---- The datum plane normal to a face-face intersection line ------------------

class FaceFacePlane : public FaceFunctions {
protected:
    DplaneNormalToFaceFaceIntersectionLineParms* Parms(tag_t plane) {
        return static_cast<DplaneNormalToFaceFaceIntersectionLineParms*>(SO_ask_parms(plane));
    }
    tag_t Create(tag_t face1, tag_t face2, Point3 pick) {
        tag_t plane = NULL_TAG;
        EXPECT_EQ(CreateDplaneNormalToFaceFaceIntersectionLine(part, kNow, face1, face2, &pick, &plane), 0);
        return plane;
    }
    // The four corners against the square of side s about the origin with X and Y.
    static void ExpectSquare(const Point3 c[4], const Point3& o, const Vector3& x, const Vector3& y, double s) {
        const double h = s / 2;
        ExpectNear3(c[0], o.x - h * x.x - h * y.x, o.y - h * x.y - h * y.y, o.z - h * x.z - h * y.z, kTol);
        ExpectNear3(c[1], o.x + h * x.x - h * y.x, o.y + h * x.y - h * y.y, o.z + h * x.z - h * y.z, kTol);
        ExpectNear3(c[2], o.x + h * x.x + h * y.x, o.y + h * x.y + h * y.y, o.z + h * x.z + h * y.z, kTol);
        ExpectNear3(c[3], o.x - h * x.x + h * y.x, o.y - h * x.y + h * y.y, o.z - h * x.z + h * y.z, kTol);
    }
    // In `inPart`: the datum planes x = xAt (normal X) and y = 0 (normal Y), and
    // the plane normal to their line picked at `pick`; *first receives x = xAt.
    static tag_t PlaneOfTwoDatumPlanes(tag_t inPart, double xAt, Point3 pick, tag_t* first = nullptr) {
        const tag_t a = DPLANE_create_doubles(inPart, kNow, Point3{xAt, 0, 0}, MTX3_s{{0, 1, 0, 0, 0, 1, 1, 0, 0}});
        const tag_t b = DPLANE_create_doubles(inPart, kNow, Point3{0, 0, 0}, MTX3_s{{0, 0, 1, 1, 0, 0, 0, 1, 0}});
        if (first) *first = a;
        tag_t plane = NULL_TAG;
        EXPECT_EQ(CreateDplaneNormalToFaceFaceIntersectionLine(inPart, kNow, a, b, &pick, &plane), 0);
        return plane;
    }
    static void Corners(tag_t plane, Point3 c[4]) {
        AskCornerPointsOfDplaneNormalToFaceFaceIntersectionLine(plane, &c[0], &c[1], &c[2], &c[3]);
    }
};

// Faces at right angles meeting along the Z axis, a point picked on one of them
// 5 from the axis at height 3: normal along Z through (0, 0, 3), a 25.4 square
// whose X runs towards the pick, kept by the definition and answered as the
// datum plane's corners.
TEST_F(FaceFacePlane, NormalToTheLineThroughTheNearestPoint) {
    const tag_t plane = Create(x0, y0, Point3{5, 0, 3});
    ASSERT_TRUE(IsDplaneNormalToFaceFaceIntersectionLineObject(plane));
    EXPECT_EQ(Parms(plane)->GetFaceIdx(), 2);
    ExpectNear3(DPLANE_ask_point(plane), 0, 0, 3, kTol);
    const Vector3 n = DPLANE_ask_direction(plane);
    ExpectNear3(n, 0, 0, 1, kTol);
    Point3 c[4];
    Corners(plane, c);
    ExpectSquare(c, Point3{0, 0, 3}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, 25.4);
    double stored[4][3];
    DPLANE_ask_end_points(plane, stored);
    for (int i = 0; i < 4; ++i)
        ExpectNear3(Point3{stored[i][0], stored[i][1], stored[i][2]}, c[i].x, c[i].y, c[i].z, kTol);
    // Any index beyond the third is the fourth corner.
    ExpectNear3(Parms(plane)->GetCornerPoint(7), c[3].x, c[3].y, c[3].z, kTol);

    // Another plane's definition, or none, answers four zero points.
    const tag_t extracted = DPLANE_create_extract(part, kNow, plane, NULL_TAG);
    ASSERT_TRUE(SO_is_so(extracted));
    for (tag_t other : {xPlane, extracted}) {
        Corners(other, c);
        for (const Point3& p : c) ExpectNear3(p, 0, 0, 0, 0.0);
        EXPECT_FALSE(IsDplaneNormalToFaceFaceIntersectionLineObject(other)) << other;
    }
}

// A pick at equal distance from both faces goes to the second; a pick on the
// line itself takes X from the picked face's normal crossed with the plane's.
TEST_F(FaceFacePlane, PickedFaceAndPickOnTheLine) {
    const tag_t even = Create(x0, y0, Point3{3, 3, 1});
    EXPECT_EQ(Parms(even)->GetFaceIdx(), 2);
    ExpectNear3(DPLANE_ask_point(even), 0, 0, 1, kTol);

    const tag_t nearFirst = Create(x0, y0, Point3{1, 6, 2});
    EXPECT_EQ(Parms(nearFirst)->GetFaceIdx(), 1);
    ExpectNear3(DPLANE_ask_point(nearFirst), 0, 0, 2, kTol);

    const tag_t onLine = Create(x0, y0, Point3{0, 0, 4});
    Point3 c[4];
    Corners(onLine, c);
    // Picked face y = 0 (outward -Y) x the normal +Z = -X.
    ExpectSquare(c, Point3{0, 0, 4}, Vector3{-1, 0, 0}, Vector3{0, -1, 0}, 25.4);
}

// A picked datum plane keeps the pick in its own frame: the plane goes through
// the point of the line nearest the pick (not the datum plane's origin) and
// follows the datum plane when it moves; undo puts it back.
TEST_F(FaceFacePlane, PickOnADatumPlaneFollowsIt) {
    const tag_t plane = Create(xPlane, y0, Point3{2, 4, 7});
    EXPECT_EQ(Parms(plane)->GetFaceIdx(), 1);
    ExpectNear3(DPLANE_ask_point(plane), 2, 0, 7, kTol);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    DPLANE_set_point(xPlane, Point3{3, 0, -1});
    UPDATE_log_entity_to_update(xPlane);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DPLANE_ask_point(plane), 3, 0, 6, kTol);
    Point3 c[4];
    Corners(plane, c);
    ExpectSquare(c, Point3{3, 0, 6}, Vector3{0, 1, 0}, Vector3{1, 0, 0}, 25.4);

    OM_rollback_to_mark(mark);
    ExpectNear3(DPLANE_ask_point(plane), 2, 0, 7, kTol);
    Corners(plane, c);
    ExpectSquare(c, Point3{2, 0, 7}, Vector3{0, 1, 0}, Vector3{1, 0, 0}, 25.4);

    // On the tilted datum plane (X (c, 0, -c), Y (0, 1, 0) from (1, 2, 3)), picked
    // 1 along its X and 5 along its Y: that point is found again, and the plane
    // passes through its foot on the line x + z = 4, y = 0.
    const double h = std::sqrt(0.5);
    const tag_t slanted = Create(tilted, y0, Point3{1 + h, 7, 3 - h});
    EXPECT_EQ(Parms(slanted)->GetFaceIdx(), 1);
    ExpectNear3(DPLANE_ask_point(slanted), 1 + h, 0, 3 - h, kTol);
    Corners(slanted, c);
    EXPECT_NEAR(c[1].y - c[0].y, 25.4, kTol);  // the square's X runs towards the pick

    // It may update only while both faces are usable.
    DplaneNormalToFaceFaceIntersectionLineParms* parms = Parms(slanted);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    parms->SetFace2(cylindrical);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    parms->SetFace1(cylindrical);
    parms->SetFace2(y0);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    parms->SetFace1(tilted);
    // Nor while a face is missing: unset, or deleted since.
    parms->SetFace2(NULL_TAG);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    const tag_t gone = DPLANE_create_doubles(part, kNow, Point3{0, 0, 0}, MTX3_s{{0, 0, 1, 1, 0, 0, 0, 1, 0}});
    parms->SetFace2(gone);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    OM_delete_object_of_tag(gone);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    parms->SetFace2(y0);
}

// Refusals make nothing; faces that turn parallel raise 1520021 "faces are
// parallel" in the update and leave the plane where it was; a face without its
// kernel face stops the plane from updating.
TEST_F(FaceFacePlane, RefusalsAndFacesThatNoLongerMeet) {
    const Point3 pick{1, 1, 1};
    const Point3 nan{testsupport::kNaN, 0, 0};
    const tag_t gone = DPLANE_create_doubles(part, kNow, Point3{0, 0, 0}, MTX3_s{{0, 0, 1, 1, 0, 0, 0, 1, 0}});
    OM_delete_object_of_tag(gone);
    struct Case {
        tag_t face1, face2;
        const Point3* point;
        int code;
    } cases[] = {{cylindrical, y0, &pick, 2}, {y0, cylindrical, &pick, 3}, {x0, x10, &pick, 4},
                 {x0, xPlane, &pick, 4},      {NULL_TAG, y0, &pick, 2},    {gone, y0, &pick, 2},
                 {y0, gone, &pick, 3},        {x0, y0, &nan, DPLANE_ERR_INVALID_INPUT},
                 {x0, y0, nullptr, DPLANE_ERR_INVALID_INPUT}};
    for (const Case& c : cases) {
        tag_t plane = 77;
        EXPECT_EQ(CreateDplaneNormalToFaceFaceIntersectionLine(part, kNow, c.face1, c.face2, c.point, &plane), c.code);
        EXPECT_EQ(plane, NULL_TAG);
    }
    for (tag_t sleeper : {x0, y0}) {
        RM_set_sleep_state(sleeper, true);
        tag_t asleep = 77;
        EXPECT_EQ(CreateDplaneNormalToFaceFaceIntersectionLine(part, kNow, x0, y0, &pick, &asleep), 1) << sleeper;
        EXPECT_EQ(asleep, NULL_TAG);
        RM_set_sleep_state(sleeper, false);
    }

    const tag_t plane = Create(xPlane, y0, Point3{2, 4, 7});
    DPLANE_set_direction(xPlane, Vector3{0, 1, 0});
    UPDATE_log_entity_to_update(xPlane);
    {
        // The update engine contains what a definition raises: the plane fails
        // alone, out of date, and the error is said on the host log when checking.
        testsupport::CheckingLevel checking(1);
        testsupport::LogCapture log;
        EXPECT_EQ(UPDATE_do_update(), 1);
        EXPECT_NE(log.Text().find("1520021"), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("Cannot compute the intersection line because faces are parallel."),
                  std::string::npos);
    }
    EXPECT_TRUE(RM_ask_out_of_date_state(plane));
    ExpectNear3(DPLANE_ask_point(plane), 2, 0, 7, kTol);
    // The error names the source and line the host's reports know it by.
    try {
        Point3 at;
        Vector3 along;
        static_cast<Orvo::Geometry::DplaneNormalToFaceFaceIntersectionLineParms*>(SO_ask_parms(plane))
            ->evaluate_dplane_parms(SO_update_mode_normal, nullptr, nullptr, &at, &along);
        ADD_FAILURE() << "nothing raised";
    } catch (const Orvo::Error::Exception& e) {
        EXPECT_EQ(e.Code(), 1520021);
        EXPECT_STREQ(e.File(), "Geometry_DplaneNormalToFaceFaceIntersectionLineParms");
        EXPECT_EQ(e.Line(), 267);
    }

    // A face deleted from under it: the plane may not update and stays.
    DPLANE_set_direction(xPlane, Vector3{1, 0, 0});
    PX_forget_zw_eid(y0);
    UPDATE_log_entity_to_update(xPlane);
    UPDATE_do_update();
    ExpectNear3(DPLANE_ask_point(plane), 2, 0, 7, kTol);
    EXPECT_TRUE(RM_ask_out_of_date_state(plane));
}

// The square's side follows the work part's units: the double just below 1 in
// an inch part.
TEST_F(FaceFacePlane, SquareSideInAnInchPart) {
    testsupport::ScratchPart inch("face_face_inch", PART_UNITS_INCHES);
    const tag_t plane = PlaneOfTwoDatumPlanes(inch.Tag(), 0, Point3{0, 2, 1});
    Point3 c[4];
    Corners(plane, c);
    EXPECT_EQ(std::hypot(c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z), 0.9999999999999999);
    CONTEXT_set_work_part(part);
}

// Saved and loaded, the plane keeps its definition and corners and still
// follows its faces.
TEST_F(FaceFacePlane, SavedAndLoaded) {
    testsupport::ScratchPart saved("face_face_saved");
    CONTEXT_set_work_part(saved.Tag());
    const tag_t plane = PlaneOfTwoDatumPlanes(saved.Tag(), 2, Point3{2, 4, 7});
    Point3 before[4];
    Corners(plane, before);

    const tag_t loaded = saved.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    tag_t found = NULL_TAG, first = NULL_TAG, state = NULL_TAG;
    RM_cycle_entities_by_type(loaded, DPLANE_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, DPLANE_TYPE, &state)) {
        if (IsDplaneNormalToFaceFaceIntersectionLineObject(t))
            found = t;
        else if (DPLANE_ask_direction(t).x > 0.5)
            first = t;
    }
    ASSERT_NE(found, NULL_TAG);
    ASSERT_NE(first, NULL_TAG);
    Point3 after[4];
    Corners(found, after);
    for (int i = 0; i < 4; ++i) ExpectNear3(after[i], before[i].x, before[i].y, before[i].z, 0.0);
    EXPECT_EQ(Parms(found)->GetFaceIdx(), 1);

    DPLANE_set_point(first, Point3{5, 0, 0});
    UPDATE_log_entity_to_update(first);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DPLANE_ask_point(found), 5, 0, 7, kTol);
    CONTEXT_set_work_part(part);
}

// An occurrence of the plane answers the prototype's corners carried into the
// assembly, while the corner query itself answers zeros for the occurrence.
TEST_F(FaceFacePlane, CornersOfAnOccurrence) {
    testsupport::ScratchPart child("face_face_child");
    const tag_t plane = PlaneOfTwoDatumPlanes(child.Tag(), 2, Point3{2, 4, 7});
    Point3 before[4];
    Corners(plane, before);

    CONTEXT_set_work_part(part);
    const tag_t occurrence = testsupport::OccurrenceIn(part, child.Tag(), plane, 100);
    ASSERT_NE(occurrence, NULL_TAG);
    Point3 zero[4];
    Corners(occurrence, zero);
    for (const Point3& p : zero) ExpectNear3(p, 0, 0, 0, 0.0);
    double carried[4][3];
    DPLANE_ask_end_points(occurrence, carried);
    for (int i = 0; i < 4; ++i)
        ExpectNear3(Point3{carried[i][0], carried[i][1], carried[i][2]}, before[i].x + 100, before[i].y, before[i].z,
                    kTol);
}

}  // namespace
