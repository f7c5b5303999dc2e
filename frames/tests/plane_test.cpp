// The plane entity and its constraint definitions: creation, the record
// accessors and writers with their refusals, the reversed-normal rule, planes
// solved from associative parents through update, undo and save and load, the
// update's own tolerances, the offset and its expression, the evaluation origin,
// the modification watch, fixing, the legacy entries and the legacy method types.
#include <gtest/gtest.h>

#include "plane_fixture.h"

TEST_F(Planes, APlaneFromPointAndDirectionIsAnUnassociatedMethodZeroPlane) {
    const tag_t plane = Fixed({1, 2, 3}, {0, 0, 2});
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 2, 3, 0.0);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, 1, 0.0);
    ExpectConsistent(plane);
    PLANE_CONSTR_parms* parms = Parms(plane);
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(parms->ask_type(), 0);
    EXPECT_EQ(parms->GetZwVersion(), kPlaneDataVersion);
    EXPECT_FALSE(parms->ask_flip());
    EXPECT_EQ(parms->GetConstraintsLength(), 0);
    EXPECT_FALSE(PLANE_is_associative(plane));
    EXPECT_TRUE(PLANE__is_constraint_based(plane));
    EXPECT_FALSE(PLANE__is_cae(plane));
    // Its setters may be used, and an update keeps what they wrote.
    PLANE_set_point(plane, {4, 5, 6});
    UPDATE_log_entity_changed(plane);
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(plane), 4, 5, 6, 0.0);
    char* icon = Object(plane)->ask_icon_name();
    char* journal = Object(plane)->ask_journal_class_name();
    EXPECT_STREQ(icon, "plane");
    EXPECT_STREQ(journal, "Plane");
    SM_free(icon);
    SM_free(journal);
}

TEST_F(Planes, WritersRefuseWhatIsNoPlaneChangingNothing) {
    const tag_t plane = Fixed({1, 2, 3}, {0, 1, 0});
    const tag_t point = Point(0, 0, 0);
    auto state = [&] { return State(plane); };
    const MTX3_s broken{{1, 0, 0, 0, 1, 0, 0, 0, testsupport::kNaN}};
    const std::vector<testsupport::CodedRefusalCase> cases = {
        {"origin not finite", PLANE_ERR_INVALID_INPUT,
         [&] {
             PLANE_set_point(plane, {testsupport::kNaN, 0, 0});
         },
         state},
        {"normal not finite", PLANE_ERR_INVALID_INPUT,
         [&] {
             PLANE_set_direction(plane, {0, testsupport::kInf, 0});
         },
         state},
        {"zero normal", PLANE_ERR_ZERO_NORMAL,
         [&] {
             PLANE_set_direction(plane, {0, 0, 0});
         },
         state},
        {"matrix not finite", ES_ERR_NOT_ORTHONORMAL, [&] { PLANE__set_matrix_s(plane, broken); }, state},
        {"creation at no point", PLANE_ERR_INVALID_INPUT,
         [&] {
             Fixed({testsupport::kNaN, 0, 0}, {0, 0, 1});
         },
         state},
        {"creation with a zero normal", PLANE_ERR_ZERO_NORMAL,
         [&] {
             Fixed({0, 0, 0}, {0, 0, 0});
         },
         state},
        // The tag-level accessors verify the class: a point is no plane.
        {"a point read as a plane", OM::kBadObjectError, [&] { PLANE_ask_point(point); }, state},
        {"a point written as a plane", OM::kBadObjectError,
         [&] {
             PLANE_set_point(point, {1, 1, 1});
         },
         state},
        {"the null tag", OM::kBadObjectError, [&] { PLANE_ask_matrix(NULL_TAG); }, state},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

TEST_F(Planes, ANewNormalIsStoredUnitAndAReversalKeepsTheXAxis) {
    const tag_t plane = Fixed({0, 0, 0}, {0, 0, 1});
    MTX3_s turned{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    PLANE__set_matrix_s(plane, turned);
    // Exactly reversed: X kept, Y negated.
    PLANE_set_direction(plane, {0, 0, -1});
    MTX3_s m = PLANE_ask_matrix(plane);
    const std::vector<double> reversed = {0, 1, 0, 1, 0, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], reversed[i], kTol) << i;
    // Any other normal, also a non-unit one, gives a matrix from the normal alone,
    // and the record holds it unit.
    PLANE_set_direction(plane, {0, 3, 4});
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0.6, 0.8, kTol);
    ExpectConsistent(plane);
    m = PLANE_ask_matrix(plane);
    EXPECT_NEAR(Math::Dot(m.m, m.m + 3), 0.0, kTol);
}

TEST_F(Planes, AThreePointPlaneFollowsItsPointsThroughUpdateUndoAndReload) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    EXPECT_TRUE(PLANE_is_associative(plane));
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, 1, kTol);
    EXPECT_EQ(Parms(plane)->GetConstraintsLength(), 3);
    const int matrices = testsupport::CountOfType(part.Tag(), ES_MATRIX_TYPE);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    Move(c, {0, 10, 10});
    const double cNow[3] = {0, 10, 10};
    EXPECT_LT(Distance(plane, cNow), kTol);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, -std::sqrt(0.5), std::sqrt(0.5), kTol);
    ExpectConsistent(plane);
    OM_rollback_to_mark(mark);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, 1, kTol);

    // Updates replace the matrix entity each time without leaving the old ones.
    for (int i = 1; i <= 100; ++i) Move(a, {0, 0, 0.01 * i});
    EXPECT_EQ(testsupport::CountOfType(part.Tag(), ES_MATRIX_TYPE), matrices);

    const tag_t reopened = part.SaveAndReopen();
    CONTEXT_set_root_part_quiet(reopened);
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(reopened, ES_PLANE_TYPE, &cycle);
    const tag_t loaded = RM_next_entity_by_type(&cycle);
    ASSERT_NE(loaded, NULL_TAG);
    OM::Object** constraints = nullptr;
    ASSERT_EQ(Parms(loaded)->GetConstraintsParms(&constraints), 3);
    const tag_t loadedB = OM_ask_tag(constraints[1], CONSTR_PARMS::geomAttId);
    SM_free(constraints);
    Move(loadedB, {10, 0, -5});
    const double bNow[3] = {10, 0, -5};
    EXPECT_LT(Distance(loaded, bNow), kTol);
}

