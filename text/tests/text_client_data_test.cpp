// The stored text data: its registration, its round trip with the text records,
// the curves it owns and their deletion.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/es_line.h"
#include "show/display_changes.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/registration.h"
#include "text/ModlCurve_TextClientData.h"
#include "text/ttg.h"
#include "ttg_fixture.h"

namespace {

using namespace Orvo::ModlCurve;
using testsupport::CodeOf;
using ttgtest::ClientOwner;
using ttgtest::Segments;

// Lays out two synthetic characters in a text record, copies the record into persistent objects
// and checks what those objects report, give back and delete. LayOut has to run before a record is
// stored, since it gives the segments the master curves that the tests compare, collect and
// delete. Values turns a record into plain numbers so that two records can be compared whole. The
// deletion tests read the display change log, which outlives a single call and so is cleared just
// before the call under test. Objects made by the factories are deleted explicitly with
// OM_delete_object.
class StoredText : public testsupport::LibraryPartTest {
protected:
    // The two characters with their master curves, the first one joined.
    void LayOut(TTG_client_data_t& client) {
        TTG_update_data_t data;
        // Goes before the assignments below, which override only some of the fields; the rest keep
        // what the initialiser gave them.
        TTG_init_update_data(&data);
        data.origin = {0, 0, 0};
        data.orientation = MTX3_s{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        data.anchor_type = 0;
        data.length = 3;
        data.height = 1;
        TTG_update_the_text_in_frame(&data, &client);
    }
    // Flattens a record for exact comparison, leaving out addresses, so that a copy with arrays of
    // its own still compares equal. Each segment's data must be non-null, as must each entry of
    // the segment arrays. With the first character joined into one curve and one output per
    // segment, the result has 3 + 2 * 3 + 1 + 6 * (3 + 1 + 24 + 4) = 202 numbers.
    static std::vector<double> Values(const TTG_client_data_t& c) {
        std::vector<double> v{static_cast<double>(c.num_characters), c.font_height, c.string_length};
        for (int i = 0; i < c.num_characters; ++i) {
            const TTG_character_t& ch = c.characters[i];
            // The count of joined curves goes in ahead of the curves themselves, so a list that
            // lost or gained an entry shows up as a different count and not only as shifted
            // values.
            v.insert(v.end(),
                     {ch.natural_reference_position, ch.natural_cell_width, static_cast<double>(ch.num_joined_curves)});
            for (int j = 0; j < ch.num_joined_curves; ++j) v.push_back(ch.joined_curves[j]);
            for (int s = 0; s < ch.num_segments; ++s) {
                const TTG_segment_t& seg = *ch.segments[s];
                v.insert(v.end(), {static_cast<double>(seg.type), static_cast<double>(seg.master_curve),
                                   static_cast<double>(seg.num_output_curves)});
                for (int k = 0; k < seg.num_output_curves; ++k) v.push_back(seg.output_curves[k]);
                const TTG_segment_data_t& d = *seg.data;
                for (const Orvo::Math::Point3* p :
                     {&d.start, &d.mid1, &d.mid2, &d.end, &d.curve_start, &d.curve_mid1, &d.curve_mid2, &d.curve_end})
                    v.insert(v.end(), {p->x, p->y, p->z});
                v.insert(v.end(), d.point_types, d.point_types + 4);
            }
        }
        return v;
    }
};

TEST_F(StoredText, TheClassesAreTransientSubObjects) {
    using namespace testsupport::attribute_codes;
    // All four rows name this one schema, that of the owning class, and their class codes follow
    // one another from 0x80000014 to 0x80000017.
    const char* schema = "Orvo::ModlCurve::TextClientData";
    const testsupport::ClassRow rows[] = {
        {&TextClientDataClassId,
         "Orvo::ModlCurve::TextClientData",
         0x80000014,
         0x1200,
         "Orvo::OM::SubObject",
         schema,
         1,
         0,
         {},
         3},
        {&TextCharacterClassId,
         "Orvo::ModlCurve::TextCharacter",
         0x80000015,
         0x1200,
         "Orvo::OM::SubObject",
         schema,
         1,
         0,
         {},
         4},
        {&TextCharacterSegmentClassId,
         "Orvo::ModlCurve::TextCharacterSegment",
         0x80000016,
         0x1200,
         "Orvo::OM::SubObject",
         schema,
         1,
         0,
         {},
         4},
        {&TextCharacterSegmentDataClassId,
         "Orvo::ModlCurve::TextCharacterSegmentData",
         0x80000017,
         0x1200,
         "Orvo::OM::SubObject",
         schema,
         1,
         0,
         {},
         9},
    };
    for (const auto& row : rows) testsupport::ExpectClassRow(row);
    // The attribute codes run on across the two classes, 3 to 6 for the character and 7 to 10 for
    // the segment in their low digits, so an attribute added or moved in one class must not take a
    // code of the other.
    testsupport::ExpectAttributeTable({&TextCharacterSegmentClassId,
                                       {{"m_outputCurves", 0x80000009, kTag, 0x404201, kVariable, false},
                                        {"m_segmentData", 0x8000000a, kSub, 0x10001, 0, false},
                                        {"m_type", 0x80000007, kInt, 0x1, 0, false},
                                        {"m_masterCurve", 0x80000008, kTag, 0x404001, 0, false}}});
    testsupport::ExpectAttributeTable({&TextCharacterClassId,
                                       {{"m_naturalReferencePosition", 0x80000003, kDouble, 0x1, 0, false},
                                        {"m_naturalCellWidth", 0x80000004, kDouble, 0x1, 0, false},
                                        {"m_segments", 0x80000005, kSub, 0x10201, kVariable, false},
                                        {"m_joinedCurves", 0x80000006, kTag, 0x404201, kVariable, false}}});
}

TEST_F(StoredText, ARoundTripGivesTheRecordBackWithOutputListsOfTheirOwn) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    LayOut(owner.client);
    const double tolerances[2] = {0.01, 0.5};
    // A view of one character over the same character array: the join writes into the first
    // character of owner.client and leaves the arch unjoined, so both kinds of character are
    // stored.
    TTG_client_data_t first{1, owner.client.characters, 1, 3};
    TTG_join_curves(&first, tolerances);

