// Intersection points on faces given by collectors: faces of one chain or one
// datum plane, what a collector may not hold, empty collectors and deleted faces,
// the navigator, the parents a user picked, going dumb and letting go of links.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "calculus/bspline.h"
#include "core/ModlUtils_MultiIntPointData.h"
#include "core/caegeom_utility.h"
#include "core/es_csys.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/line_services.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/smart_composite.h"
#include "docu/docunav.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docusolid/collector.h"
#include "docusolid/face_props.h"
#include "docusolid/section.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "docutools/bcurve_entities.h"
#include "core/es_plane.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "numera/tol.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_extract.h"
#include "points/point_intersection.h"
#include "points/point_on_curve.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/block_entities.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/records.h"
#include "timeline/cmcp.h"
#include "timeline/diagnostic.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "point_intersection_fixture.h"

using namespace Orvo;
using Orvo::ModlUtils::MultiIntPointData;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::P4;
using testsupport::PositionOf;

namespace {

using namespace intersectionfixture;

// A kernel block of 10 mm in the part, its faces at x = 0, x = 10 and y = 0 and
// an edge, and face collectors of them.
class CollectorPoints : public IntersectionPoints {
protected:
    void SetUp() override {
        IntersectionPoints::SetUp();
        const testsupport::BlockEntities block = testsupport::BlockEntitiesMm(part, 10);
        x0 = block.x0, x10 = block.xSize, y0 = block.y0, edge = block.edge;
        const MTX3_s rows{{0, 1, 0, 0, 0, 1, 1, 0, 0}};  // normal X
        plane1 = DPLANE_create_doubles(part, kNow, Math::Point3{2, 0, 0}, rows);
        plane2 = DPLANE_create_doubles(part, kNow, Math::Point3{4, 0, 0}, rows);
        through = Line(-5, 5, 5, 15, 5, 5);  // meets x = 0 at (0, 5, 5), x = 10 at (10, 5, 5)
    }
    tag_t Collect(const std::vector<std::pair<int, tag_t>>& rules) {
        const tag_t collector = SC_collectorFactory::Create(part);
        std::vector<SC_input_data_s> data(rules.size());
        for (std::size_t i = 0; i < rules.size(); ++i) SC_init_input_data(rules[i].first, rules[i].second, &data[i]);
        EXPECT_EQ(SC_collector_replace_rules(collector, static_cast<int>(data.size()), data.data()), 0);
        return collector;
    }
    tag_t x0 = NULL_TAG, x10 = NULL_TAG, y0 = NULL_TAG, edge = NULL_TAG, plane1 = NULL_TAG, plane2 = NULL_TAG,
          through = NULL_TAG;
};

// Faces of one chain: the crossing nearest the help point, followed when the curve
// moves; the collector stands for the face in the queries, and a point that
// updates after modelling marks it as serving no modelling feature. A collector
// of one datum plane serves as well.
TEST_F(CollectorPoints, FacesOfOneChainOrOneDatumPlane) {
    const tag_t collector = Collect({{SC_RULE_SINGLE_FACE, x0}, {SC_RULE_SINGLE_FACE, y0}});
    const tag_t point = POINT_create_surface_curve(part, SO_update_after_modeling, collector, through, Point(1, 5, 5),
                                                   NULL_TAG);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), 0, 5, 5, kTol);
    EXPECT_TRUE(SC_collector_of(collector)->AskNonModelingOwner());
    tag_t face, curve, h1, h2;
    POINT_ask_surface_curve_geometry(point, &face, &curve, &h1, &h2);
    EXPECT_EQ(face, collector);
    EXPECT_EQ(curve, through);
    POINT_ask_surface_curve(point, &face, &curve);
    EXPECT_EQ(face, NULL_TAG);
    LINE_set_end_points(through, Math::Point3{-5, 6, 4}, Math::Point3{15, 6, 4});
    Update(through);
    ExpectNear3(PositionOf(point), 0, 6, 4, kTol);

    const tag_t planes = Collect({{SC_RULE_SINGLE_ENTITY, plane2}});
    const tag_t onPlane = POINT_create_surface_curve(part, kNow, planes, through, NULL_TAG, NULL_TAG);
    ExpectNear3(PositionOf(onPlane), 4, 6, 4, kTol);
    EXPECT_FALSE(SC_collector_of(planes)->AskNonModelingOwner());
}

