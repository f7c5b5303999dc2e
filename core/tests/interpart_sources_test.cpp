// Source parts, source groups by kind of reference, load planning for an interpart
// update and link-part creation, over the two-level test assembly
// (core/tests/interpart_assembly.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/memory_mark.h"
#include "bedrock/om_unload.h"
#include "core/interpart_sources.h"
#include "docu/errors.h"
#include "docu/interpart_load.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/so_parent_load.h"
#include "docushow/layers.h"
#include "instances/mating.h"
#include "instances/occ.h"
#include "interpart_assembly.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/memory.h"
#include "timeline/refs.h"
#include "toolbox/replace.h"

using iptest::InterpartAssembly;
using iptest::Thing;
using Orvo::Part::InterpartUpdateLoadController;

namespace {

constexpr int kLinked = LINKED_FEATURE_linked;
constexpr int kBroken = LINKED_FEATURE_linked | LINKED_FEATURE_broken;

OM_rog_t GroupOfPart(tag_t part) { return OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)); }

class InterpartSources : public InterpartAssembly {
protected:
    void SetUp() override {
        InterpartAssembly::SetUp();
        IP_init_diagnostic_data();
        RDEBUG_set_flag("Interpart_Load_Statistic", 0);
    }
    void TearDown() override {
        InterpartUpdateLoadController::Finish();
        RDEBUG_set_flag("Interpart_Load_Statistic", 0);
        UPDATE_clear_log();
    }
};

TEST_F(InterpartSources, ExtractionsAndSourceParts) {
    EXPECT_FALSE(IP_has_extractions(a.Tag()));
    // A copy body counts only when its record reports the link; a broken link never.
    const tag_t copy = Feature(LINKED_FEATURE_copy_body, "COPY", {1});
    Feature(LINKED_FEATURE_extract, "BROKEN", {2}, NULL_TAG, kBroken);
    EXPECT_FALSE(IP_has_extractions(a.Tag()));
    EXPECT_FALSE(IP_is_source_part(sourceParts[0]->Path().c_str()));
    LINKED_FEATURE_set_state(copy, kLinked | LINKED_FEATURE_record_interpart);
    EXPECT_TRUE(IP_has_extractions(a.Tag()));
    const tag_t extract = Feature(LINKED_FEATURE_extract, "E", {3, 1});

    EXPECT_TRUE(IP_is_source_part(sourceParts[0]->Path().c_str()));
    EXPECT_TRUE(IP_is_source_part(("C:\\elsewhere\\" + Shown("P3") + ".prt").c_str()));  // by leaf
    EXPECT_FALSE(IP_is_source_part(sourceParts[1]->Path().c_str()));                     // only a broken link
    EXPECT_FALSE(IP_is_source_part("/nowhere/none.prt"));
    EXPECT_EQ(testsupport::RaisedText(DOCU_ERR_BAD_ARGUMENT, [] { IP_is_source_part("/parts/"); }),
              "Failed to get leaf from /parts/");

    Orvo::OM::Set* set = OM_create_set();
    IP_ask_linked_frecs_of_source_part(Part(1), set);
    EXPECT_EQ(OM_ask_set_size(set), 2);
    EXPECT_TRUE(OM_is_in_set(set, copy));
    EXPECT_TRUE(OM_is_in_set(set, extract));
    IP_ask_linked_frecs_of_source_part(NULL_TAG, set);
    EXPECT_EQ(OM_ask_set_size(set), 2);
    IP_ask_linked_frecs_of_source_part(Part(1), nullptr);  // no set: nothing
    OM_delete_object(set);

    // A linking part that is not fully loaded is not looked into.
    PART_set_partially_loaded(a.Tag(), true);
    EXPECT_FALSE(IP_is_source_part(sourceParts[0]->Path().c_str()));
    PART_set_partially_loaded(a.Tag(), false);

    // Interpart expressions are another part's references, not links.
    EXPECT_FALSE(IP_has_interpart_exps(a.Tag()));
    EXP_create_interpart_reference(a.Tag(), sourceParts[2]->Path().c_str());
    EXPECT_TRUE(IP_has_interpart_exps(a.Tag()));
    EXPECT_FALSE(IP_has_interpart_exps(Part(1)));
    // Above checking level 0 the debug flag "EXP_interfile_refs" has each answer told.
    testsupport::CheckingLevel checking(1);
    RDEBUG_set_flag("EXP_interfile_refs", 1);
    testsupport::LogCapture log;
    IP_has_interpart_exps(a.Tag());
    IP_has_interpart_exps(Part(1));
    RDEBUG_set_flag("EXP_interfile_refs", 0);
    IP_has_interpart_exps(a.Tag());  // nothing without the flag
    {
        testsupport::CheckingLevel level0(0);  // nor at checking level 0
        RDEBUG_set_flag("EXP_interfile_refs", 1);
        IP_has_interpart_exps(a.Tag());
        RDEBUG_set_flag("EXP_interfile_refs", 0);
    }
    EXPECT_EQ(log.Text(), " part " + a.Path() + " has interpart refs? 1\n part " + sourceParts[0]->Path() +
                              " has interpart refs? 0\n");
}

