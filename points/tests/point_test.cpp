// The point entity and its definition base: the creation hub, the coordinate
// setters, texts of a position, the forced transform, copy, the update contract
// (tolerance, first evaluation, parents moved by a delta, failures), the locator
// role, the analysis application's point and the display markers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_class.h"
#include "bedrock/om_undo.h"
#include "core/KLINK_geom.h"
#include "core/entity_types.h"
#include "core/es_apattr.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/docunav.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/interpart_load.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/light_weight_occ.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "planar/sketch.h"
#include "planar/sketch_members.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_from_points.h"
#include "rulelink/im.h"
#include "scalars/scalar.h"
#include "rulelink/klink.h"
#include "scriptor/naming.h"
#include "show/show.h"
#include "testsupport/annotation_followers.h"
#include "testsupport/component_link.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::PositionOf;
using testsupport::RaisedText;

namespace {

tag_t Plain(tag_t part, double x, double y, double z) {
    const double c[3] = {x, y, z};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, c, &point);
    return point;
}

std::string Text(const Math::Point3& p, bool usePrecision = false, int precision = 0) {
    char* text = POINT_point_to_string(p, usePrecision, precision);
    std::string s(text);
    SM_free(text);
    return s;
}

// The parameters of the modelling application's linked point feature, which
// this host does not register.
class ExtractPointParms : public FEATURE_PARMS {
protected:
    friend struct Docu::ClassAccess;
    ExtractPointParms(int id, void* omData) : FEATURE_PARMS(id, omData) {}
};

// A definition whose evaluation keeps the position and answers the status the
// test sets.
class GivenStatusParms : public POINT_parms {
public:
    static inline int classId = 0;
    static inline SO_evaluate_status_t status = SO_evaluate_ok;
    static inline tag_t shown = NULL_TAG;  // what the definition shows in the navigator
    void get_navigator_substructure(OM::Object* navigator) override {
        OM::Object* entry = TAG_ask_pointer_of_tag(shown);
        if (entry) DOCUNAV_add_objects_to_folder(navigator, nullptr, 1, &entry);
    }
    SO_evaluate_status_t evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                              Math::Point3* position) override {
        *position = current;
        return status;
    }
    static OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) GivenStatusParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(GivenStatusParms); }
    static int Register() {
        static const char* const names[] = {"TestPoints", "Test::Points"};
        static OM::ClassRegistrant registrant("Test::GivenStatusParms", 0, nullptr, &classId, 100, OM::kClassSubObject,
                                              0, nullptr, "Orvo::POINT_parms", "Test::Points", 2, names, 1, &Create,
                                              &Size, nullptr, nullptr);
        return classId;
    }

private:
    GivenStatusParms(int id, void* omData) : POINT_parms(id, omData) {}
};

// An analysis point that notes the display marker its point shows while the
// update evaluates it, with and without parents moved by a delta.
class MarkerNotingParms : public CAE_POINT_parms {
public:
    static inline int classId = 0;
    static inline std::vector<int> seen;  // the markers noted, in evaluation order
    SO_evaluate_status_t evaluate_point_parms(SO_update_mode_t mode, const Math::Point3& current,
                                              Math::Point3* position) override {
        seen.push_back(POINT_ask_display_marker(ask_point()));
        return CAE_POINT_parms::evaluate_point_parms(mode, current, position);
    }
    SO_evaluate_status_t evaluate_point_delta(SO_update_mode_t mode, const Math::Point3& current,
                                              Math::Point3* position) override {
        seen.push_back(POINT_ask_display_marker(ask_point()));
        return CAE_POINT_parms::evaluate_point_parms(mode, current, position);
    }
    static int Register() {
        static const char* const names[] = {"TestMarkerPoints", "Test::MarkerPoints"};
        static OM::ClassRegistrant registrant("Test::MarkerNotingParms", 0, nullptr, &classId, 100, OM::kClassSubObject,
                                              0, nullptr, "Orvo::CAE_POINT_parms", "Test::MarkerPoints", 2, names, 1,
                                              Docu::ClassAccess::Create<MarkerNotingParms>,
                                              Docu::ClassAccess::Size<MarkerNotingParms>, nullptr, nullptr);
        return classId;
    }

protected:
    friend struct Docu::ClassAccess;
    MarkerNotingParms(int id, void* omData) : CAE_POINT_parms(id, omData) {}
};

class Points : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        POINT_init_module();
    }
    // A point that follows `source` through a locator, as the analysis application
    // makes one (of a class derived from the analysis point's when given).
    tag_t Follower(tag_t source, SO_update_option_t option, int classId = CAE_POINT_parmsClassId) {
        tag_t point = POINT__create(part.Tag(), classId);
        auto* parms = static_cast<CAE_POINT_parms*>(SO_ask_parms(point));
        POINT_locator* locator = POINT_locatorFactory::point_locator(source, parms);
        parms->SetLocator(locator->ask_tag());
        parms->SetMethod(9);
        SO_update_called_from_create(point, option);
        return point;
    }
    tag_t LocatorOf(tag_t point) { return static_cast<CAE_POINT_parms*>(SO_ask_parms(point))->GetLocator(); }

    testsupport::ScratchPart part{"points.prt"};
};

}  // namespace

TEST_F(Points, HubMakesCondemnedPointsPlainOrWithAnEmptyDefinition) {
    tag_t plain = POINT__create(part.Tag(), -1);
    EXPECT_EQ(RM_ask_entity_type(plain), 2);
    EXPECT_EQ(RM_ask_entity_subtype(plain), 0);
    EXPECT_TRUE(RM_ask_condemned_state(plain));
    EXPECT_FALSE(SO_is_so(plain));
    ExpectNear3(PositionOf(plain).data(), 0, 0, 0, 0);

    tag_t smart = POINT__create(part.Tag(), CAE_POINT_parmsClassId);
    ASSERT_TRUE(SO_is_so(smart));
    EXPECT_EQ(SO_ask_parms(smart)->GetClassId(), CAE_POINT_parmsClassId);
    EXPECT_EQ(static_cast<POINT_parms*>(SO_ask_parms(smart))->ask_point(), smart);
    EXPECT_EQ(static_cast<POINT_parms*>(SO_ask_parms(smart))->ask_part(), part.Tag());
    // Entity types 2 of any subtype are points.
    EXPECT_EQ(RM_ask_class_of_type(2, 7), POINTClassId);
    // A class that is no point definition is refused, and nothing is made.
    const std::size_t before = OM_ask_object_count();
    RaisedText(Error::kInternalErrorCode, [&] { POINT__create(part.Tag(), POINT_locatorClassId); });
    EXPECT_EQ(OM_ask_object_count(), before);
}

