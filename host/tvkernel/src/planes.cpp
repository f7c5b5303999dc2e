// Planar faces that face outwards: every body the kernel builds or reads has each
// planar face on a right-handed plane whose axis is the face's outward normal,
// used in its forward sense. OpenCASCADE picks the side of a plane it fits to a
// wire (the caps of lofts) by the wire's shape, so without this rule the axis a
// caller reads from a cap could turn over when a body is rebuilt with another
// shape, and with it whatever is placed by that axis.
#include "internal.h"

#include <BRepTools_Modification.hxx>
#include <BRepTools_Modifier.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Plane.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf2d.hxx>

#include <unordered_map>

namespace tk {

namespace {

// What a planar face needs, by its face record (shared by every use of the face).
enum class PlaneFix {
    kMakeDirect,  // used forwards on a left-handed plane: same X and Y, Z = X x Y
    kTurnOver,    // used reversed: the plane's Y and Z negated, the face used forwards
};

struct FaceKey {
    std::size_t operator()(const Handle(TopoDS_TShape) & t) const { return std::hash<const void*>()(t.get()); }
};
using Fixes = std::unordered_map<Handle(TopoDS_TShape), PlaneFix, FaceKey>;

// The plane of a face, or null for a face on any other surface.
Handle(Geom_Plane) plane_of(const TopoDS_Face& face, TopLoc_Location& location) {
    return Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, location));
}

// Replaces the planes of the faces in `fixes`. A turned plane keeps its origin and
// X axis; its Y axis is negated, so the point (u, v) of the old plane is (u, -v) of
// the new one: the curves of edges on the face are mirrored in v, the wires go the
// other way round (the plane's normal turned) and the face is used the other way
// in its shells. A plane made right-handed keeps its parameters.
class OutwardModification : public BRepTools_Modification {
public:
    explicit OutwardModification(Fixes fixes) : m_fixes(std::move(fixes)) {}

    Standard_Boolean NewSurface(const TopoDS_Face& face, Handle(Geom_Surface) & surface, TopLoc_Location& location,
                                Standard_Real& tolerance, Standard_Boolean& reverse_wires,
                                Standard_Boolean& reverse_face) override {
        auto fix = m_fixes.find(face.TShape());
        if (fix == m_fixes.end()) return Standard_False;
        Handle(Geom_Plane) plane = plane_of(face, location);
        const gp_Ax3 old = plane->Position();
        const gp_Dir normal = old.XDirection().Crossed(old.YDirection());  // the parameters' normal, X x Y
        const bool turn = fix->second == PlaneFix::kTurnOver;
        surface = new Geom_Plane(gp_Ax3(old.Location(), turn ? normal.Reversed() : normal, old.XDirection()));
        tolerance = BRep_Tool::Tolerance(face);
        reverse_wires = turn;
        reverse_face = turn;
        return Standard_True;
    }

    Standard_Boolean NewCurve(const TopoDS_Edge&, Handle(Geom_Curve) &, TopLoc_Location&, Standard_Real&) override {
        return Standard_False;
    }

    Standard_Boolean NewPoint(const TopoDS_Vertex&, gp_Pnt&, Standard_Real&) override { return Standard_False; }

    Standard_Boolean NewCurve2d(const TopoDS_Edge& edge, const TopoDS_Face& face, const TopoDS_Edge&,
                                const TopoDS_Face&, Handle(Geom2d_Curve) & curve, Standard_Real& tolerance) override {
        auto fix = m_fixes.find(face.TShape());
        if (fix == m_fixes.end() || fix->second != PlaneFix::kTurnOver) return Standard_False;
        Standard_Real first, last;
        Handle(Geom2d_Curve) old = BRep_Tool::CurveOnSurface(edge, face, first, last);
        if (old.IsNull()) return Standard_False;
        curve = Handle(Geom2d_Curve)::DownCast(old->Copy());
        gp_Trsf2d mirror;
        mirror.SetMirror(gp::OX2d());  // (u, v) -> (u, -v)
        curve->Transform(mirror);
        tolerance = BRep_Tool::Tolerance(edge);
        return Standard_True;
    }

    Standard_Boolean NewParameter(const TopoDS_Vertex&, const TopoDS_Edge&, Standard_Real&, Standard_Real&) override {
        return Standard_False;
    }

    GeomAbs_Shape Continuity(const TopoDS_Edge& edge, const TopoDS_Face& face_1, const TopoDS_Face& face_2,
                             const TopoDS_Edge&, const TopoDS_Face&, const TopoDS_Face&) override {
        return BRep_Tool::Continuity(edge, face_1, face_2);
    }

private:
    Fixes m_fixes;
};

}  // namespace

OutwardPlanes::OutwardPlanes(const TopoDS_Shape& shape) : m_shape(shape) {
    // The sense of each face as the body uses it: the explorer composes the senses
    // of the shells and solids above it. A face used both ways (inside a body of
    // several shells) has no one outward side and is left as it is.
    Fixes fixes;
    std::unordered_map<Handle(TopoDS_TShape), bool, FaceKey> conflicting;
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
        const TopoDS_Face face = TopoDS::Face(ex.Current());
        TopLoc_Location location;
        Handle(Geom_Plane) plane = plane_of(face, location);
        if (plane.IsNull()) continue;
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        if (!reversed && plane->Position().Direct()) continue;
        const PlaneFix fix = reversed ? PlaneFix::kTurnOver : PlaneFix::kMakeDirect;
        auto [at, added] = fixes.emplace(face.TShape(), fix);
        if (!added && at->second != fix) conflicting[face.TShape()] = true;
    }
    for (const auto& [face, yes] : conflicting) fixes.erase(face);
    if (fixes.empty()) return;
    m_modifier = std::make_unique<BRepTools_Modifier>(shape, new OutwardModification(std::move(fixes)));
    if (m_modifier->IsDone())
        m_shape = m_modifier->ModifiedShape(shape);
    else
        m_modifier.reset();  // the shape stays as OpenCASCADE made it
}

OutwardPlanes::~OutwardPlanes() = default;

TopoDS_Shape OutwardPlanes::image(const TopoDS_Shape& part) const {
    if (!m_modifier || part.IsNull()) return part;
    try {
        return m_modifier->ModifiedShape(part);
    } catch (const Standard_Failure&) {
        return part;  // not a sub-shape of the body
    }
}

}  // namespace tk
