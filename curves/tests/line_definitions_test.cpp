// Smart lines: between two points, where two planes meet (datum planes and a
// planar face) and along a datum axis. Each follows its parents through update,
// undo and save and load; a failed update keeps the line and its tag; the
// tolerance rule of line updates; copies in a paste; resizing; pruning.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bedrock/om_class.h"
#include "bedrock/om_undo.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/WireFrame_Line.h"
#include "curves/line_definitions.h"
#include "curves/line_services.h"
#include "docu/om_table.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "planar/sket.h"
#include "points/point.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/om_classes.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "tvkernel/tvkernel.h"

using Orvo::Math::Point3;

namespace {

// The update fails one object, whose definition raised `code`; the rest of the
// update goes on.
void ExpectUpdateFailsOneRaising(int code) {
    const std::string log = testsupport::LogAt(1, [] { EXPECT_EQ(UPDATE_do_update(), 1); });
    EXPECT_NE(log.find("its definition raised " + std::to_string(code) + ":"), std::string::npos) << log;
}

// A sketch feature of the test: a feature record that the sketch library is told
// is a sketch.
int TestSketchClassId = 0;
class TestSketch : public Orvo::FEATURE_RECORD {
public:
    static int& ThisClassId;

protected:
    friend struct Orvo::Docu::ClassAccess;
    TestSketch(int c, void* d) : Orvo::FEATURE_RECORD(c, d) {}
};
int& TestSketch::ThisClassId = TestSketchClassId;
const char* const kSketchSchema[] = {"TestSketches"};
Orvo::OM::ClassRegistrant g_sketch("Test::TestSketch", 0, nullptr, &TestSketchClassId, 100, 0, 0, nullptr,
                                   "Orvo::FEATURE_RECORD", "Test::TestSketches", 1, kSketchSchema, 1,
                                   Orvo::Docu::ClassAccess::Create<TestSketch>,
                                   Orvo::Docu::ClassAccess::Size<TestSketch>, nullptr, nullptr);

class SmartLines : public testsupport::CurvePartTest {
protected:
    tag_t Point(Point3 p) {
        tag_t t = NULL_TAG;
        ES_create_point_in_part(part, p.data(), &t);
        return t;
    }
    void Move(tag_t point, Point3 p) {
        POINT_set_coordinates(point, p);
        UPDATE_log_entity_changed(point);
    }
    tag_t Plane(Point3 origin, const double x[3], const double y[3]) {
        MTX3_s m;
        MTX3_init(x, y, &m);
        return DPLANE_create_doubles(part, SO_update_within_modeling, origin, m);
    }
    static void ExpectEnds(tag_t line, Point3 a, Point3 b, double tol = 1e-12) {
        double e[6];
        ES_ask_coordinates_of_line(line, e);
        testsupport::ExpectNear3(e, a.x, a.y, a.z, tol);
        testsupport::ExpectNear3(e + 3, b.x, b.y, b.z, tol);
    }
    static Orvo::WireFrame::LineParms* Parms(tag_t line) {
        return static_cast<Orvo::WireFrame::LineParms*>(SO_ask_parms(line));
    }
};

const double kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0}, kZ[3] = {0, 0, 1};

