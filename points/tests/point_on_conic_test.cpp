// Points on conics: centres of conics and faces, on an arc at an angle, from the
// arc's X axis or from a transform's X axis, and quadrant points; following their parents through
// update, undo, save and load; the creators' refusals.
#include "point_on_conic_fixture.h"
#include "testsupport/definition_checks.h"

using namespace conic_points;

namespace {

// The centre of a conic lies at M^T c of its relative centre c; a parabola's is
// its vertex; a face's is its defining point; a line has none.
TEST_F(PointsOnCircles, CentreOfConicsAndFaces) {
    const tag_t arc = Arc({0, 1, 0}, {0, 0, 1}, {1, 2, 3}, 5);
    const double tilt[2][3] = {{0, 1, 0}, {0, 0, 1}};  // rows X, Y; Z = (1, 0, 0)
    const auto conic = [&](int kind, double k1, double k2) {
        // limits, centre z, four end values, centre x and y, sizes, sin and cos of the rotation
        const double values[13] = {-1, 1, 3, 0, 0, 0, 0, 1, 2, k1, k2, 0, 1};
        tag_t made = NULL_TAG;
        CONIC_create_in_part(part, kind, values, testsupport::NewMatrix(part, tilt[0], tilt[1]), &made);
        return made;
    };
    const tag_t ellipse = conic(2, 4, 2), parabola = conic(3, 1.5, 0), hyperbola = conic(4, 2, 1);
    const tag_t face = testsupport::QuarterCylinderFace(part), sphere = SphereFace();
    for (const tag_t made : {ellipse, parabola, hyperbola, face, sphere}) ASSERT_NE(made, NULL_TAG);
    const struct {
        const char* what;
        tag_t conic;
        double x, y, z;
    } cases[] = {{"arc", arc, 3, 1, 2},
                 {"ellipse", ellipse, 3, 1, 2},
                 {"parabola", parabola, 3, 1, 2},
                 {"hyperbola", hyperbola, 3, 1, 2},
                 {"cylindrical face", face, 0, 0, 0},
                 {"spherical face", sphere, 10, -5, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t point = POINT_create_center_of_conic(part, kNow, c.conic);
        ExpectNear3(PositionOf(point), c.x, c.y, c.z, kTol);
        tag_t asked = NULL_TAG;
        POINT_ask_center_conic(point, &asked);
        EXPECT_EQ(asked, c.conic);
    }

    const double ends[6] = {0, 0, 0, 1, 1, 1};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    EXPECT_EQ(testsupport::CodeOf([&] { POINT_create_center_of_conic(part, kNow, line); }), POINT_ERR_NOT_CONICAL);

    // The centre follows the arc.
    const tag_t centre = POINT_create_center_of_conic(part, kNow, arc);
    double data[6];
    ES_ask_data_of_arc(arc, data);
    data[2] = 10;
    ARC_set_data(arc, data);
    Update(arc);
    ExpectNear3(PositionOf(centre), 3, 10, 2, kTol);

    // An asleep or missing conic fails the evaluation, the point staying put.
    auto* parms = static_cast<POINT_center_of_conic_parms*>(SO_ask_parms(centre));
    const Math::Point3 current{7, 8, 9};
    Math::Point3 at = current;
    RM_set_sleep_state(arc, true);
    EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, current, &at), SO_evaluate_failed);
    ExpectNear3(at, 7, 8, 9, 0.0);
    RM_set_sleep_state(arc, false);
    for (const tag_t gone : {NULL_TAG, OM_ask_tombstone_tag()}) {
        SCOPED_TRACE(gone);
        OM_set_tag(parms, POINT_center_of_conic_parms::conicAttId, gone);
        EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, current, &at), SO_evaluate_failed);
        ExpectNear3(at, 7, 8, 9, 0.0);
    }
}

// The sphere's centre (20 mm radius about (10, -5, 30) mm); a cylindrical face
// has none.
TEST_F(PointsOnCircles, CentreOfASphericalFace) {
    const tag_t face = SphereFace();
    ASSERT_NE(face, NULL_TAG);
    const tag_t centre = POINT_create_sphere_center(part, kNow, face);
    ExpectNear3(PositionOf(centre), 10, -5, 30, 1e-9);
    const tag_t cylinder = testsupport::QuarterCylinderFace(part);
    EXPECT_EQ(testsupport::CodeOf([&] { POINT_create_sphere_center(part, kNow, cylinder); }), POINT_ERR_NOT_SPHERICAL);
}

