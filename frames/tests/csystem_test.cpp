// Coordinate systems: made on a frame and following it through update and undo
// (a frame that is no orthonormal frame leaves a stale system reported as
// unchanged), the matrices each update replaces, the local frames of cylindrical
// and spherical systems, labels, the display scale and datum flag, rule text and
// rule instances, copies, and save and load.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/callback.h"
#include "bedrock/memory.h"
#include "bedrock/text.h"
#include "bedrock/om_undo.h"
#include "core/KLINK_geom.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/ap_types.h"
#include "docu/docunav.h"
#include "docu/docunav_folder.h"
#include "docu/errors.h"
#include "docu/es_layer.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docu/xfer.h"
#include "frames/CSYSTEM.h"
#include "frames/csystem.h"
#include "frames/dirr.h"
#include "frames/xform_offset_rotate.h"
#include "frames/xform_points_dirs.h"
#include "instances/context.h"
#include "numera/mtx.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "show/datum_view.h"
#include "show/entity_display.h"
#include "show/screen_points.h"
#include "show/show.h"
#include "show/views.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "timeline/datum_features.h"
#include "timeline/face_features.h"
#include "xforms/xform.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CountOfType;
using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-12;
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class Csystems : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override {
        CONTEXT_set_root_part_quiet(part.Tag());
        CONTEXT_set_work_part(part.Tag());
    }

    tag_t Frame(Point3 origin, Vector3 x, Vector3 y) {
        return XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &origin, &x, &y, 1.0);
    }
    tag_t Fixed(Point3 origin, const double matrix[9], int subtype = 0) {
        tag_t csys = NULL_TAG;
        ES__create_csys_of_subtype(origin.data(), matrix, subtype, &csys);
        return csys;
    }
    static CSYSTEM* Of(tag_t csys) { return static_cast<CSYSTEM*>(TAG_ask_pointer_of_tag(csys)); }
    static void Move(tag_t frame, Point3 origin, Vector3 x, Vector3 y) {
        XFORM_set_point(frame, &origin);
        XFORM_set_xy_directions(frame, &x, &y);
        UPDATE_log_entity_changed(frame);
        EXPECT_EQ(UPDATE_do_update(), 0);
    }
    static void ExpectPlaced(tag_t csys, Point3 origin, const double rows[9]) {
        double o[3], m[9];
        ES_ask_csys_origin(csys, o);
        ExpectNear3(o, origin.x, origin.y, origin.z, kClose);
        ES_ask_matrix_values_of_entity(csys, m);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], rows[i], kClose) << i;
    }

    testsupport::ScratchPart part{"csystems.prt"};
};

// Rows of the frame with X along y and Y along -x.
const double kTurned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

TEST_F(Csystems, MadeOnAFrameFollowItThroughUpdateAndUndo) {
    const tag_t frame = Frame({1, 2, 3}, {1, 0, 0}, {0, 1, 0});
    const struct {
        tag_t (*create)(tag_t, SO_update_option_t, tag_t);
        int subtype, classId;
    } kinds[] = {{&CSYSTEM_xform_create, 0, CSYSTEMClassId},
                 {&CSYSTEM_CYL_xform_create, 2, CSYSTEM_CYLClassId},
                 {&CSYSTEM_SPH_xform_create, 3, CSYSTEM_SPHClassId}};
    std::vector<tag_t> made;
    for (const auto& kind : kinds) {
        const tag_t csys = kind.create(part.Tag(), SO_update_within_modeling, frame);
        EXPECT_EQ(RM_ask_entity_subtype(csys), kind.subtype);
        EXPECT_EQ(TAG_ask_pointer_of_tag(csys)->GetClassId(), kind.classId);
        EXPECT_TRUE(RM_ask_alive_state(csys));
        EXPECT_EQ(static_cast<CSYSTEM_xform_parms*>(SO_ask_parms(csys))->ask_xform(), frame);
        ExpectPlaced(csys, {1, 2, 3}, kIdentity);
        made.push_back(csys);
    }
    const OM_undo_mark_t mark = OM_set_undo_mark();
    Move(frame, {4, 5, 6}, {0, 1, 0}, {-1, 0, 0});
    for (const tag_t csys : made) ExpectPlaced(csys, {4, 5, 6}, kTurned);
    Point3 origin;
    const MTX3_s m = Of(made[0])->GetOriginMatrix(&origin);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], kTurned[i], kClose);
    OM_rollback_to_mark(mark);
    for (const tag_t csys : made) ExpectPlaced(csys, {1, 2, 3}, kIdentity);

    // The definition keeps its frame from being deleted under it.
    auto* parms = static_cast<CSYSTEM_xform_parms*>(SO_ask_parms(made[0]));
    bool allow = true;
    parms->allow_delete(parms, CSYSTEM_xform_parms::xformAttId, nullptr, &allow);
    EXPECT_FALSE(allow);

    // Below the coordinate system the navigator shows what the transform's
    // definition shows: the point and the direction of a frame made from them,
    // each in its labelled folder.
    tag_t point = NULL_TAG;
    const double at[3] = {0, 0, 0};
    ES_create_point_in_part(part.Tag(), at, &point);
    const tag_t direction = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    const tag_t defined = XFORM_create_point_x_dir(part.Tag(), SO_update_within_modeling, point, direction, NULL_TAG);
    const tag_t onDefined = CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, defined);
    auto* shown = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(onDefined));
    shown->get_navigator_substructure(shown);
    const std::vector<DOCUNAV_folder_s> folders = DOCUNAV_ask_folders(shown);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].label, "Origin");
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folders[0].folder), std::vector<tag_t>{point});
    EXPECT_EQ(folders[1].label, "X Axis");
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folders[1].folder), std::vector<tag_t>{direction});
    auto* plain = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(made[0]));
    plain->get_navigator_substructure(plain);
    EXPECT_TRUE(DOCUNAV_ask_folders(plain).empty());  // a frame of no definition shows nothing

    // Something that is no frame is refused before anything is made.
    const int before = CountOfType(part.Tag(), ES_CSYS_TYPE);
    EXPECT_EQ(testsupport::CodeOf([&] { CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, made[0]); }),
              CSYSTEM_ERR_NOT_A_XFORM);
    EXPECT_EQ(CountOfType(part.Tag(), ES_CSYS_TYPE), before);
}

