// Extracted curves as links: what they answer across parts (interpart state, the
// frame they hold, reassociation, the update gate), the defining data and save-as
// across parts, parent replacement and the copy in copy and paste.


#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "docutools/bcurve_entities.h"
#include "numera/bcdf.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "curves/ABC.h"
#include "curves/conic_services.h"
#include "curves/curve_extract.h"
#include "docu/es_attribute_cache.h"
#include "docu/om_table.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/routing.h"
#include "docu/so_parent_load.h"
#include "docu/update.h"
#include "numera/tol.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "testsupport/occurrences.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/interpart.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "testsupport/referring_entity.h"
#include "timeline/cmcp.h"
#include "timeline/edge_refs.h"
#include "timeline/feature_versions.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "timeline/linked_features.h"
#include "tvkernel/tvkernel.h"
#include "testsupport/definition_checks.h"
#include "xforms/xform.h"
#include "curve_extract_fixture.h"

using namespace curveextractfixture;

// A curve reads across parts when its parent lies in another part, or (asked with
// the flag) when its parent in the same part does; such a curve may move to its
// frame's source instance, and so may its parent reference, not its frame. The
// frame cannot be deleted from under it; the curve goes with its frame.
TEST_F(ExtractedCurves, InterpartAnswersAndTheFrameItHolds) {
    testsupport::ScratchPart other("extract_ip.prt");
    CONTEXT_set_work_part(part);
    const tag_t xform = Frame(part);
    const tag_t across = Extract(Line(other.Tag(), 1, 2, 3, 4, 6, 3), xform);
    const tag_t local = Extract(Line(part, 1, 2, 3, 4, 6, 3), xform);
    const tag_t chained = Extract(across);
    EXPECT_TRUE(Parms(across)->is_ip_so(false));
    EXPECT_TRUE(SO_is_an_ip_so(across, false));
    EXPECT_FALSE(Parms(local)->is_ip_so(true));
    EXPECT_FALSE(SO_is_an_ip_so(local, false));
    EXPECT_TRUE(Parms(chained)->is_ip_so(true));
    EXPECT_FALSE(Parms(chained)->is_ip_so(false));
    EXPECT_TRUE(SO_is_an_ip_so(chained, false));  // the flag stored at creation is the one asked with the flag
    // A new definition stores it afresh.
    const tag_t own = Line(part, 0, 0, 0, 1, 0, 0);
    const tag_t relinked = Extract(own);
    CURVE_extract_set_definition(relinked, SO_update_within_modeling, across, NULL_TAG, false);
    EXPECT_TRUE(SO_is_an_ip_so(relinked, false));
    CURVE_extract_set_definition(relinked, SO_update_within_modeling, own, NULL_TAG, false);
    EXPECT_FALSE(SO_is_an_ip_so(relinked, false));
    Parms(local)->SetCurve(NULL_TAG);
    EXPECT_FALSE(Parms(local)->is_ip_so(true));
    Parms(local)->SetCurve(OM_ask_tombstone_tag());  // a parent that did not resolve
    EXPECT_FALSE(Parms(local)->is_ip_so(false));

    // The frame here has no assembly context: nothing may be moved to its instance.
    const tag_t instance = Line(part, 0, 0, 0, 1, 1, 1);
    EXPECT_FALSE(Parms(across)->can_reference_be_reassociated(Parms(across), 0, false, instance));
    EXPECT_FALSE(Parms(across)->can_reference_be_reassociated(TAG_ask_pointer_of_tag(instance), 1, false, instance));

    EXPECT_EQ(testsupport::CodeOf([&] { OM_delete_object(TAG_ask_pointer_of_tag(xform)); }),
              Orvo::OM::kDeleteRefusedError);
    EXPECT_TRUE(TAG_ask_tag_loaded(xform));
    Parms(local)->SetXform(NULL_TAG);
    OM_delete_object(TAG_ask_pointer_of_tag(across));
    OM_delete_object(TAG_ask_pointer_of_tag(xform));  // read by nothing now
    EXPECT_FALSE(TAG_ask_pointer_of_tag(xform));
}

