// The point schema as stored parts know it: every class with its number,
// superclass, flags, former name and attribute count, the attribute tables of the
// classes the point base and the point on a curve use, the abstract stubs, and
// the generated factories' initialisers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_describe.h"
#include "bedrock/om_undo.h"
#include "docu/so.h"
#include "points/POINT.h"
#include "points/point.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"

using namespace Orvo;
using testsupport::RaisedText;

namespace {

// One expected row of the class table. The name is the fully qualified one, because it is both the
// lookup key and the text from which the former name is cut.
struct ClassRow {
    const char* name;
    // The class number is compared apart from the id that the lookup returns; the two are
    // different values and must not be mixed up when calling the OM_ask functions, which take the
    // id.
    unsigned number;
    const char* superclass;
    // Compared as a whole word, so an extra bit fails too. POINT_parms has 0x201, which is 0x200
    // with 0x1 added.
    unsigned flags;
    // Counts the class's own attributes without the inherited ones: POINT_attach_fcf_parms has 0
    // although its superclass POINT_on_annotation_parms has 4.
    int attributes;
};

// The schema's table: sub-object definitions 0x200, abstract 0x1.
const std::vector<ClassRow> kClasses = {
    {"Orvo::POINT_parms", 100, "Orvo::SO_parms", 0x201, 1},
    {"Orvo::POINT_on_curve_parms", 200, "Orvo::POINT_parms", 0x200, 9},
    {"Orvo::POINT_offset_parms", 300, "Orvo::POINT_parms", 0x200, 2},
    {"Orvo::POINT_center_of_conic_parms", 400, "Orvo::POINT_parms", 0x200, 1},
    {"Orvo::POINT_two_curves_parms", 500, "Orvo::POINT_parms", 0x200, 12},
    {"Orvo::POINT_on_surface_parms", 600, "Orvo::POINT_parms", 0x200, 8},
    {"Orvo::POINT_extract_parms", 700, "Orvo::POINT_parms", 0x200, 3},
    {"Orvo::POINT_three_scalars_parms", 800, "Orvo::POINT_parms", 0x200, 3},
    {"Orvo::POINT", 900, "Orvo::SO", 0x0, 3},
    {"Orvo::POINT_on_arc_at_angle_parms", 1000, "Orvo::POINT_parms", 0x200, 3},
    {"Orvo::POINT_on_annotation_parms", 1100, "Orvo::POINT_parms", 0x200, 4},
    {"Orvo::POINT_on_leader_parms", 1200, "Orvo::POINT_parms", 0x200, 4},
    {"Orvo::POINT_on_dimextline_parms", 1300, "Orvo::POINT_parms", 0x200, 3},
    {"Orvo::POINT_surface_curve_parms", 1400, "Orvo::POINT_parms", 0x200, 12},
    {"Orvo::POINT_along_curve_parms", 1500, "Orvo::POINT_parms", 0x200, 7},
    {"Orvo::POINT_draft_parms", 1600, "Orvo::POINT_extract_parms", 0x200, 2},
    {"Orvo::POINT_on_dplane_parms", 1700, "Orvo::POINT_extract_parms", 0x200, 1},
    {"Orvo::POINT_view_two_curves_parms", 1800, "Orvo::POINT_parms", 0x200, 4},
    {"Orvo::POINT_drf_conversion_parms", 1900, "Orvo::POINT_parms", 0x200, 1},
    {"Orvo::POINT_midpoint_parms", 2000, "Orvo::POINT_parms", 0x200, 2},
    {"Orvo::POINT_on_axis_parms", 2100, "Orvo::POINT_parms", 0x200, 2},
    {"Orvo::POINT_face_two_points_parms", 2200, "Orvo::POINT_parms", 0x200, 4},
    {"Orvo::POINT_disp_marker_parms", 2500, "Orvo::POINT_extract_parms", 0x200, 1},
    {"Orvo::POINT_attach_fcf_parms", 2600, "Orvo::POINT_on_annotation_parms", 0x200, 0},
    {"Orvo::POINT_rect_corner_parms", 2700, "Orvo::POINT_parms", 0x200, 6},
    {"Orvo::POINT_on_dmv_facet_parms", 3000, "Orvo::POINT_on_annotation_parms", 0x200, 1},
    {"Orvo::POINT_on_datum_target_parms", 3100, "Orvo::POINT_parms", 0x200, 1},
    {"Orvo::POINT_csys_3_scalars_parms", 3200, "Orvo::POINT_parms", 0x200, 4},
    {"Orvo::POINT_on_sxseg_parms", 3300, "Orvo::POINT_parms", 0x200, 4},
    {"Orvo::POINT_surface_vector_parms", 3400, "Orvo::POINT_parms", 0x200, 4},
    {"Orvo::POINT_sphere_center_parms", 3500, "Orvo::POINT_parms", 0x200, 1},
    {"Orvo::POINT_on_surf_parms", 3700, "Orvo::POINT_parms", 0x200, 2},
    {"Orvo::POINT_projected_parms", 3800, "Orvo::POINT_parms", 0x200, 2},
    {"Orvo::POINT_mirrored_parms", 3900, "Orvo::POINT_parms", 0x200, 2},
    {"Orvo::POINT_between_points_parms", 4000, "Orvo::POINT_parms", 0x200, 3},
    {"Orvo::POINT_quad_with_angle_parms", 4200, "Orvo::POINT_parms", 0x200, 2},
    {"Orvo::CAE_POINT_parms", 4300, "Orvo::POINT_parms", 0x200, 2},
    {"Orvo::POINT_locator", 4400, "Orvo::ModlUtils::ISoParmLocator", 0x0, 1},
    {"Orvo::POINT_projected_along_direction_parms", 4500, "Orvo::POINT_parms", 0x200, 3},
    {"Orvo::PointProjectToFaceUsingPlaneOfCsysParms", 4600, "Orvo::POINT_projected_along_direction_parms", 0x200, 4},
    {"Orvo::PointAtCsysOriginParms", 4700, "Orvo::POINT_parms", 0x200, 1},
    {"Orvo::PointOnDatumAxisParms", 4800, "Orvo::POINT_parms", 0x200, 1},
    {"Orvo::PointOnSurfaceAxisParms", 4900, "Orvo::POINT_parms", 0x200, 2},
    {"Orvo::PointTwoCurvesExtensionParms", 5000, "Orvo::POINT_two_curves_parms", 0x200, 0},
    {"Orvo::PointExpPointParms", 5100, "Orvo::POINT_parms", 0x200, 1},
    {"Orvo::PointOnDimArrowParms", 5200, "Orvo::POINT_parms", 0x200, 2},
    {"Orvo::PointOnEntireSurfaceParms", 5300, "Orvo::POINT_on_surface_parms", 0x200, 0},
    {"Orvo::POINT_quadrant_point_parms", 5400, "Orvo::POINT_parms", 0x200, 2},
    {"Orvo::POINT_SectionCenterGravity", 5500, "Orvo::POINT_parms", 0x200, 1},
    {"Orvo::PointOnDraftingSplarcCurveParms", 5600, "Orvo::POINT_parms", 0x200, 2},
};

// One expected attribute. The position of a row in its table matters as much as its contents,
// since rows are matched by index and not by name.
struct AttributeRow {
    const char* name;
    // Unsigned because some numbers use the top bit, such as 0x80000001 for m_cachedSidIndex,
    // which would not fit a 32-bit int.
    unsigned number;
    unsigned type;  // 0 logical, 2 short, 3 int, 4 sub-object, 6 double, 9 tag
    unsigned flags;
    // The expected length for array attributes, such as 3 for coords and vector; the scalar
    // doubles shift and m_tolerance have 0 here, not 1.
    unsigned elementCount;
    // True in these tables just for m_section, m_section1 and m_section2, which also share the
    // flags 0x5a0c000.
    bool optional;
};

// Compares a class's attributes with the rows, index by index, so a reordered table fails even
// when the same attributes are present. A failed ASSERT leaves only this helper; the calling test
// goes on to its next table.
void ExpectTable(int classId, const std::vector<AttributeRow>& rows) {
    // Adds the class name to each failure message below, since the same checks run for several
    // classes.
    SCOPED_TRACE(OM_ask_class_name(classId));
    // The count must match before the loop starts, because the loop uses row positions as
    // attribute indexes; with fewer registered attributes it would ask for one that does not
    // exist.
    ASSERT_EQ(OM_ask_class_attribute_count(classId), static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Declared inside the loop and zeroed, so no value from the previous attribute can satisfy
        // a check on this one.
        OM_attribute_info_s info{};
        ASSERT_TRUE(OM_ask_attribute_info(OM_ask_class_attribute(classId, static_cast<int>(i)), &info));
        EXPECT_STREQ(info.name, rows[i].name);
        EXPECT_EQ(info.number, rows[i].number) << rows[i].name;
        EXPECT_EQ(info.type, rows[i].type) << rows[i].name;
        EXPECT_EQ(info.flags, rows[i].flags) << rows[i].name;
        EXPECT_EQ(info.elementCount, rows[i].elementCount) << rows[i].name;
        EXPECT_EQ(info.optional, rows[i].optional) << rows[i].name;
    }
}

}  // namespace

