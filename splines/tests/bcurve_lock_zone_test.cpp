// The lock zone of a B-curve: with flexibility inserted the locked part stays
// put whatever the free poles do, and undo takes the knots out again; the
// snaps of the zone's ends onto knots, wrapped and empty zones, the limits of
// the flexibility, and a lock set without a saved curve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "bedrock/om.h"
#include "calculus/bspline.h"
#include "solidops/edit_data.h"
#include "splines/ModlUtils_BCurveLockZone.h"
#include "testsupport/errors.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"
#include "lock_zone_refusals.h"

using Orvo::ModlUtils::BCurveLockZone;
using Orvo::ModlUtils::BCurveLockZoneFactory;

namespace {

constexpr double kTol = 1e-3;

// An open cubic of ten poles on knots 0 .. 7.
testsupport::Curve Cubic() {
    std::vector<Orvo::Math::Point3> poles;
    for (int i = 0; i < 10; ++i) poles.push_back({0.8 * i, std::sin(1.3 * i), 0.1 * i * i});
    return testsupport::Curve(testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7}, poles));
}

// A straight line on the knots of Cubic(), its poles at the knots' averages
// (x = t): every knot of it could be removed.
testsupport::Curve Line() {
    const std::vector<double> t = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7};
    std::vector<Orvo::Math::Point3> poles;
    for (int i = 0; i < 10; ++i) {
        const double g = (t[i + 1] + t[i + 2] + t[i + 3]) / 3.0;
        poles.push_back({g, 2.0 * g, -g});
    }
    return testsupport::Curve(testsupport::MakePolynomialCurve(4, t, poles));
}

std::vector<double> Knots(const BCURVE_DATA* c) { return {c->knots, c->knots + c->pole_count + c->order}; }

std::vector<double> Samples(BCURVE_DATA* c, double a, double b) {
    std::vector<double> out;
    for (int i = 0; i <= 40; ++i) {
        double v[3];
        EXPECT_EQ(BCEV_evaluate(c, a + (b - a) * i / 40.0, 0, v), 0);
        out.insert(out.end(), v, v + 3);
    }
    return out;
}

double LargestGap(const std::vector<double>& a, const std::vector<double>& b) {
    double g = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) g = std::max(g, std::fabs(a[i] - b[i]));
    return g;
}

// A zone initialised on the curve through its data object.
BCurveLockZone* Zone(const BCURVE_DATA* curve) {
    Orvo::ModlCurve::BCurveData* data = Orvo::ModlCurve::BCurveData::Create();
    data->SetBCurveRecord(curve);
    BCurveLockZone* zone = BCurveLockZoneFactory::Create();
    zone->InitLock(data, kTol, kTol);
    OM_delete_object(data);
    return zone;
}

}  // namespace

// Initialising a zone with a tolerance that is not finite is refused before the
// zone is touched: the lock it held stays as it was.
TEST(BCurveLockZone, InitLockWithoutACurveOrWithAToleranceNotFiniteKeepsTheLock) {
    testsupport::Curve curve = Cubic();
    BCurveLockZone* zone = Zone(curve.get());
    zone->BeginSetLock(curve.get());
    zone->SetLock(curve.get(), 2.5, 4.5, 3, 3);
    ASSERT_EQ(zone->AskLockStatus(), BCLZ_lock_range);
    auto state = [&] {
        return std::vector<double>{
            zone->GetTol(),   zone->GetKnotRemovalTol(), double(zone->GetStatus()), zone->GetPara0(),
            zone->GetPara1(), double(zone->GetNpol()),   double(zone->GetMaxFlex())};
    };
    Orvo::ModlCurve::BCurveData* data = Orvo::ModlCurve::BCurveData::Create();
    data->SetBCurveRecord(curve.get());
    ExpectInitLockRefusesToleranceNotFinite(zone, data, kTol, state);
    OM_delete_object(data);
    // No data object, or one holding no curve, leaves the zone as it was too.
    Orvo::ModlCurve::BCurveData* empty = Orvo::ModlCurve::BCurveData::Create();
    const std::vector<double> held = state();
    zone->InitLock(nullptr, 2 * kTol, 2 * kTol);
    zone->InitLock(empty, 2 * kTol, 2 * kTol);
    EXPECT_EQ(state(), held);
    OM_delete_object(empty);
    OM_delete_object(zone);
}

