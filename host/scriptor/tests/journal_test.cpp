// Recording calls into journals, reading journals back strictly, and replaying
// them into a fresh part with the journal's objects mapped to the replay's; the
// type registry with its placeholders. A small automation class of the test
// ("Widget") is wrapped here the way the library's generated wrappers are.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>

#include "bedrock/error.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "scriptor/call.h"
#include "scriptor/journal.h"
#include "scriptor/types.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"
#include "testsupport/paths.h"

namespace {

using namespace Orvo::SCRIPTOR;
using Widget = testsupport::TypedEntity<900>;

// Wraps a test entity's Create, Measure and Nest as recorded calls, each paired with a replay
// function that takes the arguments back out of a Call and runs the same wrapper. RecordSession
// drives the wrappers into a memory journal whose text must equal kExpected; other tests parse
// that text, intact or altered, and replay it. Because a replay runs the wrappers too, a journal
// started before it records the replay. The journal is shared by the session: it has to be started
// before the calls it should hold, and AskJournal still answers after StopJournal.
SCRIPTOR_type_class_s* WidgetClass() { return SCRIPTOR_create_class("Widget", "DisplayableObject"); }
// The layout equals that of double[2]: two 8-byte doubles at offsets 0 and 8 fill the 16 bytes, so
// the wrappers can hand over plain arrays. Measure runs this twice per call, which relies on
// repeated creation with the same fields being accepted.
SCRIPTOR_type_struct_s* Pair() {
    SCRIPTOR_type_struct_s* s = SCRIPTOR_create_struct("TestPair", 16);
    SCRIPTOR_add_field(s, "A", SCRIPTOR_BASIC_DOUBLE, 0, 0);
    SCRIPTOR_add_field(s, "B", SCRIPTOR_BASIC_DOUBLE, 8, 0);
    return s;
}

// The automation types the journals of these tests name, made as the recording
// calls make them: a test that reads or replays a journal without recording one
// first makes them itself.
void DeclareTypes() {
    WidgetClass();
    Pair();
}

// Gives the wrapper the code to return, or throws the exception on. An exception of a foreign type
// is first converted through holder, which is declared first so that it outlives the reference e.
int Converted(const std::exception& caught) {
    Orvo::Error::Severe holder;
    const auto* known = dynamic_cast<const Orvo::Error::Exception*>(&caught);
    const Orvo::Error::Exception& e = known ? *known : holder.Convert(caught);
    // Throwing from here leaves the wrapper inside its catch block, so its SCRIPTOR_end_call is
    // skipped. Measure with a negative factor takes this way.
    if (SCRIPTOR_had_exception(e.askCode())) e.Rethrow();
    return e.askCode();
}

// Declared ahead because the two sides need each other: a wrapper passes its replay function to
// SCRIPTOR_start_call, and the replay function calls the wrapper.
void CreateReplay(Call& call);
void MeasureReplay(Call& call);
void NestReplay(Call& call);

// The wrapper names the call, its object and its arguments before doing the work. The order of the
// arguments has to agree with kWidgetMethods and with the positions CreateReplay asks for.
int Create(tag_t part, double size, const TEXT_s* label, tag_t* widget) {
    int code = 0;
    try {
        SCRIPTOR_start_call(WidgetClass(), "Create", CreateReplay);
        SCRIPTOR_this(part);
        double sizeCopy = size;
        // The last argument is journaled in front of the value: 2 and 2.5 here become "double 2
        // 2.5".
        SCRIPTOR_in_double(&sizeCopy, "size", 2);
        SCRIPTOR_in_utf8_string(label, "label");
        // Only the address is handed over now; *widget is filled further down, and the journal
        // shows the new object as the result when the call has ended.
        SCRIPTOR_result_tag(widget, "widget", WidgetClass());
        SCRIPTOR_end_of_arguments();
        *widget = Widget::Create(part);
    } catch (const std::exception& e) {
        code = Converted(e);
    }
    // Reached after success and after a converted error alike, so a started call is closed with
    // its code unless Converted throws.
    SCRIPTOR_end_call(code);
    return code;
}

// Scales the pair by the factor; refuses a zero factor with 77; raises an
// internal error for a negative one.
int Measure(tag_t widget, double factor, const double pair[2], double* scaled, double out[2], bool* ok) {
    int code = 0;
    try {
        SCRIPTOR_start_call(WidgetClass(), "Measure", MeasureReplay);
        SCRIPTOR_this(widget);
        double factorCopy = factor;
        SCRIPTOR_in_double(&factorCopy, "factor", 0);
        SCRIPTOR_in_struct(pair, "pair", Pair());
        SCRIPTOR_out_double(scaled, "scaled");
        SCRIPTOR_out_struct(out, "out", Pair());
        SCRIPTOR_result_logical(ok, "ok");
        SCRIPTOR_end_of_arguments();
        if (factorCopy < 0) ERROR_internal(__FILE__, __LINE__, "negative factor");
        // Sets the code but does not leave, so the outputs below are still written. The journal
        // nevertheless shows them as "-", because the call ends with 77.
        if (factorCopy == 0) code = 77;
        *scaled = factorCopy * 2;
        out[0] = pair[0] * factorCopy;
        out[1] = pair[1] * factorCopy;
        *ok = true;
    } catch (const std::exception& e) {
        code = Converted(e);
    }
    SCRIPTOR_end_call(code);
    return code;
}

// Makes a widget through Create (a nested call, not journaled on its own).
int Nest(tag_t part, tag_t* widget) {
    int code = 0;
    try {
        SCRIPTOR_start_call(WidgetClass(), "Nest", NestReplay);
        SCRIPTOR_this(part);
        SCRIPTOR_result_tag(widget, "widget", WidgetClass());
        SCRIPTOR_end_of_arguments();
        TEXT_s inner{"inner"};
        // The caller's widget pointer goes straight to Create, whose code becomes the code of this
        // call. A replay runs only Nest, which makes the inner widget again.
        code = Create(part, 1.0, &inner, widget);
    } catch (const std::exception& e) {
        code = Converted(e);
    }
    SCRIPTOR_end_call(code);
    return code;
}

void CreateReplay(Call& call) {
    call.SetStatus(Create(call.GetThisTag(), call.GetInputDouble(0), call.GetInputUtf8String(1), call.GetOutputTag(2)));
}
// Positions count inputs and outputs in one sequence: factor 0, pair 1, scaled 2, out 3, ok 4.
// Structs come back as untyped references, and the casts hold because TestPair is two adjacent
// doubles.
void MeasureReplay(Call& call) {
    call.SetStatus(Measure(call.GetThisTag(), call.GetInputDouble(0), static_cast<double*>(call.GetReference(1)),
                           call.GetOutputDouble(2), static_cast<double*>(call.GetReference(3)),
                           call.GetOutputLogical(4)));
}
void NestReplay(Call& call) { call.SetStatus(Nest(call.GetThisTag(), call.GetOutputTag(0))); }

// Each row repeats the argument names, directions and types its wrapper records, in the same
// order. A journaled call that fits no row is refused with "no method", even when only its
// arguments differ.
const MethodDeclaration kWidgetMethods[] = {
    {CallKind::Method, "Create", "in size double,in label utf8,result widget tag Widget", CreateReplay},
    {CallKind::Method, "Measure",
     "in factor double,in pair struct TestPair,out scaled double,out out struct TestPair,result ok logical",
     MeasureReplay},
    {CallKind::Method, "Nest", "result widget tag Widget", NestReplay},
};
// The 3 is the number of rows above and has to change with them.
ReplayTable g_widgetReplay("Widget", kWidgetMethods, 3);

// Walks the root object group from 0 until the cycle returns 0. The entity check comes first, so
// the type is asked of entities only.
int WidgetCount(tag_t part) {
    int n = 0;
    for (tag_t m = OM_cycle_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), 0); m;
         m = OM_cycle_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), m))
        n += RM_is_entity(m) && RM_ask_entity_type(m) == 900 ? 1 : 0;
    return n;
}

