// The normal projection of curve entities onto kernel bodies: a line entity over
// a block's top projects onto the top, and nothing of the call's own is left.
#include "solidshape/cproj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "calculus/evaluator.h"
#include "numera/tol.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace {

// The one curve entity of the test: a line, read through the curve resolver.
constexpr tag_t kLine = 42;
double g_start[3], g_end[3];
CALC_CURVE_struct_s* Resolve(unsigned int tag) { return tag == kLine ? ev03p1(ev03p0(g_start, g_end)) : nullptr; }

TEST(CurveProjection, ALineOverABlockProjectsOntoItsTop) {
    EVC_set_curve_resolver(Resolve);
    const int block = testsupport::SolidBlockMm(10);
    const TK_BOX_s box = testsupport::BoxOf(block);
    const double top = box.coord[5];
    // A line 2 mm above the top, across its middle (part units).
    const double k = pxsfac.kernel_to_part;
    const double y = (box.coord[1] + box.coord[4]) / 2;
    const double start[3] = {box.coord[0] * k + 2, y * k, top * k + 2},
                 end[3] = {box.coord[3] * k - 2, y * k, top * k + 2};
    std::copy(start, start + 3, g_start);
    std::copy(end, end + 3, g_end);
    const tag_t line = kLine;
    const int entities = TK_SESSION_ask_entity_count();
    int wire = 0, n = 0;
    int* edges = nullptr;
    ASSERT_EQ(CPROJ_normal_body(line, block, 1e-7, &wire, &n, &edges), 0);
    ASSERT_GE(n, 1);
    ASSERT_NE(wire, 0);
    for (int i = 0; i < n; ++i) {
        TK_ENTITY_t curve = 0;
        TK_VECTOR_s ends[2];
        TK_INTERVAL_s interval{};
        TK_LOGICAL_t sense = 0;
        ASSERT_EQ(TK_EDGE_ask_geometry(edges[i], &curve, ends, &interval, &sense), TK_ERROR_no_errors);
        for (const TK_VECTOR_s& e : ends) {
            EXPECT_NEAR(e.coord[2], top, 1e-9);
            EXPECT_NEAR(e.coord[1], y, 1e-9);
        }
    }
    TK_MEMORY_free(edges);
    TK_ENTITY_delete(1, &wire);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), entities) << "only the wire was made";

    const struct {
        const char* what;
        tag_t curve;
        int body;
        double tolerance;
        int status;
    } cases[] = {
        {"tolerance zero", line, block, 0.0, CPROJ_ERR_BAD_INPUT},
        {"tolerance not a number", line, block, std::nan(""), CPROJ_ERR_BAD_INPUT},
        {"no curve", NULL_TAG, block, 1e-7, CPROJ_ERR_NO_CURVE},
        {"no body", line, 0, 1e-7, CPROJ_ERR_FAILED},
    };
    for (const auto& c : cases) {
        int w = 5, count = 5;
        int* e = &count;
        EXPECT_EQ(CPROJ_normal_body(c.curve, c.body, c.tolerance, &w, &count, &e), c.status) << c.what;
        EXPECT_EQ(w, 0) << c.what;
        EXPECT_EQ(count, 0) << c.what;
        EXPECT_EQ(e, nullptr) << c.what;
    }
    EXPECT_EQ(TK_SESSION_ask_entity_count(), entities);
    TK_ENTITY_delete(1, &block);
    EVC_set_curve_resolver(nullptr);
}

}  // namespace
