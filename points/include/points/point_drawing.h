// Points that serve drawings: the crossing of two curves as a view shows them,
// the extracted point projected onto a frame's plane (a draft point), and the
// extracted point with a display marker of its own, and the note origin of a
// section line segment. The definitions are Orvo::POINT_view_two_curves_parms,
// Orvo::POINT_draft_parms, Orvo::POINT_disp_marker_parms and
// Orvo::POINT_on_sxseg_parms ("points/POINT.h"). Points that live in a drawing
// member view update after modelling (option SO_update_after_modeling).
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"
#include "points/point.h"

// Raised by a view-two-curves evaluation whose curves do not cross in the view:
// "No intersection of curves %u and %u in view %u".
inline constexpr int POINT_ERR_NO_VIEW_INTERSECTION = 1520021;

// A new point where `curve1` and `curve2` cross as `view` (a view of the part,
// show/model_views.h) shows them, the crossing nearest `start` (an absolute
// position). Refuses, creating nothing: equal curves (internal error "Curve %u
// used for both curves"); an option other than SO_update_after_modeling for a
// drawing member view (internal error "Point-view-2-curves created with wrong
// update option."); a view that is no view (VIEW_ERR_NOT_A_VIEW); a curve without
// evaluator (POINT_ERR_ON_CURVE); a missing or non-finite start
// (POINT_ERR_INVALID_INPUT).
tag_t POINT_create_view_two_curves(tag_t part, SO_update_option_t option, tag_t curve1, tag_t curve2, tag_t view,
                                   const Orvo::Math::Point3* start);
// The view and curves of a view-two-curves point (or a point of a subclass's
// definition); all three 0 for any other tag.
void POINT_ask_view_two_curves(tag_t point, tag_t* view, tag_t* curve1, tag_t* curve2);

// A new draft point: the extracted point of `source` through `xform` (as
// POINT_create_extract), projected along the Z axis of `projection_xform` onto
// that frame's XY plane (0: not projected). `update_allowed` is stored as 0 or 1.
// Refuses what POINT_create_extract refuses, and a projection frame that is no
// frame (660008), creating nothing.
tag_t POINT_create_draft(tag_t part, SO_update_option_t option, bool update_allowed, tag_t source, tag_t xform,
                         tag_t projection_xform);

// A new extracted point of `source` through `xform` drawn with its own display
// marker; a marker outside POINT_MARKER_FIRST to POINT_MARKER_LAST is stored as
// POINT_MARKER_FIRST. After its first update the point carries the attributes of
// its source (ES_cache_entity_attributes). Refuses what POINT_create_extract
// refuses, creating nothing.
tag_t POINT_create_extract_with_display_marker(tag_t part, SO_update_option_t option, tag_t source, tag_t xform,
                                               POINT_marker_t marker);

// A new point at the note origin of the section line segment drawn by `curve1`,
// next to that of `curve2`, at `distance` and `angle` (sheet/section_lines.h);
// the point is taken out of the view-dependent geometry whenever it evaluates.
// The library's evaluation mode (cu0007) is 1 while the point is made and is
// restored afterwards, also when the creation raises. Refuses a curve that is
// missing or no curve (POINT_ERR_NOT_A_POINT) and a distance or angle that is not
// finite (POINT_ERR_INVALID_INPUT), creating nothing.
tag_t POINT_create_on_sxseg(tag_t part, SO_update_option_t option, tag_t curve1, tag_t curve2, double angle,
                            double distance);
