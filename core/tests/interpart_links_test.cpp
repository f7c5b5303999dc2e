// Status, reasons, names, link types and cached data of linked features, over the
// two-level test assembly (core/tests/interpart_assembly.h).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_string_map.h"
#include "bedrock/text.h"
#include "core/interpart_links.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/so.h"
#include "docu/stub_link_hooks.h"
#include "docusolid/cached_link.h"
#include "docutools/extract_list.h"
#include "instances/mating.h"
#include "instances/occ.h"
#include "interpart_assembly.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "timeline/refs.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/memory.h"
#include "toolbox/listing.h"
#include "vaultmgr/vaultmgr.h"

using iptest::InterpartAssembly;
using iptest::Thing;
using Orvo::LINKED_FEATURE_PARMS;

namespace {

std::string Take(char* text) {
    std::string s = text ? text : "<null>";
    SM_free(text);
    return s;
}

constexpr int kLinked = LINKED_FEATURE_linked;
constexpr int kBroken = LINKED_FEATURE_linked | LINKED_FEATURE_broken;

using InterpartLinks = InterpartAssembly;

TEST_F(InterpartLinks, StatusOfEachLinkState) {
    struct Row {
        const char* what;
        LINKED_FEATURE_kind_t kind;
        int state;
        int status;
    };
    const Row rows[] = {
        {"up to date", LINKED_FEATURE_extract, kLinked, 0},
        {"not linked", LINKED_FEATURE_extract, 0, 0},
        {"inactive", LINKED_FEATURE_extract, kLinked | LINKED_FEATURE_inactive, 4},
        {"held", LINKED_FEATURE_extract, kLinked | LINKED_FEATURE_held, 5},
        {"position independent", LINKED_FEATURE_extract, kLinked | LINKED_FEATURE_position_independent, 3},
        {"independence of a kind that is never", LINKED_FEATURE_other, kLinked | LINKED_FEATURE_position_independent,
         0},
        {"broken", LINKED_FEATURE_extract, kBroken, 2},
        {"broken, acknowledged", LINKED_FEATURE_extract, kBroken | LINKED_FEATURE_acknowledged, 1},
        {"broken, position independent", LINKED_FEATURE_copy_body, kBroken | LINKED_FEATURE_position_independent, 1},
        {"broken but not linked", LINKED_FEATURE_extract, LINKED_FEATURE_broken, 0},
        {"held but not linked", LINKED_FEATURE_extract, LINKED_FEATURE_held, 0},
        {"broken expression feature, inactive", LINKED_FEATURE_geometric_expression, kBroken | LINKED_FEATURE_inactive,
         4},
        {"datum coordinate system", LINKED_FEATURE_datum_csys, kLinked | LINKED_FEATURE_position_independent, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const tag_t feature = Feature(row.kind, "F(1)", {1}, NULL_TAG, row.state);
        // Asked of the feature's output, and of the feature itself.
        EXPECT_EQ(IP_ask_status_of_tag(Body(feature)), row.status);
        EXPECT_EQ(IP_ask_status_of_tag(feature, false), row.status);
    }
    EXPECT_EQ(IP_ask_status_of_tag(Thing::Create(a.Tag())), 0);  // made by no feature
    EXPECT_EQ(IP_ask_status_of_tag(NULL_TAG), 0);
    // A feature without parameters has no link; with checks on, its parameters are
    // asserted, while a feature that has them, and an object made by no feature, are answered.
    const tag_t bare = FREC_create(a.Tag(), 99);
    {
        testsupport::CheckingLevel unchecked(0);
        EXPECT_EQ(IP_ask_status_of_tag(bare), 0);
    }
    testsupport::CheckingLevel checking(1);
    EXPECT_NE(testsupport::TextOf([&] { IP_ask_status_of_tag(bare); }).find("parms != NULL"), std::string::npos);
    EXPECT_EQ(IP_ask_status_of_tag(Body(Feature(LINKED_FEATURE_extract, "F(1)", {1}, NULL_TAG, kBroken))), 2);
    EXPECT_EQ(IP_ask_status_of_tag(Thing::Create(a.Tag())), 0);
}

TEST_F(InterpartLinks, PartiallyLoadedPartIsLoadedOnlyWhenAllowed) {
    const tag_t feature = Feature(LINKED_FEATURE_extract, "F(1)", {}, NULL_TAG, kBroken);
    PART_set_partially_loaded(a.Tag(), true);
    EXPECT_EQ(IP_ask_status_of_tag(Body(feature), false), 0);
    EXPECT_FALSE(PART_is_part_fully_loaded(a.Tag()));
    PART_set_fails_full_load(a.Tag(), true);
    EXPECT_EQ(IP_ask_status_of_tag(Body(feature), true), 0);
    PART_set_fails_full_load(a.Tag(), false);
    EXPECT_EQ(IP_ask_status_of_tag(Body(feature), true), 2);
    EXPECT_TRUE(PART_is_part_fully_loaded(a.Tag()));

    // The queries that allow loading load the part and answer of its feature.
    const tag_t inactive = Feature(LINKED_FEATURE_extract, "G(2)", {1});
    LINKED_FEATURE_set_state(inactive, kLinked | LINKED_FEATURE_inactive, 7);
    struct Row {
        const char* what;
        std::function<std::string()> ask;
        std::string answer;
    };
    const Row rows[] = {
        {"status", [&] { return std::to_string(IP_ask_status_of_tag(Body(feature))); }, "2"},
        {"broken reasons", [&] { return std::to_string(IP_ask_reason_for_broken_status(Body(feature))); }, "64"},
        {"inactive reason", [&] { return std::to_string(IP_ask_reason_for_inactive_status(Body(inactive))); }, "7"},
        {"name", [&] { return Take(IP_ask_ip_name(Body(feature), nullptr)); }, "F(1) in " + Shown("A")},
    };
    for (const Row& row : rows) {
        PART_set_partially_loaded(a.Tag(), true);
        EXPECT_EQ(row.ask(), row.answer) << row.what;
        EXPECT_TRUE(PART_is_part_fully_loaded(a.Tag())) << row.what;
    }
}

// Hooks stay for the life of the process: this one listens only while the test
// below opens its part.
std::vector<std::pair<bool, int>>* g_statusesWhileLoading = nullptr;

TEST_F(InterpartLinks, NoFeatureWhileItsPartIsBeingLoaded) {
    Feature(LINKED_FEATURE_extract, "EXTRACT(3)", {1}, NULL_TAG, kBroken);
    PART_save(a.Tag(), nullptr);
    PART_close(a.Tag());
    // The source part stays loaded: A's references to it resolve while A loads.
    PART_add_stub_reference_hooks(
        [](Orvo::OM::Object* top, Orvo::OM::Object*, const Orvo::OM::AttributeId&, Orvo::OM::Object*) {
            if (!g_statusesWhileLoading) return;
            const tag_t part = PART_ask_part_of_object(OM_ask_object_tag(top));
            tag_t* features = nullptr;
            const int n = FREC_ask_frecs_of_part(part, &features);
            for (int i = 0; i < n; ++i)
                g_statusesWhileLoading->push_back({PART_is_being_loaded(part), IP_ask_status_of_tag(features[i])});
            SM_free(features);
        },
        nullptr);
    std::vector<std::pair<bool, int>> heard;
    g_statusesWhileLoading = &heard;
    const tag_t reopened = PART_open(a.Path().c_str());
    g_statusesWhileLoading = nullptr;
    a.Reopened(reopened);
    ASSERT_FALSE(heard.empty());
    for (const auto& [loading, status] : heard) {
        EXPECT_TRUE(loading);
        EXPECT_EQ(status, 0);
    }
    tag_t* features = nullptr;
    ASSERT_EQ(FREC_ask_frecs_of_part(reopened, &features), 1);
    const tag_t broken = features[0];
    SM_free(features);
    EXPECT_EQ(IP_ask_status_of_tag(broken), 2);  // loaded: the link is broken
}

TEST_F(InterpartLinks, ReasonsForBrokenStatus) {
    const tag_t dumb = xforms.NewXform(a.Tag(), Part(1));
    xforms[dumb].dumb = true;
    const tag_t plane = Thing::Create(Part(2));
    const tag_t planeXform = xforms.NewXform(a.Tag(), Part(2));
    xforms[planeXform].dumb = true;

    // Linked without sources: parent geometry missing; through a dumb transform too.
    EXPECT_EQ(IP_ask_reason_for_broken_status(Body(Feature(LINKED_FEATURE_extract, "E", {}, NULL_TAG, kBroken))), 64);
    EXPECT_EQ(IP_ask_reason_for_broken_status(Body(Feature(LINKED_FEATURE_extract, "E", {1}, dumb, kBroken))), 4);

    // A broken mirror body whose body and plane are both missing: 2 + 8.
    const tag_t mirror = Feature(LINKED_FEATURE_mirror_body, "MIRROR(1)", {1}, NULL_TAG, kBroken);
    EXPECT_EQ(IP_ask_reason_for_broken_status(Body(mirror)), 2 + 8);
    // Its plane there but reached through a dumb transform: 16; its body there: no 2.
    LINKED_FEATURE_set_tag(mirror, LINKED_FEATURE_PARMS::mirror_planeAttId, plane);
    LINKED_FEATURE_set_tag(mirror, LINKED_FEATURE_PARMS::mirror_plane_xformAttId, planeXform);
    LINKED_FEATURE_set_tag(mirror, LINKED_FEATURE_PARMS::defining_bodyAttId, Source(1));
    EXPECT_EQ(IP_ask_reason_for_broken_status(Body(mirror)), 16);
    // A deleted defining body counts as missing.
    OM_delete_object_of_tag(Source(1));
    EXPECT_EQ(IP_ask_reason_for_broken_status(Body(mirror)), 2 + 16);

    // A face or region extract without its seed face; with it, and any other copy
    // body, no seed face is missing.
    const tag_t live = xforms.NewXform(a.Tag(), Part(2));
    const auto copyBody = [&](LINKED_FEATURE_kind_t kind, bool seed, tag_t planeXform = NULL_TAG) {
        const tag_t f = Feature(kind, "COPY(2)", {2}, NULL_TAG, kBroken);
        LINKED_FEATURE_set_tag(f, LINKED_FEATURE_PARMS::defining_bodyAttId, Source(2));
        if (seed) LINKED_FEATURE_set_tag(f, LINKED_FEATURE_PARMS::seed_faceAttId, Source(2));
        if (kind == LINKED_FEATURE_mirror_body) {
            LINKED_FEATURE_set_tag(f, LINKED_FEATURE_PARMS::mirror_planeAttId, plane);
            LINKED_FEATURE_set_tag(f, LINKED_FEATURE_PARMS::mirror_plane_xformAttId, planeXform);
        }
        return Body(f);
    };
    struct Row {
        const char* what;
        tag_t object;
        int reasons;
    };
    const Row rows[] = {
        {"face extract without seed face", copyBody(LINKED_FEATURE_extract_face, false), 32},
        {"region extract without seed face", copyBody(LINKED_FEATURE_extract_region, false), 32},
        {"face extract with its seed face", copyBody(LINKED_FEATURE_extract_face, true), 0},
        {"copy body", copyBody(LINKED_FEATURE_copy_body, false), 0},
        {"mirror plane through a live transform", copyBody(LINKED_FEATURE_mirror_body, false, live), 0},
        {"linked through a live transform", Body(Feature(LINKED_FEATURE_extract, "E", {3}, live, kBroken)), 0},
        {"not linked, no sources", Body(Feature(LINKED_FEATURE_extract, "E", {}, NULL_TAG, LINKED_FEATURE_broken)), 0},
        {"feature without parameters", FREC_create(a.Tag(), 99), 0},
        {"made by no feature", Thing::Create(a.Tag()), 0},
    };
    for (const Row& row : rows) EXPECT_EQ(IP_ask_reason_for_broken_status(row.object), row.reasons) << row.what;
    // A deleted mirror plane counts as missing.
    OM_delete_object_of_tag(plane);
    EXPECT_EQ(IP_ask_reason_for_broken_status(Body(mirror)), 2 + 8 + 16);
}

TEST_F(InterpartLinks, InactiveReasonOnlyOfLinksThatAreNotBroken) {
    const tag_t inactive = Feature(LINKED_FEATURE_extract, "E", {1});
    LINKED_FEATURE_set_state(inactive, kLinked | LINKED_FEATURE_inactive, 7);
    EXPECT_EQ(IP_ask_reason_for_inactive_status(Body(inactive)), 7);
    LINKED_FEATURE_set_state(inactive, kBroken | LINKED_FEATURE_inactive, 7);
    EXPECT_EQ(IP_ask_reason_for_inactive_status(Body(inactive)), 0);

    const tag_t acknowledged = Feature(LINKED_FEATURE_extract, "E", {1}, NULL_TAG,
                                       kBroken | LINKED_FEATURE_acknowledged);
    EXPECT_EQ(IP_ask_reason_for_inactive_status(FREC_create(a.Tag(), 99)), 0);  // no parameters
    EXPECT_TRUE(IP_is_so_acknowledged_dumb(Body(acknowledged)));
    PART_set_partially_loaded(a.Tag(), true);  // found without loading: no feature
    EXPECT_FALSE(IP_is_so_acknowledged_dumb(Body(acknowledged)));
    PART_set_partially_loaded(a.Tag(), false);
}

TEST_F(InterpartLinks, BrokenLinkInfoInTheListingWindow) {
    base_ListWin_Clear();
    const tag_t acknowledged = Feature(LINKED_FEATURE_extract, "E", {1}, NULL_TAG,
                                       kBroken | LINKED_FEATURE_acknowledged);
    IP_display_broken_link_info(Body(acknowledged));
    ASSERT_EQ(base_ListWin_AskLines().size(), 1u);
    EXPECT_EQ(base_ListWin_AskLines()[0], "    This extraction is acknowledged as broken.");

    base_ListWin_Clear();
    const tag_t promotion = Feature(LINKED_FEATURE_promotion, "PROMOTION(2)", {}, NULL_TAG, kBroken);
    IP_display_broken_link_info(Body(promotion));
    EXPECT_EQ(base_ListWin_AskLines(),
              (std::vector<std::string>{"    This promotion is broken.", "    Parent geometry is missing."}));

    base_ListWin_Clear();
    const tag_t mirror = Feature(LINKED_FEATURE_mirror_body, "MIRROR(3)", {1}, NULL_TAG, kBroken);
    IP_display_broken_link_info(Body(mirror));
    EXPECT_EQ(base_ListWin_AskLines(),
              (std::vector<std::string>{"    This extraction is broken.", "    The defining body is missing.",
                                        "    The mirror plane is missing."}));

    base_ListWin_Clear();
    IP_display_broken_link_info(Body(Feature(LINKED_FEATURE_extract, "E", {1})));  // status 0: nothing
    EXPECT_TRUE(base_ListWin_AskLines().empty());
}

TEST_F(InterpartLinks, FeatureNamesListAtMostFiveSourceParts) {
    const std::string in = " in " + Shown("A");
    const std::string from = in + " from ";
    struct Row {
        LINKED_FEATURE_kind_t kind;
        std::initializer_list<int> from;
        int state;
        std::string named;
    };
    const std::string p1 = Shown("P1"), p2 = Shown("P2"), p3 = Shown("P3");
    const int linkable = kLinked | LINKED_FEATURE_linkable_string;
    const Row rows[] = {
        {LINKED_FEATURE_extract, {1}, kLinked, from + p1},
        {LINKED_FEATURE_extract, {1, 2}, kLinked, from + p1 + " and " + p2},
        {LINKED_FEATURE_extract, {1, 2, 3}, kLinked, from + p1 + ", " + p2 + " and " + p3},
        {LINKED_FEATURE_extract,
         {1, 2, 3, 4, 5, 6, 7},
         kLinked,
         from + p1 + ", " + p2 + ", " + p3 + ", " + Shown("P4") + ", " + Shown("P5") + " ..."},
        {LINKED_FEATURE_extract,
         {1, 2, 3, 4, 5, 6},
         kLinked,
         from + p1 + ", " + p2 + ", " + p3 + ", " + Shown("P4") + ", " + Shown("P5") + " ..."},
        // Face and region extracts and linkable strings name their first source only.
        {LINKED_FEATURE_extract_face, {2, 1, 3}, kLinked, from + p2},
        {LINKED_FEATURE_extract_region, {2, 1, 3}, kLinked, from + p2},
        {LINKED_FEATURE_extract_string, {2, 1, 3}, linkable, from + p2},
        {LINKED_FEATURE_extract_string, {2, 1}, kLinked, from + p2 + " and " + p1},
        // Without sources, no part is named.
        {LINKED_FEATURE_extract_face, {}, kLinked, in},
        {LINKED_FEATURE_extract, {}, kLinked, in},
    };
    for (const Row& row : rows) {
        const tag_t feature = Feature(row.kind, "EXTRACT(3)", row.from, NULL_TAG, row.state);
        EXPECT_EQ(Take(IP_ask_ip_name(Body(feature), nullptr)), "EXTRACT(3)" + row.named) << row.kind;
    }
    // A second source in the first source's part: exteriors and curve features name
    // the first source of each part, other links every source's part.
    const struct {
        LINKED_FEATURE_kind_t kind;
        std::string named;
    } twice[] = {
        {LINKED_FEATURE_extract_exterior, p1 + " and " + p2},
        {LINKED_FEATURE_curves, p1 + " and " + p2},
        {LINKED_FEATURE_extract, p1 + ", " + p2 + " and " + p1},
    };
    for (const auto& row : twice) {
        const tag_t feature = Feature(row.kind, "EXTRACT(3)", {1, 2});
        LINKED_FEATURE_add_source(feature, Thing::Create(Part(1)), NULL_TAG);
        EXPECT_EQ(Take(IP_ask_ip_name(Body(feature), nullptr)), "EXTRACT(3)" + from + row.named) << row.kind;
    }

    // Wraps name the first source of each part, and the store gets the parts.
    const tag_t wrap = Feature(LINKED_FEATURE_wrap_geometry, "WRAP(9)", {1, 2});
    LINKED_FEATURE_add_source(wrap, Thing::Create(Part(1)), NULL_TAG);
    // The name and the store are all the host memory the naming leaves.
    testsupport::HostMemoryBalance memory;
    IP_name_store_t store;
    IP_initialise_name_store(&store);
    EXPECT_EQ(Take(IP_ask_ip_feature_name(wrap, &store)), "WRAP(9)" + from + p1 + " and " + p2);
    EXPECT_STREQ(store.object_name, "WRAP(9)");
    EXPECT_EQ(store.part_name, Shown("A"));
    EXPECT_EQ(store.source_part_names, p1 + ", " + p2);
    IP_free_name_store(&store);
    EXPECT_EQ(store.object_name, nullptr);
}

TEST_F(InterpartLinks, FeatureNamesAreCutAt256Characters) {
    const std::string longName(300, 'x');
    const tag_t feature = Feature(LINKED_FEATURE_extract, longName.c_str(), {1});
    EXPECT_EQ(Take(IP_ask_ip_feature_name(feature, nullptr)),
              std::string(256, 'x') + " in " + Shown("A") + " from " + Shown("P1"));
}

TEST_F(InterpartLinks, NamesOfMatingConditionsAndOtherObjects) {
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t instance = OCC_create_instance(a.Tag(), Part(1), identity, "BOLT");
    const tag_t condition = OCC_create_mating_condition(a.Tag(), instance);
    IP_name_store_t store;
    IP_initialise_name_store(&store);
    EXPECT_EQ(Take(IP_ask_ip_name(condition, &store)), "mating condition (BOLT) in " + Shown("A"));
    EXPECT_STREQ(store.object_name, "mating condition (BOLT)");
    IP_free_name_store(&store);
    // Mated to the instance's part occurrence, it names the instance; no store is needed.
    const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(a.Tag()));
    const tag_t occurrence = OCC_find_child_part_occ_of_instance(root, instance);
    ASSERT_TRUE(OCC_is_part_occurrence(occurrence));
    EXPECT_EQ(Take(IP_ask_ip_name(OCC_create_mating_condition(a.Tag(), occurrence), nullptr)),
              "mating condition (BOLT) in " + Shown("A"));
    // Initialising or freeing no store does nothing.
    IP_initialise_name_store(nullptr);
    IP_free_name_store(nullptr);
    IP_initialise_broken_name_store(nullptr);
    IP_free_broken_name_store(nullptr);

    const tag_t named = Thing::Create(a.Tag());
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(named), "HOLDER");
    IP_initialise_name_store(&store);
    EXPECT_EQ(Take(IP_ask_ip_name(named, &store)), "HOLDER in " + Shown("A"));
    EXPECT_STREQ(store.object_name, "HOLDER");
    EXPECT_EQ(store.part_name, Shown("A"));
    IP_free_name_store(&store);
    // Without a user name, the class's user name.
    EXPECT_EQ(Take(IP_ask_ip_name(Thing::Create(a.Tag()), nullptr)), "Entity906 in " + Shown("A"));
    EXPECT_EQ(Take(IP_ask_ip_name(NULL_TAG, nullptr)), "<null>");
}

