#include "solidops/find_utils.h"

#include "tvkernel/tvkernel.h"

namespace Orvo::ModlDirect::FindUtils {

namespace {
// The options of the blend record query: the version the kernel reads, and a
// tolerance and option code it accepts without using them.
constexpr TK_FACE_find_blend_unders_o_s kUndersOptions{2, 1e-6, 24330};
}  // namespace

bool IsBlend(int kernelFace) {
    if (kernelFace == 0) return false;
    TK_LOGICAL_t alive = 0;
    if (TK_ENTITY_is(kernelFace, &alive) != TK_ERROR_no_errors || !alive) return false;
    TK_FACE_find_blend_unders_r_s result{};
    if (TK_FACE_find_blend_unders(kernelFace, &kUndersOptions, &result) != TK_ERROR_no_errors) return false;
    const bool blend = result.n_groups > 0;
    TK_FACE_find_blend_unders_r_f(&result);
    return blend;
}

}  // namespace Orvo::ModlDirect::FindUtils
