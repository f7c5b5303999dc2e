// Registration of the core schemas at load: class ids, numbers, flags and schema
// values, attribute tables in field order with their numbers, and the generated
// accessors (index checks, undo logging, sub-object arrays, optional attributes)
// and abstract-method stubs.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_describe.h"
#include "bedrock/om_moved.h"
#include "bedrock/om_undo.h"
#include "core/MATRIX.h"
#include "core/build_variant.h"
#include "core/ModlUtils_FrameOnPath.h"
#include "core/ModlUtils_ISoParmDirector.h"
#include "core/ModlUtils_ISoParmLocator.h"
#include "core/ModlUtils_ISoParmOffset.h"
#include "core/ModlUtils_ISoParmOperator.h"
#include "core/ModlUtils_IntPointData.h"
#include "core/ModlUtils_MultiIntPointData.h"
#include "core/figur_register_schemas.h"
#include "core/frame_on_path_evaluator.h"
#include "testsupport/errors.h"
#include "testsupport/registration.h"

using namespace Orvo;
using namespace Orvo::ModlUtils;
using testsupport::AttributeTable;
using testsupport::ClassRow;
using testsupport::RaisedText;

namespace {

// The table is built on the first call, inside a running test. Each row keeps a pointer to the
// class id variable, not its value, so the id that registration assigned is read only when a test
// dereferences it. Class numbers repeat, since IntPointData and MultiIntPointData both have 100,
// so a row is told apart by its name and schema as well. The last value of a row equals the number
// of attribute rows listed for that class below, for example 16 for MultiIntPointData. Change both
// together.
const std::vector<ClassRow>& Classes() {
    static const std::vector<ClassRow> rows = {
        {&MATRIXClassId, "Orvo::MATRIX", 101, 0x0, "Orvo::RM_entity", "Orvo::MATRIX", 6, 2, {"MATRIX"}, 2},
        {&ISoParmLocatorClassId,
         "Orvo::ModlUtils::ISoParmLocator",
         1000,
         0x1,
         "Orvo::OM::TaggedObject",
         "Orvo::ModlUtils::ISoParmLocator",
         2,
         2,
         {"SO_PARM_UTILS_iLocate", "Orvo::SO_PARM_UTILS_iLocate"},
         0},
        {&ISoParmDirectorClassId,
         "Orvo::ModlUtils::ISoParmDirector",
         2000,
         0x1,
         "Orvo::OM::TaggedObject",
         "Orvo::ModlUtils::ISoParmDirector",
         1,
         0,
         {"SO_PARM_UTILS_iDirect", "Orvo::SO_PARM_UTILS_iDirect"},
         0},
        {&ISoParmOperatorClassId,
         "Orvo::ModlUtils::ISoParmOperator",
         3000,
         0x1,
         "Orvo::OM::TaggedObject",
         "Orvo::ModlUtils::ISoParmOperator",
         1,
         0,
         {"SO_PARM_UTILS_iOperator", "Orvo::SO_PARM_UTILS_iOperator"},
         0},
        {&ISoParmOffsetClassId,
         "Orvo::ModlUtils::ISoParmOffset",
         4000,
         0x1,
         "Orvo::OM::TaggedObject",
         "Orvo::ModlUtils::ISoParmOffset",
         1,
         0,
         {"SO_PARM_UTILS_iOffset", "Orvo::SO_PARM_UTILS_iOffset"},
         0},
        {&FrameOnPathDataClassId,
         "Orvo::ModlUtils::FrameOnPathData",
         0x8000000B,
         0x1200,
         "Orvo::OM::SubObject",
         "Orvo::ModlUtils::FrameOnPath",
         0,
         0,
         {},
         7},
        {&FrameOnPathPlacementClassId,
         "Orvo::ModlUtils::FrameOnPathPlacement",
         0x8000000C,
         0x1200,
         "Orvo::OM::SubObject",
         "Orvo::ModlUtils::FrameOnPath",
         0,
         0,
         {},
         4},
        {&IntPointDataClassId,
         "Orvo::ModlUtils::IntPointData",
         100,
         0x200,
         "Orvo::OM::SubObject",
         "Orvo::ModlUtils::IntPointData",
         2,
         0,
         {},
         10},
        {&MultiIntPointDataClassId,
         "Orvo::ModlUtils::MultiIntPointData",
         100,
         0x200,
         "Orvo::OM::SubObject",
         "Orvo::ModlUtils::MultiIntPointData",
         2,
         0,
         {},
         16},
    };
    return rows;
}

// Attribute tables in field order, as the stored part format fixes them.
const std::vector<AttributeTable>& Attributes() {
    // Do not sort these rows. The position is part of what is checked, and it does not follow the
    // numbers: m_boundaryArcLength with 0x80000003 stands before m_leftPlacement with 0x80000000.
    // The two FrameOnPath classes share one run of numbers: 0 to 6 for the data, 7 to A for the
    // placement, then B and C for the classes themselves. The fifth value is the fixed element
    // count, 0 for a single value and 0xFFFF for a list that grows. The final true marks the
    // attributes reached through Has and Remove accessors. The four interface classes have no
    // attributes and so no table.
    static const std::vector<AttributeTable> rows = {
        {&MATRIXClassId,
         {{"elems", 102, 6, 0x80000000, 6, false},
          {"prom_occ_parts_owning_matrix_occs", 0x80000000, 4, 0x1000001, 0, false}}},
        {&FrameOnPathDataClassId,
         {{"m_boundaryArcLength", 0x80000003, 6, 0x1, 2, false},
          {"m_leftPlacement", 0x80000000, 4, 0x10001, 0, false},
          {"m_centerPlacement", 0x80000001, 4, 0x10001, 0, false},
          {"m_rightPlacement", 0x80000002, 4, 0x10001, 0, false},
          {"m_itemPlacements", 0x80000004, 4, 0x10201, 0xFFFF, false},
          {"m_orientation", 0x80000005, 9, 0x404001, 0, false},
          {"m_isEvaluated", 0x80000006, 0, 0x1, 0, false}}},
        {&FrameOnPathPlacementClassId,
         {{"m_parameter", 0x80000007, 6, 0x1, 0, false},
          {"m_position", 0x80000008, 6, 0x1, 3, false},
          {"m_tangent", 0x80000009, 6, 0x1, 3, false},
          {"m_normal", 0x8000000A, 6, 0x1, 3, false}}},
        {&IntPointDataClassId,
         {{"m_coords", 103, 6, 0, 3, false},
          {"m_inputCurveParm", 104, 6, 0, 0, false},
          {"m_intersectingObjectUParm", 105, 6, 0, 0, false},
          {"m_intersectingObjectVParm", 106, 6, 0, 0, false},
          {"om_opt_att_values", 0xC0000064, 4, 0x10000, 0, false},
          {"m_inputCurve", 101, 9, 0x41404000, 0, false},
          {"m_inputCurveIndex", 107, 3, 0, 0, false},
          {"m_intersectingObjectIndex", 108, 3, 0, 0, false},
          {"m_sense", 109, 3, 0, 0, false},
          {"m_intersectingObject", 102, 9, 0x4540c000, 0, true}}},
        {&MultiIntPointDataClassId,
         {{"m_intPointCoordinates", 104, 6, 0, 3, false},
          {"m_tolerance", 109, 6, 0, 0, false},
          {"m_intPointDataArray", 108, 4, 0x10200, 0xFFFF, false},
          {"om_opt_att_values", 0xC0000064, 4, 0x10000, 0, false},
          {"m_inputCurve", 101, 9, 0x41404000, 0, false},
          {"m_intersectionType", 103, 3, 0, 0, false},
          {"m_numIntersections", 105, 3, 0, 0, false},
          {"m_intPointIndexOnInputCurve", 106, 3, 0, 0, false},
          {"m_intPointIndexOnIntersectingObject", 107, 3, 0, 0, false},
          {"m_useToleranceForInters", 110, 0, 0, 0, false},
          {"m_extendCurve", 0x80000000, 0, 0x1, 0, false},
          {"m_inputCurveKnown", 0x80000001, 0, 0x1, 0, false},
          {"m_inputCurveEnds", 0x80000002, 6, 0x1, 6, false},
          {"m_inputCurveLength", 0x80000003, 6, 0x1, 0, false},
          {"m_inputCurveTurning", 0x80000004, 6, 0x1, 3, false},
          {"m_intersectingObjects", 102, 9, 0x4540c200, 0xFFFF, true}}},
    };
    return rows;
}

}  // namespace

