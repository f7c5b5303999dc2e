#include "text/blend_faces.h"

#include <algorithm>
#include <cmath>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "solidops/find_utils.h"
#include "text/blend_edge_curve.h"
#include "text/virtual_blend_errors.h"
#include "tvkernel/tvkernel.h"
#include "blend_topology.h"

namespace Orvo::WireFrame {

namespace {

using Orvo::Math::kRadiansPerDegree;

// The blend record query: version 2; the tolerance and option code the kernel
// accepts without using them.
constexpr TK_FACE_find_blend_unders_o_s kUndersOptions{2, 1e-6, 24330};

// A blend passes the sharp-edge test when its edges run within this many
// angular tolerances of the sharp edge of its two faces.
constexpr double kSharpEdgeAngleFactor = 3.0;

bool Contains(const std::vector<tag_t>& list, tag_t tag) {
    return std::find(list.begin(), list.end(), tag) != list.end();
}


int ClassOf(int entity) {
    TK_CLASS_t c = 0;
    if (entity == 0 || TK_ENTITY_ask_class(entity, &c) != TK_ERROR_no_errors) return 0;
    return c;
}

// How many distinct kernel surfaces the faces lie on.
int CountDistinctSurfaces(const std::vector<tag_t>& faces) {
    return BlendFaces::FindFacesUniquePkSurfs(static_cast<int>(faces.size()), faces.data(), nullptr);
}

bool IsPeriodicSurface(int surface) {
    TK_SURF_params_s params{};
    if (surface == 0 || TK_SURF_ask_params(surface, &params) != TK_ERROR_no_errors) return false;
    for (int p : params.periodic)
        if (p == TK_PARAM_periodic_yes || p == TK_PARAM_periodic_closed) return true;
    return false;
}

double AngularToleranceRadians() { return TOLER_ask_angular_tol() * kRadiansPerDegree; }

// The edges the blend shares with its unders.
std::vector<tag_t> ConstructionEdges(tag_t blend) {
    std::vector<tag_t> unders, edges;
    BlendFaces::FindBlendUnders(blend, unders);
    for (tag_t u : unders)
        for (tag_t e : BlendFaces::CommonEdges(blend, u)) edges.push_back(e);
    return edges;
}

// The first common edge of the blend with the face: its kernel curve's point
// and unit tangent at the middle of the edge; false when there is none.
bool MiddleOfCommonEdge(tag_t blend, tag_t face, TK_VECTOR_s* point, TK_VECTOR_s* tangent) {
    const std::vector<tag_t> common = BlendFaces::CommonEdges(blend, face);
    const tag_t edge = common.empty() ? NULL_TAG : common.front();
    const int kernelEdge = KernelTagOf(edge);
    if (kernelEdge == 0) return false;
    int curve = 0;
    TK_VECTOR_s ends[2];
    TK_INTERVAL_s interval{};
    TK_LOGICAL_t sense = 1;
    if (TK_EDGE_ask_geometry(kernelEdge, &curve, ends, &interval, &sense) != TK_ERROR_no_errors || curve == 0)
        return false;
    TK_VECTOR_s p[2];
    if (TK_CURVE_eval(curve, 0.5 * (interval.value[0] + interval.value[1]), 1, p) != TK_ERROR_no_errors) return false;
    *point = p[0];
    *tangent = p[1];
    return true;
}

// Whether the blend's edges on both faces follow the intersection curve c of
// the two faces: at the middle of each edge the distance to c is the same on
// both sides and the edges run parallel to c there.
bool FollowsSharpEdge(tag_t blend, const tag_t faces[2], int c) {
    double distance[2] = {0, 0};
    double angle[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        TK_VECTOR_s point{}, tangent{};
        if (!MiddleOfCommonEdge(blend, faces[i], &point, &tangent)) return false;
        double t = 0;
        if (!BlendEdgeCurve::NearestOnCurve(c, point.coord, TK_range_type_minimum, &distance[i], &t)) return false;
        TK_VECTOR_s onC[2];
        if (TK_CURVE_eval(c, t, 1, onC) != TK_ERROR_no_errors) return false;
        double length = 0, a[3], b[3];
        if (!VEC3_unitize(tangent.coord, kBlendTolerance, &length, a)) return false;
        if (!VEC3_unitize(onC[1].coord, kBlendTolerance, &length, b)) return false;
        const double dot = std::min(1.0, std::fabs(Orvo::Math::Dot(a, b)));
        angle[i] = std::fabs(dot - 1.0) <= kBlendTolerance ? 0.0 : std::acos(dot);
    }
    if (std::fabs(distance[0] - distance[1]) > TOLER_ask_distance_tol()) return false;
    const double limit = kSharpEdgeAngleFactor * AngularToleranceRadians() - kBlendTolerance;
    return angle[0] < limit && angle[1] < limit;
}

// The boundary test of a blend that is not one of two blends built on each
// other: a connected blend is no character blend; nor is one whose two faces
// both lie on surfaces that are not periodic. Otherwise it is a character blend
// unless its edges follow the sharp edge of its two faces.
bool BoundaryMakesCharacterBlend(tag_t face, const std::vector<tag_t>& unders) {
    tag_t* unique = nullptr;
    const int count = BlendFaces::FindFacesUniquePkSurfs(static_cast<int>(unders.size()), unders.data(), &unique);
    const tag_t pair[2] = {count > 0 ? unique[0] : NULL_TAG, count > 1 ? unique[1] : NULL_TAG};
    SM_free(unique);
    const int surfaces[2] = {KernelSurfaceOfFace(pair[0]), KernelSurfaceOfFace(pair[1])};
    // Unders on surfaces without a period decide at once; the walk over the
    // blend's edges for a connected blend comes only after (both answer no).
    if (!IsPeriodicSurface(surfaces[0]) && !IsPeriodicSurface(surfaces[1])) return false;
    if (BlendFaces::IsConnectedBlend(face)) return false;
    if (surfaces[0] == 0 || surfaces[1] == 0) return true;
    double range[2];
    int status = 0;
    const int c = BlendEdgeCurve::ConstructEdgeCurve(face, pair, 0, nullptr, range, &status);
    if (c == 0) return true;
    const bool follows = FollowsSharpEdge(face, pair, c);
    TK_ENTITY_delete(1, &c);
    return !follows;
}

}  // namespace

bool BlendFaces::IsBlendFace(tag_t face) {
    const int kernelFace = KernelTagOf(face);
    if (kernelFace == 0) return false;
    return Remembered(&BodyTopologyIndex::isBlend, kernelFace,
                      [kernelFace] { return Orvo::ModlDirect::FindUtils::IsBlend(kernelFace); });
}

void BlendFaces::FindBlendUnders(tag_t face, std::vector<tag_t>& unders) {
    if (!IsBlendFace(face)) return;
    const int kernelFace = KernelTagOf(face);
    const std::vector<int> found = Remembered(&BodyTopologyIndex::blendUnders, kernelFace, [kernelFace] {
        std::vector<int> list;
        TK_FACE_find_blend_unders_r_s result{};
        if (TK_FACE_find_blend_unders(kernelFace, &kUndersOptions, &result) != TK_ERROR_no_errors) return list;
        for (int g = 0; g < result.n_groups; ++g)
            for (int i = 0; i < result.groups[g].n_faces; ++i) list.push_back(result.groups[g].faces[i]);
        TK_FACE_find_blend_unders_r_f(&result);
        return list;
    });
    // Every under, also one without a host face (0), as the record lists it.
    for (int k : found) unders.push_back(HostTagOf(k));
}

void BlendFaces::FindNonBlendUnders(tag_t face, std::vector<tag_t>& blends, std::vector<tag_t>& nonBlends,
                                    CharacterTest test) {
    if (!IsBlendFace(face)) return;
    if (IsCharacterBlend(face, test)) {
        nonBlends.push_back(face);
        return;
    }
    blends.push_back(face);
    std::vector<tag_t> unders;
    FindBlendUnders(face, unders);
    for (tag_t u : unders) {
        // "Known" covers the blends walked so far only: a non-blend face met
        // twice is appended twice (the evaluation keeps distinct surfaces).
        const bool known = Contains(blends, u);
        if (known) continue;
        if (!IsBlendFace(u) || IsCharacterBlend(u, test))
            nonBlends.push_back(u);
        else
            FindNonBlendUnders(u, blends, nonBlends, test);
    }
}

tag_t BlendFaces::FindUnderForConstructionFace(tag_t blend, tag_t face) {
    std::vector<tag_t> blends{blend}, nonBlends, unders;
    FindBlendUnders(blend, unders);
    for (tag_t u : unders) {
        if (!IsBlendFace(u)) continue;
        blends.push_back(u);
        FindNonBlendUnders(u, blends, nonBlends);
        if (Contains(nonBlends, face)) return u;
    }
    return NULL_TAG;
}

int BlendFaces::FindFacesUniquePkSurfs(int count, const tag_t* faces, tag_t** unique) {
    std::vector<int> surfaces;
    std::vector<tag_t> kept;
    for (int i = 0; i < count; ++i) {
        const int s = KernelSurfaceOfFace(faces[i]);
        if (s == 0 || std::find(surfaces.begin(), surfaces.end(), s) != surfaces.end()) continue;
        surfaces.push_back(s);
        kept.push_back(faces[i]);
    }
    if (unique) {
        *unique = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * std::max(count, 1)));
        for (int i = 0; i < count; ++i) (*unique)[i] = i < static_cast<int>(kept.size()) ? kept[i] : NULL_TAG;
    }
    return static_cast<int>(kept.size());
}

