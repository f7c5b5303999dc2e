// Length and radius scalars: lengths across part units, radii of arcs over any
// range, of a cylindrical face, refusals of what has no radius, a radius without
// curve, and the copy that keeps the source's transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "xforms/assy_context_xform.h"
#include "testsupport/assembly.h"
#include "instances/occ.h"
#include "startup/startup.h"
#include "core/caegeom_utility.h"
#include "calculus/fitting.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "core/es_scalar.h"
#include "docu/so_parent_load.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/kernel.h"
#include "scalars/SCALAR.h"
#include "scalars/distance.h"
#include "scalars/length.h"
#include "scalars/scalar.h"
#include "base_copy_without_map.h"
#include "docu/work_part_scope.h"
#include "measure_frames.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/interpart.h"
#include "testsupport/part.h"
#include "testsupport/log.h"
#include "testsupport/definition_checks.h"
#include "timeline/cmcp.h"
#include "tvkernel/tvkernel.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "xforms/xform.h"

using namespace Orvo;

namespace {

constexpr SO_update_option_t kOption = SO_update_within_modeling;

// A length pasted with `from` mapped to `to`: the paste's status, the copy, the
// curve and transform the copy measures, and what the paste's map gives for `from`
// once the copy is made.
struct PastedLength {
    int status = -1;
    tag_t copy = NULL_TAG, curve = NULL_TAG, xform = NULL_TAG, mapped = NULL_TAG;
};
PastedLength PasteLength(tag_t source, tag_t from, tag_t to) {
    PastedLength r;
    CMCP_closure* closure = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), from, to);
    r.status = CMCP_copy_object(closure, source, &r.copy);
    r.mapped = OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), from);
    CMCP_delete_closure(closure);
    if (r.status == 0) {
        SCALAR_length_ask_object(r.copy, &r.curve);
        SCALAR_length_ask_xform(r.copy, &r.xform);
    }
    return r;
}

class LengthScalars : public testsupport::LibraryPartTest {
protected:
    static tag_t Line(tag_t in, double length) {
        const double coords[6] = {0, 0, 0, length, 0, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(in, coords, &line);
        return line;
    }
    static tag_t Arc(tag_t in, double a0, double a1, double radius) {
        const double data[6] = {a0, a1, 1, 2, 3, radius};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(in, data, NULL_TAG, &arc);
        return arc;
    }
};

}  // namespace

TEST_F(LengthScalars, LengthsAreGivenInTheScalarsPartUnits) {
    // The work part is in millimetres; a part in inches measures it and is measured.
    const tag_t inches = testsupport::NewPart("length_inches", PART_UNITS_INCHES);
    const tag_t millimetres = SCALAR_create_length_curve(part, kOption, Line(part, 10.0), NULL_TAG);
    EXPECT_NEAR(SCALAR_ask_double(millimetres), 10.0, 1e-9);
    EXPECT_EQ(SCALAR_ask_dimensionality(millimetres), SCALAR_dim_length);
    // A curve length needs its interpart parents loaded.
    EXPECT_TRUE(IsIpParentCMLoadRequired(SO_ask_parms(millimetres)));
    EXPECT_NEAR(SCALAR_ask_double(SCALAR_create_length_curve(inches, kOption, Line(part, 10.0), NULL_TAG)),
                0.3937007874015748, 1e-12);
    EXPECT_NEAR(SCALAR_ask_double(SCALAR_create_length_curve(part, kOption, Line(inches, 1.0), NULL_TAG)), 25.4, 1e-9);
    // A total length converts each curve from its part's units.
    const tag_t mixed[2] = {Line(part, 10.0), Line(inches, 1.0)};
    EXPECT_NEAR(SCALAR_ask_double(SCALAR_create_length(inches, kOption, 2, mixed, nullptr)), 1.3937007874015748,
                1e-12);
    // An arc of a quarter turn of radius 4.
    EXPECT_NEAR(SCALAR_ask_double(SCALAR_create_length_curve(part, kOption, Arc(part, 0, M_PI / 2, 4), NULL_TAG)),
                2 * M_PI, 1e-9);
    // The curve-length definition gives the application nothing.
    double value = -1.0;
    EXPECT_EQ(static_cast<SCALAR_parms*>(SO_ask_parms(millimetres))->EvalParmsOnly(&value), SO_evaluate_failed);
    tag_t curve = 1, xform = 1;
    SCALAR_length_ask_object(SCALAR_create_double(part, kOption, 1.0, 1), &curve);
    SCALAR_length_ask_xform(SCALAR_create_double(part, kOption, 1.0, 1), &xform);
    EXPECT_EQ(curve, NULL_TAG);  // a plain scalar has none, and nothing is dereferenced
    EXPECT_EQ(xform, NULL_TAG);
    PART_close(inches);
}

