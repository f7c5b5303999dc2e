// What the direction definitions share: the flip and flipped-state table over
// every definition class, the copy, parent replacement and navigator entries of
// the single-parent definitions, the director, the update contract when an
// evaluation fails, and the extracted direction with the reversal built on it,
// saved and loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "core/caegeom_utility.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/docunav.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/AXIS.h"
#include "frames/DIRR.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "points/POINT.h"
#include "points/point.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"
#include "testsupport/curves.h"
#include "timeline/cmcp.h"
#include "xforms/xform.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::TextOf;

namespace {

constexpr double kExact = 0.0;
constexpr double kClose = 1e-12;

// How a test reaches the one parent and the flip of a single-parent definition.
struct SingleParent {
    const char* name;
    const int* classId;
    std::function<tag_t(SO_parms*)> parent;
    std::function<void(SO_parms*, tag_t)> setParent;
    std::function<bool(SO_parms*)> flip;
    std::function<void(SO_parms*, bool)> setFlip;
};

template <class P>
SingleParent Kind(const char* name, const int* classId, tag_t (P::*get)() const, void (P::*set)(tag_t)) {
    return {name,
            classId,
            [get](SO_parms* p) { return (static_cast<P*>(p)->*get)(); },
            [set](SO_parms* p, tag_t t) { (static_cast<P*>(p)->*set)(t); },
            [](SO_parms* p) { return static_cast<P*>(p)->GetFlip(); },
            [](SO_parms* p, bool f) { static_cast<P*>(p)->SetFlip(f); }};
}

const SingleParent kConic = Kind("conic axis", &DIRR_axis_of_conic_parmsClassId, &DIRR_axis_of_conic_parms::GetConic,
                                 &DIRR_axis_of_conic_parms::SetConic);
const SingleParent kSurface = Kind("face axis", &DIRR_axis_of_surface_parmsClassId,
                                   &DIRR_axis_of_surface_parms::GetFace, &DIRR_axis_of_surface_parms::SetFace);
const SingleParent kNormalAtPoint = Kind("normal at point", &DIRR_nor_to_surf_pt_parmsClassId,
                                         &DIRR_axis_of_surface_parms::GetFace, &DIRR_axis_of_surface_parms::SetFace);
const SingleParent kLine = Kind("line", &DIRR_line_parmsClassId, &DIRR_line_parms::GetLine, &DIRR_line_parms::SetLine);
const SingleParent kPlane = Kind("plane", &DIRR_plane_parmsClassId, &DIRR_plane_parms::GetPlane,
                                 &DIRR_plane_parms::SetPlane);
const SingleParent kOnCurve = Kind("on curve", &DIRR_on_curve_parmsClassId, &DIRR_on_curve_parms::GetCurve,
                                   &DIRR_on_curve_parms::SetCurve);
const SingleParent kOnCurveAtPoint = Kind("on curve at point", &DIRR_on_curve_at_point_parmsClassId,
                                          &DIRR_on_curve_parms::GetCurve, &DIRR_on_curve_parms::SetCurve);
const SingleParent kOnFace = Kind("on face", &DIRR_on_surf_parmsClassId, &DIRR_on_surf_parms::GetFace,
                                  &DIRR_on_surf_parms::SetFace);
const SingleParent kOnFaceAtPoint = Kind("on face at point", &DirectionOnSurfaceAtPointParmsClassId,
                                         &DIRR_on_surf_parms::GetFace, &DIRR_on_surf_parms::SetFace);

class DirectionDefinitions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }

    // A direction with an empty definition of the class, never evaluated (its
    // update option leaves it to a later update) and not out of date.
    tag_t Unevaluated(int classId, tag_t in = NULL_TAG) {
        const tag_t dirr = DIRR__create(in ? in : part.Tag(), classId);
        SO_update_called_from_create(dirr, SO_update_dont_update);
        RM_set_out_of_date_state(dirr, false);
        return dirr;
    }
    tag_t Plain(Math::Point3 p, Math::Vector3 d, tag_t in = NULL_TAG) {
        return DIRR_create_doubles(in ? in : part.Tag(), SO_update_within_modeling, p, d);
    }
    tag_t PlainPoint(double x, double y, double z) { return testsupport::PlainPoint(part.Tag(), x, y, z); }
    tag_t Frame(Math::Point3 origin, Math::Vector3 x, Math::Vector3 y, double scale) {
        return XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &origin, &x, &y, scale);
    }
    static SO_parms* Parms(tag_t dirr) { return SO_ask_parms(dirr); }

    testsupport::ScratchPart part{"dirr_definitions.prt"};
};

}  // namespace

