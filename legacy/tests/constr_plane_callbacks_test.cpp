// The older build's plane-constraint solver callbacks: the record's layout, the
// kinds each type gives its constraints, the reversal of the solved plane, the
// principal planes, and the refusals that leave the record as it was (counted
// geometries and null tags at every checking level, kinds that do not fit the
// type, principal planes of other types); solver statuses other than 0, 1 and 2,
// which a solver standing in for the constraint manager gives, as -1 from the
// callbacks and as a failed update of an inferred plane.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <vector>

#include "bedrock/error.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/so.h"
#include "frames/PLANE.h"
#include "frames/plane.h"
#include "solidshape/constr_plane_geometry.h"
#include "solidshape/constr_plane_methods.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "legacy/constr_plane_callbacks.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "testsupport/constraint_geometry.h"
#include "points/point_on_surface.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"

namespace {

using Orvo::Math::Dot;

constexpr double kTol = 1e-12;

struct Geometry {
    tag_t tag;
    int kind;  // the older record's geometry kind
};

// A record of the geometries, the plane at (9, 9, 9) with the identity matrix.
CONSTR_OLDER_data_t Record(std::vector<Geometry> geometry, bool reverse = false) {
    CONSTR_OLDER_data_t data;
    std::memset(static_cast<void*>(&data), 0, sizeof data);
    data.num_geom = data.num_geom_2 = static_cast<int>(geometry.size());
    for (std::size_t i = 0; i < geometry.size(); ++i) {
        data.cst_data[i].geom_tag = geometry[i].tag;
        data.cst_data[i].geom_kind = geometry[i].kind;
        data.cst_data[i].constr_kind = 99;  // none yet
    }
    data.reverse = reverse ? 1 : 0;
    for (double& c : data.point) c = 9;
    data.normal[2] = 1;
    data.matrix[0] = data.matrix[4] = data.matrix[8] = 1;
    return data;
}

bool Same(const CONSTR_OLDER_data_t& a, const CONSTR_OLDER_data_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ConstrPlaneCallbacks : public ::testing::Test {
protected:
    testsupport::ConstraintGeometryInstalled installed;
    const tag_t point = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {1, 2, 3});
    const tag_t axis = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {0, 0, 0}, {0, 0, 1});
    const tag_t plane = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 0}, {1, 0, 0});
};

TEST_F(ConstrPlaneCallbacks, PointTypesGiveTheOtherGeometryTheirKindAndSolve) {
    struct Case {
        const char* what;
        int (*callback)(CONSTR_OLDER_data_t*);
        tag_t other;
        int kind;
        double normal[3];  // of the plane through the point
    };
    const Case cases[] = {
        {"point and axis",
         CONSTR_PLANE_pt_axis,
         axis,
         CONSTR_OLDER_KIND_PLAIN,
         {-2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 0}},
        {"perpendicular to the axis", CONSTR_PLANE_pt_per_axis, axis, CONSTR_OLDER_KIND_PERPENDICULAR_AXIS, {0, 0, 1}},
        {"parallel to the plane", CONSTR_PLANE_pt_par_plane, plane, CONSTR_OLDER_KIND_PARALLEL_PLANE, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        for (bool pointFirst : {true, false}) {
            const Geometry p{point, CONSTR_OLDER_GEOM_POINT}, o{c.other, 4};
            CONSTR_OLDER_data_t data = pointFirst ? Record({p, o}) : Record({o, p});
            ASSERT_EQ(c.callback(&data), 1) << c.what;
            EXPECT_EQ(data.cst_data[pointFirst ? 1 : 0].constr_kind, c.kind) << c.what;
            EXPECT_NEAR(std::abs(Dot(data.normal, c.normal)), 1.0, 1e-9) << c.what;
            const double w[3] = {1 - data.point[0], 2 - data.point[1], 3 - data.point[2]};
            EXPECT_NEAR(Dot(w, data.normal), 0.0, 1e-9) << c.what;  // through the point
            EXPECT_EQ(data.previous_plane[0], 9.0) << c.what;       // the plane before the solve
        }
    }
}

TEST_F(ConstrPlaneCallbacks, APlaneThroughAPointTouchesACylindricalFace) {
    // A cylinder of radius 1 about the z axis, the point (1, 2, 3) outside it.
    const tag_t cylinder = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_CYLINDER, {0, 0, 0}, {0, 0, 1}, 1);
    for (bool pointFirst : {true, false}) {
        SCOPED_TRACE(pointFirst ? "point first" : "face first");
        const Geometry p{point, CONSTR_OLDER_GEOM_POINT}, f{cylinder, CONSTR_OLDER_GEOM_FACE};
        CONSTR_OLDER_data_t data = pointFirst ? Record({p, f}) : Record({f, p});
        ASSERT_EQ(CONSTR_PLANE_pt_tan_face(&data), 1);
        EXPECT_EQ(data.cst_data[pointFirst ? 1 : 0].constr_kind, CONSTR_OLDER_KIND_TANGENT_FACE);
        const double w[3] = {1 - data.point[0], 2 - data.point[1], 3 - data.point[2]};
        EXPECT_NEAR(Dot(w, data.normal), 0.0, 1e-9);                     // through the point
        EXPECT_NEAR(data.normal[2], 0.0, 1e-12);                         // along the axis
        EXPECT_NEAR(std::abs(Dot(data.point, data.normal)), 1.0, 1e-9);  // touching the cylinder
    }
}

