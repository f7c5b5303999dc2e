// Extracted points carried over: transfers between parts, sketch-local copies,
// copies made with their parents, the source evaluated first while feature
// records are copied, and points whose source is missing or not loaded.
#include <gtest/gtest.h>

#include "extracted_points_fixture.h"

// A point transferred into another part keeps its definition and parents (reading
// them across parts), or reads the copy of a parent transferred with it; it goes
// on following its source.
TEST_F(ExtractedPoints, TransferredPointKeepsItsDefinitionAndParents) {
    ScratchPart other{"xpt_other.prt"};
    const tag_t source = Plain(assembly.Tag(), {1, 2, 3});
    const tag_t xform = Frame(assembly.Tag(), {10, 0, 0}, 1.0);
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, xform);

    tag_t alone = NULL_TAG;
    XFER_transfer_entities(1, &point, other.Tag(), &alone);
    ASSERT_TRUE(POINT_is_extracted_point(alone));
    EXPECT_EQ(PART_ask_part_of_object(alone), other.Tag());
    EXPECT_EQ(Parms(alone)->GetPoint(), source);
    EXPECT_EQ(Parms(alone)->GetXform(), xform);
    ExpectAt(PositionOf(alone), {8, 1, 3}, 0.0);

    const tag_t both[2] = {source, point};
    tag_t copies[2] = {};
    XFER_transfer_entities(2, both, other.Tag(), copies);
    EXPECT_EQ(Parms(copies[1])->GetPoint(), copies[0]);
    EXPECT_EQ(Parms(copies[1])->GetXform(), xform);

    Move(source, {0, 0, 0});
    InterpartUpdate({alone, point});
    ExpectAt(PositionOf(alone), {10, 0, 0}, kClose);
    ExpectAt(PositionOf(copies[1]), {8, 1, 3}, kClose);  // its own source did not move
}

// The transfer hooks of a point of a sketch: within a local copy of the sketch
// (and only then) the point's sketch is prepared along, and a transfer so made
// succeeds; a copy's fix-up removes the sketcher vertices of a point only when no
// sketch coordinate system is associated with it.
TEST_F(ExtractedPoints, SketchLocalCopyTransferHooks) {
    ScratchPart other{"xpt_sketch_other.prt"};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    const tag_t sketch = SKET_create_sketch(assembly.Tag(), SKET_TYPE_solved, identity, origin);
    const tag_t member = Plain(assembly.Tag(), {1, 2, 0}), recorded = Plain(assembly.Tag(), {3, 4, 0});
    const tag_t loose = Plain(assembly.Tag(), {5, 6, 0});
    SKET_add_new_curve(sketch, member);
    SKET_set_sketch_of_member(recorded, sketch);
    auto prepared = [&](tag_t point) {
        OM_tag_map map;
        OM_xfer_data_s transfer{other.Tag(), &map};
        OM::TagToPointer<POINT>(point)->prepare_for_xfer(nullptr, &transfer);
        return transfer.dependents;
    };
    const std::vector<tag_t> none, theSketch{sketch};
    for (tag_t t : {member, recorded, loose}) EXPECT_EQ(prepared(t), none) << t;
    {
        Sketch::XferLocalCopyScope copy;
        EXPECT_EQ(prepared(member), theSketch);
        EXPECT_EQ(prepared(recorded), theSketch);
        EXPECT_EQ(prepared(loose), none);
        tag_t copied = NULL_TAG;
        XFER_transfer_entities(1, &member, other.Tag(), &copied);
        ExpectAt(PositionOf(copied), {1, 2, 0}, 0.0);
    }

    auto vertices = [](tag_t point) {
        int n = 0;
        tag_t* list = nullptr;
        CS2_ask_assoc_vertex(point, &n, &list);
        return testsupport::TakeHostArray(list, n).size();
    };
    for (tag_t t : {member, recorded}) CS2_create_vertex(sketch, t, 0);
    for (tag_t t : {member, recorded}) OM::TagToPointer<POINT>(t)->fixup_xfered_object(nullptr, nullptr);
    EXPECT_EQ(vertices(member), 1u) << "its sketch is associated";
    EXPECT_EQ(vertices(recorded), 0u) << "recorded only: no sketch coordinate system";
}

using testsupport::PartOccurrenceOf;

