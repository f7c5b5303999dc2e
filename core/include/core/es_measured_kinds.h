// Kinds of measured objects that the measurement services below the curve and
// point families tell apart (declared here, defined with the lines and the points).
#pragma once

#include "bedrock/om.h"

// Whether the line (an occurrence: its prototype) is a smart line with a face-axis
// definition (curves/line_face_axis.h, LINE_is_axis_line).
bool ES_is_axis_line(tag_t tag);
// Whether the tag is a smart point: a point entity whose definition is a point
// definition of any kind. False for a null tag, an occurrence and any other object.
bool ES_is_smart_point(tag_t tag);
// Whether the tag is a point whose definition is exactly the extracted point's
// (points/POINT.h, POINT_extract_parms), not a kind derived from it.
bool ES_is_extracted_point(tag_t tag);
