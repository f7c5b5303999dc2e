// Work matrices, linear-system and data-point records, knot copies and heap sorts.
#include "numerics/ffm_records.h"

#include <bedrock/error.h>
#include <bedrock/memory.h>
#include <calculus/records.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "testsupport/log.h"
#include "testsupport/memory.h"

namespace {

using RecordsTest = testsupport::HostMemoryTest;

TEST_F(RecordsTest, MatrixRowsShareOneZeroedBlock) {
    double** m = FFU_construct_matrix_ff(3, 4);
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m[i], m[0] + 4 * i);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], 0.0);
    }
    EXPECT_EQ(SM_ask_live_blocks(), LiveAtStart() + 2);
    FFU_destruct_matrix_ff(m);

    std::int32_t** im = FFU_construct_matrix_int(2, 5);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im[1], im[0] + 5);
    EXPECT_EQ(im[1][4], 0);
    FFU_destruct_matrix_int(im);
    std::int32_t** pm = FFU_construct_matrix_int_persistent(2, 2);
    ASSERT_NE(pm, nullptr);
    FFU_destruct_matrix_int(pm);

    FFU_destruct_matrix_ff(nullptr);
    FFU_destruct_matrix_int(nullptr);
    EXPECT_EQ(FFU_construct_matrix_ff(0, 3), nullptr);
}

TEST_F(RecordsTest, OutOfMemoryGivesNullAndFreesThePart) {
    SM_set_limit(1000);
    EXPECT_EQ(FFU_construct_matrix_ff(10, 100), nullptr);  // the block does not fit
    EXPECT_EQ(FFU_construct_3dim_matrix_ff(2, 10, 100), nullptr);
    EXPECT_EQ(FFU_construct_linear_system(10, 10, 3), nullptr);
    EXPECT_EQ(FFU_construct_data_point_info(3, 1, 100), nullptr);
    SM_set_limit(0);
}

