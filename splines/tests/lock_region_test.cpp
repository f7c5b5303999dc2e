// The lock zone of a B-surface and the lock region evaluator: with
// flexibility inserted the locked rectangle stays put whatever the free poles
// do, and undo takes the knots out within the removal tolerance; the way the
// two directions combine; the region's gesture through the sibling's data
// object, its kinds and a dropped lock.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "bedrock/om.h"
#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "solidops/edit_data.h"
#include "splines/ModlUtils_BCurveLockZone.h"
#include "splines/ModlUtils_BSurfaceLockZone.h"
#include "splines/ModlUtils_LockRegionEvaluator.h"
#include "testsupport/errors.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"
#include "lock_zone_refusals.h"

using namespace Orvo::ModlUtils;

namespace {

constexpr double kTol = 1e-3;
const std::vector<double> kKnotsU = {0, 0, 0, 0, 1, 2, 3, 4, 5, 5, 5, 5};  // 8 poles
const std::vector<double> kKnotsV = {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};     // 7 poles

testsupport::Surface Patch() {
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 8; ++i) pts.push_back({double(i), double(j), std::sin(0.7 * i) * std::cos(0.5 * j), 1.0});
    return testsupport::Surface(testsupport::MakeSurface(4, 4, kKnotsU, kKnotsV, pts));
}

testsupport::Curve Cubic() {
    std::vector<Orvo::Math::Point3> poles;
    for (int i = 0; i < 10; ++i) poles.push_back({0.8 * i, std::sin(1.3 * i), 0.1 * i * i});
    return testsupport::Curve(testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7}, poles));
}

std::vector<double> Samples(const BSURF_DATA* s, double u0, double u1, double v0, double v1) {
    std::vector<double> out;
    for (int a = 0; a <= 12; ++a)
        for (int b = 0; b <= 12; ++b) {
            const double uv[2] = {u0 + (u1 - u0) * a / 12.0, v0 + (v1 - v0) * b / 12.0};
            SRF_VALUE value{};
            EXPECT_EQ(ev4300(s, 0, uv, &value), 0);
            out.insert(out.end(), value.position, value.position + 3);
        }
    return out;
}

double LargestGap(const std::vector<double>& a, const std::vector<double>& b) {
    double g = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) g = std::max(g, std::fabs(a[i] - b[i]));
    return g;
}

BSurfaceLockZone* SurfaceZone(const BSURF_DATA* surface, double rmTol) {
    Orvo::ModlSurface::BSurfaceData* data = Orvo::ModlSurface::BSurfaceData::Create();
    data->SetBSurfaceRecord(surface);
    BSurfaceLockZone* zone = BSurfaceLockZoneFactory::Create();
    zone->InitLock(data, kTol, rmTol);
    OM_delete_object(data);
    return zone;
}

// Marks every entry of the surface's evaluation cache as holding spans.
void FillCache(BSURF_DATA* s) {
    ASSERT_GT(s->eval_cache_count, 0);
    for (int e = 0; e < s->eval_cache_count; ++e) {
        s->eval_cache[e].span_u = 3;
        s->eval_cache[e].span_v = 2;
        s->eval_cache[e].filled = 1;
    }
}

// Every entry holds nothing: no spans (-1, -1), not filled.
void ExpectCacheInvalidated(const BSURF_DATA* s) {
    for (int e = 0; e < s->eval_cache_count; ++e) {
        EXPECT_EQ(s->eval_cache[e].span_u, -1) << e;
        EXPECT_EQ(s->eval_cache[e].span_v, -1) << e;
        EXPECT_EQ(s->eval_cache[e].filled, 0) << e;
    }
}

}  // namespace

TEST(BSurfaceLockZone, LockedRectangleStaysWhateverTheFreePolesDo) {
    testsupport::Surface original = Patch();
    testsupport::Surface surface(testsupport::CopySurface(original.get()));
    BSurfaceLockZone* zone = SurfaceZone(surface.get(), kTol);
    EXPECT_EQ(zone->AskLockStatus(), BSLZ_lock_none);
    zone->BeginSetLock(surface.get());
    FillCache(surface.get());
    zone->SetLock(surface.get(), 1.5, 3.5, 3, 3, 1.5, 2.5, 3, 3);
    EXPECT_EQ(zone->AskLockStatus(), BSLZ_lock_partial);
    EXPECT_EQ(surface->num_poles_u, 14);
    EXPECT_EQ(surface->num_poles_v, 13);
    ExpectCacheInvalidated(surface.get());
    EXPECT_LT(LargestGap(Samples(surface.get(), 0, 5, 0, 4), Samples(original.get(), 0, 5, 0, 4)), 1e-12);

    const std::vector<double> inside = Samples(surface.get(), 1.5, 3.5, 1.5, 2.5);
    testsupport::Surface moved(testsupport::CopySurface(surface.get()));
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int locked = 0;
    for (int j = 0; j < moved->num_poles_v; ++j)
        for (int i = 0; i < moved->num_poles_u; ++i) {
            if (zone->IsPoleLocked(i, j)) {
                ++locked;
                continue;
            }
            for (int c = 0; c < 3; ++c) moved->poles[j][4 * i + c] += u(rng);
        }
    EXPECT_GT(locked, 0);
    EXPECT_LT(LargestGap(Samples(moved.get(), 1.5, 3.5, 1.5, 2.5), inside), 1e-12);

    zone->BSurfaceDataUndolexibility(surface.get());
    EXPECT_EQ(std::vector<double>(surface->knots_u, surface->knots_u + surface->num_knots_u), kKnotsU);
    EXPECT_EQ(std::vector<double>(surface->knots_v, surface->knots_v + surface->num_knots_v), kKnotsV);
    OM_delete_object(zone);
}

