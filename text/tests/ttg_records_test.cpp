// The text records: queries, deletion, blanking, joining and loops of their curves.
#include <gtest/gtest.h>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "docu/blank.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docusolid/section.h"
#include "instances/context.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "show/display_changes.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/memory.h"
#include "text/ttg.h"
#include "ttg_fixture.h"

namespace {

using testsupport::CodeOf;
using testsupport::TakeHostArray;
using ttgtest::ClientOwner;
using ttgtest::Segments;

class TextRecords : public testsupport::LibraryPartTest {
protected:
    // The two characters laid out as they are (frame at the absolute origin,
    // scales 1), so that every segment has its master curve.
    void LayOut(TTG_client_data_t& client) {
        TTG_update_data_t data;
        TTG_init_update_data(&data);
        data.origin = {0, 0, 0};
        data.orientation = MTX3_s{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        data.anchor_type = 0;
        data.length = client.string_length;
        data.height = client.font_height;
        TTG_update_the_text_in_frame(&data, &client);
    }
    static std::vector<tag_t> Masters(const TTG_client_data_t& client) {
        tag_t* curves = nullptr;
        const int n = TTG_ask_master_curves(&client, &curves);
        return TakeHostArray(curves, n);
    }
};

TEST_F(TextRecords, AClientWithoutCharactersAnswersNothingAndIsLeftAlone) {
    // A count without an array is no character either.
    TTG_client_data_t client{};
    client.num_characters = 3;
    tag_t* curves = reinterpret_cast<tag_t*>(&client);  // must come back null
    EXPECT_EQ(TTG_ask_master_curves(&client, &curves), 0);
    EXPECT_EQ(curves, nullptr);
    EXPECT_EQ(TTG_ask_output_curves(&client, nullptr), 0);
    EXPECT_EQ(TTG_ask_joined_curves(&client, nullptr), 0);
    const double tolerances[2] = {0.01, 0.5};
    TTG_delete_master_curves(&client);
    TTG_delete_output_curves(&client);
    TTG_blank_curves(&client, true);
    TTG_join_curves(&client, tolerances);
    TTG_update_data_t data;
    TTG_init_update_data(&data);
    TTG_update_the_text_in_frame(&data, &client);
    TTG_PL_char_placement_t none{};
    TTG_update_the_text_on_placements(&data, &none, &client);
    TTG_free_segments(&client);
    EXPECT_EQ(client.num_characters, 0);
    EXPECT_EQ(client.characters, nullptr);
    TTG_delete_character_joined_curves(nullptr);
    TTG_reset_client(nullptr);
    int* sizes = nullptr;
    tag_t* loopCurves = nullptr;
    EXPECT_EQ(TTG_find_loops(nullptr, &sizes, &loopCurves), 0);
    EXPECT_EQ(sizes, nullptr);
    EXPECT_EQ(loopCurves, nullptr);
    TTG_free_segments(nullptr);
    // Characters without placements are not laid either.
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_update_the_text_on_placements(&data, &none, &owner.client);
    EXPECT_EQ(TTG_ask_master_curves(&owner.client, nullptr), 0);
}

TEST_F(TextRecords, MissingSegmentsArePassedOver) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    LayOut(owner.client);
    const std::vector<tag_t> before = Masters(owner.client);
    ASSERT_FALSE(before.empty());
    // The first character keeps its count but loses its array; the second loses
    // its first segment.
    TTG_character_t& first = owner.client.characters[0];
    TTG_segment_t** firstSegments = first.segments;
    first.segments = nullptr;
    TTG_character_t& second = owner.client.characters[1];
    TTG_segment_t* gone = second.segments[0];
    second.segments[0] = nullptr;
    const std::vector<tag_t> left = Masters(owner.client);
    EXPECT_EQ(static_cast<int>(left.size()), second.num_segments - 1);
    EXPECT_EQ(TTG_ask_output_curves(&owner.client, nullptr), second.num_segments - 1);
    // A layout passes them over too, and a segment without points with them.
    TTG_segment_data_t* points = second.segments[1]->data;
    second.segments[1]->data = nullptr;
    LayOut(owner.client);
    EXPECT_EQ(Masters(owner.client), left);
    second.segments[1]->data = points;
    TTG_delete_output_curves(&owner.client);
    EXPECT_EQ(TTG_ask_master_curves(&owner.client, nullptr), 0);
    first.segments = firstSegments;
    second.segments[0] = gone;
    EXPECT_EQ(Masters(owner.client).size(), before.size() - left.size()) << "the passed-over masters are kept";

