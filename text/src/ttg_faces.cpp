// Text on faces: the base curve as the section of faces by a plane, and the
// projection of the characters' curves onto faces.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bodydata/ki.h"
#include "bodydata/ki_plane.h"
#include "calculus/evaluator.h"
#include "core/es_plane.h"
#include "docu/update.h"
#include "docusolid/collector.h"
#include "docusolid/section_loops.h"
#include "docutools/docutools.h"
#include "docutools/kernel_edge_curve.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "solidshape/cproj.h"
#include "solidshape/crv_join.h"
#include "solidshape/secsrf.h"
#include "text/ttg.h"
#include "timeline/fref_face.h"
#include "ttg_internal.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Text::DeleteCurves;

// A curve this close to the plane's point holds it, and a tangent whose dot
// with the reference direction is below this runs against it: the fixed
// limit of the placements.
constexpr double kFacesTolerance = 1e-10;
// The automatic join of a character's curves.
constexpr int kJoinAutomatic = 2;

[[noreturn]] void Raise(int code, const char* text) { ERROR_raise(__FILE__, __LINE__, code, "%s", text); }

// Kernel entities made for one computation, deleted with the object (also when
// an error leaves the function).
class KernelTemporaries {
public:
    KernelTemporaries() = default;
    KernelTemporaries(const KernelTemporaries&) = delete;
    KernelTemporaries& operator=(const KernelTemporaries&) = delete;
    ~KernelTemporaries() {
        for (int tag : m_tags) {
            // An entity already gone (a plane the imprint consumed) is no error here.
            const int gone = KI_ERROR_wrong_entity;
            KI_error_vset_hit_list(1, &gone);
            KI_delent(1, &tag);
        }
    }
    void Add(int tag) {
        if (tag != 0) m_tags.push_back(tag);
    }

private:
    std::vector<int> m_tags;
};

// Curves made for one computation: logged for deletion when the object goes,
// unless they are kept, and deleted at once outside an update (inside one, at
// its end).
class TemporaryCurves {
public:
    TemporaryCurves() = default;
    TemporaryCurves(const TemporaryCurves&) = delete;
    TemporaryCurves& operator=(const TemporaryCurves&) = delete;
    ~TemporaryCurves() {
        // Deleting cannot raise out of a destructor: curves that cannot be
        // deleted now stay logged for deletion at the next update.
        try {
            DeleteNow();
        } catch (...) {
        }
    }
    void Add(tag_t curve) { m_curves.push_back(curve); }
    const std::vector<tag_t>& Curves() const { return m_curves; }
    void DeleteNow() {
        if (m_curves.empty()) return;
        DeleteCurves(m_curves);
        m_curves.clear();
        UPDATE_do_delete_if_no_update();
    }
    // Hands the curves over to the caller: they are no longer deleted.
    std::vector<tag_t> Keep() { return std::move(m_curves); }

private:
    std::vector<tag_t> m_curves;
};

// The kernel faces of face references: each reference's face and its kernel
// face. A reference that names no face cannot be sewn, so the faces cannot be.
std::vector<int> KernelFaces(const std::vector<tag_t>& references) {
    std::vector<int> faces;
    for (tag_t reference : references) {
        const tag_t face = FREF_ask_zw_eid(reference);
        const int kernelFace = face != NULL_TAG ? ES_solid_ask_tavrid_tag(face) : 0;
        if (kernelFace == 0) Raise(TTG_ERR_SEW_FACES, "A face reference names no face to sew.");
        faces.push_back(kernelFace);
    }
    return faces;
}

// The faces sewn into one sheet body, which `temporaries` deletes.
int SewnSheet(const std::vector<int>& faces, double tolerance, KernelTemporaries& temporaries) {
    if (faces.empty()) Raise(TTG_ERR_SEW_FACES, "No face to sew.");
    int sheet = 0, sheets = 0;
    if (SECSRF__mk_sewed_sheet(static_cast<int>(faces.size()), faces.data(), tolerance, &sheet, &sheets) != 0 ||
        sheet == 0)
        Raise(TTG_ERR_SEW_FACES, "The faces cannot be sewn into one sheet.");
    temporaries.Add(sheet);
    return sheet;
}

