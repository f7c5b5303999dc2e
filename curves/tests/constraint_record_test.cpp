// The constraint record: what it stores of its initialisation (the value scalar
// only for types with a value, the geometry extracted when asked, a plain copy
// shared through a tag map), its packed help vectors, and what goes with it when
// it is deleted: geometry it made and copies and scalars nothing else uses, never
// the user's own geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bedrock/om_class.h"
#include "core/entity_types.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/ABC.h"
#include "curves/WireFrame_Curve.h"
#include "curves/arc_definitions.h"
#include "docu/exp.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "scalars/scalar.h"
#include "testsupport/errors.h"
#include "testsupport/curve_part.h"
#include "xforms/xform.h"

using Orvo::CONSTRAINT;
using Orvo::CONSTRAINTFactory;

namespace {

const double kNoHelp[6] = {0, 0, 0, 0, 0, 0};
const int kEnds[2] = {1, 0};

class ConstraintRecord : public testsupport::LibraryPartTest {
protected:
    // A constraint of no owner, deleted (if the test has not) before the part closes.
    CONSTRAINT* Make(int type, tag_t geometry, bool extract = false, bool copy = false, OM_tag_map* map = nullptr,
                     tag_t scalar = NULL_TAG) {
        made.push_back(CONSTRAINTFactory::constraint(part, type, 0.0, geometry, extract, copy, 0, kNoHelp, kEnds, false,
                                                     map, scalar, SO_update_within_modeling));
        return made.back();
    }
    void Delete(CONSTRAINT* c) {
        made.erase(std::find(made.begin(), made.end(), c));
        OM_delete_object(c);
    }
    void TearDown() override {
        for (CONSTRAINT* c : made) OM_delete_object(c);
        UPDATE_clear_log();
        LibraryPartTest::TearDown();
    }
    std::vector<CONSTRAINT*> made;
    tag_t Line() {
        const double ends[6] = {0, 0, 0, 4, 0, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        return line;
    }
    tag_t Point() {
        const double at[3] = {1, 2, 3};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, at, &point);
        return point;
    }
    static bool Alive(tag_t tag) { return TAG_ask_pointer_of_tag(tag) != nullptr; }
};

// The value scalar is kept only for the types that have a value; without one the
// caller's number stays and the expression is 0.
TEST_F(ConstraintRecord, KeepsTheValueScalarOfTypesWithAValue) {
    const tag_t exp = EXP_create_exp_tag(part, "a=12.5");
    const tag_t scalar = SCALAR_create_exp(part, SO_update_within_modeling, exp, 1);
    for (int type : {1, 2, 5, 6, 11, 12}) {
        SCOPED_TRACE(type);
        CONSTRAINT* c = Make(type, Line(), false, false, nullptr, scalar);
        EXPECT_EQ(c->GetValue(), NULL_TAG);
        double value = -7;
        c->ask_value(&value);
        EXPECT_EQ(value, -7);
        tag_t e = 99;
        c->ask_expression(&e);
        EXPECT_EQ(e, NULL_TAG);
    }
    for (int type : {7, 8, 9, 13}) {
        SCOPED_TRACE(type);
        CONSTRAINT* c = Make(type, Line(), false, false, nullptr, scalar);
        EXPECT_EQ(c->GetValue(), scalar);
        double value = 0;
        c->ask_value(&value);
        EXPECT_EQ(value, 12.5);
        tag_t e = NULL_TAG;
        c->ask_expression(&e);
        EXPECT_EQ(e, exp);
        int t = 0;
        c->ask_con_type(&t);
        EXPECT_EQ(t, type);
    }
}

// Types run from 0 to 13 (the diameter, 13, is stored like the rest); a type
// outside is refused by the factory and the setter, leaving nothing made and the
// stored type as it was.
TEST_F(ConstraintRecord, TypesOutsideZeroToThirteenAreRefused) {
    CONSTRAINT* c = Make(13, Line());
    int t = 0;
    c->ask_con_type(&t);
    EXPECT_EQ(t, 13);
    c->set_con_type(0);
    c->ask_con_type(&t);
    EXPECT_EQ(t, 0);
    for (int bad : {-1, 14}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(testsupport::CodeOf([&] { c->set_con_type(bad); }), Orvo::OM::kBadValueError);
        EXPECT_EQ(testsupport::TextOf([&] { c->set_con_type(bad); }),
                  "Constraint type " + std::to_string(bad) + " is outside 0 to 13");
        c->ask_con_type(&t);
        EXPECT_EQ(t, 0);
        const tag_t line = Line();
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(testsupport::CodeOf([&] {
                      CONSTRAINTFactory::constraint(part, bad, 0.0, line, false, false, 0, kNoHelp, kEnds, false,
                                                    nullptr, NULL_TAG, SO_update_within_modeling);
                  }),
                  Orvo::OM::kBadValueError);
        EXPECT_EQ(OM_ask_object_count(), objects);
    }
}

// Help vectors are stored packed and unpacked into their places; the type is
// recorded whatever it is.
TEST_F(ConstraintRecord, HelpVectorsArePackedByTheirType) {
    CONSTRAINT* c = Make(5, Line());
    const double help[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        int type;
        int stored;
        double expected[6];
    };
    const Case cases[] = {
        {1, 3, {1, 2, 3, -1, -1, -1}},    {2, 3, {-1, -1, -1, 4, 5, 6}},    {3, 6, {1, 2, 3, 4, 5, 6}},
        {0, 0, {-1, -1, -1, -1, -1, -1}}, {7, 0, {-1, -1, -1, -1, -1, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        c->set_help_data(k.type, help);
        EXPECT_EQ(c->GetHelpDataLength(), k.stored);
        if (k.type == 2) {
            EXPECT_EQ(c->GetHelpDataElem(0), 4) << "the second vector alone is stored first";
        }
        double out[6] = {-1, -1, -1, -1, -1, -1};
        c->ask_help_data(out);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], k.expected[i]) << i;
        int type = -1;
        c->ask_help_data_type(&type);
        EXPECT_EQ(type, k.type);
    }
}

// With extraction, a datum axis becomes a line along it and a curve an extracted
// copy; a direction never gets a plain copy.
TEST_F(ConstraintRecord, ExtractsGeometryAndCopiesAllButDirections) {
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 5});
    CONSTRAINT* onAxis = Make(2, axis, true);
    const tag_t line = onAxis->GetReferringGeometry();
    ASSERT_NE(line, axis);
    EXPECT_EQ(RM_ask_entity_type(line), ES_LINE_TYPE);
    double ends[6];
    ES_ask_coordinates_of_line(line, ends);
    EXPECT_EQ(ends[5], 5);
    EXPECT_EQ(onAxis->GetDumbCopy(), NULL_TAG) << "no copy unless asked";
    // The copy is made from the geometry referred to: the line along the axis.
    CONSTRAINT* copiedAxis = Make(2, axis, true, true);
    ASSERT_NE(copiedAxis->GetDumbCopy(), NULL_TAG);
    EXPECT_EQ(RM_ask_entity_type(copiedAxis->GetDumbCopy()), ES_LINE_TYPE);
    // Nothing to extract: the record refers to no geometry.
    EXPECT_EQ(Make(2, NULL_TAG, true)->GetReferringGeometry(), NULL_TAG);

    const tag_t user = Line();
    CONSTRAINT* onLine = Make(5, user, true, true);
    EXPECT_NE(onLine->GetReferringGeometry(), user);
    EXPECT_TRUE(SO_is_so(onLine->GetReferringGeometry()));
    EXPECT_EQ(RM_ask_layer(onLine->GetReferringGeometry()), RM_HIDDEN_LAYER) << "kept out of sight as made";
    const auto* extracted = static_cast<Orvo::WireFrame::CurveExtractParms*>(
        SO_ask_parms(onLine->GetReferringGeometry()));
    EXPECT_EQ(extracted->GetTolerance(), 0.001);
    const tag_t copy = onLine->GetDumbCopy();
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_FALSE(SO_is_so(copy));
    EXPECT_EQ(RM_ask_entity_type(copy), ES_LINE_TYPE);

    const tag_t point = Point();
    CONSTRAINT* onPoint = Make(1, point, false, true);
    ASSERT_NE(onPoint->GetDumbCopy(), NULL_TAG);
    EXPECT_EQ(RM_ask_entity_type(onPoint->GetDumbCopy()), ES_POINT_TYPE);
    EXPECT_TRUE(RM_ask_condemned_state(onPoint->GetDumbCopy()));

    const tag_t direction = DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    CONSTRAINT* onDirection = Make(2, direction, false, true);
    EXPECT_EQ(onDirection->GetReferringGeometry(), direction);
    EXPECT_EQ(onDirection->GetDumbCopy(), NULL_TAG);
}

