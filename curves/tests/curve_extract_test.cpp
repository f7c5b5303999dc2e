// Extracted curves: copies of lines, arcs, conics, B-curves and edges that follow
// their parents through update, undo and reload, through transforms and across part
// units; the flip request and the edge reversal; line directions carried as
// directions; the editors; refusals; the caller-owned evaluator of the curve data;
// the pruning and the copy's transform that survives a failed base copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/om_undo.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "docutools/bcurve_entities.h"
#include "numera/bcdf.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "curves/ABC.h"
#include "curves/conic_services.h"
#include "curves/curve_extract.h"
#include "docu/es_attribute_cache.h"
#include "docu/om_table.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/routing.h"
#include "docu/so_parent_load.h"
#include "docu/update.h"
#include "numera/tol.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "testsupport/occurrences.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/interpart.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "testsupport/referring_entity.h"
#include "timeline/cmcp.h"
#include "timeline/edge_refs.h"
#include "timeline/feature_versions.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "timeline/linked_features.h"
#include "tvkernel/tvkernel.h"
#include "xforms/xform.h"

using Orvo::Math::Point3;
using Orvo::WireFrame::CurveExtractParms;

namespace {

constexpr double kTol = 1e-9;

CurveExtractParms* Parms(tag_t curve) { return static_cast<CurveExtractParms*>(SO_ask_parms(curve)); }

// Points of a curve at n + 1 evenly spaced parameters of its range.
std::vector<Point3> Samples(tag_t curve, int n = 8) {
    EVC_scoped_curve c(EVC_initialize(curve));
    EXPECT_NE(c.curve, nullptr);
    if (!c.curve) return {};
    double range[2];
    EVC_ask_curve_limits(c.curve, range);
    std::vector<Point3> out;
    for (int i = 0; i <= n; ++i) {
        double p[3];
        EVC_evaluate(c.curve, 0, range[0] + (range[1] - range[0]) * i / n, p);
        out.push_back({p[0], p[1], p[2]});
    }
    return out;
}

// A frame: origin (3, -2, 5), X and Y turned about Z by 30 degrees and about X by 20, scale s.
tag_t Frame(tag_t part, double scale = 1.0) {
    const double a = 0.5235987755982988, b = 0.3490658503988659;
    const Point3 origin{3, -2, 5};
    const Orvo::Math::Vector3 x{std::cos(a), std::sin(a), 0};
    const Orvo::Math::Vector3 y{-std::sin(a) * std::cos(b), std::cos(a) * std::cos(b), std::sin(b)};
    return XFORM_create_doubles(part, SO_update_within_modeling, &origin, &x, &y, scale);
}

// The parent's point mapped as the transform maps points: a column, divided by w.
Point3 Mapped(tag_t xform, const Point3& p) {
    const MTX4_s m = XFORM_ask_xform(xform);
    double out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = (m.m[4 * r] * p.x + m.m[4 * r + 1] * p.y + m.m[4 * r + 2] * p.z + m.m[4 * r + 3]) / m.m[15];
    return {out[0], out[1], out[2]};
}

void ExpectSamePoints(const std::vector<Point3>& a, const std::vector<Point3>& b, double tol = kTol) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, tol) << i;
        EXPECT_NEAR(a[i].y, b[i].y, tol) << i;
        EXPECT_NEAR(a[i].z, b[i].z, tol) << i;
    }
}

class ExtractedCurves : public testsupport::LibraryPartTest {
protected:
    tag_t Line(tag_t inPart, double x0, double y0, double z0, double x1, double y1, double z1) {
        const double c[6] = {x0, y0, z0, x1, y1, z1};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(inPart, c, &line);
        return line;
    }
    tag_t Extract(tag_t parent, tag_t xform = NULL_TAG, tag_t inPart = NULL_TAG) {
        return CURVE_create_extract(inPart ? inPart : part, SO_update_within_modeling, parent, 0, -1, xform, 0.0);
    }
    // A polynomial cubic B-curve entity of 8 poles in the part; 0 when it cannot be made.
    tag_t Cubic() {
        BCURVE_DATA* record = BCEV_alloc_bcurve_data(8, 4, 0);
        double poles[32];
        for (int k = 0; k < 8; ++k) {
            const double pole[4] = {1.0 * k, std::sin(0.7 * k), std::cos(0.4 * k), 1.0};
            std::copy(pole, pole + 4, poles + 4 * k);
        }
        em0952(poles, record);
        EVC_scoped_curve handle(ev09p1(record));
        tag_t cubic = NULL_TAG;
        int status = -1;
        kcrvev(handle.curve, &cubic, &status);
        return status == 0 ? cubic : NULL_TAG;
    }
    // Extracted curves follow their parents in updates where the interpart services
    // logged them for a change (otherwise an update after a change passes them by).
    static void UpdateLinked(tag_t curve) {
        IP_log_for_change(curve);
        UPDATE_do_update();
    }
    // An edit of the definition itself: the curve is evaluated again, as a change of
    // its link.
    static void UpdateEdited(tag_t curve) {
        IP_log_for_change(curve);
        UPDATE_log_entity_to_update(curve);
        UPDATE_do_update();
    }
};

// The extracted curve of a part: the curve entity whose definition is an extract.
tag_t ExtractedCurveOf(tag_t part) {
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    for (tag_t tag = OM_cycle_root_object_group(group, NULL_TAG); tag; tag = OM_cycle_root_object_group(group, tag))
        if (SO_is_so(tag) && SO_ask_parms(tag) &&
            Orvo::OM::IsSubClass(SO_ask_parms(tag)->GetClassId(), CurveExtractParms::ThisClassId))
            return tag;
    return NULL_TAG;
}

TEST_F(ExtractedCurves, CopiesEachKindOfParentThroughATransform) {
    const double x[3] = {0, 0.6, 0.8}, y[3] = {1, 0, 0};
    const tag_t matrix = testsupport::NewMatrix(part, x, y);
    const double arcData[6] = {0.25, 2.5, 1.0, -2.0, 0.5, 3.0};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, arcData, matrix, &arc);
    int ellipseType = 2;
    const double conic[13] = {0.2, 2.9, 0.5, 0, 0, 0, 0, 1.0, -2.0, 5.0, 2.0, std::sin(0.3), std::cos(0.3)};
    tag_t ellipse = NULL_TAG;
    es0600(&ellipseType, conic, &matrix, &ellipse);
    // A rational B-curve: the arc's record made an entity.
    tag_t bcurve = NULL_TAG;
    {
        EVC_scoped_curve source(EVC_initialize(arc));
        int status = -1;
        BCURVE_DATA* record = em0960(source.curve, 1, &status);
        ASSERT_NE(record, nullptr);
        EVC_scoped_curve handle(ev09p1(record));
        kcrvev(handle.curve, &bcurve, &status);
        ASSERT_EQ(status, 0);
    }
    const tag_t cubic = Cubic();
    ASSERT_NE(cubic, NULL_TAG);
    const tag_t xform = Frame(part, 2.0);
    for (tag_t parent : {Line(part, 1, 2, 3, -4, 0.5, 7), arc, ellipse, bcurve, cubic}) {
        SCOPED_TRACE(RM_ask_entity_type(parent));
        const tag_t copy = Extract(parent, xform);
        EXPECT_EQ(RM_ask_entity_type(copy), RM_ask_entity_type(parent));
        std::vector<Point3> expected;
        for (const Point3& p : Samples(parent)) expected.push_back(Mapped(xform, p));
        ExpectSamePoints(Samples(copy), expected);
    }
}

