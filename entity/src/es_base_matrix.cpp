// Entity services of orientation matrices: creation in a part, the search for a
// matching one, and reading the elements.
#include "core/es_matrix.h"

#include <cmath>

#include "bedrock/error.h"
#include "core/matrix.h"
#include "core/matrix_match.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "numera/mtx.h"
#include "numera/wcs.h"

namespace {

constexpr double kTolerance = 1e-10;

}  // namespace

int ES_create_matrix_in_part(tag_t part, const double values[9], int mode, tag_t* matrix) {
    MTX3_s m;
    for (int i = 0; i < 9; ++i) m.m[i] = values[i];
    if (!MTX3_is_ortho_normal(&m))
        ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_ORTHONORMAL, "Input matrix is not orthonormal");
    const tag_t rmPart = PART_ask_rm_part_of_part(part);
    if (mode != ES_MATRIX_NEW) {
        const int matched = ES_ask_matrix_exists_in_part(rmPart, &m, mode, matrix);
        if (matched != 0) return matched;
    }
    *matrix = RM_part_create_matrix(rmPart, values);
    return ES_MATRIX_NEW;
}

void ES_create_matrix(const double values[9], tag_t* matrix) {
    ES_create_matrix_in_part(RM_ask_current_part(), values, ES_MATRIX_NEW, matrix);
}

void es5500(const double values[9], tag_t* matrix) { ES_create_matrix(values, matrix); }

int ES_ask_matrix_exists_in_part(tag_t part, const MTX3_s* values, int mode, tag_t* matrix) {
    const tag_t rmPart = PART_ask_rm_part_of_part(part);
    // The cycle's state and the match flag are kept apart: the record manager reads
    // the state back on every step.
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(rmPart, ES_MATRIX_TYPE, &state);
    for (tag_t candidate = RM_next_entity_of_type(rmPart, ES_MATRIX_TYPE, &state); candidate != NULL_TAG;
         candidate = RM_next_entity_of_type(rmPart, ES_MATRIX_TYPE, &state)) {
        MTX3_s elements;
        ES_ask_elements_of_matrix(candidate, elements.m);
        // The comparison may narrow the search's mode (2 to 1 on agreeing Z axes),
        // also for a candidate that is then skipped as not orthonormal: the rest
        // of the search compares under the narrowed mode.
        int match = 0;
        v1103(&mode, values->m, elements.m, &match);
        if (match && MTX3_is_ortho_normal(&elements)) {
            *matrix = candidate;
            return mode;
        }
    }
    *matrix = NULL_TAG;
    return 0;
}

void ES_ask_elements_of_matrix(tag_t matrix, double values[9]) {
    MATRIX_ask_matrix(matrix, reinterpret_cast<MTX3_s*>(values));
    ACOM_set_matrix(values);
}

void es5510(const tag_t* matrix, double values[9]) { ES_ask_elements_of_matrix(*matrix, values); }

void ES_ask_mtx3_of_matrix(tag_t matrix, MTX3_s* values) { MATRIX_ask_matrix(matrix, values); }

void ES_ask_data_of_matrix(tag_t matrix, MTX3_s* values) { ES_ask_mtx3_of_matrix(matrix, values); }

void ES__ask_real_data_of_matrix(tag_t matrix, double data[6]) { MATRIX_ask_raw_data(matrix, data); }

bool ES__is_real_data_of_matrix(tag_t matrix, const double data[6]) {
    double stored[6];
    MATRIX_ask_raw_data(matrix, stored);
    for (int i = 0; i < 6; ++i) {
        if (!(std::fabs(stored[i] - data[i]) <= kTolerance)) return false;
    }
    MTX3_s a, b;
    MTX3_init_no_check(stored, stored + 3, &a);
    MTX3_init_no_check(data, data + 3, &b);
    return MTX3_is_equal(&a, &b, kTolerance);
}
