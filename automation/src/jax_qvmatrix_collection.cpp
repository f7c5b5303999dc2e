// "QVMatrixCollection": the matrices of a part, made from nine numbers or from a
// journal identifier, and walked.
#include <cmath>
#include <cstdio>

#include "automation/ja_protocol.h"
#include "automation/ja_qvmatrix_collection.h"
#include "bedrock/ustring.h"
#include "core/es_matrix.h"
#include "core/matrix.h"
#include "docu/es.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"

namespace {

// Entity type of orientation matrices.
// How far a journal identifier's axes may be from unit length and from
// perpendicular. X is measured by its length, Y by its squared length.
constexpr double kUnitTolerance = 2e-6;
constexpr double kPerpendicularTolerance = 4e-6;

}  // namespace

int JAX_MATRIX_create(tag_t object, const MTX3_s* element, tag_t* matrix) {
    if (!MTX3_is_ortho_normal(element)) return JA_ERR_NOT_ORTHONORMAL;
    ES_create_matrix_in_part(object, element->m, ES_MATRIX_NEW, matrix);
    return 0;
}

// The identifier is not looked up among the part's objects: it is "WCS" (the part's
// work coordinate system) or the matrix's X and Y axes as six numbers
// (MATRIX::GetSid), from which a new matrix of the part is made each time.
int JAX_MATRIX_find_object(tag_t object, const TEXT_s* sid, tag_t* matrix) {
    *matrix = NULL_TAG;
    const Orvo::UString text(sid ? sid->utf8 : nullptr);
    if (text == Orvo::UString("WCS")) {
        // The part's own work coordinate system (every part has one).
        const tag_t part = PART_ask_part_of_object(object);
        *matrix = part != NULL_TAG ? PART_ask_wcs_matrix(part) : NULL_TAG;
        return *matrix != NULL_TAG ? 0 : JA_ERR_NOT_FOUND;
    }
    double v[6];
    if (std::sscanf(text.utf8_str(), "%lg %lg %lg %lg %lg %lg", v, v + 1, v + 2, v + 3, v + 4, v + 5) < 6)
        return JA_ERR_NOT_FOUND;
    MTX3_s m;
    double length = 0.0;
    if (!VEC3_unitize(v, Orvo::Numera::kZeroVectorTolerance, &length, m.m) || std::fabs(length - 1.0) > kUnitTolerance)
        return JA_ERR_NOT_FOUND;
    double* y = v + 3;
    if (std::fabs(Orvo::Math::Dot(y, y) - 1.0) > kUnitTolerance) return JA_ERR_NOT_FOUND;
    const double xy = Orvo::Math::Dot(m.m, y);
    if (std::fabs(xy) > kPerpendicularTolerance) return JA_ERR_NOT_FOUND;
    for (int i = 0; i < 3; ++i) y[i] -= xy * m.m[i];
    if (!VEC3_unitize(y, Orvo::Numera::kZeroVectorTolerance, &length, m.m + 3)) return JA_ERR_NOT_FOUND;
    Orvo::Math::Cross(m.m, m.m + 3, m.m + 6);
    ES_create_matrix_in_part(object, m.m, ES_MATRIX_NEW, matrix);
    return 0;
}

#ifdef FIGUR_OLDER_BUILD
// The older build takes the identifier as 8-bit text, whose bytes are looked up as
// they are.
int JAX_MATRIX_find_object(tag_t object, const char* sid, tag_t* matrix) {
    const TEXT_s text{sid};
    return JAX_MATRIX_find_object(object, &text, matrix);
}
#endif

int JAX_MATRIX_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, ES_MATRIX_TYPE, tag, state);
}
