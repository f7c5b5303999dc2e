// Points on drafting and annotation objects: on an annotation's side, on leader
// lines, on extension lines and at arrows of dimensions, near drawing member view
// facets, on datum targets, at spline-arc centres and following drafting points.
// Positions against the drafting objects' geometry, following it through update
// and undo (and save and load), the failures that keep a point where it was, the
// errors of the wrong parents, the deletion rule of drafting points and the
// refusals of the creators.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "calculus/bcdf_fits.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "docu/es.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/tol_feat_module.h"
#include "docu/update.h"
#include "notes/annotations.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_annotation.h"
#include "points/point_drawing.h"
#include "points/point_from_points.h"
#include "scalars/scalar.h"
#include "sheet/dmv_facets.h"
#include "sheet/section_lines.h"
#include "show/model_views.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"
#include "testsupport/records.h"
#include "testsupport/definition_checks.h"

using namespace Orvo;
using testsupport::ExpectNear3;
using testsupport::PositionOf;

namespace {

constexpr double kTol = 1e-12;
constexpr SO_update_option_t kNow = SO_update_within_modeling;
// Deleting an object that a staying referrer refuses to let go.
constexpr int kDeleteRefused = 910026;

using Facet = testsupport::TypedEntity<DMV_FACET_TYPE>;

// The drafting application's origin point placed relative to geometry: a point
// at its parent point.
class OriginRelativeToGeom : public POINT_parms {
public:
    static inline int classId = 0;
    static int& ThisClassId;
    static inline OM::AttributeId geometryAttId;
    tag_t m_geometry;

