// The freeform utilities over the host's model: surfaces carried into and out
// of a design context, deletion and update through the automation manager,
// associativity of freeform edits, sections from evaluator curves, and the
// feature and body questions about faces.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/om_undo.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docusolid/section.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/context.h"
#include "numera/vector.h"
#include "numerics/ffu_context.h"
#include "scriptor/session_update.h"
#include "sitedefs/cd.h"
#include "testsupport/entities.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/records.h"
#include "timeline/refs.h"

using testsupport::ScratchPart;

namespace {

// ---- A design context -------------------------------------------------------

TEST(FfuContext, SurfaceCarriedIntoTheContextAndBack) {
    ScratchPart assembly("ffu_context_assembly"), child("ffu_context_child");
    // The child turned a quarter about Z and moved by (10, 20, 30).
    const double place[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    // The matrix is row by row with the move in the last column, so it takes (x, y, z) to (10 - y,
    // 20 + x, 30 + z); for example (1, 0, 0) goes to (10, 21, 30).
    const tag_t occ = testsupport::PlaceInAssembly(assembly.Tag(), child.Tag(), place, "child");
    ASSERT_NE(occ, NULL_TAG);
    CONTEXT_set_root_part_quiet(assembly.Tag());
    CONTEXT_set_work_part(child.Tag());
    CONTEXT_set_work_occ(occ);
    ASSERT_TRUE(CONTEXT_ask_in_context());

    testsupport::Surface s(testsupport::RationalPatch({0, 0, 0, 0, 0.4, 1.5, 2, 2, 2, 2}));
    // Copied before the pole below loses its weight, so the copy still holds a usable weight there
    // and the comparisons have to leave that pole out.
    const testsupport::Surface original(testsupport::CopySurface(s.get()));
    // A row of poles is flat, four numbers to a pole: x, y and z already multiplied by the weight,
    // then the weight. Index 4 * 2 + 3 is therefore the weight of pole 2 in row 1.
    s->poles[1][4 * 2 + 3] = 0.0;  // a pole of weight 0 carries no point and stays
    // Changing the sign of all four numbers keeps the point, since (-2, -4, -6, -2) and (2, 4, 6,
    // 2) both divide out to (1, 2, 3). The copy gets the same change, so it stays the expected
    // value.
    for (int c = 0; c < 4; ++c) s->poles[2][4 * 1 + c] = -s->poles[2][4 * 1 + c];  // a negative weight carries one
    for (int c = 0; c < 4; ++c) original->poles[2][4 * 1 + c] = -original->poles[2][4 * 1 + c];
    // Entries 8 to 11 of row 1 are the pole of weight 0. They are compared exactly, because
    // without a weight there is no point to move and even x, y and z must stay as they were.
    const std::vector<double> zero_pole(s->poles[1] + 8, s->poles[1] + 12);
    FFU_adjust_srf_geometry_in_context(s.get(), CONTEXT_GEOMETRY_WORK, CONTEXT_GEOMETRY_ROOT);
    EXPECT_EQ(std::vector<double>(s->poles[1] + 8, s->poles[1] + 12), zero_pole);
    for (int j = 0; j < s->num_poles_v; ++j)
        for (int i = 0; i < s->num_poles_u; ++i) {
            // Dividing by this pole's weight of 0 would give no point to compare.
            if (j == 1 && i == 2) continue;
            const double* q = original->poles[j] + 4 * i;
            const double* p = s->poles[j] + 4 * i;
            const double x = q[0] / q[3], y = q[1] / q[3], z = q[2] / q[3];
            // Turning and moving change the point only, so the weight must come back bit for bit,
            // its sign included.
            EXPECT_EQ(p[3], q[3]);
            EXPECT_NEAR(p[0] / p[3], 10 - y, 1e-12);
            EXPECT_NEAR(p[1] / p[3], 20 + x, 1e-12);
            EXPECT_NEAR(p[2] / p[3], 30 + z, 1e-12);
        }
    // The way back must undo the way in. Here the weighted numbers themselves are compared, so a
    // pole rescaled as a whole would fail although its point were right.
    FFU_adjust_srf_geometry_in_context(s.get(), CONTEXT_GEOMETRY_ROOT, CONTEXT_GEOMETRY_WORK);
    for (int j = 0; j < s->num_poles_v; ++j)
        for (int k = 0; k < 4 * s->num_poles_u; ++k)
            if (!(j == 1 && k / 4 == 2)) {
                EXPECT_NEAR(s->poles[j][k], original->poles[j][k], 1e-12);
            }
    // A null surface has no result to check; the call passes by returning.
    FFU_adjust_srf_geometry_in_context(nullptr, CONTEXT_GEOMETRY_WORK, CONTEXT_GEOMETRY_ROOT);
    // The work occurrence is session state, not part of the surface, so it is cleared while both
    // scratch parts still exist.
    CONTEXT_set_work_occ(NULL_TAG);
}

// ---- Deletion and update through the automation manager -------------------------

TEST(FfuContext, DeletionLogging) {
    ScratchPart part("ffu_context_delete");
    EXPECT_EQ(FFU_ja_log_entity_to_delete(NULL_TAG), FFU_ERR_no_object);
    EXPECT_EQ(FFU_ja_log_object_to_delete(nullptr), FFU_ERR_no_object);
    // Two entities, so that logging by tag and logging by object pointer are each seen to work on
    // their own.
    const tag_t a = testsupport::TypedEntity<3>::Create(part.Tag());
    const tag_t b = testsupport::TypedEntity<3>::Create(part.Tag());
    EXPECT_EQ(FFU_ja_log_entity_to_delete(a), 0);
    EXPECT_EQ(FFU_ja_log_object_to_delete(TAG_ask_pointer_of_tag(b)), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(a));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b));
    // Logging only marks the entities; it is the update that deletes them, after which the tag of
    // the first leads to no object.
    UPDATE_do_update();
    EXPECT_EQ(TAG_ask_pointer_of_tag(a), nullptr);
    // Above checking level 0 the object is checked first: one deleted but kept
    // for undo is refused with the object manager's error; at level 0 it is not.
    const tag_t c = testsupport::TypedEntity<3>::Create(part.Tag());
    Orvo::OM::Object* kept = TAG_ask_pointer_of_tag(c);
    // The mark has to be set before the deletion: it is what keeps the deleted object for undo,
    // and what the rollback at the end returns to.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(kept);
    {
        testsupport::CheckingLevel level(1);
        EXPECT_ANY_THROW(FFU_ja_log_object_to_delete(kept));
    }
    {
        testsupport::CheckingLevel level(0);
        EXPECT_NO_THROW(FFU_ja_log_object_to_delete(kept));
    }
    OM_rollback_to_mark(mark);
}