// A band closed round u: each row the periodic cubic of eight distinct poles
// on [0, 1] (knots at the eighths, three poles repeated), five rows in v.
testsupport::Surface PeriodicBand() {
    std::vector<double> ku;
    for (int i = 0; i < 15; ++i) ku.push_back((i - 3) / 8.0);
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 11; ++i) {
            const double a = 2.0 * M_PI * (i % 8) / 8.0, r = 2.0 + 0.3 * (i % 8) + 0.2 * j;
            pts.push_back({r * std::cos(a), r * std::sin(a), double(j), 1.0});
        }
    return testsupport::Surface(testsupport::MakeSurface(4, 4, ku, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, pts, 1, 0));
}

// A lock starting on the seam of a direction closed round: the seam knot raised
// keeps the u zone's indices and the band periodic, the locked part stays
// whatever the free poles (with their repeats) do, and undo gives back the
// knots and the zone.
// A tolerance that is not finite is refused before either direction is reset,
// and the zone keeps the lock it held; so does an InitLock without a surface.
TEST(BSurfaceLockZone, InitLockWithoutASurfaceOrWithAToleranceNotFiniteKeepsTheLock) {
    testsupport::Surface surface = Patch();
    BSurfaceLockZone* zone = SurfaceZone(surface.get(), kTol);
    ASSERT_EQ(zone->SetLockInternal(surface.get(), 1.5, 3.5, 1.5, 2.5, kTol), 0);
    ASSERT_EQ(zone->AskLockStatus(), BSLZ_lock_partial);
    auto state = [&] {
        std::vector<double> out{double(zone->GetStatus())};
        for (BCurveLockZone* d : {zone->GetULock(), zone->GetVLock()})
            out.insert(out.end(), {d->GetTol(), d->GetKnotRemovalTol(), double(d->GetStatus()), d->GetPara0(),
                                   d->GetPara1(), double(d->GetNpol()), double(d->GetMaxFlex())});
        return out;
    };
    Orvo::ModlSurface::BSurfaceData* data = Orvo::ModlSurface::BSurfaceData::Create();
    data->SetBSurfaceRecord(surface.get());
    ExpectInitLockRefusesToleranceNotFinite(zone, data, kTol, state);
    OM_delete_object(data);
    // No data object, or one holding no surface, leaves the zone as it was too.
    Orvo::ModlSurface::BSurfaceData* empty = Orvo::ModlSurface::BSurfaceData::Create();
    const std::vector<double> held = state();
    zone->InitLock(nullptr, 2 * kTol, 2 * kTol);
    zone->InitLock(empty, 2 * kTol, 2 * kTol);
    EXPECT_EQ(state(), held);
    OM_delete_object(empty);
    OM_delete_object(zone);
}

TEST(BSurfaceLockZone, ASeamLockOfAClosedDirectionKeepsItsZone) {
    testsupport::Surface original = PeriodicBand();
    ASSERT_NE(original, nullptr);
    testsupport::Surface surface(testsupport::CopySurface(original.get()));
    BSurfaceLockZone* zone = SurfaceZone(surface.get(), kTol);
    BCurveLockZone* u = zone->GetULock();
    zone->BeginSetLock(surface.get());
    zone->SetLock(surface.get(), 0.0, 0.5, 3, 3, 0.25, 0.5, 0, 0);
    ASSERT_EQ(zone->AskLockStatus(), BSLZ_lock_partial);
    // Two copies more of the seam knot (no pole more) and two of 0.5.
    EXPECT_EQ(surface->num_poles_u, 13);
    EXPECT_EQ(u->GetDups(), 1);
    EXPECT_EQ(u->GetIndx0(), 3);
    EXPECT_EQ(u->GetLckx0(), 0);
    EXPECT_EQ(u->GetIndx1(), 7);
    EXPECT_EQ(u->GetLckx1(), 6);
    const int m = surface->num_poles_u - u->GetDups();
    for (int i = 0; i + m < surface->num_knots_u; ++i)
        EXPECT_DOUBLE_EQ(surface->knots_u[i + m], surface->knots_u[i] + 1.0) << i;

    const std::vector<double> inside = Samples(surface.get(), 0.0, 0.5, 0.25, 0.5);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (int j = 0; j < surface->num_poles_v; ++j)
        for (int i = 0; i < surface->num_poles_u; ++i) {
            EXPECT_EQ(zone->IsPoleLocked(i, j), zone->IsPoleLocked(i % m, j)) << i << ", " << j;
            if (i >= m)
                std::copy_n(surface->poles[j] + 4 * (i - m), 4, surface->poles[j] + 4 * i);
            else if (!zone->IsPoleLocked(i, j))
                for (int c = 0; c < 3; ++c) surface->poles[j][4 * i + c] += d(rng);
        }
    EXPECT_LT(LargestGap(Samples(surface.get(), 0.0, 0.5, 0.25, 0.5), inside), 1e-12);

    testsupport::Surface raised(testsupport::CopySurface(original.get()));
    zone->SetLock(raised.get(), 0.0, 0.5, 3, 3, 0.25, 0.5, 0, 0);
    zone->BSurfaceDataUndolexibility(raised.get());
    EXPECT_EQ(std::vector<double>(raised->knots_u, raised->knots_u + raised->num_knots_u),
              std::vector<double>(original->knots_u, original->knots_u + original->num_knots_u));
    EXPECT_LT(LargestGap(Samples(raised.get(), 0, 1, 0, 1), Samples(original.get(), 0, 1, 0, 1)), 1e-12);
    EXPECT_EQ(u->GetDups(), 3);
    EXPECT_EQ(u->GetNpol(), 11);
    EXPECT_EQ(u->GetIndx0(), 3);
    EXPECT_EQ(u->GetLckx0(), 0);
    EXPECT_EQ(u->GetIndx1(), 7);
    EXPECT_EQ(u->GetLckx1(), 6);
    zone->EndSetLock();
    OM_delete_object(zone);
}