// On an arc whose frame is X = (0, 1, 0), Y = (0, 0, 1), Z = (1, 0, 0), centre
// (1, 2, 3) in that frame, radius 5: the local position carried out of the frame.
TEST_F(PointsOnCircles, OnArcAtAngleFromTheArcsXAxis) {
    const tag_t arc = Arc({0, 1, 0}, {0, 0, 1}, {1, 2, 3}, 5);
    const struct {
        double angle, x, y, z;
    } cases[] = {{0, 3, 6, 2}, {kPi / 2, 3, 1, 7}, {kPi, 3, -4, 2}, {-kPi / 2, 3, 1, -3}, {2.5 * kPi, 3, 1, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const tag_t angle = Scalar(c.angle);
        const tag_t point = POINT_create_on_arc_at_angle(part, kNow, arc, angle, NULL_TAG);
        ExpectNear3(PositionOf(point), c.x, c.y, c.z, kTol);
        tag_t askedArc = NULL_TAG, askedAngle = NULL_TAG, askedXform = 77;
        POINT_ask_arc_angle_scalar(point, &askedArc, &askedAngle);
        POINT_ask_arc_angle_xform(point, &askedXform);
        EXPECT_EQ(askedArc, arc);
        EXPECT_EQ(askedAngle, angle);
        EXPECT_EQ(askedXform, NULL_TAG);
    }
    tag_t a = 1, s = 1;
    POINT_ask_arc_angle_scalar(arc, &a, &s);
    EXPECT_EQ(a + s, NULL_TAG);
}

// The reference is the transform's X axis (row 0 of its matrix) projected along
// its Z axis (row 2) into the arc's plane, and the angle turns about the
// projection direction. None of these rotations is symmetric: reading columns
// for rows would give other points.
TEST_F(PointsOnCircles, OnArcAtAngleFromATransformsXAxis) {
    const tag_t arc = FlatArc(2);
    const double h = 1 / std::sqrt(2.0);
    const struct {
        const char* what;
        Math::Vector3 x, y;
        double angle, px, py, pz;
    } cases[] = {
        {"quarter turn about Z, at 0", {0, 1, 0}, {-1, 0, 0}, 0, 0, 2, 0},
        {"quarter turn about Z, at 90", {0, 1, 0}, {-1, 0, 0}, kPi / 2, -2, 0, 0},
        {"eighth turn about Z, at 0", {h, h, 0}, {-h, h, 0}, 0, std::sqrt(2.0), std::sqrt(2.0), 0},
        {"three eighths turn about Z, at 0", {-h, h, 0}, {-h, -h, 0}, 0, -std::sqrt(2.0), std::sqrt(2.0), 0},
        {"twelfth turn about Z, at 0",
         {std::sqrt(3.0) / 2, 0.5, 0},
         {-0.5, std::sqrt(3.0) / 2, 0},
         0,
         std::sqrt(3.0),
         1,
         0},
        {"X tilted out of the plane, at 0", {0, h, h}, {-1, 0, 0}, 0, 0, 2, 0},
        {"X tilted out of the plane, at 90", {0, h, h}, {-1, 0, 0}, kPi / 2, -2, 0, 0},
        // cos^2 within 1e-10 of 1 counts as 1: the reference is the arc's own X axis.
        {"X turned by 5e-6 about Z, at 0",
         {std::cos(5e-6), std::sin(5e-6), 0},
         {-std::sin(5e-6), std::cos(5e-6), 0},
         0,
         2,
         0,
         0},
        // Z = (0, 0, -1): the angle turns the other way.
        {"Z against the arc normal, at 0", {0, 1, 0}, {1, 0, 0}, 0, 0, 2, 0},
        {"Z against the arc normal, at 90", {0, 1, 0}, {1, 0, 0}, kPi / 2, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t xform = Xform(c.x, c.y);
        const tag_t point = POINT_create_on_arc_at_angle(part, kNow, arc, Scalar(c.angle), xform);
        ExpectNear3(PositionOf(point), c.px, c.py, c.pz, kTol);
        tag_t asked = NULL_TAG;
        POINT_ask_arc_angle_xform(point, &asked);
        EXPECT_EQ(asked, xform);
    }
}

// A transform whose Z axis lies in the arc's plane gives no reference: the
// point stays where it was and the update succeeds.
TEST_F(PointsOnCircles, TransformAlongTheArcPlaneKeepsThePoint) {
    const tag_t arc = FlatArc(2);
    const tag_t point = POINT_create_on_arc_at_angle(part, kNow, arc, Scalar(0), Xform({0, 1, 0}, {-1, 0, 0}));
    ExpectNear3(PositionOf(point), 0, 2, 0, kTol);
    auto* parms = static_cast<POINT_on_arc_at_angle_parms*>(SO_ask_parms(point));
    parms->SetXform(Xform({1, 0, 0}, {0, 0, 1}));  // Z = (0, -1, 0)
    Update(point);
    ExpectNear3(PositionOf(point), 0, 2, 0, kTol);
    EXPECT_FALSE(RM_ask_out_of_date_state(point));
}

TEST_F(PointsOnCircles, QuadrantsGoRoundInQuarterTurns) {
    const tag_t arc = Arc({0, 1, 0}, {-1, 0, 0}, {0, 0, 4}, 3);  // centre (0, 0, 4), X along world Y
    const struct {
        short quadrant;
        double x, y, z;
    } cases[] = {{0, 0, 3, 4}, {1, -3, 0, 4}, {2, 0, -3, 4}, {3, 3, 0, 4}, {4, 0, 3, 4}, {5, -3, 0, 4}, {-1, 3, 0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quadrant);
        const tag_t point = POINT_create_quadrant_point(part, kNow, arc, c.quadrant);
        ExpectNear3(PositionOf(point), c.x, c.y, c.z, kTol);
        EXPECT_EQ(static_cast<POINT_quadrant_point_parms*>(SO_ask_parms(point))->GetQuadrant(), c.quadrant);
    }
}

// A quadrant point whose curve is asleep, gone or no circle fails its update
// and keeps its place, as a centre does.
TEST_F(PointsOnCircles, AQuadrantPointOfAnAsleepOrMissingCurveStays) {
    const tag_t arc = FlatArc(2);
    const double ends[6] = {0, 0, 0, 1, 1, 1};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    auto* parms = static_cast<POINT_quadrant_point_parms*>(
        SO_ask_parms(POINT_create_quadrant_point(part, kNow, arc, 1)));
    const Math::Point3 current{7, 8, 9};
    const auto expectStays = [&] {
        Math::Point3 at = current;
        EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, current, &at), SO_evaluate_failed);
        ExpectNear3(at, 7, 8, 9, 0.0);
    };
    RM_set_sleep_state(arc, true);
    expectStays();
    RM_set_sleep_state(arc, false);
    for (const tag_t other : {OM_ask_tombstone_tag(), line}) {
        SCOPED_TRACE(other);
        OM_set_tag(parms, POINT_quadrant_point_parms::m_curveAttId, other);
        expectStays();
    }
}

