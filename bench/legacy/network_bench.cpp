// Curve networks: a brick pattern of cubic B-curves of two families, each curve
// crossing four of the other family (rows of horizontal curves and columns of
// vertical ones, each four cells long, staggered by two), at about 10^3 and 10^4
// curves (about 2·10^3 and 2·10^4 crossings).
//
//   network/build/curves:N   CurveNetwork::BuildNetwork (crossings, cutting, loops)
//     and the reference, OpenCASCADE's General Fuse of the same curves as edges
//     (BRepAlgoAPI_BuilderAlgo, one thread, fuzzy value our length tolerance)
//     followed by BOPAlgo_Tools::EdgesToWires and WiresToFaces; interleaved,
//     thread time (ours_cpu_ns, ref_cpu_ns). Agreement counters: nodes and
//     ref_vertices, edges and ref_edges, loops4 (four-sided loops) and ref_faces4
//     (faces bounded by four edges), loops and ref_faces (largest_loop: the
//     edges of our largest loop), node_distance (the largest distance from a node to
//     the nearest vertex of the fuse) and unmatched (nodes with no vertex within
//     1e-4). At 10^4 curves the search around the outer boundary dequeues every
//     node (more than 10,001), where labels and markers would collide.
//   network/detect_loops/curves:N   CNGraph::DetectLoops alone on the built
//     network (all loops cleared first, untimed); thread time.
#include <BOPAlgo_Tools.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "legacy/curve_network.h"
#include "numera/tol.h"
#include "numera/types.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

using namespace Orvo::ModlUtils;
using Orvo::Math::Point3;

