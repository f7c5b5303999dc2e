// Directions along a vector expression: anchored at a point or the origin, made
// unit and reversed on request; they follow the expression through update, undo,
// save and load; a zero vector is refused as the direction family refuses one.
#include <gtest/gtest.h>

#include <string>

#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/errors.h"
#include "docu/exp_vector.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "frames/dirr_exp_vector.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"
#include "testsupport/curves.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::RaisedText;

namespace {

constexpr double kClose = 1e-15;

class ExpressionDirections : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }

    ExpKq::ExpVector* Vector(double x, double y, double z) {
        const double v[3] = {x, y, z};
        return EXP_kq_create_vector_exp(part.Tag(), v);
    }
    tag_t PlainPoint(double x, double y, double z) { return testsupport::PlainPoint(part.Tag(), x, y, z); }
    static int Edit(ExpKq::ExpVector* exp, double x, double y, double z) {
        const double v[3] = {x, y, z};
        return EXP_kq_edit_vector_exp(OM_ask_object_tag(exp), v);
    }

    testsupport::ScratchPart part{"dirr_exp_vector.prt"};
};

}  // namespace

TEST_F(ExpressionDirections, FollowTheExpressionThroughUpdateUndoSaveAndLoad) {
    ExpKq::ExpVector* exp = Vector(1, 2, 2);
    const tag_t point = PlainPoint(1, 2, 3);
    const tag_t dirr = DirrCreateExpVector(SO_update_within_modeling, point, exp, true);
    ExpectNear3(DIRR_ask_point(dirr), 1, 2, 3, 0);
    ExpectNear3(DIRR_ask_direction(dirr), -1.0 / 3, -2.0 / 3, -2.0 / 3, kClose);
    EXPECT_TRUE(DIRR_is_flipped(dirr));
    EXPECT_EQ(RM_ask_rm_part_of_entity(dirr), part.Tag());

    // A new value reaches the direction at the next update; undo takes both back.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    ASSERT_EQ(Edit(exp, 0, 0, 5), 0);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_direction(dirr), 0, 0, -1, kClose);
    OM_rollback_to_mark(mark);
    ExpectNear3(exp->Vector(), 1, 2, 2, 0);
    ExpectNear3(DIRR_ask_direction(dirr), -1.0 / 3, -2.0 / 3, -2.0 / 3, kClose);

    // Flipping toggles the stored reversal.
    EXPECT_TRUE(DIRR_flip_direction(dirr));
    EXPECT_FALSE(DIRR_is_flipped(dirr));
    ExpectNear3(DIRR_ask_direction(dirr), 1.0 / 3, 2.0 / 3, 2.0 / 3, kClose);

    // Saved and loaded: the definition reads the loaded expression, which still drives it.
    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    tag_t state = NULL_TAG, found = NULL_TAG;
    RM_cycle_entities_by_type(loaded, DIRR_ENTITY_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, DIRR_ENTITY_TYPE, &state))
        if (DIRR_is_of_subclass(t, DirrExpVectorParmsClassId)) found = t;
    ASSERT_NE(found, NULL_TAG);
    tag_t anchor = NULL_TAG;
    ExpKq::ExpVector* reread = nullptr;
    bool flip = true;
    DirrGetExpVectorParms(found, &anchor, &reread, &flip);
    ASSERT_NE(reread, nullptr);
    EXPECT_FALSE(flip);
    ExpectNear3(reread->Vector(), 1, 2, 2, 0);
    double coords[3];
    ES_ask_coordinates_of_point(anchor, coords);
    ExpectNear3(coords, 1, 2, 3, 0);
    ASSERT_EQ(Edit(reread, 0, -4, 0), 0);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_direction(found), 0, -1, 0, kClose);
}

