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
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "show/datum_view.h"
#include "show/view_clipping.h"
#include "show/views.h"
#include "solidshape/plane_size.h"
#include "timeline/edge_refs.h"
#include "timeline/refs.h"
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
    // The work part's bodies (count and united diagonal) and the default box
    // they give.
    static void ExpectBodiesAndDefaultBox(int count, double diagonal, const double expected[6]) {
        int found = 0;
        double bodies[6], d = 0, box[6];
        ASSERT_EQ(CONSTR_PLANE_ask_bodies_box(&found, bodies, &d), 0);
        EXPECT_EQ(found, count);
        EXPECT_NEAR(d, diagonal, 1e-6);
        CONSTR_PLANE_default_box(box);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], expected[i], 1e-6) << i;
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

// The bodies' box unites every solid body; bodies whose united box has a
// diagonal of the view cube's or more give the view cube itself.
TEST_F(ConstraintPlaneSize, DefaultBoxOfSeveralBodies) {
    // Blocks of 10 at x 0 to 10 and x 20 to 30: united x 0 to 30, y and z 0 to 10.
    const TK_AXIS2_sf_s beside = testsupport::Frame(0.02, 0, 0);
    int second = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.01, 0.01, &beside, &second), TK_ERROR_no_errors);
    PX_create_body_entities(part, testsupport::SolidBlockMm(10.0));
    PX_create_body_entities(part, second);
    const double doubled[6] = {-15, -5, -5, 45, 15, 15};
    ExpectBodiesAndDefaultBox(2, std::sqrt(1100.0), doubled);
    double box[6];

    // A block of 100 (diagonal 173) outgrows the view cube from -100/3 to 100/3
    // (diagonal 115): the default box is that cube.
    PX_create_body_entities(part, testsupport::SolidBlockMm(100.0));
    CONSTR_PLANE_default_box(box);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(box[c], -100.0 / 3, kTol);
        EXPECT_NEAR(box[3 + c], 100.0 / 3, kTol);
    }
}

// Only live solid bodies with a kernel body count, and the first body's box
// starts the union: a block at x 20 to 30 beside an asleep block and a block
// whose kernel body is gone gives that block doubled about its centre.
TEST_F(ConstraintPlaneSize, DefaultBoxOfLiveBodiesOnly) {
    const TK_AXIS2_sf_s beside = testsupport::Frame(0.02, 0, 0);
    int away = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.01, 0.01, &beside, &away), TK_ERROR_no_errors);
    const tag_t asleep = PX_create_body_entities(part, testsupport::SolidBlockMm(10.0));
    RM_set_sleep_state(asleep, true);
    int gone = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part, gone);
    TK_ENTITY_delete(1, &gone);
    PX_create_body_entities(part, away);
    const double doubled[6] = {15, -5, -5, 35, 15, 15};
    ExpectBodiesAndDefaultBox(1, std::sqrt(300.0), doubled);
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