// The automation calls seen by stand-ins registered over the host's: every call
// in order, with the statuses they are told to give.
struct Calls {
    std::vector<std::string> log;
    int mark_error = 0, update_status = 0;
};

// Writes down the undo mark calls. It holds a reference to the record, which must outlive it.
class FakeSession final : public Orvo::SCRIPTOR::Session_Interface {
public:
    explicit FakeSession(Calls& c) : m_calls(c) {}
    unsigned int GetInterfaceConstant() override { return 0; }
    int SetUndoMark(int visibility, const char* name, int* mark) override {
        // The visibility and the name are both logged, so "set 0 freeform" shows that the caller's
        // name reaches the mark.
        m_calls.log.push_back("set " + std::to_string(visibility) + " " + name);
        *mark = m_calls.mark_error ? 0 : 7;
        return m_calls.mark_error;
    }
    int UndoToMark(int mark, const char* name) override {
        // The suffix appears only when a name is passed, so a plain "undo 7" in the expected log
        // also says that the name was null.
        m_calls.log.push_back("undo " + std::to_string(mark) + (name ? " named" : ""));
        return 0;
    }
    int DeleteUndoMark(int mark, const char* name, int* error) override {
        // In the same way "delete 7" without the suffix means that neither a name nor an error
        // pointer was given.
        m_calls.log.push_back("delete " + std::to_string(mark) + (name || error ? " more" : ""));
        return 0;
    }

private:
    Calls& m_calls;
};

class FakeUpdate final : public Orvo::SCRIPTOR::Update_Interface {
public:
    explicit FakeUpdate(Calls& c) : m_calls(c) {}
    unsigned int GetInterfaceConstant() override { return 0; }
    int AddObjectsToDeleteList(int, const tag_t*, int* status) override { return *status = 0; }
    int DoUpdate(int mark, int* status) override {
        // The status is logged as it comes in, before it is overwritten. The last 0 of "update 7
        // 0" therefore shows that the caller clears it first, although the test starts it at -1.
        m_calls.log.push_back("update " + std::to_string(mark) + " " + std::to_string(*status));
        return *status = m_calls.update_status;
    }

private:
    Calls& m_calls;
};

