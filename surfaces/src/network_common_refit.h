// The refit of one direction's curves of the network rebuild onto the
// common parameters the two directions share (network_common_refit.cpp),
// which the refit of the flagged curves (network_refit.cpp) runs for each
// direction it refits.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "calculus/records.h"
#include "owners.h"

namespace Orvo::Surfaces::NetworkFit {

// One direction's curves, what they must meet and how far they may be refitted.
struct CommonRefitInput {
    int count;                   // curves of the direction
    BCURVE_DATA** curves;        // in/out: the direction's scratch copies
    const unsigned char* refit;  // per curve: refitted (else kept as it is)
    BCURVE_DATA** maps;          // per curve, or null (the linear map)
    double*** table;             // per curve its crossing parameters
    int crossings;               // interior crossings per curve
    const double* common;        // their common parameters
    // Per curve k the values held at its ends and crossings, fixed point j
    // (0 the start, crossings + 1 the end) at held[(k * (crossings + 2) + j) * 3].
    const double* held;
    int degree;
    int knot_count;  // the direction's knot vector: its range is the common one
    const double* knots;
    int max_spans;  // 0 or less: no limit but the rounds
    // Start from the direction's knot vector (the union of kept curves'
    // knots, on which every curve is met) and only remove knots.
    bool from_united = false;
    std::vector<double> tolerances;
    // Per span [a, b] met so far, the refitted curves' targets at its data
    // samples and then at its check points (point i of curve f at
    // [(i * curves + f) * 3]): a span that a round leaves as it was is
    // sampled and checked at the same places again.
    mutable std::map<std::pair<double, double>, std::vector<double>> span_targets;
    // Evaluators over the curves and their maps as given (their span caches
    // serve the samples, which come in order along each span).
    mutable std::vector<HandlePtr> curve_handles, map_handles;
};

// Refits the flagged curves of `in` on one knot vector of the common
// parameter: 0 with the refitted curves replaced (their pole count in
// *poles_out; *met, when given, tells whether every refitted curve was met),
// -2 when a curve cannot be evaluated or fitted.
int RefitOnCommonParameters(const CommonRefitInput& in, int* poles_out, bool* met = nullptr);

}  // namespace Orvo::Surfaces::NetworkFit
