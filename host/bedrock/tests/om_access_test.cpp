// Object manager: registration, typed access, index and class errors, tag
// conversion, sub-objects, references, sets, tag maps and groups.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>

#include <cstring>
#include <functional>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_describe.h"
#include "bedrock/om_undo.h"
#include "om_test_classes.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"

using namespace omtest;
using testsupport::CodeOf;
using testsupport::TextOf;

TEST(OmRegistration, BindsIdsAndAttributesAndResolvesSuperclassesInAnyOrder) {
    EXPECT_GT(ThingClassId, 0);
    EXPECT_GT(DerivedClassId, 0);
    EXPECT_EQ(Thing::countAttId.classId, static_cast<std::uint32_t>(ThingClassId));
    EXPECT_EQ(Thing::countAttId.offset, OM_FIELD_OFFSET(Thing, count));
    EXPECT_EQ(Thing::noteAttId.offset, kOptionalFieldOffset);
    EXPECT_STREQ(OM_ask_class_name(ThingClassId), "Test::Thing");
    EXPECT_EQ(OM_lookup_class("THING"), ThingClassId);
    EXPECT_TRUE(IsSubClass(DerivedClassId, ThingClassId));
    EXPECT_TRUE(IsSubClass(DerivedClassId, TaggedObjectClassId));
    EXPECT_TRUE(IsSubClass(ParmsClassId, SubObjectClassId));
    EXPECT_FALSE(IsSubClass(ThingClassId, DerivedClassId));
    EXPECT_FALSE(IsSubClass(ParmsClassId, TaggedObjectClassId));
    EXPECT_EQ(OM_ask_superclass(DerivedClassId), ThingClassId);
    AttributeId null;
    EXPECT_EQ(null.classId, 0u);
    EXPECT_EQ(null.slot, 0xFFFFFFFFu);
    EXPECT_EQ(null.offset, 0xFFFFFFFFu);
}

TEST(OmRegistration, RefusesInconsistentTables) {
    static ClassAttributeStruct dup[2] = {Att(nullptr, nullptr, "a", 101, 16, kTypeInt, 0, 0),
                                          Att(nullptr, nullptr, "b", 101, 20, kTypeInt, 0, 0)};
    int id = 0;
    EXPECT_EQ(CodeOf([&] {
                  ClassRegistrant r("Test::Dup", 0, nullptr, &id, 100, 0, 2, dup, "Orvo::OM::TaggedObject", "S", 0,
                                    nullptr, 1, Thing::Create, Thing::Size, nullptr, nullptr);
              }),
              kRegistrationError);
    EXPECT_EQ(CodeOf([&] {
                  ClassRegistrant r("Test::Thing", 0, nullptr, &id, 100, 0, 0, nullptr, "Orvo::OM::TaggedObject", "S",
                                    0, nullptr, 1, Thing::Create, Thing::Size, nullptr, nullptr);
              }),
              kRegistrationError);
    static ClassAttributeStruct untyped[1] = {Att(nullptr, nullptr, "u", 101, 16, 99, 0, 0)};
    EXPECT_EQ(CodeOf([&] {
                  ClassRegistrant r("Test::Untyped", 0, nullptr, &id, 100, 0, 1, untyped, "Orvo::OM::TaggedObject",
                                    "S", 0, nullptr, 1, Thing::Create, Thing::Size, nullptr, nullptr);
              }),
              kRegistrationError);
    for (const char* nameless : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_EQ(CodeOf([&] {
                      ClassRegistrant r(nameless, 0, nullptr, &id, 100, 0, 0, nullptr, "Orvo::OM::TaggedObject", "S",
                                        0, nullptr, 1, Thing::Create, Thing::Size, nullptr, nullptr);
                  }),
                  kRegistrationError);
    }
    // the object manager's error codes have their texts
    EXPECT_STREQ(ERROR_ask_code_text(kIndexOutOfRangeError), "Array index out of range");
    EXPECT_STREQ(ERROR_ask_code_text(kDeleteRefusedError), "An object that refers to it refuses the deletion");
    // abstract classes register without a size callback and cannot be instantiated
    int abstractId = 0;
    ClassRegistrant r("Test::Abstract", 0, nullptr, &abstractId, 900, kClassAbstract, 0, nullptr,
                      "Orvo::OM::TaggedObject", "S", 0, nullptr, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(CodeOf([&] { OM_create_object(abstractId); }), kUnknownClassError);
    EXPECT_NE(TextOf([&] { OM_create_object(abstractId); }).find("abstract class Test::Abstract"), std::string::npos);
    EXPECT_EQ(CodeOf([&] { OM_create_object(987654); }), kUnknownClassError);
    // a concrete class without a size callback registers, but cannot be instantiated
    int sizelessId = 0;
    ClassRegistrant sizeless("Test::Sizeless", 0, nullptr, &sizelessId, 910, 0x200, 0, nullptr, "Orvo::OM::SubObject",
                             "S", 0, nullptr, 1, Thing::Create, nullptr, nullptr, nullptr);
    EXPECT_GT(sizelessId, 0);
    EXPECT_EQ(CodeOf([&] { OM_create_object(sizelessId); }), kUnknownClassError);
    // an optional attribute needs the class's optional-value holder
    static ClassAttributeStruct loose[1] = {Att(nullptr, nullptr, "opt", 921, kOptionalFieldOffset, kTypeInt, 0, 0)};
    int looseId = 0;
    EXPECT_EQ(CodeOf([&] {
                  ClassRegistrant l("Test::LooseOptional", 0, nullptr, &looseId, 920, 0, 1, loose,
                                    "Orvo::OM::TaggedObject", "S", 0, nullptr, 1, Thing::Create, Thing::Size, nullptr,
                                    nullptr);
              }),
              kRegistrationError);
    EXPECT_EQ(OM_lookup_class("Test::LooseOptional"), 0);

    // Tables that do not describe what they claim are refused and register nothing.
    static const std::int32_t zeroDim[] = {4, 0};
    static const std::int32_t reversed[] = {5, 1};
    static const std::int32_t someRange[] = {0, 2};
    static ClassAttributeStruct zeroDimTable[1] = {
        Att(nullptr, nullptr, "grid", 931, OM_FIELD_OFFSET(Thing, coords), kTypeDouble, 2, 0)};
    zeroDimTable[0].dimensions = zeroDim;
    static ClassAttributeStruct realRange[1] = {
        Att(nullptr, nullptr, "value", 941, OM_FIELD_OFFSET(Thing, value), kTypeDouble, 0, 0)};
    realRange[0].reserved48 = const_cast<std::int32_t*>(someRange);
    static ClassAttributeStruct reversedRange[1] = {
        Att(nullptr, nullptr, "count", 951, OM_FIELD_OFFSET(Thing, count), kTypeInt, 0, 0)};
    reversedRange[0].reserved48 = const_cast<std::int32_t*>(reversed);
    struct Refused {
        const char* name;
        unsigned attributes;
        ClassAttributeStruct* table;
        CreateCallback create;
    } refused[] = {
        {"Test::CountWithoutTable", 1, nullptr, Thing::Create},   {"Test::ConcreteWithoutCreate", 0, nullptr, nullptr},
        {"Test::ZeroDimension", 1, zeroDimTable, Thing::Create},  {"Test::RangeOfAReal", 1, realRange, Thing::Create},
        {"Test::ReversedRange", 1, reversedRange, Thing::Create},
    };
    for (const Refused& c : refused) {
        int refusedId = 0;
        EXPECT_EQ(CodeOf([&] {
                      ClassRegistrant bad(c.name, 0, nullptr, &refusedId, 930, 0, c.attributes, c.table,
                                          "Orvo::OM::TaggedObject", "S", 0, nullptr, 1, c.create, Thing::Size, nullptr,
                                          nullptr);
                  }),
                  kRegistrationError)
            << c.name;
        EXPECT_EQ(OM_lookup_class(c.name), 0) << c.name;
        EXPECT_EQ(refusedId, 0) << c.name;
    }
    // A class declared moved names both classes and maps no attributes.
    const int mapping[2] = {101, 102};
    EXPECT_EQ(CodeOf([] { OM_declare_class_moved("Old", 1, "Old::Gone", "New", 1, nullptr, 0, nullptr); }),
              kRegistrationError);
    EXPECT_EQ(CodeOf([] { OM_declare_class_moved("Old", 1, nullptr, "New", 1, "New::Here", 0, nullptr); }),
              kRegistrationError);
    EXPECT_EQ(CodeOf([&] { OM_declare_class_moved("Old", 1, "Old::Gone", "New", 1, "New::Here", 1, mapping); }),
              kRegistrationError);
    EXPECT_EQ(CodeOf([&] { OM_declare_class_moved("Old", 1, "Old::Gone", "New", 1, "New::Here", 0, mapping); }),
              kRegistrationError);
    EXPECT_EQ(CodeOf([] { OM_declare_class_moved("Old", 1, "Old::Gone", "New", 1, "New::Here", 2, nullptr); }),
              kRegistrationError);
    // The object manager's error texts cover its own range of codes only: the codes
    // just below it are free for another decoder.
    static const ERROR_table_entry_s below[] = {{909999, "just below"}, {0, nullptr}};
    EXPECT_EQ(CodeOf([] { ERROR_register_decoder_fn(905000, 5000, ERROR_decode_in_table, below); }), 0);
    EXPECT_STREQ(ERROR_ask_code_text(909999), "just below");
}

namespace {

// A top object with a 4x4 array described by a dimension list.
struct Grid : TaggedObject {
    double cells[4][4];
    static inline AttributeId cellsAttId;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Grid(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Grid); }

protected:
    Grid(int c, void* d) : TaggedObject(c, d) {}
};

}  // namespace

