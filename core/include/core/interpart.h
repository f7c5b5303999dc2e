// Interpart services: why a linked smart object was logged for update, whether it
// may update now and from its stored definition, the defining data of extracted
// objects, broken and inactive links, save-as and reassociation tests, and the
// report switches. Linked objects (extracted points, directions, datums, scalars,
// transforms, curves) refer to a source in another part through an assembly-
// context transform; the families' extract definitions decide through these.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// ---- Logging and reasons -------------------------------------------------------------
// The two reasons are pointer data of an entity's entry in the update log, told
// apart by address only.

const void* IP_definition_set_reason();
const void* IP_definition_changed_reason();
// Logs the entity as changed (unless it is logged already) with the reason.
void IP_log_definition_set(tag_t entity);
void IP_log_for_change(tag_t entity);
// Whether the entity is logged because its definition or its link changed: one of
// the two reasons, or (a smart object) a logged assembly context of its own or of a
// transform of its defining data.
bool IP_logged_for_change(tag_t entity);
// With geometry of the object's part being delayed: delays the object and its
// feature, and answers true; false otherwise.
bool IP_delay_so_and_its_owner_after_defining_data_change(tag_t object);

// ---- Update decisions -------------------------------------------------------------------

// Whether the linked object may update now; `defaultAnswer` for an object whose
// update option is not "WithinModeling" when no other rule decides.
bool IP_can_ip_so_update(tag_t object, tag_t xform, bool defaultAnswer);
// Whether to evaluate the object from its stored definition (rather than leave it).
bool IP_update_using_definition(tag_t object, tag_t source, tag_t xform, SO_update_mode_t mode);
// False only when the feature's part is settled (loaded, timeline loaded,
// converted), the feature is up to date, and the part is rolled back or replayed or
// the feature suppressed or eligible for roll-forward.
bool IP_linked_feature_has_delayable_update_event(tag_t feature);

// ---- Defining data ------------------------------------------------------------------------

// The first defining entity of a smart object; 0 for another tag or without data.
tag_t IP_ask_defining_entity_of_so(tag_t object);
// The one defining entity and its transform; both 0 otherwise.
void IP_ask_data_of_extract_so(tag_t object, tag_t* entity, tag_t* xform);
// The transform paired with the entity in the defining data of the smart objects
// that refer to it (the last of them that has one; their order is the object
// manager's reference order); 0 for an entity with tombstone references or a
// deleted parent.
tag_t IP_ask_xform_of_point_parms(tag_t entity);
// The source of a linked point outside `part`: its defining entity when that lies
// in another part, else the defining entity's own one when that does; 0 otherwise.
tag_t IP_ask_source_entity_of_smart_point(tag_t object, tag_t part);

// ---- Broken and inactive links ------------------------------------------------------------

bool IP_is_extract_ref_dumb(tag_t object, tag_t source, tag_t xform);
bool IP_is_extract_so_dumb(tag_t object);
// Whether a transform of the defining data is inactive; `reason` gets the bits of
// the last one asked (0 for a dumb object, which is not inactive).
bool IP_is_extract_so_inactive(tag_t object, int* reason);
// Whether the transform's source part is the prototype's part (or cannot be told).
bool IP_xform_and_proto_same_part(tag_t xform, tag_t prototype);

// ---- Save-as, reassociation, parts and units ------------------------------------------------

// When the object (a prototype for an occurrence) lies elsewhere than the source
// part of the transform's assembly context: both lists (SM_realloc'd, the caller's)
// grow by the context's source instance and the object, the count by one; true.
bool IP_detect_save_as(tag_t object, tag_t xform, int* count, tag_t** instances, tag_t** objects);
bool IP_can_be_reassociated(tag_t xform, tag_t instance);
bool IP_can_be_reassociated(int index1, tag_t xform, tag_t instance, int index2);
bool IP_are_objects_in_same_part(tag_t first, tag_t second);
// Whether the object lies outside the work context; gives its prototype and its
// part or positioning occurrence.
bool IP_is_object_not_in_work_context(tag_t object, tag_t* prototype, tag_t* partOrOccurrence);
// A point of `second`'s part in the units of `first`'s part (unchanged for parts of
// the same units).
void IP_scale_point_if_mixed_units(tag_t first, tag_t second, double point[3]);
// The factor that takes lengths of `second`'s part into the units of `first`'s part:
// 1 for parts of the same units, 25.4 from inches into millimetres.
double IP_ask_mixed_units_scale(tag_t first, tag_t second);

// ---- Report switches ------------------------------------------------------------------------

// False while the debug flag "IP_DONT_REPORT_BROKEN_LINKS" is set (asked every call).
bool IP_report_broken_links();
// From the environment, read once: DONT_REPORT_AMBIGUOUS_UPDATE set turns the
// report off; KVTR_WARN_INACTIVE_INTERPART_REFS set turns the warning on.
bool IP_report_ambiguous_update();
bool IP_report_inactive_links();
