// The rule links of points and conics: their rule-language classes, the point
// made from an instance's "Position" through the point family's services (and
// the instances it refuses), and the conic links, which make their entity and
// list their attributes through the family's services once installed and make
// nothing before.
#include <gtest/gtest.h>

#include "bedrock/memory.h"
#include "core/KLINK_geom.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "core/klink_services.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "frames/csystem.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "instances/context.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"

using namespace Orvo;

namespace {

// Each test gets its own fixture object from gtest and with it a new part, so the entity counts of
// one test do not carry over to the next. The services set per link class are not part of the
// fixture: a test that replaces them has to put them back itself.
class PointAndConicLinks : public ::testing::Test {
protected:
    // The start-up returns at once when it has already run in this program, so this suite can
    // share a test program with others that call it too.
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    // The part member is built before SetUp runs, so its tag can be used here. The work part
    // matters beyond the instances: StandInEntity makes its point in whatever part is the work
    // part.
    void SetUp() override {
        CONTEXT_set_root_part_quiet(part.Tag());
        CONTEXT_set_work_part(part.Tag());
    }
    // Counts the points of the fixture's part only. The tests compare it before and after a
    // creation.
    int Points() { return testsupport::CountOfType(part.Tag(), ES_POINT_TYPE); }

    testsupport::ScratchPart part{"klink_point_conic.prt"};
};

// Every geometry class serves solid modelling and drafting, not the gateway.
TEST_F(PointAndConicLinks, RuleClassesNameTheirLinkClasses) {
    // The mapping is many to one: both spline classes lead to the B-curve link, so nine rule
    // classes give eight link classes.
    const std::pair<const char*, int> classes[] = {
        {"zw_point", KLINK_pointClassId},         {"zw_line", KLINK_lineClassId},
        {"zw_arc", KLINK_arcClassId},             {"zw_ellipse", KLINK_ellipseClassId},
        {"zw_parabola", KLINK_parabolaClassId},   {"zw_hyperbola", KLINK_hyperbolaClassId},
        {"zw_spline_thru", KLINK_bcurveClassId},  {"zw_spline_cntl", KLINK_bcurveClassId},
        {"zw_csystem", KLINK_csystemClassId},
    };
    for (const auto& [name, id] : classes) {
        EXPECT_EQ(KLINK_ask_link_class(name, "solid_modeling"), id) << name;
        EXPECT_EQ(KLINK_ask_link_class(name, "drafting"), id) << name;
        // An answer of 0 means that the application has no link class for this rule class.
        EXPECT_EQ(KLINK_ask_link_class(name, "gateway"), 0) << name;
        EXPECT_TRUE(OM::IsSubClass(id, KLINK_geomClassId)) << name;
    }
}

// The line, arc and coordinate-system links list their family's attributes.
TEST_F(PointAndConicLinks, LineArcAndCsystemLinksListTheirFamilysAttributes) {
    const struct {
        const char* ruleClass;
        KLINK* link;
        void (*family)(int*, int**, int**);
    } cases[] = {
        {"zw_line", KLINK_lineFactory::klink_line(IM_create_instance(part.Tag(), "zw_line"), nullptr),
         LINE_ask_kbe_attributes},
        {"zw_arc", KLINK_arcFactory::klink_arc(IM_create_instance(part.Tag(), "zw_arc"), nullptr),
         ARC_ask_kbe_attributes},
        {"zw_csystem", KLINK_csystemFactory::klink_csystem(IM_create_instance(part.Tag(), "zw_csystem"), nullptr),
         CSYSTEM_ask_kbe_attributes},
    };
    for (const auto& c : cases) {
        // The counts start at zero because a lister may add to the count instead of setting it, as
        // TwoAttributes below does.
        int count = 0, expected = 0;
        int *tokens = nullptr, *kinds = nullptr, *expectedTokens = nullptr, *expectedKinds = nullptr;
        c.link->ask_kbe_attributes(&count, &tokens, &kinds);
        c.family(&expected, &expectedTokens, &expectedKinds);
        // Without this check two empty lists would agree and the comparison would prove nothing.
        EXPECT_GT(expected, 0) << c.ruleClass;
        // This has to stop the test on a difference, because the loop indexes both lists by the
        // one count.
        ASSERT_EQ(count, expected) << c.ruleClass;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(tokens[i], expectedTokens[i]) << c.ruleClass << " " << i;
            EXPECT_EQ(kinds[i], expectedKinds[i]) << c.ruleClass << " " << i;
        }
        // The link and the family each hand out their own pair of arrays, and the caller frees all
        // four.
        SM_free(tokens);
        SM_free(kinds);
        SM_free(expectedTokens);
        SM_free(expectedKinds);
    }
}

