// Datum features: the features whose outputs are datums. A datum coordinate
// system (its coordinate system with the axes, planes and point that belong to
// it), datum axes and datum planes (fixed in space, "absolute", or placed on
// other geometry), datum-on-path features and intersection-point features. A
// datum feature is a typed feature record (timeline/face_features.h) whose type
// name is one of those below; its maker names its outputs (FREC_add_output), and
// the queries here read the kind from the type name.
#pragma once

#include "bedrock/om.h"

inline constexpr const char* FEATURE_TYPE_DATUM_CSYS = "DATUM_CSYS";
inline constexpr const char* FEATURE_TYPE_DATUM_AXIS = "DATUM_AXIS";
inline constexpr const char* FEATURE_TYPE_ABSOLUTE_DATUM_AXIS = "ABSOLUTE_DATUM_AXIS";
inline constexpr const char* FEATURE_TYPE_DATUM_PLANE = "DATUM_PLANE";
inline constexpr const char* FEATURE_TYPE_ABSOLUTE_DATUM_PLANE = "ABSOLUTE_DATUM_PLANE";
inline constexpr const char* FEATURE_TYPE_DATUM_ON_PATH = "DATUM_ON_PATH";
inline constexpr const char* FEATURE_TYPE_INTERSECTION_POINT = "INTERSECTION_POINT";

// Appends an entity to the outputs of a live feature record (once); anything else
// is ignored.
void FREC_add_output(tag_t record, tag_t entity);

// Kind tests of a feature record (false for anything that is no live record of
// that type).
bool DATUM_CSYS_is_csys_frec(tag_t record);
bool DATUM_is_frec_a_daxis(tag_t record);
bool DATUM_is_an_absolute_daxis(tag_t record);
bool DATUM_is_frec_a_dplane(tag_t record);
bool DATUM_is_an_absolute_dplane(tag_t record);
bool DOP_is_dop_frec(tag_t record);
bool IsFrecIntersectionPoint(tag_t record);

// The datum coordinate system feature an object belongs to: the first datum-csys
// feature among whose outputs the object is; 0 when none.
tag_t DATUM_CSYS_ask_feature_of_component(tag_t object);

// The feature that owns an object: the feature that made it (frec_by_eid); 0 when none.
tag_t MODL_ask_feature_of_general_object(tag_t object);

// The icon name a feature shows in the part navigator, as its maker set it for the
// session (FREC_set_icon_name; null clears it): a new string (SM_free), or null when
// the feature has none.
void FREC_set_icon_name(tag_t record, const char* icon);
char* FREC_ask_icon_name(tag_t record);