// An extracted curve may update while its parent is awake, and is held back by
// it while it sleeps. A curve reading across parts asks the interpart services
// besides: deferred, it waits, where a deferred curve of its parent's part goes
// by its parent alone.
TEST_F(ExtractedCurves, MayUpdateAsItsParentAllowsAndAcrossPartsAsTheLinkAllows) {
    const tag_t parent = Line(part, 1, 2, 3, 4, 6, 3);
    const tag_t local = Extract(parent);
    testsupport::ExpectBlockedOnlyWhileAsleep(Parms(local), parent);
    testsupport::ScratchPart other("extract_gate.prt");
    CONTEXT_set_work_part(part);
    const tag_t across = Extract(Line(other.Tag(), 1, 2, 3, 4, 6, 3));
    EXPECT_TRUE(Parms(across)->can_so_update(nullptr, nullptr));
    for (const tag_t curve : {local, across}) DUC_defer_object(curve);
    EXPECT_TRUE(Parms(local)->can_so_update(nullptr, nullptr));
    EXPECT_FALSE(Parms(across)->can_so_update(nullptr, nullptr));
    for (const tag_t curve : {local, across}) DUC_undefer_object(curve);
    OM_delete_object(TAG_ask_pointer_of_tag(across));
}

TEST_F(ExtractedCurves, ParentPickedReversedInvertsTheFlip) {
    const tag_t first = Line(part, 0, 0, 0, 1, 0, 0), second = Line(part, 0, 0, 0, 0, 5, 0);
    const tag_t third = Line(part, 0, 0, 0, 0, 0, 2);
    const tag_t copy = Extract(first);
    const double pick[3] = {0, 1, 0};
    CMCP_set_object_pick_point(first, second, pick, 1);
    CMCP_set_object_pick_point(second, third, pick, 0);
    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, first, second);
    OM_insert_into_tag_map(map, second, third);
    EXPECT_EQ(Parms(copy)->replace_parents(map), 0);
    EXPECT_EQ(Parms(copy)->GetCurve(), second);
    EXPECT_TRUE(Parms(copy)->ask_if_flip_direction());
    EXPECT_EQ(Parms(copy)->replace_parents(map), 0);  // picked along: the flip stays
    EXPECT_EQ(Parms(copy)->GetCurve(), third);
    EXPECT_TRUE(Parms(copy)->ask_if_flip_direction());
    OM_delete_tag_map(map);
    CMCP_clear_object_pick_points();
}

TEST_F(ExtractedCurves, FailedCopyKeepsTheTransform) {
    const tag_t xform = Frame(part);
    const tag_t parent = Line(part, 0, 0, 0, 1, 1, 1);
    const tag_t copy = Extract(parent, xform);
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const tag_t notSmart = testsupport::NewMatrix(part, x, y);
    // No copy of the parent in the paste: refused and registered.
    EXPECT_EQ(Parms(copy)->copy(copy, closure, notSmart), 671254);
    ASSERT_EQ(CMCP_ask_paste_failures(closure).size(), 1u);
    EXPECT_EQ(CMCP_ask_paste_failures(closure)[0].code, 674417);
    EXPECT_EQ(CMCP_ask_paste_failures(closure)[0].object, copy);
    EXPECT_EQ(CMCP_ask_paste_failures(closure)[0].copy, notSmart);
    // The target is no smart object: the base copy raises after the transform was cleared.
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), parent, parent);
    EXPECT_NE(testsupport::CodeOf([&] { Parms(copy)->copy(copy, closure, notSmart); }), 0);
    EXPECT_EQ(Parms(copy)->GetXform(), xform);
    EXPECT_EQ(Parms(copy)->copy(copy, nullptr, copy), 670001);
    EXPECT_EQ(Parms(copy)->GetXform(), xform);
    // A base copy that fails leaves the target's definition as it was.
    const tag_t target = Extract(parent, xform);
    EXPECT_EQ(Parms(copy)->copy(copy, nullptr, target), 670001);
    EXPECT_EQ(Parms(target)->GetXform(), xform);
    CMCP_delete_closure(closure);
}

