// Entity services of points: coordinates of points and of their occurrences in
// assemblies of parts in other units, the plain and condemned creators, and the
// class test of the coordinate query.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "core/MATRIX.h"
#include "core/es_point.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "instances/occ.h"
#include "points/POINT.h"
#include "points/point.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/entities.h"
#include "docu/routing.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::OccurrenceIn;
using testsupport::RaisedText;

namespace {

class EsPoint : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        POINT_init_module();
    }
    testsupport::ScratchPart part{"es_point.prt"};
};

}  // namespace

TEST_F(EsPoint, CreatorsAndCoordinates) {
    const double c[3] = {1, 2, 3};
    tag_t p = NULL_TAG;
    ES_create_point(c, &p);
    EXPECT_EQ(RM_ask_rm_part_of_entity(p), part.Tag());
    EXPECT_EQ(RM_ask_entity_type(p), 2);
    EXPECT_EQ(RM_ask_entity_subtype(p), 0);
    EXPECT_TRUE(RM_ask_alive_state(p));
    EXPECT_EQ(testsupport::DisplayDataOf(p), testsupport::DisplayData(0, 0, 0, 0));
    double out[3];
    es0210(&p, out);
    ExpectNear3(out, 1, 2, 3, 0);

    tag_t q = NULL_TAG;
    ES_create_point_condemned(c, &q);
    EXPECT_TRUE(RM_ask_condemned_state(q));
    EXPECT_FALSE(RM_ask_alive_state(q));
    es0200(c, &q);
    EXPECT_TRUE(RM_ask_alive_state(q));

    // A part tag of 0 names no part for this creator: it does not fall back to the work part.
    EXPECT_NE(CodeOf([&] { ES_create_point_in_part(NULL_TAG, c, &q); }), 0);
}

TEST_F(EsPoint, NonFiniteCoordinatesAreRefusedBeforeAnythingIsMade) {
    const double bad[3] = {1, std::numeric_limits<double>::quiet_NaN(), 3};
    const std::function<void(tag_t*)> creators[] = {
        [&](tag_t* t) { ES_create_point(bad, t); },
        [&](tag_t* t) { ES_create_point_condemned(bad, t); },
        [&](tag_t* t) { ES_create_point_in_part(part.Tag(), bad, t); },
        [&](tag_t* t) { ES_create_point_in_part_condemn(part.Tag(), bad, t); },
    };
    for (const auto& create : creators) {
        tag_t made = NULL_TAG;
        EXPECT_EQ(CodeOf([&] { create(&made); }), POINT_ERR_INVALID_INPUT);
        EXPECT_EQ(made, NULL_TAG);
        EXPECT_EQ(testsupport::CountOfType(part.Tag(), 2), 0);
    }
}

TEST_F(EsPoint, CondemningTwiceLogsOnceAndKeepsTheState) {
    const double c[3] = {0, 0, 0};
    tag_t p = NULL_TAG;
    ES_create_point(c, &p);
    OM_undo_mark_t mark = OM_set_undo_mark();
    RM_entity* entity = RM_ask_entity_of_tag(p, 0);
    ES__geom_set_condemned(entity);
    ES__geom_set_condemned(entity);
    EXPECT_TRUE(RM_ask_condemned_state(p));
    EXPECT_FALSE(RM_ask_alive_state(p));
    OM_rollback_to_mark(mark);  // one snapshot, taken before the first change
    EXPECT_TRUE(RM_ask_alive_state(p));
    EXPECT_FALSE(RM_ask_condemned_state(p));
}

TEST_F(EsPoint, OtherEntitiesAreNoPoints) {
    double out[3];
    // A definition is a sub-object, not an entity: the record manager refuses it.
    tag_t smart = POINT__create(part.Tag(), POINT_midpoint_parmsClassId);
    EXPECT_NE(CodeOf([&] { ES_ask_coordinates_of_point(OM_ask_object_tag(SO_ask_parms(smart)), out); }), 0);
    // An entity of another class is the point error, at every checking level.
    RM_set_type_class_mapping(55, 0, MATRIXClassId);
    MATRIX* matrix = MATRIXFactory::Create();
    tag_t entity = RM_init_entity(matrix, part.Tag());
    std::string text = RaisedText(ES_ERR_NOT_A_POINT, [&] { ES_ask_coordinates_of_point(entity, out); });
    EXPECT_NE(text.find("is not a point entity"), std::string::npos) << text;
    // The object is printed to the log before the error only above checking level 0.
    const auto ask = [&] { EXPECT_EQ(CodeOf([&] { ES_ask_coordinates_of_point(entity, out); }), ES_ERR_NOT_A_POINT); };
    EXPECT_EQ(testsupport::LogAt(0, ask).find("OM object"), std::string::npos);
    EXPECT_NE(testsupport::LogAt(1, ask).find("OM object"), std::string::npos);
}