TEST_F(ExtractedCurves, FollowsItsParentThroughUpdateUndoAndReload) {
    testsupport::ScratchPart scratch("extract_follow.prt");
    tag_t parent = Line(scratch.Tag(), 1, 2, 3, 4, 6, 3);
    tag_t xform = Frame(scratch.Tag());
    tag_t copy = Extract(parent, xform, scratch.Tag());
    const std::vector<Point3> before = Samples(copy);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    LINE_set_end_points(parent, {0, 0, 0}, {2, 2, 2});
    UPDATE_log_entity_changed(parent);
    UpdateLinked(copy);
    ExpectSamePoints(Samples(copy),
                     {Mapped(xform, {0, 0, 0}), Mapped(xform, {0.25, 0.25, 0.25}), Mapped(xform, {0.5, 0.5, 0.5}),
                      Mapped(xform, {0.75, 0.75, 0.75}), Mapped(xform, {1, 1, 1}), Mapped(xform, {1.25, 1.25, 1.25}),
                      Mapped(xform, {1.5, 1.5, 1.5}), Mapped(xform, {1.75, 1.75, 1.75}), Mapped(xform, {2, 2, 2})});
    OM_rollback_to_mark(mark);
    ExpectSamePoints(Samples(copy), before);

    // Saved and loaded (objects get new tags), the definition keeps its parent and
    // transform and still follows.
    scratch.SaveAndReopen();
    CONTEXT_set_work_part(scratch.Tag());
    copy = ExtractedCurveOf(scratch.Tag());
    ASSERT_NE(copy, NULL_TAG);
    ExpectSamePoints(Samples(copy), before);
    parent = Parms(copy)->GetCurve();
    xform = Parms(copy)->GetXform();
    ASSERT_EQ(RM_ask_entity_type(parent), 3);
    ASSERT_NE(xform, NULL_TAG);
    LINE_set_end_points(parent, {1, 1, 1}, {1, 1, 9});
    UPDATE_log_entity_changed(parent);
    UpdateLinked(copy);
    EXPECT_NEAR(Samples(copy).back().x, Mapped(xform, {1, 1, 9}).x, kTol);
    EXPECT_NEAR(Samples(copy).back().z, Mapped(xform, {1, 1, 9}).z, kTol);
    CONTEXT_set_work_part(part);
}

// The curve carries its parent's user attributes, from its creation, after its
// definition changes and when the parent's attributes change. Saved with its part,
// they read the same while the parent's part is closed; once that part opens, the
// curve picks its parent up again and follows it. Through a plain frame any
// revision of the parent's part will do.
TEST_F(ExtractedCurves, PicksUpItsParentOnceTheParentsPartOpens) {
    testsupport::ScratchPart source("extract_src.prt"), target("extract_dst.prt");
    const tag_t parent = Line(source.Tag(), 1, 2, 3, 4, 6, 3);
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(parent), "edge");
    const tag_t xform = Frame(target.Tag());
    const tag_t copy = Extract(parent, xform, target.Tag());
    EXPECT_EQ(ES_ask_cached_attribute_source(copy), parent);
    EXPECT_EQ(ES_ask_cached_user_name(copy), "edge");
    EXPECT_EQ(Parms(copy)->GetUserAttributeSource(), TAG_ask_pointer_of_tag(parent));
    EXPECT_EQ(Parms(copy)->ask_stubref_resolve_rule(CurveExtractParms::curveAttId, 0, parent),
              PART_STUB_RULE_ANY_REVISION);

    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(parent), "rim");
    auto* changed = static_cast<Orvo::OM::MethodicObject*>(TAG_ask_pointer_of_tag(parent));
    bool logged = false;
    Parms(copy)->notify_on_update(Parms(copy), CurveExtractParms::curveAttId, changed,
                                  Orvo::OM::ChangedFlags(Orvo::OM::ChangedFlags::kData), &logged);
    EXPECT_EQ(ES_ask_cached_user_name(copy), "edge");
    Parms(copy)->notify_on_update(Parms(copy), CurveExtractParms::curveAttId, changed,
                                  Orvo::OM::ChangedFlags(Orvo::OM::ChangedFlags::kUserAttributes), &logged);
    EXPECT_EQ(ES_ask_cached_user_name(copy), "rim");
    const tag_t other = Line(source.Tag(), 0, 0, 0, 1, 0, 0);
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(other), "axis");
    CURVE_extract_set_definition(copy, SO_update_within_modeling, other, xform, false);
    EXPECT_EQ(ES_ask_cached_attribute_source(copy), other);
    EXPECT_EQ(ES_ask_cached_user_name(copy), "axis");

    PART_save(target.Tag(), nullptr);
    PART_save(source.Tag(), nullptr);
    PART_close(target.Tag());
    PART_close(source.Tag());
    target.Reopened(PART_open(target.Path().c_str()));
    CONTEXT_set_work_part(target.Tag());
    const tag_t loaded = ExtractedCurveOf(target.Tag());
    ASSERT_NE(loaded, NULL_TAG);
    const tag_t stub = Parms(loaded)->GetCurve();
    ASSERT_FALSE(TAG_ask_tag_loaded(stub));
    EXPECT_EQ(ES_ask_cached_user_name(loaded), "axis");
    const std::vector<Point3> before = Samples(loaded);

    source.Reopened(PART_open(source.Path().c_str()));
    const tag_t resolved = Parms(loaded)->GetCurve();
    ASSERT_TRUE(TAG_ask_tag_loaded(resolved));
    EXPECT_EQ(PART_ask_part_of_object(resolved), source.Tag());
    EXPECT_EQ(ES_ask_cached_attribute_source(loaded), resolved);
    ExpectSamePoints(Samples(loaded), before);
    const tag_t frame = Parms(loaded)->GetXform();
    LINE_set_end_points(resolved, {0, 0, 0}, {0, 0, 8});
    UPDATE_log_entity_changed(resolved);
    // A curve reading another part follows it in the host's interpart update.
    DUC_set_delayed_update(true);
    UpdateLinked(loaded);
    DUC_set_delayed_update(false);
    EXPECT_NEAR(Samples(loaded).back().z, Mapped(frame, {0, 0, 8}).z, kTol);
    EXPECT_NEAR(Samples(loaded).back().x, Mapped(frame, {0, 0, 8}).x, kTol);
    CONTEXT_set_work_part(part);
}

