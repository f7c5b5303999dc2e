// The demo's second part: associative points that follow their curves, and smart
// lines that follow their parents. In a millimetre part it makes a line, an arc and a kernel
// body (a loft from a circle to a closed wavy B-spline, so that it has a closed
// circular edge and a closed B-spline edge), and an associative point on each
// curve and edge at 30 % of its arc length; a smart line from the point on the
// line to the point on the arc; and two datum planes with the smart line where
// they meet. It then moves and reshapes the curves (the line's end moves, the
// arc's radius grows, the kernel body is rebuilt in a new shape), raises one datum
// plane and turns the other, and updates; undoes the update; saves the part, loads
// it again and makes the same changes to the loaded part. At each step it prints
// every point, its distance to its curve and where on its curve it lies, and
// checks that the point is on its curve at 30 % of the arc length, where it should
// be; and it prints both smart lines and checks that the first joins its two
// points and that the second lies in both planes across their extents. Anything
// that does not follow its parents makes the demo fail (exit status 1).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "curves/ARC.h"
#include "curves/arc_services.h"
#include "curves/line_definitions.h"
#include "curves/line_services.h"
#include "demo/demo.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/types.h"
#include "numera/vector.h"
#include "points/fixpnt.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "tvkernel/tvkernel.h"

namespace figur_demo {

namespace {

using Orvo::Math::Point3;

constexpr double kPi = 3.14159265358979323846;
// Where the points sit on their curves: percent of the arc length from the start.
constexpr double kPercent = 30.0;
// A point farther than this from its curve (mm), or farther than this from 30 %
// of the length (percent), has not followed its curve. The library places points
// to about 1e-9 mm; the arc-length checks here are good to about 1e-7 %.
constexpr double kOffCurve = 1e-6;
constexpr double kOffPercent = 1e-4;
// Positions that must come back exactly (undo, save and load) are compared to this (mm).
constexpr double kSame = 1e-9;


// ---- the kernel body --------------------------------------------------------------

// The shape of the lofted body in millimetres: the radius of its bottom circle, the
// mean radius of its top (a closed B-spline) and how far the top waves in and out.
// The kernel fits the top's plane to the wave, and the edit changes the wave so
// much that the plane would come out turned over if the kernel did not turn every
// planar face outwards: the fixed point of the top edge, the extreme point along
// that plane's axis, then moved half-way round, and the point on the edge with it.
struct LoftShape {
    double bottom, top, wave;
};

constexpr LoftShape kFirstShape{20.0, 12.0, 2.0};
constexpr LoftShape kSecondShape{26.0, 15.0, 4.0};
constexpr double kLoftHeight = 30.0;

std::vector<int> KernelList(TK_ERROR_t (*ask)(TK_ENTITY_t, int*, TK_ENTITY_t**), int body) {
    int n = 0;
    int* tags = nullptr;
    if (ask(body, &n, &tags) != TK_ERROR_no_errors) return {};
    std::vector<int> list(tags, tags + n);
    TK_MEMORY_free(tags);
    return list;
}

// A solid lofted from a circle at z = 0 to a closed cubic B-spline at the loft's
// height whose eight poles lie alternately inside and outside its mean radius. The
// circle starts where the B-spline does, so that each profile stays one closed edge.
int Loft(const LoftShape& shape) {
    const double k = pxsfac.part_to_kernel;
    constexpr int n = 8;
    double poles[3 * n];
    int multiplicities[n + 1];
    double knots[n + 1];
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * kPi * i / n;
        const double r = (shape.top + (i % 2 ? -shape.wave : shape.wave)) * k;
        poles[3 * i] = r * std::cos(angle);
        poles[3 * i + 1] = r * std::sin(angle);
        poles[3 * i + 2] = kLoftHeight * k;
    }
    for (int i = 0; i <= n; ++i) {
        multiplicities[i] = 1;
        knots[i] = i;
    }
    TK_BCURVE_sf_s spline{3, n, 3, 0, poles, n + 1, multiplicities, knots, 1, 0};
    int profiles[2] = {0, 0};
    if (TK_BCURVE_create(&spline, &profiles[1]) != TK_ERROR_no_errors) return 0;
    TK_VECTOR_s start[1];
    TK_CURVE_eval(profiles[1], 0.0, 0, start);
    const double angle = std::atan2(start[0].coord[1], start[0].coord[0]);
    const TK_CIRCLE_sf_s circle{{{{0, 0, 0}}, {{0, 0, 1}}, {{std::cos(angle), std::sin(angle), 0}}}, shape.bottom * k};
    int body = 0;
    if (TK_CIRCLE_create(&circle, &profiles[0]) == TK_ERROR_no_errors) TK_BODY_make_lofted(2, profiles, &body);
    TK_ENTITY_delete(2, profiles);
    return body;
}

// The edge of the body whose curve is of the class (a circle or a B-spline).
int EdgeOfClass(int body, TK_CLASS_t cls) {
    for (int edge : KernelList(TK_BODY_ask_edges, body)) {
        int curve = 0;
        TK_CLASS_t c = TK_CLASS_null;
        TK_EDGE_ask_curve(edge, &curve);
        TK_ENTITY_ask_class(curve, &c);
        if (c == cls) return edge;
    }
    return 0;
}

// What the host does when a feature rebuilds a body: the part's entities of the
// body, its faces and its edges are linked to those of the new body, place by place.
void Relink(int from, int to) {
    if (tag_t host = pxlook(from)) PX_set_ptag_of_zw_eid(host, to);
    for (auto ask : {TK_BODY_ask_faces, TK_BODY_ask_edges}) {
        const std::vector<int> before = KernelList(ask, from), after = KernelList(ask, to);
        for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
            if (tag_t host = pxlook(before[i])) PX_set_ptag_of_zw_eid(host, after[i]);
    }
}

// ---- the model --------------------------------------------------------------------

// The four curves and the points on them; the smart line between two of the
// points; the two datum planes and the smart line where they meet.
struct Model {
    tag_t part = NULL_TAG;
    tag_t curves[4] = {};
    tag_t points[4] = {};
    tag_t joining = NULL_TAG;
    tag_t planes[2] = {};
    tag_t meeting = NULL_TAG;
};
const char* const kCurveNames[4] = {"line", "arc", "circular edge", "B-spline edge"};
enum { kLine, kArc, kCircle, kSpline };

// The kernel body the part's edges are linked to.
int KernelBodyOf(const Model& m) {
    int body = 0;
    TK_TOPOL_ask_body(PX_ask_ptag_of_zw_eid(m.curves[kCircle]), &body);
    return body;
}

Model Build(tag_t part, int body) {
    Model m;
    m.part = part;
    const double line[6] = {0, 0, 0, 100, 0, 0};
    ES_create_line_in_part(part, line, &m.curves[kLine]);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t matrix = NULL_TAG;
    ES_create_matrix_in_part(part, identity, ES_MATRIX_NEW, &matrix);
    // Half a circle of radius 20 about (50, 40, 0), from its right-hand end.
    m.curves[kArc] = OM_ask_object_tag(
        Orvo::ARCFactory::object(part, 0.0, kPi, 20.0, {50, 40, 0}, matrix, false, true));
    PX_create_body_entities(part, body);
    m.curves[kCircle] = pxlook(EdgeOfClass(body, TK_CLASS_circle));
    m.curves[kSpline] = pxlook(EdgeOfClass(body, TK_CLASS_bcurve));
    // The host gives closed edges their fixed points when it makes them.
    FIXPNT_update_parameter_shift(m.curves[kCircle]);
    FIXPNT_update_parameter_shift(m.curves[kSpline]);
    for (int i = 0; i < 4; ++i) {
        const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, kPercent, 0);
        m.points[i] = POINT_create_on_curve(part, SO_update_within_modeling, m.curves[i], scalar,
                                            POINT_on_curve_percent_arc_length, false);
    }
    m.joining = LINE_create_two_points(part, SO_update_within_modeling, m.points[kLine], m.points[kArc]);
    // A floor at z = 5 drawn over 40 x 30 mm, and a wall at x = 20 drawn from y = -10
    // to 50 and z = 0 to 20: they meet along y at x = 20, z = 5.
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    MTX3_s floor, wall;
    MTX3_init(x, y, &floor);
    MTX3_init(y, z, &wall);
    m.planes[0] = DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 5}, floor);
    m.planes[1] = DPLANE_create_doubles(part, SO_update_within_modeling, {20, 0, 0}, wall);
    const double floorCorners[4][3] = {{0, 0, 5}, {40, 0, 5}, {40, 30, 5}, {0, 30, 5}};
    const double wallCorners[4][3] = {{20, -10, 0}, {20, 50, 0}, {20, 50, 20}, {20, -10, 20}};
    DPLANE_set_end_points(m.planes[0], floorCorners);
    DPLANE_set_end_points(m.planes[1], wallCorners);
    double ends[6];
    m.meeting = LINE_create_two_plane(part, SO_update_within_modeling, m.planes[0], m.planes[1], ends);
    return m;
}

