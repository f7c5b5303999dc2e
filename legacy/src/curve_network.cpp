// A network of B-spline curves: crossings, cutting the curves into edges, the
// loops, snipping, regular four-sided loops and the curve entities of the edges.
#include "legacy/curve_network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/fit_records.h"
#include "calculus/intersect.h"
#include "calculus/records.h"
#include "bedrock/error.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "legacy/older_curve_creators.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "bedrock/memory.h"
#include "docu/part.h"
#include "show/display_changes.h"
#include "show/display_objects.h"
#include "show/show.h"

namespace Orvo::ModlUtils {

namespace {

// The most crossings asked of one pair of curves.
constexpr int kMaxCrossingsPerPair = 64;
// Colours of the edges' curve entities: on a four-sided loop, and elsewhere.
constexpr int kFourSidedLoopColour = 72;
constexpr int kOtherEdgeColour = 186;
// The attribute flag word of the edges' display polylines.
constexpr unsigned kPolylineDisplayFlags = 796192;

// Calls ev0952, the release for records. A unique_ptr does not run its deleter on a null pointer,
// so an owner holding a failed creation needs no check before it goes out of scope.
struct RecordDeleter {
    void operator()(BCURVE_DATA* record) const { ev0952(record); }
};
using RecordOwner = std::unique_ptr<BCURVE_DATA, RecordDeleter>;

// Releases with ev0951. The evaluator reads the record it was made from, so an owner of this kind
// has to be declared after the record's owner: locals are destroyed in reverse order, evaluator
// first.
struct EvaluatorDeleter {
    void operator()(CALC_CURVE_struct_s* curve) const { ev0951(curve); }
};
using EvaluatorOwner = std::unique_ptr<CALC_CURVE_struct_s, EvaluatorDeleter>;

// The first and last knot of the parameter range.
double FirstKnot(const BCURVE_DATA* c) { return c->knots[c->order - 1]; }
// The knot vector has pole_count + order entries and the range ends at index pole_count. With
// order 4 and 5 poles there are 9 knots, and the range runs from knots[3] to knots[5].
double LastKnot(const BCURVE_DATA* c) { return c->knots[c->pole_count]; }

// Poles are stored as four doubles, the coordinates already multiplied by the weight and then the
// weight. Stored 2, 4, 6, 2 is the point 1, 2, 3. The weight must not be zero.
void PoleOf(const BCURVE_DATA* c, int i, double p[3]) {
    const double* q = c->poles + 4 * i;
    for (int k = 0; k < 3; ++k) p[k] = q[k] / q[3];
}

// A straight B-curve record from p to q (order 2).
RecordOwner Segment(const double p[3], const double q[3]) {
    // Two poles and order 2. A failed creation is handed back as an empty owner, which the caller
    // has to test.
    RecordOwner record(FFU_create_empty_BCURVE_DATA(2, 2, 0));
    if (!record) return record;
    // These knots make the parameter run from 0 at p to 1 at q, in proportion to the distance
    // covered.
    const double knots[4] = {0, 0, 1, 1};
    std::copy(knots, knots + 4, record->knots);
    for (int k = 0; k < 3; ++k) {
        record->poles[k] = p[k];
        record->poles[4 + k] = q[k];
    }
    record->poles[3] = record->poles[7] = 1.0;
    return record;
}

}  // namespace

// ---- CNCurve ----

CNCurve::~CNCurve() {
    // The edges are not deleted with their curve; they lose their parent pointer. Without this an
    // edge destroyed later would call RemoveEdge on a curve that is gone.
    for (CNEdge* e : m_edges) e->SetParentCurve(nullptr);
}

// Keeps the edges in order of their smaller end parameter, an order that the network's SnipCurve
// relies on. The parameters are read here, so they must be set before the call, and changing them
// afterwards does not reorder the list. On a closed curve cut at 0.2, 0.5 and 0.8 the closing edge
// 0.8 to 0.2 sorts by 0.2, and the stable sort leaves it behind the edge 0.2 to 0.5 added before
// it.
void CNCurve::AddEdge(CNEdge* edge) {
    m_edges.push_back(edge);
    const auto smaller = [](const CNEdge* e) {
        double t0 = 0, t1 = 0;
        e->GetEndpointParams(&t0, &t1);
        return std::min(t0, t1);
    };
    std::stable_sort(m_edges.begin(), m_edges.end(),
                     [&](const CNEdge* a, const CNEdge* b) { return smaller(a) < smaller(b); });
}

// Takes the edge out of the list without touching the edge's own parent pointer, so a caller that
// keeps the edge must set a new parent. An edge that is not listed is ignored, which lets the
// edge's destructor call this unconditionally.
void CNCurve::RemoveEdge(CNEdge* edge) {
    const auto found = std::find(m_edges.begin(), m_edges.end(), edge);
    if (found != m_edges.end()) m_edges.erase(found);
}

// Answers 1 with the edge when t lies inside one, -1 when the point at t is within tol of an
// edge's end, and 0 when no edge holds it or t cannot be evaluated. The ends are compared as
// points in space, not as parameters. For 0 and -1 the edge stays null.
int CNCurve::GetEdgeWithParam(double t, CNEdge** edge, double tol) {
    *edge = nullptr;
    double p[3];
    if (!EvalCurve3DPt(t, p)) return 0;
    for (CNEdge* e : m_edges) {
        double t0 = 0, t1 = 0, q0[3], q1[3];
        e->GetEndpointParams(&t0, &t1);
        if ((EvalCurve3DPt(t0, q0) && Math::Distance(p, q0) < tol) ||
            (EvalCurve3DPt(t1, q1) && Math::Distance(p, q1) < tol))
            return -1;
        // The closing edge of a closed curve runs from its start over the range's
        // end to its end: it holds what lies beyond either, not what lies between.
        const bool wraps = IsClosed() && t1 <= t0;
        // For an edge from 0.8 to 0.2, t = 0.9 and t = 0.1 are inside and t = 0.5 is not. A curve
        // cut at one place has an edge with equal ends, which then holds every parameter but that
        // one.
        if (wraps ? (t > t0 || t < t1) : (t > std::min(t0, t1) && t < std::max(t0, t1))) {
            *edge = e;
            return 1;
        }
    }
    return 0;
}

// Finds the node nearest in space to the point at t among the ends of this curve's edges. No
// tolerance applies, so the answer may lie far away; false means that the curve has no nodes or
// that t cannot be evaluated.
bool CNCurve::GetNodeWithParam(double t, CNNode** node) {
    *node = nullptr;
    double p[3];
    if (!EvalCurve3DPt(t, p)) return false;
    double best = 0;
    for (CNEdge* e : m_edges)
        for (CNNode* n : e->GetCNNodes()) {
            double q[3];
            n->GetCoord(q);
            const double d = Math::Distance(p, q);
            if (!*node || d < best) {
                best = d;
                *node = n;
            }
        }
    return *node != nullptr;
}

void CNCurve::PrintStats(std::string* out) const {
    char line[128];
    std::snprintf(line, sizeof line, "CNCurve %d:\n", m_id);
    *out += line;
    *out += "   edges: ";
    for (const CNEdge* e : m_edges) {
        double t0 = 0, t1 = 0;
        e->GetEndpointParams(&t0, &t1);
        std::snprintf(line, sizeof line, "%d [%f-%f]   ", e->GetID(), t0, t1);
        *out += line;
    }
    *out += "\n";
}

// ---- CNCurveParent ----

CNCurveParent::CNCurveParent(BCURVE_DATA* curve) : m_curve(curve) {}

// The evaluator goes before the record it reads. The base destructor runs afterwards and detaches
// the edges.
CNCurveParent::~CNCurveParent() {
    if (m_evaluator) ev0951(m_evaluator);
    if (m_curve) ev0952(m_curve);
}

// Builds the evaluator on first use and keeps it. Replace and MoveEndPole discard it, so callers
// should ask again after either rather than hold the pointer. Null means that there is no record
// or that the evaluator could not be made.
CALC_CURVE_struct_s* CNCurveParent::Evaluator() {
    if (!m_evaluator && m_curve) m_evaluator = ev09p1(m_curve);
    return m_evaluator;
}

// Takes ownership of the new record and frees the old one, so the argument must not be the record
// already held. Pieces to be cut from the old record have to be made before this call.
void CNCurveParent::Replace(BCURVE_DATA* curve) {
    if (m_evaluator) ev0951(m_evaluator);
    m_evaluator = nullptr;
    if (m_curve) ev0952(m_curve);
    m_curve = curve;
}

bool CNCurveParent::EvalCurve3DPt(double t, double point[3]) {
    CALC_CURVE_struct_s* evaluator = Evaluator();
    return evaluator && evcrve(evaluator, 0, t, point) == 0;
}

double CNCurveParent::GetMinParam() const { return FirstKnot(m_curve); }
double CNCurveParent::GetMaxParam() const { return LastKnot(m_curve); }
bool CNCurveParent::IsClosed() const { return m_curve->closure != 0; }

// With positive weights a B-spline curve lies within the hull of its poles, so this box encloses
// the curve without evaluating it, though it may be larger than needed. The infinite start values
// let the first pole set all six bounds.
void CNCurveParent::GetBox(double box[6]) const {
    for (int k = 0; k < 3; ++k) {
        box[k] = HUGE_VAL;
        box[3 + k] = -HUGE_VAL;
    }
    for (int i = 0; i < m_curve->pole_count; ++i) {
        double p[3];
        PoleOf(m_curve, i, p);
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(box[k], p[k]);
            box[3 + k] = std::max(box[3 + k], p[k]);
        }
    }
}

