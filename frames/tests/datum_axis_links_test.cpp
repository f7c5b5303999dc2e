// Datum axes extracted through links: the ends an update writes with and
// without the source among the parents, a source that is an occurrence, setting
// the definition again (the replaced transform, logging and delay, carried
// attributes), the defining data, the update gate, the late update of a link to
// another part, and pastes whose copy of the source needs a link of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/interpart.h"
#include "docu/es_attribute_cache.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/so_parent_load.h"
#include "docu/update.h"
#include "frames/DAXIS.h"
#include "frames/daxis.h"
#include "instances/occ.h"
#include "numera/vec.h"
#include "startup/startup.h"
#include "testsupport/component_link.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/definition_checks.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"
#include "numera/vector.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-12;

class DatumAxisLinks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override {
        CONTEXT_set_work_part(part.Tag());
        CONTEXT_set_root_part_quiet(part.Tag());
    }

    tag_t Frame(Point3 origin, Vector3 x, Vector3 y) {
        return XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &origin, &x, &y, 1.0);
    }
    tag_t DatumAxis(Point3 s, Point3 e) { return DAXIS_create_doubles(part.Tag(), SO_update_within_modeling, s, e); }
    static DAXIS_extract_parms* Parms(tag_t daxis) { return static_cast<DAXIS_extract_parms*>(SO_ask_parms(daxis)); }
    static void Ends(tag_t daxis, double s[3], double e[3]) { DAXIS_ask_end_points(daxis, s, e); }
    static double Length(tag_t daxis) {
        double s[3], e[3];
        DAXIS_ask_end_points(daxis, s, e);
        return Orvo::Math::Distance(s, e);
    }

    testsupport::ScratchPart part{"datum_axis_links.prt"};
};

}  // namespace