    // A join passes over a character without segments: it keeps its joined curves.
    const double tolerances[2] = {0.01, 0.5};
    LayOut(owner.client);
    TTG_join_curves(&owner.client, tolerances);
    const tag_t joined = first.joined_curves[0];
    first.segments = nullptr;
    TTG_join_curves(&owner.client, tolerances);
    first.segments = firstSegments;
    const int count = first.num_segments;
    first.num_segments = 0;
    TTG_join_curves(&owner.client, tolerances);
    first.num_segments = count;
    ASSERT_EQ(first.num_joined_curves, 1);
    EXPECT_EQ(first.joined_curves[0], joined);
}

TEST_F(TextRecords, OutputCurvesAreTheMastersUntilReplacedAndDeletingThemDeletesEachOnce) {
    testsupport::HostMemoryBalance balance;
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_client_data_t& client = owner.client;
    tag_t* none = nullptr;
    EXPECT_EQ(TTG_ask_master_curves(&client, &none), 0);
    EXPECT_EQ(TTG_ask_output_curves(&client, nullptr), 0);

    LayOut(client);
    const std::vector<tag_t> masters = Masters(client);
    ASSERT_EQ(masters.size(), 6u);
    tag_t* outputs = nullptr;
    EXPECT_EQ(TakeHostArray(outputs, TTG_ask_output_curves(&client, &outputs)), masters);
    for (const auto& ref : Segments(client)) EXPECT_EQ(ref.segment->output_curves, &ref.segment->master_curve);
    // Without any output list the masters are the outputs.
    for (const auto& ref : Segments(client)) ref.segment->output_curves = nullptr, ref.segment->num_output_curves = 0;
    EXPECT_EQ(TakeHostArray(outputs, TTG_ask_output_curves(&client, &outputs)), masters);
    for (const auto& ref : Segments(client))
        ref.segment->output_curves = &ref.segment->master_curve, ref.segment->num_output_curves = 1;

    Orvo::Show::ClearDisplayChanges();
    TTG_delete_output_curves(&client);
    for (tag_t curve : masters) EXPECT_TRUE(RM_ask_sleep_state(curve));
    int forgotten = 0;
    for (const auto& change : Orvo::Show::DisplayChanges()) forgotten += change.call == "gt316";
    EXPECT_EQ(forgotten, 6);
    EXPECT_EQ(Orvo::Show::OpenSeriesOfChanges(), 0);
    for (const auto& ref : Segments(client)) {
        EXPECT_EQ(ref.segment->master_curve, NULL_TAG);
        EXPECT_EQ(ref.segment->num_output_curves, 0);
        EXPECT_EQ(ref.segment->output_curves, nullptr);
    }

    // A master already gone is passed over; the others are deleted as ever.
    LayOut(client);
    const std::vector<tag_t> again = Masters(client);
    Orvo::OM::Object* gone = TAG_ask_pointer_of_tag(again[0]);
    UPDATE_delete_objects_immediately(1, &gone);
    Orvo::Show::ClearDisplayChanges();
    TTG_delete_master_curves(&client);
    forgotten = 0;
    for (const auto& change : Orvo::Show::DisplayChanges()) forgotten += change.call == "gt316";
    EXPECT_EQ(forgotten, 5);
    for (std::size_t i = 1; i < again.size(); ++i) EXPECT_TRUE(RM_ask_sleep_state(again[i]));
}

TEST_F(TextRecords, DeletingSomeMastersLeavesTheOthersAndNoListNamesADeletedCurve) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_client_data_t& client = owner.client;
    LayOut(client);
    const std::vector<tag_t> masters = Masters(client);