// The point is multiplied by the pole's weight, which stays as it is: with weight 2 the point 1,
// 2, 3 is stored as 2, 4, 6. The knots do not change, so the edges' parameters keep their meaning.
void CNCurveParent::MoveEndPole(int end, const double point[3]) {
    double* q = m_curve->poles + 4 * (end == 0 ? 0 : m_curve->pole_count - 1);
    for (int k = 0; k < 3; ++k) q[k] = point[k] * q[3];
    // The evaluator reads the record itself, but may cache what it read.
    if (m_evaluator) ev0951(m_evaluator);
    m_evaluator = nullptr;
}

// The base class writes a text beginning "CNCurve 3:", whose first seven characters are exchanged
// for "Curve", giving "Curve 3:". The prefix length used here must follow the base class's
// wording.
void CNCurveParent::PrintStats(std::string* out) const {
    std::string stats;
    CNCurve::PrintStats(&stats);
    *out += "Curve" + stats.substr(std::string("CNCurve").size());
}

namespace {

// The end (0 start, 1 end) of a curve: parameter, point, outward tangent and the
// parameter length of the end knot span.
struct End {
    double t;
    double point[3];
    // The first derivative, turned at the start so that it points away from the curve. It is not
    // normalised: multiplied by `span` it gives the length of the straight extension.
    double outward[3];
    double span;
};

// Evaluates the point and first derivative together, as six doubles. When that fails the answer is
// false and only the parameter has been set.
bool EndOf(CNCurveParent* c, CALC_CURVE_struct_s* evaluator, int which, End* end) {
    const BCURVE_DATA* r = c->GetBspline();
    end->t = which == 0 ? FirstKnot(r) : LastKnot(r);
    double d[6];
    if (evcrve(evaluator, 1, end->t, d) != 0) return false;
    const double sign = which == 0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k) {
        end->point[k] = d[k];
        end->outward[k] = sign * d[3 + k];
    }
    // The span next to the end: between the end knot and the first distinct one.
    if (which == 0) {
        // Repeated end knots are stepped over to reach a span of real length. With order 4, 5
        // poles and knots 0, 0, 0, 0, 0.5, 1, 1, 1, 1 the search starts at index 3 and the span is
        // 0.5.
        int i = r->order - 1;
        while (i < r->pole_count && r->knots[i + 1] == r->knots[i]) ++i;
        end->span = r->knots[i + 1] - r->knots[i];
    } else {
        int i = r->pole_count;
        while (i > r->order - 1 && r->knots[i - 1] == r->knots[i]) --i;
        end->span = r->knots[i] - r->knots[i - 1];
    }
    return true;
}

}  // namespace

