// The fixed-length spline: the plain build and its degree cap, the two slack
// solves meeting their target within the routing tolerance, locked lengths (met,
// equal to the length without slack, unmeetable with and without relaxing), the
// cleaning of end magnitudes, what a deleted parent clears, the record services,
// refusals that make nothing, the spline following every object its evaluation
// reads, the same curve from an update with nothing changed, and update, undo,
// save and load.
#include "fixed_length_spline_fixture.h"

#include "testsupport/log.h"

using namespace fixedlengthsplinefixture;

namespace {

TEST_F(FixedLengthSpline, PlainBuildCapsTheDegreeAndStoresTheMeasuredLength) {
    struct Case {
        const char* what;
        int method;
        std::vector<double> xs;
        int degree, expectedDegree;
    };
    const Case cases[] = {
        {"two points through", 0, {0, 100}, 3, 1},
        {"two points as poles", 1, {0, 100}, 3, 1},
        {"five points, degree raised to cubic", 0, {0, 20, 40, 70, 100}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route r = Along(c.xs);
        BCURVE_fixed_length_data_s d = Record(r, c.method, c.degree);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        FixedParms* p = Definition(spline);
        EXPECT_EQ(p->ask_degree(), c.expectedDegree);
        EXPECT_NEAR(CurveLength(spline), 100.0, 1e-6);
        ASSERT_NE(p->ask_length(), NULL_TAG);
        EXPECT_NEAR(SCALAR_ask_double(p->ask_length()), 100.0, 1e-5);
        EXPECT_EQ(SCALAR_ask_dimensionality(p->ask_length()), 1);
        ASSERT_NE(p->ask_slack_value(), NULL_TAG);
        EXPECT_EQ(SCALAR_ask_double(p->ask_slack_value()), 0.0);
        EXPECT_EQ(SCALAR_ask_dimensionality(p->ask_slack_value()), 0) << "a plain number until set as a length";
    }
}

// The degree becomes the plain build's only with a new curve: a fit that fails
// (two route points in one place) leaves the stored degree and fails the update.
TEST_F(FixedLengthSpline, APlainBuildThatMakesNoCurveKeepsTheStoredDegree) {
    Route r = Along({0, 50, 100});
    BCURVE_fixed_length_data_s d = Record(r, 0, 2);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    Definition(spline)->set_degree(5);
    // Nor is a length measured without a curve.
    Definition(spline)->set_length(NULL_TAG);
    POINT_set_coordinates(r.points[1], {0, 0, 0});
    UPDATE_log_entity_changed(r.points[1]);
    UPDATE_do_update();
    EXPECT_EQ(SO_ask_last_update_status(spline), SO_update_failed);
    EXPECT_EQ(Definition(spline)->ask_degree(), 5);
    EXPECT_EQ(Definition(spline)->ask_length(), NULL_TAG);
}

// A first spline no longer than the routing tolerance takes no slack amount: its
// target is its own length, which it meets as it is.
TEST_F(FixedLengthSpline, ASplineOfNoLengthTakesNoSlack) {
    Route r = Along({0, 0});
    BCURVE_fixed_length_data_s d = Record(r, 1, 1);
    d.slack_method = 1;
    d.slack_value = Scalar(5);
    tag_t spline = NULL_TAG;
    ASSERT_EQ(testsupport::CodeOf([&] { spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d); }), 0);
    EXPECT_LE(CurveLength(spline), Tolerance());
}

// Method 0 fits the spline through the defining points, method 1 takes them as
// its poles: only the first passes through an interior point off the chord.
TEST_F(FixedLengthSpline, ThroughThePointsOrByThemAsPoles) {
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        Route r = Along({0, 30, 60, 100});
        r.points[1] = PointAt({30, 20, 0});
        r.points[2] = PointAt({60, -10, 0});
        BCURVE_fixed_length_data_s d = Record(r, method, 3);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        ASSERT_NE(SO_ask_last_update_status(spline), SO_update_failed);
        const double off = DistanceFrom(spline, {30, 20, 0});
        if (method == 0)
            EXPECT_LT(off, 1e-6);
        else
            EXPECT_GT(off, 1.0);
    }
}

TEST_F(FixedLengthSpline, ExtensionsAddDefiningPointsAlongTheDirection) {
    // A middle point with a 10 long extension each way along y: the polyline
    // goes out and back on both sides, 40 longer than the chord.
    Route r = Along({0, 50, 100});
    r.dirs[1] = Direction({0, 1, 0});
    r.fwd[1] = Scalar(10);
    r.back[1] = Scalar(10);
    EXPECT_NEAR(BCURVE_find_min_fixed_len_spline_len(0, 3, r.points.data(), r.dirs.data(), r.fwd.data(), r.back.data()),
                2 * std::hypot(50.0, 10.0) + 20.0, 1e-9);
    // A magnitude of 1 extends too; magnitudes without a direction add nothing.
    r.fwd[1] = Scalar(1);
    r.back[1] = NULL_TAG;
    EXPECT_NEAR(BCURVE_find_min_fixed_len_spline_len(0, 3, r.points.data(), r.dirs.data(), r.fwd.data(), r.back.data()),
                50.0 + 1.0 + std::hypot(50.0, 1.0), 1e-9);
    r.dirs[1] = NULL_TAG;
    r.back[1] = Scalar(10);
    EXPECT_NEAR(BCURVE_find_min_fixed_len_spline_len(0, 3, r.points.data(), r.dirs.data(), r.fwd.data(), r.back.data()),
                100.0, 1e-9);
    EXPECT_EQ(BCURVE_find_min_fixed_len_spline_len(0, 1, r.points.data(), nullptr, nullptr, nullptr), 0.0);
    EXPECT_EQ(BCURVE_find_min_fixed_len_spline_len(0, 3, nullptr, nullptr, nullptr, nullptr), 0.0);
    // A negative magnitude extends too, by its size: back points lie in front,
    // forward points behind.
    r.dirs[1] = Direction({0, 1, 0});
    for (bool back : {true, false}) {
        r.fwd[1] = back ? NULL_TAG : Scalar(-10);
        r.back[1] = back ? Scalar(-10) : NULL_TAG;
        EXPECT_NEAR(
            BCURVE_find_min_fixed_len_spline_len(0, 3, r.points.data(), r.dirs.data(), r.fwd.data(), r.back.data()),
            std::hypot(50.0, 10.0) + 10.0 + 50.0, 1e-9)
            << back;
    }
    EXPECT_EQ(BCURVE_find_min_fixed_len_spline_len(0, 1, &r.points[1], &r.dirs[1], &r.fwd[1], &r.back[1]), 0.0)
        << "one route point, even with extensions";
    // By poles, a forward extension of 10 puts poles at 10, 11 and 12 along the
    // direction: the same spline as with those poles given as route points.
    Route ext = Along({0, 100});
    ext.dirs[0] = Direction({0, 1, 0});
    ext.fwd[0] = Scalar(10);
    Route given = Along({0, 0, 0, 0, 100});
    for (int i = 1; i < 4; ++i) given.points[i] = PointAt({0, 9.0 + i, 0});
    EXPECT_NEAR(
        BCURVE_find_min_fixed_len_spline_len(1, 2, ext.points.data(), ext.dirs.data(), ext.fwd.data(), ext.back.data()),
        BCURVE_find_min_fixed_len_spline_len(1, 5, given.points.data(), nullptr, nullptr, nullptr), 1e-12);
}

