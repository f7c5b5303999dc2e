// The demo's first part: journals. It replays a shipped journal into a fresh
// millimetre part (two lines, an arc, and six associative points on them at
// percentages of their arc lengths, made through the automation classes), recording
// the replay, and checks that the replay recorded the same journal. It makes a
// general spline through the six points, in order, and prints the points and the
// spline. A second journal edits one parent (the arc's radius grows); the update
// moves the points on the arc and the spline with them. The demo prints the points
// and the spline again and checks that every point kept its place on its curve and
// that the spline passes through the points where they are now. At the end it writes the lines, the arc, the spline and the points to a
// STEP file.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "core/entity_types.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "demo/demo.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "numera/vector.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "scriptor/journal.h"
#include "splines/bcurve_general.h"

namespace figur_demo {

namespace {

using namespace Orvo::SCRIPTOR;
using Orvo::Math::Point3;

// A point farther than this from its curve or from the spline (mm), or farther
// than this from its percentage of the arc length (percent), has not followed.
constexpr double kOff = 1e-6;
constexpr double kOffPercent = 1e-4;
// A point that moved less than this (mm) has stayed where it was.
constexpr double kStayed = 1e-9;

std::vector<tag_t> EntitiesOfType(tag_t part, int type) {
    std::vector<tag_t> found;
    JAUTL_enum_state_s state{};
    for (tag_t t = NULL_TAG; JAUTL_PART__type_enumerate(part, type, &t, &state) == 0 && t != NULL_TAG;)
        found.push_back(t);
    return found;
}

// Replays a journal into the part while a journal in memory records the replay;
// prints each call and what it returned. False (with the failing line) when a call
// fails or when the recorded replay is not the journal it replayed.
bool ReplayAndRecord(const std::string& path, const Journal& journal, tag_t part) {
    ReplayOptions options;
    options.onCall = [&](const ReplayedCall& r, std::size_t, std::size_t) {
        if (!r.failure.empty()) return;  // told below, with its line
        std::printf("  %s:%d: %s.%s returned %d\n", std::filesystem::path(path).filename().c_str(), r.call->line,
                    r.call->className.c_str(), r.call->name.c_str(), r.status);
    };
    StartMemoryJournal();
    const ReplayResult result = Replay(journal, part, options);
    StopJournal();
    if (!result.ok) {
        std::printf("  %s:%d: %s\n", path.c_str(), result.failedLine, result.failure.c_str());
        return false;
    }
    const bool same = AskJournal()->Text() == journal.Text();
    std::printf("  %zu calls replayed; recording the replay gave %s\n", result.callsDone,
                same ? "the same journal" : "A DIFFERENT JOURNAL");
    return same;
}

// ---- the spline through the points ------------------------------------------------

// A general spline of degree 3 through the points, in order, without conditions at
// them: a smart curve whose update keeps it through its parent points.
tag_t MakeSpline(const std::vector<tag_t>& points) {
    BCURVE_GENERAL_data_s data;
    BCURVE_init_general(&data);
    const int n = static_cast<int>(points.size());
    data.meth = 0;  // through the points
    data.degree = 3;
    data.num_points = n;
    auto tags = [n] { return static_cast<tag_t*>(SM_calloc(n, sizeof(tag_t))); };
    data.poss = tags();
    data.dirs = tags();
    data.mags = tags();
    data.cvtrs = tags();
    data.dcvtrs = tags();
    data.ctypes = static_cast<int*>(SM_calloc(n, sizeof(int)));
    for (int i = 0; i < n; ++i) data.poss[i] = points[static_cast<std::size_t>(i)];
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &data);
    BCURVE_free_general(&data);
    return spline;
}

// Prints the spline's order, poles and its distance from each point; false when a
// point is farther from it than kOff.
bool ReportSpline(tag_t spline, const std::vector<tag_t>& points) {
    BCURVE_DATA* record = PX_ask_bcurve_of_entity(spline);
    if (!record) {
        std::printf("  the spline has no B-curve\n");
        return false;
    }
    std::printf("  spline of degree %d through the points, %d poles:\n", record->order - 1, record->pole_count);
    for (int i = 0; i < record->pole_count; ++i) {
        const double* h = record->poles + 4 * i;
        std::printf("    (%8.3f %8.3f %8.3f)\n", Plain(h[0] / h[3]), Plain(h[1] / h[3]), Plain(h[2] / h[3]));
    }
    ev0952(record);
    CALC_CURVE_struct_s* evaluator = EVC_initialize(spline);
    EVC_scoped_curve owner(evaluator);
    double worst = evaluator ? 0.0 : 1e300;
    for (tag_t p : points) {
        double at[3], t = 0.0, nearest[3];
        ES_ask_coordinates_of_point(p, at);
        if (!evaluator || EVC_ask_closest_point(evaluator, at, &t, nearest) != 0) {
            worst = 1e300;
            continue;
        }
        worst = std::max(worst, Orvo::Math::Distance(at, nearest));
    }
    const bool through = worst <= kOff;
    std::printf("  farthest point from the spline: %.1e mm%s\n", worst, through ? "" : "   <-- NOT THROUGH ITS POINTS");
    return through;
}

// ---- the points -------------------------------------------------------------------

// Prints each point (beside where it was, when given) with its curve, its
// distance to the curve and its percentage of the arc length, and checks it: on
// its curve at the percentage its scalar gives; when `moves` is given, moved (or
// stayed) as it says.
std::vector<Reading> ReportPoints(const std::vector<tag_t>& points, bool& ok,
                                  const std::vector<Reading>* before = nullptr,
                                  const std::vector<bool>* moves = nullptr) {
    std::vector<Reading> readings;
    for (std::size_t i = 0; i < points.size(); ++i) {
        tag_t curve = NULL_TAG, scalar = NULL_TAG;
        int option = 0;
        POINT_ask_on_curve(points[i], &curve, &scalar, &option);
        const double percent = SCALAR_ask_double(scalar);
        const Reading r = Read(points[i], curve);
        readings.push_back(r);
        const char* kind = RM_ask_entity_type(curve) == ES_ARC_TYPE ? "arc " : "line";
        std::printf("  point %zu on the %s at %5.1f %%: ", i + 1, kind, percent);
        if (before) {
            const Point3& b = (*before)[i].at;
            std::printf("(%8.3f %8.3f %8.3f) -> ", Plain(b.x), Plain(b.y), Plain(b.z));
        }
        std::printf("(%8.3f %8.3f %8.3f) mm, %.1e mm off its curve", Plain(r.at.x), Plain(r.at.y), Plain(r.at.z),
                    r.offCurve);
        bool follows = r.offCurve <= kOff && std::fabs(r.percent - percent) <= kOffPercent;
        if (before && moves) {
            const bool moved = Orvo::Math::Distance(r.at.data(), (*before)[i].at.data()) > kStayed;
            follows = follows && moved == (*moves)[i];
        }
        std::printf("%s\n", follows ? "" : "   <-- DOES NOT FOLLOW ITS CURVE");
        ok = ok && follows;
    }
    return readings;
}

// ---- the STEP file ----------------------------------------------------------------

StepContents Contents(tag_t part, tag_t spline, const std::vector<tag_t>& points) {
    StepContents contents;
    for (tag_t line : EntitiesOfType(part, ES_LINE_TYPE)) {
        double ends[6];
        ES_ask_coordinates_of_line(line, ends);
        contents.lines.push_back({{ends[0], ends[1], ends[2]}, {ends[3], ends[4], ends[5]}});
    }
    for (tag_t arc : EntitiesOfType(part, ES_ARC_TYPE)) {
        EVC_scoped_curve evaluator(EVC_initialize(arc));
        double range[2];
        EVC_ask_curve_limits(evaluator.curve, range);
        StepArc a;
        EVC_evaluate(evaluator.curve, 0, range[0], a.start.data());
        EVC_evaluate(evaluator.curve, 0, 0.5 * (range[0] + range[1]), a.middle.data());
        EVC_evaluate(evaluator.curve, 0, range[1], a.end.data());
        contents.arcs.push_back(a);
    }
    if (BCURVE_DATA* record = PX_ask_bcurve_of_entity(spline)) {
        StepSpline s;
        s.order = record->order;
        s.knots.assign(record->knots, record->knots + record->pole_count + record->order);
        s.poles.assign(record->poles, record->poles + 4 * record->pole_count);
        contents.splines.push_back(std::move(s));
        ev0952(record);
    }
    for (tag_t p : points) {
        Point3 at;
        ES_ask_coordinates_of_point(p, at.data());
        contents.points.push_back(at);
    }
    return contents;
}

}  // namespace