// The points and curves of a loaded part: its points on curves in the order they were made.
Model Find(tag_t part) {
    Model m;
    m.part = part;
    int n = 0;
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(part, 2, &state);
    while (tag_t t = RM_next_entity_of_type(part, 2, &state)) {
        if (!POINT_is_on_curve(t) || n == 4) continue;
        m.points[n] = t;
        m.curves[n++] = POINT_on_curve_ask_curve(t);
    }
    // The smart lines: the one between two points and the one between two planes.
    state = NULL_TAG;
    RM_cycle_entities_by_type(part, 3, &state);
    while (tag_t t = RM_next_entity_of_type(part, 3, &state)) {
        tag_t a = NULL_TAG, b = NULL_TAG;
        LINE_ask_two_points(t, &a, &b);
        if (a != NULL_TAG) {
            m.joining = t;
        } else if (SO_is_so(t)) {
            m.meeting = t;
            LINE_ask_two_planes(t, &m.planes[0], &m.planes[1]);
        }
    }
    return m;
}

// Moves the line's end, enlarges the arc and rebuilds the kernel body in its second
// shape; raises the floor to z = 12 and turns the wall to the plane x + y = 30
// (its corners turn with it); each changed curve and plane is logged for the
// update. Returns the new body.
int Reshape(const Model& m) {
    LINE_set_end_points(m.curves[kLine], {0, 0, 0}, {60, 80, 0});
    ARC_set_radius(m.curves[kArc], 35.0);
    DPLANE_set_point(m.planes[0], {0, 0, 12});
    // A turn by 45 degrees about the vertical through (20, 10): the wall's normal
    // (1, 0, 0) becomes (1, 1, 0) / sqrt 2 and its point (20, 0) goes to (27.07, 2.93).
    MTX4_s turn;
    const double pivot[3] = {20, 10, 0}, up[3] = {0, 0, 1};
    MTX4_rotation(pivot, up, 45.0, &turn);
    DPLANE_transform(m.planes[1], &turn);
    for (tag_t plane : m.planes) UPDATE_log_entity_changed(plane);
    const int before = KernelBodyOf(m);
    const int after = Loft(kSecondShape);
    Relink(before, after);
    FIXPNT_update_no_create(m.curves[kCircle]);
    FIXPNT_update_no_create(m.curves[kSpline]);
    for (tag_t curve : m.curves) UPDATE_log_entity_changed(curve);
    return after;
}

