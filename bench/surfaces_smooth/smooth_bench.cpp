// Spline smoothing of a 200-pole cubic over ranges of 20 and 180 free poles
// with 1, 10 and 100 descent passes, beside the exact minimiser of the same
// energy (A = 2 E + 2 w R, the smoothing's system) under the same fixed poles:
// the free poles' banded system solved by dpbsv.
//
//   smooth/<free>/<passes>: ours and the reference interleaved, thread time
//   (counters ours_cpu_ns, ref_cpu_ns); counters energy_fraction (the energy
//   decrease of ours as a fraction of the exact one), largest_move (the largest
//   pole move of ours) and exact_move (of the exact minimiser).
#include <surfaces/spline_smooth.h>

#include <benchmark/benchmark.h>

#include <calculus/bspline.h>
#include <calculus/records.h>
#include <numerics/ffm_records.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/lapack_refs.h"

namespace {

using testsupport::LapackLibrary;
using Dpbsv = void(const char*, const int*, const int*, const int*, double*, const int*, double*, const int*, int*,
                   std::size_t);

constexpr int kPoles = 200;

// A wavy cubic of 200 poles with noise, on uniform clamped knots 0 .. 197.
BCURVE_DATA* Wavy() {
    BCURVE_DATA* c = BCEV_alloc_bcurve_data(kPoles, 4, 0);
    std::vector<double> knots(kPoles + 4);
    for (int i = 0; i < kPoles + 4; ++i) knots[i] = std::clamp(i - 3, 0, kPoles - 3);
    std::copy(knots.begin(), knots.end(), c->knots);
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    for (int i = 0; i < kPoles; ++i) {
        c->poles[4 * i] = i;
        c->poles[4 * i + 1] = std::sin(0.1 * i) + noise(rng);
        c->poles[4 * i + 2] = 0.3 * std::cos(0.07 * i) + noise(rng);
        c->poles[4 * i + 3] = 1.0;
    }
    return c;
}

// The prepared problem of a range: the record after preparation (0 passes),
// its system in band form and the free block's banded system for dpbsv.
struct Problem {
    BCURVE_DATA* input = nullptr;  // with the range-end knots already in
    SMOOTH_CRV_DATA record{};
    int n = 0, k = 0, first = 0, last = -1;
    std::vector<double> band;   // n x k, A(i, i + d)
    std::vector<double> start;  // n x 3

    Problem(double a, double b) {
        input = Wavy();
        record.input_curve = input;
        record.range_flag = 1;
        record.range_start = a;
        record.range_end = b;
        record.start_continuity = record.end_continuity = 2;
        record.passes = 0;
        SPLNSMTH_SmoothSplineCurve(&record);
        BCURVE_DATA* prepared = record.result_curve;
        n = prepared->pole_count;
        k = prepared->order;
        first = record.first_free_pole;
        last = record.last_free_pole;
        double** e = SPLNSMTH_energy_matrix(&record);
        band.assign(static_cast<std::size_t>(n) * k, 0.0);
        for (int i = 0; i < n; ++i)
            for (int d = 0; d < k; ++d) band[i * k + d] = 2.0 * e[i][d];
        FFU_destruct_matrix_ff(e);
        const double w = 2.0 * record.regularisation_weight;
        for (int i = 0; i < n; ++i) {
            band[i * k] += w * (i == 0 || i == n - 1 ? 2.0 : 4.0);
            if (i + 1 < n) band[i * k + 1] -= 2.0 * w;
        }
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) start.push_back(prepared->poles[4 * i + c]);
        ev0952(prepared);
        record.result_curve = nullptr;
    }
    ~Problem() { ev0952(input); }

