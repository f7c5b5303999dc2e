// Virtual blend curves of 200 filleted straight edges (200 blocks of sizes 10 to
// 30 mm, the top edge along x of each rounded with 2 mm) and of a rounded rim
// (a cylinder of radius 4 mm whose top circle is rounded with 1 mm).
// Ours: CreateVirtualBlendCurve / CreateVirtualCenterlineCurve for every blend
// (each creation undone before the next iteration), and the update of the 200
// sharp edges after their blend faces were logged changed. Reference:
// OpenCASCADE's bare path for the same edges, GeomAPI_IntSS of the two
// construction planes and GeomAPI_IntCS of the line with the two end planes.
// The two run interleaved and are timed in thread processor time, per edge
// ("ours_cpu_ns", "ref_cpu_ns").
// Counters: "edge_deviation", the largest distance of a sharp edge's samples
// from the edge the fillet replaced, and "centerline_deviation", the largest
// difference of a centerline sample's distance to either construction face from
// the radius, both over the model size; "rim_deviation" for the rounded rim's
// sharp edge against its circle. The free-form rim (a loft through three
// circles whose top rim is rounded with 0.2 m, a kernel blend surface): the
// sharp edge and the centerline created, against OpenCASCADE's intersection
// of the two support surfaces (the plane and the loft, built again by
// OpenCASCADE through the same circles); "free_form_edge_deviation" against
// the rim circle, "free_form_centerline_deviation" the largest difference of a
// centerline sample's distance to either support surface (projected by
// OpenCASCADE, the surfaces extended past the faces) from the radius, both over
// the model size (3 m).
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_IntCS.hxx>
#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <gp_Ax3.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/om_undo.h"
#include "calculus/evaluator.h"
#include "core/startup.h"
#include "curves/virtual_blend_curves.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr int kEdges = 200;
constexpr double kMm = 0.001;
constexpr double kRadius = 2.0;
constexpr int kSamples = 16;

struct Fillet {
    double size = 0;  // mm
    tag_t blend = NULL_TAG, top = NULL_TAG, side = NULL_TAG, ends[2] = {NULL_TAG, NULL_TAG};
};

bool Near(double a, double b) { return std::fabs(a - b) < 1e-9; }

int PlaneFace(int body, int axis, double value) {
    for (int f : testsupport::FacesOf(body)) {
        const TK_BOX_s b = testsupport::BoxOf(f);
        if (Near(b.coord[axis], value) && Near(b.coord[axis + 3], value)) return f;
    }
    return 0;
}

Fillet RoundedBlock(tag_t part, double size) {
    Fillet f;
    f.size = size;
    const int body = testsupport::SolidBlockMm(size);
    const double s = size * kMm;
    for (int e : testsupport::EdgesOf(body)) {
        const TK_BOX_s b = testsupport::BoxOf(e);
        if (Near(b.coord[0], 0) && Near(b.coord[3], s) && Near(b.coord[1], s) && Near(b.coord[2], s)) {
            TK_BODY_blend_edges(body, 1, &e, kRadius * kMm);
            break;
        }
    }
    PX_create_body_entities(part, body);
    f.blend = pxlook(testsupport::FaceOfClass(body, TK_CLASS_cyl));
    f.top = pxlook(PlaneFace(body, 2, s));
    f.side = pxlook(PlaneFace(body, 1, s));
    f.ends[0] = pxlook(PlaneFace(body, 0, 0));
    f.ends[1] = pxlook(PlaneFace(body, 0, s));
    return f;
}

gp_Pln PlaneOf(tag_t face) {
    int surface = 0;
    TK_FACE_ask_surf(ES_solid_ask_tavrid_tag(face), &surface);
    TK_PLANE_sf_s sf{};
    TK_PLANE_ask(surface, &sf);
    const TK_AXIS2_sf_s& a = sf.basis_set;
    return gp_Pln(gp_Ax3(gp_Pnt(a.location.coord[0], a.location.coord[1], a.location.coord[2]),
                         gp_Dir(a.axis.coord[0], a.axis.coord[1], a.axis.coord[2]),
                         gp_Dir(a.ref_direction.coord[0], a.ref_direction.coord[1], a.ref_direction.coord[2])));
}

// The bare path: the planes' line cut at the end planes; its length, so that
// nothing is optimised away.
double Reference(const Fillet& f) {
    Handle(Geom_Plane) top = new Geom_Plane(PlaneOf(f.top)), side = new Geom_Plane(PlaneOf(f.side));
    GeomAPI_IntSS meet(top, side, 1e-8);
    if (!meet.IsDone() || meet.NbLines() < 1) return 0;
    const Handle(Geom_Curve) line = meet.Line(1);
    double t[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        GeomAPI_IntCS cut(line, new Geom_Plane(PlaneOf(f.ends[i])));
        if (cut.IsDone() && cut.NbPoints() > 0) {
            double u = 0, v = 0, w = 0;
            cut.Parameters(1, u, v, w);
            t[i] = w;
        }
    }
    return std::fabs(t[1] - t[0]);
}

