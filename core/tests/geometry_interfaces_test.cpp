// Kind conversions of the geometry query interfaces, the corners of a min/max
// box, and the two switches for the use of the interfaces with solids.
#include <gtest/gtest.h>

#include <cstdlib>

#include "bedrock/error.h"
#include "core/geometry_interfaces.h"
#include "sitedefs/cd_light_weight.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"

using namespace Orvo::Geometry;

namespace {

TEST(GeometryInterfaceKinds, CurveKindsAndKernelClassesMapBothWays) {
    struct Row {
        int kind;
        int tkClass;  // 2002 for a kind without a kernel class
        int kindBack;
        int form;
    };
    const Row rows[] = {
        {0, 3001, 0, 2}, {1, 3002, 1, 3}, {2, 3003, 2, 4}, {3, 3004, 3, 5},  {4, 3005, 4, 6},
        {5, 3006, 5, 7}, {7, 3007, 7, 8}, {8, 3008, 8, 9}, {9, 3009, 9, 10},
    };
    for (const Row& r : rows) {
        const auto kind = static_cast<ICurve::CurveType>(r.kind);
        EXPECT_EQ(InterfaceUtils::ConvertICurveTypeToTkClass(kind), r.tkClass) << r.kind;
        EXPECT_EQ(InterfaceUtils::ConvertTkClassToICurveType(r.tkClass), r.kindBack) << r.kind;
        EXPECT_EQ(InterfaceUtils::ConvertICurveTypeToQvFormType(kind), r.form) << r.kind;
    }
    // No kernel class: the procedural curve (6) and anything outside the table.
    for (int kind : {6, 10, -1, 11})
        EXPECT_EQ(InterfaceUtils::ConvertICurveTypeToQvFormType(ICurve::CurveType(kind)), 1);
    for (int tkClass : {2002, 3000, 3010, 0}) EXPECT_EQ(InterfaceUtils::ConvertTkClassToICurveType(tkClass), 10);
}

TEST(GeometryInterfaceKinds, ProceduralCurveHasNoKernelClassAndFailsTheAssertionWhenChecking) {
    {
        testsupport::CheckingLevel off(0);
        EXPECT_EQ(InterfaceUtils::ConvertICurveTypeToTkClass(ICurve::kProcedural), 2002);
        EXPECT_EQ(InterfaceUtils::ConvertICurveTypeToTkClass(ICurve::kNoInterfaceKind), 2002);
    }
    testsupport::CheckingLevel on(1);
    const std::string text = testsupport::RaisedText(
        Orvo::Error::kAssertionFailedCode, [] { InterfaceUtils::ConvertICurveTypeToTkClass(ICurve::kProcedural); });
    EXPECT_NE(text.find("false"), std::string::npos) << text;
    // The assertion names its own source and line.
    try {
        InterfaceUtils::ConvertICurveTypeToTkClass(ICurve::kProcedural);
        ADD_FAILURE() << "no assertion";
    } catch (const Orvo::Error::Exception& e) {
        EXPECT_STREQ(e.File(), "Geometry_InterfaceUtils");
        EXPECT_EQ(e.Line(), 203);
    }
}

TEST(GeometryInterfaceKinds, SurfaceKindsAndKernelClassesMapOneToOne) {
    for (int kind = 1; kind <= 11; ++kind) {
        const auto type = static_cast<ISurface::SurfaceType>(kind);
        EXPECT_EQ(InterfaceUtils::ConvertISurfaceTypeToTkClass(type), 4000 + kind);
        EXPECT_EQ(InterfaceUtils::ConvertTkClassToISurfaceType(4000 + kind), kind);
        EXPECT_EQ(InterfaceUtils::ConvertISurfaceTypeToQvFormType(type), 20 + kind);
    }
    for (int kind : {0, 12, -1}) {
        const auto type = static_cast<ISurface::SurfaceType>(kind);
        EXPECT_EQ(InterfaceUtils::ConvertISurfaceTypeToTkClass(type), 2003);
        EXPECT_EQ(InterfaceUtils::ConvertISurfaceTypeToQvFormType(type), 20);
    }
    for (int tkClass : {2003, 4000, 4012, 3005}) EXPECT_EQ(InterfaceUtils::ConvertTkClassToISurfaceType(tkClass), 0);
}

TEST(GeometryInterfaceKinds, BoxCornersComeFromMinThenMaxLayoutWithXSlowestAndMaximumFirst) {
    // (min x, min y, min z, max x, max y, max z): not BOX3_s's (min x, max x, ...).
    const double box[6] = {1, 2, 3, 10, 20, 30};
    Point3 corners[8];
    InterfaceUtils::GetBoxCornersFromMinMax(box, corners);
    const double expected[8][3] = {{10, 20, 30}, {10, 20, 3}, {10, 2, 30}, {10, 2, 3},
                                   {1, 20, 30},  {1, 20, 3},  {1, 2, 30},  {1, 2, 3}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i].x, expected[i][0]) << i;
        EXPECT_EQ(corners[i].y, expected[i][1]) << i;
        EXPECT_EQ(corners[i].z, expected[i][2]) << i;
    }
}

// The environment is looked at once per process, so this test owns both
// variables: nothing else in this program asks the switches.
TEST(GeometryInterfaceSwitches, EnvironmentIsReadOnceAndTheCustomerDefaultWinsOnEveryCall) {
    setenv("KVTR_ALLOW_GEOM_INTERFACES_IN_APPS", "0", 1);
    setenv("KVTR_ALLOW_GEOM_INTERFACES_FOR_SOLIDS_AUTOTEST", "1", 1);
    EXPECT_FALSE(UseInterfacesForSolidsInAssociativeApps());
    EXPECT_TRUE(UseInterfacesForSolidsInAutoTests());

    setenv("KVTR_ALLOW_GEOM_INTERFACES_IN_APPS", "1", 1);
    unsetenv("KVTR_ALLOW_GEOM_INTERFACES_FOR_SOLIDS_AUTOTEST");
    EXPECT_FALSE(UseInterfacesForSolidsInAssociativeApps());
    EXPECT_TRUE(UseInterfacesForSolidsInAutoTests());

    SITEDEFS_set_QV75_light_weight_enabled(true);
    EXPECT_TRUE(UseInterfacesForSolidsInAssociativeApps());
    SITEDEFS_set_QV75_light_weight_enabled(false);
    EXPECT_FALSE(UseInterfacesForSolidsInAssociativeApps());
    unsetenv("KVTR_ALLOW_GEOM_INTERFACES_IN_APPS");
}

// The variable is read at the first call even when the customer default answers
// that call. In a fresh process, so that the first call is this one.
TEST(GeometryInterfaceSwitches, TheFirstCallReadsTheEnvironmentEvenWhenTheCustomerDefaultAnswers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SITEDEFS_set_QV75_light_weight_enabled(true);
            setenv("KVTR_ALLOW_GEOM_INTERFACES_IN_APPS", "0", 1);
            const bool first = UseInterfacesForSolidsInAssociativeApps();
            setenv("KVTR_ALLOW_GEOM_INTERFACES_IN_APPS", "1", 1);
            SITEDEFS_set_QV75_light_weight_enabled(false);
            const bool later = UseInterfacesForSolidsInAssociativeApps();
            std::exit(first && !later ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
