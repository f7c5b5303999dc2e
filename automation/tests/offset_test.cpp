// The automation classes Offset and OffsetCollection: plain offsets read,
// written and reversed (smart offsets and occurrences refused, an offset that
// cannot be reversed answers false), curvature offsets of curves and faces with
// the inputs each creator takes off the delete log, offsets of scalars, of a
// direction and a distance, at points and carried by frames, and a session that
// replays into a fresh part as recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "automation/ja_curve_collection.h"
#include "automation/ja_direction_collection.h"
#include "automation/ja_offset.h"
#include "automation/ja_offset_collection.h"
#include "automation/ja_protocol.h"
#include "automation/ja_scalar_collection.h"
#include "automation/ja_xform_collection.h"
#include "core/es_arc.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/offset_definitions.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/automation.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

// For offsets whose computed value is read afterwards, or that serve as input to later calls.
constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;
// Created without an update, so that no update deletes what stays on the delete log.
constexpr auto kDontUpdate = JA_SMART_OBJECT_update_option_DontUpdate;

// Supplies the inputs the creators need, made directly through the kernel calls where possible, so
// that a fault in a creator under test is not mixed up with the preparation.
class OffsetAutomation : public testsupport::AutomationTest {
protected:
    tag_t Scalar(double v) { return SCALAR_create_double(part, SO_update_within_modeling, v, 0); }
    // The check is an EXPECT because ASSERT returns without a value and so cannot stand in a
    // function that returns a tag. After a failure the caller gets whatever tag the creator left.
    tag_t Plain(const Vector3& v) {
        const Point3 origin{0, 0, 0};
        tag_t offset = NULL_TAG;
        EXPECT_EQ(X0JA_OFFSET_COLLECTION_create_offset(part, &origin, &v, kWithin, &offset), 0);
        return offset;
    }
    // An arc of radius 2 about the origin over [0, pi].
    tag_t Arc() {
        // The order is start angle, end angle, centre and radius. The radius of 2 fixes the
        // curvature at 1/2 = 0.5, the number the tests below expect.
        const double data[6] = {0.0, M_PI, 0, 0, 0, 2};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &arc);
        return arc;
    }
    // A quarter cylinder sheet of radius 20 mm about z: the face.
    tag_t CylinderFace() { return testsupport::QuarterCylinderFace(part); }
};