    SO_evaluate_status_t evaluate_point_parms(SO_update_mode_t, const Math::Point3&, Math::Point3* position) override {
        ES_ask_coordinates_of_point(m_geometry, position->data());
        return SO_evaluate_ok;
    }
    static void Register() {
        static OM::ClassAttributeStruct atts[] = {
            Docu::AttributeEntry(&classId, &geometryAttId, "geometry", 101,
                                 OM_FIELD_OFFSET(OriginRelativeToGeom, m_geometry), OM::kTypeTag, OM::kAttReference),
        };
        static const char* const names[] = {"TestNotes", "Test::Notes"};
        static OM::ClassRegistrant registrant("Orvo::ANN_ORIGIN_relative_to_geom", 0, nullptr, &classId, 100,
                                              OM::kClassSubObject, 1, atts, "Orvo::POINT_parms", "Test::Notes", 2,
                                              names, 1, Docu::ClassAccess::Create<OriginRelativeToGeom>,
                                              Docu::ClassAccess::Size<OriginRelativeToGeom>, nullptr, nullptr);
        static const bool declared = (SO_declare_parent_attribute(classId, &geometryAttId, false), true);
        (void)declared;
    }
    static tag_t Create(tag_t part, tag_t geometry) {
        Register();
        const tag_t point = POINT__create(part, classId);
        OM_set_tag(SO_ask_parms(point), geometryAttId, geometry);
        SO_update_called_from_create(point, SO_update_within_modeling);
        return point;
    }

protected:
    friend struct Docu::ClassAccess;
    OriginRelativeToGeom(int id, void* omData) : POINT_parms(id, omData) {}
};
int& OriginRelativeToGeom::ThisClassId = OriginRelativeToGeom::classId;

// A tolerancing application that lifts feature-control-frame attachments by
// `lift` along Z and answers the datum targets it was told about.
class TolerancingApplication : public TolFeat::ModuleRoot {
public:
    void AdjustFcfAttachment(tag_t, double point[3]) override { point[2] += lift; }
    bool AskDatumTargetPosition(tag_t feature, double point[3]) override {
        if (feature != target || !known) return false;
        for (int i = 0; i < 3; ++i) point[i] = position[i];
        return true;
    }
    double lift = 0.0;
    tag_t target = NULL_TAG;
    bool known = true;
    double position[3] = {0, 0, 0};
};

class AnnotationPoints : public testsupport::LibraryPartTest {
protected:
    void TearDown() override {
        PART_set_tol_feat_module_root(nullptr);
        DMV_clear_facet_regions();
        UPDATE_clear_log();
        LibraryPartTest::TearDown();
    }
    // An annotation whose box has its corner at (1, 2, 0), width 4 along X and height 2 along Y.
    tag_t Annotation(bool dimension = false) {
        const double c[3] = {1, 2, 0}, w[3] = {4, 0, 0}, h[3] = {0, 2, 0};
        return dimension ? ANNOT_create_dimension(part, c, w, h) : ANNOT_create_annotation(part, c, w, h);
    }
    tag_t Leader(std::vector<double> vertices) {
        return ANNOT_create_leader(part, static_cast<int>(vertices.size() / 3), vertices.data());
    }
    tag_t Scalar(double value) { return SCALAR_create_double(part, kNow, value, 0); }
    void Update() { ASSERT_EQ(UPDATE_do_update(), 0); }
    // An update in which some object fails.
    void UpdateFailing() { ASSERT_EQ(UPDATE_do_update(), 1); }
    // The evaluation of a point's definition as a normal update runs it; `at` starts at `from`.
    template <class Parms>
    SO_evaluate_status_t Evaluate(tag_t point, Math::Point3* at, SO_update_mode_t mode = SO_update_mode_normal) {
        return static_cast<Parms*>(SO_ask_parms(point))->evaluate_point_parms(mode, *at, at);
    }
};

// Annotation, leader, extension-line and arrow points sit where their drafting
// objects put them, at parameter 0.5 without scalar, and follow every edit of the
// objects through update; undo takes them back.
TEST_F(AnnotationPoints, PointsFollowTheirDraftingObjects) {
    const tag_t annotation = Annotation();
    const tag_t quarter = Scalar(0.25);
    // Side 1 runs from (5, 2) to (5, 4); side 2 from (5, 4) to (1, 4).
    const tag_t onSide = POINT_create_on_annotation(part, kNow, annotation, quarter, 1, 1, false);
    const tag_t onTop = POINT_create_on_annotation(part, kNow, annotation, NULL_TAG, 2, 1, false);
    ExpectNear3(PositionOf(onSide), 5, 2.5, 0, kTol);
    ExpectNear3(PositionOf(onTop), 3, 4, 0, kTol);

    const tag_t leader = Leader({0, 0, 0, 2, 0, 0, 2, 6, 0});
    ANNOT_attach_leader(annotation, 2, leader);
    const tag_t onLeader = POINT_create_on_leader(part, kNow, leader, quarter, 1, 1);
    const tag_t onAttached = POINT_create_on_leader(part, kNow, annotation, NULL_TAG, 0, 2);
    ExpectNear3(PositionOf(onLeader), 2, 1.5, 0, kTol);
    ExpectNear3(PositionOf(onAttached), 1, 0, 0, kTol);
    // A leader line off the plane z = 0: a quarter of the way up it.
    const tag_t upright = Leader({1, 1, 1, 1, 1, 5});
    ExpectNear3(PositionOf(POINT_create_on_leader(part, kNow, upright, quarter, 0, 1)), 1, 1, 2, kTol);

    const tag_t dimension = Annotation(true);
    const double a[3] = {0, 0, 0}, b[3] = {0, 0, 8}, arrow[3] = {7, 7, 7};
    ANNOT_set_extension_line(dimension, 1, a, b);
    ANNOT_set_arrow(dimension, 2, arrow);
    const tag_t onExtension = POINT_create_on_dimextline(part, kNow, dimension, quarter, 1);
    const tag_t atArrow = PointCreateOnDimArrowParms(part, kNow, dimension, 2);
    ExpectNear3(PositionOf(onExtension), 0, 0, 2, kTol);
    ExpectNear3(PositionOf(atArrow), 7, 7, 7, kTol);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    const double c[3] = {0, 0, 1}, w[3] = {2, 0, 0}, h[3] = {0, 0, 2};
    ANNOT_set_box(annotation, c, w, h);  // side 1 now from (2, 0, 1) to (2, 0, 3)
    const double moved[9] = {0, 0, 0, 0, 4, 0, 8, 4, 0};
    ANNOT_set_leader_vertices(leader, 3, moved);
    const double far[3] = {0, 0, 40}, elsewhere[3] = {-1, -2, -3};
    ANNOT_set_extension_line(dimension, 1, a, far);
    ANNOT_set_arrow(dimension, 2, elsewhere);
    Update();
    ExpectNear3(PositionOf(onSide), 2, 0, 1.5, kTol);
    ExpectNear3(PositionOf(onTop), 1, 0, 3, kTol);
    ExpectNear3(PositionOf(onLeader), 2, 4, 0, kTol);
    ExpectNear3(PositionOf(onAttached), 0, 2, 0, kTol);
    ExpectNear3(PositionOf(onExtension), 0, 0, 10, kTol);
    ExpectNear3(PositionOf(atArrow), -1, -2, -3, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(onSide), 5, 2.5, 0, kTol);
    ExpectNear3(PositionOf(onLeader), 2, 1.5, 0, kTol);
    ExpectNear3(PositionOf(onExtension), 0, 0, 2, kTol);
    ExpectNear3(PositionOf(atArrow), 7, 7, 7, kTol);

    tag_t kept = NULL_TAG, t = NULL_TAG;
    int side = -1, block = -1;
    POINT_on_annotation_parms_ask_attributes(static_cast<POINT_on_annotation_parms*>(SO_ask_parms(onSide)), &kept, &t,
                                             &side, &block);
    EXPECT_EQ(kept, annotation);
    EXPECT_EQ(t, quarter);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(block, 1);

    // The arrow's sequence number is a byte: 255 is the largest (this dimension
    // has no such arrow, so the point is made but not placed).
    const tag_t lastArrow = PointCreateOnDimArrowParms(part, kNow, dimension, 255);
    EXPECT_EQ(
        static_cast<unsigned char>(static_cast<PointOnDimArrowParms*>(SO_ask_parms(lastArrow))->GetDimLineIndex()),
        255);
}

// The points and the drafting objects they follow are saved and loaded together.
TEST_F(AnnotationPoints, PointsAndDraftingObjectsSurviveSaveAndLoad) {
    const tag_t fixturePart = part;
    testsupport::ScratchPart file("annotation_points_saved");
    part = file.Tag();
    const tag_t dimension = Annotation(true);
    const double a[3] = {1, 1, 1}, b[3] = {1, 1, 5};
    ANNOT_set_extension_line(dimension, 0, a, b);
    const tag_t point = POINT_create_on_dimextline(part, kNow, dimension, NULL_TAG, 0);
    ExpectNear3(PositionOf(point), 1, 1, 3, kTol);

    const tag_t loaded = file.SaveAndReopen();
    part = loaded;
    CONTEXT_set_work_part(loaded);
    tag_t state = NULL_TAG, reopened = NULL_TAG;
    RM_cycle_entities_by_type(loaded, 2, &state);
    while (tag_t p = RM_next_entity_of_type(loaded, 2, &state))
        if (SO_is_so(p) && SO_ask_parms(p)->GetClassId() == POINT_on_dimextline_parmsClassId) reopened = p;
    ASSERT_NE(reopened, NULL_TAG);
    const tag_t reloadedDimension = static_cast<POINT_on_dimextline_parms*>(SO_ask_parms(reopened))->GetDimension();
    const double c[3] = {1, 1, 9};
    ANNOT_set_extension_line(reloadedDimension, 0, a, c);
    Update();
    ExpectNear3(PositionOf(reopened), 1, 1, 5, kTol);
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

// What a drafting object cannot answer fails the evaluation (status 1) and the
// point keeps its place: a leader line whose ends are closer than 1e-10, an
// annotation without leaders, a missing extension line or arrow, a side the
// annotation does not have, a position that is not finite. A leader point whose
// object is of another class raises 1520038.
TEST_F(AnnotationPoints, UnanswerableQueriesFailTheEvaluation) {
    const tag_t annotation = Annotation();
    const tag_t leader = Leader({0, 0, 0, 1, 0, 0});
    const tag_t onLeader = POINT_create_on_leader(part, kNow, leader, NULL_TAG, 0, 1);
    ExpectNear3(PositionOf(onLeader), 0.5, 0, 0, kTol);
    const double tooShort[6] = {0, 0, 0, 1e-11, 0, 0}, justLong[6] = {0, 0, 0, 2e-10, 0, 0};
    ANNOT_set_leader_vertices(leader, 2, justLong);
    Update();
    ExpectNear3(PositionOf(onLeader), 1e-10, 0, 0, kTol);
    ANNOT_set_leader_vertices(leader, 2, tooShort);
    UpdateFailing();
    ExpectNear3(PositionOf(onLeader), 1e-10, 0, 0, kTol);
    EXPECT_TRUE(DUC_is_object_out_of_date(onLeader));

    const tag_t dimension = Annotation(true);
    const tag_t onSide = POINT_create_on_annotation(part, SO_update_dont_update, annotation, NULL_TAG, 0, 1, false);
    const tag_t onBlock2 = POINT_create_on_annotation(part, SO_update_dont_update, annotation, NULL_TAG, 0, 2, false);
    const tag_t noLeaders = POINT_create_on_leader(part, SO_update_dont_update, annotation, NULL_TAG, 0, 1);
    const tag_t noLine = POINT_create_on_dimextline(part, SO_update_dont_update, dimension, NULL_TAG, 1);
    const tag_t noArrow = PointCreateOnDimArrowParms(part, SO_update_dont_update, dimension, 1);
    Math::Point3 at{9, 9, 9};
    EXPECT_EQ(Evaluate<POINT_on_annotation_parms>(onSide, &at), SO_evaluate_ok);
    ExpectNear3(at.data(), 3, 2, 0, kTol);
    at = {9, 9, 9};
    EXPECT_EQ(Evaluate<POINT_on_annotation_parms>(onBlock2, &at), SO_evaluate_failed);
    EXPECT_EQ(Evaluate<POINT_on_leader_parms>(noLeaders, &at), SO_evaluate_failed);
    EXPECT_EQ(Evaluate<POINT_on_dimextline_parms>(noLine, &at), SO_evaluate_failed);
    EXPECT_EQ(Evaluate<PointOnDimArrowParms>(noArrow, &at), SO_evaluate_failed);
    ExpectNear3(at.data(), 9, 9, 9, 0);
    // Nor does an annotation deleted from under its point.
    OM_delete_object(TAG_ask_pointer_of_tag(annotation));
    EXPECT_EQ(Evaluate<POINT_on_annotation_parms>(onSide, &at), SO_evaluate_failed);
    ExpectNear3(at.data(), 9, 9, 9, 0);
    // A parameter so far out along the line that the position overflows gives no
    // position either.
    const double origin[3] = {0, 0, 0};
    tag_t plainPoint = NULL_TAG;
    ES_create_point_in_part(part, origin, &plainPoint);
    const tag_t overflowing =
        POINT_create_on_leader(part, SO_update_dont_update, Leader({0, 0, 0, 10, 0, 0}), Scalar(1e308), 0, 1);
    EXPECT_EQ(Evaluate<POINT_on_leader_parms>(overflowing, &at), SO_evaluate_failed);
    ExpectNear3(at.data(), 9, 9, 9, 0);

    // A leader point whose object became one of another class cannot be answered
    // at all: the evaluation raises 1520038.
    static_cast<POINT_on_leader_parms*>(SO_ask_parms(overflowing))->SetObject(plainPoint);
    const std::string text = testsupport::RaisedText(
        POINT_ERR_INVALID_INPUT, [&] { Evaluate<POINT_on_leader_parms>(overflowing, &at); });
    EXPECT_NE(text.find("Annotation Reference for this SO is of an incorrect type"), std::string::npos) << text;
}

// A feature control frame attaches where the tolerancing application moves the
// annotation's point; without the application the point stays on the annotation,
// and a point the annotation cannot place is not moved.
// On an annotation that is no dimension the update raises 1520038, and the
// creator that runs it leaves nothing.
TEST_F(AnnotationPoints, FeatureControlFrameAttachment) {
    const tag_t dimension = Annotation(true);
    const tag_t plain = POINT_create_on_annotation(part, kNow, dimension, NULL_TAG, 0, 1, true);
    ExpectNear3(PositionOf(plain), 3, 2, 0, kTol);

    TolerancingApplication application;
    application.lift = 0.5;
    PART_set_tol_feat_module_root(&application);
    const tag_t attached = POINT_create_on_annotation(part, kNow, dimension, NULL_TAG, 0, 1, true);
    ExpectNear3(PositionOf(attached), 3, 2, 0.5, kTol);
    EXPECT_EQ(SO_ask_parms(attached)->GetClassId(), POINT_attach_fcf_parmsClassId);
    // A point the annotation cannot place is not moved by the application either.
    const tag_t unplaced = POINT_create_on_annotation(part, SO_update_dont_update, dimension, NULL_TAG, 0, 2, true);
    Math::Point3 at{9, 9, 9};
    EXPECT_EQ(Evaluate<POINT_attach_fcf_parms>(unplaced, &at), SO_evaluate_failed);
    ExpectNear3(at.data(), 9, 9, 9, 0);

    const tag_t annotation = Annotation();
    const std::size_t objects = OM_ask_object_count();
    const std::string text = testsupport::RaisedText(
        POINT_ERR_INVALID_INPUT, [&] { POINT_create_on_annotation(part, kNow, annotation, NULL_TAG, 0, 1, true); });
    EXPECT_NE(text.find("Invalid object associativity in class POINT_attach_fcf_parms"), std::string::npos);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// The facet point is the point of the facet closest to the stored position, in
// the facet's frame; it is made to update after modelling. A facet that lost its
// validity record, or was deleted, leaves the point where it was.
TEST_F(AnnotationPoints, DrawingMemberViewFacets) {
    const tag_t facet = Facet::Create(part, DMV_FACET_SUBTYPE);
    // The facet's frame: X = model Y, Y = model Z, Z = model X.
    const double x[3] = {0, 1, 0}, y[3] = {0, 0, 1};
    ES_set_matrix_of_entity(facet, testsupport::NewMatrix(part, x, y));
    const double low[3] = {0, 0, 2}, high[3] = {1, 1, 2};  // the unit square at facet height 2
    ASSERT_TRUE(DMV_set_facet_region(facet, low, high));
    rm207(facet, RM__record_type_codes[22], 1);

    // Model (5, 3, 0.5) is (3, 0.5, 5) in the facet's frame; its closest point
    // there is (1, 0.5, 2), back in the model (2, 1, 0.5).
    const double coords[3] = {5, 3, 0.5};
    const tag_t point = POINT_create_on_dmv_facet(part, facet, coords);
    EXPECT_TRUE(DUC_is_object_out_of_date(point));
    Update();
    ExpectNear3(PositionOf(point), 2, 1, 0.5, kTol);

    // The facet's region moves to height -1: the point follows through update
    // and goes back with undo (the region, kept by the stand-in, is put back by hand).
    const double lower[3] = {0, 0, -1}, lowerHigh[3] = {1, 1, -1};
    const OM_undo_mark_t mark = OM_set_undo_mark();
    ASSERT_TRUE(DMV_set_facet_region(facet, lower, lowerHigh));
    UPDATE_log_entity_changed(facet);
    Update();
    ExpectNear3(PositionOf(point), -1, 1, 0.5, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 2, 1, 0.5, kTol);
    ASSERT_TRUE(DMV_set_facet_region(facet, low, high));

    ASSERT_TRUE(DMV_set_facet_region(facet, lower, lowerHigh));
    rm221(facet, RM__record_type_codes[22]);
    Math::Point3 at{2, 1, 0.5};
    EXPECT_EQ(Evaluate<POINT_on_dmv_facet_parms>(point, &at), SO_evaluate_failed);
    rm207(facet, RM__record_type_codes[22], 1);
    EXPECT_EQ(Evaluate<POINT_on_dmv_facet_parms>(point, &at), SO_evaluate_ok);
    ExpectNear3(at.data(), -1, 1, 0.5, kTol);


    // A facet deleted from under the point is no longer valid either: the point,
    // which still holds its tag, stays where it was.
    OM_delete_object(TAG_ask_pointer_of_tag(facet));
    ASSERT_FALSE(RM_is_entity(facet));
    EXPECT_EQ(Evaluate<POINT_on_dmv_facet_parms>(point, &at), SO_evaluate_failed);
    ExpectNear3(at.data(), -1, 1, 0.5, kTol);
}

// A datum target point takes the position the tolerancing application answers;
// when it answers none (or there is no application) the evaluation fails and the
// point keeps its place.
TEST_F(AnnotationPoints, DatumTargets) {
    TolerancingApplication application;
    const tag_t feature = Annotation();
    application.target = feature;
    application.position[0] = 4;
    PART_set_tol_feat_module_root(&application);
    const tag_t point = POINT_create_on_datum_target(part, kNow, feature);
    ExpectNear3(PositionOf(point), 4, 0, 0, kTol);
    EXPECT_TRUE(POINT_is_on_datum_target(point));
    EXPECT_FALSE(POINT_is_on_datum_target(feature));

    // The target moves: the point follows through update and goes back with undo;
    // an update in which the application answers nothing fails and keeps the point.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    application.position[1] = 3;
    UPDATE_log_entity_changed(feature);
    Update();
    ExpectNear3(PositionOf(point), 4, 3, 0, kTol);
    application.known = false;
    UPDATE_log_entity_changed(feature);
    UpdateFailing();
    ExpectNear3(PositionOf(point), 4, 3, 0, 0);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 4, 0, 0, 0);
    application.known = true;
    application.position[1] = 0;

    Math::Point3 at{4, 0, 0};
    application.known = false;
    EXPECT_EQ(Evaluate<POINT_on_datum_target_parms>(point, &at), SO_evaluate_failed);
    PART_set_tol_feat_module_root(nullptr);
    EXPECT_EQ(Evaluate<POINT_on_datum_target_parms>(point, &at), SO_evaluate_failed);
    ExpectNear3(at.data(), 4, 0, 0, 0);
}

// The centre of a drafting spline-arc (a quarter circle of radius 1 about the
// origin), made to update after modelling; a straight spline has none.
TEST_F(AnnotationPoints, SplineArcCentre) {
    const Calc::CurveHandle curve(ev09p1(testsupport::QuarterCircle()));
    unsigned spline = 0;
    ASSERT_EQ(BC_generate_eid(curve.get(), nullptr, 0, &spline), 0);
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    const tag_t view = VIEW_create_model_view(part, rows, origin, 1.0, origin);
    const tag_t point = PointCreateOnDraftingSplarcCurveParms(part, spline, view);
    EXPECT_TRUE(DUC_is_object_out_of_date(point));
    Update();
    ExpectNear3(PositionOf(point), 0, 0, 0, 1e-9);

    // A straight spline follows no circle: the evaluation fails.
    const Calc::CurveHandle straight(ev09p1(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {4, 0, 0}})));
    unsigned line = 0;
    ASSERT_EQ(BC_generate_eid(straight.get(), nullptr, 0, &line), 0);
    const tag_t none = PointCreateOnDraftingSplarcCurveParms(part, line, view);
    Math::Point3 at{7, 7, 7};
    EXPECT_EQ(Evaluate<PointOnDraftingSplarcCurveParms>(none, &at), SO_evaluate_failed);
    // Extraction reads the curve alone, without transform.
    testsupport::ExpectDefiningData(SO_ask_parms(none), line, NULL_TAG);
}