// A session: a widget made before the journal starts (so the journal names it
// by its identifier), then two widgets made and measured while it records.
std::string RecordSession(tag_t part) {
    // Made without the wrapper and before the journal starts, so no recorded call introduces it.
    // Its first use, in the last Measure, needs a "ref" line.
    const tag_t before = Widget::Create(part);
    StartMemoryJournal();
    tag_t w1 = 0, w2 = 0;
    // The quotes in the label exercise the escaping of texts: they appear as \" in the journal.
    TEXT_s label{"first \"one\""};
    EXPECT_EQ(Create(part, 2.5, &label, &w1), 0);
    EXPECT_EQ(Nest(part, &w2), 0);
    // 0.1 has no exact binary form, so this checks that doubles are written with enough digits to
    // read back the same: 0.10000000000000001, and 0.30000000000000004 after scaling by 3.
    const double pair[2] = {1.0, 0.1};
    double scaled = 0, out[2] = {0, 0};
    bool ok = false;
    EXPECT_EQ(Measure(w1, 3.0, pair, &scaled, out, &ok), 0);
    EXPECT_EQ(Measure(before, 0.0, pair, &scaled, out, &ok), 77);
    StopJournal();
    return AskJournal()->Text();
}

const char* const kExpected =
    "FIGUR-JOURNAL 1\n"
    "part o1\n"
    "call o1 Widget method Create\n"
    "  in size double 2 2.5\n"
    "  in label utf8 \"first \\\"one\\\"\"\n"
    "  result widget tag Widget o2\n"
    "end 0\n"
    "call o1 Widget method Nest\n"
    "  result widget tag Widget o3\n"
    "end 0\n"
    "call o2 Widget method Measure\n"
    "  in factor double 0 3\n"
    "  in pair struct TestPair 1 0.10000000000000001\n"
    "  out scaled double 6\n"
    "  out out struct TestPair 3 0.30000000000000004\n"
    "  result ok logical true\n"
    "end 0\n"
    "ref o4 o1 \"ENTITY900(1)\"\n"
    "call o4 Widget method Measure\n"
    "  in factor double 0 0\n"
    "  in pair struct TestPair 1 0.10000000000000001\n"
    "  out scaled double -\n"
    "  out out struct TestPair -\n"
    "  result ok logical -\n"
    "end 77\n";