// With the flags "DATUM_UPDATE" and "DATUM_DEBUG" set, checking updates log the
// plane before and after and each evaluation's origin and normal; without
// checking, or without the flags, nothing is logged.
TEST_F(Planes, DebugFlagsLogTheUpdate) {
    const tag_t a = Point(0, 0, 0), b = Point(1, 0, 0), c = Point(0, 1, 0);
    Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    const auto update = [&](double z) { return [&, z] { Move(a, {0, 0, z}); }; };
    EXPECT_EQ(testsupport::LogAt(1, update(1)), "");
    RDEBUG_set_flag("DATUM_UPDATE", 1);
    RDEBUG_set_flag("DATUM_DEBUG", 1);
    EXPECT_EQ(testsupport::LogAt(0, update(2)), "");
    const std::string text = testsupport::LogAt(1, update(3));
    // The evaluation logs the solved normal: through (0, 0, 3), (2, 0, 0) and
    // (0, 1, 0) it is (3, 6, 2) / 7.
    const std::string tilted = testsupport::LogAt(1, [&] { Move(b, {2, 0, 0}); });
    EXPECT_NE(tilted.find("vector[0.428571,0.857143,0.285714]"), std::string::npos) << tilted;
    RDEBUG_set_flag("DATUM_UPDATE", 0);
    RDEBUG_set_flag("DATUM_DEBUG", 0);
    for (const char* line : {"++++++++++++++++++++DATUM_UPDATE (PLANE_parms::update_so):",
                             "[Master_Feature_Time_Stamp = Error()", "new_origin", "so_plane_normal", "old_matrix",
                             "-------------------------------end_so_plane", "Thru_Object[Linear Edge]"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_LT(text.find("Thru_Object"), text.find("DATUM_UPDATE"));
}

// The update keeps its own fixed tolerances and does not consult its mode: a
// move below them is no change, even for the initial update.
TEST_F(Planes, TheUpdateWritesOnlyAChangeAboveItsOwnTolerances) {
    const tag_t a = Point(1, 1, 1), b = Point(11, 1, 1), c = Point(1, 11, 1);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    POINT_set_coordinates(a, {1 + 5e-11, 1, 1});
    EXPECT_EQ(Parms(plane)->update_so(SO_update_mode_initial), SO_update_unchanged);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 1, 1, 0.0);
    POINT_set_coordinates(a, {1.001, 1, 1});
    EXPECT_EQ(Parms(plane)->update_so(SO_update_mode_normal), SO_update_changed);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1.001, 1, 1, 0.0);
}

// A solve that fails leaves the plane as it was: its update fails, while the
// plane's own evaluate still answers 1.
TEST_F(Planes, AFailedSolveLeavesThePlaneAndEvaluateStillAnswersOne) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    const std::vector<double> before = State(plane);
    Move(c, {20, 0, 0});  // collinear
    EXPECT_EQ(State(plane), before);
    EXPECT_EQ(Parms(plane)->update_so(SO_update_mode_normal), SO_update_failed);
    EXPECT_EQ(Object(plane)->evaluate(), 1);
    EXPECT_EQ(State(plane), before);
    EXPECT_EQ(Object(Fixed({0, 0, 0}, {0, 0, 1}))->evaluate(), 1);
    tag_t bare = NULL_TAG;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double origin[3] = {0, 0, 0};
    es4601(origin, identity, &bare);
    EXPECT_EQ(Object(bare)->evaluate(), -1);
}

// Planes on faces of bodies, read through their face entities in millimetres:
// tangent to a cylinder (radius 5, height 20, about Z) through a point, parallel
// to a block's face through a point, a datum plane parallel to that face, and a
// plane tangent to a second cylinder whose side face's tag is also the number of
// a planar kernel face (the cylinder is read, not that face). Each plane is
// checked by the points it must contain and its normal.
TEST_F(Planes, PlanesOnFacesOfBodiesAreSolvedInPartUnits) {
    const tag_t side = CylinderSide(5, 20);
    const testsupport::BlockEntities block = testsupport::BlockEntitiesMm(part.Tag(), 10);
    const tag_t colliding = CylinderSideNumberingAPlanarKernelFace(5, 20);
    ASSERT_NE(side, NULL_TAG);
    ASSERT_NE(colliding, NULL_TAG);
    const tag_t through = Point(13, 0, 7), beside = Point(3, 4, 5);
    // The tangent from (13, 0, 7) touches the cylinder at (25, 60, z) / 13.
    const Vector3 tangentNormal{5.0 / 13, 12.0 / 13, 0};
    const std::vector<Point3> onTangent = {{13, 0, 7}, {25.0 / 13, 60.0 / 13, 0}, {25.0 / 13, 60.0 / 13, 20}};
    const auto datum = [&](tag_t face) {
        CURVE_ABC_plane_data_s data;
        ABC_plane_data_push(&data, DPLANE_CON_PARALLEL, face, 0.0);
        ABC_plane_data_push(&data, DPLANE_CON_THROUGH, beside, 0.0);
        tag_t plane = NULL_TAG;
        EXPECT_EQ(
            CodeOf([&] { plane = DPLANE_create_constraint(part.Tag(), SO_update_within_modeling, &data, nullptr); }),
            0);
        ABC_clean_plane_data(&data);
        return plane;
    };
    struct Row {
        const char* name;
        tag_t plane;
        bool isDatum;
        Vector3 normal;
        std::vector<Point3> on;
    };
    const tag_t tangent = Defined(13, {{side, CONSTR_KIND_TANGENT}, {through, CONSTR_KIND_THROUGH}});
    const tag_t parallel = Defined(6, {{block.xSize, CONSTR_KIND_PARALLEL}, {beside, CONSTR_KIND_THROUGH}});
    const tag_t tangentColliding = Defined(13, {{colliding, CONSTR_KIND_TANGENT}, {through, CONSTR_KIND_THROUGH}});
    const std::vector<Point3> onParallel = {{3, 4, 5}, {3, -10, 50}};
    const Row rows[] = {
        {"tangent to a cylinder", tangent, false, tangentNormal, onTangent},
        {"parallel to a block's face", parallel, false, {1, 0, 0}, onParallel},
        {"datum plane parallel to a block's face", datum(block.xSize), true, {1, 0, 0}, onParallel},
        {"tangent to a cylinder whose tag numbers a planar kernel face", tangentColliding, false, tangentNormal,
         onTangent},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.plane == NULL_TAG) continue;
        const Point3 origin = row.isDatum ? DPLANE_ask_point(row.plane) : PLANE_ask_point(row.plane);
        const Vector3 normal = row.isDatum ? DPLANE_ask_direction(row.plane) : PLANE_ask_direction(row.plane);
        testsupport::ExpectNear3(normal, row.normal.x, row.normal.y, row.normal.z, 1e-9);
        for (const Point3& q : row.on) EXPECT_NEAR(Math::Dot(q - origin, normal), 0.0, 1e-9) << q.x << ", " << q.z;
    }
}

