// Placements of a text along a base curve.
#include <gtest/gtest.h>

#include <cmath>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/vector.h"
#include "testsupport/curves.h"
#include "testsupport/kernel.h"
#include "timeline/refs.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "text/ttg.h"
#include "ttg_fixture.h"

namespace {

using testsupport::CodeOf;
using ttgtest::ClientOwner;

constexpr double kPi = 3.14159265358979323846;

// A line from (0, 0, 0) to (10, 0, 0) over [0, 1].
CALC_CURVE_struct_s* Line() {
    auto* line = static_cast<EVC_line_s*>(evallo(sizeof(EVC_line_s), "ev"));
    *line = EVC_line_s{{0, 0, 0}, {10, 0, 0}};
    return ev03p1(line);
}

// A half circle of radius 5 about the origin in the XY plane, counter-clockwise
// from (5, 0, 0), over [0, pi].
CALC_CURVE_struct_s* HalfCircle() {
    auto* arc = static_cast<EVC_arc_s*>(evallo(sizeof(EVC_arc_s), "ev"));
    *arc = EVC_arc_s{0, {0, kPi}, 5, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    return ev05p1(arc);
}

// y = x^3 for x in [-1, 1] as one cubic over [0, 1]: straight at t = 0.5.
CALC_CURVE_struct_s* Inflection() {
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const double poles[16] = {-1, -1, 0, 1, -1.0 / 3, 1, 0, 1, 1.0 / 3, -1, 0, 1, 1, 1, 0, 1};
    return ev09p1(BCEV_alloc_bcurve_data_for_adoption(4, 0, 8, knots, poles));
}

// A cubic from (0, 0, 0) to (10, 0, 0) over [0, 1] with y = 3 bulge t (1 - t):
// its curvature is largest at t = 0.5, 6 bulge / 100, bending towards -y.
CALC_CURVE_struct_s* Bulge(double bulge) {
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const double poles[16] = {0, 0, 0, 1, 10.0 / 3, bulge, 0, 1, 20.0 / 3, bulge, 0, 1, 10, 0, 0, 1};
    return ev09p1(BCEV_alloc_bcurve_data_for_adoption(4, 0, 8, knots, poles));
}

// A cubic over [0, 1] that leaves every plane: poles (0, 0, 0), (1, 0, 0),
// (1, 1, 0), (1, 1, 1).
CALC_CURVE_struct_s* Twisted() {
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const double poles[16] = {0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1};
    return ev09p1(BCEV_alloc_bcurve_data_for_adoption(4, 0, 8, knots, poles));
}

// A quadratic over [0, 2]: a bend on [0, 1] (turning right, from heading up to
// heading along x), then straight along y = 5 from (7.5, 5, 0) to (20, 5, 0).
CALC_CURVE_struct_s* BendThenStraight() {
    const double knots[7] = {0, 0, 0, 1, 2, 2, 2};
    const double poles[16] = {0, 0, 0, 1, 5, 5, 0, 1, 10, 5, 0, 1, 20, 5, 0, 1};
    return ev09p1(BCEV_alloc_bcurve_data_for_adoption(3, 0, 7, knots, poles));
}

// The update record of a text on the curve (which it takes over).
struct Update {
    TTG_update_data_t data;
    Update(CALC_CURVE_struct_s* curve, int anchor, double parameter, double length) {
        TTG_init_update_data(&data);
        data.base_curve = curve;
        data.anchor_type = anchor;
        data.anchor_parameter = parameter;
        data.length = length;
    }
    ~Update() { evcrvf(data.base_curve); }
};

struct Placements {
    TTG_PL_char_placement_t p;
    Placements() { TTG_PL_init_placements(&p); }
    ~Placements() { TTG_PL_free_placements(&p); }
};

void ExpectVector(const double* v, std::initializer_list<double> expected, const char* what, double tol = 1e-9) {
    int i = 0;
    for (double e : expected) EXPECT_NEAR(v[i++], e, tol) << what << " [" << i - 1 << "]";
}

class TextPlacement : public testsupport::LibraryPartTest {};

TEST_F(TextPlacement, TheTextFitsOrIsShortenedOrRefused) {
    const struct {
        const char* what;
        int anchor;
        double parameter, length;
        bool allow;
        int code;
        double newLength, sb, se;
    } cases[] = {
        {"start anchored", 0, 0.2, 5, true, 0, 5, 2, 7},
        {"end anchored", 1, 0.8, 5, true, 0, 5, 3, 8},
        {"centred", 4, 0.5, 4, true, 0, 4, 3, 7},
        {"centred, too long, shortened", 4, 0.5, 12, true, 0, 2 * (5 - 10 * 1e-5), 5 - (5 - 1e-4), 5 + (5 - 1e-4)},
        {"centred, too long", 4, 0.5, 12, false, TTG_ERR_TEXT_TOO_LONG, 12, 0, 0},
        {"centred near the end, shortened to twice the shorter side", 4, 0.7, 7, true, 0, 2 * (3 - 1e-4),
         7 - (3 - 1e-4), 10 - 1e-4},
        {"centred near the start, shortened to twice the shorter side", 4, 0.3, 7, true, 0, 2 * (3 - 1e-4), 1e-4,
         6 - 1e-4},
        {"start anchored, too long, shortened", 0, 0.5, 8, true, 0, 5 - 1e-4, 5, 10 - 1e-4},
        {"start anchored at the end: no room at all", 0, 1.0, 3, true, TTG_ERR_TEXT_TOO_LONG, 3, 0, 0},
        {"end anchored at the start: no room at all", 1, 0.0, 3, true, TTG_ERR_TEXT_TOO_LONG, 3, 0, 0},
        {"centred at an end", 4, 0.0, 3, true, TTG_ERR_TEXT_TOO_LONG, 3, 0, 0},
        {"another anchor type places nothing", 2, 0.5, 30, false, 0, 30, 0, 0},
        {"anchor beyond the end", 0, 1.001, 3, true, TTG_ERR_ANCHOR_OUTSIDE, 3, 0, 0},
    };
    for (const auto& c : cases) {
        Update u(Line(), c.anchor, c.parameter, c.length);
        u.data.allow_length_change = c.allow;
        u.data.up_direction[2] = 2;
        Placements p;
        EXPECT_EQ(CodeOf([&] { TTG_PL_create_placements(nullptr, &u.data, &p.p); }), c.code) << c.what;
        EXPECT_NEAR(u.data.length, c.newLength, 1e-9) << c.what;
        if (c.code != 0) continue;
        EXPECT_NEAR(p.p.start_arc_length, c.sb, 1e-9) << c.what;
        EXPECT_NEAR(p.p.end_arc_length, c.se, 1e-9) << c.what;
        EXPECT_NEAR(p.p.start.parameter, c.sb / 10, 1e-9) << c.what;
        EXPECT_NEAR(p.p.end.parameter, c.se / 10, 1e-9) << c.what;
        EXPECT_NEAR(p.p.middle.parameter, (c.sb + c.se) / 20, 1e-9) << c.what;
    }
}

TEST_F(TextPlacement, CharactersSitAtTheirShareOfTheLengthWithUnitTangentsAndUps) {
    ClientOwner owner{ttgtest::TwoCharacters()};  // centres 0.5 and 2.5 of 3
    Update u(Line(), 0, 0.2, 6);                  // 6 for 3: k = 2
    u.data.up_direction[0] = 3;                   // (3, 0, 2): along the line in part
    u.data.up_direction[2] = 4;
    Placements p;
    TTG_PL_create_placements(&owner.client, &u.data, &p.p);
    ASSERT_EQ(p.p.num_placements, 2);
    EXPECT_NEAR(p.p.placements[0].parameter, (2 + 2 * 0.5) / 10, 1e-12);
    EXPECT_NEAR(p.p.placements[1].parameter, (2 + 2 * 2.5) / 10, 1e-12);
    ExpectVector(p.p.placements[1].point, {7, 0, 0}, "point");
    // The up direction, made unit in the record, and the tangent across it.
    ExpectVector(u.data.up_direction, {0.6, 0, 0.8}, "up in the record");
    ExpectVector(p.p.placements[0].up, {0.6, 0, 0.8}, "up");
    ExpectVector(p.p.placements[0].tangent, {0.8, 0, -0.6}, "tangent");
    // A string of no length (up to 1e-10) is not scaled: each character sits at
    // its own position from the start (k = 1).
    for (double none : {0.0, 1e-10}) {
        owner.client.string_length = none;
        TTG_PL_update(&owner.client, &u.data, &p.p);
        EXPECT_NEAR(p.p.placements[0].parameter, (2 + 0.5) / 10, 1e-12) << none;
        EXPECT_NEAR(p.p.placements[1].parameter, (2 + 2.5) / 10, 1e-12) << none;
    }
    // Only a length of no size is left unscaled: a negative one scales, mirrored
    // (k = 6 / -30), so the characters run back from the start.
    owner.client.string_length = -30;
    TTG_PL_update(&owner.client, &u.data, &p.p);
    EXPECT_NEAR(p.p.placements[0].parameter, (2 - 0.2 * 0.5) / 10, 1e-12);
    EXPECT_NEAR(p.p.placements[1].parameter, (2 - 0.2 * 2.5) / 10, 1e-12);
    owner.client.string_length = 3;

    // Without an up direction a straight line has none to offer.
    u.data.up_direction[0] = u.data.up_direction[2] = 0;
    EXPECT_EQ(CodeOf([&] { TTG_PL_update(&owner.client, &u.data, &p.p); }), TTG_ERR_UP_DIRECTION);
    // A failed creation frees its placements.
    EXPECT_EQ(CodeOf([&] { TTG_PL_create_placements(&owner.client, &u.data, &p.p); }), TTG_ERR_UP_DIRECTION);
    EXPECT_EQ(p.p.placements, nullptr);
}

// A character whose place lies past the curve's end sits at the end; one whose
// place cannot be looked up is refused, and a failed creation frees its array.
TEST_F(TextPlacement, ACharacterPastTheEndSitsAtItAndOneWithoutAPlaceIsRefused) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    Update u(Line(), 0, 0.4, 6);  // from 4 on, k = 2
    u.data.up_direction[2] = 1;
    owner.client.characters[1].natural_reference_position = 3.5;  // at 4 + 7 = 11 of 10
    Placements p;
    TTG_PL_create_placements(&owner.client, &u.data, &p.p);
    ASSERT_EQ(p.p.num_placements, 2);
    EXPECT_NEAR(p.p.placements[1].parameter, 1.0, 1e-12);
    ExpectVector(p.p.placements[1].point, {10, 0, 0}, "point at the end");

    owner.client.characters[1].natural_reference_position = std::nan("");
    EXPECT_EQ(CodeOf([&] { TTG_PL_create_placements(&owner.client, &u.data, &p.p); }), TTG_ERR_UP_DIRECTION);
    EXPECT_EQ(p.p.placements, nullptr);
}

TEST_F(TextPlacement, PlacementsForMoreCharactersThanTheClientHasAreRefused) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    Update u(Line(), 0, 0.2, 6);
    u.data.up_direction[2] = 1;
    Placements p;
    TTG_PL_create_placements(&owner.client, &u.data, &p.p);
    ASSERT_EQ(p.p.num_placements, 2);
    const double before = p.p.placements[1].parameter;
    // The client made again from a one-character string: the second placement
    // has no character to read its place from.
    owner.client.num_characters = 1;
    u.data.anchor_parameter = 0.3;
    EXPECT_EQ(CodeOf([&] { TTG_PL_update(&owner.client, &u.data, &p.p); }), TTG_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { TTG_PL_update(nullptr, &u.data, &p.p); }), TTG_ERR_INVALID_INPUT);
    EXPECT_EQ(p.p.placements[1].parameter, before);
    EXPECT_NEAR(p.p.start.parameter, 0.2, 1e-12);
    owner.client.num_characters = 2;
    // Fewer placements than characters read only their own characters.
    p.p.num_placements = 1;
    TTG_PL_update(&owner.client, &u.data, &p.p);
    EXPECT_NEAR(p.p.placements[0].parameter, (3 + 2 * 0.5) / 10, 1e-12);
    EXPECT_EQ(p.p.placements[1].parameter, before);
    // A record whose array is gone keeps its count but has no character
    // placements to read: its start, middle and end are recomputed all the same.
    TTG_PL_free_placements(&p.p);
    u.data.anchor_parameter = 0.1;
    TTG_PL_update(nullptr, &u.data, &p.p);
    EXPECT_NEAR(p.p.start.parameter, 0.1, 1e-12);
}

