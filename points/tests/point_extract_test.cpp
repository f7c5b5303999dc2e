// Extracted points: a point of an assembly that follows a point of a component
// through an assembly-context frame, as the source moves and as the component
// moves; the two anchor formulas behind the qv6 gate; the evaluation that keeps
// the position and follows only the frame's change; pruning; the refusals of the
// creators and setters; replacing the frame and the definition; the copy with its
// intended behaviours; undo, save and load.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "bedrock/debug.h"
#include "bedrock/om_class.h"
#include "docu/om_table.h"
#include "docu/part_names.h"
#include "docu/so.h"
#include "extracted_points_fixture.h"
#include "instances/positions.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "testsupport/log.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"

namespace {

// A routing control point of the host's routing library, which this host does
// not register: a plain entity that refers to a point.
class RouteControlPoint : public RM_displayable_entity {
public:
    static int& ThisClassId;
    static inline int classId = 0;
    static inline OM::AttributeId pointAttId;
    tag_t m_point;

    static tag_t Create(tag_t part, tag_t point) {
        static OM::ClassAttributeStruct atts[] = {Docu::AttributeEntry(&classId, &pointAttId, "point", 101,
                                                                       OM_FIELD_OFFSET(RouteControlPoint, m_point),
                                                                       OM::kTypeTag, OM::kAttReference)};
        static OM::ClassRegistrant registrant("ROUTE_control_point", 0, nullptr, &classId, 1, 0, 1, atts,
                                              "Orvo::RM_displayable_entity", "Test::Routing", 0, nullptr, 1,
                                              Docu::ClassAccess::Create<RouteControlPoint>,
                                              Docu::ClassAccess::Size<RouteControlPoint>, nullptr, nullptr);
        OM::Object* object = OM_create_object(classId);
        const tag_t tag = RM_init_entity_with_subtype(object, part, 0);
        OM_set_tag(object, pointAttId, point);
        return tag;
    }

protected:
    friend struct Docu::ClassAccess;
    RouteControlPoint(int id, void* omData) : RM_displayable_entity(id, omData) {}
};
inline int& RouteControlPoint::ThisClassId = RouteControlPoint::classId;

// A B-curve definition of a fixed length, of the host's modelling library, which
// this host does not register: a through-points definition under that name.
class FixedLengthParms : public BCURVE_thru_points_parms {
public:
    static inline int classId = 0;
    static int Register() {
        static OM::ClassRegistrant registrant("BCURVE_fixed_length_parms", 0, nullptr, &classId, 1, 0x200, 0, nullptr,
                                              "Orvo::BCURVE_thru_points_parms", "Test::Splines", 0, nullptr, 1,
                                              Docu::ClassAccess::Create<FixedLengthParms>,
                                              Docu::ClassAccess::Size<FixedLengthParms>, nullptr, nullptr);
        return classId;
    }

protected:
    friend struct Docu::ClassAccess;
    FixedLengthParms(int id, void* omData) : BCURVE_thru_points_parms(id, omData) {}
};

}  // namespace

// The point stands where the source lies in the assembly; it follows the source
// and the component's move when logged for an interpart change, and is passed by
// otherwise.
TEST_F(ExtractedPoints, FollowsTheSourceThroughTheAssemblyContext) {
    const tag_t source = Plain(component.Tag(), {1, 2, 3});
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, LinkFrame());
    ASSERT_TRUE(POINT_is_extracted_point(point));
    ExpectAt(PositionOf(point), Placed({1, 2, 3}), kClose);
    EXPECT_TRUE(SO_is_an_ip_so(point, false));

    // A change that is no interpart change passes the point by; one logged for an
    // interpart change but not delayed holds it too (only a new definition lets a
    // logged linked object update then).
    Move(source, {4, 5, 6});
    UPDATE_do_update();
    ExpectAt(PositionOf(point), Placed({1, 2, 3}), kClose);
    Move(source, {4, 5, 6});
    IP_log_for_change(point);
    UPDATE_do_update();
    ExpectAt(PositionOf(point), Placed({1, 2, 3}), kClose);
    Move(source, {4, 5, 6});
    InterpartUpdate({point});
    ExpectAt(PositionOf(point), Placed({4, 5, 6}), kClose);

    // The component moves 100 along X: the context takes the new placement, its
    // frame follows, and so does the point.
    double moved[16];
    std::copy(kPlacement, kPlacement + 16, moved);
    moved[3] += 100;
    OCC_set_instance_transform(instance, moved);
    link->Context()->UpdateTransformation();
    UPDATE_log_object_to_update(link->Context());
    UPDATE_log_entity_to_update(Parms(point)->GetXform());
    InterpartUpdate({point});
    const Math::Point3 expected = Placed({4, 5, 6});
    ExpectNear3(PositionOf(point).data(), expected.x + 100, expected.y, expected.z, kClose);
}

// Through a frame of scale 2 (origin t, rotation R): the qv6 gate places p at
// t + 2 R p, an older point at the homogeneous image (R p + t) / 2. An extracted
// direction through the same frame shares the anchor.
TEST_F(ExtractedPoints, AnchorFormulaOfTheVersionGate) {
    const tag_t source = Plain(assembly.Tag(), {1, 2, 3});
    const tag_t xform = Frame(assembly.Tag(), {10, 0, 0}, 2.0);
    const Math::Point3 rotated{-2, 1, 3};  // R p
    struct Case {
        const char* name;
        bool qv6;
        Math::Point3 expected;
    };
    const Case cases[] = {
        {"qv6: t + s R p", true, {10 + 2 * rotated.x, 2 * rotated.y, 2 * rotated.z}},
        {"older: (R p + t) / s", false, {(rotated.x + 10) / 2, rotated.y / 2, rotated.z / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_dont_update, source, xform);
        EXPECT_TRUE(SO_is_qv6_version_set(point));  // new objects take the newer formula
        if (!c.qv6) SO_set_version_gates(point, SO_VERSION_CURRENT & ~SO_VERSION_QV6);
        DefinitionSet(point);
        ExpectAt(PositionOf(point), c.expected, kClose);
    }
    const tag_t parent = DIRR_create_doubles(assembly.Tag(), SO_update_within_modeling, {1, 2, 3}, {1, 0, 0});
    const tag_t direction = DIRR_create_extract(assembly.Tag(), SO_update_within_modeling, parent, xform);
    ExpectAt(DIRR_ask_point(direction), cases[0].expected, kClose);
}

// A parent moved by a delta is followed as in a normal update. When the
// interpart rules say not to read the source, the point keeps its position and
// takes only the frame's change: none while the frame is not logged.
TEST_F(ExtractedPoints, DeltaEvaluationAndHeldPosition) {
    const tag_t source = Plain(component.Tag(), {1, 2, 3});
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, LinkFrame());
    POINT_extract_parms* parms = Parms(point);
    const Math::Point3 current = PositionOf(point);
    Math::Point3 normal{}, delta{}, held{};
    POINT_set_coordinates(source, {7, 8, 9});
    ASSERT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, current, &normal), SO_evaluate_ok);
    ASSERT_EQ(parms->evaluate_point_delta(SO_update_mode_normal, current, &delta), SO_evaluate_ok);
    ExpectAt(normal, Placed({7, 8, 9}), kClose);
    ExpectAt(delta, normal, 0.0);

    ASSERT_EQ(parms->evaluate_point_parms(SO_update_mode_late, current, &held), SO_evaluate_ok);
    ExpectAt(held, current, kClose);
}

