// Solver timings beside LAPACK, each reference called in its fastest documented
// way on the same data, the reference libraries loaded explicitly (their files
// are printed at start-up, with the LAPACK the library under test runs on):
//  - dense/<n>/...: FFM_linear_system against dgesv on column-major data (the
//    matrix copied per run, as dgesv overwrites it), OpenBLAS on one thread and
//    on all cores (ours with the same thread count) and netlib;
//  - band/h<h>/...: FFM_sym_sys_band against dpbsv of netlib and OpenBLAS
//    (one thread), n = 10^4;
//  - lse/<n>x<m>/...: FFM_LEQP_sys_band against LAPACK on the same normal
//    equations (dpbtrf, dtbtrs of the constraint rows and the linear term,
//    dsyrk, dposv of the constraint system, dgemv, dtbtrs), and, labelled weak,
//    dgglse on the dense data rows.
// Each case reports the scaled residual of its own result.
#include <numerics/ffm_solvers.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/benchmark_main.h"
#include "testsupport/lapack_refs.h"

namespace {

using testsupport::LapackLibrary;

// LAPACK and BLAS as the references are called (Fortran conventions; the
// hidden lengths of character arguments follow the arguments).
using Dgesv = void(const int*, const int*, double*, const int*, int*, double*, const int*, int*);
using Dpbsv = void(const char*, const int*, const int*, const int*, double*, const int*, double*, const int*, int*,
                   std::size_t);
using Dpbtrf = void(const char*, const int*, const int*, double*, const int*, int*, std::size_t);
using Dtbtrs = void(const char*, const char*, const char*, const int*, const int*, const int*, const double*,
                    const int*, double*, const int*, int*, std::size_t, std::size_t, std::size_t);
using Dsyrk = void(const char*, const char*, const int*, const int*, const double*, const double*, const int*,
                   const double*, double*, const int*, std::size_t, std::size_t);
using Dposv = void(const char*, const int*, const int*, double*, const int*, double*, const int*, int*, std::size_t);
using Dgemv = void(const char*, const int*, const int*, const double*, const double*, const int*, const double*,
                   const int*, const double*, double*, const int*, std::size_t);
using Dgglse = void(const int*, const int*, const int*, double*, const int*, double*, const int*, double*, double*,
                    double*, double*, const int*, int*);

constexpr int kRhs = 3;  // x, y and z of a fit

int AllCores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// Threads of OpenBLAS, which the code under test shares when the system's
// LAPACK is OpenBLAS (nothing otherwise).
void OpenBlasThreads(int threads) { testsupport::OpenBlas().SetThreads(threads); }

// Random dense matrix (row-major) and right-hand sides (one row each).
struct Dense {
    int n;
    std::vector<double> a, b;
    explicit Dense(int n_) : n(n_), a(static_cast<std::size_t>(n_) * n_), b(kRhs * n_) {
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (double& v : a) v = u(rng);
        for (double& v : b) v = u(rng);
    }
    // max |A x - b| / (|A|_inf |x|_inf) over the right-hand sides; x row-major by rhs.
    double Residual(const double* x) const {
        double worst = 0.0, norm_a = 0.0;
        for (int i = 0; i < n; ++i) {
            double row = 0.0;
            for (int j = 0; j < n; ++j) row += std::fabs(a[i * n + j]);
            norm_a = std::max(norm_a, row);
        }
        for (int k = 0; k < kRhs; ++k) {
            double nx = 0.0, r = 0.0;
            for (int i = 0; i < n; ++i) nx = std::max(nx, std::fabs(x[k * n + i]));
            for (int i = 0; i < n; ++i) {
                double s = -b[k * n + i];
                for (int j = 0; j < n; ++j) s += a[i * n + j] * x[k * n + j];
                r = std::max(r, std::fabs(s));
            }
            worst = std::max(worst, r / (norm_a * nx));
        }
        return worst;
    }
};

void DenseOurs(benchmark::State& state, int n, int threads) {
    OpenBlasThreads(threads);
    const Dense p(n);
    LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(n, n, kRhs);
    std::memcpy(s->matrix[0], p.a.data(), sizeof(double) * p.a.size());
    for (auto _ : state) {
        std::memcpy(s->rhs[0], p.b.data(), sizeof(double) * n * kRhs);
        if (FFM_linear_system(s) != 0) state.SkipWithError("solve failed");
        benchmark::DoNotOptimize(s->rhs[0][0]);
    }
    state.counters["residual"] = p.Residual(s->rhs[0]);
    FFU_destruct_linear_system(s);
}

void DenseLapack(benchmark::State& state, const LapackLibrary& lib, int n, int threads) {
    auto* dgesv = lib.Symbol<Dgesv>("dgesv_");
    lib.SetThreads(threads);
    const Dense p(n);
    // The reference keeps its data column-major (the transpose of the row-major
    // block) and copies it per run, since dgesv overwrites it.
    std::vector<double> a0(p.a.size()), a(p.a.size()), b(p.b.size());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a0[j * n + i] = p.a[i * n + j];
    std::vector<int> ipiv(n);
    const int m = kRhs;
    for (auto _ : state) {
        std::memcpy(a.data(), a0.data(), sizeof(double) * a.size());
        std::memcpy(b.data(), p.b.data(), sizeof(double) * b.size());
        int info = 0;
        dgesv(&n, &m, a.data(), &n, ipiv.data(), b.data(), &n, &info);
        if (info != 0) state.SkipWithError("dgesv failed");
        benchmark::DoNotOptimize(b[0]);
    }
    state.counters["residual"] = p.Residual(b.data());
}

// Symmetric positive definite band (half bandwidth h) of n rows.
struct Band {
    int n, w;
    std::vector<double> upper, b;  // upper band storage, row-major n x w
    Band(int n_, int h) : n(n_), w(h + 1), upper(static_cast<std::size_t>(n_) * (h + 1), 0.0), b(kRhs * n_) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (int i = 0; i < n; ++i)
            for (int k = 1; k < w && i + k < n; ++k) upper[i * w + k] = u(rng);
        for (int i = 0; i < n; ++i) {
            double off = 0.0;
            for (int k = 1; k < w; ++k) {
                if (i + k < n) off += std::fabs(upper[i * w + k]);
                if (i - k >= 0) off += std::fabs(upper[(i - k) * w + k]);
            }
            upper[i * w] = off + 0.1 + std::fabs(u(rng));
        }
        for (double& v : b) v = u(rng);
    }
    double At(int i, int j) const {
        if (i > j) std::swap(i, j);
        return j - i < w ? upper[i * w + j - i] : 0.0;
    }
    double Residual(const double* x) const {
        double worst = 0.0;
        for (int k = 0; k < kRhs; ++k) {
            double nx = 0.0, r = 0.0, na = 0.0;
            for (int i = 0; i < n; ++i) nx = std::max(nx, std::fabs(x[k * n + i]));
            for (int i = 0; i < n; ++i) {
                double s = -b[k * n + i], row = 0.0;
                for (int j = std::max(0, i - w + 1); j < std::min(n, i + w); ++j) {
                    s += At(i, j) * x[k * n + j];
                    row += std::fabs(At(i, j));
                }
                r = std::max(r, std::fabs(s));
                na = std::max(na, row);
            }
            worst = std::max(worst, r / (na * nx));
        }
        return worst;
    }
    // LAPACK upper band storage: A(i, j) at ab[kd + i - j + j ldab], ldab = w.
    std::vector<double> LapackUpper() const {
        std::vector<double> ab(static_cast<std::size_t>(w) * n, 0.0);
        const int kd = w - 1;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < w && i + k < n; ++k)
                ab[kd - k + static_cast<std::size_t>(i + k) * w] = upper[i * w + k];
        return ab;
    }
};