// An ellipse of semi-axes 4 and 2 whose major axis is turned by 30 degrees in
// the plane of rows X = (0, 1, 0), Y = (0, 0, 1), centred at (1, 2, 3) in that
// frame (absolute (3, 1, 2)). The quadrant points are the ends of the major axis
// (0, 2) and of the minor axis (1, 3), computed here from the ellipse's own
// axes; they lie on the carrier even outside the ellipse's limits (-1 to 1).
TEST_F(PointsOnCircles, QuadrantsOfAnEllipseAreTheEndsOfItsAxes) {
    const double r = kPi / 6;
    const double values[13] = {-1, 1, 3, 0, 0, 0, 0, 1, 2, 4, 2, std::sin(r), std::cos(r)};
    const double x[3] = {0, 1, 0}, y[3] = {0, 0, 1};
    tag_t ellipse = NULL_TAG;
    CONIC_create_in_part(part, 2, values, testsupport::NewMatrix(part, x, y), &ellipse);
    ASSERT_NE(ellipse, NULL_TAG);
    // Major axis cos r Y + sin r Z, minor axis -sin r Y + cos r Z (world axes).
    const Math::Vector3 major{0, std::cos(r), std::sin(r)}, minor{0, -std::sin(r), std::cos(r)};
    const Math::Point3 centre{3, 1, 2};
    const auto expected = [&](double a, double b) {
        return Math::Point3{centre.x + a * major.x + b * minor.x, centre.y + a * major.y + b * minor.y,
                            centre.z + a * major.z + b * minor.z};
    };
    const struct {
        short quadrant;
        Math::Point3 at;
    } cases[] = {{0, expected(4, 0)},  {1, expected(0, 2)},  {2, expected(-4, 0)},
                 {3, expected(0, -2)}, {-3, expected(0, 2)}, {6, expected(-4, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quadrant);
        const tag_t point = POINT_create_quadrant_point(part, kNow, ellipse, c.quadrant);
        ExpectNear3(PositionOf(point), c.at.x, c.at.y, c.at.z, kTol);
    }

    // The point follows the ellipse's sizes through update and undo.
    const tag_t minorEnd = POINT_create_quadrant_point(part, kNow, ellipse, 1);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    const double sizes[2] = {5, 3};
    es0625(&ellipse, sizes);
    UPDATE_log_entity_changed(ellipse);
    ASSERT_EQ(UPDATE_do_update(), 0);
    const Math::Point3 moved = expected(0, 3);
    ExpectNear3(PositionOf(minorEnd), moved.x, moved.y, moved.z, kTol);
    OM_rollback_to_mark(mark);
    const Math::Point3 back = expected(0, 2);
    ExpectNear3(PositionOf(minorEnd), back.x, back.y, back.z, kTol);
}

// The quadrant points of a circular edge: the top rim of a cylinder of radius
// 20 mm and height 50 mm whose frame is turned by 0.3 radians, so that the
// rim's circle starts at 0.3 radians from world X. An edge that comes from a
// cylinder turned the other way moves the point on update.
TEST_F(PointsOnCircles, QuadrantsOfACircularEdgeStartAtItsCirclesReference) {
    const int body = testsupport::TurnedCylinder(0.02, 0.05, 0.3);
    PX_create_body_entities(part, body);
    const tag_t rim = pxlook(testsupport::TopCircleOf(body));
    ASSERT_NE(rim, NULL_TAG);
    for (short q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        const double a = 0.3 + q * kPi / 2;
        ExpectNear3(PositionOf(POINT_create_quadrant_point(part, kNow, rim, q)), 20 * std::cos(a), 20 * std::sin(a), 50,
                    kTol);
    }
    const tag_t point = POINT_create_quadrant_point(part, kNow, rim, 1);
    const tag_t centre = POINT_create_center_of_conic(part, kNow, rim);
    ExpectNear3(PositionOf(centre), 0, 0, 50, kTol);
    const int turned = testsupport::TurnedCylinder(0.01, 0.05, -0.7);
    PX_set_ptag_of_zw_eid(rim, testsupport::TopCircleOf(turned));
    Update(rim);
    const double a = -0.7 + kPi / 2;
    ExpectNear3(PositionOf(point), 10 * std::cos(a), 10 * std::sin(a), 50, kTol);
    EXPECT_FALSE(RM_ask_out_of_date_state(point));
    ExpectNear3(PositionOf(centre), 0, 0, 50, kTol);
    TK_ENTITY_delete(1, &turned);
}

// The direction a centre point makes is its conic's axis, reversed (an arc in
// the XY frame: -Z); on a solid edge the first face whose normal at the centre
// runs along the axis turns it to that normal: the caps of a cylinder turn the
// rims' directions out of the solid (the side face, whose normal there is across
// the axis, is passed over), whichever fin the edge's axis was read from. The
// directions follow their conics.
TEST_F(PointsOnCircles, CentreDirectionsFollowTheAxisAndTheEdgesFaces) {
    auto directionOf = [](tag_t point) {
        return static_cast<POINT_parms*>(SO_ask_parms(point))->create_direction(kNow);
    };
    const tag_t arcDirection = directionOf(POINT_create_center_of_conic(part, kNow, FlatArc(5)));
    ASSERT_NE(arcDirection, NULL_TAG);
    ExpectNear3(ES_ask_direction_vector(arcDirection).data(), 0, 0, -1, kTol);

    const int body = testsupport::TurnedCylinder(0.02, 0.05, 0.3);
    PX_create_body_entities(part, body);
    tag_t rims[2] = {NULL_TAG, NULL_TAG};  // bottom, top
    for (int e : testsupport::EdgesOf(body)) {
        const tag_t edge = pxlook(e);
        if (testsupport::TopCircleOf(body) == e)
            rims[1] = edge;
        else if (edge != NULL_TAG && RM_ask_entity_type(edge) == 70 && testsupport::BoxOf(e).coord[5] < 1e-9)
            rims[0] = edge;
    }
    ASSERT_NE(rims[0], NULL_TAG);
    ASSERT_NE(rims[1], NULL_TAG);
    const tag_t bottom = directionOf(POINT_create_center_of_conic(part, kNow, rims[0]));
    const tag_t top = directionOf(POINT_create_center_of_conic(part, kNow, rims[1]));
    ExpectNear3(ES_ask_direction_vector(bottom).data(), 0, 0, -1, kTol);
    ExpectNear3(ES_ask_direction_vector(top).data(), 0, 0, 1, kTol);
    ExpectNear3(ES_ask_direction_point(top).data(), 0, 0, 50, kTol);
    // Face labels choose the fin the edge's axis is read from, which turns that
    // axis one way or the other; the cap turns the direction out either way.
    for (const int capStamp : {3, 4}) {
        SCOPED_TRACE(capStamp);
        const int labelled = testsupport::TurnedCylinder(0.02, 0.05, 0.3);
        PX_create_body_entities(part, labelled);
        const int rim = testsupport::TopCircleOf(labelled);
        int count = 0;
        TK_ENTITY_t* fins = nullptr;
        ASSERT_EQ(TK_EDGE_ask_fins(rim, &count, &fins), TK_ERROR_no_errors);
        ASSERT_EQ(count, 2);
        for (int i = 0; i < 2; ++i) {
            TK_ENTITY_t loop = 0;
            int face = 0;
            TK_FIN_ask_loop(fins[i], &loop);
            TK_LOOP_ask_face(loop, &face);
            const bool cap = testsupport::BoxOf(face).coord[2] > 0.049;
            FREF_create(pxlook(face), FREC_create(part, cap ? capStamp : 7 - capStamp));
        }
        TK_MEMORY_free(fins);
        const tag_t out = directionOf(POINT_create_center_of_conic(part, kNow, pxlook(rim)));
        ExpectNear3(ES_ask_direction_vector(out).data(), 0, 0, 1, kTol);
        TK_ENTITY_delete(1, &labelled);
    }

    const int taller = testsupport::TurnedCylinder(0.01, 0.08, 0.0);
    PX_set_ptag_of_zw_eid(rims[1], testsupport::TopCircleOf(taller));
    Update(rims[1]);
    ExpectNear3(ES_ask_direction_point(top).data(), 0, 0, 80, kTol);
    ExpectNear3(ES_ask_direction_vector(top).data(), 0, 0, 1, kTol);
    TK_ENTITY_delete(1, &taller);
}

// An object of another library that refers to a point and keeps, in order, the
// (listener, object) pairs it is told of.
struct CannotUpdateRecorder : ModlUtils::SmartObject::IListener {
    static inline std::vector<std::pair<tag_t, tag_t>> told;
    void OnReferencedObjectCannotUpdate(tag_t object) override {
        told.emplace_back(OM_ask_object_tag(dynamic_cast<const OM::Object*>(this)), object);
    }
};
using Watcher = testsupport::ReferringEntity<908, CannotUpdateRecorder>;

// A centre point and a point on a curve whose solid edge is asleep may not
// update: the objects that refer to each point are told first; on an asleep
// arc that is no solid edge nobody is told. Awake, nobody is told either.
TEST_F(PointsOnCircles, ReferrersOfPointsOnASolidEdgeThatCannotUpdateAreTold) {
    const int body = testsupport::TurnedCylinder(0.02, 0.05, 0.3);
    PX_create_body_entities(part, body);
    const tag_t rim = pxlook(testsupport::TopCircleOf(body));
    const tag_t arc = FlatArc(5);
    ASSERT_NE(rim, NULL_TAG);
    auto permission = [](tag_t point) { return SO_ask_parms(point)->can_so_update(nullptr, nullptr); };
    const tag_t centre = POINT_create_center_of_conic(part, kNow, rim);
    const tag_t onRim = POINT_create_on_curve(part, kNow, rim, Scalar(0.25),
                                              static_cast<POINT_on_curve_location_option_t>(0), false);
    const tag_t onArc = POINT_create_on_curve(part, kNow, arc, Scalar(0.25),
                                              static_cast<POINT_on_curve_location_option_t>(0), false);
    const tag_t arcCentre = POINT_create_center_of_conic(part, kNow, arc);
    const tag_t ofCentre = Watcher::Create(part, centre), ofRim = Watcher::Create(part, onRim);
    Watcher::Create(part, onArc);
    Watcher::Create(part, arcCentre);
    CannotUpdateRecorder::told.clear();
    for (tag_t point : {centre, onRim, onArc, arcCentre}) EXPECT_TRUE(permission(point));
    EXPECT_TRUE(CannotUpdateRecorder::told.empty());

    RM_set_sleep_state(rim, true);
    RM_set_sleep_state(arc, true);
    for (tag_t point : {centre, onRim, onArc, arcCentre}) EXPECT_FALSE(permission(point));
    const std::vector<std::pair<tag_t, tag_t>> expected{{ofCentre, centre}, {ofRim, onRim}};
    EXPECT_EQ(CannotUpdateRecorder::told, expected);
    // The conic that keeps a centre from updating is handed back as blocking, on
    // the first asking and on the second alike.
    for (const auto& [point, conic] : {std::pair{centre, rim}, std::pair{arcCentre, arc}}) {
        OM::Set* blocking = OM_create_set();
        OM::Set* pending = OM_create_set();
        EXPECT_FALSE(SO_ask_parms(point)->can_so_update(blocking, pending));
        EXPECT_TRUE(blocking->Contains(conic)) << conic;
        EXPECT_EQ(pending->Size(), 0) << conic;
        OM_delete_object(blocking);
        OM_delete_object(pending);
    }
    RM_set_sleep_state(rim, false);
    RM_set_sleep_state(arc, false);
}

// An edge lofted between two ellipses (semi-axes 30 and 10 mm, the major axis
// along (cos 0.4, sin 0.4, 0)): its quadrant points are the ends of its axes.
TEST_F(PointsOnCircles, QuadrantsOfAnEllipticalEdge) {
    const double turn = 0.4;
    int profiles[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const TK_ELLIPSE_sf_s sf{testsupport::Frame(0, 0, 0.02 * i, {{0, 0, 1}}, {{std::cos(turn), std::sin(turn), 0}}),
                                 0.03, 0.01};
        ASSERT_EQ(TK_ELLIPSE_create(&sf, &profiles[i]), TK_ERROR_no_errors);
    }
    int body = 0;
    ASSERT_EQ(TK_BODY_make_lofted(2, profiles, &body), TK_ERROR_no_errors);
    int bottom = 0;
    for (int e : testsupport::EdgesOf(body)) {
        int curve = 0;
        TK_EDGE_ask_curve(e, &curve);
        TK_ELLIPSE_sf_s sf;
        if (TK_ELLIPSE_ask(curve, &sf) == TK_ERROR_no_errors && std::fabs(sf.basis_set.location.coord[2]) < 1e-12)
            bottom = e;
    }
    ASSERT_NE(bottom, 0) << "the loft keeps no elliptical edge";
    PX_create_body_entities(part, body);
    const tag_t edge = pxlook(bottom);
    const double c = std::cos(turn), s = std::sin(turn);
    const struct {
        short quadrant;
        double x, y;
    } cases[] = {{0, 30 * c, 30 * s}, {1, -10 * s, 10 * c}, {2, -30 * c, -30 * s}, {3, 10 * s, -10 * c}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.quadrant);
        ExpectNear3(PositionOf(POINT_create_quadrant_point(part, kNow, edge, k.quadrant)), k.x, k.y, 0, 1e-7);
    }
    ExpectNear3(PositionOf(POINT_create_center_of_conic(part, kNow, edge)), 0, 0, 0, 1e-7);
}