// Pruning is the reverse of the base's for an unlogged point: the argument 1 alone
// passes the point by, until it is logged for an interpart change.
TEST_F(ExtractedPoints, PrunedOnlyForAnUpdateAfterAChange) {
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, Plain(component.Tag(), {}),
                                             LinkFrame());
    const POINT_extract_parms* parms = Parms(point);
    EXPECT_TRUE(parms->ask_prune_update(1));
    EXPECT_FALSE(parms->ask_prune_update(0));
    EXPECT_FALSE(parms->ask_prune_update(2));
    IP_log_for_change(point);
    EXPECT_FALSE(parms->ask_prune_update(1));
}

// Creators and setters refuse a source that is no point and a frame that is no
// frame, creating and changing nothing.
TEST_F(ExtractedPoints, RefusedInputsChangeNothing) {
    const tag_t notAPoint = testsupport::TypedEntity<905>::Create(assembly.Tag());
    const tag_t source = Plain(assembly.Tag(), {1, 0, 0});
    const tag_t xform = Frame(assembly.Tag(), {}, 1.0);
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, xform);
    const tag_t plain = Plain(assembly.Tag(), {});
    const tag_t deleted = Plain(assembly.Tag(), {});
    OM_delete_object(TAG_ask_pointer_of_tag(deleted));
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(assembly.Tag(), ends, &line);
    const tag_t onCurve = POINT_create_on_curve(
        assembly.Tag(), SO_update_within_modeling, line,
        SCALAR_create_double(assembly.Tag(), SO_update_within_modeling, 0.5, 0), POINT_on_curve_parameter, false);
    SO_parms* onCurveDefinition = SO_ask_parms(onCurve);
    auto state = [&] {
        return std::vector<double>{static_cast<double>(Parms(point)->GetPoint()),
                                   static_cast<double>(Parms(point)->GetXform()), SO_is_so(plain) ? 1.0 : 0.0,
                                   static_cast<double>(testsupport::CountOfType(assembly.Tag(), 2)),
                                   SO_ask_parms(onCurve) == onCurveDefinition ? 1.0 : 0.0};
    };
    const testsupport::CodedRefusalCase cases[] = {
        {"create from no point", POINT_ERR_NOT_A_POINT_SOURCE,
         [&] { POINT_create_extract(assembly.Tag(), SO_update_within_modeling, notAPoint, xform); }, state},
        {"create from nothing", POINT_ERR_NOT_A_POINT_SOURCE,
         [&] { POINT_create_extract(assembly.Tag(), SO_update_within_modeling, NULL_TAG, xform); }, state},
        {"create from the tombstone", POINT_ERR_NOT_A_POINT_SOURCE,
         [&] { POINT_create_extract(assembly.Tag(), SO_update_within_modeling, OM_ask_tombstone_tag(), xform); },
         state},
        {"create from what is no entity", POINT_ERR_NOT_A_POINT_SOURCE,
         [&] { POINT_create_extract(assembly.Tag(), SO_update_within_modeling, assembly.Tag(), xform); }, state},
        {"create from a deleted point", POINT_ERR_NOT_A_POINT_SOURCE,
         [&] { POINT_create_extract(assembly.Tag(), SO_update_within_modeling, deleted, xform); }, state},
        {"create through no frame", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, source); }, state},
        {"frame of a plain point", POINT_ERR_NOT_A_POINT, [&] { POINT_extract_set_xform(plain, xform); }, state},
        {"frame that is no frame", POINT_ERR_NOT_A_POINT, [&] { POINT_extract_set_xform(point, source); }, state},
        {"definition from no point", POINT_ERR_NOT_A_POINT_SOURCE,
         [&] { POINT_extract_set_definition(point, SO_update_within_modeling, notAPoint, NULL_TAG, false); }, state},
        {"definition of what is no entity", POINT_ERR_NOT_A_POINT,
         [&] { POINT_extract_set_definition(assembly.Tag(), SO_update_within_modeling, source, NULL_TAG, false); },
         state},
        {"definition of a point of another definition", POINT_ERR_NOT_A_POINT,
         [&] { POINT_extract_set_definition(onCurve, SO_update_within_modeling, source, NULL_TAG, false); }, state},
        {"definition of what is no point", POINT_ERR_NOT_A_POINT,
         [&] { POINT_extract_set_definition(notAPoint, SO_update_within_modeling, source, NULL_TAG, false); }, state},
        {"definition of a plain point through no frame", POINT_ERR_NOT_A_POINT,
         [&] { POINT_extract_set_definition(plain, SO_update_within_modeling, source, source, false); }, state},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
    // A missing source is named by what it is not.
    const std::string text = testsupport::RaisedText(POINT_ERR_NOT_A_POINT_SOURCE, [&] {
        POINT_create_extract(assembly.Tag(), SO_update_within_modeling, NULL_TAG, NULL_TAG);
    });
    EXPECT_NE(text.find("Cannot compute point as NULL is not a point or anchor type"), std::string::npos) << text;
}

