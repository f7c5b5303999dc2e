// Object manager: the element kinds the common test class lacks. Runs of
// characters and of references, arrays of strings, optional arrays, references
// and sub-objects, a ranged int, and the referenced-object setters.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_range.h"
#include "bedrock/om_undo.h"
#include "om_test_classes.h"
#include "testsupport/errors.h"
#include "testsupport/om_classes.h"

using namespace omtest;
using testsupport::TextOf;

namespace {

int BagClassId = 0;

struct Bag : TaggedObject {
    char chars[6];
    VarArray refs;   // references
    VarArray words;  // strings
    tag_t link;      // reference
    int level;       // ranged [1, 3]
    String title;    // "untitled" until written
    Object* part;    // held sub-object, pointer and transient data: a default given to
    void* cursor;    // any of these is no value they can hold
    void* scratch;
    Object* optHolder;
    static inline AttributeId charsAttId, refsAttId, wordsAttId, linkAttId, levelAttId, titleAttId, partAttId,
        cursorAttId, scratchAttId, optAttId, optRealsAttId, optRefAttId, optSubAttId, optHeldAttId;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Bag(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Bag); }

protected:
    Bag(int c, void* d) : TaggedObject(c, d) {}
};

const double kNotAPointer = 1.5;

bool RegisterBag() {
    static const std::int32_t levelRange[2] = {1, 3};
    static ClassAttributeStruct table[] = {
        Att(&BagClassId, &Bag::charsAttId, "chars", 701, OM_FIELD_OFFSET(Bag, chars), kTypeChar, 6, 0),
        Att(&BagClassId, &Bag::refsAttId, "refs", 702, OM_FIELD_OFFSET(Bag, refs), kTypeTag, kVariableLength,
            kAttVariableArray | kAttReference),
        Att(&BagClassId, &Bag::wordsAttId, "words", 703, OM_FIELD_OFFSET(Bag, words), kTypeString, kVariableLength,
            kAttVariableArray),
        Att(&BagClassId, &Bag::linkAttId, "link", 704, OM_FIELD_OFFSET(Bag, link), kTypeTag, 0, kAttReference),
        Att(&BagClassId, &Bag::levelAttId, "level", 705, OM_FIELD_OFFSET(Bag, level), kTypeInt, 0, 0),
        Att(&BagClassId, &Bag::titleAttId, "title", 710, OM_FIELD_OFFSET(Bag, title), kTypeString, 0, 0, "untitled"),
        Att(&BagClassId, &Bag::partAttId, "part", 711, OM_FIELD_OFFSET(Bag, part), kTypeSubObject, 0, 0, &kNotAPointer),
        Att(&BagClassId, &Bag::cursorAttId, "cursor", 712, OM_FIELD_OFFSET(Bag, cursor), kTypePointer, 0, 0,
            &kNotAPointer),
        Att(&BagClassId, &Bag::scratchAttId, "scratch", 0x80000001u, OM_FIELD_OFFSET(Bag, scratch),
            kTypeTransientData, 0, kAttTransient, &kNotAPointer),
        Att(&BagClassId, &Bag::optAttId, "om_opt_att_values", 0xC0000065u, OM_FIELD_OFFSET(Bag, optHolder),
            kTypeSubObject, 0, kAttOwnedSubObject),
        Att(&BagClassId, &Bag::optRealsAttId, "optReals", 706, kOptionalFieldOffset, kTypeDouble, 2, 0),
        Att(&BagClassId, &Bag::optRefAttId, "optRef", 707, kOptionalFieldOffset, kTypeTag, 0, kAttReference),
        Att(&BagClassId, &Bag::optSubAttId, "optSub", 708, kOptionalFieldOffset, kTypeSubObject, 0,
            kAttOwnedSubObject),
        Att(&BagClassId, &Bag::optHeldAttId, "optHeld", 709, kOptionalFieldOffset, kTypeSubObject, 0, 0),
    };
    table[4].reserved48 = const_cast<std::int32_t*>(levelRange);
    static const char* const names[] = {"Bags", "Test::Bags"};
    static ClassRegistrant r("Test::Bag", 0, nullptr, &BagClassId, 700, 0, sizeof table / sizeof table[0], table,
                             "Orvo::OM::TaggedObject", "Test::Bags", 2, names, 1, Bag::Create, Bag::Size, nullptr,
                             nullptr);
    return true;
}
const bool bagRegistered = RegisterBag();

Bag* NewBag() { return static_cast<Bag*>(OM_create_object(BagClassId)); }

bool Logged(const Object* o) { return (o->GetOmFlags() & kOmFlagLogged) != 0; }

}  // namespace

