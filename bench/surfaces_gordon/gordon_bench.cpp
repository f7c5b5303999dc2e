// Gordon surfaces of curve networks through the library's public entries in
// the order a caller uses them (the record, the copies, the preprocessing, the
// network record, the Gordon sum; G0 1e-5, intersection tolerance 1e-5 of the
// network's size, each direction of its family's highest degree, degree mode
// 1 unless a network says 0), beside the independent Gordon builder on
// OpenCASCADE of reference_gordon.cpp, the two run alternately in thread
// processor time (testsupport/benchmark_pair.h). Counters per network: the
// status of each, the pole counts u x v of each surface, and the largest
// distance from the network's profiles and from its guides (201 points each,
// projected by OpenCASCADE) to each surface. A network ours reports to leave
// its curves (444) is summed anyway, and the miss its status names is set
// beside how far its rows and columns part at their crossings and along the
// surface (ours_named, ours_parting_at_crossings, ours_parting_along,
// evaluated by OpenCASCADE; ours_named_shortfall the share by which the named
// miss falls short of the largest parting).
//
// The networks: two sheets read from the plain network files beside this
// source (format below), lofted bodies with closed profiles (the seam guide
// given at both ends), one with its families shuffled and curves turned round,
// one whose profiles are interpolated by chord length (each crossing the
// guides at parameters of its own), one whose guides pass its profiles 3e-6
// apart (every crossing a closest approach), a cranked wing whose guides have
// a C0 kink, networks of two profiles, quintic profiles whose knots differ by
// rounding (written over ranges of their own with nine digits), a nacelle-like
// duct of closed rings and guides that both cross at parameters of their own,
// a wing of 2 profiles and 3 guides of many knots of their own (kept: they
// cross at common parameters), 3 profiles and 2 short guides crossing at
// parameters of their own (refitted), and a sheet whose guides cross a
// profile each some 1e-4 off (the guide's parameter bent a little), refitted
// and kept as given (degree mode 0, reported with 444).
//
// Besides, the real networks of occ_gordon's public test data (real_NAME, read
// from the data directory named at configuration, or --real-networks=DIR; a
// network whose file is absent is not registered), each beside the reference
// above and, in a build configured with FIGUR_OCC_GORDON_DIR, beside occ_gordon
// (ours_and_occ_gordon: interleaved in thread processor time; counters the
// status of each, the largest distance of each surface from every curve, the
// poles per direction and their ratios, and how far the two surfaces lie
// apart). The reference's own time is also split: its search of the crossings
// (ref_crossings_cpu_ns) and the surface construction after it
// (ref_surface_cpu_ns, with ours against it in ratio_to_ref_surface).
//
// --self-check builds the reference on every network, prints its distances and
// fails when a curve leaves its surface by more than the tolerance or a network
// whose curves do not meet is not refused. --first-calls=NAME times ours on
// one network five times in a process of its own (thread time each).
// --occ-gordon-table prints, for the real networks, ours beside occ_gordon:
// status, largest distance from every curve, poles u x v and their ratios, how
// far the surfaces lie apart and the ratio of the medians of 5 interleaved
// calls each in thread processor time.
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
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include <sys/resource.h>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/surface.h"
#include "reference_gordon.h"
#include "surfaces/gordon.h"
#include "surfaces/mesh_rebuild.h"
#include "surfaces/network_prep.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/curve_network.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

#ifdef FIGUR_BENCH_OCC_GORDON
#include <occ_gordon/occ_gordon.h>

#include <stdexcept>
#endif