// ---- readings ---------------------------------------------------------------------

// Prints the points of one step (beside their positions of an earlier step when
// given) and checks each: on its curve at 30 % of its length, and where `same`
// says it must be when given. Returns the readings and sets `ok` false on a failure.
std::vector<Reading> Report(const char* step, const Model& m, bool& ok, const std::vector<Reading>* earlier = nullptr,
                            const std::vector<Reading>* same = nullptr) {
    if (*step) std::printf("\n%s\n", step);
    std::vector<Reading> readings;
    for (int i = 0; i < 4; ++i) {
        const Reading r = Read(m.points[i], m.curves[i]);
        readings.push_back(r);
        std::printf("  point on the %-14s", kCurveNames[i]);
        if (earlier) {
            const Point3& e = (*earlier)[i].at;
            std::printf("(%8.3f %8.3f %8.3f) -> ", Plain(e.x), Plain(e.y), Plain(e.z));
        }
        std::printf("(%8.3f %8.3f %8.3f) mm, %.1e mm off its curve, at %6.3f %%", Plain(r.at.x), Plain(r.at.y),
                    Plain(r.at.z), r.offCurve, r.percent);
        bool follows = r.offCurve <= kOffCurve && std::fabs(r.percent - kPercent) <= kOffPercent;
        if (same) follows = follows && Orvo::Math::Distance(r.at.data(), (*same)[i].at.data()) <= kSame;
        if (earlier && !same) follows = follows && Orvo::Math::Distance(r.at.data(), (*earlier)[i].at.data()) > 1.0;
        std::printf("%s\n", follows ? "" : "   <-- DOES NOT FOLLOW ITS CURVE");
        ok = ok && follows;
    }
    return readings;
}