// The first check comes before any explicit call, so it passes only if loading the library has
// already run the registration.
TEST(Registration, CompletesAtLoadAndOnlyOnce) {
    EXPECT_TRUE(FIGUR_ask_schemas_registered());
    EXPECT_NO_THROW(FIGUR_register_schemas());  // a second call must not register twice
    // An id still at zero would mean that the registrant never wrote to the variable the row
    // points to.
    for (const ClassRow& row : Classes()) EXPECT_GT(*row.classId, 0) << row.name;
}

// A class that the routing application took over loads from stored parts as the
// class of the same name in the routing schema.
TEST(Registration, RoutingClassMovesToItsSchemaUnderItsOwnName) {
    // The declaration is not withdrawn when the test ends, so it uses names made up for this test
    // and cannot collide with a real moved class.
    FIGUR_declare_class_moved_to_routing("CORE_TEST", 3, "CORE_TEST_routing_parms", "ROUTE_CORE_TEST");
    const char* schema = nullptr;
    // The lookup takes the old schema and the class name. It returns the class name to load and
    // hands back the new schema through the last argument.
    const char* moved = OM_ask_class_moved_to("CORE_TEST", "CORE_TEST_routing_parms", &schema);
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(moved, "CORE_TEST_routing_parms");
    EXPECT_STREQ(schema, "ROUTE_CORE_TEST");
}