// Two constraints of one tag map share the copy; it goes with the last of them.
TEST_F(ConstraintRecord, ASharedCopyGoesWithTheLastConstraint) {
    OM_tag_map* map = OM_create_tag_map();
    const tag_t user = Line();
    CONSTRAINT* first = Make(5, user, false, true, map);
    CONSTRAINT* second = Make(5, user, false, true, map);
    OM_delete_tag_map(map);
    const tag_t copy = first->GetDumbCopy();
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(second->GetDumbCopy(), copy);
    Delete(first);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(copy));
    Delete(second);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(copy));
    EXPECT_TRUE(Alive(user)) << "the user's line stays";
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(user));
    UPDATE_clear_log();
}

// The value scalar goes only when nothing at all uses it: a second constraint or
// an arc's definition keeps it.
TEST_F(ConstraintRecord, AValueScalarStaysWhileAnythingUsesIt) {
    const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, 2.0, 1);
    const Orvo::Math::Point3 origin{0, 0, 0};
    const Orvo::Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t frame = XFORM_create_doubles(part, SO_update_within_modeling, &origin, &x, &y, 1.0);
    const tag_t a1 = SCALAR_create_double(part, SO_update_within_modeling, 0.0, 5);
    const tag_t a2 = SCALAR_create_double(part, SO_update_within_modeling, 1.0, 5);
    const tag_t arc = ARC_create_radius_angles(part, SO_update_within_modeling, frame, scalar, a1, a2);
    ASSERT_TRUE(RM_ask_alive_state(arc));
    Delete(Make(8, Line(), false, false, nullptr, scalar));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(scalar)) << "the arc's radius";

    const tag_t alone = SCALAR_create_double(part, SO_update_within_modeling, 3.0, 1);
    CONSTRAINT* first = Make(8, Line(), false, false, nullptr, alone);
    CONSTRAINT* second = Make(13, Line(), false, false, nullptr, alone);
    Delete(first);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(alone)) << "the second constraint's value";
    Delete(second);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(alone));
    UPDATE_clear_log();
}

