// Mass properties of topologies (tvkernel/massprops.h) with BRepGProp.
#include "tvkernel/massprops.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <TopLoc_Location.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>

#include <cmath>

#include "internal.h"

using namespace tk;

namespace {

// On failure `shape` is left as the caller passed it, and the returned code is the one `get`
// stored in `err` or the wrong-class refusal.
TK_ERROR_t shape_of_tag(int tag, TopoDS_Shape& shape, const char* call) {
    TK_ERROR_t err;
    Entity* e = get(tag, err, call);
    if (!e) return err;
    if (!is_topology_class(e->cls))
        return RDEBUG_REFUSE(TK_ERROR_wrong_class, call, "entity %d of class %d is no topology", tag, e->cls);
    shape = shape_of(*e);
    return TK_ERROR_no_errors;
}

// An empty list passes even with a null `topols`, so the area or length of zero topologies comes
// out as 0 without an error.
TK_ERROR_t check_list(int n, const TK_ENTITY_t* topols, const double* out, const char* call) {
    if (!out) return RDEBUG_REFUSE(TK_ERROR_null_argument, call, "no output");
    if (n < 0 || (n > 0 && !topols)) return RDEBUG_REFUSE(TK_ERROR_bad_value, call, "%d topologies", n);
    return TK_ERROR_no_errors;
}

}  // namespace

TK_ERROR_t TK_TOPOL_ask_area(int n_topols, const TK_ENTITY_t* topols, double accuracy, double* area) {
    if (TK_ERROR_t err = check_list(n_topols, topols, area, __func__)) return err;
    *area = 0.0;
    // NaN would fail the `accuracy > 0` test below and silently select the default integration,
    // while infinity would pass it as a tolerance.
    if (!std::isfinite(accuracy)) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "accuracy not finite");
    TK_GUARD_BEGIN
    double sum = 0.0;
    // The sum stays local until the loop ends, so a bad tag late in the list leaves the output at
    // 0, not at a partial total. A tag listed twice counts twice.
    for (int i = 0; i < n_topols; ++i) {
        TopoDS_Shape s;
        if (TK_ERROR_t err = shape_of_tag(topols[i], s, __func__)) return err;
        GProp_GProps props;
        if (accuracy > 0)
            BRepGProp::SurfaceProperties(s, props, accuracy);
        else
            BRepGProp::SurfaceProperties(s, props);
        sum += props.Mass();
    }
    *area = sum;
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_TOPOL_ask_length(int n_topols, const TK_ENTITY_t* topols, double* length) {
    if (TK_ERROR_t err = check_list(n_topols, topols, length, __func__)) return err;
    *length = 0.0;
    TK_GUARD_BEGIN
    double sum = 0.0;
    for (int i = 0; i < n_topols; ++i) {
        TopoDS_Shape s;
        if (TK_ERROR_t err = shape_of_tag(topols[i], s, __func__)) return err;
        // Each edge once, though the wires of two faces (or a seam) use it twice.
        TopTools_IndexedMapOfShape edges;
        // The map is new for each topology: an edge shared by two entries of the list is still
        // counted once for each entry.
        TopExp::MapShapes(s, TopAbs_EDGE, edges);
        for (int k = 1; k <= edges.Extent(); ++k) {
            GProp_GProps props;
            BRepGProp::LinearProperties(edges(k), props);
            sum += props.Mass();
        }
    }
    *length = sum;
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_BODY_ask_mass_props(int n_bodies, const TK_ENTITY_t* bodies, const double* const* placements,
                                  double accuracy, TK_MASS_props_s* props) {
    if (!props) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "no output");
    *props = TK_MASS_props_s{};
    // Unlike the area and length queries, an empty list is refused here, as a centre of mass needs
    // a volume.
    if (n_bodies <= 0 || !bodies) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "%d bodies", n_bodies);
    if (!std::isfinite(accuracy)) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "accuracy not finite");
    TK_GUARD_BEGIN
    GProp_GProps volume, surface;
    for (int i = 0; i < n_bodies; ++i) {
        TK_ERROR_t err;
        Entity* e = get_class(bodies[i], TK_CLASS_body, err, __func__);
        if (!e) return err;
        TopoDS_Shape s = e->shape;
        // Both the placement array and its single entries may be null; such a body is measured
        // where it lies.
        if (placements && placements[i]) {
            const double* m = placements[i];
            for (int k = 0; k < 12; ++k)
                if (!std::isfinite(m[k])) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "placement not finite");
            gp_Trsf trsf;
            // The twelve values are three rows of four, so the translation is m[3], m[7], m[11].
            trsf.SetValues(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]);
            s = s.Moved(TopLoc_Location(trsf));
        }
        GProp_GProps v, a;
        if (accuracy > 0) {
            BRepGProp::VolumeProperties(s, v, accuracy);
            BRepGProp::SurfaceProperties(s, a, accuracy);
        } else {
            BRepGProp::VolumeProperties(s, v);
            BRepGProp::SurfaceProperties(s, a);
        }
        // Adding weights each centre by its volume: volumes 1 and 3 centred at x = 0 and x = 4
        // give x = 3.
        volume.Add(v);
        surface.Add(a);
    }
    props->area = surface.Mass();
    props->volume = volume.Mass();
    // The negated comparison also refuses NaN, and passing it keeps the division by the volume
    // below valid. Area and volume are already stored when this refuses.
    if (!(props->volume > kRoundoff))
        return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "volume %g: no solid", props->volume);
    const gp_Pnt c = volume.CentreOfMass();
    props->centre[0] = c.X();
    props->centre[1] = c.Y();
    props->centre[2] = c.Z();
    // The matrix is taken about the centre of mass, at unit density.
    const gp_Mat inertia = volume.MatrixOfInertia();
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) props->inertia[3 * r + k] = inertia.Value(r + 1, k + 1);
    // The trace is twice the integral of the squared distance from the centre, hence the factor 2.
    // A unit cube has 1/6 in each diagonal entry, so trace 0.5, volume 1 and gyration 0.5.
    const double trace = props->inertia[0] + props->inertia[4] + props->inertia[8];
    props->gyration = std::sqrt(std::max(0.0, trace / (2.0 * props->volume)));
    return TK_ERROR_no_errors;
    TK_GUARD_END
}
