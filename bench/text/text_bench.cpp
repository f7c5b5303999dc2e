// A paragraph of 1,000 Latin characters (with pairs such as "AV", "To" and "Wa")
// set 10 high in DejaVu Sans and Serif, the faces of fonts-dejavu-core alone.
// Ours: TTG_create_segments without curves and with them (one line or B-curve
// entity per segment), and a second frame layout of the text with curves (the
// same curves moved). Reference: OpenCASCADE's StdPrs_BRepTextBuilder::Perform
// with one StdPrs_BRepFont on the same face file, warm (its glyph cache filled
// by earlier runs, its fastest path) and on its first run (a new font object).
// The two run interleaved and are timed in thread processor time, per
// character ("ours_cpu_ns", "ref_cpu_ns").
// Counters: our lines and Beziers, its edges; the outline deviation: every
// segment of each distinct character sampled at 16 points against the same
// glyph's edges, after the similarity that matches the two "M" heights and the
// glyphs' left edges (largest and mean, over the height); the placement: the
// largest difference of a character's left edge from the first's, the same
// similarity applied, over the height.
#include <BRepBndLib.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ElSLib.hxx>
#include <Geom2dAPI_ProjectPointOnCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Plane.hxx>
#include <StdPrs_BRepFont.hxx>
#include <StdPrs_BRepTextBuilder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bedrock/text.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/update.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/fonts.h"
#include "text/ttg.h"

namespace {

constexpr double kHeight = 10.0;
constexpr int kCharacters = 1000;
constexpr int kSamplesPerSegment = 16;
// The size the reference's outlines are compared at: its outlines come in
// 1/64 of its size units, too coarse at the text's own height.
constexpr double kMeasureSize = 2048.0;

std::string Paragraph() {
    const std::string words = "To AVoid Type, WAVE at Tom. LAVA Yet VAT; Wave Tango, Yoyo AWAY. ";
    std::string text;
    while (static_cast<int>(text.size()) < kCharacters) text += words;
    return text.substr(0, kCharacters);
}

struct Face {
    const char* name;  // the face's family name
    const char* file;  // its file in the package
};
const Face kFaces[] = {{"DejaVu Sans", "DejaVuSans.ttf"}, {"DejaVu Serif", "DejaVuSerif.ttf"}};

TTG_font_data_t Request(const Face& face) {
    TTG_font_data_t font{};
    font.height = kHeight;
    font.font_name = const_cast<char*>(face.name);
    font.script = 1;
    font.kerning = 1;
    return font;
}

TTG_client_data_t Outline(const std::string& text, const Face& face, bool curves) {
    TTG_client_data_t client{};
    const TTG_font_data_t font = Request(face);
    const TEXT_s t{text.c_str()};
    int check = 0;
    TTG_create_segments(&t, &font, curves, &client, &check);
    return client;
}

void Discard(TTG_client_data_t& client) {
    TTG_delete_master_curves(&client);
    UPDATE_do_delete_no_update();
    TTG_free_segments(&client);
}

// The reference's glyph geometry with 3D curves on its edges (for its box).
TopoDS_Shape WithCurves(TopoDS_Shape shape) {
    if (!shape.IsNull()) BRepLib::BuildCurves3d(shape);
    return shape;
}

Bnd_Box BoxOf(const TopoDS_Shape& shape) {
    Bnd_Box box;
    BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_False);
    return box;
}

int EdgeCount(const TopoDS_Shape& shape) {
    int n = 0;
    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) ++n;
    return n;
}

// Distance of a point to the nearest edge of the glyph's faces, on the curves
// the faces are bounded by in their planes (the edges' own 2D curves).
double DistanceToEdges(const TopoDS_Shape& glyph, const gp_Pnt& p) {
    double best = 1e300;
    for (TopExp_Explorer f(glyph, TopAbs_FACE); f.More(); f.Next()) {
        const TopoDS_Face& face = TopoDS::Face(f.Current());
        TopLoc_Location location;
        Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, location));
        if (plane.IsNull()) continue;
        const gp_Pnt q = p.Transformed(location.Transformation().Inverted());
        double u = 0, v = 0;
        ElSLib::Parameters(plane->Pln(), q, u, v);
        const gp_Pnt2d at(u, v);
        for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
            double first = 0, last = 0;
            Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Current()), face, first, last);
            if (curve.IsNull()) continue;
            best = std::min({best, at.Distance(curve->Value(first)), at.Distance(curve->Value(last))});
            Geom2dAPI_ProjectPointOnCurve projection(at, curve, first, last);
            if (projection.NbPoints() > 0) best = std::min(best, projection.LowerDistance());
        }
    }
    return best;
}