// Only solid and face geometry is asked whether it is alive: a line that is not
// (a condemned one) still gives its two ends, and the walk does not fall back.
TEST_F(ConstraintPlaneSize, ALinearConstraintIsNotAskedWhetherItIsAlive) {
    const double origin[3] = {1, 2, 0}, ends[6] = {1, 0, 0, 3, -4, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    RM_condemn_entity_quick(line);
    ASSERT_FALSE(RM_ask_alive_state(line));
    CONSTR_MNGMT_data_t data = Record(origin, 20);
    Add(data, line, CONSTR_GEOM_LINE);
    double corners[12], lo[2], hi[2];
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    Extent(corners, lo, hi);
    // Covered: x from 1 to 3, y from -4 to 2, each side widened by a tenth of the
    // longer side (6).
    EXPECT_NEAR(lo[0], 1 - 0.6, kTol);
    EXPECT_NEAR(hi[0], 3 + 0.6, kTol);
    EXPECT_NEAR(lo[1], -4 - 0.6, kTol);
    EXPECT_NEAR(hi[1], 2 + 0.6, kTol);
}

// A single point widens the box of the origin; a linear first constraint sets
// the box to both its ends, a later one widens it by its start; a datum axis
// gives its end points.
TEST_F(ConstraintPlaneSize, FirstConstraintsAndDatumAxes) {
    double corners[12], lo[2], hi[2];
    const double at[3] = {1, 2, 0};
    CONSTR_MNGMT_data_t data = Record(at, 20);
    Add(data, Point(5, 2, 3), CONSTR_GEOM_POINT);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    Extent(corners, lo, hi);
    // x from 1 to 5, y at 2 only; margins a tenth of 4.
    EXPECT_NEAR(lo[0], 0.6, kTol);
    EXPECT_NEAR(hi[0], 5.4, kTol);
    EXPECT_NEAR(lo[1], 1.6, kTol);
    EXPECT_NEAR(hi[1], 2.4, kTol);
    // A later point widens the box it carries: x from -7 to 5, y from 2 to 9;
    // margins a tenth of 12.
    Add(data, Point(-7, 9, 0), CONSTR_GEOM_POINT);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    Extent(corners, lo, hi);
    EXPECT_NEAR(lo[0], -8.2, kTol);
    EXPECT_NEAR(hi[0], 6.2, kTol);
    EXPECT_NEAR(lo[1], 0.8, kTol);
    EXPECT_NEAR(hi[1], 10.2, kTol);

    const double origin[3] = {0, 0, 0};
    const double first[6] = {1, 1, 0, 4, -2, 0}, later[6] = {-3, 5, 0, 2, 2, 0};
    tag_t a = NULL_TAG, b = NULL_TAG;
    ES_create_line_in_part(part, first, &a);
    ES_create_line_in_part(part, later, &b);
    data = Record(origin, 20);
    Add(data, a, CONSTR_GEOM_LINE);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    Extent(corners, lo, hi);
    // x from 0 to 4, y from -2 to 1; margin 0.4.
    EXPECT_NEAR(lo[0], -0.4, kTol);
    EXPECT_NEAR(hi[0], 4.4, kTol);
    EXPECT_NEAR(lo[1], -2.4, kTol);
    EXPECT_NEAR(hi[1], 1.4, kTol);
    Add(data, b, CONSTR_GEOM_LINE);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    Extent(corners, lo, hi);
    // The later start widens to x -3, y 5: x -3 to 4, y -2 to 5; margin 0.7.
    EXPECT_NEAR(lo[0], -3.7, kTol);
    EXPECT_NEAR(hi[0], 4.7, kTol);
    EXPECT_NEAR(lo[1], -2.7, kTol);
    EXPECT_NEAR(hi[1], 5.7, kTol);

    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {2, 3, 0}, {6, -1, 0});
    data = Record(origin, 20);
    Add(data, axis, CONSTR_GEOM_LINE);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    Extent(corners, lo, hi);
    // x from 0 to 6, y from -1 to 3; margin 0.6.
    EXPECT_NEAR(lo[0], -0.6, kTol);
    EXPECT_NEAR(hi[0], 6.6, kTol);
    EXPECT_NEAR(lo[1], -1.6, kTol);
    EXPECT_NEAR(hi[1], 3.6, kTol);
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

    // A later solid face widens the box by its own box: a point from the far
    // origin, then the face, reach x -5 to 20 and y -5 to 10.
    const double near[3] = {-5, -5, 10};
    data = Record(near, 20);
    Add(data, Point(20, 3, 10), CONSTR_GEOM_POINT);
    Add(data, top, CONSTR_GEOM_PLANE);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    Extent(corners, lo, hi);
    EXPECT_NEAR(lo[0], -5 - 2.5, 1e-6);
    EXPECT_NEAR(hi[0], 20 + 2.5, 1e-6);
    EXPECT_NEAR(lo[1], -5 - 2.5, 1e-6);
    EXPECT_NEAR(hi[1], 10 + 2.5, 1e-6);

    // A point after the face widens the default box (the block doubled about its
    // centre, -5 to 15), not the face's: the box reaches -5 to 15.
    data = Record(origin, 20);
    Add(data, top, CONSTR_GEOM_PLANE);
    Add(data, Point(12, 4, 10), CONSTR_GEOM_POINT);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    Extent(corners, lo, hi);
    for (int d = 0; d < 2; ++d) {
        EXPECT_NEAR(lo[d], -5 - 2, 1e-6) << d;
        EXPECT_NEAR(hi[d], 15 + 2, 1e-6) << d;
    }
    // So does a line after the face: its points widen the default box it carries.
    const double inside[6] = {2, 3, 10, 4, 6, 10};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, inside, &line);
    data = Record(origin, 20);
    Add(data, top, CONSTR_GEOM_PLANE);
    Add(data, line, CONSTR_GEOM_LINE);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    Extent(corners, lo, hi);
    for (int d = 0; d < 2; ++d) {
        EXPECT_NEAR(lo[d], -5 - 2, 1e-6) << d;
        EXPECT_NEAR(hi[d], 15 + 2, 1e-6) << d;
    }
}

