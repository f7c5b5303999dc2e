// The pole-editing evaluator classes: their registration (class and attribute
// numbers, flags, schemas), what their creators make, what goes with them when
// they are deleted, and the data objects of the edited curve and surface.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "bedrock/om.h"
#include "calculus/bspline.h"
#include "solidops/edit_data.h"
#include "splines/ModlUtils_BCurveLockZone.h"
#include "splines/ModlUtils_BSurfaceLockZone.h"
#include "splines/ModlUtils_BasicPositionEvaluator.h"
#include "splines/ModlUtils_ContinuityEvaluator.h"
#include "splines/ModlUtils_FairingEvaluator.h"
#include "splines/ModlUtils_LockRegionEvaluator.h"
#include "splines/ModlUtils_PositionEvaluator.h"
#include "testsupport/records.h"
#include "testsupport/registration.h"

using namespace Orvo;
using namespace Orvo::ModlUtils;

namespace {

// Added to each expected class number and attribute number, so the tables below can list small
// values: attribute 6 is expected to read back as 0x80000006.
constexpr unsigned T = 0x80000000u;

// Builds the expected registration of one class. The attribute count goes in twice, as the class
// number on top of T and as the count itself, so a class with 21 attributes must be numbered
// 0x80000015. Adding an attribute to a class therefore changes both expectations through one
// argument.
testsupport::ClassRow Row(const int* id, const char* name, int attributes) {
    return {id, name, T + attributes, 0x1200, "Orvo::OM::SubObject", name, 0, 0, {}, attributes};
}

// Looks the tag up instead of touching the object, so it can be asked after a deletion, when a
// pointer kept from before would dangle.
bool Alive(tag_t tag) { return TAG_ask_pointer_of_tag(tag) != nullptr; }

}  // namespace

// Checks each class against its expected row first, then compares the ids of the seven classes
// with one another.
TEST(PoleEditingClasses, RegisterAsTransientSubObjectsNumberedByTheirAttributeCount) {
    const testsupport::ClassRow rows[] = {
        Row(&BasicPositionEvaluatorClassId, "Orvo::ModlUtils::BasicPositionEvaluator", 0),
        Row(&BCurveLockZoneClassId, "Orvo::ModlUtils::BCurveLockZone", 21),
        Row(&BSurfaceLockZoneClassId, "Orvo::ModlUtils::BSurfaceLockZone", 8),
        Row(&ContinuityEvaluatorClassId, "Orvo::ModlUtils::ContinuityEvaluator", 29),
        Row(&FairingEvaluatorClassId, "Orvo::ModlUtils::FairingEvaluator", 12),
        Row(&LockRegionEvaluatorClassId, "Orvo::ModlUtils::LockRegionEvaluator", 6),
        Row(&PositionEvaluatorClassId, "Orvo::ModlUtils::PositionEvaluator", 3),
    };
    for (const auto& row : rows) testsupport::ExpectClassRow(row);
    // Their schemas register in the order of the schemas' names, case counting
    // (capitals first), so that class ids are handed out in this order.
    const int order[] = {BCurveLockZoneClassId,      BSurfaceLockZoneClassId, BasicPositionEvaluatorClassId,
                         ContinuityEvaluatorClassId, FairingEvaluatorClassId, LockRegionEvaluatorClassId,
                         PositionEvaluatorClassId};
    // Compares neighbours only, which is enough to prove the whole sequence strictly ascending.
    // Capitals first puts BSurfaceLockZone before BasicPositionEvaluator, since 'S' sorts before
    // 'a'. A failure names the later class of the pair.
    for (int i = 1; i < 7; ++i) EXPECT_LT(order[i - 1], order[i]) << OM_ask_class_name(order[i]);
}

