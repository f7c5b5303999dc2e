// The work occurrence's view of part occurrences.
#include "instances/assy_work_occ.h"

#include "docu/part.h"
#include "instances/occ.h"

// Lets a part occurrence through when it is the work occurrence, lies below it, or no work
// occurrence is set; otherwise answers 0.
tag_t ASSY_get_occ_in_work_occ(tag_t partOcc) {
    if (!OCC_is_part_occurrence(partOcc)) return NULL_TAG;
    const tag_t work = CONTEXT_ask_work_occ();
    if (work == NULL_TAG) return partOcc;
    for (tag_t o = partOcc; o != NULL_TAG; o = OCC_ask_parent_part_occ(o))
        if (o == work) return partOcc;
    return NULL_TAG;
}