TEST_F(ConstrPlaneCallbacks, RefusalsLeaveTheRecordAsItWas) {
    const Geometry p{point, CONSTR_OLDER_GEOM_POINT}, a{axis, 4}, f{plane, CONSTR_OLDER_GEOM_FACE};
    struct Case {
        const char* what;
        int (*callback)(CONSTR_OLDER_data_t*);
        CONSTR_OLDER_data_t data;
    };
    CONSTR_OLDER_data_t nullTag = Record({p, a});
    nullTag.cst_data[1].geom_tag = NULL_TAG;
    const Case cases[] = {
        {"neither geometry a point", CONSTR_PLANE_pt_axis, Record({a, a})},
        {"one geometry of two", CONSTR_PLANE_pt_dir, Record({p})},
        {"a centre plane of one geometry", CONSTR_PLANE_center_plane, Record({f})},
        {"a point and a line of one geometry", CONSTR_PLANE_pt_line, Record({p})},
        {"a point and a curve with a null geometry", CONSTR_PLANE_thru_pt_curve, nullTag},
        {"a null geometry", CONSTR_PLANE_pt_dir, nullTag},
        {"three points of two", CONSTR_PLANE_three_pts, Record({p, p})},
        {"one plane at an angle", CONSTR_PLANE_plane_at_angle, Record({f})},
        {"no curve", CONSTR_PLANE_pt_on_curve_par_plane, Record({p, a})},
        {"nothing planar", CONSTR_PLANE_plane_at_angle, Record({p, a})},
        {"a point not on a face", CONSTR_PLANE_pt_on_surf, Record({p})},
        {"the plane of a frame", CONSTR_PLANE_plane_csys_plane, Record({f})},
        {"a curve without geometry", CONSTR_PLANE_pt_plane_curve, Record({p, {4242, 2}})},
    };
    for (const Case& c : cases) {
        CONSTR_OLDER_data_t data = c.data;
        EXPECT_EQ(c.callback(&data), -1) << c.what;
        EXPECT_TRUE(Same(data, c.data)) << c.what;
    }
    // No record at all.
    for (auto callback :
         {CONSTR_PLANE_inferred, CONSTR_PLANE_pt_dir, CONSTR_PLANE_thru_plane, CONSTR_PLANE_plane_obj,
          CONSTR_PLANE_pt_on_surf, CONSTR_PLANE_pt_axis, CONSTR_PLANE_pt_plane_curve, CONSTR_PLANE_pt_on_curve_tan_face,
          CONSTR_PLANE_plane_at_angle, CONSTR_PLANE_line_line, CONSTR_PLANE_line_tan_face, CONSTR_PLANE_three_pts,
          CONSTR_PLANE_abs_plane, CONSTR_PLANE_wcs_plane})
        EXPECT_EQ(callback(nullptr), -1);
    // A line or an axis without a face sets no kind, nor do a point and a line or
    // curve: the solve goes ahead with the caller's kinds (two plain constraints:
    // the plane of the line and the point).
    for (auto callback :
         {CONSTR_PLANE_line_tan_face, CONSTR_PLANE_axis_tan_face, CONSTR_PLANE_pt_line, CONSTR_PLANE_thru_pt_curve}) {
        CONSTR_OLDER_data_t data = Record({a, p});
        data.cst_data[0].constr_kind = data.cst_data[1].constr_kind = CONSTR_OLDER_KIND_PLAIN;
        EXPECT_EQ(callback(&data), 1);
        EXPECT_EQ(data.cst_data[0].constr_kind, CONSTR_OLDER_KIND_PLAIN);
        EXPECT_EQ(data.cst_data[1].constr_kind, CONSTR_OLDER_KIND_PLAIN);
        EXPECT_NEAR(Dot(data.normal, data.normal), 1.0, kTol);
        EXPECT_NEAR(Dot(data.normal, std::vector<double>{0, 0, 1}.data()), 0.0, kTol);
    }
    for (int type : {0, 5, 9}) {
        for (auto principal : {CONSTR_PLANE_abs_plane, CONSTR_PLANE_wcs_plane}) {
            CONSTR_OLDER_data_t data = Record({}, true);
            data.plane_type = type;
            const CONSTR_OLDER_data_t before = data;
            EXPECT_EQ(principal(&data), -1) << type;
            EXPECT_TRUE(Same(data, before)) << type;  // evaluated twice, still unchanged
            EXPECT_EQ(principal(&data), -1) << type;
            EXPECT_TRUE(Same(data, before)) << type;
        }
    }
}