// Collects the meeting points in two passes, first the ends of open curves and then the general
// crossings, and answers them in order of this curve's parameter. The ends pass may move end poles
// of either curve, so both can change shape. The return value is 0 in all cases; the result is
// told by `count`.
int CNCurveParent::CurveCurveIntersection(CNCurve* other, std::vector<double>* params, std::vector<double>* otherParams,
                                          std::vector<double>* x, std::vector<double>* y, std::vector<double>* z,
                                          int* count) {
    params->clear();
    otherParams->clear();
    x->clear();
    y->clear();
    z->clear();
    *count = 0;
    // A curve of another class, the curve itself, or one without an evaluator gives no crossings,
    // with the lists already emptied.
    auto* b = dynamic_cast<CNCurveParent*>(other);
    if (!b || b == this || !Evaluator() || !b->Evaluator()) return 0;
    const double tol = EQ_ask_length_tolerance();
    struct Hit {
        double t, u, p[3];
    };
    std::vector<Hit> hits;
    // The first hit at a place wins and later ones within the tolerance are dropped. As the ends
    // come first, a crossing at an end keeps the exact end parameter instead of the intersector's
    // nearby value.
    const auto add = [&](double t, double u, const double p[3]) {
        for (const Hit& h : hits)
            if (Math::Distance(h.p, p) <= tol) return;
        hits.push_back({t, u, {p[0], p[1], p[2]}});
    };

    // 1. Ends: ends that meet, ends on the other curve, and ends that stop short of
    // the other curve by no more than their end knot span, extended onto it.
    CNCurveParent* curves[2] = {this, b};
    for (int which = 0; which < 2; ++which) {
        CNCurveParent* c = curves[which];
        CNCurveParent* o = curves[1 - which];
        // A closed curve has no free ends to match or extend.
        if (c->IsClosed()) continue;
        for (int e = 0; e < 2; ++e) {
            End end{};
            if (!EndOf(c, c->Evaluator(), e, &end)) continue;
            double u = 0, foot[3];
            if (EVC_ask_closest_point(o->Evaluator(), end.point, &u, foot) != 0) continue;
            if (Math::Distance(end.point, foot) <= tol) {
                // On the other curve; at the other's end exactly when that is near.
                for (int f = 0; f < 2 && !o->IsClosed(); ++f) {
                    End oe{};
                    // The closest-point search may answer a parameter slightly off the end, such
                    // as 0.99999 on a range ending at 1. The exact end parameter replaces it, so
                    // that no sliver of an edge arises there.
                    if (EndOf(o, o->Evaluator(), f, &oe) && Math::Distance(oe.point, end.point) <= tol) u = oe.t;
                }
                // A hit stores this curve's parameter first, so the two are swapped when the end
                // belongs to the other curve.
                which == 0 ? add(end.t, u, end.point) : add(u, end.t, end.point);
                continue;
            }
            // Does the extension over one end span reach the other curve?
            const double reach[3] = {end.point[0] + end.span * end.outward[0], end.point[1] + end.span * end.outward[1],
                                     end.point[2] + end.span * end.outward[2]};
            // The extension is as long as the derivative times the end span: a derivative of
            // length 8 over a span of 0.25 reaches 2 units. ReachOf uses the same length to widen
            // the boxes, so the two must change together.
            RecordOwner segment = Segment(end.point, reach);
            if (!segment) continue;
            EvaluatorOwner line(ev09p1(segment.get()));
            double s[kMaxCrossingsPerPair], w[kMaxCrossingsPerPair], at[3 * kMaxCrossingsPerPair];
            if (!line || EVC_intersect_curves(line.get(), o->Evaluator(), kMaxCrossingsPerPair, s, w, at) < 1) continue;
            // The end pole moves to the point of the other curve nearest to it.
            double pole[3];
            PoleOf(c->m_curve, e == 0 ? 0 : c->m_curve->pole_count - 1, pole);
            // The intersection above serves as a yes or no; its parameters and points are not
            // used. The new end and its parameter come from this second search, made from the pole
            // itself.
            if (EVC_ask_closest_point(o->Evaluator(), pole, &u, foot) != 0) continue;
            // This discards the evaluator of `c`. The loops therefore call Evaluator() afresh
            // wherever they need one instead of keeping a pointer from before the move.
            c->MoveEndPole(e, foot);
            which == 0 ? add(end.t, u, foot) : add(u, end.t, foot);
        }
    }

    // 2. Every crossing of the two curves.
    double ta[kMaxCrossingsPerPair], tb[kMaxCrossingsPerPair], at[3 * kMaxCrossingsPerPair];
    // Runs after the ends have moved, so the curves are met in their final shape. At most
    // kMaxCrossingsPerPair crossings are asked for.
    const int n = EVC_intersect_curves(Evaluator(), b->Evaluator(), kMaxCrossingsPerPair, ta, tb, at);
    for (int i = 0; i < n; ++i) add(ta[i], tb[i], at + 3 * i);

    // Hits were gathered ends first, so they need sorting before they are handed out.
    std::sort(hits.begin(), hits.end(), [](const Hit& p, const Hit& q) { return p.t < q.t; });
    for (const Hit& h : hits) {
        params->push_back(h.t);
        otherParams->push_back(h.u);
        x->push_back(h.p[0]);
        y->push_back(h.p[1]);
        z->push_back(h.p[2]);
    }
    *count = static_cast<int>(hits.size());
    return 0;
}

