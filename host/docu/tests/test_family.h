// A small smart-object family for the tests and the benchmark: a value entity
// (TestValue) and two definitions, a sum of inputs plus an offset (TestSumParms)
// and a product of a source and an expression factor (TestScaleParms). The sum
// fails when its result exceeds its limit; the product raises when the factor is
// exactly 13, so that tests can see an exception inside an update.
#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "docu/exp.h"
#include "docu/om_table.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"

namespace TestFamily {

// The four ids start at 0 and are passed by address to the attribute tables and registrants below.
// Code has to read them at the time of use, since a copy taken before registration would still
// hold 0.
inline int TestValueClassId = 0;
inline int TestParmsClassId = 0;
inline int TestSumParmsClassId = 0;
inline int TestScaleParmsClassId = 0;

// Entity type of the family's objects.
inline constexpr int kValueType = 900;

// Evaluations per object since the last Reset, and their order.
inline std::map<tag_t, int> g_evaluations;
// Holds one entry per evaluation, so an object evaluated twice appears twice. Entries are added
// before the result is known, so failed and raising evaluations are listed too.
inline std::vector<tag_t> g_order;
inline std::map<tag_t, int> g_parentStatus;      // parent status seen by the last evaluation
inline std::map<tag_t, bool> g_loggedDuring;     // whether the object saw itself logged
inline std::map<tag_t, bool> g_undelayedDuring;  // whether it saw the undelay reason
// Also makes TestSumParms read its inputs without checking their class, so every input of a sum
// must be a TestValue while this is on. Reset leaves the flag as it is.
inline bool g_trivial = false;                   // benchmark: evaluation is a copy, nothing is recorded
// An object without an entry gets the base class answer; the other answer maps consulted with find
// work the same way.
inline std::map<tag_t, int> g_permission;        // can_update answers set by tests
inline std::map<tag_t, bool> g_mayUndefer;
inline std::vector<tag_t> g_loggedToDelete;
// Only the presence of the key counts: an entry holding false refuses just as one holding true
// does. Erase the entry to accept definitions again.
inline std::map<tag_t, bool> g_refuseParms;                        // objects whose SetParms refuses a definition
inline std::map<tag_t, bool> g_notifyAnswer;                       // notify_on_update answers set by tests
inline std::map<tag_t, bool> g_keepOutOfDeleteLog;                 // on_logged_to_delete refuses
inline std::map<tag_t, bool> g_pruneAnswer;                        // ask_prune_update answers set by tests
inline std::map<tag_t, std::vector<int>> g_pruneAsked;             // the modes it was asked with
// A hook must not erase its own entry or call Reset, because that would destroy the function while
// it is still running.
inline std::map<tag_t, std::function<void()>> g_duringEvaluation;  // run as the object's definition starts
inline std::map<tag_t, PART_stub_resolve_rule_t> g_stubRule;       // ask_stubref_resolve_rule answers set by tests
inline std::vector<int> g_stubRuleIndexes;                         // the reference indexes it was asked about

class TestValue : public Orvo::SO {
public:
    // A reference to the global id rather than a copy, so it shows whatever id the variable holds
    // later.
    static int& ThisClassId;
    static inline Orvo::OM::AttributeId valueAttId;
    static inline Orvo::OM::AttributeId parmsAttId;