// Every text the link services show passes through the host's translation.
TEST_F(InterpartLinks, ShownTextsAreTranslated) {
    const NAT_text_entry_s translated[] = {{"This extraction is", "Cette extraction est"},
                                           {"broken.", "rompue."},
                                           {"Parent geometry is missing", "Il manque la géométrie parente"},
                                           {"mating condition", "contrainte"},
                                           {"and", "et"},
                                           {nullptr, nullptr}};
    NAT_register_texts(translated, -1);
    base_ListWin_Clear();
    IP_display_broken_link_info(Body(Feature(LINKED_FEATURE_extract, "E", {}, NULL_TAG, kBroken)));
    const std::vector<std::string> lines = base_ListWin_AskLines();
    const tag_t condition = OCC_create_mating_condition(
        a.Tag(),
        OCC_create_instance(a.Tag(), Part(1),
                            std::array<double, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}.data(), "BOLT"));
    const std::string mating = Take(IP_ask_ip_name(condition, nullptr));
    const std::string two = Take(IP_ask_ip_feature_name(Feature(LINKED_FEATURE_extract, "E", {1, 2}), nullptr));
    const NAT_text_entry_s untranslated[] = {{"This extraction is", "This extraction is"},
                                             {"broken.", "broken."},
                                             {"Parent geometry is missing", "Parent geometry is missing"},
                                             {"mating condition", "mating condition"},
                                             {"and", "and"},
                                             {nullptr, nullptr}};
    NAT_register_texts(untranslated, -1);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"    Cette extraction est rompue.", "    Il manque la géométrie parente."}));
    EXPECT_EQ(mating, "contrainte (BOLT) in " + Shown("A"));
    EXPECT_EQ(two, "E in " + Shown("A") + " from " + Shown("P1") + " et " + Shown("P2"));
}