// The update contract, on an extracted direction that copies its parent.
TEST_F(DirectionDefinitions, UpdateWritesOnlyARealChange) {
    const double tol = EQ_ask_length_tolerance();
    const tag_t parent = Plain({0, 2, 3}, {0, 0, 1});
    const tag_t dirr = DIRR_create_extract(part.Tag(), SO_update_within_modeling, parent, NULL_TAG);
    SO_parms* parms = Parms(dirr);
    // A move of exactly the length tolerance is no change outside the first
    // evaluation, which always writes.
    DIRR_set_point(parent, {tol, 2, 3});
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_unchanged);
    EXPECT_EQ(DIRR_ask_point(dirr).x, 0.0);
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);
    EXPECT_EQ(DIRR_ask_point(dirr).x, tol);
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);
    // A vector change of squared length 2e-20 is a change.
    const double step = std::sqrt(2e-20);
    DIRR__set_direction(parent, {step, 0, 1});
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_EQ(DIRR_ask_direction(dirr).x, step);
}

TEST_F(DirectionDefinitions, FlipToggleAndStateOverEveryKindWithAFlip) {
    for (const SingleParent& kind :
         {kConic, kSurface, kNormalAtPoint, kLine, kPlane, kOnCurve, kOnCurveAtPoint, kOnFace, kOnFaceAtPoint}) {
        const tag_t dirr = Unevaluated(*kind.classId);
        EXPECT_FALSE(DIRR_is_flipped(dirr)) << kind.name;
        EXPECT_TRUE(DIRR_flip_direction(dirr)) << kind.name;
        EXPECT_TRUE(kind.flip(Parms(dirr))) << kind.name;
        EXPECT_TRUE(DIRR_is_flipped(dirr)) << kind.name;
        EXPECT_TRUE(DIRR_flip_direction(dirr)) << kind.name;
        EXPECT_FALSE(DIRR_is_flipped(dirr)) << kind.name;
    }
    const tag_t expression = Unevaluated(DirrExpVectorParmsClassId);
    EXPECT_TRUE(DIRR_flip_direction(expression));
    EXPECT_TRUE(static_cast<DirrExpVectorParms*>(Parms(expression))->GetFlip());
    EXPECT_TRUE(DIRR_is_flipped(expression));
}

TEST_F(DirectionDefinitions, FlipOfTheKindsThatReverseByOtherMeans) {
    // Two points: start and end swap; the state does not show it.
    const tag_t a = PlainPoint(0, 0, 0), b = PlainPoint(1, 0, 0);
    const tag_t twoPoints = Unevaluated(DIRR_two_points_parmsClassId);
    auto* points = static_cast<DIRR_two_points_parms*>(Parms(twoPoints));
    points->SetStartPoint(a);
    points->SetEndPoint(b);
    EXPECT_TRUE(DIRR_flip_direction(twoPoints));
    EXPECT_EQ(points->GetStartPoint(), b);
    EXPECT_EQ(points->GetEndPoint(), a);
    EXPECT_FALSE(DIRR_is_flipped(twoPoints));
    EXPECT_TRUE(DIRR_flip_direction(twoPoints));
    EXPECT_EQ(points->GetStartPoint(), a);
    EXPECT_EQ(points->GetEndPoint(), b);

    // Two directions: nothing, and no update is asked for (an update now would
    // reach the abstract evaluation).
    const tag_t twoDirs = Unevaluated(DIRR_two_dirs_parmsClassId);
    SO_set_update_option(twoDirs, SO_update_within_modeling);
    EXPECT_FALSE(DIRR_flip_direction(twoDirs));
    EXPECT_FALSE(DIRR_is_flipped(twoDirs));

    // The analysis application's directions: with no callback registered the flip
    // still counts as done, though nothing changed.
    for (int classId : {DIRR_one_dir_parmsClassId, DIRR_two_loc_parmsClassId}) {
        const tag_t dirr = Unevaluated(classId);
        EXPECT_TRUE(DIRR_flip_direction(dirr));
        EXPECT_FALSE(DIRR_is_flipped(dirr));
    }
}

TEST_F(DirectionDefinitions, KindsWithoutReversalRaiseTheInternalError) {
    for (int classId : {DIRR_mirrored_parmsClassId, DIRR_projected_parmsClassId, DIRR_translated_parmsClassId,
                        DIRR_from_csys_parmsClassId, DirrProjectedAlongViewNormalParmsClassId}) {
        const tag_t dirr = Unevaluated(classId);
        const std::string expected = "Class Orvo::DIRR of DIRR is not implemented yet! tag " + std::to_string(dirr) +
                                     "\n";
        EXPECT_EQ(CodeOf([&] { DIRR_flip_direction(dirr); }), Error::kInternalErrorCode) << classId;
        EXPECT_EQ(TextOf([&] { DIRR_flip_direction(dirr); }), expected);
        EXPECT_EQ(TextOf([&] { DIRR_is_flipped(dirr); }), expected);
    }
}

