// The support-plane and extension records of constraint-defined curves: what
// they store and read back, and what goes with them: a plane or value scalar
// made for the curve (on the hidden layer) with the last record that uses it,
// never the user's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "curves/ABC.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"

using Orvo::EXTN_DATA;
using Orvo::PLANE_DATA;

namespace {

const double kOld[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7};
const double kParms[2] = {0.25, 0.75};

class CurveRecords : public testsupport::LibraryPartTest {
protected:
    PLANE_DATA* Plane(tag_t plane, bool withOld = true) {
        planes.push_back(Orvo::PLANE_DATAFactory::plane_data(part, plane, true, withOld, kOld));
        return planes.back();
    }
    EXTN_DATA* Extension(tag_t scalar) {
        extensions.push_back(Orvo::EXTN_DATAFactory::extn_data(part, 0.0, NULL_TAG, kParms, scalar));
        return extensions.back();
    }
    template <class T>
    static void Delete(std::vector<T*>& list, T* record) {
        list.erase(std::find(list.begin(), list.end(), record));
        OM_delete_object(record);
    }
    tag_t DatumPlane(bool madeForTheCurve) {
        MTX3_s m;
        MTX3_identity(&m);
        const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 1}, m);
        if (madeForTheCurve) RM_set_layer(plane, RM_HIDDEN_LAYER);
        return plane;
    }
    tag_t Scalar(bool madeForTheCurve) {
        const tag_t scalar = SCALAR_create_exp(part, SO_update_within_modeling, EXP_create_system_exp_tag(part, "15"),
                                               5);
        if (madeForTheCurve) RM_set_layer(scalar, RM_HIDDEN_LAYER);
        return scalar;
    }
    void TearDown() override {
        for (auto* p : planes) OM_delete_object(p);
        for (auto* e : extensions) OM_delete_object(e);
        UPDATE_clear_log();
        LibraryPartTest::TearDown();
    }
    std::vector<PLANE_DATA*> planes;
    std::vector<EXTN_DATA*> extensions;
};

TEST_F(CurveRecords, PlaneDataKeepsThePlaneOfTheLastSolve) {
    const tag_t plane = DatumPlane(false);
    PLANE_DATA* with = Plane(plane);
    tag_t t = NULL_TAG;
    with->get_plane(&t);
    EXPECT_EQ(t, plane);
    bool locked = false;
    with->get_locked_state(&locked);
    EXPECT_TRUE(locked);
    // Only the making of the record sets the locked state: the setter keeps it.
    with->set_locked_state(false);
    with->get_locked_state(&locked);
    EXPECT_TRUE(locked);
    double values[12];
    with->get_old_plane_matrix(values);
    EXPECT_TRUE(std::equal(values, values + 12, kOld));

    PLANE_DATA* without = Plane(plane, false);
    EXPECT_EQ(without->GetOldPlaneMatrixCount(), 0);
    EXPECT_EQ(testsupport::CodeOf([&] { without->get_old_plane_matrix(values); }), Orvo::OM::kIndexOutOfRangeError);
}

// A plane made for the curve goes with the last record that uses it; the user's
// datum plane stays.
TEST_F(CurveRecords, OnlyAPlaneMadeForTheCurveGoesWithItsLastRecord) {
    const tag_t made = DatumPlane(true), users = DatumPlane(false);
    PLANE_DATA* first = Plane(made);
    PLANE_DATA* second = Plane(made);
    Delete(planes, first);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(made));
    Delete(planes, second);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(made));
    Delete(planes, Plane(users));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(users));
}

TEST_F(CurveRecords, ExtensionDataReadsItsScalarAndIntersection) {
    EXTN_DATA* none = Extension(NULL_TAG);
    double value = -1;
    none->ask_value(&value);
    EXPECT_EQ(value, 0);
    tag_t e = 99;
    none->ask_expression(&e);
    EXPECT_EQ(e, NULL_TAG);

    const tag_t scalar = Scalar(false);
    EXTN_DATA* byValue = Extension(scalar);
    byValue->ask_value(&value);
    EXPECT_EQ(value, 15);
    byValue->ask_expression(&e);
    EXPECT_NE(e, NULL_TAG);
    double parms[2];
    byValue->get_intersection_parm(parms);
    EXPECT_EQ(parms[0], 0.25);
    EXPECT_EQ(parms[1], 0.75);
    // The value scalar and the limiting entity stay as the record was made.
    tag_t limiting = 99;
    byValue->get_limiting_entity(&limiting);
    byValue->set_value(NULL_TAG);
    byValue->set_limiting_entity(scalar);
    byValue->ask_value(&value);
    EXPECT_EQ(value, 15);
    tag_t after = 99;
    byValue->get_limiting_entity(&after);
    EXPECT_EQ(after, limiting);

    EXTN_DATA* plain = Extension(SCALAR_create_double(part, SO_update_within_modeling, 2.0, 0));
    plain->ask_expression(&e);
    EXPECT_EQ(e, NULL_TAG) << "a scalar without a definition has no expression";

    // A value scalar defined otherwise than by an expression: checking finds its
    // definition of the wrong class; without checking the scalar is asked for
    // its expression, as it stands.
    const tag_t extracted = SCALAR_create_extract(part, SO_update_within_modeling, scalar, NULL_TAG, 5);
    EXTN_DATA* byExtract = Extension(extracted);
    {
        const testsupport::CheckingLevel checking(1);
        EXPECT_EQ(testsupport::CodeOf([&] { byExtract->ask_expression(&e); }), Orvo::OM::kBadObjectError);
    }
    const testsupport::CheckingLevel quiet(0);
    const int asked = testsupport::CodeOf([&] { SCALAR_ask_exp(extracted); });
    EXPECT_NE(asked, Orvo::OM::kBadObjectError);
    EXPECT_EQ(testsupport::CodeOf([&] { byExtract->ask_expression(&e); }), asked);

    // The limiting entity given is the one stored.
    const tag_t plane = DatumPlane(false);
    extensions.push_back(Orvo::EXTN_DATAFactory::extn_data(part, 0.0, plane, kParms, NULL_TAG));
    tag_t stored = NULL_TAG;
    extensions.back()->get_limiting_entity(&stored);
    EXPECT_EQ(stored, plane);
}