TEST_F(SmartLines, ALineBetweenTwoPointsFollowsThemThroughUpdateUndoAndSaveAndLoad) {
    const tag_t a = Point({0, 0, 0}), b = Point({3, 4, 0});
    const tag_t line = LINE_create_two_points(part, SO_update_within_modeling, a, b);
    EXPECT_TRUE(RM_ask_alive_state(line));
    ExpectEnds(line, {0, 0, 0}, {3, 4, 0});
    tag_t s = NULL_TAG, e = NULL_TAG;
    LINE_ask_two_points(line, &s, &e);
    EXPECT_EQ(s, a);
    EXPECT_EQ(e, b);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    Move(b, {6, 8, 1});
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectEnds(line, {0, 0, 0}, {6, 8, 1});
    OM_rollback_to_mark(mark);
    ExpectEnds(line, {0, 0, 0}, {3, 4, 0});

    // Points on each other: the line fails its update and keeps its ends and its tag.
    Move(b, {0, 0, 0});
    ExpectUpdateFailsOneRaising(1520009);
    ExpectEnds(line, {0, 0, 0}, {3, 4, 0});
    EXPECT_EQ(RM_ask_entity_type(line), 3);
    UPDATE_clear_log();

    const std::string path = testsupport::TempPath("smart_lines_saved.prt");
    PART_save(part, path.c_str());
    PART_close(part);
    part = PART_open(path.c_str());
    CONTEXT_set_work_part(part);
    tag_t state = NULL_TAG, loaded = NULL_TAG;
    RM_cycle_entities_by_type(part, 3, &state);
    while (tag_t t = RM_next_entity_of_type(part, 3, &state))
        if (SO_is_so(t)) loaded = t;
    ASSERT_NE(loaded, NULL_TAG);
    ExpectEnds(loaded, {0, 0, 0}, {3, 4, 0});
    LINE_ask_two_points(loaded, &s, &e);
    Move(e, {-3, -4, 0});
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectEnds(loaded, {0, 0, 0}, {-3, -4, 0});
    std::remove(path.c_str());

    EXPECT_EQ(testsupport::CodeOf([&] { LINE_create_two_points(part, SO_update_within_modeling, s, s); }),
              Orvo::Error::kInternalErrorCode);
}

// A point definition that would always, or never, prune its own update.
template <bool kPrunes>
class PruningParms : public Orvo::SO_parms {
public:
    static inline int classId = 0;
    bool ask_prune_update(int) const override { return kPrunes; }
    SO_update_status_t update_so(SO_update_mode_t) override { return SO_update_unchanged; }
    static Orvo::OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) PruningParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(PruningParms); }
    static void Register() {
        static Orvo::OM::ClassRegistrant registrant(
            kPrunes ? "Test::AlwaysPrunedParms" : "Test::NeverPrunedParms", 0, nullptr, &classId, kPrunes ? 904 : 903,
            Orvo::OM::kClassSubObject, 0, nullptr, "Orvo::SO_parms", kPrunes ? "Test::AlwaysPruned" : "Test::NeverPruned",
            0, nullptr, 1, &Create, &Size, nullptr, nullptr);
    }

private:
    PruningParms(int id, void* omData) : Orvo::SO_parms(id, omData) {}
};
using NeverPrunedParms = PruningParms<false>;
using AlwaysPrunedParms = PruningParms<true>;

// The refusals name the parents in order: the start point then the end point, the
// first plane then the second.
TEST_F(SmartLines, ZeroLengthAndParallelPlanesNameTheirParents) {
    const tag_t a = Point({1, 1, 1}), b = Point({1, 1, 1});
    char expected[96];
    std::snprintf(expected, sizeof expected, "Length of line between points %u %u is zero", a, b);
    EXPECT_EQ(testsupport::RaisedText(1520009, [&] { LINE_create_two_points(part, SO_update_within_modeling, a, b); }),
              expected);
    const tag_t floor = Plane({0, 0, 0}, kX, kY), ceiling = Plane({0, 0, 3}, kX, kY);
    double ends[6];
    std::snprintf(expected, sizeof expected, "Cannot intersect planes %u and %u", floor, ceiling);
    EXPECT_EQ(testsupport::RaisedText(1520021,
                                      [&] {
                                          LINE_create_two_plane(part, SO_update_within_modeling, floor, ceiling, ends);
                                      }),
              expected);
}