// The objects that make a creator hand its call to the analysis application:
// its entities, its points and its two kinds of direction; other points and
// directions are ordinary input.
TEST_F(DirectionDefinitions, TheAnalysisApplicationsObjectsAreItsInput) {
    const tag_t caePoint = POINT__create(part.Tag(), CAE_POINT_parmsClassId);
    SO_update_called_from_create(caePoint, SO_update_dont_update);
    const tag_t plainPoint = PlainPoint(1, 2, 3);
    const tag_t oneDir = Unevaluated(DIRR_one_dir_parmsClassId);
    const tag_t twoLoc = Unevaluated(DIRR_two_loc_parmsClassId);
    const tag_t twoDirs = Unevaluated(DIRR_two_dirs_parmsClassId);
    const tag_t plainDir = Plain({0, 0, 0}, {0, 0, 1});
    const struct {
        const char* what;
        std::vector<tag_t> tags;
        bool cae;
    } cases[] = {
        {"point of the application", {caePoint}, true},
        {"direction along one direction", {oneDir}, true},
        {"direction by two locations", {twoLoc}, true},
        {"ordinary point and directions", {plainPoint, twoDirs, plainDir}, false},
        {"the application's direction after ordinary input", {plainPoint, plainDir, twoLoc}, true},
        {"the application's direction after the first tag 0", {plainPoint, NULL_TAG, oneDir}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAEGEOM_UTILITY_has_cae_input(c.tags.data(), static_cast<int>(c.tags.size())), c.cae) << c.what;
}

namespace {

// What a creator of the analysis application last received: its entry number
// and the arguments in the order the entry takes them.
struct CaeCall {
    int entry = 0;
    tag_t part = NULL_TAG;
    SO_update_option_t option = SO_update_dont_update;
    tag_t first = NULL_TAG, second = NULL_TAG;
    int dirOption = -1;
    bool flip = false;
    bool operator==(const CaeCall&) const = default;
};
CaeCall g_cae;

tag_t CaeOnCurve(tag_t part, SO_update_option_t option, tag_t curve, tag_t scalar, int dirOption, bool flip) {
    g_cae = {61, part, option, curve, scalar, dirOption, flip};
    return 6100;
}
tag_t CaeOnCurveAtPoint(tag_t part, SO_update_option_t option, tag_t curve, tag_t point, int dirOption, bool flip) {
    g_cae = {68, part, option, curve, point, dirOption, flip};
    return 6800;
}
template <int Entry>
tag_t CaeFromOne(tag_t part, SO_update_option_t option, tag_t object, bool flip) {
    g_cae = {Entry, part, option, object, NULL_TAG, -1, flip};
    return Entry * 100;
}
tag_t CaeNormalAtPoint(tag_t part, SO_update_option_t option, tag_t face, tag_t point, bool flip) {
    g_cae = {67, part, option, face, point, -1, flip};
    return 6700;
}
tag_t CaeTwoPoints(tag_t part, SO_update_option_t option, tag_t first, tag_t second) {
    g_cae = {60, part, option, first, second, -1, false};
    return 6000;
}
tag_t g_flipped = NULL_TAG;
int CaeFlip(tag_t dirr) {
    g_flipped = dirr;
    return 0;
}
bool CaeIsFlipped(tag_t dirr) { return dirr == g_flipped; }

}  // namespace

// A parent of the analysis application (an entity of its type, one of its
// points) hands the whole request to the application's creator for that
// kind, with the creator's own arguments, and its answer is returned; without
// a registered creator the answer is 0. Nothing is made here either way.
TEST_F(DirectionDefinitions, AnInputOfTheAnalysisApplicationIsHandedToItsCreator) {
    const tag_t own = testsupport::TypedEntity<31>::Create(part.Tag());
    const tag_t ownPoint = POINT__create(part.Tag(), CAE_POINT_parmsClassId);
    POINT__set_coordinates(ownPoint, {5, 0, 0});
    const tag_t point = PlainPoint(1, 2, 3), scalar = NULL_TAG;
    const tag_t p = part.Tag();
    constexpr SO_update_option_t kOption = SO_update_after_modeling;
    struct Case {
        std::function<tag_t()> create;
        CaeCall call;
    };
    const Case cases[] = {
        {[&] { return DIRR_create_on_curve(p, kOption, own, scalar, DIRR_ON_CURVE_BINORMAL, true); },
         {61, p, kOption, own, scalar, DIRR_ON_CURVE_BINORMAL, true}},
        {[&] { return DIRR__create_on_curve_at_point(p, kOption, own, point, DIRR_ON_CURVE_NORMAL, true, true); },
         {68, p, kOption, own, point, DIRR_ON_CURVE_NORMAL, true}},
        {[&] {
             return DIRR__create_on_curve_at_point(p, kOption, point, ownPoint, DIRR_ON_CURVE_TANGENT, false, false);
         },
         {68, p, kOption, point, ownPoint, DIRR_ON_CURVE_TANGENT, false}},
        {[&] { return DIRR__create_on_curve_at_point(p, kOption, own, point, DIRR_ON_CURVE_BINORMAL, false, false); },
         {68, p, kOption, own, point, DIRR_ON_CURVE_BINORMAL, false}},
        {[&] { return DIRR_create_line(p, kOption, own, true); }, {62, p, kOption, own, NULL_TAG, -1, true}},
        {[&] { return DIRR_create_axis_of_conic(p, kOption, own, false); }, {63, p, kOption, own, NULL_TAG, -1, false}},
        {[&] { return DIRR_create_plane(p, kOption, own, true); }, {64, p, kOption, own, NULL_TAG, -1, true}},
        {[&] { return DIRR_create_axis_of_surface(p, kOption, own, true); }, {66, p, kOption, own, NULL_TAG, -1, true}},
        {[&] { return DIRR_create_nor_to_surf_pt(p, kOption, own, point, true); },
         {67, p, kOption, own, point, -1, true}},
        {[&] {
             const tag_t points[2] = {point, ownPoint};
             return DIRR_create_two_points(p, kOption, points);
         },
         {60, p, kOption, point, ownPoint, -1, false}},
    };
    const std::size_t objects = OM_ask_object_count();
    for (const Case& c : cases) EXPECT_EQ(c.create(), NULL_TAG) << c.call.entry;
    CAEGEOM_UTILITY_funcs_s table{};
    table.dirr_create_on_curve = CaeOnCurve;
    table.dirr_create_on_curve_at_point = CaeOnCurveAtPoint;
    table.dirr_create_line = CaeFromOne<62>;
    table.dirr_create_axis_of_conic = CaeFromOne<63>;
    table.dirr_create_plane = CaeFromOne<64>;
    table.dirr_create_axis_of_surface = CaeFromOne<66>;
    table.dirr_create_nor_to_surf_pt = CaeNormalAtPoint;
    table.dirr_create_two_points = CaeTwoPoints;
    table.flip_direction = CaeFlip;
    table.is_direction_flipped = CaeIsFlipped;
    CAEGEOM_UTILITY_register_funcs(table);
    for (const Case& c : cases) {
        g_cae = {};
        EXPECT_EQ(c.create(), static_cast<tag_t>(c.call.entry * 100)) << c.call.entry;
        EXPECT_TRUE(g_cae == c.call) << c.call.entry << " got " << g_cae.entry;
    }
    EXPECT_EQ(OM_ask_object_count(), objects);
    // Its own directions reverse, and tell whether they are reversed, through it.
    for (int classId : {DIRR_one_dir_parmsClassId, DIRR_two_loc_parmsClassId}) {
        const tag_t dirr = Unevaluated(classId);
        EXPECT_FALSE(DIRR_is_flipped(dirr));
        EXPECT_TRUE(DIRR_flip_direction(dirr));
        EXPECT_EQ(g_flipped, dirr);
        EXPECT_TRUE(DIRR_is_flipped(dirr));
    }
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
}

TEST_F(DirectionDefinitions, FlipOfAnExtractedDirectionReversesItsParentInTheSamePartOnly) {
    const tag_t parent = Plain({1, 2, 3}, {0, 0, 1});
    const tag_t extracted = DIRR_create_extract(part.Tag(), SO_update_within_modeling, parent, NULL_TAG);
    const tag_t sibling = DIRR_create_extract(part.Tag(), SO_update_within_modeling, parent, NULL_TAG);
    EXPECT_TRUE(DIRR_flip_direction(extracted));
    ExpectNear3(DIRR_ask_direction(parent), 0, 0, -1, kExact);
    ExpectNear3(DIRR_ask_direction(extracted), 0, 0, -1, kExact);
    EXPECT_FALSE(DIRR_is_flipped(extracted));  // the state does not show it
    // The parent's other dependants follow at the next update.
    UPDATE_log_entity_changed(parent);
    UPDATE_do_update();
    ExpectNear3(DIRR_ask_direction(sibling), 0, 0, -1, kExact);

    testsupport::ScratchPart there{"dirr_definitions_other.prt"};
    const tag_t foreign = Plain({0, 0, 0}, {0, 1, 0}, there.Tag());
    const tag_t linked = DIRR_create_extract(part.Tag(), SO_update_within_modeling, foreign, NULL_TAG);
    EXPECT_FALSE(DIRR_flip_direction(linked));
    ExpectNear3(DIRR_ask_direction(foreign), 0, 1, 0, kExact);
    ExpectNear3(DIRR_ask_direction(linked), 0, 1, 0, kExact);
    CONTEXT_set_work_part(part.Tag());

    // A parent that does not reverse (a cross product of two directions): false,
    // and no update of the extracted direction is asked for, so what it stores
    // stays although its parent has moved since.
    const tag_t crossed = Unevaluated(DIRR_two_dirs_parmsClassId);
    DIRR__set_direction(crossed, {1, 0, 0});
    const tag_t follower = DIRR_create_extract(part.Tag(), SO_update_within_modeling, crossed, NULL_TAG);
    DIRR__set_direction(crossed, {0, 1, 0});
    EXPECT_FALSE(DIRR_flip_direction(follower));
    ExpectNear3(DIRR_ask_direction(follower), 1, 0, 0, kExact);
}

TEST_F(DirectionDefinitions, ExtractedDirectionsFollowTheirParentThroughFrames) {
    const tag_t parent = Plain({1, 2, 3}, {0, 0, 1});
    const tag_t plain = DIRR_create_extract(part.Tag(), SO_update_within_modeling, parent, NULL_TAG);
    ExpectNear3(DIRR_ask_point(plain), 1, 2, 3, kExact);
    ExpectNear3(DIRR_ask_direction(plain), 0, 0, 1, kExact);

    // The reversal: -d at -p in the newer and in the older anchor formula.
    const tag_t reversed = DIRR_reverse_dirr(part.Tag(), SO_update_within_modeling, parent);
    ASSERT_TRUE(DIRR_is_of_subclass(reversed, DIRR_extract_parmsClassId));
    ExpectNear3(DIRR_ask_point(reversed), -1, -2, -3, kClose);
    ExpectNear3(DIRR_ask_direction(reversed), 0, 0, -1, kClose);
    SO_set_version_gates(reversed, SO_VERSION_CURRENT & ~SO_VERSION_QV6);
    EXPECT_EQ(SO_ask_parms(reversed)->update_so(SO_update_mode_initial), SO_update_changed);
    ExpectNear3(DIRR_ask_point(reversed), -1, -2, -3, kClose);
    ExpectNear3(DIRR_ask_direction(reversed), 0, 0, -1, kClose);

    // Scale 2: the vector stays unit; the newer anchor multiplies R p by 2, the
    // older divides by w = 2.
    const tag_t doubled = Frame({10, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2.0);
    const tag_t scaled = DIRR_create_extract(part.Tag(), SO_update_within_modeling, parent, doubled);
    ExpectNear3(DIRR_ask_point(scaled), 12, 4, 6, kClose);
    ExpectNear3(DIRR_ask_direction(scaled), 0, 0, 1, kClose);
    SO_set_version_gates(scaled, SO_VERSION_CURRENT & ~SO_VERSION_QV6);
    SO_ask_parms(scaled)->update_so(SO_update_mode_initial);
    ExpectNear3(DIRR_ask_point(scaled), 5.5, 1, 1.5, kClose);
    ExpectNear3(DIRR_ask_direction(scaled), 0, 0, 1, kClose);
    // A direction moved in place by the same frame keeps the homogeneous division,
    // so it lands where the older extraction does, not where a new one does.
    const tag_t moved = Plain({1, 2, 3}, {0, 0, 1});
    const MTX4_s frame = XFORM_ask_xform(doubled);
    DIRR_transform_forced(moved, &frame);
    ExpectNear3(DIRR_ask_point(moved), 5.5, 1, 1.5, kClose);
    // A slanted vector keeps its slant: every component is scaled alike before
    // the vector is unitised.
    const tag_t slantedParent = Plain({1, 2, 3}, {0.6, 0, 0.8});
    const tag_t slanted = DIRR_create_extract(part.Tag(), SO_update_within_modeling, slantedParent, doubled);
    const double along[3] = {0.6, 0, 0.8};
    double carried[3];
    MTX4_transform_vector(&frame, along, carried);
    const double length = std::sqrt(carried[0] * carried[0] + carried[1] * carried[1] + carried[2] * carried[2]);
    ExpectNear3(DIRR_ask_direction(slanted), carried[0] / length, carried[1] / length, carried[2] / length, kClose);
    // A transform that is no transform is refused.
    EXPECT_EQ(CodeOf([&] { DIRR_create_extract(part.Tag(), SO_update_within_modeling, slantedParent, slantedParent); }),
              DIRR_ERR_INVALID_INPUT);

    // A parent vector too short to unitise stays as it is: the update writes it
    // and succeeds; with checking on, the unit-length assertion of the update stops it.
    const tag_t vanishing = Plain({0, 0, 0}, {0, 0, 1});
    const tag_t follower = DIRR_create_extract(part.Tag(), SO_update_within_modeling, vanishing, doubled);
    DIRR__set_direction(vanishing, {0, 0, 1e-11});
    if (MACH__checking_level > 0) {
        EXPECT_EQ(CodeOf([&] { SO_ask_parms(follower)->update_so(SO_update_mode_initial); }),
                  Error::kAssertionFailedCode);
    } else {
        EXPECT_EQ(SO_ask_parms(follower)->update_so(SO_update_mode_initial), SO_update_changed);
        ExpectNear3(DIRR_ask_direction(follower), 0, 0, 2e-11, 1e-24);
    }

    // A parent that is no direction fails the update; the stored values stay, and
    // no checking level asserts on them.
    static_cast<DIRR_extract_parms*>(SO_ask_parms(scaled))->SetDir(PlainPoint(0, 0, 0));
    EXPECT_EQ(SO_ask_parms(scaled)->update_so(SO_update_mode_normal), SO_update_failed);
    ExpectNear3(DIRR_ask_point(scaled), 5.5, 1, 1.5, kClose);
    const tag_t orphan = Unevaluated(DIRR_extract_parmsClassId);
    EXPECT_EQ(SO_ask_parms(orphan)->update_so(SO_update_mode_initial), SO_update_failed);
    ExpectNear3(DIRR_ask_direction(orphan), 0, 0, 0, kExact);

    EXPECT_EQ(CodeOf([&] { DIRR_reverse_dirr(part.Tag(), SO_update_within_modeling, PlainPoint(0, 0, 0)); }),
              DIRR_ERR_NOT_A_DIRECTION);
}

// A flip hands the direction to the update again: an older direction keeps its
// version gates, and with them its anchor formula.
TEST_F(DirectionDefinitions, FlipKeepsTheFormulaOfAnOlderExtractedDirection) {
    const tag_t parent = Plain({1, 2, 3}, {0, 0, 1});
    const tag_t doubled = Frame({10, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2.0);
    const tag_t older = DIRR_create_extract(part.Tag(), SO_update_within_modeling, parent, doubled);
    SO_set_version_gates(older, SO_VERSION_CURRENT & ~SO_VERSION_QV6);
    SO_ask_parms(older)->update_so(SO_update_mode_initial);
    ExpectNear3(DIRR_ask_point(older), 5.5, 1, 1.5, kClose);
    EXPECT_TRUE(DIRR_flip_direction(older));
    EXPECT_FALSE(SO_is_qv6_version_set(older));
    ExpectNear3(DIRR_ask_point(older), 5.5, 1, 1.5, kClose);
    ExpectNear3(DIRR_ask_direction(older), 0, 0, -1, kClose);
}

TEST_F(DirectionDefinitions, ReversalAndFlipAreUndoneAndAnExtractedCopyReadsTheParentsCopy) {
    const tag_t parent = Plain({1, 2, 3}, {0, 0, 1});
    const tag_t line = Unevaluated(DIRR_line_parmsClassId);
    const std::size_t objects = OM_ask_object_count();
    const OM_undo_mark_t mark = OM_set_undo_mark();
    DIRR_reverse_dirr(part.Tag(), SO_update_within_modeling, parent);
    DIRR_flip_direction(line);
    DIRR_flip_direction(parent);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(OM_ask_object_count(), objects);
    EXPECT_FALSE(DIRR_is_flipped(line));
    ExpectNear3(DIRR_ask_direction(parent), 0, 0, 1, kExact);

    const tag_t extracted = DIRR_create_extract(part.Tag(), SO_update_within_modeling, parent, NULL_TAG);
    const tag_t parentCopy = Plain({1, 2, 3}, {0, 0, 1});
    CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), parent, parentCopy);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, extracted, &copy), 0);
    CMCP_delete_closure(closure);
    ASSERT_TRUE(DIRR_is_of_subclass(copy, DIRR_extract_parmsClassId));
    EXPECT_EQ(static_cast<DIRR_extract_parms*>(Parms(copy))->ask_direction(), parentCopy);
    ExpectNear3(DIRR_ask_point(copy), 1, 2, 3, kExact);
    ExpectNear3(DIRR_ask_direction(copy), 0, 0, 1, kExact);
}