TEST_F(Planes, AnOffsetPlaneFollowsItsExpressionAndKeepsItsEvaluationOrigin) {
    const tag_t base = Fixed({0, 0, 2}, {0, 0, 1});
    const tag_t distance = EXP_create_exp_tag(part.Tag(), "gap=10");
    const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 0, distance}});
    testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 12, kTol);
    PLANE_CONSTR_parms* parms = Parms(plane);
    EXPECT_EQ(parms->ask_exp(), distance);
    EXPECT_EQ(parms->GetValue(), "10");
    char* value = parms->ask_value();
    EXPECT_STREQ(value, "10");
    SM_free(value);
    parms->SetValue("25");
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 27, kTol);
    // The base plane moves: the offset plane follows.
    PLANE_set_point(base, {0, 0, -3});
    UPDATE_log_entity_changed(base);
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 22, kTol);

    // An offset of the definition itself moves the plane on; the evaluation
    // origin is where it stood before.
    const tag_t shift = EXP_create_exp_tag(part.Tag(), "shift=4");
    parms->SetOffset(shift);
    UPDATE_log_entity_to_update(plane);
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 26, kTol);
    double origin[3];
    Object(plane)->GetEvaluationOrigin(origin);
    testsupport::ExpectNear3(origin, 0, 0, 22, kTol);

    // Fixing drops the offset (logged for deletion) and the associative definition.
    Object(plane)->set_fixed();
    EXPECT_EQ(SO_ask_parms(plane), nullptr);
    UPDATE_do_update();
    EXPECT_EQ(TAG_ask_pointer_of_tag(shift), nullptr);
    // A definition that is not associative stays.
    const tag_t fixed = Fixed({0, 0, 0}, {1, 0, 0});
    Object(fixed)->set_fixed();
    EXPECT_NE(SO_ask_parms(fixed), nullptr);
}

TEST_F(Planes, EvaluationOriginOfAPlaneWithoutDefinitionIsItsOrigin) {
    tag_t plane = NULL_TAG;
    const double origin[3] = {1, 2, 3};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    es4601(origin, identity, &plane);
    double got[3] = {0, 0, 0};
    Object(plane)->GetEvaluationOrigin(got);
    testsupport::ExpectNear3(got, 1, 2, 3, 0.0);
    // A stored one is kept until cleared.
    const double stored[3] = {7, 8, 9};
    Object(plane)->SetEvaluationOrigin(stored, false);
    Object(plane)->GetEvaluationOrigin(got);
    testsupport::ExpectNear3(got, 7, 8, 9, 0.0);
    Object(plane)->SetEvaluationOrigin(nullptr, true);
    EXPECT_FALSE(Object(plane)->HasStoredEvaluationOrigin());
    // The offset handle: untouched output while none is stored.
    double handle[3] = {-1, -1, -1};
    Object(plane)->GetOffsetHandleOrigin(handle);
    EXPECT_EQ(handle[0], -1);
    Object(plane)->SetOffsetHandleOrigin(stored);
    Object(plane)->GetOffsetHandleOrigin(handle);
    testsupport::ExpectNear3(handle, 7, 8, 9, 0.0);
}

TEST_F(Planes, TheModificationWatch) {
    const tag_t plane = Fixed({0, 0, 0}, {0, 0, 1});
    PLANE* object = Object(plane);
    // Unwatched, a plane answers modified (after a failing assertion when checking).
    if (MACH__checking_level == 0) {
        EXPECT_TRUE(object->WasModified());
    }
    object->MarkAsModified();
    EXPECT_FALSE(object->HasModifiedFlag());
    object->WatchModifications(true);
    EXPECT_FALSE(object->WasModified());
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    PLANE__set_data(plane, &data);
    EXPECT_TRUE(object->WasModified());
    object->WatchModifications(true);  // an existing mark is kept
    EXPECT_TRUE(object->WasModified());
    object->WatchModifications(false);
    EXPECT_FALSE(object->HasModifiedFlag());
}

// An existing matrix whose Z row is opposite to the normal is never shared:
// the plane gets a matrix of its own whose Z row is its normal.
TEST_F(Planes, LegacyCreationNeverTakesAnOppositeMatrix) {
    const double opposite[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    tag_t existing = NULL_TAG;
    ES_create_matrix_in_part(part.Tag(), opposite, ES_MATRIX_NEW, &existing);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double origin[3] = {1, 2, 3};
    tag_t plane = NULL_TAG;
    es4601(origin, identity, &plane);
    EXPECT_NE(ES_ask_matrix_tag_of_entity(plane), existing);
    ExpectConsistent(plane);
    EXPECT_EQ(PLANE_ask_matrix(plane).m[8], 1.0);
    EXPECT_EQ(SO_ask_parms(plane), nullptr);
    double read[3];
    es4611(&plane, read);
    testsupport::ExpectNear3(read, 1, 2, 3, 0.0);
    const double record[6] = {4, 5, 6, 0, 0, 1};
    es4620(&plane, record);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 4, 5, 6, 0.0);
}

TEST_F(Planes, OlderMethodTypesAreReportedAsTheDialogsKnowThem) {
    const tag_t hinge = Point(0, 0, 0);
    const tag_t ground = Fixed({0, 0, 0}, {0, 0, 1});
    struct Case {
        int version, kind, role, reported;
    };
    // Angle planes (20): newer data by the angle constraint's side, older data by
    // its kind.
    for (const Case& c :
         {Case{kPlaneDataVersion, CONSTR_KIND_ANGLE, 1, 9}, Case{kPlaneDataVersion, CONSTR_KIND_ANGLE, 2, 5},
          Case{kPlaneDataVersion, CONSTR_KIND_ANGLE, 0, 20}, Case{kPlaneDataVersion, CONSTR_KIND_PERPENDICULAR, 1, 20},
          Case{kPlaneDataVersion, CONSTR_KIND_PARALLEL, 2, 20}, Case{1000, CONSTR_KIND_PERPENDICULAR, 0, 9},
          Case{1000, CONSTR_KIND_PARALLEL, 0, 5}, Case{1000, CONSTR_KIND_ANGLE, 0, 20}}) {
        const tag_t plane = Defined(20, {{hinge, CONSTR_KIND_THROUGH}, {ground, c.kind, 30, NULL_TAG, c.role}},
                                    SO_update_dont_update, c.version);
        CONSTR_MNGMT_data_t data;
        PLANE__ask_data(plane, &data);
        EXPECT_EQ(data.method_type, c.reported) << c.version << " " << c.kind << " " << c.role;
        EXPECT_EQ(data.mode, c.version < kPlaneModeTwoVersion ? 2 : 1);
        EXPECT_EQ(Parms(plane)->ask_type(), 20);
    }
    // With a second entry of first number 0 the first entry decides.
    const tag_t swapped = Defined(20, {{ground, CONSTR_KIND_ANGLE, 30, NULL_TAG, 1}, {hinge, CONSTR_KIND_THROUGH}},
                                  SO_update_dont_update, kPlaneDataVersion);
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(swapped, &data);
    EXPECT_EQ(data.method_type, 9);
}

