// Assembly-context frames in a three-level assembly whose placements do not
// commute and whose parts differ in units: the frame carries a part occurrence's
// geometry into another part and follows a move; contexts are shared and
// counted; paths of one side only; the checks of requested paths; refused
// creators leave nothing behind; a frame whose context is gone answers nothing;
// a stale context, a deleted instance and an unloaded component.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/om_refcache.h"
#include "core/interpart.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/so.h"
#include "docu/stub_link_hooks.h"
#include "docu/update.h"
#include "docusolid/section_loops.h"
#include "docusolid/sorted_collector.h"
#include "instances/component_pattern.h"
#include "instances/link_context.h"
#include "instances/assembly_paths.h"
#include "instances/occ.h"
#include "instances/positions.h"
#include "numera/mtx.h"
#include "rulelink/klink.h"
#include "testsupport/assembly.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/expect.h"
#include "timeline/assembly_cuts.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "timeline/refs.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/assy_context_xform.h"
#include "xforms/link_context_factory.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"
#include "assy_context_fixture.h"

using namespace Orvo;
using Orvo::Assy::Core::InterPartLinkContextFactory;
using testsupport::CodedRefusalCase;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::RaisedText;

namespace {

using namespace assy_context_fixture;
constexpr double kClose = 1e-9;
constexpr int kOutsideOrNoParent = 650004;

// L2 (inches) seen from L1 (mm): the frame maps (1, 2, 3) inches of L2, scaled
// into millimetres, to (18.8, -40.8, 50.8) in L1; a second frame of the pair
// shares the context; after S2 moves, an update places it as the occurrence
// transforms do.
TEST_F(AssyContextFrames, CarriesGeometryAcrossTheAssemblyAndFollowsAMove) {
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    ASSERT_TRUE(XFORM_is_assy_context_xform(xform));
    EXPECT_EQ(PART_ask_part_of_object(xform), a);
    const P3 scaled{25.4, 50.8, 76.2};
    ExpectNear3(Map(XFORM_ask_xform(xform), scaled).data(), 18.8, -40.8, 50.8, kClose);
    EXPECT_EQ(PathEntries(XFORM_ask_up_ipath(xform)), (Path{l1InS1, s1InA}));
    EXPECT_EQ(PathEntries(XFORM_ask_down_ipath(xform)), (Path{l2InS2, s2InA}));
    EXPECT_EQ(XFORM_assy_context_ask_top_of_down_path(xform), s2InA);
    EXPECT_EQ(XFORM_map_part_occurrence(xform, l1Occ), l2Occ);
    EXPECT_EQ(XFORM_reverse_map_part_occurrence(xform, l2Occ), l1Occ);
    EXPECT_TRUE(XFORM_assy_context_is_fully_loaded(xform));

    // The same pair again: the same context, counted twice.
    const tag_t twin = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    EXPECT_NE(twin, xform);
    EXPECT_TRUE(XFORM_do_xforms_correspond(xform, twin));
    EXPECT_EQ(ContextOf(xform)->GetReferenceCount(), 2);
    EXPECT_EQ(ContextsOfA(), 1);
    int count = 0;
    tag_t* users = nullptr;
    XFORM_ask_xforms_using_instance(l2InS2, &count, &users);
    EXPECT_EQ(std::vector<tag_t>(users, users + count), (std::vector<tag_t>{xform, twin}));
    SM_free(users);
    // To an occurrence of an object of L2: the pair of L2's part occurrence, so the same context.
    const tag_t throughObject =
        XFORM_assy_context_parms_create(l1Occ, OCC_establish_occurrence(l2Occ, DumbFrame(l2)), SO_update_within_modeling);
    EXPECT_EQ(XFORM_ask_assy_context_of_xform(throughObject), XFORM_ask_assy_context_of_xform(xform));

    // S2 turned about Z and moved: the frame follows at the next update.
    double m[16];
    testsupport::TurnZ(0, 250, 40, m);
    OCC_set_instance_transform(s2InA, m);
    ContextOf(xform)->UpdateTransformation();
    UPDATE_log_object_to_update(ContextOf(xform));
    UPDATE_log_entity_to_update(xform);
    UPDATE_do_update();
    const P3 want = ByHand(l2Occ, l1Occ, scaled);
    ExpectNear3(Map(XFORM_ask_xform(xform), scaled).data(), want[0], want[1], want[2], kClose);
}

// One side only: from S1 to an object of A itself an up path alone; from no part
// occurrence to L2's occurrence a down path alone; a root gives no frame; an
// object outside the assembly is refused.
TEST_F(AssyContextFrames, PathsOfOneSide) {
    const tag_t ofA = DumbFrame(a);
    const tag_t upOnly = XFORM_assy_context_parms_create(s1Occ, ofA, SO_update_within_modeling);
    EXPECT_EQ(PathEntries(XFORM_ask_up_ipath(upOnly)), (Path{s1InA}));
    EXPECT_EQ(PathEntries(XFORM_ask_down_ipath(upOnly)), Path{});
    // A's point (10, 0, 0) is S1's origin: S1's frame sees it at its origin.
    ExpectNear3(Map(XFORM_ask_xform(upOnly), {10, 0, 0}).data(), 0, 0, 0, kClose);

    const tag_t downOnly = XFORM_assy_context_parms_create_allowing_stubs(l2Occ, SO_update_within_modeling);
    EXPECT_EQ(PART_ask_part_of_object(downOnly), a);
    EXPECT_EQ(PathEntries(XFORM_ask_up_ipath(downOnly)), Path{});
    EXPECT_EQ(PathEntries(XFORM_ask_down_ipath(downOnly)), (Path{l2InS2, s2InA}));
    EXPECT_EQ(ContextOf(downOnly)->GetLinkUsageType(), 0);
    // To an occurrence of an object of L2: the path of L2's part occurrence.
    const tag_t throughObject = XFORM_assy_context_parms_create_allowing_stubs(
        OCC_establish_occurrence(l2Occ, DumbFrame(l2)), SO_update_within_modeling);
    EXPECT_EQ(PathEntries(XFORM_ask_down_ipath(throughObject)), (Path{l2InS2, s2InA}));
    const P3 want = ByHand(l2Occ, root, {25.4, 0, 0});
    ExpectNear3(Map(XFORM_ask_xform(downOnly), {25.4, 0, 0}).data(), want[0], want[1], want[2], kClose);

    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(XFORM_assy_context_parms_create_allowing_stubs(root, SO_update_within_modeling), NULL_TAG);
    // An object that is no occurrence: none (an assertion when checking).
    if (MACH__checking_level == 0) {
        EXPECT_EQ(XFORM_assy_context_parms_create_allowing_stubs(ofA, SO_update_within_modeling), NULL_TAG);
    }
    EXPECT_EQ(OM_ask_object_count(), objects);

    EXPECT_TRUE(XFORM_assy_context_parms_is_valid_for_creation(l1Occ, l2Occ, SO_update_within_modeling, false));
    EXPECT_FALSE(XFORM_assy_context_parms_is_valid_for_creation(l1Occ, l2Occ, SO_update_within_modeling, true));
    EXPECT_FALSE(
        XFORM_assy_context_parms_is_valid_for_creation(s1Occ, DumbFrame(l2), SO_update_within_modeling, false));
    EXPECT_FALSE(XFORM_assy_context_parms_is_valid_for_creation(NULL_TAG, ofA, SO_update_within_modeling, false));
    EXPECT_TRUE(XFORM_assy_context_parms_is_valid_for_creation(NULL_TAG, l2Occ, SO_update_within_modeling, false));
    // An occurrence of an object is judged by its part occurrence; an object of the
    // assembly itself is valid from a part occurrence of it, unless stubs are allowed.
    const tag_t ofL2Occ = OCC_establish_occurrence(l2Occ, DumbFrame(l2));
    EXPECT_TRUE(XFORM_assy_context_parms_is_valid_for_creation(l1Occ, ofL2Occ, SO_update_within_modeling, false));
    EXPECT_TRUE(XFORM_assy_context_parms_is_valid_for_creation(s1Occ, ofA, SO_update_within_modeling, false));
    EXPECT_FALSE(XFORM_assy_context_parms_is_valid_for_creation(s1Occ, ofA, SO_update_within_modeling, true));
}

// Every refused creator leaves no frame, no context and no changed count: two
// occurrences of unrelated assemblies (3885003 from both creators, a condition a
// user can reach), a source part occurrence of another part than the prototype's
// (3885002), a prototype outside the assembly (3885004, 650004), stubs where the
// path cannot hold them (3885001).
TEST_F(AssyContextFrames, RefusedCreatorsLeaveNothing) {
    const tag_t shared = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    XFORM_assy_context* context = ContextOf(shared);
    const tag_t b = Part("acx_b.prt", PART_UNITS_MM);
    double m[16];
    testsupport::Move(0, 0, 9, m);
    OCC_create_instance(b, l2, m, "L2 in B");
    const tag_t bRoot = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(b));
    const tag_t l2InB = OCC_ask_children_of_part_occ(bRoot).front();
    const tag_t ofL1 = DumbFrame(l1), ofL2 = DumbFrame(l2);
    auto state = [&] { return std::vector<double>{double(context->GetReferenceCount()), double(ContextsOfA())}; };
    const std::vector<CodedRefusalCase> cases = {
        {"unrelated assemblies", XFORM_ERR_NO_COMMON_PARENT,
         [&] { XFORM_assy_context_parms_create(l1Occ, l2InB, SO_update_within_modeling); }, state},
        {"unrelated assemblies, from part occurrences", XFORM_ERR_NO_COMMON_PARENT,
         [&] { CreateAssyContextParmsFromPartOccs(l1Occ, l2InB, ofL2, SO_update_within_modeling); }, state},
        {"source of another part than the prototype", XFORM_ERR_INVALID_INPUT,
         [&] { CreateAssyContextParmsFromPartOccs(l1Occ, l2Occ, ofL1, SO_update_within_modeling); }, state},
        {"prototype outside the assembly", XFORM_ERR_OUT_OF_ASSEMBLY,
         [&] { CreateAssyContextParmsFromPartOccs(l1Occ, NULL_TAG, ofL2, SO_update_within_modeling); }, state},
        {"object outside the assembly", kOutsideOrNoParent,
         [&] { XFORM_assy_context_parms_create(s1Occ, ofL2, SO_update_within_modeling); }, state},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
    // The text names both part occurrences.
    const std::string text = RaisedText(
        XFORM_ERR_NO_COMMON_PARENT, [&] { XFORM_assy_context_parms_create(l1Occ, l2InB, SO_update_within_modeling); });
    EXPECT_EQ(text, "Failed to find a common parent for part occurrences " + std::to_string(l1Occ) + " and " +
                        std::to_string(l2InB));
}

// From part occurrences: a missing side (0 or a root) gives the path of the other
// side alone; both missing or equal gives nothing.
TEST_F(AssyContextFrames, FromPartOccurrences) {
    const tag_t ofL2 = DumbFrame(l2), ofA = DumbFrame(a);
    const tag_t both = CreateAssyContextParmsFromPartOccs(l1Occ, l2Occ, ofL2, SO_update_within_modeling);
    EXPECT_EQ(PathEntries(XFORM_ask_down_ipath(both)), (Path{l2InS2, s2InA}));
    EXPECT_EQ(PathEntries(XFORM_ask_up_ipath(both)), (Path{l1InS1, s1InA}));
    const tag_t downOnly = CreateAssyContextParmsFromPartOccs(root, l2Occ, ofL2, SO_update_within_modeling);
    EXPECT_EQ(PathEntries(XFORM_ask_up_ipath(downOnly)), Path{});
    // No from at all: the source's full path alone, in the part holding the source.
    const tag_t noFrom = CreateAssyContextParmsFromPartOccs(NULL_TAG, l2Occ, ofL2, SO_update_within_modeling);
    EXPECT_EQ(PART_ask_part_of_object(noFrom), a);
    EXPECT_EQ(PathEntries(XFORM_ask_up_ipath(noFrom)), Path{});
    EXPECT_EQ(PathEntries(XFORM_ask_down_ipath(noFrom)), (Path{l2InS2, s2InA}));
    const tag_t upOnly = CreateAssyContextParmsFromPartOccs(l1Occ, NULL_TAG, ofA, SO_update_within_modeling);
    EXPECT_EQ(PathEntries(XFORM_ask_up_ipath(upOnly)), (Path{l1InS1, s1InA}));
    EXPECT_EQ(CreateAssyContextParmsFromPartOccs(root, NULL_TAG, ofA, SO_update_within_modeling), NULL_TAG);
    EXPECT_EQ(CreateAssyContextParmsFromPartOccs(l2Occ, l2Occ, ofL2, SO_update_within_modeling), NULL_TAG);
}

// The checks of requested paths, before anything is looked up or made.
TEST_F(AssyContextFrames, RequestedPathsAreChecked) {
    // An instance that is no longer there stands for one that is not loaded.
    double m[16];
    testsupport::Move(0, 0, 1, m);
    const tag_t gone = OCC_create_instance(s2, l2, m, "gone");
    OM_delete_object(TAG_ask_pointer_of_tag(gone));
    // Each refusal names its tags in its own order (a part is the parent of the
    // instances it holds and the child of those that place it): the whole text
    // is compared.
    const auto text = [](const char* format, tag_t first, tag_t second) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, format, first, second);
        return std::string(buffer);
    };
    struct Case {
        const char* what;
        Path up, down;
        std::string refusal;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"a down path alone that chains", {}, {l2InS2, s2InA}, ""},
        // L1 sits in S1, and S2 (not S1) is what S2InA places.
        {"an up path that does not chain",
         {l1InS1, s2InA},
         {},
         text("Invalid upward path %u is not the child of instance %u", s1, s2InA)},
        // The up path ends in A; L2InS2 sits in S2.
        {"a down top that does not start at the up top",
         {l1InS1, s1InA},
         {l2InS2},
         text("Invalid downward path instance %u is not the child of %u", l2InS2, a)},
        // S2InA places S2; L1InS1 sits in S1.
        {"a down path that does not chain",
         {},
         {l1InS1, s2InA},
         text("Invalid downward path %u is not the parent of instance %u", s2, l1InS1)},
        {"identical paths", {l1InS1, s1InA}, {l1InS1, s1InA}, "Identical up and down paths in XFORM_assy_context\n"},
        // S1InA sits in A, and L1InS1 places L1, not A.
        {"the same instances in another order",
         {s1InA, l1InS1},
         {l1InS1, s1InA},
         text("Invalid upward path %u is not the child of instance %u", a, l1InS1)},
        {"an unloaded up entry: the tops are not compared", {l1InS1, gone}, {l2InS2}, ""},
        {"an unloaded down top is not compared with the up top", {l1InS1, s1InA}, {l2InS2, gone}, ""},
        {"no paths at all", {}, {}, ""},
        {"a pair with an unloaded entry is not compared", {}, {l1InS1, gone, s2InA}, ""},
    };
    for (const Case& c : cases) {
        // Paths as requested (unloaded entries included).
        OCC_instance_path_ptr up(c.up.empty() ? nullptr : new OCC_instance_path{c.up});
        OCC_instance_path_ptr down(new OCC_instance_path{c.down});
        const std::string checked = testsupport::TextOf(
            [&] { InterPartLinkContextFactory::ValidateContextPaths(up.get(), down.get()); });
        EXPECT_EQ(checked, c.refusal) << c.what;
        if (c.refusal.empty()) continue;
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(CodeOf([&] { InterPartLinkContextFactory::Establish(a, up.get(), down.get(), NULL_TAG, 3); }),
                  XFORM_ERR_INVALID_INPUT)
            << c.what;
        EXPECT_EQ(OM_ask_object_count(), objects) << c.what;
    }
    // Checking builds stop at any loaded entry that is no instance: in the up
    // path, at the top of the down path, in its middle, at its bottom, and the
    // only entry of a down path without up path.
    {
        const std::pair<Path, Path> notInstances[] = {
            {{s2, s1InA}, {}},         {{l1InS1, s1InA}, {s2}}, {{}, {l1InS1, s2}},
            {{}, {l2InS2, s2, s2InA}}, {{}, {s2, s2InA}},       {{}, {s2}},
        };
        testsupport::CheckingLevel checking(1);
        for (const auto& [upEntries, downEntries] : notInstances) {
            OCC_instance_path_ptr up(upEntries.empty() ? nullptr : new OCC_instance_path{upEntries});
            OCC_instance_path_ptr down(new OCC_instance_path{downEntries});
            const std::string raised = testsupport::RaisedText(
                OM::kBadObjectError, [&] { InterPartLinkContextFactory::ValidateContextPaths(up.get(), down.get()); });
            EXPECT_EQ(raised.rfind("Tag " + std::to_string(s2) + " ", 0), 0u) << raised;
            EXPECT_NE(raised.find("OCC_instance"), std::string::npos) << raised;
        }
    }
    // With checking off no entry is checked as an instance: a down path of one
    // loaded part, which no chaining rule compares, passes.
    {
        testsupport::CheckingLevel unchecked(0);
        OCC_instance_path_ptr down(new OCC_instance_path{Path{s2}});
        EXPECT_EQ(testsupport::TextOf([&] { InterPartLinkContextFactory::ValidateContextPaths(nullptr, down.get()); }),
                  "");
    }
    // A request checks its up path as the up path: an unloaded up entry spares the
    // comparison of the tops, so the request gets as far as the context, which
    // cannot take stubs without a transform.
    {
        OCC_instance_path_ptr up(new OCC_instance_path{Path{gone, s1InA}});
        OCC_instance_path_ptr down(new OCC_instance_path{Path{l2InS2}});
        EXPECT_EQ(CodeOf([&] { InterPartLinkContextFactory::Establish(a, up.get(), down.get(), NULL_TAG, 3); }),
                  XFORM_ERR_UNLOADED_OBJECT);
    }
    // The link usage type is set on the context established.
    OCC_instance_path_ptr down(OCC_build_ipath_of_instances(1, &s2InA));
    EXPECT_EQ(InterPartLinkContextFactory::Establish(a, nullptr, down.get(), NULL_TAG, 3)->GetLinkUsageType(), 3);
}

