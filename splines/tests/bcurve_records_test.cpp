// Record services of the spline definitions: validation of weighted poles, poles
// to a B-curve record (periodic ones with their wrapped poles), and points with
// slopes and curvatures to spline definition data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "numera/bcdf.h"
#include "show/views.h"
#include "splines/bcurve.h"
#include "testsupport/records.h"

namespace {

TEST(BCurveRecords, ValidationInItsOrder) {
    const std::vector<double> poles = {0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1};
    std::vector<double> zero = poles, infiniteWeight = poles, notANumber = poles, firstZero = poles;
    zero[7] = 0.0;
    firstZero[3] = 0.0;
    infiniteWeight[11] = HUGE_VAL;
    notANumber[13] = std::nan("");
    const double range[2] = {0.0, 1.0}, flat[2] = {1.0, 1.0 + 1e-11}, endless[2] = {0.0, HUGE_VAL};
    struct Case {
        const char* what;
        const double* range;
        int order, count;
        const double* poles;
        int code;
    } const cases[] = {
        {"good", range, 4, 4, poles.data(), 0},
        {"no range given", nullptr, 4, 4, poles.data(), 0},
        {"range too short, before the order", flat, 1, 4, poles.data(), BCURVE_ERR_BAD_RANGE},
        {"order 1", nullptr, 1, 4, poles.data(), BCURVE_ERR_BAD_ORDER_COUNT},
        {"order 2 with two poles", nullptr, 2, 2, poles.data(), 0},
        {"order 26", nullptr, 26, 30, poles.data(), BCURVE_ERR_BAD_ORDER_COUNT},
        {"fewer poles than the order", nullptr, 4, 3, poles.data(), BCURVE_ERR_BAD_ORDER_COUNT},
        {"zero weight", range, 4, 4, zero.data(), BCURVE_ERR_BAD_WEIGHT},
        {"zero weight of the first pole", range, 4, 4, firstZero.data(), BCURVE_ERR_BAD_WEIGHT},
        // The most poles a record may have pass the count test (the weights are
        // read next); one more fails it.
        {"2147483600 poles", nullptr, 4, 2147483600, firstZero.data(), BCURVE_ERR_BAD_WEIGHT},
        {"2147483601 poles", nullptr, 4, 2147483601, firstZero.data(), BCURVE_ERR_BAD_ORDER_COUNT},
        {"infinite range", endless, 4, 4, poles.data(), BCURVE_ERR_BAD_RANGE},
        {"infinite weight", range, 4, 4, infiniteWeight.data(), BCURVE_ERR_BAD_WEIGHT},
        {"pole coordinate not a number", range, 4, 4, notANumber.data(), BCURVE_ERR_BAD_WEIGHT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BCURVE_validate_bcurve_data(c.range, c.order, c.count, c.poles), c.code) << c.what;
    std::vector<double> many(4 * 25, 1.0);
    EXPECT_EQ(BCURVE_validate_bcurve_data(nullptr, 25, 25, many.data()), 0);  // order 25 is the highest
}

TEST(BCurveRecords, PolesToARecord) {
    std::vector<PNT4_s> poles;
    for (int i = 0; i < 6; ++i) poles.push_back({double(i), double(i * i), 0.0, 1.0});
    BCURVE_DATA* out = reinterpret_cast<BCURVE_DATA*>(1);
    EXPECT_EQ(BCURVE_convert_to_bcd(0, 0, 6, poles.data(), &out), BCURVE_ERR_BAD_DEGREE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<BCURVE_DATA*>(1);
    EXPECT_EQ(BCURVE_convert_to_bcd(2, 0, 2, poles.data(), &out), BCURVE_ERR_TOO_FEW_POLES);
    EXPECT_EQ(out, nullptr);

    // As many poles as the order is enough, degree 1 included; a periodic record
    // needs as many distinct poles as well.
    ASSERT_EQ(BCURVE_convert_to_bcd(3, 0, 4, poles.data(), &out), 0);
    testsupport::Curve fewest(out);
    EXPECT_EQ(fewest->pole_count, 4);
    ASSERT_EQ(BCURVE_convert_to_bcd(1, 0, 2, poles.data(), &out), 0);
    testsupport::Curve line(out);
    EXPECT_EQ(line->order, 2);
    out = reinterpret_cast<BCURVE_DATA*>(1);
    EXPECT_EQ(BCURVE_convert_to_bcd(3, 1, 3, poles.data(), &out), BCURVE_ERR_TOO_FEW_POLES);
    EXPECT_EQ(out, nullptr);
    // A record holds at most order 32: degree 32 makes none, whatever the poles.
    std::vector<PNT4_s> many(40, PNT4_s{1.0, 2.0, 0.0, 1.0});
    out = reinterpret_cast<BCURVE_DATA*>(1);
    EXPECT_EQ(BCURVE_convert_to_bcd(32, 0, 40, many.data(), &out), BCURVE_ERR_TOO_FEW_POLES);
    EXPECT_EQ(out, nullptr);

    ASSERT_EQ(BCURVE_convert_to_bcd(3, 0, 6, poles.data(), &out), 0);
    testsupport::Curve open(out);
    EXPECT_EQ(open->pole_count, 6);
    EXPECT_EQ(open->order, 4);
    EXPECT_EQ(BCEV_check_bcurve_data(open.get()), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(open->poles[4 * i], double(i));

    // Periodic, degree 3: poles 1 2 3 4 5 0, then the first three again, 9 in all,
    // every one inside the record (a curve closed by its repeated poles).
    ASSERT_EQ(BCURVE_convert_to_bcd(3, 1, 6, poles.data(), &out), 0);
    testsupport::Curve periodic(out);
    ASSERT_EQ(periodic->pole_count, 9);
    const int order[9] = {1, 2, 3, 4, 5, 0, 1, 2, 3};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(periodic->poles[4 * i], double(order[i])) << i;
    EXPECT_EQ(BCEV_check_bcurve_data(periodic.get()), 0);
    testsupport::Evaluator closed(ev09p1(BCEV_copy_bcurve_data(periodic.get())));
    double range[2], a[3], b[3];
    evcrvp(closed.get(), range);
    evcrve(closed.get(), 0, range[0], a);
    evcrve(closed.get(), 0, range[1], b);
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(a[d], b[d], 1e-12);

    // Degree 4 starts at pole 4 / 2 = 2 and repeats four: 10 poles.
    ASSERT_EQ(BCURVE_convert_to_bcd(4, 1, 6, poles.data(), &out), 0);
    testsupport::Curve quartic(out);
    ASSERT_EQ(quartic->pole_count, 10);
    const int rotated[10] = {2, 3, 4, 5, 0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(quartic->poles[4 * i], double(rotated[i])) << i;
}

CALC_CURVE_pt_slope_crvatr_s Record(double x, double y, int slopeType = -1, int crvatrType = -1,
                                    const double crvatr[3] = nullptr) {
    CALC_CURVE_pt_slope_crvatr_s r{};
    r.point[0] = x;
    r.point[1] = y;
    r.slope_type = slopeType;
    r.slope[0] = 1.0;
    r.crvatr_type = crvatrType;
    if (crvatr)
        for (int k = 0; k < 3; ++k) r.crvatr[k] = crvatr[k];
    return r;
}

int SlopeCount(BCDF_s* data) {
    int count = 0;
    BCDF_return_slope_array(data, &count);
    return count;
}

TEST(BCurveRecords, PointsToSplineDefinitionData) {
    const double curvature[3] = {0, 0.5, 0};
    std::vector<CALC_CURVE_pt_slope_crvatr_s> records = {Record(0, 0), Record(1, 1, -1, 1, curvature), Record(2, 0),
                                                         Record(3, 1)};
    // An open cubic gets the needed end slopes even without any slope given; a
    // quintic does not.
    BCDF_s* data = nullptr;
    ASSERT_EQ(BCURVE_convert_to_bcdf(3, 0, 4, records.data(), nullptr, &data), 0);
    EXPECT_EQ(BCDF_return_order(data), 4);
    EXPECT_FALSE(BCDF_is_least_squares(data));  // the points are interpolated
    ASSERT_EQ(BCDF_return_num_of_points(data), 4);
    const double* copied = BCDF_return_df_point_array(data);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(copied[3 * i + k], records[i].point[k]) << i;
    EXPECT_EQ(SlopeCount(data), 2);
    int count = 0;
    BCDF_return_crvatr_array(data, &count);
    EXPECT_EQ(count, 1);
    int* where = BCDF_create_crvatr_pos_array(data, &count);  // 1-based: the second record
    ASSERT_EQ(count, 1);
    EXPECT_EQ(where[0], 2);
    SM_free(where);
    EXPECT_EQ(BCDF_return_periodicity(data), 0);
    BCDF_free_structure(data);
    // Asked periodic, the data are periodic.
    BCURVE_convert_to_bcdf(3, 1, 4, records.data(), nullptr, &data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(BCDF_return_periodicity(data), 1);
    BCDF_free_structure(data);
    records.push_back(Record(4, 0));
    records.push_back(Record(5, 1));
    ASSERT_EQ(BCURVE_convert_to_bcdf(5, 0, 6, records.data(), nullptr, &data), 0);
    EXPECT_EQ(SlopeCount(data), 0);
    BCDF_free_structure(data);

    // Parameters and a slope of the caller's.
    records[2].slope_type = 1;
    const double parameters[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_EQ(BCURVE_convert_to_bcdf(5, 0, 6, records.data(), parameters, &data), 0);
    EXPECT_EQ(SlopeCount(data), 1);
    EXPECT_EQ(BCDF_return_order(data), 6);  // degree 5
    const double* stored = BCDF_return_param_array(data);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::vector<double>(stored, stored + 6), std::vector<double>(parameters, parameters + 6));
    BCDF_free_structure(data);

    // Conditions of the first and the last record count like any other.
    {
        std::vector<CALC_CURVE_pt_slope_crvatr_s> ends = records;
        for (auto& r : ends) r.slope_type = r.crvatr_type = -1;
        ends.back().slope_type = 1;
        ends.front().crvatr_type = 0;
        ends.front().crvatr[1] = 0.25;
        ends.front().point[0] = -1.0;  // away from the origin: the first point is copied too
        ends.front().point[1] = 0.5;
        ASSERT_EQ(BCURVE_convert_to_bcdf(5, 0, 6, ends.data(), nullptr, &data), 0);
        EXPECT_EQ(BCDF_return_df_point_array(data)[0], -1.0);
        EXPECT_EQ(BCDF_return_df_point_array(data)[1], 0.5);
        int n = 0;
        int* at = BCDF_create_slope_pos_array(data, &n);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(at[0], 6);  // 1-based: the last point
        SM_free(at);
        at = BCDF_create_crvatr_pos_array(data, &n);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(at[0], 1);
        SM_free(at);
        BCDF_free_structure(data);
    }

    // A zero curvature vector of kind 1 has no radius: refused, no data.
    const double none[3] = {0, 0, 0};
    records[1] = Record(1, 1, -1, 1, none);
    data = reinterpret_cast<BCDF_s*>(1);
    EXPECT_EQ(BCURVE_convert_to_bcdf(3, 0, 4, records.data(), nullptr, &data), BCDF_BAD_CONDITION);
    EXPECT_EQ(data, nullptr);

    // No points make no definition data: refused, out null.
    data = reinterpret_cast<BCDF_s*>(1);
    EXPECT_EQ(BCURVE_convert_to_bcdf(3, 0, 0, records.data(), nullptr, &data), BCDF_NO_DATA);
    EXPECT_EQ(data, nullptr);
}

}  // namespace

namespace {

// The control polygon in every view, or in those that do not hide the object: a
// marker per pole and the legs between; a periodic record shows its distinct
// poles only and closes the polygon.
TEST(BCurveRecords, ControlPolygonInTemporaryDisplay) {
    DSS_VIEW_close_all();
    DSS_TEMP_erase_temp_display();
    VIEW_base* top = DSS_VIEW_open("Top");
    DSS_VIEW_open("Front");
    std::vector<PNT4_s> poles;
    for (int i = 0; i < 5; ++i) poles.push_back({double(i), double(i % 2), 0.0, 1.0});
    BCURVE_DATA* out = nullptr;
    ASSERT_EQ(BCURVE_convert_to_bcd(3, 0, 5, poles.data(), &out), 0);
    testsupport::Curve open(out);
    BCUI_display_control_poles(open.get(), CONTEXT_GEOMETRY_WORK, NULL_TAG);
    const std::vector<DSS_TEMP_item_s>& items = DSS_TEMP_ask_items();
    ASSERT_EQ(items.size(), 2u * (5 + 4));
    EXPECT_EQ(items[0].view_number, 1);
    EXPECT_EQ(items[0].item, DSS_TEMP_MARKER);
    EXPECT_EQ(items[0].marker_kind, 4);
    EXPECT_EQ(items[2].item, DSS_TEMP_POLYLINE);
    EXPECT_EQ(items[2].points, (std::vector<double>{0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(items.back().view_number, 2);
    // Each leg runs from the previous pole to the next (pole i at (i, i % 2, 0)).
    for (int k = 0; k < 4; ++k) {
        const DSS_TEMP_item_s& leg = items[2 + 2 * k];
        ASSERT_EQ(leg.item, DSS_TEMP_POLYLINE) << k;
        EXPECT_EQ(leg.points, (std::vector<double>{double(k), double(k % 2), 0, double(k + 1), double((k + 1) % 2), 0}))
            << k;
    }
    // Poles are shown where they are: a weighted pole is divided by its weight.
    DSS_TEMP_erase_temp_display();
    for (int c = 0; c < 4; ++c) open->poles[4 * 3 + c] *= 2.0;  // pole 3 at (3, 1, 0), weight 2
    BCUI_display_control_poles(open.get(), CONTEXT_GEOMETRY_WORK, NULL_TAG);
    EXPECT_EQ(items[5].points, (std::vector<double>{3, 1, 0}));
    EXPECT_EQ(items[8].points, (std::vector<double>{3, 1, 0, 4, 0, 0}));

    DSS_TEMP_erase_temp_display();
    const tag_t object = 77;
    DSS_VIEW_hide_object(top, object);
    ASSERT_EQ(BCURVE_convert_to_bcd(3, 1, 5, poles.data(), &out), 0);
    testsupport::Curve periodic(out);
    BCUI_display_control_poles(periodic.get(), CONTEXT_GEOMETRY_ROOT, object);
    ASSERT_EQ(items.size(), 5u + 5u);  // one view: 5 markers, 4 legs and the closing one
    for (const DSS_TEMP_item_s& item : items) EXPECT_EQ(item.view_number, 2);
    const DSS_TEMP_item_s& closing = items.back();
    EXPECT_EQ(closing.points[3], periodic->poles[0]);
    // The closing leg ends where the first pole is shown, its weight divided out.
    DSS_TEMP_erase_temp_display();
    for (int c = 0; c < 4; ++c) periodic->poles[c] *= 4.0;
    BCUI_display_control_poles(periodic.get(), CONTEXT_GEOMETRY_ROOT, object);
    const std::vector<double> first = items.front().points;
    EXPECT_EQ(std::vector<double>(items.back().points.begin() + 3, items.back().points.end()), first);
    // The closing leg starts where the last pole is shown (each coordinate its own).
    DSS_TEMP_erase_temp_display();
    std::vector<PNT4_s> apart;
    for (int i = 0; i < 5; ++i) apart.push_back({double(i), 10.0 + i, 20.0 + i, 1.0});
    ASSERT_EQ(BCURVE_convert_to_bcd(3, 1, 5, apart.data(), &out), 0);
    testsupport::Curve spread(out);
    BCUI_display_control_poles(spread.get(), CONTEXT_GEOMETRY_ROOT, object);
    const std::vector<double> last = items[items.size() - 3].points;
    ASSERT_EQ(items[items.size() - 3].item, DSS_TEMP_MARKER);
    EXPECT_EQ(std::vector<double>(items.back().points.begin(), items.back().points.begin() + 3), last);
    DSS_VIEW_close_all();
    DSS_TEMP_erase_temp_display();
}

}  // namespace
