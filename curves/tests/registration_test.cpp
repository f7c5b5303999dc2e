// Registration of the curve schemas at load (class numbers, flags, superclasses,
// schema values, attribute tables: the stored part format), the type-to-class
// mappings of the curve start-up hooks, and the abstract operations' stubs.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/error.h"
#include "curves/ABC.h"
#include "curves/ARC.h"
#include "curves/ELLIPSE.h"
#include "curves/HYPERBOLA.h"
#include "curves/PARABOLA.h"
#include "curves/WireFrame_ArcOnFaceParms.h"
#include "curves/WireFrame_Line.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/WireFrame_VirtualBlendCenterlineParms.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/registration.h"

using namespace Orvo;
using namespace Orvo::WireFrame;
using testsupport::AttributeTable;
using testsupport::ClassRow;

namespace {

// Class, number, flags, superclass; schema, version, schema names, former names, attributes.
const std::vector<ClassRow>& Classes() {
    // A row takes the address of the class id, not its value. The last number counts the class's
    // own attributes, not inherited ones: LineReference has 0 although its superclass Line has 3.
    // It has to agree with the class's table in Attributes(), so a new attribute means a change in
    // both places. Class numbers repeat from schema to schema (100 occurs in several) but not
    // within one: the Line schema has 300 and 600.
    static const std::vector<ClassRow> rows = {
        {&CurveParmsClassId,
         "Orvo::WireFrame::CurveParms",
         100,
         0x201,
         "Orvo::SO_parms",
         "Orvo::WireFrame::Curve",
         9,
         2,
         {"CURVE_parms", "Orvo::CURVE_parms"},
         2},
        {&CurveClassId,
         "Orvo::WireFrame::Curve",
         300,
         0x1,
         "Orvo::SO",
         "Orvo::WireFrame::Curve",
         9,
         2,
         {"CURVE", "Orvo::CURVE"},
         4},
        {&LineClassId,
         "Orvo::WireFrame::Line",
         300,
         0x0,
         "Orvo::WireFrame::Curve",
         "Orvo::WireFrame::Line",
         9,
         2,
         {"LINE", "Orvo::LINE"},
         3},
        {&LineReferenceClassId,
         "Orvo::WireFrame::LineReference",
         600,
         0x0,
         "Orvo::WireFrame::Line",
         "Orvo::WireFrame::Line",
         9,
         2,
         {"LINE_ref", "Orvo::LINE_ref"},
         0},
        {&CONIC_parmsClassId,
         "Orvo::CONIC_parms",
         100,
         0x201,
         "Orvo::WireFrame::CurveParms",
         "Orvo::CONIC",
         2,
         2,
         {"CONIC_parms"},
         0},
        {&CONICClassId, "Orvo::CONIC", 200, 0x1, "Orvo::WireFrame::Curve", "Orvo::CONIC", 2, 2, {"CONIC"}, 0},
        {&ARC_parmsClassId,
         "Orvo::ARC_parms",
         100,
         0x201,
         "Orvo::WireFrame::CurveParms",
         "Orvo::ARC",
         7,
         2,
         {"ARC_parms"},
         0},
        {&ARCClassId, "Orvo::ARC", 500, 0x0, "Orvo::CONIC", "Orvo::ARC", 7, 2, {"ARC"}, 5},
        {&ELLIPSE_parmsClassId,
         "Orvo::ELLIPSE_parms",
         100,
         0x201,
         "Orvo::CONIC_parms",
         "Orvo::ELLIPSE",
         2,
         2,
         {"ELLIPSE_parms"},
         0},
        {&ELLIPSEClassId, "Orvo::ELLIPSE", 200, 0x0, "Orvo::CONIC", "Orvo::ELLIPSE", 2, 2, {"ELLIPSE"}, 1},
        {&PARABOLA_parmsClassId,
         "Orvo::PARABOLA_parms",
         100,
         0x201,
         "Orvo::CONIC_parms",
         "Orvo::PARABOLA",
         2,
         2,
         {"PARABOLA_parms"},
         0},
        {&PARABOLAClassId, "Orvo::PARABOLA", 200, 0x0, "Orvo::CONIC", "Orvo::PARABOLA", 2, 2, {"PARABOLA"}, 1},
        {&HYPERBOLA_parmsClassId,
         "Orvo::HYPERBOLA_parms",
         100,
         0x201,
         "Orvo::CONIC_parms",
         "Orvo::HYPERBOLA",
         2,
         2,
         {"HYPERBOLA_parms"},
         0},
        {&HYPERBOLAClassId, "Orvo::HYPERBOLA", 200, 0x0, "Orvo::CONIC", "Orvo::HYPERBOLA", 2, 2, {"HYPERBOLA"}, 1},
    };
    return rows;
}

// The constraint, arc-definition, virtual blend, arc-on-face and smart composite
// schemas.
const std::vector<ClassRow>& DefinitionClasses() {
    // Abc and Arc fill in the schema name and its version, 7, for the rows that use them. Their
    // arguments come in another order than in the braced rows: superclass first, then flags. The
    // CONSTRAINT row thus reads class number 200, superclass Orvo::OM::SubObject, flags 0x200 and
    // 9 attributes. Arc's name and version have to stay the same as in the ARC rows of Classes(),
    // since both describe one schema.
    constexpr testsupport::LibrarySchema Abc{"Orvo::ABC", 7}, Arc{"Orvo::ARC", 7};
    // A schema may hold several classes: TerminalObject and IntersectObjects are registered under
    // the schema of VirtualBlendEdgeParms, with numbers 200 and 300 beside its 100.
    // VirtualBlendCenterlineParms derives from that class but has a schema of its own, so its
    // number starts at 100 again. The braced rows have no former names, hence the 0 and the empty
    // list.
    static const std::vector<ClassRow> rows = {
        Abc(&CONSTRAINTClassId, "Orvo::CONSTRAINT", 200, "Orvo::OM::SubObject", 0x200, 9),
        Abc(&PLANE_DATAClassId, "Orvo::PLANE_DATA", 300, "Orvo::OM::SubObject", 0x200, 3),
        Abc(&EXTN_DATAClassId, "Orvo::EXTN_DATA", 400, "Orvo::OM::SubObject", 0x200, 4),
        Abc(&CURVE_ABC_parmsClassId, "Orvo::CURVE_ABC_parms", 500, "Orvo::WireFrame::CurveParms", 0x200, 9),
        Arc(&ARC_three_points_parmsClassId, "Orvo::ARC_three_points_parms", 200, "Orvo::ARC_parms", 0x200, 3),
        Arc(&ARC_center_two_points_parmsClassId, "Orvo::ARC_center_two_points_parms", 300, "Orvo::ARC_parms", 0x200, 3),
        Arc(&ARC_radius_angles_parmsClassId, "Orvo::ARC_radius_angles_parms", 400, "Orvo::ARC_parms", 0x200, 4),
        Arc(&ARC_xform_two_points_parmsClassId, "Orvo::ARC_xform_two_points_parms", 600, "Orvo::ARC_parms", 0x200, 3),
        Arc(&ARC_face_point_angles_parmsClassId, "Orvo::ARC_face_point_angles_parms", 700, "Orvo::ARC_parms", 0x200, 4),
        Arc(&ARC_offset_center_parmsClassId, "Orvo::ARC_offset_center_parms", 800, "Orvo::ARC_parms", 0x200, 4),
        {&VirtualBlendEdgeParmsClassId,
         "Orvo::WireFrame::VirtualBlendEdgeParms",
         100,
         0x200,
         "Orvo::WireFrame::CurveParms",
         "Orvo::WireFrame::VirtualBlendEdgeParms",
         1,
         0,
         {},
         6},
        {&TerminalObjectClassId,
         "Orvo::WireFrame::TerminalObject",
         200,
         0x200,
         "Orvo::OM::SubObject",
         "Orvo::WireFrame::VirtualBlendEdgeParms",
         1,
         0,
         {},
         4},
        {&IntersectObjectsClassId,
         "Orvo::WireFrame::IntersectObjects",
         300,
         0x200,
         "Orvo::OM::SubObject",
         "Orvo::WireFrame::VirtualBlendEdgeParms",
         1,
         0,
         {},
         1},
        {&VirtualBlendCenterlineParmsClassId,
         "Orvo::WireFrame::VirtualBlendCenterlineParms",
         100,
         0x200,
         "Orvo::WireFrame::VirtualBlendEdgeParms",
         "Orvo::WireFrame::VirtualBlendCenterlineParms",
         1,
         0,
         {},
         0},
        {&ArcOnFaceParmsClassId,
         "Orvo::WireFrame::ArcOnFaceParms",
         100,
         0x200,
         "Orvo::ARC_parms",
         "Orvo::WireFrame::ArcOnFaceParms",
         1,
         0,
         {},
         4},
        // The seeds (m_seeds) follow the four attributes of the class's table.
        {&SmartCompositeCurveParmsClassId,
         "Orvo::WireFrame::SmartCompositeCurveParms",
         100,
         0x200,
         "Orvo::WireFrame::CurveParms",
         "Orvo::WireFrame::SmartCompositeCurveParms",
         2,
         0,
         {},
         5},
    };
    return rows;
}

// The tables for the classes in DefinitionClasses(), with as many entries as the last number of
// the class's row there. The entries follow field order, not number order: CONSTRAINT starts with
// 205 and goes on with 201. Sorting them by number would break the comparison.
const std::vector<AttributeTable>& DefinitionAttributes() {
    using namespace testsupport::attribute_codes;
    // In these tables kTransient goes with numbers from 0x80000000 up, as for m_display and
    // m_periodicBlend, while the stored attributes of the same class have small numbers such as
    // 101 to 103.
    constexpr unsigned kChar = 7, kTransient = 0x1;
    // Small attribute numbers build on the class number: PLANE_DATA is class 300 and has 301 to
    // 303, ArcOnFaceParms is class 100 and has 105 to 120. The entry om_opt_att_values follows
    // suit, as 0xC0000064 is 0xC0000000 plus 100. The fifth value is the array length, 0 for a
    // single value. Entries with kVariable also carry 0x200 in their flags: m_constructionFaces
    // has 0x1604200, the single m_blendFace 0x1604000.
    static const std::vector<AttributeTable> rows = {
        {&CONSTRAINTClassId,
         {{"help_data", 205, kDouble, 0x200, kVariable, false},
          {"con_type", 201, kInt, 0, 0, false},
          {"value", 202, kTag, 0x1a04000, 0, false},
          {"referring_geometry", 203, kTag, 0x1604000, 0, false},
          {"dumb_copy", 206, kTag, 0x1a04000, 0, false},
          {"end_type", 207, kInt, 0, 2, false},
          {"m_geometry", 209, kTag, 0x1a04000, 0, false},
          {"help_data_type", 204, kChar, 0, 0, false},
          {"project", 208, kLogical, 0, 0, false}}},
        {&PLANE_DATAClassId,
         {{"old_plane_matrix", 303, kDouble, 0x200, kVariable, false},
          {"plane", 301, kTag, 0x1a04000, 0, false},
          {"is_locked", 302, kLogical, 0, 0, false}}},
        {&EXTN_DATAClassId,
         {{"intersection_parm", 403, kDouble, 0, 2, false},
          {"value", 401, kTag, 0x1a04000, 0, false},
          {"limiting_entity", 402, kTag, 0x1604000, 0, false},
          {"m_limitingGeometry", 404, kTag, 0x1a04000, 0, false}}},
        {&CURVE_ABC_parmsClassId,
         {{"last_solved_start_angle", 507, kDouble, 0, 0, false},
          {"last_solved_end_angle", 508, kDouble, 0, 0, false},
          {"m_distanceTolerance", 509, kDouble, 0, 0, false},
          {"constraints", 501, kSub, 0x8010200, kVariable, false},
          {"plane_data", 502, kSub, 0x8010000, 0, false},
          {"extn_data", 503, kSub, 0x10000, 2, false},
          {"complement", 504, kLogical, 0, 0, false},
          {"is_closed", 505, kLogical, 0, 0, false},
          {"m_is_arc_flipped", 506, kLogical, 0, 0, false}}},
        {&ARC_three_points_parmsClassId,
         {{"start_point", 201, kTag, kRef, 0, false},
          {"mid_point", 202, kTag, kRef, 0, false},
          {"end_point", 203, kTag, kRef, 0, false}}},
        {&ARC_center_two_points_parmsClassId,
         {{"center_point", 301, kTag, kRef, 0, false},
          {"start_point", 302, kTag, kRef, 0, false},
          {"end_point", 303, kTag, kRef, 0, false}}},
        {&ARC_radius_angles_parmsClassId,
         {{"xform", 401, kTag, kRef, 0, false},
          {"radius", 402, kTag, kRef, 0, false},
          {"angle1", 403, kTag, kRef, 0, false},
          {"angle2", 404, kTag, kRef, 0, false}}},
        {&ARC_xform_two_points_parmsClassId,
         {{"xform", 601, kTag, kRef, 0, false},
          {"start_point", 602, kTag, kRef, 0, false},
          {"end_point", 603, kTag, kRef, 0, false}}},
        {&ARC_face_point_angles_parmsClassId,
         {{"face", 701, kTag, kRef, 0, false},
          {"point", 702, kTag, kRef, 0, false},
          {"angle1", 703, kTag, kRef, 0, false},
          {"angle2", 704, kTag, kRef, 0, false}}},
        {&ARC_offset_center_parmsClassId,
         {{"xform", 801, kTag, kRef, 0, false},
          {"point", 802, kTag, kRef, 0, false},
          {"distance", 803, kTag, kRef, 0, false},
          {"diameter", 804, kTag, kRef, 0, false}}},
        {&VirtualBlendEdgeParmsClassId,
         {{"m_intersectionCurveRange", 0x80000001, kDouble, kTransient, 2, false},
          {"m_constructionFaces", 102, kTag, 0x1604200, kVariable, false},
          {"m_trimObjects", 103, kSub, 0x10000, 2, false},
          {"m_blendFace", 101, kTag, 0x1604000, 0, false},
          {"m_display", 0x80000000, kLogical, kTransient, 0, false},
          {"m_periodicBlend", 0x80000002, kLogical, kTransient, 0, false}}},
        {&TerminalObjectClassId,
         {{"m_param", 203, kDouble, 0, 0, false},
          {"m_distance", 204, kDouble, 0, 0, false},
          {"m_entity", 201, kTag, 0x1604000, 0, false},
          {"m_intersectionType", 202, kInt, 0, 0, false}}},
        {&IntersectObjectsClassId, {{"m_terminalObjects", 301, kSub, 0x10200, kVariable, false}}},
        {&VirtualBlendCenterlineParmsClassId, {}},
        {&ArcOnFaceParmsClassId,
         {{"m_uParm", 110, kDouble, 0, 0, false},
          {"m_vParm", 115, kDouble, 0, 0, false},
          {"m_planeNormal", 120, kDouble, 0, 3, false},
          {"m_face", 105, kTag, kRef, 0, false}}},
        {&SmartCompositeCurveParmsClassId,
         {{"m_tolerance", 103, kDouble, 0, 0, false},
          {"om_opt_att_values", 0xC0000064, kSub, 0x10000, 0, false},
          {"m_section", 101, kTag, 0x9a04000, 0, false},
          {"m_updateOption", 102, kInt, 0x4008000, 0, true},
          {"m_seeds", 104, kTag, 0x3e04200, kVariable, false}}},
    };
    return rows;
}

// Attribute tables in field order.
const std::vector<AttributeTable>& Attributes() {
    // Here the type codes are written as plain numbers. Classes whose row counts 0 attributes
    // mostly have no table; LineReference has an empty one, so that its lack of own attributes is
    // checked here too. The number 0xC000012C of Curve is 0xC0000000 plus its class number, 300.
    static const std::vector<AttributeTable> rows = {
        {&CurveParmsClassId, {{"type", 101, 3, 0, 0, false}, {"subtype", 102, 3, 0, 0, false}}},
        {&CurveClassId,
         {{"curve_inter_needle_density", 301, 3, 0, 0, false},
          {"om_opt_att_values", 0xC000012C, 4, 0x10000, 0, false},
          {"m_attributeSource", 302, 9, 0x4040c000, 0, true},
          {"m_cachedSidIndex", 0x80000000, 3, 0x1, 0, true}}},
        {&LineClassId,
         {{"start_point", 301, 6, 0, 3, false},
          {"end_point", 302, 6, 0, 3, false},
          {"parms", 303, 4, 0x10000, 0, false}}},
        {&LineReferenceClassId, {}},
        {&ARCClassId,
         {{"centre", 502, 6, 0, 3, false},
          {"radius", 503, 6, 0, 0, false},
          {"parameters", 504, 6, 0, 2, false},
          {"csys_matrix", 501, 9, 0x1004000, 0, false},
          {"parms", 505, 4, 0x10000, 0, false}}},
        {&ELLIPSEClassId, {{"parms", 201, 4, 0x10000, 0, false}}},
        {&PARABOLAClassId, {{"parms", 201, 4, 0x10000, 0, false}}},
        {&HYPERBOLAClassId, {{"parms", 201, 4, 0x10000, 0, false}}},
    };
    return rows;
}

}  // namespace