// Entries that are not loaded (here stubs of a closed part) are not checked as
// instances, even by checking builds: the path is accepted.
TEST_F(AssyContextFrames, StubEntriesAreNotCheckedAsInstances) {
    XFORM_assy_context* context = ContextOf(XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling));
    ASSERT_EQ(context->GetDownPathStoredElem(0), l2InS2);
    PART_save(s2, files[2].c_str());
    PART_close(s2);
    // The context now holds a stub in place of the closed part's instance.
    const tag_t stub = context->GetDownPathStoredElem(0);
    ASSERT_TRUE(TAG_ask_pointer_of_tag(stub) && !TAG_ask_tag_loaded(stub));
    testsupport::CheckingLevel checking(1);
    OCC_instance_path_ptr up(new OCC_instance_path{Path{l1InS1, s1InA}});
    OCC_instance_path_ptr down(new OCC_instance_path{Path{stub, s2InA}});
    EXPECT_EQ(testsupport::TextOf([&] { InterPartLinkContextFactory::ValidateContextPaths(up.get(), down.get()); }),
              "");
}

// Without a first occurrence only an occurrence can be placed: anything else
// makes no frame, and checking builds stop at it.
TEST_F(AssyContextFrames, WithoutAFirstOccurrenceOnlyAnOccurrenceIsPlaced) {
    const tag_t plain = DumbFrame(a);
    {
        testsupport::CheckingLevel unchecked(0);
        EXPECT_EQ(XFORM_assy_context_parms_create(NULL_TAG, plain, SO_update_within_modeling), NULL_TAG);
    }
    testsupport::CheckingLevel checking(1);
    EXPECT_NE(
        testsupport::RaisedText(Orvo::Error::kAssertionFailedCode,
                                [&] { XFORM_assy_context_parms_create(NULL_TAG, plain, SO_update_within_modeling); })
            .find("OCC_is_occurrence(referenced_object)"),
        std::string::npos);
}

