// The offset schema as stored parts know it: every class with its number,
// superclass, flags, former name and attribute count, the attribute tables, the
// index check of the face parameters, and the start-up's entity type.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_class.h"
#include "docu/rm.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"
#include "testsupport/registration.h"

using namespace Orvo;
using testsupport::ClassRow;

namespace {

// Pins the registration data of the offset classes to literal tables, so that a change to a class
// number, superclass or attribute fails here. Two tests walk a table and hand each entry to a
// testsupport checker, reading class ids through pointers to the id variables. The third test
// starts the modules, creates a real offset in a scratch part and exercises the indexed accessors
// of its definition. A class with attributes has an entry in both tables, and the two must agree.
constexpr testsupport::LibrarySchema Row{"Orvo::OFFSET", 8};

using namespace testsupport::attribute_codes;

}  // namespace

TEST(OffsetSchema, EveryClassRegistersAsTheTableSays) {
    // The last column counts only the attributes a class adds itself: OFFSET_curve_dcvtr_parms has
    // 0 although its superclass OFFSET_curve_cvtr_parms has 2. Rows must stand in ascending order
    // of their run-time class ids, because the loop below compares neighbours.
    const std::vector<ClassRow> rows = {
        Row(&OFFSET_rm_parmsClassId, "Orvo::OFFSET_rm_parms", 100, "Orvo::SO_parms", 0x201, 1),
        Row(&OFFSETClassId, "Orvo::OFFSET", 200, "Orvo::SO", 0x0, 3),
        Row(&OFFSET_dir_dist_parmsClassId, "Orvo::OFFSET_dir_dist_parms", 300, "Orvo::OFFSET_rm_parms", 0x200, 2),
        Row(&OFFSET_extract_parmsClassId, "Orvo::OFFSET_extract_parms", 400, "Orvo::OFFSET_rm_parms", 0x200, 2),
        Row(&OFFSET_three_scalars_parmsClassId, "Orvo::OFFSET_three_scalars_parms", 500, "Orvo::OFFSET_rm_parms", 0x200,
            3),
        Row(&OFFSET_cylindrical_parmsClassId, "Orvo::OFFSET_cylindrical_parms", 600, "Orvo::OFFSET_rm_parms", 0x200, 3),
        Row(&OFFSET_spherical_parmsClassId, "Orvo::OFFSET_spherical_parms", 700, "Orvo::OFFSET_rm_parms", 0x200, 3),
        Row(&OFFSET_curve_cvtr_parmsClassId, "Orvo::OFFSET_curve_cvtr_parms", 800, "Orvo::OFFSET_rm_parms", 0x200, 2),
        Row(&OFFSET_surf_cvtr_parmsClassId, "Orvo::OFFSET_surf_cvtr_parms", 900, "Orvo::OFFSET_rm_parms", 0x200, 5),
        Row(&OFFSET_curve_dcvtr_parmsClassId, "Orvo::OFFSET_curve_dcvtr_parms", 1000, "Orvo::OFFSET_curve_cvtr_parms",
            0x200, 0),
        Row(&OFFSET_surf_dcvtr_parmsClassId, "Orvo::OFFSET_surf_dcvtr_parms", 1100, "Orvo::OFFSET_surf_cvtr_parms",
            0x200, 0),
        Row(&OffsetCurveCurvatureAtPointParmsClassId, "Orvo::OffsetCurveCurvatureAtPointParms", 1200,
            "Orvo::OFFSET_curve_cvtr_parms", 0x200, 2),
        Row(&OffsetCurveDCurvatureAtPointParmsClassId, "Orvo::OffsetCurveDCurvatureAtPointParms", 1300,
            "Orvo::OFFSET_curve_dcvtr_parms", 0x200, 2),
        Row(&OffsetSurfaceCurvatureAtPointParmsClassId, "Orvo::OffsetSurfaceCurvatureAtPointParms", 1400,
            "Orvo::OFFSET_surf_cvtr_parms", 0x200, 1),
        Row(&OffsetSurfaceDCurvatureAtPointParmsClassId, "Orvo::OffsetSurfaceDCurvatureAtPointParms", 1500,
            "Orvo::OFFSET_surf_dcvtr_parms", 0x200, 1),
    };
    // Starting at 0 makes the first comparison demand a positive id, so an id variable still at
    // zero fails.
    int previous = 0;
    for (const ClassRow& row : rows) {
        testsupport::ExpectClassRow(row);
        // The comparison is strict, so two classes sharing an id fail as well as two in the wrong
        // order.
        EXPECT_GT(*row.classId, previous) << row.name;
        previous = *row.classId;
    }
}

