// Constraint-defined datum planes: the constraint sets the solver claims, made
// from constraint records and followed through update, undo and save and load;
// what is copied for a constraint; the solver record; the fallback plane through
// a line and its failures; the view-sized display square; the constraint list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "core/interpart.h"
#include "startup/startup.h"
#include "curves/ABC.h"
#include "curves/line_definitions.h"
#include "curves/line_services.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "frames/DPLANE.h"
#include "frames/axis.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "frames/dplane_constraint.h"
#include "frames/offset_definitions.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/point.h"
#include "points/point_from_points.h"
#include "show/view_clipping.h"
#include "show/views.h"
#include "solidshape/abc_plane_data.h"
#include "solidshape/datum_constr.h"
#include "timeline/feature_versions.h"
#include "timeline/frec.h"
#include "timeline/edge_refs.h"
#include "timeline/refs.h"
#include "testsupport/block_entities.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;
using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-12;

struct Con {
    int type;
    tag_t geometry;
    double value = 0.0;
};

// Constraint records freed however the test leaves their scope (a refusal raises).
struct OwnedPlaneData : CURVE_ABC_plane_data_s {
    OwnedPlaneData() = default;
    OwnedPlaneData(const OwnedPlaneData&) = delete;
    OwnedPlaneData& operator=(const OwnedPlaneData&) = delete;
    ~OwnedPlaneData() { ABC_clean_plane_data(this); }
};

class ConstraintPlanes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }
    void TearDown() override { DSS_VIEW_close_all(); }

    tag_t Point(Point3 at) {
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part.Tag(), at.data(), &point);
        return point;
    }
    tag_t Line(Point3 a, Point3 b) {
        return LINE_create_two_points(part.Tag(), SO_update_within_modeling, Point(a), Point(b));
    }
    tag_t Datum(Point3 p, Vector3 n) {
        MTX3_s m;
        MTX3_init_z(n.data(), &m);
        return DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, p, m);
    }
    tag_t Make(const std::vector<Con>& cons, OM_tag_map* map = nullptr,
               SO_update_option_t option = SO_update_within_modeling) {
        OwnedPlaneData data;
        for (const Con& c : cons) ABC_plane_data_push(&data, c.type, c.geometry, c.value);
        const tag_t plane = DPLANE_create_constraint(part.Tag(), option, &data, map);
        ABC_clean_plane_data(&data);
        return plane;
    }
    static DPLANE_CONSTRAINT_parms* Parms(tag_t plane) {
        return static_cast<DPLANE_CONSTRAINT_parms*>(SO_ask_parms(plane));
    }
    static void Move(tag_t point, Point3 to) {
        POINT_set_coordinates(point, to);
        UPDATE_log_entity_changed(point);
        UPDATE_do_update();
    }
    // The plane contains the point.
    static void ExpectOnPlane(tag_t plane, Point3 q) {
        const Point3 p = DPLANE_ask_point(plane);
        const Vector3 n = DPLANE_ask_direction(plane);
        EXPECT_NEAR(Math::Dot(q - p, n), 0.0, 1e-9);
    }
    // Normal parallel to the expected one (either sense), unit, and the matrix's Z.
    static void ExpectNormalAlong(tag_t plane, Vector3 expected) {
        const Vector3 n = DPLANE_ask_direction(plane);
        Vector3 e;
        Math::Unit(expected.data(), 1e-12, e.data());
        EXPECT_NEAR(std::abs(Math::Dot(n, e)), 1.0, 1e-12);
        EXPECT_NEAR(Math::Norm(n.data()), 1.0, 1e-12);
        const MTX3_s m = DPLANE_ask_matrix(plane);
        ExpectNear3(m.m + 6, n.x, n.y, n.z, 1e-12);
    }

    testsupport::ScratchPart part{"dplane_constraint.prt"};
};

// Each constraint set the solver claims gives its plane through the datum plane's
// evaluation, and a changed parent moves it at the next update.
TEST_F(ConstraintPlanes, ConstraintSetsTheSolverClaims) {
    const tag_t a = Point({1, 0, 0}), b = Point({0, 2, 0}), c = Point({0, 0, 3});
    const tag_t three = Make({{DPLANE_CON_THROUGH, a}, {DPLANE_CON_THROUGH, b}, {DPLANE_CON_THROUGH, c}});
    ASSERT_EQ(SO_ask_last_update_status(three), SO_update_changed);
    for (const Point3 q : {Point3{1, 0, 0}, Point3{0, 2, 0}, Point3{0, 0, 3}}) ExpectOnPlane(three, q);
    ExpectNormalAlong(three, {6, 3, 2});

    const tag_t direction = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, {1, 1, 0});
    const tag_t perpendicular = Make({{DPLANE_CON_THROUGH, c}, {DPLANE_CON_PERPENDICULAR, direction}});
    ExpectOnPlane(perpendicular, {0, 0, 3});
    ExpectNormalAlong(perpendicular, {1, 1, 0});

    const tag_t datum = Datum({0, 0, 7}, {0, 0, 1});
    const tag_t parallel = Make({{DPLANE_CON_THROUGH, a}, {DPLANE_CON_PARALLEL, datum}});
    ExpectOnPlane(parallel, {1, 0, 0});
    ExpectNormalAlong(parallel, {0, 0, 1});

    // The distance is kept: it becomes the constraint's value scalar.
    const tag_t offset = Make({{DPLANE_CON_DISTANCE, datum, 5.0}});
    ExpectNear3(DPLANE_ask_point(offset).data(), 0, 0, 12, kClose);
    ExpectNormalAlong(offset, {0, 0, 1});

    const tag_t line = Line({0, 0, 0}, {10, 0, 0});
    const tag_t throughLine = Make({{DPLANE_CON_THROUGH, line}, {DPLANE_CON_THROUGH, b}});
    ExpectNormalAlong(throughLine, {0, 0, 1});

    // Parents move the planes at the next update.
    Move(c, {0, 0, 6});
    for (const Point3 q : {Point3{1, 0, 0}, Point3{0, 2, 0}, Point3{0, 0, 6}}) ExpectOnPlane(three, q);
    ExpectOnPlane(perpendicular, {0, 0, 6});
    DPLANE_set_point(datum, {0, 0, -1});
    UPDATE_log_entity_changed(datum);
    UPDATE_do_update();
    ExpectNear3(DPLANE_ask_point(offset).data(), 0, 0, 4, kClose);
    Move(b, {0, 0, 2});
    ExpectNormalAlong(throughLine, {0, 1, 0});

    // The flip flag reverses the solved normal.
    Parms(parallel)->SetFlipFlag(true);
    EXPECT_EQ(Parms(parallel)->update_so(SO_update_mode_initial), SO_update_changed);
    ExpectNear3(DPLANE_ask_direction(parallel).data(), 0, 0, -1, kClose);
}