constexpr int kBandRows = 10000;

void BandOurs(benchmark::State& state, int h) {
    OpenBlasThreads(1);
    const Band p(kBandRows, h);
    LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(p.n, p.w, kRhs);
    for (auto _ : state) {
        std::memcpy(s->matrix[0], p.upper.data(), sizeof(double) * p.upper.size());
        std::memcpy(s->rhs[0], p.b.data(), sizeof(double) * p.b.size());
        if (FFM_sym_sys_band(s) != 0) state.SkipWithError("solve failed");
        benchmark::DoNotOptimize(s->rhs[0][0]);
    }
    state.counters["residual"] = p.Residual(s->rhs[0]);
    FFU_destruct_linear_system(s);
}

void BandLapack(benchmark::State& state, const LapackLibrary& lib, int h) {
    auto* dpbsv = lib.Symbol<Dpbsv>("dpbsv_");
    lib.SetThreads(1);
    const Band p(kBandRows, h);
    const int n = p.n, kd = p.w - 1, ldab = p.w, m = kRhs;
    const std::vector<double> ab0 = p.LapackUpper();
    std::vector<double> ab(ab0.size()), b(p.b.size());
    for (auto _ : state) {
        std::memcpy(ab.data(), ab0.data(), sizeof(double) * ab.size());
        std::memcpy(b.data(), p.b.data(), sizeof(double) * b.size());
        int info = 0;
        dpbsv("U", &n, &kd, &m, ab.data(), &ldab, b.data(), &n, &info, 1);
        if (info != 0) state.SkipWithError("dpbsv failed");
        benchmark::DoNotOptimize(b[0]);
    }
    state.counters["residual"] = p.Residual(b.data());
}