TEST(BCurveLockZone, LockedPartStaysWhateverTheFreePolesDo) {
    testsupport::Curve original = Cubic();
    testsupport::Curve curve(BCEV_copy_bcurve_data(original.get()));
    BCurveLockZone* zone = Zone(curve.get());
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_none);
    EXPECT_EQ(zone->AskMaxFlexibility(), 3);

    zone->BeginSetLock(curve.get());
    zone->SetLock(curve.get(), 2.5, 4.5, 3, 3);
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_range);
    EXPECT_EQ(zone->AskUFlexStart(), 3);
    EXPECT_EQ(zone->AskUFlexEnd(), 3);
    EXPECT_EQ(curve->pole_count, 16);
    EXPECT_EQ(zone->GetNpol(), 16);
    // The insertions keep the curve.
    EXPECT_LT(LargestGap(Samples(curve.get(), 0, 7), Samples(original.get(), 0, 7)), 1e-12);

    // Undo on the unmoved curve restores the knots and the shape.
    BCURVE_DATA* record = curve.get();
    zone->UndoFlexibility(&record);
    EXPECT_EQ(Knots(curve.get()), Knots(original.get()));
    EXPECT_LT(LargestGap(Samples(curve.get(), 0, 7), Samples(original.get(), 0, 7)), 1e-12);
    EXPECT_EQ(zone->AskUFlexStart(), 0);
    EXPECT_EQ(zone->AskUFlexEnd(), 0);
    EXPECT_EQ(zone->GetNpol(), 10);

    // Knots are removed within the snap tolerance: once the poles beside the
    // zone moved, they stay.
    testsupport::Curve again(BCEV_copy_bcurve_data(original.get()));
    zone->BeginSetLock(again.get());
    zone->SetLock(again.get(), 2.5, 4.5, 3, 3);
    for (int i = 0; i < again->pole_count; ++i)
        if (!zone->IsPoleLocked(i)) again->poles[4 * i + 1] += 0.5;
    record = again.get();
    zone->UndoFlexibility(&record);
    EXPECT_GT(again->pole_count, 10);
    zone->EndSetLock();
    OM_delete_object(zone);
}

// Zones between knots, on knots and wrapped round the ends: with the flexibility raised, moving every pole the zone does
// not lock leaves the curve inside the zone as it was; undo on the unmoved
// curve gives back the knots, the pole count and the locked poles.
TEST(BCurveLockZone, FlexibilityFreesThePolesBesideEveryKindOfZone) {
    struct Case {
        const char* what;
        double p0, p1;
        int f0, f1;
        int poles;  // after the insertions
        bool line = false;
    } cases[] = {
        {"between knots", 2.5, 4.5, 3, 3, 16},
        {"on interior knots", 2.0, 4.0, 3, 3, 14},
        {"start raised only", 2.5, 4.0, 2, 1, 12},
        {"one knot at each end", 2.5, 4.5, 1, 1, 12},
        {"wrapped round the ends", 5.5, 1.5, 2, 2, 14},
        // Undo takes out the knots it inserted, never the curve's own.
        {"on the knots of a straight line", 2.0, 4.0, 3, 3, 14, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Curve original = c.line ? Line() : Cubic();
        const double lo = 0.0, hi = 7.0;
        testsupport::Curve curve(BCEV_copy_bcurve_data(original.get()));
        BCurveLockZone* zone = Zone(curve.get());
        zone->BeginSetLock(curve.get());
        zone->SetLock(curve.get(), c.p0, c.p1, c.f0, c.f1);
        ASSERT_EQ(zone->AskLockStatus(), BCLZ_lock_range);
        EXPECT_EQ(curve->pole_count, c.poles);
        EXPECT_EQ(zone->GetNpol(), c.poles);
        const int lckx0 = zone->GetLckx0(), lckx1 = zone->GetLckx1();

        // The parts of the range inside the zone.
        std::vector<std::pair<double, double>> inside;
        if (c.p0 <= c.p1)
            inside = {{c.p0, c.p1}};
        else
            inside = {{c.p0, hi}, {lo, c.p1}};
        std::vector<std::vector<double>> before;
        for (auto [a, b] : inside) before.push_back(Samples(curve.get(), a, b));
        testsupport::Curve moved(BCEV_copy_bcurve_data(curve.get()));
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        int free = 0;
        for (int i = 0; i < moved->pole_count; ++i) {
            if (zone->IsPoleLocked(i)) continue;
            ++free;
            for (int d = 0; d < 3; ++d) moved->poles[4 * i + d] += u(rng);
        }
        EXPECT_GE(free, 4);
        for (std::size_t s = 0; s < inside.size(); ++s)
            EXPECT_LT(LargestGap(Samples(moved.get(), inside[s].first, inside[s].second), before[s]), 1e-12) << s;

        BCURVE_DATA* record = curve.get();
        zone->UndoFlexibility(&record);
        EXPECT_EQ(Knots(curve.get()), Knots(original.get()));
        EXPECT_EQ(zone->GetNpol(), original->pole_count);
        EXPECT_EQ(zone->AskUFlexStart(), zone->AskUMultStart());
        EXPECT_EQ(zone->AskUFlexEnd(), zone->AskUMultEnd());
        // The locked poles as the unraised zone has them.
        BCurveLockZone* plain = Zone(original.get());
        ASSERT_EQ(plain->SetLockInternal(original.get(), c.p0, c.p1, kTol), 0);
        EXPECT_EQ(zone->GetLckx0(), plain->GetLckx0());
        EXPECT_EQ(zone->GetLckx1(), plain->GetLckx1());
        EXPECT_EQ(zone->GetIndx0(), plain->GetIndx0());
        EXPECT_EQ(zone->GetIndx1(), plain->GetIndx1());
        EXPECT_NE(std::pair(lckx0, lckx1), std::pair(plain->GetLckx0(), plain->GetLckx1()));
        zone->EndSetLock();
        OM_delete_object(plain);
        OM_delete_object(zone);
    }
}

// A zone over all but the first and the last span locks every pole until the
// knots raised at its ends free the poles beside it.
TEST(BCurveLockZone, RaisedKnotsFreePolesOfAZoneThatLockedThemAll) {
    testsupport::Curve curve = Cubic();
    BCurveLockZone* zone = Zone(curve.get());
    zone->BeginSetLock(curve.get());
    zone->SetLock(curve.get(), 0.5, 6.5, 0, 0);
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_all);
    // Every pole locked: every parameter is in the lock, outside the zone's interval too.
    EXPECT_TRUE(zone->IsInLock(0.2));
    EXPECT_TRUE(zone->IsInLock(6.8));
    zone->SetLock(curve.get(), 0.5, 6.5, 3, 3);
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_range);
    EXPECT_FALSE(zone->IsPoleLocked(0));
    EXPECT_FALSE(zone->IsPoleLocked(15));
    EXPECT_TRUE(zone->IsPoleLocked(3));
    zone->EndSetLock();
    OM_delete_object(zone);
}

