// Spline definition data kept with B-curve entities, in two records of the
// entity that go with it through copies, undo and part files:
//  - ints (entry PX_DEFINING_INTS_RECORD_ENTRY): format 1, point count (the
//    closing point of periodic data included), order, periodic, least squares,
//    algorithm version, segments, the counts of slopes, curvatures, curvature
//    derivatives, constraint types and weights; then per slope its point and
//    kind, per curvature its point and kind, per derivative its point, and the
//    constraint types;
//  - reals (entry PX_DEFINING_REALS_RECORD_ENTRY): the points, the parameters,
//    the tolerance, the slope, curvature and derivative vectors, the weights.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/rm.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "numera/bcdf.h"

namespace {

constexpr int kFormat = 1;
constexpr int kHeader = 12;

int IntsCode() { return RM__record_type_codes[PX_DEFINING_INTS_RECORD_ENTRY]; }
int RealsCode() { return RM__record_type_codes[PX_DEFINING_REALS_RECORD_ENTRY]; }

// The 1-based positions that `ask` answers, as 0-based indices.
template <class Ask>
std::vector<int> Indices(Ask ask) {
    int count = 0;
    int* positions = ask(&count);
    std::vector<int> out(positions, positions + (positions ? std::max(count, 0) : 0));
    for (int& i : out) --i;
    if (positions) SM_free(positions);
    return out;
}

// Whether the counts of a header of our format (`h`, kHeader ints) are those of
// records of `ni` ints and `nr` reals. Counted wide, so that crafted counts cannot
// wrap into the lengths the records have.
bool CountsFit(const int* h, int ni, int nr) {
    const long long n = h[1], periodic = h[3], ns = h[7], nc = h[8], nd = h[9], nt = h[10], nw = h[11];
    if (n < 1 || ns < 0 || nc < 0 || nd < 0 || nt < 0 || nw < 0 || (periodic && n < 2)) return false;
    return ni == kHeader + 2 * ns + 2 * nc + nd + nt && nr == 4 * n + 1 + 3 * (ns + nc + nd) + nw;
}

void Replace(tag_t curve, const std::vector<int>& ints, const std::vector<double>& reals) {
    rm221(curve, IntsCode());
    rm221(curve, RealsCode());
    rm202(curve, IntsCode(), static_cast<int>(ints.size()), ints.data());
    rm203(curve, RealsCode(), static_cast<int>(reals.size()), reals.data());
}

}  // namespace

int BC_store_df_data(tag_t curve, const BCDF_s* constData) {
    if (!PX_is_bcurve_entity(curve))
        return RDEBUG_REFUSE(PX_ERROR_wrong_type, "BC_store_df_data", "entity %u is no B-curve", curve);
    if (!constData) {
        if (rm503(curve, IntsCode()) > 0) rm221(curve, IntsCode());
        if (rm503(curve, RealsCode()) > 0) rm221(curve, RealsCode());
        return 0;
    }
    // The queries answer views of the data; parameters are made on demand.
    auto* data = const_cast<BCDF_s*>(constData);
    const int n = BCDF_return_num_of_points(data);
    if (n < 1) return RDEBUG_REFUSE(PX_ERROR_bad_value, "BC_store_df_data", "definition data without points");
    int ns = 0, nc = 0, nd = 0, nt = 0, nw = 0;
    const double* slopes = BCDF_return_slope_array(data, &ns);
    std::vector<double> slopeV(slopes, slopes + 3 * ns);
    const int* sk = BCDF_return_slope_type_array(data, &ns);
    std::vector<int> slopeK(sk, sk + ns);
    const double* crv = BCDF_return_crvatr_array(data, &nc);
    std::vector<double> crvV(crv, crv + 3 * nc);
    const int* ck = BCDF_return_crvatr_type_array(data, &nc);
    std::vector<int> crvK(ck, ck + nc);
    const double* der = BCDF_return_crvatr_deriv_array(data, &nd);
    std::vector<double> derV(der, der + 3 * nd);
    const int* types = BCDF_return_constraint_type_array(data, &nt);
    const double* weights = BCDF_return_weights(data, &nw);
    const std::vector<int> sp = Indices([&](int* c) { return BCDF_create_slope_pos_array(data, c); });
    const std::vector<int> cp = Indices([&](int* c) { return BCDF_create_crvatr_pos_array(data, c); });
    const std::vector<int> dp = Indices([&](int* c) { return BCDF_create_crvatr_deriv_pos_array(data, c); });

    std::vector<int> ints = {kFormat,
                             n,
                             BCDF_return_order(data),
                             BCDF_return_periodicity(data),
                             BCDF_is_least_squares(data) ? 1 : 0,
                             BCDF_return_algorithm_version(data),
                             BCDF_return_num_segments(data),
                             ns,
                             nc,
                             nd,
                             nt,
                             weights ? nw : 0};
    for (int k = 0; k < ns; ++k) ints.insert(ints.end(), {sp[k], slopeK[k]});
    for (int k = 0; k < nc; ++k) ints.insert(ints.end(), {cp[k], crvK[k]});
    ints.insert(ints.end(), dp.begin(), dp.end());
    if (nt > 0) ints.insert(ints.end(), types, types + nt);

    const double* pts = BCDF_return_df_point_array(data);
    std::vector<double> reals(pts, pts + 3 * n);
    const double* params = BCDF_return_param_array(data);
    reals.insert(reals.end(), params, params + n);
    reals.push_back(BCDF_return_tolerance(data));
    reals.insert(reals.end(), slopeV.begin(), slopeV.end());
    reals.insert(reals.end(), crvV.begin(), crvV.end());
    reals.insert(reals.end(), derV.begin(), derV.end());
    if (weights) reals.insert(reals.end(), weights, weights + nw);
    Replace(curve, ints, reals);
    return 0;
}

