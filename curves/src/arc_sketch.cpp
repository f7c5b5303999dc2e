// The arc maker the sketch library's three-point arcs use: a new matrix of the
// arc's plane and a plain arc entity on it, made together: an arc that is
// refused leaves no matrix behind.
#include "core/es_arc.h"
#include "core/es_matrix.h"
#include "core/undoable.h"
#include "curves/arc_services.h"

tag_t ARC_make_sketch_arc(tag_t part, const double rows[9], const double data[6]) {
    return Orvo::Core::RunUndoable([&] {
        tag_t matrix = NULL_TAG, arc = NULL_TAG;
        ES_create_matrix_in_part(part, rows, ES_MATRIX_NEW, &matrix);
        ES_create_arc_in_part(part, data, matrix, &arc);
        return arc;
    });
}
