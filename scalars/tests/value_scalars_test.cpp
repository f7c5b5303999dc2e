// Value scalars: expressions (numbers and, flipping at every update, texts),
// extracted scalars and their scales, reciprocals (negative values refused),
// curve parameters of points, face diagonals with occurrences, and the legacy
// area and volume definitions that always fail.
#include <gtest/gtest.h>

#include <cmath>

#include "bedrock/error.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/ARC.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "docutools/solid.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/splines.h"
#include "timeline/cmcp.h"
#include "tvkernel/tvkernel.h"
#include "xforms/xform.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::RaisedText;

namespace {

class ValueScalars : public ::testing::Test {
protected:
    // The spline family's start-up maps B-curve entities (a polyline below).
    static void SetUpTestSuite() { testsupport::StartSplines(); }
    void SetUp() override {
        SCALAR_init_module();
        XFORM_init_module();
        CONTEXT_set_root_part_quiet(part.Tag());
    }
    void TearDown() override {
        for (int b : bodies) TK_ENTITY_delete(1, &b);
    }
    tag_t Plain(double value) { return SCALAR_create_double(part.Tag(), SO_update_within_modeling, value, 0); }
    tag_t Point(double x, double y, double z) {
        const double c[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part.Tag(), c, &point);
        return point;
    }
    // A planar sheet of the given kernel size on the XY plane (or the plane of the
    // frame), as a face entity of `in`.
    tag_t Face(tag_t in, double u, double v, const TK_AXIS2_sf_s& frame = testsupport::Frame()) {
        int body = 0;
        TK_UVBOX_s box{{0, 0, u, v}};
        EXPECT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(frame), box, &body), TK_ERROR_no_errors);
        bodies.push_back(body);
        return PX_create_solid_entity(in, testsupport::FacesOf(body).at(0));
    }
    testsupport::ScratchPart part{"value_scalars.prt"};
    std::vector<int> bodies;
};

}  // namespace

TEST_F(ValueScalars, ATextExpressionFlipsTheValueAtEveryUpdate) {
    const tag_t exp = EXP_create_exp_tag(part.Tag(), "material = \"steel\"");
    const tag_t s = SCALAR_create_exp(part.Tag(), SO_update_within_modeling, exp, 0);
    EXPECT_EQ(SCALAR_ask_double(s), 1.0);  // from the stored 0
    EXPECT_EQ(SO_evaluate(s), SO_update_changed);
    EXPECT_EQ(SCALAR_ask_double(s), -1.0);
    EXPECT_EQ(SO_evaluate(s), SO_update_changed);
    EXPECT_EQ(SCALAR_ask_double(s), 1.0);
    // Only a value above 1e-10 in magnitude is negated, whatever its sign; 1e-10
    // itself gives 1.
    for (const auto& [stored, next] : {std::pair{1e-10, 1.0}, std::pair{-1e-10, 1.0}, std::pair{2e-10, -2e-10},
                                       std::pair{-2e-10, 2e-10}}) {
        SCALAR_set_double_blindly(s, stored);
        SO_evaluate(s);
        EXPECT_EQ(SCALAR_ask_double(s), next) << stored;
    }
    // A number again: the scalar follows it.
    EXPECT_EQ(EXP_edit_exp_tag(exp, "8"), 0);
    EXPECT_EQ(SO_evaluate(s), SO_update_changed);
    EXPECT_EQ(SCALAR_ask_double(s), 8.0);
    EXPECT_EQ(SO_evaluate(s), SO_update_unchanged);
    // Given an object of the part instead of the part, the scalar is made in that
    // object's part and reads the expression itself.
    const tag_t beside = SCALAR_create_exp(s, SO_update_within_modeling, exp, 0);
    EXPECT_EQ(PART_ask_part_of_object(beside), part.Tag());
    EXPECT_EQ(SCALAR_ask_exp(beside), exp);
    EXPECT_EQ(SCALAR_ask_double(beside), 8.0);
}

