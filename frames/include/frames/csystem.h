// Coordinate systems as smart objects: the creators from a transform, the
// display scale and datum flag, the rule attributes and the type-class mapping
// of entity type 45. The classes are in "frames/CSYSTEM.h"; the classic record
// (origin, matrix entity) is served by core/es_csys.h and core/es_matrix.h.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

namespace Orvo {
class KLINK;
}

// The transform given to a creator is no transform.
inline constexpr int CSYSTEM_ERR_NOT_A_XFORM = 660008;
// copy_so asked without an out-pointer (the copy is made all the same).
inline constexpr int CSYSTEM_COPY_WITHOUT_OUTPUT = 670001;

// A coordinate system of subtype 0 (Cartesian), 2 (cylindrical) or 3 (spherical)
// in the part of `object`, placed at the transform's origin and axes and defined
// by it. A transform whose axes are not orthonormal raises ES_ERR_NOT_ORTHONORMAL
// (core/es_matrix.h); nothing is left behind.
tag_t CSYSTEM_xform_create(tag_t object, SO_update_option_t option, tag_t xform);
tag_t CSYSTEM_CYL_xform_create(tag_t object, SO_update_option_t option, tag_t xform);
tag_t CSYSTEM_SPH_xform_create(tag_t object, SO_update_option_t option, tag_t xform);

// The display scale factor (an occurrence's is its prototype's).
double CSYSTEM_ask_display_scale_factor(tag_t csys);
// Writes a finite factor; refuses a non-finite one with CSYSTEM_ERR_INVALID_INPUT,
// changing nothing.
void CSYSTEM_set_display_scale_factor(tag_t csys, double factor);
inline constexpr int CSYSTEM_ERR_INVALID_INPUT = 1520038;
// The datum-csys flag: false for tag 0, the prototype's for an occurrence; the
// setter does nothing for tag 0.
bool CSYSTEM_ask_datum_csys_flag(tag_t csys);
void CSYSTEM_set_datum_csys_flag(tag_t csys, bool flag);

// The rule attributes of coordinate systems: "Origin" (a point), "X_Axis" and
// "Y_Axis" (vectors). Count, tokens and kinds are the class's own arrays (not
// to be freed); the tokens are bound on first use.
void CSYSTEM_ask_kbe_attributes(int* count, int** tokens, int** kinds);
// The coordinate system of a rule instance of the link: at its "Origin", with the
// frame of its "X_Axis" and "Y_Axis" (X, then Y made perpendicular to it); the
// instance's other values are then set on it. Axes that make no frame raise
tag_t CSYSTEM_create_csys_for_klink(Orvo::KLINK* link);

// Maps entity type 45: subtypes 0 and 1 (and any other) to CSYSTEM, 2 to
// CSYSTEM_CYL, 3 to CSYSTEM_SPH.
void CSYSTEM_init_module();