// Deleting a constraint takes the curve it extracted, never the user's geometry,
// whose own deletion is refused while the constraint refers to it; a datum axis
// may go from under it.
TEST_F(ConstraintRecord, DeletionTakesMadeGeometryOnlyAndProtectsTheUsers) {
    const tag_t user = Line();
    CONSTRAINT* extracted = Make(5, user, true);
    const tag_t made = extracted->GetReferringGeometry();
    Delete(extracted);
    EXPECT_FALSE(Alive(made)) << "the delete is carried on to the extracted curve";
    EXPECT_TRUE(Alive(user));

    // Made geometry that another constraint shares stays until the last one goes.
    CONSTRAINT* first = Make(5, user, true);
    const tag_t shared = first->GetReferringGeometry();
    CONSTRAINT* second = Make(5, user);
    second->set_refering_geom(shared);
    Delete(first);
    EXPECT_TRUE(Alive(shared));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(shared));
    Delete(second);
    EXPECT_FALSE(Alive(shared));

    CONSTRAINT* direct = Make(5, user);
    EXPECT_ANY_THROW(OM_delete_object_of_tag(user));
    EXPECT_TRUE(Alive(user));
    Delete(direct);
    EXPECT_TRUE(Alive(user));
    OM_delete_object_of_tag(user);
    EXPECT_FALSE(Alive(user));

    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 5});
    CONSTRAINT* onAxis = Make(2, axis);
    Delete(onAxis);
    EXPECT_TRUE(Alive(axis));
    Make(2, axis);
    EXPECT_NO_THROW(OM_delete_object_of_tag(axis));
    EXPECT_FALSE(Alive(axis));

    // The plain copy is no referring geometry: its deletion is not refused.
    CONSTRAINT* copied = Make(5, Line(), false, true);
    const tag_t copy = copied->GetDumbCopy();
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_NO_THROW(OM_delete_object_of_tag(copy));
    EXPECT_FALSE(Alive(copy));
}

