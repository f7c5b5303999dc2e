// Frames on the planes and axes of faces, curves and datums: a frame along the
// axis of an axial face and across the normal of a planar face, and the frame of
// the plane a dimension between one or two pieces of geometry is measured in.
// Each creator makes a frame with its definition, stores the inputs and hands
// the frame to the update with the option; a creator that fails leaves nothing.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// Which point of a dimension's geometry the dimension frame reads.
enum XFORM_geom_type_t : int {
    XFORM_geom_start = 0,   // the first end point of the curve
    XFORM_geom_end = 1,     // the second end point
    XFORM_geom_mid = 2,     // the midpoint of the two end points
    XFORM_geom_centre = 3,  // a face's axis point, a circle's or an ellipse's centre
    XFORM_geom_axis = 4,    // no point: the geometry serves as an axis or a circle
    XFORM_geom_other = 6    // grouped with the point kinds, but gives no point
};

// X along the axis of the axial face, Y the reverse of the planar face's normal
// made perpendicular to it, at the point; the scale may be null (1). The
// evaluation fails (errors of code 0) for a face that is not axial, one that is
// not planar ("Face must be planar") and an axis along the normal ("Axis
// perpendicular to face not supported").
tag_t XFORM_create_axis_perp_plane(tag_t part, SO_update_option_t option, tag_t origin, tag_t axialFace,
                                   tag_t planarFace, tag_t scale);

// The plane a dimension of type `dimType` (1 to 20) between geom1 (and geom2,
// which may be null) is measured in, with X kept as near as it can be to the X
// axis of the default frame (the absolute frame when null). A dimension whose
// geometry gives no plane fails its update; the frame keeps its values.
tag_t XFORM_create_dim_inf_plane(tag_t part, SO_update_option_t option, tag_t defaultPlane, int dimType, tag_t geom1,
                                 XFORM_geom_type_t geom1Type, tag_t geom2, XFORM_geom_type_t geom2Type);
// The default frame of a dimension frame; the null tag for a frame with another
// definition or none.
tag_t XFORM_dim_inf_plane_ask_default_plane(tag_t frame);