TEST(BSurfaceLockZone, DirectionsCombine) {
    testsupport::Surface surface = Patch();
    BSurfaceLockZone* zone = SurfaceZone(surface.get(), kTol);
    BCurveLockZone* u = zone->GetULock();
    BCurveLockZone* v = zone->GetVLock();
    // InitLock spans each direction's range, inactive; on a surface moved to
    // u in [10, 15] and v in [20, 24] too.
    EXPECT_EQ(std::pair(u->AskUStart(), u->AskUEnd()), std::pair(0.0, 5.0));
    EXPECT_EQ(std::pair(v->AskUStart(), v->AskUEnd()), std::pair(0.0, 4.0));
    EXPECT_EQ(zone->AskLockStatus(), BSLZ_lock_none);
    {
        testsupport::Surface moved(testsupport::CopySurface(surface.get()));
        for (int i = 0; i < moved->num_knots_u; ++i) moved->knots_u[i] += 10.0;
        for (int j = 0; j < moved->num_knots_v; ++j) moved->knots_v[j] += 20.0;
        BSurfaceLockZone* other = SurfaceZone(moved.get(), kTol);
        EXPECT_EQ(std::pair(other->GetULock()->AskUStart(), other->GetULock()->AskUEnd()), std::pair(10.0, 15.0));
        EXPECT_EQ(std::pair(other->GetVLock()->AskUStart(), other->GetVLock()->AskUEnd()), std::pair(20.0, 24.0));
        OM_delete_object(other);
    }
    ASSERT_EQ(zone->SetLockInternal(surface.get(), 1.5, 3.5, 1.5, 2.5, kTol), 0);
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(zone->IsPoleLocked(i, j), u->IsPoleLocked(i) && v->IsPoleLocked(j)) << i << ", " << j;
    // An inactive u zone: the v zone answers alone, whatever i is.
    u->DeactivateLock();
    for (int j = 0; j < 7; ++j)
        for (int i : {0, 7}) EXPECT_EQ(zone->IsPoleLocked(i, j), v->IsPoleLocked(j));

    // Only the v direction's code reaches the caller: a u start outside the
    // range is lost and the u zone keeps its indices.
    const int lckx0 = u->GetLckx0();
    EXPECT_EQ(zone->SetLockInternal(surface.get(), -5.0, 3.5, 0.5, 3.5, kTol), 0);
    EXPECT_EQ(u->GetLckx0(), lckx0);
    EXPECT_EQ(zone->SetLockInternal(surface.get(), 1.0, 3.5, 0.5, 9.0, kTol), 3);
    // The surface zone's own flexibility and interval queries answer 0.
    EXPECT_EQ(zone->AskMaxUFlexibility(), 0);
    EXPECT_EQ(zone->AskMaxVFlexibility(), 0);
    EXPECT_EQ(zone->AskUStart(), 0.0);
    EXPECT_EQ(zone->AskUEnd(), 0.0);

    // UpdateLock lowers a direction's largest flexibility to order - 1, never raises it.
    u->SetMaxFlex(10);
    v->SetMaxFlex(1);
    zone->UpdateLock(surface.get());
    EXPECT_EQ(u->GetMaxFlex(), 3);
    EXPECT_EQ(v->GetMaxFlex(), 1);
    u->SetMaxFlex(4);  // the order itself is above order - 1
    zone->UpdateLock(surface.get());
    EXPECT_EQ(u->GetMaxFlex(), 3);
    u->SetMaxFlex(1);
    zone->UpdateLock(surface.get());
    EXPECT_EQ(u->GetMaxFlex(), 1);
    // Without a record there is no order to lower to, and nothing to lock again.
    u->SetMaxFlex(10);
    zone->UpdateLock(nullptr);
    EXPECT_EQ(u->GetMaxFlex(), 10);
    u->SetMaxFlex(3);

    // UpdateLock locks the same rectangle again on the record as it is now: a
    // u knot at 0.5, before the zone, moves its indices on by one.
    ASSERT_EQ(zone->SetLockInternal(surface.get(), 1.5, 3.5, 1.5, 2.5, kTol), 0);
    const int indx0 = u->GetIndx0(), lckx1 = u->GetLckx1();
    ASSERT_EQ(bsData_insert_u_knot_with_index(surface.get(), 0.5, 3, 0, 1), 0);
    zone->UpdateLock(surface.get());
    EXPECT_EQ(u->GetIndx0(), indx0 + 1);
    EXPECT_EQ(u->GetLckx1(), lckx1 + 1);
    EXPECT_EQ(u->GetNpol(), 9);
    OM_delete_object(zone);
}

