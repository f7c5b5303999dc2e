// Drawing views that show entities: the first view an entity is shown in, whether
// a view is a member view of a drawing, its scale, and the maps between model
// and drawing coordinates. This host makes no drawings of its own: views are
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
