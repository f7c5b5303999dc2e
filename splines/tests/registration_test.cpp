// Registration of the B-curve schema and the spline support classes at load (class
// numbers, flags, superclasses, schema values, attribute tables: the stored part
// format), the type-to-class mapping of the spline start-up, and what the
// generated members of the support classes do.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/om_moved.h"
#include "docu/exp.h"
#include "core/ModlUtils_GeometricConstraintUtils.h"
#include "splines/BCURVE.h"
#include "splines/ModlCurve_CurveOnSurfaceParms.h"
#include "splines/ModlCurve_SplineCache.h"
#include "splines/ModlCurve_StudioSplineExtender.h"
#include "splines/bcurve.h"
#include "testsupport/errors.h"
#include "testsupport/general_splines.h"
#include "testsupport/registration.h"

using namespace Orvo;
using testsupport::AttributeTable;
using testsupport::ClassRow;

namespace {

const std::vector<ClassRow>& Classes() {
    constexpr testsupport::LibrarySchema Row{"Orvo::BCURVE", 20};
    static const std::vector<ClassRow> rows = {
        Row(&BCURVE_parmsClassId, "Orvo::BCURVE_parms", 100, "Orvo::WireFrame::CurveParms", 0x201, 0),
        Row(&BCURVEClassId, "Orvo::BCURVE", 200, "Orvo::WireFrame::Curve", 0x0, 5),
        Row(&BCURVE_thru_points_parmsClassId, "Orvo::BCURVE_thru_points_parms", 300, "Orvo::BCURVE_parms", 0x200, 8),
        Row(&BCURVE_slope_extens_parmsClassId, "Orvo::BCURVE_slope_extens_parms", 400, "Orvo::BCURVE_thru_points_parms",
            0x200, 2),
        Row(&BCURVE_endcvtr_parmsClassId, "Orvo::BCURVE_endcvtr_parms", 500, "Orvo::BCURVE_thru_points_parms", 0x200,
            12),
        Row(&BCURVE_general_parmsClassId, "Orvo::BCURVE_general_parms", 600, "Orvo::BCURVE_parms", 0x200, 27),
        Row(&BCURVE_cos_parmsClassId, "Orvo::BCURVE_cos_parms", 700, "Orvo::BCURVE_parms", 0x200, 10),
        Row(&BCURVE_curvature_derivativeClassId, "Orvo::BCURVE_curvature_derivative", 900, "Orvo::OM::SubObject", 0x200,
            3),
        {&ModlCurve::CurveOnSurfaceParmsClassId,
         "Orvo::ModlCurve::CurveOnSurfaceParms",
         100,
         0x200,
         "Orvo::BCURVE_parms",
         "Orvo::ModlCurve::CurveOnSurfaceParms",
         2,
         0,
         {},
         16},
        {&ModlCurve::CurveOnSurfaceCacheDataClassId,
         "Orvo::ModlCurve::CurveOnSurfaceCacheData",
         0x8000000a,
         0x1200,
         "Orvo::OM::SubObject",
         "Orvo::ModlCurve::CurveOnSurfaceParms",
         2,
         0,
         {},
         7},
        {&ModlCurve::SplineCacheClassId,
         "Orvo::ModlCurve::SplineCache",
         100,
         0x200,
         "Orvo::OM::SubObject",
         "Orvo::ModlCurve::SplineCache",
         1,
         0,
         {},
         1},
        {&ModlCurve::StudioSplineExtenderClassId,
         "Orvo::ModlCurve::StudioSplineExtender",
         100,
         0x200,
         "Orvo::OM::SubObject",
         "Orvo::ModlCurve::StudioSplineExtender",
         1,
         0,
         {},
         7},
        {&ModlUtils::GeometricConstraintUtilsClassId,
         "Orvo::ModlUtils::GeometricConstraintUtils",
         0x80000001,
         0x1200,
         "Orvo::OM::SubObject",
         "Orvo::ModlUtils::GeometricConstraintUtils",
         0,
         0,
         {},
         1},
    };
    return rows;
}

// The tables whose numbers and flags the stored format fixes.
const std::vector<AttributeTable>& Attributes() {
    static const std::vector<AttributeTable> rows = {
        {&BCURVEClassId,
         {{"parms", 201, 4, 0x10000, 0, false},
          {"constraint_indices", 204, 3, 0x200, 0xFFFF, false},
          {"curvature_derivatives", 205, 4, 0x10200, 0xFFFF, false},
          {"algorithm_version", 202, 2, 0, 0, false},
          {"uniform_segments", 203, 0, 0, 0, false}}},
        {&BCURVE_endcvtr_parmsClassId,
         {{"start_par", 507, 6, 0, 0, false},
          {"end_par", 508, 6, 0, 0, false},
          {"start_mag", 509, 6, 0, 0, false},
          {"end_mag", 510, 6, 0, 0, false},
          {"start_cvtr", 503, 9, 0x4000, 3, false},
          {"end_cvtr", 504, 9, 0x4000, 3, false},
          {"start_eval_type", 501, 3, 0, 0, false},
          {"end_eval_type", 502, 3, 0, 0, false},
          {"start_curve", 505, 9, 0x4000, 0, false},
          {"end_curve", 506, 9, 0x4000, 0, false},
          {"start_cvtr_type", 511, 2, 0, 0, false},
          {"end_cvtr_type", 512, 2, 0, 0, false}}},
        {&BCURVE_curvature_derivativeClassId,
         {{"vector", 902, 6, 0, 3, false}, {"position", 901, 3, 0, 0, false}, {"type", 903, 3, 0, 0, false}}},
        {&ModlCurve::CurveOnSurfaceParmsClassId,
         {{"m_distanceTolerance", 106, 6, 0x0, 0, false},
          {"m_angleTolerance", 107, 6, 0x0, 0, false},
          {"m_constraintType", 108, 2, 0x200, 0xFFFF, false},
          {"m_points", 109, 9, 0x1204200, 0xFFFF, false},
          {"m_tangentDirs", 110, 9, 0x1204200, 0xFFFF, false},
          {"m_tangentMags", 111, 9, 0x1204200, 0xFFFF, false},
          {"m_curvatures", 112, 9, 0x1204200, 0xFFFF, false},
          {"m_cacheData", 0x80000001, 4, 0x10201, 0xFFFF, false},
          {"m_algorithmVersion", 101, 3, 0x0, 0, false},
          {"m_faceCollector", 102, 9, 0x1204000, 0, false},
          {"m_degree", 104, 3, 0x0, 0, false},
          {"m_segments", 105, 3, 0x0, 0, false},
          {"m_periodic", 103, 0, 0x0, 0, false},
          {"m_allowOutOfTolerance", 113, 0, 0x0, 0, false},
          {"m_useCacheData", 0x80000000, 0, 0x1, 0, false},
          {"m_curveStatus", 0x80000002, 0, 0x1, 0, false}}},
        {&ModlCurve::CurveOnSurfaceCacheDataClassId,
         {{"m_box", 0x80000006, 6, 0x1, 6, false},
          {"m_surface", 0x80000007, 15, 0x1, 0, false},
          {"m_surfacePoints", 0x80000009, 15, 0x1, 0, false},
          {"m_faceTag", 0x80000003, 9, 0x1, 0, false},
          {"m_tkFace", 0x80000004, 3, 0x1, 0, false},
          {"m_numSurfacePoints", 0x80000008, 3, 0x1, 0, false},
          {"m_isTrimmed", 0x80000005, 0, 0x1, 0, false}}},
        {&ModlCurve::SplineCacheClassId, {{"m_points", 101, 6, 0x200, 0xFFFF, false}}},
        {&ModlCurve::StudioSplineExtenderClassId,
         {{"m_distanceTolerance", 0x80000001, 6, 0x1, 0, false},
          {"m_startValue", 102, 9, 0xa04000, 0, false},
          {"m_startPoint", 103, 9, 0x204000, 0, false},
          {"m_endValue", 104, 9, 0xa04000, 0, false},
          {"m_endPoint", 105, 9, 0x204000, 0, false},
          {"m_spline", 0x80000000, 9, 0x4001, 0, false},
          {"m_isSymmetric", 101, 0, 0, 0, false}}},
    };
    return rows;
}

}  // namespace