// min |M x - c|^2 under C x = d, with M of 2n rows touching four neighbouring
// unknowns (A = M'M has half bandwidth 3) and `m` dense constraint rows.
struct Lse {
    static constexpr int kHalfBand = 3;
    int n, rows, m;
    std::vector<double> M, c, C, d;  // row-major
    std::vector<double> band, bl;    // A = M'M in upper band storage (n x 4), b = -M'c
    Lse(int n_, int m_)
        : n(n_), rows(2 * n_), m(m_), M(static_cast<std::size_t>(rows) * n_, 0.0), c(rows),
          C(static_cast<std::size_t>(m_) * n_), d(m_) {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (int r = 0; r < rows; ++r) {
            for (int k = 0; k < 4; ++k) M[r * n + First(r) + k] = 1.0 + 0.5 * u(rng);
            c[r] = u(rng);
        }
        for (double& v : C) v = u(rng);
        for (double& v : d) v = u(rng);
        band.assign(static_cast<std::size_t>(n) * (kHalfBand + 1), 0.0);
        bl.assign(n, 0.0);
        for (int r = 0; r < rows; ++r) {
            for (int i = First(r); i < First(r) + 4; ++i) {
                bl[i] -= M[r * n + i] * c[r];
                for (int j = i; j < First(r) + 4; ++j) band[i * (kHalfBand + 1) + j - i] += M[r * n + i] * M[r * n + j];
            }
        }
    }
    int First(int r) const { return (r / 2) % (n - 3); }
    double ConstraintResidual(const double* x) const {
        double worst = 0.0;
        for (int l = 0; l < m; ++l) {
            double s = -d[l];
            for (int i = 0; i < n; ++i) s += C[l * n + i] * x[i];
            worst = std::max(worst, std::fabs(s));
        }
        return worst;
    }
};

void ReportLse(benchmark::State& state, const Lse& p, const double* x) {
    state.counters["cnstr_residual"] = p.ConstraintResidual(x);
}

