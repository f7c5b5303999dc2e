// Deviation of a curve from a master curve: settings and their validation,
// copies, runs in both sampling modes with the four flags of the test print,
// the angle rule, samples that fail (a zero tangent), the run that compares
// nothing, the summary in the listing window, and the equal arc-length sampler.
#include "startup/smart_curve_deviation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docusolid/deviation.h"
#include "docutools/bcurve_entities.h"
#include "docutools/measurement_units.h"
#include "testsupport/curve_part.h"
#include "testsupport/memory.h"
#include "timeline/autotest_print.h"
#include "toolbox/listwin.h"

namespace Orvo::ModlUtils {

// The tests' view of the private steps.
struct SmartCurveDeviationProbe {
    static int DevStats(int n, const double* rows, double tolerance, double* values, int* over, int column = 0) {
        return SmartCurveDeviation::DevStats(n, rows, tolerance, 4, column, &values[0], &values[1], &values[2], over);
    }
    static int ComputeGeoDiffs(const SmartCurveDeviation& d, const double* master, const double* other, double* row) {
        return d.ComputeGeoDiffs(master, other, row);
    }
    static void ReportAll(const SmartCurveDeviation& d, int n, const double* rows) { d.ReportAll(n, rows); }
};

}  // namespace Orvo::ModlUtils

namespace {

using Orvo::ModlUtils::AskSmartCurveDeviationPrints;
using Orvo::ModlUtils::SmartCurveDeviation;
using Orvo::ModlUtils::SmartCurveDeviationProbe;
using Data = SmartCurveDeviation::Data;

class Deviation : public testsupport::LibraryPartTest {
protected:
    void SetUp() override {
        LibraryPartTest::SetUp();
        Orvo::ModlUtils::ClearSmartCurveDeviationPrints();
    }
    tag_t Line(double x0, double y0, double z0, double x1, double y1, double z1) {
        const double ends[6] = {x0, y0, z0, x1, y1, z1};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        return line;
    }
    // The flags of the only print of a run, or none when it printed nothing.
    std::vector<bool> Run(const Data& data) {
        Orvo::ModlUtils::ClearSmartCurveDeviationPrints();
        SmartCurveDeviation(&data).ComputeDeviation();
        const auto& prints = AskSmartCurveDeviationPrints();
        if (prints.empty()) return {};
        EXPECT_EQ(prints.size(), 1u);
        return {prints[0].distance, prints[0].angle, prints[0].curvature, prints[0].torsion};
    }
    Data Pair(tag_t master, tag_t other, bool arcLength) {
        Data data;
        data.master_curve = master;
        data.other_curve = other;
        data.use_arc_length = arcLength ? 1 : 0;
        data.number_of_points = 8;
        return data;
    }
};

const std::vector<bool> kAllWithin = {true, true, true, true};

TEST_F(Deviation, SettingsAreValidatedAndInvalidOnesRunNothing) {
    const tag_t a = Line(0, 0, 0, 10, 0, 0);
    const struct {
        const char* what;
        std::function<void(Data&)> change;
        bool valid;
    } cases[] = {
        {"both curves, defaults", [](Data&) {}, true},
        {"no master", [](Data& d) { d.master_curve = 0; }, false},
        {"no other curve", [](Data& d) { d.other_curve = 0; }, false},
        {"no samples", [](Data& d) { d.number_of_points = 0; }, false},
        {"one sample", [](Data& d) { d.number_of_points = 1; }, true},
        {"a tolerance of 0", [](Data& d) { d.torsion_percent_tolerance = 0.0; }, false},
        {"a tolerance that is no number", [](Data& d) { d.angle_tolerance = testsupport::kNaN; }, false},
        {"an infinite tolerance", [](Data& d) { d.distance_tolerance = testsupport::kInf; }, false},
        {"the most samples a run may ask for", [](Data& d) { d.number_of_points = 1000000; }, true},
        {"more samples than a run may ask for", [](Data& d) { d.number_of_points = 1000001; }, false},
    };
    for (const auto& c : cases) {
        for (const bool arcLength : {false, true}) {
            Data data = Pair(a, a, arcLength);
            c.change(data);
            EXPECT_EQ(SmartCurveDeviation(&data).ValidateSmartCurveDeviationData(), c.valid) << c.what;
            if (!c.valid) {
                EXPECT_TRUE(Run(data).empty()) << c.what;
            }
        }
    }
    EXPECT_FALSE(SmartCurveDeviation().ValidateSmartCurveDeviationData());
}

TEST_F(Deviation, CopiesOwnTheirSettingsAndSelfAssignmentKeepsThem) {
    Data data;
    data.master_curve = 7;
    SmartCurveDeviation a(&data);
    EXPECT_NE(a.GetSmartCurveData(), &data);
    SmartCurveDeviation b(a);
    b.GetSmartCurveData()->master_curve = 9;  // the record itself, not a copy
    EXPECT_EQ(a.GetSmartCurveData()->master_curve, 7u);
    Data* own = a.GetSmartCurveData();
    auto& self = a;
    a = self;
    EXPECT_EQ(a.GetSmartCurveData(), own);
    EXPECT_EQ(a.GetSmartCurveData()->master_curve, 7u);
    a = b;
    EXPECT_EQ(a.GetSmartCurveData()->master_curve, 9u);
    EXPECT_EQ(a.GetSmartCurveData(), own);
    a.SetSmartCurveData(nullptr);
    EXPECT_EQ(a.GetSmartCurveData()->master_curve, 9u);
    a.SetSmartCurveData(&data);
    EXPECT_EQ(a.GetSmartCurveData()->master_curve, 7u);
}

TEST_F(Deviation, ACurveAgainstItselfIsWithinEveryTolerance) {
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const double poles[16] = {0, 0, 0, 1, 1, 2, 0, 1, 2, -1, 3, 1, 4, 0, 1, 1};
    tag_t spline = NULL_TAG;
    ASSERT_EQ(es0900(4, 4, 0, knots, poles, &spline), 0);
    for (const bool arcLength : {true, false}) {
        EXPECT_EQ(Run(Pair(spline, spline, arcLength)), kAllWithin) << arcLength;
        EXPECT_EQ(AskSmartCurveDeviationPrints()[0].name, "Master Curve");
        EXPECT_EQ(AskSmartCurveDeviationPrints()[0].master, spline);
    }
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(spline), "GUIDE");
    Run(Pair(spline, spline, true));
    EXPECT_EQ(AskSmartCurveDeviationPrints()[0].name, "GUIDE");
}