TEST_F(SmartLines, MovesWithinTheLengthToleranceAreNoChangeAfterTheFirstEvaluation) {
    const tag_t a = Point({0, 0, 0}), b = Point({1, 0, 0});
    const tag_t line = LINE_create_two_points(part, SO_update_within_modeling, a, b);
    const double small = 0.5 * EQ_ask_length_tolerance();
    POINT_set_coordinates(b, {1 + small, 0, 0});
    EXPECT_EQ(Parms(line)->update_so(SO_update_mode_normal), SO_update_unchanged);
    ExpectEnds(line, {0, 0, 0}, {1, 0, 0}, 0);
    EXPECT_EQ(Parms(line)->update_so(SO_update_mode_initial), SO_update_changed);
    ExpectEnds(line, {0, 0, 0}, {1 + small, 0, 0}, 0);
    // A point out of date, at either end, fails the line quietly.
    for (const tag_t stale : {a, b}) {
        RM_set_out_of_date_state(stale, true);
        EXPECT_EQ(Parms(line)->update_so(SO_update_mode_normal), SO_update_failed);
        RM_set_out_of_date_state(stale, false);
    }
    // A start that moves beyond the tolerance changes the line, though its end stays.
    POINT_set_coordinates(a, {-1, 0, 0});
    EXPECT_EQ(Parms(line)->update_so(SO_update_mode_normal), SO_update_changed);
    ExpectEnds(line, {-1, 0, 0}, {1 + small, 0, 0}, 0);
    // Lines evaluate their points, never new curve entities.
    tag_t ignored = NULL_TAG;
    EXPECT_EQ(testsupport::CodeOf([&] { Parms(line)->evaluate_curve_parms(SO_update_mode_normal, line, &ignored); }),
              Orvo::Error::kInternalErrorCode);
    // Plain points have no definition to ask: the curve definition's answer.
    EXPECT_TRUE(Parms(line)->ask_prune_update(0));
    EXPECT_FALSE(Parms(line)->ask_prune_update(1));
    // A point whose definition would not prune its own update keeps the line from
    // pruning, whichever end it is, whatever the other point's definition says.
    NeverPrunedParms::Register();
    AlwaysPrunedParms::Register();
    for (int end = 0; end < 2; ++end) {
        const tag_t p = Point({0, 0, 5}), q = Point({0, 3, 5});
        const tag_t between = LINE_create_two_points(part, SO_update_within_modeling, p, q);
        SO_set_parms(end == 0 ? p : q, static_cast<Orvo::SO_parms*>(OM_create_object(NeverPrunedParms::classId)));
        EXPECT_FALSE(Parms(between)->ask_prune_update(0)) << end;
        SO_set_parms(end == 0 ? q : p, static_cast<Orvo::SO_parms*>(OM_create_object(AlwaysPrunedParms::classId)));
        EXPECT_FALSE(Parms(between)->ask_prune_update(0)) << end;
    }
    // The ends are the points' own coordinates, off the origin too.
    ExpectEnds(LINE_create_two_points(part, SO_update_within_modeling, Point({1, 2, 3}), Point({4, 6, 3})), {1, 2, 3},
               {4, 6, 3});
}

TEST_F(SmartLines, ALineWhereTwoDatumPlanesMeetFollowsThem) {
    // z = 0 and x = 2: they meet along y at x = 2, over the planes' unit squares.
    const tag_t floor = Plane({0, 0, 0}, kX, kY), wall = Plane({2, 0, 0}, kY, kZ);
    double ends[6] = {5, 5, 5, 6, 6, 6};
    const tag_t line = LINE_create_two_plane(part, SO_update_within_modeling, floor, wall, ends);
    // The caller's points were replaced by the provisional ones (the wall is awake).
    EXPECT_EQ(ends[0], 0.0);
    EXPECT_EQ(ends[3], 1.0);
    tag_t p0 = NULL_TAG, p1 = NULL_TAG;
    LINE_ask_two_planes(line, &p0, &p1);
    EXPECT_EQ(p0, floor);
    EXPECT_EQ(p1, wall);
    // Along z x x = y, over the corners' span 0 to 1.
    ExpectEnds(line, {2, 0, 0}, {2, 1, 0});
    // The floor rises to z = 3.
    DPLANE_set_point(floor, {0, 0, 3});
    UPDATE_log_entity_changed(floor);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectEnds(line, {2, 0, 3}, {2, 1, 3});
    // Planes that no longer meet fail the update, and the line stays.
    DPLANE_set_direction(wall, {0, 0, 1});
    UPDATE_log_entity_changed(wall);
    ExpectUpdateFailsOneRaising(1520021);
    ExpectEnds(line, {2, 0, 3}, {2, 1, 3});
    UPDATE_clear_log();
    // With a sleeping second plane the caller's points are kept.
    RM_set_sleep_state(wall, true);
    double kept[6] = {5, 5, 5, 6, 6, 6};
    LINE_create_two_plane(part, SO_update_dont_update, floor, wall, kept);
    EXPECT_EQ(kept[0], 5.0);
}