// A copy whose base copy fails (here: no closure is handed to it) registers its
// kind's code with the open paste, naming the source, and answers the base's code.
TEST_F(Points, AFailedBaseCopyRegistersTheKindsCode) {
    struct Case {
        const char* kind;
        int classId;
        int code;
    };
    const Case cases[] = {{"on a curve", POINT_on_curve_parmsClassId, 674487},
                          {"two curves", POINT_two_curves_parmsClassId, 674489},
                          {"surface and curve", POINT_surface_curve_parmsClassId, 674488},
                          {"on a face", POINT_on_surface_parmsClassId, 674488},
                          {"between points", POINT_between_points_parmsClassId, 671254}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const tag_t point = POINT__create(part.Tag(), c.classId), target = POINT__create(part.Tag(), c.classId);
        CMCP_closure* open = CMCP_create_closure(false);
        EXPECT_EQ(SO_ask_parms(point)->copy(point, nullptr, target), 670001);
        const auto failures = CMCP_ask_paste_failures(open);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures.front().code, c.code);
        EXPECT_EQ(failures.front().object, point);
        CMCP_delete_closure(open);
    }
}

TEST_F(Points, SettersMovePlainPointsOnlyUnlessForced) {
    tag_t source = Plain(part.Tag(), 1, 2, 3);
    tag_t smart = Follower(source, SO_update_within_modeling);
    ExpectNear3(PositionOf(smart).data(), 1, 2, 3, 0);

    POINT_set_coordinates(source, {4, 5, 6});
    ExpectNear3(PositionOf(source).data(), 4, 5, 6, 0);
    // A smart point keeps what its definition computed: the write is dropped silently.
    POINT_set_coordinates(smart, {7, 8, 9});
    ExpectNear3(PositionOf(smart).data(), 1, 2, 3, 0);
    POINT__set_coordinates(smart, {7, 8, 9});
    ExpectNear3(PositionOf(smart).data(), 7, 8, 9, 0);

    std::string text = RaisedText(POINT_ERR_NOT_A_POINT, [&] { POINT_set_coordinates(LocatorOf(smart), {0, 0, 0}); });
    EXPECT_NE(text.find("is not of class POINT_c"), std::string::npos) << text;
    // The unconditional setter takes points only too: a line keeps its ends.
    const double ends[6] = {1, 2, 3, 4, 5, 6};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part.Tag(), ends, &line);
    RaisedText(POINT_ERR_NOT_A_POINT, [&] { POINT__set_coordinates(line, {7, 8, 9}); });
    double after[6];
    ES_ask_coordinates_of_line(line, after);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(after[i], ends[i]) << i;
    // A tag whose point is gone is no point either.
    const tag_t gone = Plain(part.Tag(), 0, 0, 0);
    OM_delete_object(TAG_ask_pointer_of_tag(gone));
    EXPECT_EQ(CodeOf([&] { POINT_set_coordinates(gone, {1, 1, 1}); }), POINT_ERR_NOT_A_POINT);
}

TEST_F(Points, ForcedTransformIsHomogeneousAndClampsAZeroWeight) {
    tag_t p = Plain(part.Tag(), 1, 2, 3);
    MTX4_s m{{0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 2}};  // quarter turn about Z, moved, scale 2
    POINT_transform_forced(p, m);
    ExpectNear3(PositionOf(p).data(), (-2 + 10) / 2.0, (1 + 20) / 2.0, (3 + 30) / 2.0, 1e-12);
    // A weight of exactly zero divides by 1e-19 instead of failing (kept as the
    // host's homogeneous rule has it).
    tag_t q = Plain(part.Tag(), 1, 0, 0);
    MTX4_s flat{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}};
    POINT_transform_forced(q, flat);
    EXPECT_DOUBLE_EQ(PositionOf(q).x, 1e19);
    MTX4_s negative{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1e-20, 0, 0, 0}};
    tag_t r = Plain(part.Tag(), 1, 0, 0);
    POINT_transform_forced(r, negative);
    EXPECT_DOUBLE_EQ(PositionOf(r).x, -1e19);
    // A matrix that is not finite is refused and the point stays where it was.
    MTX4_s broken = m;
    broken.m[3] = std::nan("");
    EXPECT_NE(CodeOf([&] { POINT_transform_forced(p, broken); }), 0);
    ExpectNear3(PositionOf(p).data(), 4, 10.5, 16.5, 1e-12);
    // Nor is a finite matrix whose image is not finite: a far point over the
    // clamped zero weight.
    tag_t far = Plain(part.Tag(), 1e300, 0, 0);
    EXPECT_NE(CodeOf([&] { POINT_transform_forced(far, flat); }), 0);
    EXPECT_EQ(PositionOf(far).x, 1e300);
}

TEST_F(Points, CoincidenceIsStrictlyWithinTheLengthTolerance) {
    double tol = EQ_ask_length_tolerance();
    tag_t a = Plain(part.Tag(), 0, 0, 0);
    EXPECT_FALSE(POINT_is_coincide(a, Plain(part.Tag(), tol, 0, 0)));
    EXPECT_TRUE(POINT_is_coincide(a, Plain(part.Tag(), 0, 0.5 * tol, 0)));
    // Both positions are read: away from the origin too.
    tag_t b = Plain(part.Tag(), 5, -7, 9);
    EXPECT_TRUE(POINT_is_coincide(b, Plain(part.Tag(), 5, -7, 9 + 0.5 * tol)));
    EXPECT_FALSE(POINT_is_coincide(b, Plain(part.Tag(), 5, -7, 9 + 2 * tol)));
}

TEST_F(Points, TextsOfAPosition) {
    EXPECT_EQ(Text({1, 2.5, -0.0}), "(1,2.5,-0)");
    EXPECT_EQ(Text({0.1234, 0, 10}, true, 3), "(0.123,0,10)");
    EXPECT_EQ(Text({100, 1.5, 2}), "(100,1.5,2)");
    EXPECT_EQ(Text({0.1234, 0, 10}, false, 3), "(0.1234,0,10)");
    EXPECT_EQ(Text({0.5, 1.25, 3.125}, true, 3), "(0.5,1.25,3.125)");

    Math::Point3 p{9, 9, 9};
    EXPECT_FALSE(POINT_string_to_point("(1,2)", &p));
    ExpectNear3(p.data(), 0, 0, 0, 0);
    p = {9, 9, 9};
    EXPECT_FALSE(POINT_string_to_point(nullptr, &p));  // no text: no numbers read
    ExpectNear3(p.data(), 0, 0, 0, 0);
    EXPECT_TRUE(POINT_string_to_point("(1.5,-2,3e2)", &p));
    ExpectNear3(p.data(), 1.5, -2, 300, 0);
}

