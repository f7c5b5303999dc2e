// The work view: the first view opened, its orientation as set, and the answers
// when no view is open.
#include "show/work_view.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<double> Matrix(const VIEW_base* view) {
    std::vector<double> m(9, -1.0);
    DSS_VIEW_ask_3x3(view, m.data());
    return m;
}

TEST(WorkView, FirstOpenViewWithItsOrientation) {
    DSS_VIEW_close_all();
    EXPECT_EQ(DSS_VIEW_ask_work_view(), nullptr);
    const std::vector<double> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(Matrix(nullptr), identity);

    VIEW_base* top = DSS_VIEW_open("Top");
    DSS_VIEW_open("Front");
    EXPECT_EQ(DSS_VIEW_ask_work_view(), top);
    EXPECT_EQ(Matrix(top), identity);
    const double front[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    top->SetMatrix(front);
    EXPECT_EQ(Matrix(DSS_VIEW_ask_work_view()), std::vector<double>(front, front + 9));
    DSS_VIEW_close_all();
}

}  // namespace
