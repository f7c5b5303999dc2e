// The display rectangle of a constraint-defined plane: the default box from the
// view and the work part's bodies, the widening by points, lines, solid faces and
// datum planes, the datum-plane rebuild with its clamp, the fallbacks for dead
// constraint entities, and the moving of a rectangle onto another frame.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "bedrock/error.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/solid.h"
#include "curves/constr_plane_solver.h"
#include "frames/constr_plane_size.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "show/datum_view.h"
#include "show/view_clipping.h"
#include "show/views.h"
#include "solidshape/plane_size.h"
#include "timeline/edge_refs.h"
#include "testsupport/curve_part.h"
#include "testsupport/kernel.h"

namespace {

using Orvo::Math::Distance;

constexpr double kTol = 1e-9;

class ConstraintPlaneSize : public testsupport::LibraryPartTest {
protected:
    // A record of the plane through the origin with the identity matrix (Z the
    // normal) and method type `method`.
    static CONSTR_MNGMT_data_t Record(const double origin[3], int method) {
        CONSTR_MNGMT_data_t data{};
        std::copy(origin, origin + 3, data.origin);
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, data.matrix);
        data.normal[2] = 1;
        data.method_type = method;
        return data;
    }
    static void Add(CONSTR_MNGMT_data_t& data, tag_t geometry, int code) {
        data.constraints[data.num_constraints].geom = geometry;
        data.constraints[data.num_constraints].geom_code = code;
        ++data.num_constraints;
    }
    tag_t Point(double x, double y, double z) {
        const double p[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point(p, &point);
        return point;
    }
    // The corners' extent in x and y.
    static void Extent(const double corners[12], double lo[2], double hi[2]) {
        lo[0] = hi[0] = corners[0];
        lo[1] = hi[1] = corners[1];
        for (int i = 1; i < 4; ++i)
            for (int d = 0; d < 2; ++d) {
                lo[d] = std::min(lo[d], corners[3 * i + d]);
                hi[d] = std::max(hi[d], corners[3 * i + d]);
            }
    }
};

// Without bodies the default box is the cube about the origin of 0.415 of the view
// cube's diagonal over root 2; with a block body smaller than the view cube, the
// block doubled about its centre.
TEST_F(ConstraintPlaneSize, DefaultBox) {
    double box[6];
    CONSTR_PLANE_default_box(box);
    const double cube = 200.0 / 3.0;  // the view shows -100 to 100 until set
    const double t = std::sqrt(3.0) * cube / std::sqrt(2.0) * 0.415;
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(box[c], -t, kTol);
        EXPECT_NEAR(box[3 + c], t, kTol);
    }
    PX_create_body_entities(part, testsupport::SolidBlockMm(10.0));
    int count = 0;
    double bodies[6], diagonal = 0;
    ASSERT_EQ(CONSTR_PLANE_ask_bodies_box(&count, bodies, &diagonal), 0);
    EXPECT_EQ(count, 1);
    EXPECT_NEAR(diagonal, std::sqrt(300.0), 1e-6);
    CONSTR_PLANE_default_box(box);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(box[c], -5.0, 1e-6);
        EXPECT_NEAR(box[3 + c], 15.0, 1e-6);
    }
}

// No constraints: the box is the origin alone (four corners on it). Points and
// lines widen it from the origin; a later line counts with both its points. The
// method type below 15 centres the rectangle on the origin.
TEST_F(ConstraintPlaneSize, PointsAndLinesWidenTheBox) {
    const double origin[3] = {1, 2, 0};
    double corners[12];
    CONSTR_MNGMT_data_t empty = Record(origin, 20);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &empty, corners);
    for (int i = 0; i < 4; ++i) EXPECT_LT(Distance(corners + 3 * i, origin), kTol);

    CONSTR_MNGMT_data_t data = Record(origin, 20);
    Add(data, Point(5, 2, 3), CONSTR_GEOM_POINT);
    const double first[6] = {1, 0, 0, 3, -4, 0}, later[6] = {0, 0, 0, 0, 9, 0};
    tag_t a = NULL_TAG, b = NULL_TAG;
    ES_create_line_in_part(part, first, &a);
    ES_create_line_in_part(part, later, &b);
    Add(data, a, CONSTR_GEOM_LINE);
    Add(data, b, CONSTR_GEOM_LINE);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    double lo[2], hi[2];
    Extent(corners, lo, hi);
    // Covered: x from 0 to 5, y from -4 to 9 (the later line's end), each side
    // widened by a tenth of the longer side (13).
    EXPECT_NEAR(lo[0], 0 - 1.3, kTol);
    EXPECT_NEAR(hi[0], 5 + 1.3, kTol);
    EXPECT_NEAR(lo[1], -4 - 1.3, kTol);
    EXPECT_NEAR(hi[1], 9 + 1.3, kTol);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(corners[3 * i + 2], 0.0, kTol) << "on the plane";

    data.method_type = 5;  // centred on the origin: reach 4 in x, 7 in y, margin 1.4
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    Extent(corners, lo, hi);
    EXPECT_NEAR(hi[0] - origin[0], origin[0] - lo[0], kTol);
    EXPECT_NEAR(hi[1] - origin[1], 7 + 1.4, kTol);
}