TEST_F(ConstrPlaneCallbacks, PrincipalPlanesAndTheReversal) {
    CONSTR_OLDER_data_t data = Record({}, true);
    data.plane_type = 7;
    ASSERT_EQ(CONSTR_PLANE_abs_plane(&data), 1);
    EXPECT_EQ(data.normal[0], -1.0);
    EXPECT_EQ(data.point[0], 0.0);
    EXPECT_EQ(data.previous_plane[0], 9.0) << "the plane before is kept";
    CONSTR_OLDER_data_t xy = Record({});
    xy.plane_type = 6;
    xy.normal[0] = 1, xy.normal[2] = 0;  // not the answer already
    ASSERT_EQ(CONSTR_PLANE_abs_plane(&xy), 1);
    EXPECT_EQ(xy.normal[2], 1.0);
    EXPECT_NEAR(Dot(data.matrix + 6, data.normal), 1.0, kTol);
    // Y = Z x X: the reversed frame stays right-handed.
    double zx[3];
    Orvo::Math::Cross(data.matrix + 6, data.matrix, zx);
    EXPECT_NEAR(Dot(zx, data.matrix + 3), 1.0, kTol);
    // A reversed principal plane's frame is built around the negated normal
    // (X perpendicular to it about the axis of its smallest component), not the
    // unreversed frame turned over about its X axis.
    struct Reversed {
        int type;
        std::array<double, 9> rows;  // X, Y, Z
    };
    for (const Reversed& r : {Reversed{6, {0, -1, 0, -1, 0, 0, 0, 0, -1}}, Reversed{7, {0, 0, -1, 0, -1, 0, -1, 0, 0}},
                              Reversed{8, {0, 0, 1, -1, 0, 0, 0, -1, 0}}}) {
        for (auto principal : {CONSTR_PLANE_abs_plane, CONSTR_PLANE_wcs_plane}) {
            CONSTR_OLDER_data_t turned = Record({}, true);
            turned.plane_type = r.type;
            ASSERT_EQ(principal(&turned), 1) << r.type;
            for (int k = 0; k < 9; ++k) EXPECT_NEAR(turned.matrix[k], r.rows[k], kTol) << r.type << " " << k;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(turned.normal[k], r.rows[6 + k], kTol) << r.type << " " << k;
            EXPECT_EQ(turned.reverse, 1);
        }
    }
    // Without work coordinates of its own the work plane is the absolute one.
    CONSTR_OLDER_data_t work = Record({});
    work.plane_type = 8;
    ASSERT_EQ(CONSTR_PLANE_wcs_plane(&work), 1);
    EXPECT_EQ(work.normal[1], 1.0);
    // Turned and moved work coordinates: the work X axis (plane type 7) and
    // the work origin, in absolute coordinates.
    const double origin[3] = {1, 2, 3}, zero[3] = {0, 0, 0};
    const MTX3_s turned{{0, 1, 0, 0, 0, 1, 1, 0, 0}}, identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    WCS_set(origin, &turned, 0);
    CONSTR_OLDER_data_t moved = Record({}), absolute = Record({});
    moved.plane_type = absolute.plane_type = 7;
    const int result = CONSTR_PLANE_wcs_plane(&moved);
    const int absoluteResult = CONSTR_PLANE_abs_plane(&absolute);
    WCS_set(zero, &identity, 0);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(absoluteResult, 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(moved.normal[k], k == 1 ? 1.0 : 0.0, kTol) << k;
        EXPECT_NEAR(moved.point[k], origin[k], kTol) << k;
        // The absolute plane ignores the work coordinates: the absolute X
        // axis through the absolute origin.
        EXPECT_EQ(absolute.normal[k], k == 0 ? 1.0 : 0.0) << k;
        EXPECT_EQ(absolute.point[k], 0.0) << k;
    }
}

