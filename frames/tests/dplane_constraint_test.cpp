// Constraint-defined datum planes: the constraint sets the solver claims, made
// from constraint records and followed through update, parents moved, reload
// and occurrences; what is copied for a constraint.
#include "dplane_constraint_fixture.h"

#include "curves/conic_services.h"

namespace {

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

    // A point on a curve after another constraint is written back the same way.
    OwnedPlaneData records;
    ABC_plane_data_push(&records, DPLANE_CON_PARALLEL, datum, 0.0);
    CURVE_ABC_constraint_s* second = ABC_plane_data_push(&records, DPLANE_CON_POINT_ON_CURVE, circle, 0.0);
    second->help_type = 3;
    second->help[0] = 9.0;
    second->help[3] = M_PI;
    const tag_t after = DPLANE_create_constraint(part.Tag(), SO_update_within_modeling, &records, nullptr);
    ExpectNear3(DPLANE_ask_point(after).data(), -5, 0, 0, 1e-9);
    constraint = Parms(after)->GetConstraintsElem(1);
    constraint->ask_help_data_type(&helpType);
    std::fill(help, help + 6, 0.0);
    constraint->ask_help_data(help);
    EXPECT_EQ(helpType, 2);
    EXPECT_EQ(help[0], 0.0);
    EXPECT_NEAR(help[3], M_PI, 1e-9);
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

    // Skew lines, a line with a direction parallel to it, and two meeting lines
    // among three constraints take no roles either. Their planes cannot be
    // solved, so they are made without an update, on the geometry itself (a map
    // naming each to itself: no copy, which would wait for an update).
    const Case unsolved[] = {
        {"skew", {{DPLANE_CON_THROUGH, x}, {DPLANE_CON_THROUGH, Line({0, 0, 3}, {0, 10, 3})}}, withBit, false},
        {"a line and a direction parallel to it",
         {{DPLANE_CON_THROUGH, x},
          {DPLANE_CON_PERPENDICULAR, DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {0, 5, 0}, {1, 0, 0})}},
         withBit,
         false},
        {"a direction and a line parallel to it",
         {{DPLANE_CON_PERPENDICULAR, DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {0, 5, 0}, {1, 0, 0})},
          {DPLANE_CON_THROUGH, x}},
         withBit,
         false},
        {"two lines and a point",
         {{DPLANE_CON_THROUGH, x}, {DPLANE_CON_THROUGH, y}, {DPLANE_CON_THROUGH, Point({0, 0, 4})}},
         withBit,
         false},
    };
    for (const Case& c : unsolved) {
        SCOPED_TRACE(c.name);
        FREC_set_current_version(c.version);
        OM_tag_map same;
        for (const Con& con : c.cons) same.Insert(con.geometry, con.geometry);
        CONSTR_MNGMT_data_t data;
        ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(Make(c.cons, &same, SO_update_dont_update)), &data), 0);
        EXPECT_EQ(data.version, DPLANE_CONSTRAINT_ALGORITHM_VERSION);
        EXPECT_EQ(data.constraints[1].role, 0);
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
    // The constraints do not project their geometry.
    for (const tag_t made : {plane, direct})
        for (int i = 0; i < 2; ++i) EXPECT_FALSE(Parms(made)->GetConstraintsElem(i)->GetProject()) << i;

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
    EXPECT_EQ(read.Size(), 2u);
    ABC_clean_plane_data(&out);
    OM_tag_map mapped;
    DPLANE_CONSTRAINT_get_plane_data(Parms(again), &out, &mapped);
    EXPECT_EQ(mapped.Lookup(line), referred[0]);
    EXPECT_EQ(mapped.Lookup(p), NULL_TAG);
    EXPECT_EQ(mapped.Lookup(referred[0]), NULL_TAG);
    EXPECT_EQ(mapped.Size(), 1u);  // the point, referred to directly, enters nothing
    ABC_clean_plane_data(&out);
    // Nor does a smart point, which is no copy either.
    const tag_t smart = POINT_create_offset(
        part.Tag(), SO_update_within_modeling, p,
        OFFSET_create_dir_dist(part.Tag(), SO_update_within_modeling,
                               DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, {0, 0, 1}),
                               SCALAR_create_double(part.Tag(), SO_update_within_modeling, 2.0, 1)));
    ASSERT_TRUE(SO_is_so(smart));
    OM_tag_map none;
    DPLANE_CONSTRAINT_get_plane_data(Parms(Make({{DPLANE_CON_THROUGH, smart}, {DPLANE_CON_PARALLEL, datum}})), &out,
                                     &none);
    EXPECT_EQ(out.constraints.items.size(), 2u);
    EXPECT_EQ(none.Size(), 0u);
    ABC_clean_plane_data(&out);

    // An ellipse (a conic of subtype 2) is referred to through a copy too.
    const double values[13] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 1};
    tag_t frame = NULL_TAG, ellipse = NULL_TAG;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ES_create_matrix_in_part(part.Tag(), identity, ES_MATRIX_NEW, &frame);
    CONIC_create_in_part(part.Tag(), 2, values, frame, &ellipse);
    const tag_t onEllipse = Make({{DPLANE_CON_THROUGH, ellipse}}, nullptr, SO_update_dont_update);
    tag_t ellipseCopy = NULL_TAG;
    Parms(onEllipse)->GetConstraintsElem(0)->ask_refering_geom(&ellipseCopy);
    EXPECT_NE(ellipseCopy, ellipse);
    EXPECT_EQ(RM_ask_layer(ellipseCopy), RM_HIDDEN_LAYER);

    // The definition hands a deletion's questions about a constraint's geometry
    // to that constraint: the copy made for it alone goes with it and may not go
    // on its own; asked by another object, the definition keeps its own answers.
    CONSTRAINT* held = Parms(withAxis)->GetConstraintsElem(1);
    auto* copied = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(copies[1]));
    bool traverse = false, allow = true;
    Parms(withAxis)->traverse_on_delete(held, CONSTRAINT::referring_geometryAttId, copied, &traverse);
    Parms(withAxis)->allow_delete(held, CONSTRAINT::referring_geometryAttId, copied, &allow);
    EXPECT_TRUE(traverse);
    EXPECT_FALSE(allow);
    traverse = false;
    allow = true;
    Parms(withAxis)->traverse_on_delete(Parms(withAxis), CONSTRAINT::referring_geometryAttId, copied, &traverse);
    Parms(withAxis)->allow_delete(Parms(withAxis), CONSTRAINT::referring_geometryAttId, copied, &allow);
    EXPECT_FALSE(traverse);
    EXPECT_TRUE(allow);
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

    // An occurrence of a point is referred to as it is, and goes to the solver as
    // a point.
    const tag_t endInAssembly = testsupport::OccurrenceIn(assembly.Tag(), part.Tag(), end, 100);
    ASSERT_NE(endInAssembly, NULL_TAG);
    ABC_plane_data_push(&data, DPLANE_CON_THROUGH, endInAssembly, 0.0);
    ABC_plane_data_push(&data, DPLANE_CON_THROUGH, b, 0.0);
    const tag_t throughOccurrence = DPLANE_create_constraint(assembly.Tag(), SO_update_dont_update, &data, nullptr);
    ABC_clean_plane_data(&data);
    CONSTR_MNGMT_data_t record;
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(throughOccurrence), &record), 0);
    EXPECT_EQ(record.constraints[0].geom, endInAssembly);
    EXPECT_EQ(record.constraints[0].geom_code, CONSTR_GEOM_POINT);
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

}  // namespace
