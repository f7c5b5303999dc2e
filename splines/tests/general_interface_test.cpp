// The C interface of the general spline: a spline round-trips through its
// exchange record, the record's life cycle, the method and constraint-type
// queries, and the class check of every reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "bedrock/memory.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/bcurve_entities.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "splines/spline_errors.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/general_splines.h"

using Orvo::Math::Vector3;
using testsupport::GeneralPoint;

namespace {

// Each test builds an exchange record, adjusts its fields and passes it by pointer to the C
// functions, then compares what they read back or raise with the record. Reading always goes
// through a record that BCURVE_init_general has set up first. A record pushed to the fixture's
// records is a plain struct copy that shares its arrays with the local one, so the test must not
// free that local record itself.
class Interface : public testsupport::GeneralSplineTest {
protected:
    // The points zigzag: y alternates between 0 and 1 while x and z grow, so i = 3 gives (3, 1,
    // 0.3). No two points coincide and no three neighbours lie on a line.
    std::vector<GeneralPoint> Points(int n) {
        std::vector<GeneralPoint> g(n);
        for (int i = 0; i < n; ++i) g[i].at = {double(i), (i % 2) ? 1.0 : 0.0, 0.1 * i};
        return g;
    }
};

TEST_F(Interface, RecordLifeCycle) {
    BCURVE_GENERAL_data_s d;
    BCURVE_init_general(&d);
    EXPECT_EQ(d.degree, 3);
    EXPECT_EQ(d.version, 50);
    EXPECT_EQ(d.num_points, 0);
    EXPECT_EQ(d.poss, nullptr);
    // The array comes from SM_alloc because BCURVE_free_general releases the record's arrays.
    d.knots = static_cast<double*>(SM_alloc(4 * sizeof(double)));
    BCURVE_free_general(&d);
    EXPECT_EQ(d.knots, nullptr);
    // The first call has reset the pointer to null, so freeing the same record again has nothing
    // left to release. A null record must be accepted as well.
    BCURVE_free_general(&d);
    BCURVE_free_general(nullptr);
}

// Create, ask, create again from what was asked, ask again: the same definition.
TEST_F(Interface, RoundTripThroughTheRecord) {
    std::vector<GeneralPoint> g = Points(6);
    // The three constrained points differ on purpose: point 0 has a direction with magnitude,
    // point 2 a direction and curvature without magnitude, and point 5 everything. Points 1, 3 and
    // 4 hold only a position, so a list entry handed to the wrong point shows up.
    g[0] = {g[0].at, 1, {1, 0, 0}, 2.0, {}, {}};
    g[2] = {g[2].at, 2, {1, 1, 0}, 0.0, {0, 0, 0.3}, {}};
    g[5] = {g[5].at, 3, {0, 1, 0}, 1.5, {0.2, 0, 0}, {0, 0, 0.1}};
    BCURVE_GENERAL_data_s& in = Record(g);
    in.mflags = 1;
    in.distance_tolerance = 0.01;
    in.angle_tolerance = 0.5;
    // 95 differs from the 50 that BCURVE_init_general sets, so the check below cannot pass on an
    // untouched default.
    in.version = 95;
    in.can_update_proportionally = true;
    in.is_symmetric_extension = true;
    // Only the start gets a value; the end value must then read back as null.
    in.start_value = Orvo::OM::TagToPointer<Orvo::EXP_expression>(EXP_create_system_exp_tag(part, "0"));
    // One parameter per point, unevenly spaced: even spacing would give 0.4 at point 2, not 0.35,
    // so recomputed parameters would not match.
    const double pars[6] = {0, 0.2, 0.35, 0.5, 0.8, 1};
    in.pars = static_cast<double*>(SM_alloc(sizeof pars));
    std::copy(pars, pars + 6, in.pars);
    const tag_t first = BCURVE_create_general(SO_update_within_modeling, &in);
    ASSERT_TRUE(PX_is_bcurve_entity(first));

    BCURVE_GENERAL_data_s out;
    BCURVE_init_general(&out);
    BCURVE_ask_general(first, &out);
    records.push_back(out);
    EXPECT_EQ(out.meth, 0);
    EXPECT_EQ(out.mflags, 1);
    EXPECT_EQ(out.degree, 3);
    EXPECT_EQ(out.num_points, 6);
    EXPECT_EQ(out.version, 95);
    EXPECT_EQ(out.distance_tolerance, 0.01);
    EXPECT_EQ(out.angle_tolerance, 0.5);
    EXPECT_TRUE(out.can_update_proportionally);
    EXPECT_TRUE(out.is_symmetric_extension);
    EXPECT_EQ(out.start_value, in.start_value);
    EXPECT_EQ(out.end_value, nullptr);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.pars[i], pars[i]);
        // A type 1 with a magnitude reads back as type 2, so this holds only because the record
        // already names the type that fits its magnitudes.
        EXPECT_EQ(out.ctypes[i], in.ctypes[i]);
        // These are tags, so equality means the definition refers to the very same objects, not to
        // copies of them.
        EXPECT_EQ(out.poss[i], in.poss[i]);
        EXPECT_EQ(out.dirs[i], in.dirs[i]);
        EXPECT_EQ(out.mags[i], in.mags[i]);
        EXPECT_EQ(out.cvtrs[i], in.cvtrs[i]);
        EXPECT_EQ(out.dcvtrs[i], in.dcvtrs[i]);
    }

    const tag_t second = BCURVE_create_general(SO_update_within_modeling, &out);
    const Curve a(first), b(second);
    ASSERT_EQ(a.record->pole_count, b.record->pole_count);
    // No tolerance is allowed: both splines are computed from the same parents and the same
    // numbers, so their poles must agree exactly.
    for (int i = 0; i < a.record->pole_count; ++i) EXPECT_EQ(testsupport::Gap(a.Pole(i), b.Pole(i)), 0.0);

    BCURVE_GENERAL_data_s again;
    BCURVE_init_general(&again);
    BCURVE_ask_general(second, &again);
    records.push_back(again);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(again.ctypes[i], out.ctypes[i]);
}

