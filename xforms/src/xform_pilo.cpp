// Per-part identity and moved frames, and the shadow delta and promotion frames
// of explosions.
#include "xforms/xform_pilo.h"

#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/entity_types.h"
#include "core/interpart.h"
#include "core/interpart_links.h"
#include "core/undoable.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "instances/assembly_paths.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "timeline/linked_features.h"
#include "xform_internal.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using Orvo::Xforms::ReadFrame;

namespace {

// A frame in the part with a definition of the class, its first values stored.
tag_t MakePerPartFrame(tag_t part, int parmsClass, const Point3& origin, const Vector3& x, const Vector3& y,
                       double scale) {
    // The first values are written before the creators call SO_update_called_from_create, because
    // update_so reads the stored frame as the old one and compares the evaluated frame with it.
    const tag_t xform = XFORM__create(part, parmsClass);
    XFORM__set_point(xform, &origin);
    XFORM__set_x_direction(xform, &x);
    XFORM__set_y_direction(xform, &y);
    XFORM__set_scale(xform, scale);
    return xform;
}

// Answers the first match in the part's type cycle, or NULL_TAG when there is none. Moved frames
// are passed over, since XFORM__is_identity_pilo_xform rejects them.
tag_t FindIdentityPiloXformInPart(tag_t part) {
    RM_type_cycle_s cycle;
    RM_start_type_cycle_in_part(part, XFORM_ENTITY_TYPE, &cycle);
    for (tag_t xform = RM_next_entity_by_type(&cycle); xform != NULL_TAG; xform = RM_next_entity_by_type(&cycle))
        if (XFORM__is_identity_pilo_xform(xform)) return xform;
    return NULL_TAG;
}

MTX4_s Identity() {
    MTX4_s m;
    MTX4_identity(&m);
    return m;
}

// A missing context frame gives NULL_TAG instead of a lookup, so an evaluation can treat a side
// without a frame as absent.
tag_t ShadowPartOccOf(tag_t assyContextXform) {
    return assyContextXform == NULL_TAG ? NULL_TAG : XFORM_ask_shadow_part_occ(assyContextXform);
}

// The shadow displacements from `shadowPartOcc`'s level upward, each in its
// level's coordinates, stopping below the level of `stopAt` (a shadow part
// occurrence, or 0 to go up to the root).
std::vector<MTX4_s> ShadowTransformsUpTo(tag_t shadowPartOcc, tag_t stopAt) {
    std::vector<MTX4_s> found;
    const tag_t explosion = OCC_ask_shadow_part_of_occ(shadowPartOcc);
    if (explosion == NULL_TAG) return found;
    // The walk runs over real occurrences, so the shadow occurrence to stop at is turned into its
    // real one before the comparison. The stop level itself is left out: with levels L1 under S1
    // under the root, stopping at S1 gives only L1's displacement, and stopping at L1 gives an
    // empty list. A stop that is not among the ancestors has no effect, and the walk ends at the
    // root.
    const tag_t stop = stopAt == NULL_TAG ? NULL_TAG : OCC_ask_real_occurrence(stopAt);
    for (tag_t level = OCC_ask_real_occurrence(shadowPartOcc); level != NULL_TAG && level != stop;
         level = OCC_ask_parent_part_occ(level)) {
        const tag_t shadow = OCC_find_shadow_part_occ(explosion, level);
        double displacement[16];
        // A level that the explosion does not displace adds no entry, so the list can be shorter
        // than the number of levels, and an index in it does not tell the level.
        if (shadow == NULL_TAG || !OCC_ask_shadow_transform(shadow, displacement)) continue;
        MTX4_s mapped;
        OCC_untrans_xform_to_part_occ(displacement, level, mapped.m);
        // Entries are in order from the innermost level to the outermost. The evaluations below
        // depend on this order when they choose to run forward or backward through the list.
        found.push_back(mapped);
    }
    return found;
}

// A shadow frame is created in the part whose occurrence tree the explosion belongs to, not in the
// part of either occurrence it relates.
tag_t PartOfExplosion(tag_t explosion) {
    if (MACH__checking_level > 0 && explosion == NULL_TAG)
        ERROR_assertion_failed(__FILE__, __LINE__, "explosion != NULL_TAG");
    return OCC_ask_part_of_occ_part(OCC_ask_occ_part_of_shadow_part(explosion));
}

}  // namespace

// ---- Per-part frames -------------------------------------------------------------------------------