TEST(OmRegistration, DimensionListSizesAMultiDimensionalArray) {
    static const std::int32_t dims[] = {4, 4};
    static int gridId = 0;
    static ClassAttributeStruct table[1] = {
        Att(&gridId, &Grid::cellsAttId, "cells", 1001, OM_FIELD_OFFSET(Grid, cells), kTypeDouble, 2, 0)};
    table[0].dimensions = dims;
    static ClassRegistrant registrant("Test::Grid", 0, nullptr, &gridId, 1000, 0, 1, table, "Orvo::OM::TaggedObject",
                                      "S", 0, nullptr, 1, Grid::Create, Grid::Size, nullptr, nullptr);
    OM_attribute_info_s info{};
    ASSERT_TRUE(OM_ask_attribute_info(Grid::cellsAttId, &info));
    EXPECT_EQ(info.elementCount, 2u);  // the number of dimensions, as registered

    // The array holds 4 x 4 elements in row order: the last is element 15.
    auto* grid = static_cast<Grid*>(OM_create_object(gridId));
    OM_set_real_elem(grid, Grid::cellsAttId, 15, 7.5);
    OM_set_real_elem(grid, Grid::cellsAttId, 4, -1.0);
    EXPECT_EQ(grid->cells[3][3], 7.5);
    EXPECT_EQ(grid->cells[1][0], -1.0);
    EXPECT_EQ(OM_ask_real_elem(grid, Grid::cellsAttId, 15), 7.5);
    EXPECT_NE(testsupport::RaisedText(kIndexOutOfRangeError, [&] { OM_set_real_elem(grid, Grid::cellsAttId, 16, 1.0); })
                  .find("[0, 16)"),
              std::string::npos);
    OM_delete_object(grid);
}

TEST(OmAccess, TypedReadsAndWritesWithDefaults) {
    Thing* t = NewThing();
    EXPECT_EQ(OM_ask_real(t, Thing::valueAttId), 2.5);  // default from the table
    EXPECT_FALSE(OM_ask_logical(t, Thing::flagAttId));
    EXPECT_EQ(OM_ask_string(t, Thing::nameAttId), nullptr);
    OM_set_logical(t, Thing::flagAttId, true);
    OM_set_int(t, Thing::countAttId, -7);
    OM_set_short(t, Thing::smallAttId, 12);
    OM_set_char(t, Thing::chAttId, 'q');
    OM_set_real(t, Thing::valueAttId, 1.25);
    OM_set_string(t, Thing::nameAttId, "bracket");
    int marker = 0;
    OM_set_pointer(t, Thing::scratchAttId, &marker);
    EXPECT_TRUE(OM_ask_logical(t, Thing::flagAttId));
    EXPECT_EQ(OM_ask_int(t, Thing::countAttId), -7);
    EXPECT_EQ(OM_ask_short(t, Thing::smallAttId), 12);
    EXPECT_EQ(OM_ask_char(t, Thing::chAttId), 'q');
    EXPECT_EQ(OM_ask_double(t, Thing::valueAttId), 1.25);
    EXPECT_STREQ(OM_ask_string(t, Thing::nameAttId), "bracket");
    EXPECT_EQ(OM_ask_pointer(t, Thing::scratchAttId), &marker);
    EXPECT_EQ(t->count, -7);  // the identifier addresses the field itself
    double xyz[3] = {1, 2, 3};
    OM_set_reals(t, Thing::coordsAttId, 0, 3, xyz);
    double back[3] = {};
    OM_ask_reals(t, Thing::coordsAttId, 0, 3, back);
    EXPECT_EQ(back[2], 3.0);
    EXPECT_EQ(OM_ask_real_elem(t, Thing::coordsAttId, 1), 2.0);
    EXPECT_EQ(OM_ask_array_length(t, Thing::coordsAttId), 3);
    // a run from the middle: only its elements change and are read
    const double yz[2] = {20, 30};
    OM_set_reals(t, Thing::coordsAttId, 1, 2, yz);
    double tail[2] = {};
    OM_ask_reals(t, Thing::coordsAttId, 1, 2, tail);
    EXPECT_EQ(tail[0], 20.0);
    EXPECT_EQ(tail[1], 30.0);
    EXPECT_EQ(OM_ask_real_elem(t, Thing::coordsAttId, 0), 1.0);
    OM_set_reals(t, Thing::coordsAttId, 3, 0, yz);  // an empty run at the end is no change
    OM_ask_reals(t, Thing::coordsAttId, 3, 0, tail);
    EXPECT_EQ(OM_ask_real_elem(t, Thing::coordsAttId, 2), 30.0);
    OM_delete_object(t);
}

