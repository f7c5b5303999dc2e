// The definition role interfaces seen through small implementing classes: a role
// object goes with the object it plays its role for, and only with that one.
#include <gtest/gtest.h>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_moved.h"
#include "core/ModlUtils_ISoParmDirector.h"
#include "core/ModlUtils_ISoParmLocator.h"
#include "core/ModlUtils_ISoParmOffset.h"
#include "core/ModlUtils_ISoParmOperator.h"
#include "core/so_parm_utils.h"
#include "docu/om_table.h"
#include "testsupport/om_classes.h"
#include "testsupport/memory.h"
#include "testsupport/part.h"
#include "testsupport/entities.h"

using namespace Orvo;
using namespace Orvo::ModlUtils;

namespace {

// Nothing in this file assigns these ids. Their addresses go to the attribute tables and
// registrants below, and the tests read them only once they run, after those start-up objects have
// been constructed.
int g_locatorClassId = 0;
int g_directorClassId = 0;

// A locator that refers to three objects and names the first two as its parents.
class TestLocator : public ISoParmLocator {
public:
    static int& ThisClassId;
    // Filled through its address in the attribute table below. The methods reach the stored tags
    // through this id, not through m_refs directly.
    static inline OM::AttributeId refsAttId;

    void ask_location(double location[3]) override { location[0] = location[1] = location[2] = 0.0; }
    bool are_parents_loaded() override { return true; }
    // Reads two of the three stored tags, starting at index 0, so the third is held as a reference
    // but is not named as a parent. The array comes from SM_alloc and passes to the caller, who
    // has to give it back.
    void ask_parents(int* count, tag_t** parents) override {
        *count = 2;
        *parents = static_cast<tag_t*>(SM_alloc(2 * sizeof(tag_t)));
        OM_ask_tags(this, refsAttId, 0, 2, *parents);
    }
    // Writes from index 0, so a count of 2 replaces the parents and leaves the third reference
    // alone, while a count of 3 would replace that one too.
    void set_parents(int count, const tag_t* parents) override { OM_set_tags(this, refsAttId, 0, count, parents); }
    bool ask_pending_status() const override { return false; }
    void set_pending_status(bool) override {}

    // The order of the refs decides their role: a and b land in slots 0 and 1, which ask_parents
    // reports, and unrelated lands in slot 2, which it does not.
    static tag_t Create(tag_t part, tag_t a, tag_t b, tag_t unrelated) {
        auto* locator = static_cast<TestLocator*>(OM_create_object(g_locatorClassId));
        // Initialised with the part's object before any reference is set. The locator test later
        // compares the root object groups of the two.
        locator->InitObject(TAG_ask_pointer_of_tag(part));
        const tag_t refs[3] = {a, b, unrelated};
        OM_set_tags(locator, refsAttId, 0, 3, refs);
        return OM_ask_object_tag(locator);
    }

    // The length has to agree with the 3 in g_locatorAtts, which describes this field to OM by its
    // offset and element count.
    tag_t m_refs[3];

protected:
    // The constructor is protected, so ClassAccess needs friendship for the Create function that
    // is handed to the registrant.
    friend struct Docu::ClassAccess;
    TestLocator(int classId, void* omData) : ISoParmLocator(classId, omData) {}
};
// Binds to the same int whose address the registrant gets, so the class and the global can't show
// different ids.
int& TestLocator::ThisClassId = g_locatorClassId;

class TestDirector : public ISoParmDirector {
public:
    static int& ThisClassId;
    // Two separate attributes, so that a reference in the role and one outside it can be set
    // independently on the same object.
    static inline OM::AttributeId dirAttId, otherAttId;

    void ask_direction(Math::Point3*, Math::Vector3*) override {}
    // Only dirAttId is read here. A tag stored under otherAttId is never reported as the director,
    // which is the difference the director test relies on.
    tag_t ask_director() const override { return OM_ask_tag(this, dirAttId); }
    void set_director(tag_t director) override { OM_set_tag(this, dirAttId, director); }
    bool ask_pending_status() const override { return false; }
    void set_pending_status(bool) override {}