// Neither this test nor the next calls StartCurves: the schemas are registered when the library is
// loaded, before any start-up hook is run. These values belong to the stored part format, so a
// mismatch here means that the registration has moved away from it, and adapting the table would
// only hide that.
TEST(CurveRegistration, ClassesCarryTheirDescribedValues) {
    for (const ClassRow& row : Classes()) testsupport::ExpectClassRow(row);
    for (const ClassRow& row : DefinitionClasses()) testsupport::ExpectClassRow(row);
}

// Checks the entries behind the counts of the previous test. A reordered field shows up here even
// when the number of attributes is unchanged.
TEST(CurveRegistration, AttributeTablesInFieldOrderWithTheirNumbers) {
    for (const AttributeTable& table : Attributes()) testsupport::ExpectAttributeTable(table);
    for (const AttributeTable& table : DefinitionAttributes()) testsupport::ExpectAttributeTable(table);
}

TEST(CurveRegistration, StartUpHooksMapTheCurveEntityTypes) {
    // The hooks fill the mapping between types and classes, so they have to run before the first
    // query.
    testsupport::StartCurves();
    // A subtype without a class of its own falls back to the class of its type: 3/7 gives Line and
    // 5/42 gives ARC, while 3/101 has its own class, LineReference. For type 6 the subtypes 2, 3
    // and 4 each name a different class. The ids are copied by value here, so the table has to be
    // built after the start-up call.
    struct {
        int type, subtype;
        int classId;
    } const cases[] = {
        {3, 0, LineClassId},      {3, 1, LineClassId},    {3, 101, LineReferenceClassId},
        {3, 7, LineClassId},      {5, 0, ARCClassId},     {5, 1, ARCClassId},
        {5, 42, ARCClassId},      {6, 2, ELLIPSEClassId}, {6, 3, PARABOLAClassId},
        {6, 4, HYPERBOLAClassId},
    };
    // The message names the pair that failed, for example 3/101, as the loop gives no other hint.
    for (const auto& c : cases)
        EXPECT_EQ(RM_ask_class_of_type(c.type, c.subtype), c.classId) << c.type << "/" << c.subtype;
    // New lines and arcs take type and subtype from the mapping.
    int subtype = -1;
    // The way back is not a plain inverse: 3/0, 3/1 and 3/7 all lead to Line, but Line leads back
    // to subtype 0 alone. The variable starts at -1, so the 0 expected next must have been written
    // by this call.
    EXPECT_EQ(RM_ask_type_of_class(LineClassId, &subtype), 3);
    EXPECT_EQ(subtype, 0);
    EXPECT_EQ(RM_ask_type_of_class(LineReferenceClassId, &subtype), 3);
    // LineReference does survive the round trip: 3/101 leads to it, and it leads back to 3/101.
    EXPECT_EQ(subtype, 101);
    // For arcs the type alone is checked; the subtype written by this call is not looked at.
    EXPECT_EQ(RM_ask_type_of_class(ARCClassId, &subtype), 5);
}

