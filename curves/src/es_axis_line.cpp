// The axis-line test of the measurement services below the curves.
#include "core/es_measured_kinds.h"
#include "curves/line_face_axis.h"

bool ES_is_axis_line(tag_t tag) { return LINE_is_axis_line(tag); }
