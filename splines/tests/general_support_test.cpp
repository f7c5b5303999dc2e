// The general spline's working object: plain points and vectors following moved
// associative points (against positions worked out by hand), plane follow of
// plain points, directions and offsets, the cached plane carried by a transform
// (rotation and translation, in the order T F), and planarising with its
// violations in the evaluation status.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/text.h"
#include "core/es_csys.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/matrix.h"
#include "curves/WireFrame_Line.h"
#include "curves/line_services.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/dirr.h"
#include "numera/vector.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/OFFSET.h"
#include "scalars/distance.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/BCURVE.h"
#include "splines/bcurve_general.h"
#include "splines/bcurve_general_support.h"
#include "splines/spline_errors.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/splines.h"

using Orvo::BCURVE_general_parms;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using Orvo::ModlCurve::BCurveGeneral;

namespace {

class GeneralSupport : public testsupport::CurvePartTest {
protected:
    // Coordinate systems are plain entities of type 45 here (their family is not
    // built yet).
    static void SetUpTestSuite() {
        testsupport::StartSplines();
        testsupport::TypedEntity<ES_CSYS_TYPE>::Register();
    }

    tag_t Plain(Point3 p) {
        tag_t t = NULL_TAG;
        ES_create_point_in_part(part, p.data(), &t);
        return t;
    }
    // A smart point: on a line of its own, at the line's start. Moving the line
    // moves the point at the next update.
    tag_t Smart(Point3 p) {
        const double ends[6] = {p.x, p.y, p.z, p.x + 1, p.y, p.z};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, 0.0, 0);
        const tag_t point = POINT_create_on_curve(part, SO_update_within_modeling, line, scalar, false);
        m_lines.push_back({point, line});
        return point;
    }
    void MoveSmart(tag_t point, Vector3 d) {
        for (const auto& [p, line] : m_lines)
            if (p == point) {
                Point3 s, e;
                Orvo::OM::TagToPointer<Orvo::WireFrame::Line>(line)->ask_end_points(s, e);
                LINE_set_end_points(line, {s.x + d.x, s.y + d.y, s.z + d.z}, {e.x + d.x, e.y + d.y, e.z + d.z});
                UPDATE_log_entity_changed(line);
            }
        ASSERT_EQ(UPDATE_do_update(), 0);
    }
    // A smart offset of three scalars, and a smart direction: the tangent of a
    // line of its own.
    tag_t SmartOffset(Vector3 v) {
        const tag_t offset = OFFSET__create(part, Orvo::OFFSET_three_scalars_parmsClassId);
        auto* components = static_cast<Orvo::OFFSET_three_scalars_parms*>(SO_ask_parms(offset));
        components->SetX(SCALAR_create_double(part, SO_update_within_modeling, v.x, 0));
        components->SetY(SCALAR_create_double(part, SO_update_within_modeling, v.y, 0));
        components->SetZ(SCALAR_create_double(part, SO_update_within_modeling, v.z, 0));
        SO_evaluate(offset);
        return offset;
    }
    tag_t SmartDirection(Vector3 along) {
        const double ends[6] = {0, 0, 0, along.x, along.y, along.z};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        const tag_t at = SCALAR_create_double(part, SO_update_within_modeling, 0.0, 0);
        return DIRR_create_on_curve(part, SO_update_within_modeling, line, at, 0, false);
    }
    static Point3 At(tag_t point) {
        Point3 p;
        ES_ask_coordinates_of_point(point, p.data());
        return p;
    }
    // A definition of its own (no spline entity, so that no update evaluates it)
    // over the points, with proportional update allowed and unlocked.
    BCURVE_general_parms* Definition(const std::vector<tag_t>& points, int periodic = 0, tag_t plane = NULL_TAG) {
        auto* parms = static_cast<BCURVE_general_parms*>(OM_create_object(Orvo::BCURVE_general_parmsClassId));
        BCURVE_GENERAL_data_s d;
        BCURVE_init_general(&d);
        d.num_points = static_cast<int>(points.size());
        d.poss = const_cast<tag_t*>(points.data());
        d.periodic = periodic;
        d.can_update_proportionally = true;
        d.constraint_plane = plane;
        parms->set_parms(&d);
        parms->SetIsProportionalUpdateLocked(false);
        return parms;
    }
    // A coordinate system at the origin with rows X and Y.
    tag_t Plane(Point3 origin, Vector3 x, Vector3 y) {
        const Vector3 z = Orvo::Math::Cross(x, y);
        const double m[9] = {x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z};
        tag_t csys = NULL_TAG;
        ES_create_csys(origin.data(), m, &csys);
        return csys;
    }
    static void MovePlane(tag_t csys, Point3 origin, Vector3 x, Vector3 y) {
        es4520(&csys, origin.data());
        const double rows[6] = {x.x, x.y, x.z, y.x, y.y, y.z};
        MATRIX_set_raw_data(TAG_ask_pointer_of_tag(csys)
                                ? static_cast<Orvo::RM_entity*>(TAG_ask_pointer_of_tag(csys))->ask_matrix_tag()
                                : NULL_TAG,
                            rows);
    }

