// Curve clipping beside OpenCASCADE: 10,000 cubic B-curves of 20 poles, placed
// at random in a box twice the size of the unit clip box, each clipped against
// all six planes (handle form, identity transform). The reference is the
// fastest documented path for the same question: IntCurvesFace_ShapeIntersector
// loaded once with the faces of the box, the crossing parameters sorted, each
// piece between them kept when its midpoint classifies inside
// (BRepClass3d_SolidClassifier loaded once) and trimmed with Geom_TrimmedCurve.
// A second, weaker reference cuts each curve's edge with the box by the boolean
// common (BRepAlgoAPI_Common), on the first 200 curves.
//
// Both time ours and the reference alternately in thread processor time
// (counters ours_cpu_ns, ref_cpu_ns per curve). Counters compared: pieces_ours,
// pieces_ref, gap_ours and gap_ref (the largest distance of a clipped end, one
// that is not an end of the curve, from the nearest clip plane), and param_diff
// (the largest difference of piece end parameters between the two, over the
// curves where both found the same number of pieces; mismatched counts the
// curves where they did not).
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "calculus/evaluator.h"
#include "entity/geometry_clip.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

using namespace Orvo::Geometry::Clip;
using testsupport::InterleavedPair;

constexpr int kCurves = 10000;
constexpr int kCommonCurves = 200;
constexpr int kPoles = 20;
// The reference's tolerances: the box faces' and the classifier's (the kernel's
// linear precision), and the parameter gap below which two crossings are one.
constexpr double kOccTolerance = 1e-7;
constexpr double kSameCrossing = 1e-9;
// Pieces shorter than this in parameter are points (as ours skips them).
constexpr double kPointPiece = 1e-10;

struct Data {
    std::vector<testsupport::Evaluator> ours;
    std::vector<Handle(Geom_BSplineCurve)> occ;
    TopoDS_Shape box;
};

// Cubic B-curves of 20 poles on [0, 1] (clamped, uniform inner knots): a
// random centre in [-0.5, 1.5]^3, poles along a random direction over a length
// of 1, each moved at random by up to 0.15 on every axis.
const Data& TheData() {
    static const Data data = [] {
        Data d;
        std::mt19937 random(20261213);
        std::uniform_real_distribution<double> place(-0.5, 1.5), unit(-1.0, 1.0), wiggle(-0.15, 0.15);
        std::vector<double> knots(kPoles + 4);
        for (int i = 0; i < kPoles + 4; ++i) knots[i] = std::clamp(double(i - 3) / (kPoles - 3), 0.0, 1.0);
        for (int c = 0; c < kCurves; ++c) {
            const double centre[3] = {place(random), place(random), place(random)};
            double dir[3] = {unit(random), unit(random), unit(random)};
            const double len = std::max(1e-3, std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]));
            std::vector<testsupport::P4> poles;
            for (int i = 0; i < kPoles; ++i) {
                const double s = double(i) / (kPoles - 1) - 0.5;
                poles.push_back({centre[0] + s * dir[0] / len + wiggle(random),
                                 centre[1] + s * dir[1] / len + wiggle(random),
                                 centre[2] + s * dir[2] / len + wiggle(random), 1.0});
            }
            BCURVE_DATA* record = testsupport::MakeCurve(4, knots, poles);
            d.occ.push_back(testsupport::ToOcc(record));
            d.ours.emplace_back(ev09p1(record));
        }
        d.box = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 1, 1, 1).Shape();
        return d;
    }();
    return data;
}

MTX4_s Identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

// Piece end parameters of ours for one curve (the pieces freed).
std::vector<std::pair<double, double>> ClipOurs(CALC_CURVE_struct_s* curve, double* gap) {
    CurveList pieces;
    int clipStatus = 0, status = 0;
    Clipper::ClipCurve(ClipBounds(), curve, Identity(), pieces, clipStatus, status);
    std::vector<std::pair<double, double>> ranges;
    for (CALC_CURVE_struct_s* piece : pieces) {
        double range[2];
        EVC_ask_curve_limits(piece, range);
        ranges.emplace_back(range[0], range[1]);
        if (gap) {
            for (const double t : range) {
                if (t <= kPointPiece || t >= 1 - kPointPiece) continue;  // an end of the curve
                double p[3];
                EVC_evaluate(piece, 0, t, p);
                *gap = std::max(*gap, std::min({std::fabs(p[0]), std::fabs(p[0] - 1), std::fabs(p[1]),
                                                std::fabs(p[1] - 1), std::fabs(p[2]), std::fabs(p[2] - 1)}));
            }
        }
        EVC_free(piece);
    }
    return ranges;
}

// The reference: crossings with the box's faces, pieces kept by their midpoints.
struct Reference {
    IntCurvesFace_ShapeIntersector intersector;
    BRepClass3d_SolidClassifier classifier;
    explicit Reference(const TopoDS_Shape& box) : classifier(box) { intersector.Load(box, kOccTolerance); }

