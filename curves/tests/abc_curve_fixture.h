// The fixture of the constraint-defined line and arc tests: a library part
// with points, planes and scalars, constraint-defined curves made from their
// definitions, and the checks of their geometry and of a failing update.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bedrock/om_undo.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "curves/ABC.h"
#include "curves/abc_curve.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "curves/line_services.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/sketch.h"
#include "points/point.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/paths.h"
#include "timeline/feature_versions.h"
#include "timeline/refs.h"

namespace abccurvefixture {

using Orvo::CURVE_ABC_parms;
using Orvo::Math::Point3;

class AbcCurves : public testsupport::LibraryPartTest {
protected:
    void SetUp() override {
        LibraryPartTest::SetUp();
        ABC_init_recipe_data(&recipe);
        ABC_common_init_recipe_data(&recipe, part);
    }
    void TearDown() override {
        ABC_clean_recipe_data(&recipe);
        UPDATE_clear_log();
        LibraryPartTest::TearDown();
    }
    tag_t Point(Point3 p) {
        tag_t t = NULL_TAG;
        ES_create_point_in_part(part, p.data(), &t);
        return t;
    }
    void Move(tag_t point, Point3 p) {
        POINT_set_coordinates(point, p);
        UPDATE_log_entity_changed(point);
    }
    // The recipe made afresh, for the next case of a table.
    void ResetRecipe() {
        ABC_clean_recipe_data(&recipe);
        ABC_init_recipe_data(&recipe);
    }
    // A fresh recipe of the kind (and end types) on the plane z = 0.
    void FreshRecipeOnXy(decltype(CURVE_ABC_create_data_s::kind) kind) {
        ResetRecipe();
        CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
        recipe.kind = kind;
    }
    void FreshRecipeOnXy(decltype(CURVE_ABC_create_data_s::kind) kind, decltype(CURVE_ABC_create_data_s::end_type_mode) mode) {
        FreshRecipeOnXy(kind);
        recipe.end_type_mode = mode;
    }
    // An end extended by a value given as a number only (no expression text).
    static void ExtendByValue(CURVE_ABC_extension_s& end, double value) {
        end.kind = ABC_EXTEND_BY_VALUE;
        end.value = value;
        ABC_set_text(end.exp_text, "");
    }
    void Add(int type, tag_t geometry, int end, double value = 0) {
        CURVE_ABC_add_constraints(recipe.constraints, type, geometry, value, end, 0);
    }
    // A line from a to b whose end extends by the value (given as a number only).
    tag_t TwoPointLine(tag_t a, tag_t b, double endValue) {
        recipe.kind = ABC_KIND_LINE;
        recipe.end_type_mode = ABC_END_TYPES_LINE;
        Add(ABC_CON_POINT, a, ABC_END_START);
        Add(ABC_CON_POINT, b, ABC_END_END);
        ExtendByValue(recipe.end, endValue);
        return CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    }
    tag_t XyPlane(double z) {
        MTX3_s m;
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        MTX3_init(x, y, &m);
        return DPLANE_create_doubles(part, SO_update_within_modeling, Point3{0, 0, z}, m);
    }
    // An arc of radius 1 through (0, 1, 0) on the plane z = 0, which the solver
    // starts from the stored arc about the origin from angle 0 to `end`.
    tag_t UnitArcFrom(double end) {
        recipe.kind = ABC_KIND_ARC;
        CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
        const double record[6] = {0, 0, 0, 0, end, 1};  // centre, start and end angle, radius
        std::copy(record, record + 6, recipe.data);
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, recipe.matrix);
        Add(ABC_CON_POINT, Point({0, 1, 0}), 2);
        Add(ABC_CON_LENGTH, NULL_TAG, 1, 1.0);
        return CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    }
    static CURVE_ABC_parms* Parms(tag_t curve) { return static_cast<CURVE_ABC_parms*>(SO_ask_parms(curve)); }
    // The arc's point at the angle, absolute.
    static Point3 ArcAt(tag_t arc, double angle) {
        double r[6], m[9];
        ES_ask_data_of_arc(arc, r);
        ES_ask_matrix_values_of_entity(arc, m);
        const double l[3] = {r[2] + r[5] * std::cos(angle), r[3] + r[5] * std::sin(angle), r[4]};
        Point3 p;
        for (int k = 0; k < 3; ++k) p.data()[k] = m[k] * l[0] + m[3 + k] * l[1] + m[6 + k] * l[2];
        return p;
    }
    static double Gap(Point3 a, Point3 b) { return Orvo::Math::Distance(a.data(), b.data()); }
    static void ExpectUpdateFailsRaising(int code) {
        const std::string log = testsupport::LogAt(1, [] { EXPECT_EQ(UPDATE_do_update(), 1); });
        EXPECT_NE(log.find("its definition raised " + std::to_string(code) + ":"), std::string::npos) << log;
        UPDATE_clear_log();
    }

    CURVE_ABC_create_data_s recipe;
};

}  // namespace abccurvefixture