namespace {

constexpr int kSamples = 200;

// A network, owning its curves: profiles (rows) and guides (columns), with
// their parameters where read from a file.
struct Network {
    std::vector<BCURVE_DATA*> profiles, guides;
    std::vector<double> profile_params, guide_params;
    Network() = default;
    Network(Network&&) = default;
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;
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

std::string g_dir = BENCH_NETWORK_DIR;

// Parameters 0 = p_0 < ... < p_{n-1} = 1, unevenly spaced.
std::vector<double> Spread(int n, double phase) {
    std::vector<double> p(n);
    for (int i = 0; i < n; ++i)
        p[i] = i == 0 ? 0.0 : i == n - 1 ? 1.0 : (i + 0.3 * std::sin(2.1 * i + phase)) / (n - 1);
    return p;
}

// A fuselage-like body closed round its axis x: u runs round (clamped at the
// seam, the first and last pole columns equal), v along; the section widens
// and narrows, carries a canopy bulge and the axis sweeps up to the tail.
BSURF_DATA* Fuselage() {
    const std::vector<double> ku = {0, 0, 0, 0, 0.12, 0.27, 0.38, 0.5, 0.63, 0.74, 0.88, 1, 1, 1, 1};
    const std::vector<double> kv = {0, 0, 0, 0, 0.18, 0.33, 0.5, 0.68, 0.84, 1, 1, 1, 1};
    const int nu = static_cast<int>(ku.size()) - 4, nv = static_cast<int>(kv.size()) - 4;
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < nv; ++j) {
        const double f = double(j) / (nv - 1), x = 30.0 * f;
        const double r = 0.6 + 1.4 * std::sin(M_PI * (0.12 + 0.76 * f)), lift = 1.2 * f * f * f;
        for (int i = 0; i < nu; ++i) {
            const double a = 2 * M_PI * (i == nu - 1 ? 0 : i) / (nu - 1);
            const double bulge = f < 0.5 ? 0.5 * r * std::max(0.0, std::sin(a)) * std::sin(2 * M_PI * f) : 0.0;
            pts.push_back({x + 0.2 * std::cos(a), r * std::cos(a), lift + 1.1 * r * std::sin(a) + bulge, 1});
        }
    }
    return testsupport::MakeSurface(4, 4, ku, kv, pts);
}

// A cranked wing: u runs round the section from the lower trailing edge over
// the leading edge to the upper trailing edge (open), v along the span with a
// triple knot at the crank, where sweep, taper and dihedral change: every
// guide (iso-u curve) has a C0 kink there.
BSURF_DATA* CrankedWing() {
    const std::vector<double> ku = {0, 0, 0, 0, 0.2, 0.35, 0.5, 0.65, 0.8, 1, 1, 1, 1};
    const std::vector<double> kv = {0, 0, 0, 0, 0.4, 0.4, 0.4, 1, 1, 1, 1};
    const double ax[] = {1, 0.7, 0.35, 0.05, 0, 0.05, 0.35, 0.7, 1};
    const double az[] = {-0.004, -0.04, -0.06, -0.04, 0, 0.06, 0.09, 0.05, 0.004};
    const double span[] = {0, 1.5, 3, 4.5, 7, 10, 13};
    std::vector<testsupport::P4> pts;
    for (double y : span) {
        const bool inboard = y <= 4.5;
        const double le = inboard ? 0.15 * y : 0.675 + 0.55 * (y - 4.5);
        const double chord = inboard ? 6.0 - 0.45 * y : 3.975 - 0.28 * (y - 4.5);
        const double z = inboard ? 0.02 * y : 0.09 + 0.1 * (y - 4.5);
        for (int i = 0; i < 9; ++i) pts.push_back({le + chord * ax[i], y, z + chord * az[i], 1});
    }
    return testsupport::MakeSurface(4, 4, ku, kv, pts);
}

// Iso-curves of `s`: profiles at the v parameters, guides at the u parameters.
Network IsoNetwork(const BSURF_DATA* s, const std::vector<double>& vs, const std::vector<double>& us) {
    Network net;
    for (double v : vs) net.profiles.push_back(em0918(s, 2, v));
    for (double u : us) net.guides.push_back(em0918(s, 1, u));
    return net;
}

// The body's guides with profiles interpolated (chord length, cubic) through
// the body's points at the guides and half way between: the profiles pass
// through the crossings, each at parameters of its own.
Network ChordProfiles(const BSURF_DATA* s, const std::vector<double>& vs, const std::vector<double>& us) {
    Network net;
    for (double v : vs) {
        net.profiles.push_back(testsupport::InterpolatedProfile(s, v, us));
        if (!net.profiles.back()) return net;
    }
    for (double u : us) net.guides.push_back(em0918(s, 1, u));
    return net;
}

// The sheet's profiles raised to quintics and written over ranges of their own
// (`ranges`) with nine significant digits, as read from a file: their knots,
// equal on [0, 1], now differ there by rounding; the guides are the sheet's
// cubic iso-curves, crossing every profile where the others do.
Network RoundedQuintics(const std::vector<double>& ranges, const std::vector<double>& us) {
    testsupport::Surface sheet(Sheet());
    Network net;
    const std::vector<double> vs = Spread(static_cast<int>(ranges.size()), 0.9);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        testsupport::Curve iso(em0918(sheet.get(), 2, vs[i]));
        testsupport::Curve quintic(iso ? BCEV_elevate_degree(iso.get(), 2) : nullptr);
        net.profiles.push_back(quintic ? testsupport::RoundedKnotsCopy(quintic.get(), ranges[i], 9) : nullptr);
        if (!net.profiles.back()) {
            net.profiles.pop_back();
            return net;
        }
    }
    for (double u : us) net.guides.push_back(em0918(sheet.get(), 1, u));
    return net;
}

// The nacelle-like duct of the test support: closed rings and guides along,
// both interpolated through their crossings, each at parameters of its own.
Network Nacelle(const std::vector<double>& along, const std::vector<double>& around) {
    Network net;
    std::tie(net.profiles, net.guides) = testsupport::NacelleNetwork(along, around);
    return net;
}

// A tapered, swept and twisted wing given by formulas: u runs round the
// section from the lower trailing edge over the leading edge to the upper
// one (a blunt trailing edge, so the section stays open), v along the span.
void AnalyticWing(double u, double v, double p[3]) {
    const double x = 0.5 * (1 + std::cos(2 * M_PI * u));  // along the chord, 1 at the trailing edge
    const double z = -0.08 * std::sin(2 * M_PI * u) * (1 + 0.3 * std::cos(2 * M_PI * u)) + 0.003 * (2 * u - 1);
    const double chord = 2.0 - 1.2 * v + 0.08 * std::sin(M_PI * v), le = 0.8 * v + 0.3 * v * v;
    const double twist = 0.08 * std::sin(1.3 * v), lift = 0.1 * v + 0.05 * std::sin(2.5 * v);
    const double xq = chord * (x - 0.25), zq = chord * z;  // about the quarter chord
    p[0] = le + 0.25 * chord + xq * std::cos(twist) + zq * std::sin(twist);
    p[1] = 6.0 * v;
    p[2] = lift - xq * std::sin(twist) + zq * std::cos(twist);
}