// Quadrant points of an ellipse and of a circular edge keep their curves
// through save and load, in millimetre and inch parts, and follow them after.
TEST_F(PointsOnCircles, QuadrantPointsOfEllipsesAndEdgesAfterSaveAndLoad) {
    const tag_t fixturePart = part;
    for (int units : {PART_UNITS_MM, PART_UNITS_INCHES}) {
        SCOPED_TRACE(units);
        const double scale = units == PART_UNITS_MM ? 1000.0 : 1.0 / 0.0254;
        testsupport::ScratchPart file("quadrant_points_follow", units);
        part = file.Tag();
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
        const double values[13] = {0, 2 * kPi, 0, 0, 0, 0, 0, 0, 0, 4, 2, 0, 1};
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        tag_t ellipse = NULL_TAG;
        CONIC_create_in_part(part, 2, values, testsupport::NewMatrix(part, x, y), &ellipse);
        const int body = testsupport::TurnedCylinder(0.02, 0.05, 0.3);
        PX_create_body_entities(part, body);
        const tag_t rim = pxlook(testsupport::TopCircleOf(body));
        POINT_create_quadrant_point(part, kNow, ellipse, 1);
        POINT_create_quadrant_point(part, kNow, rim, 2);

        const tag_t loaded = file.SaveAndReopen();
        part = loaded;
        CONTEXT_set_work_part(loaded);
        CONTEXT_set_root_part_quiet(loaded);
        std::vector<tag_t> points;
        tag_t state = NULL_TAG;
        RM_cycle_entities_by_type(loaded, 2, &state);
        while (tag_t t = RM_next_entity_of_type(loaded, 2, &state))
            if (SO_is_so(t)) points.push_back(t);
        ASSERT_EQ(points.size(), 2u);
        ExpectNear3(PositionOf(points[0]), 0, 2, 0, kTol);
        const double a = 0.3 + kPi;
        ExpectNear3(PositionOf(points[1]), 0.02 * scale * std::cos(a), 0.02 * scale * std::sin(a), 0.05 * scale,
                    1e-9 * scale);

        const tag_t loadedEllipse = static_cast<POINT_quadrant_point_parms*>(SO_ask_parms(points[0]))->GetCurve();
        const tag_t loadedRim = static_cast<POINT_quadrant_point_parms*>(SO_ask_parms(points[1]))->GetCurve();
        const double sizes[2] = {4, 3};
        es0625(&loadedEllipse, sizes);
        const int turned = testsupport::TurnedCylinder(0.01, 0.05, 1.3);
        PX_set_ptag_of_zw_eid(loadedRim, testsupport::TopCircleOf(turned));
        UPDATE_log_entity_changed(loadedEllipse);
        UPDATE_log_entity_changed(loadedRim);
        ASSERT_EQ(UPDATE_do_update(), 0);
        ExpectNear3(PositionOf(points[0]), 0, 3, 0, kTol);
        const double b = 1.3 + kPi;
        ExpectNear3(PositionOf(points[1]), 0.01 * scale * std::cos(b), 0.01 * scale * std::sin(b), 0.05 * scale,
                    1e-9 * scale);
        TK_ENTITY_delete(1, &turned);
    }
    part = fixturePart;
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
}