// A model point follows its drafting point (anchor plus offset) through update
// and undo. While the drafting point is not associated, only the first
// evaluation places the point.
TEST_F(AnnotationPoints, ConversionPointsFollowTheirDraftingPoint) {
    const double anchor[3] = {1, 2, 3}, offset[3] = {10, 5, -1};
    const tag_t drafting = ANN_DRFPT_create(part, anchor, offset);
    const tag_t point = POINT_create_conversion_point(drafting);
    EXPECT_FALSE(UPDATE_is_entity_logged(drafting));  // up to date: not logged for update
    Update();
    ExpectNear3(PositionOf(point), 11, 7, 2, kTol);
    EXPECT_EQ(PART_ask_part_of_object(point), part);
    EXPECT_FALSE(static_cast<POINT_drf_conversion_parms*>(SO_ask_parms(point))->is_ip_so(true));
    {
        // It reads across parts once its drafting point lies in another part, and
        // never without one (0, the tombstone).
        testsupport::ScratchPart other("annotation_points_other");
        auto* conversion = static_cast<POINT_drf_conversion_parms*>(SO_ask_parms(point));
        const OM_undo_mark_t before = OM_set_undo_mark();
        conversion->SetDraftingPoint(ANN_DRFPT_create(other.Tag(), anchor, offset));
        for (bool flag : {false, true}) EXPECT_TRUE(conversion->is_ip_so(flag)) << flag;
        for (const tag_t lost : {NULL_TAG, OM_ask_tombstone_tag()}) {
            conversion->SetDraftingPoint(lost);
            for (bool flag : {false, true}) EXPECT_FALSE(conversion->is_ip_so(flag)) << lost << " " << flag;
        }
        OM_rollback_to_mark(before);
    }
    tag_t asked = NULL_TAG;
    static_cast<POINT_drf_conversion_parms*>(SO_ask_parms(point))->ask_drafting_point(&asked);
    EXPECT_EQ(asked, drafting);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    const double moved[3] = {0, 0, 0};
    ANN_DRFPT_set(drafting, moved, offset);
    Update();
    ExpectNear3(PositionOf(point), 10, 5, -1, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 11, 7, 2, kTol);

    ANN_RETAIN_set_state(drafting, false, 1);
    Math::Point3 at{0, 0, 0};
    EXPECT_EQ(Evaluate<POINT_drf_conversion_parms>(point, &at), SO_evaluate_failed);
    EXPECT_EQ(Evaluate<POINT_drf_conversion_parms>(point, &at, SO_update_mode_initial), SO_evaluate_ok);
    ExpectNear3(at.data(), 11, 7, 2, kTol);
}

