// The argument kinds that came with pointer objects: int, text and UTF-8 text
// arrays, variants and variant arrays, structs with int and variant fields and
// arrays of them, pointer objects and their arrays, int and text outputs, UTF-8
// text results, and the end of a pointer object's life. A small class of the
// test ("Bag", pointer objects that hold one value of each kind) is wrapped here
// the way the generated wrappers are; each kind is recorded, read back and
// replayed into a fresh part, which records the same journal again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/text_copy.h"
#include "scriptor/call.h"
#include "scriptor/journal.h"
#include "scriptor/types.h"
#include "scriptor/variant.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"

namespace {

using namespace Orvo::SCRIPTOR;

// The C form of the struct "TestMixed": an int, a double and a variant.
struct Mixed {
    int count;
    double size;
    SCRIPTOR_variant_s value;
};

struct Bag {
    std::vector<int> ints;
    std::vector<std::string> strings, texts;
    std::vector<SCRIPTOR_variant_s> variants;
    std::vector<Mixed> structs;
    std::vector<Bag*> friends;  // the given friend first, then the given array
};

int g_bagsAlive = 0;

SCRIPTOR_type_class_s* BagClass() { return SCRIPTOR_create_class("Bag", "TransientObject"); }
SCRIPTOR_type_struct_s* MixedStruct() {
    SCRIPTOR_type_struct_s* s = SCRIPTOR_create_struct("TestMixed", sizeof(Mixed));
    SCRIPTOR_add_field(s, "Count", SCRIPTOR_BASIC_INT, offsetof(Mixed, count), 0);
    SCRIPTOR_add_field(s, "Size", SCRIPTOR_BASIC_DOUBLE, offsetof(Mixed, size), 0);
    SCRIPTOR_add_field(s, "Value", SCRIPTOR_BASIC_VARIANT, offsetof(Mixed, value), 0);
    return s;
}

// The automation types the journals of these tests name, made as the recording
// calls make them: a test that reads or replays a journal without recording one
// first makes them itself.
void DeclareTypes() {
    BagClass();
    MixedStruct();
}

// One journaled call: its object is recorded by `self`, its arguments by `record`.
template <class Self, class Record, class Body>
int Journaled(const char* name, SCRIPTOR_replay_fn_t replay, Self self, Record record, Body body) {
    SCRIPTOR_start_call(BagClass(), name, replay);
    self();
    record();
    SCRIPTOR_end_of_arguments();
    const int code = body();
    SCRIPTOR_end_call(code);
    return code;
}

template <class T>
T* Copy(const std::vector<T>& values) {
    T* out = static_cast<T*>(SM_alloc(values.size() * sizeof(T) + 1));
    if (!values.empty()) std::memcpy(out, values.data(), values.size() * sizeof(T));
    return out;
}

void MakeReplay(Call&);
void FillReplay(Call&);
void IntsReplay(Call&);
void StringsReplay(Call&);
void TextsReplay(Call&);
void FirstTextReplay(Call&);
void VariantsReplay(Call&);
void FirstVariantReplay(Call&);
void StructsReplay(Call&);
void FriendsReplay(Call&);
void DropReplay(Call&);

// A new bag in the part; its first variant is the seed.
int Make(tag_t part, SCRIPTOR_variant_s seed, Bag** bag) {
    SCRIPTOR_variant_s seedCopy = seed;
    return Journaled(
        "Make", MakeReplay, [&] { SCRIPTOR_this(part); },
        [&] {
            SCRIPTOR_in_variant(&seedCopy, "seed");
            SCRIPTOR_result_ptr(reinterpret_cast<void**>(bag), "bag", BagClass());
        },
        [&] {
            *bag = new Bag;
            ++g_bagsAlive;
            (*bag)->variants.push_back(seedCopy);
            return 0;
        });
}

// Stores every value; answers the number of values and the first string.
int Fill(Bag* bag, int numInts, const int* ints, int numStrings, const char* const* strings, int numTexts,
         const TEXT_s* const* texts, int numVariants, const SCRIPTOR_variant_s* variants, int numStructs,
         const Mixed* structs, Bag* friendBag, int numFriends, Bag* const* friends, int* count, char** first) {
    return Journaled(
        "Fill", FillReplay, [&] { SCRIPTOR_this_ptr(bag); },
        [&] {
            SCRIPTOR_in_int_array(numInts, ints, "ints");
            SCRIPTOR_in_string_array(numStrings, strings, "strings");
            SCRIPTOR_in_utf8_string_array(numTexts, texts, "texts");
            SCRIPTOR_in_variant_array(numVariants, variants, "variants");
            SCRIPTOR_in_struct_array(numStructs, structs, "structs", MixedStruct());
            SCRIPTOR_in_ptr(friendBag, "friend", BagClass());
            SCRIPTOR_in_ptr_array(BagClass(), numFriends, reinterpret_cast<const void* const*>(friends), "friends");
            SCRIPTOR_out_int(count, "count");
            SCRIPTOR_out_string(first, "first");
        },
        [&] {
            bag->ints.assign(ints, ints + numInts);
            bag->strings.assign(strings, strings + numStrings);
            bag->texts.clear();
            for (int i = 0; i < numTexts; ++i) bag->texts.emplace_back(texts[i]->utf8);
            bag->variants.insert(bag->variants.end(), variants, variants + numVariants);
            bag->structs.assign(structs, structs + numStructs);
            bag->friends.assign(1, friendBag);
            bag->friends.insert(bag->friends.end(), friends, friends + numFriends);
            *count = numInts + numStrings + numTexts + numVariants + numStructs + 1 + numFriends;
            *first = SM_string_copy(numStrings ? strings[0] : "");
            return 0;
        });
}

int Ints(Bag* bag, int* count, int** values) {
    return Journaled(
        "Ints", IntsReplay, [&] { SCRIPTOR_this_ptr(bag); },
        [&] { SCRIPTOR_result_int_array(count, values, "values"); },
        [&] {
            *count = static_cast<int>(bag->ints.size());
            *values = Copy(bag->ints);
            return 0;
        });
}

int Strings(Bag* bag, int* count, char*** values) {
    return Journaled(
        "Strings", StringsReplay, [&] { SCRIPTOR_this_ptr(bag); },
        [&] { SCRIPTOR_result_string_array(count, values, "values"); },
        [&] {
            *count = static_cast<int>(bag->strings.size());
            *values = static_cast<char**>(SM_alloc(bag->strings.size() * sizeof(char*) + 1));
            for (int i = 0; i < *count; ++i) (*values)[i] = SM_string_copy(bag->strings[i].c_str());
            return 0;
        });
}

int Texts(Bag* bag, int* count, TEXT_s*** values) {
    return Journaled(
        "Texts", TextsReplay, [&] { SCRIPTOR_this_ptr(bag); },
        [&] { SCRIPTOR_result_utf8_string_array(count, values, "values"); },
        [&] {
            *count = static_cast<int>(bag->texts.size());
            *values = static_cast<TEXT_s**>(SM_alloc(bag->texts.size() * sizeof(TEXT_s*) + 1));
            for (int i = 0; i < *count; ++i) {
                const TEXT_s text{bag->texts[i].c_str()};
                (*values)[i] = TEXT_copy(&text);
            }
            return 0;
        });
}

int FirstText(Bag* bag, TEXT_s** value) {
    return Journaled(
        "FirstText", FirstTextReplay, [&] { SCRIPTOR_this_ptr(bag); },
        [&] { SCRIPTOR_result_utf8_string(value, "value"); },
        [&] {
            const TEXT_s text{bag->texts.empty() ? "" : bag->texts[0].c_str()};
            *value = TEXT_copy(&text);
            return 0;
        });
}

int Variants(Bag* bag, int* count, SCRIPTOR_variant_s** values) {
    return Journaled(
        "Variants", VariantsReplay, [&] { SCRIPTOR_this_ptr(bag); },
        [&] { SCRIPTOR_result_variant_array(count, values, "values"); },
        [&] {
            *count = static_cast<int>(bag->variants.size());
            *values = Copy(bag->variants);
            return 0;
        });
}

int FirstVariant(Bag* bag, SCRIPTOR_variant_s* value) {
    return Journaled(
        "FirstVariant", FirstVariantReplay, [&] { SCRIPTOR_this_ptr(bag); },
        [&] { SCRIPTOR_result_variant(value, "value"); },
        [&] {
            *value = bag->variants.at(0);
            return 0;
        });
}

int Structs(Bag* bag, int* count, Mixed** values) {
    return Journaled(
        "Structs", StructsReplay, [&] { SCRIPTOR_this_ptr(bag); },
        [&] { SCRIPTOR_result_struct_array(count, reinterpret_cast<void**>(values), "values", MixedStruct()); },
        [&] {
            *count = static_cast<int>(bag->structs.size());
            *values = Copy(bag->structs);
            return 0;
        });
}

int Friends(Bag* bag, int* count, Bag*** values) {
    return Journaled(
        "Friends", FriendsReplay, [&] { SCRIPTOR_this_ptr(bag); },
        [&] { SCRIPTOR_result_ptr_array(count, reinterpret_cast<void***>(values), "values", BagClass()); },
        [&] {
            *count = static_cast<int>(bag->friends.size());
            *values = Copy(bag->friends);
            return 0;
        });
}

// Ends the bag's life.
int Drop(Bag* bag) {
    return Journaled(
        "Drop", DropReplay,
        [&] {
            SCRIPTOR_this_ptr(bag);
            SCRIPTOR_destroy_ptr(bag);
        },
        [] {},
        [&] {
            delete bag;
            --g_bagsAlive;
            return 0;
        });
}

Bag* This(Call& call) { return static_cast<Bag*>(call.GetThisPtr()); }

void MakeReplay(Call& call) {
    call.SetStatus(Make(call.GetThisTag(), *call.GetInputVariant(0), reinterpret_cast<Bag**>(call.GetOutputPtr(1))));
}
void FillReplay(Call& call) {
    call.SetStatus(Fill(This(call), call.GetInputArrayLength(0), call.GetInputIntArray(0), call.GetInputArrayLength(1),
                        call.GetInputStringArray(1), call.GetInputArrayLength(2), call.GetInputUtf8StringArray(2),
                        call.GetInputArrayLength(3), call.GetInputVariantArray(3), call.GetInputArrayLength(4),
                        static_cast<const Mixed*>(call.GetReference(4)), static_cast<Bag*>(call.GetInputPtr(5)),
                        call.GetInputArrayLength(6), reinterpret_cast<Bag* const*>(call.GetInputPtrArray(6)),
                        call.GetOutputInt(7), call.GetOutputString(8)));
}
void IntsReplay(Call& call) {
    call.SetStatus(Ints(This(call), call.GetOutputArrayCount(0), call.GetOutputIntArray(0)));
}
void StringsReplay(Call& call) {
    call.SetStatus(Strings(This(call), call.GetOutputArrayCount(0), call.GetOutputStringArray(0)));
}
void TextsReplay(Call& call) {
    call.SetStatus(Texts(This(call), call.GetOutputArrayCount(0), call.GetOutputUtf8StringArray(0)));
}
void FirstTextReplay(Call& call) { call.SetStatus(FirstText(This(call), call.GetOutputUtf8String(0))); }
void VariantsReplay(Call& call) {
    call.SetStatus(Variants(This(call), call.GetOutputArrayCount(0), call.GetOutputVariantArray(0)));
}
void FirstVariantReplay(Call& call) { call.SetStatus(FirstVariant(This(call), call.GetOutputVariant(0))); }
void StructsReplay(Call& call) {
    call.SetStatus(
        Structs(This(call), call.GetOutputArrayCount(0), reinterpret_cast<Mixed**>(call.GetOutputStructArray(0))));
}
void FriendsReplay(Call& call) {
    call.SetStatus(
        Friends(This(call), call.GetOutputArrayCount(0), reinterpret_cast<Bag***>(call.GetOutputPtrArray(0))));
}
void DropReplay(Call& call) { call.SetStatus(Drop(This(call))); }

const MethodDeclaration kBagMethods[] = {
    {CallKind::Method, "Make", "in seed variant,result bag ptr Bag", MakeReplay},
    {CallKind::Method, "Fill",
     "in ints ints,in strings strings,in texts utf8s,in variants variants,in structs structs TestMixed,"
     "in friend ptr Bag,in friends ptrs Bag,out count int,out first string",
     FillReplay},
    {CallKind::Method, "Ints", "result values ints", IntsReplay},
    {CallKind::Method, "Strings", "result values strings", StringsReplay},
    {CallKind::Method, "Texts", "result values utf8s", TextsReplay},
    {CallKind::Method, "FirstText", "result value utf8", FirstTextReplay},
    {CallKind::Method, "Variants", "result values variants", VariantsReplay},
    {CallKind::Method, "FirstVariant", "result value variant", FirstVariantReplay},
    {CallKind::Method, "Structs", "result values structs TestMixed", StructsReplay},
    {CallKind::Method, "Friends", "result values ptrs Bag", FriendsReplay},
    {CallKind::Method, "Drop", "", DropReplay},
};
ReplayTable g_bagReplay("Bag", kBagMethods, sizeof kBagMethods / sizeof kBagMethods[0]);

SCRIPTOR_variant_s TagVariant(tag_t tag) {
    SCRIPTOR_variant_s v;
    SCRIPTOR_init_variant(&v);
    v.kind = SCRIPTOR_VARIANT_TAG;
    v.value.tag = tag;
    return v;
}

// A session that passes every kind: two bags (the first seeded with the part as
// a tag variant), the second filled with values of each kind and the first as its
// friend, every value read back, then both bags dropped and a third made, which
// may take an address of a dropped one.
void RecordSession(tag_t part) {
    Bag* first = nullptr;
    Bag* second = nullptr;
    EXPECT_EQ(Make(part, TagVariant(part), &first), 0);
    EXPECT_EQ(Make(part, SCRIPTOR_int_variant(7), &second), 0);
    const int ints[] = {3, -1, 2147483647};
    const char* const strings[] = {"one", "two \"quoted\""};
    const TEXT_s t0{"gr\xC3\xBC\xC3\x9F"}, t1{""};
    const TEXT_s* const texts[] = {&t0, &t1};
    SCRIPTOR_variant_s logical;
    SCRIPTOR_init_variant(&logical);
    logical.kind = SCRIPTOR_VARIANT_LOGICAL;
    logical.value.integer = 1;
    SCRIPTOR_variant_s empty;
    SCRIPTOR_init_variant(&empty);
    const SCRIPTOR_variant_s variants[] = {SCRIPTOR_double_variant(0.1), logical, empty, TagVariant(part)};
    const Mixed structs[] = {{1, 0.5, SCRIPTOR_int_variant(42)}, {-2, 1e300, TagVariant(part)}};
    Bag* const friends[] = {first, second};
    int count = 0;
    char* firstString = nullptr;
    EXPECT_EQ(
        Fill(second, 3, ints, 2, strings, 2, texts, 4, variants, 2, structs, first, 2, friends, &count, &firstString),
        0);
    EXPECT_EQ(count, 16);
    EXPECT_STREQ(firstString, "one");
    SM_free(firstString);

    int n = 0;
    int* gotInts = nullptr;
    EXPECT_EQ(Ints(second, &n, &gotInts), 0);
    EXPECT_EQ(std::vector<int>(gotInts, gotInts + n), std::vector<int>(ints, ints + 3));
    SM_free(gotInts);
    char** gotStrings = nullptr;
    EXPECT_EQ(Strings(second, &n, &gotStrings), 0);
    for (int i = 0; i < n; ++i) SM_free(gotStrings[i]);
    SM_free(gotStrings);
    TEXT_s** gotTexts = nullptr;
    EXPECT_EQ(Texts(second, &n, &gotTexts), 0);
    for (int i = 0; i < n; ++i) SM_free(gotTexts[i]);
    SM_free(gotTexts);
    TEXT_s* gotText = nullptr;
    EXPECT_EQ(FirstText(second, &gotText), 0);
    SM_free(gotText);
    SCRIPTOR_variant_s* gotVariants = nullptr;
    EXPECT_EQ(Variants(second, &n, &gotVariants), 0);
    SM_free(gotVariants);
    SCRIPTOR_variant_s gotVariant;
    EXPECT_EQ(FirstVariant(first, &gotVariant), 0);
    EXPECT_EQ(gotVariant.value.tag, part);
    Mixed* gotStructs = nullptr;
    EXPECT_EQ(Structs(second, &n, &gotStructs), 0);
    SM_free(gotStructs);
    Bag** gotFriends = nullptr;
    EXPECT_EQ(Friends(second, &n, &gotFriends), 0);
    EXPECT_EQ(std::vector<Bag*>(gotFriends, gotFriends + n), (std::vector<Bag*>{first, first, second}));
    SM_free(gotFriends);
    EXPECT_EQ(Drop(first), 0);
    EXPECT_EQ(Drop(second), 0);
    Bag* third = nullptr;
    EXPECT_EQ(Make(part, SCRIPTOR_int_variant(3), &third), 0);
    EXPECT_EQ(Drop(third), 0);
}

const char* const kExpected =
    "FIGUR-JOURNAL 1\n"
    "part o1\n"
    "call o1 Bag method Make\n"
    "  in seed variant tag o1\n"
    "  result bag ptr Bag o2\n"
    "end 0\n"
    "call o1 Bag method Make\n"
    "  in seed variant int 7\n"
    "  result bag ptr Bag o3\n"
    "end 0\n"
    "call o3 Bag method Fill\n"
    "  in ints ints 3 3 -1 2147483647\n"
    "  in strings strings 2 \"one\" \"two \\\"quoted\\\"\"\n"
    "  in texts utf8s 2 \"gr\xC3\xBC\xC3\x9F\" \"\"\n"
    "  in variants variants 4 double 0.10000000000000001 logical true empty tag o1\n"
    "  in structs structs TestMixed 2 1 0.5 int 42 -2 1.0000000000000001e+300 tag o1\n"
    "  in friend ptr Bag o2\n"
    "  in friends ptrs Bag 2 o2 o3\n"
    "  out count int 16\n"
    "  out first string \"one\"\n"
    "end 0\n"
    "call o3 Bag method Ints\n"
    "  result values ints 3 3 -1 2147483647\n"
    "end 0\n"
    "call o3 Bag method Strings\n"
    "  result values strings 2 \"one\" \"two \\\"quoted\\\"\"\n"
    "end 0\n"
    "call o3 Bag method Texts\n"
    "  result values utf8s 2 \"gr\xC3\xBC\xC3\x9F\" \"\"\n"
    "end 0\n"
    "call o3 Bag method FirstText\n"
    "  result value utf8 \"gr\xC3\xBC\xC3\x9F\"\n"
    "end 0\n"
    "call o3 Bag method Variants\n"
    "  result values variants 5 int 7 double 0.10000000000000001 logical true empty tag o1\n"
    "end 0\n"
    "call o2 Bag method FirstVariant\n"
    "  result value variant tag o1\n"
    "end 0\n"
    "call o3 Bag method Structs\n"
    "  result values structs TestMixed 2 1 0.5 int 42 -2 1.0000000000000001e+300 tag o1\n"
    "end 0\n"
    "call o3 Bag method Friends\n"
    "  result values ptrs Bag 3 o2 o2 o3\n"
    "end 0\n"
    "call o2 Bag method Drop\n"
    "  destroys o2\n"
    "end 0\n"
    "call o3 Bag method Drop\n"
    "  destroys o3\n"
    "end 0\n"
    "call o1 Bag method Make\n"
    "  in seed variant int 3\n"
    "  result bag ptr Bag o4\n"
    "end 0\n"
    "call o4 Bag method Drop\n"
    "  destroys o4\n"
    "end 0\n";

TEST(JournalKinds, EveryKindIsRecordedReadBackAndReplayedToTheSameJournal) {
    DeclareTypes();
    std::string recorded;
    {
        testsupport::ScratchPart part("journal_kinds.prt");
        StartMemoryJournal();
        RecordSession(part.Tag());
        StopJournal();
        recorded = AskJournal()->Text();
    }
    // The third bag is a new object even where it takes a dropped bag's address.
    EXPECT_EQ(recorded, kExpected);
    EXPECT_EQ(g_bagsAlive, 0);
    const Journal journal = Journal::Parse(recorded, "kinds");
    EXPECT_EQ(journal.Text(), recorded);

    testsupport::ScratchPart fresh("journal_kinds_fresh.prt");
    StartMemoryJournal();
    ReplayOptions options;
    options.onCall = [](const ReplayedCall& r, std::size_t, std::size_t) {
        EXPECT_TRUE(r.notes.empty()) << r.call->name << ": " << r.notes.front();
    };
    const ReplayResult result = Replay(journal, fresh.Tag(), options);
    StopJournal();
    EXPECT_TRUE(result.ok) << result.failedLine << ": " << result.failure;
    EXPECT_EQ(AskJournal()->Text(), recorded);
    EXPECT_EQ(g_bagsAlive, 0);
}

TEST(JournalKinds, APointerObjectIsUsableOnlyWhileItLives) {
    DeclareTypes();
    // A dropped bag names nothing: a call on it does not replay.
    std::string text = kExpected;
    text += "call o3 Bag method Ints\n  result values ints 0\nend 0\n";
    testsupport::ScratchPart part("journal_kinds_dropped.prt");
    const ReplayResult result = Replay(Journal::Parse(text, "j"), part.Tag());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure, "object o3 has no counterpart in this replay");
    EXPECT_EQ(g_bagsAlive, 0);  // the bags the replay made, it dropped again