// The expression is found through an extracted angle scalar only; a scalar of
// another class is no extracted scalar and answers none.
TEST_F(PointsOnCircles, AngleExpressionThroughAnExtractedScalar) {
    const tag_t arc = FlatArc(2);
    const tag_t expression = EXP_create_exp_tag(part, "turn = 0.5");
    const tag_t byExpression = SCALAR_create_exp(part, kNow, expression, 0);
    const struct {
        const char* what;
        tag_t angle, expression;
    } cases[] = {
        {"extracted from an expression scalar", SCALAR_create_extract(part, kNow, byExpression, NULL_TAG, 0),
         expression},
        {"extracted from a constant", SCALAR_create_extract(part, kNow, Scalar(0.5), NULL_TAG, 0), NULL_TAG},
        {"an expression scalar itself", byExpression, NULL_TAG},
        {"a constant", Scalar(0.5), NULL_TAG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t point = POINT_create_on_arc_at_angle(part, kNow, arc, c.angle, NULL_TAG);
        ExpectNear3(PositionOf(point), 2 * std::cos(0.5), 2 * std::sin(0.5), 0, kTol);
        tag_t asked = 77, askedArc = NULL_TAG, alone = 77;
        POINT_ask_arc_angle_exp(point, &askedArc, &asked);
        POINT_ask_angle_exp(point, &alone);
        EXPECT_EQ(askedArc, arc);
        EXPECT_EQ(asked, c.expression);
        EXPECT_EQ(alone, c.expression);
    }
}

TEST_F(PointsOnCircles, FollowTheAngleAndQuadrantThroughUpdateAndUndo) {
    const tag_t arc = FlatArc(2);
    const tag_t angle = Scalar(0);
    const tag_t onArc = POINT_create_on_arc_at_angle(part, kNow, arc, angle, NULL_TAG);
    const tag_t quadrant = POINT_create_quadrant_point(part, kNow, arc, 1);
    auto* parms = static_cast<POINT_quadrant_point_parms*>(SO_ask_parms(quadrant));

    const OM_undo_mark_t mark = OM_set_undo_mark();
    SCALAR_set_double(angle, kPi);
    Update(angle);
    parms->SetQuadrant(3);
    Update(quadrant);
    ExpectNear3(PositionOf(onArc), -2, 0, 0, kTol);
    ExpectNear3(PositionOf(quadrant), 0, -2, 0, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(onArc), 2, 0, 0, kTol);
    ExpectNear3(PositionOf(quadrant), 0, 2, 0, kTol);
    EXPECT_EQ(parms->GetQuadrant(), 1);
}

TEST_F(PointsOnCircles, FollowTheirParentsAfterSaveAndLoad) {
    const tag_t fixturePart = part;
    testsupport::ScratchPart file("points_on_circles_follow");
    part = file.Tag();
    POINT_create_on_arc_at_angle(part, kNow, FlatArc(2), Scalar(kPi / 2), Xform({0, 1, 0}, {-1, 0, 0}));
    const tag_t loaded = file.SaveAndReopen();
    part = loaded;
    CONTEXT_set_work_part(loaded);
    tag_t state = NULL_TAG, point = NULL_TAG;
    RM_cycle_entities_by_type(loaded, 2, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, 2, &state))
        if (SO_is_so(t)) point = t;
    ASSERT_NE(point, NULL_TAG);
    ExpectNear3(PositionOf(point), -2, 0, 0, kTol);
    tag_t arc = NULL_TAG, angle = NULL_TAG;
    POINT_ask_arc_angle_scalar(point, &arc, &angle);
    ASSERT_NE(angle, NULL_TAG);
    SCALAR_set_double(angle, 0);
    Update(angle);
    ExpectNear3(PositionOf(point), 0, 2, 0, kTol);
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

// A copy needs a copy of its conic or arc in the paste; a centre whose conic
// lies in another part keeps that conic.
TEST_F(PointsOnCircles, CopiesNeedTheirCurveCopied) {
    const tag_t arc = FlatArc(2), otherArc = Arc({1, 0, 0}, {0, 1, 0}, {5, 0, 0}, 1);
    const tag_t centre = POINT_create_center_of_conic(part, kNow, arc);
    const tag_t onArc = POINT_create_on_arc_at_angle(part, kNow, arc, Scalar(0), NULL_TAG);
    const struct {
        const char* what;
        tag_t point;
        int failure;
    } cases[] = {{"centre", centre, POINT_ERR_COPY_CENTRE}, {"on arc", onArc, POINT_ERR_COPY_ON_ARC}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMCP_closure* closure = CMCP_create_closure(false);
        tag_t copy = NULL_TAG;
        EXPECT_EQ(CMCP_copy_object(closure, c.point, &copy), POINT_ERR_COPY);
        const auto failures = CMCP_ask_paste_failures(closure);
        ASSERT_FALSE(failures.empty());
        EXPECT_EQ(failures.back().code, c.failure);
        EXPECT_EQ(failures.back().object, c.point);
        CMCP_delete_closure(closure);

        closure = CMCP_create_closure(false);
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), arc, otherArc);
        ASSERT_EQ(CMCP_copy_object(closure, c.point, &copy), 0);
        CMCP_delete_closure(closure);
        Update(copy);
        const Math::Point3 at = PositionOf(copy);
        EXPECT_NEAR(at.x, c.point == centre ? 5 : 6, kTol);
    }

    const tag_t fixturePart = part;
    testsupport::ScratchPart other("points_on_conics_foreign");
    const tag_t foreignCentre = POINT_create_center_of_conic(other.Tag(), kNow, arc);
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, foreignCentre, &copy), 0);
    CMCP_delete_closure(closure);
    tag_t conic = NULL_TAG;
    POINT_ask_center_conic(copy, &conic);
    EXPECT_EQ(conic, arc);
    part = fixturePart;
}