// The translucency preference: the first ask reads the user's preference over
// the value kept before it; later asks answer the kept value; a change redraws
// datum planes, grids and selection planes once each; setting the kept value
// redraws nothing.
TEST_F(Planes, TranslucencyPreference) {
    const auto redraws = [] {
        std::vector<std::string> calls;
        for (const auto& change : Show::DisplayChanges()) calls.push_back(change.call);
        Show::ClearDisplayChanges();
        return calls;
    };
    const std::vector<std::string> all = {"DATUM_plane_regenerate_display_all",
                                          "SKELETON_BoundedGrid_RegenerateDisplayAll",
                                          "SKELETON_EntitySelectionPlane_RegenerateDisplayAll"};
    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t datum = DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, identity);
    SETTINGS_set_logical("Disable_Plane_Translucency", true);
    Show::ClearDisplayChanges();
    // The kept value starts false: setting it redraws nothing, and the first ask
    // answers the user's preference over it.
    PLANE__set_disable_translucency_preference(false);
    EXPECT_TRUE(redraws().empty());
    EXPECT_TRUE(PLANE__ask_disable_translucency_preference());
    SETTINGS_set_logical("Disable_Plane_Translucency", false);
    EXPECT_TRUE(PLANE__ask_disable_translucency_preference());
    PLANE__set_disable_translucency_preference(true);
    EXPECT_TRUE(redraws().empty());
    PLANE__set_disable_translucency_preference(false);
    const std::vector<Show::DisplayChange> changes = Show::DisplayChanges();
    EXPECT_EQ(redraws(), all);
    ASSERT_FALSE(changes.empty());
    EXPECT_NE(std::find(changes[0].tags.begin(), changes[0].tags.end(), datum), changes[0].tags.end());
    EXPECT_FALSE(PLANE__ask_disable_translucency_preference());
}

// An exception inside the evaluation is raised again as "Evaluation of plane %u
// failed"; a successful evaluation stores the solved record back, so the
// constraint objects are new after every update.
TEST_F(Planes, EvaluationRebuildsItsConstraintsAndFailuresRaiseTheirOwnError) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    PLANE_CONSTR_parms* parms = Parms(plane);
    const OM::Object* before = parms->GetConstraintsElem(0);
    Move(a, {0, 0, 1});
    EXPECT_NE(parms->GetConstraintsElem(0), before);
    // A fourth constraint does not fit the solver's record.
    CONSTR_MNGMT_constraint_t entry{};
    entry.geom = a;
    parms->SetConstraintsLength(4);
    parms->SetConstraintsElem(3, CONSTR_create_from_entry(&entry));
    const std::string text = testsupport::RaisedText(PLANE_ERR_EVALUATION_FAILED,
                                                     [&] { parms->update_so(SO_update_mode_normal); });
    EXPECT_NE(text.find("Evaluation of plane"), std::string::npos) << text;
}

// A constraint-defined plane may read a parent of the timeline when it is tangent
// to a face, or when a direct edit of a cross section refers to it; asked through
// the definition base, as the update engine and the feature framework ask.
TEST_F(Planes, TangencyOrACrossSectionEditLetsAPlaneReferenceTimelineParents) {
    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1});
    const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 3}});
    const SO_parms* parms = SO_ask_parms(plane);
    EXPECT_FALSE(parms->CanReferenceTimelineParent());
    EXPECT_FALSE(SO_ask_parms(base) && SO_ask_parms(base)->CanReferenceTimelineParent());

    // A tangency constraint among the constraints.
    CONSTR_MNGMT_constraint_t entry{};
    entry.geom = base;
    entry.kind = CONSTR_KIND_TANGENT;
    Parms(plane)->SetConstraintsLength(2);
    Parms(plane)->SetConstraintsElem(1, CONSTR_create_from_entry(&entry));
    EXPECT_TRUE(parms->CanReferenceTimelineParent());
    Parms(plane)->SetConstraintsLength(1);
    EXPECT_FALSE(parms->CanReferenceTimelineParent());

    // Features referring to the plane: only a cross-section edit counts.
    auto featureOn = [&](int parmsClass) {
        const tag_t record = FREC_create(part.Tag(), 10);
        FREC_set_parms(record, FEATURE_PARMS_create(part.Tag(), parmsClass));
        OM::Object* object = TAG_ask_pointer_of_tag(record);
        OM_set_array_length(object, FEATURE_RECORD::outputsAttId, 1);
        OM_set_tags(object, FEATURE_RECORD::outputsAttId, 0, 1, &plane);
    };
    featureOn(BREP_PARMSClassId);
    EXPECT_FALSE(parms->CanReferenceTimelineParent());
    featureOn(EditCrossSectionParmsClassId);
    EXPECT_TRUE(parms->CanReferenceTimelineParent());
}

// Replacing the parent of an offset plane by a copy recorded as running against
// it reverses both flips, so that the plane stays on the side it was; a copy
// running along it changes neither.
TEST_F(Planes, AMirroredNewParentKeepsTheOffsetPlaneOnItsSide) {
    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1});
    const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 5}});
    testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 5, kTol);
    PLANE_CONSTR_parms* parms = Parms(plane);
    const double pick[3] = {0, 0, 0};
    for (int reversed : {0, 1}) {
        const tag_t replacement = Fixed({0, 0, 1}, {0, 0, reversed ? -1.0 : 1.0});
        const tag_t old = OM_ask_tag(parms->GetConstraintsElem(0), CONSTR_PARMS::geomAttId);
        CMCP_set_object_pick_point(old, replacement, pick, reversed);
        OM_tag_map* map = OM_create_tag_map();
        OM_insert_into_tag_map(map, old, replacement);
        const bool flip = parms->ask_flip();
        parms->replace_parents(map);
        OM_delete_tag_map(map);
        CMCP_clear_object_pick_points();
        EXPECT_EQ(OM_ask_tag(parms->GetConstraintsElem(0), CONSTR_PARMS::geomAttId), replacement);
        EXPECT_EQ(parms->ask_flip(), reversed ? !flip : flip);
        EXPECT_EQ(OM_ask_logical(parms->GetConstraintsElem(0), CONSTR_PARMS::flipAttId), reversed == 1);
        UPDATE_log_entity_to_update(plane);
        UPDATE_do_update();
        // Five above the new parent's plane at z = 1, on the side it was.
        testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 6, kTol);
    }
}