// Prints both smart lines and checks them: the first joins the point on the line
// to the point on the arc; the second lies in both planes and spans the
// projections of both planes' corners onto it. Unless `earlier` is null, each
// must have moved from the ends given there. Returns the lines' ends.
std::vector<double> ReportLines(const Model& m, bool& ok, const std::vector<double>* earlier = nullptr) {
    std::vector<double> ends(12);
    ES_ask_coordinates_of_line(m.joining, ends.data());
    ES_ask_coordinates_of_line(m.meeting, ends.data() + 6);
    // The joining line's ends against its points.
    double a[3], b[3];
    ES_ask_coordinates_of_point(m.points[kLine], a);
    ES_ask_coordinates_of_point(m.points[kArc], b);
    const double joinOff = std::max(Orvo::Math::Distance(a, ends.data()), Orvo::Math::Distance(b, ends.data() + 3));
    // The meeting line against both planes: its ends in each plane, and the span of
    // every corner along it from the start.
    double planeOff = 0.0, spanOff = 0.0;
    const double* s = ends.data() + 6;
    const double* e = ends.data() + 9;
    const double length = Orvo::Math::Distance(s, e);
    double u[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
    for (double& c : u) c = length > 0 ? c / length : 0.0;
    double low = 1e300, high = -1e300;
    for (tag_t plane : m.planes) {
        const Point3 p = DPLANE_ask_point(plane);
        const auto n = DPLANE_ask_direction(plane);
        for (const double* q : {s, e}) {
            const double d[3] = {q[0] - p.x, q[1] - p.y, q[2] - p.z};
            planeOff = std::max(planeOff, std::fabs(Orvo::Math::Dot(d, n.data())));
        }
        double corners[4][3];
        DPLANE_ask_end_points(plane, corners);
        for (const auto& c : corners) {
            const double d[3] = {c[0] - s[0], c[1] - s[1], c[2] - s[2]};
            const double t = Orvo::Math::Dot(d, u);
            low = std::min(low, t);
            high = std::max(high, t);
        }
    }
    spanOff = std::max(std::fabs(low), std::fabs(high - length));
    const bool joins = joinOff <= kSame;
    const bool meets = length > 1.0 && planeOff <= kSame && spanOff <= kSame;
    bool moved = true;
    if (earlier) {
        moved = Orvo::Math::Distance(ends.data() + 3, earlier->data() + 3) > 1.0 &&
                Orvo::Math::Distance(ends.data() + 6, earlier->data() + 6) > 1.0;
    }
    std::printf("  line between the points   (%8.3f %8.3f %8.3f) to (%8.3f %8.3f %8.3f) mm, %.1e mm off its points%s\n",
                Plain(ends[0]), Plain(ends[1]), Plain(ends[2]), Plain(ends[3]), Plain(ends[4]), Plain(ends[5]), joinOff,
                joins && moved ? "" : "   <-- DOES NOT FOLLOW ITS POINTS");
    std::printf(
        "  line where the planes meet (%8.3f %8.3f %8.3f) to (%8.3f %8.3f %8.3f) mm, %.1e mm off the planes%s\n",
        Plain(s[0]), Plain(s[1]), Plain(s[2]), Plain(e[0]), Plain(e[1]), Plain(e[2]), planeOff,
        meets && moved ? "" : "   <-- DOES NOT FOLLOW ITS PLANES");
    ok = ok && joins && meets && moved;
    return ends;
}

// Whether two readings of the lines are the same (undo, save and load).
bool SameLines(const std::vector<double>& a, const std::vector<double>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > kSame) return false;
    return true;
}

}  // namespace