TEST_F(Points, UpdateWritesOnlyBeyondTheLengthTolerance) {
    double tol = EQ_ask_length_tolerance();
    tag_t source = Plain(part.Tag(), 1, 1, 1);
    tag_t point = Follower(source, SO_update_within_modeling);
    EXPECT_EQ(SO_ask_last_update_status(point), SO_update_changed);
    EXPECT_FALSE(RM_ask_condemned_state(point));  // the first update made it alive

    POINT_set_coordinates(source, {0, 1, 1});
    EXPECT_EQ(SO_evaluate(point), SO_update_changed);
    // Moved by exactly the tolerance: unchanged, nothing written.
    POINT_set_coordinates(source, {tol, 1, 1});
    EXPECT_EQ(SO_evaluate(point), SO_update_unchanged);
    EXPECT_DOUBLE_EQ(PositionOf(point).x, 0.0);
    POINT_set_coordinates(source, {1.5 * tol, 1, 1});
    EXPECT_EQ(SO_evaluate(point), SO_update_changed);
    EXPECT_DOUBLE_EQ(PositionOf(point).x, 1.5 * tol);
    // Every coordinate counts: a move along z alone.
    POINT_set_coordinates(source, {1.5 * tol, 1, 1 + 1.5 * tol});
    EXPECT_EQ(SO_evaluate(point), SO_update_changed);
    EXPECT_DOUBLE_EQ(PositionOf(point).z, 1 + 1.5 * tol);

    // The first evaluation always writes, even an equal position.
    auto* parms = static_cast<POINT_parms*>(SO_ask_parms(point));
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);
}

TEST_F(Points, ParentMovedByADeltaFailsADefinitionWithoutDeltaEvaluation) {
    tag_t source = Plain(part.Tag(), 1, 1, 1);
    tag_t point = Follower(source, SO_update_within_modeling);
    POINT_set_coordinates(source, {5, 5, 5});
    // Its parent logged with a delta: the definition has no delta evaluation and fails,
    // leaving the point where it was.
    UPDATE_log_entity_int_app_data(LocatorOf(point), 2, 1);
    UPDATE_log_entity_to_update(point);
    EXPECT_EQ(UPDATE_do_update(), 1);
    EXPECT_EQ(SO_ask_last_update_status(point), SO_update_failed);
    ExpectNear3(PositionOf(point).data(), 1, 1, 1, 0);
    // Without the delta it follows.
    UPDATE_log_entity_to_update(point);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point).data(), 5, 5, 5, 0);
}

// An evaluation status the update does not know is an internal error naming the
// point; a failure leaves the point where it was.
TEST_F(Points, UnknownEvaluationStatusIsAnInternalError) {
    const tag_t point = POINT__create(part.Tag(), GivenStatusParms::Register());
    POINT__set_coordinates(point, {1, 2, 3});
    SO_parms* parms = SO_ask_parms(point);
    GivenStatusParms::status = SO_evaluate_failed;
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_failed);
    GivenStatusParms::status = static_cast<SO_evaluate_status_t>(7);
    const std::string text = RaisedText(Error::kInternalErrorCode, [&] { parms->update_so(SO_update_mode_normal); });
    EXPECT_NE(text.find("Unexpected evaluate status 7 encountered for point " + std::to_string(point)),
              std::string::npos)
        << text;
    GivenStatusParms::status = SO_evaluate_ok;
    ExpectNear3(PositionOf(point).data(), 1, 2, 3, 0);
}

// An update traces the point it updates when checking and the debug flag
// "Attr_Update" is 1, and only then.
TEST_F(Points, UpdateTracesThePointWhenCheckingAndAsked) {
    const tag_t p = Follower(Plain(part.Tag(), 1, 2, 3), SO_update_within_modeling);
    const std::string trace = "\nAttr_Update: POINT::update " + std::to_string(p) + " (&";
    for (const int level : {0, 1})
        for (const int flag : {0, 1}) {
            RDEBUG_set_flag("Attr_Update", flag);
            const std::string text =
                testsupport::LogAt(level, [&] { OM::TagToPointer<POINT>(p)->update(SO_update_mode_normal); });
            EXPECT_EQ(text.find(trace) != std::string::npos, level == 1 && flag == 1) << level << flag << text;
        }
    RDEBUG_set_flag("Attr_Update", 0);
}

TEST_F(Points, CreatedPointStaysCondemnedUntilItsFirstUpdateSucceeds) {
    tag_t source = Plain(part.Tag(), 1, 1, 1);
    tag_t point = Follower(source, SO_update_dont_update);
    EXPECT_TRUE(RM_ask_condemned_state(point));
    UPDATE_log_entity_to_update(point);
    UPDATE_do_update();
    EXPECT_FALSE(RM_ask_condemned_state(point));
    EXPECT_TRUE(RM_ask_alive_state(point));
}

TEST_F(Points, LocatorAnswersItsPointAndTakesOnlyIndexZero) {
    tag_t a = Plain(part.Tag(), 1, 2, 3);
    tag_t b = Plain(part.Tag(), 4, 5, 6);
    tag_t point = Follower(a, SO_update_within_modeling);
    auto* locator = OM::TagToPointer<POINT_locator>(LocatorOf(point));
    EXPECT_EQ(PART_ask_part_of_object(LocatorOf(point)), part.Tag());  // kept with its owner
    int count = 0;
    tag_t* parents = nullptr;
    locator->ask_parents(&count, &parents);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(parents[0], a);
    SM_free(parents);
    EXPECT_TRUE(locator->are_parents_loaded());
    EXPECT_FALSE(locator->ask_pending_status());

    locator->set_parents(1, &b);
    EXPECT_EQ(locator->GetPoint(), a);
    tag_t none = NULL_TAG;
    locator->set_parents(0, &none);
    EXPECT_EQ(locator->GetPoint(), a);
    locator->set_parents(0, nullptr);
    EXPECT_EQ(locator->GetPoint(), a);
    locator->set_parents(0, &b);
    EXPECT_EQ(locator->GetPoint(), b);
    EXPECT_EQ(SO_evaluate(point), SO_update_changed);
    ExpectNear3(PositionOf(point).data(), 4, 5, 6, 0);
    EXPECT_EQ(static_cast<CAE_POINT_parms*>(SO_ask_parms(point))->ask_constr_method(), 9);
}