// A replacement on a definition with fewer constraints than its method names
// (type 10 asks two, type 19 one) changes nothing: only the checking build
// stops it, with the assertion.
TEST_F(Planes, AReplacementWithTooFewConstraintsChangesNothing) {
    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1}), other = Fixed({0, 0, 1}, {0, 0, -1});
    const struct {
        int method;
        std::vector<Con> cons;
        const char* assertion;
    } cases[] = {{10, {{base, CONSTR_KIND_THROUGH}}, "numGeoms > 1"}, {19, {}, "numGeoms > 0"}};
    for (const auto& c : cases) {
        const tag_t plane = Defined(c.method, c.cons, SO_update_dont_update);
        PLANE_CONSTR_parms* parms = Parms(plane);
        OM_tag_map* map = OM_create_tag_map();
        OM_insert_into_tag_map(map, base, other);
        // Even a copy running against the original changes nothing.
        const double pick[3] = {0, 0, 0};
        CMCP_set_object_pick_point(base, other, pick, 1);
        const bool flip = parms->ask_flip();
        const int constraints = parms->GetConstraintsLength();
        {
            const testsupport::CheckingLevel unchecked(0);
            parms->replace_parents(map);
        }
        EXPECT_EQ(parms->ask_flip(), flip) << c.method;
        EXPECT_EQ(parms->GetConstraintsLength(), constraints);
        {
            const testsupport::CheckingLevel checked(1);
            EXPECT_NE(testsupport::RaisedText(Orvo::Error::kAssertionFailedCode, [&] { parms->replace_parents(map); })
                          .find(c.assertion),
                      std::string::npos)
                << c.method;
        }
        CMCP_clear_object_pick_points();
        OM_delete_tag_map(map);
    }
}

TEST_F(Planes, ExpressionsOfferedToTheUserInterface) {
    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1});
    const tag_t gap = EXP_create_exp_tag(part.Tag(), "gap=3");
    const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 0, gap}});
    const tag_t shift = EXP_create_exp_tag(part.Tag(), "shift=1");
    Parms(plane)->SetOffset(shift);
    EXP_expression** exps = nullptr;
    char** texts = nullptr;
    int count = 0;
    EXPECT_EQ(PLANE_ask_ui_exp(plane, &exps, &texts, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(OM_ask_object_tag(exps[0]), gap);
    EXPECT_STREQ(texts[0], "Plane Offset");
    EXPECT_EQ(OM_ask_object_tag(exps[1]), shift);
    // A plane without expressions appends nothing.
    EXPECT_EQ(PLANE_ask_ui_exp(Fixed({0, 0, 0}, {1, 0, 0}), &exps, &texts, &count), 0);
    EXPECT_EQ(count, 2);
    for (int i = 0; i < count; ++i) SM_free(texts[i]);
    SM_free(texts);
    SM_free(exps);
}

// A pasted plane refers to the copies of its parents and solves on them; an
// offset plane pasted onto a copy of its parent running against it keeps its
// side (both flips reversed).
TEST_F(Planes, PastedPlanesSolveOnTheCopiesOfTheirParents) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    CMCP_closure* closure = CMCP_create_closure(false);
    const tag_t a2 = Point(0, 0, 5), b2 = Point(10, 0, 5), c2 = Point(0, 10, 15);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), a, a2);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), b, b2);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), c, c2);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, plane, &copy), 0);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_NE(ES_ask_matrix_tag_of_entity(copy), ES_ask_matrix_tag_of_entity(plane));
    EXPECT_EQ(OM_ask_tag(Parms(copy)->GetConstraintsElem(2), CONSTR_PARMS::geomAttId), c2);

    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1});
    const tag_t offset = Defined(19, {{base, CONSTR_KIND_DISTANCE, 5}});
    const tag_t baseCopy = Fixed({0, 0, 1}, {0, 0, -1});
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), base, baseCopy);
    const double pick[3] = {0, 0, 0};
    CMCP_set_object_pick_point(base, baseCopy, pick, 1);
    tag_t offsetCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, offset, &offsetCopy), 0);
    CMCP_clear_object_pick_points();
    CMCP_delete_closure(closure);
    EXPECT_TRUE(Parms(offsetCopy)->ask_flip());
    EXPECT_FALSE(Parms(offset)->ask_flip());
    UPDATE_log_entity_to_update(copy);
    UPDATE_log_entity_to_update(offsetCopy);
    UPDATE_do_update();
    const double c2At[3] = {0, 10, 15};
    EXPECT_LT(Distance(copy, c2At), kTol);
    testsupport::ExpectNear3(PLANE_ask_point(offsetCopy), 0, 0, 6, kTol);
    testsupport::ExpectNear3(PLANE_ask_direction(offsetCopy), 0, 0, 1, kTol);
}

// Through an occurrence a plane's origin and normal are the prototype's carried
// into the assembly; writing the record of an occurrence is refused.
TEST_F(Planes, OccurrencesReadThePrototypeAndCannotBeWritten) {
    testsupport::ScratchPart assembly{"plane_assembly.prt"};
    CONTEXT_set_work_part(part.Tag());
    const tag_t plane = Fixed({1, 2, 3}, {0, 0, 1});
    const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), part.Tag(), plane, 100);
    ASSERT_NE(occurrence, NULL_TAG);
    double origin[3];
    es4611(&occurrence, origin);
    testsupport::ExpectNear3(origin, 101, 2, 3, kTol);
    testsupport::ExpectNear3(PLANE_ask_direction(occurrence), 0, 0, 1, kTol);
    const double record[6] = {0, 0, 0, 0, 0, 1};
    EXPECT_EQ(CodeOf([&] { es4620(&occurrence, record); }), PLANE_ERR_WRITE_OCCURRENCE);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 2, 3, 0.0);
}