// Each evaluation makes a new matrix and reports "changed" without comparing;
// the replaced matrix is deleted, so repeated updates leave the count of
// matrices as it was.
TEST_F(Csystems, EveryUpdateReplacesTheMatrixAndDropsTheOldOne) {
    const tag_t frame = Frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t csys = CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, frame);
    const tag_t first = ES_ask_matrix_tag_of_entity(csys);
    EXPECT_EQ(static_cast<CSYSTEM_parms*>(SO_ask_parms(csys))->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_NE(ES_ask_matrix_tag_of_entity(csys), first);
    EXPECT_EQ(UPDATE_do_update(), 0);
    const int matrices = CountOfType(part.Tag(), ES_MATRIX_TYPE);
    for (int i = 0; i < 100; ++i) Move(frame, {double(i), 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(CountOfType(part.Tag(), ES_MATRIX_TYPE), matrices);
    ExpectPlaced(csys, {99, 0, 0}, kIdentity);
}

// A mirrored (left-handed) frame is no orthonormal frame: creation on it is refused with the
// matrix service's error; an update meeting it keeps the former placement and
// answers "unchanged" (not "failed"), so the system stays stale.
TEST_F(Csystems, AFrameThatIsNotOrthonormal) {
    // A mirrored frame, and one whose Y falls onto its X (no frame at all).
    const MTX4_s collapse = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t collapsing = Frame({1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    const tag_t kept = CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, collapsing);
    XFORM_transform(collapsing, &collapse);
    EXPECT_EQ(static_cast<CSYSTEM_parms*>(SO_ask_parms(kept))->update_so(SO_update_mode_normal), SO_update_unchanged);
    ExpectPlaced(kept, {1, 0, 0}, kTurned);
    const int systems = CountOfType(part.Tag(), ES_CSYS_TYPE);
    EXPECT_EQ(testsupport::CodeOf([&] { CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, collapsing); }),
              ES_ERR_NOT_ORTHONORMAL);
    EXPECT_EQ(CountOfType(part.Tag(), ES_CSYS_TYPE), systems);

    const tag_t frame = Frame({1, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t csys = CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, frame);
    const MTX4_s mirror = {1, 0, 0, 2, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    XFORM_transform(frame, &mirror);
    EXPECT_EQ(static_cast<CSYSTEM_parms*>(SO_ask_parms(csys))->update_so(SO_update_mode_normal), SO_update_unchanged);
    UPDATE_log_entity_changed(frame);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectPlaced(csys, {1, 0, 0}, kIdentity);

    const int before = CountOfType(part.Tag(), ES_CSYS_TYPE);
    EXPECT_EQ(testsupport::CodeOf([&] { CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, frame); }),
              ES_ERR_NOT_ORTHONORMAL);
    EXPECT_EQ(CountOfType(part.Tag(), ES_CSYS_TYPE), before);
}

TEST_F(Csystems, LocalFramesOfCylindricalAndSphericalSystems) {
    const tag_t cyl = Fixed({1, 1, 0}, kIdentity, 2);
    const tag_t sph = Fixed({1, 1, 0}, kIdentity, 3);
    const tag_t cart = Fixed({1, 1, 0}, kTurned, 0);
    const tag_t raised = Fixed({1, 1, 4}, kIdentity, 3);
    const double kAlongX[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};  // Z along global x
    const tag_t sideways = Fixed({1, 1, 4}, kAlongX, 2);
    const double h = 1 / std::sqrt(2.0);
    const double kSidewaysRadial[9] = {0, h, h, 0, -h, h, 1, 0, 0};  // cylindrical at (1, 2, 5): r = (0, 1, 1)/sqrt 2
    const double kRadialX[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};         // cylindrical at (1, 2, 5): r = +y
    const double kSphereOnZ[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};        // spherical on +Z: phi = Y
    const double kSphereEquator[9] = {0, 1, 0, -1, 0, 0, 0, 0, -1};  // spherical at (1, 2, 0): r = +y
    const struct {
        tag_t csys;
        Point3 at;
        const double* rows;
    } cases[] = {
        {cyl, {1, 1, 0}, kIdentity},             // the origin: the system's own frame
        {cyl, {1, 1, 7}, kIdentity},             // on the Z axis
        {cyl, {1, 2, 5}, kRadialX},              // x radial, y tangential, z the axis
        {sph, {1, 1, 0}, kIdentity},             // the origin
        {sph, {1, 1, 3}, kSphereOnZ},            // on the Z axis: the system's Y is the azimuth
        {sph, {1, 2, 0}, kSphereEquator},        // x = theta x phi, y = phi, z = theta
        {raised, {1, 2, 4}, kSphereEquator},     // r runs from the origin, here off z = 0
        {sideways, {1, 2, 5}, kSidewaysRadial},  // the radial of an axis along x, from an origin off z = 0
        {cart, {9, 9, 9}, kTurned},              // Cartesian: the same frame everywhere
    };
    for (const auto& c : cases) {
        MTX3_s m;
        Of(c.csys)->GetXFormMatrix(c.at, &m);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], c.rows[i], kClose) << "at " << c.at.y << "," << c.at.z;
    }
    const Vector3 global = Of(cyl)->ConvertLocalVectorToGlobal({1, 0, 0}, {1, 2, 5});
    ExpectNear3(global.data(), 0, 1, 0, kClose);
}

// Three plain systems and a work coordinate system in a part whose first
// application type labels them: the scans number the plain ones 1, 2, 3 in
// cycle order and never the work system; the numbering is undone with its mark.
TEST_F(Csystems, LabelsAreGivenOnFirstDemand) {
    const int labelled[] = {3, 1};
    AP_set_types(part.Tag(), 2, labelled);
    const tag_t a = Fixed({0, 0, 0}, kIdentity), b = Fixed({1, 0, 0}, kIdentity), c = Fixed({2, 0, 0}, kIdentity);
    const tag_t work = Fixed({3, 0, 0}, kIdentity);
    ES_fixup_csys_in_part(work);
    ASSERT_EQ(RM_ask_entity_subtype(work), ES_CSYS_WORK);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    EXPECT_EQ(CSYSTEM::GetHighestLabelInPart(NULL_TAG), 3);
    EXPECT_EQ(Of(a)->GetCsysLabel(), 1);
    EXPECT_EQ(Of(b)->GetCsysLabel(), 2);
    EXPECT_EQ(Of(c)->GetCsysLabel(), 3);
    EXPECT_EQ(Of(work)->GetCsysLabel(), 0);
    EXPECT_FALSE(Of(work)->HasLabel());
    EXPECT_EQ(CSYSTEM::GetLowestLabelInPart(part.Tag()), 1);
    EXPECT_EQ(CSYSTEM::GetNextValidLabelInPart(part.Tag()), 4);
    EXPECT_EQ(CSYSTEM::GetCsysByLabelInPart(part.Tag(), 2), b);
    EXPECT_EQ(CSYSTEM::GetCsysByLabelInPart(part.Tag(), 9), NULL_TAG);
    OM_rollback_to_mark(mark);
    EXPECT_FALSE(Of(a)->HasLabel());

    // Asked directly, an unlabelled system takes the next label; a new one after
    // the others.
    Of(b)->SetLabel(7);
    EXPECT_EQ(Of(a)->GetCsysLabel(), 8);  // the scan numbers a 8 and c 9, in cycle order after b's 7
    EXPECT_EQ(Of(c)->GetCsysLabel(), 9);
    EXPECT_EQ(CSYSTEM::GetLowestLabelInPart(part.Tag()), 7);

    // A part whose first application type is another one labels nothing.
    const int unlabelled[] = {1, 3};
    AP_set_types(part.Tag(), 2, unlabelled);
    const tag_t d = Fixed({4, 0, 0}, kIdentity);
    EXPECT_EQ(Of(d)->GetCsysLabel(), 0);
    EXPECT_FALSE(Of(d)->HasLabel());
    AP_set_types(part.Tag(), 0, nullptr);
}

// Asked for its lowest label first, a labelled part numbers its unlabelled
// systems in cycle order and answers the first number given; with no system to
// number it answers 0.
TEST_F(Csystems, TheLowestLabelNumbersUnlabelledSystemsFirst) {
    const int labelled[] = {4};
    AP_set_types(part.Tag(), 1, labelled);
    EXPECT_EQ(CSYSTEM::GetLowestLabelInPart(part.Tag()), 0);
    const tag_t a = Fixed({0, 0, 0}, kIdentity), b = Fixed({1, 0, 0}, kIdentity);
    EXPECT_EQ(CSYSTEM::GetLowestLabelInPart(NULL_TAG), 1);  // no part: the work part
    EXPECT_EQ(Of(a)->GetCsysLabel(), 1);
    EXPECT_EQ(Of(b)->GetCsysLabel(), 2);
    AP_set_types(part.Tag(), 0, nullptr);
}

TEST_F(Csystems, DisplayScaleDatumFlagAndRuleText) {
    const tag_t csys = Fixed({0, 0, 0}, kIdentity);
    EXPECT_DOUBLE_EQ(CSYSTEM_ask_display_scale_factor(csys), 1.0);
    CSYSTEM_set_display_scale_factor(csys, 2.5);
    EXPECT_EQ(testsupport::CodeOf([&] { CSYSTEM_set_display_scale_factor(csys, testsupport::kNaN); }),
              CSYSTEM_ERR_INVALID_INPUT);
    EXPECT_DOUBLE_EQ(CSYSTEM_ask_display_scale_factor(csys), 2.5);
    // A frame is no coordinate system: refused.
    const tag_t notCsys = Frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(testsupport::CodeOf([&] { CSYSTEM_set_display_scale_factor(notCsys, 2.0); }), CSYSTEM_ERR_NOT_A_XFORM);
    EXPECT_EQ(testsupport::CodeOf([&] { CSYSTEM_set_datum_csys_flag(notCsys, true); }), CSYSTEM_ERR_NOT_A_XFORM);
    EXPECT_FALSE(CSYSTEM_ask_datum_csys_flag(NULL_TAG));
    CSYSTEM_set_datum_csys_flag(NULL_TAG, true);  // nothing to do
    CSYSTEM_set_datum_csys_flag(csys, true);
    EXPECT_TRUE(CSYSTEM_ask_datum_csys_flag(csys));

    char* y = nullptr;
    Of(csys)->ask_rule_text("", nullptr, nullptr, &y, nullptr);
    char* host = KQ_get_hostpointer_rule_text(csys, false);
    EXPECT_EQ(std::string(y), "zw_so_askCsystemYVector(" + std::string(host) + ")");
    SM_free(y);
    SM_free(host);
    char* journal = Of(csys)->ask_journal_class_name();
    EXPECT_STREQ(journal, "CartesianCoordinateSystem");
    SM_free(journal);
}

// The user sees the cylindrical and spherical kinds by their own (translated)
// names, a Cartesian system by its class's; a highlight hands the system to the
// context and tells the listeners of highlights (modes 0, 2) or unhighlights
// (1, 3) the highlight's value; a component of a datum coordinate system brings
// its feature along into a transfer.
TEST_F(Csystems, UserClassNamesHighlightListenersAndTheDatumFeatureInATransfer) {
    const tag_t cartesian = Fixed({0, 0, 0}, kIdentity);
    const struct {
        tag_t csys;
        const char* name;
    } names[] = {{cartesian, "CSYSTEM"},
                 {Fixed({0, 0, 0}, kIdentity, 2), nat110("Cylindrical Coordinate System")},
                 {Fixed({0, 0, 0}, kIdentity, 3), nat110("Spherical Coordinate System")}};
    for (const auto& c : names) {
        char* name = static_cast<SO*>(Of(c.csys))->ask_user_class_name();
        EXPECT_STREQ(name, c.name);
        SM_free(name);
    }

    std::vector<std::pair<char, int>> heard;
    const auto listen = [](void* data, void* client) {
        auto* calls = static_cast<std::vector<std::pair<char, int>>*>(client);
        calls->push_back({'+', static_cast<ES_csys_highlight_data_s*>(data)->id});
    };
    const auto listenOff = [](void* data, void* client) {
        auto* calls = static_cast<std::vector<std::pair<char, int>>*>(client);
        calls->push_back({'-', static_cast<ES_csys_highlight_data_s*>(data)->id});
    };
    CALLBACK_add_to_list(&ES_csys_highlight_reason, listen, &heard);
    CALLBACK_add_to_list(&ES_csys_unhighlight_reason, listenOff, &heard);
    for (int mode : {0, 1, 2, 3, 4}) {
        DSS_highlight_context_s context;
        context.id = 40 + mode;
        context.mode = mode;
        static_cast<RM_displayable_entity*>(Of(cartesian))->highlight(&context);
        EXPECT_EQ(context.entities, std::vector<tag_t>{cartesian}) << mode;
    }
    CALLBACK_remove_from_list(&ES_csys_highlight_reason, listen, &heard);
    CALLBACK_remove_from_list(&ES_csys_unhighlight_reason, listenOff, &heard);
    const std::vector<std::pair<char, int>> expected{{'+', 40}, {'-', 41}, {'+', 42}, {'-', 43}};
    EXPECT_EQ(heard, expected);

    testsupport::ScratchPart other{"csystems_other.prt"};
    auto prepared = [&](tag_t csys) {
        OM_tag_map map;
        OM_xfer_data_s transfer{other.Tag(), &map};
        Of(csys)->prepare_for_xfer(nullptr, &transfer);
        return transfer.dependents;
    };
    const tag_t plainFeature = FREC_create_typed(part.Tag(), 1, FEATURE_TYPE_DATUM_PLANE);
    FREC_add_output(plainFeature, cartesian);
    EXPECT_EQ(prepared(cartesian), std::vector<tag_t>{});
    const tag_t datumCsys = FREC_create_typed(part.Tag(), 2, FEATURE_TYPE_DATUM_CSYS);
    FREC_add_output(datumCsys, cartesian);
    EXPECT_EQ(DATUM_CSYS_ask_feature_of_component(cartesian), datumCsys);
    EXPECT_EQ(prepared(cartesian), std::vector<tag_t>{datumCsys});
}

// The fit takes the three axes' screen points at half the screen unit from the
// origin, in X, Y, Z order; placed in the view they reach as far as the box.
// Area selection decides by the origin alone: a decided point test answers, an
// undecided one leaves it to the area's closing test; the attention point is the
// origin.
TEST_F(Csystems, SelectionAndAttentionTakeTheOrigin) {
    const tag_t csys = Fixed({1, 2, 3}, kTurned);
    struct Probe {
        int answer;
        double seen[3];
        bool closed;
        int reserved = -1, mode = -1;  // what the closing test was handed
    };
    SEL_area_test_context_s context{};
    context.point_test = [](SEL_area_test_context_s* c, const double p[3]) {
        auto* probe = static_cast<Probe*>(c->data);
        std::copy(p, p + 3, probe->seen);
        return probe->answer;
    };
    context.closing_test = [](SEL_area_test_context_s* c, int reserved, int mode) {
        auto* probe = static_cast<Probe*>(c->data);
        probe->reserved = reserved;
        probe->mode = mode;
        return probe->closed;
    };
    context.mode = SEL_AREA_MODE_CROSSING;
    const struct {
        int answer;
        bool closed, expected;
    } rows[] = {{SEL_AREA_IN, false, true},
                {SEL_AREA_OUT, true, false},
                {SEL_AREA_UNDECIDED, true, true},
                {SEL_AREA_UNDECIDED, false, false}};
    for (const auto& row : rows) {
        Probe probe{row.answer, {0, 0, 0}, row.closed};
        context.data = &probe;
        EXPECT_EQ(Of(csys)->ask_in_selection_area(&context), row.expected) << row.answer << row.closed;
        ExpectNear3(probe.seen, 1, 2, 3, 0.0);
        if (row.answer == SEL_AREA_UNDECIDED) {
            EXPECT_EQ(probe.reserved, 0);
            EXPECT_EQ(probe.mode, SEL_AREA_MODE_CROSSING);
        }
    }

    DSS_attention_point_context_s attention{};
    const double cursor[3] = {9, 9, 9};
    DSS_init_attention_point_context(&attention, cursor);
    EXPECT_TRUE(Of(csys)->ask_attention_point(&attention));
    ExpectNear3(attention.point, 1, 2, 3, 0.0);
}

// Subtypes other than the four known ones are plain Cartesian systems: the
// class of the type and subtype says so.
TEST_F(Csystems, AnUnknownSubtypeIsACartesianSystem) {
    const tag_t csys = Fixed({0, 0, 0}, kIdentity, 7);
    EXPECT_EQ(RM_ask_entity_subtype(csys), 7);
    EXPECT_EQ(TAG_ask_pointer_of_tag(csys)->GetClassId(), CSYSTEMClassId);
    const struct {
        int subtype, classId;
    } mapped[] = {{0, CSYSTEMClassId},
                  {1, CSYSTEMClassId},
                  {2, CSYSTEM_CYLClassId},
                  {3, CSYSTEM_SPHClassId},
                  {7, CSYSTEMClassId}};
    for (const auto& m : mapped) EXPECT_EQ(RM_ask_class_of_type(ES_CSYS_TYPE, m.subtype), m.classId) << m.subtype;
}

TEST_F(Csystems, ScreenPointsForFitsMatchTheBox) {
    const tag_t csys = Fixed({1, 2, 3}, kTurned);
    EXPECT_TRUE(Of(csys)->HasScreenSizeGeometry());
    Display::Fit fit;
    Of(csys)->AddScreenPointsToFit(nullptr, nullptr, &fit);
    ASSERT_EQ(fit.ScreenPoints().size(), 3u);
    for (int row = 0; row < 3; ++row) {
        ExpectNear3(fit.ScreenPoints()[row].Anchor(), 1, 2, 3, 0.0);
        ExpectNear3(fit.ScreenPoints()[row].Offset(), 0.5 * kTurned[3 * row], 0.5 * kTurned[3 * row + 1],
                    0.5 * kTurned[3 * row + 2], 0.0);
    }
    ASSERT_TRUE(DISP_set_active_view_scale(4.0));
    VIEW_base* view = DSS_VIEW_open("csystem fit");
    DSS_FIT_box_s fitBox;
    DSS_FIT_init_box(&fitBox);
    fit.WidenBox(view, nullptr, &fitBox);
    BOX3_s box;
    BOX3_init_empty(&box);
    ASSERT_TRUE(Of(csys)->ask_box_in_view(view, nullptr, &box));
    const double fromFit[6] = {fitBox.low[0],  fitBox.high[0], fitBox.low[1],
                               fitBox.high[1], fitBox.low[2],  fitBox.high[2]};
    const double fromBox[6] = {box.min_x, box.max_x, box.min_y, box.max_y, box.min_z, box.max_z};
    // The axes' ends lie 2 from the origin along (0, 1, 0), (-1, 0, 0) and
    // (0, 0, 1): both reach x -1 to 1, y 2 to 4, z 3 to 5.
    const double expected[6] = {-1, 1, 2, 4, 3, 5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(fromFit[i], expected[i], kClose) << i;
        EXPECT_NEAR(fromBox[i], expected[i], kClose) << i;
    }
    DSS_VIEW_close_all();
    DISP_set_active_view_scale(1.0);
}

// A "zw_csystem" instance makes a system at its origin with X along its X axis
// and Y made perpendicular in the plane of the two; axes that make no frame are
// refused and leave nothing behind.
TEST_F(Csystems, MadeFromARuleInstance) {
    auto instanceWith = [&](Vector3 x, Vector3 y) {
        IM::Instance* instance = IM_create_instance(part.Tag(), "zw_csystem");
        IM_set_rule_value(instance, "Origin", IM_create_point_value({1, 2, 3}));
        IM_set_rule_value(instance, "X_Axis", IM_create_vector_value(x));
        IM_set_rule_value(instance, "Y_Axis", IM_create_vector_value(y));
        return KLINK_csystemFactory::klink_csystem(instance, nullptr);
    };
    const tag_t csys = CSYSTEM_create_csys_for_klink(instanceWith({0, 2, 0}, {-1, 1, 0}));
    ExpectPlaced(csys, {1, 2, 3}, kTurned);
    EXPECT_EQ(RM_ask_entity_subtype(csys), 0);

    // The instance's values of the display attributes go to the new system; one
    // it has no value of is left as a new system has it.
    KLINK* shown = instanceWith({1, 0, 0}, {0, 1, 0});
    IM::Instance* shownInstance = OM::TagToPointer<IM::Instance>(OM_ask_tag(shown, KLINK::im_objectAttId));
    IM_set_rule_value(shownInstance, "Color", IM_create_number_value(6));
    const tag_t coloured = CSYSTEM_create_csys_for_klink(shown);
    RM_display_data_s data{};
    RM_ask_display_data(coloured, &data);
    EXPECT_EQ(data.color, 6);
    EXPECT_EQ(RM_ask_layer(coloured), RM_ask_layer(csys));
    IM_set_rule_value(shownInstance, "Layer", IM_create_number_value(9));
    EXPECT_EQ(RM_ask_layer(CSYSTEM_create_csys_for_klink(shown)), 9);

    const int before = CountOfType(part.Tag(), ES_CSYS_TYPE);
    for (const Vector3 y : {Vector3{0, 3, 0}, Vector3{0, 0, 0}}) {
        KLINK* link = instanceWith({0, 1, 0}, y);
        EXPECT_EQ(testsupport::CodeOf([&] { CSYSTEM_create_csys_for_klink(link); }), KLINK_ERR_degenerate);
    }
    EXPECT_EQ(CountOfType(part.Tag(), ES_CSYS_TYPE), before);

    // A link without rule instance, an instance without "Origin" and an origin
    // that is no number are refused too.
    KLINK* bare = KLINK_csystemFactory::klink_csystem(nullptr, nullptr);
    EXPECT_EQ(testsupport::CodeOf([&] { CSYSTEM_create_csys_for_klink(bare); }), KLINK_ERR_bad_argument);
    IM::Instance* noOrigin = IM_create_instance(part.Tag(), "zw_csystem");
    IM_set_rule_value(noOrigin, "X_Axis", IM_create_vector_value({1, 0, 0}));
    IM_set_rule_value(noOrigin, "Y_Axis", IM_create_vector_value({0, 1, 0}));
    KLINK* withoutOrigin = KLINK_csystemFactory::klink_csystem(noOrigin, nullptr);
    EXPECT_EQ(testsupport::CodeOf([&] { CSYSTEM_create_csys_for_klink(withoutOrigin); }), KLINK_ERR_no_value);
    IM_set_rule_value(noOrigin, "Origin", IM_create_point_value({testsupport::kNaN, 0, 0}));
    EXPECT_EQ(testsupport::CodeOf([&] { CSYSTEM_create_csys_for_klink(withoutOrigin); }), CSYSTEM_ERR_INVALID_INPUT);
    EXPECT_EQ(CountOfType(part.Tag(), ES_CSYS_TYPE), before);
}

// The rule-language face: "Origin", "X_Axis" and "Y_Axis" lead the attributes
// (a point and two vectors, then the displayed entity's "Color" and "Layer")
// and read the record's origin and the matrix's first
// two rows; "Origin" writes the record's origin, either axis makes the frame of
// the linked instance's two axes the system's matrix; values of the wrong kind
// are refused and tokens the table does not know go to the displayable entity.
TEST_F(Csystems, RuleAttributesReadAndWriteTheRecord) {
    IM::Instance* instance = IM_create_instance(part.Tag(), "zw_csystem");
    IM_set_rule_value(instance, "Origin", IM_create_point_value({1, 2, 3}));
    IM_set_rule_value(instance, "X_Axis", IM_create_vector_value({0, 1, 0}));
    IM_set_rule_value(instance, "Y_Axis", IM_create_vector_value({-1, 0, 0}));
    KLINK* link = KLINK_csystemFactory::klink_csystem(instance, nullptr);
    const tag_t csys = OM_ask_object_tag(link->ask_zw_object());
    ASSERT_EQ(KLINK_ask_klink_of_object(csys), link);
    CSYSTEM* object = Of(csys);

    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    object->ask_kbe_attributes(&count, &tokens, &kinds);
    ASSERT_EQ(count, 5);
    const char* names[] = {"Origin", "X_Axis", "Y_Axis", "Color", "Layer"};
    const int expectedKinds[] = {IM::kKindPoint, IM::kKindVector, IM::kKindVector, IM::kKindNumber, IM::kKindNumber};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(DFK_ask_token_name(tokens[i]), names[i]);
        EXPECT_EQ(kinds[i], expectedKinds[i]) << i;
    }
    SM_free(tokens);
    SM_free(kinds);

    auto* point = IM_create_point_value({0, 0, 0});
    auto* vector = IM_create_vector_value({0, 0, 0});
    ASSERT_EQ(object->ask_kbe_attribute_value(DFK_get_token("Origin"), point), 0);
    ExpectNear3(point->GetPoint().data(), 1, 2, 3, kClose);
    ASSERT_EQ(object->ask_kbe_attribute_value(DFK_get_token("X_Axis"), vector), 0);
    ExpectNear3(vector->GetVector().data(), 0, 1, 0, kClose);
    ASSERT_EQ(object->ask_kbe_attribute_value(DFK_get_token("Y_Axis"), vector), 0);
    ExpectNear3(vector->GetVector().data(), -1, 0, 0, kClose);
    EXPECT_EQ(object->ask_kbe_attribute_value(DFK_get_token("Origin"), vector), KLINK_ERR_wrong_kind);
    EXPECT_EQ(object->ask_kbe_attribute_value(DFK_get_token("Colour"), vector), DOCU_ERR_KBE_ATTRIBUTE);
    // The table's own answer stands even where it handled nothing.
    EXPECT_EQ(object->ask_kbe_attribute_value(DFK_get_token("Origin"), nullptr), KLINK_ERR_bad_argument);

    point->SetPoint({4, 5, 6});
    ASSERT_EQ(object->set_kbe_attribute_value(DFK_get_token("Origin"), point), 0);
    ExpectPlaced(csys, {4, 5, 6}, kTurned);
    EXPECT_EQ(object->set_kbe_attribute_value(DFK_get_token("X_Axis"), point), KLINK_ERR_wrong_kind);
    ExpectPlaced(csys, {4, 5, 6}, kTurned);

    // The instance's axes turn: X along z, Y along x.
    IM_set_rule_value(instance, "X_Axis", IM_create_vector_value({0, 0, 2}));
    IM_set_rule_value(instance, "Y_Axis", IM_create_vector_value({1, 0, 1}));
    ASSERT_EQ(object->set_kbe_attribute_value(DFK_get_token("Y_Axis"), vector), 0);
    const double turned[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    ExpectPlaced(csys, {4, 5, 6}, turned);
    OM_delete_object(point);
    OM_delete_object(vector);
}

// A copy is a system of the same subtype at the same place with the same display
// scale; without an out-pointer it is made all the same and the answer is an
// error code.
TEST_F(Csystems, CopiesInAPaste) {
    const tag_t source = Fixed({1, 2, 3}, kTurned, 2);
    CSYSTEM_set_display_scale_factor(source, 3.0);
    ES_set_layer(source, 17);
    // The display word comes along: here a bit a new system never has.
    OM_set_short(Of(source), RM_entity::statusAttId,
                 static_cast<short>(Of(source)->AskStatus() | RM_STATUS_NOT_OCCURRENCEABLE));
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    EXPECT_NE(copy, source);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), source), copy);
    EXPECT_EQ(RM_ask_layer(copy), 17);
    EXPECT_TRUE(Of(copy)->AskStatus() & RM_STATUS_NOT_OCCURRENCEABLE);
    EXPECT_EQ(RM_ask_entity_subtype(copy), 2);
    EXPECT_EQ(TAG_ask_pointer_of_tag(copy)->GetClassId(), CSYSTEM_CYLClassId);
    ExpectPlaced(copy, {1, 2, 3}, kTurned);
    EXPECT_DOUBLE_EQ(CSYSTEM_ask_display_scale_factor(copy), 3.0);
    const int before = CountOfType(part.Tag(), ES_CSYS_TYPE);
    EXPECT_EQ(Of(source)->copy_so(closure, nullptr), CSYSTEM_COPY_WITHOUT_OUTPUT);
    EXPECT_EQ(CountOfType(part.Tag(), ES_CSYS_TYPE), before + 1);
    CMCP_delete_closure(closure);
}