TEST(Journal, RecordsTopLevelCallsWithInputsAtEntryAndOutputsAtExit) {
    DeclareTypes();
    testsupport::ScratchPart part("journal_record.prt");
    const std::string text = RecordSession(part.Tag());
    EXPECT_EQ(text, kExpected);
    // Reading it back gives the same text.
    EXPECT_EQ(Journal::Parse(text, "test").Text(), text);
}

TEST(Journal, ReplayIntoAFreshPartRecordsTheSameJournal) {
    DeclareTypes();
    std::string original;
    {
        // The inner scope ends the first part before the fresh one is made; the text outlives it
        // as a copy.
        testsupport::ScratchPart first("journal_first.prt");
        original = RecordSession(first.Tag());
    }
    testsupport::ScratchPart fresh("journal_fresh.prt");
    Widget::Create(fresh.Tag());  // what the journal finds by its identifier
    const Journal journal = Journal::Parse(original, "original");
    // Started after the widget is made and before Replay, so that the replay's own calls are
    // recorded and can be compared with the original.
    StartMemoryJournal();
    std::vector<int> statuses;
    ReplayOptions options;
    options.onCall = [&](const ReplayedCall& r, std::size_t, std::size_t total) {
        statuses.push_back(r.status);
        EXPECT_EQ(total, 4u);
        EXPECT_TRUE(r.notes.empty()) << r.notes.front();
    };
    const ReplayResult result = Replay(journal, fresh.Tag(), options);
    StopJournal();
    EXPECT_TRUE(result.ok) << result.failure;
    EXPECT_EQ(result.callsDone, 4u);
    // The recorded 77 counts as a successful replay, since a call has to repeat its recorded code,
    // not return 0.
    EXPECT_EQ(statuses, (std::vector<int>{0, 0, 0, 77}));
    EXPECT_EQ(AskJournal()->Text(), original);
    // One widget made by hand above, one by Create and one by Nest.
    EXPECT_EQ(WidgetCount(fresh.Tag()), 3);
}