// What a collector may not hold refuses the point with the code of its kind, and
// nothing is left behind. The message of a collector point that finds no crossing
// names face 0 (the point has no face of its own).
TEST_F(CollectorPoints, CollectorsThatCannotServe) {
    const int face = SC_RULE_SINGLE_FACE, entity = SC_RULE_SINGLE_ENTITY;
    struct Case {
        const char* what;
        std::vector<std::pair<int, tag_t>> rules;
        int code;
        std::string mention;
    };
    const double origin[3] = {0, 0, 0}, identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t csysOfSubtype2 = NULL_TAG;
    ES__create_csys_of_subtype(origin, identity, PX_SOLID_FACE, &csysOfSubtype2);
    ASSERT_NE(csysOfSubtype2, NULL_TAG);
    const Case cases[] = {
        {"opposite faces", {{face, x0}, {face, x10}}, 674914, " contains multiple faces"},
        {"two datum planes", {{entity, plane1}, {entity, plane2}}, 674914, " contains multiple faces"},
        {"a face and a datum plane",
         {{face, x0}, {entity, plane1}},
         674554,
         "Collector contains mixture of faces and datum plane which is not allowed."},
        {"an edge", {{face, x0}, {entity, edge}}, 674553, "1 collector entities do not belong to face or datum plane"},
        // A face is a solid entity of the face subtype; another entity of that
        // subtype number is no face.
        {"a coordinate system of subtype 2",
         {{face, x0}, {entity, csysOfSubtype2}},
         674553,
         "1 collector entities do not belong to face or datum plane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t collector = Collect(c.rules);
        const std::size_t objects = OM_ask_object_count();
        const std::string text = testsupport::RaisedText(
            c.code, [&] { POINT_create_surface_curve(part, kNow, collector, through, NULL_TAG, NULL_TAG); });
        EXPECT_NE(text.find(c.mention), std::string::npos) << text;
        EXPECT_EQ(OM_ask_object_count(), objects);
    }
    const tag_t away = Line(-5, 20, 5, 15, 20, 5);
    const tag_t single = Collect({{face, x0}});
    const std::string text = testsupport::RaisedText(
        POINT_ERR_CANNOT_INTERSECT, [&] { POINT_create_surface_curve(part, kNow, single, away, NULL_TAG, NULL_TAG); });
    EXPECT_NE(text.find("Cannot intersect face 0 and curve " + std::to_string(away)), std::string::npos) << text;
}

// An occurrence in a stored collector is no record-manager entity of its own:
// it counts as the face it shows, so beside a datum plane it makes a mixture.
TEST_F(CollectorPoints, AnOccurrenceCountsAsItsPrototype) {
    const tag_t occurrence = testsupport::OccurrenceIn(testsupport::NewPart("collector_assembly"), part, x0, 5.0);
    ASSERT_NE(occurrence, NULL_TAG);
    ASSERT_FALSE(RM_is_entity(occurrence));
    const tag_t collector = Collect({{SC_RULE_SINGLE_ENTITY, plane1}});
    SC_collector* stored = SC_collector_of(collector);
    const int held = OM_ask_array_length(stored, SC_collector::entitiesAttId);
    OM_set_array_length(stored, SC_collector::entitiesAttId, held + 1);
    OM_set_tag_elem(stored, SC_collector::entitiesAttId, held, occurrence);
    ASSERT_EQ(SC_collector_of(collector)->AskZwEids().size(), 2u);
    testsupport::RaisedText(674554, [&] { POINT_create_surface_curve(part, kNow, collector, through, NULL_TAG, NULL_TAG); });
}

// A collector that collects nothing: the point of the current gates fails its
// update (out of date, no error); one without the QV8 gate raises 671387. A face
// deleted under the collector is refused as no entity.
TEST_F(CollectorPoints, EmptyCollectorsAndDeletedFaces) {
    const tag_t empty = Collect({});
    const tag_t point = POINT_create_surface_curve(part, SO_update_after_modeling, empty, through, NULL_TAG, NULL_TAG);
    UPDATE_do_update();
    EXPECT_TRUE(RM_ask_out_of_date_state(point));
    Math::Point3 at;
    EXPECT_EQ(static_cast<POINT_surface_curve_parms*>(SO_ask_parms(point))
                  ->evaluate_point_parms(SO_update_mode_normal, at, &at),
              SO_evaluate_failed);
    SO_set_version_gates(point, SO_VERSION_CURRENT & ~SO_VERSION_QV8);
    EXPECT_EQ(CodeOf([&] { SO_ask_parms(point)->update_so(SO_update_mode_normal); }), 671387);

    const tag_t single = Collect({{SC_RULE_SINGLE_ENTITY, plane1}});
    const tag_t onPlane = POINT_create_surface_curve(part, kNow, single, through, NULL_TAG, NULL_TAG);
    ExpectNear3(PositionOf(onPlane), 2, 5, 5, kTol);
    OM::Object* object = TAG_ask_pointer_of_tag(plane1);
    UPDATE_delete_objects_immediately(1, &object);
    const std::string text = testsupport::RaisedText(674553,
                                                     [&] { SO_ask_parms(onPlane)->update_so(SO_update_mode_normal); });
    EXPECT_NE(text.find("Entity " + std::to_string(plane1) + " is not a RM entity"), std::string::npos) << text;
}

// The navigator shows the collector (the point has no face of its own) and, for a
// smart composite curve, the section it joins.
TEST_F(CollectorPoints, NavigatorShowsTheCollectorAndTheSection) {
    const tag_t collector = Collect({{SC_RULE_SINGLE_FACE, x0}});
    const tag_t composite = CreateSmartCompositeCurveFromCurve(part, through, kNow);
    const tag_t point = POINT_create_surface_curve(part, kNow, collector, composite, NULL_TAG, NULL_TAG);
    ExpectNear3(PositionOf(point), 0, 5, 5, kTol);
    const tag_t section = static_cast<WireFrame::SmartCompositeCurveParms*>(SO_ask_parms(composite))->GetSection();
    ASSERT_NE(section, NULL_TAG);
    OM::Object* folder = testsupport::EmptyNavigatorFolder(part);
    SO_ask_parms(point)->get_navigator_substructure(folder);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), (std::vector<tag_t>{collector, section}));
    // A section attribute, as an older file holds it, goes when the point is loaded.
    auto* parms = static_cast<POINT_surface_curve_parms*>(SO_ask_parms(point));
    parms->SetSection(section);
    parms->ParmsPostLoad();
    EXPECT_FALSE(parms->HasSection());
}