// A distance from a line with a point: the plane through the point parallel to
// the line at the distance from it, which follows line and point.
TEST_F(ConstraintPlanes, DistanceFromALineThroughAPoint) {
    const tag_t line = Line({0, 0, 0}, {10, 0, 0});
    const tag_t p = Point({0, 0, 5});
    const tag_t plane = Make({{DPLANE_CON_DISTANCE, line, 3.0}, {DPLANE_CON_THROUGH, p}});
    ASSERT_EQ(SO_ask_last_update_status(plane), SO_update_changed);
    // The tangent planes through (0, 0, 5) of the cylinder of radius 3 about X:
    // normals (0, +-4/5, 3/5), pointing away from the line.
    ExpectOnPlane(plane, {0, 0, 5});
    ExpectOnPlane(plane, {7, 0, 5});
    const Vector3 n = DPLANE_ask_direction(plane);
    EXPECT_NEAR(n.x, 0.0, 1e-12);
    EXPECT_NEAR(std::abs(n.y), 0.8, 1e-12);
    EXPECT_NEAR(n.z, 0.6, 1e-12);
    EXPECT_NEAR(Math::Dot(DPLANE_ask_point(plane) - Point3{0, 0, 0}, n), 3.0, 1e-9);

    Move(p, {0, 0, 3});  // on the cylinder: the one plane touching it there
    ExpectNear3(DPLANE_ask_direction(plane).data(), 0, 0, 1, 1e-12);
    ExpectOnPlane(plane, {4, -2, 3});
}

// A point on a curve (type 12) is the curve's point at the stored parameter,
// carrying the curve's tangent: alone it gives the curve's normal plane there,
// with a parallel plane the plane through the point; after each evaluation the
// stored parameter is that of the solved point (help data of the second kind).
TEST_F(ConstraintPlanes, PointOnCurveConstraints) {
    const double data[6] = {0, 2 * M_PI, 0, 0, 0, 5};
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    tag_t circle = NULL_TAG;
    ES_create_arc_in_part(part.Tag(), data, testsupport::NewMatrix(part.Tag(), x, y), &circle);
    auto make = [&](double t, std::vector<Con> more, int helpType = 2) {
        OwnedPlaneData records;
        CURVE_ABC_constraint_s* onCurve = ABC_plane_data_push(&records, DPLANE_CON_POINT_ON_CURVE, circle, 0.0);
        onCurve->help_type = static_cast<unsigned char>(helpType);
        onCurve->help[0] = 9.0;
        onCurve->help[3] = t;
        for (const Con& c : more) ABC_plane_data_push(&records, c.type, c.geometry, c.value);
        const tag_t plane = DPLANE_create_constraint(part.Tag(), SO_update_within_modeling, &records, nullptr);
        ABC_clean_plane_data(&records);
        return plane;
    };
    const tag_t normalPlane = make(M_PI / 2, {});
    ExpectNear3(DPLANE_ask_point(normalPlane).data(), 0, 5, 0, 1e-9);
    ExpectNormalAlong(normalPlane, {1, 0, 0});
    CONSTRAINT* constraint = Parms(normalPlane)->GetConstraintsElem(0);
    int helpType = 0;
    double help[6];
    constraint->ask_help_data_type(&helpType);
    constraint->ask_help_data(help);
    EXPECT_EQ(helpType, 2);
    EXPECT_NEAR(help[3], M_PI / 2, 1e-9);

    const tag_t datum = Datum({0, 0, 7}, {0, 0, 1});
    const tag_t parallel = make(M_PI, {{DPLANE_CON_PARALLEL, datum}});
    ExpectNear3(DPLANE_ask_point(parallel).data(), -5, 0, 0, 1e-9);
    ExpectNormalAlong(parallel, {0, 0, 1});

    // The solve writes the parameter back as data of the second kind alone, also
    // over data of both kinds.
    const tag_t both = make(M_PI / 2, {}, 3);
    constraint = Parms(both)->GetConstraintsElem(0);
    constraint->ask_help_data_type(&helpType);
    std::fill(help, help + 6, 0.0);
    constraint->ask_help_data(help);
    EXPECT_EQ(helpType, 2);
    EXPECT_EQ(help[0], 0.0);
    EXPECT_NEAR(help[3], M_PI / 2, 1e-9);
}

// Two linear constraints carry their roles (first 0, second 1) and the feature
// version in the solver record when the version has the two-linear bit and the
// lines meet or are parallel; skew lines, other sets and versions without the
// bit leave the plane's own version and no roles. The plane's feature's
// algorithm version comes before the session's current one.
TEST_F(ConstraintPlanes, TwoLinearConstraintsCarryTheirRoles) {
    const tag_t x = Line({0, 0, 0}, {10, 0, 0}), y = Line({0, 0, 0}, {0, 10, 0});
    const tag_t parallel = Line({0, 5, 0}, {10, 5, 0});
    const int current = FREC_ask_current_version();
    auto record = [&](std::vector<Con> cons) {
        CONSTR_MNGMT_data_t data;
        EXPECT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(Make(cons)), &data), 0);
        return data;
    };
    struct Case {
        const char* name;
        std::vector<Con> cons;
        int version;  // the session's current version
        bool marked;
    };
    const int withBit = FREC_VERSION_TWO_LINEAR_ROLES | 7;
    const Case cases[] = {
        {"meeting", {{DPLANE_CON_THROUGH, x}, {DPLANE_CON_THROUGH, y}}, withBit, true},
        {"parallel", {{DPLANE_CON_THROUGH, x}, {DPLANE_CON_THROUGH, parallel}}, withBit, true},
        {"without the bit", {{DPLANE_CON_THROUGH, x}, {DPLANE_CON_THROUGH, y}}, 7, false},
        {"a line and a point", {{DPLANE_CON_THROUGH, x}, {DPLANE_CON_THROUGH, Point({0, 5, 0})}}, withBit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FREC_set_current_version(c.version);
        const CONSTR_MNGMT_data_t data = record(c.cons);
        EXPECT_EQ(data.version, c.marked ? c.version : DPLANE_CONSTRAINT_ALGORITHM_VERSION);
        EXPECT_EQ(data.constraints[0].role, 0);
        EXPECT_EQ(data.constraints[1].role, c.marked ? 1 : 0);
    }

    // The plane's feature decides when there is one.
    FREC_set_current_version(withBit);
    const tag_t plane = Make({{DPLANE_CON_THROUGH, x}, {DPLANE_CON_THROUGH, y}});
    const tag_t feature = FREC_create(part.Tag(), 1);
    OM::Object* featureObject = TAG_ask_pointer_of_tag(feature);
    OM_set_array_length(featureObject, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(featureObject, FEATURE_RECORD::outputsAttId, 0, 1, &plane);
    CONSTR_MNGMT_data_t data;
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(plane), &data), 0);
    EXPECT_EQ(data.constraints[1].role, 0);  // the feature's version 0 has no bit
    FREC_set_algorithm_version(feature, FREC_VERSION_TWO_LINEAR_ROLES | 3);
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(plane), &data), 0);
    EXPECT_EQ(data.version, FREC_VERSION_TWO_LINEAR_ROLES | 3);
    EXPECT_EQ(data.constraints[1].role, 1);
    FREC_set_current_version(current);
}

