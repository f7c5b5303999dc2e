// The faces and measures of the tests of the newer spline on faces: four
// faces of one smooth surface (the quartered sheet) with an OpenCASCADE twin
// of the whole surface, the disk on top of a solid cylinder (a trimmed face),
// a definition of the class on a collector of faces, and the distances and
// tangents of a built curve measured through OpenCASCADE.
#pragma once

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/evaluator.h"
#include "docu/so.h"
#include "docusolid/collector.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/vector.h"
#include "splines/BCURVE.h"
#include "splines/ModlCurve_CurveOnSurfaceParms.h"
#include "testsupport/errors.h"
#include "testsupport/general_splines.h"
#include "testsupport/occ.h"
#include "testsupport/quartered_sheet.h"
#include "testsupport/quartered_sheet_twin.h"

namespace curveonfacesfixture {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using Orvo::ModlCurve::CurveOnSurfaceParms;

constexpr double kSize = 100.0;    // mm: the quartered sheet
constexpr double kTol = 0.01;      // mm
constexpr double kAngleTol = 0.5;  // degrees
constexpr double kOnPoint = 1e-7;  // mm: a fit passes through its defining points
constexpr double kDegree = M_PI / 180;

class CurveOnFaces : public testsupport::GeneralSplineTest {
protected:
    // The four faces of the quartered sheet, and the twin of the whole surface.
    void MakeFaces() {
        sheet = testsupport::MakeQuarteredSheet(kSize);
        faces.clear();
        for (int body : sheet.sheets) {
            PX_create_body_entities(part, body);
            faces.push_back(pxlook(testsupport::FacesOf(body).front()));
        }
        twin = testsupport::TwinOf(sheet);
    }
    // The disk on top of a solid cylinder of radius 20 mm and height 30 mm round
    // the z axis: a face that is no parameter box of its plane z = 30.
    tag_t Disk() {
        const TK_AXIS2_sf_s frame = testsupport::Frame();
        int body = 0;
        if (TK_BODY_create_solid_cyl(0.02, 0.03, &frame, &body) != TK_ERROR_no_errors) return NULL_TAG;
        PX_create_body_entities(part, body);
        for (int f : testsupport::FacesOf(body))
            if (testsupport::BoxOf(f).coord[2] > 0.029) return pxlook(f);
        return NULL_TAG;
    }
    tag_t Collector(const std::vector<tag_t>& of) {
        const tag_t collector = SC_collectorFactory::Create(part);
        std::vector<SC_input_data_s> rules(of.size());
        for (std::size_t i = 0; i < of.size(); ++i) SC_init_input_data(SC_RULE_SINGLE_FACE, of[i], &rules[i]);
        EXPECT_EQ(SC_collector_replace_rules(collector, static_cast<int>(of.size()), rules.data()), 0);
        return collector;
    }
    // The unit normal of the twin at (u, v), and its tangent along (du, dv).
    Vector3 Normal(double u, double v) const {
        gp_Pnt p;
        gp_Vec su, sv;
        twin->D1(u, v, p, su, sv);
        const gp_Vec n = su.Crossed(sv).Normalized();
        return {n.X(), n.Y(), n.Z()};
    }
    Vector3 Tangent(double u, double v, double du, double dv) const {
        gp_Pnt p;
        gp_Vec su, sv;
        twin->D1(u, v, p, su, sv);
        const gp_Vec t = (du * su + dv * sv).Normalized();
        return {t.X(), t.Y(), t.Z()};
    }
    // A spline of the definition class, not evaluated: its points, types and
    // objects as given (direction types 0 unless given), on the collector.
    tag_t Spline(const std::vector<tag_t>& points, const std::vector<int>& types, const std::vector<tag_t>& dirs,
                 tag_t collector, double tol = kTol, double angle = kAngleTol, std::vector<int> dirTypes = {}) {
        const tag_t spline = BCURVE__create(Orvo::ModlCurve::CurveOnSurfaceParmsClassId);
        CurveOnSurfaceParms* d = Parms(spline);
        d->InitCreate();
        d->SetDistanceTolerance(tol);
        d->SetAngleTolerance(angle);
        d->SetDegree(3);
        d->SetFaceCollector(collector);
        if (dirTypes.empty()) dirTypes.assign(points.size(), 0);
        d->SetConstraints(static_cast<int>(points.size()), points.data(), dirs.empty() ? nullptr : dirs.data(), nullptr,
                          nullptr, types.data(), dirTypes.data());
        return spline;
    }
    static CurveOnSurfaceParms* Parms(tag_t spline) { return static_cast<CurveOnSurfaceParms*>(SO_ask_parms(spline)); }
    // Points on the surface along a wavy path across all four faces.
    std::vector<tag_t> PathPoints(int n, std::vector<Point3>* at = nullptr) {
        std::vector<tag_t> points;
        for (int i = 0; i < n; ++i) {
            const double s = (i + 0.5) / n;
            const Point3 p = sheet.At(0.08 + 0.84 * s, 0.5 + 0.4 * std::sin(2 * M_PI * s));
            if (at) at->push_back(p);
            points.push_back(PointAt(p));
        }
        return points;
    }
    // Largest distance of samples of the curve from the twin.
    double LargestGap(tag_t curve, int n = 400) const {
        CALC_CURVE_struct_s* c = evcrvu(curve);
        double range[2], worst = 0;
        evcrvp(c, range);
        for (int i = 0; i <= n; ++i) {
            double p[3];
            evcrve(c, 0, range[0] + (range[1] - range[0]) * i / n, p);
            worst = std::max(worst, testsupport::DistanceToSurface(gp_Pnt(p[0], p[1], p[2]), twin));
        }
        evcrvf(c);
        return worst;
    }
    // The curve's twin, and the distance of a point from it.
    static Handle(Geom_BSplineCurve) CurveTwin(tag_t curve) {
        BCURVE_DATA* record = ev091u(curve);
        Handle(Geom_BSplineCurve) twin = testsupport::ToOcc(record);
        ev0952(record);
        return twin;
    }
    static double DistanceToCurve(const Handle(Geom_BSplineCurve) & curve, const Point3& p) {
        GeomAPI_ProjectPointOnCurve projection(gp_Pnt(p.x, p.y, p.z), curve);
        return projection.NbPoints() > 0 ? projection.LowerDistance() : HUGE_VAL;
    }
    // The unit tangent of the curve at its point nearest to p.
    static Vector3 TangentAt(tag_t curve, const Point3& p) {
        const Handle(Geom_BSplineCurve) twin = CurveTwin(curve);
        GeomAPI_ProjectPointOnCurve projection(gp_Pnt(p.x, p.y, p.z), twin);
        gp_Pnt at;
        gp_Vec d;
        twin->D1(projection.LowerDistanceParameter(), at, d);
        d.Normalize();
        return {d.X(), d.Y(), d.Z()};
    }
    // The evaluation of the definition alone; the code it raises (0: none).
    static int EvaluationCode(tag_t spline) {
        return testsupport::CodeOf([&] { evcrvf(Parms(spline)->EvaluateCurve()); });
    }

    testsupport::QuarteredSheet sheet;
    std::vector<tag_t> faces;
    Handle(Geom_Surface) twin;
};

}  // namespace curveonfacesfixture
