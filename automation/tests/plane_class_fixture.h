// The fixture of the IPlane and Plane tests: a scratch part of the started
// library, plain points, a line and a section of it, planes without definition, through three points and at a
// distance from another (solved), and the record, object and defining objects of
// a plane.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "automation/ja_iplane.h"
#include "automation/ja_plane_collection.h"
#include "bedrock/memory.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/exp.h"
#include "docu/update.h"
#include "docusolid/section.h"
#include "frames/PLANE.h"
#include "frames/plane.h"
#include "testsupport/automation.h"

class PlaneClass : public testsupport::AutomationTest {
protected:
    static constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;
    // "No plane", and a write the plane's definition does not allow.
    static constexpr int kNoPlane = 674481;
    static constexpr int kAssociativeWrite = 674937;

    tag_t Point(double x, double y, double z) {
        const double at[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, at, &point);
        return point;
    }
    // The line from (0, 0, 0) to (10, 0, 0), and a section of curves of it
    // started at its start.
    tag_t Line() {
        const double ends[6] = {0, 0, 0, 10, 0, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        return line;
    }
    static tag_t Section(tag_t line) {
        SC_section_data_s rule;
        SC_init_section_data(SC_RULE_CURVES, line, false, 0.01, 0.01, 0.5, &rule);
        const double start[3] = {0, 0, 0}, along[3] = {1, 0, 0};
        tag_t section = NULL_TAG;
        EXPECT_EQ(SC_create_section(line, 1, &rule, line, start, along, false, &section), 0);
        return section;
    }
    tag_t Fixed(const Orvo::Math::Point3& at, const Orvo::Math::Vector3& along) {
        tag_t plane = NULL_TAG;
        EXPECT_EQ(X0JA_PLANE_COLLECTION_create_plane(part, &at, &along, kWithin, &plane), 0);
        return plane;
    }
    tag_t ThreePoints(double z, bool flip = false) {
        const tag_t p[3] = {Point(0, 0, z), Point(1, 0, z), Point(0, 1, z)};
        const Orvo::Math::Point3 o{0, 0, 0};
        const Orvo::Math::Vector3 n{0, 0, 1};
        tag_t plane = NULL_TAG;
        EXPECT_EQ(
            X2JA_PLANE_COLLECTION_create_plane(part, JA_PLANE_method_type_ThreePoints, JA_PLANE_alternate_type_One, &o,
                                               &n, nullptr, flip, false, 3, p, &plane),
            0);
        return plane;
    }
    // A plane at `distance` along the normal of a plane through the origin
    // normal to Z (a distance constraint by value).
    tag_t AtDistance(double distance) {
        const tag_t base = Fixed({0, 0, 0}, {0, 0, 1});
        const Orvo::Math::Point3 o{0, 0, 0};
        const Orvo::Math::Vector3 n{0, 0, 1};
        tag_t plane = NULL_TAG;
        EXPECT_EQ(X2JA_PLANE_COLLECTION_create_plane(part, JA_PLANE_method_type_Distance, JA_PLANE_alternate_type_One,
                                                     &o, &n, nullptr, false, false, 1, &base, &plane),
                  0);
        CONSTR_MNGMT_data_t data = Record(plane);
        data.constraints[0].kind = CONSTR_KIND_DISTANCE;
        data.constraints[0].value = distance;
        data.constraints[0].exp = EXP_create_system_exp_tag(part, std::to_string(distance).c_str());
        PLANE__set_data(plane, &data);
        return Updated(plane);
    }
    static tag_t Updated(tag_t plane) {
        UPDATE_log_entity_to_update(plane);
        EXPECT_EQ(UPDATE_do_update(), 0);
        return plane;
    }
    static CONSTR_MNGMT_data_t Record(tag_t plane) {
        CONSTR_MNGMT_data_t data;
        PLANE__ask_data(plane, &data);
        return data;
    }
    static Orvo::PLANE& Object(tag_t plane) { return *static_cast<Orvo::PLANE*>(TAG_ask_pointer_of_tag(plane)); }
    static std::vector<tag_t> Geometry(tag_t plane) {
        int count = -1;
        tag_t* tags = nullptr;
        EXPECT_EQ(XJA_PLANE_get_geometry(plane, &count, &tags), 0);
        std::vector<tag_t> out(tags, tags + std::max(count, 0));
        SM_free(tags);
        return out;
    }
};
