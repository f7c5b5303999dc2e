// Start-up of the transform module (type mapping, error texts, the transform
// queries of the interpart services, registered for transforms and their
// assembly contexts in the class table) and the queries about frames linked through
// assembly contexts that the frame entity and the interpart services rely on.
#include <algorithm>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "bedrock/om_convert.h"
#include "core/class_services.h"
#include "core/entity_types.h"
#include "core/input_checks.h"
#include "core/interpart_transforms.h"
#include "docu/rm.h"
#include "docu/stub_link_hooks.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/xform.h"
#include "xform_internal.h"

using namespace Orvo;

namespace {

constexpr int kErrorRange = 5000;

using Xforms::LoadedContext;
using Xforms::LoadedContextOf;

// The table goes to the decoder without a length, so the zero code with a null text ends it and
// has to stay the last entry.
const ERROR_table_entry_s kErrorTexts[] = {
    {XFORM_ERR_UNLOADED_OBJECT,
     "An unloaded object was encountered unexpectedly when establishing an assembly interpart relationship"},
    {XFORM_ERR_INVALID_INPUT, "Invalid input received when computing xform assy context"},
    {XFORM_ERR_NO_COMMON_PARENT, "Failed to find a common parent for part occurrences"},
    {XFORM_ERR_OUT_OF_ASSEMBLY, "Attempting to create context out of assembly"},
    {0, nullptr},
};

// The queries that take a context tag go through LoadedContext, so a null, unloaded or foreign tag
// gives the empty answer instead of an error.
tag_t AskSourceInstance(tag_t context) {
    const XFORM_assy_context* c = LoadedContext(context);
    return c ? c->GetSourceInstance() : NULL_TAG;
}

// False is also the answer when the context itself is not loaded, so it does not prove that the
// path is loaded.
bool IsPathUnloaded(tag_t context) {
    const XFORM_assy_context* c = LoadedContext(context);
    return c && c->IsPathUnloaded();
}

tag_t AskUsedConfig(tag_t context) {
    const XFORM_assy_context* c = LoadedContext(context);
    return c ? c->ask_used_config() : NULL_TAG;
}

// The groups are gathered in a vector first because their number is known only afterwards, then
// copied into an SM_alloc block that is handed to the caller. Room for at least one element is
// requested even when nothing is found: with no context the block has the size of one group, its
// content is not set, and the count returned is 0. Go by the count, not by the pointer.
int AskPathGroups(tag_t context, OM_rog_t** groups) {
    std::vector<OM_rog_t> found;
    if (const XFORM_assy_context* c = LoadedContext(context)) c->GetRootObjectGroupsOfPath(found);
    *groups = static_cast<OM_rog_t*>(SM_alloc(sizeof(OM_rog_t) * std::max<std::size_t>(found.size(), 1)));
    std::copy(found.begin(), found.end(), *groups);
    return static_cast<int>(found.size());
}

int AskPathInstances(tag_t context, int which, tag_t** instances) {
    std::vector<tag_t> found;
    if (const XFORM_assy_context* c = LoadedContext(context)) {
        // Zero selects the up path and any other value the down path; the same test must choose
        // both the length and the elements, or the index could run past the shorter path.
        const int n = which == 0 ? c->GetUpPathStoredLength() : c->GetDownPathStoredLength();
        for (int i = 0; i < n; ++i)
            found.push_back(which == 0 ? c->GetUpPathStoredElem(i) : c->GetDownPathStoredElem(i));
    }
    *instances = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * std::max<std::size_t>(found.size(), 1)));
    std::copy(found.begin(), found.end(), *instances);
    return static_cast<int>(found.size());
}

// The class check comes first so that the dumbness query is asked only about assembly contexts.
bool IsAssyContextDumb(tag_t context) { return XFORM_is_assy_context(context) && XFORM_is_assy_context_dumb(context); }

// For a tag that is not a transform the second call is skipped and the reason stays as the caller
// left it.
bool IsXformInactive(tag_t xform, int* reason) {
    return XFORM_is_xform(xform) && XFORM_is_xform_inactive(xform, reason);
}

// As with the reason above, both outputs stay unwritten when the tag is not a transform.
bool ReferencesAlternateInstance(tag_t xform, bool* active, tag_t* instance) {
    return XFORM_is_xform(xform) && XFORM_references_alternate_instance(xform, active, instance);
}

bool HasUpdateDelta(tag_t xform) { return XFORM_is_xform(xform) && XFORM_has_update_delta(xform); }