TEST_F(InterpartLinks, BrokenNamesFromCachedSources) {
    const tag_t feature = Feature(LINKED_FEATURE_extract, "EXTRACT(4)", {1}, NULL_TAG, kBroken);
    EXPECT_EQ(Take(IP_ask_ip_broken_name(feature, nullptr)), "EXTRACT(4)");  // nothing cached
    std::vector<CACHED_LINK_source_s> cached;
    const char* names[] = {"B1", "B2", "B3", "B4", "B5", "B6", "B7"};
    for (const char* n : names) cached.push_back({"/old/Q.prt", n, "BODY"});
    EXTRACT_cache_broken_link_data(feature, cached, "ASM", "Arr1", "TS(2)", {});
    testsupport::HostMemoryBalance memory;
    IP_broken_name_store_t store;
    IP_initialise_broken_name_store(&store);
    EXPECT_EQ(Take(IP_ask_ip_broken_name(feature, &store)),
              "EXTRACT(4) in " + Shown("A") + " from B1, B2, B3, B4, B5 ...");
    EXPECT_STREQ(store.feature_name, "EXTRACT(4)");
    EXPECT_STREQ(store.source_part_name, "/old/Q.prt");
    EXPECT_STREQ(store.source_feature_names, "B1, B2, B3, B4, B5");
    EXPECT_STREQ(store.source_feature_types, "BODY");
    EXPECT_STREQ(store.context_assembly, "ASM");
    EXPECT_STREQ(store.context_arrangement, "Arr1");
    EXPECT_STREQ(store.timestamp_feature, "TS(2)");
    EXPECT_EQ(store.unused, nullptr);
    IP_free_broken_name_store(&store);

    // Two sources joined by "and"; a face extract names exactly one.
    const tag_t two = Feature(LINKED_FEATURE_extract, "E(5)", {1}, NULL_TAG, kBroken);
    EXTRACT_cache_broken_link_data(two, {{"p", "S1", "T"}, {"p", "S2", "T"}}, "", "", "", {});
    EXPECT_EQ(Take(IP_ask_ip_broken_name(two, nullptr)), "E(5) in " + Shown("A") + " from S1 and S2");
    const tag_t face = Feature(LINKED_FEATURE_extract_face, "F(6)", {1}, NULL_TAG, kBroken);
    EXTRACT_cache_broken_link_data(face, {{"p", "S1", "T"}, {"p", "S2", "T"}}, "", "", "", {});
    EXPECT_EQ(Take(IP_ask_ip_broken_name(face, nullptr)), "F(6) in " + Shown("A") + " from S1");
    // So do a region extract, a mirror feature and a linkable string.
    for (const LINKED_FEATURE_kind_t kind :
         {LINKED_FEATURE_extract_region, LINKED_FEATURE_mirror_body, LINKED_FEATURE_extract_string}) {
        const tag_t one = Feature(kind, "R(7)", {1}, NULL_TAG, kBroken | LINKED_FEATURE_linkable_string);
        EXTRACT_cache_broken_link_data(one, {{"p", "S1", "T"}, {"p", "S2", "T"}}, "", "", "", {});
        EXPECT_EQ(Take(IP_ask_ip_broken_name(one, nullptr)), "R(7) in " + Shown("A") + " from S1") << kind;
    }

    // A store that holds a feature name, a source part and source feature names keeps
    // them, and the further sources' names are added to the names it holds; empty
    // names in the store count as none.
    const struct {
        const char* held[3];  // feature name, source part, source feature names
        const char* after[3];
    } stores[] = {
        {{"KEPT", "/kept.prt", "S0"}, {"KEPT", "/kept.prt", "S0, S2"}},
        {{"", "", ""}, {"E(5)", "p", "S1, S2"}},
    };
    for (const auto& c : stores) {
        IP_initialise_broken_name_store(&store);
        store.feature_name = SM_string_copy(c.held[0]);
        store.source_part_name = SM_string_copy(c.held[1]);
        store.source_feature_names = SM_string_copy(c.held[2]);
        EXPECT_EQ(Take(IP_ask_ip_broken_name(two, &store)), "E(5) in " + Shown("A") + " from S1 and S2");
        EXPECT_STREQ(store.feature_name, c.after[0]);
        EXPECT_STREQ(store.source_part_name, c.after[1]);
        EXPECT_STREQ(store.source_feature_names, c.after[2]);
        IP_free_broken_name_store(&store);
    }

    // Cached data without sources name the feature alone.
    const tag_t none = Feature(LINKED_FEATURE_extract, "E(8)", {1}, NULL_TAG, kBroken);
    EXTRACT_cache_broken_link_data(none, {}, "ASM", "", "", {});
    EXPECT_EQ(Take(IP_ask_ip_broken_name(none, nullptr)), "E(8)");
}

