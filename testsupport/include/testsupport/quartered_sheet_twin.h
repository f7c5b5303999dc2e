// The OpenCASCADE twin of the quartered sheet's whole surface, the reference of
// the tests and benchmarks that run curves across its four faces.
#pragma once

#include <Geom_BezierSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>

#include "testsupport/quartered_sheet.h"

namespace testsupport {

// The bicubic Bezier surface of the sheet's 4 x 4 poles (part lengths).
inline Handle(Geom_BezierSurface) TwinOf(const QuarteredSheet& sheet) {
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const Orvo::Math::Point3& p = sheet.poles[4 * j + i];
            poles(i + 1, j + 1) = gp_Pnt(p.x, p.y, p.z);
        }
    return new Geom_BezierSurface(poles);
}

}  // namespace testsupport