TEST_F(ExpressionDirections, AnchorAtTheOriginWithoutAPointAndRefuseZeroVectors) {
    ExpKq::ExpVector* exp = Vector(0, 3, 4);
    const tag_t dirr = DirrCreateExpVector(SO_update_within_modeling, NULL_TAG, exp, false);
    ExpectNear3(DIRR_ask_point(dirr), 0, 0, 0, 0);
    ExpectNear3(DIRR_ask_direction(dirr), 0, 0.6, 0.8, kClose);

    // A zero vector at creation: refused, nothing made.
    ExpKq::ExpVector* zero = Vector(0, 0, 0);
    const std::size_t objects = OM_ask_object_count();
    const std::string text = RaisedText(DIRR_ERR_ZERO_VECTOR,
                                        [&] { DirrCreateExpVector(SO_update_within_modeling, NULL_TAG, zero, false); });
    EXPECT_NE(text.find("Length of direction via EXP vector"), std::string::npos) << text;
    EXPECT_EQ(OM_ask_object_count(), objects);

    // An expression edited to zero fails the update; the direction keeps its vector.
    ASSERT_EQ(Edit(exp, 0, 0, 1e-12), 0);
    EXPECT_EQ(UPDATE_do_update(), 1);
    ExpectNear3(DIRR_ask_direction(dirr), 0, 0.6, 0.8, kClose);

    // An expression that cannot be evaluated (here none is left) raises the
    // expression service's own code with its decoded text.
    static_cast<DirrExpVectorParms*>(SO_ask_parms(dirr))->SetExpTag(NULL_TAG);
    const std::string refused = RaisedText(DOCU_ERR_BAD_ARGUMENT,
                                           [&] { SO_ask_parms(dirr)->update_so(SO_update_mode_normal); });
    EXPECT_EQ(refused, ERROR_decode(DOCU_ERR_BAD_ARGUMENT));
    ExpectNear3(DIRR_ask_direction(dirr), 0, 0.6, 0.8, kClose);
}

TEST_F(ExpressionDirections, CreatorsAndEditsRefuseBadInputChangingNothing) {
    ExpKq::ExpVector* exp = Vector(1, 0, 0);
    const std::size_t objects = OM_ask_object_count();
    for (const double bad : {testsupport::kNaN, testsupport::kInf, -testsupport::kInf}) {
        const double v[3] = {1, bad, 0};
        EXPECT_EQ(CodeOf([&] { EXP_kq_create_vector_exp(part.Tag(), v); }), DOCU_ERR_BAD_ARGUMENT);
        EXPECT_EQ(EXP_kq_edit_vector_exp(OM_ask_object_tag(exp), v), DOCU_ERR_BAD_ARGUMENT);
    }
    ExpectNear3(exp->Vector(), 1, 0, 0, 0);
    EXPECT_EQ(CodeOf([&] { DirrCreateExpVector(SO_update_within_modeling, NULL_TAG, nullptr, false); }),
              DIRR_ERR_INVALID_INPUT);
    const tag_t notAPoint = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {}, {0, 0, 1});
    const std::size_t withPlain = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { DirrCreateExpVector(SO_update_within_modeling, notAPoint, exp, false); }),
              DIRR_ERR_INVALID_INPUT);
    EXPECT_EQ(OM_ask_object_count(), withPlain);
    EXPECT_GT(withPlain, objects);
    EXPECT_EQ(EXP_kq_ask_value_of_generic_exp(static_cast<const Orvo::ExpKq::ExpVector*>(nullptr)),
              DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(EXP_kq_ask_vector_exp(notAPoint), nullptr);
}

// The point output is written only for an expression direction, plain or of
// another definition: callers set it first.
TEST_F(ExpressionDirections, ParmsQueryLeavesThePointOfOtherDirectionsAlone) {
    const tag_t plain = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {}, {0, 0, 1});
    tag_t point = 12345;
    ExpKq::ExpVector* exp = Vector(1, 1, 1);
    bool flip = true;
    DirrGetExpVectorParms(plain, &point, &exp, &flip);
    EXPECT_EQ(point, 12345u);
    EXPECT_EQ(exp, nullptr);
    EXPECT_FALSE(flip);
    // A smart direction of another kind answers the same.
    const tag_t copied = DIRR_create_extract(part.Tag(), SO_update_within_modeling, plain, NULL_TAG);
    exp = Vector(1, 1, 1);
    flip = true;
    DirrGetExpVectorParms(copied, &point, &exp, &flip);
    EXPECT_EQ(point, 12345u);
    EXPECT_EQ(exp, nullptr);
    EXPECT_FALSE(flip);
}