tag_t XFORM_create_pilo_xform(tag_t part, SO_update_option_t option, const Point3* origin, const Vector3* x_dir,
                              const Vector3* y_dir, double scale) {
    Vector3 ux, uy;
    Xforms::CheckFrame(*origin, *x_dir, *y_dir, scale, &ux, &uy);
    // A part's existing frame is shared: it is returned as it stands, and neither the values nor
    // the update option passed here are applied to it. The frame check comes first, so it runs on
    // this path too.
    if (const tag_t existing = FindIdentityPiloXformInPart(part)) return existing;
    return Core::RunUndoable([&] {
        const tag_t xform = MakePerPartFrame(part, XFORM_pilo_parmsClassId, *origin, ux, uy, scale);
        SO_update_called_from_create(xform, option);
        return xform;
    });
}

tag_t XFORM_create_identity_pilo_xform(tag_t part, SO_update_option_t option) {
    const Point3 origin{0.0, 0.0, 0.0};
    const Vector3 x{1.0, 0.0, 0.0}, y{0.0, 1.0, 0.0};
    return XFORM_create_pilo_xform(part, option, &origin, &x, &y, 1.0);
}

// Unlike XFORM_create_pilo_xform, this makes a new frame at each call, because each moved frame
// accumulates its own moves.
tag_t XFORM_create_moved_pilo_xform(tag_t part, SO_update_option_t option, const Point3* origin, const Vector3* x_dir,
                                    const Vector3* y_dir, double scale) {
    Vector3 ux, uy;
    Xforms::CheckFrame(*origin, *x_dir, *y_dir, scale, &ux, &uy);
    return Core::RunUndoable([&] {
        const tag_t xform = MakePerPartFrame(part, XFORM_moved_pilo_parmsClassId, *origin, ux, uy, scale);
        auto* parms = static_cast<XFORM_moved_pilo_parms*>(
            OM_check_ptr_class(__FILE__, __LINE__, SO_ask_parms(xform), XFORM_moved_pilo_parmsClassId));
        // Both transforms must be set before the update call, since the evaluation reads the new
        // one. Starting both at identity makes the delta identity until set_transform records a
        // first move.
        const MTX4_s identity = Identity();
        parms->SetOldTransform(identity.m);
        parms->SetNewTransform(identity.m);
        SO_update_called_from_create(xform, option);
        return xform;
    });
}

// The test goes by the class of the definition and does not look at the frame's values. The second
// condition keeps a moved frame from being handed out as the part's shared one.
bool XFORM__is_identity_pilo_xform(tag_t xform) {
    return Xforms::DefinitionOf<XFORM_pilo_parms>(xform) && !Xforms::DefinitionOf<XFORM_moved_pilo_parms>(xform);
}

bool XFORM_is_moved_pilo(tag_t xform) { return Xforms::DefinitionOf<XFORM_moved_pilo_parms>(xform) != nullptr; }

bool XFORM_is_source_of_pilo(tag_t xform, tag_t object) {
    if (!XFORM_is_pilo_xform(xform) || !RM_is_object(object)) return false;
    // A linked feature record: its link's transform, when it carries a link.
    if (const LINKED_FEATURE_PARMS* parms = LINKED_FEATURE_ask_parms(object))
        return parms->IsLinked() && IP_ask_xform(object) == xform;
    // For other smart objects, the frame the extraction goes through decides. A linked feature
    // record never gets here, even when it carries no link.
    if (SO_is_so(object)) {
        tag_t entity = NULL_TAG, through = NULL_TAG;
        IP_ask_data_of_extract_so(object, &entity, &through);
        return through == xform;
    }
    return false;
}

