// Replacing an entity's data by an entity of another class: a line becoming an
// arc keeps its tag and bookkeeping, its dependants follow the new data, a
// definition may do it to its own owner during an update, undo brings the line
// back, and refused replacements change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/update.h"
#include "test_family.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

using namespace TestFamily;
using testsupport::CodeOf;
using testsupport::TempPath;

namespace {

// Drives RM_replace_object_data both from a test body and from inside a definition's update_so.
// The classes registered here extend TestFamily: one value class with an extra radius, one entity
// that cannot take a definition, and one definition that swaps its owner's data. The fixture
// builds a chain of values 1, 2 and 2.5 with a link at its middle, so data, definition, dependants
// and links can all be checked through unchanged tags. Object counts and states are recorded
// before an undo mark is set and compared again after the rollback. The ids below start at zero
// and are handed by address to the registrants.
int ArcValueClassId = 0;
int MarkerClassId = 0;
int ToArcParmsClassId = 0;

constexpr int kArcType = 901;
constexpr int kMarkerType = 902;
// The two ends of one link: after RM_add_link(line, kNext, other, kPrev), asking line for kNext
// gives other and asking other for kPrev gives line.
constexpr int kNext = 0x50091fe3;
constexpr int kPrev = 0x300117c1;

// A value entity of a class of its own: the "arc" a "line" (TestValue) becomes.
class ArcValue : public TestValue {
public:
    static int& ThisClassId;
    static inline Orvo::OM::AttributeId radiusAttId;
    double m_radius;

protected:
    // The constructor is protected, so objects come from the class system through
    // ClassAccess::Create, which the registrant below receives.
    friend struct Orvo::Docu::ClassAccess;
    ArcValue(int classId, void* omData) : TestValue(classId, omData) {}
};
// A reference, not a copy: the id is still zero here, and a value stored in the global later shows
// through the class member too.
int& ArcValue::ThisClassId = ArcValueClassId;

// An entity that is not a smart object.
class Marker : public Orvo::RM_displayable_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Orvo::Docu::ClassAccess;
    Marker(int classId, void* omData) : Orvo::RM_displayable_entity(classId, omData) {}
};
int& Marker::ThisClassId = MarkerClassId;

// A definition that evaluates to a new arc (value twice the source's, radius the
// source's) and replaces its owner's data with it, the way curve definitions do:
// detach, replace, look the owner up again by its tag, attach.
class ToArcParms : public TestParms {
public:
    static int& ThisClassId;
    static inline Orvo::OM::AttributeId sourceAttId;
    tag_t m_source;

    // With a source of 1 the new arc gets value 2 and radius 1. The owner's tag is read first,
    // while the definition is still attached, because every later step needs it.
    SO_update_status_t update_so(SO_update_mode_t) override {
        tag_t owner = AskOwnerTag();
        double source = InputValue(m_source);
        auto* arc = static_cast<ArcValue*>(OM_create_object(ArcValueClassId));
        tag_t fresh = RM_init_entity(arc, owner);
        OM_set_double(arc, TestValue::valueAttId, 2 * source);
        OM_set_double(arc, ArcValue::radiusAttId, source);
        // Detached by hand, so the replacement finds an owner without a definition and this object
        // stays free to be attached again afterwards.
        Orvo::OM::TagToPointer<TestValue>(owner)->SetParms(nullptr);
        RM_replace_object_data(owner, fresh);
        // A pointer fetched before the replacement must not be reused here: when the class
        // changes, a different object may stand behind the same tag.
        Orvo::OM::TagToPointer<TestValue>(owner)->SetParms(this);
        return SO_update_changed;
    }
    // Leaves the output untouched and reports success, since update_so does the whole computation.
    SO_evaluate_status_t evaluate(double*) override { return SO_evaluate_ok; }

protected:
    friend struct Orvo::Docu::ClassAccess;
    ToArcParms(int classId, void* omData) : TestParms(classId, omData) {}
};
int& ToArcParms::ThisClassId = ToArcParmsClassId;

