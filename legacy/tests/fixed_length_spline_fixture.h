// The fixture of the fixed-length spline tests: a scratch part with route points
// along x, records of them, and the curve measures the tests compare.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bodydata/undo.h"
#include "calculus/evaluator.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/dirr.h"
#include "legacy/fixed_length_spline.h"
#include "piping/route_settings.h"
#include "points/point.h"
#include "scalars/scalar.h"
#include "splines/BCURVE.h"
#include "testsupport/errors.h"
#include "testsupport/general_splines.h"
#include "testsupport/part.h"

namespace fixedlengthsplinefixture {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using FixedParms = Orvo::BCURVE_fixed_length_parms;

// Measured on the curve itself over its full parameter range, so a test can check it against the
// length scalar stored in the definition.
inline double CurveLength(tag_t spline) {
    EVC_scoped_curve curve{evcrvu(spline)};
    double range[2];
    evcrvp(curve.curve, range);
    return ev_crv_length(curve.curve, range, 0.0);
}

// The cast is unchecked, so the tag must be that of a fixed-length spline.
inline FixedParms* Definition(tag_t spline) { return static_cast<FixedParms*>(SO_ask_parms(spline)); }

// How far the point lies from the spline.
inline double DistanceFrom(tag_t spline, const Point3& p) {
    EVC_scoped_curve curve{evcrvu(spline)};
    double t = 0, foot[3];
    EXPECT_EQ(EVC_ask_closest_point(curve.curve, p.data(), &t, foot), 0);
    return Orvo::Math::Distance(foot, p.data());
}

// The least and greatest coordinate `axis` of the spline's points, sampled.
inline std::pair<double, double> Extent(tag_t spline, int axis) {
    EVC_scoped_curve curve{evcrvu(spline)};
    double range[2];
    evcrvp(curve.curve, range);
    // Inverted bounds, so the first sample replaces both.
    std::pair<double, double> extent{1e300, -1e300};
    // 65 samples, both ends included. An extreme between two samples is missed slightly, so
    // compare the result with a margin.
    for (int k = 0; k <= 64; ++k) {
        double p[3];
        evcrve(curve.curve, 0, range[0] + k * (range[1] - range[0]) / 64, p);
        extent = {std::min(extent.first, p[axis]), std::max(extent.second, p[axis])};
    }
    return extent;
}

class FixedLengthSpline : public testsupport::GeneralSplineTest {
protected:
    void TearDown() override {
        // Tests change these two settings and leave them so; without the reset, a relaxed lock in
        // one test would carry over to the next.
        ROUTE_set_length_tolerance(ROUTE_DEFAULT_LENGTH_TOLERANCE);
        ROUTE_set_prefs_update_error_option(false);
        GeneralSplineTest::TearDown();
    }

    // Route points along x at the given abscissae, no extensions.
    struct Route {
        // Parallel arrays: element i of each belongs to route point i, and NULL_TAG means none.
        std::vector<tag_t> points, dirs, fwd, back;
    };
    // {0, 100} gives points (0, 0, 0) and (100, 0, 0) with two NULL_TAG entries in each other
    // array, which a test overwrites by index.
    Route Along(const std::vector<double>& xs) {
        Route r;
        for (double x : xs) {
            r.points.push_back(PointAt({x, 0, 0}));
            r.dirs.push_back(NULL_TAG);
            r.fwd.push_back(NULL_TAG);
            r.back.push_back(NULL_TAG);
        }
        return r;
    }
    // The record borrows the route's arrays: the route must outlive it and keep its size, while
    // later writes to elements show through.
    BCURVE_fixed_length_data_s Record(Route& r, int method, int degree) {
        // Zeroed fields mean an unlocked length and slack method 0, a percentage: 10 on a length
        // of 100 gives 110.
        BCURVE_fixed_length_data_s d{};
        d.method = method;
        d.degree = degree;
        d.num_points = static_cast<int>(r.points.size());
        d.points = r.points.data();
        d.ext_dirs = r.dirs.data();
        d.fwd_ext_mags = r.fwd.data();
        d.back_ext_mags = r.back.data();
        // Square to a route in the xy plane, so slack shows as negative z.
        d.slack_dir = Direction({0, 0, -1});
        return d;
    }
    static double Tolerance() { return ROUTE_ask_length_tolerance(); }
};

}  // namespace fixedlengthsplinefixture
