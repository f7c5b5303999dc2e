// Tolerances of the mathematics library and its shared global records: the
// length and number tolerances (EQ_*), the modelling tolerances (TOLER_*, the
// record srfc1), the part-to-kernel length factors (pxsfac) and the evaluation
// mode switch (cu0007 / cu0008).
//
// Defaults (all configurable through the setters, EQ_reset_tolerances restores them):
//   length tolerance            1e-5   (part units)
//   number tolerance            1e-10  (parameters and plain numbers)
//   system tolerance            1e-10  (EQ_ask_systol)
//   distance tolerance (srfc1)  0.01   (part units, modelling distance tolerance)
//   angular tolerance (srfc1)   0.5    (degrees)
//   pxsfac                      part to kernel 0.001, kernel to part 1000
//                               (part millimetres, kernel metres)
//
// This header is where tolerances come from. A comparison of lengths or plain
// numbers in the model asks the settings (EQ_ask_length_tolerance,
// EQ_ask_number_tolerance); the fixed constants below are the library's limits
// of floating-point work, shared by numera, calculus, docutools and numerics,
// each with the reason for its value. A constant that one algorithm alone uses
// is named beside that algorithm, with its reason. (The kernel stand-in, which
// does not see numera, keeps its own in tvkernel's internal.h.)
#pragma once

namespace Orvo::Numera {

// --- Comparisons of the model -------------------------------------------------

// Directions are equal when their squared difference is at most this.
inline constexpr double kDirectionSquaredTolerance = 1e-20;
// Matrices and scales are equal when every element differs by at most this.
inline constexpr double kMatrixTolerance = 1e-10;
// Vectors shorter than this cannot be unitised (the value callers pass to VEC3_unitize).
inline constexpr double kZeroVectorTolerance = 1e-10;
// Smallest magnitude of the homogeneous w of a point mapping.
inline constexpr double kMinHomogeneousW = 1e-19;

// Knots. A parameter within kKnotTolerance of a knot is that knot: target knots
// of a refinement, and span searches, which take it times the parameter range.
// Merging two knot vectors and repairing a common knot vector compare knots at
// kKnotMergeTolerance, a hundred times finer. Both values belong to the fitting
// interfaces that use them; everywhere else knots are compared exactly (or to
// kParameterRoundoff where they were computed).
inline constexpr double kKnotTolerance = 1e-6;
inline constexpr double kKnotMergeTolerance = 1e-8;

// --- Limits of floating-point work ------------------------------------------

// The smallest length still divided by: 1 / kTinyLength stays far from overflow,
// and anything shorter is a zero vector to every algorithm here.
inline constexpr double kTinyLength = 1e-300;
// An iteration (Newton, Gauss-Newton, bisection) has converged when its
// parameter step is at most this fraction of max(1, |parameter|): about five
// units in the last place, below which steps are rounding.
inline constexpr double kStepConverged = 1e-15;
// Parameters (range ends, knots, periods) computed two ways agree to this
// fraction of their size (at least 1); closer values are one value.
inline constexpr double kParameterRoundoff = 1e-12;
// Two directions a, b are parallel when |a x b|^2 <= kParallelSine2 |a|^2 |b|^2:
// the square of kAngleTolerance (below), for the test on squared lengths. Lines
// and circles through points use it; the planes and arcs of sketches test the
// sine itself against kAngleTolerance.
inline constexpr double kParallelSine2 = 1e-20;
// Tangents (Su, Sv, or C' and C'') whose Gram determinant E G - F^2 is at most
// this fraction of E G (an angle under 1e-12 rad) span no plane: the first
// fundamental form is singular to working precision, and curvatures that divide
// by it are refused.
inline constexpr double kTangentsParallelSine2 = 1e-24;
// A homogeneous pole whose weight is below this in magnitude has no Cartesian
// point: dividing by it would leave the range of doubles for any coordinate
// above 1e283. The freeform numerics skip or refuse such poles.
inline constexpr double kMinPoleWeight = 1e-25;

// Angles in radians that differ by at most this are one angle, and directions
// parallel or perpendicular within this angle are parallel or perpendicular: it
// bounds an angle difference, or the sine (cosine) of the angle between unit
// directions that still counts as parallel (perpendicular). On unit vectors it is
// the angle of kZeroVectorTolerance; kParallelSine2 is its square.
inline constexpr double kAngleTolerance = 1e-10;

// Two parameters (curve and knot parameters, limits, the parameters of data
// points) are one value when they differ by at most this: the default number
// tolerance, fixed for the numeric algorithms whose results must not follow
// the setting. Compared absolutely, on parameters of ranges near [0, 1].
inline constexpr double kParameterTolerance = 1e-10;

}  // namespace Orvo::Numera

// Length tolerance of the host (part units), its square, and the tolerance for
// comparing parameters and other plain numbers.
double EQ_ask_length_tolerance();
double EQ_ask_length_squared_tolerance();
double EQ_ask_number_tolerance();
double EQ_ask_systol();
// Setters refuse (raise) a tolerance that is not a finite positive number.
void EQ_set_length_tolerance(double tolerance);
void EQ_set_number_tolerance(double tolerance);
void EQ_reset_tolerances();
// |a - b| <= tolerance; false when any argument is not finite.
bool EQ_is_equal(double a, double b, double tolerance);

// The global modelling tolerance record: distance tolerance (part units) first,
// angular tolerance (degrees) second.
struct SRFC1_s {
    double distance_tolerance;
    double angular_tolerance;
};
extern SRFC1_s srfc1;

double TOLER_ask_distance_tol();
double TOLER_ask_angular_tol();  // degrees

// The kernel scale record: part lengths to kernel lengths, and back.
struct PXSFAC_s {
    double part_to_kernel;
    double kernel_to_part;
};
extern PXSFAC_s pxsfac;
// Sets both factors of pxsfac from the part-to-kernel factor (finite, positive).
void PXSFAC_set_part_to_kernel(double factor);
// The kernel-to-part factor of pxsfac.
double txsfac_read_tvzw();

// The library's evaluation mode: cu0007 answers it, cu0008 sets it (default 0).
int cu0007();
void cu0008(int mode);