    std::vector<std::pair<tag_t, tag_t>> m_lines;
};

// One associative point moved by D carries every plain point by D; two, the
// blend of their motions. Along x with the associative points at 1 and 3 and
// the one at 1 moved by (1, 1, 0), the plain points at 0, 2 and 4 move by 1.5,
// 0.5 and -0.5 times (1, 1, 0) (the two-point deformer's weights).
TEST_F(GeneralSupport, PlainPointsFollowMovedAssociativePoints) {
    {
        const std::vector<tag_t> points = {Plain({0, 0, 0}), Smart({1, 0, 0}), Plain({2, 0, 0})};
        BCURVE_general_parms* parms = Definition(points);
        MoveSmart(points[1], {0, 3, 0});
        BCurveGeneral(parms).DeformPoints();
        testsupport::ExpectNear3(At(points[0]), 0, 3, 0, 1e-9);
        testsupport::ExpectNear3(At(points[2]), 2, 3, 0, 1e-9);
    }
    {
        const std::vector<tag_t> points = {Plain({0, 0, 0}), Smart({1, 0, 0}), Plain({2, 0, 0}), Smart({3, 0, 0}),
                                           Plain({4, 0, 0})};
        BCURVE_general_parms* parms = Definition(points);
        MoveSmart(points[1], {1, 1, 0});
        BCurveGeneral(parms).DeformPoints();
        testsupport::ExpectNear3(At(points[0]), 1.5, 1.5, 0, 1e-9);
        testsupport::ExpectNear3(At(points[2]), 2.5, 0.5, 0, 1e-9);
        testsupport::ExpectNear3(At(points[4]), 3.5, -0.5, 0, 1e-9);
        testsupport::ExpectNear3(At(points[3]), 3, 0, 0, 1e-9);
    }
}

// set_parms locks the proportional update: the positions the edit stored are not
// deformed until the lock is lifted (an evaluation lifts it when it succeeds).
// Without proportional update allowed, nothing moves either.
TEST_F(GeneralSupport, LockedOrDisallowedUpdatesMoveNothing) {
    const std::vector<tag_t> points = {Plain({0, 0, 0}), Smart({1, 0, 0})};
    BCURVE_general_parms* parms = Definition(points);
    parms->SetIsProportionalUpdateLocked(true);
    MoveSmart(points[1], {0, 2, 0});
    BCurveGeneral(parms).DeformPoints();
    testsupport::ExpectNear3(At(points[0]), 0, 0, 0, 1e-9);
    parms->SetIsProportionalUpdateLocked(false);
    parms->SetCanUpdateProportionally(false);
    BCurveGeneral(parms).DeformPoints();
    testsupport::ExpectNear3(At(points[0]), 0, 0, 0, 1e-9);
    parms->SetCanUpdateProportionally(true);
    BCurveGeneral(parms).DeformPoints();
    testsupport::ExpectNear3(At(points[0]), 0, 2, 0, 1e-9);
}

// Two associative points twice as far apart: a plain magnitude doubles (its
// direction stays), a plain curvature and a plain flow offset double too.
TEST_F(GeneralSupport, PlainVectorsScaleWithTheAssociativePoints) {
    const tag_t a = Smart({0, 0, 0}), b = Smart({1, 0, 0}), c = Plain({2, 0, 0});
    const tag_t dir = DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 1, 0});
    const tag_t mag = SCALAR_create_double(part, SO_update_within_modeling, 1.5, 0);
    const Point3 o{0, 0, 0};
    const Vector3 k{0, 0.5, 0}, f{0, 0, 0.25};
    const tag_t curvature = OFFSET_create_doubles(part, SO_update_within_modeling, &o, &k);
    const tag_t flow = OFFSET_create_doubles(part, SO_update_within_modeling, &o, &f);
    auto* parms = static_cast<BCURVE_general_parms*>(OM_create_object(Orvo::BCURVE_general_parmsClassId));
    BCURVE_GENERAL_data_s d;
    BCURVE_init_general(&d);
    // The first point has a direction without magnitude: nothing of it is written.
    const tag_t bare = DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 1});
    tag_t poss[3] = {a, b, c}, dirs[3] = {bare, 0, dir}, mags[3] = {0, 0, mag}, cvtrs[3] = {0, 0, curvature},
          dcvtrs[3] = {0, 0, flow};
    int types[3] = {1, 0, 6};
    d.num_points = 3;
    d.poss = poss;
    d.dirs = dirs;
    d.mags = mags;
    d.cvtrs = cvtrs;
    d.dcvtrs = dcvtrs;
    d.ctypes = types;
    d.can_update_proportionally = true;
    parms->set_parms(&d);
    parms->SetIsProportionalUpdateLocked(false);
    MoveSmart(b, {1, 0, 0});
    BCurveGeneral(parms).DeformVectors();
    EXPECT_NEAR(SCALAR_ask_double(mag), 3.0, 1e-12);
    EXPECT_EQ(DIRR_ask_direction(dir).y, 1.0);
    EXPECT_NEAR(OFFSET_ask_offset(curvature).y, 1.0, 1e-12);
    EXPECT_NEAR(OFFSET_ask_offset(flow).z, 0.5, 1e-12);
    EXPECT_EQ(DIRR_ask_direction(bare).z, 1.0);
}

