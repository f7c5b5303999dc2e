// Interpart links as the user sees them: the status of a linked feature (up to
// date, broken, acknowledged, inactive, position independent, held), why a link is
// broken, how links are named in lists and messages, what a broken link cached of
// its source, and the link's transform and configuration. The answers come from
// the feature framework (timeline/linked_features.h) and the transform queries of
// core/interpart_transforms.h.
//
// Strings returned are host memory (SM_alloc); the caller frees them with SM_free.
#pragma once

#include <vector>

#include "bedrock/om.h"

namespace Orvo {
class OM_string_object_map;
}

// ---- Status ----------------------------------------------------------------------------

enum IP_link_status_t : int {
    IP_LINK_STATUS_none = 0,                 // no link, or nothing to report
    IP_LINK_STATUS_broken_acknowledged = 1,  // broken and acknowledged, or broken and position independent
    IP_LINK_STATUS_broken = 2,
    IP_LINK_STATUS_position_independent = 3,
    IP_LINK_STATUS_inactive = 4,
    IP_LINK_STATUS_held = 5,
};

// Reason bits of a broken link.
enum IP_broken_reason_t : int {
    IP_BROKEN_defining_body_missing = 2,
    IP_BROKEN_body_path_changed = 4,
    IP_BROKEN_mirror_plane_missing = 8,
    IP_BROKEN_mirror_plane_path_changed = 16,
    IP_BROKEN_seed_face_missing = 32,
    IP_BROKEN_parent_geometry_missing = 64,
};

// The status of the link of an object's feature (loading the object's part fully
// when needed unless `loadingAllowed` is false).
int IP_ask_status_of_tag(tag_t object);
int IP_ask_status_of_tag(tag_t object, bool loadingAllowed);
// Whether a linked feature is position independent.
bool IP_is_frec_extracted_pilo(tag_t feature);
// Whether the interpart link feature `record` holds `object` as its own: it has
// parameters and they name the object as the feature's body. A late update
// (mode 2) leaves such an object to its feature.
bool IP_link_feature_holds(tag_t record, tag_t object);
int IP_ask_reason_for_broken_status(tag_t object);
// The inactive reason of a link that is not broken, else 0.
int IP_ask_reason_for_inactive_status(tag_t object);
// Whether the broken state of the object's feature (found without loading) is acknowledged.
bool IP_is_so_acknowledged_dumb(tag_t object);
// Writes the broken state and its reasons to the listing window.
void IP_display_broken_link_info(tag_t object);

// ---- Names ---------------------------------------------------------------------------------

struct IP_name_store_t {
    char* object_name;
    char* part_name;
    char* source_part_names;  // comma separated
};
void IP_initialise_name_store(IP_name_store_t* store);
void IP_free_name_store(IP_name_store_t* store);

struct IP_broken_name_store_t {
    char* feature_name;
    char* source_part_name;      // the first source's part
    char* source_feature_names;  // comma separated
    char* unused;                // not filled by this library
    char* source_feature_types;
    char* context_assembly;
    char* context_arrangement;
    char* timestamp_feature;
};
void IP_initialise_broken_name_store(IP_broken_name_store_t* store);
void IP_free_broken_name_store(IP_broken_name_store_t* store);

// Longest feature name taken into a link's name; a longer one is cut.
inline constexpr int IP_MAX_FEATURE_NAME = 256;

// A new string naming the link of an object ("<feature> in <part> from <sources>",
// a mating condition, or "<name> in <part>"); null when there is nothing to name.
char* IP_ask_ip_name(tag_t object, IP_name_store_t* store);
char* IP_ask_ip_feature_name(tag_t feature, IP_name_store_t* store);
// A new string naming a broken link from what it cached of its sources.
char* IP_ask_ip_broken_name(tag_t feature, IP_broken_name_store_t* store);

// ---- Link type and cached data ---------------------------------------------------------

enum IP__link_type_t : int {
    IP_LINK_TYPE_no_transform = 0,  // broken, no cached type and no transform
    IP_LINK_TYPE_position_independent = 1,
    IP_LINK_TYPE_position_dependent = 2,  // follows a transform
    IP_LINK_TYPE_not_interpart = 3,       // no interpart feature, or a cached type that is not given
};
IP__link_type_t IP_ask_link_type(tag_t object);

// The titled attributes a broken link cached (titles and values, host memory: each
// string and both arrays are freed with SM_free); true when there were cached data.
// Any object without cached link data leaves the outputs untouched.
bool IP_ask_cached_attributes(tag_t object, int* count, char*** titles, char*** values);

// Part names (file or managed names) cached with broken links.
bool IP_ask_broken_cached_part_spec_valid_for_runtime_mode(const char* name);
// `fileName` receives a new string (empty when there is nothing to show).
void IP_ask_broken_cached_part_spec_file_name(const char* name, char** fileName);
tag_t IP_ask_part_tag_of_broken_cached_part_spec(const char* name);

// A new string-to-object map (the caller deletes it) keyed by the command-line file
// names of the parts of the object's interpart parents; null when it has none.
Orvo::OM_string_object_map* IP_ask_ip_parent_partnames(tag_t object);
// The interpart parents of a smart object: its parents that lie in another part
// or are unloaded stubs (none for an object without definition).
std::vector<tag_t> IP_ask_interpart_parents(tag_t object);

// ---- Transforms and features --------------------------------------------------------------

// The link's transform (the first link transform; for a mirror body with several,
// its body's transform or else its plane's), 0 when none.
tag_t IP_ask_xform(tag_t feature);
// The configuration used by the assembly context of the link's transform, 0 when none.
tag_t IP_ask_configuration(tag_t feature);
// The distinct links of the object's part: a new extract list set (the caller's,
// deleted with OM_delete_object) and its count.
void IP_list_distinct_extracts(tag_t object, int* count, Orvo::OM::Set** set);
// The feature whose time stamp the link follows, 0 when none.
tag_t IP_ask_timestamp_feature(tag_t feature);
// Whether the feature's body belongs to a smart reference set of the part its
// sources come from (the start part of the link).
bool IP_is_linked_frec_from_start_part(tag_t feature);

// Registers the debug token "IP_DONT_REPORT_BROKEN_LINKS" and the interpart error
// texts (codes 1875000 to 1879999).
void IP_init_error_table();

enum : int {
    IP_ERR_referenced_data_deleted = 1875001,
    IP_ERR_string_topology_changed = 1875002,
    IP_ERR_referenced_data_suppressed = 1875003,
    IP_ERR_referenced_data_inactive_member = 1875004,
    IP_ERR_referenced_data_not_loaded = 1875005,
    IP_ERR_referenced_body_missing = 1875006,
};
