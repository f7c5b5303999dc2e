// Constraint-defined datum planes: the solver record, solid geometry held by
// reference, failures and their codes, the fallback plane through a line, the
// view-sized display square, the constraint list, undo and save and load, the
// matrices updates write, and the datum-plane feature's constraint record.
#include "calculus/bcdf_fits.h"
#include "calculus/curve_handle.h"
#include "dplane_constraint_fixture.h"
#include "testsupport/records.h"

namespace {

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
    // Without an expression the distance is 0, under the name "0.0".
    Parms(offset)->GetConstraintsElem(0)->SetValue(NULL_TAG);
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(offset), &record), 0);
    EXPECT_EQ(record.constraints[0].exp, NULL_TAG);
    EXPECT_EQ(record.constraints[0].value, 0.0);
    EXPECT_STREQ(record.constraints[0].exp_name, "0.0");

    // Geometry that is gone has no geometry code.
    const tag_t gone = Make({{DPLANE_CON_THROUGH, p}}, nullptr, SO_update_dont_update);
    Parms(gone)->GetConstraintsElem(0)->SetReferringGeometry(NULL_TAG);
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(gone), &record), 0);
    EXPECT_EQ(record.constraints[0].geom, NULL_TAG);
    EXPECT_EQ(record.constraints[0].geom_code, 0);

    // Through-plane and parallel constraints are handed on with code 64, the one
    // as a through constraint, the other as a parallel one.
    const tag_t parallel = Make({{DPLANE_CON_THROUGH, p}, {DPLANE_CON_PARALLEL, datum}});
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(parallel), &record), 0);
    EXPECT_EQ(record.constraints[1].geom_code, 64);
    EXPECT_EQ(record.constraints[1].kind, CONSTR_KIND_PARALLEL);
    const tag_t throughPlane = Make({{DPLANE_CON_THROUGH_PLANE, datum}}, nullptr, SO_update_dont_update);
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(throughPlane), &record), 0);
    EXPECT_EQ(record.constraints[0].geom_code, 64);
    EXPECT_EQ(record.constraints[0].kind, CONSTR_KIND_THROUGH);

    // A distance given with an expression hands that expression and its name on.
    OwnedPlaneData named;
    const tag_t exp = EXP_create_exp_tag(part.Tag(), "gap=4");
    ABC_plane_data_push(&named, DPLANE_CON_DISTANCE, datum, 4.0)->exp = exp;
    const tag_t byName = DPLANE_create_constraint(part.Tag(), SO_update_within_modeling, &named, nullptr);
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(byName), &record), 0);
    EXPECT_EQ(record.constraints[0].exp, exp);
    EXPECT_STREQ(record.constraints[0].exp_name, "gap");
    EXPECT_EQ(record.constraints[0].value, 4.0);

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
    // An edge reference named directly that is no edge of a body goes as a line.
    const tag_t onLine = EREF_create(Line({0, 0, 0}, {1, 0, 0}), NULL_TAG, NULL_TAG);
    ASSERT_NE(onLine, NULL_TAG);
    ASSERT_FALSE(EREF_is_solid_eref(onLine));
    const tag_t byReference = Make({{DPLANE_CON_THROUGH, onLine}, {DPLANE_CON_THROUGH, point}}, nullptr,
                                   SO_update_dont_update);
    ASSERT_EQ(DPLANE_CONSTRAINT_fill_record(Parms(byReference), &record), 0);
    EXPECT_EQ(record.constraints[0].geom, onLine);
    EXPECT_EQ(record.constraints[0].geom_code, CONSTR_GEOM_LINE);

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

    // A missing constraint, and a constraint that raises while it is read (a value
    // scalar that carries no expression), fail with 1520031 too.
    const tag_t holed = Make({{1, a}, {1, b}}, nullptr, SO_update_dont_update);
    Parms(holed)->SetConstraintsLength(3);  // a null third element
    testsupport::RaisedText(DPLANE_ERR_INVALID_CONSTRAINTS, [&] { evaluate(holed); });
    const tag_t unread = Make({{DPLANE_CON_DISTANCE, Datum({0, 0, 0}, {0, 0, 1}), 2.0}}, nullptr,
                              SO_update_dont_update);
    Parms(unread)->GetConstraintsElem(0)->SetValue(SCALAR_create_double(part.Tag(), SO_update_within_modeling, 2.0, 1));
    EXPECT_EQ(testsupport::RaisedText(DPLANE_ERR_INVALID_CONSTRAINTS, [&] { evaluate(unread); }),
              "Invalid constraints for plane " + std::to_string(unread));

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
    // A point on a curve whose help data is not finite, and a list holding a null
    // record, after a record that is sound.
    const tag_t curve = Line({0, 0, 0}, {4, 0, 0});
    const std::size_t withCurve = OM_ask_object_count();
    ABC_plane_data_push(&bad, DPLANE_CON_THROUGH, a, 0.0);
    ABC_plane_data_push(&bad, DPLANE_CON_POINT_ON_CURVE, curve, 0.0)->help[3] = testsupport::kNaN;
    EXPECT_EQ(
        testsupport::CodeOf([&] { DPLANE_create_constraint(part.Tag(), SO_update_within_modeling, &bad, nullptr); }),
        DPLANE_ERR_INVALID_INPUT);
    ABC_clean_plane_data(&bad);
    ABC_plane_data_push(&bad, DPLANE_CON_THROUGH, a, 0.0);
    bad.constraints.items.push_back(nullptr);
    EXPECT_EQ(
        testsupport::CodeOf([&] { DPLANE_create_constraint(part.Tag(), SO_update_within_modeling, &bad, nullptr); }),
        DPLANE_ERR_INVALID_INPUT);
    bad.constraints.items.pop_back();
    EXPECT_EQ(OM_ask_object_count(), withCurve);
    // A record that names no geometry is refused too.
    ABC_clean_plane_data(&bad);
    ABC_plane_data_push(&bad, DPLANE_CON_THROUGH, a, 0.0);
    ABC_plane_data_push(&bad, DPLANE_CON_THROUGH, NULL_TAG, 0.0);
    EXPECT_EQ(testsupport::CodeOf([&] { DPLANE_create_constraint(part.Tag(), SO_update_dont_update, &bad, nullptr); }),
              DPLANE_ERR_INVALID_INPUT);
    EXPECT_EQ(OM_ask_object_count(), withCurve);
    // A point on a curve whose geometry is no curve has no point to give the
    // solver: the plane fails with 1520030.
    ABC_clean_plane_data(&bad);
    ABC_plane_data_push(&bad, DPLANE_CON_POINT_ON_CURVE, a, 0.0);
    const tag_t onPoint = DPLANE_create_constraint(part.Tag(), SO_update_dont_update, &bad, nullptr);
    testsupport::RaisedText(DPLANE_ERR_CANNOT_COMPUTE,
                            [&] { Parms(onPoint)->evaluate_dplane_parms(SO_update_mode_normal, &p0, &n0, &p1, &n1); });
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
    // A slanted line (from the first point to the second) takes the new plane's
    // normal (0, 0, 1) made perpendicular to it.
    const tag_t raised = Point({4, 0, 4});
    const tag_t along = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, {1, 0, 1});
    const tag_t further = POINT_create_offset(
        part.Tag(), SO_update_within_modeling, raised,
        OFFSET_create_dir_dist(part.Tag(), SO_update_within_modeling, along, distance));
    const tag_t slanted = Make({{1, a}, {1, raised}, {1, further}});
    ExpectNear3(DPLANE_ask_point(slanted).data(), 0, 0, 0, kClose);
    ExpectNear3(DPLANE_ask_direction(slanted).data(), -std::sqrt(0.5), 0, std::sqrt(0.5), kClose);

    const tag_t twice = Make({{1, a}, {1, Point({0, 0, 0})}, {1, shifted}}, nullptr, SO_update_dont_update);
    const Point3 p0{0, 0, 0};
    const Vector3 n0{0, 0, 1};
    Point3 p1;
    Vector3 n1;
    testsupport::RaisedText(DPLANE_ERR_CANNOT_COMPUTE,
                            [&] { Parms(twice)->evaluate_dplane_parms(SO_update_mode_normal, &p0, &n0, &p1, &n1); });

    // An offset of another kind (three scalars) takes no plane through the line.
    const tag_t xyz[3] = {SCALAR_create_double(part.Tag(), SO_update_within_modeling, 2.0, 1),
                          SCALAR_create_double(part.Tag(), SO_update_within_modeling, 0.0, 1),
                          SCALAR_create_double(part.Tag(), SO_update_within_modeling, 0.0, 1)};
    const tag_t byScalars = POINT_create_offset(
        part.Tag(), SO_update_within_modeling, b,
        OFFSET_create_three_scalars(part.Tag(), SO_update_within_modeling, xyz));
    const tag_t notPlain = Make({{1, a}, {1, b}, {1, byScalars}}, nullptr, SO_update_dont_update);
    testsupport::RaisedText(DPLANE_ERR_CANNOT_COMPUTE,
                            [&] { Parms(notPlain)->evaluate_dplane_parms(SO_update_mode_normal, &p0, &n0, &p1, &n1); });
    // A failed evaluation leaves the presets: the origin and X.
    ExpectNear3(p1.data(), 0, 0, 0, 0);
    ExpectNear3(n1.data(), 1, 0, 0, 0);

    // Nor do sets that are neither three points nor a point and a line: one line
    // twice, a line with two points on it.
    const tag_t line = Line({0, 0, 0}, {4, 0, 0});
    for (const std::vector<Con>& set : {std::vector<Con>{{1, line}, {1, Line({0, 0, 0}, {4, 0, 0})}},
                                        std::vector<Con>{{1, line}, {1, b}, {1, shifted}}}) {
        const tag_t other = Make(set, nullptr, SO_update_after_modeling);
        testsupport::RaisedText(DPLANE_ERR_CANNOT_COMPUTE, [&] {
            Parms(other)->evaluate_dplane_parms(SO_update_mode_normal, &p0, &n0, &p1, &n1);
        });
    }
    // A point on a straight B-curve named directly (no line copied from it): the
    // curve is no line, either way round, so no plane through it is taken.
    unsigned straight = 0;
    {
        const Calc::CurveHandle handle(
            ev09p1(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {4, 0, 0}})));
        ASSERT_EQ(BC_generate_eid(handle.get(), nullptr, 0, &straight), 0);
    }
    const tag_t onCurve = Point({2, 0, 0});
    OM_tag_map direct;
    direct.Insert(straight, straight);
    for (const std::vector<Con>& set :
         {std::vector<Con>{{1, onCurve}, {1, straight}}, std::vector<Con>{{1, straight}, {1, onCurve}}}) {
        const tag_t withAxis = Make(set, &direct, SO_update_dont_update);
        testsupport::RaisedText(DPLANE_ERR_CANNOT_COMPUTE, [&] {
            Parms(withAxis)->evaluate_dplane_parms(SO_update_mode_normal, &p0, &n0, &p1, &n1);
        });
    }
    // The same line twice, in a plane that has not failed an update: two lines
    // are no point and a line either way round.
    OM_tag_map same;
    same.Insert(line, line);
    const tag_t twoLines = Make({{1, line}, {1, line}}, &same, SO_update_dont_update);
    testsupport::RaisedText(DPLANE_ERR_CANNOT_COMPUTE,
                            [&] { Parms(twoLines)->evaluate_dplane_parms(SO_update_mode_normal, &p0, &n0, &p1, &n1); });
}