TEST_F(DirectionDefinitions, CopyOfTheSingleParentKinds) {
    struct Case {
        SingleParent kind;
        int parentNotCopied;
        int baseFailed, baseFailedAnswer;  // 670001: the base's own code (no paste to copy in)
    };
    const Case cases[] = {{kConic, 674419, 674473, 670001},         {kSurface, 674424, 674474, 674474},
                          {kNormalAtPoint, 674424, 674474, 674474}, {kLine, 674416, 674416, 670001},
                          {kPlane, 674413, 674478, 670001},         {kOnCurve, 674413, 674476, 670001},
                          {kOnFace, 674413, 674477, 670001}};
    for (const Case& c : cases) {
        {
            // The base copy fails (no closure is handed to it): the kind's code is
            // registered with the paste, and the base's code or the kind's answered.
            const tag_t dirr = Unevaluated(*c.kind.classId), target = Unevaluated(*c.kind.classId);
            c.kind.setParent(Parms(dirr), PlainPoint(0, 0, 0));
            CMCP_closure* open = CMCP_create_closure(false);
            EXPECT_EQ(Parms(dirr)->copy(dirr, nullptr, target), c.baseFailedAnswer) << c.kind.name;
            const auto failures = CMCP_ask_paste_failures(open);
            ASSERT_FALSE(failures.empty()) << c.kind.name;
            EXPECT_EQ(failures.front().code, c.baseFailed) << c.kind.name;
            EXPECT_EQ(failures.front().object, dirr) << c.kind.name;
            EXPECT_EQ(failures.front().copy, target) << c.kind.name;
            CMCP_delete_closure(open);
        }
        for (int reversed : {0, 1}) {
            const tag_t parent = PlainPoint(0, 0, 0), parentCopy = PlainPoint(1, 0, 0);
            const tag_t dirr = Unevaluated(*c.kind.classId);
            c.kind.setParent(Parms(dirr), parent);
            const double pick[3] = {0, 0, 0};
            CMCP_set_object_pick_point(parent, parentCopy, pick, reversed);
            CMCP_closure* closure = CMCP_create_closure(false);
            OM_insert_into_tag_map(CMCP_ask_copy_map(closure), parent, parentCopy);
            tag_t copy = NULL_TAG;
            ASSERT_EQ(CMCP_copy_object(closure, dirr, &copy), 0) << c.kind.name;
            ASSERT_TRUE(SO_is_so(copy)) << c.kind.name;
            EXPECT_EQ(c.kind.parent(Parms(copy)), parentCopy) << c.kind.name;
            EXPECT_EQ(c.kind.flip(Parms(copy)), reversed == 1) << c.kind.name;
            EXPECT_TRUE(CMCP_ask_paste_failures(closure).empty()) << c.kind.name;
            CMCP_delete_closure(closure);
            CMCP_clear_object_pick_points();
        }
        // Without a copy of the parent the copy fails with its own code; so does
        // one without a parent at all, except a face axis (below).
        for (const bool withParent : {true, false}) {
            const tag_t dirr = Unevaluated(*c.kind.classId);
            if (withParent) c.kind.setParent(Parms(dirr), PlainPoint(0, 0, 0));
            const bool faceAxis = c.kind.classId == &DIRR_axis_of_surface_parmsClassId ||
                                  c.kind.classId == &DIRR_nor_to_surf_pt_parmsClassId;
            if (!withParent && faceAxis) continue;
            CMCP_closure* closure = CMCP_create_closure(false);
            tag_t copy = NULL_TAG;
            EXPECT_EQ(CMCP_copy_object(closure, dirr, &copy), c.parentNotCopied) << c.kind.name << withParent;
            const auto failures = CMCP_ask_paste_failures(closure);
            ASSERT_FALSE(failures.empty()) << c.kind.name;
            EXPECT_EQ(failures.front().code, c.parentNotCopied) << c.kind.name << withParent;
            EXPECT_EQ(failures.front().object, dirr) << c.kind.name;
            CMCP_delete_closure(closure);
        }
    }
    // A face axis without its face fails as a failed base copy.
    const tag_t faceless = Unevaluated(DIRR_axis_of_surface_parmsClassId);
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, faceless, &copy), 674474);
    CMCP_delete_closure(closure);
}

