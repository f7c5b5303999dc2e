// The start-up call: its steps in their order, what they leave behind, the entity
// checkers of matrices and B-curves, and a second call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om_check.h"
#include "calculus/evaluator.h"
#include "core/MATRIX.h"
#include "core/class_services.h"
#include "core/matrix.h"
#include "startup/startup.h"
#include "frames/CSYSTEM.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/bcurve_entities.h"
#include "core/KLINK_geom.h"
#include "instances/klink_component.h"
#include "instances/occ.h"
#include "rulelink/klink.h"
#include "splines/BCURVE.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/records.h"

using testsupport::ScratchPart;

namespace {

class Startup : public ::testing::Test {
protected:
    void SetUp() override { LIBFIGUR_init_zwufun(); }
    tag_t Matrix(const double rows[6]) {
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        const tag_t matrix = RM_part_create_matrix(part, identity);
        MATRIX_set_raw_data(matrix, rows);
        return matrix;
    }
    ScratchPart scratch{"core_startup.prt"};
    const tag_t part = scratch.Tag();
};

TEST_F(Startup, StepsRunInTheirFixedOrder) {
    const std::vector<std::string> expected = {"KLINK_geom_init",
                                               "ES__geom_init",
                                               "entity checkers",
                                               "MATRIX_init_module",
                                               "CURVE_init_error_table",
                                               "SO_init_modules",
                                               "SO_PARM_UTILS_init_module",
                                               "SCALAR_init_module",
                                               "DIRR_init_module",
                                               "OFFSET_init_module",
                                               "AXIS_init_module",
                                               "XFORM_init_module",
                                               "POINT_init_module",
                                               "CURVE_init_module",
                                               "LINE_init_module",
                                               "CONIC_init_module",
                                               "ARC_init_module",
                                               "ELLIPSE_init_module",
                                               "PARABOLA_init_module",
                                               "HYPERBOLA_init_module",
                                               "BCURVE_init_module",
                                               "DAXIS_init_module",
                                               "DPLANE_init_module",
                                               "PLANE_init_module",
                                               "TTG_init_module",
                                               "CSYSTEM_init_module",
                                               "DATUM_register_reference_caches",
                                               "POINT_register_reference_cache"};
    const std::vector<const char*>& steps = LIBFIGUR_ask_startup_steps();
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.end()), expected);
    EXPECT_EQ(RM_ask_class_of_type(55, 0), Orvo::MATRIXClassId);
    EXPECT_EQ(RM_ask_class_of_type(45, 1), Orvo::CSYSTEMClassId);      // the work coordinate system
    EXPECT_EQ(RM_ask_class_of_type(45, 3), Orvo::CSYSTEM_SPHClassId);  // spherical
    EXPECT_EQ(RM_ask_class_of_type(45, 7), Orvo::CSYSTEMClassId);      // any other subtype
    EXPECT_NE(RM_ask_class_of_type(2, 0), 0);                          // points
    EXPECT_NE(RM_ask_class_of_type(217, 0), 0);                        // directions
    EXPECT_NE(RM_ask_class_of_type(215, 0), 0);                        // scalars
    EXPECT_NE(RM_ask_class_of_type(216, 0), 0);                        // offsets
    EXPECT_NE(RM_ask_class_of_type(3, 0), 0);                          // lines
    EXPECT_NE(RM_ask_class_of_type(5, 0), 0);                          // arcs
    EXPECT_NE(RM_ask_class_of_type(241, 0), 0);                        // axes
    EXPECT_NE(RM_ask_class_of_type(196, 0), 0);                        // datum axes
    EXPECT_NE(RM_ask_class_of_type(197, 0), 0);                        // datum planes
    EXPECT_NE(KLINK_ask_link_class("zw_arc", "drafting"), 0);          // rule-language links
    EXPECT_NE(KLINK_ask_link_class("zw_line", "solid_modeling"), 0);
    // Both spline classes link through the one B-curve link; components through
    // the instances library's link, for the gateway only.
    EXPECT_EQ(KLINK_ask_link_class("zw_spline_thru", "drafting"), Orvo::KLINK_bcurveClassId);
    EXPECT_EQ(KLINK_ask_link_class("zw_spline_cntl", "solid_modeling"), Orvo::KLINK_bcurveClassId);
    EXPECT_NE(Orvo::Assy::KlinkComponentClassId, 0);
    EXPECT_EQ(KLINK_ask_link_class("zw_component", "gateway"), Orvo::Assy::KlinkComponentClassId);
    EXPECT_EQ(KLINK_ask_link_class("zw_component", "drafting"), 0);
    for (int subtype : {0, 1, 101, 7}) EXPECT_NE(RM_ask_class_of_type(9, subtype), 0) << subtype;  // B-splines
    EXPECT_NE(RM_ask_class_of_type(46, 1), 0);                                                     // planes
    EXPECT_NE(RM_ask_class_of_type(71, 16), 0);                                                    // legacy faces
}