// An ellipse has its point at an angle from its major axis; a parabola or a
// hyperbola has none, nor a line: the evaluation fails and the point stays
// where it was.
TEST_F(PointsOnCircles, NoPointAtAnAngleOnAParabolaOrAHyperbola) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const double parabolaValues[13] = {-1, 1, 0, 0, 0, 0, 0, 0, 0, 1.5, 0, 0, 1};
    const double hyperbolaValues[13] = {-1, 1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 1};
    tag_t parabola = NULL_TAG, hyperbola = NULL_TAG;
    CONIC_create_in_part(part, 3, parabolaValues, testsupport::NewMatrix(part, x, y), &parabola);
    CONIC_create_in_part(part, 4, hyperbolaValues, testsupport::NewMatrix(part, x, y), &hyperbola);
    ASSERT_NE(parabola, NULL_TAG);
    ASSERT_NE(hyperbola, NULL_TAG);
    const double ends[6] = {0, 0, 0, 1, 1, 1};
    tag_t line = NULL_TAG;  // in the arc's place, as a paste may put it
    ES_create_line_in_part(part, ends, &line);
    const tag_t point = POINT_create_on_arc_at_angle(part, kNow, FlatArc(2), Scalar(0.5), NULL_TAG);
    auto* parms = static_cast<POINT_on_arc_at_angle_parms*>(SO_ask_parms(point));
    for (const tag_t conic : {parabola, hyperbola, line}) {
        OM_set_tag(parms, POINT_on_arc_at_angle_parms::arcAttId, conic);
        const Math::Point3 current{7, 8, 9};
        Math::Point3 at = current;
        EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, current, &at), SO_evaluate_failed) << conic;
        ExpectNear3(at, 7, 8, 9, 0.0);
    }
}

