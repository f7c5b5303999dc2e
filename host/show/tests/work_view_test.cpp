// The work view: the first view opened, its orientation as set, and the answers
// when no view is open.
#include "show/work_view.h"

#include "show/view_sequence.h"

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

// Views by number: the work view's number, a view's orientation and origin;
// a number no open view has answers 1 with the identity at the absolute origin.
TEST(WorkView, ViewsByTheirSequenceNumber) {
    DSS_VIEW_close_all();
    EXPECT_EQ(DSS_VIEW_ask_work_vseq(), 0);
    DSS_VIEW_open("Top");
    VIEW_base* front = DSS_VIEW_open("Front");
    const double axes[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0}, centre[3] = {5, 6, 7};
    front->SetMatrix(axes);
    front->SetOrigin(centre);
    EXPECT_EQ(DSS_VIEW_ask_work_vseq(), 1);
    double m[9], o[3];
    EXPECT_EQ(v6055(front->Number(), m, o), 0);
    EXPECT_EQ(std::vector<double>(m, m + 9), std::vector<double>(axes, axes + 9));
    EXPECT_EQ(std::vector<double>(o, o + 3), (std::vector<double>{5, 6, 7}));
    EXPECT_EQ(v6055(7, m, o), 1);
    EXPECT_EQ(std::vector<double>(m, m + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(std::vector<double>(o, o + 3), (std::vector<double>{0, 0, 0}));
    DSS_VIEW_close_all();
}

}  // namespace
