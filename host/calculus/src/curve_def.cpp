// Curve definitions of the evaluator library: make, copy, free.
#include "calculus/curve_def.h"

#include "bedrock/debug.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"

// Keeps a curve's entity tag together with the kind of its evaluator handle in a small heap
// record. Creation refuses a zero tag or an unlisted kind, while copying takes both fields over
// without checking them again. Both go through one allocation helper, whose owner string
// df_curve_free must pass again on release.
struct CURVE_DEF {
    unsigned int tag;  // the curve entity
    int32_t type;      // kind of its evaluator handle
};

namespace {

constexpr const char* kOwner = "ev";

bool IsHandleKind(int32_t type) {
    switch (type) {
    case CALC_CURVE_LINE:
    case CALC_CURVE_ARC:
    case CALC_CURVE_CONIC:
    case CALC_CURVE_BCURVE:
    case CALC_CURVE_KERNEL:
    case CALC_CURVE_CALLBACK: return true;
    default: return false;
    }
}

CURVE_DEF* NewDefinition(unsigned int tag, int32_t type) {
    auto* definition = static_cast<CURVE_DEF*>(evallo(sizeof(CURVE_DEF), kOwner));
    definition->tag = tag;
    definition->type = type;
    return definition;
}

}  // namespace

CURVE_DEF* df_curve_initialize(unsigned int tag, int32_t type) {
    if (tag == 0) return RDEBUG_REFUSE(nullptr, __func__, "null tag");
    if (!IsHandleKind(type)) return RDEBUG_REFUSE(nullptr, __func__, "type %d is no curve handle kind", type);
    return NewDefinition(tag, type);
}

// The copy is an allocation of its own, so it and the original each need their own df_curve_free.
CURVE_DEF* df_copy_curve(const CURVE_DEF* definition) {
    if (!definition) return RDEBUG_REFUSE(nullptr, __func__, "null definition");
    return NewDefinition(definition->tag, definition->type);
}

void df_curve_free(CURVE_DEF* definition) {
    if (definition) evfree(definition, kOwner);
}
