// Trimming curves against boundaries, in the active sketch with their symmetric
// twins: the requests, the symmetry walk, the matching of curve twins with
// boundary twins, and the trims with one and with two boundaries.
#include "curves/sketch_trim.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/es_line.h"
#include "core/undoable.h"
#include "curves/curve_list.h"
#include "docu/update.h"
#include "docutools/crvtrm.h"
#include "instances/occ.h"
#include "calculus/evaluator.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/cs2.h"
#include "planar/sketch.h"
#include "planar/sketch_members.h"
#include "show/show.h"
#include "show/view_clipping.h"
#include "show/work_view.h"

namespace {

using Orvo::Math::AllFinite;

// Results of the steps below (crvtrm's statuses and the walk's own).
constexpr int kNoSymmetry = CRVTRM_NO_CROSSING;       // 10: the walk found no partner
constexpr int kMissingBoundary = CRVTRM_NO_BOUNDARY;  // 11
constexpr int kNoCurveHandle = CRVTRM_REFUSED;        // 12
// Levels of the symmetry walk: what the partners found stand for.
constexpr int kLevelBoundary1 = 1;
constexpr int kLevelBoundary2 = 2;
constexpr int kLevelCurve = 3;
// Two mirrored help points are one point when their squared distance is at
// most this: both are the same point mirrored about the same line by the same
// operations, so they agree to rounding.
constexpr double kSamePointSquared = 1e-20;
// Ends of trimmed curves within this distance of other ends of the sketch are
// made coincident: the trim puts them on the boundary exactly.
constexpr double kCoincidentTolerance = 1e-10;
// The integer datum logged with a trimmed sketch curve (the sketch edit's key).
constexpr int kSketchEditAppData = 3;

// A curve handle owned by one request and freed once with it.
struct HandleFree {
    void operator()(CURVE_INFO* info) const { curve_info_free(&info); }
};
using Handle = std::unique_ptr<CURVE_INFO, HandleFree>;

Handle Open(tag_t tag) { return Handle(tag != NULL_TAG ? curve_info_initialize(tag) : nullptr); }
Handle Copy(const Handle& handle) { return Handle(handle ? curve_info_copy(handle.get()) : nullptr); }

struct Boundary {
    Handle handle;
    double pick[3] = {0, 0, 0};
    double help[3] = {0, 0, 0};
    tag_t tag = NULL_TAG;
    int flag = 0;  // the caller's: set when the trim edits the boundary too
};

// One curve to trim. The user's request comes first; each twin records the
// symmetry line it was mirrored about and the request it was mirrored from.
// Points are absolute coordinates.
struct Request {
    tag_t line = NULL_TAG;
    // The partner the walk found, in the slot of its level, with the mirrored points.
    Handle partnerCurve, partnerBoundary1, partnerBoundary2;
    double mirroredPick[3] = {0, 0, 0};
    double mirroredHelp1[3] = {0, 0, 0};
    double mirroredHelp2[3] = {0, 0, 0};
    // What crvtrm is given.
    double pick[3] = {0, 0, 0};
    Handle curve;
    tag_t curveTag = NULL_TAG;
    int nBoundaries = 0;
    Boundary boundaries[2];
    int options[2] = {0, 0};
    // crvtrm's answer: the trimmed curve, the changed boundaries, the new piece.
    int status = 0;
    tag_t results[4] = {NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG};
    const Request* parent = nullptr;
};
using RequestList = std::vector<std::unique_ptr<Request>>;

void Copy3(const double from[3], double to[3]) { std::copy(from, from + 3, to); }

void MapPoint(const double matrix[9], const double p[3], double out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = Orvo::Math::Dot(matrix + 3 * r, p);
}

// The visited set of one walk: made for the walk and deleted when it ends,
// however it ends.
class Visited {
public:
    Visited() : m_set(OM_create_tag_set()) {}
    ~Visited() { OM_delete_object(m_set); }
    Visited(const Visited&) = delete;
    Visited& operator=(const Visited&) = delete;
    bool Contains(tag_t tag) const { return OM_is_in_set(m_set, tag); }
    void Insert(tag_t tag) { OM_insert_into_tag_set(m_set, tag); }

private:
    Orvo::OM::Set* m_set;
};

struct Partner {
    tag_t line;
    tag_t partner;
};

// The symmetric partners of a curve: for each symmetry (class 2, type 13) on it
// whose geometry has more than one entry, the line is the second entry and the
// partner the entry that is not the curve.
std::vector<Partner> AskSymmetricPartners(tag_t sketch, tag_t curve) {
    std::vector<Partner> partners;
    if (!SKET_ask_is_member_of_sketch(sketch, curve)) return partners;
    int count = 0;
    tag_t* constraints = nullptr;
    SKET_ask_con_of_geom(curve, SKET_CON_CLASS_pairing, &count, &constraints);
    for (int i = 0; i < count; ++i) {
        int conClass = 0, type = 0;
        if (!SKET_ask_con_type(constraints[i], &conClass, &type) || type != SKET_CON_symmetric) continue;
        int n = 0;
        tag_t* geometry = nullptr;
        SKET_ask_geom_of_con(constraints[i], &n, &geometry);
        if (n > 1) {
            const tag_t line = geometry[1];
            tag_t partner = NULL_TAG;
            for (int j = 0; j < n; ++j)
                if (j != 1 && geometry[j] != curve) partner = geometry[j];
            if (partner != NULL_TAG) partners.push_back({line, partner});
        }
        SM_free(geometry);
    }
    SM_free(constraints);
    return partners;
}

// The mirror of an absolute point about a symmetry line of the sketch: into the
// sketch's coordinates, mirrored in its plane, and back.
void MirrorPoint(tag_t sketch, tag_t line, const double point[3], double mirrored[3]) {
    double ends[6], matrix[9], origin[3];
    ES_ask_coordinates_of_line(line, ends);
    CS2_ask_cs_csys_data(SKET_ask_cs_of_sketch(sketch), matrix, origin);
    auto toSketch = [&](const double p[3], double q[3]) {
        const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        MapPoint(matrix, d, q);
    };
    double start[3], end[3], local[3], image[3];
    toSketch(ends, start);
    toSketch(ends + 3, end);
    toSketch(point, local);
    CS2_util_symmetry_point(start, end, local, image);
    for (int r = 0; r < 3; ++r)
        mirrored[r] = origin[r] + matrix[r] * image[0] + matrix[3 + r] * image[1] + matrix[6 + r] * image[2];
}

// The symmetry walk from `start` at a level, with its three points (the pick and
// two help points): every partner not yet visited becomes a request of `list`
// and the walk goes on from it with the mirrored points. 10 when the start has
// no partner, else 0.
int CollectSymmetricTwins(tag_t sketch, tag_t start, int level, const double points[3][3], const Request* from,
                          RequestList& list, Visited& visited) {
    visited.Insert(start);
    const std::vector<Partner> partners = AskSymmetricPartners(sketch, start);
    if (partners.empty()) return kNoSymmetry;
    int result = 0;
    for (const Partner& p : partners) {
        if (result != 0) break;
        if (visited.Contains(p.partner) || !TAG_ask_pointer_of_tag(p.partner)) continue;
        visited.Insert(p.partner);
        auto request = std::make_unique<Request>();
        request->line = p.line;
        request->parent = from;
        double mirrored[3][3];
        for (int i = 0; i < 3; ++i) MirrorPoint(sketch, p.line, points[i], mirrored[i]);
        switch (level) {
        case kLevelCurve:
            request->partnerCurve = Open(p.partner);
            Copy3(mirrored[1], request->mirroredHelp1);
            Copy3(mirrored[2], request->mirroredHelp2);
            break;
        case kLevelBoundary1:
            request->partnerBoundary1 = Open(p.partner);
            Copy3(mirrored[1], request->mirroredHelp1);
            break;
        case kLevelBoundary2:
            request->partnerBoundary2 = Open(p.partner);
            Copy3(mirrored[1], request->mirroredHelp2);
            break;
        default: ERROR_internal(__FILE__, __LINE__, "invalid interation level");
        }
        Copy3(mirrored[0], request->mirroredPick);
        const Request* made = request.get();
        list.push_back(std::move(request));
        result = CollectSymmetricTwins(sketch, p.partner, level, mirrored, made, list, visited);
    }
    return result;
}

// A top-level walk with its own visited set.
int Walk(tag_t sketch, tag_t start, int level, const double points[3][3], const Request* from, RequestList& list) {
    Visited visited;
    return CollectSymmetricTwins(sketch, start, level, points, from, list, visited);
}

bool SamePoint(const double a[3], const double b[3]) { return Orvo::Math::Distance2(a, b) <= kSamePointSquared; }

// The twin's boundary from a boundary twin: a copy of its handle (each request
// owns its own), its mirrored pick and help point. Mirrored requests carry no
// caller's flag and count as having it set.
void TakeBoundary(Boundary& boundary, const Handle& handle, const double pick[3], const double help[3]) {
    boundary.handle = Copy(handle);
    boundary.tag = handle ? handle->eid : NULL_TAG;
    Copy3(pick, boundary.pick);
    Copy3(help, boundary.help);
    boundary.flag = 1;
}

void TakeOwnCurve(Request& twin) {
    if (!twin.curve && twin.partnerCurve) {
        twin.curve = std::move(twin.partnerCurve);
        twin.curveTag = twin.curve->eid;
    }
    Copy3(twin.mirroredPick, twin.pick);
}

// ---- Obsolete constraints, edits and regeneration -------------------------------------

void DeleteObsoleteConstraints(tag_t sketch, tag_t geometry) {
    int count = 0;
    tag_t* constraints = nullptr;
    SKET_ask_con_of_geom(geometry, SKET_CON_CLASS_ordinary, &count, &constraints);
    for (int i = 0; i < count; ++i) {
        int conClass = 0, type = 0;
        SKET_ask_con_type(constraints[i], &conClass, &type);
        if (SKET_ask_con_deletable_for_trim(constraints[i], type, geometry, 0, sketch))
            SKET_delete_con_tag(constraints[i]);
    }
    SM_free(constraints);
}

void DeleteObsoleteOf(tag_t sketch, const Request& request) {
    if (request.curve) DeleteObsoleteConstraints(sketch, request.curveTag);
    for (int i = 0; i < request.nBoundaries; ++i)
        if (request.boundaries[i].flag && request.boundaries[i].tag != NULL_TAG)
            DeleteObsoleteConstraints(sketch, request.boundaries[i].tag);
}

// Redraws a trimmed sketch curve, re-reads it into the active sketch's
// coordinate system and logs it for update.
void RegenSketchCurve(tag_t curve) {
    if (curve == NULL_TAG) return;
    DSS_REGEN_regen_object(curve);
    CS2_reread_geom(SKET_ask_cs_of_sketch(SKET_ask_active_sketch()), curve);
    UPDATE_log_entity_changed(curve);
    UPDATE_log_entity_int_app_data(curve, kSketchEditAppData, 0);
}

bool Boundary1Changed(int status) {
    return status == CRVTRM_CURVE_AND_BOUNDARY_1 || status == CRVTRM_CURVE_AND_BOUNDARIES;
}
bool Boundary2Changed(int status) {
    return status == CRVTRM_CURVE_AND_BOUNDARIES || status == CRVTRM_CURVE_AND_BOUNDARY_2;
}
bool Trimmed(int status) { return status >= CRVTRM_CURVE && status <= CRVTRM_CURVE_AND_BOUNDARY_2; }

// Calls crvtrm for a request: its points in the active view's coordinates.
int CallCrvtrm(Request& request, const double view[9]) {
    double pick[3];
    MapPoint(view, request.pick, pick);
    CRVTRM_boundary_s boundaries[2] = {};
    for (int i = 0; i < 2; ++i) {
        const Boundary& from = request.boundaries[i];
        boundaries[i].handle = from.handle.get();
        MapPoint(view, from.pick, boundaries[i].pick);
        MapPoint(view, from.help, boundaries[i].help);
        boundaries[i].tag = from.tag;
        boundaries[i].fixed = from.flag ? 0 : 1;
    }
    crvtrm(request.curve.get(), pick, request.curveTag, request.nBoundaries, boundaries, request.options[0],
           request.options[1], request.results, &request.status);
    return request.status;
}

// Whether the mirror of curve `source` about the line has the end points of
// `target` (in either order).
bool MirrorsOnto(tag_t sketch, tag_t line, tag_t source, tag_t target) {
    double ends[2][3], mirrored[2][3], targetEnds[2][3];
    if (em20(source, ends[0], ends[1]) != 0 || em20(target, targetEnds[0], targetEnds[1]) != 0) return false;
    for (int i = 0; i < 2; ++i) MirrorPoint(sketch, line, ends[i], mirrored[i]);
    const double tol = EQ_ask_length_tolerance();
    auto near = [tol](const double a[3], const double b[3]) { return Orvo::Math::Distance(a, b) <= tol; };
    return (near(mirrored[0], targetEnds[0]) && near(mirrored[1], targetEnds[1])) ||
           (near(mirrored[0], targetEnds[1]) && near(mirrored[1], targetEnds[0]));
}

// The edits after the trims: marks, the first new piece, coincidences, the twins'
// new pieces as mirrors of their parents', and regeneration.
void EditTrimmedCurves(tag_t sketch, RequestList& list) {
    const tag_t cs = SKET_ask_cs_of_sketch(sketch);
    for (std::size_t i = 0; i < list.size(); ++i) {
        Request& r = *list[i];
        if (!Trimmed(r.status)) continue;
        SKET_edit_curve(r.curveTag);
        for (int b = 0; b < r.nBoundaries; ++b)
            if (r.boundaries[b].flag && r.boundaries[b].tag != NULL_TAG) SKET_edit_curve(r.boundaries[b].tag);
        const tag_t piece = r.results[3];
        if (i == 0 && piece != NULL_TAG) SKET_add_new_curve(sketch, piece);
        CS2_util_auto_add_coincident(cs, r.curveTag, kCoincidentTolerance);
        for (int b = 0; b < r.nBoundaries; ++b)
            if (r.boundaries[b].tag != NULL_TAG)
                CS2_util_auto_add_coincident(cs, r.boundaries[b].tag, kCoincidentTolerance);
        if (piece != NULL_TAG && r.parent && r.parent->results[3] != NULL_TAG) {
            // A twin that runs against its parent kept, as its curve, the mirror of
            // the parent's new piece, and its piece is the mirror of the parent's
            // curve: it takes the mirror of the parent's curve too, so that neither
            // part of it is lost.
            if (!MirrorsOnto(sketch, r.line, r.parent->results[3], piece) &&
                SKET_mirror_sketch(sketch, r.line, r.parent->results[0], r.curveTag) != 0)
                ERROR_internal(__FILE__, __LINE__, "unable to mirror geometry in trim");
            if (SKET_mirror_sketch(sketch, r.line, r.parent->results[3], piece) != 0)
                ERROR_internal(__FILE__, __LINE__, "unable to mirror geometry in trim");
            RegenSketchCurve(r.line);
            RegenSketchCurve(piece);
        }
        if (i == 0) RegenSketchCurve(piece);
        RegenSketchCurve(r.curveTag);
        if (Boundary1Changed(r.status)) RegenSketchCurve(r.boundaries[0].tag);
        if (Boundary2Changed(r.status)) RegenSketchCurve(r.boundaries[1].tag);
    }
}

// ---- The trims -------------------------------------------------------------------------

// Applies the trim to a list whose first request is the user's: obsolete
// constraints go, every request with a curve handle is trimmed, and the trimmed
// curves are edited into the sketch. The user's status, or the first status of 0
// or below.
int ApplyTrim(tag_t sketch, RequestList& list, const double view[9]) {
    for (const auto& r : list) DeleteObsoleteOf(sketch, *r);
    for (const auto& r : list) {
        if (!r->curve) continue;
        if (CallCrvtrm(*r, view) <= 0) return r->status;
    }
    EditTrimmedCurves(sketch, list);
    CS2_deactivate_cs();
    UPDATE_do_delete_no_update();
    SKUTIL_update_sketch(sketch);
    return list.front()->status;
}

void TwinPoints(const Request& user, double points[3][3]) {
    Copy3(user.pick, points[0]);
    Copy3(user.boundaries[0].help, points[1]);
    Copy3(user.boundaries[1].help, points[2]);
}

int TrimWithTwoBoundaries(tag_t sketch, RequestList& list, const double view[9]) {
    Request& user = *list.front();
    double points[3][3];
    TwinPoints(user, points);
    const int walked = Walk(sketch, user.curveTag, kLevelCurve, points, &user, list);
    // The walk answers 0 or 10 only.
    if (walked == kNoSymmetry) return ApplyTrim(sketch, list, view);

    RequestList boundaryTwins[2];
    for (int b = 0; b < 2; ++b) {
        const Boundary& boundary = user.boundaries[b];
        if (boundary.tag == NULL_TAG) return kMissingBoundary;
        double from[3][3] = {};
        Copy3(boundary.pick, from[0]);
        Copy3(boundary.help, from[1]);
        const int result = Walk(sketch, boundary.tag, b == 0 ? kLevelBoundary1 : kLevelBoundary2, from, &user,
                                boundaryTwins[b]);
        if (result == kNoSymmetry) return kNoSymmetry;
    }

    bool stop = false;
    for (std::size_t i = 1; i < list.size() && !stop; ++i) {
        Request& twin = *list[i];
        twin.nBoundaries = user.nBoundaries;
        std::copy(user.options, user.options + 2, twin.options);
        for (const auto& b1 : boundaryTwins[0]) {
            if (b1->line != twin.line) continue;
            const bool twinHasHandle = twin.curve || twin.partnerCurve;
            TakeOwnCurve(twin);
            if (SamePoint(b1->mirroredHelp1, twin.mirroredHelp1)) {
                TakeBoundary(twin.boundaries[0], b1->partnerBoundary1, b1->mirroredPick, b1->mirroredHelp1);
                for (const auto& b2 : boundaryTwins[1])
                    if (b2->line == twin.line && SamePoint(b2->mirroredHelp2, twin.mirroredHelp2))
                        TakeBoundary(twin.boundaries[1], b2->partnerBoundary2, b2->mirroredPick, b2->mirroredHelp2);
            }
            if (!twinHasHandle || !b1->partnerBoundary1) {
                stop = true;
                break;
            }
        }
    }
    return ApplyTrim(sketch, list, view);
}

int TrimWithOneBoundary(tag_t sketch, RequestList& list, const double view[9]) {
    Request& user = *list.front();
    std::fill(user.boundaries[1].help, user.boundaries[1].help + 3, 0.0);
    double points[3][3];
    TwinPoints(user, points);
    const int walked = Walk(sketch, user.curveTag, kLevelCurve, points, &user, list);
    if (walked != kNoSymmetry) {
        const Boundary& boundary = user.boundaries[0];
        if (boundary.tag == NULL_TAG) return kMissingBoundary;
        double from[3][3] = {};
        Copy3(boundary.pick, from[0]);
        Copy3(boundary.help, from[1]);
        RequestList boundaryTwins;
        const int result = Walk(sketch, boundary.tag, kLevelBoundary1, from, &user, boundaryTwins);
        if (result == kNoSymmetry) return kNoSymmetry;
        bool stop = false;
        for (std::size_t i = 1; i < list.size() && !stop; ++i) {
            Request& twin = *list[i];
            twin.nBoundaries = 1;
            const bool twinHasHandle = twin.curve || twin.partnerCurve;
            TakeOwnCurve(twin);
            for (const auto& b1 : boundaryTwins) {
                if (b1->line != twin.line || !SamePoint(b1->mirroredHelp1, twin.mirroredHelp1)) continue;
                TakeBoundary(twin.boundaries[0], b1->partnerBoundary1, b1->mirroredPick, b1->mirroredHelp1);
                stop = !twinHasHandle || !b1->partnerBoundary1;
                break;
            }
        }
    }
    // Every request trims with the user's flag and options.
    for (auto& r : list) {
        r->boundaries[0].flag = user.boundaries[0].flag;
        std::copy(user.options, user.options + 2, r->options);
        DeleteObsoleteOf(sketch, *r);
    }
    for (auto& r : list) {
        CS2_activate_cs_of_object(r->curveTag);
        if (r->boundaries[0].tag != NULL_TAG) CS2_activate_cs_of_object(r->boundaries[0].tag);
        if (!r->curve) return kNoCurveHandle;
        if (CallCrvtrm(*r, view) <= 0) return r->status;
    }
    EditTrimmedCurves(sketch, list);
    CS2_deactivate_cs();
    SKUTIL_update_sketch(sketch);
    return user.status;
}

tag_t PrototypeOf(tag_t tag) { return OCC_is_entity_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag; }

// The curve outside the active sketch: trimmed as it is, its new piece given to
// the curve's sketch when it has exactly one. The trimmed curve is crvtrm's
// first result (a new curve when the curve was a kernel edge); an occurrence was
// trimmed in its prototype, and its piece joins the prototype's sketch.
int TrimDirectly(Request& user, const double view[9]) {
    const int status = CallCrvtrm(user, view);
    if (status <= 0) return status;
    crvtrm_regen_entities(1, &user.results[0]);
    const tag_t piece = user.results[3];
    if (piece != NULL_TAG) {
        int found = 0;
        tag_t sketch = NULL_TAG;
        ES_find_sketch_of_member(PrototypeOf(user.curveTag), &found, &sketch);
        if (found == 1 && SKET_is_sketch(sketch)) {
            double plane[12];
            estc12(sketch, plane);
            sk_add_curve_to_sketch(sketch, PrototypeOf(piece), plane);
        }
        crvtrm_regen_entities(1, &piece);
    }
    if (Boundary1Changed(status)) crvtrm_regen_entities(1, &user.boundaries[0].tag);
    if (Boundary2Changed(status)) crvtrm_regen_entities(1, &user.boundaries[1].tag);
    return status;
}

int ErrorOf(int status) {
    if (status == CRVTRM_NO_CROSSING) return CRVTRM_ERR_no_symmetric_partner;
    if (status == CRVTRM_NO_BOUNDARY) return CRVTRM_ERR_boundary_missing;
    if (status == CRVTRM_REFUSED || status <= 0) return CRVTRM_ERR_trim_failed;
    return 0;
}

bool Usable(const CRVTRM_info_s* info) { return info && AllFinite(info->pick, 3) && AllFinite(info->help_point, 3); }

void FillBoundary(Boundary& boundary, const CRVTRM_info_s& info) {
    boundary.handle = Open(info.curve);
    boundary.tag = info.curve;
    Copy3(info.pick, boundary.pick);
    Copy3(info.help_point, boundary.help);
    boundary.flag = info.flag ? 1 : 0;
}

}  // namespace

