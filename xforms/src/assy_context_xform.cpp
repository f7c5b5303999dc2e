// Assembly-context frames: the creators (paths between part occurrences, the
// context requested through the link context factory, the frame made and handed
// to the update) and the queries that read a frame's context.
#include "xforms/assy_context_xform.h"

#include <algorithm>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/env.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/undoable.h"
#include "core/interpart.h"
#include "docu/part.h"
#include "docusolid/sorted_collector.h"
#include "instances/assembly_paths.h"
#include "instances/positions.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/link_context_factory.h"
#include "xforms/xform.h"
#include "xforms/xform_pilo.h"
#include "xform_internal.h"

using namespace Orvo;

namespace {

// The "Failed to find a common parent" and "outside of assembly" code of the
// paths and of the creator of an up path alone.
constexpr int kNoCommonParentOrOutside = 650004;

using Xforms::Loaded;
using Xforms::LoadedContextOf;
using Xforms::OwningSectionsOfCollectors;
using Xforms::ReferencingTops;

// Together with MatchNoInstance this is passed to OCC_build_instance_path by RootPath and by the
// explosion creator. Both ignore their arguments, so they can serve any path without a client
// pointer.
bool AcceptEveryInstance(tag_t, void*) { return true; }
int MatchNoInstance(tag_t, void*) { return 0; }

// The (empty) instance path of the root occurrence of the assembly part.
OCC_instance_path_ptr RootPath(tag_t assemblyPart) {
    // The walk starts from the root occurrence of the part's own occurrence tree. The result
    // stands in as the down path of contexts that only climb, where the referenced object lies
    // directly in the assembly part.
    const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assemblyPart));
    return OCC_instance_path_ptr(OCC_build_instance_path(root, AcceptEveryInstance, nullptr, MatchNoInstance, nullptr));
}

// A part occurrence is answered unchanged; any other occurrence is replaced by the part occurrence
// it belongs to. Callers test OCC_is_occurrence first, since an ordinary object has no such owner.
tag_t PartOccOf(tag_t occurrence) {
    if (OCC_is_part_occurrence(occurrence)) return occurrence;
    // The class check costs a second lookup of the part occurrence, so it runs only above checking
    // level 0.
    if (MACH__checking_level > 0)
        OM_check_ptr_class(__FILE__, __LINE__, TAG_ask_pointer_of_tag(OCC_ask_part_occurrence(occurrence)),
                           OCC_part_occurrenceClassId);
    return OCC_ask_part_occurrence(occurrence);
}

// Makes the frame after its context was established (so that a refused context
// leaves no frame), stores the context and hands the frame to the update.
tag_t MakeFrameThrough(tag_t part, tag_t context, SO_update_option_t option) {
    const tag_t xform = XFORM__create(part, XFORM_assy_context_parmsClassId);
    XFORM__set_assy_context(xform, context);
    // The update is told last, when the frame already carries its context and can be evaluated.
    SO_update_called_from_create(xform, option);
    return xform;
}

// Used for the %s arguments of error messages: an object without a part gives an empty text
// instead of a query on the null tag.
const char* FileOf(tag_t part) { return part != NULL_TAG ? PART_ask_filename_of_part(part) : ""; }

bool UseLowestCommonAncestorAlways() {
    // The variable is read once, on the first call, so changing it later in the session has no
    // effect. Only its presence counts: any value, even "0", switches the behaviour on.
    static const bool kSet = ENV_translate_variable("KVTR_ALWAYS_USE_LCA_FOR_XAC") != nullptr;
    return kSet;
}

// Goes from the part occurrence to the occurrence part at its root, and from there to that part's
// root occurrence. For a root occurrence the result is the argument itself, which
// MapPrototypeThroughContext uses as its test.
tag_t RootOf(tag_t partOcc) { return OCC_ask_root_of_occ_part(OCC_ask_root_part_of_part_occ(partOcc)); }

