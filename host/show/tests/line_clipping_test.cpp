// Lines clipped to the region the current view shows, and the current view
// sequence handed to another view and back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "show/view_clipping.h"
#include "show/views.h"
#include "show/work_view.h"
#include "testsupport/expect.h"

namespace {

using testsupport::ExpectNear3;

class LineClipping : public ::testing::Test {
protected:
    void TearDown() override {
        dsp598(0);
        DSS_VIEW_close_all();
    }
};

// A view turned a quarter about z (its x along model y, its y along model -x),
// centred on (10, 20, 5), showing x from -4 to 6 and y from -2 to 3 of its own.
TEST_F(LineClipping, LinesEnterAndLeaveTheRegionTheViewShows) {
    EXPECT_EQ(k0314(std::array<double, 3>{0, 0, 0}.data(), std::array<double, 3>{1, 0, 0}.data(), nullptr, nullptr), 3);
    VIEW_base* view = DSS_VIEW_open("turned");
    const double rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, origin[3] = {10, 20, 5}, clipping[4] = {-4, 6, -2, 3};
    view->SetMatrix(rows);
    view->SetOrigin(origin);
    ASSERT_TRUE(DSS_VIEW_set_xy_clipping(view, clipping));
    const struct {
        const char* what;
        double point[3], direction[3];
        int status;
        double start[3], end[3];
    } cases[] = {
        // Along model y (the view's x) at model x = 10 (view y 0): y from 16 to 26.
        {"across the view's x", {10, 0, 7}, {0, 2, 0}, 1, {10, 16, 7}, {10, 26, 7}},
        {"run backwards", {10, 0, 7}, {0, -2, 0}, 1, {10, 26, 7}, {10, 16, 7}},
        // Along model x (the view's -y) at model y = 20: x from 12 down to 7.
        {"across the view's y", {0, 20, 0}, {1, 0, 0}, 1, {7, 20, 0}, {12, 20, 0}},
        {"diagonal, from one edge to the other", {10, 16, 0}, {-1, 1, 0}, 1, {10, 16, 0}, {7, 19, 0}},
        {"beside the region", {20, 0, 0}, {0, 1, 0}, 0, {}, {}},
        {"seen end on", {10, 20, 0}, {0, 0, 3}, 2, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double start[3] = {-7, -7, -7}, end[3] = {-7, -7, -7};
        EXPECT_EQ(k0314(c.point, c.direction, start, end), c.status);
        if (c.status != 1) {
            ExpectNear3(start, -7, -7, -7, 0);
            continue;
        }
        ExpectNear3(start, c.start[0], c.start[1], c.start[2], 1e-12);
        ExpectNear3(end, c.end[0], c.end[1], c.end[2], 1e-12);
    }
}

// Another view made current takes the clipping over until the work view's
// sequence is made current again; a closed view gives it back as well.
TEST_F(LineClipping, CurrentSequenceGoesBackToTheWorkView) {
    VIEW_base* work = DSS_VIEW_open("work");
    VIEW_base* other = DSS_VIEW_open("other");
    EXPECT_EQ(dsp599(), DSS_VIEW_ask_vseq_of_tag(work));
    dsp598(DSS_VIEW_ask_vseq_of_tag(other));
    EXPECT_EQ(dsp599(), DSS_VIEW_ask_vseq_of_tag(other));
    dsp598(DSS_VIEW_ask_vseq_of_tag(work));
    EXPECT_EQ(dsp599(), DSS_VIEW_ask_vseq_of_tag(work));
    dsp598(DSS_VIEW_ask_vseq_of_tag(other));
    DSS_VIEW_close_all();
    EXPECT_EQ(dsp599(), 0);
}

}  // namespace