// A line along the current normal gives no normal to keep: the fallback takes a
// perpendicular from the line alone, projecting Z when x² + y² is the largest of
// the three sums of two squares, else X when y² + z² is (a tie with x² + z²
// included) and beats x² + y², else Y;
// a line along an axis (a sum within the distance tolerance) takes Y for a line
// along Z and Z otherwise. The plane goes through the line's start.
TEST_F(ConstraintPlanes, FallbackPerpendicularOfALineAlongTheNormal) {
    const double r182 = std::sqrt(182.0);
    // Off an axis by less than the distance tolerance: still along the axis.
    const double c = 0.5 * TOLER_ask_distance_tol();
    const struct {
        Vector3 along, normal;
    } cases[] = {{{1, 2, 3}, {13 / r182, -2 / r182, -3 / r182}},
                 {{3, 2, 1}, {-3 / r182, -2 / r182, 13 / r182}},
                 {{2, 1, 3}, {-2 / r182, 13 / r182, -3 / r182}},
                 {{3, 1, 2}, {-3 / r182, 13 / r182, -2 / r182}},  // x² + y² largest but not x² + z²: Y
                 {{1, 3, 2}, {13 / r182, -3 / r182, -2 / r182}},  // y² + z² largest, x² + y² second: X
                 {{1, 1, 2}, {5 / std::sqrt(30.0), -1 / std::sqrt(30.0), -2 / std::sqrt(30.0)}},
                 {{0, 0, 5}, {0, 1, 0}},
                 {{5, 0, 0}, {0, 0, 1}},
                 {{0, 5, 0}, {0, 0, 1}},
                 {{5, 0, c}, {0, 0, 1}},
                 {{0, 5, c}, {0, 0, 1}}};
    const Point3 start{1, 1, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.along.x << ", " << c.along.y << ", " << c.along.z);
        const tag_t line = Line(start, start + c.along);
        const tag_t plane = Make({{DPLANE_CON_THROUGH, line}, {DPLANE_CON_THROUGH, Point(start + 0.5 * c.along)}});
        DPLANE__set_direction(plane, c.along);
        ASSERT_EQ(Parms(plane)->update_so(SO_update_mode_initial), SO_update_changed);
        ExpectNear3(DPLANE_ask_point(plane).data(), 1, 1, 1, kClose);
        ExpectNear3(DPLANE_ask_direction(plane).data(), c.normal.x, c.normal.y, c.normal.z, kClose);
    }
}

