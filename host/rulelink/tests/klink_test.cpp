// Rule-language links: tokens and the registry of link classes as the start-up
// fills it, instances and their rule values (through a save and load of the
// part), attribute tables, the link base's update, and host-pointer texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bedrock/memory.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "testsupport/errors.h"
#include "testsupport/om_classes.h"
#include "testsupport/paths.h"

namespace {

using Orvo::IM::Instance;
using Orvo::Math::Point3;

// Returns the new part's tag, or NULL_TAG if the call leaves it unset. Each test that makes a part
// closes it itself with PART_close.
tag_t NewPart(const char* name) {
    tag_t part = NULL_TAG;
    PART_create_part(name, PART_UNITS_MM, &part);
    return part;
}

// Tokens are only required to be positive, stable per name and distinct, never a particular
// number, so the test does not depend on which names were asked for earlier in the process. 0
// stands for no token: null and empty names give it, and it has no name in return.
TEST(RuleTokens, NamesKeepTheirTokensAndLinkClassesAreRegisteredByName) {
    const int a = DFK_get_token("zw_point"), b = DFK_get_token("Position");
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(DFK_get_token("zw_point"), a);
    EXPECT_STREQ(DFK_ask_token_name(b), "Position");
    EXPECT_EQ(DFK_get_token(nullptr), 0);
    EXPECT_EQ(DFK_get_token(""), 0);
    EXPECT_EQ(DFK_ask_token_name(0), nullptr);

    // As the library's start-up registers them: both spline classes, one link class.
    const char* const modeling[] = {"solid_modeling|drafting"};
    const char* const gateway[] = {"gateway"};
    // The count 1 is the number of texts in the array, not of applications. The single text of
    // modeling names two applications joined by a bar, and the query for "drafting" below must
    // find 1234 through its second half.
    KLINK_register_class("zw_spline_thru", 1234, 1, modeling);
    KLINK_register_class("zw_spline_cntl", 1234, 1, modeling);
    KLINK_register_class("zw_component", 777, 1, gateway);
    EXPECT_EQ(KLINK_ask_link_class("zw_spline_thru", nullptr), KLINK_ask_link_class("zw_spline_cntl", nullptr));
    EXPECT_EQ(KLINK_ask_link_class("zw_spline_thru", "drafting"), 1234);
    // A registered name asked for under an application it was not registered for gives 0, the same
    // answer as an unknown name, so a caller cannot tell the two cases apart by the result.
    EXPECT_EQ(KLINK_ask_link_class("zw_spline_thru", "gateway"), 0);
    EXPECT_EQ(KLINK_ask_link_class("zw_component", "gateway"), 777);
    EXPECT_EQ(KLINK_ask_link_class("zw_unknown", nullptr), 0);
    // A second registration of a name replaces the first.
    KLINK_register_class("zw_component", 778, 1, gateway);
    EXPECT_EQ(KLINK_ask_link_class("zw_component", nullptr), 778);

    const int thru = DFK_get_token("zw_spline_thru");
    EXPECT_TRUE(KLINK_is_the_same_class(IM_ask_instance_manager(), nullptr, thru, thru));
    // Both spline names lead to link class 1234 and still count as different classes, so sameness
    // cannot be decided by comparing link classes.
    EXPECT_FALSE(KLINK_is_the_same_class(IM_ask_instance_manager(), nullptr, DFK_get_token("zw_spline_cntl"), thru));
}

TEST(RuleInstances, RuleValuesAreHandedOutAsCopiesAndSurviveSaveAndLoad) {
    const std::string file = testsupport::TempPath("rulelink_instances.prt");
    tag_t part = NewPart(file.c_str());
    Instance* instance = IM_create_instance(part, "zw_point");
    EXPECT_EQ(instance->ask_class(), DFK_get_token("zw_point"));
    Orvo::OM::Object* v = IM_create_point_value(Point3{1, 2, 3});
    // The rule is set by name but read back by token. The instance keeps its own copy: v is
    // deleted on the next line, and the reads further down still find the point.
    IM_set_rule_value(instance, "Position", static_cast<Orvo::IM::InstanceValue*>(v));
    OM_delete_object(v);

    const int position = DFK_get_token("Position");
    bool temporary = false;
    auto* got = KLINK_ask_value_of_rule(instance, position, &temporary);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(temporary);
    EXPECT_EQ(got->Kind(), Orvo::IM::kKindPoint);
    auto* point = static_cast<Orvo::IM::PointInstanceValue*>(got);
    EXPECT_EQ(point->GetPoint().y, 2.0);
    point->SetPoint(Point3{9, 9, 9});  // the copy is the caller's
    OM_delete_object(got);
    // ask_rule gives the instance's own value, not a copy. Its x is still 1.0 although the copy
    // was set to 9, and nothing is deleted here because the value stays the instance's.
    EXPECT_EQ(static_cast<const Orvo::IM::PointInstanceValue*>(instance->ask_rule(position))->GetPoint().x, 1.0);
    EXPECT_EQ(KLINK_ask_value_of_rule(instance, DFK_get_token("Radius"), &temporary), nullptr);
    // The flag was left true by the earlier call, so false here shows that it is written even when
    // the rule has no value and null is returned.
    EXPECT_FALSE(temporary);

    // A new value replaces the former one, which goes.
    const std::size_t objects = OM_ask_object_count();
    auto* n = IM_create_number_value(4.5);
    IM_set_rule_value(instance, "Position", n);
    OM_delete_object(n);
    // The count was taken while the instance held its point. Creating n adds one, the stored copy
    // adds one, the replaced point and the deleted n take away one each, so the net change is 0. A
    // former value left behind would make it one higher.
    EXPECT_EQ(OM_ask_object_count(), objects);
    EXPECT_EQ(instance->ask_rule(position)->Kind(), Orvo::IM::kKindNumber);

    PART_save(part, nullptr);
    PART_close(part);
    tag_t loaded = PART_open(file.c_str());
    Instance* back = nullptr;
    tag_t* members = nullptr;
    // The instance pointer from before the close must not be used again, and this instance has no
    // name to look it up by, so it is searched for among the objects of the loaded part.
    const int count = OM_ask_root_object_group_members(OM_ask_root_object_group(TAG_ask_pointer_of_tag(loaded)),
                                                       &members);
    for (int i = 0; i < count; ++i)
        if (Orvo::OM::Object* o = TAG_ask_pointer_of_tag(members[i]); o->GetClassId() == IM_InstanceClassId)
            back = static_cast<Instance*>(o);
    // Only the array of tags is the caller's to free; the objects they name stay with the part.
    SM_free(members);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->ask_class_name(), "zw_point");
    // The token taken before the save still fits after the load, because it belongs to the rule's
    // name and not to the part.
    auto* number = static_cast<const Orvo::IM::NumberInstanceValue*>(back->ask_rule(position));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetValue(), 4.5);
    PART_close(loaded);
    std::remove(file.c_str());

    EXPECT_NE(testsupport::CodeOf([] { IM_create_instance(NULL_TAG, "zw_point"); }), 0);
}