namespace {

// Spans of each curve: its end span reaches a quarter cell beyond its end, less
// than the half cell to the nearest curve of the other family.
constexpr int kSpans = 16;
constexpr double kWave = 0.1;  // the curves' amplitude across their direction
// Nodes and vertices closer than this are the same.
constexpr double kMatch = 1e-4;

// The grid of each size: rows and columns of cells (rows · columns / 4 curves of
// each family).
struct Size {
    int curves, rows, columns;
};
constexpr Size kSizes[] = {{1000, 40, 48}, {10000, 128, 156}};

// A cubic of kSpans spans along the segment from (x0, y0) to (x1, y1), waving across it.
BCURVE_DATA* WavyCubic(double x0, double y0, double x1, double y1) {
    const int n = kSpans + 3;
    std::vector<double> knots(n + 4);
    for (int i = 0; i < n + 4; ++i) knots[i] = std::max(0, std::min(i - 3, kSpans));
    std::vector<Point3> poles;
    const double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    for (int i = 0; i < n; ++i) {
        // Greville abscissae, so that the curve runs evenly along the segment.
        const double s = (knots[i + 1] + knots[i + 2] + knots[i + 3]) / (3.0 * kSpans);
        // The phase follows the coordinate along the curve, so that curves of one
        // row (or column) that meet end to end meet exactly.
        const double along = (dx != 0 ? x0 : y0) + s * length;
        const double w = kWave * std::sin(2 * M_PI * along / 4.0);
        poles.push_back({x0 + s * dx - w * dy / length, y0 + s * dy + w * dx / length, 0.0});
    }
    return testsupport::MakePolynomialCurve(4, knots, poles);
}

// The brick pattern: rows y = j of horizontal curves over four cells, starting at
// x = 4k + 2 (j mod 2); columns x = i + 0.5 of vertical ones over four cells,
// starting at y = 4m + 2 (i mod 2) - 0.5.
std::vector<BCURVE_DATA*> Bricks(const Size& size) {
    std::vector<BCURVE_DATA*> curves;
    for (int j = 0; j < size.rows; ++j)
        for (int k = 0; k < size.columns / 4; ++k) {
            const double x = 4.0 * k + 2 * (j % 2);
            curves.push_back(WavyCubic(x, j, x + 4, j));
        }
    for (int i = 0; i < size.columns; ++i)
        for (int m = 0; m < size.rows / 4; ++m) {
            const double y = 4.0 * m + 2 * (i % 2) - 0.5;
            curves.push_back(WavyCubic(i + 0.5, y, i + 0.5, y + 4));
        }
    return curves;
}

std::unique_ptr<CurveNetwork> Network(const std::vector<BCURVE_DATA*>& curves) {
    auto network = std::make_unique<CurveNetwork>();
    for (BCURVE_DATA* c : curves) network->AddCurve(new CNCurveParent(BCEV_copy_bcurve_data(c)), false);
    return network;
}

struct Reference {
    TopoDS_Shape fused, wires, faces;
};

Reference Fuse(const TopTools_ListOfShape& edges) {
    Reference r;
    BRepAlgoAPI_BuilderAlgo fuse;
    fuse.SetArguments(edges);
    fuse.SetRunParallel(false);
    fuse.SetFuzzyValue(EQ_ask_length_tolerance());
    fuse.Build();
    r.fused = fuse.Shape();
    BOPAlgo_Tools::EdgesToWires(r.fused, r.wires);
    BOPAlgo_Tools::WiresToFaces(r.wires, r.faces);
    return r;
}

void Build(benchmark::State& state, Size size) {
    const std::vector<BCURVE_DATA*> curves = Bricks(size);
    TopTools_ListOfShape edges;
    for (BCURVE_DATA* c : curves) {
        const TopoDS_Shape edge = BRepBuilderAPI_MakeEdge(testsupport::ToOcc(c)).Edge();
        edges.Append(edge);
    }
    std::unique_ptr<CurveNetwork> ours, prepared;
    Reference ref;
    testsupport::InterleavedPair(
        state, 1,
        [&] {
            ours = std::move(prepared);
            ours->BuildNetwork();
        },
        [&] { ref = Fuse(edges); },
        [&] {
            ours.reset();
            prepared = Network(curves);
        });

    // Agreement.
    TopTools_IndexedMapOfShape vertices, splitEdges, faces;
    TopExp::MapShapes(ref.fused, TopAbs_VERTEX, vertices);
    TopExp::MapShapes(ref.fused, TopAbs_EDGE, splitEdges);
    TopExp::MapShapes(ref.faces, TopAbs_FACE, faces);
    int faces4 = 0;
    for (int i = 1; i <= faces.Extent(); ++i) {
        TopTools_IndexedMapOfShape bounding;
        TopExp::MapShapes(faces(i), TopAbs_EDGE, bounding);
        faces4 += bounding.Extent() == 4;
    }
    std::map<std::tuple<long, long>, std::vector<gp_Pnt>> cells;
    for (int i = 1; i <= vertices.Extent(); ++i) {
        const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(vertices(i)));
        cells[{std::lround(p.X() * 10), std::lround(p.Y() * 10)}].push_back(p);
    }
    double worst = 0;
    int unmatched = 0;
    for (CNNode* node : ours->GetNodes()) {
        double q[3];
        node->GetCoord(q);
        double best = HUGE_VAL;
        for (long a = -1; a <= 1; ++a)
            for (long b = -1; b <= 1; ++b) {
                const auto cell = cells.find({std::lround(q[0] * 10) + a, std::lround(q[1] * 10) + b});
                if (cell == cells.end()) continue;
                for (const gp_Pnt& p : cell->second)
                    best = std::min(best, std::hypot(p.X() - q[0], p.Y() - q[1], p.Z() - q[2]));
            }
        unmatched += best > kMatch;
        if (best <= kMatch) worst = std::max(worst, best);
    }
    int loops4 = 0, largest = 0;
    for (CNLoop* l : ours->GetLoops()) {
        loops4 += l->GetEdges().size() == 4;
        largest = std::max(largest, static_cast<int>(l->GetEdges().size()));
    }
    state.counters["curves"] = static_cast<double>(curves.size());
    state.counters["nodes"] = ours->GetNodeCount();
    state.counters["ref_vertices"] = vertices.Extent();
    state.counters["edges"] = ours->GetEdgeCount();
    state.counters["ref_edges"] = splitEdges.Extent();
    state.counters["loops4"] = loops4;
    state.counters["ref_faces4"] = faces4;
    state.counters["loops"] = static_cast<double>(ours->GetLoops().size());
    state.counters["largest_loop"] = largest;
    state.counters["ref_faces"] = faces.Extent();
    state.counters["node_distance"] = worst;
    state.counters["unmatched"] = unmatched;
    for (BCURVE_DATA* c : curves) ev0952(c);
}

void DetectLoops(benchmark::State& state, Size size) {
    const std::vector<BCURVE_DATA*> curves = Bricks(size);
    std::unique_ptr<CurveNetwork> network = Network(curves);
    network->BuildNetwork();
    double total = 0;
    for (auto _ : state) {
        network->GetGraph().ClearLoops();
        total += testsupport::ThreadTime([&] { network->GetGraph().TopoUpdate(); });
    }
    state.counters["ours_cpu_ns"] = total / static_cast<double>(state.iterations());
    state.counters["loops"] = static_cast<double>(network->GetLoops().size());
    for (BCURVE_DATA* c : curves) ev0952(c);
}

void RegisterCases() {
    for (const Size& size : kSizes) {
        const std::string n = std::to_string(size.curves);
        benchmark::RegisterBenchmark(("network/build/curves:" + n).c_str(), Build, size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(size.curves > 1000 ? 1 : 3)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("network/detect_loops/curves:" + n).c_str(), DetectLoops, size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(size.curves > 1000 ? 2 : 5)
            ->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases); }
