// Property measurements of sets of objects: the area or perimeter of faces (and
// the face services sibling libraries call), on the base of the set-based
// measurements, MEASURE_obj_parms, whose measured objects are owned records of
// an entity and its transform.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// A new area-property scalar of the faces (value type 0 area, dimensionality
// area; 1 perimeter, length; any other: value 0, no dimensionality), updated
// once. A negative count, a missing array or a non-finite accuracy is refused
// with SCALAR_ERR_INVALID_INPUT and nothing is made.
tag_t SCALAR_create_area_property(tag_t part, SO_update_option_t option, int count, const tag_t faces[],
                                  const tag_t transforms[], int valueType, double accuracy);
// The definition's faces and transforms (new arrays, SM_free), value type and
// accuracy; 0, null, null, 0 and 0.001 for a scalar without one.
void SCALAR_area_property_ask_objects(tag_t scalar, int* count, tag_t** faces, tag_t** transforms, int* valueType,
                                      double* accuracy);

// A new definition of these inputs (as the creator takes them) in place of an
// area-property scalar's: a condemned former transform that does not occur among
// the new ones is logged for deletion, and the scalar is updated and logged for an
// interpart change. SCALAR_ERR_WRONG_CLASS for a scalar without an area-property
// definition; input the creator refuses changes nothing.
void SCALAR_area_property_set_definitions(tag_t scalar, SO_update_option_t option, int count, const tag_t faces[],
                                          const tag_t transforms[], int valueType, double accuracy);

// The total area and perimeter of faces: each application face adds what the
// application reports, each kernel face its area or the length of its edges,
// others nothing. `second` (may be null) totals the second value the kernel's
// request answers for kernel faces alone: each face's mass at the kernel's unit
// density, an area in part units. 0, or 670077 when no face added anything
// (outputs 0).
int MEASURE_calculate_area_of_faces(int count, const tag_t faces[], double accuracy, double* area, double* second);
int MEASURE_calculate_perimeter_of_faces(int count, const tag_t faces[], double* perimeter);
// Both: out[0] the area, out[1] the perimeter; the result is the perimeter's.
int MEASURE_calculate_area_property(int count, const tag_t faces[], double accuracy, double out[2], double* second);
// The area of one kernel face in part units; 0 when the kernel cannot measure it
// (the failure is written to the log with where it was raised and caught, and
// dropped).
double MEASURE_ask_face_area(tag_t face, double accuracy);

inline constexpr int MEASURE_ERR_NO_FACE_MEASURED = 670077;

// ---- Mass properties --------------------------------------------------------------------------

// Value types of a mass-property scalar: 0 surface area, 1 volume, 2 mass, 3 to 5
// the centroid, 40 the radius of gyration, 41 the weight (the mass under standard
// gravity), others the result of that index. Masses are in the scalar's part's
// mass unit (kilograms in a millimetre part, pound-mass in an inch part), weights
// in its force unit (newtons, pound-force).
inline constexpr int MEASURE_MASS_RESULTS = 47;
inline constexpr int MEASURE_MASS_ACCURACIES = 11;
inline constexpr int MEASURE_ERR_NO_BODY = 671303;

// A new mass-property scalar of the bodies (solid bodies or occurrences of them;
// the transforms are stored and not read), updated once; with `useCache` the
// creation update reports the given results instead of computing. Refused with
// SCALAR_ERR_INVALID_INPUT (nothing made) for a negative count, missing arrays or
// accuracies that are not finite.
tag_t SCALAR_create_mass_property(tag_t part, SO_update_option_t option, int count, const tag_t bodies[],
                                  const tag_t transforms[], int valueType, int analysisType, int accuracyType,
                                  const double accuracies[MEASURE_MASS_ACCURACIES]);
tag_t SCALAR_create_mass_property(tag_t part, SO_update_option_t option, int count, const tag_t bodies[],
                                  const tag_t transforms[], int valueType, int analysisType, int accuracyType,
                                  const double accuracies[MEASURE_MASS_ACCURACIES], bool useCache,
                                  const double results[MEASURE_MASS_RESULTS]);
// A new definition in place of a mass-property scalar's, as the area-property
// setter does it (with the first creator).
void SCALAR_mass_property_set_definitions(tag_t scalar, SO_update_option_t option, int count, const tag_t bodies[],
                                          const tag_t transforms[], int valueType, int analysisType, int accuracyType,
                                          const double accuracies[MEASURE_MASS_ACCURACIES]);
// The definition's bodies and transforms (new arrays, SM_free), value, analysis
// and accuracy types and accuracies; 0, null, null, 0, 1 and 1 (accuracies
// untouched) for a scalar without a mass-property definition.
void SCALAR_mass_property_ask_objects(tag_t scalar, int* count, tag_t** bodies, tag_t** transforms, int* valueType,
                                      int* analysisType, int* accuracyType, double accuracies[MEASURE_MASS_ACCURACIES]);
// The mass properties of the bodies in the units of `part` (see
// INFO_SAN_ask_mass_props_3d): bodies that are null or asleep are left out, and so
// are bodies without density (noted "Mass density is not set"); every kept body
// takes the density of the first kept one. 0, MEASURE_ERR_NO_BODY when no body is
// left, or the service's error; the results are zero unless 0.
int MEASURE_calculate_mass_properties(tag_t part, int count, const tag_t bodies[], const tag_t transforms[],
                                      int analysisType, int accuracyType, const double accuracies[],
                                      double results[MEASURE_MASS_RESULTS]);
// The first mass-property scalar of the scalar's measurement feature: when
// exactly one expression reads the scalar and a mass-property measurement
// feature made that expression, the feature's first scalar in update order,
// provided it measures mass properties; else 0. Within an update the other
// scalars of the feature read the results it computed for the same bodies,
// transforms, part and accuracies instead of computing their own.
tag_t SCALAR__mass_property_cache_owner(tag_t scalar);
// Whether a live solid body has no density (none set, or below 1e-10); false for
// anything else.
bool MEASURE_is_zero_density_body(tag_t body);
