// Intersection points: where two curves cross (Orvo::POINT_two_curves_parms),
// where two curves or their extensions meet (PointTwoCurvesExtensionParms), and
// where a curve meets a face or a datum plane (POINT_surface_curve_parms). Each
// keeps an intersection record (core/ModlUtils_MultiIntPointData.h) that picks
// the solution nearest a help point at creation and the same solution when the
// geometry moves. The help points are moved onto the result.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "points/intersection_data.h"

// The crossing of two curves nearest the first non-zero help point (the first
// along curve2 without one). One curve twice is an internal error ("Curve %u
// used for both curves"), a tag that is no curve refused (660008), both before
// anything is made; a failure of
// the first update leaves nothing behind and is raised again.
tag_t POINT_create_two_curves(tag_t part, SO_update_option_t option, tag_t curve1, tag_t curve2, tag_t help1,
                              tag_t help2);
// Whether the point's definition is a two-curve intersection (the extension too).
bool POINT_is_two_curves(tag_t point);
// The curves (zeros for other points).
void POINT_ask_two_curves(tag_t point, tag_t* curve1, tag_t* curve2);
void POINT_ask_two_curves_geometry(tag_t point, tag_t* curve1, tag_t* curve2, tag_t* help1, tag_t* help2);

// The same for curves that may meet on their extensions (two lines); 0 instead
// of an error when the point cannot be made. The definition is marked as of the
// current form (SO_PARMS_STATUS_CURRENT_FORM): lines that do not meet fail its
// update. A definition without the mark (an older one) takes the middle of their
// closest approach instead; with SO_PARMS_STATUS_CHECK_DISPLAY_BOX too, the
// meeting must be a position the displayed part's box holds.
tag_t PointCreateTwoCurvesExtension(tag_t part, SO_update_option_t option, tag_t curve1, tag_t curve2, tag_t help1,
                                    tag_t help2);
void PointAskTwoCurvesExtension(tag_t point, tag_t* curve1, tag_t* curve2, tag_t* help1, tag_t* help2);
bool PointIsTwoCurvesExtension(tag_t point);

// Where the curve meets the face (inside it or on its boundary), the plane or the
// datum plane, nearest the help point. A face that is no face, plane or datum
// plane, or a curve that is no curve, is refused (660008) before anything is made.
// `face` may be a face collector (docusolid/collector.h): its entities are
// intersected, and unless the point updates within modelling the collector is
// told that it serves no modelling feature and collects its rules anew. Each
// update then checks the collected entities: a null or non-entity one raises
// 674553, none 671387, one that is no face or datum plane 674553, faces mixed
// with datum planes 674554, several datum planes, or faces in more than one
// connected chain, 674914 (naming the collector); a collector that collects
// nothing fails the update of a point with the QV8 gate.
tag_t POINT_create_surface_curve(tag_t part, SO_update_option_t option, tag_t face, tag_t curve, tag_t help1,
                                 tag_t help2);
bool POINT_is_surface_curve(tag_t point);
// The stored face (0 for a point on a face collector) and curve.
void POINT_ask_surface_curve(tag_t point, tag_t* face, tag_t* curve);
// The face, or without one the face collector, as `face`.
void POINT_ask_surface_curve_geometry(tag_t point, tag_t* face, tag_t* curve, tag_t* help1, tag_t* help2);

// The point where a curve joined from the section's single loop meets the faces
// (a face or a datum plane), nearest the help points: a smart composite curve
// over the section within the tolerance ("CurveCollection"
// "CreateSmartCompositeCurve"), then the surface-curve point on it
// ("PointCollection" "CreatePointIntersectSurfaceCurve"), both with the option,
// through the automation interfaces. 0 with *point; otherwise the failing step's
// code, *point 0, and what the creation made deleted at once (the curve too when
// the point fails, as nothing else refers to it).
int POINT_create_at_intersection_between_faces_and_curves(tag_t part, SO_update_option_t option, tag_t faces,
                                                          tag_t section, tag_t help1, tag_t help2, double tolerance,
                                                          tag_t* point);
// One intersection point computed without a point: a transient intersection
// record of the curve (reversed when asked) with the objects, by `method` (0
// minimum distance within the tolerance, a tenth of it unless `useTolerance`;
// 1 the kernel's intersection; 2 the legacy routine, the crossing nearest the
// help point; any other finds nothing), choosing by the help point when `evaluate`.
// True with the chosen position in `point` when there is a solution, false with
// `point` untouched otherwise. The record is deleted on every path; a failure of
// the search is raised (POINT_ERR_CANNOT_INTERSECT) after it. The record
// belongs to nobody: `owner` is not needed.
bool ComputeIntersectionPoint(tag_t owner, tag_t inputCurve, const tag_t* objects, int count, const double helpPoint[3],
                              bool evaluate, double tolerance, bool useTolerance, int method, bool reverse,
                              double point[3]);

// Registers the texts of the point error table (1705000 to 1705999) once; the
// point module's start-up calls it.
void POINT_SEL__init_error_table();