TEST_F(Deviation, DistancesAndAnglesAgainstTheirTolerances) {
    const tag_t master = Line(0, 0, 0, 10, 0, 0);
    const tag_t shifted = Line(0, 1, 0, 10, 1, 0);  // 1 away, parallel
    const tag_t reversed = Line(10, 1, 0, 0, 1, 0);
    // 120 degrees from the master's direction: 60 unoriented.
    const double c = std::cos(2.0 * M_PI / 3.0), s = std::sin(2.0 * M_PI / 3.0);
    const tag_t turned = Line(0, 0, 0, 10 * c, 10 * s, 0);
    // 95 degrees: just past a right angle, 85 unoriented.
    const double c95 = std::cos(95.0 * M_PI / 180.0), s95 = std::sin(95.0 * M_PI / 180.0);
    const tag_t past = Line(0, 0, 0, 10 * c95, 10 * s95, 0);
    // The shifted line again, as a B-curve over the parameters [0, 5] instead of [0, 1].
    const double knots[4] = {0, 0, 5, 5}, poles[8] = {0, 1, 0, 1, 10, 1, 0, 1};
    tag_t shiftedOverFive = NULL_TAG;
    ASSERT_EQ(es0900(2, 2, 0, knots, poles, &shiftedOverFive), 0);
    const struct {
        const char* what;
        tag_t other;
        bool arcLength;
        std::function<void(Data&)> change;
        std::vector<bool> flags;
    } cases[] = {
        {"1 away", shifted, false, [](Data&) {}, {false, true, true, true}},
        {"1 away, tolerance exactly 1", shifted, false, [](Data& d) { d.distance_tolerance = 1.0; }, kAllWithin},
        // Each curve is sampled over its own range: the k-th samples lie 1 apart.
        {"1 away over another parameter range, paired by arc length", shiftedOverFive, true,
         [](Data& d) { d.distance_tolerance = 1.0 + 1e-9; }, kAllWithin},
        {"reversed, unoriented", reversed, true, [](Data& d) { d.distance_tolerance = 20; }, kAllWithin},
        {"reversed, oriented",
         reversed,
         true,
         [](Data& d) {
             d.distance_tolerance = 20;
             d.oriented_angle = true;
         },
         {true, false, true, true}},
        {"120 degrees unoriented is 60", turned, true,
         [](Data& d) {
             d.distance_tolerance = 20;
             d.angle_tolerance = 60.0 + 1e-9;
         },
         kAllWithin},
        {"120 degrees unoriented is over 60 - 1e-6", turned, true,
         [](Data& d) {
             d.distance_tolerance = 20;
             d.angle_tolerance = 60.0 - 1e-6;
         },
         {true, false, true, true}},
        {"95 degrees unoriented is 85", past, true,
         [](Data& d) {
             d.distance_tolerance = 20;
             d.angle_tolerance = 85.0 + 1e-9;
         },
         kAllWithin},
        {"120 degrees oriented",
         turned,
         true,
         [](Data& d) {
             d.distance_tolerance = 20;
             d.angle_tolerance = 119.0;
             d.oriented_angle = true;
         },
         {true, false, true, true}},
    };
    for (const auto& c : cases) {
        Data data = Pair(master, c.other, c.arcLength);
        c.change(data);
        EXPECT_EQ(Run(data), c.flags) << c.what;
    }
}