// A locator made on a lightweight occurrence, of either kind, takes it for
// modification before it refers to it; one made on a point leaves the point
// alone. Going over to a lightweight occurrence, the locator takes the point it
// lets go of for modification; going over to a point, it does not.
TEST_F(Points, LocatorTakesLightweightOccurrencesForModification) {
    const auto logged = [](tag_t t) { return (TAG_ask_pointer_of_tag(t)->GetOmFlags() & OM::kOmFlagLogged) != 0; };
    tag_t point = POINT__create(part.Tag(), CAE_POINT_parmsClassId);
    auto* parms = static_cast<CAE_POINT_parms*>(SO_ask_parms(point));
    for (bool shadow : {false, true}) {
        SCOPED_TRACE(shadow ? "shadow" : "lightweight");
        tag_t a = Plain(part.Tag(), 1, 2, 3);
        tag_t b = Plain(part.Tag(), 4, 5, 6);
        tag_t lightweight = OCC_create_light_weight_occ(part.Tag(), shadow);
        const OM_undo_mark_t mark = OM_set_undo_mark();
        ASSERT_FALSE(logged(lightweight));
        POINT_locator* onLightweight = POINT_locatorFactory::point_locator(lightweight, parms);
        EXPECT_EQ(onLightweight->GetPoint(), lightweight);
        EXPECT_TRUE(logged(lightweight));
        POINT_locator* onPoint = POINT_locatorFactory::point_locator(a, parms);
        EXPECT_FALSE(logged(a));

        OM_set_undo_mark();
        onPoint->set_parents(0, &b);
        EXPECT_FALSE(logged(a));
        onPoint->set_parents(0, &lightweight);
        EXPECT_TRUE(logged(b));
        EXPECT_EQ(onPoint->GetPoint(), lightweight);
        OM_discard_undo_mark(mark);
    }
    // A tag whose object is gone is refused as the object manager refuses it, and
    // the locator keeps its point.
    tag_t c = Plain(part.Tag(), 7, 8, 9);
    tag_t gone = Plain(part.Tag(), 1, 1, 1);
    OM_delete_object(TAG_ask_pointer_of_tag(gone));
    POINT_locator* onC = POINT_locatorFactory::point_locator(c, parms);
    EXPECT_EQ(CodeOf([&] { onC->set_parents(0, &gone); }), OM::kDeletedTagError);
    EXPECT_EQ(onC->GetPoint(), c);
}

// An analysis point whose locator's point is an occurrence of a point in a part
// that is not loaded keeps its place, and its update succeeds (the first one writes
// that place again); the locator takes its parents for not loaded.
TEST_F(Points, AnalysisPointOfAnUnloadedPrototypeKeepsItsPlace) {
    testsupport::LinkedAssembly linked("cae_point_stub");
    const tag_t in = linked.assembly.Tag();
    const tag_t source = Plain(linked.component.Tag(), 4, 5, 6);
    const tag_t occurrence = OCC_establish_occurrence(testsupport::PartOccurrenceOf(in, linked.instance), source);
    ASSERT_TRUE(OCC_is_occurrence(occurrence));
    const tag_t made = POINT__create(in, CAE_POINT_parmsClassId);
    auto* madeParms = static_cast<CAE_POINT_parms*>(SO_ask_parms(made));
    madeParms->SetLocator(POINT_locatorFactory::point_locator(occurrence, madeParms)->ask_tag());
    SO_update_called_from_create(made, SO_update_within_modeling);
    ExpectNear3(PositionOf(made).data(), -5 + 10, 4 + 20, 6 + 30, 1e-9);
    // A place of its own, so that keeping it differs from following the locator.
    POINT__set_coordinates(made, {1, 2, 3});
    // A locator that names the component's point itself, no occurrence.
    const tag_t direct = POINT__create(in, CAE_POINT_parmsClassId);
    auto* directParms = static_cast<CAE_POINT_parms*>(SO_ask_parms(direct));
    directParms->SetLocator(POINT_locatorFactory::point_locator(source, directParms)->ask_tag());

    const tag_t reopened = linked.SaveCloseAndOpenTheAssemblyAlone();
    tag_t point = NULL_TAG, state = NULL_TAG;
    RM_cycle_entities_by_type(reopened, 2, &state);
    while (tag_t t = RM_next_entity_of_type(reopened, 2, &state)) {
        if (!SO_is_so(t)) continue;
        auto* locator = OM::TagToPointer<POINT_locator>(static_cast<CAE_POINT_parms*>(SO_ask_parms(t))->GetLocator());
        if (OCC_is_occurrence(locator->GetPoint())) {
            point = t;
            EXPECT_FALSE(locator->are_parents_loaded());
        } else {
            // Only an occurrence's prototype counts: the unloaded point named
            // directly leaves the parents loaded to the locator.
            EXPECT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(locator->GetPoint())));
            EXPECT_TRUE(locator->are_parents_loaded());
        }
    }
    ASSERT_NE(point, NULL_TAG);
    auto* parms = static_cast<CAE_POINT_parms*>(SO_ask_parms(point));
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);
    ExpectNear3(PositionOf(point).data(), 1, 2, 3, 0);
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_unchanged);
    ExpectNear3(PositionOf(point).data(), 1, 2, 3, 0);
    CONTEXT_set_work_part(part.Tag());
    CONTEXT_set_root_part_quiet(part.Tag());
}

// A point that an annotation follows, through its associativity object or as an
// associative annotation point, is never passed by; another point still is.
TEST_F(Points, APointAnAnnotationFollowsIsNeverPassedBy) {
    const tag_t source = Plain(part.Tag(), 0, 0, 0);
    const tag_t followed = Follower(source, SO_update_within_modeling);
    const tag_t pointed = Follower(source, SO_update_within_modeling);
    const tag_t other = Follower(source, SO_update_within_modeling);
    EXPECT_TRUE(SO_ask_parms(followed)->ask_prune_update(0));
    // Another point that follows it is no annotation.
    Follower(other, SO_update_within_modeling);
    EXPECT_TRUE(SO_ask_parms(other)->ask_prune_update(0));
    testsupport::AnnotationAssociativity::Create(part.Tag(), followed);
    testsupport::AssociativeAnnotationPoint::Create(part.Tag(), pointed);
    for (int reason : {0, 2}) {
        SCOPED_TRACE(reason);
        EXPECT_FALSE(SO_ask_parms(followed)->ask_prune_update(reason));
        EXPECT_FALSE(SO_ask_parms(pointed)->ask_prune_update(reason));
        EXPECT_TRUE(SO_ask_parms(other)->ask_prune_update(reason));
    }
}

