// Drawing, picking and view fitting as entities meet them.
#include "show/entity_display.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "bedrock/debug.h"
#include "bedrock/om_cast.h"
#include "docu/rm.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "show/datum_view.h"
#include "show/show.h"
#include "show/views.h"

namespace {

// Collects what entities draw as primitives in a regeneration context, measures the cursor's
// distance to segments for picking, and grows boxes for view fitting. Drawing calls append to the
// context they are given, and polylines take over the line font set there before. Picking starts
// with SEL_init_distance_context, which installs the segment measure, and fitting starts with
// DSS_FIT_init_box. The plotting, drawing and pipeline switches and the point reader are shared by
// the whole process.
bool& Plotting() {
    static bool plotting = false;
    return plotting;
}

bool& DrawingLayout() {
    static bool drawing = false;
    return drawing;
}

// Null until one is set; until then points cannot be added to a fit box.
DSS_FIT_point_reader_t& PointReader() {
    static DSS_FIT_point_reader_t reader = nullptr;
    return reader;
}

constexpr int kPointType = 2;

// The view x, y and z of a model point.
void Seen(const double view[9], const double p[3], double out[3]) {
    // Row r of the matrix is a view axis in model coordinates, so each result is the dot product
    // of the point with that axis.
    for (int r = 0; r < 3; ++r) out[r] = view[3 * r] * p[0] + view[3 * r + 1] * p[1] + view[3 * r + 2] * p[2];
}

// Measures in the view plane only: both ends are turned into view coordinates and depth does not
// count towards the distance. Ends that are not finite are refused before an output is written.
bool SegmentDistance(const SEL_distance_context_s* context, const double start[3], const double end[3],
                     double* distanceSquared, double values[2]) {
    using Orvo::Math::AllFinite;
    if (!AllFinite(start, 3) || !AllFinite(end, 3))
        return RDEBUG_REFUSE(false, "SEL_segment_distance", "segment ends not finite");
    double a[3], b[3];
    Seen(context->view, start, a);
    Seen(context->view, end, b);
    // The nearest point of the image a + s (b - a), s in [0, 1], to the cursor.
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double length2 = dx * dx + dy * dy;
    // A segment seen end-on has an image of length zero; `s` then stays 0 and the start is
    // measured, which avoids dividing by zero.
    double s = 0.0;
    if (length2 > 0.0)
        s = std::clamp(((context->cursor[0] - a[0]) * dx + (context->cursor[1] - a[1]) * dy) / length2, 0.0, 1.0);
    const double x = a[0] + s * dx - context->cursor[0], y = a[1] + s * dy - context->cursor[1];
    *distanceSquared = x * x + y * y;
    // Hands back the position along the segment and the view depth at that position.
    values[0] = s;
    values[1] = a[2] + s * (b[2] - a[2]);
    return true;
}

}  // namespace

void DSS_LINE_draw_line_object(DSS_regen_context_s* context, const double start[3], const double end[3]) {
    if (!context) return;
    DSS_primitive_s p{DSS_PRIM_LINE, {{start[0], start[1], start[2]}, {end[0], end[1], end[2]}}, 0.0};
    context->primitives.push_back(p);
}

void DSS_PRIM_draw_fixed_length_line(DSS_regen_context_s* context, const double centre[3], const double direction[3],
                                     double length) {
    if (!context) return;
    // The second triple of this primitive is a direction, not an end point.
    DSS_primitive_s p{DSS_PRIM_FIXED_LENGTH_LINE,
                      {{centre[0], centre[1], centre[2]}, {direction[0], direction[1], direction[2]}},
                      length};
    context->primitives.push_back(p);
}

void DSS_PRIM_set_line_font(DSS_regen_context_s* context, int font) {
    if (context) context->line_font = font;
}

namespace {

// A polyline primitive of the context's font, or false when the input is not finite.
bool Polyline(DSS_regen_context_s* context, int kind, const double anchor[3], int count, const double (*points)[3],
              const int* pens) {
    // All input is checked before the primitive is built, so a refusal adds nothing to the
    // context. A count of 0 is accepted, even with null arrays, and records an empty polyline.
    if (!context || count < 0 || (count > 0 && (!points || !pens))) return false;
    if (anchor && !Orvo::Math::AllFinite(anchor, 3)) return false;
    for (int i = 0; i < count; ++i)
        if (!Orvo::Math::AllFinite(points[i], 3)) return false;
    DSS_primitive_s p{kind, {{0, 0, 0}, {0, 0, 0}}, 0.0};
    if (anchor) std::copy(anchor, anchor + 3, p.points[0]);
    for (int i = 0; i < count; ++i) {
        // Coordinates lie flat, three for each pen value: 4 points give 12 numbers and 4 pens.
        p.vertices.insert(p.vertices.end(), points[i], points[i] + 3);
        p.pens.push_back(pens[i]);
    }
    p.line_font = context->line_font;
    context->primitives.push_back(std::move(p));
    return true;
}

bool& NewerPipeline() {
    static bool newer = true;
    return newer;
}

}  // namespace