// Walks each class's attributes by table position and compares the number, flags, type and element
// count found there. Position and number differ: position 0 of BCurveLockZone holds attribute 6.
// The position lists run in step, so a new attribute needs an entry at the same place in all
// three. BasicPositionEvaluator has no attributes and so no table.
TEST(PoleEditingClasses, AttributesInTableOrderCarryTheirNumbersFlagsAndTypes) {
    // (class, numbers T + n in table order, flags in table order, type and
    // element count in table order: 0 a single value, V a variable array)
    struct Table {
        const int* id;
        std::vector<unsigned> numbers;
        std::vector<unsigned> flags;
        std::vector<std::pair<unsigned, unsigned>> kinds;
    };
    // All four share bit 0x1. In the tables va goes with the variable arrays, rf with the tag
    // attributes and own with the kSub parts that a position evaluator deletes along with itself.
    const unsigned t = 0x1, va = 0x201, rf = 0x4001, own = 0x10001;
    using namespace testsupport::attribute_codes;
    const unsigned V = kVariable;
    const std::pair<unsigned, unsigned> d{kDouble, 0}, i{kInt, 0}, l{kLogical, 0}, tg{kTag, 0}, dV{kDouble, V},
        iV{kInt, V};
    // Fixed-length arrays: D(3) is three doubles in one attribute, which must report an element
    // count of 3, where a single double reports 0.
    auto D = [](unsigned n) { return std::pair<unsigned, unsigned>{kDouble, n}; };
    auto I = [](unsigned n) { return std::pair<unsigned, unsigned>{kInt, n}; };
    const Table tables[] = {
        {&BCurveLockZoneClassId,
         {6, 9, 11, 12, 3, 4, 0, 1, 2, 5, 7, 8, 10, 13, 14, 15, 16, 17, 18, 19, 20},
         {t, t, t, t, va, va, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t},
         {d, d, d, d, dV, dV, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i}},
        {&BSurfaceLockZoneClassId, {4, 7, 0, 1, 2, 3, 5, 6}, {t, t, rf, rf, va, t, t, t}, {d, d, tg, tg, dV, i, i, i}},
        {&ContinuityEvaluatorClassId,
         {3, 4, 5, 6, 9, 15, 23, 24, 25, 26, 27, 0, 1, 19, 20, 21, 22, 2, 7, 8, 16, 17, 18, 28, 10, 11, 12, 13, 14},
         {t, t, t, t, t, t, t, t, t, t, t, rf, rf, va, va, va, va, t, rf, t, t, t, t, t, t, t, t, t, t},
         {d,  d,  D(3), D(3), D(16), D(12), D(3), D(6), D(9), D(12), D(3), tg, tg, dV, dV,
          dV, dV, i,    tg,   i,     i,     i,    I(4), I(4), l,     l,    l,  l,  l}},
        {&FairingEvaluatorClassId,
         {9, 5, 10, 0, 3, 4, 6, 8, 11, 1, 2, 7},
         {t, va, va, t, t, t, t, t, t, t, t, t},
         {D(2), dV, iV, i, I(2), I(2), I(4), i, i, l, l, {kLogical, 2}}},
        {&LockRegionEvaluatorClassId, {1, 2, 3, 4, 0, 5}, {rf, rf, rf, rf, t, t}, {tg, tg, tg, tg, i, l}},
        {&PositionEvaluatorClassId, {1, 2, 0}, {own, own, t}, {{kSub, 0}, {kSub, 0}, i}},
    };
    for (const Table& table : tables) {
        SCOPED_TRACE(OM_ask_class_name(*table.id));
        // Fatal, because the loop below uses positions from the expected list to ask the class for
        // its attributes; a differing count would make those lookups meaningless.
        ASSERT_EQ(OM_ask_class_attribute_count(*table.id), static_cast<int>(table.numbers.size()));
        ASSERT_EQ(table.kinds.size(), table.numbers.size());
        for (int a = 0; a < static_cast<int>(table.numbers.size()); ++a) {
            OM_attribute_info_s info{};
            ASSERT_TRUE(OM_ask_attribute_info(OM_ask_class_attribute(*table.id, a), &info));
            EXPECT_EQ(info.number, T + table.numbers[a]) << info.name;
            EXPECT_EQ(info.flags, table.flags[a]) << info.name;
            EXPECT_EQ(info.type, table.kinds[a].first) << info.name;
            EXPECT_EQ(info.elementCount, table.kinds[a].second) << info.name;
        }
    }
}