TEST_F(OffsetAutomation, PlainOffsetsReadWrittenAndReversed) {
    const tag_t offset = Plain({1, 2, 3});
    Vector3 read{};
    EXPECT_EQ(XJA_OFFSET_get_vector(offset, &read), 0);
    // The tolerance is zero because a plain offset is stored and not computed: the numbers must
    // come back exactly as given.
    testsupport::ExpectNear3(read, 1, 2, 3, 0.0);

    // Emptied first, so that finding the offset in the log afterwards can only be the work of the
    // reversal.
    UPDATE_clear_log();
    bool success = false;
    EXPECT_EQ(XJA_OFFSET_reverse_direction(offset, &success), 0);
    EXPECT_TRUE(success);
    EXPECT_TRUE(UPDATE_is_entity_logged(offset));
    // Read through the kernel and not through the automation getter, so an error in the getter
    // cannot hide one in the reversal.
    testsupport::ExpectNear3(OFFSET_ask_offset(offset), -1, -2, -3, 0.0);

    // Emptied again, as the reversal has just logged this same offset.
    UPDATE_clear_log();
    const Vector3 written{4, 5, 6};
    EXPECT_EQ(XJA_OFFSET_set_vector(offset, &written), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(offset));
    testsupport::ExpectNear3(OFFSET_ask_offset(offset), 4, 5, 6, 0.0);

    // A curvature offset is computed: its vector is not written; reversed, its
    // flip toggles.
    tag_t curvature = NULL_TAG;
    ASSERT_EQ(X6JA_OFFSET_COLLECTION_create_curvature(part, Arc(), Scalar(0.5), kWithin, &curvature), 0);
    // Parameter 0.5 of the range from 0 to pi is the angle pi/2, the point (0, 2, 0). The
    // curvature vector there has length 1/2 and points back to the centre, which gives (0, -0.5,
    // 0).
    testsupport::ExpectNear3(OFFSET_ask_offset(curvature), 0, -0.5, 0, 1e-12);
    EXPECT_EQ(XJA_OFFSET_set_vector(curvature, &written), JA_ERR_SMART_OBJECT);
    // The refusal must also leave the value alone, hence the second look at it.
    testsupport::ExpectNear3(OFFSET_ask_offset(curvature), 0, -0.5, 0, 1e-12);
    EXPECT_EQ(XJA_OFFSET_reverse_direction(curvature, &success), 0);
    EXPECT_TRUE(success);
    // The value of a computed offset is looked at only after an update has run; the reversal
    // changes what it is computed from, and the result then points away from the centre.
    ASSERT_EQ(UPDATE_do_update(), 0);
    testsupport::ExpectNear3(OFFSET_ask_offset(curvature), 0, 0.5, 0, 1e-12);

    // An offset driven by a direction and a distance is reversed through them:
    // result 0, success false, nothing logged.
    const tag_t driven = OFFSET__create(part, Orvo::OFFSET_dir_dist_parmsClassId);
    UPDATE_clear_log();
    // Set to true beforehand, so the false checked below must have been written by the call.
    success = true;
    EXPECT_EQ(XJA_OFFSET_reverse_direction(driven, &success), 0);
    EXPECT_FALSE(success);
    // An offset that was not reversed must not be logged either, or an update would treat it as
    // changed although nothing about it is different.
    EXPECT_FALSE(UPDATE_is_entity_logged(driven));

    // Through an occurrence: read from the prototype, written and reversed never.
    const tag_t assembly = testsupport::NewPart("offset_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, offset, 100.0);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_EQ(XJA_OFFSET_get_vector(occurrence, &read), 0);
    // The prototype was created with (1, 2, 3) and later overwritten, so reading (4, 5, 6) shows
    // that the occurrence follows its prototype's present value.
    testsupport::ExpectNear3(read, 4, 5, 6, 1e-12);
    EXPECT_EQ(XJA_OFFSET_set_vector(occurrence, &read), JA_ERR_OCCURRENCE);
    EXPECT_EQ(XJA_OFFSET_reverse_direction(occurrence, &success), JA_ERR_OCCURRENCE);
    EXPECT_FALSE(success);
    // The prototype is checked as well: a write or reversal through the occurrence could be
    // refused and still have reached it.
    testsupport::ExpectNear3(OFFSET_ask_offset(offset), 4, 5, 6, 0.0);
    PART_close(assembly);
}

// Each curvature creator takes its own list of inputs off the delete log: the
// face curvatures leave their section input on it, except the derivative by a
// section angle. The section-angle forms measure along the section (option 2).
TEST_F(OffsetAutomation, CurvatureOffsetsTakeTheirListedInputsOffTheDeleteLog) {
    const tag_t face = CylinderFace();
    const tag_t arc = Arc();
    struct Row {
        const char* what;
        // One signature serves curve and face creators alike. The curve rows take the second
        // argument as their curve parameter and ignore v and the section; the first argument is
        // not used by any row and is passed as a null tag.
        std::function<int(tag_t, tag_t, tag_t, tag_t, tag_t*)> create;  // (first, u, v, section) -> code
        // True where the section angle is expected to come off the delete log. For the curve rows
        // it is false for a plain reason: they are never given the angle, so nothing could take it
        // off.
        bool sectionUnlogged;
    };
    const Row rows[] = {
        {"curve curvature",
         [&](tag_t, tag_t t, tag_t, tag_t, tag_t* out) {
             // The second argument, called t here, receives the loop's u scalar, so the check on u
             // below covers the curve's parameter too.
             return X6JA_OFFSET_COLLECTION_create_curvature(part, arc, t, kDontUpdate, out);
         },
         false},
        {"curve curvature derivative",
         [&](tag_t, tag_t t, tag_t, tag_t, tag_t* out) {
             return X8JA_OFFSET_COLLECTION_create_curvature_derivative(part, arc, t, kDontUpdate, out);
         },
         false},
        {"face curvature by a section angle",
         [&](tag_t, tag_t u, tag_t v, tag_t angle, tag_t* out) {
             return X14JA_OFFSET_COLLECTION_create_curvature(part, face, u, v, false, angle, kDontUpdate, out);
         },
         false},
        {"face curvature derivative by a section angle",
         [&](tag_t, tag_t u, tag_t v, tag_t angle, tag_t* out) {
             return X15JA_OFFSET_COLLECTION_create_curvature_derivative(part, face, u, v, false, angle, kDontUpdate,
                                                                        out);
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // New scalars for every row, so that what one creator did to the delete log cannot
        // influence the next one.
        const tag_t u = Scalar(0.0), v = Scalar(0.5), angle = Scalar(0.0);
        // All three are put on the log, also those a row does not use, since the test is about
        // which ones come off and which stay.
        for (tag_t input : {u, v, angle}) UPDATE_log_entity_to_delete(input);
        tag_t made = NULL_TAG;
        ASSERT_EQ(row.create(NULL_TAG, u, v, angle, &made), 0);
        ASSERT_NE(made, NULL_TAG);
        // Only u is checked without condition, because it is the one input that each of the four
        // rows hands to its creator.
        EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(u));
        EXPECT_EQ(UPDATE_is_entity_logged_to_delete(angle), !row.sectionUnlogged);
        // Whatever is still logged is taken off, or the updates later in this test would delete
        // scalars that the offsets made here may rest on.
        for (tag_t input : {u, v, angle}) UPDATE_unlog_entity_from_delete(input);
    }

    // The face forms: by a section angle along the section; by an option along
    // the u line, whose section direction stays on the delete log.
    tag_t bySection = NULL_TAG, byU = NULL_TAG;
    // These two scalars are shared by all the face offsets from here on; comparing stored tags and
    // values further down depends on that.
    const tag_t u = Scalar(0.0), v = Scalar(0.5);
    ASSERT_EQ(X14JA_OFFSET_COLLECTION_create_curvature(part, face, u, v, false, Scalar(0.0), kWithin, &bySection), 0);
    // The cast gives null if the offset holds another kind of definition, so the assertion after
    // it checks the class before the pointer is used.
    const Orvo::OFFSET_surf_cvtr_parms* parms = dynamic_cast<const Orvo::OFFSET_surf_cvtr_parms*>(
        SO_ask_parms(bySection));
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(parms->GetOption(), JA_OFFSET_on_face_option_Section);
    // The face has radius 20, so the curvature around it is 1/20 = 0.05. At u = 0 the vector lies
    // along -x, towards the cylinder's axis, and the section angle 0 picks that full curvature
    // rather than the zero along the straight lines.
    testsupport::ExpectNear3(OFFSET_ask_offset(bySection), -0.05, 0, 0, 1e-12);
    const Point3 origin{0, 0, 0};
    const Vector3 along{0, 1, 0};
    tag_t direction = NULL_TAG;
    ASSERT_EQ(X0JA_DIRECTION_COLLECTION_create_direction(part, &origin, &along, kWithin, &direction), 0);
    // The direction is logged right before the call, which runs without an update, so its place on
    // the log afterwards depends on the creator alone.
    UPDATE_log_entity_to_delete(direction);
    ASSERT_EQ(X10JA_OFFSET_COLLECTION_create_curvature(part, face, u, v, false, JA_OFFSET_on_face_option_U, direction,
                                                       kDontUpdate, &byU),
              0);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(direction));
    // Taken off by hand because the direction is used again below by creators that do update, and
    // an update would delete it while it is logged.
    UPDATE_unlog_entity_from_delete(direction);
    parms = dynamic_cast<const Orvo::OFFSET_surf_cvtr_parms*>(SO_ask_parms(byU));
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(parms->GetOption(), JA_OFFSET_on_face_option_U);

    // The face, the parameters, the absolute flag and the option reach the
    // definition as given, for the curvature and its derivative alike, by an
    // option and by a section angle.
    tag_t byV = NULL_TAG, derivativeAbsolute = NULL_TAG;
    // The same arguments as before with V in place of U; a creator that ignored the option and
    // stored a fixed one would fail one of the two.
    ASSERT_EQ(X10JA_OFFSET_COLLECTION_create_curvature(part, face, u, v, false, JA_OFFSET_on_face_option_V, direction,
                                                       kDontUpdate, &byV),
              0);
    ASSERT_EQ(X11JA_OFFSET_COLLECTION_create_curvature_derivative(part, face, u, v, true, JA_OFFSET_on_face_option_U,
                                                                  direction, kDontUpdate, &derivativeAbsolute),
              0);
    tag_t bySectionAbsolute = NULL_TAG, derivativeBySection = NULL_TAG;
    ASSERT_EQ(
        X14JA_OFFSET_COLLECTION_create_curvature(part, face, u, v, true, Scalar(0.0), kDontUpdate, &bySectionAbsolute),
        0);
    ASSERT_EQ(X15JA_OFFSET_COLLECTION_create_curvature_derivative(part, face, u, v, false, Scalar(0.0), kDontUpdate,
                                                                  &derivativeBySection),
              0);
    // Only what differs between the offsets is listed. The face, u and v are the same for all four
    // and are compared with the locals directly. Both values of the flag occur with the curvature
    // as well as with the derivative or the section form, so a fixed flag cannot pass.
    const struct {
        tag_t made;
        bool absolute;
        int option;
    } given[] = {{byV, false, JA_OFFSET_on_face_option_V},
                 {derivativeAbsolute, true, JA_OFFSET_on_face_option_U},
                 {bySectionAbsolute, true, JA_OFFSET_on_face_option_Section},
                 {derivativeBySection, false, JA_OFFSET_on_face_option_Section}};
    for (const auto& row : given) {
        const auto* stored = dynamic_cast<const Orvo::OFFSET_surf_cvtr_parms*>(SO_ask_parms(row.made));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetFace(), face);
        // The two parameters are different scalars, so exchanging u and v on the way to the
        // definition would be seen here.
        EXPECT_EQ(stored->GetParameters(0), u);
        EXPECT_EQ(stored->GetParameters(1), v);
        EXPECT_EQ(stored->GetIsAbsoluteParameter(), row.absolute);
        EXPECT_EQ(stored->GetOption(), row.option);
    }

    // The derivative by an option, and both at a point on the face, which give
    // what the same u and v give; the point comes off the delete log, the
    // section direction stays on it.
    tag_t byUNow = NULL_TAG, derivative = NULL_TAG, atPoint = NULL_TAG, derivativeAtPoint = NULL_TAG, kept = NULL_TAG;
    // Made again with an update option that computes it, because the earlier offset with option U
    // was created without an update and its value is needed for the comparison below.
    ASSERT_EQ(X10JA_OFFSET_COLLECTION_create_curvature(part, face, u, v, false, JA_OFFSET_on_face_option_U, direction,
                                                       kWithin, &byUNow),
              0);
    ASSERT_EQ(X11JA_OFFSET_COLLECTION_create_curvature_derivative(part, face, u, v, false, JA_OFFSET_on_face_option_U,
                                                                  direction, kWithin, &derivative),
              0);
    // Built from the same u and v scalars, so the forms that take a point and those that take
    // parameters describe the same place on the face.
    const tag_t onFace = POINT_create_on_surface(part, SO_update_within_modeling, face, u, v);
    ASSERT_EQ(X12JA_OFFSET_COLLECTION_create_curvature_at_point(part, onFace, face, JA_OFFSET_on_face_option_U,
                                                                direction, kWithin, &atPoint),
              0);
    ASSERT_EQ(X13JA_OFFSET_COLLECTION_create_curvature_derivative_at_point(
                  part, onFace, face, JA_OFFSET_on_face_option_U, direction, kWithin, &derivativeAtPoint),
              0);
    // Logged only now, after the creators that update have run; before them, the update could have
    // deleted both inputs.
    for (tag_t input : {onFace, direction}) UPDATE_log_entity_to_delete(input);
    ASSERT_EQ(X13JA_OFFSET_COLLECTION_create_curvature_derivative_at_point(
                  part, onFace, face, JA_OFFSET_on_face_option_U, direction, kDontUpdate, &kept),
              0);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(onFace));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(direction));
    // Must come before the update on the next line, which would otherwise delete the direction
    // that several offsets here depend on.
    UPDATE_unlog_entity_from_delete(direction);
    UPDATE_do_update();
    // The offsets made from u and v serve as the reference, so no number has to be worked out by
    // hand for the forms at a point.
    const Vector3 byUValue = OFFSET_ask_offset(byUNow), derivativeValue = OFFSET_ask_offset(derivative);
    testsupport::ExpectNear3(OFFSET_ask_offset(atPoint), byUValue.x, byUValue.y, byUValue.z, 1e-12);
    testsupport::ExpectNear3(OFFSET_ask_offset(derivativeAtPoint), derivativeValue.x, derivativeValue.y,
                             derivativeValue.z, 1e-12);
    // The definitions are looked at too, since on this face different options might happen to give
    // close values and the comparison alone would not tell them apart.
    for (tag_t made : {derivative, atPoint, derivativeAtPoint}) {
        parms = dynamic_cast<const Orvo::OFFSET_surf_cvtr_parms*>(SO_ask_parms(made));
        ASSERT_NE(parms, nullptr);
        EXPECT_EQ(parms->GetOption(), JA_OFFSET_on_face_option_U);
    }
}

