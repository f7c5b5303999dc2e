// Extracted datum planes: the flip-normal option, the relinking of a plane to the
// replacement of its source (and what becomes of the replaced link transform),
// whether its update may be delayed, its defining data and update gate, the
// save-as of its source's part, and links to a component: a source that is not
// loaded, a paste that maps the source to another plane of the component.
#include <gtest/gtest.h>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/interpart.h"
#include "startup/startup.h"
#include "docu/es_attribute_cache.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/DPLANE.h"
#include "frames/dplane.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "testsupport/component_link.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/interpart.h"
#include "testsupport/part.h"
#include "testsupport/definition_checks.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-12;

class ExtractedPlanes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }

    // A plain datum plane with the square of side 2 about its point as corners.
    tag_t DatumPlane(Point3 p, Vector3 n) {
        MTX3_s m;
        MTX3_init_z(n.data(), &m);
        const tag_t plane = DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, p, m);
        double corners[4][3];
        const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i)
            for (int d = 0; d < 3; ++d) corners[i][d] = p.data()[d] + sx[i] * m.m[d] + sy[i] * m.m[3 + d];
        DPLANE_set_end_points(plane, corners);
        return plane;
    }
    tag_t Frame(Point3 origin, Vector3 x, Vector3 y) {
        return XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &origin, &x, &y, 1.0);
    }
    tag_t Extract(tag_t source, tag_t xform = NULL_TAG) {
        return DPLANE_create_extract(part.Tag(), SO_update_within_modeling, source, xform);
    }
    static DPLANE_extract_parms* Parms(tag_t plane) { return static_cast<DPLANE_extract_parms*>(SO_ask_parms(plane)); }

    testsupport::ScratchPart part{"dplane_extract_options.prt"};
};

class InterpartPlanes : public ::testing::Test, protected testsupport::InterpartParts {
protected:
    InterpartPlanes() : InterpartParts("ip_dplanes") {}
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }

    // A plain plane of the part.
    static tag_t Plane(tag_t part) {
        MTX3_s identity;
        MTX3_identity(&identity);
        return DPLANE_create_doubles(part, SO_update_within_modeling, {}, identity);
    }
    // An extracted plane of the assembly, not evaluated (the test transforms carry
    // no matrix).
    tag_t Extracted(tag_t parent, tag_t xform) {
        const tag_t plane = DPLANE__create(assembly.Tag(), DPLANE_extract_parmsClassId);
        auto* parms = static_cast<DPLANE_extract_parms*>(SO_ask_parms(plane));
        parms->SetDplane(parent);
        parms->SetXform(xform);
        SO_update_called_from_create(plane, SO_update_dont_update);
        return plane;
    }
    static DPLANE_extract_parms* Parms(tag_t plane) { return static_cast<DPLANE_extract_parms*>(SO_ask_parms(plane)); }
};