// Curvature and torsion differences, absolute and relative to the mean. Concentric
// arcs of radii 5 and 10 differ by 0.1 in curvature (2/3 of the mean 0.15); a
// twisted cubic (t, t^2, t^3) against its plane shadow (t, t^2, 0) keeps a
// positive torsion against none, so its relative torsion difference is exactly 2.
TEST_F(Deviation, CurvatureAndTorsionDifferencesAgainstTheirTolerances) {
    const auto arc = [this](double radius) {
        const double data[6] = {0.0, M_PI / 2.0, 0, 0, 0, radius};
        tag_t a = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &a);
        return a;
    };
    const auto cubic = [](double lift) {
        const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
        const double poles[16] = {0, 0, 0, 1, 1.0 / 3, 0, 0, 1, 2.0 / 3, 1.0 / 3, 0, 1, 1, 1, lift, 1};
        tag_t spline = NULL_TAG;
        EXPECT_EQ(es0900(4, 4, 0, knots, poles, &spline), 0);
        return spline;
    };
    // (t, t^2, 1e-11 t^3) twists by about 3e-11 everywhere: below the floor 1e-10
    // of the mean, so its relative difference from none is 3e-11 / 0.5e-10 = 0.6.
    // (t, t^2, -t^3), the mirror image of the twisted cubic, twists the other way.
    const tag_t small = arc(5), large = arc(10), twisted = cubic(1), flat = cubic(0), barely = cubic(1e-11),
                mirrored = cubic(-1);
    const auto relaxed = [](Data& d) {
        d.distance_tolerance = 20;
        d.angle_tolerance = 90;
        d.curvature_tolerance = d.curvature_percent_tolerance = 100;
        d.torsion_tolerance = d.torsion_percent_tolerance = 100;
    };
    const struct {
        const char* what;
        tag_t master, other;
        std::function<void(Data&)> change;
        std::vector<bool> flags;
    } cases[] = {
        {"curvature 0.1 apart, absolute 0.09",
         small,
         large,
         [](Data& d) {
             d.relative_curvature = false;
             d.curvature_tolerance = 0.09;
         },
         {true, true, false, true}},
        {"curvature 0.1 apart, absolute 0.11", small, large,
         [](Data& d) {
             d.relative_curvature = false;
             d.curvature_tolerance = 0.11;
         },
         kAllWithin},
        {"curvature 2/3 of the mean, relative 0.66",
         small,
         large,
         [](Data& d) { d.curvature_percent_tolerance = 0.66; },
         {true, true, false, true}},
        {"curvature 2/3 of the mean, relative 0.67", small, large,
         [](Data& d) { d.curvature_percent_tolerance = 0.67; }, kAllWithin},
        {"relative torsion 2 against 1.99",
         twisted,
         flat,
         [](Data& d) { d.torsion_percent_tolerance = 1.99; },
         {true, true, true, false}},
        {"relative torsion exactly 2 is not over", twisted, flat, [](Data& d) { d.torsion_percent_tolerance = 2.0; },
         kAllWithin},
        // Torsions are compared by their size: a negative one is as large as its mirror.
        {"a negative torsion against none, relative exactly 2", mirrored, flat,
         [](Data& d) { d.torsion_percent_tolerance = 2.0; }, kAllWithin},
        {"none against a negative torsion, relative exactly 2", flat, mirrored,
         [](Data& d) { d.torsion_percent_tolerance = 2.0; }, kAllWithin},
        {"torsions of one size and opposite signs, absolute 1", twisted, mirrored,
         [](Data& d) {
             d.relative_torsion = false;
             d.torsion_tolerance = 1.0;
         },
         kAllWithin},
        {"torsions of opposite signs and one size, absolute 1", mirrored, twisted,
         [](Data& d) {
             d.relative_torsion = false;
             d.torsion_tolerance = 1.0;
         },
         kAllWithin},
        {"relative torsion under the floor of the mean, 0.6 against 0.59",
         barely,
         flat,
         [](Data& d) { d.torsion_percent_tolerance = 0.59; },
         {true, true, true, false}},
        {"relative torsion under the floor of the mean, 0.6 against 0.61", barely, flat,
         [](Data& d) { d.torsion_percent_tolerance = 0.61; }, kAllWithin},
        // The cubic's torsion 3 / (9t^4 + 9t^2 + 1) is 3 at its start.
        {"absolute torsion up to 3 against 2.9",
         twisted,
         flat,
         [](Data& d) {
             d.relative_torsion = false;
             d.torsion_tolerance = 2.9;
         },
         {true, true, true, false}},
        {"absolute torsion up to 3 against 3.01", twisted, flat,
         [](Data& d) {
             d.relative_torsion = false;
             d.torsion_tolerance = 3.01;
         },
         kAllWithin},
    };
    for (const auto& c : cases) {
        for (const bool arcLength : {false, true}) {
            Data data = Pair(c.master, c.other, arcLength);
            relaxed(data);
            c.change(data);
            EXPECT_EQ(Run(data), c.flags) << c.what << (arcLength ? ", arc length" : ", parameter");
        }
    }
}

