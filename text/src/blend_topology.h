// The host faces and edges around a face or an edge, as lists the blend steps walk.
#pragma once

#include <vector>

#include "bedrock/memory.h"
#include "docutools/docutools.h"

namespace Orvo::WireFrame {

// The host edges of a face, in the face's order.
inline std::vector<tag_t> HostEdgesOfFace(tag_t face) {
    int n = 0;
    tag_t* edges = nullptr;
    TX_face_ask_edges_sm(face, &n, &edges);
    std::vector<tag_t> result(edges, edges + (n > 0 ? n : 0));
    SM_free(edges);
    return result;
}

// The host faces that meet at an edge.
inline std::vector<tag_t> HostFacesOfEdge(tag_t edge) {
    int n = 0;
    tag_t* faces = nullptr;
    PX_edge_ask_faces_sm(edge, &n, &faces);
    std::vector<tag_t> result(faces, faces + (n > 0 ? n : 0));
    SM_free(faces);
    return result;
}

}  // namespace Orvo::WireFrame
