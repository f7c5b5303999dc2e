// Sewing faces into sheet bodies through the kernel, with the tolerance taken
// from part lengths into kernel lengths.
#include "solidshape/secsrf.h"

#include <cmath>

#include "bedrock/debug.h"
#include "numera/tol.h"
#include "tvkernel/tvkernel.h"

int SECSRF__mk_sewed_sheet(int face_count, const int* faces, double tolerance, int* sheet, int* n_sheets) {
    if (sheet) *sheet = 0;
    if (n_sheets) *n_sheets = 0;
    if (face_count < 1 || !faces || !sheet || !n_sheets || !std::isfinite(tolerance) || !(tolerance > 0.0))
        return RDEBUG_REFUSE(1, __func__, "%d faces, tolerance %g, or an output null", face_count, tolerance);
    TK_ENTITY_t body = 0;
    int count = 0;
    if (TK_ERROR_t err = TK_FACE_sew(face_count, faces, tolerance * pxsfac.part_to_kernel, &body, &count))
        return RDEBUG_REFUSE(2, __func__, "the kernel did not sew %d faces (%d)", face_count, err);
    *sheet = body;
    *n_sheets = count;
    return 0;
}