    // The second character's first segment holds its master in an array of its
    // own, as a record read back from stored data does.
    TTG_segment_t& own = *client.characters[1].segments[0];
    own.output_curves = static_cast<tag_t*>(SM_alloc_persistent(sizeof(tag_t)));
    own.output_curves[0] = own.master_curve;

    TTG_client_data_t second{1, client.characters + 1, client.font_height, client.string_length};
    TTG_delete_master_curves(&second);
    EXPECT_EQ(Masters(client), std::vector<tag_t>(masters.begin(), masters.begin() + 4));
    EXPECT_EQ(own.num_output_curves, 0);
    EXPECT_EQ(own.output_curves, nullptr);
    tag_t* outputs = nullptr;
    const std::vector<tag_t> left = TakeHostArray(outputs, TTG_ask_output_curves(&client, &outputs));
    EXPECT_EQ(left, std::vector<tag_t>(masters.begin(), masters.begin() + 4));
    // Segments without a master are passed over by blanking.
    EXPECT_EQ(CodeOf([&] { TTG_blank_curves(&client, true); }), 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ES_ask_blank_status(masters[i])) << i;

    // A list of projected curves is the segment's own: deleting the master keeps it.
    TTG_segment_t& projected = *client.characters[0].segments[1];
    const double ends[6] = {0, 0, 5, 1, 0, 5};
    tag_t curve = NULL_TAG;
    ES_create_line_in_part(part, ends, &curve);
    projected.output_curves = static_cast<tag_t*>(SM_alloc_persistent(sizeof(tag_t)));
    projected.output_curves[0] = curve;
    TTG_client_data_t first{1, client.characters, client.font_height, client.string_length};
    TTG_delete_master_curves(&first);
    EXPECT_EQ(projected.master_curve, NULL_TAG);
    ASSERT_EQ(projected.num_output_curves, 1);
    EXPECT_EQ(projected.output_curves[0], curve);
}

// Outputs that replaced the master (projections) are what the output query lists,
// and what deleting the outputs deletes; the master itself stays.
TEST_F(TextRecords, ProjectedOutputsAreListedAndDeletedInsteadOfTheirMaster) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_client_data_t& client = owner.client;
    LayOut(client);
    const std::vector<tag_t> masters = Masters(client);
    const double a[6] = {0, 0, 5, 1, 0, 5}, b[6] = {1, 0, 5, 1, 1, 5};
    tag_t projected[2] = {NULL_TAG, NULL_TAG};
    ES_create_line_in_part(part, a, &projected[0]);
    ES_create_line_in_part(part, b, &projected[1]);
    TTG_segment_t& segment = *client.characters[0].segments[1];
    segment.num_output_curves = 2;
    segment.output_curves = static_cast<tag_t*>(SM_alloc_persistent(2 * sizeof(tag_t)));
    std::copy(projected, projected + 2, segment.output_curves);

    std::vector<tag_t> expected = masters;
    expected.erase(expected.begin() + 1);
    expected.insert(expected.begin() + 1, projected, projected + 2);
    tag_t* outputs = nullptr;
    EXPECT_EQ(TakeHostArray(outputs, TTG_ask_output_curves(&client, &outputs)), expected);

    // The segment's own output array is freed with its list.
    const auto live = SM_ask_live_blocks();
    TTG_delete_output_curves(&client);
    EXPECT_EQ(SM_ask_live_blocks(), live - 1);
    for (tag_t curve : expected) {
        EXPECT_TRUE(RM_ask_sleep_state(curve)) << curve;
        EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(curve)) << curve;
    }
    EXPECT_FALSE(RM_ask_sleep_state(masters[1]));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(masters[1]));
    EXPECT_EQ(segment.master_curve, masters[1]);
    EXPECT_EQ(segment.num_output_curves, 0);
    EXPECT_EQ(segment.output_curves, nullptr);
}