TEST(SplineRegistration, ClassesCarryTheirDescribedValues) {
    for (const ClassRow& row : Classes()) testsupport::ExpectClassRow(row);
}

TEST(SplineRegistration, AttributeTablesInFieldOrderWithTheirNumbers) {
    for (const AttributeTable& table : Attributes()) testsupport::ExpectAttributeTable(table);
}

// The support classes register at load one after the other: the definition
// on faces, its face cache, the reference cache, the extender.
TEST(SplineRegistration, SupportClassesRegisterInTheirOrder) {
    EXPECT_LT(ModlCurve::CurveOnSurfaceParmsClassId, ModlCurve::CurveOnSurfaceCacheDataClassId);
    EXPECT_LT(ModlCurve::CurveOnSurfaceCacheDataClassId, ModlCurve::SplineCacheClassId);
    EXPECT_LT(ModlCurve::SplineCacheClassId, ModlCurve::StudioSplineExtenderClassId);
}

// The eight classes of the schema register at load in the order their
// superclasses and the stored format list them, the curvature-derivative
// condition last; class ids are handed out in registration order.
TEST(SplineRegistration, SchemaClassesRegisterInTheirOrder) {
    const int order[] = {BCURVE_parmsClassId,
                         BCURVEClassId,
                         BCURVE_thru_points_parmsClassId,
                         BCURVE_slope_extens_parmsClassId,
                         BCURVE_endcvtr_parmsClassId,
                         BCURVE_general_parmsClassId,
                         BCURVE_cos_parmsClassId,
                         BCURVE_curvature_derivativeClassId};
    for (int i = 1; i < 8; ++i) EXPECT_LT(order[i - 1], order[i]) << OM_ask_class_name(order[i]);
}

