// The definition role interfaces seen through small implementing classes: a role
// object goes with the object it plays its role for, and only with that one.
#include <gtest/gtest.h>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/ModlUtils_ISoParmDirector.h"
#include "core/ModlUtils_ISoParmLocator.h"
#include "docu/om_table.h"
#include "testsupport/om_classes.h"
#include "testsupport/part.h"
#include "testsupport/entities.h"

using namespace Orvo;
using namespace Orvo::ModlUtils;

namespace {

int g_locatorClassId = 0;
int g_directorClassId = 0;

// A locator that refers to three objects and names the first two as its parents.
class TestLocator : public ISoParmLocator {
public:
    static int& ThisClassId;
    static inline OM::AttributeId refsAttId;

    void ask_location(double location[3]) override { location[0] = location[1] = location[2] = 0.0; }
    bool are_parents_loaded() override { return true; }
    void ask_parents(int* count, tag_t** parents) override {
        *count = 2;
        *parents = static_cast<tag_t*>(SM_alloc(2 * sizeof(tag_t)));
        OM_ask_tags(this, refsAttId, 0, 2, *parents);
    }
    void set_parents(int count, const tag_t* parents) override { OM_set_tags(this, refsAttId, 0, count, parents); }
    bool ask_pending_status() const override { return false; }
    void set_pending_status(bool) override {}

    static tag_t Create(tag_t part, tag_t a, tag_t b, tag_t unrelated) {
        auto* locator = static_cast<TestLocator*>(OM_create_object(g_locatorClassId));
        locator->InitObject(TAG_ask_pointer_of_tag(part));
        const tag_t refs[3] = {a, b, unrelated};
        OM_set_tags(locator, refsAttId, 0, 3, refs);
        return OM_ask_object_tag(locator);
    }

    tag_t m_refs[3];

protected:
    friend struct Docu::ClassAccess;
    TestLocator(int classId, void* omData) : ISoParmLocator(classId, omData) {}
};
int& TestLocator::ThisClassId = g_locatorClassId;

class TestDirector : public ISoParmDirector {
public:
    static int& ThisClassId;
    static inline OM::AttributeId dirAttId;

    void ask_direction(Math::Point3*, Math::Vector3*) override {}
    tag_t ask_director() const override { return OM_ask_tag(this, dirAttId); }
    void set_director(tag_t director) override { OM_set_tag(this, dirAttId, director); }
    bool ask_pending_status() const override { return false; }
    void set_pending_status(bool) override {}

    tag_t m_dir;

protected:
    friend struct Docu::ClassAccess;
    TestDirector(int classId, void* omData) : ISoParmDirector(classId, omData) {}
};
int& TestDirector::ThisClassId = g_directorClassId;

OM::ClassAttributeStruct g_locatorAtts[] = {testsupport::Att(&g_locatorClassId, &TestLocator::refsAttId, "refs", 1,
                                                             OM_FIELD_OFFSET(TestLocator, m_refs), OM::kTypeTag, 3,
                                                             OM::kAttReference)};
OM::ClassAttributeStruct g_directorAtts[] = {testsupport::Att(&g_directorClassId, &TestDirector::dirAttId, "dir", 1,
                                                              OM_FIELD_OFFSET(TestDirector, m_dir), OM::kTypeTag, 0,
                                                              OM::kAttReference)};
OM::ClassRegistrant g_locator("RoleTest::Locator", 0, nullptr, &g_locatorClassId, 1, 0, 1, g_locatorAtts,
                              "Orvo::ModlUtils::ISoParmLocator", "RoleTest", 0, nullptr, 1,
                              Docu::ClassAccess::Create<TestLocator>, Docu::ClassAccess::Size<TestLocator>, nullptr,
                              nullptr);
OM::ClassRegistrant g_director("RoleTest::Director", 0, nullptr, &g_directorClassId, 2, 0, 1, g_directorAtts,
                               "Orvo::ModlUtils::ISoParmDirector", "RoleTest", 0, nullptr, 1,
                               Docu::ClassAccess::Create<TestDirector>, Docu::ClassAccess::Size<TestDirector>, nullptr,
                               nullptr);

using Target = testsupport::TypedEntity<901>;

TEST(RoleInterfaces, LocatorGoesWithAnyOfItsParentsButNotWithAnotherReference) {
    testsupport::ScratchPart scratch("core_roles_a.prt");
    const tag_t part = scratch.Tag();
    for (int which = 0; which < 2; ++which) {
        const tag_t a = Target::Create(part), b = Target::Create(part), other = Target::Create(part);
        const tag_t locator = TestLocator::Create(part, a, b, other);
        EXPECT_EQ(static_cast<ISoParmLocator*>(TAG_ask_pointer_of_tag(locator))->update(), 1);
        OM_delete_object_of_tag(which == 0 ? a : b);
        EXPECT_EQ(TAG_ask_pointer_of_tag(locator), nullptr) << "parent " << which;
    }
    const tag_t a = Target::Create(part), b = Target::Create(part), other = Target::Create(part);
    const tag_t locator = TestLocator::Create(part, a, b, other);
    OM_delete_object_of_tag(other);
    EXPECT_NE(TAG_ask_pointer_of_tag(locator), nullptr);
    EXPECT_EQ(OM_ask_root_object_group(TAG_ask_pointer_of_tag(locator)),
              OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)));
}

TEST(RoleInterfaces, DirectorGoesWithItsDirectorOnly) {
    testsupport::ScratchPart scratch("core_roles_b.prt");
    const tag_t part = scratch.Tag();
    const tag_t direction = Target::Create(part);
    auto* director = static_cast<TestDirector*>(OM_create_object(g_directorClassId));
    director->set_director(direction);
    const tag_t tag = OM_ask_object_tag(director);
    EXPECT_EQ(director->update(), 1);
    OM_delete_object_of_tag(Target::Create(part));  // unrelated: nothing happens
    EXPECT_NE(TAG_ask_pointer_of_tag(tag), nullptr);
    OM_delete_object_of_tag(direction);
    EXPECT_EQ(TAG_ask_pointer_of_tag(tag), nullptr);
}

}  // namespace