int RunJournals(const JournalRun& run) {
    const std::string makePath = run.journals + "/make_curves.jnl";
    const std::string editPath = run.journals + "/edit_arc.jnl";
    // Both journals are read whole before anything replays: a journal that cannot
    // be read changes nothing.
    Journal make, edit;
    try {
        make = Journal::ReadFile(makePath.c_str());
        edit = Journal::ReadFile(editPath.c_str());
    } catch (const Orvo::Error::Severe& e) {
        std::printf("figur_demo: %s\n", e.what());
        return 1;
    }
    std::string dir = (std::filesystem::temp_directory_path() / "figur_journals_XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        std::perror("figur_demo: cannot create a temporary directory");
        return 1;
    }
    const tag_t part = PART_create_part((dir + "/journals.prt").c_str(), PART_UNITS_MM, nullptr);
    CONTEXT_set_work_part(part);
    // The part and its directory go at the end, whichever way the run ends.
    struct Cleanup {
        tag_t part;
        std::string dir;
        ~Cleanup() {
            PART_close(part);
            std::filesystem::remove_all(dir);
        }
    } cleanup{part, dir};
    bool ok = true;

    std::printf("replaying %s into a new millimetre part:\n", makePath.c_str());
    if (!ReplayAndRecord(makePath, make, part)) return 1;
    const std::vector<tag_t> points = EntitiesOfType(part, ES_POINT_TYPE);
    std::printf("\n%zu associative points on %zu lines and %zu arc(s):\n", points.size(),
                EntitiesOfType(part, ES_LINE_TYPE).size(), EntitiesOfType(part, ES_ARC_TYPE).size());
    const std::vector<Reading> made = ReportPoints(points, ok);
    const tag_t spline = MakeSpline(points);
    if (spline == NULL_TAG) {
        std::printf("the spline through the points could not be made\n");
        return 1;
    }
    ok = ReportSpline(spline, points) && ok;

    std::printf("\nreplaying %s (the arc's radius grows):\n", editPath.c_str());
    if (!ReplayAndRecord(editPath, edit, part)) return 1;
    const int failures = UPDATE_do_update();
    std::printf("  update: %d failure(s)\n", failures);
    ok = ok && failures == 0;
    // The points on the arc move with it; those on the lines stay.
    std::vector<bool> moves;
    for (tag_t p : points) moves.push_back(RM_ask_entity_type(POINT_on_curve_ask_curve(p)) == ES_ARC_TYPE);
    std::printf("\nthe points after the update:\n");
    ReportPoints(points, ok, &made, &moves);
    std::printf("\nthe spline after the update:\n");
    ok = ReportSpline(spline, points) && ok;

    const std::string problem = WriteStep(run.step, Contents(part, spline, points));
    if (problem.empty())
        std::printf("\nthe lines, the arc, the spline and the points written to %s\n", run.step.c_str());
    else
        std::printf("\nthe STEP file %s could not be written: %s\n", run.step.c_str(), problem.c_str());
    ok = ok && problem.empty();
    std::printf("%s\n\n", ok ? "every point kept its place on its curve and the spline passes through them"
                             : "SOMETHING DID NOT FOLLOW ITS PARENTS");
    return ok ? 0 : 1;
}

}  // namespace figur_demo
