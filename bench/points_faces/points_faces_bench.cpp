// Projection along a direction: 10^5 lines onto a face (POINT_project_to_surface,
// one projection context per face) beside OpenCASCADE's intersection of a line
// with the face, interleaved, in thread processor time. The faces: a trimmed
// bicubic Bezier face with a round hole (100 mm square), a quarter cylinder patch
// (radius 20 mm, 30 mm long), and a trimmed bicubic B-spline face of 12 x 12 spans
// with a round hole (100 mm square, a wave across its spans), made in our kernel
// (the B-spline faces by OpenCASCADE, read in through its stored form); the reference reads the
// very same faces from our kernel's stored form. Two references:
//   0  IntCurvesFace_Intersector loaded once per face (its surface adaptor, its
//      polyhedron and box tree of a B-spline surface, and its face classifier
//      are made at the first line and kept), asked once per line over the
//      reach both ways cut to the face's box (made once): OpenCASCADE's fastest
//      path for many lines on one face (it sorts the boxes of its polyhedron
//      against the box of the line's segment, so a segment reaching far past
//      the face costs it several times as much);
//   1  the older reference: IntCurveSurface_HInter per line on a surface adaptor
//      built once (it samples a B-spline surface afresh for every line), with a
//      face classifier built once (BRepTopAdaptor_FClass2d), each way apart.
//   Project/face:F/ref:R   F 0 the face with a hole, 1 the cylinder patch, 2 the
//       face of many spans with a hole; per
//       line "ours_cpu_ns", "ref_cpu_ns", "ratio"; "hits" (ours) and "ref_hits";
//       "disagree" (lines where one hits and the other does not, or both hit
//       different points), "unexplained" (disagreements that the first-hit rule
//       does not explain), "max_diff_mm" (the largest distance between the two
//       points where both hit the same point)
//
// The reference takes, along the line and then the other way, the nearest
// intersection with the face (classified inside or on its boundary). Ours takes
// the first intersection with the face's surface and accepts it only when it lies
// inside the face (else it tries the other way). They differ exactly where the
// first intersection with the surface along the line lies outside the face while
// a later one lies inside: that explains a disagreement.
#include <benchmark/benchmark.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Circle.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Line.hxx>
#include <IntCurveSurface_HInter.hxx>
#include <IntCurveSurface_IntersectionPoint.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "docu/part.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "points/point.h"
#include "points/surface_projection.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/kernel.h"
#include "testsupport/shape_body.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr int kLines = 100000;
// Parametric tolerance of the reference's classifier (the face's own edges are
// exact: they lie on the surface by construction).
constexpr double kClassifierTolerance = 1e-9;
// The face's box for the reference is widened by this (kernel lengths): more
// than its edges' tolerances.
constexpr double kBoxSlack = 1e-6;
// Points of ours and the reference closer than this (mm) are the same hit.
constexpr double kSameHit = 1e-4;

struct Line {
    double point[3];      // part units (mm)
    double direction[3];  // unit
};

struct Hit {
    bool hit = false;
    double point[3] = {0, 0, 0};  // mm
};

struct Scene {
    tag_t face = NULL_TAG;
    POINT_surface_data_s* data = nullptr;
    TopoDS_Face occFace;
    Handle(GeomAdaptor_Surface) surface;
    std::unique_ptr<BRepTopAdaptor_FClass2d> classifier;
    std::unique_ptr<IntCurvesFace_Intersector> intersector;
    double box[6] = {0, 0, 0, 0, 0, 0};  // the face's box (kernel lengths), min then max
    std::vector<Line> lines;
};