std::vector<tag_t> BlendFaces::FindConstructionFaceCandidates(tag_t blend, CharacterTest test) {
    std::vector<tag_t> blends, candidates;
    FindNonBlendUnders(blend, blends, candidates, test);
    if (candidates.size() < 2) RaiseVirtualBlendError(kVirtualBlendNotTangent);
    if (candidates.size() > 2 && CountDistinctSurfaces(candidates) > 2) RaiseVirtualBlendError(kVirtualBlendCorner);
    return candidates;
}

double BlendFaces::FindBlendRadius(tag_t face) {
    const int surface = KernelSurfaceOfFace(face);
    switch (ClassOf(surface)) {
    case TK_CLASS_cyl: {
        TK_CYL_sf_s sf{};
        return TK_CYL_ask(surface, &sf) == TK_ERROR_no_errors ? sf.radius : 0.0;
    }
    case TK_CLASS_sphere: {
        TK_SPHERE_sf_s sf{};
        return TK_SPHERE_ask(surface, &sf) == TK_ERROR_no_errors ? sf.radius : 0.0;
    }
    case TK_CLASS_torus: {
        TK_TORUS_sf_s sf{};
        return TK_TORUS_ask(surface, &sf) == TK_ERROR_no_errors ? sf.minor_radius : 0.0;
    }
    case TK_CLASS_blend: {
        TK_BLENDSF_sf_s sf{};
        if (TK_BLENDSF_ask(surface, &sf) != TK_ERROR_no_errors) return 0.0;
        if (sf.spine) TK_ENTITY_delete(1, &sf.spine);
        // The larger by signed comparison, then its size.
        return std::fabs(std::max(sf.radii[0], sf.radii[1]));
    }
    default: return 0.0;
    }
}