gp_Pnt SegmentPoint(const TTG_segment_t& segment, double t) {
    const TTG_segment_data_t& d = *segment.data;
    auto at = [](const Orvo::Math::Point3& a) { return gp_XYZ(a.x, a.y, a.z); };
    if (segment.type == TTG_SEGMENT_LINE) return gp_Pnt(at(d.start) * (1 - t) + at(d.end) * t);
    const double s = 1 - t;
    return gp_Pnt(at(d.start) * (s * s * s) + at(d.mid1) * (3 * s * s * t) + at(d.mid2) * (3 * s * t * t) +
                  at(d.end) * (t * t * t));
}

// The leftmost x of a character's outline (its curves, not their control points).
double LeftEdge(const TTG_character_t& character) {
    double left = 1e300;
    for (int s = 0; s < character.num_segments; ++s)
        for (int k = 0; k <= 256; ++k) left = std::min(left, SegmentPoint(*character.segments[s], k / 256.0).X());
    return left;
}

struct Accuracy {
    double deviationMax = 0, deviationMean = 0, placementMax = 0;
    int lines = 0, beziers = 0, edges = 0;
};

// Shape and placement of ours against the reference, measured once per face.
Accuracy Measure(const Face& face, StdPrs_BRepFont& font, const std::string& text) {
    Accuracy a;
    TTG_client_data_t client = Outline(text, face, false);
    for (int c = 0; c < client.num_characters; ++c)
        for (int s = 0; s < client.characters[c].num_segments; ++s)
            ++(client.characters[c].segments[s]->type == TTG_SEGMENT_LINE ? a.lines : a.beziers);
    StdPrs_BRepTextBuilder builder;
    const TopoDS_Shape whole = builder.Perform(font, NCollection_String(text.c_str()), gp_Ax3());
    a.edges = EdgeCount(whole);

    // The similarity: the reference's "M" as high as ours.
    const Bnd_Box m = BoxOf(WithCurves(font.RenderGlyph('M')));
    double x0, y0, z0, x1, y1, z1;
    m.Get(x0, y0, z0, x1, y1, z1);
    const double scale = kHeight / (y1 - y0);

    // Shape: each distinct character alone, both with their left edges at 0.
    double sum = 0;
    long samples = 0;
    std::map<char, bool> done;
    for (char ch : text) {
        if (ch == ' ' || done[ch]) continue;
        done[ch] = true;
        TTG_client_data_t alone = Outline(std::string(1, ch), face, false);
        const TopoDS_Shape glyph = WithCurves(font.RenderGlyph(static_cast<Standard_Utf32Char>(ch)));
        BoxOf(glyph).Get(x0, y0, z0, x1, y1, z1);
        const double left = alone.num_characters == 1 ? LeftEdge(alone.characters[0]) : 0.0;
        for (int s = 0; alone.num_characters == 1 && s < alone.characters[0].num_segments; ++s)
            for (int k = 0; k < kSamplesPerSegment; ++k) {
                const gp_Pnt p = SegmentPoint(*alone.characters[0].segments[s], (k + 0.5) / kSamplesPerSegment);
                const double d = DistanceToEdges(glyph, gp_Pnt((p.X() - left) / scale + x0, p.Y() / scale, 0)) * scale;
                a.deviationMax = std::max(a.deviationMax, d);
                sum += d;
                ++samples;
            }
        TTG_free_segments(&alone);
    }
    a.deviationMean = samples > 0 ? sum / samples : 0;

    // Placement: each glyph's left edge from the first's.
    std::vector<double> theirs;
    for (TopoDS_Iterator it(whole); it.More(); it.Next()) {
        BoxOf(it.Value()).Get(x0, y0, z0, x1, y1, z1);
        theirs.push_back(x0 * scale);
    }
    if (static_cast<int>(theirs.size()) == client.num_characters) {
        auto leftOf = [&](int c) { return LeftEdge(client.characters[c]); };
        for (int c = 0; c < client.num_characters; ++c)
            a.placementMax = std::max(a.placementMax, std::fabs((leftOf(c) - leftOf(0)) - (theirs[c] - theirs[0])));
    } else {
        a.placementMax = -1;  // the glyphs could not be paired
    }
    TTG_free_segments(&client);
    for (double* v : {&a.deviationMax, &a.deviationMean, &a.placementMax})
        if (*v > 0) *v /= kHeight;
    return a;
}

