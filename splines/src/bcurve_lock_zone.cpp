// The lock zone of a B-curve under pole editing: a parameter interval snapped
// onto nearby knots, the poles whose support meets it, the knots raised at its
// ends (its flexibility) and removed again, and the curve saved for a gesture
// and restored before each new lock.
//
// t(i) is knot i of the record, n its pole count and k its order; the range is
// [t(k - 1), t(n)].
#include <algorithm>
#include <cmath>

#include "bedrock/om.h"
#include "calculus/bspline.h"
#include "calculus/records.h"
#include "lock_zone_line.h"
#include "splines/ModlUtils_BCurveLockZone.h"

namespace Orvo::ModlUtils {

namespace {

// A zone shorter than this (in parameter) locks nothing; the wrapped length of
// a zone across the seam is measured on a period of 1.
constexpr double kShortestZone = 1e-10;

// Knot i of a record.
double T(const BCURVE_DATA* bc, int i) { return bc->knots[i]; }

// The knots of a curve record.
class CurveLine : public KnotLine {
public:
    explicit CurveLine(BCURVE_DATA* bc) : m_bc(bc) {}
    int Order() const override { return m_bc->order; }
    int PoleCount() const override { return m_bc->pole_count; }
    const double* Knots() const override { return m_bc->knots; }
    bool Periodic() const override { return m_bc->closure == 1; }
    int LeftMultiplicity(int i) const override { return bcData_left_multiplicity(m_bc, i); }
    int RightMultiplicity(int i) const override { return bcData_right_multiplicity(m_bc, i); }
    int Insert(double u, int index, int mult, int times) override {
        return bcData_insert_knot_with_index(m_bc, u, index, mult, times);
    }
    int Remove(int index, int mult, int* count, double tol) override {
        return bcData_remove_knot(m_bc, index, mult, count, tol);
    }

private:
    BCURVE_DATA* m_bc;
};

}  // namespace

// ---- State ----------------------------------------------------------------------

void BCurveLockZone::UpdateStatus() {
    int status;
    if (GetType() == 0) {
        status = GetLckx1() - GetLckx0() + 1 >= GetNpol() - GetDups() ? BCLZ_lock_all : BCLZ_lock_range;
        if (GetPara1() - GetPara0() < kShortestZone) status = BCLZ_lock_none;
    } else {
        status = GetLckx0() - GetLckx1() - 1 < 1 ? BCLZ_lock_all : BCLZ_lock_range;
        if (GetDups() > 0 && 1.0 - GetPara0() + GetPara1() < kShortestZone) status = BCLZ_lock_none;
    }
    SetStatus(status);
}

BCLZ_lock_status_e BCurveLockZone::AskLockStatus() const { return static_cast<BCLZ_lock_status_e>(GetStatus()); }
void BCurveLockZone::DeactivateLock() { SetStatus(BCLZ_lock_none); }
void BCurveLockZone::ReactivateLock() { UpdateStatus(); }

int BCurveLockZone::AskMaxFlexibility() const {
    const int m = GetMaxFlex();
    if (m < 0) return 0;
    return m < GetOrder() ? m : std::max(GetOrder() - 1, 0);
}

double BCurveLockZone::AskUStart() const { return GetPara0(); }
double BCurveLockZone::AskUEnd() const { return GetPara1(); }
int BCurveLockZone::AskUFlexStart() const { return GetFlex0(); }
int BCurveLockZone::AskUFlexEnd() const { return GetFlex1(); }
int BCurveLockZone::AskUMultStart() const { return GetMult0(); }
int BCurveLockZone::AskUMultEnd() const { return GetMult1(); }

bool BCurveLockZone::IsInLock(double t) const {
    const int status = GetStatus();
    if (status == BCLZ_lock_none) return false;
    if (status == BCLZ_lock_all) return true;
    if (GetType() == 0) return GetPara0() <= t && t <= GetPara1();
    return t >= GetPara0() || t <= GetPara1();
}

// The lock status is tested, not the activation of a region over the zone.
bool BCurveLockZone::IsPoleLocked(int i) const {
    const int status = GetStatus();
    if (status == BCLZ_lock_none) return false;
    if (status == BCLZ_lock_all) return true;
    const int first = GetLckx0(), last = GetLckx1();
    if (GetType() != 0) return i >= first || i <= last;
    if (first <= i && i <= last) return true;
    const int m = GetNpol() - GetDups();  // an index shifted by one period
    return i + m <= last || i - m >= first;
}

// ---- Setting the zone -----------------------------------------------------------------

int BCurveLockZone::SetLockInternal(BCURVE_DATA* bc, double p0, double p1, double tol) {
    if (!bc) return 1;
    CurveLine line(bc);
    return LockLine(*this, line, p0, p1, tol, false);
}

void BCurveLockZone::InitLock(ModlCurve::BCurveData* data, double tol, double rmTol) {
    if (!data) return;
    // The setters refuse a tolerance that is not finite; asked before the lock is
    // written (and before the curve's record is copied), they leave the zone as it was.
    if (!std::isfinite(tol)) SetTol(tol);
    if (!std::isfinite(rmTol)) SetKnotRemovalTol(rmTol);
    BCURVE_DATA* record = data->AskBCurveRecord();
    if (!record) return;
    const int n = record->pole_count, k = record->order;
    if (SetLockInternal(record, T(record, k - 1), T(record, n), tol) != 0) {
        DeleteLock();
    } else {
        SetStatus(BCLZ_lock_none);
        SetKnotRemovalTol(rmTol);
        SetMaxFlex(k - 1);
        SetKnotCount(0);
        SetPoleCount(0);
        SetNPol0(n);
    }
    ev0952(record);
}

void BCurveLockZone::UpdateLock(BCURVE_DATA* bc) { SetLockInternal(bc, GetPara0(), GetPara1(), GetTol()); }

void BCurveLockZone::DeleteLock() { EndSetLock(); }

void BCurveLockZone::EndSetLock() {
    SetKnotCount(0);
    SetPoleCount(0);
}

void BCurveLockZone::BeginSetLock(BCURVE_DATA* bc) { SaveKnotsAndPoles(bc); }

void BCurveLockZone::SetLock(BCURVE_DATA* bc, double p0, double p1, int flexStart, int flexEnd) {
    ResetKnotsAndPoles(bc);
    SetLockInternal(bc, p0, p1, GetTol());
    if (GetStatus() != BCLZ_lock_none) IncreaseFlexibility(bc, flexStart, flexEnd);
}

// ---- The saved curve --------------------------------------------------------------------

void BCurveLockZone::SaveKnotsAndPoles(BCURVE_DATA* bc) {
    if (!bc) return;
    const int n = bc->pole_count, k = bc->order;
    SetKnotCount(k + n);
    SetPoleCount(4 * n);
    for (int i = 0; i < k + n; ++i) SetKnot(i, bc->knots[i]);
    for (int i = 0; i < 4 * n; ++i) SetPole(i, bc->poles[i]);
    SetNPol0(n);
}

void BCurveLockZone::ResetKnotsAndPoles(BCURVE_DATA* bc) {
    if (!bc) return;
    const int n0 = GetNPol0(), k = bc->order;
    // Checked before the record is touched: without a saved curve (no
    // BeginSetLock, or after EndSetLock) the record keeps its own arrays.
    if (GetKnotCount() < n0 + k) Orvo::OM::ThrowIndexOutOfRange(n0 + k - 1, 0, GetKnotCount());
    if (GetPoleCount() < 4 * n0) Orvo::OM::ThrowIndexOutOfRange(4 * n0 - 1, 0, GetPoleCount());
    auto* knots = static_cast<double*>(evallo(sizeof(double) * (n0 + k), "BCurveLockZone::ResetKnotsAndPoles: 0"));
    auto* poles = static_cast<double*>(evallo(sizeof(double) * 4 * n0, "BCurveLockZone::ResetKnotsAndPoles: 1"));
    for (int i = 0; i < n0 + k; ++i) knots[i] = GetKnot(i);
    for (int i = 0; i < 4 * n0; ++i) poles[i] = GetPole(i);
    // The record's arrays are evaluator memory.
    evfree(bc->knots, "ev");
    evfree(bc->poles, "ev");
    bc->knots = knots;
    bc->poles = poles;
    bc->pole_count = n0;
    bc->span_cache = -1;
}

// ---- Flexibility ---------------------------------------------------------------------------

void BCurveLockZone::IncreaseFlexibility(BCURVE_DATA* bc, int w0, int w1) {
    if (!bc) return;
    CurveLine line(bc);
    RaiseLineFlexibility(*this, line, w0, w1);
}

// Knots are removed within the snap tolerance m_tol.
void BCurveLockZone::UndoFlexibility(BCURVE_DATA** address) {
    BCURVE_DATA* bc = address ? *address : nullptr;
    if (!bc) return;
    CurveLine line(bc);
    UndoLineFlexibility(*this, line, GetTol());
}

}  // namespace Orvo::ModlUtils