// Walks kClasses and asks the object manager about each class by name. A failed ASSERT inside the
// loop ends the whole test, so rows after the failing one are then not checked.
TEST(PointSchema, EveryClassRegistersAsTheTableSays) {
    // Catches a row lost from or added to the table by accident; adding a class means changing
    // this count as well. It says nothing about registered classes that the table does not list.
    ASSERT_EQ(kClasses.size(), 50u);
    for (const ClassRow& row : kClasses) {
        SCOPED_TRACE(row.name);
        // An id above 0 means the name is registered. The queries that follow all need a valid id,
        // hence the ASSERT on it.
        int id = OM_lookup_class(row.name);
        ASSERT_GT(id, 0);
        EXPECT_EQ(OM_ask_class_number(id), row.number);
        EXPECT_STREQ(OM_ask_superclass_name(id), row.superclass);
        EXPECT_EQ(OM_ask_class_flags(id), row.flags);
        EXPECT_EQ(OM_ask_class_attribute_count(id), row.attributes);
        // Only the abstract class is expected to lack a size callback: flags 0x201 & 0x1 gives 1,
        // so false is expected, while 0x200 and 0x0 give true.
        EXPECT_EQ(OM_ask_class_has_size_callback(id), (row.flags & 0x1) == 0);
        unsigned version = 0;
        int names = 0;
        // The call also fills version and names, so the two checks after it must stay below it.
        // All the classes belong to one schema and share its version.
        EXPECT_STREQ(OM_ask_class_schema(id, &version, &names), "Orvo::POINT");
        EXPECT_EQ(version, 49u);
        EXPECT_EQ(names, 2);
        // One former name: the class name without its namespace.
        std::string shortName = std::string(row.name).substr(6);
        // Dropping the 6 characters of "Orvo::" turns "Orvo::POINT_locator" into "POINT_locator".
        // The count is asserted first so that index 0 is valid in the next check.
        ASSERT_EQ(OM_ask_class_former_name_count(id), 1);
        EXPECT_EQ(OM_ask_class_former_name(id, 0), shortName);
    }
    // The older build's routing point definitions are not registered here.
    for (const char* name : {"Orvo::POINT_at_route_pos_parms", "Orvo::POINT_at_segment_end_parms"})
        EXPECT_LE(OM_lookup_class(name), 0) << name;
}

