// Small questions the direction sources share about definitions and their scalars.
#include "dirr_internal.h"

#include "docu/so.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"

namespace Orvo {

tag_t Frames::ExpressionOfScalar(tag_t scalar) {
    if (scalar == NULL_TAG || !TAG_ask_tag_loaded(scalar) || !SO_is_so(scalar)) return NULL_TAG;
    SO_parms* parms = SO_ask_parms(scalar);
    return parms && OM::IsSubClass(parms->GetClassId(), SCALAR_exp_parmsClassId) ? SCALAR_ask_exp(scalar) : NULL_TAG;
}

}  // namespace Orvo