// Lines are referred to through an associative copy made for the constraint;
// points, directions and datum planes directly; a map names geometry to use
// instead and receives the copies made.
TEST_F(ConstraintPlanes, CopiesMadeForConstraints) {
    const tag_t p = Point({0, 5, 0});
    const tag_t datum = Datum({0, 0, 0}, {0, 0, 1});
    const tag_t line = Line({0, 0, 0}, {10, 0, 0});
    OM_tag_map map;
    const tag_t plane = Make({{DPLANE_CON_THROUGH, line}, {DPLANE_CON_THROUGH, p}}, &map);
    tag_t referred[2] = {NULL_TAG, NULL_TAG};
    for (int i = 0; i < 2; ++i) Parms(plane)->GetConstraintsElem(i)->ask_refering_geom(&referred[i]);
    EXPECT_NE(referred[0], line);
    EXPECT_EQ(RM_ask_entity_type(referred[0]), ES_LINE_TYPE);
    EXPECT_EQ(RM_ask_layer(referred[0]), RM_HIDDEN_LAYER);
    EXPECT_EQ(map.Lookup(line), referred[0]);
    EXPECT_EQ(referred[1], p);
    EXPECT_EQ(map.Lookup(p), NULL_TAG);

    // A mapped geometry is used as it is, no copy made.
    const int lines = testsupport::CountOfType(part.Tag(), ES_LINE_TYPE);
    const tag_t again = Make({{DPLANE_CON_THROUGH, line}, {DPLANE_CON_THROUGH, p}}, &map);
    tag_t first = NULL_TAG;
    Parms(again)->GetConstraintsElem(0)->ask_refering_geom(&first);
    EXPECT_EQ(first, referred[0]);
    EXPECT_EQ(testsupport::CountOfType(part.Tag(), ES_LINE_TYPE), lines);

    const tag_t direct = Make({{DPLANE_CON_THROUGH, p}, {DPLANE_CON_PARALLEL, datum}});
    tag_t second = NULL_TAG;
    Parms(direct)->GetConstraintsElem(1)->ask_refering_geom(&second);
    EXPECT_EQ(second, datum);
    EXPECT_EQ(SO_ask_algorithm_version(direct), DPLANE_CONSTRAINT_ALGORITHM_VERSION);
    EXPECT_FALSE(Parms(direct)->GetFlipFlag());

    // The plane data lists type, referred geometry and value of each constraint.
    OwnedPlaneData out;
    DPLANE_CONSTRAINT_get_plane_data(Parms(plane), &out);
    ASSERT_EQ(out.constraints.items.size(), 2u);
    EXPECT_EQ(out.constraints.items[0]->type, DPLANE_CON_THROUGH);
    EXPECT_EQ(out.constraints.items[0]->geometry, referred[0]);
    EXPECT_EQ(out.constraints.items[1]->geometry, p);
    ABC_clean_plane_data(&out);

    // With a map, each copy is entered under the geometry it was made of (a line
    // or a datum axis); geometry referred to directly is not.
    const tag_t daxis = DAXIS_create_doubles(part.Tag(), SO_update_within_modeling, {5, 0, 0}, {5, 1, 0});
    const tag_t withAxis = Make({{DPLANE_CON_THROUGH, line}, {DPLANE_CON_THROUGH, daxis}});
    tag_t copies[2] = {NULL_TAG, NULL_TAG};
    for (int i = 0; i < 2; ++i) Parms(withAxis)->GetConstraintsElem(i)->ask_refering_geom(&copies[i]);
    OM_tag_map read;
    DPLANE_CONSTRAINT_get_plane_data(Parms(withAxis), &out, &read);
    EXPECT_EQ(read.Lookup(line), copies[0]);
    EXPECT_EQ(read.Lookup(daxis), copies[1]);
    ABC_clean_plane_data(&out);
    OM_tag_map mapped;
    DPLANE_CONSTRAINT_get_plane_data(Parms(again), &out, &mapped);
    EXPECT_EQ(mapped.Lookup(line), referred[0]);
    EXPECT_EQ(mapped.Lookup(p), NULL_TAG);
    EXPECT_EQ(mapped.Lookup(referred[0]), NULL_TAG);
    ABC_clean_plane_data(&out);
}

// A plane follows a line it is constrained by when one of the line's end points
// moves, whichever way it keeps the line: through the associative copy made for
// the constraint (a line between two points, a plain line whose ends are edited),
// directly (a map naming the line itself), or through the line a datum axis made
// from the line gives; for each constraint kind that takes a line. Undo puts the
// planes and the copies back.
TEST_F(ConstraintPlanes, PlanesFollowTheirLines) {
    const tag_t start = Point({0, 0, 0}), end = Point({10, 0, 0});
    const tag_t line = LINE_create_two_points(part.Tag(), SO_update_within_modeling, start, end);
    const tag_t other = Line({0, 0, 0}, {0, 10, 0});
    const tag_t b = Point({0, 2, 0});
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t plain = NULL_TAG;
    ES_create_line_in_part(part.Tag(), ends, &plain);
    const tag_t datumY = Datum({0, 0, 0}, {0, 1, 0});
    const tag_t along = DIRR_create_line(part.Tag(), SO_update_within_modeling, line, false);
    const tag_t daxis = DAXIS_create_axis(part.Tag(), SO_update_within_modeling,
                                          AXIS_create_point_dir(part.Tag(), SO_update_within_modeling, start, along));
    OM_tag_map itself;
    itself.Insert(line, line);
    OwnedPlaneData onLine;
    CURVE_ABC_constraint_s* record = ABC_plane_data_push(&onLine, DPLANE_CON_POINT_ON_CURVE, line, 0.0);
    record->help_type = 2;
    record->help[3] = 0.5;

    // Once the end has moved to (10, 0, 5): points the plane holds and its normal.
    struct Case {
        const char* name;
        tag_t plane;
        std::vector<Point3> on;
        Vector3 normal;
    };
    const Case cases[] = {
        {"through the copy",
         Make({{DPLANE_CON_THROUGH, line}, {DPLANE_CON_THROUGH, b}}),
         {{10, 0, 5}, {0, 2, 0}},
         {-1, 0, 2}},
        {"through the line itself",
         Make({{DPLANE_CON_THROUGH, line}, {DPLANE_CON_THROUGH, b}}, &itself),
         {{10, 0, 5}, {0, 2, 0}},
         {-1, 0, 2}},
        {"through a plain line edited",
         Make({{DPLANE_CON_THROUGH, plain}, {DPLANE_CON_THROUGH, b}}),
         {{10, 0, 5}, {0, 2, 0}},
         {-1, 0, 2}},
        {"perpendicular to the line",
         Make({{DPLANE_CON_THROUGH, b}, {DPLANE_CON_PERPENDICULAR, line}}),
         {{0, 2, 0}},
         {2, 0, 1}},
        {"through two lines",
         Make({{DPLANE_CON_THROUGH, line}, {DPLANE_CON_THROUGH, other}}),
         {{10, 0, 5}, {0, 10, 0}},
         {-1, 0, 2}},
        {"through the line, perpendicular to a datum",
         Make({{DPLANE_CON_THROUGH, line}, {DPLANE_CON_PERPENDICULAR, datumY}}),
         {{10, 0, 5}},
         {-1, 0, 2}},
        {"a point on the line",
         DPLANE_create_constraint(part.Tag(), SO_update_within_modeling, &onLine, nullptr),
         {{5, 0, 2.5}},
         {2, 0, 1}},
        {"through a datum axis made from the line",
         Make({{DPLANE_CON_THROUGH, daxis}, {DPLANE_CON_THROUGH, b}}),
         {{10, 0, 5}, {0, 2, 0}},
         {-1, 0, 2}},
    };
    ABC_clean_plane_data(&onLine);
    std::vector<Vector3> before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SO_ask_last_update_status(c.plane), SO_update_changed);
        before.push_back(DPLANE_ask_direction(c.plane));
    }

    const OM_undo_mark_t mark = OM_set_undo_mark();
    POINT_set_coordinates(end, {10, 0, 5});
    UPDATE_log_entity_changed(end);
    LINE_set_end_points(plain, {0, 0, 0}, {10, 0, 5});
    UPDATE_log_entity_changed(plain);
    EXPECT_EQ(UPDATE_do_update(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SO_ask_last_update_status(c.plane), SO_update_changed);
        for (const Point3& q : c.on) ExpectOnPlane(c.plane, q);
        ExpectNormalAlong(c.plane, c.normal);
    }
    tag_t copy = NULL_TAG;
    Parms(cases[0].plane)->GetConstraintsElem(0)->ask_refering_geom(&copy);
    double copyStart[3], copyEnd[3];
    ASSERT_EQ(em20(copy, copyStart, copyEnd), 0);
    ExpectNear3(copyEnd, 10, 0, 5, kClose);

    OM_rollback_to_mark(mark);
    ASSERT_EQ(em20(copy, copyStart, copyEnd), 0);
    ExpectNear3(copyEnd, 10, 0, 0, kClose);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ExpectNear3(DPLANE_ask_direction(cases[i].plane).data(), before[i].x, before[i].y, before[i].z, 0.0);
    }
}