void LseOurs(benchmark::State& state, int n, int m) {
    OpenBlasThreads(1);
    const Lse p(n, m);
    const int w = Lse::kHalfBand + 1;
    LINEAR_SYSTEM_INFO* lsq = FFU_construct_linear_system(p.n, w, 1);
    LINEAR_SYSTEM_INFO* cn = FFU_construct_linear_system(p.m, p.n, 1);
    std::memcpy(cn->matrix[0], p.C.data(), sizeof(double) * p.C.size());
    std::memcpy(cn->rhs[0], p.d.data(), sizeof(double) * p.m);
    for (auto _ : state) {
        std::memcpy(lsq->matrix[0], p.band.data(), sizeof(double) * p.band.size());
        std::memcpy(lsq->rhs[0], p.bl.data(), sizeof(double) * p.n);
        if (FFM_LEQP_sys_band(lsq, cn) != 0) state.SkipWithError("solve failed");
        benchmark::DoNotOptimize(lsq->rhs[0][0]);
    }
    ReportLse(state, p, lsq->rhs[0]);
    FFU_destruct_linear_system(lsq);
    FFU_destruct_linear_system(cn);
}

// LAPACK on the same normal equations: A = U'U (dpbtrf), Z = U'^-1 C' and
// y = U'^-1 b in one dtbtrs, S = Z'Z (dsyrk), S lambda = -d - Z'y (dgemv,
// dposv), x = -U^-1 (Z lambda + y) (dgemv, dtbtrs).
void LseLapack(benchmark::State& state, const LapackLibrary& lib, int n, int m) {
    auto* dpbtrf = lib.Symbol<Dpbtrf>("dpbtrf_");
    auto* dtbtrs = lib.Symbol<Dtbtrs>("dtbtrs_");
    auto* dsyrk = lib.Symbol<Dsyrk>("dsyrk_");
    auto* dposv = lib.Symbol<Dposv>("dposv_");
    auto* dgemv = lib.Symbol<Dgemv>("dgemv_");
    lib.SetThreads(1);
    const Lse p(n, m);
    const int kd = Lse::kHalfBand, ldab = kd + 1, one = 1, cols = m + 1;
    std::vector<double> ab0(static_cast<std::size_t>(ldab) * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k <= kd && i + k < n; ++k)
            ab0[kd - k + static_cast<std::size_t>(i + k) * ldab] = p.band[i * ldab + k];
    std::vector<double> ab(ab0.size()), zy(static_cast<std::size_t>(n) * cols), s(m * m), g(m);
    const double plus = 1.0, minus = -1.0, zero = 0.0;
    for (auto _ : state) {
        int info = 0;
        std::memcpy(ab.data(), ab0.data(), sizeof(double) * ab.size());
        dpbtrf("U", &n, &kd, ab.data(), &ldab, &info, 1);
        // Columns 0 .. m-1: the constraint rows (C row-major is C' column-major); column m: b.
        std::memcpy(zy.data(), p.C.data(), sizeof(double) * p.C.size());
        std::memcpy(zy.data() + static_cast<std::size_t>(m) * n, p.bl.data(), sizeof(double) * n);
        dtbtrs("U", "T", "N", &n, &kd, &cols, ab.data(), &ldab, zy.data(), &n, &info, 1, 1, 1);
        double* y = zy.data() + static_cast<std::size_t>(m) * n;
        dsyrk("U", "T", &m, &n, &plus, zy.data(), &n, &zero, s.data(), &m, 1, 1);
        for (int l = 0; l < m; ++l) g[l] = -p.d[l];
        dgemv("T", &n, &m, &minus, zy.data(), &n, y, &one, &plus, g.data(), &one, 1);
        dposv("U", &m, &one, s.data(), &m, g.data(), &m, &info, 1);
        dgemv("N", &n, &m, &minus, zy.data(), &n, g.data(), &one, &minus, y, &one, 1);
        dtbtrs("U", "N", "N", &n, &kd, &one, ab.data(), &ldab, y, &n, &info, 1, 1, 1);
        if (info != 0) state.SkipWithError("LAPACK failed");
        benchmark::DoNotOptimize(y[0]);
    }
    ReportLse(state, p, zy.data() + static_cast<std::size_t>(m) * n);
}