// Constraints that leave the box at the origin: a face constraint on a plane
// that is neither a solid face nor a datum plane; a solid edge constraint (kind
// 32) on a solid face; a point constraint on an edge reference (here to a line)
// or on a solid edge itself.
TEST_F(ConstraintPlaneSize, ConstraintsThatAddNothing) {
    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part, block);
    const tag_t face = pxlook(testsupport::FacesOf(block).at(0));
    const tag_t edge = pxlook(testsupport::EdgesOf(block).at(0));
    const double at[3] = {30, 0, 0}, identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plane = NULL_TAG;
    ES_create_plane(at, identity, &plane);
    const double ends[6] = {20, 20, 0, 40, 30, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t toLine = EREF_create(line, NULL_TAG, NULL_TAG);
    ASSERT_NE(toLine, NULL_TAG);
    const double origin[3] = {1, 1, 0};
    const struct {
        tag_t geometry;
        int code;
        bool afterPoint;
    } cases[] = {{plane, CONSTR_GEOM_PLANE, false},
                 {face, CONSTR_GEOM_OTHER, true},
                 {toLine, CONSTR_GEOM_POINT, false},
                 {edge, CONSTR_GEOM_POINT, false}};
    for (const auto& c : cases) {
        CONSTR_MNGMT_data_t data = Record(origin, 20);
        if (c.afterPoint) Add(data, Point(origin[0], origin[1], origin[2]), CONSTR_GEOM_POINT);
        Add(data, c.geometry, c.code);
        double corners[12];
        CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
        for (int i = 0; i < 4; ++i) EXPECT_LT(Distance(corners + 3 * i, origin), kTol) << c.code << " " << i;
    }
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
    // An edge running along x or y away from the origin, so that its box in
    // model lengths differs from its kernel box in x and y.
    int sideways = 0;
    for (const int candidate : testsupport::EdgesOf(block)) {
        const TK_BOX_s box = testsupport::BoxOf(candidate);
        if (box.coord[3] - box.coord[0] + box.coord[4] - box.coord[1] > 0.005 && box.coord[4] > 0.005)
            sideways = candidate;
    }
    ASSERT_NE(sideways, 0);
    Add(data, Point(origin[0], origin[1], origin[2]), CONSTR_GEOM_POINT);
    Add(data, pxlook(sideways), CONSTR_GEOM_OTHER);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, byReference);
    {
        // The union of the origin and the edge's own box, widened by a tenth.
        const TK_BOX_s own = testsupport::BoxOf(sideways);
        const double lo[2] = {std::min(origin[0], own.coord[0] * 1000), std::min(origin[1], own.coord[1] * 1000)};
        const double hi[2] = {std::max(origin[0], own.coord[3] * 1000), std::max(origin[1], own.coord[4] * 1000)};
        const double margin = 0.1 * std::max(hi[0] - lo[0], hi[1] - lo[1]);
        double got_lo[2], got_hi[2];
        Extent(byReference, got_lo, got_hi);
        for (int d = 0; d < 2; ++d) {
            EXPECT_NEAR(got_lo[d], lo[d] - margin, 1e-6) << d;
            EXPECT_NEAR(got_hi[d], hi[d] + margin, 1e-6) << d;
        }
    }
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

    // A tilted plane: origin, normal and axes are all stored (Z the normal).
    data = Record(origin, 1);
    const double extra[6] = {11, 12, 13, 14, 15, 16};
    std::copy(extra, extra + 6, data.plane_extra);
    for (const auto& p : {std::array<double, 3>{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}) {
        Add(data, Point(p[0], p[1], p[2]), CONSTR_GEOM_POINT);
        data.constraints[data.num_constraints - 1].kind = CONSTR_KIND_THROUGH;
    }
    EXPECT_EQ(CONSTR_PLANE_evaluate(&data), CONSTR_SOLVE_SOLVED);
    const double k = 1 / std::sqrt(3.0);
    const double sense = data.normal[0] < 0 ? -1.0 : 1.0;
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(data.normal[c], sense * k, kTol) << c;
        EXPECT_NEAR(data.matrix[6 + c], data.normal[c], kTol) << c;
    }
    EXPECT_NEAR(data.origin[0] + data.origin[1] + data.origin[2], 3.0, kTol) << "on the plane";
    MTX3_s axes{};
    MTX3_init_z(data.normal, &axes);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(data.matrix[i], axes.m[i], kTol) << i;
    // The previous plane is the whole block of 21 doubles, the six after the
    // matrix included; the solve leaves those six as they were.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(data.previous_plane[15 + i], extra[i]) << i;
        EXPECT_EQ(data.plane_extra[i], extra[i]) << i;
    }

    // No plane through the constraints (three points on a line): the failed
    // status is passed on and the record keeps its unsolved plane.
    const double turned[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    const double unsolved[3] = {7, 8, 9};
    data = Record(unsolved, 1);
    std::copy(turned, turned + 9, data.matrix);
    data.normal[0] = 1, data.normal[2] = 0;
    for (const auto& p : {std::array<double, 3>{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}) {
        Add(data, Point(p[0], p[1], p[2]), CONSTR_GEOM_POINT);
        data.constraints[data.num_constraints - 1].kind = CONSTR_KIND_THROUGH;
    }
    EXPECT_EQ(CONSTR_PLANE_evaluate(&data), CONSTR_SOLVE_FAILED);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(data.origin[c], unsolved[c]);
        EXPECT_EQ(data.normal[c], c == 0 ? 1.0 : 0.0);
    }
    for (int i = 0; i < 9; ++i) EXPECT_EQ(data.matrix[i], turned[i]) << i;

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
    // The corners about the origin in the datum plane's own directions, c0 to c1
    // along its first side, c0 to c3 along its second.
    const double h = std::sqrt(300.0) * 1.1;
    const double expected[12] = {2, 4 - h / 2, 0, 4, 4 - h / 2, 0, 4, 4 + h / 2, 0, 2, 4 + h / 2, 0};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(corners[i], expected[i], 1e-6) << i;
    // The solid face first and the datum plane second: rebuilt alike.
    std::swap(data.constraints[0], data.constraints[1]);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(corners[i], expected[i], 1e-6) << i;
    // The other constraint decides: a face reference to a solid face rebuilds
    // alike; a solid face as a kind-32 constraint, a solid edge as a face
    // constraint, or another datum plane leave the datum plane's own corners.
    const tag_t face = pxlook(testsupport::FacesOf(block)[0]);
    const tag_t other = DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 9}, identity);
    const struct {
        tag_t geometry;
        int code;
        bool rebuilt;
    } others[] = {{FREF_create(face, NULL_TAG), CONSTR_GEOM_PLANE, true},
                  {face, CONSTR_GEOM_OTHER, false},
                  {pxlook(testsupport::EdgesOf(block)[0]), CONSTR_GEOM_PLANE, false},
                  {other, CONSTR_GEOM_PLANE, false}};
    for (const auto& o : others) {
        CONSTR_MNGMT_data_t pair = Record(origin, 20);
        Add(pair, datum, CONSTR_GEOM_PLANE);
        Add(pair, o.geometry, o.code);
        CONSTR_PLANE_get_plane_size(NULL_TAG, &pair, corners);
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(corners[3 * i + c], o.rebuilt ? expected[3 * i + c] : set[i][c], 1e-6)
                    << o.code << " " << i << " " << c;
    }
    // A datum plane shrunk to one point has no rectangle to rebuild about the
    // origin: it keeps its own corners (the clamp finds no side directions).
    const tag_t point = DPLANE_create_doubles(part, SO_update_within_modeling, {5, 5, 0}, identity);
    const double single[4][3] = {{5, 5, 0}, {5, 5, 0}, {5, 5, 0}, {5, 5, 0}};
    DPLANE_set_end_points(point, single);
    CONSTR_MNGMT_data_t shrunk = Record(origin, 20);
    Add(shrunk, point, CONSTR_GEOM_PLANE);
    Add(shrunk, face, CONSTR_GEOM_PLANE);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &shrunk, corners);
    for (int i = 0; i < 4; ++i) EXPECT_LT(Distance(corners + 3 * i, single[i]), kTol) << i;
    // A datum plane whose second side runs the other way round (c0 to c3 along
    // -y) keeps both its sides' directions: 3 along x, and 500 along -y clamped
    // to the bodies' bound.
    const tag_t mirrored = DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, identity);
    const double turned[4][3] = {{0, 0, 0}, {3, 0, 0}, {3, -500, 0}, {0, -500, 0}};
    DPLANE_set_end_points(mirrored, turned);
    CONSTR_MNGMT_data_t flipped = Record(origin, 20);
    Add(flipped, mirrored, CONSTR_GEOM_PLANE);
    Add(flipped, face, CONSTR_GEOM_PLANE);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &flipped, corners);
    const double down[12] = {1.5, 4 + h / 2, 0, 4.5, 4 + h / 2, 0, 4.5, 4 - h / 2, 0, 1.5, 4 - h / 2, 0};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(corners[i], down[i], 1e-6) << i;
    // Beside a solid face and a third constraint the datum plane keeps its own
    // corners: the rebuild asks for exactly two constraints.
    std::swap(data.constraints[0], data.constraints[1]);
    Add(data, Point(3, 4, 0), CONSTR_GEOM_POINT);
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    for (int i = 0; i < 4; ++i) EXPECT_LT(Distance(corners + 3 * i, set[i]), kTol) << i;
    DISP_set_active_view_scale(1.0);
}