// The part's first working link decides whether it holds extractions: a later
// plain extract does not make up for a first link that reports no interpart link.
TEST_F(InterpartSources, TheFirstWorkingLinkDecidesExtractions) {
    // No working links, passed over: a feature that links nothing, one not linked and one broken.
    FREC_create(a.Tag(), ++stamp);
    Feature(LINKED_FEATURE_extract, "UNLINKED", {1}, NULL_TAG, 0);
    Feature(LINKED_FEATURE_extract, "BROKEN", {1}, NULL_TAG, kBroken);
    const tag_t package = Feature(LINKED_FEATURE_linked_hole_package, "PACKAGE", {2});
    Feature(LINKED_FEATURE_extract, "E", {3});
    EXPECT_FALSE(IP_has_extractions(a.Tag()));
    LINKED_FEATURE_set_state(package, kLinked | LINKED_FEATURE_record_interpart);
    EXPECT_TRUE(IP_has_extractions(a.Tag()));
    LINKED_FEATURE_set_state(package, kBroken);
    EXPECT_TRUE(IP_has_extractions(a.Tag()));  // the extract is the first working link now
    // Without extractions a part's linked features give no source groups.
    LINKED_FEATURE_set_state(package, kLinked);
    std::set<OM_rog_t> groups;
    IP_ask_source_rogs(package, &groups);
    EXPECT_TRUE(groups.empty());
}