// A curve reads across parts when its parent lies in another part, or (asked with
// the flag) when its parent in the same part does; such a curve may move to its
// frame's source instance, and so may its parent reference, not its frame. The
// frame cannot be deleted from under it; the curve goes with its frame.
TEST_F(ExtractedCurves, InterpartAnswersAndTheFrameItHolds) {
    testsupport::ScratchPart other("extract_ip.prt");
    CONTEXT_set_work_part(part);
    const tag_t xform = Frame(part);
    const tag_t across = Extract(Line(other.Tag(), 1, 2, 3, 4, 6, 3), xform);
    const tag_t local = Extract(Line(part, 1, 2, 3, 4, 6, 3), xform);
    const tag_t chained = Extract(across);
    EXPECT_TRUE(Parms(across)->is_ip_so(false));
    EXPECT_TRUE(SO_is_an_ip_so(across, false));
    EXPECT_FALSE(Parms(local)->is_ip_so(true));
    EXPECT_FALSE(SO_is_an_ip_so(local, false));
    EXPECT_TRUE(Parms(chained)->is_ip_so(true));
    EXPECT_FALSE(Parms(chained)->is_ip_so(false));
    Parms(local)->SetCurve(NULL_TAG);
    EXPECT_FALSE(Parms(local)->is_ip_so(true));

    // The frame here has no assembly context: nothing may be moved to its instance.
    const tag_t instance = Line(part, 0, 0, 0, 1, 1, 1);
    EXPECT_FALSE(Parms(across)->can_reference_be_reassociated(Parms(across), 0, false, instance));
    EXPECT_FALSE(Parms(across)->can_reference_be_reassociated(TAG_ask_pointer_of_tag(instance), 1, false, instance));

    EXPECT_EQ(testsupport::CodeOf([&] { OM_delete_object(TAG_ask_pointer_of_tag(xform)); }),
              Orvo::OM::kDeleteRefusedError);
    EXPECT_TRUE(TAG_ask_tag_loaded(xform));
    Parms(local)->SetXform(NULL_TAG);
    OM_delete_object(TAG_ask_pointer_of_tag(across));
    OM_delete_object(TAG_ask_pointer_of_tag(xform));  // read by nothing now
    EXPECT_FALSE(TAG_ask_pointer_of_tag(xform));
}

TEST_F(ExtractedCurves, FollowsItsTransform) {
    // A line and a polynomial cubic B-curve of 8 poles.
    const tag_t cubic = Cubic();
    ASSERT_NE(cubic, NULL_TAG);
    for (tag_t parent : {Line(part, 1, 2, 3, 4, 6, 3), cubic}) {
        const tag_t xform = Frame(part);
        const tag_t copy = Extract(parent, xform);
        const Orvo::Math::Vector3 x{0, 1, 0}, y{0, 0, 1};
        XFORM_set_xy_directions(xform, &x, &y);
        UPDATE_log_entity_changed(xform);
        UpdateLinked(copy);
        std::vector<Point3> expected;
        for (const Point3& p : Samples(parent)) expected.push_back(Mapped(xform, p));
        ExpectSamePoints(Samples(copy), expected);
    }
}

// While the link is not followed (a late update of a curve whose parent lies in
// another part, the host not delaying it), the curve is rebuilt from its own
// geometry moved by the transform's change only (none for a value frame): neither
// the parent's edit nor the flip request reaches it.
TEST_F(ExtractedCurves, LinkNotFollowedRebuildsFromItsOwnGeometry) {
    testsupport::ScratchPart other("extract_other.prt");
    CONTEXT_set_work_part(part);
    const tag_t parent = Line(other.Tag(), 1, 2, 3, 4, 6, 3);
    const tag_t xform = Frame(part);
    const tag_t copy = Extract(parent, xform);
    const std::vector<Point3> before = Samples(copy);
    LINE_set_end_points(parent, {0, 0, 0}, {9, 9, 9});
    Parms(copy)->set_flip_direction(true);
    ES_remove_cached_attributes(copy);
    tag_t made = NULL_TAG;
    ASSERT_EQ(Parms(copy)->evaluate_curve_parms(SO_update_mode_late, copy, &made), SO_evaluate_ok);
    ExpectSamePoints(Samples(made), before);
    // Nor are the parent's attributes copied.
    EXPECT_EQ(ES_ask_cached_attribute_source(copy), NULL_TAG);
}

TEST_F(ExtractedCurves, WithoutAParentEvenAnInitialUpdateRebuildsFromItsOwnGeometry) {
    const tag_t parent = Line(part, 1, 2, 3, 4, 6, 3);
    const tag_t copy = Extract(parent);
    const std::vector<Point3> before = Samples(copy);
    LINE_set_end_points(parent, {0, 0, 0}, {9, 9, 9});
    Parms(copy)->SetCurve(NULL_TAG);
    tag_t made = NULL_TAG;
    ASSERT_EQ(Parms(copy)->evaluate_curve_parms(SO_update_mode_initial, copy, &made), SO_evaluate_ok);
    ExpectSamePoints(Samples(made), before);
}

TEST_F(ExtractedCurves, ScalesFromTheParentsUnitsIntoItsOwn) {
    testsupport::ScratchPart inches("extract_inches.prt", PART_UNITS_INCHES);
    CONTEXT_set_work_part(part);
    const tag_t parent = Line(part, 25.4, 50.8, 0, 254, 0, -25.4);  // millimetres
    const tag_t copy = Extract(parent, NULL_TAG, inches.Tag());
    EXPECT_EQ(PART_ask_part_of_object(copy), inches.Tag());
    std::vector<Point3> expected;
    for (const Point3& p : Samples(parent)) expected.push_back({p.x / 25.4, p.y / 25.4, p.z / 25.4});
    ExpectSamePoints(Samples(copy), expected);
}

