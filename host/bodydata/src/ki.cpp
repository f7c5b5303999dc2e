// The kernel interface: the hit list, lists of tags and of reals, and the edge,
// curve and face queries over tvkernel. The extreme point of an edge is in
// ki_extreme.cpp, mass properties in ki_massprops.cpp.
#include "bodydata/ki.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "bedrock/error.h"
#include "ki_internal.h"
#include "tvkernel/tvkernel.h"

namespace {

// Codes the next KI_ call may hand back. KiResult empties this list whenever a call ends, which is
// what limits a hit list to one call.
std::vector<int>& HitList() {
    static std::vector<int> codes;
    return codes;
}

// Lists of integers by handle: the face tags of KI_idcoen and the periodicity codes of encupa
// share this map, so KI_gttgli and gtinli can read either.
std::map<int, std::vector<int>>& Lists() {
    static std::map<int, std::vector<int>> lists;
    return lists;
}

// Lists of reals by handle: the outer vector holds a list's items, each inner vector the reals of
// one item.
std::map<int, std::vector<std::vector<double>>>& RealLists() {
    static std::map<int, std::vector<std::vector<double>>> lists;
    return lists;
}

// One count for both kinds of list, so that a handle names one list.
int g_nextList = 1;

bool g_ignoreMildErrors = false;

// The failure of KI_encupa that encupa answers as a code.
const int KI_ERROR_wrong_entity_code = KI_ERROR_wrong_entity;

// A tag the kernel cannot classify counts as not of the class, so callers need no separate test
// that the entity is live.
bool IsA(int entity, int cls) {
    TK_CLASS_t c = TK_CLASS_null;
    return TK_ENTITY_ask_class(entity, &c) == TK_ERROR_no_errors && c == cls;
}

// Accepts null, so that a call can clear its outputs before it checks them.
void Clear3(double v[3]) {
    if (v) v[0] = v[1] = v[2] = 0.0;
}

void Copy3(const TK_VECTOR_s& from, double to[3]) {
    for (int k = 0; k < 3; ++k) to[k] = from.coord[k];
}

}  // namespace

// Handing back the earlier state lets scopes nest: an inner IgnoringMildErrors finds true and puts
// back true, so the switch stays on until the outer one ends.
bool KI__set_ignore_mild_errors(bool ignore) {
    const bool before = g_ignoreMildErrors;
    g_ignoreMildErrors = ignore;
    return before;
}

bool KI__ask_ignore_mild_errors() { return g_ignoreMildErrors; }

namespace Orvo::BodyData {

// Ends a KI_ call, successful or not, and must run once per call: a second run would find the hit
// list empty and raise a failure the caller had asked to get back. With 1014 on the list, 1014 is
// returned while 96 is raised.
int KiResult(const char* call, int code) {
    std::vector<int> allowed;
    // The swap empties the shared list before anything can be raised, so a raised failure leaves
    // no codes behind for the following call.
    allowed.swap(HitList());
    if (code == KI_ERROR_none) return code;
    for (int c : allowed)
        if (c == code) return code;
    ERROR_raise(__FILE__, __LINE__, code, "Kernel interface error %d in %s", code, call);
}

// False covers both a failed query and an edge that has no curve; `interval` is then left
// unwritten, so callers must test the result before reading it. The end points and the sense are
// asked for but not passed on.
bool EdgeGeometry(int edge, int* curve, double interval[2]) {
    TK_VECTOR_s ends[2];
    TK_INTERVAL_s range{};
    TK_LOGICAL_t sense = 1;
    *curve = 0;
    if (TK_EDGE_ask_geometry(edge, curve, ends, &range, &sense) != TK_ERROR_no_errors || *curve == 0) return false;
    interval[0] = range.value[0];
    interval[1] = range.value[1];
    return true;
}

// Takes its handle from the count that lists of integers use too, so the same number cannot stand
// for a list of each kind.
int NewRealList(std::vector<std::vector<double>> items) {
    const int handle = g_nextList++;
    RealLists()[handle] = std::move(items);
    return handle;
}

// The pointer leads into the map itself: it stays valid while other lists are added or deleted,
// and ends when this list is deleted. Null for an unknown handle.
const std::vector<std::vector<double>>* RealList(int list) {
    auto it = RealLists().find(list);
    return it == RealLists().end() ? nullptr : &it->second;
}

}  // namespace Orvo::BodyData