// Anti-parallel unit tangents whose dot product rounds below -1 still give an
// angle (180, or 0 unoriented), not a value that is no number.
TEST_F(Deviation, AntiParallelTangentsGiveAnAngleThatIsANumber) {
    const tag_t master = Line(0, 0, 0, 3, 7, 11);
    const tag_t back = Line(3, 7, 11, 0, 0, 0);
    for (const bool oriented : {false, true}) {
        Data data = Pair(master, back, true);
        data.distance_tolerance = 100;
        data.angle_tolerance = 1e-6;
        data.oriented_angle = oriented;
        const std::vector<bool> flags = Run(data);
        ASSERT_EQ(flags.size(), 4u);
        EXPECT_EQ(flags[1], !oriented) << oriented;
    }
}

TEST_F(Deviation, OneSampleRunsInArcLengthModeOnly) {
    const tag_t a = Line(0, 0, 0, 10, 0, 0);
    Data data = Pair(a, a, false);
    data.number_of_points = 1;
    EXPECT_TRUE(Run(data).empty());
    data.use_arc_length = 1;
    EXPECT_EQ(Run(data), kAllWithin);
}

// A master whose first derivative vanishes at its start (a double pole) has no
// tangent there: that sample fails, and a run with a failed sample reports nothing.
TEST_F(Deviation, AZeroTangentFailsTheRun) {
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const double poles[16] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2, 1, 0, 1};
    tag_t cusp = NULL_TAG;
    ASSERT_EQ(es0900(4, 4, 0, knots, poles, &cusp), 0);
    for (const bool arcLength : {false, true}) EXPECT_TRUE(Run(Pair(cusp, cusp, arcLength)).empty()) << arcLength;
    // A curve without length (a line whose ends coincide) has no arc-length steps.
    const tag_t point = Line(1, 2, 3, 1, 2, 3);
    EXPECT_TRUE(Run(Pair(point, point, true)).empty());
}