std::vector<std::array<double, 3>> Samples(tag_t curve) {
    std::vector<std::array<double, 3>> points;
    CALC_CURVE_struct_s* ev = EVC_initialize(curve);
    if (!ev) return points;
    for (int k = 0; k <= kSamples; ++k) {
        std::array<double, 3> p{};
        EVC_evaluate(ev, 0, ev->start + ev->span * k / kSamples, p.data());
        points.push_back(p);
    }
    EVC_free(ev);
    return points;
}

// Largest distance of the sharp edge from the segment (0..s, s, s), over s.
double EdgeDeviation(tag_t curve, double size) {
    double worst = 0;
    const std::vector<std::array<double, 3>> s = Samples(curve);
    for (const auto& p : s) worst = std::max(worst, std::hypot(p[1] - size, p[2] - size));
    // Its ends are the block's end faces.
    if (!s.empty()) {
        const double a = std::min(s.front()[0], s.back()[0]), b = std::max(s.front()[0], s.back()[0]);
        worst = std::max({worst, std::fabs(a), std::fabs(b - size)});
    }
    return worst / size;
}

// Largest |distance to either construction face - r| of the centerline, over s.
double CenterlineDeviation(tag_t curve, const Fillet& f) {
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum, 0.0};
    double worst = 0;
    for (const auto& p : Samples(curve)) {
        const TK_VECTOR_s at{{p[0] * kMm, p[1] * kMm, p[2] * kMm}};
        for (tag_t face : {f.top, f.side}) {
            int result = 0;
            TK_range_1_r_s range{};
            TK_TOPOL_range_vector(ES_solid_ask_tavrid_tag(face), &at, &options, &result, &range);
            worst = std::max(worst, std::fabs(range.distance / kMm - kRadius));
        }
    }
    return worst / f.size;
}

std::vector<Fillet> Fillets(tag_t part) {
    std::vector<Fillet> fillets;
    for (int i = 0; i < kEdges; ++i) fillets.push_back(RoundedBlock(part, 10 + 20.0 * i / (kEdges - 1)));
    return fillets;
}

enum class Kind { CreateEdges, CreateCenterlines, UpdateEdges };

void Run(benchmark::State& state, Kind kind) {
    static int run = 0;
    const tag_t part = testsupport::NewPart("virtual_blends_bench_" + std::to_string(++run));
    CONTEXT_set_work_part(part);
    const std::vector<Fillet> fillets = Fillets(part);
    std::vector<tag_t> curves(fillets.size(), NULL_TAG);
    const auto create = [&](bool centerline) {
        for (std::size_t i = 0; i < fillets.size(); ++i)
            (centerline ? Orvo::WireFrame::CreateVirtualCenterlineCurve : Orvo::WireFrame::CreateVirtualBlendCurve)(
                part, SO_update_within_modeling, fillets[i].blend, 0, &curves[i]);
    };
    double total = 0;
    const auto reference = [&] {
        for (const Fillet& f : fillets) total += Reference(f);
    };
    if (kind == Kind::UpdateEdges) {
        create(false);
        const auto update = [&] {
            for (const Fillet& f : fillets) UPDATE_log_entity_changed(f.blend);
            UPDATE_do_update();
        };
        testsupport::InterleavedPair(state, kEdges, update, reference);
    } else {
        const bool centerline = kind == Kind::CreateCenterlines;
        OM_undo_mark_t mark = OM_set_undo_mark();
        bool made = false;
        const auto ours = [&] {
            create(centerline);
            made = true;
        };
        const auto prepare = [&] {
            if (!made) return;
            OM_rollback_to_mark(mark);
            mark = OM_set_undo_mark();
            made = false;
        };
        testsupport::InterleavedPair(state, kEdges, ours, reference, prepare);
        if (!made) create(centerline);
    }
    benchmark::DoNotOptimize(total);
    double worst = 0;
    for (std::size_t i = 0; i < fillets.size(); ++i)
        worst = std::max(worst, kind == Kind::CreateCenterlines ? CenterlineDeviation(curves[i], fillets[i])
                                                                : EdgeDeviation(curves[i], fillets[i].size));
    state.counters[kind == Kind::CreateCenterlines ? "centerline_deviation" : "edge_deviation"] = worst;
    UPDATE_clear_log();
    PART_close(part);
}

// The rounded rim: its sharp edge against the circle it replaced (radius 4 at
// height 6), over the radius.
void Rim(benchmark::State& state) {
    static int run = 0;
    const tag_t part = testsupport::NewPart("virtual_blends_rim_" + std::to_string(++run));
    CONTEXT_set_work_part(part);
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    TK_BODY_create_solid_cyl(4 * kMm, 6 * kMm, &frame, &body);
    int rim = 0;
    for (int e : testsupport::EdgesOf(body))
        if (testsupport::BoxOf(e).coord[2] > 5 * kMm) rim = e;
    TK_BODY_blend_edges(body, 1, &rim, 1 * kMm);
    PX_create_body_entities(part, body);
    const tag_t torus = pxlook(testsupport::FaceOfClass(body, TK_CLASS_torus));
    tag_t curve = NULL_TAG;
    OM_undo_mark_t mark = OM_set_undo_mark();
    for (auto _ : state) {
        Orvo::WireFrame::CreateVirtualBlendCurve(part, SO_update_within_modeling, torus, 0, &curve);
        state.PauseTiming();
        OM_rollback_to_mark(mark);
        mark = OM_set_undo_mark();
        state.ResumeTiming();
    }
    Orvo::WireFrame::CreateVirtualBlendCurve(part, SO_update_within_modeling, torus, 0, &curve);
    double worst = 0;
    for (const auto& p : Samples(curve)) worst = std::max(worst, std::hypot(std::hypot(p[0], p[1]) - 4, p[2] - 6) / 4);
    state.counters["rim_deviation"] = worst;
    PART_close(part);
}