namespace {

// A routing application that takes charge of copying the curves it lists.
class CopyingRouting : public Orvo::Routing::ModuleRoot {
public:
    explicit CopyingRouting(tag_t handled) : m_handled(handled) {}
    bool IsGuideCurve(tag_t) const override { return false; }
    int CountCopyHandlers(tag_t object) const override { return object == m_handled ? 1 : 0; }

private:
    tag_t m_handled;
};

using testsupport::PartOccurrenceOf;

}  // namespace

// The copy of a curve extracted from a component: a parent copied as an
// occurrence (of the parent or of another curve) is read as its prototype through
// a new frame of the copy's part (the occurrence's placement), a parent copied
// into the copy's part is read in place (whatever the paste copied of the
// transform), and the paste's copy of the transform wins over a new frame. A
// parent picked against its copy's direction (or its prototype's) turns the
// copy. The paste's map is restored however the copy ends. A curve whose copy the
// routing application handles makes none.
TEST_F(ExtractedCurves, CopyReadsItsCopiedParentThroughAFrameOfItsOwn) {
    testsupport::ScratchPart component("extract_copy_component.prt");
    CONTEXT_set_work_part(part);
    const double placement[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    const tag_t instance = OCC_create_instance(part, component.Tag(), placement, "C");
    const tag_t parent = Line(component.Tag(), 1, 2, 3, 4, 6, 3);
    const tag_t xform = Frame(part);
    const tag_t original = Extract(parent, xform);
    const tag_t occurrence = OCC_establish_occurrence(PartOccurrenceOf(part, instance), parent);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t sibling = Line(component.Tag(), 0, 0, 0, 2, 0, 5);
    const tag_t siblingOccurrence = OCC_establish_occurrence(PartOccurrenceOf(part, instance), sibling);
    ASSERT_NE(siblingOccurrence, NULL_TAG);
    const tag_t local = Line(part, 0, 0, 0, 0, 7, 0);
    const tag_t pasted = Frame(part, 2.0);
    auto placed = [](const std::vector<Point3>& points) {
        std::vector<Point3> out;
        for (const Point3& p : points) out.push_back({-p.y + 10, p.x + 20, p.z + 30});
        return out;
    };

    // The copy's frame: none, the paste's copy of the transform, or one made for it.
    enum class Reads { inPlace, pastedFrame, newFrame };
    struct Case {
        const char* name;
        tag_t copiedParent, frameCopy;
        tag_t pickedReversedOn;  // the copy (or its prototype) the parent was picked against
        tag_t expectedParent;
        Reads reads;
        std::vector<Point3> expected;
    };
    auto reversed = [](std::vector<Point3> points) {
        std::reverse(points.begin(), points.end());
        return points;
    };
    std::vector<Point3> throughPasted;
    for (const Point3& p : Samples(parent)) throughPasted.push_back(Mapped(pasted, p));
    for (const Case& c :
         {Case{"occurrence", occurrence, NULL_TAG, NULL_TAG, parent, Reads::newFrame, placed(Samples(parent))},
          Case{"occurrence of another curve", siblingOccurrence, NULL_TAG, NULL_TAG, sibling, Reads::newFrame,
               placed(Samples(sibling))},
          Case{"occurrence of another curve, picked reversed on its prototype", siblingOccurrence, NULL_TAG, sibling,
               sibling, Reads::newFrame, placed(reversed(Samples(sibling)))},
          Case{"own part", local, NULL_TAG, NULL_TAG, local, Reads::inPlace, Samples(local)},
          Case{"own part, transform copied", local, pasted, NULL_TAG, local, Reads::inPlace, Samples(local)},
          Case{"own part, picked reversed", local, NULL_TAG, local, local, Reads::inPlace, reversed(Samples(local))},
          Case{"occurrence, transform copied", occurrence, pasted, NULL_TAG, parent, Reads::pastedFrame,
               throughPasted}}) {
        SCOPED_TRACE(c.name);
        const double pick[3] = {0, 1, 0};
        if (c.pickedReversedOn) CMCP_set_object_pick_point(parent, c.pickedReversedOn, pick, 1);
        Orvo::CMCP_closure* closure = CMCP_create_closure(true);
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), parent, c.copiedParent);
        if (c.frameCopy) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), xform, c.frameCopy);
        tag_t copy = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(closure, original, &copy), 0);
        EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), parent), c.copiedParent);  // the map is restored
        CMCP_delete_closure(closure);
        CMCP_clear_object_pick_points();
        EXPECT_EQ(Parms(copy)->GetCurve(), c.expectedParent);
        EXPECT_EQ(Parms(copy)->ask_if_flip_direction(), c.pickedReversedOn != NULL_TAG);
        const tag_t frame = Parms(copy)->GetXform();
        if (c.reads == Reads::newFrame) {
            EXPECT_NE(frame, NULL_TAG);
            EXPECT_NE(frame, xform);
            // The copy's own frame places the parent where the occurrence stands.
            EXPECT_EQ(CURVE_extract_ask_occ_of_parent_curve(copy), c.copiedParent);
        } else {
            EXPECT_EQ(frame, c.reads == Reads::pastedFrame ? c.frameCopy : NULL_TAG);
        }
        EXPECT_EQ(Parms(original)->GetXform(), xform);
        UpdateEdited(copy);
        ExpectSamePoints(Samples(copy), c.expected);
    }

    // A frame with no assembly context places the parent itself; no frame, or no
    // extract definition, no occurrence.
    EXPECT_EQ(CURVE_extract_ask_occ_of_parent_curve(original), parent);
    EXPECT_EQ(CURVE_extract_ask_occ_of_parent_curve(Extract(local)), NULL_TAG);
    EXPECT_EQ(CURVE_extract_ask_occ_of_parent_curve(local), NULL_TAG);

    // A base copy that fails leaves the paste's map naming the occurrence again.
    {
        Orvo::CMCP_closure* closure = CMCP_create_closure(true);
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), parent, occurrence);
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        const tag_t notSmart = testsupport::NewMatrix(part, x, y);
        EXPECT_NE(testsupport::CodeOf([&] { Parms(original)->copy(original, closure, notSmart); }), 0);
        EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), parent), occurrence);
        CMCP_delete_closure(closure);
    }

    CopyingRouting routing(original);
    Orvo::Part::SetRoutingModuleRoot(&routing);
    Orvo::CMCP_closure* closure = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), parent, local);
    const tag_t target = Line(part, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(Parms(original)->copy(original, closure, target), 0);
    EXPECT_FALSE(SO_is_so(target));  // nothing copied
    CMCP_delete_closure(closure);
    Orvo::Part::SetRoutingModuleRoot(nullptr);
}

