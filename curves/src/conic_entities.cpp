// What ellipses, parabolas and hyperbolas show: their boxes in views (the curve
// enclosed piece by piece by the polygon of the piece's end points and the
// corners where tangents meet), the selection box, their icon and journal names,
// and the validity check of their records.
#include <cmath>

#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/es_conic.h"
#include "curves/ELLIPSE.h"
#include "curves/HYPERBOLA.h"
#include "curves/PARABOLA.h"
#include "curves/conic_entities.h"
#include "curves/conic_services.h"
#include "docu/es.h"
#include "docu/rm.h"
#include "docutools/conic_anchor.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/sket.h"
#include "planar/sketch_members.h"
#include "show/show.h"
#include "curve_internal.h"

namespace {

using curves::AddPointThroughView;
using Orvo::Math::AllFinite;
using Orvo::Math::kTwoPi;

// Sweeps beyond which an ellipse is boxed in 4, 3 and 2 pieces.
constexpr double kThreeQuarterTurn = 4.71238898038469;
constexpr double kHalfTurn = 3.141592653589793;
constexpr double kQuarterTurn = 1.5707963267948966;
// Two tangent lines whose directions span less than this (the determinant in
// their most independent coordinate plane) are taken as parallel.
constexpr double kParallelDeterminant = 1e-10;
// The record's rotation (sine, cosine) may miss the unit circle by this much.
constexpr double kRotationSlack = 1e-10;
// Sizes this far below zero are still taken as zero.
constexpr double kSizeSlack = 1e-10;
// Severity of what the validity check reports.
constexpr int kCheckSeverity = 5;

struct ConicKind {
    const char* name;        // in the check's messages
    const char* sizesError;  // the size check's message
};
constexpr ConicKind kEllipse{"ellipse", "The ellipse semimajor or semiminor is smaller than zero."};
constexpr ConicKind kHyperbola{"hyperbola", "The hyperbola semitransverse or semiconjugate is smaller than zero."};
constexpr ConicKind kParabola{"parabola", "The parabola focal length is smaller than zero."};

// The curve's evaluator (freed at the end of the scope) and the range to box:
// the segment's parameters when given, else the curve's own.
struct Piecewise {
    EVC_scoped_curve curve;
    double start = 0.0, end = 0.0;
    bool ok = false;