TEST_F(TextPlacement, OnACurveUpComesFromTheCurvatureOrThePlaneNormal) {
    // Half circle of radius 5, its derivative 5 long: centred text at the top.
    Update u(HalfCircle(), 4, kPi / 2, 2);
    Placements p;
    TTG_PL_create_placements(nullptr, &u.data, &p.p);
    ExpectVector(p.p.middle.point, {0, 5, 0}, "middle");
    ExpectVector(p.p.middle.tangent, {-1, 0, 0}, "unit tangent");
    ExpectVector(p.p.middle.up, {0, 1, 0}, "away from the centre");
    EXPECT_NEAR(p.p.end_arc_length - p.p.start_arc_length, 2, 1e-9);

    // Its plane's normal, then up as the normal turned across the tangent: both unit.
    TTG_PL_find_curve_plane_normal(&u.data);
    ExpectVector(u.data.curve_plane_normal, {0, 0, -1}, "plane normal");
    TTG_PL_update(nullptr, &u.data, &p.p);
    ExpectVector(p.p.middle.tangent, {-1, 0, 0}, "unit tangent in the plane");
    ExpectVector(p.p.middle.up, {0, 1, 0}, "unit up in the plane");
    // A normal given the other way round turns up towards the centre: it is the
    // normal crossed with the tangent, whatever way the curve bends.
    u.data.curve_plane_normal[2] = 1;
    TTG_PL_update(nullptr, &u.data, &p.p);
    ExpectVector(p.p.middle.up, {0, -1, 0}, "towards the centre");
    // An up direction given wins over the plane normal.
    u.data.up_direction[2] = 2;
    TTG_PL_update(nullptr, &u.data, &p.p);
    ExpectVector(p.p.middle.up, {0, 0, 1}, "the given up, unit");
    ExpectVector(p.p.middle.tangent, {-1, 0, 0}, "tangent across the given up");
    u.data.up_direction[2] = 0;

    // A circle standing in the XZ plane: up points away from its centre, out of XY.
    auto* standing = static_cast<EVC_arc_s*>(evallo(sizeof(EVC_arc_s), "ev"));
    *standing = EVC_arc_s{0, {0, kPi}, 5, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    Update upright(ev05p1(standing), 4, kPi / 2, 2);
    TTG_PL_create_placements(nullptr, &upright.data, &p.p);
    ExpectVector(p.p.middle.point, {0, 0, 5}, "top of the standing circle");
    ExpectVector(p.p.middle.up, {0, 0, 1}, "away from its centre");

    // A straight curve has no plane.
    Update line(Line(), 0, 0, 1);
    for (double& n : line.data.curve_plane_normal) n = 1;
    TTG_PL_find_curve_plane_normal(&line.data);
    ExpectVector(line.data.curve_plane_normal, {0, 0, 0}, "line");
    // Nor has a curve that leaves every plane, however it bends.
    Update twisted(Twisted(), 0, 0.3, 0.1);
    ASSERT_EQ(TTG_PL_get_curve_dimension(&twisted.data), 3);
    for (double& n : twisted.data.curve_plane_normal) n = 1;
    TTG_PL_find_curve_plane_normal(&twisted.data);
    ExpectVector(twisted.data.curve_plane_normal, {0, 0, 0}, "twisted cubic");
    // Up there is the point's own negated unit principal normal: at t = 0.3,
    // d1 = (1.47, 1.26, 0.27) and d2 = (-4.2, 2.4, 1.8).
    TTG_PL_create_placements(nullptr, &twisted.data, &p.p);
    ExpectVector(p.p.start.up, {0.637820788, -0.658542158, -0.399383110}, "up of a twisted curve", 1e-8);

    // An S-curve takes its plane from the bend at its start: (1, 3, 0) / sqrt(10)
    // crossed with the up (-3, 1, 0) / sqrt(10) there.
    Update s(Inflection(), 0, 0, 0.1);
    ASSERT_EQ(TTG_PL_get_curve_dimension(&s.data), 2);
    TTG_PL_find_curve_plane_normal(&s.data);
    ExpectVector(s.data.curve_plane_normal, {0, 0, 1}, "S-curve");
    // The lower half circle, from (-5, 0, 0): its start's tangent (0, -1, 0)
    // crossed with the up (-1, 0, 0) there.
    auto* lower = static_cast<EVC_arc_s*>(evallo(sizeof(EVC_arc_s), "ev"));
    *lower = EVC_arc_s{0, {kPi, 2 * kPi}, 5, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    Update below(ev05p1(lower), 0, kPi, 1);
    TTG_PL_find_curve_plane_normal(&below.data);
    ExpectVector(below.data.curve_plane_normal, {0, 0, -1}, "lower half circle");
}

// A planar curve straight at its start takes its plane from the nearest
// curved sample: here a quadratic in the plane x = 0, straight from (0, 20, 5)
// to (0, 7.5, 5), then bending down to the origin; the normal is the tangent
// (0, -1, 0) crossed with the up (0, 0, 1) of the bend.
TEST_F(TextPlacement, ACurveStraightAtItsStartTakesItsPlaneFromTheNearestCurvedSample) {
    const double knots[7] = {0, 0, 0, 1, 2, 2, 2};
    const double poles[16] = {0, 20, 5, 1, 0, 10, 5, 1, 0, 5, 5, 1, 0, 0, 0, 1};
    Update u(ev09p1(BCEV_alloc_bcurve_data_for_adoption(3, 0, 7, knots, poles)), 0, 0, 1);
    ASSERT_EQ(TTG_PL_get_curve_dimension(&u.data), 2);
    TTG_PL_find_curve_plane_normal(&u.data);
    ExpectVector(u.data.curve_plane_normal, {-1, 0, 0}, "plane normal");
}

// A planar callback curve y = 10 x^3 over x in [0, 10] (t in [0, 1]), straight
// at its start, whose second derivative cannot be evaluated where t lies above
// `data` (a double).
void CubicFailingBend(void* data, double* interval, int, int nderiv, double* points, double* derivatives, int* status) {
    const double t = interval[0];
    *status = nderiv >= 2 && t > *static_cast<double*>(data) ? 1 : 0;
    const double value[3][3] = {{10 * t, 10 * t * t * t, 0}, {10, 30 * t * t, 0}, {0, 60 * t, 0}};
    for (int k = 0; k < 3; ++k) points[k] = value[0][k];
    for (int i = 0; i < 3 * nderiv; ++i) derivatives[i] = i < 6 ? value[1 + i / 3][i % 3] : 0.0;
}

// The plane normal is only ever found or left unknown: a planar curve whose bend
// cannot be evaluated at its start (an up-direction failure) or at a later
// curvature sample (a sampling failure) leaves it zero, without an error.
TEST_F(TextPlacement, APlaneNormalThatCannotBeFoundIsLeftZero) {
    for (double failsAbove : {-1.0, 0.5}) {
        Update u(testsupport::CallbackCurve(CubicFailingBend, &failsAbove), 0, 0, 1);
        ASSERT_EQ(TTG_PL_get_curve_dimension(&u.data), 2);
        for (double& n : u.data.curve_plane_normal) n = 1;
        TTG_PL_find_curve_plane_normal(&u.data);
        ExpectVector(u.data.curve_plane_normal, {0, 0, 0}, failsAbove < 0 ? "at the start" : "at a sample");
    }
}

TEST_F(TextPlacement, WhereTheCurveIsStraightUpComesFromTheNearestCurvedSample) {
    Update u(Inflection(), 0, 0.5, 0.1);  // starts at the inflection, x = 0
    Placements p;
    TTG_PL_create_placements(nullptr, &u.data, &p.p);
    ExpectVector(p.p.start.point, {0, 0, 0}, "inflection");
    ExpectVector(p.p.start.tangent, {1, 0, 0}, "tangent");
    // Beyond x = 0 the curve bends upwards; up points away from the bend.
    ExpectVector(p.p.start.up, {0, -1, 0}, "from the sample after it");
    EXPECT_LT(p.p.end.up[1], -0.99) << "its own curvature, bending the same way";
}

// A curvature of 1e-10 or less is none: a curve that bends less than that
// everywhere is straight and offers no up direction of its own.
TEST_F(TextPlacement, ACurvatureAtOrBelowTheLimitIsNone) {
    const struct {
        double bulge;
        int code;
    } cases[] = {{1e-9, TTG_ERR_UP_DIRECTION}, {1e-8, 0}};  // curvature 6e-11 and 6e-10 at its middle
    for (const auto& c : cases) {
        Update u(Bulge(c.bulge), 4, 0.5, 0.01);
        Placements p;
        EXPECT_EQ(CodeOf([&] { TTG_PL_create_placements(nullptr, &u.data, &p.p); }), c.code) << c.bulge;
        if (c.code == 0) ExpectVector(p.p.middle.up, {0, 1, 0}, "away from the bend");
    }
}

// Where no curved sample lies at or after the placement, the nearest curved
// one before it gives the up direction.
TEST_F(TextPlacement, AtTheStraightEndUpComesFromTheLastCurvedSampleBeforeIt) {
    Update u(BendThenStraight(), 1, 2, 3);  // ends at (20, 5, 0), on the straight part
    Placements p;
    TTG_PL_create_placements(nullptr, &u.data, &p.p);
    ExpectVector(p.p.end.point, {20, 5, 0}, "end");
    ExpectVector(p.p.end.up, {0, 1, 0}, "end: away from the bend, across the tangent");
    ExpectVector(p.p.start.up, {0, 1, 0}, "start");

    // The first sample lies at the curve's start: a curve that bends only over
    // its first 0.1 of 20 (less than one step of the samples) takes up from it.
    const double knots[7] = {0, 0, 0, 1, 2, 2, 2};
    const double poles[16] = {0, 0, 0, 1, 0.05, 0.05, 0, 1, 0.1, 0.05, 0, 1, 20, 0.05, 0, 1};
    Update early(ev09p1(BCEV_alloc_bcurve_data_for_adoption(3, 0, 7, knots, poles)), 1, 2, 3);
    Placements q;
    TTG_PL_create_placements(nullptr, &early.data, &q.p);
    ExpectVector(q.p.end.up, {0, 1, 0}, "from the sample at the start");
    ExpectVector(q.p.start.up, {0, 1, 0}, "start, on the straight part");
}

TEST_F(TextPlacement, TurningTheCharactersTwiceRestoresEveryUp) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    Update u(HalfCircle(), 0, 0.3, 4);
    Placements p;
    TTG_PL_create_placements(&owner.client, &u.data, &p.p);
    const TTG_PL_placement_t before = p.p.placements[1];
    const TTG_PL_char_placement_t ends = p.p;
    TTG_PL_reverse_char_direction(&p.p);
    ExpectVector(p.p.placements[1].up, {-before.up[0], -before.up[1], -before.up[2]}, "turned");
    ExpectVector(p.p.start.up, {-ends.start.up[0], -ends.start.up[1], -ends.start.up[2]}, "start turned");
    ExpectVector(p.p.middle.up, {-ends.middle.up[0], -ends.middle.up[1], -ends.middle.up[2]}, "middle turned");
    ExpectVector(p.p.end.up, {-ends.end.up[0], -ends.end.up[1], -ends.end.up[2]}, "end turned");
    // A recompute keeps them turned.
    TTG_PL_update(&owner.client, &u.data, &p.p);
    ExpectVector(p.p.placements[1].up, {-before.up[0], -before.up[1], -before.up[2]}, "recomputed");
    TTG_PL_reverse_char_direction(&p.p);
    ExpectVector(p.p.placements[1].up, {before.up[0], before.up[1], before.up[2]}, "back");
    EXPECT_FALSE(p.p.reversed_char_direction);

    // Made again for no characters, the record has no array: turning then only
    // toggles the flag.
    TTG_PL_create_placements(nullptr, &u.data, &p.p);
    EXPECT_EQ(p.p.num_placements, 0);
    EXPECT_EQ(p.p.placements, nullptr);
    const TTG_PL_placement_t start = p.p.start;
    TTG_PL_reverse_char_direction(&p.p);
    EXPECT_TRUE(p.p.reversed_char_direction);
    ExpectVector(p.p.start.up, {start.up[0], start.up[1], start.up[2]}, "start kept");
}

// The anchor keeps its normalised parameter: the text keeps its place counted
// from the curve's start, which is now the other end.
TEST_F(TextPlacement, ReversingTheBaseCurveKeepsTheAnchorsShareAndReplacesTheEvaluator) {
    Update u(Line(), 0, 0.2, 3);
    u.data.up_direction[2] = 1;
    Placements p;
    TTG_PL_create_placements(nullptr, &u.data, &p.p);
    const CALC_CURVE_struct_s* before = u.data.base_curve;
    TTG_PL_reverse_base_profile(nullptr, &u.data, &p.p);
    // The caller's evaluator is freed and replaced.
    EXPECT_NE(u.data.base_curve, before);
    EXPECT_TRUE(p.p.reversed_base_profile);
    EXPECT_NEAR(u.data.anchor_parameter, 0.2, 1e-12);
    ExpectVector(p.p.start.point, {8, 0, 0}, "start");
    ExpectVector(p.p.end.point, {5, 0, 0}, "end");
    ExpectVector(p.p.start.tangent, {-1, 0, 0}, "reversed");

    // A reversed arc runs over [-pi, 0]: the anchor keeps its share, a quarter,
    // of the new range, and the text its place from the new start.
    Update arc(HalfCircle(), 0, kPi / 4, 1);
    Placements q;
    TTG_PL_create_placements(nullptr, &arc.data, &q.p);
    TTG_PL_reverse_base_profile(nullptr, &arc.data, &q.p);
    EXPECT_NEAR(arc.data.anchor_parameter, -kPi + kPi / 4, 1e-12);
    ExpectVector(q.p.start.point, {-5 * std::cos(kPi / 4), 5 * std::sin(kPi / 4), 0}, "a quarter from (-5, 0, 0)");
}

// A callback curve along x over [0, 1], which has no reversed form.
void AlongX(void*, double* interval, int, int nderiv, double* points, double* derivatives, int* status) {
    *status = 0;
    points[0] = 10 * interval[0];
    points[1] = points[2] = 0;
    for (int i = 0; i < 3 * nderiv; ++i) derivatives[i] = i == 0 ? 10.0 : 0.0;
}

TEST_F(TextPlacement, ABaseCurveThatCannotBeReversedIsKept) {
    CALC_CURVE_struct_s* handle = testsupport::CallbackCurve(AlongX, nullptr);
    Update u(handle, 0, 0.2, 3);
    Placements p;
    EXPECT_EQ(CodeOf([&] { TTG_PL_reverse_base_profile(nullptr, &u.data, &p.p); }), TTG_ERR_REVERSE);
    EXPECT_EQ(u.data.base_curve, handle);
    EXPECT_EQ(u.data.anchor_parameter, 0.2);
    double range[2];
    evcrvp(u.data.base_curve, range);
    EXPECT_EQ(range[1], 1.0) << "the evaluator is still the caller's";
}

TEST_F(TextPlacement, MovingAHandle) {
    Update u(Line(), 0, 0.2, 3);
    u.data.up_direction[2] = 1;
    Placements p;
    TTG_PL_create_placements(nullptr, &u.data, &p.p);
    // The end of a start-anchored text, to a parameter and to a point.
    TTG_PL_move_placements(1, nullptr, 0.9, nullptr, &u.data, &p.p);
    EXPECT_NEAR(u.data.length, 7, 1e-9);
    EXPECT_EQ(u.data.anchor_parameter, 0.2);
    const double point[3] = {6, 4, 0};
    TTG_PL_move_placements(1, point, 0, nullptr, &u.data, &p.p);
    EXPECT_NEAR(u.data.length, 4, 1e-9);
    // The middle: the start stays, the length doubles the distance to it.
    TTG_PL_move_placements(4, nullptr, 0.5, nullptr, &u.data, &p.p);
    EXPECT_NEAR(u.data.length, 6, 1e-9);
    // The anchor itself moves the whole text, as long as it is laid out.
    u.data.length = 1;
    TTG_PL_move_placements(0, nullptr, 0.3, nullptr, &u.data, &p.p);
    EXPECT_NEAR(p.p.start_arc_length, 3, 1e-9);
    EXPECT_NEAR(p.p.end_arc_length, 9, 1e-9);

    // Refused: the end before the start, a parameter off the curve. Nothing changes.
    const struct {
        const char* what;
        int handle;
        double parameter;
    } refused[] = {{"end before start", 1, 0.1}, {"end at start", 1, 0.3}, {"off the curve", 1, 1.5}};
    for (const auto& r : refused) {
        EXPECT_EQ(CodeOf([&] { TTG_PL_move_placements(r.handle, nullptr, r.parameter, nullptr, &u.data, &p.p); }),
                  TTG_ERR_HANDLE_OUTSIDE)
            << r.what;
        EXPECT_NEAR(u.data.length, 6, 1e-9) << r.what;
    }

    // The new anchor and length are written before the placements are
    // computed: a computation that fails leaves them written.
    u.data.up_direction[2] = 0;
    EXPECT_EQ(CodeOf([&] { TTG_PL_move_placements(1, nullptr, 0.5, nullptr, &u.data, &p.p); }), TTG_ERR_UP_DIRECTION);
    EXPECT_NEAR(u.data.length, 2, 1e-9);

    // A text without a base curve has no handle to move: refused, nothing written.
    u.data.up_direction[2] = 1;
    TTG_update_data_t bare = u.data;
    bare.base_curve = nullptr;
    EXPECT_EQ(CodeOf([&] { TTG_PL_move_placements(1, nullptr, 0.9, nullptr, &bare, &p.p); }), TTG_ERR_UP_DIRECTION);
    EXPECT_NEAR(bare.length, 2, 1e-9);
    EXPECT_EQ(bare.anchor_parameter, u.data.anchor_parameter);
}

// Each handle against each anchor on a line of length 10 over [0, 1]: the
// fixed point becomes the anchor and the length follows the moved handle; a
// handle moved past the fixed point is refused; another handle type changes
// nothing.
TEST_F(TextPlacement, EachHandleMovesAgainstTheFixedPointOfItsAnchor) {
    struct Case {
        const char* what;
        int anchor;
        double at, length;  // the text before the move
        int handle;
        double to;  // the parameter the handle is moved to
        int code;
        double newAnchor, newLength;
    };
    const Case cases[] = {
        {"start of an end-anchored text", 1, 0.8, 4, 0, 0.2, 0, 0.8, 6},
        {"start of an end-anchored text past the end", 1, 0.8, 4, 0, 0.9, TTG_ERR_HANDLE_OUTSIDE, 0.8, 4},
        {"start of a centred text", 4, 0.5, 4, 0, 0.1, 0, 0.5, 8},
        {"start of a centred text past the middle", 4, 0.5, 4, 0, 0.6, TTG_ERR_HANDLE_OUTSIDE, 0.5, 4},
        {"end of a centred text", 4, 0.5, 4, 1, 0.9, 0, 0.5, 8},
        {"end of a centred text before the middle", 4, 0.5, 4, 1, 0.4, TTG_ERR_HANDLE_OUTSIDE, 0.5, 4},
        {"middle of an end-anchored text", 1, 0.8, 4, 4, 0.5, 0, 0.8, 6},
        {"middle of an end-anchored text past the end", 1, 0.8, 4, 4, 0.85, TTG_ERR_HANDLE_OUTSIDE, 0.8, 4},
        {"middle of a start-anchored text", 0, 0.2, 4, 4, 0.3, 0, 0.2, 2},
        {"middle of a start-anchored text onto the start", 0, 0.2, 4, 4, 0.2, TTG_ERR_HANDLE_OUTSIDE, 0.2, 4},
        {"end of a start-anchored text to the curve's end", 0, 0.2, 4, 1, 1.0, 0, 0.2, 8},
        {"another handle", 0, 0.2, 4, 2, 0.9, 0, 0.2, 4},
    };
    for (const Case& c : cases) {
        Update u(Line(), c.anchor, c.at, c.length);
        u.data.up_direction[2] = 1;
        Placements p;
        TTG_PL_create_placements(nullptr, &u.data, &p.p);
        EXPECT_EQ(CodeOf([&] {
                      TTG_PL_move_placements(static_cast<TTG_object_type_t>(c.handle), nullptr, c.to, nullptr, &u.data,
                                             &p.p);
                  }),
                  c.code)
            << c.what;
        EXPECT_NEAR(u.data.anchor_parameter, c.newAnchor, 1e-9) << c.what;
        EXPECT_NEAR(u.data.length, c.newLength, 1e-9) << c.what;
    }
}

TEST_F(TextPlacement, DefaultAnchorsAndTheDimensionOfTheCurve) {
    Update u(HalfCircle(), 0, 0.7, 1);
    EXPECT_EQ(TTG_PL_get_default_anchor_parameter(&u.data), 0);
    u.data.anchor_type = 1;
    EXPECT_NEAR(TTG_PL_get_default_anchor_parameter(&u.data), kPi, 1e-12);
    u.data.anchor_type = 4;
    EXPECT_NEAR(TTG_PL_get_default_anchor_parameter(&u.data), kPi / 2, 1e-9);
    u.data.anchor_type = 7;
    EXPECT_EQ(TTG_PL_get_default_anchor_parameter(&u.data), 0.7);
    EXPECT_EQ(TTG_PL_get_curve_dimension(&u.data), 2);
    Update line(Line(), 0, 0, 1);
    EXPECT_EQ(TTG_PL_get_curve_dimension(&line.data), 1);
}

TEST_F(TextPlacement, TheTextIsLaidOnItsPlacements) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    Update u(HalfCircle(), 4, kPi / 2, 3);
    u.data.height = 1;
    Placements p;
    TTG_PL_create_placements(&owner.client, &u.data, &p.p);
    TTG_update_the_text_on_placements(&u.data, &p.p, &owner.client);
    // Each character's cell centre at the bottom lies on the circle.
    for (int c = 0; c < 2; ++c) {
        const TTG_character_t& ch = owner.client.characters[c];
        const TTG_segment_data_t& bottom = *ch.segments[0]->data;  // the bottom edge, from y = 0
        const double centre = ch.natural_reference_position;
        const double share = (centre - bottom.start.x) / (bottom.end.x - bottom.start.x);
        double at[3];
        for (int i = 0; i < 3; ++i)
            at[i] = bottom.curve_start.data()[i] + share * (bottom.curve_end.data()[i] - bottom.curve_start.data()[i]);
        EXPECT_NEAR(Orvo::Math::Norm(at), 5, 1e-9) << c;
        ExpectVector(at, {p.p.placements[c].point[0], p.p.placements[c].point[1], 0}, "on its placement");
    }
}