TEST(FfuContext, UpdateUnderAMark) {
    struct Case {
        int mark_error, update_status;
        std::vector<std::string> log;
        int status;
    };
    // A good update deletes its mark. A failed one goes back to the mark first, then deletes it,
    // and its status 3 survives both calls. Without a mark no update is run and the mark's own
    // error is the status.
    for (const Case& c : {Case{0, 0, {"set 0 freeform", "update 7 0", "delete 7"}, 0},
                          Case{0, 3, {"set 0 freeform", "update 7 0", "undo 7", "delete 7"}, 3},
                          Case{2600001, 0, {"set 0 freeform"}, 2600001}}) {
        SCOPED_TRACE(c.update_status);
        Calls calls;
        calls.mark_error = c.mark_error;
        calls.update_status = c.update_status;
        FakeSession session(calls);
        FakeUpdate update(calls);
        Orvo::SCRIPTOR::ClassInitializer s("Session", &session, &session), u("Update", &update, &update);
        char name[] = "freeform";
        // None of the expected statuses is -1, so a match proves that the call wrote one.
        int status = -1;
        FFU_ja_update_do_update(name, &status);
        EXPECT_EQ(calls.log, c.log);
        EXPECT_EQ(status, c.status);
    }
}

// Without the automation manager's "Update" or "Session" interface nothing is
// logged or run: 670001, as for a missing object.
TEST(FfuContext, MissingAutomationInterfaces) {
    ScratchPart part("ffu_context_no_interface");
    const tag_t a = testsupport::TypedEntity<3>::Create(part.Tag());
    char name[] = "freeform";
    {
        // A null registration hides the host's interface for the length of this block; the second
        // half of the test needs it back out of the way to take away "Session" alone.
        Orvo::SCRIPTOR::ClassInitializer none("Update", nullptr, nullptr);
        EXPECT_EQ(FFU_ja_log_entity_to_delete(a), FFU_ERR_no_object);
        EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(a));
        int status = -1;
        FFU_ja_update_do_update(name, &status);
        EXPECT_EQ(status, FFU_ERR_no_object);
    }
    Calls calls;
    FakeUpdate update(calls);
    // Here the update could run but no mark can be set. The empty log below shows that it is not
    // run unprotected.
    Orvo::SCRIPTOR::ClassInitializer u("Update", &update, &update), none("Session", nullptr, nullptr);
    int status = -1;
    FFU_ja_update_do_update(name, &status);
    EXPECT_EQ(status, FFU_ERR_no_object);
    EXPECT_TRUE(calls.log.empty());
}

