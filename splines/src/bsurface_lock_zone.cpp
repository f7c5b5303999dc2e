// The lock zone of a B-surface under pole editing: a curve zone per direction
// driven by that direction's knots, their answers combined, and the surface's
// knots and poles saved for a gesture and restored before each new lock.
#include <algorithm>
#include <cmath>

#include "bedrock/om.h"
#include "calculus/records.h"
#include "calculus/surface.h"
#include "lock_zone_line.h"
#include "splines/ModlUtils_BCurveLockZone.h"
#include "splines/ModlUtils_BSurfaceLockZone.h"

namespace Orvo::ModlUtils {

namespace {

// Adapts each direction of a surface record to the shared line routines (LockLine,
// RaiseLineFlexibility, UndoLineFlexibility), so one set of knot code serves both u and v.
// InitLock prepares the two direction zones. A gesture then runs BeginSetLock, any number of
// SetLock calls and EndSetLock. Each SetLock puts the saved surface back, locks u, then v, and
// raises flexibility where a lock was taken. The saved knots and pole counts live in the direction
// zones, the saved poles in the surface zone itself. The surface's status is derived from the two
// zones, so it is recomputed after they change.
constexpr int kU = 0, kV = 1;

// The knots of one direction of a surface record.
class SurfaceLine : public KnotLine {
public:
    // Borrows the record and reads it afresh on every call, so counts and knot pointers stay
    // current after an Insert or Remove; the record must outlive this object.
    SurfaceLine(BSURF_DATA* bs, int direction) : m_bs(bs), m_u(direction == kU) {}
    int Order() const override { return m_u ? m_bs->order_u : m_bs->order_v; }
    int PoleCount() const override { return m_u ? m_bs->num_poles_u : m_bs->num_poles_v; }
    const double* Knots() const override { return m_u ? m_bs->knots_u : m_bs->knots_v; }
    bool Periodic() const override { return (m_u ? m_bs->closure_u : m_bs->closure_v) == 1; }
    int LeftMultiplicity(int i) const override { return bsData_left_multiplicity(m_bs, i, m_u ? kU : kV); }
    int RightMultiplicity(int i) const override { return bsData_right_multiplicity(m_bs, i, m_u ? kU : kV); }
    int Insert(double u, int index, int mult, int times) override {
        return m_u ? bsData_insert_u_knot_with_index(m_bs, u, index, mult, times)
                   : bsData_insert_v_knot_with_index(m_bs, u, index, mult, times);
    }
    int Remove(int index, int mult, int* count, double tol) override {
        return m_u ? bsData_remove_u_knot(m_bs, index, mult, count, tol)
                   : bsData_remove_v_knot(m_bs, index, mult, count, tol);
    }

private:
    BSURF_DATA* m_bs;
    bool m_u;
};

// The surface's evaluation cache holds nothing after its knots changed.
void InvalidateCache(BSURF_DATA* bs) {
    if (!bs || !bs->eval_cache) return;
    for (int e = 0; e < bs->eval_cache_count; ++e) {
        // The entries stay allocated and their count is kept; only the span marks and the filled
        // flag are reset.
        bs->eval_cache[e].span_u = -1;
        bs->eval_cache[e].span_v = -1;
        bs->eval_cache[e].filled = 0;
    }
}

// The valid range runs from knot order-1 to knot num_poles. With order 4, 5 poles and knots
// 0,0,0,0,0.5,1,1,1,1 these are knots 3 and 5, which gives 0 to 1.
double RangeStart(const BSURF_DATA* bs, int d) {
    return d == kU ? bs->knots_u[bs->order_u - 1] : bs->knots_v[bs->order_v - 1];
}
double RangeEnd(const BSURF_DATA* bs, int d) {
    return d == kU ? bs->knots_u[bs->num_poles_u] : bs->knots_v[bs->num_poles_v];
}

}  // namespace

// Any value other than kU selects v. The result can be null, so callers test it before use.
BCurveLockZone* BSurfaceLockZone::Direction(int direction) const { return direction == kU ? GetULock() : GetVLock(); }

// One fully locked direction is enough for lock_all, even if the other has no lock. Otherwise a
// nonzero status in either direction gives partial. A missing zone counts as status 0.
void BSurfaceLockZone::UpdateStatus() {
    const BCurveLockZone* u = GetULock();
    const BCurveLockZone* v = GetVLock();
    const int su = u ? u->GetStatus() : 0, sv = v ? v->GetStatus() : 0;
    SetStatus(su == BCLZ_lock_all || sv == BCLZ_lock_all ? BSLZ_lock_all
              : su != 0 || sv != 0                       ? BSLZ_lock_partial
                                                         : BSLZ_lock_none);
}

BSLZ_lock_status_e BSurfaceLockZone::AskLockStatus() const { return static_cast<BSLZ_lock_status_e>(GetStatus()); }

void BSurfaceLockZone::DeactivateLock() {
    for (int d : {kU, kV})
        if (BCurveLockZone* zone = Direction(d)) zone->DeactivateLock();
    SetStatus(BSLZ_lock_none);
}
void BSurfaceLockZone::ReactivateLock() { UpdateStatus(); }

int BSurfaceLockZone::AskMaxUFlexibility() const { return 0; }
int BSurfaceLockZone::AskMaxVFlexibility() const { return 0; }
double BSurfaceLockZone::AskUStart() const { return 0.0; }
double BSurfaceLockZone::AskUEnd() const { return 0.0; }
int BSurfaceLockZone::AskUFlexStart() const { return 0; }
int BSurfaceLockZone::AskUFlexEnd() const { return 0; }
int BSurfaceLockZone::AskUMultStart() const { return 0; }
int BSurfaceLockZone::AskUMultEnd() const { return 0; }

bool BSurfaceLockZone::IsInLock(double u, double v) const {
    const BCurveLockZone* zu = GetULock();
    const BCurveLockZone* zv = GetVLock();
    if (!zu || !zv) return false;
    // A direction without a lock sets no limit, so the other one decides alone. With both locked
    // the zone is their intersection: a point inside in u but outside in v is not in the lock.
    if (zu->GetStatus() == 0) return zv->IsInLock(v);
    if (zv->GetStatus() == 0) return zu->IsInLock(u);
    return zu->IsInLock(u) && zv->IsInLock(v);
}

bool BSurfaceLockZone::IsPoleLocked(int i, int j) const {
    const BCurveLockZone* zu = GetULock();
    const BCurveLockZone* zv = GetVLock();
    if (!zu || !zv) return false;
    // The same combination as in IsInLock, on pole indices: i counts along u, j along v.
    if (zu->GetStatus() == 0) return zv->IsPoleLocked(j);
    if (zv->GetStatus() == 0) return zu->IsPoleLocked(i);
    return zu->IsPoleLocked(i) && zv->IsPoleLocked(j);
}

int BSurfaceLockZone::SetLockInternalAux(BSURF_DATA* bs, double p0, double p1, double tol, int direction) {
    BCurveLockZone* zone = Direction(direction);
    // Nonzero means failure, which is how InitLock reads the code that SetLockInternal hands on.
    if (!bs || !zone) return 1;
    SurfaceLine line(bs, direction);
    return LockLine(*zone, line, p0, p1, tol, true);
}

// The u direction's code is not passed on: only the v direction's reaches the caller.
int BSurfaceLockZone::SetLockInternal(BSURF_DATA* bs, double u0, double u1, double v0, double v1, double tol) {
    SetLockInternalAux(bs, u0, u1, tol, kU);
    const int result = SetLockInternalAux(bs, v0, v1, tol, kV);
    UpdateStatus();
    return result;
}

void BSurfaceLockZone::InitLock(ModlSurface::BSurfaceData* data, double tol, double rmTol) {
    if (!data) return;
    // The setters refuse a tolerance that is not finite; asked before either
    // direction is reset (and before the surface's record is copied), they leave
    // both as they were.
    for (int d : {kU, kV})
        if (BCurveLockZone* zone = Direction(d)) {
            if (!std::isfinite(tol)) zone->SetTol(tol);
            if (!std::isfinite(rmTol)) zone->SetKnotRemovalTol(rmTol);
        }
    BSURF_DATA* record = data->AskBSurfaceRecord();
    if (!record) return;
    for (int d : {kU, kV}) {
        BCurveLockZone* zone = Direction(d);
        if (!zone) continue;
        zone->SetStatus(BCLZ_lock_none);
        zone->SetKnotRemovalTol(rmTol);
        // The limit is the degree: order 4 allows at most 3.
        zone->SetMaxFlex((d == kU ? record->order_u : record->order_v) - 1);
        // Drops the knots of an earlier save, so SetLock needs a new BeginSetLock after this.
        zone->SetKnotCount(0);
        zone->SetPoleCount(0);
    }
    // A lock over the full range in both directions, run on the copied record. If it succeeds the
    // lock is deactivated at once, so the surface starts with status none.
    if (SetLockInternal(record, RangeStart(record, kU), RangeEnd(record, kU), RangeStart(record, kV),
                        RangeEnd(record, kV), tol) != 0)
        DeleteLock();
    else
        DeactivateLock();
    // Reached after success and failure alike, since the record obtained above belongs to this
    // call.
    ev4350(record);
}

void BSurfaceLockZone::UpdateLock(BSURF_DATA* bs) {
    BCurveLockZone* zu = GetULock();
    BCurveLockZone* zv = GetVLock();
    if (!zu || !zv) return;
    if (bs) {
        // The limit is only ever lowered: with order 4 a stored 5 becomes 3, while a stored 2
        // stays.
        if (zu->GetMaxFlex() > bs->order_u - 1) zu->SetMaxFlex(bs->order_u - 1);
        if (zv->GetMaxFlex() > bs->order_v - 1) zv->SetMaxFlex(bs->order_v - 1);
    }
    // Locks again over the range the zones already hold; the u zone's tolerance serves both
    // directions.
    SetLockInternal(bs, zu->GetPara0(), zu->GetPara1(), zv->GetPara0(), zv->GetPara1(), zu->GetTol());
}

void BSurfaceLockZone::SetLock(BSURF_DATA* bs, double u0, double u1, int uf0, int uf1, double v0, double v1, int vf0,
                               int vf1) {
    BCurveLockZone* zu = GetULock();
    if (!zu) return;
    const double tol = zu->GetTol();
    // Comes first so that each lock of a gesture starts from the saved surface and not from knots
    // inserted by the previous one. It throws if the saved arrays are too short.
    ResetKnotsAndPoles(bs);
    SetLockInternal(bs, u0, u1, v0, v1, tol);
    if (GetStatus() != BSLZ_lock_none) IncreaseFlexibility(bs, uf0, uf1, vf0, vf1);
    // Needed even when no lock was taken, because the restore has already replaced knots and
    // poles.
    InvalidateCache(bs);
}

void BSurfaceLockZone::IncreaseFlexibility(BSURF_DATA* bs, int uf0, int uf1, int vf0, int vf1) {
    // A direction with status 0 is left alone, so its two flexibility values have no effect.
    if (GetULock() && GetULock()->GetStatus() != 0) IncreaseFlexibilityAux(bs, uf0, uf1, kU);
    if (GetVLock() && GetVLock()->GetStatus() != 0) IncreaseFlexibilityAux(bs, vf0, vf1, kV);
    UpdateStatus();
}

void BSurfaceLockZone::IncreaseFlexibilityAux(BSURF_DATA* bs, int w0, int w1, int direction) {
    BCurveLockZone* zone = Direction(direction);
    if (!bs || !zone) return;
    SurfaceLine line(bs, direction);
    RaiseLineFlexibility(*zone, line, w0, w1);
}

void BSurfaceLockZone::BSurfaceDataUndolexibility(BSURF_DATA* bs) {
    if (GetULock() && GetULock()->GetStatus() != 0) UndoFlexibility(bs, kU);
    if (GetVLock() && GetVLock()->GetStatus() != 0) UndoFlexibility(bs, kV);
    UpdateStatus();
    InvalidateCache(bs);
}

// The direction zone's knot-removal tolerance, not its snap tolerance.
void BSurfaceLockZone::UndoFlexibility(BSURF_DATA* bs, int direction) {
    BCurveLockZone* zone = Direction(direction);
    if (!bs || !zone) return;
    SurfaceLine line(bs, direction);
    UndoLineFlexibility(*zone, line, zone->GetKnotRemovalTol());
}

// Must run before the first SetLock of a gesture, which restores from what is saved here.
void BSurfaceLockZone::BeginSetLock(BSURF_DATA* bs) { SaveKnotsAndPoles(bs); }

void BSurfaceLockZone::DeleteLock() {
    if (GetPoleCount() > 0) SetPoleCount(0);
    for (int d : {kU, kV})
        if (BCurveLockZone* zone = Direction(d)) zone->DeleteLock();
}

void BSurfaceLockZone::EndSetLock() {
    for (int d : {kU, kV})
        if (BCurveLockZone* zone = Direction(d)) zone->EndSetLock();
    // The saved poles end with the gesture; the next one has to save again.
    if (GetPoleCount() > 0) SetPoleCount(0);
}

void BSurfaceLockZone::SaveKnotsAndPoles(BSURF_DATA* bs) {
    BCurveLockZone* zu = GetULock();
    BCurveLockZone* zv = GetVLock();
    if (!bs || !zu || !zv) return;
    const int nu = bs->num_poles_u, nv = bs->num_poles_v;
    // Emptied first, so that a smaller surface leaves no entries of a larger one behind.
    zu->SetKnotCount(0);
    zv->SetKnotCount(0);
    SetPoleCount(0);
    for (int i = 0; i < bs->order_u + nu; ++i) zu->SetKnot(i, bs->knots_u[i]);
    for (int i = 0; i < bs->order_v + nv; ++i) zv->SetKnot(i, bs->knots_v[i]);
    // Four doubles per pole, row after row along v. For 5 by 4 poles that is 80 values, and pole
    // (2,1) starts at 4*5*1 + 4*2 = 28.
    SetPoleCount(4 * nu * nv);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < 4 * nu; ++i) SetPole(4 * nu * j + i, bs->poles[j][i]);
    // Kept apart from the record because knot insertion changes the record's own pole counts, and
    // the restore needs the old ones.
    zu->SetNPol0(nu);
    zv->SetNPol0(nv);
}

