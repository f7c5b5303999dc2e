// The model of a B-surface that the global searches work on: the rational
// Bézier nets of its patches (non-empty span pairs) and a binary tree of
// bounding polytopes over blocks of them, built once per record content and
// kept for the next searches.
#pragma once

#include <cstdint>
#include <vector>

#include "calculus/records.h"

namespace calculus::detail {

// A 26-sided bounding polytope: the extents along the axes and the face and
// cube diagonals (13 slabs).
struct Polytope {
    double lo[13], hi[13];

    void Reset();
    void Add(const double* x);
    void Merge(const Polytope& o);
    // The point's coordinates along the directions, once per search.
    static void Project(const double* P, double a[13]);
    // Squared lower bound of the distance from the point (projected) to the
    // polytope: its box of the axes, or across any one slab, whichever is larger.
    double LowerBound2(const double a[13]) const;
    // True when a box (min x, y, z, max x, y, z) grown by `gap` misses it.
    bool Misses(const double box[6], double gap) const;
};

struct SurfaceModel {
    // The record's content, compared on every search (callers edit records in place).
    int header[6] = {};
    std::vector<double> knotsU, knotsV, poles;
    uint64_t used = 0;

    bool positive = false;  // every weight positive: the hull bounds hold
    double size = 0.0;      // the largest extent of the poles' box
    int pu = 0, pv = 0, count = 0;
    std::vector<int> spansU, spansV;
    std::vector<double> nets;
    struct Node {
        Polytope bound;
        int iu0, iu1, iv0, iv1;  // a block of spans (indices into the span lists)
        int first, second;       // the children; -1 for a single patch
    };
    std::vector<Node> nodes;  // the root first

    const double* Net(int iu, int iv) const {
        return &nets[(static_cast<size_t>(iv) * spansU.size() + iu) * 4 * count];
    }
    // The parameter box of a node: u start, u end, v start, v end.
    void Box(const Node& nd, double box[4]) const;
    bool Matches(const BSURF_DATA* s) const;
    void Build(const BSURF_DATA* s);

private:
    int BuildNode(int iu0, int iu1, int iv0, int iv1);
};

// The model of a valid record: one of the last few built (per thread) when its
// content is unchanged, else a new one.
const SurfaceModel& SurfaceModelOf(const BSURF_DATA* s);

}  // namespace calculus::detail