// Without a first occurrence, to a part occurrence below a closed component (its
// down path holds a stub): the creator that does not allow stubs refuses (3885001)
// and makes nothing.
TEST_F(AssyContextFrames, DownPathThroughAClosedComponentNeedsStubs) {
    PART_save(s2, files[2].c_str());
    PART_close(s2);
    ASSERT_FALSE(TAG_ask_tag_loaded(l2InS2));
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { XFORM_assy_context_parms_create(NULL_TAG, l2Occ, SO_update_within_modeling); }),
              XFORM_ERR_UNLOADED_OBJECT);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// A frame whose path holds a suppressed component is inactive (flag value 4);
// the flags are only ever added to. Showing the component again makes it active.
TEST_F(AssyContextFrames, AFrameThroughASuppressedComponentIsInactive) {
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    int flags = 1;
    EXPECT_FALSE(XFORM_is_xform_inactive(xform, &flags));
    EXPECT_EQ(flags, 1);
    CONFG_set_component_suppressed(CONFG_ask_default_configuration(s2), l2InS2, true);
    EXPECT_TRUE(XFORM_is_xform_inactive(xform, &flags));
    EXPECT_EQ(flags, 1 | 4);
    CONFG_set_component_suppressed(CONFG_ask_default_configuration(s2), l2InS2, false);
    flags = 0;
    EXPECT_FALSE(XFORM_is_xform_inactive(xform, &flags));
    EXPECT_EQ(flags, 0);
}

