// Area and perimeter scalars of kernel faces against closed forms (block faces,
// a quarter cylinder), a value kept when no face can be measured, the face
// services' statuses, and the set-based copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "bodydata/ki.h"
#include "core/caegeom_utility.h"
#include "core/interpart.h"
#include "startup/startup.h"
#include "docutools/density.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "scalars/SCALAR.h"
#include "scalars/measure_services.h"
#include "scalars/properties.h"
#include "scalars/scalar.h"
#include "measure_frames.h"
#include "testsupport/assembly.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "timeline/diagnostic.h"
#include "timeline/frec.h"
#include "solidshape/measure_feature.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/update.h"
#include "xforms/assy_context_xform.h"

using namespace Orvo;

namespace {

constexpr SO_update_option_t kOption = SO_update_within_modeling;
constexpr double kAccuracy = 1e-9;

class AreaScalars : public testsupport::LibraryPartTest {
protected:
    // The six faces of a block of side 10 (mm).
    std::vector<tag_t> BlockFaces() {
        const int block = testsupport::SolidBlockMm(10.0);
        PX_create_body_entities(part, block);
        std::vector<tag_t> faces;
        for (int f : testsupport::FacesOf(block)) faces.push_back(pxlook(f));
        return faces;
    }
};

}  // namespace

TEST_F(AreaScalars, AreasAndPerimetersOfFaces) {
    const std::vector<tag_t> faces = BlockFaces();
    const tag_t area = SCALAR_create_area_property(part, kOption, 6, faces.data(), nullptr, 0, kAccuracy);
    EXPECT_NEAR(SCALAR_ask_double(area), 600.0, 1e-9);
    // The kernel's second value of each face is its mass at unit density: its
    // area again, in part units (mm^2).
    double total = -1, second = -1;
    EXPECT_EQ(MEASURE_calculate_area_of_faces(6, faces.data(), kAccuracy, &total, &second), 0);
    EXPECT_NEAR(total, 600.0, 1e-9);
    EXPECT_NEAR(second, 600.0, 1e-9);
    EXPECT_EQ(SCALAR_ask_dimensionality(area), SCALAR_dim_area);
    // Two square faces of side 10: a perimeter of 80.
    const tag_t perimeter = SCALAR_create_area_property(part, kOption, 2, faces.data(), nullptr, 1, kAccuracy);
    EXPECT_NEAR(SCALAR_ask_double(perimeter), 80.0, 1e-9);
    EXPECT_EQ(SCALAR_ask_dimensionality(perimeter), SCALAR_dim_length);
    // A quarter cylinder of radius 20 and length 30: 300 pi.
    const tag_t quarter = testsupport::QuarterCylinderFace(part);
    const tag_t curved = SCALAR_create_area_property(part, kOption, 1, &quarter, nullptr, 0, kAccuracy);
    EXPECT_NEAR(SCALAR_ask_double(curved), 300.0 * M_PI, 300.0 * M_PI * 1e-9);
    // Other value types are 0 without dimensionality.
    const tag_t other = SCALAR_create_area_property(part, kOption, 1, &quarter, nullptr, 7, kAccuracy);
    EXPECT_EQ(SCALAR_ask_double(other), 0.0);
    EXPECT_EQ(SCALAR_ask_dimensionality(other), SCALAR_dim_none);

    int count = 0, type = -1;
    tag_t* got = nullptr;
    tag_t* transforms = nullptr;
    double accuracy = 0;
    SCALAR_area_property_ask_objects(perimeter, &count, &got, &transforms, &type, &accuracy);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(got[1], faces[1]);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(accuracy, kAccuracy);
    SM_free(got);
    SM_free(transforms);
    SCALAR_area_property_ask_objects(SCALAR_create_double(part, kOption, 1, 0), &count, &got, &transforms, &type,
                                     &accuracy);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(accuracy, 0.001);
    // Only the objects that are set are answered; none set gives no arrays.
    auto* parms = static_cast<MEASURE_obj_parms*>(SO_ask_parms(perimeter));
    const tag_t gaps[2] = {NULL_TAG, faces[4]};
    for (int n : {1, 2}) {
        parms->set_measure_objs(n, gaps, nullptr);
        SCALAR_area_property_ask_objects(perimeter, &count, &got, &transforms, &type, &accuracy);
        EXPECT_EQ(count, n - 1);
        EXPECT_EQ(got != nullptr, n == 2);
        if (n == 2) {
            EXPECT_EQ(got[0], faces[4]);
        }
        SM_free(got);
        SM_free(transforms);
    }
}

// Faces of the analysis application add what the application reports, beside
// kernel faces; without its measures they add nothing.
TEST_F(AreaScalars, FacesOfTheAnalysisApplicationAreMeasuredByIt) {
    const std::vector<tag_t> block = BlockFaces();
    const tag_t faces[2] = {testsupport::TypedEntity<31>::Create(part, 9), block[0]};
    double area = -1, perimeter = -1;
    EXPECT_EQ(MEASURE_calculate_area_of_faces(1, faces, kAccuracy, &area, nullptr), MEASURE_ERR_NO_FACE_MEASURED);
    EXPECT_EQ(MEASURE_calculate_perimeter_of_faces(1, faces, &perimeter), MEASURE_ERR_NO_FACE_MEASURED);

    CAEGEOM_UTILITY_funcs_s application{};
    application.face_ask_area = [](tag_t) { return 7.0; };
    application.face_ask_perimeter = [](tag_t) { return 3.0; };
    CAEGEOM_UTILITY_register_funcs(application);
    // An application face alone is measured: its area, and nothing of the second value.
    double second = -1;
    EXPECT_EQ(MEASURE_calculate_area_of_faces(1, faces, kAccuracy, &area, &second), 0);
    EXPECT_NEAR(area, 7.0, 1e-9);
    EXPECT_EQ(second, 0.0);
    // The second value comes from the kernel's request: kernel faces alone add to it.
    second = -1;
    EXPECT_EQ(MEASURE_calculate_area_of_faces(2, faces, kAccuracy, &area, &second), 0);
    EXPECT_NEAR(area, 107.0, 1e-9);
    EXPECT_NEAR(second, 100.0, 1e-9);
    double both[2] = {-1, -1};
    second = -1;
    EXPECT_EQ(MEASURE_calculate_area_property(2, faces, kAccuracy, both, &second), 0);
    EXPECT_NEAR(both[0], 107.0, 1e-9);
    EXPECT_NEAR(both[1], 43.0, 1e-9);
    EXPECT_NEAR(second, 100.0, 1e-9);
    EXPECT_EQ(MEASURE_calculate_area_of_faces(2, faces, kAccuracy, &area, nullptr), 0);
    EXPECT_NEAR(area, 107.0, 1e-9);
    EXPECT_EQ(MEASURE_calculate_perimeter_of_faces(2, faces, &perimeter), 0);
    EXPECT_NEAR(perimeter, 43.0, 1e-9);
    const tag_t scalar = SCALAR_create_area_property(part, kOption, 2, faces, nullptr, 1, kAccuracy);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 43.0, 1e-9);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
}