void SetAccuracy(benchmark::State& state, const Accuracy& a) {
    state.counters["lines"] = a.lines;
    state.counters["beziers"] = a.beziers;
    state.counters["ref_edges"] = a.edges;
    state.counters["deviation_max"] = a.deviationMax;
    state.counters["deviation_mean"] = a.deviationMean;
    state.counters["placement_max"] = a.placementMax;
}

enum class Ours { Segments, Curves, SecondLayout };

void Run(benchmark::State& state, const Face& face, Ours kind, bool firstRun) {
    const std::string text = Paragraph();
    const std::string path = testsupport::DejaVuCoreFace(face.file);
    StdPrs_BRepFont warm(NCollection_String(path.c_str()), kHeight, 0);
    StdPrs_BRepTextBuilder builder;
    (void)builder.Perform(warm, NCollection_String(text.c_str()), gp_Ax3());  // fills its glyph cache
    const tag_t part = testsupport::NewPart("text_bench");

    TTG_client_data_t client{};
    TTG_update_data_t frame;
    TTG_init_update_data(&frame);
    frame.anchor_type = 0;
    frame.height = kHeight;
    if (kind == Ours::SecondLayout) {
        client = Outline(text, face, true);
        frame.length = client.string_length;
    }
    int flip = 0;
    auto ours = [&] {
        switch (kind) {
        case Ours::Segments: client = Outline(text, face, false); break;
        case Ours::Curves: client = Outline(text, face, true); break;
        case Ours::SecondLayout:
            frame.height = kHeight * (1 + 0.1 * (++flip % 2));
            TTG_update_the_text_in_frame(&frame, &client);
            break;
        }
    };
    auto prepare = [&] {
        if (kind == Ours::Segments) TTG_free_segments(&client);
        if (kind == Ours::Curves) Discard(client);
    };
    auto reference = [&] {
        if (firstRun) {
            StdPrs_BRepFont fresh(NCollection_String(path.c_str()), kHeight, 0);
            benchmark::DoNotOptimize(builder.Perform(fresh, NCollection_String(text.c_str()), gp_Ax3()));
        } else {
            benchmark::DoNotOptimize(builder.Perform(warm, NCollection_String(text.c_str()), gp_Ax3()));
        }
    };
    testsupport::InterleavedPair(state, kCharacters, ours, reference, prepare);
    Discard(client);
    StdPrs_BRepFont large(NCollection_String(path.c_str()), kMeasureSize, 0);
    SetAccuracy(state, Measure(face, large, text));
    PART_close(part);
}

void Register() {
    for (const Face& face : kFaces) {
        const std::string stem = std::string("Text/") + (face.name + 7) + "/";
        benchmark::RegisterBenchmark((stem + "segments/occt_warm").c_str(), [&face](benchmark::State& s) {
            Run(s, face, Ours::Segments, false);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((stem + "segments/occt_first_run").c_str(), [&face](benchmark::State& s) {
            Run(s, face, Ours::Segments, true);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((stem + "curves/occt_warm").c_str(), [&face](benchmark::State& s) {
            Run(s, face, Ours::Curves, false);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((stem + "second_layout/occt_warm").c_str(), [&face](benchmark::State& s) {
            Run(s, face, Ours::SecondLayout, false);
        })->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::UseDejaVuCoreFontsOnly();
    LIBFIGUR_init_zwufun();
    return testsupport::RunRegisteredBenchmarks(argc, argv, Register);
}
