// Curves on surfaces: curves that the modelling application draws on faces and
// keeps with the faces they lie on. This host makes no such curves, so no curve
// is one and none has faces; the queries answer so, for every tag.
#pragma once

#include "bedrock/om_class.h"

// Whether the curve is a curve on surface: always false here.
bool COS_is_cos_curve(tag_t curve);
// The faces a curve on surface lies on (an SM_alloc array the caller frees with
// SM_free): none here, *faces null. Returns 0.
int COS_ask_faces_of_cos_curve(tag_t curve, int* n_faces, tag_t** faces);

// The constraint type of a spline point from the objects that condition it: 0
// without a direction; with one, 1, 2 with a magnitude, 3 with a curvature, 4
// with both.
int COS_determine_constraint_type(tag_t point, tag_t direction, tag_t magnitude, tag_t curvature);
