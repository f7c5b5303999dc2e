// The automatic tests' printing of objects: each automation class registers a
// print function (SCRIPTOR_test_register_print_fn) that prints an object's
// properties through the calls below; the manager collects the text.
//
// The text: a labelled object opens with "<label> <tag> {" and closes with "}"
// (a pointer object with "} (ptr)"); each property is a line "<name> = <value>",
// a struct "<method>: <struct> { <field> = <value> ... }", a failed read
// "<method>: error <code>" (also when the getter raised a host error, which the
// print takes as handled). Lines are indented by two blanks per nesting level.
#pragma once

#include <string>

#include "bedrock/om.h"
#include "scriptor/types.h"

namespace Orvo::SCRIPTOR::Autotest {

// Whether the properties of the class are printed (true unless switched off).
bool APIPrintEnabled(const char* className);
void SetAPIPrintEnabled(const char* className, bool enabled);
// Whether print functions print the sub-objects of an object (1) or not (0, the default).
int SubobjectNesting();
void SetSubobjectNesting(int nesting);
// Prints the object through the print function of the class; returns the text
// printed since the last TakeOutput.
void PrintObject(tag_t object, const char* className, const char* label);
std::string TakeOutput();

}  // namespace Orvo::SCRIPTOR::Autotest

using SCRIPTOR_double_getter_t = int (*)(tag_t, double*);
using SCRIPTOR_string_getter_t = int (*)(tag_t, char**);
using SCRIPTOR_logical_getter_t = int (*)(tag_t, bool*);
using SCRIPTOR_enum_getter_t = int (*)(tag_t, int*);
using SCRIPTOR_object_getter_t = int (*)(tag_t, tag_t*);
using SCRIPTOR_custom_print_fn_t = void (*)(void* object, const char* label);

void SCRIPTOR_test_print_tag_start(tag_t object, const char* label, int level);
void SCRIPTOR_test_print_tag_end();
void SCRIPTOR_test_print_ptr_end();
void SCRIPTOR_test_print_double_prop(const char* method, tag_t object, SCRIPTOR_double_getter_t getter,
                                     const char* name);
// The text the getter gives is the caller's to free with SM_free.
void SCRIPTOR_test_print_string_prop(const char* method, tag_t object, SCRIPTOR_string_getter_t getter,
                                     const char* name);
void SCRIPTOR_test_print_logical_prop(const char* method, tag_t object, SCRIPTOR_logical_getter_t getter,
                                      const char* name);
void SCRIPTOR_test_print_enum_prop(const char* method, tag_t object, SCRIPTOR_type_enum_s* type,
                                   SCRIPTOR_enum_getter_t getter, const char* name, const char* memberTypeName);
void SCRIPTOR_test_print_object_prop(const char* method, tag_t object, SCRIPTOR_object_getter_t getter,
                                     const char* name);
void SCRIPTOR_test_print_method_start(const char* method);
void SCRIPTOR_test_print_method_end(const char* method);
void SCRIPTOR_test_print_struct_start(const char* structName, int flags);
void SCRIPTOR_test_print_struct_end(const char* structName, int flags);
void SCRIPTOR_test_print_param_double(double value, const char* field, int flags);
void SCRIPTOR_test_print_error(const char* method, int code);
// Prints the sub-objects of the object (the definition of a smart object).
void SCRIPTOR_test_print_subobjects_of_object(void* object, const char* label, int flags);
// Prints the object as of the class (its print function, without a label).
void SCRIPTOR_test_print_tag_of_class(tag_t object, const char* className, const char* label, int flags);
void SCRIPTOR_test_register_custom_print_fn(const char* className, SCRIPTOR_custom_print_fn_t fn);
void SCRIPTOR_test_print_call_custom_print_fn(void* object, const char* label, const char* className);
