// The routing settings, kept per process.
#include "piping/route_settings.h"

#include <cmath>

namespace {
double g_lengthTolerance = ROUTE_DEFAULT_LENGTH_TOLERANCE;
bool g_relaxLockedLength = false;
// Null until a direction is set; setting the null tag clears it again.
tag_t g_downDirection = NULL_TAG;
}  // namespace

double ROUTE_ask_length_tolerance() { return g_lengthTolerance; }

bool ROUTE_ask_prefs_update_error_option() { return g_relaxLockedLength; }

bool ROUTE_set_length_tolerance(double tolerance) {
    // NaN compares false with 0.0 and infinity exceeds it, so the sign test alone would accept
    // both. A refused value leaves the earlier tolerance in force.
    if (!std::isfinite(tolerance) || tolerance <= 0.0) return false;
    g_lengthTolerance = tolerance;
    return true;
}

void ROUTE_set_prefs_update_error_option(bool relax) { g_relaxLockedLength = relax; }

tag_t ROUTE_ask_prefs_down_dir() { return g_downDirection; }

void ROUTE_set_prefs_down_dir(tag_t direction) { g_downDirection = direction; }