TEST_F(LengthScalars, RadiiOfArcsFacesAndWhatHasNone) {
    // The middle point's distance from the centre: 5 whatever the range.
    for (const double a1 : {0.1, M_PI, 2 * M_PI}) {
        const tag_t radius = SCALAR_create_arc_radius(part, kOption, Arc(part, 0, a1, 5), NULL_TAG, true);
        EXPECT_NEAR(SCALAR_ask_double(radius), 5.0, 1e-12) << a1;
        double value = 0.0;
        EXPECT_EQ(static_cast<SCALAR_parms*>(SO_ask_parms(radius))->EvalParmsOnly(&value), SO_evaluate_ok);
        EXPECT_NEAR(value, 5.0, 1e-12);
        EXPECT_TRUE(IsIpParentCMLoadRequired(SO_ask_parms(radius)));
    }
    // Without the load requirement the definition says so.
    EXPECT_FALSE(IsIpParentCMLoadRequired(
        SO_ask_parms(SCALAR_create_arc_radius(part, kOption, Arc(part, 0, 1, 5), NULL_TAG, false))));
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    EXPECT_NEAR(SCALAR_ask_double(SCALAR_create_arc_radius(part, kOption, face, NULL_TAG, true)), 20.0, 1e-9);
    // A sphere's face gives the sphere's radius (4 mm; the kernel works in metres).
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int ball = 0;
    ASSERT_EQ(TK_BODY_create_solid_sphere(4e-3, &frame, &ball), TK_ERROR_no_errors);
    const tag_t sphere = PX_create_solid_entity(part, testsupport::FaceOfClass(ball, TK_CLASS_sphere));
    EXPECT_NEAR(SCALAR_ask_double(SCALAR_create_arc_radius(part, kOption, sphere, NULL_TAG, true)), 4.0, 1e-9);

    // A line, and a planar face, have no radius: refused, nothing made.
    const tag_t block = PX_create_body_entities(part, testsupport::SolidBlockMm(10.0));
    const tag_t planar = pxlook(testsupport::FacesOf(PX_ask_ptag_of_zw_eid(block)).front());
    const int scalars = testsupport::CountOfType(part, SCALAR_ENTITY_TYPE);
    const double at[3] = {1, 2, 3};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    for (const tag_t none : {Line(part, 3.0), planar, point}) {
        const std::string text = testsupport::RaisedText(
            SCALAR_ERR_NO_LENGTH, [&] { SCALAR_create_arc_radius(part, kOption, none, NULL_TAG, true); });
        EXPECT_NE(text.find("Cannot compute radius of curve"), std::string::npos) << text;
    }
    EXPECT_EQ(testsupport::CountOfType(part, SCALAR_ENTITY_TYPE), scalars);
    // A radius whose curve went keeps its value.
    const tag_t radius = SCALAR_create_arc_radius(part, kOption, Arc(part, 0, 1, 7), NULL_TAG, true);
    auto* parms = static_cast<SCALAR_arc_radius_parms*>(SO_ask_parms(radius));
    parms->SetCurve(NULL_TAG);
    double value = 0.0;
    EXPECT_EQ(parms->evaluate_scalar_parms(SO_update_mode_normal, 7.0, &value), SO_evaluate_failed);
    EXPECT_EQ(value, 7.0);
    // So does one whose curve was deleted.
    parms->SetCurve(OM_ask_tombstone_tag());
    value = 0.0;
    EXPECT_EQ(parms->evaluate_scalar_parms(SO_update_mode_normal, 7.0, &value), SO_evaluate_failed);
    EXPECT_EQ(value, 7.0);
}

TEST_F(LengthScalars, ACopyKeepsTheSourcesTransform) {
    const tag_t frame = scalars_test::IdentityFrame(part);
    const tag_t line = Line(part, 6.0);
    const tag_t source = SCALAR_create_length_curve(part, kOption, line, frame);
    CMCP_closure* closure = CMCP_create_closure(true);
    // No copy of the curve in the paste: the copy fails, the source keeps its transform.
    tag_t copy = NULL_TAG;
    EXPECT_NE(CMCP_copy_object(closure, source, &copy), 0);
    tag_t kept = NULL_TAG;
    SCALAR_length_ask_xform(source, &kept);
    EXPECT_EQ(kept, frame);
    bool found = false;
    for (const CMCP_paste_failure_s& f : CMCP_ask_paste_failures(closure))
        found = found || (f.code == SCALAR_PASTE_CURVE_MISSING && f.object == source);
    EXPECT_TRUE(found);
    // The scalar the failed copy began is given no measurement name.
    const tag_t begun = OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), source);
    ASSERT_NE(begun, NULL_TAG);
    char* name = OM::TagToPointer<SCALAR>(begun)->ask_string();
    EXPECT_STREQ(name, "");
    SM_free(name);
    CMCP_delete_closure(closure);
    // With the curve in a new paste the copy measures it, without the transform
    // (a paste of its own: the first one keeps the copy it began).
    closure = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), line, line);
    copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    CMCP_delete_closure(closure);
    SCALAR_length_ask_xform(source, &kept);
    EXPECT_EQ(kept, frame);
    tag_t curve = NULL_TAG, copied = frame;
    SCALAR_length_ask_object(copy, &curve);
    SCALAR_length_ask_xform(copy, &copied);
    EXPECT_EQ(curve, line);
    EXPECT_EQ(copied, NULL_TAG);
}

