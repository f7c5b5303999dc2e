// Curve networks shared by the tests of the network stages and of the mesh
// rebuild: exact pieces of the saddle z = k (x² - y²) and an owner of the
// curve arrays handed to the stages by pointer.
#pragma once

#include <array>
#include <vector>

#include "calculus/evaluator.h"
#include "testsupport/records.h"

namespace network_fixtures {

// The piece of z = k (x² - y²) over the straight line from p to q (in xy),
// exactly: a quadratic over [0, span].
inline BCURVE_DATA* Saddle(std::array<double, 2> p, std::array<double, 2> q, double k, double span = 1.0) {
    const double dx = q[0] - p[0], dy = q[1] - p[1];
    const double a = k * (dx * dx - dy * dy), b = 2 * k * (p[0] * dx - p[1] * dy), c = k * (p[0] * p[0] - p[1] * p[1]);
    return testsupport::MakePolynomialCurve(
        3, {0, 0, 0, span, span, span},
        {{p[0], p[1], c}, {p[0] + dx / 2, p[1] + dy / 2, c + b / 2}, {q[0], q[1], a + b + c}});
}

// Rows and columns owned by the test, released at the end of the scope.
struct Owned {
    std::vector<BCURVE_DATA*> rows, columns;
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        for (auto* v : {&rows, &columns})
            for (BCURVE_DATA* c : *v) ev0952(c);
    }
};

}  // namespace network_fixtures