// The weak reference: dgglse on the dense data rows (QR of 2n x n).
void LseDgglse(benchmark::State& state, const LapackLibrary& lib, int n, int m) {
    auto* dgglse = lib.Symbol<Dgglse>("dgglse_");
    lib.SetThreads(1);
    const Lse p(n, m);
    int mm = p.rows, nn = p.n, pp = p.m;
    std::vector<double> a(static_cast<std::size_t>(p.rows) * p.n), b(static_cast<std::size_t>(p.m) * p.n), cc, dd,
        x(p.n);
    int lwork = 64 * (p.rows + p.n + p.m), info = 0;
    std::vector<double> work(lwork);
    for (auto _ : state) {
        for (int r = 0; r < p.rows; ++r)
            for (int i = 0; i < p.n; ++i) a[static_cast<std::size_t>(i) * p.rows + r] = p.M[r * p.n + i];
        for (int r = 0; r < p.m; ++r)
            for (int i = 0; i < p.n; ++i) b[i * p.m + r] = p.C[r * p.n + i];
        cc = p.c;
        dd = p.d;
        dgglse(&mm, &nn, &pp, a.data(), &mm, b.data(), &pp, cc.data(), dd.data(), x.data(), work.data(), &lwork, &info);
        if (info != 0) state.SkipWithError("dgglse failed");
        benchmark::DoNotOptimize(x[0]);
    }
    ReportLse(state, p, x.data());
}

void Register() {
    const LapackLibrary& netlib = testsupport::NetlibLapack();
    const LapackLibrary& openblas = testsupport::OpenBlas();
    std::printf("code under test: LAPACK from %s\n", testsupport::SystemLapackFile().c_str());
    for (const LapackLibrary* lib : {&netlib, &openblas}) {
        if (lib->Available())
            std::printf("%s: LAPACK from %s, BLAS from %s\n", lib->name.c_str(), lib->lapack_file.c_str(),
                        lib->blas_file.c_str());
        else
            std::printf("%s: not measured (%s)\n", lib->name.c_str(), lib->error.c_str());
    }
    auto us = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); };
    const std::string all = std::to_string(AllCores()) + "t";
    for (int n : {50, 200, 1000}) {
        const std::string name = "dense/" + std::to_string(n) + "/";
        us(benchmark::RegisterBenchmark((name + "ours/1t").c_str(), DenseOurs, n, 1));
        if (openblas.Available()) {
            us(benchmark::RegisterBenchmark((name + "openblas/1t").c_str(), DenseLapack, std::cref(openblas), n, 1));
            us(benchmark::RegisterBenchmark((name + "ours/" + all).c_str(), DenseOurs, n, AllCores()));
            us(benchmark::RegisterBenchmark((name + "openblas/" + all).c_str(), DenseLapack, std::cref(openblas), n,
                                            AllCores()));
        }
        if (netlib.Available())
            us(benchmark::RegisterBenchmark((name + "netlib").c_str(), DenseLapack, std::cref(netlib), n, 1));
    }
    for (int h : {3, 12}) {
        const std::string name = "band/h" + std::to_string(h) + "/";
        us(benchmark::RegisterBenchmark((name + "ours").c_str(), BandOurs, h));
        for (const LapackLibrary* lib : {&netlib, &openblas})
            if (lib->Available())
                us(benchmark::RegisterBenchmark((name + lib->name).c_str(), BandLapack, std::cref(*lib), h));
    }
    for (auto [n, m] : {std::pair{300, 10}, std::pair{1000, 20}}) {
        const std::string name = "lse/" + std::to_string(n) + "x" + std::to_string(m) + "/";
        us(benchmark::RegisterBenchmark((name + "ours").c_str(), LseOurs, n, m));
        for (const LapackLibrary* lib : {&netlib, &openblas})
            if (lib->Available())
                us(benchmark::RegisterBenchmark((name + lib->name).c_str(), LseLapack, std::cref(*lib), n, m));
        if (netlib.Available())
            us(benchmark::RegisterBenchmark((name + "dgglse_netlib_weak").c_str(), LseDgglse, std::cref(netlib), n, m));
    }
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