// The general spline's 27 attributes carry the numbers of the stored format, the
// transient ones numbered 0x80000000 on in the order of their transient numbers.
TEST(SplineRegistration, GeneralSplineAttributeNumbers) {
    const std::vector<unsigned> numbers = {
        618,        619,        621, 604,        605, 606, 607, 608, 609, 611, 614, 616,        617,       0x80000001,
        0x80000003, 0x80000005, 620, 0x80000000, 601, 602, 603, 610, 612, 613, 615, 0x80000002, 0x80000004};
    ASSERT_EQ(OM_ask_class_attribute_count(BCURVE_general_parmsClassId), static_cast<int>(numbers.size()));
    for (int i = 0; i < static_cast<int>(numbers.size()); ++i) {
        OM_attribute_info_s info{};
        ASSERT_TRUE(OM_ask_attribute_info(OM_ask_class_attribute(BCURVE_general_parmsClassId, i), &info));
        EXPECT_EQ(info.number, numbers[i]) << info.name;
    }
}

// The start-up maps every subtype of type 9 to BCURVE and sends the fixed-length
// definitions of stored parts to the routing schema.
TEST(SplineRegistration, StartUpMapsEveryB_SplineSubtype) {
    BCURVE_init_module();
    for (int subtype : {0, 1, 101, 5, 77}) EXPECT_EQ(RM_ask_class_of_type(9, subtype), BCURVEClassId) << subtype;
    const char* schema = nullptr;
    const char* moved = OM_ask_class_moved_to("BCURVE", "BCURVE_fixed_length_parms", &schema);
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(moved, "BCURVE_fixed_length_parms");
    EXPECT_STREQ(schema, "ROUTE_BCURVE");
}

// The factories run the classes' initialisers: a new definition has version 90
// and no caches, a cache made for no face reports false and holds the empty
// box. A cache made by the object manager alone has its attributes' defaults:
// no kernel face, trimmed. The definition's tag lists are set by index (at the
// length: one more entry; beyond it: an index error), and each entry is a
// reference that its object knows. The extender's setters set the objects
// they name.
class SupportClassMembers : public testsupport::GeneralSplineTest {};

