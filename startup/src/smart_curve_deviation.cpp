// Deviation of a curve from a master curve in distance, tangent angle, curvature
// and torsion, reported to the automation test print.
#include "startup/smart_curve_deviation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/temporary_name.h"
#include "calculus/evaluator.h"
#include "docusolid/deviation.h"
#include "docutools/measurement_units.h"
#include "numera/curve_pts.h"
#include "numera/dgeom.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numerics/ffu_sampling.h"
#include "timeline/autotest_print.h"
#include "toolbox/listwin.h"

namespace Orvo::ModlUtils {

namespace {

// Every refusal in this file is logged under this one name, whichever helper refuses, so only the
// message text tells the steps apart.
constexpr const char* kCall = "SmartCurveDeviation::ComputeDeviation";
// Position and first, second and third derivative.
constexpr int kEvaluationOrder = 3;
// Four vectors of three doubles, for order 0 to 3. ComputeGeoDiffs reads them at offsets 0, 3, 6
// and 9, so the order, this size and those offsets change together.
constexpr int kEvaluationSize = 12;
// A row: distance, angle, curvature difference, torsion difference.
constexpr int kRowSize = 4;
// Positions within a row and within the statistics arrays. The values built in ComputeGeoDiffs and
// the tolerances listed in AllStats follow the same order; nothing checks that they agree.
enum Column { kDistance = 0, kAngle = 1, kCurvature = 2, kTorsion = 3 };
// A curve measured shorter than this is measured again as a spline.
constexpr double kShortestMeasuredLength = 1e-10;
// The mean curvature (torsion) below which a relative difference divides by this.
constexpr double kSmallestMeanMagnitude = 1e-10;
// 180 divided by pi: angles are kept in degrees from the moment they are computed, and the angle
// tolerance is compared in degrees.
constexpr double kDegreesPerRadian = 57.29577951308235;
constexpr double kRightAngle = 90.0;
constexpr double kStraightAngle = 180.0;
// The most samples a run may ask for: each costs evaluations and memory.
constexpr int kMaxSamples = 1000000;
// Stands in when the master curve has no object or an empty name, so the test print gets a text to
// show.
constexpr const char* kUnnamedMaster = "Master Curve";

// Persistent, zero-filled doubles.
double* NewDoubles(int count) {
    // The count is widened before the multiplication by the element size. Callers multiply by 3 or
    // 4 in int beforehand, which fits at the limit of kMaxSamples: 4 x 1000000.
    auto* block = static_cast<double*>(SM_alloc_persistent(static_cast<std::size_t>(count) * sizeof(double)));
    std::fill(block, block + count, 0.0);
    return block;
}

// Statistics of one column over a run's rows.
struct ColumnStats {
    // The zeros matter: they are what a report shows for a column that DevStats refused.
    double minimum = 0.0, maximum = 0.0, mean = 0.0;
    int over = 0;
};

// Compares magnitudes, so torsions of 0.2 and -0.2 differ by 0. For 0.2 and 0.3 the absolute
// answer is 0.1; the relative one is 0.1 / (0.5 x 0.5) = 0.4, a fraction of the mean and not a
// number of percent.
double RelativeDifference(double master, double other, bool relative) {
    const double difference = std::abs(std::abs(master) - std::abs(other));
    if (!relative) return difference;
    // The lower bound on the divisor keeps two straight curves, both of curvature 0, at a
    // difference of 0. Dividing 0 by 0 would give no number, and ComputeGeoDiffs would then fail
    // the sample.
    return difference / (0.5 * std::max(std::abs(master) + std::abs(other), kSmallestMeanMagnitude));
}

}  // namespace

// ---- Settings -------------------------------------------------------------------------

namespace {

// Gives a record owned by the caller: a copy of the given one, or the defaults for null. The
// destructor releases it with SM_free alone and runs no destructor of Data, so Data must not come
// to hold members that own anything.
SmartCurveDeviation::Data* NewData(const SmartCurveDeviation::Data* from) {
    auto* data = static_cast<SmartCurveDeviation::Data*>(SM_alloc(sizeof(SmartCurveDeviation::Data)));
    new (data) SmartCurveDeviation::Data(from ? *from : SmartCurveDeviation::Data{});
    return data;
}

}  // namespace

SmartCurveDeviation::SmartCurveDeviation() : m_data(NewData(nullptr)) {}

// The record is copied, so the caller keeps its own; null gives the same defaults as the
// constructor without arguments.
SmartCurveDeviation::SmartCurveDeviation(const Data* data) : m_data(NewData(data)) {}

// Each object owns a record of its own. Sharing the pointer would have both destructors free it.
SmartCurveDeviation::SmartCurveDeviation(const SmartCurveDeviation& other) : m_data(NewData(other.m_data)) {}

SmartCurveDeviation& SmartCurveDeviation::operator=(const SmartCurveDeviation& other) {
    // The record is copied over in place: assignment to itself copies it onto
    // itself and frees nothing.
    if (this != &other) *m_data = *other.m_data;
    return *this;
}

SmartCurveDeviation::~SmartCurveDeviation() { SM_free(m_data); }

// The live record, not a copy, even from a const object: writing through it changes the next run.
// It stays valid through assignments and SetSmartCurveData, which overwrite in place, and ends
// with the object.
SmartCurveDeviation::Data* SmartCurveDeviation::GetSmartCurveData() const { return m_data; }

// Null leaves the settings as they are, and the object's own record is skipped. Values are not
// checked here but when a run starts.
void SmartCurveDeviation::SetSmartCurveData(const Data* data) {
    if (data && data != m_data) *m_data = *data;
}

// All six tolerances have to be positive, also the ones the relative switches leave unused: an
// absolute curvature tolerance of 0 blocks a run that compares curvature relatively.
bool SmartCurveDeviation::ValidateSmartCurveDeviationData() const {
    const Data& d = *m_data;
    const double tolerances[] = {d.distance_tolerance,          d.angle_tolerance,
                                 d.curvature_tolerance,         d.torsion_tolerance,
                                 d.curvature_percent_tolerance, d.torsion_percent_tolerance};
    // The finite test also turns away an infinite tolerance, which no deviation could ever exceed.
    const bool positive = std::all_of(std::begin(tolerances), std::end(tolerances),
                                      [](double t) { return std::isfinite(t) && t > 0.0; });
    return d.master_curve != 0 && d.other_curve != 0 && d.number_of_points >= 1 && d.number_of_points <= kMaxSamples &&
           positive;
}

// ---- The run ------------------------------------------------------------------------------

void SmartCurveDeviation::ComputeDeviation() const {
    // Settings that fail the check end the run without a report, and so does every later failure;
    // the caller gets no status.
    if (!ValidateSmartCurveDeviationData()) return;
    Run run;
    int n = 0;
    // With arc length, sample i of one curve is compared with sample i of the other, each at the
    // same fraction of its own length. Without it only the master is sampled, and ComputeDev looks
    // for the nearest point on the other curve.
    if (m_data->use_arc_length != 0) {
        if (SampleUniformArclength(run, &n) != 0) return;
    } else {
        n = m_data->number_of_points;
        if (SampleMasterCurveParms(n, run) != 0) return;
    }
    int succeeded = 0;
    run.rows = m_data->use_arc_length != 0 ? ComputeDevLength(n, run.masterParams, run.otherParams, &succeeded)
                                           : ComputeDev(n, run.masterParams, &succeeded);
    // ComputeDevLength returns its rows even if some samples failed, and those rows are still
    // zero. They would pass as perfect agreement, so one failed sample suppresses the whole
    // report.
    if (run.rows && succeeded == n) ReportAll(n, run.rows);
}

// Spreads the samples evenly over the master's parameter range, which is not evenly along its
// length. The blocks belong to the run even when a later step fails.
int SmartCurveDeviation::SampleMasterCurveParms(int count, Run& run) const {
    run.masterPoints = NewDoubles(3 * count);
    run.masterParams = NewDoubles(count);
    EVC_scoped_curve master(evcrvu_p(m_data->master_curve));
    if (!master.curve) return RDEBUG_REFUSE(1, kCall, "master curve %u has no evaluator", m_data->master_curve);
    double range[2];
    evcrvp(master.curve, range);
    // The sampler's own status is passed on; ComputeDeviation goes ahead only on 0.
    return FFU_SampleCurveWithUniformParameter(m_data->master_curve, range, count, run.masterPoints, run.masterParams);
}

// Measures the curve directly and, if that gives next to nothing, once more through a spline made
// from it. A curve without an evaluator answers 0, which SampleUniformArclength refuses.
double SmartCurveDeviation::ComputeCurveArclength(tag_t curve) {
    EVC_scoped_curve evaluator(evcrvu_p(curve));
    if (!evaluator.curve) return 0.0;
    double range[2];
    evcrvp(evaluator.curve, range);
    const double length = ev_crv_length(evaluator.curve, range, 0.0);
    // A measure that is no number fails this comparison too and so also gets the second try.
    if (length >= kShortestMeasuredLength) return length;
    int status = 0;
    BCURVE_DATA* spline = em0960(evaluator.curve, 1, &status);
    // Without a usable spline the first measure stands, however small; the caller decides whether
    // it will do.
    if (!spline || status != 0) return length;
    EVC_scoped_curve asSpline(ev09p1(spline));
    if (!asSpline.curve) return length;
    // The spline is measured over its own range, since its parameters need not run like those of
    // the source curve.
    double splineRange[2];
    evcrvp(asSpline.curve, splineRange);
    return ev_crv_length(asSpline.curve, splineRange, 0.0);
}

// Steps along each curve by the same fraction of its own length, so curves of different length
// still pair up. With 9 points the fraction is 1/10: a master of length 50 is stepped by 5,
// another curve of length 40 by 4.
int SmartCurveDeviation::SampleUniformArclength(Run& run, int* n) const {
    const double spacing = 1.0 / (m_data->number_of_points + 1);
    // The two counts can differ; the smaller one is handed on, so that an index below it is valid
    // in both parameter arrays.
    int counts[2] = {0, 0};
    const tag_t curves[2] = {m_data->master_curve, m_data->other_curve};
    double** points[2] = {&run.masterPoints, &run.otherPoints};
    double** params[2] = {&run.masterParams, &run.otherParams};
    for (int c = 0; c < 2; ++c) {
        const double length = ComputeCurveArclength(curves[c]);
        // A curve without length would sample at steps of 0.
        if (!(length > 0.0) || !std::isfinite(length))
            return RDEBUG_REFUSE(1, kCall, "curve %u has no length (%g)", curves[c], length);
        EVC_scoped_curve evaluator(evcrvu_p(curves[c]));
        if (!evaluator.curve) return RDEBUG_REFUSE(1, kCall, "curve %u has no evaluator", curves[c]);
        double range[2];
        evcrvp(evaluator.curve, range);
        // This call supplies the blocks for points and parameters itself, through the run's own
        // pointers, so nothing is allocated for them beforehand.
        const int result = DEV_curve_sample_uniform_with_length_tag(curves[c], range, length * spacing, points[c],
                                                                    params[c], &counts[c]);
        if (result != 0) return result;
    }
    *n = std::min(counts[0], counts[1]);
    return 0;
}

// Needs at least n parameters in both arrays. The rows go to the caller, which must compare
// succeeded with n, as failed samples leave zero rows behind. Null comes back only when an
// evaluator is missing or n is not positive.
double* SmartCurveDeviation::ComputeDevLength(int n, const double* masterParams, const double* otherParams,
                                              int* succeeded) const {
    *succeeded = 0;
    EVC_scoped_curve master(evcrvu_p(m_data->master_curve)), other(evcrvu_p(m_data->other_curve));
    if (!master.curve || !other.curve || n <= 0) return nullptr;
    double* rows = NewDoubles(kRowSize * n);
    for (int i = 0; i < n; ++i) {
        double m[kEvaluationSize], o[kEvaluationSize];
        // A failed evaluation skips the sample without counting it; the remaining samples are
        // still computed.
        if (evcrve(master.curve, kEvaluationOrder, masterParams[i], m) != 0 ||
            evcrve(other.curve, kEvaluationOrder, otherParams[i], o) != 0)
            continue;
        if (ComputeGeoDiffs(m, o, rows + kRowSize * i) == 0) ++*succeeded;
    }
    return rows;
}

// Projects each master sample onto the other curve and compares there. Unlike ComputeDevLength it
// gives up at the first failed sample and returns null, so rows that come back are complete.
double* SmartCurveDeviation::ComputeDev(int n, const double* masterParams, int* succeeded) const {
    *succeeded = 0;
    EVC_scoped_curve master(evcrvu_p(m_data->master_curve)), other(evcrvu_p(m_data->other_curve));
    if (!master.curve || !other.curve || n <= 0) return nullptr;
    int tableCount = 0;
    // Built once and used for every sample: it supplies the starting parameter for each
    // projection.
    CURVE_PTS* table = em0152(other.curve, &tableCount);
    if (!table) return RDEBUG_REFUSE(nullptr, kCall, "no sample table of curve %u", m_data->other_curve);
    double* rows = NewDoubles(kRowSize * n);
    bool failed = false;
    for (int i = 0; i < n && !failed; ++i) {
        double m[kEvaluationSize], o[kEvaluationSize], closest[3];
        double start = 0.0, found = 0.0;
        // The steps must keep this order, as each feeds the next: the master's position, in the
        // first three doubles of m, gives a start from the table, the start gives the nearest
        // parameter, and that gives the evaluation to compare. The first failure skips the rest.
        failed = evcrve(master.curve, kEvaluationOrder, masterParams[i], m) != 0 ||
                 em0156c(m, table, tableCount, &start) != 0 ||
                 em015a(m, other.curve, 1, start, 0, &found, closest) == -1 ||
                 evcrve(other.curve, kEvaluationOrder, found, o) != 0 ||
                 ComputeGeoDiffs(m, o, rows + kRowSize * i) != 0;
        if (!failed) ++*succeeded;
    }
    // Released before the failure is looked at, so both ways out are covered.
    SM_free(table);
    if (failed) {
        SM_free(rows);
        // The loop stops at the first failure, so the count of successes is also the zero-based
        // index of the failed sample: after 3 good ones it names sample 3.
        return RDEBUG_REFUSE(nullptr, kCall, "sample %d of curve %u failed", *succeeded, m_data->master_curve);
    }
    return rows;
}

// Turns two evaluations into one row of four measures. The row is written only once all four are
// known to be finite, so a refused sample leaves it untouched.
int SmartCurveDeviation::ComputeGeoDiffs(const double* master, const double* other, double* row) const {
    if (!master || !other || !row) return -1;
    const double *pm = master, *dm = master + 3, *ddm = master + 6, *dddm = master + 9;
    const double *po = other, *d_o = other + 3, *ddo = other + 6, *dddo = other + 9;
    double um[3], uo[3], length = 0.0;
    // A zero first derivative (a cusp, a degenerate curve) has no tangent to compare.
    if (VEC3_unitize(dm, Numera::kZeroVectorTolerance, &length, um) == 0 ||
        VEC3_unitize(d_o, Numera::kZeroVectorTolerance, &length, uo) == 0)
        return RDEBUG_REFUSE(-1, kCall, "a first derivative is zero");
    const double delta[3] = {pm[0] - po[0], pm[1] - po[1], pm[2] - po[2]};
    // The angle between the unit tangents from their sine and cosine: the arc
    // cosine of their dot product, but exact where they are equal (an arc cosine
    // of a product rounded just below 1 gives some 1e-6 degrees) and never past
    // the ends of [-1, 1] (where an arc cosine gives no number).
    const double cross[3] = {um[1] * uo[2] - um[2] * uo[1], um[2] * uo[0] - um[0] * uo[2],
                             um[0] * uo[1] - um[1] * uo[0]};
    // A root is never negative, so the arc tangent below gives an angle from 0 to 180 degrees.
    const double sine = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    double angle = std::atan2(sine, um[0] * uo[0] + um[1] * uo[1] + um[2] * uo[2]) * kDegreesPerRadian;
    // Unless orientation counts, curves running in opposite directions are compared as lines: 170
    // degrees becomes 10, and 90 stays 90.
    if (!m_data->oriented_angle && angle > kRightAngle) angle = kStraightAngle - angle;
    const double values[kRowSize] = {
        std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]), angle,
        RelativeDifference(DGEOM_crv_curvature(dm, ddm), DGEOM_crv_curvature(d_o, ddo), m_data->relative_curvature),
        RelativeDifference(DGEOM_crv_torsion(dm, ddm, dddm), DGEOM_crv_torsion(d_o, ddo, dddo),
                           m_data->relative_torsion)};
    // A value that is no number never compares over a tolerance: such a sample fails.
    if (!std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); }))
        return RDEBUG_REFUSE(-1, kCall, "a measure is not a finite number");
    std::copy(std::begin(values), std::end(values), row);
    return 0;
}

