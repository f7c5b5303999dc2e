// The arithmetic of a lock zone on one knot vector: the snaps of the zone's
// ends, its locked poles, and the knots raised at its ends and taken out again.
// A curve zone runs it on the curve's knots, a surface zone on the knots of
// each direction (the zone of a direction is a curve zone).
#pragma once

#include "splines/ModlUtils_BCurveLockZone.h"

namespace Orvo::ModlUtils {

// One knot vector of a record and the knot operations along it.
class KnotLine {
public:
    virtual ~KnotLine() = default;
    virtual int Order() const = 0;
    virtual int PoleCount() const = 0;
    virtual const double* Knots() const = 0;
    virtual bool Periodic() const = 0;
    virtual int LeftMultiplicity(int index) const = 0;
    virtual int RightMultiplicity(int index) const = 0;
    // As bcData_insert_knot_with_index and bcData_remove_knot.
    virtual int Insert(double u, int index, int mult, int times) = 0;
    virtual int Remove(int index, int mult, int* count, double tolerance) = 0;
};

// Locks [p0, p1] of the line in the zone: 0; 2 start, 3 end outside the range
// (nothing changed). The snaps compare with `tol` as given, or with the
// tolerance as adjusted to the knots when `snapAdjusted` is set.
int LockLine(BCurveLockZone& zone, const KnotLine& line, double p0, double p1, double tol, bool snapAdjusted);
// Raises the multiplicity of the knots at the zone's ends towards w0 and w1.
void RaiseLineFlexibility(BCurveLockZone& zone, KnotLine& line, int w0, int w1);
// Takes out the knots the flexibility inserted, within the removal tolerance.
void UndoLineFlexibility(BCurveLockZone& zone, KnotLine& line, double removalTolerance);

}  // namespace Orvo::ModlUtils