void BSurfaceLockZone::ResetKnotsAndPoles(BSURF_DATA* bs) {
    BCurveLockZone* zu = GetULock();
    BCurveLockZone* zv = GetVLock();
    if (!bs || !zu || !zv) return;
    // The orders are not saved but read from the record, so they must be the same as at the save.
    // With 5 saved poles and order 4, 9 knots are expected.
    const int nu = zu->GetNPol0(), nv = zv->GetNPol0(), ku = bs->order_u, kv = bs->order_v;
    // Checked before the record is touched: without a saved surface the
    // record keeps its own arrays.
    if (zu->GetKnotCount() < nu + ku) Orvo::OM::ThrowIndexOutOfRange(nu + ku - 1, 0, zu->GetKnotCount());
    if (zv->GetKnotCount() < nv + kv) Orvo::OM::ThrowIndexOutOfRange(nv + kv - 1, 0, zv->GetKnotCount());
    if (GetPoleCount() < 4 * nu * nv) Orvo::OM::ThrowIndexOutOfRange(4 * nu * nv - 1, 0, GetPoleCount());

    // The new arrays are filled completely before the old ones are freed, so a throw while reading
    // the saved values leaves the record with its old arrays.
    auto* knotsU = static_cast<double*>(evallo(sizeof(double) * (nu + ku), "BSLZ__reset_knots_n_poles: 0"));
    for (int i = 0; i < nu + ku; ++i) knotsU[i] = zu->GetKnot(i);
    auto* knotsV = static_cast<double*>(evallo(sizeof(double) * (nv + kv), "BSLZ__reset_knots_n_poles: 1"));
    for (int i = 0; i < nv + kv; ++i) knotsV[i] = zv->GetKnot(i);
    auto** rows = static_cast<double**>(evallo(sizeof(double*) * nv, "BSLZ__reset_knots_n_poles: 2"));
    auto* block = static_cast<double*>(evallo(sizeof(double) * 4 * nu * nv, "BSLZ__reset_knots_n_poles: 3"));
    for (int j = 0; j < nv; ++j) {
        // All rows share one block, and each row pointer points into it.
        rows[j] = block + 4 * nu * j;
        for (int i = 0; i < 4 * nu; ++i) rows[j][i] = GetPole(4 * nu * j + i);
    }
    // The record's arrays are evaluator memory.
    evfree(bs->knots_u, "ev");
    evfree(bs->knots_v, "ev");
    if (bs->poles) {
        // The block is freed through row 0, so this must precede freeing the row table that holds
        // its address.
        evfree(bs->poles[0], "ev");
        evfree(bs->poles, "ev");
    }
    bs->knots_u = knotsU;
    bs->knots_v = knotsV;
    // The counts must go back together with the arrays: a record grown to 6 poles and 10 knots
    // returns to 5 and 9.
    bs->num_knots_u = nu + ku;
    bs->num_knots_v = nv + kv;
    bs->poles = rows;
    bs->num_poles_u = nu;
    bs->num_poles_v = nv;
}

}  // namespace Orvo::ModlUtils
