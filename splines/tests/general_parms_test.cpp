// The general spline definition: storing an exchange record (points, constraint
// words and packed lists, parameters, knots, versions, symmetry, extension,
// proportional update), reading the constraints back per point, removing points,
// converting the oldest stored form, the out-of-date test and the accessors'
// index errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "frames/dirr.h"
#include "points/point_extract.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "splines/bcurve_general.h"
#include "splines/spline_errors.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/splines.h"
#include "testsupport/component_link.h"
#include "xforms/xform_pilo.h"

using Orvo::BCURVE_general_parms;
using Orvo::Math::Point3;

namespace {

// Per-point inputs of a record, by point.
struct PointSpec {
    int type = 0;
    bool dir = false, mag = false, cvtr = false, dcvtr = false;
    int dirType = 0;
    bool attach = false;
};

class GeneralParms : public testsupport::CurvePartTest {
protected:
    static void SetUpTestSuite() { testsupport::StartSplines(); }

    tag_t Point(double x) {
        tag_t t = NULL_TAG;
        const double p[3] = {x, 0, 0};
        ES_create_point_in_part(part, p, &t);
        return t;
    }
    tag_t Dir() { return DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {1, 0, 0}); }
    tag_t Mag(double v = 2.0) { return SCALAR_create_double(part, SO_update_within_modeling, v, 0); }
    tag_t Offset() {
        const Point3 p{0, 0, 0};
        const Orvo::Math::Vector3 v{0, 1, 0};
        return OFFSET_create_doubles(part, SO_update_within_modeling, &p, &v);
    }

    // A record of the points (objects made as the specs ask), kept alive with its
    // arrays by the fixture; the per-point tags made go to `made`.
    BCURVE_GENERAL_data_s Record(const std::vector<PointSpec>& specs) {
        BCURVE_GENERAL_data_s d;
        BCURVE_init_general(&d);
        const int n = static_cast<int>(specs.size());
        d.num_points = n;
        auto tags = [&] { return static_cast<tag_t*>(SM_calloc(n + 1, sizeof(tag_t))); };
        d.poss = tags();
        d.dirs = tags();
        d.mags = tags();
        d.cvtrs = tags();
        d.dcvtrs = tags();
        d.ctypes = static_cast<int*>(SM_calloc(n + 1, sizeof(int)));
        d.g1_dir_types = static_cast<int*>(SM_calloc(n + 1, sizeof(int)));
        d.attach_flags = static_cast<bool*>(SM_calloc(n + 1, sizeof(bool)));
        for (int i = 0; i < n; ++i) {
            const PointSpec& s = specs[i];
            d.poss[i] = Point(i);
            d.ctypes[i] = s.type;
            d.g1_dir_types[i] = s.dirType;
            d.attach_flags[i] = s.attach;
            if (s.dir) d.dirs[i] = Dir();
            if (s.mag) d.mags[i] = Mag();
            if (s.cvtr) d.cvtrs[i] = Offset();
            if (s.dcvtr) d.dcvtrs[i] = Offset();
        }
        return d;
    }

    BCURVE_general_parms* Definition() {
        const tag_t curve = BCURVE__create(Orvo::BCURVE_general_parmsClassId);
        return static_cast<BCURVE_general_parms*>(SO_ask_parms(curve));
    }

    // Per-point constraints as the definition hands them out.
    struct PerPoint {
        std::vector<tag_t> points, dirs, mags, cvtrs, dcvtrs;
    };
    static PerPoint AllConstraints(const BCURVE_general_parms* parms) {
        tag_t *p = nullptr, *d = nullptr, *m = nullptr, *c = nullptr, *k = nullptr;
        parms->get_all_constraints(&p, &d, &m, &c, &k);
        const int n = parms->GetNumberOfPoss();
        PerPoint out{{p, p + n}, {d, d + n}, {m, m + n}, {c, c + n}, {k, k + n}};
        for (tag_t* a : {p, d, m, c, k})
            if (a) SM_free(a);
        return out;
    }
    static std::vector<int> Types(const BCURVE_general_parms* parms) {
        int n = 0, *types = nullptr, *dirTypes = nullptr;
        bool* attach = nullptr;
        parms->get_ctypes_and_adirs(&n, &types, &dirTypes, &attach);
        std::vector<int> out(types, types + n);
        for (void* a : {static_cast<void*>(types), static_cast<void*>(dirTypes), static_cast<void*>(attach)})
            if (a) SM_free(a);
        return out;
    }
};

// Points G1, G2 with magnitude, G3, none: 3 directions, 1 magnitude, 2 curvatures,
// 1 curvature derivative, each handed back to its point.
TEST_F(GeneralParms, PacksAndUnpacksConstraintsByPoint) {
    BCURVE_GENERAL_data_s d = Record({{1, true, false, false, false, 2, true},
                                      {4, true, true, true, false, 0, false},
                                      {5, true, false, true, true, 3, false},
                                      {0}});
    BCURVE_general_parms* parms = Definition();
    parms->set_parms(&d);
    EXPECT_EQ(parms->GetNumberOfPoss(), 4);
    EXPECT_EQ(parms->GetNumberOfDirs(), 3);
    EXPECT_EQ(parms->GetNumberOfMags(), 1);
    EXPECT_EQ(parms->GetNumberOfCvtrs(), 2);
    EXPECT_EQ(parms->GetNumberOfDCvtrs(), 1);
    const PerPoint all = AllConstraints(parms);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all.points[i], d.poss[i]);
        EXPECT_EQ(all.dirs[i], d.dirs[i]) << i;
        EXPECT_EQ(all.mags[i], d.mags[i]) << i;
        EXPECT_EQ(all.cvtrs[i], d.cvtrs[i]) << i;
        EXPECT_EQ(all.dcvtrs[i], d.dcvtrs[i]) << i;
        EXPECT_EQ(parms->GetSOConstraint(i, BCURVE_GENERAL_SO_CURVATURE), d.cvtrs[i]) << i;
    }
    EXPECT_EQ(parms->GetSOConstraint(0, BCURVE_GENERAL_SO_POINT), d.poss[0]);
    EXPECT_EQ(parms->GetSOConstraint(4, BCURVE_GENERAL_SO_POINT), NULL_TAG);
    EXPECT_EQ(parms->GetSOConstraint(-1, BCURVE_GENERAL_SO_POINT), NULL_TAG);
    EXPECT_EQ(parms->GetSOConstraint(-1, BCURVE_GENERAL_SO_DIRECTION), NULL_TAG);
    EXPECT_EQ(parms->GetSOConstraint(1, 9), NULL_TAG);
    EXPECT_EQ(Types(parms), (std::vector<int>{1, 4, 5, 0}));
    int n = 0, *types = nullptr, *dirTypes = nullptr;
    bool* attach = nullptr;
    parms->get_ctypes_and_adirs(&n, &types, &dirTypes, &attach);
    EXPECT_EQ(dirTypes[0], 2);
    EXPECT_EQ(dirTypes[2], 3);
    EXPECT_TRUE(attach[0]);
    EXPECT_FALSE(attach[1]);
    SM_free(types);
    SM_free(dirTypes);
    SM_free(attach);
    EXPECT_EQ(parms->GetConstraintType(1), 4);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->GetConstraintType(4); }), Orvo::OM::kIndexOutOfRangeError);
    BCURVE_free_general(&d);
}