TEST(Registration, ClassesCarryTheirDescribedValues) {
    for (const ClassRow& row : Classes()) testsupport::ExpectClassRow(row);
}

TEST(Registration, AttributeTablesInFieldOrderWithTheirNumbers) {
    for (const AttributeTable& table : Attributes()) testsupport::ExpectAttributeTable(table);
}

// Accessors and callers name an attribute by these static identifiers, so each must be bound to a
// registered attribute, not merely exist. The list is a sample that takes attributes from each
// class that has a table.
TEST(Registration, PublicAttributeIdentifiersAreBound) {
    const Orvo::OM::AttributeId* ids[] = {
        &MATRIX::elemsAttId,
        &MATRIX::prom_occ_parts_owning_matrix_occsAttId,
        &FrameOnPathData::m_itemPlacementsAttId,
        &FrameOnPathPlacement::m_parameterAttId,
        &IntPointData::m_coordsAttId,
        &IntPointData::m_intersectingObjectAttId,
        &MultiIntPointData::m_intPointDataArrayAttId,
        &MultiIntPointData::m_extendCurveAttId,
    };
    for (const auto* id : ids) {
        OM_attribute_info_s info{};
        EXPECT_FALSE(id->IsNull());
        EXPECT_TRUE(OM_ask_attribute_info(*id, &info));
    }
    // One identifier is followed all the way: it must lead to the right class and to number 102,
    // the same number as in the attribute table. The ASSERT stops the test before fields of a
    // failed lookup are compared.
    OM_attribute_info_s elems{};
    ASSERT_TRUE(OM_ask_attribute_info(MATRIX::elemsAttId, &elems));
    EXPECT_EQ(elems.classId, MATRIXClassId);
    EXPECT_EQ(elems.number, 102u);
}