// Once its context is deleted the frame lets go of it: every query answers 0,
// null or false, and its update fails without touching its values. A deleted
// frame gives its context one user less.
TEST_F(AssyContextFrames, AFrameWithoutContextAnswersNothing) {
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    const tag_t twin = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    XFORM_assy_context* context = ContextOf(xform);
    OM_delete_object(TAG_ask_pointer_of_tag(twin));
    EXPECT_EQ(context->GetReferenceCount(), 1);

    const MTX4_s before = XFORM_ask_xform(xform);
    const tag_t ofL2 = DumbFrame(l2);
    OM_delete_object(context);
    EXPECT_EQ(XFORM_ask_assy_context_of_xform(xform), NULL_TAG);
    EXPECT_TRUE(XFORM_is_assy_context_xform(xform));
    EXPECT_TRUE(XFORM_is_xform_dumb(xform));
    EXPECT_FALSE(XFORM_assy_context_is_fully_loaded(xform));
    EXPECT_EQ(XFORM_ask_down_ipath(xform), nullptr);
    EXPECT_EQ(XFORM_ask_up_ipath(xform), nullptr);
    EXPECT_EQ(XFORM_ask_explosion(xform), NULL_TAG);
    EXPECT_EQ(XFORM_ask_shadow_part_occ(xform), NULL_TAG);
    EXPECT_FALSE(XFORM_references_suppressed_instance(xform));
    EXPECT_EQ(XFORM_assy_context_ask_occ(xform, l1Occ, ofL2), NULL_TAG);
    EXPECT_EQ(XFORM_ask_occ_in_assembly(xform, ofL2), NULL_TAG);
    EXPECT_EQ(XFORM_map_part_occurrence(xform, l1Occ), NULL_TAG);
    EXPECT_FALSE(XFORM_do_xforms_correspond(xform, twin));
    UPDATE_log_entity_to_update(xform);
    EXPECT_EQ(CodeOf([] { UPDATE_do_update(); }), 0);
    const MTX4_s after = XFORM_ask_xform(xform);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after.m[i], before.m[i]) << i;

    // Only the context may be deleted from under the definition.
    OM_deleted_ref_action_t action = OM_deleted_ref_keep;
    auto* parms = static_cast<XFORM_assy_context_parms*>(SO_ask_parms(xform));
    EXPECT_NE(testsupport::TextOf([&] {
                  parms->on_reference_deleted(parms, XFORM_parms::m_flipXDirectionAttId, nullptr, &action);
              }).find("Asked to delete reference"),
              std::string::npos);
}