// Both parts hold an instance with the same class and name, so only the pair of part and name
// token can tell them apart. The unnamed instance is made first so that a lookup returning simply
// the first instance of the part would fail.
TEST(RuleInstances, NamedInstancesAreFoundByTheirPartAndNameAndLearnOfChangedAttributes) {
    const std::string file = testsupport::TempPath("rulelink_root.prt");
    const std::string otherFile = testsupport::TempPath("rulelink_root_other.prt");
    tag_t part = NewPart(file.c_str());
    tag_t other = NewPart(otherFile.c_str());
    IM_create_instance(part, "zw_point");  // unnamed
    Instance* root = IM_create_instance(part, "root_class", "root");
    Instance* otherRoot = IM_create_instance(other, "root_class", "root");
    const int rootToken = DFK_get_token("root");
    auto* manager = IM_ask_instance_manager();
    EXPECT_EQ(manager->AskInstance(part, rootToken), root);
    EXPECT_EQ(manager->AskInstance(other, rootToken), otherRoot);
    EXPECT_EQ(manager->AskInstance(part, DFK_get_token("leaf")), nullptr);
    EXPECT_EQ(manager->AskInstance(NULL_TAG, rootToken), nullptr);

    root->attribute_changed(DFK_get_token("p3"), true, true);
    root->attribute_changed(DFK_get_token("p4"), true, true);
    // The changed attributes are kept per instance, in the order they were reported.
    EXPECT_EQ(root->ask_changed_attributes(), (std::vector<int>{DFK_get_token("p3"), DFK_get_token("p4")}));
    EXPECT_TRUE(otherRoot->ask_changed_attributes().empty());

    // The name is kept with the part.
    PART_save(part, nullptr);
    PART_close(part);
    tag_t loaded = PART_open(file.c_str());
    // The manager finds the instance by name straight after the load, with no registration by the
    // test.
    Instance* back = manager->AskInstance(loaded, rootToken);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->ask_class_name(), "root_class");
    PART_close(loaded);
    PART_close(other);
    std::remove(file.c_str());
    std::remove(otherFile.c_str());
}

