// What differs between the two builds, from the same source: built once against
// `figur_legacy` and once (FIGUR_TEST_CURRENT_BUILD) against `figur`. The routing
// classes are declared moved out of the library's schemas in the current build
// only; the older build ends its start-up with its own step; the older build's
// plane definitions hand inferred planes to its inferred-plane callback; the
// automation classes export the methods each build has, numbered by their places
// among them; the text layout requests carry the version of the text algorithm
// each build writes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bedrock/om_moved.h"
#include "core/build_variant.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/so.h"
#include "frames/PLANE.h"
#include "frames/plane.h"
#include "numera/mtx.h"
#include "solidshape/constr_plane_geometry.h"
#include "solidshape/constr_plane_methods.h"
#include "text/ttg.h"
#include "scriptor/journal.h"
#include "scriptor/property_mapper.h"
#include "scriptor/types.h"

namespace {

#ifdef FIGUR_TEST_CURRENT_BUILD
constexpr bool kOlderBuild = false;
#else
constexpr bool kOlderBuild = true;
#endif

struct Moved {
    const char* schema;
    const char* name;
    const char* routingSchema;
};

const Moved kRoutingClasses[] = {
    {"POINT", "POINT_at_route_pos_parms", "ROUTE_POINT"},      {"POINT", "POINT_at_segment_end_parms", "ROUTE_POINT"},
    {"POINT", "POINT_on_port_align_parms", "ROUTE_POINT"},     {"POINT", "POINT_route_offset_parms", "ROUTE_POINT"},
    {"DIRR", "DIRR_from_port_align_parms", "ROUTE_DIRR"},      {"DIRR", "DIRR_from_port_rotate_parms", "ROUTE_DIRR"},
    {"DIRR", "DIRR_from_segment_end_parms", "ROUTE_DIRR"},     {"SCALAR", "SCALAR_path_length_parms", "ROUTE_SCALAR"},
    {"SCALAR", "SCALAR_port_extension_parms", "ROUTE_SCALAR"}, {"BCURVE", "BCURVE_fixed_length_parms", "ROUTE_BCURVE"},
};

TEST(BuildVariants, TheRoutingClassesAreMovedInTheCurrentBuildOnly) {
    LIBFIGUR_init_zwufun();
    EXPECT_EQ(FIGUR_is_older_build(), kOlderBuild);
    for (const Moved& c : kRoutingClasses) {
        const char* schema = nullptr;
        const char* movedTo = OM_ask_class_moved_to(c.schema, c.name, &schema);
        if (kOlderBuild) {
            EXPECT_EQ(movedTo, nullptr) << c.name << " is declared moved in the older build";
        } else {
            ASSERT_NE(movedTo, nullptr) << c.name << " is not declared moved";
            EXPECT_STREQ(movedTo, c.name);
            EXPECT_STREQ(schema, c.routingSchema) << c.name;
        }
    }
}

TEST(BuildVariants, OnlyTheOlderBuildEndsItsStartUpWithItsOwnStep) {
    const std::vector<const char*>& steps = LIBFIGUR_ask_startup_steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(std::string(steps.back()) == "LEGACY_init_module", kOlderBuild);
    // The current build does not carry the step anywhere, whatever its last step is.
    const auto legacySteps = std::count_if(steps.begin(), steps.end(),
                                           [](const char* step) { return std::string(step) == "LEGACY_init_module"; });
    EXPECT_EQ(legacySteps, kOlderBuild ? 1 : 0);
}

// An inferred plane (method Inferred) through three points whose flip is set. The older
// build's callback solves without the flip and then reverses the plane keeping
// its X axis (Y = Z x X); the current build's solver reverses the normal and
// builds the axes about it. The points make a tilted plane, for which the two
// reversals give different X axes.
TEST(BuildVariants, TheOlderBuildStampsTheFirstTextAlgorithmVersion) {
    LIBFIGUR_init_zwufun();
    TTG_update_data_t data;
    TTG_init_update_data(&data);
    EXPECT_EQ(data.algorithm_version, kOlderBuild ? 1 : 2);
}

TEST(BuildVariants, TheOlderBuildReversesInferredPlanesKeepingTheirXAxis) {
    LIBFIGUR_init_zwufun();
    const std::string path = std::string(::testing::TempDir()) + (kOlderBuild ? "older" : "current") + "_inferred.prt";
    std::remove(path.c_str());
    const tag_t part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
    CONTEXT_set_work_part(part);
    tag_t points[3];
    const double at[3][3] = {{0, 0, 0}, {1, 0, -1}, {0, 1, -1}};
    for (int i = 0; i < 3; ++i) ES_create_point_in_part(part, at[i], &points[i]);
    auto solved = [&](bool flip) {
        const tag_t plane = OM_ask_object_tag(
            Orvo::PLANEFactory::from_point_and_direction(part, {0, 0, 0}, {0, 0, 1}, SO_update_within_modeling));
        CONSTR_MNGMT_data_t record;
        PLANE__ask_data(plane, &record);
        CONSTR_MNGMT_plane_set_geometry(&record, 3, points);
        record.method_type = CONSTR_METHOD_INFERRED;
        record.flip = flip ? 1 : 0;
        PLANE__set_data(plane, &record);
        SO_update_called_from_replace(plane, SO_update_within_modeling);
        PLANE__ask_data(plane, &record);
        return record;
    };
    const CONSTR_MNGMT_data_t plain = solved(false), flipped = solved(true);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(flipped.normal[i], -plain.normal[i], 1e-12) << i;
    MTX3_s aboutReversed{};
    const double reversed[3] = {-plain.normal[0], -plain.normal[1], -plain.normal[2]};
    ASSERT_TRUE(MTX3_init_z(reversed, &aboutReversed));
    // The two reversals differ for this plane.
    ASSERT_GT(std::abs(aboutReversed.m[0] - plain.matrix[0]) + std::abs(aboutReversed.m[1] - plain.matrix[1]) +
                  std::abs(aboutReversed.m[2] - plain.matrix[2]),
              1e-6);
    const double* x = kOlderBuild ? plain.matrix : aboutReversed.m;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(flipped.matrix[i], x[i], 1e-12) << i;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(flipped.matrix[6 + i], flipped.normal[i], 1e-12) << i;
    PART_close(part);
    std::remove(path.c_str());
}

// The exports of the automation classes, asked of the build's library itself,
// whatever else the test loads.
TEST(BuildVariants, EachBuildExportsItsOwnAutomationMethods) {
    const char* name = kOlderBuild ? "libfigur_legacy.so" : "libfigur.so";
    void* library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << name;
    struct Export {
        const char* name;
        bool current, older;
    };
    const Export exports[] = {
        // Points: 17 collection methods in the older build, numbered among themselves.
        {"X4JA_POINT_COLLECTION_create_point_on_curve", true, false},
        {"X3JA_POINT_COLLECTION_create_point_on_curve", false, true},
        {"X3JA_POINT_COLLECTION_create_point_view_two_curves", true, false},
        {"X16JA_POINT_COLLECTION_create_point_between_two_points", false, true},
        {"XJA_POINT_COLLECTION_find_object", true, true},
        {"XJA_POINT_COLLECTION_DeletePoint", true, false},
        {"XJA_POINT_set_point_on_curve_t_parameter_fixed", true, true},
        {"XJA_POINT_get_is_reference", true, false},
        // Frames: 20 collection methods.
        {"X7JA_XFORM_COLLECTION_create_xform_by_offset_from_csys", true, false},
        {"X6JA_XFORM_COLLECTION_create_xform_by_offset_from_csys", false, true},
        {"X8JA_XFORM_COLLECTION_create_xform_by_two_vectors", false, true},
        {"XJA_XFORM_COLLECTION_create_xform_with_reverse_normal", true, true},
        {"XJA_XFORM_COLLECTION_create_xform_with_view", true, false},
        {"XJA_XFORM_COLLECTION_create_xform_distance_direction", true, false},
        // Directions: 19 overloads, the planar one under its older name.
        {"X7JA_DIRECTION_COLLECTION_create_direction_base_plane", true, false},
        {"X6JA_DIRECTION_COLLECTION_create_direction_datum_plane", false, true},
        {"X22JA_DIRECTION_COLLECTION_create_direction_two_directions", true, false},
        {"X18JA_DIRECTION_COLLECTION_create_direction_two_directions", false, true},
        {"X24JA_DIRECTION_COLLECTION_create_direction_face_at_point", true, false},
        // Scalars, offsets, maths.
        {"XJA_SCALAR_COLLECTION_create_scalar_reciprocal_value", true, false},
        {"XJA_SCALAR_COLLECTION_create_scalar_expression", true, true},
        {"X7JA_OFFSET_COLLECTION_create_curvature_at_point", true, false},
        {"X7JA_OFFSET_COLLECTION_create_curvature_derivative", false, true},
        {"X16JA_OFFSET_COLLECTION_create_offset_extract", true, false},
        {"X12JA_OFFSET_COLLECTION_create_offset_extract", false, true},
        {"XJA_MATH_UTILS_orthonormalize", true, true},
        {"X1JA_MATH_UTILS_multiply_matrix_and_vector", true, false},
        // Planes.
        {"XJA_PLANE_get_matrix", true, false},
        {"XJA_PLANE_set_frenet_subtype", true, false},
        {"XJA_PLANE_set_offset_expression", true, false},
        {"XJA_PLANE_get_reverse_side", true, true},
        {"XJA_PLANE_copy_so_plane", true, true},
        {"XJA_PLANE_destroy_plane", true, false},
        {"XJA_IBasePlane_force_load", true, false},
        // Curves: 12 creators of the curve collection, two of the line collection,
        // no infinite lines.
        {"X13JA_CURVES_create_hyperbola", true, false},
        {"X11JA_CURVES_create_hyperbola", false, true},
        {"X0JA_CURVES_create_line", true, true},
        {"XJA_CURVES_create_virtual_blend_curve", true, false},
        {"XJA_LINE_create_face_axis", true, true},
        {"XJA_LINE_create_face_axis_no_extension", true, false},
        {"XJA_InfiniteLineCollection_enumerate", true, false},
        {"XJA_InfiniteLine_force_load", true, false},
        {"XJA_LineCollection_enumerate", true, true},
    };
    for (const Export& e : exports)
        EXPECT_EQ(dlsym(library, e.name) != nullptr, kOlderBuild ? e.older : e.current) << e.name;
    dlclose(library);
}

// The types each build registers with the automation manager: the older build has
// no "IBasePlane" (its datum planes do not add it, its "IPlane" is based on
// "IQVObject"), its plane methods end with Fixed, its replay tables hold its own
// methods, the find-object methods with 8-bit identifiers, and it has no property
// owners.
TEST(BuildVariants, EachBuildRegistersItsOwnAutomationTypes) {
    using namespace Orvo::SCRIPTOR;
    for (const char* file : {"DatumPlane", "IPlane", "PlaneTypes"}) FileInitializer::Initialize(file);
    if (!kOlderBuild) FileInitializer::Initialize("IBasePlane");  // a file the older build has not
    const std::vector<std::string> interfaces = InterfacesOf(FindClass("DatumPlane"));
    EXPECT_EQ(std::count(interfaces.begin(), interfaces.end(), "IBasePlane"), kOlderBuild ? 0 : 1);
    EXPECT_EQ(interfaces.size(), kOlderBuild ? 3u : 4u);
    EXPECT_STREQ(SuperclassName(FindClass("IPlane")), kOlderBuild ? "IQVObject" : "IBasePlane");
    SCRIPTOR_type_class_s* basePlane = FindClass("IBasePlane");
    EXPECT_EQ(basePlane != nullptr && IsClassCreated(basePlane), !kOlderBuild);
    const auto methods = EnumMembers(FindEnum("PlaneTypes.MethodType"));
    ASSERT_FALSE(methods.empty());
    EXPECT_EQ(methods.back().second, kOlderBuild ? 38 : 40);
    EXPECT_EQ(methods.back().first, kOlderBuild ? "Fixed" : "Constructed");

    struct Declared {
        const char* className;
        const char* name;
        const char* signature;
        bool current, older;
    };
    const Declared declared[] = {
        {"PointCollection", "FindObject", "in journalIdentifier utf8,result found tag Point", true, false},
        {"PointCollection", "FindObject", "in journalIdentifier string,result found tag Point", false, true},
        {"QVMatrixCollection", "FindObject", "in sid string,result matrix tag QVMatrix", false, true},
        {"ScalarCollection", "CreateScalarReciprocalValue",
         "in scalar tag Scalar,in dimensionality enum Scalar.DimensionalityType,in update enum "
         "SmartObject.UpdateOption,result outscalar tag Scalar",
         true, false},
        {"ScalarCollection", "CreateScalarExpression",
         "in expression tag Expression,in dimensionality enum Scalar.DimensionalityType,in update enum "
         "SmartObject.UpdateOption,result scalar tag Scalar",
         true, true},
    };
    for (const Declared& d : declared)
        EXPECT_EQ(FindReplayCallback(d.className, CallKind::Method, d.name, d.signature) != nullptr,
                  kOlderBuild ? d.older : d.current)
            << d.className << " " << d.name;

    // Properties by name: the current build's classes only (a class without an owner
    // of its own has the host's).
    const auto* hostOwner = PropertyMapper::GetPropertyOwner("NoSuchClass");
    for (const char* name : {"Point", "Plane", "Scalar", "DatumPlane"})
        EXPECT_EQ(PropertyMapper::GetPropertyOwner(name) != hostOwner, !kOlderBuild) << name;
}

}  // namespace