    // The values as they were before storing: storing reads the record's points,
    // it does not replace them.
    const std::vector<double> before = Values(owner.client);
    TextClientData* stored = TextClientDataFactory::Create();
    stored->SetTTGClientData(&owner.client);
    EXPECT_EQ(Values(owner.client), before);
    ClientOwner back{};
    stored->GetTTGClientData(&back.client);
    // The vectors are compared without a tolerance, so the stored doubles must come back exactly.
    EXPECT_EQ(Values(back.client), before);
    // A list read back is an array of its own with one entry equal to the master, not a pointer to
    // the segment's master_curve field.
    for (const auto& ref : Segments(back.client)) {
        ASSERT_EQ(ref.segment->num_output_curves, 1);
        EXPECT_NE(ref.segment->output_curves, &ref.segment->master_curve);
        EXPECT_EQ(ref.segment->output_curves[0], ref.segment->master_curve);
    }
    EXPECT_NE(back.client.characters[1].joined_curves, nullptr) << "an array, also when empty";

    // Deleting the masters of the record read back leaves no list naming them.
    TTG_delete_master_curves(&back.client);
    EXPECT_EQ(TTG_ask_output_curves(&back.client, nullptr), 0);
    OM_delete_object(stored);
}

TEST_F(StoredText, TheCurvesOfATextAreItsJoinedCurvesOrElseItsSegmentsCurves) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    LayOut(owner.client);
    const double tolerances[2] = {0.01, 0.5};
    TTG_client_data_t first{1, owner.client.characters, 1, 3};
    TTG_join_curves(&first, tolerances);
    // The arch's first segment lists its master twice over: as master and output.
    TextClientData* stored = TextClientDataFactory::Create();
    stored->SetTTGClientData(&owner.client);

    TextCurveSet curves;
    stored->GetUserCurves(curves);
    // Three curves in all: the joined curve stands for the whole first character, whose four
    // masters are left out, and the unjoined arch gives its two masters.
    TextCurveSet expected{owner.client.characters[0].joined_curves[0]};
    for (int s = 0; s < 2; ++s) expected.insert(owner.client.characters[1].segments[s]->master_curve);
    EXPECT_EQ(curves, expected);

    Orvo::Show::ClearDisplayChanges();
    stored->DeleteAllCurves();
    std::vector<tag_t> deleted;
    for (const auto& change : Orvo::Show::DisplayChanges())
        if (change.call == "gt316") deleted.push_back(change.tags[0]);
    // Each once, in ascending order: the joined curve and all six masters.
    EXPECT_EQ(deleted.size(), 7u);
    EXPECT_TRUE(std::is_sorted(deleted.begin(), deleted.end()));
    // The characters and segments outlive their curves, with the tags cleared, so GetUserCurves
    // below finds nothing; only Reset removes the characters.
    EXPECT_EQ(stored->GetNthCharacter(0)->GetNumberOfJoinedCurves(), 0);
    EXPECT_EQ(stored->GetNthCharacter(1)->GetNthCharacterSegment(0)->GetMasterCurve(), NULL_TAG);
    TextCurveSet none;
    stored->GetUserCurves(none);
    EXPECT_TRUE(none.empty());
    stored->Reset();
    EXPECT_EQ(stored->GetNumberOfCharacters(), 0);
    OM_delete_object(stored);
}

