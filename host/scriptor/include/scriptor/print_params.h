// Values of the automatic tests' print that no property printer covers: the
// values of getters printed between SCRIPTOR_test_print_method_start and
// _method_end (flags 0) and struct fields of other basic types than doubles
// (flags 2), and the opening of a pointer object's entry.
#pragma once

#include "bedrock/om.h"
#include "scriptor/variant.h"

// Opens the entry of a pointer object: "<label> <class> {" (its address is not
// printed, so that the text is the same in every session); closed with
// SCRIPTOR_test_print_ptr_end.
void SCRIPTOR_test_print_ptr_start(const void* object, const char* className, const char* label, int level);
void SCRIPTOR_test_print_param_int(int value, const char* name, int flags);
// A text in double quotes; a null text prints as "".
void SCRIPTOR_test_print_param_string(const char* value, const char* name, int flags);
// The variant's text (SCRIPTOR_ask_string_of_variant).
void SCRIPTOR_test_print_param_variant(const SCRIPTOR_variant_s* value, const char* name, int flags);
void SCRIPTOR_test_print_param_tag(tag_t value, const char* name, int flags);
// A pointer object as its class name, or "null".
void SCRIPTOR_test_print_param_ptr(const void* value, const char* className, const char* name, int flags);
