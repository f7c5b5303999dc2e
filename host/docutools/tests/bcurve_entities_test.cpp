// B-curve entities: creation from weighted points and from records, reading and
// replacing their B-curve (undo included), the fast-box records and the extension
// of an end through a box.
#include "docutools/bcurve_entities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_persist.h"
#include "bedrock/om_undo.h"
#include "docu/part.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "testsupport/entities.h"
#include "testsupport/part.h"
#include "testsupport/paths.h"
#include "testsupport/records.h"

namespace {

class BCurveEntities : public ::testing::Test {
protected:
    void SetUp() override { testsupport::TypedEntity<9>::Register(); }
    testsupport::ScratchPart part{"docutools_bcurve_entities.prt"};

    // A cubic along x from 0 to 10, bent in y: x = 9t + t^3, y = 3t(1 - t), so
    // that both end polynomials keep going outwards.
    static tag_t Cubic(double thirdX = 6) {
        const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
        const double poles[16] = {0, 0, 0, 1, 3, 1, 0, 1, thirdX, 1, 0, 1, 10, 0, 0, 1};
        tag_t curve = NULL_TAG;
        EXPECT_EQ(es0900(4, 4, 0, knots, poles, &curve), 0);
        return curve;
    }
};

void ExpectSameRecord(const BCURVE_DATA* a, const BCURVE_DATA* b) {
    ASSERT_EQ(a->pole_count, b->pole_count);
    ASSERT_EQ(a->order, b->order);
    EXPECT_EQ(a->closure, b->closure);
    EXPECT_EQ(testsupport::KnotsOf(a), testsupport::KnotsOf(b));
    for (int i = 0; i < 4 * a->pole_count; ++i) EXPECT_EQ(a->poles[i], b->poles[i]) << i;
}

TEST_F(BCurveEntities, CreatedReadAndReplaced) {
    // Weighted points (x, y, z, w) are stored homogeneous.
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    const double poles[12] = {0, 0, 0, 1, 2, 5, 0, 2, 4, 0, 0, 1};
    tag_t curve = NULL_TAG;
    ASSERT_EQ(es0900(3, 3, 0, knots, poles, &curve), 0);
    EXPECT_EQ(RM_ask_entity_type(curve), 9);
    EXPECT_TRUE(PX_is_bcurve_entity(curve));
    testsupport::Curve read(PX_ask_bcurve_of_entity(curve));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->poles[4], 4.0);
    EXPECT_EQ(read->poles[5], 10.0);
    EXPECT_EQ(read->poles[7], 2.0);

    // A record copied in, read back value for value; replaced under an undo mark
    // by a record of another size, and back again on rollback.
    testsupport::Curve cubic(testsupport::RationalCubic());
    tag_t copy = NULL_TAG;
    ASSERT_EQ(k0990c(cubic.get(), &copy), 0);
    testsupport::Curve back(PX_ask_bcurve_of_entity(copy));
    ExpectSameRecord(back.get(), cubic.get());
    const OM_undo_mark_t mark = OM_set_undo_mark();
    ASSERT_EQ(j0990c(copy, read.get()), 0);
    testsupport::Curve replaced(PX_ask_bcurve_of_entity(copy));
    ExpectSameRecord(replaced.get(), read.get());
    EXPECT_TRUE(RM_ask_modified_state(copy));
    OM_rollback_to_mark(mark);
    testsupport::Curve restored(PX_ask_bcurve_of_entity(copy));
    ExpectSameRecord(restored.get(), cubic.get());

    // Refusals: bad weights, orders and records, entities of other types.
    const double zeroWeight[12] = {0, 0, 0, 1, 2, 5, 0, 0, 4, 0, 0, 1};
    tag_t none = 7;
    EXPECT_EQ(es0900(3, 3, 0, knots, zeroWeight, &none), PX_ERROR_bad_value);
    EXPECT_EQ(none, NULL_TAG);
    EXPECT_EQ(es0900(1, 3, 0, knots, poles, &none), PX_ERROR_bad_value);
    const double badKnots[6] = {0, 0, 1, 0.5, 1, 1};
    EXPECT_EQ(es0900(3, 3, 0, badKnots, poles, &none), PX_ERROR_bad_value);
    const tag_t other = testsupport::TypedEntity<3>::Create(part.Tag());
    EXPECT_EQ(j0990c(other, read.get()), PX_ERROR_wrong_type);
    EXPECT_EQ(PX_ask_bcurve_of_entity(other), nullptr);
    EXPECT_EQ(PX_ask_bcurve_of_entity(testsupport::TypedEntity<9>::Create(part.Tag())), nullptr);  // no records
}