TEST(GeneratedAccessors, MatrixElementIndexErrorLeavesObjectUnchangedAndUnlogged) {
    MATRIX* matrix = MATRIXFactory::Create();
    const double axes[6] = {1, 0, 0, 0, 1, 0};
    // The starting values are written before the undo mark. Written after it, they would log the
    // object themselves, and the later check that the refused writes logged nothing could not
    // hold.
    matrix->SetElems(axes);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    // Six elements give the valid indices 0 to 5, so 6 is the first one past the end and -1 tests
    // the lower bound. The setter has to check the index before it logs or stores.
    std::string text = RaisedText(Orvo::OM::kIndexOutOfRangeError, [&] { matrix->SetElemsElem(6, 5.0); });
    EXPECT_NE(text.find("6"), std::string::npos);
    RaisedText(Orvo::OM::kIndexOutOfRangeError, [&] { matrix->SetElemsElem(-1, 5.0); });
    RaisedText(Orvo::OM::kIndexOutOfRangeError, [&] { (void)matrix->GetElemsElem(6); });
    EXPECT_EQ(matrix->GetOmFlags() & Orvo::OM::kOmFlagLogged, 0u);  // the failed writes logged nothing
    double now[6];
    matrix->GetElems(now);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(now[i], axes[i]);

    // A good write logs the object once and rolls back to the stored values.
    matrix->SetElemsElem(3, 0.5);
    // The flag was clear just before this write, so finding it set ties the logging to this one
    // setter call.
    EXPECT_NE(matrix->GetOmFlags() & Orvo::OM::kOmFlagLogged, 0u);
    EXPECT_EQ(matrix->GetElemsElem(3), 0.5);
    // Element 3 goes from 0 to 0.5 and back to 0, its value in axes. The matrix was created before
    // the mark, so the rollback undoes only the write and the object still has to be deleted by
    // hand.
    OM_rollback_to_mark(mark);
    EXPECT_EQ(matrix->GetElemsElem(3), 0.0);
    OM_delete_object(matrix);
}

TEST(GeneratedAccessors, FrameDataStartsWithThreeDistinctPlacementsAndNoItems) {
    FrameOnPathData* data = FrameOnPathDataFactory::Create();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetNumberOfItemPlacements(), 0);
    // The boundary placements are readable by the placing code and owned by the data.
    FrameOnPathPlacement* boundary[] = {data->GetLeftPlacement(), data->GetCenterPlacement(),
                                        data->GetRightPlacement()};
    // The placements come into being with the data object. Nobody sets them here, yet each must
    // exist and already name the data as its owner.
    for (FrameOnPathPlacement* p : boundary) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(OM_ask_subobject_owner(p), data);
    }
    // All three pairs are compared, because two getters returning the same placement would still
    // pass the null and owner checks.
    EXPECT_NE(boundary[0], boundary[1]);
    EXPECT_NE(boundary[1], boundary[2]);
    EXPECT_NE(boundary[0], boundary[2]);
    EXPECT_NE(
        RaisedText(Orvo::OM::kIndexOutOfRangeError, [&] { (void)boundary[0]->GetPositionElem(3); }).find("[0, 3)"),
        std::string::npos);
    // Two arc lengths are stored, so index 2 is refused and index 1 is the last that can be
    // written.
    RaisedText(Orvo::OM::kIndexOutOfRangeError, [&] { (void)data->GetBoundaryArcLength(2); });
    data->SetBoundaryArcLength(1, 12.5);
    EXPECT_EQ(data->GetBoundaryArcLength(1), 12.5);

    // Item n of an n-item list appends; item n + 1 has nothing to set.
    FrameOnPathPlacement* first = FrameOnPathPlacementFactory::Create();
    // The list is empty, so index 0 equals its length and the call appends. The append also hands
    // the placement over to data, which is why first is not deleted at the end of the test.
    data->SetItemPlacement(0, first);
    EXPECT_EQ(data->GetNumberOfItemPlacements(), 1);
    EXPECT_EQ(data->GetItemPlacement(0), first);
    EXPECT_EQ(OM_ask_subobject_owner(first), data);
    FrameOnPathPlacement* third = FrameOnPathPlacementFactory::Create();
    // With one item in the list, index 1 would append and index 2 would leave a gap, so it raises.
    // The refused placement stays without an owner, and the test must delete it itself.
    RaisedText(Orvo::OM::kIndexOutOfRangeError, [&] { data->SetItemPlacement(2, third); });
    EXPECT_EQ(data->GetNumberOfItemPlacements(), 1);
    // a placement that has an owner already is refused at the append position too
    RaisedText(Orvo::OM::kBadValueError, [&] { data->SetItemPlacement(1, boundary[0]); });
    // Index 1 was a valid append position, so the refusal came from the ownership rule alone:
    // boundary[0] already belongs to data as its left placement. The count must not have moved.
    EXPECT_EQ(data->GetNumberOfItemPlacements(), 1);
    // Reading is stricter than setting: the index equal to the length appends in the setter but is
    // out of range in the getter.
    RaisedText(Orvo::OM::kIndexOutOfRangeError, [&] { (void)data->GetItemPlacement(1); });

    // Three different coordinates are used so that a swapped or repeated component would show up.
    Orvo::Math::Point3 p{1, 2, 3};
    first->SetPosition(p);
    Orvo::Math::Point3 back;
    first->GetPosition(back);
    EXPECT_EQ(back.x, 1);
    EXPECT_EQ(back.y, 2);
    EXPECT_EQ(back.z, 3);
    data->SetIsEvaluated(true);
    EXPECT_TRUE(data->IsEvaluated());
    // Only third is deleted separately, as it never gained an owner. The boundary placements and
    // first belong to data.
    OM_delete_object(third);
    OM_delete_object(data);
}