// Reads one column out of rows stored end to end: with stride 4 and column 2, row 3 is at index
// 14. On a refusal the four outputs are not written.
int SmartCurveDeviation::DevStats(int n, const double* rows, double tolerance, int stride, int column, double* minimum,
                                  double* maximum, double* mean, int* over) {
    // Written as a negation so that a tolerance that is no number is refused as well.
    if (n <= 0 || !rows || !(tolerance > 0.0)) return -1;
    // Seeded from the first row; starting at 0 would report a minimum of 0 for samples that are
    // all larger.
    double low = rows[column], high = rows[column], sum = 0.0;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const double v = rows[i * stride + column];
        low = std::min(low, v);
        high = std::max(high, v);
        sum += v;
        // Strictly greater: a deviation equal to the tolerance still passes.
        if (std::abs(v) > tolerance) ++count;
    }
    *minimum = low;
    *maximum = high;
    *mean = sum / n;
    *over = count;
    return 0;
}

namespace {

// The statistics of the four columns with the tolerances in use; a column whose
// statistics cannot be made stays at 0.
template <class Stats>
void AllStats(const SmartCurveDeviation::Data& d, int n, const double* rows, Stats stats, ColumnStats out[4]) {
    // The relative switches choose the tolerance here and the kind of difference in
    // ComputeGeoDiffs. Both must read the same flag, or a fraction would be held against an
    // absolute limit.
    const double tolerances[4] = {d.distance_tolerance, d.angle_tolerance,
                                  d.relative_curvature ? d.curvature_percent_tolerance : d.curvature_tolerance,
                                  d.relative_torsion ? d.torsion_percent_tolerance : d.torsion_tolerance};
    for (int c = 0; c < 4; ++c) {
        out[c] = ColumnStats{};
        stats(n, rows, tolerances[c], kRowSize, c, &out[c].minimum, &out[c].maximum, &out[c].mean, &out[c].over);
    }
}

}  // namespace