using Orvo::BodyData::EdgeGeometry;
using Orvo::BodyData::KiResult;

// Replaces the codes set before rather than adding to them, and copies the new ones, so the
// caller's array need not outlive this call.
void KI_error_vset_hit_list(int n_codes, const int* codes) {
    HitList().clear();
    if (codes)
        for (int i = 0; i < n_codes; ++i) HitList().push_back(codes[i]);
}

int KI_ougeef(int edge_or_fin, int option, int* curve, int* sense, double range[2]) {
    if (curve) *curve = 0;
    if (sense) *sense = 0;
    if (range) range[0] = range[1] = 0.0;
    if (!curve || !sense || (option != 0 && option != 1) || (option == 1 && !range))
        return KiResult("KI_ougeef", KI_ERROR_bad_argument);
    // An edge stands for itself with sense 1; for a fin, both its edge and its direction along
    // that edge are looked up, and the geometry is then read from the edge.
    int edge = edge_or_fin;
    TK_LOGICAL_t along = 1;
    if (IsA(edge_or_fin, TK_CLASS_fin)) {
        TK_FIN_ask_edge(edge_or_fin, &edge);
        TK_FIN_is_positive(edge_or_fin, &along);
    } else if (!IsA(edge_or_fin, TK_CLASS_edge)) {
        return KiResult("KI_ougeef", KI_ERROR_wrong_entity);
    }
    // Edges run along their curves (their intervals increase), so the sense is the fin's.
    double interval[2];
    if (!EdgeGeometry(edge, curve, interval)) return KiResult("KI_ougeef", KI_ERROR_no_geometry);
    *sense = along ? 1 : 0;
    if (option == 1) {
        range[0] = interval[0];
        range[1] = interval[1];
    }
    return KiResult("KI_ougeef", KI_ERROR_none);
}

int KI_encupa(int curve, double interval[2], int codes[2]) {
    if (interval) interval[0] = interval[1] = 0.0;
    if (codes) codes[0] = codes[1] = 0;
    if (!interval || !codes) return KiResult("KI_encupa", KI_ERROR_bad_argument);
    TK_CURVE_param_s param{};
    if (TK_CURVE_ask_param(curve, &param) != TK_ERROR_no_errors) return KiResult("KI_encupa", KI_ERROR_wrong_entity);
    interval[0] = param.interval.value[0];
    interval[1] = param.interval.value[1];
    // Periodic and closed describe the curve as a whole, so both ends get the same code. Otherwise
    // each end goes by its own bound: infinite at the start and finite at the end gives 13703,
    // 13702.
    for (int end = 0; end < 2; ++end) {
        if (param.periodic == TK_PARAM_periodic_yes)
            codes[end] = KI_PARAM_periodic;
        else if (param.periodic == TK_PARAM_periodic_closed)
            codes[end] = KI_PARAM_closed;
        else
            codes[end] = param.bound[end] == TK_PARAM_bound_infinite ? KI_PARAM_unbounded : KI_PARAM_bounded;
    }
    return KiResult("KI_encupa", KI_ERROR_none);
}

int KI_clpten(int edge, const double position[3], double* parameter) {
    if (parameter) *parameter = 0.0;
    if (!position || !parameter) return KiResult("KI_clpten", KI_ERROR_bad_argument);
    if (!IsA(edge, TK_CLASS_edge)) return KiResult("KI_clpten", KI_ERROR_wrong_entity);
    if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2]))
        return KiResult("KI_clpten", KI_ERROR_bad_point);
    TK_VECTOR_s p{{position[0], position[1], position[2]}};
    int result = TK_range_not_found;
    TK_range_1_r_s range{};
    // The kernel can succeed and still report nothing found, and a result without exactly one
    // parameter names no place on the curve; all these cases count as no closest point.
    if (TK_TOPOL_range_vector(edge, &p, nullptr, &result, &range) != TK_ERROR_no_errors || result != TK_range_found ||
        range.end.n_parameters != 1)
        return KiResult("KI_clpten", KI_ERROR_no_closest);
    *parameter = range.end.parameters[0];
    return KiResult("KI_clpten", KI_ERROR_none);
}