// The reader fills what the definition holds: its degree, the extension's
// points and end value, the constraint plane; knots and parameters that it does
// not hold read back as none (null).
TEST_F(Interface, RecordReadsTheExtensionThePlaneAndNoKnots) {
    testsupport::TypedEntity<ES_CSYS_TYPE>::Register();
    const double origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plane = NULL_TAG;
    ES_create_csys(origin, axes, &plane);
    // Degree 2 differs from the default 3, which the round trip above cannot tell from a stored
    // degree.
    BCURVE_GENERAL_data_s& in = Record(Points(5), 1, 2);
    // The end gets a point and a value, the start only a point, which shows that the two are
    // stored independently of each other.
    in.start_point = PointAt({-1, 0, 0});
    in.end_point = PointAt({6, 0, 0});
    in.end_value = Orvo::OM::TagToPointer<Orvo::EXP_expression>(EXP_create_system_exp_tag(part, "2"));
    in.constraint_plane = plane;
    const tag_t spline = Unevaluated(in);
    BCURVE_GENERAL_data_s out;
    BCURVE_init_general(&out);
    BCURVE_ask_general(spline, &out);
    records.push_back(out);
    EXPECT_EQ(out.degree, 2);
    EXPECT_EQ(out.start_point, in.start_point);
    EXPECT_EQ(out.end_point, in.end_point);
    EXPECT_EQ(out.end_value, in.end_value);
    EXPECT_EQ(out.start_value, nullptr);
    EXPECT_EQ(out.constraint_plane, plane);
    EXPECT_EQ(out.num_knots, 0);
    EXPECT_EQ(out.knots, nullptr);
    EXPECT_EQ(out.pars, nullptr);
}

