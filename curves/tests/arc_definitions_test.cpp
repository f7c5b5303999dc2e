// Associative arcs: each live method makes its arc from its parents and follows
// them through update, undo and save and load; refused parents fail the arc's
// update alone and leave it as it was; the stored-only method never changes its
// arc; parents given twice to a creator make no arc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "bedrock/om_undo.h"
#include "core/es_arc.h"
#include "core/es_point.h"
#include "core/matrix.h"
#include "curves/ARC.h"
#include "curves/arc_definitions.h"
#include "curves/arc_services.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/update.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "points/point.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "timeline/cmcp.h"
#include "xforms/xform.h"

using Orvo::Math::kTwoPi;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

constexpr double kTol = 1e-9;

class ArcDefinitions : public testsupport::LibraryPartTest {
protected:
    tag_t Point(Point3 p) {
        tag_t t = NULL_TAG;
        ES_create_point_in_part(part, p.data(), &t);
        return t;
    }
    static void Move(tag_t point, Point3 p) {
        POINT_set_coordinates(point, p);
        UPDATE_log_entity_changed(point);
    }
    tag_t Scalar(double v) { return SCALAR_create_double(part, SO_update_within_modeling, v, 0); }
    static void Set(tag_t scalar, double v) {
        SCALAR_set_double(scalar, v);
        UPDATE_log_entity_changed(scalar);
    }
    tag_t Frame(Point3 origin, Vector3 x, Vector3 y) {
        return XFORM_create_doubles(part, SO_update_within_modeling, &origin, &x, &y, 1.0);
    }
    // The update fails one object, whose definition raised `code`.
    // ... and, when given, with this message.
    static void ExpectUpdateFailsOneRaising(int code, const std::string& message = "") {
        const std::string log = testsupport::LogAt(1, [] { EXPECT_EQ(UPDATE_do_update(), 1); });
        EXPECT_NE(log.find("its definition raised " + std::to_string(code) + ": " + message), std::string::npos) << log;
        UPDATE_clear_log();
    }
    // The arc as absolute centre, radius, start and end point.
    struct Geometry {
        double centre[3], radius, start[3], end[3], sweep;
    };
    static Geometry Read(tag_t arc) {
        double data[6];
        ES_ask_data_of_arc_transformed(arc, data);
        Geometry g{};
        std::copy(data + 2, data + 5, g.centre);
        g.radius = data[5];
        g.sweep = data[1] - data[0];
        const Orvo::ARC* object = static_cast<Orvo::ARC*>(TAG_ask_pointer_of_tag(arc));
        MTX3_s m;
        MATRIX_ask_matrix(object->ask_matrix_tag(), &m);
        for (int k = 0; k < 3; ++k) {
            g.start[k] = g.centre[k] + g.radius * (std::cos(data[0]) * m.m[k] + std::sin(data[0]) * m.m[3 + k]);
            g.end[k] = g.centre[k] + g.radius * (std::cos(data[1]) * m.m[k] + std::sin(data[1]) * m.m[3 + k]);
        }
        return g;
    }
    static void ExpectArc(tag_t arc, Point3 centre, double radius, Point3 start, Point3 end) {
        const Geometry g = Read(arc);
        testsupport::ExpectNear3(g.centre, centre.x, centre.y, centre.z, kTol);
        EXPECT_NEAR(g.radius, radius, kTol);
        testsupport::ExpectNear3(g.start, start.x, start.y, start.z, kTol);
        testsupport::ExpectNear3(g.end, end.x, end.y, end.z, kTol);
    }
};