    // A pointer object the journal never saw made is declared lost.
    Bag outside;
    StartMemoryJournal();
    int n = 0;
    int* values = nullptr;
    EXPECT_EQ(Ints(&outside, &n, &values), 0);
    SM_free(values);
    StopJournal();
    EXPECT_EQ(AskJournal()->Text(),
              "FIGUR-JOURNAL 1\nlost o1\ncall o1 Bag method Ints\n  result values ints 0\nend 0\n");
}

TEST(JournalKinds, MalformedValuesOfTheNewKindsAreRefusedWithTheirLine) {
    DeclareTypes();
    MixedStruct();
    BagClass();
    const std::string head = "FIGUR-JOURNAL 1\npart o1\ncall o1 Bag method M\n";
    struct Case {
        std::string argument;
        const char* message;
    };
    const Case cases[] = {
        {"  in a ints 3 1 2", "j:4: the array gives 2 ints, not 3"},
        {"  in a strings 1 \"x\" \"y\"", "j:4: the array gives 2 texts, not 1"},
        {"  in a variant int", "j:4: the variant int has no value"},
        {"  in a variant text 3", "j:4: bad variant kind \"text\""},
        {"  in a variant int 1 2", "j:4: a variant is followed by more values"},
        {"  in a variants 2 int 1", "j:4: a variant is missing"},
        {"  in a variant tag o2", "j:4: object o2 is used before the journal introduces it"},
        {"  in a structs TestMixed 1 1 0.5", "j:4: a variant is missing"},
        {"  in a structs TestMixed 1 1.5 0.5 empty", "j:4: bad int \"1.5\""},
        {"  in a structs NoSuchStruct 0", "j:4: the struct NoSuchStruct is not known"},
        {"  in a struct TestMixed 1 0.5 empty 4", "j:4: the struct TestMixed has fewer fields"},
        {"  in a ptr Bag o2", "j:4: object o2 is used before the journal introduces it"},
        {"  in a ptrs Bag 2 o1", "j:4: the array gives 1 objects, not 2"},
        {"  out a ints 1 1", "j:4: int arrays are inputs or results"},
        {"  out a variant empty", "j:4: variants are inputs or results"},
        {"  destroys null", "j:4: a call destroys no null object"},
    };
    for (const Case& c : cases) {
        const std::string text = testsupport::RaisedText(SCRIPTOR_ERR_JOURNAL,
                                                         [&] { Journal::Parse(head + c.argument + "\nend 0\n", "j"); });
        EXPECT_NE(text.find(c.message), std::string::npos) << c.argument << ": " << text;
    }
    // A pointer object's end of life comes before the arguments.
    const std::string late = testsupport::RaisedText(
        SCRIPTOR_ERR_JOURNAL, [&] { Journal::Parse(head + "  in a int 1\n  destroys o1\nend 0\n", "j"); });
    EXPECT_NE(late.find("j:5: call attributes come before the arguments"), std::string::npos) << late;
}

}  // namespace