TEST_F(ExtractedCurves, LineDirectionIsCarriedAsADirectionAndTurnsWithTheFlip) {
    const tag_t parent = Line(part, 1, 2, 3, 4, 6, 3);
    LINE_add_direction_data(parent);
    const tag_t xform = Frame(part);  // with a translation (3, -2, 5)
    const tag_t copy = Extract(parent, xform);
    const MTX4_s m = XFORM_ask_xform(xform);
    const Orvo::Math::Vector3 d = LINE_ask_direction(parent);
    double expected[3];
    for (int r = 0; r < 3; ++r) expected[r] = m.m[4 * r] * d.x + m.m[4 * r + 1] * d.y + m.m[4 * r + 2] * d.z;
    ASSERT_TRUE(LINE_has_direction_data(copy));
    Orvo::Math::Vector3 carried = LINE_ask_direction(copy);
    EXPECT_NEAR(carried.x, expected[0], kTol);
    EXPECT_NEAR(carried.y, expected[1], kTol);
    EXPECT_NEAR(carried.z, expected[2], kTol);

    const std::vector<Point3> forward = Samples(copy);
    Parms(copy)->set_flip_direction(true);
    EXPECT_TRUE(Parms(copy)->ask_if_flip_direction());
    UpdateEdited(copy);
    const std::vector<Point3> flipped = Samples(copy);
    ExpectSamePoints({flipped.front(), flipped.back()}, {forward.back(), forward.front()});
    carried = LINE_ask_direction(copy);
    EXPECT_NEAR(carried.x, -expected[0], kTol);
    EXPECT_NEAR(carried.z, -expected[2], kTol);

    // Without a transform the direction is carried as it is; a parent without one
    // gives a copy without one.
    const tag_t untransformed = Extract(parent);
    ASSERT_TRUE(LINE_has_direction_data(untransformed));
    carried = LINE_ask_direction(untransformed);
    EXPECT_NEAR(carried.x, d.x, kTol);
    EXPECT_NEAR(carried.y, d.y, kTol);
    EXPECT_NEAR(carried.z, d.z, kTol);
    EXPECT_FALSE(LINE_has_direction_data(Extract(Line(part, 1, 2, 3, 4, 6, 3), xform)));
}

// An edge parent runs as the fin of its edge reference: the first fin of an edge
// seen from no face, the fin of the face it was seen from otherwise. An edge
// without a reference runs along its curve, and so does an edge of the older edge
// handling whose feature was made before fins counted (version bit 3).
TEST_F(ExtractedCurves, EdgeParentRunsAlongItsFinAndTheFlipInvertsIt) {
    int body = testsupport::SolidBlockMm(20.0);
    int reversedEdges = 0;
    for (int edge : testsupport::EdgesOf(body)) {
        const tag_t parent = PX_create_solid_entity(part, edge);
        const std::vector<Point3> edgePoints = Samples(parent);
        std::vector<Point3> againstEdge = edgePoints;
        std::reverse(againstEdge.begin(), againstEdge.end());
        const tag_t unreferenced = Extract(parent);
        EXPECT_EQ(Parms(unreferenced)->GetDirFlags() & CURVE_EXTRACT_EDGE_REVERSED, 0);
        ExpectSamePoints(Samples(unreferenced), edgePoints, 1e-7);

        int n = 0;
        TK_ENTITY_t* fins = nullptr;
        ASSERT_EQ(TK_EDGE_ask_fins(edge, &n, &fins), TK_ERROR_no_errors);
        ASSERT_EQ(n, 2);
        TK_LOGICAL_t positive[2] = {1, 1};
        TK_ENTITY_t faces[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            TK_ENTITY_t loop = 0;
            TK_FIN_is_positive(fins[i], &positive[i]);
            TK_FIN_ask_loop(fins[i], &loop);
            TK_LOOP_ask_face(loop, &faces[i]);
        }
        TK_MEMORY_free(fins);
        ASSERT_NE(positive[0], positive[1]);  // the two fins of a block's edge run both ways
        const tag_t reference = EREF_create(parent, NULL_TAG, NULL_TAG);
        const tag_t copy = Extract(parent);
        EXPECT_EQ((Parms(copy)->GetDirFlags() & CURVE_EXTRACT_EDGE_REVERSED) != 0, positive[0] == 0);
        const std::vector<Point3> copyPoints = Samples(copy);
        ExpectSamePoints(copyPoints, positive[0] == 0 ? againstEdge : edgePoints, 1e-7);
        reversedEdges += positive[0] == 0 ? 1 : 0;
        // A flip on a reversed edge runs along the edge again: two inversions cancel.
        Parms(copy)->set_flip_direction(true);
        UpdateEdited(copy);
        ExpectSamePoints({Samples(copy).front()}, {copyPoints.back()}, 1e-7);
        Parms(copy)->set_flip_direction(false);

        // Seen from the second fin's face, the copy runs the other way.
        OM_set_tag(TAG_ask_pointer_of_tag(reference), Orvo::EDGE_REFERENCE::faceAttId,
                   PX_create_solid_entity(part, faces[1]));
        UpdateEdited(copy);
        ExpectSamePoints(Samples(copy), positive[1] == 0 ? againstEdge : edgePoints, 1e-7);
        if (positive[1] != 0) continue;
        // The older handling with a feature of a version before fins counted: along the curve.
        SO_set_algorithm_version(copy, 0);
        const tag_t record = FREC_create(part, 1);
        Orvo::OM::Object* recordObject = TAG_ask_pointer_of_tag(record);
        OM_set_array_length(recordObject, Orvo::FEATURE_RECORD::outputsAttId, 1);
        OM_set_tags(recordObject, Orvo::FEATURE_RECORD::outputsAttId, 0, 1, &copy);
        FREC_set_algorithm_version(record, 7);
        UpdateEdited(copy);
        ExpectSamePoints(Samples(copy), edgePoints, 1e-7);
        // The newer handling follows the fin whatever the feature's version.
        SO_set_algorithm_version(copy, 1);
        UpdateEdited(copy);
        ExpectSamePoints(Samples(copy), againstEdge, 1e-7);
        SO_set_algorithm_version(copy, 0);
        FREC_set_algorithm_version(record, 8);
        UpdateEdited(copy);
        ExpectSamePoints(Samples(copy), againstEdge, 1e-7);
    }
    EXPECT_GT(reversedEdges, 0);
    TK_ENTITY_delete(1, &body);
}