// Memory running out part-way gives null and hands back every block already
// taken (the fixture counts them): a system whose matrix does not fit but whose
// right-hand sides would, a three-index array that runs out among its planes, a
// data-point record whose coordinates fit but whose parameters do not.
TEST_F(RecordsTest, OutOfMemoryPartWayFreesWhatWasTaken) {
    SM_set_limit(2000);
    EXPECT_EQ(FFU_construct_linear_system(10, 100, 1), nullptr);  // 8000-byte matrix, 80-byte rhs
    EXPECT_EQ(SM_ask_live_blocks(), LiveAtStart());
    EXPECT_EQ(FFU_construct_3dim_matrix_ff(100, 1, 1), nullptr);  // 800 + 800 bytes, then 8 per plane
    EXPECT_EQ(SM_ask_live_blocks(), LiveAtStart());
    EXPECT_EQ(FFU_construct_data_point_info(1, 10, 100), nullptr);  // 800-byte coords, 8000-byte params
    EXPECT_EQ(SM_ask_live_blocks(), LiveAtStart());
    // Both matrices fit (1.6 MB) but not the 100000 flag bytes after them.
    SM_set_limit(1'650'000);
    EXPECT_EQ(FFU_construct_data_point_info(1, 1, 100'000), nullptr);
    EXPECT_EQ(SM_ask_live_blocks(), LiveAtStart());
    SM_set_limit(0);

    // A copy that does not fit is null, and the source stays.
    DATA_POINT_INFO* source = FFU_construct_data_point_info(1, 1, 100'000);
    ASSERT_NE(source, nullptr);
    SM_set_limit(2'000'000);
    EXPECT_EQ(FFU_copy_data_point_info(source), nullptr);
    SM_set_limit(0);
    FFU_destruct_data_point_info(1, &source);
}

// Sizes no memory can hold are refused with null before anything is allocated
// or cleared, saying why; a system's two matrices count together.
TEST_F(RecordsTest, SizesNoMemoryCanHoldGiveNullAtOnce) {
    // One row of columns, and as many one-element right-hand sides, each taking
    // 0.6 of the largest block that can be meant: either alone fits, both do not.
    const std::size_t share = Orvo::Memory::LargestMeantBlock() / 10 * 6;
    const std::size_t columns = share / sizeof(double), rhs = share / (sizeof(double) + sizeof(double*));
    const std::string log = testsupport::LogAt(1, [&] {
        EXPECT_EQ(FFU_construct_matrix_ff(INT_MAX, INT_MAX), nullptr);
        EXPECT_EQ(FFU_construct_3dim_matrix_ff(INT_MAX, INT_MAX, INT_MAX), nullptr);
        // The int matrices too give null for such a size, and for no row or
        // a negative column count.
        EXPECT_EQ(FFU_construct_matrix_int(INT_MAX, INT_MAX), nullptr);
        EXPECT_EQ(FFU_construct_matrix_int_persistent(INT_MAX, INT_MAX), nullptr);
        for (const auto& [rows, columns] : {std::pair{0, 3}, std::pair{2, -1}}) {
            EXPECT_EQ(FFU_construct_matrix_ff(rows, columns), nullptr);
            EXPECT_EQ(FFU_construct_matrix_int(rows, columns), nullptr);
        }
        EXPECT_EQ(FFU_construct_linear_system(INT_MAX, INT_MAX, 1), nullptr);
        if (columns <= INT_MAX && rhs <= INT_MAX) {
            EXPECT_EQ(FFU_construct_linear_system(1, static_cast<int>(columns), static_cast<int>(rhs)), nullptr);
        }
    });
    EXPECT_EQ(SM_ask_live_blocks(), LiveAtStart());
    EXPECT_NE(log.find("FFU_construct_matrix_ff: 2147483647 rows of 2147483647 columns exceed"), std::string::npos)
        << log;
    EXPECT_NE(log.find("FFU_construct_linear_system: 2147483647 x 2147483647 system with 1 right-hand sides exceeds"),
              std::string::npos)
        << log;
}

TEST_F(RecordsTest, ThreeIndexArray) {
    double*** a = FFU_construct_3dim_matrix_ff(2, 3, 4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[1][2], a[0][0] + (1 * 3 + 2) * 4);
    a[1][2][3] = 7.0;
    EXPECT_EQ(a[0][0][(1 * 3 + 2) * 4 + 3], 7.0);
    EXPECT_EQ(a[0][1][0], 0.0);
    EXPECT_EQ(SM_ask_live_blocks(), LiveAtStart() + 4);  // top, block, one array per plane
    FFU_destruct_3dim_matrix_ff(2, a);

    // No plane, no row or a negative column count makes nothing; a null array
    // is not freed.
    for (const auto& [planes, rows, columns] : {std::tuple{0, 3, 4}, std::tuple{2, 0, 4}, std::tuple{2, 3, -1}}) {
        EXPECT_EQ(FFU_construct_3dim_matrix_ff(planes, rows, columns), nullptr) << planes << " " << rows << " " << columns;
    }
    FFU_destruct_3dim_matrix_ff(2, nullptr);
}

TEST_F(RecordsTest, LinearSystem) {
    EXPECT_EQ(FFU_construct_linear_system(0, 5, 1), nullptr);
    EXPECT_EQ(FFU_construct_linear_system(5, 0, 1), nullptr);
    EXPECT_EQ(FFU_construct_linear_system(5, 5, 0), nullptr);
    EXPECT_EQ(FFU_construct_linear_system(5, -1, 1), nullptr);
    for (int rows : {1, 3}) {  // one equation, or one column, is a system
        LINEAR_SYSTEM_INFO* column = FFU_construct_linear_system(rows, 1, 1);
        ASSERT_NE(column, nullptr) << rows;
        EXPECT_EQ(FFU_destruct_linear_system(column), 0);
    }
    LINEAR_SYSTEM_INFO* s = FFU_construct_linear_system(3, 2, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->num_rows, 3);
    EXPECT_EQ(s->num_columns, 2);
    EXPECT_EQ(s->num_rhs, 4);
    EXPECT_EQ(s->matrix[2], s->matrix[0] + 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s->rhs[k], s->rhs[0] + 3 * k);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s->rhs[k][i], 0.0);
    }
    EXPECT_EQ(FFU_destruct_linear_system(s), 0);
    EXPECT_EQ(FFU_destruct_linear_system(nullptr), 2);
}

TEST_F(RecordsTest, DataPointsConstructCopyDestruct) {
    EXPECT_EQ(FFU_construct_data_point_info(0, 1, 10), nullptr);
    EXPECT_EQ(FFU_construct_data_point_info(3, 0, 10), nullptr);
    EXPECT_EQ(FFU_construct_data_point_info(3, 1, 0), nullptr);
    DATA_POINT_INFO* d = FFU_construct_data_point_info(3, 1, 10);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->num_coords, 3);
    EXPECT_EQ(d->num_params, 1);
    EXPECT_EQ(d->num_points, 10);
    for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(d->flags[p], 1);
        EXPECT_EQ(d->coords[2][p], 0.0);
        EXPECT_EQ(d->params[0][p], 0.0);
        d->coords[0][p] = p;
        d->coords[2][p] = -p;
        d->params[0][p] = 0.1 * p;
    }
    // A source without flag bytes gives a copy whose points are all flagged 1.
    unsigned char* flags = d->flags;
    d->flags = nullptr;
    DATA_POINT_INFO* unflagged = FFU_copy_data_point_info(d);
    d->flags = flags;
    ASSERT_NE(unflagged, nullptr);
    for (int p = 0; p < 10; ++p) EXPECT_EQ(unflagged->flags[p], 1) << p;
    FFU_destruct_data_point_info(1, &unflagged);

    d->flags[4] = 0;
    DATA_POINT_INFO* c = FFU_copy_data_point_info(d);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->coords, d->coords);
    EXPECT_EQ(c->num_coords, 3);
    EXPECT_EQ(c->num_params, 1);
    EXPECT_EQ(c->num_points, 10);
    for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(c->coords[0][p], p);
        EXPECT_EQ(c->coords[2][p], -p);
        EXPECT_EQ(c->params[0][p], 0.1 * p);
        EXPECT_EQ(c->flags[p], p == 4 ? 0 : 1);
    }
    EXPECT_EQ(FFU_copy_data_point_info(nullptr), nullptr);

    // Points carrying surface parameters: each parameter row holds one value
    // per point of its own, in the record and in its copy.
    DATA_POINT_INFO* uv = FFU_construct_data_point_info(3, 2, 4);
    ASSERT_NE(uv, nullptr);
    for (int r = 0; r < 2; ++r)
        for (int p = 0; p < 4; ++p) uv->params[r][p] = 10 * r + p;
    DATA_POINT_INFO* uv_copy = FFU_copy_data_point_info(uv);
    ASSERT_NE(uv_copy, nullptr);
    for (const DATA_POINT_INFO* record : {uv, uv_copy}) {
        for (int r = 0; r < 2; ++r)
            for (int p = 0; p < 4; ++p) EXPECT_EQ(record->params[r][p], 10 * r + p) << r << " " << p;
    }
    DATA_POINT_INFO* uv_list[2] = {uv, uv_copy};
    FFU_destruct_data_point_info(2, uv_list);

    DATA_POINT_INFO* list[3] = {d, nullptr, c};
    FFU_destruct_data_point_info(3, list);
    EXPECT_EQ(list[0], d);  // entries are the caller's and stay as they were
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(list[2], c);
    FFU_destruct_data_point_info(2, nullptr);
}