TEST(Journal, AFailedReplayNamesItsLineAndRollsBack) {
    DeclareTypes();
    testsupport::ScratchPart part("journal_failed.prt");
    // Replayed on a part without the widget made before the recording, the
    // identifier of that widget names the first widget the replay made.
    const Journal journal = Journal::Parse(kExpected, "j");
    const ReplayResult wrong = Replay(journal, part.Tag());
    EXPECT_FALSE(wrong.ok);
    // The replayed Create makes the part's first widget, so "ENTITY900(1)" finds an object already
    // known as o2 when the "ref" line wants it to be o4.
    EXPECT_EQ(wrong.failedLine, 18);
    EXPECT_NE(wrong.failure.find("\"ENTITY900(1)\" names o2"), std::string::npos) << wrong.failure;
    EXPECT_EQ(WidgetCount(part.Tag()), 0);  // the two widgets made before are gone again
    // An identifier that names nothing fails the call that uses it.
    std::string lost = kExpected;
    lost.replace(lost.find("ENTITY900(1)"), 12, "ENTITY900(9)");
    const ReplayResult missing = Replay(Journal::Parse(lost, "j"), part.Tag());
    // The "ref" line itself passes with an unknown identifier; the failure comes one line later,
    // at the call on o4.
    EXPECT_EQ(missing.failedLine, 19);
    EXPECT_NE(missing.failure.find("o4 has no counterpart"), std::string::npos) << missing.failure;

    // A result code other than the recorded one fails the call.
    std::string changed = kExpected;
    // Only the last call matches this text, as the earlier Measure has factor 3. With factor 5 it
    // returns 0 instead of 77.
    changed.replace(changed.find("in factor double 0 0"), 20, "in factor double 0 5");
    Widget::Create(part.Tag());
    const ReplayResult differs = Replay(Journal::Parse(changed, "j"), part.Tag());
    EXPECT_FALSE(differs.ok);
    EXPECT_NE(differs.failure.find("returned 0, the journal recorded 77"), std::string::npos) << differs.failure;
    // The widget made by hand before the replay survives; the two the replay made are rolled back.
    EXPECT_EQ(WidgetCount(part.Tag()), 1);

    // An unknown method fails.
    std::string unknown = kExpected;
    unknown.replace(unknown.find("method Nest"), 11, "method Nesh");
    // Parsing accepts a method name nobody declared; it is Replay that looks it up.
    const ReplayResult none = Replay(Journal::Parse(unknown, "j"), part.Tag());
    EXPECT_EQ(none.failedLine, 8);
    EXPECT_NE(none.failure.find("no method Widget.Nesh"), std::string::npos) << none.failure;
}