// The flag word of each public type, direction type, magnitude and attachment,
// and the types and direction types read back from stored words.
TEST_F(GeneralParms, FlagWordsOfEveryTypeAndDirectionType) {
    BCURVE_general_parms* parms = Definition();
    const tag_t mag = Mag();
    const struct {
        int type, dirType;
        bool magnitude, attach;
        int word, decoded, decodedDirType;
    } cases[] = {
        {1, 0, false, false, 0x01, 1, 0},     {1, 1, false, false, 0x21, 1, 1},     {1, 2, false, false, 0x41, 1, 2},
        {1, 3, false, false, 0x61, 1, 3},     {1, 0, true, false, 0x09, 2, 0},      {2, 0, false, false, 0x01, 1, 0},
        {3, 0, false, true, 0x102, 3, 0},     {4, 0, true, false, 0x0A, 4, 0},      {5, 0, false, false, 0x03, 5, 0},
        {6, 0, true, false, 0x0B, 6, 0},      {101, 1, false, false, 0x31, 101, 1}, {102, 0, true, false, 0x1A, 102, 0},
        {103, 2, false, true, 0x153, 103, 2}, {0, 0, false, false, 0x00, 0, 0},     {7, 0, false, false, 0x00, 0, 0},
        {100, 0, false, false, 0x00, 0, 0},   {104, 0, false, false, 0x00, 0, 0},   {-1, 4, false, false, 0x00, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", direction type " << c.dirType);
        const tag_t mags[1] = {c.magnitude ? mag : NULL_TAG};
        const bool attach[1] = {c.attach};
        parms->set_ctypes_and_adirs(1, &c.type, &c.dirType, mags, attach);
        ASSERT_EQ(parms->GetNumberOfCTypes(), 1);
        EXPECT_EQ(parms->GetNthCType(0), c.word);
        EXPECT_EQ(parms->GetConstraintType(0), c.decoded);
        int n = 0, *types = nullptr, *dirTypes = nullptr;
        bool* attached = nullptr;
        parms->get_ctypes_and_adirs(&n, &types, &dirTypes, &attached);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(dirTypes[0], c.decodedDirType);
        EXPECT_EQ(attached[0], c.attach);
        SM_free(types);
        SM_free(dirTypes);
        SM_free(attached);
    }
    // Stored words read back: the override bit reads every direction type as 0,
    // and the automatic bit makes an automatic type of levels 1 to 3 only.
    const struct {
        int word, type, dirType;
    } stored[] = {{0xA1, 1, 0}, {0xC1, 1, 0}, {0xE1, 1, 0}, {0x10, 0, 0}, {0x14, 0, 0}, {0x1C, 0, 0}, {0x13, 103, 0}};
    for (const auto& c : stored) {
        parms->SetNthCType(0, static_cast<short>(c.word));
        int n = 0, *types = nullptr, *dirTypes = nullptr;
        bool* attached = nullptr;
        parms->get_ctypes_and_adirs(&n, &types, &dirTypes, &attached);
        EXPECT_EQ(types[0], c.type) << c.word;
        EXPECT_EQ(dirTypes[0], c.dirType) << c.word;
        EXPECT_EQ(parms->GetConstraintType(0), c.type) << c.word;
        SM_free(types);
        SM_free(dirTypes);
        SM_free(attached);
    }
}

