// Work containers of the freeform numerics: row-pointer matrices of doubles and
// ints, three-index arrays, linear-system and data-point records, and the heap
// sorts. All memory comes from the host memory manager except knot copies.
#include "numerics/ffm_records.h"

#include <bedrock/debug.h>
#include <bedrock/error.h>
#include <bedrock/memory.h>

#include <cstring>
#include <exception>

#include "band_store.h"

namespace {

// Re-raises the error in flight as a host error carrying this module's location,
// or returns normally when it was the memory manager running out (the caller
// then answers null, which `call` says).
void RethrowUnlessOutOfMemory(int line, const char* call = __builtin_FUNCTION()) {
    // Must be called from inside a catch handler, because the bare throw re-raises the error being
    // handled and would end the program if there were none. An exception that matches neither
    // handler below passes through to the caller unchanged.
    try {
        throw;
    } catch (const Orvo::Error::Severe& e) {
        // The only way this function returns normally. `call` defaults to the name of the calling
        // function, so the refusal is logged under that name and not this helper's.
        if (e.IsOutOfMemory()) {
            RDEBUG_REFUSAL(call, "out of memory");
            return;
        }
        // The error's code and text are kept and only its location is replaced, by this file and
        // the caller's line.
        throw Orvo::Error::Severe(e.Code(), e.Text(), __FILE__, line);
    } catch (const std::exception& e) {
        // std::bad_alloc is a std::exception too, so it is raised from here as an internal error
        // and is not answered with null.
        throw Orvo::Error::Severe(Orvo::Error::kInternalErrorCode, e.what(), __FILE__, line);
    }
}

// The memory of a matrix: the host's working memory, or its persistent pool.
using CallocFn = void* (*)(std::size_t, std::size_t);

// The row pointers and the elements are two allocations, and matrix[0] is the start of the element
// block. The destructors rely on this: they release matrix[0] and then the pointer array.
template <class T>
T** ConstructRowPointerMatrix(int rows, int columns, const char* call, CallocFn zeroed = SM_calloc) {
    // A matrix without row 0 cannot be freed.
    if (rows < 1 || columns < 0) return RDEBUG_REFUSE(nullptr, call, "%d rows of %d columns", rows, columns);
    // The row pointers and the block together, checked before either is taken.
    if (!Orvo::Memory::SizeCanBeMeant(static_cast<std::size_t>(rows),
                                      sizeof(T*) + static_cast<std::size_t>(columns) * sizeof(T)))
        return RDEBUG_REFUSE(nullptr, call, "%d rows of %d columns exceed the memory there is", rows, columns);
    // Taken outside the try block: if this allocation throws, nothing is held yet.
    T** matrix = static_cast<T**>(zeroed(static_cast<std::size_t>(rows), sizeof(T*)));
    T* block;
    try {
        block = static_cast<T*>(zeroed(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), sizeof(T)));
    } catch (...) {
        // The caller never receives the pointer array when the block fails, so it is given back
        // here before the error goes on.
        SM_free(matrix);
        throw;
    }
    // Rows lie one after another: with 3 rows of 4 columns they start at elements 0, 4 and 8 of
    // the block.
    for (int i = 0; i < rows; ++i) matrix[i] = block + static_cast<std::size_t>(i) * columns;
    return matrix;
}

// The heap sort shared by the three entry points, over 1-based positions
// 1 .. n. `key(p)` is the sort key of the element at position p, `take(p)`
// lifts it into a held value, `put(p, v)` stores a held value, `move(to, from)`
// copies an element and `held_key(v)` is the key of a held value.
template <class Value, class Key, class Take, class Put, class Move, class HeldKey>
void HeapSort(int n, Key key, Take take, Put put, Move move, HeldKey held_key) {
    // Needs n >= 2; with n = 1 the count ir would step past the stop at 1 and position 0 would be
    // read. Positions above n / 2 have no children and already are heaps, so for n = 5 the
    // building phase starts with position 2.
    int l = n / 2 + 1;
    int ir = n;
    for (;;) {
        Value value;
        // While l > 1 each pass sifts one more position down until the whole range is a heap.
        // After that l stays 1 and each pass takes the largest element off the top.
        if (l > 1) {
            --l;
            value = take(l);
        } else {
            // The last element must be lifted out before the root, the largest key, is moved over
            // it. It is then sifted down from position 1 through the shortened heap.
            value = take(ir);
            move(ir, 1);
            // With one position left, the held value is the smallest. Keys 3, 1, 2 form the heap
            // 3, 1, 2, then become 2, 1, 3 and finally 1, 2, 3.
            if (--ir == 1) {
                put(1, value);
                return;
            }
        }
        // Position i is a hole while the value is held; its children are at 2i and 2i + 1.
        int i = l;
        int j = l + l;
        while (j <= ir) {
            // Picks the larger child. The test j < ir comes first so that no key beyond the heap
            // is read: with ir = 4 and j = 4 there is no sibling.
            if (j < ir && key(j) < key(j + 1)) ++j;
            // The comparison is strict, so a value equal to its larger child stops here. Elements
            // with equal keys may end up in a different order than they came in.
            if (held_key(value) < key(j)) {
                move(i, j);
                i = j;
                j += j;
            } else {
                break;
            }
        }
        put(i, value);
    }
}

}  // namespace

