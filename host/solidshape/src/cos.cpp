// Curves on surfaces: none exist in this host (see the header).
#include "solidshape/cos.h"

bool COS_is_cos_curve(tag_t) { return false; }

int COS_ask_faces_of_cos_curve(tag_t, int* n_faces, tag_t** faces) {
    if (n_faces) *n_faces = 0;
    if (faces) *faces = nullptr;
    return 0;
}

int COS_determine_constraint_type(tag_t, tag_t direction, tag_t magnitude, tag_t curvature) {
    if (direction == NULL_TAG) return 0;
    if (curvature != NULL_TAG) return magnitude != NULL_TAG ? 4 : 3;
    return magnitude != NULL_TAG ? 2 : 1;
}
