// An independent Gordon builder on OpenCASCADE's own B-spline tools, the
// reference of the Gordon benchmark. It uses nothing of the library: curves in,
// a Geom_BSplineSurface out.
//
// The method for curve networks:
//  1. every profile is intersected with every guide (Extrema_ExtCC on adaptors
//     built once per curve, the nearest solution only); a pair farther apart
//     than the tolerance refuses the network;
//  2. each family is sorted by where it crosses the first curve of the other,
//     curves running against that order are turned round (on closed profiles
//     the two guides through the seam take its two ends), every curve is cut to
//     its first and last crossing and mapped onto [0, 1];
//  3. each family is brought onto common crossing parameters (the mean of its
//     curves'): a curve whose points there lie within a tenth of the tolerance
//     of its crossings is kept as it is; the others are reparameterised by an
//     increasing cubic spline phi through their crossings and interpolated
//     (GeomAPI_Interpolate) at samples of c(phi(s)) common to the family:
//     the targets, the places where a curve breaks (a full knot: pieces
//     interpolated apart and joined with a full knot) and two between each
//     to start, a sample added half way wherever an interpolant strays from
//     its c(phi(s)) by more than a tenth of the tolerance there;
//  4. each family is made compatible (degree raised, knots united, knots
//     within 1e-8 one) and made lean: the knots it does not need are removed
//     all curves together (OpenCASCADE's knot removal, BSplCLib::RemoveKnot,
//     one multiplicity at a time), every curve kept within a fifth of the
//     tolerance of what it stands for (the curve, or c(phi(s))), checked
//     densely; then skinned by interpolating every pole column across the
//     curves at their common parameters (cubic where there are enough
//     curves, averaged knots, one math_Gauss factorisation); the grid of
//     crossing points is interpolated the same way in both directions;
//  5. the three surfaces are raised to common degrees, given the union of
//     their knots and summed: profiles' skin + guides' skin - tensor surface.
// Polynomial curves only (a rational curve is refused); profiles may be
// closed (with the seam guide given twice), guides may not.
#pragma once

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>

#include <string>
#include <vector>

namespace reference_gordon {

enum Status {
    kDone = 0,
    kCurvesApart = 1,   // a profile and a guide do not meet within the tolerance
    kNotSupported = 2,  // rational curves, closed guides, a closed profile whose seam no guide runs through
    kApproximation = 3  // a reparameterised curve did not reach the tolerance
};

struct Result {
    Status status = kNotSupported;
    Handle(Geom_BSplineSurface) surface;  // on [0, 1] x [0, 1]: u along the profiles, v along the guides
    std::string message;
    double crossings_ns = 0;  // thread processor time of step 1, the search of the crossings
};

// The Gordon surface through `profiles` and `guides`, given in any order and
// direction. `tolerance`: the largest gap between crossing curves and the
// largest deviation of a reparameterised curve. The input curves are not changed.
Result Build(const std::vector<Handle(Geom_BSplineCurve)>& profiles,
             const std::vector<Handle(Geom_BSplineCurve)>& guides, double tolerance);

}  // namespace reference_gordon