TEST_F(DirectionDefinitions, ParentReplacementReversesWhereTheReplacementRunsBackwards) {
    // Recorded as running backwards (1), along (0), or not recorded at all (-1).
    for (const int reversed : {1, 0, -1})
        for (const SingleParent& kind : {kConic, kSurface, kNormalAtPoint, kLine, kPlane, kOnFace, kOnCurve}) {
            const tag_t parent = PlainPoint(0, 0, 0), replacement = PlainPoint(1, 0, 0);
            const tag_t dirr = Unevaluated(*kind.classId);
            kind.setParent(Parms(dirr), parent);
            const double pick[3] = {0, 0, 0};
            if (reversed >= 0) CMCP_set_object_pick_point(parent, replacement, pick, reversed);
            OM_tag_map* map = OM_create_tag_map();
            OM_insert_into_tag_map(map, parent, replacement);
            EXPECT_EQ(Parms(dirr)->replace_parents(map), 0) << kind.name;
            OM_delete_tag_map(map);
            CMCP_clear_object_pick_points();
            EXPECT_EQ(kind.parent(Parms(dirr)), replacement) << kind.name;
            // The curve direction keeps the base's replacement: its flip stays.
            EXPECT_EQ(kind.flip(Parms(dirr)), reversed == 1 && kind.classId != &DIRR_on_curve_parmsClassId)
                << kind.name << " " << reversed;
        }
}