    tag_t m_dir;
    tag_t m_other;  // a reference that plays no role

protected:
    friend struct Docu::ClassAccess;
    TestDirector(int classId, void* omData) : ISoParmDirector(classId, omData) {}
};
int& TestDirector::ThisClassId = g_directorClassId;

// One row covers all three tags: the 3 is the element count of m_refs, where the single-tag fields
// of the other tables have 0.
OM::ClassAttributeStruct g_locatorAtts[] = {testsupport::Att(&g_locatorClassId, &TestLocator::refsAttId, "refs", 1,
                                                             OM_FIELD_OFFSET(TestLocator, m_refs), OM::kTypeTag, 3,
                                                             OM::kAttReference)};
// Both rows are marked kAttReference, so to OM "dir" and "other" are the same kind of reference.
// Only ask_director tells them apart.
OM::ClassAttributeStruct g_directorAtts[] = {
    testsupport::Att(&g_directorClassId, &TestDirector::dirAttId, "dir", 1, OM_FIELD_OFFSET(TestDirector, m_dir),
                     OM::kTypeTag, 0, OM::kAttReference),
    testsupport::Att(&g_directorClassId, &TestDirector::otherAttId, "other", 2, OM_FIELD_OFFSET(TestDirector, m_other),
                     OM::kTypeTag, 0, OM::kAttReference)};
// Defined after its table because objects in one source file are initialised in order of
// definition, and the registrant takes the finished rows. The argument just before the table is
// its number of rows, 1 here and 2 for the other three classes, and has to follow any change to
// the table.
OM::ClassRegistrant g_locator("RoleTest::Locator", 0, nullptr, &g_locatorClassId, 1, 0, 1, g_locatorAtts,
                              "Orvo::ModlUtils::ISoParmLocator", "RoleTest", 0, nullptr, 1,
                              Docu::ClassAccess::Create<TestLocator>, Docu::ClassAccess::Size<TestLocator>, nullptr,
                              nullptr);
// The number after the id's address differs for each class of the "RoleTest" schema: 1 for the
// locator, 2 here, then 3 and 4. A further class needs one of its own.
OM::ClassRegistrant g_director("RoleTest::Director", 0, nullptr, &g_directorClassId, 2, 0, 2, g_directorAtts,
                               "Orvo::ModlUtils::ISoParmDirector", "RoleTest", 0, nullptr, 1,
                               Docu::ClassAccess::Create<TestDirector>, Docu::ClassAccess::Size<TestDirector>, nullptr,
                               nullptr);

// An operator and an offset, each naming one object in its role.
int g_operatorClassId = 0;
int g_offsetClassId = 0;

class TestOperator : public ISoParmOperator {
public:
    static int& ThisClassId;
    static inline OM::AttributeId refAttId, otherAttId;
    // Forwards to ask_operator, so both questions name the object stored under refAttId.
    tag_t ask_operator_geometry() const override { return ask_operator(); }
    tag_t ask_operator() const override { return OM_ask_tag(this, refAttId); }
    void set_operator(tag_t op) override { OM_set_tag(this, refAttId, op); }
    void ask_csys_for_object(double[3], double[9]) const override {}
    bool ask_pending_status() const override { return false; }
    void set_pending_status(bool) override {}
    tag_t m_ref;
    tag_t m_other;  // a reference that plays no role

protected:
    friend struct Docu::ClassAccess;
    TestOperator(int classId, void* omData) : ISoParmOperator(classId, omData) {}
};
int& TestOperator::ThisClassId = g_operatorClassId;

class TestOffset : public ISoParmOffset {
public:
    static int& ThisClassId;
    static inline OM::AttributeId refAttId, otherAttId;
    // This class has no setter for its object, so the test stores the tag with OM_set_tag under
    // refAttId.
    tag_t ask_offset_object() const override { return OM_ask_tag(this, refAttId); }
    void ask_offset_value_for_object(double* value) override { *value = 0.0; }
    void ask_csys_for_offset(double[3], double[9]) override {}
    tag_t m_ref;
    tag_t m_other;  // a reference that plays no role

protected:
    friend struct Docu::ClassAccess;
    TestOffset(int classId, void* omData) : ISoParmOffset(classId, omData) {}
};
int& TestOffset::ThisClassId = g_offsetClassId;

// Same layout as the director's table: attribute 1 holds the object of the role and attribute 2 a
// plain reference.
OM::ClassAttributeStruct g_operatorAtts[] = {
    testsupport::Att(&g_operatorClassId, &TestOperator::refAttId, "ref", 1, OM_FIELD_OFFSET(TestOperator, m_ref),
                     OM::kTypeTag, 0, OM::kAttReference),
    testsupport::Att(&g_operatorClassId, &TestOperator::otherAttId, "other", 2, OM_FIELD_OFFSET(TestOperator, m_other),
                     OM::kTypeTag, 0, OM::kAttReference)};
OM::ClassAttributeStruct g_offsetAtts[] = {
    testsupport::Att(&g_offsetClassId, &TestOffset::refAttId, "ref", 1, OM_FIELD_OFFSET(TestOffset, m_ref),
                     OM::kTypeTag, 0, OM::kAttReference),
    testsupport::Att(&g_offsetClassId, &TestOffset::otherAttId, "other", 2, OM_FIELD_OFFSET(TestOffset, m_other),
                     OM::kTypeTag, 0, OM::kAttReference)};
OM::ClassRegistrant g_operator("RoleTest::Operator", 0, nullptr, &g_operatorClassId, 3, 0, 2, g_operatorAtts,
                               "Orvo::ModlUtils::ISoParmOperator", "RoleTest", 0, nullptr, 1,
                               Docu::ClassAccess::Create<TestOperator>, Docu::ClassAccess::Size<TestOperator>, nullptr,
                               nullptr);
OM::ClassRegistrant g_offset("RoleTest::Offset", 0, nullptr, &g_offsetClassId, 4, 0, 2, g_offsetAtts,
                             "Orvo::ModlUtils::ISoParmOffset", "RoleTest", 0, nullptr, 1,
                             Docu::ClassAccess::Create<TestOffset>, Docu::ClassAccess::Size<TestOffset>, nullptr,
                             nullptr);

using Target = testsupport::TypedEntity<901>;

TEST(RoleInterfaces, LocatorGoesWithAnyOfItsParentsButNotWithAnotherReference) {
    testsupport::ScratchPart scratch("core_roles_a.prt");
    const tag_t part = scratch.Tag();
    // Each round needs new objects, because the locator is expected to be gone once a parent is
    // deleted. Round 0 deletes a and round 1 deletes b, which shows that either parent alone is
    // enough.
    for (int which = 0; which < 2; ++which) {
        const tag_t a = Target::Create(part), b = Target::Create(part), other = Target::Create(part);
        const tag_t locator = TestLocator::Create(part, a, b, other);
        EXPECT_EQ(static_cast<ISoParmLocator*>(TAG_ask_pointer_of_tag(locator))->update(), 1);
        OM_delete_object_of_tag(which == 0 ? a : b);
        // The check goes through the tag, since a pointer to the locator could not be used after
        // deletion. A null answer means the object is gone.
        EXPECT_EQ(TAG_ask_pointer_of_tag(locator), nullptr) << "parent " << which;
    }
    const tag_t a = Target::Create(part), b = Target::Create(part), other = Target::Create(part);
    const tag_t locator = TestLocator::Create(part, a, b, other);
    {
        // The inner block limits the balance to this one deletion, keeping the creation above and
        // the checks below out of the count.
        testsupport::HostMemoryBalance memory;  // the parent list asked is given back
        OM_delete_object_of_tag(other);
    }
    EXPECT_NE(TAG_ask_pointer_of_tag(locator), nullptr);
    // Being alive is not enough: the locator must also still belong to the same root object group
    // as its part.
    EXPECT_EQ(OM_ask_root_object_group(TAG_ask_pointer_of_tag(locator)),
              OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)));
}