TEST(Journal, CorruptJournalsAreRefusedWithTheirLine) {
    DeclareTypes();
    struct Case {
        const char* what;
        std::string text;
        const char* message;  // expected in the error text, with the line
    };
    const std::string head = "FIGUR-JOURNAL 1\npart o1\n";
    const Case cases[] = {
        {"empty", "", "j:0: the journal is empty"},
        {"unknown version", "FIGUR-JOURNAL 2\n", "j:1: journal version 2 is not known"},
        {"no header", "part o1\n", "j:1: not a journal"},
        {"truncated last line", head + "call o1 Widget method Nest\n  result widget tag Widget o2\nend 0",
         "j:5: the line is truncated"},
        {"call without end", head + "call o1 Widget method Nest\n", "j:3: the journal ends inside the call of line 3"},
        {"bad number", head + "call o1 Widget method Measure\n  in factor double 0 3x\nend 0\n",
         "j:4: bad number \"3x\""},
        {"bad logical", head + "call o1 W method M\n  result ok logical yes\nend 0\n", "j:4: bad logical"},
        {"unknown object", head + "call o2 Widget method Nest\nend 0\n", "j:3: object o2 is used before"},
        {"object out of order", head + "call o1 W method M\n  result w tag W o3\nend 0\n",
         "j:4: object o3 is introduced out of order"},
        {"struct of the wrong size", head + "call o1 W method M\n  in pair struct TestPair 1\nend 0\n",
         "j:4: the struct TestPair has 2 fields"},
        {"input after output", head + "call o1 W method M\n  result w int 1\n  in x int 2\nend 0\n",
         "j:5: inputs come before outputs"},
        {"open text", head + "ref o2 o1 \"LINE(1)\nj\n", "j:3: a text is not closed"},
        {"bad escape", head + "ref o2 o1 \"LINE\\q\"\n", "j:3: an unknown escape"},
        {"unknown line", head + "cal o1 W method M\n", "j:3: \"cal\" starts no journal line"},
        {"UTF-8 output", head + "call o1 W method M\n  out s utf8 \"x\"\nend 0\n",
         "j:4: UTF-8 texts are inputs or results"},
        {"int out of range", head + "call o1 W method M\n  in n int 4294967296\nend 0\n", "j:4: bad int"},
        {"extra value", head + "part o2 o3\n", "j:3: \"part\" takes 1 values"},
        {"output of a failed call", head + "call o1 W method M\n  result n int 3\nend 5\n",
         "j:5: the output n of the call of line 3 has a value, but the call failed"},
        {"no output of a call that succeeded", head + "call o1 W method M\n  result n int -\nend 0\n",
         "j:5: the output n of the call of line 3 has no value"},
    };
    Pair();
    for (const Case& c : cases) {
        const std::string text = testsupport::RaisedText(SCRIPTOR_ERR_JOURNAL, [&] { Journal::Parse(c.text, "j"); });
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
    }
}

TEST(Journal, ACallWithAHundredThousandArgumentsIsReadAndRefusedQuickly) {
    DeclareTypes();
    constexpr int kArguments = 100000;
    std::string text = "FIGUR-JOURNAL 1\npart o1\ncall o1 Widget method Measure\n";
    for (int i = 0; i < kArguments; ++i) text += "  in a" + std::to_string(i) + " int " + std::to_string(i) + "\n";
    const std::clock_t start = std::clock();  // processor time: the same under load
    const Journal journal = Journal::Parse(text + "end 0\n", "j");
    // The call is entry 1, behind the entry for the part.
    ASSERT_EQ(journal.entries.at(1).call.arguments.size(), static_cast<std::size_t>(kArguments));
    testsupport::ScratchPart part("journal_wide.prt");
    const ReplayResult result = Replay(journal, part.Tag());
    EXPECT_FALSE(result.ok);
    // Measure is in the table, but not with these arguments, so the lookup fails and no wrapper
    // runs.
    EXPECT_EQ(result.failure.rfind("no method Widget.Measure", 0), 0u) << result.failure.substr(0, 80);
    // The last name repeats the first: found at its line.
    const std::string message = testsupport::RaisedText(SCRIPTOR_ERR_JOURNAL,
                                                        [&] { Journal::Parse(text + "  in a0 int 0\nend 0\n", "j"); });
    EXPECT_NE(message.find("j:" + std::to_string(kArguments + 4) + ": the argument a0 is recorded twice"),
              std::string::npos)
        << message;
    // A comparison of every name with every other takes tens of seconds here.
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    EXPECT_LT(seconds, 5.0);
}

TEST(Journal, AnExceptionTheManagerWantsAbandonsTheCall) {
    DeclareTypes();
    testsupport::ScratchPart part("journal_boom.prt");
    StartMemoryJournal();
    const double pair[2] = {1, 2};
    double scaled = 0, out[2];
    bool ok = false;
    const tag_t w = Widget::Create(part.Tag());
    EXPECT_EQ(testsupport::CodeOf([&] { Measure(w, -1.0, pair, &scaled, out, &ok); }), Orvo::Error::kInternalErrorCode);
    EXPECT_EQ(AskOpenCallDepth(), 0);
    // Were the abandoned call still open, this one would count as nested and go unrecorded; the
    // count of 1 below shows it is top-level.
    EXPECT_EQ(Measure(w, 1.0, pair, &scaled, out, &ok), 0);
    StopJournal();
    EXPECT_EQ(AskJournal()->CallCount(), 1u);
}