TEST_F(ValueScalars, ExtractedScalarsCopyTheirSourceTimesAScalarScale) {
    const tag_t source = Plain(6.0);
    const tag_t s = SCALAR_create_extract(part.Tag(), SO_update_within_modeling, source, NULL_TAG, SCALAR_dim_length);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 6.0);
    EXPECT_EQ(SCALAR_ask_dimensionality(s), SCALAR_dim_length);
    auto* parms = static_cast<SCALAR_extract_parms*>(SO_ask_parms(s));
    EXPECT_EQ(parms->ask_scalar(), source);
    // The source changes: the extract follows at the next update.
    SCALAR_set_double(source, 7.0);
    UPDATE_log_entity_changed(source);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 7.0);

    const tag_t three = Plain(3.0);
    const tag_t scaled = SCALAR_create_extract(part.Tag(), SO_update_within_modeling, source, three, 0);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(scaled), 21.0);
    // A transform scales by its scale.
    const Math::Point3 origin{1, 2, 3};
    const Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t frame = XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &origin, &x, &y, 0.5);
    const tag_t byFrame = SCALAR_create_extract(part.Tag(), SO_update_within_modeling, source, frame, 0);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(byFrame), 3.5);
    parms->SetScale(Plain(0.0));
    EXPECT_EQ(SO_evaluate(s), SO_update_changed);
    EXPECT_EQ(SCALAR_ask_double(s), 0.0);

    // Neither a transform nor a scalar: refused at evaluation, the value kept.
    parms->SetScale(EXP_create_exp_tag(part.Tag(), "w = 1"));
    const std::string text = RaisedText(SCALAR_ERR_BAD_SCALE, [&] { SO_evaluate(s); });
    EXPECT_NE(text.find("is not of class XFORM_c or SCALAR_c"), std::string::npos) << text;
    EXPECT_EQ(SCALAR_ask_double(s), 0.0);
}

TEST_F(ValueScalars, ValuesOfAPartOfOtherUnitsAreReadInTheScalarsUnits) {
    testsupport::ScratchPart inches("value_scalars_inch.prt", PART_UNITS_INCHES);
    CONTEXT_set_work_part(part.Tag());
    struct Case {
        int dimensionality;
        double inInches, inMillimetres;
    };
    const Case cases[] = {
        {SCALAR_dim_none, 5, 5},
        {SCALAR_dim_angle, 30, 30},
        {SCALAR_dim_length, 2, 50.8},
        {SCALAR_dim_area, 2, 2 * 25.4 * 25.4},
        {SCALAR_dim_volume, 2, 2 * 25.4 * 25.4 * 25.4},
        {SCALAR_dim_mass, 1, 0.45359237},        // pound-mass to kilogram
        {SCALAR_dim_force, 1, 4.4482216152605},  // pound-force to newton
    };
    CMCP_closure* closure = CMCP_create_closure(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dimensionality);
        const tag_t source = SCALAR_create_double(inches.Tag(), SO_update_within_modeling, c.inInches,
                                                  c.dimensionality);
        const tag_t extract = SCALAR_create_extract(part.Tag(), SO_update_within_modeling, source, NULL_TAG,
                                                    c.dimensionality);
        EXPECT_NEAR(SCALAR_ask_double(extract), c.inMillimetres, 1e-12 * c.inMillimetres);
        // A copy pasted into the millimetre work part holds the value in millimetres.
        tag_t copy = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
        EXPECT_EQ(PART_ask_part_of_object(copy), part.Tag());
        EXPECT_NEAR(SCALAR_ask_double(copy), c.inMillimetres, 1e-12 * c.inMillimetres);
    }
    CMCP_delete_closure(closure);
    // A plain scale scalar of the other part is a number: taken as it is.
    const tag_t length = SCALAR_create_double(inches.Tag(), SO_update_within_modeling, 1.0, SCALAR_dim_length);
    const tag_t factor = SCALAR_create_double(inches.Tag(), SO_update_within_modeling, 3.0, SCALAR_dim_none);
    EXPECT_NEAR(SCALAR_ask_double(
                    SCALAR_create_extract(part.Tag(), SO_update_within_modeling, length, factor, SCALAR_dim_length)),
                76.2, 1e-12);
    // A point of this part is placed on a curve of the inch part in inches: 127 mm is
    // half way along a line of 10 inches.
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(inches.Tag(), ends, &line);
    EXPECT_NEAR(
        SCALAR_ask_double(SCALAR_create_curve_par(part.Tag(), SO_update_within_modeling, Point(127, 0, 0), line)), 0.5,
        1e-12);
}