// The lateral surface of the loft through the circles of the free-form rim,
// built by OpenCASCADE as the kernel builds its loft.
Handle(Geom_Surface) LoftTwin() {
    constexpr double kLoftTolerance = 1e-6;
    const double z[3] = {0, 1.5, 3}, r[3] = {2, 1.2, 1.5};
    BRepOffsetAPI_ThruSections loft(Standard_True, Standard_False, kLoftTolerance);
    for (int i = 0; i < 3; ++i) {
        Handle(Geom_Circle)
            circle = new Geom_Circle(gp_Ax2(gp_Pnt(0, 0, z[i]), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), r[i]);
        loft.AddWire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire());
    }
    loft.Build();
    for (TopExp_Explorer x(loft.Shape(), TopAbs_FACE); x.More(); x.Next()) {
        Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(x.Current()));
        if (Handle(Geom_Plane)::DownCast(s).IsNull()) return s;
    }
    return Handle(Geom_Surface)();
}

void FreeForm(benchmark::State& state) {
    static int run = 0;
    const tag_t part = testsupport::NewPart("virtual_blends_free_form_" + std::to_string(++run));
    CONTEXT_set_work_part(part);
    constexpr double kRound = 0.2, kModelSize = 3.0;  // kernel metres
    int rim = 0;
    const int body = testsupport::LoftedBodyOfThreeCircles(&rim);
    TK_BODY_blend_edges(body, 1, &rim, kRound);
    PX_create_body_entities(part, body);
    const tag_t blend = pxlook(testsupport::FaceOfClass(body, TK_CLASS_blend));
    const Handle(Geom_Surface) supports[2] = {new Geom_Plane(gp_Pln(gp_Pnt(0, 0, 3), gp_Dir(0, 0, 1))), LoftTwin()};
    tag_t edge = NULL_TAG, centerline = NULL_TAG;
    OM_undo_mark_t mark = OM_set_undo_mark();
    bool made = false;
    const auto ours = [&] {
        Orvo::WireFrame::CreateVirtualBlendCurve(part, SO_update_within_modeling, blend, 0, &edge);
        Orvo::WireFrame::CreateVirtualCenterlineCurve(part, SO_update_within_modeling, blend, 0, &centerline);
        made = true;
    };
    const auto prepare = [&] {
        if (!made) return;
        OM_rollback_to_mark(mark);
        mark = OM_set_undo_mark();
        made = false;
    };
    double total = 0;
    const auto reference = [&] {
        GeomAPI_IntSS meet(supports[0], supports[1], 1e-7);
        if (meet.IsDone() && meet.NbLines() > 0) total += meet.Line(1)->LastParameter();
    };
    testsupport::InterleavedPair(state, 2, ours, reference, prepare);
    if (!made) ours();
    benchmark::DoNotOptimize(total);
    double worstEdge = 0, worstCentre = 0;
    for (const auto& p : Samples(edge))
        worstEdge = std::max(worstEdge, std::hypot(std::hypot(p[0], p[1]) - 1500, p[2] - 3000) * kMm / kModelSize);
    for (const auto& p : Samples(centerline))
        for (const Handle(Geom_Surface) & s : supports) {
            GeomAPI_ProjectPointOnSurf foot(gp_Pnt(p[0] * kMm, p[1] * kMm, p[2] * kMm), s);
            const double d = foot.NbPoints() > 0 ? foot.LowerDistance() : 1e300;
            worstCentre = std::max(worstCentre, std::fabs(d - kRound) / kModelSize);
        }
    state.counters["free_form_edge_deviation"] = worstEdge;
    state.counters["free_form_centerline_deviation"] = worstCentre;
    PART_close(part);
}

void Register() {
    benchmark::RegisterBenchmark("VirtualBlends/sharp_edges/create", [](benchmark::State& s) {
        Run(s, Kind::CreateEdges);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("VirtualBlends/centerlines/create", [](benchmark::State& s) {
        Run(s, Kind::CreateCenterlines);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("VirtualBlends/sharp_edges/update", [](benchmark::State& s) {
        Run(s, Kind::UpdateEdges);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("VirtualBlends/rim/create", Rim)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("VirtualBlends/free_form/create", FreeForm)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    LIBFIGUR_init_zwufun();
    return testsupport::RunRegisteredBenchmarks(argc, argv, Register);
}
