// What datum axes and datum planes drawn at a fixed screen size read of the
// display: how long a length on the screen is in the model, and whether fits
// take such screen-sized geometry in.
//
// This host keeps one scale for every view: the model length of one screen unit
// of the active view (1 until the display sets it). A screen length along a
// model direction is that many screen units; the offset point lies that model
// distance from its model point along the direction.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

class VIEW_base;

// The model length of one screen unit of the active view; a factor that is not a
// positive finite number is refused (false, nothing changed).
bool DISP_set_active_view_scale(double modelPerScreenUnit);
double DISP_ask_active_view_scale();

// The model distance of a screen length in the view (null: the active view).
double DISP_OBJ_compute_offset_distance(VIEW_base* view, double screenLength);
// The model point that lies the screen length from the point along the unit
// direction, in the view (null: the active view).
void DISP_OBJ_compute_offset_point(VIEW_base* view, const double point[3], const double direction[3],
                                   double screenLength, double out[3]);

// Whether fitting a view to the screen takes in geometry drawn at a screen size
// (true until set otherwise).
bool DSS_FIT_ask_include_screen_size_geometry();
void DSS_FIT_set_include_screen_size_geometry(bool include);

namespace Orvo::Display {
class Fit;
}

// The decorations the display draws on datum axes. This display's own: an axis
// carries an arrow tip that runs kTipLength screen units on from its end as
// drawn, along the axis. The axis type says how the axis is drawn: at its model
// size (kModelSizeAxis, its end the stored one) or at a fixed screen size
// (kFixedSizeAxis, its end the screen length the axis answers through the
// installed reader, from its start along the axis); other types have no
// decorations. The tip widens the axis's box, moves the end that selection
// tests, and adds its end to fits.
class DatumAxisRenderer {
public:
    static constexpr double kTipLength = 0.1;
    static constexpr int kModelSizeAxis = 0;
    static constexpr int kFixedSizeAxis = 1;

    // How the display reads the screen length a fixed-size axis is drawn at: false
    // for a tag that names no such axis. The library installs it; without one (or
    // when it answers false) a fixed-size axis's box takes no tip.
    using FixedLengthReader = bool (*)(tag_t axis, double* screenLength);
    static void SetFixedLengthReader(FixedLengthReader reader);

    static bool UseDecorations(int axisType);
    // Widens the box (view coordinates through the view matrix, null: none) by
    // the tip beyond the end as drawn, placed in the view (null: the active
    // view). `end` is the stored end: a fixed-size axis's end as drawn is found
    // from its start and screen length.
    static void AdjustAxisBoxForDecorations(tag_t axis, int axisType, const double start[3], const double end[3],
                                            const double direction[3], const MTX4_s* viewMatrix, VIEW_base* view,
                                            BOX3_s* box);
    // Moves the end as drawn (for a fixed-size axis already placed in the view)
    // to the end of the tip.
    static void AdjustAxisEndPointForDecorations(tag_t axis, int axisType, const double direction[3], VIEW_base* view,
                                                 double end[3]);
    // Adds the tip's end to the fit as a screen point: for a model-size axis
    // `length` is its model length, and the point lies the tip on from start +
    // length direction; for a fixed-size axis `length` is its screen length, and
    // the point lies length + tip screen units on from the start, wherever the
    // fit's scale places it.
    static void AddDecoratedAxisScreenPointsToFit(tag_t axis, int axisType, double length, const double start[3],
                                                  const double direction[3], VIEW_base* view, const MTX4_s* viewMatrix,
                                                  Orvo::Display::Fit* fit);
};