// Reports to the listing window or to the test print, never to both.
void SmartCurveDeviation::ReportAll(int n, const double* rows) const {
    if (m_data->show_listing) {
        ShowDeviationReport(n, rows);
        return;
    }
    const OM::Object* master = TAG_ask_pointer_of_tag(m_data->master_curve);
    std::string name = master ? OM::UserObjectName::Get(master) : std::string();
    if (name.empty()) name = kUnnamedMaster;
    // This text is released below, after the print has used it, so no return may be put in
    // between.
    char* text = TemporaryNameString(name);
    ColumnStats stats[4];
    AllStats(*m_data, n, rows, &SmartCurveDeviation::DevStats, stats);
    // The four flags are true when no sample exceeded the tolerance of that measure, in the order
    // of the columns.
    CustomJAPrintFunctionForSmartCurveDeviation(0, m_data->master_curve, text, stats[kDistance].over == 0,
                                                stats[kAngle].over == 0, stats[kCurvature].over == 0,
                                                stats[kTorsion].over == 0);
    SM_free(text);
}

// Formats the statistics only. The counts over tolerance were taken in the units of the rows,
// before any conversion, so they do not depend on the display units.
void SmartCurveDeviation::ShowDeviationReport(int n, const double* rows) const {
    const Data& d = *m_data;
    ColumnStats stats[4];
    AllStats(d, n, rows, &SmartCurveDeviation::DevStats, stats);
    // Distances are shown in the display units; angles in degrees, curvature and
    // torsion differences as measured.
    const double f = MEASUREMENT_UTIL_get_units_convert(MEASUREMENT_UNITS_LENGTH);
    BASE_LISTWIN_open_device();
    base_ListWin_OutputLine(MEASUREMENT_UTIL_make_units_label(MEASUREMENT_UNITS_LENGTH));
    base_ListWin_OutputLine("Deviation Checking  ");
    base_ListWin_OutputLine("Error Summary   ");
    base_ListWin_OutputSep(0);
    base_ListWin_OutputInteger("Number of Points Checked =  ", n);
    // The tolerance is scaled by the same factor as the errors below it, so the printed figures
    // can be compared with each other.
    base_ListWin_OutputReal("Distance Tolerance      ", d.distance_tolerance * f);
    base_ListWin_OutputInteger("Number Over Distance Tolerance =  ", stats[kDistance].over);
    base_ListWin_OutputReal("Minimum Distance Error  ", stats[kDistance].minimum * f);
    base_ListWin_OutputReal("Maximum Distance Error  ", stats[kDistance].maximum * f);
    base_ListWin_OutputReal("Average Distance Error  ", stats[kDistance].mean * f);
    base_ListWin_OutputSep(0);
    base_ListWin_OutputReal("Angle Tolerance (Degree)", d.angle_tolerance);
    base_ListWin_OutputInteger("Number Over Angle Tolerance    =  ", stats[kAngle].over);
    base_ListWin_OutputReal("Minimum Angle Error     ", stats[kAngle].minimum);
    base_ListWin_OutputReal("Maximum Angle Error     ", stats[kAngle].maximum);
    base_ListWin_OutputReal("Average Angle Error     ", stats[kAngle].mean);
    base_ListWin_OutputSep(0);
    // Label and value hang on the same switch, so the tolerance printed is the one AllStats
    // applied.
    base_ListWin_OutputReal(d.relative_curvature ? "Curvature Tolerance (Percentaage)" : "Curvature Tolerance ",
                            d.relative_curvature ? d.curvature_percent_tolerance : d.curvature_tolerance);
    base_ListWin_OutputInteger("Number Over Curvature Tolerance =  ", stats[kCurvature].over);
    base_ListWin_OutputReal("Minimum Curvature Error  ", stats[kCurvature].minimum);
    base_ListWin_OutputReal("Maximum Curvature Error  ", stats[kCurvature].maximum);
    base_ListWin_OutputReal("Average Curvature Error  ", stats[kCurvature].mean);
    base_ListWin_OutputSep(0);
    base_ListWin_OutputReal(d.relative_torsion ? "Torsion Tolerance (Percentaage)" : "Torsion Tolerance ",
                            d.relative_torsion ? d.torsion_percent_tolerance : d.torsion_tolerance);
    base_ListWin_OutputInteger("Number Over Torsion Tolerance =  ", stats[kTorsion].over);
    base_ListWin_OutputReal("Minimum Torsion Error  ", stats[kTorsion].minimum);
    base_ListWin_OutputReal("Maximum Torsion Error  ", stats[kTorsion].maximum);
    base_ListWin_OutputReal("Average Torsion Error  ", stats[kTorsion].mean);
    base_ListWin_OutputSep(0);
    BASE_LISTWIN_close_device();
}

// Releases whatever a run has gathered, at whatever step it stopped. Each pointer is cleared, so a
// second call finds nothing left to free.
void SmartCurveDeviation::CleanUp(Run& run) {
    // The list holds the addresses of the run's fields so that the fields themselves are cleared;
    // a new block added to the run has to be entered here.
    for (double** block : {&run.masterPoints, &run.masterParams, &run.otherPoints, &run.otherParams, &run.rows}) {
        if (*block) SM_free(*block);
        *block = nullptr;
    }
}

}  // namespace Orvo::ModlUtils