// A copied edge whose faces are copied the other way round (the copy of the
// original's second face is the copy's first face) runs the other way: its flip is
// the inverse of the original's. Faces copied in order (or the first as no face),
// an original of the older edge handling or one updated after modelling, and
// edges of a partially loaded part keep the flip. The copy's edge is one of
// another block.
TEST_F(ExtractedCurves, CopiedEdgeWithItsFacesSwappedTurnsTheFlip) {
    int bodies[2] = {testsupport::SolidBlockMm(20.0), testsupport::SolidBlockMm(20.0)};
    tag_t edges[2], faces[2][2];
    for (int b = 0; b < 2; ++b) {
        const int edge = testsupport::EdgesOf(bodies[b]).front();
        PX_create_body_entities(part, bodies[b]);
        edges[b] = pxlook(edge);
        int n = 0;
        TK_ENTITY_t* fins = nullptr;
        ASSERT_EQ(TK_EDGE_ask_fins(edge, &n, &fins), TK_ERROR_no_errors);
        ASSERT_EQ(n, 2);
        for (int i = 0; i < 2; ++i) {
            TK_ENTITY_t loop = 0, face = 0;
            TK_FIN_ask_loop(fins[i], &loop);
            TK_LOOP_ask_face(loop, &face);
            faces[b][i] = pxlook(face);
        }
        TK_MEMORY_free(fins);
    }
    const tag_t original = Extract(edges[0]);
    struct Case {
        const char* name;
        int algorithm;
        SO_update_option_t option;
        bool partiallyLoaded;
        tag_t firstFaceCopy, secondFaceCopy;
        bool turned;
    };
    constexpr auto kWithin = SO_update_within_modeling, kAfter = SO_update_after_modeling;
    const tag_t inOrder[2] = {faces[1][0], faces[1][1]}, swapped[2] = {faces[1][1], faces[1][0]};
    for (const Case& c : {Case{"faces swapped", 1, kWithin, false, swapped[0], swapped[1], true},
                          Case{"faces in order", 1, kWithin, false, inOrder[0], inOrder[1], false},
                          Case{"first face copied as no face", 1, kWithin, false, edges[1], swapped[1], false},
                          Case{"older edge handling", 0, kWithin, false, swapped[0], swapped[1], false},
                          Case{"updated after modelling", 1, kAfter, false, swapped[0], swapped[1], false},
                          Case{"partially loaded part", 1, kWithin, true, swapped[0], swapped[1], false}}) {
        SCOPED_TRACE(c.name);
        SO_set_algorithm_version(original, c.algorithm);
        SO_set_update_option(original, c.option);
        Orvo::CMCP_closure* closure = CMCP_create_closure(true);
        OM_tag_map* map = CMCP_ask_copy_map(closure);
        OM_insert_into_tag_map(map, edges[0], edges[1]);
        OM_insert_into_tag_map(map, faces[0][0], c.firstFaceCopy);
        OM_insert_into_tag_map(map, faces[0][1], c.secondFaceCopy);
        tag_t copy = NULL_TAG;
        PART_set_partially_loaded(part, c.partiallyLoaded);
        ASSERT_EQ(CMCP_copy_object(closure, original, &copy), 0);
        PART_set_partially_loaded(part, false);
        CMCP_delete_closure(closure);
        EXPECT_EQ(Parms(copy)->GetCurve(), edges[1]);
        EXPECT_EQ(Parms(copy)->ask_if_flip_direction(), c.turned);
    }
    TK_ENTITY_delete(2, bodies);
}

