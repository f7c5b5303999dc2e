// Points taken directly from datums and faces: the origin of a datum plane, the
// start point of a datum axis and a point at a fraction along a face's axis. The
// definitions are Orvo::POINT_on_dplane_parms, PointOnDatumAxisParms and
// PointOnSurfaceAxisParms ("points/POINT.h"); the point at fractions of a whole
// face is made by PointOnEntireSurfaceParms::CreatePoint.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// The origin of the datum plane; anything else but a datum plane is refused
// (660008) before anything is made.
tag_t POINT_create_on_dplane(tag_t part, SO_update_option_t option, tag_t dplane);
// The datum plane of a datum-plane point (of this definition or a subclass); 0
// for any other point.
tag_t POINT_ask_dplane(tag_t point);

// The start point of the datum axis; anything else but a datum axis is refused
// (660008) before anything is made.
tag_t PointCreateOnDatumAxis(tag_t part, SO_update_option_t option, tag_t axis);

// The point at the scalar's fraction along the face's axis segment (0 its start,
// 1 its end, values outside extrapolate); a scalar of another class is refused
// (660008).
tag_t PointCreateOnSurfaceAxis(tag_t part, SO_update_option_t option, tag_t face, tag_t scalar);
// Sets the fraction of a face-axis point (its scalar's value). A point of
// another definition is refused (660008), changing nothing; a point without a
// scalar is left as it is.
void PointSetSurfaceAxisUValue(tag_t point, double u);
// The face and scalar of a face-axis point; zeros for any other point.
void PointAskOnSurfaceAxisParms(tag_t point, tag_t* face, tag_t* scalar);