TEST_F(ArcDefinitions, ThreePointsFollowTheirPointsThroughUpdateUndoAndSaveAndLoad) {
    const tag_t s = Point({1, 0, 0}), p = Point({0, 1, 0}), e = Point({-1, 0, 0});
    const tag_t arc = ARC_create_three_points(part, SO_update_within_modeling, s, p, e);
    EXPECT_TRUE(RM_ask_alive_state(arc));
    ExpectArc(arc, {0, 0, 0}, 1, {1, 0, 0}, {-1, 0, 0});

    const OM_undo_mark_t mark = OM_set_undo_mark();
    Move(p, {0, 3, 0});  // centre (0, 4/3), radius 5/3
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectArc(arc, {0, 4.0 / 3, 0}, 5.0 / 3, {1, 0, 0}, {-1, 0, 0});
    OM_rollback_to_mark(mark);
    ExpectArc(arc, {0, 0, 0}, 1, {1, 0, 0}, {-1, 0, 0});

    // Planes that turn leave no matrices behind.
    const int matrices = testsupport::CountOfType(part, ES_MATRIX_TYPE);
    for (double z : {1.0, 2.0, 3.0, 0.0}) {
        Move(p, {0, 1, z});
        EXPECT_EQ(UPDATE_do_update(), 0);
    }
    ExpectArc(arc, {0, 0, 0}, 1, {1, 0, 0}, {-1, 0, 0});
    EXPECT_EQ(testsupport::CountOfType(part, ES_MATRIX_TYPE), matrices);

    // Collinear points: the arc fails its update alone and keeps its data.
    Move(p, {0, 0, 0});
    ExpectUpdateFailsOneRaising(ARC_ERR_CANNOT_COMPUTE);
    ExpectArc(arc, {0, 0, 0}, 1, {1, 0, 0}, {-1, 0, 0});

    const std::string path = testsupport::TempPath("three_point_arc.prt");
    PART_save(part, path.c_str());
    PART_close(part);
    part = PART_open(path.c_str());
    CONTEXT_set_work_part(part);
    tag_t loaded = NULL_TAG;
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(part, 5, &cycle);
    while (tag_t t = RM_next_entity_by_type(&cycle))
        if (SO_is_so(t)) loaded = t;
    ASSERT_NE(loaded, NULL_TAG);
    auto* parms = static_cast<Orvo::ARC_three_points_parms*>(SO_ask_parms(loaded));
    ASSERT_TRUE(parms);
    Move(parms->GetMidPoint(), {0, -1, 0});  // now the lower half, still from (1,0,0) to (-1,0,0)
    EXPECT_EQ(UPDATE_do_update(), 0);
    const Geometry g = Read(loaded);
    EXPECT_NEAR(g.sweep, kTwoPi / 2, kTol);
    testsupport::ExpectNear3(g.centre, 0, 0, 0, kTol);
    std::remove(path.c_str());
}

// Points whose plane normal opposes the work Z: the arc still runs through the
// middle point.
TEST_F(ArcDefinitions, ThreePointsClockwiseInTheWorkPlanePassThroughTheMiddlePoint) {
    const tag_t arc = ARC_create_three_points(part, SO_update_within_modeling, Point({-1, 0, 0}), Point({0, 1, 0}),
                                              Point({1, 0, 0}));
    const Geometry g = Read(arc);
    EXPECT_NEAR(g.sweep, kTwoPi / 2, kTol);
    // Its middle is the middle point.
    double mid[3];
    for (int k = 0; k < 3; ++k) mid[k] = (g.start[k] + g.end[k]) / 2;
    testsupport::ExpectNear3(mid, 0, 0, 0, kTol);
    double data[6];
    ES_ask_data_of_arc_transformed(arc, data);
    const Orvo::ARC* object = static_cast<Orvo::ARC*>(TAG_ask_pointer_of_tag(arc));
    MTX3_s m;
    MATRIX_ask_matrix(object->ask_matrix_tag(), &m);
    const double t = (data[0] + data[1]) / 2;
    EXPECT_NEAR(std::cos(t) * m.m[1] + std::sin(t) * m.m[4], 1.0, kTol);
}

