// Intersection points, one update after the parents moved, beside a direct
// intersection of the same geometry (built once), interleaved, thread processor
// time per point.
//   Intersect/pairs:P/ref:R   P pairs of cubic waves crossing each other five to
//       seven times, each pair with one two-curve point; per iteration the second
//       curve of every pair moves (untimed) and one update places every point
//       again. Reference R: 0 OpenCASCADE's GeomAPI_ExtremaCurveCurve (its
//       zero-distance extrema are crossings), 1 SISL's s1857.
//   IntersectFace/face:F/ref:R   10^4 surface-curve points, each on a cubic wave
//       of its own crossing face F several times: 0 a bicubic B-spline face of
//       100 mm square, 1 a quarter-cylinder face (radius 20 mm, 30 mm long);
//       every curve moves. Reference R: 0 GeomAPI_IntCS with the face's surface,
//       1 SISL's s1858 with the same surface as a (rational) B-surface; the
//       reference's crossings outside the face's parameter box are dropped.
// Counters besides the times: "crossings" (ours, from the points' records, in
// the last position), "ref_crossings", "missing" (reference crossings with none
// of ours within kSame), "extra" (ours with no reference crossing within kSame),
// "max_gap_mm" (the largest distance from one of our crossings to either of its
// curves or to its face's surface).
#include <benchmark/benchmark.h>

#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "calculus/bspline.h"
#include "core/ModlUtils_MultiIntPointData.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_intersection.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "testsupport/sisl.h"

namespace {

using testsupport::P4;

// Extrema closer than this (mm) are crossings; ours within kSame of one find it.
constexpr double kCrossing = 1e-7;
constexpr double kSame = 1e-6;
// SISL's geometric tolerance (mm): its crossings are found to about this.
constexpr double kSislTolerance = 1e-9;
constexpr int kOcc = 0, kSisl = 1;
constexpr int kFacePoints = 10000;

// A cubic wave along X over [0, 6], amplitude a, raised by `up`, phase-shifted.
BCURVE_DATA* Wave(double a, double up, double phase) {
    std::vector<P4> poles;
    for (int i = 0; i <= 12; ++i)
        poles.push_back({0.5 * i + phase, up + (i % 4 == 1 ? a : i % 4 == 3 ? -a : 0.0), 0.0, 1.0});
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 1; i < 10; ++i) knots.push_back(i);
    knots.insert(knots.end(), {10, 10, 10, 10});
    return testsupport::MakeCurve(4, knots, poles);
}

void Start(tag_t* part, const char* name) {
    static bool started = [] {
        LIBFIGUR_init_zwufun();
        return true;
    }();
    (void)started;
    *part = testsupport::NewPart(name);
    CONTEXT_set_work_part(*part);
    CONTEXT_set_root_part_quiet(*part);
}

Orvo::ModlUtils::MultiIntPointData* RecordOf(tag_t point) {
    Orvo::SO_parms* parms = SO_ask_parms(point);
    if (auto* two = dynamic_cast<Orvo::POINT_two_curves_parms*>(parms))
        return static_cast<Orvo::ModlUtils::MultiIntPointData*>(two->GetMultiIntPointData());
    return static_cast<Orvo::ModlUtils::MultiIntPointData*>(
        static_cast<Orvo::POINT_surface_curve_parms*>(parms)->GetMultiIntPointData());
}

std::vector<gp_Pnt> CrossingsOf(tag_t point) {
    auto* record = RecordOf(point);
    std::vector<gp_Pnt> out;
    for (int i = 0; i < record->GetNumIntersections(); ++i) {
        double c[3];
        record->GetIntPointData(i)->GetCoords(c);
        out.emplace_back(c[0], c[1], c[2]);
    }
    return out;
}

