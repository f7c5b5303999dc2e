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

std::array<int, 2> VerticesOf(tag_t edge) {
    std::array<int, 2> v{0, 0};
    const int kernelEdge = ES_solid_ask_tavrid_tag(edge);
    if (kernelEdge == 0 || TK_EDGE_ask_vertices(kernelEdge, v.data()) != TK_ERROR_no_errors) return {0, 0};
    return v;
}

// The code under which a blend without trim objects reaches the host.
constexpr int kNoTrimObjectRaised = 1520021;

// Hands the sets out as a new array; none for an empty list.
void HandOut(const std::vector<Orvo::OM::Set*>& sets, int* count, Orvo::OM::Set*** array) {
    *count = static_cast<int>(sets.size());
    *array = nullptr;
    if (sets.empty()) return;
    *array = static_cast<Orvo::OM::Set**>(SM_alloc(sizeof(Orvo::OM::Set*) * sets.size()));
    std::copy(sets.begin(), sets.end(), *array);
}

void DeleteChains(int count, Orvo::OM::Set** chains) {
    for (int i = 0; i < count; ++i) OM_delete_object(chains[i]);
    SM_free(chains);
}

}  // namespace

void BlendEdgeSets::FindConstructionEdgeSets(tag_t blend, int faceCount, const tag_t* constructionFaces, int* count,
                                             Orvo::OM::Set*** chains) {
    std::vector<Orvo::OM::Set*> all;
    for (int i = 0; i < faceCount; ++i) {
        Orvo::OM::Set* common = OM_create_tag_set();
        BlendFaces::AddCommonEdges(blend, constructionFaces[i], common);
        if (common->Size() == 0)
            BlendFaces::AddCommonEdges(blend, BlendFaces::FindUnderForConstructionFace(blend, constructionFaces[i]),
                                       common);
        int n = 0;
        Orvo::OM::Set** split = nullptr;
        FindSetsOfConnectedEdges(common, &n, &split, nullptr);
        all.insert(all.end(), split, split + n);
        SM_free(split);
        OM_delete_object(common);
    }
    HandOut(all, count, chains);
}

void BlendEdgeSets::FindBoundingEdgeSets(tag_t blend, int faceCount, const tag_t* constructionFaces, bool periodic,
                                         int* count, Orvo::OM::Set*** chains) {
    *count = 0;
    *chains = nullptr;
    const int kernelFace = blend ? ES_solid_ask_tavrid_tag(blend) : 0;
    if (periodic || kernelFace == 0) return;
    Orvo::OM::Set* rest = OM_create_tag_set();
    for (tag_t e : HostEdgesOfFace(blend)) OM_insert_into_tag_set(rest, e);
    // Inner loops are holes in the blend, not its ends.
    int nLoops = 0;
    int* loops = nullptr;
    if (TK_FACE_ask_loops(kernelFace, &nLoops, &loops) == TK_ERROR_no_errors) {
        for (int l = 0; l < nLoops; ++l) {
            int type = 0;
            TK_LOOP_ask_type(loops[l], &type);
            if (type != TK_LOOP_type_inner && type != kLoopTypeInnerSingular) continue;
            int nEdges = 0;
            int* edges = nullptr;
            if (TK_LOOP_ask_edges(loops[l], &nEdges, &edges) != TK_ERROR_no_errors) continue;
            for (int i = 0; i < nEdges; ++i) OM_remove_from_set(rest, pxlook(edges[i]));
            TK_MEMORY_free(edges);
        }
        TK_MEMORY_free(loops);
    }
    int nConstruction = 0;
    Orvo::OM::Set** construction = nullptr;
    FindConstructionEdgeSets(blend, faceCount, constructionFaces, &nConstruction, &construction);
    for (int c = 0; c < nConstruction; ++c)
        for (int i = 0; i < construction[c]->Size(); ++i) OM_remove_from_set(rest, construction[c]->Member(i));
    DeleteChains(nConstruction, construction);
    FindSetsOfConnectedEdges(rest, count, chains, nullptr);
    OM_delete_object(rest);
    // Every chain holds an edge: a blend that is not closed and has no end
    // chain has only the edges along its construction faces.
    if (*count == 0) RaiseVirtualBlendError(kVirtualBlendTwoEdges);
}

