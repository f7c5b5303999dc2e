// Ellipse entities from placed records: only records that make an ellipse reach
// the installed maker, and nothing is made without one.
#include "docutools/ellipse_entity.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

int g_calls = 0;
int Maker(const K0671_ellipse_s*, const double*, tag_t matrix, tag_t* ellipse) {
    ++g_calls;
    *ellipse = 40 + matrix;
    return 0;
}
int FailingMaker(const K0671_ellipse_s*, const double*, tag_t, tag_t* ellipse) {
    *ellipse = 77;  // half made: the caller must not see it
    return 1;
}

TEST(EllipseEntity, OnlyRecordsThatMakeAnEllipseReachTheMaker) {
    const K0671_ellipse_s good{0, 0, 3, 1, 0, 1, 0, 0};
    tag_t ellipse = 5;
    K0671_set_ellipse_maker(nullptr);
    k0671(&good, nullptr, 0, &ellipse);
    EXPECT_EQ(ellipse, NULL_TAG);

    K0671_set_ellipse_maker(&Maker);
    // The maker returns 40 plus the matrix tag, so 42 shows that tag 2 was passed on.
    k0671(&good, nullptr, 2, &ellipse);
    EXPECT_EQ(ellipse, 42u);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double badRows[9] = {1, 0, 0, 0, 1, 0, 0, 0, nan};
    // The third and fourth numbers are the major and minor radii, the next two the start and end
    // angles; an end of 7 exceeds 2 pi, about 6.28.
    struct {
        const char* name;
        K0671_ellipse_s record;
        const double* rows;
    } const refused[] = {
        {"minor 0", {0, 0, 3, 0, 0, 1, 0, 0}, nullptr},
        {"minor beyond major", {0, 0, 1, 3, 0, 1, 0, 0}, nullptr},
        {"end not beyond start", {0, 0, 3, 1, 1, 1, 0, 0}, nullptr},
        {"more than one turn", {0, 0, 3, 1, 0, 7, 0, 0}, nullptr},
        {"centre not finite", {nan, 0, 3, 1, 0, 1, 0, 0}, nullptr},
        {"rows not finite", {0, 0, 3, 1, 0, 1, 0, 0}, badRows},
    };
    const int before = g_calls;
    for (const auto& c : refused) {
        // The first case enters with 42 still in ellipse, so a null tag shows the refusal cleared
        // it.
        k0671(&c.record, c.rows, 0, &ellipse);
        EXPECT_EQ(ellipse, NULL_TAG) << c.name;
    }
    EXPECT_EQ(g_calls, before);

    K0671_set_ellipse_maker(&FailingMaker);
    k0671(&good, nullptr, 0, &ellipse);
    EXPECT_EQ(ellipse, NULL_TAG);
    K0671_set_ellipse_maker(nullptr);
}

}  // namespace
