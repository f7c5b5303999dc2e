// Kernel-entity queries in part units over the tvkernel interface, and the
// link table between host entities and kernel entities.
#include "docutools/docutools.h"

#include "measured_geometry.h"

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/tag_pages.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/measure.h"
#include "tvkernel/tvkernel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Orvo::Math::AllFinite;

// The links both ways, each found by two loads: host and kernel tags count up
// and are never reused.
Orvo::Memory::TagPages<int>& host_to_kernel() {
    static Orvo::Memory::TagPages<int> m;
    return m;
}
Orvo::Memory::TagPages<tag_t>& kernel_to_host() {
    static Orvo::Memory::TagPages<tag_t> m;
    return m;
}

// Lengths and positions take these factors on their way out of and into the kernel. Directions,
// angles and surface parameters pass unscaled, so each conversion below has to pick its factor by
// the kind of value.
double to_part() { return pxsfac.kernel_to_part; }
double to_kernel() { return pxsfac.part_to_kernel; }

// A scale of 1.0 copies a direction unchanged, and -1.0 turns a normal round.
void set3(double out[3], const TK_VECTOR_s& v, double scale) {
    for (int i = 0; i < 3; ++i) out[i] = v.coord[i] * scale;
}
// Null is accepted, so callers can clear their outputs before they check the pointers and a
// refused call still leaves zeros in the arrays that were given.
void clear(double* out, int n) {
    if (out) std::fill(out, out + n, 0.0);
}
// The live kernel entity of a host entity with one of the classes (0 = any).
int kernel_of(tag_t eid, int& err, TK_CLASS_t want = 0) {
    // The lookup gives 0 both for an entity that was never linked and for one whose kernel entity
    // has died, so the two share one error here.
    int k = PX_ask_ptag_of_zw_eid(eid);
    if (!k) {
        err = PX_ERROR_no_kernel_entity;
        return 0;
    }
    TK_CLASS_t cls = 0;
    TK_ENTITY_ask_class(k, &cls);
    // Class 0 switches the check off. With a class given, a face handed in where an edge is needed
    // is refused here, before an edge query could reach the kernel with it.
    if (want && cls != want) {
        err = PX_ERROR_wrong_type;
        return 0;
    }
    err = 0;
    return k;
}

// Host tags of kernel entities, skipping those without a host entity.
int hosts_sm(int n, const int* kernel, int* n_out, tag_t** out) {
    // The count can be smaller than n, since kernel entities without a host are dropped; the order
    // of the rest is kept. At least one element is allocated, so an empty result also comes with
    // an allocated array. The caller owns that array.
    std::vector<tag_t> v;
    for (int i = 0; i < n; ++i)
        if (tag_t h = pxlook(kernel[i])) v.push_back(h);
    *n_out = static_cast<int>(v.size());
    *out = static_cast<tag_t*>(SM_alloc(std::max<std::size_t>(1, v.size()) * sizeof(tag_t)));
    std::copy(v.begin(), v.end(), *out);
    return 0;
}

// The face's surface, for evaluators that need no uv box (finding the box walks
// the face's boundary, far dearer than an evaluation).
int face_surface(tag_t face, int& surf, int& kface) {
    // The kernel face is handed back as well, because callers go on to ask it for its sense or its
    // trimming, which the surface alone does not know.
    int err;
    kface = kernel_of(face, err, TK_CLASS_face);
    if (!kface) return err;
    return TK_FACE_ask_surf(kface, &surf);
}

// The face's surface and its uv box.
int face_surface(tag_t face, int& surf, TK_UVBOX_s& box, int& kface) {
    // The box costs a walk of the boundary, so this overload is for callers that want the middle
    // of the face or its range.
    if (int err = face_surface(face, surf, kface)) return err;
    return TK_FACE_find_uvbox(kface, &box);
}

}  // namespace

// Turns a kernel error code into a raised error; 0 passes through without effect.
void txerr(int kernel_error) {
    if (kernel_error != 0) ERROR_raise(__FILE__, __LINE__, kernel_error, "Kernel error %d", kernel_error);
}

// --- links ------------------------------------------------------------------------------

void PX_set_ptag_of_zw_eid(tag_t eid, int ptag) {
    // Both sides are released before the new pair is stored. If host 5 was linked to 70 and host 6
    // to 80, linking 5 to 80 first drops 5 and 70, then takes host 6 out of the forward table, and
    // at last stores 5 to 80 and 80 to 5. Without these steps host 6 would still lead to 80.
    PX_forget_zw_eid(eid);
    auto& k2h = kernel_to_host();
    if (const tag_t* old = k2h.Find(ptag)) host_to_kernel().Take(*old);
    if (eid == 0 || ptag <= 0) return;
    host_to_kernel().Set(eid, ptag);
    k2h.Set(ptag, eid);
}