TEST(CurveRegistration, AbstractCurveOperationsRaise580203) {
    testsupport::StartCurves();
    // The concrete test class has to be registered before an object of it can be created by its
    // class id on the next line.
    testsupport::RegisterFixedCurveParms();
    // The static cast relies on FixedCurveParms deriving from CurveParms; nothing is checked at
    // run time. The object belongs to the test, which deletes it at the end.
    auto* parms = static_cast<CurveParms*>(OM_create_object(testsupport::FixedCurveParms::classId));
    // The test definition supplies the evaluation; the base stub of the abstract
    // operation is what a definition without one would reach.
    const std::string text = testsupport::RaisedText(Orvo::Error::kAbstractMethodCode, [&] {
        // The qualified name switches off virtual dispatch, so the body in CurveParms runs
        // although the object's own class overrides it. A plain parms->evaluate_curve_parms call
        // would reach the override and raise nothing of the kind. The null tag and null pointer
        // serve as mere placeholders, since the call is expected to raise.
        parms->CurveParms::evaluate_curve_parms(SO_update_mode_normal, NULL_TAG, nullptr);
    });
    // The text is matched in two pieces because what stands between them, after the &, is not
    // fixed by this test. The second piece shows that the message names the object's actual class
    // and not CurveParms, where the stub is defined.
    EXPECT_NE(text.find("Attempt to invoke abstract method CurveParms::evaluate_curve_parms on &"), std::string::npos);
    EXPECT_NE(text.find("of class Test::FixedCurveParms"), std::string::npos);
    EXPECT_EQ(parms->GetSubtype(), -1);  // "any subtype" by default
    // Together with the subtype of -1 this pins the values that a definition reports when it does
    // not set its own.
    EXPECT_EQ(parms->GetType(), 0);
    OM_delete_object(parms);
}