// Null stands for a refused size or for memory running out; other failures leave as host errors.
double** FFU_construct_matrix_ff(int rows, int columns) {
    try {
        return ConstructRowPointerMatrix<double>(rows, columns, __func__);
    } catch (...) {
        RethrowUnlessOutOfMemory(__LINE__);
        return nullptr;
    }
}

void FFU_destruct_matrix_ff(double** matrix) {
    // Accepting null lets the constructors below clean up without knowing which of their matrices
    // was made.
    if (!matrix) return;
    // A band's block may be one the fits of a rebuild keep.
    Orvo::Numerics::BandStore::Give(matrix[0]);
    // Freed last, since the block's address is read from this array.
    SM_free(matrix);
}

// Unlike the double version this catches nothing: a refused size gives null, but an error thrown
// by the memory manager reaches the caller.
std::int32_t** FFU_construct_matrix_int(int rows, int columns) {
    return ConstructRowPointerMatrix<std::int32_t>(rows, columns, __func__);
}

// Persistent blocks are ordinary blocks of the memory manager (SM_free frees
// them), so these matrices are freed by FFU_destruct_matrix_int like the others.
std::int32_t** FFU_construct_matrix_int_persistent(int rows, int columns) {
    return ConstructRowPointerMatrix<std::int32_t>(rows, columns, __func__, SM_calloc_persistent);
}

void FFU_destruct_matrix_int(std::int32_t** matrix) {
    if (!matrix) return;
    SM_free(matrix[0]);
    SM_free(matrix);
}

// One zeroed block holds the elements of all planes, and each plane has its own array of row
// pointers into it.
double*** FFU_construct_3dim_matrix_ff(int planes, int rows, int columns) {
    if (planes < 1 || rows < 1 || columns < 0)
        return RDEBUG_REFUSE(nullptr, __func__, "%d planes of %d rows of %d columns", planes, rows, columns);
    if (!Orvo::Memory::SizeCanBeMeant(static_cast<std::size_t>(planes) * static_cast<std::size_t>(rows),
                                      sizeof(double*) + static_cast<std::size_t>(columns) * sizeof(double)))
        return RDEBUG_REFUSE(nullptr, __func__, "%d planes of %d rows of %d columns exceed the memory there is", planes,
                             rows, columns);
    double*** top = nullptr;
    double* block = nullptr;
    // Counts the plane arrays already stored in top, so the handler frees exactly those: if the
    // third allocation throws, built is 2 and planes 0 and 1 are released.
    int built = 0;
    try {
        top = static_cast<double***>(SM_calloc(static_cast<std::size_t>(planes), sizeof(double**)));
        block = static_cast<double*>(SM_calloc(
            static_cast<std::size_t>(planes) * static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns),
            sizeof(double)));
        for (; built < planes; ++built) {
            double** plane = static_cast<double**>(SM_alloc(static_cast<std::size_t>(rows) * sizeof(double*)));
            top[built] = plane;
            for (int i = 0; i < rows; ++i) {
                // With 3 rows of 4 columns, row 2 of plane 1 starts at element (1 * 3 + 2) * 4 =
                // 20.
                plane[i] = block + (static_cast<std::size_t>(built) * rows + i) * static_cast<std::size_t>(columns);
            }
        }
        return top;
    } catch (...) {
        if (top) {
            for (int p = 0; p < built; ++p) SM_free(top[p]);
        }
        SM_free(top);
        SM_free(block);
        // Comes after the frees because it may throw, and they would then be skipped.
        RethrowUnlessOutOfMemory(__LINE__);
        return nullptr;
    }
}