// A paste whose base copy fails registers the length's failure (674493) for
// it and answers the base's code; the source keeps its transform.
TEST_F(LengthScalars, APasteWhoseBaseCopyFailsIsRegisteredForTheLength) {
    const tag_t frame = scalars_test::IdentityFrame(part);
    const tag_t line = Line(part, 6.0);
    const tag_t source = SCALAR_create_length_curve(part, kOption, line, frame);
    CMCP_closure* closure = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), line, line);
    tag_t copy = NULL_TAG;
    {
        scalars_test::BaseCopyWithoutMap failing;
        EXPECT_EQ(CMCP_copy_object(closure, source, &copy), scalars_test::kBaseCopyWithoutMap);
    }
    const std::vector<CMCP_paste_failure_s> failures = CMCP_ask_paste_failures(closure);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().code, SCALAR_PASTE_CURVE_BASE_COPY_FAILED);
    EXPECT_EQ(failures.front().object, source);
    CMCP_delete_closure(closure);
    tag_t kept = NULL_TAG;
    SCALAR_length_ask_xform(source, &kept);
    EXPECT_EQ(kept, frame);
}

// A length pasted within its own part, its curve pasted as itself, measures that
// curve with no transform.
TEST_F(LengthScalars, ACopyInItsOwnPartMeasuresTheSameCurve) {
    const tag_t line = Line(part, 6.0);
    const tag_t source = SCALAR_create_length_curve(part, kOption, line, scalars_test::IdentityFrame(part));
    const PastedLength pasted = PasteLength(source, line, line);
    ASSERT_EQ(pasted.status, 0);
    ASSERT_EQ(PART_ask_part_of_object(pasted.copy), part);
    EXPECT_EQ(pasted.curve, line);
    EXPECT_EQ(pasted.xform, NULL_TAG);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(pasted.copy), 6.0, 1e-9);
}

// A length lets go of a deleted transform of its own part; a curve of its own
// part is no transform and stays (its deletion is the host's deleted-parent
// state). A deleted curve of another part goes with its transform, which is
// logged for deletion. Either way the length is logged for an interpart change.
TEST_F(LengthScalars, ADeletedCurveOrTransformIsLetGo) {
    const tag_t frame = scalars_test::IdentityFrame(part);
    const tag_t line = Line(part, 6.0);
    const tag_t scalar = SCALAR_create_length_curve(part, kOption, line, frame);
    auto* parms = static_cast<SCALAR_length_curve_parms*>(SO_ask_parms(scalar));
    UPDATE_clear_log();
    EXPECT_FALSE(parms->delete_so_link(line));
    EXPECT_EQ(parms->GetCurve(), line);
    EXPECT_FALSE(IP_logged_for_change(scalar));
    // The defining data: the curve with its transform.
    testsupport::ExpectDefiningData(parms, line, frame);
    EXPECT_TRUE(parms->delete_so_link(frame));
    EXPECT_EQ(parms->GetXform(), NULL_TAG);
    EXPECT_EQ(parms->GetCurve(), line);
    EXPECT_TRUE(IP_logged_for_change(scalar));

    const tag_t far = Line(testsupport::NewPart("length_far"), 3.0);
    const tag_t placement = scalars_test::IdentityFrame(part);
    const tag_t across = SCALAR_create_length_curve(part, kOption, far, placement);
    auto* acrossParms = static_cast<SCALAR_length_curve_parms*>(SO_ask_parms(across));
    UPDATE_clear_log();
    EXPECT_TRUE(acrossParms->delete_so_link(far));
    EXPECT_EQ(acrossParms->GetCurve(), NULL_TAG);
    EXPECT_EQ(acrossParms->GetXform(), NULL_TAG);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(placement));
    EXPECT_TRUE(IP_logged_for_change(across));
    // With its curve gone no reference of the length may be reassociated.
    EXPECT_FALSE(acrossParms->can_reference_be_reassociated(nullptr, 0, false, NULL_TAG));
}

