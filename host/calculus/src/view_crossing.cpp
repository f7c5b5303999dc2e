// Crossings of two curves seen in a view: both curves are flattened onto the
// view's XY plane and intersected there.
#include "calculus/view_crossing.h"

#include "bedrock/debug.h"
#include "calculus/intersect.h"
#include "numera/vector.h"

using Orvo::Math::AllFinite;

int em10a(const double view_matrix[9], CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, const double help[3],
          double point[3], double t[2]) {
    if (!view_matrix || !a || !b || !help || !point || !t)
        return RDEBUG_REFUSE(EM10A_BAD_INPUT, __func__, "no view matrix, curves, help position or outputs");
    if (!AllFinite(view_matrix, 9) || !AllFinite(help, 3))
        return RDEBUG_REFUSE(EM10A_BAD_INPUT, __func__, "view matrix or help position not finite");
    // Rows X and Y of the view, and a zero third row: p -> (X.p, Y.p, 0).
    const double flatten[9] = {
        view_matrix[0], view_matrix[1], view_matrix[2], view_matrix[3], view_matrix[4], view_matrix[5], 0.0, 0.0, 0.0};
    const double none[3] = {0.0, 0.0, 0.0};
    EVC_scoped_curve seenA(evcrvx(a, flatten, none));
    EVC_scoped_curve seenB(evcrvx(b, flatten, none));
    if (!seenA.curve || !seenB.curve) return EM10A_BAD_INPUT;  // evcrvx says why
    const double seenHelp[3] = {help[0], help[1], 0.0};
    double seenPoint[3];
    const int status = em10(seenA.curve, seenB.curve, seenHelp, seenPoint, t);
    if (status == 2) return EM10A_NONE;
    if (status != 1) return EM10A_BAD_INPUT;  // em10 says why
    if (evcrve(a, 0, t[0], point) != 0)
        return RDEBUG_REFUSE(EM10A_BAD_INPUT, __func__, "curve a not evaluated at %g", t[0]);
    return EM10A_FOUND;
}