// Cuts the closing edge out of a closed curve. Both parameters must lie strictly inside the range
// and differ; otherwise, or when a piece cannot be made, the answer is null and nothing has
// changed. The caller owns the new curve, which carries `edge`.
CNCurve* CNCurveParent::SnipCurve(double a, double b, CNEdge* edge) {
    const double first = GetMinParam(), last = GetMaxParam();
    if (!(a > first && a < last) || !(b > first && b < last) || !(std::fabs(a - b) > EQ_ask_number_tolerance()))
        return nullptr;
    const double lo = std::min(a, b), hi = std::max(a, b);
    // The closing edge runs from hi over the range's end and start to lo: the
    // two pieces joined. This curve keeps lo to hi.
    const double tail[2] = {hi, last}, head[2] = {first, lo}, kept[2] = {lo, hi};
    // All the pieces are cut from the present record before Replace frees it.
    RecordOwner tailPiece(em0941(m_curve, tail)), headPiece(em0941(m_curve, head));
    RecordOwner keptPiece(em0941(m_curve, kept));
    if (!tailPiece || !headPiece || !keptPiece) return nullptr;
    // Tail first, then head: on a range 0 to 1 cut at 0.2 and 0.8 the joined curve runs 0.8 to 1
    // and on from 0 to 0.2, which is the edge's own direction.
    BCURVE_DATA* pieces[2] = {tailPiece.get(), headPiece.get()};
    int status = 0;
    RecordOwner joined(BSRF_join_bcs(2, pieces, 0, 0, EQ_ask_length_tolerance(), 0.0, nullptr, 0, &status));
    if (!joined) return nullptr;
    auto* made = new CNCurveParent(joined.release());
    Replace(keptPiece.release());
    RemoveEdge(edge);
    // The joined curve has a range of its own, so the old parameters, which ran over the seam, no
    // longer apply. They are set before AddEdge, which sorts by them.
    edge->SetEndpointParams(made->GetMinParam(), made->GetMaxParam());
    edge->SetParentCurve(made);
    made->AddEdge(edge);
    return made;
}

// The part before t goes to a new curve together with `edge`, and this curve keeps the rest. The
// edge's parameters are left alone, which relies on a cut piece keeping the parameters it had in
// the whole. Null means that nothing was changed.
CNCurve* CNCurveParent::SnipCurve(double t, CNEdge* edge) {
    const double first = GetMinParam(), last = GetMaxParam();
    if (!(t > first && t < last)) return nullptr;
    const double before[2] = {first, t}, after[2] = {t, last};
    RecordOwner head(em0941(m_curve, before)), rest(em0941(m_curve, after));
    if (!head || !rest) return nullptr;
    auto* made = new CNCurveParent(head.release());
    Replace(rest.release());
    RemoveEdge(edge);
    edge->SetParentCurve(made);
    made->AddEdge(edge);
    return made;
}

// ---- CNEdge ----

CNEdge::~CNEdge() {
    // The parent lists this edge by plain pointer, so the edge has to leave that list before it is
    // gone.
    if (m_parent) m_parent->RemoveEdge(this);
    DeletePolylineDisplayObject();
    DeletePolylineObject();
    DeleteDataPoints();
    if (m_bcurve) ev0952(m_bcurve);
}

// Samples the edge from the parent curve. Calling it on an edge without a parent leaves it with no
// points at all, since the old ones are dropped first. The end parameters and the parent have to
// be set beforehand.
void CNEdge::FillDataPoints() {
    DeleteDataPoints();
    if (!m_parent) return;
    double t0 = m_params[0], t1 = m_params[1];
    // The closing edge of a closed curve runs over the range's end.
    if (m_parent->IsClosed() && t1 <= t0) t1 += m_parent->GetMaxParam() - m_parent->GetMinParam();
    // On a closed curve with range 0 to 1 an edge from 0.8 to 0.2 is sampled from 0.8 to 1.2.
    // Dividing by one less than the sample count places samples on both ends. A sample that fails
    // is left out, so the number of points can be smaller than kEdgeDataSamples.
    for (int i = 0; i < kEdgeDataSamples; ++i) {
        const double t = t0 + (t1 - t0) * i / (kEdgeDataSamples - 1);
        double p[3];
        if (!m_parent->EvalCurve3DPt(t, p)) continue;
        DATA_POINT_INFO* record = FFU_construct_data_point_info(3, 1, 1);
        if (!record) continue;
        for (int k = 0; k < 3; ++k) record->coords[k][0] = p[k];
        record->params[0][0] = t;
        m_dataPoints.push_back(record);
    }
}

// Makes a curve entity of order 2 with the data points as poles, replacing an earlier one. The
// colour follows the loops incident at this moment, so it does not change by itself when the loops
// do.
tag_t CNEdge::CreatePolylineObject() {
    DeletePolylineObject();
    const int n = GetDataPointVectorSize();
    if (n < 2) return NULL_TAG;
    RecordOwner record(FFU_create_empty_BCURVE_DATA(2, n, 0));
    if (!record) return NULL_TAG;
    // An order 2 curve of n poles needs n + 2 knots, with both ends doubled. Three points give 0,
    // 0, 0.5, 1, 1.
    record->knots[0] = 0.0;
    for (int i = 0; i < n; ++i) record->knots[i + 1] = static_cast<double>(i) / (n - 1);
    record->knots[n + 1] = 1.0;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) record->poles[4 * i + k] = m_dataPoints[i]->coords[k][0];
        record->poles[4 * i + 3] = 1.0;
    }
    tag_t entity = NULL_TAG;
    if (k0990c(record.get(), &entity) != 0) return NULL_TAG;
    bool fourSided = false;
    for (const Loop* l : GetIncidentLoops()) fourSided = fourSided || l->GetEdges().size() == 4;
    RM_display_data_s display{};
    // The present display data is read first so that setting the colour keeps its other values.
    RM_ask_display_data(entity, &display);
    display.color = fourSided ? kFourSidedLoopColour : kOtherEdgeColour;
    RM_set_display_data(entity, &display);
    DSS_REGEN_regen_object(entity);
    m_polyline = entity;
    return entity;
}

