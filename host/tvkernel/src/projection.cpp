// Projecting points onto the surfaces of surface entities and faces. Setting up
// OpenCASCADE's projector (its surface adaptor and the sample grid its extrema
// search starts from) costs far more than one projection, so each entity keeps
// the projector of its surface and sets it up again only when the surface it
// stands for changes.
#include "internal.h"

#include <BRep_Tool.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>

namespace tk {

// A projector and what it was set up for: the surface handle as the entity holds
// it and, for a face, the location that places it.
class SurfaceProjector {
public:
    SurfaceProjector(const Handle(Geom_Surface) & raw, const TopLoc_Location& location,
                     const Handle(Geom_Surface) & placed)
        : m_raw(raw), m_location(location), m_projector(new ShapeAnalysis_Surface(placed)) {}

    bool serves(const Handle(Geom_Surface) & raw, const TopLoc_Location& location) const {
        return m_raw == raw && m_location.IsEqual(location);
    }
    gp_Pnt2d project(const gp_Pnt& p) const { return m_projector->ValueOfUV(p, kUVTolerance); }

private:
    // Held, so that the surface can not go and a new one take its address while
    // the projector still stands for it.
    Handle(Geom_Surface) m_raw;
    TopLoc_Location m_location;
    Handle(ShapeAnalysis_Surface) m_projector;
};

namespace {

// The surface handle an entity stands for and its location (identity for a
// surface entity); false for entities without a surface.
bool raw_surface(const Entity& e, Handle(Geom_Surface) & raw, TopLoc_Location& location) {
    if (is_surface_class(e.cls)) {
        raw = e.surface;
        location = TopLoc_Location();
    } else if (e.cls == TK_CLASS_face && !e.shape.IsNull()) {
        raw = BRep_Tool::Surface(TopoDS::Face(e.shape), location);
    }
    return !raw.IsNull();
}

}  // namespace

Handle(Geom_Surface) projected_surface(const Entity& e) {
    if (is_surface_class(e.cls)) return e.surface;
    if (e.cls == TK_CLASS_face && !e.shape.IsNull()) return BRep_Tool::Surface(TopoDS::Face(e.shape));
    return Handle(Geom_Surface)();
}

gp_Pnt2d surface_uv(const Entity& e, const gp_Pnt& p) {
    Handle(Geom_Surface) raw;
    TopLoc_Location location;
    if (!raw_surface(e, raw, location)) throw Standard_Failure("no surface to project onto");
    std::shared_ptr<SurfaceProjector>& slot = e.projection.projector;
    if (!slot || !slot->serves(raw, location))
        slot = std::make_shared<SurfaceProjector>(raw, location, projected_surface(e));
    return slot->project(p);
}

}  // namespace tk