// A table of one point attribute, read from and written to a test position.
Point3 g_position{1, 2, 3};
// Both tokens stay 0 until KLINK_ask_attributes fills them through the addresses in the rows, so
// that call has to come before any query that uses them.
int g_positionToken = 0, g_nameToken = 0;
// The cast has no check of its own. It relies on the kind in the table row having been compared
// with the value's kind before the reader is called.
int ReadPosition(Orvo::OM::Object*, Orvo::IM::InstanceValue* value) {
    static_cast<Orvo::IM::PointInstanceValue*>(value)->SetPoint(g_position);
    return 0;
}
int WritePosition(Orvo::OM::Object*, Orvo::IM::InstanceValue* value) {
    g_position = static_cast<Orvo::IM::PointInstanceValue*>(value)->GetPoint();
    return 0;
}
// Each row gives the attribute's name, where its token is stored, its value kind, its reader and
// its writer. Without a writer the attribute is read-only, which the second row is there to show.
KLINK_attribute_s g_rows[] = {
    {"Position", &g_positionToken, Orvo::IM::kKindPoint, ReadPosition, WritePosition},
    {"Name_Only", &g_nameToken, Orvo::IM::kKindNumber, nullptr, nullptr},
};
// The 2 is the number of rows and has to change together with g_rows.
KLINK_class_t g_table{0, 2, g_rows};

TEST(RuleTables, AttributesAreAppendedAndReadAndWrittenThroughTheirRows) {
    // The lists start with one entry of the caller's, so appending two rows must give 3 and leave
    // 99 in front. They come from SM_alloc and are passed by address because the call has to
    // enlarge them, and the caller frees the results.
    int count = 1;
    int* tokens = static_cast<int*>(SM_alloc(sizeof(int)));
    int* kinds = static_cast<int*>(SM_alloc(sizeof(int)));
    tokens[0] = 99;
    kinds[0] = 4;
    KLINK_ask_attributes(&g_table, &count, &tokens, &kinds);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(tokens[0], 99);
    EXPECT_EQ(tokens[1], DFK_get_token("Position"));
    EXPECT_EQ(g_positionToken, tokens[1]);
    EXPECT_EQ(kinds[1], Orvo::IM::kKindPoint);
    EXPECT_EQ(kinds[2], Orvo::IM::kKindNumber);
    SM_free(tokens);
    SM_free(kinds);

    tag_t part = NewPart("rulelink_tables.prt");
    Orvo::OM::Object* host = TAG_ask_pointer_of_tag(part);
    auto* point = IM_create_point_value(Point3{});
    bool handled = false;
    EXPECT_EQ(KLINK_ask_attribute_value(&g_table, host, g_positionToken, point, &handled), 0);
    EXPECT_TRUE(handled);
    EXPECT_EQ(point->GetPoint().z, 3.0);
    point->SetPoint(Point3{7, 8, 9});
    EXPECT_EQ(KLINK_set_attribute_value(&g_table, host, g_positionToken, point, &handled), 0);
    EXPECT_EQ(g_position.x, 7.0);
    // Not the table's attribute: not handled, for the caller's base to answer.
    EXPECT_EQ(KLINK_ask_attribute_value(&g_table, host, DFK_get_token("Color"), point, &handled), 0);
    // The result code is 0 here too, so a caller must look at handled to know whether the value
    // was filled.
    EXPECT_FALSE(handled);
    // A value of the wrong kind, an attribute without writer, missing arguments.
    EXPECT_EQ(KLINK_ask_attribute_value(&g_table, host, g_nameToken, point, &handled), KLINK_ERR_wrong_kind);
    // The attribute is the table's, so a refusal still counts as handled and must not be passed on
    // to a base. The row has no reader either, yet the wrong kind is what gets reported.
    EXPECT_TRUE(handled);
    auto* number = IM_create_number_value(1);
    // The number has the kind the row asks for, so the missing writer is the only reason left for
    // the refusal.
    EXPECT_EQ(KLINK_set_attribute_value(&g_table, host, g_nameToken, number, &handled), KLINK_ERR_read_only);
    EXPECT_EQ(KLINK_ask_attribute_value(&g_table, nullptr, g_positionToken, point, &handled), KLINK_ERR_bad_argument);
    OM_delete_object(point);
    OM_delete_object(number);
    PART_close(part);
}