int KI_idcoen(int entity, int code, int* n_items, int* list) {
    if (n_items) *n_items = 0;
    if (list) *list = 0;
    if (!n_items || !list || code != KI_CODE_faces) return KiResult("KI_idcoen", KI_ERROR_bad_argument);
    if (!IsA(entity, TK_CLASS_edge)) return KiResult("KI_idcoen", KI_ERROR_wrong_entity);
    int n = 0;
    TK_ENTITY_t* faces = nullptr;
    if (TK_EDGE_ask_faces(entity, &n, &faces) != TK_ERROR_no_errors)
        return KiResult("KI_idcoen", KI_ERROR_wrong_entity);
    // The list keeps its own copy of the tags, so the kernel's array can be released at once.
    std::vector<int> items(faces, faces + n);
    TK_MEMORY_free(faces);
    const int handle = g_nextList++;
    Lists()[handle] = std::move(items);
    *n_items = n;
    *list = handle;
    return KiResult("KI_idcoen", KI_ERROR_none);
}

int KI_gttgli(int list, int first, int count, int* tags) {
    auto it = Lists().find(list);
    if (it == Lists().end()) return KiResult("KI_gttgli", KI_ERROR_bad_list);
    if (!tags || count < 0) return KiResult("KI_gttgli", KI_ERROR_bad_argument);
    const std::vector<int>& items = it->second;
    // The sum is taken in long long so that a large `first` and `count` cannot overflow. With five
    // items, first 4 and count 2 reach 5 and pass; count 3 reaches 6 and fails.
    if (first < 1 || static_cast<long long>(first) - 1 + count > static_cast<long long>(items.size()))
        return KiResult("KI_gttgli", KI_ERROR_bad_list);
    for (int i = 0; i < count; ++i) tags[i] = items[static_cast<std::size_t>(first - 1 + i)];
    return KiResult("KI_gttgli", KI_ERROR_none);
}

int KI_delist(int list) {
    // Lists of reals are searched only when no list of integers has the handle; the call fails
    // when neither map held it.
    if (Lists().erase(list) == 0 && RealLists().erase(list) == 0) return KiResult("KI_delist", KI_ERROR_bad_list);
    return KiResult("KI_delist", KI_ERROR_none);
}

int encupa(int curve, double interval[2], int* list, int* count) {
    if (list) *list = 0;
    if (count) *count = 0;
    if (interval) interval[0] = interval[1] = 0.0;
    if (!interval || !list || !count) return KI_ERROR_bad_argument;
    int codes[2] = {0, 0};
    // Null outputs are ruled out above, which leaves a wrong entity as the one failure KI_encupa
    // can meet here. Naming it on the hit list brings it back as a code instead of a raised error.
    KI_error_vset_hit_list(1, &KI_ERROR_wrong_entity_code);
    const int error = KI_encupa(curve, interval, codes);
    if (error != KI_ERROR_none) return error;
    const int handle = g_nextList++;
    Lists()[handle] = std::vector<int>(codes, codes + 2);
    *list = handle;
    *count = 2;
    return KI_ERROR_none;
}

int gtinli(int list, int index, int* item) {
    if (item) *item = 0;
    auto it = Lists().find(list);
    // Testing `index` against 1 first keeps a negative value from turning into a huge unsigned one
    // in the comparison with the size.
    if (!item || it == Lists().end() || index < 1 || static_cast<std::size_t>(index) > it->second.size())
        return KI_ERROR_bad_list;
    *item = it->second[static_cast<std::size_t>(index - 1)];
    return KI_ERROR_none;
}

