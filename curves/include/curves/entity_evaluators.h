// Evaluators of entities by tag. The evaluator library (libcalculus) knows curves
// and faces of parts only through the resolvers installed here: the curve
// resolver answers an evaluator of a line, arc or conic entity, of an occurrence of
// any curve entity (its prototype's evaluator through the resolver installed),
// or of a kernel edge or curve linked to a host tag; the surface resolver answers
// the evaluator surface of a kernel face linked to a host tag. Kernel geometry is
// evaluated in part units through the session's kernel scale factors (pxsfac).
#pragma once

#include "bedrock/om_class.h"

struct CALC_CURVE_struct_s;
struct SURF;

// Installs both resolvers (EVC_set_curve_resolver, EVS_set_surface_resolver) and
// the maker of curve entities from evaluator curves (CURVE_set_entity_maker).
// Part of the library's start-up; installing them again does no harm.
void CURVE_set_entity_resolvers();
// The maker kcrvev (libdocutools) calls: plain lines, arcs, ellipses, parabolas
// and hyperbolas of the work part from evaluator curves of those kinds.
void CURVE_set_entity_maker();
// That maker itself: 0 with the new entity, or PX_ERROR_wrong_type for a kind it
// does not make (a later curve family that installs its own maker passes those
// kinds on to it), PX_ERROR_bad_value for data no entity takes.
int CURVE_make_entity(CALC_CURVE_struct_s* curve, tag_t* entity);

// The resolvers themselves: a new evaluator (the caller frees it with evcrvf or
// evsrff), or null for a tag that names no curve (face). A later curve family
// that installs its own resolver passes the tags it does not know on to these.
CALC_CURVE_struct_s* CURVE_ask_entity_evaluator(unsigned int tag);
SURF* CURVE_ask_face_surface(unsigned int tag);