TEST(BCurveLockZone, SnapsAndLockedPoles) {
    struct Case {
        const char* what;
        double p0, p1;
        double para0, para1;
        int mult0, mult1, lckx0, lckx1, type, status;
    } cases[] = {
        {"between knots", 2.5, 4.5, 2.5, 4.5, 0, 0, 2, 7, 0, BCLZ_lock_range},
        {"start near an interior knot", 2.0004, 4.5, 2.0, 4.5, 1, 0, 2, 7, 0, BCLZ_lock_range},
        {"end near an interior knot", 2.5, 3.9996, 2.5, 4.0, 0, 1, 2, 6, 0, BCLZ_lock_range},
        {"start near the range end", 7.0 - 4e-4, 7.0, 7.0, 7.0, 4, 4, 9, 9, 0, BCLZ_lock_none},
        {"end near the range start", 0.0, 4e-4, 0.0, 0.0, 4, 4, 0, 0, 0, BCLZ_lock_none},
        {"a zone of no length", 3.3, 3.3, 3.3, 3.3, 0, 0, 3, 6, 0, BCLZ_lock_none},
        {"wrapped: start after end", 5.5, 0.5, 5.5, 0.5, 0, 0, 5, 3, 1, BCLZ_lock_range},
        {"wrapped, no free pole between", 5.5, 1.5, 5.5, 1.5, 0, 0, 5, 4, 1, BCLZ_lock_all},
        {"the whole curve", 0.0, 7.0, 0.0, 7.0, 4, 4, 0, 9, 0, BCLZ_lock_all},
    };
    testsupport::Curve curve = Cubic();
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        // A new zone: nothing the snaps find is left from an earlier lock.
        BCurveLockZone* zone = BCurveLockZoneFactory::Create();
        ASSERT_EQ(zone->SetLockInternal(curve.get(), t.p0, t.p1, kTol), 0);
        EXPECT_EQ(zone->AskUStart(), t.para0);
        EXPECT_EQ(zone->AskUEnd(), t.para1);
        EXPECT_EQ(zone->AskUMultStart(), t.mult0);
        EXPECT_EQ(zone->AskUMultEnd(), t.mult1);
        EXPECT_EQ(zone->GetLckx0(), t.lckx0);
        EXPECT_EQ(zone->GetLckx1(), t.lckx1);
        EXPECT_EQ(zone->GetType(), t.type);
        EXPECT_EQ(zone->AskLockStatus(), t.status);
        if (t.status == BCLZ_lock_range) {
            // The snapped ends belong to the zone.
            EXPECT_TRUE(zone->IsInLock(t.para0));
            EXPECT_TRUE(zone->IsInLock(t.para1));
        }
        if (t.type == 1 && t.status == BCLZ_lock_range) {
            for (int i = 0; i < 10; ++i) EXPECT_EQ(zone->IsPoleLocked(i), i >= t.lckx0 || i <= t.lckx1) << i;
            EXPECT_TRUE(zone->IsInLock(6.0));
            EXPECT_FALSE(zone->IsInLock(3.0));
        }
        OM_delete_object(zone);
    }
    // Ends outside the range: refused, nothing changed.
    BCurveLockZone* zone = Zone(curve.get());
    EXPECT_EQ(zone->SetLockInternal(nullptr, 1, 2, kTol), 1);
    EXPECT_EQ(zone->SetLockInternal(curve.get(), -1, 2, kTol), 2);
    EXPECT_EQ(zone->SetLockInternal(curve.get(), 1, 7.5, kTol), 3);
    EXPECT_EQ(zone->SetLockInternal(curve.get(), std::nan(""), 2, kTol), 2);
    EXPECT_EQ(zone->AskUEnd(), 7.0);  // as InitLock left it
    OM_delete_object(zone);
}

