// Work containers of the freeform numerics: row-pointer matrices, three-index
// arrays, the linear-system record the solvers read and write, the data-point
// record of the fits, a knot-vector copy and the heap sorts. Every numerical
// routine of the subsystem builds and frees these only through the functions here.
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

// Row-pointer matrix of doubles: one pointer per row over one zeroed block of
// rows x columns; row i points at element i x columns. Null when memory runs out.
double** FFU_construct_matrix_ff(int rows, int columns);
// Frees a matrix made by the constructors here (null accepted).
void FFU_destruct_matrix_ff(double** matrix);

// Row-pointer matrix of 32-bit ints, laid out as the double matrix.
std::int32_t** FFU_construct_matrix_int(int rows, int columns);
// The same in the host's persistent pool; freed by FFU_destruct_matrix_int.
std::int32_t** FFU_construct_matrix_int_persistent(int rows, int columns);
// Frees an int matrix (null accepted).
void FFU_destruct_matrix_int(std::int32_t** matrix);

// Three-index array planes x rows x columns: [p][i] points at element
// (p x rows + i) x columns of one zeroed block. Null when memory runs out.
double*** FFU_construct_3dim_matrix_ff(int planes, int rows, int columns);
// Frees a three-index array made by FFU_construct_3dim_matrix_ff (not null).
void FFU_destruct_3dim_matrix_ff(int planes, double*** array);

// New zeroed system, or null when a count is below 1 or memory runs out.
LINEAR_SYSTEM_INFO* FFU_construct_linear_system(int rows, int columns, int num_rhs);
// Frees the system with its matrices: 2 for null, else 0.
int FFU_destruct_linear_system(LINEAR_SYSTEM_INFO* system);

// New zeroed data-point record with every flag 1, or null when a count is below 1.
DATA_POINT_INFO* FFU_construct_data_point_info(int num_coords, int num_params, int num_points);
// Deep copy; null for null.
DATA_POINT_INFO* FFU_copy_data_point_info(const DATA_POINT_INFO* source);
// Frees each non-null record of the array; the array and its entries are left
// as they are (the caller owns the array). A null array does nothing.
void FFU_destruct_data_point_info(int n, DATA_POINT_INFO** records);

// Copy of n knots in evaluator memory (released with evfree); null for null knots.
double* FFU_copy_a_knot_vector(int n, const double* knots);

// Heap sort of n doubles, ascending.
void FFU_heap_sort(int n, double* values);
// Fills index with 0 .. n-1 ordered so that values[index[0]] <= values[index[1]] ...;
// the values do not move.
void FFU_heap_sort_with_indexing(int n, const double* values, int* index);
// Heap sort of n doubles, ascending, moving each companion int with its double.
void FFU_heap_sort_double_int(int n, double* values, int* companions);