// A run gives back every block it took (samples, parameters, the other curve's
// sample table, the rows), whether it reports or a sample fails.
TEST_F(Deviation, ARunGivesBackItsMemory) {
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const double poles[16] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2, 1, 0, 1};
    tag_t cusp = NULL_TAG;
    ASSERT_EQ(es0900(4, 4, 0, knots, poles, &cusp), 0);
    const tag_t line = Line(0, 0, 0, 10, 0, 0), shifted = Line(0, 1, 0, 10, 1, 0), none = Line(1, 2, 3, 1, 2, 3);
    const struct {
        const char* what;
        tag_t master, other;
        bool reports;
    } cases[] = {
        {"two lines", line, shifted, true},
        {"a failed sample", cusp, cusp, false},
        {"a curve without length", none, none, false},
    };
    for (const auto& c : cases)
        for (const bool arcLength : {false, true}) {
            const Data data = Pair(c.master, c.other, arcLength);
            std::vector<bool> flags;
            {
                testsupport::HostMemoryBalance memory;
                flags = Run(data);
            }
            EXPECT_EQ(flags.empty(), !c.reports) << c.what << (arcLength ? ", arc length" : ", parameter");
        }
}

// A run that compared nothing: the statistics cannot be made, the counts stay 0
// and all four flags come out true.
TEST_F(Deviation, ARunOfNoSamplesReportsEveryFlagTrue) {
    double values[3] = {5, 5, 5};
    int over = 5;
    const double rows[4] = {1, 2, 3, 4};
    EXPECT_EQ(SmartCurveDeviationProbe::DevStats(0, rows, 1.0, values, &over), -1);
    EXPECT_EQ(SmartCurveDeviationProbe::DevStats(1, nullptr, 1.0, values, &over), -1);
    EXPECT_EQ(SmartCurveDeviationProbe::DevStats(1, rows, 0.0, values, &over), -1);
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(over, 5);
    EXPECT_EQ(SmartCurveDeviationProbe::DevStats(1, rows, 0.5, values, &over), 0);
    EXPECT_EQ(over, 1);

    Data data;
    data.master_curve = Line(0, 0, 0, 1, 0, 0);
    SmartCurveDeviationProbe::ReportAll(SmartCurveDeviation(&data), 0, nullptr);
    ASSERT_EQ(AskSmartCurveDeviationPrints().size(), 1u);
    const auto& print = AskSmartCurveDeviationPrints()[0];
    EXPECT_TRUE(print.distance && print.angle && print.curvature && print.torsion);
}

// A column's statistics over its rows: least and greatest value, mean, and the
// values whose size is strictly over the tolerance. Missing inputs give -1.
TEST_F(Deviation, TheStatisticsOfAColumn) {
    // Column 2 of four rows holds 2, -3, 1 and 2.5.
    const double rows[16] = {0, 0, 2, 0, 0, 0, -3, 0, 0, 0, 1, 0, 0, 0, 2.5, 0};
    double values[3] = {0, 0, 0};
    int over = 0;
    ASSERT_EQ(SmartCurveDeviationProbe::DevStats(4, rows, 2.5, values, &over, 2), 0);
    EXPECT_EQ(values[0], -3.0);
    EXPECT_EQ(values[1], 2.5);
    EXPECT_EQ(values[2], 0.625);
    EXPECT_EQ(over, 1);  // -3 is over 2.5; 2.5 itself is not

    Data data;
    const SmartCurveDeviation d(&data);
    double sample[12] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, row[4] = {0, 0, 0, 0};
    EXPECT_EQ(SmartCurveDeviationProbe::ComputeGeoDiffs(d, sample, sample, row), 0);
    EXPECT_EQ(SmartCurveDeviationProbe::ComputeGeoDiffs(d, nullptr, sample, row), -1);
    EXPECT_EQ(SmartCurveDeviationProbe::ComputeGeoDiffs(d, sample, nullptr, row), -1);
    EXPECT_EQ(SmartCurveDeviationProbe::ComputeGeoDiffs(d, sample, sample, nullptr), -1);
}