TEST_F(DirectionDefinitions, NavigatorShowsTheParent) {
    OM::Object* folder = TAG_ask_pointer_of_tag(part.Tag());
    for (const SingleParent& kind :
         {kConic, kSurface, kNormalAtPoint, kLine, kPlane, kOnCurve, kOnCurveAtPoint, kOnFace}) {
        const tag_t parent = PlainPoint(0, 0, 0);
        const tag_t dirr = Unevaluated(*kind.classId);
        Parms(dirr)->get_navigator_substructure(folder);
        EXPECT_TRUE(DOCUNAV_ask_objects_of_folder(folder).empty()) << kind.name;  // no parent yet
        kind.setParent(Parms(dirr), parent);
        OM::TagToPointer<SO>(dirr)->get_navigator_substructure(folder);
        const std::vector<tag_t> expected = kind.classId == &DIRR_on_surf_parmsClassId ? std::vector<tag_t>{}
                                                                                       : std::vector<tag_t>{parent};
        EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), expected) << kind.name;
        DOCUNAV_clear_folder(folder);
    }
}

TEST_F(DirectionDefinitions, DirectorOfADirectionOrAnAxis) {
    const tag_t dirr = Plain({1, 2, 3}, {0, 1, 0});
    const tag_t axis = AXIS_create_doubles(part.Tag(), SO_update_within_modeling, {4, 5, 6}, {0, 0, 1});
    DIRR_director* director = DIRR_directorFactory::dirr_director(dirr, TAG_ask_pointer_of_tag(dirr));
    EXPECT_EQ(director->ask_director(), dirr);
    EXPECT_EQ(PART_ask_part_of_object(OM_ask_object_tag(director)), part.Tag());
    Math::Point3 p{};
    Math::Vector3 d{};
    director->ask_direction(&p, &d);
    ExpectNear3(p, 1, 2, 3, kExact);
    ExpectNear3(d, 0, 1, 0, kExact);
    director->set_director(axis);
    director->ask_direction(&p, &d);
    ExpectNear3(p, 4, 5, 6, kExact);
    ExpectNear3(d, 0, 0, 1, kExact);
    // Anything else leaves the caller's values as they were.
    for (const tag_t other : {PlainPoint(7, 7, 7), NULL_TAG}) {
        director->set_director(other);
        director->ask_direction(&p, &d);
        ExpectNear3(p, 4, 5, 6, kExact);
        ExpectNear3(d, 0, 0, 1, kExact);
    }
    director->set_pending_status(true);
    EXPECT_FALSE(director->ask_pending_status());
}

