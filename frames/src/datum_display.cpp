// What the display asks of datum axes and datum planes: their box in a view,
// whether they lie in a selection area, their attention point and where their
// visual tag goes, and the screen points they add to fits. A datum with its
// fixed flag set is drawn at a screen size: its extent is found from offset
// points the active view turns into model space (show/datum_view.h). Datum axes
// carry the renderer's decorations (DatumAxisRenderer): an axis at model size is
// handed over as such with its stored end and model length, a fixed one as a
// fixed-size axis with its stored end and fixed screen length, which the display
// reads back through the reader installed here.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_cast.h"
#include "docu/rm.h"
#include "frames/DAXIS.h"
#include "frames/DPLANE.h"
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "show/datum_view.h"
#include "show/screen_points.h"
#include "show/show.h"

using namespace Orvo;

namespace {

// Screen length of the offset of each corner of a fixed plane that is no datum
// coordinate system plane.
constexpr double kFixedCornerLength = 1.0;
// Screen length a fixed datum coordinate system plane's box reaches along its
// unit diagonal.
constexpr double kCsysDiagonalLength = 1.0;

void Project(const MTX4_s* matrix, const double point[3], double out[3]) {
    if (matrix)
        MTX4_transform_point(matrix, point, out);
    else
        std::copy(point, point + 3, out);
}

void ProjectInto(BOX3_s* box, const MTX4_s* matrix, const double point[3]) {
    double p[3];
    Project(matrix, point, p);
    BOX3_expand_in_displayed_part(box, p);
}

// d = unit(b - a) (zero when a and b coincide).
void UnitFromTo(const double a[3], const double b[3], double d[3]) {
    const double v[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double length = 0.0;
    VEC3_unitize(v, Numera::kZeroVectorTolerance, &length, d);
}

// Widens the box by the point the model distance of the screen length in the
// view lies from the projected `from`, along the projection of `from` -> `towards`.
void WidenAlongProjected(BOX3_s* box, VIEW_base* view, const MTX4_s* matrix, const double from[3],
                         const double towards[3], double screenLength) {
    const double distance = DISP_OBJ_compute_offset_distance(view, screenLength);
    double p[3], q[3], d[3];
    Project(matrix, from, p);
    Project(matrix, towards, q);
    UnitFromTo(p, q, d);
    const double far[3] = {p[0] + distance * d[0], p[1] + distance * d[1], p[2] + distance * d[2]};
    BOX3_expand_in_displayed_part(box, far);
}

// The point tests over the points until one decides; when none does, the
// closing test decides.
bool InArea(SEL_area_test_context_s* context, const double (*points)[3], int count) {
    int decided = SEL_AREA_UNDECIDED;
    for (int i = 0; i < count && decided == SEL_AREA_UNDECIDED; ++i) decided = context->point_test(context, points[i]);
    if (decided != SEL_AREA_UNDECIDED) return decided == SEL_AREA_IN;
    return context->closing_test(context, 0, context->mode);
}

// ---- Datum axes ---------------------------------------------------------------------------

struct AxisEnds {
    double start[3];
    double end[3];
    double direction[3];
};

AxisEnds EndsOf(const DAXIS* axis) {
    AxisEnds ends;
    DAXIS__ask_end_points(OM_ask_object_tag(axis), ends.start, ends.end);
    UnitFromTo(ends.start, ends.end, ends.direction);
    return ends;
}

// The renderer's type of a datum axis: drawn at a fixed screen size or at its
// model size.
int AxisTypeOf(const DAXIS* axis) {
    return axis->GetScalingWithZoom() ? DatumAxisRenderer::kFixedSizeAxis : DatumAxisRenderer::kModelSizeAxis;
}

// What the renderer reads of a fixed-size axis: the screen length it is drawn at.
bool FixedAxisLength(tag_t tag, double* screenLength) {
    const DAXIS* axis = OM::TagIfLoadedOfClass<DAXIS>(tag);
    if (!axis || !axis->GetScalingWithZoom()) return false;
    *screenLength = axis->AskFixedAxisLength();
    return true;
}

// Installed when the library loads; the datum axes live as long as it.
const struct FixedAxisLengthInstaller {
    FixedAxisLengthInstaller() { DatumAxisRenderer::SetFixedLengthReader(&FixedAxisLength); }
    ~FixedAxisLengthInstaller() { DatumAxisRenderer::SetFixedLengthReader(nullptr); }
} g_fixedAxisLengthInstaller;

// ---- Datum planes -------------------------------------------------------------------------

// The screen points a fixed plane is drawn through: a datum coordinate system
// plane's quarter square from the point along X, X + Y and Y at the side s;
// another plane's corners pulled to a screen length of 1 from the point.
std::vector<Display::ScreenPoint> FixedPlaneScreenPoints(tag_t tag) {
    const Math::Point3 p = DPLANE_ask_point(tag);
    std::vector<Display::ScreenPoint> points;
    if (DPLANE_is_datum_csys_plane(tag)) {
        const double s = DPLANE_ask_datum_csys_plane_size(DPLANE_ask_display_scale_factor(tag));
        const MTX3_s m = DPLANE_ask_matrix(tag);
        const double* x = m.m;
        const double* y = m.m + 3;
        const double xy[3] = {x[0] + y[0], x[1] + y[1], x[2] + y[2]};
        for (const double* direction : {x, xy, y}) points.emplace_back(p.data(), direction, s);
        return points;
    }
    double corners[4][3];
    DPLANE_ask_end_points(tag, corners);
    for (const auto& corner : corners) {
        double d[3];
        UnitFromTo(p.data(), corner, d);
        points.emplace_back(p.data(), d, kFixedCornerLength);
    }
    return points;
}

// The corners of the plane as drawn: the stored ones, or for a fixed plane its
// screen points placed in the view (a datum coordinate system plane's first
// corner is the point itself).
void DrawnCorners(tag_t tag, VIEW_base* view, double corners[4][3]) {
    DPLANE_ask_end_points(tag, corners);
    if (!DPLANE_ask_fixed_flag(tag)) return;
    const std::vector<Display::ScreenPoint> points = FixedPlaneScreenPoints(tag);
    const std::size_t first = 4 - points.size();
    if (first == 1) std::copy(points[0].Anchor(), points[0].Anchor() + 3, corners[0]);
    for (std::size_t i = 0; i < points.size(); ++i) points[i].ComputePositionInView(view, corners[first + i]);
}

}  // namespace

namespace Orvo {

// ---- Datum axes ---------------------------------------------------------------------------

// The start; the end when drawn at model size; at a fixed size, with a view and
// fits taking screen-sized geometry in, the projected start widened by the model
// length of the fixed display length along the projected axis. With a view, the
// renderer's decorations, handed the stored end.
bool DAXIS::ask_box_in_view(VIEW_base* view, const MTX4_s* viewMatrix, BOX3_s* box) {
    const AxisEnds ends = EndsOf(this);
    ProjectInto(box, viewMatrix, ends.start);
    if (!GetScalingWithZoom()) {
        ProjectInto(box, viewMatrix, ends.end);
    } else {
        if (!view) return true;
        if (DSS_FIT_ask_include_screen_size_geometry())
            WidenAlongProjected(box, view, viewMatrix, ends.start, ends.end, AskFixedAxisLength());
    }
    if (view)
        DatumAxisRenderer::AdjustAxisBoxForDecorations(OM_ask_object_tag(this), AxisTypeOf(this), ends.start, ends.end,
                                                       ends.direction, viewMatrix, view, box);
    return true;
}

// Start, end (for a fixed axis the end of its screen length; moved on by the
// decorations) and midpoint, in that order, until a test decides.
bool DAXIS::ask_in_selection_area(SEL_area_test_context_s* context) {
    AxisEnds ends = EndsOf(this);
    if (GetScalingWithZoom())
        DISP_OBJ_compute_offset_point(nullptr, ends.start, ends.direction, AskFixedAxisLength(), ends.end);
    DatumAxisRenderer::AdjustAxisEndPointForDecorations(OM_ask_object_tag(this), AxisTypeOf(this), ends.direction,
                                                        nullptr, ends.end);
    const double points[3][3] = {
        {ends.start[0], ends.start[1], ends.start[2]},
        {ends.end[0], ends.end[1], ends.end[2]},
        {(ends.start[0] + ends.end[0]) / 2, (ends.start[1] + ends.end[1]) / 2, (ends.start[2] + ends.end[2]) / 2}};
    return InArea(context, points, 3);
}

bool DAXIS::HasScreenSizeGeometry() const {
    return GetScalingWithZoom() || DatumAxisRenderer::UseDecorations(DatumAxisRenderer::kModelSizeAxis);
}

// A fixed axis: its screen point at the fixed length, which is then the (screen)
// length the decorations take; an axis at model size hands its model length.
void DAXIS::AddScreenPointsToFit(VIEW_base* view, const MTX4_s* transform, Display::Fit* fit) {
    const AxisEnds ends = EndsOf(this);
    double length = Math::Distance(ends.start, ends.end);
    if (GetScalingWithZoom()) {
        length = AskFixedAxisLength();
        fit->AddScreenPoint(Display::ScreenPoint(ends.start, ends.direction, length));
    }
    DatumAxisRenderer::AddDecoratedAxisScreenPointsToFit(OM_ask_object_tag(this), AxisTypeOf(this), length, ends.start,
                                                         ends.direction, view, transform, fit);
}

bool DAXIS::ask_attention_point(DSS_attention_point_context_s* context) {
    const AxisEnds ends = EndsOf(this);
    std::copy(ends.end, ends.end + 3, context->point);
    return true;
}

bool DAXIS::AskVisualTagPositioning(IVisualTagPositioningContext* context) {
    if (!context->TakesObject(OM_ask_object_tag(this))) return false;
    const AxisEnds ends = EndsOf(this);
    context->SetPosition({ends.start[0], ends.start[1], ends.start[2]});
    context->SetDirection({ends.start[0] - ends.end[0], ends.start[1] - ends.end[1], ends.start[2] - ends.end[2]});
    return true;
}

// ---- Datum planes -------------------------------------------------------------------------

// The four corners as drawn; a fixed plane without a view, or with screen-sized
// geometry left out of fits, boxes its point alone. A fixed datum coordinate
// system plane boxes its point and, laid along their projections, the model
// lengths of its size along its Y and Z rows and of one screen unit along its
// unit diagonal (X + Y): an extent of its own, not the quarter square its
// selection and fit take.
bool DPLANE::ask_box_in_view(VIEW_base* view, const MTX4_s* viewMatrix, BOX3_s* box) {
    const tag_t tag = OM_ask_object_tag(this);
    if (GetScalingWithZoom() && (!view || !DSS_FIT_ask_include_screen_size_geometry())) {
        ProjectInto(box, viewMatrix, DPLANE_ask_point(tag).data());
        return true;
    }
    if (GetScalingWithZoom() && GetIsDatumCsysPlane()) {
        const Math::Point3 p = DPLANE_ask_point(tag);
        ProjectInto(box, viewMatrix, p.data());
        const double s = DPLANE_ask_datum_csys_plane_size(DPLANE_ask_display_scale_factor(tag));
        const MTX3_s m = DPLANE_ask_matrix(tag);
        const double* x = m.m;
        const double* y = m.m + 3;
        const double* z = m.m + 6;
        const double xy[3] = {x[0] + y[0], x[1] + y[1], x[2] + y[2]};
        double diagonal[3], norm = 0.0;
        VEC3_unitize(xy, Numera::kZeroVectorTolerance, &norm, diagonal);
        const std::pair<const double*, double> offsets[] = {{y, s}, {z, s}, {diagonal, kCsysDiagonalLength}};
        for (const auto& [direction, length] : offsets) {
            const double towards[3] = {p.x + length * direction[0], p.y + length * direction[1],
                                       p.z + length * direction[2]};
            WidenAlongProjected(box, view, viewMatrix, p.data(), towards, length);
        }
        return true;
    }
    double corners[4][3];
    DrawnCorners(tag, view, corners);
    for (const auto& corner : corners) ProjectInto(box, viewMatrix, corner);
    return true;
}

// The four corners as drawn, then the midpoints of the sides (1, 2), (2, 3),
// (3, 4) and (4, 1), until a test decides.
bool DPLANE::ask_in_selection_area(SEL_area_test_context_s* context) {
    double c[4][3];
    DrawnCorners(OM_ask_object_tag(this), nullptr, c);
    double points[8][3];
    for (int i = 0; i < 4; ++i) {
        std::copy(c[i], c[i] + 3, points[i]);
        const double* next = c[(i + 1) % 4];
        for (int d = 0; d < 3; ++d) points[4 + i][d] = (c[i][d] + next[d]) / 2;
    }
    return InArea(context, points, 8);
}

// Corners 3, 2 and 1 as points, then the sides (3, 4), (2, 3) and (1, 2); the
// side (4, 1) is not tried.
bool DPLANE::ask_attention_point(DSS_attention_point_context_s* context) {
    double c[4][3];
    DPLANE_ask_end_points(OM_ask_object_tag(this), c);
    for (const int i : {2, 1, 0})
        if (context->segment(c[i], c[i], context)) return true;
    for (const auto& [a, b] : {std::pair{2, 3}, std::pair{1, 2}, std::pair{0, 1}})
        if (context->segment(c[a], c[b], context)) return true;
    return false;
}

bool DPLANE::HasScreenSizeGeometry() const { return GetScalingWithZoom(); }

void DPLANE::AddScreenPointsToFit(VIEW_base*, const MTX4_s*, Display::Fit* fit) {
    for (const Display::ScreenPoint& point : FixedPlaneScreenPoints(OM_ask_object_tag(this)))
        fit->AddScreenPoint(point);
}

bool DPLANE::AskVisualTagPositioning(IVisualTagPositioningContext* context) {
    const tag_t tag = OM_ask_object_tag(this);
    if (!context->TakesObject(tag)) return false;
    const Math::Vector3 normal = DPLANE_ask_direction(tag);
    if (!GetScalingWithZoom()) {
        double c[4][3];
        DPLANE_ask_end_points(tag, c);
        context->SetPosition({c[0][0], c[0][1], c[0][2]});
        Math::Vector3 outward;
        for (int d = 0; d < 3; ++d) outward.data()[d] = (c[0][d] - c[1][d]) + (c[0][d] - c[3][d]);
        context->SetDirection(outward);
        context->SetNormal(normal);
        return true;
    }
    context->SetPosition(DPLANE_ask_point(tag));
    if (GetIsDatumCsysPlane()) {
        const MTX3_s m = DPLANE_ask_matrix(tag);
        context->SetDirection({-(m.m[0] + m.m[3]), -(m.m[1] + m.m[4]), -(m.m[2] + m.m[5])});
    } else {
        context->SetDirection(normal);
    }
    return true;
}

}  // namespace Orvo
