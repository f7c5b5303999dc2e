// Records of mixed int and real elements. Some classic records keep elements of
// several positions each (a surface-data element holds ints at positions 1 to 4
// and reals at 5 to 8; a keyed value list its values, key and count). The
// record manager keeps such a record as a real record whose items are the
// positions, element after element; ints are held exactly. The caller names the
// element width of its field code on every call. Elements and positions are
// numbered from 1; an element or position outside the record raises
// DOCU_ERR_RECORD_RANGE and writes nothing, a width below 1 DOCU_ERR_BAD_ARGUMENT.
#pragma once

#include "bedrock/om.h"

// Number of whole elements of the record (0 when the entity has none).
int RM_count_elements(tag_t entity, int code, int width);
// Appends an element of `width` positions, creating the record when absent.
void RM_append_element(tag_t entity, int code, int width, const double* positions);
// Reads or overwrites the reals at positions [first, first + count) of an element.
void RM_ask_element_reals(tag_t entity, int code, int width, int element, int first, int count, double* values);
void RM_set_element_reals(tag_t entity, int code, int width, int element, int first, int count, const double* values);
// Reads (rm425) or overwrites (rm435) the ints at positions [first, first + count)
// of an element.
void rm425(tag_t entity, int code, int width, int element, int first, int count, int* values);
void rm435(tag_t entity, int code, int width, int element, int first, int count, const int* values);
// Deletes one element; the record goes with its last element.
void RM_delete_element(tag_t entity, int code, int width, int element);