TEST_F(InterpartSources, SourceGroupsOfEachKindAndTheirStatistics) {
    std::set<OM_rog_t> groups;
    // No interpart references, no object or no set: nothing changes anywhere.
    IP_ask_source_rogs(Source(7), &groups);
    IP_ask_source_rogs(NULL_TAG, &groups);
    IP_ask_source_rogs(Source(7), nullptr);
    EXPECT_TRUE(groups.empty());
    for (int i = 1; i <= IP_DIAGNOSTIC_SETS; ++i) EXPECT_TRUE(IP_ask_diagnostic_set(i).empty()) << i;

    const tag_t xform = xforms.NewXform(a.Tag(), Part(1));
    xforms[xform].pathGroups = {GroupOfPart(top.Tag())};
    Feature(LINKED_FEATURE_extract, "E", {1}, xform);
    // The links of a part that is not fully loaded are not looked into.
    PART_set_partially_loaded(a.Tag(), true);
    IP_ask_source_rogs(Body(Feature(LINKED_FEATURE_other, "B", {})), &groups);
    PART_set_partially_loaded(a.Tag(), false);
    EXPECT_TRUE(groups.empty());
    const tag_t condition = OCC_create_mating_condition(a.Tag(), NULL_TAG);
    // A mating constraint's from-path instance is one of the top assembly's.
    OCC_add_mating_constraint(condition, {OCC_ask_instances_of_part(top.Tag()).front()}, {}, Thing::Create(a.Tag()),
                              Source(2));
    const tag_t suppressed = OCC_create_mating_condition(a.Tag(), NULL_TAG);
    OCC_add_mating_constraint(suppressed, {}, {}, Source(6), NULL_TAG);
    OCC_set_mating_suppressed(suppressed, true);
    OCC_add_mating_constraint(condition, {}, {}, Source(2), NULL_TAG);  // a constraint on one object only
    OCC_set_mating_suppressed(OCC_add_mating_constraint(condition, {}, {}, Source(7), NULL_TAG), true);
    EXP_create_interpart_reference(a.Tag(), sourceParts[2]->Path().c_str());
    OCC_create_ref_set(a.Tag(), "LINKED", Source(4));
    const tag_t outOfDate = LinkedObject({{Source(5), NULL_TAG}});
    RM_set_out_of_date_state(outOfDate, true);
    ASSERT_TRUE(DUC_is_object_out_of_date(outOfDate));

    // Without the statistics flag only the parts with sources are counted.
    IP_ask_source_rogs(Body(Feature(LINKED_FEATURE_other, "B", {})), &groups);
    std::set<OM_rog_t> expected{GroupOfPart(top.Tag()), GroupOfPart(a.Tag())};
    for (int i : {1, 2, 3, 4, 5}) expected.insert(GroupOfPart(Part(i)));
    EXPECT_EQ(groups, expected);
    for (int i = 1; i <= 13; ++i) EXPECT_TRUE(IP_ask_diagnostic_set(i).empty()) << i;
    EXPECT_EQ(IP_ask_diagnostic_set(14), std::set<tag_t>{a.Tag()});

    RDEBUG_set_flag("Interpart_Load_Statistic", 1);
    groups.clear();
    IP_ask_source_rogs(Source(7), &groups);  // an object of P7 has none
    IP_ask_source_rogs(outOfDate, &groups);
    EXPECT_EQ(IP_ask_diagnostic_set(1), std::set<tag_t>{a.Tag()});
    EXPECT_TRUE(IP_ask_diagnostic_set(3).empty());  // no assembly constraints in this host
    EXPECT_EQ(IP_ask_diagnostic_set(7), (std::set<tag_t>{Part(1), top.Tag()}));
    EXPECT_EQ(IP_ask_diagnostic_set(8), (std::set<tag_t>{a.Tag(), Part(2), top.Tag()}));
    EXPECT_EQ(IP_ask_diagnostic_set(10), std::set<tag_t>{Part(3)});
    EXPECT_EQ(IP_ask_diagnostic_set(11), std::set<tag_t>{Part(4)});
    EXPECT_EQ(IP_ask_diagnostic_set(12), std::set<tag_t>{Part(5)});
    EXPECT_EQ(IP_ask_diagnostic_set(13).size(), 7u);

    testsupport::LogCapture log;
    IP_dump_diagnostic_data_to_syslog();
    const std::string stars(84, '*');
    EXPECT_EQ(log.Text().substr(0, 85 + 36), stars + "\nTotal parts Having source rogs  = 1\n");
    EXPECT_NE(log.Text().find("        Parts with Mating Conditions      = 1\n"), std::string::npos);
    EXPECT_NE(log.Text().find("\nTotal count of source rogs = 7\n"), std::string::npos);
    EXPECT_NE(log.Text().find("        Parts having parents of Out of Date            = 1\n" + stars + "\n"),
              std::string::npos);
    // The whole dump: set 14, sets 1 to 6, set 13, sets 7 to 12, each with its size.
    const char* const labels[] = {"        Parts with Linked Feature         = ",
                                  "        Parts with Mating Conditions      = ",
                                  "        Parts with Assembly Constraints   = ",
                                  "        Parts with Interpart Expressions  = ",
                                  "        Parts with Linked Reference Sets  = ",
                                  "        Parts with Out of Date objects    = ",
                                  "        Parts having parents of Linked Feature         = ",
                                  "        Parts having parents of Mating Conditions      = ",
                                  "        Parts having parents of Assembly Constraints   = ",
                                  "        Parts having parents of Interpart Expressions  = ",
                                  "        Parts having parents of Linked Reference Sets  = ",
                                  "        Parts having parents of Out of Date            = "};
    const auto line = [&](const std::string& label, int set) {
        return label + std::to_string(IP_ask_diagnostic_set(set).size()) + "\n";
    };
    std::string dump = stars + "\n" + line("Total parts Having source rogs  = ", 14);
    for (int i = 1; i <= 6; ++i) dump += line(labels[i - 1], i);
    dump += line("\nTotal count of source rogs = ", 13);
    for (int i = 7; i <= 12; ++i) dump += line(labels[i - 1], i);
    EXPECT_EQ(log.Text(), dump + stars + "\n");
    IP_init_diagnostic_data();
    for (int i = 1; i <= IP_DIAGNOSTIC_SETS; ++i) EXPECT_TRUE(IP_ask_diagnostic_set(i).empty()) << i;
}

// A saved A opened again while P1, P2 and P3 are closed and P3's file is gone: its
// references to them are unloaded stubs, told their files.
class LoadPlanning : public InterpartSources {
protected:
    void SetUp() override {
        InterpartSources::SetUp();
        const tag_t feature = Feature(LINKED_FEATURE_extract, "E", {1});
        OCC_create_ref_set(a.Tag(), "LINKED", Source(2));
        EXP_create_interpart_reference(a.Tag(), sourceParts[2]->Path().c_str());
        (void)feature;
        for (int i = 0; i < 3; ++i) PART_save(Part(i + 1), nullptr);
        files = {sourceParts[0]->Path(), sourceParts[1]->Path(), sourceParts[2]->Path()};
        closedPart = Part(1);
        loadedPart = Part(4);
        PART_save(a.Tag(), nullptr);
        PART_close(a.Tag());
        // P1 and P2 closed, their files kept (a scratch part removes its file when closed).
        for (int i = 0; i < 2; ++i) std::filesystem::copy_file(files[i], files[i] + ".kept");
        sourceParts.erase(sourceParts.begin(), sourceParts.begin() + 2);
        for (int i = 0; i < 2; ++i) std::filesystem::rename(files[i] + ".kept", files[i]);
        PART_close(sourceParts[0]->Tag());
        std::remove(files[2].c_str());  // P3 closed, its file gone
        a.Reopened(PART_open(a.Path().c_str()));

        tag_t* features = nullptr;
        ASSERT_EQ(FREC_ask_frecs_of_part(a.Tag(), &features), 1);
        linked = features[0];
        SM_free(features);
        stub1 = OM_ask_tag_elem(LINKED_FEATURE_ask_parms(linked), Orvo::LINKED_FEATURE_PARMS::sourcesAttId, 0);
        stub2 = OCC_ref_set_ask_defining_entity(OCC_find_ref_set_by_name(a.Tag(), "LINKED"));
        ASSERT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(stub1)));
        ASSERT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(stub2)));
        PART_set_stub_file(stub1, files[0].c_str());
        PART_set_stub_file(stub2, files[1].c_str());
    }
    void TearDown() override {
        for (const std::string& file : files) std::remove(file.c_str());
        InterpartSources::TearDown();
    }
    std::vector<std::string> files;
    tag_t linked = NULL_TAG, stub1 = NULL_TAG, stub2 = NULL_TAG;
    tag_t closedPart = NULL_TAG, loadedPart = NULL_TAG;
};

