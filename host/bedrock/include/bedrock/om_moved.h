// Queries of the moved-class declarations (OM_declare_class_moved, om_class.h).
#pragma once

// The class name that objects stored as `oldClassName` of schema `oldSchema` load
// as, with its schema in *newSchema when that is not null; null when no such
// move is declared. The strings stay valid until the declaration is replaced.
const char* OM_ask_class_moved_to(const char* oldSchema, const char* oldClassName, const char** newSchema);