TEST_F(ValueScalars, ReciprocalsRefuseEveryValueBelowTheLengthTolerance) {
    const tag_t source = Plain(0.5);
    const tag_t s = ReciprocalValueScalarParms::CreateScalar(part.Tag(), SO_update_within_modeling, source,
                                                             SCALAR_dim_length);
    ASSERT_TRUE(SO_is_so(s));
    EXPECT_EQ(SCALAR_ask_dimensionality(s), SCALAR_dim_length) << "the caller's dimensionality";
    EXPECT_EQ(SO_ask_parms(s)->GetClassId(), ReciprocalValueScalarParmsClassId);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 2.0);
    // Negative values are refused too, as are zero and tiny values.
    for (double v : {-2.0, 0.0, 1e-7}) {
        SCALAR_set_double(source, v);
        EXPECT_EQ(CodeOf([&] { SO_evaluate(s); }), SCALAR_ERR_RECIPROCAL_VALUE) << v;
        EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 2.0);
    }
}

TEST_F(ValueScalars, CurveParametersRunFromZeroToOneWhateverTheCurvesRange) {
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part.Tag(), ends, &line);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    // An arc from 0.5 to 2 radians of radius 3 about the origin.
    const tag_t arc = OM_ask_object_tag(ARCFactory::object(part.Tag(), 0.5, 2.0, 3.0, {0, 0, 0},
                                                           testsupport::NewMatrix(part.Tag(), x, y), false, true));
    struct Case {
        tag_t curve;
        double px, py;
        double expected;
    };
    const Case cases[] = {
        {line, 0, 0, 0.0},
        {line, 10, 0, 1.0},
        {line, 2.5, 4, 0.25},
        {arc, 3 * std::cos(0.5), 3 * std::sin(0.5), 0.0},
        {arc, 3 * std::cos(2.0), 3 * std::sin(2.0), 1.0},
        {arc, 6 * std::cos(1.25), 6 * std::sin(1.25), 0.5},
    };
    for (const Case& c : cases) {
        const tag_t s = SCALAR_create_curve_par(part.Tag(), SO_update_within_modeling, Point(c.px, c.py, 0), c.curve);
        EXPECT_NEAR(SCALAR_ask_double(s), c.expected, 1e-9) << c.px << " " << c.py;
        EXPECT_EQ(SCALAR_ask_dimensionality(s), SCALAR_dim_none);
    }
    // A point outside the corner of a polyline (0,0)-(10,0)-(10,10) is nearest
    // the corner, a point of the curve: half way along it.
    const double knots[5] = {0, 0, 0.5, 1, 1};
    const double poles[12] = {0, 0, 0, 1, 10, 0, 0, 1, 10, 10, 0, 1};
    tag_t polyline = NULL_TAG;
    ASSERT_EQ(es0900(2, 3, 0, knots, poles, &polyline), 0);
    const tag_t corner = SCALAR_create_curve_par(part.Tag(), SO_update_within_modeling, Point(11, -1, 0), polyline);
    EXPECT_NEAR(SCALAR_ask_double(corner), 0.5, 1e-9);
    // A point whose foot lies beyond the end of the line is not on the curve.
    const tag_t beyond = SCALAR__create(part.Tag(), SCALAR_curve_par_parmsClassId);
    auto* parms = static_cast<SCALAR_curve_par_parms*>(SO_ask_parms(beyond));
    parms->SetPoint(Point(15, 1, 0));
    parms->SetCurve(line);
    const std::string text = RaisedText(SCALAR_ERR_NOT_ON_CURVE, [&] { SO_evaluate(beyond); });
    EXPECT_NE(text.find("point is not on curve"), std::string::npos) << text;
    // An object that is no curve has no parameter: the update fails.
    parms->SetPoint(Point(1, 0, 0));
    parms->SetCurve(Point(2, 0, 0));
    EXPECT_EQ(SO_evaluate(beyond), SO_update_failed);
}