// Offsets of scalars, of a direction and a distance (both journal names),
// curvatures of a curve at a point, and an offset carried by a frame: each
// takes its inputs off the delete log.
TEST_F(OffsetAutomation, OffsetsOfScalarsDirectionsPointsAndFrames) {
    const tag_t one = Scalar(1.0), two = Scalar(2.0), three = Scalar(3.0), zero = Scalar(0.0);
    // The middle argument stands for the rest here; a later test goes through each input of each
    // form.
    UPDATE_log_entity_to_delete(two);
    tag_t offset = NULL_TAG;
    ASSERT_EQ(XJA_OFFSET_COLLECTION_create_offset_rectangular(part, one, two, three, kWithin, &offset), 0);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(two));
    testsupport::ExpectNear3(OFFSET_ask_offset(offset), 1, 2, 3, 0.0);
    // Radius 2, angle 0 and height 3 give (2 cos 0, 2 sin 0, 3) = (2, 0, 3).
    ASSERT_EQ(XJA_OFFSET_COLLECTION_create_offset_cylindrical(part, two, zero, three, kWithin, &offset), 0);
    testsupport::ExpectNear3(OFFSET_ask_offset(offset), 2, 0, 3, 1e-15);
    // With both angles zero the result is (2, 0, 0) whichever angle comes first, so this says
    // nothing about their order; the unequal angles below do.
    ASSERT_EQ(XJA_OFFSET_COLLECTION_create_offset_spherical(part, two, zero, zero, kWithin, &offset), 0);
    testsupport::ExpectNear3(OFFSET_ask_offset(offset), 2, 0, 0, 1e-15);
    // Radius, first and second angle reach the spherical creator in that order.
    const tag_t first = Scalar(0.5), second = Scalar(1.0);
    ASSERT_EQ(XJA_OFFSET_COLLECTION_create_offset_spherical(part, two, first, second, kWithin, &offset), 0);
    // The kernel's own creator, given the arguments in the intended order, provides the expected
    // value.
    const Vector3 direct = OFFSET_ask_offset(
        OFFSET_create_spherical(part, SO_update_within_modeling, two, first, second));
    testsupport::ExpectNear3(OFFSET_ask_offset(offset), direct.x, direct.y, direct.z, 1e-15);
    const Vector3 swapped = OFFSET_ask_offset(
        OFFSET_create_spherical(part, SO_update_within_modeling, two, second, first));
    // Guards the comparison above: if exchanging the angles made no real difference to the result,
    // agreeing with the direct call would not prove the order.
    EXPECT_GT(std::hypot(direct.x - swapped.x, direct.y - swapped.y, direct.z - swapped.z), 0.1);

    const Point3 origin{0, 0, 0};
    // The length is 2 on purpose. The offsets below must be (0, 3, 0), the unit direction times
    // the distance 3; a direction used at its own length would give (0, 6, 0).
    const Vector3 along{0, 2, 0};
    tag_t direction = NULL_TAG;
    ASSERT_EQ(X0JA_DIRECTION_COLLECTION_create_direction(part, &origin, &along, kWithin, &direction), 0);
    UPDATE_log_entity_to_delete(direction);
    // An ASSERT inside this lambda leaves only the lambda, so after a failure the test goes on to
    // the journal checks, which then print what was recorded.
    const std::string journal = testsupport::Journaled([&] {
        ASSERT_EQ(XJA_OFFSET_COLLECTION_create_offset_vector(part, direction, three, kWithin, &offset), 0);
        testsupport::ExpectNear3(OFFSET_ask_offset(offset), 0, 3, 0, 1e-15);
        ASSERT_EQ(X5JA_OFFSET_COLLECTION_create_offset(part, direction, three, kWithin, &offset), 0);
        testsupport::ExpectNear3(OFFSET_ask_offset(offset), 0, 3, 0, 1e-15);
    });
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(direction));
    EXPECT_NE(journal.find("CreateOffsetVector"), std::string::npos) << journal;
    const std::size_t vector = journal.find("CreateOffsetVector");
    // The line break keeps the search from matching the longer name CreateOffsetVector, and
    // starting from the position of that name requires the two calls to appear in the order they
    // were made.
    EXPECT_NE(journal.find("CreateOffset\n", vector), std::string::npos) << journal;

    // At a point on the arc: the curvature there, as at its parameter.
    const tag_t arc = Arc();
    const tag_t t = Scalar(0.25);
    // The point is defined by the same scalar t that the forms by parameter use, so each pair
    // compared below must agree.
    const tag_t point = POINT_create_on_curve(part, SO_update_within_modeling, arc, t, false);
    tag_t atPoint = NULL_TAG, atParameter = NULL_TAG, derivativeAtPoint = NULL_TAG, derivative = NULL_TAG;
    ASSERT_EQ(X7JA_OFFSET_COLLECTION_create_curvature_at_point(part, point, arc, kWithin, &atPoint), 0);
    ASSERT_EQ(X6JA_OFFSET_COLLECTION_create_curvature(part, arc, t, kWithin, &atParameter), 0);
    ASSERT_EQ(
        X9JA_OFFSET_COLLECTION_create_curvature_derivative_at_point(part, point, arc, kWithin, &derivativeAtPoint), 0);
    ASSERT_EQ(X8JA_OFFSET_COLLECTION_create_curvature_derivative(part, arc, t, kWithin, &derivative), 0);
    // Each pair holds the offset made at the point and the one made at the parameter, curvature
    // with curvature and derivative with derivative.
    for (const auto& [got, want] : {std::pair{atPoint, atParameter}, std::pair{derivativeAtPoint, derivative}}) {
        const Vector3 a = OFFSET_ask_offset(got), b = OFFSET_ask_offset(want);
        testsupport::ExpectNear3(a, b.x, b.y, b.z, 1e-12);
    }
    const Vector3 k = OFFSET_ask_offset(atPoint);
    // On a circle of radius 2 the curvature has length 1/2 at every point, which ties the pair to
    // a known number and not just to each other.
    EXPECT_NEAR(std::hypot(k.x, k.y, k.z), 0.5, 1e-12);

    // Carried by a frame turned a quarter about Z: (1, 2, 3) keeps its length and Z.
    tag_t frame = NULL_TAG;
    // The frame's x axis is absolute y and its y axis is absolute -x. Carried one way, (1, 2, 3)
    // becomes (-2, 1, 3), the other way (2, -1, 3).
    const Vector3 x{0, 1, 0}, y{-1, 0, 0};
    ASSERT_EQ(X0JA_XFORM_COLLECTION_create_xform(part, &origin, &x, &y, kWithin, 1.0, &frame), 0);
    const tag_t plain = Plain({1, 2, 3});
    ASSERT_EQ(X16JA_OFFSET_COLLECTION_create_offset_extract(part, plain, frame, kWithin, &offset), 0);
    const Vector3 carried = OFFSET_ask_offset(offset);
    // Both senses of the turn keep the length in the XY plane, the root of 1 + 4, and both move x
    // away from 1 by at least 1. The checks thus prove that the vector was turned without fixing
    // which way.
    EXPECT_NEAR(std::hypot(carried.x, carried.y), std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(carried.z, 3.0, 1e-12);
    EXPECT_GT(std::abs(carried.x - 1.0), 0.5);
}

