// Curves on surfaces: none exist in this host (see the header).
#include "solidshape/cos.h"

bool COS_is_cos_curve(tag_t) { return false; }

int COS_ask_faces_of_cos_curve(tag_t, int* n_faces, tag_t** faces) {
    if (n_faces) *n_faces = 0;
    if (faces) *faces = nullptr;
    return 0;
}
