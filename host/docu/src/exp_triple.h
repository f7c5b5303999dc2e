// What the vector and point expressions share: their value is three finite
// numbers, written element by element through the object manager (logged for undo).
#pragma once

#include <cmath>

#include "bedrock/om.h"

namespace Orvo::Docu {

inline bool IsFiniteTriple(const double* value) {
    return value && std::isfinite(value[0]) && std::isfinite(value[1]) && std::isfinite(value[2]);
}

inline void WriteTriple(OM::Object* exp, const OM::AttributeId& attribute, const double value[3]) {
    for (int i = 0; i < 3; ++i) OM_set_real_elem(exp, attribute, i, value[i]);
}

}  // namespace Orvo::Docu