TEST(OmAccess, BadAccessRaisesAndLeavesObjectAndLogUntouched) {
    Thing* t = NewThing();
    Parms* p = NewParms();
    double xyz[3] = {1, 2, 3};
    OM_set_reals(t, Thing::coordsAttId, 0, 3, xyz);
    OM_undo_mark_t mark = OM_set_undo_mark();
    // element 3 of a three-element array: bounds 0 and 3
    std::string text = TextOf([&] { OM_set_real_elem(t, Thing::coordsAttId, 3, 9.0); });
    EXPECT_NE(text.find("Index 3 out of range [0, 3)"), std::string::npos) << text;
    EXPECT_EQ(CodeOf([&] { OM_set_real_elem(t, Thing::coordsAttId, -1, 9.0); }), kIndexOutOfRangeError);
    EXPECT_EQ(CodeOf([&] { OM_set_reals(t, Thing::coordsAttId, 2, 2, xyz); }), kIndexOutOfRangeError);
    text = TextOf([&] { OM_set_reals(t, Thing::coordsAttId, 2, 2, xyz); });  // the run's last index
    EXPECT_NE(text.find("Index 3 out of range [0, 3)"), std::string::npos) << text;
    EXPECT_EQ(CodeOf([&] { OM_set_int(p, Thing::countAttId, 1); }), kBadAttributeError);  // foreign attribute
    EXPECT_EQ(CodeOf([&] { OM_set_int(t, AttributeId{}, 1); }), kBadAttributeError);      // unbound
    EXPECT_EQ(CodeOf([&] { OM_set_int(t, AttributeId{1, 999999, 0}, 1); }), kBadAttributeError);
    // a null class with the slot of a real attribute, and no object at all
    EXPECT_EQ(CodeOf([&] { OM_set_int(t, AttributeId{0, Thing::countAttId.slot, 0}, 1); }), kBadAttributeError);
    EXPECT_EQ(CodeOf([&] { OM_set_int(nullptr, Thing::countAttId, 1); }), kBadObjectError);
    EXPECT_EQ(CodeOf([&] { OM_set_real(t, Thing::countAttId, 1.0); }), kAttributeTypeError);
    EXPECT_EQ(CodeOf([&] { OM_set_real(t, Thing::coordsAttId, 1.0); }), kAttributeTypeError);  // array as scalar
    EXPECT_EQ(CodeOf([&] { OM_set_tag(t, Thing::otherAttId, 0x7FFFFFF0u); }), kDeletedTagError);
    EXPECT_EQ(CodeOf([&] { OM_set_subobject(t, Thing::parmsAttId, NewThing()); }), kBadValueError);  // not a sub-object
    double back[3] = {};
    OM_ask_reals(t, Thing::coordsAttId, 0, 3, back);
    EXPECT_EQ(back[0], 1.0);
    EXPECT_EQ(back[2], 3.0);
    EXPECT_EQ(t->GetOmFlags() & kOmFlagLogged, 0u);  // nothing was logged
    OM_rollback_to_mark(mark);
    OM_delete_object(t);
    OM_delete_object(p);
}

TEST(OmAccess, VariableArraysGrowAtTheEndOnly) {
    Thing* t = NewThing();
    EXPECT_EQ(OM_ask_array_length(t, Thing::valuesAttId), 0);
    EXPECT_EQ(CodeOf([&] { OM_ask_real_elem(t, Thing::valuesAttId, 0); }), kIndexOutOfRangeError);
    OM_set_array_length(t, Thing::valuesAttId, 2);
    OM_set_real_elem(t, Thing::valuesAttId, 1, 4.5);
    EXPECT_EQ(OM_ask_real_elem(t, Thing::valuesAttId, 0), 0.0);
    // the generated indexed setter: index n appends, n + 1 raises
    auto setChild = [&](int index, Object* sub) {
        SetOrAppendElem(t, Thing::childrenAttId, index,
                        [&] { PointerVla::SetSubObjectPointerValue(t, Thing::childrenAttId, index, sub); });
    };
    Parms* a = NewParms();
    setChild(0, a);
    EXPECT_EQ(OM_ask_array_length(t, Thing::childrenAttId), 1);
    EXPECT_EQ(OM_ask_subobject_owner(a), t);
    EXPECT_EQ(CodeOf([&] { setChild(2, NewParms()); }), kIndexOutOfRangeError);
    EXPECT_EQ(OM_ask_array_length(t, Thing::childrenAttId), 1);
    // shrinking deletes the owned sub-objects that fall off
    tag_t at = OM_ask_object_tag(a);
    OM_set_array_length(t, Thing::childrenAttId, 0);
    EXPECT_EQ(TAG_ask_pointer_of_tag(at), nullptr);
    OM_vset_array_length(t, Thing::valuesAttId, 5, 64);
    EXPECT_EQ(OM_ask_array_length(t, Thing::valuesAttId), 5);
    EXPECT_EQ(OM_ask_real_elem(t, Thing::valuesAttId, 1), 4.5);
    OM_delete_object(t);
}

