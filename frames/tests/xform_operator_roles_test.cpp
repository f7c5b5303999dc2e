// Frames defined through role objects: a locator and one director (the director's
// line and the locator's point), a locator and two directors (crossing lines; a
// Z axis and an X point; a point and two directions), a director through an
// operator's plane, three operators, and the obsolete offset definition, which
// never evaluates; their constraining objects.
#include <gtest/gtest.h>

#include <utility>

#include <functional>

#include <cmath>
#include <string>

#include "core/es_dirr.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "points/POINT.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definition_test.h"
#include "test_operator.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;
using testsupport::ExpectNear3;

namespace {

constexpr double kTol = 1e-12;
constexpr SO_update_option_t kOption = SO_update_within_modeling;

class RoleFrames : public FrameDefinitionTest {
protected:
    tag_t Director(Vector3 v, Point3 p, Orvo::OM::Object* owner) {
        return DirectorOf(DIRR_create_doubles(part, kOption, p, v), owner);
    }
    static tag_t DirectorOf(tag_t dirr, Orvo::OM::Object* owner) {
        return OM_ask_object_tag(Orvo::DIRR_directorFactory::dirr_director(dirr, owner));
    }
    tag_t Locator(Point3 p, Orvo::OM::Object* owner) {
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, p.data(), &point);
        return OM_ask_object_tag(Orvo::POINT_locatorFactory::point_locator(point, owner));
    }
    template <class Parms>
    std::pair<tag_t, Parms*> NewFrame() {
        const tag_t xform = XFORM__create(part, Parms::ThisClassId);
        return {xform, static_cast<Parms*>(SO_ask_parms(xform))};
    }
};

// What a definition lists as its frame's constraints, the second count starting at
// 9 so that a definition that sets it shows.
struct Listed {
    tag_t objects[3] = {};
    int count = 0, count2 = 9;
};
template <class Parms>
Listed ListedConstraints(Parms* parms) {
    Listed listed;
    bool ignored = false;
    parms->ask_xform_constraints(listed.objects, &listed.count, &ignored, &listed.count2);
    return listed;
}

