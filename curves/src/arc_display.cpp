// What the display asks of arcs and conics: boxes of arcs in views (the circle
// cut into sub-arcs, each enclosed by the polygon of its end points and the
// corners where its middle tangent meets the end tangents), the selection test
// of conics along points of their range, the placement of an arc's visual tag,
// and the names under which arcs show.
#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/es_saved_curve.h"
#include "curves/ARC.h"
#include "docu/es.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "show/show.h"
#include "curve_internal.h"

namespace {

using Orvo::Math::AllFinite;
using Orvo::Math::kTwoPi;

// Sweeps beyond which an arc is boxed in 4, 3 and 2 quadrant pieces.
constexpr double kThreeQuarterTurn = 4.71238898038469;
constexpr double kHalfTurn = 3.141592653589793;
constexpr double kQuarterTurn = 1.5707963267948966;
// The invalid-matrix note is issued at most this often in a process.
constexpr int kMaxMatrixNotes = 10;
// Points of a conic's range the selection test asks about, both ends included.
constexpr int kSelectionSamples = 32;

int g_matrixNotes = 0;

}  // namespace

bool curves::AddPointThroughView(const MTX4_s* view, const double p[3], BOX3_s* box) {
    if (!AllFinite(p, 3)) return false;
    double mapped[3];
    MTX4_transform_point(view, p, mapped);
    return BOX3_expand_in_displayed_part(box, mapped);
}

namespace Orvo {

bool ARC::ask_box_of_segment_in_view(const double* angles, VIEW_base*, const MTX4_s* view_matrix, BOX3_s* box) {
    const tag_t tag = OM_ask_object_tag(this);
    if (!AllFinite(view_matrix->m, 16)) {
        if (MACH__checking_level > 0 && g_matrixNotes < kMaxMatrixNotes) {
            ++g_matrixNotes;
            ERROR_note("Matrix of arc %u is invalid\n", tag);
        }
        return false;
    }
    const double radius = ask_radius();
    const Math::Point3 relative = ask_center_in_relative_coords();
    double stored[2];
    ask_start_and_end_angle(&stored[0], &stored[1]);
    double start = angles ? angles[0] : stored[0], end = angles ? angles[1] : stored[1];
    if (!std::isfinite(radius) || !AllFinite(relative.data(), 3) || !AllFinite(stored, 2) || !std::isfinite(start) ||
        !std::isfinite(end)) {
        if (MACH__checking_level > 0) ERROR_note("Found invalid double\n");
        return false;
    }
    const double tolerance = EQ_ask_number_tolerance();
    // Equal angles make a whole circle.
    if (std::fabs(end - start) <= tolerance) end += kTwoPi;
    const double sweep = end - start;
    const int quadrants = sweep > kThreeQuarterTurn + tolerance ? 4
                          : sweep > kHalfTurn + tolerance       ? 3
                          : sweep > kQuarterTurn + tolerance    ? 2
                                                                : 1;
    const int pieces = 2 * quadrants;
    const double g = sweep / pieces, h = std::cos(g / 2.0);

    MTX3_s m;
    ES_ask_matrix_values_of_entity(tag, m.m);
    double c[3];
    MTX3_vec_multiply_t(&m, relative.data(), c);
    auto at = [&](double t, double p[3]) {
        for (int d = 0; d < 3; ++d) p[d] = c[d] + radius * (std::cos(t) * m.m[d] + std::sin(t) * m.m[3 + d]);
    };
    // Q1 and Q2, where the tangent at a sub-arc's middle meets the tangents at
    // its ends P0 and P1, close the polygon P0 Q1 Q2 P1 around the sub-arc.
    const double scale = 1.0 / (2.0 * h * (h + 1.0));
    for (int i = 0; i < pieces; ++i) {
        double p0[3], p1[3], q1[3], q2[3];
        at(start + i * g, p0);
        at(start + (i + 1) * g, p1);
        for (int d = 0; d < 3; ++d) {
            q1[d] = ((2.0 * h + 1.0) * p0[d] + p1[d] + 2.0 * (h * h - 1.0) * c[d]) * scale;
            q2[d] = (p0[d] + (2.0 * h + 1.0) * p1[d] + 2.0 * (h * h - 1.0) * c[d]) * scale;
        }
        if (!curves::AddPointThroughView(view_matrix, p0, box) || !curves::AddPointThroughView(view_matrix, q1, box) ||
            !curves::AddPointThroughView(view_matrix, q2, box))
            return false;
    }
    if (std::fabs(sweep - kTwoPi) > tolerance) {
        double p[3];
        at(end, p);
        if (!curves::AddPointThroughView(view_matrix, p, box)) return false;
    }
    return true;
}

bool ARC::ask_box_in_view(VIEW_base* view, const MTX4_s* view_matrix, BOX3_s* box) {
    return ask_box_of_segment_in_view(nullptr, view, view_matrix, box);
}

bool ARC::ask_selection_box_in_view(VIEW_base* view, const MTX4_s* view_matrix, BOX3_s* box) {
    if (!ask_box_of_segment_in_view(nullptr, view, view_matrix, box)) return false;
    return curves::AddPointThroughView(view_matrix, ask_center().data(), box);
}

bool ARC::AskVisualTagPositioning(IVisualTagPositioningContext* context) {
    if (!WireFrame::Curve::AskVisualTagPositioning(context)) return false;
    const Math::Point3 position = context->GetPosition();
    const Math::Point3 centre = ask_center();
    context->SetDirection({position.x - centre.x, position.y - centre.y, position.z - centre.z});
    MTX3_s m;
    ES_ask_matrix_values_of_entity(OM_ask_object_tag(this), m.m);
    context->SetNormal({m.m[6], m.m[7], m.m[8]});
    return true;
}

char* ARC::ask_icon_name() const { return SM_string_copy("arc"); }

char* ARC::ask_journal_class_name() const {
    if (char* name = SO::ask_journal_class_name()) return name;
    return SM_string_copy("Arc");
}

// The point test at points along the curve's range decides at the first point it
// decides for (selected only for 2); when none decides, the closing test does.
// The range is sampled at 32 points including both ends, so that the end point
// is tested like the others.
bool CONIC::ask_in_selection_area(SEL_area_test_context_s* context) {
    ES_saved_curve_s saved{};
    if (e7009(OM_ask_object_tag(this), &saved) != 0) return false;
    int decided = SEL_AREA_UNDECIDED;
    for (int i = 0; i < kSelectionSamples && decided == SEL_AREA_UNDECIDED; ++i) {
        double point[3];
        e7000(&saved, static_cast<double>(i) / (kSelectionSamples - 1), point);
        decided = context->point_test(context, point);
    }
    ES_free_saved_curve(&saved);
    if (decided != SEL_AREA_UNDECIDED) return decided == SEL_AREA_IN;
    return context->closing_test(context, 0, context->mode);
}

}  // namespace Orvo