// A curve tag that names no curve (a point) runs nothing, as master or as other curve.
TEST_F(Deviation, ATagOfNoCurveRunsNothing) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const double at[3] = {1, 2, 3};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    ASSERT_NE(point, NULL_TAG);
    for (const bool arcLength : {false, true}) {
        EXPECT_TRUE(Run(Pair(point, line, arcLength)).empty()) << arcLength;
        EXPECT_TRUE(Run(Pair(line, point, arcLength)).empty()) << arcLength;
    }
}

// The summary in the listing window, for the tolerances in use and the display
// units of distances.
std::vector<std::string> Summary(const std::string& units, const std::string& samples,
                                 const std::vector<std::string>& distance, const std::vector<std::string>& angle,
                                 const std::vector<std::string>& curvature, const std::vector<std::string>& torsion) {
    std::vector<std::string> lines{units, "Deviation Checking  ", "Error Summary   ", BASE_LISTWIN_SEPARATOR,
                                   "Number of Points Checked =   " + samples};
    const std::vector<std::string>* blocks[] = {&distance, &angle, &curvature, &torsion};
    for (const auto* block : blocks) {
        lines.insert(lines.end(), block->begin(), block->end());
        lines.push_back(BASE_LISTWIN_SEPARATOR);
    }
    return lines;
}

TEST_F(Deviation, TheListingSummarisesEachMeasureInsteadOfPrinting) {
    // Two parallel lines 0.5 apart, listed with distances in inches: 0.5 mm lists
    // as 0.5 / 25.4.
    Data data = Pair(Line(0, 0, 0, 10, 0, 0), Line(0, 0.5, 0, 10, 0.5, 0), false);
    data.number_of_points = 5;
    data.distance_tolerance = 0.254;
    data.relative_curvature = false;
    data.curvature_tolerance = 0.5;
    data.show_listing = true;
    base_ListWin_Clear();
    ASSERT_TRUE(MEASUREMENT_UTIL_set_display_units(PART_UNITS_INCHES));
    EXPECT_TRUE(Run(data).empty());
    MEASUREMENT_UTIL_set_display_units(0);
    EXPECT_FALSE(base_ListWin_IsOpen());
    // The summary opens the window and closes it again: a report already open
    // around it stays open.
    BASE_LISTWIN_open_device();
    Run(data);
    EXPECT_TRUE(base_ListWin_IsOpen());
    BASE_LISTWIN_close_device();
    base_ListWin_Clear();
    ASSERT_TRUE(MEASUREMENT_UTIL_set_display_units(PART_UNITS_INCHES));
    Run(data);
    MEASUREMENT_UTIL_set_display_units(0);
    EXPECT_EQ(base_ListWin_AskLines(),
              Summary("Units : in", "5",
                      {"Distance Tolerance       0.01", "Number Over Distance Tolerance =   5",
                       "Minimum Distance Error   0.01968503937", "Maximum Distance Error   0.01968503937",
                       "Average Distance Error   0.01968503937"},
                      {"Angle Tolerance (Degree) 1e-10", "Number Over Angle Tolerance    =   0",
                       "Minimum Angle Error      0", "Maximum Angle Error      0", "Average Angle Error      0"},
                      {"Curvature Tolerance  0.5", "Number Over Curvature Tolerance =   0",
                       "Minimum Curvature Error   0", "Maximum Curvature Error   0", "Average Curvature Error   0"},
                      {"Torsion Tolerance (Percentaage) 1e-10", "Number Over Torsion Tolerance =   0",
                       "Minimum Torsion Error   0", "Maximum Torsion Error   0", "Average Torsion Error   0"}));
}