// The nearest intersection of the line with the surface that lies on the face,
// along the direction (sense 1) or against it (-1), within the projection's reach:
// with `first` only the first intersection with the surface counts.
bool NearestOnFace(const Scene& s, const Line& l, double sense, bool first, double out[3]) {
    const double k = pxsfac.part_to_kernel;
    const gp_Pnt p(l.point[0] * k, l.point[1] * k, l.point[2] * k);
    const gp_Dir d(sense * l.direction[0], sense * l.direction[1], sense * l.direction[2]);
    Handle(GeomAdaptor_Curve) curve = new GeomAdaptor_Curve(new Geom_Line(p, d), 0.0, POINT_PROJECTION_REACH);
    IntCurveSurface_HInter inter;
    inter.Perform(curve, s.surface);
    if (!inter.IsDone() || inter.NbPoints() == 0) return false;
    std::vector<const IntCurveSurface_IntersectionPoint*> hits;
    for (int i = 1; i <= inter.NbPoints(); ++i) hits.push_back(&inter.Point(i));
    std::sort(hits.begin(), hits.end(), [](auto* a, auto* b) { return a->W() < b->W(); });
    for (auto* h : hits) {
        const TopAbs_State state = s.classifier->Perform(gp_Pnt2d(h->U(), h->V()));
        if (state == TopAbs_IN || state == TopAbs_ON) {
            for (int i = 0; i < 3; ++i) out[i] = h->Pnt().Coord(i + 1) * pxsfac.kernel_to_part;
            return true;
        }
        if (first) return false;
    }
    return false;
}

// The older reference: each way apart, the first hit on the face (or, with
// `firstHitRule`, the first hit on the surface when it lies on the face).
Hit Reference(const Scene& s, const Line& l, bool firstHitRule) {
    Hit h;
    h.hit = NearestOnFace(s, l, 1.0, firstHitRule, h.point) || NearestOnFace(s, l, -1.0, firstHitRule, h.point);
    return h;
}

// The face intersector, once over the reach both ways: it keeps the hits on the
// face (inside or on its boundary); the nearest ahead wins, else the nearest
// behind.
Hit FaceIntersectorReference(Scene& s, const Line& l) {
    const double k = pxsfac.part_to_kernel;
    const gp_Lin line(gp_Pnt(l.point[0] * k, l.point[1] * k, l.point[2] * k),
                      gp_Dir(l.direction[0], l.direction[1], l.direction[2]));
    // The line's parameters within the face's box.
    double from = -POINT_PROJECTION_REACH, to = POINT_PROJECTION_REACH;
    Hit h;
    for (int k = 0; k < 3; ++k) {
        const double o = line.Location().Coord(k + 1), v = line.Direction().Coord(k + 1);
        if (v == 0.0) {
            if (o < s.box[k] || o > s.box[k + 3]) return h;
            continue;
        }
        const double a = (s.box[k] - o) / v, b = (s.box[k + 3] - o) / v;
        from = std::max(from, std::min(a, b));
        to = std::min(to, std::max(a, b));
    }
    if (from > to) return h;
    s.intersector->Perform(line, from, to);
    if (!s.intersector->IsDone()) return h;
    int best = 0;
    for (int i = 1; i <= s.intersector->NbPnt(); ++i) {
        const double w = s.intersector->WParameter(i);
        if (best == 0) {
            best = i;
            continue;
        }
        const double b = s.intersector->WParameter(best);
        if (w >= 0.0 ? (b < 0.0 || w < b) : (b < 0.0 && w > b)) best = i;
    }
    if (best == 0) return h;
    h.hit = true;
    for (int i = 0; i < 3; ++i) h.point[i] = s.intersector->Pnt(best).Coord(i + 1) * pxsfac.kernel_to_part;
    return h;
}

constexpr int kFaceIntersector = 0, kOlderReference = 1;

Hit ReferenceOf(Scene& s, const Line& l, int reference) {
    return reference == kFaceIntersector ? FaceIntersectorReference(s, l) : Reference(s, l, false);
}

Hit Ours(const Scene& s, const Line& l) {
    Hit h;
    double uv[2];
    h.hit = POINT_project_to_surface(s.data, l.point, l.direction, h.point, uv);
    return h;
}

// The OpenCASCADE face of a body of our kernel, read from its stored form.
TopoDS_Face FaceFromKernel(int body) {
    return TopoDS::Face(TopExp_Explorer(testsupport::ShapeOfBody(body), TopAbs_FACE).Current());
}