TEST_F(ConstrPlaneCallbacks, TheInferredPlaneIsReversedAfterTheSolve) {
    const tag_t q = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {1, 0, 0}),
                r = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {0, 1, 0});
    const tag_t o = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {0, 0, 0});
    for (bool reverse : {false, true}) {
        CONSTR_OLDER_data_t data = Record({{o, 1}, {q, 1}, {r, 1}}, reverse);
        for (auto& c : data.cst_data) c.constr_kind = CONSTR_OLDER_KIND_PLAIN;
        ASSERT_EQ(CONSTR_PLANE_inferred(&data), 1);
        EXPECT_NEAR(data.normal[2], reverse ? -1.0 : 1.0, kTol);
        EXPECT_EQ(data.reverse, reverse ? 1 : 0);
        // The same with three_pts, which sets the kinds itself.
        CONSTR_OLDER_data_t three = Record({{o, 1}, {q, 1}, {r, 1}}, reverse);
        ASSERT_EQ(CONSTR_PLANE_three_pts(&three), 1);
        EXPECT_NEAR(three.normal[2], reverse ? -1.0 : 1.0, kTol);
        for (const auto& c : three.cst_data) EXPECT_EQ(c.constr_kind, CONSTR_OLDER_KIND_PLAIN);
    }
    // The reversed plane keeps the solved X axis; Z is the negated normal and
    // Y = Z x X.
    CONSTR_OLDER_data_t plain = Record({{o, 1}, {q, 1}, {r, 1}}), turned = Record({{o, 1}, {q, 1}, {r, 1}}, true);
    ASSERT_EQ(CONSTR_PLANE_three_pts(&plain), 1);
    ASSERT_EQ(CONSTR_PLANE_three_pts(&turned), 1);
    double zx[3];
    Orvo::Math::Cross(turned.matrix + 6, turned.matrix, zx);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(turned.matrix[k], plain.matrix[k], kTol) << k;
        EXPECT_NEAR(turned.matrix[6 + k], turned.normal[k], kTol) << k;
        EXPECT_NEAR(turned.matrix[3 + k], zx[k], kTol) << k;
    }
    // A solver's error word is raised as its own code (kept as the older build
    // has it); the flag and the plane stay the caller's.
    CONSTR_OLDER_data_t bad = Record({{o, 1}}, true);
    bad.num_geom = 4;
    const CONSTR_OLDER_data_t before = bad;
    EXPECT_EQ(testsupport::CodeOf([&] { CONSTR_PLANE_inferred(&bad); }), CONSTR_ERR_BAD_RECORD);
    EXPECT_TRUE(Same(bad, before));
}

TEST_F(ConstrPlaneCallbacks, OnCurveCentreAndPointPlaneCurve) {
    // The normal plane of a curve at a point on it (its tangent carried by the point).
    const tag_t onCurve = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {0, 0, 5}, {0, 1, 0});
    CONSTR_OLDER_data_t data = Record({{onCurve, CONSTR_OLDER_GEOM_CURVE}});
    ASSERT_EQ(CONSTR_PLANE_pt_on_curve(&data), 1);
    EXPECT_EQ(data.cst_data[0].constr_kind, CONSTR_OLDER_KIND_ON_CURVE);
    EXPECT_NEAR(data.normal[1], 1.0, kTol);
    EXPECT_EQ(data.point[2], 5.0);
    // Through the point on the curve, parallel to a plane.
    CONSTR_OLDER_data_t parallel = Record({{plane, 4}, {onCurve, CONSTR_OLDER_GEOM_CURVE_OTHER}});
    ASSERT_EQ(CONSTR_PLANE_pt_on_curve_par_plane(&parallel), 1);
    EXPECT_EQ(parallel.cst_data[1].constr_kind, CONSTR_OLDER_KIND_ON_CURVE);
    EXPECT_EQ(parallel.cst_data[0].constr_kind, CONSTR_OLDER_KIND_PARALLEL_PLANE);
    EXPECT_NEAR(parallel.normal[0], 1.0, kTol);
    EXPECT_EQ(parallel.point[2], 5.0);
    // Midway between two parallel planes.
    const tag_t far = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {4, 0, 0}, {1, 0, 0});
    CONSTR_OLDER_data_t centre = Record({{plane, 8}, {far, 8}});
    ASSERT_EQ(CONSTR_PLANE_center_plane(&centre), 1);
    EXPECT_NEAR(centre.point[0], 2.0, kTol);
    // A point and a plane's curve: the plane of the curve's geometry, found on a
    // copy; the caller's kinds then say so.
    CONSTR_OLDER_data_t curvePlane = Record({{point, CONSTR_OLDER_GEOM_POINT}, {plane, 2}});
    ASSERT_EQ(CONSTR_PLANE_pt_plane_curve(&curvePlane), 1);
    EXPECT_EQ(curvePlane.cst_data[0].geom_kind, CONSTR_OLDER_GEOM_PLANE_OBJECT);
    EXPECT_EQ(curvePlane.cst_data[1].constr_kind, CONSTR_OLDER_KIND_PARALLEL_PLANE);
    EXPECT_NEAR(curvePlane.normal[0], 1.0, kTol);
}