TEST_F(LoadPlanning, ModeZeroResolvesNoFile) {
    InterpartUpdateLoadController* controller = InterpartUpdateLoadController::Start(0);
    IP_add_unloaded_parents_for_interpart_update(a.Tag());
    EXPECT_EQ(controller->ObjectsForLoadOutOfDate(), (std::vector<tag_t>{stub1, stub2}));
    EXPECT_TRUE(controller->ReferencedFileNames().empty());
    EXPECT_TRUE(controller->FailedToLoadRogs().empty());

    // A partially loaded part also asks for the parents its group must resolve: here
    // the linked feature's stub, once the link is broken (no longer a working link).
    InterpartUpdateLoadController* again = InterpartUpdateLoadController::Start(0);
    LINKED_FEATURE_set_state(linked, kBroken);
    PART_set_parents_to_resolve_out_of_date(a.Tag(), {stub1});
    PART_set_partially_loaded(a.Tag(), true);
    IP_add_unloaded_parents_for_interpart_update(a.Tag());
    PART_set_partially_loaded(a.Tag(), false);
    EXPECT_EQ(again->ObjectsForLoadOutOfDate(), (std::vector<tag_t>{stub2, stub1}));
}

// Sources that are unloaded stubs count by the groups of their files; load planning
// asks only for unloaded stubs, and for none of a group that failed to load.
TEST_F(LoadPlanning, StubsCountByTheirFilesAndFailedGroupsAreLeftOut) {
    std::set<OM_rog_t> groups;
    RDEBUG_set_flag("Interpart_Load_Statistic", 1);
    IP_ask_source_rogs(linked, &groups);
    std::set<OM_rog_t> expected;
    for (const std::string& file : files) expected.insert(PART_ask_rog_of_file(file.c_str()));
    EXPECT_EQ(groups, expected);
    EXPECT_TRUE(IP_ask_diagnostic_set(13).empty());  // none of their parts is loaded
    EXPECT_EQ(IP_ask_diagnostic_set(14), std::set<tag_t>{a.Tag()});

    OCC_create_ref_set(a.Tag(), "LOADED", Source(4));  // a loaded source: nothing to load
    InterpartUpdateLoadController* controller = InterpartUpdateLoadController::Start(0);
    OM_rog_t failed = PART_ask_rog_of_file(files[1].c_str());
    controller->AddToFailedToLoadRogsSet(1, &failed);
    IP_add_unloaded_parents_for_interpart_update(a.Tag());
    EXPECT_EQ(controller->ObjectsForLoadOutOfDate(), std::vector<tag_t>{stub1});

    // In mode 1 the expressions' groups that failed before are not resolved again,
    // and a stub whose part is loaded is asked for without naming its file.
    InterpartUpdateLoadController* one = InterpartUpdateLoadController::Start(1);
    EXP_create_interpart_reference(a.Tag(), files[0].c_str());
    OM_rog_t failedOne = PART_ask_rog_of_file(files[0].c_str());
    one->AddToFailedToLoadRogsSet(1, &failedOne);
    const tag_t outOfDate = LinkedObject({{Source(4), NULL_TAG}});
    RM_set_out_of_date_state(outOfDate, true);
    const tag_t stub4 = OM_ask_object_tag(OM_unload_references_to_stub(TAG_ask_pointer_of_tag(Source(4))));
    PART_save(loadedPart, nullptr);  // its file resolves
    PART_set_stub_file(stub4, PART_ask_filename_of_part(loadedPart));
    IP_add_unloaded_parents_for_interpart_update(a.Tag());
    EXPECT_EQ(one->ReferencedFileNames(), std::vector<std::string>{files[1]});
    EXPECT_EQ(one->ObjectsForLoadOutOfDate(), (std::vector<tag_t>{stub1, stub4}));

    // The linked features of a closed part are not looked for.
    Orvo::OM::Set* set = OM_create_set();
    IP_ask_linked_frecs_of_source_part(closedPart, set);
    EXPECT_EQ(OM_ask_set_size(set), 0);
    OM_delete_object(set);
}

