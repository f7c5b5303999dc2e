// The definitions of frames that links go through: the assembly-context frame,
// whose frame is its context's transform, and the per-part identity frame, which
// stands for a part's own coordinates.
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om_unload.h"
#include "core/interpart.h"
#include "instances/link_context.h"
#include "numera/mtx.h"
#include "xform_internal.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/xform.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using Orvo::Xforms::LoadedContext;
using Orvo::Xforms::ReadFrame;

namespace Orvo {

// ---- Assembly-context frame ----------------------------------------------------------------

SO_evaluate_status_t XFORM_assy_context_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    const Vector3*, double, Point3* new_origin,
                                                                    Vector3* new_x, Vector3* new_y, double* new_scale) {
    const XFORM_assy_context* context = LoadedContext(GetContext());
    if (!context)
        return RDEBUG_REFUSE(SO_evaluate_failed, "XFORM_assy_context_parms::evaluate_xform_parms",
                             "context %u missing or not loaded", GetContext());
    MTX4_s t;
    context->GetTransform(t.m);
    ReadFrame(t, new_origin, new_x, new_y, new_scale);
    return SO_evaluate_ok;
}

MTX4_s XFORM_assy_context_parms::ask_delta_transform() {
    MTX4_s delta;
    if (const XFORM_assy_context* context = LoadedContext(GetContext()))
        context->GetDeltaTransform(delta.m);
    else
        MTX4_identity(&delta);
    return delta;
}

bool XFORM_assy_context_parms::has_update_delta() { return true; }

bool XFORM_assy_context_parms::can_so_update(OM::Set* const, OM::Set* const) { return true; }

bool XFORM_assy_context_parms::ask_prune_update(int mode) const {
    return mode == 1 && !IP_logged_for_change(AskOwnerTag());
}

int XFORM_assy_context_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const tag_t before = GetContext();
    XFORM_assy_context* context = LoadedContext(before);
    const int users = context ? context->GetReferenceCount() : 0;
    const int result = XFORM_parms::copy(source, closure, target);
    // A copy that still goes through the same context is one more user of it.
    if (result == 0 && context && GetContext() == before && context->GetReferenceCount() == users)
        context->SetReferenceCount(users + 1);
    return result;
}

bool XFORM_assy_context_parms::references_alternate_instance(bool* active, tag_t* instance) {
    *active = false;
    *instance = NULL_TAG;
    XFORM_assy_context* context = LoadedContext(GetContext());
    return context && context->references_alternate_instance(active, instance);
}

void XFORM_assy_context_parms::implement_on_reference_deleted(OM::MethodicObject*, const OM::AttributeId& attribute,
                                                              OM::MethodicObject* deleted,
                                                              OM_deleted_ref_action_t* action) {
    if (!(attribute == contextAttId))
        ERROR_internal(__FILE__, __LINE__, "Asked to delete reference %s from XFORM_assy_context_parms",
                       OM_ask_attribute_name(attribute));
    // A context of a part being closed is unloaded, not deleted.
    if (OM_is_object_being_unloaded(deleted)) return;
    // The context is going: the definition lets go of it and the frame fails its
    // updates from now on (its queries answer as for no context).
    SetContext(NULL_TAG);
    *action = OM_deleted_ref_handled;
    if (deleted && OM::IsSubClass(deleted->GetClassId(), XFORM_assy_contextClassId))
        static_cast<XFORM_assy_context*>(deleted)->OnReferenceDeleted();
}

void XFORM_assy_context_parms::implement_destroy() {
    // The frame is deleted: its context has one user less.
    const tag_t context = GetContext();
    if (context == NULL_TAG) return;
    SetContext(NULL_TAG);
    if (XFORM_assy_context* c = LoadedContext(context)) c->OnReferenceDeleted();
}

// ---- Per-part identity frame ---------------------------------------------------------------

SO_evaluate_status_t XFORM_pilo_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                            const Vector3*, double, Point3* new_origin, Vector3* new_x,
                                                            Vector3* new_y, double* new_scale) {
    *new_origin = {0.0, 0.0, 0.0};
    *new_x = {1.0, 0.0, 0.0};
    *new_y = {0.0, 1.0, 0.0};
    *new_scale = 1.0;
    return SO_evaluate_ok;
}

MTX4_s XFORM_pilo_parms::ask_delta_transform() {
    MTX4_s identity;
    MTX4_identity(&identity);
    return identity;
}

}  // namespace Orvo