TEST_F(BCurveEntities, FastBoxRecords) {
    const tag_t curve = Cubic();
    EXPECT_EQ(BC_count_SAPRecord(curve), 0);
    int fields[3] = {9, 9, 9};
    EXPECT_EQ(CRVANL_read_CARecord(curve, 3, fields), 1);
    EXPECT_EQ(fields[1], 0);
    const int sap[1] = {5}, analysis[2] = {0, 1};
    rm202(curve, RM__record_type_codes[PX_SAP_RECORD_ENTRY], 1, sap);
    rm202(curve, RM__record_type_codes[PX_CURVE_ANALYSIS_RECORD_ENTRY], 2, analysis);
    EXPECT_EQ(BC_count_SAPRecord(curve), 1);
    EXPECT_EQ(CRVANL_read_CARecord(curve, 3, fields), 0);
    EXPECT_EQ(fields[0], 0);
    EXPECT_EQ(fields[1], 1);
    EXPECT_EQ(fields[2], 0);
    EXPECT_EQ(BC_count_SAPRecord(NULL_TAG), 0);
}

// How far the box reaches past point P along the unit direction d.
double Reach(const double box[6], const double P[3], const double d[3]) {
    double reach = -HUGE_VAL;
    for (int k = 0; k < 8; ++k) {
        const double c[3] = {box[(k & 1) ? 1 : 0], box[(k & 2) ? 3 : 2], box[(k & 4) ? 5 : 4]};
        reach = std::max(reach, (c[0] - P[0]) * d[0] + (c[1] - P[1]) * d[1] + (c[2] - P[2]) * d[2]);
    }
    return reach;
}

// The end goes past the far side of the box along its outward tangent; the start,
// past a point box behind it; the curve stays as it was over its former range.
TEST_F(BCurveEntities, ExtendThroughBox) {
    const tag_t curve = Cubic();
    testsupport::Curve before(PX_ask_bcurve_of_entity(curve));
    // Ends and outward unit tangents of the curve before: x = 9t + t^3, y = 3t(1 - t).
    const double P1[3] = {10, 0, 0}, d1[3] = {12 / std::sqrt(153.0), -3 / std::sqrt(153.0), 0};
    const double P0[3] = {0, 0, 0}, d0[3] = {-9 / std::sqrt(90.0), -3 / std::sqrt(90.0), 0};
    const double ahead[6] = {14, 15, -1, 1, -1, 1};
    ASSERT_EQ(CRV_extend_through_box(curve, ahead, 5), 0);
    const double behind[6] = {-3, -3, 0, 0, 0, 0};
    ASSERT_EQ(CRV_extend_through_box(curve, behind, -3), 0);
    testsupport::Curve after(PX_ask_bcurve_of_entity(curve));
    testsupport::Evaluator evaluator(ev09p1(BCEV_copy_bcurve_data(after.get())));
    double range[2], start[3], end[3];
    evcrvp(evaluator.get(), range);
    evcrve(evaluator.get(), 0, range[0], start);
    evcrve(evaluator.get(), 0, range[1], end);
    const double gone1 = (end[0] - P1[0]) * d1[0] + (end[1] - P1[1]) * d1[1];
    const double gone0 = (start[0] - P0[0]) * d0[0] + (start[1] - P0[1]) * d0[1];
    EXPECT_NEAR(gone1, Reach(ahead, P1, d1), 1e-6);
    EXPECT_NEAR(gone0, Reach(behind, P0, d0), 1e-6);
    EXPECT_GT(range[1], 1.0);
    EXPECT_LT(range[0], 0.0);
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        double a[3];
        evcrve(evaluator.get(), 0, t, a);
        const auto b = testsupport::ReferencePoint(before.get(), t);
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(a[d], b[d], 1e-9) << t;
    }
    // A box the end has passed changes nothing; bad modes, boxes and entities are refused.
    const double passed[6] = {1, 2, 0, 0, 0, 0};
    EXPECT_EQ(CRV_extend_through_box(curve, passed, 5), 0);
    EXPECT_EQ(CRV_extend_through_box(curve, ahead, 3), PX_ERROR_bad_value);
    const double nan[6] = {NAN, 1, 0, 0, 0, 0};
    EXPECT_EQ(CRV_extend_through_box(curve, nan, 5), PX_ERROR_bad_value);
    EXPECT_EQ(CRV_extend_through_box(testsupport::TypedEntity<3>::Create(part.Tag()), ahead, 5), PX_ERROR_wrong_type);
    // With its third pole at x = 7 the end polynomial x = 9t + 3t^2 - 2t^3 turns
    // back at x = 14.26 and never passes x = 15: no result, the curve unchanged.
    const tag_t turning = Cubic(7);
    EXPECT_EQ(CRV_extend_through_box(turning, ahead, 5), PX_ERROR_no_result);
    testsupport::Curve unchanged(PX_ask_bcurve_of_entity(turning));
    EXPECT_EQ(testsupport::KnotsOf(unchanged.get()), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
}

