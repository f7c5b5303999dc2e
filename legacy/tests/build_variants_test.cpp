// What differs between the two builds, from the same source: built once against
// `figur_legacy` and once (FIGUR_TEST_CURRENT_BUILD) against `figur`. The routing
// classes are declared moved out of the library's schemas in the current build
// only; the older build ends its start-up with its own step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bedrock/om_moved.h"
#include "core/build_variant.h"
#include "core/startup.h"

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

}  // namespace