// A curve of the analytic wing along u (`along_u`, at v = `at`) or along v
// (at u = `at`), as read from a file written elsewhere: a cubic interpolated
// through `count` points evenly spaced in the running parameter, which it
// keeps as its own. Curves of different counts carry different knots.
BCURVE_DATA* WingCurve(bool along_u, double at, int count) {
    std::vector<double> points, params;
    for (int k = 0; k < count; ++k) {
        const double t = double(k) / (count - 1);
        double p[3];
        AnalyticWing(along_u ? t : at, along_u ? at : t, p);
        points.insert(points.end(), p, p + 3);
        params.push_back(t);
    }
    int status = -1;
    BCURVE_DATA* c = BCEV_interpolate_points(count, points.data(), 4, BCEV_PARAM_CHORD, params.data(), nullptr, nullptr,
                                             &status);
    if (status == 0) return c;
    ev0952(c);
    return nullptr;
}

// A wing of 2 profiles (root and tip) and 3 guides (both trailing edges and
// the leading edge), every curve crossing the others where the formulas put
// them: the guides are dense interpolants of 61, 73 and 89 points each, on
// knots of their own. Kept as they are, the guides carry the union of their
// knots; a lean surface needs far fewer.
Network DenseWing() {
    Network net;
    for (double v : {0.0, 1.0}) net.profiles.push_back(WingCurve(true, v, 25));
    const int counts[3] = {61, 73, 89};
    const double us[3] = {0.0, 0.5, 1.0};
    for (int j = 0; j < 3; ++j) net.guides.push_back(WingCurve(false, us[j], counts[j]));
    for (const auto* family : {&net.profiles, &net.guides})
        for (const BCURVE_DATA* c : *family)
            if (!c) return Network{};
    return net;
}

// Three profiles of the sheet (iso-curves at v = 0, 0.45, 1) and two short
// guides along its sides: cubics interpolated by chord length through 7 of the
// sheet's points each, the middle profile's among them, so each guide crosses
// it at a parameter of its own and both guides are refitted.
Network ShortGuides() {
    testsupport::Surface sheet(Sheet());
    Network net;
    const std::vector<double> vs = {0.0, 0.45, 1.0};
    for (double v : vs) net.profiles.push_back(em0918(sheet.get(), 2, v));
    for (double u : {0.0, 1.0}) {
        std::vector<double> points;
        for (double v : {0.0, 0.15, 0.3, 0.45, 0.65, 0.85, 1.0}) {
            double uv[2] = {u, v};
            SRF_VALUE value;
            if (ev4300(sheet.get(), 0, uv, &value) != 0) return Network{};
            points.insert(points.end(), value.position, value.position + 3);
        }
        int status = -1;
        net.guides.push_back(
            BCEV_interpolate_points(7, points.data(), 4, BCEV_PARAM_CHORD, nullptr, nullptr, nullptr, &status));
        if (status != 0) return Network{};
    }
    return net;
}

// The sheet's 5 x 7 network with every guide's parameter bent a little
// about one interior profile, between the sheet's two knots a and b around
// it (testsupport::BendParameter): the guide stays the same curve but
// crosses that profile up to `shift` from where the others do; each guide
// bends at a profile of its own, some forward, some back. The shifts (some 1e-6 of
// the range) are far below what makes a direction's parameters differ for
// its maps, but move the crossings by some 1e-4 along the guides: kept as
// given (degree mode 0), rows and columns part there and the network is
// reported with 444.
Network BentGuides() {
    testsupport::Surface sheet(Sheet());
    Network net;
    const std::vector<double> vs = Spread(5, 0.9);
    for (double v : vs) net.profiles.push_back(em0918(sheet.get(), 2, v));
    const std::vector<double> us = Spread(7, 0.2);
    const BSURF_DATA* sheet_record = sheet.get();
    for (std::size_t j = 0; j < us.size(); ++j) {
        BCURVE_DATA* c = em0918(sheet.get(), 1, us[j]);
        net.guides.push_back(c);
        if (!c) return Network{};
        // The sheet's knots a < v < b around the profile this guide bends at.
        const double v = vs[1 + (j * 2) % 3];
        const double* kv = sheet_record->knots_v;
        const int nk = sheet_record->num_knots_v;
        const double b = *std::upper_bound(kv, kv + nk, v), a = *(std::upper_bound(kv, kv + nk, v) - 1);
        const double shift = (j % 2 ? 1.3e-6 : -0.9e-6) * (1 + 0.2 * j);
        if (!testsupport::BendParameter(c, a, b, shift)) return Network{};
    }
    return net;
}

// Every guide moved by `gap` along z: curves read from files cross within a
// gap of some 1e-6 rather than exactly, and every crossing is then a closest
// approach.
Network Loose(Network net, double gap) {
    for (BCURVE_DATA* g : net.guides)
        for (int k = 0; k < g->pole_count; ++k) g->poles[4 * k + 2] += gap * g->poles[4 * k + 3];
    return net;
}

// The families shuffled (a fixed permutation) and every third curve of each turned round.
Network Shuffled(Network net) {
    for (auto* family : {&net.profiles, &net.guides}) {
        const std::size_t n = family->size();
        std::vector<BCURVE_DATA*> mixed(n);
        for (std::size_t k = 0; k < n; ++k) mixed[k] = (*family)[(7 * k + 3) % n];  // n is prime to 7
        for (std::size_t k = 0; k < n; k += 3) bc_rev_dir(mixed[k]);
        *family = mixed;
    }
    return net;
}