TEST(BCurveLockZone, FlexibilityLimits) {
    testsupport::Curve curve = Cubic();
    BCurveLockZone* zone = Zone(curve.get());
    for (auto [stored, answer] : {std::pair{-2, 0}, std::pair{2, 2}, std::pair{10, 3}}) {
        zone->SetMaxFlex(stored);
        EXPECT_EQ(zone->AskMaxFlexibility(), answer) << stored;
    }
    zone->SetMaxFlex(3);
    zone->BeginSetLock(curve.get());
    // An empty zone (start and end alike) locks nothing and raises no knot.
    zone->SetLock(curve.get(), 2.5, 2.5, 3, 3);
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_none);
    EXPECT_EQ(curve->pole_count, 10);
    // A flexibility below the knot's multiplicity inserts nothing and is the multiplicity.
    zone->SetLock(curve.get(), 2.0, 4.5, 0, 1);
    EXPECT_EQ(zone->AskUFlexStart(), 1);
    EXPECT_EQ(zone->AskUFlexEnd(), 1);
    EXPECT_EQ(curve->pole_count, 11);  // one knot at 4.5 only
    // A second lock starts from the saved curve, not from the first lock's knots.
    zone->SetLock(curve.get(), 2.0, 4.5, 0, 1);
    EXPECT_EQ(curve->pole_count, 11);
    zone->SetLock(curve.get(), 2.5, 4.5, 3, 3);
    EXPECT_EQ(curve->pole_count, 16);
    OM_delete_object(zone);

    // A largest flexibility stored above the degree asks for more knots than the
    // insertion takes: nothing goes in, the flexibility stays the multiplicity,
    // and undo then removes none of the line's own (removable) knots.
    testsupport::Curve line = Line();
    const std::vector<double> knots = Knots(line.get());
    zone = Zone(line.get());
    zone->SetMaxFlex(10);
    zone->BeginSetLock(line.get());
    zone->SetLock(line.get(), 2.0, 4.5, 5, 0);
    EXPECT_EQ(zone->AskUFlexStart(), 1);
    EXPECT_EQ(Knots(line.get()), knots);
    BCURVE_DATA* record = line.get();
    zone->UndoFlexibility(&record);
    EXPECT_EQ(zone->AskUFlexStart(), 1);
    EXPECT_EQ(Knots(line.get()), knots);
    OM_delete_object(zone);

    // An open curve duplicates no pole, on knots that are not clamped too: with
    // knots raised and taken out again its count of duplicated poles stays 0.
    std::vector<Orvo::Math::Point3> poles;
    for (int i = 0; i < 10; ++i) poles.push_back({1.0 * i, std::cos(0.7 * i), 0.0});
    testsupport::Curve unclamped(
        testsupport::MakePolynomialCurve(4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, poles));
    zone = Zone(unclamped.get());
    zone->BeginSetLock(unclamped.get());
    zone->SetLock(unclamped.get(), 4.5, 7.5, 2, 2);
    EXPECT_EQ(unclamped->pole_count, 14);
    EXPECT_EQ(zone->GetDups(), 0);
    record = unclamped.get();
    zone->UndoFlexibility(&record);
    EXPECT_EQ(zone->GetDups(), 0);
    zone->EndSetLock();
    OM_delete_object(zone);
}

