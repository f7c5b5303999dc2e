// The defining sphere of a face, read from the face data of the modelling
// application.
#include "figurutil/sphere.h"

#include "bedrock/debug.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "tvkernel/tvkernel.h"

// Resolves an occurrence to its prototype, queries the face data and accepts only the sphere
// class. The query fills locals, so every refusal, including the query's own error code passed on,
// leaves centre and radius untouched.
int CONSTRAINT_ask_defining_sphere(tag_t face, double centre[3], double* radius) {
    const tag_t prototype = OCC_ask_prototype_of_occ(face);
    if (!ES_solid_is_a_face(prototype))
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NO_DEFINING_SPHERE, "CONSTRAINT_ask_defining_sphere", "%u is no solid face",
                             face);
    int type = 0, sense = 0;
    double point[3], direction[3], box[6], r = 0.0, second = 0.0;
    if (const int error = TX_face_ask_data(prototype, &type, point, direction, box, &r, &second, &sense))
        return RDEBUG_REFUSE(error, "CONSTRAINT_ask_defining_sphere", "face %u: face data error %d", face, error);
    // Has to come before the copy below: the point is taken as a centre only for this class.
    if (type != TK_CLASS_sphere)
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NO_DEFINING_SPHERE, "CONSTRAINT_ask_defining_sphere",
                             "face %u: surface class %d is no sphere", face, type);
    for (int k = 0; k < 3; ++k) centre[k] = point[k];
    *radius = r;
    return 0;
}
