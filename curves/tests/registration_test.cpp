// Registration of the curve schemas at load (class numbers, flags, superclasses,
// schema values, attribute tables: the stored part format), the type-to-class
// mappings of the curve start-up hooks, and the abstract operations' stubs.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/error.h"
#include "curves/ARC.h"
#include "curves/ELLIPSE.h"
#include "curves/HYPERBOLA.h"
#include "curves/PARABOLA.h"
#include "curves/WireFrame_Line.h"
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

// Attribute tables in field order.
const std::vector<AttributeTable>& Attributes() {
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

TEST(CurveRegistration, ClassesCarryTheirDescribedValues) {
    for (const ClassRow& row : Classes()) testsupport::ExpectClassRow(row);
}

TEST(CurveRegistration, AttributeTablesInFieldOrderWithTheirNumbers) {
    for (const AttributeTable& table : Attributes()) testsupport::ExpectAttributeTable(table);
}

TEST(CurveRegistration, StartUpHooksMapTheCurveEntityTypes) {
    testsupport::StartCurves();
    struct {
        int type, subtype;
        int classId;
    } const cases[] = {
        {3, 0, LineClassId},      {3, 1, LineClassId},    {3, 101, LineReferenceClassId},
        {3, 7, LineClassId},      {5, 0, ARCClassId},     {5, 1, ARCClassId},
        {5, 42, ARCClassId},      {6, 2, ELLIPSEClassId}, {6, 3, PARABOLAClassId},
        {6, 4, HYPERBOLAClassId},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RM_ask_class_of_type(c.type, c.subtype), c.classId) << c.type << "/" << c.subtype;
    // New lines and arcs take type and subtype from the mapping.
    int subtype = -1;
    EXPECT_EQ(RM_ask_type_of_class(LineClassId, &subtype), 3);
    EXPECT_EQ(subtype, 0);
    EXPECT_EQ(RM_ask_type_of_class(LineReferenceClassId, &subtype), 3);
    EXPECT_EQ(subtype, 101);
    EXPECT_EQ(RM_ask_type_of_class(ARCClassId, &subtype), 5);
}

TEST(CurveRegistration, AbstractCurveOperationsRaise580203) {
    testsupport::StartCurves();
    testsupport::RegisterFixedCurveParms();
    auto* parms = static_cast<CurveParms*>(OM_create_object(testsupport::FixedCurveParms::classId));
    // The test definition supplies the evaluation; the base stub of the abstract
    // operation is what a definition without one would reach.
    const std::string text = testsupport::RaisedText(Orvo::Error::kAbstractMethodCode, [&] {
        parms->CurveParms::evaluate_curve_parms(SO_update_mode_normal, NULL_TAG, nullptr);
    });
    EXPECT_NE(text.find("Attempt to invoke abstract method CurveParms::evaluate_curve_parms on &"), std::string::npos);
    EXPECT_NE(text.find("of class Test::FixedCurveParms"), std::string::npos);
    EXPECT_EQ(parms->GetSubtype(), -1);  // "any subtype" by default
    EXPECT_EQ(parms->GetType(), 0);
    OM_delete_object(parms);
}