// The creator of CreateAssyContextXform: cases by what is given.
tag_t CreateAssyContextXform(tag_t from, tag_t to, SO_update_option_t option, bool stubsAllowed) {
    if (from != NULL_TAG && OCC_is_occurrence(to)) {
        const tag_t toPartOcc = PartOccOf(to);
        OCC_instance_path *upRaw = nullptr, *downRaw = nullptr;
        const tag_t ancestor = XFORM_find_assy_context_paths(from, toPartOcc, &upRaw, &downRaw);
        // The raw paths belong to this function once the call returns. Owning pointers take them
        // before the ancestor is tested, so no later return has to free them.
        OCC_instance_path_ptr up(upRaw), down(downRaw);
        // Occurrences of unrelated assemblies: the user's request, not an
        // impossible state.
        if (ancestor == NULL_TAG)
            ERROR_severe(__FILE__, __LINE__, XFORM_ERR_NO_COMMON_PARENT,
                         "Failed to find a common parent for part occurrences %u and %u", from, toPartOcc);
        // Frame and context are both made in the part that "from" is an occurrence of, because
        // that is where the link is read. The paths then lead from there to the referenced part
        // occurrence.
        const tag_t part = OCC_ask_part_of_part_occ(from);
        if (stubsAllowed)
            ERROR_raise(__FILE__, __LINE__, XFORM_ERR_UNLOADED_OBJECT,
                        "Cannot cope with possible stubs in \"up\" or \"down\" instance-path");
        const tag_t context = XFORM_assy_context_create(part, up.get(), down.get(), NULL_TAG);
        return MakeFrameThrough(part, context, option);
    }
    if (from != NULL_TAG) {
        // Here "to" is no occurrence, so it can only be reached by climbing. It must therefore lie
        // in the very part that owns the occurrence "from"; an object of another part would need a
        // down path that nobody has given.
        const tag_t assembly = PART_ask_part_of_object(from);
        const tag_t toPart = PART_ask_part_of_object(to);
        if (assembly != toPart)
            ERROR_raise(__FILE__, __LINE__, kNoCommonParentOrOutside,
                        "Attempt to create context to entity %u in part %s outside of assembly %s\n", to,
                        FileOf(toPart), FileOf(assembly));
        const tag_t part = OCC_ask_part_of_part_occ(from);
        // The up path takes in the whole way from "from" to the root of the assembly, and the down
        // path adds no step to it.
        OCC_instance_path_ptr up(OCC_build_ipath_of_part_occ(from));
        OCC_instance_path_ptr down = RootPath(assembly);
        if (stubsAllowed)
            ERROR_raise(__FILE__, __LINE__, XFORM_ERR_UNLOADED_OBJECT,
                        "Cannot cope with possible stubs in purely \"up\" instance-path");
        const tag_t context = XFORM_assy_context_create(part, up.get(), down.get(), NULL_TAG);
        return MakeFrameThrough(part, context, option);
    }
    if (MACH__checking_level > 0 && !OCC_is_occurrence(to))
        ERROR_assertion_failed(__FILE__, __LINE__, "OCC_is_occurrence(referenced_object)");
    // Below the checking level of the assertion, an object that is no occurrence ends here with
    // the null tag instead of an error. Callers must be ready for a null frame.
    if (!OCC_is_occurrence(to)) return NULL_TAG;
    const tag_t partOcc = PartOccOf(to);
    // Without "from" the reference is made from the assembly itself, so the frame goes into the
    // part that owns the occurrence, not into the part the occurrence is an instance of.
    const tag_t part = PART_ask_part_of_object(to);
    // A root occurrence has no parent, so there is no instance to go down through and no frame is
    // needed.
    if (OCC_ask_parent_part_occ(partOcc) == NULL_TAG) return NULL_TAG;
    OCC_instance_path_ptr down(OCC_build_ipath_of_part_occ(partOcc));
    tag_t context = NULL_TAG;
    if (stubsAllowed) {
        // When parts of the path may be unloaded, the placement of the occurrence is read now and
        // handed over with the path. The other branch ends in a context established without a
        // matrix.
        MTX4_s placed;
        OCC_ask_transform_of_part_occ(partOcc, placed.m);
        context = XFORM_assy_context_create_allowing_stubs(part, down.get(), &placed);
    } else {
        context = XFORM_assy_context_create(part, nullptr, down.get(), NULL_TAG);
    }
    return MakeFrameThrough(part, context, option);
}