// Pins the values a creator leaves before any setter runs. Among the continuity flags only G0 and
// G1 start on, and the polyline index starts at -1, not 0.
TEST(PoleEditingClasses, DefaultsOfNewContinuityFairingAndPositionEvaluators) {
    ContinuityEvaluator* c = ContinuityEvaluatorFactory::Create();
    EXPECT_TRUE(c->GetKeepG0());
    EXPECT_TRUE(c->GetKeepG1());
    EXPECT_FALSE(c->GetKeepG2());
    EXPECT_FALSE(c->GetKeepG3());
    EXPECT_TRUE(c->GetSinglePoleDrag());
    EXPECT_EQ(c->GetEdgeIndex(), 0);
    EXPECT_EQ(c->GetConstraintType(), 0);
    FairingEvaluator* f = FairingEvaluatorFactory::Create();
    EXPECT_EQ(f->GetAlongUPolyline(), -1);
    PositionEvaluator* p = PositionEvaluatorFactory::Create();
    EXPECT_EQ(p->GetConstraintType(), 0);
    OM_delete_object(c);
    OM_delete_object(f);
    OM_delete_object(p);
}

// Each part follows the same order: take the tags of the held objects while the holder lives,
// delete the holder, then look the tags up. The getters cannot be used afterwards because the
// holder is gone.
TEST(PoleEditingClasses, HoldersDeleteTheirZonesAndPartsWithThemselves) {
    // A position evaluator owns its two parts.
    PositionEvaluator* position = PositionEvaluatorFactory::Create();
    ASSERT_NE(position->GetBasicPositionEvaluator(), nullptr);
    ASSERT_NE(position->GetContinuityEvaluator(), nullptr);
    const tag_t parts[] = {OM_ask_object_tag(position->GetBasicPositionEvaluator()),
                           OM_ask_object_tag(position->GetContinuityEvaluator())};
    OM_delete_object(position);
    for (tag_t part : parts) EXPECT_FALSE(Alive(part));

    // A surface zone holds a zone per direction by reference and deletes both.
    BSurfaceLockZone* surface = BSurfaceLockZoneFactory::Create();
    ASSERT_NE(surface->GetULock(), nullptr);
    ASSERT_NE(surface->GetVLock(), nullptr);
    // Were both directions to share one zone, the deletion check below would still pass, so
    // distinctness is tested here.
    EXPECT_NE(surface->GetULock(), surface->GetVLock());
    const tag_t zones[] = {OM_ask_object_tag(surface->GetULock()), OM_ask_object_tag(surface->GetVLock())};
    OM_delete_object(surface);
    for (tag_t zone : zones) EXPECT_FALSE(Alive(zone));

    // A lock region makes a surface and a curve zone, starts inactive, and
    // deletes them, the surface zone's own direction zones included.
    LockRegionEvaluator* region = LockRegionEvaluatorFactory::Create();
    EXPECT_FALSE(region->GetActivate());
    ASSERT_NE(region->GetBSLZObj(), nullptr);
    ASSERT_NE(region->GetBCLZObj(), nullptr);
    // The direction zones are reached through the surface zone, so their tags too must be taken
    // before the region goes. This covers a two-step deletion: region to surface zone, surface
    // zone to its U and V zones.
    const tag_t held[] = {OM_ask_object_tag(region->GetBSLZObj()), OM_ask_object_tag(region->GetBCLZObj()),
                          OM_ask_object_tag(region->GetBSLZObj()->GetULock()),
                          OM_ask_object_tag(region->GetBSLZObj()->GetVLock())};
    OM_delete_object(region);
    for (tag_t zone : held) EXPECT_FALSE(Alive(zone));

    // A zone deleted on its own reads back as no zone, not as a stale object.
    BSurfaceLockZone* other = BSurfaceLockZoneFactory::Create();
    OM_delete_object(other->GetULock());
    EXPECT_EQ(other->GetULock(), nullptr);
    // Also exercises deleting a surface zone when one of its two direction zones is already gone.
    OM_delete_object(other);
}

