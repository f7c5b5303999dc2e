// Chains of connected edges: the runs of a blend face's edges along which it
// meets its construction faces or ends.
#pragma once

#include <vector>

#include "bedrock/om.h"

namespace Orvo::WireFrame {

// The members of each of the tag sets, in order (a null set gives an empty list).
std::vector<std::vector<tag_t>> TagListsOf(int count, const Orvo::OM::Set* const* sets);
// Hands the lists out as a new array (SM_alloc) of new tag sets, the caller's
// to delete; none (0 and null) for no list.
void HandOutTagSets(const std::vector<std::vector<tag_t>>& lists, int* count, Orvo::OM::Set*** sets);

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

    // The chains along which the blend face meets each of its construction
    // faces, in their order: the edges the two share, or else those it shares
    // with the blend under that reaches the face.
    static void FindConstructionEdgeSets(tag_t blend, int faceCount, const tag_t* constructionFaces, int* count,
                                         Orvo::OM::Set*** chains);

    // The chains of the blend face's other edges, where the blend ends: none
    // for a closed blend or a face without kernel face; the edges of inner
    // loops are left out. A blend that is not closed and has no end chain (only
    // the edges along its construction faces) raises 3190137.
    static void FindBoundingEdgeSets(tag_t blend, int faceCount, const tag_t* constructionFaces, bool periodic,
                                     int* count, Orvo::OM::Set*** chains);

    // Per end chain of the blend, the faces beyond it, or the end edges
    // themselves where the blend ends at a free edge or runs on smoothly into
    // another blend that is no corner blend. False, with nothing, for a closed
    // blend. Empty sets are dropped; the arrays (SM_alloc) and sets are the
    // caller's. Raises 1520021 with the text of 3190138 when both are empty.
    // With `centerline` every blend beyond an end that is no corner blend,
    // connected or not, gives the end edges instead of its face.
    static bool FindBlendNeighbors(tag_t blend, int faceCount, const tag_t* constructionFaces, bool periodic,
                                   int* faceSetCount, Orvo::OM::Set*** faceSets, int* edgeSetCount,
                                   Orvo::OM::Set*** edgeSets, bool centerline = false);

    // The faces of one face set beyond an end of the blend, with each blend
    // among them replaced by the faces beneath it (FindNonBlendUnders), the
    // blend face and its construction faces counting as known blends from the
    // first blend met on, and the blends walked accumulating over the set.
    static void FindTrimFaceSet(tag_t blend, int faceCount, const tag_t* constructionFaces, const Orvo::OM::Set* faces,
                                std::vector<tag_t>& trimFaces);
};

}  // namespace Orvo::WireFrame
