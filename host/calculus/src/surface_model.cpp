// The model of a B-surface for the global searches: Bézier nets of its patches
// and a tree of 26-sided bounding polytopes over blocks of patches.
#include "surface_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bezier.h"
#include "nurbs_core.h"

namespace calculus::detail {

namespace {

// Unit directions of the bounding polytopes: the axes, then the face and cube
// diagonals (13 slabs, a 26-sided polytope).
constexpr double kR2 = 0.70710678118654752, kR3 = 0.57735026918962576;
// Each row has unit length, so a difference of two projections is a true distance across the slab.
// The axes must stay in rows 0 to 2, because LowerBound2 and Misses read those extents as a plain
// x, y, z box.
constexpr double kDir[13][3] = {{1, 0, 0},        {0, 1, 0},        {0, 0, 1},       {kR2, kR2, 0},  {kR2, -kR2, 0},
                                {kR2, 0, kR2},    {kR2, 0, -kR2},   {0, kR2, kR2},   {0, kR2, -kR2}, {kR3, kR3, kR3},
                                {kR3, kR3, -kR3}, {kR3, -kR3, kR3}, {-kR3, kR3, kR3}};

// Models of the last records searched (per thread), least recently used
// replaced first.
constexpr int kModels = 4;

}  // namespace

// Leaves an empty polytope: the first Add then sets both ends of each slab, and merging an empty
// one changes nothing.
void Polytope::Reset() {
    std::fill(lo, lo + 13, INFINITY);
    std::fill(hi, hi + 13, -INFINITY);
}

void Polytope::Add(const double* x) {
    for (int k = 0; k < 13; ++k) {
        const double a = kDir[k][0] * x[0] + kDir[k][1] * x[1] + kDir[k][2] * x[2];
        lo[k] = std::min(lo[k], a);
        hi[k] = std::max(hi[k], a);
    }
}

void Polytope::Merge(const Polytope& o) {
    for (int k = 0; k < 13; ++k) {
        lo[k] = std::min(lo[k], o.lo[k]);
        hi[k] = std::max(hi[k], o.hi[k]);
    }
}

void Polytope::Project(const double* P, double a[13]) {
    for (int k = 0; k < 13; ++k) a[k] = kDir[k][0] * P[0] + kDir[k][1] * P[1] + kDir[k][2] * P[2];
}

// Gaps along the three axes are perpendicular, so their squares add up. The diagonals are not
// perpendicular to one another, so only their widest gap counts. For a hull of (0,0,0), (1,0,0)
// and (0,1,0) and the point (1,1,0), the box gives 0, but the slab along (kR2, kR2, 0) ends at
// 0.707 while the point projects to 1.414, so the result is 0.5. A point inside gives 0.
double Polytope::LowerBound2(const double a[13]) const {
    double box2 = 0.0, slab = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double g = std::max(lo[k] - a[k], a[k] - hi[k]);
        if (g > 0.0) box2 += g * g;
    }
    for (int k = 3; k < 13; ++k) {
        const double g = std::max(lo[k] - a[k], a[k] - hi[k]);
        slab = g > slab ? g : slab;
    }
    return std::max(box2, slab * slab);
}

// Tests the axis slabs alone, so false does not prove contact: a box beyond a diagonal face still
// counts as a hit, as does one that just touches.
bool Polytope::Misses(const double box[6], double gap) const {
    for (int k = 0; k < 3; ++k)
        if (box[k] > hi[k] + gap || box[3 + k] < lo[k] - gap) return true;
    return false;
}

// The end is the knot after the last span. Spans 2 and 4 over knots 0 0 0 1 1 2 2 2 give knots[2]
// = 0 to knots[5] = 2.
void SurfaceModel::Box(const Node& nd, double box[4]) const {
    box[0] = knotsU[spansU[nd.iu0]];
    box[1] = knotsU[spansU[nd.iu1] + 1];
    box[2] = knotsV[spansV[nd.iv0]];
    box[3] = knotsV[spansV[nd.iv1] + 1];
}

bool SurfaceModel::Matches(const BSURF_DATA* s) const {
    const int h[6] = {s->num_poles_u, s->num_poles_v, s->order_u, s->order_v, s->closure_u, s->closure_v};
    // Has to come first: equal pole counts keep the row comparison below within the stored poles.
    if (std::memcmp(h, header, sizeof h) != 0) return false;
    if (std::memcmp(s->knots_u, knotsU.data(), sizeof(double) * knotsU.size()) != 0 ||
        std::memcmp(s->knots_v, knotsV.data(), sizeof(double) * knotsV.size()) != 0)
        return false;
    const size_t row = 4 * static_cast<size_t>(s->num_poles_u);
    for (int j = 0; j < s->num_poles_v; ++j)
        if (std::memcmp(s->poles[j], &poles[j * row], sizeof(double) * row) != 0) return false;
    return true;
}