TEST_F(ValueScalars, FaceDiagonalsAddTwiceEachBoxDiagonal) {
    // Sheets of 0.01 by 0.02 and 0.03 by 0.04 kernel units: 10 by 20 and 30 by 40 in
    // this millimetre part.
    const tag_t faces[] = {Face(part.Tag(), 0.01, 0.02), Face(part.Tag(), 0.03, 0.04), Point(0, 0, 0)};
    // A point among the faces has no surface: refused.
    EXPECT_EQ(
        testsupport::CodeOf([&] { SCALAR_create_faces_dbl_diag(part.Tag(), SO_update_within_modeling, 3, faces); }),
        SCALAR_ERR_INVALID_INPUT);
    const tag_t s = SCALAR_create_faces_dbl_diag(part.Tag(), SO_update_within_modeling, 2, faces);
    EXPECT_NEAR(SCALAR_ask_double(s), 2 * std::hypot(10.0, 20.0) + 2 * 50.0, 1e-6);
    EXPECT_EQ(SCALAR_ask_dimensionality(s), SCALAR_dim_none);
    // A sheet of 20 by 10 turned 30 degrees about x: its box edges have components
    // along every axis, and the diagonal is summed component by component.
    const double c = std::sqrt(3.0) / 2, sn = 0.5;
    const tag_t turned[] = {Face(part.Tag(), 0.02, 0.01, testsupport::Frame(0, 0, 0, {{0, -sn, c}}, {{1, 0, 0}}))};
    EXPECT_NEAR(SCALAR_ask_double(SCALAR_create_faces_dbl_diag(part.Tag(), SO_update_within_modeling, 1, turned)),
                2 * std::hypot(10.0, 20.0), 1e-6);
}

TEST_F(ValueScalars, OccurrenceFacesMakeAnExtractedScalarWhenUpdatedAtOnce) {
    // An assembly in inches holds the scalar; the face of this millimetre part, 30 by
    // 40, is read in inches.
    testsupport::ScratchPart assembly("value_scalars_assembly.prt", PART_UNITS_INCHES);
    CONTEXT_set_root_part_quiet(assembly.Tag());
    const tag_t face = Face(part.Tag(), 0.03, 0.04);
    const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), part.Tag(), face, 100.0);
    ASSERT_NE(occurrence, NULL_TAG);
    CONTEXT_set_work_part(assembly.Tag());

    const tag_t made = SCALAR_create_faces_dbl_diag(assembly.Tag(), SO_update_within_modeling, 1, &occurrence);
    auto* extract = static_cast<SCALAR_extract_parms*>(SO_ask_parms(made));
    ASSERT_NE(extract, nullptr);
    ASSERT_EQ(extract->GetClassId(), SCALAR_extract_parmsClassId);
    EXPECT_EQ(SCALAR_ask_dimensionality(made), SCALAR_dim_length);
    const tag_t inner = extract->GetSourceScalar();
    auto* faces = static_cast<SCALAR_faces_dbl_diag_parms*>(SO_ask_parms(inner));
    EXPECT_EQ(faces->GetFacesElem(0), face);  // the prototype
    EXPECT_NEAR(SCALAR_ask_double(made), 100.0 / 25.4, 1e-9);

    // Updated later, the scalar keeps the occurrence and is itself the answer.
    const tag_t later = SCALAR_create_faces_dbl_diag(assembly.Tag(), SO_update_after_modeling, 1, &occurrence);
    auto* kept = static_cast<SCALAR_faces_dbl_diag_parms*>(SO_ask_parms(later));
    ASSERT_EQ(kept->GetClassId(), SCALAR_faces_dbl_diag_parmsClassId);
    EXPECT_EQ(kept->GetFacesElem(0), occurrence);
}

TEST_F(ValueScalars, LegacyAreaAndVolumeScalarsFailEveryUpdate) {
    for (int classId : {SCALAR_area_parmsClassId, SCALAR_volume_parmsClassId}) {
        const tag_t s = SCALAR__create(part.Tag(), classId);
        SCALAR__set_double(s, 42.0);
        EXPECT_EQ(SO_evaluate(s), SO_update_failed);
        EXPECT_EQ(SCALAR_ask_double(s), 42.0);
    }
}

