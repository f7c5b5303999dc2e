// Entity services of planes: a plane made from an origin and a matrix and read
// back, refusals that leave nothing behind, the data of planes and datum planes
// through a turned occurrence, and the internal error of other objects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/entity_types.h"
#include "core/es_matrix.h"
#include "core/es_plane.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "frames/PLANE.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "numera/mtx.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"

using testsupport::CodeOf;
using testsupport::ExpectNear3;

namespace {

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Rows X = (0, 1, 0), Y = (0, 0, 1), Z = (1, 0, 0).
const double kTurned[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
// A quarter turn about Z, then a move by (10, 20, 30): (x, y, z) -> (10 - y, 20 + x, 30 + z).
const double kPlacement[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};

class EsPlane : public testsupport::LibraryPartTest {};

TEST_F(EsPlane, APlaneReadsBackItsOriginAndItsMatrixsZAsNormal) {
    const double origin[3] = {1, 2, 3};
    tag_t plane = NULL_TAG;
    ES_create_plane(origin, kIdentity, &plane);
    EXPECT_EQ(TAG_ask_pointer_of_tag(plane)->GetClassId(), Orvo::PLANEClassId);
    EXPECT_EQ(RM_ask_rm_part_of_entity(plane), part);
    EXPECT_EQ(RM_ask_entity_type(plane), ES_PLANE_TYPE);
    EXPECT_EQ(RM_ask_entity_subtype(plane), ES_PLANE_SUBTYPE);
    RM_display_data_s display{9, 9, 9, 9};
    RM_ask_display_data(plane, &display);
    EXPECT_EQ(display.color + display.font + display.width + display.density, 0);
    double data[6];
    ES_ask_plane_data(plane, data);
    ExpectNear3(data, 1, 2, 3, 0);
    ExpectNear3(data + 3, 0, 0, 1, 0);
    EXPECT_EQ(rm503(plane, RM_REAL_DATA_CODE), 6);  // origin and normal, nothing more
    EXPECT_FALSE(RM_ask_modified_state(plane));       // setting a new plane's matrix does not mark it

    tag_t turned = NULL_TAG;
    ES_create_plane(origin, kTurned, &turned);
    ES_ask_plane_data(turned, data);
    ExpectNear3(data + 3, 1, 0, 0, 0);
    double axes[9];
    ES_ask_matrix_values_of_entity(turned, axes);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(axes[i], kTurned[i]) << i;
    EXPECT_NE(ES_ask_matrix_tag_of_entity(turned), ES_ask_matrix_tag_of_entity(plane));  // always a new matrix
}

TEST_F(EsPlane, RefusedInputLeavesNoPlaneAndNoMatrix) {
    const double origin[3] = {1, 2, 3};
    const double skew[9] = {1, 0, 0, 0.2, 1, 0, 0, 0, 1};
    const double bad[3] = {1, testsupport::kNaN, 3};
    double nanMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    nanMatrix[4] = testsupport::kInf;
    tag_t plane = 77;
    EXPECT_EQ(CodeOf([&] { ES_create_plane(origin, skew, &plane); }), ES_ERR_NOT_ORTHONORMAL);
    EXPECT_EQ(CodeOf([&] { ES_create_plane(origin, nanMatrix, &plane); }), ES_ERR_NOT_ORTHONORMAL);
    EXPECT_EQ(CodeOf([&] { ES_create_plane(bad, kIdentity, &plane); }), PLANE_ERR_INVALID_INPUT);
    const std::string text = testsupport::TextOf([&] { ES_create_plane(bad, kIdentity, &plane); });
    EXPECT_NE(text.find("Plane origin (1, nan, 3) is not finite"), std::string::npos) << text;
    EXPECT_EQ(plane, 77u);
    EXPECT_EQ(testsupport::CountOfType(part, ES_PLANE_TYPE), 0);
    EXPECT_EQ(testsupport::CountOfType(part, ES_MATRIX_TYPE), 0);
}

// Through a turned and moved occurrence the origin maps as a point and the normal
// as a direction, for planes and datum planes alike.
TEST_F(EsPlane, OccurrencesCarryTheOriginAsAPointAndTheNormalAsADirection) {
    const double origin[3] = {1, 2, 3};
    tag_t plane = NULL_TAG;
    ES_create_plane(origin, kTurned, &plane);
    MTX3_s frame;
    MTX3_init_no_check(kTurned, kTurned + 3, &frame);
    const tag_t dplane = DPLANE_create_doubles(part, SO_update_within_modeling, {4, 5, 6}, frame);
    const tag_t assembly = testsupport::NewPart("es_plane_assembly");
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly, part, kPlacement, "child");
    ASSERT_NE(partOcc, NULL_TAG);
    double data[6];
    ES_ask_plane_data(OCC_establish_occurrence(partOcc, plane), data);
    ExpectNear3(data, 10 - 2, 20 + 1, 30 + 3, 1e-12);
    ExpectNear3(data + 3, 0, 1, 0, 1e-15);
    ES_ask_plane_data(OCC_establish_occurrence(partOcc, dplane), data);
    ExpectNear3(data, 10 - 5, 20 + 4, 30 + 6, 1e-12);
    ExpectNear3(data + 3, 0, 1, 0, 1e-15);
    ES_ask_plane_data(dplane, data);
    ExpectNear3(data, 4, 5, 6, 0);
    ExpectNear3(data + 3, 1, 0, 0, 1e-15);
    // A datum plane's stored normal that is not unit (its raw setter stores what
    // it gets) is read unit, as the datum plane itself answers it.
    DPLANE__set_direction(dplane, {0, 3, 4});
    ES_ask_plane_data(dplane, data);
    const Orvo::Math::Vector3 normal = DPLANE_ask_direction(dplane);
    ExpectNear3(data + 3, normal.x, normal.y, normal.z, 0);
    ExpectNear3(data + 3, 0, 0.6, 0.8, 1e-15);
    PART_close(assembly);
}

// A plane of an inch part seen in a millimetre assembly: the origin is a length
// and is scaled before it is moved; the normal is only turned.
TEST_F(EsPlane, OccurrencesInAnAssemblyOfOtherUnitsScaleTheOrigin) {
    testsupport::ScratchPart assembly("es_plane_units_assembly.prt", PART_UNITS_MM);
    testsupport::ScratchPart child("es_plane_units_child.prt", PART_UNITS_INCHES);
    CONTEXT_set_work_part(child.Tag());
    const double origin[3] = {1, 2, 3};
    tag_t plane = NULL_TAG;
    ES_create_plane(origin, kIdentity, &plane);
    double data[6];
    ES_ask_plane_data(testsupport::OccurrenceIn(assembly.Tag(), child.Tag(), plane, 100.0), data);
    ExpectNear3(data, 25.4 + 100, 50.8, 76.2, 1e-12);
    ExpectNear3(data + 3, 0, 0, 1, 1e-15);
    CONTEXT_set_work_part(part);
}

// The message keeps its trailing blank.
TEST_F(EsPlane, OtherObjectsAreAnInternalErrorNamingTheirType) {
    const tag_t matrix = testsupport::NewMatrix(part, kIdentity, kIdentity + 3);
    double data[6] = {7, 7, 7, 7, 7, 7};
    const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode,
                                                     [&] { ES_ask_plane_data(matrix, data); });
    EXPECT_NE(text.find("Invalid object of type 55 passed to ES_ask_plane_data "), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 1), " ") << text;
    EXPECT_EQ(data[0] + data[5], 14.0);
}

}  // namespace