// A closing part deletes its objects in no particular order: a record destroyed
// after its value scalar and its plain copy passes them by.
TEST_F(ConstraintRecord, ObjectsAlreadyGoneArePassedBy) {
    const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, 3.0, 1);
    CONSTRAINT* c = Make(8, Line(), false, true, nullptr, scalar);
    const tag_t copy = c->GetDumbCopy();
    ASSERT_NE(copy, NULL_TAG);
    OM_delete_object_of_tag(scalar);
    OM_delete_object_of_tag(copy);
    ASSERT_FALSE(Alive(scalar));
    ASSERT_FALSE(Alive(copy));
    EXPECT_NO_THROW(Delete(c));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(scalar));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(copy));
}

// Two records of one owner that share made geometry go together with the owner:
// the delete is carried on through neither, so the last record destroyed logs the
// geometry for deletion; the user's line stays.
TEST_F(ConstraintRecord, MadeGeometrySharedWithinAnOwnerGoesWithIt) {
    const tag_t user = Line();
    Orvo::CURVE_ABC_parms* owner = Orvo::CURVE_ABC_parmsFactory::abc_parms(part, 3, nullptr, nullptr, nullptr, true,
                                                                           true);
    CONSTRAINT* records[2];
    for (int i = 0; i < 2; ++i)
        records[i] = CONSTRAINTFactory::constraint(part, 5, 0.0, user, i == 0, false, 0, kNoHelp, kEnds, false, nullptr,
                                                   NULL_TAG, SO_update_within_modeling);
    const tag_t shared = records[0]->GetReferringGeometry();
    ASSERT_NE(shared, user);
    records[1]->set_refering_geom(shared);
    owner->set_constraints(2, records);
    OM_delete_object(owner);
    EXPECT_TRUE(!Alive(shared) || UPDATE_is_entity_logged_to_delete(shared));
    EXPECT_TRUE(Alive(user));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(user));
    UPDATE_clear_log();
}


// A record's made geometry that no other record shares goes with the record's
// owner at once: the owner carries the delete on to its record.
TEST_F(ConstraintRecord, MadeGeometryOfAnOwnersRecordGoesWithIt) {
    const tag_t user = Line();
    Orvo::CURVE_ABC_parms* owner = Orvo::CURVE_ABC_parmsFactory::abc_parms(part, 3, nullptr, nullptr, nullptr, true,
                                                                           true);
    CONSTRAINT* record = CONSTRAINTFactory::constraint(part, 5, 0.0, user, true, false, 0, kNoHelp, kEnds, false,
                                                       nullptr, NULL_TAG, SO_update_within_modeling);
    const tag_t made = record->GetReferringGeometry();
    ASSERT_NE(made, user);
    owner->set_constraints(1, &record);
    OM_delete_object(owner);
    EXPECT_FALSE(Alive(made));
    EXPECT_TRUE(Alive(user));
    UPDATE_clear_log();
}

}  // namespace