// A plane of an assembly constrained directly by occurrences reads their
// prototypes carried into the assembly: a point (through it), a plane (offset
// from it) and a cylindrical face (tangent to it), under an instance that turns
// and moves its part.
TEST_F(Planes, ConstraintsOnOccurrencesReadTheGeometryInTheAssembly) {
    testsupport::ScratchPart assembly{"plane_constraint_assembly.prt"};
    CONTEXT_set_work_part(part.Tag());
    const tag_t point = Point(1, 2, 5);
    const tag_t base = Fixed({1, 2, 3}, {1, 0, 0});
    const tag_t side = CylinderSide(5, 20);
    // A quarter turn about Z, then 100 along X: (x, y, z) goes to (100 - y, x, z).
    const double place[16] = {0, -1, 0, 100, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly.Tag(), part.Tag(), place, "child");
    ASSERT_NE(partOcc, NULL_TAG);
    const tag_t pointThere = OCC_establish_occurrence(partOcc, point);
    const tag_t baseThere = OCC_establish_occurrence(partOcc, base);
    CONTEXT_set_work_part(assembly.Tag());
    auto defined = [&](int method, const std::vector<Con>& cons) {
        return Defined(method, cons, SO_update_within_modeling, 0, assembly.Tag());
    };
    tag_t a = NULL_TAG, b = NULL_TAG;
    const double origin[3] = {0, 0, 0}, alongY[3] = {0, 10, 0};
    ES_create_point_in_part(assembly.Tag(), origin, &a);
    ES_create_point_in_part(assembly.Tag(), alongY, &b);

    const tag_t throughOcc = defined(
        1, {{pointThere, CONSTR_KIND_THROUGH}, {a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}});
    const double pointAt[3] = {98, 1, 5};
    EXPECT_LT(Distance(throughOcc, pointAt), kTol);
    EXPECT_LT(Distance(throughOcc, origin), kTol);
    EXPECT_LT(Distance(throughOcc, alongY), kTol);

    const tag_t gap = EXP_create_exp_tag(assembly.Tag(), "gap=10");
    const tag_t offsetOcc = defined(19, {{baseThere, CONSTR_KIND_DISTANCE, 0, gap}});
    testsupport::ExpectNear3(PLANE_ask_point(offsetOcc), 98, 11, 3, kTol);
    testsupport::ExpectNear3(PLANE_ask_direction(offsetOcc), 0, 1, 0, kTol);

    // The cylinder's axis runs along Z through (100, 0); the tangent from
    // (100, 13, 7) touches it at (100 - 60 / 13, 25 / 13, z).
    tag_t from = NULL_TAG;
    const double fromAt[3] = {100, 13, 7};
    ES_create_point_in_part(assembly.Tag(), fromAt, &from);
    const tag_t tangentOcc = defined(
        13, {{OCC_establish_occurrence(partOcc, side), CONSTR_KIND_TANGENT}, {from, CONSTR_KIND_THROUGH}});
    testsupport::ExpectNear3(PLANE_ask_direction(tangentOcc), -12.0 / 13, 5.0 / 13, 0, 1e-9);
    const double touching[3] = {100 - 60.0 / 13, 25.0 / 13, 20};
    EXPECT_LT(Distance(tangentOcc, fromAt), 1e-9);
    EXPECT_LT(Distance(tangentOcc, touching), 1e-9);
}

TEST_F(Planes, CreationRollsBackWithItsUndoMark) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const std::size_t objects = OM_ask_object_count();
    const int matrices = testsupport::CountOfType(part.Tag(), ES_MATRIX_TYPE);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    const tag_t defined = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    const tag_t fixed = Fixed({1, 2, 3}, {0, 1, 0});
    OM_rollback_to_mark(mark);
    EXPECT_EQ(TAG_ask_pointer_of_tag(defined), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(fixed), nullptr);
    EXPECT_EQ(OM_ask_object_count(), objects);
    EXPECT_EQ(testsupport::CountOfType(part.Tag(), ES_MATRIX_TYPE), matrices);
}

// A copy of a plane has its own matrix entity with the source's axes; a fixed
// plane's copy keeps them through its update.
TEST_F(Planes, ACopyHasTheSourcesAxesInAMatrixOfItsOwn) {
    const tag_t source = Fixed({1, 2, 3}, {0, 0, 1});
    const MTX3_s turned{{-1, 0, 0, 0, -1, 0, 0, 0, 1}};
    Object(source)->set_matrix(turned);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(PLANE_ask_matrix(source).m[i], turned.m[i]) << i;
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    CMCP_delete_closure(closure);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_NE(ES_ask_matrix_tag_of_entity(copy), ES_ask_matrix_tag_of_entity(source));
    EXPECT_EQ(State(copy), State(source));
    UPDATE_log_entity_to_update(copy);
    UPDATE_do_update();
    EXPECT_EQ(State(copy), State(source));
}

// The setters are for planes whose definition is not associative: on an
// associative plane each fails its assertion when checking.
TEST_F(Planes, SettersOfAnAssociativePlaneFailTheirAssertion) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    const testsupport::CheckingLevel checked(1);
    const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const std::vector<double> before = State(plane);
    EXPECT_EQ(CodeOf([&] { Object(plane)->set_origin({1, 1, 1}); }), Error::kAssertionFailedCode);
    EXPECT_EQ(CodeOf([&] { Object(plane)->set_direction({1, 0, 0}); }), Error::kAssertionFailedCode);
    EXPECT_EQ(CodeOf([&] { Object(plane)->set_matrix(identity); }), Error::kAssertionFailedCode);
    EXPECT_EQ(State(plane), before);
}

// `evaluate` re-solves from the definition and writes origin and axes at once,
// without an update; a plane without definition answers -1.
TEST_F(Planes, EvaluateWritesTheSolvedPlane) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    POINT_set_coordinates(a, {0, 0, 4});
    POINT_set_coordinates(b, {10, 0, 4});
    POINT_set_coordinates(c, {0, 10, 4});
    EXPECT_EQ(Object(plane)->evaluate(), 1);
    const double onIt[3] = {5, 5, 4};
    EXPECT_LT(Distance(plane, onIt), kTol);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, 1, kTol);
    POINT_set_coordinates(c, {0, 10, 14});
    EXPECT_EQ(Object(plane)->evaluate(), 1);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, -std::sqrt(0.5), std::sqrt(0.5), kTol);
    ExpectConsistent(plane);

    tag_t fixed = NULL_TAG;
    const double origin[3] = {1, 2, 3}, identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    es4601(origin, identity, &fixed);
    EXPECT_EQ(Object(fixed)->evaluate(), -1);
}

// A definition without an offset leaves the evaluation origin at the origin.
TEST_F(Planes, EvaluationOriginWithoutAnOffsetIsTheOrigin) {
    const tag_t plane = Fixed({1, 2, 3}, {0, 1, 0});
    ASSERT_NE(SO_ask_parms(plane), nullptr);
    double got[3] = {0, 0, 0};
    Object(plane)->GetEvaluationOrigin(got);
    testsupport::ExpectNear3(got, 1, 2, 3, 0.0);
}