// Tries both orders of deletion, evaluator first for the curve and data object first for the
// surface. The test deletes both data objects itself, since no evaluator does it.
TEST(PoleEditingClasses, DataObjectsAreReferencedNotOwned) {
    ModlCurve::BCurveData* curveData = ModlCurve::BCurveData::Create();
    ModlSurface::BSurfaceData* surfaceData = ModlSurface::BSurfaceData::Create();
    ContinuityEvaluator* fromCurve = ContinuityEvaluatorFactory::FromBCurveData(curveData);
    ContinuityEvaluator* fromSurface = ContinuityEvaluatorFactory::FromBSurfaceData(surfaceData);
    EXPECT_EQ(fromCurve->GetBCurveDataObj(), curveData);
    EXPECT_EQ(fromCurve->GetBSurfaceDataObj(), nullptr);
    EXPECT_EQ(fromSurface->GetBSurfaceDataObj(), surfaceData);

    // The evaluator goes; the sibling's data object stays.
    const tag_t curveTag = OM_ask_object_tag(curveData);
    OM_delete_object(fromCurve);
    EXPECT_TRUE(Alive(curveTag));

    // The sibling deletes its data object first: the reference reads back null.
    OM_delete_object(surfaceData);
    EXPECT_EQ(fromSurface->GetBSurfaceDataObj(), nullptr);
    OM_delete_object(fromSurface);
    OM_delete_object(curveData);
}

// Covers copying in both directions: the setter must not keep the caller's record, and each ask
// must return a separate one. A data object with no record answers null.
TEST(PoleEditingClasses, DataObjectsHandOutCopiesOfTheirRecord) {
    ModlCurve::BCurveData* data = ModlCurve::BCurveData::Create();
    EXPECT_EQ(data->AskBCurveRecord(), nullptr);
    {
        testsupport::Curve mine(testsupport::RationalCubic());
        data->SetBCurveRecord(mine.get());
        mine->poles[0] = 99.0;  // the caller's record stays the caller's
    }
    testsupport::Curve first(data->AskBCurveRecord()), second(data->AskBCurveRecord());
    ASSERT_NE(first, nullptr);
    testsupport::Curve reference(testsupport::RationalCubic());
    // Compares with a freshly made cubic, not with the changed one, so the 99.0 written after the
    // set would show up here. Each pole takes four doubles, hence 4 * pole_count.
    EXPECT_EQ(std::vector<double>(first->poles, first->poles + 4 * first->pole_count),
              std::vector<double>(reference->poles, reference->poles + 4 * reference->pole_count));
    first->poles[0] = 7.0;  // a copy each time
    EXPECT_NE(second->poles[0], 7.0);
    // Setting null clears the stored record, returning the object to the state it had when
    // created.
    data->SetBCurveRecord(nullptr);
    EXPECT_EQ(data->AskBCurveRecord(), nullptr);
    OM_delete_object(data);

    ModlSurface::BSurfaceData* surface = ModlSurface::BSurfaceData::Create();
    EXPECT_EQ(surface->AskBSurfaceRecord(), nullptr);
    testsupport::Surface patch(testsupport::RationalPatch({0, 0, 0, 0, 1, 2, 3, 3, 3, 3}));
    surface->SetBSurfaceRecord(patch.get());
    testsupport::Surface copy(surface->AskBSurfaceRecord());
    ASSERT_NE(copy, nullptr);
    // Compares addresses, not values: the copy must have its own pole array. The checks after it
    // compare contents.
    EXPECT_NE(copy->poles, patch->poles);
    EXPECT_EQ(copy->num_poles_u, patch->num_poles_u);
    EXPECT_EQ(std::vector<double>(copy->knots_v, copy->knots_v + copy->num_knots_v),
              std::vector<double>(patch->knots_v, patch->knots_v + patch->num_knots_v));
    // One pole value away from the start of the array, reached through both indices, to show that
    // the contents came across along with the counts.
    EXPECT_EQ(copy->poles[3][5], patch->poles[3][5]);
    OM_delete_object(surface);
}