// Ours beside one reference's crossings of the same geometry.
struct Agreement {
    double crossings = 0, refCrossings = 0, missing = 0, extra = 0, gap = 0;
    void Compare(const std::vector<gp_Pnt>& ours, const std::vector<gp_Pnt>& ref) {
        crossings += ours.size();
        refCrossings += ref.size();
        auto near = [](const gp_Pnt& p, const std::vector<gp_Pnt>& in) {
            return std::any_of(in.begin(), in.end(), [&](const gp_Pnt& q) { return p.Distance(q) < kSame; });
        };
        for (const gp_Pnt& r : ref) missing += !near(r, ours);
        for (const gp_Pnt& o : ours) extra += !near(o, ref);
    }
    void Report(benchmark::State& state) const {
        state.counters["crossings"] = crossings;
        state.counters["ref_crossings"] = refCrossings;
        state.counters["missing"] = missing;
        state.counters["extra"] = extra;
        state.counters["max_gap_mm"] = gap;
    }
};

double DistanceToCurve(const gp_Pnt& p, const Handle(Geom_Curve) & curve) {
    GeomAPI_ProjectPointOnCurve foot(p, curve);
    return foot.NbPoints() > 0 ? foot.LowerDistance() : HUGE_VAL;
}

// ---- Two curves --------------------------------------------------------------

struct Pair {
    tag_t a = NULL_TAG, b = NULL_TAG, point = NULL_TAG;
    BCURVE_DATA* moved[2] = {nullptr, nullptr};  // b's two positions
    Handle(Geom_BSplineCurve) occA, occB[2];
    std::unique_ptr<testsupport::SislCurve> sislA, sislB[2];
};

struct Scene {
    tag_t part = NULL_TAG;
    std::vector<Pair> pairs;
    int position = 0;  // which of b's positions is current
    explicit Scene(int count) {
        Start(&part, "points_intersect_bench");
        for (int i = 0; i < count; ++i) {
            const double phase = 0.01 * (i % 50);
            Pair p;
            BCURVE_DATA* a = Wave(1.0, 0.0, phase);
            p.moved[0] = Wave(0.4, 0.1, 0.25 + phase);
            p.moved[1] = Wave(0.4, 0.12, 0.26 + phase);
            k0990c(a, &p.a);
            k0990c(p.moved[0], &p.b);
            p.occA = testsupport::ToOcc(a);
            p.sislA = std::make_unique<testsupport::SislCurve>(a);
            for (int k = 0; k < 2; ++k) {
                p.occB[k] = testsupport::ToOcc(p.moved[k]);
                p.sislB[k] = std::make_unique<testsupport::SislCurve>(p.moved[k]);
            }
            ev0952(a);
            p.point = POINT_create_two_curves(part, SO_update_within_modeling, p.a, p.b, NULL_TAG, NULL_TAG);
            pairs.push_back(std::move(p));
        }
    }
    ~Scene() {
        for (Pair& p : pairs) {
            ev0952(p.moved[0]);
            ev0952(p.moved[1]);
        }
        PART_close(part);
    }
    void Move() {
        position = 1 - position;
        for (Pair& p : pairs) {
            j0990c(p.b, p.moved[position]);
            UPDATE_log_entity_changed(p.b);
        }
    }
    // The reference's crossings of one pair in the current position.
    std::vector<gp_Pnt> Reference(const Pair& p, int reference) const {
        std::vector<gp_Pnt> out;
        if (reference == kOcc) {
            GeomAPI_ExtremaCurveCurve extrema(p.occA, p.occB[position]);
            for (int i = 1; i <= extrema.NbExtrema(); ++i) {
                if (extrema.Distance(i) >= kCrossing) continue;
                gp_Pnt x, y;
                extrema.Points(i, x, y);
                out.push_back(x);
            }
        } else {
            const testsupport::SislCrossings found =
                testsupport::SislCurveCurve(p.sislA->c, p.sislB[position]->c, kSislTolerance);
            for (double t : found.first) out.push_back(p.occA->Value(t));
        }
        return out;
    }
};

void IntersectCase(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int reference = static_cast<int>(state.range(1));
    Scene scene(count);
    double sink = 0;
    testsupport::InterleavedPair(
        state, count, [&] { UPDATE_do_update(); },
        [&] {
            for (const Pair& p : scene.pairs) sink += scene.Reference(p, reference).size();
        },
        [&] { scene.Move(); });
    benchmark::DoNotOptimize(sink);
    Agreement a;
    for (const Pair& p : scene.pairs) {
        const std::vector<gp_Pnt> ours = CrossingsOf(p.point);
        a.Compare(ours, scene.Reference(p, reference));
        for (const gp_Pnt& q : ours)
            a.gap = std::max({a.gap, DistanceToCurve(q, p.occA), DistanceToCurve(q, p.occB[scene.position])});
    }
    a.Report(state);
}