// A root occurrence counts as missing just like the null tag: neither has an instance above it, so
// neither contributes a path of its own.
bool Missing(tag_t partOcc) { return partOcc == NULL_TAG || OCC_ask_parent_part_occ(partOcc) == NULL_TAG; }

tag_t CreateAssyContextParmsFromPartOccsImpl(tag_t from, tag_t source, tag_t prototype, SO_update_option_t option,
                                             bool stubsAllowed) {
    const bool fromMissing = Missing(from), sourceMissing = Missing(source);
    // With both ends missing there is no path at all, and with equal ends source and target see
    // the prototype in the same place. Both answer the null tag, meaning that no frame is needed,
    // and not an error.
    if ((fromMissing && sourceMissing) || from == source) return NULL_TAG;
    if (source != NULL_TAG && OCC_ask_prototype_of_occ(source) != PART_ask_part_of_object(prototype))
        ERROR_severe(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT,
                     "Source Part Occurrence [%u] and sourceGeomProto [%u] do not refer to the same part", source,
                     prototype);
    if (fromMissing) {
        if (MACH__checking_level > 0)
            OM_check_ptr_class(__FILE__, __LINE__, TAG_ask_pointer_of_tag(source), OCC_part_occurrenceClassId);
        const tag_t part = OCC_ask_part_of_part_occ(source);
        OCC_instance_path_ptr down(OCC_build_ipath_of_part_occ(source));
        if (stubsAllowed)
            ERROR_raise(__FILE__, __LINE__, XFORM_ERR_UNLOADED_OBJECT,
                        "Cannot cope with possible stubs in \"down\" instance-path");
        const tag_t context = XFORM_assy_context_create(part, nullptr, down.get(), NULL_TAG);
        return MakeFrameThrough(part, context, option);
    }
    const tag_t part = OCC_ask_part_of_part_occ(from);
    // "from" has a parent here and the source is null or a root, so the context only climbs. The
    // prototype must then lie in the part that owns "from", the same rule as for an ordinary
    // object in CreateAssyContextXform.
    if (sourceMissing) {
        const tag_t protoPart = PART_ask_part_of_object(prototype);
        if (PART_ask_part_of_object(from) != protoPart)
            ERROR_severe(__FILE__, __LINE__, XFORM_ERR_OUT_OF_ASSEMBLY,
                         "Attempt to create context to entity %u in part %s outside of assembly %s\n", prototype,
                         FileOf(protoPart), FileOf(PART_ask_part_of_object(from)));
        OCC_instance_path_ptr up(OCC_build_ipath_of_part_occ(from));
        OCC_instance_path_ptr down = RootPath(protoPart);
        if (stubsAllowed)
            ERROR_raise(__FILE__, __LINE__, XFORM_ERR_UNLOADED_OBJECT,
                        "Cannot cope with possible stubs in purely \"up\" instance-path");
        const tag_t context = XFORM_assy_context_create(part, up.get(), down.get(), NULL_TAG);
        return MakeFrameThrough(part, context, option);
    }
    // Both ends lie below a root here, so the paths meet in a common ancestor. Ownership passes to
    // the two pointers below before the ancestor is tested.
    OCC_instance_path *upRaw = nullptr, *downRaw = nullptr;
    const tag_t ancestor = XFORM_find_assy_context_paths(from, source, &upRaw, &downRaw);
    OCC_instance_path_ptr up(upRaw), down(downRaw);
    if (ancestor == NULL_TAG)
        ERROR_severe(__FILE__, __LINE__, XFORM_ERR_NO_COMMON_PARENT,
                     "Failed to find a common parent for part occurrences %u and %u", from, source);
    if (stubsAllowed)
        ERROR_raise(__FILE__, __LINE__, XFORM_ERR_UNLOADED_OBJECT,
                    "Cannot cope with possible stubs in \"up\" or \"down\" instance-path");
    const tag_t context = XFORM_assy_context_create(part, up.get(), down.get(), NULL_TAG);
    return MakeFrameThrough(part, context, option);
}

// The prototype seen through the context from the target part occurrence.
tag_t MapPrototypeThroughContext(XFORM_assy_context* context, tag_t target, tag_t prototype, bool establish) {
    const tag_t source = context->GetPartOccurrenceOfSource(target);
    if (source == NULL_TAG) return NULL_TAG;
    // If the source is the root of its own tree, the object is seen directly in its part and not
    // through an instance. The prototype itself is then the answer, and asking for an occurrence
    // of it would be pointless.
    if (RootOf(source) == source) return prototype;
    return establish ? OCC_establish_occurrence(source, prototype) : OCC_find_occurrence(source, prototype);
}

}  // namespace