// The spline definition data of a B-curve parent goes with its copy as the
// curve's versions say: kept as it is when the copy runs along the parent (qv3),
// turned round when it runs the other way (qv75); otherwise the copy has none.
TEST_F(ExtractedCurves, SplineDefinitionDataFollowsTheCopyByVersion) {
    const tag_t cubic = Cubic();
    ASSERT_NE(cubic, NULL_TAG);
    const double through[9] = {0, 0, 1, 3.5, 0.3, 0.2, 7, 0.6, -0.9};
    BCDF_s* defining = BCDF_create_df_from_pts(through, 3, 3, 0);
    ASSERT_EQ(BC_store_df_data(cubic, defining), 0);
    BCDF_free_structure(defining);

    struct Case {
        int gates;
        bool flip;
        int firstPoint;  // -1: no data on the copy
    };
    for (const Case& c : {Case{0, false, -1}, Case{SO_VERSION_QV3, false, 0}, Case{SO_VERSION_QV3, true, -1},
                          Case{SO_VERSION_QV75, true, 2}, Case{SO_VERSION_QV75, false, -1}}) {
        SCOPED_TRACE(testing::Message() << "gates " << c.gates << " flip " << c.flip);
        const tag_t copy = Extract(cubic);
        SO_set_version_gates(copy, c.gates);
        Parms(copy)->set_flip_direction(c.flip);
        // A first evaluation: the result replaces the copy's data even where the
        // geometry is the same.
        ASSERT_EQ(Parms(copy)->update_so(SO_update_mode_initial), SO_update_changed);
        BCDF_s* carried = BC_read_df_data(copy);
        if (c.firstPoint < 0) {
            EXPECT_EQ(carried, nullptr);
        } else {
            ASSERT_NE(carried, nullptr);
            double first[3];
            ASSERT_EQ(BCDF_copy_single_3d_point(carried, 0, first), 0);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i], through[3 * c.firstPoint + i]);
        }
        BCDF_free_structure(carried);
    }
}

TEST_F(ExtractedCurves, EditorsAndRefusals) {
    const tag_t first = Line(part, 0, 0, 0, 1, 0, 0), second = Line(part, 0, 0, 0, 0, 5, 0);
    const tag_t copy = Extract(first);
    // The load option: required unless the creator is told otherwise.
    EXPECT_TRUE(IsIpParentCMLoadRequired(Parms(copy)));
    EXPECT_FALSE(IsIpParentCMLoadRequired(Parms(CURVE_create_extract_with_parent_load_option(
        part, SO_update_within_modeling, first, 0, -1, NULL_TAG, 0.0, false))));
    tag_t old = NULL_TAG;
    CURVE_extract_replace_parent(copy, second, &old);
    EXPECT_EQ(old, first);
    EXPECT_EQ(Parms(copy)->GetCurve(), second);
    CURVE_extract_replace_parent(first, second, &old);  // a plain curve
    EXPECT_EQ(old, NULL_TAG);

    // set_definition keeps the word and tolerance of a definition; a plain curve gets 31 and the default.
    SO_set_algorithm_version(copy, 5);
    Parms(copy)->SetTolerance(0.25);
    CURVE_extract_set_definition(copy, SO_update_within_modeling, first, NULL_TAG, false);
    EXPECT_EQ(SO_ask_algorithm_version(copy), 5);
    EXPECT_EQ(Parms(copy)->GetTolerance(), 0.25);
    EXPECT_EQ(Parms(copy)->GetCurve(), first);
    const tag_t plain = Line(part, 0, 0, 0, 0, 0, 3);
    CURVE_extract_set_definition(plain, SO_update_within_modeling, second, NULL_TAG, false);
    ASSERT_NE(Parms(plain), nullptr);
    EXPECT_EQ(SO_ask_algorithm_version(plain), 31);
    EXPECT_EQ(Parms(plain)->GetTolerance(), srfc1.distance_tolerance);
    ExpectSamePoints(Samples(plain), Samples(second));

    // A condemned former transform is logged for deletion when replaced.
    const tag_t xform = Frame(part);
    RM_ask_entity_of_tag(xform, 0)->condemn();
    CURVE_extract_set_xform(copy, xform);
    CURVE_extract_set_xform(copy, NULL_TAG);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(xform));
    UPDATE_unlog_entity_from_delete(xform);

    const double at[3] = {1, 1, 1};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(testsupport::CodeOf([&] {
                  CURVE_create_extract_from_curve(part, SO_update_within_modeling, point, 0, -1, NULL_TAG, 0.0);
              }),
              CURVE_EXTRACT_ERR_NOT_A_CURVE);
    EXPECT_EQ(OM_ask_object_count(), objects);
    bool reversed = true;
    EXPECT_EQ(testsupport::CodeOf([&] { CURVE_extract_curve_data(copy, point, &reversed); }),
              CURVE_EXTRACT_ERR_CANNOT_EXTRACT);
    // Evaluation from a source that has no curve evaluator names the source.
    {
        const tag_t former = Parms(copy)->GetCurve();
        Parms(copy)->SetCurve(point);
        tag_t made = NULL_TAG;
        const std::string text = testsupport::RaisedText(CURVE_EXTRACT_ERR_CANNOT_EXTRACT, [&] {
            Parms(copy)->evaluate_curve_parms(SO_update_mode_normal, copy, &made);
        });
        EXPECT_NE(text.find("Cannot extract curve " + std::to_string(point)), std::string::npos) << text;
        Parms(copy)->SetCurve(former);
    }

    // From a curve: the copy starts as the parent, the definition keeps it there.
    const tag_t fromCurve = CURVE_create_extract_from_curve(part, SO_update_within_modeling, second, 0, -1, NULL_TAG,
                                                            0.0);
    ExpectSamePoints(Samples(fromCurve), Samples(second));
}

TEST_F(ExtractedCurves, ParentPickedReversedInvertsTheFlip) {
    const tag_t first = Line(part, 0, 0, 0, 1, 0, 0), second = Line(part, 0, 0, 0, 0, 5, 0);
    const tag_t third = Line(part, 0, 0, 0, 0, 0, 2);
    const tag_t copy = Extract(first);
    const double pick[3] = {0, 1, 0};
    CMCP_set_object_pick_point(first, second, pick, 1);
    CMCP_set_object_pick_point(second, third, pick, 0);
    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, first, second);
    OM_insert_into_tag_map(map, second, third);
    EXPECT_EQ(Parms(copy)->replace_parents(map), 0);
    EXPECT_EQ(Parms(copy)->GetCurve(), second);
    EXPECT_TRUE(Parms(copy)->ask_if_flip_direction());
    EXPECT_EQ(Parms(copy)->replace_parents(map), 0);  // picked along: the flip stays
    EXPECT_EQ(Parms(copy)->GetCurve(), third);
    EXPECT_TRUE(Parms(copy)->ask_if_flip_direction());
    OM_delete_tag_map(map);
    CMCP_clear_object_pick_points();
}

