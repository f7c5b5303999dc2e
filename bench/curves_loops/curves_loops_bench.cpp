// Sorting curves into loops and chains: N lines and arcs in a part, half of them
// in closed polygons of 10 curves (a decagon whose every third side is an arc of
// its circumcircle) and half in open chains of 10 (ten sides of a dodecagon, the
// same way), each figure in a cell of its own, the curves shuffled and half of
// them reversed (lines from end to start, arcs on a matrix of reversed normal).
// Ours sorts the tags with CRV_LST_make_loops (ambiguity check on, tolerance
// 1e-6) and frees the lists; the reference sorts the same curves as edges with
// ShapeAnalysis_FreeBounds::ConnectEdgesToWires (not shared, the same tolerance).
// Interleaved, in thread processor time.
//   Loops/curves:N   per sorting: "ours_cpu_ns", "ref_cpu_ns", "ratio";
//       "ours_loops", "ours_chains", "ref_loops", "ref_chains" (a wire whose ends
//       meet within the tolerance is a loop); "differ" 0 when the loops and the
//       chains of both are the same sets of curves, else 1
//   Loops/walk/curves:N   ours alone with the search that walks every chain and
//       every later curve (quadratic), for comparison, at 10^3 and 10^4:
//       "ours_cpu_ns"
#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_Curve.hxx>
#include <ShapeAnalysis_Edge.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <ShapeExtend_WireData.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bedrock/om.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "startup/startup.h"
#include "curves/curve_list.h"
#include "docu/part.h"
#include "numera/vector.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/paths.h"

namespace {

using Orvo::Math::kTwoPi;

constexpr double kTolerance = 1e-6;
constexpr int kCurvesPerFigure = 10;
constexpr double kRadius = 3.0;    // of the figures' circumcircles
constexpr double kSpacing = 10.0;  // between the centres of neighbouring figures

// The curves of each loop or chain, as sorted sets of input positions.
using Groups = std::set<std::vector<int>>;

struct Sorted {
    Groups loops, chains;
};

struct Scene {
    std::string path;
    tag_t part = NULL_TAG;
    std::vector<tag_t> tags;                                                  // shuffled
    Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape;  // the same order
    std::map<const Geom_Curve*, int> positionOfCurve;
    std::map<tag_t, int> positionOfTag;
    Sorted ours, ref;