// An offset point on a line decides by its offset alone: along a plain direction
// the plane through the line is taken, along a smart one (here through two
// points) none is, though the point lies on the line.
TEST_F(ConstraintPlanes, AnOffsetPointOnALineFallsBackOnlyAlongAPlainDirection) {
    const tag_t line = Line({0, 0, 0}, {10, 0, 0});
    const tag_t base = Point({2, 0, 0});
    const tag_t distance = SCALAR_create_double(part.Tag(), SO_update_within_modeling, 3.0, 1);
    const tag_t ends[2] = {Point({0, 0, 0}), Point({1, 0, 0})};
    const tag_t plain = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    const tag_t smart = DIRR_create_two_points(part.Tag(), SO_update_within_modeling, ends);
    ASSERT_TRUE(SO_is_so(smart));
    const Point3 p0{0, 0, 0};
    const Vector3 n0{0, 1, 1};
    for (const tag_t direction : {plain, smart}) {
        const tag_t offset = OFFSET_create_dir_dist(part.Tag(), SO_update_within_modeling, direction, distance);
        const tag_t shifted = POINT_create_offset(part.Tag(), SO_update_within_modeling, base, offset);
        double at[3];
        ES_ask_coordinates_of_point(shifted, at);
        ExpectNear3(at, 5, 0, 0, kClose);
        const tag_t plane = Make({{DPLANE_CON_THROUGH, shifted}, {DPLANE_CON_THROUGH, line}}, nullptr,
                                 SO_update_dont_update);
        Point3 p1;
        Vector3 n1;
        auto evaluate = [&] { Parms(plane)->evaluate_dplane_parms(SO_update_mode_normal, &p0, &n0, &p1, &n1); };
        if (direction == plain) {
            evaluate();
            ExpectNear3(p1.data(), 0, 0, 0, kClose);
            ExpectNear3(n1.data(), 0, std::sqrt(0.5), std::sqrt(0.5), kClose);
        } else {
            testsupport::RaisedText(DPLANE_ERR_CANNOT_COMPUTE, evaluate);
        }
    }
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
    // A small view gives a square under one unit: (-4, 4, -0.5, 0.5), h = 0.58.
    const double small[4] = {-4, 4, -0.5, 0.5};
    ASSERT_TRUE(DSS_VIEW_set_xy_clipping(view, small));
    Move(a, {0, 0, 4});
    expectSquare(0.0625 * std::sqrt(64.0 + 4.5 * 4.5 + 1.0), {0, 0, 4});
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
    // The plane data lists the constraints that are there.
    OwnedPlaneData out;
    DPLANE_CONSTRAINT_get_plane_data(Parms(plane), &out);
    ASSERT_EQ(out.constraints.items.size(), 2u);
    EXPECT_EQ(out.constraints.items[1]->type, DPLANE_CON_PARALLEL);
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
