// Gordon surfaces of a 5 x 7 and a 12 x 12 curve network, read from the plain
// network files beside this source (format below), against OpenCASCADE's
// approximated loft through the profiles alone (BRepOffsetAPI_ThruSections,
// not ruled, maximum degree 3, chord-length parameters, C2). Reports the time
// of each and, as counters, the pole counts in u and v and the largest
// distance from each network curve (201 points each; for the loft the profiles
// and, for information, the guides) to the surface, measured by OpenCASCADE's
// projection.
//
// Network file format (text, '#' starts a comment line):
//   profiles <count>            then that many curves: the profiles (rows)
//   guides <count>              then that many curves: the guides (columns)
// and each curve:
//   curve <parameter>           its parameter along the other family's curves
//   degree <d>
//   rational <0|1>
//   knots <n> k1 ... kn         every knot written out (multiplicities repeated)
//   poles <m>                   then m lines "x y z w" (w the weight; x y z the point)
// The profiles' parameters lie in the guides' range and the other way round;
// the first and last curve of each family are the boundaries.
//
// The files are written by this program: surfaces_gordon_bench --write-networks=DIR.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "surfaces/gordon.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

constexpr int kSamples = 200;

// A network read from a file: profiles (rows) and guides (columns) with their parameters.
struct Network {
    std::vector<BCURVE_DATA*> profiles, guides;
    std::vector<double> profile_params, guide_params;
    ~Network() {
        for (BCURVE_DATA* c : profiles) ev0952(c);
        for (BCURVE_DATA* c : guides) ev0952(c);
    }
};

bool ReadCurve(std::istream& in, BCURVE_DATA** curve, double* parameter) {
    std::string word;
    int degree = 0, rational = 0, n = 0, m = 0;
    if (!(in >> word >> *parameter) || word != "curve") return false;
    if (!(in >> word >> degree) || word != "degree") return false;
    if (!(in >> word >> rational) || word != "rational") return false;
    if (!(in >> word >> n) || word != "knots") return false;
    std::vector<double> knots(n);
    for (double& k : knots) in >> k;
    if (!(in >> word >> m) || word != "poles") return false;
    std::vector<testsupport::P4> poles(m);
    for (auto& p : poles) in >> p.x >> p.y >> p.z >> p.w;
    if (!in) return false;
    *curve = testsupport::MakeCurve(degree + 1, knots, poles);
    return *curve != nullptr;
}

bool ReadNetwork(const std::string& path, Network& net) {
    std::ifstream file(path);
    std::stringstream text;
    for (std::string line; std::getline(file, line);)
        if (line.empty() || line[0] != '#') text << line << '\n';
    std::string word;
    int count = 0;
    for (auto [name, curves, params] : {std::tuple{"profiles", &net.profiles, &net.profile_params},
                                        std::tuple{"guides", &net.guides, &net.guide_params}}) {
        if (!(text >> word >> count) || word != name) return false;
        for (int i = 0; i < count; ++i) {
            BCURVE_DATA* c = nullptr;
            double t = 0;
            if (!ReadCurve(text, &c, &t)) return false;
            curves->push_back(c);
            params->push_back(t);
        }
    }
    return true;
}

void WriteCurve(std::ostream& out, const BCURVE_DATA* c, double parameter) {
    out << "curve " << parameter << "\ndegree " << c->order - 1 << "\nrational 0\nknots " << c->pole_count + c->order;
    for (int i = 0; i < c->pole_count + c->order; ++i) out << ' ' << c->knots[i];
    out << "\npoles " << c->pole_count << '\n';
    for (int i = 0; i < c->pole_count; ++i) {
        const double* q = c->poles + 4 * i;
        out << q[0] / q[3] << ' ' << q[1] / q[3] << ' ' << q[2] / q[3] << ' ' << q[3] << '\n';
    }
}

// The source sheet: a bicubic over 14 x 12 poles of a wavy 100 x 80 sheet, with
// uneven knots; the networks are its iso-curves at uneven parameters.
BSURF_DATA* Sheet() {
    auto knots = [](int poles) {
        std::vector<double> k(4, 0.0);
        for (int i = 1; i <= poles - 4; ++i) k.push_back((i + 0.3 * std::sin(1.7 * i)) / (poles - 3));
        k.insert(k.end(), 4, 1.0);
        return k;
    };
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 14; ++i)
            pts.push_back({100.0 * i / 13 + 4 * std::sin(0.5 * j), 80.0 * j / 11 + 3 * std::cos(0.7 * i),
                           9 * std::sin(0.8 * i + 0.3) * std::cos(0.6 * j) + 0.05 * i * j, 1});
    return testsupport::MakeSurface(4, 4, knots(14), knots(12), pts);
}

