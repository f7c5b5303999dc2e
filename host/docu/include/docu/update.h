// The update mechanism: the update log (objects to update, changed objects,
// objects to delete, application data of log entries), the update itself in
// dependency order, and delayed and deferred update.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "bedrock/om.h"

// ---- The log --------------------------------------------------------------------------

// The object's definition is evaluated at the next update.
void UPDATE_log_entity_to_update(tag_t tag);
void UPDATE_log_object_to_update(Orvo::OM::Object* object);
// The object changed outside the update: its dependants are evaluated at the next
// update (the object itself is not).
void UPDATE_log_entity_changed(tag_t tag);
void UPDATE_log_object_changed(Orvo::OM::Object* object);
// The object is deleted when the next update ends, unless taken back first.
void UPDATE_log_entity_to_delete(tag_t tag);
void UPDATE_log_object_to_delete(Orvo::OM::Object* object);
void UPDATE_log_object_to_be_deleted(Orvo::OM::Object* object);
// Takes an object back from the deletion log.
void UPDATE_unlog_entity_from_delete(tag_t tag);

// Log queries answer for the log being filled and, while an update runs, for the
// log it works from, so that definitions can see why they are evaluated.
bool UPDATE_is_entity_logged(tag_t tag);  // for update or as changed
bool UPDATE_is_object_logged(const Orvo::OM::Object* object);
bool UPDATE_is_entity_logged_to_delete(tag_t tag);
bool UPDATE_is_object_logged_to_delete(const Orvo::OM::Object* object);

// Application data of a log entry (the entry is made as "changed" when absent).
// Pointer data are compared by address; integer data are (key, value) pairs. Keys
// 2 and 4 of integer data mark a delta change for the dependants' parent status.
void UPDATE_log_ptr_app_data(Orvo::OM::Object* object, const void* datum);
void UPDATE_log_entity_ptr_app_data(tag_t tag, const void* datum);
bool UPDATE_ask_entity_ptr_app_data(tag_t tag, const void* datum);
// The number of application data (pointer and integer) the entity is logged with;
// 0 when it is not logged or has none.
int UPDATE_ask_entity_app_data_count(tag_t tag);
void UPDATE_log_entity_int_app_data(tag_t tag, int key, int value);
// The value of integer datum `key` of a log entry; false when absent.
bool UPDATE_ask_app_data(tag_t tag, int key, int* value);

// ---- Running updates -------------------------------------------------------------------

// Runs the update: every logged object and every dependant of a logged or changed
// object is evaluated once, parents before children; logged deletions are carried
// out at the end. One failing object is contained: an object whose definition
// fails is left out of date with its dependants, and one whose definition raises a
// host error fails the same way, what it wrote rolled back to an undo mark of its
// own and the error said on the host log; the update goes on with the objects that
// do not read it. Only a cycle among the objects to update, an exhausted memory
// manager, an error of the engine's own or an exception that is no host error
// rolls the whole part back to where the update started, the log included, and
// is passed on. Returns the number of failed objects.
int UPDATE_do_update();
bool UPDATE_is_update_in_progress();
// Sorts objects in place into the order an update would evaluate them: each after
// every object of the list that it depends on (directly or through others), the
// given order kept otherwise. Raises for a tag that names no live object.
void UpdateSortObjectsInUpdateOrder(int count, tag_t* objects);
// Carries out the logged deletions without updating.
void UPDATE_do_delete_no_update();
void UPDATE_do_delete_if_no_update();
// Deletes objects at once (their dependants are marked as having a deleted parent).
void UPDATE_delete_objects_immediately(int count, Orvo::OM::Object* const* objects);
// Empties the log without running anything.
void UPDATE_clear_log();

// Counters of the last update, for tests and benchmarks.
struct UPDATE_statistics_s {
    int evaluated;  // definitions run
    int changed;    // status 0
    int unchanged;  // status 1
    int failed;     // status 2
    int skipped;    // dependants of failed objects left out of date
    int deleted;    // objects deleted at the end
};
UPDATE_statistics_s UPDATE_ask_last_statistics();
// The objects evaluated by the last update, in evaluation order.
const std::vector<tag_t>& UPDATE_ask_last_order();
// The further dependents that changed objects of the last update named beyond
// their referrers (OM::MethodicObject::ask_more_dependents), each with its reason,
// in the order named; each joined the update as changed with the object that named
// it, so that what refers to it followed.
const std::vector<std::pair<tag_t, int>>& UPDATE_ask_last_more_dependents();

// ---- Data shared within the running update --------------------------------------------------

// Definitions that read the same parent make what they derive from it (a curve's
// evaluator, its limits and length) once per update and share it: an entry is kept
// by the object's tag and a kind, the address of a static object of the layer that
// makes the entry (each layer tells its own kinds apart that way and alone knows
// what the entry holds). An entry goes when the update ends, when an exception
// leaves it, and as soon as its object is logged as changed, marked modified,
// re-evaluated, given other data or deleted; a few dozen entries are kept at most,
// the least recently used going first. Outside an update nothing is kept: every
// caller makes its own. A caller keeps the entry it was handed alive for as long as
// it holds it, even when the entry leaves the cache meanwhile.
using UPDATE_cache_kind_t = const void*;
// The entry of that kind for the object, or null (always outside an update).
std::shared_ptr<void> UPDATE_ask_cached_data(tag_t tag, UPDATE_cache_kind_t kind);
// Keeps `data` for the object for the rest of the running update, in place of an
// entry of that kind it had; false (nothing kept) outside an update.
bool UPDATE_cache_data(tag_t tag, UPDATE_cache_kind_t kind, std::shared_ptr<void> data);
// Drops every entry of the object (the engine calls it on the changes above).
void UPDATE_drop_cached_data(tag_t tag);

// ---- Delayed and deferred update ---------------------------------------------------------

// With delayed update on, objects handed to the update mechanism are delayed: they
// stay out of date until delayed update is switched off or they are updated with
// DUC_update_delayed_objects.
void DUC_set_delayed_update(bool on);
bool DUC_ask_delayed_update();
// 1 when the object's update would be delayed now, 0 otherwise.
int DUC_should_be_delayed(tag_t tag);
// Delays the object's update: a smart object is marked out of date; another
// object with an update of its own (an assembly context) is kept for the end of
// the delay as it is.
void DUC_delay_object_update(tag_t tag);
bool DUC_is_object_delayed(tag_t tag);
// Logs every delayed object for update, with the undelay reason as pointer
// datum, and runs the update.
int DUC_update_delayed_objects();
// The pointer datum that marks objects logged because their delay ended.
const void* DUC_ask_undelay_reason();
// Whether geometry and expressions of the part are being delayed now (delayed
// update is on); `kind` names what is asked about and is not told apart here.
bool DUC_are_geometry_and_expressions_delayed(int kind, tag_t part);

// A deferred object is left out of updates (and stays out of date) until undeferred.
void DUC_defer_object(tag_t tag);
void DUC_undefer_object(tag_t tag);
bool DUC_is_object_deferred(tag_t tag);
// Defers any object with an update of its own: a smart object as DUC_defer_object
// does; another object (an assembly context) is only kept out until undeferred.
void UPDATE_defer_entity(tag_t tag);

bool DUC_is_object_out_of_date(tag_t tag);
// Out-of-date smart objects of a part, in part order.
std::vector<tag_t> DUC_ask_out_of_date_objects(tag_t part);