// Spells out the attributes of chosen classes in registration order, which is not numeric order:
// in the curve table 203 comes first and 201 fourth. The number of rows must also agree with the
// count for the same class in kClasses.
TEST(PointSchema, AttributeTablesOfThePointBaseAndPointOnCurve) {
    ExpectTable(POINTClassId, {{"coords", 901, 6, 0x80000000, 3, false},
                               {"parms", 902, 4, 0x10000, 0, false},
                               {"m_cachedSidIndex", 0x80000001, 3, 0x1, 0, false}});
    ExpectTable(POINT_parmsClassId, {{"point_display_marker", 101, 3, 0x0, 0, false}});
    // 0xC00000C8 is 0xC0000000 plus 200, this class's number; the attribute of the same name in
    // the two-curves table has 0xC0000000 plus 500.
    ExpectTable(POINT_on_curve_parmsClassId, {{"shift", 203, 6, 0x0, 0, false},
                                              {"vector", 204, 6, 0x0, 3, false},
                                              {"om_opt_att_values", 0xC00000C8, 4, 0x10000, 0, false},
                                              {"curve", 201, 9, 0x40604000, 0, false},
                                              {"t", 202, 9, 0x2204000, 0, false},
                                              {"m_option", 208, 3, 0x0, 0, false},
                                              {"vector_flag", 205, 0, 0x0, 0, false},
                                              {"fixed_t", 206, 0, 0x0, 0, false},
                                              {"m_section", 207, 9, 0x5a0c000, 0, true}});
    ExpectTable(POINT_extract_parmsClassId, {{"point", 701, 9, 0x40204000, 0, false},
                                             {"xform", 702, 9, 0x2204000, 0, false},
                                             {"m_bInCreate", 0x80000000, 0, 0x1, 0, false}});
    ExpectTable(CAE_POINT_parmsClassId,
                {{"locator", 4301, 9, 0x3e04000, 0, false}, {"constr_method", 4302, 3, 0x0, 0, false}});
    ExpectTable(POINT_locatorClassId, {{"point", 4401, 9, 0x3604000, 0, false}});
    ExpectTable(POINT_two_curves_parmsClassId, {{"m_tolerance", 511, 6, 0x0, 0, false},
                                                {"m_solutionFlags", 507, 3, 0x200, 0xFFFF, false},
                                                {"m_multiIntPointData", 508, 4, 0x10000, 0, false},
                                                {"om_opt_att_values", 0xC00001F4, 4, 0x10000, 0, false},
                                                {"curve1", 501, 9, 0x40204000, 0, false},
                                                {"curve2", 502, 9, 0x40204000, 0, false},
                                                {"help_point1", 503, 9, 0x2204000, 0, false},
                                                {"help_point2", 504, 9, 0x2204000, 0, false},
                                                {"m_vectorFlag", 509, 0, 0x0, 0, false},
                                                {"m_useOldBehavior", 510, 0, 0x0, 0, false},
                                                {"m_section1", 505, 9, 0x5a0c000, 0, true},
                                                {"m_section2", 506, 9, 0x5a0c000, 0, true}});
}