namespace Orvo {

MTX4_s XFORM_moved_pilo_parms::ask_transform() const {
    MTX4_s t;
    GetNewTransform(t.m);
    return t;
}

// Composes the move onto the new transform, which then becomes the old one, so the pair holds the
// state before and after the last move only. Moves of 5 and then 3 along X leave old at 5 and new
// at 8.
void XFORM_moved_pilo_parms::set_transform(const MTX4_s& move) {
    MTX4_s accumulated = ask_transform(), moved;
    MTX4_multiply(&accumulated, &move, &moved);
    SetOldTransform(accumulated.m);
    SetNewTransform(moved.m);
}

// Composes the inverse of the old transform with the new one, which gives back the last move: with
// old at 5 and new at 8 along X, the delta is 3.
MTX4_s XFORM_moved_pilo_parms::ask_delta_transform() {
    double before[16], inverse[16];
    GetOldTransform(before);
    OCC_invert_transform(before, inverse);
    MTX4_s delta;
    const MTX4_s after = ask_transform();
    OCC_compose_transforms(inverse, after.m, delta.m);
    return delta;
}

// Goes together with ask_delta_transform above: the base class answers false here and raises an
// internal error when asked for a delta.
bool XFORM_moved_pilo_parms::has_update_delta() { return true; }

// The frame follows from the accumulated transform alone; the old values passed in are not read.
SO_evaluate_status_t XFORM_moved_pilo_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                  const Vector3*, double, Point3* new_origin,
                                                                  Vector3* new_x, Vector3* new_y, double* new_scale) {
    Vector3 x, y;
    ReadFrame(ask_transform(), new_origin, &x, &y, new_scale);
    // The axes are brought to unit length because update_so fails a frame whose directions are not
    // unit within the length tolerance. The length itself is not used.
    double length = 0.0;
    if (!VEC3_unitize(x, Numera::kZeroVectorTolerance, &length, new_x) ||
        !VEC3_unitize(y, Numera::kZeroVectorTolerance, &length, new_y))
        return RDEBUG_REFUSE(SO_evaluate_failed, "XFORM_moved_pilo_parms::evaluate_xform_parms",
                             "frame %u: an axis of the accumulated transform has no direction", AskOwnerTag());
    return SO_evaluate_ok;
}

// ---- Shadow frames ------------------------------------------------------------------------------------

tag_t XFORM_shadow_delta_parms::ask_source_part_occ() const { return ShadowPartOccOf(GetSourceXform()); }

tag_t XFORM_shadow_delta_parms::ask_dest_part_occ() const { return ShadowPartOccOf(GetDestXform()); }

SO_evaluate_status_t XFORM_shadow_delta_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    const Vector3*, double, Point3* new_origin,
                                                                    Vector3* new_x, Vector3* new_y, double* new_scale) {
    // Without one of its sides the frame would quietly leave that side out.
    if (GetSourceXform() == NULL_TAG || GetDestXform() == NULL_TAG)
        return RDEBUG_REFUSE(SO_evaluate_failed, "XFORM_shadow_delta_parms::evaluate_xform_parms",
                             "frame %u: source frame %u or destination frame %u is gone", AskOwnerTag(),
                             GetSourceXform(), GetDestXform());
    // The result is the inverse of the source's total displacement followed by the destination's.
    // With plain shifts of 5 along X for the source and 2 for the destination, it is a shift of
    // -3. Equal displacements on both sides cancel to identity.
    MTX4_s m = Identity();
    // Inverting a product reverses its factors, so the source's inverses are taken from the
    // innermost level outward, while the destination's displacements below run from the outermost
    // inward. Displacements of shared upper levels thus meet in the middle and cancel.
    for (const MTX4_s& t : ShadowTransformsUpTo(ask_source_part_occ(), NULL_TAG)) {
        MTX4_s inverse;
        if (!MTX4_invert(&t, &inverse))
            return RDEBUG_REFUSE(SO_evaluate_failed, "XFORM_shadow_delta_parms::evaluate_xform_parms",
                                 "frame %u: a shadow displacement of the source cannot be inverted", AskOwnerTag());
        // The running product is both operand and result, here and in the loops below, so this
        // relies on MTX4_multiply allowing its output to alias an input.
        MTX4_multiply(&m, &inverse, &m);
    }
    const std::vector<MTX4_s> dest = ShadowTransformsUpTo(ask_dest_part_occ(), NULL_TAG);
    for (auto it = dest.rbegin(); it != dest.rend(); ++it) MTX4_multiply(&m, &*it, &m);
    ReadFrame(m, new_origin, new_x, new_y, new_scale);
    return SO_evaluate_ok;
}

tag_t XFORM_shadow_prom_parms::ask_prom_part_occ() const { return ShadowPartOccOf(GetPromXform()); }

tag_t XFORM_shadow_prom_parms::ask_part_occ() const { return ShadowPartOccOf(GetXform()); }