TEST_F(ExtractedCurves, CurveDataIsTheCallersAndLeavesNothingBehind) {
    const tag_t parent = Line(part, 0, 0, 0, 3, 4, 0);
    const tag_t copy = Extract(parent);
    testsupport::MemoryBalance balance;
    bool reversed = true;
    CALC_CURVE_struct_s* curve = CURVE_extract_curve_data(copy, parent, &reversed);
    ASSERT_NE(curve, nullptr);
    EXPECT_FALSE(reversed);
    EXPECT_EQ(EVC_ask_curve_type(curve), EVC_line);
    evcrvf(curve);
}

// The curve definitions' annotation guard is not asked: an update after a change
// passes an extracted curve by unless it was logged for an interpart change. The
// copy a definition marks as its own (a constraint's, an angle's) is never passed
// by while its source is in its part; an extracted curve of the user's that a
// constraint refers to as it is stays a link, hidden or not.
TEST_F(ExtractedCurves, PrunedInAnUpdateAfterAChangeUnlessLoggedForInterpartChange) {
    const tag_t copy = Extract(Line(part, 0, 0, 0, 1, 1, 1));
    EXPECT_TRUE(Parms(copy)->ask_prune_update(1));
    EXPECT_FALSE(Parms(copy)->ask_prune_update(0));
    EXPECT_FALSE(Parms(copy)->ask_prune_update(2));

    const double noHelp[6] = {0, 0, 0, 0, 0, 0};
    const int ends[2] = {0, 0};
    auto constrain = [&](tag_t geometry, bool extract) {
        return Orvo::CONSTRAINTFactory::constraint(part, 1, 0.0, geometry, extract, false, 0, noHelp, ends, false,
                                                   nullptr, NULL_TAG, SO_update_within_modeling);
    };
    Orvo::CONSTRAINT* extracting = constrain(Line(part, 0, 0, 0, 2, 0, 0), true);
    const tag_t madeForIt = extracting->GetReferringGeometry();
    EXPECT_FALSE(Parms(madeForIt)->ask_prune_update(1));
    Orvo::CONSTRAINT* given = constrain(copy, false);
    EXPECT_TRUE(Parms(copy)->ask_prune_update(1));
    // Hidden alone does not make a copy of a constraint.
    OM_delete_object(given);
    RM_set_layer(copy, RM_HIDDEN_LAYER);
    EXPECT_TRUE(Parms(copy)->ask_prune_update(1));
    OM_delete_object(extracting);

    // The mark is what counts, with or without a transform; a marked copy of a
    // source in another part stays with the interpart services, and marking
    // leaves the direction flags alone.
    Parms(copy)->set_flip_direction(true);
    CURVE_extract_mark_owned(copy);
    EXPECT_FALSE(Parms(copy)->ask_prune_update(1));
    EXPECT_TRUE(Parms(copy)->ask_if_flip_direction());
    const tag_t transformed = Extract(Line(part, 0, 0, 0, 0, 3, 0), Frame(part));
    CURVE_extract_mark_owned(transformed);
    EXPECT_FALSE(Parms(transformed)->ask_prune_update(1));
    testsupport::ScratchPart other("extract_owned_ip.prt");
    CONTEXT_set_work_part(part);
    const tag_t across = Extract(Line(other.Tag(), 0, 0, 0, 0, 0, 4), Frame(part));
    CURVE_extract_mark_owned(across);
    EXPECT_TRUE(Parms(across)->ask_prune_update(1));
    OM_delete_object(TAG_ask_pointer_of_tag(across));
}

TEST_F(ExtractedCurves, FailedCopyKeepsTheTransform) {
    const tag_t xform = Frame(part);
    const tag_t parent = Line(part, 0, 0, 0, 1, 1, 1);
    const tag_t copy = Extract(parent, xform);
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const tag_t notSmart = testsupport::NewMatrix(part, x, y);
    // No copy of the parent in the paste: refused and registered.
    EXPECT_EQ(Parms(copy)->copy(copy, closure, notSmart), 671254);
    ASSERT_EQ(CMCP_ask_paste_failures(closure).size(), 1u);
    EXPECT_EQ(CMCP_ask_paste_failures(closure)[0].code, 674417);
    // The target is no smart object: the base copy raises after the transform was cleared.
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), parent, parent);
    EXPECT_NE(testsupport::CodeOf([&] { Parms(copy)->copy(copy, closure, notSmart); }), 0);
    EXPECT_EQ(Parms(copy)->GetXform(), xform);
    EXPECT_EQ(Parms(copy)->copy(copy, nullptr, copy), 670001);
    EXPECT_EQ(Parms(copy)->GetXform(), xform);
    CMCP_delete_closure(closure);
}

// An object of another library that references a curve and listens for its new curves.
struct NewCurveRecorder : Orvo::WireFrame::INewCurveCreatedListener {
    static inline std::vector<std::pair<tag_t, tag_t>> told;
    void OnNewCurveCreated(tag_t oldCurve, tag_t newCurve) override { told.emplace_back(oldCurve, newCurve); }
};
using CurveWatcher = testsupport::ReferringEntity<906, NewCurveRecorder>;

TEST_F(ExtractedCurves, NewCurvesAreToldToTheCurvesListeners) {
    const tag_t copy = Extract(Line(part, 0, 0, 0, 1, 2, 3));
    CurveWatcher::Create(part, copy);
    CurveWatcher::told.clear();
    Parms(copy)->set_flip_direction(true);
    UpdateEdited(copy);
    ASSERT_EQ(CurveWatcher::told.size(), 1u);
    EXPECT_EQ(CurveWatcher::told[0].first, copy);
    EXPECT_NE(CurveWatcher::told[0].second, copy);
    CurveWatcher::told.clear();
    Orvo::WireFrame::NewCurveCreatedEvent::Notify(copy, copy);
    Orvo::WireFrame::NewCurveCreatedEvent::Notify(copy, NULL_TAG);
    Orvo::WireFrame::NewCurveCreatedEvent::Notify(NULL_TAG, copy);
    EXPECT_TRUE(CurveWatcher::told.empty());
}

}  // namespace

namespace {

// A routing application that takes charge of copying the curves it lists.
class CopyingRouting : public Orvo::Routing::ModuleRoot {
public:
    explicit CopyingRouting(tag_t handled) : m_handled(handled) {}
    bool IsGuideCurve(tag_t) const override { return false; }
    int CountCopyHandlers(tag_t object) const override { return object == m_handled ? 1 : 0; }

private:
    tag_t m_handled;
};

using testsupport::PartOccurrenceOf;

}  // namespace