// Refills a slot that may hold another record, so the lists are cleared before anything is
// derived. The content is copied first because Matches compares against it even when no tree gets
// built.
void SurfaceModel::Build(const BSURF_DATA* s) {
    const int h[6] = {s->num_poles_u, s->num_poles_v, s->order_u, s->order_v, s->closure_u, s->closure_v};
    std::memcpy(header, h, sizeof h);
    knotsU.assign(s->knots_u, s->knots_u + s->num_knots_u);
    knotsV.assign(s->knots_v, s->knots_v + s->num_knots_v);
    const size_t row = 4 * static_cast<size_t>(s->num_poles_u);
    poles.resize(row * s->num_poles_v);
    for (int j = 0; j < s->num_poles_v; ++j) std::memcpy(&poles[j * row], s->poles[j], sizeof(double) * row);
    pu = s->order_u - 1;
    pv = s->order_v - 1;
    count = (pu + 1) * (pv + 1);
    spansU.clear();
    spansV.clear();
    nets.clear();
    nodes.clear();
    positive = WeightsPositive(poles.data(), static_cast<int>(poles.size() / 4));
    // Nets and nodes stay empty here, so a caller must check positive before reading the root.
    // BuildNode relies on this too, as it divides by the weights.
    if (!positive) return;
    PoleBox whole;
    for (size_t k = 0; k < poles.size(); k += 4) whole.Add(&poles[k]);
    size = std::max({whole.mx[0] - whole.mn[0], whole.mx[1] - whole.mn[1], whole.mx[2] - whole.mn[2]});
    // Repeated knots enclose no parameter range and are skipped. With pu = 2, five poles and knots
    // 0 0 0 1 1 2 2 2, spans 2 and 4 remain.
    for (int su = pu; su < s->num_poles_u; ++su)
        if (knotsU[su + 1] > knotsU[su]) spansU.push_back(su);
    for (int sv = pv; sv < s->num_poles_v; ++sv)
        if (knotsV[sv + 1] > knotsV[sv]) spansV.push_back(sv);
    const int nu = static_cast<int>(spansU.size()), nv = static_cast<int>(spansV.size());
    nets.resize(static_cast<size_t>(nu) * nv * 4 * count);
    // One matrix per span and direction, computed once and shared by the patches in that row or
    // column.
    std::vector<double> Mu((pu + 1) * (pu + 1) * static_cast<size_t>(nu)),
        Mv((pv + 1) * (pv + 1) * static_cast<size_t>(nv));
    for (int i = 0; i < nu; ++i) SpanExtraction(knotsU.data(), spansU[i], pu, &Mu[i * (pu + 1) * (pu + 1)]);
    for (int j = 0; j < nv; ++j) SpanExtraction(knotsV.data(), spansV[j], pv, &Mv[j * (pv + 1) * (pv + 1)]);
    // Net finds its place through spansU.size() and count, so both must be final by now. The cast
    // only lifts the const of the accessor; nets itself is writable.
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            PatchBezier(s, spansU[i], spansV[j], &Mu[i * (pu + 1) * (pu + 1)], &Mv[j * (pv + 1) * (pv + 1)],
                        const_cast<double*>(Net(i, j)));
    // A binary tree over n patches has 2n - 1 nodes: 3 x 2 patches make 11, within the 12
    // reserved.
    nodes.reserve(2 * static_cast<size_t>(nu) * nv);
    BuildNode(0, nu - 1, 0, nv - 1);
}

int SurfaceModel::BuildNode(int iu0, int iu1, int iv0, int iv1) {
    const int at = static_cast<int>(nodes.size());
    // Taking the slot before the recursion puts the root at index 0 and each parent ahead of its
    // children.
    nodes.push_back({{}, iu0, iu1, iv0, iv1, -1, -1});
    Polytope bound;
    bound.Reset();
    if (iu0 == iu1 && iv0 == iv1) {
        // With positive weights a patch lies in the convex hull of its control points, so the
        // extents of the projected points bound the patch as well.
        const double* Q = Net(iu0, iv0);
        for (int k = 0; k < count; ++k) {
            const double* q = Q + 4 * k;
            const double x[3] = {q[0] / q[3], q[1] / q[3], q[2] / q[3]};
            bound.Add(x);
        }
    } else {
        // Halves by span count, the children built first.
        const bool inU = iu1 - iu0 >= iv1 - iv0;
        // The longer side holds at least two spans here, so neither half is empty: 0 to 4 splits
        // into 0 to 2 and 3 to 4.
        const int mid = inU ? (iu0 + iu1) / 2 : (iv0 + iv1) / 2;
        const int a = inU ? BuildNode(iu0, mid, iv0, iv1) : BuildNode(iu0, iu1, iv0, mid);
        const int b = inU ? BuildNode(mid + 1, iu1, iv0, iv1) : BuildNode(iu0, iu1, mid + 1, iv1);
        // Addressed by index, since push_back in the recursion could move the nodes and leave a
        // reference dangling.
        nodes[at].first = a;
        nodes[at].second = b;
        bound = nodes[a].bound;
        bound.Merge(nodes[b].bound);
    }
    nodes[at].bound = bound;
    return at;
}

// The reference points into a slot of this thread, and later calls with other records may rebuild
// that slot in place, so it should not be kept beyond the search.
const SurfaceModel& SurfaceModelOf(const BSURF_DATA* s) {
    static thread_local SurfaceModel models[kModels];
    static thread_local uint64_t clock = 0;
    SurfaceModel* oldest = &models[0];
    for (SurfaceModel& m : models) {
        if (m.used && m.Matches(s)) {
            m.used = ++clock;
            return m;
        }
        // A slot never built has used at 0, so it is skipped by the match above and taken before
        // any built one is replaced.
        if (m.used < oldest->used) oldest = &m;
    }
    oldest->Build(s);
    oldest->used = ++clock;
    return *oldest;
}

}  // namespace calculus::detail