int DSS_PRIM_draw_fixed_size_polyline(DSS_regen_context_s* context, const double anchor[3], const double*, double,
                                      int count, const double (*offsets)[3], const int* pens) {
    // Tested here because Polyline takes a null anchor to mean that there is none, and would
    // accept it.
    if (!anchor) return 0;
    return Polyline(context, DSS_PRIM_FIXED_SIZE_POLYLINE, anchor, count, offsets, pens) ? 1 : 0;
}

bool DSS_DVC_is_cgpv2() { return NewerPipeline(); }
void DSS_DVC_set_cgpv2(bool newer) { NewerPipeline() = newer; }

int ds3010(DSS_regen_context_s* context, const double point[3]) {
    // Refused input returns 0 and keeps the former reference point.
    if (!context || !point || !Orvo::Math::AllFinite(point, 3)) return 0;
    std::copy(point, point + 3, context->reference_point);
    return 1;
}

int ds2046(DSS_regen_context_s* context, int count, const double (*points)[3], const int* pens) {
    return Polyline(context, DSS_PRIM_POLYLINE, nullptr, count, points, pens) ? 1 : 0;
}

// Turns model length per screen unit into screen units per model length: a scale of 0.25 gives 4.
double MDPCOM_ask_VWSCAL() { return 1.0 / DISP_ask_active_view_scale(); }

// A view's saved scale is in the same unit as the fallback. The active scale serves for a null
// view or one whose scale was never saved.
double DISPLAY_ask_saved_scale(const VIEW_base* view) {
    return view && view->SavedScale() > 0.0 ? view->SavedScale() : MDPCOM_ask_VWSCAL();
}

bool MDPCOM_is_MDPPLT() { return Plotting(); }

void MDPCOM_set_plotting(bool plotting) { Plotting() = plotting; }

bool DSS_LYT_is_drawing() { return DrawingLayout(); }

void DSS_LYT_set_drawing(bool drawing) { DrawingLayout() = drawing; }

void SEL_init_distance_context(SEL_distance_context_s* context, const double view[9], const double cursor[2],
                               tag_t occurrence) {
    *context = SEL_distance_context_s{};
    context->segment_distance = &SegmentDistance;
    std::copy(view, view + 9, context->view);
    context->cursor[0] = cursor[0];
    context->cursor[1] = cursor[1];
    context->occurrence = occurrence;
    // No squared distance can be negative, so -1 stands apart from every measured value.
    context->distance_squared = -1.0;
}

// Starts with low above high, so that the first object added replaces both bounds. Until then the
// box is inverted and describes no region.
void DSS_FIT_init_box(DSS_FIT_box_s* box) {
    for (int i = 0; i < 3; ++i) {
        box->low[i] = 1e300;
        box->high[i] = -1e300;
    }
}

void DSS_FIT_set_point_reader(DSS_FIT_point_reader_t reader) { PointReader() = reader; }

bool DSS_FIT_add_obj_to_bounding_box(tag_t, tag_t object, int type, int, const MTX4_s* viewMatrix, DSS_FIT_box_s* box) {
    if (!box || !viewMatrix || object == NULL_TAG) return RDEBUG_REFUSE(false, __func__, "no box, matrix or object");
    // The object is measured into a box of its own, so a refusal further down leaves the caller's
    // box unchanged.
    BOX3_s seen;
    BOX3_init_empty(&seen);
    if (type == kPointType) {
        double position[3], mapped[3];
        // Points get their position from the installed reader; other types must be displayable
        // entities that report their own box.
        if (!PointReader() || !PointReader()(object, position) || !Orvo::Math::AllFinite(position, 3))
            return RDEBUG_REFUSE(false, __func__, "no position of point %u", object);
        MTX4_transform_point(viewMatrix, position, mapped);
        BOX3_expand_in_displayed_part(&seen, mapped);
    } else {
        auto* entity = Orvo::OM::TagIfOfClass<Orvo::RM_displayable_entity>(object);
        if (!entity || !entity->ask_box_in_view(nullptr, viewMatrix, &seen) || BOX3_is_empty(&seen))
            return RDEBUG_REFUSE(false, __func__, "object %u gives no box in the view", object);
    }
    const double low[3] = {seen.min_x, seen.min_y, seen.min_z}, high[3] = {seen.max_x, seen.max_y, seen.max_z};
    for (int i = 0; i < 3; ++i) {
        // Bounds only widen, so repeated calls with one box gather the extent of all objects
        // added. A box from 0 to 5 in x joined with one from 3 to 8 becomes 0 to 8.
        box->low[i] = std::min(box->low[i], low[i]);
        box->high[i] = std::max(box->high[i], high[i]);
    }
    return true;
}