int RunFollowing() {
    try {
        // A fresh directory of our own: no other process can have placed a file there.
        std::string dir = (std::filesystem::temp_directory_path() / "figur_demo_XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr) {
            std::perror("figur_demo: cannot create a temporary directory");
            return 1;
        }
        const std::string file = dir + "/demo_part.prt";
        bool ok = true;

        const tag_t part = PART_create_part(file.c_str(), PART_UNITS_MM, nullptr);
        const int firstBody = Loft(kFirstShape);
        if (firstBody == 0) {
            std::printf("the kernel body could not be made\n");
            return 1;
        }
        std::printf("kernel body: a loft of %zu faces from a closed circular edge to a closed B-spline edge\n",
                    KernelList(TK_BODY_ask_faces, firstBody).size());
        Model model = Build(part, firstBody);
        const std::vector<Reading> created = Report("points made at 30 % of the arc length of their curves:", model,
                                                    ok);
        const std::vector<double> linesMade = ReportLines(model, ok);

        // Move and reshape the curves, and update, under an undo mark.
        OM_undo_mark_t mark = OM_set_undo_mark();
        const int secondBody = Reshape(model);
        const int failures = UPDATE_do_update();
        std::printf(
            "\nline end moved to (60, 80, 0), arc radius 20 -> 35, kernel body rebuilt wider; "
            "update: %d failure(s)\n",
            failures);
        ok = ok && failures == 0;
        const std::vector<Reading> updated = Report("", model, ok, &created);
        std::printf("  (floor raised to z = 12, wall turned 45 degrees about the vertical through (20, 10))\n");
        const std::vector<double> linesUpdated = ReportLines(model, ok, &linesMade);

        // Undo: the part goes back to the mark, and the host's kernel undo gives the
        // part's edges their former body again.
        OM_rollback_to_mark(mark);
        Relink(secondBody, firstBody);
        Report("after undo (back where they were made):", model, ok, nullptr, &created);
        if (!SameLines(ReportLines(model, ok), linesMade)) {
            std::printf("  the smart lines are not back where they were made\n");
            ok = false;
        }

        // Saved, closed and loaded again: the kernel body comes back with the part.
        PART_save(part, nullptr);
        std::printf("\nsaved to %s (%ju bytes), closed\n", file.c_str(),
                    static_cast<std::uintmax_t>(std::filesystem::file_size(file)));
        PART_close(part);
        const tag_t loaded = PART_open(file.c_str());
        Model reloaded = Find(loaded);
        Report("loaded again (where they were saved):", reloaded, ok, nullptr, &created);
        if (!SameLines(ReportLines(reloaded, ok), linesMade)) {
            std::printf("  the smart lines are not where they were saved\n");
            ok = false;
        }

        // The same changes to the loaded part give the same points as the first update.
        const int loadedBody = KernelBodyOf(reloaded);
        const int thirdBody = Reshape(reloaded);
        const int failuresAfterLoad = UPDATE_do_update();
        std::printf("\nthe same changes to the loaded part; update: %d failure(s)\n", failuresAfterLoad);
        ok = ok && failuresAfterLoad == 0;
        Report("", reloaded, ok, &created, nullptr);
        std::vector<Reading> again;
        for (int i = 0; i < 4; ++i) again.push_back(Read(reloaded.points[i], reloaded.curves[i]));
        for (int i = 0; i < 4; ++i) {
            if (Orvo::Math::Distance(again[i].at.data(), updated[i].at.data()) > kSame) {
                std::printf("  point on the %s is not where the first update put it\n", kCurveNames[i]);
                ok = false;
            }
        }
        if (!SameLines(ReportLines(reloaded, ok, &linesMade), linesUpdated)) {
            std::printf("  the smart lines are not where the first update put them\n");
            ok = false;
        }

        PART_close(loaded);
        for (int body : {firstBody, secondBody, loadedBody, thirdBody}) TK_ENTITY_delete(1, &body);
        std::filesystem::remove_all(dir);
        std::printf("\n%s\n", ok ? "every point followed its curve and every smart line its parents through update, "
                                   "undo, save and load"
                                 : "SOMETHING DID NOT FOLLOW ITS PARENTS");
        return ok ? 0 : 1;
    } catch (const Orvo::Error::Severe& e) {
        std::fprintf(stderr, "figur_demo: error %d: %s\n", e.Code(), e.what());
        return 1;
    }
}

}  // namespace figur_demo