// A link class of the test: its host object is another instance in the part.
int TestLinkClassId = 0;
// Counts the host objects made by TestLink; the test resets it before it starts counting.
int g_created = 0;
class TestLink : public Orvo::KLINK {
public:
    // A reference to the same int whose address the registrant below receives, so the class and
    // its registration share one id.
    static int& ThisClassId;
    // Makes the host object in the part of the link's own instance, found through the instance's
    // tag, so that both live and close together.
    Orvo::OM::Object* create_zw_object() override {
        ++g_created;
        auto* instance = static_cast<Instance*>(ask_im_object());
        return IM_create_instance(PART_ask_part_of_object(OM_ask_object_tag(instance)), "host_object");
    }

protected:
    // The constructor is protected, and the registrant creates objects through ClassAccess, which
    // therefore needs this friendship.
    friend struct Orvo::Docu::ClassAccess;
    TestLink(int c, void* d) : Orvo::KLINK(c, d) {}
};
int& TestLink::ThisClassId = TestLinkClassId;
int BareLinkClassId = 0;
// Leaves create_zw_object as the base has it, to show what happens when a link class cannot make
// its host object.
class BareLink : public Orvo::KLINK {
public:
    static int& ThisClassId;

protected:
    friend struct Orvo::Docu::ClassAccess;
    BareLink(int c, void* d) : Orvo::KLINK(c, d) {}
};
int& BareLink::ThisClassId = BareLinkClassId;
const char* const kLinkSchema[] = {"TestLinks"};
// Being a global, the registrant is constructed before the tests run, so the class id can be used
// by the time an object is created from it.
Orvo::OM::ClassRegistrant g_testLink("Test::TestLink", 0, nullptr, &TestLinkClassId, 100, 0, 0, nullptr, "Orvo::KLINK",
                                     "Test::TestLinks", 1, kLinkSchema, 1, Orvo::Docu::ClassAccess::Create<TestLink>,
                                     Orvo::Docu::ClassAccess::Size<TestLink>, nullptr, nullptr);
Orvo::OM::ClassRegistrant g_bareLink("Test::BareLink", 0, nullptr, &BareLinkClassId, 200, 0, 0, nullptr, "Orvo::KLINK",
                                     "Test::TestLinks", 1, kLinkSchema, 1, Orvo::Docu::ClassAccess::Create<BareLink>,
                                     Orvo::Docu::ClassAccess::Size<BareLink>, nullptr, nullptr);