TEST_F(SmartLines, ALineWhereADatumPlaneMeetsAPlanarFace) {
    const double k = pxsfac.part_to_kernel;
    const TK_AXIS2_sf_s frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(10 * k, 10 * k, 10 * k, &frame, &block), TK_ERROR_no_errors);
    PX_create_body_entities(part, block);
    tag_t top = NULL_TAG;  // the face z = 10
    int n = 0;
    int* faces = nullptr;
    TK_BODY_ask_faces(block, &n, &faces);
    for (int i = 0; i < n; ++i) {
        double point[3], normal[3];
        int reversed = 0;
        PX_ask_face_normal_at_midpoint(pxlook(faces[i]), point, normal, &reversed);
        if (point[2] > 9.0) top = pxlook(faces[i]);
    }
    TK_MEMORY_free(faces);
    ASSERT_NE(top, NULL_TAG);
    const tag_t wall = Plane({4, 0, 0}, kY, kZ);
    double ends[6];
    const tag_t line = LINE_create_two_plane(part, SO_update_within_modeling, wall, top, ends);
    // Along x x z = -y, over the face's box (y 0 to 10).
    ExpectEnds(line, {4, 10, 10}, {4, 0, 10}, 1e-9);
    TK_ENTITY_delete(1, &block);
}

TEST_F(SmartLines, ALineAlongADatumAxisFollowsIt) {
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {1, 1, 1}, {1, 1, 5});
    const tag_t line = LINE_create_daxis(part, SO_update_within_modeling, axis);
    ExpectEnds(line, {1, 1, 1}, {1, 1, 5});
    EXPECT_EQ(static_cast<Orvo::WireFrame::LineDatumAxisParms*>(SO_ask_parms(line))->ask_daxis(), axis);
    tag_t s = 9, e = 9;
    LINE_ask_two_points(line, &s, &e);  // no line between points
    EXPECT_EQ(s, NULL_TAG);
    // Nor a line of two planes: that query refuses it, as it refuses a plain line,
    // at every checking level.
    const double plainEnds[6] = {0, 0, 0, 1, 0, 0};
    for (const tag_t other : {line, LINE__create(part, -1, plainEnds)}) {
        tag_t p0 = NULL_TAG, p1 = NULL_TAG;
        EXPECT_EQ(testsupport::CodeOf([&] { LINE_ask_two_planes(other, &p0, &p1); }), Orvo::OM::kBadObjectError);
    }
    DAXIS_set_end_points(axis, {0, 0, 0}, {2, 0, 0});
    UPDATE_log_entity_changed(axis);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectEnds(line, {0, 0, 0}, {2, 0, 0});
    // An axis of no length (which only the raw setter still writes).
    DAXIS__set_end_points(axis, {3, 3, 3}, {3, 3, 3});
    UPDATE_log_entity_changed(axis);
    ExpectUpdateFailsOneRaising(1520009);
    ExpectEnds(line, {0, 0, 0}, {2, 0, 0});
    UPDATE_clear_log();
}

