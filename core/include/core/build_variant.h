// The two builds of the library: the current one (`figur`) and the older one
// (`figur_legacy`, which adds the family `legacy`). Their differences are made at
// compile time with FIGUR_OLDER_BUILD, in the few source files that name it; the
// build compiles those a second time for the older library (cmake/Figur.cmake).
#pragma once

// Whether this copy of the library is the older build.
bool FIGUR_is_older_build();

// Declares a class of the routing application moved out of the library's schema
// (OM_declare_class_moved, no attribute mappings) in the current build only: the
// older build carries the class itself and registers it (legacy/).
void FIGUR_declare_class_moved_to_routing(const char* oldSchema, unsigned oldSchemaVersion, const char* className,
                                          const char* routingSchema);