    Piecewise(tag_t tag, const double* segment) : curve(evcrvu(tag)) {
        if (!curve.curve) return;
        double range[2];
        evcrvp(curve.curve, range);
        start = segment ? segment[0] : range[0];
        end = segment ? segment[1] : range[1];
        ok = std::isfinite(start) && std::isfinite(end);
    }
    // Point (and first derivative when `derivative` is given) at t.
    bool At(double t, double point[3], double derivative[3] = nullptr) {
        double out[6];
        if (evcrve(curve.curve, derivative ? 1 : 0, t, out) != 0) return false;
        for (int d = 0; d < 3; ++d) point[d] = out[d];
        if (derivative)
            for (int d = 0; d < 3; ++d) derivative[d] = out[3 + d];
        return true;
    }
};

// Where the line p1 + c d1 meets the line p2 + s d2, solved by Cramer's rule in
// the coordinate plane where the directions are most independent (the first of
// (x, y), (x, z), (y, z) on ties); p1 when they are parallel. The signed
// determinant keeps c on the side it belongs to.
void MeetLines(const double p1[3], const double d1[3], const double p2[3], const double d2[3], double out[3]) {
    static constexpr int kPlanes[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    int best = 0;
    double bestDet = 0.0;
    for (int k = 0; k < 3; ++k) {
        const int i = kPlanes[k][0], j = kPlanes[k][1];
        const double det = d2[i] * d1[j] - d1[i] * d2[j];
        if (std::fabs(det) > std::fabs(bestDet)) best = k, bestDet = det;
    }
    double c = 0.0;
    if (std::fabs(bestDet) > kParallelDeterminant) {
        const int i = kPlanes[best][0], j = kPlanes[best][1];
        c = ((p1[i] - p2[i]) * d2[j] + (p2[j] - p1[j]) * d2[i]) / bestDet;
    }
    for (int d = 0; d < 3; ++d) out[d] = p1[d] + c * d1[d];
}

// Ellipse: equal limits make the whole curve; the sweep is cut into one to four
// pieces of at most a quarter turn (plus the number tolerance), each enclosed by
// its start point and the two corners where its end tangents meet its middle
// tangent (the ellipse is an affine circle, so the circle's corners hold).
bool BoxEllipse(Piecewise& curve, const MTX4_s* view, BOX3_s* box) {
    EVC_conic_s data{};
    if (EVC_ask_ellipse_data(curve.curve.curve, &data) != 0) return false;
    const double tolerance = EQ_ask_number_tolerance();
    double start = curve.start, end = curve.end;
    if (std::fabs(start - end) <= tolerance) end += kTwoPi;
    const double sweep = end - start;
    const int pieces = sweep > kThreeQuarterTurn + tolerance ? 4
                       : sweep > kHalfTurn + tolerance       ? 3
                       : sweep > kQuarterTurn + tolerance    ? 2
                                                             : 1;
    const double step = sweep / pieces, h = std::cos(step / 2.0), k = 0.5 / (h * h + h);
    const double* c = data.centre;
    double p0[3];
    if (!curve.At(start, p0)) return false;
    for (int n = 0; n < pieces; ++n) {
        double p1[3], q0[3], q1[3];
        if (!curve.At(start + (n + 1) * step, p1)) return false;
        for (int d = 0; d < 3; ++d) {
            const double u = p0[d] + p1[d] + 2.0 * (h * h - 1.0) * c[d];
            q0[d] = (2.0 * h * p0[d] + u) * k;
            q1[d] = (2.0 * h * p1[d] + u) * k;
        }
        if (!AddPointThroughView(view, p0, box) || !AddPointThroughView(view, q0, box) ||
            !AddPointThroughView(view, q1, box))
            return false;
        for (int d = 0; d < 3; ++d) p0[d] = p1[d];
    }
    if (std::fabs(sweep - kTwoPi) > tolerance && !AddPointThroughView(view, p0, box)) return false;
    return true;
}

// Parabolas and hyperbolas bend one way on each side of the vertex (parameter
// 0): a segment across it is boxed as two pieces.
int SplitAtVertex(double start, double end, double pieces[3]) {
    pieces[0] = start;
    if (start * end < -EQ_ask_number_tolerance()) {
        pieces[1] = 0.0, pieces[2] = end;
        return 2;
    }
    pieces[1] = end;
    return 1;
}

// Hyperbola: each piece's start point, then where the tangents at its start and
// end meet the tangent at its middle; the last end point closes the polygon.
bool BoxHyperbola(Piecewise& curve, const MTX4_s* view, BOX3_s* box) {
    double ends[3];
    const int pieces = SplitAtVertex(curve.start, curve.end, ends);
    double pe[3];
    for (int n = 0; n < pieces; ++n) {
        const double s = ends[n], e = ends[n + 1];
        double ps[3], ts[3], pm[3], tm[3], te[3], corner0[3], corner1[3];
        if (!curve.At(s, ps, ts) || !curve.At((s + e) / 2.0, pm, tm) || !curve.At(e, pe, te)) return false;
        MeetLines(ps, ts, pm, tm, corner0);
        MeetLines(pe, te, pm, tm, corner1);
        if (!AddPointThroughView(view, ps, box) || !AddPointThroughView(view, corner0, box) ||
            !AddPointThroughView(view, corner1, box))
            return false;
    }
    return AddPointThroughView(view, pe, box);
}

// Parabola: the curve is quadratic in its parameter, so the end tangents of a
// piece meet its middle tangent at M -+ (e - s) / 4 D; the piece ends close it.
bool BoxParabola(Piecewise& curve, const MTX4_s* view, BOX3_s* box) {
    double ends[3];
    const int pieces = SplitAtVertex(curve.start, curve.end, ends);
    for (int n = 0; n <= pieces; ++n) {
        double p[3];
        if (!curve.At(ends[n], p) || !AddPointThroughView(view, p, box)) return false;
    }
    for (int n = 0; n < pieces; ++n) {
        const double s = ends[n], e = ends[n + 1], c = (e - s) / 4.0;
        double m[3], dm[3], q0[3], q1[3];
        if (!curve.At((s + e) / 2.0, m, dm)) return false;
        for (int d = 0; d < 3; ++d) q0[d] = m[d] + c * dm[d], q1[d] = m[d] - c * dm[d];
        if (!AddPointThroughView(view, q0, box) || !AddPointThroughView(view, q1, box)) return false;
    }
    return true;
}

using BoxPieces = bool (*)(Piecewise&, const MTX4_s*, BOX3_s*);

bool BoxOfSegment(tag_t tag, const double* segment, const MTX4_s* view, BOX3_s* box, BoxPieces pieces) {
    if (!view || !box || !AllFinite(view->m, 16)) return false;
    if (segment && !AllFinite(segment, 2)) return false;
    Piecewise curve(tag, segment);
    return curve.ok && pieces(curve, view, box);
}

// The anchor of a sketch parabola or hyperbola widens the selection box; other
// curves add nothing.
bool AddSketchAnchor(tag_t tag, const MTX4_s* view, BOX3_s* box) {
    int found = 0;
    ES_find_sketch_of_member(tag, &found, nullptr);
    double anchor[3];
    if (found == 1 && ES_is_object_conic(tag) && CRV_ask_conic_anchor(tag, anchor))
        return AddPointThroughView(view, anchor, box);
    return true;
}

// The validity check's three tests, each reported on its own. Values that are not
// numbers fail the tests they enter.
void CheckConic(tag_t tag, const ConicKind& kind) {
    double v[CONIC_RECORD_ITEMS];
    es0619(&tag, v);
    if (!(std::fabs(v[11] * v[11] + v[12] * v[12] - 1.0) <= kRotationSlack))
        OM_check_message_with_severity(kCheckSeverity,
                                       "The %s curve rotation transform data is not correct, and that means its two "
                                       "axes are not perpendicular to each other.",
                                       kind.name);
    if (ES_ask_matrix_tag_of_entity(tag) == NULL_TAG)
        OM_check_message_with_severity(kCheckSeverity, "The %s curve doesn't has a valid entity matrix.", kind.name);
    const bool oneSize = &kind == &kParabola;
    if (!(v[9] >= -kSizeSlack) || (!oneSize && !(v[10] >= -kSizeSlack)))
        OM_check_message_with_severity(kCheckSeverity, "%s", kind.sizesError);
}

}  // namespace

namespace Orvo {

bool ELLIPSE::ask_box_of_segment_in_view(const double* parameters, VIEW_base*, const MTX4_s* view_matrix, BOX3_s* box) {
    return BoxOfSegment(OM_ask_object_tag(this), parameters, view_matrix, box, &BoxEllipse);
}
bool HYPERBOLA::ask_box_of_segment_in_view(const double* parameters, VIEW_base*, const MTX4_s* view_matrix,
                                           BOX3_s* box) {
    return BoxOfSegment(OM_ask_object_tag(this), parameters, view_matrix, box, &BoxHyperbola);
}
bool PARABOLA::ask_box_of_segment_in_view(const double* parameters, VIEW_base*, const MTX4_s* view_matrix,
                                          BOX3_s* box) {
    return BoxOfSegment(OM_ask_object_tag(this), parameters, view_matrix, box, &BoxParabola);
}

bool ELLIPSE::ask_box_in_view(VIEW_base* view, const MTX4_s* view_matrix, BOX3_s* box) {
    return ask_box_of_segment_in_view(nullptr, view, view_matrix, box);
}
bool HYPERBOLA::ask_box_in_view(VIEW_base* view, const MTX4_s* view_matrix, BOX3_s* box) {
    return ask_box_of_segment_in_view(nullptr, view, view_matrix, box);
}
bool PARABOLA::ask_box_in_view(VIEW_base* view, const MTX4_s* view_matrix, BOX3_s* box) {
    return ask_box_of_segment_in_view(nullptr, view, view_matrix, box);
}

// The ellipse adds its anchor when it is a sketch conic with one, else its centre.
bool ELLIPSE::ask_selection_box_in_view(VIEW_base* view, const MTX4_s* view_matrix, BOX3_s* box) {
    if (!ask_box_of_segment_in_view(nullptr, view, view_matrix, box)) return false;
    const tag_t tag = OM_ask_object_tag(this);
    double point[3];
    if (SKET_is_object_conic(tag) && CRV_ask_conic_anchor(tag, point))
        return AddPointThroughView(view_matrix, point, box);
    EVC_scoped_curve curve(evcrvu(tag));
    EVC_conic_s data{};
    if (!curve.curve || EVC_ask_ellipse_data(curve.curve, &data) != 0) return false;
    return AddPointThroughView(view_matrix, data.centre, box);
}
bool HYPERBOLA::ask_selection_box_in_view(VIEW_base* view, const MTX4_s* view_matrix, BOX3_s* box) {
    if (!ask_box_of_segment_in_view(nullptr, view, view_matrix, box)) return false;
    return AddSketchAnchor(OM_ask_object_tag(this), view_matrix, box);
}
bool PARABOLA::ask_selection_box_in_view(VIEW_base* view, const MTX4_s* view_matrix, BOX3_s* box) {
    if (!ask_box_of_segment_in_view(nullptr, view, view_matrix, box)) return false;
    return AddSketchAnchor(OM_ask_object_tag(this), view_matrix, box);
}

char* ELLIPSE::ask_icon_name() const { return SM_string_copy("ellipse_wcenter"); }
char* HYPERBOLA::ask_icon_name() const { return SM_string_copy("hyperbola"); }
char* PARABOLA::ask_icon_name() const { return SM_string_copy("parabola"); }
char* ELLIPSE::ask_journal_class_name() const { return SM_string_copy("Ellipse"); }
char* HYPERBOLA::ask_journal_class_name() const { return SM_string_copy("Hyperbola"); }
char* PARABOLA::ask_journal_class_name() const { return SM_string_copy("Parabola"); }

void ELLIPSE::check_validity(OM_check_control_s* control) { implement_check_validity(control); }
void HYPERBOLA::check_validity(OM_check_control_s* control) { implement_check_validity(control); }
void PARABOLA::check_validity(OM_check_control_s* control) { implement_check_validity(control); }
void ELLIPSE::implement_check_validity(OM_check_control_s*) { CheckConic(OM_ask_object_tag(this), kEllipse); }
void HYPERBOLA::implement_check_validity(OM_check_control_s*) { CheckConic(OM_ask_object_tag(this), kHyperbola); }
void PARABOLA::implement_check_validity(OM_check_control_s*) { CheckConic(OM_ask_object_tag(this), kParabola); }

}  // namespace Orvo

int CONIC_check_entity(tag_t tag, OM_check_control_s* control, void*) {
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
    const std::size_t before = control ? control->messages.size() : 0;
    const int classId = object ? object->GetClassId() : 0;
    if (classId == Orvo::ELLIPSEClassId)
        static_cast<Orvo::ELLIPSE*>(object)->check_validity(control);
    else if (classId == Orvo::HYPERBOLAClassId)
        static_cast<Orvo::HYPERBOLA*>(object)->check_validity(control);
    else if (classId == Orvo::PARABOLAClassId)
        static_cast<Orvo::PARABOLA*>(object)->check_validity(control);
    return control && control->messages.size() > before ? kCheckSeverity : 0;
}