// A copy whose picked parent was copied and whose frame was not gets a frame of
// its own for the copied parent: through a new assembly context to an occurrence
// (the copy reads the prototype where the occurrence stands), through the
// original's context for a parent copied within the source's part, none for a
// parent in the copy's own part. With its parent not copied, or copied as a
// point that is no smart object, the copy gets no frame and reads its source as
// it stands.
TEST_F(ExtractedPoints, CopyWithItsParentCopiedGetsAFrameForIt) {
    const tag_t base = Plain(component.Tag(), {1, 2, 3});
    const tag_t source = POINT_create_extract(component.Tag(), SO_update_within_modeling, base, NULL_TAG);
    const tag_t xform = LinkFrame();
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, xform);
    ExpectAt(PositionOf(point), Placed({1, 2, 3}), kClose);
    const tag_t occurrence = OCC_establish_occurrence(PartOccurrenceOf(assembly.Tag(), instance), source);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t localBase = Plain(assembly.Tag(), {7, 8, 9});
    const tag_t local = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, localBase, NULL_TAG);
    const tag_t sibling = POINT_create_extract(component.Tag(), SO_update_within_modeling,
                                               Plain(component.Tag(), {4, 5, 6}), NULL_TAG);
    const tag_t plainSibling = Plain(component.Tag(), {4, 5, 6});

    struct Case {
        const char* name;
        tag_t copiedParent, expectedSource;
        bool framed;
        Math::Point3 at;
    };
    for (const Case& c : {Case{"parent copied as an occurrence", occurrence, source, true, Placed({1, 2, 3})},
                          Case{"parent copied into the copy's part", local, local, false, {7, 8, 9}},
                          Case{"parent copied within the source's part", sibling, sibling, true, Placed({4, 5, 6})},
                          Case{"parent copied as a plain point", plainSibling, plainSibling, false, {4, 5, 6}},
                          Case{"parent not copied", NULL_TAG, source, false, {1, 2, 3}}}) {
        SCOPED_TRACE(c.name);
        CMCP_closure* closure = CMCP_create_closure(true);
        if (c.copiedParent != NULL_TAG) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), source, c.copiedParent);
        tag_t copy = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
        EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), source), c.copiedParent);  // the map is restored
        CMCP_delete_closure(closure);
        EXPECT_EQ(Parms(copy)->GetPoint(), c.expectedSource);
        const tag_t frame = Parms(copy)->GetXform();
        EXPECT_EQ(frame != NULL_TAG, c.framed);
        EXPECT_NE(frame, xform);
        if (c.framed) {
            EXPECT_EQ(PART_ask_part_of_object(frame), assembly.Tag());
        }
        DefinitionSet(copy);
        ExpectAt(PositionOf(copy), c.at, kClose);
        EXPECT_EQ(Parms(point)->GetXform(), xform);
    }
    // A copy of the frame that the paste made is taken as it is.
    const tag_t frameCopy = LinkFrame();
    CMCP_closure* closure = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), source, sibling);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), xform, frameCopy);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
    CMCP_delete_closure(closure);
    EXPECT_EQ(Parms(copy)->GetXform(), frameCopy);
}

// While feature records are copied, a smart source is brought up to date before
// the point reads it; otherwise the point reads what the source holds.
TEST_F(ExtractedPoints, SourceEvaluatedFirstWhileFeatureRecordsAreCopied) {
    for (bool copying : {false, true}) {
        SCOPED_TRACE(copying ? "copying feature records" : "not copying");
        const tag_t base = Plain(assembly.Tag(), {1, 2, 3});
        const tag_t source = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, base, NULL_TAG);
        const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, NULL_TAG);
        POINT_set_coordinates(base, {4, 5, 6});  // the source has not followed yet
        std::optional<FREC_frec_copy_mode_scope> mode;
        if (copying) mode.emplace();
        EXPECT_EQ(FREC_in_frec_copy_mode(), copying);
        DefinitionSet(point);
        mode.reset();
        EXPECT_FALSE(FREC_in_frec_copy_mode());
        ExpectAt(PositionOf(point), copying ? Math::Point3{4, 5, 6} : Math::Point3{1, 2, 3}, kClose);
        UPDATE_clear_log();
    }
}

// A point whose definition lost its source (the reference cleared) is not read
// by the interpart rules: it holds its place and the update succeeds unchanged,
// rather than raising the error of a source that is no point.
TEST_F(ExtractedPoints, WithoutASourceThePointHoldsItsPlace) {
    const tag_t source = Plain(assembly.Tag(), {1, 2, 3});
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, NULL_TAG);
    ExpectAt(PositionOf(point), {1, 2, 3}, 0.0);
    Parms(point)->SetPoint(NULL_TAG);
    Math::Point3 position{};
    EXPECT_EQ(Parms(point)->evaluate_point_parms(SO_update_mode_initial, PositionOf(point), &position), SO_evaluate_ok);
    ExpectAt(position, {1, 2, 3}, 0.0);
    EXPECT_EQ(SO_evaluate(point), SO_update_unchanged);
    ExpectAt(PositionOf(point), {1, 2, 3}, 0.0);
}

// A new definition naming a source whose part is not loaded: the point takes it
// and is logged as always, while the source itself, which cannot be updated
// before its part loads, is left alone, and so are the attributes it carries.
TEST_F(ExtractedPoints, ANewDefinitionMayNameAnUnloadedSource) {
    const tag_t source = Plain(component.Tag(), {1, 2, 3});
    POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, LinkFrame());
    const tag_t point = ReopenedPoint();
    const tag_t unloaded = Parms(point)->GetPoint();
    ASSERT_FALSE(TAG_ask_tag_loaded(unloaded));
    const tag_t plain = Plain(PART_ask_part_of_object(point), {0, 0, 0});
    POINT_extract_set_definition(plain, SO_update_within_modeling, unloaded, NULL_TAG, false);
    ASSERT_TRUE(POINT_is_extracted_point(plain));
    EXPECT_EQ(Parms(plain)->GetPoint(), unloaded);
    EXPECT_FALSE(TAG_ask_tag_loaded(unloaded));

    // A point that carried a loaded source's attributes keeps them: those of the
    // unloaded source cannot be read.
    const tag_t part = PART_ask_part_of_object(point);
    const tag_t local = Plain(part, {4, 5, 6});
    const tag_t carrying = POINT_create_extract(part, SO_update_dont_update, local, NULL_TAG);
    ASSERT_EQ(ES_ask_cached_attribute_source(carrying), local);
    POINT_extract_set_definition(carrying, SO_update_dont_update, unloaded, NULL_TAG, false);
    EXPECT_EQ(ES_ask_cached_attribute_source(carrying), local);
}