void PX_forget_zw_eid(tag_t eid) {
    // Take removes the entry and hands back what it held, so the kernel tag needed for the reverse
    // table is still known after the forward entry is gone.
    const int kernel = host_to_kernel().Take(eid);
    if (kernel != 0) kernel_to_host().Take(kernel);
}

int PX_ask_ptag_of_zw_eid(tag_t eid) {
    const int* kernel = host_to_kernel().Find(eid);
    if (!kernel) return 0;
    TK_LOGICAL_t alive = 0;
    // The table is not told when the kernel deletes an entity, so a stored tag is checked at each
    // lookup. A dead one reads as 0 while its link stays in the table.
    TK_ENTITY_is(*kernel, &alive);
    return alive ? *kernel : 0;
}

int ES_solid_ask_tavrid_tag(tag_t eid) { return PX_ask_ptag_of_zw_eid(eid); }
int es7010(const tag_t* eid) { return eid ? PX_ask_ptag_of_zw_eid(*eid) : 0; }
// An occurrence has its geometry through its prototype, so the link is looked up there. The result
// is then in the prototype's coordinates, without the occurrence's placement.
int es7010_occ(const tag_t* eid) {
    if (!eid) return 0;
    const tag_t prototype = OCC_is_entity_occurrence(*eid) ? OCC_ask_prototype_of_occ(*eid) : *eid;
    return PX_ask_ptag_of_zw_eid(prototype);
}

// Unlike the lookup in the other direction, this one does not ask the kernel whether the entity is
// still alive.
tag_t pxlook(int ptag) {
    const tag_t* host = kernel_to_host().Find(ptag);
    return host ? *host : 0;
}

// --- edges and curves -------------------------------------------------------------------

int PX_curve_ask_type(tag_t edge) {
    // The reason for a failure is dropped: an edge that is not linked, an entity of another class
    // and an edge without a curve all give 0, otherwise the result is the kernel class of the
    // curve.
    int err;
    int k = kernel_of(edge, err, TK_CLASS_edge);
    int curve = 0;
    if (!k || TK_EDGE_ask_curve(k, &curve) || !curve) return 0;
    TK_CLASS_t cls = 0;
    TK_ENTITY_ask_class(curve, &cls);
    return cls;
}

int TX_curve_ask_type(tag_t edge) { return PX_curve_ask_type(edge); }

// Common start of the curve queries: resolves the edge and asks for its curve, and for the
// interval and end points where the caller passes room for them. An edge that has no curve becomes
// PX_ERROR_no_result, so on success the curve tag is not 0.
static int edge_curve(tag_t edge, int& curve, TK_INTERVAL_s* iv, TK_VECTOR_s ends[2]) {
    int err;
    int k = kernel_of(edge, err, TK_CLASS_edge);
    if (!k) return err;
    if ((err = TK_EDGE_ask_geometry(k, &curve, ends, iv, nullptr))) return err;
    return curve ? 0 : PX_ERROR_no_result;
}

int PX_curve_ask_centre(tag_t edge, double centre[3]) {
    clear(centre, 3);
    int curve = 0;
    if (int err = edge_curve(edge, curve, nullptr, nullptr)) return err;
    TK_CIRCLE_sf_s c;
    TK_ELLIPSE_sf_s e;
    // The kernel's own query serves as the type test: it fails on a curve of another class, and
    // the ellipse is tried next.
    if (TK_CIRCLE_ask(curve, &c) == 0)
        set3(centre, c.basis_set.location, to_part());
    else if (TK_ELLIPSE_ask(curve, &e) == 0)
        set3(centre, e.basis_set.location, to_part());
    else
        return PX_ERROR_wrong_type;
    return 0;
}

// For an ellipse the result is R1 alone, so a caller that must tell it from a circle has to ask
// the curve type too.
int PX_curve_ask_radius(tag_t edge, double* radius) {
    if (!radius) return PX_ERROR_bad_value;
    *radius = 0;
    int curve = 0;
    if (int err = edge_curve(edge, curve, nullptr, nullptr)) return err;
    TK_CIRCLE_sf_s c;
    TK_ELLIPSE_sf_s e;
    if (TK_CIRCLE_ask(curve, &c) == 0)
        *radius = c.radius * to_part();
    else if (TK_ELLIPSE_ask(curve, &e) == 0)
        *radius = e.R1 * to_part();
    else
        return PX_ERROR_wrong_type;
    return 0;
}