Network ReadFile(const std::string& name) {
    Network net;
    if (!ReadNetwork(g_dir + "/network_" + name + ".txt", net)) {
        for (BCURVE_DATA* c : net.profiles) ev0952(c);
        for (BCURVE_DATA* c : net.guides) ev0952(c);
        net.profiles.clear(), net.guides.clear();
    }
    return net;
}

// Real networks (occ_gordon's public test data), one file each in the text
// form of the data set's README: "network 1", then "<profiles> <guides>", then
// per curve "curve <degree> <rational> <knot count> <pole count>", a line of
// every knot and one line "x y z w" per pole (the point and its weight);
// profiles first. Read from the data directory when it holds them.
std::string g_real_dir = BENCH_REAL_NETWORK_DIR;
const char* const kRealNetworks[] = {"test_surface4", "nacelle", "wing", "ffd", "fuselage1", "fuselage2"};

bool ReadRealNetwork(const std::string& path, Network& net) {
    std::ifstream in(path);
    std::string word;
    int version = 0, np = 0, ng = 0;
    if (!(in >> word >> version >> np >> ng) || word != "network" || version != 1 || np < 2 || ng < 2) return false;
    for (int k = 0; k < np + ng; ++k) {
        int degree = 0, rational = 0, nk = 0, npoles = 0;
        if (!(in >> word >> degree >> rational >> nk >> npoles) || word != "curve" || nk != npoles + degree + 1)
            return false;
        std::vector<double> knots(nk);
        for (double& t : knots) in >> t;
        std::vector<testsupport::P4> poles(npoles);
        for (auto& q : poles) in >> q.x >> q.y >> q.z >> q.w;
        if (!in) return false;
        BCURVE_DATA* c = testsupport::MakeCurve(degree + 1, knots, poles);
        if (!c) return false;
        (k < np ? net.profiles : net.guides).push_back(c);
    }
    return true;
}

Network ReadReal(const std::string& name) {
    Network net;
    if (!ReadRealNetwork(g_real_dir + "/" + name + ".txt", net)) {
        for (BCURVE_DATA* c : net.profiles) ev0952(c);
        for (BCURVE_DATA* c : net.guides) ev0952(c);
        net.profiles.clear(), net.guides.clear();
    }
    return net;
}

bool RealNetworkPresent(const std::string& name) { return std::ifstream(g_real_dir + "/" + name + ".txt").good(); }

struct NamedNetwork {
    std::string name;
    std::function<Network()> make;
    int degree_mode = 1;  // of ours: 1 each direction at its family's highest degree, 0 the curves kept as given
};

// The networks of the benchmark, made afresh per run.
const std::vector<NamedNetwork>& Networks() {
    static const std::vector<NamedNetwork> all = {
        {"sheet_5x7", [] { return ReadFile("5x7"); }},
        {"sheet_12x12", [] { return ReadFile("12x12"); }},
        {"body_12x10",
         [] {
             testsupport::Surface s(Fuselage());
             return IsoNetwork(s.get(), Spread(12, 0.4), Spread(10, 1.3));
         }},
        {"body_40x30",
         [] {
             testsupport::Surface s(Fuselage());
             return IsoNetwork(s.get(), Spread(40, 0.4), Spread(30, 1.3));
         }},
        {"body_12x10_shuffled",
         [] {
             testsupport::Surface s(Fuselage());
             return Shuffled(IsoNetwork(s.get(), Spread(12, 0.4), Spread(10, 1.3)));
         }},
        {"body_2x10",
         [] {
             testsupport::Surface s(Fuselage());
             return IsoNetwork(s.get(), {0, 1}, Spread(10, 1.3));
         }},
        {"body_12x10_chord_profiles",
         [] {
             testsupport::Surface s(Fuselage());
             return ChordProfiles(s.get(), Spread(12, 0.4), Spread(10, 1.3));
         }},
        {"wing_7x6_kinked_guides",
         [] {
             testsupport::Surface s(CrankedWing());
             return IsoNetwork(s.get(), {0, 0.15, 0.3, 0.4, 0.6, 0.8, 1}, Spread(6, 0.7));
         }},
        {"wing_2x5_kinked_guides",
         [] {
             testsupport::Surface s(CrankedWing());
             return IsoNetwork(s.get(), {0, 1}, Spread(5, 0.7));
         }},
        {"sheet_5x7_rounded_quintics",
         [] {
             return RoundedQuintics({31, 1, 2.4, 7.3, 12}, Spread(7, 0.2));
         }},
        {"nacelle_12x9_own_parameters",
         [] {
             return Nacelle(Spread(12, 0.5), {0, 0.11, 0.24, 0.37, 0.5, 0.61, 0.74, 0.88, 1});
         }},
        {"nacelle_3x9_own_parameters",
         [] {
             return Nacelle({0, 0.45, 1}, {0, 0.11, 0.24, 0.37, 0.5, 0.61, 0.74, 0.88, 1});
         }},
        {"wing_2x3_dense_guides", DenseWing},
        {"sheet_3x2_short_guides", ShortGuides},
        {"sheet_5x7_bent_guides", BentGuides},
        {"sheet_5x7_bent_guides_kept", BentGuides, 0},
        {"body_40x30_loose",
         [] {
             testsupport::Surface s(Fuselage());
             return Loose(IsoNetwork(s.get(), Spread(40, 0.4), Spread(30, 1.3)), 3e-6);
         }},
    };
    return all;
}