// The legacy entries: es4601 makes a plane of the given axes without definition,
// whose record PLANE__ask_data reports; es4611 and es4620 read and write it,
// refusing what is no plane or no number.
TEST_F(Planes, LegacyEntriesReadAndWriteTheRecord) {
    const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const double origin[3] = {1, 2, 3};
    tag_t plane = NULL_TAG;
    es4601(origin, turned, &plane);
    const MTX3_s m = PLANE_ask_matrix(plane);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], turned[i]) << i;
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    testsupport::ExpectNear3(data.origin, 1, 2, 3, 0.0);
    testsupport::ExpectNear3(data.normal, 0, 0, 1, 0.0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(data.matrix[i], turned[i]) << i;

    const tag_t point = Point(0, 0, 0);
    double read[3];
    EXPECT_EQ(CodeOf([&] { es4611(&point, read); }), OM::kBadObjectError);
    EXPECT_EQ(CodeOf([&] { PLANE_ask_direction(point); }), OM::kBadObjectError);
    const double broken[6] = {testsupport::kNaN, 0, 0, 0, 0, 1};
    EXPECT_EQ(CodeOf([&] { es4620(&plane, broken); }), PLANE_ERR_INVALID_INPUT);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 2, 3, 0.0);
}

// Method type 17 of newer data with one plane and one cylindrical face among its
// two geometries is reported as 16 (the entry e perpendicular) or 15 (e
// parallel), e being the second entry when the first bisects; an e of role 0
// takes role 1 when the other entry's role is 0 as well.
TEST_F(Planes, AType17PlaneOnAPlaneAndACylinderIsReportedAs15Or16) {
    const tag_t ground = Fixed({0, 0, 0}, {1, 0, 0});
    const tag_t side = CylinderSide(5, 10);
    ASSERT_NE(side, NULL_TAG);
    struct Row {
        int kind0, role0, kind1, role1;
        int reported, role0After, role1After;
    };
    const Row rows[] = {
        {CONSTR_KIND_PERPENDICULAR, 0, CONSTR_KIND_TANGENT, 0, 16, 1, 0},
        {CONSTR_KIND_PERPENDICULAR, 0, CONSTR_KIND_TANGENT, 1, 16, 0, 1},
        {CONSTR_KIND_PARALLEL, 0, CONSTR_KIND_TANGENT, 0, 15, 1, 0},
        {CONSTR_KIND_PERPENDICULAR, 1, CONSTR_KIND_TANGENT, 0, 17, 1, 0},
        {CONSTR_KIND_PERPENDICULAR, 0, CONSTR_KIND_TANGENT, 2, 17, 0, 2},
        {CONSTR_KIND_BISECTOR, 0, CONSTR_KIND_PERPENDICULAR, 0, 16, 0, 1},
    };
    for (const Row& r : rows) {
        CONSTR_MNGMT_data_t data;
        CONSTR_MNGMT_init_data(&data);
        data.method_type = 17;
        data.version = kPlaneDataVersion;
        data.num_constraints = data.num_geoms = 2;
        data.constraints[0].geom = ground;
        data.constraints[0].geom_code = CONSTR_GEOM_PLANE;
        data.constraints[0].kind = r.kind0;
        data.constraints[0].role = r.role0;
        data.constraints[1].geom = side;
        data.constraints[1].kind = r.kind1;
        data.constraints[1].role = r.role1;
        const tag_t plane = OM_ask_object_tag(PLANEFactory::from_constraints(part.Tag(), &data, SO_update_dont_update));
        CONSTR_MNGMT_data_t asked;
        PLANE__ask_data(plane, &asked);
        EXPECT_EQ(asked.method_type, r.reported) << r.kind0 << " " << r.role0 << " " << r.role1;
        EXPECT_EQ(asked.constraints[0].role, r.role0After) << r.kind0 << " " << r.role0 << " " << r.role1;
        EXPECT_EQ(asked.constraints[1].role, r.role1After) << r.kind0 << " " << r.role0 << " " << r.role1;
    }
    // Two planes: not the mixed case, the type stays.
    CONSTR_MNGMT_data_t data;
    CONSTR_MNGMT_init_data(&data);
    data.method_type = 17;
    data.version = kPlaneDataVersion;
    data.num_constraints = data.num_geoms = 2;
    for (int i = 0; i < 2; ++i) {
        data.constraints[i].geom = ground;
        data.constraints[i].geom_code = CONSTR_GEOM_PLANE;
        data.constraints[i].kind = CONSTR_KIND_PERPENDICULAR;
    }
    const tag_t plain = OM_ask_object_tag(PLANEFactory::from_constraints(part.Tag(), &data, SO_update_dont_update));
    CONSTR_MNGMT_data_t asked;
    PLANE__ask_data(plain, &asked);
    EXPECT_EQ(asked.method_type, 17);
}

// An angle plane pasted onto copies of its parents: a copy of the reference
// plane recorded as running against it reverses the new plane's flip, one of the
// hinge negates its angle; copies running along change neither.
TEST_F(Planes, PastedAnglePlanesKeepTheirSide) {
    const struct {
        int groundSide, hingeSide;
        bool flipped;
        double angle;
    } rows[] = {{0, 0, false, 30}, {1, 0, true, 30}, {0, 1, false, -30}, {1, 1, true, -30}};
    const double pick[3] = {0, 0, 0};
    for (const auto& r : rows) {
        const tag_t ground = Fixed({0, 0, 0}, {0, 0, 1}), hinge = Point(0, 0, 0);
        const tag_t angle = EXP_create_system_exp_tag(part.Tag(), "30");
        const tag_t plane = Defined(20, {{ground, CONSTR_KIND_ANGLE, 30, angle}, {hinge, CONSTR_KIND_THROUGH}},
                                    SO_update_dont_update, kPlaneDataVersion);
        const tag_t groundCopy = Fixed({0, 0, 1}, {0, 0, 1}), hingeCopy = Point(0, 0, 1);
        CMCP_closure* closure = CMCP_create_closure(false);
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), ground, groundCopy);
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), hinge, hingeCopy);
        CMCP_set_object_pick_point(ground, groundCopy, pick, r.groundSide);
        CMCP_set_object_pick_point(hinge, hingeCopy, pick, r.hingeSide);
        tag_t copy = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(closure, plane, &copy), 0);
        CMCP_clear_object_pick_points();
        CMCP_delete_closure(closure);
        EXPECT_EQ(Parms(copy)->ask_flip(), r.flipped) << r.groundSide << r.hingeSide;
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(Parms(copy)->ask_exp()), r.angle) << r.groundSide << r.hingeSide;
    }
    // A plane of another method keeps its flip whatever its copies' sides.
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    CMCP_closure* closure = CMCP_create_closure(false);
    for (const tag_t t : {a, b, c}) {
        const tag_t copyOf = Point(0, 0, 0);
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), t, copyOf);
        CMCP_set_object_pick_point(t, copyOf, pick, 1);
    }
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, plane, &copy), 0);
    CMCP_clear_object_pick_points();
    CMCP_delete_closure(closure);
    EXPECT_FALSE(Parms(copy)->ask_flip());
}