// The magnitude bit follows the tag: type 1 with a magnitude reads back as type 2,
// type 2 without one as type 1, and a point of no level given a magnitude keeps
// it. Each point finds its own magnitude again (the packed list holds exactly the
// magnitudes the words announce).
TEST_F(GeneralParms, MagnitudeEntriesFollowTheFlagWords) {
    BCURVE_GENERAL_data_s d = Record({{1, true, true}, {2, true, false}, {0, false, true}, {2, true, true}});
    BCURVE_general_parms* parms = Definition();
    parms->set_parms(&d);
    EXPECT_EQ(Types(parms), (std::vector<int>{2, 1, 0, 2}));
    EXPECT_EQ(parms->GetNumberOfMags(), 3);
    const PerPoint all = AllConstraints(parms);
    EXPECT_EQ(all.mags, (std::vector<tag_t>{d.mags[0], NULL_TAG, d.mags[2], d.mags[3]}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parms->GetSOConstraint(i, BCURVE_GENERAL_SO_MAGNITUDE), d.mags[i]) << i;
    BCURVE_free_general(&d);
}

// A point without a level takes no entry of any list, whatever else its word
// holds (a direction type, the attachment flag): the entries behind it stay
// with their own points.
TEST_F(GeneralParms, PointsWithoutALevelTakeNoEntries) {
    BCURVE_GENERAL_data_s d = Record({{0, false, false, false, false, 1, true},
                                      {1, true},
                                      {0, false, false, false, false, 2},
                                      {3, true, false, true}});
    BCURVE_general_parms* parms = Definition();
    parms->set_parms(&d);
    EXPECT_EQ(parms->GetNumberOfDirs(), 2);
    EXPECT_EQ(parms->GetNumberOfCvtrs(), 1);
    const PerPoint all = AllConstraints(parms);
    EXPECT_EQ(all.dirs, (std::vector<tag_t>{NULL_TAG, d.dirs[1], NULL_TAG, d.dirs[3]}));
    EXPECT_EQ(all.cvtrs, (std::vector<tag_t>{NULL_TAG, NULL_TAG, NULL_TAG, d.cvtrs[3]}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parms->GetSOConstraint(i, BCURVE_GENERAL_SO_DIRECTION), d.dirs[i]) << i;
    BCURVE_free_general(&d);
}

// Automatic conditions take empty entries until inferred; a level-0 word with the
// automatic bit is no automatic condition.
TEST_F(GeneralParms, AutomaticConditions) {
    BCURVE_GENERAL_data_s d = Record({{103, false, false, false, false, 0, true}, {1, true}, {101}});
    BCURVE_general_parms* parms = Definition();
    parms->set_parms(&d);
    EXPECT_EQ(Types(parms), (std::vector<int>{103, 1, 101}));
    EXPECT_EQ(parms->GetNumberOfDirs(), 3);
    EXPECT_EQ(parms->GetNumberOfCvtrs(), 1);
    const PerPoint all = AllConstraints(parms);
    EXPECT_EQ(all.dirs[0], NULL_TAG);
    EXPECT_EQ(all.cvtrs[0], NULL_TAG);
    EXPECT_EQ(all.dcvtrs[0], NULL_TAG);
    EXPECT_EQ(all.dirs[1], d.dirs[1]);
    bool attach = false;
    EXPECT_TRUE(parms->IsAutomaticConstraint(0, attach));
    EXPECT_TRUE(attach);
    // An index outside the points answers false and clears the attachment flag.
    for (int outside : {-1, 3}) {
        attach = true;
        EXPECT_FALSE(parms->IsAutomaticConstraint(outside, attach)) << outside;
        EXPECT_FALSE(attach) << outside;
    }
    EXPECT_FALSE(parms->IsAutomaticConstraint(1, attach));
    EXPECT_FALSE(attach);
    EXPECT_FALSE(parms->IsAutomaticConstraint(7, attach));
    parms->SetNthCType(1, 0x10);
    EXPECT_FALSE(parms->IsAutomaticConstraint(1, attach));
    BCURVE_free_general(&d);
}

// Removing points takes their entries out of the lists at the right places, even
// behind automatic points whose entries are still empty; parameters and knots
// keep their length (the caller fits them to the points left).
TEST_F(GeneralParms, RemovingPointsKeepsTheListsInStep) {
    // 0: automatic G3 (empty entries), 1: G1, 2: G3, 3: G2 with magnitude, 4: G1.
    BCURVE_GENERAL_data_s d = Record(
        {{103}, {1, true}, {5, true, false, true, true}, {4, true, true, true}, {1, true}});
    d.pars = static_cast<double*>(SM_alloc(5 * sizeof(double)));
    for (int i = 0; i < 5; ++i) d.pars[i] = i;
    d.num_knots = 9;
    d.knots = static_cast<double*>(SM_alloc(9 * sizeof(double)));
    for (int i = 0; i < 9; ++i) d.knots[i] = std::clamp(i - 3, 0, 2);
    BCURVE_general_parms* parms = Definition();
    parms->set_parms(&d);
    ASSERT_EQ(parms->GetNumberOfPars(), 5);

    // The only hand-made G3 point, from the middle.
    parms->remove_constraint_tags(2, 2);
    EXPECT_EQ(parms->GetNumberOfPoss(), 4);
    EXPECT_EQ(parms->GetNumberOfDirs(), 4);
    EXPECT_EQ(parms->GetNumberOfCvtrs(), 2);
    EXPECT_EQ(parms->GetNumberOfDCvtrs(), 1);
    EXPECT_EQ(parms->GetNumberOfPars(), 5);
    EXPECT_EQ(parms->GetNthPar(2), 2.0);
    EXPECT_EQ(parms->GetNumberOfKnots(), 9);
    PerPoint all = AllConstraints(parms);
    const std::vector<tag_t> points = {d.poss[0], d.poss[1], d.poss[3], d.poss[4]};
    EXPECT_EQ(all.points, points);
    EXPECT_EQ(all.dirs, (std::vector<tag_t>{NULL_TAG, d.dirs[1], d.dirs[3], d.dirs[4]}));
    EXPECT_EQ(all.mags, (std::vector<tag_t>{NULL_TAG, NULL_TAG, d.mags[3], NULL_TAG}));
    EXPECT_EQ(all.cvtrs, (std::vector<tag_t>{NULL_TAG, NULL_TAG, d.cvtrs[3], NULL_TAG}));
    EXPECT_EQ(all.dcvtrs, (std::vector<tag_t>{NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG}));

    // Either order of the indices: 3 and 1 remove points 1 to 3.
    parms->remove_constraint_tags(3, 1);
    all = AllConstraints(parms);
    EXPECT_EQ(all.points, (std::vector<tag_t>{d.poss[0]}));
    EXPECT_EQ(parms->GetNumberOfDirs(), 1);
    EXPECT_EQ(parms->GetNumberOfMags(), 0);
    EXPECT_EQ(parms->GetNumberOfCvtrs(), 1);
    EXPECT_EQ(parms->GetNumberOfDCvtrs(), 1);
    EXPECT_EQ(parms->GetNumberOfPars(), 5);
    EXPECT_EQ(parms->GetNumberOfKnots(), 9);
    EXPECT_EQ(Types(parms), (std::vector<int>{103}));
    BCURVE_free_general(&d);

    // A run holding several points of each list behind one before it: each list
    // loses exactly the run's entries, from its own start.
    BCURVE_GENERAL_data_s g = Record({{5, true, false, true, true},
                                      {1, true},
                                      {5, true, false, true, true},
                                      {6, true, true, true, true},
                                      {1, true}});
    BCURVE_general_parms* three = Definition();
    three->set_parms(&g);
    three->remove_constraint_tags(1, 3);
    all = AllConstraints(three);
    EXPECT_EQ(all.points, (std::vector<tag_t>{g.poss[0], g.poss[4]}));
    EXPECT_EQ(all.dirs, (std::vector<tag_t>{g.dirs[0], g.dirs[4]}));
    EXPECT_EQ(three->GetNumberOfMags(), 0);
    EXPECT_EQ(three->GetNumberOfCvtrs(), 1);
    EXPECT_EQ(three->GetNumberOfDCvtrs(), 1);
    EXPECT_EQ(all.dcvtrs, (std::vector<tag_t>{g.dcvtrs[0], NULL_TAG}));
    BCURVE_free_general(&g);
}

// Lists shorter than the flag words claim read 0 where they end, and removing
// points behind their end takes nothing from them (never out of range).
TEST_F(GeneralParms, ShortListsReadAsEmptyEntries) {
    BCURVE_GENERAL_data_s d = Record({{1, true}, {1, true}, {3, true, false, true}, {1, true}});
    BCURVE_general_parms* parms = Definition();
    parms->set_parms(&d);
    parms->SetNumberOfDirs(1);
    parms->SetNumberOfCvtrs(0);
    PerPoint all = AllConstraints(parms);
    EXPECT_EQ(all.dirs, (std::vector<tag_t>{d.dirs[0], NULL_TAG, NULL_TAG, NULL_TAG}));
    EXPECT_EQ(all.cvtrs, (std::vector<tag_t>{NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG}));
    EXPECT_EQ(parms->GetSOConstraint(2, BCURVE_GENERAL_SO_CURVATURE), NULL_TAG);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->remove_constraint_tags(2, 3); }), 0);
    EXPECT_EQ(parms->GetNumberOfPoss(), 2);
    EXPECT_EQ(parms->GetNumberOfDirs(), 1);
    EXPECT_EQ(parms->GetNthDir(0), d.dirs[0]);
    EXPECT_EQ(parms->GetNumberOfCvtrs(), 0);
    BCURVE_free_general(&d);

    // Fewer words than points: the words lose what they hold of the run (all of
    // it, part of it, or nothing when they end before it), the points the run.
    const struct {
        int words, first, last;
        std::vector<int> left;
    } cases[] = {{4, 1, 2, {1, 1}}, {3, 1, 3, {1}}, {2, 2, 3, {1, 1}}, {1, 2, 3, {1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.words << " words, points " << c.first << " to " << c.last);
        BCURVE_GENERAL_data_s w = Record({{1, true}, {1, true}, {1, true}, {1, true}});
        BCURVE_general_parms* few = Definition();
        few->set_parms(&w);
        few->SetNumberOfCTypes(c.words);
        EXPECT_EQ(testsupport::CodeOf([&] { few->remove_constraint_tags(c.first, c.last); }), 0);
        EXPECT_EQ(few->GetNumberOfPoss(), 4 - (c.last - c.first + 1));
        std::vector<int> left;
        for (int i = 0; i < few->GetNumberOfCTypes(); ++i) left.push_back(few->GetNthCType(i));
        EXPECT_EQ(left, c.left);
        BCURVE_free_general(&w);
    }
}