// The real networks present in the data directory, each read afresh per run.
const std::vector<NamedNetwork>& RealNetworks() {
    static const std::vector<NamedNetwork> present = [] {
        std::vector<NamedNetwork> out;
        for (const char* name : kRealNetworks)
            if (RealNetworkPresent(name))
                out.push_back({std::string("real_") + name, [n = std::string(name)] { return ReadReal(n); }});
        return out;
    }();
    return present;
}

// The diagonal of the box of every pole of the network.
double NetworkSize(const Network& net) {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const auto* family : {&net.profiles, &net.guides})
        for (const BCURVE_DATA* c : *family)
            for (int k = 0; k < c->pole_count; ++k)
                for (int d = 0; d < 3; ++d) {
                    const double x = c->poles[4 * k + d] / c->poles[4 * k + 3];
                    lo[d] = std::min(lo[d], x), hi[d] = std::max(hi[d], x);
                }
    return std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
}

constexpr double kG0 = 1e-5;

// The highest degree of a family's curves: both builders give the surface
// that degree along it (the reference raises each family to it).
int HighestDegree(const std::vector<BCURVE_DATA*>& family) {
    int degree = 1;
    for (const BCURVE_DATA* c : family) degree = std::max(degree, c->order - 1);
    return degree;
}

// Ours as a caller builds it: the record, the copies, the preprocessing, the
// network record and the Gordon sum, each direction of its family's highest
// degree. The status of the first step that fails; with `past_misses` a
// network reported to leave its curves (444) is still summed, for measuring.
// The surface is the caller's.
int Ours(const Network& net, double size, int degree_mode, bool past_misses, BSURF_DATA** surface,
         const std::function<void(const M_RAIL_INFO&, int)>& preprocessed = {}) {
    REBUILD_data_s settings = testsupport::NetworkSettings(degree_mode, 3, kG0, 1e-5 * size);
    settings.row_degree = HighestDegree(net.profiles);
    settings.column_degree = HighestDegree(net.guides);
    return testsupport::GordonThroughPublicEntries(net.profiles, net.guides, settings, past_misses, surface,
                                                   preprocessed);
}

// The network ours hands to the Gordon sum, as the preprocessing leaves it:
// copies of the final rows and columns (in order) with their recorded
// positions along the other family, and the largest miss the 444 names.
struct HandedOn {
    std::vector<testsupport::Curve> rows, columns;
    std::vector<double> row_at, column_at;  // v of each row, u of each column
    double named = -1;                      // the work record's largest miss, -1 when none is recorded
    void Take(const M_RAIL_INFO& info, int status) {
        if (status != 0 && status != M_RAIL_NETWORK_MISSES_CURVES) return;
        named = info.max_error_valid ? info.max_error_deviation : -1;
        const int nr = info.row_count, nc = info.column_count;
        for (int d = 0; d < 2; ++d) {
            const int n = d == 0 ? nr : nc;
            auto& curves = d == 0 ? rows : columns;
            auto& at = d == 0 ? row_at : column_at;
            BCURVE_DATA* const* interior = d == 0 ? info.interior_rows : info.interior_columns;
            const double* params = d == 0 ? info.interior_row_params : info.interior_column_params;
            BCURVE_DATA* const first = info.final_boundaries[d == 0 ? 1 : 0];
            BCURVE_DATA* const last = info.final_boundaries[d == 0 ? 3 : 2];
            const BCURVE_DATA* across = info.final_boundaries[d == 0 ? 0 : 1];
            double range[2];
            BCEV_ask_range(across, range);
            for (int k = 0; k < n; ++k) {
                const BCURVE_DATA* c = k == 0 ? first : k == n - 1 ? last : interior[k - 1];
                curves.emplace_back(BCEV_copy_bcurve_data(c));
                at.push_back(k == 0 ? range[0] : k == n - 1 ? range[1] : params[k - 1]);
            }
        }
    }
};

