// Small questions the direction sources share about definitions and their scalars.
#pragma once

#include "bedrock/om.h"
#include "bedrock/om_cast.h"
#include "core/undoable.h"
#include "frames/dirr.h"
#include "docu/so.h"

namespace Orvo::Frames {

// The definition of the smart direction when it is of the class or a subclass,
// else null (0, plain objects and other kinds of definition included).
template <class Parms>
Parms* DefinitionOf(tag_t dirr) {
    if (dirr == NULL_TAG || !TAG_ask_tag_loaded(dirr) || !SO_is_so(dirr)) return nullptr;
    return OM::ObjectIfOfClass<Parms>(SO_ask_parms(dirr));
}

// A new smart direction of the definition class, its definition set up by
// `setUp`, then updated; all under one undo mark.
template <class Parms, class SetUp>
tag_t CreateWith(tag_t part, SO_update_option_t option, int classId, SetUp setUp) {
    return Core::RunUndoable([&] {
        const tag_t dirr = DIRR__create(part, classId);
        setUp(*static_cast<Parms*>(SO_ask_parms(dirr)));
        SO_update_called_from_create(dirr, option);
        return dirr;
    });
}

// The expression that a scalar follows, 0 for a scalar defined otherwise (or none).
tag_t ExpressionOfScalar(tag_t scalar);

}  // namespace Orvo::Frames
