// Helpers shared by the scalar family's sources.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
class SCALAR;
}

namespace Orvo::Scalars {

// Values of a scalar that differ by no more than this are the same value: an
// update writes a new value only when it differs by more, and a stored value
// within it of 0 is 0 (a text expression, which has no number, alternates its
// scalar's value between v and -v, or gives 1 for such a 0, so that every update
// is a change).
inline constexpr double kValueTolerance = 1e-10;

// The scalar of a tag; 660008 "%s %u is not of class SCALAR_c" for anything else.
SCALAR* ScalarOrRaise(tag_t tag);
// Marks the scalar modified and writes its value.
void WriteValue(SCALAR* scalar, double value);
// Tells the rule language that the expressions reading the scalar changed.
void NotifyExpressions(SCALAR* scalar);
// The factor that takes a value of the given dimensionality from the units of
// `source`'s part into those of `target`'s part: 1 for parts of the same units,
// angles and plain numbers; the length factor f for lengths, f² for areas and f³
// for volumes; kilograms and pound-mass, newtons and pound-force between each
// other for masses and forces.
double UnitFactor(tag_t target, tag_t source, int dimensionality);
// The scalar's value in the units of `target`'s part.
double ValueInUnitsOf(tag_t target, tag_t scalar);
// SCALAR_ERR_INVALID_INPUT for a value that is not finite, or a dimensionality
// outside 0 to 6.
void RequireFiniteValue(double value);
void RequireDimensionality(int dimensionality);

}  // namespace Orvo::Scalars