TEST(BCurveLockZone, ALockWithoutASavedCurveLeavesTheRecordAlone) {
    testsupport::Curve curve = Cubic();
    BCurveLockZone* zone = Zone(curve.get());
    const double* knots = curve->knots;
    const std::vector<double> before = Knots(curve.get());
    EXPECT_EQ(testsupport::CodeOf([&] { zone->SetLock(curve.get(), 2.5, 4.5, 3, 3); }),
              Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(curve->knots, knots);
    EXPECT_EQ(Knots(curve.get()), before);
    // After EndSetLock the saved curve is gone too.
    zone->BeginSetLock(curve.get());
    zone->EndSetLock();
    EXPECT_EQ(testsupport::CodeOf([&] { zone->SetLock(curve.get(), 2.5, 4.5, 3, 3); }),
              Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(Knots(curve.get()), before);
    // A saved curve short of knots, or of poles, for the record is refused the
    // same way, and no evaluator memory is kept for the copy.
    for (bool shortOfKnots : {true, false}) {
        testsupport::EvaluatorMemoryBalance balance;
        zone->BeginSetLock(curve.get());
        if (shortOfKnots)
            zone->SetKnotCount(zone->GetKnotCount() - 1);
        else
            zone->SetPoleCount(zone->GetPoleCount() - 1);
        EXPECT_EQ(testsupport::CodeOf([&] { zone->SetLock(curve.get(), 2.5, 4.5, 3, 3); }),
                  Orvo::OM::kIndexOutOfRangeError)
            << shortOfKnots;
        EXPECT_EQ(curve->knots, knots);
        EXPECT_EQ(Knots(curve.get()), before);
        zone->EndSetLock();
    }
    // No record: nothing to save, restore, lock, raise or undo; the zone keeps
    // its lock and its saved curve.
    zone->BeginSetLock(curve.get());
    zone->BeginSetLock(nullptr);
    EXPECT_EQ(zone->GetKnotCount(), 14);
    zone->SetLock(curve.get(), 2.5, 4.5, 2, 2);
    auto state = [&] {
        return std::vector<double>{zone->AskUStart(), zone->AskUEnd(), double(zone->AskUFlexStart()),
                                   double(zone->AskUFlexEnd()), double(zone->AskLockStatus())};
    };
    const std::vector<double> held = state();
    zone->SetLock(nullptr, 1.5, 3.5, 3, 3);
    EXPECT_EQ(state(), held);
    BCURVE_DATA* none = nullptr;
    zone->UndoFlexibility(&none);
    zone->UndoFlexibility(nullptr);
    EXPECT_EQ(state(), held);
    zone->EndSetLock();
    OM_delete_object(zone);
}

TEST(BCurveLockZone, AWrappedZoneIsMeasuredOnAPeriodOfOne) {
    // Across the seam of a periodic curve, a zone is empty when
    // 1 - start + end < 1e-10, whatever the curve's period.
    BCurveLockZone* zone = BCurveLockZoneFactory::Create();
    zone->SetType(1);
    zone->SetDups(3);
    zone->SetNpol(13);
    zone->SetLckx0(8);
    zone->SetLckx1(2);
    zone->SetPara0(0.6);
    zone->SetPara1(0.6 - 1.0 + 5e-11);
    zone->UpdateStatus();
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_none);
    zone->SetPara1(0.6 - 1.0 + 1e-6);
    zone->UpdateStatus();
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_range);
    // On a period of 7, a zone from 6 round the seam to 5 (six units long)
    // measures 1 - 6 + 5 = 0 and reads as empty.
    zone->SetPara0(6.0);
    zone->SetPara1(5.0);
    zone->UpdateStatus();
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_none);
    OM_delete_object(zone);
}

