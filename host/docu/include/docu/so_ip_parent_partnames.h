// The names of the parts of a definition's interpart parents, as the definition
// recorded them last (SO_parms::set_ip_parent_partnames): file names in
// command-line form, which the data-management integration reads to find the
// parts a smart object depends on without loading them. They are kept beside the
// definition, in a record of the smart object's part that refers to the smart
// object and owns the map of names: saved with the part, logged for undo, and
// deleted with the smart object.
//
// The part library cannot tell a definition's interpart parents (links reach
// them through transforms of the assembly): the library that can installs the
// source of the names (SO_set_ip_parent_partnames_source) when it loads.
#pragma once

#include "bedrock/om_string_map.h"
#include "docu/so.h"

// The names of the parts of the interpart parents of a smart object, as a new map
// the caller owns (null when it has none).
using SO_ip_parent_partnames_fn_t = Orvo::OM_string_object_map* (*)(tag_t so);
void SO_set_ip_parent_partnames_source(SO_ip_parent_partnames_fn_t source);
