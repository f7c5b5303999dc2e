// The scalar schema as stored parts know it: every class with its number,
// superclass, flags, former name and attribute count in its registration order
// (classes ahead of their superclass included), the attribute tables, and the
// start-up's entity type and moved routing classes.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/om.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "testsupport/registration.h"

using namespace Orvo;
using testsupport::ClassRow;

namespace {

// Row is a constant object that is called like a function: each call below turns one class's
// values into a ClassRow for the vector. The values shared by the whole library are given once
// here, so a table row only states what differs from class to class.
constexpr testsupport::LibrarySchema Row{"Orvo::SCALAR", 28};

using namespace testsupport::attribute_codes;

}  // namespace

// Each row gives the address of a class id, the class name, its number, the superclass name, the
// flags and the attribute count. Superclasses are named by string because a class may come before
// its base: SCALAR_angle_2_obj_parms, number 700, names SCALAR_angle_parms, which only appears at
// 3000. The position of a row is part of what is tested, so sorting the table by hierarchy would
// break the order check in the loop. A new class belongs at the place where it registers.
TEST(ScalarSchema, EveryClassRegistersInTheStoredOrder) {
    // In registration order.
    const std::vector<ClassRow> rows = {
        Row(&SCALAR_parmsClassId, "Orvo::SCALAR_parms", 100, "Orvo::SO_parms", 0x201, 0),
        Row(&SCALARClassId, "Orvo::SCALAR", 200, "Orvo::SO", 0x0, 5),
        Row(&SCALAR_exp_parmsClassId, "Orvo::SCALAR_exp_parms", 300, "Orvo::SCALAR_parms", 0x200, 1),
        Row(&SCALAR_extract_parmsClassId, "Orvo::SCALAR_extract_parms", 400, "Orvo::SCALAR_parms", 0x200, 2),
        Row(&SCALAR_dist_2_points_parmsClassId, "Orvo::SCALAR_dist_2_points_parms", 500, "Orvo::SCALAR_parms", 0x200,
            2),
        Row(&SCALAR_length_curve_parmsClassId, "Orvo::SCALAR_length_curve_parms", 600, "Orvo::SCALAR_parms", 0x200, 2),
        Row(&SCALAR_angle_2_obj_parmsClassId, "Orvo::SCALAR_angle_2_obj_parms", 700, "Orvo::SCALAR_angle_parms", 0x200,
            8),
        Row(&SCALAR_distance_parmsClassId, "Orvo::SCALAR_distance_parms", 800, "Orvo::SCALAR_parms", 0x200, 7),
        Row(&SCALAR_volume_parmsClassId, "Orvo::SCALAR_volume_parms", 900, "Orvo::SCALAR_parms", 0x200, 3),
        Row(&SCALAR_area_parmsClassId, "Orvo::SCALAR_area_parms", 1000, "Orvo::SCALAR_parms", 0x200, 3),
        Row(&SCALAR_faces_dbl_diag_parmsClassId, "Orvo::SCALAR_faces_dbl_diag_parms", 1100, "Orvo::SCALAR_parms", 0x200,
            1),
        Row(&SCALAR_curve_par_parmsClassId, "Orvo::SCALAR_curve_par_parms", 1300, "Orvo::SCALAR_parms", 0x200, 2),
        Row(&MEASURE_objectClassId, "Orvo::MEASURE_object", 2200, "Orvo::OM::SubObject", 0x200, 2),
        Row(&MEASURE_obj_parmsClassId, "Orvo::MEASURE_obj_parms", 2500, "Orvo::SCALAR_parms", 0x201, 3),
        Row(&SCALAR_length_parmsClassId, "Orvo::SCALAR_length_parms", 2600, "Orvo::MEASURE_obj_parms", 0x200, 0),
        Row(&SCALAR_projected_dist_parmsClassId, "Orvo::SCALAR_projected_dist_parms", 2700,
            "Orvo::SCALAR_distance_parms", 0x200, 2),
        Row(&SCALAR_angle_3_pts_parmsClassId, "Orvo::SCALAR_angle_3_pts_parms", 2800, "Orvo::SCALAR_angle_parms", 0x200,
            3),
        Row(&SCALAR_local_dist_parmsClassId, "Orvo::SCALAR_local_dist_parms", 2900, "Orvo::SCALAR_distance_parms",
            0x200, 2),
        Row(&SCALAR_angle_parmsClassId, "Orvo::SCALAR_angle_parms", 3000, "Orvo::SCALAR_parms", 0x201, 1),
        Row(&SCALAR_area_property_parmsClassId, "Orvo::SCALAR_area_property_parms", 3100, "Orvo::MEASURE_obj_parms",
            0x200, 1),
        Row(&SCALAR_mass_property_parmsClassId, "Orvo::SCALAR_mass_property_parms", 3200, "Orvo::MEASURE_obj_parms",
            0x200, 5),
        Row(&MEASURE_object_densityClassId, "Orvo::MEASURE_object_density", 3300, "Orvo::MEASURE_object", 0x200, 1),
        Row(&SCALAR_max_dist_parmsClassId, "Orvo::SCALAR_max_dist_parms", 3400, "Orvo::SCALAR_distance_parms", 0x200,
            0),
        Row(&SCALAR_arc_radius_parmsClassId, "Orvo::SCALAR_arc_radius_parms", 3500, "Orvo::SCALAR_length_curve_parms",
            0x200, 0),
        // Its one attribute holds the instances that place the sets' components.
        Row(&SCALAR_dist_comp_sets_parmsClassId, "Orvo::SCALAR_dist_comp_sets_parms", 3600,
            "Orvo::SCALAR_distance_parms", 0x200, 1),
        Row(&ReciprocalValueScalarParmsClassId, "Orvo::ReciprocalValueScalarParms", 3800, "Orvo::SCALAR_parms", 0x200,
            1),
    };
    // Starting at zero also requires the first class id to be positive, so an id that is still
    // zero fails at the very first row.
    int previous = 0;
    // The rows hold pointers to the id variables, not copies, so the loop reads each id as it
    // stands when the row is checked, not when the table was built.
    for (const ClassRow& row : rows) {
        // This compares the row's own values; the comparison after it covers the only thing a
        // single row cannot show, its place relative to the row before.
        testsupport::ExpectClassRow(row);
        // Class ids are handed out as classes register: the order of the table.
        EXPECT_GT(*row.classId, previous) << row.name;
        // The expectation above does not stop the loop, so this is updated even after a failure
        // and each row is compared with its direct predecessor. With ids 10, 30, 20, 25 only the
        // 20 is reported, since 25 is then compared with 20. Gaps between ids are accepted, while
        // equal ids fail because the comparison is strict.
        previous = *row.classId;
    }
}

