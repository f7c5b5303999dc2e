// The update of curve definitions: a placeholder curve that becomes an arc under
// its tag, results equivalent to the stored curve (discarded after the first
// evaluation), the expected type and subtype, failures that leave the curve as it
// was, the mathematics mode around the evaluation, the needle density, and no
// donor entity left behind.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "docu/es.h"
#include "docu/om_table.h"
#include "docu/update.h"
#include "numera/tol.h"
#include "testsupport/annotation_followers.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"

namespace {

// A definition whose evaluation the test scripts: an arc of the next radius, the
// curve itself, a failure (also one that made an arc), a success that names no
// curve, or an exception.
enum class Script { kArc, kLine, kSelf, kFail, kFailWithCurve, kNoCurve, kThrowHost, kThrowOther, kThrowMemory };

class ScriptedCurveParms : public Orvo::WireFrame::CurveParms {
public:
    static inline int classId = 0;
    static inline Script script = Script::kArc;
    static inline double radius = 1.0;
    static inline int modeSeen = -1;

    SO_evaluate_status_t evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) override {
        modeSeen = cu0007();
        switch (script) {
        case Script::kArc: {
            const double data[6] = {0.0, 1.0, 0.0, 0.0, 0.0, radius};
            ES_create_arc_in_part_condemn(PART_ask_part_of_object(curve), data, NULL_TAG, new_curve);
            return SO_evaluate_ok;
        }
        case Script::kLine: {
            const double ends[6] = {0, 0, 0, radius, 0, 0};
            ES_create_line_in_part_condemn(PART_ask_part_of_object(curve), ends, new_curve);
            return SO_evaluate_ok;
        }
        case Script::kSelf: *new_curve = curve; return SO_evaluate_ok;
        case Script::kFail: return SO_evaluate_failed;
        case Script::kFailWithCurve: {
            const double data[6] = {0.0, 1.0, 0.0, 0.0, 0.0, radius + 1.0};
            ES_create_arc_in_part_condemn(PART_ask_part_of_object(curve), data, NULL_TAG, new_curve);
            return SO_evaluate_failed;
        }
        case Script::kNoCurve: return SO_evaluate_ok;  // names nothing
        case Script::kThrowHost: ERROR_raise(__FILE__, __LINE__, 4242, "scripted failure");
        case Script::kThrowOther: throw std::runtime_error("not a host error");
        case Script::kThrowMemory: throw std::bad_alloc();
        }
        return SO_evaluate_failed;
    }

    static Orvo::OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) ScriptedCurveParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(ScriptedCurveParms); }
    static void Register() {
        static const char* const names[] = {"TestCurveUpdate", "Test::CurveUpdate"};
        static Orvo::OM::ClassRegistrant registrant(
            "Test::ScriptedCurveParms", 0, nullptr, &classId, 901, Orvo::OM::kClassSubObject, 0, nullptr,
            "Orvo::WireFrame::CurveParms", "Test::CurveUpdate", 2, names, 1, &Create, &Size, nullptr, nullptr);
    }

private:
    ScriptedCurveParms(int id, void* omData) : Orvo::WireFrame::CurveParms(id, omData) {}
};

class CurveUpdate : public testsupport::CurvePartTest {
protected:
    static void SetUpTestSuite() {
        CurvePartTest::SetUpTestSuite();
        ScriptedCurveParms::Register();
    }
    void SetUp() override {
        CurvePartTest::SetUp();
        ScriptedCurveParms::script = Script::kArc;
        ScriptedCurveParms::radius = 2.0;
    }
    ScriptedCurveParms* Parms(tag_t curve) { return static_cast<ScriptedCurveParms*>(SO_ask_parms(curve)); }
    int Count(int type) {
        int n = 0;
        tag_t state = NULL_TAG;
        RM_cycle_entities_by_type(part, type, &state);
        while (RM_next_entity_of_type(part, type, &state)) ++n;
        return n;
    }
    double Radius(tag_t arc) { return Orvo::OM::TagToPointer<Orvo::ARC>(arc)->ask_radius(); }
};