TEST_F(Csystems, SaveAndLoadKeepClassesDefinitionsAndLabels) {
    const tag_t frame = Frame({1, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t defined = CSYSTEM_SPH_xform_create(part.Tag(), SO_update_within_modeling, frame);
    CSYSTEM_set_display_scale_factor(defined, 4.0);
    CSYSTEM_set_datum_csys_flag(defined, true);
    Of(defined)->SetLabel(5);
    Fixed({0, 0, 0}, kTurned, 2);
    Fixed({0, 0, 0}, kIdentity, 7);

    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    tag_t sphere = NULL_TAG, cylinder = NULL_TAG, xform = NULL_TAG;
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(loaded, ES_CSYS_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, ES_CSYS_TYPE, &state)) {
        const int classId = TAG_ask_pointer_of_tag(t)->GetClassId();
        if (classId == CSYSTEM_SPHClassId) sphere = t;
        if (classId == CSYSTEM_CYLClassId) cylinder = t;
        if (RM_ask_entity_subtype(t) == 7) {
            EXPECT_EQ(classId, CSYSTEMClassId);  // any other subtype: Cartesian
        }
    }
    ASSERT_NE(sphere, NULL_TAG);
    ASSERT_NE(cylinder, NULL_TAG);
    EXPECT_DOUBLE_EQ(CSYSTEM_ask_display_scale_factor(sphere), 4.0);
    EXPECT_TRUE(CSYSTEM_ask_datum_csys_flag(sphere));
    EXPECT_EQ(Of(sphere)->GetCsysLabel(), 5);
    EXPECT_FALSE(Of(cylinder)->HasLabel());
    ExpectPlaced(cylinder, {0, 0, 0}, kTurned);
    xform = static_cast<CSYSTEM_xform_parms*>(SO_ask_parms(sphere))->ask_xform();
    ASSERT_TRUE(XFORM_is_xform(xform));
    Move(xform, {0, 0, 8}, {0, 1, 0}, {-1, 0, 0});
    ExpectPlaced(sphere, {0, 0, 8}, kTurned);
}

// The creators make the system in the part of the object given, hidden (the
// display word is left 0); the definition refuses the deletion of its frame
// through its own transform reference only, and hands extraction on to the
// transform's definition.
TEST_F(Csystems, MadeInThePartOfTheObjectGivenAndLeftHidden) {
    const tag_t frame = Frame({1, 2, 3}, {1, 0, 0}, {0, 1, 0});
    testsupport::ScratchPart other{"csystems_elsewhere.prt"};
    tag_t marker = NULL_TAG;
    const double at[3] = {0, 0, 0};
    ES_create_point_in_part(other.Tag(), at, &marker);
    const tag_t csys = CSYSTEM_xform_create(marker, SO_update_within_modeling, frame);
    CONTEXT_set_work_part(part.Tag());
    EXPECT_EQ(RM_ask_rm_part_of_entity(csys), other.Tag());
    EXPECT_EQ(RM_ask_rm_part_of_entity(ES_ask_matrix_tag_of_entity(csys)), other.Tag());
    EXPECT_EQ(rmrdsp(csys, 9), 0);

    auto* parms = static_cast<CSYSTEM_xform_parms*>(SO_ask_parms(csys));
    auto* stranger = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(frame));
    const struct {
        const char* what;
        OM::MethodicObject* referrer;
        OM::AttributeId attribute;
        bool allowed;
    } deletions[] = {{"its transform", parms, CSYSTEM_xform_parms::xformAttId, false},
                     {"another's transform reference", stranger, CSYSTEM_xform_parms::xformAttId, true},
                     {"another attribute", parms, CSYSTEM::parmsAttId, true}};
    for (const auto& d : deletions) {
        bool allow = true;
        parms->allow_delete(d.referrer, d.attribute, nullptr, &allow);
        EXPECT_EQ(allow, d.allowed) << d.what;
    }

    // A frame offset from a fixed system: its definition answers that system.
    const tag_t rotations[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    const tag_t defined = XFORM_create_offset_xform(part.Tag(), SO_update_within_modeling, Fixed({0, 0, 0}, kTurned),
                                                    NULL_TAG, NULL_TAG, rotations, NULL_TAG, 0, NULL_TAG);
    const tag_t onDefined = CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, defined);
    tag_t *parents = nullptr, *xforms = nullptr, *expected = nullptr, *expectedXforms = nullptr;
    const int count = SO_ask_parms(onDefined)->ask_extract_defining_data(&parents, &xforms);
    const int expectedCount = SO_ask_parms(defined)->ask_extract_defining_data(&expected, &expectedXforms);
    ASSERT_GT(expectedCount, 0);
    ASSERT_EQ(count, expectedCount);
    EXPECT_EQ(std::vector<tag_t>(parents, parents + count), std::vector<tag_t>(expected, expected + count));
    for (tag_t* list : {parents, xforms, expected, expectedXforms}) SM_free(list);
}