    Orvo::SO_parms* GetParms() const override { return static_cast<Orvo::SO_parms*>(m_parms); }
    void SetParms(Orvo::SO_parms* parms) override {
        // Raises before the subobject is touched, so the definition held so far stays in place. A
        // null argument is let through even for a refusing object, so a definition can still be
        // taken away.
        if (parms && g_refuseParms.count(OM_ask_object_tag(this)))
            ERROR_raise(__FILE__, __LINE__, 4243, "Object %u takes no definition", OM_ask_object_tag(this));
        OM_set_subobject(this, parmsAttId, parms);
    }
    int can_update() override {
        auto it = g_permission.find(OM_ask_object_tag(this));
        return it == g_permission.end() ? Orvo::SO::can_update() : it->second;
    }
    bool can_undefer() override {
        auto it = g_mayUndefer.find(OM_ask_object_tag(this));
        return it == g_mayUndefer.end() ? Orvo::SO::can_undefer() : it->second;
    }
    bool on_logged_to_delete() override {
        // Recorded before the answer is given, so an object that is kept out of the log still
        // shows up in g_loggedToDelete.
        g_loggedToDelete.push_back(OM_ask_object_tag(this));
        return !g_keepOutOfDeleteLog.count(OM_ask_object_tag(this));
    }
    void notify_on_update(Orvo::OM::MethodicObject* referrer, const Orvo::OM::AttributeId& attribute,
                          Orvo::OM::MethodicObject* changed, Orvo::OM::ChangedFlags flags, bool* logged) override {
        // The base class runs first and may set the flag itself; a test's answer is written
        // afterwards so that it has the last word.
        Orvo::SO::notify_on_update(referrer, attribute, changed, flags, logged);
        auto it = g_notifyAnswer.find(OM_ask_object_tag(this));
        if (it != g_notifyAnswer.end()) *logged = it->second;
    }

    // Read directly, but written through OM_set_double with valueAttId. A new writer should do the
    // same, so that the object manager takes part in the change.
    double m_value;
    Orvo::OM::Object* m_parms;

protected:
    // Constructor and destructor are protected, so objects come from the object manager, through
    // the ClassAccess::Create function given to the registrant, and not from a plain new.
    friend struct Orvo::Docu::ClassAccess;
    TestValue(int classId, void* omData) : Orvo::SO(classId, omData) {}
    ~TestValue() override = default;
};
inline int& TestValue::ThisClassId = TestValueClassId;

// Shared update contract: evaluate, write only beyond 1e-10 unless mode 0.
class TestParms : public Orvo::SO_parms {
public:
    static int& ThisClassId;

    // Records the call, runs the test's hook, evaluates, and writes the owner's value only if it
    // has to. An exception from the hook or from evaluate leaves through here with the old value
    // untouched and the records already made.
    SO_update_status_t update_so(SO_update_mode_t mode) override {
        // The cast is unchecked, so definitions of this family may only be owned by a TestValue.
        auto* owner = static_cast<TestValue*>(AskOwner());
        tag_t tag = OM_ask_object_tag(owner);
        if (!g_trivial) {
            ++g_evaluations[tag];
            g_order.push_back(tag);
            g_parentStatus[tag] = SO_ask_parent_status(tag);
            g_loggedDuring[tag] = UPDATE_is_entity_logged(tag);
            g_undelayedDuring[tag] = UPDATE_ask_entity_ptr_app_data(tag, DUC_ask_undelay_reason());
            // Runs after the records and before evaluate, so a change the hook makes to an input
            // is seen by this same evaluation.
            if (auto hook = g_duringEvaluation.find(tag); hook != g_duringEvaluation.end()) hook->second();
        }
        double value = 0.0;
        // A failed evaluation returns before the comparison, so the owner keeps its last good
        // value.
        if (evaluate(&value) != SO_evaluate_ok) return SO_update_failed;
        // With 2.0 stored, a result of 2.00000000005 counts as unchanged and 2.001 is written. The
        // initial mode skips the test, so a first result is written and reported as changed even
        // if it equals what the field happens to hold. A NaN result also fails the comparison and
        // is written.
        if (mode != SO_update_mode_initial && std::fabs(value - owner->m_value) <= 1e-10) return SO_update_unchanged;
        OM_set_double(owner, TestValue::valueAttId, value);
        return SO_update_changed;
    }
    // An implementation must set the value before it returns SO_evaluate_ok, and may leave it
    // alone on failure, since update_so then ignores it.
    virtual SO_evaluate_status_t evaluate(double* value) = 0;
    bool ask_prune_update(int mode) const override {
        if (g_trivial) return Orvo::SO_parms::ask_prune_update(mode);
        // The asked mode is recorded per owner, even when the base class ends up giving the
        // answer.
        tag_t tag = AskOwnerTag();
        g_pruneAsked[tag].push_back(mode);
        auto it = g_pruneAnswer.find(tag);
        return it == g_pruneAnswer.end() ? Orvo::SO_parms::ask_prune_update(mode) : it->second;
    }
    PART_stub_resolve_rule_t ask_stubref_resolve_rule(const Orvo::OM::AttributeId& attribute, int index,
                                                      tag_t stub) override {
        // Indexes from all objects go into one list in the order of asking, and they are recorded
        // in the benchmark mode as well.
        g_stubRuleIndexes.push_back(index);
        auto it = g_stubRule.find(AskOwnerTag());
        return it == g_stubRule.end() ? Orvo::SO_parms::ask_stubref_resolve_rule(attribute, index, stub) : it->second;
    }

protected:
    friend struct Orvo::Docu::ClassAccess;
    TestParms(int classId, void* omData) : Orvo::SO_parms(classId, omData) {}
    ~TestParms() override = default;
};
inline int& TestParms::ThisClassId = TestParmsClassId;

// Value of an input: a TestValue or an expression.
inline double InputValue(tag_t tag) {
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
    // The class is tested first because the two kinds of input keep their value in different
    // places. Whatever is not an expression is read as a TestValue, so other entities must not be
    // used as inputs.
    if (object && Orvo::OM::IsSubClass(object->GetClassId(), EXP_expressionClassId))
        return EXP_ask_value_of_exp_tag(tag);
    return Orvo::OM::TagToPointer<TestValue>(tag)->m_value;
}

class TestSumParms : public TestParms {
public:
    static int& ThisClassId;
    static inline Orvo::OM::AttributeId inputsAttId;
    static inline Orvo::OM::AttributeId offsetAttId;
    static inline Orvo::OM::AttributeId limitAttId;

