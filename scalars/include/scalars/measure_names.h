// Measurement scalars by kind and name: the kind of a scalar (by its definition
// class, or by keywords of its name when it has none), the fresh names new
// measurement scalars get, the part's measurement rule set (the lookup by name)
// and the expressions that read a scalar.
#pragma once

#include "bedrock/om.h"
#include "bedrock/ustring.h"

namespace Orvo {
class SCALAR;
class SO;
class EXP_expression;
}  // namespace Orvo

// Whether the tag is a scalar of the kind of the definition class: a smart scalar
// whose definition is exactly of that class, or a plain one whose name names it
// (SCALAR__ask_measure_class_of_name). False for anything that is no scalar.
bool SCALAR_is_scalar_parms(tag_t tag, int classId);
// The definition class the first keyword found in the scalar's name stands for,
// tested in the order "body_measurement", "face_measurement", "angle_3_points",
// "angle", "local_dist", "projected_dist", "distance", "length", "radius",
// "max_dist"; 0 for none.
int SCALAR__ask_measure_class_of_name(tag_t scalar);

bool SCALAR_is_distance_so(tag_t tag);
bool SCALAR_is_dist_btn_comp_sets_so(tag_t tag);
bool SCALAR_is_local_dist_so(tag_t tag);
bool SCALAR_is_projected_dist_so(tag_t tag);
bool SCALAR_is_max_dist_so(tag_t tag);
bool SCALAR_is_angle_2_obj_so(tag_t tag);
bool SCALAR_is_angle_3_pts_so(tag_t tag);
bool SCALAR_is_length_so(tag_t tag);
bool SCALAR_is_arc_radius_so(tag_t tag);
bool SCALAR_is_area_property_so(tag_t tag);
bool SCALAR_is_mass_property_so(tag_t tag);
// Any of the kinds above.
bool SCALAR__is_measure_so(tag_t tag);

// The value type a property scalar's name names: area 1 for ".perimeter" without
// ".area", else 0; mass by the first suffix found of ".centroidZ" (5), ".centroidY"
// (4), ".centroidx" (3), ".radius_of_gyration" (40), ".weight" (41), ".mass" (2),
// then 1 for ".volume" or for a name without ".surface_area", else 0.
int AREA__ask_so_value_type(tag_t scalar);
int MASS__ask_so_value_type(tag_t scalar);

// Gives the scalar a fresh measurement name: the prefix of its kind, the tail of
// a new system name of its part and the suffix of its value; a name taken by a
// scalar of the part's rule set is passed over. Returns 0.
int MEASURE_create_scalar_name(Orvo::SCALAR* scalar);

// Enters every loaded measurement scalar of the part of `object` in the part's
// rule set, in entity order; an internal error when the part is partly loaded.
void MEASURE_build_measurement_kq_set(tag_t object);
// The scalar of the name in the rule set of the part of `object`; null when none
// or when the part is partly loaded.
Orvo::SO* MEASURE_get_so_of_name(tag_t object, const Orvo::UString& name);
Orvo::SO* MEASURE_ask_so_of_name(tag_t object, const char* name);

// Whether the name of a loaded scalar of the part of `object` (any scalar with a
// name, measurement or not) occurs in the formula; false when the part is partly
// loaded.
bool MEASURE_ask_so_in_formula(tag_t object, const char* formula);
// Whether a text the user typed names a measurement scalar of the work part: false
// when it is the variable of an expression of the work part; otherwise true when
// one of the names the text uses (as a formula) is that of a measurement scalar.
// A text that does not parse names nothing.
bool SCALAR_is_string_used_embedded_measure_scalar(const Orvo::UString& text);

// The expressions that refer to the scalar, as a new list (SM_free) of `count`
// entries (null when none). Returns 0.
int MEASURE_get_expressions_of_so(tag_t scalar, int* count, Orvo::EXP_expression*** list);
