// Lists of distinct extracts: each element names one link by its transform and its
// source objects. Elements are objects of the session only (never saved).
#pragma once

#include "bedrock/om.h"

// A new, empty list set (an OM set of element tags). Delete it with
// EXTRACT_delete_list_set, which deletes its elements too.
Orvo::OM::Set* EXTRACT_create_list_set();
void EXTRACT_delete_list_set(Orvo::OM::Set* set);
// A new element of the transform (0: none) and the source objects.
tag_t EXTRACT_create_list_elem(tag_t xform, int count, const tag_t* sources);
void EXTRACT_delete_list_elem(tag_t element);
// Inserts the element unless an equal one (same transform, same sources as a set)
// is in the list already: true when inserted.
bool EXTRACT_insert_list_elem(Orvo::OM::Set* set, tag_t element);
// The element's transform and sources (host memory, the caller's); the count.
tag_t EXTRACT_ask_list_elem_xform(tag_t element);
int EXTRACT_ask_list_elem_sources(tag_t element, tag_t** sources);