TEST_F(AreaScalars, WhatCannotBeMeasured) {
    // Faces that are neither kernel nor application faces measure nothing: 670077,
    // and the scalar keeps its previous value.
    const tag_t plain = testsupport::TypedEntity<70>::Create(part);
    double area = -1, second = -1;
    EXPECT_EQ(MEASURE_calculate_area_of_faces(1, &plain, kAccuracy, &area, &second), MEASURE_ERR_NO_FACE_MEASURED);
    EXPECT_EQ(area, 0.0);
    EXPECT_EQ(second, 0.0);
    const tag_t scalar = SCALAR_create_area_property(part, kOption, 1, &plain, nullptr, 0, kAccuracy);
    double value = 0;
    EXPECT_EQ(
        static_cast<SCALAR_parms*>(SO_ask_parms(scalar))->evaluate_scalar_parms(SO_update_mode_normal, 5.0, &value),
        SO_evaluate_ok);
    EXPECT_EQ(value, 5.0);
    // No count or no array: nothing to measure, and no failure.
    EXPECT_EQ(MEASURE_calculate_area_of_faces(0, nullptr, kAccuracy, &area, &second), 0);
    EXPECT_EQ(MEASURE_calculate_area_of_faces(0, &plain, kAccuracy, &area, &second), 0);
    EXPECT_EQ(MEASURE_calculate_area_of_faces(1, nullptr, kAccuracy, &area, &second), 0);
    EXPECT_EQ(area, 0.0);
    EXPECT_EQ(second, 0.0);
    // The perimeter alike.
    double perimeter = -1;
    EXPECT_EQ(MEASURE_calculate_perimeter_of_faces(1, &plain, &perimeter), MEASURE_ERR_NO_FACE_MEASURED);
    EXPECT_EQ(perimeter, 0.0);
    for (const auto& [count, array] : {std::pair{0, &plain}, std::pair{1, static_cast<const tag_t*>(nullptr)}}) {
        perimeter = -1;
        EXPECT_EQ(MEASURE_calculate_perimeter_of_faces(count, array, &perimeter), 0) << count;
        EXPECT_EQ(perimeter, 0.0);
    }

    // A face the kernel cannot measure (here an accuracy that is no number) adds
    // 0 and still counts as measured; the combined service answers only for the
    // perimeter, so the area's failure does not show.
    const std::vector<tag_t> faces = BlockFaces();
    second = -1;
    {
        // The kernel's refusal is written to the log with where it was caught.
        testsupport::LogCapture log;
        EXPECT_EQ(MEASURE_calculate_area_of_faces(1, faces.data(), NAN, &area, &second), 0);
        EXPECT_NE(log.Text().find("Error " + std::to_string(KI_ERROR_bad_argument) + ": "), std::string::npos)
            << log.Text();
        const std::size_t caught = log.Text().find("caught at ");
        ASSERT_NE(caught, std::string::npos) << log.Text();
        const std::size_t at = log.Text().find("properties.cpp:", caught);
        ASSERT_NE(at, std::string::npos) << log.Text();
        EXPECT_GT(std::atoi(log.Text().c_str() + at + std::string("properties.cpp:").size()), 0) << log.Text();
    }
    EXPECT_EQ(area, 0.0);
    EXPECT_EQ(second, 0.0);
    double both[2];
    EXPECT_EQ(MEASURE_calculate_area_property(1, faces.data(), NAN, both, &second), 0);
    EXPECT_EQ(both[0], 0.0);
    EXPECT_NEAR(both[1], 40.0, 1e-9);
    EXPECT_NEAR(MEASURE_ask_face_area(faces[0], kAccuracy), 100.0, 1e-9);

    const auto count = [&] { return std::vector<double>{double(testsupport::CountOfType(part, SCALAR_ENTITY_TYPE))}; };
    const testsupport::RefusalCase cases[] = {
        {"a negative count", [&] { SCALAR_create_area_property(part, kOption, -1, faces.data(), nullptr, 0, 0.1); },
         count},
        {"no faces", [&] { SCALAR_create_area_property(part, kOption, 2, nullptr, nullptr, 0, 0.1); }, count},
        {"an accuracy that is no number",
         [&] { SCALAR_create_area_property(part, kOption, 1, faces.data(), nullptr, 0, NAN); }, count},
    };
    testsupport::ExpectRefusedChangingNothing(cases, SCALAR_ERR_INVALID_INPUT);
}

TEST_F(AreaScalars, ACopyMeasuresTheCopiesAndTheSourceKeepsItsFaces) {
    const std::vector<tag_t> faces = BlockFaces();
    const tag_t source = SCALAR_create_area_property(part, kOption, 3, faces.data(), nullptr, 1, kAccuracy);
    CMCP_closure* closure = CMCP_create_closure(true);
    // Faces 0 and 2 have copies (themselves); face 1 has none and is dropped.
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), faces[0], faces[3]);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), faces[2], faces[2]);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    int count = 0, type = -1;
    tag_t* got = nullptr;
    tag_t* transforms = nullptr;
    double accuracy = 0;
    SCALAR_area_property_ask_objects(copy, &count, &got, &transforms, &type, &accuracy);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(got[0], faces[3]);
    EXPECT_EQ(got[1], faces[2]);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(static_cast<MEASURE_obj_parms*>(SO_ask_parms(copy))->GetMeasureObjsLength(), 2);
    SM_free(got);
    SM_free(transforms);
    SCALAR_area_property_ask_objects(source, &count, &got, &transforms, &type, &accuracy);
    EXPECT_EQ(count, 3);
    SM_free(got);
    SM_free(transforms);
    CMCP_delete_closure(closure);
}

// A copy whose base copy fails (no closure to copy through) answers that
// failure and writes nothing to the target; the source keeps its faces.
TEST_F(AreaScalars, AFailingBaseCopyAnswersItsCodeAndLeavesTheTarget) {
    const std::vector<tag_t> faces = BlockFaces();
    const tag_t source = SCALAR_create_area_property(part, kOption, 3, faces.data(), nullptr, 1, kAccuracy);
    const tag_t target = SCALAR_create_area_property(part, kOption, 2, faces.data() + 3, nullptr, 0, kAccuracy);
    EXPECT_NE(static_cast<MEASURE_obj_parms*>(SO_ask_parms(source))->copy(source, nullptr, target), 0);
    for (const auto& [scalar, expected] : {std::pair{source, 3}, std::pair{target, 2}}) {
        int count = 0, type = -1;
        tag_t* got = nullptr;
        tag_t* transforms = nullptr;
        double accuracy = 0;
        SCALAR_area_property_ask_objects(scalar, &count, &got, &transforms, &type, &accuracy);
        EXPECT_EQ(count, expected);
        EXPECT_EQ(type, scalar == source ? 1 : 0);
        SM_free(got);
        SM_free(transforms);
    }
}

