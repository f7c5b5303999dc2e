// The modelling-update parents of a definition: the features whose modelling
// update brings the definition's smart object up to date (none for most). They
// are kept beside the definition, in a record of the smart object's part that
// refers to the smart object and to the features: saved with the part, logged for
// undo, and deleted with the smart object. A transfer or copy of the smart object
// does not carry them (the copy's features are not the source's).
#pragma once

#include <vector>

#include "docu/so.h"

// The features, in the order stored; none for a definition without owner.
std::vector<tag_t> SO_ask_modeling_update_parents(const Orvo::SO_parms* parms);
// Stores the features (none removes them). Refuses a definition that no smart
// object owns (DOCU_ERR_BAD_ARGUMENT) and a null tag among the features
// (DOCU_ERR_BAD_TAG); nothing is stored then.
void SO_set_modeling_update_parents(Orvo::SO_parms* parms, const std::vector<tag_t>& features);
// Removes the modelling-update parents of the smart object (those of its
// definition); nothing for an object without definition or without them.
void SO_delete_modeling_refs(tag_t tag);