bool BlendEdgeSets::FindBlendNeighbors(tag_t blend, int faceCount, const tag_t* constructionFaces, bool periodic,
                                       int* faceSetCount, Orvo::OM::Set*** faceSets, int* edgeSetCount,
                                       Orvo::OM::Set*** edgeSets, bool centerline) {
    *faceSetCount = *edgeSetCount = 0;
    *faceSets = *edgeSets = nullptr;
    if (periodic) return false;
    int nChains = 0;
    Orvo::OM::Set** chains = nullptr;
    FindBoundingEdgeSets(blend, faceCount, constructionFaces, periodic, &nChains, &chains);
    std::vector<tag_t> excluded(constructionFaces, constructionFaces + faceCount);
    excluded.push_back(blend);
    std::vector<Orvo::OM::Set*> faces, edges;
    for (int j = 0; j < nChains; ++j) {
        Orvo::OM::Set* faceSet = OM_create_tag_set();
        Orvo::OM::Set* edgeSet = OM_create_tag_set();
        for (int i = 0; i < chains[j]->Size(); ++i) {
            const tag_t edge = chains[j]->Member(i);
            const std::vector<tag_t> around = HostFacesOfEdge(edge);
            if (around.size() == 1) {
                OM_insert_into_tag_set(edgeSet, edge);
                continue;
            }
            for (tag_t f : around) {
                if (std::find(excluded.begin(), excluded.end(), f) != excluded.end()) continue;
                bool isBlend = false;
                const bool corner = BlendFaces::IsCornerBlend(f, &isBlend);
                if (isBlend && !corner && (centerline || BlendFaces::IsConnectedBlend(blend, f)))
                    OM_insert_into_tag_set(edgeSet, edge);
                else
                    OM_insert_into_tag_set(faceSet, f);
            }
        }
        for (auto [set, list] : {std::pair{faceSet, &faces}, std::pair{edgeSet, &edges}}) {
            if (set->Size() > 0)
                list->push_back(set);
            else
                OM_delete_object(set);
        }
    }
    DeleteChains(nChains, chains);
    if (faces.empty() && edges.empty())
        ERROR_raise(__FILE__, __LINE__, kNoTrimObjectRaised, "%s", ERROR_decode(kVirtualBlendNoTrimObject));
    HandOut(faces, faceSetCount, faceSets);
    HandOut(edges, edgeSetCount, edgeSets);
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
    *count = 0;
    *chains = nullptr;
    if (ends) *ends = nullptr;
    const int n = edges ? edges->Size() : 0;
    std::vector<Orvo::OM::Set*> made;
    std::vector<int> madeEnds;
    if (n == 1 && ES_solid_ask_tavrid_tag(edges->Member(0)) != 0) {
        Orvo::OM::Set* chain = OM_create_tag_set();
        OM_insert_into_tag_set(chain, edges->Member(0));
        made.push_back(chain);
        const std::array<int, 2> v = VerticesOf(edges->Member(0));
        madeEnds = {v[0], v[1]};
    } else if (n > 1) {
        // Each edge's vertices, read once.
        std::vector<std::array<int, 2>> edgeEnds(n);
        for (int i = 0; i < n; ++i) edgeEnds[i] = VerticesOf(edges->Member(i));
        // The distinct vertices, edge by edge in set order, with the number of
        // the set's edges at each (an edge closing on one vertex counts once);
        // the ends of chains are the vertices with one.
        std::vector<int> vertices, edgesAt;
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
        for (std::size_t i = 0; i < vertices.size(); ++i)
            if (edgesAt[i] == 1) chainEnds.push_back(vertices[i]);
        // One walk per end not yet reached; an edge joins one chain only.
        std::vector<int> recorded;
        std::vector<bool> used(n, false);
        for (int start : chainEnds) {
            if (std::find(recorded.begin(), recorded.end(), start) != recorded.end()) continue;
            recorded.push_back(start);
            Orvo::OM::Set* chain = OM_create_tag_set();
            int at = start;
            for (;;) {
                int next = -1;
                for (int i = 0; i < n && next < 0; ++i)
                    if (!used[i] && (edgeEnds[i][0] == at || edgeEnds[i][1] == at)) next = i;
                if (next < 0) break;
                used[next] = true;
                OM_insert_into_tag_set(chain, edges->Member(next));
                at = edgeEnds[next][0] == at ? edgeEnds[next][1] : edgeEnds[next][0];
            }
            recorded.push_back(at);
            if (chain->Size() == 0) {
                // Every edge at this end was taken by an earlier walk.
                OM_delete_object(chain);
                continue;
            }
            made.push_back(chain);
            madeEnds.push_back(start);
            madeEnds.push_back(at);
        }
    }
    *count = static_cast<int>(made.size());
    if (made.empty()) return;
    *chains = static_cast<Orvo::OM::Set**>(SM_alloc(sizeof(Orvo::OM::Set*) * made.size()));
    std::copy(made.begin(), made.end(), *chains);
    if (ends) {
        *ends = static_cast<int*>(SM_alloc(sizeof(int) * madeEnds.size()));
        std::copy(madeEnds.begin(), madeEnds.end(), *ends);
    }
}

}  // namespace Orvo::WireFrame