using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
const char* const kSchemaNames[] = {"ReplaceTest", "Test::Replace"};
Orvo::OM::ClassAttributeStruct g_arcAtts[] = {
    AttributeEntry(&ArcValueClassId, &ArcValue::radiusAttId, "radius", 501, OM_FIELD_OFFSET(ArcValue, m_radius),
                   Orvo::OM::kTypeDouble),
};
// The source is stored as a tag marked as a reference. SetUp also declares this attribute as a
// parent, which is what makes a change of the source reach the definition.
Orvo::OM::ClassAttributeStruct g_toArcAtts[] = {
    AttributeEntry(&ToArcParmsClassId, &ToArcParms::sourceAttId, "source", 601, OM_FIELD_OFFSET(ToArcParms, m_source),
                   Orvo::OM::kTypeTag, Orvo::OM::kAttReference),
};
// The counts passed before the attribute table and the schema names must match the lengths of
// those arrays; a class without attributes passes 0 and nullptr, as the marker does.
Orvo::OM::ClassRegistrant g_arc("ReplaceTest::ArcValue", 0, nullptr, &ArcValueClassId, 500, 0, 1, g_arcAtts,
                                "TestFamily::TestValue", "Test::Replace", 2, kSchemaNames, 1,
                                ClassAccess::Create<ArcValue>, ClassAccess::Size<ArcValue>, nullptr, nullptr);
Orvo::OM::ClassRegistrant g_marker("ReplaceTest::Marker", 0, nullptr, &MarkerClassId, 700, 0, 0, nullptr,
                                   "Orvo::RM_displayable_entity", "Test::Replace", 2, kSchemaNames, 1,
                                   ClassAccess::Create<Marker>, ClassAccess::Size<Marker>, nullptr, nullptr);
Orvo::OM::ClassRegistrant g_toArc("ReplaceTest::ToArcParms", 0, nullptr, &ToArcParmsClassId, 600,
                                  Orvo::OM::kClassSubObject, 1, g_toArcAtts, "TestFamily::TestParms", "Test::Replace",
                                  2, kSchemaNames, 1, ClassAccess::Create<ToArcParms>, ClassAccess::Size<ToArcParms>,
                                  nullptr, nullptr);

// The arc has no definition, so its value stays as given and no update recomputes it. The part
// argument decides where it lives, which the refusal test uses to place one in another part.
tag_t CreateArc(tag_t part, double value, double radius) {
    auto* arc = static_cast<ArcValue*>(OM_create_object(ArcValueClassId));
    tag_t tag = RM_init_entity(arc, part);
    OM_set_double(arc, TestValue::valueAttId, value);
    OM_set_double(arc, ArcValue::radiusAttId, radius);
    return tag;
}

// Gives 0 for a tag with no object behind it, so a vanished entity fails a class comparison
// instead of crashing the test.
int ClassOf(tag_t tag) {
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object ? object->GetClassId() : 0;
}

class Replace : public ::testing::Test {
protected:
    void SetUp() override {
        Init();
        // SetUp runs before each test, but the mappings and the parent declaration outlast a
        // single test, so they are made once per process. Init comes first because the class ids
        // are passed by value.
        static bool mapped = false;
        if (!mapped) {
            mapped = true;
            RM_set_type_class_mapping(kArcType, 0, ArcValueClassId);
            RM_set_type_class_mapping(kMarkerType, 0, MarkerClassId);
            SO_declare_parent_attribute(ToArcParmsClassId, &ToArcParms::sourceAttId, false);
        }
        Reset();
        UPDATE_clear_log();
        path = TempPath("replace.prt");
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        a = CreatePlain(part, 1.0);
        // The sums add their offset to the inputs: line is 1 + 1 = 2 and dependant is 2 + 0.5 =
        // 2.5 once the update below has run.
        line = CreateSum(part, {a}, 1.0, SO_update_after_modeling);
        dependant = CreateSum(part, {line}, 0.5, SO_update_after_modeling);
        other = CreatePlain(part, 0.0);
        third = CreatePlain(part, 0.0);
        UPDATE_do_update();
        // Values chosen to be recognisable later: layer 12, color 3 and font 2 would be lost if a
        // replacement reset the bookkeeping or took it from the new data.
        RM_set_layer(line, 12);
        RM_display_data_s display{3, 2, 1, 0};
        RM_set_display_data(line, &display);
        RM_set_tombstone_refs_state(line, true);
        SO_set_version_gates(line, SO_VERSION_QV5);
        RM_add_link(line, kNext, other, kPrev);  // the line's own link
    }
    void TearDown() override {
        UPDATE_clear_log();
        // Skips tags that are zero or already closed, since a test may have closed a part itself
        // or may not have created the second one.
        for (tag_t p : {part, otherPart})
            if (p && PART_is_part_loaded(p)) PART_close(p);
        std::remove(path.c_str());
    }