TEST(GeneratedAccessors, OptionalAttributeLivesInTheHolder) {
    auto* point = static_cast<IntPointData*>(Orvo::OM::ObjectFactory::CreateObject(IntPointDataClassId, 1, nullptr));
    EXPECT_FALSE(point->HasIntersectingObject());
    // Reading an optional attribute that is absent does not raise but gives the null tag, so
    // callers need the Has method only to tell absence apart.
    EXPECT_EQ(point->GetIntersectingObject(), 0u);
    auto* other = static_cast<IntPointData*>(Orvo::OM::ObjectFactory::CreateObject(IntPointDataClassId, 1, nullptr));
    // The link is stored as an object tag, not as a pointer, and it does not make point the owner
    // of other.
    point->SetIntersectingObject(OM_ask_object_tag(other));
    EXPECT_TRUE(point->HasIntersectingObject());
    // The value is kept in a separate holder object, which must exist once an optional attribute
    // has been set.
    EXPECT_NE(point->GetOptionalAttributes(), nullptr);
    EXPECT_EQ(point->GetIntersectingObject(), OM_ask_object_tag(other));
    point->RemoveIntersectingObjectAtt();
    EXPECT_FALSE(point->HasIntersectingObject());

    auto* multi = static_cast<MultiIntPointData*>(
        Orvo::OM::ObjectFactory::CreateObject(MultiIntPointDataClassId, 1, nullptr));
    // From here on point belongs to multi, so the test deletes multi and other but not point.
    multi->SetIntPointData(0, point);
    EXPECT_EQ(multi->GetIntPointDataArrayLength(), 1);
    EXPECT_EQ(multi->GetIntPointDataArrayElem(0), point);
    // The list is still empty, so only index 0 could append. The refused call must also not leave
    // an empty list behind, which the next check confirms.
    RaisedText(Orvo::OM::kIndexOutOfRangeError, [&] { multi->SetIntersectingObject(1, 7); });
    EXPECT_FALSE(multi->HasIntersectingObjects());
    // An index equal to the length appends; one past it, or a read past the end, raises.
    multi->SetIntersectingObject(0, OM_ask_object_tag(other));
    multi->SetIntersectingObject(1, OM_ask_object_tag(point));
    EXPECT_EQ(multi->GetNumberOfIntersectingObjects(), 2);
    EXPECT_EQ(multi->GetIntersectingObject(1), OM_ask_object_tag(point));
    // The message gives the valid range as a half-open interval, here [0, 2) for the two stored
    // tags.
    EXPECT_NE(RaisedText(Orvo::OM::kIndexOutOfRangeError, [&] { multi->GetIntersectingObject(2); }).find("[0, 2)"),
              std::string::npos);
    // Setting a smaller count cuts the list from its end: two tags become one. Removing the
    // attribute afterwards is a different step, which makes the list absent and not just empty.
    multi->SetNumberOfIntersectingObjects(1);
    EXPECT_EQ(multi->GetNumberOfIntersectingObjects(), 1);
    multi->RemoveIntersectingObjectsAtt();
    EXPECT_FALSE(multi->HasIntersectingObjects());
    OM_delete_object(multi);
    // Both links to other, from point and from multi, were removed above, so it can be deleted
    // after multi. It needs its own deletion because being referenced by tag never gave it an
    // owner.
    OM_delete_object(other);
}