// In a part whose first application type labels nothing the scans only read the
// labels present: the lowest and the highest, nothing numbered, and no system
// answers to label 0. Once the part labels, the lowest scan numbers the
// unlabelled system after the highest label present.
TEST_F(Csystems, LabelScansOfAPartThatDoesNotLabel) {
    const tag_t b = Fixed({1, 0, 0}, kIdentity), c = Fixed({2, 0, 0}, kIdentity), a = Fixed({0, 0, 0}, kIdentity);
    Of(b)->SetLabel(7);
    Of(c)->SetLabel(5);
    EXPECT_EQ(CSYSTEM::GetLowestLabelInPart(part.Tag()), 5);
    EXPECT_EQ(CSYSTEM::GetHighestLabelInPart(part.Tag()), 7);
    EXPECT_FALSE(Of(a)->HasLabel());
    EXPECT_EQ(CSYSTEM::GetCsysByLabelInPart(part.Tag(), 0), NULL_TAG);

    const int labelled[] = {6};
    AP_set_types(part.Tag(), 1, labelled);
    EXPECT_EQ(CSYSTEM::GetLowestLabelInPart(part.Tag()), 5);
    EXPECT_EQ(Of(a)->GetCsysLabel(), 8);
    AP_set_types(part.Tag(), 0, nullptr);
}

