// Drawing views that show entities: the first view an entity is shown in, whether
// a view is a member view of a drawing, its scale, the maps between model
// and drawing coordinates, and where lines cross a view's boundary on its drawing. This host makes no drawings of its own: views are
// described by whoever needs them (tests), and an entity shown in none has no
// first view.
#pragma once

#include "bedrock/om_class.h"

// A view: its orientation (rows X, Y, Z of the view in model coordinates), the
// model point shown at the drawing point `origin`, and its scale (model lengths
// per drawing length). A view that is no drawing member view shows model
// coordinates as they are.
struct SHEET_view_s {
    bool draftingMember;
    double matrix[9];
    double anchor[3];
    double origin[2];
    double scale;
};

// A new view; its handle (never 0) names it to the calls below only.
tag_t SHEET_create_view(const SHEET_view_s& view);
// Shows the entity in the view (0: in none); the first view given is its first.
void SHEET_show_entity_in_view(tag_t entity, tag_t view);
// Sets the view's boundary on its drawing: the rectangle x minimum, x maximum,
// y minimum, y maximum in drawing coordinates (a view has none until set).
// Refuses (false, nothing changed) an unknown view, values that are not finite
// and a rectangle that is not increasing in x and y.
bool SHEET_set_view_boundary(tag_t view, const double boundary[4]);
// Forgets every view.
void SHEET_clear_views();

// The first view the entity is shown in; 0 when none.
tag_t ES_VDG_ask_first_view(tag_t entity);
// Whether the view is a member view of a drawing: a view described here by its
// flag, a view of a part (show/model_views.h) when it lies on a drawing; false
// for an unknown view.
bool VIEW_is_drafting_member(tag_t view);
// The view's scale (1 for an unknown view).
double VIEW_ask_scale(tag_t view);
// Drawing coordinates of a model point: origin + (X . (p - anchor), Y . (p -
// anchor)) / scale. 0, or 1 for an unknown view or a scale that is not positive.
int MAP_model_to_drawing(tag_t view, const double model[3], double drawing[2]);
// The model point of drawing coordinates, in the view's plane through the
// anchor. 0, or 1 as above.
int MAP_drawing_to_model(tag_t view, const double drawing[2], double model[3]);
// A point shown in the view (model coordinates of the view's part) in the
// coordinates of the drawing: MAP_model_to_drawing's x and y, z 0. 0, or 1 as
// there (nothing written).
int MAP_view_to_drawing(tag_t view, const double point[3], double drawing[3]);
// Where the line through `first` and `second` (drawing coordinates; z is not
// read) crosses the view's boundary: 2 with the two crossings (x, y, 0) in
// `intersections`, first the one where the line enters the boundary going from
// `first` towards `second` (they coincide where the line touches a corner). 0,
// nothing written, for an unknown view or one without a boundary, points that
// are not finite or lie within the length tolerance of each other, or a line
// that passes outside the boundary.
int DMV_ask_boundary_intersections(tag_t view, const double first[3], const double second[3],
                                   double intersections[6]);
