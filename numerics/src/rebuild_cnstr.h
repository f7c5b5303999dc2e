// The constraint rows of the rebuild's fits: one pass object that either
// counts rows or writes them, under the row limit, and the context every kind
// reads (layout, lists, boundary data, current surface, fixed poles). Each
// kind runs the same code in both passes, so that they agree on every row.
#pragma once

#include <vector>

#include "calculus/records.h"
#include "numerics/ffm_records.h"
#include "rebuild_internal.h"

namespace Orvo::Numerics::Rebuild {

// Counts rows, or writes them into the constraint system. General rows stop
// at `limit` (the free unknowns: k (P - fixed poles)); exempt rows (the corner
// twists) pass it. Right-hand sides go to as many columns as the system being
// filled has.
class RowPass {
public:
    explicit RowPass(int limit) : limit_(limit) {}
    void StartFill(LINEAR_SYSTEM_INFO* system) {
        system_ = system;
        rows_ = 0;
    }
    bool Filling() const { return system_ != nullptr; }
    bool Room() const { return rows_ < limit_; }
    // Begins a row: false (nothing counted) when the limit is reached.
    bool Begin(bool exempt = false) {
        if (!exempt && rows_ >= limit_) return false;
        current_ = rows_++;
        return true;
    }
    void Coef(int column, double value) {
        if (system_) system_->matrix[current_][column] += value;
    }
    void Rhs(int k, double value) {
        if (system_ && k < system_->num_rhs) system_->rhs[k][current_] = value;
    }
    int Rows() const { return rows_; }

private:
    int limit_;
    int rows_ = 0, current_ = -1;
    LINEAR_SYSTEM_INFO* system_ = nullptr;
};

// What the kinds read.
struct CnstrContext {
    SRF_FIT_SYSTEM_INFO* sys;
    CNSTR_FIT_INFO* fit;
    const SRF_LAYOUT_INFO* layout;
    const FIT_CNSTR_DATA_INFO* lists;  // may be null: every list empty
    const BNDRY_DATA_INFO* bndry;      // may be null
    const BNDRY_CURVE_INFO* curves;    // may be null
    BSURF_DATA* surface;               // the current surface, may be null
    Columns col;
    std::vector<char> fixed;  // per pole j nu + i
    RowPass* pass;

    int nu() const { return col.nu; }
    int nv() const { return col.nv; }
    bool Coupled() const { return col.k == 3; }
    bool IsFixed(int i, int j) const { return fixed[j * col.nu + i] != 0; }
    // Basis of u (direction 0) or v (1) at t with nd derivatives.
    int MakeBasis(Basis& b, int direction, double t, int nd) const {
        return direction == 0
                   ? b.Make(t, layout->knots_u, layout->num_knots_u, layout->degree_u + 1, layout->num_poles_u, nd)
                   : b.Make(t, layout->knots_v, layout->num_knots_v, layout->degree_v + 1, layout->num_poles_v, nd);
    }
    double FirstKnot(int direction) const { return direction == 0 ? layout->knots_u[0] : layout->knots_v[0]; }
    double LastKnot(int direction) const {
        return direction == 0 ? layout->knots_u[layout->num_knots_u - 1] : layout->knots_v[layout->num_knots_v - 1];
    }
    // Whether t lies closer than `tol` (1e-6) to an iso-curve parameter of the
    // direction (0 the iso-u curves, 1 the iso-v curves); at `tol` too when
    // `inclusive`.
    bool OnIsoCurve(int direction, double t, double tol = kOnParameter, bool inclusive = false) const;
};

// Rows that state sum coef(pole) * P(pole) = value for a 3-vector value:
// three rows (x, y, z) in the coupled layout, one row of three right-hand
// sides in the separate layout. The same support for every row. False when
// the limit cut the rows short.
bool VectorRows(CnstrContext& ctx, const int* pole_i, const int* pole_j, const double* coef, int n,
                const double value[3]);

// The kinds: each walks its items and rows through ctx.pass; 0 or a failure status.
int IsoCurveRows(CnstrContext& ctx);
int SurfacePointRows(CnstrContext& ctx);
int TangentPlaneRows(CnstrContext& ctx);
int TangentDirectionRows(CnstrContext& ctx);
int BoundaryCurvatureRows(CnstrContext& ctx);
int G1CornerRows(CnstrContext& ctx);
int G2CornerRows(CnstrContext& ctx);
int ParameterDerivativeRows(CnstrContext& ctx);
int TwistRows(CnstrContext& ctx);

}  // namespace Orvo::Numerics::Rebuild