namespace {

// A solid sphere of the radius (mm) about (x, 0, 0), of the density (kg/m^3; 0
// for none), with its host entities.
tag_t Sphere(tag_t part, double x, double radius, double density) {
    const TK_AXIS2_sf_s frame = testsupport::Frame(x * 1e-3, 0, 0);
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_sphere(radius * 1e-3, &frame, &body), TK_ERROR_no_errors);
    if (density > 0) {
        EXPECT_EQ(ES_set_tavrid_body_density(body, density), 0);
    }
    return PX_create_body_entities(part, body);
}

const double kAccuracies[MEASURE_MASS_ACCURACIES] = {1e-9};

}  // namespace

TEST_F(AreaScalars, MassPropertiesOfSpheresAgainstClosedForms) {
    const tag_t sphere = Sphere(part, 30, 10, 7850);
    const double volume = 4.0 / 3.0 * M_PI * 1000.0, mass = 7850e-9 * volume;
    struct Case {
        int valueType;
        double expected;
        int dimensionality;
    };
    const Case cases[] = {
        {0, 400 * M_PI, SCALAR_dim_area},
        {1, volume, SCALAR_dim_volume},
        {2, mass, SCALAR_dim_mass},
        {3, 30, SCALAR_dim_length},
        {4, 0, SCALAR_dim_length},
        {5, 0, SCALAR_dim_length},
        // Any other result is reported as it is, without dimensionality: the
        // moment of inertia about the centroid's X axis, 2/5 m r^2.
        {6, 0.4 * mass * 100, SCALAR_dim_none},
        {40, std::sqrt(0.6) * 10, SCALAR_dim_length},
        {41, mass * 9.80665, SCALAR_dim_force},
        {46, 0, SCALAR_dim_none},
    };
    for (const Case& c : cases) {
        const tag_t s = SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, c.valueType, 0, 0, kAccuracies);
        EXPECT_NEAR(SCALAR_ask_double(s), c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected))) << c.valueType;
        EXPECT_EQ(SCALAR_ask_dimensionality(s), c.dimensionality) << c.valueType;
    }
    // A value type outside the 47 results names none: the value is kept.
    {
        auto* outside = static_cast<SCALAR_mass_property_parms*>(
            SO_ask_parms(SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 1, 0, 0, kAccuracies)));
        for (const int type : {-1, MEASURE_MASS_RESULTS}) {
            outside->SetValueType(type);
            double value = 0;
            EXPECT_EQ(outside->evaluate_scalar_parms(SO_update_mode_normal, 3.0, &value), SO_evaluate_failed) << type;
            EXPECT_EQ(value, 3.0) << type;
        }
    }

    // Every body takes the density of the first: a second sphere of another
    // material adds its volume at the first one's density. A body without density
    // records the density of the body before it.
    const tag_t other = Sphere(part, -30, 10, 1000);
    const tag_t bare = Sphere(part, 90, 5, 0);
    const tag_t three[3] = {sphere, other, bare};
    const tag_t both = SCALAR_create_mass_property(part, kOption, 3, three, nullptr, 2, 0, 0, kAccuracies);
    EXPECT_NEAR(SCALAR_ask_double(both), 2 * mass, 1e-9 * mass);
    auto* parms = static_cast<SCALAR_mass_property_parms*>(SO_ask_parms(both));
    EXPECT_EQ(static_cast<MEASURE_object_density*>(parms->GetMeasureObjsElem(2))->GetDensity(), 1000.0);
    EXPECT_TRUE(MEASURE_is_zero_density_body(bare));
    EXPECT_FALSE(MEASURE_is_zero_density_body(sphere));
    EXPECT_FALSE(MEASURE_is_zero_density_body(NULL_TAG));
    // A body asleep is left out before its density is asked, and a scalar
    // measuring it cannot update.
    RM_set_sleep_state(bare, true);
    EXPECT_FALSE(MEASURE_is_zero_density_body(bare));
    RM_set_sleep_state(bare, false);
    RM_set_sleep_state(other, true);
    EXPECT_FALSE(static_cast<SCALAR_parms*>(SO_ask_parms(both))->can_so_update(nullptr, nullptr));
    double asleep[MEASURE_MASS_RESULTS];
    ASSERT_EQ(MEASURE_calculate_mass_properties(part, 2, three, nullptr, 0, 0, kAccuracies, asleep), 0);
    EXPECT_NEAR(asleep[2], mass, 1e-9 * mass);
    RM_set_sleep_state(other, false);
    EXPECT_TRUE(static_cast<SCALAR_parms*>(SO_ask_parms(both))->can_so_update(nullptr, nullptr));
    // Null bodies and the tombstone a deleted body leaves are left out; with every
    // kept body dense nothing is told to the user.
    Diagnostic::ClearDiagnostics();
    const tag_t withGaps[3] = {NULL_TAG, OM_ask_tombstone_tag(), sphere};
    double gaps[MEASURE_MASS_RESULTS];
    ASSERT_EQ(MEASURE_calculate_mass_properties(part, 3, withGaps, nullptr, 0, 0, kAccuracies, gaps), 0);
    EXPECT_NEAR(gaps[2], mass, 1e-9 * mass);
    EXPECT_TRUE(Diagnostic::LoggedDiagnostics().empty());
    // Only a solid body can lack a density: a face of one does not.
    EXPECT_FALSE(MEASURE_is_zero_density_body(pxlook(testsupport::FacesOf(es7010(&sphere)).front())));

    // Bodies without density only: nothing measured (671303), and the scalar keeps
    // its value instead of taking the zeros. A body left out for its density is
    // told to the user as a diagnostic of the update.
    double results[MEASURE_MASS_RESULTS];
    Diagnostic::ClearDiagnostics();
    EXPECT_EQ(MEASURE_calculate_mass_properties(part, 1, &bare, nullptr, 0, 0, kAccuracies, results),
              MEASURE_ERR_NO_BODY);
    ASSERT_EQ(Diagnostic::LoggedDiagnostics().size(), 1u);
    EXPECT_EQ(Diagnostic::LoggedDiagnostics()[0].text, "Mass density is not set");
    EXPECT_EQ(Diagnostic::LoggedDiagnostics()[0].kind, 0);
    EXPECT_EQ(Diagnostic::LoggedDiagnostics()[0].type, 2);
    Diagnostic::ClearDiagnostics();
    const tag_t none = SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 1, 0, 0, kAccuracies);
    static_cast<MEASURE_obj_parms*>(SO_ask_parms(none))->set_measure_objs(1, &bare, nullptr);
    double value = 0;
    EXPECT_EQ(static_cast<SCALAR_parms*>(SO_ask_parms(none))->evaluate_scalar_parms(SO_update_mode_normal, 3.0, &value),
              SO_evaluate_failed);
    EXPECT_EQ(value, 3.0);

    // A sheet body among the bodies: no mass properties, the value kept.
    Diagnostic::ClearDiagnostics();
    int surface = 0, sheet = 0;
    const TK_CYL_sf_s cylinder{testsupport::Frame(), 0.02};
    ASSERT_EQ(TK_CYL_create(&cylinder, &surface), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, M_PI / 2, 0.03}}, &sheet), TK_ERROR_no_errors);
    const tag_t withSheet[2] = {sphere, PX_create_body_entities(part, sheet)};
    static_cast<MEASURE_obj_parms*>(SO_ask_parms(none))->set_measure_objs(2, withSheet, nullptr);
    value = 0;
    EXPECT_EQ(static_cast<SCALAR_parms*>(SO_ask_parms(none))->evaluate_scalar_parms(SO_update_mode_normal, 3.0, &value),
              SO_evaluate_failed);
    EXPECT_EQ(value, 3.0);
    // Refused before anything is computed: the sheet, which has no density, is
    // not told to the user.
    EXPECT_TRUE(Diagnostic::LoggedDiagnostics().empty());
    // Refused before given results are read, too.
    auto* given = static_cast<SCALAR_mass_property_parms*>(SO_ask_parms(none));
    given->SetUseResultsCache(true);
    EXPECT_EQ(given->evaluate_scalar_parms(SO_update_mode_normal, 3.0, &value), SO_evaluate_failed);
    EXPECT_EQ(value, 3.0);
    given->SetUseResultsCache(false);
}