// A bicubic B-spline face of 100 mm square (kernel metres) of spans x spans
// uniform spans (one Bezier patch for 1), with a round hole about the middle of its
// parameters. One span: the inner poles rise and fall by up to 20 mm. More spans:
// the poles rise and fall by up to 10 mm in a wave of two periods each way, so
// that the face bends differently in every span and its interior knots matter.
int FaceWithHole(int spans) {
    const int n = spans + 3;
    TColgp_Array2OfPnt poles(1, n, 1, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double rise = 0.0;
            if (spans == 1)
                rise = (i == 2 || i == 3) && (j == 2 || j == 3) ? 0.02 * ((i + j) % 2 ? 1 : -0.5) : 0.0;
            else
                rise = 0.01 * std::sin(4.0 * M_PI * (i - 1) / (n - 1)) * std::cos(4.0 * M_PI * (j - 1) / (n - 1));
            poles(i, j) = gp_Pnt(0.1 * (i - 1) / (n - 1), 0.1 * (j - 1) / (n - 1), rise);
        }
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger mults(1, spans + 1);
    for (int k = 1; k <= spans + 1; ++k) knots(k) = double(k - 1) / spans, mults(k) = 1;
    mults(1) = mults(spans + 1) = 4;
    Handle(Geom_BSplineSurface) surface = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
    const TopoDS_Face outer = BRepBuilderAPI_MakeFace(surface, 1e-7);
    Handle(Geom2d_Circle) circle = new Geom2d_Circle(gp_Ax2d(gp_Pnt2d(0.5, 0.5), gp_Dir2d(1, 0)), 0.2);
    TopoDS_Wire hole = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle, surface));
    BRepLib::BuildCurves3d(hole);
    TopoDS_Face face;
    for (bool reversed : {false, true}) {
        BRepBuilderAPI_MakeFace make(outer);
        make.Add(reversed ? TopoDS::Wire(hole.Reversed()) : hole);
        face = make.Face();
        if (BRepTopAdaptor_FClass2d(face, kClassifierTolerance).Perform(gp_Pnt2d(0.5, 0.5)) == TopAbs_OUT) break;
    }
    TopoDS_Shell shell;
    BRep_Builder builder;
    builder.MakeShell(shell);
    builder.Add(shell, face);
    return testsupport::BodyOfShape(shell);
}

int CylinderPatch() {
    int surface = 0, sheet = 0;
    const TK_CYL_sf_s cylinder{testsupport::Frame(), 0.02};
    TK_CYL_create(&cylinder, &surface);
    TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, M_PI / 2, 0.03}}, &sheet);
    return sheet;
}

void Unitise(double d[3]) {
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i) d[i] /= n;
}

// Lines over the face with a hole: from points above and below it, mostly
// downwards with a tilt, a fifth pointing away from the face.
std::vector<Line> LinesOverSquare(std::mt19937& random) {
    std::uniform_real_distribution<double> across(-10.0, 110.0), height(-40.0, 60.0), tilt(-0.5, 0.5);
    std::vector<Line> lines(kLines);
    for (Line& l : lines) {
        l.point[0] = across(random), l.point[1] = across(random), l.point[2] = height(random);
        l.direction[0] = tilt(random), l.direction[1] = tilt(random);
        l.direction[2] = std::uniform_int_distribution<int>(0, 4)(random) == 0 ? 1.0 : -1.0;
        Unitise(l.direction);
    }
    return lines;
}

// Lines towards the cylinder's axis from around it, with a tilt; some pass
// through the axis region and meet the cylinder twice.
std::vector<Line> LinesRoundCylinder(std::mt19937& random) {
    std::uniform_real_distribution<double> angle(-0.5, 2.0), radius(5.0, 40.0), height(-5.0, 35.0), tilt(-0.3, 0.3);
    std::vector<Line> lines(kLines);
    for (Line& l : lines) {
        const double a = angle(random), r = radius(random);
        l.point[0] = r * std::cos(a), l.point[1] = r * std::sin(a), l.point[2] = height(random);
        l.direction[0] = -std::cos(a) + tilt(random), l.direction[1] = -std::sin(a) + tilt(random);
        l.direction[2] = tilt(random);
        Unitise(l.direction);
    }
    return lines;
}

