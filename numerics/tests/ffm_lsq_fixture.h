// The problems of the equality-constrained least-squares tests: min |M x - c|^2
// under C x = d with its energy and constraint systems in dense or band
// storage, LAPACK dgglse's answer as the reference, a random banded problem,
// and a linear system freed with its owner.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "numerics/ffm_solvers.h"
#include "testsupport/memory.h"

extern "C" void dgglse_(const int* m, const int* n, const int* p, double* a, const int* lda, double* b, const int* ldb,
                        double* c, double* d, double* x, double* work, const int* lwork, int* info);

namespace lsqfixture {

using LsqTest = testsupport::HostMemoryTest;

struct SystemPtr {
    LINEAR_SYSTEM_INFO* s = nullptr;
    explicit SystemPtr(LINEAR_SYSTEM_INFO* p) : s(p) {}
    ~SystemPtr() {
        if (s) FFU_destruct_linear_system(s);
    }
    LINEAR_SYSTEM_INFO* operator->() const { return s; }
};

// A least-squares problem min |M x - c|^2 under C x = d, kept row-major.
struct Problem {
    int n = 0;
    std::vector<std::vector<double>> M, C;
    std::vector<double> c, d;

    // Energy 1/2 x'Ax + b'x with A = M'M, b = -M'c, in dense or band storage.
    LINEAR_SYSTEM_INFO* Lsq(int w = 0) const {
        LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(n, w ? w : n, 1);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                double a = 0.0;
                for (std::size_t r = 0; r < M.size(); ++r) a += M[r][i] * M[r][j];
                if (!w)
                    s->matrix[i][j] = a;
                else if (j >= i && j - i < w)
                    s->matrix[i][j - i] = a;
            }
            double b = 0.0;
            for (std::size_t r = 0; r < M.size(); ++r) b -= M[r][i] * c[r];
            s->rhs[0][i] = b;
        }
        return s;
    }
    LINEAR_SYSTEM_INFO* Cnstr() const {
        const int m = static_cast<int>(C.size());
        LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(m, n, 1);
        for (int l = 0; l < m; ++l) {
            for (int i = 0; i < n; ++i) s->matrix[l][i] = C[l][i];
            s->rhs[0][l] = d[l];
        }
        return s;
    }
    std::vector<double> Reference() const {
        int m = static_cast<int>(M.size()), p = static_cast<int>(C.size()), nn = n;
        std::vector<double> a(m * n), b(p * n), cc = c, dd = d, x(n);
        for (int r = 0; r < m; ++r)
            for (int i = 0; i < n; ++i) a[i * m + r] = M[r][i];
        for (int r = 0; r < p; ++r)
            for (int i = 0; i < n; ++i) b[i * p + r] = C[r][i];
        int lwork = 64 * (m + n + p), info = 0, ldb = std::max(1, p);
        std::vector<double> work(lwork);
        b.resize(std::max<std::size_t>(b.size(), 1));
        dgglse_(&m, &nn, &p, a.data(), &m, b.data(), &ldb, cc.data(), dd.data(), x.data(), work.data(), &lwork, &info);
        EXPECT_EQ(info, 0);
        return x;
    }
};

// A banded problem: data rows touch three neighbouring unknowns, so A has
// half bandwidth 2; a few general constraint rows.
inline Problem BandedProblem(int n, int constraints, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Problem p;
    p.n = n;
    for (int r = 0; r < 2 * n; ++r) {
        std::vector<double> row(n, 0.0);
        const int s = (r / 2) % (n - 2);
        for (int k = 0; k < 3; ++k) row[s + k] = 1.0 + 0.5 * u(rng);
        p.M.push_back(row);
        p.c.push_back(u(rng));
    }
    for (int l = 0; l < constraints; ++l) {
        std::vector<double> row(n);
        for (double& v : row) v = u(rng);
        p.C.push_back(row);
        p.d.push_back(u(rng));
    }
    return p;
}

}  // namespace lsqfixture