// The kinds each two-geometry type gives its constraints, the first as well as
// the second, whichever order the geometries come in (the solve that follows
// decides the result).
TEST_F(ConstrPlaneCallbacks, TwoGeometryTypesSetTheKindsOfBothConstraints) {
    const tag_t other = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {1, 0, 0}, {0, 0, 1});
    const tag_t cylinder = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_CYLINDER, {0, 0, 0}, {0, 0, 1}, 1);
    const Geometry line{axis, CONSTR_OLDER_GEOM_CURVE}, line2{other, CONSTR_OLDER_GEOM_CURVE},
        face{cylinder, CONSTR_OLDER_GEOM_FACE}, curve{point, CONSTR_OLDER_GEOM_CURVE_OTHER},
        planar{plane, CONSTR_OLDER_GEOM_PLANAR}, planeFace{plane, CONSTR_OLDER_GEOM_FACE};
    struct Case {
        const char* what;
        int (*callback)(CONSTR_OLDER_data_t*);
        Geometry first, second;
        int firstKind, secondKind;
    };
    const Case cases[] = {
        {"two lines", CONSTR_PLANE_line_line, line, line2, 0, 0},
        {"a line and an axis", CONSTR_PLANE_line_axis, line, line2, 0, 0},
        {"two axes", CONSTR_PLANE_axis_axis, line, line2, 0, 0},
        {"two tangent faces", CONSTR_PLANE_tan_face_tan_face, face, face, 4, 4},
        {"a line, then a face", CONSTR_PLANE_line_tan_face, line, face, 0, 4},
        {"a face, then an axis", CONSTR_PLANE_axis_tan_face, face, line, 4, 0},
        {"a curve, then a tangent face", CONSTR_PLANE_pt_on_curve_tan_face, curve, face, 7, 4},
        {"a tangent face, then a curve", CONSTR_PLANE_pt_on_curve_tan_face, face, curve, 4, 7},
        {"a planar geometry, then a line", CONSTR_PLANE_plane_at_angle, planar, line, 6, 0},
        {"a line, then a planar face", CONSTR_PLANE_plane_at_angle, line, planeFace, 0, 6},
    };
    for (const Case& c : cases) {
        CONSTR_OLDER_data_t data = Record({c.first, c.second});
        testsupport::CodeOf([&] { c.callback(&data); });
        EXPECT_EQ(data.cst_data[0].constr_kind, c.firstKind) << c.what;
        EXPECT_EQ(data.cst_data[1].constr_kind, c.secondKind) << c.what;
    }
}

// The value (distance, angle) a constraint carries, in the words after its kinds.
void SetValue(CONSTR_OLDER_constraint_t& c, double value) {
    std::memcpy(c.rest + (offsetof(CONSTR_MNGMT_constraint_t, value) - offsetof(CONSTR_MNGMT_constraint_t, role)),
                &value, sizeof value);
}

