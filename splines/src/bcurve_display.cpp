// What the display asks of B-spline curves: the box of the curve, or of a
// parameter segment of it, as a view's matrix maps it, and the area-selection
// test along samples of the curve.
//
// The box is that of control points: a rational Bézier piece with positive
// weights lies in the convex hull of its projected control points, and so does
// its image under the view's projective map as long as that map keeps w of one
// sign over the hull. Pieces whose control polygon folds back are halved to
// tighten the box.
#include <cmath>
#include <vector>

#include "calculus/bezier_pieces.h"
#include "calculus/evaluator.h"
#include "core/es_saved_curve.h"
#include "docutools/bcurve_entities.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "show/show.h"
#include "splines/BCURVE.h"

namespace {

using Orvo::Math::AllFinite;

// Points farther out than this in any coordinate cannot be shown.
constexpr double kLargestCoordinate = 1e14;
// A piece is halved at most this often along one path of halves: a piece whose
// polygon keeps folding back (a cusp) is boxed by its poles there, which bound it.
constexpr int kMostHalvings = 16;
// h807's kind "a below b beyond the number tolerance".
constexpr int kBelow = 1;

// A divisor kept away from zero in size.
double Clamped(double w) {
    if (w >= 0.0 && w < Orvo::Numera::kMinHomogeneousW) return Orvo::Numera::kMinHomogeneousW;
    if (w < 0.0 && w > -Orvo::Numera::kMinHomogeneousW) return -Orvo::Numera::kMinHomogeneousW;
    return w;
}

bool Valid(const double p[3]) {
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(p[k]) <= kLargestCoordinate)) return false;
    return true;
}

// The homogeneous pole divided by its weight.
void Position(const double* pole, double p[3]) {
    const double w = Clamped(pole[3]);
    for (int k = 0; k < 3; ++k) p[k] = pole[k] / w;
}

// The position through the view into the box, when its image can be shown (a
// view that scales down brings far model points into range).
void Grow(const double p[3], const MTX4_s* view, BOX3_s* box) {
    if (!AllFinite(p, 3)) return;
    double mapped[3];
    MTX4_transform_point(view, p, mapped);
    if (Valid(mapped)) BOX3_expand_in_displayed_part(box, mapped);
}

// Whether consecutive legs of the polygon turn back somewhere (a negative dot
// product beyond the number tolerance).
bool FoldsBack(const CALC_bezier_piece_s& piece) {
    double a[3], b[3], c[3];
    for (int k = 2; k < piece.order; ++k) {
        Position(piece.poles + 4 * (k - 2), a);
        Position(piece.poles + 4 * (k - 1), b);
        Position(piece.poles + 4 * k, c);
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
        if (h807(Orvo::Math::Dot(u, v), 0.0, kBelow) == 1) return true;
    }
    return false;
}

// Boxes a piece by its poles, halving it (depth first, second halves stacked)
// while its polygon folds back.
void BoxPiece(const CALC_bezier_piece_s& start, const MTX4_s* view, BOX3_s* box) {
    CALC_bezier_stack_s stack;
    std::vector<int> depths;  // in step with the stack
    CALC_bezier_piece_s piece = start, first, second;
    int depth = 0;
    for (;;) {
        double p[3];
        Position(piece.poles, p);
        if (Valid(p)) {
            if (depth < kMostHalvings && FoldsBack(piece)) {
                em0924(&piece, &first, &second);
                wf258(&stack, &second);
                depths.push_back(depth + 1);
                piece = first;
                ++depth;
                continue;
            }
            for (int k = 0; k < piece.order; ++k) {
                Position(piece.poles + 4 * k, p);
                Grow(p, view, box);
            }
        }
        if (!wf268(&stack, &piece)) break;
        depth = depths.back();
        depths.pop_back();
    }
    CALC_free_bezier_stack(&stack);
}

}  // namespace

namespace Orvo {

// Without a segment, a curve analysed for it (a SAP record and the analysis
// record's second field 1) is boxed by the poles of its record; otherwise span by
// span, each span (cut to the segment, a span the segment touches within the
// number tolerance left out) boxed as a Bézier piece. Points that cannot be shown
// are passed over, the rest still count. The answer is always true.
bool BCURVE::ask_box_of_segment_in_view(const double* segment, VIEW_base*, const MTX4_s* view_matrix, BOX3_s* box) {
    if (!AllFinite(view_matrix->m, 16)) return true;
    const tag_t tag = OM_ask_object_tag(this);
    int analysis[2] = {0, 0};
    if (!segment && BC_count_SAPRecord(tag) > 0 && CRVANL_read_CARecord(tag, 2, analysis) == 0 && analysis[1] == 1) {
        CALC_CURVE_struct_s* evaluator = evcrvu(tag);
        if (const BCURVE_DATA* record = evaluator ? EVC_ask_bcurve_data(evaluator) : nullptr) {
            const int n = record->closure ? record->pole_count + 2 - record->order : record->pole_count;
            for (int i = 0; i < n; ++i) {
                double p[3];
                Position(record->poles + 4 * i, p);
                Grow(p, view_matrix, box);
            }
        }
        evcrvf(evaluator);
        return true;
    }
    if (e0909(tag, &savcrv) != 0) return true;
    const double tolerance = EQ_ask_number_tolerance();
    int used = 0;
    CALC_bezier_piece_s piece;
    for (int span = savcrv.curve->order + 1; span <= savcrv.curve->pole_count + 1; ++span) {
        if (e0921(&savcrv, span, &used, &piece) != 0) {
            used = 0;
            continue;
        }
        const double t0 = piece.interval[0], t1 = piece.interval[1];
        if (segment) {
            if (!(t1 > segment[0] + tolerance && t0 < segment[1] - tolerance)) {
                used = 0;
                continue;
            }
            const bool inside = segment[0] < t0 + tolerance && t1 - tolerance < segment[1];
            const double cut[2] = {std::max(segment[0], t0), std::min(segment[1], t1)};
            if (!inside && em0912(&piece, cut, &piece) != 0) {
                used = 0;
                continue;
            }
        }
        BoxPiece(piece, view_matrix, box);
        used = 1;
    }
    return true;
}

bool BCURVE::ask_box_in_view(VIEW_base* view, const MTX4_s* view_matrix, BOX3_s* box) {
    return ask_box_of_segment_in_view(nullptr, view, view_matrix, box);
}

// 2n - 1 samples evenly over the range (n the pole count) go to the point test
// until one decides: 2 (in) selects, any other decision does not; undecided,
// the closing test decides.
bool BCURVE::ask_in_selection_area(SEL_area_test_context_s* context) {
    ES_saved_curve_s saved{};
    if (e7009(OM_ask_object_tag(this), &saved) != 0) return false;
    const BCURVE_DATA* record = EVC_ask_bcurve_data(saved.evaluator);
    const int n = record ? record->pole_count : 2;
    const int samples = 2 * n - 1;
    int decided = SEL_AREA_UNDECIDED;
    for (int i = 0; i < samples && decided == SEL_AREA_UNDECIDED; ++i) {
        double point[3];
        e0900(saved.evaluator, static_cast<double>(i) / (samples - 1), point);
        decided = context->point_test(context, point);
    }
    ES_free_saved_curve(&saved);
    if (decided != SEL_AREA_UNDECIDED) return decided == SEL_AREA_IN;
    return context->closing_test(context, 0, context->mode);
}

}  // namespace Orvo
