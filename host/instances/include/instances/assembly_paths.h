// Paths between part occurrences of an assembly tree and the explosion queries
// that assembly contexts need: the lowest common ancestor of two part
// occurrences with the paths up to it, the override that places a part
// occurrence, the instance path of a part occurrence with a filter, whether a
// tree is loaded, and the shadow part occurrences of explosions (their real part
// occurrence, explosion and displacement).
#pragma once

#include "bedrock/om.h"
#include "instances/occ.h"

// The lowest common ancestor part occurrence of two part occurrences of one
// tree, with the instance paths (bottom first) from each up to it (an empty path
// when the part occurrence is the ancestor itself). 0, and null paths, when they
// lie in different trees. `includeOverrides` is kept for the callers' signature:
// overrides do not change which part occurrence is the ancestor. The caller
// deletes the paths.
tag_t OCC_find_common_ancestor(tag_t from, tag_t to, bool includeOverrides, OCC_instance_path** up,
                               OCC_instance_path** down);

// The override that places the part occurrence's instance, asked along its full
// path to the root: with `anyLevel` the override of the highest assembly above it,
// else only one held by the root part; 0 when none (and for the root itself).
tag_t OCC_ask_override(tag_t partOcc, int anyLevel);

// The instances from the part occurrence up to its root (bottom first) that the
// filter accepts (a null filter accepts all); the matcher, when given and
// answering non-zero for an instance, ends the path there (the instance
// included). The root occurrence gives an empty path.
using OCC_instance_filter_fn = bool (*)(tag_t instance, void* data);
using OCC_instance_matcher_fn = int (*)(tag_t instance, void* data);
OCC_instance_path* OCC_build_instance_path(tag_t partOcc, OCC_instance_filter_fn filter, void* filterData,
                                           OCC_instance_matcher_fn matcher, void* matcherData);

// Whether the part occurrences of the occurrence part are there to walk: the
// occurrence part is loaded and its root is a loaded part occurrence.
bool OCC_are_part_occurrences_loaded(tag_t occPart);

// ---- Shadow part occurrences of explosions -------------------------------------------------

// The occurrence part of the assembly that the explosion belongs to.
tag_t OCC_ask_occ_part_of_shadow_part(tag_t explosion);
// The explosion of a shadow part occurrence; 0 for anything else.
tag_t OCC_ask_shadow_part_of_occ(tag_t occurrence);
// The real part occurrence of a shadow part occurrence; any other tag itself.
tag_t OCC_ask_real_occurrence(tag_t occurrence);
// The shadow part occurrence of a part occurrence in the explosion; 0 when the
// explosion has none for it (nothing is made).
tag_t OCC_find_shadow_part_occ(tag_t explosion, tag_t partOcc);
// The displacement of a shadow part occurrence (applied after its real part
// occurrence's own transform, in the coordinates of the explosion's assembly);
// false, and the identity, for anything else.
bool OCC_ask_shadow_transform(tag_t shadowPartOcc, double transform[16]);
// A transform given in the coordinates of the tree's root brought into those of
// the part occurrence: T⁻¹ · M · T, with T the part occurrence's transform.
void OCC_untrans_xform_to_part_occ(const double transform[16], tag_t partOcc, double out[16]);

// Warns (a note on the host's log) about each loaded instance of the list that
// places an initially transient part: a link through it holds tags that the next
// build of that part will not give again. `count` instances, the first `upLength`
// of them an up path, the rest a down path; `part` is the part that keeps the
// link. The last argument is unused. Returns the number of warnings.
int PART_warn_transient_part_reference(tag_t part, int count, int upLength, const tag_t* instances, const void* unused);
