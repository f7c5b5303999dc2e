// Which parts feed a part through interpart references (linked features, mating
// conditions, assembly constraints, interpart expressions, linked reference sets,
// out-of-date objects with interpart parents), what the host's interpart load
// controller must load for a part, optional load statistics, and a new part that
// links a reference set of another part.
#pragma once

#include <set>

#include "bedrock/om.h"
#include "bedrock/ustring.h"

// Whether the part holds a working link (a linked feature that is not broken;
// copy bodies and linked hole packages only when their record reports the link).
bool IP_has_extractions(tag_t part);
// Whether the part's expressions refer to other parts.
bool IP_has_interpart_exps(tag_t part);
// Whether any loaded part links geometry from the part of the file; raises the leaf
// name's code ("Failed to get leaf from %s") for a name without a leaf.
bool IP_is_source_part(const char* fileName);
// Adds to the set every feature of other loaded parts that links from the part.
void IP_ask_linked_frecs_of_source_part(tag_t part, Orvo::OM::Set* set);
// Adds the root object groups of the parts that the object's part depends on.
void IP_ask_source_rogs(tag_t object, std::set<OM_rog_t>* groups);
// Feeds the host's interpart load controller with what an update of the part needs
// loaded; nothing without a controller.
void IP_add_unloaded_parents_for_interpart_update(tag_t part);

// ---- Load statistics ---------------------------------------------------------------------
// Fourteen sets of part tags that IP_ask_source_rogs fills: 1 to 6 the parts with each
// kind of reference (linked features, mating conditions, assembly constraints,
// interpart expressions, linked reference sets, out-of-date objects) and 7 to 12 the
// parts of the sources found for each, while the debug flag
// "Interpart_Load_Statistic" is set; 13 all parts of sources found; 14 the parts for
// which any source was found (whatever the flag).
inline constexpr int IP_DIAGNOSTIC_SETS = 14;
void IP_init_diagnostic_data();
void IP_dump_diagnostic_data_to_syslog();
// Set `index` (1 to 14).
const std::set<tag_t>& IP_ask_diagnostic_set(int index);

// A new part of the name, in the units of `part`, holding a link to the reference
// set of that name of `part` (to the whole part when it has none). The session's
// root and work part and the memory mark are as they were afterwards, also when
// the work raises.
tag_t IP_create_new_link_part(tag_t part, const char* newPartName, const Orvo::UString& refSetName);
tag_t IP_create_new_link_part(tag_t part, const char* newPartName, const char* refSetName);
