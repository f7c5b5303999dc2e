// Record services of the spline definitions: validation of weighted poles,
// weighted poles to a B-curve record, and points with slopes and curvatures to
// spline definition data, and the display of a record's control polygon.
#include <algorithm>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "numera/bcdf.h"
#include "numera/numbered.h"
#include "show/views.h"
#include "numera/vector.h"
#include "splines/bcurve.h"

namespace {

// Orders and pole counts a B-curve record of a spline may have.
constexpr int kLowestOrder = 2;
constexpr int kHighestOrder = 25;
constexpr int kMostPoles = 2147483600;

}  // namespace

int BCURVE_validate_bcurve_data(const double range[2], int order, int count, const double* poles) {
    if (range && (!Orvo::Math::AllFinite(range, 2) || !(range[1] - range[0] >= BCURVE_SHORTEST_RANGE)))
        return BCURVE_ERR_BAD_RANGE;
    if (order < kLowestOrder || order > kHighestOrder || count < order || count > kMostPoles)
        return BCURVE_ERR_BAD_ORDER_COUNT;
    for (int i = 0; i < count; ++i)
        if (!(poles[4 * i + 3] > 0.0) || !Orvo::Math::AllFinite(poles + 4 * i, 4)) return BCURVE_ERR_BAD_WEIGHT;
    return 0;
}

// The record has room for the count poles and, when periodic, the degree poles
// repeated after them (em0952 writes them); it then counts count + degree poles.
// A periodic record starts at pole degree / 2, so that its seam lies in the
// middle of the first span rather than at a pole.
int BCURVE_convert_to_bcd(int degree, int periodic, int count, const PNT4_s* poles, BCURVE_DATA** out) {
    *out = nullptr;
    if (degree < 1) return BCURVE_ERR_BAD_DEGREE;
    if (count < degree + 1) return BCURVE_ERR_TOO_FEW_POLES;
    BCURVE_DATA* record = BCEV_alloc_bcurve_data(count, degree + 1, periodic);
    if (!record) return BCURVE_ERR_TOO_FEW_POLES;
    const int shift = periodic ? degree / 2 : 0;
    std::vector<double, Orvo::Memory::SMAlloc<double>> scratch(4 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const PNT4_s& p = poles[(i + shift) % count];
        const double values[4] = {p.x, p.y, p.z, p.w};
        std::copy(values, values + 4, scratch.begin() + 4 * i);
    }
    em0952(scratch.data(), record);
    if (periodic) record->pole_count = count + degree;
    *out = record;
    return 0;
}

int BCURVE_convert_to_bcdf(int degree, int periodic, int count, const CALC_CURVE_pt_slope_crvatr_s* records,
                           const double* parameters, BCDF_s** out) {
    *out = nullptr;
    std::vector<double> points(3 * static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) std::copy(records[i].point, records[i].point + 3, points.begin() + 3 * i);
    BCDF_s* data = BCDF_create_df_from_pts(points.data(), count, 3, 0);
    if (!data) return BCDF_NO_DATA;
    BCDF_change_order(data, degree + 1);
    if ((BCDF_return_periodicity(data) != 0) != (periodic != 0)) BCDF_toggle_periodicity(data);
    if (parameters) BCDF_add_params(data, parameters);
    for (int i = 0; i < count; ++i)
        if (records[i].slope_type != -1) BCDF_change_slope(data, records[i].slope_type, records[i].slope, i);
    if (degree == 3 && !periodic) BCDF_add_needed_slopes(data);
    for (int i = 0; i < count; ++i) {
        const CALC_CURVE_pt_slope_crvatr_s& r = records[i];
        if (r.crvatr_type == -1) continue;
        double radius = 0.0;
        if (r.crvatr_type == 1) {
            // A zero curvature vector has no radius: refused rather than recorded
            // as an infinite one.
            const double curvature = Orvo::Math::Norm(r.crvatr);
            if (!(curvature > 0.0)) {
                BCDF_free_structure(data);
                return BCDF_BAD_CONDITION;
            }
            radius = 1.0 / curvature;
        }
        BCDF_change_curvature(data, r.crvatr_type, r.crvatr, i, radius);
    }
    *out = data;
    return BCDF_check_defining_data(data);
}

namespace {

struct ViewList {
    tag_t object;
    std::vector<int> numbers;
};

bool CollectView(VIEW_base* view, DSS_VIEW_cycle_data_s* data) {
    auto* list = static_cast<ViewList*>(data->user_data);
    if (list->object == NULL_TAG || !DSS_VIEW_is_object_hidden(list->object, view))
        list->numbers.push_back(data->temp_view_number);
    return true;
}

}  // namespace

void BCUI_display_control_poles(const BCURVE_DATA* record, CONTEXT_geometry_e context, tag_t object) {
    constexpr int kPoleMarker = 4;
    ViewList views{object, {}};
    DSS_VIEW_for_all_views(1, CollectView, &views);
    int n = record->pole_count;
    if (record->closure) n -= em0928(record->pole_count, record->order, record->knots);
    for (int number : views.numbers) {
        DSS_TEMP_view_s view{};
        DSS_TEMP_get_view_spec_from_opt(number, &view);
        double previous[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            const double* q = record->poles + 4 * i;
            const double point[3] = {q[0] / q[3], q[1] / q[3], q[2] / q[3]};
            DSS_TEMP_display_markers(number, kPoleMarker, 0, context, 1, point);
            if (i > 0) {
                const double leg[6] = {previous[0], previous[1], previous[2], point[0], point[1], point[2]};
                DSS_TEMP_display_polyline(&view, context, 2, leg, 0, 1, 0);
            }
            std::copy(point, point + 3, previous);
        }
        if (record->closure && n > 1) {
            const double* q = record->poles;
            const double leg[6] = {previous[0], previous[1], previous[2], q[0] / q[3], q[1] / q[3], q[2] / q[3]};
            DSS_TEMP_display_polyline(&view, context, 2, leg, 0, 1, 0);
        }
    }
}