// Creation writes the source's raw coordinates first: with DontUpdate the point
// keeps them, untransformed. The defining data, the source query and the
// navigator entry name the source.
TEST_F(ExtractedPoints, CreationAndQueries) {
    const tag_t source = Plain(component.Tag(), {1, 2, 3});
    const tag_t xform = LinkFrame();
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_dont_update, source, xform);
    ExpectNear3(PositionOf(point).data(), 1, 2, 3, 0.0);
    tag_t asked = NULL_TAG;
    POINT_ask_extract_point(point, &asked);
    EXPECT_EQ(asked, source);
    POINT_ask_extract_point(source, &asked);
    EXPECT_EQ(asked, NULL_TAG);
    EXPECT_FALSE(POINT_is_extracted_point(source));

    tag_t entity = NULL_TAG, through = NULL_TAG;
    IP_ask_data_of_extract_so(point, &entity, &through);
    EXPECT_EQ(entity, source);
    EXPECT_EQ(through, xform);
    EXPECT_EQ(Parms(point)->ask_source_entity(), source);
    EXPECT_EQ(Parms(point)->GetUserAttributeSource(), TAG_ask_pointer_of_tag(source));
    EXPECT_EQ(Parms(point)->AskSoUiParents(), std::vector<tag_t>{source});
    // Whatever the load option, the point may update without its source's part.
    EXPECT_FALSE(IsIpParentCMLoadRequired(Parms(point)));
    EXPECT_FALSE(IsIpParentCMLoadRequired(Parms(
        POINT_create_extract_with_parent_load_option(assembly.Tag(), SO_update_dont_update, source, NULL_TAG, true))));

    OM::Object* folder = testsupport::EmptyNavigatorFolder(assembly.Tag());
    Parms(point)->get_navigator_substructure(folder);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), std::vector<tag_t>{source});
    // A source without a direction of its own gives the point none.
    EXPECT_EQ(Parms(point)->create_direction(SO_update_within_modeling), NULL_TAG);

    // A source of the point's own part that was condemned is no source entity.
    const tag_t local = Plain(assembly.Tag(), {});
    const tag_t localPoint = POINT_create_extract(assembly.Tag(), SO_update_dont_update, local, NULL_TAG);
    RM_condemn_entity_quick(local);
    EXPECT_EQ(Parms(localPoint)->ask_source_entity(), NULL_TAG);
    // One of another part is named as it is, condemned or not.
    const tag_t remote = Plain(component.Tag(), {});
    const tag_t remotePoint = POINT_create_extract(assembly.Tag(), SO_update_dont_update, remote, LinkFrame());
    RM_condemn_entity_quick(remote);
    EXPECT_EQ(Parms(remotePoint)->ask_source_entity(), remote);

    // Without a source (0 or the tombstone) the point names no source entity, UI
    // parent or attribute source, and adds nothing to the navigator.
    for (const tag_t lost : {NULL_TAG, OM_ask_tombstone_tag()}) {
        SCOPED_TRACE(lost);
        Parms(localPoint)->SetPoint(lost);
        EXPECT_EQ(Parms(localPoint)->ask_source_entity(), NULL_TAG);
        EXPECT_TRUE(Parms(localPoint)->AskSoUiParents().empty());
        EXPECT_EQ(Parms(localPoint)->GetUserAttributeSource(), nullptr);
        OM::Object* empty = testsupport::EmptyNavigatorFolder(assembly.Tag());
        Parms(localPoint)->get_navigator_substructure(empty);
        EXPECT_TRUE(DOCUNAV_ask_objects_of_folder(empty).empty());
    }
    // A definition that no point owns has no UI parents.
    auto* loose = static_cast<POINT_extract_parms*>(OM_create_object(POINT_extract_parmsClassId));
    loose->SetPoint(source);
    EXPECT_TRUE(loose->AskSoUiParents().empty());
    OM_delete_object(loose);
}

// A new frame replaces the old; an old frame made for the point alone
// (condemned) is logged for deletion. Setting a definition gives a plain point
// one, logs it for the definition set and for an interpart change in that
// order, and follows the new source.
TEST_F(ExtractedPoints, ReplacingTheFrameAndTheDefinition) {
    const tag_t source = Plain(assembly.Tag(), {1, 2, 3});
    const tag_t own = XFORM__create(assembly.Tag(), -1);  // condemned
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_dont_update, source, own);
    const tag_t shared = Frame(assembly.Tag(), {}, 1.0);
    POINT_extract_set_xform(point, shared);
    EXPECT_EQ(Parms(point)->GetXform(), shared);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(own));
    POINT_extract_set_xform(point, NULL_TAG);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(shared));  // alive: kept

    // A replaced frame that another point still reads is kept.
    const tag_t sharedOwn = XFORM__create(assembly.Tag(), -1);
    const tag_t first = POINT_create_extract(assembly.Tag(), SO_update_dont_update, source, sharedOwn);
    const tag_t second = POINT_create_extract(assembly.Tag(), SO_update_dont_update, source, sharedOwn);
    POINT_extract_set_definition(first, SO_update_dont_update, source, shared, false);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(sharedOwn));
    // Once the last reader lets go of it, it is logged for deletion.
    POINT_extract_set_definition(second, SO_update_dont_update, source, shared, false);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(sharedOwn));
    // Only a reader through an `xform` attribute keeps it: a definition that
    // names it as its source frame does not.
    const tag_t named = XFORM__create(assembly.Tag(), -1);
    const tag_t third = POINT_create_extract(assembly.Tag(), SO_update_dont_update, source, named);
    auto* delta = static_cast<XFORM_shadow_delta_parms*>(OM_create_object(XFORM_shadow_delta_parmsClassId));
    delta->SetSourceXform(named);
    POINT_extract_set_definition(third, SO_update_dont_update, source, shared, false);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(named));
    OM_delete_object(delta);

    // The point keeps its definition; it reads across parts once its new source
    // lies in another part.
    SO_parms* definition = SO_ask_parms(first);
    ASSERT_FALSE(SO_is_an_ip_so(first, false));
    POINT_extract_set_definition(first, SO_update_dont_update, Plain(component.Tag(), {}), LinkFrame(), false);
    EXPECT_EQ(SO_ask_parms(first), definition);
    EXPECT_TRUE(SO_is_an_ip_so(first, false));

    // Asked to wait while updates are delayed, the point waits: it is not logged.
    // Asked to wait while nothing is delayed, or not asked, it is logged.
    for (const auto& [delay, delayed] : {std::pair{true, true}, std::pair{false, true}, std::pair{true, false}}) {
        SCOPED_TRACE(std::string(delay ? "delay" : "no delay") + (delayed ? ", updates delayed" : ""));
        const bool waits = delay && delayed;
        UPDATE_clear_log();
        const tag_t waiting = POINT_create_extract(assembly.Tag(), SO_update_dont_update, source, NULL_TAG);
        DUC_set_delayed_update(delayed);
        POINT_extract_set_definition(waiting, SO_update_within_modeling, source, NULL_TAG, delay);
        // (an update made at once leaves only the change logged)
        if (delayed) {
            EXPECT_EQ(UPDATE_ask_entity_ptr_app_data(waiting, IP_definition_set_reason()), !waits);
        }
        EXPECT_EQ(IP_logged_for_change(waiting), !waits);
        DUC_set_delayed_update(false);
    }
    UPDATE_clear_log();

    // A new source that a feature made is the feature's to update; one that no
    // feature made, or that lies in a part not fully loaded, is brought up to date
    // and logged with the point.
    for (const auto& [made, partly] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
        SCOPED_TRACE(std::string(made ? "made by a feature" : "no feature") + (partly ? ", part partly loaded" : ""));
        const tag_t next = Plain(assembly.Tag(), {7, 8, 9});
        if (made) {
            OM::Object* feature =
                TAG_ask_pointer_of_tag(LINKED_FEATURE_create(assembly.Tag(), 1, LINKED_FEATURE_extract, "EXTRACT"));
            OM_set_array_length(feature, FEATURE_RECORD::outputsAttId, 1);
            OM_set_tag_elem(feature, FEATURE_RECORD::outputsAttId, 0, next);
        }
        const tag_t reader = POINT_create_extract(assembly.Tag(), SO_update_dont_update, source, NULL_TAG);
        PART_set_partially_loaded(assembly.Tag(), partly);
        POINT_extract_set_definition(reader, SO_update_dont_update, next, NULL_TAG, false);
        PART_set_partially_loaded(assembly.Tag(), false);
        EXPECT_TRUE(IP_logged_for_change(reader));
        EXPECT_EQ(IP_logged_for_change(next), !made || partly);
        UPDATE_clear_log();
    }

    const tag_t plain = Plain(assembly.Tag(), {});
    POINT_extract_set_definition(plain, SO_update_dont_update, source, NULL_TAG, false);
    ASSERT_TRUE(POINT_is_extracted_point(plain));
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(plain, IP_definition_set_reason()));
    EXPECT_TRUE(IP_logged_for_change(plain));
    UPDATE_do_update();
    ExpectNear3(PositionOf(plain).data(), 1, 2, 3, kClose);
}