BCDF_s* BC_read_df_data(tag_t curve) {
    if (!PX_is_bcurve_entity(curve)) return nullptr;
    const int ni = rm503(curve, IntsCode()), nr = rm503(curve, RealsCode());
    if (ni < kHeader || nr < 1) return nullptr;
    std::vector<int> h(ni);
    std::vector<double> r(nr);
    rm402(curve, IntsCode(), 1, ni, h.data());
    rm403(curve, RealsCode(), 1, nr, r.data());
    const int n = h[1], order = h[2], periodic = h[3], lsq = h[4], ns = h[7], nc = h[8], nd = h[9], nt = h[10],
              nw = h[11];
    // Records of another format or size are none of ours.
    if (h[0] != kFormat || !CountsFit(h.data(), ni, nr))
        return RDEBUG_REFUSE(nullptr, "BC_read_df_data", "definition records of entity %u not readable", curve);
    // Periodic data repeat the first point as the last: made open, then closed.
    BCDF_s* data = BCDF_create_df_from_pts(r.data(), periodic ? n - 1 : n, 3, lsq ? 1 : 0);
    if (!data) return nullptr;
    if (periodic) BCDF_toggle_periodicity(data);
    BCDF_change_order(data, order);
    BCDF_set_algorithm_version(data, h[5]);
    BCDF_change_num_segments(data, h[6]);
    const double* v = r.data() + 3 * n;
    BCDF_add_params(data, v);
    v += n;
    BCDF_change_tolerance(data, *v++);
    const int* k = h.data() + kHeader;
    for (int i = 0; i < ns; ++i, k += 2, v += 3) BCDF_change_slope(data, k[1], v, k[0]);
    for (int i = 0; i < nc; ++i, k += 2, v += 3) {
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        BCDF_change_curvature(data, k[1], v, k[0], k[1] == 1 && len > 0.0 ? 1.0 / len : 0.0);
    }
    for (int i = 0; i < nd; ++i, ++k, v += 3) BCDF_change_crvatr_deriv(data, v, k[0]);
    if (nt > 0) BCDF_add_constraint_type_array(data, nt, k);
    if (nw > 0) BCDF_add_weights(data, v);
    return data;
}

namespace {

// The definition records of a B-curve entity of a part file being read: ints of
// our format must count what both records hold; reals or ints of another kind
// than their record's refuse the file too. Records of another format are kept as
// they are (the reader takes them for none of ours).
void CheckRecordsOfLoadedEntity(tag_t curve) {
    const int ni = rm503(curve, IntsCode()), nr = rm503(curve, RealsCode());
    if (ni == 0) return;
    std::vector<int> h(static_cast<std::size_t>(ni));
    bool sound = true;
    try {
        rm402(curve, IntsCode(), 1, ni, h.data());
        if (h[0] == kFormat) {
            sound = ni >= kHeader && CountsFit(h.data(), ni, nr);
            if (sound) {  // the values must be reals
                double first = 0;
                rm403(curve, RealsCode(), 1, 1, &first);
            }
        }
    } catch (const Orvo::Error::Exception&) {
        sound = false;  // a record of the wrong kind
    }
    if (!sound)
        ERROR_raise(__FILE__, __LINE__, Orvo::OM::kFileCorruptError,
                    "Part file is corrupt: the definition records of B-curve entity %u count other than %d ints and "
                    "%d reals",
                    curve, ni, nr);
}

[[maybe_unused]] const bool kLoadCheckAdded = (RM_add_load_check(PX_BCURVE_ENTITY_TYPE, CheckRecordsOfLoadedEntity),
                                               true);

}  // namespace