// A length with a transform may update while it has its curve and no feature
// record that references it is suppressed; without its curve, or under a
// suppressed record, it may not.
TEST_F(LengthScalars, MayUpdateOnlyWithItsCurveAndUnderNoSuppressedFeature) {
    const tag_t frame = scalars_test::IdentityFrame(part);
    const tag_t scalar = SCALAR_create_length_curve(part, kOption, Line(part, 6.0), frame);
    auto* parms = static_cast<SCALAR_length_curve_parms*>(SO_ask_parms(scalar));
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    OM::Object* record = TAG_ask_pointer_of_tag(LINKED_FEATURE_create(part, 10, LINKED_FEATURE_other, "F"));
    OM_set_array_length(record, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(record, FEATURE_RECORD::outputsAttId, 0, 1, &scalar);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    OM_set_logical(record, FEATURE_RECORD::suppressedAttId, true);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    OM_set_logical(record, FEATURE_RECORD::suppressedAttId, false);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    // The host's check of the parents: a curve asleep holds the length back and
    // is named in the first set.
    OM::Set* blocking = OM_create_tag_set();
    OM::Set* pending = OM_create_tag_set();
    RM_set_sleep_state(parms->GetCurve(), true);
    EXPECT_FALSE(parms->can_so_update(blocking, pending));
    RM_set_sleep_state(parms->GetCurve(), false);
    EXPECT_TRUE(OM_is_in_set(blocking, parms->GetCurve()));
    EXPECT_EQ(OM_ask_set_size(pending), 0);
    OM_delete_object(blocking);
    OM_delete_object(pending);
    parms->SetCurve(NULL_TAG);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
}

// Checking builds stop the curve queries given a null output, and only then.
TEST_F(LengthScalars, CheckingBuildsStopQueriesWithANullOutput) {
    const tag_t scalar = SCALAR_create_length_curve(part, kOption, Line(part, 6.0), NULL_TAG);
    testsupport::CheckingLevel checking(1);
    tag_t curve = NULL_TAG, xform = 5;
    SCALAR_length_ask_object(scalar, &curve);
    SCALAR_length_ask_xform(scalar, &xform);
    EXPECT_NE(curve, NULL_TAG);
    EXPECT_EQ(xform, NULL_TAG);
    EXPECT_NE(
        testsupport::RaisedText(Orvo::Error::kAssertionFailedCode, [&] { SCALAR_length_ask_object(scalar, nullptr); })
            .find("object != NULL"),
        std::string::npos);
    EXPECT_NE(
        testsupport::RaisedText(Orvo::Error::kAssertionFailedCode, [&] { SCALAR_length_ask_xform(scalar, nullptr); })
            .find("xform != NULL"),
        std::string::npos);
    // The radius query asserts only on its first output: the transform may be left out.
    const tag_t frame = scalars_test::IdentityFrame(part);
    const tag_t radius = SCALAR_create_arc_radius(part, kOption, Arc(part, 0, 1, 5), frame, true);
    curve = NULL_TAG;
    SCALAR_arc_radius_ask_objects(radius, &curve, nullptr);
    EXPECT_NE(curve, NULL_TAG);
    SCALAR_arc_radius_ask_objects(radius, &curve, &xform);
    EXPECT_EQ(xform, frame);
    EXPECT_NE(testsupport::RaisedText(Orvo::Error::kAssertionFailedCode,
                                      [&] { SCALAR_arc_radius_ask_objects(radius, nullptr, &xform); })
                  .find("object != NULL"),
              std::string::npos);
}

// New inputs for a length (changed in place), a radius and a total length (new
// definitions): each measures its new curves; a condemned former transform the
// new definition does not use is deleted, one it keeps stays, and one that is not
// condemned (not the measurement's own) stays. A scalar of another kind, or
// inputs the creators refuse, change nothing.
TEST_F(LengthScalars, NewDefinitionsFollowTheirNewCurves) {
    const tag_t dropped = scalars_test::CondemnedFrame(part), kept = scalars_test::CondemnedFrame(part);
    const tag_t length = SCALAR_create_length_curve(part, kOption, Line(part, 6.0), dropped);
    UPDATE_clear_log();
    SCALAR_length_set_definition(length, kOption, Line(part, 8.0), NULL_TAG);
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(length, IP_definition_changed_reason()));
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(length, IP_definition_set_reason()));
    const tag_t notOwn = scalars_test::IdentityFrame(part);
    const tag_t lengthInFrame = SCALAR_create_length_curve(part, kOption, Line(part, 6.0), notOwn);
    SCALAR_length_set_definition(lengthInFrame, kOption, Line(part, 4.0), NULL_TAG);
    const tag_t radius = SCALAR_create_arc_radius(part, kOption, Arc(part, 0, 1, 4), kept, true);
    SCALAR_arc_radius_set_definition(radius, kOption, Arc(part, 0, 1, 7), kept);
    const tag_t radiusFrame = scalars_test::CondemnedFrame(part);
    const tag_t moved = SCALAR_create_arc_radius(part, kOption, Arc(part, 0, 1, 4), radiusFrame, true);
    SCALAR_arc_radius_set_definition(moved, kOption, Arc(part, 0, 1, 5), NULL_TAG);
    const tag_t radiusNotOwn = scalars_test::IdentityFrame(part);
    const tag_t radiusInFrame = SCALAR_create_arc_radius(part, kOption, Arc(part, 0, 1, 4), radiusNotOwn, true);
    SCALAR_arc_radius_set_definition(radiusInFrame, kOption, Arc(part, 0, 1, 6), NULL_TAG);
    // A new radius definition needs its interpart parents loaded.
    EXPECT_TRUE(IsIpParentCMLoadRequired(SO_ask_parms(moved)));
    const tag_t goes = scalars_test::CondemnedFrame(part), stays = scalars_test::CondemnedFrame(part);
    const tag_t twoCurves[2] = {Line(part, 1.0), Line(part, 2.0)}, twoFrames[2] = {goes, stays};
    const tag_t total = SCALAR_create_length(part, kOption, 2, twoCurves, twoFrames);
    const tag_t oneCurve[1] = {Line(part, 5.0)}, oneFrame[1] = {stays};
    SCALAR_length_set_definitions(total, kOption, 1, oneCurve, oneFrame);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(length), 8.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(radius), 7.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(total), 5.0, 1e-9);
    EXPECT_FALSE(RM_is_entity(dropped));
    EXPECT_FALSE(RM_is_entity(goes));
    EXPECT_FALSE(RM_is_entity(radiusFrame));
    EXPECT_NEAR(SCALAR_ask_double(moved), 5.0, 1e-9);
    EXPECT_TRUE(RM_is_entity(kept));
    EXPECT_TRUE(RM_is_entity(stays));
    EXPECT_TRUE(RM_is_entity(notOwn));
    EXPECT_TRUE(RM_is_entity(radiusNotOwn));
    EXPECT_NEAR(SCALAR_ask_double(radiusInFrame), 6.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(lengthInFrame), 4.0, 1e-9);

    auto values = [&] {
        return std::vector<double>{SCALAR_ask_double(length), SCALAR_ask_double(radius), SCALAR_ask_double(total)};
    };
    const tag_t line = Line(part, 3.0);
    const testsupport::CodedRefusalCase cases[] = {
        {"a length given to the radius setter", SCALAR_ERR_WRONG_CLASS,
         [&] { SCALAR_arc_radius_set_definition(length, kOption, line, NULL_TAG); }, values},
        {"a radius given to the total-length setter", SCALAR_ERR_WRONG_CLASS,
         [&] { SCALAR_length_set_definitions(radius, kOption, 1, &line, nullptr); }, values},
        {"a total length given to the curve-length setter", SCALAR_ERR_WRONG_CLASS,
         [&] { SCALAR_length_set_definition(total, kOption, line, NULL_TAG); }, values},
        {"no curve for the length", SCALAR_ERR_INVALID_INPUT,
         [&] { SCALAR_length_set_definition(length, kOption, NULL_TAG, NULL_TAG); }, values},
        {"a transform that is none", SCALAR_ERR_INVALID_INPUT,
         [&] { SCALAR_length_set_definition(length, kOption, line, line); }, values},
        {"no curve for the radius", SCALAR_ERR_INVALID_INPUT,
         [&] { SCALAR_arc_radius_set_definition(radius, kOption, NULL_TAG, NULL_TAG); }, values},
        {"a dead curve for the length", SCALAR_ERR_INVALID_INPUT,
         [&] { SCALAR_length_set_definition(length, kOption, OM_ask_tombstone_tag(), NULL_TAG); }, values},
        {"a dead curve for the radius", SCALAR_ERR_INVALID_INPUT,
         [&] { SCALAR_arc_radius_set_definition(radius, kOption, OM_ask_tombstone_tag(), NULL_TAG); }, values},
        {"a transform that is none for the radius", SCALAR_ERR_INVALID_INPUT,
         [&] { SCALAR_arc_radius_set_definition(radius, kOption, line, line); }, values},
        {"a negative count", SCALAR_ERR_INVALID_INPUT,
         [&] { SCALAR_length_set_definitions(total, kOption, -1, &line, nullptr); }, values},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

TEST_F(LengthScalars, TotalLengthsAddTheCurvesThatAreAwake) {
    const tag_t curves[3] = {Line(part, 3.0), Arc(part, 0, M_PI, 2.0), Line(part, 4.0)};
    const tag_t total = SCALAR_create_length(part, kOption, 3, curves, nullptr);
    EXPECT_NEAR(SCALAR_ask_double(total), 7.0 + 2.0 * M_PI, 1e-9);
    EXPECT_EQ(SCALAR_ask_dimensionality(total), SCALAR_dim_length);
    // A sleeping curve is left out.
    RM_set_sleep_state(curves[2], true);
    double value = 0;
    ASSERT_EQ(static_cast<SCALAR_parms*>(SO_ask_parms(total))->EvalParmsOnly(&value), SO_evaluate_ok);
    EXPECT_NEAR(value, 3.0 + 2.0 * M_PI, 1e-9);
    int count = 0;
    tag_t* got = nullptr;
    tag_t* transforms = nullptr;
    SCALAR_length_ask_objects(total, &count, &got, &transforms);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(got[1], curves[1]);
    SM_free(got);
    SM_free(transforms);
    // A scalar without a total-length definition (a curve length, a plain value)
    // answers none.
    for (const tag_t other : {SCALAR_create_length_curve(part, kOption, curves[0], NULL_TAG),
                              SCALAR_create_double(part, kOption, 1.0, 1)}) {
        count = -1;
        SCALAR_length_ask_objects(other, &count, &got, &transforms);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(transforms, nullptr);
    }
    EXPECT_EQ(testsupport::CodeOf([&] { SCALAR_create_length(part, kOption, -1, curves, nullptr); }),
              SCALAR_ERR_INVALID_INPUT);
    // No curves at all: a total length of nothing.
    const tag_t empty = SCALAR_create_length(part, kOption, 0, nullptr, nullptr);
    EXPECT_EQ(SCALAR_ask_double(empty), 0.0);
}

namespace {
// An application edge of length 2 that records the fitting version it was measured under.
int g_versionSeen = -1;
double ApplicationEdgeLength(tag_t) {
    BSRF_crvfit_qur_vers(&g_versionSeen);
    return 2.0;
}

// An application edge of radius 7 (type 2 of the application's edges).
int ApplicationEdgeOfRadius7(tag_t, double* point, double* direction, double* radius, double* other) {
    for (int k = 0; k < 3; ++k) point[k] = direction[k] = k == 2 ? 1.0 : 0.0;
    *radius = 7.0;
    *other = 0.0;
    return 2;
}
}  // namespace

// The radius of an analysis-application edge is the one the application reports.
TEST_F(LengthScalars, TheRadiusOfAnApplicationEdgeIsTheApplications) {
    CAEGEOM_UTILITY_funcs_s application{};
    application.edge_ask_type = ApplicationEdgeOfRadius7;
    CAEGEOM_UTILITY_register_funcs(application);
    const tag_t edge = testsupport::TypedEntity<31>::Create(part, 10);
    const tag_t radius = SCALAR_create_arc_radius(part, kOption, edge, NULL_TAG, true);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
    ASSERT_NE(radius, NULL_TAG);
    EXPECT_NEAR(SCALAR_ask_double(radius), 7.0, 1e-12);
}

// A length that cannot be computed (of an object that is no curve, of an
// application edge the application gives no length of) raises 1520016 naming
// the curve, for one curve as for a set; nothing is made.
TEST_F(LengthScalars, LengthsThatCannotBeComputedRaise) {
    const double at[3] = {1, 2, 3};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    const tag_t edge = testsupport::TypedEntity<31>::Create(part, 10);
    const int scalars = testsupport::CountOfType(part, SCALAR_ENTITY_TYPE);
    for (const tag_t none : {point, edge}) {
        const std::string expected = "Cannot compute length of curve " + std::to_string(none);
        for (const std::string& text :
             {testsupport::RaisedText(SCALAR_ERR_NO_LENGTH,
                                      [&] { SCALAR_create_length_curve(part, kOption, none, NULL_TAG); }),
              testsupport::RaisedText(SCALAR_ERR_NO_LENGTH,
                                      [&] { SCALAR_create_length(part, kOption, 1, &none, nullptr); })})
            EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
    EXPECT_EQ(testsupport::CountOfType(part, SCALAR_ENTITY_TYPE), scalars);
}

// Each length of a set is computed under fitting version 90, and the version
// before is back afterwards.
TEST_F(LengthScalars, SetLengthsAreComputedUnderFittingVersion90) {
    CAEGEOM_UTILITY_funcs_s application{};
    application.edge_ask_length = ApplicationEdgeLength;
    CAEGEOM_UTILITY_register_funcs(application);
    int before = 0;
    BSRF_crvfit_qur_vers(&before);
    const tag_t curves[2] = {Line(part, 3.0), testsupport::TypedEntity<31>::Create(part, 10)};
    const tag_t total = SCALAR_create_length(part, kOption, 2, curves, nullptr);
    EXPECT_NEAR(SCALAR_ask_double(total), 5.0, 1e-12);
    EXPECT_EQ(g_versionSeen, 90);
    int after = 0;
    BSRF_crvfit_qur_vers(&after);
    EXPECT_EQ(after, before);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
}

namespace {
class AssemblyLengths : public ::testing::Test, protected testsupport::ThreeLevelAssembly {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { Build("lengthcopy"); }
    void TearDown() override { Close(); }
};
}  // namespace

// A length pasted into the assembly whose curve was pasted as its occurrence
// measures the curve of the subassembly through a transform to that occurrence.
TEST_F(AssemblyLengths, APasteIntoTheAssemblyMeasuresThroughAContextTransform) {
    const double ends[6] = {0, 0, 0, 6, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(s1, ends, &line);
    const tag_t source = SCALAR_create_length_curve(s1, kOption, line, NULL_TAG);
    const tag_t occurrence = OCC_establish_occurrence(s1Occ, line);
    ASSERT_NE(occurrence, NULL_TAG);
    const PastedLength pasted = PasteLength(source, line, occurrence);
    ASSERT_EQ(pasted.status, 0);
    // The paste's map still gives the curve's occurrence for whatever is pasted next.
    EXPECT_EQ(pasted.mapped, occurrence);
    EXPECT_EQ(PART_ask_part_of_object(pasted.copy), a);
    EXPECT_EQ(pasted.curve, line);
    ASSERT_NE(pasted.xform, NULL_TAG);
    EXPECT_EQ(XFORM_ask_occ_in_assembly(pasted.xform, line, false), occurrence);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(pasted.copy), 6.0, 1e-9);
}

// A length pasted into the assembly whose curve was pasted as itself (a curve of
// the subassembly) measures it through the curve's occurrence in the assembly;
// with no occurrence there, it keeps the curve and no transform.
TEST_F(AssemblyLengths, APastedCurveOfAnotherPartIsMeasuredThroughItsOccurrence) {
    const double ends[6] = {0, 0, 0, 6, 0, 0};
    tag_t line = NULL_TAG, alone = NULL_TAG;
    ES_create_line_in_part(s1, ends, &line);
    ES_create_line_in_part(s1, ends, &alone);
    const tag_t occurrence = OCC_establish_occurrence(s1Occ, line);
    ASSERT_NE(occurrence, NULL_TAG);
    for (const tag_t curve : {line, alone}) {
        SCOPED_TRACE(curve == line ? "with an occurrence" : "without one");
        const tag_t source = SCALAR_create_length_curve(s1, kOption, curve, NULL_TAG);
        const PastedLength pasted = PasteLength(source, curve, curve);
        ASSERT_EQ(pasted.status, 0);
        ASSERT_EQ(PART_ask_part_of_object(pasted.copy), a);
        const tag_t xform = pasted.xform, copy = pasted.copy;
        EXPECT_EQ(pasted.curve, curve);
        if (curve == alone) {
            EXPECT_EQ(xform, NULL_TAG);
            continue;
        }
        ASSERT_NE(xform, NULL_TAG);
        EXPECT_EQ(XFORM_ask_occ_in_assembly(xform, line, false), occurrence);
        UPDATE_do_update();
        EXPECT_NEAR(SCALAR_ask_double(copy), 6.0, 1e-9);
    }
}

// A length pasted into the subassembly (the work part within the assembly) whose
// curve was pasted as an occurrence of the subassembly's own curve measures that
// curve itself, with no transform.
TEST_F(AssemblyLengths, ACurvePastedAsAnOccurrenceOfTheTargetsOwnCurveIsMeasuredAsItself) {
    const double ends[6] = {0, 0, 0, 6, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(s1, ends, &line);
    const tag_t occurrence = OCC_establish_occurrence(s1Occ, line);
    ASSERT_NE(occurrence, NULL_TAG);
    CONTEXT_work_part_scope inS1(s1);
    const tag_t source = SCALAR_create_length_curve(s1, kOption, line, NULL_TAG);
    const PastedLength pasted = PasteLength(source, line, occurrence);
    ASSERT_EQ(pasted.status, 0);
    ASSERT_EQ(PART_ask_part_of_object(pasted.copy), s1);
    EXPECT_EQ(pasted.curve, line);
    EXPECT_EQ(pasted.xform, NULL_TAG);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(pasted.copy), 6.0, 1e-9);
}

// A length of the assembly pasted into the subassembly made the work part in it
// (its occurrence the work occurrence), its curve pasted as itself: the copy
// reads the assembly's curve through a transform that runs up from the work
// occurrence.
TEST_F(AssemblyLengths, ACurveOfTheAssemblyPastedIntoAComponentIsReadThroughAContextTransform) {
    const double ends[6] = {0, 0, 0, 6, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(a, ends, &line);
    const tag_t source = SCALAR_create_length_curve(a, kOption, line, NULL_TAG);
    PastedLength pasted;
    {
        CONTEXT_work_part_scope inS1(s1);
        CONTEXT_set_work_occ(s1Occ);
        pasted = PasteLength(source, line, line);
        CONTEXT_set_work_occ(NULL_TAG);
    }
    ASSERT_EQ(pasted.status, 0);
    ASSERT_EQ(PART_ask_part_of_object(pasted.copy), s1);
    const tag_t xform = pasted.xform, copy = pasted.copy;
    EXPECT_EQ(pasted.curve, line);
    ASSERT_NE(xform, NULL_TAG);
    EXPECT_TRUE(XFORM_is_assy_context_xform(xform));
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(copy), 6.0, 1e-9);
}

// A length measuring a curve of the subassembly through an assembly-context
// transform may update while that transform's context is whole, and not once
// the context is gone.
TEST_F(AssemblyLengths, MayUpdateOnlyWhileItsTransformsContextIsFullyLoaded) {
    const double ends[6] = {0, 0, 0, 6, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(s1, ends, &line);
    const tag_t xform = XFORM_assy_context_parms_create(NULL_TAG, OCC_establish_occurrence(s1Occ, line), kOption);
    ASSERT_NE(xform, NULL_TAG);
    const tag_t scalar = SCALAR_create_length_curve(a, kOption, line, xform);
    ASSERT_NE(scalar, NULL_TAG);
    auto* parms = static_cast<SCALAR_length_curve_parms*>(SO_ask_parms(scalar));
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    OM_delete_object(TAG_ask_pointer_of_tag(XFORM_ask_assy_context_of_xform(xform)));
    ASSERT_FALSE(XFORM_assy_context_is_fully_loaded(xform));
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
}

namespace {

using Thing = testsupport::TypedEntity<70>;

// A curve length of an assembly whose curve lies in another part, held through
// a test transform; made without evaluation (the test transforms carry no
// matrix).
class InterpartLengths : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    tag_t Length(tag_t curve, tag_t xform) {
        const tag_t scalar = SCALAR__create(assembly.Tag(), SCALAR_length_curve_parmsClassId);
        Parms(scalar)->SetCurve(curve);
        Parms(scalar)->SetXform(xform);
        return scalar;
    }
    static SCALAR_length_curve_parms* Parms(tag_t scalar) {
        return static_cast<SCALAR_length_curve_parms*>(SO_ask_parms(scalar));
    }

    testsupport::ScratchPart source{"ip_length_source.prt"};
    testsupport::ScratchPart other{"ip_length_other.prt"};
    testsupport::ScratchPart assembly{"ip_length_assy.prt"};
    testsupport::TestTransforms xforms;
};

}  // namespace

// A curve that lies elsewhere than its transform's source part is a save-as;
// one in the source part is not. Its reference may move to the source instance
// of its own transform's context only, and so may the scalar's own.
TEST_F(InterpartLengths, ASaveAsIsSeenThroughTheCurveAndItsReferenceMovesToItsOwnInstance) {
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    const tag_t instance = Thing::Create(assembly.Tag()), stranger = Thing::Create(assembly.Tag());
    xforms[xform].sourceInstance = instance;
    const tag_t curve = Thing::Create(source.Tag());
    const tag_t linked = Length(curve, xform);
    int count = 0;
    tag_t* instances = nullptr;
    tag_t* moved = nullptr;
    EXPECT_FALSE(Parms(linked)->detect_save_as(&moved, &instances, &count));
    const tag_t far = Thing::Create(other.Tag());
    const tag_t elsewhere = Length(far, xform);
    EXPECT_TRUE(Parms(elsewhere)->detect_save_as(&moved, &instances, &count));
    ASSERT_EQ(count, 1);
    // The curve in the first array, its transform's source instance in the second.
    EXPECT_EQ(moved[0], far);
    EXPECT_EQ(instances[0], instance);
    SM_free(instances);
    SM_free(moved);

    SCALAR_length_curve_parms* parms = Parms(linked);
    std::vector<tag_t> parents;
    parms->ask_parents(parents);
    const int ref = static_cast<int>(std::find(parents.begin(), parents.end(), curve) - parents.begin());
    ASSERT_LT(ref, static_cast<int>(parents.size()));
    EXPECT_TRUE(parms->can_reference_be_reassociated(parms, ref, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, ref, false, stranger));
    // A reference other than the curve's moves nowhere.
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, ref + 1, false, instance));
    OM::Object* owner = TAG_ask_pointer_of_tag(linked);
    EXPECT_TRUE(parms->can_reference_be_reassociated(owner, 0, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(owner, 0, false, stranger));
    // Asked about the owner, the reference index plays no part.
    EXPECT_TRUE(parms->can_reference_be_reassociated(owner, ref + 1, false, instance));
}
