// Counts, knots and weighted poles of B-curve entities, and B-curve entities
// made from poles and knots or from definition data (docutools/bcurve_makers.h).
#include "docutools/bcurve_makers.h"

#include <algorithm>

#include "calculus/bcdf_fits.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docu/rm.h"

namespace {

// The entity's record, freed with the scope.
struct Record {
    // The lookup hands over a record that this scope must free, or null when the entity holds no
    // readable B-curve, so callers test `data` before using it.
    explicit Record(tag_t curve) : data(PX_ask_bcurve_of_entity(curve)) {}
    ~Record() {
        if (data) ev0952(data);
    }
    // A copy would share the pointer, and both destructors would free the same record.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    BCURVE_DATA* data;
};

}  // namespace

int es0911(tag_t curve, int* poleCount, int* order, int* periodic) {
    *poleCount = *order = *periodic = 0;
    // The counts stay zero when this lookup fails.
    const Record record(curve);
    if (!record.data) return PX_ERROR_wrong_type;
    *poleCount = record.data->pole_count;
    *order = record.data->order;
    *periodic = record.data->closure == 1 ? 1 : 0;
    return 0;
}

// The caller's arrays must hold pole_count + order knots and 4 * pole_count pole values; es0911
// gives both counts beforehand.
int es0910(tag_t curve, double* knots, double* poles) {
    const Record record(curve);
    if (!record.data) return PX_ERROR_wrong_type;
    const BCURVE_DATA& r = *record.data;
    std::copy(r.knots, r.knots + r.pole_count + r.order, knots);
    for (int i = 0; i < r.pole_count; ++i) {
        const double* h = r.poles + 4 * i;
        // The record keeps poles multiplied by their weight, so a stored (2, 4, 6, 2) comes out as
        // (1, 2, 3) with weight 2. es0900 does the reverse.
        for (int d = 0; d < 3; ++d) poles[4 * i + d] = h[d] / h[3];
        poles[4 * i + 3] = h[3];
    }
    return 0;
}

int BC_create_bcurve(int order, int count, const double* knots, const double* poles, tag_t* curve) {
    return es0900(order, count, 0, knots, poles, curve);
}

int BC_create_exact(BCDF_s* data, int keepData, tag_t* curve) {
    *curve = NULL_TAG;
    CALC_CURVE_struct_s* exact = data ? BCEV_create_exact(data) : nullptr;
    if (!exact) return PX_ERROR_bad_value;
    unsigned int made = NULL_TAG;
    const int status = BC_generate_eid(exact, nullptr, 0, &made);
    // The evaluator is released before the status is looked at, so failure does not leak it.
    evcrvf(exact);
    if (status != 0) return status;
    if (keepData == 1) {
        if (const int kept = BC_store_df_data(made, data); kept != 0) {
            // An entity whose definition data could not be stored is deleted, so the caller gets
            // either both or nothing.
            OM_delete_object_of_tag(made);
            return kept;
        }
    }
    *curve = made;
    return 0;
}