// A link whose source has not moved is unchanged by an update in a non-zero
// mode. One whose source is no longer among its parents keeps its own ends: the
// start at its point, the end one unit along its direction.
TEST_F(DatumAxisLinks, AnUnmovedSourceIsNoChangeAndALinkWithoutItsSourceKeepsItsOwnEnds) {
    const tag_t source = DatumAxis({1, 2, 3}, {4, 2, 3});
    const tag_t frame = Frame({10, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    const tag_t daxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, source, frame);
    EXPECT_DOUBLE_EQ(Length(daxis), 3.0);
    EXPECT_EQ(Parms(daxis)->update_so(SO_update_mode_normal), SO_update_unchanged);

    const Point3 p = DAXIS_ask_point(daxis);
    const Vector3 d = DAXIS_ask_direction(daxis);
    Parms(daxis)->SetDaxis(NULL_TAG);
    EXPECT_EQ(Parms(daxis)->update_so(SO_update_mode_initial), SO_update_changed);
    double s[3], e[3];
    Ends(daxis, s, e);
    ExpectNear3(s, p.x, p.y, p.z, kClose);
    ExpectNear3(e, p.x + d.x, p.y + d.y, p.z + d.z, kClose);
}

// A source that is an occurrence of a datum axis of a placed component is read
// where the occurrence lies, ends and all.
TEST_F(DatumAxisLinks, ASourceThatIsAnOccurrenceIsReadWhereItLies) {
    testsupport::ScratchPart component{"datum_axis_links_component.prt"};
    const tag_t placed = DAXIS_create_doubles(component.Tag(), SO_update_within_modeling, {0, 0, 3}, {2, 0, 3});
    CONTEXT_set_work_part(part.Tag());
    const tag_t occurrence = testsupport::OccurrenceIn(part.Tag(), component.Tag(), placed, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t daxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, occurrence, NULL_TAG);
    double s[3], e[3];
    Ends(daxis, s, e);
    ExpectNear3(s, 10, 0, 3, kClose);
    ExpectNear3(e, 12, 0, 3, kClose);
    ExpectNear3(DAXIS_ask_direction(daxis).data(), 1, 0, 0, kClose);
}

// Setting the definition again with another transform drops the replaced one
// only when it is condemned and no object reads it through its transform
// attribute any more; the transform set again is kept.
TEST_F(DatumAxisLinks, SettingTheDefinitionAgainDropsOnlyACondemnedTransformNoLinkReads) {
    const tag_t source = DatumAxis({0, 0, 0}, {1, 0, 0});
    const struct {
        const char* what;
        bool condemned, readByAnotherLink, readOtherwise, setAgain, dropped;
    } cases[] = {
        {"a live transform", false, false, false, false, false},
        {"a condemned transform", true, false, false, false, true},
        {"a condemned transform another link reads", true, true, false, false, false},
        {"a condemned transform read only through another attribute", true, false, true, false, true},
        {"a condemned transform set again", true, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t old = Frame({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
        const tag_t daxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, source, old);
        if (c.readByAnotherLink) DAXIS_create_extract(part.Tag(), SO_update_within_modeling, source, old);
        // A definition that names the transform as the source of its shadow move.
        auto* reader = c.readOtherwise
                           ? static_cast<XFORM_shadow_delta_parms*>(OM_create_object(XFORM_shadow_delta_parmsClassId))
                           : nullptr;
        if (reader) reader->SetSourceXform(old);
        if (c.condemned) RM_condemn_entity_quick(old);
        const tag_t next = c.setAgain ? old : Frame({0, 0, 2}, {1, 0, 0}, {0, 1, 0});
        DAXIS_extract_set_definition(daxis, SO_update_within_modeling, source, next, false);
        EXPECT_EQ(Parms(daxis)->GetXform(), next);
        EXPECT_EQ(TAG_ask_tag_loaded(old), !c.dropped);
        if (reader) OM_delete_object(reader);
        UPDATE_clear_log();
    }
}

// Setting the definition logs the link for change after its update, so that the
// next update reads the new source; when the caller asks for a delay and updates
// are delayed, the link waits instead and is not logged. The definition the axis
// has is kept, with its parent-load mark.
TEST_F(DatumAxisLinks, SettingTheDefinitionLogsTheLinkUnlessItsUpdateIsDelayed) {
    const tag_t source = DatumAxis({0, 0, 0}, {1, 0, 0});
    const struct {
        bool delay, updatesDelayed, waits;
    } cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay + 2 * c.updatesDelayed);
        const tag_t daxis = DAXIS_create_extract_with_parent_load_option(part.Tag(), SO_update_within_modeling, source,
                                                                         NULL_TAG, false);
        const tag_t other = DatumAxis({0, 5, 0}, {0, 5, 1});
        DUC_set_delayed_update(c.updatesDelayed);
        DAXIS_extract_set_definition(daxis, SO_update_within_modeling, other, NULL_TAG, c.delay);
        EXPECT_EQ(DUC_is_object_delayed(daxis), c.waits);
        EXPECT_EQ(IP_logged_for_change(daxis), !c.waits);
        EXPECT_EQ(Parms(daxis)->GetDaxis(), other);
        EXPECT_FALSE(IsIpParentCMLoadRequired(Parms(daxis)));
        DUC_set_delayed_update(false);
        UPDATE_clear_log();
    }
}

// The defining data are the source and the transform, one of each; a source
// that is asleep holds the update back and is named as the blocking parent.
TEST_F(DatumAxisLinks, DefiningDataAndTheUpdateGate) {
    const tag_t source = DatumAxis({0, 0, 0}, {1, 0, 0});
    const tag_t frame = Frame({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    const tag_t daxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, source, frame);
    testsupport::ExpectDefiningData(Parms(daxis), source, frame);

    testsupport::ExpectBlockedOnlyWhileAsleep(Parms(daxis), source);
}

// A late update of a link to another part that does not read its source (the
// host does not want it delayed) leaves the link as it is and carries none of the
// source's attributes; a normal update reads the source and carries them.
TEST_F(DatumAxisLinks, ALateUpdateThatDoesNotReadTheSourceCarriesNothing) {
    testsupport::ScratchPart other{"datum_axis_links_other.prt"};
    const tag_t source = DAXIS_create_doubles(other.Tag(), SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    OM::UserObjectName::Set(TAG_ask_pointer_of_tag(source), "first");
    CONTEXT_set_work_part(part.Tag());
    const tag_t daxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, source, NULL_TAG);
    ASSERT_EQ(ES_ask_cached_user_name(daxis), "first");
    OM::UserObjectName::Set(TAG_ask_pointer_of_tag(source), "renamed");
    DAXIS_set_end_points(source, {0, 0, 4}, {1, 0, 4});
    EXPECT_EQ(Parms(daxis)->update_so(SO_update_mode_late), SO_update_unchanged);
    EXPECT_EQ(ES_ask_cached_user_name(daxis), "first");
    EXPECT_EQ(DAXIS_ask_point(daxis).z, 0.0);
    EXPECT_EQ(Parms(daxis)->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_EQ(ES_ask_cached_user_name(daxis), "renamed");
    EXPECT_EQ(DAXIS_ask_point(daxis).z, 4.0);
}

// When the source reference resolves (changed, or without state) to an object of
// another part than the datum's link feature, the feature takes the object's user
// name; not for another reference or kind of change, nor for a feature in the
// object's own part, nor while the datum's part is only partly loaded.
TEST_F(DatumAxisLinks, AResolvedSourceNamesTheLinkFeature) {
    testsupport::ScratchPart other{"datum_axis_links_named.prt"};
    const tag_t elsewhere = DAXIS_create_doubles(other.Tag(), SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    CONTEXT_set_work_part(part.Tag());
    const tag_t local = DatumAxis({0, 0, 0}, {0, 1, 0});
    for (const tag_t source : {elsewhere, local}) OM::UserObjectName::Set(TAG_ask_pointer_of_tag(source), "named");
    using Change = OM::ReferenceChangeData;
    const struct {
        const char* what;
        tag_t source;
        bool sourceReference, feature, partial, objectGiven;
        Change::Type type;
        bool named;
    } cases[] = {
        {"changed", elsewhere, true, true, false, true, Change::kChanged, true},
        {"resolved without state", elsewhere, true, true, false, true, Change::kResolvedNoState, true},
        {"unchanged", elsewhere, true, true, false, true, Change::kUnchanged, false},
        {"the transform's reference", elsewhere, false, true, false, true, Change::kChanged, false},
        {"no object", elsewhere, true, true, false, false, Change::kChanged, false},
        {"no feature", elsewhere, true, false, false, true, Change::kChanged, false},
        {"a source in the feature's part", local, true, true, false, true, Change::kChanged, false},
        {"partly loaded", elsewhere, true, true, true, true, Change::kChanged, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t daxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, c.source, NULL_TAG);
        tag_t record = NULL_TAG;
        if (c.feature) {
            record = LINKED_FEATURE_create(part.Tag(), 1, LINKED_FEATURE_extract, "EXTRACT");
            OM::Object* feature = TAG_ask_pointer_of_tag(record);
            OM_set_array_length(feature, FEATURE_RECORD::outputsAttId, 1);
            OM_set_tag_elem(feature, FEATURE_RECORD::outputsAttId, 0, daxis);
        }
        PART_set_partially_loaded(part.Tag(), c.partial);
        OM::ReferenceResolvedResult result = OM::ReferenceResolvedResult::DoNotLog;
        auto* parms = Parms(daxis);
        const OM::AttributeId& att = c.sourceReference ? DAXIS_extract_parms::daxisAttId
                                                       : DAXIS_extract_parms::xformAttId;
        parms->OnReferenceResolved(parms, att,
                                   Change{c.type, c.objectGiven ? TAG_ask_pointer_of_tag(c.source) : nullptr}, &result);
        PART_set_partially_loaded(part.Tag(), false);
        if (record != NULL_TAG) {
            EXPECT_EQ(OM::UserObjectName::Get(TAG_ask_pointer_of_tag(record)) == "named", c.named);
        }
    }
}

// A paste that copied the link's transform and mapped the source to an
// occurrence keeps the transform's copy: a link of its own is made only when the
// transform was not copied.
TEST_F(DatumAxisLinks, APasteThatCopiedTheTransformKeepsItsCopy) {
    testsupport::ScratchPart component{"datum_axis_links_pasted.prt"};
    const tag_t placed = DAXIS_create_doubles(component.Tag(), SO_update_within_modeling, {0, 0, 3}, {1, 0, 3});
    CONTEXT_set_work_part(part.Tag());
    const tag_t occurrence = testsupport::OccurrenceIn(part.Tag(), component.Tag(), placed, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t frame = Frame({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    const tag_t daxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, DatumAxis({0, 0, 0}, {1, 0, 0}),
                                             frame);
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t frameCopy = NULL_TAG, copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, frame, &frameCopy), 0);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), Parms(daxis)->GetDaxis(), occurrence);
    ASSERT_EQ(CMCP_copy_object(closure, daxis, &copy), 0);
    CMCP_delete_closure(closure);
    EXPECT_EQ(Parms(copy)->GetDaxis(), placed);
    EXPECT_EQ(Parms(copy)->GetXform(), frameCopy);
}

// A link of an assembly to a component's datum axis through the component's
// assembly context, pasted with the source mapped to a datum axis of that same
// component (no occurrence, another part than the copy's): the copy gets a copy
// of the context transform, which carries the component into the assembly.
TEST(DatumAxisLinkPastes, ACopiedSourceInTheComponentGetsACopyOfTheContextTransform) {
    LIBFIGUR_init_zwufun();
    testsupport::LinkedAssembly linked("datum_axis_links_context");
    const tag_t source = DAXIS_create_doubles(linked.component.Tag(), SO_update_within_modeling, {1, 0, 0}, {1, 0, 1});
    const tag_t mapped = DAXIS_create_doubles(linked.component.Tag(), SO_update_within_modeling, {2, 0, 0}, {2, 0, 1});
    CONTEXT_set_work_part(linked.assembly.Tag());
    const tag_t frame = linked.link->NewFrame();
    ASSERT_TRUE(XFORM_is_smart_assy_context_xform(frame));
    const tag_t daxis = DAXIS_create_extract(linked.assembly.Tag(), SO_update_within_modeling, source, frame);
    ExpectNear3(DAXIS_ask_point(daxis).data(), 10, 21, 30, kClose);

    CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), source, mapped);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, daxis, &copy), 0);
    CMCP_delete_closure(closure);
    const auto* parms = static_cast<DAXIS_extract_parms*>(SO_ask_parms(copy));
    EXPECT_EQ(parms->GetDaxis(), mapped);
    const tag_t link = parms->GetXform();
    ASSERT_NE(link, NULL_TAG);
    EXPECT_NE(link, frame);
    EXPECT_TRUE(XFORM_is_smart_assy_context_xform(link));
    EXPECT_EQ(SO_ask_parms(copy)->update_so(SO_update_mode_initial), SO_update_changed);
    ExpectNear3(DAXIS_ask_point(copy).data(), 10, 22, 30, kClose);
}

