// The collection methods of routing-driven objects in the current build: the
// direction along a port, the points at a route position, at a stock offset and
// on an extracted port are made by the routing application's module root, with
// the collection's arguments; without a routing application, or when it makes
// nothing, they fail with a null result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/ja_direction_collection.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docu/routing.h"
#include "frames/dirr.h"
#include "scalars/scalar.h"
#include "testsupport/automation.h"
#include "testsupport/expect.h"

namespace {

// Checks how the direction and point collections hand work to a registered routing module root. A
// RoutingApplication is registered with the part module, a collection function is called, and the
// test compares the last entry in the application's call log with the arguments it passed. The
// fake's fields choose the outcome: whether it makes objects, which extracted port it finds and
// with what status. The root is global state, so it must be registered before the calls and is
// cleared after each test.
constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;
constexpr auto kAfter = JA_SMART_OBJECT_update_option_AfterModeling;

// A routing application that records each call and makes a plain direction or
// point; with `makes` false it makes nothing.
struct RoutingApplication : Orvo::Routing::ModuleRoot {
    bool makes = true;
    // Handed out by FindExtractedPort whatever findStatus says, so a test can pair a found port
    // with a failing status, or no port with success.
    tag_t extracted = NULL_TAG;
    int findStatus = 0;
    std::vector<std::string> calls;

    bool IsGuideCurve(tag_t) const override { return false; }
    // Puts a space before each value, so {5, 0} gives " 5 0". The tests build their expected
    // entries with the same function, which keeps both sides in one format.
    static std::string Args(std::initializer_list<long> values) {
        std::string text;
        for (long v : values) text += " " + std::to_string(v);
        return text;
    }
    // The position is fixed and takes nothing from the arguments; the tests check only that a
    // point came back and what was logged.
    tag_t NewPoint(tag_t part) const {
        if (!makes) return NULL_TAG;
        const double at[3] = {1, 2, 3};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, at, &point);
        return point;
    }
    tag_t CreateDirectionFromPortAlign(tag_t part, int option, tag_t port, bool reverse) override {
        // Logged before the check of makes, so a call that yields nothing still leaves its entry.
        // The flag reverse is logged as 1 or 0.
        calls.push_back("direction" + Args({static_cast<long>(part), option, static_cast<long>(port), reverse}));
        if (!makes) return NULL_TAG;
        // The reverse flag shows in the result as well as in the log: Z is -1 when it is set and 1
        // otherwise.
        return DIRR_create_doubles(part, static_cast<SO_update_option_t>(option), {0, 0, 0},
                                   {0, 0, reverse ? -1.0 : 1.0});
    }
    tag_t CreatePointAtRoutePosition(tag_t part, int option, tag_t position, tag_t xform) override {
        calls.push_back("route position" +
                        Args({static_cast<long>(part), option, static_cast<long>(position), static_cast<long>(xform)}));
        return NewPoint(part);
    }
    tag_t CreateStockOffsetPoint(tag_t part, int option, tag_t base, tag_t direction, const char* text) override {
        calls.push_back("stock offset" +
                        Args({static_cast<long>(part), option, static_cast<long>(base), static_cast<long>(direction)}) +
                        " " + text);
        return NewPoint(part);
    }
    int FindExtractedPort(tag_t port, tag_t* found) override {
        calls.push_back("find" + Args({static_cast<long>(port)}));
        *found = extracted;
        return findStatus;
    }
    tag_t CreatePointOnExtractedPortAlign(tag_t part, int option, tag_t port, tag_t distance) override {
        calls.push_back("extracted port" +
                        Args({static_cast<long>(part), option, static_cast<long>(port), static_cast<long>(distance)}));
        return NewPoint(part);
    }
};

class RoutingAutomation : public testsupport::AutomationTest {
protected:
    void TearDown() override {
        // The registered application is a local of the test body and is already destroyed here.
        // Clearing the pointer first keeps the base class's teardown from running with a dangling
        // root.
        Orvo::Part::SetRoutingModuleRoot(nullptr);
        testsupport::AutomationTest::TearDown();
    }
    // Makes a point to stand for a port, position or base. The fake only logs the tags of these,
    // so their kind does not matter to it.
    tag_t Object(double x) {
        const double at[3] = {x, 0, 0};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, at, &point);
        return point;
    }
};

