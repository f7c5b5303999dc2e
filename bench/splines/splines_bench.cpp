// B-spline curve entities of 1,000 poles.
//  - Evaluation of 10^6 points through the entity's evaluator (made once from the
//    entity's records) against the bare evaluator over the same record, and the
//    cost of making the entity's evaluator, which callers that ask a tag for its
//    evaluator pay on every call.
//  - One update of a smart spline after one of its 1,000 parent points moves
//    (the definition rebuilds the record, a new entity takes it, the spline takes
//    over its data) against rebuilding the record from the points alone.
// Process CPU time, medians of repeated runs. Run by hand: splines_bench.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "points/point.h"
#include "splines/bcurve.h"
#include "testsupport/part.h"
#include "testsupport/splines.h"

namespace {

constexpr int kPoles = 1000;
constexpr int kPoints = 1000000;
constexpr int kRuns = 5;
constexpr int kUpdates = 21;

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A wavy cubic of the poles, in the unit of its index.
Orvo::Math::Point3 Pole(int i) { return {double(i), std::sin(0.37 * i), 0.1 * std::cos(0.11 * i)}; }

// Seconds of 10^6 evaluations (point only, or with 3 derivatives) spread over the range.
double EvaluateAll(CALC_CURVE_struct_s* curve, int derivatives, double* sink) {
    double range[2], out[12];
    evcrvp(curve, range);
    const double step = (range[1] - range[0]) / (kPoints - 1);
    const double start = Now();
    for (int i = 0; i < kPoints; ++i) {
        evcrve(curve, derivatives, range[0] + step * i, out);
        *sink += out[0];
    }
    return Now() - start;
}

}  // namespace

int main() {
    testsupport::StartSplines();
    testsupport::ScratchPart part("splines_bench.prt");

    // ---- Evaluation ----
    std::vector<PNT4_s> poles(kPoles);
    for (int i = 0; i < kPoles; ++i) {
        const Orvo::Math::Point3 p = Pole(i);
        poles[i] = {p.x, p.y, p.z, 1.0};
    }
    BCURVE_DATA* record = nullptr;
    BCURVE_convert_to_bcd(3, 0, kPoles, poles.data(), &record);
    tag_t spline = NULL_TAG;
    k0990c(record, &spline);
    CALC_CURVE_struct_s* bare = ev09p1(record);
    CALC_CURVE_struct_s* entity = evcrvu(spline);
    double sink = 0.0;
    for (int derivatives : {0, 3}) {
        std::vector<double> ours, reference;
        for (int r = 0; r < kRuns; ++r) {
            ours.push_back(EvaluateAll(entity, derivatives, &sink));
            reference.push_back(EvaluateAll(bare, derivatives, &sink));
        }
        std::printf(
            "evaluate 10^6 points, %d derivatives: entity %.1f ns/point, bare evaluator %.1f ns/point, ratio %.3f\n",
            derivatives, 1e9 * Median(ours) / kPoints, 1e9 * Median(reference) / kPoints,
            Median(ours) / Median(reference));
    }
    std::vector<double> making;
    for (int r = 0; r < kRuns; ++r) {
        const double start = Now();
        for (int i = 0; i < 1000; ++i) evcrvf(evcrvu(spline));
        making.push_back((Now() - start) / 1000);
    }
    std::printf("evaluator of the entity (records read, record made): %.1f us per call\n", 1e6 * Median(making));
    evcrvf(entity);
    evcrvf(bare);

    // ---- Update after a parent point moves ----
    std::vector<tag_t> points(kPoles);
    for (int i = 0; i < kPoles; ++i) ES_create_point_in_part(part.Tag(), Pole(i).data(), &points[i]);
    const tag_t smart = testsupport::PolesThroughPointsParms::Create(points, 3);
    std::vector<double> updates;
    for (int r = 0; r < kUpdates; ++r) {
        const int i = (137 * r) % kPoles;
        Orvo::Math::Point3 p = Pole(i);
        p.z += 0.5 * (r % 2 ? 1 : -1);
        POINT_set_coordinates(points[i], p);
        UPDATE_log_entity_changed(points[i]);
        const double start = Now();
        UPDATE_do_update();
        updates.push_back(Now() - start);
    }
    std::vector<double> rebuilds;
    for (int r = 0; r < kUpdates; ++r) {
        const double start = Now();
        std::vector<PNT4_s> read(kPoles);
        for (int i = 0; i < kPoles; ++i) {
            double p[3];
            ES_ask_coordinates_of_point(points[i], p);
            read[i] = {p[0], p[1], p[2], 1.0};
        }
        BCURVE_DATA* rebuilt = nullptr;
        BCURVE_convert_to_bcd(3, 0, kPoles, read.data(), &rebuilt);
        rebuilds.push_back(Now() - start);
        sink += rebuilt->poles[0];
        ev0952(rebuilt);
    }
    std::printf(
        "one update after a parent point moves: %.1f us; rebuilding the record from the points: %.1f us; "
        "ratio %.2f\n",
        1e6 * Median(updates), 1e6 * Median(rebuilds), Median(updates) / Median(rebuilds));
    std::printf("(spline %u, checksum %g)\n", smart, sink);
    return 0;
}
