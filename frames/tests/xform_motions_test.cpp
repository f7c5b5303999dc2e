// Motion frames: each class's matrix against hand-worked motions (non-symmetric
// inputs where the order of a product matters), the edge cases of zero and full
// turns and points already in place, parents that are missing, the queries,
// edits, expressions and navigator folders.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/es_point.h"
#include "docu/docunav.h"
#include "docu/docunav_folder.h"
#include "core/tag_to_expression.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/so_internal.h"
#include "docu/update.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "frames/xform_motions.h"
#include "scalars/scalar.h"
#include "solidops/trans.h"
#include "timeline/cmcp_ui_parents.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definition_test.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;
using testsupport::ExpectNear3;

namespace {

constexpr double kTol = 1e-12;
constexpr SO_update_option_t kOption = SO_update_within_modeling;

class MotionFrames : public FrameDefinitionTest {
protected:
    tag_t Axis(Point3 p, Vector3 v) { return AXIS_create_doubles(part, kOption, p, v); }
    tag_t Exp(double value) { return EXP_create_system_exp_tag(part, std::to_string(value).c_str()); }
    static void ExpectMotion(tag_t xform, Point3 o, Vector3 x, Vector3 y) { ExpectFrame(xform, o, x, y, 1.0); }
    // A frame whose evaluation failed: made, never evaluated.
    static void ExpectFailed(tag_t xform) {
        EXPECT_NE(xform, NULL_TAG);
        EXPECT_TRUE(RM_ask_condemned_state(xform));
    }
};

// A rotation about an axis off the origin: the frame is the motion's matrix; no
// turn and a full turn are the identity.
TEST_F(MotionFrames, AngleAboutAxis) {
    const tag_t axis = Axis({1, 0, 0}, {0, 0, 1});
    // p -> R (p - A) + A with R a quarter turn about z: translation A - R A.
    ExpectMotion(XformAngleAxisParmsCreate(part, kOption, axis, Exp(90)), {1, -1, 0}, {0, -1, 0}, {1, 0, 0});
    ExpectMotion(XformAngleAxisParmsCreate(part, kOption, axis, Exp(0)), {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    ExpectMotion(XformAngleAxisParmsCreate(part, kOption, axis, Exp(360)), {0, 0, 0}, {1, 0, 0}, {0, 1, 0});

    // The angle follows its expression.
    const tag_t angle = Exp(90);
    const tag_t xform = XformAngleAxisParmsCreate(part, kOption, axis, angle);
    ASSERT_EQ(EXP_edit_exp_tag(angle, "180"), 0);
    UPDATE_do_update();
    ExpectMotion(xform, {2, 0, 0}, {-1, 0, 0}, {0, -1, 0});

    Orvo::EXP_expression** expressions = nullptr;
    char** names = nullptr;
    int count = 0;
    EXPECT_EQ(XFORM_ask_xform(xform).m[15], 1.0);
    static_cast<Orvo::XFORM_parms*>(SO_ask_parms(xform))->AskExps(&expressions, &names, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(OM_ask_object_tag(expressions[0]), angle);
    EXPECT_STREQ(names[0], "Angle");
    SM_free(names[0]);
    SM_free(names);
    SM_free(expressions);
}

// An axis turned onto a vector: about their common normal through their
// crossing, by the modelling transform for an axis through a point along a
// direction, here otherwise; lines that do not meet are refused.
TEST_F(MotionFrames, AxisToVector) {
    const tag_t vector = Dir({0, 1, 0}, {2, 0, 0});
    const tag_t fixed = Axis({0, 0, 0}, {1, 0, 0});
    const tag_t byDirection = AXIS_create_point_dir(part, kOption, Point(0, 0, 0), Dir({1, 0, 0}));
    for (tag_t axis : {fixed, byDirection}) {
        // A quarter turn about z through (2, 0, 0): translation (2, -2, 0).
        ExpectMotion(XformAxisToVectorParmsCreate(part, kOption, axis, vector), {2, -2, 0}, {0, -1, 0}, {1, 0, 0});
        Point3 centre;
        Vector3 normal;
        double angle = 0.0;
        XformAxisToVectorParmsAskData(axis, vector, &centre, &normal, &angle);
        // The crossing of the two lines, or the axis's own point when it has one.
        if (axis == fixed)
            ExpectNear3(centre, 2, 0, 0, kTol);
        else
            ExpectNear3(centre, 0, 0, 0, kTol);
        ExpectNear3(normal, 0, 0, 1, kTol);
        EXPECT_NEAR(angle, 90.0, 1e-12);
    }
    // An axis along a direction without a point: the crossing of the direction's
    // line with the vector's.
    Point3 crossing;
    Vector3 normal;
    double angle = 0.0;
    XformAxisToVectorParmsAskData(AXIS_create_point_dir(part, kOption, NULL_TAG, Dir({1, 0, 0}, {-4, 0, 0})), vector,
                                  &crossing, &normal, &angle);
    ExpectNear3(crossing, 2, 0, 0, kTol);
    const int before = Frames();
    const tag_t skew = Dir({0, 1, 0}, {2, 0, 1});
    for (tag_t axis : {fixed, byDirection})
        EXPECT_EQ(CodeOf([&] { XformAxisToVectorParmsCreate(part, kOption, axis, skew); }), DFO_ERR_AXIS_VECTOR);
    EXPECT_EQ(Frames(), before);
    Point3 centre;
    EXPECT_EQ(CodeOf([&] {
                  XformAxisToVectorParmsAskData(byDirection, Dir({-3, 0, 0}), &centre, &normal, &angle);
              }),
              DFO_ERR_AXIS_VECTOR);
}

// From one coordinate system to another: the inverse of the first, then the
// second (the product T F⁻¹), so the first's origin goes to the second's.
TEST_F(MotionFrames, CsysToCsys) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // X = (0, 1, 0), Y = (-1, 0, 0)
    const double fromOrigin[3] = {1, 2, 3}, toOrigin[3] = {0, 0, 0};
    tag_t from = NULL_TAG, to = NULL_TAG;
    ES_create_csys(fromOrigin, identity, &from);
    ES_create_csys(toOrigin, turned, &to);
    const tag_t xform = XformCsysToCsysParmsCreate(part, kOption, from, to);
    // Upper block: rows (0, -1, 0), (1, 0, 0), (0, 0, 1); translation -T (1, 2, 3).
    ExpectMotion(xform, {2, -1, -3}, {0, -1, 0}, {1, 0, 0});
    double moved[3];
    const MTX4_s m = XFORM_ask_xform(xform);
    MTX4_transform_point(&m, fromOrigin, moved);
    ExpectNear3(moved, 0, 0, 0, kTol);
}

// Translations: by three scalars, along a direction, to a distance between two
// points or from an axis, and from one point to another.
TEST_F(MotionFrames, Translations) {
    const tag_t delta[3] = {Scalar(1), Scalar(-2), Scalar(3)};
    ExpectMotion(XformDeltaXYZParmsCreate(part, kOption, delta), {1, -2, 3}, {1, 0, 0}, {0, 1, 0});
    ExpectMotion(XformDistanceDirectionParmsCreate(part, kOption, Dir({0, 2, 0}), Exp(4)), {0, 4, 0}, {1, 0, 0},
                 {0, 1, 0});
    ExpectMotion(XformTwoPointsParmsCreate(part, kOption, Point(1, 1, 1), Point(4, 5, 6)), {3, 4, 5}, {1, 0, 0},
                 {0, 1, 0});

    struct Case {
        const char* name;
        Point3 measure;
        double distance, step;
    };
    const Case between[] = {{"moves 2", {3, 0, 0}, 5, 2}, {"in place", {5, 7, 0}, 5, 0}};
    for (const Case& c : between) {
        SCOPED_TRACE(c.name);
        const tag_t xform = XformDistanceBetweenPtsParmsCreate(
            part, kOption, Point(0, 0, 0), Point(c.measure.x, c.measure.y, 0), Dir({1, 0, 0}), Exp(c.distance), Exp(0));
        ExpectMotion(xform, {c.step, 0, 0}, {1, 0, 0}, {0, 1, 0});
    }
    // Along a vector that is not X only the offset's part along the vector counts:
    // (0, 3, 7) measures 3 along Y, so the point moves 2 along Y.
    ExpectMotion(XformDistanceBetweenPtsParmsCreate(part, kOption, Point(1, 0, 0), Point(1, 3, 7), Dir({0, 1, 0}),
                                                    Exp(5), Exp(0)),
                 {0, 2, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t zAxis = Axis({0, 0, 0}, {0, 0, 1});
    const Case radial[] = {{"moves 2", {3, 0, 4}, 5, 2}, {"in place", {0, 5, 4}, 5, 0}};
    for (const Case& c : radial) {
        SCOPED_TRACE(c.name);
        const tag_t xform = XformDistanceRadialParmsCreate(
            part, kOption, zAxis, Point(c.measure.x, c.measure.y, c.measure.z), Exp(c.distance), Exp(0));
        ExpectMotion(xform, {c.step == 0 ? 0 : c.step, 0, 0}, {1, 0, 0}, {0, 1, 0});
    }
    // An axis along a direction without a point of its own passes through the
    // direction's anchor (1, 0, 0): the point 3 from it, asked 6.
    const tag_t anchored = AXIS_create_point_dir(part, kOption, NULL_TAG, Dir({0, 0, 1}, {1, 0, 0}));
    ExpectMotion(XformDistanceRadialParmsCreate(part, kOption, anchored, Point(4, 0, 4), Exp(6), Exp(0)), {3, 0, 0},
                 {1, 0, 0}, {0, 1, 0});
    // With a point of its own it passes through that point, not the anchor.
    const tag_t pointed = AXIS_create_point_dir(part, kOption, Point(1, 0, 0), Dir({0, 0, 1}, {-5, 0, 0}));
    ExpectMotion(XformDistanceRadialParmsCreate(part, kOption, pointed, Point(4, 0, 4), Exp(6), Exp(0)), {3, 0, 0},
                 {1, 0, 0}, {0, 1, 0});
    // A measure point on the axis has no radial direction: the update fails.
    ExpectFailed(XformDistanceRadialParmsCreate(part, kOption, zAxis, Point(0, 0, 7), Exp(5), Exp(0)));
}

// Along an axis, then turned about a direction through the axis's point; with
// no direction a pure translation; a parent that is no axis fails.
TEST_F(MotionFrames, DistanceAndAngle) {
    const tag_t axis = Axis({0, 0, 0}, {1, 0, 0});
    ExpectMotion(XformDistanceAngleParmsCreate(part, kOption, Exp(5), Exp(90), axis, NULL_TAG), {5, 0, 0}, {1, 0, 0},
                 {0, 1, 0});
    // The translation is the distance along the axis's direction, whichever way it points.
    ExpectMotion(
        XformDistanceAngleParmsCreate(part, kOption, Exp(5), Exp(90), Axis({0, 0, 0}, {0, 0.6, 0.8}), NULL_TAG),
        {0, 3, 4}, {1, 0, 0}, {0, 1, 0});
    // Translate by (5, 0, 0), then a quarter turn about z: the translation turns too.
    ExpectMotion(XformDistanceAngleParmsCreate(part, kOption, Exp(5), Exp(90), axis, Dir({0, 0, 1})), {0, 5, 0},
                 {0, -1, 0}, {1, 0, 0});
    // A direction is no axis: refused before anything is made.
    EXPECT_EQ(CodeOf([&] {
                  XformDistanceAngleParmsCreate(part, kOption, Exp(5), Exp(90), Dir({1, 0, 0}), NULL_TAG);
              }),
              XFORM_ERR_INVALID_PARENT);
}

// Edits take their new parents, which the next update reads, and let the
// replaced ones go: each edit's frame moves as its new parents say.
TEST_F(MotionFrames, EditsTakeTheirNewParents) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double origins[3][3] = {{1, 2, 3}, {0, 0, 0}, {0, 0, 5}};
    tag_t csys[3];
    for (int i = 0; i < 3; ++i) ES_create_csys(origins[i], identity, &csys[i]);
    const tag_t byCsys = XformCsysToCsysParmsCreate(part, kOption, csys[0], csys[1]);
    XformCsysToCsysParmsEdit(byCsys, kOption, csys[2], csys[1]);
    tag_t a = NULL_TAG, b = NULL_TAG, c = NULL_TAG, d = NULL_TAG;
    XformCsysToCsysParmsAsk(byCsys, &a, &b);
    EXPECT_EQ(a, csys[2]);
    UPDATE_do_update();
    ExpectMotion(byCsys, {0, 0, -5}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(TAG_ask_pointer_of_tag(csys[0]), nullptr);

    const tag_t axis = Axis({0, 0, 0}, {1, 0, 0}), oldAngle = Exp(90);
    const tag_t turned = XformDistanceAngleParmsCreate(part, kOption, Exp(5), oldAngle, axis, Dir({0, 0, 1}));
    XformDistanceAngleParmsEdit(turned, kOption, Exp(5), Exp(180), axis, Dir({0, 0, 1}));
    UPDATE_do_update();
    ExpectMotion(turned, {-5, 0, 0}, {-1, 0, 0}, {0, -1, 0});
    EXPECT_EQ(TAG_ask_pointer_of_tag(oldAngle), nullptr);

    const tag_t between = XformDistanceBetweenPtsParmsCreate(part, kOption, Point(0, 0, 0), Point(3, 0, 0),
                                                             Dir({1, 0, 0}), Exp(5), Exp(0));
    const tag_t newOrigin = Point(1, 0, 0);
    XformDistanceBetweenPtsParmsEdit(between, kOption, newOrigin, Point(3, 0, 0), Dir({1, 0, 0}), Exp(5), Exp(0));
    tag_t v = NULL_TAG, dist = NULL_TAG, originDistance = NULL_TAG;
    XformDistanceBetweenPtsParmsAsk(between, &a, &b, &v, &dist, &originDistance);
    EXPECT_EQ(a, newOrigin);

    const tag_t radial = XformDistanceRadialParmsCreate(part, kOption, Axis({0, 0, 0}, {0, 0, 1}), Point(3, 0, 4),
                                                        Exp(5), Exp(0));
    const tag_t newAxis = Axis({1, 0, 0}, {0, 0, 1});
    XformDistanceRadialParmsEdit(radial, kOption, newAxis, Point(3, 0, 4), Exp(5), Exp(0));
    XformDistanceRadialParmsAsk(radial, &a, &b, &c, &d);
    EXPECT_EQ(a, newAxis);
}

// Every creator and edit, kind by kind: a parent of the wrong kind in any place
// is refused and makes or changes nothing; new parents are stored in order, the frame moves as they
// say, and each replaced parent, which nothing else uses, goes at the update.
TEST_F(MotionFrames, EachEditTakesItsParentsOrRefusesThem) {
    using Tags = std::vector<tag_t>;
    enum Slot { kAxis, kExpression, kPoint, kDirection, kCsys };
    const auto csys = [](double x, double y, double z) {
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {x, y, z};
        tag_t c = NULL_TAG;
        ES_create_csys(origin, identity, &c);
        return c;
    };
    const auto wrong = [&](Slot slot) {
        switch (slot) {
        case kAxis: return Dir({1, 0, 0});
        case kPoint: return Scalar(1);
        default: return Point(0, 0, 1);  // no expression, direction or coordinate system
        }
    };
    struct Motion {
        const char* name;
        std::vector<Slot> slots;
        std::function<tag_t(const Tags&)> create;
        std::function<void(tag_t, const Tags&)> edit;
        std::function<Tags(tag_t)> ask;
        Tags before, after;
        Point3 origin;  // of the frame after the edit
        Vector3 x;
    };
    const Motion motions[] = {
        {"angle about an axis",
         {kAxis, kExpression},
         [&](const Tags& t) { return XformAngleAxisParmsCreate(part, kOption, t[0], t[1]); },
         [&](tag_t f, const Tags& t) { XformAngleAxisParmsEdit(f, kOption, t[0], t[1]); },
         [](tag_t f) {
             Tags t(2);
             XformAngleAxisParmsAsk(f, &t[0], &t[1]);
             return t;
         },
         {Axis({0, 0, 0}, {0, 0, 1}), Exp(45)},
         {Axis({1, 0, 0}, {0, 0, 1}), Exp(90)},
         {1, -1, 0},
         {0, -1, 0}},
        {"axis to a vector",
         {kAxis, kDirection},
         [&](const Tags& t) { return XformAxisToVectorParmsCreate(part, kOption, t[0], t[1]); },
         [&](tag_t f, const Tags& t) { XformAxisToVectorParmsEdit(f, kOption, t[0], t[1]); },
         [](tag_t f) {
             Tags t(2);
             XformAxisToVectorParmsAsk(f, &t[0], &t[1]);
             return t;
         },
         {Axis({0, 0, 0}, {1, 0, 0}), Dir({0, 1, 0}, {2, 0, 0})},
         {Axis({0, 0, 0}, {1, 0, 0}), Dir({0, 1, 0}, {3, 0, 0})},
         {3, -3, 0},
         {0, -1, 0}},
        {"coordinate systems",
         {kCsys, kCsys},
         [&](const Tags& t) { return XformCsysToCsysParmsCreate(part, kOption, t[0], t[1]); },
         [&](tag_t f, const Tags& t) { XformCsysToCsysParmsEdit(f, kOption, t[0], t[1]); },
         [](tag_t f) {
             Tags t(2);
             XformCsysToCsysParmsAsk(f, &t[0], &t[1]);
             return t;
         },
         {csys(1, 2, 3), csys(0, 0, 0)},
         {csys(0, 0, 5), csys(1, 1, 1)},
         {1, 1, -4},
         {1, 0, 0}},
        // Along Y by 2, then a quarter turn about Z: (0, 2, 0) -> (-2, 0, 0).
        {"distance and angle",
         {kExpression, kExpression, kAxis, kDirection},
         [&](const Tags& t) { return XformDistanceAngleParmsCreate(part, kOption, t[0], t[1], t[2], t[3]); },
         [&](tag_t f, const Tags& t) { XformDistanceAngleParmsEdit(f, kOption, t[0], t[1], t[2], t[3]); },
         [](tag_t f) {
             Tags t(4);
             XformDistanceAngleParmsAsk(f, &t[0], &t[1], &t[2], &t[3]);
             return t;
         },
         {Exp(5), Exp(30), Axis({0, 0, 0}, {1, 0, 0}), Dir({1, 0, 0})},
         {Exp(2), Exp(90), Axis({0, 0, 0}, {0, 1, 0}), Dir({0, 0, 1})},
         {-2, 0, 0},
         {0, -1, 0}},
        // The measure point 3 from the origin point along X, asked 6: a step of 3.
        {"distance between points",
         {kPoint, kPoint, kDirection, kExpression, kExpression},
         [&](const Tags& t) { return XformDistanceBetweenPtsParmsCreate(part, kOption, t[0], t[1], t[2], t[3], t[4]); },
         [&](tag_t f, const Tags& t) { XformDistanceBetweenPtsParmsEdit(f, kOption, t[0], t[1], t[2], t[3], t[4]); },
         [](tag_t f) {
             Tags t(5);
             XformDistanceBetweenPtsParmsAsk(f, &t[0], &t[1], &t[2], &t[3], &t[4]);
             return t;
         },
         {Point(0, 0, 0), Point(3, 0, 0), Dir({1, 0, 0}), Exp(5), Exp(0)},
         {Point(1, 0, 0), Point(4, 0, 0), Dir({1, 0, 0}), Exp(6), Exp(1)},
         {3, 0, 0},
         {1, 0, 0}},
        {"distance along a direction",
         {kDirection, kExpression},
         [&](const Tags& t) { return XformDistanceDirectionParmsCreate(part, kOption, t[0], t[1]); },
         [&](tag_t f, const Tags& t) { XformDistanceDirectionParmsEdit(f, kOption, t[0], t[1]); },
         [](tag_t f) {
             Tags t(2);
             XformDistanceDirectionParmsAsk(f, &t[0], &t[1]);
             return t;
         },
         {Dir({0, 2, 0}), Exp(4)},
         {Dir({1, 0, 0}), Exp(2)},
         {2, 0, 0},
         {1, 0, 0}},
        // The point 3 from the new axis, asked 6: a step of 3 along X.
        {"radial distance",
         {kAxis, kPoint, kExpression, kExpression},
         [&](const Tags& t) { return XformDistanceRadialParmsCreate(part, kOption, t[0], t[1], t[2], t[3]); },
         [&](tag_t f, const Tags& t) { XformDistanceRadialParmsEdit(f, kOption, t[0], t[1], t[2], t[3]); },
         [](tag_t f) {
             Tags t(4);
             XformDistanceRadialParmsAsk(f, &t[0], &t[1], &t[2], &t[3]);
             return t;
         },
         {Axis({0, 0, 0}, {0, 0, 1}), Point(3, 0, 4), Exp(5), Exp(0)},
         {Axis({1, 0, 0}, {0, 0, 1}), Point(4, 0, 4), Exp(6), Exp(1)},
         {3, 0, 0},
         {1, 0, 0}},
        // From +Y to -Y about Z: half a turn.
        {"three points",
         {kAxis, kPoint, kPoint},
         [&](const Tags& t) { return XformRotateThreePtsParmsCreate(part, kOption, t[0], t[1], t[2]); },
         [&](tag_t f, const Tags& t) { XformRotateThreePtsParmsEdit(f, kOption, t[0], t[1], t[2]); },
         [](tag_t f) {
             Tags t(3);
             XformRotateThreePtsParmsAsk(f, &t[0], &t[1], &t[2]);
             return t;
         },
         {Axis({0, 0, 0}, {0, 0, 1}), Point(1, 0, 0), Point(0, 2, 5)},
         {Axis({0, 0, 0}, {0, 0, 1}), Point(0, 1, 0), Point(0, -3, 0)},
         {0, 0, 0},
         {-1, 0, 0}},
        {"two points",
         {kPoint, kPoint},
         [&](const Tags& t) { return XformTwoPointsParmsCreate(part, kOption, t[0], t[1]); },
         [&](tag_t f, const Tags& t) { XformTwoPointsParmsEdit(f, kOption, t[0], t[1]); },
         [](tag_t f) {
             Tags t(2);
             XformTwoPointsParmsAsk(f, &t[0], &t[1]);
             return t;
         },
         {Point(0, 0, 0), Point(1, 0, 0)},
         {Point(1, 1, 1), Point(1, 4, 1)},
         {0, 3, 0},
         {1, 0, 0}},
    };
    const Point3 o{0, 0, 0};
    const Vector3 ex{1, 0, 0}, ey{0, 1, 0};
    const tag_t dumb = XFORM_create_doubles(part, kOption, &o, &ex, &ey, 1.0);
    for (const Motion& m : motions) {
        SCOPED_TRACE(m.name);
        // A frame without a definition is left as it is, and so are the parents.
        m.edit(dumb, m.after);
        EXPECT_FALSE(SO_is_so(dumb));
        ExpectNear3(XFORM_ask_point(dumb), 0, 0, 0, 0);
        const int frames = Frames();
        for (std::size_t i = 0; i < m.slots.size(); ++i) {
            Tags refused = m.before;
            refused[i] = wrong(m.slots[i]);
            EXPECT_EQ(CodeOf([&] { m.create(refused); }), XFORM_ERR_INVALID_PARENT) << "create, place " << i;
        }
        EXPECT_EQ(Frames(), frames);
        const tag_t xform = m.create(m.before);
        ASSERT_FALSE(RM_ask_condemned_state(xform));
        for (std::size_t i = 0; i < m.slots.size(); ++i) {
            SCOPED_TRACE(i);
            Tags refused = m.after;
            refused[i] = wrong(m.slots[i]);
            EXPECT_EQ(CodeOf([&] { m.edit(xform, refused); }), XFORM_ERR_INVALID_PARENT);
            EXPECT_EQ(m.ask(xform), m.before);
        }
        m.edit(xform, m.after);
        EXPECT_EQ(m.ask(xform), m.after);
        UPDATE_do_update();
        ExpectNear3(XFORM_ask_point(xform), m.origin.x, m.origin.y, m.origin.z, kTol);
        ExpectNear3(XFORM_ask_x_direction(xform), m.x.x, m.x.y, m.x.z, kTol);
        for (std::size_t i = 0; i < m.before.size(); ++i)
            EXPECT_EQ(TAG_ask_pointer_of_tag(m.before[i]), nullptr) << "replaced parent " << i << " kept";
    }
}

// The nine scalars are a row-ordered matrix whose first two columns are X and Y.
TEST_F(MotionFrames, DynamicTakesColumns) {
    const tag_t origin[3] = {Scalar(1), Scalar(2), Scalar(3)};
    const double values[2][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 0, -1, 0, 0, 0, 0, 1}};
    const Vector3 xs[2] = {{1, 0, 0}, {0, -1, 0}}, ys[2] = {{0, 1, 0}, {1, 0, 0}};
    for (int i = 0; i < 2; ++i) {
        tag_t matrix[9];
        for (int k = 0; k < 9; ++k) matrix[k] = Scalar(values[i][k]);
        ExpectMotion(XformDynamicParmsCreate(part, kOption, origin, matrix), {1, 2, 3}, xs[i], ys[i]);
    }
}

// A rotation through three points: the angle from the start to the end point
// about the axis; a point on the axis makes no angle (0) and fails the frame.
TEST_F(MotionFrames, RotateThroughThreePoints) {
    const tag_t axis = Axis({0, 0, 0}, {0, 0, 1});
    const tag_t start = Point(1, 0, 0);
    EXPECT_NEAR(XformRotateThreePtsParmsAskAngle(axis, start, Point(0, 2, 5)), 90.0, 1e-12);
    EXPECT_NEAR(XformRotateThreePtsParmsAskAngle(axis, start, Point(0, -2, 0)), 270.0, 1e-12);
    EXPECT_EQ(XformRotateThreePtsParmsAskAngle(axis, start, Point(3, 0, 1)), 0.0);
    EXPECT_EQ(XformRotateThreePtsParmsAskAngle(axis, start, Point(0, 0, 4)), 0.0);
    EXPECT_EQ(XformRotateThreePtsParmsAskAngle(axis, Point(0, 0, -2), start), 0.0);
    ExpectMotion(XformRotateThreePtsParmsCreate(part, kOption, axis, start, Point(0, 2, 5)), {0, 0, 0}, {0, -1, 0},
                 {1, 0, 0});
    // A start or an end point on the axis has no angle: the update fails.
    ExpectFailed(XformRotateThreePtsParmsCreate(part, kOption, axis, start, Point(0, 0, 4)));
    ExpectFailed(XformRotateThreePtsParmsCreate(part, kOption, axis, Point(0, 0, -2), start));
    // An object that is no axis is refused, not read as one.
    EXPECT_EQ(CodeOf([&] { XformRotateThreePtsParmsAskAngle(start, start, Point(0, 2, 5)); }),
              XFORM_ERR_INVALID_INPUT);
}

// Null or deleted parents of each kind fail the evaluation instead of being read.
TEST_F(MotionFrames, MissingParentsAreRefused) {
    const tag_t axis = Axis({0, 0, 0}, {0, 0, 1});
    const tag_t delta[3] = {Scalar(1), NULL_TAG, Scalar(3)};
    const tag_t from = Point(0, 0, 0), distance = Exp(1), angle = Exp(30);
    const tag_t alongX = Dir({1, 0, 0}), to = Point(1, 0, 0), notAnExpression = Point(2, 0, 0);
    const std::size_t objects = OM_ask_object_count();
    for (const auto& create : std::vector<std::function<void()>>{
             [&] { XformAngleAxisParmsCreate(part, kOption, NULL_TAG, angle); },             // axis
             [&] { XformAngleAxisParmsCreate(part, kOption, axis, NULL_TAG); },              // expression
             [&] { XformTwoPointsParmsCreate(part, kOption, from, NULL_TAG); },              // point
             [&] { XformDistanceDirectionParmsCreate(part, kOption, NULL_TAG, distance); },  // direction
             [&] { XformAxisToVectorParmsCreate(part, kOption, axis, NULL_TAG); },           // direction
             [&] { XformDeltaXYZParmsCreate(part, kOption, delta); },                        // scalar
             [&] { XformAxisToVectorParmsCreate(part, kOption, NULL_TAG, alongX); },         // axis
             [&] {  // an origin distance that is no expression
                 XformDistanceBetweenPtsParmsCreate(part, kOption, from, to, alongX, distance, notAnExpression);
             },
         })
        EXPECT_EQ(CodeOf(create), XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(OM_ask_object_count(), objects);
    // Without the modelling transforms (they answer null) a rotation about an axis
    // falls back to its own matrix; the translations that rely on them fail.
    TRANS_set_geometry_reader(nullptr);
    ExpectMotion(XformAngleAxisParmsCreate(part, kOption, Axis({1, 0, 0}, {0, 0, 1}), Exp(90)), {1, -1, 0}, {0, -1, 0},
                 {1, 0, 0});
    ExpectFailed(XformTwoPointsParmsCreate(part, kOption, Point(0, 0, 0), Point(1, 0, 0)));
    // An axis that no point and direction define is turned onto the vector here,
    // without the modelling transform: a quarter turn about z through (2, 0, 0).
    ExpectMotion(XformAxisToVectorParmsCreate(part, kOption, Axis({0, 0, 0}, {1, 0, 0}), Dir({0, 1, 0}, {2, 0, 0})),
                 {2, -2, 0}, {0, -1, 0}, {1, 0, 0});
    ExpectFailed(XformDistanceDirectionParmsCreate(part, kOption, Dir({1, 0, 0}), Exp(1)));
    ExpectFailed(XformAxisToVectorParmsCreate(
        part, kOption, AXIS_create_point_dir(part, kOption, NULL_TAG, Dir({1, 0, 0})), Dir({0, 1, 0})));
    XFORM_install_motion_readers();

    // A parent of each kind deleted later: the next evaluation fails instead of
    // reading it, and the frame keeps its value.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, awayOrigin[3] = {1, 2, 3}, zero[3] = {0, 0, 0};
    tag_t away = NULL_TAG, home = NULL_TAG;
    ES_create_csys(awayOrigin, identity, &away);
    ES_create_csys(zero, identity, &home);
    const tag_t point = Point(1, 1, 1), vector = Dir({1, 0, 0}), angle90 = Exp(90), four = Exp(4);
    const tag_t deltas[3] = {Scalar(1), Scalar(-2), Scalar(3)};
    const struct {
        const char* kind;
        tag_t parent, xform;
        Point3 kept;
    } deleted[] = {
        {"point", point, XformTwoPointsParmsCreate(part, kOption, Point(0, 0, 0), point), {1, 1, 1}},
        {"direction", vector,
         XformDistanceBetweenPtsParmsCreate(part, kOption, Point(0, 0, 0), Point(3, 0, 0), vector, Exp(5), NULL_TAG),
         {2, 0, 0}},
        {"angle expression", angle90,
         XformAngleAxisParmsCreate(part, kOption, Axis({1, 0, 0}, {0, 0, 1}), angle90), {1, -1, 0}},
        {"distance expression", four, XformDistanceDirectionParmsCreate(part, kOption, Dir({0, 2, 0}), four),
         {0, 4, 0}},
        {"scalar", deltas[1], XformDeltaXYZParmsCreate(part, kOption, deltas), {1, -2, 3}},
        {"coordinate system", home, XformCsysToCsysParmsCreate(part, kOption, away, home), {-1, -2, -3}},
    };
    for (const auto& c : deleted) {
        SCOPED_TRACE(c.kind);
        ExpectNear3(XFORM_ask_point(c.xform), c.kept.x, c.kept.y, c.kept.z, kTol);
        OM_delete_object_of_tag(c.parent);
        SO_update_called_from_replace(c.xform, kOption);
        ExpectNear3(XFORM_ask_point(c.xform), c.kept.x, c.kept.y, c.kept.z, kTol);
    }
}

// Queries and edits: Ask answers the stored tags and refuses another class; Edit
// logs the replaced parents for deletion and moves the frame, does nothing on a
// frame without a definition; the delta edit changes no attribute.
TEST_F(MotionFrames, AskAndEdit) {
    const tag_t from = Point(0, 0, 0), to = Point(1, 0, 0), further = Point(0, 3, 0);
    const tag_t xform = XformTwoPointsParmsCreate(part, kOption, from, to);
    tag_t a = NULL_TAG, b = NULL_TAG;
    XformTwoPointsParmsAsk(xform, &a, &b);
    EXPECT_EQ(a, from);
    EXPECT_EQ(b, to);
    EXPECT_EQ(CodeOf([&] { XformAngleAxisParmsAsk(xform, &a, &b); }), Orvo::OM::kBadObjectError);

    // The edit's update deletes the replaced point, which nothing else uses.
    XformTwoPointsParmsEdit(xform, kOption, from, further);
    UPDATE_do_update();
    EXPECT_EQ(TAG_ask_pointer_of_tag(to), nullptr);
    EXPECT_NE(TAG_ask_pointer_of_tag(from), nullptr);
    ExpectNear3(XFORM_ask_point(xform), 0, 3, 0, kTol);

    // An input of the wrong kind is refused and changes nothing.
    EXPECT_EQ(CodeOf([&] { XformTwoPointsParmsEdit(xform, kOption, Scalar(1), to); }), XFORM_ERR_INVALID_PARENT);
    const tag_t along = XformDistanceDirectionParmsCreate(part, kOption, Dir({0, 2, 0}), Exp(4));
    EXPECT_EQ(CodeOf([&] { XformDistanceDirectionParmsEdit(along, kOption, further, Exp(5)); }),
              XFORM_ERR_INVALID_PARENT);
    ExpectNear3(XFORM_ask_point(along), 0, 4, 0, kTol);
    XformTwoPointsParmsAsk(xform, &a, &b);
    EXPECT_EQ(a, from);
    EXPECT_EQ(b, further);

    const Point3 o{0, 0, 0};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t dumb = XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
    XformTwoPointsParmsEdit(dumb, kOption, from, further);
    const tag_t scalars[9] = {Scalar(1), Scalar(0), Scalar(0), Scalar(0), Scalar(1), Scalar(0), Scalar(0), Scalar(0),
                              Scalar(1)};
    XformDynamicParmsEdit(dumb, kOption, scalars, scalars);
    XformDeltaXYZParmsEdit(dumb, kOption);
    EXPECT_FALSE(SO_is_so(dumb));
    // The delta edit of a frame defined otherwise does nothing either.
    XformDeltaXYZParmsEdit(xform, kOption);
    ExpectNear3(XFORM_ask_point(xform), 0, 3, 0, kTol);

    // An optional parent that was null is replaced without logging anything.
    const tag_t shiftBy = Exp(5), turnBy = Exp(90), alongX = Axis({0, 0, 0}, {1, 0, 0}), aboutZ = Dir({0, 0, 1});
    const tag_t pushed = XformDistanceAngleParmsCreate(part, kOption, shiftBy, turnBy, alongX, NULL_TAG);
    XformDistanceAngleParmsEdit(pushed, kOption, shiftBy, turnBy, alongX, aboutZ);
    ExpectMotion(pushed, {0, 5, 0}, {0, -1, 0}, {1, 0, 0});

    const tag_t delta[3] = {Scalar(1), Scalar(2), Scalar(3)};
    const tag_t shift = XformDeltaXYZParmsCreate(part, kOption, delta);
    // The delta edit brings the scalars and then the frame up to date: a scalar
    // whose expression changed moves the frame.
    const tag_t deltaX = Exp(1);
    const tag_t byExpression[3] = {SCALAR_create_exp(part, kOption, deltaX, 0), Scalar(0), Scalar(0)};
    const tag_t moving = XformDeltaXYZParmsCreate(part, kOption, byExpression);
    ASSERT_EQ(EXP_edit_exp_tag(deltaX, "4"), 0);
    UPDATE_clear_log();
    XformDeltaXYZParmsEdit(moving, kOption);
    ExpectNear3(XFORM_ask_point(moving), 4, 0, 0, kTol);
    XformDeltaXYZParmsEdit(shift, kOption);
    tag_t* stored = nullptr;
    XformDeltaXYZParmsAsk(shift, &stored);
    EXPECT_EQ(std::vector<tag_t>(stored, stored + 3), std::vector<tag_t>(delta, delta + 3));
    SM_free(stored);

    // The deltas' expressions: a scalar that no expression defines raises 660008.
    Orvo::EXP_expression** expressions = nullptr;
    char** names = nullptr;
    int count = 0;
    auto* parms = static_cast<Orvo::XFORM_parms*>(SO_ask_parms(shift));
    EXPECT_EQ(CodeOf([&] { parms->AskExps(&expressions, &names, &count); }), 660008);
    SM_free(expressions);
    SM_free(names);

    // Expressions are appended to what the arrays hold, each with its name.
    const tag_t distance = Exp(5), angle = Exp(90);
    const tag_t turned = XformDistanceAngleParmsCreate(part, kOption, distance, angle, Axis({0, 0, 0}, {1, 0, 0}),
                                                       NULL_TAG);
    expressions = nullptr;
    names = nullptr;
    count = 0;
    auto* both = static_cast<Orvo::XFORM_parms*>(SO_ask_parms(turned));
    EXPECT_EQ(both->AskExps(&expressions, &names, &count), 0);
    EXPECT_EQ(both->AskExps(&expressions, &names, &count), 0);
    ASSERT_EQ(count, 4);
    const char* expected[4] = {"Displacement", "Angle", "Displacement", "Angle"};
    for (int i = 0; i < count; ++i) {
        EXPECT_STREQ(names[i], expected[i]) << i;
        EXPECT_EQ(expressions[i], tag_to_expression(i % 2 ? angle : distance)) << i;
        SM_free(names[i]);
    }
    SM_free(expressions);
    SM_free(names);
    // A null expression takes a slot of the grown arrays but is neither named nor
    // counted, so the next expression is written over it.
    static_cast<Orvo::XformDistanceAngleParms*>(SO_ask_parms(turned))->SetDistance(NULL_TAG);
    expressions = nullptr;
    names = nullptr;
    count = 0;
    EXPECT_EQ(both->AskExps(&expressions, &names, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(names[0], "Angle");
    EXPECT_EQ(expressions[0], tag_to_expression(angle));
    SM_free(names[0]);
    SM_free(expressions);
    SM_free(names);

    // The dynamic edit logs each replaced scalar for deletion (not one kept at its
    // index) and refuses a matrix entry that is no scalar.
    tag_t origin3[3] = {Scalar(0), Scalar(0), Scalar(0)};
    tag_t matrix9[9];
    for (int i = 0; i < 9; ++i) matrix9[i] = Scalar(i % 4 == 0 ? 1 : 0);
    const tag_t dynamic = XformDynamicParmsCreate(part, kOption, origin3, matrix9);
    const tag_t replaced = origin3[1], last = origin3[2], corner = matrix9[8];
    origin3[1] = Scalar(7);
    origin3[2] = Scalar(0);
    matrix9[8] = Scalar(1);
    XformDynamicParmsEdit(dynamic, kOption, origin3, matrix9);
    UPDATE_do_update();
    EXPECT_EQ(TAG_ask_pointer_of_tag(replaced), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(last), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(corner), nullptr);
    EXPECT_NE(TAG_ask_pointer_of_tag(matrix9[8]), nullptr);
    EXPECT_NE(TAG_ask_pointer_of_tag(origin3[0]), nullptr);
    ExpectNear3(XFORM_ask_point(dynamic), 0, 7, 0, kTol);
    matrix9[4] = from;
    EXPECT_EQ(CodeOf([&] { XformDynamicParmsEdit(dynamic, kOption, origin3, matrix9); }), XFORM_ERR_INVALID_PARENT);
    tag_t* storedOrigin = nullptr;
    tag_t* storedMatrix = nullptr;
    XformDynamicParmsAsk(dynamic, &storedOrigin, &storedMatrix);
    EXPECT_NE(storedMatrix[4], from);
    SM_free(storedOrigin);
    SM_free(storedMatrix);
}

// Navigator folders as the move dialogs label them (both points "From Point").
TEST_F(MotionFrames, NavigatorFolders) {
    const tag_t origin = Point(0, 0, 0), measure = Point(3, 0, 0), vector = Dir({1, 0, 0});
    const tag_t xform = XformDistanceBetweenPtsParmsCreate(part, kOption, origin, measure, vector, Exp(5), Exp(0));
    Orvo::OM::Object* navigator = TAG_ask_pointer_of_tag(origin);
    SO_ask_parms(xform)->get_navigator_substructure(navigator);
    const std::vector<DOCUNAV_folder_s> folders = DOCUNAV_ask_folders(navigator);
    ASSERT_EQ(folders.size(), 3u);
    const char* labels[3][2] = {
        {"Rotation Axis", "rotation_axis_lc"}, {"From Point", "point_from_lc"}, {"From Point", "point_from_lc"}};
    const tag_t contents[3] = {vector, origin, measure};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(folders[i].label, labels[i][0]);
        EXPECT_EQ(folders[i].key, labels[i][1]);
        EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folders[i].folder), std::vector<tag_t>{contents[i]});
    }
}

// Every kind's expressions, navigator folders and dialog parents, in order, with
// their names, labels and keys; kinds without them add nothing (the distance and
// angle offers no axis that is not smart).
TEST_F(MotionFrames, ExpressionsFoldersAndDialogParentsOfEachKind) {
    const tag_t axis = Axis({0, 0, 0}, {0, 0, 1}), xAxis = Axis({0, 0, 0}, {1, 0, 0});
    const tag_t vector = Dir({0, 1, 0}, {2, 0, 0}), along = Dir({1, 0, 0});
    const tag_t p1 = Point(1, 0, 0), p2 = Point(0, 2, 5), distance = Exp(6), angle = Exp(90), other = Exp(1);
    const tag_t deltaExps[3] = {Exp(1), Exp(2), Exp(3)};
    tag_t delta[3], origin[3], matrix[9];
    for (int k = 0; k < 3; ++k) delta[k] = SCALAR_create_exp(part, kOption, deltaExps[k], 0);
    for (int k = 0; k < 3; ++k) origin[k] = Scalar(0);
    for (int k = 0; k < 9; ++k) matrix[k] = Scalar(k % 4 == 0 ? 1 : 0);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, zero[3] = {0, 0, 0};
    tag_t csys = NULL_TAG;
    ES_create_csys(zero, identity, &csys);
    using Folder = std::pair<std::string, std::string>;
    struct Kind {
        const char* name;
        tag_t xform;
        std::vector<std::pair<tag_t, std::string>> expressions;
        std::vector<std::pair<tag_t, Folder>> folders;
        std::vector<std::pair<tag_t, std::string>> offered;
    };
    const Kind kinds[] = {
        {"angle about an axis",
         XformAngleAxisParmsCreate(part, kOption, axis, angle),
         {{angle, "Angle"}},
         {{axis, {"Rotation Axis", "rotation_axis_lc"}}},
         {{axis, "Axis"}}},
        {"axis to a vector",
         XformAxisToVectorParmsCreate(part, kOption, xAxis, vector),
         {},
         {{xAxis, {"From Axis", "rotate_betweenaxes_from_lc"}}, {vector, {"To Axis", "rotate_betweenaxes_to_lc"}}},
         {{xAxis, "Axis"}, {vector, "Vector"}}},
        {"coordinate systems",
         XformCsysToCsysParmsCreate(part, kOption, csys, csys),
         {},
         {},
         {{csys, "From Csys"}, {csys, "To Csys"}}},
        {"deltas",
         XformDeltaXYZParmsCreate(part, kOption, delta),
         {{deltaExps[0], "deltaX"}, {deltaExps[1], "deltaY"}, {deltaExps[2], "deltaZ"}},
         {},
         {}},
        {"distance and angle",
         XformDistanceAngleParmsCreate(part, kOption, distance, angle, axis, along),
         {{distance, "Displacement"}, {angle, "Angle"}},
         {},
         {}},
        {"distance along a direction",
         XformDistanceDirectionParmsCreate(part, kOption, along, distance),
         {{distance, "Displacement"}},
         {{along, {"Moving Direction", "direction"}}},
         {{along, "Distance Direction"}}},
        {"radial distance",
         XformDistanceRadialParmsCreate(part, kOption, axis, p2, distance, other),
         {{distance, "MeasureDistance"}},
         {{axis, {"Rotation Axis", "rotation_axis_lc"}}, {p2, {"From Point", "point_from_lc"}}},
         {{axis, "Axis"}, {p2, "Measure Point"}}},
        {"distance between points",
         XformDistanceBetweenPtsParmsCreate(part, kOption, p1, p2, along, distance, other),
         {{distance, "MeasureDistance"}},
         {{along, {"Rotation Axis", "rotation_axis_lc"}},
          {p1, {"From Point", "point_from_lc"}},
          {p2, {"From Point", "point_from_lc"}}},
         {{p1, "Origin Point"}, {p2, "Measure Point"}, {along, "Measure Point"}}},
        {"dynamic", XformDynamicParmsCreate(part, kOption, origin, matrix), {}, {}, {}},
        {"three points",
         XformRotateThreePtsParmsCreate(part, kOption, axis, p1, p2),
         {},
         {{axis, {"Moving Direction", "direction"}},
          {p1, {"To Point", "point_to_lc"}},
          {p2, {"To Point", "point_to_lc"}}},
         {{axis, "Vector"}, {p1, "Start Point"}, {p2, "End Point"}}},
        {"two points",
         XformTwoPointsParmsCreate(part, kOption, p1, p2),
         {},
         {{p1, {"From Point", "point_from_lc"}}, {p2, {"To Point", "point_to_lc"}}},
         {{p1, "From Point"}, {p2, "To Point"}}},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        ASSERT_FALSE(RM_ask_condemned_state(k.xform));
        auto* parms = static_cast<Orvo::XFORM_parms*>(SO_ask_parms(k.xform));
        Orvo::EXP_expression** expressions = nullptr;
        char** names = nullptr;
        int count = 0;
        EXPECT_EQ(parms->AskExps(&expressions, &names, &count), 0);
        ASSERT_EQ(count, static_cast<int>(k.expressions.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(expressions[i], tag_to_expression(k.expressions[i].first)) << i;
            EXPECT_EQ(names[i], k.expressions[i].second) << i;
            SM_free(names[i]);
        }
        SM_free(expressions);
        SM_free(names);

        // The navigator node: any object of the part.
        Orvo::OM::Object* navigator = TAG_ask_pointer_of_tag(Point(0, 0, 0));
        parms->get_navigator_substructure(navigator);
        const std::vector<DOCUNAV_folder_s> folders = DOCUNAV_ask_folders(navigator);
        ASSERT_EQ(folders.size(), k.folders.size());
        for (std::size_t i = 0; i < folders.size(); ++i) {
            EXPECT_EQ(Folder(folders[i].label, folders[i].key), k.folders[i].second) << i;
            EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folders[i].folder), std::vector<tag_t>{k.folders[i].first});
        }

        CMCP_parent_select_c* parents = nullptr;
        int offered = 0;
        EXPECT_EQ(parms->AskUiParents(&parents, &offered), 0);
        ASSERT_EQ(offered, static_cast<int>(k.offered.size()));
        for (int i = 0; i < offered; ++i) {
            EXPECT_EQ(parents[i].parent, k.offered[i].first) << i;
            EXPECT_EQ(parents[i].label, k.offered[i].second) << i;
        }
        if (parents) CMCP_free_ui_parents(parents, offered);
    }
}

// Parents offered to the dialogs: each that may be shown, in order, with its part
// and label (the distance between points offers its vector as a second "Measure
// Point"), appended to what the list holds; the distance and angle offers its
// axis only when it is smart (a hidden one marked internal); the delta motion
// leaves the list untouched.
TEST_F(MotionFrames, DialogParents) {
    const tag_t origin = Point(0, 0, 0), measure = Point(3, 0, 0), vector = Dir({1, 0, 0});
    const tag_t from = Point(1, 1, 1), to = Point(4, 5, 6);
    const tag_t between = XformDistanceBetweenPtsParmsCreate(part, kOption, origin, measure, vector, Exp(5), Exp(0));
    const tag_t moved = XformTwoPointsParmsCreate(part, kOption, from, to);
    auto parmsOf = [](tag_t xform) { return static_cast<Orvo::XFORM_parms*>(SO_ask_parms(xform)); };
    CMCP_parent_select_c* parents = nullptr;
    int count = 0;
    EXPECT_EQ(parmsOf(between)->AskUiParents(&parents, &count), 0);
    EXPECT_EQ(parmsOf(moved)->AskUiParents(&parents, &count), 0);
    const std::pair<tag_t, std::string> expected[] = {{origin, "Origin Point"},
                                                      {measure, "Measure Point"},
                                                      {vector, "Measure Point"},
                                                      {from, "From Point"},
                                                      {to, "To Point"}};
    ASSERT_EQ(count, 5);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(parents[i].parent, expected[i].first) << i;
        EXPECT_EQ(parents[i].label, expected[i].second) << i;
        EXPECT_EQ(parents[i].part, part);
        EXPECT_TRUE(parents[i].replaceable);
        EXPECT_FALSE(parents[i].internal);
        EXPECT_EQ(parents[i].row, -1);
        EXPECT_EQ(parents[i].column, -1);
    }

    const tag_t axis = Axis({0, 0, 0}, {1, 0, 0});
    const tag_t plain = XformDistanceAngleParmsCreate(part, kOption, Exp(5), Exp(90), axis, Dir({0, 0, 1}));
    EXPECT_EQ(parmsOf(plain)->AskUiParents(&parents, &count), 0);
    EXPECT_EQ(count, 5);
    const tag_t smart = AXIS_create_point_dir(part, kOption, Point(0, 0, 0), Dir({1, 0, 0}));
    SO_set_visibility_option(smart, 0);
    const tag_t turned = XformDistanceAngleParmsCreate(part, kOption, Exp(5), Exp(90), smart, Dir({0, 0, 1}));
    EXPECT_EQ(parmsOf(turned)->AskUiParents(&parents, &count), 0);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(parents[5].parent, smart);
    EXPECT_STREQ(parents[5].label, "Axis");
    EXPECT_TRUE(parents[5].internal);

    const tag_t delta[3] = {Scalar(1), Scalar(2), Scalar(3)};
    CMCP_parent_select_c* const held = parents;
    EXPECT_EQ(parmsOf(XformDeltaXYZParmsCreate(part, kOption, delta))->AskUiParents(&parents, &count), 0);
    EXPECT_EQ(parents, held);
    EXPECT_EQ(count, 6);
    CMCP_free_ui_parents(parents, count);
}

}  // namespace