// A replaced parent gives the interpart extract feature that made the curve the
// parent's user name (an empty one when the parent has none); a parent the map
// does not hold is not replaced.
TEST_F(ExtractedCurves, ReplacedParentNamesTheLinkFeature) {
    const tag_t first = Line(part, 0, 0, 0, 1, 0, 0), second = Line(part, 0, 0, 0, 0, 5, 0);
    const tag_t third = Line(part, 0, 0, 0, 0, 0, 2);
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(second), "RAIL");
    const tag_t copy = Extract(first);
    const tag_t record = LINKED_FEATURE_create(part, 1, LINKED_FEATURE_extract, "EXTRACT");
    OM_set_array_length(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::outputsAttId, 1);
    OM_set_tag_elem(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::outputsAttId, 0, copy);
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(record), "OLD");
    LINKED_FEATURE_set_state(record, 0);
    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, first, second);
    OM_insert_into_tag_map(map, second, third);
    // Not an interpart link yet: the name stays.
    EXPECT_EQ(Parms(copy)->replace_parents(map), 0);
    EXPECT_EQ(Orvo::OM::UserObjectName::Get(TAG_ask_pointer_of_tag(record)), "OLD");
    LINKED_FEATURE_set_state(record, LINKED_FEATURE_linked);
    Parms(copy)->SetCurve(first);
    EXPECT_EQ(Parms(copy)->replace_parents(map), 0);
    EXPECT_EQ(Orvo::OM::UserObjectName::Get(TAG_ask_pointer_of_tag(record)), "RAIL");
    // A map that does not hold the parent replaces nothing, and the name stays.
    OM_tag_map* without = OM_create_tag_map();
    OM_insert_into_tag_map(without, first, third);
    EXPECT_EQ(Parms(copy)->replace_parents(without), 0);
    EXPECT_EQ(Parms(copy)->GetCurve(), second);
    EXPECT_EQ(Orvo::OM::UserObjectName::Get(TAG_ask_pointer_of_tag(record)), "RAIL");
    OM_delete_tag_map(without);
    EXPECT_EQ(Parms(copy)->replace_parents(map), 0);  // to the third line, of no name
    EXPECT_EQ(Orvo::OM::UserObjectName::Get(TAG_ask_pointer_of_tag(record)), "");
    OM_delete_tag_map(map);
}

