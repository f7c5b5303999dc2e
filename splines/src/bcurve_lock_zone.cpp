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
#include "splines/ModlUtils_BCurveLockZone.h"

namespace Orvo::ModlUtils {

namespace {

// A zone shorter than this (in parameter) locks nothing; the wrapped length of
// a zone across the seam is measured on a period of 1.
constexpr double kShortestZone = 1e-10;

// Knot i of a record.
double T(const BCURVE_DATA* bc, int i) { return bc->knots[i]; }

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

bool BCurveLockZone::StartsOnSeam() const { return GetDups() != 0 && GetIndx0() == GetOrder() - 1 && GetMult0() != 0; }

// ---- Setting the zone -----------------------------------------------------------------

int BCurveLockZone::SetLockInternal(BCURVE_DATA* bc, double p0, double p1, double tol) {
    if (!bc) return 1;
    const int n = bc->pole_count, k = bc->order;
    if (!(p0 >= T(bc, k - 1) && p0 <= T(bc, n))) return 2;
    if (!(p1 >= T(bc, k - 1) && p1 <= T(bc, n))) return 3;

    SetTol(tol);
    double adjusted = tol;
    BCLZ__adjust_snap_tol(&adjusted, bc->knots, k, n);
    SetTol(adjusted);

    SetOrder(k);
    SetDups(bc->closure == 1 ? k - bcData_left_multiplicity(bc, k - 1) : 0);
    SetNpol(n);

    // The snaps compare with the tolerance given; the indices stay in the range.
    int i0 = n;
    while (i0 > k - 1 && p0 < T(bc, i0) - tol) --i0;
    SetIndx0(i0);
    if (p0 > T(bc, i0) + tol) {
        SetPara0(p0);
        SetMult0(0);
    } else if (i0 == n) {
        SetMult0(bcData_right_multiplicity(bc, i0));
        SetPara0(T(bc, i0 + GetMult0() - 1));
    } else {
        SetMult0(bcData_left_multiplicity(bc, i0));
        SetPara0(T(bc, i0));
    }

    int i1 = k - 1;
    while (i1 < n && p1 > T(bc, i1) + tol) ++i1;
    SetIndx1(i1);
    if (p1 < T(bc, i1) - tol) {
        SetPara1(p1);
        SetMult1(0);
    } else if (i1 == k - 1) {
        SetMult1(bcData_left_multiplicity(bc, i1));
        SetPara1(T(bc, i1));
    } else {
        SetMult1(bcData_right_multiplicity(bc, i1));
        SetPara1(T(bc, i1 + GetMult1() - 1));
    }

    SetFlex0(0);
    SetFlex1(0);
    SetType(p0 > p1 ? 1 : 0);
    SetLckx0(GetIndx0() - k + 1);
    SetLckx1(GetIndx1() - 1);
    if (bc->closure != 1) {
        if (GetIndx0() == n) SetLckx0(n - 1);
        if (GetIndx1() == k - 1) SetLckx1(0);
    }
    UpdateStatus();
    return 0;
}

void BCurveLockZone::InitLock(ModlCurve::BCurveData* data, double tol, double rmTol) {
    BCURVE_DATA* record = data ? data->AskBCurveRecord() : nullptr;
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
    const int k = bc->order;
    bool inserted = false;

    const int f0 = std::max(std::min(w0, GetMaxFlex()), GetMult0());
    const int d0 = f0 - GetMult0();
    if (d0 > 0 && bcData_insert_knot_with_index(bc, GetPara0(), GetIndx0(), GetMult0(), d0) == 0) {
        inserted = true;
        if (!StartsOnSeam()) {
            SetIndx0(GetIndx0() + d0);
            SetLckx0(GetLckx0() + d0);
            if (GetType() == 0) {
                SetIndx1(GetIndx1() + d0);
                SetLckx1(GetLckx1() + d0);
            }
        }
        SetNpol(bc->pole_count);
    }
    SetFlex0(d0 > 0 && !inserted ? GetMult0() : f0);
    if (inserted && GetDups() > 0) SetDups(GetOrder() - bcData_left_multiplicity(bc, k - 1));

    const int f1 = std::max(std::min(w1, GetMaxFlex()), GetMult1());
    const int d1 = f1 - GetMult1();
    bool insertedEnd = false;
    if (d1 > 0 && bcData_insert_knot_with_index(bc, GetPara1(), GetMult1() + GetIndx1() - 1, GetMult1(), d1) == 0) {
        insertedEnd = true;
        const bool endsOnSeam = GetDups() != 0 && GetIndx1() + GetMult1() == GetOrder() && GetMult1() != 0;
        if (endsOnSeam) {
            SetIndx1(GetIndx1() - d1);
            SetLckx1(GetLckx1() - d1);
        } else if (GetType() != 0) {
            SetIndx0(GetIndx0() + d1);
            SetLckx0(GetLckx0() + d1);
        }
        SetNpol(bc->pole_count);
    }
    SetFlex1(d1 > 0 && !insertedEnd ? GetMult1() : f1);
    if ((inserted || insertedEnd) && GetDups() > 0) SetDups(GetOrder() - bcData_left_multiplicity(bc, k - 1));
    UpdateStatus();
}

// Knots are removed within the snap tolerance m_tol.
void BCurveLockZone::UndoFlexibility(BCURVE_DATA** address) {
    BCURVE_DATA* bc = address ? *address : nullptr;
    if (!bc) return;
    bool removed = false;

    int r = GetFlex0() - GetMult0();
    if (r > 0) {
        bcData_remove_knot(bc, GetIndx0(), GetFlex0(), &r, GetTol());
        if (r > 0) removed = true;
        if (!StartsOnSeam()) {
            SetIndx0(GetIndx0() - r);
            SetLckx0(GetLckx0() - r);
            if (GetType() == 0) {
                SetIndx1(GetIndx1() - r);
                SetLckx1(GetLckx1() - r);
            }
        }
        SetFlex0(GetFlex0() - r);
        SetNpol(bc->pole_count);
    }

    r = GetFlex1() - GetMult1();
    if (r > 0) {
        bcData_remove_knot(bc, GetIndx1() + GetFlex1() - 1, GetFlex1(), &r, GetTol());
        if (r > 0) removed = true;
        const bool endsOnSeam = GetDups() != 0 && GetIndx1() + GetFlex1() == GetOrder() && GetMult1() != 0;
        if (endsOnSeam) {
            SetIndx1(GetIndx1() + r);
            SetLckx1(GetLckx1() + r);
        } else if (GetType() != 0) {
            SetIndx0(GetIndx0() - r);
            SetLckx0(GetLckx0() - r);
        }
        SetFlex1(GetFlex1() - r);
        SetNpol(bc->pole_count);
    }
    if (removed && GetDups() > 0) SetDups(GetOrder() - bcData_left_multiplicity(bc, bc->order - 1));
    UpdateStatus();
}

}  // namespace Orvo::ModlUtils