TEST(BCurveLockZone, SnapToleranceAsGivenPoleShiftsAndSuspension) {
    testsupport::Curve curve = Cubic();
    BCurveLockZone* zone = Zone(curve.get());
    // The snaps compare with the tolerance given (0.5: 2.4 snaps to knot 2),
    // while the zone keeps it as adjusted to a quarter of the shortest span.
    ASSERT_EQ(zone->SetLockInternal(curve.get(), 2.4, 4.5, 0.5), 0);
    EXPECT_EQ(zone->AskUStart(), 2.0);
    EXPECT_EQ(zone->GetTol(), 0.25);
    // A negative tolerance cannot carry the index searches past the range's ends.
    ASSERT_EQ(zone->SetLockInternal(curve.get(), 0.0, 7.0, -1e-3), 0);
    EXPECT_EQ(zone->GetIndx0(), 3);
    EXPECT_EQ(zone->GetIndx1(), 10);

    // Suspended and restored from the stored indices.
    ASSERT_EQ(zone->SetLockInternal(curve.get(), 2.5, 4.5, kTol), 0);
    zone->DeactivateLock();
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_none);
    EXPECT_FALSE(zone->IsPoleLocked(4));
    EXPECT_FALSE(zone->IsInLock(3.0));
    zone->ReactivateLock();
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_range);
    EXPECT_TRUE(zone->IsPoleLocked(4));

    // After the flexibility moved the indices, UpdateLock on the curve as it
    // was recomputes them from the snapped ends.
    testsupport::Curve work(BCEV_copy_bcurve_data(curve.get()));
    zone->BeginSetLock(work.get());
    zone->SetLock(work.get(), 2.5, 4.5, 3, 3);
    EXPECT_EQ(zone->GetLckx1(), 10);
    zone->UpdateLock(curve.get());
    EXPECT_EQ(zone->GetLckx0(), 2);
    EXPECT_EQ(zone->GetLckx1(), 7);
    EXPECT_EQ(zone->GetNpol(), 10);

    // An ordinary zone also locks the indices one period away.
    zone->SetType(0);
    zone->SetStatus(BCLZ_lock_range);
    zone->SetNpol(13);
    zone->SetDups(3);
    zone->SetLckx0(8);
    zone->SetLckx1(11);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(zone->IsPoleLocked(i), i <= 1 || (i >= 8 && i <= 11)) << i;
    OM_delete_object(zone);
}

// InitLock starts a zone with nothing saved; a gesture saves the curve it is
// given, whatever was saved before, and every new lock restores exactly that
// curve, giving the record's former arrays back.
TEST(BCurveLockZone, TheSavedCurveIsTheOneEveryLockRestores) {
    testsupport::Curve cubic = Cubic();
    // Ten poles on knots 10 .. 17: no knot of it is 0.
    std::vector<double> shifted = Knots(cubic.get());
    for (double& t : shifted) t += 10.0;
    testsupport::Curve far(testsupport::MakeCurve(4, shifted,
                                                  {{0, 0, 0, 1},
                                                   {1, 2, 0, 1},
                                                   {2, -1, 1, 2},
                                                   {3, 0, 0, 1},
                                                   {4, 1, 2, 1},
                                                   {5, 0, 0, 0.5},
                                                   {6, 3, 0, 1},
                                                   {7, 0, 1, 1},
                                                   {8, 1, 0, 1},
                                                   {9, 0, 0, 1}}));
    ASSERT_TRUE(far);

    Orvo::ModlCurve::BCurveData* data = Orvo::ModlCurve::BCurveData::Create();
    data->SetBCurveRecord(cubic.get());
    BCurveLockZone* zone = BCurveLockZoneFactory::Create();
    zone->InitLock(data, 1e-3, 5e-4);
    EXPECT_EQ(zone->GetKnotRemovalTol(), 5e-4);
    EXPECT_EQ(zone->GetMaxFlex(), 3);
    EXPECT_EQ(zone->GetNPol0(), 10);
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_none);

    // A longer curve saved first, then the shifted one over it.
    testsupport::Curve longer(BCEV_copy_bcurve_data(cubic.get()));
    zone->BeginSetLock(longer.get());
    zone->SetLock(longer.get(), 2.5, 4.5, 3, 3);
    ASSERT_EQ(longer->pole_count, 16);
    zone->BeginSetLock(longer.get());
    EXPECT_EQ(zone->GetNPol0(), 16);
    zone->BeginSetLock(far.get());
    EXPECT_EQ(zone->GetKnotCount(), 14);
    EXPECT_EQ(zone->GetPoleCount(), 40);
    EXPECT_EQ(zone->GetNPol0(), 10);

    // A lock on another record makes it the saved curve.
    {
        testsupport::EvaluatorMemoryBalance balance;
        testsupport::Curve other(BCEV_copy_bcurve_data(longer.get()));
        zone->SetLock(other.get(), 12.5, 14.5, 0, 0);
        EXPECT_EQ(Knots(other.get()), Knots(far.get()));
        EXPECT_EQ(std::vector<double>(other->poles, other->poles + 40),
                  std::vector<double>(far->poles, far->poles + 40));
    }

    // InitLock again empties what a gesture saved; so does EndSetLock.
    zone->BeginSetLock(longer.get());
    zone->InitLock(data, 1e-3, 5e-4);
    EXPECT_EQ(zone->GetKnotCount(), 0);
    EXPECT_EQ(zone->GetPoleCount(), 0);
    EXPECT_EQ(zone->GetNPol0(), 10);
    zone->BeginSetLock(far.get());
    zone->EndSetLock();
    EXPECT_EQ(zone->GetKnotCount(), 0);
    EXPECT_EQ(zone->GetPoleCount(), 0);
    OM_delete_object(zone);
    OM_delete_object(data);
}