TEST(Journal, AJournalIsNotReplayedIntoItselfAndFilesAreWrittenAsCallsEnd) {
    DeclareTypes();
    testsupport::ScratchPart part("journal_self.prt");
    const std::string path = testsupport::TempPath("journal_self.jnl");
    StartJournal(path.c_str());
    tag_t w = 0;
    TEXT_s label{"x"};
    Create(part.Tag(), 1.0, &label, &w);
    const std::string sofar = AskJournal()->Text();
    EXPECT_EQ(Journal::ReadFile(path.c_str()).Text(), sofar);  // on disk before the journal stops
    // The journal is still recording here, so replaying it would append to what is being read;
    // Replay refuses.
    EXPECT_EQ(testsupport::CodeOf([&] { Replay(*AskJournal(), part.Tag()); }), SCRIPTOR_ERR_REPLAY);
    StopJournal();
    std::remove(path.c_str());
    // The file is opened when the journal starts, so a bad path fails at once and not at the first
    // call.
    EXPECT_EQ(testsupport::CodeOf([&] { StartJournal("/nonexistent-dir/x.jnl"); }), SCRIPTOR_ERR_JOURNAL_IO);
}

TEST(Types, PlaceholdersStayUntilCreatedAndHandlesOutliveTheirTypes) {
    SCRIPTOR_type_class_s* looked = SCRIPTOR_lookup_or_create_class("TestLater");
    SCRIPTOR_lookup_or_create_enum("TestLater.Option", 4);
    // Asks for the list anew each time, so it sees placeholders come and go. Entries carry their
    // kind, as in "class TestLater".
    auto has = [](const std::string& name) {
        const auto p = AskPlaceholders();
        return std::find(p.begin(), p.end(), name) != p.end();
    };
    EXPECT_TRUE(has("class TestLater"));
    EXPECT_TRUE(has("enum TestLater.Option"));
    // Creation fills in the placeholder, so the earlier handle stays good. The unknown superclass
    // becomes a placeholder in turn.
    SCRIPTOR_type_class_s* made = SCRIPTOR_create_class("TestLater", "TestBase");
    EXPECT_EQ(made, looked);
    EXPECT_STREQ(SuperclassName(made), "TestBase");
    EXPECT_FALSE(has("class TestLater"));
    EXPECT_TRUE(has("class TestBase"));
    SCRIPTOR_destroy_class("TestLater", "TestBase");
    EXPECT_FALSE(IsClassCreated(looked));
    EXPECT_EQ(SCRIPTOR_create_class("TestLater", "TestBase"), looked);

    SCRIPTOR_type_enum_s* e = SCRIPTOR_lookup_or_create_enum("TestLater.Option", 4);
    SCRIPTOR_add_enum_member(e, "A", 0);
    // Repeating a member with the same value changes nothing; another value for the same name is
    // refused.
    SCRIPTOR_add_enum_member(e, "A", 0);
    EXPECT_EQ(testsupport::CodeOf([&] { SCRIPTOR_add_enum_member(e, "A", 1); }), SCRIPTOR_ERR_TYPE);
    EXPECT_EQ(EnumMembers(e).size(), 1u);
    SCRIPTOR_type_struct_s* s = SCRIPTOR_create_struct("TestSmall", 8);
    // A double at offset 4 would end at byte 12, beyond the struct's 8.
    EXPECT_EQ(testsupport::CodeOf([&] { SCRIPTOR_add_field(s, "X", SCRIPTOR_BASIC_DOUBLE, 4, 0); }), SCRIPTOR_ERR_TYPE);

    // An unknown name raises nothing here; it is only noted among the missing files.
    FileInitializer::Initialize("TestNoSuchFile");
    const auto missing = AskMissingFiles();
    EXPECT_NE(std::find(missing.begin(), missing.end(), "TestNoSuchFile"), missing.end());
}

}  // namespace