// The occurrence of a prototype of L2 in the assembly, through the frame: made
// when asked to, found otherwise; a context that an edit of the assembly no
// longer matches gives none rather than an internal error.
TEST_F(AssyContextFrames, OccurrenceInTheAssembly) {
    const tag_t ofL2 = DumbFrame(l2);
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    EXPECT_EQ(XFORM_assy_context_ask_occ(xform, l1Occ, ofL2), NULL_TAG);  // not made yet
    const tag_t occ = XFORM_ask_occ_in_assembly(xform, ofL2);
    ASSERT_NE(occ, NULL_TAG);
    EXPECT_EQ(OCC_ask_prototype_of_occ(occ), ofL2);
    EXPECT_EQ(OCC_ask_part_occurrence(occ), l2Occ);
    EXPECT_EQ(XFORM_assy_context_ask_occ(xform, l1Occ, ofL2), occ);
    EXPECT_EQ(XFORM_assy_context_ask_occ(xform, l2Occ, ofL2), NULL_TAG);  // no source seen from L2
    // Without an up path the walk starts at the root of the frame's own part.
    const tag_t downOnly = XFORM_assy_context_parms_create_allowing_stubs(l2Occ, SO_update_within_modeling);
    EXPECT_EQ(XFORM_ask_occ_in_assembly(downOnly, ofL2), occ);
    EXPECT_EQ(XFORM_ask_occ_in_assembly(DumbFrame(a), ofL2), ofL2);
    EXPECT_EQ(XFORM_ask_occ_in_assembly(NULL_TAG, ofL2), ofL2);
    // A source at a root: the prototype itself.
    const tag_t ofA = DumbFrame(a);
    const tag_t upOnly = XFORM_assy_context_parms_create(s1Occ, ofA, SO_update_within_modeling);
    EXPECT_EQ(XFORM_ask_occ_in_assembly(upOnly, ofA), ofA);

    ContextOf(xform)->SetNthInstanceInPath(1, s2InA);  // the up path now leads into S2
    EXPECT_EQ(CodeOf([&] { EXPECT_EQ(XFORM_ask_occ_in_assembly(xform, ofL2), NULL_TAG); }), 0);
    // A mismatch above the bottom entry ends the walk there.
    AddFourthLevel("ctx");
    const tag_t deep = XFORM_assy_context_parms_create(k1Occ, l2Occ, SO_update_within_modeling);
    ASSERT_EQ(PathEntries(XFORM_ask_up_ipath(deep)), (Path{k1InL1, l1InS1, s1InA}));
    ContextOf(deep)->SetNthInstanceInPath(1, l2InS2);
    EXPECT_EQ(CodeOf([&] { EXPECT_EQ(XFORM_ask_occ_in_assembly(deep, ofL2), NULL_TAG); }), 0);
}

