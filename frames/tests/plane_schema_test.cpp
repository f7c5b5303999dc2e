// The plane schema as stored parts know it: every class with its number,
// superclass, flags, former name and attributes; the module start-up; and a plane
// saved and loaded, whose session-only attributes stay behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/om.h"
#include "core/es_plane.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "frames/PLANE.h"
#include "frames/plane.h"
#include "solidshape/constr_mngmt.h"
#include "testsupport/curve_part.h"
#include "testsupport/registration.h"

using namespace Orvo;
using testsupport::ClassRow;

namespace {

// Called like a function below, Row builds one ClassRow per class, so what the rows share is
// written once.
constexpr testsupport::LibrarySchema Row{"Orvo::PLANE", 7};
using namespace testsupport::attribute_codes;
// Both values have bit 0x1 set, as has the plain 0x1 of m_usePickPoint; the attributes that carry
// it are those numbered 0x80000000 to 0x80000004.
constexpr unsigned kTransientRef = 0x1804001, kOptionalTransient = 0x8001;

}  // namespace

TEST(PlaneSchema, EveryClassAndAttributeRegistersAsTheTableSays) {
    // The last number of a row equals the count of attributes listed for that class in the tables
    // below (7, 2, 4 and 4), so an added attribute changes both places.
    const std::vector<ClassRow> rows = {
        Row(&PLANEClassId, "Orvo::PLANE", 100, "Orvo::SO", 0x0, 7),
        Row(&PLANE_parmsClassId, "Orvo::PLANE_parms", 200, "Orvo::SO_parms", 0x201, 2),
        Row(&PLANE_CONSTR_parmsClassId, "Orvo::PLANE_CONSTR_parms", 300, "Orvo::PLANE_parms", 0x200, 4),
        Row(&PLANE_CAE_parmsClassId, "Orvo::PLANE_CAE_parms", 400, "Orvo::PLANE_parms", 0x200, 4),
    };
    for (const ClassRow& row : rows) testsupport::ExpectClassRow(row);
    // The fifth column is 0 for a single value, 3 for the two origins and kVariable for the
    // arrays; the last is true just where the flags are kOptionalTransient.
    const std::vector<testsupport::AttributeTable> tables = {
        {&PLANEClassId,
         {{"parms", 101, kSub, 0x10000, 0, false},
          {"m_sharedExp", 0x80000000, kTag, kTransientRef, 0, false},
          {"m_usePickPoint", 0x80000001, kLogical, 0x1, 0, false},
          {"om_opt_att_values", 0xC0000064, kSub, 0x10000, 0, false},
          {"m_offsetHandleOrigin", 0x80000002, kDouble, kOptionalTransient, 3, true},
          {"m_modified", 0x80000003, kLogical, kOptionalTransient, 0, true},
          {"m_evaluationOrigin", 0x80000004, kDouble, kOptionalTransient, 3, true}}},
        {&PLANE_parmsClassId, {{"m_offset", 201, kTag, kRole, 0, false}, {"m_offsetFlip", 202, kLogical, 0, 0, false}}},
        {&PLANE_CONSTR_parmsClassId,
         {{"constraints", 302, kSub, 0x10200, kVariable, false},
          {"type", 301, kInt, 0, 0, false},
          {"zw_version", 306, kInt, 0, 0, false},
          {"flip", 305, kLogical, 0, 0, false}}},
        {&PLANE_CAE_parmsClassId,
         {{"lods", 402, kTag, 0x3e04200, kVariable, false},
          {"type", 401, kInt, 0, 0, false},
          {"exp", 404, kTag, 0x3e04000, 0, false},
          {"flip", 403, kLogical, 0, 0, false}}},
    };
    for (const auto& table : tables) testsupport::ExpectAttributeTable(table);
}

// The base supplies `part`, which the save test below closes and replaces.
class PlaneModule : public testsupport::LibraryPartTest {};

TEST_F(PlaneModule, TheModuleMapsPlanesAndStartsTheSolver) {
    EXPECT_EQ(RM_ask_class_of_type(46, 1), PLANEClassId);
    EXPECT_TRUE(CONSTR_MNGMT_is_zw_solver_initialised());
}

// The record and the matrix are stored; the session-only attributes (the optional
// evaluation origin among them) are not.
TEST_F(PlaneModule, ASavedPlaneKeepsItsRecordAndDropsItsSessionAttributes) {
    const double origin[3] = {1, 2, 3};
    // The rows are the X, Y and Z axes, so the normal is (1, 0, 0); an unturned plane would have 0
    // as the normal's first component.
    const double turned[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    tag_t plane = NULL_TAG;
    ES_create_plane(origin, turned, &plane);
    auto* object = OM::TagToPointer<PLANE>(plane);
    const double evaluated[3] = {4, 5, 6};
    // Writing one element is enough to make the optional attribute present.
    object->SetStoredEvaluationOriginElem(0, evaluated[0]);
    object->SetUsePickPoint(true);
    // Without this the final check for absence could pass on a value that was never stored.
    ASSERT_TRUE(object->HasStoredEvaluationOrigin());
    // The path is taken while the part is still open, because its tag cannot be asked after the
    // close.
    const std::string path = PART_ask_filename_of_part(part);
    PART_save(part, nullptr);
    // Closing makes the open below read the file; `plane` and `object` must not be used from here
    // on.
    PART_close(part);
    part = PART_open(path.c_str());
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(part, 46, &cycle);
    const tag_t loaded = RM_next_entity_by_type(&cycle);
    ASSERT_NE(loaded, NULL_TAG);
    // Origin in elements 0 to 2, normal in 3 to 5.
    double data[6];
    ES_ask_plane_data(loaded, data);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(data[i], origin[i]);
    EXPECT_EQ(data[3], 1.0);
    auto* again = OM::TagToPointer<PLANE>(loaded);
    EXPECT_FALSE(again->HasStoredEvaluationOrigin());
    EXPECT_FALSE(again->GetUsePickPoint());
    // The plane was created from origin and axes alone, so loading must not give it a definition.
    EXPECT_EQ(again->GetParms(), nullptr);
}