// Position independence by kind of linked feature: the kinds that keep it answer
// with it, a datum coordinate system only when it is placed independently, any
// other kind and a link that is not linked never.
TEST_F(InterpartLinks, PositionIndependenceByKind) {
    constexpr int kIndependent = kLinked | LINKED_FEATURE_position_independent;
    for (const LINKED_FEATURE_kind_t kind :
         {LINKED_FEATURE_copy_body, LINKED_FEATURE_datum_csys, LINKED_FEATURE_extract, LINKED_FEATURE_extract_point,
          LINKED_FEATURE_sketch_extract, LINKED_FEATURE_datum_extract, LINKED_FEATURE_linked_hole_package}) {
        EXPECT_TRUE(IP_is_frec_extracted_pilo(Feature(kind, "F", {1}, NULL_TAG, kIndependent))) << kind;
        EXPECT_FALSE(IP_is_frec_extracted_pilo(Feature(kind, "F", {1}))) << kind;
        EXPECT_FALSE(IP_is_frec_extracted_pilo(Feature(kind, "F", {1}, NULL_TAG, LINKED_FEATURE_position_independent)))
            << kind;
    }
    for (const LINKED_FEATURE_kind_t kind : {LINKED_FEATURE_other, LINKED_FEATURE_promotion, LINKED_FEATURE_curves})
        EXPECT_FALSE(IP_is_frec_extracted_pilo(Feature(kind, "F", {1}, NULL_TAG, kIndependent))) << kind;
    EXPECT_FALSE(IP_is_frec_extracted_pilo(Thing::Create(a.Tag())));
}