// With the debug flag "Attr_Update", the creator and a new definition record
// that the point carries its source's attributes, above checking level 0 only.
TEST_F(ExtractedPoints, CarriedAttributesAreRecordedForDebugging) {
    const tag_t source = Plain(assembly.Tag(), {1, 2, 3});
    RDEBUG_set_flag("Attr_Update", 1);
    tag_t point = NULL_TAG;
    const std::string unchecked = testsupport::LogAt(
        0, [&] { POINT_create_extract(assembly.Tag(), SO_update_dont_update, source, NULL_TAG); });
    const std::string created = testsupport::LogAt(
        1, [&] { point = POINT_create_extract(assembly.Tag(), SO_update_dont_update, source, NULL_TAG); });
    const tag_t next = Plain(assembly.Tag(), {4, 5, 6});
    const std::string defined = testsupport::LogAt(
        1, [&] { POINT_extract_set_definition(point, SO_update_dont_update, next, NULL_TAG, false); });
    RDEBUG_set_flag("Attr_Update", 0);
    EXPECT_EQ(ES_ask_cached_attribute_source(point), next);
    EXPECT_EQ(unchecked.find("Attr_Update"), std::string::npos) << unchecked;
    const std::string carried = ": " + std::to_string(point) + " carries the attributes of ";
    EXPECT_NE(created.find("Attr_Update: POINT_create_extract_with_parent_load_option, create_extract" + carried +
                           std::to_string(source)),
              std::string::npos)
        << created;
    EXPECT_NE(defined.find("Attr_Update: POINT_extract_parms::set_defining_data" + carried + std::to_string(next)),
              std::string::npos)
        << defined;
}

// A copy keeps reading its source; it reads through the paste's copy of the
// frame, and without one the frame stays 0, so that the copy evaluates at the
// source's untransformed position.
TEST_F(ExtractedPoints, CopyTakesTheFramesCopyOrNone) {
    const tag_t source = Plain(assembly.Tag(), {1, 2, 3});
    const tag_t xform = Frame(assembly.Tag(), {10, 0, 0}, 1.0);
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, xform);
    const tag_t other = Frame(assembly.Tag(), {0, 50, 0}, 1.0);
    for (bool frameCopied : {true, false}) {
        SCOPED_TRACE(frameCopied ? "frame copied" : "no copy of the frame");
        CMCP_closure* closure = CMCP_create_closure(true);
        if (frameCopied) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), xform, other);
        tag_t copy = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
        CMCP_delete_closure(closure);
        ASSERT_TRUE(POINT_is_extracted_point(copy));
        EXPECT_EQ(Parms(copy)->GetPoint(), source);
        EXPECT_EQ(Parms(copy)->GetXform(), frameCopied ? other : NULL_TAG);
        EXPECT_EQ(Parms(point)->GetXform(), xform);  // the original keeps its frame
        DefinitionSet(copy);
        if (frameCopied)
            ExpectNear3(PositionOf(copy).data(), -2, 51, 3, kClose);
        else
            ExpectNear3(PositionOf(copy).data(), 1, 2, 3, kClose);
    }
}

// An extracted point is gone after undo of its creation, and keeps its definition
// and frame through a saved part.
TEST_F(ExtractedPoints, UndoSaveAndLoad) {
    const tag_t source = Plain(assembly.Tag(), {1, 2, 3});
    const tag_t xform = Frame(assembly.Tag(), {10, 0, 0}, 1.0);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    const tag_t undone = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, xform);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(TAG_ask_pointer_of_tag(undone), nullptr);

    POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, xform);
    const tag_t part = assembly.SaveAndReopen();
    CONTEXT_set_work_part(part);
    tag_t point = NULL_TAG, plain = NULL_TAG, state = NULL_TAG;
    RM_cycle_entities_by_type(part, 2, &state);
    while (tag_t t = RM_next_entity_of_type(part, 2, &state)) (POINT_is_extracted_point(t) ? point : plain) = t;
    ASSERT_NE(point, NULL_TAG);
    ASSERT_NE(plain, NULL_TAG);
    EXPECT_EQ(Parms(point)->GetPoint(), plain);
    EXPECT_TRUE(XFORM_is_xform(Parms(point)->GetXform()));
    ExpectNear3(PositionOf(point).data(), 8, 1, 3, kClose);
    Move(plain, {0, 0, 0});
    InterpartUpdate({point});
    ExpectNear3(PositionOf(point).data(), 10, 0, 0, kClose);
}