void CNEdge::DeletePolylineObject() {
    if (m_polyline == NULL_TAG) return;
    UPDATE_log_entity_to_delete(m_polyline);
    UPDATE_do_delete_no_update();
    m_polyline = NULL_TAG;
}

int CNEdge::CreatePolylineDisplayObject(int parent, int owner, int value) {
    DeletePolylineDisplayObject();
    const int n = GetDataPointVectorSize();
    if (n < 2) return 0;
    auto* vertices = static_cast<DISP_OBJ_vertices_s*>(SM_alloc(sizeof(DISP_OBJ_vertices_s)));
    vertices->count = n;
    vertices->points = static_cast<double*>(SM_alloc(sizeof(double) * 3 * n));
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) vertices->points[3 * i + k] = m_dataPoints[i]->coords[k][0];
    const int object = DISP_OBJ_create_object(CONTEXT_ask_root_part(), DISP_OBJ_KIND_POLYLINE, owner, value,
                                              DISP_OBJ_ask_handle_color(), kPolylineDisplayFlags, vertices, parent);
    // No display object took the vertex record, so it is freed here; on success the edge keeps the
    // pointer and frees it when the polyline is deleted.
    if (!object) {
        SM_free(vertices->points);
        SM_free(vertices);
        return 0;
    }
    m_vertices = vertices;
    m_displayPolyline = object;
    return object;
}

void CNEdge::DeletePolylineDisplayObject() {
    if (!m_displayPolyline) return;
    // The record comes back from the display object (whose group may have gone
    // before it, taking the object along: then the edge's own pointer serves).
    const DISP_OBJ_vertices_s* vertices = nullptr;
    // The question tells whether the object still exists; the pointer it answers is not used
    // further. The vertices are freed after the object that displays them has been deleted.
    if (DISP_OBJ_ask_object_attr(m_displayPolyline, DISP_OBJ_ATTR_VERTICES, &vertices) == 0)
        DISP_OBJ_delete_object(m_displayPolyline);
    SM_free(m_vertices->points);
    SM_free(m_vertices);
    m_vertices = nullptr;
    m_displayPolyline = 0;
}

// ---- CurveNetwork ----

CurveNetwork::CurveNetwork() : m_nodeTolerance(EQ_ask_length_tolerance()) { m_graph.SetNodeTolerance(m_nodeTolerance); }

// The display objects go first, as they are reached through the graph's edges. The curves go last,
// because the destructor of an edge calls its parent curve.
CurveNetwork::~CurveNetwork() {
    DeleteDisplayObjects();
    m_graph.Clear();
    for (CNCurve* c : m_curves) delete c;
}

int CurveNetwork::AddCurve(CNCurve* curve, bool update) {
    // A curve listed twice would be destroyed twice with the network.
    if (!curve || std::find(m_curves.begin(), m_curves.end(), curve) != m_curves.end())
        ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_INVALID_INPUT, "No curve, or one the network holds already");
    // From here the network owns the curve and deletes it. Without `update` it gets no edges of
    // its own here, which is what snipping needs: the new curve already carries one.
    m_curves.push_back(curve);
    curve->SetID(m_nextCurveId++);
    if (update) AddCurveWithUpdate(curve);
    return 1;
}

void CurveNetwork::SetNodeTolerance(double value) {
    // A value that is no finite number would make every node (or none) coincide:
    // refused, the tolerance kept.
    if (!std::isfinite(value))
        ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_INVALID_INPUT, "Node tolerance %g is not a finite number", value);
    // Zero, negative and very small values are raised to the length tolerance. The graph gets the
    // same value, so that its node search and the edge building agree on what coincides.
    m_nodeTolerance = std::max(value, EQ_ask_length_tolerance());
    m_graph.SetNodeTolerance(m_nodeTolerance);
}

namespace {

// How far a curve may reach beyond its pole box: the extension of its ends over
// one end span, and the tolerance.
double ReachOf(CNCurveParent* c) {
    // Makes an evaluator of its own and releases it before returning. If an end cannot be
    // evaluated, its extension is left out and the tolerance still applies.
    double reach = 0;
    if (!c->IsClosed()) {
        CALC_CURVE_struct_s* evaluator = ev09p1(const_cast<BCURVE_DATA*>(c->GetBspline()));
        if (evaluator) {
            for (int e = 0; e < 2; ++e) {
                End end{};
                if (EndOf(c, evaluator, e, &end)) reach = std::max(reach, end.span * Math::Norm(end.outward));
            }
            ev0951(evaluator);
        }
    }
    return reach + EQ_ask_length_tolerance();
}

// A box that is not `known` stands for a curve of unknown extent, and Meet lets it meet
// everything, so that no crossing is lost.
struct Box {
    double lo[3], hi[3];
    bool known = false;
};

Box BoxOf(CNCurve* curve) {
    Box box;
    auto* c = dynamic_cast<CNCurveParent*>(curve);
    if (!c) return box;
    double b[6];
    c->GetBox(b);
    const double reach = ReachOf(c);
    for (int k = 0; k < 3; ++k) {
        box.lo[k] = b[k] - reach;
        box.hi[k] = b[3 + k] + reach;
    }
    box.known = true;
    return box;
}

// Boxes apart along one axis cannot meet. The comparisons are strict, so boxes that just touch,
// such as 0 to 1 and 1 to 2, count as meeting.
bool Meet(const Box& a, const Box& b) {
    if (!a.known || !b.known) return true;
    for (int k = 0; k < 3; ++k)
        if (a.hi[k] < b.lo[k] || b.hi[k] < a.lo[k]) return false;
    return true;
}

}  // namespace

bool CurveNetwork::BoxesMeet(CNCurve* a, CNCurve* b) const { return Meet(BoxOf(a), BoxOf(b)); }

