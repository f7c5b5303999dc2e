#include "text/blend_edge_sets.h"

#include <algorithm>
#include <array>
#include <vector>

#include "bedrock/memory.h"
#include "docutools/docutools.h"
#include "tvkernel/tvkernel.h"

namespace Orvo::WireFrame {

namespace {

std::array<int, 2> VerticesOf(tag_t edge) {
    std::array<int, 2> v{0, 0};
    const int kernelEdge = ES_solid_ask_tavrid_tag(edge);
    if (kernelEdge == 0 || TK_EDGE_ask_vertices(kernelEdge, v.data()) != TK_ERROR_no_errors) return {0, 0};
    return v;
}

// The host edges at the kernel vertex.
std::vector<tag_t> EdgesAtVertex(int vertex) {
    int n = 0;
    int* edges = nullptr;
    TK_LOGICAL_t* senses = nullptr;
    std::vector<tag_t> result;
    if (TK_VERTEX_ask_oriented_edges(vertex, &n, &edges, &senses) != TK_ERROR_no_errors) return result;
    for (int i = 0; i < n; ++i) result.push_back(pxlook(edges[i]));
    TK_MEMORY_free(edges);
    TK_MEMORY_free(senses);
    return result;
}

}  // namespace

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
        // The distinct vertices, edge by edge in set order; the ends among them.
        std::vector<int> vertices;
        for (int i = 0; i < n; ++i)
            for (int v : VerticesOf(edges->Member(i)))
                if (v != 0 && std::find(vertices.begin(), vertices.end(), v) == vertices.end()) vertices.push_back(v);
        std::vector<int> chainEnds;
        for (int v : vertices) {
            const std::vector<tag_t> at = EdgesAtVertex(v);
            const auto inSet = std::count_if(at.begin(), at.end(), [edges](tag_t e) { return edges->Contains(e); });
            if (inSet == 1) chainEnds.push_back(v);
        }
        // One walk per end not yet reached; an edge joins one chain only.
        std::vector<int> recorded;
        std::vector<tag_t> used;
        for (int start : chainEnds) {
            if (std::find(recorded.begin(), recorded.end(), start) != recorded.end()) continue;
            recorded.push_back(start);
            Orvo::OM::Set* chain = OM_create_tag_set();
            int at = start;
            for (;;) {
                tag_t next = NULL_TAG;
                for (int i = 0; i < n && next == NULL_TAG; ++i) {
                    const tag_t e = edges->Member(i);
                    const std::array<int, 2> v = VerticesOf(e);
                    if ((v[0] == at || v[1] == at) && std::find(used.begin(), used.end(), e) == used.end()) next = e;
                }
                if (next == NULL_TAG) break;
                used.push_back(next);
                OM_insert_into_tag_set(chain, next);
                const std::array<int, 2> v = VerticesOf(next);
                at = v[0] == at ? v[1] : v[0];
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
