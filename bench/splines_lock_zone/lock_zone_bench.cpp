// The lock-zone gesture: SetLock with flexibility 3 at both ends of the zone,
// then the undo of the flexibility, on a cubic of 1,000 poles and a bicubic of
// 100 x 100 poles, beside Geom_BSplineCurve::InsertKnot / RemoveKnot and the
// surface's InsertUKnot, InsertVKnot, RemoveUKnot, RemoveVKnot on the same knots.
//
//   lock/curve, lock/surface: ours and the reference interleaved, thread time
//   (counters ours_cpu_ns, ref_cpu_ns); counters inserted_change and
//   removed_change (ours: the largest shape change after the insertions and
//   after the removals), ref_inserted_change and ref_removed_change.
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/om.h"
#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "solidops/edit_data.h"
#include "splines/ModlUtils_BCurveLockZone.h"
#include "splines/ModlUtils_BSurfaceLockZone.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

using namespace Orvo::ModlUtils;

namespace {

// One value goes into both trailing arguments of InitLock and into the OpenCASCADE knot removals,
// so the two sides work to the same number. Changing it for one side alone would make the removal
// counters incomparable.
constexpr double kTol = 1e-3;
// The zone: between knots, so that each end takes three new knots.
constexpr double kZone[2] = {400.5, 600.5};
// Despite its name this zone serves both u and v of the surface, whose knots run only from 0 to
// 97, so the values of kZone would fall outside.
constexpr double kZoneV[2] = {40.5, 60.5};

// Clamped knots for a cubic of n poles, with n + 4 entries: four zeros, the integers 1 to n - 4
// once each, then n - 3 four times. For n = 1000, index 4 gives 1, index 999 gives 996 and indices
// 1000 to 1003 give 997. The range therefore ends at n - 3, which the `end` constants below must
// match.
std::vector<double> Knots(int n) {
    std::vector<double> k(n + 4);
    for (int i = 0; i < n + 4; ++i) k[i] = std::clamp(i - 3, 0, n - 3);
    return k;
}

BCURVE_DATA* Curve() {
    std::vector<Orvo::Math::Point3> poles;
    for (int i = 0; i < 1000; ++i) poles.push_back({double(i), std::sin(0.05 * i), 0.3 * std::cos(0.03 * i)});
    return testsupport::MakePolynomialCurve(4, Knots(1000), poles);
}

// Both directions use the same knots, so one `end` covers u and v. The inner index i gives x and j
// gives y, and every weight is 1.
BSURF_DATA* Surface() {
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 100; ++j)
        for (int i = 0; i < 100; ++i) pts.push_back({double(i), double(j), std::sin(0.1 * i) * std::cos(0.07 * j), 1});
    return testsupport::MakeSurface(4, 4, Knots(100), Knots(100), pts);
}

// Compares the two curves at equal parameters, without projecting, so a shift along the curve
// counts as change too. The 4001 samples lie 997 / 4000, about 0.25, apart, some four to a knot
// span; the result is the largest sampled distance, not a bound between samples.
double CurveChange(BCURVE_DATA* a, BCURVE_DATA* b, double end) {
    double m = 0;
    for (int s = 0; s <= 4000; ++s) {
        double p[3], q[3];
        BCEV_evaluate(a, end * s / 4000, 0, p);
        BCEV_evaluate(b, end * s / 4000, 0, q);
        m = std::max(m, Orvo::Math::Distance(p, q));
    }
    return m;
}

// Uses the same sample grid as CurveChange, so the figures of both sides compare directly.
double OccCurveChange(const Handle(Geom_BSplineCurve) & a, const Handle(Geom_BSplineCurve) & b, double end) {
    double m = 0;
    for (int s = 0; s <= 4000; ++s) m = std::max(m, a->Value(end * s / 4000).Distance(b->Value(end * s / 4000)));
    return m;
}

// The 201 x 201 grid has steps of 97 / 200 = 0.485, about two samples per knot span in each
// direction.
double SurfaceChange(const BSURF_DATA* a, const BSURF_DATA* b, double end) {
    double m = 0;
    for (int s = 0; s <= 200; ++s)
        for (int t = 0; t <= 200; ++t) {
            const double uv[2] = {end * s / 200, end * t / 200};
            SRF_VALUE p{}, q{};
            ev4300(a, 0, uv, &p);
            ev4300(b, 0, uv, &q);
            m = std::max(m, Orvo::Math::Distance(p.position, q.position));
        }
    return m;
}

double OccSurfaceChange(const Handle(Geom_BSplineSurface) & a, const Handle(Geom_BSplineSurface) & b, double end) {
    double m = 0;
    for (int s = 0; s <= 200; ++s)
        for (int t = 0; t <= 200; ++t)
            m = std::max(m, a->Value(end * s / 200, end * t / 200).Distance(b->Value(end * s / 200, end * t / 200)));
    return m;
}

