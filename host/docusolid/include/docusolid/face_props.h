// What the solid-modelling documents answer about a face at a point or at
// parameters: the face parameters of a position and the face point at
// parameters, in part units and the face's own (kernel) parameters.
#pragma once

#include "bedrock/om_class.h"

// Errors of the face queries (the documents' range 2660001-2660003).
inline constexpr int MODL_ERR_bad_value = 2660001;  // null output, a value that is not finite
inline constexpr int MODL_ERR_no_face = 2660002;    // no face linked to a kernel face with a surface
inline constexpr int MODL_ERR_failed = 2660003;     // the kernel found no answer

// The parameters (u, v) of the face's surface at the point of it nearest to
// `point`: the position on the face's surface, not bounded by the face's
// edges. 0, or one of the codes above with uv cleared.
int MODL_ask_face_parm(tag_t face, const double point[3], double uv[2]);

// The face's point at surface parameters uv, with the first derivatives Su and
// Sv (per unit of parameter, part lengths) and the unit normal of the face
// (oriented like the face); every output but `point` may be null. 0, or one of
// the codes above with the outputs cleared.
int MODL_ask_face_props(tag_t face, const double uv[2], double point[3], double su[3], double sv[3], double normal[3]);

// The unit normal of the face (oriented like the face) at the point of its
// surface nearest to `point` (MODL_ask_face_parm, then MODL_ask_face_props). 0,
// or one of the codes above with the normal cleared.
int MDL_CMP_ask_face_normal_at_point(tag_t face, const double point[3], double normal[3]);
