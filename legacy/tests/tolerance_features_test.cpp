// Axes and frames from the tolerancing application: every datum-reference
// creator against its datum, the permission to update again, answers that are
// refused (zero direction, axes not orthonormal, zero plane normal, a
// suppressed feature, a missing parent) keeping the stored values, the null
// datum at both checking levels, the frame on a feature's plane, and save and
// load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/axis.h"
#include "legacy/legacy.h"
#include "legacy/older_build_classes.h"
#include "legacy/tolerance_features.h"
#include "numera/vector.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/part.h"
#include "tolfeat/tolfeat.h"
#include "xforms/xform.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

// An absolute bound. It is far below the 1e-7 and 1e-6 defects fed in further down, so a value
// that took one of them over would not pass as equal.
constexpr double kExact = 1e-12;
constexpr SO_update_option_t kNow = SO_update_within_modeling;

// Copies the vectors exactly as given, without unitising or checking them, so that a test can hand
// a zero direction or skewed axes on to the application.
TOL_FEAT_datum_data_s Datum(const Point3& origin, const Vector3& direction, const Vector3& x, const Vector3& y) {
    TOL_FEAT_datum_data_s d{};
    for (int i = 0; i < 3; ++i) {
        d.origin[i] = origin.data()[i];
        d.direction[i] = direction.data()[i];
        d.x[i] = x.data()[i];
        d.y[i] = y.data()[i];
    }
    return d;
}

// Packs an axis as origin then direction, six numbers; the expected lists in the tests follow this
// order.
std::vector<double> AxisValues(tag_t axis) {
    const Point3 p = AXIS__ask_point(axis);
    const Vector3 v = AXIS__ask_direction(axis);
    return {p.x, p.y, p.z, v.x, v.y, v.z};
}

// Packs a frame as ten numbers: origin at 0 to 2, X at 3 to 5, Y at 6 to 8, scale at 9. The
// feature test picks values out by these positions, so a change of order must be made there too.
std::vector<double> FrameValues(tag_t xform) {
    const Point3 p = XFORM__ask_point(xform);
    const Vector3 x = XFORM__ask_x_direction(xform), y = XFORM__ask_y_direction(xform);
    return {p.x, p.y, p.z, x.x, x.y, x.z, y.x, y.y, y.z, XFORM__ask_scale(xform)};
}

// The size check returns from this helper before the loop could read past the end of b, but it
// does not end the calling test, which goes on to its next statement.
void ExpectNear(const std::vector<double>& a, const std::vector<double>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], kExact) << what << " [" << i << "]";
}

class ToleranceFeatures : public testsupport::CurvePartTest {
protected:
    // The base set-up has to run first, since the objects below are created in the inherited part.
    void SetUp() override {
        CurvePartTest::SetUp();
        // The direction has length 2, so an axis made from it shows whether the answer was
        // unitised. X (0, 1, 0) and Y (-1, 0, 0) are unit and perpendicular, with X cross Y = (0,
        // 0, 1), so the frame creators accept them.
        datum = TOL_FEAT_create_datum(part, Datum({1, 2, 3}, {0, 0, 2}, {0, 1, 0}, {-1, 0, 0}));
        const Point3 o{0, 0, 0};
        const Vector3 x{1, 0, 0}, y{0, 1, 0};
        frame = XFORM_create_doubles(part, kNow, &o, &x, &y, 1.0);
        axis = AXIS_create_doubles(part, kNow, {0, 0, 0}, {1, 0, 0});
        // X and Y are swapped against the first frame, so the creators that take two frames get
        // two distinct parents.
        frame2 = XFORM_create_doubles(part, kNow, &o, &y, &x, 1.0);
        axis2 = AXIS_create_doubles(part, kNow, {0, 0, 0}, {0, 1, 0});
    }
    tag_t datum = NULL_TAG, frame = NULL_TAG, axis = NULL_TAG, frame2 = NULL_TAG, axis2 = NULL_TAG;
};

