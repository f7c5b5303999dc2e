// Boxes, area selection by a rectangle of a view, and attention points.
#include "show/show.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calculus/evaluator.h"
#include "numera/mtx.h"
#include "numera/vector.h"

namespace {

using Orvo::Math::AllFinite;

// ---- Rectangle areas ----

const SEL_rectangle_area_s& Area(const SEL_area_test_context_s* context) {
    return *static_cast<const SEL_rectangle_area_s*>(context->data);
}

// The point in the view's coordinates (x and y); false when it cannot be mapped.
bool InView(const SEL_rectangle_area_s& area, const double point[3], double out[2]) {
    if (!AllFinite(point, 3)) return false;
    double mapped[3];
    MTX4_transform_point(&area.view, point, mapped);
    out[0] = mapped[0];
    out[1] = mapped[1];
    return AllFinite(mapped, 2);
}

bool Inside(const SEL_rectangle_area_s& area, const double p[2]) {
    return p[0] >= area.low[0] && p[0] <= area.high[0] && p[1] >= area.low[1] && p[1] <= area.high[1];
}

// Whether the segment from a to b meets the rectangle: the part of the segment's
// parameter interval [0, 1] left after clipping by the four sides (Liang-Barsky)
// is not empty.
bool SegmentMeets(const SEL_rectangle_area_s& area, const double a[2], const double b[2]) {
    double t0 = 0.0, t1 = 1.0;
    const double d[2] = {b[0] - a[0], b[1] - a[1]};
    for (int axis = 0; axis < 2; ++axis) {
        // a + t d must satisfy low <= . <= high along the axis.
        const double bounds[2][2] = {{-d[axis], a[axis] - area.low[axis]}, {d[axis], area.high[axis] - a[axis]}};
        for (const auto& side : bounds) {
            const double p = side[0], q = side[1];
            if (p == 0.0) {
                if (q < 0.0) return false;  // parallel to the side and outside it
                continue;
            }
            const double t = q / p;
            if (p < 0.0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            if (t0 > t1) return false;
        }
    }
    return true;
}

int RectanglePointTest(SEL_area_test_context_s* context, const double point[3]) {
    const SEL_rectangle_area_s& area = Area(context);
    double p[2];
    const bool inside = InView(area, point, p) && Inside(area, p);
    if (context->mode == SEL_AREA_MODE_INSIDE) return inside ? SEL_AREA_UNDECIDED : SEL_AREA_OUT;
    return inside ? SEL_AREA_IN : SEL_AREA_UNDECIDED;
}

int RectangleSegmentTest(SEL_area_test_context_s* context, const double start[3], const double end[3],
                         SEL_segment_scratch_s*) {
    const SEL_rectangle_area_s& area = Area(context);
    double a[2], b[2];
    const bool mapped = InView(area, start, a) && InView(area, end, b);
    if (context->mode == SEL_AREA_MODE_INSIDE)
        return mapped && Inside(area, a) && Inside(area, b) ? SEL_AREA_UNDECIDED : SEL_AREA_OUT;
    return mapped && SegmentMeets(area, a, b) ? SEL_AREA_IN : SEL_AREA_UNDECIDED;
}

// Reached only when no test decided: inside, nothing was found outside; crossing,
// nothing was found inside.
bool RectangleClosingTest(SEL_area_test_context_s*, int, int mode) { return mode == SEL_AREA_MODE_INSIDE; }

// ---- Attention points ----

bool NearestOnCurve(CALC_CURVE_struct_s* curve, DSS_attention_point_context_s* context) {
    double t = 0.0, closest[3];
    if (!curve || EVC_ask_closest_point(curve, context->cursor, &t, closest) != 0) return false;
    std::copy(closest, closest + 3, context->point);
    return true;
}

bool NearestOnSegment(const double start[3], const double end[3], DSS_attention_point_context_s* context) {
    if (!AllFinite(start, 3) || !AllFinite(end, 3)) return false;
    double d[3], w[3];
    for (int i = 0; i < 3; ++i) {
        d[i] = end[i] - start[i];
        w[i] = context->cursor[i] - start[i];
    }
    const double length2 = Orvo::Math::Dot(d, d);
    // A segment of no length is its start point.
    const double t = length2 > 0.0 ? std::clamp(Orvo::Math::Dot(w, d) / length2, 0.0, 1.0) : 0.0;
    for (int i = 0; i < 3; ++i) context->point[i] = start[i] + t * d[i];
    return true;
}

}  // namespace

void BOX3_init_empty(BOX3_s* box) {
    const double inf = std::numeric_limits<double>::infinity();
    *box = BOX3_s{inf, -inf, inf, -inf, inf, -inf};
}

bool BOX3_is_empty(const BOX3_s* box) {
    return !(box->min_x <= box->max_x && box->min_y <= box->max_y && box->min_z <= box->max_z);
}

bool BOX3_expand_in_displayed_part(BOX3_s* box, const double point[3]) {
    if (!AllFinite(point, 3)) return false;
    box->min_x = std::min(box->min_x, point[0]);
    box->max_x = std::max(box->max_x, point[0]);
    box->min_y = std::min(box->min_y, point[1]);
    box->max_y = std::max(box->max_y, point[1]);
    box->min_z = std::min(box->min_z, point[2]);
    box->max_z = std::max(box->max_z, point[2]);
    return true;
}

void SEL_init_rectangle_context(SEL_area_test_context_s* context, SEL_rectangle_area_s* area, int mode) {
    *context = SEL_area_test_context_s{&RectanglePointTest, &RectangleSegmentTest, &RectangleClosingTest, mode, area};
}

void DSS_init_attention_point_context(DSS_attention_point_context_s* context, const double cursor[3]) {
    *context = DSS_attention_point_context_s{&NearestOnCurve, &NearestOnSegment, {}, {}, nullptr};
    std::copy(cursor, cursor + 3, context->cursor);
}

void DSS_REGEN_regen_object(tag_t) {
    // Nothing is drawn in this host.
}
