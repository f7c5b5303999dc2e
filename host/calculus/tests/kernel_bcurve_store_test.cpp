// The store of shared kernel B-curves: one kernel curve per B-curve form, the
// same curve EVC_make_kernel_bcurve makes, never the curve of an older form, and
// within its bounds.
#include <gtest/gtest.h>

#include <vector>

#include "calculus/evaluator.h"
#include "calculus/kernel_bcurve.h"
#include "numera/tol.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"

namespace {

using namespace testsupport;

// A cubic of six poles whose second pole is lifted by `lift`, weight `w` on the
// third.
Evaluator Cubic(double lift, double w = 1.0) {
    const std::vector<double> knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    const std::vector<P4> pts = {{0, 0, 0, 1}, {1, lift, 0, 1}, {2, -1, 1, w},
                                 {3, 2, 0, 1}, {4, 0, 2, 1},    {5, 1, 0, 1}};
    return Evaluator(ev09p1(MakeCurve(4, knots, pts)));
}

bool Alive(int tag) {
    TK_LOGICAL_t alive = 0;
    return TK_ENTITY_is(tag, &alive) == TK_ERROR_no_errors && alive;
}

// Whether two kernel curves give the same points and derivatives, bit for bit.
void ExpectSameKernelCurve(int a, int b) {
    for (double t : {0.0, 0.3, 1.0, 1.7, 2.5, 3.0}) {
        TK_VECTOR_s pa[2], pb[2];
        ASSERT_EQ(TK_CURVE_eval(a, t, 1, pa), TK_ERROR_no_errors);
        ASSERT_EQ(TK_CURVE_eval(b, t, 1, pb), TK_ERROR_no_errors);
        for (int d = 0; d < 2; ++d)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(pa[d].coord[c], pb[d].coord[c]) << "t " << t;
    }
}

class KernelBCurveStore : public ::testing::Test {
protected:
    void SetUp() override {
        EVC_release_kernel_bcurves();
        before = TK_SESSION_ask_entity_count();
    }
    void TearDown() override {
        EVC_release_kernel_bcurves();
        EXPECT_EQ(TK_SESSION_ask_entity_count(), before);
    }
    int before = 0;
};

TEST_F(KernelBCurveStore, OneKernelCurvePerFormAndANewOneForAChangedForm) {
    const Evaluator a = Cubic(1.0), again = Cubic(1.0);
    int shared = 0, second = 0, made = 0;
    ASSERT_EQ(EVC_share_kernel_bcurve(a.get(), &shared), 0);
    ASSERT_EQ(EVC_share_kernel_bcurve(again.get(), &second), 0);
    EXPECT_EQ(second, shared);  // another evaluator of the same form
    ASSERT_EQ(EVC_make_kernel_bcurve(a.get(), &made), 0);
    ExpectSameKernelCurve(shared, made);
    TK_ENTITY_delete(1, &made);

    // A pole moved by the least step, a weight changed, another factor: each a
    // curve of its own, made from its own form.
    struct Changed {
        const char* what;
        Evaluator curve;
        double part_to_kernel;
    };
    Changed changes[] = {{"pole", Cubic(std::nextafter(1.0, 2.0)), pxsfac.part_to_kernel},
                         {"weight", Cubic(1.0, 2.0), pxsfac.part_to_kernel},
                         {"factor", Cubic(1.0), pxsfac.part_to_kernel * 25.4}};
    const PXSFAC_s saved = pxsfac;
    for (Changed& c : changes) {
        pxsfac.part_to_kernel = c.part_to_kernel;
        int other = 0;
        ASSERT_EQ(EVC_share_kernel_bcurve(c.curve.get(), &other), 0) << c.what;
        EXPECT_NE(other, shared) << c.what;
        ASSERT_EQ(EVC_make_kernel_bcurve(c.curve.get(), &made), 0);
        ExpectSameKernelCurve(other, made);
        TK_ENTITY_delete(1, &made);
        pxsfac = saved;
    }
    EXPECT_TRUE(Alive(shared));  // the first form's curve is still kept
}

TEST_F(KernelBCurveStore, ACurveDeletedElsewhereIsMadeAgain) {
    const Evaluator a = Cubic(1.0);
    int shared = 0, again = 0;
    ASSERT_EQ(EVC_share_kernel_bcurve(a.get(), &shared), 0);
    TK_ENTITY_delete(1, &shared);
    ASSERT_EQ(EVC_share_kernel_bcurve(a.get(), &again), 0);
    EXPECT_NE(again, shared);
    EXPECT_TRUE(Alive(again));
}

TEST_F(KernelBCurveStore, TheLeastRecentlyUsedCurvesGoBeyondItsBound) {
    // More forms than the store keeps: the kernel holds at most its bound, the
    // first curve made is gone, a curve asked for again along the way stays.
    const Evaluator first = Cubic(0.0), kept = Cubic(0.5);
    int firstTag = 0, keptTag = 0, tag = 0;
    ASSERT_EQ(EVC_share_kernel_bcurve(first.get(), &firstTag), 0);
    ASSERT_EQ(EVC_share_kernel_bcurve(kept.get(), &keptTag), 0);
    const int forms = 5000;
    for (int i = 1; i <= forms; ++i) {
        const Evaluator c = Cubic(1.0 + i);
        ASSERT_EQ(EVC_share_kernel_bcurve(c.get(), &tag), 0);
        if (i % 1000 == 0) {
            ASSERT_EQ(EVC_share_kernel_bcurve(kept.get(), &tag), 0);
        }
    }
    EXPECT_EQ(tag, keptTag);
    EXPECT_FALSE(Alive(firstTag));
    EXPECT_TRUE(Alive(keptTag));
    EXPECT_LE(TK_SESSION_ask_entity_count() - before, 4096);
    EXPECT_GT(TK_SESSION_ask_entity_count() - before, 1000);
}

TEST_F(KernelBCurveStore, RefusesWhatMakingRefuses) {
    int tag = -1;
    EXPECT_EQ(EVC_share_kernel_bcurve(Cubic(1.0).get(), nullptr), 1);
    EXPECT_EQ(EVC_share_kernel_bcurve(nullptr, &tag), 1);
    EXPECT_EQ(tag, 0);
}

}  // namespace