// The point family's services make a plain point at the instance's position in
// the instance's part and list the one "Position" attribute.
TEST_F(PointAndConicLinks, APointLinkMakesThePointOfItsPosition) {
    IM::Instance* instance = IM_create_instance(part.Tag(), "zw_point");
    IM::PointInstanceValue* position = IM_create_point_value({3, 4, 5});
    IM_set_rule_value(instance, "Position", position);
    // The value object is deleted before the link is even made, yet the point must still come out
    // at 3, 4, 5. The instance therefore must not depend on the caller's object once the rule is
    // set.
    OM_delete_object(position);
    KLINK_point* link = KLINK_pointFactory::klink_point(instance, nullptr);
    EXPECT_EQ(link->ask_im_object(), instance);

    const int before = Points();
    OM::Object* made = link->create_zw_object();
    ASSERT_NE(made, nullptr);
    const tag_t point = OM_ask_object_tag(made);
    EXPECT_EQ(RM_ask_entity_type(point), ES_POINT_TYPE);
    EXPECT_EQ(Points(), before + 1);
    double at[3];
    ES_ask_coordinates_of_point(point, at);
    // The tolerance is zero: the coordinates are whole numbers that a double holds exactly, and
    // they must arrive unchanged.
    testsupport::ExpectNear3(at, 3, 4, 5, 0.0);

    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    link->ask_kbe_attributes(&count, &tokens, &kinds);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(tokens[0], DFK_get_token("Position"));
    EXPECT_EQ(kinds[0], IM::kKindPoint);
    SM_free(tokens);
    SM_free(kinds);

    // An instance without a position, or with a position that is no point, makes nothing.
    KLINK_point* empty = KLINK_pointFactory::klink_point(IM_create_instance(part.Tag(), "zw_point"), nullptr);
    EXPECT_EQ(testsupport::CodeOf([&] { empty->create_zw_object(); }), KLINK_ERR_no_value);
    IM::Instance* wrong = IM_create_instance(part.Tag(), "zw_point");
    // The rule name is right and only the kind of value is wrong, which sets this case apart from
    // the missing value above by its error code.
    IM::NumberInstanceValue* number = IM_create_number_value(2.0);
    IM_set_rule_value(wrong, "Position", number);
    OM_delete_object(number);
    KLINK_point* wrongLink = KLINK_pointFactory::klink_point(wrong, nullptr);
    EXPECT_EQ(testsupport::CodeOf([&] { wrongLink->create_zw_object(); }), KLINK_ERR_wrong_kind);
    // Only the first link added a point, so the two refused creations left none behind.
    EXPECT_EQ(Points(), before + 1);
}

// The line and arc links make their family's entity from the instance's rules.
TEST_F(PointAndConicLinks, LineAndArcLinksMakeTheirFamilysEntity) {
    // These three helpers follow the same order: make the value, set it under the rule's name,
    // then delete the caller's object.
    const auto setPoint = [](IM::Instance* instance, const char* rule, const Math::Point3& at) {
        IM::PointInstanceValue* value = IM_create_point_value(at);
        IM_set_rule_value(instance, rule, value);
        OM_delete_object(value);
    };
    const auto setVector = [](IM::Instance* instance, const char* rule, const Math::Vector3& along) {
        IM::VectorInstanceValue* value = IM_create_vector_value(along);
        IM_set_rule_value(instance, rule, value);
        OM_delete_object(value);
    };
    const auto setNumber = [](IM::Instance* instance, const char* rule, double number) {
        IM::NumberInstanceValue* value = IM_create_number_value(number);
        IM_set_rule_value(instance, rule, value);
        OM_delete_object(value);
    };
    IM::Instance* line = IM_create_instance(part.Tag(), "zw_line");
    setPoint(line, "Start_Point", {0, 0, 0});
    setPoint(line, "End_Point", {1, 0, 0});
    IM::Instance* arc = IM_create_instance(part.Tag(), "zw_arc");
    setNumber(arc, "Radius", 2.0);
    setNumber(arc, "Start_Angle", 0.0);
    setNumber(arc, "End_Angle", 90.0);
    setPoint(arc, "Center", {0, 0, 0});
    setVector(arc, "X_Axis", {1, 0, 0});
    setVector(arc, "Y_Axis", {0, 1, 0});
    // The links are made after the rules are set. Only the type of the resulting entity is
    // compared, not its geometry.
    const struct {
        KLINK* link;
        int type;
    } cases[] = {
        {KLINK_lineFactory::klink_line(line, nullptr), ES_LINE_TYPE},
        {KLINK_arcFactory::klink_arc(arc, nullptr), ES_ARC_TYPE},
    };
    for (const auto& c : cases) {
        OM::Object* made = c.link->create_zw_object();
        ASSERT_NE(made, nullptr) << c.type;
        const tag_t entity = OM_ask_object_tag(made);
        // The tag must belong to an entity before its entity type is asked for.
        ASSERT_TRUE(RM_is_entity(entity)) << c.type;
        EXPECT_EQ(RM_ask_entity_type(entity), c.type);
    }
}

