// Evaluators of entities by tag. The evaluator library (libcalculus) knows curves
// and faces of parts only through the class table (core/class_services.h), where
// this family registers its classes from their module initialisations: lines,
// arcs and conics evaluate from their data, solid entities (kernel edges, curves
// and faces linked to host tags) through the kernel, and an occurrence of any
// curve entity as its prototype's evaluator carried into the assembly. Kernel
// geometry is evaluated in part units through the session's kernel scale factors
// (pxsfac). Lines, arcs and conics are also the classes that make entities from
// evaluator curves of their kinds (kcrvev), and arcs those of the sketch library.
#pragma once

#include "bedrock/om_class.h"

struct CALC_CURVE_struct_s;
struct SURF;

// The registrations, one per class (repeating one does no harm): solid entities
// (CURVE_init_module), lines (LINE_init_module), arcs (ARC_init_module) and conics
// (CONIC_init_module).
void CURVE_register_solid_entity_services();
void CURVE_register_line_services();
void CURVE_register_arc_services();
void CURVE_register_conic_services();

// The maker of plain lines, arcs, ellipses, parabolas and hyperbolas of the work
// part from evaluator curves of those kinds: 0 with the new entity,
// PX_ERROR_wrong_type for another kind, PX_ERROR_bad_value for data no entity
// takes.
int CURVE_make_entity(CALC_CURVE_struct_s* curve, tag_t* entity);
// Writes a line evaluator into a plain line entity in place, the data the
// entity CURVE_make_entity makes of it would give the line when it replaced the
// line's data (its ends at the ends of the evaluator's range; the line keeps its
// tag, definition, status and display): so a definition that evaluates a line
// makes no second entity. The line's cached data are dropped. False, with
// nothing written, when the evaluator is no line, the entity is no plain line
// (of the line class itself, with no records and no attribute source), or the
// evaluator's ends cannot be evaluated.
bool CURVE_take_line_data(tag_t line, CALC_CURVE_struct_s* curve);

// The evaluator of an entity occurrence: its prototype's (whatever class serves
// it) carried by the occurrence transform into the assembly; null for any other
// tag or a prototype without one. The caller frees it with evcrvf.
CALC_CURVE_struct_s* CURVE_ask_occurrence_evaluator(tag_t occurrence);
// The evaluator surface of a kernel face linked to the tag (freed with evsrff);
// null for an occurrence, a tag without a face, or a face of a part whose units
// differ from the session's.
SURF* CURVE_ask_face_surface(unsigned int tag);
