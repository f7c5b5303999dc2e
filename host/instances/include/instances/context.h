// Design in context: the work part is edited inside the displayed assembly (the
// root part), seen through the work occurrence. Context geometry kinds: 3 is the
// root part's coordinates, 4 the work part's. These context services belong with
// the part services but need the occurrence transforms, so they live here.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// The coordinates geometry is given in: the root part's (also those of the
// display) or the work part's.
enum CONTEXT_geometry_e : int {
    CONTEXT_GEOMETRY_ROOT = 3,
    CONTEXT_GEOMETRY_WORK = 4,
};

// True when a work occurrence below the root of the root part's tree is set.
bool CONTEXT_ask_in_context();
// Whether the object is seen in design in context (the object itself does not
// change the answer: the session is in context or not).
bool CONTEXT_IsDesignInContext(tag_t object);
// Whether the object lies down the hierarchy from the work part: an occurrence
// whose part occurrence is a component (at any depth) of the work occurrence, so
// that the work part reaches it as interpart geometry. False out of context, and
// for an object of the work part itself or of a part beside it.
bool CONTEXT_IsDownHierarchy(tag_t object);
// Carry a point, a direction or a 3x3 matrix (rows X, Y, Z) from kind `from` to
// kind `to`; unchanged out of context or between equal kinds. Other kinds raise.
// Points also change units when the work part and the root part differ in units
// (scaled before the transform going up, after it coming down); directions and
// matrices keep their lengths.
void CONTEXT_adjust_point(int from, const double in[3], int to, double out[3]);
void CONTEXT_adjust_vector(int from, const double in[3], int to, double out[3]);
void CONTEXT_adjust_matrix(int from, const double in[9], int to, double out[9]);

// Adjusts a transform handed for work-part coordinates to an object seen in
// design in context: an entity occurrence's points are its prototype's, placed
// by the occurrence (in the root part's units) into the root part and carried
// from there into the work part, so that on return the transform takes the
// prototype's points. Out of context, and for anything but an entity
// occurrence, the transform stays as it is.
void OCC_adjust_design_in_context_mtx4(tag_t object, MTX4_s* transform);