TEST(GeneratedAccessors, SettersStoreTheirValueAndLogTheObjectForUndo) {
    using Data = MultiIntPointData;
    // Each row pairs a setter with the getter that reads the same attribute back. Integers and
    // flags are converted to double so that one loop can compare them all.
    struct Row {
        const char* what;
        std::function<void(Data*)> set;
        std::function<double(const Data*)> get;
        // The value must not be zero. After the rollback the loop expects zero, so a row with zero
        // here could not tell an undone write from one that never happened.
        double value;
    };
    // The array rows read back a single element, and each one read is nonzero: coords[0] is 1,
    // ends[5] is 6 and turning[2] is 1. The lambdas capture these arrays by reference, so they
    // must outlive the rows.
    const double coords[3] = {1, 2, 3}, ends[6] = {0, 0, 0, 4, 5, 6}, turning[3] = {0, 0, 1};
    const Row rows[] = {
        {"tolerance", [](Data* d) { d->SetTolerance(0.5); }, [](const Data* d) { return d->GetTolerance(); }, 0.5},
        {"index on the input curve", [](Data* d) { d->SetIntPointIndexOnInputCurve(3); },
         [](const Data* d) { return double(d->GetIntPointIndexOnInputCurve()); }, 3},
        {"intersections", [](Data* d) { d->SetNumIntersections(2); },
         [](const Data* d) { return double(d->GetNumIntersections()); }, 2},
        {"input curve known", [](Data* d) { d->SetInputCurveKnown(true); },
         [](const Data* d) { return double(d->GetInputCurveKnown()); }, 1},
        {"input curve length", [](Data* d) { d->SetInputCurveLength(4.0); },
         [](const Data* d) { return d->GetInputCurveLength(); }, 4.0},
        {"coordinates", [&](Data* d) { d->SetIntPointCoordinates(coords); },
         [](const Data* d) {
             double values[3] = {0, 0, 0};
             d->GetIntPointCoordinates(values);
             return values[0];
         },
         1},
        {"input curve ends", [&](Data* d) { d->SetInputCurveEnds(ends); },
         [](const Data* d) { return d->GetInputCurveEndsElem(5); }, 6},
        {"turning", [&](Data* d) { d->SetInputCurveTurning(turning); },
         [](const Data* d) { return d->GetInputCurveTurningElem(2); }, 1},
    };
    for (const Row& row : rows) {
        // A new object for each row keeps the rows independent. On a shared object, the logged
        // flag set by one setter could hide another setter that fails to log.
        auto* data = static_cast<Data*>(Orvo::OM::ObjectFactory::CreateObject(MultiIntPointDataClassId, 1, nullptr));
        // The mark is set after creation, so the rollback takes back the setter's write but leaves
        // the object there to be read and deleted.
        const OM_undo_mark_t mark = OM_set_undo_mark();
        row.set(data);
        EXPECT_EQ(row.get(data), row.value) << row.what;
        EXPECT_NE(data->GetOmFlags() & Orvo::OM::kOmFlagLogged, 0u) << row.what;
        OM_rollback_to_mark(mark);
        // A new object holds zero in these attributes, so zero is the stored state that the
        // rollback must bring back.
        EXPECT_EQ(row.get(data), 0.0) << row.what << ": the write was not logged for undo";
        OM_delete_object(data);
    }

    // Element getters refuse an index at the length, naming the bounds.
    auto* data = static_cast<Data*>(Orvo::OM::ObjectFactory::CreateObject(MultiIntPointDataClassId, 1, nullptr));
    EXPECT_NE(
        RaisedText(Orvo::OM::kIndexOutOfRangeError, [&] { (void)data->GetInputCurveTurningElem(3); }).find("[0, 3)"),
        std::string::npos);
    // The placement list of a new object has no elements, so the range reads [0, 0) and even index
    // 0 is refused.
    EXPECT_NE(
        RaisedText(Orvo::OM::kIndexOutOfRangeError, [&] { (void)data->GetIntPointDataArrayElem(0); }).find("[0, 0)"),
        std::string::npos);
    OM_delete_object(data);
}

