// Solver timings beside the reference LAPACK drivers: dense LU (dgesv), banded
// symmetric positive definite (dpbsv) and equality-constrained least squares
// (dgglse). Each benchmark reports the scaled residual of its own result.
#include <numerics/ffm_solvers.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

extern "C" {
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb, int* info);
void dpbsv_(const char* uplo, const int* n, const int* kd, const int* nrhs, double* ab, const int* ldab, double* b,
            const int* ldb, int* info);
void dgglse_(const int* m, const int* n, const int* p, double* a, const int* lda, double* b, const int* ldb, double* c,
             double* d, double* x, double* work, const int* lwork, int* info);
}

namespace {

constexpr int kRhs = 3;  // x, y and z of a fit

// Random dense matrix (row-major) and right-hand sides (one row each).
struct Dense {
    int n;
    std::vector<double> a, b;
    explicit Dense(int n_) : n(n_), a(n_ * n_), b(kRhs * n_) {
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

void BM_DenseFigur(benchmark::State& state) {
    const Dense p(static_cast<int>(state.range(0)));
    const int n = p.n;
    LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(n, n, kRhs);
    std::memcpy(s->matrix[0], p.a.data(), sizeof(double) * n * n);
    for (auto _ : state) {
        std::memcpy(s->rhs[0], p.b.data(), sizeof(double) * n * kRhs);
        if (FFM_linear_system(s) != 0) state.SkipWithError("solve failed");
        benchmark::DoNotOptimize(s->rhs[0][0]);
    }
    state.counters["residual"] = p.Residual(s->rhs[0]);
    FFU_destruct_linear_system(s);
}

void BM_DenseLapack(benchmark::State& state) {
    const Dense p(static_cast<int>(state.range(0)));
    const int n = p.n, m = kRhs;
    std::vector<double> a(n * n), b(n * m), x(n * m);
    std::vector<int> ipiv(n);
    for (auto _ : state) {
        // Column-major copy of A (the transpose of the row-major block) and of b.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) a[j * n + i] = p.a[i * n + j];
        std::memcpy(b.data(), p.b.data(), sizeof(double) * n * m);
        int info = 0;
        dgesv_(&n, &m, a.data(), &n, ipiv.data(), b.data(), &n, &info);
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
};

void BM_BandFigur(benchmark::State& state) {
    const Band p(10000, static_cast<int>(state.range(0)));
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

void BM_BandLapack(benchmark::State& state) {
    const Band p(10000, static_cast<int>(state.range(0)));
    const int n = p.n, kd = p.w - 1, ldab = p.w, m = kRhs;
    std::vector<double> ab(static_cast<std::size_t>(ldab) * n), b(p.b.size());
    for (auto _ : state) {
        // LAPACK upper band: A(i, j) at ab[kd + i - j + j ldab].
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < p.w && i + k < n; ++k) ab[kd - k + (i + k) * ldab] = p.upper[i * p.w + k];
        std::memcpy(b.data(), p.b.data(), sizeof(double) * b.size());
        const char uplo = 'U';
        int info = 0;
        dpbsv_(&uplo, &n, &kd, &m, ab.data(), &ldab, b.data(), &n, &info);
        if (info != 0) state.SkipWithError("dpbsv failed");
        benchmark::DoNotOptimize(b[0]);
    }
    state.counters["residual"] = p.Residual(b.data());
}

// min |M x - c|^2 under C x = d, with M of 2n rows touching four neighbouring
// unknowns (A = M'M has half bandwidth 3) and `m` dense constraint rows.
struct Lse {
    int n, rows, m;
    std::vector<double> M, c, C, d;  // row-major
    std::vector<double> A, bl;       // A = M'M (row-major n x n), b = -M'c
    Lse(int n_, int m_) : n(n_), rows(2 * n_), m(m_), M(rows * n_, 0.0), c(rows), C(m_ * n_), d(m_) {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (int r = 0; r < rows; ++r) {
            const int s = (r / 2) % (n - 3);
            for (int k = 0; k < 4; ++k) M[r * n + s + k] = 1.0 + 0.5 * u(rng);
            c[r] = u(rng);
        }
        for (double& v : C) v = u(rng);
        for (double& v : d) v = u(rng);
        A.assign(n * n, 0.0);
        bl.assign(n, 0.0);
        for (int r = 0; r < rows; ++r) {
            for (int i = std::max(0, (r / 2) % (n - 3)); i < std::min(n, (r / 2) % (n - 3) + 4); ++i) {
                bl[i] -= M[r * n + i] * c[r];
                for (int j = std::max(0, (r / 2) % (n - 3)); j < std::min(n, (r / 2) % (n - 3) + 4); ++j)
                    A[i * n + j] += M[r * n + i] * M[r * n + j];
            }
        }
    }
    double ConstraintResidual(const double* x) const {
        double worst = 0.0;
        for (int l = 0; l < m; ++l) {
            double s = -d[l];
            for (int i = 0; i < n; ++i) s += C[l * n + i] * x[i];
            worst = std::max(worst, std::fabs(s));
        }
        return worst;
    }
    std::vector<double> Reference() const {
        int mm = rows, nn = n, p = m;
        std::vector<double> a(rows * n), b(m * n), cc = c, dd = d, x(n);
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < n; ++i) a[i * rows + r] = M[r * n + i];
        for (int r = 0; r < m; ++r)
            for (int i = 0; i < n; ++i) b[i * m + r] = C[r * n + i];
        int lwork = 64 * (rows + n + m), info = 0;
        std::vector<double> work(lwork);
        dgglse_(&mm, &nn, &p, a.data(), &mm, b.data(), &p, cc.data(), dd.data(), x.data(), work.data(), &lwork, &info);
        return x;
    }
};

void ReportLse(benchmark::State& state, const Lse& p, const double* x) {
    const std::vector<double> ref = p.Reference();
    double diff = 0.0;
    for (int i = 0; i < p.n; ++i) diff = std::max(diff, std::fabs(x[i] - ref[i]));
    state.counters["cnstr_residual"] = p.ConstraintResidual(x);
    state.counters["vs_dgglse"] = diff;
}

void BM_LseFigurBand(benchmark::State& state) {
    const Lse p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int w = 4;
    LINEAR_SYSTEM_INFO* lsq = FFU_construct_linear_system(p.n, w, 1);
    LINEAR_SYSTEM_INFO* cn = FFU_construct_linear_system(p.m, p.n, 1);
    std::memcpy(cn->matrix[0], p.C.data(), sizeof(double) * p.C.size());
    std::memcpy(cn->rhs[0], p.d.data(), sizeof(double) * p.m);
    for (auto _ : state) {
        for (int i = 0; i < p.n; ++i)
            for (int k = 0; k < w; ++k) lsq->matrix[i][k] = i + k < p.n ? p.A[i * p.n + i + k] : 0.0;
        std::memcpy(lsq->rhs[0], p.bl.data(), sizeof(double) * p.n);
        if (FFM_LEQP_sys_band(lsq, cn) != 0) state.SkipWithError("solve failed");
        benchmark::DoNotOptimize(lsq->rhs[0][0]);
    }
    ReportLse(state, p, lsq->rhs[0]);
    FFU_destruct_linear_system(lsq);
    FFU_destruct_linear_system(cn);
}

void BM_LseFigurDense(benchmark::State& state) {
    const Lse p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    LINEAR_SYSTEM_INFO* lsq = FFU_construct_linear_system(p.n, p.n, 1);
    LINEAR_SYSTEM_INFO* cn = FFU_construct_linear_system(p.m, p.n, 1);
    std::memcpy(lsq->matrix[0], p.A.data(), sizeof(double) * p.A.size());
    std::memcpy(cn->matrix[0], p.C.data(), sizeof(double) * p.C.size());
    std::memcpy(cn->rhs[0], p.d.data(), sizeof(double) * p.m);
    for (auto _ : state) {
        std::memcpy(lsq->rhs[0], p.bl.data(), sizeof(double) * p.n);
        if (FFM_LEQP_sys_full(lsq, cn) != 0) state.SkipWithError("solve failed");
        benchmark::DoNotOptimize(lsq->rhs[0][0]);
    }
    ReportLse(state, p, lsq->rhs[0]);
    FFU_destruct_linear_system(lsq);
    FFU_destruct_linear_system(cn);
}

// The driver's path: a dense energy handed over with the full bandwidth to the
// reduced banded solve (which consumes the matrix, so each run gets a fresh copy).
void BM_LseFigurReduced(benchmark::State& state) {
    const Lse p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    LINEAR_SYSTEM_INFO* cn = FFU_construct_linear_system(p.m, p.n, 1);
    std::memcpy(cn->matrix[0], p.C.data(), sizeof(double) * p.C.size());
    std::memcpy(cn->rhs[0], p.d.data(), sizeof(double) * p.m);
    std::vector<double> x(p.n);
    for (auto _ : state) {
        state.PauseTiming();
        LINEAR_SYSTEM_INFO* lsq = FFU_construct_linear_system(p.n, p.n, 1);
        std::memcpy(lsq->matrix[0], p.A.data(), sizeof(double) * p.A.size());
        std::memcpy(lsq->rhs[0], p.bl.data(), sizeof(double) * p.n);
        state.ResumeTiming();
        if (FFM_LEQP_sys_band_reduced(lsq, cn, 0, 1, p.n - 1) != 0) state.SkipWithError("solve failed");
        std::memcpy(x.data(), lsq->rhs[0], sizeof(double) * p.n);
        FFU_destruct_linear_system(lsq);
    }
    ReportLse(state, p, x.data());
    FFU_destruct_linear_system(cn);
}

void BM_LseLapack(benchmark::State& state) {
    const Lse p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int mm = p.rows, nn = p.n, pp = p.m;
    std::vector<double> a(p.rows * p.n), b(p.m * p.n), cc, dd, x(p.n);
    int lwork = 64 * (p.rows + p.n + p.m), info = 0;
    std::vector<double> work(lwork);
    for (auto _ : state) {
        for (int r = 0; r < p.rows; ++r)
            for (int i = 0; i < p.n; ++i) a[i * p.rows + r] = p.M[r * p.n + i];
        for (int r = 0; r < p.m; ++r)
            for (int i = 0; i < p.n; ++i) b[i * p.m + r] = p.C[r * p.n + i];
        cc = p.c;
        dd = p.d;
        dgglse_(&mm, &nn, &pp, a.data(), &mm, b.data(), &pp, cc.data(), dd.data(), x.data(), work.data(), &lwork,
                &info);
        if (info != 0) state.SkipWithError("dgglse failed");
        benchmark::DoNotOptimize(x[0]);
    }
    ReportLse(state, p, x.data());
}

}  // namespace

BENCHMARK(BM_DenseFigur)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenseLapack)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BandFigur)->Arg(3)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BandLapack)->Arg(3)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LseFigurBand)->Args({300, 10})->Args({1000, 20})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LseFigurDense)->Args({300, 10})->Args({1000, 20})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LseFigurReduced)->Args({300, 10})->Args({1000, 20})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LseLapack)->Args({300, 10})->Args({1000, 20})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