// ---- Creators ---------------------------------------------------------------------------------------

tag_t XFORM_find_assy_context_paths(tag_t from, tag_t to, OCC_instance_path** up, OCC_instance_path** down) {
    // Null ends are caught only above checking level 0; below it the caller has to guarantee both
    // tags.
    if (MACH__checking_level > 0) {
        if (from == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "from_part_occ != NULL_TAG");
        if (to == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "to_part_occ != NULL_TAG");
    }
    *up = nullptr;
    *down = nullptr;
    // The short paths to the nearest common ancestor are taken when neither end has an override,
    // or when the environment variable forces them. Otherwise both paths run up to the root.
    // Example: for root/A/B and root/A/C the ancestor is A with one instance on each side, while
    // an override on either end gives the root with two instances on each side.
    if (UseLowestCommonAncestorAlways() ||
        (OCC_ask_override(from, 1) == NULL_TAG && OCC_ask_override(to, 1) == NULL_TAG))
        return OCC_find_common_ancestor(from, to, true, up, down);
    const tag_t fromRoot = RootOf(from), toRoot = RootOf(to);
    // The test for null comes first because two occurrences without a root would otherwise compare
    // equal. Unlike the branch above, which may answer a null ancestor for the caller to report,
    // this one raises the error itself.
    if (fromRoot == NULL_TAG || fromRoot != toRoot) {
        // The roots are logged separately because the error text names only the two part
        // occurrences.
        ERROR_lprintf("from_part_occ = %u, from_root_part_occ = %u, to_part_occ = %u, to_root_part_occ = %u\n", from,
                      fromRoot, to, toRoot);
        ERROR_raise(__FILE__, __LINE__, kNoCommonParentOrOutside,
                    "Failed to find a common parent for the part occurrences %u and %u", from, to);
    }
    // Both paths are built before either is released, so the outputs are filled together or stay
    // null. The caller then owns them.
    OCC_instance_path_ptr upPath(OCC_build_ipath_of_part_occ(from));
    OCC_instance_path_ptr downPath(OCC_build_ipath_of_part_occ(to));
    *up = upPath.release();
    *down = downPath.release();
    return fromRoot;
}

// "from" may be the null tag, which selects the case of a down path alone. The null tag as a
// result means that no frame was needed or possible, while unrelated ends raise an error.
tag_t XFORM_assy_context_parms_create(tag_t from, tag_t to, SO_update_option_t option) {
    return Core::RunUndoable([&] { return CreateAssyContextXform(from, to, option, false); });
}

// There is no "from" argument because stubs are accepted only in a pure down path. Passing the
// null tag leads straight to that case and past the two that refuse stubs.
tag_t XFORM_assy_context_parms_create_allowing_stubs(tag_t to, SO_update_option_t option) {
    return Core::RunUndoable([&] { return CreateAssyContextXform(NULL_TAG, to, option, true); });
}

// Follows the cases of CreateAssyContextXform without making a frame or a context. A change to the
// cases there has to be repeated here.
bool XFORM_assy_context_parms_is_valid_for_creation(tag_t from, tag_t to, SO_update_option_t, bool stubsAllowed) {
    if (from != NULL_TAG && OCC_is_occurrence(to)) {
        OCC_instance_path *upRaw = nullptr, *downRaw = nullptr;
        // The paths are built only to learn whether a common ancestor exists, and they are
        // released on return.
        const tag_t ancestor = XFORM_find_assy_context_paths(from, PartOccOf(to), &upRaw, &downRaw);
        OCC_instance_path_ptr up(upRaw), down(downRaw);
        return ancestor != NULL_TAG && !stubsAllowed;
    }
    if (from != NULL_TAG) return PART_ask_part_of_object(from) == PART_ask_part_of_object(to) && !stubsAllowed;
    return OCC_is_occurrence(to);
}

