// Entity services of conics: the class of a conic entity reconciled with its
// subtype and stored kind, a condemned ellipse, and whether an object is a conic.
// Conic kinds (= subtypes): 2 ellipse, 3 parabola, 4 hyperbola; the kind is also the
// first int of the conic's integer record (CONIC_INT_RECORD, curves/conic_services.h).
#pragma once

#include "bedrock/om.h"

// Reconciles a conic entity: a conic subtype (2 to 4) that differs from the stored
// kind is written as the kind (appended when the record is empty); any other
// subtype gives the entity the class of its stored kind (ELLIPSE, PARABOLA,
// HYPERBOLA; the subtype stays). A stored kind outside 2 to 4 then is an internal
// error "Invalid conic subtype".
void ES_fix_conic_subtype(tag_t conic);
// A condemned ellipse in the work part from the 13 conic values in the external
// form and the matrix (es060c with subtype 2).
void ES_create_ellipse_condemned(const double data[13], tag_t matrix, tag_t* ellipse);
// Whether the object (the prototype of an occurrence) is a conic, as the sketcher
// tells (SKET_is_object_conic). Tag 0 is an internal error "Object not supplied".
bool ES_is_object_conic(tag_t object);