// Linked features are planned for a part with extractions only, in mode 0 also when
// it is partially loaded; of their sources only unloaded stubs are asked for.
TEST_F(LoadPlanning, FeaturesAskForTheirUnloadedSourcesOnly) {
    LINKED_FEATURE_add_source(linked, Thing::Create(a.Tag()), NULL_TAG);  // a loaded source
    RM_set_out_of_date_state(Thing::Create(a.Tag()), true);              // out of date, no smart object
    PART_set_partially_loaded(a.Tag(), true);
    InterpartUpdateLoadController* controller = InterpartUpdateLoadController::Start(0);
    IP_add_unloaded_parents_for_interpart_update(a.Tag());
    PART_set_partially_loaded(a.Tag(), false);
    EXPECT_EQ(controller->ObjectsForLoadOutOfDate(), (std::vector<tag_t>{stub1, stub2}));

    // A first working link that does not count: no extractions, no feature asks.
    LINKED_FEATURE_set_state(linked, kBroken);
    PART_set_parents_to_resolve_out_of_date(a.Tag(), {stub1});  // asked for only while partially loaded
    LINKED_FEATURE_create(a.Tag(), 20, LINKED_FEATURE_copy_body, "COPY");
    LINKED_FEATURE_add_source(LINKED_FEATURE_create(a.Tag(), 21, LINKED_FEATURE_extract, "LATER"), stub1, NULL_TAG);
    InterpartUpdateLoadController* none = InterpartUpdateLoadController::Start(0);
    IP_add_unloaded_parents_for_interpart_update(a.Tag());
    EXPECT_EQ(none->ObjectsForLoadOutOfDate(), std::vector<tag_t>{stub2});
}

// A part's mating constraints: the stubs they refer to are asked for in every
// mode, the constraints themselves (for their instance paths) in modes 1 and 2.
TEST_F(LoadPlanning, MatingConstraintsAskForTheirStubs) {
    const tag_t condition = OCC_create_mating_condition(a.Tag(), NULL_TAG);
    const tag_t constraint = OCC_add_mating_constraint(condition, {}, {}, Thing::Create(a.Tag()), stub2);
    for (int mode : {0, 1}) {
        InterpartUpdateLoadController* controller = InterpartUpdateLoadController::Start(mode);
        IP_add_unloaded_parents_for_interpart_update(a.Tag());
        EXPECT_EQ(controller->MatingConstraints(), mode == 0 ? std::vector<tag_t>{} : std::vector<tag_t>{constraint})
            << mode;
        EXPECT_EQ(controller->ObjectsForLoadOutOfDate(), (std::vector<tag_t>{stub1, stub2})) << mode;
    }
}

TEST_F(LoadPlanning, ModeOneNamesFilesAndRemembersGroupsThatFail) {
    InterpartUpdateLoadController* controller = InterpartUpdateLoadController::Start(1);
    const tag_t gone = OM_ask_tag_elem(LINKED_FEATURE_ask_parms(linked), Orvo::LINKED_FEATURE_PARMS::sourcesAttId, 0);
    {
        testsupport::HostMemoryBalance memory;  // feature lists and resolved file names given back
        IP_add_unloaded_parents_for_interpart_update(a.Tag());
    }
    // The linked feature's stub is asked for as it is; the reference set's part is named.
    EXPECT_EQ(controller->ObjectsForLoadOutOfDate(), std::vector<tag_t>{stub1});
    EXPECT_EQ(controller->ReferencedFileNames(), std::vector<std::string>{files[1]});
    const OM_rog_t goneGroup = PART_ask_rog_of_file(files[2].c_str());
    EXPECT_EQ(controller->FailedToLoadRogs(), std::vector<OM_rog_t>{goneGroup});

    // Stubs of the failed group do nothing from then on: here the linked feature's
    // stub, told now to come from the part whose file is gone.
    PART_set_stub_file(gone, files[2].c_str());
    PART_set_parents_to_resolve_out_of_date(a.Tag(), {gone, stub2});
    PART_set_partially_loaded(a.Tag(), true);
    IP_add_unloaded_parents_for_interpart_update(a.Tag());
    EXPECT_EQ(controller->FailedToLoadRogs(), std::vector<OM_rog_t>{goneGroup});
    EXPECT_EQ(controller->ObjectsForLoadOutOfDate(), std::vector<tag_t>{stub1});
    PART_set_partially_loaded(a.Tag(), false);

    // A stub whose file is not told has no group (0): its file does not resolve, so
    // it is neither asked for nor named, and no group goes into the failed set for it.
    PART_set_stub_file(stub2, nullptr);
    InterpartUpdateLoadController* untold = InterpartUpdateLoadController::Start(1);
    IP_add_unloaded_parents_for_interpart_update(a.Tag());
    EXPECT_EQ(untold->ObjectsForLoadOutOfDate(), std::vector<tag_t>{stub1});
    EXPECT_TRUE(untold->ReferencedFileNames().empty());
    EXPECT_EQ(untold->FailedToLoadRogs(), std::vector<OM_rog_t>{goneGroup});
}