// A drafting point may be deleted from under its model point, and goes with the
// model point, exactly when it was retained with association validity 2. An
// associated drafting point refuses the deletion and survives both.
TEST_F(AnnotationPoints, DraftingPointsGoOnlyWhenRetained) {
    const double anchor[3] = {1, 2, 3}, offset[3] = {0, 0, 0};
    struct Case {
        const char* what;
        bool retained;
        int validity;
        bool goes;
    };
    for (const Case& c : {Case{"associated", false, 0, false}, Case{"not retained, validity 2", false, 2, false},
                          Case{"retained, validity 1", true, 1, false},
                          Case{"retained, validity 2", true, 2, true}}) {
        SCOPED_TRACE(c.what);
        const tag_t drafting = ANN_DRFPT_create(part, anchor, offset);
        const tag_t point = POINT_create_conversion_point(drafting);
        Update();
        ANN_RETAIN_set_state(drafting, c.retained, c.validity);
        UPDATE_clear_log();  // the model point would fail its update after modelling: not associated
        EXPECT_EQ(testsupport::CodeOf([&] { OM_delete_object(TAG_ask_pointer_of_tag(drafting)); }),
                  c.goes ? 0 : kDeleteRefused);
        EXPECT_EQ(TAG_ask_pointer_of_tag(drafting) != nullptr, !c.goes);
        if (c.goes) {  // a model point whose drafting point is gone is not an interpart point
            ASSERT_NE(TAG_ask_pointer_of_tag(point), nullptr);
            EXPECT_FALSE(static_cast<POINT_drf_conversion_parms*>(SO_ask_parms(point))->is_ip_so(true));
        }
        if (!c.goes) {
            OM_delete_object(TAG_ask_pointer_of_tag(point));
            EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(drafting));
            Update();
            EXPECT_NE(TAG_ask_pointer_of_tag(drafting), nullptr);
        }
    }
    // With the model point deleted first, the retained drafting point goes at the update.
    const tag_t drafting = ANN_DRFPT_create(part, anchor, offset);
    const tag_t point = POINT_create_conversion_point(drafting);
    Update();
    ANN_RETAIN_set_state(drafting, true, 2);
    UPDATE_clear_log();
    OM_delete_object(TAG_ask_pointer_of_tag(point));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(drafting));
    Update();
    EXPECT_EQ(TAG_ask_pointer_of_tag(drafting), nullptr);
}