namespace {

// A concrete director that supplies none of the interface's operations.
class BareDirector : public ISoParmDirector {
public:
    // This stays 0 until the registrant in the test below writes the assigned id through the
    // address it is given.
    static int ClassId;
    // The object is constructed in memory supplied by the caller, which is sized by Size below.
    // Null memory gives a null object instead of a constructor call.
    static Orvo::OM::Object* Create(void* memory, int classId, void* omData) {
        return memory ? new (memory) BareDirector(classId, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(BareDirector); }

protected:
    // The constructor is protected, so outside code has to go through the object factory, which
    // supplies the id and the object manager data.
    BareDirector(int classId, void* omData) : ISoParmDirector(classId, omData) {}
};
int BareDirector::ClassId = 0;

}  // namespace

TEST(GeneratedStubs, AbstractOperationRaises580203NamingClassAndOperation) {
    // The registrant must be constructed before CreateObject, which needs the id it fills in.
    // Being static, it registers the class once even if the test is repeated in one process, and
    // the registration outlasts the test.
    static Orvo::OM::ClassRegistrant registrant("Test::BareDirector", 0, nullptr, &BareDirector::ClassId, 100, 0, 0,
                                                nullptr, "Orvo::ModlUtils::ISoParmDirector", "Test::BareDirector", 0,
                                                nullptr, 1, &BareDirector::Create, &BareDirector::Size, nullptr,
                                                nullptr);
    // The calls go through the interface pointer, so they are dispatched as in real use and end in
    // the stubs, since BareDirector overrides nothing.
    auto* director = static_cast<ISoParmDirector*>(
        Orvo::OM::ObjectFactory::CreateObject(BareDirector::ClassId, 1, nullptr));
    Orvo::Math::Point3 point;
    Orvo::Math::Vector3 direction;
    std::string text = RaisedText(580203, [&] { director->ask_direction(&point, &direction); });
    // A search with rfind from position 0 tests for a prefix. The comparison ends at the ampersand
    // because the object address after it differs from run to run.
    EXPECT_EQ(text.rfind("Attempt to invoke abstract method ISoParmDirector::ask_direction on &", 0), 0u) << text;
    // The message names two classes: the interface that declares the operation and the registered
    // name of the concrete class that lacks it.
    EXPECT_NE(text.find(" of class Test::BareDirector"), std::string::npos) << text;
    // Every operation a director must supply raises, none returns.
    const std::pair<const char*, std::function<void()>> others[] = {
        {"ISoParmDirector::ask_director", [&] { (void)director->ask_director(); }},
        {"ISoParmDirector::set_director", [&] { director->set_director(NULL_TAG); }},
        {"ISoParmDirector::ask_pending_status", [&] { (void)director->ask_pending_status(); }},
        {"ISoParmDirector::set_pending_status", [&] { director->set_pending_status(true); }},
    };
    for (const auto& [operation, call] : others) {
        text = RaisedText(580203, call);
        EXPECT_NE(text.find(std::string("abstract method ") + operation + " on &"), std::string::npos) << text;
    }
    OM_delete_object(director);
}

namespace {

// An evaluator that supplies neither operation.
class SilentEvaluator : public IFrameOnPathEvaluator {};

}  // namespace

TEST(GeneratedStubs, PathEvaluatorBaseBodiesRaise580203) {
    // Unlike the director, this evaluator is an ordinary stack object with no class registration,
    // so it needs no factory and no deletion.
    SilentEvaluator evaluator;
    IFrameOnPathEvaluator& base = evaluator;
    std::string text = RaisedText(580203, [&] { base.EvaluateCB(); });
    EXPECT_EQ(text.rfind("Attempt to invoke abstract method IFrameOnPathEvaluator::EvaluateCB on &", 0), 0u) << text;
    // Only the bare class name is looked for, so the test does not depend on how the message
    // qualifies a class from an unnamed namespace.
    EXPECT_NE(text.find("SilentEvaluator"), std::string::npos) << text;
    double length = 0;
    // The arguments are placeholders, because the stub must raise whatever it is given. The length
    // is never read afterwards, only the error text.
    text = RaisedText(580203, [&] { base.EvaluateLengthCB(FrameOnPathKeyPointType{}, nullptr, 0.5, &length); });
    EXPECT_NE(text.find("IFrameOnPathEvaluator::EvaluateLengthCB"), std::string::npos) << text;
}