// Describes a circular edge: data holds the start and end parameter, the centre and the radius,
// and axes holds the unit x, y and z of the circle's frame as rows. Ellipses are refused. axes may
// be null, data may not.
int pxevci(tag_t edge, double data[6], double axes[9]) {
    clear(data, 6);
    clear(axes, 9);
    if (!data) return PX_ERROR_bad_value;
    int curve = 0;
    TK_INTERVAL_s iv;
    if (int err = edge_curve(edge, curve, &iv, nullptr)) return err;
    TK_CIRCLE_sf_s c;
    if (TK_CIRCLE_ask(curve, &c) != 0) return PX_ERROR_wrong_type;
    const double* z = c.basis_set.axis.coord;
    const double* x = c.basis_set.ref_direction.coord;
    double y[3];
    // The kernel stores only z and x; z cross x completes a right-handed frame. For z (0,0,1) and
    // x (0,1,0), y is (-1,0,0), and a centre at (2,3,4) is written to data as 3, -2, 4.
    Orvo::Math::Cross(z, x, y);
    const double* rows[3] = {x, y, z};
    const double* o = c.basis_set.location.coord;
    data[0] = iv.value[0];
    data[1] = iv.value[1];
    // The centre in the frame's own coordinates: its projections on the axes.
    for (int r = 0; r < 3; ++r) data[2 + r] = Orvo::Math::Dot(o, rows[r]) * to_part();
    data[5] = c.radius * to_part();
    if (axes)
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) axes[r * 3 + k] = rows[r][k];
    return 0;
}

int PX_edge_ask_vertices(tag_t edge, double start[3], double end[3]) {
    clear(start, 3);
    clear(end, 3);
    if (!start || !end) return PX_ERROR_bad_value;
    int err;
    int k = kernel_of(edge, err, TK_CLASS_edge);
    if (!k) return err;
    int curve = 0;
    TK_VECTOR_s ends[2];
    // The kernel is asked directly and not through edge_curve, since the end points are wanted
    // whether or not the edge has a curve.
    if ((err = TK_EDGE_ask_geometry(k, &curve, ends, nullptr, nullptr))) return err;
    set3(start, ends[0], to_part());
    set3(end, ends[1], to_part());
    return 0;
}

// The bounds are curve parameters and not lengths, so they are not converted to part units.
int PX_ask_p_bounds_of_edge(tag_t edge, double bounds[2]) {
    clear(bounds, 2);
    if (!bounds) return PX_ERROR_bad_value;
    int curve = 0;
    TK_INTERVAL_s iv;
    if (int err = edge_curve(edge, curve, &iv, nullptr)) return err;
    bounds[0] = iv.value[0];
    bounds[1] = iv.value[1];
    return 0;
}

int PX_edge_ask_length(tag_t edge, double* length) {
    if (!length) return PX_ERROR_bad_value;
    *length = 0;
    int curve = 0;
    TK_INTERVAL_s iv;
    if (int err = edge_curve(edge, curve, &iv, nullptr)) return err;
    double len = 0;
    // The interval limits the measurement to the edge; the curve below it can run on past both
    // ends.
    if (int err = TK_CURVE_find_length(curve, &iv, &len, nullptr)) return err;
    *length = len * to_part();
    return 0;
}

// --- faces and bodies ---------------------------------------------------------------------

int PX_face_ask_type(tag_t face) {
    int err;
    int k = kernel_of(face, err, TK_CLASS_face);
    int surf = 0;
    if (!k || TK_FACE_ask_surf(k, &surf)) return 0;
    TK_CLASS_t cls = 0;
    TK_ENTITY_ask_class(surf, &cls);
    return cls;
}

bool PX_is_face_planar(tag_t face) { return PX_face_ask_type(face) == TK_CLASS_plane; }

// Gives 1 when the face normal agrees with the surface normal, 0 when it is reversed and -1 on
// failure, so the result must not be tested as a plain truth value.
int PX_face_ask_normdir(tag_t face) {
    int err;
    int k = kernel_of(face, err, TK_CLASS_face);
    int surf = 0;
    TK_LOGICAL_t reversed = 0;
    if (!k || TK_FACE_ask_oriented_surf(k, &surf, &reversed)) return -1;
    return reversed ? 0 : 1;
}

