// The start-up steps in shuffled orders: whichever family registers its classes
// first, every kind of entity still evaluates through the class table. Each order
// runs in a process of its own (a death-test child), so that it starts from an
// empty table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "core/class_services.h"
#include "core/es_arc.h"
#include "core/es_geom.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "startup/klink_geom.h"
#include "core/matrix.h"
#include "core/so_parm_utils.h"
#include "startup/startup.h"
#include "curves/ARC.h"
#include "curves/ELLIPSE.h"
#include "curves/WireFrame_Line.h"
#include "curves/arc_services.h"
#include "curves/conic_services.h"
#include "curves/curve_services.h"
#include "curves/line_services.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/axis.h"
#include "frames/csystem.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "planar/sket.h"
#include "planar/skt_arc.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_reference_cache.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "solidshape/trcrv.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "testsupport/curves.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "testsupport/records.h"
#include "text/ttg.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"

namespace {

using Orvo::Math::Distance;

struct Step {
    const char* name;
    void (*run)();
};

// Every step of the library's start-up but the entity checkers (which register
// nothing in the class table and are not public).
const std::vector<Step> kSteps = {
    {"KLINK_geom_init", KLINK_geom_init},
    {"ES__geom_init", ES__geom_init},
    {"MATRIX_init_module", MATRIX_init_module},
    {"CURVE_init_error_table", CURVE_init_error_table},
    {"SO_init_modules", SO_init_modules},
    {"SO_PARM_UTILS_init_module", SO_PARM_UTILS_init_module},
    {"SCALAR_init_module", SCALAR_init_module},
    {"DIRR_init_module", DIRR_init_module},
    {"OFFSET_init_module", OFFSET_init_module},
    {"AXIS_init_module", AXIS_init_module},
    {"XFORM_init_module", XFORM_init_module},
    {"POINT_init_module", POINT_init_module},
    {"CURVE_init_module", CURVE_init_module},
    {"LINE_init_module", LINE_init_module},
    {"CONIC_init_module", CONIC_init_module},
    {"ARC_init_module", ARC_init_module},
    {"ELLIPSE_init_module", ELLIPSE_init_module},
    {"PARABOLA_init_module", PARABOLA_init_module},
    {"HYPERBOLA_init_module", HYPERBOLA_init_module},
    {"BCURVE_init_module", BCURVE_init_module},
    {"DAXIS_init_module", DAXIS_init_module},
    {"DPLANE_init_module", DPLANE_init_module},
    {"PLANE_init_module", PLANE_init_module},
    {"TTG_init_module", TTG_init_module},
    {"CSYSTEM_init_module", CSYSTEM_init_module},
    {"DATUM_register_reference_caches", DATUM_register_reference_caches},
    {"POINT_register_reference_cache", POINT_register_reference_cache},
};

const unsigned kSeeds[] = {1, 2, 3, 5, 8, 13, 21, 34};

std::vector<Step> Shuffled(unsigned seed) {
    std::vector<Step> steps = kSteps;
    std::shuffle(steps.begin(), steps.end(), std::mt19937(seed));
    return steps;
}

std::size_t PositionOf(const std::vector<Step>& steps, const std::string& name) {
    return static_cast<std::size_t>(
        std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return name == s.name; }) - steps.begin());
}

// What failed in the child, said on stderr before it exits.
class Failures {
public:
    void Check(bool ok, const std::string& what) {
        if (ok) return;
        std::fprintf(stderr, "%s\n", what.c_str());
        ++m_count;
    }
    int Count() const { return m_count; }

private:
    int m_count = 0;
};

class ScopedCurve {
public:
    explicit ScopedCurve(CALC_CURVE_struct_s* curve) : curve(curve) {}
    ~ScopedCurve() { evcrvf(curve); }
    ScopedCurve(const ScopedCurve&) = delete;
    ScopedCurve& operator=(const ScopedCurve&) = delete;
    CALC_CURVE_struct_s* curve;
};