// Appends the crossings of a and b as fractions, to be turned back with ParamOf. The ends are
// noted beforehand and compared afterwards, since the intersection may move them; a node is found
// only if the curve has edges already.
void CurveNetwork::Intersect(CNCurve* a, CNCurve* b, std::vector<Crossing>* crossings) {
    // Ends that the crossing moves take the nodes at them along.
    double before[2][2][3];
    CNCurve* pair[2] = {a, b};
    for (int c = 0; c < 2; ++c) {
        pair[c]->EvalCurve3DPt(pair[c]->GetMinParam(), before[c][0]);
        pair[c]->EvalCurve3DPt(pair[c]->GetMaxParam(), before[c][1]);
    }
    std::vector<double> ta, tb, x, y, z;
    int count = 0;
    a->CurveCurveIntersection(b, &ta, &tb, &x, &y, &z, &count);
    for (int i = 0; i < count; ++i) crossings->push_back({b, a->FractionOf(ta[i]), b->FractionOf(tb[i])});
    for (int c = 0; c < 2; ++c)
        for (int e = 0; e < 2; ++e) {
            const double t = e == 0 ? pair[c]->GetMinParam() : pair[c]->GetMaxParam();
            double now[3];
            CNNode* node = nullptr;
            if (pair[c]->EvalCurve3DPt(t, now) && Math::Distance(now, before[c][e]) > 0 &&
                pair[c]->GetNodeWithParam(t, &node))
                node->SetCoord(now);
        }
}

// Crossings of all pairs are gathered before the first edge is made. A later pair may still move
// an end, and edges sampled earlier would then show the old shape.
void CurveNetwork::BuildNetwork() {
    m_graph.Clear();
    const std::size_t n = m_curves.size();
    std::vector<std::vector<double>> fractions(n);
    // Pairs whose boxes meet, by a sweep along x.
    std::vector<Box> boxes(n);
    for (std::size_t i = 0; i < n; ++i) boxes[i] = BoxOf(m_curves[i]);
    std::vector<std::size_t> byLow(n);
    for (std::size_t i = 0; i < n; ++i) byLow[i] = i;
    std::sort(byLow.begin(), byLow.end(), [&](std::size_t p, std::size_t q) {
        // Curves of unknown extent sort to the front, so they are paired with all that follow.
        const double lp = boxes[p].known ? boxes[p].lo[0] : -HUGE_VAL, lq = boxes[q].known ? boxes[q].lo[0] : -HUGE_VAL;
        return lp < lq;
    });
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t s = 0; s < n; ++s) {
        const std::size_t i = byLow[s];
        for (std::size_t r = s + 1; r < n; ++r) {
            const std::size_t j = byLow[r];
            // The lower bounds ascend, so once one lies beyond this box all later ones do too. A
            // box from 0 to 2 against lower bounds 1, 3 and 5 is tested with the first and stops
            // at 3.
            if (boxes[i].known && boxes[j].known && boxes[j].lo[0] > boxes[i].hi[0]) break;
            if (Meet(boxes[i], boxes[j])) pairs.emplace_back(std::min(i, j), std::max(i, j));
        }
    }
    // In list order, as every pair i < j would be.
    std::sort(pairs.begin(), pairs.end());
    // The order matters because Intersect may move ends: a pair treated earlier can change what a
    // later one finds.
    for (const auto& [i, j] : pairs) {
        std::vector<Crossing> crossings;
        Intersect(m_curves[i], m_curves[j], &crossings);
        for (const Crossing& c : crossings) {
            fractions[i].push_back(c.fraction);
            fractions[j].push_back(c.otherFraction);
        }
    }
    for (std::size_t i = 0; i < n; ++i) AddCurveEdges(fractions[i], m_curves[i]);
    m_graph.GenerateLoops();
}

void CurveNetwork::AddCurveEdges(std::vector<double> fractions, CNCurve* curve) {
    const double tol = m_nodeTolerance;
    std::sort(fractions.begin(), fractions.end());
    const bool closed = curve->IsClosed();
    double start[3], end[3];
    if (!curve->EvalCurve3DPt(curve->ParamOf(0.0), start) || !curve->EvalCurve3DPt(curve->ParamOf(1.0), end)) return;
    if (!fractions.empty()) {
        double p[3];
        // An end farther than the tolerance from the nearest crossing becomes a cut of its own, so
        // that the piece hanging over is an edge too.
        if (!closed && curve->EvalCurve3DPt(curve->ParamOf(fractions.front()), p) && Math::Distance(p, start) > tol)
            fractions.insert(fractions.begin(), 0.0);
        if (!closed && curve->EvalCurve3DPt(curve->ParamOf(fractions.back()), p) && Math::Distance(p, end) > tol)
            fractions.push_back(1.0);
    } else if (!closed) {
        fractions = {0.0, 1.0};
    } else {
        return;
    }
    CNNode* firstNode = nullptr;
    CNNode* previous = nullptr;
    double firstT = 0, previousT = 0, previousPoint[3] = {0, 0, 0};
    for (double f : fractions) {
        const double t = curve->ParamOf(f);
        double p[3];
        if (!curve->EvalCurve3DPt(t, p)) continue;
        CNNode* node = m_graph.FindNode(p);
        // The point snaps to the node already there. The next comparison then measures between
        // nodes, and two crossings that fall on one node do not make an edge from it to itself.
        if (node) node->GetCoord(p);
        if (previous && Math::Distance(p, previousPoint) < tol) continue;
        // A node is made after the distance test, so a skipped crossing leaves no stray node in
        // the graph.
        if (!node) {
            node = static_cast<CNNode*>(m_graph.NewNode());
            node->SetCoord(p);
            m_graph.InsertNode(node);
        }
        if (previous) {
            auto* edge = static_cast<CNEdge*>(m_graph.NewEdge(previous, node));
            edge->SetEndpointParams(previousT, t);
            edge->SetParentCurve(curve);
            curve->AddEdge(edge);
            edge->FillDataPoints();
        } else {
            firstNode = node;
            firstT = t;
        }
        previous = node;
        previousT = t;
        for (int k = 0; k < 3; ++k) previousPoint[k] = p[k];
    }
    // With a single crossing the last node is also the first, and the edge gets equal end
    // parameters. GetEdgeWithParam and FillDataPoints read that as once round the whole curve.
    if (closed && previous) {
        auto* edge = static_cast<CNEdge*>(m_graph.NewEdge(previous, firstNode));
        edge->SetEndpointParams(previousT, firstT);
        edge->SetParentCurve(curve);
        curve->AddEdge(edge);
        edge->FillDataPoints();
    }
}