int PX_ask_face_normal_at_midpoint(tag_t face, double point[3], double normal[3], int* reversed) {
    clear(point, 3);
    clear(normal, 3);
    if (reversed) *reversed = 0;
    if (!point || !normal || !reversed) return PX_ERROR_bad_value;
    int surf = 0, kface = 0;
    TK_UVBOX_s box;
    if (int err = face_surface(face, surf, box, kface)) return err;
    // The box is stored as low u, low v, high u, high v. A box of 0, 2, 4, 6 therefore has its
    // middle at u = 2, v = 4. That is the middle of the parameter box, so on a face with a hole or
    // a bent outline the point can lie outside the trimmed region.
    TK_UV_s uv{{(box.param[0] + box.param[2]) / 2, (box.param[1] + box.param[3]) / 2}};
    TK_VECTOR_s p[1], n;
    if (int err = TK_SURF_eval_with_normal(surf, uv, 0, 0, p, &n)) return err;
    set3(point, p[0], to_part());
    // This is the surface's normal, not yet turned to the side of the face. The caller applies
    // *reversed itself, unlike with pxeval2 and txeval2, which turn the normal before they return
    // it.
    set3(normal, n, 1.0);
    TK_LOGICAL_t rev = 0;
    TK_FACE_ask_oriented_surf(kface, &surf, &rev);
    *reversed = rev ? 1 : 0;
    return 0;
}

int PX_face_ask_normal_at_midpoint(tag_t face, double point[3], double normal[3], int* reversed) {
    return PX_ask_face_normal_at_midpoint(face, point, normal, reversed);
}

int PX_face_ask_box(tag_t face, double min_corner[3], double max_corner[3]) {
    clear(min_corner, 3);
    clear(max_corner, 3);
    if (!min_corner || !max_corner) return PX_ERROR_bad_value;
    int err;
    int k = kernel_of(face, err, TK_CLASS_face);
    if (!k) return err;
    TK_BOX_s b;
    if ((err = TK_TOPOL_find_box(k, &b))) return err;
    // The kernel box holds the three minima first and then the three maxima, hence the offset of
    // 3.
    for (int i = 0; i < 3; ++i) {
        min_corner[i] = b.coord[i] * to_part();
        max_corner[i] = b.coord[i + 3] * to_part();
    }
    return 0;
}

int PX_ask_box(tag_t entity, BOX3_s* box) {
    if (!box) return PX_ERROR_bad_value;
    *box = BOX3_s{0, 0, 0, 0, 0, 0};
    int err;
    int k = kernel_of(entity, err);
    if (!k) return err;
    TK_BOX_s b;
    if ((err = TK_TOPOL_find_box(k, &b))) return err;
    // BOX3_s is filled pair by pair, minimum and maximum of each coordinate in turn, where the
    // kernel has all minima first. A box from (0,0,0) to (1,2,3) is written as 0, 1, 0, 2, 0, 3.
    const double s = to_part();
    *box = BOX3_s{b.coord[0] * s, b.coord[3] * s, b.coord[1] * s, b.coord[4] * s, b.coord[2] * s, b.coord[5] * s};
    return 0;
}

int pxpben(tag_t face, double uvbox[4]) {
    clear(uvbox, 4);
    if (!uvbox) return PX_ERROR_bad_value;
    int err;
    int k = kernel_of(face, err, TK_CLASS_face);
    if (!k) return err;
    TK_UVBOX_s b;
    if ((err = TK_FACE_find_uvbox(k, &b))) return err;
    // The order changes from low u, low v, high u, high v to low u, high u, low v, high v. Copying
    // the four values straight across would swap high u with low v.
    uvbox[0] = b.param[0];
    uvbox[1] = b.param[2];
    uvbox[2] = b.param[1];
    uvbox[3] = b.param[3];
    return 0;
}

tag_t PX_face_ask_body_sm(tag_t face) {
    int err;
    int k = kernel_of(face, err, TK_CLASS_face);
    int body = 0;
    // The host tag is 0 when the face cannot be resolved, and also when its body has no host
    // entity linked to it.
    if (!k || TK_FACE_ask_body(k, &body)) return 0;
    return pxlook(body);
}

// Runs one of the kernel's list queries for an entity of the given class and translates the answer
// to host tags. The kernel's list is freed here, and the caller gets a separate array from
// SM_alloc. On failure the count is 0 and the array null.
static int list_sm(tag_t eid, TK_CLASS_t cls, TK_ERROR_t (*ask)(TK_ENTITY_t, int*, TK_ENTITY_t**), int* n,
                   tag_t** out) {
    if (!n || !out) return PX_ERROR_bad_value;
    *n = 0;
    *out = nullptr;
    int err;
    int k = kernel_of(eid, err, cls);
    if (!k) return err;
    int count = 0;
    int* list = nullptr;
    if ((err = ask(k, &count, &list))) return err;
    hosts_sm(count, list, n, out);
    TK_MEMORY_free(list);
    return 0;
}

int PX_body_ask_faces_sm(tag_t body, int* n, tag_t** faces) {
    return list_sm(body, TK_CLASS_body, TK_BODY_ask_faces, n, faces);
}
int PX_edge_ask_faces_sm(tag_t edge, int* n, tag_t** faces) {
    return list_sm(edge, TK_CLASS_edge, TK_EDGE_ask_faces, n, faces);
}
int TX_face_ask_edges_sm(tag_t face, int* n, tag_t** edges) {
    return list_sm(face, TK_CLASS_face, TK_FACE_ask_edges, n, edges);
}

