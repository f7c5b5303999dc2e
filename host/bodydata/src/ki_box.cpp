// The box of a kernel entity.
#include "bodydata/ki_box.h"

#include <algorithm>

#include "bodydata/ki.h"
#include "ki_internal.h"
#include "tvkernel/tvkernel.h"

// The null check must precede the clearing, which writes all six values. Clearing before the
// kernel is asked means a failed query leaves a box of zeros.
int KI_enbxen(int entity, double box[6]) {
    using Orvo::BodyData::KiResult;
    if (!box) return KiResult("KI_enbxen", KI_ERROR_bad_argument);
    std::fill(box, box + 6, 0.0);
    TK_BOX_s found{};
    if (TK_TOPOL_find_box(entity, &found) != TK_ERROR_no_errors) return KiResult("KI_enbxen", KI_ERROR_wrong_entity);
    std::copy(found.coord, found.coord + 6, box);
    return KiResult("KI_enbxen", KI_ERROR_none);
}