// A value scalar made for the curve goes with the last extension that uses it;
// the user's own scalar stays.
TEST_F(CurveRecords, OnlyAScalarMadeForTheCurveGoesWithItsLastExtension) {
    const tag_t made = Scalar(true), users = Scalar(false);
    EXTN_DATA* first = Extension(made);
    EXTN_DATA* second = Extension(made);
    Delete(extensions, first);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(made));
    Delete(extensions, second);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(made));
    Delete(extensions, Extension(users));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(users));
}

}  // namespace

// A definition made by the factory keeps its attribute defaults whatever it is
// given: no constraints, no support plane, no extensions, not flipped.
TEST_F(CurveRecords, TheFactorysDefinitionKeepsItsDefaults) {
    EXTN_DATA* extension = Extension(NULL_TAG);
    PLANE_DATA* plane = Plane(DatumPlane(false));
    Orvo::CURVE_ABC_parms* made = Orvo::CURVE_ABC_parmsFactory::abc_parms(part, 3, nullptr, plane, extension, true,
                                                                          true);
    ASSERT_NE(made, nullptr);
    int count = -1;
    made->get_constraints(&count, nullptr);
    EXPECT_EQ(count, 0);
    PLANE_DATA* read = plane;
    made->get_plane_data(&read);
    EXPECT_EQ(read, nullptr);
    EXTN_DATA* ends[2] = {extension, extension};
    made->get_extn_data(ends);
    EXPECT_EQ(ends[0], nullptr);
    EXPECT_EQ(ends[1], nullptr);
    EXPECT_FALSE(made->is_arc_flipped());
    OM_delete_object(made);
}

// Records given to the definition are appended after those it has; the list asked
// for holds them all in that order.
TEST_F(CurveRecords, ConstraintsGivenAreAppendedAndListedInOrder) {
    Orvo::CURVE_ABC_parms* made =
        Orvo::CURVE_ABC_parmsFactory::abc_parms(part, 3, nullptr, nullptr, nullptr, true, true);
    ASSERT_NE(made, nullptr);
    const double at[3] = {1, 2, 3}, help[6] = {};
    const int endTypes[2] = {0, 0};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    Orvo::CONSTRAINT* records[3];
    for (auto& r : records)
        r = Orvo::CONSTRAINTFactory::constraint(part, 1, 0.0, point, false, false, 0, help, endTypes, false, nullptr,
                                                NULL_TAG, SO_update_within_modeling);
    made->set_constraints(2, records);
    made->set_constraints(1, records + 2);
    int count = -1;
    Orvo::CONSTRAINT** list = nullptr;
    made->get_constraints(&count, &list);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i], records[i]) << i;
    SM_free(list);
    OM_delete_object(made);
}

// The definition's own records as its operations write and read them: the two
// extension records in their order and the flip flag; an empty slot among the
// constraints is left out of the list and its count, and holds no future data.
TEST_F(CurveRecords, DefinitionRecordsAreWrittenAndRead) {
    Orvo::CURVE_ABC_parms* made =
        Orvo::CURVE_ABC_parmsFactory::abc_parms(part, 3, nullptr, nullptr, nullptr, true, true);
    ASSERT_NE(made, nullptr);
    EXTN_DATA* given[2];
    for (auto& x : given) x = Orvo::EXTN_DATAFactory::extn_data(part, 0.0, NULL_TAG, kParms, NULL_TAG);
    made->set_extn_data(given);
    EXTN_DATA* read[2] = {nullptr, nullptr};
    made->get_extn_data(read);
    EXPECT_EQ(read[0], given[0]);
    EXPECT_EQ(read[1], given[1]);
    made->set_arc_flipped(true);
    EXPECT_TRUE(made->is_arc_flipped());

    const double at[3] = {1, 2, 3}, help[6] = {};
    const int endTypes[2] = {0, 0};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    Orvo::CONSTRAINT* records[2];
    for (auto& r : records)
        r = Orvo::CONSTRAINTFactory::constraint(part, 1, 0.0, point, false, false, 0, help, endTypes, false, nullptr,
                                                NULL_TAG, SO_update_within_modeling);
    made->set_constraints(1, records);
    made->SetConstraintsLength(3);
    made->SetConstraintsElem(2, records[1]);  // the slot between stays empty
    int count = -1;
    Orvo::CONSTRAINT** list = nullptr;
    made->get_constraints(&count, &list);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], records[0]);
    EXPECT_EQ(list[1], records[1]);
    SM_free(list);
    EXPECT_FALSE(made->HasFutureData());
    OM_delete_object(made);
}