// The director's line run backwards from its point and the locator's point:
// origin at the point's foot, X towards it; the constraints list the direction,
// then the point; without a locator the frame is not evaluated.
TEST_F(RoleFrames, LocatorAndOneDirector) {
    auto [xform, parms] = NewFrame<Orvo::XFORM_loc_one_dirr_parms>();
    parms->SetDirection(Director({0, 0, 1}, {1, 0, 0}, parms));
    parms->SetLocator(Locator({4, 0, 5}, parms));
    parms->SetParmsType(7);
    SO_update_called_from_create(xform, kOption);
    // Z = (0, 0, -1) (from P to P - v), X = (1, 0, 0), Y = Z x X.
    ExpectFrame(xform, {1, 0, 5}, {1, 0, 0}, {0, -1, 0}, 1.0);
    EXPECT_EQ(parms->ask_constructor_type(), 7);
    // A locator off a line along X: X points from the foot towards it, Z back
    // along the line.
    auto [slanted, sl] = NewFrame<Orvo::XFORM_loc_one_dirr_parms>();
    sl->SetDirection(Director({1, 0, 0}, {0, 0, 0}, sl));
    sl->SetLocator(Locator({0, 3, 4}, sl));
    SO_update_called_from_create(slanted, kOption);
    ExpectFrame(slanted, {0, 0, 0}, {0, 0.6, 0.8}, {0, 0.8, -0.6}, 1.0);
    // A director of no length gives no line: the frame is not evaluated.
    auto [still, st] = NewFrame<Orvo::XFORM_loc_one_dirr_parms>();
    const tag_t none = DIRR_create_doubles(part, kOption, {0, 0, 0}, {1, 0, 0});
    DIRR__set_direction(none, {0, 0, 0});
    st->SetDirection(DirectorOf(none, st));
    st->SetLocator(Locator({0, 3, 4}, st));
    EXPECT_EQ(CodeOf([frame = still] { SO_update_called_from_create(frame, kOption); }), 0);
    EXPECT_TRUE(RM_ask_condemned_state(still));
    const Listed listed = ListedConstraints(parms);
    ASSERT_EQ(listed.count, 2);
    EXPECT_EQ(RM_ask_entity_type(listed.objects[0]), DIRR_ENTITY_TYPE);
    EXPECT_EQ(RM_ask_entity_type(listed.objects[1]), ES_POINT_TYPE);
    EXPECT_EQ(listed.count2, 0);
    // The bases' own bodies are the abstract-method stubs, each naming itself.
    Orvo::XFORM_generic_parms* generic = parms;
    Orvo::XFORM_parms* base = parms;
    const std::pair<const char*, std::function<void()>> stubs[] = {
        {"XFORM_generic_parms::ask_constructor_type", [&] { generic->XFORM_generic_parms::ask_constructor_type(); }},
        {"XFORM_generic_parms::ask_xform_constraints",
         [&] {
             Listed stub;
             bool ignored = false;
             generic->XFORM_generic_parms::ask_xform_constraints(stub.objects, &stub.count, &ignored, &stub.count2);
         }},
        {"XFORM_parms::evaluate_xform_parms",
         [&] {
             Orvo::Math::Point3 o{};
             Orvo::Math::Vector3 x{}, y{};
             double scale = 1;
             base->XFORM_parms::evaluate_xform_parms(SO_update_mode_t{}, &o, &x, &y, 1, &o, &x, &y, &scale);
         }},
    };
    for (const auto& [name, call] : stubs) {
        const std::string text = testsupport::RaisedText(580203, call);
        EXPECT_NE(text.find(std::string("Attempt to invoke abstract method ") + name), std::string::npos) << text;
        EXPECT_NE(text.find("XFORM_loc_one_dirr_parms"), std::string::npos) << text;
    }

    // Without a locator, or without a director, the frame is not evaluated.
    auto [lonely, alone] = NewFrame<Orvo::XFORM_loc_one_dirr_parms>();
    alone->SetDirection(Director({0, 0, 1}, {1, 1, 0}, alone));
    SO_update_called_from_create(lonely, kOption);
    EXPECT_TRUE(RM_ask_condemned_state(lonely));
    auto [pointOnly, located] = NewFrame<Orvo::XFORM_loc_one_dirr_parms>();
    located->SetLocator(Locator({4, 0, 5}, located));
    SO_update_called_from_create(pointOnly, kOption);
    EXPECT_TRUE(RM_ask_condemned_state(pointOnly));
}

