// Services of the freeform utilities over the host's model, for the freeform
// modelling features of other libraries: a B-surface carried between the
// coordinate spaces of a design context, deletions and updates run through the
// automation manager's "Update" and "Session" interfaces, whether freeform
// edits stay associative, a section made or refreshed from an evaluator curve,
// whether a feature's body may become a plain body, and whether faces lie on
// one body. None raises; each is a short sequence of host calls.
#pragma once

#include <set>

#include "bedrock/om.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "instances/context.h"

namespace Orvo {
class SC_section;
class FACE_REFERENCE;
}  // namespace Orvo

// The result of the deletion logging for a null tag or object, and when the
// automation manager offers no "Update" interface.
inline constexpr int FFU_ERR_no_object = 670001;

// Carries every pole's point from one context space to the other (weights
// kept). A null surface is ignored; a pole whose weight is too small to carry
// a point stays as it is.
void FFU_adjust_srf_geometry_in_context(BSURF_DATA* surface, CONTEXT_geometry_e from, CONTEXT_geometry_e to);

// Logs the object for deletion through the journalled "Update" interface:
// that call's status, or FFU_ERR_no_object.
int FFU_ja_log_entity_to_delete(tag_t tag);
int FFU_ja_log_object_to_delete(Orvo::OM::Object* object);

// Runs the update under an undo mark of the name (journalled "Session" and
// "Update"): on a failed update the session goes back to the mark; the mark is
// deleted afterwards. *status is the update's status, or the mark's error
// when no mark could be set (nothing is updated then).
void FFU_ja_update_do_update(char* mark_name, int* status);

// Whether freeform edits of the work part stay associative: never while its
// current-model part is modelled without history, else as the site's default
// says.
bool FFU_FreeFormAssociativeEdit();

// Makes a curve entity of the evaluator curve and a section of it, or puts it
// into the given section in place of the section's one curve (logged for
// deletion), starting at the curve's start point. A null curve, a section of
// more than one rule, or a curve that makes no entity change nothing.
void FFU_CreateOrUpdateSection(CALC_CURVE_struct_s* curve, Orvo::SC_section** section);

// Whether the feature that made the face (a face entity) may be turned into a
// plain body: it has one body, no other feature of that body, no meta feature
// using it, is the body's root, is no instance, and (a plain-body feature
// with a tool body aside) may be converted.
bool FFU_CanCovertFeatureToDumbBody(tag_t face);

// Whether the referenced faces lie on one body (faces without a live kernel
// face are left out; fewer than two faces: true).
bool FFU_CheckAreFacesOfSameBody(const std::set<Orvo::FACE_REFERENCE*>& faces);