int WriteNetworks(const std::string& dir) {
    testsupport::Surface sheet(Sheet());
    for (auto [profiles, guides] : {std::pair{5, 7}, std::pair{12, 12}}) {
        const std::string path = dir + "/network_" + std::to_string(profiles) + "x" + std::to_string(guides) + ".txt";
        std::ofstream out(path);
        out.precision(17);
        out << "# Gordon benchmark network: " << profiles << " profiles and " << guides
            << " guides, iso-curves of a bicubic sheet\n# (format: bench/surfaces_gordon/gordon_bench.cpp)\n";
        auto param = [](int i, int n) {
            return i == 0 ? 0.0 : i == n - 1 ? 1.0 : (i + 0.25 * std::sin(2.3 * i)) / (n - 1);
        };
        out << "profiles " << profiles << '\n';
        for (int l = 0; l < profiles; ++l) {
            testsupport::Curve c(em0918(sheet.get(), 2, param(l, profiles)));
            WriteCurve(out, c.get(), param(l, profiles));
        }
        out << "guides " << guides << '\n';
        for (int k = 0; k < guides; ++k) {
            testsupport::Curve c(em0918(sheet.get(), 1, param(k, guides)));
            WriteCurve(out, c.get(), param(k, guides));
        }
        if (!out) return 1;
        std::printf("wrote %s\n", path.c_str());
    }
    return 0;
}

double LargestDistance(const std::vector<BCURVE_DATA*>& curves, const Handle(Geom_Surface) & surface) {
    return testsupport::LargestDistance(curves, surface, kSamples);
}

std::string g_dir = BENCH_NETWORK_DIR;

void Gordon(benchmark::State& state, std::string file) {
    Network net;
    if (!ReadNetwork(g_dir + "/" + file, net)) return state.SkipWithError("network not read");
    std::vector<BCURVE_DATA*> ic(net.guides.begin() + 1, net.guides.end() - 1);
    std::vector<BCURVE_DATA*> ir(net.profiles.begin() + 1, net.profiles.end() - 1);
    BCURVE_DATA* boundaries[4] = {net.guides.front(), net.profiles.front(), net.guides.back(), net.profiles.back()};
    std::vector<int> cflags(ic.size(), 1), rflags(ir.size(), 1);
    BSURF_DATA* surface = nullptr;
    for (auto _ : state) {
        ev4350(surface);
        surface = nullptr;
        CRV_NETWORK_INFO info{};
        int status = M_RAIL_build_crv_network_info(boundaries, int(ic.size()), ic.data(), cflags.data(),
                                                   net.guide_params.data() + 1, int(ir.size()), ir.data(),
                                                   rflags.data(), net.profile_params.data() + 1, &info);
        if (status == 0) status = M_RAIL_construct_gordon_surface(&info, true, &surface);
        M_RAIL_free_crv_network_info(&info, false);
        if (status != 0) return state.SkipWithError("Gordon surface failed");
    }
    const Handle(Geom_BSplineSurface) occ = testsupport::ToOcc(surface);
    state.counters["poles_u"] = surface->num_poles_u;
    state.counters["poles_v"] = surface->num_poles_v;
    state.counters["dist_profiles"] = LargestDistance(net.profiles, occ);
    state.counters["dist_guides"] = LargestDistance(net.guides, occ);
    ev4350(surface);
}

void LoftOcc(benchmark::State& state, std::string file) {
    Network net;
    if (!ReadNetwork(g_dir + "/" + file, net)) return state.SkipWithError("network not read");
    Handle(Geom_BSplineSurface) surface;
    for (auto _ : state) {
        BRepOffsetAPI_ThruSections loft(Standard_False, Standard_False, 1e-6);
        loft.SetMaxDegree(3);
        loft.SetParType(Approx_ChordLength);
        loft.SetContinuity(GeomAbs_C2);
        loft.CheckCompatibility(Standard_False);
        for (BCURVE_DATA* c : net.profiles)
            loft.AddWire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(testsupport::ToOcc(c)).Edge()).Wire());
        loft.Build();
        if (!loft.IsDone()) return state.SkipWithError("reference loft failed");
        TopExp_Explorer face(loft.Shape(), TopAbs_FACE);
        surface = Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(TopoDS::Face(face.Current())));
    }
    if (surface.IsNull()) return state.SkipWithError("reference loft made no B-surface");
    state.counters["poles_u"] = surface->NbUPoles();
    state.counters["poles_v"] = surface->NbVPoles();
    state.counters["dist_profiles"] = LargestDistance(net.profiles, surface);
    state.counters["dist_guides"] = LargestDistance(net.guides, surface);
}

void Register() {
    for (const char* name : {"5x7", "12x12"}) {
        const std::string file = std::string("network_") + name + ".txt";
        benchmark::RegisterBenchmark((std::string("Gordon/") + name + "/ours").c_str(), Gordon, file)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Gordon/") + name + "/occt_loft_profiles").c_str(), LoftOcc, file)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--write-networks=", 17) == 0) return WriteNetworks(argv[i] + 17);
    return testsupport::RunRegisteredBenchmarks(argc, argv, Register);
}