// In an inch part masses are in pound-mass (the density taken per cubic inch)
// and a weight is the mass itself in pound-force: no standard gravity applies.
TEST_F(AreaScalars, MassesOfAnInchPartInPoundMassAndWeightsInPoundForce) {
    testsupport::ScratchPart inches("mass_properties_inch.prt", PART_UNITS_INCHES);
    CONTEXT_set_work_part(inches.Tag());
    const tag_t sphere = Sphere(inches.Tag(), 0, 10, 7850);
    auto valueOf = [&](int valueType) {
        return SCALAR_ask_double(
            SCALAR_create_mass_property(inches.Tag(), kOption, 1, &sphere, nullptr, valueType, 0, 0, kAccuracies));
    };
    const double volume = valueOf(1), mass = valueOf(2), weight = valueOf(41);
    // A scalar of a millimetre part measures in its own part's units, whichever
    // part is the work part: kilograms of a density per cubic millimetre.
    const tag_t own = Sphere(part, 0, 10, 7850);
    const double kilograms = SCALAR_ask_double(
        SCALAR_create_mass_property(part, kOption, 1, &own, nullptr, 2, 0, 0, kAccuracies));
    CONTEXT_set_work_part(part);
    ASSERT_GT(volume, 0.0);
    EXPECT_NEAR(mass / volume, 7850 * 3.6127298196871995e-05, 1e-12);
    EXPECT_DOUBLE_EQ(weight, mass);
    EXPECT_NEAR(kilograms, 7850e-9 * 4.0 / 3.0 * M_PI * 1000.0, 1e-9 * kilograms);
}

TEST_F(AreaScalars, MassPropertiesGivenAtCreationServeTheCreationOnly) {
    const tag_t sphere = Sphere(part, 0, 10, 7850);
    double given[MEASURE_MASS_RESULTS] = {};
    given[1] = 123.0;
    const tag_t s = SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 1, 0, 0, kAccuracies, true, given);
    EXPECT_EQ(SCALAR_ask_double(s), 123.0);
    auto* parms = static_cast<SCALAR_mass_property_parms*>(SO_ask_parms(s));
    EXPECT_FALSE(parms->GetUseResultsCache());
    double value = 0;
    ASSERT_EQ(parms->EvalParmsOnly(&value), SO_evaluate_ok);
    EXPECT_NEAR(value, 4.0 / 3.0 * M_PI * 1000.0, 1e-6);
    // The evaluation keeps the results it computed as the scalar's cached ones.
    double cached[MEASURE_MASS_RESULTS] = {};
    parms->GetResultsCache(cached);
    EXPECT_NEAR(cached[1], 4.0 / 3.0 * M_PI * 1000.0, 1e-6);
    // The analysis type is stored as given.
    const tag_t typed = SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 1, 1, 0, kAccuracies);
    EXPECT_EQ(static_cast<SCALAR_mass_property_parms*>(SO_ask_parms(typed))->GetAnalysisType(), 1);

    const double nanAccuracies[MEASURE_MASS_ACCURACIES] = {NAN};
    const auto count = [&] { return std::vector<double>{double(testsupport::CountOfType(part, SCALAR_ENTITY_TYPE))}; };
    const testsupport::RefusalCase cases[] = {
        {"accuracies that are no number",
         [&] { SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 1, 0, 0, nanAccuracies); }, count},
        {"a negative count",
         [&] { SCALAR_create_mass_property(part, kOption, -1, &sphere, nullptr, 1, 0, 0, kAccuracies); }, count},
        {"no results to use",
         [&] { SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 1, 0, 0, kAccuracies, true, nullptr); },
         count},
    };
    testsupport::ExpectRefusedChangingNothing(cases, SCALAR_ERR_INVALID_INPUT);
}

namespace {

// An expression that reads the scalar, as a measurement's expressions do.
tag_t ExpressionReading(tag_t part, tag_t scalar) {
    const tag_t exp = EXP_create_system_exp_tag(part, "0");
    auto* object = OM::TagToPointer<EXP_expression>(exp);
    OM_set_array_length(object, EXP_expression::refsAttId, 1);
    OM_set_tag_elem(object, EXP_expression::refsAttId, 0, scalar);
    return exp;
}

}  // namespace