int delist(int list) { return Lists().erase(list) == 0 ? KI_ERROR_bad_list : KI_ERROR_none; }

int KI_delent(int n_entities, const int* entities) {
    if (n_entities < 0 || (n_entities > 0 && !entities)) return KiResult("KI_delent", KI_ERROR_bad_argument);
    // A full pass over the tags comes before the deletion, so a dead tag at the end of the array
    // leaves the live ones before it untouched. Zero entities succeed without asking the kernel to
    // delete.
    for (int i = 0; i < n_entities; ++i) {
        TK_LOGICAL_t live = 0;
        if (TK_ENTITY_is(entities[i], &live) != TK_ERROR_no_errors || !live)
            return KiResult("KI_delent", KI_ERROR_wrong_entity);
    }
    if (n_entities > 0 && TK_ENTITY_delete(n_entities, entities) != TK_ERROR_no_errors)
        return KiResult("KI_delent", KI_ERROR_wrong_entity);
    return KiResult("KI_delent", KI_ERROR_none);
}

int KI_idsoff(int face, int* surface, int* reversed) {
    if (surface) *surface = 0;
    if (reversed) *reversed = 0;
    if (!surface || !reversed) return KiResult("KI_idsoff", KI_ERROR_bad_argument);
    if (!IsA(face, TK_CLASS_face)) return KiResult("KI_idsoff", KI_ERROR_wrong_entity);
    TK_ENTITY_t s = 0;
    TK_LOGICAL_t opposed = 0;
    // A live face without a surface can answer without error and give 0, so the tag is tested as
    // well; the outputs keep their zeros in that case.
    if (TK_FACE_ask_oriented_surf(face, &s, &opposed) != TK_ERROR_no_errors || s == 0)
        return KiResult("KI_idsoff", KI_ERROR_no_geometry);
    *surface = s;
    *reversed = opposed ? 1 : 0;
    return KiResult("KI_idsoff", KI_ERROR_none);
}

int KI_outsur(int surface, int* type, double location[3], double axis[3]) {
    if (type) *type = 0;
    Clear3(location);
    Clear3(axis);
    if (!type || !location || !axis) return KiResult("KI_outsur", KI_ERROR_bad_argument);
    TK_CLASS_t cls = TK_CLASS_null;
    // Classes from 4000 to 4999 are taken as surfaces, so the tag of an edge or a face is refused
    // here.
    if (TK_ENTITY_ask_class(surface, &cls) != TK_ERROR_no_errors || cls < 4000 || cls >= 5000)
        return KiResult("KI_outsur", KI_ERROR_wrong_entity);
    TK_AXIS2_sf_s basis{};
    bool hasAxis = true;
    switch (cls) {
    case TK_CLASS_plane: {
        TK_PLANE_sf_s sf{};
        TK_PLANE_ask(surface, &sf);
        basis = sf.basis_set;
        break;
    }
    case TK_CLASS_cyl: {
        TK_CYL_sf_s sf{};
        TK_CYL_ask(surface, &sf);
        basis = sf.basis_set;
        break;
    }
    case TK_CLASS_cone: {
        TK_CONE_sf_s sf{};
        TK_CONE_ask(surface, &sf);
        basis = sf.basis_set;
        break;
    }
    case TK_CLASS_torus: {
        TK_TORUS_sf_s sf{};
        TK_TORUS_ask(surface, &sf);
        basis = sf.basis_set;
        break;
    }
    case TK_CLASS_sphere: {
        TK_SPHERE_sf_s sf{};
        TK_SPHERE_ask(surface, &sf);
        basis = sf.basis_set;
        // The sphere's basis set has an axis too; the flag keeps it from being copied, so `axis`
        // stays at the zeros set on entry.
        hasAxis = false;
        break;
    }
    // Returns before the copies below, since `basis` was never filled for these classes.
    default: *type = cls; return KiResult("KI_outsur", KI_ERROR_none);
    }
    *type = cls;
    Copy3(basis.location, location);
    if (hasAxis) Copy3(basis.axis, axis);
    return KiResult("KI_outsur", KI_ERROR_none);
}