// A source outside the source part of the frame's context was saved as another
// part; only a source of another part than the point's is asked about. The
// point itself may move to the context's source instance; its source reference
// may too, through its own frame or the frame its readers see it through.
TEST_F(ExtractedPoints, SaveAsAndReassociation) {
    testsupport::TestTransforms xforms;
    ScratchPart elsewhere{"xpt_elsewhere.prt"};
    CONTEXT_set_work_part(assembly.Tag());
    const tag_t sourceInstance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), component.Tag());
    xforms[xform].sourceInstance = sourceInstance;
    auto extracted = [&](tag_t source) {
        const tag_t point = POINT__create(assembly.Tag(), POINT_extract_parmsClassId);
        Parms(point)->SetPoint(source);
        Parms(point)->SetXform(xform);
        return point;
    };
    const tag_t inSource = extracted(Plain(component.Tag(), {}));
    const tag_t moved = extracted(Plain(elsewhere.Tag(), {}));
    const tag_t local = extracted(Plain(assembly.Tag(), {}));

    int count = 0;
    tag_t* objects = nullptr;
    tag_t* instances = nullptr;
    EXPECT_FALSE(Parms(inSource)->detect_save_as(&objects, &instances, &count));
    EXPECT_FALSE(Parms(local)->detect_save_as(&objects, &instances, &count));
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(Parms(moved)->detect_save_as(&objects, &instances, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(objects[0], Parms(moved)->GetPoint());
    EXPECT_EQ(instances[0], sourceInstance);
    SM_free(objects);
    SM_free(instances);

    POINT_extract_parms* parms = Parms(moved);
    OM::Object* other = TAG_ask_pointer_of_tag(sourceInstance);
    EXPECT_TRUE(parms->can_reference_be_reassociated(parms->AskOwner(), 3, false, sourceInstance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms->AskOwner(), 3, false, xform));
    EXPECT_TRUE(parms->can_reference_be_reassociated(other, 0, false, sourceInstance));   // the source
    EXPECT_FALSE(parms->can_reference_be_reassociated(other, 1, false, sourceInstance));  // the frame
    // Without a frame of its own, the frame a reader links the point through.
    parms->SetXform(NULL_TAG);
    EXPECT_FALSE(parms->can_reference_be_reassociated(other, 0, false, sourceInstance));
    testsupport::NewLinked(assembly.Tag(), {{moved, xform}});
    EXPECT_TRUE(parms->can_reference_be_reassociated(other, 0, false, sourceInstance));
}

// A point that a routing control point or a B-curve of fixed length reads is
// copied as a plain point when it has a frame: the copy loses its definition and
// its condemned source is made alive (and left without a reader). Without a frame,
// or read by a B-curve of another definition, the copy stays extracted.
TEST_F(ExtractedPoints, CopyReadByARoutingControlPointOrAFixedLengthCurveIsPlain) {
    const tag_t xform = Frame(assembly.Tag(), {}, 1.0);
    // A B-curve of the given definition (placed in the work part) reading the point.
    auto curveOf = [](int definition) {
        return [definition](tag_t, tag_t point) {
            auto* parms = static_cast<BCURVE_thru_points_parms*>(SO_ask_parms(BCURVE__create(definition)));
            parms->SetPointsLength(1);
            parms->SetPointsElem(0, point);
        };
    };
    struct Case {
        const char* name;
        std::function<void(tag_t part, tag_t point)> reader;
        bool withFrame, plain;
    };
    const auto control = [](tag_t part, tag_t point) { RouteControlPoint::Create(part, point); };
    const Case cases[] = {
        {"routing control point, with a frame", control, true, true},
        {"routing control point, without a frame", control, false, false},
        {"fixed-length B-curve, with a frame", curveOf(FixedLengthParms::Register()), true, true},
        {"fixed-length B-curve, without a frame", curveOf(FixedLengthParms::Register()), false, false},
        {"B-curve through points, with a frame", curveOf(BCURVE_thru_points_parms::ThisClassId), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tag_t source = Plain(assembly.Tag(), {1, 2, 3});
        RM_condemn_entity_quick(source);
        const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_dont_update, source,
                                                 c.withFrame ? xform : NULL_TAG);
        c.reader(assembly.Tag(), point);
        CMCP_closure* closure = CMCP_create_closure(true);
        tag_t copy = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
        CMCP_delete_closure(closure);
        EXPECT_EQ(POINT_is_extracted_point(copy), !c.plain);
        EXPECT_EQ(SO_is_so(copy), !c.plain);
        EXPECT_EQ(RM_ask_condemned_state(source), !c.plain);
        EXPECT_TRUE(POINT_is_extracted_point(point));
        if (c.plain) {
            // The plain copy keeps no state of a lost definition.
            EXPECT_FALSE(RM_ask_got_dumb_state(copy));
            EXPECT_FALSE(RM_has_tombstone_refs(copy));
            EXPECT_FALSE(RM_ask_condemned_state(copy));
        }
    }
}

// A routing object that stands for a point is read through the routing
// application's module: without one, or without a position from it, the point
// keeps its place and fails its update; with one it stands where the module says.
TEST_F(ExtractedPoints, RoutingSourceIsReadThroughTheRoutingModule) {
    struct Routing : Orvo::Routing::ModuleRoot {
        bool IsGuideCurve(tag_t) const override { return false; }
        bool AskPosition(tag_t object, double position[3]) const override {
            if (object != known) return false;
            position[0] = 7, position[1] = 8, position[2] = 9;
            return true;
        }
        tag_t known = NULL_TAG;
    } routing;
    const tag_t anchor = RouteControlPoint::Create(assembly.Tag(), NULL_TAG);
    OM_set_short(TAG_ask_pointer_of_tag(anchor), RM_entity::typeAttId, 225);
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, anchor, NULL_TAG);
    EXPECT_EQ(SO_ask_last_update_status(point), SO_update_failed);
    Orvo::Part::SetRoutingModuleRoot(&routing);
    EXPECT_EQ(SO_evaluate(point), SO_update_failed);
    routing.known = anchor;
    EXPECT_EQ(SO_evaluate(point), SO_update_changed);
    ExpectAt(PositionOf(point), {7, 8, 9}, 0.0);
    Orvo::Part::SetRoutingModuleRoot(nullptr);
}

// A source that is no point, no control point and no anchor is refused when the
// definition reads it, naming the source.
TEST_F(ExtractedPoints, ASourceOfAnotherKindIsRefusedWhenRead) {
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling,
                                             Plain(assembly.Tag(), {1, 2, 3}), NULL_TAG);
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(assembly.Tag(), ends, &line);
    Parms(point)->SetPoint(line);
    Math::Point3 read{};
    EXPECT_EQ(testsupport::RaisedText(
                  POINT_ERR_NOT_A_POINT_SOURCE,
                  [&] { Parms(point)->evaluate_point_parms(SO_update_mode_normal, PositionOf(point), &read); }),
              std::string("Cannot compute point as ") + OM_ask_debug_object_name_of_tag(line) +
                  " is not a point or anchor type");
}

// An evaluation that reads its source carries the attributes of the source
// entity: for a linked point that is not alive yet, the linked point's own
// source. The first (initial) evaluation and one that holds the point without
// reading the source carry none, nor does a routing control point.
TEST_F(ExtractedPoints, EvaluationCarriesTheAttributesOfTheSourceEntityItRead) {
    auto carriedAfter = [](tag_t point, SO_update_mode_t mode) {
        ES_remove_cached_attributes(point);
        Math::Point3 at{};
        EXPECT_EQ(Parms(point)->evaluate_point_parms(mode, PositionOf(point), &at), SO_evaluate_ok);
        return ES_ask_cached_attribute_source(point);
    };
    const tag_t source = Plain(component.Tag(), {1, 2, 3});
    const tag_t linked = POINT_create_extract(assembly.Tag(), SO_update_dont_update, source, LinkFrame());
    ASSERT_FALSE(RM_ask_alive_state(linked));
    const tag_t chained = POINT_create_extract(assembly.Tag(), SO_update_dont_update, linked, NULL_TAG);
    EXPECT_EQ(Parms(chained)->ask_source_entity(), source);
    {
        // by the linked point's interpart state as it stands
        const OM_undo_mark_t mark = OM_set_undo_mark();
        SO_set_interpart(linked, false);
        EXPECT_EQ(Parms(chained)->ask_source_entity(), NULL_TAG);
        OM_rollback_to_mark(mark);
    }
    EXPECT_EQ(carriedAfter(chained, SO_update_mode_normal), source);
    EXPECT_EQ(carriedAfter(chained, SO_update_mode_initial), NULL_TAG);

    const tag_t held = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, LinkFrame());
    EXPECT_EQ(carriedAfter(held, SO_update_mode_late), NULL_TAG);

    struct Routing : Orvo::Routing::ModuleRoot {
        bool IsGuideCurve(tag_t) const override { return false; }
        bool AskPosition(tag_t, double position[3]) const override {
            position[0] = 7, position[1] = 8, position[2] = 9;
            return true;
        }
    } routing;
    Orvo::Part::SetRoutingModuleRoot(&routing);
    for (const short type : {220, 225}) {
        SCOPED_TRACE(type);
        const tag_t routed = RouteControlPoint::Create(assembly.Tag(), NULL_TAG);
        OM_set_short(TAG_ask_pointer_of_tag(routed), RM_entity::typeAttId, type);
        const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_dont_update, routed, NULL_TAG);
        EXPECT_EQ(carriedAfter(point, SO_update_mode_normal), type == 225 ? routed : NULL_TAG);
    }
    Orvo::Part::SetRoutingModuleRoot(nullptr);
}