// The scalars of one mass-property feature: the first in update order owns the
// results the others read within an update. A scalar that finds no results of
// the owner computed in the running update for its own bodies computes them
// itself: when it updates alone (after its body changed, or with the owner's
// cache empty as after a load) it neither reads zeros nor stale values. A
// suppressed feature's scalars do not update.
TEST_F(AreaScalars, ScalarsOfAMassPropertyFeatureShareOneComputation) {
    const tag_t sphere = Sphere(part, 30, 10, 7850);
    const double volume = 4.0 / 3.0 * M_PI * 1000.0;
    auto mass = [&](double density) { return density * 1e-9 * volume; };
    const tag_t volumeScalar = SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 1, 0, 0, kAccuracies);
    const tag_t massScalar = SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 2, 0, 0, kAccuracies);
    const tag_t centroid = SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 3, 0, 0, kAccuracies);
    const tag_t outputs[6] = {volumeScalar,
                              massScalar,
                              centroid,
                              ExpressionReading(part, volumeScalar),
                              ExpressionReading(part, massScalar),
                              ExpressionReading(part, centroid)};
    const tag_t feature = MEASURE_create_feature(part, 1, MEASURE_FEATURE_mass_property, 6, outputs);
    for (tag_t s : {volumeScalar, massScalar, centroid}) EXPECT_EQ(SCALAR__mass_property_cache_owner(s), volumeScalar);
    FEATURE_RECORD* owning = nullptr;
    MEASURE_get_owning_frec_of_so(massScalar, &owning);
    EXPECT_EQ(owning ? owning->ask_tag() : NULL_TAG, feature);

    struct Step {
        const char* what;
        double density;
        std::vector<tag_t> logged;  // empty: the body is logged as changed
        bool emptyOwnerCache;
    };
    const Step steps[] = {
        {"the body changed: all update, the owner first", 1000, {}, false},
        {"only the mass scalar updates", 2000, {massScalar}, false},
        {"only the mass scalar updates, the owner's cache empty", 3000, {massScalar}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(ES_set_tavrid_body_density(es7010(&sphere), step.density), 0);
        auto* owner = static_cast<SCALAR_mass_property_parms*>(SO_ask_parms(volumeScalar));
        if (step.emptyOwnerCache) {
            const double zeros[MEASURE_MASS_RESULTS] = {};
            owner->SetResultsCache(zeros);
        }
        if (step.logged.empty()) UPDATE_log_entity_changed(sphere);
        for (tag_t t : step.logged) UPDATE_log_entity_to_update(t);
        EXPECT_EQ(UPDATE_do_update(), 0);
        EXPECT_NEAR(SCALAR_ask_double(massScalar), mass(step.density), 1e-9 * mass(step.density));
        EXPECT_NEAR(SCALAR_ask_double(volumeScalar), volume, 1e-9 * volume);
        EXPECT_NEAR(SCALAR_ask_double(centroid), 30, 1e-9 * 30);
    }

    // Who owns the results: a scalar read by two expressions, or one of a
    // feature of another kind, reads no other scalar's results.
    ExpressionReading(part, centroid);
    EXPECT_EQ(SCALAR__mass_property_cache_owner(centroid), NULL_TAG);
    const tag_t alone = SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 2, 0, 0, kAccuracies);
    const tag_t aloneOutputs[2] = {alone, ExpressionReading(part, alone)};
    MEASURE_create_feature(part, 2, MEASURE_FEATURE_other, 2, aloneOutputs);
    EXPECT_EQ(SCALAR__mass_property_cache_owner(alone), NULL_TAG);
    // Nor does one of a feature whose first scalar in update order is no
    // mass-property scalar, or of one that lists no scalar at all.
    const std::vector<tag_t> faces = BlockFaces();
    const tag_t area = SCALAR_create_area_property(part, kOption, 1, faces.data(), nullptr, 0, kAccuracy);
    const tag_t afterArea = SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 2, 0, 0, kAccuracies);
    const tag_t areaFirst[4] = {area, afterArea, ExpressionReading(part, area), ExpressionReading(part, afterArea)};
    MEASURE_create_feature(part, 3, MEASURE_FEATURE_mass_property, 4, areaFirst);
    EXPECT_EQ(SCALAR__mass_property_cache_owner(afterArea), NULL_TAG);
    const tag_t unlisted = SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 2, 0, 0, kAccuracies);
    const tag_t onlyExpression = ExpressionReading(part, unlisted);
    MEASURE_create_feature(part, 4, MEASURE_FEATURE_mass_property, 1, &onlyExpression);
    EXPECT_EQ(SCALAR__mass_property_cache_owner(unlisted), NULL_TAG);

    // Suppressed, the feature's scalars keep their values.
    OM_set_logical(TAG_ask_pointer_of_tag(feature), FEATURE_RECORD::suppressedAttId, true);
    EXPECT_FALSE(SO_ask_parms(massScalar)->can_so_update(nullptr, nullptr));
    ASSERT_EQ(ES_set_tavrid_body_density(es7010(&sphere), 5000), 0);
    UPDATE_log_entity_to_update(massScalar);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(massScalar), mass(3000), 1e-9 * mass(3000));
}

// The scalars of a mass-property feature share one computation in an update:
// with a body without density beside one with, each computation tells "Mass
// density is not set", and an update of all three scalars tells it once. The
// others read the first one's results: the body left out for its density is
// left out of every value.
TEST_F(AreaScalars, AMassPropertyFeatureComputesOncePerUpdate) {
    const tag_t bodies[2] = {Sphere(part, 30, 10, 7850), Sphere(part, 90, 5, 0)};
    const double volume = 4.0 / 3.0 * M_PI * 1000.0, mass = 7850e-9 * volume;
    const tag_t scalars[3] = {SCALAR_create_mass_property(part, kOption, 2, bodies, nullptr, 1, 0, 0, kAccuracies),
                              SCALAR_create_mass_property(part, kOption, 2, bodies, nullptr, 2, 0, 0, kAccuracies),
                              SCALAR_create_mass_property(part, kOption, 2, bodies, nullptr, 3, 0, 0, kAccuracies)};
    const tag_t outputs[6] = {scalars[0],
                              scalars[1],
                              scalars[2],
                              ExpressionReading(part, scalars[0]),
                              ExpressionReading(part, scalars[1]),
                              ExpressionReading(part, scalars[2])};
    MEASURE_create_feature(part, 1, MEASURE_FEATURE_mass_property, 6, outputs);
    const auto told = [] {
        int n = 0;
        for (const Diagnostic::Entry& e : Diagnostic::LoggedDiagnostics()) n += e.text == "Mass density is not set";
        return n;
    };
    for (int update = 0; update < 2; ++update) {
        SCOPED_TRACE(update);
        Diagnostic::ClearDiagnostics();
        UPDATE_log_entity_changed(bodies[0]);
        EXPECT_EQ(UPDATE_do_update(), 0);
        EXPECT_EQ(told(), 1);
        EXPECT_NEAR(SCALAR_ask_double(scalars[0]), volume, 1e-9 * volume);
        EXPECT_NEAR(SCALAR_ask_double(scalars[1]), mass, 1e-9 * mass);
        EXPECT_NEAR(SCALAR_ask_double(scalars[2]), 30, 1e-9 * 30);
    }
    // With no body left the first computation fails and shares nothing: every
    // scalar fails its own and keeps its value.
    ASSERT_EQ(ES_set_tavrid_body_density(es7010(&bodies[0]), 0), 0);
    ASSERT_TRUE(MEASURE_is_zero_density_body(bodies[0]));
    UPDATE_log_entity_changed(bodies[0]);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(scalars[0]), volume, 1e-9 * volume);
    EXPECT_NEAR(SCALAR_ask_double(scalars[1]), mass, 1e-9 * mass);
    EXPECT_NEAR(SCALAR_ask_double(scalars[2]), 30, 1e-9 * 30);
    Diagnostic::ClearDiagnostics();
}

// A scalar of the feature copies only results the first scalar computed in the
// same update for the same input: one measuring other bodies measures its own.
TEST_F(AreaScalars, ScalarsOfAFeatureThatMeasureOtherwiseMeasureTheirOwn) {
    const tag_t steel = Sphere(part, 30, 10, 7850), wood = Sphere(part, -30, 5, 700);
    const double volume = 4.0 / 3.0 * M_PI * 1000.0;
    const double steelMass = 7850e-9 * volume, woodMass = 700e-9 * volume / 8;
    const tag_t first = SCALAR_create_mass_property(part, kOption, 1, &steel, nullptr, 2, 0, 0, kAccuracies);
    const tag_t other = SCALAR_create_mass_property(part, kOption, 1, &wood, nullptr, 2, 0, 0, kAccuracies);
    const tag_t outputs[4] = {first, other, ExpressionReading(part, first), ExpressionReading(part, other)};
    MEASURE_create_feature(part, 1, MEASURE_FEATURE_mass_property, 4, outputs);
    ASSERT_EQ(SCALAR__mass_property_cache_owner(other), first);
    UPDATE_log_entity_changed(steel);
    UPDATE_log_entity_changed(wood);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_NEAR(SCALAR_ask_double(first), steelMass, 1e-9 * steelMass);
    EXPECT_NEAR(SCALAR_ask_double(other), woodMass, 1e-9 * woodMass);
}