// A run of characters or of references reads and writes from its first element
// on; references so written join the reference index, and leave it with the
// elements a shorter array drops.
TEST(OmElementKinds, CharacterAndReferenceRuns) {
    Bag* b = NewBag();
    OM_set_chars(b, Bag::charsAttId, 1, 3, "abc");
    char chars[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    OM_ask_chars(b, Bag::charsAttId, 0, 6, chars);
    EXPECT_EQ(std::string(chars, 6), std::string("\0abc\0\0", 6));
    OM_ask_chars(b, Bag::charsAttId, 2, 1, chars);
    EXPECT_EQ(chars[0], 'b');

    Thing* t[3] = {NewThing(), NewThing(), NewThing()};
    const tag_t tags[3] = {OM_ask_object_tag(t[0]), OM_ask_object_tag(t[1]), OM_ask_object_tag(t[2])};
    OM_set_array_length(b, Bag::refsAttId, 4);
    OM_set_tags(b, Bag::refsAttId, 1, 3, tags);
    tag_t back[3] = {};
    OM_ask_tags(b, Bag::refsAttId, 1, 3, back);
    EXPECT_EQ(std::vector<tag_t>(back, back + 3), std::vector<tag_t>(tags, tags + 3));
    OM_ask_tags(b, Bag::refsAttId, 0, 1, back);
    EXPECT_EQ(back[0], NULL_TAG);
    TagVla::SetTwoWayTagValue(b, Bag::refsAttId, 0, tags[2]);
    EXPECT_EQ(OM_ask_tag_elem(b, Bag::refsAttId, 0), tags[2]);
    EXPECT_EQ(OM_count_referencing_top_objects(t[1], ObjectClassId), 1);

    OM_set_array_length(b, Bag::refsAttId, 2);  // t[1] and t[2] at 2 and 3 leave
    EXPECT_EQ(OM_count_referencing_top_objects(t[0], ObjectClassId), 1);
    EXPECT_EQ(OM_count_referencing_top_objects(t[1], ObjectClassId), 0);
    EXPECT_EQ(OM_count_referencing_top_objects(t[2], ObjectClassId), 1);  // still at 0

    // A capacity hint of either sign beside a new length keeps every element.
    OM_vset_array_length(b, Bag::refsAttId, 3, -5);
    EXPECT_EQ(OM_ask_array_length(b, Bag::refsAttId), 3);
    EXPECT_EQ(OM_ask_tag_elem(b, Bag::refsAttId, 1), tags[0]);
    EXPECT_EQ(OM_ask_tag_elem(b, Bag::refsAttId, 2), NULL_TAG);

    // An empty run writes and logs nothing.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    OM_set_tags(b, Bag::refsAttId, 1, 0, tags);
    EXPECT_FALSE(Logged(b));
    OM_rollback_to_mark(mark);
    OM_delete_object(b);
    for (Thing* x : t) OM_delete_object(x);
}

// A run refused for its start names its start; a negative length names itself.
TEST(OmElementKinds, RefusedRunsNameTheOffendingIndex) {
    Bag* b = NewBag();
    OM_set_array_length(b, Bag::refsAttId, 2);
    const tag_t none[2] = {};
    struct Case {
        const char* call;
        std::function<void()> run;
        const char* text;
    };
    const Case cases[] = {
        {"set_chars", [&] { OM_set_chars(b, Bag::charsAttId, -1, 2, "xy"); }, "Index -1 out of range [0, 6)"},
        {"set_tags", [&] { OM_set_tags(b, Bag::refsAttId, -1, 2, none); }, "Index -1 out of range [0, 2)"},
        {"remove_elems", [&] { OM_remove_elems(b, Bag::refsAttId, -1, 2); }, "Index -1 out of range [0, 2)"},
        {"set_array_length", [&] { OM_set_array_length(b, Bag::refsAttId, -3); }, "Index -3 out of range [0, -1)"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(TextOf(c.run).find(c.text), std::string::npos) << c.call << ": " << TextOf(c.run);
    }
    EXPECT_EQ(OM_ask_array_length(b, Bag::refsAttId), 2);
    OM_delete_object(b);
}

// A string with a default reads it until written (a pointer-like attribute starts
// null whatever default it names); an array of strings keeps its own copies; a
// shortened one lets go of the texts it drops, and growing it again gives null
// strings.
TEST(OmElementKinds, StringArraysOwnTheirTexts) {
    Bag* b = NewBag();
    EXPECT_EQ(OM_ask_subobject(b, Bag::partAttId), nullptr);
    EXPECT_EQ(OM_ask_pointer(b, Bag::cursorAttId), nullptr);
    EXPECT_EQ(OM_ask_pointer(b, Bag::scratchAttId), nullptr);
    EXPECT_STREQ(OM_ask_string(b, Bag::titleAttId), "untitled");
    OM_set_string(b, Bag::titleAttId, "cover");
    EXPECT_STREQ(OM_ask_string(b, Bag::titleAttId), "cover");
    OM_set_array_length(b, Bag::wordsAttId, 3);
    std::string text = "flange";
    OM_set_string_elem(b, Bag::wordsAttId, 0, text.c_str());
    OM_set_string_elem(b, Bag::wordsAttId, 2, "bolt");
    text[0] = 'F';
    EXPECT_STREQ(OM_ask_string_elem(b, Bag::wordsAttId, 0), "flange");
    OM_set_array_length(b, Bag::wordsAttId, 1);
    OM_set_array_length(b, Bag::wordsAttId, 3);
    EXPECT_STREQ(OM_ask_string_elem(b, Bag::wordsAttId, 0), "flange");
    EXPECT_EQ(OM_ask_string_elem(b, Bag::wordsAttId, 2), nullptr);
    OM_delete_object(b);
}

// Optional values: an array's element and run writes are undone like any others;
// removing an optional reference takes it out of the reference index; removing an
// optional sub-object deletes it when owned and leaves a held top object alone.
TEST(OmElementKinds, OptionalArraysReferencesAndSubObjects) {
    Bag* b = NewBag();
    OM_set_real_elem(b, Bag::optRealsAttId, 1, 4.0);
    EXPECT_TRUE(OM_is_opt_att_present(b, Bag::optRealsAttId));
    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_set_real_elem(b, Bag::optRealsAttId, 1, 9.0);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(OM_ask_real_elem(b, Bag::optRealsAttId, 1), 4.0);
    mark = OM_set_undo_mark();
    const double run[2] = {7.0, 8.0};
    OM_set_reals(b, Bag::optRealsAttId, 0, 2, run);
    EXPECT_EQ(OM_ask_real_elem(b, Bag::optRealsAttId, 0), 7.0);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(OM_ask_real_elem(b, Bag::optRealsAttId, 0), 0.0);
    EXPECT_EQ(OM_ask_real_elem(b, Bag::optRealsAttId, 1), 4.0);

    Thing* target = NewThing();
    OM_set_tag(b, Bag::optRefAttId, OM_ask_object_tag(target));
    EXPECT_EQ(OM_count_referencing_top_objects(target, ObjectClassId), 1);
    OM_remove_opt_att(b, Bag::optRefAttId);
    EXPECT_EQ(OM_count_referencing_top_objects(target, ObjectClassId), 0);

    Parms* p = NewParms();
    OM_set_subobject(b, Bag::optSubAttId, p);
    EXPECT_EQ(OM_ask_subobject_owner(p), b);
    OM_set_subobject(b, Bag::optHeldAttId, target);  // a top object: held, not owned
    EXPECT_EQ(OM_ask_subobject_owner(target), nullptr);
    const std::size_t objects = OM_ask_object_count();
    OM_remove_opt_att(b, Bag::optSubAttId);
    EXPECT_EQ(OM_ask_object_count(), objects - 1);  // the owned sub-object went
    OM_remove_opt_att(b, Bag::optHeldAttId);
    EXPECT_EQ(OM_ask_object_count(), objects - 1);
    EXPECT_EQ(TAG_ask_pointer_of_tag(OM_ask_object_tag(target)), target);
    EXPECT_FALSE(OM_is_opt_att_present(b, Bag::optSubAttId));
    // A sub-object given to an attribute that need not own is owned all the same.
    Parms* q = NewParms();
    OM_set_subobject(b, Bag::optHeldAttId, q);
    EXPECT_EQ(OM_ask_subobject_owner(q), b);
    OM_delete_object(b);
    EXPECT_EQ(OM_ask_object_count(), objects - 3);  // p before; now the bag, its optional values and q
    OM_delete_object(target);
}

// A ranged int names its range when a value lies outside it; the referenced-object
// setter takes a null object as the null tag and refuses a deleted one by its class.
TEST(OmElementKinds, RangedValuesAndReferencedObjects) {
    Bag* b = NewBag();
    EXPECT_TRUE(CheckAttributeValue(b, Bag::levelAttId, 1));
    EXPECT_TRUE(CheckAttributeValue(b, Bag::levelAttId, 3));
    EXPECT_FALSE(CheckAttributeValue(b, Bag::levelAttId, 4));
    EXPECT_FALSE(CheckAttributeValue(b, Bag::levelAttId, 0));
    EXPECT_EQ(TextOf([&] { ThrowAttributeOutOfRange(b, Bag::levelAttId, 9); }),
              "Value 9 of attribute level is outside 1 to 3");

    Thing* t = NewThing();
    SetReferencedObject(b, Bag::linkAttId, t);
    EXPECT_EQ(OM_ask_tag(b, Bag::linkAttId), OM_ask_object_tag(t));
    SetReferencedObject(b, Bag::linkAttId, static_cast<Object*>(nullptr));
    EXPECT_EQ(OM_ask_tag(b, Bag::linkAttId), NULL_TAG);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(t);  // kept for undo
    EXPECT_NE(TextOf([&] { SetReferencedObject(b, Bag::linkAttId, t); }).find("of class Test::Thing has been deleted"),
              std::string::npos);
    EXPECT_EQ(OM_ask_tag(b, Bag::linkAttId), NULL_TAG);
    OM_rollback_to_mark(mark);
    OM_delete_object(b);
    OM_delete_object(t);
}