    std::vector<Handle(Geom_TrimmedCurve)> Clip(const Handle(Geom_BSplineCurve) & curve) {
        const double first = curve->FirstParameter(), last = curve->LastParameter();
        Handle(GeomAdaptor_Curve) adaptor = new GeomAdaptor_Curve(curve);
        intersector.Perform(adaptor, first, last);
        std::vector<double> cuts{first};
        if (intersector.IsDone())
            for (int i = 1; i <= intersector.NbPnt(); ++i) cuts.push_back(intersector.WParameter(i));
        cuts.push_back(last);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end(), [](double a, double b) { return b - a <= kSameCrossing; }),
                   cuts.end());
        std::vector<Handle(Geom_TrimmedCurve)> pieces;
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            if (cuts[i + 1] - cuts[i] <= kPointPiece) continue;
            classifier.Perform(curve->Value(0.5 * (cuts[i] + cuts[i + 1])), kOccTolerance);
            if (classifier.State() == TopAbs_IN) pieces.push_back(new Geom_TrimmedCurve(curve, cuts[i], cuts[i + 1]));
        }
        return pieces;
    }
};

double PlaneGap(const gp_Pnt& p) {
    return std::min({std::fabs(p.X()), std::fabs(p.X() - 1), std::fabs(p.Y()), std::fabs(p.Y() - 1), std::fabs(p.Z()),
                     std::fabs(p.Z() - 1)});
}

void Clip_Curves(benchmark::State& state) {
    const Data& data = TheData();
    Reference reference(data.box);

    // The comparison, untimed.
    double gapOurs = 0, gapRef = 0, paramDiff = 0;
    long piecesOurs = 0, piecesRef = 0, mismatched = 0;
    for (int c = 0; c < kCurves; ++c) {
        const auto ours = ClipOurs(data.ours[c].get(), &gapOurs);
        const auto ref = reference.Clip(data.occ[c]);
        piecesOurs += static_cast<long>(ours.size());
        piecesRef += static_cast<long>(ref.size());
        for (const auto& piece : ref)
            for (const double t : {piece->FirstParameter(), piece->LastParameter()})
                if (t > kPointPiece && t < 1 - kPointPiece) gapRef = std::max(gapRef, PlaneGap(piece->Value(t)));
        if (ours.size() != ref.size()) {
            ++mismatched;
            continue;
        }
        for (std::size_t i = 0; i < ours.size(); ++i)
            paramDiff = std::max({paramDiff, std::fabs(ours[i].first - ref[i]->FirstParameter()),
                                  std::fabs(ours[i].second - ref[i]->LastParameter())});
    }

    long sink = 0;
    InterleavedPair(
        state, kCurves,
        [&] {
            for (int c = 0; c < kCurves; ++c) sink += static_cast<long>(ClipOurs(data.ours[c].get(), nullptr).size());
        },
        [&] {
            for (int c = 0; c < kCurves; ++c) sink += static_cast<long>(reference.Clip(data.occ[c]).size());
        });
    benchmark::DoNotOptimize(sink);
    state.counters["pieces_ours"] = static_cast<double>(piecesOurs);
    state.counters["pieces_ref"] = static_cast<double>(piecesRef);
    state.counters["gap_ours"] = gapOurs;
    state.counters["gap_ref"] = gapRef;
    state.counters["param_diff"] = paramDiff;
    state.counters["mismatched"] = static_cast<double>(mismatched);
}
BENCHMARK(Clip_Curves)->Unit(benchmark::kMillisecond)->UseRealTime();

// The weaker reference: the boolean common of each curve's edge with the box.
void Clip_Curves_WeakerBooleanCommon(benchmark::State& state) {
    const Data& data = TheData();
    long piecesOurs = 0, piecesRef = 0;
    for (int c = 0; c < kCommonCurves; ++c) {
        piecesOurs += static_cast<long>(ClipOurs(data.ours[c].get(), nullptr).size());
        BRepAlgoAPI_Common common(BRepBuilderAPI_MakeEdge(data.occ[c]).Edge(), data.box);
        for (TopExp_Explorer e(common.Shape(), TopAbs_EDGE); e.More(); e.Next()) ++piecesRef;
    }
    long sink = 0;
    InterleavedPair(
        state, kCommonCurves,
        [&] {
            for (int c = 0; c < kCommonCurves; ++c)
                sink += static_cast<long>(ClipOurs(data.ours[c].get(), nullptr).size());
        },
        [&] {
            for (int c = 0; c < kCommonCurves; ++c) {
                BRepAlgoAPI_Common common(BRepBuilderAPI_MakeEdge(data.occ[c]).Edge(), data.box);
                sink += common.HasErrors() ? 0 : 1;
            }
        });
    benchmark::DoNotOptimize(sink);
    state.counters["pieces_ours"] = static_cast<double>(piecesOurs);
    state.counters["pieces_ref"] = static_cast<double>(piecesRef);
}
BENCHMARK(Clip_Curves_WeakerBooleanCommon)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