// The previous test checks only how many attributes a class has; this one pins down their names,
// numbers, types, flags and lengths. Classes with a count of 0 there, such as SCALAR_length_parms,
// have no entry here. When an attribute is added, both the count and the table must change: SCALAR
// has 5 in its row and five entries below.
TEST(ScalarSchema, AttributeTables) {
    // Attribute numbers do not follow the listing order: in SCALAR, dimensionality is 203 but
    // stands after name, 205. The fifth value is 0 for a single value, a number for a fixed array,
    // such as 3 for closest_point0, and kVariable where the length is not fixed. Ordinary numbers
    // start from the class number, as 801 to 808 do for class 800. The two cache attributes of
    // SCALAR_mass_property_parms instead have numbers with the top bit set, and they alone carry
    // flag 0x1.
    const std::vector<testsupport::AttributeTable> tables = {
        {&SCALARClassId,
         {{"dbl", 201, kDouble, 0x0, 0, false},
          {"parms", 202, kSub, 0x10000, 0, false},
          {"unit_type", 204, kSub, 0x2000000, 0, false},
          {"name", 205, kString, 0x200, 0, false},
          {"dimensionality", 203, kInt, 0x0, 0, false}}},
        {&SCALAR_exp_parmsClassId, {{"exp", 301, kTag, kRole, 0, false}}},
        {&SCALAR_extract_parmsClassId, {{"scalar", 401, kTag, kRef, 0, false}, {"scale", 402, kTag, kRef, 0, false}}},
        {&SCALAR_dist_2_points_parmsClassId,
         {{"point0", 501, kTag, kRef, 0, false}, {"point1", 502, kTag, kRef, 0, false}}},
        {&SCALAR_length_curve_parmsClassId,
         {{"curve", 601, kTag, kGeom, 0, false}, {"xform", 602, kTag, kRef, 0, false}}},
        {&SCALAR_angle_2_obj_parmsClassId,
         {{"vector0", 707, kDouble, 0x0, 6, false},
          {"vector1", 708, kDouble, 0x0, 6, false},
          {"object0", 701, kTag, kGeom, 0, false},
          {"qualifier0", 702, kInt, 0x0, 0, false},
          {"object1", 703, kTag, kGeom, 0, false},
          {"qualifier1", 704, kInt, 0x0, 0, false},
          {"xform0", 705, kTag, kRef, 0, false},
          {"xform1", 706, kTag, kRef, 0, false}}},
        {&SCALAR_distance_parmsClassId,
         {{"closest_point0", 805, kDouble, 0x0, 3, false},
          {"closest_point1", 806, kDouble, 0x0, 3, false},
          {"object0", 801, kTag, kGeom, 0, false},
          {"object1", 802, kTag, kGeom, 0, false},
          {"xform0", 803, kTag, kRef, 0, false},
          {"xform1", 804, kTag, kRef, 0, false},
          {"is_approximate", 808, kLogical, 0x0, 0, false}}},
        {&SCALAR_volume_parmsClassId,
         {{"accuracy", 902, kDouble, 0x0, 0, false},
          {"relative_error", 903, kDouble, 0x0, 0, false},
          {"body", 901, kTag, 0x2604000, 0, false}}},
        {&SCALAR_area_parmsClassId,
         {{"accuracy", 1002, kDouble, 0x0, 0, false},
          {"relative_error", 1003, kDouble, 0x0, 0, false},
          {"face", 1001, kTag, kRef, 0, false}}},
        {&SCALAR_faces_dbl_diag_parmsClassId, {{"faces", 1101, kTag, 0x40604200, kVariable, false}}},
        {&SCALAR_curve_par_parmsClassId,
         {{"point", 1301, kTag, kRef, 0, false}, {"curve", 1302, kTag, kRef, 0, false}}},
        {&MEASURE_objectClassId, {{"eid", 2205, kTag, kGeom, 0, false}, {"xform", 2210, kTag, 0x40e04000, 0, false}}},
        {&MEASURE_obj_parmsClassId,
         {{"relative_error", 2515, kDouble, 0x0, 0, false},
          {"measure_objs", 2510, kSub, 0x10200, kVariable, false},
          {"m_valueType", 2505, kInt, 0x0, 0, false}}},
        {&SCALAR_projected_dist_parmsClassId,
         {{"dir", 2705, kTag, kPoint, 0, false}, {"projection_type", 2706, kInt, 0x0, 0, false}}},
        {&SCALAR_angle_3_pts_parmsClassId,
         {{"point0", 2805, kTag, kPoint, 0, false},
          {"point1", 2810, kTag, kPoint, 0, false},
          {"point2", 2815, kTag, kPoint, 0, false}}},
        {&SCALAR_local_dist_parmsClassId,
         {{"point0", 2905, kTag, kPoint, 0, false}, {"point1", 2910, kTag, kPoint, 0, false}}},
        {&SCALAR_angle_parmsClassId, {{"angle_option", 3005, kInt, 0x0, 0, false}}},
        {&SCALAR_area_property_parmsClassId, {{"accuracy", 3105, kDouble, 0x0, 0, false}}},
        {&SCALAR_mass_property_parmsClassId,
         {{"m_resultsCache", 0x80000000u, kDouble, 0x1, 47, false},
          {"accuracies", 3225, kDouble, 0x200, kVariable, false},
          {"analysis_type", 3210, kInt, 0x0, 0, false},
          {"accuracy_type", 3220, kInt, 0x0, 0, false},
          {"m_useResultsCache", 0x80000001u, kLogical, 0x1, 0, false}}},
        {&MEASURE_object_densityClassId, {{"density", 3310, kDouble, 0x0, 0, false}}},
        {&ReciprocalValueScalarParmsClassId, {{"m_scalar", 3801, kTag, 0x1204000, 0, false}}},
    };
    // Tables are taken by reference to avoid copying their nested lists, and each is checked
    // independently of the others.
    for (const auto& table : tables) testsupport::ExpectAttributeTable(table);
}