// A run of points reaching outside the definition (past the last point, or
// before the first) raises the index error and removes nothing.
TEST_F(GeneralParms, RemovingPointsOutsideTheDefinitionChangesNothing) {
    BCURVE_GENERAL_data_s d = Record({{1, true}, {3, true, false, true}, {2, true, true}});
    BCURVE_general_parms* parms = Definition();
    parms->set_parms(&d);
    const PerPoint before = AllConstraints(parms);
    for (const auto& [a, b] : {std::pair{1, 3}, std::pair{5, 2}, std::pair{-1, 0}}) {
        EXPECT_EQ(testsupport::CodeOf([&] { parms->remove_constraint_tags(a, b); }), Orvo::OM::kIndexOutOfRangeError)
            << a << ", " << b;
        const PerPoint after = AllConstraints(parms);
        EXPECT_EQ(after.points, before.points) << a << ", " << b;
        EXPECT_EQ(after.dirs, before.dirs);
        EXPECT_EQ(after.mags, before.mags);
        EXPECT_EQ(after.cvtrs, before.cvtrs);
        EXPECT_EQ(Types(parms), (std::vector<int>{1, 3, 2}));
        EXPECT_EQ(parms->GetNumberOfDirs(), 3);
        EXPECT_EQ(parms->GetNumberOfMags(), 1);
        EXPECT_EQ(parms->GetNumberOfCvtrs(), 1);
    }
    BCURVE_free_general(&d);
}

// Version 0 stored the public types; converting keeps the magnitudes of types 2
// and 4 and sets version 1. Other versions are left alone; a word above 4 raises.
TEST_F(GeneralParms, ConvertingTheOldestForm) {
    BCURVE_general_parms* parms = Definition();
    const tag_t p0 = Point(0), p1 = Point(1), p2 = Point(2), dir0 = Dir(), dir1 = Dir(), dir2 = Dir(), mag1 = Mag(),
                mag2 = Mag(3), cvtr2 = Offset();
    for (tag_t t : {p0, p1, p2}) parms->SetNthPoss(parms->GetNumberOfPoss(), t);
    const short words[3] = {1, 2, 4};
    for (short w : words) parms->SetNthCType(parms->GetNumberOfCTypes(), w);
    for (tag_t t : {dir0, dir1, dir2}) parms->SetNthDir(parms->GetNumberOfDirs(), t);
    for (tag_t t : {mag1, mag2}) parms->SetNthMag(parms->GetNumberOfMags(), t);
    parms->SetNthCvtr(0, cvtr2);
    parms->SetVersion(50);
    parms->convert_ctypes();
    EXPECT_EQ(parms->GetNthCType(2), 4);  // untouched
    parms->SetVersion(0);
    parms->convert_ctypes();
    EXPECT_EQ(parms->GetVersion(), 1);
    EXPECT_EQ(Types(parms), (std::vector<int>{1, 2, 4}));
    const PerPoint all = AllConstraints(parms);
    EXPECT_EQ(all.mags, (std::vector<tag_t>{NULL_TAG, mag1, mag2}));
    EXPECT_EQ(parms->GetNumberOfMags(), 2);  // the list holds each magnitude once
    EXPECT_EQ(all.cvtrs, (std::vector<tag_t>{NULL_TAG, NULL_TAG, cvtr2}));
    int n = 0, *types = nullptr, *dirTypes = nullptr;
    bool* attach = nullptr;
    parms->get_ctypes_and_adirs(&n, &types, &dirTypes, &attach);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(dirTypes[i], 0) << i;  // no direction types
        EXPECT_FALSE(attach[i]) << i;    // no attachment flags
    }
    SM_free(types);
    SM_free(dirTypes);
    SM_free(attach);

    // Words outside 0 to 4, above or below, raise and convert nothing.
    for (short bad : {5, -1}) {
        BCURVE_general_parms* one = Definition();
        one->SetNthPoss(0, p0);
        one->SetNthPoss(1, p1);
        one->SetNthCType(0, 1);
        one->SetNthCType(1, bad);
        one->SetVersion(0);
        EXPECT_EQ(testsupport::RaisedText(kSplineErrorCode, [&] { one->convert_ctypes(); }), "Invalid constraint type")
            << bad;
        EXPECT_EQ(one->GetVersion(), 0) << bad;
        EXPECT_EQ(one->GetNthCType(1), bad);
    }

    // A magnitude list shorter than its types 2 and 4 ask reads 0 where it ends:
    // the type left without a magnitude loses its bit.
    BCURVE_general_parms* shorter = Definition();
    for (tag_t t : {p0, p1}) shorter->SetNthPoss(shorter->GetNumberOfPoss(), t);
    for (short w : {2, 4}) shorter->SetNthCType(shorter->GetNumberOfCTypes(), w);
    shorter->SetNthMag(0, mag1);
    shorter->SetVersion(0);
    EXPECT_EQ(testsupport::CodeOf([&] { shorter->convert_ctypes(); }), 0);
    EXPECT_EQ(Types(shorter), (std::vector<int>{2, 3}));
    EXPECT_EQ(shorter->GetNumberOfMags(), 1);
    EXPECT_EQ(shorter->GetNthMag(0), mag1);
}

