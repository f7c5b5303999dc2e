// The demo's geometry written to a STEP file with OpenCASCADE's writer, so that
// any CAD viewer opens it: segments, arcs and B-splines as edges and the points as
// vertices, all in one compound, in millimetres.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeSegment.hxx>
#include <Geom_BSplineCurve.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Pnt.hxx>

#include "demo/demo.h"

namespace figur_demo {

namespace {

gp_Pnt Pnt(const Orvo::Math::Point3& p) { return gp_Pnt(p.x, p.y, p.z); }

// Our records hold the flat knot vector and homogeneous poles; OpenCASCADE takes
// distinct knots with multiplicities and Cartesian poles with weights.
Handle(Geom_BSplineCurve) BSpline(const StepSpline& s) {
    const int count = static_cast<int>(s.poles.size() / 4);
    TColgp_Array1OfPnt poles(1, count);
    TColStd_Array1OfReal weights(1, count);
    bool rational = false;
    for (int i = 0; i < count; ++i) {
        const double* h = &s.poles[4 * i];
        poles.SetValue(i + 1, gp_Pnt(h[0] / h[3], h[1] / h[3], h[2] / h[3]));
        weights.SetValue(i + 1, h[3]);
        rational = rational || h[3] != 1.0;
    }
    std::vector<double> distinct;
    std::vector<int> multiplicity;
    for (double k : s.knots) {
        if (!distinct.empty() && k == distinct.back()) {
            ++multiplicity.back();
        } else {
            distinct.push_back(k);
            multiplicity.push_back(1);
        }
    }
    TColStd_Array1OfReal knots(1, static_cast<int>(distinct.size()));
    TColStd_Array1OfInteger mults(1, static_cast<int>(distinct.size()));
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        knots.SetValue(static_cast<int>(i) + 1, distinct[i]);
        mults.SetValue(static_cast<int>(i) + 1, multiplicity[i]);
    }
    if (rational) return new Geom_BSplineCurve(poles, weights, knots, mults, s.order - 1);
    return new Geom_BSplineCurve(poles, knots, mults, s.order - 1);
}

}  // namespace

std::string WriteStep(const std::string& path, const StepContents& contents) {
    try {
        BRep_Builder builder;
        TopoDS_Compound compound;
        builder.MakeCompound(compound);
        for (const auto& [a, b] : contents.lines)
            builder.Add(compound, BRepBuilderAPI_MakeEdge(GC_MakeSegment(Pnt(a), Pnt(b)).Value()).Edge());
        for (const StepArc& arc : contents.arcs)
            builder.Add(compound, BRepBuilderAPI_MakeEdge(
                                      GC_MakeArcOfCircle(Pnt(arc.start), Pnt(arc.middle), Pnt(arc.end)).Value())
                                      .Edge());
        for (const StepSpline& spline : contents.splines)
            builder.Add(compound, BRepBuilderAPI_MakeEdge(BSpline(spline)).Edge());
        for (const auto& p : contents.points) builder.Add(compound, BRepBuilderAPI_MakeVertex(Pnt(p)).Vertex());

        // The writer reports its statistics through the default messenger; the demo
        // prints its own account, so the messenger is quiet while the file is written.
        const Handle(Message_Messenger) messenger = Message::DefaultMessenger();
        const Message_SequenceOfPrinters printers = messenger->Printers();
        messenger->ChangePrinters().Clear();
        struct Restore {
            const Handle(Message_Messenger) & m;
            const Message_SequenceOfPrinters& p;
            ~Restore() { m->ChangePrinters() = p; }
        } restore{messenger, printers};
        STEPControl_Writer writer;
        Interface_Static::SetCVal("write.step.unit", "MM");
        if (writer.Transfer(compound, STEPControl_AsIs) != IFSelect_RetDone)
            return "the shapes could not be translated";
        if (writer.Write(path.c_str()) != IFSelect_RetDone) return "the file could not be written";
        return "";
    } catch (const Standard_Failure& f) {
        return std::string("OpenCASCADE: ") + f.GetMessageString();
    }
}

}  // namespace figur_demo
