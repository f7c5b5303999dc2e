// The lock region evaluator: the front over a curve zone and a surface zone
// that fetches the edited record from the sibling's data object, applies a
// request to the zone of the region's kind and writes the record back.
#include "bedrock/om.h"
#include "calculus/records.h"
#include "splines/ModlUtils_BCurveLockZone.h"
#include "splines/ModlUtils_BSurfaceLockZone.h"
#include "splines/ModlUtils_LockRegionEvaluator.h"

namespace Orvo::ModlUtils {

namespace {

constexpr int kCurve = 1;
constexpr int kSurface = 2;

// The record of the data object of the region's kind, for one request: a
// data object without a record (or none) makes the request do nothing, so no
// null record reaches a zone or is written back.
class Fetched {
public:
    explicit Fetched(const LockRegionEvaluator* region) {
        if (region->GetType() == kCurve) {
            m_curveData = region->GetBCurveData();
            if (m_curveData) m_curve = m_curveData->AskBCurveRecord();
        } else if (region->GetType() == kSurface) {
            m_surfaceData = region->GetBSurfaceData();
            if (m_surfaceData) m_surface = m_surfaceData->AskBSurfaceRecord();
        }
    }
    ~Fetched() {
        ev0952(m_curve);
        ev4350(m_surface);
    }
    Fetched(const Fetched&) = delete;
    Fetched& operator=(const Fetched&) = delete;

    BCURVE_DATA*& Curve() { return m_curve; }
    BSURF_DATA* Surface() const { return m_surface; }
    bool Any() const { return m_curve || m_surface; }
    void WriteBack() {
        if (m_curve) m_curveData->SetBCurveRecord(m_curve);
        if (m_surface) m_surfaceData->SetBSurfaceRecord(m_surface);
    }

private:
    ModlCurve::BCurveData* m_curveData = nullptr;
    ModlSurface::BSurfaceData* m_surfaceData = nullptr;
    BCURVE_DATA* m_curve = nullptr;
    BSURF_DATA* m_surface = nullptr;
};

}  // namespace

void LockRegionEvaluator::SetBSurfaceData(ModlSurface::BSurfaceData* data) {
    if (data) Orvo::OM::SetReferencedObject(this, m_bSurfaceDataAttId, data);
}

void LockRegionEvaluator::SetBCurveData(ModlCurve::BCurveData* data) {
    if (data) Orvo::OM::SetReferencedObject(this, m_bCurveDataAttId, data);
}

void LockRegionEvaluator::CurveLockRegionInit(ModlCurve::BCurveData* data, double tol, double rmTol) {
    if (BCurveLockZone* zone = GetBCLZObj()) zone->InitLock(data, tol, rmTol);
    SetActivate(true);
}

void LockRegionEvaluator::SurfaceLockRegionInit(ModlSurface::BSurfaceData* data, double tol, double rmTol) {
    if (BSurfaceLockZone* zone = GetBSLZObj()) zone->InitLock(data, tol, rmTol);
    SetActivate(true);
}

void LockRegionEvaluator::UpdateLock() {
    if (!GetActivate()) return;
    Fetched record(this);
    if (!record.Any()) return;
    if (record.Curve() && GetBCLZObj()) GetBCLZObj()->UpdateLock(record.Curve());
    if (record.Surface() && GetBSLZObj()) GetBSLZObj()->UpdateLock(record.Surface());
}

void LockRegionEvaluator::BeginSetLockZone() {
    if (!GetActivate()) return;
    Fetched record(this);
    if (!record.Any()) return;
    if (record.Surface() && GetBSLZObj()) {
        GetBSLZObj()->BSurfaceDataUndolexibility(record.Surface());
        GetBSLZObj()->BeginSetLock(record.Surface());
    }
    if (record.Curve() && GetBCLZObj()) {
        GetBCLZObj()->UndoFlexibility(&record.Curve());
        GetBCLZObj()->BeginSetLock(record.Curve());
    }
    record.WriteBack();
}

void LockRegionEvaluator::SetLockZone(double p0, double p1, double q0, double q1, int a, int b, int c, int d) {
    if (!GetActivate()) return;
    Fetched record(this);
    if (!record.Any()) return;
    if (record.Surface() && GetBSLZObj()) GetBSLZObj()->SetLock(record.Surface(), p0, p1, a, b, q0, q1, c, d);
    if (record.Curve() && GetBCLZObj()) GetBCLZObj()->SetLock(record.Curve(), p0, p1, a, b);
    record.WriteBack();
}

void LockRegionEvaluator::EndSetLockZone() {
    if (!GetActivate()) return;
    if (GetType() == kSurface && GetBSLZObj()) GetBSLZObj()->EndSetLock();
    if (GetType() == kCurve && GetBCLZObj()) GetBCLZObj()->EndSetLock();
}

// Dropping the lock leaves the zones inactive, so that no pole reads as
// locked afterwards. Without a record there are no knots to take out, but the
// saved geometry and the lock go all the same.
void LockRegionEvaluator::DeleteLockZone() {
    if (!GetActivate()) return;
    Fetched record(this);
    if (GetType() == kSurface && GetBSLZObj()) {
        if (record.Surface()) GetBSLZObj()->BSurfaceDataUndolexibility(record.Surface());
        GetBSLZObj()->DeleteLock();
        GetBSLZObj()->DeactivateLock();
    }
    if (GetType() == kCurve && GetBCLZObj()) {
        if (record.Curve()) GetBCLZObj()->UndoFlexibility(&record.Curve());
        GetBCLZObj()->DeleteLock();
        GetBCLZObj()->DeactivateLock();
    }
    record.WriteBack();
}

// Whether or not the region is active: the zones' own statuses decide.
bool LockRegionEvaluator::IsPoleLocked(int i, int j) const {
    if (GetType() == kCurve) return GetBCLZObj() && GetBCLZObj()->IsPoleLocked(i);
    if (GetType() == kSurface) return GetBSLZObj() && GetBSLZObj()->IsPoleLocked(i, j);
    return false;
}

}  // namespace Orvo::ModlUtils