TEST_F(DirectionDefinitions, DefinitionsSurviveSaveAndLoad) {
    const tag_t parent = Plain({1, 2, 3}, {0, 0, 1});
    DIRR_reverse_dirr(part.Tag(), SO_update_within_modeling, parent);
    const tag_t line = Unevaluated(DIRR_line_parmsClassId);
    DIRR_flip_direction(line);
    RM_set_out_of_date_state(line, false);  // nothing evaluates a line direction yet

    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    tag_t state = NULL_TAG, plain = NULL_TAG, extracted = NULL_TAG, flipped = NULL_TAG;
    RM_cycle_entities_by_type(loaded, DIRR_ENTITY_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, DIRR_ENTITY_TYPE, &state)) {
        if (!SO_is_so(t))
            plain = t;
        else if (DIRR_is_of_subclass(t, DIRR_extract_parmsClassId))
            extracted = t;
        else if (DIRR_is_of_subclass(t, DIRR_line_parmsClassId))
            flipped = t;
    }
    ASSERT_NE(plain, NULL_TAG);
    ASSERT_NE(extracted, NULL_TAG);
    ASSERT_NE(flipped, NULL_TAG);
    EXPECT_TRUE(DIRR_is_flipped(flipped));
    ExpectNear3(DIRR_ask_point(extracted), -1, -2, -3, kClose);
    EXPECT_EQ(static_cast<DIRR_extract_parms*>(SO_ask_parms(extracted))->ask_direction(), plain);

    // The loaded extracted direction still follows, and still reverses its parent.
    DIRR_set_point(plain, {0, 0, 1});
    UPDATE_log_entity_changed(plain);
    UPDATE_do_update();
    ExpectNear3(DIRR_ask_point(extracted), 0, 0, -1, kClose);
    EXPECT_TRUE(DIRR_flip_direction(extracted));
    ExpectNear3(DIRR_ask_direction(plain), 0, 0, -1, kExact);
    ExpectNear3(DIRR_ask_direction(extracted), 0, 0, 1, kClose);
}
