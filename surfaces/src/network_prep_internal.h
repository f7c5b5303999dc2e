// What the network preprocessing shares between its stages: the crossings
// found once and carried through every cut, and the crossing tables with the
// parameter maps built from them (network_prep_tables.cpp).
#pragma once

#include <vector>

#include "calculus/bspline.h"
#include "surfaces/mesh_rebuild.h"

namespace Orvo::Surfaces::Prep {

// The parameter range of a curve.
inline void Range(const BCURVE_DATA* c, double& a, double& b) {
    double r[2];
    BCEV_ask_range(c, r);
    a = r[0];
    b = r[1];
}

// Every crossing of the network, found once: for row i and column j the
// parameters on both at their closest approach and the gap between them. The
// stages after it (ordering, trimming, orientation, tables) carry these
// parameters through every cut, reversal and change of range instead of
// searching again.
struct Crossings {
    int nr = 0, nc = 0;
    std::vector<double> on_row, on_column, gap;  // [i * nc + j]
    double& Row(int i, int j) { return on_row[i * nc + j]; }
    double& Column(int i, int j) { return on_column[i * nc + j]; }
    double Gap(int i, int j) const { return gap[i * nc + j]; }
};

// The crossing tables, from the crossings carried (`carried`, which the
// preprocessing found once) or found here, with each family's curves kept on
// common parameters or their close knots united (only where `degrees` is given),
// and the parameter maps of both directions.
int IntersectionParams(int nr, BCURVE_DATA** rows, int nc, BCURVE_DATA** columns, double*** row_table,
                       double*** column_table, M_RAIL_INFO* info, Crossings* carried, const int* degrees);

}  // namespace Orvo::Surfaces::Prep