// Unlike the two tests above, this one calls the start-up functions itself, because what it checks
// is the state they leave behind.
TEST(ScalarSchema, StartUpMapsType215AndMovesTheRoutingScalars) {
    // The SO modules come first: SCALAR and SCALAR_parms name SO and SO_parms as superclasses, and
    // neither base is in the scalar table.
    SO_init_modules();
    // The queries below must stay after this call, since they read the type mapping and class
    // lookups as they stand once start-up is done.
    SCALAR_init_module();
    // Entity type 215 is a different key from the class number 200 in the table, and the expected
    // value is the id given at run time, so it is compared through the variable. In the lookups
    // that follow, zero or a negative result counts as no such class. The last loop tests bit 0x1
    // alone: flags of 0x201 pass, while the 0x200 of an ordinary class would give 0.
    EXPECT_EQ(RM_ask_class_of_type(215, 0), SCALARClassId);
    // Objects of the older build's routing definitions are read as the routing
    // application's classes, which this library does not define.
    for (const char* name : {"SCALAR_path_length_parms", "SCALAR_port_extension_parms"})
        EXPECT_LE(OM_lookup_class(name), 0) << name;
    // The abstract bases cannot be made.
    for (int id : {SCALAR_parmsClassId, MEASURE_obj_parmsClassId, SCALAR_angle_parmsClassId})
        EXPECT_EQ(OM_ask_class_flags(id) & 0x1, 0x1u);
}