// With an up path the walk starts at the root occurrence of the part that holds
// the path's top entry (S1 here, the lowest common ancestor below the root), not
// at the frame's own part; an entry that is a stub gives none.
TEST_F(AssyContextFrames, OccurrenceInTheAssemblyOfTheUpPathsTop) {
    const tag_t l2bOcc = AddSecondChildOfS1();
    const tag_t ofL2 = DumbFrame(l2);
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2bOcc, SO_update_within_modeling);
    ASSERT_EQ(PathEntries(XFORM_ask_up_ipath(xform)), Path{l1InS1});
    ASSERT_EQ(PathEntries(XFORM_ask_down_ipath(xform)), Path{l2InS1});
    const tag_t occ = XFORM_ask_occ_in_assembly(xform, ofL2);
    ASSERT_NE(occ, NULL_TAG);
    EXPECT_EQ(OCC_ask_prototype_of_occ(occ), ofL2);
    const tag_t s1Root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(s1));
    EXPECT_EQ(OCC_ask_part_occurrence(occ), OCC_find_child_part_occ_of_instance(s1Root, l2InS1));

    // S1 closed: its instance of L1 becomes a stub, at the top of one up path and
    // below the top of another; either gives none.
    const tag_t fromL1 = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    ASSERT_NE(XFORM_ask_occ_in_assembly(fromL1, ofL2), NULL_TAG);
    PART_close(s1);
    const tag_t top = ContextOf(xform)->ask_top_of_up_path();
    ASSERT_TRUE(TAG_ask_pointer_of_tag(top) && !TAG_ask_tag_loaded(top));
    EXPECT_EQ(XFORM_ask_occ_in_assembly(xform, ofL2), NULL_TAG);
    ASSERT_EQ(PathEntries(XFORM_ask_up_ipath(fromL1)), (Path{top, s1InA}));
    EXPECT_EQ(XFORM_ask_occ_in_assembly(fromL1, ofL2), NULL_TAG);
}

