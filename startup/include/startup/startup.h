// Start-up of the library. Loading it registers every persistent class (the
// generated load-time registration); the host then calls LIBFIGUR_init_zwufun,
// which maps entity types to classes, installs the entity checkers, registers
// debug tokens and the curve error table, and runs every family's module
// initialisation in a fixed order (each registers its classes' services in the
// class table, core/class_services.h, whose answers do not depend on that order).
// Nothing else of the library may be called
// before it returns, except the plug-in registrations, which only store pointers.
#pragma once

#include <vector>

#include "bedrock/om.h"
#include "docu/rm.h"

// The start-up sequence. It runs once: a further call does nothing (the steps are
// not all repeatable: the entity checkers would be installed twice).
void LIBFIGUR_init_zwufun();

// The steps LIBFIGUR_init_zwufun runs, in their order, by name.
const std::vector<const char*>& LIBFIGUR_ask_startup_steps();

// The debug tokens of the curve families and the curve error table (codes 1710000
// onward); registered once however often this is reached.
void CURVE_init_error_table();

// Entity checkers. Matrices (type 55): client data is a bad parameter (5); a matrix
// of a part of release 15 or later is examined: alive or linked (4), its stored
// rows not orthonormal (5). B-curves (type 9): invalid data (5); occurrences are
// never validated.
OM_check_status_t check_matrix(tag_t matrix, OM_check_control_s* control, void* clientData);
OM_check_status_t check_bcurve(tag_t bcurve, OM_check_control_s* control, void* clientData);