tag_t XFORM_assy_context_parms_create_with_explosion(tag_t partOcc, tag_t explosion, SO_update_option_t option) {
    if (partOcc == NULL_TAG) return NULL_TAG;
    if (MACH__checking_level > 0 && !(OCC_is_part_occurrence(partOcc) && !OCC_is_shadow_part_occ(partOcc)))
        ERROR_assertion_failed(__FILE__, __LINE__,
                               "part_occ == NULL_TAG || (OCC_is_part_occurrence(part_occ) && "
                               "!OCC_is_shadow_part_occ(part_occ))");
    // An occurrence without a parent has no down path, so the request ends with the null tag
    // before any undoable work begins.
    if (OCC_ask_parent_part_occ(partOcc) == NULL_TAG) return NULL_TAG;
    return Core::RunUndoable([&] {
        // The explosion is a shadow part. Its occurrence part leads to the real part, which
        // receives the frame and the context.
        const tag_t occPart = OCC_ask_occ_part_of_shadow_part(explosion);
        const tag_t part = OCC_ask_part_of_occ_part(occPart);
        // The up path starts from the root of the explosion's own occurrence part. RootPath is no
        // substitute, because it begins with a part and looks up that part's occurrence part.
        OCC_instance_path_ptr up(OCC_build_instance_path(OCC_ask_root_of_occ_part(occPart), AcceptEveryInstance,
                                                         nullptr, MatchNoInstance, nullptr));
        OCC_instance_path_ptr down(OCC_build_ipath_of_part_occ(partOcc));
        // The explosion goes into the request next to the paths, so the context can be told from
        // one with the same paths and no explosion.
        const tag_t context = XFORM_assy_context_create(part, up.get(), down.get(), explosion);
        return MakeFrameThrough(part, context, option);
    });
}

tag_t CreateAssyContextParmsFromPartOccs(tag_t from, tag_t sourcePartOcc, tag_t sourcePrototype,
                                         SO_update_option_t option) {
    return Core::RunUndoable(
        [&] { return CreateAssyContextParmsFromPartOccsImpl(from, sourcePartOcc, sourcePrototype, option, false); });
}

// ---- Queries ------------------------------------------------------------------------------------------

void XFORM__set_assy_context(tag_t xform, tag_t context) {
    if (MACH__checking_level > 0) {
        if (!XFORM_is_assy_context_xform(xform))
            ERROR_assertion_failed(__FILE__, __LINE__, "XFORM_is_assy_context_xform (xform)");
        if (!XFORM_is_assy_context(context)) ERROR_assertion_failed(__FILE__, __LINE__, "XFORM_is_assy_context (xac)");
    }
    // The frame must already own parameters of the assembly-context class, as XFORM__create gives
    // them when called from MakeFrameThrough. This class check runs at every checking level
    // because its result is the pointer used below.
    auto* parms = static_cast<XFORM_assy_context_parms*>(
        OM_check_ptr_class(__FILE__, __LINE__, SO_ask_parms(xform), XFORM_assy_context_parmsClassId));
    parms->SetContext(context);
}

bool XFORM_do_xforms_correspond(tag_t a, tag_t b) {
    if (a == b) return true;
    const tag_t ca = XFORM_ask_assy_context_of_xform(a), cb = XFORM_ask_assy_context_of_xform(b);
    // Different frames correspond when they share one context. The null test matters: two frames
    // without a context would otherwise compare equal as null and null.
    return ca != NULL_TAG && ca == cb;
}

// Maps from the target side to the source side; XFORM_reverse_map_part_occurrence goes the other
// way. Both answer the null tag when the frame yields no loaded context.
tag_t XFORM_map_part_occurrence(tag_t xform, tag_t targetPartOcc) {
    XFORM_assy_context* context = LoadedContextOf(xform);
    return context ? context->GetSourcePartOccurrenceFromTarget(targetPartOcc) : NULL_TAG;
}

tag_t XFORM_reverse_map_part_occurrence(tag_t xform, tag_t sourcePartOcc) {
    XFORM_assy_context* context = LoadedContextOf(xform);
    return context ? context->GetTargetPartOccurrenceFromSource(sourcePartOcc) : NULL_TAG;
}