TEST(OffsetSchema, AttributeTables) {
    // Attribute numbers are the class number plus a position counted from 1: class 900 has 901 to
    // 905. The fifth value is 3 for the offset and point triples, 2 for uv and 0 for the other
    // attributes. The classes numbered 1000 and 1100 add no attributes and so have no entry.
    const std::vector<testsupport::AttributeTable> tables = {
        {&OFFSET_rm_parmsClassId, {{"m_flip", 101, kLogical, 0x0, 0, false}}},
        {&OFFSETClassId,
         {{"offset", 201, kDouble, 0x0, 3, false},
          {"point", 202, kDouble, 0x0, 3, false},
          {"parms", 203, kSub, 0x10000, 0, false}}},
        {&OFFSET_dir_dist_parmsClassId,
         {{"direction", 301, kTag, kRef, 0, false}, {"distance", 302, kTag, kRef, 0, false}}},
        {&OFFSET_extract_parmsClassId, {{"offset", 401, kTag, kRef, 0, false}, {"xform", 402, kTag, kRef, 0, false}}},
        {&OFFSET_three_scalars_parmsClassId,
         {{"x", 501, kTag, kRef, 0, false}, {"y", 502, kTag, kRef, 0, false}, {"z", 503, kTag, kRef, 0, false}}},
        {&OFFSET_cylindrical_parmsClassId,
         {{"radius", 601, kTag, kRef, 0, false},
          {"angle", 602, kTag, kRef, 0, false},
          {"zdelta", 603, kTag, kRef, 0, false}}},
        {&OFFSET_spherical_parmsClassId,
         {{"radius", 701, kTag, kRef, 0, false},
          {"angle1", 702, kTag, kRef, 0, false},
          {"angle2", 703, kTag, kRef, 0, false}}},
        {&OFFSET_curve_cvtr_parmsClassId, {{"curve", 801, kTag, kRef, 0, false}, {"t", 802, kTag, kRef, 0, false}}},
        {&OFFSET_surf_cvtr_parmsClassId,
         {{"face", 901, kTag, kRef, 0, false},
          {"uv", 902, kTag, kRef, 2, false},
          {"option", 903, kInt, 0x0, 0, false},
          {"sdir", 904, kTag, kRef, 0, false},
          {"absolute_uv", 905, kLogical, 0x0, 0, false}}},
        {&OffsetCurveCurvatureAtPointParmsClassId,
         {{"m_atPoint", 1201, kTag, kGeom, 0, false}, {"m_hasUserSpecifiedCurve", 1202, kLogical, 0x0, 0, false}}},
        {&OffsetCurveDCurvatureAtPointParmsClassId,
         {{"m_atPoint", 1301, kTag, kGeom, 0, false}, {"m_hasUserSpecifiedCurve", 1302, kLogical, 0x0, 0, false}}},
        {&OffsetSurfaceCurvatureAtPointParmsClassId, {{"m_atPoint", 1401, kTag, kGeom, 0, false}}},
        {&OffsetSurfaceDCurvatureAtPointParmsClassId, {{"m_atPoint", 1501, kTag, kGeom, 0, false}}},
    };
    for (const auto& table : tables) testsupport::ExpectAttributeTable(table);
}

TEST(OffsetSchema, FaceParametersTakeTheIndexesZeroAndOneOnly) {
    // Both start-up calls come before the type lookup and the creation below, which depend on what
    // they set up.
    SO_init_modules();
    OFFSET_init_module();
    EXPECT_EQ(RM_ask_class_of_type(216, 0), OFFSETClassId);
    testsupport::ScratchPart part("offset_schema.prt");
    const tag_t offset = OFFSET__create(part.Tag(), OFFSET_surf_cvtr_parmsClassId);
    // The cast is unchecked; it holds because the offset was created with this very definition
    // class, so the two must change together.
    auto* parms = static_cast<OFFSET_surf_cvtr_parms*>(SO_ask_parms(offset));
    // Two different tags go in, so the reads at the end can tell index 0 from index 1.
    parms->SetParameters(0, offset);
    parms->SetParameters(1, part.Tag());
    // These are the nearest values outside the range on either side; -1 shows that a negative
    // index is refused too.
    for (int bad : {2, -1})
        EXPECT_EQ(testsupport::CodeOf([&] { parms->SetParameters(bad, offset); }), Orvo::OM::kIndexOutOfRangeError)
            << bad;
    // Reading back after the refused calls shows that they left both stored tags as they were; had
    // one written its tag at index 1, the part's tag would be gone.
    EXPECT_EQ(parms->GetParameters(0), offset);
    EXPECT_EQ(parms->GetParameters(1), part.Tag());
}