// Gives each test its own scratch part. The part is a member, so it is constructed before SetUp
// runs the module initialisers.
class PointSchemaObjects : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        POINT_init_module();
    }
    testsupport::ScratchPart part{"point_schema.prt"};
};

// Creating the abstract class must raise, which CodeOf shows as a non-zero code. Its body is then
// reached through an object of a concrete subclass.
TEST_F(PointSchemaObjects, AbstractBaseCannotBeMadeAndStubsNameTheClass) {
    EXPECT_NE(testsupport::CodeOf([] { OM_create_object(POINT_parmsClassId); }), 0);
    // The base's own evaluation is abstract: reached from a definition (every point
    // definition has its own), it raises naming the definition's class.
    tag_t point = POINT__create(part.Tag(), POINT_on_dmv_facet_parmsClassId);
    // The test calls the base body with a qualified name, which bypasses virtual dispatch; a plain
    // call would run the subclass's own evaluation instead.
    auto* parms = static_cast<POINT_parms*>(SO_ask_parms(point));
    Math::Point3 current, next;
    std::string text = RaisedText(Error::kAbstractMethodCode, [&] {
        parms->POINT_parms::evaluate_point_parms(SO_update_mode_normal, current, &next);
    });
    // The expected text stops at the ampersand because what follows varies with the object. The
    // class name is therefore looked for separately.
    EXPECT_NE(text.find("Attempt to invoke abstract method POINT_parms::evaluate_point_parms on &"), std::string::npos)
        << text;
    // The message must name the object's actual class, not POINT_parms, whose body raised it.
    EXPECT_NE(text.find("of class Orvo::POINT_on_dmv_facet_parms"), std::string::npos) << text;
}

