// Area and length scalars beside OpenCASCADE. Areas: 1,000 area scalars, each
// over all faces of one of 40 bodies (blocks, cylinders, spheres, ring tori of
// varied sizes and bicubic B-spline sheets), beside BRepGProp::SurfaceProperties on twins
// built with OpenCASCADE's own primitives, both at the relative accuracy 1e-9.
// Mass properties: 1,000 volume scalars of the solid bodies beside
// BRepGProp::VolumeProperties and SurfaceProperties (our service computes both).
// Lengths: 1,000 length scalars of arcs and cubic B-curves beside
// GCPnts_AbscissaPoint::Length on GeomAdaptor_Curve twins. Ours are the
// scalars' evaluations; interleaved, thread time. Counters: the largest
// relative difference from the reference, and from the closed forms where there
// are some (blocks, cylinders, spheres, tori; arcs).
// GCC follows a fixed 4 x 4 pole grid into the row table of OpenCASCADE's
// two-dimensional arrays and misjudges its bounds; the warning is off for them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax2.hxx>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/es_arc.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docutools/bcurve_entities.h"
#include "docutools/density.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "scalars/SCALAR.h"
#include "scalars/length.h"
#include "scalars/properties.h"
#include "scalars/scalar.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/kernel.h"
#include "tvkernel/torus.h"

namespace {

constexpr int kScalars = 1000;
constexpr int kBodies = 40;
// MakeBody picks the kind from k % kKinds and MassScene skips the last residue as the sheets, so a
// new kind must change the switch and that skip together. With 40 bodies there are eight of each
// kind.
constexpr int kKinds = 5;  // blocks, cylinders, spheres, tori, sheets
constexpr double kAccuracy = 1e-9;
constexpr double kMm = 1e-3;  // kernel metres per millimetre

// The library started once, as the host starts it (B-curve entities included).
void Start() {
    // A function-local static runs its initialiser once, so all three scenes may call Start in any
    // order and only the first call starts the library. The comma expression merely yields a value
    // to store.
    static const bool started = (LIBFIGUR_init_zwufun(), true);
    (void)started;
}

// One shape held twice: the kernel body is built in metres, the twin in millimetres. The closed
// forms are in square and cubic millimetres, and -1 marks a body that has none.
struct Body {
    int kernel = 0;
    TopoDS_Shape twin;
    double closedForm = -1.0;  // the area, where one is known
    double closedVolume = -1.0;
};

// The index fixes both kind and size, so the same k gives the same dimensions in either scene. For
// example k = 7 gives 7 % 5 = 2, a sphere, of radius s = 12. Lengths passed to the kernel need the
// factor kMm; the twin and the closed forms take s as it is.
Body MakeBody(int k) {
    const double s = 5.0 + k;  // a size in millimetres
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    Body b;
    switch (k % kKinds) {
    case 0:
        TK_BODY_create_solid_block(s * kMm, 2 * s * kMm, 3 * s * kMm, &frame, &b.kernel);
        b.twin = BRepPrimAPI_MakeBox(s, 2 * s, 3 * s).Shape();
        // The three face areas 2s², 6s² and 3s², each occurring twice, make 22s². For k = 0, s =
        // 5, that is 550, and the volume is 750.
        b.closedForm = 2 * (2 * s * s + 6 * s * s + 3 * s * s);
        b.closedVolume = 6 * s * s * s;
        break;
    case 1:
        TK_BODY_create_solid_cyl(s * kMm, 2 * s * kMm, &frame, &b.kernel);
        b.twin = BRepPrimAPI_MakeCylinder(s, 2 * s).Shape();
        // The side is 2πs times the height 2s, and the two caps add 2πs², 6πs² in all.
        b.closedForm = 2 * M_PI * s * 2 * s + 2 * M_PI * s * s;
        b.closedVolume = M_PI * s * s * 2 * s;
        break;
    case 2:
        TK_BODY_create_solid_sphere(s * kMm, &frame, &b.kernel);
        b.twin = BRepPrimAPI_MakeSphere(s).Shape();
        b.closedForm = 4 * M_PI * s * s;
        b.closedVolume = 4.0 / 3.0 * M_PI * s * s * s;
        break;
    case 3: {
        // A ring torus, the tube a quarter of the ring's radius.
        const double R = 2 * s, r = s / 2;
        TK_BODY_create_solid_torus(R * kMm, r * kMm, &frame, &b.kernel);
        b.twin = BRepPrimAPI_MakeTorus(R, r).Shape();
        // Pappus: the tube's circumference 2πr, or its section πr² for the volume, times the path
        // 2πR of its centre. For k = 3, s = 8, R = 16 and r = 4, giving an area of 256π² and a
        // volume of 512π².
        b.closedForm = 4 * M_PI * M_PI * R * r;
        b.closedVolume = 2 * M_PI * M_PI * R * r * r;
        break;
    }
    // Reached for k % 5 == 4. Both closed forms keep their -1 here, which Areas tests before it
    // compares.
    default: {
        double poles[48];
        TColgp_Array2OfPnt twinPoles(1, 4, 1, 4);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                // The last factor takes the values -1, 0 and 1, so heights are -0.4s, 0 or 0.4s.
                // For k = 4, s = 9, the row j = 0 has z = -3.6, 0, 3.6, -3.6.
                const double x = 3 * s * i / 3.0, y = 3 * s * j / 3.0, z = 0.4 * s * ((i + 2 * j) % 3 - 1);
                twinPoles.SetValue(i + 1, j + 1, gp_Pnt(x, y, z));
                // Poles lie with i running fastest, three doubles each: i = 2, j = 1 starts at 3 *
                // 6 = 18. The twin's array counts from 1 instead, hence the + 1 in its indices.
                double* p = poles + 3 * (4 * j + i);
                p[0] = x * kMm;
                p[1] = y * kMm;
                p[2] = z * kMm;
            }
        b.kernel = testsupport::BezierSheet(3, 3, poles);
        b.twin = BRepBuilderAPI_MakeFace(new Geom_BezierSurface(twinPoles), 1e-7).Shape();
    }
    }
    return b;
}