// The faces: 0 one Bezier patch with a hole, 1 the cylinder patch, 2 a B-spline
// face of kManySpans x kManySpans spans with a hole.
constexpr int kFaces = 3, kManySpans = 12;

Scene& SceneOf(int which) {
    static Scene scenes[kFaces];
    static bool made = [] {
        testsupport::StartCurves();
        POINT_init_module();
        const tag_t part = testsupport::NewPart("points_faces_bench");
        CONTEXT_set_work_part(part);
        std::mt19937 random(20261213);
        const int bodies[kFaces] = {FaceWithHole(1), CylinderPatch(), FaceWithHole(kManySpans)};
        for (int i = 0; i < kFaces; ++i) {
            Scene& s = scenes[i];
            PX_create_body_entities(part, bodies[i]);
            s.face = pxlook(testsupport::FacesOf(bodies[i]).front());
            s.data = POINT_init_surface_data(s.face);
            s.occFace = FaceFromKernel(bodies[i]);
            s.surface = new GeomAdaptor_Surface(BRep_Tool::Surface(s.occFace));
            s.classifier = std::make_unique<BRepTopAdaptor_FClass2d>(s.occFace, kClassifierTolerance);
            s.intersector = std::make_unique<IntCurvesFace_Intersector>(s.occFace, kClassifierTolerance);
            Bnd_Box box;
            BRepBndLib::AddOptimal(s.occFace, box, false, false);
            box.Enlarge(kBoxSlack);
            box.Get(s.box[0], s.box[1], s.box[2], s.box[3], s.box[4], s.box[5]);
            s.lines = i == 1 ? LinesRoundCylinder(random) : LinesOverSquare(random);
        }
        return true;
    }();
    (void)made;
    return scenes[which];
}

double Distance(const double a[3], const double b[3]) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

struct Agreement {
    double hits = 0, refHits = 0, disagree = 0, unexplained = 0, maxDiff = 0;
};

// Ours beside a reference on every line of the scene, untimed and once per
// scene and reference (not per repetition).
const Agreement& AgreementOf(Scene& s, int reference) {
    static std::map<std::pair<const Scene*, int>, Agreement> known;
    if (auto found = known.find({&s, reference}); found != known.end()) return found->second;
    Agreement a;
    for (const Line& l : s.lines) {
        const Hit o = Ours(s, l), r = ReferenceOf(s, l, reference);
        a.hits += o.hit, a.refHits += r.hit;
        const bool same = o.hit == r.hit && (!o.hit || Distance(o.point, r.point) < kSameHit);
        if (same) {
            if (o.hit) a.maxDiff = std::max(a.maxDiff, Distance(o.point, r.point));
            continue;
        }
        ++a.disagree;
        // Explained when the reference under the first-hit rule gives ours.
        const Hit firstRule = Reference(s, l, true);
        if (firstRule.hit != o.hit || (o.hit && Distance(o.point, firstRule.point) >= kSameHit)) ++a.unexplained;
    }
    return known[{&s, reference}] = a;
}

void Project(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    const int reference = static_cast<int>(state.range(1));
    if (!s.data) {
        state.SkipWithError("no projection context");
        return;
    }
    const Agreement& a = AgreementOf(s, reference);
    double sink = 0;
    testsupport::InterleavedPair(
        state, kLines,
        [&] {
            for (const Line& l : s.lines) sink += Ours(s, l).point[0];
        },
        [&] {
            for (const Line& l : s.lines) sink += ReferenceOf(s, l, reference).point[0];
        });
    benchmark::DoNotOptimize(sink);
    state.counters["hits"] = a.hits;
    state.counters["ref_hits"] = a.refHits;
    state.counters["disagree"] = a.disagree;
    state.counters["unexplained"] = a.unexplained;
    state.counters["max_diff_mm"] = a.maxDiff;
}

}  // namespace

BENCHMARK(Project)
    ->ArgNames({"face", "ref"})
    ->ArgsProduct({{0, 1, 2}, {kFaceIntersector, kOlderReference}})
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