// While parents moved by a delta are being followed, a point shows the plain
// marker whatever its definition holds.
TEST_F(Points, APointFollowingADeltaShowsThePlainMarker) {
    const tag_t source = Plain(part.Tag(), 1, 1, 1);
    const tag_t point = Follower(source, SO_update_within_modeling, MarkerNotingParms::Register());
    POINT_set_display_marker(point, 7);
    MarkerNotingParms::seen.clear();
    for (int delta : {2, 4, 0}) {
        POINT_set_coordinates(source, {delta + 2.0, 1, 1});
        if (delta) UPDATE_log_entity_int_app_data(LocatorOf(point), delta, 1);
        UPDATE_log_entity_to_update(point);
        EXPECT_EQ(UPDATE_do_update(), 0);
    }
    EXPECT_EQ(MarkerNotingParms::seen, (std::vector<int>{1, 1, 7}));
    EXPECT_EQ(POINT_ask_display_marker(point), 7);
}

TEST_F(Points, DisplayMarkersGoThroughTheDefinition) {
    tag_t plain = Plain(part.Tag(), 0, 0, 0);
    tag_t point = Follower(plain, SO_update_within_modeling);
    EXPECT_EQ(POINT_ask_display_marker(plain), 1);
    EXPECT_EQ(POINT_ask_display_marker(point), 1);  // the attribute's default
    POINT_set_display_marker(point, 7);
    EXPECT_EQ(POINT_ask_display_marker(point), 7);
    POINT_set_display_marker(point, 115);  // out of range: ignored
    EXPECT_EQ(POINT_ask_display_marker(point), 7);
    // A stored marker out of range (as a damaged file could hold) shows as 1.
    for (int stored : {0, 115}) {
        OM_set_int(SO_ask_parms(point), POINT_parms::point_display_markerAttId, stored);
        EXPECT_EQ(POINT_ask_display_marker(point), 1) << stored;
    }
    POINT_set_display_marker(point, 7);
    // An occurrence shows its prototype's marker.
    const tag_t assembly = testsupport::NewPart("point_markers_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part.Tag(), point, 5.0);
    ASSERT_TRUE(OCC_is_occurrence(occurrence));
    EXPECT_EQ(POINT_ask_display_marker(occurrence), 7);
    CONTEXT_set_work_part(part.Tag());
    RaisedText(POINT_ERR_NO_MARKER, [&] { POINT_set_display_marker(plain, 3); });
    RaisedText(POINT_ERR_NO_MARKER, [&] { POINT_ask_display_marker(LocatorOf(point)); });
    // Nor can an object that is no entity, or a smart object that is no point.
    const tag_t scalar = SCALAR_create_exp(part.Tag(), SO_update_within_modeling,
                                           EXP_create_exp_tag(part.Tag(), "marked = 1"), 0);
    ASSERT_TRUE(SO_is_so(scalar));
    for (const tag_t other : {LocatorOf(point), scalar}) {
        SCOPED_TRACE(other);
        RaisedText(POINT_ERR_NO_MARKER, [&] { POINT_set_display_marker(other, 3); });
        RaisedText(POINT_ERR_NO_MARKER, [&] { POINT_ask_display_marker(other); });
    }

    // A definition with its own marker answers through the virtual operation.
    tag_t marked = POINT__create(part.Tag(), POINT_disp_marker_parmsClassId);
    POINT_set_display_marker(marked, 12);
    auto* parms = static_cast<POINT_disp_marker_parms*>(SO_ask_parms(marked));
    EXPECT_EQ(parms->GetDisplayMarker(), 12);
    EXPECT_EQ(parms->GetPointDisplayMarker(), 1);
    EXPECT_EQ(POINT_ask_display_marker(marked), 12);

    // A point flagged as a reference object shows the reference marker whatever
    // its definition holds; a plain one too.
    ES_set_bit_APATTRecord(point, ES_APATTR_REFERENCE_BIT, true);
    EXPECT_EQ(POINT_ask_display_marker(point), POINT_MARKER_REFERENCE);
    ES_set_bit_APATTRecord(plain, ES_APATTR_REFERENCE_BIT, true);
    EXPECT_EQ(POINT_ask_display_marker(plain), POINT_MARKER_REFERENCE);
    ES_set_bit_APATTRecord(point, ES_APATTR_REFERENCE_BIT, false);
    EXPECT_EQ(POINT_ask_display_marker(point), 7);
}

TEST_F(Points, CopyMakesAPlainPointWithTheSourceStateAndMapsIt) {
    tag_t source = Plain(part.Tag(), 1, 2, 3);
    OM::TagToPointer<POINT>(source)->set_hidden(true);
    EXPECT_TRUE(RM_is_hidden(source));
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), source), copy);
    ExpectNear3(PositionOf(copy).data(), 1, 2, 3, 0);
    EXPECT_TRUE(RM_is_hidden(copy));
    EXPECT_EQ(RM_ask_entity_state(copy), RM_ask_entity_state(source));
    CMCP_delete_closure(closure);

    OM::TagToPointer<POINT>(source)->set_hidden(false);
    EXPECT_FALSE(RM_is_hidden(source));
    // Only a change of the hidden state marks the point modified.
    const tag_t shown = Plain(part.Tag(), 0, 0, 0);
    const bool marked = RM_ask_modified_state(shown);
    OM::TagToPointer<POINT>(shown)->set_hidden(false);
    EXPECT_EQ(RM_ask_modified_state(shown), marked);
    OM::TagToPointer<POINT>(shown)->set_hidden(true);
    EXPECT_TRUE(RM_ask_modified_state(shown));
}

TEST_F(Points, CachedIdentifierIndexIsPresentOnlyWhileCached) {
    auto* point = OM::TagToPointer<POINT>(Plain(part.Tag(), 0, 0, 0));
    EXPECT_FALSE(point->IsCachedSidIndexPresent());
    point->SetCachedSidIndex(4);
    EXPECT_TRUE(point->IsCachedSidIndexPresent());
    EXPECT_EQ(point->GetCachedSidIndex(), 4);
    point->RemoveCachedSidIndex();
    EXPECT_FALSE(point->IsCachedSidIndexPresent());
}

