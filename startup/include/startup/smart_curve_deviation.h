// Deviation of a curve from a master curve: both are sampled (at equal
// arc-length steps, or the master at equal parameter steps and projected onto
// the other curve), and at each pair of samples the distance, the tangent angle
// and the differences of curvature and torsion are measured. A run reports to
// the automation test print whether every sample lies within each tolerance,
// or, when the settings ask for it, lists a summary of the four measures
// (tolerance, count over it, minimum, maximum, mean; distances in display units)
// in the listing window.
// A run with invalid settings, a failed sampling or any failed sample (a
// projection that finds nothing, a zero tangent) reports nothing.
#pragma once

#include <cstdint>

#include "bedrock/om.h"

// The settings of a deviation check; it crosses the library boundary as it stands.
struct JA_MODELING_AUTOTEST_PRINT_smart_curve_deviation_data_s {
    std::uint32_t master_curve = 0;
    std::uint32_t other_curve = 0;
    // Non-zero: both curves at equal arc-length steps; zero: the master at equal
    // parameter steps, projected onto the other curve.
    std::int32_t use_arc_length = 0;
    std::int32_t number_of_points = 50;
    double distance_tolerance = 1e-10;  // part units
    // False: tangents pointing in opposite directions count as parallel.
    bool oriented_angle = false;
    double angle_tolerance = 1e-10;  // degrees
    double curvature_tolerance = 1e-10;
    double torsion_tolerance = 1e-10;
    // Tolerances of the relative differences (plain ratios, not per cent).
    double curvature_percent_tolerance = 1e-10;
    double torsion_percent_tolerance = 1e-10;
    bool relative_curvature = true;
    bool relative_torsion = true;
    // Write a readable summary to the listing window instead of the print.
    bool show_listing = false;
};

namespace Orvo::ModlUtils {

class SmartCurveDeviation {
public:
    using Data = JA_MODELING_AUTOTEST_PRINT_smart_curve_deviation_data_s;

    // Settings of their defaults, or a copy of the given ones (the defaults for null).
    SmartCurveDeviation();
    explicit SmartCurveDeviation(const Data* data);
    // Each object owns its own copy of the settings.
    SmartCurveDeviation(const SmartCurveDeviation& other);
    SmartCurveDeviation& operator=(const SmartCurveDeviation& other);
    virtual ~SmartCurveDeviation();

    // The settings themselves (not a copy): the caller may read and change them.
    Data* GetSmartCurveData() const;
    // Copies the given settings over the object's (null changes nothing).
    void SetSmartCurveData(const Data* data);
    // Both curves given, at least one sample (and no more than a run may make),
    // every tolerance a finite number above 0.
    bool ValidateSmartCurveDeviationData() const;
    // Runs the check and reports; nothing is returned.
    void ComputeDeviation() const;

private:
    friend struct SmartCurveDeviationProbe;  // the tests' view of the steps

    // The arrays of one run, freed by CleanUp whatever the outcome.
    struct Run {
        double* masterPoints = nullptr;
        double* masterParams = nullptr;
        double* otherPoints = nullptr;
        double* otherParams = nullptr;
        double* rows = nullptr;
        ~Run() { CleanUp(*this); }
    };

    int SampleMasterCurveParms(int count, Run& run) const;
    static double ComputeCurveArclength(tag_t curve);
    int SampleUniformArclength(Run& run, int* n) const;
    double* ComputeDev(int n, const double* masterParams, int* succeeded) const;
    double* ComputeDevLength(int n, const double* masterParams, const double* otherParams, int* succeeded) const;
    int ComputeGeoDiffs(const double* master, const double* other, double* row) const;
    static int DevStats(int n, const double* rows, double tolerance, int stride, int column, double* minimum,
                        double* maximum, double* mean, int* over);
    void ReportAll(int n, const double* rows) const;
    void ShowDeviationReport(int n, const double* rows) const;
    static void CleanUp(Run& run);

    Data* m_data;
};

}  // namespace Orvo::ModlUtils