// With the option set the source's normal is reversed before the link carries
// it; the corners are the source's, unreversed, and the matrix is built on the
// reversed normal.
TEST_F(ExtractedPlanes, FlipNormalOptionReversesTheSourceNormal) {
    const tag_t source = DatumPlane({0, 0, 2}, {0, 0, 1});
    const tag_t frame = Frame({1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    const tag_t plane = Extract(source, frame);
    EXPECT_FALSE(DPLANE_ask_flip_normal_option(plane));
    ExpectNear3(DPLANE_ask_direction(plane).data(), 0, 0, 1, kClose);

    DPLANE_set_flip_normal_option(plane, true);
    EXPECT_TRUE(DPLANE_ask_flip_normal_option(plane));
    EXPECT_EQ(Parms(plane)->update_so(SO_update_mode_normal), SO_update_changed);
    ExpectNear3(DPLANE_ask_direction(plane).data(), 0, 0, -1, kClose);
    ExpectNear3(DPLANE_ask_point(plane).data(), 1, 0, 2, kClose);
    const MTX3_s m = DPLANE_ask_matrix(plane);
    ExpectNear3(m.m + 6, 0, 0, -1, kClose);
    double sourceCorners[4][3], corners[4][3];
    DPLANE_ask_end_points(source, sourceCorners);
    DPLANE_ask_end_points(plane, corners);
    const MTX4_s carry = XFORM_ask_xform(frame);
    for (int i = 0; i < 4; ++i) {
        double carried[3];
        MTX4_transform_point(&carry, sourceCorners[i], carried);
        ExpectNear3(corners[i], carried[0], carried[1], carried[2], kClose);
    }

    DPLANE_set_flip_normal_option(plane, false);
    EXPECT_EQ(Parms(plane)->update_so(SO_update_mode_normal), SO_update_changed);
    ExpectNear3(DPLANE_ask_direction(plane).data(), 0, 0, 1, kClose);
    // A slanted normal is reversed component by component.
    const tag_t slanted = Extract(DatumPlane({0, 0, 0}, {0.6, 0.8, 0}), NULL_TAG);
    DPLANE_set_flip_normal_option(slanted, true);
    EXPECT_EQ(Parms(slanted)->update_so(SO_update_mode_normal), SO_update_changed);
    ExpectNear3(DPLANE_ask_direction(slanted).data(), -0.6, -0.8, 0, kClose);

    EXPECT_EQ(testsupport::CodeOf([&] { DPLANE_set_flip_normal_option(frame, true); }), DPLANE_ERR_NOT_A_DPLANE);
    EXPECT_EQ(testsupport::CodeOf([&] { DPLANE_ask_flip_normal_option(frame); }), DPLANE_ERR_NOT_A_DPLANE);
}

// A map without the source changes nothing; with it the plane refers to the
// replacement (no link transform within the part) and follows it. A replaced
// transform that another plane still uses stays; one used by nobody else goes.
TEST_F(ExtractedPlanes, ReplaceParentsRelinksToTheReplacement) {
    const tag_t source = DatumPlane({0, 0, 0}, {0, 0, 1});
    const tag_t other = DatumPlane({0, 0, 9}, {1, 0, 0});
    const tag_t frame = Frame({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    const tag_t plane = Extract(source, frame);
    const tag_t sharing = Extract(source, frame);
    static_cast<RM_entity*>(TAG_ask_pointer_of_tag(frame))->condemn();  // made for the links

    OM_tag_map unrelated;
    unrelated.Insert(other, source);
    EXPECT_EQ(Parms(plane)->replace_parents(&unrelated), 0);
    EXPECT_EQ(Parms(plane)->GetDplane(), source);
    EXPECT_EQ(Parms(plane)->GetXform(), frame);

    OM_tag_map map;
    map.Insert(source, other);
    EXPECT_EQ(Parms(plane)->replace_parents(&map), 0);
    EXPECT_EQ(Parms(plane)->GetDplane(), other);
    EXPECT_EQ(Parms(plane)->GetXform(), NULL_TAG);
    UPDATE_do_update();
    ExpectNear3(DPLANE_ask_point(plane).data(), 0, 0, 9, kClose);
    ExpectNear3(DPLANE_ask_direction(plane).data(), 1, 0, 0, kClose);
    EXPECT_TRUE(RM_is_entity(frame));  // still the other plane's link

    // Relinked while updates are delayed: the relinking itself is not delayed,
    // so the plane is logged for an interpart change at once.
    DUC_set_delayed_update(true);
    ASSERT_FALSE(IP_logged_for_change(sharing));
    EXPECT_EQ(Parms(sharing)->replace_parents(&map), 0);
    EXPECT_TRUE(IP_logged_for_change(sharing));
    DUC_set_delayed_update(false);
    UPDATE_do_update();
    EXPECT_FALSE(RM_is_entity(frame));

    // Setting the definition through another frame drops a replaced frame made
    // for the link the same way.
    const tag_t madeForLink = Frame({0, 0, 2}, {1, 0, 0}, {0, 1, 0});
    static_cast<RM_entity*>(TAG_ask_pointer_of_tag(madeForLink))->condemn();
    const tag_t relinked = Extract(source, madeForLink);
    DPLANE_extract_set_definition(relinked, SO_update_within_modeling, source, Frame({0, 0, 3}, {1, 0, 0}, {0, 1, 0}),
                                  false);
    UPDATE_do_update();
    EXPECT_FALSE(RM_is_entity(madeForLink));
    EXPECT_NEAR(DPLANE_ask_point(relinked).z, 3.0, kClose);
}

// The defining data are the source and the transform, one of each; a source
// that is asleep holds the update back and is named as the blocking parent.
TEST_F(ExtractedPlanes, DefiningDataAndTheUpdateGate) {
    const tag_t source = DatumPlane({0, 0, 0}, {0, 0, 1});
    const tag_t frame = Frame({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    const tag_t plane = Extract(source, frame);
    testsupport::ExpectDefiningData(Parms(plane), source, frame);

    testsupport::ExpectBlockedOnlyWhileAsleep(Parms(plane), source);
}

// A condemned extracted plane that a mirror feature refers to must update at
// once; any other plane (one a feature of another kind refers to too) answers
// the base's "delayable".
TEST_F(ExtractedPlanes, DelayableUnlessACondemnedMirrorOutput) {
    const tag_t source = DatumPlane({0, 0, 0}, {0, 0, 1});
    const tag_t made = DPLANE__create(part.Tag(), DPLANE_extract_parmsClassId);
    Parms(made)->SetDplane(source);
    ASSERT_TRUE(RM_ask_condemned_state(made));
    EXPECT_EQ(Parms(made)->is_delayable(), 1);

    // A feature of another kind does not hold it.
    const tag_t link = LINKED_FEATURE_create(part.Tag(), 1, LINKED_FEATURE_datum_extract, "Linked Datum Plane");
    OM_set_array_length(TAG_ask_pointer_of_tag(link), FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(TAG_ask_pointer_of_tag(link), FEATURE_RECORD::outputsAttId, 0, 1, &made);
    EXPECT_EQ(Parms(made)->is_delayable(), 1);

    const tag_t record = LINKED_FEATURE_create(part.Tag(), 1, LINKED_FEATURE_mirror_body, "Mirror Body");
    ASSERT_TRUE(MIRROR_is_mirror_frec(record));
    OM::Object* recordObject = TAG_ask_pointer_of_tag(record);
    OM_set_array_length(recordObject, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(recordObject, FEATURE_RECORD::outputsAttId, 0, 1, &made);
    EXPECT_EQ(Parms(made)->is_delayable(), 0);

    const tag_t live = Extract(source);
    OM_set_tags(recordObject, FEATURE_RECORD::outputsAttId, 0, 1, &live);
    EXPECT_EQ(Parms(live)->is_delayable(), 1);

    // The update engine asks: while updates are delayed, only the delayable waits.
    OM_set_tags(recordObject, FEATURE_RECORD::outputsAttId, 0, 1, &made);
    DUC_set_delayed_update(true);
    EXPECT_EQ(DUC_should_be_delayed(made), 0);
    EXPECT_EQ(DUC_should_be_delayed(live), 1);
    DUC_set_delayed_update(false);
}

}  // namespace

// A plane whose source went to another part than its link's source part tells
// the save-as of that part, naming the source with the link's source instance;
// one whose source stayed tells nothing.
TEST_F(InterpartPlanes, SaveAsOfTheSourcesPart) {
    const tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    xforms[xform].sourceInstance = instance;
    const tag_t moved = Plane(elsewhere.Tag());
    testsupport::ExpectSaveAsNamesOnlyTheMovedParent(Parms(Extracted(Plane(source.Tag()), xform)),
                                                     Parms(Extracted(moved, xform)), moved, instance);
}

// Only the plane's own source reference may move to the source instance of its
// link's context; other askers, references and candidates get the base's answer.
TEST_F(InterpartPlanes, OnlyTheSourceReferenceMovesToTheSourceInstance) {
    const tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    xforms[xform].sourceInstance = instance;
    DPLANE_extract_parms* parms = Parms(Extracted(Plane(elsewhere.Tag()), xform));
    EXPECT_TRUE(parms->can_reference_be_reassociated(parms, 0, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, 0, false, xform));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, 1, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(TAG_ask_pointer_of_tag(instance), 0, false, instance));
    // The base lets another plane take the source's place.
    EXPECT_TRUE(parms->can_reference_be_reassociated(parms, 0, true, Plane(elsewhere.Tag())));
}

// A link to a component that is not loaded holds a stub of its source. Setting
// the definition to that stub drops the attributes carried so far and caches
// none: nothing is known of a source that is not loaded.
TEST(DatumPlaneLinks, SettingAStubSourceDropsTheCarriedAttributes) {
    LIBFIGUR_init_zwufun();
    testsupport::LinkedAssembly linked("dplane_links_stub");
    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t source = DPLANE_create_doubles(linked.component.Tag(), SO_update_within_modeling, {}, identity);
    OM::UserObjectName::Set(TAG_ask_pointer_of_tag(source), "source");
    CONTEXT_set_work_part(linked.assembly.Tag());
    DPLANE_create_extract(linked.assembly.Tag(), SO_update_within_modeling, source, linked.link->NewFrame());

    const tag_t reopened = linked.SaveCloseAndOpenTheAssemblyAlone();
    const tag_t plane = testsupport::LinkedAssembly::LastOfType(reopened, DPLANE_TYPE);
    ASSERT_NE(plane, NULL_TAG);
    auto* parms = static_cast<DPLANE_extract_parms*>(SO_ask_parms(plane));
    const tag_t stub = parms->GetDplane();
    ASSERT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(stub)));
    ASSERT_EQ(ES_ask_cached_user_name(plane), "source");

    DPLANE_extract_set_definition(plane, SO_update_dont_update, stub, parms->GetXform(), false);
    EXPECT_EQ(parms->GetDplane(), stub);
    EXPECT_EQ(ES_ask_cached_attribute_source(plane), NULL_TAG);
    EXPECT_EQ(ES_ask_cached_user_name(plane), "");
}

// A link of an assembly to a component's datum plane through the component's
// assembly context, pasted with the source mapped to another datum plane of that
// component (no occurrence, another part than the copy's): the copy gets a copy
// of the context transform, which carries the component into the assembly.
TEST(DatumPlaneLinks, ACopiedSourceInTheComponentGetsACopyOfTheContextTransform) {
    LIBFIGUR_init_zwufun();
    testsupport::LinkedAssembly linked("dplane_links_context");
    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t source = DPLANE_create_doubles(linked.component.Tag(), SO_update_within_modeling, {1, 0, 0}, identity);
    const tag_t mapped = DPLANE_create_doubles(linked.component.Tag(), SO_update_within_modeling, {2, 0, 0}, identity);
    CONTEXT_set_work_part(linked.assembly.Tag());
    const tag_t frame = linked.link->NewFrame();
    const tag_t plane = DPLANE_create_extract(linked.assembly.Tag(), SO_update_within_modeling, source, frame);
    ExpectNear3(DPLANE_ask_point(plane).data(), 10, 21, 30, kClose);

    CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), source, mapped);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, plane, &copy), 0);
    CMCP_delete_closure(closure);
    const auto* parms = static_cast<DPLANE_extract_parms*>(SO_ask_parms(copy));
    EXPECT_EQ(parms->GetDplane(), mapped);
    ASSERT_NE(parms->GetXform(), NULL_TAG);
    EXPECT_NE(parms->GetXform(), frame);
    EXPECT_TRUE(XFORM_is_smart_assy_context_xform(parms->GetXform()));
    EXPECT_EQ(SO_ask_parms(copy)->update_so(SO_update_mode_initial), SO_update_changed);
    ExpectNear3(DPLANE_ask_point(copy).data(), 10, 22, 30, kClose);
}