TEST_F(TextPlacement, AMatrixEntityForAnOrientationIsReusedForTheOppositeNormal) {
    double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t first = NULL_TAG;
    v1099(identity, &first);
    ASSERT_NE(first, NULL_TAG);
    // Turned half about X: the Z row is opposite, the matrix is reused and the
    // values given are replaced by its own, without saying which case it was.
    double flipped[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    tag_t second = NULL_TAG;
    v1099(flipped, &second);
    EXPECT_EQ(second, first);
    EXPECT_EQ(flipped[4], 1.0);
    EXPECT_EQ(flipped[8], 1.0);
}

// On faces the up direction is the normal of the face under the text turned
// across the curve: the first face near enough, in the order given.
TEST_F(TextPlacement, OnFacesUpIsTheNearFacesNormalAcrossTheCurve) {
    const int block = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part, block);
    TK_BOX_s box{};
    ASSERT_EQ(TK_TOPOL_find_box(block, &box), TK_ERROR_no_errors);
    const double top = box.coord[5] * 1000, x = (box.coord[0] + box.coord[3]) * 500,
                 y = (box.coord[1] + box.coord[4]) * 500;
    std::vector<tag_t> references;
    int topFace = -1;
    for (int face : testsupport::FacesOf(block)) {
        TK_BOX_s faceBox{};
        TK_TOPOL_find_box(face, &faceBox);
        if (std::fabs(faceBox.coord[2] * 1000 - top) < 1e-9 && std::fabs(faceBox.coord[5] * 1000 - top) < 1e-9)
            topFace = static_cast<int>(references.size());
        references.push_back(FREF_create(pxlook(face), NULL_TAG));
    }
    ASSERT_GE(topFace, 0);

    auto* line = static_cast<EVC_line_s*>(evallo(sizeof(EVC_line_s), "ev"));
    *line = EVC_line_s{{x - 3, y, top}, {6, 0, 0}};
    Update u(ev03p1(line), 4, 0.5, 2);
    u.data.num_faces = static_cast<int>(references.size());
    u.data.faces = references.data();
    Placements p;
    TTG_PL_create_placements(nullptr, &u.data, &p.p);
    ExpectVector(p.p.middle.tangent, {1, 0, 0}, "tangent");
    ExpectVector(p.p.middle.up, {0, 1, 0}, "outward normal (0, 0, 1) turned across the tangent");

    // The top face alone, the text lifted off it by more than the tolerance: no face.
    u.data.num_faces = 1;
    u.data.faces = &references[topFace];
    u.data.distance_tolerance = 0.01;
    static_cast<EVC_line_s*>(u.data.base_curve->data)->start[2] = top + 0.02;
    EXPECT_EQ(CodeOf([&] { TTG_PL_update(nullptr, &u.data, &p.p); }), TTG_ERR_NO_FACE);
    static_cast<EVC_line_s*>(u.data.base_curve->data)->start[2] = top + 0.005;
    TTG_PL_update(nullptr, &u.data, &p.p);
    ExpectVector(p.p.middle.up, {0, 1, 0}, "within the tolerance");
}