// A run that compared nothing lists zero statistics for all four measures.
TEST_F(Deviation, TheListingOfNoSamplesShowsZeroStatistics) {
    Data data;
    data.master_curve = Line(0, 0, 0, 1, 0, 0);
    data.show_listing = true;
    base_ListWin_Clear();
    SmartCurveDeviationProbe::ReportAll(SmartCurveDeviation(&data), 0, nullptr);
    EXPECT_TRUE(AskSmartCurveDeviationPrints().empty());
    const auto zeros = [](const char* measure, const char* tolerance, const char* pad, const char* overPad) {
        const std::string m = measure;
        return std::vector<std::string>{tolerance, "Number Over " + m + " Tolerance" + overPad + "=   0",
                                        "Minimum " + m + " Error" + pad + " 0", "Maximum " + m + " Error" + pad + " 0",
                                        "Average " + m + " Error" + pad + " 0"};
    };
    EXPECT_EQ(base_ListWin_AskLines(),
              Summary("Units : mm", "0", zeros("Distance", "Distance Tolerance       1e-10", "  ", " "),
                      zeros("Angle", "Angle Tolerance (Degree) 1e-10", "     ", "    "),
                      zeros("Curvature", "Curvature Tolerance (Percentaage) 1e-10", "  ", " "),
                      zeros("Torsion", "Torsion Tolerance (Percentaage) 1e-10", "  ", " ")));
}

// In arc-length mode each curve is sampled from its start at steps of its length
// / (number_of_points + 1), both ends included, and the samples are paired in
// order: a line against one rising by 1 over its length lists 10 samples whose
// distances rise from 1 to 2. Curvature differences are listed by their size.
TEST_F(Deviation, TheListingOfAnArcLengthRun) {
    const auto listed = [this](const Data& data) {
        base_ListWin_Clear();
        Run(data);
        return base_ListWin_AskLines();
    };
    Data data = Pair(Line(0, 0, 0, 10, 0, 0), Line(0, 1, 0, 10, 2, 0), true);
    data.distance_tolerance = 1.5;
    data.angle_tolerance = 10;
    data.show_listing = true;
    std::vector<std::string> lines = listed(data);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[4], "Number of Points Checked =   10");
    EXPECT_EQ(lines[6], "Number Over Distance Tolerance =   5");  // 1 + 5/9 to 2
    EXPECT_EQ(lines[7], "Minimum Distance Error   1");
    EXPECT_EQ(lines[8], "Maximum Distance Error   2");
    EXPECT_EQ(lines[9], "Average Distance Error   1.5");
    data.number_of_points = 1;  // half the length: start, middle, end
    lines = listed(data);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], "Number of Points Checked =   3");

    // Concentric quarter arcs of radii 10 and 5: curvatures 0.1 and 0.2.
    const auto arc = [this](double radius) {
        const double arcData[6] = {0.0, M_PI / 2.0, 0, 0, 0, radius};
        tag_t a = NULL_TAG;
        ES_create_arc_in_part(part, arcData, NULL_TAG, &a);
        return a;
    };
    data = Pair(arc(10), arc(5), true);
    data.relative_curvature = false;
    data.show_listing = true;
    lines = listed(data);
    ASSERT_GE(lines.size(), 24u);
    EXPECT_EQ(lines[17], "Curvature Tolerance  1e-10");
    EXPECT_EQ(lines[19], "Minimum Curvature Error   0.1");
    EXPECT_EQ(lines[20], "Maximum Curvature Error   0.1");
}

TEST_F(Deviation, TheArcLengthSamplerStepsEquallyAndRefusesBadSpacing) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const double range[2] = {0, 1};
    double *points = nullptr, *params = nullptr;
    int count = 0;
    ASSERT_EQ(DEV_curve_sample_uniform_with_length_tag(line, range, 2.5, &points, &params, &count), 0);
    ASSERT_EQ(count, 5);
    for (int k = 0; k < count; ++k) {
        EXPECT_NEAR(points[3 * k], 2.5 * k, 1e-9) << k;
        EXPECT_NEAR(params[k], 0.25 * k, 1e-9) << k;
    }
    SM_free(points);
    SM_free(params);
    for (const double spacing : {0.0, -1.0, testsupport::kNaN, 1e-12}) {
        points = params = nullptr;
        EXPECT_NE(DEV_curve_sample_uniform_with_length_tag(line, range, spacing, &points, &params, &count), 0)
            << spacing;
        EXPECT_EQ(points, nullptr);
    }
    const double empty[2] = {0.5, 0.5};
    EXPECT_NE(DEV_curve_sample_uniform_with_length_tag(line, empty, 1.0, &points, &params, &count), 0);
}

}  // namespace