// New definitions of area and mass scalars measure their new inputs; a condemned
// former transform the new definition does not use is deleted, one it keeps
// stays, and so does one that is not condemned. The mass definition answers its inputs back (defaults without one). A
// scalar of the other kind, or refused inputs, change nothing.
TEST_F(AreaScalars, NewDefinitionsOfAreasAndMasses) {
    const std::vector<tag_t> faces = BlockFaces();
    const tag_t goes = scalars_test::CondemnedFrame(part), stays = scalars_test::CondemnedFrame(part);
    const tag_t live = scalars_test::IdentityFrame(part);
    const tag_t three[3] = {goes, stays, live};
    const tag_t area = SCALAR_create_area_property(part, kOption, 3, faces.data(), three, 0, kAccuracy);
    SCALAR_area_property_set_definitions(area, kOption, 1, faces.data(), &stays, 1, kAccuracy);

    const tag_t sphere = Sphere(part, 0, 10, 7850);
    const tag_t massFrame = scalars_test::CondemnedFrame(part);
    const tag_t mass = SCALAR_create_mass_property(part, kOption, 1, &sphere, &massFrame, 2, 0, 0, kAccuracies);
    double accuracies[MEASURE_MASS_ACCURACIES] = {};
    accuracies[0] = 1e-8;
    SCALAR_mass_property_set_definitions(mass, kOption, 1, &sphere, nullptr, 1, 2, 3, accuracies);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(area), 40.0, 1e-9);
    EXPECT_EQ(SCALAR_ask_dimensionality(area), SCALAR_dim_length);
    EXPECT_NEAR(SCALAR_ask_double(mass), 4.0 / 3.0 * M_PI * 1000.0, 1e-6);
    EXPECT_EQ(SCALAR_ask_dimensionality(mass), SCALAR_dim_volume);
    EXPECT_FALSE(RM_is_entity(goes));
    EXPECT_FALSE(RM_is_entity(massFrame));
    EXPECT_TRUE(RM_is_entity(stays));
    EXPECT_TRUE(RM_is_entity(live));

    int count = -1, valueType = -1, analysisType = -1, accuracyType = -1;
    tag_t* bodies = nullptr;
    tag_t* transforms = nullptr;
    double read[MEASURE_MASS_ACCURACIES] = {};
    SCALAR_mass_property_ask_objects(mass, &count, &bodies, &transforms, &valueType, &analysisType, &accuracyType,
                                     read);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(bodies[0], sphere);
    EXPECT_EQ(transforms[0], NULL_TAG);
    EXPECT_EQ(valueType, 1);
    EXPECT_EQ(analysisType, 2);
    EXPECT_EQ(accuracyType, 3);
    EXPECT_EQ(read[0], 1e-8);
    SM_free(bodies);
    SM_free(transforms);
    read[0] = 5.0;
    SCALAR_mass_property_ask_objects(area, &count, &bodies, &transforms, &valueType, &analysisType, &accuracyType,
                                     read);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(bodies, nullptr);
    EXPECT_EQ(valueType, 0);
    EXPECT_EQ(analysisType, 1);
    EXPECT_EQ(accuracyType, 1);
    EXPECT_EQ(read[0], 5.0);

    const double nanAccuracies[MEASURE_MASS_ACCURACIES] = {NAN};
    auto values = [&] { return std::vector<double>{SCALAR_ask_double(area), SCALAR_ask_double(mass)}; };
    const testsupport::CodedRefusalCase cases[] = {
        {"a mass given to the area setter", SCALAR_ERR_WRONG_CLASS,
         [&] { SCALAR_area_property_set_definitions(mass, kOption, 1, faces.data(), nullptr, 0, kAccuracy); }, values},
        {"an area given to the mass setter", SCALAR_ERR_WRONG_CLASS,
         [&] { SCALAR_mass_property_set_definitions(area, kOption, 1, &sphere, nullptr, 1, 0, 0, kAccuracies); },
         values},
        {"an accuracy that is no number", SCALAR_ERR_INVALID_INPUT,
         [&] { SCALAR_area_property_set_definitions(area, kOption, 1, faces.data(), nullptr, 0, NAN); }, values},
        {"accuracies that are no number", SCALAR_ERR_INVALID_INPUT,
         [&] { SCALAR_mass_property_set_definitions(mass, kOption, 1, &sphere, nullptr, 1, 0, 0, nanAccuracies); },
         values},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

// The densities recorded with a mass follow the bodies: a data change of a body
// reads its density again (and logs the scalar for other parts' readers), a
// resolved reference of its body too; a scalar of another value type keeps what
// it recorded, and so does a record told of another object, of a minor change,
// of a change through its transform's attribute or of a body asleep.
TEST_F(AreaScalars, RecordedDensitiesFollowTheBodiesOfAMass) {
    const tag_t sphere = Sphere(part, 30, 10, 7850);
    const tag_t other = Sphere(part, -30, 10, 7850);
    const double volume = 4.0 / 3.0 * M_PI * 1000.0;
    const tag_t massScalar = SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 2, 0, 0, kAccuracies);
    const tag_t volumeScalar = SCALAR_create_mass_property(part, kOption, 1, &sphere, nullptr, 1, 0, 0, kAccuracies);
    auto record = [](tag_t scalar) {
        auto* parms = static_cast<MEASURE_obj_parms*>(SO_ask_parms(scalar));
        return static_cast<MEASURE_object_density*>(parms->GetMeasureObjsElem(0));
    };

    ASSERT_EQ(ES_set_tavrid_body_density(es7010(&sphere), 1000), 0);
    UPDATE_log_entity_changed(sphere);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(record(massScalar)->GetDensity(), 1000.0);
    EXPECT_NEAR(SCALAR_ask_double(massScalar), 1000e-9 * volume, 1e-9);
    EXPECT_EQ(record(volumeScalar)->GetDensity(), 7850.0);

    // Told directly: only a data change of its own body counts, and a new
    // density logs the scalar for an interpart change.
    ASSERT_EQ(ES_set_tavrid_body_density(es7010(&sphere), 2000), 0);
    UPDATE_clear_log();
    auto tell = [&](tag_t changed, std::uint32_t flags, const OM::AttributeId& attribute = MEASURE_object::eidAttId) {
        MEASURE_object_density* r = record(massScalar);
        bool logged = false;
        SO_ask_parms(massScalar)
            ->notify_on_update(r, attribute, OM::TagToPointer<OM::MethodicObject>(changed), OM::ChangedFlags(flags),
                               &logged);
        return r->GetDensity();
    };
    EXPECT_EQ(tell(other, OM::ChangedFlags::kData), 1000.0);
    EXPECT_EQ(tell(sphere, OM::ChangedFlags::kUserAttributes), 1000.0);
    EXPECT_EQ(tell(sphere, OM::ChangedFlags::kData, MEASURE_object::xformAttId), 1000.0);
    RM_set_sleep_state(sphere, true);
    EXPECT_EQ(tell(sphere, OM::ChangedFlags::kData), 1000.0);
    RM_set_sleep_state(sphere, false);
    EXPECT_FALSE(IP_logged_for_change(massScalar));
    EXPECT_EQ(tell(sphere, OM::ChangedFlags::kData), 2000.0);
    EXPECT_TRUE(IP_logged_for_change(massScalar));
    UPDATE_clear_log();

    // A reference of its body resolved as changed, or with no state to compare,
    // reads it again without logging anything; one resolved unchanged, or one of
    // the transform, does not.
    OM::ReferenceChangeData change;
    change.object = OM::TagToPointer<OM::MethodicObject>(sphere);
    auto result = OM::ReferenceResolvedResult::DoNotLog;
    struct Resolved {
        OM::ReferenceChangeData::Type type;
        const OM::AttributeId* attribute;
        double density, recorded;
    };
    const Resolved resolved[] = {
        {OM::ReferenceChangeData::kUnchanged, &MEASURE_object::eidAttId, 2500, 2000},
        {OM::ReferenceChangeData::kResolvedNoState, &MEASURE_object::xformAttId, 2500, 2000},
        {OM::ReferenceChangeData::kChanged, &MEASURE_object::eidAttId, 2500, 2500},
        {OM::ReferenceChangeData::kResolvedNoState, &MEASURE_object::eidAttId, 3000, 3000},
    };
    for (const Resolved& r : resolved) {
        ASSERT_EQ(ES_set_tavrid_body_density(es7010(&sphere), r.density), 0);
        change.type = r.type;
        SO_ask_parms(massScalar)->OnReferenceResolved(record(massScalar), *r.attribute, change, &result);
        EXPECT_EQ(record(massScalar)->GetDensity(), r.recorded) << r.type;
    }
    EXPECT_FALSE(IP_logged_for_change(massScalar));
    SO_ask_parms(volumeScalar)->OnReferenceResolved(record(volumeScalar), MEASURE_object::eidAttId, change, &result);
    EXPECT_EQ(record(volumeScalar)->GetDensity(), 7850.0);

    // Undo takes the recorded density back with the update.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    ASSERT_EQ(ES_set_tavrid_body_density(es7010(&sphere), 4000), 0);
    UPDATE_log_entity_changed(sphere);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(record(massScalar)->GetDensity(), 4000.0);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(record(massScalar)->GetDensity(), 3000.0);

    // Every record hears the notification in turn: the second body of a pair
    // has its new density read into the second record.
    const tag_t pair[2] = {other, sphere};
    auto* pairParms = static_cast<MEASURE_obj_parms*>(
        SO_ask_parms(SCALAR_create_mass_property(part, kOption, 2, pair, nullptr, 2, 0, 0, kAccuracies)));
    auto* second = static_cast<MEASURE_object_density*>(pairParms->GetMeasureObjsElem(1));
    ASSERT_EQ(ES_set_tavrid_body_density(es7010(&sphere), 5000), 0);
    bool logged = false;
    pairParms->notify_on_update(second, MEASURE_object::eidAttId, OM::TagToPointer<OM::MethodicObject>(sphere),
                                OM::ChangedFlags(OM::ChangedFlags::kData), &logged);
    EXPECT_EQ(second->GetDensity(), 5000.0);
    EXPECT_EQ(static_cast<MEASURE_object_density*>(pairParms->GetMeasureObjsElem(0))->GetDensity(), 7850.0);
}