// The same scaling leaves a smart flow offset (made of a direction and a
// distance) as its definition gives it, while the plain curvature beside it
// doubles.
TEST_F(GeneralSupport, SmartFlowIsLeftAloneWhenThePlainVectorsScale) {
    const tag_t a = Smart({0, 0, 0}), b = Smart({1, 0, 0}), c = Plain({2, 0, 0});
    const tag_t dir = DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 1, 0});
    const Point3 o{0, 0, 0};
    const Vector3 k{0, 0.5, 0};
    const tag_t curvature = OFFSET_create_doubles(part, SO_update_within_modeling, &o, &k);
    const tag_t flow = OFFSET__create(part, Orvo::OFFSET_dir_dist_parmsClassId);
    auto* byDirection = static_cast<Orvo::OFFSET_dir_dist_parms*>(SO_ask_parms(flow));
    byDirection->SetDirection(DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {1, 0, 0}));
    byDirection->SetDistance(SCALAR_create_double(part, SO_update_within_modeling, 0.25, 0));
    SO_evaluate(flow);
    auto* parms = static_cast<BCURVE_general_parms*>(OM_create_object(Orvo::BCURVE_general_parmsClassId));
    BCURVE_GENERAL_data_s d;
    BCURVE_init_general(&d);
    // The first point's magnitude (a distance of 1.5) and curvature (of three
    // scalars) are smart: they are left alone too.
    const tag_t ends[2] = {Plain({0, 5, 0}), Plain({1.5, 5, 0})};
    const tag_t smartMag = SCALAR_create_dist_2_points(part, SO_update_within_modeling, ends);
    const tag_t smartCurvature = SmartOffset({0, 0.5, 0});
    const tag_t first = DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 1, 0});
    // The second point's plain magnitude has no direction: no tangent, it stays.
    const tag_t lone = SCALAR_create_double(part, SO_update_within_modeling, 2.0, 0);
    tag_t poss[3] = {a, b, c}, dirs[3] = {first, 0, dir}, mags[3] = {smartMag, lone, 0},
          cvtrs[3] = {smartCurvature, 0, curvature}, dcvtrs[3] = {0, 0, flow};
    int types[3] = {4, 0, 5};  // G2 (with its magnitude); none, yet a magnitude; G3
    d.num_points = 3;
    d.poss = poss;
    d.dirs = dirs;
    d.mags = mags;
    d.cvtrs = cvtrs;
    d.dcvtrs = dcvtrs;
    d.ctypes = types;
    d.can_update_proportionally = true;
    parms->set_parms(&d);
    parms->SetIsProportionalUpdateLocked(false);
    MoveSmart(b, {1, 0, 0});
    BCurveGeneral(parms).DeformVectors();
    EXPECT_NEAR(OFFSET_ask_offset(curvature).y, 1.0, 1e-12);
    testsupport::ExpectNear3(OFFSET_ask_offset(flow), 0.25, 0, 0, 1e-12);
    EXPECT_EQ(SCALAR_ask_double(lone), 2.0);
    EXPECT_TRUE(SO_is_so(smartMag));
    EXPECT_NEAR(SCALAR_ask_double(smartMag), 1.5, 1e-12);
    EXPECT_TRUE(SO_is_so(smartCurvature));
    testsupport::ExpectNear3(OFFSET_ask_offset(smartCurvature), 0, 0.5, 0, 1e-12);
}