// Scalar k measures bodies[bodyOf[k]], so scalars and bodyOf must grow together; Areas uses bodyOf
// to find the twin and the closed form.
struct AreaScene {
    std::vector<Body> bodies;
    std::vector<tag_t> scalars;
    std::vector<int> bodyOf;
    AreaScene() {
        Start();
        const tag_t part = testsupport::NewPart("properties_bench_areas");
        CONTEXT_set_work_part(part);
        for (int k = 0; k < kBodies; ++k) bodies.push_back(MakeBody(k));
        std::vector<std::vector<tag_t>> faces;
        for (const Body& b : bodies) {
            // The entities are made before pxlook is asked for the tags of the body's faces. The
            // lists in faces follow the order of bodies, so one index serves both.
            PX_create_body_entities(part, b.kernel);
            faces.emplace_back();
            for (int f : testsupport::FacesOf(b.kernel)) faces.back().push_back(pxlook(f));
        }
        // Going round the bodies gives each of them 1000 / 40 = 25 scalars, and neighbouring
        // evaluations fall on different bodies.
        for (int k = 0; k < kScalars; ++k) {
            const int b = k % kBodies;
            const std::vector<tag_t>& f = faces[static_cast<std::size_t>(b)];
            scalars.push_back(SCALAR_create_area_property(part, SO_update_within_modeling, static_cast<int>(f.size()),
                                                          f.data(), nullptr, 0, kAccuracy));
            bodyOf.push_back(b);
        }
    }
};

void Areas(benchmark::State& state) {
    // Static, because the benchmark library may call this function several times while it settles
    // the iteration count; the scene is then built once, outside the timed lambdas.
    static AreaScene scene;
    std::vector<double> ours(kScalars), reference(kScalars);
    testsupport::InterleavedPair(
        state, kScalars,
        [&] {
            for (int k = 0; k < kScalars; ++k)
                static_cast<Orvo::SCALAR_parms*>(SO_ask_parms(scene.scalars[k]))->EvalParmsOnly(&ours[k]);
        },
        [&] {
            for (int k = 0; k < kScalars; ++k) {
                // A new object for every body: SurfaceProperties adds to what the object already
                // holds, so a shared one would sum the areas. Mass() is the area here, as the
                // density is one.
                GProp_GProps props;
                BRepGProp::SurfaceProperties(scene.bodies[scene.bodyOf[k]].twin, props, kAccuracy);
                reference[k] = props.Mass();
            }
        });
    double deviation = 0.0, closed = 0.0;
    for (int k = 0; k < kScalars; ++k) {
        deviation = std::max(deviation, std::fabs(ours[k] - reference[k]) / reference[k]);
        const double exact = scene.bodies[scene.bodyOf[k]].closedForm;
        // Sheets are left out by their -1, so this error covers 800 of the 1,000 scalars, while
        // the deviation covers them all.
        if (exact > 0) closed = std::max(closed, std::fabs(ours[k] - exact) / exact);
    }
    state.counters["deviation"] = deviation;
    state.counters["closed_form_error"] = closed;
}