    std::string path;
    tag_t part = 0, otherPart = 0, a = 0, line = 0, dependant = 0, other = 0, third = 0;
};

TEST_F(Replace, LineBecomesArcAndUndoBringsTheLineBack) {
    ASSERT_DOUBLE_EQ(ValueOf(dependant), 2.5);
    Orvo::SO_parms* definition = SO_ask_parms(line);
    tag_t arc = CreateArc(part, 5.0, 3.0);
    RM_add_link(arc, kNext, third, kPrev);  // comes with the arc's data
    // Counted with the arc already made. The replacement uses up one object, so the rollback must
    // bring back both line and arc to reach this number again.
    std::size_t objects = OM_ask_object_count();
    unsigned short lineState = RM_ask_entity_state(line);

    OM_undo_mark_t mark = OM_set_undo_mark();
    RM_replace_object_data(line, arc);

    // The arc's own tag is used up; its data now answer to the line's tag.
    EXPECT_EQ(TAG_ask_pointer_of_tag(arc), nullptr);
    EXPECT_EQ(ClassOf(line), ArcValueClassId);
    EXPECT_EQ(RM_ask_entity_type(line), kArcType);
    EXPECT_EQ(RM_ask_rm_part_of_entity(line), part);
    EXPECT_DOUBLE_EQ(ValueOf(line), 5.0);
    EXPECT_DOUBLE_EQ(Orvo::OM::TagToPointer<ArcValue>(line)->m_radius, 3.0);
    // The bookkeeping stayed with the tag.
    EXPECT_EQ(RM_ask_layer(line), 12);
    RM_display_data_s display{};
    RM_ask_display_data(line, &display);
    EXPECT_EQ(display.color, 3);
    EXPECT_EQ(display.font, 2);
    EXPECT_TRUE(RM_ask_alive_state(line));
    EXPECT_TRUE(RM_has_tombstone_refs(line));
    EXPECT_TRUE(RM_ask_modified_state(line));
    // The fixture set the QV5 gate, and exactly that setting must survive: QV5 on, QV8 off.
    EXPECT_FALSE(SO_is_qv8_version_set(line));
    EXPECT_TRUE(SO_is_qv5_version_set(line));
    // The definition moved into the arc.
    EXPECT_EQ(SO_ask_parms(line), definition);
    EXPECT_EQ(definition->AskOwnerTag(), line);
    EXPECT_EQ(SO_ask_parents(line, 0), std::vector<tag_t>{a});
    // Links: the line's own went, both ends; the arc's answer to the line's tag.
    EXPECT_EQ(rm503(other, kPrev), 0);
    EXPECT_EQ(RM_ask_link(line, kNext, 1), third);
    EXPECT_EQ(RM_ask_link(third, kPrev, 1), line);

    // The dependant reads the tag, and so the arc.
    EXPECT_EQ(SO_ask_children(line, 3), std::vector<tag_t>{dependant});
    // The change is logged by hand here, then the update recomputes the dependant as 5 + 0.5 =
    // 5.5.
    UPDATE_log_entity_changed(line);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(ValueOf(dependant), 5.5);

    OM_rollback_to_mark(mark);
    EXPECT_EQ(ClassOf(line), TestValueClassId);
    EXPECT_EQ(ClassOf(arc), ArcValueClassId);
    EXPECT_EQ(RM_ask_entity_type(line), kValueType);
    EXPECT_DOUBLE_EQ(ValueOf(line), 2.0);
    EXPECT_DOUBLE_EQ(ValueOf(arc), 5.0);
    // The dependant returns to 2.5 by the rollback itself; no update runs in between.
    EXPECT_DOUBLE_EQ(ValueOf(dependant), 2.5);
    EXPECT_EQ(RM_ask_entity_state(line), lineState);
    EXPECT_EQ(SO_ask_parms(line), definition);
    EXPECT_EQ(definition->AskOwnerTag(), line);
    EXPECT_EQ(SO_ask_parms(arc), nullptr);
    EXPECT_EQ(RM_ask_link(line, kNext, 1), other);
    EXPECT_EQ(RM_ask_link(other, kPrev, 1), line);
    EXPECT_EQ(RM_ask_link(arc, kNext, 1), third);
    EXPECT_EQ(RM_ask_link(third, kPrev, 1), arc);
    EXPECT_EQ(SO_ask_children(line, 3), std::vector<tag_t>{dependant});
    EXPECT_EQ(OM_ask_object_count(), objects);
}