// A tag of no object (0, or a deleted point) is the record manager's error,
// passed on as it stands.
TEST_F(EsPoint, TagsOfNoObjectRaiseTheRecordManagersError) {
    const double c[3] = {1, 2, 3};
    tag_t deleted = NULL_TAG;
    ES_create_point(c, &deleted);
    OM_delete_object_of_tag(deleted);
    for (tag_t tag : {NULL_TAG, deleted}) {
        double out[3] = {7, 8, 9};
        EXPECT_NE(CodeOf([&] { ES_ask_coordinates_of_point(tag, out); }), 0) << tag;
        EXPECT_NE(CodeOf([&] { es0210(&tag, out); }), 0) << tag;
    }
}

TEST_F(EsPoint, OccurrencesAreScaledBetweenUnitsThenTransformed) {
    struct Case {
        int assemblyUnits;
        int childUnits;
        double factor;
    };
    const Case cases[] = {{PART_UNITS_MM, PART_UNITS_INCHES, 25.4},
                          {PART_UNITS_INCHES, PART_UNITS_MM, 0.03937007874015748},
                          {PART_UNITS_MM, PART_UNITS_MM, 1.0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        testsupport::ScratchPart assembly("es_assembly" + std::to_string(n) + ".prt", c.assemblyUnits);
        testsupport::ScratchPart child("es_child" + std::to_string(n++) + ".prt", c.childUnits);
        const double at[3] = {1, 2, 3};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(child.Tag(), at, &point);
        tag_t occurrence = OccurrenceIn(assembly.Tag(), child.Tag(), point, 100.0);
        ASSERT_NE(occurrence, NULL_TAG);
        double out[3];
        ES_ask_coordinates_of_point(occurrence, out);
        // Scaled first, then moved: the translation is not scaled.
        ExpectNear3(out, 1 * c.factor + 100, 2 * c.factor, 3 * c.factor, 1e-12);
    }
}

// A routing object stands in for a point: the routing application answers its
// position, and an occurrence of it is scaled and moved like a point's.
TEST_F(EsPoint, RoutingObjectsAreAnsweredByTheRoutingApplication) {
    struct Routing : Orvo::Routing::ModuleRoot {
        tag_t known = NULL_TAG;
        bool IsGuideCurve(tag_t) const override { return false; }
        bool AskPosition(tag_t object, double position[3]) const override {
            if (object != known) return false;
            position[0] = 1, position[1] = 2, position[2] = 3;
            return true;
        }
    } routing;
    testsupport::ScratchPart assembly("es_routing_assembly.prt", PART_UNITS_MM);
    testsupport::ScratchPart child("es_routing_child.prt", PART_UNITS_INCHES);
    routing.known = testsupport::TypedEntity<220>::Create(child.Tag());
    const tag_t unknown = testsupport::TypedEntity<220>::Create(child.Tag());
    double out[3] = {};
    EXPECT_EQ(CodeOf([&] { ES_ask_coordinates_of_point(routing.known, out); }), ES_ERR_MODULE_NOT_FOUND);
    Orvo::Part::SetRoutingModuleRoot(&routing);
    const std::unique_ptr<Routing, void (*)(Routing*)> removed(
        &routing, [](Routing*) { Orvo::Part::SetRoutingModuleRoot(nullptr); });
    ES_ask_coordinates_of_point(routing.known, out);
    ExpectNear3(out, 1, 2, 3, 0.0);
    const tag_t occurrence = OccurrenceIn(assembly.Tag(), child.Tag(), routing.known, 100.0);
    ES_ask_coordinates_of_point(occurrence, out);
    ExpectNear3(out, 25.4 + 100, 50.8, 76.2, 1e-12);
    EXPECT_EQ(CodeOf([&] { ES_ask_coordinates_of_point(unknown, out); }), ES_ERR_MODULE_NOT_FOUND);
}