TEST_F(PointsOnCircles, CreatorsRefuseWrongParentsChangingNothing) {
    const tag_t arc = FlatArc(2), s = Scalar(1);
    const double at[3] = {1, 2, 3};
    tag_t p = NULL_TAG;
    ES_create_point_in_part(part, at, &p);
    const double ends[6] = {0, 0, 0, 1, 1, 1};
    tag_t line = NULL_TAG, parabola = NULL_TAG, hyperbola = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const double parabolaValues[13] = {-1, 1, 0, 0, 0, 0, 0, 0, 0, 1.5, 0, 0, 1};
    const double hyperbolaValues[13] = {-1, 1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 1};
    CONIC_create_in_part(part, 3, parabolaValues, testsupport::NewMatrix(part, x, y), &parabola);
    CONIC_create_in_part(part, 4, hyperbolaValues, testsupport::NewMatrix(part, x, y), &hyperbola);
    const int sheet = testsupport::BSplineSheet(0.1);
    PX_create_body_entities(part, sheet);
    const tag_t bcurveEdge = pxlook(testsupport::EdgesOf(sheet).front());
    ASSERT_NE(parabola, NULL_TAG);
    ASSERT_NE(hyperbola, NULL_TAG);
    ASSERT_NE(bcurveEdge, NULL_TAG);
    const auto nothing = [] { return std::vector<double>{}; };
    const testsupport::CodedRefusalCase cases[] = {
        {"on arc: no arc", 660008, [&] { POINT_create_on_arc_at_angle(part, kNow, NULL_TAG, s, NULL_TAG); }, nothing},
        {"on arc: a point as arc", 660008, [&] { POINT_create_on_arc_at_angle(part, kNow, p, s, NULL_TAG); }, nothing},
        {"on arc: an arc as angle", 660008, [&] { POINT_create_on_arc_at_angle(part, kNow, arc, arc, NULL_TAG); },
         nothing},
        {"on arc: a scalar as transform", 660008, [&] { POINT_create_on_arc_at_angle(part, kNow, arc, s, s); },
         nothing},
        {"quadrant: no curve", 660008, [&] { POINT_create_quadrant_point(part, kNow, NULL_TAG, 1); }, nothing},
        {"quadrant: a point as curve", 660008, [&] { POINT_create_quadrant_point(part, kNow, p, 1); }, nothing},
        {"quadrant: a line", 660008, [&] { POINT_create_quadrant_point(part, kNow, line, 1); }, nothing},
        {"quadrant: a parabola", 660008, [&] { POINT_create_quadrant_point(part, kNow, parabola, 1); }, nothing},
        {"quadrant: a hyperbola", 660008, [&] { POINT_create_quadrant_point(part, kNow, hyperbola, 1); }, nothing},
        {"quadrant: a B-curve edge", 660008, [&] { POINT_create_quadrant_point(part, kNow, bcurveEdge, 1); }, nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

// A drafting circle outside a drawing member view: the circle in its centre's
// plane (z from the centre, not from where the point was); in a member view the
// circle as drawn, mapped back to the model; shown in no view, the update fails
// and the point stays. The creator refuses what is no arc or angle.
TEST_F(PointsOnCircles, OnADraftingCircleAtAnAngle) {
    const tag_t arc = FlatArc(3);
    ARC_set_center(arc, Math::Point3{1, 2, 7});
    // Placed and scaled, but no member of a drawing: the view plays no part.
    const SHEET_view_s plain{false, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {50, 60}, 2.0};
    SHEET_show_entity_in_view(arc, SHEET_create_view(plain));
    const tag_t point = POINT_create_on_quadrant_with_angle(part, kNow, arc, kPi / 2);
    ExpectNear3(PositionOf(point), 1, 5, 7, kTol);

    const tag_t other = FlatArc(3);
    const SHEET_view_s member{true, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {100, 50}, 4.0};
    SHEET_show_entity_in_view(other, SHEET_create_view(member));
    // Drawn: centre (100, 50), radius 0.75; at 0 the drawing point (100.75, 50).
    ExpectNear3(PositionOf(POINT_create_on_quadrant_with_angle(part, kNow, other, 0.0)), 3, 0, 0, kTol);

    SHEET_show_entity_in_view(arc, 0);
    ARC_set_center(arc, Math::Point3{0, 0, 0});
    UPDATE_log_entity_to_update(arc);
    UPDATE_do_update();
    ExpectNear3(PositionOf(point), 1, 5, 7, kTol);
    SHEET_clear_views();

    const double at[3] = {0, 0, 0};
    tag_t notArc = NULL_TAG;
    ES_create_point_in_part(part, at, &notArc);
    const auto nothing = [] { return std::vector<double>{}; };
    const testsupport::CodedRefusalCase cases[] = {
        {"a point as arc", 660008, [&] { POINT_create_on_quadrant_with_angle(part, kNow, notArc, 1.0); }, nothing},
        {"angle above 2 pi", 1520038, [&] { POINT_create_on_quadrant_with_angle(part, kNow, other, 7.0); }, nothing},
        {"angle below 0", 1520038, [&] { POINT_create_on_quadrant_with_angle(part, kNow, other, -0.1); }, nothing},
        {"angle no number", 1520038, [&] { POINT_create_on_quadrant_with_angle(part, kNow, other, testsupport::kNaN); },
         nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

// At an angle on an ellipse (from its major axis) and on a circular edge (the
// angle taken as the edge curve's parameter, which on the rim of a cylinder
// turned by 0.3 is the angle from 0.3); an edge that loses its kernel edge has no
// evaluator, and the point then keeps its place with success.
TEST_F(PointsOnCircles, OnEllipsesAndEdgesAtAngle) {
    const double values[13] = {-kPi, kPi, 0, 0, 0, 0, 0, 1, 2, 4, 2, 0, 1};
    tag_t ellipse = NULL_TAG;
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    CONIC_create_in_part(part, 2, values, testsupport::NewMatrix(part, x, y), &ellipse);
    ASSERT_NE(ellipse, NULL_TAG);
    ExpectNear3(PositionOf(POINT_create_on_arc_at_angle(part, kNow, ellipse, Scalar(kPi / 2), NULL_TAG)), 1, 4, 0,
                kTol);
    ExpectNear3(PositionOf(POINT_create_on_arc_at_angle(part, kNow, ellipse, Scalar(kPi), NULL_TAG)), -3, 2, 0, kTol);

    const int body = testsupport::TurnedCylinder(0.02, 0.05, 0.3);
    PX_create_body_entities(part, body);
    const tag_t rim = pxlook(testsupport::TopCircleOf(body));
    ASSERT_NE(rim, NULL_TAG);
    const tag_t point = POINT_create_on_arc_at_angle(part, kNow, rim, Scalar(kPi / 2), NULL_TAG);
    ExpectNear3(PositionOf(point), 20 * std::cos(0.3 + kPi / 2), 20 * std::sin(0.3 + kPi / 2), 50, kTol);
    const Math::Point3 before = PositionOf(point);
    PX_forget_zw_eid(rim);
    UPDATE_log_entity_to_update(point);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), before.x, before.y, before.z, 0.0);
    EXPECT_FALSE(RM_ask_out_of_date_state(point));
}

// What an extraction of these points reads: the curve alone, without
// transform, and for the point at an angle its angle scalar.
TEST_F(PointsOnCircles, ExtractionDataOfConicPoints) {
    const tag_t arc = FlatArc(2);
    const tag_t angle = Scalar(kPi / 3);
    const tag_t points[3] = {POINT_create_center_of_conic(part, kNow, arc),
                             POINT_create_on_arc_at_angle(part, kNow, arc, angle, NULL_TAG),
                             POINT_create_quadrant_point(part, kNow, arc, 2)};
    for (tag_t point : points) {
        testsupport::ExpectDefiningData(SO_ask_parms(point), arc, NULL_TAG);
    }
    EXPECT_EQ(static_cast<POINT_parms*>(SO_ask_parms(points[1]))->ask_extract_scalar(), angle);
}

// Made without update, nothing evaluates the inputs: the creators refuse a
// missing or wrong parent and an angle that is no scalar themselves, making
// nothing.
TEST_F(PointsOnCircles, CreatorsWithoutUpdateRefuseWrongInputs) {
    const tag_t arc = FlatArc(2), angle = Scalar(0.5);
    const double at[3] = {1, 2, 3};
    tag_t p = NULL_TAG;
    ES_create_point_in_part(part, at, &p);
    constexpr SO_update_option_t kLater = SO_update_dont_update;
    const auto nothing = [] { return std::vector<double>{}; };
    const testsupport::CodedRefusalCase cases[] = {
        {"on arc: an arc as angle", 660008, [&] { POINT_create_on_arc_at_angle(part, kLater, arc, arc, NULL_TAG); },
         nothing},
        {"centre: no conic", 660008, [&] { POINT_create_center_of_conic(part, kLater, NULL_TAG); }, nothing},
        {"sphere centre: no face", 660008, [&] { POINT_create_sphere_center(part, kLater, NULL_TAG); }, nothing},
        {"drafting circle: a point as arc", 660008, [&] { POINT_create_on_quadrant_with_angle(part, kLater, p, 1.0); },
         nothing},
        // The part is an object but no entity.
        {"centre: a part as conic", 660008, [&] { POINT_create_center_of_conic(part, kLater, part); }, nothing},
        {"sphere centre: a part as face", 660008, [&] { POINT_create_sphere_center(part, kLater, part); }, nothing},
        {"on arc: a part as arc", 660008, [&] { POINT_create_on_arc_at_angle(part, kLater, part, angle, NULL_TAG); },
         nothing},
        {"on arc: a part as transform", 660008, [&] { POINT_create_on_arc_at_angle(part, kLater, arc, angle, part); },
         nothing},
        {"quadrant: a part as curve", 660008, [&] { POINT_create_quadrant_point(part, kLater, part, 1); }, nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

}  // namespace
