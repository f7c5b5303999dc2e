// Points from scalars, coordinate systems and point expressions, and corners of a
// rectangle: their positions, following their parents through update, undo, save
// and load; the queries of their scalars and expressions; the move of a
// three-scalars point through its expressions; the projection of a point given in
// the plane of a coordinate system onto a face.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_class.h"
#include "bedrock/om_undo.h"
#include "core/es_csys.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/exp_point.h"
#include "docu/om_table.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/dirr.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_from_scalars.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "xforms/xform.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::PositionOf;

namespace {

constexpr double kTol = 1e-9;
constexpr SO_update_option_t kNow = SO_update_within_modeling;
// Rows X, Y, Z of a frame turned by 90 degrees about Z.
constexpr double kTurned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A definition class derived from one of the family's, as a later method could
// derive one: the queries take it for its base's kind.
template <class Base>
class Derived : public Base {
public:
    static inline int classId = 0;
    static int Register(const char* name, unsigned number, const char* superclass) {
        static const char* const names[] = {"TestScalarPoints", "Test::ScalarPoints"};
        static OM::ClassRegistrant registrant(
            name, 0, nullptr, &classId, number, OM::kClassSubObject, 0, nullptr, superclass, "Test::ScalarPoints", 2,
            names, 1, Docu::ClassAccess::Create<Derived>, Docu::ClassAccess::Size<Derived>, nullptr, nullptr);
        return classId;
    }

protected:
    friend struct Docu::ClassAccess;
    Derived(int id, void* omData) : Base(id, omData) {}
};

class PointsFromScalars : public testsupport::LibraryPartTest {
protected:
    tag_t Scalar(double value) { return SCALAR_create_double(part, kNow, value, 0); }
    tag_t ExpScalar(const char* text) { return SCALAR_create_exp(part, kNow, EXP_create_exp_tag(part, text), 0); }
    tag_t Csys(const double origin[3], const double rows[9], int subtype = 0) {
        tag_t csys = NULL_TAG;
        ES__create_csys_of_subtype(origin, rows, subtype, &csys);
        return csys;
    }
    tag_t Point(double x, double y, double z) {
        const double at[3] = {x, y, z};
        tag_t p = NULL_TAG;
        ES_create_point_in_part(part, at, &p);
        return p;
    }
    void Update(tag_t changed) {
        UPDATE_log_entity_changed(changed);
        ASSERT_EQ(UPDATE_do_update(), 0);
    }
    void Reevaluate(tag_t point) {
        UPDATE_log_entity_to_update(point);
        ASSERT_EQ(UPDATE_do_update(), 0);
    }
    void EditScalar(tag_t scalar, double value) {
        SCALAR_set_double(scalar, value);
        Update(scalar);
    }
};

// Absolute coordinates follow the scalars through update and undo; the queries
// find the scalars and the expressions that drive them.
TEST_F(PointsFromScalars, ThreeScalarsFollowTheirScalars) {
    const tag_t x = ExpScalar("px = 1"), y = Scalar(2), z = ExpScalar("pz = 3");
    const tag_t scalars[3] = {x, y, z};
    const tag_t point = POINT_create_three_scalars(part, kNow, scalars);
    ExpectNear3(PositionOf(point), 1, 2, 3, kTol);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    EditScalar(y, -5);
    ExpectNear3(PositionOf(point), 1, -5, 3, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 1, 2, 3, kTol);

    EXPECT_TRUE(PointIsThreeScalars(point));
    double values[3] = {9, 9, 9};
    EXPECT_TRUE(POINT_ask_scalars(point, values));
    EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{1, 2, 3}));
    tag_t exps[3];
    POINT_ask_exp(point, exps);
    EXPECT_EQ(exps[0], SCALAR_ask_exp(x));
    EXPECT_EQ(exps[1], NULL_TAG);
    EXPECT_EQ(exps[2], SCALAR_ask_exp(z));
    tag_t asked[3];
    static_cast<POINT_three_scalars_parms*>(SO_ask_parms(point))->ask_scalars(asked);
    EXPECT_EQ(std::vector<tag_t>(asked, asked + 3), std::vector<tag_t>(scalars, scalars + 3));

    // Any other point: false, and nothing written.
    const tag_t plain = Point(0, 0, 0);
    values[0] = 7;
    EXPECT_FALSE(POINT_ask_scalars(plain, values));
    EXPECT_FALSE(PointIsThreeScalars(plain));
    EXPECT_FALSE(PointIsThreeScalars(NULL_TAG));
    EXPECT_EQ(values[0], 7);
    POINT_ask_exp(plain, exps);
    EXPECT_EQ(exps[0] + exps[1] + exps[2], NULL_TAG);

    // A definition that lost a scalar (as a damaged file could hold) reads the
    // others and leaves that slot as it was.
    const tag_t damaged = POINT_create_three_scalars(part, kNow, scalars);
    OM_set_tag(SO_ask_parms(damaged), POINT_three_scalars_parms::yAttId, NULL_TAG);
    double read[3] = {9, 9, 9};
    EXPECT_TRUE(POINT_ask_scalars(damaged, read));
    EXPECT_EQ(std::vector<double>(read, read + 3), (std::vector<double>{1, 9, 3}));

    const tag_t notScalars[3] = {x, plain, z};
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { POINT_create_three_scalars(part, kNow, notScalars); }), POINT_ERR_NOT_A_POINT);
    // The last scalar is checked too, also when nothing evaluates it.
    const tag_t lastNotScalar[3] = {x, x, plain};
    EXPECT_EQ(CodeOf([&] { POINT_create_three_scalars(part, SO_update_dont_update, lastNotScalar); }),
              POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// Coordinates in a plain coordinate system, turned and moved; the point follows
// the system's origin. A cylindrical or spherical system places the point at the
// origin of the part without failing (kept as the method is).
TEST_F(PointsFromScalars, CoordinatesInACoordinateSystem) {
    const double origin[3] = {10, 0, 5};
    const tag_t csys = Csys(origin, kTurned);
    const tag_t x = ExpScalar("cx = 1"), y = Scalar(2), z = Scalar(3);
    const tag_t scalars[3] = {x, y, z};
    const tag_t point = POINT_create_csys_3_scalars(part, kNow, scalars, csys);
    ExpectNear3(PositionOf(point), 8, 1, 8, kTol);
    // Turned about X, Z runs along -Y: each coordinate goes along its own axis.
    const double atZero[3] = {0, 0, 0}, aboutX[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    const tag_t tilted = POINT_create_csys_3_scalars(part, kNow, scalars, Csys(atZero, aboutX));
    ExpectNear3(PositionOf(tilted), 1, -3, 2, kTol);
    const tag_t atOrigin = PointCreateAtCsysOrigin(part, kNow, csys);
    ExpectNear3(PositionOf(atOrigin), 10, 0, 5, kTol);
    const double moved[3] = {0, 0, 0};
    es4520(&csys, moved);
    Update(csys);
    ExpectNear3(PositionOf(point), -2, 1, 3, kTol);
    ExpectNear3(PositionOf(atOrigin), 0, 0, 0, kTol);

    tag_t asked = NULL_TAG, parents[3];
    POINT_ask_csys_and_scalars(point, &asked, parents);
    EXPECT_EQ(asked, csys);
    EXPECT_EQ(std::vector<tag_t>(parents, parents + 3), std::vector<tag_t>(scalars, scalars + 3));
    POINT_ask_csys_and_exps(point, &asked, parents);
    EXPECT_EQ(parents[0], SCALAR_ask_exp(x));
    EXPECT_EQ(parents[1] + parents[2], NULL_TAG);
    POINT_ask_csys_and_scalars(atOrigin, &asked, parents);
    EXPECT_EQ(asked + parents[0] + parents[1] + parents[2], NULL_TAG);
    asked = parents[0] = parents[1] = parents[2] = csys;
    POINT_ask_csys_and_exps(atOrigin, &asked, parents);
    EXPECT_EQ(asked + parents[0] + parents[1] + parents[2], NULL_TAG);
    EXPECT_FALSE(PointIsThreeScalars(point));
    // The scalars-in-a-system definition takes a coordinate system a feature made.
    EXPECT_TRUE(SO_ask_parms(point)->CanReferenceTimelineParent());  // through the definition base

    for (int subtype : {2, 3}) {
        const tag_t curved = POINT_create_csys_3_scalars(part, kNow, scalars, Csys(origin, kTurned, subtype));
        ExpectNear3(PositionOf(curved), 0, 0, 0, 0.0);
        EXPECT_FALSE(RM_ask_out_of_date_state(curved)) << subtype;
    }

    // The point's parents are kept from deletion while it refers to them.
    EXPECT_NE(CodeOf([&] {
                  OM::Object* object = TAG_ask_pointer_of_tag(y);
                  UPDATE_delete_objects_immediately(1, &object);
              }),
              0);
    EXPECT_TRUE(SCALAR_is_scalar(y));
    EXPECT_EQ(CodeOf([&] { PointCreateAtCsysOrigin(part, kNow, x); }), POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(CodeOf([&] { POINT_create_csys_3_scalars(part, kNow, scalars, point); }), POINT_ERR_NOT_A_POINT);
    // An object that is no entity at all (an expression) is no coordinate system either.
    const tag_t expression = SCALAR_ask_exp(x);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { PointCreateAtCsysOrigin(part, SO_update_dont_update, expression); }), POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(CodeOf([&] { POINT_create_csys_3_scalars(part, SO_update_dont_update, scalars, expression); }),
              POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// A copy pasted with its parents reads the copies: the copied scalar moves the
// copy and leaves the original.
TEST_F(PointsFromScalars, CopyWithItsParentsFollowsTheCopies) {
    const double origin[3] = {10, 0, 5};
    const tag_t csys = Csys(origin, kTurned);
    const tag_t scalars[3] = {Scalar(1), Scalar(2), Scalar(3)};
    const tag_t point = POINT_create_csys_3_scalars(part, kNow, scalars, csys);
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copies[4] = {};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(CMCP_copy_object(closure, scalars[i], &copies[i]), 0);
    ASSERT_EQ(CMCP_copy_object(closure, csys, &copies[3]), 0);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
    CMCP_delete_closure(closure);
    tag_t asked = NULL_TAG, parents[3];
    POINT_ask_csys_and_scalars(copy, &asked, parents);
    EXPECT_EQ(asked, copies[3]);
    EXPECT_EQ(std::vector<tag_t>(parents, parents + 3), std::vector<tag_t>(copies, copies + 3));
    EditScalar(copies[1], 7);
    ExpectNear3(PositionOf(copy), 3, 1, 8, kTol);
    ExpectNear3(PositionOf(point), 8, 1, 8, kTol);
}

// The value of a point expression; the point follows an edit, keeps its
// expression through save and load, and an expression that cannot be evaluated
// fails its update with the expression's code.
TEST_F(PointsFromScalars, PointExpressionFollowsItsValue) {
    const tag_t fixturePart = part;
    testsupport::ScratchPart file("point_exp_point");
    part = file.Tag();
    const double at[3] = {1, 2, 3};
    ExpKq::ExpPoint* expression = EXP_kq_create_point_exp(part, at);
    const tag_t point = PointCreateExpPoint(kNow, expression);
    ExpectNear3(PositionOf(point), 1, 2, 3, kTol);
    EXPECT_TRUE(POINT_is_exp_point(point));
    ExpKq::ExpPoint* asked = nullptr;
    PointGetExpPointParms(point, &asked);
    EXPECT_EQ(asked, expression);
    EXPECT_EQ(CodeOf([&] { PointCreateExpPoint(kNow, nullptr); }), POINT_ERR_NOT_A_POINT);

    part = file.SaveAndReopen();
    CONTEXT_set_work_part(part);
    tag_t state = NULL_TAG, loaded = NULL_TAG;
    RM_cycle_entities_by_type(part, 2, &state);
    while (tag_t t = RM_next_entity_of_type(part, 2, &state))
        if (POINT_is_exp_point(t)) loaded = t;
    ASSERT_NE(loaded, NULL_TAG);
    PointGetExpPointParms(loaded, &asked);
    ASSERT_NE(asked, nullptr);
    const tag_t exp = OM_ask_object_tag(asked);
    const double next[3] = {-4, 0, 8};
    ASSERT_EQ(EXP_kq_edit_point_exp(exp, next), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(loaded), -4, 0, 8, kTol);

    // A value that is no finite number (as a damaged file could hold) fails the
    // update; the point keeps its position.
    OM_set_real_elem(asked, ExpKq::ExpPoint::pointAttId, 0, testsupport::kNaN);
    UPDATE_log_entity_to_update(loaded);
    UPDATE_do_update();
    EXPECT_TRUE(RM_ask_out_of_date_state(loaded));
    ExpectNear3(PositionOf(loaded), -4, 0, 8, kTol);
    // The evaluation raises the expression system's own code.
    Math::Point3 at3{-4, 0, 8};
    auto* parms = static_cast<PointExpPointParms*>(SO_ask_parms(loaded));
    EXPECT_EQ(CodeOf([&] { parms->evaluate_point_parms(SO_update_mode_normal, at3, &at3); }), DOCU_ERR_EXP_ARITHMETIC);
    EXPECT_FALSE(POINT_is_exp_point(Point(0, 0, 0)));
    PointGetExpPointParms(Point(0, 0, 0), &asked);
    EXPECT_EQ(asked, nullptr);
    part = fixturePart;
    CONTEXT_set_work_part(part);

    // A definition derived from the expression point's is an expression point's too.
    ExpKq::ExpPoint* own = EXP_kq_create_point_exp(part, at);
    const tag_t derived = POINT__create(
        part, Derived<PointExpPointParms>::Register("Test::DerivedExpPointParms", 200, "Orvo::PointExpPointParms"));
    static_cast<PointExpPointParms*>(SO_ask_parms(derived))->setExp(own);
    SO_update_called_from_create(derived, kNow);
    ExpectNear3(PositionOf(derived), 1, 2, 3, kTol);
    EXPECT_TRUE(POINT_is_exp_point(derived));
    PointGetExpPointParms(derived, &asked);
    EXPECT_EQ(asked, own);
}

// Corners of the rectangle L = 4, H = 2 moved by D = 1 against Z, about the
// origin of an identity frame and about a point of a turned one.
TEST_F(PointsFromScalars, RectangleCorners) {
    const Math::Point3 origin{0, 0, 0};
    const Math::Vector3 x{1, 0, 0}, y{0, 1, 0}, turnedX{0, 2, 0}, turnedY{-1, 0, 0};
    const tag_t identity = XFORM_create_doubles(part, kNow, &origin, &x, &y, 1);
    const tag_t turned = XFORM_create_doubles(part, kNow, &origin, &turnedX, &turnedY, 1);
    const tag_t length = EXP_create_exp_tag(part, "L = 4"), height = EXP_create_exp_tag(part, "H = 2");
    const tag_t distance = Scalar(1);
    const tag_t centre = Point(0, 0, 0), moved = Point(10, 20, 30);
    const struct {
        int corner;
        Math::Point3 atOrigin, turnedAtMoved;
    } cases[] = {{0, {-2, 1, -1}, {9, 18, 29}},
                 {1, {2, 1, -1}, {9, 22, 29}},
                 {2, {2, -1, -1}, {11, 22, 29}},
                 {3, {-2, -1, -1}, {11, 18, 29}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corner);
        const tag_t a = POINT_create_rect_corner(part, kNow, centre, identity, distance, length, height, c.corner);
        ExpectNear3(PositionOf(a), c.atOrigin.x, c.atOrigin.y, c.atOrigin.z, kTol);
        const tag_t b = POINT_create_rect_corner(part, kNow, moved, turned, distance, length, height, c.corner);
        ExpectNear3(PositionOf(b), c.turnedAtMoved.x, c.turnedAtMoved.y, c.turnedAtMoved.z, kTol);
    }
    const tag_t a = POINT_create_rect_corner(part, kNow, centre, identity, distance, length, height, 1);
    EditScalar(distance, -2);
    ExpectNear3(PositionOf(a), 2, 1, 2, kTol);

    const std::size_t objects = OM_ask_object_count();
    for (int corner : {-1, 4})
        EXPECT_EQ(
            CodeOf([&] { POINT_create_rect_corner(part, kNow, centre, identity, distance, length, height, corner); }),
            POINT_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { POINT_create_rect_corner(part, kNow, centre, identity, distance, distance, height, 0); }),
              POINT_ERR_NOT_A_POINT);
    // A distance that is no scalar, also when nothing evaluates it.
    EXPECT_EQ(CodeOf([&] {
                  POINT_create_rect_corner(part, SO_update_dont_update, centre, identity, centre, length, height, 0);
              }),
              POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(OM_ask_object_count(), objects);
    // Each parent of the wrong kind is refused before anything is made, also when
    // nothing evaluates it.
    const struct {
        const char* what;
        tag_t point, xform, distance, length, height;
    } wrongKinds[] = {{"a centre that is no entity", length, identity, distance, length, height},
                      {"a centre that is no point", distance, identity, distance, length, height},
                      {"a transform that is none", centre, distance, distance, length, height},
                      {"a length that is no expression", centre, identity, distance, distance, height},
                      {"a height that is no expression", centre, identity, distance, length, distance}};
    for (const auto& w : wrongKinds) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(CodeOf([&] {
                      POINT_create_rect_corner(part, SO_update_dont_update, w.point, w.xform, w.distance, w.length,
                                               w.height, 0);
                  }),
                  POINT_ERR_NOT_A_POINT);
        EXPECT_EQ(OM_ask_object_count(), objects);
    }

    // The transform's axes are taken as unit vectors: an X axis stored at length 2
    // (written raw, as a damaged file could hold it) still reaches L/2.
    const tag_t stretched = XFORM_create_doubles(part, kNow, &origin, &x, &y, 1);
    const Math::Vector3 doubleX{2, 0, 0};
    XFORM__set_x_direction(stretched, &doubleX);
    const tag_t onStretched = POINT_create_rect_corner(part, kNow, centre, stretched, distance, length, height, 1);
    ExpectNear3(PositionOf(onStretched), 2, 1, 2, kTol);

    // A corner code outside 0 to 3 that reached the store (a damaged file) is an
    // internal error at evaluation, not a read past the corner table.
    auto* parms = static_cast<POINT_rect_corner_parms*>(SO_ask_parms(a));
    OM_set_int(parms, POINT_rect_corner_parms::cornerAttId, 4);
    Math::Point3 at{};
    EXPECT_EQ(CodeOf([&] { parms->evaluate_point_parms(SO_update_mode_normal, at, &at); }), Error::kInternalErrorCode);
}

// The move of a three-scalars point through its expressions: the image goes into
// the expressions (of their own part, also outside the work part) and the
// scalars; a point with a scalar that no expression drives is left alone; a
// transform without an image there is refused, changing nothing.
TEST_F(PointsFromScalars, TransformThroughTheExpressions) {
    auto formulaValues = [](const tag_t exps[3]) {
        return std::vector<double>{EXP_ask_value_of_exp_tag(exps[0]), EXP_ask_value_of_exp_tag(exps[1]),
                                   EXP_ask_value_of_exp_tag(exps[2])};
    };
    const MTX4_s shift{{1, 0, 0, 10, 0, 1, 0, -1, 0, 0, 2, 0, 0, 0, 0, 1}};
    const MTX4_s identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

    const tag_t other = testsupport::NewPart("point_scalars_other");
    CONTEXT_set_work_part(part);
    const tag_t scalars[3] = {SCALAR_create_exp(other, kNow, EXP_create_exp_tag(other, "ox = 1"), 0),
                              SCALAR_create_exp(other, kNow, EXP_create_exp_tag(other, "oy = 2.5"), 0),
                              SCALAR_create_exp(other, kNow, EXP_create_exp_tag(other, "oz = -3"), 0)};
    const tag_t point = POINT_create_three_scalars(other, kNow, scalars);
    tag_t exps[3];
    POINT_ask_exp(point, exps);
    PointThreeScalarTransformExpressions(point, &identity);
    EXPECT_EQ(formulaValues(exps), (std::vector<double>{1, 2.5, -3}));
    PointThreeScalarTransformExpressions(point, &shift);
    EXPECT_EQ(formulaValues(exps), (std::vector<double>{11, 1.5, -6}));
    double values[3];
    ASSERT_TRUE(POINT_ask_scalars(point, values));
    EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{11, 1.5, -6}));
    UPDATE_log_entity_to_update(point);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), 11, 1.5, -6, kTol);

    const MTX4_s flat{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}};
    MTX4_s notFinite = shift;
    notFinite.m[3] = testsupport::kNaN;
    MTX4_s overflowing = shift;  // the image of x is past the largest double
    overflowing.m[0] = 1e308;
    // A weight this small is refused although the image would still be finite.
    const MTX4_s tiny{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-20}};
    for (const MTX4_s* m : std::array<const MTX4_s*, 5>{&flat, &notFinite, &overflowing, &tiny, nullptr}) {
        EXPECT_EQ(CodeOf([&] { PointThreeScalarTransformExpressions(point, m); }), POINT_ERR_INVALID_INPUT);
        EXPECT_EQ(formulaValues(exps), (std::vector<double>{11, 1.5, -6}));
    }
    // A negative weight divides like any other.
    const MTX4_s negative{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2}};
    PointThreeScalarTransformExpressions(point, &negative);
    EXPECT_EQ(formulaValues(exps), (std::vector<double>{-5.5, -0.75, 3}));
    PART_close(other);

    // An edit the expression system refuses (a formula would divide by the new y)
    // raises the system's code, and the move is taken back whole.
    const tag_t guarded[3] = {ExpScalar("gx = 1"), ExpScalar("gy = 2"), ExpScalar("gz = 3")};
    EXP_create_exp_tag(part, "gd = 1 / (gy - 7)");
    const tag_t refused = POINT_create_three_scalars(part, kNow, guarded);
    tag_t guardedExps[3];
    POINT_ask_exp(refused, guardedExps);
    const MTX4_s upByFive{{1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1}};
    EXPECT_EQ(CodeOf([&] { PointThreeScalarTransformExpressions(refused, &upByFive); }), DOCU_ERR_EXP_ARITHMETIC);
    EXPECT_EQ(formulaValues(guardedExps), (std::vector<double>{1, 2, 3}));
    double kept[3];
    ASSERT_TRUE(POINT_ask_scalars(refused, kept));
    EXPECT_EQ(std::vector<double>(kept, kept + 3), (std::vector<double>{1, 2, 3}));

    // Whichever scalar no expression drives, none is moved.
    for (int plain = 0; plain < 3; ++plain) {
        SCOPED_TRACE(plain);
        tag_t mixed[3];
        for (int i = 0; i < 3; ++i) {
            const std::string text = "m" + std::to_string(plain) + std::to_string(i) + " = " + std::to_string(i + 1);
            mixed[i] = i == plain ? Scalar(i + 1.0) : ExpScalar(text.c_str());
        }
        const tag_t partial = POINT_create_three_scalars(part, kNow, mixed);
        PointThreeScalarTransformExpressions(partial, &shift);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(i == plain ? SCALAR_ask_double(mixed[i]) : EXP_ask_value_of_exp_tag(SCALAR_ask_exp(mixed[i])),
                      i + 1.0);
    }
}