TEST_F(RecordsTest, KnotCopyIsEvaluatorMemory) {
    EXPECT_EQ(FFU_copy_a_knot_vector(4, nullptr), nullptr);
    const double knots[4] = {0, 0, 1, 1};
    const std::size_t ev_live = ev_ask_live_blocks();
    double* copy = FFU_copy_a_knot_vector(4, knots);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ev_ask_live_blocks(), ev_live + 1);
    EXPECT_EQ(SM_ask_live_blocks(), LiveAtStart());  // not host memory
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copy[i], knots[i]);
    evfree(copy, "ev");
    EXPECT_EQ(ev_ask_live_blocks(), ev_live);
}

TEST(HeapSort, SortsAscending) {
    std::vector<double> v = {3, 1, 2};
    FFU_heap_sort(3, v.data());
    EXPECT_EQ(v, (std::vector<double>{1, 2, 3}));
    double one = 5.0;
    FFU_heap_sort(1, &one);
    EXPECT_EQ(one, 5.0);
    // The last child of a sift is compared too: two values already in order stay so.
    std::vector<double> two = {1, 2};
    FFU_heap_sort(2, two.data());
    EXPECT_EQ(two, (std::vector<double>{1, 2}));

    // Larger mixed input against the standard sort, with repeats and negatives.
    std::vector<double> w;
    for (int i = 0; i < 101; ++i) w.push_back(((i * 37) % 23) - 11.5);
    std::vector<double> expect = w;
    std::sort(expect.begin(), expect.end());
    FFU_heap_sort(static_cast<int>(w.size()), w.data());
    EXPECT_EQ(w, expect);
}

