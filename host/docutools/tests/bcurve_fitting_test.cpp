// B-curve entities of the fitter: the general interpolation makes its entity
// through the maker installed with this library; the degree raise of an entity
// (open and periodic) and its refusals; definition data kept with an entity,
// read back as stored, with undo.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/interpolation.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "numera/bcdf.h"
#include "testsupport/entities.h"
#include "testsupport/part.h"
#include "testsupport/records.h"

namespace {

using testsupport::Curve;

// Each test runs on its own scratch part. The interpolation and degree tests make a curve, turn it
// into an entity, and read it back through its tag to check order, poles or shape. The
// definition-data test stores conditions beside such an entity and reads them back. The Curve
// wrappers hold the B-curve records, while definition data and created arrays are freed by hand.
class BCurveFitting : public ::testing::Test {
protected:
    void SetUp() override { testsupport::TypedEntity<9>::Register(); }
    testsupport::ScratchPart part{"docutools_bcurve_fitting.prt"};
};

// Five points as x, y, z triples. The last, (4, 0, 0), differs from the first, so a periodic fit
// has to close the gap itself.
const double kPoints[] = {0, 0, 0, 1, 1, 0, 2, 0, 1, 3, 1, 1, 4, 0, 0};

// Largest distance between two curves over their common normalised range.
double Apart(BCURVE_DATA* a, BCURVE_DATA* b) {
    double ra[2], rb[2], worst = 0;
    BCEV_ask_range(a, ra);
    BCEV_ask_range(b, rb);
    for (int k = 0; k <= 200; ++k) {
        const double s = k / 200.0;
        double p[3], q[3];
        // The same fraction s is mapped into each curve's own range, so the ranges may differ. A
        // curve of equal shape but another parametrisation would still count as apart. The result
        // is the largest of 201 samples, not a strict bound.
        BCEV_evaluate(a, ra[0] + s * (ra[1] - ra[0]), 0, p);
        BCEV_evaluate(b, rb[0] + s * (rb[1] - rb[0]), 0, q);
        worst = std::max(worst, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
    }
    return worst;
}

TEST_F(BCurveFitting, GeneralInterpolationMakesAnEntity) {
    const int sizes[6] = {3, 0, 5, 1, 1, 0};
    const int options[3] = {1, 1, 0};
    // Both conditions name point 2, so that point carries a tangent and a curvature besides its
    // position.
    const int tp[1] = {2}, tk[1] = {BCRVFIT_TANGENT_DIRECTION}, cp[1] = {2}, ck[1] = {BCRVFIT_CURVATURE_VECTOR};
    const double tv[3] = {1, 0, 0}, cv[3] = {0, 0, 0.5};
    unsigned int tag = 0;
    int st = -1;
    ASSERT_EQ(BCRVFIT_interpolate_general(sizes, options, kPoints, nullptr, tp, tk, tv, cp, ck, cv, nullptr, nullptr,
                                          nullptr, &tag, &st),
              0);
    EXPECT_EQ(st, 0);
    ASSERT_TRUE(PX_is_bcurve_entity(tag));
    Curve c(PX_ask_bcurve_of_entity(tag));
    EXPECT_EQ(c->order, 4);
    EXPECT_EQ(c->pole_count, 7);  // five points, a tangent and a curvature
}

TEST_F(BCurveFitting, DegreeRaisedInPlace) {
    for (int periodic : {0, 1}) {
        SCOPED_TRACE(periodic);
        int st = -1;
        Curve fit(periodic ? BCEV_interpolate_points_periodic(5, kPoints, 4, 1, nullptr, &st)
                           : BCEV_interpolate_points(5, kPoints, 4, 1, nullptr, nullptr, nullptr, &st));
        ASSERT_TRUE(fit);
        tag_t curve = NULL_TAG;
        ASSERT_EQ(k0990c(fit.get(), &curve), 0);
        // Starts at a value that none of the checks expects, so an outcome left unwritten would
        // fail them.
        int outcome = 9;
        // The argument is a degree: 6 gives order 7 below. The entity is changed in place, so the
        // same tag is read again afterwards.
        j0923(&curve, 6, &outcome);
        EXPECT_EQ(outcome, 0);
        Curve raised(PX_ask_bcurve_of_entity(curve));
        EXPECT_EQ(raised->order, 7);
        EXPECT_EQ(raised->closure, periodic);
        EXPECT_LT(Apart(raised.get(), fit.get()), 1e-9);
        // The same degree again is nothing to do; a lower one is refused.
        j0923(&curve, 6, &outcome);
        EXPECT_EQ(outcome, 0);
        j0923(&curve, 2, &outcome);
        EXPECT_EQ(outcome, 1);
        // A degree equal to the highest order would need an order one above it, hence the refusal.
        j0923(&curve, BCEV_MAX_ORDER, &outcome);
        EXPECT_EQ(outcome, 1);
    }
    tag_t other = testsupport::TypedEntity<3>::Create(part.Tag());
    int outcome = 9;
    j0923(&other, 5, &outcome);
    // A wrong entity type answers -1, distinct from the 1 of a refused degree.
    EXPECT_EQ(outcome, -1);
}

TEST_F(BCurveFitting, DefiningDataKeptWithTheEntity) {
    int st = -1;
    Curve fit(BCEV_interpolate_points(5, kPoints, 4, 1, nullptr, nullptr, nullptr, &st));
    tag_t curve = NULL_TAG;
    ASSERT_EQ(k0990c(fit.get(), &curve), 0);
    EXPECT_EQ(BC_read_df_data(curve), nullptr);

    // Periodic data with every kind of condition.
    BCDF_s* data = BCDF_create_df_from_pts(kPoints, 5, 3, 0);
    BCDF_toggle_periodicity(data);
    BCDF_change_order(data, 5);
    // Six parameters for five points: periodic data also counts the closing point, as the count of
    // 6 read back shows.
    const double params[6] = {0, 1, 2.5, 3, 4, 6};
    BCDF_add_params(data, params);
    const double s[3] = {1, 2, 3}, k[3] = {0, 0.5, 0}, d[3] = {0.1, 0, 0};
    // Slopes are set by an index from 0 but their positions are reported from 1: indices 1 and 3
    // here come back as 2 and 4.
    BCDF_change_slope(data, 2, s, 1);
    BCDF_change_slope(data, 1, s, 3);
    BCDF_change_curvature(data, 1, k, 3, 2.0);
    BCDF_change_crvatr_deriv(data, d, 4);
    BCDF_set_algorithm_version(data, 90);
    // Set after the entity is made, so the rollback removes the stored data but leaves the curve.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    // Storing leaves the structure with the caller: it is stored again after the rollback and
    // freed at the end.
    ASSERT_EQ(BC_store_df_data(curve, data), 0);

    BCDF_s* back = BC_read_df_data(curve);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BCDF_return_num_of_points(back), 6);
    EXPECT_EQ(BCDF_return_periodicity(back), 1);
    EXPECT_EQ(BCDF_return_order(back), 5);
    EXPECT_EQ(BCDF_return_algorithm_version(back), 90);
    const double* pb = BCDF_return_param_array(back);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pb[i], params[i]);
    int ns = 0, nc = 0, nd = 0, count = 0;
    const double* sv = BCDF_return_slope_array(back, &ns);
    ASSERT_EQ(ns, 2);
    // Slopes lie flat in threes, so index 5 is the z of the second one.
    EXPECT_EQ(sv[5], 3.0);
    const int* kinds = BCDF_return_slope_type_array(back, &ns);
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(kinds[1], 1);
    int* pos = BCDF_create_slope_pos_array(back, &count);
    EXPECT_EQ(pos[0], 2);
    EXPECT_EQ(pos[1], 4);
    // The created position array is freed separately; the returned arrays are only read while the
    // structure is alive.
    SM_free(pos);
    BCDF_return_crvatr_array(back, &nc);
    EXPECT_EQ(nc, 1);
    const double* dv = BCDF_return_crvatr_deriv_array(back, &nd);
    ASSERT_EQ(nd, 1);
    EXPECT_EQ(dv[0], 0.1);
    BCDF_free_structure(back);

    // Undone with the mark; removed by storing none.
    OM_rollback_to_mark(mark);
    EXPECT_EQ(BC_read_df_data(curve), nullptr);
    ASSERT_EQ(BC_store_df_data(curve, data), 0);
    ASSERT_EQ(BC_store_df_data(curve, nullptr), 0);
    EXPECT_EQ(BC_read_df_data(curve), nullptr);
    EXPECT_EQ(BC_store_df_data(testsupport::TypedEntity<3>::Create(part.Tag()), data), PX_ERROR_wrong_type);
    BCDF_free_structure(data);
}

}  // namespace
