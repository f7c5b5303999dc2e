// Paths between part occurrences, overrides of part occurrences, filtered
// instance paths and the shadow part occurrences of explosions.
#include "instances/assembly_paths.h"

#include <algorithm>
#include <vector>

#include "bedrock/error.h"
#include "docu/part.h"
#include "docu/qk_reference.h"
#include "instances/positions.h"
#include "occ_internal.h"

using namespace Orvo;
using Orvo::Instances::As;
using Orvo::Instances::Need;

namespace {

// The part occurrences from `partOcc` up to its root, the part occurrence first.
std::vector<tag_t> Chain(tag_t partOcc) {
    std::vector<tag_t> chain;
    // The start itself is entry 0 and the root is the last entry, so a chain has at least one
    // entry. OCC_find_common_ancestor relies on that when it calls back() and when it indexes the
    // result.
    for (auto* o = Need<OCC_part_occurrence>(partOcc, "a part occurrence"); o; o = As<OCC_part_occurrence>(o->m_parent))
        chain.push_back(OM_ask_object_tag(o));
    return chain;
}

// The instances of the first `count` part occurrences of a chain (bottom first).
OCC_instance_path* PathOfChain(const std::vector<tag_t>& chain, std::size_t count) {
    // The caller owns the new path. With a count of 0 it is an empty path, not null.
    auto* path = new OCC_instance_path;
    for (std::size_t i = 0; i < count; ++i) path->instances.push_back(As<OCC_part_occurrence>(chain[i])->m_instance);
    return path;
}

}  // namespace

// Both paths are new objects the caller must release, listed bottom first and without the
// ancestor's own instance. They stay null when the two part occurrences have different roots.
tag_t OCC_find_common_ancestor(tag_t from, tag_t to, bool, OCC_instance_path** up, OCC_instance_path** down) {
    *up = nullptr;
    *down = nullptr;
    const std::vector<tag_t> upward = Chain(from), downward = Chain(to);
    // The chains meet at their common tail; different roots do not meet.
    if (upward.back() != downward.back()) return NULL_TAG;
    // Walks both chains down from the root while they agree. For chains C, B, A and D, B, A the
    // counts go from 3 and 3 to 1 and 1: up holds the instance of C, down that of D, and upward[1]
    // is B.
    std::size_t i = upward.size(), j = downward.size();
    while (i > 0 && j > 0 && upward[i - 1] == downward[j - 1]) --i, --j;
    *up = PathOfChain(upward, i);
    *down = PathOfChain(downward, j);
    // The index is in range because the roots matched, so at least one step was taken. When `from`
    // is itself an ancestor of `to`, i is 0, the up path is empty and `from` is returned.
    return upward[i];
}

tag_t OCC_ask_override(tag_t partOcc, int anyLevel) {
    OCC_instance_path_ptr path(OCC_build_ipath_of_part_occ(partOcc));
    const std::vector<tag_t>& instances = path->instances;
    // A root part occurrence is placed by no instance, so nothing can override it.
    if (instances.empty()) return NULL_TAG;
    tag_t* overrides = nullptr;
    OCC_ask_overrides_of_instance_path(static_cast<int>(instances.size()), instances.data(), &overrides);
    // Entry 0 belongs to the bottom instance, which is the one that places `partOcc`; the other
    // entries position its ancestors. A null array means that no entry has an override. The tag is
    // copied out before the array is freed.
    tag_t found = overrides ? overrides[0] : NULL_TAG;
    SM_free(overrides);
    // Without `anyLevel` only an override held by the tree's root part counts.
    if (found != NULL_TAG && !anyLevel &&
        PART_ask_part_of_object(found) != OCC_ask_part_of_occ_part(OCC_ask_root_part_of_part_occ(partOcc)))
        found = NULL_TAG;
    return found;
}

// Collects instances bottom first, stopping below the root, which has no instance. A null filter
// keeps every instance and a null matcher lets the walk reach the root. The caller owns the path,
// which may be empty.
OCC_instance_path* OCC_build_instance_path(tag_t partOcc, OCC_instance_filter_fn filter, void* filterData,
                                           OCC_instance_matcher_fn matcher, void* matcherData) {
    auto* path = new OCC_instance_path;
    for (auto* o = Need<OCC_part_occurrence>(partOcc, "a part occurrence"); o && o->m_instance != NULL_TAG;
         o = As<OCC_part_occurrence>(o->m_parent)) {
        if (!filter || filter(o->m_instance, filterData)) path->instances.push_back(o->m_instance);
        // The matcher runs after the filter and also sees instances the filter dropped. The
        // matching instance is therefore the last one in the path if the filter accepts it, and
        // ends the walk even if it does not.
        if (matcher && matcher(o->m_instance, matcherData) != 0) break;
    }
    return path;
}