// ---- A curve and a face ------------------------------------------------------

// The SISL twin of an OpenCASCADE B-surface (u running fastest, homogeneous).
std::unique_ptr<testsupport::SislSurf> SislOf(const Handle(Geom_BSplineSurface) & s) {
    std::vector<double> ku, kv;
    for (int i = 1; i <= s->NbUKnots(); ++i) ku.insert(ku.end(), s->UMultiplicity(i), s->UKnot(i));
    for (int j = 1; j <= s->NbVKnots(); ++j) kv.insert(kv.end(), s->VMultiplicity(j), s->VKnot(j));
    std::vector<P4> poles;
    for (int j = 1; j <= s->NbVPoles(); ++j)
        for (int i = 1; i <= s->NbUPoles(); ++i) {
            const gp_Pnt q = s->Pole(i, j);
            poles.push_back({q.X(), q.Y(), q.Z(), s->Weight(i, j)});
        }
    BSURF_DATA* record = testsupport::MakeSurface(s->UDegree() + 1, s->VDegree() + 1, ku, kv, poles);
    auto twin = std::make_unique<testsupport::SislSurf>(record);
    ev4350(record);
    return twin;
}

struct FaceScene {
    tag_t part = NULL_TAG, face = NULL_TAG;
    Handle(Geom_Surface) surface;  // the face's surface (mm)
    Handle(Geom_Surface) bounded;  // the same bounded to the face's parameter box
    double box[4];                 // the face's parameter box on it
    std::unique_ptr<testsupport::SislSurf> sislSurface;
    struct Item {
        tag_t curve = NULL_TAG, point = NULL_TAG;
        BCURVE_DATA* at[2] = {nullptr, nullptr};
        Handle(Geom_BSplineCurve) occ[2];
        std::unique_ptr<testsupport::SislCurve> sisl[2];
    };
    std::vector<Item> items;
    int position = 0;