void LockCurve(benchmark::State& state) {
    testsupport::Curve original(Curve());
    const double end = 997;
    Orvo::ModlCurve::BCurveData* data = Orvo::ModlCurve::BCurveData::Create();
    data->SetBCurveRecord(original.get());
    BCurveLockZone* zone = BCurveLockZoneFactory::Create();
    zone->InitLock(data, kTol, kTol);
    BCURVE_DATA* work = BCEV_copy_bcurve_data(original.get());
    zone->BeginSetLock(work);
    const Handle(Geom_BSplineCurve) twin = testsupport::ToOcc(original.get());
    Handle(Geom_BSplineCurve) ref;
    // UndoFlexibility takes the address of `work` and may replace the record; capturing by
    // reference lets later gestures, the measurements and the final release see the current
    // pointer. Each gesture starts from what the previous one left.
    auto gesture = [&] {
        zone->SetLock(work, kZone[0], kZone[1], 3, 3);
        zone->UndoFlexibility(&work);
    };
    // Each run starts from a fresh deep copy, so `twin` stays unchanged as the yardstick; the
    // copying is part of the timed work.
    auto occ = [&] {
        ref = Handle(Geom_BSplineCurve)::DownCast(twin->Copy());
        for (double u : kZone) ref->InsertKnot(u, 3, 1e-9);
        for (double u : kZone) {
            int index = 0, i2 = 0;
            // The index is looked up again for each knot because a removal shifts those after it.
            // With both knots inserted, 600.5 is distinct knot 603; once 400.5 is gone it is 602.
            ref->LocateU(u, 1e-9, index, i2);
            ref->RemoveKnot(index, 0, kTol);
        }
    };
    testsupport::InterleavedPair(state, 1, gesture, occ, [] {});
    // Shape changes, measured on one gesture of each.
    zone->SetLock(work, kZone[0], kZone[1], 3, 3);
    // Must be read before the undo, which changes `work`. The comparison is with `original`, so
    // whatever the timed gestures left behind counts as well.
    state.counters["inserted_change"] = CurveChange(work, original.get(), end);
    zone->UndoFlexibility(&work);
    state.counters["removed_change"] = CurveChange(work, original.get(), end);
    // Zero when every inserted knot came out again; the two ends add three poles each, so 6 if
    // none did.
    state.counters["removed_poles_left"] = work->pole_count - original->pole_count;
    Handle(Geom_BSplineCurve) inserted = Handle(Geom_BSplineCurve)::DownCast(twin->Copy());
    for (double u : kZone) inserted->InsertKnot(u, 3, 1e-9);
    state.counters["ref_inserted_change"] = OccCurveChange(inserted, twin, end);
    occ();
    state.counters["ref_removed_change"] = OccCurveChange(ref, twin, end);
    // The zone goes before the data it was set up on, and `original`, whose record was given to
    // that data, is released last, at the end of the scope.
    ev0952(work);
    OM_delete_object(zone);
    OM_delete_object(data);
}

void LockSurface(benchmark::State& state) {
    testsupport::Surface original(Surface());
    const double end = 97;
    Orvo::ModlSurface::BSurfaceData* data = Orvo::ModlSurface::BSurfaceData::Create();
    data->SetBSurfaceRecord(original.get());
    BSurfaceLockZone* zone = BSurfaceLockZoneFactory::Create();
    zone->InitLock(data, kTol, kTol);
    BSURF_DATA* work = testsupport::CopySurface(original.get());
    zone->BeginSetLock(work);
    const Handle(Geom_BSplineSurface) twin = testsupport::ToOcc(original.get());
    Handle(Geom_BSplineSurface) ref;
    auto gesture = [&] {
        zone->SetLock(work, kZoneV[0], kZoneV[1], 3, 3, kZoneV[0], kZoneV[1], 3, 3);
        zone->BSurfaceDataUndolexibility(work);
    };
    auto occ = [&] {
        ref = Handle(Geom_BSplineSurface)::DownCast(twin->Copy());
        for (double u : kZoneV) {
            ref->InsertUKnot(u, 3, 1e-9);
            ref->InsertVKnot(u, 3, 1e-9);
        }
        // U and V are located separately since each direction has its own knot list, and i1 is
        // overwritten between the two removals.
        for (double u : kZoneV) {
            int i1 = 0, i2 = 0;
            ref->LocateU(u, 1e-9, i1, i2);
            ref->RemoveUKnot(i1, 0, kTol);
            ref->LocateV(u, 1e-9, i1, i2);
            ref->RemoveVKnot(i1, 0, kTol);
        }
    };
    testsupport::InterleavedPair(state, 1, gesture, occ, [] {});
    zone->SetLock(work, kZoneV[0], kZoneV[1], 3, 3, kZoneV[0], kZoneV[1], 3, 3);
    state.counters["inserted_change"] = SurfaceChange(work, original.get(), end);
    zone->BSurfaceDataUndolexibility(work);
    state.counters["removed_change"] = SurfaceChange(work, original.get(), end);
    // Sums both directions against the original 100 + 100 poles: 0 when all inserted knots are
    // gone, 106 + 106 - 200 = 12 when none are.
    state.counters["removed_poles_left"] = work->num_poles_u + work->num_poles_v - 200;
    Handle(Geom_BSplineSurface) inserted = Handle(Geom_BSplineSurface)::DownCast(twin->Copy());
    for (double u : kZoneV) {
        inserted->InsertUKnot(u, 3, 1e-9);
        inserted->InsertVKnot(u, 3, 1e-9);
    }
    state.counters["ref_inserted_change"] = OccSurfaceChange(inserted, twin, end);
    occ();
    state.counters["ref_removed_change"] = OccSurfaceChange(ref, twin, end);
    ev4350(work);
    OM_delete_object(zone);
    OM_delete_object(data);
}

}  // namespace

// Wall time governs the iteration count here; the thread times to compare are in the counters.
BENCHMARK(LockCurve)->Name("lock/curve")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(LockSurface)->Name("lock/surface")->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