// The references of assembly contexts between their instances and the stubs of them.
void ContextReferenceAboutToResolve(OM::Object* top, OM::Object* referrer, const OM::AttributeId& attribute,
                                    OM::Object* stub) {
    // The hooks are registered without a class, so the top object is tested here and references
    // under other objects are passed over. The referrer is cast unchecked and must be a methodic
    // object.
    if (auto* context = OM::ObjectIfOfClass<XFORM_assy_context>(top))
        context->on_pre_reference_resolved(static_cast<OM::MethodicObject*>(referrer), attribute, stub);
}
void ContextReferenceUnresolved(OM::Object* top, OM::Object* referrer, const OM::AttributeId& attribute,
                                OM::Object* stub) {
    if (auto* context = OM::ObjectIfOfClass<XFORM_assy_context>(top))
        context->on_reference_unresolved(static_cast<OM::MethodicObject*>(referrer), attribute, stub);
}

}  // namespace

void XFORM__init_error_decoder() {
    ERROR_register_decoder_fn(XFORM_ERR_FIRST, kErrorRange, ERROR_decode_in_table, kErrorTexts);
}

void XFORM_init_module() {
    RM_set_type_class_mapping(XFORM_ENTITY_TYPE, 0, XFORMClassId);
    XFORM__init_error_decoder();
    // The services hold only the address of this table, hence its static lifetime. Entries are
    // matched by position and several share a signature, so a swapped pair would still compile.
    // Some take a frame and others a context: XFORM_assy_context_ask_to_part expects a frame,
    // AskSourceInstance a context.
    static const IP_transform_queries_s queries = {
        XFORM_is_assy_context_xform,
        XFORM_ask_assy_context_of_xform,
        IsAssyContextDumb,
        ReferencesAlternateInstance,
        XFORM_references_suppressed_instance,
        HasUpdateDelta,
        XFORM_is_xform_dumb,
        IsXformInactive,
        XFORM_assy_context_ask_to_part,
        AskSourceInstance,
        IsPathUnloaded,
        AskUsedConfig,
        AskPathGroups,
        AskPathInstances,
        XFORM_is_pilo_xform,
    };
    CLASS_services_s services{};
    services.transform_queries = &queries;
    // Both classes get the same table because its queries are asked with tags of either kind.
    CLASS_register_family_services(XFORMClassId, services);
    CLASS_register_family_services(XFORM_assy_contextClassId, services);
    PART_add_stub_reference_hooks(ContextReferenceAboutToResolve, ContextReferenceUnresolved);
    OM_register_conversion(&XFORM_assy_contextClassId, [](OM::Object* context, unsigned storedVersion) {
        static_cast<XFORM_assy_context*>(context)->implement_initialize_converted_object(
            static_cast<int>(storedVersion));
    });
}

bool XFORM_is_assy_context_xform(tag_t xform) {
    return Xforms::DefinitionOf<XFORM_assy_context_parms>(xform) != nullptr;
}

// The tag may name a context that is not loaded. NULL_TAG stands both for a frame of another kind
// and for an assembly-context frame whose context was deleted.
tag_t XFORM_ask_assy_context_of_xform(tag_t xform) {
    if (!Core::RefIsSet(xform)) return NULL_TAG;
    auto* parms = Xforms::DefinitionOf<XFORM_assy_context_parms>(xform);
    return parms ? parms->GetContext() : NULL_TAG;
}

bool XFORM_is_pilo_xform(tag_t xform) { return Xforms::DefinitionOf<XFORM_pilo_parms>(xform) != nullptr; }

// A plain loaded frame is dumb, while a per-part identity frame or another smart frame is not. An
// assembly-context frame follows its context. False also covers a null or unloaded tag, so it does
// not mean that the frame is smart.
bool XFORM_is_xform_dumb(tag_t xform) {
    if (xform == NULL_TAG || !TAG_ask_tag_loaded(xform)) return false;
    if (!XFORM_is_assy_context_xform(xform)) return !XFORM_is_pilo_xform(xform) && !SO_is_so(xform);
    const tag_t context = XFORM_ask_assy_context_of_xform(xform);
    // The definition clears its context when that is deleted, and a frame left that way counts as
    // dumb.
    if (context == NULL_TAG) return true;
    // An unloaded context is not taken for a dumb one.
    return TAG_ask_tag_loaded(context) && XFORM_is_assy_context_dumb(context);
}

bool XFORM_references_suppressed_instance(tag_t xform) {
    XFORM_assy_context* context = LoadedContextOf(xform);
    const bool suppressed = context && context->IsLinkSuppressed();
    // The trace does not affect the answer, and at checking level 0 the flag is not even looked
    // up.
    if (MACH__checking_level > 0 && RDEBUG_ask_flag("OCC_suppress", true) == 1)
        ERROR_lprintf("XFORM_references_suppressed_instance: xform %u -> %s\n", xform, suppressed ? "TRUE" : "FALSE");
    return suppressed;
}

// Takes the frame, not its context; 0 means that no loaded context was found.
OM_rog_t XFORM_assy_context_ask_to_part(tag_t xform) {
    XFORM_assy_context* context = LoadedContextOf(xform);
    return context ? context->GetRootObjectGroupOfSourcePart() : 0;
}