// Rule text goes through each pointer given, any one alone; with checking on, a
// call without any pointer is an assertion, and without checking it writes
// nothing.
TEST_F(Csystems, RuleTextThroughEachPointerGiven) {
    const tag_t csys = Fixed({0, 0, 0}, kIdentity);
    char* host = KQ_get_hostpointer_rule_text(csys, false);
    const std::string name(host);
    SM_free(host);
    const char* expected[4] = {"zw_so_askCsystemPoint(", "zw_so_askCsystemXVector(", "zw_so_askCsystemYVector(",
                               "zw_so_askCsystemZVector("};
    testsupport::CheckingLevel checking(1);
    for (int only = -1; only < 4; ++only) {
        SCOPED_TRACE(only);
        char* texts[4] = {nullptr, nullptr, nullptr, nullptr};
        char** given[4];
        for (int i = 0; i < 4; ++i) given[i] = only < 0 || only == i ? &texts[i] : nullptr;
        Of(csys)->ask_rule_text("", given[0], given[1], given[2], given[3]);
        for (int i = 0; i < 4; ++i) {
            if (!given[i]) continue;
            ASSERT_NE(texts[i], nullptr) << i;
            EXPECT_EQ(std::string(texts[i]), expected[i] + name + ")");
            SM_free(texts[i]);
        }
    }
    const std::string text = testsupport::RaisedText(
        Error::kAssertionFailedCode, [&] { Of(csys)->ask_rule_text("", nullptr, nullptr, nullptr, nullptr); });
    EXPECT_NE(text.find("point_rule_text || x_vector_rule_text"), std::string::npos) << text;
    testsupport::CheckingLevel quiet(0);
    Of(csys)->ask_rule_text("", nullptr, nullptr, nullptr, nullptr);
}