TEST(BCurveLockZone, SavedArraysGrowByOneAndRefuseIndicesPastTheirEnd) {
    BCurveLockZone* zone = BCurveLockZoneFactory::Create();
    zone->SetKnot(0, 1.5);
    zone->SetKnot(1, 2.5);
    EXPECT_EQ(zone->GetKnotCount(), 2);
    EXPECT_EQ(zone->GetKnot(1), 2.5);
    EXPECT_EQ(testsupport::CodeOf([&] { zone->SetKnot(3, 1.0); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(testsupport::CodeOf([&] { zone->GetKnot(2); }), Orvo::OM::kIndexOutOfRangeError);
    zone->SetPole(0, 4.0);
    EXPECT_EQ(zone->GetPoleCount(), 1);
    EXPECT_EQ(testsupport::CodeOf([&] { zone->SetPole(2, 1.0); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(testsupport::CodeOf([&] { zone->GetPole(1); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(zone->GetPoleCount(), 1);
    OM_delete_object(zone);
}

namespace {

// A periodic cubic of eight distinct poles on the period [0, 1], knots at the
// eighths; the seam knot 0 is simple, so three poles repeat at the end.
testsupport::Curve Periodic() {
    std::vector<double> knots, poles;
    for (int i = 0; i < 15; ++i) knots.push_back((i - 3) / 8.0);
    for (int i = 0; i < 11; ++i) {
        const int j = i % 8;
        const double a = 2.0 * M_PI * j / 8.0;
        poles.insert(poles.end(), {(2.0 + 0.3 * j) * std::cos(a), (2.0 + 0.3 * j) * std::sin(a), 0.2 * j, 1.0});
    }
    return testsupport::Curve(BCEV_alloc_bcurve_data_for_adoption(4, 1, 15, knots.data(), poles.data()));
}

}  // namespace

// Zones starting on the seam of a periodic curve, wrapped round it to end on
// it, and ending at the range end: the knots raised there keep the curve
// periodic, the zone keeps its locked poles (one period on included), the free
// poles move without changing the zone, and undo gives back the curve and the
// zone.
TEST(BCurveLockZone, ASeamLockOfAPeriodicCurveKeepsItsZone) {
    struct Case {
        const char* what;
        double p0, p1;
        int f0, f1;
        int poles, dups, indx0, lckx0, indx1, lckx1;  // after the insertions
    } cases[] = {
        // The seam raised twice at the start: no pole more, two fewer repeat; no index moves.
        {"starting on the seam", 0.0, 0.5, 3, 3, 13, 1, 3, 0, 7, 6},
        // Ending on the seam: its end index and last locked pole move back by the knots raised.
        {"wrapped round to end on the seam", 0.5, 0.0, 2, 3, 12, 1, 8, 5, 1, 0},
        // The range end raised: the end index stays the first copy of the seam knot there.
        {"ending at the range end", 0.5, 1.0, 2, 3, 12, 1, 8, 5, 12, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Curve original = Periodic();
        ASSERT_NE(original, nullptr);
        testsupport::Curve curve(BCEV_copy_bcurve_data(original.get()));
        BCurveLockZone* zone = Zone(curve.get());
        zone->BeginSetLock(curve.get());
        zone->SetLock(curve.get(), c.p0, c.p1, c.f0, c.f1);
        ASSERT_EQ(zone->AskLockStatus(), BCLZ_lock_range);
        EXPECT_EQ(zone->AskUFlexStart(), c.f0);
        EXPECT_EQ(zone->AskUFlexEnd(), c.f1);
        EXPECT_EQ(curve->pole_count, c.poles);
        EXPECT_EQ(zone->GetNpol(), c.poles);
        EXPECT_EQ(zone->GetDups(), c.dups);
        EXPECT_EQ(zone->GetIndx0(), c.indx0);
        EXPECT_EQ(zone->GetLckx0(), c.lckx0);
        EXPECT_EQ(zone->GetIndx1(), c.indx1);
        EXPECT_EQ(zone->GetLckx1(), c.lckx1);
        // Still periodic: the knots repeat by the period over the distinct poles.
        const int m = curve->pole_count - zone->GetDups();
        for (int i = 0; i + m < curve->pole_count + 4; ++i)
            EXPECT_DOUBLE_EQ(curve->knots[i + m], curve->knots[i] + 1.0) << i;

        // A repeated pole is locked as its first copy is; moving the free
        // distinct poles, with their repeats, leaves the zone as it was.
        std::vector<std::pair<double, double>> inside;
        if (c.p0 <= c.p1)
            inside = {{c.p0, c.p1}};
        else
            inside = {{c.p0, 1.0}, {0.0, c.p1}};
        std::vector<std::vector<double>> before;
        for (auto [a, b] : inside) before.push_back(Samples(curve.get(), a, b));
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        int free = 0;
        for (int i = 0; i < curve->pole_count; ++i) {
            EXPECT_EQ(zone->IsPoleLocked(i), zone->IsPoleLocked(i % m)) << i;
            if (i >= m) {
                std::copy_n(curve->poles + 4 * (i - m), 4, curve->poles + 4 * i);
            } else if (!zone->IsPoleLocked(i)) {
                ++free;
                for (int d = 0; d < 3; ++d) curve->poles[4 * i + d] += u(rng);
            }
        }
        EXPECT_GE(free, 4);
        for (std::size_t s = 0; s < inside.size(); ++s)
            EXPECT_LT(LargestGap(Samples(curve.get(), inside[s].first, inside[s].second), before[s]), 1e-12) << s;

        // Undo on the saved curve: the knots, the zone and its repeated poles as they were.
        testsupport::Curve raised(BCEV_copy_bcurve_data(original.get()));
        zone->SetLock(raised.get(), c.p0, c.p1, c.f0, c.f1);
        BCURVE_DATA* record = raised.get();
        zone->UndoFlexibility(&record);
        EXPECT_EQ(Knots(raised.get()), Knots(original.get()));
        EXPECT_LT(LargestGap(Samples(raised.get(), -0.5, 1.5), Samples(original.get(), -0.5, 1.5)), 1e-12);
        BCurveLockZone* plain = Zone(original.get());
        ASSERT_EQ(plain->SetLockInternal(original.get(), c.p0, c.p1, kTol), 0);
        EXPECT_EQ(zone->GetNpol(), original->pole_count);
        EXPECT_EQ(zone->GetDups(), 3);
        EXPECT_EQ(zone->AskUFlexStart(), zone->AskUMultStart());
        EXPECT_EQ(zone->AskUFlexEnd(), zone->AskUMultEnd());
        EXPECT_EQ(zone->GetIndx0(), plain->GetIndx0());
        EXPECT_EQ(zone->GetLckx0(), plain->GetLckx0());
        EXPECT_EQ(zone->GetIndx1(), plain->GetIndx1());
        EXPECT_EQ(zone->GetLckx1(), plain->GetLckx1());
        zone->EndSetLock();
        OM_delete_object(plain);
        OM_delete_object(zone);
    }
    // The seam raised at one end alone: undoing that end alone counts the
    // repeated poles again.
    for (auto [p0, p1, f0, f1] : {std::tuple{0.0, 0.5, 3, 0}, std::tuple{0.5, 0.0, 0, 3}}) {
        SCOPED_TRACE(p0);
        testsupport::Curve curve = Periodic();
        BCurveLockZone* zone = Zone(curve.get());
        zone->BeginSetLock(curve.get());
        zone->SetLock(curve.get(), p0, p1, f0, f1);
        EXPECT_EQ(zone->GetDups(), 1);
        BCURVE_DATA* record = curve.get();
        zone->UndoFlexibility(&record);
        EXPECT_EQ(zone->GetDups(), 3);
        zone->EndSetLock();
        OM_delete_object(zone);
    }
}

// On a periodic curve every pole is locked once the zone's poles cover the
// distinct ones; the repeated poles do not count.
TEST(BCurveLockZone, APeriodicZoneLocksEveryPoleOverItsDistinctPoles) {
    testsupport::Curve curve = Periodic();
    BCurveLockZone* zone = BCurveLockZoneFactory::Create();
    ASSERT_EQ(zone->SetLockInternal(curve.get(), 0.0, 0.875, kTol), 0);
    EXPECT_EQ(zone->GetDups(), 3);
    EXPECT_EQ(zone->GetLckx1() - zone->GetLckx0() + 1, 10);  // of eleven poles, eight distinct
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_all);
    ASSERT_EQ(zone->SetLockInternal(curve.get(), 0.0, 0.375, kTol), 0);
    EXPECT_EQ(zone->AskLockStatus(), BCLZ_lock_range);
    // Pole 9 repeats pole 1, which the zone locks; pole 7 is free.
    EXPECT_TRUE(zone->IsPoleLocked(9));
    EXPECT_FALSE(zone->IsPoleLocked(7));
    OM_delete_object(zone);
}