// The defining data is the parent with its transform; a parent moved out of the
// transform's source part is named for a save-as with the source instance.
class ExtractedCurvesAcrossParts : public ::testing::Test, protected testsupport::InterpartParts {
protected:
    ExtractedCurvesAcrossParts() : InterpartParts("extract_saveas") {}
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    // The test transforms carry no matrix: the copy is not evaluated.
    tag_t Linked(tag_t parent, tag_t xform) {
        const tag_t copy = CURVE_create_extract(assembly.Tag(), SO_update_dont_update, parent, 0, -1, NULL_TAG, 0.0);
        Parms(copy)->SetXform(xform);
        return copy;
    }
};

TEST_F(ExtractedCurvesAcrossParts, DefiningDataAndTheSaveAsOfTheParentsPart) {
    const tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    xforms[xform].sourceInstance = instance;
    const double c[6] = {0, 0, 0, 2, 0, 0};
    tag_t inSource = NULL_TAG, moved = NULL_TAG;
    ES_create_line_in_part(source.Tag(), c, &inSource);
    ES_create_line_in_part(elsewhere.Tag(), c, &moved);

    const tag_t linked = Linked(moved, xform);
    tag_t* parents = nullptr;
    tag_t* transforms = nullptr;
    ASSERT_EQ(Parms(linked)->ask_extract_defining_data(&parents, &transforms), 1);
    EXPECT_EQ(parents[0], moved);
    EXPECT_EQ(transforms[0], xform);
    SM_free(parents);
    SM_free(transforms);
    testsupport::ExpectSaveAsNamesOnlyTheMovedParent(Parms(Linked(inSource, xform)), Parms(linked), moved, instance);
}

// Asked about the curve itself, the curve may move to its frame's source instance;
// asked about a reference of its definition, only the parent reference may, not
// the frame.
TEST_F(ExtractedCurvesAcrossParts, OnlyTheCurveAndItsParentReferenceMoveToTheSourceInstance) {
    const tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    xforms[xform].sourceInstance = instance;
    const double c[6] = {0, 0, 0, 2, 0, 0};
    tag_t parent = NULL_TAG;
    ES_create_line_in_part(source.Tag(), c, &parent);
    CurveExtractParms* parms = Parms(Linked(parent, xform));
    Orvo::OM::Object* owner = parms->AskOwner();
    constexpr int kParentAt = 0, kFrameAt = 1;
    EXPECT_TRUE(parms->can_reference_be_reassociated(owner, kFrameAt, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(owner, kFrameAt, false, xform));
    EXPECT_TRUE(parms->can_reference_be_reassociated(parms, kParentAt, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, kFrameAt, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, kParentAt, false, xform));
}