// Asks GetPartOccurrenceOfSource, the same step that MapPrototypeThroughContext begins with, and
// not the mapping used by XFORM_map_part_occurrence. The two should not be swapped for each other.
tag_t XFORM_assy_context_ask_part_occ(tag_t xform, tag_t targetPartOcc) {
    XFORM_assy_context* context = LoadedContextOf(xform);
    return context ? context->GetPartOccurrenceOfSource(targetPartOcc) : NULL_TAG;
}

tag_t XFORM_assy_context_ask_top_of_down_path(tag_t xform) {
    XFORM_assy_context* context = LoadedContextOf(xform);
    return context ? context->ask_top_of_down_path() : NULL_TAG;
}

// A null pointer here can mean that the frame yields no loaded context, so it does not by itself
// prove that the context lacks a down path. The same holds for XFORM_ask_up_ipath.
OCC_instance_path* XFORM_ask_down_ipath(tag_t xform) {
    XFORM_assy_context* context = LoadedContextOf(xform);
    return context ? context->GetDownPath() : nullptr;
}

OCC_instance_path* XFORM_ask_up_ipath(tag_t xform) {
    XFORM_assy_context* context = LoadedContextOf(xform);
    return context ? context->GetUpPath() : nullptr;
}

tag_t XFORM_ask_explosion(tag_t xform) {
    XFORM_assy_context* context = LoadedContextOf(xform);
    return context ? context->ask_explosion() : NULL_TAG;
}

tag_t XFORM_ask_shadow_part_occ(tag_t xform) {
    XFORM_assy_context* context = LoadedContextOf(xform);
    return context ? context->ask_shadow_part_occ() : NULL_TAG;
}

bool XFORM_assy_context_is_fully_loaded(tag_t xform) {
    // A null frame or one of another kind has no assembly context that could be unloaded, so it
    // counts as fully loaded. An assembly-context frame whose context cannot be had counts as not
    // loaded.
    if (xform == NULL_TAG || !XFORM_is_assy_context_xform(xform)) return true;
    XFORM_assy_context* context = LoadedContextOf(xform);
    return context && context->IsFullyLoaded();
}

namespace {

// A new SM array of the tags (null when none).
void Flatten(const std::vector<tag_t>& tags, int* count, tag_t** array) {
    *count = static_cast<int>(tags.size());
    *array = nullptr;
    // Both outputs are already valid at this point, so an empty list needs no allocation.
    // Otherwise the caller owns the array and releases it with SM_free.
    if (tags.empty()) return;
    *array = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * tags.size()));
    std::copy(tags.begin(), tags.end(), *array);
}

}  // namespace

// Goes from the frame to the sorted collectors that refer to it, and from each to its owning
// section. Collectors without a section are skipped. A section that owns several collectors
// appears several times, so callers that need unique results filter them.
std::vector<tag_t> Orvo::Xforms::OwningSectionsOfCollectors(tag_t xform) {
    std::vector<tag_t> sections;
    for (tag_t collector : ReferencingTops(TAG_ask_pointer_of_tag(xform), SC_sorted_collectorClassId)) {
        const tag_t section = OM::TagToPointer<SC_sorted_collector>(collector)->AskOwningSection();
        if (section != NULL_TAG) sections.push_back(section);
    }
    return sections;
}

std::vector<tag_t> Orvo::Xforms::ReferencingTops(OM::Object* object, int classId) {
    std::vector<tag_t> tags;
    // Accepting a null object lets callers pass the result of TAG_ask_pointer_of_tag without a
    // test of their own.
    if (!object) return tags;
    OM::Object** referrers = nullptr;
    const int count = OM_ask_referencing_top_objects(object, classId, &referrers);
    for (int i = 0; i < count; ++i) tags.push_back(OM_ask_object_tag(referrers[i]));
    // The array of referrers belongs to the caller of the query; the tags have been copied out by
    // now.
    SM_free(referrers);
    return tags;
}

void XFORM_ask_xforms_using_instance(tag_t instance, int* count, tag_t** xforms) {
    std::vector<tag_t> found;
    // Walks the references backwards in two steps, from the instance to the contexts that hold it
    // and from those to their frames. A frame met more than once is kept once, in the order of its
    // first finding.
    for (tag_t context : ReferencingTops(TAG_ask_pointer_of_tag(instance), XFORM_assy_contextClassId))
        for (tag_t xform : ReferencingTops(TAG_ask_pointer_of_tag(context), XFORMClassId))
            if (std::find(found.begin(), found.end(), xform) == found.end()) found.push_back(xform);
    Flatten(found, count, xforms);
}

