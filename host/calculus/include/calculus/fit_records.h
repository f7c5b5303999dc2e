// The two plain records that fits exchange across the libraries: a linear
// system and a set of data points. The freeform numerics build and free them
// (numerics/ffm_records.h); the evaluator library's constrained curve fit
// reads them, so they are defined here, below both.
#pragma once

#include <cstdint>

// A linear system. `matrix` has num_rows rows of num_columns doubles (for band
// storage num_columns is the bandwidth). `rhs` has num_rhs rows of num_rows
// doubles: row k is right-hand side k; solvers write each solution over it.
struct LINEAR_SYSTEM_INFO {
    std::int32_t num_rows;
    std::int32_t num_columns;
    std::int32_t num_rhs;
    double** matrix;
    double** rhs;
};

// Data points to fit. `coords` is num_coords x num_points (row r holds value r of
// every point: row 0 all x, row 1 all y, row 2 all z); `params` is
// num_params x num_points (row 0 the curve parameter, further rows surface
// parameters); `flags` holds one byte per point, 1 after construction.
struct DATA_POINT_INFO {
    std::int32_t num_coords;
    std::int32_t num_params;
    double** coords;
    double** params;
    unsigned char* flags;
    std::int32_t num_points;
};