TEST_F(InterpartLinks, LinkTypes) {
    const tag_t xform = xforms.NewXform(a.Tag(), Part(1));
    const tag_t dumb = xforms.NewXform(a.Tag(), Part(1));
    xforms[dumb].dumb = true;
    const auto cachedType = [&](const char* title, const char* value) {
        const tag_t f = Feature(LINKED_FEATURE_extract, "E", {1}, xform, kBroken);
        EXTRACT_cache_broken_link_data(f, {{"p", "S", "T"}}, "", "", "", {{"Other", "x"}, {title, value}});
        return f;
    };
    struct Row {
        const char* what;
        tag_t object;
        int type;
    };
    const Row rows[] = {
        {"no feature", Thing::Create(a.Tag()), 3},
        {"tag 0", NULL_TAG, 3},
        {"not linked", Feature(LINKED_FEATURE_extract, "E", {1}, xform, 0), 3},
        {"working, with transform", Feature(LINKED_FEATURE_extract, "E", {1}, xform), 2},
        {"working, without transform", Feature(LINKED_FEATURE_extract, "E", {1}), 1},
        {"working, position independent",
         Feature(LINKED_FEATURE_extract, "E", {1}, xform, kLinked | LINKED_FEATURE_position_independent), 1},
        {"cached independent", cachedType("Interpart_Link_Type", "Position Independent"), 1},
        {"cached other type", cachedType("Interpart_Link_Type", "Position Dependent"), 2},
        {"title only begins so", cachedType("Interpart_Link_Type2", "Position Independent"), 3},
        {"broken, dumb transform", Feature(LINKED_FEATURE_extract, "E", {1}, dumb, kBroken), 2},
        {"broken, position independent, dumb transform",
         Feature(LINKED_FEATURE_extract, "E", {1}, dumb, kBroken | LINKED_FEATURE_position_independent), 1},
        {"broken, live transform", Feature(LINKED_FEATURE_extract, "E", {1}, xform, kBroken), 1},
        {"broken, no transform", Feature(LINKED_FEATURE_extract, "E", {1}, NULL_TAG, kBroken), 0},
        {"broken copy body, no transform", Feature(LINKED_FEATURE_copy_body, "E", {1}, NULL_TAG, kBroken), 1},
    };
    testsupport::HostMemoryBalance memory;  // the cached titles and values are given back
    for (const Row& row : rows) EXPECT_EQ(IP_ask_link_type(row.object), row.type) << row.what;
}