TEST_F(LoadPlanning, TransformsWhosePathsAreNotLoaded) {
    const tag_t xform = xforms.NewXform(a.Tag(), top.Tag());
    const tag_t pathOk = xforms.NewXform(a.Tag(), top.Tag());
    const tag_t pathNull = xforms.NewXform(a.Tag(), top.Tag());
    // Instances of the top assembly placing a loaded part and a closed one.
    tag_t toLoaded = NULL_TAG, toClosed = NULL_TAG;
    for (tag_t instance : OCC_ask_instances_of_part(top.Tag())) {
        const tag_t child = OCC_ask_child_of_instance(instance);
        if (child == loadedPart) toLoaded = instance;
        if (child == closedPart) toClosed = instance;
    }
    ASSERT_NE(toLoaded, NULL_TAG);
    ASSERT_NE(toClosed, NULL_TAG);
    ASSERT_FALSE(PART_is_part_loaded(OCC_ask_child_of_instance(toClosed)));
    xforms[xform].upPath = {toLoaded};
    xforms[xform].downPath = {toClosed};
    xforms[pathOk].upPath = {toLoaded};
    xforms[pathNull].upPath = {NULL_TAG, toClosed};
    const tag_t upClosed = xforms.NewXform(a.Tag(), top.Tag());
    const tag_t downNull = xforms.NewXform(a.Tag(), top.Tag());
    xforms[upClosed].upPath = {toClosed};
    xforms[upClosed].downPath = {toLoaded};
    xforms[downNull].upPath = {toClosed};
    xforms[downNull].downPath = {NULL_TAG};
    // Position-independent links reach their sources through the stub step.
    const tag_t pilo = xforms.NewXform(a.Tag(), top.Tag());
    xforms[pilo].dumb = true;
    xforms[pilo].pilo = true;
    const tag_t dumb = xforms.NewXform(a.Tag(), top.Tag());
    xforms[dumb].dumb = true;
    const tag_t f1 = LINKED_FEATURE_create(a.Tag(), 10, LINKED_FEATURE_extract, "X1");
    LINKED_FEATURE_add_source(f1, stub2, xform);
    LINKED_FEATURE_add_source(f1, stub2, pathOk);
    LINKED_FEATURE_add_source(f1, stub2, pathNull);
    const tag_t f2 = LINKED_FEATURE_create(a.Tag(), 11, LINKED_FEATURE_extract, "X2");
    LINKED_FEATURE_add_source(f2, Thing::Create(a.Tag()), dumb);
    LINKED_FEATURE_add_source(f2, stub1, dumb);  // a dumb link that is not position independent: its file unnamed
    const tag_t f3 = LINKED_FEATURE_create(a.Tag(), 12, LINKED_FEATURE_extract, "X3");
    LINKED_FEATURE_add_source(f3, Thing::Create(a.Tag()), pilo);
    LINKED_FEATURE_add_source(f3, stub2, NULL_TAG);
    const tag_t f4 = LINKED_FEATURE_create(a.Tag(), 13, LINKED_FEATURE_extract, "X4");
    LINKED_FEATURE_add_source(f4, stub2, upClosed);
    LINKED_FEATURE_add_source(f4, stub2, downNull);
    // An instance that is not loaded (here an unloaded stub) asks for the transform
    // at once; its child part is not looked for.
    const tag_t upUnloaded = xforms.NewXform(a.Tag(), top.Tag());
    xforms[upUnloaded].upPath = {stub1};
    xforms[upUnloaded].downPath = {toLoaded};
    LINKED_FEATURE_add_source(f4, stub2, upUnloaded);

    InterpartUpdateLoadController* controller = InterpartUpdateLoadController::Start(2);
    {
        testsupport::HostMemoryBalance memory;  // the paths' instance lists are given back
        IP_add_unloaded_parents_for_interpart_update(a.Tag());
    }
    EXPECT_EQ(controller->XformsForLoad(), (std::vector<tag_t>{xform, upClosed, upUnloaded}));
    EXPECT_EQ(controller->ReferencedFileNames(), std::vector<std::string>{files[1]});
    // In mode 0 no transform is looked at.
    InterpartUpdateLoadController* modeZero = InterpartUpdateLoadController::Start(0);
    IP_add_unloaded_parents_for_interpart_update(a.Tag());
    EXPECT_TRUE(modeZero->XformsForLoad().empty());

    // Partially loaded in mode 1 or 2, only the part's link contexts are looked at
    // (none here): no feature's sources or transforms.
    InterpartUpdateLoadController::Start(2);
    PART_set_partially_loaded(a.Tag(), true);
    IP_add_unloaded_parents_for_interpart_update(a.Tag());
    EXPECT_TRUE(InterpartUpdateLoadController::GetController()->XformsForLoad().empty());
    EXPECT_TRUE(InterpartUpdateLoadController::GetController()->ObjectsForLoadOutOfDate().empty());
    PART_set_partially_loaded(a.Tag(), false);
}