// The indexed setter of a variable array: an index below the length overwrites, the
// length appends, anything else raises the index error and changes nothing; a refused
// write on append shrinks the array back; an append is undone with its mark.
TEST(OmAccess, SetOrAppendElemBoundsRefusalAndUndo) {
    Thing* t = NewThing();
    auto setValue = [&](int index, double value) {
        SetOrAppendElem(t, Thing::valuesAttId, index, [&] { OM_set_real_elem(t, Thing::valuesAttId, index, value); });
    };
    setValue(0, 1.5);  // empty array: index 0 appends
    setValue(1, 2.5);
    setValue(0, 3.5);  // overwrites
    ASSERT_EQ(OM_ask_array_length(t, Thing::valuesAttId), 2);
    EXPECT_EQ(OM_ask_real_elem(t, Thing::valuesAttId, 0), 3.5);
    EXPECT_EQ(OM_ask_real_elem(t, Thing::valuesAttId, 1), 2.5);
    for (int index : {3, 100, -1, INT_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(CodeOf([&] { setValue(index, 9.0); }), kIndexOutOfRangeError);
        EXPECT_EQ(OM_ask_array_length(t, Thing::valuesAttId), 2);
    }
    EXPECT_EQ(OM_ask_real_elem(t, Thing::valuesAttId, 1), 2.5);

    // a value the element write refuses leaves no new element behind
    Thing* notSub = NewThing();
    EXPECT_EQ(CodeOf([&] {
                  SetOrAppendElem(t, Thing::childrenAttId, 0,
                                  [&] { PointerVla::SetSubObjectPointerValue(t, Thing::childrenAttId, 0, notSub); });
              }),
              kBadValueError);
    EXPECT_EQ(OM_ask_array_length(t, Thing::childrenAttId), 0);
    OM_delete_object(notSub);

    OM_undo_mark_t mark = OM_set_undo_mark();
    setValue(2, 4.5);
    EXPECT_EQ(OM_ask_array_length(t, Thing::valuesAttId), 3);
    OM_rollback_to_mark(mark);
    ASSERT_EQ(OM_ask_array_length(t, Thing::valuesAttId), 2);
    EXPECT_EQ(OM_ask_real_elem(t, Thing::valuesAttId, 1), 2.5);
    OM_delete_object(t);
}

// A length no memory can hold is refused before anything is allocated or cleared,
// whether asked as the length or as the capacity, and the array stays as it was.
TEST(OmAccess, AbsurdArrayLengthsAreRefusedAtOnce) {
    Thing* t = NewThing();
    OM_set_array_length(t, Thing::valuesAttId, 3);
    OM_set_real_elem(t, Thing::valuesAttId, 2, 7.0);
    for (const auto& [length, hint] : {std::pair{INT_MAX, 0}, std::pair{3, INT_MAX}}) {
        try {
            OM_vset_array_length(t, Thing::valuesAttId, length, hint);
            ADD_FAILURE() << length << " elements, capacity " << hint << " accepted";
        } catch (const Orvo::Error::Severe& e) {
            EXPECT_TRUE(e.IsOutOfMemory()) << e.Text();
        }
        EXPECT_EQ(OM_ask_array_length(t, Thing::valuesAttId), 3);
        EXPECT_EQ(OM_ask_real_elem(t, Thing::valuesAttId, 2), 7.0);
    }
    OM_delete_object(t);
}

TEST(OmAccess, OptionalAttributesLiveInTheHolder) {
    Thing* t = NewThing();
    EXPECT_FALSE(OM_is_opt_att_present(t, Thing::noteAttId));
    EXPECT_EQ(OM_ask_int(t, Thing::noteAttId), 0);
    EXPECT_EQ(t->optHolder, nullptr);
    OM_set_int(t, Thing::noteAttId, 41);
    OM_set_string(t, Thing::labelAttId, "hole");
    EXPECT_TRUE(OM_is_opt_att_present(t, Thing::noteAttId));
    EXPECT_EQ(OM_ask_int(t, Thing::noteAttId), 41);
    EXPECT_STREQ(OM_ask_string(t, Thing::labelAttId), "hole");
    ASSERT_NE(t->optHolder, nullptr);
    EXPECT_TRUE(IsSubClass(t->optHolder->GetClassId(), OptAttValueClassId));
    EXPECT_EQ(OM_ask_top_object(t->optHolder), t);
    OM_remove_opt_att(t, Thing::noteAttId);
    EXPECT_FALSE(OM_is_opt_att_present(t, Thing::noteAttId));
    EXPECT_TRUE(OM_is_opt_att_present(t, Thing::countAttId));  // ordinary attributes are always present
    std::size_t before = OM_ask_object_count();
    OM_delete_object(t);
    EXPECT_EQ(OM_ask_object_count(), before - 2);  // the holder goes with its owner

    // A subclass keeps its optional values in the holder its superclass declares.
    auto* d = static_cast<Thing*>(OM_create_object(DerivedClassId));
    OM_set_int(d, Thing::noteAttId, 7);
    EXPECT_EQ(OM_ask_int(d, Thing::noteAttId), 7);
    EXPECT_NE(d->optHolder, nullptr);
    OM_delete_object(d);
}

TEST(OmTags, TagToPointerChecksClassAndLife) {
    Thing* t = NewThing();
    Derived* d = static_cast<Derived*>(OM_create_object(DerivedClassId));
    Parms* p = NewParms();
    tag_t tt = OM_ask_object_tag(t);
    EXPECT_GE(tt, 2u);
    EXPECT_NE(tt, OM_ask_tombstone_tag());
    EXPECT_EQ(TagToPointer<Thing>(NULL_TAG), nullptr);
    EXPECT_EQ(TagToPointer<Thing>(tt), t);
    EXPECT_EQ(TagToPointer<Thing>(OM_ask_object_tag(d)), d);  // a subclass is accepted
    EXPECT_EQ(TagToPointerOrNull<Thing>(NULL_TAG), nullptr);
    std::string bad = TextOf([&] { TagToPointer<Thing>(OM_ask_object_tag(p)); });
    EXPECT_NE(bad.find("Test::Thing"), std::string::npos);
    EXPECT_EQ(CodeOf([&] { TagToPointer<Thing>(OM_ask_object_tag(p)); }), kBadObjectError);
    EXPECT_EQ(CodeOf([&] { OM_check_tag_class(__FILE__, __LINE__, OM_ask_object_tag(p), ThingClassId); }),
              kBadObjectError);
    EXPECT_EQ(CodeOf([&] { OM_check_ptr_class(__FILE__, __LINE__, p, ThingClassId); }), kBadObjectError);
    EXPECT_EQ(OM_check_ptr_class(__FILE__, __LINE__, d, ThingClassId), d);
    EXPECT_EQ(OM_check_ptr_class(__FILE__, __LINE__, nullptr, ThingClassId), nullptr);
    {
        const OM_undo_mark_t mark = OM_set_undo_mark();
        OM_delete_object(d);  // kept for undo, and refused by the check
        EXPECT_EQ(CodeOf([&] { OM_check_ptr_class(__FILE__, __LINE__, d, ThingClassId); }), kDeletedTagError);
        OM_rollback_to_mark(mark);
    }
    OM_delete_object(t);
    std::string dead = TextOf([&] { TagToPointer<Thing>(tt); });
    EXPECT_NE(dead.find("Test::Thing"), std::string::npos) << dead;
    EXPECT_EQ(CodeOf([&] { TagToPointer<Thing>(tt); }), kDeletedTagError);
    EXPECT_EQ(CodeOf([&] { OM_check_tag_class(__FILE__, __LINE__, tt, ThingClassId); }), kDeletedTagError);
    EXPECT_EQ(OM_check_tag_class(__FILE__, __LINE__, NULL_TAG, ThingClassId), NULL_TAG);
    EXPECT_EQ(OM_check_tag_class(__FILE__, __LINE__, OM_ask_object_tag(d), ThingClassId), OM_ask_object_tag(d));
    EXPECT_EQ(TAG_ask_pointer_of_tag(tt), nullptr);
    EXPECT_FALSE(TAG_ask_tag_loaded(tt));
    // tags are never reused
    Thing* again = NewThing();
    EXPECT_GT(OM_ask_object_tag(again), OM_ask_object_tag(p));
    EXPECT_FALSE(OM_is_stub(again));
    EXPECT_EQ(OM_ask_stub_class(again), 0);  // only a stub stands for a class
    // the next tag, not yet handed out, has no object
    const tag_t next = OM_ask_object_tag(again) + 1;
    EXPECT_EQ(TAG_ask_pointer_of_tag(next), nullptr);
    EXPECT_FALSE(TAG_ask_tag_loaded(next));
    OM_delete_object(again);
    OM_delete_object(d);
    OM_delete_object(p);
}

TEST(OmSubObjects, DeletedWithTheirOwnerAndKeepOneOwner) {
    Thing* t = NewThing();
    Parms* p = NewParms();
    Parms* q = NewParms();
    SetReferencedSubObject(t, Thing::parmsAttId, p);
    EXPECT_EQ(OM_ask_subobject(t, Thing::parmsAttId), p);
    EXPECT_EQ(OM_ask_pointer(t, Thing::parmsAttId), p);
    EXPECT_EQ(OM_ask_top_object(p), t);
    Thing* u = NewThing();
    EXPECT_EQ(CodeOf([&] { OM_set_subobject(u, Thing::parmsAttId, p); }), kBadValueError);  // already owned
    OM_set_pointer(t, Thing::parmsAttId, q);  // replaces: p loses its owner, stays alive
    EXPECT_EQ(OM_ask_subobject_owner(p), nullptr);
    tag_t pt = OM_ask_object_tag(p), qt = OM_ask_object_tag(q);
    int destroyedBefore = Parms::destroyed;
    OM_delete_object(t);
    EXPECT_EQ(TAG_ask_pointer_of_tag(qt), nullptr);
    EXPECT_NE(TAG_ask_pointer_of_tag(pt), nullptr);
    EXPECT_EQ(Parms::destroyed, destroyedBefore + 1);  // cascade_destroy ran on the owned one
    // deleting a sub-object directly clears its owner's attribute
    SetReferencedSubObject(u, Thing::parmsAttId, p);
    OM_delete_object(p);
    EXPECT_EQ(OM_ask_subobject(u, Thing::parmsAttId), nullptr);
    OM_delete_object(u);
}

TEST(OmReferences, ReferencingTopObjectsAndDeleteWithReferrer) {
    Thing* target = NewThing();
    Thing* a = NewThing();
    Thing* b = NewThing();
    Derived* c = static_cast<Derived*>(OM_create_object(DerivedClassId));
    Parms* p = NewParms();
    SetReferencedObject(a, Thing::otherAttId, target);
    SetReferencedSubObject(b, Thing::parmsAttId, p);
    SetReferencedObject(p, Parms::targetAttId, OM_ask_object_tag(target));  // through a sub-object
    OM_set_tag(c, Thing::otherAttId, OM_ask_object_tag(target));
    Object** list = nullptr;
    int n = OM_ask_referencing_top_objects(target, ObjectClassId, &list);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list[1], b);  // the owner of the referring sub-object
    EXPECT_EQ(list[2], c);
    SM_free(list);
    std::vector<Object*> found{target};  // replaced, not appended to
    EXPECT_EQ(OM_ask_referencing_top_objects(target, ObjectClassId, found), 3);
    EXPECT_EQ(found, (std::vector<Object*>{a, b, c}));
    const std::size_t blocks = SM_ask_live_blocks();
    EXPECT_EQ(OM_count_referencing_top_objects(target, DerivedClassId), 1);
    EXPECT_EQ(SM_ask_live_blocks(), blocks);  // counting keeps no list
    // an object nothing refers to gives an empty list, whatever the caller's pointer held
    Thing* lonely = NewThing();
    Object* stale = lonely;
    list = &stale;
    EXPECT_EQ(OM_ask_referencing_top_objects(lonely, ObjectClassId, &list), 0);
    EXPECT_EQ(list, nullptr);
    OM_delete_object(lonely);
    EXPECT_EQ(OM_ask_referencing_objects(target, &Parms::targetAttId, &list), 1);
    EXPECT_EQ(list[0], p);
    SM_free(list);
    // a top object that refers twice is listed once, and no trace is left on it
    unsigned flags = c->GetOmFlags();
    Parms* q = NewParms();
    SetReferencedSubObject(c, Thing::parmsAttId, q);
    SetReferencedObject(q, Parms::targetAttId, OM_ask_object_tag(target));
    EXPECT_EQ(OM_ask_referencing_top_objects(target, ObjectClassId, found), 3);
    EXPECT_EQ(found, (std::vector<Object*>{a, b, c}));
    EXPECT_EQ(c->GetOmFlags(), flags);
    OM_set_tag(a, Thing::otherAttId, NULL_TAG);
    EXPECT_EQ(OM_count_referencing_top_objects(target, ObjectClassId), 2);
    OM_delete_object(b);  // its sub-object's reference goes with it
    EXPECT_EQ(OM_count_referencing_top_objects(target, ObjectClassId), 1);
    // a referent marked delete-with-referrer goes with the referrer
    Thing* kept = NewThing();
    OM_set_tag(a, Thing::ownedAttId, OM_ask_object_tag(kept));
    tag_t keptTag = OM_ask_object_tag(kept);
    OM_delete_object(a);
    EXPECT_EQ(TAG_ask_pointer_of_tag(keptTag), nullptr);
    OM_delete_object(c);
    OM_delete_object(target);
}