// In a partly loaded part each creator asks for update protection under the
// name of its table on the first of its listed inputs there; from numbers it asks
// for none, and in a fully loaded part no creator asks.
TEST_F(OffsetAutomation, CreatorsAskProtectionUnderTheirNames) {
    const tag_t one = Scalar(1.0), two = Scalar(2.0), zero = Scalar(0.0);
    const Point3 origin{0, 0, 0};
    const Vector3 along{0, 2, 0};
    tag_t direction = NULL_TAG;
    ASSERT_EQ(X0JA_DIRECTION_COLLECTION_create_direction(part, &origin, &along, kWithin, &direction), 0);
    const tag_t plain = Plain({1, 2, 3});
    // Brings the inputs up to date before any creator is watched, so that no pending work of the
    // preparation is left to run among the cases.
    ASSERT_EQ(UPDATE_do_update(), 0);
    tag_t made = NULL_TAG;
    // Each call is paired with the name it must ask under, "none" standing for no request. Names
    // are shared: the rectangular form and the one from a direction both ask as plain
    // create_offset, while the cylindrical and spherical forms have their own. The last row passes
    // no frame, which leaves the plain offset as its only input.
    const std::vector<std::pair<std::function<int()>, std::string>> cases = {
        {[&] { return X0JA_OFFSET_COLLECTION_create_offset(part, &origin, &along, kDontUpdate, &made); }, "none"},
        {[&] { return XJA_OFFSET_COLLECTION_create_offset_rectangular(part, one, two, zero, kDontUpdate, &made); },
         "JAX_OFFSET_COLLECTION_create_offset"},
        {[&] { return XJA_OFFSET_COLLECTION_create_offset_cylindrical(part, two, zero, one, kDontUpdate, &made); },
         "JAX_OFFSET_COLLECTION_create_offset_cylindrical"},
        {[&] { return XJA_OFFSET_COLLECTION_create_offset_spherical(part, two, zero, zero, kDontUpdate, &made); },
         "JAX_OFFSET_COLLECTION_create_offset_spherical"},
        {[&] { return XJA_OFFSET_COLLECTION_create_offset_vector(part, direction, two, kDontUpdate, &made); },
         "JAX_OFFSET_COLLECTION_create_offset"},
        {[&] { return X16JA_OFFSET_COLLECTION_create_offset_extract(part, plain, NULL_TAG, kDontUpdate, &made); },
         "JAX_OFFSET_COLLECTION_create_offset_extract"},
    };
    testsupport::ExpectUpdateProtection(part, one, cases);
}

