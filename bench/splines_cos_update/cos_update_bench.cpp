// One update of a spline on faces: 20 points along a wavy path across the four
// faces of a quartered bicubic sheet (100 mm square), distance tolerance 0.01 mm
// and angle tolerance 0.5 degrees.
//
//   CosUpdate/update: one update after a parent point moves on the surface
//       (real time, the whole update: face caches, inferred conditions, the
//       auxiliary spline and the fitting passes, the new curve entity); counters
//       "deviation" (the largest distance of 2,000 curve samples from the faces,
//       through the OpenCASCADE twin of the surface), "poles", "in_tolerance".
//   CosUpdate/split: the passes of one update split into projection and fit,
//       each beside its reference on the same input, thread time per update:
//       "ours_projection_ns" (sampling the current curve and projecting onto the
//       faces) beside "ref_projection_ns" (GeomAPI_ProjectPointOnSurf, its
//       extrema set up once per face, on the same samples, the nearest foot of
//       the four faces); "ours_fit_ns" (the least-squares record and fit) beside
//       "ref_fit_ns" (GeomAPI_PointsToBSpline on the same points, degree 3, C2,
//       tolerance 0.01); "ref_fit_deviation" (the reference fit's largest
//       distance from the faces, last pass); "ours_points_ns" (the auxiliary
//       record: each point's distance query against the kernel faces, and its
//       conditions).
// GCC follows a fixed 4 x 4 pole grid into the row table of OpenCASCADE's
// two-dimensional arrays and misjudges its bounds; the warning is off for them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#include <GeomAPI_PointsToBSpline.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#pragma GCC diagnostic pop
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/es_point.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docusolid/collector.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/bcdf.h"
#include "points/point.h"
#include "splines/BCURVE.h"
#include "splines/ModlCurve_CurveOnSurfaceParms.h"
#include "splines/bcurve.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/occ.h"
#include "testsupport/part.h"
#include "testsupport/quartered_sheet.h"
#include "testsupport/quartered_sheet_twin.h"
#include "testsupport/splines.h"

using Orvo::Math::Point3;
using Orvo::ModlCurve::CurveOnSurfaceParms;

namespace {

constexpr int kPoints = 20;
constexpr double kSize = 100.0;    // mm
constexpr double kTol = 0.01;      // mm
constexpr double kAngleTol = 0.5;  // degrees
constexpr int kSamples = 2000;
// The fitting passes' requested sample counts, as the evaluation runs them.
constexpr int kPassSamples[] = {65, 129, 257, 513};
constexpr int kFirstPassThatMayStop = 2;

// The spline, its faces and the twin of the surface they make.
struct Scene {
    testsupport::QuarteredSheet sheet;
    std::vector<tag_t> points;
    tag_t spline = NULL_TAG;
    Handle(Geom_Surface) twin;