TEST(HeapSort, IndexingLeavesValues) {
    const double v[3] = {0.3, 0.1, 0.2};
    int idx[3] = {-1, -1, -1};
    FFU_heap_sort_with_indexing(3, v, idx);
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[1], 2);
    EXPECT_EQ(idx[2], 0);
    EXPECT_EQ(v[0], 0.3);

    const double single = 4.0;
    int i1 = 7;
    FFU_heap_sort_with_indexing(1, &single, &i1);
    EXPECT_EQ(i1, 0);

    const double close[2] = {1.0 + 1e-12, 1.0};
    int ic[2];
    FFU_heap_sort_with_indexing(2, close, ic);
    EXPECT_EQ(ic[0], 1);
    EXPECT_EQ(ic[1], 0);

    std::vector<double> w;
    for (int i = 0; i < 57; ++i) w.push_back(((i * 13) % 17) * 0.5);
    std::vector<int> iw(w.size());
    FFU_heap_sort_with_indexing(static_cast<int>(w.size()), w.data(), iw.data());
    std::vector<int> seen(w.size(), 0);
    for (std::size_t k = 0; k < w.size(); ++k) {
        ++seen[iw[k]];
        if (k > 0) {
            EXPECT_LE(w[iw[k - 1]], w[iw[k]]);
        }
    }
    for (int s : seen) EXPECT_EQ(s, 1);  // a permutation
}

// Too few values, or a missing array, leave everything as it was.
TEST(HeapSort, NothingToSortLeavesTheArrays) {
    double v[2] = {2.0, 1.0};
    int idx[2] = {-1, -1}, comp[2] = {7, 9};
    FFU_heap_sort_with_indexing(0, v, idx);
    FFU_heap_sort_double_int(1, v, comp);
    FFU_heap_sort(2, nullptr);
    FFU_heap_sort_with_indexing(2, nullptr, idx);
    FFU_heap_sort_with_indexing(2, v, nullptr);
    FFU_heap_sort_double_int(2, nullptr, comp);
    FFU_heap_sort_double_int(2, v, nullptr);
    EXPECT_EQ(v[0], 2.0);
    EXPECT_EQ(v[1], 1.0);
    EXPECT_EQ(idx[0], -1);
    EXPECT_EQ(idx[1], -1);
    EXPECT_EQ(comp[0], 7);
    EXPECT_EQ(comp[1], 9);
}

TEST(HeapSort, CompanionsMoveWithValues) {
    double v[2] = {2.0, 1.0};
    int c[2] = {7, 9};
    FFU_heap_sort_double_int(2, v, c);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(c[0], 9);
    EXPECT_EQ(v[1], 2.0);
    EXPECT_EQ(c[1], 7);
    // Equal keys end in the order the heap's strict comparisons give.
    double same[3] = {1.0, 1.0, 1.0};
    int order[3] = {1, 2, 3};
    FFU_heap_sort_double_int(3, same, order);
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{2, 3, 1}));

    std::vector<double> w;
    std::vector<int> comp;
    for (int i = 0; i < 40; ++i) {
        w.push_back((i * 29) % 41);  // distinct keys
        comp.push_back(i);
    }
    const std::vector<double> orig = w;
    FFU_heap_sort_double_int(40, w.data(), comp.data());
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(orig[comp[i]], w[i]);
        if (i > 0) {
            EXPECT_LT(w[i - 1], w[i]);
        }
    }
}

}  // namespace