// The same for the other direction form and the curvature creators: the curve
// and face derivatives ask under the derivative's name, except the face
// derivative at a point, which asks under the curvature's.
TEST_F(OffsetAutomation, CurvatureCreatorsAskProtectionUnderTheirNames) {
    const tag_t arc = Arc(), face = CylinderFace();
    const tag_t t = Scalar(0.25), u = Scalar(0.0), v = Scalar(0.5), angle = Scalar(0.0), two = Scalar(2.0);
    const Point3 origin{0, 0, 0};
    const Vector3 along{0, 1, 0};
    tag_t direction = NULL_TAG;
    ASSERT_EQ(X0JA_DIRECTION_COLLECTION_create_direction(part, &origin, &along, kWithin, &direction), 0);
    // The forms at a point need points that lie on the arc and on the face, so both are built from
    // the scalars used by the parameter forms.
    const tag_t onCurve = POINT_create_on_curve(part, SO_update_within_modeling, arc, t, false);
    const tag_t onFace = POINT_create_on_surface(part, SO_update_within_modeling, face, u, v);
    ASSERT_EQ(UPDATE_do_update(), 0);
    constexpr auto kU = JA_OFFSET_on_face_option_U;
    const std::string curvature = "JAX_OFFSET_COLLECTION_create_curvature";
    const std::string derivative = "JAX_OFFSET_COLLECTION_create_curvature_derivative";
    tag_t made = NULL_TAG;
    // The rows run in the order of the creators' numbers, from 5 to 15. The table is checked for
    // names only; made is overwritten by one row after another and its value is not read.
    const std::vector<std::pair<std::function<int()>, std::string>> cases = {
        {[&] { return X5JA_OFFSET_COLLECTION_create_offset(part, direction, two, kDontUpdate, &made); },
         "JAX_OFFSET_COLLECTION_create_offset"},
        {[&] { return X6JA_OFFSET_COLLECTION_create_curvature(part, arc, t, kDontUpdate, &made); }, curvature},
        {[&] { return X7JA_OFFSET_COLLECTION_create_curvature_at_point(part, onCurve, arc, kDontUpdate, &made); },
         curvature},
        {[&] { return X8JA_OFFSET_COLLECTION_create_curvature_derivative(part, arc, t, kDontUpdate, &made); },
         derivative},
        {[&] {
             return X9JA_OFFSET_COLLECTION_create_curvature_derivative_at_point(part, onCurve, arc, kDontUpdate, &made);
         },
         derivative},
        {[&] {
             return X10JA_OFFSET_COLLECTION_create_curvature(part, face, u, v, false, kU, direction, kDontUpdate,
                                                             &made);
         },
         curvature},
        {[&] {
             return X11JA_OFFSET_COLLECTION_create_curvature_derivative(part, face, u, v, false, kU, direction,
                                                                        kDontUpdate, &made);
         },
         derivative},
        {[&] {
             return X12JA_OFFSET_COLLECTION_create_curvature_at_point(part, onFace, face, kU, direction, kDontUpdate,
                                                                      &made);
         },
         curvature},
        {[&] {
             return X13JA_OFFSET_COLLECTION_create_curvature_derivative_at_point(part, onFace, face, kU, direction,
                                                                                 kDontUpdate, &made);
         },
         curvature},
        {[&] { return X14JA_OFFSET_COLLECTION_create_curvature(part, face, u, v, false, angle, kDontUpdate, &made); },
         curvature},
        {[&] {
             // The form by a section angle keeps the derivative's name, unlike the face derivative
             // at a point two rows above.
             return X15JA_OFFSET_COLLECTION_create_curvature_derivative(part, face, u, v, false, angle, kDontUpdate,
                                                                        &made);
         },
         derivative},
    };
    testsupport::ExpectUpdateProtection(part, t, cases);
}

