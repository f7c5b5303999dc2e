// The host faces and edges around a face or an edge, as lists the blend steps walk.
#pragma once

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "bedrock/memory.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "text/virtual_curve_debug.h"
#include "tvkernel/tvkernel.h"

namespace Orvo::WireFrame {

// What the steps of one evaluation learn about the model around a blend, kept
// while the evaluation runs: the classification walks ask the same faces for
// their edges, the same edges for their faces and the same faces whether they
// are blends many times over, and the model does not change under them. The
// first memo made on a thread is the active one until it goes; memos made
// while one is active leave it in place. Without an active memo every
// question goes to the host.
class TopologyMemo {
public:
    TopologyMemo() : m_owner(s_active == nullptr) {
        if (m_owner) s_active = this;
    }
    ~TopologyMemo() {
        if (m_owner) s_active = nullptr;
    }
    TopologyMemo(const TopologyMemo&) = delete;
    TopologyMemo& operator=(const TopologyMemo&) = delete;

    static TopologyMemo* Active() { return s_active; }

    std::unordered_map<tag_t, std::vector<tag_t>> faceEdges, edgeFaces, blendUnders;
    std::unordered_map<tag_t, bool> isBlend;

private:
    bool m_owner;
    static inline thread_local TopologyMemo* s_active = nullptr;
};

// The answer kept in the active memo's map under the key, or the one `ask`
// gives (kept when a memo is active).
template <class Value, class Ask>
Value Remembered(std::unordered_map<tag_t, Value> TopologyMemo::*map, tag_t key, Ask ask) {
    TopologyMemo* memo = TopologyMemo::Active();
    if (!memo) return ask();
    auto& kept = memo->*map;
    const auto found = kept.find(key);
    if (found != kept.end()) return found->second;
    return kept.emplace(key, ask()).first->second;
}

// The host edges of a face, in the face's order.
inline std::vector<tag_t> HostEdgesOfFace(tag_t face) {
    return Remembered(&TopologyMemo::faceEdges, face, [face] {
        int n = 0;
        tag_t* edges = nullptr;
        TX_face_ask_edges_sm(face, &n, &edges);
        std::vector<tag_t> result(edges, edges + (n > 0 ? n : 0));
        SM_free(edges);
        return result;
    });
}

// The host faces that meet at an edge.
inline std::vector<tag_t> HostFacesOfEdge(tag_t edge) {
    return Remembered(&TopologyMemo::edgeFaces, edge, [edge] {
        int n = 0;
        tag_t* faces = nullptr;
        PX_edge_ask_faces_sm(edge, &n, &faces);
        std::vector<tag_t> result(faces, faces + (n > 0 ? n : 0));
        SM_free(faces);
        return result;
    });
}

// Whether the kernel tag names a live kernel entity.
inline bool IsLiveKernelEntity(int entity) {
    TK_LOGICAL_t alive = 0;
    return entity != 0 && TK_ENTITY_is(entity, &alive) == TK_ERROR_no_errors && alive;
}

// Deletes a kernel entity made for a computation, when it still lives.
inline void DeleteKernelEntity(int entity) {
    if (IsLiveKernelEntity(entity)) TK_ENTITY_delete(1, &entity);
}

// Widens the box by the kernel box of the host face's kernel face; *any tells
// whether the box holds one already (and becomes true when one was added).
inline void AddKernelFaceBox(tag_t face, TK_BOX_s* box, bool* any) {
    const int kernelFace = face ? ES_solid_ask_tavrid_tag(face) : 0;
    TK_BOX_s b{};
    if (kernelFace == 0 || TK_TOPOL_find_box(kernelFace, &b) != TK_ERROR_no_errors) return;
    for (int k = 0; k < 3; ++k) {
        box->coord[k] = *any ? std::min(box->coord[k], b.coord[k]) : b.coord[k];
        box->coord[k + 3] = *any ? std::max(box->coord[k + 3], b.coord[k + 3]) : b.coord[k + 3];
    }
    *any = true;
}

// Widens the box by the kernel boxes of the faces, in order. While the
// construction is shown (in the units of the part of `shownIn`), the first
// face's box is shown, then each further face's box and the union after it.
inline void AddKernelFaceBoxes(tag_t shownIn, const std::vector<tag_t>& faces, TK_BOX_s* box, bool* any) {
    const bool shown = IVirtualCurveDebug::IsOn();
    for (tag_t face : faces) {
        const bool first = !*any;
        if (shown) {
            TK_BOX_s own{};
            bool has = false;
            AddKernelFaceBox(face, &own, &has);
            if (has) IVirtualCurveDebug::TempDisplayBox(shownIn, own.coord);
        }
        AddKernelFaceBox(face, box, any);
        if (shown && !first && *any) IVirtualCurveDebug::TempDisplayBox(shownIn, box->coord);
    }
}

}  // namespace Orvo::WireFrame