// Covers the two ways a definition is made: Create attaches it to a given point, while New returns
// one that belongs to no point.
TEST_F(PointSchemaObjects, FactoriesRunTheirInitialisers) {
    tag_t point = POINT__create(part.Tag(), -1);
    tag_t face = POINT__create(part.Tag(), -1);  // any tags serve: nothing is evaluated
    PointOnEntireSurfaceParms* parms = PointOnEntireSurfaceParmsFactory::Create(point, face, 0, 0);
    // Create has made the definition the point's own, so the test does not delete it, unlike the
    // one from New below.
    EXPECT_EQ(SO_ask_parms(point), parms);
    EXPECT_EQ(parms->GetFace(), face);

    POINT_quadrant_point_parms* quadrant = POINT_quadrant_point_parmsFactory::New(face, 3);
    EXPECT_EQ(quadrant->GetCurve(), face);
    EXPECT_EQ(quadrant->GetQuadrant(), 3);
    OM_delete_object(quadrant);
    // Taken after the delete, so the count no longer includes the first quadrant definition and
    // the comparison below measures the failing call alone.
    std::size_t before = OM_ask_object_count();
    // The null curve makes the initialiser raise after the object exists, so New has to delete it
    // before the error leaves.
    RaisedText(Error::kInternalErrorCode, [] { POINT_quadrant_point_parmsFactory::New(NULL_TAG, 1); });
    EXPECT_EQ(OM_ask_object_count(), before);  // the failed definition is gone
}

// A generated setter logs its object for undo before it first changes it: a
// rollback to a mark set before the change gives the old value back.
TEST_F(PointSchemaObjects, SettersAreTakenBackByUndo) {
    const tag_t extline = POINT__create(part.Tag(), POINT_on_dimextline_parmsClassId);
    const tag_t sxseg = POINT__create(part.Tag(), POINT_on_sxseg_parmsClassId);
    // The parameter object is fetched anew for every access, so no pointer obtained before the
    // rollback is used after it.
    auto extlineParms = [&] { return static_cast<POINT_on_dimextline_parms*>(SO_ask_parms(extline)); };
    auto sxsegParms = [&] { return static_cast<POINT_on_sxseg_parms*>(SO_ask_parms(sxseg)); };
    // These values are set before the mark, so they are what the rollback must restore; the later
    // 2 and 20.0 must vanish.
    extlineParms()->SetDimensionLineIndex(1);
    sxsegParms()->SetAngle(10.0);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    extlineParms()->SetDimensionLineIndex(2);
    sxsegParms()->SetAngle(20.0);
    // Shows that the second value really took effect; otherwise the check for 1 after the rollback
    // would pass without any undo.
    EXPECT_EQ(extlineParms()->GetDimensionLineIndex(), 2);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(extlineParms()->GetDimensionLineIndex(), 1);
    // An exact comparison suits this double, because undo restores the stored value and computes
    // nothing.
    EXPECT_EQ(sxsegParms()->GetAngle(), 10.0);
}