TEST_F(InterpartLinks, BrokenPartNames) {
    const std::string defaultPath = PART_get_default();
    PART_set_default("/home/parts/");
    const auto fileName = [](const char* partName) {
        char* name = nullptr;
        IP_ask_broken_cached_part_spec_file_name(partName, &name);
        return Take(name);
    };
    // A name of the other platform: separators swapped, drive prefix dropped.
    EXPECT_FALSE(IP_ask_broken_cached_part_spec_valid_for_runtime_mode("C:\\parts\\wheel.prt"));
    EXPECT_EQ(fileName("C:\\parts\\wheel.prt"), "wheel.prt");
    // Everything up to the first ":" goes, wherever it stands (kept as it is): here
    // the "v2:" of the leaf.
    EXPECT_EQ(fileName("\\srv\\v2:wheel.prt"), "wheel.prt");
    EXPECT_EQ(fileName("/parts/wheel.prt"), "wheel.prt");
    // Only a name with a backslash loses what stands before its first ":".
    PART_set_default("C:\\parts\\");
    EXPECT_EQ(fileName("/srv/v2:wheel.prt"), "v2:wheel.prt");
    PART_set_default("/home/parts/");
    // A name that names no leaf is shown as swapped, and only when it is of the
    // other platform.
    EXPECT_EQ(fileName("C:\\parts\\"), "/parts/");
    EXPECT_EQ(fileName("/parts/"), "/parts/");
    EXPECT_EQ(fileName(""), "");
    EXPECT_EQ(fileName(nullptr), "");
    EXPECT_FALSE(IP_ask_broken_cached_part_spec_valid_for_runtime_mode(""));
    EXPECT_TRUE(IP_ask_broken_cached_part_spec_valid_for_runtime_mode("/parts/wheel.prt"));
    EXPECT_FALSE(IP_ask_broken_cached_part_spec_valid_for_runtime_mode("@DB/12/A"));
    EXPECT_FALSE(IP_ask_broken_cached_part_spec_valid_for_runtime_mode(nullptr));
    EXPECT_TRUE(IP_ask_broken_cached_part_spec_valid_for_runtime_mode("wheel.prt"));  // no separator at all

    // Managed part names while the data management is on; the decoded names are
    // given back.
    testsupport::HostMemoryBalance memory;
    ZWMGR_set_active(true);
    EXPECT_TRUE(IP_ask_broken_cached_part_spec_valid_for_runtime_mode("@DB/12/A"));
    EXPECT_FALSE(IP_ask_broken_cached_part_spec_valid_for_runtime_mode("/parts/wheel.prt"));
    PART_set_default("C:\\parts\\");  // a managed name has no platform's form
    EXPECT_TRUE(IP_ask_broken_cached_part_spec_valid_for_runtime_mode("@DB/12/A"));
    PART_set_default("/home/parts/");
    EXPECT_EQ(fileName("@DB/12/A"), "12_A");
    EXPECT_EQ(fileName("@DB/12"), "12");
    EXPECT_EQ(fileName("@DB/12/A/master"), "@DB/12/A/master");
    EXPECT_EQ(fileName("@DB/12/A//master"), "12_A");  // full name differs: decoded
    ZWMGR_set_active(false);

    // The part of a name of the other platform: found by its mangled name,
    // which is trusted as it stands; a plain name of a loaded part is found as well.
    const std::string leaf = Shown("P3") + ".prt";
    EXPECT_EQ(IP_ask_part_tag_of_broken_cached_part_spec(("D:\\old\\" + leaf).c_str()), Part(3));
    EXPECT_EQ(IP_ask_part_tag_of_broken_cached_part_spec(sourceParts[2]->Path().c_str()), Part(3));
    EXPECT_EQ(IP_ask_part_tag_of_broken_cached_part_spec("D:\\old\\nowhere.prt"), NULL_TAG);
    EXPECT_EQ(IP_ask_part_tag_of_broken_cached_part_spec(("\\\\srv\\share:" + leaf).c_str()), Part(3));
    // A plain name while the data management is on is not valid, and is of this
    // platform's form: no part.
    ZWMGR_set_active(true);
    EXPECT_EQ(IP_ask_part_tag_of_broken_cached_part_spec(sourceParts[2]->Path().c_str()), NULL_TAG);
    ZWMGR_set_active(false);
    PART_set_default(defaultPath.c_str());
}

TEST_F(InterpartLinks, TransformsConfigurationAndDistinctExtracts) {
    const tag_t x1 = xforms.NewXform(a.Tag(), Part(1));
    const tag_t x2 = xforms.NewXform(a.Tag(), Part(2));
    const tag_t config = Thing::Create(top.Tag());
    xforms[x1].usedConfig = config;
    const tag_t plain = Feature(LINKED_FEATURE_extract, "E", {1}, x1);
    {
        // The part's first feature is one of its distinct links.
        int first = 0;
        Orvo::OM::Set* alone = nullptr;
        IP_list_distinct_extracts(Body(plain), &first, &alone);
        EXPECT_EQ(first, 1);
        EXTRACT_delete_list_set(alone);
    }
    EXPECT_EQ(IP_ask_xform(plain), x1);
    EXPECT_EQ(IP_ask_configuration(plain), config);
    EXPECT_EQ(IP_ask_configuration(Feature(LINKED_FEATURE_extract, "E", {1})), NULL_TAG);

    // A mirror body with several transforms answers its body's, else its plane's.
    const tag_t mirror = Feature(LINKED_FEATURE_mirror_body, "M", {1, 2});
    LINKED_FEATURE_add_source(mirror, Source(3), x1);
    LINKED_FEATURE_add_source(mirror, Source(4), x2);
    LINKED_FEATURE_set_tag(mirror, LINKED_FEATURE_PARMS::mirror_plane_xformAttId, x2);
    EXPECT_EQ(IP_ask_xform(mirror), x2);
    LINKED_FEATURE_set_tag(mirror, LINKED_FEATURE_PARMS::mirror_body_xformAttId, x1);
    EXPECT_EQ(IP_ask_xform(mirror), x1);

    // Distinct links of A: the same transform and sources count once; extracted
    // points, broken and unlinked features not at all.
    Feature(LINKED_FEATURE_extract, "E", {1}, x1);
    Feature(LINKED_FEATURE_extract_point, "P", {5}, x1);
    Feature(LINKED_FEATURE_extract, "E", {6}, x1, kBroken);
    Feature(LINKED_FEATURE_extract, "E", {7}, x1, 0);
    FREC_create(a.Tag(), 99);                       // a feature without parameters
    Feature(LINKED_FEATURE_extract, "E", {2}, x2);  // the part's last feature counts too
    int count = 0;
    Orvo::OM::Set* set = nullptr;
    IP_list_distinct_extracts(Body(plain), &count, &set);
    EXPECT_EQ(count, 4);  // {1 by x1}, {1 without transform}, the mirror, {2 by x2}
    EXTRACT_delete_list_set(set);

    // With one transform, the mirror body answers it; other links with several
    // answer their first.
    const tag_t single = Feature(LINKED_FEATURE_mirror_body, "M", {3}, x2);
    LINKED_FEATURE_set_tag(single, LINKED_FEATURE_PARMS::mirror_body_xformAttId, x1);
    EXPECT_EQ(IP_ask_xform(single), x2);
    const tag_t several = Feature(LINKED_FEATURE_extract, "E", {3}, x1);
    LINKED_FEATURE_add_source(several, Source(4), x2);
    EXPECT_EQ(IP_ask_xform(several), x1);
}

