// Projecting points onto the surfaces of surface entities and faces, and
// classifying surface points against faces. Setting up OpenCASCADE's projector
// (its surface adaptor and the sample grid its extrema search starts from) or a
// face's classifier (the polygons of its loops) costs far more than one
// projection or classification, so each entity keeps them and sets them up again
// only when the surface or face it stands for changes.
#include "internal.h"

#include <BRepTopAdaptor_FClass2d.hxx>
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

// A face's classifier and the face shape it was set up for.
class FaceClassifier {
public:
    explicit FaceClassifier(const TopoDS_Face& face) : m_face(face), m_classifier(face, kBuildTolerance) {}
    bool serves(const TopoDS_Shape& face) const { return m_face.IsEqual(face); }
    // Parameters are taken as they come, not moved into a periodic surface's
    // first period: as BRepClass_FaceClassifier takes them.
    TopAbs_State classify(const gp_Pnt2d& uv) const { return m_classifier.Perform(uv, Standard_False); }

private:
    TopoDS_Face m_face;
    BRepTopAdaptor_FClass2d m_classifier;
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
    std::shared_ptr<SurfaceProjector>& slot = e.projection.helper;
    if (!slot || !slot->serves(raw, location))
        slot = std::make_shared<SurfaceProjector>(raw, location, projected_surface(e));
    return slot->project(p);
}

TopAbs_State face_state(const Entity& face, const gp_Pnt2d& uv) {
    if (face.cls != TK_CLASS_face || face.shape.IsNull()) throw Standard_Failure("no face to classify against");
    std::shared_ptr<FaceClassifier>& slot = face.classification.helper;
    if (!slot || !slot->serves(face.shape)) slot = std::make_shared<FaceClassifier>(TopoDS::Face(face.shape));
    return slot->classify(uv);
}

}  // namespace tk