TEST_F(RoutingAutomation, TheRoutingApplicationMakesTheObjectsWithTheCollectionsArguments) {
    RoutingApplication routing;
    Orvo::Part::SetRoutingModuleRoot(&routing);
    const tag_t port = Object(1), position = Object(2), base = Object(3);
    const tag_t distance = SCALAR_create_double(part, SO_update_within_modeling, 4.0, 0);
    const long p = static_cast<long>(part);
    tag_t made = NULL_TAG;

    // Uses the after-modeling option and a set reverse flag, unlike the calls below, so a fixed
    // option or a dropped flag would show up.
    ASSERT_EQ(X21JA_DIRECTION_COLLECTION_create_direction_from_port_align(part, port, 1, kAfter, &made), 0);
    testsupport::ExpectNear3(DIRR_ask_direction(made), 0, 0, -1, 0.0);
    EXPECT_EQ(routing.calls.back(), "direction" + RoutingApplication::Args({p, kAfter, static_cast<long>(port), 1}));

    ASSERT_EQ(X17JA_POINT_COLLECTION_create_point_at_route_position(part, position, NULL_TAG, kWithin, &made), 0);
    EXPECT_NE(made, NULL_TAG);
    // The null transform passed above is logged as the final 0.
    EXPECT_EQ(routing.calls.back(),
              "route position" + RoutingApplication::Args({p, kWithin, static_cast<long>(position), 0}));

    const tag_t direction = DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    ASSERT_EQ(XJA_POINT_COLLECTION_create_stock_offset_point(part, base, direction, "2*d", kWithin, &made), 0);
    EXPECT_NE(made, NULL_TAG);
    // The part expected here is the one PART_ask_rm_part_of_part gives for the part, whereas the
    // other entries expect the part as passed.
    EXPECT_EQ(routing.calls.back(),
              "stock offset" +
                  RoutingApplication::Args({static_cast<long>(PART_ask_rm_part_of_part(part)), kWithin,
                                            static_cast<long>(base), static_cast<long>(direction)}) +
                  " 2*d");

    // The extracted port first, with update protection asked for whatever comes:
    // none answers the application's status, nothing made; none with a status of
    // success is the application making nothing.
    UPDATE_log_entity_changed(distance);
    ASSERT_EQ(UPDATE_do_update(), 0);  // ends the protection the calls above asked for
    routing.findStatus = 7;
    // A non-null start value, so that the null found afterwards proves the call wrote its result.
    made = 77;
    EXPECT_EQ(XJA_POINT_COLLECTION_create_point_on_port_extract_align(part, kWithin, port, distance, &made), 7);
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_EQ(testsupport::UpdateProtectionName(), "JAX_POINT_COLLECTION_create_point_on_port_extract_align");
    // The search is still the last entry, so creation was not attempted after it found no port.
    EXPECT_EQ(routing.calls.back(), "find" + RoutingApplication::Args({static_cast<long>(port)}));
    routing.findStatus = 0;
    made = 77;
    EXPECT_EQ(XJA_POINT_COLLECTION_create_point_on_port_extract_align(part, kWithin, port, distance, &made),
              JA_ERR_GENERAL);
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_EQ(routing.calls.back(), "find" + RoutingApplication::Args({static_cast<long>(port)}));
    // A different object from port, so the entry below shows that creation receives the found port
    // and not the one passed in.
    routing.extracted = Object(5);
    ASSERT_EQ(XJA_POINT_COLLECTION_create_point_on_port_extract_align(part, kWithin, port, distance, &made), 0);
    EXPECT_NE(made, NULL_TAG);
    EXPECT_EQ(routing.calls.back(),
              "extracted port" + RoutingApplication::Args(
                                     {p, kWithin, static_cast<long>(routing.extracted), static_cast<long>(distance)}));
    // A port found with a status other than success: the point is still made on
    // it, and the status is the answer.
    routing.findStatus = 7;
    made = NULL_TAG;
    EXPECT_EQ(XJA_POINT_COLLECTION_create_point_on_port_extract_align(part, kWithin, port, distance, &made), 7);
    EXPECT_NE(made, NULL_TAG);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // entry begins with the text.
    EXPECT_EQ(routing.calls.back().rfind("extracted port", 0), 0u) << routing.calls.back();
}

// No routing application, or one that makes nothing: 3520001 and a null result.
TEST_F(RoutingAutomation, WithoutARoutingApplicationNothingIsMade) {
    RoutingApplication routing;
    routing.makes = false;
    // With a port to find, the extracted port case gets past the search in the second round and
    // fails only because nothing is made.
    routing.extracted = Object(9);
    const tag_t port = Object(1);
    // Both casts give the braced list a single element type, which the loop needs to deduce it.
    // The first round has no root, the second one that makes nothing.
    for (Orvo::Routing::ModuleRoot* root :
         {static_cast<Orvo::Routing::ModuleRoot*>(nullptr), static_cast<Orvo::Routing::ModuleRoot*>(&routing)}) {
        Orvo::Part::SetRoutingModuleRoot(root);
        // Wraps the four functions, whose parameters differ, in one signature taking only the
        // result pointer, so a single loop can check them all.
        const std::vector<std::pair<const char*, std::function<int(tag_t*)>>> calls = {
            {"direction",
             [&](tag_t* o) {
                 return X21JA_DIRECTION_COLLECTION_create_direction_from_port_align(part, port, 0, kWithin, o);
             }},
            {"route position",
             [&](tag_t* o) {
                 return X17JA_POINT_COLLECTION_create_point_at_route_position(part, port, 0, kWithin, o);
             }},
            {"stock offset",
             [&](tag_t* o) { return XJA_POINT_COLLECTION_create_stock_offset_point(part, port, 0, "1", kWithin, o); }},
            {"extracted port",
             [&](tag_t* o) {
                 return XJA_POINT_COLLECTION_create_point_on_port_extract_align(part, kWithin, port, 0, o);
             }},
        };
        for (const auto& [name, call] : calls) {
            // Reset for each case, so a null left by the previous call cannot pass for this one's
            // result.
            tag_t made = 77;
            EXPECT_EQ(call(&made), JA_ERR_GENERAL) << name << (root ? " (makes nothing)" : " (no application)");
            EXPECT_EQ(made, NULL_TAG) << name;
        }
    }
}

}  // namespace