// By poles, the length without slack is that of the spline with the defining
// points as poles, of degree one less than their number up to 6: three poles
// make a quadratic Bezier arc.
TEST_F(FixedLengthSpline, ByPolesTheLengthWithoutSlackIsThatOfTheSplineOnThePoles) {
    Route r = Along({0, 50, 100});
    r.points[1] = PointAt({50, 20, 0});
    // B'(t) = (100, 40 (1 - 2t)): the length is 40 times the integral of
    // sqrt(2.5^2 + u^2) over u in [0, 1].
    const double a = 2.5, h = std::hypot(a, 1.0);
    const double bezier = 40 * (0.5 * h + 0.5 * a * a * std::log((1 + h) / a));
    EXPECT_NEAR(BCURVE_find_min_fixed_len_spline_len(1, 3, r.points.data(), r.dirs.data(), r.fwd.data(), r.back.data()),
                bezier, 1e-6);
    // Eight poles: degree 6, as the plain build of degree 6 on them.
    Route eight = Along({0, 10, 25, 40, 55, 70, 85, 100});
    for (int i = 1; i < 7; ++i) eight.points[i] = PointAt({15.0 * i, i % 2 ? 30.0 : -30.0, 0});
    BCURVE_fixed_length_data_s d = Record(eight, 1, 6);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    ASSERT_EQ(Definition(spline)->ask_degree(), 6);
    BCURVE_fixed_length_data_s read{};
    Definition(spline)->ask_spline_data(&read);
    EXPECT_NEAR(read.min_length, CurveLength(spline), 1e-6);
    BCURVE_free_fixed_length_data(&read);
}

TEST_F(FixedLengthSpline, AFlippedPortAlignmentReversesTheExtension) {
    // A forward extension of 10 at the start along +x lies on the chord;
    // flipped, it points backwards and the defining points start at -10.
    Route r = Along({0, 100});
    const tag_t port = DIRR__create(part, Orvo::DIRR_from_port_align_parms::ThisClassId);
    DIRR__set_direction(port, {1, 0, 0});
    r.fwd[0] = Scalar(10);
    auto length = [&](tag_t dir) {
        r.dirs[0] = dir;
        return BCURVE_find_min_fixed_len_spline_len(0, 2, r.points.data(), r.dirs.data(), r.fwd.data(), r.back.data());
    };
    EXPECT_NEAR(length(port), 100, 1e-9);
    OM_set_logical(SO_ask_parms(port), Orvo::DIRR_from_port_align_parms::flipAttId, true);
    EXPECT_NEAR(length(port), 110, 1e-9);
    // A plain direction has no flip.
    EXPECT_NEAR(length(Direction({1, 0, 0})), 100, 1e-9);

    // An extracted copy of the port direction carries its flip; the source's
    // part is loaded fully before its definition is read.
    const tag_t copy = DIRR_create_extract(part, SO_update_within_modeling, port, NULL_TAG);
    ASSERT_NE(copy, NULL_TAG);
    PART_set_partially_loaded(part, true);
    EXPECT_NEAR(length(copy), 110, 1e-9);
    EXPECT_EQ(PART_ask_load_state(part), PART_FULLY_LOADED);
    // A part that cannot be loaded fully: an assertion with checks on, read as
    // it stands with checks off.
    PART_set_fails_full_load(part, true);
    if (MACH__checking_level > 0) {
        EXPECT_NE(testsupport::TextOf([&] { length(copy); }).find("!load_status.failed"), std::string::npos);
    } else {
        EXPECT_NEAR(length(copy), 110, 1e-9);
    }
    PART_set_fails_full_load(part, false);
}

TEST_F(FixedLengthSpline, SlackSolvesMeetTheTargetWithinTheRoutingTolerance) {
    struct Case {
        const char* what;
        int method, slackMethod;
        double slack, target;
    };
    // Collinear route points: the spline without slack is 100 long.
    const Case cases[] = {
        {"through points, 10 percent", 0, 0, 10, 110},
        {"through points, a length", 0, 1, 7, 107},
        {"by poles, 10 percent", 1, 0, 10, 110},
        {"by poles, a length", 1, 1, 7, 107},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route r = Along({0, 30, 60, 100});
        BCURVE_fixed_length_data_s d = Record(r, c.method, 3);
        d.slack_method = c.slackMethod;
        d.slack_value = Scalar(c.slack);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        EXPECT_NEAR(CurveLength(spline), c.target, Tolerance());
        // The slack hangs along the slack direction and the ends stay put.
        EVC_scoped_curve curve{evcrvu(spline)};
        double range[2], start[3], end[3], mid[3];
        evcrvp(curve.curve, range);
        evcrve(curve.curve, 0, range[0], start);
        evcrve(curve.curve, 0, range[1], end);
        evcrve(curve.curve, 0, 0.5 * (range[0] + range[1]), mid);
        EXPECT_NEAR(start[0], 0, 1e-6);
        EXPECT_NEAR(end[0], 100, 1e-6);
        EXPECT_LT(mid[2], -1.0);
    }
}

