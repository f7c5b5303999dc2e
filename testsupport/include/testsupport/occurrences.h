// Assemblies in a test: a part placed in another, and the occurrence of an object
// of the placed part.
#pragma once

#include "instances/occ.h"

namespace testsupport {

// The part occurrence of `instance` under the root of `assembly`'s tree (null if none).
inline tag_t PartOccurrenceOf(tag_t assembly, tag_t instance) {
    const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assembly));
    for (tag_t partOcc : OCC_ask_children_of_part_occ(root))
        if (OCC_ask_instance_of_part_occ(partOcc) == instance) return partOcc;
    return NULL_TAG;
}

// Places `child` in `assembly` by the transform (row-major 4x4) under the instance
// name; returns the child's part occurrence in the assembly's tree (null if none).
inline tag_t PlaceInAssembly(tag_t assembly, tag_t child, const double transform[16], const char* name) {
    return PartOccurrenceOf(assembly, OCC_create_instance(assembly, child, transform, name));
}

// The occurrence of `object` of `child` once `child` is placed in `assembly`
// moved by (dx, 0, 0).
inline tag_t OccurrenceIn(tag_t assembly, tag_t child, tag_t object, double dx) {
    const double move[16] = {1, 0, 0, dx, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t partOcc = PlaceInAssembly(assembly, child, move, "child");
    return partOcc == NULL_TAG ? NULL_TAG : OCC_establish_occurrence(partOcc, object);
}

}  // namespace testsupport