void pxeval2(const tag_t* face, const double* u, const double* v, int want_point, int want_derivs, int want_normal,
             const void* reserved, double values[9], double normal[3], int* error) {
    if (!error) return;
    clear(values, 9);
    clear(normal, 3);
    *error = PX_ERROR_bad_value;
    // values is needed only when the point or the derivatives are asked for, and normal only when
    // the normal is; a reserved argument other than null is refused.
    if (!face || !u || !v || reserved || (want_point || want_derivs ? !values : false) || (want_normal && !normal))
        return;
    if (!std::isfinite(*u) || !std::isfinite(*v)) return;
    int surf = 0, kface = 0;
    if ((*error = face_surface(*face, surf, kface))) return;
    // The parameters are used as given, without a test against the face's box, so the evaluation
    // concerns the surface and not the trimmed face.
    TK_UV_s uv{{*u, *v}};
    TK_VECTOR_s p[4], n;
    // Derivatives come in the order S, Su, Sv, Suv.
    if ((*error = TK_SURF_eval_with_normal(surf, uv, 1, 1, p, &n))) return;
    if (want_point) set3(values, p[0], to_part());
    // Su goes to values 3 to 5 and Sv to 6 to 8. They are lengths per unit of parameter, so only
    // the length factor applies. The mixed derivative p[3] is computed but not handed out.
    if (want_derivs) {
        set3(values + 3, p[1], to_part());
        set3(values + 6, p[2], to_part());
    }
    if (want_normal) {
        TK_LOGICAL_t rev = 0;
        TK_FACE_ask_oriented_surf(kface, &surf, &rev);
        // A reversed face uses its surface from the other side, so the sign is changed to make the
        // result the face normal.
        set3(normal, n, rev ? -1.0 : 1.0);
    }
    *error = 0;
}

void txeval2(const tag_t* face, const double* u, const double* v, int order, double* values, double normal[3],
             int* error) {
    if (!error) return;
    // An order k asks for the derivatives up to k in u and in v, that is (k + 1) squared vectors:
    // 9 vectors or 27 numbers for order 2. Orders outside 0 to 3 give n = 0, which clears nothing
    // and is refused below. The limit of 3 also keeps the result within the 16 vectors of d.
    const int n = order >= 0 && order <= 3 ? (order + 1) * (order + 1) : 0;
    clear(values, 3 * n);
    clear(normal, 3);
    *error = PX_ERROR_bad_value;
    if (!face || !u || !v || !values || n == 0) return;
    if (!std::isfinite(*u) || !std::isfinite(*v)) return;
    int surf = 0, kface = 0;
    if ((*error = face_surface(*face, surf, kface))) return;
    TK_VECTOR_s d[16], nrm;
    // A null normal selects the evaluation without one. With order 2, vector 5 is the second
    // derivative in u and the first in v, as 5 = 2 + 1 * 3, and it fills values 15 to 17.
    const TK_UV_s uv{{*u, *v}};
    *error = normal ? TK_SURF_eval_with_normal(surf, uv, order, order, d, &nrm)
                    : TK_SURF_eval(surf, uv, order, order, d);
    if (*error) return;
    // Both layouts put u fastest; lengths go to part units, parameters stay.
    for (int i = 0; i < n; ++i) set3(values + 3 * i, d[i], to_part());
    if (normal) {
        TK_LOGICAL_t rev = 0;
        TK_FACE_ask_oriented_surf(kface, &surf, &rev);
        set3(normal, nrm, rev ? -1.0 : 1.0);
    }
}