    double A(int i, int j) const {
        const int lo = std::min(i, j), d = std::abs(i - j);
        return d < k ? band[lo * k + d] : 0.0;
    }
    double Energy(const std::vector<double>& p) const {
        double e = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = std::max(0, i - k + 1); j <= std::min(n - 1, i + k - 1); ++j)
                for (int c = 0; c < 3; ++c) e += p[3 * i + c] * A(i, j) * p[3 * j + c];
        return e;
    }
    // The exact minimiser: A_ff x = -A_fx p_x for the three coordinates.
    std::vector<double> Exact(Dpbsv* dpbsv) const {
        const int m = last - first + 1, kd = k - 1, ldab = k, nrhs = 3;
        std::vector<double> ab(static_cast<std::size_t>(ldab) * m, 0.0), b(3 * static_cast<std::size_t>(m), 0.0);
        for (int j = 0; j < m; ++j)
            for (int i = std::max(0, j - kd); i <= j; ++i) ab[j * ldab + kd + i - j] = A(first + i, first + j);
        for (int i = 0; i < m; ++i)
            for (int v = std::max(0, first + i - kd); v <= std::min(n - 1, first + i + kd); ++v)
                if (v < first || v > last)
                    for (int c = 0; c < 3; ++c) b[c * m + i] -= A(first + i, v) * start[3 * v + c];
        int info = 0;
        dpbsv("U", &m, &kd, &nrhs, ab.data(), &ldab, b.data(), &m, &info, 1);
        std::vector<double> p = start;
        for (int i = 0; i < m; ++i)
            for (int c = 0; c < 3; ++c) p[3 * (first + i) + c] = b[c * m + i];
        return p;
    }
};

double LargestMove(const std::vector<double>& a, const std::vector<double>& b) {
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); i += 3)
        m = std::max(m, std::hypot(a[i] - b[i], a[i + 1] - b[i + 1], a[i + 2] - b[i + 2]));
    return m;
}

void Smooth(benchmark::State& state, const LapackLibrary& lib, int free, int passes) {
    auto* dpbsv = lib.Symbol<Dpbsv>("dpbsv_");
    lib.SetThreads(1);
    // Ranges centred on the curve holding about `free` free poles.
    const double half = 0.5 * (free + 3);
    const Problem p(98.5 - half, 98.5 + half);
    BCURVE_DATA* copy = nullptr;
    SMOOTH_CRV_DATA record{};
    std::vector<double> exact;
    testsupport::InterleavedPair(
        state, 1,
        [&] {
            SPLNSMTH_SmoothSplineCurve(&record);
            benchmark::DoNotOptimize(record.result_curve);
        },
        [&] {
            exact = p.Exact(dpbsv);
            benchmark::DoNotOptimize(exact.data());
        },
        [&] {
            if (record.result_curve) ev0952(record.result_curve);
            ev0952(copy);
            copy = BCEV_copy_bcurve_data(p.input);
            record = p.record;
            record.input_curve = copy;
            record.result_curve = nullptr;
            record.passes = passes;
        });
    std::vector<double> ours;
    for (int i = 0; i < record.result_curve->pole_count; ++i)
        for (int c = 0; c < 3; ++c) ours.push_back(record.result_curve->poles[4 * i + c]);
    const double e0 = p.Energy(p.start), e1 = p.Energy(ours), best = p.Energy(exact);
    state.counters["free_poles"] = p.last - p.first + 1;
    state.counters["energy_fraction"] = (e0 - e1) / (e0 - best);
    state.counters["largest_move"] = LargestMove(ours, p.start);
    state.counters["exact_move"] = LargestMove(exact, p.start);
    ev0952(record.result_curve);
    ev0952(copy);
}

void Register() {
    const LapackLibrary& openblas = testsupport::OpenBlas();
    const LapackLibrary& netlib = testsupport::NetlibLapack();
    const LapackLibrary& lib = openblas.Available() ? openblas : netlib;
    std::printf("reference: dpbsv of %s (%s)\n", lib.name.c_str(), lib.lapack_file.c_str());
    for (int free : {20, 180})
        for (int passes : {1, 10, 100}) {
            const std::string name = "smooth/" + std::to_string(free) + "/" + std::to_string(passes);
            benchmark::RegisterBenchmark(name.c_str(), Smooth, std::cref(lib), free, passes)
                ->Unit(benchmark::kMicrosecond);
        }
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
