// Tolerances, the modelling tolerance record, the kernel scale record and the
// evaluation mode of the mathematics library.
#include "numera/tol.h"

#include <cmath>

#include "bedrock/error.h"
#include "errors.h"

namespace {
constexpr double kDefaultLengthTolerance = 1e-5;
constexpr double kDefaultNumberTolerance = 1e-10;
constexpr double kSystemTolerance = 1e-10;

// Shared by every caller: a setter changes what later queries answer until EQ_reset_tolerances
// puts both defaults back. That reset leaves g_mode, srfc1 and pxsfac as they are.
double g_length_tolerance = kDefaultLengthTolerance;
double g_number_tolerance = kDefaultNumberTolerance;
int g_mode = 0;

void check_positive(double value, const char* what) {
    // The finiteness test is needed for NaN, which would slip past value <= 0.0 because
    // comparisons with NaN are false.
    if (!std::isfinite(value) || value <= 0.0)
        ERROR_raise(__FILE__, __LINE__, Orvo::Numera::kBadToleranceCode, "%s must be a finite positive number, not %g",
                    what, value);
}
}  // namespace

SRFC1_s srfc1 = {0.01, 0.5};
PXSFAC_s pxsfac = {0.001, 1000.0};

double EQ_ask_length_tolerance() { return g_length_tolerance; }
double EQ_ask_length_squared_tolerance() { return g_length_tolerance * g_length_tolerance; }
double EQ_ask_number_tolerance() { return g_number_tolerance; }
double EQ_ask_systol() { return kSystemTolerance; }

void EQ_set_length_tolerance(double tolerance) {
    check_positive(tolerance, "Length tolerance");
    g_length_tolerance = tolerance;
}

void EQ_set_number_tolerance(double tolerance) {
    check_positive(tolerance, "Number tolerance");
    g_number_tolerance = tolerance;
}

void EQ_reset_tolerances() {
    g_length_tolerance = kDefaultLengthTolerance;
    g_number_tolerance = kDefaultNumberTolerance;
}

// The bound is inclusive, so a tolerance of 0 asks for exact equality. Two infinities of the same
// sign compare unequal, since their difference is NaN.
bool EQ_is_equal(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;  // false for any NaN
}

double TOLER_ask_distance_tol() { return srfc1.distance_tolerance; }
double TOLER_ask_angular_tol() { return srfc1.angular_tolerance; }

// Sets both fields together so that they stay reciprocals: a factor of 0.001 gives 1000 for
// kernel_to_part. The check runs first and also keeps zero out of the division.
void PXSFAC_set_part_to_kernel(double factor) {
    check_positive(factor, "Part-to-kernel factor");
    pxsfac.part_to_kernel = factor;
    pxsfac.kernel_to_part = 1.0 / factor;
}

double txsfac_read_tvzw() { return pxsfac.kernel_to_part; }

int cu0007() { return g_mode; }
void cu0008(int mode) { g_mode = mode; }