// Mass properties (volume scalars) of the 32 solid bodies of the area scene's
// kinds, each body alone, beside BRepGProp::VolumeProperties on the twins.
struct MassScene {
    std::vector<Body> bodies;
    std::vector<tag_t> scalars;
    std::vector<int> bodyOf;
    MassScene() {
        Start();
        const tag_t part = testsupport::NewPart("properties_bench_mass");
        CONTEXT_set_work_part(part);
        std::vector<tag_t> solids;
        for (int k = 0; k < kBodies; ++k) {
            // Skipping closes up the indices: bodies[4] is MakeBody(5), a block with s = 10.
            // solids is filled in the same pass and stays in step with bodies.
            if (k % kKinds == kKinds - 1) continue;  // sheets have no volume
            bodies.push_back(MakeBody(k));
            ES_set_tavrid_body_density(bodies.back().kernel, 7850.0);
            solids.push_back(PX_create_body_entities(part, bodies.back().kernel));
        }
        // Only the first accuracy is given; the remaining elements are initialised to zero.
        const double accuracies[MEASURE_MASS_ACCURACIES] = {kAccuracy};
        for (int k = 0; k < kScalars; ++k) {
            // With 32 solids, 1000 = 31 * 32 + 8, so the first eight bodies get 32 scalars and the
            // others 31.
            const int b = k % static_cast<int>(bodies.size());
            scalars.push_back(SCALAR_create_mass_property(part, SO_update_within_modeling, 1, &solids[b], nullptr, 1, 0,
                                                          0, accuracies));
            bodyOf.push_back(b);
        }
    }
};

void MassProperties(benchmark::State& state) {
    static MassScene scene;
    std::vector<double> ours(kScalars), reference(kScalars);
    testsupport::InterleavedPair(
        state, kScalars,
        [&] {
            for (int k = 0; k < kScalars; ++k)
                static_cast<Orvo::SCALAR_parms*>(SO_ask_parms(scene.scalars[k]))->EvalParmsOnly(&ours[k]);
        },
        [&] {
            for (int k = 0; k < kScalars; ++k) {
                GProp_GProps volume, surface;
                BRepGProp::VolumeProperties(scene.bodies[scene.bodyOf[k]].twin, volume, kAccuracy);
                // This result is not read. It belongs to the timed work, as the service it is
                // compared with computes both.
                BRepGProp::SurfaceProperties(scene.bodies[scene.bodyOf[k]].twin, surface, kAccuracy);
                reference[k] = volume.Mass();
            }
        });
    double deviation = 0.0, closed = 0.0;
    for (int k = 0; k < kScalars; ++k) {
        deviation = std::max(deviation, std::fabs(ours[k] - reference[k]) / reference[k]);
        const double exact = scene.bodies[scene.bodyOf[k]].closedVolume;
        // No test for -1 is needed, since the scene holds solids only and MakeBody sets
        // closedVolume for each of those kinds.
        closed = std::max(closed, std::fabs(ours[k] - exact) / exact);
    }
    state.counters["deviation"] = deviation;
    state.counters["closed_form_error"] = closed;
}