// Classifies the face's surface and reduces it to a point, a direction and up to two sizes. Each
// output may be null. direction is the surface's own axis or normal and is not turned for a
// reversed face; sense tells that apart with -1.
int TX_face_ask_data(tag_t face, int* type, double point[3], double direction[3], double box[6], double* radius,
                     double* rad_data, int* sense) {
    if (type) *type = 0;
    clear(point, 3);
    clear(direction, 3);
    clear(box, 6);
    if (radius) *radius = 0;
    if (rad_data) *rad_data = 0;
    if (sense) *sense = 0;
    int err;
    int k = kernel_of(face, err, TK_CLASS_face);
    if (!k) return err;
    int surf = 0;
    TK_LOGICAL_t rev = 0;
    if ((err = TK_FACE_ask_oriented_surf(k, &surf, &rev))) return err;
    TK_CLASS_t cls = 0;
    TK_ENTITY_ask_class(surf, &cls);
    const double s = to_part();
    // Starting from zeros means that a surface whose query yields nothing reports a zero point and
    // direction.
    TK_AXIS2_sf_s basis{};
    double r = 0, r2 = 0;
    switch (cls) {
    case TK_CLASS_plane: {
        TK_PLANE_sf_s sf;
        TK_PLANE_ask(surf, &sf);
        basis = sf.basis_set;
        break;
    }
    case TK_CLASS_cyl: {
        TK_CYL_sf_s sf;
        TK_CYL_ask(surf, &sf);
        basis = sf.basis_set;
        r = sf.radius * s;
        break;
    }
    case TK_CLASS_cone: {
        TK_CONE_sf_s sf;
        TK_CONE_ask(surf, &sf);
        basis = sf.basis_set;
        r = sf.radius * s;
        // The second size of a cone is its half angle and so is not scaled, while for a torus it
        // is the minor radius, a length. A caller has to look at the type before using rad_data.
        r2 = sf.semi_angle;
        break;
    }
    case TK_CLASS_sphere: {
        TK_SPHERE_sf_s sf;
        TK_SPHERE_ask(surf, &sf);
        basis = sf.basis_set;
        r = sf.radius * s;
        break;
    }
    case TK_CLASS_torus: {
        TK_TORUS_sf_s sf;
        TK_TORUS_ask(surf, &sf);
        basis = sf.basis_set;
        r = sf.major_radius * s;
        r2 = sf.minor_radius * s;
        break;
    }
    case TK_CLASS_spun: {
        TK_SPUN_sf_s sf;
        if (TK_SPUN_ask(surf, &sf) == 0) {
            basis.location = sf.axis.location;
            basis.axis = sf.axis.axis;
            // Only the axis of the spun surface is used, so the profile curve that came with the
            // query is deleted here and not left behind in the kernel.
            TK_ENTITY_delete(1, &sf.profile);
        }
        break;
    }
    default: {
        // Free-form faces: the point and normal at the middle of the face.
        double p[3], n[3];
        int reversed = 0;
        if (PX_ask_face_normal_at_midpoint(face, p, n, &reversed) == 0) {
            for (int i = 0; i < 3; ++i) {
                // The midpoint arrives in part units but basis is kept in kernel units and scaled
                // at the end, so the factor is taken out first. With a factor of 1000, 250 is
                // stored as 0.25 and leaves as 250 again.
                basis.location.coord[i] = p[i] / s;
                basis.axis.coord[i] = n[i];
            }
        }
        break;
    }
    }
    if (type) *type = cls;
    if (point) set3(point, basis.location, s);
    if (direction) set3(direction, basis.axis, 1.0);
    if (radius) *radius = r;
    if (rad_data) *rad_data = r2;
    if (sense) *sense = rev ? -1 : 1;
    if (box) {
        TK_BOX_s b;
        // The box is found last and only on request. If that fails, the error is returned although
        // the other outputs are already filled.
        if ((err = TK_TOPOL_find_box(k, &b))) return err;
        for (int i = 0; i < 6; ++i) box[i] = b.coord[i] * s;
    }
    return 0;
}

// --- closest points and hits ----------------------------------------------------------------

void pxclpt(tag_t object, const double point[3], const double guess[3], double result[7], int* status) {
    if (!status) return;
    *status = PX_ERROR_bad_value;
    clear(result, 7);
    if (!point || !result || !AllFinite(point, 3)) return;
    int err;
    int k = kernel_of(object, err);
    if (!k) {
        *status = err;
        return;
    }
    // The kernel measures in its own units, so the point is converted on the way in, and the
    // distance and the found point on the way out.
    TK_VECTOR_s p{{point[0] * to_kernel(), point[1] * to_kernel(), point[2] * to_kernel()}};
    TK_range_o_s o{2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum, 0};
    int found = 0;
    TK_range_1_r_s r;
    if ((err = TK_TOPOL_range_vector(k, &p, &o, &found, &r))) {
        *status = err;
        return;
    }
    // The call can succeed without finding a closest point, so its outcome is tested apart from
    // the error code.
    if (found != TK_range_found) {
        *status = PX_ERROR_no_result;
        return;
    }
    result[0] = r.distance * to_part();
    result[1] = r.end.parameters[0];
    result[2] = r.end.parameters[1];
    result[3] = r.end.n_parameters;
    set3(result + 4, r.end.vector, to_part());
    *status = 0;
}

