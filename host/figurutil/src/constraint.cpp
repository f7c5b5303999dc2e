// The defining axis of a face, read from the face data of the modelling
// application.
#include "figurutil/constraint.h"

#include "bedrock/debug.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "timeline/frec.h"
#include "tvkernel/tvkernel.h"

namespace {

// Surfaces whose face data carry a defining axis: the normal line of a plane, the
// axis of a surface of revolution. A sphere has a centre but no axis.
bool HasDefiningAxis(int surfaceType) {
    switch (surfaceType) {
    case TK_CLASS_plane:
    case TK_CLASS_cyl:
    case TK_CLASS_cone:
    case TK_CLASS_torus:
    case TK_CLASS_spun: return true;
    default: return false;
    }
}

}  // namespace

int CONSTRAINT_ask_defining_axis(tag_t face, double direction[3], double point[3]) {
    const tag_t prototype = OCC_ask_prototype_of_occ(face);
    if (!ES_solid_is_a_face(prototype))
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NO_DEFINING_AXIS, "CONSTRAINT_ask_defining_axis", "%u is no solid face",
                             face);
    int type = 0;
    double p[3], d[3];
    if (const int error = CM_get_face_data(prototype, &type, p, d))
        return RDEBUG_REFUSE(error, "CONSTRAINT_ask_defining_axis", "face %u: face data error %d", face, error);
    if (!HasDefiningAxis(type))
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NO_DEFINING_AXIS, "CONSTRAINT_ask_defining_axis",
                             "face %u: surface class %d has no axis", face, type);
    const double length = Orvo::Math::Norm(d);
    if (!(length > Orvo::Numera::kZeroVectorTolerance))
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NO_DEFINING_AXIS, "CONSTRAINT_ask_defining_axis",
                             "face %u: axis direction of length %g", face, length);
    for (int k = 0; k < 3; ++k) {
        direction[k] = d[k] / length;
        point[k] = p[k];
    }
    return 0;
}
