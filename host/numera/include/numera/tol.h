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
// Fixed comparison limits of the whole library: directions are equal when their
// squared difference is at most kDirectionSquaredTolerance; matrices and scales
// when every element differs by at most kMatrixTolerance.
#pragma once

namespace Orvo::Numera {
inline constexpr double kDirectionSquaredTolerance = 1e-20;
inline constexpr double kMatrixTolerance = 1e-10;
// Vectors shorter than this cannot be unitised (the value callers pass to VEC3_unitize).
inline constexpr double kZeroVectorTolerance = 1e-10;
// Smallest magnitude of the homogeneous w of a point mapping.
inline constexpr double kMinHomogeneousW = 1e-19;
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