// Projects onto the whole surface below the face, so the nearest point can lie outside the face's
// boundary.
int PX_get_near_pt_on_face_srf(tag_t face, const double point[3], double near_point[3], double uv[2], int* temp_point) {
    clear(near_point, 3);
    clear(uv, 2);
    if (temp_point) *temp_point = 0;
    if (!point || !near_point || !uv || !temp_point || !AllFinite(point, 3)) return PX_ERROR_bad_value;
    // An occurrence of a face is its prototype's surface placed by the occurrence: the
    // point is taken into the prototype, projected there (the surface parameters are the
    // prototype's), and the nearest point carried back.
    const bool occurrence = face != NULL_TAG && OCC_is_entity_occurrence(face);
    double local[3] = {point[0], point[1], point[2]};
    if (occurrence) OCC_untransform_point(point, face, local);
    int surf = 0, kface = 0;
    TK_UVBOX_s box;
    if (int err = face_surface(occurrence ? OCC_ask_prototype_of_occ(face) : face, surf, box, kface)) return err;
    TK_POINT_sf_s psf{{{local[0] * to_kernel(), local[1] * to_kernel(), local[2] * to_kernel()}}};
    // The query takes a kernel entity and not plain coordinates, so a point is made for it. It is
    // not deleted here: the tag stays in *temp_point for the caller, also when a later step fails.
    if (int err = TK_POINT_create(&psf, temp_point)) return err;
    TK_range_o_s o{2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum, 0};
    int found = 0;
    TK_range_2_r_s r;
    if (int err = TK_GEOM_range(surf, *temp_point, &o, &found, &r)) return err;
    if (found != TK_range_found) return PX_ERROR_no_result;
    set3(near_point, r.end[0].vector, to_part());
    if (occurrence) {
        // The point is copied first so that the transform does not read the array it is writing.
        const double inPrototype[3] = {near_point[0], near_point[1], near_point[2]};
        OCC_transform_point(inPrototype, face, near_point);
    }
    uv[0] = r.end[0].parameters[0];
    uv[1] = r.end[0].parameters[1];
    return 0;
}

namespace {

// The kernel entity of an object or of an occurrence's prototype (for a curve or
// point entity, kernel geometry made for it and held by `standIn`), and the
// placement (row-major 3x4, kernel lengths) that puts it where `extra` (part
// units, may be null) and the occurrence place it. False with *status set when
// the object has no kernel entity.
bool placed_kernel_entity(tag_t object, const double extra[16], Orvo::DocuTools::MeasuredGeometry& standIn, int& entity,
                          double placement[12], bool& placed, int* status) {
    const bool occurrence = object != NULL_TAG && OCC_is_entity_occurrence(object);
    const tag_t own = occurrence ? OCC_ask_prototype_of_occ(object) : object;
    int err = 0;
    entity = kernel_of(own, err);
    // Geometry is made only when the entity has no kernel counterpart. It belongs to standIn, so
    // the returned tag must not be used after that object is gone.
    if (!entity && err == PX_ERROR_no_kernel_entity) entity = standIn.Of(own, &err);
    if (!entity) {
        *status = err;
        return false;
    }
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (occurrence) OCC_ask_transform_of_occurrence(object, m);
    // The occurrence's transform and the extra one are combined into a separate array, since m is
    // itself an input of the call.
    if (extra) {
        double both[16];
        OCC_compose_transforms(m, extra, both);
        std::copy(both, both + 16, m);
    }
    placed = occurrence || extra;
    // The bottom row is dropped. Only the fourth column holds lengths and needs the factor: with
    // 0.001 kernel units to a part unit, the row 1, 0, 0, 50 becomes 1, 0, 0, 0.05.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) placement[4 * r + c] = m[4 * r + c] * (c == 3 ? to_kernel() : 1.0);
    return true;
}

}  // namespace