void FFU_destruct_3dim_matrix_ff(int planes, double*** array) {
    if (!array) return;
    // The start of the shared block can only be reached through the first plane, so it is freed
    // before the plane arrays. `planes` must be the count given at construction.
    SM_free(array[0][0]);
    for (int p = 0; p < planes; ++p) SM_free(array[p]);
    SM_free(array);
}

LINEAR_SYSTEM_INFO* FFU_construct_linear_system(int rows, int columns, int num_rhs) {
    if (rows < 1 || columns < 1 || num_rhs < 1)
        return RDEBUG_REFUSE(nullptr, __func__, "%d x %d system with %d right-hand sides", rows, columns, num_rhs);
    // The matrix and the right-hand sides together, each row with its pointer,
    // checked before either is taken.
    const auto rowBytes = [](int count) { return sizeof(double*) + static_cast<std::size_t>(count) * sizeof(double); };
    // The sum is formed only after both parts have passed on their own. With 8-byte pointers, 100
    // x 4 and 2 right-hand sides need 100 * 40 + 2 * 808 = 5616 bytes.
    const bool fits = Orvo::Memory::SizeCanBeMeant(static_cast<std::size_t>(rows), rowBytes(columns)) &&
                      Orvo::Memory::SizeCanBeMeant(static_cast<std::size_t>(num_rhs), rowBytes(rows)) &&
                      Orvo::Memory::SizeCanBeMeant(static_cast<std::size_t>(rows) * rowBytes(columns) +
                                                       static_cast<std::size_t>(num_rhs) * rowBytes(rows),
                                                   1);
    if (!fits)
        return RDEBUG_REFUSE(nullptr, __func__, "%d x %d system with %d right-hand sides exceeds the memory there is",
                             rows, columns, num_rhs);
    double** matrix = FFU_construct_matrix_ff(rows, columns);
    // Each right-hand side is a row of its own, with one value per row of the matrix.
    double** rhs = FFU_construct_matrix_ff(num_rhs, rows);
    LINEAR_SYSTEM_INFO* system = nullptr;
    if (matrix && rhs) {
        try {
            system = static_cast<LINEAR_SYSTEM_INFO*>(SM_calloc(1, sizeof(LINEAR_SYSTEM_INFO)));
        } catch (...) {
            FFU_destruct_matrix_ff(matrix);
            FFU_destruct_matrix_ff(rhs);
            RethrowUnlessOutOfMemory(__LINE__);
            return nullptr;
        }
    }
    // Covers a matrix that came back null: the destructor skips the null one and frees the other.
    if (!system) {
        FFU_destruct_matrix_ff(matrix);
        FFU_destruct_matrix_ff(rhs);
        return nullptr;
    }
    system->num_rows = rows;
    system->num_columns = columns;
    system->num_rhs = num_rhs;
    // From here the system owns both matrices, and FFU_destruct_linear_system releases them with
    // it.
    system->matrix = matrix;
    system->rhs = rhs;
    return system;
}

int FFU_destruct_linear_system(LINEAR_SYSTEM_INFO* system) {
    if (!system) return RDEBUG_REFUSE(2, __func__, "no system");
    if (system->matrix) {
        FFU_destruct_matrix_ff(system->matrix);
        system->matrix = nullptr;
    }
    if (system->rhs) {
        FFU_destruct_matrix_ff(system->rhs);
        system->rhs = nullptr;
    }
    SM_free(system);
    return 0;
}

DATA_POINT_INFO* FFU_construct_data_point_info(int num_coords, int num_params, int num_points) {
    if (num_coords < 1 || num_params < 1 || num_points < 1)
        return RDEBUG_REFUSE(nullptr, __func__, "%d coordinates, %d parameters, %d points", num_coords, num_params,
                             num_points);
    DATA_POINT_INFO* record;
    try {
        record = static_cast<DATA_POINT_INFO*>(SM_calloc(1, sizeof(DATA_POINT_INFO)));
    } catch (...) {
        RethrowUnlessOutOfMemory(__LINE__);
        return nullptr;
    }
    record->num_coords = num_coords;
    record->num_params = num_params;
    // One row per coordinate and one column per point; the parameters are laid out likewise.
    record->coords = FFU_construct_matrix_ff(num_coords, num_points);
    record->params = FFU_construct_matrix_ff(num_params, num_points);
    if (record->coords && record->params) {
        try {
            record->flags = static_cast<unsigned char*>(SM_alloc(static_cast<std::size_t>(num_points)));
        } catch (...) {
            // When memory ran out, control goes on from here with null flags, which leads into the
            // common cleanup below.
            record->flags = nullptr;
            RethrowUnlessOutOfMemory(__LINE__);
        }
    }
    if (!record->coords || !record->params || !record->flags) {
        // Out of memory part-way: give back what was made rather than a record
        // that breaks its invariants.
        FFU_destruct_matrix_ff(record->coords);
        FFU_destruct_matrix_ff(record->params);
        SM_free(record);
        return nullptr;
    }
    // Every point starts with flag 1.
    std::memset(record->flags, 1, static_cast<std::size_t>(num_points));
    record->num_points = num_points;
    return record;
}