// The point of the entity's evaluator at the start (end) of its range; false
// when the entity has no evaluator.
bool EndPoint(tag_t entity, bool end, double p[3]) {
    ScopedCurve c(evcrvu(entity));
    if (!c.curve) return false;
    double range[2];
    evcrvp(c.curve, range);
    return evcrve(c.curve, 0, range[end ? 1 : 0], p) == 0;
}

bool StartsAt(tag_t entity, double x, double y, double z) {
    double p[3];
    const double want[3] = {x, y, z};
    return EndPoint(entity, false, p) && Distance(p, want) < 1e-9;
}

bool IsOfClass(tag_t tag, int classId) {
    const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && Orvo::OM::IsSubClass(object->GetClassId(), classId);
}

// The entity kcrvev makes of the entity's own evaluator: of the class, and
// starting where the entity does.
bool RemadeAs(tag_t entity, int classId) {
    ScopedCurve c(evcrvu(entity));
    if (!c.curve) return false;
    tag_t made = NULL_TAG;
    int status = -1;
    kcrvev(c.curve, &made, &status);
    double a[3], b[3];
    return status == 0 && IsOfClass(made, classId) && EndPoint(entity, false, a) && EndPoint(made, false, b) &&
           Distance(a, b) < 1e-9;
}

// Runs the steps in the seed's order, then makes one entity of every kind and
// evaluates it; exits 0 when everything answered, 1 (after saying what did not)
// otherwise.
[[noreturn]] void StartShuffledAndEvaluate(unsigned seed) {
    for (const Step& step : Shuffled(seed)) step.run();
    Failures f;
    const tag_t part = testsupport::NewPart("core_startup_order_" + std::to_string(seed));
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);

    // Lines, arcs, ellipses and splines evaluate, and are made again from their
    // evaluators as entities of their own classes.
    tag_t line = NULL_TAG;
    const double ends[6] = {1, 2, 3, 4, 6, 3};
    ES_create_line_in_part(part, ends, &line);
    f.Check(StartsAt(line, 1, 2, 3), "line: no evaluator");
    f.Check(RemadeAs(line, Orvo::WireFrame::LineClassId), "line: not made from its evaluator");

    tag_t arc = NULL_TAG;
    const double arcData[6] = {0.0, 2.0, 1, 1, 0, 2};
    ES_create_arc_in_part(part, arcData, NULL_TAG, &arc);
    f.Check(StartsAt(arc, 3, 1, 0), "arc: no evaluator");
    f.Check(RemadeAs(arc, Orvo::ARCClassId), "arc: not made from its evaluator");

    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    tag_t matrix = testsupport::NewMatrix(part, x, y);
    int subtype = 2;
    const double conicData[13] = {0.0, 3.0, 0.5, 0, 0, 0, 0, 1.0, -2.0, 3.0, 2.0, 0.0, 1.0};
    tag_t ellipse = NULL_TAG;
    es0600(&subtype, conicData, &matrix, &ellipse);
    f.Check(StartsAt(ellipse, 4, -2, 0.5), "ellipse: no evaluator");
    f.Check(RemadeAs(ellipse, Orvo::ELLIPSEClassId), "ellipse: not made from its evaluator");

    testsupport::Curve record(testsupport::QuarterCircle());
    tag_t spline = NULL_TAG;
    f.Check(k0990c(record.get(), &spline) == 0 && IsOfClass(spline, Orvo::BCURVEClassId), "spline: not made");
    f.Check(StartsAt(spline, 1, 0, 0), "spline: no evaluator");
    f.Check(RemadeAs(spline, Orvo::BCURVEClassId), "spline: not made from its evaluator");

    // An occurrence evaluates as its prototype carried into the assembly.
    const tag_t assembly = testsupport::NewPart("core_startup_order_assembly_" + std::to_string(seed));
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, spline, 10.0);
    f.Check(StartsAt(occurrence, 11, 0, 0), "occurrence of a spline: no evaluator");
    CONTEXT_set_work_part(part);

    // Kernel edges and faces through their solid entities.
    const int sheet = testsupport::BSplineSheet(0.05);
    PX_create_body_entities(part, sheet);
    ScopedCurve edge(evcrvu(pxlook(testsupport::EdgesOf(sheet).front())));
    f.Check(edge.curve != nullptr, "solid edge: no evaluator");
    SURF* face = evsrfu(pxlook(testsupport::FacesOf(sheet).front()));
    f.Check(face != nullptr, "solid face: no evaluator surface");
    evsrff(face);

    // Points are read for the boxes of curve ends.
    tag_t point = NULL_TAG;
    const double at[3] = {7, 8, 9};
    ES_create_point_in_part(part, at, &point);
    double box[6];
    int flag = 0;
    const double along[3] = {1, 0, 0};
    f.Check(TRCRV_get_ent_bound_box(point, along, box, &flag) == 0 && flag == 1 && box[0] == 7 && box[3] == 8 &&
                box[5] == 9,
            "point: not read");

    // A direction along the spline, a datum plane and a frame.
    const tag_t t = SCALAR_create_double(part, SO_update_within_modeling, 0.0, 0);
    const tag_t direction = DIRR_create_on_curve(part, SO_update_within_modeling, spline, t, DIRR_ON_CURVE_TANGENT,
                                                 false);
    const Orvo::Math::Vector3 tangent = DIRR_ask_direction(direction);
    f.Check(std::fabs(tangent.y) > 0.999, "direction on a spline: not along its tangent");

    MTX3_s rows;
    MTX3_init(x, y, &rows);
    const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 5}, rows);
    SKET_plane_s sketchPlane;
    f.Check(SKET_ask_plane(plane, &sketchPlane) && std::fabs(sketchPlane.normal[2]) > 0.999 &&
                std::fabs(sketchPlane.point[2] - 5) < 1e-12,
            "datum plane: no plane");

    const Orvo::Math::Point3 origin{1, 2, 3};
    const Orvo::Math::Vector3 xDir{1, 0, 0}, yDir{0, 1, 0};
    const tag_t frame = XFORM_create_doubles(part, SO_update_within_modeling, &origin, &xDir, &yDir, 1.0);
    f.Check(Distance(XFORM_ask_point(frame).data(), origin.data()) < 1e-12, "frame: no origin");
    f.Check(CLASS_find_services(Orvo::XFORMClassId, CLASS_SERVICE_transform_queries) != nullptr,
            "frame: no transform queries");

    // The sketch library's arcs.
    const double a[3] = {5, 0, 0}, on[3] = {0, 5, 0}, b[3] = {-5, 0, 0};
    tag_t sketchArc = NULL_TAG;
    int result = 0;
    f.Check(skt126(part, a, on, b, false, &result, &sketchArc) == 0 && IsOfClass(sketchArc, Orvo::ARCClassId),
            "sketch arc: not made");

    std::fflush(stderr);
    std::_Exit(f.Count() == 0 ? 0 : 1);
}