TEST_F(TextRecords, BlankingReachesTheMastersOnly) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_client_data_t& client = owner.client;
    LayOut(client);
    const double tolerances[2] = {0.01, 0.5};
    TTG_join_curves(&client, tolerances);
    Orvo::Show::ClearDisplayChanges();
    TTG_blank_curves(&client, true);
    for (tag_t curve : Masters(client)) EXPECT_TRUE(ES_ask_blank_status(curve));
    // The joined curves, which are what a joined text shows, keep their status.
    tag_t* joined = nullptr;
    for (tag_t curve : TakeHostArray(joined, TTG_ask_joined_curves(&client, &joined)))
        EXPECT_FALSE(ES_ask_blank_status(curve));
    ASSERT_FALSE(Orvo::Show::DisplayChanges().empty());
    EXPECT_EQ(Orvo::Show::DisplayChanges().back().call, "DSS_REGEN_regen_objs_in_views");
    EXPECT_EQ(Orvo::Show::DisplayChanges().back().tags, Masters(client));
    TTG_blank_curves(&client, false);
    for (tag_t curve : Masters(client)) EXPECT_FALSE(ES_ask_blank_status(curve));
    EXPECT_EQ(ES_write_blank_status(NULL_TAG, true), DOCU_ERR_NOT_ENTITY);
}

// A master that is no longer an entity (deleted behind the record's back) cannot
// be blanked: that is reported, after the other masters were blanked and redrawn.
TEST_F(TextRecords, BlankingAMasterThatIsGoneIsReportedAndTheOthersAreBlanked) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_client_data_t& client = owner.client;
    LayOut(client);
    const std::vector<tag_t> masters = Masters(client);
    UPDATE_log_entity_to_delete(masters[2]);
    UPDATE_do_update();
    ASSERT_FALSE(RM_is_entity(masters[2]));
    Orvo::Show::ClearDisplayChanges();
    EXPECT_EQ(CodeOf([&] { TTG_blank_curves(&client, true); }), DOCU_ERR_NOT_ENTITY);
    std::vector<tag_t> others = masters;
    others.erase(others.begin() + 2);
    for (tag_t curve : others) EXPECT_TRUE(ES_ask_blank_status(curve));
    ASSERT_FALSE(Orvo::Show::DisplayChanges().empty());
    EXPECT_EQ(Orvo::Show::DisplayChanges().back().tags, others);
}

// Editing the part in the context of an assembly, a master seen through the work
// occurrence is blanked and regenerated as that occurrence (its prototype keeps
// its own status); one without an occurrence there as itself.
TEST_F(TextRecords, InContextBlankingReachesTheWorkOccurrencesMasters) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_client_data_t& client = owner.client;
    LayOut(client);
    const tag_t assembly = testsupport::NewPart("ttg_blank_assembly");
    const double shift[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OCC_create_instance(assembly, part, shift, "WORK");
    const tag_t workOcc =
        OCC_ask_children_of_part_occ(OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assembly))).at(0);
    CONTEXT_set_root_part_quiet(assembly);
    CONTEXT_set_work_occ(workOcc);
    ASSERT_TRUE(CONTEXT_ask_in_context());
    std::vector<tag_t> seen = Masters(client);
    seen[0] = OCC_establish_occurrence(workOcc, seen[0]);
    ASSERT_NE(seen[0], NULL_TAG);
    Orvo::Show::ClearDisplayChanges();
    TTG_blank_curves(&client, true);
    EXPECT_TRUE(ES_ask_blank_status(seen[0]));
    EXPECT_FALSE(ES_ask_blank_status(Masters(client)[0]));
    EXPECT_TRUE(ES_ask_blank_status(seen[1]));
    ASSERT_FALSE(Orvo::Show::DisplayChanges().empty());
    EXPECT_EQ(Orvo::Show::DisplayChanges().back().tags, seen);
    TTG_blank_curves(&client, false);
    EXPECT_FALSE(ES_ask_blank_status(seen[0]));
    CONTEXT_set_work_occ(NULL_TAG);
    CONTEXT_set_root_part_quiet(part);
    PART_close(assembly);
}