// Extraction into another part reads the annotation or dimension alone, without
// a transform (never the parameter's scalar). Annotation points are never passed
// by while their annotation is not associated; leader points never.
TEST_F(AnnotationPoints, DefiningDataAndPruning) {
    const tag_t annotation = Annotation(), dimension = Annotation(true);
    const tag_t t = Scalar(0.5);
    const tag_t onAnnotation = POINT_create_on_annotation(part, kNow, annotation, t, 0, 1, false);
    const tag_t onExtension = POINT_create_on_dimextline(part, SO_update_dont_update, dimension, t, 0);
    const tag_t onArrow = PointCreateOnDimArrowParms(part, SO_update_dont_update, dimension, 0);
    for (const auto& [point, entity] : {std::pair{onAnnotation, annotation}, std::pair{onExtension, dimension},
                                        std::pair{onArrow, dimension}}) {
        testsupport::ExpectDefiningData(SO_ask_parms(point), entity, NULL_TAG);
    }

    const SO_parms* parms = SO_ask_parms(onAnnotation);
    EXPECT_TRUE(parms->ask_prune_update(2));
    ANN_RETAIN_set_state(annotation, false, 1);
    EXPECT_FALSE(parms->ask_prune_update(2));
    const tag_t onLeader = POINT_create_on_leader(part, SO_update_dont_update, Leader({0, 0, 0, 1, 0, 0}), t, 0, 1);
    EXPECT_FALSE(SO_ask_parms(onLeader)->ask_prune_update(2));
}