bool OCC_are_part_occurrences_loaded(tag_t occPart) {
    // The loaded tests come before the tags are turned into objects, here for the occurrence part
    // and below for its root, so an unloaded tag answers false without being resolved.
    if (occPart == NULL_TAG || !TAG_ask_tag_loaded(occPart)) return false;
    auto* part = As<OCC_part>(occPart);
    return part && part->m_root != NULL_TAG && TAG_ask_tag_loaded(part->m_root) &&
           As<OCC_part_occurrence>(part->m_root) != nullptr;
}

tag_t OCC_ask_occ_part_of_shadow_part(tag_t explosion) {
    auto* object = Need<OCC_shadow_part>(explosion, "an explosion");
    return OCC_ask_occ_part_of_part(PART_ask_part_of_object_p(object));
}

tag_t OCC_ask_shadow_part_of_occ(tag_t occurrence) {
    auto* shadow = As<OCC_shadow_part_occ>(occurrence);
    return shadow ? shadow->m_explosion : NULL_TAG;
}

// A tag that is no shadow part occurrence comes back unchanged, so callers can pass either kind.
tag_t OCC_ask_real_occurrence(tag_t occurrence) {
    auto* shadow = As<OCC_shadow_part_occ>(occurrence);
    return shadow ? shadow->m_partOcc : occurrence;
}

// Only looks: 0 when the part occurrence has no shadow in this explosion. OCC_ask_shadow_part_occ
// is the call that makes one.
tag_t OCC_find_shadow_part_occ(tag_t explosion, tag_t partOcc) {
    (void)Need<OCC_shadow_part>(explosion, "an explosion");
    // One part occurrence can be displaced in several explosions, so its referrers are narrowed
    // down to the one wanted.
    for (OCC_shadow_part_occ* shadow :
         Instances::Referrers<OCC_shadow_part_occ>(partOcc, OCC_shadow_part_occ::partOccAttId))
        if (shadow->m_explosion == explosion) return OM_ask_object_tag(shadow);
    return NULL_TAG;
}

bool OCC_ask_shadow_transform(tag_t shadowPartOcc, double transform[16]) {
    auto* shadow = As<OCC_shadow_part_occ>(shadowPartOcc);
    // `transform` is filled in either case, with the identity for a tag that is no shadow, so it
    // can be applied without testing the result.
    const Instances::Mtx4 m = shadow ? Instances::Load(shadow->m_displacement) : Instances::Identity();
    std::copy(m.begin(), m.end(), transform);
    return shadow != nullptr;
}

void OCC_untrans_xform_to_part_occ(const double transform[16], tag_t partOcc, double out[16]) {
    double placed[16], inverse[16];
    OCC_ask_transform_of_part_occ(partOcc, placed);
    OCC_invert_transform(placed, inverse);
    // Puts the transform between the inverse of the placement and the placement itself. An
    // identity stays an identity, and for a placement of 10 along x and a transform of 3 along y
    // the shifts of -10 and 10 cancel, leaving 3 along y. The result is built in `m` first, so
    // `out` may be the same array as `transform`.
    const Instances::Mtx4 m = Instances::Product(
        Instances::Load(inverse), Instances::Product(Instances::Load(transform), Instances::Load(placed)));
    std::copy(m.begin(), m.end(), out);
}

// `instances` holds the up path followed by the down path, `count` entries in all. With count 5
// and upLength 2, entries 0 and 1 are reported as up and 2 to 4 as down. Returns the number of
// notes written, 0 for a null list.
int PART_warn_transient_part_reference(tag_t part, int count, int upLength, const tag_t* instances, const void*) {
    int warnings = 0;
    for (int i = 0; i < count && instances; ++i) {
        const tag_t instance = instances[i];
        // Unloaded instances are passed over without a note, so the count covers loaded ones only.
        if (instance == NULL_TAG || !TAG_ask_tag_loaded(instance)) continue;
        const tag_t child = OCC_ask_child_of_instance(instance);
        if (child == NULL_TAG || !PART_ask_initially_transient(child)) continue;
        ERROR_note("Part %s refers to the transient part %s through instance %u of its %s path",
                   PART_ask_filename_of_part(part), PART_ask_filename_of_part(child), instance,
                   i < upLength ? "up" : "down");
        ++warnings;
    }
    return warnings;
}