TEST_F(TextRecords, JoiningMakesOneCurvePerContourAndASecondJoinReplacesTheFirst) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_client_data_t& client = owner.client;
    LayOut(client);
    const double tolerances[2] = {0.01, 0.5};
    TTG_join_curves(&client, tolerances);
    tag_t* joined = nullptr;
    const std::vector<tag_t> first = TakeHostArray(joined, TTG_ask_joined_curves(&client, &joined));
    ASSERT_EQ(first.size(), 2u);
    // Each joined curve runs round its contour: it starts where it ends, at the
    // first segment's start.
    for (int c = 0; c < 2; ++c) {
        const Orvo::Math::Point3 start = ttgtest::CurveEnd(first[c], 0), end = ttgtest::CurveEnd(first[c], 1);
        EXPECT_NEAR(Orvo::Math::Distance(start.data(), end.data()), 0.0, 1e-9);
        EXPECT_NEAR(Orvo::Math::Distance(start.data(), client.characters[c].segments[0]->data->curve_start.data()), 0.0,
                    1e-9);
    }

    TTG_join_curves(&client, tolerances);
    const std::vector<tag_t> second = TakeHostArray(joined, TTG_ask_joined_curves(&client, &joined));
    ASSERT_EQ(second.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NE(second[c], first[c]);
        EXPECT_TRUE(RM_ask_sleep_state(first[c])) << "the first join's curve stays in the part";
    }

    // Deleting one character's joined curves leaves the other's.
    TTG_delete_character_joined_curves(&client.characters[1]);
    EXPECT_EQ(client.characters[1].num_joined_curves, 0);
    EXPECT_EQ(client.characters[1].joined_curves, nullptr);
    EXPECT_TRUE(RM_ask_sleep_state(second[1]));
    EXPECT_FALSE(RM_ask_sleep_state(second[0]));
    EXPECT_EQ(TTG_ask_joined_curves(&client, nullptr), 1);

    // A segment whose only output is 0 adds nothing to the join.
    TTG_segment_t& last = *client.characters[0].segments[3];
    const tag_t lastMaster = last.master_curve;
    last.master_curve = NULL_TAG;
    TTG_join_curves(&client, tolerances);
    EXPECT_EQ(client.characters[0].num_joined_curves, 1);
    last.master_curve = lastMaster;

    // A curve that cannot be read fails the join.
    TTG_segment_t& segment = *client.characters[0].segments[0];
    const tag_t master = segment.master_curve;
    segment.master_curve = part;
    EXPECT_EQ(CodeOf([&] { TTG_join_curves(&client, tolerances); }), TTG_ERR_JOIN_FAILED);
    segment.master_curve = master;
}

// A character of one closed segment is joined too: its joined curve is that segment's.
TEST_F(TextRecords, ACharacterOfOneSegmentIsJoined) {
    const ttgtest::CharacterShape drop{{{{{0, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 0}}, true}}, 0.0, 1.0};
    ClientOwner owner{ttgtest::MakeClient({drop}, 1.0, 2.0)};
    TTG_client_data_t& client = owner.client;
    LayOut(client);
    const double tolerances[2] = {0.01, 0.5};
    TTG_join_curves(&client, tolerances);
    ASSERT_EQ(client.characters[0].num_joined_curves, 1);
    const Orvo::Math::Point3 start = ttgtest::CurveEnd(client.characters[0].joined_curves[0], 0);
    EXPECT_NEAR(Orvo::Math::Distance(start.data(), client.characters[0].segments[0]->data->curve_start.data()), 0.0,
                1e-9);
}

// A font list is freed whole: every entry's scripts, name and record, then the
// array; an empty slot is passed over.
TEST_F(TextRecords, AFontListIsFreedWhole) {
    testsupport::HostMemoryBalance balance;
    auto** fonts = static_cast<TTG_choose_font_t**>(SM_alloc(3 * sizeof(TTG_choose_font_t*)));
    for (int i = 0; i < 3; ++i) {
        fonts[i] = nullptr;
        if (i == 1) continue;
        fonts[i] = static_cast<TTG_choose_font_t*>(SM_alloc(sizeof(TTG_choose_font_t)));
        fonts[i]->font_name = SM_string_copy("Face");
        fonts[i]->num_scripts = 1;
        fonts[i]->scripts = static_cast<TTG_font_script_t*>(SM_alloc(sizeof(TTG_font_script_t)));
        fonts[i]->scripts[0] = TTG_font_script_t{1, 1};
    }
    TTG_free_system_fonts(3, fonts);
}