// A definition derived from the three-scalars one: a three-scalars point to the
// queries and the move, while the definition's own scalar query names scalars
// for its exact class only.
TEST_F(PointsFromScalars, DerivedThreeScalarsDefinition) {
    const tag_t scalars[3] = {ExpScalar("dx = 1"), ExpScalar("dy = 2"), ExpScalar("dz = 3")};
    const tag_t point = POINT__create(
        part, Derived<POINT_three_scalars_parms>::Register("Test::DerivedThreeScalarsParms", 100,
                                                           "Orvo::POINT_three_scalars_parms"));
    auto* parms = static_cast<POINT_three_scalars_parms*>(SO_ask_parms(point));
    parms->SetX(scalars[0]);
    parms->SetY(scalars[1]);
    parms->SetZ(scalars[2]);
    SO_update_called_from_create(point, kNow);
    ExpectNear3(PositionOf(point), 1, 2, 3, kTol);

    tag_t asked[3] = {scalars[0], scalars[1], scalars[2]};
    parms->ask_scalars(asked);
    EXPECT_EQ(std::vector<tag_t>(asked, asked + 3), std::vector<tag_t>(3, NULL_TAG));
    EXPECT_TRUE(PointIsThreeScalars(point));
    double values[3] = {9, 9, 9};
    EXPECT_TRUE(POINT_ask_scalars(point, values));
    EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{1, 2, 3}));
    tag_t exps[3];
    POINT_ask_exp(point, exps);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(exps[i], SCALAR_ask_exp(scalars[i])) << i;

    // The move edits the three expressions; its scalar query names none to write.
    const MTX4_s shift{{1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    PointThreeScalarTransformExpressions(point, &shift);
    EXPECT_EQ(EXP_ask_value_of_exp_tag(exps[0]), 11);
    EXPECT_EQ(EXP_ask_value_of_exp_tag(exps[1]), 2);
}

// A point given in the plane of a coordinate system, projected along the
// plane's normal onto the sheet z = 5: the owned direction and point follow the
// plane type and the coordinate system; only owned objects are deleted when
// replaced.
TEST_F(PointsFromScalars, ProjectionInThePlaneOfACoordinateSystem) {
    int plane = 0, sheet = 0;
    const TK_PLANE_sf_s sf{testsupport::Frame(0, 0, 0.005, {{0, 0, 1}}, {{1, 0, 0}})};
    ASSERT_EQ(TK_PLANE_create(&sf, &plane), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(plane, TK_UVBOX_s{{-0.05, -0.05, 0.05, 0.05}}, &sheet), TK_ERROR_no_errors);
    PX_create_body_entities(part, sheet);
    const tag_t face = pxlook(testsupport::FacesOf(sheet).front());
    const double origin[3] = {0, 0, 0};
    const tag_t csys = Csys(origin, kIdentity);

    using Parms = PointProjectToFaceUsingPlaneOfCsysParms;
    // Refused, making nothing: a system that is none, a plane type out of range.
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { Parms::NewPoint(part, kNow, face, face, Parms::PlaneTypeXY, NULL_TAG); }),
              POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(CodeOf([&] { Parms::NewPoint(part, kNow, face, csys, 3, NULL_TAG); }), POINT_ERR_INVALID_INPUT);
    // ... a face that is no face of a solid, a direction that is no direction.
    EXPECT_EQ(CodeOf([&] { Parms::NewPoint(part, kNow, csys, csys, Parms::PlaneTypeXY, NULL_TAG); }),
              POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(CodeOf([&] { Parms::NewPoint(part, kNow, face, csys, Parms::PlaneTypeXY, csys); }),
              POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(OM_ask_object_count(), objects);
    const tag_t point = Parms::NewPoint(part, kNow, face, csys, Parms::PlaneTypeXY, NULL_TAG);
    auto* parms = static_cast<Parms*>(SO_ask_parms(point));
    EXPECT_EQ(parms->GetDirectionType(), Parms::DirectionTypeNormalToPlane);
    const tag_t ownedDirection = parms->GetDirection();
    ExpectNear3(DIRR_ask_direction(ownedDirection), 0, 0, 1, kTol);
    // Given what they hold already, the direction setters change nothing: the
    // owned direction stays, undeleted.
    parms->SetDirection(ownedDirection);
    parms->SetDirectionNormalToPlane();
    EXPECT_EQ(parms->GetDirection(), ownedDirection);
    EXPECT_NE(TAG_ask_pointer_of_tag(ownedDirection), nullptr);
    EXPECT_EQ(parms->GetDirectionType(), Parms::DirectionTypeNormalToPlane);
    // Objects of another kind, or missing coordinates, are refused, changing nothing.
    EXPECT_EQ(CodeOf([&] { parms->SetDirection(csys); }), POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(CodeOf([&] { parms->SetProjectionPoint(csys); }), POINT_ERR_NOT_A_POINT);
    EXPECT_EQ(CodeOf([&] { parms->SetCsys(face); }), POINT_ERR_NOT_A_POINT);
    const tag_t uOnly = EXP_create_exp_tag(part, "u0 = 1");
    const std::string missing = testsupport::RaisedText(
        Error::kAssertionFailedCode, [&] { parms->SetProjectionPointCoordinates(uOnly, NULL_TAG); });
    EXPECT_NE(missing.find("this->subobject_owner != NULL && u && v"), std::string::npos) << missing;
    EXPECT_EQ(CodeOf([&] { parms->SetProjectionPointCoordinates(NULL_TAG, uOnly); }), Error::kAssertionFailedCode);
    EXPECT_EQ(parms->GetDirection(), ownedDirection);
    EXPECT_EQ(parms->GetCsys(), csys);
    EXPECT_EQ(parms->GetPoint(), NULL_TAG);
    // No point to project yet: the update fails and places nothing.
    EXPECT_TRUE(RM_ask_out_of_date_state(point));

    parms->SetProjectionPointCoordinates(EXP_create_exp_tag(part, "u = 3"), EXP_create_exp_tag(part, "v = -4"));
    EXPECT_EQ(parms->GetPointType(), Parms::PointTypeCoordinates);
    const tag_t owned = parms->GetPoint();
    ExpectNear3(PositionOf(owned), 3, -4, 0, kTol);
    parms->SetProjectionPoint(owned);  // the point it holds: nothing changes
    EXPECT_NE(TAG_ask_pointer_of_tag(owned), nullptr);
    EXPECT_EQ(parms->GetPointType(), Parms::PointTypeCoordinates);
    Reevaluate(point);
    ExpectNear3(PositionOf(point), 3, -4, 5, kTol);

    const double shifted[3] = {1, 2, -10};
    parms->SetCsys(Csys(shifted, kIdentity));
    Reevaluate(point);
    ExpectNear3(PositionOf(point), 4, -2, 5, kTol);
    // A system turned about X (Z along -Y): the owned direction is defined on it
    // and logged for update. Back to the shifted system for the steps below.
    const double turnedRows[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    parms->SetCsys(Csys(shifted, turnedRows));
    EXPECT_TRUE(UPDATE_is_entity_logged(ownedDirection));
    UPDATE_do_update();
    ExpectNear3(DIRR_ask_direction(ownedDirection), 0, -1, 0, kTol);
    parms->SetCsys(Csys(shifted, kIdentity));
    Reevaluate(point);
    ExpectNear3(DIRR_ask_direction(ownedDirection), 0, 0, 1, kTol);

    // The ZX plane: u on Z, v on X, the normal along Y; the owned point keeps its
    // in-plane coordinates. Along Y the sheet is not met: the projection fails.
    parms->SetPlaneType(Parms::PlaneTypeZX);
    UPDATE_log_entity_to_update(point);
    UPDATE_do_update();
    EXPECT_TRUE(RM_ask_out_of_date_state(point));
    ExpectNear3(PositionOf(owned), 1 - 4, 2, -10 + 3, kTol);
    ExpectNear3(DIRR_ask_direction(ownedDirection), 0, 1, 0, kTol);
    EXPECT_EQ(CodeOf([&] { parms->SetPlaneType(3); }), POINT_ERR_INVALID_INPUT);
    parms->SetPlaneType(Parms::PlaneTypeXY);

    // Given objects replace the owned ones, which go; given ones are never deleted.
    const tag_t given = DIRR_create_doubles(part, kNow, Math::Point3{0, 0, 0}, Math::Vector3{0, 0, 1});
    parms->SetDirection(given);
    EXPECT_EQ(parms->GetDirection(), given);
    EXPECT_EQ(parms->GetDirectionType(), Parms::DirectionTypeGiven);
    EXPECT_EQ(TAG_ask_pointer_of_tag(ownedDirection), nullptr);
    const tag_t another = DIRR_create_doubles(part, kNow, Math::Point3{0, 0, 0}, Math::Vector3{0, 0, 1});
    parms->SetDirection(another);
    EXPECT_NE(TAG_ask_pointer_of_tag(given), nullptr);  // a given direction replaced stays
    // Only an owned direction follows the plane type and the coordinate system; a
    // given one keeps its own, and is not logged for update.
    parms->SetPlaneType(Parms::PlaneTypeZX);
    UPDATE_do_update();
    ExpectNear3(DIRR_ask_direction(another), 0, 0, 1, kTol);
    parms->SetPlaneType(Parms::PlaneTypeXY);
    parms->SetCsys(Csys(shifted, turnedRows));
    EXPECT_FALSE(UPDATE_is_entity_logged(another));
    UPDATE_do_update();
    ExpectNear3(DIRR_ask_direction(another), 0, 0, 1, kTol);
    parms->SetCsys(Csys(shifted, kIdentity));
    const tag_t first = Point(7, 7, 0), second = Point(-7, 1, 0);
    parms->SetProjectionPoint(first);
    EXPECT_EQ(TAG_ask_pointer_of_tag(owned), nullptr);
    parms->SetProjectionPoint(second);
    EXPECT_EQ(parms->GetPointType(), Parms::PointTypeGiven);
    EXPECT_NE(TAG_ask_pointer_of_tag(first), nullptr);
    parms->SetDirectionNormalToPlane();
    EXPECT_EQ(parms->GetDirectionType(), Parms::DirectionTypeNormalToPlane);
    EXPECT_NE(parms->GetDirection(), given);
    ExpectNear3(DIRR_ask_direction(parms->GetDirection()), 0, 0, 1, kTol);
    EXPECT_NE(TAG_ask_pointer_of_tag(given), nullptr);
    ExpectNear3(DIRR_ask_direction(given), 0, 0, 1, kTol);
    Reevaluate(point);
    ExpectNear3(PositionOf(point), -7, 1, 5, kTol);

    // Coordinates again in place of the given point, which stays: (2, 3) in the
    // shifted system is (3, 5) absolute.
    parms->SetProjectionPointCoordinates(EXP_create_exp_tag(part, "u2 = 2"), EXP_create_exp_tag(part, "v2 = 3"));
    EXPECT_EQ(parms->GetPointType(), Parms::PointTypeCoordinates);
    EXPECT_NE(TAG_ask_pointer_of_tag(second), nullptr);
    Reevaluate(point);
    ExpectNear3(PositionOf(point), 3, 5, 5, kTol);

    // A given point is the caller's even when it is defined in a coordinate
    // system: neither the system nor the plane type of the projection reaches it.
    const tag_t xyz[3] = {Scalar(1), Scalar(2), Scalar(0)};
    const tag_t givenCsysPoint = POINT_create_csys_3_scalars(part, kNow, xyz, csys);
    parms->SetProjectionPoint(givenCsysPoint);
    EXPECT_EQ(parms->GetPointType(), Parms::PointTypeGiven);
    parms->SetCsys(Csys(shifted, turnedRows));
    parms->SetPlaneType(Parms::PlaneTypeZX);
    EXPECT_FALSE(UPDATE_is_entity_logged(givenCsysPoint));
    UPDATE_do_update();
    EXPECT_EQ(static_cast<POINT_csys_3_scalars_parms*>(SO_ask_parms(givenCsysPoint))->GetCsys(), csys);
    ExpectNear3(PositionOf(givenCsysPoint), 1, 2, 0, kTol);

    // A direction given at creation is the definition's as given.
    const tag_t withGiven = Parms::NewPoint(part, kNow, face, csys, Parms::PlaneTypeXY, given);
    auto* givenParms = static_cast<Parms*>(SO_ask_parms(withGiven));
    EXPECT_EQ(givenParms->GetDirectionType(), Parms::DirectionTypeGiven);
    EXPECT_EQ(givenParms->GetDirection(), given);
}

}  // namespace