// A position-independent link's transform sends every source of its feature
// through the stub step: in mode 2 the stub's part is named by its file.
TEST_F(LoadPlanning, PositionIndependentLinksNameTheFilesOfTheirSources) {
    const tag_t pilo = xforms.NewXform(a.Tag(), top.Tag());
    xforms[pilo].dumb = true;
    xforms[pilo].pilo = true;
    const tag_t feature = LINKED_FEATURE_create(a.Tag(), 10, LINKED_FEATURE_extract, "X1");
    LINKED_FEATURE_add_source(feature, stub1, pilo);
    InterpartUpdateLoadController* controller = InterpartUpdateLoadController::Start(2);
    IP_add_unloaded_parents_for_interpart_update(a.Tag());
    EXPECT_EQ(controller->ReferencedFileNames(), (std::vector<std::string>{files[0], files[1]}));
}

TEST_F(InterpartSources, NoControllerNoPlanning) {
    InterpartUpdateLoadController::Finish();
    {
        testsupport::CheckingLevel checking(1);
        EXPECT_NE(testsupport::TextOf([&] {
                      IP_add_unloaded_parents_for_interpart_update(a.Tag());
                  }).find("controller != NULL"),
                  std::string::npos);
    }
    {
        testsupport::CheckingLevel checking(0);
        IP_add_unloaded_parents_for_interpart_update(a.Tag());
    }
    EXPECT_EQ(InterpartUpdateLoadController::GetController(), nullptr);
    // With a controller the assertion holds.
    InterpartUpdateLoadController::Start(0);
    testsupport::CheckingLevel checking(1);
    EXPECT_EQ(testsupport::CodeOf([&] { IP_add_unloaded_parents_for_interpart_update(a.Tag()); }), 0);
}

class LinkPart : public InterpartSources {
protected:
    void SetUp() override {
        InterpartSources::SetUp();
        CONTEXT_set_root_part_quiet(a.Tag());
        unsigned char mask[LAYER_MASK_BYTES] = {0x01};
        ASSERT_EQ(base_Layer_CreateCategory("DATUMS", "datum layers", mask), 0);
        ASSERT_EQ(base_Layer_CreateCategory("GONE", "", mask), 0);
        base_Layer_EmptyCategory("GONE");
        member = Thing::Create(a.Tag());
        OCC_add_to_ref_set(OCC_create_ref_set(a.Tag(), "BODIES"), member);
        CONTEXT_set_root_part_quiet(top.Tag());
        CONTEXT_set_work_part(top.Tag());
        newPath = testsupport::TempPath("ipl_new.prt");
        std::remove(newPath.c_str());
    }
    void TearDown() override {
        if (const tag_t part = PART_ask_part_of_filename(newPath.c_str())) PART_close(part);
        std::remove(newPath.c_str());
        REPLACE_set_refusal(false);
        InterpartSources::TearDown();
    }
    // The one feature of the new part and its sources.
    static std::pair<std::string, std::vector<tag_t>> LinkOf(tag_t part) {
        tag_t* features = nullptr;
        const int n = FREC_ask_frecs_of_part(part, &features);
        EXPECT_EQ(n, 1);
        const tag_t feature = n > 0 ? features[0] : NULL_TAG;
        SM_free(features);
        char name[64];
        get_proper_feature_name(feature, name, sizeof(name));
        Orvo::OM::Set* set = LINKED_FEATURE_ask_parms(feature)->AskSourceObjects();
        std::vector<tag_t> sources;
        for (int i = 0; i < OM_ask_set_size(set); ++i) sources.push_back(set->Member(i));
        OM_delete_object(set);
        return {name, sources};
    }
    tag_t member = NULL_TAG;
    std::string newPath;
};

TEST_F(LinkPart, LinksTheReferenceSetAndCopiesReadableCategories) {
    const int depth = SM_ask_mark_depth();
    testsupport::LogCapture log;
    const tag_t made = IP_create_new_link_part(a.Tag(), newPath.c_str(), "BODIES");
    ASSERT_NE(made, NULL_TAG);
    EXPECT_EQ(PART_ask_filename_of_part(made), newPath);
    EXPECT_EQ(PART_ask_units(made), PART_ask_units(a.Tag()));
    EXPECT_EQ(LinkOf(made), (std::pair<std::string, std::vector<tag_t>>{"LINKED_REFSET(BODIES)", {member}}));
    // The category without layers is noted and not made again.
    EXPECT_NE(log.Text().find("Cannot have category containing zero layers"), std::string::npos);
    CONTEXT_set_root_part_quiet(made);
    std::vector<std::string> names;
    base_Layer_CreateCategoryList(0, 0, &names);
    EXPECT_EQ(names, std::vector<std::string>{"DATUMS"});
    char description[LAYER_MAX_DESCRIPTION + 1];
    unsigned char mask[LAYER_MASK_BYTES];
    ASSERT_EQ(base_Layer_AskCategory("DATUMS", description, mask), 0);
    EXPECT_STREQ(description, "datum layers");
    EXPECT_EQ(mask[0], 0x01);
    // The session is as it was.
    EXPECT_EQ(SM_ask_mark_depth(), depth);
    EXPECT_EQ(CONTEXT_ask_work_part(), top.Tag());
}