// Adds one curve to a network that is already built. All crossings come first, since they may move
// ends, then the new curve's edges, and last the edges of the other curves are split at the new
// nodes.
void CurveNetwork::AddCurveWithUpdate(CNCurve* curve) {
    std::vector<Crossing> crossings;
    const Box box = BoxOf(curve);
    for (CNCurve* other : m_curves)
        if (other != curve && Meet(box, BoxOf(other))) Intersect(curve, other, &crossings);
    std::vector<double> fractions;
    for (const Crossing& c : crossings) fractions.push_back(c.fraction);
    AddCurveEdges(fractions, curve);
    for (const Crossing& c : crossings) {
        const double tOther = c.other->ParamOf(c.otherFraction);
        const double tNew = curve->ParamOf(c.fraction);
        CNEdge* edge = nullptr;
        CNNode* node = nullptr;
        // The edge is looked up anew for each crossing because an earlier one may have split it.
        // An edge 0 to 1 crossed at 0.3 and 0.7 becomes 0 to 0.3 and 0.3 to 1, and the second
        // crossing has to find the latter.
        const int at = c.other->GetEdgeWithParam(tOther, &edge, m_nodeTolerance);
        if (!curve->GetNodeWithParam(tNew, &node)) continue;
        if (at == -1) {
            // The other curve already has a node here, so nothing is split and the loops at the
            // node are brought up to date.
            m_graph.UpdateLoops(node);
        } else if (at == 1) {
            double t0 = 0, t1 = 0;
            edge->GetEndpointParams(&t0, &t1);
            Edge* split = nullptr;
            m_graph.SplitEdge(edge, node, &split);
            auto* made = static_cast<CNEdge*>(split);
            // The old edge keeps the part up to the crossing and the new one takes the rest. This
            // holds for a closing edge too: 0.8 to 0.2 split at 0.9 gives 0.8 to 0.9 and 0.9 to
            // 0.2, the second still running over the seam.
            edge->SetEndpointParams(t0, tOther);
            made->SetEndpointParams(tOther, t1);
            made->SetParentCurve(c.other);
            c.other->AddEdge(made);
            edge->FillDataPoints();
            made->FillDataPoints();
        }
    }
    m_graph.TopoUpdate();
}

// Cuts a curve until it carries one edge, the others moving to new curves of the network. A curve
// with fewer than two edges is left alone. The loops work on copies of the edge list, since each
// cut takes an edge out of the original.
void CurveNetwork::SnipCurve(CNCurve* curve) {
    if (!curve || curve->GetEdges().size() < 2) return;
    std::vector<CNEdge*> edges = curve->GetEdges();
    if (curve->IsClosed()) {
        // The closing edge: the one that runs over the range's end.
        for (CNEdge* e : edges) {
            double t0 = 0, t1 = 0;
            e->GetEndpointParams(&t0, &t1);
            if (t0 < t1) continue;
            if (CNCurve* made = curve->SnipCurve(t1, t0, e)) AddCurve(made, false);
            break;
        }
        // The closing edge may have moved to its own curve, so the list is read again.
        edges = curve->GetEdges();
    }
    // Works from the low end upward, which needs the edges sorted by parameter. For 0 to 0.3, 0.3
    // to 0.6 and 0.6 to 1 the cuts are at 0.3 and 0.6, and this curve keeps 0.6 to 1.
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        double t0 = 0, t1 = 0;
        edges[i]->GetEndpointParams(&t0, &t1);
        if (CNCurve* made = curve->SnipCurve(std::max(t0, t1), edges[i])) AddCurve(made, false);
    }
}

void CurveNetwork::SnipCurves() {
    // AddCurve appends to m_curves during the loop, which would invalidate its iterators; hence
    // the copy.
    const std::vector<CNCurve*> curves = m_curves;
    for (CNCurve* c : curves) SnipCurve(c);
}

void CurveNetwork::DeleteCurve(CNCurve* curve) {
    if (!curve) return;
    // A copy, since an edge that is destroyed takes itself out of the curve's list. The curve must
    // still exist while its edges go.
    const std::vector<CNEdge*> edges = curve->GetEdges();
    for (CNEdge* e : edges) m_graph.RemoveEdge(e, true);
    RemoveCurve(curve);
    m_graph.TopoUpdate();
}

// Deletes the curve whether or not it was listed, so the pointer is dead afterwards. Its remaining
// edges stay in the graph without a parent.
void CurveNetwork::RemoveCurve(CNCurve* curve) {
    if (!curve) return;
    const auto found = std::find(m_curves.begin(), m_curves.end(), curve);
    if (found != m_curves.end()) m_curves.erase(found);
    delete curve;
}

void CurveNetwork::DeleteNode(CNNode* node) {
    if (!node) return;
    // The curves go first: their other edges stay, without a parent.
    std::set<CNCurve*> parents;
    // A curve that runs through the node has two edges there; the set holds it once, so that it is
    // deleted once.
    for (CNEdge* e : node->GetIncidentCNEdges())
        if (e->GetParentCurve()) parents.insert(e->GetParentCurve());
    for (CNCurve* c : parents) RemoveCurve(c);
    m_graph.RemoveNode(node, false);
    m_graph.TopoUpdate();
}

void CurveNetwork::MoveNode(CNNode* node, const double point[3]) {
    if (node) node->SetCoord(point);
}