// A face whose closest point cannot be found is passed over: the next face
// near the text gives the up direction. The first face is a triangle (a
// bilinear patch with one edge collapsed into its corner at the origin), whose
// closest point to the text, its corner, has no normal.
TEST_F(TextPlacement, OnFacesAFaceWithoutAClosestPointIsPassedOver) {
    constexpr double k = 0.001;
    double triangle[12] = {0, 0, 0, 0, 0, 0, 10 * k, 0, 0, 10 * k, 5 * k, 0};
    double square[12] = {-3 * k, -2 * k, 0, -1 * k, -2 * k, 0, -3 * k, 2 * k, 0, -1 * k, 2 * k, 0};
    std::vector<tag_t> references;
    for (double* poles : {triangle, square}) {
        const int sheet = testsupport::BezierSheet(1, 1, poles);
        PX_create_body_entities(part, sheet);
        references.push_back(FREF_create(pxlook(testsupport::FacesOf(sheet).at(0)), NULL_TAG));
    }
    auto* line = static_cast<EVC_line_s*>(evallo(sizeof(EVC_line_s), "ev"));
    *line = EVC_line_s{{-2, -1, 0}, {0, 2, 0}};
    Update u(ev03p1(line), 4, 0.5, 1);
    u.data.distance_tolerance = 0.01;
    u.data.num_faces = 1;
    u.data.faces = references.data();
    Placements p;
    EXPECT_EQ(CodeOf([&] { TTG_PL_create_placements(nullptr, &u.data, &p.p); }), TTG_ERR_NO_FACE);
    u.data.num_faces = 2;
    TTG_PL_create_placements(nullptr, &u.data, &p.p);
    for (const TTG_PL_placement_t* at : {&p.p.start, &p.p.middle, &p.p.end})
        EXPECT_NEAR(std::fabs(at->up[0]), 1.0, 1e-9) << "the square's normal turned across the tangent";
}

