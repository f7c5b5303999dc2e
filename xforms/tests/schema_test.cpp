// The transform schemas as stored parts know them: every class with its number,
// flags, superclass, former name and attribute count in registration order, the
// attribute tables of the frame and the assembly context, the resolve rule's
// transient schema, and the classes that cannot be instantiated.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_describe.h"
#include "testsupport/registration.h"
#include "xforms/XFORM.h"
#include "xforms/XFORM_RESOLVE_RULE.h"

using namespace Orvo;
using testsupport::AttributeRow;
using testsupport::ClassRow;

namespace {

// Pins the registration of the transform classes to literal values. Row builds the entries of
// kClasses, and the first test hands them one at a time to ExpectClassRow. The generic base class
// and the resolve rule have no entry there, so that test checks them separately after its loop.
// The second test goes one level deeper for two of the listed classes and compares their
// attributes one by one. The two levels must agree: a changed attribute list needs both its table
// and the count in its kClasses row updated.
constexpr const char* kSchema = "Orvo::XFORM";

// Row is a callable object, not a type: each Row(...) call below yields one ClassRow and takes the
// schema name and the 46 from here. A class of another schema cannot be built through it, which is
// why the resolve rule further down spells out its whole ClassRow.
constexpr testsupport::LibrarySchema Row{kSchema, 46};
using testsupport::attribute_codes::kVariable;

// The arguments are the address of the class id, the name, the class number, the superclass, the
// flags and the attribute count. The count covers only what a class declares itself:
// XFORM_point_x_dir_parms has 0 although its superclass XFORM_point_one_dir_parms has 3. Class
// numbers do not rise with the order of the rows; 4100 comes right after 200, and 1200 stands
// before 1000. Flag 0x1 is set in three rows only, XFORM_parms and the one-direction and
// two-direction bases, each of which is the superclass of other rows. Passing addresses means that
// building this table at static initialization needs no id to have its value yet.
const std::vector<ClassRow> kClasses = {
    Row(&XFORM_parmsClassId, "Orvo::XFORM_parms", 100, "Orvo::SO_parms", 0x201, 3),
    Row(&XFORMClassId, "Orvo::XFORM", 200, "Orvo::SO", 0x0, 6),
    Row(&XFORM_point_one_dir_parmsClassId, "Orvo::XFORM_point_one_dir_parms", 4100, "Orvo::XFORM_parms", 0x201, 3),
    Row(&XFORM_point_x_dir_parmsClassId, "Orvo::XFORM_point_x_dir_parms", 4200, "Orvo::XFORM_point_one_dir_parms",
        0x200, 0),
    Row(&XFORM_point_y_dir_parmsClassId, "Orvo::XFORM_point_y_dir_parms", 4300, "Orvo::XFORM_point_one_dir_parms",
        0x200, 0),
    Row(&XFORM_point_z_dir_parmsClassId, "Orvo::XFORM_point_z_dir_parms", 4400, "Orvo::XFORM_point_one_dir_parms",
        0x200, 0),
    Row(&XFORM_point_two_dirs_parmsClassId, "Orvo::XFORM_point_two_dirs_parms", 300, "Orvo::XFORM_parms", 0x201, 4),
    Row(&XFORM_point_xy_dirs_parmsClassId, "Orvo::XFORM_point_xy_dirs_parms", 400, "Orvo::XFORM_point_two_dirs_parms",
        0x200, 0),
    Row(&XFORM_point_xz_dirs_parmsClassId, "Orvo::XFORM_point_xz_dirs_parms", 500, "Orvo::XFORM_point_two_dirs_parms",
        0x200, 0),
    Row(&XFORM_point_yz_dirs_parmsClassId, "Orvo::XFORM_point_yz_dirs_parms", 600, "Orvo::XFORM_point_two_dirs_parms",
        0x200, 0),
    Row(&XFORM_point_zx_dirs_parmsClassId, "Orvo::XFORM_point_zx_dirs_parms", 610, "Orvo::XFORM_point_two_dirs_parms",
        0x200, 0),
    Row(&XFORM_point_zy_dirs_parmsClassId, "Orvo::XFORM_point_zy_dirs_parms", 620, "Orvo::XFORM_point_two_dirs_parms",
        0x200, 0),
    Row(&XFORM_extract_parmsClassId, "Orvo::XFORM_extract_parms", 700, "Orvo::XFORM_parms", 0x200, 2),
    Row(&XFORM_assy_contextClassId, "Orvo::XFORM_assy_context", 800, "Orvo::Assy::Core::InterPartLinkContext", 0x0, 17),
    Row(&XFORM_assy_context_parmsClassId, "Orvo::XFORM_assy_context_parms", 900, "Orvo::XFORM_parms", 0x200, 1),
    Row(&XFORM_three_points_parmsClassId, "Orvo::XFORM_three_points_parms", 1200, "Orvo::XFORM_parms", 0x200, 4),
    Row(&XFORM_view_parmsClassId, "Orvo::XFORM_view_parms", 1000, "Orvo::XFORM_parms", 0x200, 1),
    Row(&XFORM_offset_xform_parmsClassId, "Orvo::XFORM_offset_xform_parms", 1400, "Orvo::XFORM_parms", 0x200, 8),
    Row(&XFORM_two_dirs_parmsClassId, "Orvo::XFORM_two_dirs_parms", 1500, "Orvo::XFORM_parms", 0x200, 3),
    Row(&XFORM_three_planes_parmsClassId, "Orvo::XFORM_three_planes_parms", 1800, "Orvo::XFORM_parms", 0x200, 4),
    Row(&XFORM_plane_axis_parmsClassId, "Orvo::XFORM_plane_axis_parms", 1900, "Orvo::XFORM_parms", 0x200, 3),
    Row(&XFORM_pilo_parmsClassId, "Orvo::XFORM_pilo_parms", 2000, "Orvo::XFORM_parms", 0x200, 0),
    Row(&XFORM_moved_pilo_parmsClassId, "Orvo::XFORM_moved_pilo_parms", 2100, "Orvo::XFORM_pilo_parms", 0x200, 2),
    Row(&XFORM_extracted_face_setClassId, "Orvo::XFORM_extracted_face_set", 1700, "Orvo::XFORM_parms", 0x200, 1),
    Row(&XFORM_from_object_parmsClassId, "Orvo::XFORM_from_object_parms", 2200, "Orvo::XFORM_parms", 0x200, 1),
    Row(&XFORM_zaxis_xpoint_parmsClassId, "Orvo::XFORM_zaxis_xpoint_parms", 2300, "Orvo::XFORM_parms", 0x200, 2),
    Row(&XFORM_pt_perp_curve_parmsClassId, "Orvo::XFORM_pt_perp_curve_parms", 2400, "Orvo::XFORM_parms", 0x200, 3),
    Row(&XFORM_normal_parmsClassId, "Orvo::XFORM_normal_parms", 2500, "Orvo::XFORM_parms", 0x200, 1),
    Row(&XFORM_twin_axial_parmsClassId, "Orvo::XFORM_twin_axial_parms", 2600, "Orvo::XFORM_parms", 0x200, 4),
    Row(&XFORM_axis_perp_plane_parmsClassId, "Orvo::XFORM_axis_perp_plane_parms", 2700, "Orvo::XFORM_parms", 0x200, 4),
    Row(&XFORM_three_locatble_parmsClassId, "Orvo::XFORM_three_locatble_parms", 3500, "Orvo::XFORM_generic_parms",
        0x200, 5),
    Row(&XFORM_dirr_operator_parmsClassId, "Orvo::XFORM_dirr_operator_parms", 3600, "Orvo::XFORM_generic_parms", 0x200,
        4),
    Row(&XFORM_loc_two_dirr_parmsClassId, "Orvo::XFORM_loc_two_dirr_parms", 3700, "Orvo::XFORM_generic_parms", 0x200,
        5),
    Row(&XFORM_three_operator_parmsClassId, "Orvo::XFORM_three_operator_parms", 3800, "Orvo::XFORM_generic_parms",
        0x200, 5),
    Row(&XFORM_offset_parmsClassId, "Orvo::XFORM_offset_parms", 3900, "Orvo::XFORM_generic_parms", 0x200, 3),
    Row(&XFORM_dim_inf_plane_parmsClassId, "Orvo::XFORM_dim_inf_plane_parms", 4000, "Orvo::XFORM_parms", 0x200, 6),
    Row(&XFORM_shadow_delta_parmsClassId, "Orvo::XFORM_shadow_delta_parms", 4500, "Orvo::XFORM_parms", 0x200, 2),
    Row(&XFORM_shadow_prom_parmsClassId, "Orvo::XFORM_shadow_prom_parms", 4600, "Orvo::XFORM_parms", 0x200, 2),
    Row(&XFORM_flipped_parmsClassId, "Orvo::XFORM_flipped_parms", 4700, "Orvo::XFORM_parms", 0x200, 3),
    Row(&XFORM_loc_one_dirr_parmsClassId, "Orvo::XFORM_loc_one_dirr_parms", 4800, "Orvo::XFORM_generic_parms", 0x200,
        4),
    Row(&XformDistanceDirectionParmsClassId, "Orvo::XformDistanceDirectionParms", 4900, "Orvo::XFORM_parms", 0x200, 2),
    Row(&XformDistanceBetweenPtsParmsClassId, "Orvo::XformDistanceBetweenPtsParms", 5000, "Orvo::XFORM_parms", 0x200,
        5),
    Row(&XformDistanceRadialParmsClassId, "Orvo::XformDistanceRadialParms", 5100, "Orvo::XFORM_parms", 0x200, 4),
    Row(&XformAngleAxisParmsClassId, "Orvo::XformAngleAxisParms", 5200, "Orvo::XFORM_parms", 0x200, 2),
    Row(&XformTwoPointsParmsClassId, "Orvo::XformTwoPointsParms", 5300, "Orvo::XFORM_parms", 0x200, 2),
    Row(&XformRotateThreePtsParmsClassId, "Orvo::XformRotateThreePtsParms", 5400, "Orvo::XFORM_parms", 0x200, 3),
    Row(&XformAxisToVectorParmsClassId, "Orvo::XformAxisToVectorParms", 5500, "Orvo::XFORM_parms", 0x200, 2),
    Row(&XformCsysToCsysParmsClassId, "Orvo::XformCsysToCsysParms", 5600, "Orvo::XFORM_parms", 0x200, 2),
    Row(&XformDistanceAngleParmsClassId, "Orvo::XformDistanceAngleParms", 5700, "Orvo::XFORM_parms", 0x200, 4),
    Row(&XformDynamicParmsClassId, "Orvo::XformDynamicParms", 5800, "Orvo::XFORM_parms", 0x200, 2),
    Row(&XFORM_dynamic_offset_parmsClassId, "Orvo::XFORM_dynamic_offset_parms", 5900, "Orvo::XFORM_parms", 0x200, 4),
    Row(&XFORM_from_absolute_parmsClassId, "Orvo::XFORM_from_absolute_parms", 5950, "Orvo::XFORM_parms", 0x200, 1),
    Row(&XformRegionParmsClassId, "Orvo::XformRegionParms", 6000, "Orvo::XFORM_parms", 0x200, 3),
    Row(&XformDeltaXYZParmsClassId, "Orvo::XformDeltaXYZParms", 6050, "Orvo::XFORM_parms", 0x200, 1),
    Row(&XformPlaneXaxisPointParmsClassId, "Orvo::XformPlaneXaxisPointParms", 6100, "Orvo::XFORM_parms", 0x200, 4),
};

// Covers three groups in turn: the listed classes, the generic base that six of them name as
// superclass, and the resolve rule. The expectations do not stop the test, so one run can report
// mismatches from all three groups.
TEST(XformSchema, EveryClassRegistersAsStored) {
    // The loop visits just the classes listed, so a newly registered class is covered only once it
    // has a row in kClasses.
    for (const ClassRow& row : kClasses) testsupport::ExpectClassRow(row);
    // The operator-style base is marked concrete but registers no size callback:
    // it is never instantiated.
    EXPECT_EQ(OM_ask_class_number(XFORM_generic_parmsClassId), 3400u);
    // These are the same flags as those of an ordinary concrete row such as XFORM_extract_parms.
    // Flag 0x1, which XFORM_parms carries, is absent here, so the flags alone do not tell that
    // this class is never instantiated.
    EXPECT_EQ(OM_ask_class_flags(XFORM_generic_parmsClassId), 0x200u);
    // The missing size callback is what sets this class apart from the concrete ones, so it is
    // checked in addition to the flags.
    EXPECT_FALSE(OM_ask_class_has_size_callback(XFORM_generic_parmsClassId));
    // The base declares no attributes of its own; its six subclasses in kClasses bring 3 to 5
    // each. An attribute moved up into the base would change this count and theirs.
    EXPECT_EQ(OM_ask_class_attribute_count(XFORM_generic_parmsClassId), 0);
    // The resolve rule: a transient class of its own schema at version 0.
    testsupport::ExpectClassRow({&XFORM_ip_resolve_ruleClassId,
                                 "Orvo::XFORM_ip_resolve_rule",
                                 0x80000000,
                                 0x1000,
                                 "Orvo::Assy::Core::IPathResolveRule",
                                 "Orvo::XFORM_RESOLVE_RULE",
                                 0,
                                 2,
                                 {"XFORM_ip_resolve_rule"},
                                 0});
}

// Each table is written in the order in which the attributes are expected, which is not the order
// of their numbers: in the frame's table scale (205) stands before parms (204), and in the
// context's table 803 to 806 come after 812. Sorting the rows by number would therefore alter what
// is being checked.
TEST(XformSchema, FrameAndContextAttributeTables) {
    // Each row gives the name, number, type code, flags, length and whether the attribute is
    // optional. The length is 3 for the origin and the two directions and 0 for the single values;
    // kVariable, used in the context's table, stands for a length that is not fixed. There is no
    // row for a Z direction, only the is_left_handed flag beside X and Y. The six rows match the 6
    // given for Orvo::XFORM in kClasses, as the context's 17 rows match its 17.
    testsupport::ExpectAttributeTable({&XFORMClassId,
                                       {
                                           {"origin", 201, 6, 0x0, 3, false},
                                           {"x_dir", 202, 6, 0x0, 3, false},
                                           {"y_dir", 203, 6, 0x0, 3, false},
                                           {"scale", 205, 6, 0x0, 0, false},
                                           {"parms", 204, 4, 0x10000, 0, false},
                                           {"is_left_handed", 206, 0, 0x0, 0, false},
                                       }});
    // Eight stored attributes, four transient ones, the holder and four optional
    // ones last (their numbers lie between the stored ones).
    testsupport::ExpectAttributeTable({&XFORM_assy_contextClassId,
                                       {
                                           {"up_path", 801, 9, 0x40604200, kVariable, false},
                                           {"down_path", 802, 9, 0x40604200, kVariable, false},
                                           {"up_version", 807, 3, 0x200, kVariable, false},
                                           {"down_version", 808, 3, 0x200, kVariable, false},
                                           {"ip_parent_partname_set", 809, 4, 0x0, 0, false},
                                           {"up_override_path", 0x80000000, 9, 0x40604201, kVariable, false},
                                           {"down_override_path", 0x80000001, 9, 0x40604201, kVariable, false},
                                           {"om_opt_att_values", 0xC0000320, 4, 0x10000, 0, false},
                                           {"used_config", 810, 9, 0x40404000, 0, false},
                                           {"shadow_part_occ", 811, 9, 0x604000, 0, false},
                                           {"explosion", 812, 9, 0x604000, 0, false},
                                           {"overrides_unknown", 0x80000002, 0, 0x1, 0, false},
                                           {"m_doOwningSetRehash", 0x80000003, 0, 0x1, 0, false},
                                           {"owning_set", 803, 4, 0x4008000, 0, true},
                                           {"reference_count", 804, 3, 0x4008000, 0, true},
                                           {"old_transform", 805, 6, 0x4008000, 2, true},
                                           {"new_transform", 806, 6, 0x4008000, 2, true},
                                       }});
}

}  // namespace