TEST_F(Interface, MethodAndConstraintTypes) {
    BCURVE_GENERAL_data_s& poles = Record(Points(5), 1);
    EXPECT_EQ(BCURVE_get_spline_method(BCURVE_create_general(SO_update_within_modeling, &poles)), 1);
    BCURVE_GENERAL_data_s& through = Record(Points(5), 0);
    EXPECT_EQ(BCURVE_get_spline_method(BCURVE_create_general(SO_update_within_modeling, &through)), 0);
    std::vector<tag_t> points;
    for (int i = 0; i < 4; ++i) points.push_back(PointAt({double(i), 0, 0}));
    const tag_t other = testsupport::PolesThroughPointsParms::Create(points, 3);
    EXPECT_EQ(BCURVE_get_spline_method(other), -1);
    // Starting from 0, itself a possible answer, shows that the -1 was really written by the call.
    int start = 0, end = 0;
    BCURVE_get_constraint_type_at_ends(other, &start, &end);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
    // A curve without a definition: no method, no ends.
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1}, plainPoles[16] = {0, 0, 0, 1, 1, 1, 0, 1, 2, 0, 1, 1, 3, 1, 0, 1};
    tag_t plain = NULL_TAG;
    // The curve is a clamped cubic: 4 poles of four coordinates each, and 4 + 3 + 1 = 8 knots.
    ASSERT_EQ(es0900(4, 4, 0, knots, plainPoles, &plain), 0);
    EXPECT_EQ(SO_ask_parms(plain), nullptr);
    EXPECT_EQ(BCURVE_get_spline_method(plain), -1);
    // Both still hold -1 from the call above and would hide a call that writes nothing.
    start = end = 0;
    BCURVE_get_constraint_type_at_ends(plain, &start, &end);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
    // Reading another definition as a general one is refused at every checking level.
    BCURVE_GENERAL_data_s out;
    BCURVE_init_general(&out);
    // CodeOf gives 0 when nothing is raised, so this asks for some error without fixing which one.
    EXPECT_NE(testsupport::CodeOf([&] { BCURVE_ask_general(other, &out); }), 0);
    EXPECT_NE(testsupport::CodeOf([&] { BCURVE_edit_general(other, &through); }), 0);

    // The tags are arbitrary nonzero numbers; in these cases only their presence decides the type.
    const tag_t p = 2, d = 3, m = 4, c = 5, k = 6;
    struct Case {
        tag_t p, d, m, c, k;
        int type;
    } cases[] = {{0, d, m, c, k, 0}, {p, 0, m, c, k, 0}, {p, d, 0, 0, 0, 1}, {p, d, m, 0, 0, 2}, {p, d, 0, c, 0, 3},
                 {p, d, m, c, 0, 4}, {p, d, 0, c, k, 5}, {p, d, m, c, k, 6}, {p, d, 0, 0, k, 1}};
    // Without a point or a direction the type is 0. Otherwise it starts at 1, a curvature adds 2,
    // a derivative beside a curvature adds 2 more, and a magnitude adds 1: all five give 1 + 2 + 2
    // + 1 = 6. A derivative without curvature is ignored, so the last case stays 1.
    for (const Case& x : cases) EXPECT_EQ(BCURVE_get_constraint_type(x.p, x.d, x.m, x.c, x.k), x.type);
}

// The ends report the continuity level, 1 to 3, and not the public type, 0 to 6. Point 5 has a
// direction, a magnitude and a curvature, which is public type 4 but level 2.
TEST_F(Interface, ConstraintTypesAtEnds) {
    std::vector<GeneralPoint> g = Points(6);
    g[0] = {g[0].at, 3, {1, 0, 0}, 0.0, {0, 1, 0}, {0, 0, 1}};
    g[5] = {g[5].at, 2, {1, 0, 0}, 1.5, {0, 1, 0}, {}};  // with a magnitude: still level 2
    BCURVE_GENERAL_data_s& d = Record(g);
    const tag_t spline = BCURVE__create(Orvo::BCURVE_general_parmsClassId);
    BCURVE_edit_general(spline, &d);
    int start = 0, end = 0;
    BCURVE_get_constraint_type_at_ends(spline, &start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 2);
    d.sflags[0] = 1;  // a symmetric end with a condition reports 1
    BCURVE_edit_general(spline, &d);
    BCURVE_get_constraint_type_at_ends(spline, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);
    // This writes the stored flag word of the last point directly. 0x0C is the magnitude bit 0x08
    // plus level 4 in the low bits, and levels end at 3, so the query must raise.
    static_cast<Orvo::BCURVE_general_parms*>(SO_ask_parms(spline))->SetNthCType(5, 0x0C);
    EXPECT_EQ(testsupport::CodeOf([&] { BCURVE_get_constraint_type_at_ends(spline, &start, &end); }), kSplineErrorCode);

    // The symmetry flags of each end, every knot and every parameter read back.
    const double knots[10] = {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1}, pars[6] = {0.25, 0.3, 0.4, 0.6, 0.7, 0.9};
    // The count fits the definition: 6 points + degree 3 + 1 = 10 knots.
    d.num_knots = 10;
    d.knots = static_cast<double*>(SM_alloc(sizeof knots));
    std::copy(knots, knots + 10, d.knots);
    d.pars = static_cast<double*>(SM_alloc(sizeof pars));
    std::copy(pars, pars + 6, d.pars);
    // Setting one end at a time catches flags that are swapped or copied to both ends.
    for (const auto& [s0, s1] : {std::pair{1, 0}, std::pair{0, 1}}) {
        d.sflags[0] = s0;
        d.sflags[1] = s1;
        BCURVE_edit_general(spline, &d);
        BCURVE_GENERAL_data_s out;
        BCURVE_init_general(&out);
        BCURVE_ask_general(spline, &out);
        records.push_back(out);
        EXPECT_EQ(out.sflags[0], s0);
        EXPECT_EQ(out.sflags[1], s1);
        ASSERT_EQ(out.num_knots, 10);
        EXPECT_EQ(std::vector<double>(out.knots, out.knots + 10), std::vector<double>(knots, knots + 10));
        EXPECT_EQ(std::vector<double>(out.pars, out.pars + 6), std::vector<double>(pars, pars + 6));
    }

    // The indices may come in either order and both are included: points 4 and 5 go, leaving 4 of
    // 6.
    BCURVE_remove_constraint(spline, 5, 4);
    EXPECT_EQ(static_cast<Orvo::BCURVE_general_parms*>(SO_ask_parms(spline))->GetNumberOfPoss(), 4);
}

}  // namespace