// Every creator refuses the parents it cannot use and values that are no finite
// numbers, before it makes anything.
TEST_F(AnnotationPoints, CreatorsRefuseWrongParents) {
    const tag_t annotation = Annotation(), dimension = Annotation(true);
    const tag_t leader = Leader({0, 0, 0, 1, 0, 0});
    const double at[3] = {0, 0, 0}, notFinite[3] = {testsupport::kNaN, 0, 0};
    const tag_t otherFacet = Facet::Create(part, 40);
    const tag_t facet = Facet::Create(part, DMV_FACET_SUBTYPE);
    const tag_t deletedFacet = Facet::Create(part, DMV_FACET_SUBTYPE);
    OM_delete_object(TAG_ask_pointer_of_tag(deletedFacet));
    const tag_t notAPart = annotation;
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tag_t view = VIEW_create_model_view(part, rows, at, 1.0, at);
    const tag_t notAFacet = testsupport::TypedEntity<905>::Create(part, DMV_FACET_SUBTYPE);
    const Calc::CurveHandle straight(ev09p1(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {4, 0, 0}})));
    unsigned spline = 0;
    ASSERT_EQ(BC_generate_eid(straight.get(), nullptr, 0, &spline), 0);
    auto nothing = [] { return std::vector<double>{}; };
    const std::vector<testsupport::CodedRefusalCase> cases = {
        {"annotation point on a leader", POINT_ERR_INVALID_INPUT,
         [&] { POINT_create_on_annotation(part, kNow, leader, NULL_TAG, 0, 1, false); }, nothing},
        {"annotation point with a leader as scalar", POINT_ERR_INVALID_INPUT,
         [&] { POINT_create_on_annotation(part, kNow, annotation, leader, 0, 1, false); }, nothing},
        {"leader point with an annotation as scalar", POINT_ERR_INVALID_INPUT,
         [&] { POINT_create_on_leader(part, kNow, leader, annotation, 0, 1); }, nothing},
        {"leader point on a part", POINT_ERR_INVALID_INPUT,
         [&] { POINT_create_on_leader(part, SO_update_dont_update, part, NULL_TAG, 0, 1); }, nothing},
        {"extension line of an annotation", POINT_ERR_INVALID_INPUT,
         [&] { POINT_create_on_dimextline(part, kNow, annotation, NULL_TAG, 0); }, nothing},
        {"arrow of an annotation", POINT_ERR_INVALID_INPUT,
         [&] { PointCreateOnDimArrowParms(part, kNow, annotation, 1); }, nothing},
        {"arrow 256", POINT_ERR_INVALID_INPUT, [&] { PointCreateOnDimArrowParms(part, kNow, dimension, 256); },
         nothing},
        {"arrow -1", POINT_ERR_INVALID_INPUT, [&] { PointCreateOnDimArrowParms(part, kNow, dimension, -1); }, nothing},
        {"facet of subtype 40", POINT_ERR_INVALID_INPUT, [&] { POINT_create_on_dmv_facet(part, otherFacet, at); },
         nothing},
        {"facet that is an annotation", POINT_ERR_INVALID_INPUT, [&] { POINT_create_on_dmv_facet(part, notAPart, at); },
         nothing},
        {"facet's subtype on another type", POINT_ERR_INVALID_INPUT,
         [&] { POINT_create_on_dmv_facet(part, notAFacet, at); }, nothing},
        {"facet deleted", POINT_ERR_INVALID_INPUT, [&] { POINT_create_on_dmv_facet(part, deletedFacet, at); }, nothing},
        {"facet position not finite", POINT_ERR_INVALID_INPUT,
         [&] { POINT_create_on_dmv_facet(part, facet, notFinite); }, nothing},
        {"datum target 0", POINT_ERR_INVALID_INPUT, [&] { POINT_create_on_datum_target(part, kNow, NULL_TAG); },
         nothing},
        {"datum target deleted", POINT_ERR_INVALID_INPUT,
         [&] { POINT_create_on_datum_target(part, kNow, deletedFacet); }, nothing},
        {"spline-arc that is a leader", POINT_ERR_INVALID_INPUT,
         [&] { PointCreateOnDraftingSplarcCurveParms(part, leader, view); }, nothing},
        {"spline-arc in what is no view", VIEW_ERR_NOT_A_VIEW,
         [&] { PointCreateOnDraftingSplarcCurveParms(part, spline, leader); }, nothing},
        {"conversion of an annotation", POINT_ERR_INVALID_INPUT, [&] { POINT_create_conversion_point(annotation); },
         nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
    EXPECT_NE(testsupport::TextOf([&] {
                  POINT_create_on_dmv_facet(part, otherFacet, at);
              }).find("Invalid DMV facet annotation."),
              std::string::npos);
}

}  // namespace