// A segment whose outputs are curves of their own (a projection's) gives them
// all, and its master, to the deletion; a segment without outputs comes back
// without an output list.
TEST_F(StoredText, DeletingTheCurvesTakesEveryOutputAndTheMaster) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    LayOut(owner.client);
    TTG_segment_t& projected = *owner.client.characters[1].segments[1];
    auto* outputs = static_cast<tag_t*>(SM_alloc_persistent(2 * sizeof(tag_t)));
    for (int i = 0; i < 2; ++i) {
        // Start point, then end point: the lines run from x = 0 to x = 1, at y = 5 for the first
        // and y = 6 for the second.
        const double ends[6] = {0, 5.0 + i, 0, 1, 5.0 + i, 0};
        ES_create_line_in_part(NULL_TAG, ends, &outputs[i]);
    }
    projected.output_curves = outputs;
    projected.num_output_curves = 2;
    // With no outputs at all the master is the only curve this segment can offer, which the checks
    // on the user curves below rely on.
    TTG_segment_t& bare = *owner.client.characters[0].segments[2];
    bare.output_curves = nullptr;
    bare.num_output_curves = 0;

    TextClientData* stored = TextClientDataFactory::Create();
    stored->SetTTGClientData(&owner.client);
    ClientOwner back{};
    stored->GetTTGClientData(&back.client);
    EXPECT_EQ(back.client.characters[0].segments[2]->output_curves, nullptr);
    EXPECT_EQ(back.client.characters[0].segments[2]->num_output_curves, 0);

    // The text's curves: a segment's outputs in place of its master, a master
    // where there are no outputs.
    TextCurveSet users;
    stored->GetUserCurves(users);
    EXPECT_EQ(users.count(outputs[0]) + users.count(outputs[1]), 2u);
    EXPECT_EQ(users.count(projected.master_curve), 0u);
    EXPECT_EQ(users.count(bare.master_curve), 1u);

    // A character set again is emptied first: its segments and joined curves are the
    // new record's only.
    TextCharacter* character = TextCharacterFactory::Create();
    // A shallow copy, so changing its counts and its joined list leaves the owner's record as it
    // was. The joined list is a local array that borrows two master tags.
    TTG_character_t record = owner.client.characters[1];
    tag_t joined[2] = {record.segments[0]->master_curve, record.segments[1]->master_curve};
    record.joined_curves = joined;
    record.num_joined_curves = 2;
    character->SetTTGCharacter(&record);
    // Smaller counts on the second call show that nothing is left over: entries added to the old
    // ones would give 2 + 1 = 3 joined curves and 3 segments, where 1 of each is expected.
    record.num_joined_curves = 1;
    record.num_segments = 1;
    character->SetTTGCharacter(&record);
    EXPECT_EQ(character->GetNumberOfJoinedCurves(), 1);
    EXPECT_EQ(character->GetNumberOfCharacterSegments(), 1);
    OM_delete_object(character);

    // Cleared after the character above is deleted, so the log holds only what DeleteAllCurves
    // does.
    Orvo::Show::ClearDisplayChanges();
    stored->DeleteAllCurves();
    std::vector<tag_t> deleted;
    for (const auto& change : Orvo::Show::DisplayChanges())
        if (change.call == "gt316") deleted.push_back(change.tags[0]);
    // The projected segment's master belongs here although GetUserCurves left it out: deletion
    // takes the curves a user sees and also the masters behind them.
    const TextCurveSet expected{outputs[0], outputs[1], projected.master_curve};
    for (tag_t curve : expected) EXPECT_EQ(std::count(deleted.begin(), deleted.end(), curve), 1) << curve;
    // The total also guards the segments whose single output is their own master: counting such a
    // curve as master and again as output would give more than 8.
    EXPECT_EQ(deleted.size(), 8u) << "the six masters and the two outputs";
    OM_delete_object(stored);
}

TEST_F(StoredText, ArraysGrowByOneAndIndicesOutsideAreRefused) {
    TextClientData* stored = TextClientDataFactory::Create();
    EXPECT_EQ(stored->GetNumberOfCharacters(), 0);
    EXPECT_NE(CodeOf([&] { stored->GetNthCharacter(0); }), 0);
    // An index equal to the current count appends, so 0 is refused for reading but accepted for
    // setting on an empty text. With one character stored, index 2 would leave a gap at 1 and is
    // refused.
    stored->SetNthCharacter(0, TextCharacterFactory::Create());
    EXPECT_EQ(stored->GetNumberOfCharacters(), 1);
    EXPECT_NE(CodeOf([&] { stored->SetNthCharacter(2, TextCharacterFactory::Create()); }), 0);

    TextCharacterSegment* segment = TextCharacterSegmentFactory::Create();
    ASSERT_NE(segment->GetSegmentData(), nullptr) << "a new segment has its point sub-object";
    // Coordinates are numbered 0 to 2 for x, y and z, so 3 is the first index outside, and the
    // message must state the accepted range.
    const std::string text = testsupport::TextOf([&] { segment->GetSegmentData()->SetStartCoordinate(3, 1.0); });
    EXPECT_NE(text.find("[0, 3)"), std::string::npos) << text;

    // A record without points is given the stored ones, in a record the caller frees.
    segment->GetSegmentData()->SetEndCoordinate(0, 4.5);
    TTG_segment_t bare{};
    // Despite its name this call fills the record passed in: the null data pointer is replaced by
    // a new block holding the stored points, with coordinate 0 of the end point arriving as end.x.
    segment->SetTTGCharacterSegment(&bare);
    ASSERT_NE(bare.data, nullptr);
    EXPECT_EQ(bare.data->end.x, 4.5);
    SM_free(bare.data);
    OM_delete_object(segment);
    OM_delete_object(stored);
}

}  // namespace