// Each side of each direction raises the flexibility asked of it; a direction
// whose zone is inactive raises and undoes nothing; no record changes nothing.
TEST(BSurfaceLockZone, EachDirectionRaisesAndUndoesItsOwnFlexibility) {
    testsupport::Surface original = Patch();
    testsupport::Surface surface(testsupport::CopySurface(original.get()));
    BSurfaceLockZone* zone = SurfaceZone(surface.get(), kTol);
    BCurveLockZone* u = zone->GetULock();
    BCurveLockZone* v = zone->GetVLock();
    auto flexibilities = [&] {
        return std::vector<int>{u->AskUFlexStart(), u->AskUFlexEnd(), v->AskUFlexStart(), v->AskUFlexEnd(),
                                surface->num_poles_u, surface->num_poles_v};
    };
    zone->BeginSetLock(surface.get());
    // The zone's ends lie between knots (multiplicities 0).
    zone->SetLock(surface.get(), 1.5, 3.5, 1, 3, 1.5, 2.5, 2, 0);
    EXPECT_EQ(flexibilities(), (std::vector<int>{1, 3, 2, 0, 12, 9}));
    const std::vector<int> raised = flexibilities();
    zone->SetLock(nullptr, 1.5, 3.5, 3, 3, 1.5, 2.5, 3, 3);
    zone->BSurfaceDataUndolexibility(nullptr);
    EXPECT_EQ(flexibilities(), raised);

    // An empty interval leaves its direction inactive: only the other is raised.
    zone->SetLock(surface.get(), 1.5, 3.5, 2, 2, 2.5, 2.5, 3, 3);
    EXPECT_EQ(v->AskLockStatus(), BCLZ_lock_none);
    EXPECT_EQ(flexibilities(), (std::vector<int>{2, 2, 0, 0, 12, 7}));
    zone->SetLock(surface.get(), 2.5, 2.5, 3, 3, 1.5, 2.5, 2, 2);
    EXPECT_EQ(u->AskLockStatus(), BCLZ_lock_none);
    EXPECT_EQ(flexibilities(), (std::vector<int>{0, 0, 2, 2, 8, 11}));

    // A direction suspended after its knots went in keeps them on undo.
    zone->SetLock(surface.get(), 1.5, 3.5, 2, 2, 1.5, 2.5, 2, 2);
    EXPECT_EQ(flexibilities(), (std::vector<int>{2, 2, 2, 2, 12, 11}));
    v->DeactivateLock();
    zone->BSurfaceDataUndolexibility(surface.get());
    EXPECT_EQ(flexibilities(), (std::vector<int>{0, 0, 2, 2, 8, 11}));
    zone->SetLock(surface.get(), 1.5, 3.5, 2, 2, 1.5, 2.5, 2, 2);
    u->DeactivateLock();
    zone->BSurfaceDataUndolexibility(surface.get());
    EXPECT_EQ(flexibilities(), (std::vector<int>{2, 2, 0, 0, 12, 7}));
    zone->EndSetLock();
    OM_delete_object(zone);
}

TEST(BSurfaceLockZone, UndoRemovesWithinTheRemovalTolerance) {
    // A pole beside the zone moved by 1e-6: the knots come out within a
    // removal tolerance of 1e-3, and stay within 1e-9 (the snap tolerance is
    // 1e-3 in both cases).
    for (double rmTol : {1e-3, 1e-9}) {
        SCOPED_TRACE(rmTol);
        testsupport::Surface surface = Patch();
        BSurfaceLockZone* zone = SurfaceZone(surface.get(), rmTol);
        zone->BeginSetLock(surface.get());
        zone->SetLock(surface.get(), 1.5, 3.5, 3, 3, 1.5, 2.5, 0, 0);
        ASSERT_EQ(surface->num_poles_u, 14);
        for (int j = 0; j < surface->num_poles_v; ++j)
            for (int i = 0; i < surface->num_poles_u; ++i)
                if (!zone->IsPoleLocked(i, j)) surface->poles[j][4 * i + 2] += 1e-6;
        zone->BSurfaceDataUndolexibility(surface.get());
        EXPECT_EQ(surface->num_poles_u, rmTol > 1e-6 ? 8 : 14);
        OM_delete_object(zone);
    }
}

TEST(BSurfaceLockZone, SnapsWithTheAdjustedToleranceAndDropsItsSavedSurface) {
    testsupport::Surface surface = Patch();
    BSurfaceLockZone* zone = SurfaceZone(surface.get(), kTol);
    // Unlike the curve zone, the surface snaps with the tolerance as adjusted
    // to the knots (a quarter of a span here): 2.4 stays 2.4.
    ASSERT_EQ(zone->SetLockInternal(surface.get(), 2.4, 3.5, 1.5, 2.5, 0.5), 0);
    EXPECT_EQ(zone->GetULock()->AskUStart(), 2.4);
    EXPECT_EQ(zone->GetULock()->GetTol(), 0.25);

    // Undo invalidates the evaluation cache as a lock does.
    zone->BeginSetLock(surface.get());
    zone->SetLock(surface.get(), 1.5, 3.5, 3, 3, 1.5, 2.5, 3, 3);
    FillCache(surface.get());
    zone->BSurfaceDataUndolexibility(surface.get());
    ExpectCacheInvalidated(surface.get());

    // Ending the gesture drops the saved surface: a lock then has nothing to restore.
    EXPECT_GT(zone->GetPoleCount(), 0);
    zone->EndSetLock();
    EXPECT_EQ(zone->GetPoleCount(), 0);
    EXPECT_EQ(zone->GetULock()->GetKnotCount(), 0);
    EXPECT_EQ(zone->GetVLock()->GetKnotCount(), 0);
    zone->BeginSetLock(surface.get());
    zone->DeleteLock();
    EXPECT_EQ(zone->GetPoleCount(), 0);
    EXPECT_EQ(zone->GetVLock()->GetKnotCount(), 0);

    // No record to save: the saved surface stays as it was.
    zone->BeginSetLock(surface.get());
    zone->BeginSetLock(nullptr);
    EXPECT_EQ(zone->GetPoleCount(), 4 * 8 * 7);
    EXPECT_EQ(zone->GetULock()->GetKnotCount(), 12);
    EXPECT_EQ(zone->GetVLock()->GetKnotCount(), 11);
    zone->EndSetLock();

    // A saved surface short of u knots, v knots or poles for the record is
    // refused (index error) before the record is touched, and no evaluator
    // memory is kept for the copy.
    const std::vector<double> knotsU(surface->knots_u, surface->knots_u + 12);
    for (int shortOf = 0; shortOf < 3; ++shortOf) {
        SCOPED_TRACE(shortOf);
        testsupport::EvaluatorMemoryBalance balance;
        zone->BeginSetLock(surface.get());
        if (shortOf == 0) zone->GetULock()->SetKnotCount(11);
        if (shortOf == 1) zone->GetVLock()->SetKnotCount(10);
        if (shortOf == 2) zone->SetPoleCount(4 * 8 * 7 - 1);
        const double* const held = surface->knots_u;
        EXPECT_EQ(testsupport::CodeOf([&] { zone->SetLock(surface.get(), 1.5, 3.5, 3, 3, 1.5, 2.5, 3, 3); }),
                  Orvo::OM::kIndexOutOfRangeError);
        EXPECT_EQ(surface->knots_u, held);
        EXPECT_EQ(std::vector<double>(surface->knots_u, surface->knots_u + 12), knotsU);
        EXPECT_EQ(surface->num_poles_u, 8);
        zone->EndSetLock();
    }
    OM_delete_object(zone);
}