TEST_F(Points, InternalSmartPointBecomesPlain) {
    tag_t source = Plain(part.Tag(), 1, 2, 3);
    tag_t point = POINT__create(part.Tag(), POINT_midpoint_parmsClassId);
    POINT__set_coordinates(point, {1, 2, 3});
    DeleteParmsOfInternalSOPoint(point);  // condemned, awake, unreferenced
    EXPECT_FALSE(SO_is_so(point));
    ExpectNear3(PositionOf(point).data(), 1, 2, 3, 0);
    // A live smart point keeps its definition.
    tag_t live = Follower(source, SO_update_within_modeling);
    DeleteParmsOfInternalSOPoint(live);
    EXPECT_TRUE(SO_is_so(live));
    // One that another smart object refers to keeps it too.
    tag_t referenced = POINT__create(part.Tag(), POINT_midpoint_parmsClassId);
    POINT_create_midpoint(part.Tag(), SO_update_within_modeling, referenced, source);
    ASSERT_TRUE(RM_ask_condemned_state(referenced));
    DeleteParmsOfInternalSOPoint(referenced);
    EXPECT_TRUE(SO_is_so(referenced));
    // A point made plain is no longer marked as having become dumb.
    tag_t dumb = POINT__create(part.Tag(), POINT_midpoint_parmsClassId);
    RM_set_got_dumb_state(dumb, true);
    DeleteParmsOfInternalSOPoint(dumb);
    EXPECT_FALSE(SO_is_so(dumb));
    EXPECT_FALSE(RM_ask_got_dumb_state(dumb));
    // A sleeping one keeps its definition; a plain point is left as it is.
    tag_t asleep = POINT__create(part.Tag(), POINT_midpoint_parmsClassId);
    RM_set_sleep_state(asleep, true);
    DeleteParmsOfInternalSOPoint(asleep);
    EXPECT_TRUE(SO_is_so(asleep));
    tag_t plain = POINT__create(part.Tag(), -1);
    RM_set_got_dumb_state(plain, true);
    DeleteParmsOfInternalSOPoint(plain);
    EXPECT_TRUE(RM_ask_got_dumb_state(plain));
}

// ---- The point class on the host's entity and smart-object bases ------------------------------

// The names journals, the navigator and the rule language know the class by; the
// rule-language attributes (the point's "Position" first, then the displayable
// entity's), its link and its rule text.
TEST_F(Points, ClassNamesRuleAttributesAndLink) {
    const tag_t tag = Plain(part.Tag(), 1, 2, 3);
    POINT* point = OM::TagToPointer<POINT>(tag);
    const std::pair<char*, const char*> names[] = {{point->ask_icon_name(), "point"},
                                                   {point->ask_journal_class_name(), "Point"},
                                                   {point->ask_kbe_class_name(), "zw_point"}};
    for (const auto& [text, expected] : names) {
        EXPECT_STREQ(text ? text : "(null)", expected);
        SM_free(text);
    }
    EXPECT_TRUE(point->is_displayable_in_part_nav(0));
    EXPECT_FALSE(point->is_displayable_in_part_nav(1));

    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    point->ask_kbe_attributes(&count, &tokens, &kinds);
    ASSERT_GE(count, 1);
    EXPECT_STREQ(DFK_ask_token_name(tokens[0]), "Position");
    EXPECT_EQ(kinds[0], IM::kKindPoint);
    SM_free(tokens);
    SM_free(kinds);

    IM::PointInstanceValue* value = IM_create_point_value({0, 0, 0});
    ASSERT_EQ(point->ask_kbe_attribute_value(DFK_get_token("Position"), value), 0);
    ExpectNear3(value->GetPoint().data(), 1, 2, 3, 0);
    value->SetPoint({4, 5, 6});
    ASSERT_EQ(point->set_kbe_attribute_value(DFK_get_token("Position"), value), 0);
    ExpectNear3(PositionOf(tag).data(), 4, 5, 6, 0);
    // An attribute no table knows gets the displayable entity's answer.
    IM::NumberInstanceValue* number = IM_create_number_value(1.0);
    EXPECT_EQ(point->ask_kbe_attribute_value(DFK_get_token("Colour"), number), DOCU_ERR_KBE_ATTRIBUTE);
    EXPECT_EQ(point->set_kbe_attribute_value(DFK_get_token("Colour"), number), DOCU_ERR_KBE_ATTRIBUTE);
    // A smart point keeps the place its definition gives it.
    const tag_t smart = Follower(tag, SO_update_within_modeling);
    value->SetPoint({7, 8, 9});
    EXPECT_EQ(OM::TagToPointer<POINT>(smart)->set_kbe_attribute_value(DFK_get_token("Position"), value), 0);
    ExpectNear3(PositionOf(smart).data(), 4, 5, 6, 0);
    OM_delete_object(value);
    OM_delete_object(number);

    IM::Instance* instance = IM_create_instance(part.Tag(), "zw_point");
    KLINK* link = point->create_klink(instance);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(OM::IsSubClass(link->GetClassId(), KLINK_pointClassId));
    EXPECT_EQ(link->ask_im_object(), instance);

    char* text = nullptr;
    point->ask_rule_text(point, "point", &text);
    EXPECT_EQ(std::string(text), "zw_so_askPointPoint(HostPointer(" + std::to_string(tag) + "))");
    SM_free(text);
    testsupport::ScratchPart other{"points_other.prt"};
    point->ask_rule_text(TAG_ask_pointer_of_tag(Plain(other.Tag(), 0, 0, 0)), "point", &text);
    EXPECT_EQ(std::string(text).rfind("zw_so_askPointPoint(HostPointer(\"", 0), 0u) << text;
    SM_free(text);
}