// A stand-in conic family: the link it was asked for, and two attributes.
KLINK* g_asked = nullptr;
// A point is enough as the entity for any conic, since the test looks only at whether something
// came back and which link was passed in.
OM::Object* StandInEntity(KLINK* link) {
    g_asked = link;
    tag_t point = NULL_TAG;
    const double origin[3] = {0, 0, 0};
    ES_create_point_in_part(CONTEXT_ask_work_part(), origin, &point);
    return TAG_ask_pointer_of_tag(point);
}
// These arrays are static, so a list that points to them must not be given to SM_free.
int g_tokens[2], g_kinds[2];
// Adds to the count but replaces the array pointers, so a caller starting from 0 gets 2, and one
// starting from 2 would get 4.
void TwoAttributes(int* count, int** tokens, int** kinds) {
    *count += 2;
    *tokens = g_tokens;
    *kinds = g_kinds;
}
const KLINK_family_services_s kStandIn{&StandInEntity, &TwoAttributes};
// The creator is present and only the lister is null.
const KLINK_family_services_s kNoAttributes{&StandInEntity, nullptr};

TEST_F(PointAndConicLinks, ConicLinksUseTheirFamilyOnceInstalled) {
    // The lambdas capture nothing, so they convert to plain function pointers, and their KLINK*
    // return type lets one loop handle the three factories.
    const struct {
        int classId;
        KLINK* (*make)(IM::Instance*);
        const char* ruleClass;
    } links[] = {
        {KLINK_ellipseClassId,
         [](IM::Instance* i) -> KLINK* { return KLINK_ellipseFactory::klink_ellipse(i, nullptr); }, "zw_ellipse"},
        {KLINK_parabolaClassId,
         [](IM::Instance* i) -> KLINK* { return KLINK_parabolaFactory::klink_parabola(i, nullptr); }, "zw_parabola"},
        {KLINK_hyperbolaClassId,
         [](IM::Instance* i) -> KLINK* { return KLINK_hyperbolaFactory::klink_hyperbola(i, nullptr); }, "zw_hyperbola"},
    };
    for (const auto& l : links) {
        KLINK* link = l.make(IM_create_instance(part.Tag(), l.ruleClass));
        // Setting null returns the services that were installed until now, which are kept for the
        // end of the pass.
        const KLINK_family_services_s* before = KLINK_set_family_services(l.classId, nullptr);
        // One count serves all three listings. It has to stay 0 through the first two for the
        // third to end at 0 + 2 = 2.
        int count = 0;
        int *tokens = nullptr, *kinds = nullptr;
        link->ask_kbe_attributes(&count, &tokens, &kinds);
        EXPECT_EQ(count, 0) << l.ruleClass;
        // With no services installed, creation ends in an error code and not in a null result.
        EXPECT_EQ(testsupport::CodeOf([&] { link->create_zw_object(); }), 580203) << l.ruleClass;

        // A family that lists no attributes leaves the list empty.
        KLINK_set_family_services(l.classId, &kNoAttributes);
        link->ask_kbe_attributes(&count, &tokens, &kinds);
        EXPECT_EQ(count, 0) << l.ruleClass;

        KLINK_set_family_services(l.classId, &kStandIn);
        link->ask_kbe_attributes(&count, &tokens, &kinds);
        EXPECT_EQ(count, 2) << l.ruleClass;
        // The addresses are compared, not the contents: the link must pass on the family's arrays
        // themselves.
        EXPECT_EQ(tokens, g_tokens) << l.ruleClass;
        EXPECT_EQ(kinds, g_kinds) << l.ruleClass;
        // Cleared so that a link recorded in an earlier pass cannot satisfy the check below.
        g_asked = nullptr;
        EXPECT_NE(link->create_zw_object(), nullptr) << l.ruleClass;
        EXPECT_EQ(g_asked, link) << l.ruleClass;
        KLINK_set_family_services(l.classId, before);
    }
}

}  // namespace