// In a plane through the work Z (none to turn towards it) the plane is that of
// the start, middle and end in this order, and the arc runs from the start.
TEST_F(ArcDefinitions, ThreePointsInAPlaneThroughTheWorkZRunFromTheStart) {
    const tag_t arc = ARC_create_three_points(part, SO_update_within_modeling, Point({1, 0, 0}), Point({0, 0, 1}),
                                              Point({-1, 0, 0}));
    ExpectArc(arc, {0, 0, 0}, 1, {1, 0, 0}, {-1, 0, 0});
}

TEST_F(ArcDefinitions, CentreAndTwoPoints) {
    const tag_t c = Point({1, 1, 1}), s = Point({3, 1, 1}), e = Point({1, 5, 1});
    const tag_t arc = ARC_create_center_two_points(part, SO_update_within_modeling, c, s, e);
    ExpectArc(arc, {1, 1, 1}, 2, {3, 1, 1}, {1, 3, 1});
    // In the plane of the centre, start and end, taken in that order: from the
    // start the short way round to the end.
    EXPECT_NEAR(Read(arc).sweep, kTwoPi / 4, 1e-12);
    Move(s, {1, 1, 1});
    ExpectUpdateFailsOneRaising(ARC_ERR_CANNOT_COMPUTE);
    ExpectArc(arc, {1, 1, 1}, 2, {3, 1, 1}, {1, 3, 1});
    // A start and an end on one line through the centre make no plane.
    Move(s, {3, 1, 1});
    Move(e, {-1, 1, 1});
    ExpectUpdateFailsOneRaising(ARC_ERR_CANNOT_COMPUTE);
    ExpectArc(arc, {1, 1, 1}, 2, {3, 1, 1}, {1, 3, 1});
}

