// Point comparisons: equality of two points, collinearity of three.
#include "numera/colinear.h"

#include <cmath>
#include <initializer_list>

#include "numera/vector.h"

namespace {

// The distance of p from the line through a and b (a != b).
double FromLine(const double* p, const double* a, const double* b) {
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    double cross[3];
    Orvo::Math::Cross(ab, ap, cross);
    return Orvo::Math::Norm(cross) / Orvo::Math::Norm(ab);
}

}  // namespace

bool PNT3_is_colinear(const double a[3], const double b[3], const double c[3], double tolerance) {
    for (const double* p : {a, b, c})
        if (!Orvo::Math::AllFinite(p, 3)) return false;
    // The outer pair is the pair farthest apart; the third point is tested.
    using Orvo::Math::Distance2;
    const double ab = Distance2(a, b), bc = Distance2(b, c), ac = Distance2(a, c);
    const double* first = a;
    const double* second = c;
    const double* third = b;
    double longest = ac;
    if (ab > longest) first = a, second = b, third = c, longest = ab;
    if (bc > longest) first = b, second = c, third = a, longest = bc;
    if (std::sqrt(longest) <= tolerance) return true;
    return FromLine(third, first, second) <= tolerance;
}

bool PNT3_is_equal(const double a[3], const double b[3], double tolerance) {
    if (!Orvo::Math::AllFinite(a, 3) || !Orvo::Math::AllFinite(b, 3)) return false;
    return Orvo::Math::Distance2(a, b) <= tolerance * tolerance;
}
