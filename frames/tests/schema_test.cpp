// The direction schema as stored parts know it: every class with its number,
// superclass, flags, former name and attribute count, the attribute tables, the
// abstract stubs, the module start-up and a direction that survives save and load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"
#include "testsupport/registration.h"

using namespace Orvo;
using testsupport::AttributeRow;
using testsupport::ClassRow;
using testsupport::RaisedText;

namespace {

// Rows are made by calling this object, so each call below gives only what differs between
// classes: the id variable, name, class number, superclass, flags and attribute count.
constexpr testsupport::LibrarySchema Row{"Orvo::DIRR", 18};

using namespace testsupport::attribute_codes;

}  // namespace

// The attribute count is a class's own and leaves out inherited ones: DIRR_on_curve_at_point_parms
// has 2 here although its superclass DIRR_on_curve_parms has 5. A new attribute therefore changes
// the row of the class that declares it, not the rows of its subclasses.
TEST(DirectionSchema, EveryClassRegistersAsTheTableSays) {
    const std::vector<ClassRow> rows = {
        Row(&DIRR_parmsClassId, "Orvo::DIRR_parms", 100, "Orvo::SO_parms", 0x201, 0),
        Row(&DIRRClassId, "Orvo::DIRR", 200, "Orvo::SO", 0x0, 3),
        Row(&DIRR_two_points_parmsClassId, "Orvo::DIRR_two_points_parms", 300, "Orvo::DIRR_parms", 0x200, 2),
        Row(&DIRR_on_curve_parmsClassId, "Orvo::DIRR_on_curve_parms", 400, "Orvo::DIRR_parms", 0x200, 5),
        Row(&DIRR_on_curve_at_point_parmsClassId, "Orvo::DIRR_on_curve_at_point_parms", 410,
            "Orvo::DIRR_on_curve_parms", 0x200, 2),
        Row(&DIRR_line_parmsClassId, "Orvo::DIRR_line_parms", 500, "Orvo::DIRR_parms", 0x200, 2),
        Row(&DIRR_plane_parmsClassId, "Orvo::DIRR_plane_parms", 600, "Orvo::DIRR_parms", 0x200, 2),
        Row(&DIRR_axis_of_conic_parmsClassId, "Orvo::DIRR_axis_of_conic_parms", 700, "Orvo::DIRR_parms", 0x200, 2),
        Row(&DIRR_extract_parmsClassId, "Orvo::DIRR_extract_parms", 800, "Orvo::DIRR_parms", 0x200, 2),
        Row(&DIRR_two_dirs_parmsClassId, "Orvo::DIRR_two_dirs_parms", 900, "Orvo::DIRR_parms", 0x200, 2),
        Row(&DIRR_axis_of_surface_parmsClassId, "Orvo::DIRR_axis_of_surface_parms", 1000, "Orvo::DIRR_parms", 0x200, 2),
        Row(&DIRR_nor_to_surf_pt_parmsClassId, "Orvo::DIRR_nor_to_surf_pt_parms", 1300,
            "Orvo::DIRR_axis_of_surface_parms", 0x200, 1),
        Row(&DIRR_on_surf_parmsClassId, "Orvo::DIRR_on_surf_parms", 1400, "Orvo::DIRR_parms", 0x200, 5),
        Row(&DIRR_mirrored_parmsClassId, "Orvo::DIRR_mirrored_parms", 1600, "Orvo::DIRR_parms", 0x200, 2),
        Row(&DIRR_projected_parmsClassId, "Orvo::DIRR_projected_parms", 1700, "Orvo::DIRR_parms", 0x200, 2),
        Row(&DIRR_translated_parmsClassId, "Orvo::DIRR_translated_parms", 1800, "Orvo::DIRR_parms", 0x200, 3),
        Row(&DIRR_from_csys_parmsClassId, "Orvo::DIRR_from_csys_parms", 1900, "Orvo::DIRR_parms", 0x200, 2),
        Row(&DIRR_two_loc_parmsClassId, "Orvo::DIRR_two_loc_parms", 2000, "Orvo::DIRR_parms", 0x200, 1),
        Row(&DIRR_one_dir_parmsClassId, "Orvo::DIRR_one_dir_parms", 2100, "Orvo::DIRR_parms", 0x200, 1),
        Row(&DIRR_directorClassId, "Orvo::DIRR_director", 2200, "Orvo::ModlUtils::ISoParmDirector", 0x0, 1),
        Row(&DirrExpVectorParmsClassId, "Orvo::DirrExpVectorParms", 2300, "Orvo::DIRR_parms", 0x200, 3),
        Row(&DirrProjectedAlongViewNormalParmsClassId, "Orvo::DirrProjectedAlongViewNormalParms", 2400,
            "Orvo::DIRR_parms", 0x200, 2),
        Row(&DirectionOnParentCurveAtPointParmsClassId, "Orvo::DirectionOnParentCurveAtPointParms", 2500,
            "Orvo::DIRR_on_curve_at_point_parms", 0x200, 1),
        Row(&DirectionOnSurfaceAtPointParmsClassId, "Orvo::DirectionOnSurfaceAtPointParms", 2600,
            "Orvo::DIRR_on_surf_parms", 0x200, 1),
    };
    for (const ClassRow& row : rows) testsupport::ExpectClassRow(row);
    // The routing directions of the older build (1100, 1200, 1500) are not registered.
    for (const char* name :
         {"DIRR_from_port_align_parms", "DIRR_from_port_rotate_parms", "DIRR_from_segment_end_parms"})
        EXPECT_LE(OM_lookup_class(name), 0) << name;
}