void XFORM_ask_sos_using_xform(tag_t xform, tag_t part, int* count, tag_t** sos) {
    std::vector<tag_t> found;
    if (XFORM_is_assy_context_xform(xform))
        for (tag_t so : ReferencingTops(TAG_ask_pointer_of_tag(xform), SOClassId))
            if (part == NULL_TAG || PART_ask_part_of_object(so) == part) found.push_back(so);
    Flatten(found, count, sos);
}

tag_t XFORM_assy_context_ask_occ(tag_t xform, tag_t targetPartOcc, tag_t object) {
    // A frame that is no assembly context changes nothing about where the object is seen, so the
    // object itself is the answer.
    if (!XFORM_is_assy_context_xform(xform)) return object;
    XFORM_assy_context* context = LoadedContextOf(xform);
    // Passing false makes this a pure query: a missing occurrence gives the null tag and is not
    // established.
    return context ? MapPrototypeThroughContext(context, targetPartOcc, object, false) : NULL_TAG;
}

// Finds the target part occurrence without being told it: starts at the root of the topmost
// assembly the context reaches, walks down the up path, and maps the prototype through the context
// from there.
tag_t XFORM_ask_occ_in_assembly(tag_t xform, tag_t prototype, bool establish) {
    if (MACH__checking_level > 0 && (prototype == NULL_TAG || !TAG_ask_tag_loaded(prototype)))
        ERROR_assertion_failed(__FILE__, __LINE__, "proto != NULL_TAG && !OM_IS_STUB(TAG_ask_pointer_of_tag(proto))");
    if (xform == NULL_TAG || !XFORM_is_assy_context_xform(xform)) return prototype;
    XFORM_assy_context* context = LoadedContextOf(xform);
    if (!context) return NULL_TAG;
    const int m = context->GetNumberOfUpPathInstances();
    tag_t ancestorPart = NULL_TAG;
    // With an up path the topmost assembly is the parent of its top instance. Without one the
    // context starts in the frame's own part, so that part is the assembly.
    if (m > 0) {
        const tag_t top = context->ask_top_of_up_path();
        if (!Loaded(top)) return NULL_TAG;
        ancestorPart = OCC_ask_parent_of_instance(top);
    } else {
        ancestorPart = PART_ask_part_of_object(xform);
    }
    const tag_t occPart = OCC_ask_occ_part_of_part(ancestorPart);
    // The walk below needs the part occurrences of the assembly in memory. It does not load them,
    // and answers the null tag instead.
    if (!OCC_are_part_occurrences_loaded(occPart)) return NULL_TAG;
    tag_t target = OCC_ask_root_of_occ_part(occPart);
    // The up path is stored bottom first, so going down from the root means reading it backwards.
    // With two instances, entry 1 gives a child of the root and entry 0 gives a child of that one,
    // which is the target. With none the root itself is the target.
    for (int i = m - 1; i >= 0; --i) {
        const tag_t entry = context->GetNthUpPathInstance(i);
        if (!Loaded(entry)) return NULL_TAG;
        // A context that an edit of the assembly left behind matches no child:
        // no occurrence, as the walks of the context answer.
        target = OCC_find_child_part_occ_of_instance(target, entry);
        if (target == NULL_TAG) return NULL_TAG;
    }
    return MapPrototypeThroughContext(context, target, prototype, establish);
}

tag_t XFORM_ask_occ_in_assembly(tag_t xform, tag_t prototype) {
    // The short form establishes the occurrence, so it may change the assembly; a caller that only
    // wants to look passes false to the other form.
    return XFORM_ask_occ_in_assembly(xform, prototype, true);
}

// ---- Frames of extracted objects -------------------------------------------------------------------