// Two patches of the plane z = 0 sewn into one sheet, the first made with its
// surface looking down and the second up: the sewn sheet turns one face against
// its surface, so that both faces look one way. Up follows the face, not its
// surface: a text along x gets the same up on either face.
TEST_F(TextPlacement, OnFacesUpFollowsTheFacesOwnSense) {
    constexpr double k = 0.001;
    double down[12] = {0, 0, 0, 0, 5 * k, 0, 10 * k, 0, 0, 10 * k, 5 * k, 0};  // u along y, v along x
    double up[12] = {0, 5 * k, 0, 10 * k, 5 * k, 0, 0, 10 * k, 0, 10 * k, 10 * k, 0};
    int pieces[2] = {testsupport::BezierSheet(1, 1, down), testsupport::BezierSheet(1, 1, up)};
    int faces[2] = {testsupport::FacesOf(pieces[0]).at(0), testsupport::FacesOf(pieces[1]).at(0)};
    int sheet = 0, sheets = 0;
    ASSERT_EQ(TK_FACE_sew(2, faces, 1e-9, &sheet, &sheets), TK_ERROR_no_errors);
    ASSERT_EQ(sheets, 1);
    TK_ENTITY_delete(2, pieces);
    PX_create_body_entities(part, sheet);
    int reversed = 0;
    std::vector<double> ups;
    for (int f : testsupport::FacesOf(sheet)) {
        const tag_t face = pxlook(f);
        reversed += PX_face_ask_normdir(face) == 0;
        const double y = (testsupport::BoxOf(f).coord[1] + testsupport::BoxOf(f).coord[4]) * 500;
        tag_t reference = FREF_create(face, NULL_TAG);
        auto* line = static_cast<EVC_line_s*>(evallo(sizeof(EVC_line_s), "ev"));
        *line = EVC_line_s{{2, y, 0}, {6, 0, 0}};
        Update u(ev03p1(line), 4, 0.5, 2);
        u.data.num_faces = 1;
        u.data.faces = &reference;
        Placements p;
        TTG_PL_create_placements(nullptr, &u.data, &p.p);
        EXPECT_NEAR(std::fabs(p.p.middle.up[1]), 1.0, 1e-9) << y;
        ups.push_back(p.p.middle.up[1]);
    }
    EXPECT_EQ(reversed, 1) << "one face runs against its surface";
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_NEAR(ups[0], ups[1], 1e-9);
}

}  // namespace