// Without a view, or in a view whose fits leave screen-sized geometry out, the
// box takes the origin alone, carried through the transform given.
TEST_F(Csystems, TheBoxWithoutScreenGeometryIsTheOriginCarried) {
    const tag_t csys = Fixed({1, 2, 3}, kTurned);
    const MTX4_s shift = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    VIEW_base* view = DSS_VIEW_open("csystem box");
    const struct {
        VIEW_base* view;
        bool include;
    } cases[] = {{nullptr, true}, {view, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.include);
        DSS_FIT_set_include_screen_size_geometry(c.include);
        BOX3_s box;
        BOX3_init_empty(&box);
        ASSERT_TRUE(Of(csys)->ask_box_in_view(c.view, &shift, &box));
        const double got[6] = {box.min_x, box.max_x, box.min_y, box.max_y, box.min_z, box.max_z};
        const double expected[6] = {11, 11, 22, 22, 33, 33};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], expected[i], kClose) << i;
    }
    DSS_FIT_set_include_screen_size_geometry(true);
    DSS_VIEW_close_all();
}

// Each name a system answers is a new copy the caller frees; the user names
// are translated.
TEST_F(Csystems, NamesAreNewCopies) {
    const tag_t cartesian = Fixed({0, 0, 0}, kIdentity), cylindrical = Fixed({0, 0, 0}, kIdentity, 2),
                spherical = Fixed({0, 0, 0}, kIdentity, 3);
    const struct {
        const char* what;
        std::function<char*()> ask;
        const char* text;
    } cases[] = {
        {"icon", [&] { return Of(cartesian)->ask_icon_name(); }, "csys"},
        {"rule class", [&] { return Of(cartesian)->ask_kbe_class_name(); }, "zw_csystem"},
        {"journal, cartesian", [&] { return Of(cartesian)->ask_journal_class_name(); }, "CartesianCoordinateSystem"},
        {"journal, cylindrical", [&] { return Of(cylindrical)->ask_journal_class_name(); },
         "CylindricalCoordinateSystem"},
        {"journal, spherical", [&] { return Of(spherical)->ask_journal_class_name(); }, "SphericalCoordinateSystem"},
        {"user, cylindrical", [&] { return static_cast<SO*>(Of(cylindrical))->ask_user_class_name(); }, "Zylinder-KS"},
        {"user, spherical", [&] { return static_cast<SO*>(Of(spherical))->ask_user_class_name(); }, "Kugel-KS"},
    };
    // The user names are translated.
    const NAT_text_entry_s translated[] = {{"Cylindrical Coordinate System", "Zylinder-KS"},
                                           {"Spherical Coordinate System", "Kugel-KS"}};
    NAT_register_texts(translated, 2);
    for (const auto& c : cases) {
        char* first = c.ask();
        char* second = c.ask();
        EXPECT_STREQ(first, c.text) << c.what;
        EXPECT_NE(first, second) << c.what;
        SM_free(first);
        SM_free(second);
    }
    const NAT_text_entry_s untranslated[] = {{"Cylindrical Coordinate System", "Cylindrical Coordinate System"},
                                             {"Spherical Coordinate System", "Spherical Coordinate System"}};
    NAT_register_texts(untranslated, 2);
}