TEST(RoleInterfaces, DirectorGoesWithItsDirectorOnly) {
    testsupport::ScratchPart scratch("core_roles_b.prt");
    const tag_t part = scratch.Tag();
    const tag_t direction = Target::Create(part);
    // Created straight from the class id and given no part, unlike the locator. Only the director
    // reference is set before update().
    auto* director = static_cast<TestDirector*>(OM_create_object(g_directorClassId));
    director->set_director(direction);
    const tag_t tag = OM_ask_object_tag(director);
    EXPECT_EQ(director->update(), 1);
    // Created and deleted in one statement, so the director never refers to it. The cases where
    // the director must survive come first, because the last deletion ends it.
    OM_delete_object_of_tag(Target::Create(part));  // unrelated: nothing happens
    EXPECT_NE(TAG_ask_pointer_of_tag(tag), nullptr);
    const tag_t other = Target::Create(part);
    OM_set_tag(director, TestDirector::otherAttId, other);
    OM_delete_object_of_tag(other);  // referred to, but not in the director's role
    EXPECT_NE(TAG_ask_pointer_of_tag(tag), nullptr);
    // The only deletion of an object that ask_director names, and so the only one that may take
    // the director along.
    OM_delete_object_of_tag(direction);
    EXPECT_EQ(TAG_ask_pointer_of_tag(tag), nullptr);
}

