// An entity occurrence remapped into another part occurrence.
#include "instances/occ_remap.h"

#include "bedrock/debug.h"
#include "instances/occ.h"

// Carries an entity occurrence over to another part occurrence: the instance path of its own part
// occurrence is followed again below workOcc, and the same prototype is given its occurrence
// there.
tag_t OCC_remap_occurrence(tag_t workOcc, tag_t root, tag_t object) {
    if (workOcc == NULL_TAG || !OCC_is_part_occurrence(workOcc) || !OCC_is_entity_occurrence(object))
        return RDEBUG_REFUSE(NULL_TAG, "OCC_remap_occurrence", "no part occurrence %u or entity occurrence %u", workOcc,
                             object);
    const tag_t positioning = OCC_ask_part_occurrence(object);
    // Climbs to the occurrence without a parent, which must be the given root.
    tag_t top = positioning;
    while (const tag_t parent = OCC_ask_parent_part_occ(top)) top = parent;
    if (top != root)
        return RDEBUG_REFUSE(NULL_TAG, "OCC_remap_occurrence", "occurrence %u is not in the tree of %u", object, root);
    const OCC_instance_path_ptr path(OCC_build_ipath_of_part_occ(positioning));
    // No occurrence is established before the whole path has been found below workOcc.
    const tag_t mapped = OCC_map_part_occ_using_ipath(workOcc, path.get());
    if (mapped == NULL_TAG)
        return RDEBUG_REFUSE(NULL_TAG, "OCC_remap_occurrence", "the path of %u leaves the tree below %u", object,
                             workOcc);
    return OCC_establish_occurrence(mapped, OCC_ask_prototype_of_occ(object));
}