// Writing an axis needs the system's rule instance and axes that make a frame:
// a system without a link, or a link whose axes run together, answers the
// error and keeps its matrix.
TEST_F(Csystems, WritingAnAxisNeedsTheLinkedInstancesFrame) {
    const tag_t fixed = Fixed({1, 2, 3}, kTurned);
    auto* vector = IM_create_vector_value({1, 0, 0});
    EXPECT_EQ(Of(fixed)->set_kbe_attribute_value(DFK_get_token("X_Axis"), vector), KLINK_ERR_bad_argument);
    ExpectPlaced(fixed, {1, 2, 3}, kTurned);

    IM::Instance* instance = IM_create_instance(part.Tag(), "zw_csystem");
    IM_set_rule_value(instance, "Origin", IM_create_point_value({1, 2, 3}));
    IM_set_rule_value(instance, "X_Axis", IM_create_vector_value({0, 1, 0}));
    IM_set_rule_value(instance, "Y_Axis", IM_create_vector_value({-1, 0, 0}));
    KLINK* link = KLINK_csystemFactory::klink_csystem(instance, nullptr);
    const tag_t linked = OM_ask_object_tag(link->ask_zw_object());
    ExpectPlaced(linked, {1, 2, 3}, kTurned);
    EXPECT_EQ(rmrdsp(linked, 9), 0);
    IM_set_rule_value(instance, "Y_Axis", IM_create_vector_value({0, 3, 0}));
    EXPECT_EQ(Of(linked)->set_kbe_attribute_value(DFK_get_token("X_Axis"), vector), KLINK_ERR_degenerate);
    ExpectPlaced(linked, {1, 2, 3}, kTurned);
    OM_delete_object(vector);

    // What the rule layer copied out of the instance for the creation is gone,
    // display attributes included.
    IM_set_rule_value(instance, "Color", IM_create_number_value(5));
    IM_set_rule_value(instance, "Layer", IM_create_number_value(8));
    const std::size_t objects = OM_ask_object_count();
    Fixed({0, 0, 0}, kIdentity);
    const std::size_t plain = OM_ask_object_count() - objects;
    IM_set_rule_value(instance, "Y_Axis", IM_create_vector_value({-1, 0, 0}));
    const std::size_t before = OM_ask_object_count();
    CSYSTEM_create_csys_for_klink(link);
    EXPECT_EQ(OM_ask_object_count() - before, plain);
}