namespace {

// A record the models refuse: the creator raises the model's error, as the
// spline's first update does, and the update's rollback leaves no spline behind.
TEST_F(Interface, InvalidRecordFailsTheFirstUpdate) {
    // A spline by poles of degree 3 needs at least 3 + 1 = 4 poles, and this record has 3.
    BCURVE_GENERAL_data_s& d = Record(Points(3), 1, 3);
    EXPECT_EQ(testsupport::CodeOf([&] { BCURVE_create_general(SO_update_within_modeling, &d); }), kSplineErrorCode);
    tag_t state = NULL_TAG;
    // The search starts from a null state, so NULL_TAG at once means the part holds no entity of
    // this type.
    EXPECT_EQ(RM_next_entity_of_type(part, 9, &state), NULL_TAG);
}

// Knots, parameters or tolerances that are no finite numbers: the creator makes
// nothing and the editor leaves the definition as it was.
TEST_F(Interface, NonFiniteRecordIsRefused) {
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &Record(Points(4)));
    BCURVE_GENERAL_data_s kept;
    BCURVE_init_general(&kept);
    BCURVE_ask_general(spline, &kept);
    // Each case spoils one field of an otherwise valid record, so nothing else can cause the
    // refusal.
    struct Case {
        const char* what;
        std::function<void(BCURVE_GENERAL_data_s&)> spoil;
    };
    const Case cases[] = {
        {"parameter",
         [](BCURVE_GENERAL_data_s& d) {
             d.pars = static_cast<double*>(SM_alloc(4 * sizeof(double)));
             // Comparisons with NaN are false, so a test that only looks for a decreasing step
             // would let this list through.
             const double pars[4] = {0, 0.3, std::nan(""), 1};
             std::copy(pars, pars + 4, d.pars);
         }},
        {"knot",
         [](BCURVE_GENERAL_data_s& d) {
             d.num_knots = 8;
             d.knots = static_cast<double*>(SM_alloc(8 * sizeof(double)));
             // The count is right, 4 + 3 + 1 = 8, and the infinite last knot still keeps the list
             // in rising order; only a check for finite values finds it.
             const double knots[8] = {0, 0, 0, 0, 1, 1, 1, HUGE_VAL};
             std::copy(knots, knots + 8, d.knots);
         }},
        {"distance tolerance", [](BCURVE_GENERAL_data_s& d) { d.distance_tolerance = HUGE_VAL; }},
        {"angle tolerance", [](BCURVE_GENERAL_data_s& d) { d.angle_tolerance = std::nan(""); }},
    };
    for (const Case& c : cases) {
        BCURVE_GENERAL_data_s& d = Record(Points(4));
        c.spoil(d);
        // Counted after the record is built, because its points are objects too; from here on the
        // refused creation must add none.
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(testsupport::CodeOf([&] { BCURVE_create_general(SO_update_within_modeling, &d); }), kSplineErrorCode)
            << c.what;
        EXPECT_EQ(OM_ask_object_count(), objects) << c.what;
        EXPECT_EQ(testsupport::CodeOf([&] { BCURVE_edit_general(spline, &d); }), kSplineErrorCode) << c.what;
        BCURVE_GENERAL_data_s now;
        BCURVE_init_general(&now);
        BCURVE_ask_general(spline, &now);
        EXPECT_EQ(now.num_knots, kept.num_knots) << c.what;
        EXPECT_EQ(now.distance_tolerance, kept.distance_tolerance) << c.what;
        EXPECT_EQ(now.angle_tolerance, kept.angle_tolerance) << c.what;
        // Only presence is compared, since each reading has its own array, freed separately.
        EXPECT_EQ(now.pars == nullptr, kept.pars == nullptr) << c.what;
        BCURVE_free_general(&now);
    }
    BCURVE_free_general(&kept);
}

}  // namespace