// The one-geometry types on the plane x = 0: through it, offset from it by the
// constraint's value, or the plane object itself (its geometry kind then 64).
TEST_F(ConstrPlaneCallbacks, OneGeometryTypesSolveOnTheirPlane) {
    struct Case {
        const char* what;
        int (*callback)(CONSTR_OLDER_data_t*);
        int kind, geometryKind;
        double x;  // of the solved plane's point
    };
    const Case cases[] = {
        {"through the plane", CONSTR_PLANE_thru_plane, CONSTR_OLDER_KIND_PLAIN, CONSTR_OLDER_GEOM_FACE, 0},
        {"offset from it", CONSTR_PLANE_offset, CONSTR_OLDER_KIND_OFFSET, CONSTR_OLDER_GEOM_FACE, 3},
        {"the plane object", CONSTR_PLANE_plane_obj, CONSTR_OLDER_KIND_PLAIN, CONSTR_OLDER_GEOM_PLANE_OBJECT, 0},
        {"its natural plane", CONSTR_PLANE_natural_plane, CONSTR_OLDER_KIND_PLAIN, CONSTR_OLDER_GEOM_FACE, 0},
    };
    for (const Case& c : cases) {
        CONSTR_OLDER_data_t data = Record({{plane, CONSTR_OLDER_GEOM_FACE}});
        SetValue(data.cst_data[0], 3);
        ASSERT_EQ(c.callback(&data), 1) << c.what;
        EXPECT_EQ(data.cst_data[0].constr_kind, c.kind) << c.what;
        EXPECT_EQ(data.cst_data[0].geom_kind, c.geometryKind) << c.what;
        EXPECT_NEAR(data.point[0], c.x, kTol) << c.what;
        EXPECT_NEAR(data.normal[0], 1.0, kTol) << c.what;
        EXPECT_EQ(data.previous_plane[0], 9.0) << c.what;
        // Two geometries are not one.
        CONSTR_OLDER_data_t two = Record({{plane, CONSTR_OLDER_GEOM_FACE}, {plane, CONSTR_OLDER_GEOM_FACE}});
        const CONSTR_OLDER_data_t before = two;
        EXPECT_EQ(c.callback(&two), -1) << c.what;
        EXPECT_TRUE(Same(two, before)) << c.what;
    }
}

// A plane through a line at an angle to a planar geometry: the z axis at 90
// degrees to the plane x = 0 gives the plane y = 0, the planar geometry first or
// second.
TEST_F(ConstrPlaneCallbacks, APlaneThroughALineAtAnAngleToAPlane) {
    for (bool planarFirst : {true, false}) {
        SCOPED_TRACE(planarFirst ? "planar first" : "line first");
        const Geometry l{axis, CONSTR_OLDER_GEOM_CURVE}, f{plane, CONSTR_OLDER_GEOM_PLANAR};
        CONSTR_OLDER_data_t data = planarFirst ? Record({f, l}) : Record({l, f});
        SetValue(data.cst_data[planarFirst ? 0 : 1], 90);
        ASSERT_EQ(CONSTR_PLANE_plane_at_angle(&data), 1);
        EXPECT_NEAR(std::abs(data.normal[1]), 1.0, kTol);
        EXPECT_NEAR(data.point[1], 0.0, kTol);
    }
}

// The words after the matrix travel with the plane into the previous-plane copy;
// storing a reversed plane leaves them alone.
TEST_F(ConstrPlaneCallbacks, TheWordsAfterTheMatrixGoWithThePreviousPlane) {
    for (bool reverse : {false, true}) {
        CONSTR_OLDER_data_t data = Record({{plane, CONSTR_OLDER_GEOM_FACE}}, reverse);
        for (int i = 0; i < 6; ++i) data.plane_extra[i] = 11 + i;
        ASSERT_EQ(CONSTR_PLANE_thru_plane(&data), 1);
        EXPECT_NEAR(data.normal[0], reverse ? -1.0 : 1.0, kTol);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(data.previous_plane[15 + i], 11.0 + i) << i;
            EXPECT_EQ(data.plane_extra[i], 11.0 + i) << i;
        }
        for (int i = 0; i < 9; ++i) EXPECT_EQ(data.previous_plane[6 + i], i % 4 == 0 ? 1.0 : 0.0) << i;
    }
}

// The plane at a point on a face: the face's normal at the point's parameters,
// scaled into the face's parameter box.
class ConstrPlaneOnFace : public testsupport::LibraryPartTest {};

