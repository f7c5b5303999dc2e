// The demo program's parts: what they share (readings of points on curves), the
// two runs (journals replayed into a part with a spline through its points, and
// points and smart lines that follow their parents through update, undo, save and
// load) and the STEP file of the first.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"
#include "numera/types.h"

namespace figur_demo {

// A point on a curve as the demo checks it.
struct Reading {
    Orvo::Math::Point3 at;
    double offCurve = 1e300;  // distance to the curve (mm)
    double percent = -1.0;    // arc length from the curve's start to the nearest point
};
Reading Read(tag_t point, tag_t curve);

// Values that print as zero print without a sign.
double Plain(double v);

struct JournalRun {
    std::string journals;  // the directory of the shipped journals
    std::string step;      // the STEP file written at the end
};
// Both runs: 0 when everything followed its parents, else 1.
int RunJournals(const JournalRun& run);
int RunFollowing();

// Geometry for the STEP file (millimetres): straight segments, arcs of circles
// (through their start, a point between and their end), B-splines (order, knots,
// homogeneous poles x w, y w, z w, w, as our B-curve records hold them) and points.
struct StepArc {
    Orvo::Math::Point3 start, middle, end;
};
struct StepSpline {
    int order = 0;
    std::vector<double> knots;
    std::vector<double> poles;
};
struct StepContents {
    std::vector<std::pair<Orvo::Math::Point3, Orvo::Math::Point3>> lines;
    std::vector<StepArc> arcs;
    std::vector<StepSpline> splines;
    std::vector<Orvo::Math::Point3> points;
};
// Writes the contents as one compound of edges and vertices; an empty text on
// success, else what went wrong.
std::string WriteStep(const std::string& path, const StepContents& contents);

}  // namespace figur_demo
