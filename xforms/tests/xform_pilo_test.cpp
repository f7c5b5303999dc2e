// Per-part identity and moved frames, and the shadow delta and promotion frames
// of an explosion of the three-level test assembly.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "bedrock/memory.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/assembly_paths.h"
#include "instances/positions.h"
#include "numera/mtx.h"
#include "testsupport/interpart.h"
#include "testsupport/assembly.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "timeline/linked_features.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"
#include "xforms/xform_pilo.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodedRefusalCase;
using testsupport::ExpectNear3;

namespace {

using P3 = std::array<double, 3>;
constexpr double kClose = 1e-9;
constexpr auto kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto kInf = std::numeric_limits<double>::infinity();

P3 Carry(const double m[16], const P3& p) {
    MTX4_s t;
    std::copy(m, m + 16, t.m);
    P3 q;
    MTX4_transform_point(&t, p.data(), q.data());
    return q;
}

class PerPartAndShadowFrames : public ::testing::Test, protected testsupport::ThreeLevelAssembly {
protected:
    void SetUp() override {
        SO_init_modules();
        XFORM_init_module();
        Build("pilo");
    }
    void TearDown() override {
        UPDATE_clear_log();
        Close();
    }
    void Update(tag_t xform) {
        UPDATE_log_entity_to_update(xform);
        UPDATE_do_update();
    }
    const Point3 origin{5, 6, 7};
    const Vector3 x{0, 2, 0}, y{-1, 0, 0};
};

// One identity frame per part, returned unchanged for any later frame; the
// frame given is checked first and holds only until the first update (the
// definition is always the absolute frame).
TEST_F(PerPartAndShadowFrames, OneIdentityFramePerPart) {
    const tag_t pilo = XFORM_create_pilo_xform(a, SO_update_within_modeling, &origin, &x, &y, 2.0);
    ExpectNear3(XFORM_ask_point(pilo), 0, 0, 0, 0.0);
    ExpectNear3(XFORM_ask_x_direction(pilo), 1, 0, 0, 0.0);
    EXPECT_EQ(XFORM_ask_scale(pilo), 1.0);
    const Point3 elsewhere{9, 9, 9};
    EXPECT_EQ(XFORM_create_pilo_xform(a, SO_update_within_modeling, &elsewhere, &y, &x, 5.0), pilo);
    EXPECT_EQ(XFORM_create_identity_pilo_xform(a, SO_update_within_modeling), pilo);
    EXPECT_NE(XFORM_create_identity_pilo_xform(s1, SO_update_within_modeling), pilo);
    EXPECT_TRUE(XFORM__is_identity_pilo_xform(pilo));
    EXPECT_TRUE(XFORM_is_pilo_xform(pilo));
    EXPECT_FALSE(XFORM_is_moved_pilo(pilo));

    // Refused frames, also where the part has its frame already; a scale of -1 is taken.
    const Vector3 zero{0, 0, 0}, alongX{0, 4, 0};
    const Point3 notFinite{kNaN, 0, 0};
    auto nothing = [] { return std::vector<double>{}; };
    const std::vector<CodedRefusalCase> cases = {
        {"zero X", XFORM_ERR_ZERO_DIRECTION,
         [&] { XFORM_create_pilo_xform(l1, SO_update_within_modeling, &origin, &zero, &y, 1.0); }, nothing},
        {"zero Y", XFORM_ERR_ZERO_DIRECTION,
         [&] { XFORM_create_pilo_xform(a, SO_update_within_modeling, &origin, &x, &zero, 1.0); }, nothing},
        {"parallel", XFORM_ERR_PARALLEL,
         [&] { XFORM_create_moved_pilo_xform(l1, SO_update_within_modeling, &origin, &x, &alongX, 1.0); }, nothing},
        {"scale 1e-10", XFORM_ERR_ZERO_SCALE,
         [&] { XFORM_create_pilo_xform(l1, SO_update_within_modeling, &origin, &x, &y, 1e-10); }, nothing},
        {"origin not finite", XFORM_ERR_INVALID_INPUT,
         [&] { XFORM_create_moved_pilo_xform(l1, SO_update_within_modeling, &notFinite, &x, &y, 1.0); }, nothing},
        {"scale not finite", XFORM_ERR_INVALID_INPUT,
         [&] { XFORM_create_pilo_xform(l1, SO_update_within_modeling, &origin, &x, &y, kInf); }, nothing},
        // The moved frame's creator checks its frame alike.
        {"moved: zero X", XFORM_ERR_ZERO_DIRECTION,
         [&] { XFORM_create_moved_pilo_xform(l1, SO_update_within_modeling, &origin, &zero, &y, 1.0); }, nothing},
        {"moved: scale 1e-10", XFORM_ERR_ZERO_SCALE,
         [&] { XFORM_create_moved_pilo_xform(l1, SO_update_within_modeling, &origin, &x, &y, 1e-10); }, nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
    // Each zero direction is named as the one it is, and parallel ones X first.
    EXPECT_EQ(testsupport::RaisedText(
                  XFORM_ERR_ZERO_DIRECTION,
                  [&] { XFORM_create_moved_pilo_xform(l1, SO_update_within_modeling, &origin, &x, &zero, 1.0); }),
              "Length of y direction vector ( 0.000000, 0.000000, 0.000000 ) is zero");
    EXPECT_EQ(testsupport::RaisedText(
                  XFORM_ERR_ZERO_DIRECTION,
                  [&] { XFORM_create_pilo_xform(l1, SO_update_within_modeling, &origin, &zero, &y, 1.0); }),
              "Length of x direction vector ( 0.000000, 0.000000, 0.000000 ) is zero");
    EXPECT_EQ(testsupport::RaisedText(
                  XFORM_ERR_PARALLEL,
                  [&] { XFORM_create_pilo_xform(l1, SO_update_within_modeling, &origin, &x, &alongX, 1.0); }),
              "x/y direction vectors ( 0.000000, 2.000000, 0.000000 ) and ( 0.000000, 4.000000, 0.000000 ) are "
              "parallel");
    // Other frames of a part, made first, are passed over in the search for its identity frame.
    const tag_t dumbFirst = XFORM_create_doubles(l2, SO_update_within_modeling, &origin, &x, &y, 1.0);
    const tag_t movedFirst = XFORM_create_moved_pilo_xform(l2, SO_update_within_modeling, &origin, &x, &y, 1.0);
    const tag_t ofL2 = XFORM_create_identity_pilo_xform(l2, SO_update_within_modeling);
    EXPECT_NE(ofL2, dumbFirst);
    EXPECT_NE(ofL2, movedFirst);
    EXPECT_TRUE(XFORM__is_identity_pilo_xform(ofL2));
    EXPECT_NE(XFORM_create_pilo_xform(l1, SO_update_within_modeling, &origin, &x, &y, -1.0), NULL_TAG);

    // The frame a linked feature takes its source through, while the link holds.
    const tag_t feature = LINKED_FEATURE_create(a, 1, LINKED_FEATURE_extract, "linked");
    const tag_t other = XFORM_create_moved_pilo_xform(a, SO_update_within_modeling, &origin, &x, &y, 1.0);
    LINKED_FEATURE_add_source(feature, pilo, pilo);
    EXPECT_TRUE(XFORM_is_source_of_pilo(pilo, feature));
    EXPECT_FALSE(XFORM_is_source_of_pilo(other, feature));
    LINKED_FEATURE_set_state(feature, 0);
    EXPECT_FALSE(XFORM_is_source_of_pilo(pilo, feature));
    EXPECT_FALSE(XFORM_is_source_of_pilo(pilo, NULL_TAG));
    // An object that is neither a linked feature nor a smart object takes nothing through it.
    const tag_t dumb = XFORM_create_doubles(a, SO_update_within_modeling, &origin, &x, &y, 1.0);
    EXPECT_FALSE(XFORM_is_source_of_pilo(pilo, dumb));
    // A smart object extracted through the frame (its one defining pair names it).
    const tag_t extracted = testsupport::NewLinked(a, {{dumb, pilo}});
    EXPECT_TRUE(XFORM_is_source_of_pilo(pilo, extracted));
    EXPECT_FALSE(XFORM_is_source_of_pilo(other, extracted));
    // A frame that is no per-part frame is no one's source, also through it.
    EXPECT_FALSE(XFORM_is_source_of_pilo(dumb, testsupport::NewLinked(a, {{pilo, dumb}})));
}

// A moved frame is new at every call and starts at the identity whatever frame
// was given; two moves M1 then M2 leave M1 as the old transform, "M1 then M2" as
// the new one, and the delta carries M1's image to the new one's.
TEST_F(PerPartAndShadowFrames, MovedFrameAccumulatesMoves) {
    const tag_t moved = XFORM_create_moved_pilo_xform(a, SO_update_within_modeling, &origin, &x, &y, -1.0);
    EXPECT_NE(XFORM_create_moved_pilo_xform(a, SO_update_within_modeling, &origin, &x, &y, 1.0), moved);
    EXPECT_TRUE(XFORM_is_pilo_xform(moved));
    EXPECT_TRUE(XFORM_is_moved_pilo(moved));
    EXPECT_FALSE(XFORM__is_identity_pilo_xform(moved));
    EXPECT_TRUE(XFORM_has_update_delta(moved));
    ExpectNear3(XFORM_ask_point(moved), 0, 0, 0, 0.0);
    EXPECT_EQ(XFORM_ask_scale(moved), 1.0);
    // Until its first update a frame holds the unit axes it was given.
    const tag_t waiting = XFORM_create_moved_pilo_xform(a, SO_update_dont_update, &origin, &x, &y, 2.0);
    ExpectNear3(XFORM_ask_x_direction(waiting), 0, 1, 0, 0.0);
    ExpectNear3(XFORM_ask_y_direction(waiting), -1, 0, 0, 0.0);

    // Its transforms start as the identity.
    auto* start = static_cast<XFORM_moved_pilo_parms*>(SO_ask_parms(moved));
    double first[16];
    start->GetOldTransform(first);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(first[i], i % 5 == 0 ? 1.0 : 0.0) << i;

    MTX4_s m1, m2;
    testsupport::TurnZ(10, 0, 0, m1.m);
    testsupport::TurnX(0, 5, 0, m2.m);
    auto* parms = static_cast<XFORM_moved_pilo_parms*>(SO_ask_parms(moved));
    parms->set_transform(m1);
    parms->set_transform(m2);
    double old[16];
    parms->GetOldTransform(old);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(old[i], m1.m[i]) << i;
    const P3 p{1, 2, 3};
    const P3 afterM1 = Carry(m1.m, p), afterBoth = Carry(m2.m, afterM1);
    const MTX4_s accumulated = parms->ask_transform();
    const P3 got = Carry(accumulated.m, p);
    ExpectNear3(got.data(), afterBoth[0], afterBoth[1], afterBoth[2], kClose);
    UPDATE_log_entity_to_update(moved);  // a frame offers its delta while it is logged
    const MTX4_s delta = XFORM_ask_delta(moved);
    const P3 carried = Carry(delta.m, afterM1);
    ExpectNear3(carried.data(), afterBoth[0], afterBoth[1], afterBoth[2], kClose);

    UPDATE_do_update();
    const MTX4_s frame = XFORM_ask_xform(moved);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(frame.m[i], accumulated.m[i], kClose) << i;
}

// Shadow frames of an explosion of A: without displacements the delta is the
// identity; a displacement of L2's level moves the destination side; without
// its source frame the delta fails its update and keeps its frame. The
// promotion frame places the promoted shadow part occurrence, and its copy
// goes through the same part occurrences.
TEST_F(PerPartAndShadowFrames, ShadowFramesOfAnExplosion) {
    const tag_t explosion = OCC_create_explosion(a, "E");
    const tag_t delta = XFORM_create_shadow_delta(explosion, SO_update_within_modeling, l1Occ, l2Occ);
    EXPECT_EQ(PART_ask_part_of_object(delta), a);
    ExpectNear3(XFORM_ask_point(delta), 0, 0, 0, kClose);
    ExpectNear3(XFORM_ask_x_direction(delta), 1, 0, 0, kClose);
    auto* parms = static_cast<XFORM_shadow_delta_parms*>(SO_ask_parms(delta));
    EXPECT_EQ(XFORM_ask_explosion(parms->GetSourceXform()), explosion);
    EXPECT_EQ(OCC_ask_real_occurrence(parms->ask_dest_part_occ()), l2Occ);
    EXPECT_EQ(OCC_ask_real_occurrence(parms->ask_source_part_occ()), l1Occ);

    // 50 mm along A's Z at L2's level is 50 along L2's Y (L2 is turned a quarter about X).
    double move[16];
    testsupport::Move(0, 0, 50, move);
    OCC_set_exploded_position(explosion, l2Occ, move);
    Update(delta);
    ExpectNear3(XFORM_ask_point(delta), 0, 50, 0, kClose);

    parms->SetSourceXform(NULL_TAG);
    testsupport::Move(0, 0, 80, move);
    OCC_set_exploded_position(explosion, l2Occ, move);
    Update(delta);
    ExpectNear3(XFORM_ask_point(delta), 0, 50, 0, kClose);

    int count = -1;
    double* transforms = nullptr;
    CollectShadowTransforms(NULL_TAG, &count, &transforms);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(transforms, nullptr);
    // A part occurrence that is no shadow part occurrence has no chain.
    CollectShadowTransforms(l2Occ, &count, &transforms);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(transforms, nullptr);
    // A chain without displacements (L1's) collects nothing.
    count = -1;
    CollectShadowTransforms(parms->ask_source_part_occ(), &count, &transforms);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(transforms, nullptr);
    {
        testsupport::CheckingLevel checking(1);
        EXPECT_EQ(testsupport::CodeOf([&] { CollectShadowTransforms(parms->ask_dest_part_occ(), nullptr, nullptr); }),
                  Orvo::Error::kAssertionFailedCode);
        EXPECT_EQ(testsupport::CodeOf([&] {
                      CollectShadowTransforms(parms->ask_dest_part_occ(), &count, &transforms);
                      SM_free(transforms);
                  }),
                  0);
    }
    CollectShadowTransforms(parms->ask_dest_part_occ(), &count, &transforms);
    ASSERT_EQ(count, 1);  // L2's level only: S2 has no shadow part occurrence
    ExpectNear3(Carry(transforms, {0, 0, 0}).data(), 0, 80, 0, kClose);
    SM_free(transforms);

    const tag_t prom = XFORM_create_shadow_prom(explosion, SO_update_within_modeling, s2Occ, l2Occ);
    EXPECT_TRUE(XFORM_is_shadow_prom_xform(prom));
    EXPECT_EQ(AskShadowPromParms(delta), nullptr);
    // S2's place in A, then L2's displacement: (0, 100, 0) and 80 along Y.
    ExpectNear3(XFORM_ask_point(prom), 0, 180, 0, kClose);
    const tag_t copy = XFORM_copy_shadow_prom_xform(prom, SO_update_within_modeling);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_NE(copy, prom);
    EXPECT_EQ(AskShadowPromParms(copy)->ask_prom_part_occ(), AskShadowPromParms(prom)->ask_prom_part_occ());
    EXPECT_EQ(AskShadowPromParms(copy)->ask_part_occ(), AskShadowPromParms(prom)->ask_part_occ());
    ExpectNear3(XFORM_ask_point(copy), 0, 180, 0, kClose);
    EXPECT_EQ(XFORM_copy_shadow_prom_xform(delta, SO_update_within_modeling), NULL_TAG);

    // With S2 displaced too (30 along A's Z, S2 is not turned) the chain has two
    // levels, L2's first.
    testsupport::Move(0, 0, 30, move);
    OCC_set_exploded_position(explosion, s2Occ, move);
    CollectShadowTransforms(parms->ask_dest_part_occ(), &count, &transforms);
    ASSERT_EQ(count, 2);
    ExpectNear3(Carry(transforms, {0, 0, 0}).data(), 0, 80, 0, kClose);
    ExpectNear3(Carry(transforms + 16, {0, 0, 0}).data(), 0, 0, 30, kClose);
    SM_free(transforms);
    // The promotion frame walks up from L2 only as far as S2, the promoted one:
    // S2's own displacement comes in once, with its place.
    Update(prom);
    ExpectNear3(XFORM_ask_point(prom), 0, 180, 30, kClose);
}

// Displacements of two levels that do not commute (a quarter turn and a move):
// the delta takes the source's in list order, each inverted and multiplied on the
// right, then the destination's from the last to the first; the promotion frame
// places the promoted part occurrence and then takes the levels below it from the
// last collected to the first.
TEST_F(PerPartAndShadowFrames, ShadowLevelsComposeInTheirOrder) {
    AddFourthLevel("pilo");
    const tag_t explosion = OCC_create_explosion(a, "E");
    double move[16];
    testsupport::TurnX(3, 0, 0, move);
    OCC_set_exploded_position(explosion, l1Occ, move);
    testsupport::Move(0, 7, 0, move);
    OCC_set_exploded_position(explosion, s1Occ, move);
    testsupport::TurnZ(0, 4, 0, move);
    OCC_set_exploded_position(explosion, l2Occ, move);
    testsupport::Move(0, 0, 2, move);
    OCC_set_exploded_position(explosion, s2Occ, move);
    testsupport::TurnZ(1, 0, 0, move);
    OCC_set_exploded_position(explosion, k1Occ, move);

    auto chain = [](tag_t shadowPartOcc) {
        int count = 0;
        double* transforms = nullptr;
        CollectShadowTransforms(shadowPartOcc, &count, &transforms);
        std::vector<MTX4_s> levels(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) std::copy(transforms + 16 * i, transforms + 16 * (i + 1), levels[i].m);
        SM_free(transforms);
        return levels;
    };
    auto expectFrame = [](tag_t xform, const MTX4_s& m) {
        ExpectNear3(XFORM_ask_point(xform), m.m[3], m.m[7], m.m[11], kClose);
        ExpectNear3(XFORM_ask_x_direction(xform), m.m[0], m.m[1], m.m[2], kClose);
        ExpectNear3(XFORM_ask_y_direction(xform), m.m[4], m.m[5], m.m[6], kClose);
    };

    const tag_t delta = XFORM_create_shadow_delta(explosion, SO_update_within_modeling, l1Occ, l2Occ);
    auto* parms = static_cast<XFORM_shadow_delta_parms*>(SO_ask_parms(delta));
    const std::vector<MTX4_s> source = chain(parms->ask_source_part_occ());
    const std::vector<MTX4_s> dest = chain(parms->ask_dest_part_occ());
    ASSERT_EQ(source.size(), 2u);
    ASSERT_EQ(dest.size(), 2u);
    MTX4_s m;
    MTX4_identity(&m);
    for (const MTX4_s& t : source) {
        MTX4_s inverse, product;
        ASSERT_TRUE(MTX4_invert(&t, &inverse));
        MTX4_multiply(&m, &inverse, &product);
        m = product;
    }
    for (auto it = dest.rbegin(); it != dest.rend(); ++it) {
        MTX4_s product;
        MTX4_multiply(&m, &*it, &product);
        m = product;
    }
    expectFrame(delta, m);
    // Without its destination frame the delta fails its update and keeps its frame.
    parms->SetDestXform(NULL_TAG);
    testsupport::Move(0, 0, 80, move);
    OCC_set_exploded_position(explosion, l2Occ, move);
    Update(delta);
    expectFrame(delta, m);

    // Promoted S1, the frame of K1: S1's place, then L1's level, then K1's.
    const tag_t prom = XFORM_create_shadow_prom(explosion, SO_update_within_modeling, s1Occ, k1Occ);
    const std::vector<MTX4_s> below = chain(AskShadowPromParms(prom)->ask_part_occ());
    ASSERT_GE(below.size(), 2u);  // K1's level, then L1's
    MTX4_s placed, first, second;
    OCC_ask_transform_of_part_occ(AskShadowPromParms(prom)->ask_prom_part_occ(), placed.m);
    MTX4_multiply(&placed, &below[1], &first);
    MTX4_multiply(&first, &below[0], &second);
    expectFrame(prom, second);
    // Without a promoted part occurrence: every level from K1 up to the root, the last first.
    const tag_t unpromoted = XFORM_create_shadow_prom(explosion, SO_update_within_modeling, NULL_TAG, k1Occ);
    MTX4_s all;
    MTX4_identity(&all);
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
        MTX4_s product;
        MTX4_multiply(&all, &*it, &product);
        all = product;
    }
    expectFrame(unpromoted, all);
    // Its copy goes through the same part occurrence, still without a promoted one.
    const tag_t copy = XFORM_copy_shadow_prom_xform(unpromoted, SO_update_within_modeling);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(AskShadowPromParms(copy)->ask_prom_part_occ(), NULL_TAG);
    expectFrame(copy, all);
    // A promotion frame of a promoted part occurrence alone is copied too.
    const tag_t promotedOnly = XFORM_create_shadow_prom(explosion, SO_update_within_modeling, s1Occ, NULL_TAG);
    const tag_t promotedCopy = XFORM_copy_shadow_prom_xform(promotedOnly, SO_update_within_modeling);
    ASSERT_NE(promotedCopy, NULL_TAG);
    EXPECT_EQ(AskShadowPromParms(promotedCopy)->ask_part_occ(), NULL_TAG);
}

}  // namespace