// A solid face as the first constraint replaces the box: the origin far away does
// not widen the rectangle.
TEST_F(ConstraintPlaneSize, FirstSolidFaceDropsTheOrigin) {
    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part, block);
    tag_t top = NULL_TAG;
    for (const int face : testsupport::FacesOf(block)) {
        const tag_t entity = pxlook(face);
        double p[3], n[3];
        int reversed = 0;
        if (PX_face_ask_normal_at_midpoint(entity, p, n, &reversed) == 0 && std::fabs(p[2] - 10) < 1e-9) top = entity;
    }
    ASSERT_NE(top, NULL_TAG);
    const double origin[3] = {50, 50, 10};
    CONSTR_MNGMT_data_t data = Record(origin, 20);
    Add(data, top, CONSTR_GEOM_PLANE);
    double corners[12], lo[2], hi[2];
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    Extent(corners, lo, hi);
    EXPECT_NEAR(lo[0], -1, 1e-6);
    EXPECT_NEAR(hi[0], 11, 1e-6);
    EXPECT_NEAR(hi[1], 11, 1e-6);
}

// An edge reference stands for its edge: as linear geometry it sizes the
// rectangle as the solid edge itself does (neither falls back to the origin), as
// a point constraint it adds nothing.
TEST_F(ConstraintPlaneSize, EdgeReferencesStandForTheirEdges) {
    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part, block);
    const tag_t edge = pxlook(testsupport::EdgesOf(block).at(0));
    ASSERT_NE(edge, NULL_TAG);
    const tag_t reference = EREF_create(edge, NULL_TAG, NULL_TAG);
    const double origin[3] = {-20, -20, -20};
    double byEdge[12], byReference[12];
    CONSTR_MNGMT_data_t data = Record(origin, 20);
    Add(data, edge, CONSTR_GEOM_SOLID_EDGE);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, byEdge);
    data = Record(origin, 20);
    Add(data, reference, CONSTR_GEOM_SOLID_EDGE);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, byReference);
    EXPECT_GT(Distance(byEdge, byEdge + 6), 20.0) << "the edge widens the box from the far origin";
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(byReference[i], byEdge[i], kTol) << i;

    data = Record(origin, 20);
    Add(data, reference, CONSTR_GEOM_POINT);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, byReference);
    for (int i = 0; i < 4; ++i) EXPECT_LT(Distance(byReference + 3 * i, origin), kTol);

    // Kind 32: a solid edge widens the box only beside another constraint.
    data = Record(origin, 20);
    Add(data, edge, CONSTR_GEOM_OTHER);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, byReference);
    for (int i = 0; i < 4; ++i) EXPECT_LT(Distance(byReference + 3 * i, origin), kTol);
    data = Record(origin, 20);
    Add(data, Point(origin[0], origin[1], origin[2]), CONSTR_GEOM_POINT);
    Add(data, reference, CONSTR_GEOM_OTHER);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, byReference);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(byReference[i], byEdge[i], kTol) << i;
}

// Solving keeps the plane held before the solve as the previous plane and
// stores the solved one: three points at z = 5 give the plane z = 5. A record of
// more constraints than fit is the solver's error, raised with the previous plane
// saved and the current one as it was.
TEST_F(ConstraintPlaneSize, EvaluateKeepsThePreviousPlane) {
    const double origin[3] = {1, 2, 3};
    CONSTR_MNGMT_data_t data = Record(origin, 1);
    for (const auto& p : {std::array<double, 3>{0, 0, 5}, {4, 0, 5}, {0, 3, 5}}) {
        Add(data, Point(p[0], p[1], p[2]), CONSTR_GEOM_POINT);
        data.constraints[data.num_constraints - 1].kind = CONSTR_KIND_THROUGH;
    }
    EXPECT_EQ(CONSTR_PLANE_evaluate(&data), CONSTR_SOLVE_SOLVED);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(data.prev.previous_origin[c], origin[c]);
    EXPECT_EQ(data.prev.previous_normal[2], 1.0);
    EXPECT_NEAR(data.origin[2], 5.0, kTol);
    EXPECT_NEAR(std::fabs(data.normal[2]), 1.0, kTol);

    const double solved[3] = {data.origin[0], data.origin[1], data.origin[2]};
    data.num_constraints = CONSTR_MNGMT_MAX_CONSTRAINTS + 1;
    try {
        CONSTR_PLANE_evaluate(&data);
        ADD_FAILURE() << "no error raised";
    } catch (const Orvo::Error::Exception& e) {
        EXPECT_EQ(e.Code(), CONSTR_ERR_BAD_RECORD);
    }
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(data.prev.previous_origin[c], solved[c]);
        EXPECT_EQ(data.origin[c], solved[c]);
    }
}