// The parents a user picked are the face or the collector, and the curve (no help
// point). The point may go dumb in an update once every object of its collector
// is deleted, not before; a point on a face, with its curve alive, may not.
TEST_F(CollectorPoints, UiParentsAndGoingDumbWithTheCollector) {
    const tag_t collector = Collect({{SC_RULE_SINGLE_FACE, x0}});
    const tag_t onCollector = POINT_create_surface_curve(part, kNow, collector, through, Point(1, 5, 5), NULL_TAG);
    const tag_t onFace = POINT_create_surface_curve(part, kNow, x0, through, Point(1, 5, 5), NULL_TAG);
    auto* collectorParms = static_cast<POINT_surface_curve_parms*>(SO_ask_parms(onCollector));
    auto* faceParms = static_cast<POINT_surface_curve_parms*>(SO_ask_parms(onFace));
    EXPECT_EQ(collectorParms->AskSoUiParents(), (std::vector<tag_t>{collector, through}));
    EXPECT_EQ(faceParms->AskSoUiParents(), (std::vector<tag_t>{x0, through}));

    EXPECT_FALSE(collectorParms->CanMakeDumbDuringUpdate());
    EXPECT_FALSE(faceParms->CanMakeDumbDuringUpdate());
    OM::Object* face = TAG_ask_pointer_of_tag(x0);
    UPDATE_delete_objects_immediately(1, &face);
    EXPECT_TRUE(collectorParms->CanMakeDumbDuringUpdate());
}

// Letting go of a parent: the collector itself, and a face of a collector whose
// objects are not all deleted, are let go; a point without collector keeps its face.
TEST_F(CollectorPoints, DeletingLinks) {
    const tag_t collector = Collect({{SC_RULE_SINGLE_FACE, x0}});
    const tag_t point = POINT_create_surface_curve(part, kNow, collector, through, NULL_TAG, NULL_TAG);
    auto* parms = static_cast<POINT_surface_curve_parms*>(SO_ask_parms(point));
    EXPECT_TRUE(parms->delete_so_link(x0));
    EXPECT_TRUE(parms->delete_so_link(collector));
    EXPECT_EQ(parms->GetFaceCollector(), NULL_TAG);
    const tag_t plain = POINT_create_surface_curve(part, kNow, x0, through, NULL_TAG, NULL_TAG);
    EXPECT_FALSE(SO_ask_parms(plain)->delete_so_link(x0));
    // Once every object of its collector is gone, the point lets go of the
    // collector itself and of nothing else.
    const tag_t planes = Collect({{SC_RULE_SINGLE_ENTITY, plane2}});
    const tag_t onPlane = POINT_create_surface_curve(part, kNow, planes, through, NULL_TAG, NULL_TAG);
    OM::Object* object = TAG_ask_pointer_of_tag(plane2);
    UPDATE_delete_objects_immediately(1, &object);
    ASSERT_TRUE(SC_collector_of(planes)->AreAllParentsDeleted());
    SO_parms* onPlaneParms = SO_ask_parms(onPlane);
    EXPECT_FALSE(onPlaneParms->delete_so_link(through));
    EXPECT_TRUE(onPlaneParms->delete_so_link(planes));
}

}  // namespace