tag_t XFORM_create_extract_xform(tag_t object, SO_update_option_t option, tag_t* prototype, bool force) {
    const tag_t workOcc = CONTEXT_ask_work_occ();
    tag_t positioning = NULL_TAG;
    // The query also fills the caller's prototype and the object that positions the source. This
    // must happen before the frame is requested, since "positioning" is the end the context leads
    // to.
    const bool outside = IP_is_object_not_in_work_context(object, prototype, &positioning);
    // The condition reads as (outside || force). An object inside the work context can be used in
    // place, so it gets no frame unless the caller insists.
    return outside || force ? XFORM_assy_context_parms_create(workOcc, positioning, option) : NULL_TAG;
}

tag_t XFORM_create_extract_xform_with_explosion(tag_t object, tag_t explosion, SO_update_option_t option) {
    if (!OCC_is_occurrence(object)) {
        const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(PART_ask_part_of_object(object)));
        return XFORM_assy_context_parms_create_with_explosion(root, explosion, option);
    }
    // The real occurrence is taken because the explosion creator does not accept a shadow part
    // occurrence.
    const tag_t occurrence = OCC_ask_real_occurrence(PartOccOf(object));
    const tag_t prototype = OCC_ask_prototype_of_occ(object);
    if (PROM_is_object_a_promotion(prototype)) {
        // Up to the part occurrence of the promotion's own part.
        const tag_t promotionOccPart = OCC_ask_occ_part_of_part(PART_ask_part_of_object(prototype));
        // The climb starts with the occurrence itself, which may already match, and leaves the
        // null tag when the chain ends without a match.
        tag_t ancestor = occurrence;
        while (ancestor != NULL_TAG && OCC_ask_prototype_of_occ(ancestor) != promotionOccPart)
            ancestor = OCC_ask_part_occurrence(ancestor);
        return XFORM_create_shadow_prom(explosion, option, ancestor, occurrence);
    }
    return XFORM_assy_context_parms_create_with_explosion(occurrence, explosion, option);
}

// The answer false means that the part of the context has no cm part and nothing was searched;
// true with a count of zero means that the search found nothing. A null "features" asks for the
// count alone.
bool XFORM_ask_features_of_assy_context(tag_t context, int* count, tag_t** features) {
    *count = 0;
    if (features) *features = nullptr;
    const tag_t part = PART_ask_part_of_object(context);
    if (PART_ask_cm_part_of_part(part) == NULL_TAG) return false;
    if (MACH__checking_level > 0)
        OM_check_ptr_class(__FILE__, __LINE__, TAG_ask_pointer_of_tag(context), XFORM_assy_contextClassId);
    std::vector<tag_t> found;
    // One feature can be reached through several frames, users or sections, so every find goes
    // through this filter, which drops null tags and repeats.
    auto add = [&found](tag_t record) {
        if (record != NULL_TAG && std::find(found.begin(), found.end(), record) == found.end()) found.push_back(record);
    };
    for (tag_t xform : ReferencingTops(TAG_ask_pointer_of_tag(context), XFORMClassId)) {
        int users = 0;
        tag_t* sos = nullptr;
        XFORM_ask_sos_using_xform(xform, part, &users, &sos);
        // The users come from the context's own part only, since that part was passed as the
        // filter. A user without a feature yields a null tag, which the filter drops.
        for (int i = 0; i < users; ++i) add(MODL_ask_feature_of_rm_entity(sos[i]));
        SM_free(sos);
        // The search through feature records is a fallback for frames without users in this part.
        // A user counts here even if no feature came of it.
        if (users > 0) continue;
        // The records that refer to the frame, themselves or through the feature
        // parameters they hang on, and the first record that refers to the owning
        // section of each sorted collector of the frame.
        for (tag_t record : ReferencingTops(TAG_ask_pointer_of_tag(xform), FEATURE_RECORDClassId)) add(record);
        for (tag_t parms : ReferencingTops(TAG_ask_pointer_of_tag(xform), FEATURE_PARMSClassId))
            for (tag_t record : ReferencingTops(TAG_ask_pointer_of_tag(parms), FEATURE_RECORDClassId)) add(record);
        for (tag_t section : OwningSectionsOfCollectors(xform)) {
            const std::vector<tag_t> records = ReferencingTops(TAG_ask_pointer_of_tag(section), FEATURE_RECORDClassId);
            if (!records.empty()) add(records.front());
        }
    }
    if (features) {
        Flatten(found, count, features);
    } else {
        *count = static_cast<int>(found.size());
    }
    return true;
}