// The three vectors share the index k. Even k are arcs with a known length r * a1, odd k are
// B-curves marked -1.
struct LengthScene {
    std::vector<tag_t> scalars;
    std::vector<Handle(Geom_Curve)> twins;
    std::vector<double> closedForm;
    LengthScene() {
        Start();
        const tag_t part = testsupport::NewPart("properties_bench_lengths");
        CONTEXT_set_work_part(part);
        for (int k = 0; k < kScalars; ++k) {
            tag_t curve = NULL_TAG;
            if (k % 2 == 0) {
                // The end angle runs from 0.5 to about 5.85, below 2π, so no arc closes. For k =
                // 2, r = 2.02 and a1 is about 0.797, a length of about 1.61.
                const double r = 2.0 + 0.01 * k, a1 = 0.5 + 5.5 * (k % 37) / 37.0;
                const double data[6] = {0, a1, 1, 2, 3, r};
                ES_create_arc_in_part(part, data, NULL_TAG, &curve);
                // DX as the reference direction puts parameter 0 on the X axis, so trimming from 0
                // to a1 covers the angles given in data.
                Handle(Geom_Circle) circle = new Geom_Circle(gp_Ax2(gp_Pnt(1, 2, 3), gp::DZ(), gp::DX()), r);
                twins.push_back(new Geom_TrimmedCurve(circle, 0, a1));
                closedForm.push_back(r * a1);
            } else {
                // A cubic B-curve of 7 poles on a wave, knots uneven.
                const double knots[11] = {0, 0, 0, 0, 0.2, 0.45, 0.7, 1, 1, 1, 1};
                double poles[28];
                TColgp_Array1OfPnt twinPoles(1, 7);
                for (int i = 0; i < 7; ++i) {
                    // k shifts the wave's phase and sets its climb: k = 1 rises to z = 3 at the
                    // last pole, k = 5 stays flat.
                    const double x = 10.0 * i, y = 3.0 * std::sin(0.9 * i + 0.01 * k), z = 0.5 * i * (k % 5);
                    poles[4 * i] = x;
                    poles[4 * i + 1] = y;
                    poles[4 * i + 2] = z;
                    poles[4 * i + 3] = 1.0;
                    twinPoles.SetValue(i + 1, gp_Pnt(x, y, z));
                }
                es0900(4, 7, 0, knots, poles, &curve);
                TColStd_Array1OfReal distinct(1, 5);
                TColStd_Array1OfInteger mults(1, 5);
                const double d[5] = {0, 0.2, 0.45, 0.7, 1};
                // The same knots as above, as distinct values with multiplicities: 4 + 1 + 1 + 1 +
                // 4 = 11, which is 7 poles plus degree 3 plus 1. A change to knots must be made
                // here too. The twin takes the degree, 3, where es0900 is given 4.
                const int m[5] = {4, 1, 1, 1, 4};
                for (int i = 0; i < 5; ++i) {
                    distinct.SetValue(i + 1, d[i]);
                    mults.SetValue(i + 1, m[i]);
                }
                twins.push_back(new Geom_BSplineCurve(twinPoles, distinct, mults, 3));
                closedForm.push_back(-1.0);
            }
            scalars.push_back(SCALAR_create_length_curve(part, SO_update_within_modeling, curve, NULL_TAG));
        }
    }
};

void Lengths(benchmark::State& state) {
    static LengthScene scene;
    std::vector<double> ours(kScalars), reference(kScalars);
    testsupport::InterleavedPair(
        state, kScalars,
        [&] {
            for (int k = 0; k < kScalars; ++k)
                static_cast<Orvo::SCALAR_parms*>(SO_ask_parms(scene.scalars[k]))
                    ->evaluate_scalar_parms(SO_update_mode_normal, 0.0, &ours[k]);
        },
        [&] {
            for (int k = 0; k < kScalars; ++k) {
                // The adaptor is built inside the timed loop, so its cost counts towards the
                // reference.
                GeomAdaptor_Curve adaptor(scene.twins[k]);
                reference[k] = GCPnts_AbscissaPoint::Length(adaptor, kAccuracy);
            }
        });
    double deviation = 0.0, closed = 0.0;
    for (int k = 0; k < kScalars; ++k) {
        deviation = std::max(deviation, std::fabs(ours[k] - reference[k]) / reference[k]);
        // Only the 500 arcs are checked here; the B-curves are judged by the deviation alone.
        if (scene.closedForm[k] > 0)
            closed = std::max(closed, std::fabs(ours[k] - scene.closedForm[k]) / scene.closedForm[k]);
    }
    state.counters["deviation"] = deviation;
    state.counters["closed_form_error"] = closed;
}

void Register() {
    // The count in these names is plain text and does not follow kScalars.
    benchmark::RegisterBenchmark("Properties/area/scalars:1000", Areas)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Properties/mass/scalars:1000", MassProperties)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Properties/length/scalars:1000", Lengths)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