// The copy of a curve extracted from a component: a parent copied as an
// occurrence is read as its prototype through a new frame of the copy's part
// (the occurrence's placement), a parent copied into the copy's part is read in
// place, and the paste's copy of the transform wins over a new frame. A parent
// picked against its copy's direction turns the copy. A curve whose copy the
// routing application handles makes none.
TEST_F(ExtractedCurves, CopyReadsItsCopiedParentThroughAFrameOfItsOwn) {
    testsupport::ScratchPart component("extract_copy_component.prt");
    CONTEXT_set_work_part(part);
    const double placement[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    const tag_t instance = OCC_create_instance(part, component.Tag(), placement, "C");
    const tag_t parent = Line(component.Tag(), 1, 2, 3, 4, 6, 3);
    const tag_t xform = Frame(part);
    const tag_t original = Extract(parent, xform);
    const tag_t occurrence = OCC_establish_occurrence(PartOccurrenceOf(part, instance), parent);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t local = Line(part, 0, 0, 0, 0, 7, 0);
    const tag_t pasted = Frame(part, 2.0);
    auto placed = [](const std::vector<Point3>& points) {
        std::vector<Point3> out;
        for (const Point3& p : points) out.push_back({-p.y + 10, p.x + 20, p.z + 30});
        return out;
    };

    struct Case {
        const char* name;
        tag_t copiedParent, frameCopy;
        bool pickedReversed;
        tag_t expectedParent;
        bool newFrame;
        std::vector<Point3> expected;
    };
    std::vector<Point3> reversedLocal = Samples(local);
    std::reverse(reversedLocal.begin(), reversedLocal.end());
    std::vector<Point3> throughPasted;
    for (const Point3& p : Samples(parent)) throughPasted.push_back(Mapped(pasted, p));
    for (const Case& c :
         {Case{"occurrence", occurrence, NULL_TAG, false, parent, true, placed(Samples(parent))},
          Case{"own part", local, NULL_TAG, false, local, false, Samples(local)},
          Case{"own part, picked reversed", local, NULL_TAG, true, local, false, reversedLocal},
          Case{"occurrence, transform copied", occurrence, pasted, false, parent, false, throughPasted}}) {
        SCOPED_TRACE(c.name);
        const double pick[3] = {0, 1, 0};
        if (c.pickedReversed) CMCP_set_object_pick_point(parent, c.copiedParent, pick, 1);
        Orvo::CMCP_closure* closure = CMCP_create_closure(true);
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), parent, c.copiedParent);
        if (c.frameCopy) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), xform, c.frameCopy);
        tag_t copy = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(closure, original, &copy), 0);
        EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), parent), c.copiedParent);  // the map is restored
        CMCP_delete_closure(closure);
        CMCP_clear_object_pick_points();
        EXPECT_EQ(Parms(copy)->GetCurve(), c.expectedParent);
        EXPECT_EQ(Parms(copy)->ask_if_flip_direction(), c.pickedReversed);
        const tag_t frame = Parms(copy)->GetXform();
        if (c.newFrame) {
            EXPECT_NE(frame, NULL_TAG);
            EXPECT_NE(frame, xform);
            // The copy's own frame places the parent where the occurrence stands.
            EXPECT_EQ(CURVE_extract_ask_occ_of_parent_curve(copy), occurrence);
        } else {
            EXPECT_EQ(frame, c.frameCopy);
        }
        EXPECT_EQ(Parms(original)->GetXform(), xform);
        UpdateEdited(copy);
        ExpectSamePoints(Samples(copy), c.expected);
    }

    // A frame with no assembly context places the parent itself; no frame, or no
    // extract definition, no occurrence.
    EXPECT_EQ(CURVE_extract_ask_occ_of_parent_curve(original), parent);
    EXPECT_EQ(CURVE_extract_ask_occ_of_parent_curve(Extract(local)), NULL_TAG);
    EXPECT_EQ(CURVE_extract_ask_occ_of_parent_curve(local), NULL_TAG);

    CopyingRouting routing(original);
    Orvo::Part::SetRoutingModuleRoot(&routing);
    Orvo::CMCP_closure* closure = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), parent, local);
    const tag_t target = Line(part, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(Parms(original)->copy(original, closure, target), 0);
    EXPECT_FALSE(SO_is_so(target));  // nothing copied
    CMCP_delete_closure(closure);
    Orvo::Part::SetRoutingModuleRoot(nullptr);
}

// A copied edge whose faces are copied the other way round (the copy of the
// original's second face is the copy's first face) runs the other way: its flip is
// the inverse of the original's. Faces copied in order, or an original of the
// older edge handling, keep the flip.
TEST_F(ExtractedCurves, CopiedEdgeWithItsFacesSwappedTurnsTheFlip) {
    int body = testsupport::SolidBlockMm(20.0);
    const int edge = testsupport::EdgesOf(body).front();
    PX_create_body_entities(part, body);
    const tag_t parent = pxlook(edge);
    int n = 0;
    TK_ENTITY_t* fins = nullptr;
    ASSERT_EQ(TK_EDGE_ask_fins(edge, &n, &fins), TK_ERROR_no_errors);
    ASSERT_EQ(n, 2);
    tag_t faces[2];
    for (int i = 0; i < 2; ++i) {
        TK_ENTITY_t loop = 0, face = 0;
        TK_FIN_ask_loop(fins[i], &loop);
        TK_LOOP_ask_face(loop, &face);
        faces[i] = pxlook(face);
    }
    TK_MEMORY_free(fins);
    const tag_t original = Extract(parent);
    struct Case {
        const char* name;
        int algorithm;
        bool swapped, turned;
    };
    for (const Case& c : {Case{"faces swapped", 1, true, true}, Case{"faces in order", 1, false, false},
                          Case{"older edge handling", 0, true, false}}) {
        SCOPED_TRACE(c.name);
        SO_set_algorithm_version(original, c.algorithm);
        Orvo::CMCP_closure* closure = CMCP_create_closure(true);
        OM_tag_map* map = CMCP_ask_copy_map(closure);
        OM_insert_into_tag_map(map, parent, parent);
        OM_insert_into_tag_map(map, faces[0], faces[c.swapped ? 1 : 0]);
        OM_insert_into_tag_map(map, faces[1], faces[c.swapped ? 0 : 1]);
        tag_t copy = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(closure, original, &copy), 0);
        CMCP_delete_closure(closure);
        EXPECT_EQ(Parms(copy)->ask_if_flip_direction(), c.turned);
    }
    TK_ENTITY_delete(1, &body);
}