// A datum plane gives its own corners; with a solid face as the other of two
// constraints they are rebuilt about the record's origin and clamped (the side
// below the screen length grows to it, the one beyond the bodies' bound shrinks).
TEST_F(ConstraintPlaneSize, DatumPlanes) {
    MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const tag_t datum = DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, identity);
    const double set[4][3] = {{0, 0, 0}, {0.2, 0, 0}, {0.2, 500, 0}, {0, 500, 0}};
    DPLANE_set_end_points(datum, set);
    const double origin[3] = {3, 4, 0};
    CONSTR_MNGMT_data_t data = Record(origin, 20);
    Add(data, datum, CONSTR_GEOM_PLANE);
    double corners[12];
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    for (int i = 0; i < 4; ++i) EXPECT_LT(Distance(corners + 3 * i, set[i]), kTol) << i;

    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part, block);
    Add(data, pxlook(testsupport::FacesOf(block)[0]), CONSTR_GEOM_PLANE);
    ASSERT_TRUE(DISP_set_active_view_scale(0.5));  // the screen length of a model unit is 2
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    EXPECT_NEAR(Distance(corners, corners + 3), 2.0, kTol);
    EXPECT_NEAR(Distance(corners, corners + 9), std::sqrt(300.0) * 1.1, 1e-6);
    const double centre[3] = {(corners[0] + corners[6]) / 2, (corners[1] + corners[7]) / 2, 0};
    EXPECT_LT(Distance(centre, origin), kTol);
    DISP_set_active_view_scale(1.0);
}

// A dead constraint entity: the plane's unit square about its origin with a
// plane tag, four corners at the origin without.
TEST_F(ConstraintPlaneSize, DeadEntityFallsBack) {
    const tag_t gone = Point(5, 5, 5);
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(gone);
    UPDATE_delete_objects_immediately(1, &object);
    const double origin[3] = {1, 1, 1};
    CONSTR_MNGMT_data_t data = Record(origin, 20);
    Add(data, gone, CONSTR_GEOM_PLANE);
    double corners[12];
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    for (int i = 0; i < 4; ++i) EXPECT_LT(Distance(corners + 3 * i, origin), kTol);
    // A plane tag: its unit square about its own origin in its own axes.
    const double at[3] = {7, 0, 0}, turned[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    tag_t plane = NULL_TAG;
    ES_create_plane(at, turned, &plane);
    CONSTR_PLANE_get_plane_size(plane, &data, corners);
    const double square[12] = {7, -0.5, -0.5, 7, 0.5, -0.5, 7, 0.5, 0.5, 7, -0.5, 0.5};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(corners[i], square[i], kTol) << i;
}

// Moving a rectangle: with its own orientation only its centre moves onto the
// origin; turned onto the YZ plane it keeps its sides and lies in that plane.
TEST_F(ConstraintPlaneSize, TransformPoint) {
    const double rectangle[12] = {0, 0, 0, 4, 0, 0, 4, 2, 0, 0, 2, 0};
    const double origin[3] = {10, -3, 7};
    double corners[12];
    std::memcpy(corners, rectangle, sizeof corners);
    // The rectangle's own orientation: the one made from its normal.
    MTX3_s own{};
    const double normal[3] = {0, 0, 8};
    MTX3_init_z(normal, &own);
    CONSTR_PLANE_transform_point(origin, &own, corners);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(corners[3 * i + c], rectangle[3 * i + c] - (c == 0 ? 2 : c == 1 ? 1 : 0) + origin[c], kTol);

    std::memcpy(corners, rectangle, sizeof corners);
    MTX3_s yz{{0, 1, 0, 0, 0, 1, 1, 0, 0}};
    CONSTR_PLANE_transform_point(origin, &yz, corners);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(corners[3 * i], origin[0], kTol) << "in the plane x = 10";
    EXPECT_NEAR(Distance(corners, corners + 3), 4.0, kTol);
    EXPECT_NEAR(Distance(corners, corners + 9), 2.0, kTol);
    EXPECT_NEAR((corners[1] + corners[7]) / 2, origin[1], kTol);
    EXPECT_NEAR((corners[2] + corners[8]) / 2, origin[2], kTol);
}

}  // namespace

namespace {

// The solved plane is stored with the constraint manager's status passed on for
// 0, 1 and 2 and any other as -1; a solver error number is raised as the code
// itself, the record unchanged.
TEST(ConstraintPlaneSolve, StatusesAndErrors) {
    const double point[3] = {1, 2, 3}, normal[3] = {0, 0, 1};
    const MTX3_s matrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (const auto& [status, expected] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, -1}, {-5, -1}}) {
        CONSTR_MNGMT_data_t data{};
        EXPECT_EQ(CONSTR_PLANE_store_solved_plane(status, 0, &data, point, normal, &matrix), expected);
        EXPECT_EQ(data.origin[2], 3.0);
    }
    CONSTR_MNGMT_data_t data{};
    try {
        CONSTR_PLANE_store_solved_plane(1, CONSTR_ERR_BAD_RECORD, &data, point, normal, &matrix);
        ADD_FAILURE() << "no error raised";
    } catch (const Orvo::Error::Exception& e) {
        EXPECT_EQ(e.Code(), CONSTR_ERR_BAD_RECORD);
        EXPECT_EQ(e.Text(), "Error during evaluate");
    }
    EXPECT_EQ(data.origin[0], 0.0);
}

}  // namespace