// After a reload the copy made for the constraint still follows its line.
TEST_F(ConstraintPlanes, PlaneFollowsItsLineAfterReload) {
    Make({{DPLANE_CON_THROUGH, Line({0, 0, 0}, {10, 0, 0})}, {DPLANE_CON_THROUGH, Point({0, 2, 0})}});
    const tag_t reopened = part.SaveAndReopen();
    CONTEXT_set_root_part_quiet(reopened);
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(reopened, DPLANE_TYPE, &cycle);
    const tag_t plane = RM_next_entity_by_type(&cycle);
    ASSERT_NE(plane, NULL_TAG);
    tag_t copy = NULL_TAG, start = NULL_TAG, end = NULL_TAG;
    Parms(plane)->GetConstraintsElem(0)->ask_refering_geom(&copy);
    LINE_ask_two_points(IP_ask_defining_entity_of_so(copy), &start, &end);
    ASSERT_NE(end, NULL_TAG);
    Move(end, {10, 0, 5});
    ExpectOnPlane(plane, {10, 0, 5});
    ExpectNormalAlong(plane, {-1, 0, 2});
}

// A plane of an assembly constrained by an occurrence of a line keeps the line
// through a copy of the occurrence (the line placed in the assembly), and follows
// when a change of the line reaches the occurrence.
TEST_F(ConstraintPlanes, PlaneFollowsAnOccurrenceOfALine) {
    const tag_t end = Point({10, 0, 0});
    const tag_t line = LINE_create_two_points(part.Tag(), SO_update_within_modeling, Point({0, 0, 0}), end);
    testsupport::ScratchPart assembly{"dplane_constraint_assembly.prt"};
    const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), part.Tag(), line, 100);
    ASSERT_NE(occurrence, NULL_TAG);
    CONTEXT_set_work_part(assembly.Tag());
    tag_t b = NULL_TAG;
    const double at[3] = {100, 2, 0};
    ES_create_point_in_part(assembly.Tag(), at, &b);
    OwnedPlaneData data;
    ABC_plane_data_push(&data, DPLANE_CON_THROUGH, occurrence, 0.0);
    ABC_plane_data_push(&data, DPLANE_CON_THROUGH, b, 0.0);
    const tag_t plane = DPLANE_create_constraint(assembly.Tag(), SO_update_within_modeling, &data, nullptr);
    ABC_clean_plane_data(&data);
    tag_t copy = NULL_TAG;
    Parms(plane)->GetConstraintsElem(0)->ask_refering_geom(&copy);
    EXPECT_NE(copy, occurrence);
    EXPECT_EQ(RM_ask_entity_type(copy), ES_LINE_TYPE);
    ExpectOnPlane(plane, {110, 0, 0});
    ExpectNormalAlong(plane, {0, 0, 1});

    POINT_set_coordinates(end, {10, 0, 5});
    UPDATE_log_entity_changed(end);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(SO_ask_last_update_status(plane), SO_update_changed);
    ExpectOnPlane(plane, {110, 0, 5});
    ExpectOnPlane(plane, {100, 2, 0});
    ExpectNormalAlong(plane, {-1, 0, 2});
    CONTEXT_set_work_part(part.Tag());
}

// The ways a component's object changes reach a plane built on its occurrence in
// an assembly: a line updated after its end point moved, a line logged for update
// itself, a line evaluated on its own (followed at the next update), and a line
// whose update fails, which leaves the plane out of date where it was instead of
// evaluating it from a stale occurrence.
TEST_F(ConstraintPlanes, PlaneOnAnOccurrenceFollowsEachChangeOfItsPrototype) {
    enum class Change { kLineUpdated, kLineLogged, kLineEvaluatedAlone, kLineFails };
    const struct {
        const char* name;
        Change change;
    } cases[] = {{"line updated", Change::kLineUpdated},
                 {"line logged for update", Change::kLineLogged},
                 {"line evaluated on its own", Change::kLineEvaluatedAlone},
                 {"line fails", Change::kLineFails}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tag_t end = Point({10, 0, 0});
        const tag_t line = LINE_create_two_points(part.Tag(), SO_update_within_modeling, Point({0, 0, 0}), end);
        testsupport::ScratchPart assembly{"dplane_constraint_occurrences.prt"};
        const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), part.Tag(), line, 100);
        ASSERT_NE(occurrence, NULL_TAG);
        CONTEXT_set_work_part(assembly.Tag());
        tag_t b = NULL_TAG;
        const double at[3] = {100, 4, 0};
        ES_create_point_in_part(assembly.Tag(), at, &b);
        OwnedPlaneData data;
        ABC_plane_data_push(&data, DPLANE_CON_THROUGH, occurrence, 0.0);
        ABC_plane_data_push(&data, DPLANE_CON_THROUGH, b, 0.0);
        const tag_t plane = DPLANE_create_constraint(assembly.Tag(), SO_update_within_modeling, &data, nullptr);
        ABC_clean_plane_data(&data);
        ExpectNormalAlong(plane, {0, 0, 1});

        switch (c.change) {
        case Change::kLineUpdated:
            POINT_set_coordinates(end, {10, 0, 5});
            UPDATE_log_entity_changed(end);
            break;
        case Change::kLineLogged:
            POINT_set_coordinates(end, {10, 0, 5});
            UPDATE_log_entity_to_update(line);
            break;
        case Change::kLineEvaluatedAlone:
            POINT_set_coordinates(end, {10, 0, 5});
            EXPECT_EQ(SO_evaluate(line), SO_update_changed);
            break;
        case Change::kLineFails:
            POINT_set_coordinates(end, {0, 0, 0});
            UPDATE_log_entity_changed(end);
            break;
        }
        const int failed = UPDATE_do_update();
        if (c.change == Change::kLineFails) {
            EXPECT_EQ(failed, 1);
            EXPECT_EQ(SO_ask_last_update_status(line), SO_update_failed);
            EXPECT_TRUE(DUC_is_object_out_of_date(plane));
            const std::vector<tag_t>& run = UPDATE_ask_last_order();
            EXPECT_EQ(std::find(run.begin(), run.end(), plane), run.end());
            ExpectOnPlane(plane, {110, 0, 0});
            ExpectNormalAlong(plane, {0, 0, 1});
        } else {
            EXPECT_EQ(failed, 0);
            EXPECT_EQ(SO_ask_last_update_status(plane), SO_update_changed);
            ExpectOnPlane(plane, {110, 0, 5});
            ExpectOnPlane(plane, {100, 4, 0});
            ExpectNormalAlong(plane, {-1, 0, 2});
        }
        CONTEXT_set_work_part(part.Tag());
    }
}