TEST_F(GeneralParms, StoredRecordValues) {
    BCURVE_general_parms* parms = Definition();
    BCURVE_GENERAL_data_s d = Record({{5, true, false, true, true}, {0}, {0}});
    d.meth = 1;
    d.version = 49;
    d.periodic = 1;
    d.pars = static_cast<double*>(SM_alloc(4 * sizeof(double)));
    for (int i = 0; i < 4; ++i) d.pars[i] = i;
    d.num_knots = 3;
    d.knots = static_cast<double*>(SM_alloc(3 * sizeof(double)));
    d.knots[0] = 0, d.knots[1] = 0.5, d.knots[2] = 1;
    d.sflags[1] = 1;
    d.distance_tolerance = 0.01;
    d.angle_tolerance = 0.5;
    d.mflags = 2;
    parms->set_parms(&d);
    EXPECT_EQ(parms->GetVersion(), 50);      // a by-pole definition with a G3 condition
    EXPECT_EQ(parms->GetNumberOfPars(), 4);  // one more than the points when periodic
    EXPECT_EQ(parms->GetNumberOfKnots(), 3);
    EXPECT_EQ(parms->GetSymmetricFlagElem(1), 1);
    EXPECT_EQ(parms->GetModeFlags(), 2);
    EXPECT_EQ(parms->GetDistanceTolerance(), 0.01);
    EXPECT_TRUE(parms->IsProportionalUpdateLocked());
    EXPECT_EQ(testsupport::CodeOf([&] { parms->GetSymmetricFlagElem(2); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->GetPreviousConstraintPlaneElem(12); }), Orvo::OM::kIndexOutOfRangeError);

    d.version = 60;  // a version of 50 or more stays
    parms->set_parms(&d);
    EXPECT_EQ(parms->GetVersion(), 60);
    d.version = 49;
    d.meth = 0;  // through points: the version stays
    parms->set_parms(&d);
    EXPECT_EQ(parms->GetVersion(), 49);
    // A version the stored char cannot hold is refused before anything is written,
    // as are points without their array; the per-point arrays of types, direction
    // types and attachment may be missing.
    d.version = 300;
    EXPECT_EQ(testsupport::CodeOf([&] { parms->set_parms(&d); }), kSplineErrorCode);
    EXPECT_EQ(parms->GetVersion(), 49);
    d.version = 50;
    tag_t* points = d.poss;
    d.poss = nullptr;
    EXPECT_EQ(testsupport::CodeOf([&] { parms->set_parms(&d); }), kSplineErrorCode);
    d.poss = points;
    for (void** array : {reinterpret_cast<void**>(&d.ctypes), reinterpret_cast<void**>(&d.g1_dir_types),
                         reinterpret_cast<void**>(&d.attach_flags)}) {
        SM_free(*array);
        *array = nullptr;
    }
    parms->set_parms(&d);
    EXPECT_EQ(Types(parms), (std::vector<int>{0, 0, 0}));
    // Without direction types every point reads direction type 0.
    const int g1[3] = {1, 1, 5};
    parms->set_ctypes_and_adirs(3, g1, nullptr, nullptr, nullptr);
    int count = 0, *types = nullptr, *dirTypes = nullptr;
    bool* attach = nullptr;
    parms->get_ctypes_and_adirs(&count, &types, &dirTypes, &attach);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<int>(dirTypes, dirTypes + 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(std::vector<int>(types, types + 3), (std::vector<int>{1, 1, 5}));
    for (void* a : {static_cast<void*>(types), static_cast<void*>(dirTypes), static_cast<void*>(attach)}) SM_free(a);
    EXPECT_EQ(parms->GetNumberOfDirs(), 0);
    // Never passed by in an update after a change (mode 1): the curve is fitted to
    // every parent, so it must follow them.
    EXPECT_FALSE(parms->ask_prune_update(1));
    BCURVE_free_general(&d);
}

// A record that cannot be stored as it stands is refused before anything is
// written: the definition keeps its points, knots and version.
TEST_F(GeneralParms, RefusesARecordItCannotStore) {
    BCURVE_general_parms* parms = Definition();
    BCURVE_GENERAL_data_s d = Record({{0}, {0}, {0}});
    d.version = 49;
    parms->set_parms(&d);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->set_parms(nullptr); }), kSplineErrorCode);
    double knots[2] = {0, 1};
    const struct {
        const char* what;
        int points, knotCount;
        double* knots;
        int version;
    } refused[] = {
        {"negative point count", -1, 0, nullptr, 50}, {"negative knot count", 3, -1, nullptr, 50},
        {"knots without their array", 3, 2, nullptr, 50}, {"negative version", 3, 0, nullptr, -1},
    };
    for (const auto& r : refused) {
        BCURVE_GENERAL_data_s bad = d;
        bad.num_points = r.points, bad.num_knots = r.knotCount, bad.knots = r.knots, bad.version = r.version;
        EXPECT_EQ(testsupport::CodeOf([&] { parms->set_parms(&bad); }), kSplineErrorCode) << r.what;
        EXPECT_EQ(parms->GetNumberOfPoss(), 3) << r.what;
        EXPECT_EQ(parms->GetNumberOfKnots(), 0) << r.what;
        EXPECT_EQ(parms->GetVersion(), 49) << r.what;
    }
    // No points and no knots need no arrays.
    BCURVE_GENERAL_data_s empty = d;
    empty.num_points = 0, empty.poss = nullptr, empty.num_knots = 0, empty.knots = nullptr;
    parms->set_parms(&empty);
    EXPECT_EQ(parms->GetNumberOfPoss(), 0);
    BCURVE_GENERAL_data_s withKnots = d;
    withKnots.num_knots = 2, withKnots.knots = knots;
    parms->set_parms(&withKnots);
    EXPECT_EQ(parms->GetNumberOfKnots(), 2);
    BCURVE_free_general(&d);
}

