// Point, normal and bending sense of a face, through the kernel face linked to
// the host face.
#include "docusolid/srf_props.h"

#include <algorithm>

#include "bedrock/debug.h"
#include "docusolid/face_props.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

// The second-order evaluation of txeval2: S, Su, Suu, Sv, Suv, Suuv, Svv, ...
constexpr int kOrder = 2;
constexpr int kSu = 1, kSuu = 2, kSv = 3, kSvv = 6;

// Normal curvature along one parameter direction; 0 when the direction has no
// extent there.
double NormalCurvature(const double* d1, const double* d2, const double normal[3]) {
    const double squared = Orvo::Math::Dot(d1, d1);
    if (squared <= Orvo::Numera::kZeroVectorTolerance * Orvo::Numera::kZeroVectorTolerance) return 0.0;
    return Orvo::Math::Dot(d2, normal) / squared;
}

}  // namespace

int SRF_PROPS_ask_normal(int kernelFace, tag_t face, const double uv[2], double point[3], double normal[3],
                         int* orientation) {
    for (double* out : {point, normal})
        if (out) std::fill(out, out + 3, 0.0);
    if (orientation) *orientation = 0;
    if (!uv || !point || !normal || !orientation || !Orvo::Math::AllFinite(uv, 2))
        return RDEBUG_REFUSE(MODL_ERR_bad_value, __func__, "null argument, or uv not finite");
    TK_LOGICAL_t valid = 0;
    if (kernelFace <= 0 || TK_ENTITY_is(kernelFace, &valid) != TK_ERROR_no_errors || !valid)
        return RDEBUG_REFUSE(MODL_ERR_no_face, __func__, "kernel face %d of face %u is not valid", kernelFace, face);
    constexpr int kValues = 3 * (kOrder + 1) * (kOrder + 1);
    double values[kValues], unitNormal[3];
    int error = 0;
    txeval2(&face, &uv[0], &uv[1], kOrder, values, unitNormal, &error);
    if (error == PX_ERROR_no_kernel_entity || error == PX_ERROR_wrong_type)
        return RDEBUG_REFUSE(MODL_ERR_no_face, __func__, "entity %u is no face of the kernel (%d)", face, error);
    if (error != 0)
        return RDEBUG_REFUSE(MODL_ERR_failed, __func__, "face %u at (%g, %g): %d", face, uv[0], uv[1], error);
    const double bend = NormalCurvature(values + 3 * kSu, values + 3 * kSuu, unitNormal) +
                        NormalCurvature(values + 3 * kSv, values + 3 * kSvv, unitNormal);
    std::copy(values, values + 3, point);
    std::copy(unitNormal, unitNormal + 3, normal);
    *orientation = bend < 0.0 ? 1 : 0;
    return 0;
}