TEST_F(ConstrPlaneOnFace, ThePlaneAtAPointOnAFace) {
    // The top face (z = 10) of a 10 mm block with its corner at the origin.
    const int body = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part, body);
    tag_t top = NULL_TAG;
    for (int face : testsupport::FacesOf(body)) {
        const TK_BOX_s box = testsupport::BoxOf(face);
        if (std::abs(box.coord[2] - 0.01) < 1e-12 && std::abs(box.coord[5] - 0.01) < 1e-12) top = pxlook(face);
    }
    ASSERT_NE(top, NULL_TAG);
    const auto kNow = SO_update_within_modeling;
    const tag_t point = POINT_create_on_surface(part, kNow, top, SCALAR_create_double(part, kNow, 0.25, 0),
                                                SCALAR_create_double(part, kNow, 0.5, 0));
    ASSERT_TRUE(POINT_is_on_surface(point));
    for (bool reverse : {false, true}) {
        CONSTR_OLDER_data_t data = Record({{point, CONSTR_OLDER_GEOM_POINT}}, reverse);
        ASSERT_EQ(CONSTR_PLANE_pt_on_surf(&data), 1);
        EXPECT_EQ(data.cst_data[0].constr_kind, CONSTR_OLDER_KIND_PLAIN);
        EXPECT_NEAR(data.point[2], 10.0, 1e-9);
        // A quarter along the face's u (x) and half along its v (y).
        EXPECT_NEAR(data.point[0], 2.5, 1e-9);
        EXPECT_NEAR(data.point[1], 5.0, 1e-9);
        EXPECT_NEAR(data.normal[2], reverse ? -1.0 : 1.0, 1e-12);
        EXPECT_NEAR(Dot(data.matrix + 6, data.normal), 1.0, 1e-12);
        EXPECT_EQ(data.previous_plane[0], 9.0);
    }
    // A sphere of 10 mm about the origin, whose parameter box runs from -pi/2 in
    // v: a quarter turn in u, half way up in v is the equator's point on the y axis.
    const int ball = testsupport::SolidSphereMm(10);
    PX_create_body_entities(part, ball);
    const tag_t sphere = pxlook(testsupport::FacesOf(ball).at(0));
    const tag_t onSphere = POINT_create_on_surface(part, kNow, sphere, SCALAR_create_double(part, kNow, 0.25, 0),
                                                   SCALAR_create_double(part, kNow, 0.5, 0));
    CONSTR_OLDER_data_t equator = Record({{onSphere, CONSTR_OLDER_GEOM_POINT}});
    ASSERT_EQ(CONSTR_PLANE_pt_on_surf(&equator), 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(equator.point[k], k == 1 ? 10.0 : 0.0, 1e-9) << k;
        EXPECT_NEAR(equator.normal[k], k == 1 ? 1.0 : 0.0, 1e-12) << k;
    }
    // Without the face's parameter box the point's parameters mean nothing: an
    // error, the record as it was.
    ASSERT_EQ(TK_ENTITY_delete(1, &body), TK_ERROR_no_errors);
    CONSTR_OLDER_data_t data = Record({{point, CONSTR_OLDER_GEOM_POINT}});
    const CONSTR_OLDER_data_t before = data;
    EXPECT_EQ(testsupport::CodeOf([&] { CONSTR_PLANE_pt_on_surf(&data); }), CONSTR_OLDER_ERR_FACE_DIRECTION);
    EXPECT_TRUE(Same(data, before));
}

// A solver standing in for a constraint manager that answers `status`, writing
// into the outputs as a solver that fails may.
struct SolverStandIn {
    static inline int status = 0, calls = 0;
    static inline CONSTR_MNGMT_data_t seen;  // the record the solver was given last
    static int Solve(const CONSTR_MNGMT_data_t* data, double point[3], double normal[3], MTX3_s* matrix, int* error) {
        ++calls;
        std::memcpy(static_cast<void*>(&seen), data, sizeof seen);
        point[0] = 42;
        normal[0] = 0.5;
        matrix->m[0] = 7;
        *error = 0;
        return status;
    }
    explicit SolverStandIn(int answer) {
        status = answer;
        calls = 0;
        CONSTR_PLANE_set_solver_stand_in(&Solve);
    }
    ~SolverStandIn() { CONSTR_PLANE_set_solver_stand_in(nullptr); }
};

TEST_F(ConstrPlaneCallbacks, SolverStatusesOtherThanZeroOneAndTwoComeBackAsRefusals) {
    const Geometry p{point, CONSTR_OLDER_GEOM_POINT}, a{axis, 4};
    struct Case {
        int solver, result;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, -1}, {3, -1}, {-4, -1}};
    for (const Case& c : cases) {
        SolverStandIn standIn(c.solver);
        for (auto callback : {CONSTR_PLANE_inferred, CONSTR_PLANE_pt_dir}) {
            for (bool reverse : {false, true}) {
                SCOPED_TRACE(c.solver);
                CONSTR_OLDER_data_t data = Record({p, a}, reverse);
                EXPECT_EQ(callback(&data), c.result);
                EXPECT_EQ(data.previous_plane[0], 9.0);
                // Only a solved plane is stored: a solve that fails never turns a
                // reversed plane over again.
                EXPECT_EQ(data.point[0], c.solver == 1 ? 42.0 : 9.0);
                EXPECT_EQ(data.point[1], 9.0) << "the solver did not start from the record's plane";
                if (!reverse) {
                    EXPECT_EQ(data.matrix[0], c.solver == 1 ? 7.0 : 1.0);
                    EXPECT_EQ(data.matrix[4], 1.0);
                }
                EXPECT_EQ(data.normal[2], c.solver == 1 && reverse ? -1.0 : 1.0);
            }
        }
    }
}

