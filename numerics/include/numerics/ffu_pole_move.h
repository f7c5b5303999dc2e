// Continuity-preserving moves of the four poles next to the end of a B-curve or
// the edge of a B-surface. The end derivatives after a move are those of the old
// curve under a reparameterisation with factors (f, h, l):
//   D1' = f D1,  D2' = f² D2 + h D1,  D3' = f³ D3 + 3 f h D2 + l D1.
#pragma once

#include "calculus/records.h"
#include "numera/types.h"

// End codes: for a curve 1 start, 2 end; for a surface 1 u start, 2 u end,
// 3 v start, 4 v end. Writes the 4 x 4 matrix m (row r = derivative r, column j =
// pole Pj, derivative taken along the parameter running inwards from the end) and
// the factors that turn a pole displacement along P1 - P0 into h and l.
void FFU_move_pole_calc_coefficients(const BCURVE_DATA* curve, const BSURF_DATA* surface, int end, double matrix[4][4],
                                     double* ratio2, double* ratio3);

// Factors (f, h, l) for a drag of pole 1, 2 or 3. P0..P3 hold one entry per pole
// row (P2 and P3 may be null); with one row the target position is used, with
// several the drag ratio (fraction of P1 - P0). A drag of P2 without a P2 row
// uses the drag ratio also for one row.
void FFU_move_pole_calc_factors(int dragged_pole, int order, bool keep_g2, bool keep_g3, int row_count,
                                const Orvo::Math::Point3* p0, const Orvo::Math::Point3* p1,
                                const Orvo::Math::Point3* p2, const Orvo::Math::Point3* p3, const double matrix[4][4],
                                double ratio2, double ratio3, double drag_ratio, const Orvo::Math::Point3* target,
                                bool fit_factors, double factors[3]);

// Drag of the end pole P0 by a displacement; P1, P2, P3 follow in turn while
// their flags are set and the order admits them.
void FFU_move_pole_c0(const Orvo::Math::Point3 poles[4], const Orvo::Math::Vector3* displacement, int order,
                      bool move_p1, bool move_p2, bool move_p3, double new_p0[3], double new_p1[3], double new_p2[3],
                      double new_p3[3]);

// Drag of the tangent pole P1 with factors (f, h, l).
void FFU_move_pole_c1(const Orvo::Math::Point3 poles[4], const double matrix[4][4], const double factors[3], int order,
                      bool keep_g2, bool keep_g3, double new_p1[3], double new_p2[3], double new_p3[3]);

// Drag of the curvature pole P2 with factors (h, l). Without G3 (or below order
// 4) no new P3 is computed and its output is the zero vector: the caller moves
// P3 only when it asked for G3.
void FFU_move_pole_c2(const Orvo::Math::Point3 poles[4], const double matrix[4][4], const double factors[2], int order,
                      bool keep_g3, double new_p2[3], double new_p3[3]);

// Drag of the third pole P3 with factor l.
void FFU_move_pole_c3(const Orvo::Math::Point3 poles[4], const double matrix[4][4], int order, double l,
                      double new_p3[3]);
