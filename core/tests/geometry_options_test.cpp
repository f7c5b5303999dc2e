// Settings of the geometry queries: defaults from the session's modelling
// tolerances, the factory's objects with and without a base, copies and
// assignments, and the host memory the objects come from.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "bedrock/memory.h"
#include "core/geometry_options.h"
#include "numera/tol.h"
#include "testsupport/errors.h"

using namespace Orvo::Geometry;

namespace {

// The session's modelling tolerances set for a test and restored after it.
class ModellingTolerances {
public:
    // The initialiser list saves the old values before the body overwrites srfc1, so this order is
    // what makes the restore possible. The destructor also runs when a failed ASSERT or an
    // exception leaves the test early.
    ModellingTolerances(double distance, double angle) : m_saved(srfc1) { srfc1 = {distance, angle}; }
    ~ModellingTolerances() { srfc1 = m_saved; }

private:
    SRFC1_s m_saved;
};

TEST(GeometryOptions, DefaultsAreTheSessionToleranceWhenMadeAndABaseGivesItsSettings) {
    ModellingTolerances session(0.02, 0.7);
    const FaceClosestPtOptions defaults = OptionsFactory::GetFaceClosestPtOptions(7, nullptr);
    // This direct write needs no undoing of its own: the destructor of `session` puts back the
    // values from before the test, not 0.02 and 0.7.
    srfc1 = {0.03, 0.9};  // read when made: the object keeps what it read
    EXPECT_EQ(defaults.GetAlgorithmVersion(), 0);
    EXPECT_EQ(defaults.GetDistanceTolerance(), 0.02);
    EXPECT_EQ(defaults.GetAngularTolerance(), 0.7);
    // An object made after the change gets 0.03, so the tolerances are read for each object made
    // and not once for the process.
    EXPECT_EQ(OptionsFactory::GetOptions(7).GetDistanceTolerance(), 0.03);

    Options base = OptionsFactory::GetOptions(7);
    base.SetDistanceTolerance(0.5);
    base.SetAngularTolerance(0.1);
    // All three settings of the base differ from what an object without a base would get (0, 0.03
    // and 0.9), so a factory that ignored its base would show in the checks below.
    base.SetAlgorithmVersion(static_cast<Options::AlgorithmVersion>(3));
    const CurveClosestPointAndParameterOptions closest = OptionsFactory::GetCurveClosestPointAndParameterOptions(7,
                                                                                                                 &base);
    EXPECT_EQ(closest.GetDistanceTolerance(), 0.5);
    EXPECT_EQ(closest.GetAngularTolerance(), 0.1);
    EXPECT_EQ(closest.GetAlgorithmVersion(), 3);
    // An Options has neither of these two fields, so they take their own starting values even when
    // a base is given.
    EXPECT_EQ(closest.GetGuessMethod(), 2);
    EXPECT_EQ(closest.GetExtensionFlag(), 0);

    // Every kind takes the base's settings; a base of another kind is only an Options.
    const CurveEvaluationOptions evaluation = OptionsFactory::GetCurveEvaluationOptions(7, &closest);
    const EdgeGeometryOptions edge = OptionsFactory::GetEdgeGeometryOptions(7, &evaluation);
    const FaceGeometryOptions face = OptionsFactory::GetFaceGeometryOptions(7, &base);
    // The casts give the braced list one element type; with three different pointer types the loop
    // would not compile.
    for (const Options* o : {static_cast<const Options*>(&evaluation), static_cast<const Options*>(&edge),
                             static_cast<const Options*>(&face)}) {
        EXPECT_EQ(o->GetDistanceTolerance(), 0.5);
        EXPECT_EQ(o->GetAngularTolerance(), 0.1);
        EXPECT_EQ(o->GetAlgorithmVersion(), 3);
    }
}

TEST(GeometryOptions, CopiesAndAssignmentsCarryEveryFieldAndSelfAssignmentChangesNothing) {
    CurveClosestPointAndParameterOptions a = OptionsFactory::GetCurveClosestPointAndParameterOptions(1, nullptr);
    a.SetAlgorithmVersion(static_cast<Options::AlgorithmVersion>(4));
    a.SetDistanceTolerance(0.25);
    a.SetAngularTolerance(0.125);
    a.SetGuessMethod(static_cast<CurveClosestPointAndParameterOptions::InitParameterGuessMethods>(5));
    a.SetExtensionFlag(static_cast<CurveClosestPointAndParameterOptions::ExtensionFlag>(1));
    const CurveClosestPointAndParameterOptions copy(a);
    CurveClosestPointAndParameterOptions b = OptionsFactory::GetCurveClosestPointAndParameterOptions(1, nullptr);
    // `b` already exists with default settings, so this runs the assignment operator, while `copy`
    // above runs the copy constructor.
    b = a;
    // The base's three values and the two of its own, in the copy and in the assigned object.
    for (const CurveClosestPointAndParameterOptions* o :
         {&copy, static_cast<const CurveClosestPointAndParameterOptions*>(&b)}) {
        EXPECT_EQ(o->GetAlgorithmVersion(), 4);
        EXPECT_EQ(o->GetDistanceTolerance(), 0.25);
        EXPECT_EQ(o->GetAngularTolerance(), 0.125);
        EXPECT_EQ(o->GetGuessMethod(), 5);
        EXPECT_EQ(o->GetExtensionFlag(), 1);
    }

    // The reference makes source and target the same object without spelling out a = a.
    CurveClosestPointAndParameterOptions& same = a;
    a = same;
    EXPECT_EQ(a.GetDistanceTolerance(), 0.25);
    EXPECT_EQ(a.GetGuessMethod(), 5);
    Options plain = OptionsFactory::GetOptions(1);
    plain.SetAngularTolerance(0.3);
    Options& alias = plain;
    plain = alias;
    EXPECT_EQ(plain.GetAngularTolerance(), 0.3);
}

TEST(GeometryOptions, TolerancesThatAreNegativeOrNotFiniteAreRefusedChangingNothing) {
    Options options = OptionsFactory::GetOptions(1);
    options.SetDistanceTolerance(0.25);
    options.SetAngularTolerance(0.0);  // zero is a tolerance
    // NaN compares false with everything and infinity is not negative, so a plain "less than zero"
    // test would let both through.
    for (double bad : {-1e-9, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(testsupport::CodeOf([&] { options.SetDistanceTolerance(bad); }), GEOMETRY_ERR_INVALID_INPUT);
        EXPECT_EQ(testsupport::CodeOf([&] { options.SetAngularTolerance(bad); }), GEOMETRY_ERR_INVALID_INPUT);
    }
    // After six refused calls the last accepted values still stand, which shows that the check
    // comes before the store.
    EXPECT_EQ(options.GetDistanceTolerance(), 0.25);
    EXPECT_EQ(options.GetAngularTolerance(), 0.0);
}

TEST(GeometryOptions, ObjectsMadeWithNewComeFromTheHostMemoryManager) {
    // Blocks are counted relative to this start, since other host memory may be live already.
    const std::size_t before = SM_ask_live_blocks();
    auto* options = new FacePointOnSurfaceOptions(OptionsFactory::GetFacePointOnSurfaceOptions(1, nullptr));
    EXPECT_EQ(SM_ask_live_blocks(), before + 1);
    delete options;
    // The three objects share one block, so the count rises by one, not three; delete[] must match
    // the array form.
    auto* several = new Options[3]{OptionsFactory::GetOptions(1), OptionsFactory::GetOptions(1),
                                   OptionsFactory::GetOptions(1)};
    EXPECT_EQ(SM_ask_live_blocks(), before + 1);
    delete[] several;
    EXPECT_EQ(SM_ask_live_blocks(), before);
}

}  // namespace