TEST_F(Startup, CurveErrorTableAndTokens) {
    EXPECT_STREQ(ERROR_ask_code_text(1710000),
                 "An error occured which has an error code of %d, but no associated error message.");
    EXPECT_STREQ(ERROR_ask_code_text(1710012), "Invaid creation of arc by center, start and end point.");
    EXPECT_STREQ(ERROR_ask_code_text(1710059), "Invalid inputs found. Please report the problem.");
    int withText = 0;
    for (int code = 1710000; code < 1710100; ++code) withText += ERROR_ask_code_text(code) != nullptr;
    EXPECT_EQ(withText, 56);
    for (int code : {1710004, 1710007, 1710029, 1710030}) EXPECT_EQ(ERROR_ask_code_text(code), nullptr) << code;
    for (const char* token : {"curve_ui", "curve_ui_cs2", "curve_ui_capt", "curve_ui_line", "curve_ui_arc",
                              "curve_ui_undo", "curve_ui_constraints"})
        EXPECT_TRUE(RDEBUG_is_token_registered(token)) << token;
    CURVE_init_error_table();  // reached again: registers nothing (a second range would be refused)
    // The table's range is the 5000 codes from 1710000: its last code is taken, the
    // next one is free for another range.
    EXPECT_EQ(testsupport::CodeOf([] { ERROR_register_decoder_fn(1714999, 1, ERROR_decode_in_table, nullptr); }),
              Orvo::Error::kInternalErrorCode);
    EXPECT_EQ(testsupport::CodeOf([] { ERROR_register_decoder_fn(1715000, 1, ERROR_decode_in_table, nullptr); }), 0);
}