TEST_F(GeneralParms, ExtensionAndReferenceCache) {
    BCURVE_general_parms* parms = Definition();
    int ends = 99;
    EXPECT_FALSE(parms->HasExtension(ends));
    EXPECT_EQ(ends, -1);
    BCURVE_GENERAL_data_s d = Record({{0}, {0}, {0}});
    // Which ends are extended: 0 the start only, 1 the end only, 2 both; a value
    // or a point marks its end. Nothing set answers -1 and false.
    Orvo::EXP_expression* const two = EXP_create_system_exp(part, "2");
    Orvo::EXP_expression* const three = EXP_create_system_exp(part, "3");
    const tag_t near = Point(-9), far = Point(9);
    const struct {
        Orvo::EXP_expression* startValue;
        tag_t startPoint;
        Orvo::EXP_expression* endValue;
        tag_t endPoint;
        int ends;
    } extensions[] = {
        {nullptr, NULL_TAG, nullptr, far, 1}, {nullptr, near, nullptr, NULL_TAG, 0}, {two, NULL_TAG, nullptr, NULL_TAG, 0},
        {nullptr, NULL_TAG, three, NULL_TAG, 1}, {two, NULL_TAG, three, NULL_TAG, 2}, {nullptr, near, nullptr, far, 2},
        {nullptr, NULL_TAG, nullptr, NULL_TAG, -1},
    };
    for (const auto& e : extensions) {
        d.start_value = e.startValue, d.start_point = e.startPoint, d.end_value = e.endValue, d.end_point = e.endPoint;
        parms->set_parms(&d);
        ends = 99;
        EXPECT_EQ(parms->HasExtension(ends), e.ends != -1) << e.ends;
        EXPECT_EQ(ends, e.ends);
    }
    d.start_value = nullptr, d.start_point = NULL_TAG, d.end_value = nullptr, d.end_point = far;
    parms->set_parms(&d);
    tag_t extenderPoints[2];
    parms->GetExtenderPoints(extenderPoints);
    EXPECT_EQ(extenderPoints[1], far);
    // The extender's point is among the definition's references; no empty tag
    // of an unset extender value is.
    Orvo::BCURVE_tag_set references;
    parms->GetAllReferences(references);
    EXPECT_EQ(references.count(far), 1u);
    EXPECT_EQ(references.count(NULL_TAG), 0u);
    d.end_point = NULL_TAG;

    // Proportional update on: a cache of the points, made once and filled anew
    // from the current points at each storing; off: no cache.
    EXPECT_EQ(parms->GetReferenceCache(), nullptr);
    d.can_update_proportionally = true;
    parms->set_parms(&d);
    Orvo::ModlCurve::SplineCache* const cache = parms->GetReferenceCache();
    ASSERT_NE(cache, nullptr);
    const std::size_t withCache = OM_ask_object_count();
    d.poss[2] = Point(5);
    parms->set_parms(&d);
    EXPECT_EQ(parms->GetReferenceCache(), cache);
    EXPECT_EQ(OM_ask_object_count(), withCache + 1);  // the new point only
    std::vector<Point3> cached;
    parms->GetReferenceCache()->GetPoints(cached);
    ASSERT_EQ(cached.size(), 3u);
    EXPECT_EQ(cached[2].x, 5.0);
    d.can_update_proportionally = false;
    const std::size_t objects = OM_ask_object_count();
    parms->set_parms(&d);
    EXPECT_EQ(parms->GetReferenceCache(), nullptr);
    EXPECT_EQ(OM_ask_object_count(), objects - 1);  // the cache is deleted
    BCURVE_free_general(&d);
}

// A definition without extender has no extender points; a record of one point
// stores its one parameter; the highest version the stored char holds is kept;
// without a constraint plane nothing of the plane is transformed.
TEST_F(GeneralParms, NoExtenderOnePointAndTheHighestVersion) {
    BCURVE_general_parms* parms = Definition();
    tag_t extenderPoints[2] = {7, 7};
    parms->GetExtenderPoints(extenderPoints);
    EXPECT_EQ(extenderPoints[0], NULL_TAG);
    EXPECT_EQ(extenderPoints[1], NULL_TAG);
    BCURVE_GENERAL_data_s d = Record({{0}});
    d.pars = static_cast<double*>(SM_alloc(sizeof(double)));
    d.pars[0] = 0.5;
    d.version = 127;
    parms->set_parms(&d);
    ASSERT_EQ(parms->GetNumberOfPars(), 1);
    EXPECT_EQ(parms->GetNthPar(0), 0.5);
    EXPECT_EQ(parms->GetVersion(), 127);
    // Without a constraint plane a transform leaves the previous plane alone.
    const double frame[12] = {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 12; ++k) parms->SetPreviousConstraintPlaneElem(k, frame[k]);
    const double shift[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    parms->TransformData(shift);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(parms->GetPreviousConstraintPlaneElem(k), frame[k]) << k;
    BCURVE_free_general(&d);
}

// A set of parameters that no longer names an automatic direction discards it:
// its entry becomes 0 and the object goes at the next update. Objects the record
// names again, and those of conditions made by hand, stay.
TEST_F(GeneralParms, DiscardsAutomaticObjectsNoLongerNamed) {
    BCURVE_GENERAL_data_s d = Record({{101}, {1, true}, {101}});
    BCURVE_general_parms* parms = Definition();
    parms->set_parms(&d);
    const tag_t inferred = Dir(), named = Dir();
    parms->SetNthDir(0, inferred);
    parms->SetNthDir(2, named);
    const tag_t handMade = parms->GetNthDir(1);
    d.dirs[0] = NULL_TAG;
    d.dirs[2] = named;
    parms->set_parms(&d);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(inferred));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(handMade));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(named));
    UPDATE_clear_log();
    BCURVE_free_general(&d);
}