TEST_F(Replace, DefinitionTurnsItsOwnerIntoAnArcDuringAnUpdate) {
    // A smart object whose definition replaces it by an arc, with a dependant of its own.
    auto* object = static_cast<TestValue*>(OM_create_object(TestValueClassId));
    tag_t curve = RM_init_entity(object, part);
    auto* parms = static_cast<ToArcParms*>(OM_create_object(ToArcParmsClassId));
    object->SetParms(parms);
    OM_set_tag(parms, ToArcParms::sourceAttId, a);
    tag_t user = CreateSum(part, {curve}, 0.5, SO_update_after_modeling);
    // Asks for the first evaluation of the hand-built object. It starts as a plain TestValue, so
    // the change of class happens within the update that follows.
    SO_update_called_from_create(curve, SO_update_after_modeling);
    UPDATE_do_update();

    EXPECT_EQ(ClassOf(curve), ArcValueClassId);
    EXPECT_DOUBLE_EQ(ValueOf(curve), 2.0);
    EXPECT_DOUBLE_EQ(Orvo::OM::TagToPointer<ArcValue>(curve)->m_radius, 1.0);
    EXPECT_FALSE(RM_ask_out_of_date_state(curve));
    EXPECT_EQ(SO_ask_parms(curve), parms);
    EXPECT_DOUBLE_EQ(ValueOf(user), 2.5);
    // Both children of a are listed, the line first; the swap inside the update must not drop or
    // double the curve's entry.
    EXPECT_EQ(SO_ask_children(a, 3), (std::vector<tag_t>{line, curve}));

    // Next time the arc's data are replaced by an arc's: the same class, in place.
    Orvo::OM::Object* arcObject = TAG_ask_pointer_of_tag(curve);
    SetPlain(a, 3.0);
    UPDATE_do_update();
    EXPECT_EQ(TAG_ask_pointer_of_tag(curve), arcObject);
    EXPECT_DOUBLE_EQ(ValueOf(curve), 6.0);
    EXPECT_DOUBLE_EQ(ValueOf(user), 6.5);
    EXPECT_DOUBLE_EQ(ValueOf(line), 4.0);

    // Saved and opened again, the arc keeps its definition and its dependant.
    PART_save(part, nullptr);
    PART_close(part);
    // Tags from before the close are not used again; the arc is found by its type. Storing the new
    // tag in part lets TearDown close the reopened part.
    part = PART_open(path.c_str());
    ASSERT_NE(part, NULL_TAG);
    tag_t state = 0;
    RM_cycle_entities_by_type(part, kArcType, &state);
    tag_t arc = RM_next_entity_of_type(part, kArcType, &state);
    ASSERT_NE(arc, NULL_TAG);
    // Exactly one arc may be left: each update created a fresh one, and each of those must have
    // been used up by its replacement.
    EXPECT_EQ(RM_next_entity_of_type(part, kArcType, &state), NULL_TAG);
    ASSERT_TRUE(SO_is_so(arc));
    std::vector<tag_t> parents = SO_ask_parents(arc, 0);
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_DOUBLE_EQ(ValueOf(parents[0]), 3.0);
    std::vector<tag_t> children = SO_ask_children(arc, 3);
    ASSERT_EQ(children.size(), 1u);
    // A new source of 4 gives 8 and 8.5, which shows that the definition read from the file still
    // evaluates and still reaches its dependant.
    SetPlain(parents[0], 4.0);
    UPDATE_do_update();
    EXPECT_EQ(ClassOf(arc), ArcValueClassId);
    EXPECT_DOUBLE_EQ(ValueOf(arc), 8.0);
    EXPECT_DOUBLE_EQ(ValueOf(children[0]), 8.5);
}