// The degree the through-points solve fits with: lowered until the trial
// spline is no longer than the target where it is longer; otherwise the stored
// degree, raised or cut to cubic when it is below the points with slots less one.
TEST_F(FixedLengthSpline, TheThroughPointsSolveChoosesItsDegree) {
    struct Case {
        const char* what;
        int degree;
        bool locked;
        int expected;  // the final curve's degree; -1: below 3
    };
    const Case cases[] = {
        {"stored 1, seven points with slots: cubic", 1, false, 3},
        {"stored 6, seven points with slots: kept", 6, false, 6},
        {"stored 1, three points with slots: their number less one", 1, false, 2},
        {"a trial longer than the lock: lowered", 3, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route r = c.expected == 2 ? Along({0, 100}) : Along({0, 30, 60, 100});
        if (c.locked) {
            r = Along({0, 40, 100});
            r.dirs[1] = Direction({0, 1, 0});
            r.fwd[1] = Scalar(8);
            r.back[1] = Scalar(6);
        }
        BCURVE_fixed_length_data_s d = Record(r, 0, c.degree);
        d.slack_value = Scalar(10);
        d.length_locked = c.locked;
        if (c.locked) d.length = Scalar(130);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        EXPECT_NEAR(CurveLength(spline), c.locked ? 130 : 110, Tolerance());
        const int degree = Curve(spline).record->order - 1;
        if (c.expected < 0)
            EXPECT_LT(degree, 3);
        else
            EXPECT_EQ(degree, c.expected);
    }
}

// A lock just above the polyline of a zigzag: the cubic and the quadratic trial
// are longer than it, so the trial's degree goes down to 1, the polyline itself,
// and the solve meets the lock with that degree.
TEST_F(FixedLengthSpline, ALockJustAboveThePolylineLowersTheTrialToDegreeOne) {
    const double side = std::sqrt(20.0 * 20.0 + 30.0 * 30.0);
    Route r = Along({0, 20, 40, 60, 80});
    r.points[1] = PointAt({20, 30, 0});
    r.points[3] = PointAt({60, 30, 0});
    BCURVE_fixed_length_data_s d = Record(r, 0, 3);
    d.length_locked = true;
    d.length = Scalar(4 * side + 0.05);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    ASSERT_NE(spline, NULL_TAG);
    EXPECT_NEAR(CurveLength(spline), 4 * side + 0.05, Tolerance());
    EXPECT_EQ(Curve(spline).record->order - 1, 1);
}

// By poles, a first spline longer than the lock raises the degree until it is
// short enough, and the solve keeps the raised degree: the polygon of degree 1
// is 128 long, the quadratic on the same poles about 110, the lock 118.
TEST_F(FixedLengthSpline, TheByPolesSolveRaisesItsDegreeForALock) {
    Route r = Along({0, 50, 100});
    r.points[1] = PointAt({50, 40, 0});
    BCURVE_fixed_length_data_s d = Record(r, 1, 1);
    d.length_locked = true;
    d.length = Scalar(118);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    EXPECT_NEAR(CurveLength(spline), 118, Tolerance());
    EXPECT_EQ(Curve(spline).record->order - 1, 2);
}

TEST_F(FixedLengthSpline, LockedLengths) {
    // Met by a slack solve.
    {
        Route r = Along({0, 40, 100});
        BCURVE_fixed_length_data_s d = Record(r, 0, 3);
        d.length_locked = true;
        d.length = Scalar(120);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        EXPECT_NEAR(CurveLength(spline), 120, Tolerance());
        EXPECT_TRUE(Definition(spline)->ask_length_locked());
    }
    // Within the tolerance of the polyline, which is what method 0 measures: the
    // plain build, whose curve through a bent route is longer than the lock.
    {
        Route r = Along({0, 50, 100});
        const double rise[3] = {0, 20, 0};
        for (int i = 0; i < 3; ++i) {
            double c[3];
            ES_ask_coordinates_of_point(r.points[i], c);
            r.points[i] = PointAt({c[0], rise[i], 0});
        }
        const double polyline = 2 * std::hypot(50.0, 20.0);
        BCURVE_fixed_length_data_s d = Record(r, 0, 3);
        d.length_locked = true;
        d.length = Scalar(polyline + 0.5 * Tolerance());
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        EXPECT_EQ(Definition(spline)->ask_degree(), 2);
        EXPECT_GT(CurveLength(spline), polyline + Tolerance());
    }
    // Shorter than the length without slack: the update fails and the creation
    // is taken back.
    {
        Route r = Along({0, 40, 100});
        BCURVE_fixed_length_data_s d = Record(r, 0, 3);
        d.length_locked = true;
        d.length = Scalar(90);
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(testsupport::CodeOf([&] { BCURVE_create_fixed_length(SO_update_within_modeling, &d); }),
                  LEGACY_ERR_FIXED_LENGTH_FAILED);
        EXPECT_EQ(OM_ask_object_count(), objects);
    }
    // With the preference to relax it: unlocked, slack "0", the plain build; a
    // spline without a slack value gets a new one.
    for (bool slack : {true, false}) {
        SCOPED_TRACE(slack);
        ROUTE_set_prefs_update_error_option(true);
        Route r = Along({0, 40, 100});
        BCURVE_fixed_length_data_s d = Record(r, 0, 3);
        d.length_locked = true;
        d.length = Scalar(90);
        if (slack) d.slack_value = Scalar(5);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        FixedParms* p = Definition(spline);
        EXPECT_FALSE(p->ask_length_locked());
        EXPECT_EQ(SCALAR_ask_double(p->ask_slack_value()), 0.0);
        EXPECT_EQ(SCALAR_ask_dimensionality(p->ask_slack_value()), 1);
        EXPECT_NEAR(CurveLength(spline), 100, 1e-6);
    }
}

TEST_F(FixedLengthSpline, ARelaxedLockReplacesTheSlackScalarAndUndoRestoresIt) {
    ROUTE_set_prefs_update_error_option(true);
    Route r = Along({0, 40, 100});
    BCURVE_fixed_length_data_s d = Record(r, 0, 3);
    d.length_locked = true;
    d.length = Scalar(120);
    d.slack_value = Scalar(5);  // a plain scalar: replaced, not edited
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    UNDO_ZW_mark_id_t mark = 0;
    ASSERT_EQ(UNDO_ZW_set_mark(UNDO_ZW_visible, "relax", &mark), UNDO_ZW_ERROR_none);
    SCALAR_set_double_blindly(d.length, 90);
    UPDATE_log_entity_to_update(spline);
    EXPECT_EQ(UPDATE_do_update(), 0);
    FixedParms* p = Definition(spline);
    EXPECT_FALSE(p->ask_length_locked());
    EXPECT_NE(p->ask_slack_value(), d.slack_value);
    EXPECT_EQ(TAG_ask_pointer_of_tag(d.slack_value), nullptr) << "the replaced scalar is deleted";
    ASSERT_EQ(UNDO_ZW_undo_to_mark(mark, nullptr), UNDO_ZW_ERROR_none);
    p = Definition(spline);
    EXPECT_TRUE(p->ask_length_locked());
    EXPECT_EQ(p->ask_slack_value(), d.slack_value);
    ASSERT_NE(TAG_ask_pointer_of_tag(d.slack_value), nullptr);
    EXPECT_EQ(SCALAR_ask_double(d.slack_value), 5.0);
    EXPECT_NEAR(CurveLength(spline), 120, Tolerance());
}

TEST_F(FixedLengthSpline, MovingARoutePointMovesTheSpline) {
    // Route points along x with a slack of 10: 110 long; the last moved to
    // (120, 10, 0): the update that follows ends the spline there, 10 longer
    // than the spline through the new points.
    Route r = Along({0, 40, 100});
    BCURVE_fixed_length_data_s d = Record(r, 0, 3);
    d.slack_method = 1;
    d.slack_value = Scalar(10);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    ASSERT_NEAR(CurveLength(spline), 110, Tolerance());
    const tag_t measured = Definition(spline)->ask_length();
    POINT_set_coordinates(r.points[2], {120, 10, 0});
    UPDATE_log_entity_changed(r.points[2]);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(Definition(spline)->ask_length(), measured) << "the measured length is made once";
    EXPECT_NEAR(CurveLength(spline), 130.68, 0.01);
    EXPECT_LT(DistanceFrom(spline, {120, 10, 0}), 1e-6);
}

TEST_F(FixedLengthSpline, TheSplineFollowsEveryObjectItsEvaluationReads) {
    // Each case changes one object the spline reads, as a user's edit does (the
    // object written and logged changed), and checks the spline the update
    // that follows leaves. The middle route point (40, 0, 0) leaves along y for
    // 8 and enters along it for 6; the slack (10 percent) hangs along -z.
    struct Case {
        const char* what;
        bool locked;
        std::function<void(Route&, BCURVE_fixed_length_data_s&)> change;
        std::function<void(tag_t spline, double lengthBefore)> check;
    };
    auto setScalar = [](tag_t scalar, double value) {
        SCALAR_set_double(scalar, value);
        UPDATE_log_entity_changed(scalar);
    };
    auto turn = [](tag_t dir, const Vector3& to) {
        DIRR__set_direction(dir, to);
        UPDATE_log_entity_changed(dir);
    };
    auto passes = [this](tag_t spline, const Point3& p) { EXPECT_LT(DistanceFrom(spline, p), 1e-6); };
    const Case cases[] = {
        {"a route point", false,
         [](Route& r, auto&) {
             POINT_set_coordinates(r.points[1], {40, 15, 0});
             UPDATE_log_entity_changed(r.points[1]);
         },
         [&](tag_t spline, double) {
             passes(spline, {40, 15, 0});
             passes(spline, {40, 23, 0});
         }},
        {"an extension direction", false,
         [&](Route& r, auto&) {
             turn(r.dirs[1], {0, 0, 1});
         },
         [&](tag_t spline, double) {
             passes(spline, {40, 0, 8});
         }},
        {"a forward magnitude", false, [&](Route& r, auto&) { setScalar(r.fwd[1], 12); },
         [&](tag_t spline, double) {
             passes(spline, {40, 12, 0});
         }},
        {"a back magnitude", false, [&](Route& r, auto&) { setScalar(r.back[1], 4); },
         [&](tag_t spline, double) {
             passes(spline, {40, -4, 0});
         }},
        {"the locked length", true, [&](Route&, auto& d) { setScalar(d.length, 135); },
         [&](tag_t spline, double) { EXPECT_NEAR(CurveLength(spline), 135, Tolerance()); }},
        {"the slack direction", false,
         [&](Route&, auto& d) {
             turn(d.slack_dir, {0, 0, 1});
         },
         [&](tag_t spline, double) {
             EXPECT_GT(Extent(spline, 2).second, 1.0);
             EXPECT_GT(Extent(spline, 2).first, -0.1);
         }},
        {"the slack value", false, [&](Route&, auto& d) { setScalar(d.slack_value, 15); },
         [&](tag_t spline, double before) {
             // The same spline without slack: 15 percent of it where there were 10.
             EXPECT_NEAR(CurveLength(spline), before / 1.10 * 1.15, 2 * Tolerance());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route r = Along({0, 40, 100});
        r.dirs[1] = Direction({0, 1, 0});
        r.fwd[1] = Scalar(8);
        r.back[1] = Scalar(6);
        BCURVE_fixed_length_data_s d = Record(r, 0, 3);
        d.slack_value = Scalar(10);
        d.length_locked = c.locked;
        if (c.locked) d.length = Scalar(130);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        ASSERT_LT(Extent(spline, 2).first, -1.0);
        const double before = CurveLength(spline);
        c.change(r, d);
        ASSERT_EQ(UPDATE_do_update(), 0);
        c.check(spline, before);
    }
}

TEST_F(FixedLengthSpline, AnUpdateWithNothingChangedGivesTheSameCurve) {
    // The middle route point leaves along y for 8 and enters along it for 6. The
    // cubic through its defining points is longer than the lock of 130, so the
    // through-points solve lowers its degree.
    struct Case {
        const char* what;
        int method;
        bool locked;
    };
    const Case cases[] = {{"through points, locked", 0, true},
                          {"by poles, locked", 1, true},
                          {"through points, 10 percent slack", 0, false}};
    auto record = [](tag_t spline) {
        const Curve curve(spline);
        const BCURVE_DATA* b = curve.record;
        std::vector<double> data = {double(b->pole_count), double(b->order)};
        data.insert(data.end(), b->knots, b->knots + b->pole_count + b->order);
        data.insert(data.end(), b->poles, b->poles + 4 * b->pole_count);
        return data;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route r = Along({0, 40, 100});
        r.dirs[1] = Direction({0, 1, 0});
        r.fwd[1] = Scalar(8);
        r.back[1] = Scalar(6);
        BCURVE_fixed_length_data_s d = Record(r, c.method, 3);
        d.slack_value = Scalar(10);
        d.length_locked = c.locked;
        if (c.locked) d.length = Scalar(130);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        if (c.locked) {
            EXPECT_NEAR(CurveLength(spline), 130, Tolerance());
        }
        const std::vector<double> created = record(spline);
        const int degree = Definition(spline)->ask_degree();
        for (int update = 1; update <= 2; ++update) {
            UPDATE_log_entity_to_update(spline);
            ASSERT_EQ(UPDATE_do_update(), 0);
            EXPECT_EQ(record(spline), created) << "update " << update;
            EXPECT_EQ(Definition(spline)->ask_degree(), degree) << "update " << update;
        }
    }
}

// A slack of no more than the routing tolerance is no slack: the plain build
// runs and raises a low stored degree to cubic where the points allow it.
TEST_F(FixedLengthSpline, ASlackOfTheToleranceIsNoSlack) {
    Route r = Along({0, 25, 50, 75, 100});
    for (int i = 1; i < 4; ++i) r.points[i] = PointAt({25.0 * i, i % 2 ? 20.0 : -20.0, 0});
    BCURVE_fixed_length_data_s d = Record(r, 0, 1);
    d.slack_method = 1;
    d.slack_value = Scalar(Tolerance());
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    EXPECT_EQ(Definition(spline)->ask_degree(), 3);
}

// The new curve, and the scalars the evaluation creates, go into the spline's
// part whatever the work part is; the work part is given back.
TEST_F(FixedLengthSpline, AnUpdateBuildsInTheSplinesPartNotTheWorkPart) {
    Route r = Along({0, 50, 100});
    BCURVE_fixed_length_data_s d = Record(r, 0, 3);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    FixedParms* p = Definition(spline);
    p->set_length(NULL_TAG);
    p->set_slack_value(NULL_TAG);
    POINT_set_coordinates(r.points[2], {120, 0, 0});
    {
        testsupport::ScratchPart other("fixed_length_other_part");
        EXPECT_EQ(BCURVE_fixed_length__update(spline), 0);
        EXPECT_EQ(CONTEXT_ask_work_part(), other.Tag());
    }
    CONTEXT_set_work_part(part);
    EXPECT_NEAR(CurveLength(spline), 120, 1e-6);
    ASSERT_NE(p->ask_length(), NULL_TAG);
    ASSERT_NE(p->ask_slack_value(), NULL_TAG);
    EXPECT_EQ(PART_ask_part_of_object(p->ask_length()), part);
    EXPECT_EQ(PART_ask_part_of_object(p->ask_slack_value()), part);
}

// At the first and the last route point, the outward magnitude (back at the
// first, forward at the last) of a direction that is no port alignment is
// cleared when it exceeds 1e-10; the inward magnitude stays.
TEST_F(FixedLengthSpline, OutwardEndMagnitudesOfPlainDirectionsAreCleared) {
    struct Case {
        const char* what;
        int at;  // 0: the first route point, 1: the last
        enum { kPlain, kPort, kNone } dir;
        double outward;
        bool cleared;
    };
    const Case cases[] = {
        {"first point, plain direction", 0, Case::kPlain, 5, true},
        {"last point, plain direction", 1, Case::kPlain, 5, true},
        {"first point, port alignment", 0, Case::kPort, 5, false},
        {"last point, port alignment", 1, Case::kPort, 5, false},
        {"first point, no direction", 0, Case::kNone, 5, false},
        {"last point, no direction", 1, Case::kNone, 5, false},
        {"first point, magnitude of exactly 1e-10", 0, Case::kPlain, 1e-10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route r = Along({0, 100});
        const int i = c.at;
        if (c.dir == Case::kPlain) r.dirs[i] = Direction({1, 0, 0});
        if (c.dir == Case::kPort) {
            r.dirs[i] = DIRR__create(part, Orvo::DIRR_from_port_align_parms::ThisClassId);
            DIRR__set_direction(r.dirs[i], {1, 0, 0});
        }
        tag_t& outward = i == 0 ? r.back[i] : r.fwd[i];
        tag_t& inward = i == 0 ? r.fwd[i] : r.back[i];
        outward = Scalar(c.outward);
        inward = Scalar(10);
        BCURVE_fixed_length_data_s d = Record(r, 0, 3);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        tag_t dir, fwd, back;
        Definition(spline)->ask_extension(r.points[i], &dir, &fwd, &back);
        EXPECT_EQ(dir, r.dirs[i]);
        EXPECT_EQ(i == 0 ? fwd : back, inward);
        EXPECT_EQ(i == 0 ? back : fwd, c.cleared ? NULL_TAG : outward);
    }
}

TEST_F(FixedLengthSpline, ADeletedParentClearsItsFirstUseOnly) {
    Route r = Along({0, 50, 100});
    const tag_t shared = Scalar(3);
    r.dirs[1] = Direction({0, 1, 0});
    r.fwd[1] = shared;
    BCURVE_fixed_length_data_s d = Record(r, 0, 3);
    d.length = shared;
    const tag_t spline = BCURVE_create_fixed_length(SO_update_dont_update, &d);
    FixedParms* p = Definition(spline);
    EXPECT_FALSE(p->delete_so_link(OM_ask_tombstone_tag()));
    // A scalar that is a magnitude and the length: only the magnitude goes.
    EXPECT_TRUE(p->delete_so_link(shared));
    tag_t dir, fwd, back;
    p->ask_extension(r.points[1], &dir, &fwd, &back);
    EXPECT_EQ(fwd, NULL_TAG);
    EXPECT_EQ(p->ask_length(), shared);
    // A direction takes its magnitudes with it.
    r.back[1] = Scalar(2);
    p->set_extension(r.points[1], r.dirs[1], NULL_TAG, r.back[1]);
    EXPECT_TRUE(p->delete_so_link(r.dirs[1]));
    p->ask_extension(r.points[1], &dir, &fwd, &back);
    EXPECT_EQ(dir, NULL_TAG);
    EXPECT_EQ(back, NULL_TAG);
    // A point leaves the four arrays together, nothing dangling.
    p->set_extension(r.points[2], r.dirs[1], r.fwd[0], NULL_TAG);
    EXPECT_TRUE(p->delete_so_link(r.points[1]));
    BCURVE_fixed_length_data_s read{};
    p->ask_spline_data(&read);
    ASSERT_EQ(read.num_points, 2);
    EXPECT_EQ(read.points[0], r.points[0]);
    EXPECT_EQ(read.points[1], r.points[2]);
    EXPECT_EQ(read.ext_dirs[1], r.dirs[1]);
    BCURVE_free_fixed_length_data(&read);
    EXPECT_EQ(read.num_points, 0);
    EXPECT_EQ(read.points, nullptr);
    // A point not listed changes nothing; the last point and the first point's
    // direction are found too.
    EXPECT_TRUE(p->delete_so_link(PointAt({7, 7, 7})));
    int count = 0;
    tag_t* listed = nullptr;
    p->ask_points(&count, &listed);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(listed[0], r.points[0]);
    SM_free(listed);
    const tag_t firstDir = Direction({1, 0, 0});
    p->set_extension(r.points[0], firstDir, r.back[1], NULL_TAG);
    EXPECT_TRUE(p->delete_so_link(firstDir));
    p->ask_extension(r.points[0], &dir, &fwd, &back);
    EXPECT_EQ(dir, NULL_TAG);
    EXPECT_EQ(fwd, NULL_TAG);
    EXPECT_TRUE(p->delete_so_link(r.points[2]));
    p->ask_points(&count, &listed);
    ASSERT_EQ(count, 1);
    SM_free(listed);
    // Read back, the one point left comes with arrays of one element each.
    p->ask_spline_data(&read);
    ASSERT_EQ(read.num_points, 1);
    ASSERT_NE(read.ext_dirs, nullptr);
    ASSERT_NE(read.fwd_ext_mags, nullptr);
    ASSERT_NE(read.back_ext_mags, nullptr);
    EXPECT_EQ(read.points[0], r.points[0]);
    EXPECT_EQ(read.ext_dirs[0], NULL_TAG);
    EXPECT_EQ(read.fwd_ext_mags[0], NULL_TAG);
    EXPECT_EQ(read.min_length, 0.0);
    BCURVE_free_fixed_length_data(&read);
    // A magnitude of the first point is found first too.
    p->set_extension(r.points[0], firstDir, shared, NULL_TAG);
    EXPECT_TRUE(p->delete_so_link(shared));
    p->ask_extension(r.points[0], &dir, &fwd, &back);
    EXPECT_EQ(fwd, NULL_TAG);
    EXPECT_EQ(p->ask_length(), shared);
    // Once no magnitude holds it, the length goes; then the slack value.
    EXPECT_TRUE(p->delete_so_link(shared));
    EXPECT_EQ(p->ask_length(), NULL_TAG);
    const tag_t slack = Scalar(5);
    p->set_slack_value(slack);
    // Held nowhere now, the scalar clears nothing; nor does the slack direction,
    // which is no extension direction.
    EXPECT_TRUE(p->delete_so_link(shared));
    EXPECT_EQ(p->ask_slack_value(), slack);
    EXPECT_TRUE(p->delete_so_link(d.slack_dir));
    EXPECT_EQ(p->ask_slack_dir(), d.slack_dir);
    EXPECT_TRUE(p->delete_so_link(slack));
    EXPECT_EQ(p->ask_slack_value(), NULL_TAG);
}

TEST_F(FixedLengthSpline, SetPointsResizesTheParallelArrays) {
    Route r = Along({0, 50, 100});
    BCURVE_fixed_length_data_s d = Record(r, 0, 3);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_dont_update, &d);
    FixedParms* p = Definition(spline);
    p->set_points(2, r.points.data());
    BCURVE_fixed_length_data_s read{};
    p->ask_spline_data(&read);
    EXPECT_EQ(read.num_points, 2);
    EXPECT_EQ(OM_ask_array_length(p, FixedParms::ext_dirsAttId), 2);
    EXPECT_EQ(OM_ask_array_length(p, FixedParms::fwd_ext_magsAttId), 2);
    EXPECT_EQ(OM_ask_array_length(p, FixedParms::back_ext_magsAttId), 2);
    EXPECT_NEAR(read.min_length, 50.0, 1e-12);
    BCURVE_free_fixed_length_data(&read);
}

TEST_F(FixedLengthSpline, ARecordReadsBackWhatWasStoredAndUnlistedPointsHaveNoExtension) {
    Route r = Along({0, 30, 100});
    r.dirs[1] = Direction({0, 1, 0});
    r.back[1] = Scalar(4);
    BCURVE_fixed_length_data_s d = Record(r, 1, 2);
    d.length_locked = true;
    d.length = Scalar(150);
    d.slack_method = 1;
    d.slack_value = Scalar(2);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_dont_update, &d);
    FixedParms* p = Definition(spline);
    BCURVE_fixed_length_data_s read{};
    p->ask_spline_data(&read);
    EXPECT_EQ(read.method, 1);
    EXPECT_EQ(read.degree, 2);
    ASSERT_EQ(read.num_points, 3);
    EXPECT_EQ(std::vector<tag_t>(read.points, read.points + 3), r.points);
    EXPECT_EQ(std::vector<tag_t>(read.ext_dirs, read.ext_dirs + 3), r.dirs);
    EXPECT_EQ(std::vector<tag_t>(read.back_ext_mags, read.back_ext_mags + 3), r.back);
    EXPECT_TRUE(read.length_locked);
    EXPECT_EQ(read.length, d.length);
    EXPECT_EQ(read.slack_dir, d.slack_dir);
    EXPECT_EQ(read.slack_method, 1);
    EXPECT_EQ(read.slack_value, d.slack_value);
    EXPECT_EQ(read.min_length,
              BCURVE_find_min_fixed_len_spline_len(1, 3, r.points.data(), r.dirs.data(), r.fwd.data(), r.back.data()));
    BCURVE_free_fixed_length_data(&read);

    // A point that is not listed has no extension, and setting one changes nothing.
    const tag_t elsewhere = PointAt({7, 7, 7});
    tag_t dir = 1, fwd = 1, back = 1;
    p->ask_extension(elsewhere, &dir, &fwd, &back);
    EXPECT_EQ(std::vector<tag_t>({dir, fwd, back}), std::vector<tag_t>(3, NULL_TAG));
    p->set_extension(elsewhere, r.dirs[1], Scalar(1), Scalar(1));
    p->ask_spline_data(&read);
    EXPECT_EQ(std::vector<tag_t>(read.ext_dirs, read.ext_dirs + 3), r.dirs);
    EXPECT_EQ(std::vector<tag_t>(read.fwd_ext_mags, read.fwd_ext_mags + 3), r.fwd);
    BCURVE_free_fixed_length_data(&read);
    // A record without a length keeps the stored one.
    BCURVE_fixed_length_data_s noLength = d;
    noLength.length = NULL_TAG;
    p->set_spline_data(&noLength);
    EXPECT_EQ(p->ask_length(), d.length);

    // A record of no points is left alone by the free; without a record the
    // free asserts when checking, and only then.
    tag_t kept[1] = {NULL_TAG};
    BCURVE_fixed_length_data_s empty{};
    empty.points = kept;
    BCURVE_free_fixed_length_data(&empty);
    EXPECT_EQ(empty.points, kept);
    testsupport::CheckingLevel checks(0);
    EXPECT_EQ(testsupport::CodeOf([] { BCURVE_free_fixed_length_data(nullptr); }), 0);
    testsupport::CheckingLevel checking(1);
    EXPECT_NE(testsupport::CodeOf([] { BCURVE_free_fixed_length_data(nullptr); }), 0);
}

TEST_F(FixedLengthSpline, BadRecordsAreRefusedAndMakeNothing) {
    Route r = Along({0, 50, 100});
    BCURVE_fixed_length_data_s good = Record(r, 0, 3);
    auto with = [&](auto change) {
        BCURVE_fixed_length_data_s d = good;
        change(d);
        return d;
    };
    const BCURVE_fixed_length_data_s negative = with([](auto& d) { d.num_points = -1; });
    const BCURVE_fixed_length_data_s noArrays = with([](auto& d) { d.fwd_ext_mags = nullptr; });
    const BCURVE_fixed_length_data_s method = with([](auto& d) { d.method = 2; });
    // The degree and the slack method are shorts: a value no short holds would be
    // stored as another one.
    const BCURVE_fixed_length_data_s negativeDegree = with([](auto& d) { d.degree = -1; });
    const BCURVE_fixed_length_data_s hugeDegree = with([](auto& d) { d.degree = 65539; });
    const BCURVE_fixed_length_data_s hugeSlackMethod = with([](auto& d) { d.slack_method = 65536; });
    auto none = [] { return std::vector<double>{}; };
    const std::vector<testsupport::RefusalCase> cases = {
        {"no record", [] { BCURVE_create_fixed_length(SO_update_within_modeling, nullptr); }, none},
        {"negative count", [&] { BCURVE_create_fixed_length(SO_update_within_modeling, &negative); }, none},
        {"no magnitude array", [&] { BCURVE_create_fixed_length(SO_update_within_modeling, &noArrays); }, none},
        {"method 2", [&] { BCURVE_create_fixed_length(SO_update_within_modeling, &method); }, none},
        {"degree -1", [&] { BCURVE_create_fixed_length(SO_update_within_modeling, &negativeDegree); }, none},
        {"degree 65539", [&] { BCURVE_create_fixed_length(SO_update_within_modeling, &hugeDegree); }, none},
        {"slack method 65536", [&] { BCURVE_create_fixed_length(SO_update_within_modeling, &hugeSlackMethod); }, none},
    };
    testsupport::ExpectRefusedChangingNothing(cases, LEGACY_ERR_FIXED_LENGTH_DATA);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &good);
    FixedParms* p = Definition(spline);
    auto stored = [&] {
        int count = 0;
        tag_t* points = nullptr;
        p->ask_points(&count, &points);
        SM_free(points);
        return std::vector<double>{double(p->ask_method()), double(p->ask_degree()), double(p->ask_slack_method()),
                                   double(count)};
    };
    const std::vector<testsupport::RefusalCase> setters = {
        {"method 3", [&] { p->set_method(3); }, stored},
        {"degree -1", [&] { p->set_degree(-1); }, stored},
        {"degree 65539", [&] { p->set_degree(65539); }, stored},
        {"slack method 65536", [&] { p->set_slack_method(65536); }, stored},
        {"slack method below a short", [&] { p->set_slack_method(-40000); }, stored},
        {"negative point count", [&] { p->set_points(-1, r.points.data()); }, stored},
        {"points without their array", [&] { p->set_points(2, nullptr); }, stored},
        {"no record", [&] { p->set_spline_data(nullptr); }, stored},
        {"a record of degree -1", [&] { p->set_spline_data(&negativeDegree); }, stored},
        {"a record of a negative count", [&] { p->set_spline_data(&negative); }, stored},
    };
    testsupport::ExpectRefusedChangingNothing(setters, LEGACY_ERR_FIXED_LENGTH_DATA);
    EXPECT_EQ(stored(), (std::vector<double>{0, 2, 0, 3}));  // the build capped the degree
    // The ends of the range are taken.
    p->set_slack_method(-32768);
    EXPECT_EQ(p->ask_slack_method(), -32768);
    p->set_degree(32767);
    EXPECT_EQ(p->ask_degree(), 32767);
    p->set_degree(3);
    // Another method stored all the same (as an older part may carry it) fails the
    // update and keeps the curve.
    const double length = CurveLength(spline);
    OM_set_short(Definition(spline), FixedParms::methodAttId, 2);
    EXPECT_EQ(BCURVE_fixed_length__update(spline), 1);
    EXPECT_EQ(CurveLength(spline), length);
}

TEST_F(FixedLengthSpline, DirectUpdateKeepsTheCurveItsDefinition) {
    Route r = Along({0, 30, 60, 100});
    BCURVE_fixed_length_data_s d = Record(r, 0, 3);
    d.slack_method = 1;
    d.slack_value = Scalar(5);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    FixedParms* definition = Definition(spline);
    SCALAR_set_double_blindly(d.slack_value, 9);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(BCURVE_fixed_length__update(spline), 0);
    EXPECT_NEAR(CurveLength(spline), 109, Tolerance());
    EXPECT_EQ(Definition(spline), definition);
    EXPECT_EQ(OM_ask_object_count(), objects) << "the donor curve was left behind";
    EXPECT_EQ(BCURVE_fixed_length__update(r.points[0]), 1);
}

TEST_F(FixedLengthSpline, SlacksThatCannotBeSolvedFailTheUpdate) {
    // Coincident route points give a span of no length (the first span's weight
    // divides the displacements, and a later one would leave its point in place);
    // a spline without a slack direction has none.
    struct Case {
        const char* what;
        std::vector<double> xs;
        bool slackDir;
        int method;
    };
    const Case cases[] = {{"coincident first points", {0, 0, 60, 100}, true, 0},
                          {"coincident later points", {0, 60, 60, 100}, true, 0},
                          {"no slack direction", {0, 50, 100}, false, 0},
                          {"no slack direction, by poles", {0, 50, 100}, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route r = Along(c.xs);
        BCURVE_fixed_length_data_s d = Record(r, c.method, 3);
        if (!c.slackDir) d.slack_dir = NULL_TAG;
        d.slack_method = 1;
        d.slack_value = Scalar(5);
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(testsupport::CodeOf([&] { BCURVE_create_fixed_length(SO_update_within_modeling, &d); }),
                  LEGACY_ERR_FIXED_LENGTH_FAILED);
        EXPECT_EQ(OM_ask_object_count(), objects);
    }
}

TEST_F(FixedLengthSpline, UpdateUndoSaveAndLoad) {
    const tag_t fixturePart = part;
    testsupport::ScratchPart scratch("fixed_length_spline");
    part = scratch.Tag();
    Route r = Along({0, 30, 60, 100});
    BCURVE_fixed_length_data_s d = Record(r, 0, 3);
    d.slack_method = 1;
    d.slack_value = Scalar(5);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    EXPECT_NEAR(CurveLength(spline), 105, Tolerance());

    UNDO_ZW_mark_id_t mark = 0;
    ASSERT_EQ(UNDO_ZW_set_mark(UNDO_ZW_visible, "slack", &mark), UNDO_ZW_ERROR_none);
    SCALAR_set_double(d.slack_value, 12);
    UPDATE_log_entity_changed(d.slack_value);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_NEAR(CurveLength(spline), 112, Tolerance());
    ASSERT_EQ(UNDO_ZW_undo_to_mark(mark, nullptr), UNDO_ZW_ERROR_none);
    EXPECT_NEAR(CurveLength(spline), 105, Tolerance());

    const tag_t loaded = scratch.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    tag_t reloaded = NULL_TAG;
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(loaded));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (SO_is_so(t) && SO_ask_parms(t) && SO_ask_parms(t)->GetClassId() == FixedParms::ThisClassId) reloaded = t;
    ASSERT_NE(reloaded, NULL_TAG);
    EXPECT_NEAR(CurveLength(reloaded), 105, Tolerance());
    BCURVE_fixed_length_data_s read{};
    Definition(reloaded)->ask_spline_data(&read);
    EXPECT_EQ(read.num_points, 4);
    EXPECT_EQ(read.slack_method, 1);
    EXPECT_NEAR(SCALAR_ask_double(read.slack_value), 5, 0);
    BCURVE_free_fixed_length_data(&read);
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

}  // namespace

// The root solve starts from the points with slots at the solve's degree; while
// the spline through them is already longer than the target, the through-points
// solve lowers that degree. On a zigzag the cubic and the quadratic through the
// points overshoot the polyline, so a slack smaller than the overshoot takes the
// degree down two steps to the polyline itself (the slots sit on its sides).
TEST_F(FixedLengthSpline, TheRootSolveLowersTheDegreeWhileItsStartIsTooLong) {
    const double side = std::sqrt(20.0 * 20.0 + 30.0 * 30.0);
    for (double slack : {0.05, 3.0}) {
        SCOPED_TRACE(slack);
        Route r = Along({0, 20, 40, 60, 80});
        r.points[1] = PointAt({20, 30, 0});
        r.points[3] = PointAt({60, 30, 0});
        BCURVE_fixed_length_data_s d = Record(r, 0, 1);
        d.slack_method = 1;
        d.slack_value = Scalar(slack);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        ASSERT_NE(spline, NULL_TAG);
        EXPECT_NEAR(CurveLength(spline), 4 * side + slack, Tolerance());
        EXPECT_EQ(Curve(spline).record->order - 1, 1);
    }
}

// The degree search also runs when the points with slots are exactly one more
// than the solve's degree: three route points bent sharply at the middle give
// five points with slots, a stored quartic through them already overshoots the
// target, and the solve lowers it to a cubic that meets the plain length plus
// the slack.
TEST_F(FixedLengthSpline, TheDegreeSearchRunsWhenThePointsAreOneMoreThanTheDegree) {
    const auto Make = [&](double slack) {
        Route r = Along({0, 5, 100});
        r.points[1] = PointAt({5, 30, 0});
        BCURVE_fixed_length_data_s d = Record(r, 0, 4);
        d.slack_method = 1;
        d.slack_value = Scalar(slack);
        return BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    };
    const tag_t plain = Make(0);
    ASSERT_NE(plain, NULL_TAG);
    for (double slack : {0.02, 1.0}) {
        SCOPED_TRACE(slack);
        const tag_t spline = Make(slack);
        ASSERT_NE(spline, NULL_TAG);
        EXPECT_EQ(Curve(spline).record->order - 1, 3);
        EXPECT_NEAR(CurveLength(spline), CurveLength(plain) + slack, Tolerance());
    }
}

// By poles, the solve refines every span with one knot, so the final spline has
// one pole per span more than the defining points; its degree is the stored one
// when that is not below the refined poles less one, else cubic, or the refined
// poles less one where they are fewer than four.
TEST_F(FixedLengthSpline, TheByPolesSolveRefinesEverySpanAndCapsItsDegreeAtCubic) {
    struct Case {
        const char* what;
        std::vector<double> xs;
        int stored, poles, degree;
    };
    const Case cases[] = {
        {"one span, stored 1: two refined poles less one", {0, 100}, 1, 3, 2},
        {"two spans, stored 1: cubic", {0, 40, 100}, 1, 5, 3},
        {"three spans, stored 5: below six, cubic", {0, 30, 60, 100}, 5, 7, 3},
        {"three spans, stored 6: kept", {0, 30, 60, 100}, 6, 7, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route r = Along(c.xs);
        BCURVE_fixed_length_data_s d = Record(r, 1, c.stored);
        d.slack_method = 1;
        d.slack_value = Scalar(7);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        ASSERT_NE(spline, NULL_TAG);
        EXPECT_NEAR(CurveLength(spline), 107, Tolerance());
        EXPECT_EQ(Curve(spline).record->pole_count, c.poles);
        EXPECT_EQ(Curve(spline).record->order - 1, c.degree);
    }
}