// The record handed to the solver: counts, header words, geometry codes and
// constraint kinds by constraint type, and the distance's expression.
TEST_F(ConstraintPlanes, SolverRecord) {
    const tag_t p = Point({0, 5, 0});
    const tag_t datum = Datum({0, 0, 0}, {0, 0, 1});
    const tag_t direction = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, {0, 0, 1});
    const tag_t plane = Make(
        {{DPLANE_CON_PERPENDICULAR, direction}, {DPLANE_CON_THROUGH, p}, {DPLANE_CON_DISTANCE, datum, 2.5}}, nullptr,
        SO_update_dont_update);
    CONSTR_MNGMT_data_t record;
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(plane), &record), 0);
    EXPECT_EQ(record.num_constraints, 3);
    EXPECT_EQ(record.num_geoms, 3);
    EXPECT_EQ(record.record_kind, 2);
    EXPECT_EQ(record.mode, 0);
    EXPECT_EQ(record.version, DPLANE_CONSTRAINT_ALGORITHM_VERSION);
    const struct {
        tag_t geom;
        int code, kind;
    } expected[3] = {{direction, CONSTR_GEOM_DIRECTION, CONSTR_KIND_PERPENDICULAR},
                     {p, CONSTR_GEOM_POINT, CONSTR_KIND_THROUGH},
                     {datum, CONSTR_GEOM_PLANE, CONSTR_KIND_DISTANCE}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(record.constraints[i].geom, expected[i].geom) << i;
        EXPECT_EQ(record.constraints[i].geom_code, expected[i].code) << i;
        EXPECT_EQ(record.constraints[i].kind, expected[i].kind) << i;
    }
    EXPECT_NE(record.constraints[2].exp, NULL_TAG);
    EXPECT_STREQ(record.constraints[1].exp_name, "0.0");

    // The distance's value and expression name, once its plane is evaluated.
    const tag_t offset = Make({{DPLANE_CON_DISTANCE, datum, 2.5}});
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(offset), &record), 0);
    EXPECT_EQ(record.constraints[0].value, 2.5);
    EXPECT_STREQ(record.constraints[0].exp_name, EXP_ask_name_of_exp_tag(record.constraints[0].exp));

    // Through-plane and parallel constraints are handed on with code 64.
    const tag_t parallel = Make({{DPLANE_CON_THROUGH, p}, {DPLANE_CON_PARALLEL, datum}});
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(parallel), &record), 0);
    EXPECT_EQ(record.constraints[1].geom_code, 64);
    EXPECT_EQ(record.constraints[1].kind, CONSTR_KIND_PARALLEL);

    Parms(parallel)->SetFlipFlag(true);
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(parallel), &record), 0);
    EXPECT_EQ(record.flip, 1);
}

// A face or an edge of a body goes to the solver as the reference that names
// it: a face reference as a plane, an edge reference on a solid as a solid edge;
// an entity without a reference stays itself. A plane through a block's edge and
// a point off it solves through the edge.
TEST_F(ConstraintPlanes, SolidGeometryGoesAsItsReference) {
    const testsupport::BlockEntities block = testsupport::BlockEntitiesMm(part.Tag(), 10.0);
    const tag_t fref = FREF_create(block.y0, NULL_TAG);
    const tag_t eref = EREF_create(block.edge, NULL_TAG, NULL_TAG);
    double start[3], end[3];
    ASSERT_EQ(PX_edge_ask_vertices(block.edge, start, end), 0);
    const Point3 off{start[0] + 3.0 * (end[1] - start[1]) + 1.0, start[1] + 2.0, start[2] + 7.0};
    const tag_t point = Point(off);
    const tag_t plane = Make({{DPLANE_CON_THROUGH, block.edge}, {DPLANE_CON_THROUGH, point}});
    const tag_t onFaces = Make({{DPLANE_CON_THROUGH, block.y0}, {DPLANE_CON_THROUGH, block.x0}}, nullptr,
                               SO_update_dont_update);

    CONSTR_MNGMT_data_t record;
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(plane), &record), 0);
    EXPECT_EQ(record.constraints[0].geom, eref);
    EXPECT_EQ(record.constraints[0].geom_code, CONSTR_GEOM_SOLID_EDGE);
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(onFaces), &record), 0);
    EXPECT_EQ(record.constraints[0].geom, fref);
    EXPECT_EQ(record.constraints[0].geom_code, CONSTR_GEOM_PLANE);
    EXPECT_EQ(record.constraints[1].geom, block.x0);
    EXPECT_EQ(record.constraints[1].geom_code, CONSTR_GEOM_OTHER);

    EXPECT_EQ(SO_ask_last_update_status(plane), SO_update_changed);
    ExpectOnPlane(plane, Point3{start[0], start[1], start[2]});
    ExpectOnPlane(plane, Point3{end[0], end[1], end[2]});
    ExpectOnPlane(plane, off);
}