// Two directors without a locator cross (scale from the scalar); with a locator
// the same directors give its point and scale 1; opposite directions are
// parallel; a locator and one director make a Z axis and an X point.
TEST_F(RoleFrames, LocatorAndTwoDirectors) {
    auto [crossing, a] = NewFrame<Orvo::XFORM_loc_two_dirr_parms>();
    a->SetDirection1(Director({1, 0, 0}, {0, 2, 0}, a));
    a->SetDirection2(Director({0, 1, 0}, {3, 0, 0}, a));
    a->SetScale(SCALAR_create_double(part, kOption, 2.0, 0));
    SO_update_called_from_create(crossing, kOption);
    ExpectFrame(crossing, {3, 2, 0}, {1, 0, 0}, {0, 1, 0}, 2.0);

    auto [located, b] = NewFrame<Orvo::XFORM_loc_two_dirr_parms>();
    b->SetDirection1(Director({1, 0, 0}, {0, 2, 0}, b));
    b->SetDirection2(Director({0, 1, 0}, {3, 0, 0}, b));
    b->SetLocator(Locator({7, 8, 9}, b));
    b->SetScale(SCALAR_create_double(part, kOption, 2.0, 0));
    SO_update_called_from_create(located, kOption);
    ExpectFrame(located, {7, 8, 9}, {1, 0, 0}, {0, 1, 0}, 1.0);

    // Directions stored at another length (a direction moved by a scaling matrix)
    // give unit axes, with a locator and without.
    for (const bool withLocator : {true, false}) {
        auto [scaled, s] = NewFrame<Orvo::XFORM_loc_two_dirr_parms>();
        const tag_t first = DIRR_create_doubles(part, kOption, {0, 2, 0}, {1, 0, 0});
        const tag_t second = DIRR_create_doubles(part, kOption, {3, 0, 0}, {0, 1, 0});
        DIRR__set_direction(first, {3, 0, 0});
        DIRR__set_direction(second, {0, 0.5, 0});
        s->SetDirection1(DirectorOf(first, s));
        s->SetDirection2(DirectorOf(second, s));
        if (withLocator) s->SetLocator(Locator({7, 8, 9}, s));
        SO_update_called_from_create(scaled, kOption);
        ExpectFrame(scaled, withLocator ? Point3{7, 8, 9} : Point3{3, 2, 0}, {1, 0, 0}, {0, 1, 0});
    }

    auto [parallel, c] = NewFrame<Orvo::XFORM_loc_two_dirr_parms>();
    c->SetDirection1(Director({1, 0, 0}, {0, 0, 0}, c));
    c->SetDirection2(Director({-1, 0, 0}, {0, 5, 0}, c));
    EXPECT_EQ(CodeOf([frame = parallel] { SO_update_called_from_create(frame, kOption); }), XFORM_ERR_PARALLEL);
    EXPECT_EQ(testsupport::TextOf([frame = parallel] { SO_update_called_from_create(frame, kOption); }),
              "Direction vectors ( 1.000000, 0.000000, 0.000000 ) and ( -1.000000, 0.000000, 0.000000 ) are parallel");
    // The message gives each vector's components in order.
    auto [slanted, sl] = NewFrame<Orvo::XFORM_loc_two_dirr_parms>();
    sl->SetDirection1(Director({0.6, 0.8, 0}, {0, 0, 0}, sl));
    sl->SetDirection2(Director({-0.6, -0.8, 0}, {0, 5, 0}, sl));
    EXPECT_EQ(testsupport::TextOf([frame = slanted] { SO_update_called_from_create(frame, kOption); }),
              "Direction vectors ( 0.600000, 0.800000, 0.000000 ) and ( -0.600000, -0.800000, 0.000000 ) are parallel");
    c->SetLocator(Locator({7, 8, 9}, c));
    EXPECT_EQ(testsupport::TextOf([frame = parallel] { SO_update_called_from_create(frame, kOption); }),
              "Direction vectors ( 1.000000, 0.000000, 0.000000 ) and ( -1.000000, 0.000000, 0.000000 ) are parallel");

    // Lines that pass each other find no crossing.
    auto [skew, f] = NewFrame<Orvo::XFORM_loc_two_dirr_parms>();
    f->SetDirection1(Director({1, 0, 0}, {0, 0, 0}, f));
    f->SetDirection2(Director({0, 1, 0}, {0, 0, 1}, f));
    EXPECT_EQ(CodeOf([frame = skew] { SO_update_called_from_create(frame, kOption); }), 1520021);

    // Without a first director, or with neither a locator nor a second director,
    // the frame is not evaluated.
    auto [noFirst, g] = NewFrame<Orvo::XFORM_loc_two_dirr_parms>();
    g->SetDirection2(Director({0, 1, 0}, {3, 0, 0}, g));
    g->SetLocator(Locator({7, 8, 9}, g));
    SO_update_called_from_create(noFirst, kOption);
    EXPECT_TRUE(RM_ask_condemned_state(noFirst));
    auto [firstOnly, h] = NewFrame<Orvo::XFORM_loc_two_dirr_parms>();
    h->SetDirection1(Director({1, 0, 0}, {0, 2, 0}, h));
    SO_update_called_from_create(firstOnly, kOption);
    EXPECT_TRUE(RM_ask_condemned_state(firstOnly));

    auto [zAxis, d] = NewFrame<Orvo::XFORM_loc_two_dirr_parms>();
    d->SetDirection1(Director({0, 0, 1}, {1, 0, 0}, d));
    d->SetLocator(Locator({3, 0, 5}, d));
    SO_update_called_from_create(zAxis, kOption);
    ExpectFrame(zAxis, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0);
    auto [zOff, zo] = NewFrame<Orvo::XFORM_loc_two_dirr_parms>();
    zo->SetDirection1(Director({0, 0, 1}, {2, 3, 0}, zo));
    zo->SetLocator(Locator({2, 5, 7}, zo));
    SO_update_called_from_create(zOff, kOption);
    ExpectFrame(zOff, {2, 3, 0}, {0, 1, 0}, {-1, 0, 0}, 1.0);
    tag_t objects[3] = {};
    int count = 0, count2 = 9;
    bool ignored = false;
    d->ask_xform_constraints(objects, &count, &ignored, &count2);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(RM_ask_entity_type(objects[0]), ES_POINT_TYPE);
    // With both directors: the point, then the first and the second direction.
    b->ask_xform_constraints(objects, &count, &ignored, &count2);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(RM_ask_entity_type(objects[0]), ES_POINT_TYPE);
    EXPECT_EQ(ES_ask_direction_vector(objects[1]).x, 1.0);
    EXPECT_EQ(ES_ask_direction_vector(objects[2]).y, 1.0);
    EXPECT_EQ(count2, 0);

    auto [onAxis, e] = NewFrame<Orvo::XFORM_loc_two_dirr_parms>();
    e->SetDirection1(Director({0, 0, 1}, {0, 0, 0}, e));
    e->SetLocator(Locator({0, 0, 5}, e));
    EXPECT_EQ(testsupport::TextOf([frame = onAxis] { SO_update_called_from_create(frame, kOption); }),
              "X-point lies on the Z-axis");
    EXPECT_EQ(CodeOf([frame = onAxis] { SO_update_called_from_create(frame, kOption); }), 1520008);
}

