// Continuity-preserving pole drags at an end of a B-curve: the coefficient and
// factor set-up, the quadruple of poles next to the end, the begin-drag data and
// the new poles of each drag step, on the pole-move formulas of the numerics.
//
// The four poles nearest the end along the drag, q0 (on the end) to q3, carry
// G0 to G3. A drag of one of them reparametrises the end: the new derivatives
// there are the old ones under a parameter change with factors f0, f1, f2, and
// the dependent poles follow from the end-derivative coefficients C.
#include <cmath>
#include <vector>

#include "bedrock/om.h"
#include "numera/vector.h"
#include "numerics/ffu_pole_move.h"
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

void ContinuityEvaluator::SetupCurveG1G2G3BeginDragData(int i, BCURVE_DATA* curve) {
    // Without a work view the view plane is the model's XY plane.
    double matrix[9];
    DSS_VIEW_ask_3x3(DSS_VIEW_ask_work_view(), matrix);
    SetViewPlaneMatrix(matrix);
    SetC0PolesArraySize(1);
    SetC1PolesArraySize(1);
    SetC2PolesArraySize(1);
    SetC3PolesArraySize(1);
    if (!curve) return;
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
    // of the quadruple taken, so nothing moves. Nor does anything move before
    // the coefficients were set up (C[0][0] is 1 once they are).
    double c[4][4];
    GetCoefficients(c);
    const int edge = GetEdgeIndex();
    if ((edge != kCurveStart && edge != kCurveEnd) || c[0][0] != 1.0) return;

    int index[kQuadruple];
    GetQuadruplePoleIndex(index);
    const bool has[kQuadruple] = {index[0] != -1, index[1] != -1, index[2] != -1, index[3] != -1};
    Point3 p[kQuadruple];
    GetC0Poles(0, &p[0]);
    GetC1Poles(0, &p[1]);
    if (has[2]) GetC2Poles(0, &p[2]);
    if (has[3]) GetC3Poles(0, &p[3]);
    double f[3];
    GetPoleFactors(f);
    const int k = curve->order;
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

}  // namespace Orvo::ModlUtils