TEST_F(InterpartLinks, TimestampFeatures) {
    const tag_t earlier = Feature(LINKED_FEATURE_other, "BLOCK(1)", {});
    const tag_t stamp = Feature(LINKED_FEATURE_other, "BLOCK(2)", {});
    const tag_t copy = Feature(LINKED_FEATURE_copy_body, "COPY", {1});
    // A copy body without a prototype body, or in its second state, has none.
    EXPECT_EQ(IP_ask_timestamp_feature(copy), NULL_TAG);
    LINKED_FEATURE_set_state(copy, kLinked | LINKED_FEATURE_copy_body_second_state);
    EXPECT_EQ(IP_ask_timestamp_feature(copy), NULL_TAG);
    LINKED_FEATURE_set_state(copy, kLinked | LINKED_FEATURE_copy_body_second_state | LINKED_FEATURE_prototype_present);
    EXPECT_EQ(IP_ask_timestamp_feature(copy), NULL_TAG);
    // With a prototype body present it follows the feature before it in the timeline.
    LINKED_FEATURE_set_state(copy, kLinked | LINKED_FEATURE_prototype_present);
    EXPECT_EQ(IP_ask_timestamp_feature(copy), stamp);
    // Its own timestamp feature wins.
    LINKED_FEATURE_set_tag(copy, LINKED_FEATURE_PARMS::timestamp_featureAttId, earlier);
    EXPECT_EQ(IP_ask_timestamp_feature(copy), earlier);
    const tag_t hole = Feature(LINKED_FEATURE_linked_hole_package, "HOLE", {1});
    LINKED_FEATURE_set_tag(hole, LINKED_FEATURE_PARMS::timestamp_featureAttId, earlier);
    EXPECT_EQ(IP_ask_timestamp_feature(hole), earlier);
    const tag_t curves = Feature(LINKED_FEATURE_curves, "CURVES", {1});
    LINKED_FEATURE_set_tag(curves, LINKED_FEATURE_PARMS::timestamp_featureAttId, earlier);
    EXPECT_EQ(IP_ask_timestamp_feature(curves), earlier);
    EXPECT_EQ(IP_ask_timestamp_feature(Feature(LINKED_FEATURE_extract, "E", {1})), NULL_TAG);
    EXPECT_EQ(IP_ask_timestamp_feature(FREC_create(a.Tag(), 99)), NULL_TAG);  // no parameters

    // An extracted point follows the feature that makes the defining entity of its
    // body, unless that entity is left out of date or follows its parent body.
    const tag_t maker = Feature(LINKED_FEATURE_other, "POINT(3)", {});
    const tag_t defining = testsupport::NewLinked(a.Tag(), {{Source(1), NULL_TAG}}, SO_update_within_modeling);
    OM_set_tag_elem(TAG_ask_pointer_of_tag(maker), Orvo::FEATURE_RECORD::outputsAttId, 0, defining);
    const tag_t point = Feature(LINKED_FEATURE_extract_point, "EXTRACT_POINT(4)", {1});
    LINKED_FEATURE_set_tag(point, LINKED_FEATURE_PARMS::bodyAttId, LinkedObject({{defining, NULL_TAG}}));
    EXPECT_EQ(IP_ask_timestamp_feature(point), maker);
    for (const SO_update_option_t option : {SO_update_dont_update, SO_update_after_parent_body}) {
        SO_set_update_option(defining, option);
        EXPECT_EQ(IP_ask_timestamp_feature(point), NULL_TAG) << option;
    }
    // A defining entity that is no smart object gives none.
    const tag_t plainMaker = Feature(LINKED_FEATURE_other, "BLOCK(4)", {});
    const tag_t plainDefining = Thing::Create(a.Tag());
    OM_set_tag_elem(TAG_ask_pointer_of_tag(plainMaker), Orvo::FEATURE_RECORD::outputsAttId, 0, plainDefining);
    LINKED_FEATURE_set_tag(point, LINKED_FEATURE_PARMS::bodyAttId, LinkedObject({{plainDefining, NULL_TAG}}));
    EXPECT_EQ(IP_ask_timestamp_feature(point), NULL_TAG);
    // Other extracts follow nothing, whatever their body.
    SO_set_update_option(defining, SO_update_within_modeling);
    const tag_t other = Feature(LINKED_FEATURE_extract, "EXTRACT(5)", {1});
    LINKED_FEATURE_set_tag(other, LINKED_FEATURE_PARMS::bodyAttId, LinkedObject({{defining, NULL_TAG}}));
    EXPECT_EQ(IP_ask_timestamp_feature(other), NULL_TAG);
}

// An extracted curve follows the feature that makes its curve when the curve's
// definition reads another part; within its own part, the feature before it.
TEST_F(InterpartLinks, TimestampFeaturesOfExtractedCurves) {
    struct Row {
        const char* what;
        bool made;       // a feature makes the curve
        bool otherPart;  // the curve's definition reads another part
        SO_update_option_t option;
        bool smart;    // the curve is a smart object
        int expected;  // 0 none, 1 the curve's maker, 2 the feature before the extract
    };
    const Row rows[] = {
        {"definition in another part", true, true, SO_update_within_modeling, true, 1},
        {"definition in its own part", true, false, SO_update_within_modeling, true, 2},
        {"made by no feature", false, false, SO_update_within_modeling, true, 0},
        {"follows its parent body", true, true, SO_update_after_parent_body, true, 0},
        {"not a smart object", true, true, SO_update_within_modeling, false, 0},
    };
    for (const Row& row : rows) {
        const tag_t maker = Feature(LINKED_FEATURE_other, "CURVE(1)", {});
        const tag_t before = Feature(LINKED_FEATURE_other, "BLOCK(2)", {});
        const tag_t curve = row.smart ? testsupport::NewLinked(
                                            a.Tag(), {{row.otherPart ? Source(1) : Thing::Create(a.Tag()), NULL_TAG}},
                                            row.option)
                                      : Thing::Create(a.Tag());
        if (row.made) OM_set_tag_elem(TAG_ask_pointer_of_tag(maker), Orvo::FEATURE_RECORD::outputsAttId, 0, curve);
        const tag_t extract = Feature(LINKED_FEATURE_extract_curve, "EXTRACT_CURVE(3)", {1});
        LINKED_FEATURE_set_tag(extract, LINKED_FEATURE_PARMS::bodyAttId, curve);
        const tag_t expected[] = {NULL_TAG, maker, before};
        EXPECT_EQ(IP_ask_timestamp_feature(extract), expected[row.expected]) << row.what;
    }
}

