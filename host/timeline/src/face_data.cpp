// The surface data of a kernel face.
#include "timeline/face_data.h"

#include "docutools/docutools.h"
#include "timeline/frec.h"

int get_face_data(int option, int kernel_face, int* type, double point[3], double normal[3]) {
    *type = 0;
    // Cleared together with the type before the checks, so both early error returns leave type 0
    // and zero vectors.
    for (int k = 0; k < 3; ++k) point[k] = normal[k] = 0.0;
    if (option != FACE_DATA_WITH_SENSE) return PX_ERROR_bad_value;
    // Only positive kernel tags are looked up; 0 and negative ones end as no kernel entity.
    const tag_t face = kernel_face > 0 ? pxlook(kernel_face) : NULL_TAG;
    if (face == NULL_TAG) return PX_ERROR_no_kernel_entity;
    return CM_get_face_data(face, type, point, normal);
}