void CRVTRM_trim_sketch_curves(const CRVTRM_info_s* curve, int n_boundaries, const CRVTRM_info_s* boundary1,
                               const CRVTRM_info_s* boundary2, int option1, int option2, tag_t* trimmed,
                               tag_t* new_piece, int* error) {
    if (trimmed) *trimmed = NULL_TAG;
    if (new_piece) *new_piece = NULL_TAG;
    int code = 0;
    if (!curve || !Usable(curve) || (n_boundaries != 1 && n_boundaries != 2))
        code = CRVTRM_ERR_trim_failed;
    else if (!boundary1 || (n_boundaries == 2 && !boundary2))
        code = CRVTRM_ERR_boundary_missing;
    else if (!Usable(boundary1) || (n_boundaries == 2 && !Usable(boundary2)))
        code = CRVTRM_ERR_trim_failed;
    if (code != 0) {
        if (error) *error = code;
        return;
    }

    double view[9];
    DSS_VIEW_ask_3x3(DISPLAY_ask_tag_of_active_vseq(dsp599()), view);
    tag_t results[2] = {NULL_TAG, NULL_TAG};
    code = Orvo::Core::RunUndoableCode([&] {
        RequestList list;
        list.push_back(std::make_unique<Request>());
        Request& user = *list.front();
        user.curveTag = curve->curve;
        user.curve = Open(curve->curve);
        Copy3(curve->pick, user.pick);
        user.nBoundaries = n_boundaries;
        FillBoundary(user.boundaries[0], *boundary1);
        if (n_boundaries == 2) FillBoundary(user.boundaries[1], *boundary2);
        user.options[0] = option1;
        user.options[1] = option2;

        const tag_t sketch = SKET_ask_active_sketch();
        int status = 0;
        if (sketch != NULL_TAG && SKET_ask_sketch_type(sketch) == SKET_TYPE_solved &&
            SKET_is_active_sketch_member(user.curveTag))
            status = n_boundaries == 1 ? TrimWithOneBoundary(sketch, list, view)
                                       : TrimWithTwoBoundaries(sketch, list, view);
        else
            status = TrimDirectly(user, view);
        results[0] = user.results[0];
        results[1] = user.results[3];
        return ErrorOf(status);
    });
    if (code == 0) {
        if (trimmed) *trimmed = results[0];
        if (new_piece) *new_piece = results[1];
    }
    if (error) *error = code;
}