// The point entity carries the user attributes of its definition's source: it
// names the source, caches its attributes when it updates, and again when the
// source's user attributes change or a reference to it resolves changed; other
// changes leave the copy as it is.
TEST_F(ExtractedPoints, PointEntityCarriesItsSourcesUserAttributes) {
    const tag_t source = Plain(assembly.Tag(), {1, 2, 3});
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, NULL_TAG);
    auto* entity = OM::TagToPointer<POINT>(point);
    auto* sourceObject = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(source));
    EXPECT_TRUE(entity->SupportUserAttributeSource());
    EXPECT_TRUE(entity->HasUserAttributeSource());
    EXPECT_EQ(entity->GetUserAttributeSource(), sourceObject);
    EXPECT_FALSE(OM::TagToPointer<POINT>(source)->HasUserAttributeSource());
    EXPECT_EQ(OM::TagToPointer<POINT>(source)->GetUserAttributeSource(), nullptr);

    OM::UserObjectName::Set(sourceObject, "one");
    ES_remove_cached_attributes(point);
    entity->update(SO_update_mode_normal);
    EXPECT_EQ(ES_ask_cached_attribute_source(point), source);
    EXPECT_EQ(ES_ask_cached_user_name(point), "one");

    auto renamedAndTold = [&](const char* name, OM::ChangedFlags flags) {
        OM::UserObjectName::Set(sourceObject, name);
        bool logged = false;
        entity->notify_on_update(entity, POINT::parmsAttId, sourceObject, flags, &logged);
        return ES_ask_cached_user_name(point);
    };
    EXPECT_EQ(renamedAndTold("two", OM::ChangedFlags(OM::ChangedFlags::kUserAttributes)), "two");
    EXPECT_EQ(renamedAndTold("three", OM::ChangedFlags(OM::ChangedFlags::kData)), "two");

    auto renamedAndResolved = [&](const char* name, OM::ReferenceChangeData::Type type) {
        OM::UserObjectName::Set(sourceObject, name);
        OM::ReferenceResolvedResult result = OM::ReferenceResolvedResult::DoNotLog;
        entity->OnReferenceResolved(entity, POINT::parmsAttId, OM::ReferenceChangeData{type, sourceObject}, &result);
        return ES_ask_cached_user_name(point);
    };
    EXPECT_EQ(renamedAndResolved("four", OM::ReferenceChangeData::kUnchanged), "two");
    EXPECT_EQ(renamedAndResolved("five", OM::ReferenceChangeData::kChanged), "five");

    // The definition's own reference to its source resolved changed does the same.
    POINT_extract_parms* parms = Parms(point);
    auto resolvedThroughTheDefinition = [&](const char* name, OM::ReferenceChangeData::Type type) {
        OM::UserObjectName::Set(sourceObject, name);
        OM::ReferenceResolvedResult result = OM::ReferenceResolvedResult::DoNotLog;
        parms->OnReferenceResolved(parms, POINT_extract_parms::pointAttId, OM::ReferenceChangeData{type, sourceObject},
                                   &result);
        return ES_ask_cached_user_name(point);
    };
    EXPECT_EQ(resolvedThroughTheDefinition("six", OM::ReferenceChangeData::kUnchanged), "five");
    EXPECT_EQ(resolvedThroughTheDefinition("seven", OM::ReferenceChangeData::kChanged), "seven");
}

// A source of a part of other units is read in the units of the point's part.
TEST_F(ExtractedPoints, ASourceOfAnInchPartIsReadInTheUnitsOfThePointsPart) {
    ScratchPart inch{"xpt_inch.prt", PART_UNITS_INCHES};
    const tag_t source = Plain(inch.Tag(), {1, 2, 3});
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, NULL_TAG);
    ExpectAt(PositionOf(point), {25.4, 50.8, 76.2}, 1e-12);
}

// A point whose source is a condemned smart point that is itself interpart
// follows the interpart rule: logged for update, it waits for its definition to
// be set. A source that is condemned only, or interpart only, leaves the point
// the base answer.
TEST_F(ExtractedPoints, ACondemnedInterpartSourceMakesTheUpdateInterpart) {
    struct Case {
        bool condemned, interpart, mayUpdate;
    };
    for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(std::to_string(c.condemned) + std::to_string(c.interpart));
        const tag_t source = POINT_create_extract(assembly.Tag(), SO_update_within_modeling,
                                                  Plain(assembly.Tag(), {1, 2, 3}), NULL_TAG);
        const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_dont_update, source, NULL_TAG);
        SO_set_interpart(source, c.interpart);
        if (c.condemned) RM_condemn_entity_quick(source);
        UPDATE_log_entity_to_update(point);
        EXPECT_EQ(Parms(point)->can_so_update(nullptr, nullptr), c.mayUpdate);
        UPDATE_clear_log();
    }
}