// A deep copy that shares no memory with the source. A source whose counts the constructor refuses
// gives null.
DATA_POINT_INFO* FFU_copy_data_point_info(const DATA_POINT_INFO* source) {
    if (!source) return RDEBUG_REFUSE(nullptr, __func__, "no source");
    DATA_POINT_INFO* copy = FFU_construct_data_point_info(source->num_coords, source->num_params, source->num_points);
    if (!copy) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(source->num_points) * sizeof(double);
    for (int r = 0; r < source->num_coords; ++r) std::memcpy(copy->coords[r], source->coords[r], bytes);
    for (int r = 0; r < source->num_params; ++r) std::memcpy(copy->params[r], source->params[r], bytes);
    // A source without flags leaves the copy with the constructor's ones.
    if (source->flags) std::memcpy(copy->flags, source->flags, static_cast<std::size_t>(source->num_points));
    return copy;
}

// Frees the records but not the array holding them, whose entries are left pointing at freed
// memory. Null entries are skipped.
void FFU_destruct_data_point_info(int n, DATA_POINT_INFO** records) {
    if (!records) return;
    for (int i = 0; i < n; ++i) {
        DATA_POINT_INFO* record = records[i];
        if (!record) continue;
        FFU_destruct_matrix_ff(record->coords);
        FFU_destruct_matrix_ff(record->params);
        SM_free(record->flags);
        SM_free(record);
    }
}

// Sorts ascending in place. Fewer than two values are already in order, and HeapSort must not be
// given them.
void FFU_heap_sort(int n, double* values) {
    if (n < 2 || !values) return;
    double* a = values;  // position p is element p - 1
    HeapSort<double>(
        n, [a](int p) { return a[p - 1]; }, [a](int p) { return a[p - 1]; }, [a](int p, double v) { a[p - 1] = v; },
        [a](int to, int from) { a[to - 1] = a[from - 1]; }, [](double v) { return v; });
}

// The values stay where they are and only the zero-based indices are sorted: values 3, 1, 2 give
// index 1, 2, 0.
void FFU_heap_sort_with_indexing(int n, const double* values, int* index) {
    if (n < 1 || !values || !index) return;
    // Done before the early return, so that a single value still gets index 0.
    for (int i = 0; i < n; ++i) index[i] = i;
    if (n == 1) return;
    int* a = index;
    // The held value is an index, so its key is looked up in `values`, which does not change
    // during the sort.
    HeapSort<int>(
        n, [a, values](int p) { return values[a[p - 1]]; }, [a](int p) { return a[p - 1]; },
        [a](int p, int v) { a[p - 1] = v; }, [a](int to, int from) { a[to - 1] = a[from - 1]; },
        [values](int v) { return values[v]; });
}

// Sorts by value alone and carries each companion along: values 3, 1, 2 with companions 7, 8, 9
// become 1, 2, 3 with 8, 9, 7.
void FFU_heap_sort_double_int(int n, double* values, int* companions) {
    if (n < 2 || !values || !companions) return;
    // Value and companion are lifted out together, since the move into their position overwrites
    // both.
    struct Held {
        double value;
        int companion;
    };
    double* a = values;
    int* c = companions;
    HeapSort<Held>(
        n, [a](int p) { return a[p - 1]; },
        [a, c](int p) {
            return Held{a[p - 1], c[p - 1]};
        },
        [a, c](int p, Held v) {
            a[p - 1] = v.value;
            c[p - 1] = v.companion;
        },
        [a, c](int to, int from) {
            a[to - 1] = a[from - 1];
            c[to - 1] = c[from - 1];
        },
        [](const Held& v) { return v.value; });
}