TEST_F(CurveUpdate, APlaceholderLineBecomesTheEvaluatedArcUnderItsTag) {
    const tag_t curve = CURVE__create(part, ScriptedCurveParms::classId);
    EXPECT_EQ(RM_ask_entity_type(curve), 3);
    EXPECT_TRUE(RM_ask_condemned_state(curve));
    // The placeholder runs from the origin to (1, 0, 0).
    double ends[6];
    ES_ask_coordinates_of_line(curve, ends);
    EXPECT_EQ(std::vector<double>(ends, ends + 6), (std::vector<double>{0, 0, 0, 1, 0, 0}));
    Orvo::OM::TagToPointer<Orvo::WireFrame::Curve>(curve)->set_curve_inter_needle_density(7);
    SO_update_called_from_create(curve, SO_update_within_modeling);
    // The tag now names an arc; the definition and the density stayed with it, and
    // the entity that carried the data is gone.
    EXPECT_EQ(RM_ask_entity_type(curve), 5);
    EXPECT_EQ(Radius(curve), 2.0);
    EXPECT_TRUE(SO_is_so(curve));
    EXPECT_EQ(Orvo::OM::TagToPointer<Orvo::WireFrame::Curve>(curve)->ask_curve_inter_needle_density(), 7);
    EXPECT_EQ(Count(5), 1);
    EXPECT_EQ(Count(3), 0);
    // A later update to another kind of curve: an arc is not equivalent to a line.
    ScriptedCurveParms::script = Script::kLine;
    EXPECT_EQ(Parms(curve)->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_EQ(RM_ask_entity_type(curve), 3);
    EXPECT_EQ(Count(5), 0);
    EXPECT_EQ(Orvo::OM::TagToPointer<Orvo::WireFrame::Curve>(curve)->ask_curve_inter_needle_density(), 7);
    // Class -1 asks for a placeholder with no definition.
    EXPECT_FALSE(SO_is_so(CURVE__create(part, -1)));
}

TEST_F(CurveUpdate, AnEquivalentResultIsDiscardedAfterTheFirstEvaluationOnly) {
    const tag_t curve = CURVE__create(part, ScriptedCurveParms::classId);
    SO_update_called_from_create(curve, SO_update_within_modeling);
    const int arcs = Count(5);
    // The same arc again: unchanged, and the new entity sleeps until the update
    // deletes it.
    EXPECT_EQ(Parms(curve)->update_so(SO_update_mode_normal), SO_update_unchanged);
    EXPECT_EQ(Count(5), arcs + 1);
    tag_t state = NULL_TAG, discarded = NULL_TAG;
    RM_cycle_entities_by_type(part, 5, &state);
    for (tag_t t = RM_next_entity_of_type(part, 5, &state); t; t = RM_next_entity_of_type(part, 5, &state))
        if (t != curve) discarded = t;
    EXPECT_TRUE(RM_ask_sleep_state(discarded));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(discarded));
    UPDATE_do_update();
    EXPECT_EQ(Count(5), arcs);
    // The first evaluation writes an equivalent result all the same.
    EXPECT_EQ(Parms(curve)->update_so(SO_update_mode_initial), SO_update_changed);
    EXPECT_EQ(Count(5), arcs);
    // Handing the curve itself back changes nothing and makes nothing.
    ScriptedCurveParms::script = Script::kSelf;
    EXPECT_EQ(Parms(curve)->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_EQ(Count(5), arcs);
}

TEST_F(CurveUpdate, FailuresLeaveTheCurveAsItWas) {
    const tag_t curve = CURVE__create(part, ScriptedCurveParms::classId);
    SO_update_called_from_create(curve, SO_update_within_modeling);
    // A failed evaluation (also one that made a curve all the same), and one that
    // reports success without a curve.
    for (Script failing : {Script::kFail, Script::kFailWithCurve, Script::kNoCurve}) {
        ScriptedCurveParms::script = failing;
        EXPECT_EQ(Parms(curve)->update_so(SO_update_mode_normal), SO_update_failed);
        EXPECT_EQ(Radius(curve), 2.0);
    }
    // A result of another type or subtype than the definition expects.
    ScriptedCurveParms::script = Script::kArc;
    ScriptedCurveParms::radius = 3.0;
    Parms(curve)->SetType(3);
    std::string text = testsupport::RaisedText(1520004, [&] { Parms(curve)->update_so(SO_update_mode_normal); });
    EXPECT_NE(text.find("is type 5 not type 3"), std::string::npos) << text;
    Parms(curve)->SetType(5);
    Parms(curve)->SetSubtype(1);
    text = testsupport::RaisedText(1520004, [&] { Parms(curve)->update_so(SO_update_mode_normal); });
    EXPECT_NE(text.find("is subtype 0 not subtype 1"), std::string::npos) << text;
    EXPECT_EQ(Radius(curve), 2.0);
    EXPECT_TRUE(SO_is_so(curve));
    // Type 5 with any subtype takes the arc, and so does type 5 with the arc's own.
    Parms(curve)->SetSubtype(-1);
    EXPECT_EQ(Parms(curve)->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_EQ(Radius(curve), 3.0);
    Parms(curve)->SetSubtype(RM_ask_entity_subtype(curve));
    ScriptedCurveParms::radius = 3.5;
    EXPECT_EQ(Parms(curve)->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_EQ(Radius(curve), 3.5);
    // Type 0 accepts anything, whatever the subtype says; the density never set stays -1.
    Parms(curve)->SetType(0);
    Parms(curve)->SetSubtype(7);
    ScriptedCurveParms::radius = 4.0;
    EXPECT_EQ(Parms(curve)->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_EQ(Radius(curve), 4.0);
    EXPECT_EQ(Orvo::OM::TagToPointer<Orvo::WireFrame::Curve>(curve)->ask_curve_inter_needle_density(), -1);
}

TEST_F(CurveUpdate, AnArcGivenAnotherMatrixLeavesTheFormerOneToGoUnlessItIsShared) {
    const tag_t curve = CURVE__create(part, ScriptedCurveParms::classId);
    SO_update_called_from_create(curve, SO_update_within_modeling);
    const tag_t first = ES_ask_matrix_tag_of_entity(curve);
    ASSERT_NE(first, NULL_TAG);
    ScriptedCurveParms::radius = 3.0;
    EXPECT_EQ(Parms(curve)->update_so(SO_update_mode_normal), SO_update_changed);
    const tag_t second = ES_ask_matrix_tag_of_entity(curve);
    ASSERT_NE(second, first);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(first));
    // Another arc on the curve's matrix keeps it.
    const double data[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 5.0};
    tag_t other = NULL_TAG;
    ES_create_arc_in_part(part, data, second, &other);
    ScriptedCurveParms::radius = 4.0;
    EXPECT_EQ(Parms(curve)->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_NE(ES_ask_matrix_tag_of_entity(curve), second);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(second));
}

TEST_F(CurveUpdate, TheMathematicsModeIsOneWhileEvaluatingAndRestoredAfterwards) {
    const tag_t curve = CURVE__create(part, ScriptedCurveParms::classId);
    cu0008(5);
    SO_update_called_from_create(curve, SO_update_within_modeling);
    EXPECT_EQ(ScriptedCurveParms::modeSeen, 1);
    EXPECT_EQ(cu0007(), 5);
    ScriptedCurveParms::script = Script::kThrowHost;
    EXPECT_EQ(testsupport::CodeOf([&] { Parms(curve)->update_so(SO_update_mode_normal); }), 4242);
    EXPECT_EQ(cu0007(), 5);
    // Another exception becomes a host error: an exhausted allocation the
    // out-of-memory one, anything else an internal error with its text. Each
    // carries the update as the place it was caught.
    ScriptedCurveParms::script = Script::kThrowOther;
    const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode,
                                                     [&] { Parms(curve)->update_so(SO_update_mode_normal); });
    EXPECT_NE(text.find("not a host error"), std::string::npos) << text;
    EXPECT_EQ(cu0007(), 5);
    ScriptedCurveParms::script = Script::kThrowMemory;
    EXPECT_EQ(testsupport::CodeOf([&] { Parms(curve)->update_so(SO_update_mode_normal); }), Orvo::Error::kOutOfMemoryCode);
    EXPECT_EQ(cu0007(), 5);
    for (Script raising : {Script::kThrowHost, Script::kThrowOther}) {
        ScriptedCurveParms::script = raising;
        try {
            Parms(curve)->update_so(SO_update_mode_normal);
            ADD_FAILURE() << "nothing raised";
        } catch (const Orvo::Error::Severe& failure) {
            EXPECT_TRUE(std::string(failure.CatchFile()).ends_with("curve_parms_definitions.cpp")) << failure.CatchFile();
            EXPECT_GT(failure.CatchLine(), 0);
        }
    }
    cu0008(0);
    // No annotation follows the curve: the base decides the pruning.
    EXPECT_FALSE(Parms(curve)->ask_prune_update(1));
    EXPECT_TRUE(Parms(curve)->ask_prune_update(0));
    // A curve an annotation follows is never pruned; another curve still is.
    ScriptedCurveParms::script = Script::kArc;
    const tag_t other = CURVE__create(part, ScriptedCurveParms::classId);
    SO_update_called_from_create(other, SO_update_within_modeling);
    testsupport::AnnotationAssociativity::Create(part, curve);
    EXPECT_FALSE(Parms(curve)->ask_prune_update(0));
    EXPECT_TRUE(Parms(other)->ask_prune_update(0));
}

}  // namespace