// The offset definition never gives its frame values; without an offset role it
// lists no constraint, with one the offset's object.
TEST_F(RoleFrames, OffsetDefinitionNeverEvaluates) {
    auto [xform, parms] = NewFrame<Orvo::XFORM_offset_parms>();
    SO_update_called_from_create(xform, kOption);
    EXPECT_TRUE(RM_ask_condemned_state(xform));
    tag_t objects[3] = {};
    int count = 5, count2 = 0;
    bool ignored = false;
    parms->ask_xform_constraints(objects, &count, &ignored, &count2);
    EXPECT_EQ(count, 0);
    // With one it lists the offset's object alone and leaves the second count.
    parms->SetOffset(frametest::TestOffset::Make(part, part));
    count2 = 9;
    parms->ask_xform_constraints(objects, &count, &ignored, &count2);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(objects[0], part);
    EXPECT_EQ(count2, 9);
}

// A director through an operator's plane (a datum plane z = 2): origin where the
// director's line crosses it, X along the plane's normal, Y the director's part
// perpendicular to it; a director along the normal gets a Y perpendicular to X
// instead of one parallel to it; one parallel to the plane finds no crossing (an
// error of code 0). Without a director the operator's own frame is taken.
TEST_F(RoleFrames, DirectorThroughAnOperatorPlane) {
    MTX3_s rows;
    const Vector3 ex{1, 0, 0}, ey{0, 1, 0};
    MTX3_init(ex.data(), ey.data(), &rows);
    const tag_t plane = DPLANE_create_doubles(part, kOption, {0, 0, 2}, rows);
    const frametest::OperatorData data{{0, 0, 2}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, plane};
    auto frame = [&](Vector3 d, Point3 p) {
        auto [xform, parms] = NewFrame<Orvo::XFORM_dirr_operator_parms>();
        parms->SetObject(frametest::TestOperator::Make(part, data));
        parms->SetDirection(Director(d, p, parms));
        SO_update_called_from_create(xform, kOption);
        return xform;
    };
    ExpectFrame(frame({1, 0, 1}, {0, 0, 0}), {2, 0, 2}, {0, 0, 1}, {1, 0, 0}, 1.0);
    // A director stored at another length gives a unit Y.
    {
        auto [xform, parms] = NewFrame<Orvo::XFORM_dirr_operator_parms>();
        const tag_t longer = DIRR_create_doubles(part, kOption, {0, 0, 0}, {1, 0, 1});
        DIRR__set_direction(longer, {2, 0, 2});
        parms->SetObject(frametest::TestOperator::Make(part, data));
        parms->SetDirection(DirectorOf(longer, parms));
        SO_update_called_from_create(xform, kOption);
        ExpectFrame(xform, {2, 0, 2}, {0, 0, 1}, {1, 0, 0}, 1.0);
    }
    // A plane entity is an operator's plane as a datum plane is.
    {
        tag_t plain = NULL_TAG;
        const double at[3] = {0, 0, 2}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        ES_create_plane(at, axes, &plain);
        auto [xform, parms] = NewFrame<Orvo::XFORM_dirr_operator_parms>();
        frametest::OperatorData onPlane = data;
        onPlane.geometry = plain;
        parms->SetObject(frametest::TestOperator::Make(part, onPlane));
        parms->SetDirection(Director({1, 0, 1}, {0, 0, 0}, parms));
        SO_update_called_from_create(xform, kOption);
        ExpectFrame(xform, {2, 0, 2}, {0, 0, 1}, {1, 0, 0}, 1.0);
    }
    const tag_t across = frame({0, 0, 1}, {1, 1, 0});
    ASSERT_FALSE(RM_ask_condemned_state(across));
    ExpectNear3(XFORM_ask_point(across), 1, 1, 2, kTol);
    ExpectNear3(XFORM_ask_x_direction(across), 0, 0, 1, kTol);
    const Vector3 y = XFORM_ask_y_direction(across);
    EXPECT_NEAR(y.z, 0.0, kTol);
    EXPECT_NEAR(std::hypot(y.x, y.y), 1.0, kTol);
    EXPECT_EQ(testsupport::RaisedText(0,
                                      [&] {
                                          frame({1, 0, 0}, {0, 0, 0});
                                      }),
              "No intersection found, vector parallel to plane");
    EXPECT_EQ(testsupport::RaisedText(0,
                                      [&] {
                                          frame({1, 0, 0}, {0, 0, 2});
                                      }),
              "No intersection found, vector on plane");

    // The constraints: the director's direction, then the operator's geometry.
    {
        auto [xform, parms] = NewFrame<Orvo::XFORM_dirr_operator_parms>();
        parms->SetObject(frametest::TestOperator::Make(part, data));
        parms->SetDirection(Director({0, 0, 1}, {0, 0, 0}, parms));
        const Listed listed = ListedConstraints(parms);
        ASSERT_EQ(listed.count, 2);
        EXPECT_EQ(RM_ask_entity_type(listed.objects[0]), DIRR_ENTITY_TYPE);
        EXPECT_EQ(listed.objects[1], plane);
        EXPECT_EQ(listed.count2, 0);
        // Without an operator there is nothing to read: the frame is not evaluated.
        auto [lonely, alone] = NewFrame<Orvo::XFORM_dirr_operator_parms>();
        alone->SetDirection(Director({0, 0, 1}, {0, 0, 0}, alone));
        SO_update_called_from_create(lonely, kOption);
        EXPECT_TRUE(RM_ask_condemned_state(lonely));
    }

    auto [own, parms] = NewFrame<Orvo::XFORM_dirr_operator_parms>();
    const frametest::OperatorData turned{{5, 6, 7}, {0, 1, 0, 0.6, 0, 0.8, 0.8, 0, -0.6}, plane};
    parms->SetObject(frametest::TestOperator::Make(part, turned));
    SO_update_called_from_create(own, kOption);
    ExpectFrame(own, {5, 6, 7}, {0, 1, 0}, {0.6, 0, 0.8});

    // An operator whose geometry is an occurrence of a datum plane of a placed
    // part: the plane is judged by the occurrence's prototype.
    testsupport::ScratchPart child{"operator_occurrence_child.prt"};
    const tag_t childPlane = DPLANE_create_doubles(child.Tag(), kOption, {0, 0, 2}, rows);
    const tag_t occurrence = testsupport::OccurrenceIn(part, child.Tag(), childPlane, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    auto [placed, placedParms] = NewFrame<Orvo::XFORM_dirr_operator_parms>();
    frametest::OperatorData onOccurrence = data;
    onOccurrence.geometry = occurrence;
    placedParms->SetObject(frametest::TestOperator::Make(part, onOccurrence));
    placedParms->SetDirection(Director({1, 0, 1}, {0, 0, 0}, placedParms));
    SO_update_called_from_create(placed, kOption);
    ExpectFrame(placed, {2, 0, 2}, {0, 0, 1}, {1, 0, 0}, 1.0);
    frametest::Operators().clear();
}

// Three operators meet where their planes do (x = 1, y = 2, z = 3), X and Y along
// the first two normals. Only datum planes, planes and the application's planar
// objects are taken as an operator's geometry: a planar solid face is refused,
// though the text names solid faces.
TEST_F(RoleFrames, ThreeOperators) {
    MTX3_s rows;
    const Vector3 ex{1, 0, 0}, ey{0, 1, 0};
    MTX3_init(ex.data(), ey.data(), &rows);
    const tag_t plane = DPLANE_create_doubles(part, kOption, {0, 0, 0}, rows);
    const frametest::OperatorData planes[3] = {{{1, 0, 0}, {0, 1, 0, 0, 0, 1, 1, 0, 0}, plane},
                                               {{0, 2, 0}, {0, 0, 1, 1, 0, 0, 0, 1, 0}, plane},
                                               {{0, 0, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, plane}};
    auto frame = [&](tag_t lastGeometry) {
        auto [xform, parms] = NewFrame<Orvo::XFORM_three_operator_parms>();
        frametest::OperatorData last = planes[2];
        last.geometry = lastGeometry;
        parms->SetOp1(frametest::TestOperator::Make(part, planes[0]));
        parms->SetOp2(frametest::TestOperator::Make(part, planes[1]));
        parms->SetOp3(frametest::TestOperator::Make(part, last));
        SO_update_called_from_create(xform, kOption);
        return xform;
    };
    ExpectFrame(frame(plane), {1, 2, 3}, {1, 0, 0}, {0, 1, 0}, 1.0);
    // Planes that do not meet in one point (the first two both across X).
    {
        auto [xform, parms] = NewFrame<Orvo::XFORM_three_operator_parms>();
        frametest::OperatorData across = planes[0];
        across.origin[0] = 4;
        parms->SetOp1(frametest::TestOperator::Make(part, planes[0]));
        parms->SetOp2(frametest::TestOperator::Make(part, across));
        parms->SetOp3(frametest::TestOperator::Make(part, planes[2]));
        EXPECT_EQ(testsupport::RaisedText(1520021, [&, frame = xform] { SO_update_called_from_create(frame, kOption); }),
                  "No intersection found");
    }

    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part, block);
    const tag_t face = pxlook(testsupport::FacesOf(block).front());
    const std::string text = testsupport::RaisedText(1520038, [&] { frame(face); });
    EXPECT_NE(text.find(" is not of class DPLANE_c or ES_solid_face_c"), std::string::npos) << text;
    frametest::Operators().clear();
}

}  // namespace