// Failures raise their codes instead of answering an evaluation status: the
// creator that runs the update fails with them (nothing made), and the update
// engine confines them to the plane. Four constraints fail at every update with
// 1520031; a set the solver refuses and no fallback takes raises 1520030; a
// definition without owner 1520032.
TEST_F(ConstraintPlanes, FailuresRaiseTheirCodes) {
    const tag_t a = Point({0, 0, 0}), b = Point({1, 0, 0}), c = Point({0, 1, 0}), d = Point({0, 0, 1});
    const int planes = testsupport::CountOfType(part.Tag(), DPLANE_TYPE);
    testsupport::RaisedText(DPLANE_ERR_INVALID_CONSTRAINTS, [&] { Make({{1, a}, {1, b}, {1, c}, {1, d}}); });
    EXPECT_EQ(testsupport::CountOfType(part.Tag(), DPLANE_TYPE), planes);

    const tag_t four = Make({{1, a}, {1, b}, {1, c}, {1, d}}, nullptr, SO_update_after_modeling);
    const Point3 p0{0, 0, 0};
    const Vector3 n0{0, 0, 1};
    Point3 p1;
    Vector3 n1;
    auto evaluate = [&](tag_t plane) {
        Parms(plane)->evaluate_dplane_parms(SO_update_mode_normal, &p0, &n0, &p1, &n1);
    };
    testsupport::RaisedText(DPLANE_ERR_INVALID_CONSTRAINTS, [&] { evaluate(four); });
    for (const tag_t moved : {a, b}) {
        UPDATE_log_entity_changed(moved);
        UPDATE_do_update();
        EXPECT_EQ(SO_ask_last_update_status(four), SO_update_failed);
    }

    // Three collinear points: no plane, and the third is no offset point.
    const tag_t collinear = Make({{1, a}, {1, b}, {1, Point({2, 0, 0})}}, nullptr, SO_update_after_modeling);
    EXPECT_EQ(testsupport::RaisedText(DPLANE_ERR_CANNOT_COMPUTE, [&] { evaluate(collinear); }),
              "Cannot compute plane " + std::to_string(collinear));

    auto* orphan = static_cast<DPLANE_CONSTRAINT_parms*>(OM_create_object(DPLANE_CONSTRAINT_parmsClassId));
    testsupport::RaisedText(DPLANE_ERR_INVALID_PARMS,
                            [&] { orphan->evaluate_dplane_parms(SO_update_mode_normal, &p0, &n0, &p1, &n1); });
    OM_delete_object(orphan);

    // Records that are not finite are refused before anything is made.
    const std::size_t objects = OM_ask_object_count();
    OwnedPlaneData bad;
    ABC_plane_data_push(&bad, DPLANE_CON_DISTANCE, a, testsupport::kNaN);
    EXPECT_EQ(
        testsupport::CodeOf([&] { DPLANE_create_constraint(part.Tag(), SO_update_within_modeling, &bad, nullptr); }),
        DPLANE_ERR_INVALID_INPUT);
    ABC_clean_plane_data(&bad);
    EXPECT_EQ(
        testsupport::CodeOf([&] { DPLANE_create_constraint(part.Tag(), SO_update_within_modeling, nullptr, nullptr); }),
        DPLANE_ERR_INVALID_INPUT);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// A point on a line that the solver rejects evaluates through the fallback: the
// plane through the line whose normal is the old normal made perpendicular to the
// line, or, for a line along the old normal, one chosen from the line alone.
TEST_F(ConstraintPlanes, FallbackThroughALine) {
    const tag_t slanted = Line({0, 0, 0}, {10, 0, 10});
    const tag_t onIt = Point({5, 0, 5});
    const tag_t plane = Make({{DPLANE_CON_THROUGH, onIt}, {DPLANE_CON_THROUGH, slanted}});
    ASSERT_EQ(SO_ask_last_update_status(plane), SO_update_changed);
    // The new plane's old normal is (0, 0, 1).
    ExpectNear3(DPLANE_ask_direction(plane).data(), -std::sqrt(0.5), 0, std::sqrt(0.5), kClose);
    ExpectNear3(DPLANE_ask_point(plane).data(), 0, 0, 0, kClose);

    const tag_t upright = Line({1, 1, 0}, {1, 1, 10});
    const tag_t along = Make({{DPLANE_CON_THROUGH, upright}, {DPLANE_CON_THROUGH, Point({1, 1, 4})}});
    ASSERT_EQ(SO_ask_last_update_status(along), SO_update_changed);
    ExpectNear3(DPLANE_ask_direction(along).data(), 0, 1, 0, kClose);
    ExpectNear3(DPLANE_ask_point(along).data(), 1, 1, 0, kClose);

    // A point off the line is solved by the solver itself.
    Move(onIt, {5, 3, 5});
    ExpectOnPlane(plane, {5, 3, 5});
    ExpectNormalAlong(plane, {-1, 0, 1});
}

// Three points whose third is an offset point along a plain direction fall back
// to the plane through the first two; when those two coincide there is no line,
// and the update fails with 1520030 instead of taking an arbitrary plane.
TEST_F(ConstraintPlanes, FallbackThroughTwoPointsAndAnOffsetPoint) {
    const tag_t a = Point({0, 0, 0}), b = Point({4, 0, 0});
    const tag_t direction = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    const tag_t distance = SCALAR_create_double(part.Tag(), SO_update_within_modeling, 2.0, 1);
    const tag_t offset = OFFSET_create_dir_dist(part.Tag(), SO_update_within_modeling, direction, distance);
    const tag_t shifted = POINT_create_offset(part.Tag(), SO_update_within_modeling, b, offset);
    const tag_t plane = Make({{1, a}, {1, b}, {1, shifted}});
    ASSERT_EQ(SO_ask_last_update_status(plane), SO_update_changed);
    ExpectNear3(DPLANE_ask_point(plane).data(), 0, 0, 0, kClose);
    ExpectNear3(DPLANE_ask_direction(plane).data(), 0, 0, 1, kClose);

    const tag_t twice = Make({{1, a}, {1, Point({0, 0, 0})}, {1, shifted}}, nullptr, SO_update_dont_update);
    const Point3 p0{0, 0, 0};
    const Vector3 n0{0, 0, 1};
    Point3 p1;
    Vector3 n1;
    testsupport::RaisedText(DPLANE_ERR_CANNOT_COMPUTE,
                            [&] { Parms(twice)->evaluate_dplane_parms(SO_update_mode_normal, &p0, &n0, &p1, &n1); });
}

// The display corners are a square about the plane's point with sides along its
// X and Y: half-diagonal 25 without a view (equal clipping values), else 1/16 of
// the spread of the view's clipping values, taken at each update.
TEST_F(ConstraintPlanes, DisplaySquareFromTheView) {
    const tag_t a = Point({0, 0, 2});
    const tag_t datum = Datum({0, 0, 0}, {0, 0, 1});
    const tag_t plane = Make({{DPLANE_CON_THROUGH, a}, {DPLANE_CON_PARALLEL, datum}});
    // Corner k lies at the point plus h times unit(sx X + sy Y).
    auto expectSquare = [&](double h, Point3 o) {
        const MTX3_s m = DPLANE_ask_matrix(plane);
        double corners[4][3];
        DPLANE_ask_end_points(plane, corners);
        const double signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
        const double r = h * std::sqrt(0.5);
        for (int k = 0; k < 4; ++k)
            ExpectNear3(corners[k], o.x + r * (signs[k][0] * m.m[0] + signs[k][1] * m.m[3]),
                        o.y + r * (signs[k][0] * m.m[1] + signs[k][1] * m.m[4]),
                        o.z + r * (signs[k][0] * m.m[2] + signs[k][1] * m.m[5]), 1e-12);
    };
    expectSquare(25.0, {0, 0, 2});

    // A view opened shows its clipping values (-24, 24, -32, 32): spread
    // sqrt(48^2 + 56^2 + 64^2), taken at the next update.
    VIEW_base* view = DSS_VIEW_open("Top");
    const double values[4] = {-24, 24, -32, 32};
    ASSERT_TRUE(DSS_VIEW_set_xy_clipping(view, values));
    expectSquare(25.0, {0, 0, 2});
    Move(a, {0, 0, 3});
    expectSquare(0.0625 * std::sqrt(48.0 * 48.0 + 56.0 * 56.0 + 64.0 * 64.0), {0, 0, 3});
    const double bad[4] = {0, testsupport::kNaN, 0, 1};
    EXPECT_FALSE(DSS_VIEW_set_xy_clipping(view, bad));
}

// Each corner is the point plus h times the unit of its own diagonal, to the bit:
// for a turned frame, and for rows of signed zeros, whose opposite diagonals can
// sum to zeros of the same sign (then no corner is the reflection of another).
TEST_F(ConstraintPlanes, DisplayCornersAreEachDiagonalMadeUnit) {
    MTX3_s turned;
    const double z[3] = {1, 2, 3};
    ASSERT_TRUE(MTX3_init_z(z, &turned));
    const MTX3_s zeros{{1, 0.0, 0.0, 0.0, 1, -0.0, -0.0, 0.0, 1}};
    const struct {
        MTX3_s matrix;
        double origin[3];
    } cases[] = {{turned, {1.5, -2, 0.25}}, {zeros, {0.0, -0.0, -0.0}}, {zeros, {-0.0, 0.0, 4}}};
    const double signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    for (const auto& c : cases) {
        double corners[4][3];
        DPLANE_CONSTRAINT_parms_get_end_points_from_origin_and_matrix(c.origin, &c.matrix, corners);
        for (int k = 0; k < 4; ++k) {
            double v[3], u[3];
            for (int d = 0; d < 3; ++d) v[d] = signs[k][0] * c.matrix.m[d] + signs[k][1] * c.matrix.m[3 + d];
            VEC3_unitize(v, Orvo::Numera::kZeroVectorTolerance, nullptr, u);
            for (int d = 0; d < 3; ++d) {
                const double expected = c.origin[d] + 25.0 * u[d];
                EXPECT_EQ(corners[k][d], expected) << k << " " << d;
                EXPECT_EQ(std::signbit(corners[k][d]), std::signbit(expected)) << k << " " << d;
            }
        }
    }
}

// The constraint list counts the non-null constraints with or without an array.
TEST_F(ConstraintPlanes, ConstraintListCountsWithAndWithoutArray) {
    const tag_t datum = Datum({0, 0, 0}, {0, 0, 1});
    const tag_t plane = Make({{DPLANE_CON_THROUGH, Point({0, 0, 1})}, {DPLANE_CON_PARALLEL, datum}});
    int count = -1;
    Parms(plane)->get_constraints(&count, nullptr);
    EXPECT_EQ(count, 2);
    Parms(plane)->SetConstraintsLength(3);  // a null third element
    CONSTRAINT** list = nullptr;
    Parms(plane)->get_constraints(&count, &list);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list[1], Parms(plane)->GetConstraintsElem(1));
    SM_free(list);
    Parms(plane)->get_constraints(&count, nullptr);
    EXPECT_EQ(count, 2);
}

