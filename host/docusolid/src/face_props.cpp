// Face parameters of a position and face points at parameters, through the
// kernel face linked to the host face.
#include "docusolid/face_props.h"

#include <algorithm>

#include "bedrock/debug.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

// Converts between positions and face parameters, and gets a normal at a position by chaining both
// steps: MODL_ask_face_parm finds uv, then MODL_ask_face_props evaluates there. Outputs are zeroed
// before the other checks, so a refused call leaves zeros rather than old values. Errors come back
// as nonzero codes.
int MODL_ask_face_parm(tag_t face, const double point[3], double uv[2]) {
    if (!uv) return RDEBUG_REFUSE(MODL_ERR_bad_value, __func__, "uv null");
    uv[0] = uv[1] = 0.0;
    if (!point || !Orvo::Math::AllFinite(point, 3))
        return RDEBUG_REFUSE(MODL_ERR_bad_value, __func__, "point null or not finite");
    const int kernelFace = ES_solid_ask_tavrid_tag(face);
    TK_ENTITY_t surface = 0;
    if (kernelFace == 0 || TK_FACE_ask_surf(kernelFace, &surface) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(MODL_ERR_no_face, __func__, "face %u has no kernel face with a surface", face);
    // The kernel works in its own length unit, so the point is scaled first; the parameters found
    // are returned unscaled.
    const double k = pxsfac.part_to_kernel;
    const TK_VECTOR_s position{{point[0] * k, point[1] * k, point[2] * k}};
    TK_UV_s found{};
    if (TK_ERROR_t err = TK_SURF_parameterise_vector(surface, &position, &found))
        return RDEBUG_REFUSE(MODL_ERR_failed, __func__, "face %u: no parameters (%d)", face, err);
    uv[0] = found.param[0];
    uv[1] = found.param[1];
    return 0;
}

int MODL_ask_face_props(tag_t face, const double uv[2], double point[3], double su[3], double sv[3], double normal[3]) {
    for (double* out : {point, su, sv, normal})
        if (out) std::fill(out, out + 3, 0.0);
    if (!uv || !point || !Orvo::Math::AllFinite(uv, 2))
        return RDEBUG_REFUSE(MODL_ERR_bad_value, __func__, "uv or point null, or uv not finite");
    double values[9], unitNormal[3];
    int error = 0;
    // Derivatives are requested when either su or sv is wanted.
    pxeval2(&face, &uv[0], &uv[1], 1, su || sv, normal != nullptr, nullptr, values, unitNormal, &error);
    if (error == PX_ERROR_no_kernel_entity || error == PX_ERROR_wrong_type)
        return RDEBUG_REFUSE(MODL_ERR_no_face, __func__, "entity %u is no face of the kernel (%d)", face, error);
    if (error != 0)
        return RDEBUG_REFUSE(MODL_ERR_failed, __func__, "face %u at (%g, %g): %d", face, uv[0], uv[1], error);
    // The values lie in threes: the point at 0 to 2, su at 3 to 5, sv at 6 to 8.
    std::copy(values, values + 3, point);
    if (su) std::copy(values + 3, values + 6, su);
    if (sv) std::copy(values + 6, values + 9, sv);
    if (normal) std::copy(unitNormal, unitNormal + 3, normal);
    return 0;
}

int MDL_CMP_ask_face_normal_at_point(tag_t face, const double point[3], double normal[3]) {
    if (!normal) return RDEBUG_REFUSE(MODL_ERR_bad_value, __func__, "normal null");
    // Cleared here because a failure in MODL_ask_face_parm returns before MODL_ask_face_props
    // could clear it.
    std::fill(normal, normal + 3, 0.0);
    double uv[2], on[3];
    if (const int code = MODL_ask_face_parm(face, point, uv)) return code;
    // The evaluated point is discarded, but MODL_ask_face_props refuses a null one.
    return MODL_ask_face_props(face, uv, on, nullptr, nullptr, normal);
}
