// Custom print functions with an option, for classes whose automatic-test print
// shows data that no getter reaches, and the lines such a function prints.
#pragma once

// A custom print function: (the object, label or null, nesting level).
using SCRIPTOR_custom_print_level_fn_t = void (*)(void* object, const char* label, int level);

// Registers the custom print function of a class with its option: with option 0 a
// class's print function prints its generated content and then calls the custom
// one; with any other option the custom function replaces the generated content.
// A later registration replaces the earlier one.
void SCRIPTOR_test_register_custom_print_fn(const char* className, SCRIPTOR_custom_print_level_fn_t fn, int option);
// The custom function registered for the class (null when none) and its option (0
// when none).
SCRIPTOR_custom_print_level_fn_t SCRIPTOR_test_get_custom_print_fn(const char* className);
int SCRIPTOR_test_get_custom_print_option(const char* className);
// Prints one item of custom data as the line "<name> = <value>" at the current
// nesting. Null texts print as empty.
void SCRIPTOR_test_print_custom_data(const char* name, const char* value);