// The test's steps are the start-up's own, so every step is shuffled.
TEST(StartupOrder, TheShuffledStepsAreTheStartupSteps) {
    std::vector<std::string> names, startup;
    for (const Step& step : kSteps) names.push_back(step.name);
    for (const char* name : LIBFIGUR_ask_startup_steps())
        if (std::string(name) != "entity checkers") startup.push_back(name);
    EXPECT_EQ(names, startup);
    // The seeds put the spline family's registration both before and after the
    // curve family's, and the point family's after and before the spline family's.
    bool splinesFirst = false, curvesFirst = false, pointsLast = false, pointsFirst = false;
    for (unsigned seed : kSeeds) {
        const std::vector<Step> steps = Shuffled(seed);
        (PositionOf(steps, "BCURVE_init_module") < PositionOf(steps, "LINE_init_module") ? splinesFirst
                                                                                         : curvesFirst) = true;
        (PositionOf(steps, "POINT_init_module") > PositionOf(steps, "BCURVE_init_module") ? pointsLast
                                                                                          : pointsFirst) = true;
    }
    EXPECT_TRUE(splinesFirst && curvesFirst && pointsLast && pointsFirst);
}

TEST(StartupOrder, EveryKindEvaluatesWhateverTheOrderOfRegistration) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (unsigned seed : kSeeds)
        EXPECT_EXIT(StartShuffledAndEvaluate(seed), ::testing::ExitedWithCode(0), "") << "seed " << seed;
}

}  // namespace