TEST(OmSets, SetsAndTagMaps) {
    Set* s = OM_create_tag_set();
    EXPECT_TRUE(OM_insert_into_tag_set(s, 77));
    EXPECT_FALSE(OM_insert_into_tag_set(s, 77));
    Thing* t = NewThing();
    EXPECT_TRUE(OM_insert_into_set(s, t));
    EXPECT_TRUE(OM_is_in_set(s, OM_ask_object_tag(t)));
    EXPECT_EQ(OM_ask_set_size(s), 2);
    tag_t* members = nullptr;
    ASSERT_EQ(OM_ask_set_members(s, &members), 2);
    EXPECT_EQ(members[0], 77u);
    SM_free(members);
    EXPECT_TRUE(OM_remove_from_set(s, 77));
    EXPECT_FALSE(OM_is_in_set(s, 77));
    EXPECT_TRUE(IsSubClass(s->GetClassId(), SetClassId));
    OM_delete_object(s);
    OM_delete_object(t);

    // An auto set is a set of tags of its own class.
    AutoSet* owned = OM_create_auto_set();
    EXPECT_TRUE(OM_insert_into_auto_set(owned, 5));
    EXPECT_FALSE(OM_insert_into_auto_set(owned, 5));
    EXPECT_EQ(OM_ask_set_size(owned), 1);
    EXPECT_STREQ(OM_ask_class_name(owned->GetClassId()), "Orvo::OM::AutoSet");
    EXPECT_TRUE(IsSubClass(owned->GetClassId(), SetClassId));
    OM_delete_object(owned);

    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, 10, 20);
    OM_insert_into_tag_map(map, 10, 30);
    EXPECT_EQ(OM_lookup_in_tag_map(map, 10), 30u);
    EXPECT_EQ(OM_lookup_in_tag_map(map, 11), 0u);
    OM_delete_tag_map(map);
}

TEST(OmGroups, MembersInOrderAndDeletedWithTheGroup) {
    OM_rog_t g = OM_create_root_object_group("access-part");
    EXPECT_EQ(TAG_ask_group_of_name("access-part"), g);
    EXPECT_EQ(CodeOf([&] { OM_create_root_object_group("access-part"); }), kGroupError);
    Thing* a = NewThing();
    Thing* b = NewThing();
    Parms* p = NewParms();
    OM_add_to_root_object_group(g, a);
    OM_add_to_root_object_group(g, b);
    EXPECT_EQ(CodeOf([&] { OM_add_to_root_object_group(g, p); }), kGroupError);
    SetReferencedSubObject(a, Thing::parmsAttId, p);
    EXPECT_EQ(OM_ask_root_object_group(p), g);
    EXPECT_EQ(OM_cycle_root_object_group(g, 0), OM_ask_object_tag(a));
    EXPECT_EQ(OM_cycle_root_object_group(g, OM_ask_object_tag(a)), OM_ask_object_tag(b));
    EXPECT_EQ(OM_cycle_root_object_group(g, OM_ask_object_tag(b)), 0u);
    OM_set_root_object(g, OM_ask_object_tag(b));
    EXPECT_EQ(OM_ask_root_object(g), OM_ask_object_tag(b));
    OM_delete_object(a);
    EXPECT_EQ(OM_ask_root_object_group_size(g), 1);
    std::size_t before = OM_ask_object_count();
    OM_delete_root_object_group(g);
    EXPECT_EQ(OM_ask_object_count(), before - 1);
    EXPECT_EQ(TAG_ask_group_of_name("access-part"), 0u);
}

