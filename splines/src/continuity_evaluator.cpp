// Continuity-preserving pole drags at an end of a B-curve: the coefficient and
// factor set-up, the quadruple of poles next to the end, the begin-drag data and
// the new poles of each drag step, on the pole-move formulas of the numerics.
//
// The four poles nearest the end along the drag, q0 (on the end) to q3, carry
// G0 to G3. A drag of one of them reparametrises the end: the new derivatives
// there are the old ones under a parameter change with factors f0, f1, f2, and
// the dependent poles follow from the end-derivative coefficients C.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/om.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numera/numbered.h"
#include "numerics/ffu_pole_move.h"
#include "instances/context.h"
#include "sheet/view_map.h"
#include "show/work_view.h"
#include "splines/ModlUtils_ContinuityEvaluator.h"

namespace Orvo::ModlUtils {

namespace {

using Orvo::Math::Point3;

constexpr int kCurveStart = 1;
constexpr int kCurveEnd = 2;
constexpr int kQuadruple = 4;  // q0 .. q3

// Point `column` of a column array of three doubles per point, when it holds one.
bool ReadColumn(const ContinuityEvaluator* e, const Orvo::OM::AttributeId& att, int column, Point3* point) {
    if (!point || column < 0 || 3 * column + 2 >= OM_ask_array_length(e, att)) return false;
    point->x = OM_ask_real_elem(e, att, 3 * column);
    point->y = OM_ask_real_elem(e, att, 3 * column + 1);
    point->z = OM_ask_real_elem(e, att, 3 * column + 2);
    return true;
}

void WriteColumn(ContinuityEvaluator* e, const Orvo::OM::AttributeId& att, int column, const Point3* point) {
    if (!point || column < 0 || 3 * column + 2 >= OM_ask_array_length(e, att)) return;
    OM_set_real_elem(e, att, 3 * column, point->x);
    OM_set_real_elem(e, att, 3 * column + 1, point->y);
    OM_set_real_elem(e, att, 3 * column + 2, point->z);
}

void SizeColumns(ContinuityEvaluator* e, const Orvo::OM::AttributeId& att, int points) {
    OM_set_array_length(e, att, 3 * (points > 0 ? points : 0));
}

Point3 At(const double* values, int j) { return {values[3 * j], values[3 * j + 1], values[3 * j + 2]}; }

constexpr int kUStart = 1, kUEnd = 2, kVStart = 3, kVEnd = 4;

// A direction whose knots repeat with the period and whose last poles repeat
// the first ones has no end: its parameters wrap around. A closed direction on
// clamped knots keeps its ends (they meet at the seam).
bool Wraps(int n, int order, const double* knots, bool closed) { return closed && em0928(n, order, knots) > 0; }
bool Wraps(const BCURVE_DATA* c) { return Wraps(c->pole_count, c->order, c->knots, c->closure == 1); }
bool WrapsU(const BSURF_DATA* s) { return Wraps(s->num_poles_u, s->order_u, s->knots_u, s->closure_u == 1); }
bool WrapsV(const BSURF_DATA* s) { return Wraps(s->num_poles_v, s->order_v, s->knots_v, s->closure_v == 1); }

// Whether the end of a knot vector is clamped: its first (last) `order` knots
// agree as plain numbers. Only there is the end point the end pole and the end
// derivatives those of the end-derivative coefficients. Knot vectors too short
// to tell are left to the coefficients.
bool ClampedEnd(const double* knots, int knot_count, int order, bool atStart) {
    if (!knots || order < 1 || knot_count < 2 * order) return true;
    const int at = atStart ? order - 1 : knot_count - order;
    const double tol = EQ_ask_number_tolerance() * std::max(1.0, std::fabs(knots[at]));
    for (int m = 0; m < order; ++m) {
        const int i = atStart ? m : knot_count - 1 - m;
        if (std::fabs(knots[i] - knots[at]) > tol) return false;
    }
    return true;
}

// Whether the edge exists for the end-derivative coefficients: not across a
// wrapping direction (it has no end), and not at an end that is not clamped.
bool EdgeHasCoefficients(const BCURVE_DATA* curve, const BSURF_DATA* surface, int edge) {
    if (curve)
        return !Wraps(curve) &&
               ClampedEnd(curve->knots, curve->pole_count + curve->order, curve->order, edge != kCurveEnd);
    if (!surface) return true;
    if (edge == kVStart || edge == kVEnd)
        return !WrapsV(surface) &&
               ClampedEnd(surface->knots_v, surface->num_knots_v, surface->order_v, edge == kVStart);
    return !WrapsU(surface) && ClampedEnd(surface->knots_u, surface->num_knots_u, surface->order_u, edge != kUEnd);
}

}  // namespace

// ---- Plain whole-array accessors ---------------------------------------------

void ContinuityEvaluator::GetPoleFactors(double factors[3]) const { GetPoleFactorValues(factors); }
void ContinuityEvaluator::SetPoleFactors(const double factors[3]) { SetPoleFactorValues(factors); }
void ContinuityEvaluator::GetPoleDragVector(double vector[3]) const { GetPoleDragVectorValues(vector); }
void ContinuityEvaluator::SetPoleDragVector(const double vector[3]) { SetPoleDragVectorValues(vector); }
void ContinuityEvaluator::GetCoefficients(double coefficients[4][4]) const {
    GetCoefficientValues(&coefficients[0][0]);
}
void ContinuityEvaluator::SetCoefficients(const double coefficients[4][4]) {
    SetCoefficientValues(&coefficients[0][0]);
}
void ContinuityEvaluator::GetNeighborPoleGeometry(double poles[12]) const { GetNeighborPoleGeometryValues(poles); }
void ContinuityEvaluator::SetNeighborPoleGeometry(const double poles[12]) { SetNeighborPoleGeometryValues(poles); }
void ContinuityEvaluator::GetQuadruplePoleIndex(int indices[4]) const { GetQuadruplePoleIndexValues(indices); }
void ContinuityEvaluator::SetQuadruplePoleIndex(const int indices[4]) { SetQuadruplePoleIndexValues(indices); }
void ContinuityEvaluator::GetBeginDragVDC(double vdc[3]) const { GetBeginDragVDCValues(vdc); }
void ContinuityEvaluator::SetBeginDragVDC(const double vdc[3]) { SetBeginDragVDCValues(vdc); }
void ContinuityEvaluator::GetBeginDragPoleGeometry(double poles[12]) const { GetBeginDragPoleGeometryValues(poles); }
void ContinuityEvaluator::SetBeginDragPoleGeometry(const double poles[12]) { SetBeginDragPoleGeometryValues(poles); }
void ContinuityEvaluator::GetPolylineBeginDragPoints(double points[6]) const { GetBeginDragPointValues(points); }
void ContinuityEvaluator::SetPolylineBeginDragPoints(const double points[6]) { SetBeginDragPointValues(points); }
void ContinuityEvaluator::GetViewPlaneMatrix(double matrix[9]) const { GetViewPlaneMatrixValues(matrix); }
void ContinuityEvaluator::SetViewPlaneMatrix(const double matrix[9]) { SetViewPlaneMatrixValues(matrix); }
void ContinuityEvaluator::GetProjectedPoleDragPosition(double position[3]) const {
    GetProjectedPoleDragPositionValues(position);
}
void ContinuityEvaluator::SetProjectedPoleDragPosition(const double position[3]) {
    SetProjectedPoleDragPositionValues(position);
}
void ContinuityEvaluator::GetAllContinuityTypes(int types[4]) const { GetAllContinuityTypeValues(types); }
void ContinuityEvaluator::SetAllContinuityTypes(const int types[4]) { SetAllContinuityTypeValues(types); }

void ContinuityEvaluator::SetContinuity(bool g0, bool g1, bool g2, bool g3) {
    SetKeepG0(g0);
    SetKeepG1(g1);
    SetKeepG2(g2);
    SetKeepG3(g3);
}

void ContinuityEvaluator::UpdatePositions() {}

// ---- Column arrays of the begin-drag poles -------------------------------------

void ContinuityEvaluator::SetC0PolesArraySize(int points) { SizeColumns(this, m_c0PolesAttId, points); }
void ContinuityEvaluator::GetC0Poles(int column, Point3* point) const {
    ReadColumn(this, m_c0PolesAttId, column, point);
}
void ContinuityEvaluator::SetC0Poles(int column, const Point3* point) {
    WriteColumn(this, m_c0PolesAttId, column, point);
}
void ContinuityEvaluator::SetC1PolesArraySize(int points) { SizeColumns(this, m_c1PolesAttId, points); }
void ContinuityEvaluator::GetC1Poles(int column, Point3* point) const {
    ReadColumn(this, m_c1PolesAttId, column, point);
}
void ContinuityEvaluator::SetC1Poles(int column, const Point3* point) {
    WriteColumn(this, m_c1PolesAttId, column, point);
}
void ContinuityEvaluator::SetC2PolesArraySize(int points) { SizeColumns(this, m_c2PolesAttId, points); }
void ContinuityEvaluator::GetC2Poles(int column, Point3* point) const {
    ReadColumn(this, m_c2PolesAttId, column, point);
}
void ContinuityEvaluator::SetC2Poles(int column, const Point3* point) {
    WriteColumn(this, m_c2PolesAttId, column, point);
}
void ContinuityEvaluator::SetC3PolesArraySize(int points) { SizeColumns(this, m_c3PolesAttId, points); }
void ContinuityEvaluator::GetC3Poles(int column, Point3* point) const {
    ReadColumn(this, m_c3PolesAttId, column, point);
}
void ContinuityEvaluator::SetC3Poles(int column, const Point3* point) {
    WriteColumn(this, m_c3PolesAttId, column, point);
}

void ContinuityEvaluator::CleanUpSurfaceG1G2G3DragData() {
    SetC0PolesArraySize(0);
    SetC1PolesArraySize(0);
    SetC2PolesArraySize(0);
    SetC3PolesArraySize(0);
}

// ---- Geometry ----------------------------------------------------------------

void ContinuityEvaluator::GetCurvePoleGeometry(int i, BCURVE_DATA* curve, double out[3]) {
    if (!curve || i < 0 || i >= curve->pole_count) return;
    const double* p = curve->poles + 4 * i;
    for (int c = 0; c < 3; ++c) out[c] = p[c] / p[3];
}

void ContinuityEvaluator::GetSurfacePoleGeometry(int i, int j, BSURF_DATA* surface, double out[3]) {
    if (!surface || i < 0 || j < 0 || i >= surface->num_poles_u || j >= surface->num_poles_v) return;
    const double* p = surface->poles[j] + 4 * i;
    for (int c = 0; c < 3; ++c) out[c] = p[c] / p[3];
}

void ContinuityEvaluator::InitializeMovePoleCoefficients(BSURF_DATA* surface, BCURVE_DATA* curve) {
    if (!surface && !curve) return;
    double c[4][4] = {}, beta = 0.0, gamma = 0.0;
    // The end-derivative coefficients hold at a clamped end only. Across a
    // wrapping direction there is no end, and at an end that is not clamped
    // the end point is no pole: the coefficients stay zero, so that no drag
    // step moves a pole by them (and none is left from another edge).
    if (EdgeHasCoefficients(curve, surface, GetEdgeIndex()))
        FFU_move_pole_calc_coefficients(curve, surface, GetEdgeIndex(), c, &beta, &gamma);
    SetCoefficients(c);
    SetBetaFactor(beta);
    SetGammaFactor(gamma);
}

void ContinuityEvaluator::GetCurveQuadruplePoles(int i, BCURVE_DATA* curve) {
    if (!curve) return;
    const int n = curve->pole_count;
    int index[kQuadruple];
    int dragged;
    if (GetEdgeIndex() == kCurveStart) {
        const int s = i <= 3 ? 0 : i;
        for (int j = 0; j < kQuadruple; ++j) index[j] = s + j <= n - 1 ? s + j : -1;
        dragged = i;
    } else {
        const int s = (i == n - 1 || n - i == 2 || n - i == 3 || n - i == 4) ? n - 1 : i;
        for (int j = 0; j < kQuadruple; ++j) index[j] = s - j >= 0 ? s - j : -1;
        dragged = n - 1 - i;
    }
    double geometry[3 * kQuadruple] = {};
    for (int j = 0; j < kQuadruple; ++j)
        if (index[j] >= 0) GetCurvePoleGeometry(index[j], curve, geometry + 3 * j);
    SetQuadruplePoleIndex(index);
    SetNeighborPoleGeometry(geometry);
    SetPoleDraggedIndex(dragged);
    SetConstraintColumnIndex(1);
}

// Without a record the begin-drag data of an earlier set-up stay as they were.
void ContinuityEvaluator::SetupCurveG1G2G3BeginDragData(int i, BCURVE_DATA* curve) {
    if (!curve) return;
    // Without a work view the view plane is the model's XY plane.
    double matrix[9];
    DSS_VIEW_ask_3x3(DSS_VIEW_ask_work_view(), matrix);
    SetViewPlaneMatrix(matrix);
    SetC0PolesArraySize(1);
    SetC1PolesArraySize(1);
    SetC2PolesArraySize(1);
    SetC3PolesArraySize(1);
    GetCurveQuadruplePoles(i, curve);
    double geometry[3 * kQuadruple];
    GetNeighborPoleGeometry(geometry);
    SetBeginDragPoleGeometry(geometry);
    int index[kQuadruple];
    GetQuadruplePoleIndex(index);
    const Point3 q[kQuadruple] = {At(geometry, 0), At(geometry, 1), At(geometry, 2), At(geometry, 3)};
    SetC0Poles(0, &q[0]);
    SetC1Poles(0, &q[1]);
    if (index[2] != -1) SetC2Poles(0, &q[2]);
    if (index[3] != -1) SetC3Poles(0, &q[3]);
}

void ContinuityEvaluator::CalculateMovePoleFactors(const double dragPosition[3], double x, int columns, int order) {
    const bool g3 = GetKeepG3();
    const bool g2 = GetKeepG2() || g3;
    double c[4][4];
    GetCoefficients(c);
    int index[kQuadruple];
    GetQuadruplePoleIndex(index);
    const Point3 target{dragPosition[0], dragPosition[1], dragPosition[2]};
    double f[3] = {0.0, 0.0, 0.0};
    if (GetSinglePoleDrag()) {
        Point3 p[kQuadruple];
        GetC0Poles(0, &p[0]);
        GetC1Poles(0, &p[1]);
        if (index[2] != -1) GetC2Poles(0, &p[2]);
        if (index[3] != -1) GetC3Poles(0, &p[3]);
        FFU_move_pole_calc_factors(GetPoleDraggedIndex(), order, g2, g3, 1, &p[0], &p[1], &p[2], &p[3], c,
                                   GetBetaFactor(), GetGammaFactor(), x, &target, true, f);
    } else {
        const int points = OM_ask_array_length(this, m_c0PolesAttId) / 3;
        std::vector<Point3> p[kQuadruple];
        for (int k = 0; k < kQuadruple; ++k) p[k].resize(points);
        for (int col = 0; col < points; ++col) {
            GetC0Poles(col, &p[0][col]);
            GetC1Poles(col, &p[1][col]);
            GetC2Poles(col, &p[2][col]);
            GetC3Poles(col, &p[3][col]);
        }
        if (points >= columns && columns >= 1)
            FFU_move_pole_calc_factors(GetPoleDraggedIndex(), order, g2, g3, columns, p[0].data(), p[1].data(),
                                       p[2].data(), p[3].data(), c, GetBetaFactor(), GetGammaFactor(), x, &target, true,
                                       f);
    }
    SetPoleFactors(f);
}

void ContinuityEvaluator::ComputeCurveG1G2G3Poles(int i, double, BCURVE_DATA* curve, bool moved[4], double poles[12]) {
    double s[3];
    GetProjectedPoleDragPosition(s);
    CalculateMovePoleFactors(s, -1.0, 1, curve ? curve->order : 0);
    UpdateCurvePolesOnG1G2G3Drag(i, curve, moved, poles);
}

void ContinuityEvaluator::UpdateCurvePolesOnG1G2G3Drag(int i, BCURVE_DATA* curve, bool moved[4], double poles[12]) {
    for (int j = 0; j < kQuadruple; ++j) moved[j] = false;
    if (!curve) return;
    GetCurveQuadruplePoles(i, curve);
    GetNeighborPoleGeometry(poles);
    // A curve has two ends; on any other edge the coefficients are not those
    // of the quadruple taken, so nothing moves.
    const int edge = GetEdgeIndex();
    if (edge != kCurveStart && edge != kCurveEnd) return;
    MoveQuadruple(curve->order, 0, moved, poles);
}

void ContinuityEvaluator::MoveQuadruple(int k, int column, bool moved[4], double poles[12]) {
    for (int j = 0; j < kQuadruple; ++j) moved[j] = false;
    // Nothing moves before the coefficients were set up (C[0][0] is 1 once they are).
    double c[4][4];
    GetCoefficients(c);
    if (c[0][0] != 1.0) return;

    int index[kQuadruple];
    GetQuadruplePoleIndex(index);
    const bool has[kQuadruple] = {index[0] != -1, index[1] != -1, index[2] != -1, index[3] != -1};
    Point3 p[kQuadruple];
    GetC0Poles(column, &p[0]);
    GetC1Poles(column, &p[1]);
    if (has[2]) GetC2Poles(column, &p[2]);
    if (has[3]) GetC3Poles(column, &p[3]);
    double f[3];
    GetPoleFactors(f);
    const int d = GetPoleDraggedIndex();
    const bool g1 = GetKeepG1(), g2 = GetKeepG2(), g3 = GetKeepG3();
    double q[kQuadruple][3];
    for (int j = 0; j < kQuadruple; ++j)
        for (int c3 = 0; c3 < 3; ++c3) q[j][c3] = poles[3 * j + c3];

    if (d == 0) {
        if (!(g1 || g2 || g3)) return;  // a drag of the end pole alone: the caller moves it
        if (g3) {
            moved[3] = k >= 4 && has[3];
            moved[2] = k >= 3 && has[2];
        } else if (g2) {
            moved[2] = k >= 3 && has[2];
        }
        moved[1] = k >= 2 && has[1];
        moved[0] = true;
        double v[3];
        GetPoleDragVector(v);
        const Orvo::Math::Vector3 vector{v[0], v[1], v[2]};
        FFU_move_pole_c0(p, &vector, k, moved[1], moved[2], moved[3], q[0], q[1], q[2], q[3]);
    } else if (d == 1) {
        if (g3) moved[3] = k >= 4 && has[3];
        if (!g3 && !g2) {
            moved[1] = g1;
            FFU_move_pole_c1(p, c, f, k, false, false, q[1], q[2], q[3]);
        } else {
            moved[2] = k >= 3 && has[2];
            moved[1] = true;
            FFU_move_pole_c1(p, c, f, k, moved[2], moved[3], q[1], q[2], q[3]);
        }
    } else if (d == 2) {
        if (g3) {
            moved[2] = true;
            moved[3] = k >= 4 && has[3];
        } else {
            moved[2] = g2;
        }
        const double f12[2] = {f[1], f[2]};
        FFU_move_pole_c2(p, c, f12, k, moved[3], q[2], q[3]);
    } else if (d == 3) {
        moved[3] = g3;
        FFU_move_pole_c3(p, c, k, f[2], q[3]);
    }

    // A pole that could not be placed (no finite position) moves nowhere, and
    // neither do the others: a partial move would break what the drag keeps.
    for (int j = 0; j < kQuadruple; ++j) {
        if (moved[j] && !has[j]) moved[j] = false;
        if (moved[j] && !Orvo::Math::AllFinite(q[j], 3)) {
            for (int m = 0; m < kQuadruple; ++m) moved[m] = false;
            return;
        }
    }
    for (int j = 0; j < kQuadruple; ++j)
        if (moved[j])
            for (int c3 = 0; c3 < 3; ++c3) poles[3 * j + c3] = q[j][c3];
}


// ---- Surface edges -------------------------------------------------------------------

namespace {

// Pole count of a direction without the repeated poles of a periodic one.
int EffectiveCount(int n, int order, const double* knots, bool periodic) {
    return periodic ? n - em0928(n, order, knots) : n;
}
int EffectiveU(const BSURF_DATA* s) {
    return EffectiveCount(s->num_poles_u, s->order_u, s->knots_u, s->closure_u == 1);
}
int EffectiveV(const BSURF_DATA* s) {
    return EffectiveCount(s->num_poles_v, s->order_v, s->knots_v, s->closure_v == 1);
}

// The first of the four poles from the edge, in a row of n, for a pole at x
// (towards the start when `fromStart`).
int QuadrupleStart(int x, int n, bool fromStart) {
    if (fromStart) return x <= 3 ? 0 : x;
    return (x == n - 1 || n - x == 2 || n - x == 3 || n - x == 4) ? n - 1 : x;
}

// A pole index along the edge: in a wrapping direction the repeated poles
// at the end of the record are the first ones again.
int AlongEdge(int index, int n, int effective) {
    return effective > 0 && index >= effective && index < n ? index - effective : index;
}

}  // namespace

void ContinuityEvaluator::GetSurfaceQuadruplePoles(int i, int j, BSURF_DATA* surface) {
    if (!surface) return;
    const int edge = GetEdgeIndex();
    if (edge < kUStart || edge > kVEnd) return;
    const int nu = EffectiveU(surface), nv = EffectiveV(surface);
    const bool alongU = edge == kUStart || edge == kUEnd;
    if (alongU)
        j = AlongEdge(j, surface->num_poles_v, nv);
    else
        i = AlongEdge(i, surface->num_poles_u, nu);
    if (i < 0 || j < 0 || i >= nu || j >= nv) {
        // No such pole: an empty quadruple, so that nothing is taken from the
        // quadruple of an earlier pole.
        const int none[kQuadruple] = {-1, -1, -1, -1};
        const double zeros[3 * kQuadruple] = {};
        SetQuadruplePoleIndex(none);
        SetNeighborPoleGeometry(zeros);
        SetPoleDraggedIndex(kQuadruple);
        return;
    }
    const bool fromStart = edge == kUStart || edge == kVStart;
    const int n = alongU ? nu : nv, x = alongU ? i : j;
    const int s = QuadrupleStart(x, n, fromStart);
    int index[kQuadruple];
    double geometry[3 * kQuadruple] = {};
    for (int q = 0; q < kQuadruple; ++q) {
        const int y = fromStart ? s + q : s - q;
        index[q] = y >= 0 && y <= n - 1 ? y : -1;
        if (index[q] >= 0)
            GetSurfacePoleGeometry(alongU ? index[q] : i, alongU ? j : index[q], surface, geometry + 3 * q);
    }
    SetQuadruplePoleIndex(index);
    SetNeighborPoleGeometry(geometry);
    SetPoleDraggedIndex(fromStart ? x : n - 1 - x);
    SetConstraintColumnIndex(alongU ? j : i);
}

void ContinuityEvaluator::SetupSurfaceG1G2G3BeginDragData(const int* first, const int* second, int count,
                                                          BSURF_DATA* surface) {
    if (!surface || !first || !second || count < 1) return;
    double matrix[9];
    DSS_VIEW_ask_3x3(DSS_VIEW_ask_work_view(), matrix);
    SetViewPlaneMatrix(matrix);
    const int edge = GetEdgeIndex();
    GetSurfaceQuadruplePoles(first[0], second[0], surface);
    double geometry[3 * kQuadruple];
    GetNeighborPoleGeometry(geometry);
    int index[kQuadruple];
    GetQuadruplePoleIndex(index);
    if (GetSinglePoleDrag()) {
        SetC0PolesArraySize(1);
        SetC1PolesArraySize(1);
        SetC2PolesArraySize(1);
        SetC3PolesArraySize(1);
        SetBeginDragPoleGeometry(geometry);
        const Point3 q[kQuadruple] = {At(geometry, 0), At(geometry, 1), At(geometry, 2), At(geometry, 3)};
        SetC0Poles(0, &q[0]);
        SetC1Poles(0, &q[1]);
        if (index[2] != -1) SetC2Poles(0, &q[2]);
        if (index[3] != -1) SetC3Poles(0, &q[3]);
        return;
    }
    // The columns are the poles' indices along the edge: room for every pole
    // along it, whatever part of the row the polyline covers.
    const bool alongU = edge == kUStart || edge == kUEnd;
    const int columns = alongU ? EffectiveV(surface) : EffectiveU(surface);
    const bool withQ2 = index[2] != -1, withQ3 = index[3] != -1;
    SetC0PolesArraySize(columns);
    SetC1PolesArraySize(columns);
    SetC2PolesArraySize(withQ2 ? columns : 0);
    SetC3PolesArraySize(withQ3 ? columns : 0);
    for (int k = 0; k < count; ++k) {
        const int column = alongU ? AlongEdge(second[k], surface->num_poles_v, columns)
                                  : AlongEdge(first[k], surface->num_poles_u, columns);
        if (column < 0 || column >= columns) continue;
        GetSurfaceQuadruplePoles(first[k], second[k], surface);
        int own[kQuadruple];
        GetQuadruplePoleIndex(own);
        if (own[0] == -1) continue;  // no such pole
        GetNeighborPoleGeometry(geometry);
        const Point3 q[kQuadruple] = {At(geometry, 0), At(geometry, 1), At(geometry, 2), At(geometry, 3)};
        SetC0Poles(column, &q[0]);
        SetC1Poles(column, &q[1]);
        if (withQ2) SetC2Poles(column, &q[2]);
        if (withQ3) SetC3Poles(column, &q[3]);
    }
}

void ContinuityEvaluator::ComputeSurfaceG1G2G3Poles(int i, int j, double x, bool polyline, BSURF_DATA* surface,
                                                    bool moved[4], double poles[12]) {
    for (int q = 0; q < kQuadruple; ++q) moved[q] = false;
    if (!surface) return;
    GetSurfaceQuadruplePoles(i, j, surface);
    double s[3];
    GetProjectedPoleDragPosition(s);
    const int edge = GetEdgeIndex();
    const bool alongU = edge == kUStart || edge == kUEnd;
    const int columns = GetSinglePoleDrag() ? 1 : (alongU ? EffectiveV(surface) : EffectiveU(surface));
    const int order = alongU ? surface->order_u : surface->order_v;
    CalculateMovePoleFactors(s, polyline ? x : -1.0, columns, order);
    UpdateSurfacePolesOnG1G2G3Drag(i, j, polyline, surface, moved, poles);
}

void ContinuityEvaluator::UpdateSurfacePolesOnG1G2G3Drag(int i, int j, bool polyline, BSURF_DATA* surface,
                                                         bool moved[4], double poles[12]) {
    for (int q = 0; q < kQuadruple; ++q) moved[q] = false;
    if (!surface) return;
    const int edge = GetEdgeIndex();
    if (edge < kUStart || edge > kVEnd) return;
    GetSurfaceQuadruplePoles(i, j, surface);
    GetNeighborPoleGeometry(poles);
    const bool alongU = edge == kUStart || edge == kUEnd;
    MoveQuadruple(alongU ? surface->order_u : surface->order_v, polyline ? GetConstraintColumnIndex() : 0, moved,
                  poles);
}

void ContinuityEvaluator::ComputePolylineBeginDragPoints(int i0, int j0, int i1, int j1, BSURF_DATA* surface) {
    const double zeros[6] = {0, 0, 0, 0, 0, 0};
    SetPolylineBeginDragPoints(zeros);
    if (!surface) return;
    double a[3 * kQuadruple], b[3 * kQuadruple];
    int ia[kQuadruple], ib[kQuadruple];
    GetSurfaceQuadruplePoles(i0, j0, surface);
    GetNeighborPoleGeometry(a);
    GetQuadruplePoleIndex(ia);
    GetSurfaceQuadruplePoles(i1, j1, surface);
    GetNeighborPoleGeometry(b);
    GetQuadruplePoleIndex(ib);
    // The dragged pole must be one of the quadruple's, in both rows.
    const int d = GetPoleDraggedIndex();
    if (d < 0 || d >= kQuadruple || ia[d] == -1 || ib[d] == -1) return;

    double pa[3] = {a[3 * d], a[3 * d + 1], a[3 * d + 2]}, pb[3] = {b[3 * d], b[3 * d + 1], b[3 * d + 2]};
    const bool inContext = CONTEXT_ask_in_context();
    if (inContext) {
        double work[3];
        std::copy(pa, pa + 3, work);
        CONTEXT_adjust_point(CONTEXT_GEOMETRY_WORK, work, CONTEXT_GEOMETRY_ROOT, pa);
        std::copy(pb, pb + 3, work);
        CONTEXT_adjust_point(CONTEXT_GEOMETRY_WORK, work, CONTEXT_GEOMETRY_ROOT, pb);
    }
    VIEW_base* view = DSS_VIEW_ask_work_view();
    double matrix[9], va[3], vb[3], vc[3], vdc[3];
    DSS_VIEW_ask_3x3(view, matrix);
    MAP_model_to_view(matrix, pa, va);
    MAP_model_to_view(matrix, pb, vb);
    int same = 0;
    h202(va, vb, &same);
    if (same == 1) return;
    GetBeginDragVDC(vdc);
    MAP_vdc_to_view(DSS_VIEW_ask_vseq_of_tag(view), vdc, vc);
    const double t = h314(vc, va, vb);
    int atStart = 0;
    h805(t, 0.0, 0, &atStart);
    if (atStart == 1) return;

    double points[6], leg[3];
    for (int c = 0; c < 3; ++c) {
        points[c] = (1.0 - t) * pa[c] + t * pb[c];
        leg[c] = ((1.0 - t) * a[3 + c] + t * b[3 + c]) - ((1.0 - t) * a[c] + t * b[c]);
    }
    if (inContext) {
        const double work[3] = {leg[0], leg[1], leg[2]};
        CONTEXT_adjust_vector(CONTEXT_GEOMETRY_WORK, work, CONTEXT_GEOMETRY_ROOT, leg);
    }
    for (int c = 0; c < 3; ++c) points[3 + c] = points[c] + leg[c];
    SetPolylineBeginDragPoints(points);
}

// ---- Drag validation -----------------------------------------------------------------

namespace {

constexpr int kShortRow = 8;  // rows shorter than this go to SpecialPolesValidation

// The general edge tests: whether position x of a row of n poles touches the
// start (end) edge of continuity type t; other types are no constraint.
bool TouchesStart(int t, int x) {
    switch (t) {
    case 0: return x == 0;
    case 1: return x <= 1;
    case 2:
    case 3: return x <= t;
    default: return false;
    }
}
bool TouchesEnd(int t, int x, int n) {
    switch (t) {
    case 0: return x == n - 1;
    case 1: return x >= n - 2;
    case 2: return x >= n - 3;
    case 3: return x >= n - 4;
    default: return false;
    }
}
bool Constrained(int t) { return t >= 0 && t <= 3; }

}  // namespace

bool ContinuityEvaluator::SpecialPolesValidation(int x, int n) {
    if (n < 1 || x < 0 || x >= n) return false;
    int types[4];
    GetAllContinuityTypes(types);
    const int edge = GetEdgeIndex();
    const int ts = edge >= kVStart ? types[2] : types[0], te = edge >= kVStart ? types[3] : types[1];
    const bool atStart = TouchesStart(ts, x), atEnd = TouchesEnd(te, x, n);
    if (!atStart && !atEnd) return false;
    int k = GetKeepG3() ? 3 : GetKeepG2() ? 2 : GetKeepG1() ? 1 : GetKeepG0() ? 0 : -1;
    const int ends = (Constrained(ts) ? 1 : 0) + (Constrained(te) ? 1 : 0);
    // The poles that carry the orders at each constrained end must fit.
    while (k >= 0 && ends * (k + 1) > n) --k;
    // The position must be among the poles that carry the order at an edge it touches.
    while (k >= 0 && !((atStart && x <= k) || (atEnd && n - 1 - x <= k))) --k;
    if (k < 0) return false;
    SetContinuity(true, k >= 1, k >= 2, k >= 3);
    return true;
}

bool ContinuityEvaluator::CurvePoleDragValidation(int i) {
    ModlCurve::BCurveData* data = GetBCurveDataObj();
    BCURVE_DATA* record = data ? data->AskBCurveRecord() : nullptr;
    if (!record) return false;
    const int m = EffectiveCount(record->pole_count, record->order, record->knots, record->closure == 1);
    // A wrapping curve has no ends, so no drag of it touches an end constraint.
    const bool wraps = Wraps(record);
    ev0952(record);
    if (wraps) return false;
    if (m < kShortRow) return SpecialPolesValidation(i, m);
    int types[4];
    GetAllContinuityTypes(types);
    return i < m / 2 ? TouchesStart(types[0], i) : TouchesEnd(types[1], i, m);
}

bool ContinuityEvaluator::SurfacePoleDragValidation(int a) {
    ModlSurface::BSurfaceData* data = GetBSurfaceDataObj();
    BSURF_DATA* record = data ? data->AskBSurfaceRecord() : nullptr;
    if (!record) return false;
    const int N1 = EffectiveU(record), N2 = EffectiveV(record);
    // A wrapping direction has no edges across it: its test answers false.
    const bool wrapsU = WrapsU(record), wrapsV = WrapsV(record);
    ev4350(record);
    if (N2 < 1 || a < 0 || a >= N1 * N2) return false;
    const int r = a / N2, c = a % N2;
    const int edge = GetEdgeIndex();
    if ((edge == kUStart || edge == kUEnd) && N1 < kShortRow) return !wrapsU && SpecialPolesValidation(r, N1);
    if ((edge == kVStart || edge == kVEnd) && N2 < kShortRow) return !wrapsV && SpecialPolesValidation(c, N2);
    int t[4];
    GetAllContinuityTypes(t);
    const bool row = !wrapsU && (r < N1 / 2 ? TouchesStart(t[0], r) : TouchesEnd(t[1], r, N1));
    const bool column = !wrapsV && (c < N2 / 2 ? TouchesStart(t[2], c) : TouchesEnd(t[3], c, N2));
    return row || column;
}

bool ContinuityEvaluator::SurfacePolylineDragValidation(int x) {
    if (GetKeepG3()) return KeepContinuityPolylineCanPreserveG3(x);
    if (GetKeepG2()) return KeepContinuityPolylineCanPreserveG2(x);
    if (GetKeepG1()) return KeepContinuityPolylineCanPreserveG1(x);
    if (GetKeepG0()) return KeepContinuityPolylineCanPreserveG0(x);
    return KeepContinuityPolylineCanPreserveFree(x);
}

bool ContinuityEvaluator::PolylineCanPreserve(int x, int k) {
    ModlSurface::BSurfaceData* data = GetBSurfaceDataObj();
    BSURF_DATA* record = data ? data->AskBSurfaceRecord() : nullptr;
    if (!record) return false;
    const int N1 = EffectiveU(record), N2 = EffectiveV(record);
    const bool p0 = record->closure_u == 1, p1 = record->closure_v == 1;
    const bool wrapsU = WrapsU(record), wrapsV = WrapsV(record);
    ev4350(record);
    if (x < 0 || x >= N1 + N2) return false;
    const bool second = x >= N2;
    const int n = second ? N1 : N2, position = second ? x - N2 : x;
    const bool periodic = second ? p0 : p1;
    // A short run that wraps has no ends to hand over to.
    if (n < kShortRow) return !(second ? wrapsU : wrapsV) && SpecialPolesValidation(position, n);
    if (k < 0) return false;
    const bool nearEnd = position <= k || position >= n - 1 - k;
    return nearEnd && n >= std::max(2, k + 1) && !periodic;
}

bool ContinuityEvaluator::KeepContinuityPolylineCanPreserveG0(int x) { return PolylineCanPreserve(x, 0); }
bool ContinuityEvaluator::KeepContinuityPolylineCanPreserveG1(int x) { return PolylineCanPreserve(x, 1); }
bool ContinuityEvaluator::KeepContinuityPolylineCanPreserveG2(int x) { return PolylineCanPreserve(x, 2); }
bool ContinuityEvaluator::KeepContinuityPolylineCanPreserveG3(int x) { return PolylineCanPreserve(x, 3); }
bool ContinuityEvaluator::KeepContinuityPolylineCanPreserveFree(int x) { return PolylineCanPreserve(x, -1); }

bool ContinuityEvaluator::KeepContinuityDragValidation(bool singlePole, int index) {
    if (GetBSurfaceDataObj())
        return singlePole ? SurfacePoleDragValidation(index) : SurfacePolylineDragValidation(index);
    if (GetBCurveDataObj()) return CurvePoleDragValidation(index);
    return false;
}

}  // namespace Orvo::ModlUtils