// The radius and angle scalars in the transform's X-Y plane about its origin, and
// the refusals of their ranges (each leaves the arc as it was).
TEST_F(ArcDefinitions, RadiusAndAnglesFollowTheirScalarsWithinTheirRanges) {
    const tag_t frame = Frame({1, 2, 3}, {0, 1, 0}, {0, 0, 1});
    const tag_t r = Scalar(2), a1 = Scalar(0), a2 = Scalar(kTwoPi / 4);
    const tag_t arc = ARC_create_radius_angles(part, SO_update_within_modeling, frame, r, a1, a2);
    ExpectArc(arc, {1, 2, 3}, 2, {1, 4, 3}, {1, 2, 5});
    Set(r, 3);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectArc(arc, {1, 2, 3}, 3, {1, 5, 3}, {1, 2, 6});

    const double tol = EQ_ask_length_tolerance();
    // Each refusal names the offending value and its scalar.
    const auto text = [](const char* format, auto... args) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, format, args...);
        return std::string(buffer);
    };
    struct Case {
        const char* what;
        double radius, start, end;
        int code;  // 0 accepted
        std::string message;
    };
    const Case cases[] = {
        {"full circle", 3, 0, kTwoPi, 0, ""},
        {"radius at the length tolerance", tol, 0, 1, 0, ""},
        {"radius below it", 0.5 * tol, 0, 1, ARC_ERR_RADIUS_NOT_POSITIVE,
         text("Value %f of radius %u is less than or equal to zero", 0.5 * tol, r)},
        {"start below zero", 3, -1e-9, 1, ARC_ERR_START_ANGLE_NEGATIVE,
         text("Value %f of start angle %u is less than zero", -1e-9, a1)},
        {"end past two pi", 3, 0, kTwoPi + 2e-10, ARC_ERR_ANGLE_ABOVE_TWO_PI,
         text("Value %f of end angle %u is greater than two pi", kTwoPi + 2e-10, a2)},
        {"start past two pi", 3, kTwoPi + 2e-10, kTwoPi + 3e-10, ARC_ERR_ANGLE_ABOVE_TWO_PI,
         text("Value %f of start angle %u is greater than two pi", kTwoPi + 2e-10, a1)},
        {"end at the start", 3, 1, 1, ARC_ERR_END_NOT_AFTER_START,
         text("Value %f of end angle %u is less than or equal to the value %f of start angle %u", 1.0, a2, 1.0, a1)},
        {"end before the start", 3, 2, 1, ARC_ERR_END_NOT_AFTER_START,
         text("Value %f of end angle %u is less than or equal to the value %f of start angle %u", 1.0, a2, 2.0, a1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(r, 3);
        Set(a1, 0);
        Set(a2, kTwoPi / 4);
        ASSERT_EQ(UPDATE_do_update(), 0);
        Set(r, c.radius);
        Set(a1, c.start);
        Set(a2, c.end);
        if (c.code == 0) {
            EXPECT_EQ(UPDATE_do_update(), 0);
            EXPECT_NEAR(Read(arc).radius, c.radius, 1e-15);
            EXPECT_NEAR(Read(arc).sweep, c.end - c.start, 1e-15);
        } else {
            ExpectUpdateFailsOneRaising(c.code, c.message);
            ExpectArc(arc, {1, 2, 3}, 3, {1, 5, 3}, {1, 2, 6});
        }
    }
    EXPECT_EQ(testsupport::CodeOf([&] { ARC_create_radius_angles(part, SO_update_within_modeling, frame, r, a1, a1); }),
              Orvo::Error::kInternalErrorCode);
}

// Points off the transform's plane are projected along its Z.
TEST_F(ArcDefinitions, TransformAndTwoPointsProjectTheirPoints) {
    const tag_t frame = Frame({0, 0, 5}, {1, 0, 0}, {0, 1, 0});
    const tag_t s = Point({2, 0, 9}), e = Point({0, 7, -3});
    const int before = testsupport::CountOfType(part, 5);
    const tag_t arc = ARC_create_xform_two_points(part, SO_update_within_modeling, frame, s, e, false, true);
    EXPECT_TRUE(RM_ask_alive_state(arc));
    EXPECT_FALSE(RM_ask_not_occurrenceable_state(arc));
    ExpectArc(arc, {0, 0, 5}, 2, {2, 0, 5}, {0, 2, 5});
    Move(s, {3, 0, 1});
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectArc(arc, {0, 0, 5}, 3, {3, 0, 5}, {0, 3, 5});
    EXPECT_EQ(testsupport::CountOfType(part, 5), before + 1) << "evaluations leave no arcs behind";
    // Nor matrices, whether the arc stays (points moved along Z) or moves.
    const int matrices = testsupport::CountOfType(part, ES_MATRIX_TYPE);
    for (int i = 0; i < 3; ++i) {
        Move(e, {0, 7, -3.0 - i});
        EXPECT_EQ(UPDATE_do_update(), 0);
        Move(s, {3.0 + i, 0, 1});
        EXPECT_EQ(UPDATE_do_update(), 0);
    }
    ExpectArc(arc, {0, 0, 5}, 5, {5, 0, 5}, {0, 5, 5});
    EXPECT_EQ(testsupport::CountOfType(part, ES_MATRIX_TYPE), matrices);
    const tag_t kept = ARC_create_xform_two_points(part, SO_update_within_modeling, frame, s, e, true, false);
    EXPECT_TRUE(RM_ask_condemned_state(kept));
    EXPECT_TRUE(RM_ask_not_occurrenceable_state(kept));
    // A frame whose origin lies off the absolute Z axis: still along its own Z.
    const tag_t offAxis = Frame({1, 2, 5}, {1, 0, 0}, {0, 1, 0});
    const tag_t slanted = ARC_create_xform_two_points(part, SO_update_within_modeling, offAxis, Point({3, 2, 9}),
                                                      Point({1, 6, -3}), false, true);
    ExpectArc(slanted, {1, 2, 5}, 2, {3, 2, 5}, {1, 4, 5});
}

// The offset centre keeps the arc's angles (the full circle it was made as); a
// diameter giving no positive radius is refused and the arc kept.
TEST_F(ArcDefinitions, OffsetCentreKeepsItsAnglesAndRefusesANonPositiveDiameter) {
    const tag_t frame = Frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t distance = Scalar(2), point = Point({1, 1, 1});
    const tag_t diameter = EXP_create_exp_tag(part, "d=10");
    const tag_t arc = ARC_create_offset_center(part, SO_update_within_modeling, frame, distance, point, diameter, false,
                                               true);
    ExpectArc(arc, {1, 1, -1}, 5, {6, 1, -1}, {6, 1, -1});
    EXPECT_NEAR(Read(arc).sweep, kTwoPi, 1e-15);
    EXPECT_FALSE(RM_ask_not_occurrenceable_state(arc));
    // Its own parents: a point off the diagonal, an arc made not occurrenceable.
    const tag_t offDiagonal = ARC_create_offset_center(part, SO_update_within_modeling, frame, Scalar(2),
                                                       Point({1, 3, 1}), EXP_create_exp_tag(part, "e=4"), false, false);
    ExpectArc(offDiagonal, {1, 3, -1}, 2, {3, 3, -1}, {3, 3, -1});
    EXPECT_TRUE(RM_ask_not_occurrenceable_state(offDiagonal));
    Set(distance, -1);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectArc(arc, {1, 1, 2}, 5, {6, 1, 2}, {6, 1, 2});
    for (const char* text : {"0", "-4"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(EXP_edit_exp_tag(diameter, text), 0);
        ExpectUpdateFailsOneRaising(ARC_ERR_RADIUS_NOT_POSITIVE);
        ExpectArc(arc, {1, 1, 2}, 5, {6, 1, 2}, {6, 1, 2});
    }
    // Parents so large that the centre is no finite point: no arc can be made.
    ASSERT_EQ(EXP_edit_exp_tag(diameter, "10"), 0);
    Move(point, {1, 1, 1e308});
    Set(distance, -1e308);
    ExpectUpdateFailsOneRaising(ARC_ERR_CANNOT_COMPUTE);
    ExpectArc(arc, {1, 1, 2}, 5, {6, 1, 2}, {6, 1, 2});
}

// Above checking level 0 the two definitions that their factories make assert
// each parent they are given; at level 0 they store what they are given.
TEST_F(ArcDefinitions, FactoryMadeDefinitionsAssertTheirParentsAboveCheckingLevelZero) {
    const tag_t frame = Frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t distance = Scalar(1), point = Point({1, 1, 1}), end = Point({2, 1, 1});
    const tag_t diameter = EXP_create_exp_tag(part, "d=4");
    const auto arc = [&] { return Orvo::ARCFactory::object(part, 0, 1, 1, {}, NULL_TAG, true, true); };
    const auto offset = [&](tag_t x, tag_t d, tag_t p, tag_t dia) {
        Orvo::ARC_offset_center_parmsFactory::object(arc(), Orvo::ARC::parmsAttId, x, d, p, dia);
    };
    const auto twoPoints = [&](tag_t x, tag_t s, tag_t e) {
        Orvo::ARC_xform_two_points_parmsFactory::object(arc(), Orvo::ARC::parmsAttId, x, s, e);
    };
    const struct {
        const char* assertion;
        std::function<void()> call;
    } cases[] = {
        {"xform != NULL_TAG", [&] { offset(NULL_TAG, distance, point, diameter); }},
        {"distance != NULL_TAG", [&] { offset(frame, NULL_TAG, point, diameter); }},
        {"point != NULL_TAG", [&] { offset(frame, distance, NULL_TAG, diameter); }},
        {"diameter != NULL_TAG", [&] { offset(frame, distance, point, NULL_TAG); }},
        {"xform != NULL_TAG", [&] { twoPoints(NULL_TAG, point, end); }},
        {"points[0] != NULL_TAG", [&] { twoPoints(frame, NULL_TAG, end); }},
        {"points[1] != NULL_TAG", [&] { twoPoints(frame, point, NULL_TAG); }},
        // Every parent given: nothing to assert.
        {nullptr, [&] { offset(frame, distance, point, diameter); }},
        {nullptr, [&] { twoPoints(frame, point, end); }},
    };
    for (const auto& c : cases) {
        {
            testsupport::CheckingLevel level(1);
            const std::string text = testsupport::TextOf(c.call);
            if (!c.assertion) {
                EXPECT_EQ(text, "");
                continue;
            }
            EXPECT_NE(text.find(c.assertion), std::string::npos) << c.assertion << ": " << text;
        }
        testsupport::CheckingLevel level(0);
        EXPECT_EQ(testsupport::CodeOf(c.call), 0) << c.assertion;
    }
}

// The stored-only method hands its arc back unchanged.
TEST_F(ArcDefinitions, FacePointAnglesKeepTheirArc) {
    const tag_t arc = ARC__create(part, Orvo::ARC_face_point_angles_parmsClassId);
    double before[6], after[6];
    ES_ask_data_of_arc(arc, before);
    auto* parms = static_cast<Orvo::ARC_face_point_angles_parms*>(SO_ask_parms(arc));
    ASSERT_TRUE(parms);
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_changed);
    ES_ask_data_of_arc(arc, after);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(after[k], before[k]);
}

// Parents given twice: internal errors in the stated order, and no arc made.
TEST_F(ArcDefinitions, ParentsGivenTwiceMakeNoArc) {
    const tag_t a = Point({0, 0, 0}), b = Point({1, 0, 0});
    const int before = testsupport::CountOfType(part, 5);
    struct Case {
        const char* text;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"start/mid", [&] { ARC_create_three_points(part, SO_update_within_modeling, a, a, b); }},
        {"mid/end", [&] { ARC_create_three_points(part, SO_update_within_modeling, a, b, b); }},
        {"start/end", [&] { ARC_create_three_points(part, SO_update_within_modeling, a, b, a); }},
        {"center/start", [&] { ARC_create_center_two_points(part, SO_update_within_modeling, a, a, b); }},
        {"start/end", [&] { ARC_create_center_two_points(part, SO_update_within_modeling, a, b, b); }},
        {"center/end", [&] { ARC_create_center_two_points(part, SO_update_within_modeling, a, b, a); }},
    };
    for (const Case& c : cases) {
        const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode, c.call);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
    EXPECT_EQ(testsupport::CountOfType(part, 5), before);
}