namespace {

// The section line that places an annotation is found through its unflagged
// origin point, placed relative to geometry, among whose ancestors a section-line
// note point draws a segment; every other annotation has none.
TEST_F(AnnotationPoints, SectionLineOfAnAnnotation) {
    const double o[3] = {0, 0, 0}, e[3] = {4, 0, 0}, f[3] = {4, 3, 0};
    tag_t a = NULL_TAG, b = NULL_TAG, loose = NULL_TAG;
    const double ca[6] = {0, 0, 0, 4, 0, 0}, cb[6] = {4, 0, 0, 4, 3, 0}, cl[6] = {9, 9, 0, 9, 8, 0};
    ES_create_line_in_part(part, ca, &a);
    ES_create_line_in_part(part, cb, &b);
    ES_create_line_in_part(part, cl, &loose);
    // An empty line first, so the answer's line is never numbered like its segment.
    SX_clear_section_lines();
    (void)SX_create_section_line();
    const tag_t sxline = SX_create_section_line();
    SX_add_section_segment(sxline, b, e, f);
    SX_add_section_segment(sxline, a, o, e);
    // Only the second curve of the note point draws a segment of the line: it is found all the same.
    const tag_t note = POINT_create_on_sxseg(part, kNow, loose, b, 0.0, 1.0);
    const tag_t origin = OriginRelativeToGeom::Create(part, note);
    const tag_t further = OriginRelativeToGeom::Create(part, origin);

    const tag_t annotation = Annotation();
    EXPECT_EQ(POINT_on_sxseg_parms_ask_sxline(annotation), NULL_TAG);  // no origin record
    ANNOT_set_origin_record(annotation, origin, 0);
    EXPECT_EQ(POINT_on_sxseg_parms_ask_sxline(annotation), sxline);
    ANNOT_set_origin_record(annotation, further, 0);
    EXPECT_EQ(POINT_on_sxseg_parms_ask_sxline(annotation), sxline);
    ANNOT_set_origin_record(annotation, further, 1);
    EXPECT_EQ(POINT_on_sxseg_parms_ask_sxline(annotation), NULL_TAG);  // flagged
    ANNOT_set_origin_record(annotation, note, 0);
    EXPECT_EQ(POINT_on_sxseg_parms_ask_sxline(annotation), NULL_TAG);  // not placed relative to geometry
    ANNOT_set_origin_record(annotation, POINT_create_midpoint(part, kNow, note, origin), 0);
    EXPECT_EQ(POINT_on_sxseg_parms_ask_sxline(annotation), NULL_TAG);  // another definition over the note point
    ANNOT_set_origin_record(annotation, OriginRelativeToGeom::Create(part, testsupport::PlainPoint(part, 1, 2, 0)), 0);
    EXPECT_EQ(POINT_on_sxseg_parms_ask_sxline(annotation), NULL_TAG);  // a plain point as parent is passed by
    ANNOT_set_origin_record(annotation, testsupport::PlainPoint(part, 1, 2, 0), 0);
    EXPECT_EQ(POINT_on_sxseg_parms_ask_sxline(annotation), NULL_TAG);  // a plain point as origin
    const tag_t stray = POINT_create_on_sxseg(part, SO_update_dont_update, loose, loose, 0.0, 1.0);
    ANNOT_set_origin_record(annotation, OriginRelativeToGeom::Create(part, stray), 0);
    EXPECT_EQ(POINT_on_sxseg_parms_ask_sxline(annotation), NULL_TAG);  // curves on no section line
    EXPECT_EQ(POINT_on_sxseg_parms_ask_sxline(part), NULL_TAG);
    SX_clear_section_lines();
}

}  // namespace
