// What a plane solver answers in the tests: its status and error and the plane it
// wrote. The outputs start at 7, so that outputs a refusal leaves alone show.
#pragma once

#include "solidshape/constr_plane.h"

struct Solved {
    int status = -1;
    int error = -1;
    double origin[3] = {7, 7, 7};
    double normal[3] = {7, 7, 7};
    MTX3_s matrix{};
};

template <class Solver>
Solved Solve(Solver solver, const CONSTR_MNGMT_data_t& data) {
    Solved s;
    s.status = solver(&data, s.origin, s.normal, &s.matrix, &s.error);
    return s;
}

inline Solved Solve(const CONSTR_MNGMT_data_t& data) { return Solve(CONSTR_MNGMT_plane_evaluate, data); }