// What the display asks: the box in a view (the homogeneous image of the
// position), the attention point, a visual tag and the area selection.
TEST_F(Points, DisplayAndSelectionAskThePosition) {
    const tag_t tag = Plain(part.Tag(), 1, 2, 3);
    POINT* point = OM::TagToPointer<POINT>(tag);
    BOX3_s box;
    BOX3_init_empty(&box);
    const MTX4_s view{{0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 2}};  // turned, moved, scale 2
    ASSERT_TRUE(point->ask_box_in_view(nullptr, &view, &box));
    const double image[3] = {(-2 + 10) / 2.0, (1 + 20) / 2.0, (3 + 30) / 2.0};
    EXPECT_DOUBLE_EQ(box.min_x, image[0]);
    EXPECT_DOUBLE_EQ(box.max_y, image[1]);
    EXPECT_DOUBLE_EQ(box.min_z, image[2]);
    // A point the box cannot hold is refused and leaves the box as it was.
    const MTX4_s broken{{1, 0, 0, std::nan(""), 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    EXPECT_FALSE(point->ask_box_in_view(nullptr, &broken, &box));
    EXPECT_DOUBLE_EQ(box.max_x, image[0]);
    // Such a point is reported between two banners, when checking only.
    const std::string banner(60, '@');
    const std::string report = banner + "\nPOINT::ask_box_in_view: point " + std::to_string(tag) +
                               " has invalid coordinate(s)\n" + banner + "\n";
    for (const int level : {0, 1})
        for (const MTX4_s* matrix : {&view, &broken}) {
            const std::string text = testsupport::LogAt(level, [&] { point->ask_box_in_view(nullptr, matrix, &box); });
            EXPECT_EQ(text.find(report) != std::string::npos, level == 1 && matrix == &broken) << level << text;
        }

    DSS_attention_point_context_s attention{};
    EXPECT_TRUE(point->ask_attention_point(&attention));
    ExpectNear3(attention.point, 1, 2, 3, 0);

    VisualTagPlacement placement;
    EXPECT_TRUE(point->AskVisualTagPositioning(&placement));
    ExpectNear3(placement.GetPosition().data(), 1, 2, 3, 0);
    ExpectNear3(placement.Direction().data(), 1, 1, 0, 0);
    ExpectNear3(placement.Normal().data(), 0, 0, 1, 0);
    VisualTagPlacement another(Plain(part.Tag(), 0, 0, 0));
    EXPECT_FALSE(point->AskVisualTagPositioning(&another));

    SEL_rectangle_area_s area{};
    MTX4_identity(&area.view);
    area.low[0] = 0.5, area.low[1] = 1.5, area.high[0] = 1.5, area.high[1] = 2.5;
    for (int mode : {SEL_AREA_MODE_INSIDE, SEL_AREA_MODE_CROSSING}) {
        SEL_area_test_context_s context{};
        SEL_init_rectangle_context(&context, &area, mode);
        EXPECT_TRUE(point->ask_in_selection_area(&context)) << mode;
        EXPECT_FALSE(OM::TagToPointer<POINT>(Plain(part.Tag(), 5, 2, 3))->ask_in_selection_area(&context)) << mode;
    }
}

// How journals name a point (its entity identifier in a part of the session;
// parts of foreign data name it by its reference id) and what they name it
// relative to: the active sketch holding it, its feature record, else the part's
// ".Points" context. The navigator shows the record (a sketch record: the
// sketch), else the definition's entries, else a plain point's sketch.
TEST_F(Points, JournalNamesNavigatorEntriesAndSketches) {
    const tag_t tag = Plain(part.Tag(), 1, 2, 3);
    POINT* point = OM::TagToPointer<POINT>(tag);
    char* sid = point->GetSid();
    char* entity = point->RM_entity::GetSid();
    ASSERT_NE(sid, nullptr);
    EXPECT_STREQ(sid, entity);
    SM_free(sid);
    SM_free(entity);

    auto* context = static_cast<OM::Object*>(point->ask_sid_context());
    ASSERT_TRUE(context && OM::IsSubClass(context->GetClassId(), SCRIPTOR_NamingContextClassId));
    EXPECT_STREQ(static_cast<SCRIPTOR::NamingContext*>(context)->m_name, ".Points");
    EXPECT_EQ(static_cast<SCRIPTOR::NamingContext*>(context)->m_part, part.Tag());
    // A plain point outside every sketch, without record, shows nothing.
    OM::Object* outside = testsupport::EmptyNavigatorFolder(part.Tag());
    point->get_navigator_substructure(outside);
    EXPECT_TRUE(DOCUNAV_ask_objects_of_folder(outside).empty());

    const double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    const tag_t sketch = SKET_create_sketch(part.Tag(), SKET_TYPE_solved, axes, origin);
    SKET_add_new_curve(sketch, tag);
    EXPECT_NE(point->ask_sid_context(), TAG_ask_pointer_of_tag(sketch));  // not active
    SKET_set_active_sketch(sketch);
    EXPECT_EQ(point->ask_sid_context(), TAG_ask_pointer_of_tag(sketch));
    // The active sketch names only its own members.
    POINT* notMember = OM::TagToPointer<POINT>(Plain(part.Tag(), 7, 7, 7));
    EXPECT_NE(notMember->ask_sid_context(), TAG_ask_pointer_of_tag(sketch));
    SKET_set_active_sketch(NULL_TAG);

    OM::Object* folder = testsupport::EmptyNavigatorFolder(part.Tag());
    point->get_navigator_substructure(folder);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), std::vector<tag_t>{sketch});

    // A smart point without record shows what its definition shows: its locator's
    // point has no entries of its own, so nothing.
    const tag_t smart = Follower(tag, SO_update_within_modeling);
    DOCUNAV_clear_folder(folder);
    OM::TagToPointer<POINT>(smart)->get_navigator_substructure(folder);
    EXPECT_TRUE(DOCUNAV_ask_objects_of_folder(folder).empty());
    // A definition that shows an object of its own: the point shows it.
    const tag_t showing = POINT__create(part.Tag(), GivenStatusParms::Register());
    GivenStatusParms::shown = tag;
    DOCUNAV_clear_folder(folder);
    OM::TagToPointer<POINT>(showing)->get_navigator_substructure(folder);
    GivenStatusParms::shown = NULL_TAG;
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), std::vector<tag_t>{tag});

    // A record that made the point comes first, for the journal and the navigator.
    const tag_t record = FREC_create(part.Tag(), 1);
    OM::Object* recordObject = TAG_ask_pointer_of_tag(record);
    OM_set_array_length(recordObject, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(recordObject, FEATURE_RECORD::outputsAttId, 0, 1, &smart);
    EXPECT_EQ(OM::TagToPointer<POINT>(smart)->ask_sid_context(), recordObject);
    // In a part that is partially loaded the record is not asked.
    PART_set_partially_loaded(part.Tag(), true);
    EXPECT_NE(OM::TagToPointer<POINT>(smart)->ask_sid_context(), recordObject);
    PART_set_partially_loaded(part.Tag(), false);
    DOCUNAV_clear_folder(folder);
    OM::TagToPointer<POINT>(smart)->get_navigator_substructure(folder);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), std::vector<tag_t>{record});

    // A smart point of a sketch stays out of the deletion log; a point that goes
    // leaves its sketch, and the sketch's constraints that hold it go too.
    EXPECT_FALSE(SKET_is_sketch_smart_point(smart));
    SKET_add_new_curve(sketch, smart);
    EXPECT_TRUE(SKET_is_sketch_smart_point(smart));
    EXPECT_TRUE(OM::TagToPointer<POINT>(smart)->on_logged_to_delete());
    const tag_t other = Plain(part.Tag(), 4, 5, 6);
    SKET_add_new_curve(sketch, other);
    const tag_t both[2] = {tag, other};
    const tag_t constraint = SKET_create_con(sketch, SKET_CON_CLASS_ordinary, SKET_CON_coincident, 2, both);
    OM_delete_object(TAG_ask_pointer_of_tag(other));
    EXPECT_EQ(SKET_ask_members(sketch), (std::vector<tag_t>{tag, smart}));
    EXPECT_EQ(TAG_ask_pointer_of_tag(constraint), nullptr);
    EXPECT_TRUE(SKET_ask_constraints(sketch).empty());
}