void Negate(double v[3]) {
    for (int i = 0; i < 3; ++i) v[i] = -v[i];
}

// Where the section curve starts: the first curve closer to the point than the
// tolerance, at its closest point, along its unit tangent there (turned to the
// reference direction); failing that, the first curve's start and tangent.
struct Start {
    tag_t curve = NULL_TAG;
    double point[3] = {0, 0, 0};
    double direction[3] = {0, 0, 0};
};

Start StartOfSection(const std::vector<tag_t>& curves, const double point[3], const double* reference,
                     double tolerance) {
    Start start;
    for (tag_t curve : curves) {
        EVC_scoped_curve evaluator{EVC_initialize(curve)};
        double t = 0.0, closest[3], d[6];
        if (!evaluator.curve || !EVC_closest_on_range(em015a(point, evaluator.curve, 0, 0.0, 0, &t, closest))) continue;
        if (!(Orvo::Math::Distance(point, closest) < tolerance - kFacesTolerance)) continue;
        if (EVC_evaluate(evaluator.curve, 1, t, d) != 0 ||
            !Orvo::Math::Unit(d + 3, Orvo::Numera::kZeroVectorTolerance, start.direction))
            continue;
        start.curve = curve;
        std::copy(closest, closest + 3, start.point);
        if (reference != nullptr && Orvo::Math::Dot(start.direction, reference) < kFacesTolerance)
            Negate(start.direction);
        return start;
    }
    EVC_scoped_curve evaluator{EVC_initialize(curves.front())};
    double limits[2], d[6];
    if (evaluator.curve) EVC_ask_curve_limits(evaluator.curve, limits);
    if (!evaluator.curve || EVC_evaluate(evaluator.curve, 1, limits[0], d) != 0)
        Raise(TTG_ERR_NO_SECTION_CURVE, "The section curve cannot be evaluated.");
    start.curve = curves.front();
    std::copy(d, d + 3, start.point);
    Orvo::Math::Unit(d + 3, Orvo::Numera::kZeroVectorTolerance, start.direction);
    return start;
}

// The curves of the kernel edges; none at all when one edge fails to convert
// (the ones made before it are deleted).
void CurvesOfEdges(const TK_ENTITY_t* edges, int count, double tolerance, TemporaryCurves& curves) {
    for (int i = 0; i < count; ++i) {
        tag_t curve = NULL_TAG;
        if (kfp_ps_edge(edges[i], tolerance, &curve) != 0) {
            curves.DeleteNow();
            return;
        }
        curves.Add(curve);
    }
}

// The curves of one curve's projection onto the sheet, each once.
std::vector<tag_t> ProjectionOf(tag_t curve, int sheet, double tolerance) {
    int wire = 0, count = 0;
    int* edges = nullptr;
    std::vector<tag_t> made;
    if (CPROJ_normal_body(curve, sheet, tolerance * pxsfac.part_to_kernel, &wire, &count, &edges) != 0) return made;
    KernelTemporaries temporaries;
    temporaries.Add(wire);
    for (int i = 0; i < count; ++i) {
        tag_t projected = NULL_TAG;
        if (kfp_ps_edge(edges[i], tolerance, &projected) == 0 && projected != NULL_TAG &&
            std::find(made.begin(), made.end(), projected) == made.end())
            made.push_back(projected);
    }
    TK_MEMORY_free(edges);
    return made;
}

// The segments of a character that open its contours (the first one always).
std::vector<int> ContourStarts(const TTG_character_t& character) {
    std::vector<int> starts;
    for (int s = 0; character.segments != nullptr && s < character.num_segments; ++s) {
        const TTG_segment_t* segment = character.segments[s];
        if (segment == nullptr) continue;
        const bool opens = segment->data != nullptr && segment->data->point_types[0] == TTG_POINT_CONTOUR_START;
        if (opens || starts.empty()) starts.push_back(s);
    }
    return starts;
}