// Discarding walks the lists by the points' levels: each automatic point's
// direction, curvature and derivative entries not kept become 0 and go with the
// update; a point of no level takes no entry, and the entries of conditions made
// by hand stay even when not kept. Lists shorter than the words claim end there.
TEST_F(GeneralParms, DiscardingFindsEachAutomaticEntryByLevel) {
    BCURVE_GENERAL_data_s d = Record(
        {{0, false, false, false, false, 1}, {5, true, false, true, true}, {103}, {102}, {101}, {103}});
    BCURVE_general_parms* parms = Definition();
    parms->set_parms(&d);
    const tag_t aDir = Dir(), aCvtr = Offset(), aDcvtr = Offset(), bDir = Dir(), bCvtr = Offset(), cDir = Dir();
    const tag_t eDir = Dir(), eCvtr = Offset(), eDcvtr = Offset();
    parms->SetNthDir(1, aDir), parms->SetNthCvtr(1, aCvtr), parms->SetNthDCvtr(1, aDcvtr);
    parms->SetNthDir(2, bDir), parms->SetNthCvtr(2, bCvtr);
    parms->SetNthDir(3, cDir);
    parms->SetNthDir(4, eDir), parms->SetNthCvtr(3, eCvtr), parms->SetNthDCvtr(2, eDcvtr);
    parms->DeleteAutomaticConstraints({bCvtr, eDcvtr});
    const PerPoint all = AllConstraints(parms);
    EXPECT_EQ(all.dirs, (std::vector<tag_t>{NULL_TAG, d.dirs[1], NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG}));
    EXPECT_EQ(all.cvtrs, (std::vector<tag_t>{NULL_TAG, d.cvtrs[1], NULL_TAG, bCvtr, NULL_TAG, NULL_TAG}));
    EXPECT_EQ(all.dcvtrs, (std::vector<tag_t>{NULL_TAG, d.dcvtrs[1], NULL_TAG, NULL_TAG, NULL_TAG, eDcvtr}));
    for (tag_t gone : {aDir, aCvtr, aDcvtr, bDir, cDir, eDir, eCvtr})
        EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(gone)) << gone;
    for (tag_t kept : {d.dirs[1], d.cvtrs[1], d.dcvtrs[1], bCvtr, eDcvtr})
        EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(kept)) << kept;
    UPDATE_clear_log();
    parms->SetNthDir(1, aDir);
    parms->SetNumberOfDirs(2);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->DeleteAutomaticConstraints({}); }), 0);
    EXPECT_EQ(parms->GetNthDir(1), NULL_TAG);
    EXPECT_EQ(parms->GetNumberOfDirs(), 2);
    UPDATE_clear_log();
    BCURVE_free_general(&d);
}

// The index setters of the tag lists: an index equal to the length appends, one
// beyond it raises the index error and leaves the list alone; the object set
// records the reference back.
TEST_F(GeneralParms, TagListSettersAppendOrRefuse) {
    BCURVE_general_parms* parms = Definition();
    const tag_t first = Dir(), second = Dir();
    parms->SetNthDir(0, first);
    parms->SetNthDir(1, second);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->SetNthDir(3, first); }), Orvo::OM::kIndexOutOfRangeError);
    ASSERT_EQ(parms->GetNumberOfDirs(), 2);
    EXPECT_EQ(parms->GetNthDir(0), first);
    EXPECT_EQ(parms->GetNthDir(1), second);
    Orvo::OM::Object** referrers = nullptr;
    const int count = OM_ask_referencing_objects(TAG_ask_pointer_of_tag(second), nullptr, &referrers);
    EXPECT_NE(std::find(referrers, referrers + count, parms), referrers + count);
    if (referrers) SM_free(referrers);
}

// Points extracted from a component through frames of its assembly context
// are linked while their frames are smart, and one is broken once its frame
// has lost its definition; making broken constraints plain takes the
// definitions of the broken points only, here the first and the last (the
// linked point between them keeps its own).
TEST_F(GeneralParms, BrokenInterpartLinksOfPoints) {
    testsupport::LinkedAssembly assembly("gpl");
    auto extracted = [&](double x) {
        tag_t source = NULL_TAG;
        const double p[3] = {x, 1, 0};
        ES_create_point_in_part(assembly.component.Tag(), p, &source);
        const tag_t frame = assembly.link->NewFrame();
        return std::pair{POINT_create_extract(assembly.assembly.Tag(), SO_update_within_modeling, source, frame),
                         frame};
    };
    const auto [broken, frame] = extracted(1);
    const auto [kept, other] = extracted(2);
    const auto [last, last_frame] = extracted(3);
    ASSERT_TRUE(SO_is_so(broken) && SO_is_so(kept) && SO_is_so(last));
    BCURVE_GENERAL_data_s d = Record({{0}, {0}, {0}});
    d.poss[0] = broken;
    d.poss[1] = kept;
    d.poss[2] = last;
    BCURVE_general_parms* parms = Definition();
    parms->set_parms(&d);
    EXPECT_FALSE(parms->IsIPSoWithBrokenLink(broken));
    EXPECT_FALSE(parms->HasBrokenIPConstraint());

    // A point of the assembly extracted from the assembly itself through the
    // component's frame: the frame and the source disagree on the part.
    tag_t own = NULL_TAG;
    const double at[3] = {7, 1, 0};
    ES_create_point_in_part(assembly.assembly.Tag(), at, &own);
    const tag_t misframed = POINT_create_extract(assembly.assembly.Tag(), SO_update_within_modeling, own,
                                                 assembly.link->NewFrame());
    EXPECT_TRUE(parms->IsIPSoWithBrokenLink(misframed));
    // Tombstone references of a source in another part break nothing.
    tag_t keptSource = NULL_TAG, keptFrame = NULL_TAG;
    IP_ask_data_of_extract_so(kept, &keptSource, &keptFrame);
    RM_set_tombstone_refs_state(keptSource, true);
    EXPECT_FALSE(parms->IsIPSoWithBrokenLink(kept));
    RM_set_tombstone_refs_state(keptSource, false);

    SO_delete_parms(frame);
    EXPECT_TRUE(parms->IsIPSoWithBrokenLink(broken));
    EXPECT_FALSE(parms->IsIPSoWithBrokenLink(kept));
    EXPECT_TRUE(parms->HasBrokenIPConstraint());
    SO_delete_parms(last_frame);
    parms->MakeBrokenIPConstraintsDumb();
    EXPECT_FALSE(SO_is_so(broken));
    EXPECT_TRUE(SO_is_so(kept));
    EXPECT_FALSE(SO_is_so(last));
    EXPECT_FALSE(parms->HasBrokenIPConstraint());
    BCURVE_free_general(&d);
    CONTEXT_set_work_part(part);
}