// The rebuild takes the datum plane's directions wherever the datum plane lies
// (here at z = 5, turned a quarter so that its first side runs along y); without
// a solid body in the part (the face is a sheet's) a side's bound is 5% of the
// part's kernel scale factor, 50 in a millimetre part.
TEST_F(ConstraintPlaneSize, DatumPlaneRebuildWithoutBodies) {
    MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const tag_t datum = DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 5}, identity);
    const double set[4][3] = {{0, 0, 5}, {0, 3, 5}, {-500, 3, 5}, {-500, 0, 5}};
    DPLANE_set_end_points(datum, set);
    double poles[12] = {0, 0, 0, 0.01, 0, 0, 0, 0.01, 0, 0.01, 0.01, 0};
    const int sheet = testsupport::BezierSheet(1, 1, poles);
    PX_create_body_entities(part, sheet);
    int count = -1;
    double bodies[6], diagonal = 0;
    ASSERT_EQ(CONSTR_PLANE_ask_bodies_box(&count, bodies, &diagonal), 0);
    ASSERT_EQ(count, 0) << "a sheet is no solid body";
    const double origin[3] = {1, 1, 5};
    CONSTR_MNGMT_data_t data = Record(origin, 20);
    Add(data, datum, CONSTR_GEOM_PLANE);
    Add(data, pxlook(testsupport::FacesOf(sheet).at(0)), CONSTR_GEOM_PLANE);
    double corners[12];
    CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
    // Sides 3 (kept: above the screen length 1, below the bound) along y and 50
    // along -x, centred on the origin.
    const double expected[12] = {26, -0.5, 5, 26, 2.5, 5, -24, 2.5, 5, -24, -0.5, 5};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(corners[i], expected[i], 1e-6) << i;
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

    // Linear geometry that is gone: a condemned solid edge, a deleted line.
    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part, block);
    const tag_t edge = pxlook(testsupport::EdgesOf(block).at(0));
    RM_condemn_entity_quick(edge);
    const double ends[6] = {0, 0, 0, 30, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    object = TAG_ask_pointer_of_tag(line);
    UPDATE_delete_objects_immediately(1, &object);
    for (const auto& [geometry, code] : {std::pair{edge, CONSTR_GEOM_SOLID_EDGE}, {line, CONSTR_GEOM_LINE}}) {
        data = Record(origin, 20);
        Add(data, geometry, code);
        CONSTR_PLANE_get_plane_size(NULL_TAG, &data, corners);
        for (int i = 0; i < 4; ++i) EXPECT_LT(Distance(corners + 3 * i, origin), kTol) << code;
        CONSTR_PLANE_get_plane_size(plane, &data, corners);
        for (int i = 0; i < 12; ++i) EXPECT_NEAR(corners[i], square[i], kTol) << code << " " << i;
    }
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