// Each entry gives name, number, type, flags and array length, where 0 stands for a single value:
// direction has 3 doubles and viewMatrix 9, while distance is one tag. Attribute numbers continue
// from the class number, so class 410 has 411 and 412. The order of entries is separate from the
// numbering: in DIRR_on_curve_parms, m_section (405) stands before flip (404). Classes without a
// table here, such as DIRR_line_parms, have only their attribute count checked, by the test above.
TEST(DirectionSchema, AttributeTables) {
    const std::vector<testsupport::AttributeTable> tables = {
        {&DIRRClassId,
         {{"direction", 201, kDouble, 0x0, 3, false},
          {"point", 202, kDouble, 0x0, 3, false},
          {"parms", 203, kSub, 0x10000, 0, false}}},
        {&DIRR_two_points_parmsClassId,
         {{"start_point", 301, kTag, kRef, 0, false}, {"end_point", 302, kTag, kRef, 0, false}}},
        {&DIRR_on_curve_parmsClassId,
         {{"curve", 401, kTag, kGeom, 0, false},
          {"t", 402, kTag, kRef, 0, false},
          {"option", 403, kInt, 0x0, 0, false},
          {"m_section", 405, kTag, 0x1a04000, 0, false},
          {"flip", 404, kLogical, 0x0, 0, false}}},
        {&DIRR_on_curve_at_point_parmsClassId,
         {{"point", 411, kTag, kGeom, 0, false}, {"m_evaluateBeyondCurve", 412, kLogical, 0x0, 0, false}}},
        {&DIRR_on_surf_parmsClassId,
         {{"face", 1401, kTag, kGeom, 0, false},
          {"uv", 1402, kTag, kRef, 2, false},
          {"option", 1403, kInt, 0x0, 0, false},
          {"sdir", 1404, kTag, kRef, 0, false},
          {"flip", 1405, kLogical, 0x0, 0, false}}},
        {&DIRR_translated_parmsClassId,
         {{"source_direction", 1801, kTag, kRef, 0, false},
          {"along_direction", 1802, kTag, kRef, 0, false},
          {"distance", 1803, kTag, kRef, 0, false}}},
        {&DIRR_from_csys_parmsClassId, {{"csys", 1901, kTag, kRef, 0, false}, {"axis", 1902, kInt, 0x0, 0, false}}},
        {&DIRR_two_loc_parmsClassId, {{"locators", 2001, kTag, kRole, 2, false}}},
        {&DIRR_one_dir_parmsClassId, {{"director", 2101, kTag, kRole, 0, false}}},
        {&DIRR_directorClassId, {{"dirr", 2201, kTag, kRef, 0, false}}},
        {&DirrExpVectorParmsClassId,
         {{"point_tag", 2301, kTag, kRef, 0, false},
          {"exp_tag", 2302, kTag, kRef, 0, false},
          {"flip", 2303, kLogical, 0x0, 0, false}}},
        {&DirrProjectedAlongViewNormalParmsClassId,
         {{"viewMatrix", 2401, kDouble, 0x0, 9, false}, {"referencePoint", 2402, kTag, 0x3a04000, 0, false}}},
        {&DirectionOnParentCurveAtPointParmsClassId, {{"m_hasUserSpecifiedCurve", 2501, kLogical, 0x0, 0, false}}},
        {&DirectionOnSurfaceAtPointParmsClassId, {{"m_atPoint", 2601, kTag, kGeom, 0, false}}},
    };
    for (const auto& table : tables) testsupport::ExpectAttributeTable(table);
}

// Googletest builds a new fixture for each test, so the tests share no part and neither sees the
// other's directions.
class DirectionSchemaObjects : public ::testing::Test {
protected:
    // This runs again before every test of the fixture, so both start-up calls must bear being
    // repeated within one process.
    void SetUp() override {
        // SO goes first, following the class tree: DIRR and DIRR_parms name SO and SO_parms as
        // their superclasses.
        SO_init_modules();
        DIRR_init_module();
    }
    // As a member, the part is constructed before SetUp runs and lives until the test has ended.
    testsupport::ScratchPart part{"dirr_schema.prt"};
};