// A point of a linked point feature (an interpart smart point whose feature's
// parameters are of the modelling application's class "EXTRACT_point_parms")
// told of a major change waits while that feature's update is delayed, and is
// deferred otherwise. Without the class registered no feature is one.
TEST_F(Points, LinkedPointFeatureWaitsOrIsDeferred) {
    static int extractClassId = 0;
    static OM::ClassRegistrant registrant("EXTRACT_point_parms", 0, nullptr, &extractClassId, 1, 0, 0, nullptr,
                                          "Orvo::FEATURE_PARMS", "Test::LinkedPoints", 0, nullptr, 1,
                                          Docu::ClassAccess::Create<ExtractPointParms>,
                                          Docu::ClassAccess::Size<ExtractPointParms>, nullptr, nullptr);
    const tag_t source = Plain(part.Tag(), 1, 1, 1);
    const tag_t point = Follower(source, SO_update_within_modeling);
    SO_set_interpart(point, true);
    const tag_t record = FREC_create(part.Tag(), 1);
    OM::Object* recordObject = TAG_ask_pointer_of_tag(record);
    OM_set_array_length(recordObject, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(recordObject, FEATURE_RECORD::outputsAttId, 0, 1, &point);
    FREC_set_parms(record, FEATURE_PARMS_create(part.Tag(), extractClassId));

    auto told = [&] {
        bool logged = true;  // as a parent's change would leave it
        auto* changed = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(LocatorOf(point)));
        OM::TagToPointer<POINT>(point)->notify_on_update(changed, POINT_locator::pointAttId, changed,
                                                         OM::ChangedFlags(OM::ChangedFlags::kData), &logged);
        return logged;
    };
    DUC_set_delayed_update(true);
    EXPECT_TRUE(told());
    EXPECT_FALSE(DUC_is_object_deferred(point));
    DUC_set_delayed_update(false);
    EXPECT_FALSE(told());
    EXPECT_TRUE(DUC_is_object_deferred(point));
    DUC_undefer_object(point);
    // A point that is no interpart smart object stays logged.
    SO_set_interpart(point, false);
    EXPECT_TRUE(told());
    EXPECT_FALSE(DUC_is_object_deferred(point));

    // A plain point is logged when a point it refers to changes, and left unlogged
    // when another object does.
    auto* plain = OM::TagToPointer<POINT>(Plain(part.Tag(), 2, 2, 2));
    auto* changedPoint = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(source));
    auto* changedOther = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(LocatorOf(point)));
    bool logged = false;
    plain->notify_on_update(changedPoint, POINT::coordsAttId, changedPoint, OM::ChangedFlags(OM::ChangedFlags::kData),
                            &logged);
    EXPECT_TRUE(logged);
    logged = false;
    plain->notify_on_update(changedOther, POINT_locator::pointAttId, changedOther,
                            OM::ChangedFlags(OM::ChangedFlags::kData), &logged);
    EXPECT_FALSE(logged);

    // A smart point told of the change of a point is logged when it should follow
    // that point, and a linked point feature's point is then deferred as above;
    // any other object leaves an unlogged point as it is. Only a record of the
    // linked class, in a part whose timeline is loaded, defers.
    const tag_t a = Plain(part.Tag(), 0, 0, 0), b = Plain(part.Tag(), 2, 0, 0);
    const tag_t mid = POINT_create_midpoint(part.Tag(), SO_update_within_modeling, a, b);
    SO_set_interpart(mid, true);
    const tag_t midRecord = FREC_create(part.Tag(), 1);
    OM_set_array_length(TAG_ask_pointer_of_tag(midRecord), FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(TAG_ask_pointer_of_tag(midRecord), FEATURE_RECORD::outputsAttId, 0, 1, &mid);
    const tag_t linkedParms = FEATURE_PARMS_create(part.Tag(), extractClassId);
    const tag_t otherParms = FEATURE_PARMS_create(part.Tag(), FEATURE_PARMSClassId);
    struct Case {
        const char* what;
        tag_t changed;
        bool loggedBefore;
        tag_t recordParms;
        bool partial;
        bool logged, deferred;
    } const cases[] = {
        {"its parent point", a, false, linkedParms, false, false, true},
        {"a point it does not follow", source, true, linkedParms, false, false, false},
        {"another object, unlogged", LocatorOf(point), false, linkedParms, false, false, false},
        {"timeline not loaded", a, false, linkedParms, true, true, false},
        {"a record of another class", a, false, otherParms, false, true, false},
        {"a record without parameters", a, false, NULL_TAG, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FREC_set_parms(midRecord, c.recordParms);
        PART_set_partially_loaded(part.Tag(), c.partial);
        bool midLogged = c.loggedBefore;
        auto* changed = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(c.changed));
        OM::TagToPointer<POINT>(mid)->notify_on_update(changed, POINT::coordsAttId, changed,
                                                       OM::ChangedFlags(OM::ChangedFlags::kData), &midLogged);
        PART_set_partially_loaded(part.Tag(), false);
        EXPECT_EQ(midLogged, c.logged);
        EXPECT_EQ(DUC_is_object_deferred(mid), c.deferred);
        DUC_undefer_object(mid);
    }
}

// The automatic load of interpart parents concerns help points of constraint
// references only, which this host's assemblies have none of: with an
// interpart update under way an interpart point answers as the smart-object
// base does.
TEST_F(Points, AutoloadLeavesOtherPointsToTheBase) {
    const tag_t point = Follower(Plain(part.Tag(), 1, 1, 1), SO_update_within_modeling);
    auto* entity = OM::TagToPointer<POINT>(point);
    Part::InterpartUpdateLoadController::Start(1);
    EXPECT_EQ(entity->can_update(), entity->SO::can_update());
    EXPECT_EQ(entity->can_undefer(), entity->SO::can_undefer());
    Part::InterpartUpdateLoadController::Finish();
}

// The creation display data of points are set in the work part, which is marked
// transiently modified for the call only.
TEST_F(Points, CreationDisplayDefaultsOfPoints) {
    int values[RM_CREATION_DISPLAY_VALUES] = {};
    EXPECT_FALSE(RM_ask_creation_display_data(part.Tag(), ES_POINT_TYPE, values));
    POINT_convert_creation_display_defaults();
    ASSERT_TRUE(RM_ask_creation_display_data(part.Tag(), ES_POINT_TYPE, values));
    const int expected[RM_CREATION_DISPLAY_VALUES] = {-1, 0, -1, -1, 2147483647};
    for (int i = 0; i < RM_CREATION_DISPLAY_VALUES; ++i) EXPECT_EQ(values[i], expected[i]) << i;
    EXPECT_FALSE(PART_ask_transient_mod(part.Tag()));
    PART_set_transient_mod(part.Tag());
    POINT_convert_creation_display_defaults();
    EXPECT_TRUE(PART_ask_transient_mod(part.Tag()));
}