TEST_F(Startup, MatrixChecker) {
    const double good[6] = {0, 1, 0, -1, 0, 0};
    const double skew[6] = {1, 0, 0, 0.5, 1, 0};
    EXPECT_EQ(RM_check_entity(Matrix(good)).status, 0);

    const tag_t bad = Matrix(skew);
    RM_uncondemn_entity(bad);  // alive
    const RM_check_result_s result = RM_check_entity(bad);
    EXPECT_EQ(result.status, 5);
    ASSERT_EQ(result.messages.size(), 2u);
    EXPECT_EQ(result.messages[0], "Matrix entity " + std::to_string(bad) + " is alive");
    EXPECT_EQ(result.messages[1], "Matrix entity " + std::to_string(bad) + " is not ortho-normal");

    // Client data is a bad parameter, reported before the matrix is looked at.
    OM_check_control_s control;
    int clientData = 0;
    {
        Orvo::OM::CheckScope scope(&control);
        EXPECT_EQ(check_matrix(Matrix(good), &control, &clientData), 5);
    }
    EXPECT_EQ(control.messages, std::vector<std::string>{"Bad parameter passed to check_matrix"});

    // A sound matrix that another entity links to is suspicious; so is one that
    // holds a link itself.
    const tag_t linked = Matrix(good);
    const tag_t holder = Matrix(good);
    RM_add_link(holder, RM__record_type_codes[4], linked, RM__record_type_codes[5]);
    for (const tag_t matrix : {linked, holder}) {
        const RM_check_result_s links = RM_check_entity(matrix);
        EXPECT_EQ(links.status, 4);
        ASSERT_EQ(links.messages.size(), 1u);
        EXPECT_EQ(links.messages[0], "Matrix entity " + std::to_string(matrix) + " has RM links");
    }
    // Only links count: a sound matrix that carries some other record passes.
    const tag_t withRecord = Matrix(good);
    rm207(withRecord, RM__record_type_codes[2], 1);
    EXPECT_EQ(RM_check_entity(withRecord).status, 0);

    // A part of release 14 is never examined.
    ScratchPart old("core_startup_old.prt");
    OM_set_int(TAG_ask_pointer_of_tag(old.Tag()), Orvo::PART_part::releaseAttId, 14);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tag_t oldMatrix = RM_part_create_matrix(old.Tag(), identity);
    MATRIX_set_raw_data(oldMatrix, skew);
    EXPECT_EQ(check_matrix(oldMatrix, &control, nullptr), 0);
    EXPECT_EQ(check_matrix(oldMatrix, &control, &clientData), 5);
    // Release 15 is the first whose matrices are examined.
    OM_set_int(TAG_ask_pointer_of_tag(old.Tag()), Orvo::PART_part::releaseAttId, 15);
    EXPECT_EQ(check_matrix(oldMatrix, &control, nullptr), 5);
}

// The library's splines evaluate through the class table, so
// a sound one passes the B-spline checker.
TEST_F(Startup, SplinesOfTheLibraryPassTheBCurveChecker) {
    testsupport::Curve record(testsupport::QuarterCircle());
    tag_t spline = NULL_TAG;
    ASSERT_EQ(k0990c(record.get(), &spline), 0);
    EXPECT_EQ(TAG_ask_pointer_of_tag(spline)->GetClassId(), Orvo::BCURVEClassId);
    EXPECT_EQ(RM_check_entity(spline).status, 0);
}

// B-curve entities of the test: every curve asked for, an occurrence's too, holds a
// pole that is not finite.
using BCurve = testsupport::TypedEntity<9>;
CALC_CURVE_struct_s* BrokenCurves(unsigned int) {
    BCURVE_DATA* record = testsupport::QuarterCircle();
    CALC_CURVE_struct_s* curve = ev09p1(record);
    record->poles[0] = NAN;
    return curve;
}

TEST_F(Startup, BCurveCheckerLeavesOccurrencesAlone) {
    EVC_set_curve_resolver(BrokenCurves);
    const tag_t curve = BCurve::Create(part);
    const RM_check_result_s result = RM_check_entity(curve);
    EXPECT_EQ(result.status, 5);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0], "B-spline " + std::to_string(curve) + " has invalid data");
    ScratchPart assembly("core_startup_assembly.prt");
    const tag_t occ = testsupport::OccurrenceIn(assembly.Tag(), part, curve, 1.0);
    OM_check_control_s control;
    EXPECT_EQ(check_bcurve(occ, &control, nullptr), 0);
    CLASS_install_host_hooks();
}

// The start-up runs once: a second call installs no checker twice.
TEST_F(Startup, ASecondCallChangesNothing) {
    const double skew[6] = {1, 0, 0, 0.5, 1, 0};
    const tag_t bad = Matrix(skew);
    const std::size_t messages = RM_check_entity(bad).messages.size();
    LIBFIGUR_init_zwufun();
    EXPECT_EQ(RM_check_entity(bad).messages.size(), messages);
    EXPECT_EQ(messages, 1u);
}

}  // namespace
