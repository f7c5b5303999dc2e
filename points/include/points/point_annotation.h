// Points on drafting and annotation objects: on a side of an annotation (or at
// the attachment of a feature control frame), on a leader line, on a dimension's
// extension line, at a dimension arrow, near a facet of a drawing member view, on
// a datum target, at the centre of a drafting spline-arc, and a model point that
// follows a drafting point. The definitions are Orvo::POINT_on_annotation_parms,
// Orvo::POINT_attach_fcf_parms, Orvo::POINT_on_leader_parms,
// Orvo::POINT_on_dimextline_parms, Orvo::PointOnDimArrowParms,
// Orvo::POINT_on_dmv_facet_parms, Orvo::POINT_on_datum_target_parms,
// Orvo::PointOnDraftingSplarcCurveParms and Orvo::POINT_drf_conversion_parms
// ("points/POINT.h"); the drafting objects are those of notes/annotations.h.
//
// The parameter of annotation, leader and extension-line points is the value of
// their scalar, 0.5 without one. Each creator refuses what it can tell is wrong
// before it makes anything (POINT_ERR_INVALID_INPUT, 1520038, unless said
// otherwise) and leaves nothing behind when its first update raises.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

namespace Orvo {
class POINT_on_annotation_parms;
}

// The parameter of a point whose scalar is absent.
inline constexpr double POINT_ANNOTATION_DEFAULT_PARAMETER = 0.5;

// A point at the parameter of `t` (a scalar, or 0) along side `side` of block
// `block` of `annotation`; with `frame` the point is where a feature control frame
// attached there sits (the annotation must then be a dimension, else its update
// raises 1520038 "Invalid object associativity in class POINT_attach_fcf_parms").
// Refuses an annotation that is no annotation and a `t` that is no scalar.
tag_t POINT_create_on_annotation(tag_t part, SO_update_option_t option, tag_t annotation, tag_t t, int side, int block,
                                 bool frame);
// The four attributes of an annotation point's definition.
void POINT_on_annotation_parms_ask_attributes(const Orvo::POINT_on_annotation_parms* definition, tag_t* annotation,
                                              tag_t* t, int* side, int* block);

// A point at the parameter of `t` along line `leader_line_index` of `object`: a
// leader, or an annotation whose leader `nth_leader` is used. Refuses any other
// object ("Annotation Reference for this SO is of an incorrect type") and a `t`
// that is no scalar.
tag_t POINT_create_on_leader(tag_t part, SO_update_option_t option, tag_t object, tag_t t, int leader_line_index,
                             int nth_leader);

// A point at the parameter of `t` between the ends of extension line `line_index`
// of `dimension`. Refuses an object that is no dimension and a `t` that is no scalar.
tag_t POINT_create_on_dimextline(tag_t part, SO_update_option_t option, tag_t dimension, tag_t t, int line_index);

// A point at the arrow of sequence number `index` (0 to 255, kept as a byte) of
// `dimension`. Refuses an object that is no dimension and an index out of range.
tag_t PointCreateOnDimArrowParms(tag_t part, SO_update_option_t option, tag_t dimension, int index);

// A point on the drawing member view facet `facet` (an entity of type 25, subtype
// 41, else "Invalid DMV facet annotation.") closest to `coords` (absolute). It
// always updates after modelling. Refuses coordinates that are not finite.
tag_t POINT_create_on_dmv_facet(tag_t part, tag_t facet, const double coords[3]);

// A point on the datum target `feature` (any live object the tolerancing
// application answers for). Refuses a tag that names no live object.
tag_t POINT_create_on_datum_target(tag_t part, SO_update_option_t option, tag_t feature);
// Whether the point is defined on a datum target.
bool POINT_is_on_datum_target(tag_t point);

// A point at the centre of the drafting spline-arc `curve` (a spline entity) in
// `view`; it always updates after modelling. Refuses a curve that is no spline
// and a view that is no view.
tag_t PointCreateOnDraftingSplarcCurveParms(tag_t part, tag_t curve, tag_t view);

// A model point in the drafting point's part that follows `drafting_point` (a
// drafting point of notes/annotations.h, else refused). Deleting the model point
// takes the drafting point with it only when the drafting point was retained
// with association validity 2; while the model point stays, the drafting point
// may be deleted on that same condition only.
tag_t POINT_create_conversion_point(tag_t drafting_point);

// The section line that places `annotation`: the annotation's origin point must
// be a point placed relative to geometry (Orvo::ANN_ORIGIN_relative_to_geom, an
// unflagged origin record), and among that point's ancestors the first section
// line note point (POINT_create_on_sxseg) whose curves draw segments of a section
// line gives it. 0 when there is none.
tag_t POINT_on_sxseg_parms_ask_sxline(tag_t annotation);