TEST(RuleLinks, TheHostObjectIsMadeOnceUnlessTheLinkIsReadOnlyOrItsTypeChanged) {
    tag_t part = NewPart("rulelink_links.prt");
    Instance* instance = IM_create_instance(part, "zw_point");
    auto* link = static_cast<TestLink*>(Orvo::OM::ObjectFactory::CreateObject(TestLinkClassId, 1, nullptr));
    link->initialize(instance);
    EXPECT_EQ(OM_ask_root_object_group(link), OM_ask_root_object_group(instance));  // joins the part
    EXPECT_EQ(link->ask_im_object(), instance);
    EXPECT_EQ(link->ask_object_in_part(instance), TAG_ask_pointer_of_tag(part));
    // This query only reports the host object and must not make one, unlike ask_zw_object further
    // down.
    EXPECT_EQ(link->ask_zw_object_no_update(), nullptr);

    // Read-only: nothing is made.
    g_created = 0;
    link->set_read_only(true);
    EXPECT_TRUE(KLINK_is_read_only(link));
    // A read-only link reports its update as done although nothing was made, while a changed type
    // or a missing instance gives kUpdateResultNone below.
    EXPECT_EQ(link->klink_update(), Orvo::OM::kUpdateResultDone);
    EXPECT_EQ(g_created, 0);
    link->set_read_only(false);
    Orvo::OM::Object* host = link->ask_zw_object();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(link->ask_zw_object(), host);
    EXPECT_EQ(g_created, 1);
    // The host object finds its link; the instance (which the link also refers to) does not.
    EXPECT_EQ(KLINK_ask_klink_of_object(OM_ask_object_tag(host)), link);
    EXPECT_EQ(KLINK_ask_klink_of_object(OM_ask_object_tag(instance)), nullptr);

    // The instance changed its class: the link makes nothing any more.
    OM_set_string(instance, Instance::classNameAttId, "zw_line");
    EXPECT_TRUE(link->change_type());
    // With the old host object still referenced, an unchanged count would prove nothing. Clearing
    // the reference leaves the changed type as the reason why no new one is made.
    OM_set_tag(link, Orvo::KLINK::zw_objectAttId, NULL_TAG);
    EXPECT_EQ(link->klink_update(), Orvo::OM::kUpdateResultNone);
    EXPECT_EQ(g_created, 1);
    // Without instance there is nothing to update.
    link->init_klink(nullptr, nullptr);
    EXPECT_EQ(link->klink_update(), Orvo::OM::kUpdateResultNone);

    // A link class that cannot make its host object says so.
    auto* bare = static_cast<BareLink*>(Orvo::OM::ObjectFactory::CreateObject(BareLinkClassId, 1, nullptr));
    bare->initialize(IM_create_instance(part, "zw_point"));
    EXPECT_EQ(testsupport::CodeOf([&] { bare->ask_zw_object(); }), Orvo::Error::kAbstractMethodCode);

    auto* a = IM_create_point_value(Point3{1, 2, 3});
    auto* b = IM_create_point_value(Point3{1, 2, 3 + 1e-12});
    auto* c = IM_create_vector_value(Orvo::Math::Vector3{1, 2, 3});
    // Equality has a tolerance: a difference of 1e-12 in z passes, one of 0.1 does not. The kind
    // counts as well, so a vector with the same three numbers differs from the point.
    EXPECT_TRUE(link->is_equal(0, a, b));
    EXPECT_FALSE(link->is_equal(0, a, c));
    b->SetPoint(Point3{1, 2, 3.1});
    EXPECT_FALSE(link->is_equal(0, a, b));
    for (Orvo::OM::Object* o :
         {static_cast<Orvo::OM::Object*>(a), static_cast<Orvo::OM::Object*>(b), static_cast<Orvo::OM::Object*>(c)})
        OM_delete_object(o);
    PART_close(part);
}