// A replaced parent gives the interpart extract feature that made the curve the
// parent's user name (an empty one when the parent has none).
TEST_F(ExtractedCurves, ReplacedParentNamesTheLinkFeature) {
    const tag_t first = Line(part, 0, 0, 0, 1, 0, 0), second = Line(part, 0, 0, 0, 0, 5, 0);
    const tag_t third = Line(part, 0, 0, 0, 0, 0, 2);
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(second), "RAIL");
    const tag_t copy = Extract(first);
    const tag_t record = LINKED_FEATURE_create(part, 1, LINKED_FEATURE_extract, "EXTRACT");
    OM_set_array_length(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::outputsAttId, 1);
    OM_set_tag_elem(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::outputsAttId, 0, copy);
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(record), "OLD");
    LINKED_FEATURE_set_state(record, 0);
    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, first, second);
    OM_insert_into_tag_map(map, second, third);
    // Not an interpart link yet: the name stays.
    EXPECT_EQ(Parms(copy)->replace_parents(map), 0);
    EXPECT_EQ(Orvo::OM::UserObjectName::Get(TAG_ask_pointer_of_tag(record)), "OLD");
    LINKED_FEATURE_set_state(record, LINKED_FEATURE_linked);
    Parms(copy)->SetCurve(first);
    EXPECT_EQ(Parms(copy)->replace_parents(map), 0);
    EXPECT_EQ(Orvo::OM::UserObjectName::Get(TAG_ask_pointer_of_tag(record)), "RAIL");
    EXPECT_EQ(Parms(copy)->replace_parents(map), 0);  // to the third line, of no name
    EXPECT_EQ(Orvo::OM::UserObjectName::Get(TAG_ask_pointer_of_tag(record)), "");
    OM_delete_tag_map(map);
}

// A copy made from a curve is that curve from the start: nothing is evaluated
// until the next update.
TEST_F(ExtractedCurves, CopyFromACurveIsTheCurveBeforeAnyUpdate) {
    const tag_t parent = Line(part, 1, 2, 3, -4, 6, 0.5);
    const tag_t copy = CURVE_create_extract_from_curve(part, SO_update_after_modeling, parent, 0, -1, NULL_TAG, 0.0);
    ExpectSamePoints(Samples(copy), Samples(parent));
    EXPECT_EQ(Parms(copy)->GetCurve(), parent);
}

// Where the reversal is not tested again (the newer handling in an update after
// modelling) the stored answer still turns the copy round, so that the curve keeps
// the direction it had; where it is tested, a parent that is no edge clears it.
TEST_F(ExtractedCurves, StoredReversalHoldsWhereItIsNotTestedAgain) {
    const tag_t parent = Line(part, 0, 0, 0, 3, 4, 0);
    std::vector<Point3> against = Samples(parent);
    std::reverse(against.begin(), against.end());
    const tag_t copy = Extract(parent);
    SO_set_algorithm_version(copy, 1);
    Parms(copy)->SetDirFlags(CURVE_EXTRACT_EDGE_REVERSED);
    SO_set_update_option(copy, SO_update_after_modeling);
    UpdateEdited(copy);
    ExpectSamePoints(Samples(copy), against);
    EXPECT_NE(Parms(copy)->GetDirFlags() & CURVE_EXTRACT_EDGE_REVERSED, 0);
    // The older handling tests it again after modelling too: a line runs along.
    SO_set_algorithm_version(copy, 0);
    UpdateEdited(copy);
    ExpectSamePoints(Samples(copy), Samples(parent));
    EXPECT_EQ(Parms(copy)->GetDirFlags() & CURVE_EXTRACT_EDGE_REVERSED, 0);
    SO_set_algorithm_version(copy, 1);
    Parms(copy)->SetDirFlags(CURVE_EXTRACT_EDGE_REVERSED);
    UpdateEdited(copy);
    ExpectSamePoints(Samples(copy), against);
    SO_set_update_option(copy, SO_update_within_modeling);
    // A parent in a partially loaded part keeps the stored answer where it would be
    // tested again.
    PART_set_partially_loaded(part, true);
    UpdateEdited(copy);
    PART_set_partially_loaded(part, false);
    ExpectSamePoints(Samples(copy), against);
    EXPECT_NE(Parms(copy)->GetDirFlags() & CURVE_EXTRACT_EDGE_REVERSED, 0);
    UpdateEdited(copy);
    ExpectSamePoints(Samples(copy), Samples(parent));
    EXPECT_EQ(Parms(copy)->GetDirFlags() & CURVE_EXTRACT_EDGE_REVERSED, 0);
}

// An update from the parent carries the parent's attributes on the curve; the
// first evaluation (mode 0) does not.
TEST_F(ExtractedCurves, AnUpdateFromTheParentCarriesItsAttributes) {
    const tag_t parent = Line(part, 0, 0, 0, 1, 0, 0);
    const tag_t copy = Extract(parent);
    ES_remove_cached_attributes(copy);
    ASSERT_EQ(Parms(copy)->update_so(SO_update_mode_initial), SO_update_changed);
    EXPECT_EQ(ES_ask_cached_attribute_source(copy), NULL_TAG);
    LINE_set_end_points(parent, {0, 0, 0}, {0, 7, 0});
    UPDATE_log_entity_changed(parent);
    UpdateLinked(copy);
    ExpectSamePoints(Samples(copy), Samples(parent));
    EXPECT_EQ(ES_ask_cached_attribute_source(copy), parent);
}

// The defining data is the parent with its transform; a parent moved out of the
// transform's source part is named for a save-as with the source instance.
class ExtractedCurvesAcrossParts : public ::testing::Test, protected testsupport::InterpartParts {
protected:
    ExtractedCurvesAcrossParts() : InterpartParts("extract_saveas") {}
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    // The test transforms carry no matrix: the copy is not evaluated.
    tag_t Linked(tag_t parent, tag_t xform) {
        const tag_t copy = CURVE_create_extract(assembly.Tag(), SO_update_dont_update, parent, 0, -1, NULL_TAG, 0.0);
        Parms(copy)->SetXform(xform);
        return copy;
    }
};

TEST_F(ExtractedCurvesAcrossParts, DefiningDataAndTheSaveAsOfTheParentsPart) {
    const tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    xforms[xform].sourceInstance = instance;
    const double c[6] = {0, 0, 0, 2, 0, 0};
    tag_t inSource = NULL_TAG, moved = NULL_TAG;
    ES_create_line_in_part(source.Tag(), c, &inSource);
    ES_create_line_in_part(elsewhere.Tag(), c, &moved);

    const tag_t linked = Linked(moved, xform);
    tag_t* parents = nullptr;
    tag_t* transforms = nullptr;
    ASSERT_EQ(Parms(linked)->ask_extract_defining_data(&parents, &transforms), 1);
    EXPECT_EQ(parents[0], moved);
    EXPECT_EQ(transforms[0], xform);
    SM_free(parents);
    SM_free(transforms);
    testsupport::ExpectSaveAsNamesOnlyTheMovedParent(Parms(Linked(inSource, xform)), Parms(linked), moved, instance);
}
