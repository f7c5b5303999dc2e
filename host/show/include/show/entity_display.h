// What the display hands entities when it draws them, picks them and fits a
// view to them:
//  - regeneration: the context an entity draws its primitives into. This host
//    draws nothing: the context records each primitive for tests to read back;
//  - plotting: whether the display is drawing for a plot;
//  - picking: the context whose segment routine measures how far a piece of
//    an entity lies from the cursor, in the view;
//  - view fitting: the box a view is fitted to, and the objects added to it.
#pragma once

#include <vector>

#include "bedrock/om_class.h"
#include "numera/types.h"

class VIEW_base;

// ---- Regeneration --------------------------------------------------------------------

// Kinds of primitives.
inline constexpr int DSS_PRIM_LINE = 1;                 // a line object between two points
inline constexpr int DSS_PRIM_FIXED_LENGTH_LINE = 2;    // a line of a fixed length about a point
inline constexpr int DSS_PRIM_FIXED_SIZE_POLYLINE = 3;  // strokes at screen offsets from a model anchor
inline constexpr int DSS_PRIM_POLYLINE = 4;             // strokes through model points

// A primitive as drawn: a line object between points[0] and points[1]; a
// fixed-length line of `length` centred on points[0] along the unit direction
// points[1]. A polyline keeps its vertices (x, y, z after each other) with a pen
// flag each (0 lifts the pen: a new stroke starts there); a fixed-size polyline
// has its anchor in points[0] and its vertices as screen offsets from it.
struct DSS_primitive_s {
    int kind;
    double points[2][3];
    double length;
    std::vector<double> vertices = {};
    std::vector<int> pens = {};
    int line_font = 0;
};

// The drawing of one object in one view. `occurrence` is the occurrence being
// drawn (0 when the object itself is): its points are carried into the
// assembly by the occurrence's transform. `drawn` are the display's flags that
// an object sets when it has drawn itself: its geometry is drawn, the view holds
// something of it, and its screen-sized parts are drawn. The line font is the
// one later primitives take; the reference point is the model point the
// object's screen-sized drawing hangs from. `view` is the view drawn in (null
// when the drawing is for no one view).
struct DSS_regen_context_s {
    tag_t occurrence = NULL_TAG;
    VIEW_base* view = nullptr;
    bool drawn[3] = {false, false, false};
    std::vector<DSS_primitive_s> primitives;
    int line_font = 0;
    double reference_point[3] = {0, 0, 0};
};

// Draws a line object from `start` to `end`.
void DSS_LINE_draw_line_object(DSS_regen_context_s* context, const double start[3], const double end[3]);
// Draws a line of the given length centred on `centre` along the unit
// `direction` (the display clips it to the view).
void DSS_PRIM_draw_fixed_length_line(DSS_regen_context_s* context, const double centre[3], const double direction[3],
                                     double length);

// Sets the line font of the primitives drawn after it (1 solid).
void DSS_PRIM_set_line_font(DSS_regen_context_s* context, int font);
// Draws strokes at fixed screen offsets from the model anchor: `count` offsets
// (screen units along model directions) with a pen flag each (0 starts a new
// stroke). The direction and size of an oriented symbol are not used by this
// host (null and 0 draw the offsets as given). Answers 1 when drawn, 0 for a
// null context or input that is not finite.
int DSS_PRIM_draw_fixed_size_polyline(DSS_regen_context_s* context, const double anchor[3], const double* direction,
                                      double size, int count, const double (*offsets)[3], const int* pens);
// Whether the device draws through the newer graphics pipeline (screen-sized
// primitives); true until set otherwise (tests set it).
bool DSS_DVC_is_cgpv2();
void DSS_DVC_set_cgpv2(bool newer);

// The older drawing path. ds3010 places the model point for the context (its
// reference point) and answers 1 when it can be drawn there, 0 for a null
// context or a point that is not finite; ds2046 then draws strokes through
// model points (pen flags as above; answers 1 when drawn). The current view
// scale is screen units per model length: the inverse of the active view's
// model length of one screen unit (show/datum_view.h). A view's saved scale is
// the one saved with it (VIEW_base::SaveScale), or the current scale while it
// has none saved (or for a null view).
int ds3010(DSS_regen_context_s* context, const double point[3]);
int ds2046(DSS_regen_context_s* context, int count, const double (*points)[3], const int* pens);
double MDPCOM_ask_VWSCAL();
double DISPLAY_ask_saved_scale(const VIEW_base* view);

// Whether the display is drawing for a plot; set by the plot driver (and tests).
bool MDPCOM_is_MDPPLT();
void MDPCOM_set_plotting(bool plotting);

// Whether the layout the display shows is a drawing's sheet rather than a
// modelling layout. The current drawing sets it (sheet/current_drawing.h): a
// drawing layout is shown exactly while a drawing is current.
bool DSS_LYT_is_drawing();
void DSS_LYT_set_drawing(bool drawing);

// ---- Picking --------------------------------------------------------------------------

// The distance of a pick from the cursor: the view's orientation (rows X, Y, Z
// in model coordinates), the cursor in the view's coordinates (x, y), and the
// occurrence picked through (0 for none: points are the object's own). The
// segment routine measures a segment's image on the view's XY plane against
// the cursor: the squared distance of its nearest point, and two further
// values, the nearest point's place along the segment (0 at the start, 1 at the
// end) and its depth (its view z). It answers false, measuring nothing, for
// ends that are not finite. An entity keeps the routine's answer in
// `distance_squared` and `values`.
struct SEL_distance_context_s {
    bool (*segment_distance)(const SEL_distance_context_s* context, const double start[3], const double end[3],
                             double* distance_squared, double values[2]);
    double view[9];
    double cursor[2];
    tag_t occurrence;
    double distance_squared;
    double values[2];
};

// Fills a context with the segment routine above; nothing measured yet
// (distance_squared -1).
void SEL_init_distance_context(SEL_distance_context_s* context, const double view[9], const double cursor[2],
                               tag_t occurrence);

// ---- View fitting ---------------------------------------------------------------------

// The box a view is fitted to, in the view's coordinates: its minimum corner,
// then its maximum corner (unlike BOX3_s, which holds each axis's minimum and
// maximum in turn). Empty: every low above every high.
struct DSS_FIT_box_s {
    double low[3];
    double high[3];
};
void DSS_FIT_init_box(DSS_FIT_box_s* box);

// How the fit reads the position of a point entity (entity type 2): the library
// installs it; without one, points add nothing.
using DSS_FIT_point_reader_t = bool (*)(tag_t point, double position[3]);
void DSS_FIT_set_point_reader(DSS_FIT_point_reader_t reader);

// Adds the object of the part to the box as the view of matrix `view_matrix`
// shows it: a point entity (type 2) its position, any other displayable entity
// its box in the view (ask_box_in_view). False, the box unchanged, when the
// object adds nothing.
bool DSS_FIT_add_obj_to_bounding_box(tag_t part, tag_t object, int type, int subtype, const MTX4_s* view_matrix,
                                     DSS_FIT_box_s* box);