// A point and a curve: the solver sees a copy holding the curve's geometry alone,
// as a plane object with a plain constraint; the caller's record says which
// constraint is the point (its geometry a plane object, the other's kind 1) or,
// the curve first, makes the first constraint's kind 1.
TEST_F(ConstrPlaneCallbacks, APointAndACurveSolveOnACopyOfTheCurveAlone) {
    for (bool pointFirst : {true, false}) {
        SCOPED_TRACE(pointFirst ? "point first" : "curve first");
        const Geometry p{point, CONSTR_OLDER_GEOM_POINT}, c{plane, CONSTR_OLDER_GEOM_CURVE};
        CONSTR_OLDER_data_t data = pointFirst ? Record({p, c}) : Record({c, p});
        data.cst_data[pointFirst ? 1 : 0].constr_kind = CONSTR_OLDER_KIND_OFFSET;  // the copy's is made plain
        SolverStandIn standIn(1);
        ASSERT_EQ(CONSTR_PLANE_pt_plane_curve(&data), 1);
        const CONSTR_MNGMT_data_t& seen = SolverStandIn::seen;
        EXPECT_EQ(seen.num_constraints, 1);
        EXPECT_EQ(seen.num_geoms, 1);
        EXPECT_EQ(seen.constraints[0].geom, plane);
        EXPECT_EQ(seen.constraints[0].geom_code, CONSTR_OLDER_GEOM_PLANE_OBJECT);
        EXPECT_EQ(seen.constraints[0].kind, CONSTR_KIND_THROUGH);
        if (pointFirst) {
            EXPECT_EQ(data.cst_data[0].geom_kind, CONSTR_OLDER_GEOM_PLANE_OBJECT);
            EXPECT_EQ(data.cst_data[0].constr_kind, 99);
            EXPECT_EQ(data.cst_data[1].constr_kind, CONSTR_OLDER_KIND_PARALLEL_PLANE);
        } else {
            EXPECT_EQ(data.cst_data[0].geom_kind, CONSTR_OLDER_GEOM_CURVE);
            EXPECT_EQ(data.cst_data[0].constr_kind, CONSTR_OLDER_KIND_PARALLEL_PLANE);
            EXPECT_EQ(data.cst_data[1].constr_kind, 99);
        }
        EXPECT_EQ(data.point[0], 42.0);  // the solved plane stored in the caller's record
    }
}

// An inferred plane of the older build solves through its callback: a status 5
// of the solver fails the plane's update, which keeps the plane where it was.
TEST(ConstrPlaneInferred, SolverStatus5FailsThePlanesUpdate) {
    LIBFIGUR_init_zwufun();
    const std::string path = std::string(::testing::TempDir()) + "older_inferred_status5.prt";
    std::remove(path.c_str());
    const tag_t part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
    CONTEXT_set_work_part(part);
    tag_t points[3];
    const double at[3][3] = {{0, 0, 0}, {1, 0, -1}, {0, 1, -1}};
    for (int i = 0; i < 3; ++i) ES_create_point_in_part(part, at[i], &points[i]);
    const tag_t plane = OM_ask_object_tag(
        Orvo::PLANEFactory::from_point_and_direction(part, {0, 0, 0}, {0, 0, 1}, SO_update_within_modeling));
    CONSTR_MNGMT_data_t record;
    PLANE__ask_data(plane, &record);
    CONSTR_MNGMT_plane_set_geometry(&record, 3, points);
    record.method_type = CONSTR_METHOD_INFERRED;
    PLANE__set_data(plane, &record);
    {
        SolverStandIn standIn(5);
        SO_update_called_from_replace(plane, SO_update_within_modeling);
        EXPECT_GT(SolverStandIn::calls, 0);
        PLANE__ask_data(plane, &record);
        EXPECT_EQ(record.normal[0], 0.0);  // as made
        EXPECT_EQ(record.normal[1], 0.0);
        EXPECT_EQ(record.normal[2], 1.0);
    }
    SO_update_called_from_replace(plane, SO_update_within_modeling);
    PLANE__ask_data(plane, &record);
    EXPECT_NEAR(std::abs(record.normal[2]), 1 / std::sqrt(3.0), 1e-12);  // through the three points
    PART_close(part);
    std::remove(path.c_str());
}

}  // namespace