// The creators of scalars, of a direction and a distance, at a point on a curve
// and carried by a frame take every one of their inputs off the delete log.
TEST_F(OffsetAutomation, CreatorsTakeEachOfTheirInputsOffTheDeleteLog) {
    const tag_t arc = Arc();
    const Point3 origin{0, 0, 0};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    tag_t direction = NULL_TAG, frame = NULL_TAG;
    ASSERT_EQ(X0JA_DIRECTION_COLLECTION_create_direction(part, &origin, &y, kWithin, &direction), 0);
    ASSERT_EQ(X0JA_XFORM_COLLECTION_create_xform(part, &origin, &x, &y, kWithin, 1.0, &frame), 0);
    const tag_t plain = Plain({1, 2, 3});
    const tag_t a = Scalar(1.0), b = Scalar(0.0), c = Scalar(0.25);
    // The scalar c plays two parts: it places this point on the arc and is also the third input of
    // the forms made from scalars, so it must not be deleted between rows.
    const tag_t onCurve = POINT_create_on_curve(part, SO_update_within_modeling, arc, c, false);
    tag_t made = NULL_TAG;
    struct Row {
        const char* what;
        // What must come off the log, listed apart from the call. A new argument of a creator has
        // to be added here as well, or it goes unchecked.
        std::vector<tag_t> inputs;
        std::function<int()> create;
    };
    // The tags are copied into the lists when the table is built, so every input must exist by
    // this line. For the forms at a point the curve is listed beside the point, as both have to be
    // rescued.
    const Row rows[] = {
        {"rectangular",
         {a, b, c},
         [&] { return XJA_OFFSET_COLLECTION_create_offset_rectangular(part, a, b, c, kDontUpdate, &made); }},
        {"cylindrical",
         {a, b, c},
         [&] { return XJA_OFFSET_COLLECTION_create_offset_cylindrical(part, a, b, c, kDontUpdate, &made); }},
        {"spherical",
         {a, b, c},
         [&] { return XJA_OFFSET_COLLECTION_create_offset_spherical(part, a, b, c, kDontUpdate, &made); }},
        {"direction and distance",
         {direction, a},
         [&] { return X5JA_OFFSET_COLLECTION_create_offset(part, direction, a, kDontUpdate, &made); }},
        {"curvature at a point",
         {arc, onCurve},
         [&] { return X7JA_OFFSET_COLLECTION_create_curvature_at_point(part, onCurve, arc, kDontUpdate, &made); }},
        {"curvature derivative at a point",
         {arc, onCurve},
         [&] {
             return X9JA_OFFSET_COLLECTION_create_curvature_derivative_at_point(part, onCurve, arc, kDontUpdate, &made);
         }},
        {"carried by a frame",
         {plain, frame},
         [&] { return X16JA_OFFSET_COLLECTION_create_offset_extract(part, plain, frame, kDontUpdate, &made); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Everything is logged before the call, so a creator that takes off only its first input
        // fails on the others.
        for (tag_t input : row.inputs) UPDATE_log_entity_to_delete(input);
        ASSERT_EQ(row.create(), 0);
        EXPECT_NE(made, NULL_TAG);
        for (tag_t input : row.inputs) EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(input));
        // Has an effect only after a failed check. The rows share their inputs, and one left on
        // the log would carry over to the next row that uses it.
        for (tag_t input : row.inputs) UPDATE_unlog_entity_from_delete(input);
    }
}

TEST_F(OffsetAutomation, ASessionReplaysIntoAFreshPartAsRecorded) {
    // Everything the session refers to is made inside it, apart from the part, so the replay can
    // rebuild each object in a part that starts without them.
    const std::string original = testsupport::Journaled([&] {
        const Point3 origin{1, 1, 1};
        const Vector3 v{1, 2, 3};
        tag_t plain = NULL_TAG;
        X0JA_OFFSET_COLLECTION_create_offset(part, &origin, &v, kWithin, &plain);
        bool success = false;
        XJA_OFFSET_reverse_direction(plain, &success);
        const Vector3 w{0, 0, 7};
        // The reversal has made the vector (-1, -2, -3) by now; the written (0, 0, 7) replaces it
        // and is the value the replayed part must show at the end.
        XJA_OFFSET_set_vector(plain, &w);
        Vector3 read{};
        XJA_OFFSET_get_vector(plain, &read);
        // Curvature offsets of an arc made in the session, at a scalar made in it.
        const Point3 centre{0, 0, 0};
        const Vector3 x{1, 0, 0}, y{0, 1, 0};
        tag_t arc = NULL_TAG, t = NULL_TAG, k = NULL_TAG, dk = NULL_TAG;
        // Made through the automation creator and not by the fixture's Arc(), so that the arc has
        // its own call in the journal for the replay to repeat.
        X7JA_CURVES_create_arc(part, &centre, &x, &y, 2.0, 0.0, M_PI, &arc);
        X0JA_SCALAR_COLLECTION_create_scalar(part, 0.5, JA_SCALAR_dimensionality_type_None, kWithin, &t);
        X6JA_OFFSET_COLLECTION_create_curvature(part, arc, t, kWithin, &k);
        X8JA_OFFSET_COLLECTION_create_curvature_derivative(part, arc, t, kWithin, &dk);
        // The curvature at parameter 0.5 is (0, -0.5, 0); reversed it becomes (0, 0.5, 0), which
        // is checked in the fresh part below.
        XJA_OFFSET_reverse_direction(k, &success);
    });
    EXPECT_NE(original.find("CreateOffset"), std::string::npos) << original;
    EXPECT_NE(original.find("updateOption"), std::string::npos) << original;
    const tag_t fresh = testsupport::NewPart("offset_fresh");
    // Gives the outcome of the replay together with the text recorded while it ran, so the two
    // sessions can be compared.
    const auto [result, replayed] = testsupport::ReplayRecorded(original, fresh);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine << "\n" << original;
    // Compared as whole text, so a call lost, added or made in another order during the replay is
    // noticed, as is a changed value.
    EXPECT_EQ(replayed, original);
    std::vector<tag_t> walked;
    JAUTL_enum_state_s state{};
    // The tag is both the cursor handed in and the result handed back. The walk ends on a failure
    // code or on a null tag, and the state must stay the same variable throughout.
    for (tag_t t = NULL_TAG; XJA_OffsetCollection_enumerate(fresh, &t, &state) == 0 && t != NULL_TAG;)
        walked.push_back(t);
    // The plain offset, the curvature and its derivative; the arc and the scalar are not offsets
    // and do not appear. This is an ASSERT because the elements are accessed by index next.
    ASSERT_EQ(walked.size(), 3u);
    testsupport::ExpectNear3(OFFSET_ask_offset(walked[0]), 0, 0, 7, 0.0);
    // Run before the curvature offset is read, since its value is computed; the plain offset above
    // is stored and needs no update.
    ASSERT_EQ(UPDATE_do_update(), 0);
    testsupport::ExpectNear3(OFFSET_ask_offset(walked[1]), 0, 0.5, 0, 1e-12);
    PART_close(fresh);
}

}  // namespace
