// Sewing faces into one sheet body: copies of the faces are joined along the
// edges that lie within a tolerance of each other.
#include "internal.h"

#include <cmath>

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRep_Builder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>

using namespace tk;

TK_ERROR_t TK_FACE_sew(int n_faces, const TK_ENTITY_t* faces, double tolerance, TK_ENTITY_t* sheet, int* n_sheets) {
    if (!faces || !sheet || !n_sheets)
        return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "faces, sheet or count null");
    *sheet = 0;
    *n_sheets = 0;
    if (n_faces < 1 || !std::isfinite(tolerance) || !(tolerance > 0.0))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "%d faces or tolerance %g not positive", n_faces, tolerance);
    TK_GUARD_BEGIN
    BRepBuilderAPI_Sewing sewing(tolerance);
    for (int i = 0; i < n_faces; ++i) {
        TK_ERROR_t err;
        Entity* face = get_class(faces[i], TK_CLASS_face, err);
        if (!face) return RDEBUG_REFUSE(err, __func__, "entity %d is no face (%d)", faces[i], err);
        // Sewing may change tolerances of the shapes it is given: it works on copies.
        sewing.Add(BRepBuilderAPI_Copy(face->shape).Shape());
    }
    sewing.Perform();
    TopoDS_Shape sewn = sewing.SewedShape();
    if (!sewn.IsNull() && sewn.ShapeType() == TopAbs_FACE) {
        // One face alone comes back bare: a sheet body holds it in a shell.
        TopoDS_Shell shell;
        BRep_Builder builder;
        builder.MakeShell(shell);
        builder.Add(shell, sewn);
        sewn = shell;
    }
    if (sewn.IsNull() || !TopExp_Explorer(sewn, TopAbs_FACE).More())
        return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "OpenCASCADE sewing gave no faces");
    int shells = 0;
    for (TopExp_Explorer e(sewn, TopAbs_SHELL); e.More(); e.Next()) ++shells;
    // Faces that joined nothing stay loose; each is a sheet of its own.
    for (TopExp_Explorer e(sewn, TopAbs_FACE, TopAbs_SHELL); e.More(); e.Next()) ++shells;
    *sheet = add_body(sewn);
    *n_sheets = shells;
    return TK_ERROR_no_errors;
    TK_GUARD_END
}
