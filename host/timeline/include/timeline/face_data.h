// The surface data of a kernel face, as the timeline's face records read them.
#pragma once

// What get_face_data answers: the face's normal, turned with the face's sense.
inline constexpr int FACE_DATA_WITH_SENSE = 1;

// The surface type of the kernel face (its kernel class: 4001 plane, 4002
// cylinder, ...) with a point and a direction in part units, as CM_get_face_data
// answers them for the face's host entity: for a plane its origin and the
// face's normal, for a surface with an axis a point of the axis and the axis
// direction. `option` must be FACE_DATA_WITH_SENSE. Returns 0, PX_ERROR_bad_value
// for another option, PX_ERROR_no_kernel_entity when the kernel face has no host
// entity, or the kernel query's code (type 0 and outputs cleared then).
int get_face_data(int option, int kernel_face, int* type, double point[3], double normal[3]);
