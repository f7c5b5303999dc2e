#include "text/blend_edge_sets.h"

#include <algorithm>
#include <array>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docutools/docutools.h"
#include "text/blend_faces.h"
#include "text/virtual_blend_errors.h"
#include "tvkernel/tvkernel.h"
#include "blend_topology.h"

namespace Orvo::WireFrame {

namespace {

// Loops that are no end of a blend: inner loops, and the kernel's other
// inner-loop type 5417 (not made by this kernel).
constexpr int kLoopTypeInnerSingular = 5417;

// The code under which a blend without trim objects reaches the host.
constexpr int kNoTrimObjectRaised = 1520021;

// Chains of connected edges as plain lists, with two kernel vertices per chain
// (where its walk started and stopped); the steps within this file use them
// without making undoable sets they would delete again at once.
struct Chains {
    std::vector<std::vector<tag_t>> edges;
    std::vector<int> ends;
};

// A host edge and its kernel edge (0 for none).
struct LinkedEdge {
    tag_t host;
    int kernel;
};

// The host edges with their kernel edges.
std::vector<LinkedEdge> LinkedHosts(const std::vector<tag_t>& hosts) {
    std::vector<LinkedEdge> linked;
    linked.reserve(hosts.size());
    for (tag_t h : hosts) linked.push_back({h, KernelTagOf(h)});
    return linked;
}

// The kernel edges with their host edges, those without one left out.
std::vector<LinkedEdge> LinkedKernels(const std::vector<int>& kernels) {
    std::vector<LinkedEdge> linked;
    linked.reserve(kernels.size());
    for (int k : kernels)
        if (const tag_t h = HostTagOf(k)) linked.push_back({h, k});
    return linked;
}

// The chains of the edges (distinct tags), as FindSetsOfConnectedEdges
// describes them.
Chains ConnectedChains(const std::vector<LinkedEdge>& edges) {
    Chains made;
    const int n = static_cast<int>(edges.size());
    if (n == 1 && edges[0].kernel != 0) {
        made.edges.push_back({edges[0].host});
        const std::array<int, 2> v = KernelVerticesOfEdge(edges[0].kernel);
        made.ends = {v[0], v[1]};
    } else if (n > 1) {
        // Each edge's vertices, read once.
        std::vector<std::array<int, 2>> edgeEnds(n);
        for (int i = 0; i < n; ++i) edgeEnds[i] = KernelVerticesOfEdge(edges[i].kernel);
        // The distinct vertices, edge by edge in set order, with the number of
        // the set's edges at each (an edge closing on one vertex counts once);
        // the ends of chains are the vertices with one.
        std::vector<int> vertices, edgesAt;
        vertices.reserve(2 * n);
        edgesAt.reserve(2 * n);
        for (const std::array<int, 2>& v : edgeEnds)
            for (int k = 0; k < 2; ++k) {
                if (v[k] == 0 || (k == 1 && v[1] == v[0])) continue;
                const auto known = std::find(vertices.begin(), vertices.end(), v[k]);
                if (known != vertices.end()) {
                    ++edgesAt[known - vertices.begin()];
                } else {
                    vertices.push_back(v[k]);
                    edgesAt.push_back(1);
                }
            }
        std::vector<int> chainEnds;
        chainEnds.reserve(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i)
            if (edgesAt[i] == 1) chainEnds.push_back(vertices[i]);
        // One walk per end not yet reached; an edge joins one chain only.
        std::vector<int> recorded;
        recorded.reserve(2 * chainEnds.size());
        std::vector<bool> used(n, false);
        for (int start : chainEnds) {
            if (std::find(recorded.begin(), recorded.end(), start) != recorded.end()) continue;
            recorded.push_back(start);
            std::vector<tag_t> chain;
            int at = start;
            for (;;) {
                int next = -1;
                for (int i = 0; i < n && next < 0; ++i)
                    if (!used[i] && (edgeEnds[i][0] == at || edgeEnds[i][1] == at)) next = i;
                if (next < 0) break;
                used[next] = true;
                chain.push_back(edges[next].host);
                at = edgeEnds[next][0] == at ? edgeEnds[next][1] : edgeEnds[next][0];
            }
            recorded.push_back(at);
            // Empty when every edge at this end was taken by an earlier walk.
            if (chain.empty()) continue;
            made.edges.push_back(std::move(chain));
            made.ends.push_back(start);
            made.ends.push_back(at);
        }
    }
    return made;
}

// The chains along which the blend (whose kernel edges are given) meets each
// construction face, in order.
Chains ConstructionChains(tag_t blend, const std::vector<int>& blendEdges, int faceCount,
                          const tag_t* constructionFaces) {
    Chains all;
    for (int i = 0; i < faceCount; ++i) {
        std::vector<LinkedEdge> common = LinkedKernels(CommonKernelEdges(blendEdges, constructionFaces[i]));
        if (common.empty())
            common = LinkedKernels(
                CommonKernelEdges(blendEdges, BlendFaces::FindUnderForConstructionFace(blend, constructionFaces[i])));
        Chains split = ConnectedChains(common);
        for (std::vector<tag_t>& chain : split.edges) all.edges.push_back(std::move(chain));
    }
    return all;
}

void Remove(std::vector<LinkedEdge>& list, tag_t host) {
    const auto at = std::find_if(list.begin(), list.end(), [host](const LinkedEdge& e) { return e.host == host; });
    if (at != list.end()) list.erase(at);
}

}  // namespace

std::vector<std::vector<tag_t>> TagListsOf(int count, const Orvo::OM::Set* const* sets) {
    std::vector<std::vector<tag_t>> lists(std::max(count, 0));
    for (int s = 0; s < count; ++s) {
        if (!sets[s]) continue;
        lists[s].reserve(sets[s]->Size());
        for (int i = 0; i < sets[s]->Size(); ++i) lists[s].push_back(sets[s]->Member(i));
    }
    return lists;
}

void HandOutTagSets(const std::vector<std::vector<tag_t>>& lists, int* count, Orvo::OM::Set*** sets) {
    *count = 0;
    *sets = nullptr;
    if (lists.empty()) return;
    *sets = static_cast<Orvo::OM::Set**>(SM_alloc(sizeof(Orvo::OM::Set*) * lists.size()));
    for (const std::vector<tag_t>& list : lists) {
        Orvo::OM::Set* set = OM_create_tag_set();
        for (tag_t t : list) OM_insert_into_tag_set(set, t);
        (*sets)[(*count)++] = set;
    }
}

void BlendEdgeSets::FindConstructionEdgeSets(tag_t blend, int faceCount, const tag_t* constructionFaces, int* count,
                                             Orvo::OM::Set*** chains) {
    HandOutTagSets(ConstructionChains(blend, KernelEdgesOfFace(blend), faceCount, constructionFaces).edges, count,
                   chains);
}

namespace {

// The chains of the blend face's edges where it ends, as FindBoundingEdgeSets
// describes them, as plain lists.
Chains BoundingChains(tag_t blend, int faceCount, const tag_t* constructionFaces, bool periodic) {
    const int kernelFace = KernelTagOf(blend);
    if (periodic || kernelFace == 0) return {};
    const std::vector<int> blendEdges = KernelEdgesOfFace(blend);
    std::vector<LinkedEdge> rest = LinkedKernels(blendEdges);
    // Inner loops are holes in the blend, not its ends.
    const std::vector<int> inner = Remembered(&BodyTopologyIndex::faceInnerLoopEdges, kernelFace, [kernelFace] {
        std::vector<int> edges;
        int nLoops = 0;
        int* loops = nullptr;
        if (TK_FACE_ask_loops(kernelFace, &nLoops, &loops) != TK_ERROR_no_errors) return edges;
        for (int l = 0; l < nLoops; ++l) {
            int type = 0;
            TK_LOOP_ask_type(loops[l], &type);
            if (type != TK_LOOP_type_inner && type != kLoopTypeInnerSingular) continue;
            const std::vector<int> loopEdges = KernelList(TK_LOOP_ask_edges, loops[l]);
            edges.insert(edges.end(), loopEdges.begin(), loopEdges.end());
        }
        TK_MEMORY_free(loops);
        return edges;
    });
    for (int e : inner) Remove(rest, HostTagOf(e));
    for (const std::vector<tag_t>& chain : ConstructionChains(blend, blendEdges, faceCount, constructionFaces).edges)
        for (tag_t e : chain) Remove(rest, e);
    Chains chains = ConnectedChains(rest);
    // Every chain holds an edge: a blend that is not closed and has no end
    // chain has only the edges along its construction faces.
    if (chains.edges.empty()) RaiseVirtualBlendError(kVirtualBlendTwoEdges);
    return chains;
}

}  // namespace

void BlendEdgeSets::FindBoundingEdgeSets(tag_t blend, int faceCount, const tag_t* constructionFaces, bool periodic,
                                         int* count, Orvo::OM::Set*** chains) {
    *count = 0;
    *chains = nullptr;
    HandOutTagSets(BoundingChains(blend, faceCount, constructionFaces, periodic).edges, count, chains);
}

bool BlendEdgeSets::FindBlendNeighbors(tag_t blend, int faceCount, const tag_t* constructionFaces, bool periodic,
                                       int* faceSetCount, Orvo::OM::Set*** faceSets, int* edgeSetCount,
                                       Orvo::OM::Set*** edgeSets, bool centerline) {
    *faceSetCount = *edgeSetCount = 0;
    *faceSets = *edgeSets = nullptr;
    if (periodic) return false;
    const Chains chains = BoundingChains(blend, faceCount, constructionFaces, periodic);
    std::vector<tag_t> excluded(constructionFaces, constructionFaces + faceCount);
    excluded.push_back(blend);
    std::vector<std::vector<tag_t>> faces, edges;
    std::vector<tag_t> faceList, edgeList;
    for (const std::vector<tag_t>& chain : chains.edges) {
        // Gathered as plain lists first: a set is made only for a list that
        // holds something.
        faceList.clear();
        edgeList.clear();
        for (const tag_t edge : chain) {
            const std::vector<tag_t> around = HostFacesOfEdge(edge);
            if (around.size() == 1) {
                edgeList.push_back(edge);
                continue;
            }
            for (tag_t f : around) {
                if (std::find(excluded.begin(), excluded.end(), f) != excluded.end()) continue;
                bool isBlend = false;
                const bool corner = BlendFaces::IsCornerBlend(f, &isBlend);
                if (isBlend && !corner && (centerline || BlendFaces::IsConnectedBlend(blend, f)))
                    edgeList.push_back(edge);
                else
                    faceList.push_back(f);
            }
        }
        if (!faceList.empty()) faces.push_back(faceList);
        if (!edgeList.empty()) edges.push_back(edgeList);
    }
    if (faces.empty() && edges.empty())
        ERROR_raise(__FILE__, __LINE__, kNoTrimObjectRaised, "%s", ERROR_decode(kVirtualBlendNoTrimObject));
    HandOutTagSets(faces, faceSetCount, faceSets);
    HandOutTagSets(edges, edgeSetCount, edgeSets);
    return true;
}

void BlendEdgeSets::FindTrimFaceSet(tag_t blend, int faceCount, const tag_t* constructionFaces,
                                    const Orvo::OM::Set* faces, std::vector<tag_t>& trimFaces) {
    std::vector<tag_t> known;
    for (int i = 0; faces && i < faces->Size(); ++i) {
        const tag_t f = faces->Member(i);
        if (!BlendFaces::IsBlendFace(f)) {
            trimFaces.push_back(f);
            continue;
        }
        if (known.empty()) {
            known.push_back(blend);
            known.insert(known.end(), constructionFaces, constructionFaces + faceCount);
        }
        BlendFaces::FindNonBlendUnders(f, known, trimFaces);
    }
}

void BlendEdgeSets::FindSetsOfConnectedEdges(const Orvo::OM::Set* edges, int* count, Orvo::OM::Set*** chains,
                                             int** ends) {
    const Chains made = ConnectedChains(LinkedHosts(TagListsOf(1, &edges)[0]));
    HandOutTagSets(made.edges, count, chains);
    if (ends) {
        *ends = nullptr;
        if (made.edges.empty()) return;
        *ends = static_cast<int*>(SM_alloc(sizeof(int) * made.ends.size()));
        std::copy(made.ends.begin(), made.ends.end(), *ends);
    }
}

}  // namespace Orvo::WireFrame
