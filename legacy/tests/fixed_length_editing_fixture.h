// The fixture of the fixed-length spline editing and conversion tests: splines
// through route points along x with a slack hanging in -z, their route read back,
// and, for the conversion of general splines, ports facing each other, points on
// their alignments and general splines with point conditions.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "bedrock/om.h"
#include "bodydata/undo.h"
#include "bedrock/om_cast.h"
#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/so.h"
#include "legacy/fixed_length_editing.h"
#include "legacy/fixed_length_spline.h"
#include "piping/route_settings.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "splines/bcurve_thru_points.h"
#include "instances/assy_work_occ.h"
#include "testsupport/curves.h"
#include "testsupport/general_splines.h"
#include "testsupport/occurrences.h"
#include "xforms/assy_context_xform.h"
#include "testsupport/memory.h"
#include "testsupport/records.h"
#include "docutools/bcurve_entities.h"
#include "core/entity_types.h"
#include "testsupport/entities.h"
#include "legacy/older_build_classes.h"
#include "legacy/routing_definitions.h"
#include "piping/route_objects.h"
#include "splines/bcurve_general.h"
#include "bedrock/memory.h"


namespace fixedlengtheditingfixture {

using Orvo::Math::Point3;


using FixedParms = Orvo::BCURVE_fixed_length_parms;

inline FixedParms* Definition(tag_t spline) { return static_cast<FixedParms*>(SO_ask_parms(spline)); }

class FixedLengthEditing : public testsupport::GeneralSplineTest {
protected:
    // A spline through route points along x, with a slack of 5 hanging in -z.
    tag_t Spline(const std::vector<double>& xs) {
        std::vector<Point3> at;
        for (double x : xs) at.push_back({x, 0, 0});
        return Spline(at);
    }
    tag_t Spline(const std::vector<Point3>& at) {
        std::vector<tag_t> points, none(at.size(), NULL_TAG);
        for (const Point3& p : at) points.push_back(PointAt(p));
        BCURVE_fixed_length_data_s d{};
        d.method = 0;
        d.degree = 3;
        d.num_points = static_cast<int>(at.size());
        d.points = points.data();
        d.ext_dirs = d.fwd_ext_mags = d.back_ext_mags = none.data();
        d.slack_dir = Direction({0, 0, -1});
        d.slack_method = 1;
        d.slack_value = Scalar(5);
        return BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    }
    // The route points of the spline.
    static std::vector<tag_t> RouteTags(tag_t spline) {
        int n = 0;
        tag_t* tags = nullptr;
        Definition(spline)->ask_points(&n, &tags);
        std::vector<tag_t> out(tags, tags + n);
        SM_free(tags);
        return out;
    }
    static std::vector<Point3> Route(tag_t spline) {
        std::vector<Point3> at;
        for (tag_t t : RouteTags(spline)) ES_ask_coordinates_of_point(t, at.emplace_back().data());
        return at;
    }
    // The x of each route point.
    static std::vector<double> RouteXs(tag_t spline) {
        std::vector<double> xs;
        for (const Point3& p : Route(spline)) xs.push_back(p.x);
        return xs;
    }
    // Runs the edit and answers whether it left no undo mark of its own behind.
    template <class F>
    static bool LeavesNoMark(F edit) {
        UNDO_ZW_mark_id_t before = 0, after = 0;
        UNDO_ZW_set_mark(UNDO_ZW_invisible, "before", &before);
        edit();
        UNDO_ZW_set_mark(UNDO_ZW_invisible, "after", &after);
        bool none = after > before;
        for (UNDO_ZW_mark_id_t m = before + 1; m < after; ++m) none = none && !UNDO_ZW_ask_mark_exist(m);
        return none;
    }
    static double Length(tag_t spline) {
        EVC_scoped_curve curve{evcrvu(spline)};
        double range[2];
        evcrvp(curve.curve, range);
        return ev_crv_length(curve.curve, range, 0.0);
    }
};

// Two ports facing each other 100 apart along x, each with an extension of 5;
// the points of a general spline on them and in between.
class GeneralSplineConversion : public FixedLengthEditing {
protected:
    // Slack hangs in -z, for routes that are not straight.
    void SetUp() override {
        FixedLengthEditing::SetUp();
        ROUTE_set_prefs_down_dir(Direction({0, 0, -1}));
    }
    void TearDown() override {
        ROUTE_set_prefs_down_dir(NULL_TAG);
        FixedLengthEditing::TearDown();
    }
    tag_t Port(double x, double alignX) {
        ROUTE_port_data_s d{};
        d.position[0] = d.engaged[0] = x;
        d.align[0] = alignX;
        d.extension = 5;
        return ROUTE_create_port(part, d);
    }
    tag_t OnPort(tag_t port, double distance) {
        return POINT_create_on_port_align(part, SO_update_within_modeling, port, Scalar(distance));
    }
    // The point `source` of the fixture's part seen from an assembly that places the
    // part 100 along x, which becomes the work and root part: the point extracted
    // through the assembly-context frame (0 when the placement fails), with the frame.
    struct Extracted {
        tag_t frame = NULL_TAG, point = NULL_TAG;
    };
    Extracted ThroughAssembly(tag_t assembly, tag_t source) {
        const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, source, 100);
        if (occurrence == NULL_TAG) return {};
        CONTEXT_set_work_part(assembly);
        CONTEXT_set_root_part_quiet(assembly);
        const tag_t frame = XFORM_assy_context_parms_create(
            CONTEXT_ask_work_occ(), ASSY_get_occ_in_work_occ(OCC_ask_part_occurrence(occurrence)),
            SO_update_within_modeling);
        if (frame == NULL_TAG) return {};
        return {frame, POINT_create_extract(assembly, SO_update_within_modeling, source, frame)};
    }
    // Plain points of the part at the positions.
    static std::vector<tag_t> PlainPoints(tag_t part, std::initializer_list<Point3> at) {
        std::vector<tag_t> points;
        for (const Point3& p : at) points.push_back(testsupport::PlainPoint(part, p.x, p.y, p.z));
        return points;
    }
    tag_t FixturePort(double x, double alignX) {
        ROUTE_port_data_s d{};
        d.position[0] = d.engaged[0] = x;
        d.align[0] = alignX;
        d.extension = 5;
        d.back_extension = 3;
        d.fixture = true;
        return ROUTE_create_port(part, d);
    }
    // Per point: its condition type, direction and magnitude (empty: none).
    struct Conditions {
        std::vector<int> types;
        std::vector<tag_t> dirs, mags;
    };
    tag_t General(const std::vector<tag_t>& points, int meth, const Conditions& conditions = {}) {
        BCURVE_GENERAL_data_s d;
        BCURVE_init_general(&d);
        const int n = static_cast<int>(points.size());
        d.meth = meth;
        d.degree = 3;
        d.num_points = n;
        auto tags = [&] { return static_cast<tag_t*>(SM_calloc(n + 1, sizeof(tag_t))); };
        d.poss = tags(), d.dirs = tags(), d.mags = tags(), d.cvtrs = tags(), d.dcvtrs = tags();
        d.ctypes = static_cast<int*>(SM_calloc(n + 1, sizeof(int)));
        for (int k = 0; k < n; ++k) d.poss[k] = points[k];
        for (std::size_t k = 0; k < conditions.types.size(); ++k) {
            d.ctypes[k] = conditions.types[k];
            d.dirs[k] = conditions.dirs[k];
            d.mags[k] = conditions.mags[k];
        }
        const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
        BCURVE_free_general(&d);
        return spline;
    }
    static std::vector<double> Magnitudes(tag_t spline, tag_t* dirs) {
        std::vector<double> out;
        const std::vector<tag_t> tags = RouteTags(spline);
        for (std::size_t k = 0; k < tags.size(); ++k) {
            tag_t dir = NULL_TAG, fwd = NULL_TAG, back = NULL_TAG;
            Definition(spline)->ask_extension(tags[k], &dir, &fwd, &back);
            dirs[k] = dir;
            out.push_back(fwd ? SCALAR_ask_double(fwd) : 0.0);
            out.push_back(back ? SCALAR_ask_double(back) : 0.0);
        }
        return out;
    }
};

}  // namespace fixedlengtheditingfixture