// A point linked across parts asks the interpart rule with its own frame: while
// the component its frame reaches is suppressed it may not update. What the
// base refuses is reported in the blocking set as the base reports it.
TEST_F(ExtractedPoints, ALinkedPointMayUpdateOnlyThroughAnActiveFrame) {
    const tag_t source = Plain(component.Tag(), {1, 2, 3});
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, LinkFrame());
    ASSERT_TRUE(SO_is_an_ip_so(point, false));
    const tag_t configuration = CONFG_ask_default_configuration(assembly.Tag());
    for (bool suppressed : {true, false}) {
        SCOPED_TRACE(suppressed ? "suppressed" : "shown again");
        CONFG_set_component_suppressed(configuration, instance, suppressed);
        EXPECT_EQ(Parms(point)->can_so_update(nullptr, nullptr), !suppressed);
    }
    // The rule follows the point's interpart state as it stands, and needs a
    // source: cleared, or without a source, the point has the base answer.
    CONFG_set_component_suppressed(configuration, instance, true);
    for (const auto& change : std::initializer_list<std::function<void()>>{
             [&] { SO_set_interpart(point, false); }, [&] { Parms(point)->SetPoint(NULL_TAG); },
             [&] { Parms(point)->SetPoint(OM_ask_tombstone_tag()); }}) {
        const OM_undo_mark_t mark = OM_set_undo_mark();
        change();
        EXPECT_TRUE(Parms(point)->can_so_update(nullptr, nullptr));
        OM_rollback_to_mark(mark);
    }
    EXPECT_FALSE(Parms(point)->can_so_update(nullptr, nullptr));
    CONFG_set_component_suppressed(configuration, instance, false);

    const tag_t reopened = ReopenedPoint();
    const tag_t unloaded = Parms(reopened)->GetPoint();
    ASSERT_FALSE(TAG_ask_tag_loaded(unloaded));
    OM::Set* blocking = OM_create_tag_set();
    OM::Set* pending = OM_create_tag_set();
    Parms(reopened)->can_so_update(blocking, pending);
    EXPECT_EQ(blocking->Size(), 1);
    EXPECT_TRUE(blocking->Size() == 1 && blocking->Member(0) == unloaded);
    EXPECT_EQ(pending->Size(), 0);
    OM_delete_object(blocking);
    OM_delete_object(pending);
}

// A linked point loads while its source's part is not loaded: it keeps its
// position and names its unloaded source, sees no save-as, and an update leaves
// it where it is.
TEST_F(ExtractedPoints, LoadsWhileTheSourcePartIsNotLoaded) {
    const tag_t source = Plain(component.Tag(), {1, 2, 3});
    POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, LinkFrame());
    const tag_t point = ReopenedPoint();
    ASSERT_TRUE(POINT_is_extracted_point(point));
    const tag_t unloaded = Parms(point)->GetPoint();
    EXPECT_FALSE(TAG_ask_tag_loaded(unloaded));
    ExpectAt(PositionOf(point), Placed({1, 2, 3}), kClose);
    EXPECT_EQ(Parms(point)->ask_source_entity(), unloaded);  // another part's source is named as it is
    int count = 0;
    tag_t *objects = nullptr, *instances = nullptr;
    EXPECT_FALSE(Parms(point)->detect_save_as(&objects, &instances, &count));
    InterpartUpdate({point});
    ExpectAt(PositionOf(point), Placed({1, 2, 3}), kClose);
    // Read by the definition, the unloaded source fails the evaluation without
    // raising (its kind cannot be read, so it is not refused as no point).
    Math::Point3 read{-1, -1, -1};
    EXPECT_EQ(CodeOf([&] {
                  EXPECT_EQ(Parms(point)->evaluate_point_parms(SO_update_mode_normal, PositionOf(point), &read),
                            SO_evaluate_failed);
              }),
              0);
    ExpectAt(read, {-1, -1, -1}, 0.0);

    // A new point of the unloaded source carries its attributes only when its
    // creator may load the source.
    const tag_t part = PART_ask_part_of_object(point);
    const tag_t loading = POINT_create_extract(part, SO_update_dont_update, unloaded, NULL_TAG);
    const tag_t notLoading = POINT_create_extract_without_loading(part, SO_update_dont_update, unloaded, NULL_TAG);
    EXPECT_EQ(ES_ask_cached_attribute_source(loading), unloaded);
    EXPECT_EQ(ES_ask_cached_attribute_source(notLoading), NULL_TAG);
    EXPECT_TRUE(POINT_is_extracted_point(notLoading));
}

// The point carries its source's user attributes: from its creation, after its
// definition changes and when the source's attributes change (not on any other
// change). Saved with the assembly, they read the same while the component is
// closed; once the component opens, the point picks its source up again, carries
// its attributes and follows it.
TEST_F(ExtractedPoints, PicksUpItsSourceOnceTheSourcePartOpens) {
    const tag_t source = Plain(component.Tag(), {1, 2, 3});
    OM::UserObjectName::Set(TAG_ask_pointer_of_tag(source), "datum");
    const tag_t xform = LinkFrame();
    const tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, xform);
    EXPECT_EQ(ES_ask_cached_attribute_source(point), source);
    EXPECT_EQ(ES_ask_cached_user_name(point), "datum");

    // Renaming tells the point only through a change of user attributes.
    OM::UserObjectName::Set(TAG_ask_pointer_of_tag(source), "hole");
    auto* sourceObject = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(source));
    bool logged = false;
    Parms(point)->notify_on_update(Parms(point), POINT_extract_parms::pointAttId, sourceObject,
                                   OM::ChangedFlags(OM::ChangedFlags::kData), &logged);
    EXPECT_EQ(ES_ask_cached_user_name(point), "datum");
    Parms(point)->notify_on_update(Parms(point), POINT_extract_parms::xformAttId, sourceObject,
                                   OM::ChangedFlags(OM::ChangedFlags::kUserAttributes), &logged);
    EXPECT_EQ(ES_ask_cached_user_name(point), "datum");
    Parms(point)->notify_on_update(Parms(point), POINT_extract_parms::pointAttId, sourceObject,
                                   OM::ChangedFlags(OM::ChangedFlags::kUserAttributes), &logged);
    EXPECT_EQ(ES_ask_cached_user_name(point), "hole");

    // A new definition carries the new source's attributes.
    const tag_t other = Plain(component.Tag(), {0, 0, 0});
    OM::UserObjectName::Set(TAG_ask_pointer_of_tag(other), "slot");
    POINT_extract_set_definition(point, SO_update_within_modeling, other, xform, false);
    EXPECT_EQ(ES_ask_cached_attribute_source(point), other);
    EXPECT_EQ(ES_ask_cached_user_name(point), "slot");

    const tag_t loaded = ReopenedPoint();
    ASSERT_TRUE(POINT_is_extracted_point(loaded));
    const tag_t stub = Parms(loaded)->GetPoint();
    ASSERT_FALSE(TAG_ask_tag_loaded(stub));
    EXPECT_EQ(ES_ask_cached_attribute_source(loaded), stub);
    EXPECT_EQ(ES_ask_cached_user_name(loaded), "slot");

    component.Reopened(PART_open(component.Path().c_str()));
    const tag_t resolved = Parms(loaded)->GetPoint();
    ASSERT_TRUE(TAG_ask_tag_loaded(resolved));
    EXPECT_EQ(PART_ask_part_of_object(resolved), component.Tag());
    EXPECT_EQ(OM::UserObjectName::Get(TAG_ask_pointer_of_tag(resolved)), "slot");
    EXPECT_EQ(ES_ask_cached_attribute_source(loaded), resolved);
    Move(resolved, {4, 5, 6});
    InterpartUpdate({loaded});
    ExpectAt(PositionOf(loaded), Placed({4, 5, 6}), kClose);
}