    SO_evaluate_status_t evaluate(double* value) override {
        // Starting from the offset means a sum without inputs evaluates to the offset alone.
        double sum = m_offset;
        auto* inputs = static_cast<const tag_t*>(m_inputs.data);
        for (std::uint32_t i = 0; i < m_inputs.length; ++i)
            sum += g_trivial ? static_cast<TestValue*>(TAG_ask_pointer_of_tag(inputs[i]))->m_value
                             : InputValue(inputs[i]);
        // Offset 1 with inputs 2 and 3 gives 6: a limit of 5 fails, a limit of 6 passes because
        // the test is strict. Zero and negative limits switch the check off.
        if (m_limit > 0.0 && sum > m_limit) return SO_evaluate_failed;
        *value = sum;
        return SO_evaluate_ok;
    }

    Orvo::OM::VarArray m_inputs;
    double m_offset;
    double m_limit;  // 0: none

protected:
    friend struct Orvo::Docu::ClassAccess;
    TestSumParms(int classId, void* omData) : TestParms(classId, omData) {}
    ~TestSumParms() override = default;
};
inline int& TestSumParms::ThisClassId = TestSumParmsClassId;

class TestScaleParms : public TestParms {
public:
    static int& ThisClassId;
    static inline Orvo::OM::AttributeId sourceAttId;
    static inline Orvo::OM::AttributeId factorAttId;

    SO_evaluate_status_t evaluate(double* value) override {
        double factor = EXP_ask_value_of_exp_tag(m_factor);
        // Raised before the source is read, and only on an exact match; a factor of 12.5 with a
        // source of 2 simply gives 25.
        if (factor == 13.0) ERROR_raise(__FILE__, __LINE__, 4242, "Factor 13 is unlucky for %u", AskOwnerTag());
        // 14 stands for an exhausted memory manager, which stops a whole update.
        if (factor == 14.0) throw Orvo::Error::OutOfMemory(std::size_t{1} << 40);
        *value = InputValue(m_source) * factor;
        return SO_evaluate_ok;
    }

