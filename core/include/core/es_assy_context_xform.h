// Assembly-context transforms as the families below the transform family use them
// (a centerline of a face in another part is carried by one). The transforms and
// these functions are defined with the transform family (xforms/assy_context_xform.h
// declares them for the families above it).
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "instances/occ.h"

// A transform in the part of the part occurrence `from` carrying `to` into it.
tag_t XFORM_assy_context_parms_create(tag_t from, tag_t to, SO_update_option_t option);
// The instance at the top of the transform's down path; 0 without context.
tag_t XFORM_assy_context_ask_top_of_down_path(tag_t xform);
// A new copy of the transform's down path (OCC_delete_instance_path); null when
// empty or without context.
OCC_instance_path* XFORM_ask_down_ipath(tag_t xform);
// The occurrence of `prototype` in the assembly of the transform's context (made
// when `establish`); the prototype for a transform without context; 0 when it
// cannot be found.
tag_t XFORM_ask_occ_in_assembly(tag_t xform, tag_t prototype, bool establish);