// Relinking within the work part of an assembly: the replacement lies in the
// work part, so the plane refers to it directly, with no link transform, even
// while a work occurrence places that part in the assembly.
TEST(DatumPlaneLinks, ARelinkWithinTheWorkOccurrenceMakesNoTransform) {
    LIBFIGUR_init_zwufun();
    testsupport::LinkedAssembly linked("dplane_links_relink");
    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t component = linked.component.Tag();
    const tag_t source = DPLANE_create_doubles(component, SO_update_within_modeling, {1, 0, 0}, identity);
    const tag_t other = DPLANE_create_doubles(component, SO_update_within_modeling, {2, 0, 0}, identity);
    CONTEXT_set_work_part(component);
    const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(linked.assembly.Tag()));
    CONTEXT_set_work_occ(OCC_find_child_part_occ_of_instance(root, linked.instance));
    const tag_t plane = DPLANE_create_extract(component, SO_update_within_modeling, source, NULL_TAG);

    OM_tag_map map;
    map.Insert(source, other);
    auto* parms = static_cast<DPLANE_extract_parms*>(SO_ask_parms(plane));
    EXPECT_EQ(parms->replace_parents(&map), 0);
    EXPECT_EQ(parms->GetDplane(), other);
    EXPECT_EQ(parms->GetXform(), NULL_TAG);
    UPDATE_do_update();
    ExpectNear3(DPLANE_ask_point(plane).data(), 2, 0, 0, kClose);
    CONTEXT_set_work_occ(NULL_TAG);
}
