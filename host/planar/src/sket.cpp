// The reference line where two planes meet, and the sketch test of feature
// records.
#include "planar/sket.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "docu/rm.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Numera::kAngleTolerance;

// Kernel surface class of a plane.
constexpr int kPlanarSurface = 4001;

// Entity type of conics and their subtypes (ellipse, parabola, hyperbola).
constexpr int kConicType = 6;
constexpr int kFirstConicSubtype = 2;
constexpr int kLastConicSubtype = 4;

SKET_datum_plane_query_t g_datumPlanes = nullptr;

std::vector<int>& SketchClasses() {
    static std::vector<int> classes;
    return classes;
}

bool FacePlane(tag_t face, SKET_plane_s* plane) {
    int type = 0, sense = 1;
    double box[6], radius = 0.0, data = 0.0;
    if (TX_face_ask_data(face, &type, plane->point, plane->normal, box, &radius, &data, &sense) != 0 ||
        type != kPlanarSurface)
        return false;
    for (double& n : plane->normal) n *= sense;
    // The eight corners of the box (min x, y, z then max x, y, z).
    plane->extent_count = 8;
    for (int i = 0; i < 8; ++i)
        for (int d = 0; d < 3; ++d) plane->extent[i][d] = (i >> d) & 1 ? box[3 + d] : box[d];
    return true;
}

}  // namespace

void SKET_set_datum_plane_query(SKET_datum_plane_query_t query) { g_datumPlanes = query; }

bool SKET_ask_plane(tag_t tag, SKET_plane_s* plane) {
    *plane = SKET_plane_s{};
    if (g_datumPlanes && g_datumPlanes(tag, plane)) return true;
    return PX_face_ask_type(tag) == kPlanarSurface && FacePlane(tag, plane);
}

int SKET_cal_endpts_of_ref_line(tag_t plane0, tag_t plane1, bool /*newVersion*/, double ends[6]) {
    std::fill(ends, ends + 6, 0.0);
    SKET_plane_s a, b;
    if (!SKET_ask_plane(plane0, &a) || !SKET_ask_plane(plane1, &b)) return SKET_ERR_not_a_plane;
    double d[3];
    Cross(a.normal, b.normal, d);
    const double sine = Norm(d);
    // Parallel unit normals (the sine of their angle): the planes meet in no line.
    if (!(sine > kAngleTolerance)) return SKET_ERR_parallel;
    const double u[3] = {d[0] / sine, d[1] / sine, d[2] / sine};
    // The point of the line nearest the origin: x = c0 n0 + c1 n1 with n_i . x = h_i.
    const double h0 = Dot(a.normal, a.point), h1 = Dot(b.normal, b.point);
    const double k = Dot(a.normal, b.normal), det = 1.0 - k * k;
    const double c0 = (h0 - h1 * k) / det, c1 = (h1 - h0 * k) / det;
    double x[3];
    for (int i = 0; i < 3; ++i) x[i] = c0 * a.normal[i] + c1 * b.normal[i];
    // The span of both planes' extents along the line.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const SKET_plane_s* p : {&a, &b})
        for (int i = 0; i < p->extent_count; ++i) {
            const double q[3] = {p->extent[i][0] - x[0], p->extent[i][1] - x[1], p->extent[i][2] - x[2]};
            const double t = Dot(q, u);
            low = std::min(low, t);
            high = std::max(high, t);
        }
    if (!(low <= high)) low = high = 0.0;
    for (int i = 0; i < 3; ++i) {
        ends[i] = x[i] + low * u[i];
        ends[3 + i] = x[i] + high * u[i];
    }
    return 0;
}

void SKET_register_sketch_record_class(int classId) {
    if (classId > 0 && std::find(SketchClasses().begin(), SketchClasses().end(), classId) == SketchClasses().end())
        SketchClasses().push_back(classId);
}

bool SKET_is_a_sketch_frec(tag_t record) {
    const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(record);
    if (!object) return false;
    for (int classId : SketchClasses())
        if (Orvo::OM::IsSubClass(object->GetClassId(), classId)) return true;
    return false;
}

bool SKET_is_object_conic(tag_t object) {
    if (!RM_is_entity(object)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    return type == kConicType && subtype >= kFirstConicSubtype && subtype <= kLastConicSubtype;
}