// Freeing a client gives back every record and array it holds, but not an
// output list that is its segment's master field, nor a segment missing from
// its array; null records are passed over.
TEST_F(TextRecords, FreeingAClientGivesBackItsRecordsAndArrays) {
    testsupport::HostMemoryBalance balance;
    TTG_client_data_t client = ttgtest::TwoCharacters();
    TTG_segment_t& aliased = *client.characters[0].segments[0];
    aliased.master_curve = 7;
    aliased.num_output_curves = 1;
    aliased.output_curves = &aliased.master_curve;
    TTG_segment_t& projected = *client.characters[0].segments[1];
    projected.num_output_curves = 2;
    projected.output_curves = static_cast<tag_t*>(SM_alloc_persistent(2 * sizeof(tag_t)));
    projected.output_curves[0] = 8;
    projected.output_curves[1] = 9;
    client.characters[1].num_joined_curves = 1;
    client.characters[1].joined_curves = static_cast<tag_t*>(SM_alloc_persistent(sizeof(tag_t)));
    client.characters[1].joined_curves[0] = 10;
    TTG_segment_t* missing = client.characters[1].segments[1];
    client.characters[1].segments[1] = nullptr;

    TTG_free_segments(&client);
    EXPECT_EQ(client.num_characters, 0);
    EXPECT_EQ(client.characters, nullptr);
    SM_free(missing->data);
    SM_free(missing);
    TTG_free_segments(nullptr);
    TTG_free_system_fonts(2, nullptr);
}

TEST_F(TextRecords, LoopsFollowContoursOrJoinedCurves) {
    // Two contours in one character; the first segment of the character is
    // marked as continuing a contour, which opens the first loop all the same.
    const ttgtest::CharacterShape two{{{{{0, 0, 0}, {1, 0, 0}}, false},
                                       {{{1, 0, 0}, {0, 0, 0}}, false},
                                       {{{2, 0, 0}, {3, 0, 0}}, true},
                                       {{{3, 0, 0}, {3, 1, 0}}, false},
                                       {{{3, 1, 0}, {2, 0, 0}}, false}},
                                      1.5,
                                      3.0};
    ClientOwner owner{ttgtest::MakeClient({two}, 1.0, 3.0)};
    TTG_client_data_t& client = owner.client;
    LayOut(client);
    int* sizes = nullptr;
    tag_t* curves = nullptr;
    const int loops = TTG_find_loops(&client.characters[0], &sizes, &curves);
    EXPECT_EQ(TakeHostArray(sizes, loops), (std::vector<int>{2, 3}));
    EXPECT_EQ(TakeHostArray(curves, 5), Masters(client));
    // A joined array holding nothing (as stored data gives back), or a count of
    // joined curves without an array, is no join; a missing segment is passed over.
    TTG_character_t& character = client.characters[0];
    tag_t nothing = NULL_TAG;
    TTG_segment_t* second = character.segments[1];
    character.segments[1] = nullptr;
    for (int count : {0, 2}) {
        character.joined_curves = count == 0 ? &nothing : nullptr;
        character.num_joined_curves = count;
        const int walked = TTG_find_loops(&character, &sizes, &curves);
        EXPECT_EQ(TakeHostArray(sizes, walked), (std::vector<int>{1, 3})) << count;
        SM_free(curves);
    }
    character.segments[1] = second;
    character.joined_curves = nullptr;
    character.num_joined_curves = 0;

    const double tolerances[2] = {0.01, 0.5};
    TTG_join_curves(&client, tolerances);
    const int joinedLoops = TTG_find_loops(&client.characters[0], &sizes, &curves);
    EXPECT_EQ(TakeHostArray(sizes, joinedLoops), (std::vector<int>{1, 1}));
    tag_t* joined = nullptr;
    EXPECT_EQ(TakeHostArray(curves, joinedLoops), TakeHostArray(joined, TTG_ask_joined_curves(&client, &joined)));
}

TEST_F(TextRecords, ResettingAClientForgetsItsArraysWithoutFreeingThem) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    const std::size_t live = SM_ask_live_blocks();
    TTG_client_data_t copy = owner.client;
    TTG_reset_client(&copy);
    EXPECT_EQ(copy.num_characters, 0);
    EXPECT_EQ(copy.characters, nullptr);
    EXPECT_EQ(copy.font_height, 0.0);
    EXPECT_EQ(copy.string_length, 0.0);
    // The characters are still there: the caller who reset must free them.
    EXPECT_EQ(SM_ask_live_blocks(), live);
}