TEST_F(Replace, RefusedReplacementsChangeNothing) {
    tag_t marker = RM_init_entity(OM_create_object(MarkerClassId), part);
    otherPart = PART_create_part(TempPath("replace_other.prt").c_str(), PART_UNITS_MM, nullptr);
    tag_t elsewhere = CreateArc(otherPart, 7.0, 1.0);
    Orvo::SO_parms* definition = SO_ask_parms(line);
    std::size_t objects = OM_ask_object_count();
    // The order line, marker, elsewhere must match the comparison list after the refusals.
    std::vector<unsigned short> states;
    for (tag_t t : {line, marker, elsewhere}) states.push_back(RM_ask_entity_state(t));

    OM_undo_mark_t mark = OM_set_undo_mark();
    // The line's definition needs a smart object to go to.
    EXPECT_EQ(CodeOf([&] { RM_replace_object_data(line, marker); }), DOCU_ERR_WRONG_CLASS);
    // The class would fit, but the arc lives in another part. The next two calls pass a tag that
    // is no entity and a null tag, each with its own error code.
    EXPECT_EQ(CodeOf([&] { RM_replace_object_data(line, elsewhere); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CodeOf([&] { RM_replace_object_data(line, part); }), DOCU_ERR_NOT_ENTITY);
    EXPECT_EQ(CodeOf([&] { RM_replace_object_data(line, 0); }), DOCU_ERR_BAD_TAG);
    EXPECT_EQ(states, (std::vector<unsigned short>{RM_ask_entity_state(line), RM_ask_entity_state(marker),
                                                   RM_ask_entity_state(elsewhere)}));
    EXPECT_EQ(ClassOf(line), TestValueClassId);
    EXPECT_EQ(ClassOf(marker), MarkerClassId);
    EXPECT_EQ(ClassOf(elsewhere), ArcValueClassId);
    EXPECT_EQ(SO_ask_parms(line), definition);
    EXPECT_EQ(RM_ask_link(line, kNext, 1), other);
    EXPECT_EQ(RM_ask_link(other, kPrev, 1), line);
    EXPECT_EQ(OM_ask_object_count(), objects);
    // Refused calls must leave nothing in the mark to undo, so the object count is the same before
    // and after the rollback.
    OM_rollback_to_mark(mark);
    EXPECT_EQ(OM_ask_object_count(), objects);

    // Without a definition the line may become a plain entity of any class.
    SO_delete_parms(line);
    RM_replace_object_data(line, marker);
    EXPECT_EQ(ClassOf(line), MarkerClassId);
    EXPECT_EQ(RM_ask_layer(line), 12);
    EXPECT_EQ(TAG_ask_pointer_of_tag(marker), nullptr);
}

}  // namespace