// The plane and its constraints survive undo and save and load, and follow their
// parents afterwards.
TEST_F(ConstraintPlanes, UndoAndSaveAndLoad) {
    const tag_t a = Point({1, 0, 0}), b = Point({0, 1, 0}), c = Point({0, 0, 1});
    const int planes = testsupport::CountOfType(part.Tag(), DPLANE_TYPE);
    const OM_undo_mark_t made = OM_set_undo_mark();
    Make({{1, a}, {1, b}, {1, c}});
    EXPECT_EQ(testsupport::CountOfType(part.Tag(), DPLANE_TYPE), planes + 1);
    OM_rollback_to_mark(made);
    EXPECT_EQ(testsupport::CountOfType(part.Tag(), DPLANE_TYPE), planes);

    const tag_t plane = Make({{1, a}, {1, b}, {1, c}});
    const OM_undo_mark_t moved = OM_set_undo_mark();
    Move(c, {0, 0, 3});
    ExpectOnPlane(plane, {0, 0, 3});
    OM_rollback_to_mark(moved);
    ExpectNormalAlong(plane, {1, 1, 1});

    const tag_t reopened = part.SaveAndReopen();
    CONTEXT_set_root_part_quiet(reopened);
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(reopened, DPLANE_TYPE, &cycle);
    const tag_t loaded = RM_next_entity_by_type(&cycle);
    ASSERT_NE(loaded, NULL_TAG);
    ASSERT_TRUE(OM::IsSubClass(SO_ask_parms(loaded)->GetClassId(), DPLANE_CONSTRAINT_parmsClassId));
    ASSERT_EQ(Parms(loaded)->GetConstraintsLength(), 3);
    ExpectNormalAlong(loaded, {1, 1, 1});
    tag_t third = NULL_TAG;
    Parms(loaded)->GetConstraintsElem(2)->ask_refering_geom(&third);
    Move(third, {0, 0, 3});
    ExpectOnPlane(loaded, {0, 0, 3});
    ExpectOnPlane(loaded, {1, 0, 0});
}

// An update writes the plane's new rows into the matrix that only the plane
// refers to: the part keeps one matrix per plane however often it moves, and
// undo gives the rows back. A matrix that another entity shares stays as it
// is, and the plane takes one of its own; rows that are not orthonormal are
// refused with nothing written.
TEST_F(ConstraintPlanes, UpdatesWriteTheirOwnMatrixAndLeaveASharedOne) {
    const tag_t a = Point({1, 0, 0}), b = Point({0, 1, 0}), c = Point({0, 0, 1});
    const tag_t plane = Make({{1, a}, {1, b}, {1, c}});
    const tag_t own = ES_ask_matrix_tag_of_entity(plane);
    const int matrices = testsupport::CountOfType(part.Tag(), ES_MATRIX_TYPE);
    double before[9], values[9];
    ES_ask_matrix_values_of_entity(plane, before);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    for (double z : {3.0, 5.0, 7.0}) Move(c, {0, 0, z});
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(plane), own);
    EXPECT_EQ(testsupport::CountOfType(part.Tag(), ES_MATRIX_TYPE), matrices);
    ExpectNormalAlong(plane, {7, 7, 1});
    OM_rollback_to_mark(mark);
    ES_ask_matrix_values_of_entity(plane, values);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(values[i], before[i]) << i;
    ExpectNormalAlong(plane, {1, 1, 1});

    const tag_t fixed = Datum({0, 0, 0}, {0, 0, 1});
    ES_set_matrix_of_entity(fixed, own);
    Move(c, {0, 0, 3});
    EXPECT_NE(ES_ask_matrix_tag_of_entity(plane), own);
    ExpectNormalAlong(plane, {3, 3, 1});
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(fixed), own);
    ES_ask_matrix_values_of_entity(fixed, values);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(values[i], before[i]) << i;

    MTX3_s skewed;
    ES_ask_matrix_values_of_entity(plane, skewed.m);
    const MTX3_s kept = skewed;
    skewed.m[1] += 0.5;
    EXPECT_EQ(testsupport::CodeOf([&] { DPLANE__set_matrix(plane, skewed); }), ES_ERR_NOT_ORTHONORMAL);
    ES_ask_matrix_values_of_entity(plane, values);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(values[i], kept.m[i]) << i;
}