// The combined status follows the two direction zones; a point or a pole is
// in the lock by the v zone alone while the u zone is inactive, by the u zone
// alone while the v zone is, and by both when both are active.
TEST(BSurfaceLockZone, CombinedStatusAndPointsInTheLock) {
    testsupport::Surface surface = Patch();
    struct Case {
        const char* what;
        double u0, u1, v0, v1;
        int status;
        std::vector<std::pair<double, double>> in, out;
    } cases[] = {
        {"both of no length", 2.2, 2.2, 1.3, 1.3, BSLZ_lock_none, {}, {{2.2, 1.3}, {2.0, 2.0}}},
        {"u of no length", 2.2, 2.2, 1.5, 2.5, BSLZ_lock_partial, {{0.2, 2.0}, {4.8, 1.5}}, {{2.2, 0.5}, {2.2, 3.0}}},
        {"v of no length", 1.5, 3.5, 1.3, 1.3, BSLZ_lock_partial, {{2.0, 3.9}, {3.5, 0.1}}, {{0.5, 1.3}, {4.0, 1.3}}},
        {"both active", 1.5, 3.5, 1.5, 2.5, BSLZ_lock_partial, {{2.0, 2.0}, {1.5, 2.5}}, {{2.0, 0.5}, {0.5, 2.0}}},
        {"u over every pole", 0.0, 5.0, 1.5, 2.5, BSLZ_lock_all, {{0.1, 2.0}}, {{0.1, 0.1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BSurfaceLockZone* zone = SurfaceZone(surface.get(), kTol);
        ASSERT_EQ(zone->SetLockInternal(surface.get(), c.u0, c.u1, c.v0, c.v1, kTol), 0);
        EXPECT_EQ(zone->AskLockStatus(), c.status);
        for (auto [u, v] : c.in) EXPECT_TRUE(zone->IsInLock(u, v)) << u << ", " << v;
        for (auto [u, v] : c.out) EXPECT_FALSE(zone->IsInLock(u, v)) << u << ", " << v;
        const BCurveLockZone* zu = zone->GetULock();
        const BCurveLockZone* zv = zone->GetVLock();
        for (int j = 0; j < 7; ++j)
            for (int i = 0; i < 8; ++i) {
                const bool want = zu->GetStatus() == 0   ? zv->IsPoleLocked(j)
                                  : zv->GetStatus() == 0 ? zu->IsPoleLocked(i)
                                                         : zu->IsPoleLocked(i) && zv->IsPoleLocked(j);
                EXPECT_EQ(zone->IsPoleLocked(i, j), want) << i << ", " << j;
            }
        OM_delete_object(zone);
    }
}

// InitLock prepares both direction zones with nothing saved; a gesture saves
// the surface it is given, whatever was saved before, every lock restores
// exactly that surface (giving the record's arrays back) and starts from it,
// and a lock on no record does nothing.
TEST(BSurfaceLockZone, TheSavedSurfaceIsTheOneEveryLockRestores) {
    testsupport::Surface surface = Patch();
    BSurfaceLockZone* zone = SurfaceZone(surface.get(), 5e-4);
    for (const BCurveLockZone* d : {zone->GetULock(), zone->GetVLock()}) {
        EXPECT_EQ(d->GetMaxFlex(), 3);
        EXPECT_EQ(d->GetKnotRemovalTol(), 5e-4);
        EXPECT_EQ(d->GetKnotCount(), 0);
        EXPECT_EQ(d->GetPoleCount(), 0);
    }
    EXPECT_EQ(zone->AskUFlexStart(), 0);
    EXPECT_EQ(zone->AskUFlexEnd(), 0);
    EXPECT_EQ(zone->AskUMultStart(), 0);
    EXPECT_EQ(zone->AskUMultEnd(), 0);

    // A lock over every u pole locks them all until its raised knots free some.
    zone->BeginSetLock(surface.get());
    zone->SetLock(surface.get(), 0.5, 4.5, 0, 0, 1.5, 2.5, 0, 0);
    EXPECT_EQ(zone->AskLockStatus(), BSLZ_lock_all);
    zone->SetLock(surface.get(), 0.5, 4.5, 3, 3, 1.5, 2.5, 3, 3);
    EXPECT_EQ(zone->AskLockStatus(), BSLZ_lock_partial);
    EXPECT_EQ(surface->num_poles_u, 14);
    EXPECT_EQ(surface->num_poles_v, 13);
    // Again: from the saved surface, not from the knots of the first lock.
    zone->SetLock(surface.get(), 0.5, 4.5, 3, 3, 1.5, 2.5, 3, 3);
    EXPECT_EQ(surface->num_poles_u, 14);
    EXPECT_EQ(surface->num_poles_v, 13);
    // With nothing inserted, undo still invalidates the evaluation cache.
    zone->SetLock(surface.get(), 1.5, 3.5, 0, 0, 1.5, 2.5, 0, 0);
    FillCache(surface.get());
    zone->BSurfaceDataUndolexibility(surface.get());
    ExpectCacheInvalidated(surface.get());
    zone->SetLock(nullptr, 1.5, 3.5, 3, 3, 1.5, 2.5, 3, 3);

    // A larger surface saved first, then one on knots that do not start at 0.
    testsupport::Surface larger(testsupport::CopySurface(surface.get()));
    zone->SetLock(larger.get(), 1.5, 3.5, 3, 3, 1.5, 2.5, 3, 3);
    ASSERT_EQ(larger->num_poles_u, 14);
    zone->BeginSetLock(larger.get());
    std::vector<double> ku = kKnotsU, kv = kKnotsV;
    for (double& t : ku) t += 10.0;
    for (double& t : kv) t += 20.0;
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 8; ++i) pts.push_back({1.0 + i, 2.0 * j, 0.3 * i * j, 1.0 + 0.1 * j});
    testsupport::Surface far(testsupport::MakeSurface(4, 4, ku, kv, pts));
    ASSERT_TRUE(far);
    zone->BeginSetLock(far.get());
    EXPECT_EQ(zone->GetULock()->GetKnotCount(), 12);
    EXPECT_EQ(zone->GetVLock()->GetKnotCount(), 11);
    EXPECT_EQ(zone->GetPoleCount(), 4 * 8 * 7);
    {
        testsupport::EvaluatorMemoryBalance balance;
        testsupport::Surface other(testsupport::CopySurface(larger.get()));
        zone->SetLock(other.get(), 11.5, 13.5, 0, 0, 21.5, 22.5, 0, 0);
        EXPECT_EQ(std::vector<double>(other->knots_u, other->knots_u + other->num_knots_u), ku);
        EXPECT_EQ(std::vector<double>(other->knots_v, other->knots_v + other->num_knots_v), kv);
        ASSERT_EQ(other->num_poles_u, 8);
        ASSERT_EQ(other->num_poles_v, 7);
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(std::vector<double>(other->poles[j], other->poles[j] + 32),
                      std::vector<double>(far->poles[j], far->poles[j] + 32))
                << j;
    }

    // UpdateLock lowers a raised v flexibility too.
    zone->GetVLock()->SetMaxFlex(10);
    zone->UpdateLock(far.get());
    EXPECT_EQ(zone->GetVLock()->GetMaxFlex(), 3);
    zone->EndSetLock();
    OM_delete_object(zone);
}

TEST(LockRegion, CurveGestureThroughTheDataObject) {
    testsupport::Curve curve = Cubic();
    Orvo::ModlCurve::BCurveData* data = Orvo::ModlCurve::BCurveData::Create();
    data->SetBCurveRecord(curve.get());
    LockRegionEvaluator* region = LockRegionEvaluatorFactory::Create();
    auto poleCount = [&] {
        testsupport::Curve now(data->AskBCurveRecord());
        return now->pole_count;
    };

    // Kind 0: nothing happens.
    region->SetBCurveData(data);
    region->CurveLockRegionInit(data, kTol, kTol);
    region->BeginSetLockZone();
    region->SetLockZone(2.5, 4.5, 0, 0, 3, 3, 0, 0);
    EXPECT_EQ(poleCount(), 10);
    EXPECT_FALSE(region->IsPoleLocked(4, 0));

    region->SetType(1);
    region->SetBCurveData(nullptr);  // keeps the data object
    EXPECT_EQ(region->GetBCurveData(), data);
    region->BeginSetLockZone();
    region->SetLockZone(2.5, 4.5, 0, 0, 3, 3, 0, 0);
    EXPECT_EQ(poleCount(), 16);
    EXPECT_TRUE(region->IsPoleLocked(8, 0));
    // Ending the gesture keeps the inserted knots and drops the saved curve;
    // the next gesture takes them out.
    region->EndSetLockZone();
    EXPECT_EQ(poleCount(), 16);
    EXPECT_EQ(region->GetBCLZObj()->GetKnotCount(), 0);
    region->BeginSetLockZone();
    EXPECT_EQ(poleCount(), 10);
    region->SetLockZone(2.5, 4.5, 0, 0, 3, 3, 0, 0);
    // IsPoleLocked does not look at the activation.
    region->SetActivate(false);
    EXPECT_TRUE(region->IsPoleLocked(8, 0));
    region->SetActivate(true);
    // Dropping the lock removes the knots and unlocks every pole.
    region->DeleteLockZone();
    EXPECT_EQ(poleCount(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(region->IsPoleLocked(i, 0)) << i;

    // A data object without a record: the requests change no record, and
    // dropping the lock still unlocks and forgets the saved curve.
    region->BeginSetLockZone();
    region->SetLockZone(2.5, 4.5, 0, 0, 3, 3, 0, 0);
    ASSERT_TRUE(region->IsPoleLocked(8, 0));
    Orvo::ModlCurve::BCurveData* empty = Orvo::ModlCurve::BCurveData::Create();
    region->SetBCurveData(empty);
    region->BeginSetLockZone();
    region->SetLockZone(2.5, 4.5, 0, 0, 3, 3, 0, 0);
    EXPECT_TRUE(region->IsPoleLocked(8, 0));
    region->DeleteLockZone();
    EXPECT_EQ(empty->AskBCurveRecord(), nullptr);
    EXPECT_FALSE(region->IsPoleLocked(8, 0));
    EXPECT_EQ(region->GetBCLZObj()->GetKnotCount(), 0);
    OM_delete_object(region);
    OM_delete_object(empty);
    OM_delete_object(data);
}

// UpdateLock recomputes the zone on the data object's current record and
// writes nothing back.
TEST(LockRegion, UpdateReadsTheCurrentRecord) {
    testsupport::Curve curve = Cubic();
    Orvo::ModlCurve::BCurveData* data = Orvo::ModlCurve::BCurveData::Create();
    data->SetBCurveRecord(curve.get());
    LockRegionEvaluator* region = LockRegionEvaluatorFactory::Create();
    region->SetType(1);
    region->SetBCurveData(data);
    region->CurveLockRegionInit(data, kTol, kTol);
    EXPECT_EQ(region->GetBCLZObj()->GetNpol(), 10);
    // The sibling refines its curve: one more knot, at 2.5.
    testsupport::Curve refined(BCEV_copy_bcurve_data(curve.get()));
    ASSERT_EQ(bcData_insert_knot_with_index(refined.get(), 2.5, 5, 0, 1), 0);
    data->SetBCurveRecord(refined.get());
    region->UpdateLock();
    EXPECT_EQ(region->GetBCLZObj()->GetNpol(), 11);
    testsupport::Curve now(data->AskBCurveRecord());
    EXPECT_EQ(testsupport::KnotsOf(now.get()), testsupport::KnotsOf(refined.get()));
    OM_delete_object(region);
    OM_delete_object(data);

    // The same for a surface: a u knot at 0.5, one more u pole for the u zone.
    testsupport::Surface surface = Patch();
    Orvo::ModlSurface::BSurfaceData* surfaceData = Orvo::ModlSurface::BSurfaceData::Create();
    surfaceData->SetBSurfaceRecord(surface.get());
    region = LockRegionEvaluatorFactory::Create();
    region->SetType(2);
    region->SetBSurfaceData(surfaceData);
    region->SurfaceLockRegionInit(surfaceData, kTol, kTol);
    EXPECT_EQ(region->GetBSLZObj()->GetULock()->GetNpol(), 8);
    testsupport::Surface finer(testsupport::CopySurface(surface.get()));
    ASSERT_EQ(bsData_insert_u_knot_with_index(finer.get(), 0.5, 3, 0, 1), 0);
    surfaceData->SetBSurfaceRecord(finer.get());
    region->UpdateLock();
    EXPECT_EQ(region->GetBSLZObj()->GetULock()->GetNpol(), 9);
    EXPECT_EQ(region->GetBSLZObj()->GetVLock()->GetNpol(), 7);
    OM_delete_object(region);
    OM_delete_object(surfaceData);
}

// Each request reaches the zone of the region's kind alone (kind 1 the curve,
// kind 2 the surface, any other kind neither) and nothing while the region is
// inactive; the arguments go to their own direction and side.
TEST(LockRegion, RequestsReachTheZoneOfTheRegionsKindAlone) {
    testsupport::Curve curve = Cubic();
    testsupport::Surface surface = Patch();
    for (int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        testsupport::EvaluatorMemoryBalance balance;
        Orvo::ModlCurve::BCurveData* curveData = Orvo::ModlCurve::BCurveData::Create();
        curveData->SetBCurveRecord(curve.get());
        Orvo::ModlSurface::BSurfaceData* surfaceData = Orvo::ModlSurface::BSurfaceData::Create();
        surfaceData->SetBSurfaceRecord(surface.get());
        LockRegionEvaluator* region = LockRegionEvaluatorFactory::Create();
        BCurveLockZone* curveZone = region->GetBCLZObj();
        BSurfaceLockZone* surfaceZone = region->GetBSLZObj();
        region->SetType(kind);
        region->SetBCurveData(curveData);
        region->SetBSurfaceData(surfaceData);
        region->SetBSurfaceData(nullptr);  // keeps the data object
        EXPECT_EQ(region->GetBSurfaceData(), surfaceData);
        auto counts = [&] {
            testsupport::Curve c(curveData->AskBCurveRecord());
            testsupport::Surface f(surfaceData->AskBSurfaceRecord());
            return std::vector<int>{c->pole_count, f->num_poles_u, f->num_poles_v};
        };
        const std::vector<int> plain = {10, 8, 7};

        // Inactive before a region initialisation: nothing is saved, locked or updated.
        region->BeginSetLockZone();
        region->SetLockZone(1.5, 3.5, 1.25, 2.5, 1, 3, 2, 0);
        region->UpdateLock();
        region->EndSetLockZone();
        region->DeleteLockZone();
        EXPECT_EQ(counts(), plain);
        EXPECT_EQ(curveZone->GetKnotCount(), 0);
        EXPECT_EQ(curveZone->GetNpol(), 0);
        EXPECT_EQ(surfaceZone->GetPoleCount(), 0);
        EXPECT_EQ(surfaceZone->GetULock()->GetNpol(), 0);

        // The initialisations pass the snap and the removal tolerance on.
        region->CurveLockRegionInit(curveData, 1e-3, 2e-3);
        region->SurfaceLockRegionInit(surfaceData, 1e-3, 2e-3);
        for (BCurveLockZone* z : {curveZone, surfaceZone->GetULock(), surfaceZone->GetVLock()}) {
            EXPECT_EQ(z->GetTol(), 1e-3);
            EXPECT_EQ(z->GetKnotRemovalTol(), 2e-3);
        }

        // u from 1.5 to 3.5 with flexibilities 1 and 3, v from 1.25 to 2.5
        // with 2 and 0 (a curve takes the first interval and flexibilities).
        region->BeginSetLockZone();
        region->SetLockZone(1.5, 3.5, 1.25, 2.5, 1, 3, 2, 0);
        const std::vector<int> locked = kind == 1 ? std::vector<int>{14, 8, 7}
                                      : kind == 2 ? std::vector<int>{10, 12, 9}
                                                  : plain;
        EXPECT_EQ(counts(), locked);
        auto zoneOf = [](const BCurveLockZone* z) {
            return std::vector<double>{z->AskUStart(), z->AskUEnd(), double(z->AskUFlexStart()),
                                       double(z->AskUFlexEnd())};
        };
        if (kind == 1) {
            EXPECT_EQ(zoneOf(curveZone), (std::vector<double>{1.5, 3.5, 1, 3}));
        }
        if (kind == 2) {
            EXPECT_EQ(zoneOf(surfaceZone->GetULock()), (std::vector<double>{1.5, 3.5, 1, 3}));
            EXPECT_EQ(zoneOf(surfaceZone->GetVLock()), (std::vector<double>{1.25, 2.5, 2, 0}));
        }
        // A pole is locked as the zone of the kind says: i along u, j along v;
        // never for another kind, whatever its zones hold.
        if (kind != 1 && kind != 2) {
            ASSERT_EQ(curveZone->SetLockInternal(curve.get(), 1.5, 3.5, kTol), 0);
            ASSERT_EQ(surfaceZone->SetLockInternal(surface.get(), 1.5, 3.5, 1.25, 2.5, kTol), 0);
        }
        int lockedPoles = 0;
        for (int i = 0; i < 14; ++i)
            for (int j = 0; j < 14; ++j) {
                const bool want = kind == 1   ? curveZone->IsPoleLocked(i)
                                  : kind == 2 ? surfaceZone->IsPoleLocked(i, j)
                                              : false;
                EXPECT_EQ(region->IsPoleLocked(i, j), want) << i << ", " << j;
                lockedPoles += want ? 1 : 0;
            }
        if (kind == 1 || kind == 2) {
            EXPECT_GT(lockedPoles, 0);
        }

        // Suspended: ending and dropping change nothing.
        region->SetActivate(false);
        region->EndSetLockZone();
        region->DeleteLockZone();
        EXPECT_EQ(counts(), locked);
        EXPECT_EQ(curveZone->GetKnotCount(), kind == 1 ? 14 : 0);
        EXPECT_EQ(surfaceZone->GetPoleCount(), kind == 2 ? 4 * 8 * 7 : 0);
        region->SetActivate(true);

        // Ending and dropping leave the other kind's zone alone.
        if (kind != 1) curveZone->BeginSetLock(curve.get());
        if (kind != 2) surfaceZone->BeginSetLock(surface.get());
        region->EndSetLockZone();
        EXPECT_EQ(curveZone->GetKnotCount(), kind == 1 ? 0 : 14);
        EXPECT_EQ(surfaceZone->GetPoleCount(), kind == 2 ? 0 : 4 * 8 * 7);
        region->DeleteLockZone();
        EXPECT_EQ(counts(), plain);
        EXPECT_EQ(curveZone->GetKnotCount(), kind == 1 ? 0 : 14);
        EXPECT_EQ(surfaceZone->GetPoleCount(), kind == 2 ? 0 : 4 * 8 * 7);
        OM_delete_object(region);
        OM_delete_object(surfaceData);
        OM_delete_object(curveData);
    }
    // A region of a kind whose data object was never set reaches no record.
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        Orvo::ModlCurve::BCurveData* curveData = Orvo::ModlCurve::BCurveData::Create();
        curveData->SetBCurveRecord(curve.get());
        Orvo::ModlSurface::BSurfaceData* surfaceData = Orvo::ModlSurface::BSurfaceData::Create();
        surfaceData->SetBSurfaceRecord(surface.get());
        LockRegionEvaluator* region = LockRegionEvaluatorFactory::Create();
        region->SetType(kind);
        region->CurveLockRegionInit(curveData, kTol, kTol);
        region->SurfaceLockRegionInit(surfaceData, kTol, kTol);
        region->BeginSetLockZone();
        region->SetLockZone(1.5, 3.5, 1.25, 2.5, 1, 3, 2, 0);
        region->UpdateLock();
        region->DeleteLockZone();
        EXPECT_EQ(region->GetBCLZObj()->GetKnotCount(), 0);
        EXPECT_EQ(region->GetBSLZObj()->GetPoleCount(), 0);
        OM_delete_object(region);
        OM_delete_object(surfaceData);
        OM_delete_object(curveData);
    }
}

TEST(LockRegion, SurfaceGesture) {
    testsupport::Surface surface = Patch();
    testsupport::EvaluatorMemoryBalance balance;  // every record copy is freed
    Orvo::ModlSurface::BSurfaceData* data = Orvo::ModlSurface::BSurfaceData::Create();
    data->SetBSurfaceRecord(surface.get());
    LockRegionEvaluator* region = LockRegionEvaluatorFactory::Create();
    region->SetType(2);
    region->SetBSurfaceData(data);
    region->SurfaceLockRegionInit(data, kTol, kTol);
    region->BeginSetLockZone();
    region->SetLockZone(1.5, 3.5, 1.5, 2.5, 3, 3, 3, 3);
    {
        testsupport::Surface now(data->AskBSurfaceRecord());
        EXPECT_EQ(now->num_poles_u, 14);
        EXPECT_EQ(now->num_poles_v, 13);
    }
    // Only the zone of the region's kind is dropped.
    region->GetBCLZObj()->SetStatus(BCLZ_lock_range);
    region->DeleteLockZone();
    EXPECT_EQ(region->GetBCLZObj()->AskLockStatus(), BCLZ_lock_range);
    testsupport::Surface now(data->AskBSurfaceRecord());
    EXPECT_EQ(now->num_poles_u, 8);
    EXPECT_EQ(now->num_poles_v, 7);
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 8; ++i) EXPECT_FALSE(region->IsPoleLocked(i, j));
    OM_delete_object(region);
    OM_delete_object(data);
}
