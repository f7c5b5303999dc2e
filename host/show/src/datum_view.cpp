// The active view's screen scale and the fit option that screen-sized datums read.
#include "show/datum_view.h"

#include <cmath>

#include "numera/mtx.h"
#include "show/screen_points.h"
#include "show/show.h"

namespace {

// Holds one scale, model length per screen unit, and uses it to turn screen lengths into model
// distances. The offset functions build on it, and the axis renderer uses them to push a box or an
// end point out to the tip of the axis decoration. The scale is shared by all views: the view
// argument is passed along but does not change the result. A fixed-size axis widens a box only
// after a length reader has been set.
double g_modelPerScreenUnit = 1.0;
bool g_fitScreenSizeGeometry = true;

}  // namespace

// A refused scale leaves the former one in force. The stored value therefore stays positive and
// finite, which MDPCOM_ask_VWSCAL needs, since it divides by it.
bool DISP_set_active_view_scale(double modelPerScreenUnit) {
    if (!std::isfinite(modelPerScreenUnit) || modelPerScreenUnit <= 0.0) return false;
    g_modelPerScreenUnit = modelPerScreenUnit;
    return true;
}

double DISP_ask_active_view_scale() { return g_modelPerScreenUnit; }

// At 0.5 model units per screen unit, a screen length of 20 becomes a distance of 10.
double DISP_OBJ_compute_offset_distance(VIEW_base*, double screenLength) { return screenLength * g_modelPerScreenUnit; }

void DISP_OBJ_compute_offset_point(VIEW_base* view, const double point[3], const double direction[3],
                                   double screenLength, double out[3]) {
    // The direction is not normalised here, so the offset has the wanted length only for a unit
    // vector.
    const double distance = DISP_OBJ_compute_offset_distance(view, screenLength);
    for (int i = 0; i < 3; ++i) out[i] = point[i] + distance * direction[i];
}

bool DSS_FIT_ask_include_screen_size_geometry() { return g_fitScreenSizeGeometry; }

void DSS_FIT_set_include_screen_size_geometry(bool include) { g_fitScreenSizeGeometry = include; }

namespace {

DatumAxisRenderer::FixedLengthReader g_fixedLengthReader = nullptr;

}  // namespace

void DatumAxisRenderer::SetFixedLengthReader(FixedLengthReader reader) { g_fixedLengthReader = reader; }

// For other axis types the three methods below return without changing anything.
bool DatumAxisRenderer::UseDecorations(int axisType) {
    return axisType == kModelSizeAxis || axisType == kFixedSizeAxis;
}

void DatumAxisRenderer::AdjustAxisBoxForDecorations(tag_t axis, int axisType, const double start[3],
                                                    const double end[3], const double direction[3],
                                                    const MTX4_s* viewMatrix, VIEW_base* view, BOX3_s* box) {
    if (!UseDecorations(axisType)) return;
    double drawnEnd[3] = {end[0], end[1], end[2]};
    if (axisType == kFixedSizeAxis) {
        double screenLength = 0.0;
        // Without a reader, or when it gives no length for this axis, the box stays as it was.
        // Otherwise the drawn end is measured from `start` and the given `end` is not used.
        if (!g_fixedLengthReader || !g_fixedLengthReader(axis, &screenLength)) return;
        DISP_OBJ_compute_offset_point(view, start, direction, screenLength, drawnEnd);
    }
    double tip[3];
    DISP_OBJ_compute_offset_point(view, drawnEnd, direction, DatumAxisRenderer::kTipLength, tip);
    // With a matrix the box is grown in view coordinates, without one in model coordinates.
    if (viewMatrix) MTX4_transform_point(viewMatrix, tip, tip);
    BOX3_expand_in_displayed_part(box, tip);
}

void DatumAxisRenderer::AdjustAxisEndPointForDecorations(tag_t, int axisType, const double direction[3],
                                                         VIEW_base* view, double end[3]) {
    if (!UseDecorations(axisType)) return;
    const double from[3] = {end[0], end[1], end[2]};
    DISP_OBJ_compute_offset_point(view, from, direction, DatumAxisRenderer::kTipLength, end);
}

void DatumAxisRenderer::AddDecoratedAxisScreenPointsToFit(tag_t, int axisType, double length, const double start[3],
                                                          const double direction[3], VIEW_base*, const MTX4_s*,
                                                          Orvo::Display::Fit* fit) {
    if (!UseDecorations(axisType)) return;
    if (axisType == kFixedSizeAxis) {
        // For a fixed-size axis `length` counts in screen units, so axis and tip form one screen
        // length from the start. For a model-size axis it is a model length: the end is computed
        // in the model and only the tip is left as a screen length.
        fit->AddScreenPoint(Orvo::Display::ScreenPoint(start, direction, length + DatumAxisRenderer::kTipLength));
        return;
    }
    const double end[3] = {start[0] + length * direction[0], start[1] + length * direction[1],
                           start[2] + length * direction[2]};
    fit->AddScreenPoint(Orvo::Display::ScreenPoint(end, direction, DatumAxisRenderer::kTipLength));
}