// Puts the edges of four-sided loops into a fixed order with senses, so that opposite sides run
// the same way. Loops of another size keep their order, and all their senses become 1.
void CurveNetwork::RegulateEdgeDirections() {
    for (CNLoop* loop : m_graph.GetAllCNLoops()) {
        std::vector<Edge*> e = loop->GetEdges();
        std::vector<int> senses(e.size(), 1);
        if (e.size() == 4) {
            const auto shares = [](const Edge* p, const Edge* q) {
                return p->GetStartNode() == q->GetStartNode() || p->GetStartNode() == q->GetEndNode() ||
                       p->GetEndNode() == q->GetStartNode() || p->GetEndNode() == q->GetEndNode();
            };
            Node* origin = e[0]->GetStartNode();
            Edge* opposite = nullptr;
            Edge* atStart = nullptr;
            for (int i = 1; i < 4; ++i) {
                if (!shares(e[0], e[i]))
                    opposite = e[i];
                else if (!atStart && (e[i]->GetStartNode() == origin || e[i]->GetEndNode() == origin))
                    atStart = e[i];
            }
            // Without both an opposite edge and one at the start, the four edges form no regular
            // ring; their order stays and the senses remain 1.
            if (opposite && atStart) {
                Edge* last = nullptr;
                for (int i = 1; i < 4; ++i)
                    if (e[i] != opposite && e[i] != atStart) last = e[i];
                // With corners A, B, C, D and a first edge from A to B, the order is AB, AD, DC,
                // BC. The senses make the second run from A to D, the third from D to C and the
                // fourth from B to C, so sides one and three agree, as do two and four.
                e = {e[0], atStart, opposite, last};
                senses[1] = e[1]->GetStartNode() == origin ? 1 : -1;
                Node* far1 = senses[1] == 1 ? e[1]->GetEndNode() : e[1]->GetStartNode();
                senses[2] = e[2]->GetStartNode() == far1 ? 1 : -1;
                Node* far2 = senses[2] == 1 ? e[2]->GetEndNode() : e[2]->GetStartNode();
                senses[3] = e[3]->GetEndNode() == far2 ? 1 : -1;
            }
        }
        loop->SetEdges(e);
        loop->SetEdgeSenses(senses);
    }
}

void CurveNetwork::DrawDisplayObjects(int value) {
    DeleteDisplayObjects();
    const int owner = DISP_OBJ_allocate_owner();
    // The group is made before the polylines, since each takes it as its parent.
    m_displayGroup = DISP_OBJ_create_object(CONTEXT_ask_root_part(), DISP_OBJ_KIND_GROUP, owner, value, 0, 0, nullptr,
                                            0);
    for (CNEdge* e : m_graph.GetAllCNEdges()) e->CreatePolylineDisplayObject(m_displayGroup, owner, value);
    DISP_OBJ_make_display_current();
}

void CurveNetwork::DeleteDisplayObjects() {
    if (!m_displayGroup) return;
    // The polylines go before their group, and this also frees the edges' vertex records.
    for (CNEdge* e : m_graph.GetAllCNEdges()) e->DeletePolylineDisplayObject();
    DISP_OBJ_delete_object(m_displayGroup);
    m_displayGroup = 0;
}

void CurveNetwork::RemoveEdgesOfDisplayObjects(int count, const int* objects) {
    for (int i = 0; i < count; ++i)
        for (CNEdge* e : m_graph.GetAllCNEdges())
            if (objects[i] != 0 && e->GetPolylineDisplayObject() == objects[i]) {
                // The edge may be destroyed by this, so the search ends at once instead of going
                // on through the list. An object of 0 is skipped above because an edge that is not
                // displayed holds 0 as well.
                m_graph.RemoveEdge(e, true);
                break;
            }
    // No loop may run over an edge that is gone.
    m_graph.TopoUpdate();
}

void CurveNetwork::DrawPolylineObjects() {
    DeletePolylineObjects();
    // From the edges' data points: an edge whose curve went with a deleted node
    // keeps those it had.
    for (CNEdge* e : m_graph.GetAllCNEdges()) e->CreatePolylineObject();
}

void CurveNetwork::DeletePolylineObjects() {
    for (CNEdge* e : m_graph.GetAllCNEdges()) e->DeletePolylineObject();
}

bool CurveNetwork::IdentifyPolylineObjects(tag_t object, CNEdge** edge) const {
    *edge = nullptr;
    // An edge without a curve entity holds NULL_TAG too, so a null object would otherwise match
    // it.
    if (object == NULL_TAG) return false;
    for (CNEdge* e : m_graph.GetAllCNEdges())
        if (e->GetPolylineObject() == object) {
            *edge = e;
            return true;
        }
    return false;
}

void CurveNetwork::RemoveEdgesOfPolylineObjects(int count, const tag_t* objects) {
    DSS_ATTR_begin_series_of_changes(count);
    for (int i = 0; i < count; ++i) {
        CNEdge* edge = nullptr;
        if (!IdentifyPolylineObjects(objects[i], &edge)) continue;
        gt316(objects[i]);
        RM_set_sleep_state(objects[i], true);
        // Read before the edge is removed, as the edge may not exist afterwards. The curve goes as
        // well once its last edge is gone, which RemoveEdgesOfDisplayObjects does not do.
        CNCurve* parent = edge->GetParentCurve();
        m_graph.RemoveEdge(edge, true);
        // An edge whose curve went with a deleted node has no parent to remove.
        if (parent && parent->GetEdges().empty()) RemoveCurve(parent);
    }
    DSS_ATTR_end_series_of_changes();
    m_graph.TopoUpdate();
}

std::string CurveNetwork::PrintStats(bool perCurve) const {
    std::string out;
    // The graph's statistics do not enter the returned string, which is empty unless `perCurve` is
    // set and there are curves.
    m_graph.PrintGraphStats();
    if (perCurve)
        for (const CNCurve* c : m_curves) c->PrintStats(&out);
    return out;
}

}  // namespace Orvo::ModlUtils