TEST_F(SupportClassMembers, FactoriesDefaultsAndSetters) {
    using namespace Orvo::ModlCurve;
    auto* bare = static_cast<CurveOnSurfaceCacheData*>(OM_create_object(CurveOnSurfaceCacheDataClassId));
    EXPECT_EQ(bare->GetTkFace(), 0);
    EXPECT_TRUE(bare->IsTrimmed());
    OM_delete_object(bare);
    bool taken = true;
    CurveOnSurfaceCacheData* cache = CurveOnSurfaceCacheDataFactory::Create(NULL_TAG, &taken);
    ASSERT_NE(cache, nullptr);
    EXPECT_FALSE(taken);
    double low[3], high[3];
    cache->GetBoxMinCorner(low);
    cache->GetBoxMaxCorner(high);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(low[c], -1e10);
        EXPECT_EQ(high[c], 1e10);
    }
    OM_delete_object(cache);

    CurveOnSurfaceParms* d = CurveOnSurfaceParmsFactory::Create();
    EXPECT_EQ(d->GetAlgorithmVersion(), 90);
    EXPECT_FALSE(d->GetUseCacheData());
    EXPECT_EQ(d->GetCacheDataLength(), 0);
    const tag_t p = PointAt({0, 0, 0}), q = PointAt({1, 0, 0});
    d->SetPoint(0, p);
    d->SetPoint(0, q);
    ASSERT_EQ(d->GetNumberOfPoints(), 1);
    EXPECT_EQ(testsupport::CodeOf([&] { d->SetPoint(2, p); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(d->GetNumberOfPoints(), 1);
    Orvo::OM::Object** referrers = nullptr;
    ASSERT_EQ(OM_ask_referencing_objects(TAG_ask_pointer_of_tag(q), &CurveOnSurfaceParms::m_pointsAttId, &referrers),
              1);
    EXPECT_EQ(referrers[0], d);
    SM_free(referrers);
    EXPECT_EQ(OM_ask_referencing_objects(TAG_ask_pointer_of_tag(p), &CurveOnSurfaceParms::m_pointsAttId, &referrers),
              0);
    SM_free(referrers);
    OM_delete_object(d);

    StudioSplineExtender* e = StudioSplineExtenderFactory::Create();
    const tag_t start = EXP_create_system_exp_tag(part, "1"), end = EXP_create_system_exp_tag(part, "2");
    e->SetStartValue(start);
    e->SetStartPoint(p);
    e->SetEndValue(end);
    e->SetEndPoint(q);
    EXPECT_EQ(e->GetStartValue(), start);
    EXPECT_EQ(e->GetStartPoint(), p);
    EXPECT_EQ(e->GetEndValue(), end);
    EXPECT_EQ(e->GetEndPoint(), q);
    OM_delete_object(e);
}

// The general spline's five tag lists are set by index: at the list's length
// the list grows by one, beyond it the object manager's index error leaves the
// list as it was (a negative index too). Each entry is a two-way reference that its object records,
// and a replaced entry's object no longer does.
class GeneralSplineTagLists : public testsupport::GeneralSplineTest {};

TEST_F(GeneralSplineTagLists, SetAtTheLengthAppendsBeyondItRaises) {
    using Parms = BCURVE_general_parms;
    struct List {
        const char* name;
        void (Parms::*set)(int, tag_t);
        int (Parms::*length)() const;
        tag_t (Parms::*get)(int) const;
        const Orvo::OM::AttributeId* attribute;
        tag_t a, b;
    };
    const List lists[] = {
        {"poss", &Parms::SetNthPoss, &Parms::GetNumberOfPoss, &Parms::GetNthPoss, &Parms::possAttId, PointAt({0, 0, 0}),
         PointAt({1, 0, 0})},
        {"dirs", &Parms::SetNthDir, &Parms::GetNumberOfDirs, &Parms::GetNthDir, &Parms::dirsAttId, Direction({1, 0, 0}),
         Direction({0, 1, 0})},
        {"mags", &Parms::SetNthMag, &Parms::GetNumberOfMags, &Parms::GetNthMag, &Parms::magsAttId, Scalar(1),
         Scalar(2)},
        {"cvtrs", &Parms::SetNthCvtr, &Parms::GetNumberOfCvtrs, &Parms::GetNthCvtr, &Parms::cvtrsAttId,
         Offset({1, 0, 0}), Offset({0, 1, 0})},
        {"dcvtrs", &Parms::SetNthDCvtr, &Parms::GetNumberOfDCvtrs, &Parms::GetNthDCvtr, &Parms::dcvtrsAttId,
         Offset({0, 0, 1}), Offset({1, 1, 0})},
    };
    for (const List& list : lists) {
        SCOPED_TRACE(list.name);
        auto* parms = static_cast<Parms*>(SO_ask_parms(BCURVE__create(BCURVE_general_parmsClassId)));
        auto referrers = [&](tag_t tag) {
            Orvo::OM::Object** objects = nullptr;
            const int n = OM_ask_referencing_objects(TAG_ask_pointer_of_tag(tag), list.attribute, &objects);
            std::vector<Orvo::OM::Object*> found(objects, objects + n);
            SM_free(objects);
            return found;
        };
        const std::vector<Orvo::OM::Object*> none, this_one = {parms};
        for (int index : {1, -1})
            EXPECT_EQ(testsupport::CodeOf([&] { (parms->*list.set)(index, list.a); }), Orvo::OM::kIndexOutOfRangeError)
                << index;
        EXPECT_EQ((parms->*list.length)(), 0);
        (parms->*list.set)(0, list.a);
        (parms->*list.set)(1, list.b);
        ASSERT_EQ((parms->*list.length)(), 2);
        EXPECT_EQ(testsupport::CodeOf([&] { (parms->*list.set)(3, list.a); }), Orvo::OM::kIndexOutOfRangeError);
        ASSERT_EQ((parms->*list.length)(), 2);
        EXPECT_EQ((parms->*list.get)(0), list.a);
        EXPECT_EQ((parms->*list.get)(1), list.b);
        EXPECT_EQ(referrers(list.a), this_one);
        // Replacing an entry keeps the length and moves the reference.
        (parms->*list.set)(0, list.b);
        EXPECT_EQ((parms->*list.length)(), 2);
        EXPECT_EQ((parms->*list.get)(0), list.b);
        EXPECT_EQ(referrers(list.a), none);
    }
}