namespace {
// A sub-object whose deletion hook deletes its owner's delete-with-referrer referent
// and another sub-object of the same owner: deletion must not touch them twice.
struct Greedy : SubObject {
    static inline int ClassId = 0;
    static inline tag_t victim = 0;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Greedy(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Greedy); }
    void cascade_destroy() override {
        if (Object* v = TAG_ask_pointer_of_tag(victim)) OM_delete_object(v);
    }

protected:
    Greedy(int c, void* d) : SubObject(c, d) {}
};
}  // namespace

TEST(OmSubObjects, DeletionHooksMayDeleteObjectsOfTheSameCascade) {
    static ClassRegistrant r("Test::Greedy", 0, nullptr, &Greedy::ClassId, 400, kClassSubObject, 0, nullptr,
                             "Orvo::OM::SubObject", "Test::Things", 0, nullptr, 3, Greedy::Create, Greedy::Size,
                             nullptr, nullptr);
    for (bool withMark : {false, true}) {
        std::size_t count = OM_ask_object_count();
        OM_undo_mark_t mark = withMark ? OM_set_undo_mark() : 0;
        Thing* t = NewThing();
        Thing* referent = NewThing();
        OM_set_tag(t, Thing::ownedAttId, OM_ask_object_tag(referent));
        OM_set_subobject(t, Thing::parmsAttId, OM_create_object(Greedy::ClassId));
        OM_set_array_length(t, Thing::childrenAttId, 1);
        Parms* child = NewParms();
        OM_set_pointer_elem(t, Thing::childrenAttId, 0, child);
        Greedy::victim = OM_ask_object_tag(child);
        OM_delete_object(t);
        EXPECT_EQ(OM_ask_object_count(), count);
        if (withMark) {
            OM_rollback_to_mark(mark);
            EXPECT_EQ(OM_ask_object_count(), count);
        }
    }
}

TEST(OmRegistration, RegistrantAnswersAttributeIdsByName) {
    int id = 0;
    const std::size_t blocks = SM_ask_live_blocks();
    auto* r = new (Orvo::Memory::CppMemory::allocate(sizeof(ClassRegistrant)))
        ClassRegistrant("Test::Named", 0, nullptr, &id, 500, 0, 0, nullptr, "Test::Thing", "Test::Things", 0, nullptr,
                        3, Derived::Create, Derived::Size, nullptr, nullptr);
    EXPECT_EQ(r->ClassId(), id);
    EXPECT_EQ(r->Name2AttributeId("count"), Thing::countAttId);  // inherited
    EXPECT_TRUE(r->Name2AttributeId("nothing").IsNull());
    EXPECT_TRUE(r->Name2AttributeId(nullptr).IsNull());
    ClassRegistrant::Destroy(r);
    EXPECT_EQ(SM_ask_live_blocks(), blocks);             // the registrant's memory went back
    EXPECT_STREQ(OM_ask_class_name(id), "Test::Named");  // stays known for the session
    ClassRegistrant::Destroy(nullptr);                   // a holder whose registrant is gone
}

TEST(OmDebug, NamesAndPrintoutForMessages) {
    Thing* t = NewThing();
    OM_set_int(t, Thing::countAttId, 31);
    OM_set_string(t, Thing::nameAttId, "rib");
    tag_t tt = OM_ask_object_tag(t);
    EXPECT_EQ(std::string(OM_ask_debug_object_name(t)), "Test::Thing " + std::to_string(tt));
    EXPECT_STREQ(OM_ask_debug_object_name_of_tag(tt), OM_ask_debug_object_name(t));
    const std::string log = testsupport::LogAt(MACH__checking_level, [&] { OM_error_print_object(t); });
    EXPECT_NE(log.find("count = 31"), std::string::npos) << log;
    EXPECT_NE(log.find("name = \"rib\""), std::string::npos) << log;
    EXPECT_NE(log.find("coords = [0, 0, 0]"), std::string::npos) << log;
    OM_delete_object(t);
    EXPECT_EQ(std::string(OM_ask_debug_object_name_of_tag(tt)), "deleted object " + std::to_string(tt));
}

TEST(OmRegistration, FieldsOutsideTheInstanceAreRefusedAtCreation) {
    static int id = 0;
    static AttributeId inHeader, pastEnd;
    static ClassAttributeStruct table[] = {Att(&id, &inHeader, "a", 101, 8, kTypeInt, 0, 0),
                                           Att(&id, &pastEnd, "b", 102, sizeof(Parms) + 8, kTypeInt, 0, 0)};
    static ClassRegistrant r("Test::BadLayout", 0, nullptr, &id, 600, kClassSubObject, 2, table, "Orvo::OM::SubObject",
                             "Test::Things", 0, nullptr, 3, Parms::Create, Parms::Size, nullptr, nullptr);
    std::size_t count = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { OM_create_object(id); }), kRegistrationError);
    EXPECT_EQ(OM_ask_object_count(), count);

    // A create callback that gives no object in the memory it was handed is refused too.
    static int emptyId = 0;
    static ClassRegistrant empty(
        "Test::CreatesNothing", 0, nullptr, &emptyId, 610, kClassSubObject, 0, nullptr, "Orvo::OM::SubObject",
        "Test::Things", 0, nullptr, 3, [](void*, int, void*) -> Object* { return nullptr; }, Parms::Size, nullptr,
        nullptr);
    EXPECT_EQ(CodeOf([&] { OM_create_object(emptyId); }), kRegistrationError);
    EXPECT_EQ(OM_ask_object_count(), count);

    // An instance size smaller than the object manager's header is refused too.
    static int tinyId = 0;
    static ClassRegistrant tiny(
        "Test::Tiny", 0, nullptr, &tinyId, 615, kClassSubObject, 0, nullptr, "Orvo::OM::SubObject", "Test::Things", 0,
        nullptr, 3, Parms::Create, [](void*) -> std::size_t { return 4; }, nullptr, nullptr);
    EXPECT_EQ(CodeOf([&] { OM_create_object(tinyId); }), kRegistrationError);
    EXPECT_EQ(OM_ask_object_count(), count);

    // Objects live in the object manager's memory: another memory type or a placement is refused.
    double placement[64];
    EXPECT_EQ(CodeOf([&] { ObjectFactory::CreateObject(ThingClassId, 2, nullptr); }), kBadValueError);
    EXPECT_EQ(CodeOf([&] { ObjectFactory::CreateObject(ThingClassId, 1, placement); }), kBadValueError);
    EXPECT_EQ(OM_ask_object_count(), count);
}