    explicit Scene(int count) {
        static bool started = (LIBFIGUR_init_zwufun(), true);
        (void)started;
        path = testsupport::TempPath("curves_loops_bench.prt");
        std::remove(path.c_str());
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
        const double x[3] = {1, 0, 0}, minusY[3] = {0, -1, 0};
        const tag_t reversedMatrix = testsupport::NewMatrix(part, x, minusY);
        std::mt19937 random(39);
        const int figures = count / kCurvesPerFigure;
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(figures))));
        for (int f = 0; f < figures; ++f) {
            const double cx = kSpacing * (f % side), cy = kSpacing * (f / side);
            const int corners = f % 2 == 0 ? kCurvesPerFigure : kCurvesPerFigure + 2;  // polygon, chain
            auto corner = [&](int m, double p[3]) {
                const double a = kTwoPi * m / corners;
                p[0] = cx + kRadius * std::cos(a), p[1] = cy + kRadius * std::sin(a), p[2] = 0.0;
            };
            for (int m = 0; m < kCurvesPerFigure; ++m) {
                const bool reversed = random() % 2 == 1;
                tag_t curve = NULL_TAG;
                if (m % 3 == 0) {
                    const double a0 = kTwoPi * m / corners, a1 = kTwoPi * (m + 1) / corners;
                    if (!reversed) {
                        const double data[6] = {a0, a1, cx, cy, 0.0, kRadius};
                        ES_create_arc_in_part(part, data, NULL_TAG, &curve);
                    } else {
                        // On the reversed matrix a world angle a is the angle -a.
                        const double b0 = Orvo::Math::WrapIntoPeriod(-a1, 0.0, kTwoPi);
                        const double data[6] = {b0, b0 + (a1 - a0), cx, -cy, 0.0, kRadius};
                        ES_create_arc_in_part(part, data, reversedMatrix, &curve);
                    }
                } else {
                    double p[6];
                    corner(reversed ? m + 1 : m, p);
                    corner(reversed ? m : m + 1, p + 3);
                    ES_create_line_in_part(part, p, &curve);
                }
                double start[3], end[3], expected[3];
                if (curve == NULL_TAG || em20(curve, start, end) != 0) std::abort();
                corner(reversed ? m + 1 : m, expected);
                if (Orvo::Math::Distance(start, expected) > kTolerance / 100) std::abort();  // a wrong scene
                tags.push_back(curve);
            }
        }
        std::shuffle(tags.begin(), tags.end(), random);
        for (int i = 0; i < static_cast<int>(tags.size()); ++i) {
            positionOfTag[tags[i]] = i;
            edges->Append(Twin(tags[i]));
            Standard_Real f, l;
            positionOfCurve[BRep_Tool::Curve(TopoDS::Edge(edges->Value(i + 1)), f, l).get()] = i;
        }
    }
    ~Scene() {
        PART_close(part);
        std::remove(path.c_str());
    }

    // The curve as an OpenCASCADE edge running the same way.
    static TopoDS_Edge Twin(tag_t curve) {
        double start[3], end[3];
        em20(curve, start, end);
        const gp_Pnt p(start[0], start[1], start[2]), q(end[0], end[1], end[2]);
        EVC_scoped_curve evaluator(evcrvu(curve));
        if (evaluator.curve->type == CALC_CURVE_LINE) return BRepBuilderAPI_MakeEdge(p, q);
        double range[2], mid[6];
        evcrvp(evaluator.curve, range);
        evcrve(evaluator.curve, 0, (range[0] + range[1]) / 2.0, mid);
        return BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(p, gp_Pnt(mid[0], mid[1], mid[2]), q).Value());
    }

    bool Ours(Orvo::WireFrame::LoopSearch search, bool keep) {
        int nLoops = 0, nChains = 0;
        cnode *loops = nullptr, *chains = nullptr;
        const int status = Orvo::WireFrame::MakeLoopsOfPartCurves(search, 1, static_cast<int>(tags.size()), tags.data(),
                                                                  kTolerance, &nLoops, &nChains, &loops, &chains);
        if (keep) {
            ours = {};
            auto read = [&](const cnode* list, Groups& groups) {
                for (; list; list = list->next_list) {
                    std::vector<int> members;
                    for (const cnode* c = list->next; c; c = c->next) members.push_back(positionOfTag.at(c->eid));
                    std::sort(members.begin(), members.end());
                    groups.insert(members);
                }
            };
            read(loops, ours.loops);
            read(chains, ours.chains);
        }
        CRV_LST_free_curve_list(loops);
        CRV_LST_free_curve_list(chains);
        return status == CRV_LST_DONE;
    }

    // The reference reverses edges of its input in place: it is given a copy.
    Handle(TopTools_HSequenceOfShape) Reference() const {
        Handle(TopTools_HSequenceOfShape) input = new TopTools_HSequenceOfShape(*edges);
        Handle(TopTools_HSequenceOfShape) wires;
        ShapeAnalysis_FreeBounds::ConnectEdgesToWires(input, kTolerance, Standard_False, wires);
        return wires;
    }

    // Sorts the reference's wires into loops and chains; false when an edge of a
    // wire is not one of the input curves.
    bool ReadReference(const Handle(TopTools_HSequenceOfShape) & wires) {
        ref = {};
        for (int w = 1; w <= wires->Length(); ++w) {
            Handle(ShapeExtend_WireData) data = new ShapeExtend_WireData(TopoDS::Wire(wires->Value(w)));
            std::vector<int> members;
            for (int e = 1; e <= data->NbEdges(); ++e) {
                Standard_Real f, l;
                const auto found = positionOfCurve.find(BRep_Tool::Curve(data->Edge(e), f, l).get());
                if (found == positionOfCurve.end()) return false;
                members.push_back(found->second);
            }
            std::sort(members.begin(), members.end());
            ShapeAnalysis_Edge edge;
            const gp_Pnt first = BRep_Tool::Pnt(edge.FirstVertex(data->Edge(1)));
            const gp_Pnt last = BRep_Tool::Pnt(edge.LastVertex(data->Edge(data->NbEdges())));
            (first.Distance(last) <= kTolerance ? ref.loops : ref.chains).insert(members);
        }
        return true;
    }
};

void LoopsCase(benchmark::State& state, int count) {
    Scene scene(count);
    bool ok = scene.Ours(Orvo::WireFrame::LoopSearch::kIndexed, true);
    const bool readable = scene.ReadReference(scene.Reference());
    testsupport::InterleavedPair(
        state, 1, [&] { ok = scene.Ours(Orvo::WireFrame::LoopSearch::kIndexed, false) && ok; },
        [&] { benchmark::DoNotOptimize(scene.Reference()); }, [] {});
    if (!ok) {
        state.SkipWithError("the curves were not sorted");
        return;
    }
    state.counters["ours_loops"] = static_cast<double>(scene.ours.loops.size());
    state.counters["ours_chains"] = static_cast<double>(scene.ours.chains.size());
    state.counters["ref_loops"] = static_cast<double>(scene.ref.loops.size());
    state.counters["ref_chains"] = static_cast<double>(scene.ref.chains.size());
    const bool same = readable && scene.ours.loops == scene.ref.loops && scene.ours.chains == scene.ref.chains;
    state.counters["differ"] = same ? 0.0 : 1.0;
}

void WalkCase(benchmark::State& state, int count) {
    Scene scene(count);
    bool ok = true;
    double cpu = 0.0;
    for (auto _ : state)
        cpu += testsupport::ThreadTime([&] { ok = scene.Ours(Orvo::WireFrame::LoopSearch::kWalk, false) && ok; });
    if (!ok) state.SkipWithError("the curves were not sorted");
    state.counters["ours_cpu_ns"] = cpu / static_cast<double>(state.iterations());
}

void RegisterCases() {
    for (int count : {1000, 10000, 100000})
        benchmark::RegisterBenchmark(("Loops/curves:" + std::to_string(count)).c_str(), [count](
                                                                                            benchmark::State& state) {
            LoopsCase(state, count);
        })->Unit(benchmark::kMillisecond);
    // The walk at 10^5 takes minutes (about 10^10 contact tests): left out.
    for (int count : {1000, 10000})
        benchmark::RegisterBenchmark(("Loops/walk/curves:" + std::to_string(count)).c_str(),
                                     [count](benchmark::State& state) { WalkCase(state, count); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases); }