// With the host's own interfaces: the update runs and the mark is gone after it.
TEST(FfuContext, UpdateUnderAMarkOfTheSession) {
    ScratchPart part("ffu_context_update");
    const tag_t a = testsupport::TypedEntity<3>::Create(part.Tag());
    // Gives the update something to do: the entity being gone afterwards is the proof that it ran.
    UPDATE_log_entity_to_delete(a);
    char name[] = "freeform edit";
    int status = -1;
    FFU_ja_update_do_update(name, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(TAG_ask_pointer_of_tag(a), nullptr);
}

TEST(FfuContext, FreeformEditsAssociative) {
    ScratchPart part("ffu_context_assoc");
    SITEDEFS_set_output_editff_assoc(1);
    // Associative needs both: the site setting on and a part that keeps its history. Each is
    // switched off in turn below, with the other left on.
    EXPECT_TRUE(FFU_FreeFormAssociativeEdit());
    CM_set_history_free(part.Tag(), true);
    EXPECT_FALSE(FFU_FreeFormAssociativeEdit());
    CM_set_history_free(part.Tag(), false);
    SITEDEFS_set_output_editff_assoc(0);
    EXPECT_FALSE(FFU_FreeFormAssociativeEdit());
    // The setting does not belong to the scratch part and would outlast it, so the test leaves it
    // on.
    SITEDEFS_set_output_editff_assoc(1);
}

// ---- Sections ------------------------------------------------------------------------

// Curve entities of the test: a plain entity of type 3 in the work part for a
// line, none for other kinds.
int g_made = 0;
int MakeTestEntity(CALC_CURVE_struct_s* curve, tag_t* entity) {
    // Refuses before touching the entity or the count, so a curve of another kind leaves no trace.
    if (EVC_ask_curve_type(curve) != EVC_line) return PX_ERROR_wrong_type;
    *entity = testsupport::TypedEntity<3>::Create(CONTEXT_ask_work_part());
    // Counts successes only; an unchanged count tells the test that no entity was made.
    ++g_made;
    return 0;
}

// Installs the maker for one scope. The destructor takes it out even when a fatal assertion leaves
// the test early.
struct TestMaker {
    TestMaker() { PX_set_curve_entity_maker(MakeTestEntity); }
    ~TestMaker() { PX_set_curve_entity_maker(nullptr); }
};

TEST(FfuContext, SectionsFromCurves) {
    ScratchPart part("ffu_context_section");
    TestMaker maker;
    const double a[3] = {1, 2, 3}, d[3] = {4, 0, 0};
    testsupport::Evaluator line(kfp_c03(a, d, 1.0));
    Orvo::SC_section* section = nullptr;

    FFU_CreateOrUpdateSection(nullptr, &section);
    EXPECT_EQ(section, nullptr);
    const int before = g_made;
    FFU_CreateOrUpdateSection(line.get(), nullptr);  // nowhere to put a section: nothing made
    EXPECT_EQ(g_made, before);

    FFU_CreateOrUpdateSection(line.get(), &section);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(SC_section_ask_rule_count(section), 1);
    const tag_t first = SC_section_ask_rule_curve(section, 0);
    EXPECT_EQ(SC_section_ask_rule_type(section, 0), SC_RULE_CURVES);
    double start[6];
    OM_ask_reals(section, Orvo::SC_section::startAttId, 0, 6, start);
    // The point a followed by the direction d at its full length, 4 and not 1.
    EXPECT_EQ(std::vector<double>(start, start + 6), (std::vector<double>{1, 2, 3, 4, 0, 0}));

    // Refreshed: the new curve replaces the old one, which goes at the next update.
    FFU_CreateOrUpdateSection(line.get(), &section);
    ASSERT_EQ(SC_section_ask_rule_count(section), 1);
    const tag_t second = SC_section_ask_rule_curve(section, 0);
    EXPECT_NE(second, first);
    // The replaced curve is only logged here. It still exists until an update runs, which is why
    // it can serve again for the second rule below.
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(first));
    double help[3];
    OM_ask_reals(section, Orvo::SC_section::help_pointsAttId, 0, 3, help);
    EXPECT_EQ(std::vector<double>(help, help + 3), (std::vector<double>{1, 2, 3}));

    // A section of two rules stays as it is, and no curve entity is made for it.
    SC_section_add_rule(section, SC_RULE_CURVES, first, a);
    const int made = g_made;
    FFU_CreateOrUpdateSection(line.get(), &section);
    EXPECT_EQ(SC_section_ask_rule_count(section), 2);
    EXPECT_EQ(g_made, made);

    // A curve of a kind that makes no entity changes nothing.
    const double centre[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    testsupport::Evaluator arc(ev05p1(ev05p0(0, 1, centre, 2, x, y)));
    Orvo::SC_section* none = nullptr;
    FFU_CreateOrUpdateSection(arc.get(), &none);
    // Still null, so no empty section is left behind when the curve entity cannot be made.
    EXPECT_EQ(none, nullptr);
}

// ---- Features and bodies of faces ----------------------------------------------------

int Block(double at) {
    const TK_AXIS2_sf_s frame = testsupport::Frame(at);
    int body = 0;
    // Not a fatal assertion, because those return without a value and cannot stand in a function
    // that returns an int. The body stays 0 if the call fails without setting it.
    EXPECT_EQ(TK_BODY_create_solid_block(0.01, 0.01, 0.01, &frame, &body), TK_ERROR_no_errors);
    return body;
}

// A face of a block made by one feature of one body: the record, its body
// reference and the face entity; each case spoils one condition.
struct Feature {
    tag_t record = 0, body = 0, face = 0;
    int kernel_face = 0;
    explicit Feature(tag_t part) {
        const int block = Block(0);
        // The entities must exist before the face entity can be looked up from its kernel face.
        PX_create_body_entities(part, block);
        kernel_face = testsupport::FacesOf(block)[0];
        face = pxlook(kernel_face);
        record = FREC_create(part, 10);
        // As the cases below use them, the three flags are meta feature, instance feature and
        // convertible.
        FREC_set_kind(record, false, false, true);
        body = BREF_create(part);
        BREF_add_frec(body, record);
        // Ties the face to the feature record; the last case relies on this link alone.
        FREF_create(face, record);
    }
};

TEST(FfuContext, FeatureToPlainBody) {
    ScratchPart part("ffu_context_convert");
    struct Case {
        const char* name;
        // Run on a freshly built feature that would convert, so each result is due to the change
        // made here.
        std::function<void(Feature&)> spoil;
        bool expected;
    };
    const tag_t p = part.Tag();
    const std::vector<Case> cases = {
        {"convertible feature", [](Feature&) {}, true},
        {"not convertible", [](Feature& f) { FREC_set_kind(f.record, false, false, false); }, false},
        {"plain body, no tool",
         [p](Feature& f) {
             // The convertible flag is off, yet the answer is true: parameters of this class
             // without a tool body are enough by themselves.
             FREC_set_kind(f.record, false, false, false);
             FREC_set_parms(f.record, FEATURE_PARMS_create(p, Orvo::BREP_PARMSClassId));
         },
         true},
        {"plain body with a tool, body of two features",
         [p](Feature& f) {
             FREC_set_parms(f.record, FEATURE_PARMS_create(p, Orvo::BREP_PARMSClassId));
             FREC_set_tool_body(f.record, BREF_create(p));
             BREF_add_frec(f.body, FREC_create(p, 11));
         },
         false},
        {"plain body with a tool, body of this feature alone",
         [p](Feature& f) {
             // Differs from the case above only in the second feature on the body, which is what
             // turns the answer.
             FREC_set_parms(f.record, FEATURE_PARMS_create(p, Orvo::BREP_PARMSClassId));
             FREC_set_tool_body(f.record, BREF_create(p));
         },
         true},
        {"two bodies", [p](Feature& f) { BREF_add_frec(BREF_create(p), f.record); }, false},
        {"used by a meta feature",
         [p](Feature& f) {
             // The next case lets a feature without the meta flag use the body and stays true, so
             // it is the kind of the user that matters, not the use.
             const tag_t meta = FREC_create(p, 20);
             FREC_set_kind(meta, true, false, false);
             FREC_add_used_body(meta, f.body);
         },
         false},
        {"used by a plain feature", [p](Feature& f) { FREC_add_used_body(FREC_create(p, 20), f.body); }, true},
        {"body of two features", [p](Feature& f) { BREF_add_frec(f.body, FREC_create(p, 30)); }, false},
        {"instance feature", [](Feature& f) { FREC_set_kind(f.record, false, true, true); }, false},
        {"parameters of another class with a tool, not convertible",
         [p](Feature& f) {
             // The class of the parameters counts: having some is not enough once the convertible
             // flag is off.
             FREC_set_kind(f.record, false, false, false);
             FREC_set_parms(f.record, FEATURE_PARMS_create(p, Orvo::FEATURE_PARMSClassId));
             FREC_set_tool_body(f.record, BREF_create(p));
         },
         false},
        {"a face without a kernel face, found by its face reference",
         [p](Feature& f) {
             f.face = testsupport::TypedEntity<3>::Create(p);
             FREF_create(f.face, f.record);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, with its own block and records, so no change carries over to
        // the next.
        Feature f(p);
        c.spoil(f);
        EXPECT_EQ(FFU_CanCovertFeatureToDumbBody(f.face), c.expected);
    }
    EXPECT_FALSE(FFU_CanCovertFeatureToDumbBody(NULL_TAG));
}

TEST(FfuContext, FacesOfOneBody) {
    ScratchPart part("ffu_context_same_body");
    const int a = Block(0), b = Block(0.1);
    PX_create_body_entities(part.Tag(), a);
    PX_create_body_entities(part.Tag(), b);
    // All references share this one record, so the feature cannot tell the faces apart; only the
    // bodies of their kernel faces can.
    const tag_t record = FREC_create(part.Tag(), 1);
    auto fref = [&](int kernel_face) {
        return static_cast<Orvo::FACE_REFERENCE*>(TAG_ask_pointer_of_tag(FREF_create(pxlook(kernel_face), record)));
    };
    const std::vector<int> fa = testsupport::FacesOf(a), fb = testsupport::FacesOf(b);
    EXPECT_TRUE(FFU_CheckAreFacesOfSameBody({fref(fa[0])}));
    EXPECT_TRUE(FFU_CheckAreFacesOfSameBody({fref(fa[0]), fref(fa[1]), fref(fa[4])}));
    EXPECT_FALSE(FFU_CheckAreFacesOfSameBody({fref(fa[0]), fref(fb[1])}));
    // Faces without a kernel face are left out.
    const tag_t loose = testsupport::TypedEntity<3>::Create(part.Tag());
    auto* no_face = static_cast<Orvo::FACE_REFERENCE*>(TAG_ask_pointer_of_tag(FREF_create(loose, record)));
    // The face without a kernel face comes first, so it must not be taken as the one that the
    // others are compared with.
    EXPECT_TRUE(FFU_CheckAreFacesOfSameBody({no_face, fref(fa[2])}));
}

}  // namespace