namespace {
struct Labelled : TaggedObject {
    static inline int ClassId = 0;
    String label;
    VarArray sizes;
    static inline AttributeId labelAttId, sizesAttId;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Labelled(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Labelled); }

protected:
    Labelled(int c, void* d) : TaggedObject(c, d) {}
};
}  // namespace

// The out-of-line flag makes a single number a variable-length array, and leaves a
// single string a string.
TEST(OmRegistration, FlagOutOfLineMakesANumberAnArrayAndLeavesAStringAString) {
    static ClassAttributeStruct table[] = {
        Att(&Labelled::ClassId, &Labelled::labelAttId, "label", 501, OM_FIELD_OFFSET(Labelled, label), kTypeString, 0,
            kAttVariableArray),
        Att(&Labelled::ClassId, &Labelled::sizesAttId, "sizes", 502, OM_FIELD_OFFSET(Labelled, sizes), kTypeDouble, 0,
            kAttVariableArray),
    };
    static ClassRegistrant r("Test::Labelled", 0, nullptr, &Labelled::ClassId, 500, 0, 2, table,
                             "Orvo::OM::TaggedObject", "Test::Things", 0, nullptr, 3, Labelled::Create, Labelled::Size,
                             nullptr, nullptr);
    Object* o = OM_create_object(Labelled::ClassId);
    EXPECT_EQ(OM_ask_string(o, Labelled::labelAttId), nullptr);
    OM_set_string(o, Labelled::labelAttId, "distance3");
    EXPECT_STREQ(OM_ask_string(o, Labelled::labelAttId), "distance3");
    EXPECT_EQ(OM_ask_array_length(o, Labelled::sizesAttId), 0);
    OM_set_array_length(o, Labelled::sizesAttId, 2);
    OM_set_real_elem(o, Labelled::sizesAttId, 1, 0.5);
    EXPECT_EQ(OM_ask_real_elem(o, Labelled::sizesAttId, 1), 0.5);
    OM_delete_object(o);
}

// Sub-objects form trees: one given where it already is changes nothing, one that
// owns itself or its own owner (directly or down its chain) is refused, as is one
// that is gone.
TEST(OmAccess, SubObjectsFormTrees) {
    Thing* t = NewThing();
    Parms* p = NewParms();
    OM_set_subobject(t, Thing::parmsAttId, p);
    OM_set_subobject(t, Thing::parmsAttId, p);
    EXPECT_EQ(OM_ask_subobject(t, Thing::parmsAttId), p);

    Link* head = NewLink();
    Link* middle = NewLink();
    Link* tail = NewLink();
    EXPECT_EQ(CodeOf([&] { OM_set_subobject(head, Link::nextAttId, head); }), kBadValueError);
    OM_set_subobject(head, Link::nextAttId, middle);
    OM_set_subobject(middle, Link::nextAttId, tail);
    EXPECT_EQ(CodeOf([&] { OM_set_subobject(tail, Link::nextAttId, head); }), kBadValueError);
    EXPECT_EQ(OM_ask_subobject(tail, Link::nextAttId), nullptr);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    Parms* gone = NewParms();
    OM_delete_object(gone);  // kept, marked deleted, while undo can bring it back
    EXPECT_EQ(CodeOf([&] { OM_set_subobject(t, Thing::parmsAttId, gone); }), kDeletedTagError);
    OM_rollback_to_mark(mark);
    OM_delete_object(head);
    OM_delete_object(t);
}

// Values at the edges of the typed access: a second write of an optional value
// replaces the first, a null string and the tombstone reference are values like
// others, a pointer read takes only pointer-like attributes, and a run of negative
// length or start is refused.
TEST(OmAccess, ValuesAtTheEdges) {
    Thing* t = NewThing();
    OM_set_int(t, Thing::noteAttId, 41);
    OM_set_int(t, Thing::noteAttId, 42);
    EXPECT_EQ(OM_ask_int(t, Thing::noteAttId), 42);
    OM_set_string(t, Thing::nameAttId, "bracket");
    OM_set_string(t, Thing::nameAttId, nullptr);
    EXPECT_EQ(OM_ask_string(t, Thing::nameAttId), nullptr);
    OM_set_tag(t, Thing::otherAttId, OM_ask_tombstone_tag());
    EXPECT_EQ(OM_ask_tag(t, Thing::otherAttId), OM_ask_tombstone_tag());
    EXPECT_EQ(CodeOf([&] { OM_ask_pointer(t, Thing::countAttId); }), kAttributeTypeError);
    Parms* p = NewParms();
    OM_set_subobject(t, Thing::parmsAttId, p);
    EXPECT_EQ(OM_ask_pointer(t, Thing::parmsAttId), p);
    double run[3] = {};
    EXPECT_EQ(CodeOf([&] { OM_ask_reals(t, Thing::coordsAttId, 2, -1, run); }), kIndexOutOfRangeError);
    EXPECT_NE(TextOf([&] { OM_ask_reals(t, Thing::coordsAttId, -1, 2, run); }).find("Index -1 out of range [0, 3)"),
              std::string::npos);
    OM_delete_object(t);
}

// Arrays and optional values at the edges: lengths only of arrays, and set only on
// variable ones, never negative; a capacity hint keeps every element, whatever its
// sign or size; a call that changes nothing logs nothing; removing an optional
// value takes that value only, and only optional attributes have one to remove.
TEST(OmAccess, ArraysAndOptionalValuesAtTheEdges) {
    Thing* t = NewThing();
    EXPECT_EQ(CodeOf([&] { OM_ask_array_length(t, Thing::countAttId); }), kAttributeTypeError);
    EXPECT_EQ(CodeOf([&] { OM_set_array_length(t, Thing::coordsAttId, 3); }), kAttributeTypeError);
    EXPECT_EQ(CodeOf([&] { OM_set_array_length(t, Thing::valuesAttId, -1); }), kIndexOutOfRangeError);
    const double v[5] = {0, 1, 2, 3, 4};
    OM_set_array_length(t, Thing::valuesAttId, 5);
    OM_set_reals(t, Thing::valuesAttId, 0, 5, v);
    for (const int hint : {-5, 2}) {
        OM_vset_array_length(t, Thing::valuesAttId, 5, hint);
        double back[5] = {};
        OM_ask_reals(t, Thing::valuesAttId, 0, 5, back);
        EXPECT_EQ(std::vector<double>(back, back + 5), std::vector<double>(v, v + 5)) << hint;
    }
    OM_set_int(t, Thing::noteAttId, 41);
    OM_set_string(t, Thing::labelAttId, "hole");

    Thing* bare = NewThing();
    const OM_undo_mark_t mark = OM_set_undo_mark();
    OM_set_array_length(t, Thing::valuesAttId, 5);
    OM_remove_elems(t, Thing::valuesAttId, 1, 0);
    OM_set_reals(t, Thing::valuesAttId, 2, 0, v);
    OM_remove_opt_att(bare, Thing::noteAttId);
    EXPECT_EQ(t->GetOmFlags() & kOmFlagLogged, 0u);
    EXPECT_EQ(bare->GetOmFlags() & kOmFlagLogged, 0u);
    OM_rollback_to_mark(mark);

    EXPECT_EQ(CodeOf([&] { OM_remove_opt_att(t, Thing::countAttId); }), kAttributeTypeError);
    OM_remove_opt_att(t, Thing::labelAttId);
    EXPECT_FALSE(OM_is_opt_att_present(t, Thing::labelAttId));
    EXPECT_TRUE(OM_is_opt_att_present(t, Thing::noteAttId));
    EXPECT_EQ(OM_ask_int(t, Thing::noteAttId), 41);
    OM_delete_object(bare);
    OM_delete_object(t);
}