// Frames that are no assembly-context frames: a frame corresponds to itself only
// (two frames without a context do not correspond), 0 and such a frame count as
// fully loaded, and an object is its own occurrence through such a frame.
TEST_F(AssyContextFrames, OtherFramesCorrespondOnlyToThemselves) {
    const tag_t dumb = DumbFrame(a), other = DumbFrame(a);
    EXPECT_TRUE(XFORM_do_xforms_correspond(dumb, dumb));
    EXPECT_FALSE(XFORM_do_xforms_correspond(dumb, other));
    EXPECT_TRUE(XFORM_assy_context_is_fully_loaded(NULL_TAG));
    EXPECT_TRUE(XFORM_assy_context_is_fully_loaded(dumb));
    const tag_t ofL2 = DumbFrame(l2);
    EXPECT_EQ(XFORM_assy_context_ask_occ(dumb, l1Occ, ofL2), ofL2);  // the object unchanged
}

// An instance that both paths of a context hold (paths from the root, an override
// on the way) still lists the frame through that context once.
TEST_F(AssyContextFrames, FramesUsingAnInstanceAreListedOnce) {
    double m[16];
    testsupport::Move(0, 0, 2, m);
    OCC_create_override(s2, 1, &l2InS2, m);
    const tag_t xform = XFORM_assy_context_parms_create(l2Occ, s2Occ, SO_update_within_modeling);
    EXPECT_EQ(PathEntries(XFORM_ask_up_ipath(xform)), (Path{l2InS2, s2InA}));
    EXPECT_EQ(PathEntries(XFORM_ask_down_ipath(xform)), (Path{s2InA}));
    int count = 0;
    tag_t* users = nullptr;
    XFORM_ask_xforms_using_instance(s2InA, &count, &users);
    EXPECT_EQ(std::vector<tag_t>(users, users + count), (std::vector<tag_t>{xform}));
    SM_free(users);
}

// The smart objects that use a frame, in the part asked (any part for 0).
TEST_F(AssyContextFrames, SmartObjectsUsingAFrame) {
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    int count = -1;
    tag_t* sos = nullptr;
    XFORM_ask_sos_using_xform(xform, NULL_TAG, &count, &sos);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(sos, nullptr);
    std::vector<tag_t> users;
    for (tag_t part : {a, s1, a}) {
        users.push_back(XFORM__create(part, XFORM_extract_parmsClassId));
        static_cast<XFORM_extract_parms*>(SO_ask_parms(users.back()))->SetXform1(xform);
    }
    auto ask = [&](tag_t part) {
        XFORM_ask_sos_using_xform(xform, part, &count, &sos);
        std::vector<tag_t> found(sos, sos + count);
        SM_free(sos);
        return found;
    };
    EXPECT_EQ(ask(NULL_TAG), users);
    EXPECT_EQ(ask(a), (std::vector<tag_t>{users[0], users[2]}));
    EXPECT_EQ(ask(s1), (std::vector<tag_t>{users[1]}));
    // Only an assembly-context frame is asked about: another frame's users are not listed.
    const tag_t onOther = XFORM__create(a, XFORM_extract_parmsClassId);
    static_cast<XFORM_extract_parms*>(SO_ask_parms(onOther))->SetXform1(users[0]);
    XFORM_ask_sos_using_xform(users[0], NULL_TAG, &count, &sos);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(sos, nullptr);
}

// A frame without a feature of its own is left, in a late update, to the first
// interpart link feature among the smart objects of its part that use it, when
// that feature holds its object.
TEST_F(AssyContextFrames, LateUpdateLeavesAFrameToTheLinkFeatureOfItsUser) {
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    auto* parms = static_cast<XFORM_parms*>(SO_ask_parms(xform));
    // The first user's feature is no link feature: it is passed over.
    const tag_t plainUser = XFORM__create(a, XFORM_extract_parmsClassId);
    static_cast<XFORM_extract_parms*>(SO_ask_parms(plainUser))->SetXform1(xform);
    ListAsOutputs(FREC_create(a, 1), {plainUser});
    const tag_t user = XFORM__create(a, XFORM_extract_parmsClassId);
    static_cast<XFORM_extract_parms*>(SO_ask_parms(user))->SetXform1(xform);
    const tag_t record = LINKED_FEATURE_create(a, 1, LINKED_FEATURE_datum_extract, "Linked Frame");
    ListAsOutputs(record, {user});
    LINKED_FEATURE_set_tag(record, LINKED_FEATURE_PARMS::bodyAttId, user);

    double m[16];
    testsupport::TurnZ(0, 250, 40, m);
    OCC_set_instance_transform(s2InA, m);
    ContextOf(xform)->UpdateTransformation();
    const MTX4_s before = XFORM_ask_xform(xform);
    EXPECT_EQ(parms->update_so(SO_update_mode_late), SO_update_unchanged);
    const MTX4_s kept = XFORM_ask_xform(xform);
    EXPECT_TRUE(MTX4_is_equal(&kept, &before, 0));
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_changed);
    // A feature that does not hold its user leaves the late update to the frame.
    testsupport::TurnZ(0, 100, 40, m);
    OCC_set_instance_transform(s2InA, m);
    ContextOf(xform)->UpdateTransformation();
    LINKED_FEATURE_set_tag(record, LINKED_FEATURE_PARMS::bodyAttId, NULL_TAG);
    EXPECT_EQ(parms->update_so(SO_update_mode_late), SO_update_changed);
}

