// The records a rebuild hands its iterative fit: the call-back table, the
// termination record, the knot-insertion record and its knot-update record,
// made zeroed in host memory and filled from the caller's sets and limits and
// the driver's own copies. The records point into what they are given; freeing
// them frees the four blocks only.
#pragma once

#include "numerics/cnstr_fit.h"
#include "numerics/rebuild.h"

namespace Orvo::Numerics::Rebuild {

// What the driver passes into its records.
struct DriverInputs {
    const int* n_sets;                // per direction
    DATA_POINT_INFO** const* sets;    // the caller's, per direction
    DATA_POINT_INFO** const* copies;  // the driver's, per direction
    const int* saved_counts;          // saved iso-curve targets, per direction
    BCURVE_DATA** const* saved;
    const int* raise_degree;
    const int* max_degree;
    const int* max_spans;
    int continuity_option;
    BSURF_DATA** out;
};

struct DriverRecords {
    ITERATIVE_CNSTR_FIT_CB_INFO* cb = nullptr;
    REBUILD_TERMINATION_INFO* term = nullptr;
    REBUILD_KNOT_INSERT_INFO* insert = nullptr;
    REBUILD_KNOT_UPDATE_INFO* update = nullptr;
};

// The four records, filled for `fit`'s layout as it stands (its degrees and
// pole counts choose the knot insertion's gap factors).
DriverRecords MakeDriverRecords(CNSTR_FIT_INFO* fit, const DriverInputs& in);
// Frees the four blocks (what they point to stays) and nulls them.
void FreeDriverRecords(DriverRecords& records);

}  // namespace Orvo::Numerics::Rebuild