// A parent that is missing, or of another kind than the definition reads, is
// refused before anything is made; so is a scale of an extracted scalar that is
// neither a frame nor a scalar.
TEST_F(ValueScalars, AMissingParentOrOneOfAnotherKindMakesNothing) {
    const tag_t scalar = Plain(2.0), point = Point(1, 0, 0);
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part.Tag(), ends, &line);
    const tag_t face = Face(part.Tag(), 1, 2);
    const tag_t expression = EXP_create_exp_tag(part.Tag(), "value = 3");
    const auto option = SO_update_within_modeling;
    const testsupport::InputRefusalCase cases[] = {
        {"reciprocal", SCALAR_ERR_INVALID_INPUT, point,
         [&](tag_t t) { ReciprocalValueScalarParms::CreateScalar(part.Tag(), option, t, 0); }},
        {"expression", SCALAR_ERR_INVALID_INPUT, point, [&](tag_t t) { SCALAR_create_exp(part.Tag(), option, t, 0); }},
        {"extracted scalar", SCALAR_ERR_INVALID_INPUT, point,
         [&](tag_t t) { SCALAR_create_extract(part.Tag(), option, t, NULL_TAG, 0); }},
        {"point of a curve parameter", SCALAR_ERR_INVALID_INPUT, scalar,
         [&](tag_t t) { SCALAR_create_curve_par(part.Tag(), option, t, line); }},
        {"curve of a curve parameter", SCALAR_ERR_INVALID_INPUT, scalar,
         [&](tag_t t) { SCALAR_create_curve_par(part.Tag(), option, point, t); }},
        {"face of a diagonal", SCALAR_ERR_INVALID_INPUT, scalar,
         [&](tag_t t) {
             const tag_t faces[2] = {face, t};
             SCALAR_create_faces_dbl_diag(part.Tag(), option, 2, faces);
         }},
        {"first face of a diagonal", SCALAR_ERR_INVALID_INPUT, scalar,
         [&](tag_t t) {
             const tag_t faces[2] = {t, face};
             SCALAR_create_faces_dbl_diag(part.Tag(), option, 2, faces);
         }},
    };
    testsupport::ExpectInputsRefused(cases);
    EXPECT_EQ(CodeOf([&] { SCALAR_create_faces_dbl_diag(part.Tag(), option, 0, nullptr); }), SCALAR_ERR_INVALID_INPUT);
    // Dimensionalities outside 0 to 6 make nothing either, nor does an empty list
    // of faces, nor a scale of another kind, even for a scalar not updated at once.
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { SCALAR_create_faces_dbl_diag(part.Tag(), option, 0, &face); }), SCALAR_ERR_INVALID_INPUT);
    for (const auto when : {option, SO_update_dont_update})
        EXPECT_EQ(CodeOf([&] { SCALAR_create_extract(part.Tag(), when, scalar, point, 0); }), SCALAR_ERR_BAD_SCALE);
    for (int bad : {-1, SCALAR_dim_force + 1}) {
        EXPECT_EQ(CodeOf([&] { ReciprocalValueScalarParms::CreateScalar(part.Tag(), option, scalar, bad); }),
                  SCALAR_ERR_INVALID_INPUT)
            << bad;
        EXPECT_EQ(CodeOf([&] { SCALAR_create_extract(part.Tag(), option, scalar, NULL_TAG, bad); }),
                  SCALAR_ERR_INVALID_INPUT)
            << bad;
    }
    EXPECT_EQ(OM_ask_object_count(), objects);
    // Without a scale the extracted scalar copies its source.
    EXPECT_EQ(SCALAR_ask_double(SCALAR_create_extract(part.Tag(), option, scalar, NULL_TAG, 0)), 2.0);
    EXPECT_EQ(SCALAR_ask_double(SCALAR_create_exp(part.Tag(), option, expression, 0)), 3.0);
}

// A reciprocal of a value it refuses raises from its first update and leaves no
// scalar behind.
TEST_F(ValueScalars, AReciprocalRefusedAtItsFirstUpdateLeavesNothing) {
    const tag_t zero = Plain(0.0);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { ReciprocalValueScalarParms::CreateScalar(part.Tag(), SO_update_within_modeling, zero, 0); }),
              SCALAR_ERR_RECIPROCAL_VALUE);
    EXPECT_EQ(OM_ask_object_count(), objects);
}