    explicit FaceScene(int which) {
        Start(&part, "points_intersect_face_bench");
        if (which == 0) {
            // Bicubic Bezier patch of 100 mm square whose inner poles rise and fall by 20 mm.
            std::vector<P4> poles;
            std::vector<double> kernel;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const P4 q{100.0 * i / 3.0, 100.0 * j / 3.0, 20.0 * ((i + 2 * j) % 3 - 1), 1.0};
                    poles.push_back(q);
                    kernel.insert(kernel.end(), {q.x * 0.001, q.y * 0.001, q.z * 0.001});
                }
            const int sheet = testsupport::BezierSheet(3, 3, kernel.data());
            PX_create_body_entities(part, sheet);
            face = pxlook(testsupport::FacesOf(sheet).front());
            BSURF_DATA* record = testsupport::MakeSurface(4, 4, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, poles);
            Handle(Geom_BSplineSurface) occ = testsupport::ToOcc(record);
            ev4350(record);
            surface = bounded = occ;
            sislSurface = SislOf(occ);
            box[0] = 0, box[1] = 1, box[2] = 0, box[3] = 1;
        } else {
            face = testsupport::QuarterCylinderFace(part);
            surface = new Geom_CylindricalSurface(gp_Ax3(gp::Origin(), gp::DZ(), gp::DX()), 20.0);
            box[0] = 0, box[1] = M_PI / 2, box[2] = 0, box[3] = 30;
            bounded = new Geom_RectangularTrimmedSurface(surface, box[0], box[1], box[2], box[3]);
            sislSurface = SislOf(GeomConvert::SurfaceToBSplineSurface(bounded));
        }
        for (int i = 0; i < kFacePoints; ++i) {
            Item item;
            for (int k = 0; k < 2; ++k) {
                item.at[k] = Curve(which, i, 0.3 * k);
                item.occ[k] = testsupport::ToOcc(item.at[k]);
                item.sisl[k] = std::make_unique<testsupport::SislCurve>(item.at[k]);
            }
            k0990c(item.at[0], &item.curve);
            item.point = POINT_create_surface_curve(part, SO_update_within_modeling, face, item.curve, NULL_TAG,
                                                    NULL_TAG);
            items.push_back(std::move(item));
        }
    }
    ~FaceScene() {
        for (Item& item : items) {
            ev0952(item.at[0]);
            ev0952(item.at[1]);
        }
        PART_close(part);
    }
    // Curve i of the face in one of its positions (moved by `shift` mm): over the
    // B-spline face a wave along X at a height that crosses the patch four to
    // six times; round the cylinder a wave along its axis at an angle, in and out
    // of the radius.
    static BCURVE_DATA* Curve(int which, int i, double shift) {
        std::vector<P4> poles;
        const double s = (i % 97) / 97.0;
        for (int k = 0; k <= 12; ++k) {
            const double swing = k % 2 ? 1.0 : -1.0;
            if (which == 0) {
                poles.push_back({-5.0 + 110.0 * k / 12 + shift, 5.0 + 90.0 * s + shift, 25.0 * swing, 1.0});
            } else {
                const double angle = 0.1 + 1.37 * s + 0.001 * shift, radius = 20.0 + 6.0 * swing + shift;
                poles.push_back({radius * std::cos(angle), radius * std::sin(angle), 1.0 + 28.0 * k / 12, 1.0});
            }
        }
        std::vector<double> knots = {0, 0, 0, 0};
        for (int k = 1; k < 10; ++k) knots.push_back(k);
        knots.insert(knots.end(), {10, 10, 10, 10});
        return testsupport::MakeCurve(4, knots, poles);
    }
    void Move() {
        position = 1 - position;
        for (Item& item : items) {
            j0990c(item.curve, item.at[position]);
            UPDATE_log_entity_changed(item.curve);
        }
    }
    bool InFace(double u, double v) const {
        constexpr double slack = 1e-9;
        return u >= box[0] - slack && u <= box[1] + slack && v >= box[2] - slack && v <= box[3] + slack;
    }
    std::vector<gp_Pnt> Reference(const Item& item, int reference) const {
        std::vector<gp_Pnt> out;
        if (reference == kOcc) {
            GeomAPI_IntCS inter(item.occ[position], surface);
            for (int i = 1; inter.IsDone() && i <= inter.NbPoints(); ++i) {
                double u, v, w;
                inter.Parameters(i, u, v, w);
                if (InFace(u, v)) out.push_back(inter.Point(i));
            }
        } else {
            const testsupport::SislCrossings found =
                testsupport::SislSurfaceCurve(sislSurface->s, item.sisl[position]->c, kSislTolerance);
            // The SISL surface is the face's box itself: all its crossings lie on the face.
            for (double t : found.second) out.push_back(item.occ[position]->Value(t));
        }
        return out;
    }
};

void IntersectFaceCase(benchmark::State& state) {
    const int reference = static_cast<int>(state.range(1));
    FaceScene scene(static_cast<int>(state.range(0)));
    double sink = 0;
    testsupport::InterleavedPair(
        state, kFacePoints, [&] { UPDATE_do_update(); },
        [&] {
            for (const auto& item : scene.items) sink += scene.Reference(item, reference).size();
        },
        [&] { scene.Move(); });
    benchmark::DoNotOptimize(sink);
    Agreement a;
    for (const auto& item : scene.items) {
        const std::vector<gp_Pnt> ours = CrossingsOf(item.point);
        a.Compare(ours, scene.Reference(item, reference));
        for (const gp_Pnt& q : ours)
            a.gap = std::max({a.gap, DistanceToCurve(q, item.occ[scene.position]),
                              testsupport::DistanceToSurface(q, scene.bounded)});
    }
    a.Report(state);
}

void Register() {
    for (int reference : {kOcc, kSisl})
        for (int pairs : {1000, 10000})
            benchmark::RegisterBenchmark("Intersect", IntersectCase)
                ->Args({pairs, reference})
                ->ArgNames({"pairs", "ref"})
                ->Unit(benchmark::kMillisecond);
    for (int reference : {kOcc, kSisl})
        for (int face : {0, 1})
            benchmark::RegisterBenchmark("IntersectFace", IntersectFaceCase)
                ->Args({face, reference})
                ->ArgNames({"face", "ref"})
                ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