TEST_F(InterpartLinks, LinkedFeatureFromStartPart) {
    const tag_t feature = Feature(LINKED_FEATURE_extract, "E", {1});
    EXPECT_FALSE(IP_is_linked_frec_from_start_part(feature));  // its body is in no reference set
    const tag_t plainSet = OCC_create_ref_set(a.Tag(), "PLAIN");
    OCC_add_to_ref_set(plainSet, Body(feature));
    EXPECT_FALSE(IP_is_linked_frec_from_start_part(feature));
    const tag_t smart = OCC_create_ref_set(a.Tag(), "LINKED", Source(2));
    OCC_add_to_ref_set(smart, Body(feature));
    EXPECT_FALSE(IP_is_linked_frec_from_start_part(feature));  // defined in P2, sources in P1
    OCC_set_ref_set_smart(smart, true, Thing::Create(Part(1)));
    {
        testsupport::HostMemoryBalance memory;  // the list of reference sets is given back
        EXPECT_TRUE(IP_is_linked_frec_from_start_part(feature));
    }
    EXPECT_TRUE(IP_is_linked_frec_from_start_part([&] {
        const tag_t f = Feature(LINKED_FEATURE_extract, "E", {});
        OCC_add_to_ref_set(smart, Body(f));
        return f;
    }()));
    // A feature that links nothing is no linked feature, whatever it made and
    // wherever that lies.
    EXPECT_FALSE(IP_is_linked_frec_from_start_part(FREC_create(a.Tag(), 7)));
    const tag_t plain = FREC_create(a.Tag(), 8);
    const tag_t made = Thing::Create(a.Tag());
    OM_set_array_length(TAG_ask_pointer_of_tag(plain), Orvo::FEATURE_RECORD::outputsAttId, 1);
    OM_set_tag_elem(TAG_ask_pointer_of_tag(plain), Orvo::FEATURE_RECORD::outputsAttId, 0, made);
    OCC_add_to_ref_set(smart, made);
    EXPECT_FALSE(IP_is_linked_frec_from_start_part(plain));
    // A string extract makes curves, not a body: its first curve is looked for.
    const tag_t string = Feature(LINKED_FEATURE_extract_string, "S", {1});
    const tag_t curve = Body(string);  // the fixture's first output
    LINKED_FEATURE_set_tag(string, LINKED_FEATURE_PARMS::bodyAttId, NULL_TAG);
    OCC_add_to_ref_set(smart, curve);
    EXPECT_TRUE(IP_is_linked_frec_from_start_part(string));
    // A smart reference set without defining data is an internal error.
    OCC_set_ref_set_smart(smart, true, NULL_TAG);
    EXPECT_NE(testsupport::TextOf([&] { IP_is_linked_frec_from_start_part(feature); }).find("has no defining data"),
              std::string::npos);
}

TEST_F(InterpartLinks, ParentPartNamesOfALinkedObject) {
    const tag_t linked = LinkedObject({{Source(1), NULL_TAG}, {Thing::Create(Part(2)), NULL_TAG}});
    Orvo::OM_string_object_map* map = IP_ask_ip_parent_partnames(linked);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->Size(), 2);
    EXPECT_EQ(std::string(map->NameAt(0)), sourceParts[0]->Path());
    EXPECT_EQ(std::string(map->NameAt(1)), sourceParts[1]->Path());
    OM_delete_object(map);
    EXPECT_EQ(IP_ask_ip_parent_partnames(LinkedObject({{Thing::Create(a.Tag()), NULL_TAG}})), nullptr);
    // Two parents in one part name it once.
    map = IP_ask_ip_parent_partnames(LinkedObject({{Source(1), NULL_TAG}, {Thing::Create(Part(1)), NULL_TAG}}));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 1);
    OM_delete_object(map);
}

TEST_F(InterpartLinks, ErrorTableAndDebugToken) {
    IP_init_error_table();
    EXPECT_TRUE(RDEBUG_is_token_registered("IP_DONT_REPORT_BROKEN_LINKS"));
    EXPECT_STREQ(ERROR_decode(IP_ERR_referenced_data_not_loaded), "Referenced data is not loaded.");
    EXPECT_STREQ(ERROR_decode(1875003),
                 "Referenced data is in a suppressed component.\nThe feature will update when the component is "
                 "unsuppressed.");
    // The table's range is the 5000 codes from 1875000: its last code is taken, the
    // next one is free for another range.
    EXPECT_EQ(testsupport::CodeOf([] { ERROR_register_decoder_fn(1879999, 1, ERROR_decode_in_table, nullptr); }),
              Orvo::Error::kInternalErrorCode);
    EXPECT_EQ(testsupport::CodeOf([] { ERROR_register_decoder_fn(1880000, 1, ERROR_decode_in_table, nullptr); }), 0);
}

TEST_F(InterpartLinks, BrokenLinkKeepsItsStateAndCacheThroughSaveAndReopen) {
    const tag_t feature = Feature(LINKED_FEATURE_extract, "EXTRACT(8)", {1, 2, 3}, NULL_TAG, kBroken);
    EXTRACT_cache_broken_link_data(feature, {{"/old/P1.prt", "B1", "BODY"}, {"/old/P2.prt", "B2", "BODY"}}, "", "", "",
                                   {{"Interpart_Link_Type", "Position Independent"}});
    const tag_t live = Feature(LINKED_FEATURE_extract, "EXTRACT(9)", {4}, NULL_TAG, kLinked);
    (void)live;
    PART_save(a.Tag(), nullptr);
    sourceParts.clear();  // the sources' parts are closed: A's references to them load as stubs
    PART_close(a.Tag());
    const tag_t reopened = PART_open(a.Path().c_str());
    a.Reopened(reopened);

    tag_t* features = nullptr;
    const int n = FREC_ask_frecs_of_part(reopened, &features);
    ASSERT_EQ(n, 2);
    const tag_t broken = features[0], working = features[1];
    SM_free(features);
    EXPECT_EQ(IP_ask_status_of_tag(Body(broken)), 2);
    EXPECT_EQ(IP_ask_link_type(broken), IP_LINK_TYPE_position_independent);
    EXPECT_EQ(Take(IP_ask_ip_broken_name(broken, nullptr)), "EXTRACT(8) in " + Shown("A") + " from B1 and B2");
    // The working link's source is an unloaded stub: still one source, so no missing geometry.
    EXPECT_EQ(IP_ask_status_of_tag(Body(working)), 0);
    EXPECT_EQ(IP_ask_reason_for_broken_status(Body(working)), 0);
    const tag_t stub = OM_ask_tag_elem(LINKED_FEATURE_ask_parms(working), LINKED_FEATURE_PARMS::sourcesAttId, 0);
    EXPECT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(stub)));
}

}  // namespace
