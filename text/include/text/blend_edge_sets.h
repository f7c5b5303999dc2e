// Chains of connected edges: the runs of a blend face's edges along which it
// meets its construction faces or ends.
#pragma once

#include "bedrock/om.h"

namespace Orvo::WireFrame {

class BlendEdgeSets {
public:
    // Splits a set of host edges into open chains of connected edges. A walk
    // starts at each end (a kernel vertex with exactly one edge of the set)
    // not yet reached, and steps on through edges not yet in any chain, the
    // first of the set's order at a vertex where several meet, until none is
    // left; every walk is one chain, so a set that branches gives as many
    // chains as walks. Edges on closed loops without ends form no chain.
    // *chains: a new array (SM_alloc) of new tag sets, the caller's to delete;
    // *ends, when asked: a new array of two kernel vertices per chain, where
    // its walk started and where it stopped. A single edge is one chain.
    static void FindSetsOfConnectedEdges(const Orvo::OM::Set* edges, int* count, Orvo::OM::Set*** chains, int** ends);
};

}  // namespace Orvo::WireFrame