// Only the defining points count: a direction linked from the component whose
// frame has lost its definition is broken itself, but the definition has no
// broken constraint, and making broken constraints plain leaves the direction
// with its definition.
TEST_F(GeneralParms, BrokenInterpartDirectionsAreNotExamined) {
    testsupport::LinkedAssembly assembly("gpd");
    const tag_t source = DIRR_create_doubles(assembly.component.Tag(), SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    const tag_t frame = assembly.link->NewFrame();
    const tag_t linked = DIRR_create_extract(assembly.assembly.Tag(), SO_update_within_modeling, source, frame);
    ASSERT_TRUE(SO_is_so(linked));
    BCURVE_GENERAL_data_s d = Record({{1}, {0}});
    d.dirs[0] = linked;
    BCURVE_general_parms* parms = Definition();
    parms->set_parms(&d);
    ASSERT_EQ(parms->GetSOConstraint(0, BCURVE_GENERAL_SO_DIRECTION), linked);

    SO_delete_parms(frame);
    EXPECT_TRUE(parms->IsIPSoWithBrokenLink(linked));
    EXPECT_FALSE(parms->HasBrokenIPConstraint());
    parms->MakeBrokenIPConstraintsDumb();
    EXPECT_TRUE(SO_is_so(linked));
    BCURVE_free_general(&d);
    CONTEXT_set_work_part(part);
}

// A point extracted through a frame from a source in its own part is broken
// when the source has tombstone references, or is no longer alive and has no
// defining entity to stand for it; a live source keeps the link, and so does a
// dead one whose defining entity stands for it. Without a frame there is no
// link to break, whatever the source.
TEST_F(GeneralParms, BrokenLinksOfPointsExtractedInTheirOwnPart) {
    struct Case {
        const char* what;
        void (*spoil)(tag_t source);
        bool broken;
        bool framed = true;
        bool sourceHasDefinition = false;
    } cases[] = {{"live source", [](tag_t) {}, false},
                 {"tombstone references", [](tag_t s) { RM_set_tombstone_refs_state(s, true); }, true},
                 {"source no longer alive", [](tag_t s) { RM_condemn_entity_quick(s); }, true},
                 {"dead source with its defining entity", [](tag_t s) { RM_condemn_entity_quick(s); }, false, true, true},
                 {"no frame, tombstone references", [](tag_t s) { RM_set_tombstone_refs_state(s, true); }, false,
                  false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t source = c.sourceHasDefinition ? POINT_create_extract(part, SO_update_within_modeling, Point(4),
                                                                          NULL_TAG)
                                                   : Point(3);
        const tag_t frame = c.framed ? XFORM_create_identity_pilo_xform(part, SO_update_within_modeling) : NULL_TAG;
        const tag_t linked = POINT_create_extract(part, SO_update_within_modeling, source, frame);
        ASSERT_TRUE(SO_is_so(linked));
        BCURVE_GENERAL_data_s d = Record({{0}, {0}});
        d.poss[1] = linked;
        BCURVE_general_parms* parms = Definition();
        parms->set_parms(&d);
        c.spoil(source);
        EXPECT_EQ(parms->IsIPSoWithBrokenLink(linked), c.broken);
        EXPECT_EQ(parms->HasBrokenIPConstraint(), c.broken);
        BCURVE_free_general(&d);
    }
}

TEST_F(GeneralParms, StatusUtilitiesAndOutOfDateConstraints) {
    BCURVE_GENERAL_data_s d = Record({{1, true}, {0}});
    BCURVE_general_parms* parms = Definition();
    parms->set_parms(&d);
    EXPECT_STREQ(parms->GetEvaluationStatus().utf8_str(), "");
    parms->SetEvaluationStatus("Point 1 violates constraint plane");
    const std::size_t objects = OM_ask_object_count();
    parms->SetEvaluationStatus("again");  // the former text goes
    EXPECT_EQ(OM_ask_object_count(), objects);
    EXPECT_STREQ(parms->GetEvaluationStatus().utf8_str(), "again");
    Orvo::ModlUtils::GeometricConstraintUtils* util = parms->GetGeometricConstraintUtil();
    ASSERT_NE(util, nullptr);
    EXPECT_EQ(parms->GetGeometricConstraintUtil(), util);

    EXPECT_TRUE(parms->are_constraints_up_to_date());
    RM_set_out_of_date_state(d.dirs[0], true);
    EXPECT_FALSE(parms->are_constraints_up_to_date());
    RM_set_out_of_date_state(d.dirs[0], false);
    // Plain objects have no interpart link to break.
    EXPECT_FALSE(parms->HasBrokenIPConstraint());
    EXPECT_FALSE(parms->IsIPSoWithBrokenLink(d.poss[0]));
    BCURVE_free_general(&d);
}

}  // namespace