TEST_F(DirectionSchemaObjects, AbstractBaseCannotBeMadeAndStubsNameTheClass) {
    // CodeOf gives 0 when nothing is raised, so any error code passes here; the particular code is
    // not pinned.
    EXPECT_NE(testsupport::CodeOf([] { OM_create_object(DIRR_parmsClassId); }), 0);
    // The base's abstract operation, reached on a definition, names the definition's class.
    tag_t dirr = DIRR__create(part.Tag(), DIRR_mirrored_parmsClassId);
    auto* parms = static_cast<DIRR_parms*>(SO_ask_parms(dirr));
    // These only give the call valid addresses to write to; their values are not read afterwards.
    Math::Point3 p, q;
    Math::Vector3 d, e;
    // The call inside is qualified with DIRR_parms::, which bypasses virtual dispatch and runs the
    // base's own body on a mirrored definition. Without the qualifier, an override in the object's
    // class would be run instead.
    std::string text = RaisedText(Error::kAbstractMethodCode, [&] {
        parms->DIRR_parms::evaluate_dirr_parms(SO_update_mode_normal, &p, &d, &q, &e);
    });
    // The message is matched in two pieces, this one ending at the ampersand, so what stands
    // between them is not pinned.
    EXPECT_NE(text.find("Attempt to invoke abstract method DIRR_parms::evaluate_dirr_parms on &"), std::string::npos)
        << text;
    EXPECT_NE(text.find("of class Orvo::DIRR_mirrored_parms"), std::string::npos) << text;
}

TEST_F(DirectionSchemaObjects, EntityType217MapsToTheDirectionAndSurvivesSaveAndLoad) {
    EXPECT_EQ(RM_ask_class_of_type(DIRR_ENTITY_TYPE, 0), DIRRClassId);
    // The vector is given with length 2 on purpose of the later check: it must come back as (0, 0,
    // 1), which shows that a direction is held at unit length.
    tag_t plain = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {1, 2, 3}, {0, 0, 2});
    EXPECT_EQ(RM_ask_entity_type(plain), DIRR_ENTITY_TYPE);
    EXPECT_EQ(RM_ask_entity_subtype(plain), 0);
    // The definition gets no face and no uv; only its option and the stored vector are set, and
    // those are what the loop looks for after loading.
    tag_t defined = DIRR__create(part.Tag(), DIRR_on_surf_parmsClassId);
    static_cast<DIRR_on_surf_parms*>(SO_ask_parms(defined))->SetOption(2);
    SO_set_version_gates(defined, SO_VERSION_CURRENT);  // reports its stored vector
    // Y is used here and Z for the plain direction, so a mix-up of the two would show.
    DIRR__set_direction(defined, {0, 1, 0});

    // From here on the directions are found by cycling the reopened part, not through the tags
    // made before saving.
    tag_t loaded = part.SaveAndReopen();
    int plainCount = 0, definedCount = 0;
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(loaded, DIRR_ENTITY_TYPE, &state);
    // The state carries the position from one call to the next, and a null tag ends the loop.
    while (tag_t t = RM_next_entity_of_type(loaded, DIRR_ENTITY_TYPE, &state)) {
        Math::Point3 p = DIRR_ask_point(t);
        Math::Vector3 d = DIRR_ask_direction(t);
        // Only a direction with a definition may go on to the SO_ask_parms calls in the other
        // branch.
        if (!SO_is_so(t)) {
            ++plainCount;
            // One sum checks all three coordinates: 1 + 10·2 + 100·3 = 321, whereas swapping x and
            // y would give 312. Small whole numbers are exact in doubles, so no tolerance is
            // needed.
            EXPECT_EQ(p.x + 10 * p.y + 100 * p.z, 321.0);
            EXPECT_EQ(d.z, 1.0);
        } else {
            ++definedCount;
            // ASSERT leaves the test on a mismatch, before the cast below could treat another
            // class as DIRR_on_surf_parms.
            ASSERT_EQ(SO_ask_parms(t)->GetClassId(), DIRR_on_surf_parmsClassId);
            EXPECT_EQ(static_cast<DIRR_on_surf_parms*>(SO_ask_parms(t))->GetOption(), 2);
            EXPECT_EQ(d.y, 1.0);
        }
    }
    // The counts catch a lost or duplicated direction; with an empty cycle the checks inside the
    // loop would never run.
    EXPECT_EQ(plainCount, 1);
    EXPECT_EQ(definedCount, 1);
}
