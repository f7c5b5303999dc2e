// The closest point of a kernel face through the kernel's range query.
#include "calculus/face_closest.h"

#include <cmath>

#include "bedrock/debug.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

// Asks the kernel for the point of a face nearest to a given part-space point, then evaluates the
// face's surface there for a normal. The query point is scaled to kernel units first and the
// answer scaled back at the end. Both outputs are written only after every step has succeeded, so
// a refusal leaves them as the caller had them.
int em700p(int kernel_face, const double point[3], double closest[3], double normal[3]) {
    TK_CLASS_t kind = TK_CLASS_null;
    if (TK_ENTITY_ask_class(kernel_face, &kind) != TK_ERROR_no_errors || kind != TK_CLASS_face)
        return RDEBUG_REFUSE(EM700P_NOT_FOUND, "em700p", "%d is no kernel face", kernel_face);
    if (!Orvo::Math::AllFinite(point, 3)) return RDEBUG_REFUSE(EM700P_NOT_FOUND, "em700p", "point not finite");
    TK_VECTOR_s at{
        {point[0] * pxsfac.part_to_kernel, point[1] * pxsfac.part_to_kernel, point[2] * pxsfac.part_to_kernel}};
    TK_range_o_s options{2,  TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum,
                         0.0};
    // The return code and the result are tested separately: a call without error may still report
    // that nothing was found.
    int result = 0;
    TK_range_1_r_s range{};
    if (TK_TOPOL_range_vector(kernel_face, &at, &options, &result, &range) != TK_ERROR_no_errors ||
        result != TK_range_found)
        return RDEBUG_REFUSE(EM700P_NOT_FOUND, "em700p", "no closest point on face %d", kernel_face);
    TK_ENTITY_t surface = 0;
    TK_UV_s uv{};
    // The evaluation needs somewhere to put the point even with no derivatives asked for; the
    // answer itself comes from the range query.
    TK_VECTOR_s p[1];
    TK_VECTOR_s n{};
    if (TK_FACE_ask_surf(kernel_face, &surface) != TK_ERROR_no_errors ||
        TK_SURF_parameterise_vector(surface, &range.end.vector, &uv) != TK_ERROR_no_errors ||
        TK_SURF_eval_with_normal(surface, uv, 0, 0, p, &n) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(EM700P_NOT_FOUND, "em700p", "no normal of face %d at its closest point", kernel_face);
    double unit[3];
    if (!Orvo::Math::Unit(n.coord, Orvo::Numera::kZeroVectorTolerance, unit))
        return RDEBUG_REFUSE(EM700P_NOT_FOUND, "em700p", "degenerate normal of face %d", kernel_face);
    for (int i = 0; i < 3; ++i) {
        // Only the position carries a length unit; the normal is already of length one and is
        // copied unscaled.
        closest[i] = range.end.vector.coord[i] * pxsfac.kernel_to_part;
        normal[i] = unit[i];
    }
    return 0;
}