// Measures the least distance between two objects, each where its occurrence and its optional
// extra placement put it. result receives the distance, the point on the first object and the
// point on the second, in part units.
void s392_placed(tag_t object0, const double placement0[16], tag_t object1, const double placement1[16], int guess0,
                 int guess1, const double guess_point0[3], const double guess_point1[3], double result[7],
                 int* status) {
    if (!status) return;
    *status = PX_ERROR_bad_value;
    clear(result, 7);
    if (!result) return;
    // A guess point is looked at only when its flag is set, so a null or meaningless point is
    // accepted next to a flag of 0.
    if ((guess0 && (!guess_point0 || !AllFinite(guess_point0, 3))) ||
        (guess1 && (!guess_point1 || !AllFinite(guess_point1, 3))))
        return;
    if ((placement0 && !AllFinite(placement0, 16)) || (placement1 && !AllFinite(placement1, 16))) return;
    int k[2];
    double m[2][12];
    bool placed[2] = {false, false};
    // Both have to live until the measurement is done, because k may refer to geometry they hold.
    Orvo::DocuTools::MeasuredGeometry standIn[2];
    if (!placed_kernel_entity(object0, placement0, standIn[0], k[0], m[0], placed[0], status) ||
        !placed_kernel_entity(object1, placement1, standIn[1], k[1], m[1], placed[1], status))
        return;
    // The side keeps pointers into k and m, which therefore stay in this scope for the call. A
    // null placement stands for an object that is measured where it lies.
    const TK_MEASURE_side_s a{1, &k[0], placed[0] ? m[0] : nullptr};
    const TK_MEASURE_side_s b{1, &k[1], placed[1] ? m[1] : nullptr};
    TK_VECTOR_s g0{}, g1{};
    for (int c = 0; c < 3; ++c) {
        if (guess0) g0.coord[c] = guess_point0[c] * to_kernel();
        if (guess1) g1.coord[c] = guess_point1[c] * to_kernel();
    }
    TK_MEASURE_result_s r;
    // The kernel's general failure is reported as PX_ERROR_no_result; other codes reach the caller
    // unchanged.
    if (int err = TK_MEASURE_minimum(&a, &b, guess0 ? &g0 : nullptr, guess1 ? &g1 : nullptr, &r)) {
        *status = err == TK_ERROR_failed ? PX_ERROR_no_result : err;
        return;
    }
    result[0] = r.distance * to_part();
    set3(result + 1, r.end[0], to_part());
    set3(result + 4, r.end[1], to_part());
    *status = 0;
}

void s392(tag_t object0, tag_t object1, int guess0, int guess1, const double guess_point0[3],
          const double guess_point1[3], double result[7], int* status) {
    s392_placed(object0, nullptr, object1, nullptr, guess0, guess1, guess_point0, guess_point1, result, status);
}

// Hits are returned as x, y, z triples in part units. The bounded flag concerns the face and not
// the line: when set, only hits within the face's boundary count, otherwise hits anywhere on its
// surface do.
int PX_intersect_face_and_unbounded_line(tag_t face, bool bounded, const double point[3], const double direction[3],
                                         int* n_hits, double** hits) {
    if (!n_hits || !hits || !point || !direction) return PX_ERROR_bad_value;
    *n_hits = 0;
    *hits = nullptr;
    if (!AllFinite(point, 3) || !AllFinite(direction, 3)) return PX_ERROR_bad_value;
    int surf = 0, kface = 0;
    TK_UVBOX_s box;
    if (int err = face_surface(face, surf, box, kface)) return err;
    // Position is converted to kernel units but direction is passed as given; a line the kernel
    // refuses to create is reported as PX_ERROR_bad_value.
    TK_LINE_sf_s lsf{{{{point[0] * to_kernel(), point[1] * to_kernel(), point[2] * to_kernel()}},
                      {{direction[0], direction[1], direction[2]}}}};
    int line = 0;
    if (TK_LINE_create(&lsf, &line)) return PX_ERROR_bad_value;
    int n = 0;
    TK_VECTOR_s* pts = nullptr;
    TK_UV_s* uvs = nullptr;
    int err = TK_SURF_intersect_curve(surf, line, nullptr, &n, &pts, &uvs, nullptr, nullptr);
    std::vector<double> kept;
    if (!err && n > 0) {
        int* inside = nullptr;
        std::vector<double> pairs;
        // The containment test takes one flat array of u, v pairs in the order of the hits, so
        // that inside[i] answers for pts[i].
        for (int i = 0; i < n; ++i) {
            pairs.push_back(uvs[i].param[0]);
            pairs.push_back(uvs[i].param[1]);
        }
        TK_FACE_contains_vectors_o_s o{n, 1, pairs.data(), nullptr, nullptr};
        // Without the bounded flag the test is skipped and inside stays null; the loop below then
        // does not read it.
        if (bounded) err = TK_FACE_contains_vectors(kface, &o, &inside);
        for (int i = 0; i < n && !err; ++i)
            if (!bounded || inside[i] > 0)
                for (int c = 0; c < 3; ++c) kept.push_back(pts[i].coord[c] * to_part());
        TK_MEMORY_free(inside);
    }
    TK_MEMORY_free(pts);
    TK_MEMORY_free(uvs);
    // The helper line and the kernel's arrays are released before the error is looked at, so the
    // failing path cleans up as well.
    TK_ENTITY_delete(1, &line);
    if (err) return err;
    *n_hits = static_cast<int>(kept.size() / 3);
    *hits = static_cast<double*>(SM_alloc(std::max<std::size_t>(1, kept.size()) * sizeof(double)));
    // Without a hit the count is 0, but *hits still points to an allocation of one number, which
    // the caller owns as it would any other result.
    std::copy(kept.begin(), kept.end(), *hits);
    return 0;
}
