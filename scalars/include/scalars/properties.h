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

// The total area (and the second value the kernel's request gives, here 0) and
// perimeter of faces: each application face adds what the application reports,
// each kernel face its area or the length of its edges, others nothing. 0, or
// 670077 when no face added anything (outputs 0).
int MEASURE_calculate_area_of_faces(int count, const tag_t faces[], double accuracy, double* area, double* second);
int MEASURE_calculate_perimeter_of_faces(int count, const tag_t faces[], double* perimeter);
// Both: out[0] the area, out[1] the perimeter; the result is the perimeter's.
int MEASURE_calculate_area_property(int count, const tag_t faces[], double accuracy, double out[2], double* second);
// The area of one kernel face in part units; 0 when the kernel cannot measure it
// (the failure is noted and dropped).
double MEASURE_ask_face_area(tag_t face, double accuracy);

inline constexpr int MEASURE_ERR_NO_FACE_MEASURED = 670077;