// The operator and the offset go with the object of their role, and only with it.
TEST(RoleInterfaces, OperatorAndOffsetGoWithTheirObjectOnly) {
    testsupport::ScratchPart scratch("core_roles_c.prt");
    const tag_t part = scratch.Tag();
    // The ids are read here, at run time, when registration has filled them. Each pass runs the
    // same steps on one of the two classes.
    for (const int classId : {g_operatorClassId, g_offsetClassId}) {
        const tag_t target = Target::Create(part);
        OM::Object* role = OM_create_object(classId);
        // Attribute ids belong to one class, so the id has to be chosen to match the class just
        // created.
        OM_set_tag(role, classId == g_operatorClassId ? TestOperator::refAttId : TestOffset::refAttId, target);
        const tag_t tag = OM_ask_object_tag(role);
        // The cast must name the interface the object was created with, as static_cast checks
        // nothing at run time.
        const int updated = classId == g_operatorClassId ? static_cast<ISoParmOperator*>(role)->update()
                                                         : static_cast<ISoParmOffset*>(role)->update();
        EXPECT_EQ(updated, 1) << classId;
        OM_delete_object_of_tag(Target::Create(part));
        EXPECT_NE(TAG_ask_pointer_of_tag(tag), nullptr) << classId;
        const tag_t other = Target::Create(part);
        OM_set_tag(role, classId == g_operatorClassId ? TestOperator::otherAttId : TestOffset::otherAttId, other);
        OM_delete_object_of_tag(other);  // referred to, but not in the role
        EXPECT_NE(TAG_ask_pointer_of_tag(tag), nullptr) << classId;
        // Comes last for the same reason as in the director test: the role object is expected to
        // vanish with its target.
        OM_delete_object_of_tag(target);
        EXPECT_EQ(TAG_ask_pointer_of_tag(tag), nullptr) << classId;
    }
}

// Objects stored under the old common schema load as the new interfaces; the
// locator keeps the old schema's names and needs no move.
TEST(RoleInterfaces, TheOldCommonSchemaMovesToTheNewInterfaces) {
    // Has to run before the lookups, which expect the moves to be known by then.
    SO_PARM_UTILS_init_module();
    // Each pair is an old class name and its new one. The new name is compared twice below, since
    // the schema is expected to carry the same name as the class.
    const char* const moves[][2] = {{"SO_PARM_UTILS_iDirect", "Orvo::ModlUtils::ISoParmDirector"},
                                    {"SO_PARM_UTILS_iOperator", "Orvo::ModlUtils::ISoParmOperator"},
                                    {"SO_PARM_UTILS_iOffset", "Orvo::ModlUtils::ISoParmOffset"}};
    for (const auto& moved : moves) {
        const char* schema = nullptr;
        const char* to = OM_ask_class_moved_to("SO_PARM_UTILS", moved[0], &schema);
        // ASSERT stops the test at a missing move, before the null name reaches the comparisons.
        ASSERT_NE(to, nullptr) << moved[0];
        EXPECT_STREQ(to, moved[1]);
        EXPECT_STREQ(schema, moved[1]);
    }
    // A null answer means that no move is recorded. The schema isn't wanted here, so null is
    // passed for it.
    EXPECT_EQ(OM_ask_class_moved_to("SO_PARM_UTILS", "SO_PARM_UTILS_iLocate", nullptr), nullptr);
}

}  // namespace