// Replacing the parents of a two-geometry plane (type 10) by copies running
// against them: a mirrored first geometry reverses the flip and the offset's
// flip, and the first constraint's orientation unless the second is mirrored
// too; a mirrored second geometry alone turns the orientation only.
TEST_F(Planes, MirroredParentsOfATwoGeometryPlane) {
    const struct {
        int firstSide, secondSide;
        bool flipped, orientationTurned;
    } rows[] = {{0, 0, false, false}, {1, 0, true, true}, {1, 1, true, false}, {0, 1, false, true}};
    const double pick[3] = {0, 0, 0};
    for (const auto& r : rows) {
        const tag_t g0 = Fixed({0, 0, 0}, {0, 0, 1}), g1 = Fixed({0, 0, 4}, {0, 1, 0});
        const tag_t plane = Defined(10, {{g0, CONSTR_KIND_THROUGH}, {g1, CONSTR_KIND_THROUGH}}, SO_update_dont_update);
        PLANE_CONSTR_parms* parms = Parms(plane);
        parms->SetOffset(EXP_create_system_exp_tag(part.Tag(), "2"));
        const tag_t n0 = Fixed({0, 0, 0}, {0, 0, 1}), n1 = Fixed({0, 0, 4}, {0, 1, 0});
        CMCP_set_object_pick_point(g0, n0, pick, r.firstSide);
        CMCP_set_object_pick_point(g1, n1, pick, r.secondSide);
        OM_tag_map* map = OM_create_tag_map();
        OM_insert_into_tag_map(map, g0, n0);
        OM_insert_into_tag_map(map, g1, n1);
        OM::Object* first = parms->GetConstraintsElem(0);
        const int orientation = OM_ask_int(first, CONSTR_PARMS::orientationAttId);
        parms->replace_parents(map);
        OM_delete_tag_map(map);
        CMCP_clear_object_pick_points();
        first = parms->GetConstraintsElem(0);
        EXPECT_EQ(parms->ask_flip(), r.flipped) << r.firstSide << r.secondSide;
        EXPECT_EQ(parms->GetOffsetFlip(), r.flipped) << r.firstSide << r.secondSide;
        EXPECT_EQ(OM_ask_int(first, CONSTR_PARMS::orientationAttId),
                  r.orientationTurned ? 1 - orientation : orientation)
            << r.firstSide << r.secondSide;
        EXPECT_EQ(OM_ask_tag(first, CONSTR_PARMS::geomAttId), n0);
    }
}

// Replacing the parents of an angle plane (type 20, angle then coincidence): a
// mirrored hinge negates the angle, a mirrored reference reverses the flip and
// the offset's flip. Without the coincidence the reference decides the angle's
// sign as well.
TEST_F(Planes, MirroredParentsOfAnAnglePlane) {
    const double pick[3] = {0, 0, 0};
    const struct {
        bool withHinge;
        int groundSide, hingeSide;
        bool flipped;
        double angle;
    } rows[] = {{true, 0, 1, false, -30},
                {true, 1, 0, true, 30},
                {true, 0, 0, false, 30},
                {false, 1, 0, true, -30},
                {false, 0, 0, false, 30}};
    for (const auto& r : rows) {
        const tag_t ground = Fixed({0, 0, 0}, {0, 0, 1}), hinge = Point(0, 0, 0);
        const tag_t angle = EXP_create_system_exp_tag(part.Tag(), "30");
        std::vector<Con> cons{{ground, CONSTR_KIND_ANGLE, 30, angle}};
        if (r.withHinge) cons.push_back({hinge, CONSTR_KIND_THROUGH});
        const tag_t plane = Defined(20, cons, SO_update_dont_update, kPlaneDataVersion);
        PLANE_CONSTR_parms* parms = Parms(plane);
        parms->SetOffset(EXP_create_system_exp_tag(part.Tag(), "2"));
        const tag_t groundCopy = Fixed({0, 0, 1}, {0, 0, 1}), hingeCopy = Point(0, 0, 1);
        CMCP_set_object_pick_point(ground, groundCopy, pick, r.groundSide);
        CMCP_set_object_pick_point(hinge, hingeCopy, pick, r.hingeSide);
        OM_tag_map* map = OM_create_tag_map();
        OM_insert_into_tag_map(map, ground, groundCopy);
        OM_insert_into_tag_map(map, hinge, hingeCopy);
        parms->replace_parents(map);
        OM_delete_tag_map(map);
        CMCP_clear_object_pick_points();
        EXPECT_EQ(parms->ask_flip(), r.flipped) << r.withHinge << r.groundSide << r.hingeSide;
        EXPECT_EQ(parms->GetOffsetFlip(), r.flipped) << r.withHinge << r.groundSide << r.hingeSide;
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(angle), r.angle) << r.withHinge << r.groundSide << r.hingeSide;
    }
}

// The record a constraint-defined plane describes itself in: the update option
// as the within-modelling flag, the further flag set; a record stored takes the
// offset block and lets go of the expressions it does not reuse; the dimension
// expression can be replaced, unless there is no dimension.
TEST_F(Planes, TheRecordInAndOut) {
    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1});
    const tag_t gap = EXP_create_system_exp_tag(part.Tag(), "3");
    for (const SO_update_option_t option : {SO_update_within_modeling, SO_update_dont_update}) {
        const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 3, gap}}, option);
        CONSTR_MNGMT_data_t data;
        Parms(plane)->ask_data(&data, false);
        EXPECT_EQ(data.within_modelling, option == SO_update_within_modeling ? 1 : 0);
        EXPECT_EQ(data.solve_flag, 1);
    }

    const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 3, gap}}, SO_update_dont_update);
    PLANE_CONSTR_parms* parms = Parms(plane);
    CONSTR_MNGMT_data_t data;
    parms->ask_data(&data, false);
    const tag_t shift = EXP_create_system_exp_tag(part.Tag(), "1");
    for (const int flip : {1, 0}) {
        const CONSTR_MNGMT_offset_data_t block{shift, flip};
        CONSTR_MNGMT_set_offset_and_flip(&data, &block);
        parms->set_data(&data);
        EXPECT_EQ(parms->GetOffset(), shift);
        EXPECT_EQ(parms->GetOffsetFlip(), flip == 1);
    }
    UPDATE_clear_log();
    parms->set_data(&data);  // the same expression: reused
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(gap));
    const tag_t other = EXP_create_system_exp_tag(part.Tag(), "4");
    data.constraints[0].exp = other;
    parms->set_data(&data);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(gap));
    UPDATE_clear_log();

    const tag_t third = EXP_create_system_exp_tag(part.Tag(), "5");
    EXPECT_TRUE(parms->set_exp(third));
    EXPECT_EQ(parms->ask_exp(), third);
    EXPECT_FALSE(Parms(base)->set_exp(third));
    EXPECT_EQ(Parms(base)->ask_exp(), NULL_TAG);
}