    explicit Scene(tag_t part) {
        sheet = testsupport::MakeQuarteredSheet(kSize);
        std::vector<tag_t> faces;
        for (int body : sheet.sheets) {
            PX_create_body_entities(part, body);
            faces.push_back(pxlook(testsupport::FacesOf(body).front()));
        }
        const tag_t collector = SC_collectorFactory::Create(part);
        std::vector<SC_input_data_s> rules(4);
        for (int i = 0; i < 4; ++i) SC_init_input_data(SC_RULE_SINGLE_FACE, faces[i], &rules[i]);
        SC_collector_replace_rules(collector, 4, rules.data());
        for (int i = 0; i < kPoints; ++i) {
            tag_t t = NULL_TAG;
            ES_create_point_in_part(part, At(i, 0.0).data(), &t);
            points.push_back(t);
        }
        spline = BCURVE__create(Orvo::ModlCurve::CurveOnSurfaceParmsClassId);
        CurveOnSurfaceParms* d = Parms();
        d->InitCreate();
        d->SetDistanceTolerance(kTol);
        d->SetAngleTolerance(kAngleTol);
        d->SetDegree(3);
        d->SetFaceCollector(collector);
        const std::vector<int> none(kPoints, 0);
        d->SetConstraints(kPoints, points.data(), nullptr, nullptr, nullptr, none.data(), none.data());
        SO_update_called_from_create(spline, SO_update_within_modeling);
        twin = testsupport::TwinOf(sheet);
    }
    CurveOnSurfaceParms* Parms() const { return static_cast<CurveOnSurfaceParms*>(SO_ask_parms(spline)); }
    // Point i along the path, its path parameter shifted by `shift`.
    Point3 At(int i, double shift) const {
        const double s = (i + 0.5 + shift) / kPoints;
        return sheet.At(0.08 + 0.84 * s, 0.5 + 0.4 * std::sin(2 * M_PI * s));
    }
    // Largest distance of curve samples from the surface the faces make.
    double Deviation(CALC_CURVE_struct_s* c) const {
        double range[2], worst = 0;
        evcrvp(c, range);
        for (int i = 0; i <= kSamples; ++i) {
            double p[3];
            evcrve(c, 0, range[0] + (range[1] - range[0]) * i / kSamples, p);
            worst = std::max(worst, testsupport::DistanceToSurface(gp_Pnt(p[0], p[1], p[2]), twin));
        }
        return worst;
    }
};

void Update(benchmark::State& state) {
    testsupport::StartSplines();
    testsupport::ScratchPart part("cos_update_bench.prt");
    Scene scene(part.Tag());
    const int moved = kPoints / 2;
    int k = 0;
    for (auto _ : state) {
        POINT_set_coordinates(scene.points[moved], scene.At(moved, (k++ % 2) ? 0.0 : 0.2));
        UPDATE_log_entity_changed(scene.points[moved]);
        if (UPDATE_do_update() != 0 || RM_ask_out_of_date_state(scene.spline)) state.SkipWithError("update failed");
    }
    CALC_CURVE_struct_s* c = evcrvu(scene.spline);
    state.counters["deviation"] = scene.Deviation(c);
    evcrvf(c);
    BCURVE_DATA* record = ev091u(scene.spline);
    state.counters["poles"] = record->pole_count;
    ev0952(record);
    state.counters["in_tolerance"] = scene.Parms()->IsCurveInTolerance() ? 1 : 0;
}

struct RecordFree {
    void operator()(BCDF_s* d) const { BCDF_free_structure(d); }
};
struct CurveFree {
    void operator()(CALC_CURVE_struct_s* c) const { evcrvf(c); }
};

void Split(benchmark::State& state) {
    testsupport::StartSplines();
    testsupport::ScratchPart part("cos_update_split_bench.prt");
    Scene scene(part.Tag());
    CurveOnSurfaceParms* d = scene.Parms();
    d->SetUseCacheData(true);
    d->UpdateCacheData();
    // The reference's projectors, one per face, set up once.
    std::array<GeomAPI_ProjectPointOnSurf, 4> projectors;
    for (int f = 0; f < 4; ++f) {
        const double u0 = 0.5 * (f % 2), v0 = 0.5 * (f / 2);
        projectors[f].Init(scene.twin, u0, u0 + 0.5, v0, v0 + 0.5);
    }
    double ours[2] = {0, 0}, ref[2] = {0, 0}, refDeviation = 0, pointsTime = 0;
    bool first = true;  // the reference's deviation of the last pass, measured once
    for (auto _ : state) {
        d->ComputeAutoConstraints();
        std::unique_ptr<BCDF_s, RecordFree> record;
        pointsTime += testsupport::ThreadTime([&] { record.reset(d->CreateAuxiliaryBCDF()); });
        std::unique_ptr<CALC_CURVE_struct_s, CurveFree> curve(d->CreateAuxiliarySpline(record.get()));
        for (int pass = 0; pass < 4; ++pass) {
            int count = kPassSamples[pass];
            double* points = nullptr;
            int* kinds = nullptr;
            ours[0] += testsupport::ThreadTime(
                [&] { d->GenerateFittingPoints(curve.get(), record.get(), &count, &points, &kinds); });
            // The same samples of the current curve for the reference's projection.
            int samples = kPassSamples[pass];
            double* t = nullptr;
            BCEV_sample_parameters(curve.get(), 2, &samples, &t);
            std::vector<gp_Pnt> raw(samples);
            for (int i = 0; i < samples; ++i) {
                double p[3];
                evcrve(curve.get(), 0, t[i], p);
                raw[i] = gp_Pnt(p[0], p[1], p[2]);
            }
            SM_free(t);
            int feet = 0;
            ref[0] += testsupport::ThreadTime([&] {
                for (const gp_Pnt& p : raw) {
                    double best = HUGE_VAL;
                    for (GeomAPI_ProjectPointOnSurf& projector : projectors) {
                        projector.Perform(p);
                        if (projector.NbPoints() > 0 && projector.LowerDistance() < best)
                            best = projector.LowerDistance();
                    }
                    feet += best < HUGE_VAL;
                }
            });
            benchmark::DoNotOptimize(feet);
            bool inTolerance = false;
            std::unique_ptr<BCDF_s, RecordFree> fitRecord;
            std::unique_ptr<CALC_CURVE_struct_s, CurveFree> fit;
            ours[1] += testsupport::ThreadTime([&] {
                fitRecord.reset(d->CreateFitBCDF(record.get(), count, points, kinds));
                if (fitRecord) fit.reset(d->CreateFitSpline(fitRecord.get(), &inTolerance));
            });
            TColgp_Array1OfPnt occPoints(1, count);
            for (int i = 0; i < count; ++i)
                occPoints(i + 1) = gp_Pnt(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
            Handle(Geom_BSplineCurve) refFit;
            ref[1] += testsupport::ThreadTime([&] {
                GeomAPI_PointsToBSpline approximation(occPoints, 3, 3, GeomAbs_C2, kTol);
                refFit = approximation.IsDone() ? approximation.Curve() : nullptr;
            });
            SM_free(points);
            SM_free(kinds);
            if (!refFit.IsNull() && first) {
                double worst = 0;
                for (int i = 0; i <= kSamples; ++i) {
                    const gp_Pnt p = refFit->Value(refFit->FirstParameter() +
                                                   (refFit->LastParameter() - refFit->FirstParameter()) * i / kSamples);
                    worst = std::max(worst, testsupport::DistanceToSurface(p, scene.twin));
                }
                refDeviation = worst;
            }
            if (!fit) continue;
            curve = std::move(fit);
            record = std::move(fitRecord);
            if (pass >= kFirstPassThatMayStop && inTolerance) break;
        }
        first = false;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_projection_ns"] = ours[0] / n;
    state.counters["ref_projection_ns"] = ref[0] / n;
    state.counters["ours_fit_ns"] = ours[1] / n;
    state.counters["ref_fit_ns"] = ref[1] / n;
    state.counters["ref_fit_deviation"] = refDeviation;
    state.counters["ours_points_ns"] = pointsTime / n;
    d->SetUseCacheData(false);
    d->DeleteCacheData();
}

}  // namespace

BENCHMARK(Update)->Name("CosUpdate/update")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Split)->Name("CosUpdate/split")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