// An occurrence answers its prototype's display scale and datum flag.
TEST_F(Csystems, AnOccurrenceAnswersItsPrototypesSettings) {
    const tag_t csys = Fixed({1, 2, 3}, kTurned);
    CSYSTEM_set_display_scale_factor(csys, 2.5);
    CSYSTEM_set_datum_csys_flag(csys, true);
    testsupport::ScratchPart assembly{"csystems_assembly.prt"};
    const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), part.Tag(), csys, 5);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_DOUBLE_EQ(CSYSTEM_ask_display_scale_factor(occurrence), 2.5);
    EXPECT_TRUE(CSYSTEM_ask_datum_csys_flag(occurrence));
    CONTEXT_set_work_part(part.Tag());
    CONTEXT_set_root_part_quiet(part.Tag());
}

// A fixed system that has lost its matrix entity has the identity orientation
// and leaves a note; a box asked through a transform that maps the origin to no
// number fails, with a line in the log when checking.
TEST_F(Csystems, AMissingMatrixAndAFailedBox) {
    const tag_t bare = Fixed({1, 2, 3}, kTurned);
    ES_replace_matrix_of_entity(bare, NULL_TAG);
    ASSERT_EQ(ES_ask_matrix_tag_of_entity(bare), NULL_TAG);
    MTX3_s m;
    Point3 origin;
    const std::string note = testsupport::LogAt(0, [&] { m = Of(bare)->GetOriginMatrix(&origin); });
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], kIdentity[i]) << i;
    ExpectNear3(origin.data(), 1, 2, 3, 0.0);
    EXPECT_NE(note.find("Error attempting to find the local coordinate system. Tag = " + std::to_string(bare)),
              std::string::npos)
        << note;

    const tag_t csys = Fixed({1, 2, 3}, kTurned);
    const double nan = testsupport::kNaN;
    const MTX4_s lost = {1, 0, 0, nan, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const int level : {0, 1}) {
        BOX3_s box;
        BOX3_init_empty(&box);
        bool answer = true;
        const std::string log = testsupport::LogAt(level,
                                                   [&] { answer = Of(csys)->ask_box_in_view(nullptr, &lost, &box); });
        EXPECT_FALSE(answer) << level;
        EXPECT_EQ(log.find("CSYSTEM::ask_box_in_view: Failed for tag") != std::string::npos, level > 0) << log;
    }
}

}  // namespace