// The plane turned a quarter about Z and moved by (5, 0, 0): plain points,
// directions and offsets (curvature and flow) follow; smart points stay where
// their parents put them. The first evaluation after the plane is set (nothing
// cached) moves nothing, nor does a plane that has not moved.
TEST_F(GeneralSupport, PlainDataFollowTheMovedPlane) {
    const tag_t plane = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t plain = Plain({2, 0, 0}), smart = Smart({0, 3, 0}), second = Plain({4, 1, 0});
    BCURVE_general_parms* parms = Definition({plain, smart, second}, 0, plane);
    const tag_t dir = DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    const Point3 o{0, 0, 0};
    const Vector3 k{0, 0.5, 0};
    const tag_t curvature = OFFSET_create_doubles(part, SO_update_within_modeling, &o, &k);
    const Vector3 f{0.25, 0, 0};
    const tag_t flow = OFFSET_create_doubles(part, SO_update_within_modeling, &o, &f);
    parms->SetNthCType(0, 3);  // G3 at the first point
    parms->SetNthDir(0, dir);
    parms->SetNthCvtr(0, curvature);
    parms->SetNthDCvtr(0, flow);
    const tag_t last = DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    parms->SetNthCType(2, 1);  // G1 at the last
    parms->SetNthDir(1, last);

    const BCurveGeneral support(parms);
    support.TransformDumbPoints();  // nothing cached yet
    testsupport::ExpectNear3(At(plain), 2, 0, 0, 1e-9);
    support.CacheConstraintPlane();
    double cached[12];
    parms->GetPreviousConstraintPlane(cached);
    EXPECT_EQ(cached[3], 1.0);
    EXPECT_EQ(cached[11], 1.0);
    support.TransformDumbPoints();  // not moved
    testsupport::ExpectNear3(At(plain), 2, 0, 0, 1e-9);

    MovePlane(plane, {5, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    support.TransformDumbPoints();
    support.TransformDumbVectors();
    testsupport::ExpectNear3(At(plain), 5, 2, 0, 1e-9);
    testsupport::ExpectNear3(At(second), 4, 4, 0, 1e-9);
    testsupport::ExpectNear3(At(smart), 0, 3, 0, 1e-9);
    const Vector3 turned = DIRR_ask_direction(dir);
    EXPECT_NEAR(turned.x, 0.0, 1e-12);
    EXPECT_NEAR(turned.y, 1.0, 1e-12);
    EXPECT_NEAR(OFFSET_ask_offset(curvature).x, -0.5, 1e-12);
    testsupport::ExpectNear3(OFFSET_ask_offset(flow), 0, 0.25, 0, 1e-12);
    testsupport::ExpectNear3(DIRR_ask_direction(last), 0, 1, 0, 1e-12);

    // A plane off the origin is cached with its own origin: turned a quarter
    // about that origin (3, 1, 0), it carries the plain point (5, 1, 0) round it.
    const tag_t away = Plane({3, 1, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t round = Plain({5, 1, 0});
    const BCurveGeneral other(Definition({round}, 0, away));
    other.CacheConstraintPlane();
    MovePlane(away, {3, 1, 0}, {0, 1, 0}, {-1, 0, 0});
    other.TransformDumbPoints();
    testsupport::ExpectNear3(At(round), 3, 3, 0, 1e-9);
}

// The cached frame F carried by T, a quarter turn about Z followed by a move of
// (5, 0, 0): T F puts the origin (1, 0, 0) at (5, 1, 0) and X along Y. (F T would
// put it at (6, 0, 0).)
TEST_F(GeneralSupport, CachedPlaneCarriedByTheTransformAfterIt) {
    BCURVE_general_parms* parms = Definition({Plain({0, 0, 0})}, 0, Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    const double frame[12] = {1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    parms->SetPreviousConstraintPlane(frame);
    const double T[16] = {0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    parms->TransformData(T);
    double moved[12];
    parms->GetPreviousConstraintPlane(moved);
    const double want[12] = {5, 1, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(moved[i], want[i], 1e-12) << i;
}

// Cached values of at most 1e-10 are no cache: a moved plane then moves nothing.
TEST_F(GeneralSupport, CachedValuesOfAtMostTinyAreNoCache) {
    const tag_t plane = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t plain = Plain({2, 0, 0});
    BCURVE_general_parms* parms = Definition({plain}, 0, plane);
    const double tiny[12] = {1e-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1e-10};
    parms->SetPreviousConstraintPlane(tiny);
    MovePlane(plane, {5, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    BCurveGeneral(parms).TransformDumbPoints();
    testsupport::ExpectNear3(At(plain), 2, 0, 0, 0.0);

    // Values below 0 are cached values too: the frame at (-2, -1, 0) with X and Y
    // reversed carries (2, 0, 0) onto the plane at the origin, to (-4, -1, 0).
    MovePlane(plane, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const double reversed[12] = {-2, -1, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1};
    parms->SetPreviousConstraintPlane(reversed);
    BCurveGeneral(parms).TransformDumbPoints();
    testsupport::ExpectNear3(At(plain), -4, -1, 0, 1e-12);
}

// A plane whose origin moved by a squared distance of at most 1e-20, its axes
// kept, has not moved: nothing follows it, not even by that much. Moved along
// its normal by 3, its axes kept, it carries the plain points by 3.
TEST_F(GeneralSupport, PlaneMovedOnlyAtItsOrigin) {
    const tag_t plane = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t plain = Plain({2, 0, 0});
    BCURVE_general_parms* parms = Definition({plain}, 0, plane);
    const BCurveGeneral support(parms);
    support.CacheConstraintPlane();
    MovePlane(plane, {1e-11, 0, 0}, {1, 0, 0}, {0, 1, 0});
    support.TransformDumbPoints();
    testsupport::ExpectNear3(At(plain), 2, 0, 0, 0.0);
    MovePlane(plane, {0, 0, 3}, {1, 0, 0}, {0, 1, 0});
    support.TransformDumbPoints();
    testsupport::ExpectNear3(At(plain), 2, 0, 3, 1e-12);
}

// A projection that does not meet the plane cannot bring anything in: with no
// normal the point is neither in the plane nor projected (a smart one keeps its
// definition), and a tangent whose tip lies beyond the doubles stays as it is.
TEST_F(GeneralSupport, ProjectionsThatDoNotMeetThePlane) {
    const BCurveGeneral support(0.01, 2);
    const Point3 o{0, 0, 0};
    const tag_t smart = Smart({1, 2, 3});
    EXPECT_FALSE(support.IsConstraintPlanar(smart, o, Vector3{0, 0, 0}));
    EXPECT_FALSE(support.PlanarizeConstraint(smart, NULL_TAG, o, Vector3{0, 0, 0}));
    EXPECT_TRUE(SO_is_so(smart));
    testsupport::ExpectNear3(At(smart), 1, 2, 3, 0.0);

    const tag_t dir = DIRR_create_doubles(part, SO_update_within_modeling, o, {0.6, 0, 0.8});
    const tag_t mag = SCALAR_create_double(part, SO_update_within_modeling, 1e308, 0);
    EXPECT_FALSE(support.PlanarizeConstraint(dir, mag, Point3{1.5e308, 0, 0}, Vector3{0, 0, 1}));
    testsupport::ExpectNear3(DIRR_ask_direction(dir), 0.6, 0, 0.8, 0.0);
    EXPECT_EQ(SCALAR_ask_double(mag), 1e308);
}

// A pure move of the cached frame moves its origin and keeps its axes.
TEST_F(GeneralSupport, CachedPlaneMovedByATranslation) {
    BCURVE_general_parms* parms = Definition({Plain({0, 0, 0})}, 0, Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    const double frame[12] = {1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    parms->SetPreviousConstraintPlane(frame);
    const double T[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    parms->TransformData(T);
    double moved[12];
    parms->GetPreviousConstraintPlane(moved);
    const double want[12] = {6, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(moved[i], want[i], 1e-12) << i;
}

// The plane x = 2 (origin (2, 0, 0), normal the Z row (1, 0, 0)): points and
// vectors are tested against its own origin and normal.
TEST_F(GeneralSupport, TiltedPlaneOffTheOrigin) {
    const tag_t plane = Plane({2, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const tag_t on = Plain({2, 5, 7}), off = Plain({3, 0, 0});
    BCURVE_general_parms* parms = Definition({on, off}, 0, plane);
    const BCurveGeneral support(parms);
    EXPECT_TRUE(support.IsConstraintPlanar(on));
    EXPECT_FALSE(support.IsConstraintPlanar(off));
    EXPECT_TRUE(support.IsConstraintPlanar(DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 1, 0})));
    EXPECT_FALSE(
        support.IsConstraintPlanar(DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {1, 0, 0})));
}

// A smart direction brought into the plane loses its definition: the tangent of
// the line (0, 0, 0)-(1, 0, 1), 45 degrees out of z = 0, becomes the plain (1, 0, 0).
TEST_F(GeneralSupport, SmartDirectionBecomesPlainInThePlane) {
    const tag_t plane = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    BCURVE_general_parms* parms = Definition({Plain({0, 0, 0})}, 0, plane);
    const double ends[6] = {0, 0, 0, 1, 0, 1};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t at = SCALAR_create_double(part, SO_update_within_modeling, 0.0, 0);
    const tag_t dir = DIRR_create_on_curve(part, SO_update_within_modeling, line, at, 0, false);
    ASSERT_TRUE(SO_is_so(dir));
    parms->SetNthCType(0, 1);
    parms->SetNthDir(0, dir);
    BCurveGeneral(parms).PlanarizeConstraintsIfNecessary();
    EXPECT_FALSE(SO_is_so(dir));
    testsupport::ExpectNear3(DIRR_ask_direction(dir), 1, 0, 0, 1e-12);
}

// A vector lies in the plane within the angle tolerance of it: 3 degrees out of
// z = 0 is in with a tolerance of 5, not with 2. An offset out of the plane is
// never projected; a tag that is neither direction nor offset is corrupt data.
TEST_F(GeneralSupport, VectorsWithinTheAngleTolerance) {
    const Point3 o{0, 0, 0};
    const Vector3 n{0, 0, 1};
    const double a = 3 * M_PI / 180;
    const tag_t tilted = DIRR_create_doubles(part, SO_update_within_modeling, o, {std::cos(a), 0, std::sin(a)});
    EXPECT_TRUE(BCurveGeneral(0.01, 5).IsConstraintPlanar(tilted, o, n));
    EXPECT_FALSE(BCurveGeneral(0.01, 2).IsConstraintPlanar(tilted, o, n));
    // Along the normal never, whatever the tolerance.
    const tag_t across = DIRR_create_doubles(part, SO_update_within_modeling, o, {0, 0, -1});
    EXPECT_FALSE(BCurveGeneral(0.01, 90).IsConstraintPlanar(across, o, n));
    const Vector3 k{0, 0.3, 0.4};
    const tag_t offset = OFFSET_create_doubles(part, SO_update_within_modeling, &o, &k);
    EXPECT_FALSE(BCurveGeneral(0.01, 2).PlanarizeConstraint(offset, NULL_TAG, o, n));
    testsupport::ExpectNear3(OFFSET_ask_offset(offset), 0, 0.3, 0.4, 0.0);
    const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, 1.0, 0);
    EXPECT_EQ(testsupport::CodeOf([&] { BCurveGeneral(0.01, 2).IsConstraintPlanar(scalar, o, n); }), kSplineErrorCode);
}

// A flow vector is tested when its point has a curvature in the plane.
// A curvature offset made of a direction and a distance follows the moved plane
// through its plain direction and is evaluated again; a smart flow offset is
// left alone, its direction included. At the second point a smart direction
// and a smart curvature of another kind stay; at the third a curvature made of a
// smart direction and a distance stays. The plane turned a quarter about Z.
TEST_F(GeneralSupport, SmartCurvatureByDirectionAndDistanceFollowsThePlane) {
    const tag_t plane = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    BCURVE_general_parms* parms =
        Definition({Plain({2, 0, 0}), Plain({4, 1, 0}), Plain({5, 1, 0}), Plain({6, 1, 0})}, 0, plane);
    auto byDirection = [&](Vector3 v, double distance) {
        const tag_t offset = OFFSET__create(part, Orvo::OFFSET_dir_dist_parmsClassId);
        auto* d = static_cast<Orvo::OFFSET_dir_dist_parms*>(SO_ask_parms(offset));
        d->SetDirection(DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, v));
        d->SetDistance(SCALAR_create_double(part, SO_update_within_modeling, distance, 0));
        SO_evaluate(offset);
        return std::pair{offset, d->GetDirection()};
    };
    const auto [curvature, along] = byDirection({0, 1, 0}, 0.5);
    const auto [flow, flowAlong] = byDirection({1, 0, 0}, 0.25);
    testsupport::ExpectNear3(OFFSET_ask_offset(curvature), 0, 0.5, 0, 1e-12);
    parms->SetNthCType(0, 3);
    parms->SetNthDir(0, DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {1, 0, 0}));
    parms->SetNthCvtr(0, curvature);
    parms->SetNthDCvtr(0, flow);
    const tag_t smartDir = SmartDirection({1, 0, 0}), smartCurvature = SmartOffset({0, 0.5, 0});
    parms->SetNthCType(1, 2);
    parms->SetNthDir(1, smartDir);
    parms->SetNthCvtr(1, smartCurvature);
    const tag_t byLine = OFFSET__create(part, Orvo::OFFSET_dir_dist_parmsClassId);
    auto* lineParms = static_cast<Orvo::OFFSET_dir_dist_parms*>(SO_ask_parms(byLine));
    const tag_t lineDir = SmartDirection({0, 1, 0});
    lineParms->SetDirection(lineDir);
    lineParms->SetDistance(SCALAR_create_double(part, SO_update_within_modeling, 0.5, 0));
    SO_evaluate(byLine);
    parms->SetNthCType(2, 2);
    parms->SetNthDir(2, DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {1, 0, 0}));
    parms->SetNthCvtr(2, byLine);

    const BCurveGeneral support(parms);
    support.CacheConstraintPlane();
    MovePlane(plane, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    support.TransformDumbVectors();
    testsupport::ExpectNear3(DIRR_ask_direction(smartDir), 1, 0, 0, 1e-12);
    testsupport::ExpectNear3(OFFSET_ask_offset(smartCurvature), 0, 0.5, 0, 1e-12);
    testsupport::ExpectNear3(DIRR_ask_direction(lineDir), 0, 1, 0, 1e-12);
    testsupport::ExpectNear3(OFFSET_ask_offset(byLine), 0, 0.5, 0, 1e-12);
    testsupport::ExpectNear3(DIRR_ask_direction(along), -1, 0, 0, 1e-12);
    testsupport::ExpectNear3(OFFSET_ask_offset(curvature), -0.5, 0, 0, 1e-12);
    testsupport::ExpectNear3(DIRR_ask_direction(flowAlong), 1, 0, 0, 1e-12);
    testsupport::ExpectNear3(OFFSET_ask_offset(flow), 0.25, 0, 0, 1e-12);
}

// A transform that fails inside the vector pass is not swallowed: a plain
// direction anchored at (1.5e308, 1.5e308, 0), turned an eighth about Z with its
// plane, would sit at y = 2.1e308 (beyond the doubles), and the direction's
// refusal reaches the caller.
TEST_F(GeneralSupport, AFailingVectorTransformReachesTheCaller) {
    const tag_t plane = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    BCURVE_general_parms* parms = Definition({Plain({0, 0, 0})}, 0, plane);
    parms->SetNthCType(0, 1);
    parms->SetNthDir(0, DIRR_create_doubles(part, SO_update_within_modeling, {1.5e308, 1.5e308, 0}, {1, 0, 0}));
    const BCurveGeneral support(parms);
    support.CacheConstraintPlane();
    const double h = std::sqrt(0.5);
    MovePlane(plane, {0, 0, 0}, {h, h, 0}, {-h, h, 0});
    EXPECT_EQ(testsupport::CodeOf([&] { support.TransformDumbVectors(); }), DIRR_ERR_INVALID_INPUT);
}

// The cached and the current points must number alike: otherwise the data are
// corrupt, for the points and for the vectors.
TEST_F(GeneralSupport, CachedAndCurrentPointCountsDiffer) {
    const tag_t a = Smart({0, 0, 0}), b = Plain({1, 0, 0});
    BCURVE_general_parms* parms = Definition({a, b});
    parms->GetReferenceCache()->SetPoints({Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{2, 0, 0}});
    const BCurveGeneral support(parms);
    for (auto step : {&BCurveGeneral::DeformPoints, &BCurveGeneral::DeformVectors}) {
        try {
            (support.*step)();
            ADD_FAILURE() << "no error";
        } catch (const Orvo::Error::Exception& error) {
            EXPECT_EQ(error.Code(), kSplineErrorCode);
            EXPECT_NE(std::string(error.what()).find("Possible data corruption"), std::string::npos) << error.what();
        }
    }
}

// A constraint already in the plane is left as it is: a smart point in the plane
// keeps its definition, and a point nearer the plane than the distance tolerance
// is not projected.
TEST_F(GeneralSupport, ConstraintsInThePlaneAreLeftAlone) {
    const tag_t plane = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t smart = Smart({1, 2, 0}), near = Plain({3, 0, 0.004});
    BCURVE_general_parms* parms = Definition({smart, near}, 0, plane);
    parms->SetDistanceTolerance(0.01);
    BCurveGeneral(parms).PlanarizeConstraintsIfNecessary();
    EXPECT_TRUE(SO_is_so(smart));
    testsupport::ExpectNear3(At(near), 3, 0, 0.004, 0.0);
}

// An error raised while projecting is absorbed (the constraint cannot be brought
// in) only when the host's decoder knows its code; any other is passed on. A
// point whose projection onto a tilted plane overflows is refused by the point
// with a code the decoder does not know.
TEST_F(GeneralSupport, ProjectionErrorsWithAnUnknownCodeArePassedOn) {
    const double h = std::sqrt(0.5);
    const tag_t huge = Plain({1.7e308, 0, 1.7e308});
    const int code = testsupport::CodeOf(
        [&] { BCurveGeneral(0.01, 2).PlanarizeConstraint(huge, NULL_TAG, Point3{0, 0, 0}, Vector3{h, 0, h}); });
    EXPECT_NE(code, 0);
    EXPECT_EQ(ERROR_ask_code_text(code), nullptr) << code;
}

TEST_F(GeneralSupport, FlowOutOfThePlaneFails) {
    const tag_t plane = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    BCURVE_general_parms* parms = Definition({Plain({0, 0, 0})}, 0, plane);
    const Point3 o{0, 0, 0};
    const Vector3 k{0, 0.5, 0}, f{0, 0, 1};
    parms->SetNthCType(0, 2);
    parms->SetNthDir(0, DIRR_create_doubles(part, SO_update_within_modeling, o, {1, 0, 0}));
    parms->SetNthCvtr(0, OFFSET_create_doubles(part, SO_update_within_modeling, &o, &k));
    const BCurveGeneral support(parms);
    support.PlanarizeConstraintsIfNecessary();  // G2 in the plane: passes
    EXPECT_STREQ(parms->GetEvaluationStatus().utf8_str(), "");
    const Vector3 inPlane{0.2, 0.1, 0};
    parms->SetNthCType(0, 3);
    parms->SetNthDCvtr(0, OFFSET_create_doubles(part, SO_update_within_modeling, &o, &inPlane));
    support.PlanarizeConstraintsIfNecessary();  // G3 in the plane: passes
    EXPECT_STREQ(parms->GetEvaluationStatus().utf8_str(), "");
    parms->SetNthDCvtr(0, OFFSET_create_doubles(part, SO_update_within_modeling, &o, &f));
    EXPECT_EQ(testsupport::CodeOf([&] { support.PlanarizeConstraintsIfNecessary(); }), kFlowViolatesPlaneCode);
    EXPECT_STREQ(parms->GetEvaluationStatus().utf8_str(), "Flow at point 1 violates constraint plane");

    // The status holds the message in the user's language; the five constraint
    // arrays are freed on the way out.
    const char* format = "Flow at point %d violates constraint plane";
    const NAT_text_entry_s translated[] = {{format, "Fluss am Punkt %d nicht in der Ebene"}};
    NAT_register_texts(translated, 1);
    parms->SetEvaluationStatus("");
    const std::size_t before = SM_ask_live_blocks();
    EXPECT_EQ(testsupport::CodeOf([&] { support.PlanarizeConstraintsIfNecessary(); }), kFlowViolatesPlaneCode);
    EXPECT_EQ(SM_ask_live_blocks(), before);
    const NAT_text_entry_s untranslated[] = {{format, format}};
    NAT_register_texts(untranslated, 1);
    EXPECT_STREQ(parms->GetEvaluationStatus().utf8_str(), "Fluss am Punkt 1 nicht in der Ebene");
}

TEST_F(GeneralSupport, WithoutAPlaneNothingHappens) {
    const tag_t off = Plain({0, 0, 7});
    BCURVE_general_parms* parms = Definition({off});
    const BCurveGeneral support(parms);
    support.PlanarizeConstraintsIfNecessary();
    support.TransformDumbPoints();
    EXPECT_FALSE(support.IsConstraintPlanar(off));
    support.CacheConstraintPlane();
    double cached[12];
    parms->GetPreviousConstraintPlane(cached);
    for (double v : cached) EXPECT_EQ(v, 0.0);
    testsupport::ExpectNear3(At(off), 0, 0, 7, 1e-9);

    // Without a definition there is no plane and nothing to deform or cache:
    // every step does nothing.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const BCurveGeneral& none : {BCurveGeneral(nullptr), BCurveGeneral(0.01, 2), BCurveGeneral()}) {
        none.DeformPoints();
        none.DeformVectors();
        none.TransformDumbPoints();
        none.TransformDumbVectors();
        none.PlanarizeConstraintsIfNecessary();
        none.CacheConstraintPlane();
        none.TransformPreviousConstraintPlane(identity);
        EXPECT_FALSE(none.IsConstraintPlanar(off));
    }
    testsupport::ExpectNear3(At(off), 0, 0, 7, 1e-9);
}

// Points off the plane are projected (a smart one becomes plain); a tangent at
// 60 degrees to the normal with magnitude 5 becomes its in-plane part, magnitude
// 5 sin 60; a tangent along the normal, and a curvature out of the plane, fail
// with their codes, after the points before them were written, and the message
// is appended to the evaluation status.
TEST_F(GeneralSupport, PlanarisingAndItsViolations) {
    const tag_t plane = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t inPlane = Plain({1, 0, 0}), off = Plain({2, 0, 3}), smart = Smart({3, 0, 1});
    BCURVE_general_parms* parms = Definition({inPlane, off, smart}, 0, plane);
    const double c60 = std::cos(M_PI / 3), s60 = std::sin(M_PI / 3);
    const tag_t dir = DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {s60, 0, c60});
    const tag_t mag = SCALAR_create_double(part, SO_update_within_modeling, 5.0, 0);
    parms->SetNthCType(1, 1 | 0x08);
    parms->SetNthDir(0, dir);
    parms->SetNthMag(0, mag);
    const BCurveGeneral support(parms);
    EXPECT_TRUE(support.IsConstraintPlanar(inPlane));
    EXPECT_FALSE(support.IsConstraintPlanar(off));
    support.PlanarizeConstraintsIfNecessary();
    testsupport::ExpectNear3(At(off), 2, 0, 0, 1e-9);
    testsupport::ExpectNear3(At(smart), 3, 0, 0, 1e-9);
    EXPECT_FALSE(SO_is_so(smart));
    const Vector3 u = DIRR_ask_direction(dir);
    EXPECT_NEAR(u.x, 1.0, 1e-12);
    EXPECT_NEAR(u.z, 0.0, 1e-12);
    EXPECT_NEAR(SCALAR_ask_double(mag), 5 * s60, 1e-12);
    // A smart magnitude (a distance of 5) becomes a plain one with the new length.
    const tag_t ends[2] = {Plain({0, 9, 0}), Plain({5, 9, 0})};
    const tag_t smartMag = SCALAR_create_dist_2_points(part, SO_update_within_modeling, ends);
    const tag_t tilted = DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {s60, 0, c60});
    EXPECT_TRUE(support.PlanarizeConstraint(tilted, smartMag, {0, 0, 0}, {0, 0, 1}));
    EXPECT_FALSE(SO_is_so(smartMag));
    EXPECT_NEAR(SCALAR_ask_double(smartMag), 5 * s60, 1e-12);

    // A tangent along the normal cannot be brought in.
    const tag_t across = DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 1});
    parms->SetNthDir(0, across);
    parms->SetEvaluationStatus("Earlier message");
    EXPECT_EQ(testsupport::CodeOf([&] { support.PlanarizeConstraintsIfNecessary(); }), kTangentViolatesPlaneCode);
    EXPECT_EQ(std::string(parms->GetEvaluationStatus().utf8_str()),
              "Earlier message\nTangent at point 2 violates constraint plane");

    // A curvature out of the plane fails even though it could be projected, and a
    // point before it stays projected.
    const Point3 o{0, 0, 0};
    const Vector3 k{0, 0.3, 0.4};
    parms->SetNthDir(0, dir);
    parms->SetNthCType(1, 2);
    parms->SetNumberOfMags(0);
    parms->SetNthCvtr(0, OFFSET_create_doubles(part, SO_update_within_modeling, &o, &k));
    POINT_set_coordinates(inPlane, {1, 0, 2});
    parms->SetEvaluationStatus("");
    EXPECT_EQ(testsupport::CodeOf([&] { support.PlanarizeConstraintsIfNecessary(); }), kCurvatureViolatesPlaneCode);
    EXPECT_EQ(std::string(parms->GetEvaluationStatus().utf8_str()), "Curvature at point 2 violates constraint plane");
    testsupport::ExpectNear3(At(inPlane), 1, 0, 0, 1e-9);
    // The violation leaves the step that held the constraint arrays with its place noted.
    try {
        support.PlanarizeConstraintsIfNecessary();
        ADD_FAILURE() << "no violation";
    } catch (const Orvo::Error::Exception& error) {
        EXPECT_NE(std::string(error.CatchFile()).find("bcurve_general_vectors"), std::string::npos)
            << error.CatchFile();
    }
}

}  // namespace