namespace {

// The analysis application's side of its bodies: their material, its
// density, and their mass properties, with the bodies it was asked for.
struct ApplicationMass {
    static inline std::vector<tag_t> asked;
    static unsigned Material(tag_t) { return 3; }
    static double Density(tag_t material) { return 900.0 * material; }
    static void Measure(const std::vector<tag_t>& bodies, double* results) {
        asked = bodies;
        for (int i = 0; i < MEASURE_MASS_RESULTS; ++i) results[i] = 0.5 * i;
    }
};

// Bodies of the analysis application are measured by the application, as it
// gives the results (no density of ours, no unit conversion), and a mass scalar
// records the density of their material; without the application's measure
// nothing is measured.
TEST_F(AreaScalars, BodiesOfTheAnalysisApplicationAreMeasuredByIt) {
    const tag_t bodies[2] = {testsupport::TypedEntity<31>::Create(part, 12),
                             testsupport::TypedEntity<31>::Create(part, 12)};
    double results[MEASURE_MASS_RESULTS];
    EXPECT_EQ(MEASURE_calculate_mass_properties(part, 2, bodies, nullptr, 0, 0, kAccuracies, results),
              MEASURE_ERR_NO_BODY);

    CAEGEOM_UTILITY_funcs_s application{};
    application.body_ask_material = ApplicationMass::Material;
    application.body_ask_density = ApplicationMass::Density;
    application.bodies_ask_mass_properties = ApplicationMass::Measure;
    CAEGEOM_UTILITY_register_funcs(application);
    EXPECT_FALSE(MEASURE_is_zero_density_body(bodies[0]));
    ASSERT_EQ(MEASURE_calculate_mass_properties(part, 2, bodies, nullptr, 0, 0, kAccuracies, results), 0);
    EXPECT_EQ(ApplicationMass::asked, std::vector<tag_t>(bodies, bodies + 2));
    for (int i = 0; i < MEASURE_MASS_RESULTS; ++i) EXPECT_EQ(results[i], 0.5 * i) << i;

    const tag_t mass = SCALAR_create_mass_property(part, kOption, 2, bodies, nullptr, 2, 0, 0, kAccuracies);
    ASSERT_NE(mass, NULL_TAG);
    EXPECT_EQ(SCALAR_ask_double(mass), 1.0);  // results[2], the mass
    auto* parms = static_cast<SCALAR_mass_property_parms*>(SO_ask_parms(mass));
    EXPECT_EQ(static_cast<MEASURE_object_density*>(parms->GetMeasureObjsElem(0))->GetDensity(), 2700.0);

    // A body of the application without density (no material, or no density
    // function) records the application's -1, not the density of the body
    // before it.
    const tag_t mixed[2] = {Sphere(part, 50, 5, 7850), bodies[1]};
    CAEGEOM_UTILITY_funcs_s noMaterial = application;
    noMaterial.body_ask_material = [](tag_t) { return 0u; };
    for (const CAEGEOM_UTILITY_funcs_s& funcs : {noMaterial, CAEGEOM_UTILITY_funcs_s{}}) {
        CAEGEOM_UTILITY_register_funcs(funcs);
        parms->set_measure_objs(2, mixed, nullptr);
        EXPECT_EQ(static_cast<MEASURE_object_density*>(parms->GetMeasureObjsElem(0))->GetDensity(), 7850.0);
        EXPECT_EQ(static_cast<MEASURE_object_density*>(parms->GetMeasureObjsElem(1))->GetDensity(), -1.0);
    }
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
}

class PlacedMassProperties : public ::testing::Test, protected testsupport::ThreeLevelAssembly {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { Build("pmass"); }
    void TearDown() override { Close(); }
};

}  // namespace