// One text, two codes: an object outside the assembly is refused with 650004 by
// the frame creator and with 3885004 by the creator from part occurrences;
// callers that match codes must take both.
TEST_F(AssyContextFrames, OneRefusalTwoCodes) {
    const tag_t ofL2 = DumbFrame(l2);
    const std::string fromFrames = RaisedText(
        kOutsideOrNoParent, [&] { XFORM_assy_context_parms_create(s1Occ, ofL2, SO_update_within_modeling); });
    const std::string fromOccurrences = RaisedText(XFORM_ERR_OUT_OF_ASSEMBLY, [&] {
        CreateAssyContextParmsFromPartOccs(s1Occ, NULL_TAG, ofL2, SO_update_within_modeling);
    });
    for (const std::string& text : {fromFrames, fromOccurrences})
        EXPECT_NE(text.find("Attempt to create context to entity"), std::string::npos) << text;
}

// Each refusal names its objects in the order given: the source part occurrence
// before the prototype; from before the source; the object, its part's file and
// then the assembly's. Part occurrences of two trees, with an override on the
// way, are named from first, and the log shows both with their roots.
TEST_F(AssyContextFrames, RefusalTextsNameTheirObjectsInOrder) {
    const tag_t ofL1 = DumbFrame(l1), ofL2 = DumbFrame(l2);
    const tag_t b = Part("acx_texts_b.prt", PART_UNITS_MM);
    double m[16];
    testsupport::Move(0, 0, 9, m);
    OCC_create_instance(b, l2, m, "L2 in B");
    const tag_t l2InB = OCC_ask_children_of_part_occ(OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(b))).front();
    auto n = [](tag_t tag) { return std::to_string(tag); };
    const std::string outside = "Attempt to create context to entity " + n(ofL2) + " in part " +
                                PART_ask_filename_of_part(l2) + " outside of assembly " +
                                PART_ask_filename_of_part(a) + "\n";
    struct Row {
        const char* what;
        int code;
        std::function<void()> call;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"source and prototype of different parts", XFORM_ERR_INVALID_INPUT,
         [&] { CreateAssyContextParmsFromPartOccs(l1Occ, l2Occ, ofL1, SO_update_within_modeling); },
         "Source Part Occurrence [" + n(l2Occ) + "] and sourceGeomProto [" + n(ofL1) +
             "] do not refer to the same part"},
        {"unrelated assemblies, from part occurrences", XFORM_ERR_NO_COMMON_PARENT,
         [&] { CreateAssyContextParmsFromPartOccs(l1Occ, l2InB, ofL2, SO_update_within_modeling); },
         "Failed to find a common parent for part occurrences " + n(l1Occ) + " and " + n(l2InB)},
        {"object outside the assembly", kOutsideOrNoParent,
         [&] { XFORM_assy_context_parms_create(s1Occ, ofL2, SO_update_within_modeling); }, outside},
        {"prototype outside the assembly", XFORM_ERR_OUT_OF_ASSEMBLY,
         [&] { CreateAssyContextParmsFromPartOccs(s1Occ, NULL_TAG, ofL2, SO_update_within_modeling); }, outside},
    };
    for (const Row& row : rows) EXPECT_EQ(RaisedText(row.code, row.call), row.text) << row.what;

    testsupport::Move(0, 0, 2, m);
    OCC_create_override(s2, 1, &l2InS2, m);
    const tag_t aloneRoot = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(s1));
    const tag_t alone = OCC_find_child_part_occ_of_instance(aloneRoot, l1InS1);
    OCC_instance_path* up = nullptr;
    OCC_instance_path* down = nullptr;
    std::string text;
    const std::string log = testsupport::LogAt(MACH__checking_level, [&] {
        text = RaisedText(kOutsideOrNoParent, [&] { XFORM_find_assy_context_paths(l2Occ, alone, &up, &down); });
    });
    EXPECT_EQ(text, "Failed to find a common parent for the part occurrences " + n(l2Occ) + " and " + n(alone));
    EXPECT_NE(log.find("from_part_occ = " + n(l2Occ) + ", from_root_part_occ = " + n(root) + ", to_part_occ = " +
                       n(alone) + ", to_root_part_occ = " + n(aloneRoot) + "\n"),
              std::string::npos)
        << log;
    // The check before creation raises it alike.
    EXPECT_EQ(CodeOf([&] {
                  XFORM_assy_context_parms_is_valid_for_creation(l2Occ, alone, SO_update_within_modeling, false);
              }),
              kOutsideOrNoParent);
    PART_close(b);
}

}  // namespace