// The axes of each plane are the frame of its own new normal when
// planes of different normals update together and when an offset plane follows
// a plane whose normal it shares.
TEST_F(ConstraintPlanes, EachUpdatedPlaneTakesTheFrameOfItsOwnNormal) {
    const tag_t a = Point({1, 0, 0}), b = Point({0, 1, 0}), c = Point({0, 0, 1});
    const tag_t d = Point({2, 0, 0}), e = Point({0, 3, 0});
    const tag_t first = Make({{1, a}, {1, b}, {1, c}});
    const tag_t second = Make({{1, d}, {1, e}, {1, c}});
    const tag_t offset = Make({{DPLANE_CON_DISTANCE, first, 2.0}});
    auto expectOwnFrame = [](tag_t plane) {
        const Vector3 n = DPLANE_ask_direction(plane);
        MTX3_s frame;
        ASSERT_TRUE(MTX3_init_z(n.data(), &frame));
        const MTX3_s m = DPLANE_ask_matrix(plane);
        // The matrix keeps rows X and Y (Z is read as their cross product); the
        // normal is read back unitised, which may move its last bits.
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(m.m[i], frame.m[i], 1e-12) << plane << " row element " << i;
    };
    for (double z : {3.0, -2.0, 0.5}) {
        POINT_set_coordinates(c, {0, 0, z});
        UPDATE_log_entity_changed(c);
        UPDATE_do_update();
        for (tag_t plane : {first, second, offset}) expectOwnFrame(plane);
        ExpectNormalAlong(first, {z, z, 1});
        ExpectNormalAlong(second, {3 * z, 2 * z, 6});
    }
}

// A change told through a constraint of a plane logs the plane when the
// constraint names the changed object as its geometry and the plane holds the
// constraint; a constraint of another plane, or the plane itself as the changed
// object, logs nothing.
TEST_F(ConstraintPlanes, AChangeToldThroughAConstraintLogsOnlyThePlaneHoldingIt) {
    const tag_t a = Point({1, 0, 0}), b = Point({0, 1, 0}), c = Point({0, 0, 1}), d = Point({0, 0, 4});
    const tag_t plane = Make({{1, a}, {1, b}, {1, c}});
    const tag_t other = Make({{1, a}, {1, b}, {1, d}});
    const OM::ChangedFlags data(OM::ChangedFlags::kData);
    auto logs = [&](tag_t of, CONSTRAINT* constraint, tag_t changed) {
        bool logged = false;
        Parms(of)->notify_on_update(constraint, CONSTRAINT::referring_geometryAttId,
                                    static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(changed)), data, &logged);
        return logged;
    };
    CONSTRAINT* own = Parms(plane)->GetConstraintsElem(2);
    CONSTRAINT* foreign = Parms(other)->GetConstraintsElem(2);
    EXPECT_TRUE(logs(plane, own, c));
    EXPECT_FALSE(logs(plane, foreign, d));
    EXPECT_FALSE(logs(plane, own, plane));
}

}  // namespace

// A datum-plane feature's constraint record is its datum plane's: the
// definition's constraints and flip with the plane's exact placement, or no
// constraints for a plane without definition. Written back, only a new flip is
// kept (and the plane, updated within modeling, turns at once); a record that changes a
// constraint is refused with nothing written.
TEST_F(ConstraintPlanes, FeatureConstraintRecordOfTheDatumPlane) {
    const tag_t p = Point({0, 5, 0});
    const tag_t datum = Datum({0, 0, 1}, {0, 0, 1});
    const tag_t plane = Make({{DPLANE_CON_THROUGH, p}, {DPLANE_CON_PARALLEL, datum}});
    const tag_t parms = DATUM_PLANE_PARMS_create(part.Tag(), plane);
    ASSERT_EQ(DATUM_PLANE_PARMS_ask_dplane(parms), plane);

    CONSTR_MNGMT_data_t record;
    ASSERT_EQ(DATUM_CONSTR_get_constraint_data(parms, false, &record), 0);
    EXPECT_EQ(record.num_constraints, 2);
    EXPECT_EQ(record.constraints[0].geom, p);
    EXPECT_EQ(record.constraints[1].kind, CONSTR_KIND_PARALLEL);
    EXPECT_EQ(record.method_type, 0);
    EXPECT_EQ(record.flip, 0);
    const Point3 origin = DPLANE_ask_point(plane);
    const MTX3_s matrix = DPLANE_ask_matrix(plane);
    ExpectNear3(record.origin, origin.x, origin.y, origin.z, 0.0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(record.matrix[i], matrix.m[i]) << i;
    ExpectNear3(record.normal, 0, 0, 1, kClose);

    // A changed constraint or a section flag the plane has no constraint for.
    CONSTR_MNGMT_data_t changed = record;
    changed.constraints[0].geom = datum;
    EXPECT_EQ(DATUM_CONSTR_replace_constraint_data(parms, &changed), DATUM_CONSTR_ERR_NOT_KEPT);
    changed = record;
    changed.num_constraints = 3;
    changed.constraints[2].kind = CONSTR_KIND_SECTION;
    EXPECT_EQ(DATUM_CONSTR_replace_constraint_data(parms, &changed), DATUM_CONSTR_ERR_NOT_KEPT);
    EXPECT_FALSE(Parms(plane)->GetFlipFlag());

    // The flip is kept and the plane turns over.
    changed = record;
    changed.flip = 1;
    EXPECT_EQ(DATUM_CONSTR_replace_constraint_data(parms, &changed), 0);
    EXPECT_TRUE(Parms(plane)->GetFlipFlag());
    EXPECT_NEAR(DPLANE_ask_direction(plane).z, -1.0, kClose);
    ASSERT_EQ(DATUM_CONSTR_get_constraint_data(parms, false, &record), 0);
    EXPECT_EQ(record.flip, 1);

    // A plane without definition: no constraints, its placement, no flip to keep.
    const tag_t fixed = DATUM_PLANE_PARMS_create(part.Tag(), datum);
    ASSERT_EQ(DATUM_CONSTR_get_constraint_data(fixed, false, &record), 0);
    EXPECT_EQ(record.num_constraints, 0);
    ExpectNear3(record.origin, 0, 0, 1, 0.0);
    EXPECT_EQ(DATUM_CONSTR_replace_constraint_data(fixed, &record), 0);
    record.flip = 1;
    EXPECT_EQ(DATUM_CONSTR_replace_constraint_data(fixed, &record), DATUM_CONSTR_ERR_NOT_KEPT);

    // Parameters of no datum-plane feature: refused, the record cleared.
    record.num_constraints = 2;
    EXPECT_EQ(DATUM_CONSTR_get_constraint_data(plane, false, &record), DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE);
    EXPECT_EQ(record.num_constraints, 0);
    EXPECT_EQ(DATUM_CONSTR_replace_constraint_data(NULL_TAG, &record), DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE);
}
