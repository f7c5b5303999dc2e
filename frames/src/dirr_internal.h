// Small questions the direction sources share about definitions and their scalars.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

namespace Orvo::Frames {

// The definition of the smart direction when it is of the class or a subclass,
// else null (0, plain objects and other kinds of definition included).
template <class Parms>
Parms* DefinitionOf(tag_t dirr) {
    if (dirr == NULL_TAG || !TAG_ask_tag_loaded(dirr) || !SO_is_so(dirr)) return nullptr;
    SO_parms* parms = SO_ask_parms(dirr);
    return parms && OM::IsSubClass(parms->GetClassId(), Parms::ThisClassId) ? static_cast<Parms*>(parms) : nullptr;
}

// The expression that a scalar follows, 0 for a scalar defined otherwise (or none).
tag_t ExpressionOfScalar(tag_t scalar);

}  // namespace Orvo::Frames
