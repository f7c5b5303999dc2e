// Constant-radius blends of solid edges and the record of the faces each blend
// face was built on.
#include "internal.h"

#include <BRepFilletAPI_MakeFillet.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListIteratorOfListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <algorithm>

using namespace tk;

namespace {

// What a face of the old shape became: its modified pieces, itself when
// untouched, nothing when deleted.
std::vector<TopoDS_Shape> image_of(BRepFilletAPI_MakeFillet& mk, const TopoDS_Shape& face) {
    std::vector<TopoDS_Shape> out;
    const TopTools_ListOfShape& mod = mk.Modified(face);
    for (TopTools_ListIteratorOfListOfShape it(mod); it.More(); it.Next()) out.push_back(it.Value());
    if (out.empty() && !mk.IsDeleted(face)) out.push_back(face);
    return out;
}

}  // namespace

TK_ERROR_t TK_BODY_blend_edges(TK_ENTITY_t body, int n_edges, const TK_ENTITY_t* edges, double radius) {
    TK_ERROR_t err;
    Entity* b = get_class(body, TK_CLASS_body, err);
    if (!b) return err;
    if (n_edges < 1) return TK_ERROR_bad_value;
    if (!edges) return TK_ERROR_null_argument;
    if (!std::isfinite(radius)) return TK_ERROR_bad_value;
    if (radius <= TK_LINEAR_PRECISION) return TK_ERROR_degenerate;
    std::vector<TopoDS_Edge> chosen;
    for (int i = 0; i < n_edges; ++i) {
        Entity* e = get_class(edges[i], TK_CLASS_edge, err);
        if (!e) return err;
        if (e->body != body) return TK_ERROR_bad_value;
        chosen.push_back(TopoDS::Edge(e->shape));
    }
    TK_GUARD_BEGIN
    const TopoDS_Shape old_shape = b->shape;
    TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
    TopExp::MapShapesAndAncestors(old_shape, TopAbs_EDGE, TopAbs_FACE, edge_faces);
    BRepFilletAPI_MakeFillet mk(old_shape);
    for (const TopoDS_Edge& e : chosen) mk.Add(radius, e);
    mk.Build();
    if (!mk.IsDone()) return TK_ERROR_failed;
    const TopoDS_Shape result = mk.Shape();

    // Records made before stay valid for faces the blend did not touch;
    // those of modified faces follow their images.
    std::vector<BlendRecord> records;
    for (const BlendRecord& r : b->blends) {
        for (const TopoDS_Shape& blend : image_of(mk, r.blend)) {
            BlendRecord moved{blend, {}};
            for (const auto& side : r.sides) {
                std::vector<TopoDS_Shape> faces;
                for (const TopoDS_Shape& f : side)
                    for (const TopoDS_Shape& g : image_of(mk, f)) faces.push_back(g);
                moved.sides.push_back(faces);
            }
            records.push_back(moved);
        }
    }
    // Each new blend face was built on the two faces of its edge.
    for (const TopoDS_Edge& e : chosen) {
        const TopTools_ListOfShape& made = mk.Generated(e);
        std::vector<std::vector<TopoDS_Shape>> sides;
        if (edge_faces.Contains(e))
            for (TopTools_ListIteratorOfListOfShape it(edge_faces.FindFromKey(e)); it.More(); it.Next()) {
                bool seen = false;
                for (const auto& s : sides)
                    for (const TopoDS_Shape& f : s) seen = seen || f.IsSame(it.Value());
                if (!seen) sides.push_back(image_of(mk, it.Value()));
            }
        for (TopTools_ListIteratorOfListOfShape it(made); it.More(); it.Next())
            if (it.Value().ShapeType() == TopAbs_FACE) records.push_back(BlendRecord{it.Value(), sides});
    }
    rebuild_body(body, result);
    find(body)->blends = records;
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_FACE_find_blend_unders(TK_ENTITY_t face, const TK_FACE_find_blend_unders_o_s* options, TK_FACE_find_blend_unders_r_s* result) {
    if (!result) return TK_ERROR_null_argument;
    *result = TK_FACE_find_blend_unders_r_s{0, nullptr};
    if (options && options->o_t_version != 2) return TK_ERROR_bad_version;
    TK_ERROR_t err;
    Entity* f = get_class(face, TK_CLASS_face, err);
    if (!f) return err;
    TK_GUARD_BEGIN
    Entity* b = find(f->body);
    const BlendRecord* rec = nullptr;
    for (const BlendRecord& r : b->blends)
        if (r.blend.IsSame(f->shape)) rec = &r;
    if (!rec) return TK_ERROR_no_errors;
    std::vector<std::vector<int>> groups;
    for (const auto& side : rec->sides) {
        std::vector<int> tags;
        for (const TopoDS_Shape& s : side)
            if (int t = tag_of_face(*b, s); t && std::find(tags.begin(), tags.end(), t) == tags.end()) tags.push_back(t);
        if (!tags.empty()) groups.push_back(tags);
    }
    result->groups = alloc_array<TK_blend_unders_group_s>(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        result->groups[i].n_faces = static_cast<int>(groups[i].size());
        result->groups[i].faces = copy_array(groups[i]);
        result->n_groups = static_cast<int>(i + 1);
    }
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_FACE_find_blend_unders_r_f(TK_FACE_find_blend_unders_r_s* result) {
    if (!result) return TK_ERROR_null_argument;
    for (int i = 0; i < result->n_groups; ++i) TK_MEMORY_free(result->groups[i].faces);
    TK_MEMORY_free(result->groups);
    *result = TK_FACE_find_blend_unders_r_s{0, nullptr};
    return TK_ERROR_no_errors;
}