// Part files whose B-curve records claim counts that their data do not hold:
// refused as corrupt when read, with nothing of them left; in the session the
// readers answer no B-curve (and no definition data) for such records without
// reading past them. Counts are written into a saved copy of the part, checksum
// and all, as a crafted file would carry them.
TEST_F(BCurveEntities, RecordCountsBeyondTheirDataRefuseThePartFile) {
    const tag_t curve = Cubic();  // 4 poles of order 4: 24 values
    const int headerCode = RM__record_type_codes[2], dataCode = RM__record_type_codes[1];
    const int intsCode = RM__record_type_codes[PX_DEFINING_INTS_RECORD_ENTRY];
    const int realsCode = RM__record_type_codes[PX_DEFINING_REALS_RECORD_ENTRY];
    auto header = [&](int n, int order) {
        const int values[3] = {n, order, 0};
        rm412(curve, headerCode, 1, 3, values);
    };
    // Definition data of format 1: a header of twelve ints, then `reals` values.
    auto definition = [&](std::vector<int> ints, int reals) {
        const std::vector<double> values(static_cast<std::size_t>(reals), 1.0);
        rm202(curve, intsCode, static_cast<int>(ints.size()), ints.data());
        rm203(curve, realsCode, reals, values.data());
    };
    struct Case {
        const char* what;
        std::function<void()> craft;
        bool definitionOnly;  // the B-curve itself still reads
    };
    const Case cases[] = {
        {"a pole count whose value count overflows an int", [&] { header(2130706437, 4); }, false},
        // 5 * 858993463 + 5 wraps to 24 in an int, the length the data has.
        {"a pole count whose value count wraps to the data's length", [&] { header(858993463, 5); }, false},
        {"one pole more than the data hold", [&] { header(5, 4); }, false},
        {"an order above the highest", [&] { header(4, BCEV_MAX_ORDER + 1); }, false},
        {"a header without data", [&] { rm221(curve, dataCode); }, false},
        {"a header of two items", [&] { rm222(curve, headerCode, 3, 1); }, false},
        // 2^30 slopes and curvatures: their counts wrap to the twelve ints and the
        // thirteen reals (four points, 2^31 - 4 weights) the records hold.
        {"definition counts that wrap to the records' lengths",
         [&] {
             definition({1, 4, 4, 0, 0, 0, 0, 1 << 30, 1 << 30, 0, 0, (1 << 30) + ((1 << 30) - 4)}, 13);
         },
         true},
        {"definition data of four points in thirteen values",
         [&] {
             definition({1, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 13);
         },
         true},
    };
    const std::string path = testsupport::TempPath("docutools_bcurve_crafted.prt");
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag()));
    const std::size_t objects = OM_ask_object_count();
    const std::size_t parts = PART_ask_loaded_parts().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OM_undo_mark_t mark = OM_set_undo_mark();
        c.craft();
        testsupport::Curve read(PX_ask_bcurve_of_entity(curve));
        EXPECT_EQ(read == nullptr, !c.definitionOnly);
        EXPECT_EQ(BC_read_df_data(curve), nullptr);
        OM_save_root_object_group(group, path.c_str());
        OM_rollback_to_mark(mark);
        tag_t opened = NULL_TAG;
        int code = 0;
        std::string text;
        try {
            opened = PART_open(path.c_str());
        } catch (const Orvo::Error::Severe& e) {
            code = e.Code();
            text = e.Text();
        }
        if (opened != NULL_TAG) PART_close(opened);
        EXPECT_EQ(code, Orvo::OM::kFileCorruptError) << text;
        EXPECT_NE(text.find("B-curve entity"), std::string::npos) << text;
        EXPECT_EQ(OM_ask_object_count(), objects);
        EXPECT_EQ(PART_ask_loaded_parts().size(), parts);
    }
    // The part as it is loads, its curve whole.
    OM_save_root_object_group(group, path.c_str());
    const tag_t loaded = PART_open(path.c_str());
    bool found = false;
    const OM_rog_t loadedGroup = OM_ask_root_object_group(TAG_ask_pointer_of_tag(loaded));
    for (tag_t t = OM_cycle_root_object_group(loadedGroup, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(loadedGroup, t))
        if (PX_is_bcurve_entity(t)) {
            testsupport::Curve back(PX_ask_bcurve_of_entity(t));
            ASSERT_TRUE(back);
            EXPECT_EQ(back->pole_count, 4);
            found = true;
        }
    EXPECT_TRUE(found);
    PART_close(loaded);
    std::remove(path.c_str());
}

}  // namespace