// A link to a component that is not loaded holds a stub of its source: its
// updates fail. Setting the definition to that stub drops the attributes carried
// so far and caches none: nothing is known of a source that is not loaded.
TEST(DatumAxisLinkStubs, ALinkWhoseSourceIsNotLoaded) {
    LIBFIGUR_init_zwufun();
    testsupport::LinkedAssembly linked("datum_axis_links_stub");
    const tag_t source = DAXIS_create_doubles(linked.component.Tag(), SO_update_within_modeling, {1, 0, 0}, {1, 0, 1});
    OM::UserObjectName::Set(TAG_ask_pointer_of_tag(source), "source");
    CONTEXT_set_work_part(linked.assembly.Tag());
    DAXIS_create_extract(linked.assembly.Tag(), SO_update_within_modeling, source, linked.link->NewFrame());

    const tag_t reopened = linked.SaveCloseAndOpenTheAssemblyAlone();
    const tag_t daxis = testsupport::LinkedAssembly::LastOfType(reopened, DAXIS_TYPE);
    ASSERT_NE(daxis, NULL_TAG);
    auto* parms = static_cast<DAXIS_extract_parms*>(SO_ask_parms(daxis));
    const tag_t stub = parms->GetDaxis();
    ASSERT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(stub)));
    ASSERT_EQ(ES_ask_cached_attribute_source(daxis), stub);
    ASSERT_EQ(ES_ask_cached_user_name(daxis), "source");

    // Updates that read the source fail and keep the datum where it is. A late
    // update, which does not read it, moves the datum by its link's change only,
    // here the component moved by 100 along X, and keeps the datum's own ends.
    double s[3], e[3];
    for (const SO_update_mode_t mode : {SO_update_mode_initial, SO_update_mode_normal})
        EXPECT_EQ(parms->update_so(mode), SO_update_failed) << mode;
    DAXIS_ask_end_points(daxis, s, e);
    ExpectNear3(s, 10, 21, 30, kClose);
    ExpectNear3(e, 10, 21, 31, kClose);
    const tag_t frame = parms->GetXform();
    const tag_t contextTag = static_cast<XFORM_assy_context_parms*>(SO_ask_parms(frame))->GetContext();
    auto* context = static_cast<XFORM_assy_context*>(TAG_ask_pointer_of_tag(contextTag));
    const tag_t instance = OM_ask_tag_elem(context, XFORM_assy_context::down_pathAttId, 0);
    double placement[16];
    std::copy(std::begin(testsupport::LinkedAssembly::kPlacement), std::end(testsupport::LinkedAssembly::kPlacement),
              placement);
    placement[3] += 100;
    OCC_set_instance_transform(instance, placement);
    context->UpdateTransformation();
    UPDATE_log_object_to_update(context);
    UPDATE_log_entity_to_update(frame);
    EXPECT_EQ(parms->update_so(SO_update_mode_late), SO_update_changed);
    UPDATE_clear_log();
    DAXIS_ask_end_points(daxis, s, e);
    ExpectNear3(s, 110, 21, 30, kClose);
    ExpectNear3(e, 110, 21, 31, kClose);

    DAXIS_extract_set_definition(daxis, SO_update_dont_update, stub, parms->GetXform(), false);
    EXPECT_EQ(parms->GetDaxis(), stub);
    EXPECT_EQ(ES_ask_cached_attribute_source(daxis), NULL_TAG);
    EXPECT_EQ(ES_ask_cached_user_name(daxis), "");
}