TEST_F(SmartLines, CopiesInAPasteNeedTheirParentsCopiedAsTheRightKind) {
    const tag_t floor = Plane({0, 0, 0}, kX, kY), wall = Plane({2, 0, 0}, kY, kZ);
    double ends[6];
    const tag_t line = LINE_create_two_plane(part, SO_update_within_modeling, floor, wall, ends);
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 1});
    const tag_t along = LINE_create_daxis(part, SO_update_within_modeling, axis);
    const tag_t otherFloor = Plane({0, 0, 1}, kX, kY), otherWall = Plane({3, 0, 0}, kY, kZ);
    const tag_t otherAxis = DAXIS_create_doubles(part, SO_update_within_modeling, {1, 1, 0}, {1, 1, 2});

    struct Case {
        const char* what;
        tag_t source;
        std::vector<std::pair<tag_t, tag_t>> map;
        int code;
        int failure;
    };
    // A point entity stands in for a parent copied as something else; a face of a
    // block may take the second plane's place, not the first's.
    const tag_t notAPlane = Point({0, 0, 0});
    const double k = pxsfac.part_to_kernel;
    const TK_AXIS2_sf_s frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(10 * k, 10 * k, 10 * k, &frame, &block), TK_ERROR_no_errors);
    PX_create_body_entities(part, block);
    int n = 0;
    int* faces = nullptr;
    TK_BODY_ask_faces(block, &n, &faces);
    const tag_t face = pxlook(faces[0]);
    TK_MEMORY_free(faces);
    const Case cases[] = {
        {"planes copied", line, {{floor, otherFloor}, {wall, otherWall}}, 0, 0},
        {"second plane copied as a face", line, {{floor, otherFloor}, {wall, face}}, 0, 0},
        {"second plane not copied", line, {{floor, otherFloor}}, 671254, 674452},
        {"first plane not copied", line, {{wall, otherWall}}, 671254, 674452},
        {"second plane copied as neither a datum plane nor a face", line, {{floor, otherFloor}, {wall, notAPlane}},
         674256, 674256},
        {"first plane copied as no datum plane", line, {{floor, notAPlane}, {wall, otherWall}}, 674256, 674256},
        {"first plane copied as a face", line, {{floor, face}, {wall, otherWall}}, 674256, 674256},
        {"a wrong kind and a missing copy: the missing copy first", line, {{floor, notAPlane}}, 671254, 674452},
        {"axis copied", along, {{axis, otherAxis}}, 0, 0},
        {"axis not copied", along, {}, 671254, 674411},
        {"axis copied as no axis", along, {{axis, notAPlane}}, 674256, 674411},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Orvo::CMCP_closure* closure = CMCP_create_closure(false);
        for (const auto& [from, to] : c.map) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), from, to);
        tag_t copy = NULL_TAG;
        const int code = CMCP_copy_object(closure, c.source, &copy);
        EXPECT_EQ(code, c.code);
        const auto failures = CMCP_ask_paste_failures(closure);
        if (c.failure) {
            ASSERT_FALSE(failures.empty());
            EXPECT_EQ(failures.back().code, c.failure);
            EXPECT_EQ(failures.back().object, c.source);  // the line whose copy failed
        } else if (c.source == along) {
            ASSERT_NE(copy, NULL_TAG);
            EXPECT_EQ(static_cast<Orvo::WireFrame::LineDatumAxisParms*>(SO_ask_parms(copy))->GetDaxis(), otherAxis);
        } else {
            ASSERT_NE(copy, NULL_TAG);
            tag_t p0 = NULL_TAG, p1 = NULL_TAG;
            LINE_ask_two_planes(copy, &p0, &p1);
            EXPECT_EQ(p0, otherFloor);
            EXPECT_EQ(p1, c.map[1].second);
            if (p1 == otherWall) {
                EXPECT_EQ(SO_evaluate(copy), SO_update_changed);
                ExpectEnds(copy, {3, 0, 1}, {3, 1, 1});
            }
        }
        CMCP_delete_closure(closure);
    }
}

// A line definition whose evaluation answers the status the test sets.
class StatusLineParms : public Orvo::WireFrame::LineParms {
public:
    static inline int classId = 0;
    static inline SO_evaluate_status_t status = SO_evaluate_ok;

    SO_evaluate_status_t evaluate_line_parms(SO_update_mode_t, const Orvo::Math::Point3& start,
                                             const Orvo::Math::Point3& end, Orvo::Math::Point3* new_start,
                                             Orvo::Math::Point3* new_end) override {
        *new_start = start;
        *new_end = end;
        return status;
    }
    static Orvo::OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) StatusLineParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(StatusLineParms); }
    static void Register() {
        static Orvo::OM::ClassRegistrant registrant(
            "Test::StatusLineParms", 0, nullptr, &classId, 902, Orvo::OM::kClassSubObject, 0, nullptr,
            "Orvo::WireFrame::LineParms", "Test::StatusLine", 0, nullptr, 1, &Create, &Size, nullptr, nullptr);
    }

private:
    StatusLineParms(int id, void* omData) : Orvo::WireFrame::LineParms(id, omData) {}
};