// Class queries at the edges: an id that names no class is a subclass of nothing;
// a class whose superclass never registered is a subclass of itself only; the
// subclass test reads its arguments in order; missing former names are passed
// over; an object is built only by the
// object manager; an attribute id past the table is refused; no object has no tag.
TEST(OmRegistration, ClassQueriesAtTheEdges) {
    const int unknown = 1 << 20;
    for (const auto& [sub, super] : std::vector<std::pair<int, int>>{
             {0, ObjectClassId}, {-1, ObjectClassId}, {ThingClassId, 0}, {ThingClassId, -3}, {unknown, ObjectClassId},
             {ThingClassId, unknown}, {unknown, unknown}}) {
        EXPECT_FALSE(IsSubClass(sub, super)) << sub << " " << super;
    }
    static int orphanId = 0;
    static ClassRegistrant orphan("Test::Orphan", 0, nullptr, &orphanId, 620, 0, 0, nullptr, "Test::NeverRegistered",
                                  "Test::Things", 0, nullptr, 1, Thing::Create, Thing::Size, nullptr, nullptr);
    EXPECT_TRUE(IsSubClass(orphanId, orphanId));
    EXPECT_FALSE(IsSubClass(orphanId, ObjectClassId));
    EXPECT_FALSE(IsSubClass(ThingClassId, orphanId));
    EXPECT_EQ(CodeOf([&] { OM_create_object(orphanId); }), kUnknownClassError);  // not yet a whole class
    // A chain registered from the bottom up is whole once its top arrives.
    static int lateChildId = 0, lateMiddleId = 0, lateTopId = 0;
    static ClassRegistrant lateChild("Test::LateChild", 0, nullptr, &lateChildId, 650, 0, 0, nullptr,
                                     "Test::LateMiddle", "Test::Things", 0, nullptr, 1, Thing::Create, Thing::Size,
                                     nullptr, nullptr);
    static ClassRegistrant lateMiddle("Test::LateMiddle", 0, nullptr, &lateMiddleId, 651, 0, 0, nullptr,
                                      "Test::LateTop", "Test::Things", 0, nullptr, 1, Thing::Create, Thing::Size,
                                      nullptr, nullptr);
    static ClassRegistrant lateTop("Test::LateTop", 0, nullptr, &lateTopId, 652, 0, 0, nullptr,
                                   "Orvo::OM::TaggedObject", "Test::Things", 0, nullptr, 1, Thing::Create, Thing::Size,
                                   nullptr, nullptr);
    EXPECT_TRUE(IsSubClass(lateChildId, lateTopId));
    EXPECT_TRUE(IsSubClass(lateMiddleId, TaggedObjectClassId));

    // Former and schema names: a null entry, or no list at all, is passed over.
    static const char* const former[] = {"ORPHAN_OLD", nullptr};
    static const char* const schemas[] = {nullptr, "Things"};
    static int formerId = 0, listlessId = 0;
    static ClassAttributeStruct plainRow[1] = {
        Att(nullptr, nullptr, "w", 101, OM_FIELD_OFFSET(Thing, count), kTypeInt, 0, 0)};  // names no id variable
    static ClassRegistrant withFormer("Test::WithFormer", 2, former, &formerId, 630, 0, 1, plainRow,
                                      "Orvo::OM::TaggedObject", "Test::Things", 2, schemas, 1, Thing::Create,
                                      Thing::Size, nullptr, nullptr);
    // No class id variable, and an attribute row without an id to bind: both are optional.
    // A row may name a class id variable of its own, which the class id is written to.
    static int rowClassId = 0;
    static ClassAttributeStruct unbound[2] = {
        Att(nullptr, nullptr, "n", 101, OM_FIELD_OFFSET(Thing, count), kTypeInt, 0, 0),
        Att(&rowClassId, nullptr, "v", 102, OM_FIELD_OFFSET(Thing, value), kTypeDouble, 0, 0)};
    static ClassRegistrant listless("Test::Listless", 1, nullptr, nullptr, 640, 0, 2, unbound,
                                    "Orvo::OM::TaggedObject", "Test::Things", 1, nullptr, 1, Thing::Create,
                                    Thing::Size, nullptr, nullptr);
    listlessId = OM_lookup_class("Test::Listless");
    ASSERT_GT(listlessId, 0);
    EXPECT_EQ(rowClassId, listlessId);
    EXPECT_STREQ(OM_ask_attribute_name(listless.Name2AttributeId("n")), "n");
    EXPECT_EQ(OM_lookup_class("ORPHAN_OLD"), formerId);
    EXPECT_EQ(OM_ask_class_former_name_count(formerId), 1);
    EXPECT_EQ(OM_ask_class_number(formerId), 630u);
    for (const auto& [id, count] : std::vector<std::pair<int, int>>{{formerId, 1}, {listlessId, 0}}) {
        int names = -1;
        EXPECT_STREQ(OM_ask_class_schema(id, nullptr, &names), "Test::Things");
        EXPECT_EQ(names, count) << id;
    }
    EXPECT_EQ(OM_ask_class_former_name_count(listlessId), 0);

    EXPECT_TRUE(OM_IsSubClass(DerivedClassId, ThingClassId));
    EXPECT_FALSE(OM_IsSubClass(ThingClassId, DerivedClassId));
    Object* derived = OM_create_object(DerivedClassId);
    Thing* thing = NewThing();
    EXPECT_TRUE(derived->IsOfClass(ThingClassId));
    EXPECT_FALSE(thing->IsOfClass(DerivedClassId));
    OM_delete_object(derived);
    OM_delete_object(thing);

    alignas(Thing) unsigned char memory[sizeof(Thing)];
    EXPECT_EQ(CodeOf([&] { Thing::Create(memory, ThingClassId, nullptr); }), Orvo::Error::kInternalErrorCode);

    const AttributeId pastTheTable{static_cast<std::uint32_t>(ThingClassId), 1u << 30, 0};
    EXPECT_EQ(CodeOf([&] { OM_ask_attribute_name(pastTheTable); }), kBadAttributeError);
    EXPECT_EQ(CodeOf([&] { OM_ask_attribute_type(pastTheTable); }), kBadAttributeError);
    EXPECT_EQ(OM_ask_object_tag(nullptr), NULL_TAG);
    EXPECT_EQ(OM_lookup_class(nullptr), 0);
    EXPECT_TRUE(OM_ask_attribute_of_legacy_field(ThingClassId, 0).IsNull());  // code 0 names no field
    for (const int id : {0, -2, unknown}) EXPECT_EQ(CodeOf([&] { OM_ask_class_name(id); }), kUnknownClassError) << id;
    EXPECT_STREQ(OM_ask_attribute_name(Thing::countAttId), "count");
    EXPECT_EQ(OM_ask_attribute_type(Thing::valueAttId), kTypeDouble);
}
