// Extracted curves: copies of lines, arcs, conics, B-curves and edges that follow
// their parents through update, undo and reload, through transforms and across part
// units; the flip request and the edge reversal; line directions carried as
// directions; the editors; refusals; the caller-owned evaluator of the curve data;
// the pruning and the new-curve listeners. Links, parent replacement and copy: in
// curve_extract_links_test.cpp.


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
#include "curves/line_definitions.h"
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
#include "curve_extract_fixture.h"

using namespace curveextractfixture;

// Each kind of curve entity is copied through the transform; a copy made from
// the curve is the curve from the start.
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
        // Made from the curve, of every kind of curve entity: the parent as it
        // stands, with the definition's recorded values.
        const int type = RM_ask_entity_type(parent);
        const tag_t fromCurve =
            CURVE_create_extract_from_curve(part, SO_update_after_modeling, parent, type, -1, NULL_TAG, 1e-6);
        ExpectSamePoints(Samples(fromCurve), Samples(parent));
        EXPECT_EQ(Parms(fromCurve)->GetCurve(), parent);
        EXPECT_EQ(Parms(fromCurve)->GetType(), type);
        EXPECT_EQ(Parms(fromCurve)->GetSubtype(), -1);
        EXPECT_EQ(Parms(fromCurve)->GetXform(), NULL_TAG);
        EXPECT_EQ(Parms(fromCurve)->GetTolerance(), 1e-6);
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
    // A curve of another definition is no extracted curve to the editors.
    const double ends[2][3] = {{0, 0, 0}, {0, 0, 4}};
    tag_t points[2] = {NULL_TAG, NULL_TAG};
    for (int i = 0; i < 2; ++i) ES_create_point_in_part(part, ends[i], &points[i]);
    const tag_t smart = LINE_create_two_points(part, SO_update_within_modeling, points[0], points[1]);
    CURVE_extract_replace_parent(smart, second, &old);
    EXPECT_EQ(old, NULL_TAG);
    EXPECT_EQ(CURVE_extract_ask_occ_of_parent_curve(smart), NULL_TAG);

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

    // A condemned former transform is logged for deletion when replaced (not when
    // set again); one that is not condemned is left alone. A plain curve has no
    // transform to set.
    const tag_t xform = Frame(part);
    RM_ask_entity_of_tag(xform, 0)->condemn();
    CURVE_extract_set_xform(copy, xform);
    CURVE_extract_set_xform(copy, xform);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(xform));
    CURVE_extract_set_xform(copy, NULL_TAG);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(xform));
    UPDATE_unlog_entity_from_delete(xform);
    const tag_t kept = Frame(part);
    CURVE_extract_set_xform(copy, kept);
    CURVE_extract_set_xform(copy, NULL_TAG);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(kept));
    CURVE_extract_set_xform(first, kept);
    EXPECT_FALSE(SO_is_so(first));

    // A new definition sets the transform; its update waits only when asked to and
    // the host delays updates, and the change is logged for the interpart services
    // only when it does not wait (the update after modelling has not run yet).
    const struct {
        bool delay, updatesDelayed, waits;
    } delays[] = {{false, false, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : delays) {
        SCOPED_TRACE(c.delay + 2 * c.updatesDelayed);
        const tag_t frame = Frame(part);
        const tag_t relinked = Extract(second);
        DUC_set_delayed_update(c.updatesDelayed);
        CURVE_extract_set_definition(relinked, SO_update_after_modeling, first, frame, c.delay);
        EXPECT_EQ(Parms(relinked)->GetCurve(), first);
        EXPECT_EQ(Parms(relinked)->GetXform(), frame);
        EXPECT_EQ(DUC_is_object_delayed(relinked), c.waits);
        EXPECT_EQ(IP_logged_for_change(relinked), !c.waits);
        DUC_set_delayed_update(false);
        UPDATE_clear_log();
    }

    const double at[3] = {1, 1, 1};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    const std::size_t objects = OM_ask_object_count();
    const std::string refusal = testsupport::RaisedText(CURVE_EXTRACT_ERR_NOT_A_CURVE, [&] {
        CURVE_create_extract_from_curve(part, SO_update_within_modeling, point, 0, -1, NULL_TAG, 0.0);
    });
    EXPECT_NE(refusal.find("Tag " + std::to_string(point) + " (type " + std::to_string(RM_ask_entity_type(point)) +
                           ") is not a curve type"),
              std::string::npos)
        << refusal;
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


namespace {

// An object of another library that references a curve and listens for its new curves.
struct NewCurveRecorder : Orvo::WireFrame::INewCurveCreatedListener {
    static inline std::vector<std::pair<tag_t, tag_t>> told;
    void OnNewCurveCreated(tag_t oldCurve, tag_t newCurve) override { told.emplace_back(oldCurve, newCurve); }
};
using CurveWatcher = testsupport::ReferringEntity<906, NewCurveRecorder>;

}  // namespace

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