// Gives a segment its new output list; earlier outputs other than the master
// are deleted (the new outputs are curves just made, never among them).
void ReplaceOutputs(TTG_segment_t& segment, const std::vector<tag_t>& outputs, std::vector<tag_t>& doomed) {
    const bool alias = segment.output_curves == &segment.master_curve;
    for (int i = 0; !alias && segment.output_curves != nullptr && i < segment.num_output_curves; ++i) {
        const tag_t old = segment.output_curves[i];
        if (old != segment.master_curve) doomed.push_back(old);
    }
    if (!alias) SM_free(segment.output_curves);
    segment.output_curves = nullptr;
    segment.num_output_curves = static_cast<int>(outputs.size());
    if (outputs.empty()) return;
    segment.output_curves = static_cast<tag_t*>(SM_alloc_persistent(outputs.size() * sizeof(tag_t)));
    std::copy(outputs.begin(), outputs.end(), segment.output_curves);
}

}  // namespace

void TTG_PL_create_intersection_curve(tag_t collector, tag_t plane, const double point[3],
                                      const double* reference_direction, const double normal[3], double tolerance,
                                      double second_tolerance, CALC_CURVE_struct_s** curve) {
    *curve = nullptr;
    double origin[3], axis[3];
    if (plane != NULL_TAG) {
        double data[6];
        ES_ask_plane_data(plane, data);
        std::copy(data, data + 3, origin);
        std::copy(data + 3, data + 6, axis);
    } else {
        if (point == nullptr || normal == nullptr) Raise(TTG_ERR_INVALID_INPUT, "The cutting plane is not given.");
        std::copy(point, point + 3, origin);
        std::copy(normal, normal + 3, axis);
    }
    const double tolerances[2] = {tolerance, second_tolerance};
    if (!Orvo::Math::AllFinite(origin, 3) || !Orvo::Math::AllFinite(axis, 3) || !Orvo::Math::AllFinite(tolerances, 2) ||
        !(tolerance > 0.0) || !(second_tolerance > 0.0) ||
        (reference_direction != nullptr && !Orvo::Math::AllFinite(reference_direction, 3)))
        Raise(TTG_ERR_INVALID_INPUT, "The section of the faces is given values that are not finite.");

    TemporaryCurves curves;
    {
        KernelTemporaries temporaries;
        const int sheet = SewnSheet(KernelFaces(SC_collector_ask_face_refs(collector)), tolerance, temporaries);
        double kernelOrigin[3];
        for (int i = 0; i < 3; ++i) kernelOrigin[i] = origin[i] * pxsfac.part_to_kernel;
        int kernelPlane = 0;
        const int refused[] = {KI_ERROR_bad_point, KI_ERROR_no_geometry};
        KI_error_vset_hit_list(2, refused);
        if (KI_crplsu(kernelOrigin, axis, &kernelPlane) != KI_ERROR_none)
            Raise(TTG_ERR_NO_SECTION_CURVE, "The cutting plane has no normal.");
        temporaries.Add(kernelPlane);
        int count = 0;
        TK_ENTITY_t* edges = nullptr;
        if (TK_BODY_imprint_plane(sheet, kernelPlane, &count, &edges) != TK_ERROR_no_errors)
            Raise(TTG_ERR_NO_SECTION_CURVE, "The plane cannot be imprinted on the faces.");
        CurvesOfEdges(edges, count, tolerance, curves);
        TK_MEMORY_free(edges);
    }
    if (curves.Curves().empty()) Raise(TTG_ERR_NO_SECTION_CURVE, "The plane does not cut the faces.");

    const Start start = StartOfSection(curves.Curves(), origin, reference_direction, tolerance);
    if (SC_create_curve_from_wires(static_cast<int>(curves.Curves().size()), curves.Curves().data(), start.curve,
                                   start.point, start.direction, tolerance, second_tolerance, curve) != 0)
        Raise(TTG_ERR_NO_SECTION_CURVE, "The section curves cannot be joined into one curve.");
}

