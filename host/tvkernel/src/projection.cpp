// Projecting points onto the surfaces of surface entities and faces, and
// classifying surface points against faces. Setting up OpenCASCADE's projector
// (its surface adaptor and the sample grid its extrema search starts from) or a
// face's classifier (the polygons of its loops) costs far more than one
// projection or classification, so each entity keeps them and sets them up again
// only when the surface or face it stands for changes.
#include "internal.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Tool.hxx>
#include <ElSLib.hxx>
#include <Geom_Plane.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tk {

// A projector and what it was set up for: the surface handle as the entity holds
// it and, for a face, the location that places it; with the placed surface it
// projects onto. A plane's parameters are those OpenCASCADE's projector reads
// off the plane (ElSLib's closed form, bit for bit), without its set-up of an
// exception handler per call.
class SurfaceProjector {
public:
    SurfaceProjector(const Handle(Geom_Surface) & raw, const TopLoc_Location& location,
                     const Handle(Geom_Surface) & placed)
        : m_raw(raw), m_location(location), m_placed(placed) {
        if (const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(placed); !plane.IsNull())
            m_plane = plane->Pln();
        else
            m_projector = new ShapeAnalysis_Surface(placed);
    }

    bool serves(const Handle(Geom_Surface) & raw, const TopLoc_Location& location) const {
        return m_raw == raw && m_location.IsEqual(location);
    }
    gp_Pnt2d project(const gp_Pnt& p) const {
        if (m_plane) {
            double u = 0.0, v = 0.0;
            ElSLib::Parameters(*m_plane, p, u, v);
            return gp_Pnt2d(u, v);
        }
        return m_projector->ValueOfUV(p, kUVTolerance);
    }
    const Handle(Geom_Surface) & placed() const { return m_placed; }
    bool onPlane() const { return m_plane.has_value(); }

private:
    // Held, so that the surface can not go and a new one take its address while
    // the projector still stands for it.
    Handle(Geom_Surface) m_raw;
    TopLoc_Location m_location;
    Handle(Geom_Surface) m_placed;
    // OpenCASCADE's projector; none for a plane.
    Handle(ShapeAnalysis_Surface) m_projector;
    std::optional<gp_Pln> m_plane;
};

// A face's classifier and the face shape it was set up for. A face that is
// exactly its parameter box (one boundary wire along the box's sides) answers
// from the box where the answer is plain: a point well inside the box is inside
// the face, one well outside it is outside; only points near its sides ask the
// classifier, whose polygons are walked for every question.
class FaceClassifier {
public:
    explicit FaceClassifier(const TopoDS_Face& face) : m_face(face), m_classifier(face, kBuildTolerance) {
        double box[4];
        if (!face_uv_box(face, box)) return;
        // Clear of the sides by more than the classifier's band of points on
        // the boundary (the edges' tolerance, as parameters) with room to spare.
        const BRepAdaptor_Surface surface(face, Standard_False);
        const double tolerance = kBoxSideClearance *
                                 std::max(kBuildTolerance, BRep_Tool::MaxTolerance(face, TopAbs_EDGE));
        const double du = std::max(kBoxSideShare * (box[2] - box[0]), surface.UResolution(tolerance));
        const double dv = std::max(kBoxSideShare * (box[3] - box[1]), surface.VResolution(tolerance));
        if (!std::isfinite(du) || !std::isfinite(dv)) return;
        m_inner[0] = box[0] + du, m_inner[1] = box[1] + dv, m_inner[2] = box[2] - du, m_inner[3] = box[3] - dv;
        m_outer[0] = box[0] - du, m_outer[1] = box[1] - dv, m_outer[2] = box[2] + du, m_outer[3] = box[3] + dv;
        m_isBox = m_inner[0] < m_inner[2] && m_inner[1] < m_inner[3];
    }
    bool serves(const TopoDS_Shape& face) const { return m_face.IsEqual(face); }
    // Parameters are taken as they come, not moved into a periodic surface's
    // first period: as BRepClass_FaceClassifier takes them.
    TopAbs_State classify(const gp_Pnt2d& uv) const {
        if (m_isBox) {
            const double u = uv.X(), v = uv.Y();
            if (u > m_inner[0] && u < m_inner[2] && v > m_inner[1] && v < m_inner[3]) return TopAbs_IN;
            if (u < m_outer[0] || u > m_outer[2] || v < m_outer[1] || v > m_outer[3]) return TopAbs_OUT;
        }
        return m_classifier.Perform(uv, Standard_False);
    }

private:
    // The share of a box face's width, and the multiple of its edges' tolerance
    // (as parameters), within which points near its sides ask the classifier.
    static constexpr double kBoxSideShare = 1e-3;
    static constexpr double kBoxSideClearance = 100.0;
    TopoDS_Face m_face;
    BRepTopAdaptor_FClass2d m_classifier;
    bool m_isBox = false;
    double m_inner[4] = {0, 0, 0, 0}, m_outer[4] = {0, 0, 0, 0};  // u low, v low, u high, v high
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

namespace {

// The entity's kept projector, set up when it has none for its surface; null
// for an entity without a surface.
const SurfaceProjector* projector(const Entity& e) {
    Handle(Geom_Surface) raw;
    TopLoc_Location location;
    if (!raw_surface(e, raw, location)) return nullptr;
    std::shared_ptr<SurfaceProjector>& slot = e.projection.helper;
    if (!slot || !slot->serves(raw, location))
        slot = std::make_shared<SurfaceProjector>(raw, location, projected_surface(e));
    return slot.get();
}

}  // namespace

gp_Pnt2d surface_uv(const Entity& e, const gp_Pnt& p) {
    const SurfaceProjector* kept = projector(e);
    if (!kept) throw Standard_Failure("no surface to project onto");
    return kept->project(p);
}

bool plane_uv(const Entity& e, const gp_Pnt& p, Handle(Geom_Plane) & plane, gp_Pnt2d& uv) {
    const SurfaceProjector* kept = projector(e);
    if (!kept || !kept->onPlane()) return false;
    plane = Handle(Geom_Plane)::DownCast(kept->placed());
    uv = kept->project(p);
    return true;
}

TopAbs_State face_state(const Entity& face, const gp_Pnt2d& uv) {
    if (face.cls != TK_CLASS_face || face.shape.IsNull()) throw Standard_Failure("no face to classify against");
    std::shared_ptr<FaceClassifier>& slot = face.classification.helper;
    if (!slot || !slot->serves(face.shape)) slot = std::make_shared<FaceClassifier>(TopoDS::Face(face.shape));
    return slot->classify(uv);
}

}  // namespace tk