// The creators share one datum and differ in their extra axes and frames. Those extras must show
// up among the parents but leave the resulting values alone, so one expected list serves the axes
// and one the frames.
TEST_F(ToleranceFeatures, EveryDatumReferenceCreatorTakesTheApplicationsAnswer) {
    const std::vector<double> axisValues{1, 2, 3, 0, 0, 1};  // the direction unitised
    const std::vector<double> frameValues{1, 2, 3, 0, 1, 0, -1, 0, 0, 1};
    // One creator with what it should produce. The order of the parents carries no meaning,
    // because both sides are sorted before they are compared.
    struct Case {
        const char* what;
        std::function<tag_t()> create;
        bool isAxis;
        std::vector<tag_t> parents;
    };
    // The lambdas run only in the loop below, one creation per case. The 3 given to the frame
    // creators is the infer type, read back at the end of each pass.
    const Case cases[] = {
        {"axis: datum", [&] { return AXIS_create_drf_datum(part, kNow, datum); }, true, {datum}},
        {"axis: axis", [&] { return AXIS_create_drf_axis(part, kNow, datum, axis); }, true, {datum, axis}},
        {"axis: two axes",
         [&] { return AXIS_create_drf_two_axis(part, kNow, datum, axis, axis2); },
         true,
         {datum, axis, axis2}},
        {"axis: frame", [&] { return AXIS_create_drf_xform(part, kNow, datum, frame); }, true, {datum, frame}},
        {"axis: two frames",
         [&] { return AXIS_create_drf_two_xforms(part, kNow, datum, frame, frame2); },
         true,
         {datum, frame, frame2}},
        {"axis: frame and axis",
         [&] { return AXIS_create_drf_xform_axis(part, kNow, datum, frame, axis); },
         true,
         {datum, frame, axis}},
        {"frame: datum", [&] { return XFORM_create_drf_datum(part, kNow, datum, 3); }, false, {datum}},
        {"frame: axis", [&] { return XFORM_create_drf_axis(part, kNow, datum, 3, axis); }, false, {axis, datum}},
        {"frame: two axes",
         [&] { return XFORM_create_drf_two_axis(part, kNow, datum, 3, axis, axis2); },
         false,
         {axis, axis2, datum}},
        {"frame: frame", [&] { return XFORM_create_drf_xform(part, kNow, datum, 3, frame); }, false, {frame, datum}},
        {"frame: two frames",
         [&] { return XFORM_create_drf_two_xforms(part, kNow, datum, 3, frame, frame2); },
         false,
         {frame, frame2, datum}},
        {"frame: frame and axis",
         [&] { return XFORM_create_drf_xform_axis(part, kNow, datum, 3, frame, axis); },
         false,
         {frame, axis, datum}},
    };
    for (const Case& c : cases) {
        const tag_t made = c.create();
        EXPECT_NE(SO_ask_last_update_status(made), SO_update_failed) << c.what;
        if (c.isAxis)
            ExpectNear(AxisValues(made), axisValues, c.what);
        else
            ExpectNear(FrameValues(made), frameValues, c.what);
        // Every stored parent is a parent of the definition: an edit of it updates this.
        std::vector<tag_t> parents = SO_ask_parents(made, SO_PARENTS_ANY), expected = c.parents;
        // Sorting makes the comparison independent of the order in which parents are reported,
        // while a parent missing, added or listed twice still shows.
        std::sort(parents.begin(), parents.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(parents, expected) << c.what;
        // Updated once: the application is told it may not update again.
        EXPECT_FALSE(TOL_FEAT_ask_allow_multiple_update(made)) << c.what;
        const Orvo::SO_parms* parms = SO_ask_parms(made);
        // The axis and frame records are separate classes, so isAxis has to pick the cast; the
        // wrong branch would read the record as a type it is not. The const_cast is there because
        // the record is handed out as const.
        const bool allowed =
            c.isAxis ? const_cast<Orvo::AXIS_drf_datum_parms*>(static_cast<const Orvo::AXIS_drf_datum_parms*>(parms))
                           ->allow_multiple_updates()
                     : const_cast<Orvo::XFORM_drf_datum_parms*>(static_cast<const Orvo::XFORM_drf_datum_parms*>(parms))
                           ->allow_multiple_updates();
        EXPECT_FALSE(allowed) << c.what;
        if (!c.isAxis) {
            EXPECT_EQ(static_cast<const Orvo::XFORM_drf_datum_parms*>(parms)->ask_infer_type(), 3) << c.what;
        }
    }
}

// Only the axis is given permission to update again, yet both objects must follow the datum: the
// permission is no condition for an ordinary update after an edit.
TEST_F(ToleranceFeatures, AnEditedDatumMovesItsAxisAndFrame) {
    const tag_t a = AXIS_create_drf_axis(part, kNow, datum, axis);
    const tag_t f = XFORM_create_drf_datum(part, kNow, datum, 0);
    TOL_FEAT_allow_multiple_update(a);
    EXPECT_TRUE(TOL_FEAT_ask_allow_multiple_update(a));
    // The new X cross Y is (0, 1, 0), not the new direction (1, 0, 0). The frame is still
    // accepted, which shows that it follows X and Y while the axis follows the direction.
    TOL_FEAT_set_datum(datum, Datum({4, 5, 6}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectNear(AxisValues(a), {4, 5, 6, 1, 0, 0}, "axis");
    ExpectNear(FrameValues(f), {4, 5, 6, 0, 0, 1, 1, 0, 0, 1}, "frame");
    // The update used up the permission granted above, so it has to be granted again for each
    // further use.
    EXPECT_FALSE(TOL_FEAT_ask_allow_multiple_update(a));
}

// One datum drives both an axis and a frame, and each case spoils the input of just one of them.
// The other must still update, which shows that a refusal stays with the object whose data are
// bad.
TEST_F(ToleranceFeatures, RefusedAnswersKeepTheStoredValues) {
    const tag_t a = AXIS_create_drf_datum(part, kNow, datum);
    const tag_t f = XFORM_create_drf_datum(part, kNow, datum, 0);
    struct Case {
        const char* what;
        TOL_FEAT_datum_data_s data;
        bool axisFails, frameFails;
    };
    // The near misses are built so that one property is off at a time. With Y = (-1, 1e-6, 0) the
    // dot product with X is 1e-6, while the length of Y differs from 1 by only about 5e-13, so the
    // angle alone causes the refusal.
    const Case cases[] = {
        {"zero direction", Datum({9, 9, 9}, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}), true, false},
        {"axes not unit", Datum({9, 9, 9}, {0, 0, 1}, {0, 2, 0}, {-1, 0, 0}), false, true},
        {"axes not perpendicular", Datum({9, 9, 9}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}), false, true},
        {"first axis shorter than unit", Datum({9, 9, 9}, {0, 0, 1}, {0, 0.5, 0}, {-1, 0, 0}), false, true},
        {"second axis shorter than unit", Datum({9, 9, 9}, {0, 0, 1}, {0, 1, 0}, {-0.5, 0, 0}), false, true},
        {"axes at an obtuse angle", Datum({9, 9, 9}, {0, 0, 1}, {0, 1, 0}, {0, -1, 0}), false, true},
        // Off by less than the length tolerance, which the frame itself allows,
        // but more than the frame answer's own bound.
        {"first axis shorter than unit by 1e-7", Datum({9, 9, 9}, {0, 0, 1}, {0, 1 - 1e-7, 0}, {-1, 0, 0}), false,
         true},
        {"second axis shorter than unit by 1e-7", Datum({9, 9, 9}, {0, 0, 1}, {0, 1, 0}, {-(1 - 1e-7), 0, 0}), false,
         true},
        {"axes 1e-6 short of perpendicular", Datum({9, 9, 9}, {0, 0, 1}, {0, 1, 0}, {-1, 1e-6, 0}), false, true},
        {"axes 1e-6 past perpendicular", Datum({9, 9, 9}, {0, 0, 1}, {0, 1, 0}, {-1, -1e-6, 0}), false, true},
    };
    for (const Case& c : cases) {
        // Nothing is reset between cases, so the reference is what the objects held just before
        // this one. After the first case, for example, the frame has moved to (9, 9, 9) while the
        // axis still stands at (1, 2, 3).
        const std::vector<double> axisBefore = AxisValues(a), frameBefore = FrameValues(f);
        TOL_FEAT_set_datum(datum, c.data);
        UPDATE_do_update();
        // Comparing the two truth values checks both directions: a bad answer must fail, and an
        // object that failed in an earlier case must recover once its data are good again.
        EXPECT_EQ(SO_ask_last_update_status(a) == SO_update_failed, c.axisFails) << c.what;
        EXPECT_EQ(SO_ask_last_update_status(f) == SO_update_failed, c.frameFails) << c.what;
        if (c.axisFails) ExpectNear(AxisValues(a), axisBefore, c.what);
        if (c.frameFails) ExpectNear(FrameValues(f), frameBefore, c.what);
    }
    // A parent the application needs but is missing: a refused call.
    const tag_t missing = AXIS_create_drf_axis(part, kNow, datum, NULL_TAG);
    // The creator still returns an object here; the refusal is read from its update status, not
    // from an error.
    EXPECT_EQ(SO_ask_last_update_status(missing), SO_update_failed);
}

TEST_F(ToleranceFeatures, ANullDatumIsAnAssertionOnlyWithChecksOn) {
    const std::function<tag_t()> creators[] = {
        [&] { return AXIS_create_drf_datum(part, kNow, NULL_TAG); },
        [&] { return AXIS_create_drf_two_xforms(part, kNow, NULL_TAG, NULL_TAG, NULL_TAG); },
        [&] { return XFORM_create_drf_datum(part, kNow, NULL_TAG, 0); },
        [&] { return XFORM_create_drf_axis(part, kNow, NULL_TAG, 0, axis); },
    };
    for (const auto& create : creators) {
        {
            // The inner block ends this guard before the one for level 0 begins, so the two levels
            // do not overlap.
            testsupport::CheckingLevel checking(1);
            const std::size_t objects = OM_ask_object_count();
            // The assertion text quotes the condition that failed. The unchanged object count
            // shows that it is raised before anything is left in the part.
            EXPECT_NE(testsupport::TextOf([&] { create(); }).find("datum != NULL_TAG"), std::string::npos);
            EXPECT_EQ(OM_ask_object_count(), objects);
        }
        // Accepted without checks; the application refuses to construct anything for it.
        testsupport::CheckingLevel checking(0);
        const tag_t made = create();
        EXPECT_NE(made, NULL_TAG);
        EXPECT_EQ(SO_ask_last_update_status(made), SO_update_failed);
    }
    // With checks on, a datum given is no assertion.
    testsupport::CheckingLevel checking(1);
    // Only this one condition is searched for, so other text raised by the call would not fail the
    // check.
    EXPECT_EQ(testsupport::TextOf([&] { AXIS_create_drf_datum(part, kNow, datum); }).find("datum != NULL_TAG"),
              std::string::npos);
    EXPECT_EQ(testsupport::TextOf([&] { XFORM_create_drf_datum(part, kNow, datum, 0); }).find("datum != NULL_TAG"),
              std::string::npos);
}

// A class that did not register makes nothing: the creator names the cause.
TEST_F(ToleranceFeatures, AnUnregisteredClassMakesNothing) {
    // The class id is a global shared with the other tests in the process, so it is kept here to
    // be put back.
    const int registered = Orvo::AXIS_drf_datum_parmsClassId;
    Orvo::AXIS_drf_datum_parmsClassId = 0;
    const std::size_t objects = OM_ask_object_count();
    const int code = testsupport::CodeOf([&] { AXIS_create_drf_datum(part, kNow, datum); });
    // Restored before the expectations, so that a failing one cannot leave the class unregistered
    // for later tests.
    Orvo::AXIS_drf_datum_parmsClassId = registered;
    EXPECT_EQ(code, LEGACY_ERR_CLASS_NOT_REGISTERED);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

TEST_F(ToleranceFeatures, AFeatureFrameLiesOnItsPlaneAndKeepsItsScale) {
    // The normal has length 5, so the frame's Z should come out as (0, 3, 4) / 5 = (0, 0.6, 0.8).
    const double point[3] = {1, 1, 1}, normal[3] = {0, 3, 4};
    const tag_t feature = TOL_FEAT_create_feature(part, point, normal);
    const tag_t faces = TOL_FEAT_create_feature(part, point, normal);  // any object stands for the face set
    const tag_t f = XFORM_create_from_tolerance_feature(part, kNow, feature, faces);
    // The values read next are the reference for the refusals below, so the test stops here if
    // there is no good frame.
    ASSERT_NE(SO_ask_last_update_status(f), SO_update_failed);
    const std::vector<double> v = FrameValues(f);
    const Vector3 x{v[3], v[4], v[5]}, y{v[6], v[7], v[8]};
    // Z is worked out from X and Y, and only Z is compared: the turn of the frame within the plane
    // is left open.
    const Vector3 z = Orvo::Math::Cross(x, y);
    ExpectNear({z.x, z.y, z.z}, {0, 0.6, 0.8}, "Z along the normal");
    ExpectNear({v[0], v[1], v[2], v[9]}, {1, 1, 1, 1}, "origin on the plane, scale kept");

    // A suppressed feature, or one with a zero normal, gives no frame.
    const double moved[3] = {5, 5, 5}, zero[3] = {0, 0, 0};
    // The point moves along with the suppression, so a frame that was rebuilt by mistake would
    // give itself away by its origin.
    TOL_FEAT_set_feature(feature, moved, normal, true);
    UPDATE_do_update();
    EXPECT_EQ(SO_ask_last_update_status(f), SO_update_failed);
    // Suppression is lifted again, which leaves the zero normal as the only reason to refuse.
    TOL_FEAT_set_feature(feature, moved, zero, false);
    UPDATE_do_update();
    EXPECT_EQ(SO_ask_last_update_status(f), SO_update_failed);
    ExpectNear(FrameValues(f), v, "kept");
    // Without a face set the application constructs nothing; nor without a
    // feature, or for an object that is no tolerance feature.
    EXPECT_EQ(SO_ask_last_update_status(XFORM_create_from_tolerance_feature(part, kNow, feature, NULL_TAG)),
              SO_update_failed);
    EXPECT_EQ(SO_ask_last_update_status(XFORM_create_from_tolerance_feature(part, kNow, NULL_TAG, faces)),
              SO_update_failed);
    EXPECT_EQ(SO_ask_last_update_status(XFORM_create_from_tolerance_feature(part, kNow, datum, faces)),
              SO_update_failed);
}

TEST_F(ToleranceFeatures, AxesAndFramesSaveAndReload) {
    const tag_t fixturePart = part;
    testsupport::ScratchPart scratch("tolerance_features");
    // The inherited part is pointed at the scratch part for the creations below and has to be put
    // back at the end.
    part = scratch.Tag();
    // A new datum is needed because the fixture's own was created in the other part. X cross Y is
    // (0, -1, 0), opposite to the direction, so axis and frame carry different data through the
    // file.
    const tag_t d = TOL_FEAT_create_datum(part, Datum({1, 2, 3}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}));
    // The numbers are taken before saving, and the reloaded objects are found by class, so no tag
    // from before the save is used afterwards.
    const std::vector<double> axisValues = AxisValues(AXIS_create_drf_datum(part, kNow, d));
    const std::vector<double> frameValues = FrameValues(XFORM_create_drf_datum(part, kNow, d, 2));
    const tag_t loaded = scratch.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    int found = 0;
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(loaded));
    // NULL_TAG both starts the cycle and marks its end.
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        // Objects without a parameter record are passed over, since the class id is read through
        // that record on the next line.
        if (!SO_is_so(t) || !SO_ask_parms(t)) continue;
        const int id = SO_ask_parms(t)->GetClassId();
        if (id == Orvo::AXIS_drf_datum_parms::ThisClassId) {
            ExpectNear(AxisValues(t), axisValues, "reloaded axis");
            ++found;
        } else if (id == Orvo::XFORM_drf_datum_parms::ThisClassId) {
            ExpectNear(FrameValues(t), frameValues, "reloaded frame");
            EXPECT_EQ(static_cast<const Orvo::XFORM_drf_datum_parms*>(SO_ask_parms(t))->ask_infer_type(), 2);
            ++found;
        }
    }
    // Without this count the test would pass when nothing was reloaded, because the comparisons
    // sit inside the loop.
    EXPECT_EQ(found, 2);
    // The fixture's part is current again before the scratch part goes out of scope and before the
    // fixture is torn down.
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

}  // namespace