bool BlendFaces::IsBlendPeriodic(tag_t face) {
    if (!IsBlendFace(face)) return false;
    const int kernelFace = KernelTagOf(face);
    return Remembered(&BodyTopologyIndex::periodicBlend, kernelFace, [kernelFace] {
        int nEdges = 0;
        int* edges = nullptr;
        if (TK_FACE_ask_edges(kernelFace, &nEdges, &edges) == TK_ERROR_no_errors && nEdges == 2) {
            bool vertexFree = true;
            for (int i = 0; i < 2; ++i) {
                int vertices[2] = {0, 0};
                TK_EDGE_ask_vertices(edges[i], vertices);
                if (vertices[0] || vertices[1]) vertexFree = false;
            }
            if (vertexFree) {
                TK_MEMORY_free(edges);
                return true;
            }
        }
        TK_MEMORY_free(edges);
        int nLoops = 0;
        int* loops = nullptr;
        if (TK_FACE_ask_loops(kernelFace, &nLoops, &loops) != TK_ERROR_no_errors) return false;
        int winding = 0;
        for (int i = 0; i < nLoops; ++i) {
            int type = 0;
            if (TK_LOOP_ask_type(loops[i], &type) == TK_ERROR_no_errors && type == TK_LOOP_type_winding) ++winding;
        }
        TK_MEMORY_free(loops);
        return winding == 2;
    });
}