void TTG_PL_project_characters(int num_faces, const tag_t* faces, const double tolerances[2],
                               const TTG_PL_char_placement_t* placements, TTG_client_data_t* client, bool join) {
    (void)placements;
    if (num_faces < 0 || (num_faces > 0 && faces == nullptr) || tolerances == nullptr ||
        !Orvo::Math::AllFinite(tolerances, 2) || !(tolerances[0] > 0.0) || client == nullptr)
        Raise(TTG_ERR_INVALID_INPUT, "The projection of the text is given values that are not usable.");
    KernelTemporaries temporaries;
    const int sheet = SewnSheet(KernelFaces(std::vector<tag_t>(faces, faces + num_faces)), tolerances[0], temporaries);

    // The new output list of every segment with a master, worked out before
    // any record changes.
    struct Assignment {
        TTG_segment_t* segment;
        std::vector<tag_t> outputs;
    };
    std::vector<Assignment> assignments;
    TemporaryCurves made;
    for (int c = 0; client->characters != nullptr && c < client->num_characters; ++c) {
        TTG_character_t& character = client->characters[c];
        std::vector<TTG_segment_t*> segments;
        std::vector<tag_t> masters;
        for (int s = 0; character.segments != nullptr && s < character.num_segments; ++s) {
            TTG_segment_t* segment = character.segments[s];
            if (segment == nullptr || segment->master_curve == NULL_TAG) continue;
            segments.push_back(segment);
            masters.push_back(segment->master_curve);
        }
        if (masters.empty()) continue;
        std::vector<tag_t> sources = masters;
        TemporaryCurves joined;
        if (join) {
            int count = 0;
            tag_t* curves = nullptr;
            if (CRV_JOIN_auto_v17_join_cvs(static_cast<int>(masters.size()), masters.data(), kJoinAutomatic, tolerances,
                                           &count, &curves) == 0) {
                sources.assign(curves, curves + count);
                for (tag_t curve : sources) joined.Add(curve);
            }
            SM_free(curves);
        }
        std::vector<std::vector<tag_t>> projections;
        for (tag_t source : sources) {
            projections.push_back(ProjectionOf(source, sheet, tolerances[0]));
            for (tag_t curve : projections.back()) made.Add(curve);
        }
        for (TTG_segment_t* segment : segments) assignments.push_back({segment, {}});
        Assignment* first = &assignments[assignments.size() - segments.size()];
        if (joined.Curves().empty()) {
            // Curve i is the master of segment i.
            for (std::size_t i = 0; i < segments.size(); ++i) first[i].outputs = projections[i];
            continue;
        }
        // A joined curve stands for a contour: its projection goes to the
        // contour's first segment. Contours that did not join one to one give
        // all their projections to the character's first segment.
        const std::vector<int> starts = ContourStarts(character);
        const bool oneToOne = starts.size() == projections.size();
        for (std::size_t j = 0; j < projections.size(); ++j) {
            TTG_segment_t* target = oneToOne ? character.segments[starts[j]] : segments.front();
            for (std::size_t i = 0; i < segments.size(); ++i)
                if (segments[i] == target)
                    first[i].outputs.insert(first[i].outputs.end(), projections[j].begin(), projections[j].end());
        }
    }
    const bool any = std::any_of(assignments.begin(), assignments.end(),
                                 [](const Assignment& a) { return !a.outputs.empty(); });
    if (!any) Raise(TTG_ERR_NOTHING_PROJECTED, "No curve of the text projects onto the faces.");
    made.Keep();
    std::vector<tag_t> doomed;
    for (Assignment& a : assignments) ReplaceOutputs(*a.segment, a.outputs, doomed);
    DeleteCurves(doomed);
}
