// The arithmetic of a lock zone on one knot vector.
#include "lock_zone_line.h"

#include <algorithm>

#include "calculus/bspline.h"

namespace Orvo::ModlUtils {

namespace {

// True when the zone begins on the first knot of the range of a periodic line. Knots put in or
// taken out there leave the zone's start index at order - 1, so the callers skip their index
// shifts.
bool StartsOnSeam(const BCurveLockZone& z) {
    return z.GetDups() != 0 && z.GetIndx0() == z.GetOrder() - 1 && z.GetMult0() != 0;
}

// The seam's multiplicity may have changed with the knots, so the count is read afresh. A count of
// zero is left alone, which keeps a non-periodic line at zero.
void RecountDups(BCurveLockZone& z, const KnotLine& line) {
    if (z.GetDups() > 0) z.SetDups(z.GetOrder() - line.LeftMultiplicity(line.Order() - 1));
}

}  // namespace

int LockLine(BCurveLockZone& z, const KnotLine& line, double p0, double p1, double tol, bool snapAdjusted) {
    const int n = line.PoleCount(), k = line.Order();
    const double* t = line.Knots();
    // Both range tests come before the first setter, so a refused request leaves the zone as it
    // was. Written as negations, they refuse NaN too.
    if (!(p0 >= t[k - 1] && p0 <= t[n])) return 2;
    if (!(p1 >= t[k - 1] && p1 <= t[n])) return 3;

    z.SetTol(tol);
    double adjusted = tol;
    BCLZ__adjust_snap_tol(&adjusted, t, k, n);
    z.SetTol(adjusted);
    if (snapAdjusted) tol = adjusted;

    // Example for the steps below: order 3, knots 0 0 0 1 2 3 3 3, five poles. Locking [1, 2]
    // stops at start index 3 and end index 4, which gives locked poles 3 - 3 + 1 = 1 to 4 - 1 = 3.
    z.SetOrder(k);
    z.SetDups(line.Periodic() ? k - line.LeftMultiplicity(k - 1) : 0);
    z.SetNpol(n);

    // The indices stay inside the range whatever the tolerance.
    int i0 = n;
    while (i0 > k - 1 && p0 < t[i0] - tol) --i0;
    z.SetIndx0(i0);
    // Beyond the tolerance the end lies inside a span: it keeps its own parameter with
    // multiplicity 0. Otherwise it snaps to the knot and takes over its multiplicity.
    if (p0 > t[i0] + tol) {
        z.SetPara0(p0);
        z.SetMult0(0);
    } else if (i0 == n) {
        z.SetMult0(line.RightMultiplicity(i0));
        z.SetPara0(t[i0 + z.GetMult0() - 1]);
    } else {
        z.SetMult0(line.LeftMultiplicity(i0));
        z.SetPara0(t[i0]);
    }

    // The upward search stops on the first of equal knots, so copies are counted to the right. The
    // start's downward search stops on the last of them and counts to the left.
    int i1 = k - 1;
    while (i1 < n && p1 > t[i1] + tol) ++i1;
    z.SetIndx1(i1);
    if (p1 < t[i1] - tol) {
        z.SetPara1(p1);
        z.SetMult1(0);
    } else if (i1 == k - 1) {
        z.SetMult1(line.LeftMultiplicity(i1));
        z.SetPara1(t[i1]);
    } else {
        z.SetMult1(line.RightMultiplicity(i1));
        z.SetPara1(t[i1 + z.GetMult1() - 1]);
    }

    z.SetFlex0(0);
    z.SetFlex1(0);
    z.SetType(p0 > p1 ? 1 : 0);
    z.SetLckx0(z.GetIndx0() - k + 1);
    z.SetLckx1(z.GetIndx1() - 1);
    // At the far end of an open line the general formula would lock more than the end pole, so the
    // last or first pole alone is set.
    if (!line.Periodic()) {
        if (z.GetIndx0() == n) z.SetLckx0(n - 1);
        if (z.GetIndx1() == k - 1) z.SetLckx1(0);
    }
    z.UpdateStatus();
    return 0;
}

void RaiseLineFlexibility(BCurveLockZone& z, KnotLine& line, int w0, int w1) {
    bool inserted = false;
    // A flexibility is claimed only where its knots went in: undo removes
    // what the flexibility says was inserted.
    const int f0 = std::max(std::min(w0, z.GetMaxFlex()), z.GetMult0());
    const int d0 = f0 - z.GetMult0();
    bool startDone = d0 <= 0;
    if (d0 > 0 && line.Insert(z.GetPara0(), z.GetIndx0(), z.GetMult0(), d0) == 0) {
        inserted = startDone = true;
        // The start index names the last copy of its knot and moves up with the copies. In type 0
        // the end lies after the start and moves too.
        if (!StartsOnSeam(z)) {
            z.SetIndx0(z.GetIndx0() + d0);
            z.SetLckx0(z.GetLckx0() + d0);
            if (z.GetType() == 0) {
                z.SetIndx1(z.GetIndx1() + d0);
                z.SetLckx1(z.GetLckx1() + d0);
            }
        }
        z.SetNpol(line.PoleCount());
    }
    z.SetFlex0(startDone ? f0 : z.GetMult0());
    if (inserted) RecountDups(z, line);

    const int f1 = std::max(std::min(w1, z.GetMaxFlex()), z.GetMult1());
    const int d1 = f1 - z.GetMult1();
    bool endDone = d1 <= 0;
    if (d1 > 0 && line.Insert(z.GetPara1(), z.GetMult1() + z.GetIndx1() - 1, z.GetMult1(), d1) == 0) {
        inserted = endDone = true;
        // On the seam the index moves back instead, so index plus multiplicity stays at the order:
        // with order 4, index 3 and multiplicity 1, raising to 3 gives index 1.
        const bool endsOnSeam = z.GetDups() != 0 && z.GetIndx1() + z.GetMult1() == z.GetOrder() && z.GetMult1() != 0;
        if (endsOnSeam) {
            z.SetIndx1(z.GetIndx1() - d1);
            z.SetLckx1(z.GetLckx1() - d1);
        } else if (z.GetType() != 0) {
            z.SetIndx0(z.GetIndx0() + d1);
            z.SetLckx0(z.GetLckx0() + d1);
        }
        z.SetNpol(line.PoleCount());
    }
    z.SetFlex1(endDone ? f1 : z.GetMult1());
    if (inserted) RecountDups(z, line);
    z.UpdateStatus();
}

void UndoLineFlexibility(BCurveLockZone& z, KnotLine& line, double removalTolerance) {
    bool removed = false;
    int r = z.GetFlex0() - z.GetMult0();
    if (r > 0) {
        // The call turns r from the number wanted into the number taken out. Knots that stay
        // remain counted in the flexibility, and the indices shift by r alone.
        line.Remove(z.GetIndx0(), z.GetFlex0(), &r, removalTolerance);
        removed = removed || r > 0;
        if (!StartsOnSeam(z)) {
            z.SetIndx0(z.GetIndx0() - r);
            z.SetLckx0(z.GetLckx0() - r);
            if (z.GetType() == 0) {
                z.SetIndx1(z.GetIndx1() - r);
                z.SetLckx1(z.GetLckx1() - r);
            }
        }
        z.SetFlex0(z.GetFlex0() - r);
        z.SetNpol(line.PoleCount());
    }
    // The end is handled second because its index may just have moved with the start's knots.
    r = z.GetFlex1() - z.GetMult1();
    if (r > 0) {
        line.Remove(z.GetIndx1() + z.GetFlex1() - 1, z.GetFlex1(), &r, removalTolerance);
        removed = removed || r > 0;
        const bool endsOnSeam = z.GetDups() != 0 && z.GetIndx1() + z.GetFlex1() == z.GetOrder() && z.GetMult1() != 0;
        if (endsOnSeam) {
            z.SetIndx1(z.GetIndx1() + r);
            z.SetLckx1(z.GetLckx1() + r);
        } else if (z.GetType() != 0) {
            z.SetIndx0(z.GetIndx0() - r);
            z.SetLckx0(z.GetLckx0() - r);
        }
        z.SetFlex1(z.GetFlex1() - r);
        z.SetNpol(line.PoleCount());
    }
    if (removed) RecountDups(z, line);
    z.UpdateStatus();
}

}  // namespace Orvo::ModlUtils