// Starts from the full placement of the promotion's occurrence and adds the displacements of the
// levels below it, down to the other occurrence. A missing side is left out rather than refused,
// unlike in the shadow delta: with neither side the frame is identity.
SO_evaluate_status_t XFORM_shadow_prom_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                   const Vector3*, double, Point3* new_origin,
                                                                   Vector3* new_x, Vector3* new_y, double* new_scale) {
    MTX4_s m = Identity();
    const tag_t a = ask_prom_part_occ(), b = ask_part_occ();
    if (a != NULL_TAG) {
        MTX4_s placed;
        OCC_ask_transform_of_part_occ(a, placed.m);
        MTX4_multiply(&m, &placed, &m);
    }
    if (b != NULL_TAG) {
        // Stopping below a keeps its level and those above it out of the list, as they are
        // represented by a's placement. When a is NULL_TAG, the walk goes up to the root instead.
        const std::vector<MTX4_s> below = ShadowTransformsUpTo(b, a);
        for (auto it = below.rbegin(); it != below.rend(); ++it) MTX4_multiply(&m, &*it, &m);
    }
    ReadFrame(m, new_origin, new_x, new_y, new_scale);
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t XFORM_create_shadow_delta(tag_t explosion, SO_update_option_t option, tag_t sourcePartOcc, tag_t destPartOcc) {
    const tag_t part = PartOfExplosion(explosion);
    return Core::RunUndoable([&] {
        const tag_t xform = XFORM__create(part, XFORM_shadow_delta_parmsClassId);
        auto* parms = static_cast<XFORM_shadow_delta_parms*>(SO_ask_parms(xform));
        // Both context frames must be set before the update call, as the evaluation refuses a
        // definition that lacks either. They are created with the explosion, so that they lead to
        // shadow part occurrences.
        parms->SetSourceXform(XFORM_assy_context_parms_create_with_explosion(sourcePartOcc, explosion, option));
        parms->SetDestXform(XFORM_assy_context_parms_create_with_explosion(destPartOcc, explosion, option));
        SO_update_called_from_create(xform, option);
        return xform;
    });
}

tag_t XFORM_create_shadow_prom(tag_t explosion, SO_update_option_t option, tag_t promPartOcc, tag_t partOcc) {
    const tag_t part = PartOfExplosion(explosion);
    return Core::RunUndoable([&] {
        const tag_t xform = XFORM__create(part, XFORM_shadow_prom_parmsClassId);
        auto* parms = static_cast<XFORM_shadow_prom_parms*>(SO_ask_parms(xform));
        // Set before the update call, because the evaluation silently leaves out a side whose
        // frame is not there yet.
        parms->SetPromXform(XFORM_assy_context_parms_create_with_explosion(promPartOcc, explosion, option));
        parms->SetXform(XFORM_assy_context_parms_create_with_explosion(partOcc, explosion, option));
        SO_update_called_from_create(xform, option);
        return xform;
    });
}

XFORM_shadow_prom_parms* AskShadowPromParms(tag_t xform) {
    return Xforms::DefinitionOf<XFORM_shadow_prom_parms>(xform);
}

// Builds a new frame in the same explosion from the occurrences of the given one. Answers NULL_TAG
// when the frame has no shadow promotion definition, when both of its sides are gone, or when no
// explosion is found.
tag_t XFORM_copy_shadow_prom_xform(tag_t xform, SO_update_option_t option) {
    const XFORM_shadow_prom_parms* parms = AskShadowPromParms(xform);
    if (!parms) return NULL_TAG;
    const tag_t p = parms->ask_prom_part_occ(), q = parms->ask_part_occ();
    if (p == NULL_TAG && q == NULL_TAG) return NULL_TAG;
    // Either side can name the explosion, so the one that is present is asked.
    const tag_t explosion = OCC_ask_shadow_part_of_occ(p != NULL_TAG ? p : q);
    if (explosion == NULL_TAG) return NULL_TAG;
    // The creator pairs real occurrences with the explosion itself, so the shadow occurrences are
    // mapped back first. An absent side stays absent in the copy.
    return XFORM_create_shadow_prom(explosion, option, p != NULL_TAG ? OCC_ask_real_occurrence(p) : NULL_TAG,
                                    q != NULL_TAG ? OCC_ask_real_occurrence(q) : NULL_TAG);
}

// Hands the caller an SM_alloc array of 16 doubles for each displaced level, innermost first, to
// be released with SM_free. When there is nothing to report, the count is 0 and the pointer null.
void CollectShadowTransforms(tag_t shadowPartOcc, int* count, double** transforms) {
    if (MACH__checking_level > 0 && (!count || !transforms))
        ERROR_assertion_failed(__FILE__, __LINE__, "n_transforms != NULL && transforms != NULL");
    *count = 0;
    *transforms = nullptr;
    if (shadowPartOcc == NULL_TAG) return;
    const std::vector<MTX4_s> found = ShadowTransformsUpTo(shadowPartOcc, NULL_TAG);
    if (found.empty()) return;
    *transforms = static_cast<double*>(SM_alloc(sizeof(double) * 16 * found.size()));
    // The matrices lie back to back: two displaced levels take 32 doubles, and the second starts
    // at index 16.
    for (std::size_t i = 0; i < found.size(); ++i) std::copy(found[i].m, found[i].m + 16, *transforms + 16 * i);
    *count = static_cast<int>(found.size());
}