TEST_F(TextRecords, AdjustedParametersMapTheRangeToTheUnitIntervalAndBack) {
    const double ends[6] = {0, 0, 0, 4, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    EVC_scoped_curve whole(evcrvu(line));
    EVC_scoped_curve piece(kpart_cv(whole.curve, 0.25, 0.75));
    const struct {
        double value;
        double normalised;
    } cases[] = {{0.25, 0.0}, {0.75, 1.0}, {0.5, 0.5}, {1.0, 1.5}};
    for (const auto& c : cases) {
        EXPECT_NEAR(TTG_get_adjusted_parameter(piece.curve, c.value, true), c.normalised, 1e-15) << c.value;
        EXPECT_NEAR(TTG_get_adjusted_parameter(piece.curve, c.normalised, false), c.value, 1e-15) << c.value;
    }
    // A range without length: every parameter is its start, normalised 0.
    piece.curve->span = 0.0;
    EXPECT_EQ(TTG_get_adjusted_parameter(piece.curve, 0.25, true), 0.0);
    EXPECT_EQ(TTG_get_adjusted_parameter(piece.curve, 0.7, false), 0.25);
}

TEST_F(TextRecords, TheCurveOfASectionIsItsOnlyCurve) {
    const double a[6] = {0, 0, 0, 4, 0, 0}, b[6] = {4, 0, 0, 4, 3, 0};
    tag_t first = NULL_TAG, second = NULL_TAG;
    ES_create_line_in_part(part, a, &first);
    ES_create_line_in_part(part, b, &second);
    SC_section_data_s rules[2];
    SC_init_section_data(SC_RULE_CURVES, first, false, 0.01, 0.01, 0.5, &rules[0]);
    SC_init_section_data(SC_RULE_CURVES, second, false, 0.01, 0.01, 0.5, &rules[1]);
    const double start[3] = {0, 0, 0}, direction[3] = {1, 0, 0};
    tag_t one = NULL_TAG, two = NULL_TAG;
    ASSERT_EQ(SC_create_section(first, 1, rules, first, start, direction, false, &one), 0);
    ASSERT_EQ(SC_create_section(first, 2, rules, first, start, direction, false, &two), 0);

    const std::size_t evaluators = ev_ask_live_blocks();
    CALC_CURVE_struct_s* curve = nullptr;
    TTG_create_curve_from_section(one, &curve);
    ASSERT_NE(curve, nullptr);
    EXPECT_NEAR(ttgtest::CurveEnd(first, 1).x, 4.0, 1e-12);
    evcrvf(curve);
    EXPECT_EQ(CodeOf([&] { TTG_create_curve_from_section(two, &curve); }), TTG_ERR_SECTION_CURVES);
    EXPECT_EQ(curve, nullptr);
    // Its seed gone, the section has no curve.
    SC_section_remove_rule(Orvo::OM::TagToPointer<Orvo::SC_section>(one), SC_RULE_CURVES, first);
    EXPECT_EQ(CodeOf([&] { TTG_create_curve_from_section(one, &curve); }), TTG_ERR_SECTION_NO_CURVE);
    // A rule whose curve is gone gives no evaluator: the section has no curve.
    const double c[6] = {4, 3, 0, 0, 0, 0};
    tag_t third = NULL_TAG, lone = NULL_TAG;
    ES_create_line_in_part(part, c, &third);
    SC_init_section_data(SC_RULE_CURVES, third, false, 0.01, 0.01, 0.5, &rules[0]);
    ASSERT_EQ(SC_create_section(third, 1, rules, third, start, direction, false, &lone), 0);
    UPDATE_log_entity_to_delete(third);
    UPDATE_do_update();
    ASSERT_FALSE(RM_is_entity(third));
    EXPECT_EQ(CodeOf([&] { TTG_create_curve_from_section(lone, &curve); }), TTG_ERR_SECTION_NO_CURVE);
    EXPECT_EQ(ev_ask_live_blocks(), evaluators) << "evaluators of a refused section are freed";
}

TEST_F(TextRecords, RecordServices) {
    char* names[TTG_SCRIPT_COUNT];
    TTG_get_MS_script_names(names);
    EXPECT_STREQ(names[0], "Other");
    EXPECT_STREQ(names[3], "Chinese Big 5");
    EXPECT_STREQ(names[18], "Thai");
    TTG_free_MS_script_names(names);
    for (char* name : names) EXPECT_EQ(name, nullptr);

    // The frame defaults to the work coordinate system, here one off the absolute.
    double oldOrigin[3];
    MTX3_s oldMatrix;
    WCS_ask_origin(oldOrigin);
    WCS_ask_matrix(&oldMatrix);
    const double origin[3] = {1, 2, 3};
    const MTX3_s turned{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    WCS_set(origin, &turned, 0);
    TTG_update_data_t data;
    TTG_init_update_data(&data);
    WCS_set(oldOrigin, &oldMatrix, 0);
    EXPECT_EQ(data.origin.x, 1.0);
    EXPECT_EQ(data.origin.y, 2.0);
    EXPECT_EQ(data.origin.z, 3.0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(data.orientation.m[i], turned.m[i]);
    const double size = ACOM_ask_real(Orvo::Numera::Acom::kDefaultSizeReal);
    EXPECT_EQ(data.num_faces, 0);
    EXPECT_EQ(data.faces, nullptr);
    EXPECT_EQ(data.base_curve, nullptr);
    EXPECT_EQ(data.shear_angle, 0.0);
    EXPECT_EQ(data.offset, 0.0);
    EXPECT_EQ(data.anchor_type, 4);
    EXPECT_EQ(data.anchor_parameter, 0.5);
    EXPECT_EQ(data.height, size);
    EXPECT_EQ(data.length, 2 * size);
    EXPECT_EQ(data.allow_length_change, 1);
    EXPECT_EQ(data.distance_tolerance, srfc1.distance_tolerance);
    EXPECT_EQ(data.angle_tolerance, srfc1.angular_tolerance);
    EXPECT_EQ(data.algorithm_version, 2);

    TTG_segment_t segment{};
    Orvo::Math::Point3 p[4] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    TTG_ask_untransformed_points(&segment, &p[0], &p[1], &p[2], &p[3]);
    EXPECT_EQ(p[3].x, 0.0);
    const Orvo::Math::Point3 q[4] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    // No segment: the points asked are zero, and nothing is set.
    p[0] = q[0];
    TTG_ask_untransformed_points(nullptr, &p[0], &p[1], &p[2], &p[3]);
    EXPECT_EQ(p[0].x, 0.0);
    TTG_set_untransformed_points(nullptr, &q[0], &q[1], &q[2], &q[3]);
    int untouched[4] = {7, 7, 7, 7};
    TTG_ask_untransformed_point_types(nullptr, untouched);
    TTG_set_untransformed_point_types(nullptr, untouched);
    EXPECT_EQ(untouched[0], 7);
    // A segment without points has no types to give or take.
    TTG_ask_untransformed_point_types(&segment, untouched);
    TTG_set_untransformed_point_types(&segment, untouched);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(segment.data, nullptr);
    TTG_set_untransformed_points(&segment, &q[0], &q[1], &q[2], &q[3]);
    ASSERT_NE(segment.data, nullptr);
    const int types[4] = {1, 4, 4, 4};
    TTG_set_untransformed_point_types(&segment, types);
    int back[4] = {};
    TTG_ask_untransformed_point_types(&segment, back);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], types[i]) << i;
    TTG_ask_untransformed_points(&segment, &p[0], &p[1], &p[2], &p[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i].x, q[i].x) << i;
    // Points set again go into the same record, which keeps its types.
    TTG_segment_data_t* record = segment.data;
    TTG_set_untransformed_points(&segment, &q[3], &q[2], &q[1], &q[0]);
    EXPECT_EQ(segment.data, record);
    TTG_ask_untransformed_point_types(&segment, back);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], types[i]) << i;
    SM_free(segment.data);
}

}  // namespace