// Line definitions write their ends into the line: the curve definitions'
// evaluation is never theirs, the base's own evaluation is abstract, a failed
// evaluation fails the update and any other status is an internal error.
TEST_F(SmartLines, TheCurveEvaluationAndTheBaseEvaluationAreNotForUse) {
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 1});
    auto* parms = static_cast<Orvo::WireFrame::LineParms*>(
        SO_ask_parms(LINE_create_daxis(part, SO_update_within_modeling, axis)));
    tag_t made = NULL_TAG;
    EXPECT_NE(testsupport::TextOf([&] {
                  parms->evaluate_curve_parms(SO_update_mode_normal, NULL_TAG, &made);
              }).find("This method should never be invoked"),
              std::string::npos);
    Orvo::Math::Point3 a, b;
    const std::string text = testsupport::RaisedText(
        580203, [&] { parms->LineParms::evaluate_line_parms(SO_update_mode_normal, a, b, &a, &b); });
    EXPECT_NE(text.find("Attempt to invoke abstract method LineParms::evaluate_line_parms on &"), std::string::npos);
    EXPECT_NE(text.find("of class Orvo::WireFrame::LineDatumAxisParms"), std::string::npos) << text;

    StatusLineParms::Register();
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    const tag_t line = LINE__create(part, StatusLineParms::classId, ends);
    auto* scripted = static_cast<Orvo::WireFrame::LineParms*>(SO_ask_parms(line));
    StatusLineParms::status = SO_evaluate_failed;
    EXPECT_EQ(scripted->update_so(SO_update_mode_normal), SO_update_failed);
    StatusLineParms::status = static_cast<SO_evaluate_status_t>(7);
    EXPECT_NE(testsupport::TextOf([&] {
                  scripted->update_so(SO_update_mode_normal);
              }).find("Unexpected evaluate status 7 encountered for line"),
              std::string::npos);
    StatusLineParms::status = SO_evaluate_ok;
}

TEST_F(SmartLines, ResizingReevaluatesOnlyLinesThatASketchUses) {
    SKET_register_sketch_record_class(TestSketchClassId);
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 1});
    const tag_t sketched = LINE_create_daxis(part, SO_update_within_modeling, axis);
    const tag_t free = LINE_create_daxis(part, SO_update_within_modeling, axis);
    // A sketch feature made the first line.
    auto* sketch = OM_create_object(TestSketchClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), sketch);
    OM_set_array_length(sketch, Orvo::FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(sketch, Orvo::FEATURE_RECORD::outputsAttId, 0, 1, &sketched);
    // A feature that is no sketch uses the other line.
    auto* feature = OM_create_object(FEATURE_RECORDClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), feature);
    OM_set_array_length(feature, Orvo::FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(feature, Orvo::FEATURE_RECORD::outputsAttId, 0, 1, &free);
    DAXIS_set_end_points(axis, {0, 0, 0}, {0, 0, 7});
    LINE_daxis_line_update_after_resize(axis);
    ExpectEnds(sketched, {0, 0, 0}, {0, 0, 7});
    ExpectEnds(free, {0, 0, 0}, {0, 0, 1});

    // Each resize takes the lines of its own definition only: a line where two planes
    // meet, used by the sketch, follows its plane after a plane's resize, not after
    // an axis's.
    const tag_t floor = Plane({0, 0, 0}, kX, kY), wall = Plane({2, 0, 0}, kY, kZ);
    double ends[6];
    const tag_t meeting = LINE_create_two_plane(part, SO_update_within_modeling, floor, wall, ends);
    const tag_t outputs[2] = {sketched, meeting};
    OM_set_array_length(sketch, Orvo::FEATURE_RECORD::outputsAttId, 2);
    OM_set_tags(sketch, Orvo::FEATURE_RECORD::outputsAttId, 0, 2, outputs);
    DPLANE_set_point(floor, {0, 0, 3});
    LINE_daxis_line_update_after_resize(floor);
    ExpectEnds(meeting, {2, 0, 0}, {2, 1, 0});
    LINE_two_plane_line_update_after_resize(floor);
    ExpectEnds(meeting, {2, 0, 3}, {2, 1, 3});
}

}  // namespace