    tag_t m_source;
    // Must be the tag of an expression, as evaluate reads it without a class check, whereas the
    // source may be an expression or a TestValue.
    tag_t m_factor;

protected:
    friend struct Orvo::Docu::ClassAccess;
    TestScaleParms(int classId, void* omData) : TestParms(classId, omData) {}
    ~TestScaleParms() override = default;
};
inline int& TestScaleParms::ThisClassId = TestScaleParmsClassId;

// ---- Registration -----------------------------------------------------------------

namespace detail {
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;
inline const char* const kSchemaNames[] = {"TestFamily", "Test::Family"};
inline const char* const kParmsTarget[] = {"TestFamily::TestParms"};

// The number of entries is repeated by hand in the registrant, here 2, so adding an attribute
// means changing both places. The parms entry is an owned subobject whose target class is given by
// name.
inline OM::ClassAttributeStruct g_valueAtts[] = {
    AttributeEntry(&TestValueClassId, &TestValue::valueAttId, "value", 101, OM_FIELD_OFFSET(TestValue, m_value),
                   OM::kTypeDouble),
    AttributeEntry(&TestValueClassId, &TestValue::parmsAttId, "parms", 102, OM_FIELD_OFFSET(TestValue, m_parms),
                   OM::kTypeSubObject, OM::kAttOwnedSubObject, 0, kParmsTarget, 1),
};
// The inputs are references held in an array of variable length; the entities themselves are not
// owned by the sum.
inline OM::ClassAttributeStruct g_sumAtts[] = {
    AttributeEntry(&TestSumParmsClassId, &TestSumParms::inputsAttId, "inputs", 301,
                   OM_FIELD_OFFSET(TestSumParms, m_inputs), OM::kTypeTag, OM::kAttVariableArray | OM::kAttReference,
                   OM::kVariableLength),
    AttributeEntry(&TestSumParmsClassId, &TestSumParms::offsetAttId, "offset", 302,
                   OM_FIELD_OFFSET(TestSumParms, m_offset), OM::kTypeDouble),
    AttributeEntry(&TestSumParmsClassId, &TestSumParms::limitAttId, "limit", 303,
                   OM_FIELD_OFFSET(TestSumParms, m_limit), OM::kTypeDouble),
};
inline OM::ClassAttributeStruct g_scaleAtts[] = {
    AttributeEntry(&TestScaleParmsClassId, &TestScaleParms::sourceAttId, "source", 401,
                   OM_FIELD_OFFSET(TestScaleParms, m_source), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&TestScaleParmsClassId, &TestScaleParms::factorAttId, "factor", 402,
                   OM_FIELD_OFFSET(TestScaleParms, m_factor), OM::kTypeTag, OM::kAttReference),
};

inline OM::ClassRegistrant g_value("TestFamily::TestValue", 0, nullptr, &TestValueClassId, 100, 0, 2, g_valueAtts,
                                   "Orvo::SO", "Test::Family", 2, kSchemaNames, 1, ClassAccess::Create<TestValue>,
                                   ClassAccess::Size<TestValue>, nullptr, nullptr);
// Registered as abstract with no create or size function, because evaluate is pure virtual and no
// TestParms can exist by itself.
inline OM::ClassRegistrant g_parms("TestFamily::TestParms", 0, nullptr, &TestParmsClassId, 200,
                                   OM::kClassAbstract | OM::kClassSubObject, 0, nullptr, "Orvo::SO_parms",
                                   "Test::Family", 2, kSchemaNames, 1, nullptr, nullptr, nullptr, nullptr);
// The base class is given as a string, so renaming TestParms means changing this text and
// kParmsTarget too.
inline OM::ClassRegistrant g_sum("TestFamily::TestSumParms", 0, nullptr, &TestSumParmsClassId, 300, OM::kClassSubObject,
                                 3, g_sumAtts, "TestFamily::TestParms", "Test::Family", 2, kSchemaNames, 1,
                                 ClassAccess::Create<TestSumParms>, ClassAccess::Size<TestSumParms>, nullptr, nullptr);
inline OM::ClassRegistrant g_scale("TestFamily::TestScaleParms", 0, nullptr, &TestScaleParmsClassId, 400,
                                   OM::kClassSubObject, 2, g_scaleAtts, "TestFamily::TestParms", "Test::Family", 2,
                                   kSchemaNames, 1, ClassAccess::Create<TestScaleParms>,
                                   ClassAccess::Size<TestScaleParms>, nullptr, nullptr);
}  // namespace detail

// Maps the entity type and declares the parent attributes (once).
inline void Init() {
    // Set before the calls below, so a repeated call does nothing, even if the first one was left
    // by an exception.
    static bool done = false;
    if (done) return;
    done = true;
    // Passes the ids by value, so the classes must have received theirs before Init is called.
    RM_set_type_class_mapping(kValueType, 0, TestValueClassId);
    // Inputs and factors become parents of the object that uses them. The last argument is true
    // for the array attribute and false for the single tags.
    SO_declare_parent_attribute(TestSumParmsClassId, &TestSumParms::inputsAttId, true);
    SO_declare_parent_attribute(TestScaleParmsClassId, &TestScaleParms::sourceAttId, false);
    SO_declare_parent_attribute(TestScaleParmsClassId, &TestScaleParms::factorAttId, false);
}

// Clears both the records and the answers set by tests, so a test sets its answers after this
// call. Objects and the declarations made by Init are untouched.
inline void Reset() {
    g_evaluations.clear();
    g_order.clear();
    g_parentStatus.clear();
    g_loggedDuring.clear();
    g_undelayedDuring.clear();
    g_permission.clear();
    g_mayUndefer.clear();
    g_loggedToDelete.clear();
    g_refuseParms.clear();
    g_notifyAnswer.clear();
    g_keepOutOfDeleteLog.clear();
    g_pruneAnswer.clear();
    g_pruneAsked.clear();
    g_duringEvaluation.clear();
    g_stubRule.clear();
    g_stubRuleIndexes.clear();
}

// ---- Creators, as a family's creators would be written ------------------------------

inline TestValue* Value(tag_t tag) { return Orvo::OM::TagToPointer<TestValue>(tag); }

// A plain value (no definition).
inline tag_t CreatePlain(tag_t part, double value) {
    auto* object = static_cast<TestValue*>(OM_create_object(TestValueClassId));
    tag_t tag = RM_init_entity(object, part);
    OM_set_double(object, TestValue::valueAttId, value);
    return tag;
}

// Sets a plain value and logs the change, as an edit would.
inline void SetPlain(tag_t tag, double value) {
    // The value is stored before the change is logged, so whatever reacts to the log entry finds
    // the new value.
    OM_set_double(Value(tag), TestValue::valueAttId, value);
    UPDATE_log_entity_changed(tag);
}

// The order matters: entity first, then the condemned state, then the definition with all its
// fields, and the update last.
inline tag_t CreateSum(tag_t part, const std::vector<tag_t>& inputs, double offset, SO_update_option_t option,
                       double limit = 0.0) {
    auto* object = static_cast<TestValue*>(OM_create_object(TestValueClassId));
    tag_t tag = RM_init_entity(object, part);
    object->condemn();  // alive at its first successful update
    auto* parms = static_cast<TestSumParms*>(OM_create_object(TestSumParmsClassId));
    object->SetParms(parms);
    // The array gets its length before the loop fills it element by element.
    OM_set_array_length(parms, TestSumParms::inputsAttId, static_cast<int>(inputs.size()));
    for (std::size_t i = 0; i < inputs.size(); ++i)
        OM_set_tag_elem(parms, TestSumParms::inputsAttId, static_cast<int>(i), inputs[i]);
    OM_set_double(parms, TestSumParms::offsetAttId, offset);
    OM_set_double(parms, TestSumParms::limitAttId, limit);
    // The definition must be complete here, since an evaluation started by this call reads the
    // inputs, offset and limit.
    SO_update_called_from_create(tag, option);
    return tag;
}

inline tag_t CreateScale(tag_t part, tag_t source, tag_t factor, SO_update_option_t option) {
    auto* object = static_cast<TestValue*>(OM_create_object(TestValueClassId));
    tag_t tag = RM_init_entity(object, part);
    object->condemn();  // alive at its first successful update
    auto* parms = static_cast<TestScaleParms*>(OM_create_object(TestScaleParmsClassId));
    // Attached while still empty; nothing may evaluate it until both tags below are set.
    object->SetParms(parms);
    OM_set_tag(parms, TestScaleParms::sourceAttId, source);
    OM_set_tag(parms, TestScaleParms::factorAttId, factor);
    SO_update_called_from_create(tag, option);
    return tag;
}

// Reads the stored value and starts no update, so an object whose update is still pending shows
// its old value.
inline double ValueOf(tag_t tag) { return Value(tag)->m_value; }

}  // namespace TestFamily