bool BlendFaces::IsCornerBlend(tag_t face, bool* isBlend) {
    *isBlend = false;
    // A face with a live kernel face that is a blend (the blend test asks
    // whether the kernel face lives).
    if (face == NULL_TAG || !IsBlendFace(face)) return false;
    *isBlend = true;
    std::vector<tag_t> unders;
    FindBlendUnders(face, unders);
    if (CountDistinctSurfaces(unders) > 2) return true;
    std::vector<tag_t> blends, nonBlends;
    FindNonBlendUnders(face, blends, nonBlends);
    return nonBlends.size() >= 3 && CountDistinctSurfaces(nonBlends) > 2;
}

bool BlendFaces::IsCharacterBlend(tag_t face, CharacterTest test) {
    if (face == NULL_TAG) return false;
    std::vector<tag_t> unders;
    FindBlendUnders(face, unders);
    if (CountDistinctSurfaces(unders) >= 3) return false;
    const bool boundary = test == CharacterTest::WithBoundary;
    if (unders.empty()) return boundary && BoundaryMakesCharacterBlend(face, unders);
    // Two blends built on each other list each other among their unders.
    bool mutual = false;
    for (tag_t q : unders) {
        if (!IsBlendFace(q)) continue;
        std::vector<tag_t> qUnders;
        FindBlendUnders(q, qUnders);
        if (Contains(qUnders, face)) {
            mutual = true;
            break;
        }
    }
    if (!mutual) return boundary && BoundaryMakesCharacterBlend(face, unders);
    // The larger of the two (or either of two equal ones) is the character
    // blend; an unknown radius of the face counts as the larger.
    const double ra = FindBlendRadius(face);
    for (tag_t q : unders) {
        if (!IsBlendFace(q)) continue;
        const double rq = FindBlendRadius(q);
        const bool passes = std::fabs(ra) <= kBlendTolerance ||
                            (std::fabs(rq) > kBlendTolerance && ra > rq - kBlendTolerance);
        if (!passes) return false;
    }
    return true;
}

bool BlendFaces::IsConnectedBlend(tag_t face) {
    if (face == NULL_TAG) return false;
    const std::vector<tag_t> construction = ConstructionEdges(face);
    bool connected = false;
    for (tag_t edge : HostEdgesOfFace(face)) {
        if (Contains(construction, edge)) continue;
        for (tag_t c : HostFacesOfEdge(edge)) {
            if (c == face) continue;
            if (IsBlendFace(c) && !EdgeIsConstructionEdge(edge, c)) {
                connected = true;
                break;
            }
        }
        if (connected) break;
    }
    return connected;
}

bool BlendFaces::IsConnectedBlend(tag_t face, tag_t other) {
    if (face == NULL_TAG || other == NULL_TAG) return false;
    // Both must be blends: a face without a kernel face is none either.
    if (!IsBlendFace(face) || !IsBlendFace(other)) return false;
    const std::vector<tag_t> shared = CommonEdges(face, other);
    bool smooth = !shared.empty();
    const double tolerance = AngularToleranceRadians();
    for (std::size_t i = 0; i < shared.size() && smooth; ++i) {
        TK_LOGICAL_t isSmooth = 0;
        const int kernelEdge = KernelTagOf(shared[i]);
        if (kernelEdge == 0 || TK_EDGE_is_smooth(kernelEdge, tolerance, &isSmooth) != TK_ERROR_no_errors || !isSmooth)
            smooth = false;
    }
    return smooth;
}

bool BlendFaces::EdgeIsConstructionEdge(tag_t edge, tag_t blend) { return Contains(ConstructionEdges(blend), edge); }

// A plain list: the tests within the family ask it without making and
// deleting an undoable set each time.
std::vector<tag_t> BlendFaces::CommonEdges(tag_t first, tag_t second) {
    // Met in kernel tags: only the common edges are looked up as host edges.
    return HostTagsOf(CommonKernelEdges(first, second));
}

void BlendFaces::AddCommonEdges(tag_t first, tag_t second, Orvo::OM::Set* set) {
    for (tag_t e : CommonEdges(first, second)) OM_insert_into_tag_set(set, e);
}

}  // namespace Orvo::WireFrame