// A copy in a paste takes the copies of its parents and follows them.
TEST_F(ArcDefinitions, ACopyInAPasteFollowsTheCopiedParents) {
    const tag_t s = Point({1, 0, 0}), p = Point({0, 1, 0}), e = Point({-1, 0, 0});
    const tag_t arc = ARC_create_three_points(part, SO_update_within_modeling, s, p, e);
    const tag_t s2 = Point({3, 0, 5}), p2 = Point({0, 3, 5}), e2 = Point({-3, 0, 5});
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    for (auto [from, to] : {std::pair{s, s2}, std::pair{p, p2}, std::pair{e, e2}})
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), from, to);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, arc, &copy), 0);
    CMCP_delete_closure(closure);
    ASSERT_NE(copy, NULL_TAG);
    auto* parms = static_cast<Orvo::ARC_three_points_parms*>(SO_ask_parms(copy));
    ASSERT_TRUE(parms);
    EXPECT_EQ(parms->GetMidPoint(), p2);
    EXPECT_EQ(SO_evaluate(copy), SO_update_changed);
    ExpectArc(copy, {0, 0, 5}, 3, {3, 0, 5}, {-3, 0, 5});
    ExpectArc(arc, {0, 0, 0}, 1, {1, 0, 0}, {-1, 0, 0});
}

}  // namespace
