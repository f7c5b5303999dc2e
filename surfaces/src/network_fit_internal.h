// Services shared by the source files of the network's constrained-fit
// problem: the set-up of the whole problem (network_fit.cpp), its constraints
// (network_fit_constraints.cpp), its split into a column and a row problem
// (network_fit_split.cpp) and the refit of the flagged curves (network_refit.cpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/fit_records.h"
#include "calculus/records.h"
#include "fit_common.h"
#include "numerics/ffm_records.h"
#include "surfaces/mesh_rebuild.h"

namespace Orvo::Surfaces::NetworkFit {

// Every data point of the problem has 24 value rows (the boundary point's
// rows, the tolerances G0, G1, G2 in 21 .. 23) and 5 parameter rows (u, v,
// the curve's own parameter, two carried values).
inline constexpr int kRows = 24, kParams = 5;

// Zeroed host memory for n values (null for none), and for one record.
template <class T>
T* HostArray(int n) {
    return n > 0 ? static_cast<T*>(SM_calloc(n, sizeof(T))) : nullptr;
}
template <class T>
T* Zeroed() {
    return static_cast<T*>(SM_calloc(1, sizeof(T)));
}
// A host copy of a list (null when it is empty).
template <class T>
T* Host(const std::vector<T>& v) {
    T* out = HostArray<T>(static_cast<int>(v.size()));
    if (out) std::memcpy(out, v.data(), sizeof(T) * v.size());
    return out;
}

using Orvo::Surfaces::RangeEnd;
using Orvo::Surfaces::RangeStart;

// Position and (order 1) first derivative of a curve at its own parameter t,
// through the rebuild's call-back, which reads a fraction of the range.
bool EvalAt(BCURVE_DATA* curve, double t, int order, double position[3], double derivative[3]);

// Allocates the sub-records of a fit problem that the set-up and the split
// fill (layout, data, weights, functions, assessment, boundary data,
// constraints, curves); the problem's own record (`extra`) is the caller's.
void AllocateSubRecords(CNSTR_FIT_INFO* problem);
// Allocates the n curve slots of direction d of a curve sub-record
// (copies, positions, codes, end-flag pairs) and sets its curve count.
void AllocateCurveSlots(BNDRY_CURVE_INFO* curves, int d, int n);
// The end-flag pair {start met, end met} of curve k of direction d (host memory).
void PutEndFlags(BNDRY_CURVE_INFO* curves, int d, int k, const std::int32_t flags[2]);

// Whether the flagged curves are refitted straight onto their common
// parameters rather than by the constrained surface fit: when no side asks
// for continuity, the fit has nothing to meet but the curves themselves.
inline bool RefitsOnCommonParameters(const M_RAIL_INFO& info) {
    for (int s = 0; s < 4; ++s)
        if (info.side_continuity[s] != 0) return false;
    return true;
}

// M_RAIL_refit_flagged_crvs, which calls it with none, where besides, when
// no side asks for continuity, a kept direction d (rows 0, columns 1) with
// lean_union[d] > 0 (the pole count of its curves' united knots) is offered
// a refit of all its curves on one lean knot vector: taken (its curves then
// flagged as refitted) when it meets every curve with fewer poles enough.
int RefitNetworkCurves(int degrees[2], int pole_counts[2], int knot_counts[2], double* knot_vectors[2],
                       BCURVE_DATA** row_copies, int (*row_flags)[2], double*** row_table, BCURVE_DATA** column_copies,
                       int (*column_flags)[2], double*** column_table, M_RAIL_INFO* info, const int lean_union[2]);

int NodeCount(const DATA_PNT_LINK_LIST* n);
// Writes the work record's G0, G1 and G2 tolerances into value rows 21 .. 23
// of point k of a 24 x 5 set.
void PutTolerances(const M_RAIL_INFO* info, DATA_POINT_INFO* set, int k);
// Point i of a 24 x 5 set into point k of another.
void CopyPoint(const DATA_POINT_INFO* from, int i, DATA_POINT_INFO* to, int k);
// Points `keep` of a set, in a new 24 x 5 set (null for none).
DATA_POINT_INFO* Subset(const DATA_POINT_INFO* from, const std::vector<int>& keep);

// Growing constraint lists, moved into the fit's record at the end.
struct Lists {
    std::vector<double> iso_params[2];
    std::vector<BCURVE_DATA*> iso_curves[2];
    std::vector<int> fixed_i, fixed_j;
    std::vector<double> fixed[3];
    std::vector<double> pnt_u, pnt_v, pnt[3];
    std::vector<double> normal_u, normal_v, normal[3];
    std::vector<int> deriv_kind;
    std::vector<double> deriv_u, deriv_v, deriv[3];
};
// Moves the lists into a constraint record (host copies; the iso-curves pass over).
void Store(const Lists& L, FIT_CNSTR_DATA_INFO* c);
inline void Push3(std::vector<double> (&to)[3], const double p[3]) {
    for (int c = 0; c < 3; ++c) to[c].push_back(p[c]);
}

}  // namespace Orvo::Surfaces::NetworkFit