TEST_F(LinkPart, WholePartWithoutTheReferenceSetAndOneFallbackPart) {
    const std::size_t before = PART_ask_loaded_parts().size();
    REPLACE_set_refusal(true);  // the new part comes from the fallback, once
    const tag_t made = IP_create_new_link_part(a.Tag(), newPath.c_str(), Orvo::UString("NO SUCH SET"));
    EXPECT_EQ(PART_ask_loaded_parts().size(), before + 1);
    EXPECT_EQ(LinkOf(made), (std::pair<std::string, std::vector<tag_t>>{"LINKED_PART", {a.Tag()}}));
    EXPECT_EQ(CONTEXT_ask_root_part(), top.Tag());
}

// Above checking level 0 a new part needs a name and a reference set name.
TEST_F(LinkPart, NamesAreAssertedAboveCheckingLevelZero) {
    testsupport::CheckingLevel checking(1);
    EXPECT_EQ(testsupport::CodeOf([&] { IP_create_new_link_part(a.Tag(), newPath.c_str(), ""); }),
              Orvo::Error::kAssertionFailedCode);
    EXPECT_EQ(testsupport::CodeOf([&] { IP_create_new_link_part(a.Tag(), nullptr, "BODIES"); }),
              Orvo::Error::kAssertionFailedCode);
    EXPECT_EQ(PART_ask_part_of_filename(newPath.c_str()), NULL_TAG);
    EXPECT_NE(IP_create_new_link_part(a.Tag(), newPath.c_str(), "BODIES"), NULL_TAG);  // both given
}

// At checking level 0 nothing is asserted: an empty reference set name is no set
// of the part, and the whole part is linked.
TEST_F(LinkPart, NamesAreNotAssertedAtCheckingLevelZero) {
    testsupport::CheckingLevel checking(0);
    const tag_t made = IP_create_new_link_part(a.Tag(), newPath.c_str(), "");
    EXPECT_EQ(LinkOf(made).first, "LINKED_PART");
}

TEST_F(LinkPart, SessionIsRestoredWhenTheWorkRaises) {
    const int depth = SM_ask_mark_depth();
    // The name of a loaded part cannot be taken: the creation raises part way.
    EXPECT_NE(testsupport::CodeOf([&] { IP_create_new_link_part(a.Tag(), sourceParts[0]->Path().c_str(), "BODIES"); }),
              0);
    EXPECT_EQ(SM_ask_mark_depth(), depth);
    EXPECT_EQ(CONTEXT_ask_root_part(), top.Tag());
    EXPECT_EQ(CONTEXT_ask_work_part(), top.Tag());
}

}  // namespace

namespace {

// An out-of-date object whose definition may update without its interpart
// parents' parts loaded asks for none of them; by default it asks for them.
TEST_F(LoadPlanning, OutOfDateObjectsAskForTheirParentsUnlessNotRequired) {
    const tag_t outOfDate = LinkedObject({{Source(4), NULL_TAG}});
    RM_set_out_of_date_state(outOfDate, true);
    Orvo::OM::Object* stub3 = OM_unload_references_to_stub(TAG_ask_pointer_of_tag(Source(4)));
    ASSERT_TRUE(stub3);
    const tag_t stub = OM_ask_object_tag(stub3);
    Orvo::SO_parms* parms = SO_ask_parms(outOfDate);
    ASSERT_TRUE(IsIpParentCMLoadRequired(parms));
    for (bool required : {true, false}) {
        SCOPED_TRACE(required ? "parents required" : "parents not required");
        SetIpParentCMLoadRequired(parms, required);
        InterpartUpdateLoadController* controller = InterpartUpdateLoadController::Start(0);
        IP_add_unloaded_parents_for_interpart_update(a.Tag());
        const std::vector<tag_t> expected = required ? std::vector<tag_t>{stub1, stub2, stub}
                                                     : std::vector<tag_t>{stub1, stub2};
        EXPECT_EQ(controller->ObjectsForLoadOutOfDate(), expected);
        InterpartUpdateLoadController::Finish();
    }
    EXPECT_EQ(parms->AskStatusWord(), SO_PARMS_STATUS_IP_PARENT_LOAD_NOT_REQUIRED);
}

}  // namespace