// The part's name contains a quote on purpose, so that the text with the part in it has to escape
// it.
TEST(RuleTexts, HostPointerTextsNameTheObjectAndItsPartWhenAcross) {
    tag_t part = NewPart("rule\"texts.prt");
    tag_t instance = OM_ask_object_tag(IM_create_instance(part, "zw_point"));
    char* same = KQ_get_hostpointer_rule_text(instance, false);
    EXPECT_EQ(std::string(same), "HostPointer(" + std::to_string(instance) + ")");
    SM_free(same);
    char* across = KQ_get_hostpointer_rule_text(instance, true);
    // For a tag of 57 the expected text reads HostPointer("rule\"texts.prt", 57), with one
    // backslash before the inner quote.
    EXPECT_EQ(std::string(across), "HostPointer(\"rule\\\"texts.prt\", " + std::to_string(instance) + ")");
    SM_free(across);
    PART_close(part);
    // The tag is kept as a plain number, so it can still be passed after the part is closed; it
    // names no object then, and the answer is null instead of a text.
    EXPECT_EQ(KQ_get_hostpointer_rule_text(instance, false), nullptr);
}

}  // namespace

TEST(RuleValues, AnglesAndAxesAreReadFromTheirRules) {
    const tag_t part = NewPart(testsupport::TempPath("rule_values.prt").c_str());
    Instance* instance = IM_create_instance(part, "zw_arc");
    // Takes over the value it is given: the instance stores a copy, so the value is deleted at
    // once and callers can create it in the argument.
    auto set = [&](const char* rule, Orvo::IM::InstanceValue* value) {
        IM_set_rule_value(instance, rule, value);
        OM_delete_object(value);
    };
    const int start = DFK_get_token("Start_Angle"), end = DFK_get_token("End_Angle");
    // The angles start at -1 so that the zeros after a failed call show that the outputs were
    // written.
    double a = -1, b = -1, m[9];

    // Missing and wrong-kind rules fail and leave zeros (an identity matrix).
    EXPECT_EQ(KLINK_ask_angles_of_rules(instance, start, end, &a, &b), KLINK_ERR_no_value);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(KLINK_ask_angles_of_rules(nullptr, start, end, &a, &b), KLINK_ERR_bad_argument);
    set("Start_Angle", IM_create_number_value(30.0));
    set("End_Angle", IM_create_vector_value({1, 0, 0}));
    // The start angle is valid by now; one rule of the wrong kind is enough to fail the whole
    // call.
    EXPECT_EQ(KLINK_ask_angles_of_rules(instance, start, end, &a, &b), KLINK_ERR_wrong_kind);
    set("End_Angle", IM_create_number_value(400.0));
    ASSERT_EQ(KLINK_ask_angles_of_rules(instance, start, end, &a, &b), 0);
    EXPECT_EQ(a, 30.0);  // degrees, as the rules hold them
    // An angle beyond a full turn is passed on as it is, not reduced to 40.
    EXPECT_EQ(b, 400.0);

    EXPECT_EQ(KLINK_ask_matrix_of_rules(instance, m), KLINK_ERR_no_value);
    EXPECT_EQ(m[0], 1.0);
    // Axes that are neither unit nor perpendicular still make a right-handed frame
    // with X along the X rule and Y in the plane of both.
    set("X_Axis", IM_create_vector_value({0, 2, 0}));
    set("Y_Axis", IM_create_vector_value({1, 1, 0}));
    ASSERT_EQ(KLINK_ask_matrix_of_rules(instance, m), 0);
    // The rows are X, Y and Z. X is (0, 2, 0) made unit: (0, 1, 0). Y is (1, 1, 0) without its
    // part along X: (1, 0, 0). Z is X cross Y: (0, 0, -1).
    const double expected[9] = {0, 1, 0, 1, 0, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[i], 1e-15) << i;
    set("Y_Axis", IM_create_vector_value({0, -3, 0}));
    // The Y rule now runs opposite to X, so nothing perpendicular is left to build Y from. The
    // element checked next was 0 in the former matrix, so 1 shows that the identity replaced it.
    EXPECT_EQ(KLINK_ask_matrix_of_rules(instance, m), KLINK_ERR_degenerate);
    EXPECT_EQ(m[4], 1.0);
    PART_close(part);
}