// Closing the component while the assembly stays loaded: the point keeps its
// position and names an unloaded source; saving the assembly meanwhile keeps the
// link, and once the component opens again the point picks its source up and
// follows it.
TEST_F(ExtractedPoints, FindsItsSourceAgainAfterTheComponentClosesInTheSession) {
    for (bool assemblySavedWhileClosed : {false, true}) {
        SCOPED_TRACE(assemblySavedWhileClosed ? "assembly saved and reopened meanwhile" : "assembly kept loaded");
        const tag_t source = Plain(component.Tag(), {1, 2, 3});
        tag_t point = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, LinkFrame());
        PART_save(component.Tag(), nullptr);
        PART_close(component.Tag());
        ASSERT_FALSE(TAG_ask_tag_loaded(Parms(point)->GetPoint()));
        ASSERT_TRUE(TAG_ask_pointer_of_tag(Parms(point)->GetPoint()));
        ExpectAt(PositionOf(point), Placed({1, 2, 3}), kClose);
        InterpartUpdate({point});
        ExpectAt(PositionOf(point), Placed({1, 2, 3}), kClose);
        if (assemblySavedWhileClosed) {
            PART_save(assembly.Tag(), nullptr);
            PART_close(assembly.Tag());
            const tag_t part = PART_open(assembly.Path().c_str());
            assembly.Reopened(part);
            CONTEXT_set_work_part(part);
            CONTEXT_set_root_part_quiet(part);
            point = LastOfType(part, 2);
            ASSERT_TRUE(POINT_is_extracted_point(point));
            ASSERT_FALSE(TAG_ask_tag_loaded(Parms(point)->GetPoint()));
        }

        component.Reopened(PART_open(component.Path().c_str()));
        const tag_t resolved = Parms(point)->GetPoint();
        ASSERT_TRUE(TAG_ask_tag_loaded(resolved));
        EXPECT_EQ(PART_ask_part_of_object(resolved), component.Tag());
        Move(resolved, {4, 5, 6});
        InterpartUpdate({point});
        ExpectAt(PositionOf(point), Placed({4, 5, 6}), kClose);
        UPDATE_clear_log();
    }
}

// Through an assembly-context frame the source resolves only into the very file
// it was saved from; through any other frame (or none) into any revision of the
// part.
TEST_F(ExtractedPoints, StubResolveRuleFollowsTheFrame) {
    const tag_t source = Plain(component.Tag(), {1, 2, 3});
    const tag_t inContext = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, LinkFrame());
    const tag_t throughFrame = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source,
                                                    Frame(assembly.Tag(), {}, 1.0));
    const tag_t withoutFrame = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, NULL_TAG);
    const OM::AttributeId& att = POINT_extract_parms::pointAttId;
    EXPECT_EQ(Parms(inContext)->ask_stubref_resolve_rule(att, 0, source), PART_STUB_RULE_SAME_FILE);
    EXPECT_EQ(Parms(throughFrame)->ask_stubref_resolve_rule(att, 0, source), PART_STUB_RULE_ANY_REVISION);
    EXPECT_EQ(Parms(withoutFrame)->ask_stubref_resolve_rule(att, 0, source), PART_STUB_RULE_ANY_REVISION);
}

// A point reading a linked point of its own part reads across parts too, unless
// a linked feature made its source: the feature is then the link. A feature that
// is no (longer a) link leaves the point reading across parts.
TEST_F(ExtractedPoints, ChainedPointIsInterpartUnlessALinkedFeatureMadeItsSource) {
    struct Case {
        const char* name;
        bool feature, linkedFeature;
    };
    for (const Case c : {Case{"no feature", false, false}, Case{"source made by a linked feature", true, true},
                         Case{"source made by a feature that is no link", true, false}}) {
        SCOPED_TRACE(c.name);
        const tag_t linked = POINT_create_extract(assembly.Tag(), SO_update_within_modeling,
                                                  Plain(component.Tag(), {1, 2, 3}), LinkFrame());
        if (c.feature) {
            const tag_t record = LINKED_FEATURE_create(assembly.Tag(), 1, LINKED_FEATURE_extract, "EXTRACT");
            if (!c.linkedFeature) LINKED_FEATURE_set_state(record, 0);
            OM::Object* feature = TAG_ask_pointer_of_tag(record);
            OM_set_array_length(feature, FEATURE_RECORD::outputsAttId, 1);
            OM_set_tag_elem(feature, FEATURE_RECORD::outputsAttId, 0, linked);
        }
        const tag_t chained = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, linked, NULL_TAG);
        EXPECT_EQ(Parms(chained)->is_ip_so(true), !c.linkedFeature);
        // Only the records of the point's own parents count: a point reading a
        // point that reads across parts does too, whatever made a farther ancestor.
        SO_set_interpart(chained, true);
        const tag_t farther = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, chained, NULL_TAG);
        EXPECT_TRUE(Parms(farther)->is_ip_so(true));
    }
}

// A point extracted from an extracted point of a component reads across parts
// through its source: its definition says so when asked through the base
// definition (in either sense), and the measurements' walk to geometry reaches the
// component's point through the inner frame.
TEST_F(ExtractedPoints, ChainedPointAnswersThroughTheBaseDefinition) {
    const tag_t source = Plain(component.Tag(), {1, 2, 3});
    const tag_t frame = LinkFrame();
    const tag_t linked = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, frame);
    const tag_t chained = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, linked, NULL_TAG);
    SO_parms* definition = SO_ask_parms(chained);
    for (bool flag : {false, true}) EXPECT_TRUE(definition->is_ip_so(flag)) << flag;
    // Without source or with the tombstone as source no definition reads across parts.
    {
        const OM_undo_mark_t mark = OM_set_undo_mark();
        for (const tag_t lost : {NULL_TAG, OM_ask_tombstone_tag()}) {
            Parms(chained)->SetPoint(lost);
            for (bool flag : {false, true}) EXPECT_FALSE(definition->is_ip_so(flag)) << lost << " " << flag;
        }
        OM_rollback_to_mark(mark);
    }
    // The source reads across parts by its own interpart state as it stands, not
    // by where its parents lie: with both states cleared no definition does.
    {
        const OM_undo_mark_t mark = OM_set_undo_mark();
        SO_set_interpart(linked, false);
        SO_set_interpart(chained, false);
        for (bool flag : {false, true}) EXPECT_FALSE(definition->is_ip_so(flag)) << flag;
        OM_rollback_to_mark(mark);
    }

    int count = 0;
    tag_t* geometry = nullptr;
    tag_t* transforms = nullptr;
    EXPECT_TRUE(MEASURE_traverse_to_geometry(chained, &count, &geometry, &transforms));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(geometry[0], source);
    EXPECT_EQ(transforms[0], frame);
    SM_free(geometry);
    SM_free(transforms);
}