// A body of L1 measured from the assembly through its context transform has its
// centroid where L1 stands in A: (30, 0, 0) of L1 is (35, 0, 0) of S1 and, after
// a quarter turn about Z and 10 along X, (10, 35, 0) of A. While the body has no
// occurrence there, the scalar cannot update and keeps its value.
TEST_F(PlacedMassProperties, CentroidWhereTheTransformPlacesTheBody) {
    const tag_t sphere = Sphere(l1, 30, 10, 7850);
    const tag_t xform = XFORM_assy_context_parms_create(root, l1Occ, kOption);
    const tag_t s = SCALAR_create_mass_property(a, kOption, 1, &sphere, &xform, 3, 0, 0, kAccuracies);
    auto* parms = static_cast<SCALAR_mass_property_parms*>(SO_ask_parms(s));
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    double value = 0;
    EXPECT_EQ(parms->evaluate_scalar_parms(SO_update_mode_normal, -1.0, &value), SO_evaluate_failed);
    EXPECT_EQ(value, -1.0);
    double results[MEASURE_MASS_RESULTS];
    EXPECT_EQ(MEASURE_calculate_mass_properties(a, 1, &sphere, &xform, 0, 0, kAccuracies, results),
              MEASURE_ERR_NO_BODY);

    ASSERT_NE(XFORM_ask_occ_in_assembly(xform, sphere, true), NULL_TAG);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    const double centroid[3] = {10, 35, 0};
    for (int c = 0; c < 3; ++c) {
        parms->SetValueType(3 + c);
        EXPECT_EQ(parms->evaluate_scalar_parms(SO_update_mode_normal, -1.0, &value), SO_evaluate_ok);
        EXPECT_NEAR(value, centroid[c], 1e-9 * 35) << c;
    }
}

// A body whose part is closed is left behind as a stub: the scalar measuring it
// cannot update.
TEST_F(PlacedMassProperties, ABodyOfAClosedPartStopsTheUpdate) {
    const tag_t sphere = Sphere(l1, 30, 10, 7850);
    const tag_t xform = XFORM_assy_context_parms_create(root, l1Occ, kOption);
    ASSERT_NE(XFORM_ask_occ_in_assembly(xform, sphere, true), NULL_TAG);
    const tag_t s = SCALAR_create_mass_property(a, kOption, 1, &sphere, &xform, 1, 0, 0, kAccuracies);
    auto* parms = static_cast<SCALAR_mass_property_parms*>(SO_ask_parms(s));
    ASSERT_TRUE(parms->can_so_update(nullptr, nullptr));
    PART_save(l1, nullptr);
    PART_close(l1);
    ASSERT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(parms->GetMeasureObjsElem(0)->GetEid())));
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
}

// A pasted measurement reads a copy that is an occurrence of another part
// through a transform from the work occurrence to that occurrence; a copy in the
// target's own part is read as it is.
// Whether an occurrence of a body lacks a density is asked of its prototype, and
// not while the prototype sleeps.
TEST_F(PlacedMassProperties, AnOccurrenceOfASleepingBodyIsNotAskedItsDensity) {
    const tag_t bare = Sphere(l1, 30, 10, 0);
    const tag_t xform = XFORM_assy_context_parms_create(root, l1Occ, kOption);
    const tag_t occurrence = XFORM_ask_occ_in_assembly(xform, bare, true);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_TRUE(MEASURE_is_zero_density_body(occurrence));
    RM_set_sleep_state(bare, true);
    EXPECT_FALSE(MEASURE_is_zero_density_body(occurrence));
    RM_set_sleep_state(bare, false);
}

// A sheet body given as its occurrence in the assembly is a sheet body too: a
// scalar measuring it beside a solid cannot update and keeps its value.
TEST_F(PlacedMassProperties, ASheetBodysOccurrenceIsRefused) {
    int surface = 0, sheet = 0;
    const TK_CYL_sf_s cylinder{testsupport::Frame(), 0.02};
    ASSERT_EQ(TK_CYL_create(&cylinder, &surface), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, M_PI / 2, 0.03}}, &sheet), TK_ERROR_no_errors);
    const tag_t sheetBody = PX_create_body_entities(l1, sheet);
    const tag_t xform = XFORM_assy_context_parms_create(root, l1Occ, kOption);
    const tag_t occurrence = XFORM_ask_occ_in_assembly(xform, sheetBody, true);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t local = Sphere(a, 0, 5, 7850);
    auto* parms = static_cast<SCALAR_mass_property_parms*>(
        SO_ask_parms(SCALAR_create_mass_property(a, kOption, 1, &local, nullptr, 1, 0, 0, kAccuracies)));
    const tag_t bodies[2] = {local, occurrence};
    parms->set_measure_objs(2, bodies, nullptr);
    double value = 0;
    EXPECT_EQ(parms->evaluate_scalar_parms(SO_update_mode_normal, -1.0, &value), SO_evaluate_failed);
    EXPECT_EQ(value, -1.0);
}

TEST_F(PlacedMassProperties, APasteReadsOccurrencesOfOtherPartsThroughTransforms) {
    const tag_t sphere = Sphere(l1, 30, 10, 7850);
    const tag_t local = Sphere(a, 0, 5, 7850);
    const tag_t xform = XFORM_assy_context_parms_create(root, l1Occ, kOption);
    const tag_t occurrence = XFORM_ask_occ_in_assembly(xform, sphere, true);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t bodies[2] = {sphere, local};
    const tag_t transforms[2] = {xform, NULL_TAG};
    const tag_t source = SCALAR_create_mass_property(a, kOption, 2, bodies, transforms, 1, 0, 0, kAccuracies);
    CMCP_closure* closure = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), sphere, occurrence);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), local, local);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    // The paste's map is given back its copies.
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), sphere), occurrence);
    int count = 0, valueType = -1, analysisType = -1, accuracyType = -1;
    tag_t* got = nullptr;
    tag_t* gotTransforms = nullptr;
    double accuracies[MEASURE_MASS_ACCURACIES] = {};
    SCALAR_mass_property_ask_objects(copy, &count, &got, &gotTransforms, &valueType, &analysisType, &accuracyType,
                                     accuracies);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(got[0], sphere);
    ASSERT_NE(gotTransforms[0], NULL_TAG);
    EXPECT_NE(gotTransforms[0], xform);
    EXPECT_EQ(MEASURE_get_occurrence(sphere, gotTransforms[0]), occurrence);
    EXPECT_EQ(got[1], local);
    EXPECT_EQ(gotTransforms[1], NULL_TAG);
    EXPECT_EQ(valueType, 1);
    SM_free(got);
    SM_free(gotTransforms);
    CMCP_delete_closure(closure);
}
