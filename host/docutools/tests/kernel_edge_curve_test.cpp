// Curve entities from kernel edges: the curve runs from vertex to vertex of
// the edge through its middle, in part units; edges that cannot become a curve
// hand out nothing and leave nothing behind.
#include "docutools/kernel_edge_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "calculus/evaluator.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr tag_t kFirstEntity = 100;

// The maker keeps a copy of each curve it is given, the entity being its index.
std::vector<CALC_CURVE_struct_s*> g_made;
int KeepingMaker(CALC_CURVE_struct_s* curve, tag_t* entity) {
    g_made.push_back(ev_copy_curve(curve));
    *entity = kFirstEntity + static_cast<tag_t>(g_made.size() - 1);
    return 0;
}
int FailingMaker(CALC_CURVE_struct_s*, tag_t* entity) {
    *entity = 7;
    return PX_ERROR_bad_value;
}
void ForgetMade() {
    for (CALC_CURVE_struct_s* c : g_made) EVC_free(c);
    g_made.clear();
}

// The edge's point at the share s of its interval, in part units.
void EdgePoint(int edge, double s, double p[3]) {
    TK_ENTITY_t curve = 0;
    TK_VECTOR_s ends[2];
    TK_INTERVAL_s interval{};
    TK_LOGICAL_t sense = 0;
    ASSERT_EQ(TK_EDGE_ask_geometry(edge, &curve, ends, &interval, &sense), TK_ERROR_no_errors);
    TK_VECTOR_s at[1];
    ASSERT_EQ(TK_CURVE_eval(curve, interval.value[0] + s * (interval.value[1] - interval.value[0]), 0, at),
              TK_ERROR_no_errors);
    for (int i = 0; i < 3; ++i) p[i] = at[0].coord[i] * pxsfac.kernel_to_part;
}

TEST(KernelEdgeCurve, EachEdgeOfABlockAndACylinderRunsAsItsCurve) {
    PX_set_curve_entity_maker(&KeepingMaker);
    std::vector<int> edges = testsupport::EdgesOf(testsupport::SolidBlockMm(10));
    for (int e : testsupport::EdgesOf(testsupport::TurnedCylinder(0.01, 0.02, 0.7))) edges.push_back(e);
    for (int edge : edges) {
        tag_t curve = NULL_TAG;
        ASSERT_EQ(kfp_ps_edge(edge, 1e-4, &curve), 0) << "edge " << edge;
        ASSERT_EQ(curve, kFirstEntity + g_made.size() - 1);
        CALC_CURVE_struct_s* made = g_made.back();
        double range[2];
        evcrvp(made, range);
        for (double s : {0.0, 0.5, 1.0}) {
            double expected[3], got[3];
            EdgePoint(edge, s, expected);
            ASSERT_EQ(evcrve(made, 0, range[0] + s * (range[1] - range[0]), got), 0);
            EXPECT_LT(Orvo::Math::Distance(expected, got), 1e-9) << "edge " << edge << " at " << s;
        }
    }
    ForgetMade();
    PX_set_curve_entity_maker(nullptr);
}

TEST(KernelEdgeCurve, EdgesThatCannotBecomeCurvesHandOutNothing) {
    PX_set_curve_entity_maker(&KeepingMaker);
    const int block = testsupport::SolidBlockMm(10);
    const int edge = testsupport::EdgesOf(block).front();
    const int face = testsupport::FacesOf(block).front();
    // The edge's curve, which the kernel makes once and keeps with the body.
    TK_ENTITY_t edgeCurve = 0;
    ASSERT_EQ(TK_EDGE_ask_curve(edge, &edgeCurve), TK_ERROR_no_errors);
    const int entities = TK_SESSION_ask_entity_count();
    const struct {
        const char* what;
        int edge;
        double tolerance;
        int status;
    } cases[] = {
        {"tolerance zero", edge, 0.0, PX_ERROR_bad_value},
        {"tolerance not a number", edge, std::numeric_limits<double>::quiet_NaN(), PX_ERROR_bad_value},
        {"edge shorter than the tolerance", edge, 20.0, KFP_ERROR_short_edge},
        {"a face", face, 1e-4, TK_ERROR_wrong_class},
        {"no entity", 0, 1e-4, TK_ERROR_not_an_entity},
    };
    for (const auto& c : cases) {
        tag_t curve = 5;
        EXPECT_EQ(kfp_ps_edge(c.edge, c.tolerance, &curve), c.status) << c.what;
        EXPECT_EQ(curve, NULL_TAG) << c.what;
    }
    EXPECT_TRUE(g_made.empty());
    PX_set_curve_entity_maker(&FailingMaker);
    tag_t curve = 5;
    EXPECT_EQ(kfp_ps_edge(edge, 1e-4, &curve), PX_ERROR_bad_value);
    EXPECT_EQ(curve, NULL_TAG);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), entities);
    PX_set_curve_entity_maker(nullptr);
}

}  // namespace