// How far the rows and columns handed on part, evaluated by OpenCASCADE: at
// their recorded crossings, and along the surface (each curve against the
// surface's iso-curve at its position, 400 points per curve).
std::pair<double, double> Partings(const HandedOn& h, const Handle(Geom_Surface) & surface) {
    double at_crossings = 0, along = 0;
    std::vector<Handle(Geom_BSplineCurve)> rows, columns;
    for (const auto& c : h.rows) rows.push_back(testsupport::ToOcc(c.get()));
    for (const auto& c : h.columns) columns.push_back(testsupport::ToOcc(c.get()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < columns.size(); ++j)
            at_crossings = std::max(at_crossings,
                                    rows[i]->Value(h.column_at[j]).Distance(columns[j]->Value(h.row_at[i])));
    for (int d = 0; d < 2; ++d) {
        const auto& family = d == 0 ? rows : columns;
        const auto& at = d == 0 ? h.row_at : h.column_at;
        for (std::size_t k = 0; k < family.size(); ++k) {
            const double a = family[k]->FirstParameter(), b = family[k]->LastParameter();
            for (int q = 0; q <= 400; ++q) {
                const double t = a + (b - a) * q / 400;
                const gp_Pnt on = d == 0 ? surface->Value(t, at[k]) : surface->Value(at[k], t);
                along = std::max(along, on.Distance(family[k]->Value(t)));
            }
        }
    }
    return {at_crossings, along};
}

std::vector<Handle(Geom_BSplineCurve)> ToOcc(const std::vector<BCURVE_DATA*>& curves) {
    std::vector<Handle(Geom_BSplineCurve)> out;
    for (const BCURVE_DATA* c : curves) out.push_back(testsupport::ToOcc(c));
    return out;
}

// Projections through the tree of boxes are trusted up to this distance; a
// farther one is searched again on the whole grid.
constexpr double kTreeTrust = 1e-9;

// Points farther than this from a surface are also measured to its creases.
constexpr double kCreaseFrom = 1e-6;

// Largest distances from the network's profiles and guides to `surface`.
std::pair<double, double> Distances(const Network& net, const Handle(Geom_Surface) & surface) {
    return {testsupport::LargestDistance(net.profiles, surface, kSamples, kTreeTrust, kCreaseFrom),
            testsupport::LargestDistance(net.guides, surface, kSamples, kTreeTrust, kCreaseFrom)};
}

// Ours and the reference on one network, alternately, in thread processor time.
// A network that ours refuses or reports off its curves is timed as it
// is (the failing pipeline against the reference) and summed anyway, once, for
// its distances.
void Gordon(benchmark::State& state, const NamedNetwork* which) {
    const Network net = which->make();
    if (net.profiles.empty() || net.guides.empty()) return state.SkipWithError("network not made");
    const double size = NetworkSize(net);
    const auto profiles = ToOcc(net.profiles), guides = ToOcc(net.guides);
    BSURF_DATA* ours = nullptr;
    int ours_status = -1;
    reference_gordon::Result ref;
    double ref_crossings_ns = 0;
    testsupport::InterleavedPair(
        state, 1, [&] { ours_status = Ours(net, size, which->degree_mode, false, &ours); },
        [&] {
            ref = reference_gordon::Build(profiles, guides, kG0);
            ref_crossings_ns += ref.crossings_ns;
        },
        [&] {
            ev4350(ours);
            ours = nullptr;
        });
    // The reference's surface construction apart from its search of the
    // crossings (Extrema_ExtCC for every pair, most of its time on large
    // networks), and ours against that alone.
    const double ref_crossings = ref_crossings_ns / static_cast<double>(state.iterations());
    const double ref_surface = state.counters["ref_cpu_ns"] - ref_crossings;
    state.counters["ref_crossings_cpu_ns"] = ref_crossings;
    state.counters["ref_surface_cpu_ns"] = ref_surface;
    state.counters["ratio_to_ref_surface"] = ref_surface > 0 ? state.counters["ours_cpu_ns"] / ref_surface : 0.0;
    state.counters["ours_status"] = ours_status;
    state.counters["ref_status"] = ref.status;
    // The surfaces' poles and distances, measured once per network and process
    // (the benchmark library calls this function again for every trial count).
    static std::map<std::string, std::map<std::string, double>> measured;
    auto [entry, first] = measured.try_emplace(which->name);
    std::map<std::string, double>& m = entry->second;
    if (first) {
        // A network reported to leave its curves (444) is summed anyway, and
        // the miss its status names set beside how far its rows and columns
        // part, measured by OpenCASCADE.
        HandedOn handed;
        if (ours_status == M_RAIL_NETWORK_MISSES_CURVES) {
            ev4350(ours);
            ours = nullptr;
            Ours(net, size, which->degree_mode, true, &ours,
                 [&](const M_RAIL_INFO& info, int status) { handed.Take(info, status); });
            if (ours != nullptr) {
                const auto [at_crossings, along] = Partings(handed, testsupport::ToOcc(ours));
                m["ours_named"] = handed.named;
                m["ours_parting_at_crossings"] = at_crossings, m["ours_parting_along"] = along;
                // At most a hundredth: the status names the largest parting.
                m["ours_named_shortfall"] = along > 0 ? std::max(0.0, along - handed.named) / along : 0.0;
            }
        }
        m["ours_poles_u"] = m["ours_poles_v"] = m["ref_poles_u"] = m["ref_poles_v"] = 0;
        if (ours != nullptr) {
            const auto [dp, dg] = Distances(net, testsupport::ToOcc(ours));
            m["ours_poles_u"] = ours->num_poles_u, m["ours_poles_v"] = ours->num_poles_v;
            m["ours_dist_profiles"] = dp, m["ours_dist_guides"] = dg, m["ours_dist"] = std::max(dp, dg);
        }
        if (!ref.surface.IsNull()) {
            const auto [dp, dg] = Distances(net, ref.surface);
            m["ref_poles_u"] = ref.surface->NbUPoles(), m["ref_poles_v"] = ref.surface->NbVPoles();
            m["ref_dist_profiles"] = dp, m["ref_dist_guides"] = dg, m["ref_dist"] = std::max(dp, dg);
        }
        // At most 1: no more poles than the reference in either direction.
        if (m["ours_poles_u"] > 0 && m["ref_poles_u"] > 0)
            m["poles_ratio"] = std::max(m["ours_poles_u"] / m["ref_poles_u"], m["ours_poles_v"] / m["ref_poles_v"]);
    }
    ev4350(ours);
    for (const auto& [name, value] : m) state.counters[name] = value;
}

#ifdef FIGUR_BENCH_OCC_GORDON
// occ_gordon on the network at the tolerance it takes (the gap allowed between
// crossing curves, relative to the network's size, as ours): its surface, or
// null where it throws.
Handle(Geom_BSplineSurface) OccGordon(const std::vector<Handle(Geom_BSplineCurve)>& profiles,
                                      const std::vector<Handle(Geom_BSplineCurve)>& guides) {
    try {
        return occ_gordon::interpolate_curve_network(profiles, guides, kG0);
    } catch (const std::exception&) {
        return {};
    } catch (const Standard_Failure&) {
        return {};
    }
}

// The largest distance from a grid of points of `from` (21 x 21) to `to`: how
// far apart the two builders' surfaces lie.
double SurfacesApart(const Handle(Geom_Surface) & from, const Handle(Geom_Surface) & to) {
    return testsupport::LargestDistance(from, to, 20);
}

// What is compared of ours and occ_gordon on one network, measured once.
struct BesideOccGordon {
    int ours_status = -1, occ_status = -1;
    double ours_u = 0, ours_v = 0, occ_u = 0, occ_v = 0;
    double ours_dist = -1, occ_dist = -1, apart = -1;
};

BesideOccGordon MeasureBesideOccGordon(const Network& net, double size, int degree_mode) {
    BesideOccGordon m;
    BSURF_DATA* ours = nullptr;
    m.ours_status = Ours(net, size, degree_mode, false, &ours);
    const Handle(Geom_BSplineSurface) occ = OccGordon(ToOcc(net.profiles), ToOcc(net.guides));
    m.occ_status = occ.IsNull() ? 1 : 0;
    Handle(Geom_Surface) ours_occ;
    if (ours != nullptr) {
        ours_occ = testsupport::ToOcc(ours);
        const auto [dp, dg] = Distances(net, ours_occ);
        m.ours_u = ours->num_poles_u, m.ours_v = ours->num_poles_v, m.ours_dist = std::max(dp, dg);
    }
    if (!occ.IsNull()) {
        const auto [dp, dg] = Distances(net, occ);
        m.occ_u = occ->NbUPoles(), m.occ_v = occ->NbVPoles(), m.occ_dist = std::max(dp, dg);
        if (!ours_occ.IsNull()) m.apart = SurfacesApart(ours_occ, occ);
    }
    ev4350(ours);
    return m;
}

// Ours and occ_gordon on one network, alternately, in thread processor time;
// then, once per network and process, the status of each, the largest
// distance of each surface from every curve of the network, the poles per
// direction and their ratios, and how far the two surfaces lie apart.
void GordonBesideOccGordon(benchmark::State& state, const NamedNetwork* which) {
    const Network net = which->make();
    if (net.profiles.empty() || net.guides.empty()) return state.SkipWithError("network not made");
    const double size = NetworkSize(net);
    const auto profiles = ToOcc(net.profiles), guides = ToOcc(net.guides);
    BSURF_DATA* ours = nullptr;
    Handle(Geom_BSplineSurface) occ;
    testsupport::InterleavedPair(
        state, 1, [&] { Ours(net, size, which->degree_mode, false, &ours); },
        [&] { occ = OccGordon(profiles, guides); },
        [&] {
            ev4350(ours);
            ours = nullptr;
        });
    ev4350(ours);
    static std::map<std::string, BesideOccGordon> measured;
    auto [entry, first] = measured.try_emplace(which->name);
    if (first) entry->second = MeasureBesideOccGordon(net, size, which->degree_mode);
    const BesideOccGordon& m = entry->second;
    state.counters["ours_status"] = m.ours_status, state.counters["occ_status"] = m.occ_status;
    state.counters["ours_dist"] = m.ours_dist, state.counters["occ_dist"] = m.occ_dist;
    state.counters["ours_poles_u"] = m.ours_u, state.counters["ours_poles_v"] = m.ours_v;
    state.counters["occ_poles_u"] = m.occ_u, state.counters["occ_poles_v"] = m.occ_v;
    state.counters["surfaces_apart"] = m.apart;
    if (m.occ_u > 0 && m.ours_u > 0) {
        state.counters["poles_ratio_u"] = m.ours_u / m.occ_u, state.counters["poles_ratio_v"] = m.ours_v / m.occ_v;
        state.counters["poles_ratio"] = std::max(m.ours_u / m.occ_u, m.ours_v / m.occ_v);
    }
}

// The table of the real networks, ours beside occ_gordon: status, largest
// distance from every curve, poles per direction and their ratio, and the
// ratio of the medians of `runs` interleaved calls each in thread time.
int OccGordonTable(int runs) {
    std::printf("%-16s %6s %6s %9s %9s %11s %11s %13s %9s %9s\n", "network", "ours", "occ", "ours_dist", "occ_dist",
                "ours_poles", "occ_poles", "poles_ratio", "apart", "time");
    for (const NamedNetwork& n : RealNetworks()) {
        const Network net = n.make();
        const double size = NetworkSize(net);
        const auto profiles = ToOcc(net.profiles), guides = ToOcc(net.guides);
        std::vector<double> ours_ns, occ_ns;
        for (int k = 0; k < runs; ++k) {
            BSURF_DATA* s = nullptr;
            auto ours = [&] {
                ours_ns.push_back(testsupport::ThreadTime([&] { Ours(net, size, n.degree_mode, false, &s); }));
            };
            auto occ = [&] { occ_ns.push_back(testsupport::ThreadTime([&] { OccGordon(profiles, guides); })); };
            if (k % 2 == 0)
                ours(), occ();
            else
                occ(), ours();
            ev4350(s);
        }
        std::nth_element(ours_ns.begin(), ours_ns.begin() + runs / 2, ours_ns.end());
        std::nth_element(occ_ns.begin(), occ_ns.begin() + runs / 2, occ_ns.end());
        const BesideOccGordon m = MeasureBesideOccGordon(net, size, n.degree_mode);
        char ours_poles[32], occ_poles[32], ratio[32];
        std::snprintf(ours_poles, sizeof ours_poles, "%g x %g", m.ours_u, m.ours_v);
        std::snprintf(occ_poles, sizeof occ_poles, "%g x %g", m.occ_u, m.occ_v);
        std::snprintf(ratio, sizeof ratio, "%.2f, %.2f", m.occ_u > 0 ? m.ours_u / m.occ_u : 0.0,
                      m.occ_v > 0 ? m.ours_v / m.occ_v : 0.0);
        std::printf("%-16s %6d %6d %9.2e %9.2e %11s %11s %13s %9.2e %9.2f\n", n.name.c_str() + 5, m.ours_status,
                    m.occ_status, m.ours_dist, m.occ_dist, ours_poles, occ_poles, ratio, m.apart,
                    ours_ns[runs / 2] / occ_ns[runs / 2]);
        std::fflush(stdout);
    }
    return 0;
}
#endif

void Register() {
    for (const auto* list : {&Networks(), &RealNetworks()})
        for (const NamedNetwork& n : *list)
            benchmark::RegisterBenchmark(("Gordon/" + n.name + "/ours_and_reference").c_str(), Gordon, &n)
                ->Unit(benchmark::kMillisecond);
#ifdef FIGUR_BENCH_OCC_GORDON
    for (const NamedNetwork& n : RealNetworks())
        benchmark::RegisterBenchmark(("Gordon/" + n.name + "/ours_and_occ_gordon").c_str(), GordonBesideOccGordon, &n)
            ->Unit(benchmark::kMillisecond);
#endif
}

// The reference on every network: each curve must lie on its surface within
// the tolerance; a network with a guide lifted off the profiles must be refused.
int SelfCheck() {
    int failures = 0;
    for (const NamedNetwork& n : Networks()) {
        const Network net = n.make();
        const reference_gordon::Result r = reference_gordon::Build(ToOcc(net.profiles), ToOcc(net.guides), kG0);
        if (r.status != reference_gordon::kDone) {
            std::printf("%-28s reference status %d (%s)  FAILED\n", n.name.c_str(), r.status, r.message.c_str());
            ++failures;
            continue;
        }
        std::printf("%-28s reference %3d x %3d poles", n.name.c_str(), r.surface->NbUPoles(), r.surface->NbVPoles());
        std::fflush(stdout);
        const auto [dp, dg] = Distances(net, r.surface);
        const bool ok = dp <= kG0 && dg <= kG0;
        failures += ok ? 0 : 1;
        std::printf(", profiles %.2e, guides %.2e off  %s\n", dp, dg, ok ? "ok" : "FAILED");
    }
    Network lifted = Networks()[2].make();
    BCURVE_DATA* guide = lifted.guides[4];
    for (int k = 0; k < guide->pole_count; ++k) guide->poles[4 * k + 2] += 1e-3 * guide->poles[4 * k + 3];
    const reference_gordon::Result r = reference_gordon::Build(ToOcc(lifted.profiles), ToOcc(lifted.guides), kG0);
    const bool refused = r.status == reference_gordon::kCurvesApart;
    failures += refused ? 0 : 1;
    std::printf("%-28s reference status %d (%s)  %s\n", "guide lifted by 1e-3", r.status, r.message.c_str(),
                refused ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}

// Ours on one network, five times in this process: the thread processor time
// of each call, the first beside the next ones (run in a process of its own:
// what a process pays once is on the first call).
int FirstCalls(const std::string& name) {
    std::vector<const NamedNetwork*> all;
    for (const auto* list : {&Networks(), &RealNetworks()})
        for (const NamedNetwork& n : *list) all.push_back(&n);
    for (const NamedNetwork* named : all) {
        const NamedNetwork& n = *named;
        if (n.name != name) continue;
        const Network net = n.make();
        const double size = NetworkSize(net);
        for (int k = 0; k < 5; ++k) {
            BSURF_DATA* s = nullptr;
            int status = -1;
            rusage r0, r1;
            getrusage(RUSAGE_THREAD, &r0);
            const double ns = testsupport::ThreadTime([&] { status = Ours(net, size, n.degree_mode, false, &s); });
            getrusage(RUSAGE_THREAD, &r1);
            ev4350(s);
            std::printf("%s call %d: status %d, %.3f ms, %ld page faults\n", name.c_str(), k + 1, status, ns / 1e6,
                        r1.ru_minflt + r1.ru_majflt - r0.ru_minflt - r0.ru_majflt);
        }
        return 0;
    }
    std::printf("no network %s\n", name.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // --real-networks=DIR reads the real networks from DIR (taken out of the
    // arguments the benchmark library sees).
    int kept = 1;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--real-networks=", 16) == 0)
            g_real_dir = argv[i] + 16;
        else
            argv[kept++] = argv[i];
    argc = kept;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-networks=", 17) == 0) return WriteNetworks(argv[i] + 17);
        if (std::strcmp(argv[i], "--self-check") == 0) return SelfCheck();
        if (std::strncmp(argv[i], "--first-calls=", 14) == 0) return FirstCalls(argv[i] + 14);
#ifdef FIGUR_BENCH_OCC_GORDON
        if (std::strcmp(argv[i], "--occ-gordon-table") == 0) return OccGordonTable(5);
#endif
    }
    return testsupport::RunRegisteredBenchmarks(argc, argv, Register);
}
